// The thumbnail view filled and saved by the multi-image I/O component: TIFF pages and GIF frames go in
// front of the selected image with one record each, numbered by position; saves write every image
// (libtiff and giflib read them back); the records follow the view; the frame's resolution
// equalisation; routing by extension; the operation frame's error policy; the dialog openers.
#include "imaging/io/pxmio.h"
#include "imaging/io/pxtiff_write.h"
#include "pxmview_mio_fixtures.h"
#include "tests/imaging/io/pxgif_fixtures.h"
#include "tests/imaging/io/pxtiff_fixtures.h"

#include "imaging/views/pximageview.h"
#include "platform/rtl/scopeguard.h"
#include "tests/support/mappedpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace pxmview_mio_test {

using namespace PxMViewTest;

namespace {

// A TIFF file of Pages pages; page k is (10 + k) x 8 of colour 0x000010 * (k + 1), at 72 dpi.
std::vector<uint8_t> TiffPages(int32_t Pages) {
    TMemoryStream s;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    for (int32_t k = 0; k < Pages; ++k) {
        TPxBitmap b;
        Solid(b, 10 + k, 8, 0x000010u * uint32_t(k + 1));
        TIOParamsVals p(nullptr);
        p.SetDpi(72);
        p.TIFF_ImageIndex = k;
        p.TIFF_Compression = ioTIFF_PACKBITS;
        Pxtiff::TIFFWriteStream(&s, k > 0, &b, p, pr);
    }
    EXPECT_FALSE(abort.load()) << pr.ErrorText;
    return StreamBytes(s);
}

class PxImageMIOTest : public MioViewTest {
protected:
    // Five images of distinct colours, image Selected selected.
    void FiveSelected(int32_t Selected) {
        AddSolids(&View, 5, 6, 6, {0xA00000, 0xB00000, 0xC00000, 0xD00000, 0xE00000});
        View.SetSelectedItem(Selected);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Loading into the view and saving from it

TEST_F(PxImageMIOTest, TiffPagesGoInFrontOfTheSelectedImageAndSaveBackAsPages) {
    FiveSelected(2);
    const std::string file = Dir.File("five.tif");
    WriteAll(file, TiffPages(5));
    TMioEvents ev;
    ev.Attach(Mio);
    Mio.LoadFromFile(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    ASSERT_EQ(View.GetImageCount(), 10);
    // Images 0 and 1 stay, the pages are 2..6, the old images 2..4 follow at 7..9.
    const std::vector<uint32_t> before{0xA00000, 0xB00000}, after{0xC00000, 0xD00000, 0xE00000};
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(ColourOf(View, i), before[size_t(i)]);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(ColourOf(View, 2 + k), 0x000010u * uint32_t(k + 1)) << "page " << k;
        EXPECT_EQ(View.GetImageWidth(2 + k), 10 + k);
        EXPECT_EQ(View.GetImageDelayTime(2 + k), 100);
        EXPECT_EQ(Mio.GetParams(2 + k)->FileType, ioTIFF);
        EXPECT_EQ(Mio.GetParams(2 + k)->FileName, "");
        EXPECT_EQ(Mio.GetParams(2 + k)->TIFF_Compression, ioTIFF_PACKBITS);
    }
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColourOf(View, 7 + i), after[size_t(i)]);
    ExpectNumbered(Mio, View);
    // Progress after each page of five, then completion once.
    EXPECT_EQ(ev.Progress, (std::vector<int32_t>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(ev.Finished, 1);

    // Saved back: ten pages, which libtiff lists, each with its picture.
    const std::string out = Dir.File("ten.tif");
    Mio.SaveToFile(out);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    EXPECT_EQ(ev.Finished, 2);
    TPxImageMView back(nullptr);
    TPxImageMIO reader(nullptr);
    reader.SetAttachedMView(&back);
    reader.LoadFromFileTIFF(out);
    ASSERT_EQ(back.GetImageCount(), 10);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ColourOf(back, i), ColourOf(View, i)) << "page " << i;
    const std::string tiffinfo = Tiffread::TiffTool("tiffinfo");
    SKIP_WITHOUT(tiffinfo, "libtiff-tools");
    const TRun r = RunCommand(tiffinfo + " " + out);
    EXPECT_EQ(r.Code, 0) << r.Out;
    const std::regex dir("TIFF Directory at offset");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.Out.begin(), r.Out.end(), dir), std::sregex_iterator()),
              10)
        << r.Out;
}

