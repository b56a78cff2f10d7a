// The image open and save dialogs: the filter lists built from the format registry and their form in
// the standard file controls, the preview of a selected file and its info lines, the zoom list of a
// dialog run twice, the save dialog's type change, parameter copy and Cancel, OnCanClose, the Advanced
// button's road to the save-parameters opener, the I/O component's dialog members, and a stored form
// with the file name field's style of older programs. The dialogs run for real (headless); each test
// drives one with steps posted to the loop the dialog runs.
#include "imaging/views/pxopensavedlg.h"

#include "tests/imaging/io/pxio_fixtures.h"
#include "tests/imaging/io/pxtiff_fixtures.h"
#include "tests/imaging/views/dialogwords.h"
#include "tests/imaging/views/layoutfaults.h"
#include "tests/support/controltest.h"

#include "platform/gui/dialogs.h"
#include "platform/rtl/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pxopensavedlg_test {

namespace {

// Runs steps one after another from inside the loop of a running dialog: each step is a message posted
// to a window of its own once the previous step has run.
class TScript {
public:
    explicit TScript(std::vector<std::function<void()>> Steps) : FSteps(std::move(Steps)) {
        FSink = std::make_unique<TForm>(nullptr);
        FSink->HandleNeeded();
        FSink->SetWindowProc([this, old = FSink->GetWindowProc()](TMessage& M) {
            if (M.Msg == WM_APP) {
                RunNext();
                return;
            }
            old(M);
        });
        Windows::PostMessage(FSink->GetHandle(), WM_APP, 0, 0);
    }
    size_t Done() const { return FNext; }

private:
    void RunNext() {
        if (FNext >= FSteps.size()) return;
        FSteps[FNext++]();
        if (FNext < FSteps.size()) Windows::PostMessage(FSink->GetHandle(), WM_APP, 0, 0);
    }
    std::vector<std::function<void()>> FSteps;
    size_t FNext = 0;
    std::unique_ptr<TForm> FSink;
};

TPanelFileDialog* Running() {
    return TPanelFileDialog::Running();
}

// A picture of W x H: colour bands (24-bit) or a checker of 8-pixel squares (1-bit).
void Paint(TPxBitmap* B, int32_t W, int32_t H, TPxPixelFormat Format) {
    B->Allocate(W, H, Format);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            auto* row = static_cast<uint8_t*>(B->GetScanLine(y));
            if (Format == px1g) {
                if (((x / 8) + (y / 8)) % 2 != 0)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
                else
                    row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            } else {
                row[3 * x] = uint8_t(255 * y / H);
                row[3 * x + 1] = uint8_t(255 * x / W);
                row[3 * x + 2] = uint8_t((x + y) & 0xFF);
            }
        }
}

class OpenSaveDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        View = std::make_unique<TPxImageView>(nullptr);
        IO = View->GetPxImageIO();
    }
    void TearDown() override {
        View.reset();
        GuiTest::PumpUntilIdle();
    }
    // Writes a picture through the I/O component in the format the extension names.
    std::string Write(const std::string& Name, int32_t W, int32_t H, TPxPixelFormat Format) {
        Paint(View->GetPxBitmap(), W, H, Format);
        View->Update();
        const std::string path = Folder.File(Name);
        IO->GetParams()->BitsPerSample = Format == px1g ? 1 : 8;
        IO->GetParams()->SamplesPerPixel = Format == px1g ? 1 : 3;
        IO->SaveToFile(path);
        EXPECT_FALSE(IO->GetAborting()) << Name;
        return path;
    }

    TScratchFolder Folder;
    std::unique_ptr<TPxImageView> View;
    TPxImageIO* IO = nullptr;
};

} // namespace

