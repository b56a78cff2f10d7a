// Kelvor styled-text memo: the memo's own cursors, made once and known by their resource names:
// "PMRIGHTARROW" (an arrow pointing right: selecting whole lines from the left margin) and
// "PMEMODRAGCOPY" (the arrow with a plus box: dragging a copy of the selection).
#include "memo/stylememo.h"

#include "platform/gui/gdi.h"

#include <cstring>

namespace {

// 'X' black, 'o' white, anything else transparent; rows of up to 32 pixels.
const char* const RightArrow[] = {
    "               X", "              XX", "             XoX", "            XooX", "           XoooX",
    "          XooooX", "         XoooooX", "        XooooooX", "       XoooooooX", "      XooooooooX",
    "     XXXXXoooooX", "         XooXooX", "        XooX XoX", "        XooX  XX", "       XooX    X",
    "       XooX     ", "        XX      ",
};

const char* const DragCopy[] = {
    "X",
    "XX",
    "XoX",
    "XooX",
    "XoooX",
    "XooooX",
    "XoooooX",
    "XooooooX",
    "XoooooooX",
    "XooooooooX",
    "XoooooXXXXX",
    "XooXooX",
    "XoX XooX",
    "XX  XooX",
    "X    XooX",
    "     XooX",
    "      XX",
    "        XXXXXXXXXXX",
    "        XoooooooooX",
    "        XooooXooooX",
    "        XooooXooooX",
    "        XooXXXXXooX",
    "        XooooXooooX",
    "        XooooXooooX",
    "        XoooooooooX",
    "        XXXXXXXXXXX",
};

// A 32 x 32 monochrome cursor: the AND mask above the XOR mask, rows of 4 bytes, leftmost pixel in the
// high bit.
template <size_t N> HCURSOR MakeCursor(const char* const (&Art)[N], int HotX, int HotY) {
    uint8_t bits[64 * 4];
    std::memset(bits, 0xFF, 32 * 4);
    std::memset(bits + 32 * 4, 0x00, 32 * 4);
    for (size_t y = 0; y < N && y < 32; ++y) {
        for (size_t x = 0; Art[y][x] != 0 && x < 32; ++x) {
            const char c = Art[y][x];
            if (c != 'X' && c != 'o') continue;
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
            bits[y * 4 + x / 8] &= static_cast<uint8_t>(~bit);
            if (c == 'o') bits[(32 + y) * 4 + x / 8] |= bit;
        }
    }
    HBITMAP mask = Windows::CreateBitmap(32, 64, 1, 1, bits);
    ICONINFO info;
    info.fIcon = 0;
    info.xHotspot = static_cast<DWORD>(HotX);
    info.yHotspot = static_cast<DWORD>(HotY);
    info.hbmMask = mask;
    info.hbmColor = nullptr;
    HCURSOR cursor = Windows::CreateIconIndirect(&info);
    Windows::DeleteObject(mask);
    return cursor;
}

HCURSOR GLineSelectCursor = nullptr;

} // namespace

void Stylememo::RegisterCursors() {
    static const bool registered = [] {
        Windows::RegisterCursorResource("PMRIGHTARROW", MakeCursor(RightArrow, 15, 0));
        Windows::RegisterCursorResource("PMEMODRAGCOPY", MakeCursor(DragCopy, 0, 0));
        return true;
    }();
    (void)registered;
}

HCURSOR Stylememo::LineSelectCursor() {
    if (GLineSelectCursor == nullptr) {
        RegisterCursors();
        GLineSelectCursor = Windows::LoadCursor(HInstance, "PMRIGHTARROW");
    }
    return GLineSelectCursor;
}
