// DIB-section and work bitmaps, the pixel store's DIB copies, packed DIBs (built, decoded, refused),
// bit runs, framework-bitmap copies, polygon copies and YUV frames.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_yuv.h"
#include "imaging/core/pxutils.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pximageproc_dib_test {

using namespace Pximageproc;

namespace {

// A packed DIB assembled by hand: header, colour table (or masks), then Rows bytes.
std::vector<uint8_t> MakeDib(int32_t W, int32_t H, int32_t Bits, uint32_t Compression,
                             const std::vector<uint32_t>& Table, const std::vector<uint8_t>& Rows) {
    BITMAPINFOHEADER h;
    h.biWidth = W;
    h.biHeight = H;
    h.biBitCount = WORD(Bits);
    h.biCompression = Compression;
    h.biClrUsed = Compression == BI_BITFIELDS ? 0 : DWORD(Table.size());
    std::vector<uint8_t> d(sizeof h);
    std::memcpy(d.data(), &h, sizeof h);
    for (uint32_t v : Table)
        for (int i = 0; i < 4; ++i)
            d.push_back(uint8_t(v >> (8 * i)));
    d.insert(d.end(), Rows.begin(), Rows.end());
    return d;
}

// The same in a global block, freed with the object.
class TGlobalDib {
public:
    explicit TGlobalDib(const std::vector<uint8_t>& Bytes) {
        FHandle = Windows::GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
        if (!Bytes.empty()) std::memcpy(Windows::GlobalLock(FHandle), Bytes.data(), Bytes.size());
        Windows::GlobalUnlock(FHandle);
    }
    explicit TGlobalDib(HGLOBAL H) : FHandle(H) {}
    ~TGlobalDib() { Windows::GlobalFree(FHandle); }
    TGlobalDib(const TGlobalDib&) = delete;
    TGlobalDib& operator=(const TGlobalDib&) = delete;
    HGLOBAL Get() const { return FHandle; }
    std::vector<uint8_t> Bytes() const {
        auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(FHandle));
        std::vector<uint8_t> r(p, p + Windows::GlobalSize(FHandle));
        Windows::GlobalUnlock(FHandle);
        return r;
    }

private:
    HGLOBAL FHandle = nullptr;
};

void FillCoordinates(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x * y)});
}

// ---------------------------------------------------------------------------------------------------

TEST(PxDibbitmap, AllocationRowsAndCopies) {
    TPxDibbitmap d;
    d.Allocate(10, 5, px8g);
    EXPECT_EQ(d.GetPixelFormat(), pxnull);
    EXPECT_EQ(d.GetBits(), nullptr);
    d.Allocate(5, 2, px24RGB);
    EXPECT_EQ(d.GetPixelFormat(), px24RGB);
    EXPECT_EQ(d.GetRowLen(), 16);
    EXPECT_EQ(d.GetScanLine(0), d.GetBits() + 16);
    ASSERT_NE(d.GetHDC(), nullptr);
    // The DC draws into the bits.
    Windows::SetPixel(d.GetHDC(), 1, 0, RGB(10, 20, 30));
    EXPECT_EQ(static_cast<TRGB*>(d.GetScanLine(0))[1], (TRGB{30, 20, 10}));
    TPxDibbitmap copy;
    copy.Assign(&d);
    EXPECT_EQ(static_cast<TRGB*>(copy.GetScanLine(0))[1], (TRGB{30, 20, 10}));
    TBitmap fb;
    d.CopyToTBitmap(&fb);
    EXPECT_EQ(fb.GetPixelFormat(), pf24bit);
    EXPECT_EQ(static_cast<TRGB*>(fb.ScanLine(0))[1], (TRGB{30, 20, 10}));
    // 1 bit: black for 0, white for 1.
    TPxDibbitmap mono;
    mono.AllocateBits(9, 3, 1);
    EXPECT_EQ(mono.GetPixelFormat(), px1g);
    EXPECT_EQ(mono.GetRowLen(), 4);
    Windows::SetPixel(mono.GetHDC(), 8, 2, RGB(255, 255, 255));
    EXPECT_EQ(static_cast<uint8_t*>(mono.GetScanLine(2))[1], 0x80);
    int before = Gdi::ObjectCount();
    mono.FreeBits();
    EXPECT_LT(Gdi::ObjectCount(), before);
    EXPECT_EQ(mono.GetWidth(), 0);
}

TEST(PxWorkBitmap, TypedAddressesAndKeptBlocks) {
    TPxWorkBitmap w(4, 3, 64);
    EXPECT_EQ(w.GetRowLen(), 32);
    // Row 0 is the last row in memory.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(w.GetPDouble(0, 1)), w.GetData() + 2 * 32 + 8);
    *w.GetPDouble(0, 1) = 2.5;
    w.AllocateBits(4, 3, 64);
    EXPECT_EQ(*w.GetPDouble(0, 1), 2.5);
    w.AllocateBits(8, 1, 1);
    EXPECT_EQ(w.GetRowLen(), 4);
    *w.GetPByte(0, 0) = 0;
    w.SetBit(0, 1, true);
    w.SetBit(0, 7, true);
    EXPECT_EQ(*w.GetPByte(0, 0), 0x41);
    w.SetBit(0, 1, false);
    EXPECT_EQ(*w.GetPByte(0, 0), 0x01);
    w.FreeBits();
    EXPECT_EQ(w.GetData(), nullptr);
}

