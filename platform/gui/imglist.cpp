// Kelvor GUI layer: image lists. Each image is kept as 32-bit pixels with a transparency mask;
// drawing goes through the drawing layer's surfaces so that it works on every kind of DC, including
// monochrome ones (where, as on the platform, only white stays white).
#include "platform/gui/imglist.h"
#include "platform/gui/gdi_private.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace Gdi;

namespace {

// Implements the platform's ImageList_ functions and the component classes on top of them. A
// handle is the address of a list object and counts as valid while that address is in a shared
// registry, which AsList checks. Bitmaps enter through Split, which cuts a strip into pixels and
// masks of the list's size, and leave through DrawImage. Dragging uses one process-wide state,
// with the calls in the order begin, enter, move, leave, end, and restores the saved background
// before each redraw. TCustomImageList creates its list on first use and tells registered links of
// changes through Change.
struct TListImage {
    std::vector<uint32_t> Pixels; // 0xAARRGGBB; alpha used only when HasAlpha
    std::vector<uint8_t> Mask;    // 1 = transparent
    bool HasAlpha = false;
};

// The object behind a handle. The pixel and mask vectors of each image have Width * Height
// elements in row order, so a change of size makes existing images unusable.
struct TImageListObject {
    int Width = 16;
    int Height = 16;
    UINT Flags = 0;
    int Grow = 4;
    COLORREF BkColor = CLR_NONE;
    std::vector<TListImage> Images;
    // Maps an overlay number to an image index, -1 meaning unset. Slot 0 stays unset, because
    // overlay number 0 in a drawing style means no overlay.
    int Overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool Masked() const { return (Flags & ILC_MASK) != 0; }
};

std::mutex& ListsLock() {
    static std::mutex m;
    return m;
}

std::unordered_set<TImageListObject*>& Lists() {
    static auto* s = new std::unordered_set<TImageListObject*>;
    return *s;
}

// Tests the address for membership before anything reads through it, so a null, stale or foreign
// handle gives null. The lock covers the lookup and not the later use of the list.
TImageListObject* AsList(HIMAGELIST H) {
    auto* l = reinterpret_cast<TImageListObject*>(H);
    std::lock_guard<std::mutex> g(ListsLock());
    return Lists().count(l) != 0 ? l : nullptr;
}

HIMAGELIST RegisterList(TImageListObject* L) {
    std::lock_guard<std::mutex> g(ListsLock());
    Lists().insert(L);
    return reinterpret_cast<HIMAGELIST>(L);
}

// Reads the images of a bitmap (as many as fit its width) as 32-bit colours.
std::vector<TListImage> Split(TImageListObject& L, HBITMAP Image, HBITMAP MaskBmp) {
    // An empty result is the failure signal that the callers test for.
    std::vector<TListImage> out;
    TBitmapObject* b = AsBitmap(Image);
    if (b == nullptr || L.Width <= 0 || L.Height <= 0) return out;
    TSurface s = SurfaceOf(*b);
    TBitmapObject* mb = AsBitmap(MaskBmp);
    TSurface ms;
    if (mb != nullptr) ms = SurfaceOf(*mb);
    // Columns left over at the right are dropped: a strip 50 wide gives 3 images of 16. A bitmap
    // narrower than one image still gives one, its missing columns staying black.
    int count = std::max(1, b->Width / L.Width);
    // A 32-bit DIB whose high bytes are all zero counts as having no alpha; otherwise every pixel
    // of it would be invisible.
    const bool alpha = b->IsDIB && b->AnyHighByte();
    out.resize(size_t(count));
    for (TListImage& img : out) {
        img.Pixels.assign(size_t(L.Width) * size_t(L.Height), 0);
        img.Mask.assign(size_t(L.Width) * size_t(L.Height), 0);
        img.HasAlpha = alpha;
    }
    // Each row of the strip is read once and dealt out to the images it holds.
    std::vector<uint32_t> row(static_cast<size_t>(b->Width)),
        mrow(static_cast<size_t>(mb != nullptr ? mb->Width : 1));
    for (int y = 0; y < L.Height && y < b->Height; ++y) {
        // LoadSpan returns the surface's own pixel values, which may be palette indexes; Rgb below
        // turns them into colours.
        LoadSpan(s, 0, y, b->Width, row.data());
        const uint32_t* raw = b->BitCount == 32 ? reinterpret_cast<const uint32_t*>(s.Row(y)) : nullptr;
        const bool maskRow = mb != nullptr && y < mb->Height;
        if (maskRow) LoadSpan(ms, 0, y, mb->Width, mrow.data());
        for (int k = 0; k < count; ++k) {
            TListImage& img = out[size_t(k)];
            for (int x = 0; x < L.Width; ++x) {
                // The column in the strip: with a width of 16, column 2 of image 1 is column 18.
                int sx = k * L.Width + x;
                if (sx >= b->Width) break;
                uint32_t v = s.Rgb(row[size_t(sx)]);
                // The converted colour has no alpha, so the high byte is taken from the raw pixel.
                if (alpha) v |= raw[sx] & 0xFF000000u;
                img.Pixels[size_t(y * L.Width + x)] = v;
                // The mask may be smaller than the image; pixels beyond it stay opaque.
                if (maskRow && sx < mb->Width) {
                    uint32_t m = mrow[size_t(sx)];
                    // White in the mask bitmap means transparent. For an indexed mask the value is
                    // resolved to its colour first, since which index is white depends on the
                    // colour table.
                    bool transparent =
                        ms.Indexed() ? (SwapRB(ValueToColor(ms, m)) == 0xFFFFFF) : m == 0xFFFFFF;
                    img.Mask[size_t(y * L.Width + x)] = transparent ? 1 : 0;
                }
            }
        }
    }
    // Without a mask bitmap, a masked list derives the mask from alpha: fully transparent pixels
    // are masked, partly transparent ones are not.
    if (alpha && L.Masked() && mb == nullptr)
        for (TListImage& img : out)
            for (size_t i = 0; i < img.Pixels.size(); ++i)
                img.Mask[i] = (img.Pixels[i] >> 24) == 0 ? 1 : 0;
    return out;
}

// Writes the image's pixels with their alpha bytes into a 32-bit surface: masked pixels become fully
// transparent, pixels of an image without alpha fully opaque. What the rectangle covers is replaced, not
// blended, so the result can be blended later by its own alpha.
void CopyWithAlpha(TDC& D, const TSurface& Dst, const TImageListObject& L, const TListImage& Img,
                   const QRect& Dr) {
    for (const QRect& c : ClipRects(D)) {
        // Clipping is per rectangle, but image coordinates are still counted from the corner of
        // Dr, so a clipped part shows the right piece of the image.
        QRect r = c.intersected(Dr);
        for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(Dst.Row(y));
            int iy = y - Dr.top();
            for (int x = r.left(); x <= r.right(); ++x) {
                int ix = x - Dr.left();
                // The target rectangle may be larger than the image; what lies beyond it is left
                // alone.
                if (ix >= L.Width || iy >= L.Height) continue;
                size_t i = size_t(iy * L.Width + ix);
                uint32_t p = Img.Pixels[i];
                if (L.Masked() && Img.Mask[i] != 0)
                    p = 0;
                else if (!Img.HasAlpha)
                    p = (p & 0xFFFFFF) | 0xFF000000u;
                row[x] = p;
            }
        }
    }
    Touch(D, Dr);
}

