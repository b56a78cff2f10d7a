// Kelvor GUI layer: device contexts (memory DCs and the window layer's target DCs), their state,
// SelectObject, SaveDC/RestoreDC, clipping, coordinate mapping and the region functions.
#include "platform/gui/gdi_private.h"

#include <QPainterPath>
#include <QPolygon>
#include <QVector>

#include <algorithm>
#include <unordered_set>

namespace Gdi {

// Keeps device contexts as heap TDC objects whose address is the handle, and serves the calls that
// change their state and the region objects. A call resolves its handle through LookupDC, then
// works on the current state S. S and each saved copy count as users of the objects selected into
// them, so code that copies or drops a state must keep those counts in step. Clip changes mark a
// cached clip dirty, and ClipRects rebuilds it in image pixels when next asked. Points pass from
// logical to device coordinates by DeviceOffset, and from device to image pixels by DeviceOrigin.
HBITMAP DefaultBitmap();

namespace {

// The live DCs, and the sole proof that a handle is good. Callers hold TableLock while they touch
// the set. It is allocated once and never destroyed, so a DC freed by a static destructor at exit
// still finds it.
std::unordered_set<TDC*>& DCs() {
    static auto* s = new std::unordered_set<TDC*>;
    return *s;
}

void Retain(HGDIOBJ H) {
    if (TDrawObject* o = Lookup(H)) ++o->SelectCount;
}

// Undoes one Retain. This can be what frees an object whose deletion was put off while it was
// selected, so the handle must not be used afterwards without a new Lookup.
void Release(HGDIOBJ H) {
    if (TDrawObject* o = Lookup(H)) ReleaseSelected(o);
}

// Counts one use per state, not per DC: a pen selected in the current state and held in two saved
// copies has three uses from that DC. ReleaseState must take out the same five handles.
void RetainState(const TDCState& S) {
    Retain(S.Pen);
    Retain(S.Brush);
    Retain(S.Font);
    Retain(S.Bitmap);
    Retain(S.Palette);
}

void ReleaseState(const TDCState& S) {
    Release(S.Pen);
    Release(S.Brush);
    Release(S.Font);
    Release(S.Bitmap);
    Release(S.Palette);
}

// Fills a target's pixels that were left until they are wanted.
void ComposeTarget(TDCTarget& T) {
    // The callback is moved to a local and the member cleared before it runs. If it draws through
    // this same DC, SurfaceOf comes back here, finds nothing to do and returns instead of
    // recursing. The local also keeps the callable alive during the call.
    if (!T.Compose) return;
    const std::function<void()> compose = std::move(T.Compose);
    T.Compose = nullptr;
    compose();
}

// Builds either kind of DC. The TDCTarget is copied, so the caller's struct can go away, though
// the QImage it points to is still shared.
HDC NewDC(bool Memory, const TDCTarget* Target) {
    auto* d = new TDC;
    d->IsMemory = Memory;
    if (Target != nullptr) d->Target = *Target;
    d->S.Pen = Windows::GetStockObject(BLACK_PEN);
    d->S.Brush = Windows::GetStockObject(WHITE_BRUSH);
    d->S.Font = Windows::GetStockObject(SYSTEM_FONT);
    d->S.Palette = Windows::GetStockObject(DEFAULT_PALETTE);
    // A target DC draws on its QImage and has no bitmap; a memory DC starts on the default bitmap
    // until another is selected.
    d->S.Bitmap = Memory ? DefaultBitmap() : nullptr;
    // The stock objects are counted like others, so the later ReleaseState balances. This happens
    // before the DC enters the set, so a handle that can be looked up has its counts in place.
    RetainState(d->S);
    std::lock_guard<std::recursive_mutex> g(TableLock());
    DCs().insert(d);
    return reinterpret_cast<HDC>(d);
}

void FreeDC(TDC* d) {
    {
        // The handle stops resolving before anything is torn down, so LookupDC can't return a DC
        // that is half released.
        std::lock_guard<std::recursive_mutex> g(TableLock());
        DCs().erase(d);
    }
    ReleaseState(d->S);
    // Saved levels that were never restored still hold their own counts; skipping them would leave
    // those objects marked as selected for good.
    for (const TDCState& s : d->Saved)
        ReleaseState(s);
    delete d;
}

// Goes through SurfaceOf, so asking for the size can run a pending Compose. Without a usable
// surface the rectangle is empty, and so is a clip built from it.
QRect SurfaceRect(TDC& D) {
    TSurface s = SurfaceOf(D);
    return QRect(0, 0, s.Width, s.Height);
}

// The device-coordinate rectangle of the whole surface (the clip when none is selected).
QRegion DeviceSurfaceRegion(TDC& D) {
    // Moves the image rectangle back into device coordinates. With an origin of (10, 20), an 800
    // by 600 image spans device x from -10 to 789 and y from -20 to 579.
    return QRegion(SurfaceRect(D).translated(-DeviceOrigin(D)));
}

// Accepts corners in either order and leaves out the right and bottom edges, as GDI does. L = 10
// and R = 4 give x = 4 and width 6, so columns 4 to 9.
QRect LogicalRect(int L, int T, int R, int B) {
    if (R < L) std::swap(L, R);
    if (B < T) std::swap(T, B);
    return QRect(L, T, R - L, B - T);
}

} // namespace

TDC* LookupDC(HDC DC) {
    if (DC == nullptr) return nullptr;
    // The pointer is compared with the set and not dereferenced, so a stale or made-up handle
    // yields null rather than a read of freed memory.
    auto* d = reinterpret_cast<TDC*>(DC);
    std::lock_guard<std::recursive_mutex> g(TableLock());
    return DCs().count(d) != 0 ? d : nullptr;
}

// The image pixel where device point (0, 0) lies. A memory DC starts at its bitmap's corner, so
// its device and image coordinates are the same.
QPoint DeviceOrigin(const TDC& D) {
    return D.IsMemory ? QPoint() : D.Target.Origin;
}
// The shift from logical coordinates straight to image pixels, which is what the clip tests need;
// subtracting it takes an image point back to logical.
QPoint ImageOffset(const TDC& D) {
    return DeviceOrigin(D) + DeviceOffset(D);
}

// Gives direct access to the pixels being drawn on. A missing bitmap or image, or an image that
// isn't 32 bits deep, yields a default TSurface, so callers have to check it before writing.
TSurface SurfaceOf(TDC& D) {
    if (D.IsMemory) {
        TBitmapObject* b = AsBitmap(D.S.Bitmap);
        return b != nullptr ? SurfaceOf(*b) : TSurface();
    }
    // Must come before the image is read, since the callback fills pixels that were postponed
    // until now.
    ComposeTarget(D.Target);
    TSurface s;
    QImage* img = D.Target.Image;
    if (img == nullptr || img->isNull() || img->depth() != 32) return s;
    // The non-const bits() makes a QImage detach from copies that share its data, so drawing here
    // doesn't alter those copies.
    s.Bits = img->bits();
    s.Width = img->width();
    s.Height = img->height();
    s.Stride = img->bytesPerLine();
    s.Bpp = 32;
    s.AlphaFill = 0xFF000000u;
    return s;
}

COLORREF ResolveColor(const TDC& D, COLORREF C) {
    // The high byte 0x01 marks a palette index in the low 16 bits: 0x01000005 takes entry 5 of the
    // selected palette. An index past the end, or no palette, gives black.
    if ((C >> 24) == 0x01) { // PALETTEINDEX
        TPaletteObject* p = AsPalette(D.S.Palette);
        uint32_t i = C & 0xFFFF;
        if (p != nullptr && i < p->Entries.size())
            return RGB(p->Entries[i].peRed, p->Entries[i].peGreen, p->Entries[i].peBlue);
        return 0;
    }
    // Drops the flag byte, so 0x02112233 becomes the plain colour 0x112233.
    return C & 0xFFFFFF;
}

// To be called after a change to the state's clip, the target's clip or origin, or the selected
// bitmap. Nothing is computed here, so a run of changes costs one rebuild.
void InvalidateClip(TDC& D) {
    D.ClipDirty = true;
}

// Returns the effective clip in image pixels: the surface, cut by the window layer's clip and then
// by the clip the program selected. It also refreshes ClipBounds, so code that reads ClipBounds
// calls this first.
std::span<const QRect> ClipRects(TDC& D) {
    // The window layer may resize a target's image between calls: the clip follows the surface.
    QRect whole = SurfaceRect(D);
    if (!D.ClipDirty && whole == D.ClipSurface) return RectsOf(D.ClipRegion);
    D.ClipSurface = whole;
    QRegion r(whole);
    // The target's clip is already in image pixels and needs no shift. An empty one means no limit
    // here, not that nothing may be drawn.
    if (!D.IsMemory && !D.Target.Clip.isEmpty()) IntersectRegion(D.Target.Clip, whole, r);
    // The selected clip is stored in device coordinates, so it follows the target when its origin
    // moves. With origin (10, 20), a clip from (0, 0) to (50, 50) becomes (10, 20) to (60, 70).
    if (D.S.HasClip) CombineRegion(MovedRegion(D.S.Clip, DeviceOrigin(D)), r, RGN_AND, r);
    // A span owns no memory, so the result is kept in the DC and the span taken from there rather
    // than from the local r. A later rebuild replaces that region, so callers shouldn't hold the
    // span across calls that change the DC.
    D.ClipRegion = r;
    D.ClipBounds = r.boundingRect();
    D.ClipDirty = false;
    return RectsOf(D.ClipRegion);
}

// Tells the window layer which image pixels may have changed. R is in image coordinates. The
// report is cut to the clip's bounding box, so for a clip of several rectangles it can cover more
// than was painted.
void Touch(TDC& D, const QRect& R) {
    if (D.IsMemory || !D.Target.Touched) return;
    // Called for its side effect: it brings ClipBounds up to date.
    ClipRects(D);
    QRect t = R.intersected(D.ClipBounds);
    if (!t.isEmpty()) D.Target.Touched(t);
}

// ---- The seam with the window layer ---------------------------------------------------------------

HDC CreateTargetDC(const TDCTarget& Target) {
    return NewDC(false, &Target);
}

void DestroyTargetDC(HDC DC) {
    if (TDC* d = LookupDC(DC)) FreeDC(d);
}

void SetTargetClip(HDC DC, const QRegion& Clip) {
    if (TDC* d = LookupDC(DC)) {
        d->Target.Clip = Clip;
        InvalidateClip(*d);
    }
}

// Sets origin and clip together, so a moved window costs one clip rebuild. The state's own clip
// needs no change, because it is relative to the origin.
void PlaceTarget(HDC DC, QPoint Origin, const QRegion& Clip) {
    if (TDC* d = LookupDC(DC)) {
        d->Target.Origin = Origin;
        d->Target.Clip = Clip;
        InvalidateClip(*d);
    }
}

// Null for a memory DC or an unknown handle. The pointer leads into the DC itself and dies with
// it.
const TDCTarget* DCTarget(HDC DC) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || d->IsMemory) return nullptr;
    ComposeTarget(d->Target);
    return &d->Target;
}

} // namespace Gdi

