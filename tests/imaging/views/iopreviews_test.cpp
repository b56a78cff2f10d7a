// The save parameters preview dialog: the pages a set and a file type offer, the sizes it shows (the
// compressed one equal to a real save with the committed parameters, a failed save shown as such),
// the lock, Cancel and Apply, the simplified TIFF page's lists, and the road through the I/O
// component's DoPreviews with OK and Cancel.
#include "imaging/views/iopreviews.h"

#include "imaging/io/pximageio.h"
#include "imaging/io/pxmio.h"
#include "imaging/views/pxopensavedlg.h"
#include "layoutfaults.h"
#include "pxmview_fixtures.h"
#include "tests/support/controltest.h"

#include "platform/gui/forms.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

namespace iopreviews_test {

using Layoutfaults::LayoutFaults;

namespace {

// A colourful picture (every pixel a different mix), or a 1-bit one of stripes.
void Paint(TPxBitmap* Bitmap, int32_t Width, int32_t Height, TPxPixelFormat Format = px24RGB) {
    Bitmap->Allocate(Width, Height, Format);
    for (int32_t y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        if (Format == px1g) {
            for (int32_t x = 0; x < (Width + 7) / 8; ++x)
                row[x] = uint8_t(0xF0 >> (y % 4));
            continue;
        }
        for (int32_t x = 0; x < Width; ++x) {
            row[3 * x] = uint8_t(40 + x * 3);
            row[3 * x + 1] = uint8_t(200 - y * 2);
            row[3 * x + 2] = uint8_t((x * 7 + y * 5) & 0xFF);
        }
    }
}

// A stand-in GIF LZW encoder: a code size, one sub-block with the first index, the terminator.
void FakeGifEncoder(TStream* Stream, int32_t, int32_t, int32_t Bits, const uint8_t* Buffer, bool) {
    const uint8_t data[4] = {uint8_t(Bits < 2 ? 2 : Bits), 1, Buffer[0], 0};
    Stream->WriteBuffer(data, 4);
}

// The size a real save of Picture with Params writes, through the format table.
int64_t RealSaveSize(TPxBitmap* Picture, const TIOParamsVals& Params, int32_t FileType) {
    TPxImageIO io(nullptr);
    io.GetPxBitmap()->Assign(Picture);
    io.GetParams()->Assign(&Params);
    TMemoryStream stream;
    io.SaveToStream(&stream, FileType);
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    return stream.GetSize();
}

class IOPreviews : public ::testing::Test {
protected:
    void TearDown() override {
        Dialogs::DialogHook = nullptr;
        Form.reset();
        GuiTest::PumpUntilIdle();
    }
    // The dialog on a 64 x 48 picture, shown and activated; false when the set was refused.
    bool Open(TPreviewParams Pages, bool Simplified, bool Locked = true, int32_t Width = 64,
              int32_t Height = 48, TPxPixelFormat Format = px24RGB) {
        Form = std::make_unique<TfIOPreviews>(nullptr);
        Form->IOParams = &Params;
        Form->SimplifiedDialog = Simplified;
        Form->LockPreviewOnOpen = Locked;
        Form->SetLanguage(Language);
        Paint(Form->PxImage1->GetPxBitmap(), Width, Height, Format);
        Form->PxImage1->Update();
        if (!Form->SetPreviewParams(Pages)) return false;
        Form->Show();
        GuiTest::PumpUntilIdle();
        Form->FormActivate(Form.get());
        return true;
    }
    void Activate(TTabSheet* Sheet) {
        bool allow = true;
        Form->PageControl1Changing(Form->PageControl1, allow);
        Form->PageControl1->SetActivePage(Sheet);
        Form->PageControl1Change(Form->PageControl1);
    }
    // A choice in a list, as the user makes it.
    static void Choose(TComboBox* Combo, int Index) {
        Combo->SetItemIndex(Index);
        if (Combo->GetOnChange()) Combo->GetOnChange()(Combo);
    }
    std::set<TTabSheet*> VisiblePages() const {
        std::set<TTabSheet*> r;
        for (int i = 0; i < Form->PageControl1->GetPageCount(); ++i)
            if (Form->PageControl1->GetPages(i)->GetTabVisible()) r.insert(Form->PageControl1->GetPages(i));
        return r;
    }
    AnsiString CompressedText() const {
        return Form->SizeLabels(Form->ActivePage()).Compressed->GetCaption();
    }

