// The header unit's pictures: the two sort marks, the lookup point sign and the left and right arrows.
// They are resources of the program ("CLHEADERASCBMP" …), 16-colour bitmaps compiled in from the pixel
// pictures below and loaded by name when the first header is made.
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_internal.h"

#include "platform/gui/gdi.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace Clheader {

TBitmap* ClHeaderAscBmp = nullptr;
TBitmap* ClHeaderDescBmp = nullptr;
TBitmap* ClHeaderLeftBmp = nullptr;
TBitmap* ClHeaderRightBmp = nullptr;
TBitmap* ClHeaderPointBmp = nullptr;

namespace {

// The 16 colours of the pictures' palette, 0x00RRGGBB.
constexpr std::array<uint32_t, 16> Palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Palette entries of the characters of the pictures: b black, g grey, w white, m magenta, c cyan.
uint8_t Entry(char C) {
    switch (C) {
    case 'g':
        return 8;
    case 'w':
        return 15;
    case 'm':
        return 13;
    case 'c':
        return 14;
    default:
        return 0;
    }
}

// Ascending: a downward-pointing etched triangle, grey along the top and the left, white on the right.
constexpr std::array<std::string_view, 6> AscPicture = {
    "ggggggggg", //
    "mgmmmmmwm", //
    "mmgmmmwmm", //
    "mmmgmwmmm", //
    "mmmmgmmmm", //
    "mmmmmmmmm", //
};
// Descending: an upward-pointing etched triangle, grey on the sloping sides, white along the base.
constexpr std::array<std::string_view, 6> DescPicture = {
    "mmmmgmmmm", //
    "mmmgmgmmm", //
    "mmgmmmgmm", //
    "mgmmmmmgm", //
    "wwwwwwwww", //
    "mmmmmmmmm", //
};
constexpr std::array<std::string_view, 5> PointPicture = {
    "ccccc", //
    "ccccc", //
    "bcbcb", //
    "ccccc", //
    "ccccc", //
};
constexpr std::array<std::string_view, 7> LeftPicture = {
    "cccbc", //
    "ccbbc", //
    "cbbbc", //
    "bbbbc", //
    "cbbbc", //
    "ccbbc", //
    "cccbc", //
};
constexpr std::array<std::string_view, 7> RightPicture = {
    "cbccc", //
    "cbbcc", //
    "cbbbc", //
    "cbbbb", //
    "cbbbc", //
    "cbbcc", //
    "cbccc", //
};

template <size_t N> std::vector<uint8_t> BitmapFile(const std::array<std::string_view, N>& Picture) {
    return Cltree::BitmapFileFromText(Picture, 4, Palette, Entry);
}

const bool PicturesCompiledIn =
    Resources::Register("CLHEADERASCBMP", Resources::RT_BITMAP, BitmapFile(AscPicture)) &&
    Resources::Register("CLHEADERDESCBMP", Resources::RT_BITMAP, BitmapFile(DescPicture)) &&
    Resources::Register("CLHEADERLEFTBMP", Resources::RT_BITMAP, BitmapFile(LeftPicture)) &&
    Resources::Register("CLHEADERRIGHTBMP", Resources::RT_BITMAP, BitmapFile(RightPicture)) &&
    Resources::Register("CLHEADERPOINTBMP", Resources::RT_BITMAP, BitmapFile(PointPicture));

bool UnitInitialized = false;

// Frees the pictures when the program ends.
struct TUnitEnd {
    ~TUnitEnd() { FinalizeUnit(); }
} UnitEnd;

TBitmap* LoadPicture(const char* Name) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(HInstance, Name);
    return bitmap.release();
}

} // namespace

void InitializeUnit() {
    if (UnitInitialized) return;
    (void)PicturesCompiledIn;
    ClHeaderAscBmp = LoadPicture("CLHEADERASCBMP");
    ClHeaderDescBmp = LoadPicture("CLHEADERDESCBMP");
    ClHeaderLeftBmp = LoadPicture("CLHEADERLEFTBMP");
    ClHeaderRightBmp = LoadPicture("CLHEADERRIGHTBMP");
    ClHeaderPointBmp = LoadPicture("CLHEADERPOINTBMP");
    UnitInitialized = true;
}

void FinalizeUnit() {
    if (!UnitInitialized) return;
    UnitInitialized = false;
    for (TBitmap** bitmap :
         {&ClHeaderAscBmp, &ClHeaderDescBmp, &ClHeaderLeftBmp, &ClHeaderRightBmp, &ClHeaderPointBmp}) {
        delete *bitmap;
        *bitmap = nullptr;
    }
}

} // namespace Clheader