// The open filter: "All graphics" first with every readable pattern, then one entry per readable row,
// the AVI entry and an extra pair; GIF has no codec hooks, so it is in neither list. The save filter:
// the writable rows only (no cursor, no metafiles), without "All graphics".
TEST_F(OpenSaveDialogs, FilterStringsFollowTheRegistry) {
    TOpenPxImageDialog open(nullptr);
    const AnsiString openRows =
        "|TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|*.tif;*.tiff;*.fax;*.g3n;*.g3f"
        "|JPEG Bitmap (JPG;JPEG;JPE)|*.jpg;*.jpeg;*.jpe"
        "|PaintBrush (PCX)|*.pcx"
        "|Windows Bitmap (BMP;DIB;RLE)|*.bmp;*.dib;*.rle"
        "|Windows Icon (ICO)|*.ico"
        "|Windows Cursor (CUR)|*.cur"
        "|Portable Network Graphics (PNG)|*.png"
        "|Windows Metafile (WMF)|*.wmf"
        "|Enhanced Windows Metafile (EMF)|*.emf"
        "|Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)|*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"
        "|Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)|*.pxm;*.ppm;*.pgm;*.pbm"
        "|JPEG2000 (JP2)|*.jp2"
        "|JPEG2000 Code Stream (J2K;JPC;J2C)|*.j2k;*.jpc;*.j2c";
    const AnsiString allPatterns =
        "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;"
        "*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;"
        "*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c";
    EXPECT_EQ(open.BuildStrFilter(),
              "All graphics|" + allPatterns + ";*.avi" + openRows + "|Video for Windows (AVI)|*.avi");
    EXPECT_EQ(open.GetFilter(), open.BuildStrFilter());

    open.SetExtraFilter("Fax pages|*.fx3");
    EXPECT_EQ(open.BuildStrFilter(), "All graphics|" + allPatterns + ";*.avi;*.fx3" + openRows +
                                         "|Video for Windows (AVI)|*.avi|Fax pages|*.fx3");
    open.SetShowAVIFilter(false);
    open.SetExtraFilter("");
    EXPECT_EQ(open.BuildStrFilter(), "All graphics|" + allPatterns + openRows);

    TSavePxImageDialog save(nullptr);
    EXPECT_EQ(save.BuildStrFilter(),
              "TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|*.tif;*.tiff;*.fax;*.g3n;*.g3f"
              "|JPEG Bitmap (JPG;JPEG;JPE)|*.jpg;*.jpeg;*.jpe"
              "|PaintBrush (PCX)|*.pcx"
              "|Windows Bitmap (BMP;DIB;RLE)|*.bmp;*.dib;*.rle"
              "|Windows Icon (ICO)|*.ico"
              "|Portable Network Graphics (PNG)|*.png"
              "|Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)|*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"
              "|Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)|*.pxm;*.ppm;*.pgm;*.pbm"
              "|JPEG2000 (JP2)|*.jp2"
              "|JPEG2000 Code Stream (J2K;JPC;J2C)|*.j2k;*.jpc;*.j2c"
              "|Video for Windows (AVI)|*.avi");

    // In the standard controls' form: the patterns in parentheses, separated by blanks.
    std::vector<AnsiString> qt = Dialogs::QtNameFilters(save.BuildStrFilter());
    ASSERT_EQ(qt.size(), 11u);
    EXPECT_EQ(qt[0], "TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F) (*.tif *.tiff *.fax *.g3n *.g3f)");
    EXPECT_EQ(qt[5], "Portable Network Graphics (PNG) (*.png)");
    EXPECT_EQ(qt[10], "Video for Windows (AVI) (*.avi)");
    qt = Dialogs::QtNameFilters("All graphics|*.png;*.bmp|Pictures (*.png)|*.png");
    EXPECT_EQ(qt, (std::vector<AnsiString>{"All graphics (*.png *.bmp)", "Pictures (*.png)"}));
}

