// The I/O component's metafile members: ImportMetafile draws a WMF or EMF file as the image at the
// size asked for (a drawing of w x h fills w x h pixels), MergeMetafile draws one over the image; the
// file loads of the metafile rows draw them at their own size; damaged and missing files fail cleanly.
#include "pxio_fixtures.h"

#include "tests/platform/gui/metafile_builder.h"

namespace pximageio_metafile_test {

using namespace Mftest;

constexpr uint32_t Red = 0x0000FF;

// A placeable metafile of W x H pixels whose left half is red (outlined in red, so that it covers its
// right and bottom edges too) and whose right half draws nothing.
std::vector<uint8_t> HalfRedWmf(int W, int H) {
    TWmfBuilder b(0, 0, W, H);
    b.Window(0, 0, W, H).Select(b.Pen(0, 0, Red)).Select(b.Brush(0, Red)).Rectangle(0, 0, W / 2, H);
    return b.Bytes();
}

std::vector<uint8_t> HalfRedEmf(int W, int H) {
    TEmfBuilder b(W, H);
    b.Select(b.Pen(0, 0, Red)).Select(b.Brush(0, Red)).Ints(43, {0, 0, W / 2, H});
    return b.Bytes();
}

bool IsRed(TPxBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixels_ie24RGB(X, Y) == TRGB{0, 0, 255};
}

class PxMetafile : public ::testing::Test {
protected:
    void SetUp() override {
        FillPattern24(*IO.GetPxBitmap(), 6, 4);
        Counter.Attach(IO);
    }
    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
        const std::string f = Dir.File(Name);
        WriteAll(f, Bytes);
        return f;
    }
    TPxBitmap& Image() { return *IO.GetPxBitmap(); }
    TScratchFolder Dir;
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
};

TEST_F(PxMetafile, ImportSizesTheDrawing) {
    struct TRow {
        const char* File;
        std::vector<uint8_t> Bytes;
        int32_t Width, Height, WantW, WantH, Type;
    };
    const std::vector<TRow> rows = {
        {"a.wmf", HalfRedWmf(200, 100), 400, -1, 400, 200, ioWMF},
        {"b.wmf", HalfRedWmf(200, 100), -1, 50, 100, 50, ioWMF},
        {"c.wmf", HalfRedWmf(200, 100), -1, -1, 200, 100, ioWMF},
        {"d.wmf", HalfRedWmf(200, 100), 300, 30, 300, 30, ioWMF},
        // The larger side is at most 2800 pixels, the other follows.
        {"e.wmf", HalfRedWmf(200, 100), 5000, -1, 2800, 1400, ioWMF},
        {"f.wmf", HalfRedWmf(5600, 1400), -1, -1, 2800, 700, ioWMF},
        {"g.emf", HalfRedEmf(200, 100), 400, -1, 400, 200, ioEMF},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.File);
        const std::string nf = Write(r.File, r.Bytes);
        const int before = Counter.Finished;
        IO.ImportMetafile(nf, r.Width, r.Height);
        EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
        EXPECT_EQ(Counter.Finished, before + 1);
        EXPECT_EQ(Image().GetWidth(), r.WantW);
        EXPECT_EQ(Image().GetHeight(), r.WantH);
        EXPECT_EQ(Image().GetPixelFormat(), px24RGB);
        const TIOParamsVals* p = IO.GetParams();
        EXPECT_EQ(p->FileType, r.Type);
        EXPECT_EQ(p->FileName, nf);
        EXPECT_EQ(p->Width, r.WantW);
        EXPECT_EQ(p->Height, r.WantH);
        EXPECT_EQ(p->BitsPerSample, 8);
        EXPECT_EQ(p->SamplesPerPixel, 3);
        EXPECT_EQ(p->DpiX, Pximageio::gSystemDPIX);
        EXPECT_EQ(p->DpiY, Pximageio::gSystemDPIY);
        // The drawing reaches the last column and row: its left half red, the rest the background.
        EXPECT_TRUE(IsRed(Image(), 0, r.WantH - 1));
        EXPECT_TRUE(IsRed(Image(), r.WantW / 2 - 1, 0));
        EXPECT_FALSE(IsRed(Image(), r.WantW / 2 + 1, 0));
    }
}

TEST_F(PxMetafile, ImportDrawsOnTheBackgroundAndDropsTheAlphaChannel) {
    const std::string nf = Write("half.emf", HalfRedEmf(40, 20));
    Image().GetAlphaChannel()->Fill(7);
    IO.SetBackground(clBlue);
    IO.ImportMetafile(nf, -1, -1);
    ASSERT_FALSE(IO.GetAborting());
    EXPECT_TRUE(IsRed(Image(), 5, 5));
    EXPECT_EQ(Image().GetPixels_ie24RGB(39, 19), (TRGB{255, 0, 0})) << "the background, to the last pixel";
    EXPECT_FALSE(Image().GetHasAlphaChannel());
}

TEST_F(PxMetafile, ImportFailuresKeepTheImage) {
    const std::string good = Write("good.wmf", HalfRedWmf(20, 10));
    IO.ImportMetafile(good, 0, 100);
    EXPECT_FALSE(IO.GetAborting()) << "a side of 0 asks for nothing";
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(Image().GetWidth(), 6);

    const auto malformed = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/metafile";
    const std::string damaged = Dir.File("damaged.emf");
    std::filesystem::copy_file(malformed / "record_past_end.emf", damaged);
    IO.ImportMetafile(damaged, -1, -1);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_NE(IO.GetErrorText().find("Invalid metafile"), AnsiString::npos) << IO.GetErrorText();
    EXPECT_EQ(Counter.Finished, 2);
    EXPECT_EQ(Image().GetWidth(), 6) << "the image is kept";

    // A file that cannot be opened raises as the other file loads do, after finishing.
    IO.SetAborting(false);
    EXPECT_THROW(IO.ImportMetafile(Dir.File("missing.wmf"), -1, -1), EFOpenError);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 3);
    EXPECT_EQ(Image().GetWidth(), 6);
}

