// Measuring the library edit's text: mask, tabs, fit counts and the layout of one display line.
#include "controls/standard/cledits_measure.h"

#include "controls/standard/cledits.h"

#include <algorithm>

namespace Cledits {

namespace {

int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi) {
    return std::max(Lo, std::min(V, Hi));
}

// Floor division for a positive divisor (lines above the text area are negative).
int32_t FloorDiv(int32_t A, int32_t B) {
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

} // namespace

std::u16string StringToPassword(std::u16string_view S, char16_t PasswordChar) {
    std::u16string r(S);
    if (PasswordChar == 0) return r;
    for (char16_t& c : r)
        if (c != u'\r' && c != u'\n') c = PasswordChar;
    return r;
}

std::u16string ExpandTabbedString(std::u16string_view S, int32_t TabSpaces) {
    if (S.find(u'\t') == std::u16string_view::npos) return std::u16string(S);
    const size_t tab = size_t(std::max(TabSpaces, 0));
    std::u16string r;
    r.reserve(S.size() + 8 * tab);
    for (char16_t c : S) {
        if (c == u'\t')
            r.append(tab, u' ');
        else
            r.push_back(c);
    }
    return r;
}

TSize TextSize(HDC DC, std::u16string_view S, const TMeasureStyle& Style) {
    TSize size;
    if (DC == nullptr) return size;
    const std::u16string shown = ExpandTabbedString(StringToPassword(S, Style.PasswordChar), Style.TabSpaces);
    if (!Windows::GetTextExtentPoint32W(DC, shown.c_str(), int(shown.size()), &size)) return TSize{};
    return size;
}

std::vector<int32_t> Extents(HDC DC, std::u16string_view S, int32_t Start, int32_t End,
                             const TMeasureStyle& Style) {
    Start = Clamp(Start, 0, int32_t(S.size()));
    End = Clamp(End, Start, int32_t(S.size()));
    std::vector<int32_t> right(size_t(End - Start), 0);
    if (DC == nullptr || right.empty()) return right;
    // Expand the masked piece, remembering where each character's expansion ends, and read the
    // cumulative extents of the expanded text at those ends.
    const std::u16string piece = StringToPassword(S.substr(size_t(Start), right.size()), Style.PasswordChar);
    const int32_t tab = std::max(Style.TabSpaces, 0);
    std::u16string expanded;
    std::vector<int32_t> ends(piece.size());
    for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == u'\t')
            expanded.append(size_t(tab), u' ');
        else
            expanded.push_back(piece[i]);
        ends[i] = int32_t(expanded.size());
    }
    std::vector<int> dx(expanded.size() + 1, 0);
    int fit = 0;
    SIZE size;
    if (!Windows::GetTextExtentExPointW(DC, expanded.c_str(), int(expanded.size()), -1, &fit, dx.data(),
                                        &size))
        return right;
    for (size_t i = 0; i < piece.size(); ++i)
        right[i] = ends[i] == 0 ? 0 : dx[size_t(ends[i] - 1)];
    return right;
}

namespace {

// The first and the longest piece a long text is measured in: a line's worth, growing while more is
// needed, so that a fit count costs what it finds, not the text's length.
constexpr int32_t FirstPiece = 256;
constexpr int32_t LongestPiece = 65536;

// Walks the cumulative extents of S from Start (as Extents gives them) in pieces, calling
// Visit(Index, Right) for each unit until it returns false or the text ends. A piece never ends inside
// a surrogate pair, so both units of a pair get the same extent.
template <typename F>
void WalkExtents(HDC DC, std::u16string_view S, int32_t Start, const TMeasureStyle& Style, F Visit) {
    const int32_t n = int32_t(S.size());
    int32_t base = 0, piece = FirstPiece;
    for (int32_t a = Start; a < n;) {
        int32_t b = std::min(n, a + piece);
        if (InsidePair(S, size_t(b))) ++b;
        const std::vector<int32_t> right = Extents(DC, S, a, b, Style);
        for (size_t i = 0; i < right.size(); ++i)
            if (!Visit(a + int32_t(i), base + right[i])) return;
        base += right.empty() ? 0 : right.back();
        a = b;
        piece = std::min(piece * 2, LongestPiece);
    }
}

} // namespace

