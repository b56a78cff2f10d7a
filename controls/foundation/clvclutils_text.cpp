// DrawTextW: the library's own layout and drawing of formatted wide text.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"

#include <algorithm>
#include <string>

namespace Clvclutils {

namespace {

// Lays out wide text line by line and draws it, or only measures it with DT_CALCRECT. DrawTextImpl
// settles null and empty text, then sets up a TTextDrawer, whose Prepare must come before Run
// because it reads the font's measures and adjusts the flags and the rectangle. Run takes one line
// at a time from NextLine, aligns it, has Shorten cut it when an ellipsis is asked for and it is
// too wide, and paints it with its underline. A failed measurement sets FFailed, which stays set
// and makes the call return 0.
constexpr char16_t EllipsisText[] = u"...";
constexpr int EllipsisLength = 3;
constexpr uint32_t AnyEllipsis = DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
// With DT_TABSTOP these bits hold the tab size, so they are not flags.
constexpr uint32_t TabStopBits = 0xFF00;

// One call's layout: the device context, the flags and the font's measures, and the steps that build,
// shorten and draw the lines.
class TTextDrawer {
public:
    TTextDrawer(HDC DC, uint32_t Format) : FDC(DC), FFormat(Format) {}

    // Reads the font's measures; false when the device context cannot give them.
    bool Prepare(int Count, TRect& R);
    int Run(const char16_t* Text, int Count, TRect& R, std::u16string* Modified);

private:
    // What the next-line step produced.
    struct TLine {
        std::u16string Text;
        int Prefix = -1; // position in Text of the character to underline
        int Used = 0;    // source characters consumed, line end or break character included
        bool More = false;
    };

    bool Extent(const char16_t* S, int N, SIZE& Size);
    int Width(const char16_t* S, int N);
    void NextLine(const char16_t* Source, int Count, uint32_t Flags, TLine& Line);
    void Shorten(const char16_t* Text, int Count, bool SingleLine, std::u16string& Line);
    void Underline(int X, int Y, int PrefixStart, int PrefixEnd);

