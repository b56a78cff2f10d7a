// Update regions, WM_PAINT, window device contexts, the overlay, scrolling and the compositor.
#include "platform/gui/wininternal.h"

#include "platform/gui/paintmarks.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

using namespace Winint;
using namespace Types;

namespace {

// A region that hides everything: the DC seam treats an empty region as "no clip".
QRegion NothingVisible() {
    // One pixel left of and above the origin: the region is not empty, so it does not read as "no
    // clip", yet it covers no pixel of an image whose coordinates start at 0.
    return QRegion(-8, -8, 1, 1);
}

// Client and Window DCs draw straight on the window's surface and are moved by FollowSurface when
// it is placed anew. Overlay and Screen DCs draw into a scratch copy, and OverlayTouched turns
// what changed there into an overlay.
enum class TDCKind : uint8_t { Client, Window, Overlay, Screen };

// One record for each DC handed out here, kept from its making until DestroyWindowDC. Scratch is
// held by pointer because the DC's target and its callbacks keep the raw address of the image,
// which must not change when the record is moved into the map.
struct TWinDC {
    HWND Wnd = nullptr;      // null for the screen DC
    HWND TopLevel = nullptr; // overlay DCs
    TDCKind Kind = TDCKind::Client;
    std::unique_ptr<QImage> Scratch; // overlay and screen DCs draw into a composed copy
    // Client and window DCs: the DC's origin and its clip in window coordinates, so that the DC follows
    // when the window's surface is placed anew.
    QPoint Base;
    QRegion WindowClip;
};

std::unordered_map<HDC, TWinDC>& WindowDCs() {
    static std::unordered_map<HDC, TWinDC> m;
    return m;
}

HWND LockedWindow = nullptr;

// A stand-by image for DCs that outlive their window: ForgetDCsOf points their targets here, so
// that the target still has an image once the window's surface is gone.
QImage& Graveyard() {
    static QImage img(1, 1, QImage::Format_RGB32);
    return img;
}

// Shifts the pixels of Image inside Clip by (DX, DY): what lands inside Clip is taken from the image
// at the source position.
void ShiftPixels(QImage& Image, const QRegion& Clip, int DX, int DY) {
    if (Clip.isEmpty() || (DX == 0 && DY == 0)) return;
    // Clip is where pixels land, so the source is Clip moved back by (DX, DY) and cut to the
    // image. With DY = 5 and Clip rows 5 to 9 the source is rows 0 to 4, and row 7 below reads row
    // 7 - 5 - 0 = 2 of the copy.
    QRect bounds = Clip.boundingRect().translated(-DX, -DY) & Image.rect();
    if (bounds.isEmpty()) return;
    // Source and destination usually overlap. Reading from a copy keeps the loop from picking up
    // pixels it has already overwritten, whatever the direction of the shift.
    QImage src = Image.copy(bounds);
    for (const QRect& d : Clip) {
        QRect dst = d & bounds.translated(DX, DY) & Image.rect();
        if (dst.isEmpty()) continue;
        for (int y = dst.top(); y <= dst.bottom(); ++y) {
            // Pixels are handled as whole 32-bit words, so Image needs a 32-bit format.
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y - DY - bounds.top()));
            uint32_t* t = reinterpret_cast<uint32_t*>(Image.scanLine(y));
            std::copy(s + (dst.left() - DX - bounds.left()), s + (dst.right() + 1 - DX - bounds.left()),
                      t + dst.left());
        }
    }
}

// Draws W with its window origin at Origin in Dst, then its children by recursion, each clipped to
// what its ancestors leave of Clip. Origin may be negative when Dst holds only a part of the
// window.
void ComposeInto(QImage& Dst, HWND W, QPoint Origin, const QRegion& Clip) {
    QRegion clip = Clip & QRegion(QRect(Origin, QSize(W->WindowRect.Width(), W->WindowRect.Height())));
    if (W->HasRegion) clip &= W->WindowRegion.translated(Origin);
    if (clip.isEmpty()) return;
    {
        // What the window does not retain cannot be seen: it stays as Dst has it.
        QRegion seen = clip & QRegion(W->Retained.translated(Origin));
        // The painter lives in its own block so that it has ended before the recursion opens
        // another one on the same image. Two painters cannot be active on one QImage.
        QPainter p(&Dst);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : seen)
            p.drawImage(r.topLeft(), W->Surface, r.translated(-Origin - W->Retained.topLeft()));
    }
    QRegion childClip = clip & QRegion(ToQ(W->ClientRect).translated(Origin));
    QPoint clientOrigin = Origin + QPoint(W->ClientRect.Left, W->ClientRect.Top);
    // The list runs from front to back. Drawing it in reverse lets the first child be painted last
    // and end on top of its siblings.
    for (auto it = W->Children.rbegin(); it != W->Children.rend(); ++it) {
        HWND c = *it;
        // A hidden child takes its whole subtree out of the picture, even children that carry
        // WS_VISIBLE themselves.
        if ((c->Style & WS_VISIBLE) == 0) continue;
        ComposeInto(Dst, c, clientOrigin + QPoint(c->WindowRect.Left, c->WindowRect.Top), childClip);
    }
}

// Dst must be an image of Area's size whose pixel (0, 0) is Area's top left corner. Area is in
// window coordinates of Top.
void XorOverlay(QImage& Dst, HWND Top, const QRect& Area) {
    if (!Top->Overlay || Top->Overlay->Empty) return;
    // The overlay covers the top-level window's retained part.
    const QImage& d = Top->Overlay->Delta;
    const QPoint at = Top->Retained.topLeft();
    QRect r = Area & d.rect().translated(at);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // The row pointer is moved back by the retained part's left edge, so that s can be indexed
        // with the window coordinate x. The loop stays inside r, which was cut to the delta image.
        const uint32_t* s = reinterpret_cast<const uint32_t*>(d.constScanLine(y - at.y())) - at.x();
        uint32_t* t = reinterpret_cast<uint32_t*>(Dst.scanLine(y - Area.top()));
        for (int x = r.left(); x <= r.right(); ++x)
            t[x - Area.left()] ^= s[x] & 0x00FFFFFFu;
    }
}

