// Kelvor GUI layer: the classic 3D look (DrawEdge, DrawFrameControl) and icon drawing, in the system
// colours of the classic scheme.
#include "platform/gui/gdi_private.h"

#include <algorithm>
#include <cmath>

using namespace Gdi;

namespace {

// Paints button, scroll bar, caption and menu controls and icons into a device context, building
// shapes from small solid rectangles. DrawFrameControl and DrawIconEx resolve their handles first
// and return 0 when that fails; DrawFrameControl then picks a painter by Type, and the painter
// reads the low byte of State as the kind and the higher bits as modifiers. Painters with a border
// first draw edge layers that shrink a working rectangle, then centre the glyph in what remains.
// Control colours come from the system scheme, while menu glyphs and radio masks are plain black
// and white. Icons take another path: either a per-pixel alpha blend or raster blits made with the
// DC's text and background colours temporarily replaced.
COLORREF Sys(int Index) {
    return Windows::GetSysColor(Index);
}

// Right and bottom are exclusive. An empty or inverted rectangle draws nothing, so callers can
// pass the leftovers of a shrunken rectangle without testing them first.
void Fill(TDC& D, int L, int T, int R, int B, COLORREF C) {
    if (R <= L || B <= T) return;
    SolidFill(D, RECT{L, T, R, B}, C);
}

void Pixel(TDC& D, int X, int Y, COLORREF C) {
    Fill(D, X, Y, X + 1, Y + 1, C);
}

// One one-pixel layer of an edge: top-left colour on the left and top sides, bottom-right colour on
// the right and bottom sides (which own the corners they share with the others).
void EdgeLayer(TDC& D, RECT& R, UINT Flags, COLORREF TL, COLORREF BR) {
    // The left and top strips stop one pixel short of the far corner, which leaves it to the other
    // pair. In a 10 x 10 box at 0,0 the left strip covers rows 0 to 8 and the bottom strip the
    // whole of row 9.
    if (Flags & BF_LEFT) Fill(D, R.Left, R.Top, R.Left + 1, R.Bottom - 1, TL);
    if (Flags & BF_TOP) Fill(D, R.Left, R.Top, R.Right - 1, R.Top + 1, TL);
    if (Flags & BF_RIGHT) Fill(D, R.Right - 1, R.Top, R.Right, R.Bottom, BR);
    if (Flags & BF_BOTTOM) Fill(D, R.Left, R.Bottom - 1, R.Right, R.Bottom, BR);
    // R shrinks after the four fills because they need the original bounds, and just on the sides
    // that were drawn. The next layer called with the same R then lands directly inside this one.
    if (Flags & BF_LEFT) ++R.Left;
    if (Flags & BF_TOP) ++R.Top;
    if (Flags & BF_RIGHT) --R.Right;
    if (Flags & BF_BOTTOM) --R.Bottom;
}

// A 7 x 7 tick shared by check boxes and the menu check. The callers centre it with a literal 7,
// so a change of its size has to be made there too.
const char* const CheckMark[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.",
                                  "XXXXX..", ".XXX...", "..X...."};

// A row ends at its terminating NUL, so N has to match the number of strings but no width is
// passed. Cells other than 'X' leave the background as it was.
void DrawPattern(TDC& D, int X, int Y, const char* const* Rows, int N, COLORREF C) {
    for (int y = 0; y < N; ++y)
        for (int x = 0; Rows[y][x] != 0; ++x)
            if (Rows[y][x] == 'X') Pixel(D, X + x, Y + y, C);
}

// A filled triangle pointing in direction Dir (0 up, 1 down, 2 left, 3 right) centred in R.
void Arrow(TDC& D, const RECT& R, int Dir, int Size, COLORREF C) {
    int h = Size, base = 2 * Size - 1;
    int w = R.Right - R.Left, hh = R.Bottom - R.Top;
    if (Dir <= 1) {
        int x0 = R.Left + (w - base) / 2, y0 = R.Top + (hh - h) / 2;
        for (int i = 0; i < h; ++i) {
            // For up, the row number is also the half width, so the tip comes first. For down it
            // runs backwards: with Size 3 the widths are 5, 3, 1 from top to bottom.
            int row = Dir == 0 ? i : h - 1 - i;
            Fill(D, x0 + (h - 1 - row), y0 + i, x0 + (h - 1 - row) + 2 * row + 1, y0 + i + 1, C);
        }
    } else {
        int x0 = R.Left + (w - h) / 2, y0 = R.Top + (hh - base) / 2;
        for (int i = 0; i < h; ++i) {
            // The same construction turned on its side: left starts with the one-pixel tip in the
            // first column, right ends with it.
            int col = Dir == 2 ? i : h - 1 - i;
            Fill(D, x0 + i, y0 + (h - 1 - col), x0 + i + 1, y0 + (h - 1 - col) + 2 * col + 1, C);
        }
    }
}

// The largest centred square. An odd remainder goes to the right or bottom: 20 x 13 gives a
// 13-pixel square 3 pixels from the left and 4 from the right.
RECT SquareIn(const RECT& R) {
    int s = std::min(R.Right - R.Left, R.Bottom - R.Top);
    int x = R.Left + (R.Right - R.Left - s) / 2, y = R.Top + (R.Bottom - R.Top - s) / 2;
    return RECT{x, y, x + s, y + s};
}

void CheckBox(TDC& D, const RECT& Rc, UINT State) {
    RECT b = SquareIn(Rc);
    // Two one-pixel layers on both sides take up four pixels, so a smaller square has no room for
    // the border and is not drawn.
    if (b.Right - b.Left < 4) return;
    bool inactive = State & DFCS_INACTIVE, pushed = State & DFCS_PUSHED, checked = State & DFCS_CHECKED;
    bool three = (State & 0xFF) == DFCS_BUTTON3STATE;
    // A checked three-state box gets the button face as background and, below, a shadow-coloured
    // mark. That is how the undetermined state differs from a plain checked box.
    COLORREF face = (inactive || pushed || (three && checked)) ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
    RECT in = b;
    // The mono and flat styles have a single visible line, yet still draw a second layer in the
    // face colour. The interior therefore has the same size in all three styles and the tick keeps
    // its place; a 13-pixel box leaves 9, with the tick one pixel in.
    if (State & DFCS_MONO) {
        EdgeLayer(D, in, BF_RECT, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME));
        EdgeLayer(D, in, BF_RECT, face, face);
    } else if (State & DFCS_FLAT) {
        EdgeLayer(D, in, BF_RECT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
        EdgeLayer(D, in, BF_RECT, face, face);
    } else {
        EdgeLayer(D, in, BF_RECT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        EdgeLayer(D, in, BF_RECT, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
    }
    Fill(D, in.Left, in.Top, in.Right, in.Bottom, face);
    if (checked) {
        COLORREF mark = (inactive || three) ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_WINDOWTEXT);
        int x = in.Left + (in.Right - in.Left - 7) / 2, y = in.Top + (in.Bottom - in.Top - 7) / 2;
        DrawPattern(D, x, y, CheckMark, 7, mark);
    }
}

void RadioButton(TDC& D, const RECT& Rc, UINT State) {
    RECT b = SquareIn(Rc);
    int s = b.Right - b.Left;
    if (s < 4) return;
    UINT kind = State & 0xFF;
    bool inactive = State & DFCS_INACTIVE, pushed = State & DFCS_PUSHED, checked = State & DFCS_CHECKED;
    // The mask variant is a black disc on a white square. The other variants leave the corners
    // outside the disc untouched, so the background shows there.
    if (kind == DFCS_BUTTONRADIOMASK) Fill(D, b.Left, b.Top, b.Right, b.Bottom, 0xFFFFFF);
    COLORREF face = (inactive || pushed) ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
    double r = s / 2.0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            // Distance is measured from the pixel's centre, hence the 0.5. For s = 13 the radius
            // is 6.5 and pixels farther than 6.25 from the middle are skipped.
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            if (d > r - 0.25) continue;
            // Rings are one pixel wide, counted inwards from the rim. For s = 13, ring 0 spans
            // distances above 5.25 up to 6.25, ring 1 those above 4.25 up to 5.25, and the rest is
            // face.
            int ring = int(std::floor(r - 0.25 - d));
            // The anti-diagonal splits the lighting: pixels above it take the dark shades, those
            // on or below it the light ones, which makes the circle look sunken.
            bool tl = x + y < s - 1;
            COLORREF c;
            if (kind == DFCS_BUTTONRADIOMASK)
                c = 0;
            else if (ring == 0)
                c = (State & DFCS_MONO)   ? Sys(COLOR_WINDOWFRAME)
                    : (State & DFCS_FLAT) ? Sys(COLOR_BTNSHADOW)
                    : tl                  ? Sys(COLOR_BTNSHADOW)
                                          : Sys(COLOR_BTNHIGHLIGHT);
            else if (ring == 1)
                c = (State & (DFCS_MONO | DFCS_FLAT)) ? face
                    : tl                              ? Sys(COLOR_3DDKSHADOW)
                                                      : Sys(COLOR_3DLIGHT);
            else
                c = face;
            // The dot is chosen last so that it overrides the face colour. Its radius is a third
            // of the circle's plus 0.2, about 2.37 for s = 13, and at least 1 so that a tiny
            // button still shows it.
            if (kind != DFCS_BUTTONRADIOMASK && checked && d < std::max(1.0, r / 3.0 + 0.2))
                c = inactive ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_WINDOWTEXT);
            Pixel(D, b.Left + x, b.Top + y, c);
        }
}

