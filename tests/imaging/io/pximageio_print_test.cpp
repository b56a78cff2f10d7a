// Printing the working bitmap: a page printed to PDF and read back by poppler's pdftoppm at the printer's
// resolution, the layout on a canvas of known resolution (margins, positions, sizes, the guards for
// negative margins, margins wider than the page and an empty image), the page preview's size and
// margin frame, and print errors raised rather than swallowed.
#include "imaging/io/pximageio.h"

#include "pxpng_fixtures.h"

#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pximageio_print_test {

namespace {

namespace fs = std::filesystem;

// A page read back from a PDF: 24-bit pixels, red, green, blue.
struct TPage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    uint32_t At(int X, int Y) const {
        const size_t i = (size_t(Y) * size_t(Width) + size_t(X)) * 3;
        return uint32_t(Rgb[i]) << 16 | uint32_t(Rgb[i + 1]) << 8 | Rgb[i + 2];
    }
};

// Reads a binary PPM (P6, maxval 255) as pdftoppm writes it.
TPage ReadPpm(const std::string& Name) {
    TPage p;
    std::ifstream f(Name, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic >> p.Width >> p.Height >> maxval;
    f.get();
    if (magic != "P6" || maxval != 255 || p.Width <= 0 || p.Height <= 0) return {};
    p.Rgb.resize(size_t(p.Width) * size_t(p.Height) * 3);
    f.read(reinterpret_cast<char*>(p.Rgb.data()), std::streamsize(p.Rgb.size()));
    return p;
}

std::string PdfToPpm() {
    return std::filesystem::exists("/usr/bin/pdftoppm") ? "/usr/bin/pdftoppm" : "";
}

// A folder of the test's own, removed at the end.
struct TTempDir {
    fs::path Path;
    TTempDir() {
        Path = fs::temp_directory_path() / ("kelvor-print-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
};

// The program's printer replaced by one of the given page for the test.
struct TTestPrinter {
    TPrinter* Old;
    TPrinter* P = new TPrinter();
    TTestPrinter(int32_t Dpi, double W, double H) : Old(Printers::SetPrinter(nullptr)) {
        Printers::SetPrinter(P);
        P->SetResolution(Dpi);
        P->SetPageSizeInches(W, H);
    }
    ~TTestPrinter() {
        Printers::SetPrinter(Old);
        delete P;
    }
};

TRect Box(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return TRect{Left, Top, Right, Bottom};
}

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, White = 0xFFFFFF;

// Left half red, right half blue (24-bit rows are blue, green, red).
void PaintHalves(TPxBitmap* B, int32_t W, int32_t H) {
    B->Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(B->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const bool left = x < W / 2;
            row[3 * x] = left ? 0 : 255;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = left ? 255 : 0;
        }
    }
}

bool Near(uint32_t A, uint32_t B) {
    for (int s : {0, 8, 16})
        if (std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)) > 8) return false;
    return true;
}

// A white 24-bit framework bitmap to print on, its canvas at the given resolution.
struct TPaper {
    TBitmap Bitmap;
    TPaper(int W, int H) {
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(W, H);
        Bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
        Bitmap.GetCanvas()->FillRect(TRect{0, 0, W, H});
    }
    uint32_t At(int X, int Y) {
        const COLORREF c = Bitmap.GetCanvas()->GetPixel(X, Y);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    // The same read from the rows (blue, green, red), for whole pages.
    uint32_t Fast(int X, int Y) {
        const auto* p = static_cast<const uint8_t*>(Bitmap.ScanLine(Y)) + 3 * size_t(X);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // The bounding box of every non-white pixel (empty when the paper is blank).
    TRect Inked() {
        TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < Bitmap.GetHeight(); ++y)
            for (int x = 0; x < Bitmap.GetWidth(); ++x)
                if (At(x, y) != White) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r.Left == INT32_MAX ? TRect{} : r;
    }
};

// A picture whose every pixel tells where it is: red the column's low byte, blue its high bits, green
// the row.
void PaintPositions(TPxBitmap* B, int32_t W, int32_t H) {
    B->Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(B->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            row[3 * x] = uint8_t(x >> 8);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t(x);
        }
    }
}
uint32_t PositionColour(int32_t X, int32_t Y) {
    return uint32_t(X & 0xFF) << 16 | uint32_t(Y & 0xFF) << 8 | uint32_t(X >> 8);
}