void DestroyWindowDC(HDC DC) {
    auto& m = WindowDCs();
    auto it = m.find(DC);
    if (it == m.end()) return;
    // The DC goes first: for overlay and screen DCs its target points into the scratch image,
    // which erasing the record frees.
    Gdi::DestroyTargetDC(DC);
    m.erase(it);
}

// A window DC's origin and system clip on the window's surface, from its origin and clip in window
// coordinates: drawing outside the retained part is clipped away, as drawing outside what can be seen.
void PlaceOnSurface(HWND W, const TWinDC& Rec, QPoint& Origin, QRegion& Clip) {
    const QPoint at = W->Retained.topLeft();
    // Example: a client origin of (4, 30) in a window that retains only what lies from row 100
    // down gives the surface origin (4, -70), so client row 70 lands on surface row 0.
    Origin = Rec.Base - at;
    QRegion clip = (Rec.WindowClip & QRegion(W->Retained)).translated(-at);
    Clip = clip.isEmpty() ? NothingVisible() : clip;
}

// Moves the DCs held on a window to its newly placed surface.
void FollowSurface(HWND W) {
    for (auto& [dc, rec] : WindowDCs()) {
        // Overlay and screen DCs draw into their own scratch image, whose layout does not change
        // with the surface.
        if (rec.Wnd != W || (rec.Kind != TDCKind::Client && rec.Kind != TDCKind::Window)) continue;
        QPoint origin;
        QRegion clip;
        PlaceOnSurface(W, rec, origin, clip);
        Gdi::PlaceTarget(dc, origin, clip);
    }
}

// Makes a DC that draws directly on W's surface. ExtraClip is relative to the DC's own origin,
// that is in client coordinates, or in window coordinates for a whole-window DC; it is intersected
// with the visible region, or cut out of it when Exclude is set.
HDC MakeWindowDC(HWND W, bool WholeWindow, const QRegion* ExtraClip, bool Exclude) {
    TWinDC rec;
    rec.Wnd = W;
    rec.Kind = WholeWindow ? TDCKind::Window : TDCKind::Client;
    rec.Base = WholeWindow ? QPoint(0, 0) : QPoint(W->ClientRect.Left, W->ClientRect.Top);
    rec.WindowClip = VisibleRegion(W, !WholeWindow);
    if (ExtraClip != nullptr) {
        QRegion extra = ExtraClip->translated(rec.Base);
        rec.WindowClip = Exclude ? rec.WindowClip - extra : rec.WindowClip & extra;
    }
    TDCTarget t;
    // This is the address of the window's image object, not of its pixels. PlaceSurface assigns
    // new contents to the same object, and ForgetDCsOf replaces the pointer when the window goes.
    t.Image = &W->Surface;
    t.Window = W;
    PlaceOnSurface(W, rec, t.Origin, t.Clip);
    // The callback gets surface coordinates and adds the retained offset as it is at the time of
    // drawing. The window is checked each time because the DC can outlive it.
    t.Touched = [W](const QRect& r) {
        if (Valid(W) != nullptr) SurfaceTouched(W, r.translated(W->Retained.topLeft()));
    };
    HDC dc = Gdi::CreateTargetDC(t);
    if (dc == nullptr) return nullptr;
    // Recorded only once the DC exists, so a failed creation leaves no entry behind.
    WindowDCs()[dc] = std::move(rec);
    return dc;
}

// Makes a DC whose drawing shows over the top-level window and leaves the surfaces as they are. It
// draws into a composed copy, and each touched rectangle is compared with the windows beneath to
// get the overlay.
HDC MakeOverlayDC(HWND W, bool WholeWindow, bool ParentClip) {
    HWND top = TopLevelOf(W);
    TWinDC rec;
    rec.Wnd = W;
    rec.TopLevel = top;
    rec.Kind = TDCKind::Overlay;
    // The scratch image holds what the top-level window shows of its retained part.
    const QPoint at = top->Retained.topLeft();
    // The overlay is composed in, so that drawing which inverts pixels finds its earlier marks and
    // can take them away again.
    rec.Scratch = std::make_unique<QImage>(ComposeArea(top, top->Retained, true));
    TRect inTop = RectInTopLevel(W);
    TDCTarget t;
    t.Image = rec.Scratch.get();
    t.Window = W;
    t.Origin = (WholeWindow ? QPoint(inTop.Left, inTop.Top)
                            : QPoint(inTop.Left + W->ClientRect.Left, inTop.Top + W->ClientRect.Top)) -
               at;
    QRegion clip;
    // With ParentClip the DC may draw over the whole client area of the parent, beyond W's own
    // rectangle, while its origin stays that of W.
    if (ParentClip && W->Parent != nullptr) {
        TRect p = RectInTopLevel(W->Parent);
        clip = QRegion(ToQ(W->Parent->ClientRect).translated(p.Left, p.Top));
    } else {
        clip =
            WholeWindow ? QRegion(ToQ(inTop)) : QRegion(ToQ(W->ClientRect).translated(inTop.Left, inTop.Top));
    }
    clip = (clip & QRegion(top->Retained)).translated(-at);
    t.Clip = clip.isEmpty() ? NothingVisible() : clip;
    QImage* scratch = rec.Scratch.get();
    // The scratch image starts at the retained corner taken when the DC was made. Adding at turns
    // a scratch position into a window position, and the offset -at leads OverlayTouched back to
    // the scratch pixel.
    t.Touched = [top, scratch, at](const QRect& r) {
        if (Valid(top) != nullptr) OverlayTouched(top, r.translated(at), *scratch, -at);
    };
    HDC dc = Gdi::CreateTargetDC(t);
    if (dc == nullptr) return nullptr;
    WindowDCs()[dc] = std::move(rec);
    return dc;
}

