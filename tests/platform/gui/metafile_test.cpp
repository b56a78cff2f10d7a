// TMetafile: what a file's header says of the picture's size and units, damaged and hostile files
// refused or their bad records skipped, the picture as a graphic of canvases and pictures, and the
// pixels of what it draws where no outside renderer can judge (palette colours, paper, placement).
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/metafile_builder.h"
#include "tests/platform/gui/metafile_paper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace metafile_test {

using namespace Mftest;

std::unique_ptr<TMetafile> Loaded(const std::vector<uint8_t>& Bytes) {
    auto m = std::make_unique<TMetafile>();
    m->LoadFromBytes(Bytes.data(), Bytes.size());
    return m;
}

using Mfpaper::Paper;

TColor Pixel(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

// ---------------------------------------------------------------------------------------------------
// Size and units

TEST(MetafileFile, SizeAndUnitsComeFromTheHeader) {
    struct TRow {
        const char* What;
        std::vector<uint8_t> Bytes;
        int Width, Height, MMWidth, MMHeight, Inch;
        bool Enhanced;
    };
    const std::vector<TRow> rows = {
        {"placeable, 96 units an inch", TWmfBuilder(0, 0, 200, 100).Bytes(), 200, 100, 5292, 2646, 96, false},
        {"placeable in twips", TWmfBuilder(0, 0, 2880, 1440, 1440).Bytes(), 192, 96, 5080, 2540, 1440, false},
        {"placeable, box given right to left", TWmfBuilder(300, 0, 100, 50).Bytes(), 200, 50, 5292, 1323, 96,
         false},
        {"plain, sized by its window", TWmfBuilder(0, 0, 1, 1, 96, false).Window(10, 20, 300, 150).Bytes(),
         300, 150, 7938, 3969, 96, false},
        {"plain, sized by what it draws",
         TWmfBuilder(0, 0, 1, 1, 96, false).Rectangle(10, 20, 70, 60).Bytes(), 60, 40, 1588, 1058, 96, false},
        {"enhanced", TEmfBuilder(200, 100).Bytes(), 200, 100, 5292, 2646, 0, true},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.What);
        auto m = Loaded(r.Bytes);
        EXPECT_FALSE(m->GetEmpty());
        EXPECT_EQ(m->GetWidth(), r.Width);
        EXPECT_EQ(m->GetHeight(), r.Height);
        EXPECT_EQ(m->GetMMWidth(), r.MMWidth);
        EXPECT_EQ(m->GetMMHeight(), r.MMHeight);
        EXPECT_EQ(m->GetInch(), r.Inch);
        EXPECT_EQ(m->GetEnhanced(), r.Enhanced);
        EXPECT_TRUE(m->GetTransparent()) << "a metafile draws only what its records draw";
    }
}

// A plain metafile (no placeable header) that sets no window and holds only text is sized by the text's
// cell, as its font and alignment place it, and draws it: its records are valid, so it is no damaged file.
TEST(MetafileFile, APlainMetafileOfTextAloneIsSizedByItsText) {
    constexpr uint16_t META_SETTEXTALIGN = 0x012E;
    for (const uint16_t align : {0, 6 /* centred */, 24 /* baseline */}) {
        SCOPED_TRACE(align);
        TWmfBuilder b(0, 0, 1, 1, 96, false);
        b.Select(b.Font(-20, 400, "Arial")).Record(META_SETTEXTALIGN, {align}).TextOut(200, 100, "Kelvor text");
        std::unique_ptr<TMetafile> m;
        ASSERT_NO_THROW(m = Loaded(b.Bytes()));
        EXPECT_GE(m->GetWidth(), 70) << "about the width of eleven letters of 20 units";
        EXPECT_LE(m->GetWidth(), 160);
        EXPECT_GE(m->GetHeight(), 16);
        EXPECT_LE(m->GetHeight(), 30);
        TBitmap out;
        Paper(out, m->GetWidth(), m->GetHeight(), clWhite);
        out.GetCanvas()->Draw(0, 0, m.get());
        int ink = 0;
        for (int y = 0; y < m->GetHeight(); ++y)
            for (int x = 0; x < m->GetWidth(); ++x)
                ink += Pixel(out, x, y) == clBlack;
        EXPECT_GT(ink, 100) << "the text is drawn inside the picture";
    }
}