// Where a picture of SrcW x SrcH pixels printed at device rectangle (X0, Y0, W, H) without a filter puts
// its pixels: device pixel (X, Y) repeats source pixel (trunc(SrcW / W x i), trunc(SrcH / H x j)) for
// its offset (i, j) in the rectangle.
struct TReplicated {
    int32_t SrcW, SrcH, X0, Y0, W, H;
    bool Inside(int32_t X, int32_t Y) const {
        return int64_t(X) >= X0 && int64_t(X) < int64_t(X0) + W && int64_t(Y) >= Y0 &&
               int64_t(Y) < int64_t(Y0) + H;
    }
    uint32_t At(int32_t X, int32_t Y) const {
        const int32_t sx = std::min(int32_t(double(SrcW) / W * (int64_t(X) - X0)), SrcW - 1);
        const int32_t sy = std::min(int32_t(double(SrcH) / H * (int64_t(Y) - Y0)), SrcH - 1);
        return PositionColour(sx, sy);
    }
};

} // namespace

// A picture printed far larger than the page: only what falls on the page is made, each pixel the one
// pixel replication puts there. Before, the whole enlarged picture was made first: 200 x 200 inches
// failed with "Out of memory" and 50 x 50 inches took seconds and gigabytes.
TEST(PxPrint, APicturePrintedFarLargerThanThePageCostsOnlyThePage) {
    constexpr int32_t Dpi = 300, SrcW = 400, SrcH = 200;
    TPxImageIO io(nullptr);
    PaintPositions(io.GetPxBitmap(), SrcW, SrcH);
    const struct {
        double Size;
        TPxVerticalPos V;
        TPxHorizontalPos H;
    } cases[] = {{200, pxvpTOP, pxhpLEFT}, {200, pxvpCENTER, pxhpCENTER}, {50, pxvpBOTTOM, pxhpRIGHT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size) + " inches, " + std::to_string(int(c.V)) + " " +
                     std::to_string(int(c.H)));
        // A 2 x 1.5 inch page without margins.
        TPaper paper(2 * Dpi, Dpi * 3 / 2);
        io.PrintImageEx(paper.Bitmap.GetCanvas(), Dpi, Dpi, 2, 1.5, 0, 0, 0, 0, c.V, c.H, pxsSPECIFIEDSIZE,
                        c.Size, c.Size, 1);
        // The position the layout gives: inches to device pixels toward zero.
        const double x = c.H == pxhpLEFT ? 0 : c.H == pxhpCENTER ? (2 - c.Size) / 2 : 2 - c.Size;
        const double y = c.V == pxvpTOP ? 0 : c.V == pxvpCENTER ? (1.5 - c.Size) / 2 : 1.5 - c.Size;
        const TReplicated want{SrcW,
                               SrcH,
                               int32_t(std::trunc(Dpi * x)),
                               int32_t(std::trunc(Dpi * y)),
                               int32_t(std::trunc(Dpi * c.Size)),
                               int32_t(std::trunc(Dpi * c.Size))};
        int32_t wrong = 0;
        for (int32_t py = 0; py < paper.Bitmap.GetHeight(); ++py)
            for (int32_t px = 0; px < paper.Bitmap.GetWidth(); ++px) {
                const uint32_t expected = want.Inside(px, py) ? want.At(px, py) : White;
                if (paper.Fast(px, py) != expected && wrong++ < 5)
                    ADD_FAILURE() << "(" << px << ", " << py << "): " << std::hex << paper.Fast(px, py)
                                  << " where " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Drawn partly off the canvas, a picture shows exactly the pixels it shows where the canvas holds it
// whole, in every pixel format, reduced with the linear filter or enlarged by pixel replication.
TEST(PxPrint, WhatShowsOfAPrintIsThatPartOfTheWholePrint) {
    const struct {
        const char* Name;
        TPxPixelFormat Format;
        int32_t W, H;
        bool Filtered;
    } cases[] = {
        {"colour reduced", px24RGB, 1000, 700, true},     {"colour enlarged", px24RGB, 150, 110, true},
        {"colour unfiltered", px24RGB, 1000, 700, false}, {"1-bit reduced", px1g, 1000, 700, true},
        {"1-bit reduced across", px1g, 1000, 100, true},  {"1-bit enlarged", px1g, 150, 110, true},
        {"palette reduced", px8p, 1000, 700, true},       {"grey enlarged", px8g, 150, 110, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        PaintPositions(b, c.W, c.H);
        if (c.Format == px1g) {
            // A checker of uneven cells, so that filtered 1-bit output has grey levels.
            b->Allocate(c.W, c.H, px1g);
            for (int32_t y = 0; y < c.H; ++y)
                for (int32_t x = 0; x < c.W; ++x)
                    b->SetPixels_ie1g(x, y, (x / 3 + y / 7) % 2 == 0);
        } else if (c.Format != px24RGB) {
            b->ConvertToPixelFormat(c.Format);
        }
        io.SetFilteredPrint(c.Filtered);
        // 4 x 3 inches at 100 dpi: whole on a 600 x 450 canvas at (1, 0.75) inches, cut on every side
        // on a 200 x 150 canvas at (-1, -0.75).
        TPaper whole(600, 450), part(200, 150);
        io.PrintImagePosEx(whole.Bitmap.GetCanvas(), 100, 100, 1, 0.75, 4, 3, 1);
        io.PrintImagePosEx(part.Bitmap.GetCanvas(), 100, 100, -1, -0.75, 4, 3, 1);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x)
                if (part.Fast(x, y) != whole.Fast(x + 200, y + 150) && wrong++ < 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << part.Fast(x, y)
                                  << " where " << whole.Fast(x + 200, y + 150);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PxPrint, NormalSizePrintedToPdfLandsAtTheMarginsAtTheImageResolution) {
    const std::string pdftoppm = PdfToPpm();
    SKIP_WITHOUT(pdftoppm, "poppler-utils");
    TTempDir dir;
    TTestPrinter printer(600, 5, 4);
    const std::string pdf = (dir.Path / "page.pdf").string();
    printer.P->SetOutputFileName(pdf);

    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 300, 150);
    io.GetParams()->SetDpi(100);
    printer.P->SetTitle("Kelvor print test");
    printer.P->BeginDoc();
    io.PrintImage(nullptr, 1, 1, 1, 1, pxvpTOP, pxhpLEFT, pxsNORMAL, 0, 0, 1);
    printer.P->EndDoc();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(pdf + ".tmp")) << "the job was written under a temporary name and renamed";

    const TRun run = RunCommand(pdftoppm + " -r 600 " + pdf + " " + (dir.Path / "page").string());
    ASSERT_EQ(run.Code, 0) << run.Out;
    const TPage page = ReadPpm((dir.Path / "page-1.ppm").string());
    ASSERT_EQ(page.Width, 3000);
    ASSERT_EQ(page.Height, 2400);
    // 300 x 150 pixels at 100 dpi are 3 x 1.5 inches: 1800 x 900 device pixels from (600, 600); the
    // halves meet at 600 + 900. The reader maps PDF points back to pixels with rounding, which may blend
    // the one pixel at each edge: the probes keep 2 pixels from the edges, and the box of pixels inked
    // more than half lies within a pixel of the expected one.
    const struct {
        int X, Y;
        uint32_t Expected;
    } probes[] = {{597, 1000, White}, {1000, 597, White}, {602, 602, Red},     {1497, 1497, Red},
                  {1502, 602, Blue},  {2397, 1497, Blue}, {2402, 1000, White}, {1000, 1502, White},
                  {10, 10, White},    {2999, 2399, White}};
    for (const auto& p : probes)
        EXPECT_TRUE(Near(page.At(p.X, p.Y), p.Expected))
            << "(" << p.X << ", " << p.Y << "): " << std::hex << page.At(p.X, p.Y);
    int left = page.Width, top = page.Height, right = 0, bottom = 0;
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const uint32_t v = page.At(x, y);
            // Red and blue both lack green: more than half inked means green below 128.
            if (((v >> 8) & 0xFF) >= 128) continue;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
    EXPECT_NEAR(left, 600, 1);
    EXPECT_NEAR(top, 600, 1);
    EXPECT_NEAR(right, 2400, 1);
    EXPECT_NEAR(bottom, 1500, 1);
}

TEST(PxPrint, LayoutOnACanvasFollowsMarginsPositionAndSize) {
    // A 40 x 20 image at 100 dpi on a 4 x 3 inch page at 100 dpi (400 x 300 paper), 1-inch margins:
    // the room is 2 x 1 inches.
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 20);
    io.GetParams()->SetDpi(100);
    const struct {
        TPxVerticalPos V;
        TPxHorizontalPos H;
        TPxSize Size;
        double SpecW, SpecH;
        TRect Expected;
    } cases[] = {
        {pxvpTOP, pxhpLEFT, pxsNORMAL, 0, 0, TRect{100, 100, 140, 120}},
        {pxvpBOTTOM, pxhpRIGHT, pxsNORMAL, 0, 0, TRect{260, 180, 300, 200}},
        {pxvpCENTER, pxhpCENTER, pxsNORMAL, 0, 0, TRect{180, 140, 220, 160}},
        // Fit: the 2:1 image fills the 2 x 1 room exactly.
        {pxvpCENTER, pxhpCENTER, pxsFITTOPAGE, 0, 0, TRect{100, 100, 300, 200}},
        {pxvpTOP, pxhpLEFT, pxsFITTOPAGESTRETCH, 0, 0, TRect{100, 100, 300, 200}},
        {pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, 0.5, 0.25, TRect{100, 100, 150, 125}},
    };
    for (const auto& c : cases) {
        TPaper paper(400, 300);
        io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, 1, 1, 1, 1, c.V, c.H, c.Size, c.SpecW,
                        c.SpecH, 1);
        const TRect inked = paper.Inked();
        EXPECT_EQ(inked, c.Expected) << int(c.V) << " " << int(c.H) << " " << int(c.Size);
    }
}