// Draws one image unscaled, with its top left corner at X, Y. For each clipped row it loads the
// destination, changes the pixels that the image covers, and stores the row. Mask, blend and alpha
// are applied in that order.
void DrawImage(TDC& D, TImageListObject& L, const TListImage& Img, int X, int Y, int W, int H, COLORREF Bk,
               COLORREF Fg, UINT Style) {
    TSurface dst = SurfaceOf(D);
    if (!dst.Valid()) return;
    QPoint off = ImageOffset(D);
    QRect dr(X + off.x(), Y + off.y(), W, H);
    // This must come before the test for CLR_NONE: the list's own background may be CLR_NONE, and
    // the image is then drawn transparently.
    if (Bk == CLR_DEFAULT) Bk = L.BkColor;
    bool masked = L.Masked();
    bool transparent = masked && ((Style & ILD_TRANSPARENT) != 0 || Bk == CLR_NONE);
    bool maskOnly = (Style & ILD_MASK) != 0;
    // The weight of the blend colour in 256ths. With 64, a source channel of 200 and a blend
    // channel of 100 give (200 * 192 + 100 * 64) >> 8 = 175.
    int blend = (Style & ILD_BLEND50) ? 128 : (Style & ILD_BLEND25) ? 64 : 0;
    // CLR_NONE blends with what is already on the destination.
    bool blendDest = Fg == CLR_NONE;
    // A COLORREF has red in its low byte while the pixels here have blue there, hence the swap.
    uint32_t fg = SwapRB((Fg == CLR_DEFAULT ? Windows::GetSysColor(COLOR_HIGHLIGHT) : Fg) & 0xFFFFFF);
    uint32_t bk = SwapRB(Bk & 0xFFFFFF);
    auto toValue = [&](uint32_t rgb) {
        // On a monochrome device bitmap only white becomes 1, as a blit from colour would give.
        if (dst.Bpp == 1 && dst.MonoDDB) return rgb == 0xFFFFFF ? 1u : 0u;
        return ColorToValue(dst, SwapRB(rgb));
    };
    // Copying alpha needs somewhere to store it, so on other depths the style has no effect and
    // drawing goes on normally.
    if ((Style & ILD_PRESERVEALPHA) != 0 && dst.Bpp == 32 && !maskOnly) {
        CopyWithAlpha(D, dst, L, Img, dr);
        return;
    }
    std::vector<uint32_t> out;
    for (const QRect& c : ClipRects(D)) {
        QRect r = c.intersected(dr);
        if (r.isEmpty()) continue;
        out.resize(size_t(r.width()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The row is read first because pixels skipped below must be stored back with the
            // value they had.
            LoadSpan(dst, r.left(), y, r.width(), out.data());
            int iy = y - dr.top();
            for (int x = r.left(); x <= r.right(); ++x) {
                int ix = x - dr.left();
                if (ix >= L.Width || iy >= L.Height) continue;
                size_t i = size_t(iy * L.Width + ix);
                bool m = masked && Img.Mask[i] != 0;
                uint32_t& o = out[size_t(x - r.left())];
                if (maskOnly) {
                    // A mask drawing shows transparent pixels as white and the rest as black,
                    // which is the form Split accepts as a mask bitmap.
                    o = toValue(m ? 0xFFFFFF : 0);
                    continue;
                }
                if (m) {
                    // A transparent pixel either keeps the destination or, in an opaque drawing,
                    // takes the background colour.
                    if (!transparent) o = toValue(bk);
                    continue;
                }
                uint32_t p = Img.Pixels[i];
                uint32_t rgb = p & 0xFFFFFF;
                if (blend != 0) {
                    // At this point o still holds the destination pixel, so the blend colour is
                    // fetched anew for each pixel.
                    if (blendDest) fg = dst.Indexed() ? SwapRB(ValueToColor(dst, o)) : o;
                    auto mix = [&](int sh) {
                        return ((((rgb >> sh) & 0xFF) * uint32_t(256 - blend) +
                                 ((fg >> sh) & 0xFF) * uint32_t(blend)) >>
                                8) &
                               0xFF;
                    };
                    rgb = mix(16) << 16 | mix(8) << 8 | mix(0);
                }
                // Alpha is ignored on a monochrome bitmap, where a mixed colour could not be
                // shown.
                if (Img.HasAlpha && (p >> 24) != 255 && !(dst.Bpp == 1 && dst.MonoDDB)) {
                    uint32_t a = p >> 24;
                    // A fully transparent pixel leaves the destination unchanged, even in an
                    // opaque drawing.
                    if (a == 0) continue;
                    uint32_t drgb = dst.Indexed() ? SwapRB(ValueToColor(dst, o)) : o;
                    rgb = BlendRgb(rgb, drgb, a);
                }
                o = toValue(rgb);
            }
            StoreSpan(dst, r.left(), y, r.width(), out.data());
        }
    }
    Touch(D, dr);
}

// SaveDC with Saved holds the screen contents under the drag image, and SavedX and SavedY say
// where they were taken. Shown is true only while the image is on DC; DragShow and DragHide rely
// on this to stay paired.
struct TImageDragState {
    HIMAGELIST List = nullptr;
    int HotX = 0;
    int HotY = 0;
    HWND Lock = nullptr;
    HDC DC = nullptr;
    bool Entered = false;
    bool Shown = false;
    int X = 0;
    int Y = 0;
    HDC SaveDC = nullptr;
    HBITMAP Saved = nullptr;
    HGDIOBJ OldSaved = nullptr;
    int SavedX = 0;
    int SavedY = 0;
    // Supply and take back the DC of the window being dragged over; set by SetDragTargetHooks.
    std::function<HDC(HWND)> Acquire;
    std::function<void(HWND, HDC)> Release;
};

TImageDragState& Drag() {
    static auto* d = new TImageDragState;
    return *d;
}

// Takes the image off by copying the saved background back. Calling it while nothing is shown does
// no harm.
void DragHide() {
    TImageDragState& d = Drag();
    if (!d.Shown || d.DC == nullptr) {
        d.Shown = false;
        return;
    }
    TImageListObject* l = AsList(d.List);
    // Uses the position recorded when the background was saved, which holds even if the drag
    // position has changed since.
    if (l != nullptr) Windows::BitBlt(d.DC, d.SavedX, d.SavedY, l->Width, l->Height, d.SaveDC, 0, 0, SRCCOPY);
    d.Shown = false;
}

// Saves the background and draws the image over it. Without a DC it does nothing and Shown stays
// false.
void DragShow() {
    TImageDragState& d = Drag();
    TImageListObject* l = AsList(d.List);
    // Showing twice must not happen: the second save would capture the drag image itself, and
    // hiding would then leave it on screen.
    if (d.DC == nullptr || l == nullptr || d.Shown) return;
    // The hot spot sits under the pointer, so with X at 100 and a hot spot of 5 the image starts
    // at 95.
    d.SavedX = d.X - d.HotX;
    d.SavedY = d.Y - d.HotY;
    // The background has to be saved before the image is drawn over it.
    Windows::BitBlt(d.SaveDC, 0, 0, l->Width, l->Height, d.DC, d.SavedX, d.SavedY, SRCCOPY);
    Windows::ImageList_Draw(d.List, 0, d.DC, d.SavedX, d.SavedY, ILD_TRANSPARENT);
    d.Shown = true;
}

} // namespace

