// Measuring the library edit's text: the password mask, tab expansion, fit counts and the one layout
// of a display line that painting, caret placement, hit testing and word wrapping all share, so that
// what is drawn is what is hit.
//
// Every routine works on a device context that already holds the edit's font; widths are additive
// (a string is as wide as the sum of its characters), a tab is always TabSpaces blanks wide (there are
// no tab stops), and a surrogate pair is measured, fitted and hit as one character. Fit counts and line
// layouts measure a long text piece by piece and stop where the width is reached, so a line of a
// million characters costs what is shown of it.
//
//     Cledits::TMeasureStyle style{u'*', 4};
//     int fit = Cledits::CharsFitRight(dc, 120, line, 0, style);
//     Cledits::TLineLayout l = Cledits::LayoutLine(dc, line, 3, leftChar, style, geometry);
//     int caretX = l.CaretX(column);          // client x of the caret before column
//     int column = l.HitColumn(mouse.X);      // column under a client x
//
// Threads: window thread only.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cledits {

// How characters are shown: masked by PasswordChar (0 = shown as they are), tabs as TabSpaces blanks.
struct TMeasureStyle {
    char16_t PasswordChar = 0;
    int32_t TabSpaces = 4;
};

// S with every character except CR and LF replaced by PasswordChar; S itself when PasswordChar is 0.
std::u16string StringToPassword(std::u16string_view S, char16_t PasswordChar);
// S with every tab replaced by TabSpaces blanks.
std::u16string ExpandTabbedString(std::u16string_view S, int32_t TabSpaces);
// Extent of S masked and tab-expanded; (0, 0) without a device context.
TSize TextSize(HDC DC, std::u16string_view S, const TMeasureStyle& Style);
// Cumulative extents of S[Start, End) masked and tab-expanded: element i is where character Start + i
// ends, measured from the left of character Start. Both units of a surrogate pair end at the same x.
std::vector<int32_t> Extents(HDC DC, std::u16string_view S, int32_t Start, int32_t End,
                             const TMeasureStyle& Style);
// Number of characters of S from Start onwards whose masked, tab-expanded text fits Width; 0 when
// Width <= 0 or nothing remains. A tab counts only when its whole expansion fits.
int32_t CharsFitRight(HDC DC, int32_t Width, std::u16string_view S, int32_t Start,
                      const TMeasureStyle& Style);
// The same counted backwards from End: how many of the characters before End fit Width.
int32_t CharsFitLeft(HDC DC, int32_t Width, std::u16string_view S, int32_t End, const TMeasureStyle& Style);
// Whether S masked and tab-expanded is wider than Width (as TextSize(S).cx > Width, measuring only as
// far as needed); false without a device context unless Width is negative.
bool WiderThan(HDC DC, std::u16string_view S, int32_t Width, const TMeasureStyle& Style);

// Where the edit places its display lines: a copy of the view state the placement depends on.
struct TLineGeometry {
    TRect EditRect;
    int32_t LeftMargin = 1;
    int32_t RightMargin = 1;
    int32_t TopMargin = 0;
    int32_t LineHeight = 1;
    int32_t TopLine = 0;
    TAlignment Alignment = taLeftJustify;

    // Width available to text: the edit rectangle less both margins.
    int32_t TextWidth() const { return EditRect.Right - RightMargin - EditRect.Left - LeftMargin; }
    // Right edge of the text area.
    int32_t TextRight() const { return EditRect.Right - RightMargin; }
    // Top of display line Line (lines above TopLine give smaller values).
    int32_t LineTop(int32_t Line) const { return EditRect.Top + TopMargin + (Line - TopLine) * LineHeight; }
    // Bottom of display line Line: the text stands on it (bottom-aligned).
    int32_t LineBottom(int32_t Line) const { return LineTop(Line) + LineHeight; }
    // Display line under client y, not clamped to the text.
    int32_t LineAt(int32_t Y) const;
    // Where text is clipped when drawn: the text area between the margins, full height.
    TRect ClipRect() const {
        return {EditRect.Left + LeftMargin, EditRect.Top, TextRight(), EditRect.Bottom};
    }
    // Left of the text of a line whose shown part is Width wide, by the alignment.
    int32_t OriginX(int32_t Width) const;
};

// One display line as shown from column First (the edit's LeftChar): the only measurement of a line.
// It is measured from First as far as asked (the whole line, or until a reach in pixels is passed).
struct TLineLayout {
    int32_t Line = 0;
    int32_t First = 0;
    int32_t Length = 0;         // characters in the line
    int32_t Measured = 0;       // characters measured from First
    int32_t FitChars = 0;       // characters from First that fit the text width
    std::u16string Masked;      // the measured characters First .. First + Measured - 1, masked
    std::vector<int32_t> Right; // cumulative extents of the measured characters (see Extents)
    int32_t Width = 0;          // width of the FitChars shown characters
    int32_t X0 = 0;             // client x of the left of column First
    int32_t Top = 0;            // client y of the line's top
    int32_t Bottom = 0;         // client y of its bottom, where the text stands

    // Width of columns First .. Col - 1 (0 for Col <= First, the whole rest for Col beyond the line;
    // for a column beyond what was measured, a width beyond any text area).
    int32_t Advance(int32_t Col) const;
    // Client x of the caret before column Col, not clipped to the text area.
    int32_t CaretX(int32_t Col) const { return X0 + Advance(Col); }
    // Column under client x: First plus the index of the first character whose midpoint lies right of
    // X, or the line's length when none does; never between the two units of a surrogate pair.
    int32_t HitColumn(int32_t X) const;
    // The measured characters From .. To - 1 (inside First .. First + Measured), masked.
    std::u16string_view Shown(int32_t From, int32_t To) const;
};

// Measures display line LineIndex holding Text, shown from column First, placed by Geometry: the whole
// line, or with Reach >= 0 only until the characters from First are wider than the larger of Reach and
// the text width (the character that passes it included).
TLineLayout LayoutLine(HDC DC, std::u16string_view Text, int32_t LineIndex, int32_t First,
                       const TMeasureStyle& Style, const TLineGeometry& Geometry, int32_t Reach = -1);

// A memory device context holding a font, for measuring outside a paint; Active false gives no device
// context at all (an edit without a window measures nothing).
class TFontDC {
public:
    TFontDC(TFont* Font, bool Active) {
        if (!Active) return;
        FDC.emplace(nullptr);
        FFont.emplace(FDC->Get(), Font->GetHandle());
    }
    HDC Get() const { return FDC ? FDC->Get() : nullptr; }

private:
    std::optional<TMemoryDC> FDC;
    std::optional<TSelectObject> FFont;
};

// Draws S tab-expanded at (X, Y) with the DC's alignment, clipped to Clip; returns the drawn extent.
TSize DrawTabbedText(HDC DC, int32_t X, int32_t Y, std::u16string_view S, int32_t TabSpaces,
                     const TRect& Clip);

} // namespace Cledits