using namespace Gdi;

namespace Windows {

// The model DC is ignored: the new one starts with stock objects and the default bitmap whatever
// is passed.
HDC CreateCompatibleDC(HDC) {
    return NewDC(true, nullptr);
}

BOOL DeleteDC(HDC DC) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    FreeDC(d);
    return 1;
}

int SaveDC(HDC DC) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    // The copy becomes a further user of the selected objects, hence the RetainState. The returned
    // depth is the level RestoreDC takes, and it starts at 1, which leaves 0 free for failure.
    d->Saved.push_back(d->S);
    RetainState(d->S);
    return int(d->Saved.size());
}

BOOL RestoreDC(HDC DC, int SavedDC) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    int n = int(d->Saved.size());
    // A negative value counts back from the newest save: with three levels, -1 gives 3 and -3
    // gives 1. Zero, or a value beyond either end, is refused before anything changes.
    int level = SavedDC < 0 ? n + 1 + SavedDC : SavedDC;
    if (level < 1 || level > n) return 0;
    // Levels above the wanted one are dropped for good, and their counts with them.
    while (int(d->Saved.size()) > level) {
        ReleaseState(d->Saved.back());
        d->Saved.pop_back();
    }
    ReleaseState(d->S);
    // The counts taken by SaveDC pass to the current state along with the copy, so there is no
    // Retain here and no Release for the popped level.
    d->S = d->Saved.back();
    d->Saved.pop_back();
    // The restored state may bring back another clip or another bitmap size.
    InvalidateClip(*d);
    return 1;
}