namespace Imglist {

// Until hooks are set, a drag can begin and move, but it has no DC and draws nothing.
void SetDragTargetHooks(std::function<HDC(HWND)> Acquire, std::function<void(HWND, HDC)> Release) {
    Drag().Acquire = std::move(Acquire);
    Drag().Release = std::move(Release);
}

} // namespace Imglist

namespace Windows {

// Sides from 1 to 4096 are accepted, and others give null. The list starts empty whatever the
// unnamed fourth argument says. The caller owns the handle and ends it with ImageList_Destroy.
HIMAGELIST ImageList_Create(int Width, int Height, UINT Flags, int, int Grow) {
    if (Width <= 0 || Height <= 0 || Width > 4096 || Height > 4096) return nullptr;
    auto* l = new TImageListObject;
    l->Width = Width;
    l->Height = Height;
    l->Flags = Flags;
    l->Grow = std::max(1, Grow);
    return RegisterList(l);
}

BOOL ImageList_Destroy(HIMAGELIST List) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return 0;
    {
        std::lock_guard<std::mutex> g(ListsLock());
        // The address leaves the registry before the object is freed, so a later call with this
        // handle is turned away by AsList.
        Lists().erase(l);
    }
    delete l;
    return 1;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST List) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return nullptr;
    // The copy constructor duplicates pixels, masks, background colour and overlays, so the two
    // lists share nothing.
    return RegisterList(new TImageListObject(*l));
}

int ImageList_GetImageCount(HIMAGELIST List) {
    TImageListObject* l = AsList(List);
    return l != nullptr ? int(l->Images.size()) : 0;
}

// Shrinking drops images from the end. Growing appends black, opaque ones to be filled in later.
BOOL ImageList_SetImageCount(HIMAGELIST List, UINT Count) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return 0;
    TListImage blank;
    blank.Pixels.assign(size_t(l->Width) * size_t(l->Height), 0);
    blank.Mask.assign(size_t(l->Width) * size_t(l->Height), 0);
    l->Images.resize(Count, blank);
    return 1;
}

BOOL ImageList_GetIconSize(HIMAGELIST List, int* Width, int* Height) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return 0;
    if (Width != nullptr) *Width = l->Width;
    if (Height != nullptr) *Height = l->Height;
    return 1;
}

BOOL ImageList_SetIconSize(HIMAGELIST List, int Width, int Height) {
    TImageListObject* l = AsList(List);
    if (l == nullptr || Width <= 0 || Height <= 0) return 0;
    l->Width = Width;
    l->Height = Height;
    // The stored vectors fit the old size and would be indexed wrongly with the new one. The
    // images therefore go, even if the size given is the current one.
    l->Images.clear();
    return 1;
}

// Appends each image of the strip and returns the index of the first, or -1 when there is nothing
// to add.
int ImageList_Add(HIMAGELIST List, HBITMAP Image, HBITMAP Mask) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return -1;
    std::vector<TListImage> imgs = Split(*l, Image, Mask);
    if (imgs.empty()) return -1;
    int first = int(l->Images.size());
    for (TListImage& i : imgs)
        l->Images.push_back(std::move(i));
    return first;
}

int ImageList_AddMasked(HIMAGELIST List, HBITMAP Image, COLORREF MaskColor) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return -1;
    std::vector<TListImage> imgs = Split(*l, Image, nullptr);
    if (imgs.empty()) return -1;
    uint32_t key = SwapRB(MaskColor & 0xFFFFFF);
    // CLR_DEFAULT: the colour of the bitmap's bottom-left pixel is the transparent one.
    if (MaskColor == CLR_DEFAULT) {
        // Takes the last row that was actually copied: for a bitmap 12 high in a list of 16 by 16
        // this is row 11, and its first pixel has index 176.
        int bottom = std::min(AsBitmap(Image)->Height, l->Height) - 1;
        // The key has to be read before the loop, which blackens matching pixels and moves the
        // images away.
        key = imgs[0].Pixels[size_t(l->Width) * size_t(bottom)] & 0xFFFFFF;
    }
    int first = int(l->Images.size());
    for (TListImage& i : imgs) {
        // A list without masks keeps the key colour as an ordinary visible colour.
        if (l->Masked())
            for (size_t k = 0; k < i.Pixels.size(); ++k)
                if ((i.Pixels[k] & 0xFFFFFF) == key) {
                    i.Mask[k] = 1;
                    i.Pixels[k] = 0;
                }
        l->Images.push_back(std::move(i));
    }
    return first;
}

