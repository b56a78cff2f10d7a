// The print dialogs, opened through the image I/O component and driven from their modal loop: the
// measure units reaching the printing members in inches, the unit choice converting the length fields
// there and back, the steppers stopping at 0, the preview drawn on activation, Close and Cancel, and a
// print that fails keeping the compact dialog open instead of closing it with OK, and every caption of
// the print and processing dialogs fitting its control in every language.
#include "imaging/views/pxprnform1.h"

#include "imaging/io/pximageio.h"
#include "imaging/views/previews.h"
#include "layoutfaults.h"
#include "tests/support/controltest.h"

#include "platform/gui/forms.h"
#include "platform/gui/printers.h"
#include "platform/rtl/messages.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

namespace pxprnform_test {

namespace {

// The program's printer replaced by a small one (2 x 2 inches at 100 dpi) for the test.
struct TSmallPrinter {
    TPrinter* Old;
    TPrinter* P = new TPrinter();
    TSmallPrinter() : Old(Printers::SetPrinter(nullptr)) {
        Printers::SetPrinter(P);
        P->SetResolution(100);
        P->SetPageSizeInches(2, 2);
    }
    ~TSmallPrinter() {
        Printers::SetPrinter(Old);
        delete P;
    }
};

// Opens the dialog of the given type for IO and runs Act from its modal loop once it is active;
// returns what DoPrintPreviewDialog answered.
bool RunDialog(TPxImageIO& IO, TPxDialogType Type, const std::function<void(TForm*)>& Act) {
    TForm* dialog = nullptr;
    HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
        if (M.Msg == WM_USER && dialog != nullptr) Act(dialog);
    });
    IO.SetOnIOPreview([&](TObject*, TForm* F) {
        dialog = F;
        TNotifyEvent activate = F->GetOnActivate();
        F->SetOnActivate([activate, helper](TObject* Sender) {
            activate(Sender);
            Windows::PostMessage(helper, WM_USER, 0, 0);
        });
    });
    const bool ok = IO.DoPrintPreviewDialog(Type, "Print test");
    Forms::DeallocateHWnd(helper);
    IO.SetOnIOPreview(nullptr);
    return ok;
}

void Picture(TPxImageIO& IO) {
    IO.GetPxBitmap()->Allocate(60, 40, px24RGB);
    IO.GetParams()->SetDpi(100);
}

} // namespace

TEST(PrintDialogs, CentimetresReachThePrintingMembersInInches) {
    TSmallPrinter printer;
    TPxImageIO io(nullptr);
    Picture(io);
    io.SetDialogsMeasureUnit(pxduCm);
    EXPECT_FALSE(RunDialog(io, pxdtDialog, [](TForm* F) {
        auto* d = dynamic_cast<TPxPrnForm2*>(F);
        ASSERT_NE(d, nullptr);
        const TPrintLayout l = d->ReadLayout();
        EXPECT_DOUBLE_EQ(l.MarginTop, 1 / 2.54);
        EXPECT_DOUBLE_EQ(l.MarginLeft, 1 / 2.54);
        EXPECT_DOUBLE_EQ(l.SpecWidth, 6 / 2.54);
        EXPECT_EQ(l.Size, pxsFITTOPAGE) << "activation chose fit to page";
        EXPECT_EQ(l.VerticalPos, pxvpCENTER);
        EXPECT_EQ(l.HorizontalPos, pxhpCENTER);
        EXPECT_FALSE(d->GroupBox6->GetVisible()) << "a fixed unit offers no choice";
        EXPECT_EQ(d->GroupBox1->GetCaption(), " Margins (cm) ");
        EXPECT_GE(d->Previews, 1) << "activation drew the preview";
        // The preview fits the view.
        TBitmap* shown = d->PxImageView1->GetFBitmap();
        ASSERT_NE(shown, nullptr);
        EXPECT_LE(shown->GetWidth(), d->PxImageView1->GetWidth());
        EXPECT_GT(shown->GetWidth(), 1);
        d->Button2->Click();
    })) << "Cancel answers false";
}