// A metafile of a few kilobytes whose drawing asks for far more work than its picture may take (a
// thousand rectangles over the whole picture, red and blue by turns): the drawing stops at its budget,
// the picture is kept as far as it was drawn, and the members say so with Aborting and the reason.
TEST_F(PxMetafile, ADrawingStoppedAtItsBudgetIsKeptWithTheReason) {
    constexpr int Side = 400;
    TEmfBuilder b(Side, Side);
    const uint32_t red = b.Brush(0, Red), blue = b.Brush(0, 0xFF0000);
    b.Select(0x80000008u);
    for (int i = 0; i < 1000; ++i)
        b.Select(i % 2 ? blue : red).Ints(43, {0, 0, Side + 1, Side + 1});
    const std::string nf = Write("busy.emf", b.Bytes());
    const auto drawn = [&](int32_t X, int32_t Y) {
        const TRGB p = Image().GetPixels_ie24RGB(X, Y);
        return p == TRGB{0, 0, 255} || p == TRGB{255, 0, 0};
    };
    IO.ImportMetafile(nf, -1, -1);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_NE(IO.GetErrorText().find("drawing was stopped"), AnsiString::npos) << IO.GetErrorText();
    EXPECT_EQ(Counter.Finished, 1);
    ASSERT_EQ(Image().GetWidth(), Side) << "the picture drawn so far is the image";
    EXPECT_TRUE(drawn(0, 0) && drawn(Side - 1, Side - 1));

    FillPattern24(Image(), 2 * Side, Side);
    IO.SetAborting(false);
    IO.MergeMetafile(nf, Side, 0, Side, Side);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_NE(IO.GetErrorText().find("drawing was stopped"), AnsiString::npos) << IO.GetErrorText();
    EXPECT_EQ(Counter.Finished, 2);
    EXPECT_TRUE(drawn(Side, 0) && drawn(2 * Side - 2, Side - 2)) << "merged as far as it was drawn";
    EXPECT_FALSE(drawn(Side / 2, Side / 2)) << "the image beside it is kept";
}

// The metafile rows' file loads draw the file at its own size, whatever the case of the extension;
// their streams go through the registry rows, which read nothing.
TEST_F(PxMetafile, FileLoadsDrawAtTheOwnSize) {
    const std::string wmf = Write("picture.wmf", HalfRedWmf(60, 30));
    const std::string emf = Write("PICTURE.EMF", HalfRedEmf(50, 20));
    IO.LoadFromFile(wmf);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Image().GetWidth(), 60);
    EXPECT_EQ(IO.GetParams()->FileType, ioWMF);
    IO.LoadFromFile(emf);
    EXPECT_EQ(Image().GetWidth(), 50);
    EXPECT_EQ(IO.GetParams()->FileType, ioEMF);
    IO.LoadFromFileFormat(wmf, ioWMF);
    EXPECT_EQ(Image().GetHeight(), 30);
    EXPECT_EQ(Counter.Finished, 3);

    TMemoryStream s;
    const std::vector<uint8_t> bytes = HalfRedEmf(50, 20);
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    IO.LoadFromStreamFormat(&s, ioEMF);
    EXPECT_EQ(Image().GetHeight(), 30) << "the registry row reads nothing";
}

TEST_F(PxMetafile, MergeDrawsOverTheImage) {
    const std::string nf = Write("half.wmf", HalfRedWmf(200, 50));
    Image().Allocate(300, 120, px24RGB);
    Image().Fill(0);
    // Width -1 with Height 100 on a 200 x 50 metafile: 400 x 100 at (10, 20), clipped by the image.
    IO.MergeMetafile(nf, 10, 20, -1, 100);
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(Image().GetWidth(), 300);
    EXPECT_TRUE(IsRed(Image(), 10, 20));
    EXPECT_TRUE(IsRed(Image(), 209, 119));
    EXPECT_FALSE(IsRed(Image(), 210, 50)) << "what the metafile leaves alone keeps the image";
    EXPECT_EQ(Image().GetPixels_ie24RGB(250, 50), (TRGB{0, 0, 0}));
    EXPECT_FALSE(IsRed(Image(), 9, 50));
    EXPECT_FALSE(IsRed(Image(), 50, 19));

    // A side of 0 draws nothing; a damaged file fails; a one-bit image becomes a colour one.
    IO.MergeMetafile(nf, 0, 0, 0, 10);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 2);
    const std::string damaged = Write("damaged.wmf", {1, 2, 3});
    IO.MergeMetafile(damaged, 0, 0, 10, 10);
    EXPECT_TRUE(IO.GetAborting());
    Image().Allocate(30, 20, px1g);
    Image().Fill(255);
    IO.MergeMetafile(nf, 0, 0, 20, 10);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Image().GetPixelFormat(), px24RGB);
    EXPECT_TRUE(IsRed(Image(), 0, 0));
    EXPECT_EQ(Image().GetPixels_ie24RGB(25, 15), (TRGB{255, 255, 255}));
}

} // namespace pximageio_metafile_test
