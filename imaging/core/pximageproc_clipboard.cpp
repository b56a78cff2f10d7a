// The processing component and the clipboard: copy, cut and paste of pictures as packed DIBs (CF_DIB),
// clearing and cropping the selection of the attached view.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"

#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/sysutils.h"

#include <memory>

namespace Pximageproc {

namespace Internal {

// Translates a colour into the number that Fill and FillRect take for the bitmap's pixel format,
// so the result is valid only for bitmaps of that format.
int32_t FillValueOf(TPxBitmap* Bitmap, TColor Color) {
    const TRGB c = TColor2TRGB(Color);
    switch (Bitmap->GetPixelFormat()) {
    case px24RGB:
        return int32_t(TRGB2TColor(c));
    case px1g:
        // The middle of the range decides: grey 127 gives a clear bit, 128 a set one.
        return _RGBToGray(c) >= 128 ? 1 : 0;
    case px8g:
        return _RGBToGray(c);
    case px16g:
        // Multiplying by 257 repeats the byte in both halves: 128 becomes 0x8080 and 255 becomes
        // 0xFFFF, the full 16-bit white.
        return _RGBToGray(c) * 257;
    case px8p: {
        std::vector<TRGB> palette(size_t(Bitmap->GetPaletteCount()));
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = Bitmap->GetPalette(int32_t(i));
        // The value is an index into the palette, not a colour.
        return _GetSimilColor(palette.data(), 0, int32_t(palette.size()), c);
    }
    default:
        return 0;
    }
}

} // namespace Internal

using namespace Internal;

// Clears through the mask: a box of plain colour is laid over the mask's rectangle and copied into
// the bitmap where the mask selects. The box has the bitmap's format, so that one fill value suits
// both.
void _ClearSelMaskEx(TPxBitmap* Bitmap, TPxMask* Mask, TColor Color) {
    if (Bitmap == nullptr || Mask == nullptr || Mask->IsEmpty()) return;
    TPxBitmap box;
    // The mask's bounds include their last column and row, hence the + 1: x1 = 10 and x2 = 19 make
    // a box 10 wide.
    box.Allocate(Mask->x2 - Mask->x1 + 1, Mask->y2 - Mask->y1 + 1, Bitmap->GetPixelFormat());
    box.Fill(FillValueOf(Bitmap, Color));
    Mask->CopyPxBitmap(Bitmap, &box, false, true, false);
}

} // namespace Pximageproc

using namespace Pximageproc;

namespace {

// Puts a packed DIB on the clipboard, which then owns it; false (the block freed) when the clipboard
// cannot be opened or there is nothing to put.
bool PutDIB(HGLOBAL Dib) {
    if (Dib == nullptr) return false;
    if (!Windows::OpenClipboard(nullptr)) {
        Windows::GlobalFree(Dib);
        return false;
    }
    Windows::EmptyClipboard();
    const bool put = Windows::SetClipboardData(CF_DIB, Dib) != nullptr;
    Windows::CloseClipboard();
    return put;
}

// The clipboard's CF_DIB picture (1 bit as px1g, anything else px24RGB); null when the clipboard cannot
// be opened, holds no picture or one that cannot be read.
std::unique_ptr<TPxBitmap> TakeDIB() {
    if (!Windows::OpenClipboard(nullptr)) return nullptr;
    std::unique_ptr<TPxBitmap> picture;
    if (Windows::IsClipboardFormatAvailable(CF_DIB)) {
        if (HANDLE block = Windows::GetClipboardData(CF_DIB)) {
            // The block still belongs to the clipboard, so it is decoded into a picture of our own
            // before CloseClipboard and is not freed here. A result of 0 from the reader means
            // failure.
            picture = std::make_unique<TPxBitmap>();
            if (_CopyDIB2BitmapEx(block, picture.get(), nullptr, false) == 0) picture.reset();
        }
    }
    Windows::CloseClipboard();
    return picture;
}

} // namespace

void TPxImageProc::CopyToClipboard() {
    if (FWorking == nullptr) return;
    ReWrap();
    // Four zeros are passed where the whole picture is meant, here and for the box in
    // SelectionDIB. A null result is turned away by PutDIB.
    PutDIB(_CopyBitmaptoDIBEx(FWorking, 0, 0, 0, 0));
}

// The selection as a DIB: its rectangle, or with a mask its box with the unselected pixels black.
static HGLOBAL SelectionDIB(TPxBitmap* Working, const TPxReSel& Sel) {
    if (Sel.Mask == nullptr || Sel.Mask->IsEmpty())
        return _CopyBitmaptoDIBEx(Working, Sel.x1, Sel.y1, Sel.x2, Sel.y2);
    TPxBitmap box;
    box.Allocate(Sel.Mask->x2 - Sel.Mask->x1 + 1, Sel.Mask->y2 - Sel.Mask->y1 + 1, Working->GetPixelFormat());
    // Must come before the masked copy, which writes only the selected pixels and leaves the rest
    // of the box as filled here.
    box.Fill(0);
    Sel.Mask->CopyPxBitmap(&box, Working, true, false, false);
    return _CopyBitmaptoDIBEx(&box, 0, 0, 0, 0);
}

void TPxImageProc::SelCopyToClip() {
    if (FWorking == nullptr) return;
    TPxReSel sel;
    // Without a selection the whole picture is copied, whereas SelCutToClip does nothing in that
    // case.
    if (!GetReSel(sel)) {
        CopyToClipboard();
        return;
    }
    PutDIB(SelectionDIB(FWorking, sel));
}

