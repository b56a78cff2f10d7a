// The paint check in test programs: a paint that changes what a later paint would show (reported by the
// platform's paint check through the reporting point, platform/gui/paintcheck.h) fails the test that
// made it. Every GUI test program installs it before its tests run; each test starts with it as the
// reporting point's hook (a test that sets a hook of its own sees the reports itself).
#pragma once

#include "platform/gui/controls.h"

#include <gtest/gtest.h>

namespace PaintFailures {

// The hook: a paint-phase report is a failure of the running test; any other exception goes where it
// goes without a hook.
inline void FailOnPaintReports(TObject* Sender) {
    try {
        throw;
    } catch (const EPaintPhaseError& e) {
        ADD_FAILURE() << e.Message();
    } catch (...) {
        Controls::ReportToApplication(Sender);
    }
}

class TListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        Controls::HandleExceptionHook = FailOnPaintReports;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        Controls::HandleExceptionHook = FailOnPaintReports;
    }
};

// Call after InitGoogleTest.
inline void Install() {
    Controls::HandleExceptionHook = FailOnPaintReports;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TListener);
}

} // namespace PaintFailures