    HDC FDC;
    uint32_t FFormat;
    // The most characters a line may hold; NextLine stops there and reports that nothing follows.
    int FCapacity = 0;
    int FLineHeight = 0;
    int FOverhang = 0;
    int FAscent = 0;
    int FSpaceWidth = 0;
    int FTabWidth = 0;
    // The width that lines are broken and shortened to, fixed by Prepare.
    int FWidth = 0;
    bool FFailed = false;
};

// Size is cleared first, so an empty string or a failed call leaves zeros and not stray values.
// Width drops the result: its callers rely on FFailed being tested later.
bool TTextDrawer::Extent(const char16_t* S, int N, SIZE& Size) {
    Size = SIZE{};
    if (N <= 0) return true;
    if (!Windows::GetTextExtentPoint32W(FDC, S, N, &Size)) FFailed = true;
    return !FFailed;
}

int TTextDrawer::Width(const char16_t* S, int N) {
    SIZE size;
    Extent(S, N, size);
    return size.cx;
}

bool TTextDrawer::Prepare(int Count, TRect& R) {
    FCapacity = Count < 8188 ? 8192 : Count;
    int tabStop = 8;
    // The tab size must be taken out before the flags are tested: a size of 4 sets the bit 0x400,
    // which would otherwise read as DT_CALCRECT.
    if ((FFormat & DT_TABSTOP) != 0) {
        tabStop = int((FFormat >> 8) & 0xFF);
        FFormat &= ~TabStopBits;
    }
    TEXTMETRICW tm;
    if (!Windows::GetTextMetricsW(FDC, &tm)) return false;
    FLineHeight = tm.tmHeight + ((FFormat & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
    FOverhang = tm.tmOverhang;
    FAscent = tm.tmAscent;
    if ((FFormat & DT_EXPANDTABS) != 0) {
        // A measured string includes the overhang once, so it is taken off each single character
        // before widths are added up or multiplied.
        FSpaceWidth = Width(u" ", 1) - FOverhang;
        FTabWidth = (Width(u"o", 1) - FOverhang) * tabStop;
    }
    // When only measuring, a zero Right or Bottom stands for no limit. DT_NOCLIP keeps Run from
    // stopping at R.Bottom, so the height of all lines is counted.
    if ((FFormat & DT_CALCRECT) != 0) {
        if (R.Right == 0) R.Right = 0x7FFF;
        if (R.Bottom == 0) R.Bottom = 0x7FFF;
        FFormat |= DT_NOCLIP;
    }
    FWidth = R.Right - R.Left;
    return !FFailed;
}

// Each call consumes at least one source character when Count is above zero, so the loop in Run
// moves on even if FWidth is too small for anything. Flags is a parameter of its own because
// Shorten passes more than FFormat holds.
void TTextDrawer::NextLine(const char16_t* Source, int Count, uint32_t Flags, TLine& Line) {
    const bool singleLine = (Flags & DT_SINGLELINE) != 0, prefixes = (Flags & DT_NOPREFIX) == 0,
               wordBreak = (Flags & DT_WORDBREAK) != 0, expandTabs = (Flags & DT_EXPANDTABS) != 0;
    // Characters are measured one by one only where the result is needed.
    const bool measure = prefixes || wordBreak;
    std::u16string& line = Line.Text;
    line.clear();
    Line.Prefix = -1;
    int pixels = 0;
    int breakLine = -1, breakSource = 0; // the last place where the line may break
    size_t segment = 0;                  // where the text since the last tab begins
    auto append = [&](char16_t C) {
        line.push_back(C);
        if (measure) pixels += Width(&C, 1) - FOverhang;
    };
    int i = 0;
    while (i < Count && int(line.size()) < FCapacity) {
        const char16_t c = Source[i];
        // A carriage return with its line feed is one break. A break that ends the text leaves
        // More false, so "a\n" gives one line and no empty second one.
        if ((c == u'\r' || c == u'\n') && !singleLine) {
            ++i;
            if (c == u'\r' && i < Count && Source[i] == u'\n') ++i;
            Line.Used = i;
            Line.More = i < Count;
            return;
        }
        // "&File" becomes "File" with Prefix 0, "&&" becomes one "&", and an "&" that ends the
        // text is kept as it is. If a line has several prefixes, the last one counts.
        if (c == u'&' && prefixes && Count - i > 1) {
            if (Source[i + 1] == u'&') {
                append(u'&');
                i += 2;
            } else {
                Line.Prefix = int(line.size());
                ++i;
            }
        } else if (c == u'\t' && expandTabs) {
            breakLine = int(line.size());
            breakSource = i + 1;
            const int used = Width(line.data() + segment, int(line.size() - segment));
            // The next tab stop after the text since the last one; text already wider than a stop
            // goes on to the following one instead of losing its gap.
            int stop = FTabWidth;
            // With stops of 56 and no overhang, text 60 wide goes on to 112; with spaces of 4 the
            // gap of 52 becomes 13 of them.
            if (FTabWidth > 0 && used - FOverhang >= FTabWidth)
                stop = FTabWidth * ((used - FOverhang) / FTabWidth + 1);
            int spaces = FSpaceWidth > 0 ? (stop - (used - FOverhang)) / FSpaceWidth : 0;
            for (; spaces > 0 && int(line.size()) < FCapacity; --spaces)
                line.push_back(u' ');
            // The whole step to the stop is added here, which is why the spaces go in without
            // append: it would count them a second time.
            pixels += stop - used;
            segment = line.size();
            ++i;
        } else {
            append(c);
            if (c == u' ' && measure) {
                breakLine = int(line.size()) - 1;
                breakSource = i + 1;
            }
            ++i;
        }
        if (wordBreak && pixels > FWidth) {
            // With characters 7 wide and FWidth 40, the sixth character of "aaa bbb" makes 42: the
            // line is cut to "aaa", Used is 4 and the next line starts at "bbb". A break at
            // position 0 is passed over, as it would leave an empty line.
            if (breakLine > 0) {
                // The space or tab itself belongs to neither line.
                line.resize(size_t(breakLine));
                Line.Used = breakSource;
            } else {
                // No place to break: the character that did not fit stays on this line.
                Line.Used = i;
            }
            Line.More = Line.Used < Count;
            return;
        }
    }
    // The end of the text, or a line as long as the capacity: nothing follows.
    Line.Used = i;
    Line.More = false;
}

// Single-line text is laid out again from the source, prefixes included; otherwise the line
// already laid out is shortened. Line is replaced by the result.
void TTextDrawer::Shorten(const char16_t* Text, int Count, bool SingleLine, std::u16string& Line) {
    // The rotated text starts with the ellipsis and the part to keep whole, so that the next-line
    // step measures how much of the rest fits after it.
    std::u16string whole = SingleLine ? std::u16string(Text, size_t(Count)) : Line;
    std::u16string keep = whole, rotated = EllipsisText;
    if (SingleLine && (FFormat & DT_PATH_ELLIPSIS) != 0) {
        size_t back = whole.rfind(u'\\'), slash = whole.rfind(u'/');
        size_t sep = back == std::u16string::npos    ? slash
                     : slash == std::u16string::npos ? back
                                                     : std::max(back, slash);
        // From the last separator of either kind on, the path is kept: for "C:\dir\file.txt" that
        // is "\file.txt", and the rotated text is "...\file.txtC:\dir".
        if (sep != std::u16string::npos) keep = whole.substr(sep);
        rotated += keep + whole.substr(0, whole.size() - keep.size());
    } else {
        rotated += whole;
    }
    const int fullLength = SingleLine ? Count : int(Line.size());
    // With DT_WORD_ELLIPSIS the next-line step breaks at a space, so "open file" can become
    // "open..." and not "open fi...".
    uint32_t flags = FFormat | ((FFormat & DT_WORD_ELLIPSIS) != 0 ? DT_WORDBREAK : 0u);
    TLine laid;
    NextLine(rotated.data(),
             std::min({fullLength + EllipsisLength, FCapacity - EllipsisLength, int(rotated.size())}), flags,
             laid);
    int k = int(laid.Text.size());
    // Characters go one by one until the rest fits, but the ellipsis itself is not cut, even if it
    // is wider than FWidth.
    while (k > EllipsisLength && Width(laid.Text.data(), k) + FOverhang > FWidth)
        --k;
    const int keepLength = int(keep.size());
    // In the path example k = 15 leaves three characters after the ellipsis and the kept part,
    // giving "C:\...\file.txt". With k = 8 not even the kept part fits, and the result is
    // "\file...".
    if (k - EllipsisLength > keepLength)
        Line =
            laid.Text.substr(size_t(keepLength + EllipsisLength), size_t(k - keepLength - EllipsisLength)) +
            EllipsisText + keep;
    else
        Line = (k > EllipsisLength ? laid.Text.substr(EllipsisLength, size_t(k - EllipsisLength)) : u"") +
               EllipsisText;
}

void TTextDrawer::Underline(int X, int Y, int PrefixStart, int PrefixEnd) {
    HPEN pen = Windows::CreatePen(PS_SOLID, 1, Windows::GetTextColor(FDC));
    HGDIOBJ oldPen = Windows::SelectObject(FDC, pen);
    POINT oldPos;
    Windows::GetCurrentPositionEx(FDC, &oldPos);
    Windows::MoveToEx(FDC, X + PrefixStart, Y + FAscent + 1, nullptr);
    // LineTo leaves out its end point, hence the + 1: a character from 10 to 17 has PrefixEnd 16,
    // and pixels 10 to 16 are drawn.
    Windows::LineTo(FDC, X + PrefixEnd + 1, Y + FAscent + 1);
    // The text position belongs to the caller's device context and is put back, and the pen is
    // deselected before it is deleted.
    Windows::MoveToEx(FDC, oldPos.X, oldPos.Y, nullptr);
    Windows::SelectObject(FDC, oldPen);
    Windows::DeleteObject(pen);
}

// Returns the distance from R.Top to the bottom of the last line, or 0 on failure. With DT_VCENTER
// or DT_BOTTOM this includes the space above the line.
int TTextDrawer::Run(const char16_t* Text, int Count, TRect& R, std::u16string* Modified) {
    const bool calcRect = (FFormat & DT_CALCRECT) != 0;
    int x = R.Left, y = R.Top, maxWidth = 0;
    int pos = 0;
    TLine line;
    for (;;) {
        NextLine(Text + pos, Count - pos, FFormat, line);
        pos += line.Used;
        bool more = line.More;
        int prefixStart = 0, prefixEnd = 0;
        // Prefix can lie past the end of Text: when "&" stands just before a line break, or when a
        // word break cuts off the part that held it.
        const bool underline = line.Prefix >= 0 && line.Prefix < int(line.Text.size());
        if (underline) {
            prefixStart = Width(line.Text.data(), line.Prefix);
            prefixEnd = Width(line.Text.data(), line.Prefix + 1) - 1;
        }
        SIZE size;
        Extent(line.Text.data(), int(line.Text.size()), size);
        if (FFailed) return 0;
        int lineWidth = size.cx + FOverhang;
        const int measuredHeight = size.cy;
        if (!calcRect) {
            // A line wider than R starts at R.Left and not before it: in 0 to 100, a width of 40
            // starts at 30, while 120 would give -10 and starts at 0.
            if ((FFormat & DT_CENTER) != 0)
                x = Cltools::Max(R.Left, (R.Left + R.Right - lineWidth) / 2);
            else if ((FFormat & DT_RIGHT) != 0)
                x = Cltools::Max(R.Left, R.Right - lineWidth);
        }
        bool shorten = false;
        if ((FFormat & DT_SINGLELINE) != 0) {
            if (!calcRect) {
                if ((FFormat & DT_VCENTER) != 0)
                    y = R.Top + (R.Bottom - R.Top) / 2 - measuredHeight / 2;
                else if ((FFormat & DT_BOTTOM) != 0)
                    y = R.Bottom - measuredHeight;
            }
            shorten = (FFormat & AnyEllipsis) != 0 && lineWidth > FWidth;
            if (shorten) Shorten(Text, Count, true, line.Text);
            // DT_WORDBREAK may have left text over, but a single line ends the loop here.
            more = false;
        } else if (!calcRect) {
            // DT_WORD_ELLIPSIS shortens each line that is too wide, DT_END_ELLIPSIS only the last
            // one.
            const bool ellipsis =
                (FFormat & DT_WORD_ELLIPSIS) != 0 || ((FFormat & DT_END_ELLIPSIS) != 0 && !more);
            shorten = ellipsis && lineWidth > FWidth;
            if (shorten) Shorten(Text, Count, false, line.Text);
        }
        if (shorten) {
            lineWidth = Width(line.Text.data(), int(line.Text.size())) + FOverhang;
            if ((FFormat & DT_MODIFYSTRING) != 0 && Modified != nullptr) *Modified = line.Text;
        }
        if (FFailed) return 0;
        if (calcRect) {
            maxWidth = Cltools::Max(maxWidth, lineWidth);
        } else {
            if ((FFormat & DT_PREFIXONLY) == 0) {
                UINT options = (FFormat & DT_RTLREADING) != 0 ? ETO_RTLREADING : 0u;
                TRect clip = R;
                if ((FFormat & DT_NOCLIP) == 0) {
                    options |= ETO_CLIPPED;
                    Types::InflateRect(clip, 1, 1);
                }
                if (!Windows::ExtTextOutW(FDC, x, y, options, &clip, line.Text.data(), UINT(line.Text.size()),
                                          nullptr))
                    return 0;
            }
            if (underline && (FFormat & DT_HIDEPREFIX) == 0) Underline(x, y, prefixStart, prefixEnd);
        }
        y += FLineHeight;
        if (!more) break;
        // Stops before a line that would not fit whole: with R from 0 to 40 and lines of 16, those
        // at 0 and 16 are drawn and the one at 32 is not. The first line is drawn in any case.
        if ((FFormat & DT_NOCLIP) == 0 && R.Bottom - FLineHeight < y) break;
    }
    if (calcRect) {
        R.Right = R.Left + maxWidth;
        R.Bottom = y;
    }
    return y - R.Top;
}

// A negative Count means zero-terminated text. Empty text collapses R to its top-left corner even
// without DT_CALCRECT, while null text leaves R alone.
int DrawTextImpl(HDC DC, const char16_t* Text, int Count, TRect& R, uint32_t Format,
                 std::u16string* Modified) {
    if (Text == nullptr) return 0;
    if (Count < 0) Count = int(std::char_traits<char16_t>::length(Text));
    if (Count == 0) {
        R.Right = R.Left;
        R.Bottom = R.Top;
        return 0;
    }
    TTextDrawer drawer(DC, Format);
    if (!drawer.Prepare(Count, R)) return 0;
    return drawer.Run(Text, Count, R, Modified);
}

} // namespace

// With no place to put the shortened text, DT_MODIFYSTRING changes nothing for the caller.
int DrawTextW(HDC DC, const char16_t* Text, int Count, TRect& R, uint32_t Format) {
    return DrawTextImpl(DC, Text, Count, R, Format, nullptr);
}

// Draws from a copy and writes Text only afterwards, and only if a line was in fact shortened.
int DrawTextW(HDC DC, WideString& Text, TRect& R, uint32_t Format) {
    std::u16string modified;
    const std::u16string source = Text;
    int result = DrawTextImpl(DC, source.c_str(), int(source.size()), R, Format, &modified);
    if ((Format & DT_MODIFYSTRING) != 0 && !modified.empty()) Text = modified;
    return result;
}

} // namespace Clvclutils