HDC MakeScreenDC() {
    TWinDC rec;
    rec.Kind = TDCKind::Screen;
    rec.Scratch = std::make_unique<QImage>();
    TDCTarget t;
    t.Image = rec.Scratch.get();
    QImage* scratch = rec.Scratch.get();
    // Composed when its pixels are first drawn or read: most screen DCs only measure text, and a
    // whole screen's worth of composing for each would cost every edit and menu that measures.
    t.Compose = [scratch] { *scratch = ComposeScreen(); };
    t.Touched = [scratch](const QRect& r) {
        // Drawing on the screen shows over the windows it crosses.
        for (HWND top : TopLevels()) {
            if (!IsVisibleChain(top)) continue;
            QRect wr = ToQ(top->WindowRect);
            QRect part = r & wr;
            if (part.isEmpty()) continue;
            // The scratch image is in screen coordinates. For a window at (200, 100) the offset is
            // (200, 100), so window pixel (5, 5) is read from scratch pixel (205, 105).
            OverlayTouched(top, part.translated(-wr.topLeft()), *scratch, wr.topLeft());
        }
    };
    HDC dc = Gdi::CreateTargetDC(t);
    if (dc == nullptr) return nullptr;
    WindowDCs()[dc] = std::move(rec);
    return dc;
}

} // namespace