// The button frame under scroll arrows and caption buttons.
void ButtonFrame(HDC DC, RECT& R, UINT State) {
    // BF_ADJUST makes DrawEdge shrink R to the area inside the edge, and the callers centre their
    // glyphs in that returned rectangle.
    UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST | BF_SOFT;
    if (State & DFCS_MONO) flags |= BF_MONO;
    if (State & DFCS_FLAT) flags |= BF_FLAT;
    // A pushed button of the normal style gets a flat shadow outline instead of a sunken 3D edge;
    // the one-pixel shift made by Glyph completes the pressed look.
    if ((State & DFCS_PUSHED) && !(State & (DFCS_FLAT | DFCS_MONO)))
        Windows::DrawEdge(DC, &R, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_FLAT);
    else
        Windows::DrawEdge(DC, &R, (State & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, flags);
}

// Runs Draw with the offset and colour that suit the state. Draw is called twice for an inactive
// control, so it must not change what it captured between calls.
void Glyph(const RECT& R, UINT State, const std::function<void(int, int, COLORREF)>& Draw) {
    int dx = (State & DFCS_PUSHED) ? 1 : 0;
    if (State & DFCS_INACTIVE) {
        // The highlight copy goes first, one pixel down and right, and the shadow copy then covers
        // most of it. What stays visible is a light rim that makes the glyph look engraved.
        Draw(dx + 1, dx + 1, Sys(COLOR_BTNHIGHLIGHT));
        Draw(dx, dx, Sys(COLOR_BTNSHADOW));
    } else {
        Draw(dx, dx, Sys(COLOR_BTNTEXT));
    }
    (void)R;
}

// R is taken by value, so the shrinking done by ButtonFrame does not reach the caller's rectangle.
void ScrollControl(HDC DC, TDC& D, RECT R, UINT State) {
    UINT kind = State & 0xFF;
    if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        Fill(D, R.Left, R.Top, R.Right, R.Bottom, Sys(COLOR_BTNFACE));
        int s = std::min(R.Right - R.Left, R.Bottom - R.Top);
        bool right = kind == DFCS_SCROLLSIZEGRIP;
        // The grip repeats every four diagonals: two shadow, one highlight, one left as face. With
        // s = 13 there are three such groups, as 4 * 2 + 3 = 11 still fits and 15 does not.
        for (int k = 0; 4 * k + 3 < s; ++k)
            for (int off = 1; off <= 3; ++off) {
                int dist = 4 * k + off;
                COLORREF c = off == 3 ? Sys(COLOR_BTNHIGHLIGHT) : Sys(COLOR_BTNSHADOW);
                // Points whose horizontal and vertical distances from the bottom corner add up to
                // dist form one diagonal; right decides from which corner the columns are counted.
                for (int i = 0; i <= dist; ++i) {
                    int x = right ? R.Right - 1 - i : R.Left + i;
                    int y = R.Bottom - 1 - (dist - i);
                    if (y >= R.Top && x >= R.Left && x < R.Right) Pixel(D, x, y, c);
                }
            }
        return;
    }
    ButtonFrame(DC, R, State);
    int m = std::min(R.Right - R.Left, R.Bottom - R.Top);
    // The arrow grows with the face left inside the frame: a 12-pixel face gives (12 + 5) / 4 = 4,
    // an arrow 4 deep with a 7-pixel base.
    int size = std::max(1, (m + 5) / 4);
    int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
    Glyph(R, State, [&](int ox, int oy, COLORREF c) {
        RECT a = R;
        Types::OffsetRect(a, ox, oy);
        Arrow(D, a, dir, size, c);
    });
}

