// The tree unit's shared pictures and cursors: the default expand, collapse and leaf buttons, kept in
// the system's colours, and the three cursors of dragging between programs.
//
// The pictures are resources of the program ("PlusBmp", "MinusBmp", "LeafBmp"), compiled in from the
// pixel pictures below and loaded by name. The drag cursors stand in for the ones a system library
// would lend: they are compiled in as well and installed as screen cursors 20001 to 20003.
#include "controls/tree/cltree.h"

#include "controls/foundation/clhandpt.h"

#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/winuser.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Cltree {

TBitmap* PlusBmp = nullptr;
TBitmap* MinusBmp = nullptr;
TBitmap* LeafBmp = nullptr;

std::vector<uint8_t> BitmapFileFromText(std::span<const std::string_view> Rows, uint16_t BitCount,
                                        std::span<const uint32_t> Palette,
                                        const std::function<uint32_t(char)>& Pixel) {
    const auto width = uint32_t(Rows.empty() ? 0 : Rows[0].size()), height = uint32_t(Rows.size());
    const uint32_t rowBytes = (width * BitCount + 31) / 32 * 4;
    const uint32_t headers = 14 + 40 + uint32_t(Palette.size()) * 4;
    std::vector<uint8_t> out;
    out.reserve(headers + rowBytes * height);
    // Byte by byte: GCC's optimiser takes an insert of a short list into the reserved vector for an
    // overflow (a false warning that fails an optimised build).
    auto u16 = [&](uint32_t V) {
        out.push_back(uint8_t(V));
        out.push_back(uint8_t(V >> 8));
    };
    auto u32 = [&](uint32_t V) {
        u16(V & 0xFFFF);
        u16(V >> 16);
    };
    u16(0x4D42);
    u32(headers + rowBytes * height);
    u32(0);
    u32(headers);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(BitCount);
    u32(0);
    u32(rowBytes * height);
    u32(0);
    u32(0);
    u32(uint32_t(Palette.size()));
    u32(0);
    for (uint32_t c : Palette)
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    // Rows bottom-up; 4 bits: two pixels a byte, the left one in the high nibble; 24 bits: blue, green, red.
    for (uint32_t y = height; y-- > 0;) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = Pixel(Rows[y][x]);
            if (BitCount == 4)
                row[x / 2] |= x % 2 == 0 ? uint8_t(v << 4) : uint8_t(v & 15);
            else
                for (uint32_t i = 0; i < 3; ++i)
                    row[x * 3 + i] = uint8_t(v >> (8 * i));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

namespace {

// g grey (128, 128, 128), w white, b black.
constexpr std::array<std::string_view, 9> PlusPicture = {
    "ggggggggg", //
    "gwwwwwwwg", //
    "gwwwbwwwg", //
    "gwwwbwwwg", //
    "gwbbbbbwg", //
    "gwwwbwwwg", //
    "gwwwbwwwg", //
    "gwwwwwwwg", //
    "ggggggggg", //
};
constexpr std::array<std::string_view, 9> MinusPicture = {
    "ggggggggg", //
    "gwwwwwwwg", //
    "gwwwwwwwg", //
    "gwwwwwwwg", //
    "gwbbbbbwg", //
    "gwwwwwwwg", //
    "gwwwwwwwg", //
    "gwwwwwwwg", //
    "ggggggggg", //
};
constexpr std::array<std::string_view, 9> LeafPicture = {
    "wwwwwwwww", //
    "wwwwwwwww", //
    "wwwwwwwww", //
    "wwwwwwwww", //
    "wwwwbwwww", //
    "wwwwwwwww", //
    "wwwwwwwww", //
    "wwwwwwwww", //
    "wwwwwwwww", //
};

uint32_t Grey(char C) {
    return C == 'w' ? 0xFFFFFF : C == 'g' ? 0x808080 : 0;
}

template <size_t N> std::vector<uint8_t> BitmapFile(const std::array<std::string_view, N>& Picture) {
    return BitmapFileFromText(Picture, 24, {}, Grey);
}

const bool PicturesCompiledIn =
    Resources::Register("PlusBmp", Resources::RT_BITMAP, BitmapFile(PlusPicture)) &&
    Resources::Register("MinusBmp", Resources::RT_BITMAP, BitmapFile(MinusPicture)) &&
    Resources::Register("LeafBmp", Resources::RT_BITMAP, BitmapFile(LeafPicture));

// ----- Drag cursors ----------------------------------------------------------------------------------

// X black, o white, blank transparent; the arrow's tip is the hot spot (0, 0).
constexpr std::array<const char*, 19> Arrow = {
    "X           ", //
    "XX          ", //
    "XoX         ", //
    "XooX        ", //
    "XoooX       ", //
    "XooooX      ", //
    "XoooooX     ", //
    "XooooooX    ", //
    "XoooooooX   ", //
    "XooooooooX  ", //
    "XoooooXXXXX ", //
    "XooXooX     ", //
    "XoX XooX    ", //
    "XX  XooX    ", //
    "X    XooX   ", //
    "     XooX   ", //
    "      XooX  ", //
    "      XooX  ", //
    "       XX   ", //
};

// The mark beside the arrow: a box (moving), a box with a plus (copying), a barred circle (refused).
constexpr std::array<const char*, 9> MoveMark = {
    "XXXXXXXXXXX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XoooooooooX", //
    "XXXXXXXXXXX", //
};
constexpr std::array<const char*, 9> CopyMark = {
    "XXXXXXXXXXX", //
    "XoooooooooX", //
    "XooooXooooX", //
    "XooooXooooX", //
    "XooXXXXXooX", //
    "XooooXooooX", //
    "XooooXooooX", //
    "XoooooooooX", //
    "XXXXXXXXXXX", //
};

enum TMark : uint8_t { mkRefused, mkMove, mkCopy };

// 32 x 32 pixels of one cursor, as rows of X, o and blanks.
std::vector<std::string> CursorPicture(TMark Mark) {
    constexpr int size = 32, markX = 12, markY = 16;
    std::vector<std::string> rows(size, std::string(size, ' '));
    for (size_t y = 0; y < Arrow.size(); ++y)
        for (size_t x = 0; Arrow[y][x] != 0; ++x)
            rows[y][x] = Arrow[y][x];
    if (Mark == mkRefused) {
        // A ring with a bar from its top left to its bottom right, outlined in white.
        constexpr int d = 13;
        std::vector<std::string> mark(d, std::string(d, ' '));
        const double c = (d - 1) / 2.0;
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                double r = std::hypot(x - c, y - c);
                if ((r >= 4.0 && r <= 6.0) || (r < 4.0 && std::abs(x - y) <= 1))
                    mark[size_t(y)][size_t(x)] = 'X';
            }
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x)
                rows[size_t(markY + y)][size_t(markX + x)] = mark[size_t(y)][size_t(x)] == 'X' ? 'X' : 'o';
        return rows;
    }
    const auto& mark = Mark == mkMove ? MoveMark : CopyMark;
    for (size_t y = 0; y < mark.size(); ++y)
        for (size_t x = 0; mark[y][x] != 0; ++x)
            rows[markY + y][markX + x] = mark[y][x];
    return rows;
}