TEST(PxPrint, FitToPageOfAWideImageOnATallPageIsCentredVertically) {
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 10);
    TPaper paper(300, 500);
    io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 3, 5, 0.5, 0.5, 0.5, 0.5, pxvpCENTER, pxhpCENTER,
                    pxsFITTOPAGE, 0, 0, 1);
    // The room is 2 x 4 inches; the 4:1 image fills its width (2 x 0.5 inches) in the middle.
    EXPECT_EQ(paper.Inked(), Box(50, 225, 250, 275));
}

TEST(PxPrint, NegativeMarginsCountAsZeroAndMarginsWiderThanThePageLeaveNoRoom) {
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 20);
    io.GetParams()->SetDpi(100);
    {
        // A negative left margin would push the image off the paper.
        TPaper paper(400, 300);
        io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, -1, -0.5, 0, 0, pxvpTOP, pxhpLEFT,
                        pxsNORMAL, 0, 0, 1);
        EXPECT_EQ(paper.Inked(), Box(0, 0, 40, 20));
    }
    {
        // Right-aligned with margins of 2.5 inches each on a 4-inch page: the room is empty (not -1
        // inch), so the image ends at the left margin.
        TPaper paper(400, 300);
        io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, 2.5, 0, 2.5, 0, pxvpTOP, pxhpRIGHT,
                        pxsNORMAL, 0, 0, 1);
        EXPECT_EQ(paper.Inked(), Box(210, 0, 250, 20));
    }
    {
        // Stretched or fitted into no room: nothing, and the print says why.
        for (TPxSize size : {pxsFITTOPAGESTRETCH, pxsFITTOPAGE}) {
            TPaper paper(400, 300);
            EXPECT_THROW(io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, 3, 1, 3, 1, pxvpTOP,
                                         pxhpLEFT, size, 0, 0, 1),
                         EInvalidOperation)
                << int(size);
            EXPECT_EQ(paper.Inked(), Box(0, 0, 0, 0)) << int(size);
        }
    }
}