TEST(PrintDialogs, UnitChoiceConvertsTheLengthFieldsThereAndBack) {
    TSmallPrinter printer;
    TPxImageIO io(nullptr);
    Picture(io);
    io.SetDialogsMeasureUnit(pxduSelectableDefInches);
    RunDialog(io, pxdtDialog, [](TForm* F) {
        auto* d = dynamic_cast<TPxPrnForm2*>(F);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->GroupBox6->GetVisible());
        EXPECT_EQ(d->ComboBox2->GetItemIndex(), 0);
        EXPECT_EQ(d->Edit1->GetText(), "1");
        d->ComboBox2->SetItemIndex(1);
        d->ComboBox2Change(d->ComboBox2);
        EXPECT_EQ(d->Edit1->GetText(), "2.54");
        EXPECT_EQ(d->Edit4->GetText(), "2.54");
        EXPECT_EQ(d->Edit5->GetText(), "15.24");
        EXPECT_EQ(d->Labels[6]->GetCaption(), "cm");
        EXPECT_DOUBLE_EQ(d->ReadLayout().MarginTop, 1.0);
        d->ComboBox2->SetItemIndex(0);
        d->ComboBox2Change(d->ComboBox2);
        EXPECT_EQ(d->Edit1->GetText(), "1");
        EXPECT_EQ(d->Edit5->GetText(), "6");
        EXPECT_EQ(d->Labels[6]->GetCaption(), "inches");
        d->SetModalResult(mrCancel);
    });
}

TEST(PrintDialogs, SteppersMoveByHundredthsAndStopAtZero) {
    TSmallPrinter printer;
    TPxImageIO io(nullptr);
    Picture(io);
    for (TPxDialogType type : {pxdtDialog, pxdtMaxi}) {
        RunDialog(io, type, [type](TForm* F) {
            TEdit* margin = nullptr;
            TUpDown* stepper = nullptr;
            TEdit* gamma = nullptr;
            TUpDown* gammaStepper = nullptr;
            if (auto* d = dynamic_cast<TPxPrnForm2*>(F)) {
                margin = d->Edit1, stepper = d->UpDowns[0], gamma = d->Edit7, gammaStepper = d->UpDowns[6];
            } else if (auto* m = dynamic_cast<TPxPrnForm1*>(F)) {
                margin = m->Edit1, stepper = m->UpDowns[0], gamma = m->Edit7, gammaStepper = m->UpDowns[6];
            }
            ASSERT_NE(margin, nullptr) << int(type);
            margin->SetText("0");
            stepper->Step(btPrev);
            EXPECT_EQ(margin->GetText(), "0") << "the lower arrow at 0 stays at 0";
            stepper->Step(btNext);
            stepper->Step(btNext);
            EXPECT_EQ(margin->GetText(), "0.02");
            stepper->Step(btPrev);
            EXPECT_EQ(margin->GetText(), "0.01");
            gammaStepper->Step(btNext);
            EXPECT_EQ(gamma->GetText(), "1.1");
            F->SetModalResult(mrCancel);
        });
    }
}