// The preview of a 1-bit 1728 x 2200 page: the info lines, with the memory size as whole kilobytes of
// 2200 rows of 216 bytes (475200 / 1024 = 464).
TEST_F(OpenSaveDialogs, TheInfoLinesDescribeTheSelectedFile) {
    const std::string page = Write("page.png", 1728, 2200, px1g);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(page));
    TOpenPxImageDialog dlg(nullptr);
    dlg.SetMsgLanguage(msEnglish);
    dlg.SetInitialDir(Folder.File(""));
    AnsiString pic1, pic2, pic3, info1, info2;
    bool playEnabled = true, viewShown = false, mviewShown = true;
    TScript script({[&] { Running()->ChooseFile(page); },
                    [&] {
                        pic1 = dlg.PicLabel1->GetCaption();
                        pic2 = dlg.PicLabel2->GetCaption();
                        pic3 = dlg.PicLabel3->GetCaption();
                        info1 = dlg.InfoLabel1->GetCaption();
                        info2 = dlg.InfoLabel2->GetCaption();
                        playEnabled = dlg.PlayButton->GetEnabled();
                        viewShown = dlg.PxImageView->GetVisible();
                        mviewShown = dlg.PxImageMView->GetVisible();
                        Running()->PressCancel();
                    }});
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_EQ(pic1, "1728 x 2200 pixel");
    EXPECT_EQ(pic2, "2 Colors (1 bit)");
    const TIOParamsVals* loaded = dlg.GetPreviewIO()->GetParams();
    EXPECT_EQ(pic3, Sysutils::IntToStr(loaded->DpiX) + " x " + Sysutils::IntToStr(loaded->DpiY) + " dpi");
    EXPECT_EQ(info1, "Portable Network Graphics (PNG)");
    EXPECT_EQ(info2, "File: " + Sysutils::IntToStr(size / 1024) + " Kb   Mem: 464 Kb");
    EXPECT_FALSE(playEnabled);
    EXPECT_TRUE(viewShown);
    EXPECT_FALSE(mviewShown);
}

// The dialog's own words (the preview check box, Advanced, the colour count, the buttons' hints) show
// every language as written, read in the character set of the font that draws them: a language of each
// code page (a showing of the dialog takes a tenth of a second; the other dialogs' tests take all eleven).
TEST_F(OpenSaveDialogs, ItsWordsShowEveryLanguageAsWritten) {
    const std::string picture = Write("small.png", 16, 16, px24RGB);
    Dialogwords::ExpectEveryLanguageAsWritten(
        [&](TMsgLanguage Language) {
            TOpenPxImageDialog dlg(nullptr);
            dlg.SetMsgLanguage(Language);
            dlg.SetInitialDir(Folder.File(""));
            Dialogwords::TShown shown;
            TScript script({[&] { Running()->ChooseFile(picture); },
                            [&] {
                                shown = Dialogwords::ShownTexts(&dlg);
                                Running()->PressCancel();
                            }});
            EXPECT_FALSE(dlg.Execute());
            return shown;
        },
        5, {msFrench, msPolish, msRussian, msGreek});
}

// In every language the words below the file list fit their controls as the dialog shows them: the
// Preview check box holds its caption (80 pixels cut "Προεπισκόπηση", "Prévisualisation" and "Vista
// Previa"), in the save dialog the Advanced button too, and nothing there overlaps or lies outside its
// panel. English keeps the check box as it was drawn.
TEST_F(OpenSaveDialogs, EveryCaptionFitsItsControlInEveryLanguage) {
    for (const bool save : {false, true}) {
        for (int language = msEnglish; language <= msPolish; ++language) {
            SCOPED_TRACE(std::string(save ? "save " : "open ") + std::to_string(language));
            std::unique_ptr<TOpenPxImageDialog> dlg;
            if (save)
                dlg = std::make_unique<TSavePxImageDialog>(nullptr);
            else
                dlg = std::make_unique<TOpenPxImageDialog>(nullptr);
            dlg->SetMsgLanguage(TMsgLanguage(language));
            dlg->SetInitialDir(Folder.File(""));
            std::vector<std::string> faults;
            int checkWidth = 0;
            bool shown = false;
            TScript script({[&] {
                shown = dlg->PreviewCheck->GetVisible() && (!save || dlg->AdvancedButton->GetVisible());
                checkWidth = dlg->PreviewCheck->GetWidth();
                faults = Layoutfaults::LayoutFaults(dlg->InfoPanel);
                Running()->PressCancel();
            }});
            EXPECT_FALSE(dlg->Execute());
            EXPECT_TRUE(shown);
            for (const std::string& fault : faults)
                ADD_FAILURE() << fault;
            if (language == msEnglish) {
                EXPECT_EQ(checkWidth, 80);
            }
        }
    }
}

