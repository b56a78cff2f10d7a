// The processing preview dialog: the pages the opener offers, the result copy and the previews the lock
// starts, the filter presets and the filter file, the lens and rotate edits, "<<" and the road through
// the processing component's DoPreviews with OK and Cancel.
#include "imaging/views/previews.h"

#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc_previews.h"
#include "imaging/views/histogrambox.h"
#include "imaging/views/rulerbox.h"
#include "tests/support/controltest.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace previews_test {

namespace {

// A colourful picture: every pixel a different mix, so that an effect changes most of them.
void Paint(TPxBitmap* Bitmap, int32_t Width, int32_t Height) {
    Bitmap->Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < Width; ++x) {
            row[3 * x] = uint8_t(40 + x * 3);
            row[3 * x + 1] = uint8_t(200 - y * 2);
            row[3 * x + 2] = uint8_t((x * 7 + y * 5) & 0xFF);
        }
    }
}

bool SamePixels(TPxBitmap* A, TPxBitmap* B) {
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return false;
    for (int32_t y = 0; y < A->GetHeight(); ++y)
        if (std::memcmp(A->GetScanLine(y), B->GetScanLine(y), size_t(A->GetWidth()) * 3) != 0) return false;
    return true;
}

class Previews : public ::testing::Test {
protected:
    void TearDown() override {
        Dialogs::DialogHook = nullptr;
        Form.reset();
        GuiTest::PumpUntilIdle();
    }
    // The dialog on an 80 x 60 picture (96 x 72 for Bigger), shown and activated.
    void Open(TPreviewEffects Effects, bool Locked = true, int32_t Width = 80, int32_t Height = 60) {
        Form = std::make_unique<TfPreviews>(nullptr);
        Form->SetLanguage(msEnglish);
        Form->LockPreviewOnOpen = Locked;
        Form->Effects = Effects;
        Paint(Form->PxImage1->GetPxBitmap(), Width, Height);
        Form->PxImage1->Update();
        Form->Show();
        GuiTest::PumpUntilIdle();
        Form->FormActivate(Form.get());
        ASSERT_TRUE(Form->GetFlags().Activated);
    }
    // What the source view shows, copied as the dialog copies it.
    std::unique_ptr<TPxBitmap> SourceCopy() {
        TPxImage* src = Form->PxImage1;
        src->EnsureLayout();
        auto copy = std::make_unique<TBitmap>();
        copy->SetPixelFormat(pf24bit);
        copy->SetWidth(src->GetVisibleWidth());
        copy->SetHeight(src->GetVisibleHeight());
        src->DrawTo(copy->GetCanvas());
        auto px = std::make_unique<TPxBitmap>();
        TPxBitmap wrap;
        wrap.EncapsulateTBitmap(copy.get(), false);
        px->Allocate(wrap.GetWidth(), wrap.GetHeight(), px24RGB);
        wrap.CopyRectTo(px.get(), 0, 0, 0, 0, wrap.GetWidth(), wrap.GetHeight());
        return px;
    }
    TPxBitmap* Result() { return Form->PxImage2->GetPxBitmap(); }
    // A click on the lock button, through the form's window.
    void ClickLock() {
        TSpeedButton* b = Form->SpeedButton1;
        const int x = b->GetLeft() + b->GetWidth() / 2, y = b->GetTop() + b->GetHeight() / 2;
        GuiTest::PostMouse(Form->GetHandle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        GuiTest::PostMouse(Form->GetHandle(), WM_LBUTTONUP, x, y);
        GuiTest::PumpUntilIdle();
    }
    std::unique_ptr<TfPreviews> Form;
};

} // namespace

