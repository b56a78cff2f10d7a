// A header on a shown borderless form, placed where the test says and not aligned, for the header's
// control, mouse and painting tests.
#pragma once

#include "controls/tree/clheader.h"
#include "tests/support/controltest.h"

namespace ClHeaderTest {

class HeaderOnForm : public ControlTest::ControlOnFormTest<TClHeader> {
protected:
    explicit HeaderOnForm(TRect Place = Types::Bounds(10, 10, 260, 20))
        : ControlOnFormTest(Place, Types::Bounds(40, 40, 300, 120)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Header = Control;
        Header->SetAlign(alNone);
    }
    TClHeader* Header = nullptr;
};

} // namespace ClHeaderTest
