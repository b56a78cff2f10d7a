// TClXPThemedControl: the non-client border drawn with the visual style.
#include "controls/foundation/clxpthemedcontrol.h"

#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdiguards.h"

#include <algorithm>
#include <optional>

namespace {

// Paints a themed control's non-client ring and its flicker-free client content. WMNCPaint draws
// the ring with the open theme handle before default processing adds the scroll bars, while
// PaintBuffered renders the client into a bitmap and copies it over in one step. These tables turn
// the bevel settings into edge flags and are indexed by enumeration value, so their order must
// match the enumerations.
constexpr UINT InnerStyles[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
constexpr UINT OuterStyles[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
constexpr UINT KindFlags[] = {0, 0, BF_SOFT, BF_FLAT};

} // namespace

void TClXPThemedControl::WMNCPaint(TMessage& Message) {
    if (!IsThemeApplied()) {
        InheritedMessage(Message);
        return;
    }
    if (GetBevelKind() != bkNone || GetBorderWidth() > 0) PaintThemedBorder();
    // The scroll bars and the system frame; the framework's own bevel painting is left out.
    DefaultHandler(Message);
}

void TClXPThemedControl::PaintThemedBorder() {
    HWND wnd = GetHandle();
    TWindowDC dc(wnd);
    // Without a window DC the ring is skipped, but WMNCPaint still runs the default handler.
    if (dc.Get() == nullptr) return;
    // The client rectangle in window coordinates.
    TRect windowRect, client;
    Windows::GetWindowRect(wnd, windowRect);
    Windows::GetClientRect(wnd, client);
    TPoint origin{0, 0};
    Windows::ClientToScreen(wnd, origin);
    // Window DC coordinates start at the window's corner: a window at 100 with its client origin
    // at 104 puts the client's left at 4.
    Types::OffsetRect(client, origin.X - windowRect.Left, origin.Y - windowRect.Top);
    // Must come before the inflation below, while the rectangle is still the bare client area.
    Windows::ExcludeClipRect(dc.Get(), client.Left, client.Top, client.Right, client.Bottom);
    Types::InflateRect(client, GetBorderWidth(), GetBorderWidth());
    TRect border = client;

    if (GetBevelKind() != bkNone) {
        int edge = 0;
        // Any bevel but bvNone takes up width, including one whose table entry is 0. With both set
        // and a bevel width of 1, edge is 2.
        if (GetBevelInner() != bvNone) edge += GetBevelWidth();
        if (GetBevelOuter() != bvNone) edge += GetBevelWidth();
        TBevelEdges edges = GetBevelEdges();
        UINT sides = 0;
        if (edges.Contains(beLeft)) border.Left -= edge, sides |= BF_LEFT;
        if (edges.Contains(beTop)) border.Top -= edge, sides |= BF_TOP;
        if (edges.Contains(beRight)) border.Right += edge, sides |= BF_RIGHT;
        if (edges.Contains(beBottom)) border.Bottom += edge, sides |= BF_BOTTOM;
        LONG_PTR style = Windows::GetWindowLong(wnd, GWL_STYLE);
        if ((style & WS_VSCROLL) != 0) border.Right += Windows::GetSystemMetrics(SM_CYVSCROLL);
        if ((style & WS_HSCROLL) != 0) border.Bottom += Windows::GetSystemMetrics(SM_CXHSCROLL);
        UINT flags = sides | KindFlags[GetBevelKind()] | (GetCtl3D() ? 0u : BF_MONO) | BF_ADJUST;
        if (Cluxtheme::DrawThemeEdge != nullptr)
            Cluxtheme::DrawThemeEdge(GetTheme(), dc.Get(), 0, 0, &border,
                                     InnerStyles[GetBevelInner()] | OuterStyles[GetBevelOuter()], flags,
                                     &client);
    }
    // The client area is excluded, so only the ring between the border and the client is painted.
    Windows::IntersectClipRect(dc.Get(), border.Left, border.Top, border.Right, border.Bottom);
    // After DrawThemeEdge, BF_ADJUST has shrunk this rectangle to the inside of the edge;
    // otherwise it is the client grown by the border width.
    if (Cluxtheme::DrawThemeBackground != nullptr)
        Cluxtheme::DrawThemeBackground(GetTheme(), dc.Get(), 0, 0, &client, nullptr);
}

void TClXPThemedControl::PaintBuffered(bool ClipToUpdate) {
    // The guards end the paint, select the old bitmap back and free the buffer however painting ends.
    TGdiObject<HBITMAP> bitmap;
    // Declared after the bitmap and before its selection, so destruction deselects the bitmap,
    // then deletes the DC, then the bitmap.
    std::optional<TMemoryDC> mem;
    {
        TClientDC screen(nullptr);
        // Made from the screen DC because a new memory DC holds a monochrome bitmap; the minimum
        // of 1 covers an empty client.
        bitmap.Reset(Windows::CreateCompatibleBitmap(screen.Get(), std::max(GetClientWidth(), 1),
                                                     std::max(GetClientHeight(), 1)));
        mem.emplace(screen.Get());
    }
    TSelectObject selected(mem->Get(), bitmap.Get());
    TPaintDC paint(GetHandle());
    HDC dc = paint.Get();
    TRect clip;
    bool whole = Windows::GetClipBox(dc, &clip) == NULLREGION || Types::IsRectEmpty(clip);
    if (whole) clip = GetClientRect();
    TGdiObject<HRGN> region;
    if (ClipToUpdate && !whole) {
        // An update area of (10,10)-(50,30) becomes (9,9)-(51,31), so 42 by 22 pixels are copied.
        Types::InflateRect(clip, 1, 1);
        region.Reset(Windows::CreateRectRgnIndirect(&clip));
        Windows::SelectClipRgn(mem->Get(), region.Get());
    }
    // Erasing comes first, since PaintHandler draws over the background.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem->Get()), reinterpret_cast<LPARAM>(mem->Get()));
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(mem->Get()), 0, 0};
    TWMPaint view(message);
    PaintHandler(view);
    Windows::BitBlt(dc, clip.Left, clip.Top, clip.Width(), clip.Height(), mem->Get(), clip.Left, clip.Top,
                    SRCCOPY);
}