// A null or unknown DC is answered as a 32-bit screen. A memory DC reports its bitmap's colour
// depth, while its size values are still those of the screen.
int GetDeviceCaps(HDC DC, int Index) {
    TDC* d = LookupDC(DC);
    int bpp = 32;
    if (d != nullptr && d->IsMemory)
        if (TBitmapObject* b = AsBitmap(d->S.Bitmap)) bpp = b->BitCount;
    // A positive PrinterDpiX marks a page whose size is that of the selected bitmap. An index not
    // handled in this switch falls through to the screen answers below.
    if (d != nullptr && d->PrinterDpiX > 0) {
        // A printer's page: the whole page is printable, at the printer's resolution.
        constexpr int PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
        TBitmapObject* b = AsBitmap(d->S.Bitmap);
        switch (Index) {
        case TECHNOLOGY:
            return 2; // DT_RASPRINTER
        case HORZRES:
        case PHYSICALWIDTH:
            return b != nullptr ? b->Width : 0;
        case VERTRES:
        case PHYSICALHEIGHT:
            return b != nullptr ? b->Height : 0;
        case LOGPIXELSX:
            return d->PrinterDpiX;
        case LOGPIXELSY:
            return d->PrinterDpiY;
        case HORZSIZE:
            // Pixels to millimetres at 25.4 mm per inch, with both factors times ten to stay in
            // integers: 2480 pixels at 300 dpi give 2480 * 254 / 3000, rounded to 210.
            return b != nullptr ? MulDiv(b->Width, 254, d->PrinterDpiX * 10) : 0;
        case VERTSIZE:
            return b != nullptr ? MulDiv(b->Height, 254, d->PrinterDpiY * 10) : 0;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY:
            return 0;
        default:
            break;
        }
    }
    switch (Index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // The same conversion at the fixed 96 dpi reported for LOGPIXELSX: a screen 1920 pixels
        // wide gives 508 mm.
        return MulDiv(GetSystemMetrics(SM_CXSCREEN), 254, 960);
    case VERTSIZE:
        return MulDiv(GetSystemMetrics(SM_CYSCREEN), 254, 960);
    case HORZRES:
    case DESKTOPHORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
    case DESKTOPVERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
        return bpp;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        // An 8-bit bitmap has 256 colours; deeper surfaces report -1, GDI's answer for more than 8
        // bits per pixel.
        return bpp <= 8 ? (1 << bpp) : -1;
    case NUMFONTS:
        return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return 0x7800;
    case CLIPCAPS:
        return 1;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    case SHADEBLENDCAPS:
        return 0x3F;
    default:
        return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC DC, UINT Type) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return nullptr;
    switch (Type) {
    case OBJ_PEN:
        return d->S.Pen;
    case OBJ_BRUSH:
        return d->S.Brush;
    case OBJ_FONT:
        return d->S.Font;
    case OBJ_BITMAP:
        return d->S.Bitmap;
    case OBJ_PAL:
        return d->S.Palette;
    default:
        return nullptr;
    }
}