TEST_F(PxImageMIOTest, GifFramesTakeTheirDelayOrThePreviousOneAndTheSavedScreenHoldsThemAll) {
    Gifcoders::TDefaultCodersScope coders;
    // Frames: no delay (the first takes 10 ms), 5/100 s, no delay again (takes the 50 ms before it).
    // The second frame sticks out beyond the file's screen to the right, the third below it.
    const std::vector<TRGB> table{{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}};
    using Gifcoders::TTestFrame;
    const std::vector<TTestFrame> frames{
        {.Width = 4, .Height = 4, .Indexes = std::vector<uint8_t>(16, 1), .Delay = 0},
        {.Width = 6, .Height = 2, .Indexes = std::vector<uint8_t>(12, 2), .Delay = 5, .X = 3, .Y = 0},
        {.Width = 2, .Height = 3, .Indexes = std::vector<uint8_t>(6, 3), .Delay = 0, .X = 0, .Y = 5}};
    const std::string file = Dir.File("three.GIF");
    WriteAll(file, Gifcoders::GifFile(4, 4, table, frames));
    Mio.LoadFromFile(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    ASSERT_EQ(View.GetImageCount(), 3);
    EXPECT_EQ(View.GetImageDelayTime(0), 10);
    EXPECT_EQ(View.GetImageDelayTime(1), 50);
    EXPECT_EQ(View.GetImageDelayTime(2), 50);
    EXPECT_EQ(ColourOf(View, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourOf(View, 1), 0xFF0000u);
    EXPECT_EQ(ColourOf(View, 2), 0x00FF00u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Mio.GetParams(i)->FileType, ioGIF);
    ExpectNumbered(Mio, View);

    // The frames' largest extent: 3 + 6 wide, 5 + 3 high.
    const std::string out = Dir.File("saved.gif");
    Mio.SaveToFile(out);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    const std::vector<uint8_t> bytes = ReadAll(out);
    ASSERT_GE(bytes.size(), 13u);
    EXPECT_EQ(Get16At(bytes, 6), 9);
    EXPECT_EQ(Get16At(bytes, 8), 8);
    const std::string giftext = Tool("/usr/bin/giftext");
    if (!giftext.empty()) {
        const TRun r = RunCommand(giftext + " " + out);
        EXPECT_NE(r.Out.find("Width = 9, Height = 8"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("GIF file terminated normally"), std::string::npos) << r.Out;
    }
    TPxImageMView back(nullptr);
    TPxImageMIO reader(nullptr);
    reader.SetAttachedMView(&back);
    reader.LoadFromFileGif(out);
    ASSERT_EQ(back.GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ColourOf(back, i), ColourOf(View, i));
        EXPECT_EQ(back.GetImageDelayTime(i), View.GetImageDelayTime(i));
    }
}

TEST_F(PxImageMIOTest, GifWithoutItsCodersFailsAndLeavesTheViewAndTheOldFileAsTheyWere) {
    std::string file = Dir.File("frames.gif");
    {
        Gifcoders::TDefaultCodersScope coders;
        WriteAll(file, Gifcoders::GifFile(2, 2, {{0, 0, 0}, {255, 255, 255}},
                                          {{.Width = 2, .Height = 2, .Indexes = {0, 1, 1, 0}}}));
    }
    const std::vector<uint8_t> old = ReadAll(file);
    FiveSelected(1);
    TMioEvents ev;
    ev.Attach(Mio);
    Mio.LoadFromFileGif(file);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(View.GetImageCount(), 5);
    ExpectNumbered(Mio, View);
    EXPECT_EQ(ev.Finished, 1);
    Mio.SaveToFileGif(file);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, 2);
    EXPECT_EQ(ReadAll(file), old);
}

TEST_F(PxImageMIOTest, StoppingFromOnProgressKeepsTheFramesReadSoFar) {
    const std::string file = Dir.File("five.tif");
    WriteAll(file, TiffPages(5));
    Mio.SetOnProgress([this](TObject*, int32_t Per) {
        if (Per == 20) Mio.SetAborting(true);
    });
    Mio.LoadFromFileTIFF(file);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(View.GetImageCount(), 2);
    ExpectNumbered(Mio, View);
}

// ---------------------------------------------------------------------------------------------------
// The records and the view

TEST_F(PxImageMIOTest, RecordsFollowTheViewAndCopyTheirNeighbour) {
    FiveSelected(0);
    ASSERT_EQ(Mio.GetParamsCount(), 5);
    EXPECT_EQ(Mio.GetParams(-1), nullptr);
    EXPECT_EQ(Mio.GetParams(Mio.GetParamsCount()), nullptr);
    Mio.GetParams(3)->JPEG_Quality = 33;
    View.InsertImageEx(3);
    ASSERT_EQ(Mio.GetParamsCount(), 6);
    // The new record copies the one that was at its place.
    EXPECT_EQ(Mio.GetParams(3)->JPEG_Quality, 33);
    EXPECT_EQ(Mio.GetParams(4)->JPEG_Quality, 33);
    View.DeleteImage(0);
    View.DeleteImage(0);
    ExpectNumbered(Mio, View);
    EXPECT_EQ(Mio.GetParams(1)->JPEG_Quality, 33);
    // A selection change or a move is no insertion or deletion.
    View.SetSelectedItem(2);
    View.MoveImage(0, 3);
    EXPECT_EQ(Mio.GetParamsCount(), 4);

    // Attaching to a view with more images appends records; detaching keeps them.
    TPxImageMView other(nullptr);
    AddSolids(&other, 6, 4, 4, {0x123456});
    Mio.SetAttachedMView(&other);
    EXPECT_EQ(Mio.GetParamsCount(), 6);
    View.InsertImageEx(0);
    EXPECT_EQ(Mio.GetParamsCount(), 6);
    Mio.SetAttachedMView(nullptr);
    other.DeleteImage(0);
    EXPECT_EQ(Mio.GetParamsCount(), 6);
}

// A moved image takes its record along: a save writes every page with the depth and compression chosen
// for that picture, whatever the moves (forwards, backwards, past the end).
TEST_F(PxImageMIOTest, MovedImagesKeepTheirOwnSaveSettings) {
    struct TLayout {
        int32_t Bits, Samples;
        TIOTIFFCompression Compression;
    };
    // Image k is 6 + k pixels wide, so its page is recognised after the moves.
    const std::vector<TLayout> layouts{{8, 3, ioTIFF_PACKBITS},
                                       {1, 1, ioTIFF_G4FAX},
                                       {8, 3, ioTIFF_UNCOMPRESSED},
                                       {1, 1, ioTIFF_G3FAX1D},
                                       {8, 1, ioTIFF_PACKBITS}};
    for (int32_t k = 0; k < 5; ++k) {
        TPxBitmap b;
        Solid(b, 6 + k, 6, k % 2 == 0 ? 0x406080u : 0xFFFFFFu);
        View.InsertImageEx(k);
        View.SetPxBitmapEx(k, &b);
        TIOParamsVals* p = Mio.GetParams(k);
        p->BitsPerSample = layouts[size_t(k)].Bits;
        p->SamplesPerPixel = layouts[size_t(k)].Samples;
        p->TIFF_Compression = layouts[size_t(k)].Compression;
    }
    View.MoveImage(0, 3);
    View.MoveImage(4, 1);
    View.MoveImage(2, 9);
    ExpectNumbered(Mio, View);
    ASSERT_EQ(View.GetImageCount(), 5);
    const std::string out = Dir.File("moved.tif");
    Mio.SaveToFile(out);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    const std::vector<uint8_t> file = ReadAll(out);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t k = View.GetImageWidth(i) - 6;
        ASSERT_TRUE(k >= 0 && k < 5);
        EXPECT_EQ(int(Mio.GetParams(i)->TIFF_Compression), int(layouts[size_t(k)].Compression))
            << "image " << i;
        Tiffread::TTiffRead page;
        Tiffread::ReadTiff(page, file, i, true);
        SCOPED_TRACE("page " + std::to_string(i) + " holds image " + std::to_string(k));
        EXPECT_EQ(page.Params.Width, 6 + k);
        EXPECT_EQ(page.Params.BitsPerSample, layouts[size_t(k)].Bits);
        EXPECT_EQ(page.Params.SamplesPerPixel, layouts[size_t(k)].Samples);
        EXPECT_EQ(int(page.Params.TIFF_Compression), int(layouts[size_t(k)].Compression));
    }
}