int32_t CharsFitRight(HDC DC, int32_t Width, std::u16string_view S, int32_t Start,
                      const TMeasureStyle& Style) {
    if (DC == nullptr || Width <= 0 || Start < 0 || Start >= int32_t(S.size())) return 0;
    // Extents only grow, so the fitting characters are a prefix; a pair shares its end and so fits whole.
    int32_t count = 0;
    WalkExtents(DC, S, Start, Style, [&](int32_t, int32_t Right) {
        if (Right > Width) return false;
        ++count;
        return true;
    });
    return count;
}

int32_t CharsFitLeft(HDC DC, int32_t Width, std::u16string_view S, int32_t End, const TMeasureStyle& Style) {
    End = std::min(End, int32_t(S.size()));
    if (DC == nullptr || Width <= 0 || End <= 0) return 0;
    // Walk back one character at a time (a surrogate pair is one), adding each width while it fits;
    // the text before End is measured piece by piece, as far back as the walk goes.
    int32_t used = 0, count = 0;
    int32_t i = End, piece = FirstPiece;
    while (i > 0) {
        int32_t a = std::max(i - piece, 0);
        if (InsidePair(S, size_t(a))) --a;
        const std::vector<int32_t> right = Extents(DC, S, a, i, Style);
        while (i > a) {
            int32_t first = i - 1;
            if (first > a && InsidePair(S, size_t(first))) --first;
            const int32_t w = right[size_t(i - 1 - a)] - (first > a ? right[size_t(first - 1 - a)] : 0);
            if (used + w > Width) return count;
            used += w;
            count += i - first;
            i = first;
        }
        piece = std::min(piece * 2, LongestPiece);
    }
    return count;
}

bool WiderThan(HDC DC, std::u16string_view S, int32_t Width, const TMeasureStyle& Style) {
    if (Width < 0) return true;
    if (DC == nullptr) return false;
    bool wider = false;
    WalkExtents(DC, S, 0, Style, [&](int32_t, int32_t Right) {
        wider = Right > Width;
        return !wider;
    });
    return wider;
}

int32_t TLineGeometry::LineAt(int32_t Y) const {
    if (LineHeight <= 0) return TopLine;
    return FloorDiv(Y - EditRect.Top - TopMargin, LineHeight) + TopLine;
}

int32_t TLineGeometry::OriginX(int32_t Width) const {
    switch (Alignment) {
    case taRightJustify:
        return TextRight() - Width - 2;
    case taCenter:
        return TextRight() / 2 - Width / 2 + LeftMargin;
    default:
        return EditRect.Left + LeftMargin;
    }
}

int32_t TLineLayout::Advance(int32_t Col) const {
    if (Col <= First || Right.empty()) return 0;
    const size_t n = size_t(Col - First);
    if (n > Right.size()) {
        // Beyond the measured part of a line that goes on: further than any text area reaches.
        if (First + Measured < Length) return INT32_MAX / 4;
        return Right.back();
    }
    return Right[n - 1];
}

int32_t TLineLayout::HitColumn(int32_t X) const {
    const int32_t dx = X - X0;
    for (size_t i = 0; i < Right.size(); ++i) {
        if (InsidePair(Masked, i)) continue;
        // A pair's width is that of both units: its end is that of the second.
        size_t last = i;
        if (i + 1 < Right.size() && InsidePair(Masked, i + 1)) last = i + 1;
        const int32_t left = i == 0 ? 0 : Right[i - 1];
        const int32_t w = Right[last] - left;
        if (Right[last] - w / 2 > dx) return First + int32_t(i);
    }
    // Right of every measured character: the next one, or the line's end.
    if (First + Measured < Length) return First + Measured;
    return std::max(First, Length);
}

std::u16string_view TLineLayout::Shown(int32_t From, int32_t To) const {
    From = Clamp(From - First, 0, Measured);
    To = Clamp(To - First, From, Measured);
    return std::u16string_view(Masked).substr(size_t(From), size_t(To - From));
}