    TIOParamsVals Params{nullptr};
    TMsgLanguage Language = msEnglish;
    std::unique_ptr<TfIOPreviews> Form;
};

} // namespace

// ppAUTO adds the page of the record's file type; a type without a page leaves only ppAUTO, which the
// dialog refuses. ppALL offers every page of the chosen kind.
TEST_F(IOPreviews, PagesOfTheSetAndTheFileType) {
    Params.FileType = ioPNG;
    ASSERT_TRUE(Open({ppAUTO}, true));
    EXPECT_EQ(VisiblePages(), std::set<TTabSheet*>{Form->TabSheetPNG1});
    EXPECT_EQ(Form->ActivePage(), iopPNG);
    Form.reset();

    Params.FileType = ioWMF;
    EXPECT_FALSE(Open({ppAUTO}, true));
    Params.FileType = ioJ2K;
    EXPECT_TRUE(Form->SetPreviewParams({ppAUTO}));
    EXPECT_TRUE(Form->GetPreviewParams().Contains(ppJ2000));
    Form.reset();

    ASSERT_TRUE(Open({ppALL}, false));
    EXPECT_EQ(VisiblePages(),
              (std::set<TTabSheet*>{Form->TabSheetJPEG1, Form->TabSheetTIFF1, Form->TabSheetGIF1,
                                    Form->TabSheetBMP1, Form->TabSheetPCX1, Form->TabSheetPNG1,
                                    Form->TabSheetTGA1, Form->TabSheetJ20001}));
    EXPECT_EQ(Form->ActivePage(), iopJPEG1);
    Form.reset();
    ASSERT_TRUE(Open({ppALL}, true));
    EXPECT_EQ(VisiblePages(),
              (std::set<TTabSheet*>{Form->TabSheetJPEG2, Form->TabSheetTIFF2, Form->TabSheetGIF2,
                                    Form->TabSheetBMP1, Form->TabSheetPCX1, Form->TabSheetPNG1,
                                    Form->TabSheetTGA1, Form->TabSheetJ20001}));
    EXPECT_FALSE(Form->GroupBoxPNGAdvanced->GetVisible());
    EXPECT_EQ(Form->SizeLabels(iopBMP).Compressed->GetTop(), 77);
}

// The uncompressed size: rows of whole 32-bit words, 1 bit or 24 bits a pixel.
TEST_F(IOPreviews, OriginalSize) {
    Params.FileType = ioBMP;
    ASSERT_TRUE(Open({ppAUTO}, true, false, 100, 10, px1g));
    EXPECT_EQ(Form->SizeLabels(iopBMP).Original->GetCaption(), "160 bytes");
    Form.reset();
    ASSERT_TRUE(Open({ppAUTO}, true, false, 100, 10, px24RGB));
    EXPECT_EQ(Form->SizeLabels(iopBMP).Original->GetCaption(), "3000 bytes");
}

// For every format whose encoder works, the figure the dialog shows is the size of a real save with the
// parameters it commits (Apply, then the save the caller makes). GIF works with an LZW encoder given
// in the record.
TEST_F(IOPreviews, CompressedSizeIsThatOfARealSave) {
    struct Case {
        const char* Name;
        int32_t FileType;
        bool Simplified;
        std::function<void(TfIOPreviews*)> Edit;
    };
    const Case cases[] = {
        {"JPEG quality 35", ioJPEG, true, [](TfIOPreviews* d) { d->TrackBar2->SetPosition(35); }},
        {"JPEG progressive", ioJPEG, false, [](TfIOPreviews* d) { d->CheckBox3->SetChecked(true); }},
        {"TIFF G4FAX", ioTIFF, true, [](TfIOPreviews* d) { Choose(d->ComboBox16, 4); }},
        {"TIFF PACKBITS 256", ioTIFF, true,
         [](TfIOPreviews* d) {
             Choose(d->ComboBox17, 2);
             Choose(d->ComboBox16, 6);
         }},
        {"TIFF grey, named", ioTIFF, false,
         [](TfIOPreviews* d) {
             Choose(d->ComboBox3, ioTIFF_BLACKISZERO);
             d->Edit4->SetText("Weather chart");
         }},
        {"GIF 16 colours", ioGIF, true, [](TfIOPreviews* d) { Choose(d->ComboBox18, 3); }},
        {"BMP RLE 256", ioBMP, true,
         [](TfIOPreviews* d) {
             Choose(d->ComboBox7, 2);
             Choose(d->ComboBox6, 1);
         }},
        {"PCX 16", ioPCX, true, [](TfIOPreviews* d) { Choose(d->ComboBox9, 1); }},
        {"PNG B/W", ioPNG, true, [](TfIOPreviews* d) { Choose(d->ComboBox10, 0); }},
        {"PNG Paeth max", ioPNG, false,
         [](TfIOPreviews* d) {
             Choose(d->ComboBox11, 2);
             Choose(d->ComboBox12, 9);
         }},
        {"TGA uncompressed", ioTGA, true, [](TfIOPreviews* d) { d->CheckBox1->SetChecked(false); }},
        {"JPEG 2000 rate 0.2", ioJ2K, true, [](TfIOPreviews* d) { d->TrackBar1->SetPosition(200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Params.SetDefaultParams();
        Params.FileType = c.FileType;
        Params.GIF_LZWCompFunc = FakeGifEncoder;
        ASSERT_TRUE(Open({ppAUTO}, c.Simplified, false));
        c.Edit(Form.get());
        Form->Button4Click(Form->Button4);
        Form->Button3Click(Form->Button3);
        ASSERT_TRUE(Form->GetOutcome().Done);
        ASSERT_FALSE(Form->GetOutcome().Failed) << Form->GetOutcome().Reason;
        const int64_t real = RealSaveSize(Form->PxImage1->GetPxBitmap(), Params, c.FileType);
        EXPECT_GT(real, 0);
        EXPECT_EQ(Form->GetOutcome().Size, real);
        EXPECT_EQ(CompressedText(), Sysutils::IntToStr(real) + " bytes");
        Form.reset();
    }
}

// A lossy preview is decoded back into the result view; a lossless one is the source reduced to the
// colours the stored depth keeps, with the palette the swatches offer.
TEST_F(IOPreviews, TheResultView) {
    auto colours = [](TPxBitmap* B) {
        std::set<uint32_t> r;
        for (int32_t y = 0; y < B->GetHeight(); ++y) {
            const auto* row = static_cast<const uint8_t*>(B->GetScanLine(y));
            for (int32_t x = 0; x < B->GetWidth(); ++x)
                r.insert(uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 |
                         uint32_t(row[3 * x + 2]) << 16);
        }
        return r.size();
    };
    Params.FileType = ioTIFF;
    ASSERT_TRUE(Open({ppAUTO}, false, true));
    ASSERT_GT(colours(Form->PxImage1->GetPxBitmap()), 256u);
    Choose(Form->ComboBox4, 1);
    EXPECT_EQ(Form->ComboBox3->GetText(), "RGBPALETTE");
    TPxBitmap* result = Form->PxImage2->GetPxBitmap();
    ASSERT_EQ(result->GetWidth(), 64);
    ASSERT_EQ(result->GetPixelFormat(), px24RGB);
    EXPECT_LE(colours(result), 16u);
    EXPECT_EQ(Form->GetPreviewIO()->GetParams()->ColorMapCount(), 16);
    Choose(Form->ComboBox4, 4);
    EXPECT_EQ(colours(result), colours(Form->PxImage1->GetPxBitmap())) << "16M keeps every colour";
    Form.reset();

    Params.FileType = ioJPEG;
    ASSERT_TRUE(Open({ppAUTO}, true, true));
    result = Form->PxImage2->GetPxBitmap();
    EXPECT_EQ(result->GetWidth(), 64);
    EXPECT_EQ(result->GetHeight(), 48);
    EXPECT_EQ(Form->ProgressBar1->GetPosition(), 0) << "the bar returns to 0";
}

// Mended: a save that fails shows the failure, never what the writer left in the stream as a size,
// and the result view shows nothing. GIF without an LZW encoder fails; so does a writer that stops
// short, whether it raises or sets the abort flag.
TEST_F(IOPreviews, AFailedSaveShowsTheFailure) {
    ASSERT_EQ(Pximageio::DefGIF_LZWCOMPFUNC, nullptr);
    Params.FileType = ioGIF;
    ASSERT_TRUE(Open({ppAUTO}, true, true));
    EXPECT_TRUE(Form->GetOutcome().Failed);
    EXPECT_EQ(CompressedText().find("bytes"), AnsiString::npos) << CompressedText();
    EXPECT_EQ(CompressedText().rfind("failed", 0), 0u) << CompressedText();
    EXPECT_LE(Form->PxImage2->GetPxBitmap()->GetWidth(), 1);
    Form.reset();

    const TPxCodec* bmp = Pximageio::PxGetCodec(ioBMP);
    ASSERT_NE(bmp, nullptr);
    const TPxCodec saved = *bmp;
    TScopeExit restore([&saved] { Pximageio::PxRegisterCodec(ioBMP, saved); });
    for (bool raises : {true, false}) {
        SCOPED_TRACE(raises ? "raises" : "abort flag");
        TPxCodec shortWriter = saved;
        shortWriter.Write = [raises](TPxWriteArgs& A) {
            const uint8_t part[100] = {'B', 'M'};
            A.Stream->WriteBuffer(part, sizeof(part));
            if (raises) throw EWriteError("Stream write error");
            A.Progress->Aborting->store(true);
            A.Progress->ErrorText = "disk full";
        };
        Pximageio::PxRegisterCodec(ioBMP, shortWriter);
        Params.FileType = ioBMP;
        ASSERT_TRUE(Open({ppAUTO}, true, true));
        EXPECT_TRUE(Form->GetOutcome().Failed);
        EXPECT_EQ(CompressedText(), raises ? "failed: Stream write error" : "failed: disk full");
        Form.reset();
    }
}

// With the lock up a change only stores the value, and Preview encodes; with it down every effective
// change encodes once. A page change starts the page again from the caller's record.
TEST_F(IOPreviews, TheLockAndPageChanges) {
    Params.JPEG_Quality = 80;
    ASSERT_TRUE(Open({ppJPEG, ppTIFF}, false, false));
    EXPECT_TRUE(Form->Button3->GetEnabled());
    int32_t before = Form->GetPreviewCount();
    Form->TrackBar13->SetPosition(40);
    EXPECT_EQ(Form->GetWork().JPEG_Quality, 40);
    EXPECT_EQ(Form->Edit22->GetText(), "40");
    EXPECT_EQ(Form->GetPreviewCount(), before);
    Form->Button3Click(Form->Button3);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);

    Form->SpeedButton1->SetDown(true);
    Form->SpeedButton1Click(Form->SpeedButton1);
    EXPECT_FALSE(Form->Button3->GetEnabled());
    before = Form->GetPreviewCount();
    Form->Edit22->SetText("60");
    EXPECT_EQ(Form->TrackBar13->GetPosition(), 60);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1);
    Form->Edit22->SetText("60");
    Form->TrackBar13->SetPosition(60);
    EXPECT_EQ(Form->GetPreviewCount(), before + 1) << "no change, no preview";

    Activate(Form->TabSheetTIFF1);
    Activate(Form->TabSheetJPEG1);
    EXPECT_EQ(Form->TrackBar13->GetPosition(), 80) << "the edit was not committed";
    EXPECT_EQ(Form->GetWork().JPEG_Quality, 80);
}

// Cancel writes nothing; Apply writes the active page only and disables itself until the next edit.
TEST_F(IOPreviews, ApplyWritesTheActivePageOnly) {
    Params.JPEG_Quality = 80;
    Params.TIFF_Compression = ioTIFF_UNCOMPRESSED;
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = 3;
    ASSERT_TRUE(Open({ppJPEG, ppTIFF}, true, false));
    EXPECT_FALSE(Form->Button4->GetEnabled());
    Form->TrackBar2->SetPosition(30);
    EXPECT_TRUE(Form->Button4->GetEnabled());
    EXPECT_EQ(Params.JPEG_Quality, 80) << "nothing is written before OK or Apply";

    Activate(Form->TabSheetTIFF2);
    EXPECT_FALSE(Form->Button4->GetEnabled());
    Choose(Form->ComboBox16, 6);
    EXPECT_TRUE(Form->Button4->GetEnabled());
    Form->Button4Click(Form->Button4);
    EXPECT_FALSE(Form->Button4->GetEnabled());
    EXPECT_EQ(Params.TIFF_Compression, ioTIFF_PACKBITS);
    EXPECT_EQ(Params.JPEG_Quality, 80) << "the JPEG page was not active";
}

// The simplified TIFF page: without the LZW encoder seven compressions, a stored LZW shown as
// PACKBITS; a fax compression chooses two colours, and more colours turn it back to uncompressed.
TEST_F(IOPreviews, SimplifiedTiffLists) {
    ASSERT_EQ(Pximageio::DefTIFF_LZWCOMPFUNC, nullptr);
    Params.FileType = ioTIFF;
    Params.TIFF_Compression = ioTIFF_LZW;
    ASSERT_TRUE(Open({ppAUTO}, true, false));
    ASSERT_EQ(Form->ComboBox16->GetItems()->GetCount(), 7);
    EXPECT_EQ(Form->ComboBox16->GetText(), "PACKBITS");
    EXPECT_EQ(Form->ComboBox2->GetItems()->GetCount(), 7);

    Choose(Form->ComboBox16, 4);
    EXPECT_EQ(Form->ComboBox16->GetText(), "G4FAX");
    EXPECT_EQ(Form->ComboBox17->GetText(), "2");
    EXPECT_EQ(Form->GetWork().BitsPerSample, 1);
    EXPECT_EQ(Form->GetWork().TIFF_PhotometInterpret, ioTIFF_BLACKISZERO);
    Choose(Form->ComboBox17, 2);
    EXPECT_EQ(Form->ComboBox17->GetText(), "256");
    EXPECT_EQ(Form->ComboBox16->GetText(), "UNCOMPRESSED");
    EXPECT_EQ(Form->GetWork().TIFF_Compression, ioTIFF_UNCOMPRESSED);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TfIOPreviews::CompToCombo(TfIOPreviews::ComboToComp(i)), i == 7 ? 0 : i) << i;
}

// Every page of both kinds, in every language of the dialog's words, after a preview (GIF's shows its
// failure): each control lies inside its page or group box, none overlaps another, and each text fits
// the control that shows it.
TEST_F(IOPreviews, EveryPageShowsEveryControlWhole) {
    for (int language = msEnglish; language <= msPolish; ++language)
        for (const bool simplified : {false, true}) {
            SCOPED_TRACE(std::to_string(language) + (simplified ? " simplified" : " full"));
            Language = TMsgLanguage(language);
            ASSERT_TRUE(Open({ppALL}, simplified, true));
            for (TTabSheet* sheet : VisiblePages()) {
                Activate(sheet);
                GuiTest::PumpUntilIdle();
                for (const std::string& fault : LayoutFaults(sheet))
                    ADD_FAILURE() << sheet->Name() << ": " << fault;
            }
            // Around the pages: the views, the buttons and the page control.
            for (const std::string& fault : LayoutFaults(Form.get()))
                ADD_FAILURE() << fault;
            Form.reset();
        }
}

// Painting the dialog changes none of its state.
TEST_F(IOPreviews, PaintChangesNoState) {
    Params.FileType = ioPNG;
    ASSERT_TRUE(Open({ppALL}, false, true));
    for (TTabSheet* sheet : {Form->TabSheetJPEG1, Form->TabSheetTIFF1, Form->TabSheetPNG1}) {
        Activate(sheet);
        GuiTest::PumpUntilIdle();
        const TIOPreviewsWork work = Form->GetWork();
        const TIOPreviewsFlags flags = Form->GetFlags();
        const TIOPreviewsOutcome outcome = Form->GetOutcome();
        Form->Repaint();
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(Form->GetWork() == work);
        EXPECT_TRUE(Form->GetFlags() == flags);
        EXPECT_TRUE(Form->GetOutcome() == outcome);
    }
}

// The road through the I/O component: the image view unit installs the opener; Cancel leaves the
// parameters alone, OK writes the chosen quality, and the next save uses it.
TEST_F(IOPreviews, DoPreviewsOkAndCancel) {
    ASSERT_TRUE(Pximageio::PxIOPreviewsDialog) << "the image view unit installs the dialog";
    TPxImageIO io(nullptr);
    Paint(io.GetPxBitmap(), 40, 30);
    io.GetParams()->FileType = ioJPEG;
    io.GetParams()->JPEG_Quality = 80;
    io.SetIOPreviewParams({ioppDefaultLockPreview});

    auto run = [&](const std::function<void(TfIOPreviews*)>& Act) {
        TfIOPreviews* dialog = nullptr;
        HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
            if (M.Msg == WM_USER && dialog != nullptr) Act(dialog);
        });
        // Once the dialog's activation step has run, the user acts from the modal loop.
        io.SetOnIOPreview([&](TObject* Sender, TForm* f) {
            EXPECT_EQ(Sender, &io);
            dialog = dynamic_cast<TfIOPreviews*>(f);
            ASSERT_NE(dialog, nullptr);
            TNotifyEvent activate = dialog->GetOnActivate();
            dialog->SetOnActivate([activate, helper](TObject* Sender) {
                activate(Sender);
                Windows::PostMessage(helper, WM_USER, 0, 0);
            });
        });
        const bool ok = io.DoPreviews({ppAUTO});
        Forms::DeallocateHWnd(helper);
        return ok;
    };

    EXPECT_FALSE(run([](TfIOPreviews* d) {
        EXPECT_EQ(d->ActivePage(), iopJPEG2) << "the I/O component asks for the simplified pages";
        EXPECT_TRUE(d->SpeedButton1->GetDown());
        EXPECT_FALSE(d->Button4->GetVisible());
        d->TrackBar2->SetPosition(20);
        d->SetModalResult(mrCancel);
    }));
    EXPECT_EQ(io.GetParams()->JPEG_Quality, 80);

    int64_t shown = 0;
    EXPECT_TRUE(run([&shown](TfIOPreviews* d) {
        d->TrackBar2->SetPosition(20);
        shown = d->GetOutcome().Size;
        d->Button1Click(d->Button1);
        d->SetModalResult(mrOk);
    }));
    EXPECT_EQ(io.GetParams()->JPEG_Quality, 20);
    TMemoryStream saved;
    io.SaveToStream(&saved, ioJPEG);
    EXPECT_EQ(saved.GetSize(), shown);

    // A file type without a page: the dialog is not shown.
    io.GetParams()->FileType = ioWMF;
    EXPECT_FALSE(run([](TfIOPreviews*) { ADD_FAILURE() << "not shown"; }));
}