BOOL GdiFlush() {
    return 1;
}

// Picks the slot from the object's own type, swaps the handle and returns the previous one so the
// caller can put it back. Null means that nothing was selected, except when the previous object
// was freed by the swap.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Obj) {
    TDC* d = LookupDC(DC);
    TDrawObject* o = Lookup(Obj);
    if (d == nullptr || o == nullptr) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->Type) {
    case OBJ_PEN:
        slot = &d->S.Pen;
        break;
    case OBJ_BRUSH:
        slot = &d->S.Brush;
        break;
    case OBJ_FONT:
        slot = &d->S.Font;
        break;
    case OBJ_BITMAP:
        // A target DC's pixels belong to the window layer, so a bitmap can't replace them.
        if (!d->IsMemory) return nullptr;
        slot = &d->S.Bitmap;
        break;
    case OBJ_PAL:
        slot = &d->S.Palette;
        break;
    case OBJ_REGION: {
        // A region is copied into the clip rather than held, so there is no slot or count for it,
        // and the return value is the region kind cast to a handle.
        int r = SelectClipRgn(DC, Obj);
        return reinterpret_cast<HGDIOBJ>(intptr_t(r));
    }
    default:
        return nullptr;
    }
    HGDIOBJ old = *slot;
    // Selecting the same object again must leave its count alone, as the state already holds one
    // use.
    if (old == Obj) return old;
    ++o->SelectCount;
    *slot = Obj;
    if (o->Type == OBJ_BITMAP) InvalidateClip(*d);
    // The previous object stays valid for the caller to select back, unless it was deleted meanwhile.
    if (TDrawObject* prev = Lookup(old)) {
        // Worked out before ReleaseSelected, because prev may no longer exist after it. If this
        // was the last use of an object already marked for deletion, its handle is dead and must
        // not go back to the caller.
        bool freed = prev->DeletePending && prev->SelectCount == 1 && !prev->Stock;
        ReleaseSelected(prev);
        if (freed) return nullptr;
    }
    return old;
}

HPALETTE SelectPalette(HDC DC, HPALETTE Palette, BOOL) {
    // Without this check SelectObject would accept a pen or a font passed here and select it.
    if (AsPalette(Palette) == nullptr) return nullptr;
    return SelectObject(DC, Palette);
}

// No colours are remapped, so a valid DC reports zero changed entries.
UINT RealizePalette(HDC DC) {
    return LookupDC(DC) != nullptr ? 0 : UINT(GDI_ERROR);
}

COLORREF GetNearestColor(HDC DC, COLORREF Color) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return CLR_INVALID;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return ResolveColor(*d, Color);
    // Converts the colour to the surface's pixel value and back, which gives the colour that would
    // really be seen there.
    return ValueToColor(s, ColorToValue(s, ResolveColor(*d, Color)));
}

// ---- Attributes ------------------------------------------------------------------------------------

#define KELVOR_DC_SETTER(Name, Type, Field, Invalid)                                                         \
    Type Name(HDC DC, Type Value) {                                                                          \
        TDC* d = LookupDC(DC);                                                                               \
        if (d == nullptr) return Invalid;                                                                    \
        Type old = d->S.Field;                                                                               \
        d->S.Field = Value;                                                                                  \
        return old;                                                                                          \
    }