// Only the offered pages have tabs; the first of them is active. On the Lens page the values are
// picture positions: the source view is fitted and the mouse cannot zoom it.
TEST_F(Previews, OnlyTheOfferedPagesShow) {
    Open({peLens});
    for (int i = 0; i < Form->PageControl1->GetPageCount(); ++i) {
        TTabSheet* sheet = Form->PageControl1->GetPages(i);
        EXPECT_EQ(sheet->GetTabVisible(), sheet == Form->TabSheet8) << sheet->Name();
    }
    EXPECT_EQ(Form->PageControl1->GetActivePage(), Form->TabSheet8);
    EXPECT_EQ(Form->ActivePage(), ppgLens);
    EXPECT_FALSE(Form->PxImage1->GetMouseInteract().Contains(miZoom));
    EXPECT_DOUBLE_EQ(Form->PxImage1->GetZoom(), Form->PxImage1->GetFitValue());
    Form.reset();

    // Every page with peAll; the colour pages let the mouse zoom.
    Open({peAll});
    EXPECT_EQ(Form->PageControl1->GetActivePage(), Form->TabSheet1);
    EXPECT_TRUE(Form->PxImage1->GetMouseInteract().Contains(miZoom));
    EXPECT_EQ(Form->TabSheet1->Tag(), ppgContrast);
    EXPECT_EQ(Form->TabSheet5->Tag(), ppgHSV);
    EXPECT_EQ(Form->TabSheet12->Tag(), ppgFFT);
}

// The result copy is what the source view shows; moving the HSL hue bar to 30 with the lock down
// previews it once, and typing the same 30 into its edit does nothing more. With the lock up the bar
// changes the values only, and "Preview" applies them.
TEST_F(Previews, TheLockPreviewsEachEffectiveChangeOnce) {
    Open({peHSL});
    std::unique_ptr<TPxBitmap> copy = SourceCopy();
    ASSERT_GT(copy->GetWidth(), 0);
    Pximageproc::_HSLvar(copy.get(), 0, 0, 0, 0, 0, copy->GetWidth(), copy->GetHeight());
    EXPECT_TRUE(SamePixels(Result(), copy.get())) << "the copy is previewed at once";
    EXPECT_TRUE(Form->SpeedButton1->GetDown());
    EXPECT_FALSE(Form->Button3->GetEnabled());

    const int32_t before = Form->GetPreviewCount();
    Form->TrackBar2->SetPosition(30);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);
    copy = SourceCopy();
    EXPECT_EQ(Form->GetWork().HslHue, 30);
    EXPECT_EQ(Form->Edit4->GetText(), "30");
    Form->Edit4->SetText("30");
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);
    Pximageproc::_HSLvar(copy.get(), 30, 0, 0, 0, 0, copy->GetWidth(), copy->GetHeight());
    EXPECT_TRUE(SamePixels(Result(), copy.get()));

    // A typed value moves the bar, which previews.
    Form->Edit2->SetText("-20");
    EXPECT_EQ(Form->TrackBar3->GetPosition(), -20);
    EXPECT_EQ(Form->GetWork().HslSat, -20);
    EXPECT_EQ(Form->GetPreviewCount(), before + 2);

    // Lock up: values change, nothing is previewed until "Preview".
    ClickLock();
    EXPECT_FALSE(Form->SpeedButton1->GetDown());
    EXPECT_TRUE(Form->Button3->GetEnabled());
    Form->TrackBar2->SetPosition(-45);
    EXPECT_EQ(Form->GetWork().HslHue, -45);
    EXPECT_EQ(Form->GetPreviewCount(), before + 2);
    Form->Button3Click(Form->Button3);
    EXPECT_EQ(Form->GetPreviewCount(), before + 3);
    copy = SourceCopy();
    Pximageproc::_HSLvar(copy.get(), -45, -20, 0, 0, 0, copy->GetWidth(), copy->GetHeight());
    EXPECT_TRUE(SamePixels(Result(), copy.get()))
        << "each preview starts from the copy, not the last preview";
}