// One box of the maximise and restore glyphs: a frame of one pixel with a top band of Thick rows.
// Pixels inside Hide (the box in front, for the one behind) are left alone.
void GlyphBox(TDC& D, int X, int Y, int Size, int Thick, COLORREF C, const RECT* Hide = nullptr) {
    // Pixels are tested one by one because Hide may cut a strip at an arbitrary place.
    auto put = [&](int L, int T, int R, int B) {
        for (int y = T; y < B; ++y)
            for (int x = L; x < R; ++x)
                if (Hide == nullptr || x < Hide->Left || x >= Hide->Right || y < Hide->Top ||
                    y >= Hide->Bottom)
                    Pixel(D, x, y, C);
    };
    put(X, Y, X + Size, Y + Thick);
    put(X, Y + Thick, X + 1, Y + Size);
    put(X + Size - 1, Y + Thick, X + Size, Y + Size);
    put(X + 1, Y + Size - 1, X + Size - 1, Y + Size);
}

// The caption-button glyphs of the classic look, in proportion to the button. They are drawn in a
// square cell one pixel smaller than the button's face (the button less its two-pixel edge), centred on
// the face, with strokes two ninths of the cell; boxes and the minimise bar are two thirds of it. On the
// 16 x 14 button of a classic caption the cell is 9 pixels and the strokes 2, which gives the familiar
// glyphs: the maximise box fills the cell (9 x 9, a top band of 2); the close cross is 8 x 7 with
// strokes two pixels wide, one pixel in from the cell's left and top; the minimise bar is 6 x 2 on the
// cell's bottom, one pixel in; the restore glyph is two 6 x 6 boxes, the one behind 2 pixels right of
// and 3 above the one in front (8 x 9 together); the help mark is 6 x 9, centred.
void CaptionControl(HDC DC, TDC& D, RECT R, UINT State) {
    ButtonFrame(DC, R, State);
    UINT kind = State & 0xFF;
    int fw = R.Right - R.Left, fh = R.Bottom - R.Top;
    int c = std::min(fw, fh) - 1;
    // With a cell this small just the button frame is drawn.
    if (c < 3) return;
    // Rounded integer forms of two ninths and two thirds: c = 9 gives t = 2 and s = 6, c = 12
    // gives t = 3 and s = 8.
    int t = std::max(1, (2 * c + 4) / 9), s = 2 * c / 3;
    int cx = R.Left + (fw - c) / 2, cy = R.Top + (fh - c) / 2;
    Glyph(R, State, [&](int ox, int oy, COLORREF col) {
        int x = cx + ox, y = cy + oy;
        switch (kind) {
        case DFCS_CAPTIONCLOSE: {
            // Two diagonals t wide that cross in the middle row (or rows).
            int h = c - t, w = c - 1, l = x + (c - w + 1) / 2, top = y + (c - h) / 2;
            for (int i = 0; i < h; ++i) {
                // d runs inwards and back out again. For c = 9 it is 0, 1, 2, 3, 2, 1, 0, and in
                // the middle row both strokes start at l + 3, so they coincide there.
                int d = std::min(i, h - 1 - i);
                Fill(D, l + d, top + i, l + d + t, top + i + 1, col);
                Fill(D, l + w - t - d, top + i, l + w - d, top + i + 1, col);
            }
            break;
        }
        case DFCS_CAPTIONMIN:
            Fill(D, x + 1, y + c - t, x + 1 + s, y + c, col);
            break;
        case DFCS_CAPTIONMAX:
            GlyphBox(D, x, y, c, t, col);
            break;
        case DFCS_CAPTIONRESTORE: {
            RECT front{x, y + c - s, x + s, y + c};
            // The front box is hollow, so drawing it over the back one would not cover the lines
            // behind. The back box leaves out the front box's area instead.
            GlyphBox(D, x + c - 1 - s, y, s, t, col, &front);
            GlyphBox(D, front.Left, front.Top, s, t, col);
            break;
        }
        default: {
            // A question mark: the rows of the classic 6 x 9 mark, stretched to the cell.
            static const char* const q[9] = {".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..",
                                             "..XX..", "......", "..XX..", "..XX.."};
            int l = x + (c - s + 1) / 2;
            // Nearest-cell sampling: j stays below c, so j * 9 / c stays within 0 to 8. A cell of
            // 18 shows each pattern row twice.
            for (int j = 0; j < c; ++j)
                for (int i = 0; i < s; ++i)
                    if (q[j * 9 / c][i * 6 / s] == 'X') Pixel(D, l + i, y + j, col);
            break;
        }
        }
    });
}