TEST(PxDibCopies, PixelStoreToAndFromDibSections) {
    TPxBitmap src;
    FillCoordinates(src, 7, 5);
    TPxDibbitmap d;
    d.AllocateBits(4, 3, 24);
    src.CopyToTDibBitmap(&d, 2, 1, 10, 10);
    EXPECT_EQ(static_cast<TRGB*>(d.GetScanLine(0))[0], (TRGB{2, 1, 2}));
    EXPECT_EQ(static_cast<TRGB*>(d.GetScanLine(2))[3], (TRGB{5, 3, 15}));
    TPxBitmap back;
    back.CopyFromTDibBitmap(&d);
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_EQ(back.GetPixels_ie24RGB(3, 2), (TRGB{5, 3, 15}));
    // Merged at (5, 4): clipped to the image.
    src.MergeFromTDibBitmap(&d, 5, 4);
    EXPECT_EQ(src.GetPixels_ie24RGB(6, 4), (TRGB{3, 1, 3}));
    EXPECT_EQ(src.GetPixels_ie24RGB(4, 4), (TRGB{4, 4, 16}));
    src.CheckIntegrity();
    // 1-bit runs at bit offsets.
    TPxBitmap bw;
    bw.Allocate(20, 2, px1g);
    bw.SetPixels_ie1g(13, 1, true);
    TPxDibbitmap m;
    m.AllocateBits(8, 2, 1);
    bw.CopyToTDibBitmap(&m, 10, 0, 8, 2);
    EXPECT_EQ(static_cast<uint8_t*>(m.GetScanLine(1))[0], 0x10);
    TPxBitmap bw2;
    bw2.Allocate(12, 2, px1g);
    bw2.MergeFromTDibBitmap(&m, 5, 0);
    EXPECT_TRUE(bw2.GetPixels_ie1g(8, 1));
    EXPECT_FALSE(bw2.GetPixels_ie1g(7, 1));
    // Into the framework-bitmap location.
    TPxBitmap framework;
    framework.SetLocation(pxTBitmap);
    framework.CopyFromTDibBitmap(&d);
    ASSERT_NE(framework.GetTBitmap(), nullptr);
    EXPECT_EQ(framework.GetTBitmap()->GetPixelFormat(), pf24bit);
    EXPECT_EQ(framework.GetPixels_ie24RGB(3, 2), (TRGB{5, 3, 15}));
}

TEST(PxPackedDib, BuildingAPackedDib) {
    // A 3 x 2 rectangle from x1 = 1 of a 24-bit image: rows of 12 bytes (9 padded), bottom-up.
    TPxBitmap src;
    FillCoordinates(src, 5, 2);
    TGlobalDib dib(_CopyBitmaptoDIBEx(&src, 1, 0, 4, 0));
    const std::vector<uint8_t> b = dib.Bytes();
    ASSERT_EQ(b.size(), 40u + 2 * 12 + 4);
    BITMAPINFOHEADER h;
    std::memcpy(&h, b.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 24);
    // The first row is the image's bottom row (y = 1), from x = 1.
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[41], 1);
    EXPECT_EQ(b[40 + 12], 1);
    EXPECT_EQ(b[41 + 12], 0);
    // 1 bit: the colour table black, white, and the bits moved to the row start.
    TPxBitmap bw;
    bw.Allocate(12, 1, px1g);
    bw.SetPixels_ie1g(3, 0, true);
    TGlobalDib mono(_CopyBitmaptoDIBEx(&bw, 3, 0, 0, 0));
    const std::vector<uint8_t> m = mono.Bytes();
    ASSERT_EQ(m.size(), 40u + 8 + 4 + 4);
    EXPECT_EQ(m[44], 0xFF);
    EXPECT_EQ(m[48], 0x80);
    // An empty rectangle has no DIB.
    EXPECT_EQ(_CopyBitmaptoDIBEx(&src, 3, 0, 3, 2), nullptr);
    // A grey image is written as 24-bit grey.
    TPxBitmap grey;
    grey.Allocate(2, 1, px8g);
    grey.SetPixels_ie8(1, 0, 90);
    TGlobalDib g(_CopyBitmaptoDIBEx(&grey, 0, 0, 0, 0));
    TPxBitmap gback;
    EXPECT_EQ(_CopyDIB2BitmapEx(g.Get(), &gback, nullptr, false), 24);
    EXPECT_EQ(gback.GetPixels_ie24RGB(1, 0), (TRGB{90, 90, 90}));
}

TEST(PxPackedDib, RoundTripsBottomUpAndTopDown) {
    TPxBitmap colour;
    FillCoordinates(colour, 7, 4);
    TPxBitmap mono;
    mono.Allocate(11, 3, px1g);
    mono.SetPixels_ie1g(0, 0, true);
    mono.SetPixels_ie1g(10, 2, true);
    mono.SetPixels_ie1g(5, 1, true);
    for (TPxBitmap* src : {&colour, &mono}) {
        TGlobalDib dib(_CopyBitmaptoDIBEx(src, 0, 0, 0, 0));
        TPxBitmap back;
        EXPECT_EQ(_CopyDIB2BitmapEx(dib.Get(), &back, nullptr, false), src->GetBitCount());
        EXPECT_TRUE(SamePixels(*src, back));
        // The same rows written top-down (negative height, first row on top) decode to the same image.
        std::vector<uint8_t> b = dib.Bytes();
        BITMAPINFOHEADER h;
        std::memcpy(&h, b.data(), sizeof h);
        const size_t table = h.biBitCount == 1 ? 8 : 0;
        const size_t rowLen = size_t(Pxutils::_BitmapRowLen(h.biWidth, h.biBitCount));
        std::vector<uint8_t> flipped(b.begin(), b.begin() + 40 + table);
        for (int32_t r = h.biHeight - 1; r >= 0; --r) {
            auto start = b.begin() + 40 + table + r * rowLen;
            flipped.insert(flipped.end(), start, start + rowLen);
        }
        h.biHeight = -h.biHeight;
        std::memcpy(flipped.data(), &h, sizeof h);
        TPxBitmap top;
        EXPECT_EQ(_CopyDIB2BitmapEx(flipped.data(), &top, nullptr, true, flipped.size()), src->GetBitCount());
        EXPECT_TRUE(SamePixels(*src, top));
        // Into a framework bitmap and a DIB section as well.
        TBitmap fb;
        EXPECT_EQ(_CopyDIB2Bitmap(flipped.data(), &fb, nullptr, true, flipped.size()), src->GetBitCount());
        TPxBitmap viaFramework;
        viaFramework.CopyFromTBitmap(&fb);
        EXPECT_TRUE(SamePixels(*src, viaFramework));
        TPxDibbitmap section;
        EXPECT_EQ(_PxCopyDIB2Bitmap2Ex(flipped.data(), &section, nullptr, true, flipped.size()),
                  src->GetBitCount());
        TPxBitmap viaSection;
        viaSection.CopyFromTDibBitmap(&section);
        EXPECT_TRUE(SamePixels(*src, viaSection));
    }
}