TEST(MetafileFile, SizesSetInPixelsOrUnits) {
    auto m = Loaded(TWmfBuilder(0, 0, 2880, 1440, 1440).Bytes());
    m->SetInch(2880);
    EXPECT_EQ(m->GetWidth(), 96) << "the same units, twice as many to an inch";
    EXPECT_EQ(m->GetMMWidth(), 2540);
    m->SetWidth(400);
    EXPECT_EQ(m->GetWidth(), 400);
    EXPECT_EQ(m->GetMMWidth(), 10583);
    m->SetMMHeight(2540);
    EXPECT_EQ(m->GetHeight(), 96);
    auto e = Loaded(TEmfBuilder(200, 100).Bytes());
    e->SetInch(600);
    EXPECT_EQ(e->GetInch(), 0) << "an enhanced metafile has no logical inch";
}

// Every file kept under tests/data/malformed/metafile is refused with the graphic error, and a
// metafile that refuses one keeps what it held.
TEST(MetafileFile, DamagedFilesAreRefused) {
    const auto dir = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/metafile";
    const std::vector<uint8_t> good = TWmfBuilder(0, 0, 200, 100).Bytes();
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto m = Loaded(good);
        try {
            m->LoadFromBytes(data.data(), data.size());
            ADD_FAILURE() << e.path() << " was read";
        } catch (const EInvalidGraphic& x) {
            EXPECT_EQ(x.Message().rfind(Metafile::InvalidMetafile, 0), 0u) << x.Message();
        }
        EXPECT_EQ(m->GetWidth(), 200) << e.path();
        ++files;
    }
    EXPECT_GE(files, 10);
    TMetafile m;
    EXPECT_THROW(m.LoadFromBytes(nullptr, 0), EInvalidGraphic);
    EXPECT_TRUE(m.GetEmpty());
}

TEST(MetafileFile, StreamsPicturesAndCopies) {
    const std::vector<uint8_t> bytes = TEmfBuilder(120, 60).Page(0x0000FF).Bytes();
    TMemoryStream s;
    s.WriteBuffer("junk", 4);
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(4);
    TMetafile m;
    m.LoadFromStream(&s);
    EXPECT_EQ(m.GetWidth(), 120);
    TMemoryStream out;
    m.SaveToStream(&out);
    ASSERT_EQ(size_t(out.GetSize()), bytes.size());
    EXPECT_EQ(std::memcmp(out.GetMemory(), bytes.data(), bytes.size()), 0) << "written as it was read";
    TMetafile copy;
    copy.Assign(&m);
    EXPECT_EQ(copy.GetHeight(), 60);
    EXPECT_TRUE(copy.GetEnhanced());

    // Pictures open metafiles by their extension.
    const auto file =
        std::filesystem::temp_directory_path() / ("kelvor-picture-" + std::to_string(getpid()) + ".emf");
    WriteFile(file.string(), bytes);
    TPicture p;
    p.LoadFromFile(file.string());
    std::filesystem::remove(file);
    ASSERT_NE(dynamic_cast<TMetafile*>(p.GetGraphic()), nullptr);
    EXPECT_EQ(p.GetWidth(), 120);
}

// ---------------------------------------------------------------------------------------------------
// Drawing

constexpr uint16_t META_SELECTPALETTE = 0x0234, META_REALIZEPALETTE = 0x0035, META_SETTEXTCOLOR = 0x0209;

// Drawn at its own size, a full-frame rectangle (outlined in its own colour, since a rectangle
// without an outline leaves out its right and bottom edges) covers exactly the picture's pixels;
// stretched, it covers exactly the rectangle it is stretched to.
TEST(MetafileDraw, ThePictureFillsItsRectangle) {
    TWmfBuilder b(0, 0, 40, 20);
    b.Window(0, 0, 40, 20).Select(b.Pen(0, 0, 0x0000FF)).Select(b.Brush(0, 0x0000FF)).Rectangle(0, 0, 40, 20);
    auto m = Loaded(b.Bytes());
    TBitmap out;
    Paper(out, 100, 60, clWhite);
    out.GetCanvas()->Draw(5, 7, m.get());
    for (auto [x, y, inside] : {std::tuple{5, 7, true},
                                {44, 26, true},
                                {4, 7, false},
                                {45, 26, false},
                                {44, 27, false},
                                {5, 6, false}})
        EXPECT_EQ(Pixel(out, x, y), inside ? clRed : clWhite) << x << "," << y;
    Paper(out, 100, 60, clWhite);
    out.GetCanvas()->StretchDraw(TRect{10, 10, 90, 50}, m.get());
    for (auto [x, y, inside] :
         {std::tuple{10, 10, true}, {89, 49, true}, {9, 10, false}, {90, 49, false}, {89, 50, false}})
        EXPECT_EQ(Pixel(out, x, y), inside ? clRed : clWhite) << x << "," << y;
}