// A ".tif" of one page previews in the image view; of two pages in the thumbnail view, with the play
// button enabled and the frame count on the size line; a ".tiff" always as a single image.
TEST_F(OpenSaveDialogs, MultiPageTiffPreviewsInTheThumbnailView) {
    const std::string one = Write("one.tif", 40, 30, px24RGB);
    const std::string two = Write("two.tif", 40, 30, px24RGB);
    Paint(View->GetPxBitmap(), 40, 30, px24RGB);
    View->Update();
    ASSERT_EQ(IO->InsertToFileTIFF(two), 2);
    const std::string twoTiff = Folder.File("two.tiff");
    std::filesystem::copy_file(two, twoTiff);
    struct TSeen {
        bool View, MView, Play;
        int32_t Frames;
        AnsiString Size;
    };
    TOpenPxImageDialog dlg(nullptr);
    std::vector<TSeen> seen;
    auto look = [&] {
        seen.push_back({dlg.PxImageView->GetVisible(), dlg.PxImageMView->GetVisible(),
                        dlg.PlayButton->GetEnabled(), dlg.PxImageMView->GetImageCount(),
                        dlg.PicLabel1->GetCaption()});
    };
    TScript script({[&] { Running()->ChooseFile(one); },
                    [&] {
                        look();
                        Running()->ChooseFile(two);
                    },
                    [&] {
                        look();
                        Running()->ChooseFile(twoTiff);
                    },
                    [&] {
                        look();
                        Running()->PressCancel();
                    }});
    dlg.Execute();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].View && !seen[0].MView && !seen[0].Play);
    EXPECT_EQ(seen[0].Size, "40 x 30 pixel");
    EXPECT_TRUE(!seen[1].View && seen[1].MView && seen[1].Play);
    EXPECT_EQ(seen[1].Frames, 2);
    EXPECT_EQ(seen[1].Size, "40 x 30 pixel , 2 frames");
    EXPECT_TRUE(seen[2].View && !seen[2].MView && !seen[2].Play);
    EXPECT_EQ(seen[2].Size, "40 x 30 pixel");
}

// A name that is no file empties the lines and disables the preview's controls.
TEST_F(OpenSaveDialogs, AFileThatDoesNotExistEmptiesThePreview) {
    const std::string pic = Write("pic.png", 40, 30, px24RGB);
    TOpenPxImageDialog dlg(nullptr);
    AnsiString before, after;
    bool previewEnabled = true;
    TScript script({[&] { Running()->ChooseFile(pic); },
                    [&] {
                        before = dlg.PicLabel1->GetCaption();
                        Running()->ChooseFile(Folder.File("missing.png"));
                    },
                    [&] {
                        after = dlg.PicLabel1->GetCaption();
                        previewEnabled = dlg.PreviewButton->GetEnabled();
                        Running()->PressCancel();
                    }});
    dlg.Execute();
    EXPECT_EQ(before, "40 x 30 pixel");
    EXPECT_EQ(after, "");
    EXPECT_FALSE(previewEnabled);
}