TEST(PxPackedDib, DecodesEveryDepth) {
    // 1 bit with the colour table white, black: set bits are black, and stay black.
    {
        auto d = MakeDib(2, 1, 1, BI_RGB, {0xFFFFFF, 0x000000}, {0x80, 0, 0, 0});
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 1);
        EXPECT_FALSE(b.GetPixels_ie1g(0, 0));
        EXPECT_TRUE(b.GetPixels_ie1g(1, 0));
    }
    // 4 bits, high nibble first, through the colour table; an index beyond it is black.
    {
        auto d = MakeDib(3, 1, 4, BI_RGB, {0x000000, 0x102030, 0x405060}, {0x12, 0x50, 0, 0});
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 4);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0x30, 0x20, 0x10}));
        EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{0x60, 0x50, 0x40}));
        EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), (TRGB{0, 0, 0}));
    }
    // 8 bits.
    {
        std::vector<uint32_t> table(256, 0);
        table[200] = 0xAABBCC;
        auto d = MakeDib(1, 1, 8, BI_RGB, table, {200, 0, 0, 0});
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 8);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0xCC, 0xBB, 0xAA}));
    }
    // 16 bits: 5-5-5, or 5-6-5 through masks; a full channel is a full byte as the platform draws it
    // (0x7FFF in 5-5-5 is white, not (248, 248, 248)).
    {
        auto d = MakeDib(2, 1, 16, BI_RGB, {}, {0xFF, 0x7F, 0x00, 0x7C});
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 16);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
        EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{0, 0, 255}));
        auto m = MakeDib(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0});
        EXPECT_EQ(_CopyDIB2BitmapEx(m.data(), &b, nullptr, true, m.size()), 16);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 255, 0}));
    }
    // 32 bits, plain and with masks.
    for (uint32_t comp : {BI_RGB, BI_BITFIELDS}) {
        std::vector<uint32_t> masks;
        if (comp == BI_BITFIELDS) masks = {0xFF0000, 0xFF00, 0xFF};
        auto d = MakeDib(1, 1, 32, comp, masks, {1, 2, 3, 4});
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 32);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
    }
    // Pixels handed apart from the header.
    {
        auto d = MakeDib(1, 1, 24, BI_RGB, {}, {});
        const uint8_t px[4] = {7, 8, 9, 0};
        TPxBitmap b;
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, px, true, d.size(), sizeof px), 24);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{7, 8, 9}));
        EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, px, true, d.size(), 3), 0) << "one byte short of a row";
    }
}

TEST(PxPackedDib, MalformedDibsAreRefusedAndChangeNothing) {
    const std::filesystem::path dir =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/pximageproc";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        const std::string name = e.path().filename().string();
        TPxBitmap b;
        b.Allocate(2, 2, px8g);
        b.Fill(7);
        EXPECT_EQ(_CopyDIB2BitmapEx(bytes.data(), &b, nullptr, true, bytes.size()), 0) << name;
        {
            TGlobalDib g(bytes);
            EXPECT_EQ(_CopyDIB2BitmapEx(g.Get(), &b, nullptr, false), 0) << name;
            TPxDibbitmap d;
            EXPECT_EQ(_PxCopyDIB2Bitmap2Ex(g.Get(), &d, nullptr, false), 0) << name;
            EXPECT_EQ(d.GetBits(), nullptr) << name;
        }
        EXPECT_EQ(b.GetWidth(), 2) << name;
        EXPECT_EQ(b.GetPixelFormat(), px8g) << name;
        EXPECT_EQ(b.GetPixels_ie8(1, 1), 7) << name;
        ++files;
    }
    EXPECT_GE(files, 15);
}

// ---------------------------------------------------------------------------------------------------
// 16-bit DIBs of any colour masks

// A 16-bit BI_BITFIELDS DIB of one row of Pixels behind a header of HeaderSize bytes: a header shorter
// than 52 bytes is followed by the masks, a longer one holds them at byte 40.
std::vector<uint8_t> MaskedDib(uint32_t HeaderSize, const uint32_t (&Masks)[3],
                               const std::vector<uint16_t>& Pixels) {
    const bool after = HeaderSize < 52;
    std::vector<uint8_t> d(HeaderSize + (after ? 12 : 0), 0);
    BITMAPINFOHEADER h;
    h.biSize = HeaderSize;
    h.biWidth = LONG(Pixels.size());
    h.biHeight = 1;
    h.biBitCount = 16;
    h.biCompression = BI_BITFIELDS;
    std::memcpy(d.data(), &h, sizeof h);
    std::memcpy(d.data() + (after ? HeaderSize : 40), Masks, 12);
    for (uint16_t v : Pixels) {
        d.push_back(uint8_t(v));
        d.push_back(uint8_t(v >> 8));
    }
    d.resize(d.size() + (4 - d.size() % 4) % 4, 0);
    return d;
}

// Where a mask's channel lies: its lowest bit and its width.
std::pair<int, int> ChannelOf(uint32_t Mask) {
    int low = 0, width = 0;
    while (((Mask >> low) & 1) == 0)
        ++low;
    while (low + width < 32 && ((Mask >> (low + width)) & 1) != 0)
        ++width;
    return {low, width};
}

// The byte a channel of V shows: the channel's bits written out and repeated until they fill eight
// places, so that a channel of any width spans black to full (all ones give 255).
uint32_t ExpectedChannel(uint32_t Mask, uint32_t V) {
    const auto [low, width] = ChannelOf(Mask);
    const uint32_t c = (V & Mask) >> low;
    std::string digits;
    while (digits.size() < 8)
        for (int i = width - 1; i >= 0; --i)
            digits += ((c >> i) & 1) != 0 ? '1' : '0';
    return uint32_t(std::stoul(digits.substr(0, 8), nullptr, 2));
}

