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

std::u16string StringToPassword(const std::u16string& S, char16_t PasswordChar) {
    if (PasswordChar == 0) return S;
    std::u16string r = S;
    for (char16_t& c : r)
        if (c != u'\r' && c != u'\n') c = PasswordChar;
    return r;
}

std::u16string ExpandTabbedString(const std::u16string& S, int32_t TabSpaces) {
    if (S.find(u'\t') == std::u16string::npos) return S;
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

TSize TextSize(HDC DC, const std::u16string& S, const TMeasureStyle& Style) {
    TSize size;
    if (DC == nullptr) return size;
    const std::u16string shown = ExpandTabbedString(StringToPassword(S, Style.PasswordChar), Style.TabSpaces);
    if (!Windows::GetTextExtentPoint32W(DC, shown.c_str(), int(shown.size()), &size)) return TSize{};
    return size;
}

std::vector<int32_t> Extents(HDC DC, const std::u16string& S, int32_t Start, int32_t End,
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

int32_t CharsFitRight(HDC DC, int32_t Width, const std::u16string& S, int32_t Start,
                      const TMeasureStyle& Style) {
    if (DC == nullptr || Width <= 0 || Start < 0 || Start >= int32_t(S.size())) return 0;
    const std::vector<int32_t> right = Extents(DC, S, Start, int32_t(S.size()), Style);
    // Extents only grow, so the fitting characters are a prefix; a pair shares its end and so fits whole.
    const auto past = std::upper_bound(right.begin(), right.end(), Width);
    return int32_t(past - right.begin());
}

int32_t CharsFitLeft(HDC DC, int32_t Width, const std::u16string& S, int32_t End,
                     const TMeasureStyle& Style) {
    End = std::min(End, int32_t(S.size()));
    if (DC == nullptr || Width <= 0 || End <= 0) return 0;
    const std::vector<int32_t> right = Extents(DC, S, 0, End, Style);
    // Walk back one character at a time (a surrogate pair is one), adding each width while it fits.
    int32_t used = 0, count = 0;
    int32_t i = End;
    while (i > 0) {
        int32_t first = i - 1;
        if (InsidePair(S, size_t(first))) --first;
        const int32_t w = right[size_t(i - 1)] - (first > 0 ? right[size_t(first - 1)] : 0);
        if (used + w > Width) break;
        used += w;
        count += i - first;
        i = first;
    }
    return count;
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
    const size_t n = std::min(size_t(Col - First), Right.size());
    return Right[n - 1];
}

int32_t TLineLayout::HitColumn(int32_t X) const {
    const int32_t dx = X - X0;
    for (size_t i = 0; i < Right.size(); ++i) {
        if (InsidePair(Masked, size_t(First) + i)) continue;
        // A pair's width is that of both units: its end is that of the second.
        size_t last = i;
        if (i + 1 < Right.size() && InsidePair(Masked, size_t(First) + i + 1)) last = i + 1;
        const int32_t left = i == 0 ? 0 : Right[i - 1];
        const int32_t w = Right[last] - left;
        if (Right[last] - w / 2 > dx) return First + int32_t(i);
    }
    return std::max(First, Length);
}

TLineLayout LayoutLine(HDC DC, const std::u16string& Text, int32_t LineIndex, int32_t First,
                       const TMeasureStyle& Style, const TLineGeometry& Geometry) {
    TLineLayout l;
    l.Line = LineIndex;
    l.Length = int32_t(Text.size());
    l.First = std::max<int32_t>(First, 0);
    l.Masked = StringToPassword(Text, Style.PasswordChar);
    // Extents of the masked text: the mask never holds a tab, so mask first and measure once.
    if (l.First < l.Length) l.Right = Extents(DC, Text, l.First, l.Length, Style);
    const int32_t avail = Geometry.TextWidth();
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

TSize DrawTabbedText(HDC DC, int32_t X, int32_t Y, const std::u16string& S, int32_t TabSpaces,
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
    return Cledits::StringToPassword(S, FOptions.PasswordChar);
}

WideString TCustomClEdit::ExpandTabbedString(const WideString& S) const {
    return Cledits::ExpandTabbedString(S, FOptions.TabSpaces);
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
    Size = Cledits::DrawTabbedText(DC, X, Y, S, FOptions.TabSpaces, LineGeometry().ClipRect());
}