// A file that exists but cannot be decoded (random bytes named .jpg, an empty .png, a .tif whose only
// page cannot be read) is described as unreadable, with no figures of its own, and the preview, zoom
// and play controls are off; so with the preview check box cleared. A readable file afterwards is
// described again.
TEST_F(OpenSaveDialogs, AFileThatCannotBeReadIsSaidSoAndDisablesThePreview) {
    const std::string good = Write("good.png", 40, 30, px24RGB);
    const std::string noise = Folder.File("noise.jpg"), empty = Folder.File("empty.png"),
                      lzw = Folder.File("lzw.tif");
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7919 % 251);
    WriteAll(noise, bytes);
    WriteAll(empty, {});
    // Two LZW-compressed pages, which are not read.
    Tiffread::TTiffFile tif;
    for (int page = 0; page < 2; ++page) {
        const uint32_t at = tif.Data(std::vector<uint8_t>(64, 0x80));
        tif.Page({Tiffread::Long(256, {8}), Tiffread::Long(257, {8}), Tiffread::Short(258, {8}),
                  Tiffread::Short(259, {5}), Tiffread::Short(262, {1}), Tiffread::Long(273, {at}),
                  Tiffread::Short(277, {1}), Tiffread::Long(278, {8}), Tiffread::Long(279, {64})});
    }
    WriteAll(lzw, tif.Bytes());

    struct TSeen {
        AnsiString Size, Colours, Dpi, Type, File;
        bool Preview, Zoom, Play;
    };
    TOpenPxImageDialog dlg(nullptr);
    dlg.SetMsgLanguage(msEnglish);
    std::vector<TSeen> seen;
    auto look = [&] {
        seen.push_back({dlg.PicLabel1->GetCaption(), dlg.PicLabel2->GetCaption(), dlg.PicLabel3->GetCaption(),
                        dlg.InfoLabel1->GetCaption(), dlg.InfoLabel2->GetCaption(),
                        dlg.PreviewButton->GetEnabled(), dlg.ZoomCombo->GetEnabled(),
                        dlg.PlayButton->GetEnabled()});
    };
    const std::vector<std::string> files{good, noise, good, empty, good, lzw};
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < files.size(); ++i)
        steps.push_back([&, i] {
            if (i > 0) look();
            Running()->ChooseFile(files[i]);
        });
    steps.push_back([&] {
        look();
        dlg.PreviewCheck->SetChecked(false);
        Running()->ChooseFile(noise);
    });
    steps.push_back([&] {
        look();
        Running()->PressCancel();
    });
    TScript script(std::move(steps));
    dlg.Execute();
    ASSERT_EQ(seen.size(), files.size() + 1);
    for (size_t i = 0; i < seen.size(); ++i) {
        const std::string name = i < files.size() ? files[i] : noise + " without preview";
        SCOPED_TRACE(name);
        const TSeen& s = seen[i];
        if (i < files.size() && files[i] == good) {
            EXPECT_EQ(s.Size, "40 x 30 pixel");
            EXPECT_EQ(s.Type, "Portable Network Graphics (PNG)");
            EXPECT_TRUE(s.Preview && s.Zoom);
            continue;
        }
        EXPECT_EQ(s.Size, "");
        EXPECT_EQ(s.Colours, "");
        EXPECT_EQ(s.Dpi, "");
        EXPECT_EQ(s.Type.find("This file cannot be read"), 0u) << s.Type;
        EXPECT_EQ(s.File.find("Mem"), std::string::npos) << s.File;
        EXPECT_FALSE(s.Preview);
        EXPECT_FALSE(s.Zoom);
        EXPECT_FALSE(s.Play);
    }
}

// Each showing fills the zoom list afresh: a dialog object run twice lists the eleven zooms once.
TEST_F(OpenSaveDialogs, TheZoomListIsFilledOncePerShowing) {
    TOpenPxImageDialog dlg(nullptr);
    std::vector<int> counts;
    AnsiString first, last;
    for (int run = 0; run < 2; ++run) {
        TScript script({[&] {
            TStrings* items = dlg.ZoomCombo->GetItems();
            counts.push_back(items->GetCount());
            first = items->Get(0);
            last = items->Get(items->GetCount() - 1);
            Running()->PressCancel();
        }});
        dlg.Execute();
    }
    EXPECT_EQ(counts, (std::vector<int>{11, 11}));
    EXPECT_EQ(first, "Fit");
    EXPECT_EQ(last, "400%");
}