uint32_t ExpectedRgb(const uint32_t (&Masks)[3], uint32_t V) {
    return ExpectedChannel(Masks[0], V) << 16 | ExpectedChannel(Masks[1], V) << 8 |
           ExpectedChannel(Masks[2], V);
}

// The pixel value a colour is stored as: each channel's top bits, where its mask puts them.
uint32_t ExpectedValue(const uint32_t (&Masks)[3], uint32_t Rgb) {
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
        const auto [low, width] = ChannelOf(Masks[k]);
        v |= ((Rgb >> (16 - 8 * k)) & 0xFF) >> (8 - width) << low;
    }
    return v;
}

// The colours (0x00RRGGBB) of a 24-bit DIB section's first row.
std::vector<uint32_t> RowColours(TPxDibbitmap& D) {
    std::vector<uint32_t> r;
    const auto* p = static_cast<const TRGB*>(D.GetScanLine(0));
    for (int32_t x = 0; x < D.GetWidth(); ++x)
        r.push_back(uint32_t(p[x].r) << 16 | uint32_t(p[x].g) << 8 | p[x].b);
    return r;
}

// Colours or pixel values as hexadecimal numbers, for messages that can be read.
template <typename T> std::string Hex(const std::vector<T>& Values) {
    std::string r;
    char buf[16];
    for (T v : Values) {
        std::snprintf(buf, sizeof buf, r.empty() ? "%06X" : " %06X", unsigned(v));
        r += buf;
    }
    return r;
}

struct TMaskLayout {
    const char* Name;
    uint32_t Masks[3]; // red, green, blue
};

const TMaskLayout MaskLayouts[] = {
    {"5-6-5", {0xF800, 0x07E0, 0x001F}},
    {"5-5-5", {0x7C00, 0x03E0, 0x001F}},
    {"5-6-5 blue on top", {0x001F, 0x07E0, 0xF800}},
    {"5-5-5 blue on top", {0x001F, 0x03E0, 0x7C00}},
    {"4-4-4", {0x0F00, 0x00F0, 0x000F}},
    {"4-4-4 at the top", {0xF000, 0x0F00, 0x00F0}},
    {"6-6-4", {0xFC00, 0x03F0, 0x000F}},
};
// 40 bytes (and a longer header of no known kind) with the masks after it; the V2, V3, V4 and V5 headers
// hold them.
const uint32_t MaskedHeaderSizes[] = {40, 44, 52, 56, 108, 124};

// Pixels that test each channel on its own, all together, in between and not at all: full red,
// green and blue, white, a middle grey pattern, and every bit the masks leave unused (black).
std::vector<uint16_t> MaskTestPixels(const uint32_t (&M)[3]) {
    const uint32_t all = M[0] | M[1] | M[2];
    return {uint16_t(M[0]),         uint16_t(M[1]),         uint16_t(M[2]),         uint16_t(all),
            uint16_t(all & 0x9A6C), uint16_t(all & 0x4C93), uint16_t(~all & 0xFFFF)};
}

// Shows a packed DIB of W x H pixels (its pixels at Bits) in a 24-bit DIB section the way Path names:
// drawn by the platform (StretchDIBits, SetDIBitsToDevice), held in a DIB section and copied from it,
// drawn into the pixel store's DIB section (_PxCopyDIB2Bitmap2Ex: video frames), decoded into the pixel
// store (_CopyDIB2BitmapEx: clipboard paste, a scanner's native transfer), or read by the framework
// bitmap as the BMP file of the DIB, as the clipboard reads a DIB, and drawn.
void ShowDib(const std::string& Path, const std::vector<uint8_t>& Dib, const uint8_t* Bits, int32_t W,
             int32_t H, TPxDibbitmap& Out) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(Dib.data());
    const int32_t bitCount = info->bmiHeader.biBitCount;
    if (Path == "_PxCopyDIB2Bitmap2Ex") {
        ASSERT_EQ(_PxCopyDIB2Bitmap2Ex(Dib.data(), &Out, nullptr, true, Dib.size()), bitCount);
        return;
    }
    Out.AllocateBits(W, H, 24);
    if (Path == "StretchDIBits") {
        Windows::StretchDIBits(Out.GetHDC(), 0, 0, W, H, 0, 0, W, H, Bits, info, DIB_RGB_COLORS, SRCCOPY);
    } else if (Path == "SetDIBitsToDevice") {
        Windows::SetDIBitsToDevice(Out.GetHDC(), 0, 0, W, H, 0, 0, 0, H, Bits, info, DIB_RGB_COLORS);
    } else if (Path == "DIB section") {
        void* sectionBits = nullptr;
        HBITMAP section = Windows::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        std::memcpy(sectionBits, Bits, size_t(Dib.data() + Dib.size() - Bits));
        HDC dc = Windows::CreateCompatibleDC(nullptr);
        HGDIOBJ old = Windows::SelectObject(dc, section);
        Windows::BitBlt(Out.GetHDC(), 0, 0, W, H, dc, 0, 0, SRCCOPY);
        Windows::SelectObject(dc, old);
        Windows::DeleteDC(dc);
        Windows::DeleteObject(section);
    } else if (Path == "_CopyDIB2BitmapEx") {
        TPxBitmap px;
        ASSERT_EQ(_CopyDIB2BitmapEx(Dib.data(), &px, nullptr, true, Dib.size()), bitCount);
        ASSERT_EQ(px.GetWidth(), W);
        px.CopyToTDibBitmap(&Out, 0, 0, W, H);
    } else {
        // The file header: "BM", the file's size, the pixels' offset.
        std::vector<uint8_t> file(14, 0);
        const uint32_t size = uint32_t(14 + Dib.size()), offset = uint32_t(14 + (Bits - Dib.data()));
        file[0] = 'B';
        file[1] = 'M';
        std::memcpy(file.data() + 2, &size, 4);
        std::memcpy(file.data() + 10, &offset, 4);
        file.insert(file.end(), Dib.begin(), Dib.end());
        TBitmap fb;
        fb.LoadFromBytes(file.data(), file.size());
        ASSERT_EQ(fb.GetWidth(), W);
        Windows::BitBlt(Out.GetHDC(), 0, 0, W, H, fb.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    }
}