constexpr const char* CursorResources[3] = {"ClTreeDragRefused", "ClTreeDragMove", "ClTreeDragCopy"};

// The cursors are compiled in at start-up and become screen cursors as soon as the screen exists.
const bool CursorsInstalled = [] {
    const TMark marks[3] = {mkRefused, mkMove, mkCopy};
    for (int i = 0; i < 3; ++i)
        Clhandpt::InstallCursor(CursorResources[i],
                                Clhandpt::MakePictureCursor(CursorPicture(marks[i]), 0, 0),
                                TCursor(crDragRefused + i));
    return true;
}();

bool UnitInitialized = false;

// Frees the pictures when the program ends.
struct TUnitEnd {
    ~TUnitEnd() { FinalizeUnit(); }
} UnitEnd;

TBitmap* LoadPicture(const char* Name) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(HInstance, Name);
    bitmap->SetPixelFormat(pf32bit);
    AdjustBitmapColors(bitmap.get());
    bitmap->SetPixelFormat(pfDevice);
    return bitmap.release();
}

} // namespace

void InitializeUnit() {
    if (UnitInitialized) return;
    (void)PicturesCompiledIn;
    (void)CursorsInstalled;
    PlusBmp = LoadPicture("PlusBmp");
    MinusBmp = LoadPicture("MinusBmp");
    LeafBmp = LoadPicture("LeafBmp");
    UnitInitialized = true;
}

void FinalizeUnit() {
    if (!UnitInitialized) return;
    UnitInitialized = false;
    for (TBitmap** bitmap : {&PlusBmp, &MinusBmp, &LeafBmp}) {
        delete *bitmap;
        *bitmap = nullptr;
    }
}

void AdjustBitmapColors(TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->GetEmpty()) return;
    const TColor black = TColor(0x000000), grey = TColor(0x808080), white = TColor(0xFFFFFF);
    const TColor text = TColor(Windows::GetSysColor(COLOR_WINDOWTEXT));
    const TColor shadow = TColor(Windows::GetSysColor(COLOR_BTNSHADOW));
    const TColor window = TColor(Windows::GetSysColor(COLOR_WINDOW));
    TCanvas* canvas = Bitmap->GetCanvas();
    for (int x = 0; x < Bitmap->GetWidth(); ++x)
        for (int y = 0; y < Bitmap->GetHeight(); ++y) {
            TColor c = canvas->GetPixel(x, y);
            if (c == black)
                canvas->SetPixel(x, y, text);
            else if (c == grey)
                canvas->SetPixel(x, y, shadow);
            else if (c == white)
                canvas->SetPixel(x, y, window);
        }
}

} // namespace Cltree