BOOL ImageList_Replace(HIMAGELIST List, int Index, HBITMAP Image, HBITMAP Mask) {
    TImageListObject* l = AsList(List);
    if (l == nullptr || Index < 0 || Index >= int(l->Images.size())) return 0;
    std::vector<TListImage> imgs = Split(*l, Image, Mask);
    if (imgs.empty()) return 0;
    // A strip that is several images wide contributes its first one.
    l->Images[size_t(Index)] = std::move(imgs[0]);
    return 1;
}

// Renders the icon into a colour and a mask bitmap and takes them in through Split. An index of -1
// appends, and the result is the index used or -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST List, int Index, HICON Icon) {
    TImageListObject* l = AsList(List);
    TIconObject* ic = LookupIcon(Icon);
    if (l == nullptr || ic == nullptr || Index < -1 || Index >= int(l->Images.size())) return -1;
    // The icon drawn at the list's size onto black gives the colours; its mask gives transparency.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP color = CreateBitmap(l->Width, l->Height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, color);
    DrawIconEx(dc, 0, 0, Icon, l->Width, l->Height, 0, nullptr, DI_IMAGE);
    HBITMAP mask = CreateBitmap(l->Width, l->Height, 1, 1, nullptr);
    // Selecting the mask releases the colour bitmap from the DC, so the first drawing stays
    // complete.
    SelectObject(dc, mask);
    DrawIconEx(dc, 0, 0, Icon, l->Width, l->Height, 0, nullptr, DI_MASK);
    // A bitmap still selected in a DC cannot be deleted, so the original one goes back before the
    // cleanup.
    SelectObject(dc, old);
    DeleteDC(dc);
    std::vector<TListImage> imgs = Split(*l, color, mask);
    DeleteObject(color);
    DeleteObject(mask);
    if (imgs.empty()) return -1;
    // Icons with alpha keep it.
    if (ic->Color && ic->Color->BitCount == 32 && ic->Width == l->Width && ic->Height == l->Height) {
        if (ic->Color->AnyHighByte()) {
            TSurface cs = SurfaceOf(*ic->Color);
            for (int y = 0; y < l->Height; ++y) {
                auto* row = reinterpret_cast<const uint32_t*>(cs.Row(y));
                for (int x = 0; x < l->Width; ++x) {
                    // Replaces the drawn colours, which were blended onto black, by the icon's own
                    // pixels, and rebuilds the mask from their alpha.
                    imgs[0].Pixels[size_t(y * l->Width + x)] = row[x];
                    imgs[0].Mask[size_t(y * l->Width + x)] = (row[x] >> 24) == 0 ? 1 : 0;
                }
            }
            imgs[0].HasAlpha = true;
        }
    }
    if (Index == -1) {
        l->Images.push_back(std::move(imgs[0]));
        return int(l->Images.size()) - 1;
    }
    l->Images[size_t(Index)] = std::move(imgs[0]);
    return Index;
}

// An index of -1 removes all images; otherwise one image goes and those after it move down by one.
BOOL ImageList_Remove(HIMAGELIST List, int Index) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return 0;
    if (Index == -1) {
        l->Images.clear();
        return 1;
    }
    if (Index < 0 || Index >= int(l->Images.size())) return 0;
    l->Images.erase(l->Images.begin() + Index);
    // Overlays refer to images by index and must follow the move. After removing image 2, an
    // overlay on 2 becomes unset and one on 5 points to 4.
    for (int& o : l->Overlays) {
        if (o == Index)
            o = -1;
        else if (o > Index)
            --o;
    }
    return 1;
}

BOOL ImageList_Copy(HIMAGELIST Dest, int DestIndex, HIMAGELIST Src, int SrcIndex, UINT Flags) {
    TImageListObject* d = AsList(Dest);
    TImageListObject* s = AsList(Src);
    // Copying works within one list only; two different handles are refused.
    if (d == nullptr || s == nullptr || d != s) return 0;
    if (DestIndex < 0 || SrcIndex < 0 || DestIndex >= int(d->Images.size()) ||
        SrcIndex >= int(d->Images.size()))
        return 0;
    // The insert methods of TCustomImageList use the swap to carry a new image down to its place.
    // Without the flag the target image is overwritten.
    if (Flags == ILCF_SWAP)
        std::swap(d->Images[size_t(DestIndex)], d->Images[size_t(SrcIndex)]);
    else
        d->Images[size_t(DestIndex)] = d->Images[size_t(SrcIndex)];
    return 1;
}

// Returns the previous colour, or CLR_NONE for an invalid handle, which is also a valid colour
// setting.
COLORREF ImageList_SetBkColor(HIMAGELIST List, COLORREF Color) {
    TImageListObject* l = AsList(List);
    if (l == nullptr) return CLR_NONE;
    COLORREF old = l->BkColor;
    l->BkColor = Color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST List) {
    TImageListObject* l = AsList(List);
    return l != nullptr ? l->BkColor : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST List, int Index, int Overlay) {
    TImageListObject* l = AsList(List);
    // Overlay numbers run from 1 to 15, and an image index of -1 clears the slot.
    if (l == nullptr || Overlay < 1 || Overlay > 15 || Index < -1 || Index >= int(l->Images.size())) return 0;
    l->Overlays[Overlay] = Index;
    return 1;
}