TEST(PxMaskedDibs, EveryPathDrawsTheColoursTheMasksGive) {
    // Four ways a 16-bit DIB is shown: drawn by the platform, held in a DIB section, drawn into the
    // pixel store's DIB section (video frames) and decoded into the pixel store (clipboard paste, a
    // scanner's native transfer); and the framework bitmap's reading of the same DIB as a BMP file.
    const std::vector<std::string> paths = {"StretchDIBits", "DIB section", "_PxCopyDIB2Bitmap2Ex",
                                            "_CopyDIB2BitmapEx", "framework bitmap"};
    for (const TMaskLayout& layout : MaskLayouts) {
        const std::vector<uint16_t> pixels = MaskTestPixels(layout.Masks);
        const int32_t w = int32_t(pixels.size());
        std::vector<uint32_t> expected;
        for (uint16_t v : pixels)
            expected.push_back(ExpectedRgb(layout.Masks, v));
        for (uint32_t headerSize : MaskedHeaderSizes) {
            const std::vector<uint8_t> dib = MaskedDib(headerSize, layout.Masks, pixels);
            const uint8_t* bits = dib.data() + headerSize + (headerSize < 52 ? 12 : 0);
            for (const std::string& path : paths) {
                SCOPED_TRACE(std::string(layout.Name) + ", header of " + std::to_string(headerSize) +
                             " bytes, " + path);
                TPxDibbitmap out;
                ShowDib(path, dib, bits, w, 1, out);
                EXPECT_EQ(Hex(RowColours(out)), Hex(expected));
            }
        }
    }
}