TEST(PxPrint, AnEmptyImagePrintsNothing) {
    TPxImageIO io(nullptr);
    io.GetPxBitmap()->Allocate(0, 0, px24RGB);
    for (TPxSize size : {pxsNORMAL, pxsFITTOPAGE, pxsFITTOPAGESTRETCH, pxsSPECIFIEDSIZE}) {
        TPaper paper(400, 300);
        io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, 1, 1, 1, 1, pxvpCENTER, pxhpCENTER, size, 1,
                        1, 1);
        EXPECT_EQ(paper.Inked(), Box(0, 0, 0, 0)) << int(size);
    }
}

TEST(PxPrint, ZeroImageResolutionPrintsAtTheSystemResolution) {
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 48, 24);
    io.GetParams()->SetDpi(0);
    const int32_t sys = Pximageio::gSystemDPIX;
    ASSERT_GT(sys, 0);
    TPaper paper(600, 400);
    io.PrintImageEx(paper.Bitmap.GetCanvas(), 192, 192, 600.0 / 192, 400.0 / 192, 0, 0, 0, 0, pxvpTOP,
                    pxhpLEFT, pxsNORMAL, 0, 0, 1);
    EXPECT_EQ(paper.Inked(), Box(0, 0, int(192 * 48 / sys), int(192 * 24 / Pximageio::gSystemDPIY)));
}