BOOL ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int Width, int Height, COLORREF Bk,
                      COLORREF Fg, UINT Style) {
    TImageListObject* l = AsList(List);
    TDC* d = LookupDC(DC);
    if (l == nullptr || d == nullptr || Index < 0 || Index >= int(l->Images.size())) return 0;
    // Width and height can crop the image but not stretch it; zero or less means the full size.
    int w = Width > 0 ? std::min(Width, l->Width) : l->Width;
    int h = Height > 0 ? std::min(Height, l->Height) : l->Height;
    DrawImage(*d, *l, l->Images[size_t(Index)], X, Y, w, h, Bk, Fg, Style & ~ILD_OVERLAYMASK);
    // The overlay number sits in bits 8 to 11, so a style containing 0x300 selects slot 3, and the
    // result cannot exceed the 16 slots.
    UINT overlay = (Style & ILD_OVERLAYMASK) >> 8;
    if (overlay != 0 && !(Style & ILD_MASK)) {
        int oi = l->Overlays[overlay];
        // The slot may be unset or refer to an image that is gone, so the index is checked at
        // drawing time.
        if (oi >= 0 && oi < int(l->Images.size()))
            DrawImage(*d, *l, l->Images[size_t(oi)], X, Y, w, h, CLR_NONE, Fg,
                      (Style & ~ILD_OVERLAYMASK) | ILD_TRANSPARENT);
    }
    return 1;
}

BOOL ImageList_Draw(HIMAGELIST List, int Index, HDC DC, int X, int Y, UINT Style) {
    return ImageList_DrawEx(List, Index, DC, X, Y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, Style);
}

// Builds a new icon from the stored image, with the hot spot in the middle, and returns a
// registered handle that the caller has to destroy.
HICON ImageList_GetIcon(HIMAGELIST List, int Index, UINT) {
    TImageListObject* l = AsList(List);
    if (l == nullptr || Index < 0 || Index >= int(l->Images.size())) return nullptr;
    const TListImage& img = l->Images[size_t(Index)];
    auto* ic = new TIconObject;
    ic->Width = l->Width;
    ic->Height = l->Height;
    ic->HotX = l->Width / 2;
    ic->HotY = l->Height / 2;
    ic->Color = std::make_shared<TBitmapObject>();
    AllocateBitmap(*ic->Color, l->Width, l->Height, 32, false);
    ic->Color->IsDIB = true;
    ic->Mask = std::make_shared<TBitmapObject>();
    AllocateBitmap(*ic->Mask, l->Width, l->Height, 1, false);
    ic->Mask->MonoDDB = true;
    ic->Mask->Colors = {0x000000, 0xFFFFFF};
    TSurface ms = SurfaceOf(*ic->Mask);
    for (int y = 0; y < l->Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(ic->Color->Row(y));
        for (int x = 0; x < l->Width; ++x) {
            size_t i = size_t(y * l->Width + x);
            bool m = l->Masked() && img.Mask[i] != 0;
            // A masked pixel gets colour 0 with mask 1, the pair that leaves the background
            // unchanged. Without alpha the high byte is cleared, so the icon is not taken for one
            // with alpha.
            row[x] = m ? 0 : (img.HasAlpha ? img.Pixels[i] : img.Pixels[i] & 0xFFFFFF);
            SetValue(ms, x, y, m ? 1 : 0);
        }
    }
    return RegisterIcon(ic);
}

// ---- Drag image ------------------------------------------------------------------------------------

BOOL ImageList_BeginDrag(HIMAGELIST Track, int Index, int HotX, int HotY) {
    TImageListObject* l = AsList(Track);
    if (l == nullptr || Index < 0 || Index >= int(l->Images.size())) return 0;
    // There is one drag state for the process, so a drag still running is ended first and its
    // bitmap and list are released.
    ImageList_EndDrag();
    TImageDragState& d = Drag();
    // The drag works on a one-image copy, so changing or destroying the source list meanwhile does
    // not disturb it. The mask flag is added because DrawImage honours transparency only in masked
    // lists.
    auto* copy = new TImageListObject;
    copy->Width = l->Width;
    copy->Height = l->Height;
    copy->Flags = l->Flags | ILC_MASK;
    copy->Images.push_back(l->Images[size_t(Index)]);
    d.List = RegisterList(copy);
    d.HotX = HotX;
    d.HotY = HotY;
    d.SaveDC = CreateCompatibleDC(nullptr);
    d.Saved = CreateBitmap(l->Width, l->Height, 1, 32, nullptr);
    // The earlier bitmap is kept because it must be selected back before Saved can be deleted.
    d.OldSaved = SelectObject(d.SaveDC, d.Saved);
    return 1;
}

// Starts showing the image on a window. X and Y are used directly as coordinates of the DC that
// the Acquire hook returns.
BOOL ImageList_DragEnter(HWND Lock, int X, int Y) {
    TImageDragState& d = Drag();
    if (d.List == nullptr) return 0;
    // Moving to another window without a leave first takes the image off the old one and gives its
    // DC back.
    if (d.Entered) ImageList_DragLeave(d.Lock);
    d.Lock = Lock;
    d.X = X;
    d.Y = Y;
    d.Entered = true;
    d.DC = d.Acquire ? d.Acquire(Lock) : nullptr;
    // Comes last because it reads the DC and the position set above.
    DragShow();
    return 1;
}

BOOL ImageList_DragMove(int X, int Y) {
    TImageDragState& d = Drag();
    if (d.List == nullptr) return 0;
    // Remembered because DragHide clears it; an image hidden by the caller stays hidden while it
    // moves.
    bool shown = d.Shown;
    DragHide();
    d.X = X;
    d.Y = Y;
    if (shown) DragShow();
    return 1;
}

BOOL ImageList_DragShowNolock(BOOL Show) {
    TImageDragState& d = Drag();
    if (d.List == nullptr) return 0;
    if (Show)
        DragShow();
    else
        DragHide();
    return 1;
}

BOOL ImageList_DragLeave(HWND) {
    TImageDragState& d = Drag();
    if (!d.Entered) return 0;
    // Hiding draws on the DC, so it has to happen before the DC is released.
    DragHide();
    // The window remembered on entering is the one released; the argument plays no part.
    if (d.DC != nullptr && d.Release) d.Release(d.Lock, d.DC);
    d.DC = nullptr;
    d.Entered = false;
    d.Lock = nullptr;
    return 1;
}

