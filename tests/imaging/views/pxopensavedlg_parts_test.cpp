// The image open and save dialogs' settings and handlers as parts: every setter, called while another
// control paints, is reported under its own name and the dialog's class, so that no change of a
// dialog's setting is made unseen from a paint.
#include "imaging/views/pxopensavedlg.h"

#include "tests/support/controltest.h"

#include "platform/gui/paintcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pxopensavedlg_parts_test {

namespace {

class PxDialogParts : public ControlTest::FormTest {};

} // namespace

// Each setter is given a value other than the one it holds (an unchanged value changes nothing, and
// nothing is reported); the save dialog's inherited setters name the save dialog.
TEST_F(PxDialogParts, EverySetterInsideAPaintIsReportedWithItsName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* open = new TOpenPxImageDialog(Form);
    auto* save = new TSavePxImageDialog(Form);
    auto* painting = Add<ControlTest::TChangeInPaint>(10, 10, 40, 40);
    Show();
    const TNotifyEvent notify = [](TObject*) {};
    struct TCase {
        const char* Report;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetCtl3D of TOpenPxImageDialog", [&] { open->SetCtl3D(false); }},
        {"SetHelpContext of TOpenPxImageDialog", [&] { open->SetHelpContext(7); }},
        {"SetMsgLanguage of TOpenPxImageDialog", [&] { open->SetMsgLanguage(msGerman); }},
        {"SetShowPlacesBar of TOpenPxImageDialog", [&] { open->SetShowPlacesBar(false); }},
        {"SetExtendedDialog of TOpenPxImageDialog", [&] { open->SetExtendedDialog(false); }},
        {"SetOnClose of TOpenPxImageDialog", [&] { open->SetOnClose(notify); }},
        {"SetOnShow of TOpenPxImageDialog", [&] { open->SetOnShow(notify); }},
        {"SetDefaultExt of TOpenPxImageDialog", [&] { open->SetDefaultExt("png"); }},
        {"SetFileName of TOpenPxImageDialog", [&] { open->SetFileName("/tmp/a.png"); }},
        {"SetFilter of TOpenPxImageDialog", [&] { open->SetFilter("PNG|*.png"); }},
        {"SetFilterIndex of TOpenPxImageDialog", [&] { open->SetFilterIndex(2); }},
        {"SetInitialDir of TOpenPxImageDialog", [&] { open->SetInitialDir("/tmp/"); }},
        {"SetOptions of TOpenPxImageDialog", [&] { open->SetOptions(TOpenOptions{ofAllowMultiSelect}); }},
        {"SetTitle of TOpenPxImageDialog", [&] { open->SetTitle("Pictures"); }},
        {"SetAutoSetFilter of TOpenPxImageDialog", [&] { open->SetAutoSetFilter(false); }},
        {"SetAlwaysAnimate of TOpenPxImageDialog", [&] { open->SetAlwaysAnimate(true); }},
        {"SetPreviewBorderStyle of TOpenPxImageDialog", [&] { open->SetPreviewBorderStyle(pxpsCropShadow); }},
        {"SetAutoAdjustDPI of TOpenPxImageDialog", [&] { open->SetAutoAdjustDPI(true); }},
        {"SetFilteredAdjustDPI of TOpenPxImageDialog", [&] { open->SetFilteredAdjustDPI(true); }},
        {"SetZoomFilter of TOpenPxImageDialog", [&] { open->SetZoomFilter(rfLanczos3); }},
        {"SetOnCanClose of TOpenPxImageDialog", [&] { open->SetOnCanClose([](TObject*, bool&) {}); }},
        {"SetOnFolderChange of TOpenPxImageDialog", [&] { open->SetOnFolderChange(notify); }},
        {"SetOnSelectionChange of TOpenPxImageDialog", [&] { open->SetOnSelectionChange(notify); }},
        {"SetOnTypeChange of TOpenPxImageDialog", [&] { open->SetOnTypeChange(notify); }},
        {"SetExtraFilter of TOpenPxImageDialog", [&] { open->SetExtraFilter("Raw|*.raw"); }},
        {"SetShowAVIFilter of TOpenPxImageDialog", [&] { open->SetShowAVIFilter(false); }},
        {"SetPreviewEnabled of TOpenPxImageDialog", [&] { open->SetPreviewEnabled(false); }},
        {"SetMsgLanguage of TSavePxImageDialog", [&] { save->SetMsgLanguage(msFrench); }},
        {"SetFilter of TSavePxImageDialog", [&] { save->SetFilter("BMP|*.bmp"); }},
        {"SetOnTypeChange of TSavePxImageDialog", [&] { save->SetOnTypeChange(notify); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Report);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        EXPECT_TRUE(ControlTest::Reported(reports, c.Report));
        // What the change makes the preview view do is named after the dialog's setter too.
        for (const std::string& r : reports)
            EXPECT_NE(r.find(" of T"), std::string::npos) << r;
    }
    // The values reached the dialog.
    EXPECT_EQ(open->GetFilter(), "PNG|*.png");
    EXPECT_EQ(open->GetInitialDir(), "/tmp");
    EXPECT_EQ(open->GetPreviewBorderStyle(), pxpsCropShadow);
    EXPECT_EQ(open->GetZoomFilter(), rfLanczos3);
    EXPECT_EQ(save->GetMsgLanguage(), msFrench);
}

// A setter given the value it holds changes nothing and is not reported.
TEST_F(PxDialogParts, AnUnchangedSettingIsNotReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* open = new TOpenPxImageDialog(Form);
    auto* painting = Add<ControlTest::TChangeInPaint>(10, 10, 40, 40);
    Show();
    EXPECT_TRUE(ControlTest::ReportsOfChangeInPaint(painting, [&] {
                    open->SetTitle(open->GetTitle());
                    open->SetFilterIndex(open->GetFilterIndex());
                }).empty());
}

} // namespace pxopensavedlg_parts_test
