// The single-image display control: construction, properties, the picture and its layers, the paint
// lock, and the unit's start-up measurements.
#include "imaging/views/pximageview.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/iopreviews.h"
#include "imaging/views/previews.h"
#include "imaging/views/pxopensavedlg.h"
#include "imaging/views/pxprnform1.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <string>

KELVOR_ENUM_TYPEINFO(TPxBackgroundStyle, "pxbsSolid", "pxbsHorizontal", "pxbsVertical", "pxbsFDiagonal",
                     "pxbsBDiagonal", "pxbsCross", "pxbsDiagCross", "pxbsChessboard", "pxbsDiagonals",
                     "pxbsCropped", "pxbsCropShadow", "pxbsGradient")

namespace Pximageview {

// These three values hold until the screen has been measured below. Code that runs earlier sees a
// depth of 24 bits and edges of 2 pixels.
int32_t gSystemColors = 24;
int32_t gEdgeX = 2;
int32_t gEdgeY = 2;

namespace {

// The screen's colour depth, resolution and edge sizes, read once the screen exists.
const bool Measured = [] {
    // The measuring is only queued here, because static initialisation can run before there is a
    // screen to ask. Anything that reads the depth, resolution or edge sizes before the callback
    // gets the initial values.
    Forms::WhenScreenReady([] {
        HDC dc = Windows::GetDC(nullptr);
        if (dc != nullptr) {
            gSystemColors = Windows::GetDeviceCaps(dc, BITSPIXEL);
            // A resolution of zero or less is ignored, so the I/O unit keeps the value it already
            // has and code that divides by the DPI does not get a zero from here.
            if (int32_t dpi = Windows::GetDeviceCaps(dc, LOGPIXELSX); dpi > 0) Pximageio::gSystemDPIX = dpi;
            if (int32_t dpi = Windows::GetDeviceCaps(dc, LOGPIXELSY); dpi > 0) Pximageio::gSystemDPIY = dpi;
            Windows::ReleaseDC(nullptr, dc);
        }
        // From here on the steps do not depend on the device context: the edge sizes are read and
        // the dialogs installed even when GetDC returned null.
        gEdgeX = Windows::GetSystemMetrics(SM_CXEDGE);
        gEdgeY = Windows::GetSystemMetrics(SM_CYEDGE);
        // The processing component opens its preview dialog through the maker this library installs.
        Previews::InstallPreviewsDialog();
        // So does the image I/O component its open and save dialogs.
        Pxopensavedlg::InstallImageFileDialogs();
        // And the I/O components their save parameters dialog, and the image I/O component its print
        // dialogs.
        Iopreviews::InstallIOPreviewsDialog();
        Pxprnform1::InstallPrintDialogs();
    });
    // The value itself carries no information. It gives the lambda a result to initialise a
    // namespace constant with, which is what makes the registration above run at program start.
    return true;
}();

} // namespace

} // namespace Pximageview

using namespace Pximageview;

// The table names the parent's table first, so messages not listed here can still be looked up in
// TPxView. It is a function-local static, built on the first call and shared by all instances. A
// new message handler has to be added here to be reached.
const TMessageTable& TPxImageView::ClassMessages() {
    static const TMessageTable t(
        &TPxView::ClassMessages(),
        {KELVOR_ON(WM_SIZE, TPxImageView::WMSize), KELVOR_ON(WM_ERASEBKGND, TPxImageView::WMEraseBkgnd),
         KELVOR_ON(WM_HSCROLL, TPxImageView::WMHScroll), KELVOR_ON(WM_VSCROLL, TPxImageView::WMVScroll),
         KELVOR_ON(WM_MOUSEWHEEL, TPxImageView::WMMouseWheel),
         KELVOR_ON(WM_SETFOCUS, TPxImageView::WMSetFocus), KELVOR_ON(WM_KILLFOCUS, TPxImageView::WMKillFocus),
         KELVOR_ON(WM_PXVIEWUPDATE, TPxImageView::PXMUpdate),
         KELVOR_ON(WM_LBUTTONDBLCLK, TPxImageView::WMLButtonDblClk),
         KELVOR_ON(CM_WANTSPECIALKEY, TPxImageView::CMWantSpecialKey)});
    return t;
}