namespace {

// Six 4 x 3 RGB pages of the given byte order, page k of colour 0x101010 * (k + 1) and named "page k";
// page LzwPage says it is LZW-compressed (not read here), the others are uncompressed.
std::vector<uint8_t> SixPages(bool Intel, int32_t LzwPage) {
    using namespace Tiffread;
    TTiffFile f(Intel);
    for (uint32_t k = 0; k < 6; ++k) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 12; ++i)
            px.insert(px.end(), 3, uint8_t(0x10 * (k + 1)));
        const uint32_t at = f.Data(px);
        f.Page({Long(256, {4}), Long(257, {3}), Short(258, {8, 8, 8}),
                Short(259, {int32_t(k) == LzwPage ? 5u : 1u}), Short(262, {2}), Long(273, {at}),
                Short(277, {3}), Long(278, {3}), Long(279, {36}), Ascii(285, "page " + std::to_string(k))});
    }
    return f.Bytes();
}

// The page names of a TIFF file, page by page (a page that cannot be decoded still names itself).
std::vector<AnsiString> PageNames(const std::vector<uint8_t>& File) {
    std::vector<AnsiString> names;
    for (int32_t i = 0;; ++i) {
        Tiffread::TTiffRead r;
        Tiffread::ReadTiff(r, File, i, true);
        if (i >= r.Count) return names;
        names.push_back(r.Params.TIFF_PageName);
    }
}

} // namespace