TEST(PxMaskedDibs, DrawingIntoAMaskedDibWritesItsLayout) {
    // A DIB section of the masks drawn into, and a bitmap's pixels read out through GetDIBits with a
    // header of the masks: each colour lands as the masks lay the channels out.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x9C5A31, 0x000000};
    const int32_t w = int32_t(std::size(colours));
    for (const TMaskLayout& layout : MaskLayouts) {
        std::vector<uint16_t> expected;
        for (uint32_t c : colours)
            expected.push_back(uint16_t(ExpectedValue(layout.Masks, c)));
        for (uint32_t headerSize : MaskedHeaderSizes) {
            SCOPED_TRACE(std::string(layout.Name) + ", header of " + std::to_string(headerSize) + " bytes");
            std::vector<uint8_t> dib = MaskedDib(headerSize, layout.Masks, std::vector<uint16_t>(w, 0));
            auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
            void* sectionBits = nullptr;
            HBITMAP section =
                Windows::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
            ASSERT_NE(section, nullptr);
            HDC dc = Windows::CreateCompatibleDC(nullptr);
            HGDIOBJ old = Windows::SelectObject(dc, section);
            for (int32_t x = 0; x < w; ++x)
                Windows::SetPixel(dc, x, 0,
                                  RGB(colours[x] >> 16, (colours[x] >> 8) & 0xFF, colours[x] & 0xFF));
            std::vector<uint16_t> drawn(w);
            std::memcpy(drawn.data(), sectionBits, 2 * size_t(w));
            EXPECT_EQ(Hex(drawn), Hex(expected)) << "SetPixel into the DIB section";
            // The same colours held in a 24-bit bitmap, read out in the layout of the masks.
            TPxDibbitmap src;
            src.AllocateBits(w, 1, 24);
            for (int32_t x = 0; x < w; ++x)
                Windows::SetPixel(src.GetHDC(), x, 0,
                                  RGB(colours[x] >> 16, (colours[x] >> 8) & 0xFF, colours[x] & 0xFF));
            std::vector<uint16_t> read(size_t(w) + 2, 0);
            Windows::SelectObject(dc, old);
            ASSERT_EQ(Windows::GetDIBits(dc, src.GetHandle(), 0, 1, read.data(), info, DIB_RGB_COLORS), 1);
            read.resize(size_t(w));
            EXPECT_EQ(Hex(read), Hex(expected)) << "GetDIBits";
            Windows::DeleteDC(dc);
            Windows::DeleteObject(section);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// 32-bit DIBs of any colour masks

// A 32-bit layout: red, green, blue and alpha masks (alpha 0: none), or the plain BI_RGB pixels.
struct TWideLayout {
    const char* Name;
    uint32_t Masks[4];
    bool Plain = false; // BI_RGB: blue, green, red and an unused byte, without masks
};

const TWideLayout WideLayouts[] = {
    {"blue, green, red, unused", {0xFF0000, 0xFF00, 0xFF, 0}},
    {"blue, green, red, alpha", {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {"red, green, blue, unused", {0xFF, 0xFF00, 0xFF0000, 0}},
    {"red, green, blue, alpha", {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {"unused, blue, green, red", {0xFF000000, 0xFF0000, 0xFF00, 0}},
    {"alpha, blue, green, red", {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
    {"10-10-10, 2 spare bits on top", {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
    {"10-10-10 blue on top, 2 alpha bits", {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}},
    {"5-6-5 in the low half", {0xF800, 0x07E0, 0x001F, 0}},
    {"plain (BI_RGB)", {0xFF0000, 0xFF00, 0xFF, 0}, true},
};

// A 32-bit DIB of W x H pixel values (top row first) behind a header of HeaderSize bytes, bottom-up or
// top-down: the colour masks after a header shorter than 52 bytes or at byte 40 of a longer one, the
// alpha mask at byte 52 of a header that holds one (56 bytes and more).
std::vector<uint8_t> WideDib(uint32_t HeaderSize, const TWideLayout& L, int32_t W, int32_t H, bool TopDown,
                             const std::vector<uint32_t>& Values) {
    const bool after = !L.Plain && HeaderSize < 52;
    std::vector<uint8_t> d(HeaderSize + (after ? 12 : 0), 0);
    BITMAPINFOHEADER h;
    h.biSize = HeaderSize;
    h.biWidth = W;
    h.biHeight = TopDown ? -H : H;
    h.biBitCount = 32;
    h.biCompression = L.Plain ? BI_RGB : BI_BITFIELDS;
    std::memcpy(d.data(), &h, sizeof h);
    if (!L.Plain) {
        std::memcpy(d.data() + (after ? HeaderSize : 40), L.Masks, 12);
        if (HeaderSize >= 56) std::memcpy(d.data() + 52, &L.Masks[3], 4);
    }
    for (int32_t i = 0; i < H; ++i) {
        const int32_t y = TopDown ? i : H - 1 - i;
        for (int32_t x = 0; x < W; ++x)
            for (int k = 0; k < 4; ++k)
                d.push_back(uint8_t(Values[size_t(y) * size_t(W) + size_t(x)] >> (8 * k)));
    }
    return d;
}

// Every pixel of a 24-bit DIB section as 0x00RRGGBB, top row first.
std::vector<uint32_t> Colours(TPxDibbitmap& D) {
    std::vector<uint32_t> r;
    for (int32_t y = 0; y < D.GetHeight(); ++y) {
        const auto* p = static_cast<const TRGB*>(D.GetScanLine(y));
        for (int32_t x = 0; x < D.GetWidth(); ++x)
            r.push_back(uint32_t(p[x].r) << 16 | uint32_t(p[x].g) << 8 | p[x].b);
    }
    return r;
}

// How far a picture is from the one wanted: the pixels off, the most levels a channel is off by, and
// the first pixel off.
std::string Difference(const std::vector<uint32_t>& Got, const std::vector<uint32_t>& Want, int32_t W) {
    if (Got.size() != Want.size()) return "a picture of " + std::to_string(Got.size()) + " pixels";
    size_t off = 0, first = 0;
    int levels = 0;
    for (size_t i = 0; i < Want.size(); ++i) {
        if (Got[i] == Want[i]) continue;
        if (off++ == 0) first = i;
        for (int s : {0, 8, 16})
            levels = std::max(levels, std::abs(int((Got[i] >> s) & 0xFF) - int((Want[i] >> s) & 0xFF)));
    }
    if (off == 0) return "";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu of %zu pixels off, up to %d levels; first (%d, %d): %06X, not %06X",
                  off, Want.size(), levels, int(first % size_t(W)), int(first / size_t(W)),
                  unsigned(Got[first]), unsigned(Want[first]));
    return buf;
}

TEST(PxMaskedDibs, ThirtyTwoBitDibsShowTheColoursTheirMasksGiveOnEveryPath) {
    // Five ways a 32-bit DIB is shown: drawn by the platform (StretchDIBits, SetDIBitsToDevice), drawn
    // into the pixel store's DIB section (video frames), decoded into the pixel store (clipboard paste,
    // a scanner's native transfer), and read by the framework bitmap as a BMP file. A picture of 64 x 64
    // pixel values drawn at random (seed printed), after values that hold each mask alone, all of them
    // and none; every bit the masks leave out (spare bits, alpha) is set at random too.
    constexpr int32_t W = 64, H = 64;
    const uint32_t seed = 0x5EED32u;
    std::printf("pixel values from seed %08X\n", unsigned(seed));
    const std::vector<std::string> paths = {"StretchDIBits", "SetDIBitsToDevice", "_PxCopyDIB2Bitmap2Ex",
                                            "_CopyDIB2BitmapEx", "framework bitmap"};
    for (const TWideLayout& layout : WideLayouts) {
        const uint32_t m[3] = {layout.Masks[0], layout.Masks[1], layout.Masks[2]};
        std::vector<uint32_t> values = {m[0], m[1], m[2], m[0] | m[1] | m[2], 0, ~(m[0] | m[1] | m[2])};
        uint32_t r = seed;
        while (values.size() < size_t(W) * H) {
            r = r * 1664525u + 1013904223u;
            values.push_back(r ^ (r >> 16) * 0x9E37u);
        }
        std::vector<uint32_t> expected;
        for (uint32_t v : values)
            expected.push_back(ExpectedRgb(m, v));
        for (uint32_t headerSize : {40u, 52u, 56u, 108u, 124u})
            for (bool topDown : {false, true}) {
                const std::vector<uint8_t> dib = WideDib(headerSize, layout, W, H, topDown, values);
                const uint8_t* bits = dib.data() + dib.size() - size_t(4) * W * H;
                for (const std::string& path : paths) {
                    SCOPED_TRACE(std::string(layout.Name) + ", header of " + std::to_string(headerSize) +
                                 " bytes, " + (topDown ? "top-down, " : "bottom-up, ") + path);
                    TPxDibbitmap out;
                    ShowDib(path, dib, bits, W, H, out);
                    EXPECT_EQ(Difference(Colours(out), expected, W), "");
                }
            }
    }
}

TEST(PxBits, CopyBitsKeepsTheBitsAroundTheRun) {
    // Three bits from bit 6 to bit 7: two destination bytes are touched, every other bit kept.
    const uint8_t src[2] = {0x03, 0x80}; // bits 6, 7 and 8 set
    uint8_t dst[3] = {0x00, 0xFF, 0x55};
    _CopyBits(dst, src, 7, 2, 3, 6);
    EXPECT_EQ(dst[0], 0x01);
    EXPECT_EQ(dst[1], 0xFF);
    EXPECT_EQ(dst[2], 0x55);
    uint8_t zero[3] = {0xFF, 0x00, 0xFF};
    const uint8_t clear[2] = {0, 0};
    _CopyBits(zero, clear, 7, 2, 3, 6);
    EXPECT_EQ(zero[0], 0xFE);
    EXPECT_EQ(zero[1], 0x00);
    EXPECT_EQ(zero[2], 0xFF);
    // SrcLen bounds the reading; bad arguments do nothing.
    uint8_t one[2] = {0, 0};
    const uint8_t full[2] = {0xFF, 0xFF};
    _CopyBits(one, full, 0, 1, 16, 0);
    EXPECT_EQ(one[0], 0xFF);
    EXPECT_EQ(one[1], 0x00);
    _CopyBits(one, full, -1, 2, 3, 0);
    _CopyBits(one + 1, full, 0, 2, 0, 0);
    EXPECT_EQ(one[1], 0x00);
}

TEST(PxFrameworkCopies, BitmapRectsAndWholeCopies) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(6, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            static_cast<TRGB*>(src.ScanLine(y))[x] = TRGB{uint8_t(x), uint8_t(y), 0};
    TBitmap dst;
    _CopyBitmapRect(&src, &dst, 2, 1, 0, 99);
    EXPECT_EQ(dst.GetWidth(), 4);
    EXPECT_EQ(dst.GetHeight(), 3);
    EXPECT_EQ(static_cast<TRGB*>(dst.ScanLine(0))[0], (TRGB{2, 1, 0}));
    EXPECT_EQ(static_cast<TRGB*>(dst.ScanLine(2))[3], (TRGB{5, 3, 0}));
    TBitmap copy;
    PxCopyBitmap(&src, &copy);
    EXPECT_EQ(copy.GetPixelFormat(), pf24bit);
    EXPECT_EQ(static_cast<TRGB*>(copy.ScanLine(3))[5], (TRGB{5, 3, 0}));
    std::unique_ptr<TBitmap> clone = PxCloneBitmap(&src);
    EXPECT_EQ(clone->GetWidth(), 6);
    // An empty bitmap leaves the copy at 1 x 1 in its format.
    TBitmap empty;
    empty.SetPixelFormat(pf1bit);
    PxCopyBitmap(&empty, &copy);
    EXPECT_EQ(copy.GetWidth(), 1);
    EXPECT_EQ(copy.GetHeight(), 1);
    EXPECT_EQ(copy.GetPixelFormat(), pf1bit);
    // The pixel store takes a framework bitmap into its own framework bitmap.
    TPxBitmap px;
    px.SetLocation(pxTBitmap);
    px.CopyFromTBitmap(&src);
    EXPECT_EQ(px.GetLocation(), pxTBitmap);
    EXPECT_EQ(px.GetPixels_ie24RGB(5, 3), (TRGB{5, 3, 0}));
    px.CheckIntegrity();
}

TEST(PxFrameworkCopies, PolygonsClipTheirCopies) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(20, 20);
    src.GetCanvas()->GetBrush()->SetColor(clRed);
    src.GetCanvas()->FillRect(Types::Rect(0, 0, 20, 20));
    TBitmap dst;
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(10, 10);
    dst.GetCanvas()->GetBrush()->SetColor(clWhite);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 10, 10));
    // Two squares separated by a break: each is copied, the gap between them is not.
    const TPoint pts[] = {{2, 2},  {6, 2},  {6, 6},  {2, 6}, {PolygonBreak, 0},
                          {12, 2}, {16, 2}, {16, 6}, {12, 6}};
    _CopyPolygonToPoint(&src, pts, 9, TPoint{0, 0}, &dst);
    EXPECT_GE(dst.GetWidth(), 15);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(11, 1), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(7, 1), clWhite);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 7), clWhite);
    // Drawing through the polygons at the same place.
    TBitmap back;
    back.SetPixelFormat(pf24bit);
    back.SetSize(20, 20);
    back.GetCanvas()->GetBrush()->SetColor(clWhite);
    back.GetCanvas()->FillRect(Types::Rect(0, 0, 20, 20));
    _CopyPolygonBitmap(&back, &src, 0, 0, pts, 9);
    EXPECT_EQ(back.GetCanvas()->GetPixel(3, 3), clRed);
    EXPECT_EQ(back.GetCanvas()->GetPixel(13, 3), clRed);
    EXPECT_EQ(back.GetCanvas()->GetPixel(9, 3), clWhite);
    // Too few points copy nothing.
    TBitmap none;
    none.SetSize(3, 3);
    _CopyPointToPolygon(&src, pts, 2, TPoint{0, 0}, &none);
    EXPECT_EQ(none.GetWidth(), 3);
}

// ---------------------------------------------------------------------------------------------------

TEST(PxYuv, ConversionAndLayouts) {
    TRGB c;
    YUV2RGB(16, 128, 128, c);
    EXPECT_EQ(c, (TRGB{0, 0, 0}));
    YUV2RGB(235, 128, 128, c);
    EXPECT_EQ(c, (TRGB{255, 255, 255}));
    YUV2RGB(81, 90, 240, c);
    EXPECT_EQ(c.r, 254); // a red
    EXPECT_LT(c.g, 10);
    // A 2 x 2 I420 frame: four luma bytes, one U and one V for all four pixels.
    const uint8_t i420[6] = {16, 235, 235, 16, 128, 128};
    TPxBitmap b;
    b.Allocate(2, 2, px24RGB);
    _CopyI420ToBitmap(i420, &b, true);
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{255, 255, 255}));
    // Written upwards the first frame row lands at the bottom, with the same chroma.
    _CopyI420ToBitmap(i420, &b, false);
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{0, 0, 0}));
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{255, 255, 255}));
    // YUY2 with Flip false puts the first frame row at the bottom.
    const uint8_t yuy2[8] = {235, 128, 235, 128, 16, 128, 16, 128};
    _CopyYUY2ToBitmap(yuy2, &b, false);
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{255, 255, 255}));
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{0, 0, 0}));
    // Each packed layout reads its own bytes: a frame whose every Y is 235 gives white.
    struct Case {
        const char* Code;
        void (*Copy)(const void*, TPxBaseBitmap*, bool);
        std::vector<uint8_t> Group;
    };
    for (const Case& k :
         {Case{"IYU1", _CopyIYU1ToBitmap, {128, 235, 235, 128, 235, 235}},
          Case{"IYU2", _CopyIYU2ToBitmap, {128, 235, 128}},
          Case{"UYVY", _CopyUYVYToBitmap, {128, 235, 128, 235}},
          Case{"YVYU", _CopyYVYUToBitmap, {235, 128, 235, 128}},
          Case{"Y41P", _CopyY41PToBitmap, {128, 235, 128, 235, 128, 235, 128, 235, 235, 235, 235, 235}},
          Case{"Y211", _CopyY211ToBitmap, {235, 128, 235, 128}}}) {
        TPxBitmap w;
        w.Allocate(8, 2, px24RGB);
        std::vector<uint8_t> frame;
        while (frame.size() < 8 * 2 * 3)
            frame.insert(frame.end(), k.Group.begin(), k.Group.end());
        k.Copy(frame.data(), &w, true);
        EXPECT_EQ(w.GetPixels_ie24RGB(7, 1), (TRGB{255, 255, 255})) << k.Code;
        EXPECT_EQ(w.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255})) << k.Code;
    }
    // Planar frames with odd sizes read only their planes.
    TPxBitmap odd;
    odd.Allocate(5, 3, px24RGB);
    std::vector<uint8_t> yv12(YUVFrameSize(0x32315659 /* YV12 */, 5, 3), 128);
    std::fill(yv12.begin(), yv12.begin() + 15, uint8_t(235));
    _CopyYV12ToBitmap(yv12.data(), &odd, false);
    EXPECT_EQ(odd.GetPixels_ie24RGB(4, 2), (TRGB{255, 255, 255}));
}