TEST(PxPrint, PreviewOfA4800PixelPageWithin305IsScaledToAOneSixteenth) {
    TTestPrinter printer(600, 8, 8);
    ASSERT_EQ(printer.P->GetPageWidth(), 4800);
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 300, 150);
    io.GetParams()->SetDpi(100);
    TBitmap preview;
    io.PreviewPrintImage(&preview, 305, 305, nullptr, 1, 1, 1, 1, pxvpTOP, pxhpLEFT, pxsNORMAL, 0, 0, 1);
    ASSERT_EQ(preview.GetWidth(), 300);
    ASSERT_EQ(preview.GetHeight(), 300);
    EXPECT_EQ(preview.GetPixelFormat(), pf24bit);
    TCanvas* c = preview.GetCanvas();
    const auto rgb = [c](int X, int Y) {
        const COLORREF v = c->GetPixel(X, Y);
        return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    };
    // The preview's resolution is trunc(600 / 16) = 37 dpi: the image (3 x 1.5 inches) covers 111 x 55
    // pixels from (37, 37); the inverting margin frame runs along x = 37 over white (black) further down.
    EXPECT_EQ(rgb(0, 0), White);
    EXPECT_EQ(rgb(60, 60), Red);
    EXPECT_EQ(rgb(120, 60), Blue);
    EXPECT_EQ(rgb(150, 60), White);
    // The dashed frame: on the left margin line (x = 37) and the bottom one (y = 300 - 37 - 1) below and
    // beside the image, the dashes invert white paper to black, the gaps leave it white.
    const auto frameLine = [&](bool Vertical, int At) {
        int black = 0;
        for (int i = 100; i < 260; ++i) {
            const uint32_t v = Vertical ? rgb(At, i) : rgb(i, At);
            EXPECT_TRUE(v == 0 || v == White) << std::hex << v;
            black += v == 0;
        }
        return black;
    };
    EXPECT_GT(frameLine(true, 37), 80);
    EXPECT_GT(frameLine(false, 262), 80);
    EXPECT_EQ(frameLine(true, 36), 0);
    EXPECT_EQ(frameLine(false, 263), 0);
}

// The compact print dialog's preview of a picture asked far larger than the page shows the part on the
// page. Before, it made the whole enlarged picture (1000 inches: "Out of memory").
TEST(PxPrint, PreviewOfAPictureFarLargerThanThePageShowsThePage) {
    TTestPrinter printer(600, 8, 8);
    TPxImageIO io(nullptr);
    PaintPositions(io.GetPxBitmap(), 400, 200);
    TBitmap preview;
    io.PreviewPrintImage(&preview, 305, 305, nullptr, 1, 1, 1, 1, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, 1000,
                         1000, 1);
    ASSERT_EQ(preview.GetWidth(), 300);
    // At 37 dpi the picture starts at (37, 37) and is 37000 pixels a side; inside the margin frame it
    // covers the whole room.
    const TReplicated want{400, 200, 37, 37, 37000, 37000};
    TCanvas* c = preview.GetCanvas();
    for (int32_t y = 40; y < 260; y += 7)
        for (int32_t x = 40; x < 260; x += 7) {
            const COLORREF v = c->GetPixel(x, y);
            const uint32_t got = uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
            EXPECT_EQ(got, want.At(x, y)) << x << ", " << y;
        }
}

TEST(PxPrint, PrintErrorsAreRaisedAndLeaveNoFile) {
    TTempDir dir;
    TTestPrinter printer(100, 2, 2);
    EXPECT_THROW(printer.P->EndDoc(), EPrinter) << "no job runs";
    EXPECT_THROW(printer.P->NewPage(), EPrinter);
    const std::string pdf = (dir.Path / "missing" / "page.pdf").string();
    printer.P->SetOutputFileName(pdf);
    EXPECT_THROW(printer.P->BeginDoc(), EPrinter) << "the folder does not exist";
    EXPECT_FALSE(printer.P->GetPrinting());
    EXPECT_FALSE(fs::exists(pdf));

    // An abandoned job leaves nothing; settings cannot change inside a job.
    const std::string kept = (dir.Path / "kept.pdf").string();
    printer.P->SetOutputFileName(kept);
    printer.P->BeginDoc();
    EXPECT_THROW(printer.P->BeginDoc(), EPrinter);
    EXPECT_THROW(printer.P->SetResolution(300), EPrinter);
    printer.P->Abort();
    EXPECT_TRUE(printer.P->GetAborted());
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(kept + ".tmp"));
}