namespace Winint {

QRect ToQ(const TRect& R) {
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

TRect FromQ(const QRect& R) {
    // QRect's right and bottom are the last pixels inside, TRect's the first ones outside. A TRect
    // from 10 to 30 becomes a QRect of width 20 with right 29, and 29 + 1 gives 30 again. An empty
    // rectangle becomes all zeros, wherever it lay.
    return R.isEmpty() ? TRect{} : TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
}

QRegion RgnToQ(HRGN Rgn) {
    QRegion r;
    if (Rgn == nullptr) return r;
    // The first call only asks for the number of rectangles, and the second fills the buffer. A
    // null, empty or failing region gives an empty QRegion.
    int n = Windows::GetRegionRects(Rgn, nullptr, 0);
    if (n <= 0) return r;
    std::vector<TRect> rects(static_cast<size_t>(n));
    n = Windows::GetRegionRects(Rgn, rects.data(), n);
    for (int i = 0; i < n; ++i)
        r += ToQ(rects[static_cast<size_t>(i)]);
    return r;
}

void QToRgn(const QRegion& R, HRGN Dest) {
    if (Dest == nullptr) return;
    // Dest is emptied first, so its old contents are lost and an empty R leaves an empty region. A
    // null Dest is accepted, which lets callers pass on an optional output region as it is.
    Windows::SetRectRgn(Dest, 0, 0, 0, 0);
    for (const QRect& q : R) {
        HRGN part = Windows::CreateRectRgn(q.left(), q.top(), q.right() + 1, q.bottom() + 1);
        Windows::CombineRgn(Dest, Dest, part, RGN_OR);
        Windows::DeleteObject(part);
    }
}

QRegion ClientArea(HWND Wnd) {
    return QRegion(0, 0, Wnd->ClientRect.Width(), Wnd->ClientRect.Height());
}

// The part of the client area that the surface holds, in client coordinates. With the client area
// at (4, 30) in the window and rows from 100 down retained, it begins at client row 70.
QRegion SeenClientArea(HWND Wnd) {
    return QRegion(Wnd->Retained.translated(-Wnd->ClientRect.Left, -Wnd->ClientRect.Top) &
                   QRect(0, 0, Wnd->ClientRect.Width(), Wnd->ClientRect.Height()));
}

LRESULT SendPaint(HWND Wnd) {
    LRESULT r = Windows::SendMessage(Wnd, WM_PAINT, 0, 0);
    // A procedure that began its paint and left by an exception before ending it paints no more.
    if constexpr (Paintcheck::Enabled) {
        HWND w = Valid(Wnd);
        if (w != nullptr && w->Painting) {
            w->Painting = false;
            Paintcheck::EndWindowPaint(Wnd);
        }
    }
    // What is still pending when the procedure returns is dropped, also what was invalidated while
    // it ran. Without this, a procedure that never calls BeginPaint would be found by
    // FindPaintWindow again and again.
    if (Valid(Wnd) != nullptr && NeedsPaint(Wnd)) Windows::ValidateRect(Wnd, nullptr);
    return r;
}

void InvalidateWindow(HWND Wnd, const QRegion& ClientRgn, bool Erase, bool Frame, bool AllChildren) {
    HWND w = Valid(Wnd);
    // A window with redrawing turned off ends the walk here, so its children are not marked
    // through it either.
    if (w == nullptr || w->RedrawOff > 0) return;
    // Parts that are not retained are left out of the update region; PlaceSurface invalidates them
    // when they come into view.
    QRegion r = ClientRgn & SeenClientArea(w);
    if (!r.isEmpty()) {
        w->UpdateRgn += r;
        if (Erase) w->ErasePending = true;
    }
    // A window that cannot be seen at all has no frame to draw either.
    bool frame = Frame && !w->Retained.isEmpty();
    if (frame) w->FramePending = true;
    if ((!r.isEmpty() || frame) && w->Widget != nullptr) WakeLoop();
    // Without WS_CLIPCHILDREN the parent paints across its children, so they have to paint again
    // after it.
    bool children = AllChildren || (w->Style & WS_CLIPCHILDREN) == 0;
    if (!children) return;
    for (HWND c : w->Children) {
        if ((c->Style & WS_VISIBLE) == 0) continue;
        QRect cr = ToQ(c->WindowRect);
        QRegion part = r & cr;
        if (part.isEmpty() && !Frame) continue;
        // The child's share, in its client coordinates; a frame redraw of the parent redraws the whole child.
        QRegion mine = part.translated(-cr.left() - c->ClientRect.Left, -cr.top() - c->ClientRect.Top);
        // The child's border and other non-client parts. If the invalid part touches them the
        // child's frame is marked as well, since its client region cannot describe that damage. A
        // child at (10, 10) with its client area at (2, 2) inside gets parent point (20, 20) as
        // (8, 8).
        QRegion childNC = QRegion(cr) - QRegion(ToQ(c->ClientRect).translated(cr.topLeft()));
        bool childFrame = Frame || !(part & childNC).isEmpty();
        if (Frame) mine = ClientArea(c);
        InvalidateWindow(c, mine, Erase, childFrame, AllChildren);
    }
}

// A pending erase alone does not count, and visibility is not looked at: FindPaintIn, UpdateNow
// and UpdateWindow check that themselves.
bool NeedsPaint(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && w->RedrawOff == 0 &&
           (!w->UpdateRgn.isEmpty() || w->FramePending || w->InternalPaint);
}

namespace {
// Searches depth first with the parent before its children, so a parent's background is painted
// before the children that lie on it. A hidden or minimized window closes off its whole subtree.
HWND FindPaintIn(HWND W) {
    if ((W->Style & WS_VISIBLE) == 0 || W->Minimized) return nullptr;
    if (NeedsPaint(W)) return W;
    for (HWND c : W->Children) {
        HWND f = FindPaintIn(c);
        if (f != nullptr) return f;
    }
    return nullptr;
}
} // namespace

HWND FindPaintWindow(HWND Within) {
    if (Within != nullptr) {
        HWND w = Valid(Within);
        // FindPaintIn looks only from its window downwards, so the ancestors of a given start
        // window are checked here.
        return w != nullptr && IsVisibleChain(w) ? FindPaintIn(w) : nullptr;
    }
    for (HWND t : TopLevels()) {
        HWND f = FindPaintIn(t);
        if (f != nullptr) return f;
    }
    return nullptr;
}

// Rect is in window coordinates. The widget is only asked to update, so Qt repaints later and can
// merge several requests.
void SurfaceTouched(HWND Wnd, const QRect& Rect) {
    if (Wnd->Widget != nullptr && IsVisibleChain(Wnd))
        Wnd->Widget->update(Rect.translated(-WidgetOffset(Wnd)));
}

// Fits the surface to the part of the window that is to be retained now. ClientRect must already
// hold the new rectangle, with the old one in OldClient, while Retained and Surface still describe
// the former placement, from which the pixels are carried over.
void PlaceSurface(HWND Wnd, const TRect& OldClient, bool Resized) {
    const QRect oldRet = Wnd->Retained;
    const QRect newRet = RetainableRect(Wnd);
    const bool first = Wnd->Surface.isNull();
    // The children see what they saw, unless the client rectangle changed around kept pixels.
    if (!first && !Resized && newRet == oldRet && OldClient == Wnd->ClientRect) return;
    // Pixels that stay: after a size change the client pixels by their client position (the frame is
    // drawn anew), else every pixel by its window position. What of those the window did not retain
    // comes newly into view.
    const QPoint clientAt(Wnd->ClientRect.Left, Wnd->ClientRect.Top);
    QRect keep = Resized ? QRect() : newRet;
    QPoint shift;
    if (Resized && !IsRectEmpty(OldClient)) {
        // Example: a client area going from 100 by 50 to 80 by 70 keeps 80 by 50, anchored at the
        // client origin. The shift makes up for a client origin that moved inside the window, as
        // when the frame changes.
        keep = QRect(clientAt, QSize(std::min(OldClient.Width(), Wnd->ClientRect.Width()),
                                     std::min(OldClient.Height(), Wnd->ClientRect.Height()))) &
               newRet;
        shift = clientAt - QPoint(OldClient.Left, OldClient.Top);
    }
    // Example without a size change: rows 0 to 99 were retained and now rows 40 to 139 are. Rows
    // 40 to 99 are kept and rows 100 to 139 count as exposed.
    const QRect kept = first ? QRect() : keep & oldRet.translated(shift);
    // At least one pixel each way: an image of no size would be null, and a null surface means
    // above that the window has not been placed yet.
    QImage fresh(std::max(newRet.width(), 1), std::max(newRet.height(), 1), QImage::Format_RGB32);
    fresh.fill(0xFFFFFFFFu);
    if (!kept.isEmpty()) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(kept.topLeft() - newRet.topLeft(), Wnd->Surface,
                    kept.translated(-shift - oldRet.topLeft()));
    }
    // Assign in place: DCs taken on the window keep pointing at the same image object.
    Wnd->Surface = fresh;
    Wnd->Retained = newRet;
    // The delta is laid out like the surface, so it cannot stay when the surface changes; the
    // overlay starts again empty.
    if (Wnd->Parent == nullptr && Wnd->Overlay) {
        Wnd->Overlay->Delta = QImage(fresh.size(), QImage::Format_RGB32);
        Wnd->Overlay->Delta.fill(0);
        Wnd->Overlay->Empty = true;
    }
    if (first) return;
    // Needs the new Retained set above, as the DC origins and clips are worked out from it.
    FollowSurface(Wnd);
    Wnd->UpdateRgn &= SeenClientArea(Wnd);
    // Area gained by a size change lies outside keep and so is not invalidated here; only kept
    // positions without old pixels are.
    QRegion exposed = QRegion(keep) - QRegion(kept);
    if (!exposed.isEmpty()) {
        QRegion client = exposed & QRegion(ToQ(Wnd->ClientRect));
        if (!client.isEmpty()) InvalidateWindow(Wnd, client.translated(-clientAt), true, false, false);
        // Some of what came into view lies in the frame, which no client region can express, so
        // the whole frame is marked.
        if (client != exposed && Wnd->RedrawOff == 0) {
            Wnd->FramePending = true;
            WakeLoop();
        }
        SurfaceTouched(Wnd, exposed.boundingRect());
    }
    // What the children can show depends on this window's retained part and client rectangle.
    std::vector<HWND> kids = Wnd->Children;
    // Each child passes its own unchanged client rectangle, so the early return above ends the
    // recursion wherever the retained part stays the same.
    for (HWND c : kids)
        if (Valid(c) != nullptr) PlaceSurface(c, c->ClientRect, false);
}

void PlaceAllSurfaces() {
    for (HWND t : std::vector<HWND>(TopLevels()))
        if (Valid(t) != nullptr) PlaceSurface(t, t->ClientRect, false);
}

// Rect is in window coordinates of TopLevel, and the matching pixel in Drawn lies at the window
// position plus Offset. The delta of the touched pixels is replaced, not added to.
void OverlayTouched(HWND TopLevel, const QRect& Rect, const QImage& Drawn, QPoint Offset) {
    HWND top = Valid(TopLevel);
    if (top == nullptr) return;
    if (!top->Overlay) {
        top->Overlay = std::make_unique<TWindowOverlay>();
        top->Overlay->Delta = QImage(top->Surface.size(), QImage::Format_RGB32);
        top->Overlay->Delta.fill(0);
    }
    // The overlay covers the retained part of the top-level window, as its surface does.
    TWindowOverlay& ov = *top->Overlay;
    const QPoint at = top->Retained.topLeft();
    QRect r = Rect & top->Retained;
    if (r.isEmpty()) return;
    // Composed without the overlay, because the delta must be the difference from the bare
    // windows. Base 0x202020 drawn over as 0xFF2020 stores 0xDF0000, and XorOverlay turns the base
    // into 0xFF2020 again. Equal pixels store 0, which shows the window unchanged.
    QImage base = ComposeArea(top, r, false);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint32_t* b = reinterpret_cast<const uint32_t*>(base.constScanLine(y - r.top()));
        const uint32_t* d = reinterpret_cast<const uint32_t*>(Drawn.constScanLine(y + Offset.y()));
        uint32_t* o = reinterpret_cast<uint32_t*>(ov.Delta.scanLine(y - at.y())) - at.x();
        for (int x = r.left(); x <= r.right(); ++x) {
            uint32_t v = (d[x + Offset.x()] ^ b[x - r.left()]) & 0x00FFFFFFu;
            o[x] = v;
            if (v != 0) ov.Empty = false;
        }
    }
    if (ov.Widget == nullptr && top->Widget != nullptr) {
        ov.Widget = new TOverlayWidget(top, top->Widget);
        QPoint off = WidgetOffset(top);
        // The widget is placed so that its coordinates equal window coordinates, which is why the
        // update below can pass r as it is.
        ov.Widget->setGeometry(-off.x(), -off.y(), top->WindowRect.Width(), top->WindowRect.Height());
        ov.Widget->show();
        ov.Widget->raise();
    }
    if (ov.Widget != nullptr) ov.Widget->update(r);
}