// Builds the first layer before anything that may touch the picture. The unique_ptr in FLayers is
// the owner; FImage and FLegacy are plain pointers to what that layer holds and must never be
// deleted on their own.
TPxImageView::TPxImageView(TComponent* AOwner)
    : TPxView(AOwner), FHScrollBarParams(std::make_unique<TPxScrollBarParams>()),
      FVScrollBarParams(std::make_unique<TPxScrollBarParams>()),
      FMouseWheelParams(std::make_unique<TPxMouseWheelParams>()) {
    // A view made by code starts with an empty picture: the legacy bitmap is made before the control
    // has a size. The first layer owns both.
    auto legacy = std::make_unique<TBitmap>();
    legacy->SetPixelFormat(pf24bit);
    auto layer = std::make_unique<TPxLayer>(new TPxBitmap(), true);
    FImage = layer->Bitmap;
    FImage->EncapsulateTBitmap(legacy.get(), true);
    // The plain pointer has to be taken before the move on the next line, since legacy is null
    // afterwards.
    FLegacy = legacy.get();
    layer->SetFrameworkBitmap(std::move(legacy));
    FLayers.push_back(std::move(layer));
    FControlStyle += TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    // This runs the SetBounds of this class, which reallocates and clears FImage in the reading,
    // loading and designing states. The picture and its layer must therefore exist by now.
    SetBounds(FLeft, FTop, 105, 105);
    SetDPI(Pximageio::gSystemDPIX, Pximageio::gSystemDPIY);
    SetCursor(1785);
    // In design mode no back buffer is made and the pointer stays null, so code that uses it has
    // to test it first, as the next line does.
    if (!Designing()) FPaint.BackBuffer = std::make_unique<TBitmap>();
    if (FPaint.BackBuffer) FPaint.BackBuffer->SetPixelFormat(pf24bit);
    FDrawDib = Pxutils::PxDrawDibOpen();
}

// FImage is written back to the current layer first, so that the layer releases the picture in use
// and not an older pointer it may still hold.
TPxImageView::~TPxImageView() {
    // The layers own every picture, the current one with the legacy bitmap.
    FLayers[size_t(FParts.State().LayersCurrent)]->Bitmap = FImage;
    // After this call FImage and FLegacy point at freed objects, which is why both are set to null
    // before the base destructors run.
    FLayers.clear();
    FImage = nullptr;
    FLegacy = nullptr;
    Pxutils::PxDrawDibClose(FDrawDib);
}

// ---------------------------------------------------------------------------------------------------
// The picture

TPxBitmap* TPxImageView::GetAlphaChannel() {
    return FImage->GetAlphaChannel();
}

// Answers without asking for the channel itself. The methods here test this before calling
// GetAlphaChannel when a picture without a channel should be left as it is.
bool TPxImageView::GetHasAlphaChannel() {
    return FImage->GetHasAlphaChannel();
}