// A load that stops before the file's last page (at a page it cannot decode, or stopped from
// OnProgress) leaves pages unread; a save over that file keeps them, copied as they are after the
// view's pages, save after save. A save to another name writes the view's pages alone (the source
// still holds the rest). Pages of a big-endian file cannot be copied into the little-endian file
// written: that save is refused with the reason and the file stays as it was.
TEST(PxImageMIO, SavingOverTheSourceKeepsThePagesTheLoadNeverRead) {
    TScratchFolder dir;
    const std::string file = dir.File("six.tif"), other = dir.File("other.tif");
    struct TCase {
        const char* What;
        int32_t LzwPage;
        bool Stop; // stopped from OnProgress after the second page
        int32_t Read;
    };
    for (const TCase& c : {TCase{"LZW on page 1", 1, false, 1}, TCase{"stopped after two pages", -1, true, 2},
                           TCase{"LZW on page 4", 4, false, 4}}) {
        SCOPED_TRACE(c.What);
        TPxImageMView view(nullptr);
        TPxImageMIO mio(nullptr);
        mio.SetAttachedMView(&view);
        WriteAll(file, SixPages(true, c.LzwPage));
        const std::vector<uint8_t> original = ReadAll(file);
        mio.SetOnProgress([&](TObject*, int32_t Per) {
            if (c.Stop && Per > 0) mio.SetAborting(true);
        });
        mio.LoadFromFile(file);
        mio.SetOnProgress(nullptr);
        EXPECT_TRUE(mio.GetAborting());
        ASSERT_EQ(view.GetImageCount(), c.Read);
        if (c.LzwPage >= 0) {
            EXPECT_NE(mio.GetErrorText().find("LZW"), std::string::npos) << mio.GetErrorText();
        }
        for (int32_t i = 0; i < c.Read; ++i)
            mio.GetParams(i)->TIFF_PageName = "saved " + std::to_string(i);

        mio.SaveToFile(other);
        ASSERT_FALSE(mio.GetAborting()) << mio.GetErrorText();
        EXPECT_EQ(PageNames(ReadAll(other)).size(), size_t(c.Read));
        EXPECT_EQ(ReadAll(file), original);

        std::vector<AnsiString> expected;
        for (int32_t i = 0; i < 6; ++i)
            expected.push_back((i < c.Read ? "saved " : "page ") + std::to_string(i));
        for (int round = 0; round < 2; ++round) {
            mio.SaveToFile(file);
            ASSERT_FALSE(mio.GetAborting()) << mio.GetErrorText();
            const std::vector<uint8_t> saved = ReadAll(file);
            EXPECT_EQ(PageNames(saved), expected) << "round " << round;
            // The kept pages are the source's: the LZW page still names its compression, the others
            // decode to their colours.
            for (int32_t i = c.Read; i < 6; ++i) {
                Tiffread::TTiffRead page;
                Tiffread::ReadTiff(page, saved, i);
                if (i == c.LzwPage) {
                    EXPECT_EQ(int(page.Params.TIFF_Compression), int(ioTIFF_LZW));
                    continue;
                }
                ASSERT_FALSE(page.Outcome.Aborted) << page.Outcome.Why;
                EXPECT_EQ(page.Bitmap.GetPixels_ie24RGB(3, 2).r, 0x10 * (i + 1)) << "page " << i;
            }
        }
        const std::string tiffinfo = Tiffread::TiffTool("tiffinfo");
        if (!tiffinfo.empty()) {
            const TRun r = RunCommand(tiffinfo + " " + file);
            const std::regex ifd("TIFF Directory at offset");
            EXPECT_EQ(
                std::distance(std::sregex_iterator(r.Out.begin(), r.Out.end(), ifd), std::sregex_iterator()),
                6)
                << r.Out;
        }
    }

    // Big-endian: the unread pages cannot be kept, so the save is refused.
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    WriteAll(file, SixPages(false, 1));
    const std::vector<uint8_t> original = ReadAll(file);
    mio.LoadFromFile(file);
    ASSERT_EQ(view.GetImageCount(), 1);
    mio.SaveToFile(file);
    EXPECT_TRUE(mio.GetAborting());
    EXPECT_NE(mio.GetErrorText().find("5 pages"), std::string::npos) << mio.GetErrorText();
    EXPECT_EQ(ReadAll(file), original);
}

// Pages that share one strip each keep a whole copy of it when a save over their file keeps them unread:
// six pages, the second LZW (the load stops there), the last four one strip of 1 MB between them. Before,
// the copies shared one room of twice the file's size: the save reported success with five pages, the
// last kept one cut short ("Bogus StripByteCounts") and the one after it left out.
TEST(PxImageMIO, UnreadPagesThatShareAStripAreAllKept) {
    TScratchFolder dir;
    const std::string file = dir.File("shared.tif");
    constexpr uint32_t W = 256, H = 1366; // 3 bytes a pixel: a strip of about 1 MB
    Tiffread::TTiffFile f(true);
    std::vector<uint8_t> small(36, 0x20), big(size_t(W) * H * 3);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7 / 3);
    const uint32_t first = f.Data(small), lzw = f.Data(small), shared = f.Data(big);
    using namespace Tiffread;
    auto page = [&](uint32_t Width, uint32_t Length, uint32_t Compression, uint32_t At, uint32_t Bytes,
                    int K) {
        f.Page({Long(256, {Width}), Long(257, {Length}), Short(258, {8, 8, 8}), Short(259, {Compression}),
                Short(262, {2}), Long(273, {At}), Short(277, {3}), Long(278, {Length}), Long(279, {Bytes}),
                Ascii(285, "page " + std::to_string(K))});
    };
    page(4, 3, 1, first, 36, 0);
    page(4, 3, 5, lzw, 36, 1);
    for (int k = 2; k < 6; ++k)
        page(W, H, 1, shared, uint32_t(big.size()), k);
    WriteAll(file, f.Bytes());

    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    mio.LoadFromFile(file);
    ASSERT_EQ(view.GetImageCount(), 1);
    mio.SaveToFile(file);
    ASSERT_FALSE(mio.GetAborting()) << mio.GetErrorText();
    const std::vector<uint8_t> saved = ReadAll(file);
    EXPECT_EQ(PageNames(saved),
              (std::vector<AnsiString>{"page 0", "page 1", "page 2", "page 3", "page 4", "page 5"}));
    for (int32_t i = 2; i < 6; ++i) {
        Tiffread::TTiffRead r;
        Tiffread::ReadTiff(r, saved, i);
        ASSERT_FALSE(r.Outcome.Aborted) << "page " << i << ": " << r.Outcome.Why;
        ASSERT_EQ(r.Bitmap.GetHeight(), int32_t(H));
        const size_t at = (size_t(H - 1) * W + 5) * 3;
        const TRGB got = r.Bitmap.GetPixels_ie24RGB(5, int32_t(H) - 1);
        EXPECT_EQ((std::vector<uint8_t>{got.r, got.g, got.b}),
                  (std::vector<uint8_t>{big[at], big[at + 1], big[at + 2]}))
            << "page " << i;
    }
    const std::string tiffinfo = Tiffread::TiffTool("tiffinfo");
    if (!tiffinfo.empty()) {
        const TRun r = RunCommand(tiffinfo + " " + file + " 2>&1");
        EXPECT_EQ(r.Out.find("Bogus"), std::string::npos) << r.Out;
    }
}