// OK with a file chosen gives its name; OnCanClose may keep the dialog open.
TEST_F(OpenSaveDialogs, OnCanCloseMayRefuseOk) {
    const std::string pic = Write("pic.png", 40, 30, px24RGB);
    TOpenPxImageDialog dlg(nullptr);
    int asked = 0;
    bool stillRunning = false;
    dlg.SetOnCanClose([&](TObject*, bool& CanClose) { CanClose = ++asked > 1; });
    TScript script({[&] { Running()->ChooseFile(pic); }, [&] { Running()->PressOK(); },
                    [&] {
                        stillRunning = Running() != nullptr;
                        Running()->PressOK();
                    }});
    ASSERT_TRUE(dlg.Execute());
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dlg.GetFileName(), pic);
    EXPECT_EQ(dlg.GetFiles()->GetCount(), 1);
}

// Picking PNG in the save dialog puts the PNG extension on the name in the file name field.
TEST_F(OpenSaveDialogs, ChangingTheTypeChangesTheExtension) {
    TSavePxImageDialog dlg(nullptr);
    const AnsiString filter = dlg.BuildStrFilter();
    std::vector<AnsiString> qt = Dialogs::QtNameFilters(filter);
    int jpeg = 0, png = 0;
    for (size_t i = 0; i < qt.size(); ++i) {
        if (qt[i].rfind("JPEG Bitmap", 0) == 0) jpeg = int(i) + 1;
        if (qt[i].rfind("Portable Network", 0) == 0) png = int(i) + 1;
    }
    ASSERT_GT(jpeg, 0);
    ASSERT_GT(png, 0);
    dlg.SetFilterIndex(jpeg);
    dlg.SetInitialDir(Folder.File(""));
    AnsiString named, bare;
    TScript script({[&] { Running()->TypeFileName("a.jpg"); }, [&] { Running()->ChooseFilter(png); },
                    [&] {
                        named = Running()->GetSpec();
                        Running()->ChooseFilter(jpeg);
                        Running()->TypeFileName("b");
                        Running()->ChooseFilter(png);
                    },
                    [&] {
                        bare = Running()->GetSpec();
                        Running()->PressCancel();
                    }});
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(named, "a.png");
    EXPECT_EQ(bare, "b.png");
}

// The save dialog edits the attached component's parameters: Cancel restores them as they were when
// the dialog started, OK keeps what was changed meanwhile.
TEST_F(OpenSaveDialogs, CancelRestoresTheAttachedParameters) {
    TSavePxImageDialog dlg(nullptr);
    dlg.SetAttachedPxImageIO(IO);
    IO->GetParams()->JPEG_Quality = 80;
    IO->GetParams()->TIFF_Compression = ioTIFF_G4FAX;
    TScript cancel({[&] {
        IO->GetParams()->JPEG_Quality = 25;
        IO->GetParams()->TIFF_Compression = ioTIFF_PACKBITS;
        Running()->PressCancel();
    }});
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(IO->GetParams()->JPEG_Quality, 80);
    EXPECT_EQ(IO->GetParams()->TIFF_Compression, ioTIFF_G4FAX);

    TScript ok({[&] {
        IO->GetParams()->JPEG_Quality = 25;
        Running()->TypeFileName(Folder.File("out.jpg"));
        Running()->PressOK();
    }});
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(IO->GetParams()->JPEG_Quality, 25);
    EXPECT_EQ(dlg.GetFileName(), Folder.File("out.jpg"));
}