// With Merge, a 24-bit picture is first blended with the background colour by its alpha values, so
// it keeps its look once the channel is gone. Other formats, and calls without Merge, just lose
// the channel and keep their colour values. The method requests no repaint itself; Clear, for one,
// calls Update after it.
void TPxImageView::RemoveAlphaChannel(bool Merge) {
    FParts.Mutate("RemoveAlphaChannel", pcNone, [&] {
        if (Merge && FImage->GetPixelFormat() == px24RGB && FImage->GetHasAlphaChannel()) {
            TPxBitmap* alpha = FImage->GetAlphaChannel();
            const COLORREF bg = Graphics::ColorToRGB(GetBackground());
            // A COLORREF keeps red in its lowest byte and blue in bits 16 to 23, while the pixel
            // rows run blue, green, red. The array is put in row order so that index c below
            // selects the same channel in both.
            const int32_t bgc[3] = {int32_t((bg >> 16) & 0xFF), int32_t((bg >> 8) & 0xFF),
                                    int32_t(bg & 0xFF)};
            for (int32_t y = 0; y < FImage->GetHeight(); ++y) {
                auto* row = static_cast<uint8_t*>(FImage->GetRow(y));
                const auto* a = static_cast<const uint8_t*>(alpha->GetRow(y));
                for (int32_t x = 0; x < FImage->GetWidth(); ++x)
                    for (int32_t c = 0; c < 3; ++c) {
                        uint8_t& v = row[3 * size_t(x) + size_t(c)];
                        // The pixel moves from the background towards its own value by alpha/256.
                        // With background 100, value 200 and alpha 128 the result is 100 + 100 *
                        // 128 / 256 = 150; alpha 0 gives exactly the background. The difference
                        // may be negative, hence the signed arithmetic and Floor: value 100 on
                        // background 201 with alpha 128 gives -50.5, floored to -51, so 150.
                        v = uint8_t(bgc[c] + System::Floor(double(int32_t(v) - bgc[c]) * a[x] / 256));
                    }
                // Each GetRow of this loop is matched by a FreeRow, for the channel as well as for
                // the picture, before the next row is taken.
                alpha->FreeRow(y);
                FImage->FreeRow(y);
            }
        }
        FImage->RemoveAlphaChannel();
    });
}

// The source's type decides what is taken over: null clears the picture, another view brings
// picture, background and resolution, and a framework bitmap brings its picture only. Any other
// source is silently ignored. The view test comes first and the branches exclude each other.
void TPxImageView::Assign(TPersistent* Source) {
    FParts.Mutate("Assign", pcNone, [&] {
        if (Source == nullptr) {
            Clear();
        } else if (auto* view = dynamic_cast<TPxImageView*>(Source)) {
            FImage->Assign(view->GetPxBitmap());
            SetBackGround(view->GetBackground());
            SetDPI(view->GetDpiX(), view->GetDpiY());
            Update();
            ImageChange();
        } else if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
            const TPixelFormat pf = bitmap->GetPixelFormat();
            if (FImage->GetLocation() == pxTBitmap && pf != pf1bit && pf != pf24bit) {
                // A wrapped framework bitmap holds 1 or 24 bits only: other depths come in as 24-bit.
                TBitmap copy;
                copy.Assign(bitmap);
                copy.SetPixelFormat(pf24bit);
                FImage->CopyFromTBitmap(&copy);
            } else {
                FImage->CopyFromTBitmap(bitmap);
            }
            // A picture that is not held in a framework bitmap can take on the source's own depth
            // in the copy. This step brings it to 24 bits unless it is 1-bit, so assigning a
            // framework bitmap ends in one of these two formats.
            if (FImage->GetPixelFormat() != px1g && FImage->GetPixelFormat() != px24RGB)
                FImage->SetPixelFormat(px24RGB);
            Update();
            ImageChange();
        }
    });
}

// Paints the picture over with the background colour and drops its alpha channel without blending,
// as there is nothing left to blend. Width and height stay as they are; Blank is the method that
// also shrinks the picture.
void TPxImageView::Clear() {
    FParts.Mutate("Clear", pcNone, [&] {
        FImage->Fill(int32_t(GetBackground()));
        RemoveAlphaChannel(false);
        Update();
    });
}

void TPxImageView::Blank() {
    FParts.Mutate("Blank", pcNone, [&] {
        // The pixel format survives blanking, except that a picture with no format yet gets 24
        // bits. The size of 1 by 1 is what GetIsEmpty recognises as empty.
        FImage->Allocate(1, 1, FImage->GetPixelFormat() == pxnull ? px24RGB : FImage->GetPixelFormat());
        Clear();
    });
}

bool TPxImageView::GetIsEmpty() {
    // Both sides must be at most 1, so 0 by 0 and the 1 by 1 left by Blank count as empty, while a
    // picture of 1 by 20 does not.
    return FImage->GetWidth() <= 1 && FImage->GetHeight() <= 1;
}