TEST(PxYuv, FramesThroughAPackedDibHeader) {
    // A 2 x 2 YUY2 frame: the header names the code, the pixels come apart.
    const uint32_t yuy2 = uint32_t('Y') | uint32_t('U') << 8 | uint32_t('Y') << 16 | uint32_t('2') << 24;
    auto d = MakeDib(2, 2, 16, yuy2, {}, {});
    const uint8_t frame[8] = {235, 128, 235, 128, 16, 128, 16, 128};
    TPxBitmap b;
    EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, frame, true, d.size(), sizeof frame), 16);
    EXPECT_EQ(b.GetPixelFormat(), px24RGB);
    // A positive height writes the first frame row on top.
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{0, 0, 0}));
    // Too short a frame, or none, is refused.
    EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, frame, true, d.size(), 7), 0);
    EXPECT_EQ(_CopyDIB2BitmapEx(d.data(), &b, nullptr, true, d.size()), 0);
    TPxDibbitmap section;
    EXPECT_EQ(_PxCopyDIB2Bitmap2Ex(d.data(), &section, frame, true, d.size(), sizeof frame), 16);
    EXPECT_EQ(static_cast<TRGB*>(section.GetScanLine(0))[0], (TRGB{255, 255, 255}));
}

TEST(PxYuv, PlanarChromaRowsFollowTheFrameRowsEitherWayUp) {
    // A 2 x 4 I420 frame of mid grey luma: chroma row 0 is reddish (V 240), chroma row 1 bluish (U 240).
    // Frame rows 0 and 1 take chroma row 0 and rows 2 and 3 chroma row 1, whichever way the frame is
    // written; nothing is read beyond the chroma planes.
    const std::vector<uint8_t> frame{128, 128, 128, 128, 128, 128, 128, 128, // Y
                                     128, 240,                               // U, one per chroma row
                                     240, 128};                              // V
    ASSERT_EQ(frame.size(), YUVFrameSize(0x30323449 /* I420 */, 2, 4));
    for (bool flip : {true, false}) {
        TPxBitmap b;
        b.Allocate(2, 4, px24RGB);
        _CopyI420ToBitmap(frame.data(), &b, flip);
        for (int32_t r = 0; r < 4; ++r) {
            const int32_t row = flip ? r : 3 - r;
            const TRGB c = b.GetPixels_ie24RGB(1, row);
            EXPECT_EQ(c.r, r < 2 ? 255 : 130) << "frame row " << r << " flip " << flip;
            EXPECT_EQ(c.b, r < 2 ? 130 : 255) << "frame row " << r << " flip " << flip;
        }
    }
}