// The width and height arrows stop at the smallest size that covers a dot of the printer (at 100 dpi,
// 0.01 inch, or 0.03 cm where 0.02 cm is 0.79 dots), so the arrows never reach a size that prints a
// blank page (before, they stepped down to 0), and what they reach prints.
TEST(PrintDialogs, SizeArrowsStopAtTheSmallestSizeThatPrints) {
    TSmallPrinter printer;
    TPxImageIO io(nullptr);
    Picture(io);
    for (TPxDialogsMeasureUnit unit : {pxduInches, pxduCm})
        for (TPxDialogType type : {pxdtDialog, pxdtMaxi}) {
            io.SetDialogsMeasureUnit(unit);
            RunDialog(io, type, [&](TForm* F) {
                SCOPED_TRACE(std::string(unit == pxduCm ? "cm, " : "inches, ") +
                             (type == pxdtDialog ? "dialog" : "full window"));
                std::array<TEdit*, 2> sizes{};
                std::array<TUpDown*, 2> arrows{};
                std::function<TPrintLayout()> layout;
                if (auto* d = dynamic_cast<TPxPrnForm2*>(F)) {
                    sizes = {d->Edit5, d->Edit6}, arrows = {d->UpDowns[4], d->UpDowns[5]};
                    layout = [d] { return d->ReadLayout(); };
                } else if (auto* m = dynamic_cast<TPxPrnForm1*>(F)) {
                    sizes = {m->Edit5, m->Edit6}, arrows = {m->UpDowns[4], m->UpDowns[5]};
                    layout = [m] { return m->ReadLayout(); };
                }
                ASSERT_NE(sizes[0], nullptr);
                const char* smallest = unit == pxduCm ? "0.03" : "0.01";
                for (size_t k = 0; k < 2; ++k) {
                    sizes[k]->SetText("0.05");
                    for (int i = 0; i < 8; ++i)
                        arrows[k]->Step(btPrev);
                    EXPECT_EQ(sizes[k]->GetText(), smallest) << k;
                    arrows[k]->Step(btNext);
                    EXPECT_EQ(sizes[k]->GetText(), unit == pxduCm ? "0.04" : "0.02") << k;
                    arrows[k]->Step(btPrev);
                    arrows[k]->Step(btPrev);
                    EXPECT_EQ(sizes[k]->GetText(), smallest) << k;
                }
                // The smallest size prints one dot at the printer's resolution.
                TPrintLayout l = layout();
                l.Size = pxsSPECIFIEDSIZE;
                TBitmap paper;
                paper.SetPixelFormat(pf24bit);
                paper.SetSize(200, 200);
                paper.GetCanvas()->GetBrush()->SetColor(clWhite);
                paper.GetCanvas()->FillRect(TRect{0, 0, 200, 200});
                EXPECT_NO_THROW(io.PrintImageEx(paper.GetCanvas(), 100, 100, 2, 2, 0, 0, 0, 0, pxvpTOP,
                                                pxhpLEFT, l.Size, l.SpecWidth, l.SpecHeight, 1));
                EXPECT_EQ(paper.GetCanvas()->GetPixel(0, 0), TColor(clBlack))
                    << "the dot of the black picture";
                EXPECT_EQ(paper.GetCanvas()->GetPixel(1, 1), TColor(clWhite)) << "one dot only";
                F->SetModalResult(mrCancel);
            });
        }
}

TEST(PrintDialogs, FullWindowCloseAnswersTrueAndSmallWindowsStopPreviewing) {
    TSmallPrinter printer;
    TPxImageIO io(nullptr);
    Picture(io);
    EXPECT_TRUE(RunDialog(io, pxdtMaxi, [](TForm* F) {
        auto* m = dynamic_cast<TPxPrnForm1*>(F);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ComboBox1->GetItemIndex(), 1);
        EXPECT_GE(m->Previews, 1);
        EXPECT_EQ(m->Edit2->GetHint(), "Top Margin");
        m->SetWindowState(wsNormal);
        // The window system keeps a window wide enough for its title bar: a low one instead.
        m->SetBounds(0, 0, 400, 80);
        ASSERT_LT(m->GetHeight(), 100);
        const int32_t before = m->Previews;
        m->Edit1->SetText("0.5");
        EXPECT_EQ(m->Previews, before) << "no preview below 100 pixels";
        m->SetBounds(0, 0, 400, 300);
        m->Edit1->SetText("0.25");
        EXPECT_GT(m->Previews, before);
        m->SpeedButton12Click(m->SpeedButtons[11]);
    })) << "Close answers true though nothing was printed";
    EXPECT_TRUE(
        RunDialog(io, pxdtMaxi, [](TForm* F) { dynamic_cast<TPxPrnForm1*>(F)->Exit1Click(nullptr); }));
}