// The preset list fills the filter edits; a saved filter file is 43 bytes (1, 3, 3 and the record) and
// loads back the same ten numbers; a file that is not a filter file leaves the filter alone.
TEST_F(Previews, FilterPresetsAndTheFilterFile) {
    Open({peUserFilt});
    EXPECT_EQ(Form->Edit20->GetText(), "0");
    EXPECT_EQ(Form->FilterEdits[4]->GetText(), "1");
    Form->ListBox1->SetItemIndex(1);
    Form->ListBox1Click(Form->ListBox1);
    for (TEdit* e : Form->FilterEdits)
        EXPECT_EQ(e->GetText(), "1") << e->Name();
    EXPECT_EQ(Form->Edit20->GetText(), "9");
    EXPECT_EQ(Form->GetWork().Filter, Pximageproc::PxFiltPres[fpBlur]);

    // Typed weights go to their row-major place; the divisor edit is the tenth number.
    Form->FilterEdits[2]->SetText("-3"); // Edit14: top right
    Form->FilterEdits[6]->SetText("7");  // Edit10: bottom left
    Form->Edit20->SetText("12");
    const TGraphFilter typed{{1, 1, -3, 1, 1, 1, 7, 1, 1}, 12};
    EXPECT_EQ(Form->GetWork().Filter, typed);

    const std::string file = (std::filesystem::temp_directory_path() / "kelvor_previews_test.flt").string();
    Dialogs::DialogHook = [&](TCommonDialog* d) {
        static_cast<TOpenDialog*>(d)->SetFileName(file);
        return true;
    };
    Form->Button5Click(Form->Button5);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 43u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ(bytes[2], 3);

    Form->ListBox1->SetItemIndex(0);
    Form->ListBox1Click(Form->ListBox1);
    EXPECT_EQ(Form->GetWork().Filter, Pximageproc::PxFiltPres[fpNone]);
    const int32_t before = Form->GetPreviewCount();
    Form->Button4Click(Form->Button4);
    EXPECT_EQ(Form->GetWork().Filter, typed);
    EXPECT_EQ(Form->FilterEdits[2]->GetText(), "-3");
    EXPECT_EQ(Form->Edit20->GetText(), "12");
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);

    // Not a filter file: the filter stays.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "not a filter at all, but long enough to hold one: 0123456789";
    }
    Form->Button4Click(Form->Button4);
    EXPECT_EQ(Form->GetWork().Filter, typed);
    std::remove(file.c_str());
}

// The lens refraction edit shows (refraction - 1) x 10: 7 after a reset; 12 typed gives 2.2. The lens
// starts at the picture's centre with half its larger side.
TEST_F(Previews, TheLensEdits) {
    Open({peLens}, true, 96, 72);
    EXPECT_EQ(Form->Edit31->GetText(), "7");
    EXPECT_EQ(Form->Edit27->GetText(), "48");
    EXPECT_EQ(Form->Edit28->GetText(), "36");
    EXPECT_EQ(Form->Edit29->GetText(), "48");
    EXPECT_DOUBLE_EQ(Form->GetWork().Refraction, 1.7);
    const int32_t before = Form->GetPreviewCount();
    Form->Edit31->SetText("12");
    EXPECT_DOUBLE_EQ(Form->GetWork().Refraction, 2.2);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);
    Form->Edit31->SetText("no number");
    EXPECT_DOUBLE_EQ(Form->GetWork().Refraction, 1.0);
}

// 45.5 typed for the angle moves the bar to 4550 and rotates the preview (which grows to hold the
// turned picture); the bar's own moves show the angle in the edit.
TEST_F(Previews, TheRotateEditAndBar) {
    Open({peRotate});
    const int32_t w = Result()->GetWidth(), h = Result()->GetHeight();
    const int32_t before = Form->GetPreviewCount();
    Form->EditRotate->SetText("45.5");
    EXPECT_EQ(Form->TrackBarRotate->GetPosition(), 4550);
    EXPECT_DOUBLE_EQ(Form->GetWork().Angle, 45.5);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);
    EXPECT_GT(Result()->GetWidth(), w);
    EXPECT_GT(Result()->GetHeight(), h);
    Form->TrackBarRotate->SetPosition(-1025);
    EXPECT_EQ(Form->EditRotate->GetText(), "-10.25");
    EXPECT_DOUBLE_EQ(Form->GetWork().Angle, -10.25);
    EXPECT_EQ(Form->GetPreviewCount(), before + 2);
}

// "<<" applies the effect to the source, starts every page from its reset values and copies the changed
// source again; painting the dialog changes none of its state.
TEST_F(Previews, CopyResultToSourceChainsEffects) {
    Open({peAll});
    Form->PageControl1->SetActivePage(Form->TabSheet3);
    Form->PageControl1Change(Form->PageControl1);
    ASSERT_EQ(Form->ActivePage(), ppgRGB);
    std::unique_ptr<TPxBitmap> original = std::make_unique<TPxBitmap>();
    original->Assign(Form->PxImage1->GetPxBitmap());
    Form->TrackBar6->SetPosition(50);
    Form->Button6Click(Form->Button6);
    EXPECT_EQ(Form->GetWork().Red, 0);
    EXPECT_EQ(Form->TrackBar6->GetPosition(), 0);
    EXPECT_EQ(Form->Edit7->GetText(), "0");
    Pximageproc::_IntensityRGBall(original.get(), 50, 0, 0, 0, 0, original->GetWidth(),
                                  original->GetHeight());
    EXPECT_TRUE(SamePixels(Form->PxImage1->GetPxBitmap(), original.get()));
    EXPECT_TRUE(SamePixels(Result(), SourceCopy().get()))
        << "the reset page previews the changed source as is";

    const TPreviewsWork work = Form->GetWork();
    const TPreviewsFlags flags = Form->GetFlags();
    ControlTest::PaintNow(Form.get());
    EXPECT_EQ(Form->GetWork(), work);
    EXPECT_EQ(Form->GetFlags(), flags);
}