// Composes a part of a top-level window, with Area's corner at pixel (0, 0). The result is never
// null: it is at least one pixel in size, and black wherever nothing is retained or the window is
// not valid.
QImage ComposeArea(HWND TopLevel, const QRect& Area, bool WithOverlay) {
    QImage img(std::max(Area.width(), 1), std::max(Area.height(), 1), QImage::Format_RGB32);
    img.fill(0xFF000000u);
    HWND top = Valid(TopLevel);
    if (top == nullptr) return img;
    ComposeInto(img, top, -Area.topLeft(), QRegion(img.rect()));
    if (WithOverlay) XorOverlay(img, top, Area);
    return img;
}

QImage Compose(HWND TopLevel, bool WithOverlay) {
    HWND top = Valid(TopLevel);
    // Unlike ComposeArea this gives a null image for a window that is not valid, so callers can
    // tell the two cases apart.
    if (top == nullptr) return QImage();
    return ComposeArea(top, QRect(0, 0, top->WindowRect.Width(), top->WindowRect.Height()), WithOverlay);
}

QImage ComposeScreen() {
    int w = std::max(Windows::GetSystemMetrics(SM_CXSCREEN), 1);
    int h = std::max(Windows::GetSystemMetrics(SM_CYSCREEN), 1);
    QImage img(w, h, QImage::Format_RGB32);
    COLORREF desk = Windows::GetSysColor(COLOR_DESKTOP);
    // A COLORREF holds red in its lowest byte, the image holds blue there. 0x00804020 has red
    // 0x20, green 0x40 and blue 0x80 and becomes 0xFF204080.
    img.fill(0xFF000000u | (GetRValue(desk) << 16) | (GetGValue(desk) << 8) | GetBValue(desk));
    auto& tops = TopLevels();
    QPainter p(&img);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND t = *it;
        if (!IsVisibleChain(t)) continue;
        // Only the retained part of a window is on a screen.
        QImage c = ComposeArea(t, t->Retained, true);
        QPoint at = QPoint(t->WindowRect.Left, t->WindowRect.Top) + t->Retained.topLeft();
        QRegion clip(t->Retained.translated(t->WindowRect.Left, t->WindowRect.Top));
        // Outside a shaped window's region the composed image is black. The clip keeps that black
        // from covering the windows behind it.
        if (t->HasRegion) clip &= t->WindowRegion.translated(t->WindowRect.Left, t->WindowRect.Top);
        p.setClipRegion(clip);
        p.drawImage(at, c);
    }
    return img;
}

void ForgetDCsOf(HWND Wnd) {
    // DCs still held on a destroyed window draw nowhere from now on.
    for (auto& [dc, rec] : WindowDCs()) {
        // Overlay DCs are matched by their top-level window too, since they compose and update
        // that one even when they were taken on a child.
        if (rec.Wnd != Wnd && rec.TopLevel != Wnd) continue;
        auto* t = const_cast<TDCTarget*>(Gdi::DCTarget(dc));
        if (t != nullptr) {
            t->Image = &Graveyard();
            t->Touched = nullptr;
            t->Compose = nullptr;
            t->Window = nullptr;
        }
        Gdi::SetTargetClip(dc, NothingVisible());
        // The record stays in the map so that ReleaseDC still finds and frees the DC, while
        // WindowFromDC gives null from now on.
        rec.Wnd = nullptr;
        rec.TopLevel = nullptr;
    }
    if (LockedWindow == Wnd) LockedWindow = nullptr;
}

} // namespace Winint

namespace Windows {

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) {
    Paintcheck::Changing(Wnd, "InvalidateRect");
    if (Wnd == nullptr) {
        // The whole screen: every top-level window.
        for (HWND t : TopLevels())
            InvalidateWindow(t, ClientArea(t), Erase, true, true);
        return true;
    }
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    QRegion r = Rect != nullptr ? QRegion(ToQ(*Rect)) : ClientArea(w);
    // Only the client area is marked, not the frame, and children get their share only if the
    // window lacks WS_CLIPCHILDREN.
    InvalidateWindow(w, r, Erase, false, false);
    return true;
}

bool InvalidateRgn(HWND Wnd, HRGN Rgn, bool Erase) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    Paintcheck::Changing(w, "InvalidateRgn");
    QRegion r = Rgn != nullptr ? RgnToQ(Rgn) : ClientArea(w);
    InvalidateWindow(w, r, Erase, false, false);
    return true;
}

bool ValidateRect(HWND Wnd, const TRect* Rect) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    // No rectangle means that nothing is pending any more, the frame and an internal paint
    // included. With a rectangle those two stay, and the erase stays until the update region has
    // become empty.
    if (Rect == nullptr) {
        w->UpdateRgn = QRegion();
        w->ErasePending = false;
        w->FramePending = false;
        w->InternalPaint = false;
    } else {
        w->UpdateRgn -= QRegion(ToQ(*Rect));
        if (w->UpdateRgn.isEmpty()) w->ErasePending = false;
    }
    return true;
}