// The multi-image component opens the dialog on its selected image's record. OK for all images
// (index -1) gives every record the first one's compression; Cancel for one image changes nothing; the
// records stay numbered by position.
TEST_F(IOPreviews, MultiImageDoPreviews) {
    ASSERT_TRUE(Pxmio::PxMIOPreviewsDialog) << "the image view unit installs the dialog";
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    PxMViewTest::AddSolids(&view, 3, 8, 6, {0x102030, 0x405060, 0x708090});
    ASSERT_EQ(mio.GetParamsCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        mio.GetParams(i)->JPEG_Quality = 70 + i;
    view.Deselect();

    // The user acts from the modal loop once the dialog's activation step has run: the dialog's
    // activation handler is extended as soon as the dialog becomes the active form.
    auto run = [&](int32_t Index, const std::function<TModalResult(TfIOPreviews*)>& Act) {
        TfIOPreviews* dialog = nullptr;
        HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
            if (M.Msg == WM_USER && dialog != nullptr) dialog->SetModalResult(Act(dialog));
        });
        const TNotifyEvent previous = Forms::Screen->GetOnActiveFormChange();
        Forms::Screen->SetOnActiveFormChange([&](TObject*) {
            auto* d = dynamic_cast<TfIOPreviews*>(Forms::Screen->GetActiveForm());
            if (d == nullptr || d == dialog) return;
            dialog = d;
            TNotifyEvent activate = d->GetOnActivate();
            d->SetOnActivate([activate, helper](TObject* Sender) {
                activate(Sender);
                Windows::PostMessage(helper, WM_USER, 0, 0);
            });
        });
        const bool ok = mio.DoPreviews(Index, {ppJPEG});
        Forms::Screen->SetOnActiveFormChange(previous);
        Forms::DeallocateHWnd(helper);
        EXPECT_NE(dialog, nullptr);
        return ok;
    };

    EXPECT_TRUE(run(-1, [](TfIOPreviews* d) {
        EXPECT_EQ(d->GetWork().JPEG_Quality, 70) << "the first image's record";
        EXPECT_EQ(d->PxImage1->GetPxBitmap()->GetWidth(), 8);
        d->TrackBar2->SetPosition(25);
        d->Button1Click(d->Button1);
        return mrOk;
    }));
    EXPECT_EQ(view.GetSelectedItem(), 0);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mio.GetParams(i)->JPEG_Quality, 25) << i;
        EXPECT_EQ(mio.GetParams(i)->TIFF_ImageIndex, i);
        EXPECT_EQ(mio.GetParams(i)->GIF_ImageIndex, i);
    }

    EXPECT_FALSE(run(2, [](TfIOPreviews* d) {
        d->TrackBar2->SetPosition(90);
        return mrCancel;
    }));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mio.GetParams(i)->JPEG_Quality, 25) << i;
}