// These accessors work on TDCState, so the values are saved and brought back by SaveDC and
// RestoreDC. The Invalid argument is what a bad handle returns.
#define KELVOR_DC_GETTER(Name, Type, Field, Invalid)                                                         \
    Type Name(HDC DC) {                                                                                      \
        TDC* d = LookupDC(DC);                                                                               \
        return d != nullptr ? d->S.Field : Invalid;                                                          \
    }

// Setters made by the macro store the value unchecked. Attributes with a fixed set of modes have
// just their getter here; their setters are written out below with a range check.
KELVOR_DC_SETTER(SetBkColor, COLORREF, BkColor, CLR_INVALID)
KELVOR_DC_GETTER(GetBkColor, COLORREF, BkColor, CLR_INVALID)
KELVOR_DC_GETTER(GetBkMode, int, BkMode, 0)
KELVOR_DC_SETTER(SetTextColor, COLORREF, TextColor, CLR_INVALID)
KELVOR_DC_GETTER(GetTextColor, COLORREF, TextColor, CLR_INVALID)
KELVOR_DC_SETTER(SetTextAlign, UINT, TextAlign, UINT(GDI_ERROR))
KELVOR_DC_GETTER(GetTextAlign, UINT, TextAlign, UINT(GDI_ERROR))
KELVOR_DC_SETTER(SetTextCharacterExtra, int, CharExtra, int(0x80000000))
KELVOR_DC_GETTER(GetTextCharacterExtra, int, CharExtra, int(0x80000000))
KELVOR_DC_GETTER(GetROP2, int, Rop2, 0)
KELVOR_DC_GETTER(GetStretchBltMode, int, StretchMode, 0)
KELVOR_DC_GETTER(GetPolyFillMode, int, PolyFillMode, 0)
KELVOR_DC_SETTER(SetDCBrushColor, COLORREF, DCBrushColor, CLR_INVALID)
KELVOR_DC_SETTER(SetDCPenColor, COLORREF, DCPenColor, CLR_INVALID)
KELVOR_DC_SETTER(SetLayout, DWORD, Layout, DWORD(GDI_ERROR))
KELVOR_DC_GETTER(GetLayout, DWORD, Layout, DWORD(GDI_ERROR))

#undef KELVOR_DC_SETTER
#undef KELVOR_DC_GETTER

int SetBkMode(HDC DC, int Mode) {
    TDC* d = LookupDC(DC);
    // Both valid modes are nonzero, so 0 can report a refused call, and the old mode then stays in
    // force.
    if (d == nullptr || (Mode != TRANSPARENT && Mode != OPAQUE)) return 0;
    int old = d->S.BkMode;
    d->S.BkMode = Mode;
    return old;
}

int SetROP2(HDC DC, int Rop2) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rop2 < R2_BLACK || Rop2 > R2_WHITE) return 0;
    int old = d->S.Rop2;
    d->S.Rop2 = Rop2;
    return old;
}

int SetStretchBltMode(HDC DC, int Mode) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
    int old = d->S.StretchMode;
    d->S.StretchMode = Mode;
    return old;
}

int SetPolyFillMode(HDC DC, int Mode) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || (Mode != ALTERNATE && Mode != WINDING)) return 0;
    int old = d->S.PolyFillMode;
    d->S.PolyFillMode = Mode;
    return old;
}

// ---- Coordinates -----------------------------------------------------------------------------------

int SetMapMode(HDC DC, int Mode) {
    // Only MM_TEXT: one logical unit is one pixel.
    return LookupDC(DC) != nullptr && Mode == MM_TEXT ? MM_TEXT : 0;
}

int GetMapMode(HDC DC) {
    return LookupDC(DC) != nullptr ? MM_TEXT : 0;
}

// Shared by the origin and position calls; Field names the member to change. Old may be null and
// receives the value from before: offsetting (5, 5) by (3, -2) stores (8, 3) and hands back (5,
// 5). The clip isn't invalidated, since it is kept in device coordinates and doesn't depend on the
// logical origins.
static BOOL SetPoint(HDC DC, POINT TDCState::*Field, int X, int Y, POINT* Old, bool Offset) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    POINT& p = d->S.*Field;
    if (Old != nullptr) *Old = p;
    if (Offset) {
        p.X += X;
        p.Y += Y;
    } else {
        p = POINT{X, Y};
    }
    return 1;
}

static BOOL GetPoint(HDC DC, POINT TDCState::*Field, POINT* Out) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Out == nullptr) return 0;
    *Out = d->S.*Field;
    return 1;
}