// Creates the component on the first call, with the view as its owner, and returns the same one
// afterwards. The field is set before the component is attached, so a call back into this getter
// during attaching finds it and does not create a second one.
TPxImageIO* TPxImageView::GetPxImageIO() {
    if (FImageIO == nullptr) {
        FImageIO = new TPxImageIO(this);
        FImageIO->SetAttachedPxImage(this);
        // The component gets the handler as it is now; later changes reach it through
        // SetOnProgress.
        FImageIO->SetOnProgress(FParts.Events().OnProgress.Get());
    }
    return FImageIO;
}

// Works like GetPxImageIO: made on first use, owned by the view, attached to it and given the
// current progress handler.
TPxImageProc* TPxImageView::GetPxImageProc() {
    if (FImageProc == nullptr) {
        FImageProc = new TPxImageProc(this);
        FImageProc->SetAttachedPxImage(this);
        FImageProc->SetOnProgress(FParts.Events().OnProgress.Get());
    }
    return FImageProc;
}

// Stores the handler, then passes it on to the components that already exist. Those not yet
// created pick it up in their getters. The handler is read back from the stored part because Value
// has been moved from.
void TPxImageView::SetOnProgress(TPxProgressEvent Value) {
    FParts.Set(KELVOR_PART(Events.OnProgress), std::move(Value), "SetOnProgress");
    if (FImageIO != nullptr) FImageIO->SetOnProgress(FParts.Events().OnProgress.Get());
    if (FImageProc != nullptr) FImageProc->SetOnProgress(FParts.Events().OnProgress.Get());
}

void TPxImageView::SetLegacyBitmap(bool Value) {
    FParts.Mutate("SetLegacyBitmap", pcNone, [&](auto& parts) {
        // Asking for the present state ends here, so no bitmap is exchanged and no change event is
        // raised.
        if (Value == GetLegacyBitmap()) return;
        TPxLayer* current = FLayers[size_t(parts.State.LayersCurrent)].get();
        if (!Value) {
            // The picture takes its pixels out of the framework bitmap, which then goes.
            FImage->SetLocation(pxFile);
            // FLegacy is cleared before the layer lets go of the bitmap on the next line, so it
            // never points at a freed object.
            FLegacy = nullptr;
            current->SetFrameworkBitmap(nullptr);
        } else {
            // Only 1-bit and 24-bit pictures can live in a framework bitmap that the picture wraps.
            const TPxPixelFormat f = FImage->GetPixelFormat();
            if (f != px1g && f != px24RGB && f != pxnull) FImage->SetPixelFormat(px24RGB);
            auto legacy = std::make_unique<TBitmap>();
            legacy->SetPixelFormat(pf24bit);
            // The pixels go into the new bitmap first and only then does the picture wrap it. In
            // the opposite order the picture would no longer have its old pixels to copy from.
            FImage->CopyToTBitmap(legacy.get());
            FImage->EncapsulateTBitmap(legacy.get(), true);
            FLegacy = legacy.get();
            current->SetFrameworkBitmap(std::move(legacy));
        }
        CallBitmapChangeEvents();
        Update();
    });
}

void TPxImageView::SetEnableAlphaChannel(bool Value) {
    // When Set reports no change the method returns without requesting a repaint. The other option
    // setters follow the same pattern.
    if (!FParts.Set(KELVOR_PART(Options.EnableAlphaChannel), Value, "SetEnableAlphaChannel", pcNone)) return;
    Update();
}

// Recolours the pixels whose alpha lies between Min and Max, both included: 0 and 127 select the
// more transparent half, and Min above Max selects none. The alpha values themselves stay
// unchanged. Pictures that are not 24-bit or have no alpha channel are left alone, though Update
// is still called.
void TPxImageView::SetAlphaRangePixelsColor(int32_t Min, int32_t Max, TRGB Color) {
    FParts.Mutate("SetAlphaRangePixelsColor", pcNone, [&] {
        if (FImage->GetPixelFormat() == px24RGB && FImage->GetHasAlphaChannel()) {
            TPxBitmap* alpha = FImage->GetAlphaChannel();
            for (int32_t y = 0; y < FImage->GetHeight(); ++y) {
                auto* row = static_cast<TRGB*>(FImage->GetRow(y));
                const auto* a = static_cast<const uint8_t*>(alpha->GetRow(y));
                for (int32_t x = 0; x < FImage->GetWidth(); ++x)
                    if (a[x] >= Min && a[x] <= Max) row[x] = Color;
                alpha->FreeRow(y);
                FImage->FreeRow(y);
            }
        }
        Update();
    });
}