// A print at a size or place the device's coordinates cannot hold is refused with the reason, so that the
// job is abandoned and leaves no file. Before, it printed a blank page and reported success.
TEST(PxPrint, AnAbsurdPrintSizeIsRefusedWithTheReason) {
    TTempDir dir;
    TTestPrinter printer(600, 8, 10);
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 20);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double Margin, Width, Height;
        TPxVerticalPos V;
        const char* Reason;
    } cases[] = {
        {0, 1e300, 1e300, pxvpTOP, "A print of 1E300 x 1E300 inches at 0, 0 inches"},
        {0, 1, 1e300, pxvpCENTER, "A print of 1 x 1E300 inches at 0, -5E299 inches"},
        {0, 1e300, 1, pxvpCENTER, "A print of 1E300 x 1 inches at 0, 4.5 inches"},
        {0, 4e6, 1, pxvpTOP, "A print of 4000000 x 1 inches at 0, 0 inches"},
        {0, nan, 1, pxvpTOP, "A print of NAN x 1 inches at 0, 0 inches"},
        {1e300, 1, 1, pxvpTOP, "A print of 1 x 1 inches at 1E300, 1E300 inches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        const std::string pdf = (dir.Path / "page.pdf").string();
        printer.P->SetOutputFileName(pdf);
        printer.P->BeginDoc();
        try {
            io.PrintImage(nullptr, c.Margin, c.Margin, 0, 0, c.V, pxhpLEFT, pxsSPECIFIEDSIZE, c.Width,
                          c.Height, 1);
            ADD_FAILURE() << "printed";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), std::string(c.Reason) + " is beyond what a printer's page can place");
        }
        printer.P->Abort();
        EXPECT_FALSE(fs::exists(pdf));
    }
    // What a page can place still prints, however far it reaches past the page.
    TPaper paper(400, 300);
    io.PrintImageEx(paper.Bitmap.GetCanvas(), 600, 600, 4, 3, 0, 0, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE,
                    1e6, 1e6, 1);
    EXPECT_EQ(paper.Inked(), Box(0, 0, 400, 300));
}