// The Equalization page at its reset values (both rulers at 0 and 255, "Equalize" up) leaves the copy
// as it is. Threshold grips that cross drag each other, and only the checked channels' limits change.
TEST_F(Previews, EqualizationGripsAndChannels) {
    Open({peEqualize});
    EXPECT_TRUE(SamePixels(Result(), SourceCopy().get()));
    EXPECT_EQ(Form->HistogramBox1->GetAttachedPxImageProc(), Form->PxImage2->GetPxImageProc());
    EXPECT_EQ(Form->HistogramBox1->GetHistogramKind(), THistogramKind{hkGray});
    for (TRulerBox* r : {Form->RulerBox1, Form->RulerBox2}) {
        EXPECT_EQ(r->GetGripsPos(0), 0);
        EXPECT_EQ(r->GetGripsPos(1), 255);
        EXPECT_EQ(r->GetGripsCol(0), TColor(0x808080));
    }
    EXPECT_EQ(Form->RulerBox1->GetGripsKind(1), gkArrow2);

    // Red only.
    Form->CheckListBox1->ToggleChecked(3);
    Form->CheckListBox1->ToggleChecked(0);
    EXPECT_EQ(Form->HistogramBox1->GetHistogramKind(), THistogramKind{hkRed});
    Form->RulerBox1->SetGripsPos(1, 150);
    EXPECT_EQ(Form->Label17->GetCaption(), "150");
    Form->RulerBox1->SetGripsPos(0, 180.7);
    EXPECT_EQ(Form->RulerBox1->GetGripsPos(1), Form->RulerBox1->GetGripsPos(0))
        << "the upper grip came along";
    EXPECT_EQ(Form->Label16->GetCaption(), "180");
    EXPECT_EQ(Form->Label17->GetCaption(), "180");
    const TPreviewsWork& w = Form->GetWork();
    EXPECT_EQ(w.ThresholdLow, (TRGB{0, 0, 180}));
    EXPECT_EQ(w.ThresholdHigh, (TRGB{255, 255, 180}));
    EXPECT_EQ(w.EqualizeLow, (TRGB{0, 0, 0})) << "the other ruler's limits stay";
    std::unique_ptr<TPxBitmap> copy = SourceCopy();
    Pximageproc::_Threshold(copy.get(), w.ThresholdLow, w.ThresholdHigh, TRGB{0, 0, 0}, TRGB{255, 255, 255},
                            0, 0, copy->GetWidth(), copy->GetHeight());
    EXPECT_TRUE(SamePixels(Result(), copy.get()));

    // The lower equalization grip dragged past the upper one (Gray again: all three channels).
    Form->CheckListBox1->ToggleChecked(0);
    Form->CheckListBox1->ToggleChecked(3);
    Form->RulerBox2->SetGripsPos(1, 100);
    Form->RulerBox2->SetGripsPos(0, 120);
    EXPECT_EQ(Form->RulerBox2->GetGripsPos(1), 120);
    EXPECT_EQ(w.EqualizeLow, (TRGB{120, 120, 120}));
    EXPECT_EQ(w.EqualizeHigh, (TRGB{120, 120, 120}));
}

// The HSV page: the colour boxes set the bars to new colour less base colour.
TEST_F(Previews, HsvBoxesDriveTheBars) {
    Open({peHSV});
    Form->HSVBox3->SetHue(100);
    Form->HSVBox1->SetHue(160);
    Form->HSVBox1->SetSat(40);
    Form->HsvBoxesChange(Form->HSVBox1);
    EXPECT_EQ(Form->TrackBar9->GetPosition(), 60);
    EXPECT_EQ(Form->GetWork().HsvHue, 60);
    EXPECT_EQ(Form->GetWork().HsvSat, 40 - Form->HSVBox3->GetSat());
    EXPECT_EQ(Form->Edit19->GetText(), "60");
}