// The pages a load left unread are kept only from the file as the load read it. Its time alone may
// change (the pages are still the ones loaded, and go along); when its bytes changed, or it was
// replaced or deleted, the save is refused with the reason and the file stays as it is now. Before,
// every such save but the one of unchanged time and size wrote the view's one page and reported
// success (6 pages -> 1), and that one mixed the loaded page with pages of the changed file.
TEST(PxImageMIO, ASaveOverAFileChangedSinceItsLoadKeepsNoPagesOfAnotherFile) {
    TScratchFolder dir;
    const std::string file = dir.File("six.tif");
    namespace fs = std::filesystem;
    const std::vector<uint8_t> six = SixPages(true, 1);
    struct TCase {
        const char* What;
        std::function<void()> Change;
        const char* Why; // empty: the save keeps every page
    };
    const std::vector<TCase> cases{
        {"touched", [&] { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1)); },
         ""},
        {"rewritten in place, time kept",
         [&] {
             const auto time = fs::last_write_time(file);
             std::vector<uint8_t> b = six;
             b[b.size() / 2] ^= 0xFF;
             WriteAll(file, b);
             fs::last_write_time(file, time);
         },
         "has changed since"},
        {"rewritten with other pages", [&] { WriteAll(file, SixPages(true, 2)); }, "has changed since"},
        {"replaced by another file",
         [&] {
             WriteAll(dir.File("new.tif"), SixPages(true, 3));
             fs::rename(dir.File("new.tif"), file);
         },
         "has changed since"},
        {"deleted", [&] { fs::remove(file); }, "deleted or moved"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteAll(file, six);
        TPxImageMView view(nullptr);
        TPxImageMIO mio(nullptr);
        mio.SetAttachedMView(&view);
        mio.LoadFromFile(file);
        ASSERT_EQ(view.GetImageCount(), 1);
        c.Change();
        const bool existed = fs::exists(file);
        const std::vector<uint8_t> now = existed ? ReadAll(file) : std::vector<uint8_t>{};
        mio.SaveToFile(file);
        if (c.Why[0] == 0) {
            ASSERT_FALSE(mio.GetAborting()) << mio.GetErrorText();
            EXPECT_EQ(PageNames(ReadAll(file)), PageNames(six));
            continue;
        }
        EXPECT_TRUE(mio.GetAborting());
        EXPECT_NE(mio.GetErrorText().find("5 pages of \"" + file + "\" were never read"), std::string::npos)
            << mio.GetErrorText();
        EXPECT_NE(mio.GetErrorText().find(c.Why), std::string::npos) << mio.GetErrorText();
        EXPECT_EQ(fs::exists(file), existed);
        if (existed) {
            EXPECT_EQ(ReadAll(file), now);
        }
        // Saved under another name, the pages read are kept.
        mio.SaveToFile(dir.File("other.tif"));
        EXPECT_FALSE(mio.GetAborting()) << mio.GetErrorText();
        EXPECT_EQ(PageNames(ReadAll(dir.File("other.tif"))).size(), 1u);
    }
}

namespace {

// A stream that counts the calls a reader or writer makes on it (each is a system call on a file).
class TCountingStream : public TMemoryStream {
public:
    using TStream::Seek;
    int64_t Calls = 0;
    int32_t Read(void* Buffer, int32_t Count) override {
        ++Calls;
        return TMemoryStream::Read(Buffer, Count);
    }
    int32_t Write(const void* Buffer, int32_t Count) override {
        ++Calls;
        return TMemoryStream::Write(Buffer, Count);
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        ++Calls;
        return TMemoryStream::Seek(Offset, Origin);
    }
};

// A TIFF of Pages pages of 4 x 4 (1-bit, Group 4) in Stream.
void TinyPages(TStream& Stream, int32_t Pages) {
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    for (int32_t k = 0; k < Pages; ++k) {
        TPxBitmap b;
        b.Allocate(4, 4, px1g);
        b.Fill(k % 2);
        TIOParamsVals p(nullptr);
        p.TIFF_ImageIndex = k;
        p.BitsPerSample = 1;
        p.SamplesPerPixel = 1;
        p.TIFF_Compression = ioTIFF_G4FAX;
        Pxtiff::TIFFWriteStream(&Stream, k > 0, &b, p, pr);
    }
    ASSERT_FALSE(abort.load()) << pr.ErrorText;
}

// A view with Pages tiny pages loaded into it from a TIFF.
struct TLoadedView {
    TMemoryStream File;
    TPxImageMView View{nullptr};
    TPxImageMIO Mio{nullptr};
    explicit TLoadedView(int32_t Pages) {
        TinyPages(File, Pages);
        Mio.SetAttachedMView(&View);
        File.SetPosition(0);
        Mio.LoadFromStreamTIFF(&File);
    }
};

} // namespace