// With a multi-image component the save dialog edits the first image's record, and Cancel restores it;
// with no image the dialog does not show and answers false. The component's dialog members answer ""
// on cancel.
TEST_F(OpenSaveDialogs, TheSaveDialogOfAMultiImageComponent) {
    const std::string two = Write("two.tif", 40, 30, px24RGB);
    IO->InsertToFileTIFF(two);
    TPxImageMView mview(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&mview);
    {
        TSavePxImageDialog dlg(nullptr);
        dlg.SetAttachedPxImageIO(&mio);
        TScript script({[&] { Running()->PressCancel(); }});
        EXPECT_FALSE(dlg.Execute());
        EXPECT_EQ(script.Done(), 0u);
    }
    mio.LoadFromFile(two);
    ASSERT_EQ(mio.GetParamsCount(), 2);
    const TIOTIFFCompression stored = mio.GetParams(0)->TIFF_Compression;
    TSavePxImageDialog dlg(nullptr);
    dlg.SetAttachedPxImageIO(&mio);
    TScript script({[&] {
        mio.GetParams(0)->TIFF_Compression = stored == ioTIFF_G4FAX ? ioTIFF_PACKBITS : ioTIFF_G4FAX;
        Running()->PressCancel();
    }});
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(mio.GetParams(0)->TIFF_Compression, stored);

    // A thumbnail view stands for its own multi-image component.
    TPxImageMView pages(nullptr);
    pages.GetPxImageMIO()->LoadFromFile(two);
    ASSERT_EQ(pages.GetImageCount(), 2);
    TIOParamsVals* first = pages.GetPxImageMIO()->GetParams(0);
    const int32_t quality = first->TIFF_JPEGQuality;
    TSavePxImageDialog viewDlg(nullptr);
    viewDlg.SetAttachedPxImageIO(&pages);
    TScript viewScript({[&] {
        first->TIFF_JPEGQuality = quality + 5;
        Running()->PressCancel();
    }});
    EXPECT_FALSE(viewDlg.Execute());
    EXPECT_EQ(viewScript.Done(), 1u);
    EXPECT_EQ(first->TIFF_JPEGQuality, quality);

    AnsiString opened = "x", saved = "x";
    {
        TScript cancel({[&] { Running()->PressCancel(); }});
        opened = mio.ExecuteOpenDialog(Folder.File(""), "", false, 1, "");
    }
    {
        TScript cancel({[&] { Running()->PressCancel(); }});
        saved = mio.ExecuteSaveDialog(Folder.File(""), "", false, 1, "");
    }
    EXPECT_EQ(opened, "");
    EXPECT_EQ(saved, "");
}

// The Advanced button opens the save-parameter pages of the name's format through the I/O component;
// a format without pages (GIF without its codec hooks, an unknown extension) opens nothing.
TEST_F(OpenSaveDialogs, AdvancedOpensThePagesOfTheChosenFormat) {
    std::vector<TPreviewParams> opened;
    auto saved = Pximageio::PxIOPreviewsDialog;
    Pximageio::PxIOPreviewsDialog = [&](TPxImageIO*, TPreviewParams pp) {
        opened.push_back(pp);
        return false;
    };
    Paint(View->GetPxBitmap(), 20, 10, px24RGB);
    View->Update();
    TSavePxImageDialog dlg(nullptr);
    dlg.SetAttachedPxImageIO(IO);
    bool shown = false;
    TScript script({[&] {
                        shown = dlg.AdvancedButton->GetVisible();
                        for (const char* name : {"x.png", "x.TIFF", "x.gif", "x.xyz", "x.jpe"}) {
                            Running()->TypeFileName(Folder.File(name));
                            dlg.AdvancedButton->Click();
                        }
                    },
                    [&] { Running()->PressCancel(); }});
    dlg.Execute();
    Pximageio::PxIOPreviewsDialog = saved;
    EXPECT_TRUE(shown);
    EXPECT_EQ(opened, (std::vector<TPreviewParams>{{ppPNG}, {ppTIFF}, {ppJPEG}}));
}

