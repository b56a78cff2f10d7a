// The image view's cursors: 18 pictures of our own (imaging/views/cursors, compiled in as PNG bytes),
// made into cursors once, known by their resource names and registered in the screen's cursor table
// under 1778 .. 1795.
#include "imaging/views/pximageview.h"

#include "imaging/io/pxpng.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/classes.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace Pximageview {

namespace {

#include "imaging/views/pximageview_cursor_pngs.inc"

struct TCursorPicture {
    const char* Resource;
    TCursor Number;
    std::span<const unsigned char> Png;
    int HotX;
    int HotY;
};

const TCursorPicture CursorPictures[] = {
    {"ZOOMMENO", crPxZoomOut, Cursor_zoommeno, 12, 12},
    {"ZOOMPIU", crPxZoomIn, Cursor_zoompiu, 12, 12},
    {"CROCE", crPxCross, Cursor_croce, 15, 15},
    {"GOMMA", crPxEraser, Cursor_gomma, 10, 26},
    {"MANO", crPxHand, Cursor_mano, 15, 15},
    {"PENNA", crPxPen, Cursor_penna, 1, 30},
    {"CROCE1", crPxCross1, Cursor_croce1, 15, 15},
    {"CROCE3", crPxCross3, Cursor_croce3, 15, 15},
    {"MOVE2", crPxMoveNWSE, Cursor_move2, 15, 15},
    {"MOVEY", crPxMoveNS, Cursor_movey, 15, 15},
    {"MOVE1", crPxMoveNESW, Cursor_move1, 15, 15},
    {"MOVEX", crPxMoveWE, Cursor_movex, 15, 15},
    {"MOVE", crPxMove, Cursor_move, 15, 15},
    {"CROCE3+", crPxCross3Plus, Cursor_croce3plus, 15, 15},
    {"CROCE3-", crPxCross3Minus, Cursor_croce3minus, 15, 15},
    {"CROCE2", crPxCross2, Cursor_croce2, 15, 15},
    {"CROCE2+", crPxCross2Plus, Cursor_croce2plus, 15, 15},
    {"CROCE2-", crPxCross2Minus, Cursor_croce2minus, 15, 15},
};

// A colour cursor of the picture: its pixels in the colour bitmap, its transparent pixels (alpha below
// half) in the mask. Null when the picture does not decode.
HCURSOR MakeCursor(const TCursorPicture& C) {
    TMemoryStream s;
    s.WriteBuffer(C.Png.data(), int64_t(C.Png.size()));
    s.SetPosition(0);
    TPxBitmap picture;
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TPxMask> alpha;
    Pxpng::ReadPNGStream(&s, &picture, params, progress, false, alpha, false);
    if (aborting.load() || picture.GetPixelFormat() != px24RGB) return nullptr;
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    std::vector<uint32_t> colour(size_t(w) * size_t(h));
    // Mask rows are padded to 16 bits; a set bit is transparent.
    const int32_t maskStride = (w + 15) / 16 * 2;
    std::vector<uint8_t> mask(size_t(maskStride) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const TRGB p = picture.GetPixels_ie24RGB(x, y);
            colour[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
            if (alpha && alpha->GetPixel(x, y) < 128)
                mask[size_t(y) * size_t(maskStride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    HBITMAP colourBitmap = Windows::CreateBitmap(w, h, 1, 32, colour.data());
    HBITMAP maskBitmap = Windows::CreateBitmap(w, h, 1, 1, mask.data());
    ICONINFO info;
    info.fIcon = 0;
    info.xHotspot = DWORD(C.HotX);
    info.yHotspot = DWORD(C.HotY);
    info.hbmMask = maskBitmap;
    info.hbmColor = colourBitmap;
    HCURSOR cursor = Windows::CreateIconIndirect(&info);
    Windows::DeleteObject(colourBitmap);
    Windows::DeleteObject(maskBitmap);
    return cursor;
}

} // namespace

void RegisterCursors() {
    static const bool made = [] {
        for (const TCursorPicture& c : CursorPictures)
            if (HCURSOR cursor = MakeCursor(c)) Windows::RegisterCursorResource(c.Resource, cursor);
        Forms::WhenScreenReady([] {
            for (const TCursorPicture& c : CursorPictures)
                if (HCURSOR cursor = Windows::LoadCursor(HInstance, c.Resource))
                    Forms::Screen->SetCursors(c.Number, cursor);
        });
        return true;
    }();
    (void)made;
}

} // namespace Pximageview