void TPxImageProc::SelCutToClip() {
    if (FWorking == nullptr) return;
    TPxReSel sel;
    if (!GetReSel(sel)) return;
    // The pixels are cleared only once they are safely on the clipboard.
    if (!PutDIB(SelectionDIB(FWorking, sel))) return;
    // Saved after the clipboard has accepted the picture, so a failed cut adds no undo step, and
    // before the first pixel changes.
    if (FAutoUndo) SaveUndoCaptioned("SelCutToClip", pxuImage);
    const TColor bg = GetReBackground();
    // The selection's x2 and y2 lie one past its last pixel, while FillRect takes the last pixel
    // itself: a selection from 10 to 20 fills columns 10 to 19.
    if (sel.Mask == nullptr || sel.Mask->IsEmpty())
        FWorking->FillRect(sel.x1, sel.y1, sel.x2 - 1, sel.y2 - 1, FillValueOf(FWorking, bg));
    else
        _ClearSelMaskEx(FWorking, sel.Mask, bg);
    Update();
}

void TPxImageProc::Clear() {
    if (FWorking == nullptr) return;
    ReWrap();
    if (FAutoUndo) SaveUndoCaptioned("Clear", pxuImage);
    FWorking->Fill(FillValueOf(FWorking, GetReBackground()));
    Update();
}

void TPxImageProc::ClearSel() {
    if (FWorking == nullptr) return;
    ReWrap();
    if (FAutoUndo) SaveUndoCaptioned("ClearSel", pxuImage);
    TPxReSel sel;
    if (GetReSel(sel) && sel.Mask != nullptr && !sel.Mask->IsEmpty())
        _ClearSelMaskEx(FWorking, sel.Mask, GetReBackground());
    Update();
}

void TPxImageProc::CropSel() {
    if (FWorking == nullptr) return;
    ReWrap();
    if (FAutoUndo) SaveUndoCaptioned("CropSel", pxuImage);
    TPxReSel sel;
    if (GetReSel(sel) && sel.Mask != nullptr && !sel.Mask->IsEmpty()) {
        TPxMask* mask = sel.Mask;
        TPxBitmap box;
        box.Allocate(mask->x2 - mask->x1 + 1, mask->y2 - mask->y1 + 1, FWorking->GetPixelFormat());
        // Pixels inside the box but outside the mask keep this background, since the copy below
        // brings over only the selected ones.
        box.Fill(FillValueOf(FWorking, GetReBackground()));
        mask->CopyPxBitmap(&box, FWorking, true, false, FWorking->GetHasAlphaChannel());
        FWorking->Assign(&box);
    }
    Update();
}

void TPxImageProc::PasteFromClipboard() {
    if (FWorking == nullptr) return;
    ReWrap();
    // Fetched before the undo step is saved, so a clipboard without a readable picture leaves both
    // the image and the undo list alone.
    std::unique_ptr<TPxBitmap> picture = TakeDIB();
    if (!picture) return;
    if (FAutoUndo) SaveUndoCaptioned("PastFromClipboard", pxuImage);
    FWorking->AssignImage(picture.get());
    Update();
}

void TPxImageProc::PointPasteFromClip(int32_t X, int32_t Y) {
    if (FWorking == nullptr) return;
    ReWrap();
    std::unique_ptr<TPxBitmap> picture = TakeDIB();
    if (!picture) return;
    if (FAutoUndo)
        SaveUndoCaptioned("PointPasteFromClip " + Sysutils::IntToStr(X) + "," + Sysutils::IntToStr(Y),
                          pxuImage);
    // With a client-area selection base, X and Y are view coordinates and are converted to bitmap
    // ones. This follows the undo caption, which therefore shows the numbers the caller passed.
    if (TPxSelectionView* view = SelectionView();
        view != nullptr && view->GetSelectionBase() == pxsbClientArea) {
        X = view->XScr2Bmp(X);
        Y = view->YScr2Bmp(Y);
    }
    // Only pictures of the image's own pixel format are copied.
    picture->CopyRectTo(FWorking, 0, 0, X, Y, picture->GetWidth(), picture->GetHeight());
    Update();
}

void TPxImageProc::SelPasteFromClipStretch() {
    if (FWorking == nullptr) return;
    TPxReSel sel;
    // Without a selection the picture replaces the whole image; PasteFromClipboard saves its own
    // undo step, so none may be saved before this.
    if (!GetReSel(sel)) {
        PasteFromClipboard();
        return;
    }
    std::unique_ptr<TPxBitmap> picture = TakeDIB();
    if (!picture) return;
    if (FAutoUndo) SaveUndoCaptioned("SelPasteFromClipStretch", pxuImage);
    // The ends are exclusive, so the differences are the size with no + 1. An empty rectangle
    // skips the stretch.
    const int32_t w = sel.x2 - sel.x1, h = sel.y2 - sel.y1;
    if (w > 0 && h > 0) {
        TPxBitmap stretched;
        // Stretched in the clipboard picture's own format, px1g or px24RGB, not in that of the
        // image.
        stretched.Allocate(w, h, picture->GetPixelFormat());
        _PxBmpStretchEx(picture.get(), &stretched);
        stretched.CopyRectTo(FWorking, 0, 0, sel.x1, sel.y1, w, h);
    }
    Update();
}