// Colours named by palette index take the entry of the palette selected when they draw; an opaque
// metafile first lays its white paper, a transparent one leaves what is under it.
TEST(MetafileDraw, PaletteColoursAndPaper) {
    TWmfBuilder b(0, 0, 40, 20);
    b.Window(0, 0, 40, 20);
    const int pal = b.Palette({0x000000, 0x00FF00, 0xFF0000});
    b.Record(META_SELECTPALETTE, {pal}).Record(META_REALIZEPALETTE, {});
    b.Select(b.Pen(5, 0, 0)).Select(b.Brush(0, 0x01000002));
    b.Rectangle(0, 0, 20, 20);
    b.Select(b.Brush(0, 0x01000001));
    b.Rectangle(20, 0, 30, 20);
    auto m = Loaded(b.Bytes());
    TBitmap out;
    Paper(out, 40, 20, clYellow);
    out.GetCanvas()->Draw(0, 0, m.get());
    EXPECT_EQ(Pixel(out, 5, 5), clBlue);
    EXPECT_EQ(Pixel(out, 25, 5), clLime);
    EXPECT_EQ(Pixel(out, 35, 5), clYellow) << "transparent: the page shows through";
    m->SetTransparent(false);
    EXPECT_FALSE(m->GetTransparent());
    out.GetCanvas()->Draw(0, 0, m.get());
    EXPECT_EQ(Pixel(out, 35, 5), clWhite) << "opaque: the picture's paper";
    EXPECT_EQ(Pixel(out, 5, 5), clBlue);
}

// An isotropic window takes the smaller of the two scales its viewport asks for, on both axes; an
// anisotropic one takes each.
TEST(MetafileDraw, IsotropicAndAnisotropicWindows) {
    for (const int mode : {7, 8}) {
        SCOPED_TRACE(mode);
        TEmfBuilder b(100, 100);
        b.Ints(17, {mode}).Ints(9, {100, 100}).Ints(11, {100, 50}).Ints(10, {-20, 0});
        b.Select(0x80000008u).Select(b.Brush(0, 0x0000FF)).Ints(43, {0, 0, 100, 100});
        auto m = Loaded(b.Bytes());
        TBitmap out;
        Paper(out, 100, 100, clWhite);
        out.GetCanvas()->Draw(0, 0, m.get());
        // Window x 0..100 lands at (x + 20) times the x scale, y 0..100 at y times the y scale: a half
        // both ways when isotropic, 1 and a half when anisotropic.
        const int left = mode == 7 ? 10 : 20, right = mode == 7 ? 60 : 120, bottom = 50;
        EXPECT_EQ(Pixel(out, left + 1, 1), clRed);
        EXPECT_EQ(Pixel(out, left - 1, 1), clWhite);
        EXPECT_EQ(Pixel(out, std::min(right, 100) - 2, bottom - 2), clRed);
        EXPECT_EQ(Pixel(out, left + 5, bottom + 1), clWhite);
        if (right < 100) {
            EXPECT_EQ(Pixel(out, right + 1, 10), clWhite);
        }
    }
}