// Ends the drag and frees what BeginDrag made. With no drag running it finds nothing to free, so
// it may be called at any time.
void ImageList_EndDrag() {
    TImageDragState& d = Drag();
    // Must run before the list and SaveDC go, since taking the image off needs both.
    if (d.Entered) ImageList_DragLeave(d.Lock);
    if (d.List != nullptr) ImageList_Destroy(d.List);
    d.List = nullptr;
    if (d.SaveDC != nullptr) {
        SelectObject(d.SaveDC, d.OldSaved);
        DeleteDC(d.SaveDC);
        DeleteObject(d.Saved);
    }
    d.SaveDC = nullptr;
    d.Saved = nullptr;
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST Drag_, int Index, int, int) {
    TImageListObject* l = AsList(Drag_);
    return l != nullptr && Index >= 0 && Index < int(l->Images.size()) ? 1 : 0;
}

// The returned list belongs to the drag state and must not be destroyed by the caller. It is null
// when no drag is running.
HIMAGELIST ImageList_GetDragImage(POINT* Pos, POINT* HotSpot) {
    TImageDragState& d = Drag();
    if (Pos != nullptr) *Pos = POINT{d.X, d.Y};
    if (HotSpot != nullptr) *HotSpot = POINT{d.HotX, d.HotY};
    return d.List;
}

} // namespace Windows

using namespace Windows;

// ---- TChangeLink, TCustomImageList -----------------------------------------------------------------

TChangeLink::~TChangeLink() {
    // Takes the link out of the list's clients, which would otherwise keep a pointer to a
    // destroyed object.
    if (FSender != nullptr) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (FOnChange) FOnChange(FSender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(AWidth), FHeight(AHeight) {}

TCustomImageList::~TCustomImageList() {
    // The controls that show the list let go of it as they are told it goes, unregistering their
    // links from FClients: they are told here, while it is still a whole list, not by TComponent's
    // destructor once the list's own parts are gone. Those that asked hear of it through the
    // notification, those of the same owner through the owner, which the list then leaves. Links left
    // after that only forget it.
    Destroying();
    SendFreeNotifications();
    if (Owner() != nullptr) Owner()->RemoveComponent(this);
    // A link that outlives the list must not reach back to it from its own destructor.
    for (TChangeLink* c : FClients)
        c->SetSender(nullptr);
    if (FHandle != nullptr) ImageList_Destroy(FHandle);
}

// The mask flag is fixed at creation, which is why SetMasked has to discard the list. FHandle
// stays null if the size is refused.
void TCustomImageList::CreateList() {
    FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | (FMasked ? ILC_MASK : 0), FAllocBy, FAllocBy);
    if (FHandle != nullptr)
        ImageList_SetBkColor(FHandle, FBkColor == clNone ? CLR_NONE : Graphics::ColorToRGB(FBkColor));
}

// Creates the list on first use, so the size and the mask setting can be chosen beforehand at no
// cost.
HIMAGELIST TCustomImageList::GetHandle() {
    if (FHandle == nullptr) CreateList();
    return FHandle;
}

int TCustomImageList::GetCount() {
    return ImageList_GetImageCount(GetHandle());
}

// Changing the size drops the images already in the list. A size that is not positive throws
// before any field is changed.
void TCustomImageList::SetSize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    if (AWidth <= 0 || AHeight <= 0) throw EInvalidOperation("Invalid image size");
    FWidth = AWidth;
    FHeight = AHeight;
    if (FHandle != nullptr) ImageList_SetIconSize(FHandle, FWidth, FHeight);
    Change();
}

void TCustomImageList::SetWidth(int Value) {
    SetSize(Value, FHeight);
}
void TCustomImageList::SetHeight(int Value) {
    SetSize(FWidth, Value);
}

void TCustomImageList::SetBkColor(TColor Value) {
    if (Value == FBkColor) return;
    FBkColor = Value;
    if (FHandle != nullptr)
        ImageList_SetBkColor(FHandle, Value == clNone ? CLR_NONE : Graphics::ColorToRGB(Value));
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == FBlendColor) return;
    FBlendColor = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == FDrawingStyle) return;
    FDrawingStyle = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == FImageType) return;
    FImageType = Value;
    Change();
}

// Changing the setting discards all images: the list is destroyed, and GetHandle makes an empty
// one with the new flag when it is next needed.
void TCustomImageList::SetMasked(bool Value) {
    if (Value == FMasked) return;
    FMasked = Value;
    if (FHandle != nullptr) {
        ImageList_Destroy(FHandle);
        FHandle = nullptr;
    }
    Change();
}

// GetCount creates the list if need be, and a failed creation counts as 0 images, so FHandle is
// not null once this returns. Callers use it directly on that ground.
void TCustomImageList::CheckImage(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EInvalidOperation("Invalid ImageList Index");
}

// A null image is ignored and gives -1, while a failure of the list throws.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (Image == nullptr) return -1;
    int r = ImageList_Add(GetHandle(), Image->GetHandle(), Mask != nullptr ? Mask->GetHandle() : nullptr);
    if (r < 0) throw EInvalidOperation("Failed to add image to image list");
    Change();
    return r;
}

// The mask colour ImageList_AddMasked takes for a framework colour: clDefault leaves the choice to the
// bitmap's bottom-left pixel.
static COLORREF MaskKey(TColor MaskColor) {
    return MaskColor == clDefault ? CLR_DEFAULT : Graphics::ColorToRGB(MaskColor) & 0xFFFFFF;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (Image == nullptr) return -1;
    int r = ImageList_AddMasked(GetHandle(), Image->GetHandle(), MaskKey(MaskColor));
    if (r < 0) throw EInvalidOperation("Failed to add image to image list");
    Change();
    return r;
}

int TCustomImageList::AddIcon(TIcon* Image) {
    if (Image == nullptr) return -1;
    int r = ImageList_AddIcon(GetHandle(), Image->GetHandle());
    if (r < 0) throw EInvalidOperation("Failed to add image to image list");
    Change();
    return r;
}

// Appends copies of the other list's images if both lists have the same image size, and otherwise
// does nothing. Overlays are not carried over.
void TCustomImageList::AddImages(TCustomImageList* Value) {
    if (Value == nullptr) return;
    TImageListObject* src = AsList(Value->GetHandle());
    TImageListObject* dst = AsList(GetHandle());
    if (src == nullptr || dst == nullptr || src->Width != dst->Width || src->Height != dst->Height) return;
    for (const TListImage& i : src->Images)
        dst->Images.push_back(i);
    Change();
}