// The stream work of loading every page of a file into a view, saving a view's pages, adding a page
// to a file and deleting pages from it grows with the page count, not with its square: twice the
// pages cost at most a little over twice the calls.
TEST(PxImageMIO, PageWorkGrowsLinearlyWithThePageCount) {
    struct TOperation {
        const char* What;
        std::function<int64_t(int32_t Pages)> Calls;
    };
    const std::vector<TOperation> operations{
        {"load",
         [](int32_t Pages) {
             TCountingStream file;
             TinyPages(file, Pages);
             TPxImageMView view(nullptr);
             TPxImageMIO mio(nullptr);
             mio.SetAttachedMView(&view);
             file.SetPosition(0);
             file.Calls = 0;
             mio.LoadFromStreamTIFF(&file);
             EXPECT_EQ(view.GetImageCount(), Pages) << mio.GetErrorText();
             return file.Calls;
         }},
        {"save",
         [](int32_t Pages) {
             TLoadedView loaded(Pages);
             TCountingStream out;
             loaded.Mio.SaveToStreamTIFF(&out);
             EXPECT_FALSE(loaded.Mio.GetAborting()) << loaded.Mio.GetErrorText();
             const int64_t calls = out.Calls;
             out.SetPosition(0);
             EXPECT_EQ(Pxtiff::TIFFCountPages(&out), Pages);
             return calls;
         }},
        {"add a page in the middle",
         [](int32_t Pages) {
             TCountingStream file;
             TinyPages(file, Pages);
             file.Calls = 0;
             std::atomic<bool> abort{false};
             TProgressRec pr;
             pr.Aborting = &abort;
             TPxBitmap b;
             b.Allocate(4, 4, px1g);
             TIOParamsVals p(nullptr);
             p.TIFF_ImageIndex = Pages / 2;
             EXPECT_EQ(Pxtiff::TIFFWriteStream(&file, true, &b, p, pr), Pages + 1);
             return file.Calls;
         }},
        {"delete every other page",
         [](int32_t Pages) {
             TCountingStream file;
             TinyPages(file, Pages);
             std::vector<int32_t> odd;
             for (int32_t i = 1; i < Pages; i += 2)
                 odd.push_back(i);
             file.SetPosition(0);
             file.Calls = 0;
             EXPECT_EQ(Pxtiff::_DeleteTIFFImStreamGroup(&file, odd), Pages / 2);
             return file.Calls;
         }},
    };
    for (const TOperation& o : operations) {
        const int64_t n = o.Calls(150), twice = o.Calls(300);
        EXPECT_LE(double(twice), 2.3 * double(n))
            << o.What << ": " << n << " calls for 150 pages, " << twice << " for 300";
    }
}

// Loading many pages into a view: its picture store grows its temporary file a handful more times for
// twice the pages, keeps the slots it has mapped when it grows (each page past the tenth unmaps one),
// and the file stays within an eighth of the pages' slots. Before, the file grew by one slot a page and
// every growth unmapped every slot: 70,000 tiny pages took 23 minutes of system time and 4.5 GB.
TEST(PxImageMIO, LoadingManyPagesGrowsTheViewsStoreInProportionalSteps) {
    uint64_t resizes[2] = {};
    for (int32_t round = 0; round < 2; ++round) {
        const int32_t pages = 400 << round;
        const TLoadedView loaded(pages);
        ASSERT_EQ(loaded.View.GetImageCount(), pages) << loaded.Mio.GetErrorText();
        const TPxVirtualDIBList& store = *loaded.View.GetImageStore();
        const TPxVirtualDIBList::TWork& work = store.GetWork();
        EXPECT_EQ(work.SlotsMapped, uint64_t(pages)) << pages;
        EXPECT_LE(work.SlotsUnmapped, uint64_t(pages)) << pages;
        const uint64_t slots = uint64_t(pages) * 65536;
        EXPECT_LE(store.GetFileSize(), slots + slots / 8 + 65536) << pages;
        resizes[round] = work.FileResizes;
    }
    EXPECT_LE(resizes[1], resizes[0] + 7) << resizes[0] << " growths for 400 pages";
}

// Saving a view's pages maps and unmaps no slot of its store (it reads them from the file), changes
// nothing of its file's size, and every view of a slot, after the load as after the save, maps only the
// pages of its picture that were read or written, which is what its unmapping has to clear. Before, the
// save mapped every slot in turn, unmapping another for each; the room the file had grown by was read in
// (zeros) around each picture as it was written, a view that read one page of a slot then mapped all 16,
// and saving 1,000 pages took a third longer than when the file grew a slot at a time (three times as
// long on a busy machine), in as many unmappings.
TEST(PxImageMIO, SavingManyPagesMapsNoSlotAndEachViewOnlyItsPicturesPages) {
    constexpr int32_t pages = 400;
    TLoadedView loaded(pages);
    ASSERT_EQ(loaded.View.GetImageCount(), pages) << loaded.Mio.GetErrorText();
    const TPxVirtualDIBList& store = *loaded.View.GetImageStore();
    const int64_t pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(pageSize, 0);
    auto checkViews = [&](const char* After) {
        int32_t views = 0;
        for (int32_t i = 0; i < store.GetImageCount(); ++i) {
            const PPxVirtualImageInfo image = store.GetImage(i);
            if (image->Mapped == nullptr) continue;
            ++views;
            const int64_t mapped = Mappedpages::Present(image->Mapped, size_t(image->SlotSize));
            EXPECT_GE(mapped, 1) << After << ", picture " << i;
            EXPECT_LE(mapped, (image->DataSize + pageSize - 1) / pageSize) << After << ", picture " << i;
        }
        EXPECT_GT(views, 0) << After;
        EXPECT_LE(views, store.GetMappedLimit()) << After;
    };
    checkViews("loading");
    const TPxVirtualDIBList::TWork loading = store.GetWork();
    TMemoryStream out;
    loaded.Mio.SaveToStreamTIFF(&out);
    ASSERT_FALSE(loaded.Mio.GetAborting()) << loaded.Mio.GetErrorText();
    const TPxVirtualDIBList::TWork& work = store.GetWork();
    EXPECT_EQ(work.FileResizes, loading.FileResizes);
    // The pictures are read from the file: the save maps and unmaps no slot.
    EXPECT_EQ(work.SlotsMapped, loading.SlotsMapped);
    EXPECT_EQ(work.SlotsUnmapped, loading.SlotsUnmapped);
    checkViews("saving");
}