void MenuControl(TDC& D, const RECT& R, UINT State) {
    // Menu glyphs are black on white, for use as masks.
    Fill(D, R.Left, R.Top, R.Right, R.Bottom, 0xFFFFFF);
    UINT kind = State & 0xFF;
    int m = std::min(R.Right - R.Left, R.Bottom - R.Top);
    switch (kind) {
    case DFCS_MENUCHECK:
        DrawPattern(D, R.Left + (R.Right - R.Left - 7) / 2, R.Top + (R.Bottom - R.Top - 7) / 2, CheckMark, 7,
                    0);
        break;
    case DFCS_MENUBULLET: {
        // The bullet is a disc a third of the smaller side across. For m = 15 it is 5 wide, and
        // its corner pixels, about 2.83 from the centre, fall outside the radius of 2.5.
        int s = std::max(2, m / 3);
        RECT b{R.Left + (R.Right - R.Left - s) / 2, R.Top + (R.Bottom - R.Top - s) / 2, 0, 0};
        b.Right = b.Left + s;
        b.Bottom = b.Top + s;
        double r = s / 2.0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) Pixel(D, b.Left + x, b.Top + y, 0);
        break;
    }
    case DFCS_MENUARROWRIGHT:
        // Direction 2 points left although the constant says right: this is the submenu arrow for
        // right-to-left menus.
        Arrow(D, R, 2, std::max(1, m / 4), 0);
        break;
    default:
        Arrow(D, R, 3, std::max(1, m / 4), 0);
        break;
    }
}

} // namespace