TEST(PrintDialogs, OkPrintsAndAFailedPrintKeepsTheDialogOpen) {
    TSmallPrinter printer;
    const auto dir = std::filesystem::temp_directory_path() / ("kelvor-prndlg-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TPxImageIO io(nullptr);
    Picture(io);
    // A folder that does not exist: the print fails, the dialog says so and stays.
    printer.P->SetOutputFileName((dir / "missing" / "out.pdf").string());
    // Margins of a quarter inch: the 1-inch ones the dialog starts with leave the 2-inch page no room,
    // which the print refuses.
    const auto printable = [](TPxPrnForm2* D) {
        for (TEdit* margin : {D->Edit1, D->Edit2, D->Edit3, D->Edit4})
            margin->SetText("0.25");
    };
    EXPECT_FALSE(RunDialog(io, pxdtDialog, [&](TForm* F) {
        auto* d = dynamic_cast<TPxPrnForm2*>(F);
        ASSERT_NE(d, nullptr);
        printable(d);
        EXPECT_THROW(d->Button1Click(d->Button1), EPrinter);
        EXPECT_EQ(d->GetModalResult(), mrNone);
        EXPECT_FALSE(Printers::Printer()->GetPrinting());
        d->SetModalResult(mrCancel);
    }));
    const auto out = dir / "out.pdf";
    printer.P->SetOutputFileName(out.string());
    EXPECT_TRUE(RunDialog(io, pxdtDialog, [&](TForm* F) {
        auto* d = dynamic_cast<TPxPrnForm2*>(F);
        printable(d);
        d->Button1Click(d->Button1);
    }));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(printer.P->GetTitle(), "Print test");
    std::filesystem::remove_all(dir);
}

// In every language of the dialogs' words each caption fits its control (the compact dialog's margin
// labels and buttons, the full-window preview's tool bar, the processing dialog's frame), nothing overlaps
// and nothing lies outside its parent.
TEST(PrintDialogs, EveryCaptionFitsItsControlInEveryLanguage) {
    // Each form is built once and takes the languages one after another, as a program switching
    // languages has it.
    TPxPrnForm2 compact(nullptr);
    TPxPrnForm1 full(nullptr);
    TfPreviews previews(nullptr);
    const auto check = [](const char* Form, TWinControl* Parent) {
        for (const std::string& fault : Layoutfaults::LayoutFaults(Parent))
            ADD_FAILURE() << Form << ": " << fault;
    };
    for (int language = msEnglish; language <= msPolish; ++language) {
        SCOPED_TRACE(std::to_string(language));
        compact.SetLanguage(TMsgLanguage(language));
        check("compact", &compact);
        if (language == msEnglish) {
            // English words fit the places the dialog was drawn with: the fields stay there (the gamma
            // group's caption alone needs a wider column).
            const std::pair<TControl*, int> designed[] = {
                {compact.Edit1, 42}, {compact.Edit4, 152}, {compact.Edit5, 60}, {compact.ComboBox2, 60}};
            for (const auto& [control, left] : designed)
                EXPECT_EQ(control->GetLeft(), left) << control->Name();
        }
        full.SetLanguage(TMsgLanguage(language));
        check("full window", full.Panel1);
        previews.SetLanguage(TMsgLanguage(language));
        check("processing", &previews);
        if (language == msEnglish) {
            // The processing dialog's pages keep their designed places in English.
            const std::pair<TControl*, int> designed[] = {
                {previews.TrackBar10, 120}, {previews.Panel3, 200},        {previews.SpeedButton3, 400},
                {previews.Edit26, 180},     {previews.Edit31, 80},         {previews.Edit33, 110},
                {previews.Edit35, 110},     {previews.TrackBarRotate, 80}, {previews.Clear, 220}};
            for (const auto& [control, left] : designed)
                EXPECT_EQ(control->GetLeft(), left) << control->Name();
            EXPECT_EQ(previews.GroupBoxFFT->GetWidth(), 200);
            EXPECT_EQ(previews.GetClientWidth(), 521);
        }
        // Each page of the processing dialog is checked as it shows when chosen.
        TPageControl* pages = previews.PageControl1;
        for (int i = 0; i < pages->GetPageCount(); ++i) {
            pages->SetActivePage(pages->GetPages(i));
            check(("page " + std::to_string(i + 1)).c_str(), pages->GetPages(i));
        }
    }
}

} // namespace pxprnform_test