// The I/O component's dialog members give the chosen name, and "" when the user cancels.
TEST_F(OpenSaveDialogs, TheComponentsDialogMembersGiveTheNameOrNothing) {
    const std::string pic = Write("pic.png", 40, 30, px24RGB);
    AnsiString opened, cancelled, saved, saveCancelled;
    {
        TScript script({[&] { Running()->ChooseFile(pic); }, [&] { Running()->PressOK(); }});
        opened = IO->ExecuteOpenDialog(Folder.File(""), "", false, 1, "");
    }
    {
        TScript script({[&] { Running()->PressCancel(); }});
        cancelled = IO->ExecuteOpenDialog(Folder.File(""), "pic.png", false, 1, "");
    }
    {
        TScript script({[&] {
            Running()->TypeFileName(Folder.File("copy.png"));
            Running()->PressOK();
        }});
        saved = IO->ExecuteSaveDialog(Folder.File(""), "", false, 1, "");
    }
    {
        TScript script({[&] { Running()->PressCancel(); }});
        saveCancelled = IO->ExecuteSaveDialog(Folder.File(""), "copy.png", false, 1, "");
    }
    EXPECT_EQ(opened, pic);
    EXPECT_EQ(cancelled, "");
    EXPECT_EQ(saved, Folder.File("copy.png"));
    EXPECT_EQ(saveCancelled, "");
}

// A form as older programs stored it: a save dialog whose values include the file name field's style
// ("FileEditStyle", an identifier). The form loads, the values on both sides of the style come back,
// what the stream does not hold keeps the constructed value (the save dialog's own filter list), and
// the style is not written again. A style stored as another kind of value is a read error.
TEST(OpenSaveDialogStream, TheLegacyFileEditStyleIsReadAndIgnored) {
    auto formWith = [](TMemoryStream& Stream, const std::function<void(TWriter&)>& Style) {
        TWriter w(&Stream);
        w.WriteSignature();
        w.WriteStr("TForm");
        w.WriteStr("Host");
        w.WriteListEnd();
        w.WriteStr("TSavePxImageDialog");
        w.WriteStr("SaveDialog1");
        w.WriteStr("Title");
        w.WriteString("Save the page");
        w.WriteStr("FileEditStyle");
        Style(w);
        w.WriteStr("FilterIndex");
        w.WriteInteger(3);
        w.WriteStr("AlwaysAnimate");
        w.WriteBoolean(true);
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    };
    TMemoryStream stream;
    formWith(stream, [](TWriter& W) { W.WriteIdent("fsComboBox"); });
    stream.SetPosition(0);
    auto form = std::make_unique<TForm>(nullptr);
    stream.ReadComponent(form.get());
    auto* dlg = dynamic_cast<TSavePxImageDialog*>(form->FindComponent("SaveDialog1"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Save the page");
    EXPECT_EQ(dlg->GetFilterIndex(), 3);
    EXPECT_TRUE(dlg->GetAlwaysAnimate());
    // GIF has no codec hooks, so the list has no GIF entry.
    EXPECT_EQ(dlg->GetFilter(),
              "JPEG Bitmap (JPG)|*.jpg|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx"
              "|Portable Network Graphics (PNG)|*.png|Windows Bitmap (BMP)|*.bmp"
              "|OS/2 Bitmap (BMP)|*.bmp|Targa Bitmap (TGA)|*.tga|Portable PixMap (PXM)|*.pxm"
              "|Portable PixMap (PPM)|*.ppm|Portable GreyMap (PGM)|*.pgm"
              "|Portable Bitmap (PBM)|*.pbm|JPEG2000 (JP2)|*.jp2"
              "|JPEG2000 Code Stream (J2K)|*.j2k");
    EXPECT_EQ(dlg->GetExOptions(), (TPxSaveDlgOpt{sdShowPreview, sdShowAdvanced}));

    TMemoryStream again;
    again.WriteComponent(form.get());
    const std::string bytes(static_cast<const char*>(again.GetMemory()),
                            static_cast<size_t>(again.GetSize()));
    EXPECT_EQ(bytes.find("FileEditStyle"), std::string::npos);
    EXPECT_NE(bytes.find("Save the page"), std::string::npos);

    TMemoryStream bad;
    formWith(bad, [](TWriter& W) { W.WriteString("fsComboBox"); });
    bad.SetPosition(0);
    auto other = std::make_unique<TForm>(nullptr);
    EXPECT_THROW(bad.ReadComponent(other.get()), EReadError);
}

} // namespace pxopensavedlg_test