void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
    if (Index < 0 || Index > GetCount()) throw EInvalidOperation("Invalid ImageList Index");
    int at = Add(Image, Mask);
    BeginUpdate();
    // The new image was appended and moves down by swapping with its neighbour, which keeps the
    // others in order. With 4 images and Index 1 it starts at 4 and swaps with 3, 2 and 1. For a
    // null image at is -1 and the loop does not run.
    for (int i = at; i > Index; --i)
        ImageList_Copy(FHandle, i - 1, FHandle, i, ILCF_SWAP);
    EndUpdate();
    Change();
}

void TCustomImageList::InsertMasked(int Index, TBitmap* Image, TColor MaskColor) {
    if (Index < 0 || Index > GetCount()) throw EInvalidOperation("Invalid ImageList Index");
    int at = AddMasked(Image, MaskColor);
    for (int i = at; i > Index; --i)
        ImageList_Copy(FHandle, i - 1, FHandle, i, ILCF_SWAP);
    Change();
}

void TCustomImageList::InsertIcon(int Index, TIcon* Image) {
    if (Index < 0 || Index > GetCount()) throw EInvalidOperation("Invalid ImageList Index");
    int at = AddIcon(Image);
    for (int i = at; i > Index; --i)
        ImageList_Copy(FHandle, i - 1, FHandle, i, ILCF_SWAP);
    Change();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
    CheckImage(Index);
    if (Image == nullptr ||
        !ImageList_Replace(FHandle, Index, Image->GetHandle(), Mask != nullptr ? Mask->GetHandle() : nullptr))
        throw EInvalidOperation("Failed to replace image");
    Change();
}

// The list functions can apply a colour key only while adding, so the image is prepared in a
// temporary masked list and its first image copied over.
void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
    CheckImage(Index);
    if (NewImage == nullptr) return;
    HIMAGELIST tmp = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (ImageList_AddMasked(tmp, NewImage->GetHandle(), MaskKey(MaskColor)) >= 0) {
        TImageListObject* t = AsList(tmp);
        AsList(FHandle)->Images[size_t(Index)] = t->Images[0];
    }
    ImageList_Destroy(tmp);
    Change();
}

void TCustomImageList::ReplaceIcon(int Index, TIcon* Image) {
    CheckImage(Index);
    if (Image == nullptr || ImageList_ReplaceIcon(FHandle, Index, Image->GetHandle()) < 0)
        throw EInvalidOperation("Failed to replace image");
    Change();
}

void TCustomImageList::Delete(int Index) {
    // Only the upper bound is checked, because -1 has to pass: it makes ImageList_Remove drop all
    // images, and Clear relies on that.
    if (Index >= GetCount()) throw EInvalidOperation("Invalid ImageList Index");
    ImageList_Remove(GetHandle(), Index);
    Change();
}

void TCustomImageList::Clear() {
    Delete(-1);
}

// NewIndex is the final position. Moving 0 to 2 in A B C D leaves B C D after the erase, and
// inserting at 2 gives B C A D.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckImage(CurIndex);
    CheckImage(NewIndex);
    TImageListObject* l = AsList(FHandle);
    TListImage img = l->Images[size_t(CurIndex)];
    l->Images.erase(l->Images.begin() + CurIndex);
    l->Images.insert(l->Images.begin() + NewIndex, img);
    Change();
}

// Reports a bad index by returning false, unlike GetIcon, which throws.
bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (Image == nullptr || Index < 0 || Index >= GetCount()) return false;
    // Going through an empty size discards the bitmap's former contents even when its size already
    // fits.
    Image->SetSize(0, 0);
    Image->SetSize(FWidth, FHeight);
    TCanvas* c = Image->GetCanvas();
    // Masked pixels of a list without a background colour are not drawn, so they show this fill.
    c->GetBrush()->SetColor(FBkColor == clNone ? clWhite : FBkColor);
    c->FillRect(Types::Rect(0, 0, FWidth, FHeight));
    return ImageList_Draw(FHandle, Index, c->GetHandle(), 0, 0, ILD_NORMAL) != 0;
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
    if (Image == nullptr) return;
    CheckImage(Index);
    // The icon object takes ownership of the new handle and destroys the one it had.
    Image->SetHandle(ImageList_GetIcon(FHandle, Index, ILD_NORMAL));
}

// clNone and clDefault are markers and not colours, so they are translated before ColorToRGB sees
// them.
static COLORREF RgbOf(TColor C) {
    if (C == clNone) return CLR_NONE;
    if (C == clDefault) return CLR_DEFAULT;
    return Graphics::ColorToRGB(C);
}