// Reduces the picture to a table of 256 colours and makes a Windows palette from it. A picture
// without area gives null, so callers must be ready for that. FImage itself is not converted.
HPALETTE TPxImageView::_CreatePalette() {
    if (FImage->GetWidth() <= 0 || FImage->GetHeight() <= 0) return nullptr;
    // The quantizer reads 24-bit pictures: others are looked at through a 24-bit copy.
    TPxBitmap copy;
    // source is either the picture or the local copy. The copy is declared outside the block below
    // so that it is still alive when the quantizer reads it.
    TPxBitmap* source = FImage;
    if (FImage->GetPixelFormat() != px24RGB) {
        copy.AssignImage(FImage);
        copy.SetPixelFormat(px24RGB);
        source = &copy;
    }
    std::vector<TRGB> colours(256);
    // The constructor does the whole job and fills colours; the object is not used again.
    TPxQuantizer quantizer(source, colours.data(), 256);
    return Pximageproc::_CreateWinPalette(colours.data(), 256);
}

// Draws the whole picture into Bitmap at its own size, with the top-left corner at (X, Y). The
// bitmap becomes 24-bit in any case, but a picture without an alpha channel is not drawn.
void TPxImageView::CopyToBitmapWithAlpha(TBitmap* Bitmap, int32_t X, int32_t Y) {
    if (Bitmap == nullptr) return;
    Bitmap->SetPixelFormat(pf24bit);
    if (!FImage->GetHasAlphaChannel()) return;
    const int32_t w = FImage->GetWidth(), h = FImage->GetHeight();
    FImage->RenderToTBitmap(Bitmap, nullptr, nullptr, X, Y, w, h, 0, 0, w, h, true, false, 255, rfNone, true);
}

TPxLayer* TPxImageView::GetLayer(int32_t Index) const {
    // Valid indices run from 0 to the count minus 1: with three layers, 3 throws, as does any
    // negative index. The pointer returned stays owned by the view.
    if (Index < 0 || Index >= GetLayersCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FLayers[size_t(Index)].get();
}

// Brings all layers to a common state in a fixed order: bitmaps are wrapped again, the current
// picture is written back to its layer, the largest size is found, and then smaller layers grow to
// it. Measuring before the first two steps could use outdated sizes or an outdated picture.
void TPxImageView::LayersSync() {
    // Changes made directly to the legacy bitmap (size, format) are picked up again, and so are those
    // of the framework bitmaps the other layers wrap.
    if (FLegacy) FImage->EncapsulateTBitmap(FLegacy, false);
    FLayers[size_t(FParts.State().LayersCurrent)]->Bitmap = FImage;
    for (const auto& layer : FLayers) {
        TBitmap* framework = layer->GetFrameworkBitmap();
        // The current picture was dealt with above. Another layer is wrapped again only if its
        // picture still lives in the framework bitmap the layer holds; otherwise its own pixels
        // would be replaced.
        if (layer->Bitmap != FImage && framework != nullptr && layer->Bitmap->GetTBitmap() == framework)
            layer->Bitmap->EncapsulateTBitmap(framework, false);
    }
    // Width and height are maximised separately, so the common size need not be that of any one
    // layer: 100 by 50 and 60 by 80 give 100 by 80.
    int32_t width = FLayers[0]->Bitmap->GetWidth(), height = FLayers[0]->Bitmap->GetHeight();
    for (const auto& layer : FLayers) {
        width = std::max(width, layer->Bitmap->GetWidth());
        height = std::max(height, layer->Bitmap->GetHeight());
    }
    // Layers of another size grow to the common size at the top-left; the new area is transparent.
    for (const auto& layer : FLayers) {
        TPxBitmap* b = layer->Bitmap;
        if (b->GetWidth() != width || b->GetHeight() != height) {
            // The result is dropped on purpose. The call makes sure the layer has an alpha channel
            // before it is resized, without which the added area could not be transparent.
            b->GetAlphaChannel();
            b->Resize(width, height, int32_t(GetBackground()), 0, pxhLeft, pxvTop);
        }
        // The channel is a bitmap with a size of its own, so it is checked even for layers whose
        // picture already had the common size. Its added area is filled with 0, which is fully
        // transparent.
        if (b->GetHasAlphaChannel()) {
            TPxBitmap* a = b->GetAlphaChannel();
            if (a->GetWidth() != width || a->GetHeight() != height)
                a->Resize(width, height, 0, 0, pxhLeft, pxvTop);
        }
    }
    // This comes last because the selection has to be fitted to the final picture size.
    SelectionFollowsPicture();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TPxImageView::SetCenter(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Center), Value, "SetCenter", pcNone)) return;
    Update();
}