// A print that would leave the page blank (a size of nothing, a negative one, one below a dot, margins
// that leave a fitted picture no room or put the picture off the page) is refused with the reason, so
// that the job is abandoned and leaves no file, as a size beyond the page's coordinates is. Before, each
// printed a blank page and reported success.
TEST(PxPrint, APrintThatWouldLeaveThePageBlankIsRefusedWithTheReason) {
    TTempDir dir;
    TTestPrinter printer(600, 8, 10);
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 20);
    io.GetParams()->SetDpi(100); // 0.4 x 0.2 inches at its own size
    const struct {
        double Left, Top, Right, Bottom;
        TPxVerticalPos V;
        TPxHorizontalPos H;
        TPxSize Size;
        double Width, Height;
        const char* Reason;
    } cases[] = {
        {0, 0, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, -3, -1,
         "A print of -3 x -1 inches at 0, 0 inches covers no dot of the page at 600 x 600 dots per inch"},
        {0, 0, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, 0, 0,
         "A print of 0 x 0 inches at 0, 0 inches covers no dot of the page at 600 x 600 dots per inch"},
        {0, 0, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, 1e-300, 1e-300,
         "A print of 1E-300 x 1E-300 inches at 0, 0 inches covers no dot of the page at 600 x 600 dots per "
         "inch"},
        {1, 1, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, 2, 0.001,
         "A print of 2 x 0.001 inches at 1, 1 inches covers no dot of the page at 600 x 600 dots per inch"},
        {9, 0, 0, 0, pxvpTOP, pxhpLEFT, pxsNORMAL, 0, 0,
         "A print of 0.4 x 0.2 inches at 9, 0 inches lies off a page of 8 x 10 inches"},
        {0, 12, 0, 0, pxvpCENTER, pxhpCENTER, pxsSPECIFIEDSIZE, 1, 1,
         "A print of 1 x 1 inches at 3.5, 11.5 inches lies off a page of 8 x 10 inches"},
        {0, 0, 10, 0, pxvpTOP, pxhpRIGHT, pxsNORMAL, 0, 0,
         "A print of 0.4 x 0.2 inches at -0.4, 0 inches lies off a page of 8 x 10 inches"},
        {4, 0, 4, 0, pxvpCENTER, pxhpCENTER, pxsFITTOPAGE, 0, 0,
         "Margins of 4, 0, 4, 0 inches leave no room on a page of 8 x 10 inches"},
        {0, 5, 0, 6, pxvpCENTER, pxhpCENTER, pxsFITTOPAGESTRETCH, 0, 0,
         "Margins of 0, 5, 0, 6 inches leave no room on a page of 8 x 10 inches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        const std::string pdf = (dir.Path / "page.pdf").string();
        printer.P->SetOutputFileName(pdf);
        printer.P->BeginDoc();
        try {
            io.PrintImage(nullptr, c.Left, c.Top, c.Right, c.Bottom, c.V, c.H, c.Size, c.Width, c.Height, 1);
            ADD_FAILURE() << "printed";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), c.Reason);
        }
        printer.P->Abort();
        EXPECT_FALSE(fs::exists(pdf));
    }
    // What covers a dot of the page still prints: a size of one dot, a picture reaching in from beyond
    // any edge, a picture stretched into margins that leave it a few dots of room.
    const struct {
        double X, Y, W, H;
        TRect Inked;
    } prints[] = {
        {1, 1, 0.012, 0.012, Box(100, 100, 101, 101)},
        {-0.395, -0.195, 0.4, 0.2, Box(0, 0, 1, 1)},
        {3.99, 2.99, 5, 5, Box(399, 299, 400, 300)},
    };
    for (const auto& p : prints) {
        TPaper paper(400, 300);
        io.PrintImagePosEx(paper.Bitmap.GetCanvas(), 100, 100, p.X, p.Y, p.W, p.H, 1);
        EXPECT_EQ(paper.Inked(), p.Inked) << p.X << ", " << p.Y;
    }
    TPaper paper(400, 300);
    io.PrintImageEx(paper.Bitmap.GetCanvas(), 100, 100, 4, 3, 1.5, 0, 2.4375, 0, pxvpTOP, pxhpLEFT,
                    pxsFITTOPAGESTRETCH, 0, 0, 1);
    EXPECT_EQ(paper.Inked(), Box(150, 0, 156, 300));
}

// The bounding box of every non-white pixel of the bitmap a canvas draws into (empty when it is blank),
// read in one piece.
TRect InkedOn(TCanvas* Canvas) {
    const HDC dc = Canvas->GetHandle();
    const auto bitmap = static_cast<HBITMAP>(Windows::GetCurrentObject(dc, OBJ_BITMAP));
    BITMAP bm{};
    if (Windows::GetObject(bitmap, sizeof bm, &bm) == 0) return TRect{};
    BITMAPINFO info{};
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(size_t(bm.bmWidth) * size_t(bm.bmHeight));
    if (Windows::GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), px.data(), &info, DIB_RGB_COLORS) == 0)
        return TRect{};
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < bm.bmHeight; ++y)
        for (int32_t x = 0; x < bm.bmWidth; ++x)
            if ((px[size_t(y) * size_t(bm.bmWidth) + size_t(x)] & 0xFFFFFF) != White) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Left == INT32_MAX ? TRect{} : r;
}