// Text in the metafile's colour at its reference point, in ANSI and wide forms.
TEST(MetafileDraw, TextAtItsReferencePoint) {
    TWmfBuilder w(0, 0, 100, 40);
    w.Window(0, 0, 100, 40).Select(w.Font(-20, 700, "Arial")).Colour(META_SETTEXTCOLOR, 0x0000FF);
    w.Record(0x0102, {1}).TextOut(50, 10, "II");
    TEmfBuilder e(100, 40);
    e.Select(e.Font(-20, 700, u"Arial")).Ints(24, {0x0000FF}).Ints(18, {1}).TextW(50, 10, u"II");
    for (const auto& bytes : {w.Bytes(), e.Bytes()}) {
        auto m = Loaded(bytes);
        TBitmap out;
        Paper(out, 100, 40, clWhite);
        out.GetCanvas()->Draw(0, 0, m.get());
        int left = 100, top = 40, bottom = -1, red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                if (Pixel(out, x, y) == clRed) {
                    left = std::min(left, x), top = std::min(top, y), bottom = std::max(bottom, y);
                    ++red;
                }
        EXPECT_GT(red, 40);
        EXPECT_NEAR(left, 52, 3) << "the text starts at its reference point";
        EXPECT_GE(top, 10) << "the reference point is the top of the text's cell";
        EXPECT_LE(bottom, 32);
    }
}

// Text is drawn along its escapement, in Windows and enhanced metafiles alike, at every angle: the ink
// of a long word runs from its reference point in the escapement's direction (counter-clockwise from
// the x axis on the picture).
TEST(MetafileDraw, TextRunsAlongItsEscapement) {
    constexpr uint16_t META_SETTEXTALIGN = 0x012E;
    for (const int tenths : {0, 300, 900, 1350, 2250, 2700, 3300}) {
        SCOPED_TRACE(tenths);
        TWmfBuilder w(0, 0, 200, 200);
        w.Window(0, 0, 200, 200).Select(w.Font(-16, 700, "Arial", tenths)).Record(META_SETTEXTALIGN, {24});
        w.TextOut(100, 100, "HHHHHHHHHH");
        TEmfBuilder e(200, 200);
        e.Select(e.Font(-16, 700, u"Arial", tenths)).Ints(22, {24}).TextW(100, 100, u"HHHHHHHHHH");
        for (const auto& [name, bytes] : {std::pair{"WMF", w.Bytes()}, std::pair{"EMF", e.Bytes()}}) {
            SCOPED_TRACE(name);
            auto m = Loaded(bytes);
            TBitmap out;
            Paper(out, 200, 200, clWhite);
            out.GetCanvas()->Draw(0, 0, m.get());
            // The ink's centre and its principal direction.
            double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (Pixel(out, x, y) == clBlack) {
                        const double dx = x + 0.5 - 100, dy = 100 - (y + 0.5);
                        n += 1, sx += dx, sy += dy, sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
                    }
            ASSERT_GT(n, 150) << "the text is drawn";
            const double cx = sx / n, cy = sy / n;
            const double vxx = sxx / n - cx * cx, vyy = syy / n - cy * cy, vxy = sxy / n - cx * cy;
            double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / M_PI;
            // The axis points the way the text runs from its reference point.
            if (std::cos((axis - std::atan2(cy, cx) * 180 / M_PI) * M_PI / 180) < 0) axis += 180;
            const double want = tenths / 10.0;
            const double off = std::remainder(axis - want, 360.0);
            EXPECT_LT(std::abs(off), 6) << "drawn at " << axis << " degrees";
            EXPECT_LT(std::hypot(cx, cy), 80) << "the text starts at its reference point";
            EXPECT_GT(std::hypot(cx, cy), 20);
        }
    }
}

// Text alignment places the text around its reference point; an opaque background fills the text's
// cell with the background colour.
TEST(MetafileDraw, TextAlignmentAndBackground) {
    constexpr uint16_t META_SETTEXTALIGN = 0x012E, META_SETBKCOLOR = 0x0201, META_SETBKMODE = 0x0102;
    struct TRow {
        uint16_t Align;
        bool LeftOfPoint, AbovePoint;
    };
    for (const TRow& r :
         {TRow{0, false, false}, TRow{2, true, false}, TRow{8, false, true}, TRow{10, true, true}}) {
        SCOPED_TRACE(r.Align);
        TWmfBuilder w(0, 0, 100, 60);
        w.Window(0, 0, 100, 60).Select(w.Font(-16, 400, "Arial")).Colour(META_SETTEXTCOLOR, 0x0000FF);
        w.Colour(META_SETBKCOLOR, 0x00FF00).Record(META_SETBKMODE, {2}).Record(META_SETTEXTALIGN, {r.Align});
        w.TextOut(50, 30, "HH");
        auto m = Loaded(w.Bytes());
        TBitmap out;
        Paper(out, 100, 60, clWhite);
        out.GetCanvas()->Draw(0, 0, m.get());
        int left = 100, right = -1, top = 60, bottom = -1, lime = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const TColor c = Pixel(out, x, y);
                if (c == clWhite) continue;
                lime += c == clLime;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_GT(lime, 50) << "the cell behind the text is the background colour";
        EXPECT_EQ(right < 50, r.LeftOfPoint) << left << ".." << right;
        EXPECT_EQ(left >= 50, !r.LeftOfPoint);
        EXPECT_EQ(bottom < 30, r.AbovePoint) << top << ".." << bottom;
        EXPECT_EQ(top >= 30, !r.AbovePoint);
    }
}