BOOL SetViewportOrgEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::ViewportOrg, X, Y, Old, false);
}
BOOL OffsetViewportOrgEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::ViewportOrg, X, Y, Old, true);
}
BOOL GetViewportOrgEx(HDC DC, POINT* Org) {
    return GetPoint(DC, &TDCState::ViewportOrg, Org);
}
BOOL SetWindowOrgEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::WindowOrg, X, Y, Old, false);
}
BOOL OffsetWindowOrgEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::WindowOrg, X, Y, Old, true);
}
BOOL GetWindowOrgEx(HDC DC, POINT* Org) {
    return GetPoint(DC, &TDCState::WindowOrg, Org);
}
BOOL SetBrushOrgEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::BrushOrg, X, Y, Old, false);
}
BOOL GetBrushOrgEx(HDC DC, POINT* Org) {
    return GetPoint(DC, &TDCState::BrushOrg, Org);
}
BOOL MoveToEx(HDC DC, int X, int Y, POINT* Old) {
    return SetPoint(DC, &TDCState::CurPos, X, Y, Old, false);
}
BOOL GetCurrentPositionEx(HDC DC, POINT* Pos) {
    return GetPoint(DC, &TDCState::CurPos, Pos);
}

// With MM_TEXT as the one mapping mode there is no scaling, just a shift: an offset of (10, 20)
// takes (1, 2) to (11, 22). DPtoLP subtracts the same offset, so the two undo each other.
BOOL LPtoDP(HDC DC, POINT* Points, int Count) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Points == nullptr) return 0;
    QPoint o = DeviceOffset(*d);
    for (int i = 0; i < Count; ++i) {
        Points[i].X += o.x();
        Points[i].Y += o.y();
    }
    return 1;
}

BOOL DPtoLP(HDC DC, POINT* Points, int Count) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Points == nullptr) return 0;
    QPoint o = DeviceOffset(*d);
    for (int i = 0; i < Count; ++i) {
        Points[i].X -= o.x();
        Points[i].Y -= o.y();
    }
    return 1;
}

// ---- Clipping --------------------------------------------------------------------------------------

int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return RGN_ERROR;
    TRegionObject* r = AsRegion(Rgn);
    // With RGN_COPY, having no region removes the clip, so drawing is limited by the surface and
    // the target's clip alone. Other modes need a region to combine with.
    if (r == nullptr) {
        if (Mode != RGN_COPY) return RGN_ERROR;
        d->S.HasClip = false;
        d->S.Clip = QRegion();
    } else {
        // RGN_COPY takes the region itself; the other modes combine it with the current clip.
        QRegion cur = Mode == RGN_COPY ? r->Rgn : d->S.HasClip ? d->S.Clip : DeviceSurfaceRegion(*d);
        // The result goes to the local first, so a refused mode leaves the DC's clip as it was.
        // The region's coordinates are taken as device units and not shifted by the logical
        // origins.
        if (!CombineRegion(cur, r->Rgn, Mode, cur)) return RGN_ERROR;
        d->S.HasClip = true;
        d->S.Clip = cur;
    }
    InvalidateClip(*d);
    // The kind returned describes the effective clip, so a simple region lying wholly off the
    // surface reports NULLREGION.
    const std::span<const QRect> clip = ClipRects(*d);
    return clip.empty() ? NULLREGION : (clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

int SelectClipRgn(HDC DC, HRGN Rgn) {
    return ExtSelectClipRgn(DC, Rgn, RGN_COPY);
}

int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return RGN_ERROR;
    // The corners are logical, but the clip is stored in device units: with an offset of 10, x
    // from 0 to 20 is kept as 10 to 30. Changing the origins later doesn't move it.
    QRect r = LogicalRect(Left, Top, Right, Bottom).translated(DeviceOffset(*d));
    QRegion cur = d->S.HasClip ? d->S.Clip : DeviceSurfaceRegion(*d);
    IntersectRegion(cur, r, d->S.Clip);
    d->S.HasClip = true;
    InvalidateClip(*d);
    return RegionKind(d->S.Clip);
}

int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return RGN_ERROR;
    QRect r = LogicalRect(Left, Top, Right, Bottom).translated(DeviceOffset(*d));
    // With no clip selected there is nothing to cut from, so the whole surface stands in as the
    // starting region.
    QRegion cur = d->S.HasClip ? d->S.Clip : DeviceSurfaceRegion(*d);
    CombineRegion(cur, QRegion(r), RGN_DIFF, d->S.Clip);
    d->S.HasClip = true;
    InvalidateClip(*d);
    return RegionKind(d->S.Clip);
}

int OffsetClipRgn(HDC DC, int X, int Y) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return RGN_ERROR;
    // No clip means no limit, and moving that changes nothing; the surface itself stays put.
    if (!d->S.HasClip) return SIMPLEREGION;
    d->S.Clip = MovedRegion(d->S.Clip, QPoint(X, Y));
    InvalidateClip(*d);
    return RegionKind(d->S.Clip);
}