TEST(PxImageMIO, AViewOfAnotherClassIsRefusedAndAViewThatGoesIsForgotten) {
    TPxImageMIO mio(nullptr);
    TPxImageView single(nullptr);
    EXPECT_THROW(mio.SetAttachedMView(&single), EInvalidCast);
    EXPECT_EQ(mio.GetAttachedMView(), nullptr);
    {
        TPxImageMView view(nullptr);
        mio.SetAttachedMView(&view);
        view.AppendImage();
        EXPECT_EQ(mio.GetParamsCount(), 1);
    }
    EXPECT_EQ(mio.GetAttachedMView(), nullptr);
    // Without a view, loads do nothing and report nothing; saves report completion.
    TMioEvents ev;
    ev.Attach(mio);
    TMemoryStream s;
    mio.LoadFromStreamTIFF(&s);
    EXPECT_EQ(ev.Finished, 0);
    mio.SaveToStreamTIFF(&s);
    EXPECT_EQ(ev.Finished, 1);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(PxImageMIO, TheViewMakesItsOwnComponentOnceWithItsProgressHandler) {
    int32_t reports = 0;
    TPxImageMIO* mio = nullptr;
    {
        TPxImageMView view(nullptr);
        view.AppendImage();
        view.SetOnProgress([&](TObject*, int32_t) { ++reports; });
        mio = view.GetPxImageMIO();
        ASSERT_NE(mio, nullptr);
        EXPECT_EQ(view.GetPxImageMIO(), mio);
        EXPECT_EQ(mio->Owner(), &view);
        EXPECT_EQ(mio->GetAttachedMView(), &view);
        EXPECT_EQ(mio->GetParamsCount(), 1);
        view.AppendImage();
        EXPECT_EQ(mio->GetParamsCount(), 2);
        mio->DoFinishWork();
        EXPECT_EQ(reports, 1);
        // A handler set later reaches the component too.
        view.SetOnProgress(nullptr);
        mio->DoFinishWork();
        EXPECT_EQ(reports, 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// Resolution, routing and the error policy

TEST_F(PxImageMIOTest, UnequalResolutionsAreEqualisedAlongTheShorterSide) {
    struct TCase {
        int32_t W, H, DpiX, DpiY;
        bool Filtered;
        int32_t OutW, OutH, OutDpi;
    };
    for (const TCase& c :
         {TCase{200, 100, 200, 100, false, 200, 200, 200}, TCase{100, 200, 100, 200, false, 200, 200, 200},
          TCase{200, 100, 200, 100, true, 200, 200, 200}, TCase{30, 20, 150, 300, false, 30, 10, 150}}) {
        TPxBitmap frame;
        Solid(frame, c.W, c.H, 0x336699);
        TIOParamsVals p(nullptr);
        p.Width = c.W;
        p.Height = c.H;
        p.DpiX = c.DpiX;
        p.DpiY = c.DpiY;
        std::unique_ptr<TPxBitmap> out = Pxmio::AdjustFrameDPI(frame, p, c.Filtered);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetWidth(), c.OutW);
        EXPECT_EQ(out->GetHeight(), c.OutH);
        EXPECT_EQ(p.Width, c.OutW);
        EXPECT_EQ(p.Height, c.OutH);
        EXPECT_EQ(p.DpiX, c.OutDpi);
        EXPECT_EQ(p.DpiY, c.OutDpi);
        EXPECT_EQ(out->GetPixels_ie24RGB(c.OutW - 1, c.OutH - 1), (TRGB{0x99, 0x66, 0x33}));
    }
    // Equal, missing, or beyond the limits: the frame stays as it is.
    TPxBitmap frame;
    Solid(frame, 4, 2, 0);
    for (auto [x, y] : {std::pair{72, 72}, {0, 100}, {100, -1}, {65535, 1}}) {
        TIOParamsVals p(nullptr);
        p.Width = x == 65535 ? 100000 : 4;
        p.Height = 2;
        p.DpiX = x;
        p.DpiY = y;
        EXPECT_EQ(Pxmio::AdjustFrameDPI(frame, p, false), nullptr) << x << " x " << y;
        EXPECT_EQ(p.DpiX, x);
    }

    // A TIFF page of 200 x 100 pixels at 200 x 100 dpi loads as 200 x 200 at 200 dpi.
    TMemoryStream s;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    TPxBitmap page;
    Solid(page, 200, 100, 0x336699);
    TIOParamsVals p(nullptr);
    p.DpiX = 200;
    p.DpiY = 100;
    Pxtiff::TIFFWriteStream(&s, false, &page, p, pr);
    s.SetPosition(0);
    Mio.SetAutoAdjustDPI(true);
    Mio.LoadFromStreamTIFF(&s);
    ASSERT_EQ(View.GetImageCount(), 1);
    EXPECT_EQ(View.GetImageWidth(0), 200);
    EXPECT_EQ(View.GetImageHeight(0), 200);
    EXPECT_EQ(Mio.GetParams(0)->DpiX, 200);
    EXPECT_EQ(Mio.GetParams(0)->DpiY, 200);
}

TEST_F(PxImageMIOTest, OnlyFrameFileExtensionsDoAnythingAndOpenFailuresFinishAndPassOn) {
    FiveSelected(0);
    TMioEvents ev;
    ev.Attach(Mio);
    const std::string png = Dir.File("a.png");
    WriteAll(png, {1, 2, 3});
    Mio.SetAborting(true);
    Mio.LoadFromFile(png);
    Mio.SaveToFile(Dir.File("b.png"));
    EXPECT_FALSE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, 0);
    EXPECT_TRUE(ev.Progress.empty());
    EXPECT_EQ(View.GetImageCount(), 5);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("b.png")));

    // Bytes that hold no TIFF: the image inserted for the first page goes again.
    TMemoryStream junk;
    Fill(junk, std::vector<uint8_t>(64, 'x'));
    Mio.LoadFromStreamTIFF(&junk);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, 1);
    EXPECT_EQ(View.GetImageCount(), 5);
    ExpectNumbered(Mio, View);

    // A file that cannot be opened: Aborting, completion, and the error goes on to the caller.
    EXPECT_THROW(Mio.LoadFromFile(Dir.File("missing.TIFF")), EFOpenError);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, 2);
    EXPECT_EQ(View.GetImageCount(), 5);
    EXPECT_THROW(Mio.SaveToFile(Dir.File("no/such/folder/x.tif")), Exception);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, 3);
}