void TPxImageView::SetZoomFilter(TResampleFilter Value) {
    if (!FParts.Set(KELVOR_PART(Options.ZoomFilter), Value, "SetZoomFilter", pcNone)) return;
    Update();
}

void TPxImageView::SetBackgroundStyle(TPxBackgroundStyle Value) {
    if (!FParts.Set(KELVOR_PART(Options.BackgroundStyle), Value, "SetBackgroundStyle", pcNone)) return;
    Invalidate();
    Update();
}

void TPxImageView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle) {
    // Both values are set before either result is tested. Joining the two calls with || would skip
    // the second one whenever the first reported a change.
    const bool size = FParts.Set(KELVOR_PART(Options.ChessboardSize), Size, "SetChessboardStyle", pcNone);
    const bool brush =
        FParts.Set(KELVOR_PART(Options.ChessboardBrushStyle), BrushStyle, "SetChessboardStyle", pcNone);
    if (size || brush) RenderChanged();
}

void TPxImageView::SetGradientEndColor(TColor Value) {
    if (!FParts.Set(KELVOR_PART(Options.GradientEndColor), Value, "SetGradientEndColor", pcNone)) return;
    Update();
}

void TPxImageView::SetDisplayGrid(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.DisplayGrid), Value, "SetDisplayGrid", pcNone)) return;
    Update();
}

void TPxImageView::SetScrollBarsAlwaysVisible(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.ScrollBarsAlwaysVisible), Value, "SetScrollBarsAlwaysVisible",
                    pcNone))
        return;
    Update();
}

void TPxImageView::SetBackGround(TColor Value) {
    if (Value == GetBackground()) return;
    FParts.Mutate("SetBackGround", pcNone, [&] {
        TPxView::SetBackGround(Value);
        // In design mode the picture is only a coloured area, so it is refilled with the new
        // colour. In a running program the pixels are kept.
        if (Designing()) Clear();
        Update();
        ImageChange();
    });
}

void TPxImageView::ImageChange() {
    // The attached components hear of the change before the program does.
    FParts.Mutate("OnImageChange", pcNone, [&](auto& parts) {
        TPxView::ImageChange();
        FParts.Fire(parts.Events.OnImageChange, "OnImageChange", this);
    });
}

// While a form is being designed, read or loaded, the picture follows the control's size and is
// cleared, so its former content is lost. At other times resizing the control leaves the picture
// alone. The size is read back after the base call, so it is the one the control actually took.
void TPxImageView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TPxView::SetBounds(ALeft, ATop, AWidth, AHeight);
    const TComponentState state = ComponentState();
    if (state.Contains(csReading) || state.Contains(csLoading) || state.Contains(csDesigning)) {
        FImage->Allocate(GetWidth(), GetHeight(), px24RGB);
        Clear();
    }
}

int32_t TPxImageView::GetClientWidth() {
    // Without a parent window there is no client area to ask for, so a fixed 50 is returned.
    // Layout code must not take that for a real size.
    return HasParentWindow() ? TPxView::GetClientWidth() : 50;
}