// The FFT page: the spectrum of a 128-pixel thumbnail shows in the spectrum view, the result is its
// inverse transform; clearing a selected region of the spectrum changes the result, "Reset" drops it.
TEST_F(Previews, TheSpectrumPage) {
    Open({peFFT});
    ASSERT_NE(Form->GetSpectrum(), nullptr);
    EXPECT_EQ(Form->GetSpectrum()->GetImageType(), pxitGrayscale);
    EXPECT_EQ(Form->GetSpectrum()->GetOrgWidth(), 128);
    EXPECT_EQ(Form->GetSpectrum()->GetOrgHeight(), 96);
    EXPECT_EQ(Form->PxImageView1->GetPxBitmap()->GetWidth(), Form->GetSpectrum()->GetSize());
    EXPECT_EQ(Result()->GetWidth(), 128);
    EXPECT_EQ(Result()->GetHeight(), 96);
    auto before = std::make_unique<TPxBitmap>();
    before->Assign(Result());
    const int32_t c = Form->GetSpectrum()->GetSize() / 2;
    Form->PxImageView1->Select(c - 20, c - 20, c + 20, c + 20);
    ASSERT_TRUE(Form->PxImageView1->GetSelected());
    Form->ClearClick(Form->Clear);
    EXPECT_FALSE(SamePixels(Result(), before.get()));
    Form->Button7Click(Form->Button7);
    EXPECT_FALSE(Form->PxImageView1->GetSelected());
    EXPECT_TRUE(SamePixels(Result(), before.get()));
    Form->CheckBox1->SetChecked(false);
    EXPECT_EQ(Form->GetSpectrum()->GetImageType(), pxitRGB);
}

// The road through the processing component: OK copies the effect back into the caller's picture,
// Cancel after "<<" leaves it as it was (only the dialog's copy changed).
TEST_F(Previews, DoPreviewsAppliesOnOkOnly) {
    TPxImageView view(nullptr);
    Paint(view.GetPxBitmap(), 40, 30);
    view.Update();
    TPxImageProc* proc = view.GetPxImageProc();
    proc->SetPRPreviewParams({prppDefaultLockPreview});
    auto original = std::make_unique<TPxBitmap>();
    original->Assign(view.GetPxBitmap());
    ASSERT_TRUE(Pximageproc::PxPreviewsDialogFactory) << "the image view unit installs the dialog";

    auto run = [&](const std::function<void(TfPreviews*)>& Act) {
        TfPreviews* dialog = nullptr;
        HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
            if (M.Msg == WM_USER && dialog != nullptr) Act(dialog);
        });
        // Once the dialog's activation step has run, the user acts from the modal loop.
        proc->SetOnPreview([&](TObject*, TForm* f) {
            dialog = dynamic_cast<TfPreviews*>(f);
            ASSERT_NE(dialog, nullptr);
            dialog->InitialPage = dialog->TabSheet2;
            TNotifyEvent activate = dialog->GetOnActivate();
            dialog->SetOnActivate([activate, helper](TObject* Sender) {
                activate(Sender);
                Windows::PostMessage(helper, WM_USER, 0, 0);
            });
        });
        const bool ok = proc->DoPreviews({peAll});
        Forms::DeallocateHWnd(helper);
        return ok;
    };

    EXPECT_FALSE(run([](TfPreviews* d) {
        EXPECT_EQ(d->ActivePage(), ppgHSL) << "the opener's OnPreview chose the page";
        EXPECT_TRUE(d->SpeedButton1->GetDown());
        d->TrackBar2->SetPosition(90);
        d->Button6Click(d->Button6);
        d->SetModalResult(mrCancel);
    }));
    EXPECT_TRUE(SamePixels(view.GetPxBitmap(), original.get()));
    EXPECT_EQ(proc->GetUndoCount(), 0);

    EXPECT_TRUE(run([](TfPreviews* d) {
        d->TrackBar2->SetPosition(90);
        d->Button1Click(d->Button1);
        d->SetModalResult(mrOk);
    }));
    Pximageproc::_HSLvar(original.get(), 90, 0, 0, 0, 0, 40, 30);
    EXPECT_TRUE(SamePixels(view.GetPxBitmap(), original.get()));
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Previews");
}

} // namespace previews_test