// ---------------------------------------------------------------------------------------------------
// The dialogs the views library opens

TEST_F(PxImageMIOTest, DialogsGoThroughTheOpenersAndOnlyOkSpreadsTheFirstImagesCompression) {
    // The views library installs its dialogs at start-up: without them the members answer "" and false.
    const auto installedPreviews = Pxmio::PxMIOPreviewsDialog;
    const auto installedFiles = Pxmio::PxMIOFileDialog;
    Pxmio::PxMIOPreviewsDialog = nullptr;
    Pxmio::PxMIOFileDialog = nullptr;
    TScopeExit reinstall([&] {
        Pxmio::PxMIOPreviewsDialog = installedPreviews;
        Pxmio::PxMIOFileDialog = installedFiles;
    });
    FiveSelected(-1);
    View.Deselect();
    EXPECT_FALSE(Mio.DoPreviews(-1, {ppTIFF}));
    EXPECT_EQ(Mio.ExecuteOpenDialog("/tmp", "a.tif", true, 2, ""), "");
    EXPECT_EQ(Mio.ExecuteSaveDialog("/tmp", "a.tif", true, 2, ""), "");

    bool answer = false;
    TIOParamsVals* shown = nullptr;
    Pxmio::PxMIOPreviewsDialog = [&](TPxImageMIO* M, TBitmap* B, TIOParamsVals* P, TPreviewParams pp) {
        EXPECT_EQ(M, &Mio);
        EXPECT_NE(B, nullptr);
        EXPECT_EQ(pp, TPreviewParams{ppTIFF});
        shown = P;
        P->TIFF_Compression = ioTIFF_G4FAX;
        return answer;
    };
    Pxmio::PxMIOFileDialog = [&](TPxImageMIO* M, bool Save, const Pxmio::TPxMIODialogArgs& A) {
        EXPECT_EQ(M, &Mio);
        return AnsiString(Save ? "save:" : "open:") + A.InitialDir + "|" + A.InitialFileName + "|" +
               (A.AlwaysAnimate ? "1" : "0") + "|" + std::to_string(A.FilterIndex) + "|" + A.ExtraFilters;
    };
    EXPECT_EQ(Mio.ExecuteOpenDialog("/tmp", "a.tif", true, 2, "X|*.x"), "open:/tmp|a.tif|1|2|X|*.x");
    EXPECT_EQ(Mio.ExecuteSaveDialog("/d", "b.gif", false, 1, ""), "save:/d|b.gif|0|1|");

    // Cancelled: the first record changed inside the dialog, the others are left alone.
    EXPECT_FALSE(Mio.DoPreviews(-1, {ppTIFF}));
    EXPECT_EQ(View.GetSelectedItem(), 0);
    EXPECT_EQ(shown, Mio.GetParams(0));
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_EQ(Mio.GetParams(i)->TIFF_Compression, ioTIFF_UNCOMPRESSED) << i;
    // OK for all images: every record takes the first one's compression.
    answer = true;
    EXPECT_TRUE(Mio.DoPreviews(-1, {ppTIFF}));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Mio.GetParams(i)->TIFF_Compression, ioTIFF_G4FAX) << i;
    // OK for one image edits its record alone.
    Mio.GetParams(3)->TIFF_Compression = ioTIFF_PACKBITS;
    EXPECT_TRUE(Mio.DoPreviews(3, {ppTIFF}));
    EXPECT_EQ(shown, Mio.GetParams(3));
    EXPECT_EQ(Mio.GetParams(3)->TIFF_Compression, ioTIFF_G4FAX);
    ExpectNumbered(Mio, View);
}

} // namespace pxmview_mio_test