namespace Windows {

// Works on a copy of the rectangle, which is written back just when BF_ADJUST is set. Mono takes
// precedence over flat, and flat over the 3D colours.
BOOL DrawEdge(HDC DC, RECT* Rect, UINT Edge, UINT Flags) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    RECT r = *Rect;
    UINT outer = Edge & BDR_OUTER, inner = Edge & BDR_INNER;
    // Soft edges exchange the top-left shades of the two layers. A raised edge normally has
    // 3DLIGHT outside and BTNHIGHLIGHT inside; with BF_SOFT the brighter one is outside.
    bool soft = Flags & BF_SOFT;
    COLORREF otl = 0, obr = 0, itl = 0, ibr = 0, middle = Sys(COLOR_BTNFACE);
    if (Flags & BF_MONO) {
        otl = obr = Sys(COLOR_WINDOWFRAME);
        itl = ibr = Sys(COLOR_WINDOW);
        middle = Sys(COLOR_WINDOW);
    } else if (Flags & BF_FLAT) {
        otl = obr = Sys(COLOR_BTNSHADOW);
        itl = ibr = Sys(COLOR_BTNFACE);
    } else {
        if (outer & BDR_RAISEDOUTER) {
            otl = soft ? Sys(COLOR_BTNHIGHLIGHT) : Sys(COLOR_3DLIGHT);
            obr = Sys(COLOR_3DDKSHADOW);
        } else if (outer & BDR_SUNKENOUTER) {
            otl = soft ? Sys(COLOR_3DDKSHADOW) : Sys(COLOR_BTNSHADOW);
            obr = Sys(COLOR_BTNHIGHLIGHT);
        }
        if (inner & BDR_RAISEDINNER) {
            itl = soft ? Sys(COLOR_3DLIGHT) : Sys(COLOR_BTNHIGHLIGHT);
            ibr = Sys(COLOR_BTNSHADOW);
        } else if (inner & BDR_SUNKENINNER) {
            itl = soft ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_3DDKSHADOW);
            ibr = Sys(COLOR_3DLIGHT);
        }
    }
    if (Flags & BF_DIAGONAL) {
        // Diagonal edges are not drawn by this layer; the rectangle is left as it is.
        return 1;
    }
    UINT sides = Flags & BF_RECT;
    // The order matters, since the first layer shrinks r and the second is drawn inside it. With
    // both layers on all sides, a 16 x 14 rectangle leaves 12 x 10 for the middle.
    if (outer) EdgeLayer(*d, r, sides, otl, obr);
    if (inner) EdgeLayer(*d, r, sides, itl, ibr);
    if (Flags & BF_MIDDLE) Fill(*d, r.Left, r.Top, r.Right, r.Bottom, middle);
    if (Flags & BF_ADJUST) *Rect = r;
    return 1;
}