// The save dialog's Advanced button opens this dialog on the pages of the format the typed name
// chooses, and OK there writes the choice into the I/O component's parameters (which the save dialog
// puts back when it is cancelled).
TEST_F(IOPreviews, TheSaveDialogsAdvancedButtonOpensIt) {
    TPxImageIO io(nullptr);
    Paint(io.GetPxBitmap(), 40, 30);
    io.GetParams()->BitsPerSample = 8;
    io.GetParams()->SamplesPerPixel = 3;
    TSavePxImageDialog save(nullptr);
    save.SetAttachedPxImageIO(&io);

    // In the parameters dialog, once it has run its activation step: B/W on the PNG page, then OK.
    std::set<TTabSheet*> pages;
    TIOPreviewsPage active = iopNone;
    TfIOPreviews* dialog = nullptr;
    // The PNG page, noted while the dialog is there (it is freed when it closes).
    TTabSheet* png = nullptr;
    // The dialog may be activated more than once while it shows; the user acts once.
    bool acted = false;
    HWND user = Forms::AllocateHWnd([&](TMessage& M) {
        if (M.Msg != WM_USER || dialog == nullptr || acted) return;
        acted = true;
        for (int i = 0; i < dialog->PageControl1->GetPageCount(); ++i)
            if (dialog->PageControl1->GetPages(i)->GetTabVisible())
                pages.insert(dialog->PageControl1->GetPages(i));
        active = dialog->ActivePage();
        png = dialog->TabSheetPNG1;
        Choose(dialog->ComboBox10, 0);
        dialog->Button1Click(dialog->Button1);
        dialog->SetModalResult(mrOk);
    });
    io.SetOnIOPreview([&](TObject*, TForm* f) {
        dialog = dynamic_cast<TfIOPreviews*>(f);
        ASSERT_NE(dialog, nullptr);
        TNotifyEvent activate = dialog->GetOnActivate();
        dialog->SetOnActivate([activate, user](TObject* Sender) {
            activate(Sender);
            Windows::PostMessage(user, WM_USER, 0, 0);
        });
    });
    // In the save dialog: a PNG name and Advanced, then Cancel.
    const AnsiString name = (std::filesystem::temp_directory_path() / "advanced.png").string();
    int step = 0;
    std::pair<int32_t, int32_t> chosen;
    HWND steps = nullptr;
    steps = Forms::AllocateHWnd([&](TMessage& M) {
        if (M.Msg != WM_USER) return;
        TPanelFileDialog* running = TPanelFileDialog::Running();
        if (running == nullptr) {
            Windows::PostMessage(steps, WM_USER, 0, 0);
            return;
        }
        if (step++ == 0) {
            running->TypeFileName(name);
            save.AdvancedButton->Click();
            chosen = {io.GetParams()->BitsPerSample, io.GetParams()->SamplesPerPixel};
            Windows::PostMessage(steps, WM_USER, 0, 0);
        } else {
            running->PressCancel();
        }
    });
    Windows::PostMessage(steps, WM_USER, 0, 0);
    EXPECT_FALSE(save.Execute());
    Forms::DeallocateHWnd(steps);
    Forms::DeallocateHWnd(user);

    ASSERT_TRUE(acted) << "Advanced opened the dialog";
    EXPECT_EQ(pages, std::set<TTabSheet*>{png});
    EXPECT_EQ(active, iopPNG);
    EXPECT_EQ(chosen, std::make_pair(1, 1))
        << "OK wrote the choice (the save dialog's Cancel then restores it)";
}

} // namespace iopreviews_test