// Every way to print refuses a picture wholly off the page with the same reason and leaves the page
// blank, and prints one that reaches onto it however little: placed by its position (PrintImagePos,
// PrintImagePosEx on the printer and on a bitmap of the page's size) or by the margins (PrintImage,
// PrintImageEx; they count negative margins as 0, so they cannot place a picture before the page).
// The page is the one printed on, whatever page PrintImageEx is told to lay the picture out on.
// Before, PrintImagePos and PrintImagePosEx printed a blank page and reported success, and so did
// PrintImageEx told of a page larger than the printer's (a picture at 50, 50 inches of a page of 100 x
// 100), while it refused a picture on the printer's page but off a smaller page it was told of.
TEST(PxPrint, EveryWayToPrintRefusesAPictureOffThePage) {
    TTempDir dir;
    TTestPrinter printer(100, 8.5, 11); // a letter page
    TPxImageIO io(nullptr);
    PaintHalves(io.GetPxBitmap(), 40, 20);
    constexpr double W = 0.4, H = 0.2; // the picture's size in inches
    const struct {
        const char* Name;
        bool ByMargins;
        std::function<void(TCanvas*, double, double)> Print;
        bool OnPaper = false; // drawn on a bitmap of the page rather than on the printer
    } ways[] = {
        {"PrintImagePos", false, [&](TCanvas* C, double X, double Y) { io.PrintImagePos(C, X, Y, W, H, 1); }},
        {"PrintImagePosEx", false,
         [&](TCanvas* C, double X, double Y) { io.PrintImagePosEx(C, 100, 100, X, Y, W, H, 1); }},
        {"PrintImagePosEx on a bitmap", false,
         [&](TCanvas* C, double X, double Y) { io.PrintImagePosEx(C, 100, 100, X, Y, W, H, 1); }, true},
        {"PrintImage", true,
         [&](TCanvas*, double X, double Y) {
             io.PrintImage(nullptr, X, Y, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, W, H, 1);
         }},
        {"PrintImageEx", true,
         [&](TCanvas* C, double X, double Y) {
             io.PrintImageEx(C, 100, 100, 8.5, 11, X, Y, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, W, H, 1);
         }},
        {"PrintImageEx told of a larger page", true,
         [&](TCanvas* C, double X, double Y) {
             io.PrintImageEx(C, 100, 100, 100, 100, X, Y, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, W, H, 1);
         }},
        {"PrintImageEx told of a smaller page", true,
         [&](TCanvas* C, double X, double Y) {
             io.PrintImageEx(C, 100, 100, 1, 1, X, Y, 0, 0, pxvpTOP, pxhpLEFT, pxsSPECIFIEDSIZE, W, H, 1);
         }},
    };
    // Where the picture goes, and the dots of the page it inks (none: refused).
    const struct {
        double X, Y;
        TRect Inked;
    } places[] = {
        {100, 100, {}},
        {50, 50, {}},
        {-10, -10, {}},
        {8.6, 0, {}},
        {8.5, 0, {}},  // its first column one past the last of the page
        {0, 11, {}},   // its first row one past the last
        {-0.4, 0, {}}, // ending where the page begins
        {0, -0.2, {}},
        {0, 0, Box(0, 0, 40, 20)},
        {-0.2, -0.1, Box(0, 0, 20, 10)},
        {-0.39, -0.19, Box(0, 0, 1, 1)},
        {8.3, 10.9, Box(830, 1090, 850, 1100)},
        {8.1, 10.8, Box(810, 1080, 850, 1100)}, // flush with the page's corner
        {8.49, 10.99, Box(849, 1099, 850, 1100)},
    };
    for (const auto& w : ways)
        for (const auto& p : places) {
            if (w.ByMargins && (p.X < 0 || p.Y < 0)) continue;
            SCOPED_TRACE(std::string(w.Name) + " at " + Sysutils::FloatToStr(p.X) + ", " +
                         Sysutils::FloatToStr(p.Y));
            printer.P->SetOutputFileName((dir.Path / "page.pdf").string());
            printer.P->BeginDoc();
            TPaper paper(850, 1100);
            TCanvas* canvas = w.OnPaper ? paper.Bitmap.GetCanvas() : printer.P->GetCanvas();
            const bool off = p.Inked.Right == 0;
            try {
                w.Print(canvas, p.X, p.Y);
                EXPECT_FALSE(off) << "printed";
            } catch (const EInvalidOperation& e) {
                EXPECT_TRUE(off) << e.Message();
                EXPECT_EQ(e.Message(), "A print of 0.4 x 0.2 inches at " + Sysutils::FloatToStr(p.X) + ", " +
                                           Sysutils::FloatToStr(p.Y) +
                                           " inches lies off a page of 8.5 x 11 inches");
            }
            EXPECT_EQ(InkedOn(canvas), p.Inked);
            printer.P->Abort();
        }
}

TEST(PxPrint, PrinterCanvasAnswersThePageAndResolution) {
    TTestPrinter printer(600, 4, 3);
    const HDC dc = printer.P->GetCanvas()->GetHandle();
    EXPECT_EQ(Windows::GetDeviceCaps(dc, HORZRES), 2400);
    EXPECT_EQ(Windows::GetDeviceCaps(dc, VERTRES), 1800);
    EXPECT_EQ(Windows::GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(Windows::GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(Windows::GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
}

TEST(PxPrint, DialogTypeOutsideTheEnumerationAnswersFalse) {
    TPxImageIO io(nullptr);
    EXPECT_FALSE(io.DoPrintPreviewDialog(TPxDialogType(7), "x"));
}

} // namespace pximageio_print_test