int GetClipBox(HDC DC, RECT* Rect) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return RGN_ERROR;
    // Has to run before ClipBounds is read on the next line. The box is in image pixels, so it is
    // shifted back to logical coordinates for the caller.
    const std::span<const QRect> rects = ClipRects(*d);
    QRect b = d->ClipBounds.translated(-ImageOffset(*d));
    if (rects.empty()) {
        *Rect = RECT{};
        return NULLREGION;
    }
    *Rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Gives the selected clip in device coordinates, without the surface or window layer limits. The
// results differ: -1 is a bad handle, 0 means no clip and leaves Rgn untouched, 1 means it was
// copied.
int GetClipRgn(HDC DC, HRGN Rgn) {
    TDC* d = LookupDC(DC);
    TRegionObject* r = AsRegion(Rgn);
    if (d == nullptr || r == nullptr) return -1;
    if (!d->S.HasClip) return 0;
    r->Rgn = d->S.Clip;
    return 1;
}

BOOL PtVisible(HDC DC, int X, int Y) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    return RegionContains(ClipRects(*d), QPoint(X, Y) + ImageOffset(*d)) ? 1 : 0;
}

BOOL RectVisible(HDC DC, const RECT* Rect) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    QRect q = LogicalRect(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom).translated(ImageOffset(*d));
    bool meets = false;
    // The callback runs for pieces of the clip that meet q, so a single call is enough to answer
    // yes.
    ForEachRectIn(ClipRects(*d), q, [&](const QRect&) { meets = true; });
    return meets ? 1 : 0;
}

// ---- Regions ---------------------------------------------------------------------------------------

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
    return NewRegion(QRegion(LogicalRect(Left, Top, Right, Bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* Rect) {
    if (Rect == nullptr) return nullptr;
    return CreateRectRgn(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
}

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
    QRect r = LogicalRect(Left, Top, Right, Bottom);
    // An empty box still gives a valid handle to an empty region, not a null that would look like
    // failure.
    return NewRegion(r.isEmpty() ? QRegion() : QRegion(r, QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* Rect) {
    if (Rect == nullptr) return nullptr;
    return CreateEllipticRgn(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
}

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse) {
    QRect r = LogicalRect(Left, Top, Right, Bottom);
    if (r.isEmpty()) return NewRegion(QRegion());
    // The corner ellipse can't be larger than the rectangle; at full size the four corners merge
    // into one ellipse. Below 2 pixels there is no curve to draw, so the plain rectangle is used.
    int ew = std::min(std::abs(WidthEllipse), r.width()), eh = std::min(std::abs(HeightEllipse), r.height());
    if (ew < 2 || eh < 2) return NewRegion(QRegion(r));
    // Two crossing bars cover all but the corners, and an ellipse fills each corner. For 100 by 50
    // with a 20 by 10 ellipse, one bar spans x 10 to 89 at full height, the other y 5 to 44 at
    // full width, and the right-hand ellipses start at x = 80.
    QRegion g(r.adjusted(ew / 2, 0, -(ew / 2), 0));
    g += QRegion(r.adjusted(0, eh / 2, 0, -(eh / 2)));
    g += QRegion(QRect(r.left(), r.top(), ew, eh), QRegion::Ellipse);
    g += QRegion(QRect(r.right() + 1 - ew, r.top(), ew, eh), QRegion::Ellipse);
    g += QRegion(QRect(r.left(), r.bottom() + 1 - eh, ew, eh), QRegion::Ellipse);
    g += QRegion(QRect(r.right() + 1 - ew, r.bottom() + 1 - eh, ew, eh), QRegion::Ellipse);
    return NewRegion(g);
}

HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode) {
    // Too few points make an empty region with a valid handle.
    if (Points == nullptr || Count < 2) return NewRegion(QRegion());
    QPolygon poly;
    for (int i = 0; i < Count; ++i)
        poly << QPoint(Points[i].X, Points[i].Y);
    return NewRegion(QRegion(poly, FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

HRGN CreatePolyPolygonRgn(const POINT* Points, const int* Counts, int Polygons, int FillMode) {
    if (Points == nullptr || Counts == nullptr) return nullptr;
    QRegion r;
    int at = 0;
    for (int k = 0; k < Polygons; ++k) {
        QPolygon poly;
        for (int i = 0; i < Counts[k]; ++i)
            poly << QPoint(Points[at + i].X, Points[at + i].Y);
        // Points is one flat array. With counts of 4 and 3, the first polygon uses points 0 to 3
        // and the second 4 to 6. The XOR drops an area covered twice, so a small square inside a
        // larger one leaves a ring.
        at += Counts[k];
        r = r.xored(QRegion(poly, FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
    }
    return NewRegion(r);
}

BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr) return 0;
    // Replaces the contents under the same handle, so no new region has to be created or deleted.
    r->Rgn = QRegion(LogicalRect(Left, Top, Right, Bottom));
    return 1;
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
    TRegionObject* d = AsRegion(Dest);
    TRegionObject* a = AsRegion(Src1);
    TRegionObject* b = AsRegion(Src2);
    if (d == nullptr || a == nullptr || (Mode != RGN_COPY && b == nullptr)) return RGN_ERROR;
    QRegion r;
    // Combining into a local lets Dest be one of the sources, and keeps Dest unchanged if the mode
    // is refused. RGN_COPY reads just the first source, so Src2 may be null then.
    if (!CombineRegion(a->Rgn, Mode == RGN_COPY ? QRegion() : b->Rgn, Mode, r)) return RGN_ERROR;
    d->Rgn = r;
    return RegionKind(r);
}

int OffsetRgn(HRGN Rgn, int X, int Y) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr) return RGN_ERROR;
    r->Rgn = MovedRegion(r->Rgn, QPoint(X, Y));
    return RegionKind(r->Rgn);
}

BOOL PtInRegion(HRGN Rgn, int X, int Y) {
    TRegionObject* r = AsRegion(Rgn);
    return r != nullptr && r->Rgn.contains(QPoint(X, Y)) ? 1 : 0;
}

BOOL RectInRegion(HRGN Rgn, const RECT* Rect) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr || Rect == nullptr) return 0;
    return r->Rgn.intersects(LogicalRect(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom)) ? 1 : 0;
}

int GetRgnBox(HRGN Rgn, RECT* Rect) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr || Rect == nullptr) return RGN_ERROR;
    if (r->Rgn.isEmpty()) {
        *Rect = RECT{};
        return NULLREGION;
    }
    // QRect's right() and bottom() name the last pixel inside, while a RECT ends one past it: left
    // 0 and width 100 give right() = 99, stored as 100.
    QRect b = r->Rgn.boundingRect();
    *Rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionKind(r->Rgn);
}