BOOL DrawFrameControl(HDC DC, RECT* Rect, UINT Type, UINT State) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    switch (Type) {
    case DFC_BUTTON: {
        UINT kind = State & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            RECT r = *Rect;
            // A checked push button looks the same as one held down. The edge is drawn on a copy,
            // and the caller gets the inner rectangle just when DFCS_ADJUSTRECT asks for it.
            if (State & (DFCS_PUSHED | DFCS_CHECKED))
                DrawEdge(DC, &r, EDGE_SUNKEN,
                         BF_RECT | BF_MIDDLE | BF_ADJUST | (State & DFCS_FLAT ? BF_FLAT : 0) |
                             (State & DFCS_MONO ? BF_MONO : 0));
            else
                DrawEdge(DC, &r, EDGE_RAISED,
                         BF_RECT | BF_MIDDLE | BF_ADJUST | BF_SOFT | (State & DFCS_FLAT ? BF_FLAT : 0) |
                             (State & DFCS_MONO ? BF_MONO : 0));
            if (State & DFCS_ADJUSTRECT) *Rect = r;
            return 1;
        }
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            // The kind is reduced to either mask or plain radio, because RadioButton compares the
            // low byte for equality; the image variant is drawn as a plain radio button.
            RadioButton(*d, *Rect,
                        (State & ~0xFFu) |
                            (kind & DFCS_BUTTONRADIOMASK ? DFCS_BUTTONRADIOMASK : DFCS_BUTTONRADIO));
            return 1;
        }
        CheckBox(*d, *Rect, State);
        return 1;
    }
    case DFC_SCROLL:
        ScrollControl(DC, *d, *Rect, State);
        return 1;
    case DFC_CAPTION:
        CaptionControl(DC, *d, *Rect, State);
        return 1;
    case DFC_MENU:
    case DFC_POPUPMENU:
        MenuControl(*d, *Rect, State);
        return 1;
    default:
        return 0;
    }
}