bool ValidateRgn(HWND Wnd, HRGN Rgn) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    if (Rgn == nullptr) return ValidateRect(Wnd, nullptr);
    w->UpdateRgn -= RgnToQ(Rgn);
    if (w->UpdateRgn.isEmpty()) w->ErasePending = false;
    return true;
}

bool GetUpdateRect(HWND Wnd, TRect* Rect, bool Erase) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    // Measured before the erase message, so the answer describes the region as it was at the call,
    // whatever the window procedure does to it.
    QRect b = w->UpdateRgn.boundingRect();
    if (Rect != nullptr) *Rect = FromQ(b);
    if (Erase && w->ErasePending && !b.isEmpty()) {
        HDC dc = GetDCEx(w, nullptr, DCX_INTERSECTUPDATE);
        if (dc != nullptr) {
            // A nonzero answer means that the background was erased. The window is checked before
            // its flag is written because the procedure may have destroyed it.
            if (SendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0 && Valid(w) != nullptr)
                w->ErasePending = false;
            ReleaseDC(w, dc);
        }
    }
    return !b.isEmpty();
}

int GetUpdateRgn(HWND Wnd, HRGN Rgn, bool Erase) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return RGN_ERROR;
    // A copy, so that the region handed out and the kind returned agree even if erasing changes
    // the window's update region.
    QRegion r = w->UpdateRgn;
    QToRgn(r, Rgn);
    if (Erase) GetUpdateRect(Wnd, nullptr, true);
    return RegionKind(r);
}

namespace {

// Whether a redraw of W with Flags goes on to its children.
bool RedrawsChildren(HWND W, UINT Flags) {
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, the window's clipping style decides.
    return (Flags & RDW_ALLCHILDREN) != 0 ||
           ((Flags & RDW_NOCHILDREN) == 0 && (W->Style & WS_CLIPCHILDREN) == 0);
}

// Marks or validates W and then its children without sending a message; Rgn is in W's client
// coordinates. UpdateNow does the painting afterwards.
void RedrawOne(HWND W, const QRegion& Rgn, UINT Flags) {
    if (Valid(W) == nullptr) return;
    if ((Flags & RDW_INVALIDATE) != 0) {
        W->UpdateRgn += Rgn & SeenClientArea(W);
        if ((Flags & RDW_ERASE) != 0 && !Rgn.isEmpty()) W->ErasePending = true;
        if ((Flags & RDW_FRAME) != 0 && !W->Retained.isEmpty()) W->FramePending = true;
        if ((Flags & RDW_INTERNALPAINT) != 0) W->InternalPaint = true;
        // With redrawing off the update region and the frame mark are dropped, including what was
        // pending before this call.
        if (W->RedrawOff > 0) {
            W->UpdateRgn = QRegion();
            W->FramePending = false;
        }
        WakeLoop();
    }
    if ((Flags & RDW_VALIDATE) != 0) {
        W->UpdateRgn -= Rgn;
        if ((Flags & RDW_NOERASE) != 0 || W->UpdateRgn.isEmpty()) W->ErasePending = false;
        if ((Flags & RDW_NOFRAME) != 0) W->FramePending = false;
        if ((Flags & RDW_NOINTERNALPAINT) != 0) W->InternalPaint = false;
    }
    if (!RedrawsChildren(W, Flags)) return;
    std::vector<HWND> kids = W->Children;
    for (HWND c : kids) {
        if (Valid(c) == nullptr || (c->Style & WS_VISIBLE) == 0) continue;
        QRect cr = ToQ(c->WindowRect);
        QRegion part = Rgn & cr;
        // A child that the region does not reach is passed over with its whole subtree, also when
        // a frame redraw is asked for.
        if (part.isEmpty()) continue;
        QRegion mine = part.translated(-cr.left() - c->ClientRect.Left, -cr.top() - c->ClientRect.Top);
        // A child crossed by the parent's region has its frame redrawn too when the frame is asked for.
        RedrawOne(c, mine, Flags);
    }
}

// Paints W and then its children at once. RDW_UPDATENOW sends a full paint and takes precedence;
// RDW_ERASENOW draws only the frame and the background and leaves the update region in place.
void UpdateNow(HWND W, UINT Flags) {
    if (Valid(W) == nullptr || !IsVisibleChain(W)) return;
    if ((Flags & RDW_UPDATENOW) != 0) {
        if (NeedsPaint(W)) SendPaint(W);
    } else if ((Flags & RDW_ERASENOW) != 0) {
        if (W->FramePending) {
            // Cleared before the message, so that a frame invalidated again by the handler is not
            // lost.
            W->FramePending = false;
            SendMessage(W, WM_NCPAINT, 1, 0);
        }
        if (Valid(W) != nullptr && W->ErasePending) GetUpdateRect(W, nullptr, true);
    }
    // The messages above can run code that destroys W, so it is checked again before its style and
    // children are read. The child list is copied for the same reason.
    if (Valid(W) == nullptr || !RedrawsChildren(W, Flags)) return;
    std::vector<HWND> kids = W->Children;
    for (HWND c : kids)
        UpdateNow(c, Flags);
}

} // namespace

bool RedrawWindow(HWND Wnd, const TRect* Update, HRGN UpdateRgn, UINT Flags) {
    // Validating is what a paint does; invalidating, and painting at once what is invalid, are not.
    if ((Flags & (RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASENOW)) != 0)
        Paintcheck::Changing(Wnd, "RedrawWindow");
    HWND w = Valid(Wnd);
    if (w == nullptr) {
        if (Wnd != nullptr) return false;
        // The list is copied because painting at once can create or destroy top-level windows
        // while the loop runs.
        for (HWND t : std::vector<HWND>(TopLevels()))
            RedrawWindow(t, nullptr, nullptr, Flags | RDW_ALLCHILDREN);
        return true;
    }
    QRegion r;
    if (UpdateRgn != nullptr)
        r = RgnToQ(UpdateRgn);
    else if (Update != nullptr)
        r = QRegion(ToQ(*Update));
    else
        r = ClientArea(w);
    // The whole tree is marked before anything is painted, so no window procedure runs while the
    // marks are still being set.
    RedrawOne(w, r, Flags);
    if ((Flags & (RDW_UPDATENOW | RDW_ERASENOW)) != 0) UpdateNow(w, Flags);
    return true;
}