TLineLayout LayoutLine(HDC DC, std::u16string_view Text, int32_t LineIndex, int32_t First,
                       const TMeasureStyle& Style, const TLineGeometry& Geometry, int32_t Reach) {
    TLineLayout l;
    l.Line = LineIndex;
    l.Length = int32_t(Text.size());
    l.First = std::max<int32_t>(First, 0);
    const int32_t avail = Geometry.TextWidth();
    if (l.First < l.Length) {
        if (Reach < 0 || DC == nullptr) {
            l.Right = Extents(DC, Text, l.First, l.Length, Style);
        } else {
            // Measured until the text passes the reach; the unit that passes it (both units of a pair)
            // is kept, so hitting and placing right of the shown part still find their column.
            const int32_t reach = std::max(Reach, avail);
            WalkExtents(DC, Text, l.First, Style, [&](int32_t Index, int32_t Right) {
                if (!l.Right.empty() && l.Right.back() > reach && !InsidePair(Text, size_t(Index)))
                    return false;
                l.Right.push_back(Right);
                return true;
            });
        }
    }
    l.Measured = int32_t(l.Right.size());
    // The mask never holds a tab, so masking and measuring agree.
    l.Masked = StringToPassword(Text.substr(size_t(std::min(l.First, l.Length)), size_t(l.Measured)),
                                Style.PasswordChar);
    if (avail > 0) {
        const auto past = std::upper_bound(l.Right.begin(), l.Right.end(), avail);
        l.FitChars = int32_t(past - l.Right.begin());
    }
    l.Width = l.FitChars > 0 ? l.Right[size_t(l.FitChars - 1)] : 0;
    l.X0 = Geometry.OriginX(l.Width);
    l.Top = Geometry.LineTop(LineIndex);
    l.Bottom = Geometry.LineBottom(LineIndex);
    return l;
}

TSize DrawTabbedText(HDC DC, int32_t X, int32_t Y, std::u16string_view S, int32_t TabSpaces,
                     const TRect& Clip) {
    TSize size;
    if (DC == nullptr) return size;
    const std::u16string shown = ExpandTabbedString(S, TabSpaces);
    Windows::ExtTextOutW(DC, X, Y, ETO_CLIPPED, &Clip, shown.c_str(), UINT(shown.size()), nullptr);
    if (!Windows::GetTextExtentPoint32W(DC, shown.c_str(), int(shown.size()), &size)) return TSize{};
    return size;
}

} // namespace Cledits

// ---------------------------------------------------------------------------------------------------
// The edit's measuring members: the routines above in the edit's font, mask and tab width; zero sizes
// while the edit has no window.

WideString TCustomClEdit::StringToPassword(const WideString& S) const {
    return Cledits::StringToPassword(S, FParts.Options().PasswordChar);
}

WideString TCustomClEdit::ExpandTabbedString(const WideString& S) const {
    return Cledits::ExpandTabbedString(S, FParts.Options().TabSpaces);
}

TSize TCustomClEdit::TextSize(const WideString& S) {
    const Cledits::TFontDC dc(GetFont(), HandleAllocated());
    return Cledits::TextSize(dc.Get(), S, MeasureStyle());
}

int32_t TCustomClEdit::CharsFitRight(int32_t Width, const WideString& S, int32_t Start) {
    const Cledits::TFontDC dc(GetFont(), HandleAllocated());
    return Cledits::CharsFitRight(dc.Get(), Width, S, Start, MeasureStyle());
}

int32_t TCustomClEdit::CharsFitLeft(int32_t Width, const WideString& S, int32_t End) {
    const Cledits::TFontDC dc(GetFont(), HandleAllocated());
    return Cledits::CharsFitLeft(dc.Get(), Width, S, End, MeasureStyle());
}

void TCustomClEdit::DrawTabbedText(HDC DC, int32_t X, int32_t Y, const WideString& S, TSize& Size) {
    Size = Cledits::DrawTabbedText(DC, X, Y, S, FParts.Options().TabSpaces, LineGeometry().ClipRect());
}