BOOL DrawIconEx(HDC DC, int X, int Y, HICON Icon, int Width, int Height, UINT, HBRUSH FlickerFreeBrush,
                UINT Flags) {
    TDC* d = LookupDC(DC);
    TIconObject* ic = LookupIcon(Icon);
    if (d == nullptr || ic == nullptr) return 0;
    // Zero means a default size: the system metric under DI_DEFAULTSIZE, otherwise the icon's own
    // size. Width and height are settled separately.
    if (Width == 0)
        Width = (Flags & DI_DEFAULTSIZE) ? GetSystemMetrics(ic->IsIcon ? SM_CXICON : SM_CXCURSOR) : ic->Width;
    if (Height == 0)
        Height =
            (Flags & DI_DEFAULTSIZE) ? GetSystemMetrics(ic->IsIcon ? SM_CYICON : SM_CYCURSOR) : ic->Height;
    // Flags naming neither mask nor image are taken to mean both.
    if ((Flags & DI_NORMAL) == 0) Flags |= DI_NORMAL;
    if (FlickerFreeBrush != nullptr) {
        RECT r{X, Y, X + Width, Y + Height};
        FillRect(DC, &r, FlickerFreeBrush);
    }
    QPoint off = ImageOffset(*d);
    // One-bit sources are coloured from the DC, so black text on a white background makes the mask
    // bits act as all zeros and all ones in the raster operations. The path below has no early
    // return, so the saved colours are put back.
    COLORREF saveText = d->S.TextColor, saveBk = d->S.BkColor;
    d->S.TextColor = 0;
    d->S.BkColor = 0xFFFFFF;
    TBlitSource mask, color;
    bool haveMask = ic->Mask != nullptr, haveColor = ic->Color != nullptr;
    if (haveMask) {
        mask.S = SurfaceOf(*ic->Mask);
        mask.S.MonoDDB = mask.S.Bpp == 1;
    }
    if (haveColor) color.S = SurfaceOf(*ic->Color);
    int h = ic->Height;
    // Device bitmaps keep 0xFF in the high byte, which would look like opaque alpha, so just DIB
    // images with some nonzero high byte are blended.
    bool alpha = haveColor && ic->Color->IsDIB && ic->Color->AnyHighByte();
    int dx = X + off.x(), dy = Y + off.y();
    if (alpha && (Flags & DI_NORMAL) == DI_NORMAL) {
        // Straight alpha: blend each pixel over the destination.
        TSurface dst = SurfaceOf(*d);
        if (dst.Valid()) {
            std::vector<uint32_t> out;
            QRect dr(dx, dy, Width, Height);
            for (const QRect& c : ClipRects(*d)) {
                QRect r = c.intersected(dr);
                if (r.isEmpty()) continue;
                out.resize(size_t(r.width()));
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    // Nearest-pixel scaling with a 64-bit product. When a height of 32 is drawn at
                    // 16, destination row 5 reads source row 10.
                    int sy = int(int64_t(y - dy) * ic->Height / Height);
                    auto* srow = reinterpret_cast<const uint32_t*>(color.S.Row(sy));
                    LoadSpan(dst, r.left(), y, r.width(), out.data());
                    for (int x = r.left(); x <= r.right(); ++x) {
                        int sx = int(int64_t(x - dx) * ic->Width / Width);
                        uint32_t s = srow[sx], a = s >> 24;
                        uint32_t& o = out[size_t(x - r.left())];
                        // An indexed destination holds palette indexes, so the index becomes a
                        // colour before blending. The blend works with red in the high byte and
                        // COLORREF has it in the low one, hence the swaps.
                        uint32_t drgb = dst.Indexed() ? SwapRB(ValueToColor(dst, o)) : o;
                        o = ColorToValue(dst, SwapRB(BlendRgb(s, drgb, a)));
                    }
                    StoreSpan(dst, r.left(), y, r.width(), out.data());
                }
            }
            Touch(*d, dr);
        }
    } else if (haveColor) {
        bool both = (Flags & DI_NORMAL) == DI_NORMAL && haveMask;
        if (both) {
            // AND has to come first: white mask pixels keep the destination and black ones clear
            // it. XOR then puts the image into the cleared area, while black image pixels under a
            // white mask leave the background alone.
            StretchBltCore(*d, dx, dy, Width, Height, &mask, 0, 0, ic->Width, h, SRCAND, nullptr, 0, 0);
            StretchBltCore(*d, dx, dy, Width, Height, &color, 0, 0, ic->Width, h, SRCINVERT, nullptr, 0, 0);
        } else if ((Flags & DI_MASK) && haveMask) {
            StretchBltCore(*d, dx, dy, Width, Height, &mask, 0, 0, ic->Width, h, SRCCOPY, nullptr, 0, 0);
        } else {
            StretchBltCore(*d, dx, dy, Width, Height, &color, 0, 0, ic->Width, h, SRCCOPY, nullptr, 0, 0);
        }
    } else if (haveMask) {
        // Monochrome icon: AND mask on top, XOR image below it.
        if (Flags & DI_MASK)
            StretchBltCore(*d, dx, dy, Width, Height, &mask, 0, 0, ic->Width, h, SRCAND, nullptr, 0, 0);
        // The XOR half starts at row h because the icon's height is half that of its mask when
        // there is no colour bitmap.
        if (Flags & DI_IMAGE)
            StretchBltCore(*d, dx, dy, Width, Height, &mask, 0, h, ic->Width, h, SRCINVERT, nullptr, 0, 0);
    }
    d->S.TextColor = saveText;
    d->S.BkColor = saveBk;
    return 1;
}

BOOL DrawIcon(HDC DC, int X, int Y, HICON Icon) {
    // Zero sizes without DI_DEFAULTSIZE select the icon's own dimensions.
    return DrawIconEx(DC, X, Y, Icon, 0, 0, 0, nullptr, DI_NORMAL);
}

} // namespace Windows