bool UpdateWindow(HWND Wnd) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    // Only this window is painted, not its children, and without a pending paint no message is
    // sent. The result is true in both cases.
    if (IsVisibleChain(w) && NeedsPaint(w)) SendPaint(w);
    return true;
}

HDC BeginPaint(HWND Wnd, PAINTSTRUCT& Paint) {
    Paint = PAINTSTRUCT{};
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    CaretBeforePaint(w);
    if (w->FramePending) {
        // The frame comes first because its handler may invalidate more, which the region read
        // below then includes, or may destroy the window.
        w->FramePending = false;
        SendMessage(w, WM_NCPAINT, 1, 0);
        if (Valid(w) == nullptr) return nullptr;
    }
    // The paint region is what needs painting of the part that can be seen (the retained part); the
    // rest is invalidated again when it comes into view.
    QRegion rgn = w->UpdateRgn & SeenClientArea(w);
    bool erase = w->ErasePending;
    // Taken over and cleared before the background is erased: from here on the region lives only
    // in the DC's clip and rcPaint, and new invalidations start a fresh one.
    w->UpdateRgn = QRegion();
    w->ErasePending = false;
    w->InternalPaint = false;
    w->Painting = true;
    Paintcheck::BeginWindowPaint(w);
    // An empty paint region still clips: PlaceOnSurface turns it into NothingVisible, so an
    // internal paint without invalid pixels draws nothing.
    HDC dc = MakeWindowDC(w, false, &rgn, false);
    Paint.hdc = dc;
    Paint.rcPaint = FromQ(rgn.boundingRect());
    Paint.fErase = 1;
    if (erase && dc != nullptr && !rgn.isEmpty()) {
        if (SendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0) Paint.fErase = 0;
    }
    return dc;
}

bool EndPaint(HWND Wnd, const PAINTSTRUCT& Paint) {
    // Freed before the window is checked, so that the DC does not stay behind when the paint
    // destroyed its window.
    if (Paint.hdc != nullptr) DestroyWindowDC(Paint.hdc);
    // Also for a window that its paint destroyed.
    Paintcheck::EndWindowPaint(Wnd);
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    w->Painting = false;
    CaretAfterPaint(w);
    return true;
}

HDC GetDC(HWND Wnd) {
    // Each call makes a new DC that stays recorded until ReleaseDC. For no window or the desktop
    // it covers the whole screen.
    if (Wnd == nullptr || Wnd == GetDesktopWindow()) return MakeScreenDC();
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    return MakeWindowDC(w, false, nullptr, false);
}

HDC GetWindowDC(HWND Wnd) {
    if (Wnd == nullptr || Wnd == GetDesktopWindow()) return MakeScreenDC();
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    return MakeWindowDC(w, true, nullptr, false);
}

HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags) {
    if (Wnd == nullptr || Wnd == GetDesktopWindow()) {
        if (Clip != nullptr && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) != 0) DeleteObject(Clip);
        return MakeScreenDC();
    }
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    bool whole = (Flags & DCX_WINDOW) != 0;
    HDC dc = nullptr;
    // A top-level window has no parent to clip to, so DCX_PARENTCLIP alone gives it an ordinary
    // DC. DCX_LOCKWINDOWUPDATE leads to an overlay DC in either case.
    if ((Flags & (DCX_PARENTCLIP | DCX_LOCKWINDOWUPDATE)) != 0 &&
        !((Flags & DCX_LOCKWINDOWUPDATE) == 0 && w->Parent == nullptr)) {
        dc = MakeOverlayDC(w, whole, (Flags & DCX_PARENTCLIP) != 0);
    } else {
        QRegion extra;
        bool has = false, exclude = false;
        if (Clip != nullptr && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) != 0) {
            // The region is in window coordinates for DCX_WINDOW, else in client coordinates... as the
            // callers pass it: the non-client painters pass screen-relative regions for WM_NCPAINT,
            // which they translate themselves before calling.
            extra = RgnToQ(Clip);
            has = true;
            exclude = (Flags & DCX_EXCLUDERGN) != 0;
        }
        if ((Flags & DCX_INTERSECTUPDATE) != 0) {
            // An excluded region is already taken out of the update region here, so exclude is
            // reset; left set, it would make MakeWindowDC cut the result out of the visible region
            // instead of clipping to it.
            extra = has ? (exclude ? w->UpdateRgn - extra : extra & w->UpdateRgn) : w->UpdateRgn;
            has = true;
            exclude = false;
        }
        dc = MakeWindowDC(w, whole, has ? &extra : nullptr, exclude);
        // Validated only after the DC is made, since its clip is built from the update region.
        if ((Flags & DCX_VALIDATE) != 0 && (Flags & DCX_INTERSECTUPDATE) != 0) ValidateRect(w, nullptr);
    }
    // With either of these flags the region is handed over to this call, and its rectangles have
    // been copied by now. Without them it remains the caller's.
    if (Clip != nullptr && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) != 0) DeleteObject(Clip);
    return dc;
}

int ReleaseDC(HWND, HDC DC) {
    auto& m = WindowDCs();
    // A DC that was not made here, or was released before, gives 0 and is left alone. The window
    // argument plays no part.
    if (m.find(DC) == m.end()) return 0;
    DestroyWindowDC(DC);
    return 1;
}

HWND WindowFromDC(HDC DC) {
    auto& m = WindowDCs();
    auto it = m.find(DC);
    return it == m.end() ? nullptr : it->second.Wnd;
}