// The bitmap records put a 2 x 2 chart (red, lime over blue, yellow) where they say, at its own size
// or stretched.
TEST(MetafileDraw, BitmapRecordsPlaceTheirPictures) {
    const std::vector<uint8_t> chart = PackedDib24(2, 2, [](int x, int y) {
        static const uint32_t c[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
        return c[y * 2 + x];
    });
    const std::vector<uint8_t> header(chart.begin(), chart.begin() + 40),
        bits(chart.begin() + 40, chart.end());
    constexpr uint32_t SrcCopy = 0x00CC0020;
    TWmfBuilder w(0, 0, 40, 40);
    w.Window(0, 0, 40, 40);
    w.Record(0x0940, {0x0020, 0x00CC, 0, 0, 2, 2, 4, 4}, chart);          // DIBBITBLT
    w.Record(0x0B41, {0x0020, 0x00CC, 2, 2, 0, 0, 20, 20, 0, 10}, chart); // DIBSTRETCHBLT
    w.Record(0x0D33, {0, 2, 0, 0, 0, 2, 2, 30, 4}, chart);                // SETDIBTODEV
    TEmfBuilder e(40, 40);
    const auto blt = [&](uint32_t Type, int X, int Y, int W, int H) {
        TBytes p;
        p.I32(0).I32(0).I32(40).I32(40).I32(X).I32(Y).I32(W).I32(H).U32(SrcCopy).I32(0).I32(0);
        p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0xFFFFFF).U32(0);
        const uint32_t fixed = Type == 77 ? 108 : 100;
        p.U32(fixed).U32(40).U32(fixed + 40).U32(uint32_t(bits.size()));
        if (Type == 77) p.I32(2).I32(2);
        p.Add(header).Add(bits);
        e.Record(Type, p.B);
    };
    blt(76, 4, 4, 2, 2);    // BITBLT
    blt(77, 10, 0, 20, 20); // STRETCHBLT
    TBytes d;
    d.I32(0).I32(0).I32(40).I32(40).I32(4).I32(30).I32(0).I32(0).I32(2).I32(2);
    d.U32(76).U32(40).U32(116).U32(uint32_t(bits.size())).U32(0).U32(0).U32(2).Add(header).Add(bits);
    e.Record(80, d.B); // SETDIBITSTODEVICE
    for (const auto& bytes : {w.Bytes(), e.Bytes()}) {
        auto m = Loaded(bytes);
        TBitmap out;
        Paper(out, 40, 40, clWhite);
        out.GetCanvas()->Draw(0, 0, m.get());
        for (auto [x, y, colour] : {std::tuple{4, 4, clRed},
                                    {5, 4, clLime},
                                    {4, 5, clBlue},
                                    {5, 5, clYellow},
                                    {6, 6, clWhite},
                                    {10, 0, clRed},
                                    {29, 0, clLime},
                                    {10, 19, clBlue},
                                    {29, 19, clYellow},
                                    {30, 10, clWhite},
                                    {4, 30, clRed},
                                    {5, 31, clYellow}})
            EXPECT_EQ(Pixel(out, x, y), colour) << x << "," << y;
    }
}

