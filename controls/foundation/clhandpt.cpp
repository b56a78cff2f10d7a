// The hand cursor: its picture, its resource and its screen cursor number.
#include "controls/foundation/clhandpt.h"

#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/winuser.h"

#include <array>
#include <vector>

namespace Clhandpt {

const TCursor crHandPoint = 1458;

namespace {

// X black, o white, blank transparent; the hot spot is the fingertip's top.
constexpr int HotX = 5, HotY = 0;
constexpr std::array<const char*, 21> HandPicture = {
    "     XX          ", //
    "    XooX         ", //
    "    XooX         ", //
    "    XooX         ", //
    "    XooX         ", //
    "    XooXXX       ", //
    "    XooXooXXX    ", //
    "    XooXooXooXX  ", //
    " XX XooXooXooXoX ", //
    "XooXXooooooooXoX ", //
    "XoooXooooooooooX ", //
    " XooXooooooooooX ", //
    "  XoXooooooooooX ", //
    "  XooooooooooooX ", //
    "   XoooooooooooX ", //
    "   XooooooooooX  ", //
    "    XoooooooooX  ", //
    "    XooooooooX   ", //
    "     XoooooooX   ", //
    "     XoooooooX   ", //
    "     XXXXXXXXX   ", //
};

// The resource is compiled in at start-up; the screen cursor is installed as soon as the screen exists.
const bool Installed = [] {
    InstallCursor(
        HandCursorResource,
        MakePictureCursor(std::vector<std::string>(HandPicture.begin(), HandPicture.end()), HotX, HotY),
        crHandPoint);
    return true;
}();

} // namespace

HCURSOR MakePictureCursor(const std::vector<std::string>& Rows, int HotX, int HotY) {
    // The AND mask (1: transparent) over the XOR mask (1: white).
    constexpr int size = 32, rowBytes = size / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * size * 2, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            char c =
                y < int(Rows.size()) && x < int(Rows[size_t(y)].size()) ? Rows[size_t(y)][size_t(x)] : ' ';
            uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (c != 'X' && c != 'o') bits[size_t(y * rowBytes + x / 8)] |= bit;
            if (c == 'o') bits[size_t((y + size) * rowBytes + x / 8)] |= bit;
        }
    HBITMAP mask = Windows::CreateBitmap(size, size * 2, 1, 1, bits.data());
    ICONINFO info;
    info.fIcon = 0;
    info.xHotspot = DWORD(HotX);
    info.yHotspot = DWORD(HotY);
    info.hbmMask = mask;
    HCURSOR cursor = Windows::CreateIconIndirect(&info);
    Windows::DeleteObject(mask);
    return cursor;
}

void InstallCursor(const char* Resource, HCURSOR Cursor, TCursor Index) {
    Windows::RegisterCursorResource(Resource, Cursor);
    Forms::WhenScreenReady(
        [Resource, Index] { Forms::Screen->SetCursors(Index, Windows::LoadCursor(HInstance, Resource)); });
}

} // namespace Clhandpt
