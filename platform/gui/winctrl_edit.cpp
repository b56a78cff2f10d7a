// The "Edit" class: single-line and multi-line text editing with selection, caret, scrolling, word
// wrap, single-level undo, the clipboard commands and the edit messages.
//
// Text is kept as ANSI bytes; a multi-line edit separates its paragraphs with CR LF. Display lines are
// the paragraphs, broken at word boundaries when the edit wraps (multi-line without ES_AUTOHSCROLL).
#include "platform/gui/winctrl_private.h"
#include "platform/gui/wininternal.h"
#include "platform/gui/winmenu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace Types;

namespace Winctl {

namespace {

// One display line as a range of Text. Start + Length + Break is the Start of the next line:
// "ab\r\ncd" gives {0, 2, 2} and {4, 2, 0}. LineOf relies on the lines covering the text without
// gaps.
struct TLine {
    int Start = 0;
    int Length = 0; // characters shown, without the line break
    int Break = 0;  // characters of the line break that follows (2 for CR LF, 0 for a wrap or the end)
};

// Everything one edit control remembers. Lines is derived from Text, the font, the tab stops and
// the format width, so a change to one of these must be followed by Layout before positions are
// asked for.
struct TEditState {
    std::string Text;
    // Anchor is the end of the selection that stays put and Caret the end that moves, so Anchor
    // may be the larger. Both are byte indexes from 0 to Text.size(), and equal values mean no
    // selection.
    int Anchor = 0;
    int Caret = 0;
    // Largest text size that typing and pasting may reach. Text set by WM_SETTEXT or EM_REPLACESEL
    // is not held to it.
    int Limit = 32767;
    bool Modified = false;
    char PasswordChar = '*';
    HFONT Font = nullptr;
    // These two metrics are placeholders until FontChanged reads the real ones during WM_CREATE.
    int LineHeight = 13;
    int AveCharWidth = 6;
    int LeftMargin = 1;
    int RightMargin = 1;
    // Set by EM_SETRECT. While it is true, FormatRect is used as it is and the margins and client
    // size play no part.
    bool RectSet = false;
    TRect FormatRect;
    int XOffset = 0; // pixels scrolled horizontally
    int TopLine = 0; // first display line shown
    std::vector<TLine> Lines;
    std::vector<int> TabStops; // pixels, empty: every 8 average characters
    // Undo: the text and selection before the last edit; undoing swaps them with the present ones.
    bool CanUndo = false;
    std::string UndoText;
    int UndoAnchor = 0;
    int UndoCaret = 0;
    bool Typing = false; // the last edit was typing, which the next typed character continues
    bool Focused = false;
    bool MouseSelecting = false;
    int DesiredX = -1; // x kept while moving up and down
};

// A state lives from WM_NCCREATE to WM_NCDESTROY. A state pointer held across a message that lets
// the parent destroy the window is therefore dead unless IsWindow still says yes.
TStateMap<TEditState> EditStates;

bool Multi(HWND Wnd) {
    return (StyleOf(Wnd) & ES_MULTILINE) != 0;
}
// A horizontal scroll bar turns wrapping off just as ES_AUTOHSCROLL does, since wrapped lines
// leave nothing to scroll sideways.
bool Wraps(HWND Wnd) {
    DWORD s = StyleOf(Wnd);
    return (s & ES_MULTILINE) != 0 && (s & ES_AUTOHSCROLL) == 0 && (s & WS_HSCROLL) == 0;
}
bool ReadOnly(HWND Wnd) {
    return (StyleOf(Wnd) & ES_READONLY) != 0;
}
bool Password(HWND Wnd) {
    return (StyleOf(Wnd) & ES_PASSWORD) != 0 && !Multi(Wnd);
}

HFONT FontOf(TEditState* S) {
    return FontOrDefault(S->Font);
}

// Text as the edit's style keeps it: a single line keeps only its first line, and the case styles
// convert it.
void ConformText(std::string& Text, DWORD Style) {
    if ((Style & ES_MULTILINE) == 0) {
        // "one\r\ntwo" becomes "one"; a lone CR or LF ends the line too.
        size_t p = Text.find_first_of("\r\n");
        if (p != std::string::npos) Text.resize(p);
    }
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // values, which bytes above 127 would give where char is signed. With both styles set, lower
    // case wins because it runs last.
    if ((Style & ES_UPPERCASE) != 0)
        for (char& c : Text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((Style & ES_LOWERCASE) != 0)
        for (char& c : Text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The characters a line shows (the password character in place of each one for a password edit).
std::string Shown(HWND Wnd, TEditState* S, int Start, int Length) {
    // One password character stands for each byte, so indexes into the shown string match indexes
    // into Text. A password character of 0 shows the real text.
    if (Password(Wnd) && S->PasswordChar != 0)
        return std::string(static_cast<size_t>(Length), S->PasswordChar);
    return S->Text.substr(static_cast<size_t>(Start), static_cast<size_t>(Length));
}

// Returns the x of the next tab stop strictly to the right of X, not a width. With no stops and an
// average width of 6 the step is 48, so X = 50 gives 96, and X = 48 also gives 96.
int TabWidthAt(TEditState* S, int X) {
    if (!S->TabStops.empty()) {
        for (int t : S->TabStops)
            if (t > X) return t;
        int last = S->TabStops.back();
        // Past the last stop, the distance between the last two repeats. Stops 20 and 50 give a
        // step of 30, so X = 60 goes to 80. A single stop repeats its own distance from zero.
        int step = S->TabStops.size() >= 2 ? S->TabStops.back() - S->TabStops[S->TabStops.size() - 2] : last;
        if (step <= 0) step = 8 * S->AveCharWidth;
        return last + ((X - last) / step + 1) * step;
    }
    int step = std::max(1, 8 * S->AveCharWidth);
    return (X / step + 1) * step;
}

// x of every character boundary of a piece of text, tabs expanded (size = length + 1).
std::vector<int> Positions(HDC DC, TEditState* S, const std::string& T, bool ExpandTabs) {
    // Measures the runs between tabs in one call each and lets a tab jump to its stop. With
    // 6-pixel characters and default stops, "a\tb" gives 0, 6, 48, 54. The first entry is 0 even
    // for empty text, so callers may use back() freely.
    std::vector<int> xs(T.size() + 1, 0);
    size_t i = 0;
    int x = 0;
    while (i < T.size()) {
        if (ExpandTabs && T[i] == '\t') {
            x = TabWidthAt(S, x);
            xs[++i] = x;
            continue;
        }
        size_t j = i;
        while (j < T.size() && !(ExpandTabs && T[j] == '\t'))
            ++j;
        int n = static_cast<int>(j - i);
        std::vector<int> dx(static_cast<size_t>(n), 0);
        SIZE sz{0, 0};
        // With no pointer for the fitting count the maximum width of 0 is ignored, and dx receives
        // the extents of all n characters. They count from the start of the run, so x is added
        // below.
        Windows::GetTextExtentExPoint(DC, T.c_str() + i, n, 0, nullptr, dx.data(), &sz);
        for (int k = 0; k < n; ++k)
            xs[i + static_cast<size_t>(k) + 1] = x + dx[static_cast<size_t>(k)];
        x += sz.cx;
        i = j;
    }
    return xs;
}

// The rectangle, in client coordinates, that text is laid out, clipped and hit-tested in. It is
// worked out on each call, so a new size or margin needs no stored copy to be updated.
TRect FormatRectOf(HWND Wnd, TEditState* S) {
    if (S->RectSet) return S->FormatRect;
    TRect r = ClientOf(Wnd);
    r.Left += S->LeftMargin;
    r.Right -= S->RightMargin;
    if (!Multi(Wnd)) {
        // A single line sits at the top, one pixel down when there is room.
        if (r.Height() > S->LineHeight + 1) r.Top += 1;
    }
    // Margins wider than the window would give a negative width, so it becomes an empty rectangle
    // instead.
    if (r.Right < r.Left) r.Right = r.Left;
    return r;
}

// Counts whole lines only, and at least one so that paging moves: a height of 40 with 13-pixel
// lines gives 3.
int VisibleLines(HWND Wnd, TEditState* S) {
    TRect f = FormatRectOf(Wnd, S);
    return std::max(1, f.Height() / std::max(1, S->LineHeight));
}

// Rebuilds Lines from scratch. It leaves at least one line, which the functions that index Lines
// count on. Scroll offsets, scroll bars and the screen are left to the caller.
void Layout(HWND Wnd, TEditState* S) {
    S->Lines.clear();
    const std::string& t = S->Text;
    int n = static_cast<int>(t.size());
    if (!Multi(Wnd)) {
        S->Lines.push_back({0, n, 0});
        return;
    }
    bool wrap = Wraps(Wnd);
    int width = FormatRectOf(Wnd, S).Width();
    TMeasureDC m(FontOf(S));
    int p = 0;
    while (true) {
        // A paragraph ends only at a full CR LF pair. A lone CR or LF stays in the line as an
        // ordinary character.
        int e = p;
        while (e < n &&
               !(t[static_cast<size_t>(e)] == '\r' && e + 1 < n && t[static_cast<size_t>(e) + 1] == '\n'))
            ++e;
        int brk = e < n ? 2 : 0;
        // An empty paragraph still needs its own line, which the wrapping loop below would not
        // give it.
        if (!wrap || e == p) {
            S->Lines.push_back({p, e - p, brk});
        } else {
            int s = p;
            while (s < e) {
                // The rest of the paragraph is measured anew for each line, because tab stops
                // count from the left edge of the line they are on.
                std::string seg = t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
                std::vector<int> xs = Positions(m.DC, S, seg, true);
                int fit = 0;
                // Counts the characters whose right edge still lies within the width.
                while (fit < static_cast<int>(seg.size()) && xs[static_cast<size_t>(fit) + 1] <= width)
                    ++fit;
                if (fit >= static_cast<int>(seg.size())) {
                    S->Lines.push_back({s, e - s, brk});
                    s = e;
                    break;
                }
                // Break after the last blank that fits; blanks after it stay on this line.
                int cut = fit;
                // Steps back until a blank stands on either side of the cut. For "one two three"
                // with 9 characters fitting, the cut goes from 9 to 8, and the first line is "one
                // two ".
                while (cut > 0 && seg[static_cast<size_t>(cut)] != ' ' &&
                       seg[static_cast<size_t>(cut) - 1] != ' ')
                    --cut;
                // A single word wider than the line is split where it stops fitting. At least one
                // character is taken even if none fits, or the loop would never end.
                if (cut == 0) cut = std::max(1, fit);
                // Blanks may hang over the right edge, so the next line starts with a word.
                while (cut < static_cast<int>(seg.size()) && seg[static_cast<size_t>(cut)] == ' ')
                    ++cut;
                S->Lines.push_back({s, cut, 0});
                s += cut;
                // Trailing blanks can use up the rest of the paragraph. The loop then ends here,
                // so this line has to take over the paragraph's line break.
                if (s == e) S->Lines.back().Break = brk;
            }
        }
        if (e >= n) break;
        p = e + 2;
        // Text that ends in CR LF has an empty line after it, where the caret can stand: "ab\r\n"
        // gives {0, 2, 2} and {4, 0, 0}.
        if (p >= n) {
            S->Lines.push_back({p, 0, 0});
            break;
        }
    }
    if (S->Lines.empty()) S->Lines.push_back({0, 0, 0});
}

// Finds the display line of a text index. An index inside or just before a CR LF belongs to the
// line it ends. A wrap has no break characters, so with lines {0, 8, 0} and {8, 5, 0} index 8 is
// on the second. The last line takes whatever is left, including the end of the text.
int LineOf(TEditState* S, int Index) {
    int n = static_cast<int>(S->Lines.size());
    for (int i = 0; i < n; ++i) {
        const TLine& l = S->Lines[static_cast<size_t>(i)];
        if (Index < l.Start + l.Length + l.Break || i == n - 1) {
            // The end of a wrapped line belongs to the next line.
            if (Index == l.Start + l.Length && l.Break == 0 && i + 1 < n &&
                Index == S->Lines[static_cast<size_t>(i) + 1].Start)
                return i + 1;
            return i;
        }
    }
    return n - 1;
}

// Width in pixels as drawn, so it measures password characters where those are shown. Tabs are
// expanded only in a multi-line edit.
int LineWidth(HWND Wnd, TEditState* S, HDC DC, int Line) {
    const TLine& l = S->Lines[static_cast<size_t>(Line)];
    std::vector<int> xs = Positions(DC, S, Shown(Wnd, S, l.Start, l.Length), Multi(Wnd));
    return xs.back();
}

// Pixels between the left edge of the format rectangle and the start of the line. With a width of
// 100 and a line of 40, right alignment gives 60 and centring 30.
int AlignOffset(HWND Wnd, TEditState* S, HDC DC, int Line) {
    DWORD a = StyleOf(Wnd) & (ES_CENTER | ES_RIGHT);
    if (a == ES_LEFT) return 0;
    int w = FormatRectOf(Wnd, S).Width(), lw = LineWidth(Wnd, S, DC, Line);
    // A line that fills or overflows the width starts at the left edge, so its beginning is not
    // pushed out of reach.
    if (lw >= w) return 0;
    return a == ES_RIGHT ? w - lw : (w - lw) / 2;
}

// Client position of the boundary before character Index.
TPoint PosFromChar(HWND Wnd, TEditState* S, int Index) {
    // Both scroll offsets are taken off, so the result may lie outside the client area, even at
    // negative coordinates.
    TMeasureDC m(FontOf(S));
    int line = LineOf(S, Index);
    const TLine& l = S->Lines[static_cast<size_t>(line)];
    // An index between CR and LF would lie beyond the shown characters; it is placed at the end of
    // the line.
    int k = std::clamp(Index - l.Start, 0, l.Length);
    std::vector<int> xs = Positions(m.DC, S, Shown(Wnd, S, l.Start, l.Length), Multi(Wnd));
    TRect f = FormatRectOf(Wnd, S);
    return {f.Left + AlignOffset(Wnd, S, m.DC, line) + xs[static_cast<size_t>(k)] - S->XOffset,
            f.Top + (line - S->TopLine) * S->LineHeight};
}

// The character boundary nearest to a client point, and its line.
int CharFromPos(HWND Wnd, TEditState* S, TPoint P, int* LineOut = nullptr) {
    TRect f = FormatRectOf(Wnd, S);
    // A point above the rectangle counts as the line before TopLine, so dragging the mouse over
    // the top edge scrolls up. Plain division would round a small negative distance to 0 and stay
    // on the first line.
    int line = S->TopLine + (P.Y >= f.Top ? (P.Y - f.Top) / std::max(1, S->LineHeight) : -1);
    line = std::clamp(line, 0, static_cast<int>(S->Lines.size()) - 1);
    if (LineOut != nullptr) *LineOut = line;
    const TLine& l = S->Lines[static_cast<size_t>(line)];
    TMeasureDC m(FontOf(S));
    std::vector<int> xs = Positions(m.DC, S, Shown(Wnd, S, l.Start, l.Length), Multi(Wnd));
    int x = P.X - f.Left - AlignOffset(Wnd, S, m.DC, line) + S->XOffset;
    int best = 0;
    for (int k = 0; k <= l.Length; ++k) {
        if (k == l.Length) {
            best = k;
            break;
        }
        // The middle of a character decides which side is nearer. With boundaries 0, 6 and 12, x =
        // 2 gives boundary 0 and x = 4 gives boundary 1. Past the last middle the end of the line
        // is taken, never a place within its break.
        int mid = (xs[static_cast<size_t>(k)] + xs[static_cast<size_t>(k) + 1]) / 2;
        if (x < mid) {
            best = k;
            break;
        }
    }
    return l.Start + best;
}

// Passes the present line count, widest line and offsets to the scroll bars. Call it after Layout
// or after changing an offset. Single-line edits have nothing to update.
void UpdateScrollBars(HWND Wnd, TEditState* S) {
    DWORD style = StyleOf(Wnd);
    if (!Multi(Wnd)) return;
    if ((style & WS_VSCROLL) != 0) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // With a page size set, the bar stops at nMax - nPage + 1: 20 lines and 5 visible give a
        // last top line of 15.
        si.nMax = static_cast<int>(S->Lines.size()) - 1;
        si.nPage = static_cast<UINT>(VisibleLines(Wnd, S));
        si.nPos = S->TopLine;
        Windows::SetScrollInfo(Wnd, SB_VERT, si, true);
    }
    if ((style & WS_HSCROLL) != 0) {
        TMeasureDC m(FontOf(S));
        int widest = 0;
        // Measures all lines of the text, not just the visible ones, so with a horizontal bar the
        // cost grows with the text.
        for (int i = 0; i < static_cast<int>(S->Lines.size()); ++i)
            widest = std::max(widest, LineWidth(Wnd, S, m.DC, i));
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // One average character of extra room lets the caret show behind the end of the widest
        // line.
        si.nMax = widest + S->AveCharWidth;
        si.nPage = static_cast<UINT>(std::max(1, FormatRectOf(Wnd, S).Width()));
        si.nPos = S->XOffset;
        Windows::SetScrollInfo(Wnd, SB_HORZ, si, true);
    }
}

void PlaceCaret(HWND Wnd, TEditState* S) {
    // The system has a single caret shared by all windows, so an edit without the focus must not
    // move it.
    if (!S->Focused) return;
    TPoint p = PosFromChar(Wnd, S, S->Caret);
    Windows::SetCaretPos(p.X, p.Y);
}

void Invalidate(HWND Wnd) {
    Windows::InvalidateRect(Wnd, nullptr, true);
}

// Scrolls so that the caret shows.
void ScrollToCaret(HWND Wnd, TEditState* S) {
    // Needs up-to-date Lines, so after a text change Layout has to come first.
    int line = LineOf(S, S->Caret);
    int vis = VisibleLines(Wnd, S);
    int oldTop = S->TopLine, oldX = S->XOffset;
    if (Multi(Wnd)) {
        // Moves the view by the least that shows the caret's line: it becomes the top line when it
        // was above and the bottom one when it was below.
        if (line < S->TopLine) S->TopLine = line;
        if (line >= S->TopLine + vis) S->TopLine = line - vis + 1;
        S->TopLine = std::clamp(S->TopLine, 0, std::max(0, static_cast<int>(S->Lines.size()) - 1));
    }
    if (!Wraps(Wnd)) {
        TRect f = FormatRectOf(Wnd, S);
        TMeasureDC m(FontOf(S));
        const TLine& l = S->Lines[static_cast<size_t>(line)];
        std::vector<int> xs = Positions(m.DC, S, Shown(Wnd, S, l.Start, l.Length), Multi(Wnd));
        int cx = xs[static_cast<size_t>(std::clamp(S->Caret - l.Start, 0, l.Length))];
        int w = f.Width();
        // Goes a third of the width further than needed, so that moving on in the same direction
        // does not scroll at every character.
        if (cx < S->XOffset) S->XOffset = std::max(0, cx - w / 3);
        if (cx > S->XOffset + w - 1) S->XOffset = cx - w + 1 + w / 3;
        // Leaves no empty space behind the end of the line while text is hidden on the left. With
        // width 90, a line of 100 and the caret at its end, the step above gives 41 and this one
        // brings it back to 11, which puts the caret on the last pixel.
        if (S->XOffset > 0 && xs.back() - S->XOffset < w - 1) S->XOffset = std::max(0, xs.back() - w + 1);
        if (S->XOffset < 0) S->XOffset = 0;
    }
    // The parent hears about scrolling only when an offset really changed.
    if (oldTop != S->TopLine || oldX != S->XOffset) {
        Invalidate(Wnd);
        UpdateScrollBars(Wnd, S);
        if (oldTop != S->TopLine) Notify(Wnd, EN_VSCROLL);
        if (oldX != S->XOffset) Notify(Wnd, EN_HSCROLL);
    }
    PlaceCaret(Wnd, S);
}

// The common way to move the caret or select. It accepts out-of-range values and either order of
// the two ends, and repaints only if something changed. Scroll = false leaves the view where it
// is.
void SetSelection(HWND Wnd, TEditState* S, int Anchor, int Caret, bool Scroll = true) {
    int n = static_cast<int>(S->Text.size());
    Anchor = std::clamp(Anchor, 0, n);
    Caret = std::clamp(Caret, 0, n);
    // Never inside a CR LF pair.
    auto fix = [&](int i) {
        if (i > 0 && i < n && S->Text[static_cast<size_t>(i) - 1] == '\r' &&
            S->Text[static_cast<size_t>(i)] == '\n')
            return i - 1;
        return i;
    };
    Anchor = fix(Anchor);
    Caret = fix(Caret);
    if (Anchor != S->Anchor || Caret != S->Caret) {
        S->Anchor = Anchor;
        S->Caret = Caret;
        Invalidate(Wnd);
    }
    if (Scroll)
        ScrollToCaret(Wnd, S);
    else
        PlaceCaret(Wnd, S);
}

int SelMin(TEditState* S) {
    return std::min(S->Anchor, S->Caret);
}
int SelMax(TEditState* S) {
    return std::max(S->Anchor, S->Caret);
}

// Must run before Text changes, since it copies the state to go back to. Typed characters in a row
// share the first snapshot: typing "abc" into an empty edit and undoing once gives the empty edit
// again.
void SaveUndo(TEditState* S, bool Typing) {
    if (Typing && S->Typing && S->CanUndo) return;
    S->UndoText = S->Text;
    S->UndoAnchor = S->Anchor;
    S->UndoCaret = S->Caret;
    S->CanUndo = true;
    S->Typing = Typing;
}

// Follow-up to a change of Text. Layout comes first because the scroll bars are computed from the
// new lines. The parent may destroy the window while handling EN_UPDATE, so that is checked before
// EN_CHANGE is sent.
void Changed(HWND Wnd, TEditState* S, bool Notifications) {
    S->Modified = true;
    Layout(Wnd, S);
    UpdateScrollBars(Wnd, S);
    Invalidate(Wnd);
    if (Notifications) {
        Notify(Wnd, EN_UPDATE);
        if (Windows::IsWindow(Wnd)) Notify(Wnd, EN_CHANGE);
    }
}

// Replaces the selection with Insert (the limit applies to what the user types and pastes).
bool ReplaceSelection(HWND Wnd, TEditState* S, std::string Insert, bool UserInput, bool Typing) {
    ConformText(Insert, StyleOf(Wnd));
    int a = SelMin(S), b = SelMax(S);
    if (UserInput) {
        // The selected characters make room, as they are about to go. With a limit of 10, a text
        // of 8 and 3 selected, 5 may be inserted. Text already over the limit gives a negative
        // room, taken as 0.
        int room = S->Limit - (static_cast<int>(S->Text.size()) - (b - a));
        if (room < static_cast<int>(Insert.size())) {
            Insert.resize(static_cast<size_t>(std::max(0, room)));
            Notify(Wnd, EN_MAXTEXT);
            if (!Windows::IsWindow(Wnd)) return false;
            // When nothing fits and nothing is selected there is no change to make. With a
            // selection the call goes on and deletes it.
            if (Insert.empty() && a == b) return false;
        }
    }
    if (a == b && Insert.empty()) return false;
    SaveUndo(S, Typing);
    S->Text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), Insert);
    int c = a + static_cast<int>(Insert.size());
    S->Anchor = S->Caret = c;
    S->DesiredX = -1;
    Changed(Wnd, S, true);
    // The text did change, so the answer is true, but the state went with the window and must not
    // be used further.
    if (!Windows::IsWindow(Wnd)) return true;
    ScrollToCaret(Wnd, S);
    return true;
}

// Replaces the whole text and starts afresh: caret and view at the beginning, nothing to undo, not
// modified. It sends no notifications; the WM_SETTEXT handler decides about those.
void SetText(HWND Wnd, TEditState* S, const char* Text) {
    S->Text = Text != nullptr ? Text : "";
    // Set text is converted as typed text is.
    ConformText(S->Text, StyleOf(Wnd));
    S->Anchor = S->Caret = 0;
    S->XOffset = 0;
    S->TopLine = 0;
    S->CanUndo = false;
    S->Typing = false;
    Layout(Wnd, S);
    S->Modified = false;
    UpdateScrollBars(Wnd, S);
    Invalidate(Wnd);
    PlaceCaret(Wnd, S);
}

// Words are split at blanks, tabs and line breaks only, so punctuation counts as part of a word.
bool IsWordChar(char C) {
    return !(C == ' ' || C == '\t' || C == '\r' || C == '\n');
}

// Skips the blanks before I, then the word before them. In "one two" it goes from 7 to 4 and from
// 4 to 0.
int WordLeft(TEditState* S, int I) {
    const std::string& t = S->Text;
    while (I > 0 && !IsWordChar(t[static_cast<size_t>(I) - 1]))
        --I;
    while (I > 0 && IsWordChar(t[static_cast<size_t>(I) - 1]))
        --I;
    return I;
}

// Goes past the rest of the word and the blanks after it, to the start of the next word: in "one
// two" from 0 to 4, and from there to the end, 7.
int WordRight(TEditState* S, int I) {
    const std::string& t = S->Text;
    int n = static_cast<int>(t.size());
    while (I < n && IsWordChar(t[static_cast<size_t>(I)]))
        ++I;
    while (I < n && !IsWordChar(t[static_cast<size_t>(I)]))
        ++I;
    return I;
}

void CopySelection(HWND Wnd, TEditState* S) {
    // Password text never reaches the clipboard. Without a selection the clipboard keeps what it
    // had.
    if (Password(Wnd) || SelMin(S) == SelMax(S)) return;
    SetClipboardText(
        Wnd, S->Text.substr(static_cast<size_t>(SelMin(S)), static_cast<size_t>(SelMax(S) - SelMin(S))));
}

void Paste(HWND Wnd, TEditState* S) {
    if (ReadOnly(Wnd)) return;
    std::string t;
    if (!GetClipboardText(Wnd, t)) return;
    // A number edit refuses the whole paste if one character is not a digit: "12a" beeps and
    // inserts nothing, not even the 12.
    if ((StyleOf(Wnd) & ES_NUMBER) != 0 &&
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Windows::MessageBeep(0);
        return;
    }
    ReplaceSelection(Wnd, S, t, true, false);
}

void Undo(HWND Wnd, TEditState* S) {
    if (!S->CanUndo) return;
    // Swapping keeps the undone state, so a second undo brings the change back.
    std::swap(S->Text, S->UndoText);
    std::swap(S->Anchor, S->UndoAnchor);
    std::swap(S->Caret, S->UndoCaret);
    // Ends the run of typing, so the next typed character takes a new snapshot.
    S->Typing = false;
    Changed(Wnd, S, true);
    if (Windows::IsWindow(Wnd)) ScrollToCaret(Wnd, S);
}

void MoveCaret(HWND Wnd, TEditState* S, int To, bool Extend) {
    SetSelection(Wnd, S, Extend ? S->Anchor : To, To);
}

void KeyDown(HWND Wnd, TEditState* S, WPARAM Key) {
    // GetKeyState reports a held key in its top bit, which makes the value negative.
    bool shift = Windows::GetKeyState(VK_SHIFT) < 0, ctrl = Windows::GetKeyState(VK_CONTROL) < 0;
    int n = static_cast<int>(S->Text.size());
    int line = LineOf(S, S->Caret);
    // This refers into Lines and is valid only until the next Layout, so it must not be read after
    // an edit in the cases below.
    const TLine& l = S->Lines[static_cast<size_t>(line)];
    // Moves the caret by Delta display lines by finding the character under the wanted x on the
    // target line. DesiredX holds the x of the first such move, so passing through a short line
    // does not lose the column. Sideways moves, edits and clicks set it back to -1.
    auto vertical = [&](int Delta) {
        TPoint p = PosFromChar(Wnd, S, S->Caret);
        if (S->DesiredX < 0) S->DesiredX = p.X;
        // Beyond the first or last line the move stops there, so a page key near the end goes to
        // the last line.
        int target = std::clamp(line + Delta, 0, static_cast<int>(S->Lines.size()) - 1);
        int y = FormatRectOf(Wnd, S).Top + (target - S->TopLine) * S->LineHeight;
        int keep = S->DesiredX;
        // Scroll first when the target line is outside the view, so that the point maps to it.
        if (target < S->TopLine || target >= S->TopLine + VisibleLines(Wnd, S)) {
            int vis = VisibleLines(Wnd, S);
            S->TopLine = target < S->TopLine ? target : target - vis + 1;
            Invalidate(Wnd);
            UpdateScrollBars(Wnd, S);
            y = FormatRectOf(Wnd, S).Top + (target - S->TopLine) * S->LineHeight;
        }
        int c = CharFromPos(Wnd, S, {keep, y});
        MoveCaret(Wnd, S, c, shift);
        S->DesiredX = keep;
    };
    switch (Key) {
    case VK_LEFT:
        S->DesiredX = -1;
        // Without Shift or Ctrl, the arrow only drops the selection and leaves the caret at its
        // left end. It moves no further.
        if (!shift && SelMin(S) != SelMax(S) && !ctrl) {
            SetSelection(Wnd, S, SelMin(S), SelMin(S));
        } else {
            int c = ctrl ? WordLeft(S, S->Caret) : S->Caret - 1;
            // A step back that lands between CR and LF takes the CR too: in "a\r\nb" the caret
            // goes from 3 to 1.
            if (!ctrl && c > 0 && S->Text[static_cast<size_t>(c)] == '\n' &&
                S->Text[static_cast<size_t>(c) - 1] == '\r')
                --c;
            MoveCaret(Wnd, S, std::max(0, c), shift);
        }
        break;
    case VK_RIGHT:
        S->DesiredX = -1;
        if (!shift && SelMin(S) != SelMax(S) && !ctrl) {
            SetSelection(Wnd, S, SelMax(S), SelMax(S));
        } else {
            int c = ctrl ? WordRight(S, S->Caret) : S->Caret + 1;
            // Steps over CR LF as one. A step of 1 would land inside the pair, SetSelection would
            // move it back, and the caret could never pass the break.
            if (!ctrl && S->Caret < n && S->Text[static_cast<size_t>(S->Caret)] == '\r' && S->Caret + 1 < n &&
                S->Text[static_cast<size_t>(S->Caret) + 1] == '\n')
                c = S->Caret + 2;
            MoveCaret(Wnd, S, std::min(n, c), shift);
        }
        break;
    case VK_HOME:
        S->DesiredX = -1;
        // Home and End work on the display line, so in a wrapped paragraph they go to the ends of
        // the visible row. With Ctrl they go to the ends of the text.
        MoveCaret(Wnd, S, ctrl ? 0 : l.Start, shift);
        break;
    case VK_END:
        S->DesiredX = -1;
        MoveCaret(Wnd, S, ctrl ? n : l.Start + l.Length, shift);
        break;
    case VK_UP:
        // In a single-line edit, up and down act as left and right.
        if (Multi(Wnd))
            vertical(-1);
        else
            KeyDown(Wnd, S, VK_LEFT);
        break;
    case VK_DOWN:
        if (Multi(Wnd))
            vertical(1);
        else
            KeyDown(Wnd, S, VK_RIGHT);
        break;
    case VK_PRIOR:
        if (Multi(Wnd)) vertical(-VisibleLines(Wnd, S));
        break;
    case VK_NEXT:
        if (Multi(Wnd)) vertical(VisibleLines(Wnd, S));
        break;
    case VK_DELETE:
        // Shift+Delete cuts. It goes through the window procedure as a message, where the
        // read-only and password checks for cutting are made.
        if (shift) {
            Windows::SendMessage(Wnd, WM_CUT, 0, 0);
        } else if (!ReadOnly(Wnd)) {
            // With nothing selected, the next character, the CR LF pair or, with Ctrl, the text up
            // to the next word is selected first, and ReplaceSelection then removes it. At the end
            // of the text the selection stays empty and nothing happens.
            if (SelMin(S) == SelMax(S)) {
                int e = S->Caret + 1;
                if (S->Caret < n && S->Text[static_cast<size_t>(S->Caret)] == '\r' && e < n &&
                    S->Text[static_cast<size_t>(e)] == '\n')
                    ++e;
                if (ctrl) e = WordRight(S, S->Caret);
                if (S->Caret < n) {
                    S->Anchor = S->Caret;
                    S->Caret = std::min(n, e);
                }
            }
            ReplaceSelection(Wnd, S, "", false, false);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            Windows::SendMessage(Wnd, WM_COPY, 0, 0);
        else if (shift)
            Windows::SendMessage(Wnd, WM_PASTE, 0, 0);
        break;
    default:
        break;
    }
}

void Char(HWND Wnd, TEditState* S, WPARAM Ch) {
    // Ctrl with a letter arrives as that letter's number, 1 for A to 26 for Z. These come before
    // the read-only test, so selecting all and copying still work in a read-only edit; cut and
    // paste check for themselves.
    switch (Ch) {
    case 1: // Ctrl+A
        SetSelection(Wnd, S, 0, static_cast<int>(S->Text.size()));
        return;
    case 3: // Ctrl+C
        Windows::SendMessage(Wnd, WM_COPY, 0, 0);
        return;
    case 22: // Ctrl+V
        Windows::SendMessage(Wnd, WM_PASTE, 0, 0);
        return;
    case 24: // Ctrl+X
        Windows::SendMessage(Wnd, WM_CUT, 0, 0);
        return;
    case 26: // Ctrl+Z
        Windows::SendMessage(Wnd, WM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (ReadOnly(Wnd)) {
        Windows::MessageBeep(0);
        return;
    }
    if (Ch == VK_BACK) {
        // Without a selection, Backspace selects the character before the caret, or the whole CR
        // LF pair, by moving the anchor back. At the start of the text there is nothing to delete.
        if (SelMin(S) == SelMax(S)) {
            if (S->Caret == 0) return;
            int b = S->Caret - 1;
            if (b > 0 && S->Text[static_cast<size_t>(b)] == '\n' &&
                S->Text[static_cast<size_t>(b) - 1] == '\r')
                --b;
            S->Anchor = b;
        }
        ReplaceSelection(Wnd, S, "", false, false);
        return;
    }
    if (Ch == '\r') {
        // Enter does not count as typing, so it ends the current undo run and what follows it can
        // be undone apart. A single-line edit ignores the key.
        if (Multi(Wnd)) ReplaceSelection(Wnd, S, "\r\n", true, false);
        return;
    }
    if (Ch == '\t') {
        if (Multi(Wnd)) ReplaceSelection(Wnd, S, "\t", true, true);
        return;
    }
    // Control characters not handled above are dropped without a beep.
    if (Ch < 32 || Ch > 255) return;
    if ((StyleOf(Wnd) & ES_NUMBER) != 0 && !(Ch >= '0' && Ch <= '9')) {
        Windows::MessageBeep(0);
        return;
    }
    ReplaceSelection(Wnd, S, std::string(1, static_cast<char>(Ch)), true, true);
}

void Paint(HWND Wnd, TEditState* S, HDC DC) {
    bool enabled = Windows::IsWindowEnabled(Wnd);
    HGDIOBJ oldFont = Windows::SelectObject(DC, FontOf(S));
    // Read-only and disabled edits ask for the static control's colours. The question comes before
    // the colours are read below, because the parent sets them on the DC as part of its answer.
    HBRUSH bg = CtlColor(Wnd, DC, ReadOnly(Wnd) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    COLORREF text = enabled ? Windows::GetTextColor(DC) : Windows::GetSysColor(COLOR_GRAYTEXT);
    COLORREF back = Windows::GetBkColor(DC);
    int bkMode = Windows::GetBkMode(DC);
    TRect client = ClientOf(Wnd);
    // A control that answers the colour question with a transparent background mode has drawn its own
    // background (WM_ERASEBKGND): the text goes over it.
    if (bkMode != TRANSPARENT) Windows::FillRect(DC, &client, bg);
    TRect f = FormatRectOf(Wnd, S);
    // Saved so that the clipping to the format rectangle can be undone for a DC that belongs to
    // the caller.
    int saved = Windows::SaveDC(DC);
    Windows::IntersectClipRect(DC, f.Left, f.Top, f.Right, f.Bottom);
    // Without the focus the selection is kept but not shown, unless ES_NOHIDESEL asks for it.
    bool showSel = S->Focused || (StyleOf(Wnd) & ES_NOHIDESEL) != 0;
    int s0 = SelMin(S), s1 = SelMax(S);
    // One line more than fits whole, for the partly visible one at the bottom.
    int vis = VisibleLines(Wnd, S) + 1;
    for (int i = S->TopLine; i < static_cast<int>(S->Lines.size()) && i < S->TopLine + vis; ++i) {
        const TLine& l = S->Lines[static_cast<size_t>(i)];
        std::string shown = Shown(Wnd, S, l.Start, l.Length);
        std::vector<int> xs = Positions(DC, S, shown, Multi(Wnd));
        int x0 = f.Left + AlignOffset(Wnd, S, DC, i) - S->XOffset;
        int y = f.Top + (i - S->TopLine) * S->LineHeight;
        // Runs of normal and selected text, tabs drawn as blanks.
        int a = std::clamp(s0 - l.Start, 0, l.Length), b = std::clamp(s1 - l.Start, 0, l.Length);
        bool lineSel = showSel && s0 != s1;
        // Draws the characters From to To in one colour set. The x positions come from the
        // measuring of the whole line, so runs meet without gaps wherever the selection begins or
        // ends.
        auto run = [&](int From, int To, bool Selected) {
            if (To <= From) return;
            Windows::SetTextColor(DC, Selected ? Windows::GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
            Windows::SetBkColor(DC, Selected ? Windows::GetSysColor(COLOR_HIGHLIGHT) : back);
            Windows::SetBkMode(DC, Selected ? OPAQUE : bkMode);
            TRect r{x0 + xs[static_cast<size_t>(From)], y, x0 + xs[static_cast<size_t>(To)],
                    y + S->LineHeight};
            // The highlight is filled separately because tabs are not drawn as text and would
            // otherwise leave holes in it.
            if (Selected) Windows::FillRect(DC, &r, Windows::GetSysColorBrush(COLOR_HIGHLIGHT));
            int k = From;
            // Draws the pieces between tabs and skips the tabs themselves; the next piece's x
            // already includes the jump.
            while (k < To) {
                int e = k;
                while (e < To && shown[static_cast<size_t>(e)] != '\t')
                    ++e;
                if (e > k)
                    Windows::ExtTextOut(DC, x0 + xs[static_cast<size_t>(k)], y, 0, nullptr, shown.c_str() + k,
                                        static_cast<UINT>(e - k), nullptr);
                k = e < To ? e + 1 : e;
            }
        };
        if (lineSel) {
            run(0, a, false);
            run(a, b, true);
            run(b, l.Length, false);
            // A selected line break shows as a little selected block.
            if (s0 <= l.Start + l.Length && s1 > l.Start + l.Length && l.Break > 0) {
                TRect r{x0 + xs.back(), y, x0 + xs.back() + S->AveCharWidth / 2 + 1, y + S->LineHeight};
                Windows::FillRect(DC, &r, Windows::GetSysColorBrush(COLOR_HIGHLIGHT));
            }
        } else {
            run(0, l.Length, false);
        }
    }
    Windows::RestoreDC(DC, saved);
    Windows::SetTextColor(DC, text);
    Windows::SetBkColor(DC, back);
    Windows::SetBkMode(DC, bkMode);
    Windows::SelectObject(DC, oldFont);
}

// Call after the font changes: line height, tab stops and wrapping all depend on its metrics. Both
// metrics are kept at 1 or more because other functions divide by them.
void FontChanged(HWND Wnd, TEditState* S) {
    TEXTMETRIC tm = FontMetrics(FontOf(S));
    S->LineHeight = std::max<int>(1, tm.tmHeight);
    S->AveCharWidth = std::max<int>(1, tm.tmAveCharWidth);
    Layout(Wnd, S);
    UpdateScrollBars(Wnd, S);
    // A caret's height is fixed when it is created, so a focused edit has to replace it.
    if (S->Focused) {
        Windows::DestroyCaret();
        Windows::CreateCaret(Wnd, nullptr, 1, S->LineHeight);
        Windows::ShowCaret(Wnd);
    }
    PlaceCaret(Wnd, S);
    Invalidate(Wnd);
}

// Scrolls the view by Delta lines and leaves the caret at its place in the text. With 20 lines and
// 5 visible, the top line goes no further than 15. Too large a Delta is cut, which SB_TOP and
// SB_BOTTOM use.
void ScrollLines(HWND Wnd, TEditState* S, int Delta) {
    int maxTop = std::max(0, static_cast<int>(S->Lines.size()) - VisibleLines(Wnd, S));
    // The view can already be past maxTop, for instance after text was deleted. It may then stay
    // there, but scrolls no further down.
    int top = std::clamp(S->TopLine + Delta, 0, std::max(maxTop, S->TopLine));
    if (Delta > 0) top = std::min(top, std::max(maxTop, S->TopLine));
    if (top == S->TopLine) return;
    S->TopLine = std::max(0, top);
    Invalidate(Wnd);
    UpdateScrollBars(Wnd, S);
    PlaceCaret(Wnd, S);
    Notify(Wnd, EN_VSCROLL);
}

void ShowContextMenu(HWND Wnd, TEditState* S, TPoint Screen) {
    if (S->Focused == false) Windows::SetFocus(Wnd);
    // Coordinates of -1, -1 mean the menu was asked for with the keyboard, so it opens at the
    // caret.
    if (Screen.X == -1 && Screen.Y == -1) {
        Screen = PosFromChar(Wnd, S, S->Caret);
        Windows::ClientToScreen(Wnd, Screen);
    }
    bool ro = ReadOnly(Wnd), sel = SelMin(S) != SelMax(S), pw = Password(Wnd);
    HMENU m = Windows::CreatePopupMenu();
    // The item ids are the numbers of the messages that carry out the commands, so the chosen id
    // can be sent straight to the edit.
    auto add = [&](UINT Id, const char* Text, bool Enabled) {
        Windows::AppendMenu(m, MF_STRING | (Enabled ? MF_ENABLED : MF_GRAYED), Id, Text);
    };
    add(WM_UNDO, "&Undo", S->CanUndo && !ro);
    Windows::AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, "Cu&t", sel && !ro && !pw);
    add(WM_COPY, "&Copy", sel && !pw);
    add(WM_PASTE, "&Paste", !ro && ClipboardHasText());
    add(WM_CLEAR, "&Delete", sel && !ro);
    Windows::AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    // Select All is greyed when the text is empty or already selected in full.
    add(EM_SETSEL, "Select &All",
        !S->Text.empty() && !(SelMin(S) == 0 && SelMax(S) == static_cast<int>(S->Text.size())));
    // With TPM_RETURNCMD the choice comes back as the result and no WM_COMMAND is sent. A
    // dismissed menu gives 0.
    UINT cmd = static_cast<UINT>(
        Windows::TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, Screen.X, Screen.Y, 0, Wnd, nullptr));
    Windows::DestroyMenu(m);
    // Messages are handled while the menu is open, so the window may have been destroyed by now.
    if (!Windows::IsWindow(Wnd) || cmd == 0) return;
    // Select All needs the arguments 0 and -1; the other commands take none.
    if (cmd == EM_SETSEL)
        Windows::SendMessage(Wnd, EM_SETSEL, 0, -1);
    else
        Windows::SendMessage(Wnd, cmd, 0, 0);
}

} // namespace

// Keeps the text in the state and answers the text messages from there. Handlers follow one order:
// change the state, run Layout if lines may differ, then update scroll bars, caret and screen, and
// notify the parent last.
LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TEditState* s = EditStates.Get(Wnd);
    if (s == nullptr) {
        // Messages can arrive before WM_NCCREATE, when there is no state yet; they get the default
        // handling.
        if (Msg != WM_NCCREATE) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        s = EditStates.Create(Wnd);
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(LParam);
        if (cs != nullptr) {
            // The first text is stored directly rather than through SetText, as there are no font
            // metrics to lay it out with yet. WM_CREATE does that through FontChanged.
            if (cs->lpszName != nullptr) s->Text = cs->lpszName;
            ConformText(s->Text, cs->style);
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    switch (Msg) {
    case WM_CREATE:
        FontChanged(Wnd, s);
        return 0;
    case WM_NCDESTROY:
        // From here on s is dead; the default call uses only the window handle.
        EditStates.Remove(Wnd);
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_GETDLGCODE: {
        LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit asks a dialog for all keys, so that Enter and Tab reach it as text.
        if (Multi(Wnd)) r |= DLGC_WANTALLKEYS;
        return r;
    }
    case WM_SETTEXT: {
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        SetText(Wnd, s, reinterpret_cast<const char*>(LParam));
        // Only a single-line edit reports text set by the program; a multi-line one stays silent.
        if (!Multi(Wnd)) {
            Notify(Wnd, EN_UPDATE);
            if (Windows::IsWindow(Wnd)) Notify(Wnd, EN_CHANGE);
        }
        return 1;
    }
    case WM_GETTEXT:
        return Winint::CopyToBuffer(s->Text, reinterpret_cast<char*>(LParam), static_cast<int>(WParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s->Text.size());
    case WM_SETFONT:
        s->Font = reinterpret_cast<HFONT>(WParam);
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        FontChanged(Wnd, s);
        return 0;
    // A new width can change the wrapping, so the lines are built again before the caret is
    // brought into view.
    case WM_SIZE:
        Layout(Wnd, s);
        UpdateScrollBars(Wnd, s);
        ScrollToCaret(Wnd, s);
        Invalidate(Wnd);
        return 0;
    case WM_ENABLE:
        Invalidate(Wnd);
        return 0;
    // Claims the background as erased, because Paint fills it itself; erasing first would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(Wnd, WParam, [&](HDC DC) { Paint(Wnd, s, DC); });
    case WM_SETFOCUS:
        // The flag has to be set before PlaceCaret, which does nothing without it. The caret is
        // created first, since it starts hidden and can then be moved before it is shown.
        s->Focused = true;
        Windows::CreateCaret(Wnd, nullptr, 1, s->LineHeight);
        PlaceCaret(Wnd, s);
        Windows::ShowCaret(Wnd);
        Invalidate(Wnd);
        Notify(Wnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->Focused = false;
        s->MouseSelecting = false;
        Windows::DestroyCaret();
        // A repaint is needed because the selection is normally hidden without the focus.
        Invalidate(Wnd);
        Notify(Wnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        KeyDown(Wnd, s, WParam);
        return 0;
    case WM_CHAR:
        Char(Wnd, s, WParam & 0xFF);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Taking the focus sends messages to other windows, whose handlers may destroy this one.
        if (Windows::GetFocus() != Wnd) Windows::SetFocus(Wnd);
        if (!Windows::IsWindow(Wnd)) return 0;
        int c = CharFromPos(Wnd, s, LParamToPoint(LParam));
        if (Msg == WM_LBUTTONDBLCLK) {
            // A double click selects the word and the blanks behind it: on the first word of "one
            // two" it selects 0 to 4.
            int a = c, b = c;
            const std::string& t = s->Text;
            while (a > 0 && IsWordChar(t[static_cast<size_t>(a) - 1]))
                --a;
            while (b < static_cast<int>(t.size()) && IsWordChar(t[static_cast<size_t>(b)]))
                ++b;
            while (b < static_cast<int>(t.size()) && t[static_cast<size_t>(b)] == ' ')
                ++b;
            SetSelection(Wnd, s, a, b);
        } else {
            bool shift = (WParam & MK_SHIFT) != 0;
            // With Shift the old anchor stays, so the click extends the selection.
            SetSelection(Wnd, s, shift ? s->Anchor : c, c);
            s->MouseSelecting = true;
            // The capture keeps mouse moves coming when the pointer leaves the window during a
            // drag.
            Windows::SetCapture(Wnd);
        }
        s->DesiredX = -1;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->MouseSelecting) {
            int c = CharFromPos(Wnd, s, LParamToPoint(LParam));
            SetSelection(Wnd, s, s->Anchor, c);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->MouseSelecting) {
            s->MouseSelecting = false;
            if (Windows::GetCapture() == Wnd) Windows::ReleaseCapture();
        }
        return 0;
    // If another window takes the capture, no button-up arrives here, so the drag ends now.
    case WM_CAPTURECHANGED:
        s->MouseSelecting = false;
        return 0;
    case WM_CONTEXTMENU:
        ShowContextMenu(Wnd, s, LParamToPoint(LParam));
        return 0;
    case WM_VSCROLL: {
        int code = LOWORD(WParam);
        switch (code) {
        case SB_LINEUP:
            ScrollLines(Wnd, s, -1);
            break;
        case SB_LINEDOWN:
            ScrollLines(Wnd, s, 1);
            break;
        case SB_PAGEUP:
            ScrollLines(Wnd, s, -VisibleLines(Wnd, s));
            break;
        case SB_PAGEDOWN:
            ScrollLines(Wnd, s, VisibleLines(Wnd, s));
            break;
        case SB_TOP:
            ScrollLines(Wnd, s, -s->TopLine);
            break;
        case SB_BOTTOM:
            ScrollLines(Wnd, s, static_cast<int>(s->Lines.size()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si;
            // The position is fetched from the scroll bar because the one in the message has only
            // 16 bits. ScrollLines wants a distance, so the present top line is subtracted.
            si.fMask = SIF_TRACKPOS;
            Windows::GetScrollInfo(Wnd, SB_VERT, si);
            ScrollLines(Wnd, s, si.nTrackPos - s->TopLine);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        int code = LOWORD(WParam), w = FormatRectOf(Wnd, s).Width(), x = s->XOffset;
        switch (code) {
        case SB_LINELEFT:
            x -= s->AveCharWidth;
            break;
        case SB_LINERIGHT:
            x += s->AveCharWidth;
            break;
        case SB_PAGELEFT:
            x -= w;
            break;
        case SB_PAGERIGHT:
            x += w;
            break;
        case SB_LEFT:
            x = 0;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            Windows::GetScrollInfo(Wnd, SB_HORZ, si);
            x = si.nTrackPos;
            break;
        }
        default:
            break;
        }
        x = std::max(0, x);
        if (x != s->XOffset) {
            s->XOffset = x;
            Invalidate(Wnd);
            UpdateScrollBars(Wnd, s);
            PlaceCaret(Wnd, s);
            Notify(Wnd, EN_HSCROLL);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (Multi(Wnd)) {
            int delta = GET_WHEEL_DELTA_WPARAM(WParam);
            // Three lines for each wheel notch of 120; turning away from the user is positive and
            // scrolls up. Multiplying first keeps fine steps: 40 gives -1 instead of 0.
            ScrollLines(Wnd, s, -3 * delta / static_cast<int>(WHEEL_DELTA));
            return 0;
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_CUT:
        if (ReadOnly(Wnd) || Password(Wnd)) return 0;
        CopySelection(Wnd, s);
        ReplaceSelection(Wnd, s, "", false, false);
        return 0;
    case WM_COPY:
        CopySelection(Wnd, s);
        return 0;
    case WM_PASTE:
        Paste(Wnd, s);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(Wnd)) ReplaceSelection(Wnd, s, "", false, false);
        return 0;
    case WM_UNDO:
    case EM_UNDO: {
        // Taken before Undo, since s may be gone once the parent has been notified.
        LRESULT r = s->CanUndo ? 1 : 0;
        Undo(Wnd, s);
        return r;
    }
    case EM_CANUNDO:
        return s->CanUndo ? 1 : 0;
    case EM_EMPTYUNDOBUFFER:
        s->CanUndo = false;
        s->Typing = false;
        return 0;
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(SelMin(s)), b = static_cast<DWORD>(SelMax(s));
        if (WParam != 0) *reinterpret_cast<DWORD*>(WParam) = a;
        if (LParam != 0) *reinterpret_cast<DWORD*>(LParam) = b;
        // The packed result has 16 bits for each end, so larger values show as 65535. The pointers
        // receive the full ones.
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(std::min<DWORD>(a, 0xFFFF)),
                                             static_cast<uint16_t>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        int a = static_cast<int>(static_cast<intptr_t>(WParam)), b = static_cast<int>(LParam);
        int n = static_cast<int>(s->Text.size());
        // A start of -1 drops the selection at the caret. Otherwise a negative value stands for
        // the end of the text, so 0 and -1 select everything. The second value becomes the caret.
        if (a == -1) {
            SetSelection(Wnd, s, s->Caret, s->Caret);
            return 0;
        }
        if (b < 0) b = n;
        if (a < 0) a = n;
        SetSelection(Wnd, s, a, b);
        return 0;
    }
    case EM_REPLACESEL: {
        if (LParam == 0) return 0;
        // Counts as the program's input, not the user's, so the limit is not applied.
        ReplaceSelection(Wnd, s, reinterpret_cast<const char*>(LParam), false, false);
        if (WParam == 0 && Windows::IsWindow(Wnd)) s->CanUndo = false;
        return 0;
    }
    case EM_GETMODIFY:
        return s->Modified ? 1 : 0;
    case EM_SETMODIFY:
        s->Modified = WParam != 0;
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Text that is already longer is not cut.
        s->Limit = WParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(WParam, 0x7FFFFFFE));
        return 0;
    case EM_GETLIMITTEXT:
        return s->Limit;
    case EM_SETREADONLY: {
        SetStyleBits(Wnd, ES_READONLY, WParam != 0);
        Invalidate(Wnd);
        return 1;
    }
    case EM_SETPASSWORDCHAR: {
        if (Multi(Wnd)) return 0;
        // Character and style change together: 0 removes the password style, so the real text
        // shows again.
        s->PasswordChar = static_cast<char>(WParam);
        SetStyleBits(Wnd, ES_PASSWORD, WParam != 0);
        Layout(Wnd, s);
        Invalidate(Wnd);
        PlaceCaret(Wnd, s);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return Password(Wnd) ? static_cast<uint8_t>(s->PasswordChar) : 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(s->Lines.size());
    case EM_LINEINDEX: {
        int line = static_cast<int>(static_cast<intptr_t>(WParam));
        if (line == -1) line = LineOf(s, s->Caret);
        if (line < 0 || line >= static_cast<int>(s->Lines.size())) return -1;
        return s->Lines[static_cast<size_t>(line)].Start;
    }
    case EM_LINELENGTH: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        // For "one two three" on one line with 4 to 7 selected, this is 4 + 6 = 10.
        if (i == -1) {
            // The unselected characters on the lines that hold the selection.
            const TLine& a = s->Lines[static_cast<size_t>(LineOf(s, SelMin(s)))];
            const TLine& b = s->Lines[static_cast<size_t>(LineOf(s, SelMax(s)))];
            return (SelMin(s) - a.Start) + (b.Start + b.Length - SelMax(s));
        }
        if (i < 0 || i > static_cast<int>(s->Text.size())) return 0;
        // The argument is a character index, not a line number; it picks the line whose length is
        // returned.
        return s->Lines[static_cast<size_t>(LineOf(s, i))].Length;
    }
    case EM_LINEFROMCHAR: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i == -1) i = SelMin(s) != SelMax(s) ? SelMin(s) : s->Caret;
        return LineOf(s, std::clamp(i, 0, static_cast<int>(s->Text.size())));
    }
    case EM_GETLINE: {
        int line = Multi(Wnd) ? static_cast<int>(WParam) : 0;
        auto* buf = reinterpret_cast<char*>(LParam);
        if (buf == nullptr || line < 0 || line >= static_cast<int>(s->Lines.size())) return 0;
        uint16_t max;
        // The caller puts the buffer size into its first two bytes. It must be read before the
        // copy overwrites it, and memcpy does so without needing an aligned buffer.
        std::memcpy(&max, buf, sizeof max);
        const TLine& l = s->Lines[static_cast<size_t>(line)];
        int n = std::min<int>(l.Length, max);
        std::memcpy(buf, s->Text.data() + l.Start, static_cast<size_t>(n));
        // The zero is added only if there is room; a line that fills the buffer has no terminator,
        // so callers must use the returned count.
        if (n < max) buf[n] = 0;
        return n;
    }
    case EM_GETFIRSTVISIBLELINE:
        if (Multi(Wnd)) return s->TopLine;
        // For a single line the answer is a character index instead: the boundary nearest the left
        // edge of the view.
        return CharFromPos(Wnd, s, {FormatRectOf(Wnd, s).Left, FormatRectOf(Wnd, s).Top});
    case EM_LINESCROLL:
        if (!Multi(Wnd)) return 0;
        ScrollLines(Wnd, s, static_cast<int>(LParam));
        // WParam counts average character widths, LParam lines. A wrapped edit does not scroll
        // sideways.
        if (WParam != 0 && !Wraps(Wnd)) {
            s->XOffset =
                std::max(0, s->XOffset + static_cast<int>(static_cast<intptr_t>(WParam)) * s->AveCharWidth);
            Invalidate(Wnd);
            UpdateScrollBars(Wnd, s);
            PlaceCaret(Wnd, s);
        }
        return 1;
    case EM_SCROLL: {
        if (!Multi(Wnd)) return 0;
        int before = s->TopLine;
        Windows::SendMessage(Wnd, WM_VSCROLL, WParam & 0xFF, 0);
        // The low word holds the lines really scrolled, which is less than asked for at either end
        // and negative, as a 16-bit value, when scrolling up.
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(s->TopLine - before), 1));
    }
    case EM_SCROLLCARET:
        ScrollToCaret(Wnd, s);
        return 1;
    case EM_POSFROMCHAR: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i > static_cast<int>(s->Text.size())) return -1;
        TPoint p = PosFromChar(Wnd, s, i);
        // Points scrolled out of view can be negative, so the caller has to read both halves as
        // signed 16-bit values.
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(p.X), static_cast<uint16_t>(p.Y)));
    }
    case EM_CHARFROMPOS: {
        int line = 0;
        int c = CharFromPos(Wnd, s, LParamToPoint(LParam), &line);
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(c), static_cast<uint16_t>(line)));
    }
    case EM_GETRECT:
        if (LParam != 0) *reinterpret_cast<TRect*>(LParam) = FormatRectOf(Wnd, s);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        // A null rectangle goes back to the one computed from the client area and margins.
        if (LParam == 0) {
            s->RectSet = false;
        } else {
            s->RectSet = true;
            s->FormatRect = *reinterpret_cast<const TRect*>(LParam);
        }
        Layout(Wnd, s);
        UpdateScrollBars(Wnd, s);
        PlaceCaret(Wnd, s);
        // EM_SETRECTNP differs only in leaving the repainting to the caller.
        if (Msg == EM_SETRECT) Invalidate(Wnd);
        return 0;
    case EM_SETMARGINS: {
        int l = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(LParam)));
        int r = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(LParam)));
        // EC_USEFONTINFO has both margin bits set, so the two tests below then set both margins to
        // 1.
        if (WParam == EC_USEFONTINFO) l = r = 1;
        if ((WParam & EC_LEFTMARGIN) != 0) s->LeftMargin = std::max(0, l);
        if ((WParam & EC_RIGHTMARGIN) != 0) s->RightMargin = std::max(0, r);
        Layout(Wnd, s);
        Invalidate(Wnd);
        PlaceCaret(Wnd, s);
        return 0;
    }
    case EM_GETMARGINS:
        return static_cast<LRESULT>(
            MAKELONG(static_cast<uint16_t>(s->LeftMargin), static_cast<uint16_t>(s->RightMargin)));
    case EM_SETTABSTOPS: {
        s->TabStops.clear();
        auto* stops = reinterpret_cast<const int*>(LParam);
        int dlu = std::max(1, s->AveCharWidth);
        if (WParam == 1 && stops != nullptr) {
            // Stops arrive in dialog units, a quarter of the average character width each, and are
            // kept in pixels: 32 units at a width of 6 give 48, the same as the default.
            int step = stops[0] * dlu / 4;
            if (step > 0)
                for (int i = 1; i <= 64; ++i)
                    s->TabStops.push_back(i * step);
        } else if (WParam > 1 && stops != nullptr) {
            for (WPARAM i = 0; i < WParam; ++i)
                s->TabStops.push_back(stops[i] * dlu / 4);
        }
        Layout(Wnd, s);
        Invalidate(Wnd);
        return 1;
    }
    case EM_FMTLINES:
        return WParam;
    default:
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

} // namespace Winctl