// Records whose counts, offsets or indexes point past what they hold are skipped, and so is a record
// of a kind the player does not know; the records after them still draw.
TEST(MetafileDraw, HostileRecordsAreSkipped) {
    struct TRow {
        const char* What;
        std::function<void(TWmfBuilder&)> Wmf;
        std::function<void(TEmfBuilder&)> Emf;
    };
    const std::vector<TRow> rows = {
        {"a kind of record not known",
         [](TWmfBuilder& b) {
             b.Record(0x0999, {1, 2, 3});
         },
         [](TEmfBuilder& b) {
             b.Ints(250, {1, 2, 3});
         }},
        {"more points than the record holds",
         [](TWmfBuilder& b) {
             b.Record(0x0324, {30000, 1, 2, 3, 4});
         },
         [](TEmfBuilder& b) {
             b.Ints(3, {0, 0, 10, 10, 0x7FFFFFFF, 1, 2});
         }},
        {"figure counts past the points",
         [](TWmfBuilder& b) {
             b.Record(0x0538, {2, 40000, 40000, 1, 2});
         },
         [](TEmfBuilder& b) {
             b.Ints(8, {0, 0, 10, 10, 2, 4, -1, 5, 1, 2});
         }},
        {"objects that were never made",
         [](TWmfBuilder& b) {
             b.Record(0x012D, {900}).Record(0x01F0, {7000}).Record(0x0228, {3, 4});
         },
         [](TEmfBuilder& b) { b.Ints(37, {900}).Ints(40, {123456}).Ints(37, {int32_t(0x800000FF)}); }},
        {"restoring states never saved",
         [](TWmfBuilder& b) { b.Record(0x0127, {-1000}).Record(0x0127, {5}); },
         [](TEmfBuilder& b) { b.Ints(34, {-1000}).Ints(34, {7}); }},
        {"a bitmap larger than its bytes",
         [](TWmfBuilder& b) {
             b.Record(0x0F43, {0x0020, 0x00CC, 0, 10, 10, 0, 0, 10, 10, 0, 0},
                      TBytes()
                          .U32(40)
                          .I32(30000)
                          .I32(30000)
                          .U16(1)
                          .U16(24)
                          .U32(0)
                          .U32(0)
                          .I32(0)
                          .I32(0)
                          .U32(0)
                          .U32(0)
                          .B);
         },
         [](TEmfBuilder& b) {
             b.Ints(81, {0,   0,       10, 10,         0,  0,  0,  0,     10,    10,         80, 40,
                         120, 1 << 30, 0,  0x00CC0020, 10, 10, 40, 30000, 30000, 0x00180001, 0});
         }},
        {"text whose characters lie past the record",
         [](TWmfBuilder& b) {
             b.Record(0x0521, {30000, 0x4141});
         },
         [](TEmfBuilder& b) {
             b.Ints(84, {0, 0, 10, 10, 1, 0, 0, 0, 0, 50000, 1 << 30, 0, 0, 0, 10, 10, 0});
         }},
        {"a region of more scans than bytes",
         [](TWmfBuilder& b) {
             b.Record(0x06FF, {0, 6, 0, 0, 40, 30000, 4, 0, 0, 10, 10});
         },
         [](TEmfBuilder& b) {
             b.Ints(71, {0, 0, 10, 10, 48, 1, 32, 1, 1 << 28, 0, 0, 0, 10, 10});
         }},
        {"a path closed that was never begun", [](TWmfBuilder&) {},
         [](TEmfBuilder& b) {
             b.Record(61).Ints(62, {0, 0, 10, 10}).Ints(67, {1});
         }},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.What);
        TWmfBuilder w(0, 0, 20, 20);
        w.Window(0, 0, 20, 20).Select(w.Pen(5, 0, 0)).Select(w.Brush(0, 0x0000FF));
        r.Wmf(w);
        w.Rectangle(0, 0, 20, 20);
        TEmfBuilder e(20, 20);
        e.Select(0x80000008u).Select(e.Brush(0, 0x0000FF));
        r.Emf(e);
        e.Ints(43, {0, 0, 20, 20});
        for (const auto& bytes : {w.Bytes(), e.Bytes()}) {
            auto m = Loaded(bytes);
            TBitmap out;
            Paper(out, 20, 20, clWhite);
            out.GetCanvas()->Draw(0, 0, m.get());
            EXPECT_EQ(Pixel(out, 10, 10), clRed) << "the rectangle after the bad record";
        }
    }
}

} // namespace metafile_test