BOOL EqualRgn(HRGN A, HRGN B) {
    TRegionObject* a = AsRegion(A);
    TRegionObject* b = AsRegion(B);
    if (a == nullptr || b == nullptr) return 0;
    return a->Rgn == b->Rgn ? 1 : 0;
}

HRGN ExtCreateRegion(const void* Transform, DWORD Count, const RGNDATA* Data) {
    if (Transform != nullptr || Data == nullptr || Data->rdh.iType != RDH_RECTANGLES) return nullptr;
    // Keeps the unsigned subtraction below from wrapping round to a huge count. With the usual
    // 32-byte header and 16-byte RECT, a Count of 70 leaves room for two rectangles, whatever
    // nCount says.
    if (Count < sizeof(RGNDATAHEADER)) return nullptr;
    // Only the rectangles that lie inside the given byte count are read.
    DWORD n = std::min<DWORD>(Data->rdh.nCount, DWORD((Count - sizeof(RGNDATAHEADER)) / sizeof(RECT)));
    // The rectangles may come in any order and overlap: the region is made of them in one sweep.
    auto* rects = reinterpret_cast<const RECT*>(Data->Buffer);
    std::vector<QRect> list;
    list.reserve(n);
    for (DWORD i = 0; i < n; ++i)
        list.push_back(LogicalRect(rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom));
    QRegion r;
    if (!RegionOfRects(list, r)) return nullptr;
    return NewRegion(r);
}

DWORD GetRegionData(HRGN Rgn, DWORD Count, RGNDATA* Data) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr) return 0;
    DWORD n = DWORD(r->Rgn.rectCount());
    DWORD need = DWORD(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
    // Called with a null buffer, this tells the caller how much to allocate; three rectangles need
    // 32 + 3 * 16 = 80 bytes with the usual sizes. A buffer that is too small gets the same answer
    // and is not written to.
    if (Data == nullptr || Count < need) return need;
    Data->rdh = RGNDATAHEADER();
    Data->rdh.nCount = n;
    Data->rdh.nRgnSize = n * sizeof(RECT);
    QRect b = r->Rgn.boundingRect();
    if (n > 0) Data->rdh.rcBound = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    auto* out = reinterpret_cast<RECT*>(Data->Buffer);
    DWORD i = 0;
    for (const QRect& q : r->Rgn)
        out[i++] = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    return need;
}

// Returns the full number of rectangles even when fewer fit: a region of five with MaxRects 2
// writes two and returns 5. Passing null for Rects just counts them.
int GetRegionRects(HRGN Rgn, RECT* Rects, int MaxRects) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr) return 0;
    int n = 0;
    for (const QRect& q : r->Rgn) {
        if (Rects != nullptr && n < MaxRects)
            Rects[n] = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
        ++n;
    }
    return n;
}

} // namespace Windows