bool LockWindowUpdate(HWND Wnd) {
    if (Wnd == nullptr) {
        HWND old = Valid(LockedWindow);
        LockedWindow = nullptr;
        if (old != nullptr) {
            // Unlocking throws away the overlay of the whole top-level window, so marks drawn
            // during the lock vanish and the windows beneath show unchanged.
            HWND top = TopLevelOf(old);
            if (top->Overlay) {
                top->Overlay->Delta.fill(0);
                top->Overlay->Empty = true;
                if (top->Overlay->Widget != nullptr) top->Overlay->Widget->update();
            }
        }
        return true;
    }
    HWND w = Valid(Wnd);
    // One lock at a time: a second one is refused while the locked window still exists, but a lock
    // left by a window that is gone is replaced.
    if (w == nullptr || (LockedWindow != nullptr && Valid(LockedWindow) != nullptr)) return false;
    LockedWindow = w;
    return true;
}

int ScrollWindowEx(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN UpdateRgn,
                   TRect* Update, UINT Flags) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return RGN_ERROR;
    Paintcheck::Changing(w, "ScrollWindowEx");
    QRect client(0, 0, w->ClientRect.Width(), w->ClientRect.Height());
    QRect src = Scroll != nullptr ? ToQ(*Scroll) & client : client;
    QRect clip = Clip != nullptr ? ToQ(*Clip) & client : client;
    HideCaret(w);
    // What can move: the visible, already valid part of the source.
    QRegion visible = VisibleRegion(w, true).translated(-w->ClientRect.Left, -w->ClientRect.Top);
    // Pixels that still await painting are stale and are not moved; their invalid region is moved
    // further down instead.
    QRegion goodSrc = (QRegion(src & clip) & visible) - w->UpdateRgn;
    // The pixels land wherever the clip rectangle lets them, also outside the scroll rectangle.
    QRegion moved = goodSrc.translated(DX, DY) & QRegion(clip);
    // Only what can be seen is scrolled and invalidated.
    QRegion area = QRegion(src) & QRegion(clip) & SeenClientArea(w);
    // Example: a client area 100 rows high, fully visible and valid, scrolled by DY = -10. Rows 10
    // to 99 land on rows 0 to 89, and rows 90 to 99 are left to be painted.
    QRegion upd = area - moved;
    if (IsVisibleChain(w) && !moved.isEmpty()) {
        // ShiftPixels works in surface coordinates, so the client region is moved by the client
        // origin less the retained corner.
        ShiftPixels(w->Surface,
                    moved.translated(QPoint(w->ClientRect.Left, w->ClientRect.Top) - w->Retained.topLeft()),
                    DX, DY);
        SurfaceTouched(w, moved.boundingRect().translated(w->ClientRect.Left, w->ClientRect.Top));
    }
    // The pending update region moves with the contents inside the scrolled area.
    QRegion inside = w->UpdateRgn & area;
    if (!inside.isEmpty()) {
        // Taken out at the old place and put back at the new one, as far as that lies in the
        // scrolled area. It is added to upd too, so the caller's region reports it.
        w->UpdateRgn -= inside;
        w->UpdateRgn += inside.translated(DX, DY) & area;
        upd += inside.translated(DX, DY) & area;
    }
    if ((Flags & SW_SCROLLCHILDREN) != 0) {
        std::vector<HWND> kids = w->Children;
        for (HWND c : kids) {
            if (Valid(c) == nullptr) continue;
            // With a scroll rectangle only the children that touch it move; without one all of
            // them do.
            if (Scroll != nullptr && !ToQ(c->WindowRect).intersects(src)) continue;
            SetWindowPos(c, nullptr, c->WindowRect.Left + DX, c->WindowRect.Top + DY, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
            // Moving a child can run window procedures that destroy the scrolled window, after
            // which nothing of it may be used.
            if (Valid(w) == nullptr) return RGN_ERROR;
        }
    }
    if ((Flags & SW_INVALIDATE) != 0) InvalidateWindow(w, upd, (Flags & SW_ERASE) != 0, false, false);
    QToRgn(upd, UpdateRgn);
    if (Update != nullptr) *Update = FromQ(upd.boundingRect());
    ShowCaret(w);
    return RegionKind(upd);
}

// Children are moved along only when the whole client area scrolls, that is when no scroll
// rectangle is given.
bool ScrollWindow(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip) {
    return ScrollWindowEx(Wnd, DX, DY, Scroll, Clip, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (Scroll == nullptr ? SW_SCROLLCHILDREN : 0u)) !=
           RGN_ERROR;
}

bool ScrollDC(HDC DC, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN UpdateRgn, TRect* Update) {
    const TDCTarget* t = Gdi::DCTarget(DC);
    QImage* img = nullptr;
    QPoint origin;
    QRegion sysClip;
    // A DC made on a target brings its image, origin and clip. For other DCs the selected bitmap
    // is scrolled, with no offset and no system clip.
    if (t != nullptr) {
        img = t->Image;
        origin = t->Origin;
        sysClip = t->Clip;
    } else {
        HBITMAP bmp = static_cast<HBITMAP>(GetCurrentObject(DC, OBJ_BITMAP));
        img = Gdi::BitmapImage(bmp);
    }
    if (img == nullptr || img->isNull()) return false;
    POINT vp{0, 0}, wo{0, 0};
    GetViewportOrgEx(DC, &vp);
    GetWindowOrgEx(DC, &wo);
    // Leads from logical to image coordinates. With origin (4, 30), viewport origin (0, 0) and
    // window origin (0, 10) the offset is (4, 20), so logical row 15 is image row 35.
    QPoint off = origin + QPoint(vp.X - wo.X, vp.Y - wo.Y);
    QRect all = img->rect();
    QRect src = Scroll != nullptr ? ToQ(*Scroll).translated(off) & all : all;
    QRect clip = Clip != nullptr ? ToQ(*Clip).translated(off) & all : all;
    QRegion visible = sysClip.isEmpty() ? QRegion(all) : sysClip;
    QRegion area = QRegion(src) & QRegion(clip) & visible;
    // Only pixels whose source and destination both lie in the visible scroll area are moved.
    QRegion moved = (area.translated(DX, DY)) & area;
    ShiftPixels(*img, moved, DX, DY);
    if (t != nullptr && t->Touched) t->Touched(moved.boundingRect());
    QRegion upd = (QRegion(src) & QRegion(clip)) - moved;
    // Back to logical coordinates, in which the caller gave its rectangles.
    upd.translate(-off);
    QToRgn(upd, UpdateRgn);
    if (Update != nullptr) *Update = FromQ(upd.boundingRect());
    return true;
}

} // namespace Windows