int32_t TPxImageView::GetClientHeight() {
    return HasParentWindow() ? TPxView::GetClientHeight() : 50;
}

bool TPxImageView::HasParentWindow() {
    return Forms::GetParentForm(this) != nullptr || GetParentWindow() != nullptr;
}

void TPxImageView::ViewChange(int32_t Change) {
    FParts.Fire(FParts.Events().OnViewChange, "OnViewChange", this, Change);
}

// ---------------------------------------------------------------------------------------------------
// The paint lock

void TPxImageView::UpdateNoPaint() {
    // The flag holds for as long as noPaint lives, so Update runs with it set and it is restored
    // on return. The object needs its name: an unnamed temporary would end before Update is
    // called.
    const auto noPaint = FParts.Hold(KELVOR_PART(State.UpdateNoPaint), true, "UpdateNoPaint");
    Update();
}

void TPxImageView::UpdateRect(const TRect& R) {
    FParts.Mutate("UpdateRect", pcNone, [&] {
        // The flag asks for a new rendering as such, while R limits only the area that Windows
        // repaints. A control without a window keeps just the flag.
        FPaint.NeedRender = true;
        if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &R, false);
    });
}

void TPxImageView::LockPaint() {
    // The lock is a counter, so locks nest, and each call needs its own UnLockPaint or
    // NPUnLockPaint.
    FParts.Mutate("LockPaint", pcNone, [&](auto& parts) { ++parts.State.View.LockPaint; });
}

// Takes back one lock and returns how many remain. After two LockPaint calls the first unlock
// returns 1 and the second returns 0 and calls Update. An extra call stays at 0, never below, and
// still calls Update.
int32_t TPxImageView::UnLockPaint() {
    return FParts.Mutate("UnLockPaint", pcNone, [&](auto& parts) {
        if (parts.State.View.LockPaint > 0) --parts.State.View.LockPaint;
        if (parts.State.View.LockPaint == 0) Update();
        return parts.State.View.LockPaint;
    });
}

// Counts like UnLockPaint but does not call Update at 0, so a caller that wants the changes shown
// has to request that itself.
int32_t TPxImageView::NPUnLockPaint() {
    return FParts.Mutate("NPUnLockPaint", pcNone, [&](auto& parts) {
        if (parts.State.View.LockPaint > 0) --parts.State.View.LockPaint;
        return parts.State.View.LockPaint;
    });
}

// Describes the published properties with their defaults. These have to agree with what the
// constructor sets up, such as cursor 1785 and the legacy bitmap being present, so change both
// places together.
const TClassInfo& TPxImageView::ClassTypeInfo() {
    static const TClassInfo info("TPxImageView", &TPxView::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPxImageView, LegacyBitmap).SetDefault(1),
                                  KELVOR_PROPERTY(TPxImageView, DoubleBuffer).SetDefault(1),
                                  KELVOR_PROPERTY(TPxImageView, ZoomFilter).SetDefault(rfNone),
                                  KELVOR_PROPERTY(TPxImageView, ScrollBars).SetDefault(ssBoth),
                                  KELVOR_PROPERTY(TPxImageView, Center).SetDefault(1),
                                  KELVOR_PROPERTY(TPxImageView, AutoFit).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, BackgroundStyle).SetDefault(pxbsSolid),
                                  KELVOR_PROPERTY(TPxImageView, DelayZoomFilter).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, EnableAlphaChannel).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, AutoStretch).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, AutoShrink).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, Cursor).SetDefault(1785),
                                  KELVOR_PROPERTY(TPxImageView, SelectionBase).SetDefault(pxsbClientArea),
                                  KELVOR_PROPERTY(TPxImageView, MouseInteract).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageView, SelectionOptions).SetDefault(DefSelOptions)},
                                 TypInfo::ComponentFactory<TPxImageView>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageViewRegistered =
    (Classes::RegisterClass(TPxImageView::ClassTypeInfo()), true);