void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) {
    if (Canvas == nullptr || GetHandle() == nullptr) return;
    if (Enabled) {
        ImageList_DrawEx(FHandle, Index, Canvas->GetHandle(), X, Y, 0, 0, RgbOf(FBkColor), RgbOf(FBlendColor),
                         Style);
        return;
    }
    // Disabled: a monochrome copy in which the image's non-white pixels are 0, painted through with
    // clBtnHighlight one pixel down and right, then with clBtnShadow in place.
    const DWORD DSPDxax = 0x00E20746;
    TBitmap mono;
    mono.SetMonochrome(true);
    mono.SetSize(FWidth, FHeight);
    // The ground must be white, since white pixels are the ones left unpainted later.
    mono.GetCanvas()->GetBrush()->SetColor(clWhite);
    mono.GetCanvas()->FillRect(Types::Rect(0, 0, FWidth, FHeight));
    ImageList_DrawEx(FHandle, Index, mono.GetCanvas()->GetHandle(), 0, 0, 0, 0, CLR_DEFAULT, 0, ILD_NORMAL);
    HDC src = mono.GetCanvas()->GetHandle();
    TColor savedColor = Canvas->GetBrush()->GetColor();
    TBrushStyle savedStyle = Canvas->GetBrush()->GetStyle();
    Canvas->GetBrush()->SetColor(clBtnHighlight);
    HDC dst = Canvas->GetHandle();
    // In a blit from monochrome to colour, 0 bits take the text colour and 1 bits the background
    // colour. White text on black thus turns the image's pixels into the ones that let the brush
    // through.
    COLORREF text = Windows::SetTextColor(dst, 0xFFFFFF), bk = Windows::SetBkColor(dst, 0);
    BitBlt(dst, X + 1, Y + 1, FWidth, FHeight, src, 0, 0, DSPDxax);
    Canvas->GetBrush()->SetColor(clBtnShadow);
    dst = Canvas->GetHandle();
    Windows::SetTextColor(dst, 0xFFFFFF);
    Windows::SetBkColor(dst, 0);
    // The shadow is painted second, so it covers the highlight where they overlap and leaves a
    // light edge at the lower right.
    BitBlt(dst, X, Y, FWidth, FHeight, src, 0, 0, DSPDxax);
    Windows::SetTextColor(dst, text);
    Windows::SetBkColor(dst, bk);
    // The style is restored after the colour, so that setting the colour cannot have the last word
    // on it.
    Canvas->GetBrush()->SetColor(savedColor);
    Canvas->GetBrush()->SetStyle(savedStyle);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
    // Indexed by the numeric value of the drawing style, so the order here must follow that
    // enumeration.
    static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    UINT style = styles[ADrawingStyle] | (AImageType == itMask ? ILD_MASK : 0);
    DoDraw(Index, Canvas, X, Y, style, Enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay,
                                   bool Enabled) {
    DrawOverlay(Canvas, X, Y, ImageIndex, Overlay, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay,
                                   TDrawingStyle ADrawingStyle, TImageType AImageType, bool Enabled) {
    if (Overlay > 14) return;
    static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    // Overlays are counted from 0 to 14 here and from 1 to 15 in the list, because 0 in the style
    // bits means none: overlay 0 sets 0x100.
    UINT style =
        styles[ADrawingStyle] | (AImageType == itMask ? ILD_MASK : 0) | INDEXTOOVERLAYMASK(Overlay + 1u);
    DoDraw(ImageIndex, Canvas, X, Y, style, Enabled);
}

// Makes an image serve as the given overlay, using the same shift by one as DrawOverlay. An
// out-of-range overlay or image gives false.
bool TCustomImageList::Overlay(int ImageIndex, TOverlay Overlay) {
    if (Overlay > 14) return false;
    return ImageList_SetOverlayImage(GetHandle(), ImageIndex, Overlay + 1) != 0;
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (Value == nullptr) return;
    Value->SetSender(this);
    // A link is entered once however often it is registered, so it gets one call per change.
    if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

// A link that is not registered here is left untouched, including its sender.
void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(FClients.begin(), FClients.end(), Value);
    if (it == FClients.end()) return;
    (*it)->SetSender(nullptr);
    FClients.erase(it);
}

// Changes made during an update are reported once, when the outermost update ends. The count does
// not fall below zero if calls are unbalanced.
void TCustomImageList::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Change() {
    // Recorded before the count is tested, so EndUpdate knows that a notification is due.
    FChanged = true;
    if (FUpdateCount > 0) return;
    FChanged = false;
    // A client may unregister itself while being told.
    std::vector<TChangeLink*> clients = FClients;
    // The loop runs over a copy and looks each link up in the live list before calling it, because
    // an earlier handler may have removed or destroyed it.
    for (TChangeLink* c : clients)
        if (std::find(FClients.begin(), FClients.end(), c) != FClients.end()) c->Change();
    if (FOnChange) FOnChange(this);
}

// Null clears the list, and a source of another class is left to the base class. Otherwise
// settings and images are copied, while registered links and the change handler stay this list's
// own.
void TCustomImageList::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TCustomImageList*>(Source);
    if (src == nullptr) {
        if (Source == nullptr) {
            Clear();
            return;
        }
        TComponent::Assign(Source);
        return;
    }
    if (src == this) return;
    BeginUpdate();
    FMasked = src->FMasked;
    FBkColor = src->FBkColor;
    FBlendColor = src->FBlendColor;
    FDrawingStyle = src->FDrawingStyle;
    FImageType = src->FImageType;
    FAllocBy = src->FAllocBy;
    if (FHandle != nullptr) ImageList_Destroy(FHandle);
    // Asking the source for its handle creates its list if it has none yet. The size fields are
    // set afterwards to match the duplicate.
    FHandle = ImageList_Duplicate(src->GetHandle());
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    // The fields were written without their setters, so the change is flagged by hand for
    // EndUpdate to report.
    FChanged = true;
    EndUpdate();
}

// ---- TDragImageList --------------------------------------------------------------------------------

bool TDragImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY) {
    if (Index < 0 || Index >= GetCount()) return false;
    FDragIndex = Index;
    FDragHotspot = TPoint{HotSpotX, HotSpotY};
    // A running drag holds a copy of the earlier image, so it has to be restarted for the new
    // choice to take effect.
    if (FDragging) {
        ImageList_EndDrag();
        ImageList_BeginDrag(GetHandle(), FDragIndex, HotSpotX, HotSpotY);
    }
    return true;
}

// Uses the image and hot spot chosen by SetDragImage and fails if that image does not exist.
bool TDragImageList::BeginDrag(HWND Window, int X, int Y) {
    if (!ImageList_BeginDrag(GetHandle(), FDragIndex, FDragHotspot.X, FDragHotspot.Y)) return false;
    // Has to be set before DragLock, which refuses to work without it.
    FDragging = true;
    return DragLock(Window, X, Y);
}

bool TDragImageList::DragLock(HWND Window, int XPos, int YPos) {
    if (!FDragging) return false;
    FDragWindow = Window;
    return ImageList_DragEnter(Window, XPos, YPos) != 0;
}

bool TDragImageList::DragMove(int X, int Y) {
    // The drag state is shared by all lists, so FDragging keeps a list that is not dragging from
    // moving another one's image.
    return FDragging && ImageList_DragMove(X, Y) != 0;
}

void TDragImageList::DragUnlock() {
    if (FDragging) ImageList_DragLeave(FDragWindow);
}

bool TDragImageList::EndDrag() {
    if (!FDragging) return false;
    // Leaves the window by itself if one is still entered, so DragUnlock is not required first.
    ImageList_EndDrag();
    FDragging = false;
    FDragWindow = nullptr;
    return true;
}

// Call this before painting under the drag image and ShowDragImage afterwards; otherwise the
// background saved earlier would be copied over the new painting at the next move.
void TDragImageList::HideDragImage() {
    if (FDragging) ImageList_DragShowNolock(0);
}

void TDragImageList::ShowDragImage() {
    if (FDragging) ImageList_DragShowNolock(1);
}