TEST(PxYuv, WhichWayUpEachCodeIsWritten) {
    // Frames of two rows, the first row white (Y 235) and the second black (Y 16). Most codes put the
    // first frame row on top for a positive header height; Y41P and cyuv do so for a negative one.
    auto fourcc = [](const char* S) {
        return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
               uint32_t(uint8_t(S[3])) << 24;
    };
    struct Case {
        const char* Code;
        int32_t Width;
        std::vector<uint8_t> WhiteRow, BlackRow;
        bool TopForPositive;
    };
    for (const Case& k : {Case{"UYVY", 2, {128, 235, 128, 235}, {128, 16, 128, 16}, true},
                          Case{"UYNV", 2, {128, 235, 128, 235}, {128, 16, 128, 16}, true},
                          Case{"cyuv", 2, {128, 235, 128, 235}, {128, 16, 128, 16}, false},
                          Case{"YUNV", 2, {235, 128, 235, 128}, {16, 128, 16, 128}, true},
                          Case{"Y41P",
                               8,
                               {128, 235, 128, 235, 128, 235, 128, 235, 235, 235, 235, 235},
                               {128, 16, 128, 16, 128, 16, 128, 16, 16, 16, 16, 16},
                               false}}) {
        std::vector<uint8_t> frame = k.WhiteRow;
        frame.insert(frame.end(), k.BlackRow.begin(), k.BlackRow.end());
        for (int32_t height : {2, -2}) {
            auto d = MakeDib(k.Width, height, 16, fourcc(k.Code), {}, {});
            TPxBitmap b;
            ASSERT_EQ(_CopyDIB2BitmapEx(d.data(), &b, frame.data(), true, d.size(), frame.size()), 16)
                << k.Code;
            const bool top = (height > 0) == k.TopForPositive;
            EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), top ? (TRGB{255, 255, 255}) : (TRGB{0, 0, 0}))
                << k.Code << " " << height;
            EXPECT_EQ(b.GetPixels_ie24RGB(k.Width - 1, 1), top ? (TRGB{0, 0, 0}) : (TRGB{255, 255, 255}))
                << k.Code << " " << height;
        }
    }
}

} // namespace
} // namespace pximageproc_dib_test
