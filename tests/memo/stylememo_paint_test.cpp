// Painting: styled text, the selection, the caret and wrapped lines against pictures drawn from the rules
// of painting; line-by-line painting against a full repaint; the marks; painting inside a batch; lines
// that no longer fit their paragraph.
#include "tests/memo/memo_control_fixture.h"
#include "tests/support/goldentest.h"

#include "platform/gui/gdi.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace stylememo_paint_test {

using namespace MemoTest;
using Goldenimage::TImageData;

namespace {

// A piece of text in one look: font styles (bit 0 bold, bit 1 italic), colour and background (clNone:
// transparent).
struct TPiece {
    std::string Text;
    uint8_t Styles = 0;
    TColor Color = clBlack;
    TColor Back = clNone;
};

// The picture the rules of painting give for a memo's client area: the memo's colour, and each line
// LineHeight high with its pieces one after the other, on the baseline that the font's metrics and the
// line height give.
class TExpectedPicture {
public:
    // The memo's client area, or a picture of Width x Height.
    explicit TExpectedPicture(TStyleMemo* M, int Width = -1, int Height = -1) : FMemo(M) {
        FBmp.SetPixelFormat(pf32bit);
        FBmp.SetSize(Width >= 0 ? Width : M->GetClientWidth(), Height >= 0 ? Height : M->GetClientHeight());
        Fill(TRect{0, 0, FBmp.GetWidth(), FBmp.GetHeight()}, M->GetColor());
        TCanvas* c = FBmp.GetCanvas();
        c->GetFont()->Assign(M->GetFont());
        TEXTMETRICA tm{};
        Windows::GetTextMetrics(c->GetHandle(), &tm);
        FLineHeight = M->getLineHeight();
        FBaseline = FLineHeight - tm.tmDescent - (FLineHeight - tm.tmHeight + 1) / 2;
        if (FBaseline < tm.tmHeight - tm.tmInternalLeading - tm.tmDescent)
            FBaseline = FLineHeight - tm.tmInternalLeading;
    }
    int32_t LineHeight() const { return FLineHeight; }
    int32_t Baseline() const { return FBaseline; }
    int32_t Width(const TPiece& P) {
        Select(P);
        return FBmp.GetCanvas()->TextWidth(P.Text);
    }
    int32_t Width(const std::string& Text) { return Width(TPiece{Text}); }
    // Draws the pieces of line K from X on; returns the x after them.
    int32_t Line(int32_t K, const std::vector<TPiece>& Pieces, int32_t X) {
        return LineAt(K * FLineHeight, Pieces, X);
    }
    // The same for a line whose top is at Top.
    int32_t LineAt(int32_t Top, const std::vector<TPiece>& Pieces, int32_t X) {
        for (const TPiece& p : Pieces) {
            Select(p);
            TCanvas* c = FBmp.GetCanvas();
            HDC dc = c->GetHandle();
            Windows::SetTextAlign(dc, TA_BASELINE);
            c->TextOut(X, Top + FBaseline, p.Text);
            X += c->TextWidth(p.Text);
        }
        return X;
    }
    // The letters of Text (UTF-16) in the memo font on line K from X on.
    void LineW(int32_t K, const std::u16string& Text, int32_t X) {
        Select(TPiece{});
        HDC dc = FBmp.GetCanvas()->GetHandle();
        Windows::SetTextAlign(dc, TA_BASELINE);
        Windows::TextOutW(dc, X, K * FLineHeight + FBaseline, Text.data(), static_cast<int>(Text.size()));
    }
    void Fill(const TRect& R, TColor Color) {
        TCanvas* c = FBmp.GetCanvas();
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(Color);
        c->FillRect(R);
    }
    void Invert(TRect R) {
        R.Right = std::min(R.Right, FBmp.GetWidth());
        Windows::InvertRect(FBmp.GetCanvas()->GetHandle(), &R);
    }
    TImageData Image() { return Goldenimage::FromBitmap(&FBmp); }

private:
    void Select(const TPiece& P) {
        TCanvas* c = FBmp.GetCanvas();
        c->GetFont()->Assign(FMemo->GetFont());
        TFontStyles s;
        if (P.Styles & 1) s.Include(fsBold);
        if (P.Styles & 2) s.Include(fsItalic);
        c->GetFont()->SetStyle(s);
        c->GetFont()->SetColor(P.Color);
        if (P.Back == clNone) {
            c->GetBrush()->SetStyle(bsClear);
        } else {
            c->GetBrush()->SetStyle(bsSolid);
            c->GetBrush()->SetColor(P.Back);
        }
    }
    TStyleMemo* FMemo;
    TBitmap FBmp;
    int32_t FLineHeight = 16;
    int32_t FBaseline = 12;
};

} // namespace

class MemoPaintTest : public MemoFormTest {
protected:
    void SetUp() override {
        MemoFormTest::SetUp();
        PlainLook();
        Memo->SetScrollBars(ssNone);
        // No focus, no caret (the caret test takes the focus itself).
        Memo->SetTabStop(false);
    }
    TImageData Shot() {
        GuiTest::PumpUntilIdle();
        const GuiTest::TPixels p = GuiTest::ReadWindow(Memo->GetHandle(), true);
        return TImageData{p.Width, p.Height, p.Data};
    }
    int32_t LM() const { return Memo->GetLeftMargin(); }
};

// Code 2 toggles bold and code 3 the highlight colours from where they stand; paragraph colours colour
// the text and fill the whole line.
TEST_F(MemoPaintTest, StyledParagraphFollowsItsCodesAndColours) {
    Memo->SetStaticFormat(true);
    Memo->setHTColor(clRed);
    Memo->setHBColor(clYellow);
    Show();
    Load("ab\x02"
         "cd\x02 ef \x03gh\x03 ij\r\nblue text\r\non green");
    Memo->setParForegnd(1, clBlue);
    Memo->setParBackgnd(2, clLime);
    TExpectedPicture e(Memo);
    e.Line(0, {{"ab"}, {"cd", 1}, {" ef "}, {"gh", 0, clRed, clYellow}, {" ij"}}, LM());
    e.Line(1, {{"blue text", 0, clBlue}}, LM());
    e.Fill(TRect{0, 32, Memo->GetClientWidth(), 48}, clLime);
    e.Line(2, {{"on green"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_styled"));

    // With the memo font bold, the code makes the text between not bold.
    Memo->GetFont()->SetStyle(TFontStyles{fsBold});
    Load("ab\x02"
         "cd\x02"
         "ef");
    TExpectedPicture b(Memo);
    b.Line(0, {{"ab", 1}, {"cd"}, {"ef", 1}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), b.Image(), "memo_styled_bold_font"));
}

// The selection is inverted, or filled in the selection colours; a selected paragraph break shows as a
// small box after the line, or the selection reaches the right edge with full-line selection.
TEST_F(MemoPaintTest, SelectionIsInvertedOrFilled) {
    Memo->SetHideSelection(false);
    Show();
    Load("first line\r\nsecond line");
    Memo->setSelStart(3);
    Memo->setSelLength(12); // "st line", the break, "sec"
    const int32_t lh = 16;
    const int32_t w = Memo->GetClientWidth();
    const int32_t cw = TExpectedPicture(Memo).Width(" ");
    {
        TExpectedPicture e(Memo);
        e.Line(0, {{"first line"}}, LM());
        e.Line(1, {{"second line"}}, LM());
        const int32_t x3 = LM() + e.Width("fir");
        const int32_t xEnd = LM() + e.Width("first line");
        e.Invert(TRect{x3, 0, xEnd, lh});
        e.Invert(TRect{LM(), lh, LM() + e.Width("sec"), 2 * lh});
        e.Invert(TRect{xEnd, lh / 3, xEnd + cw / 2 + 1, 2 * (lh / 3)});
        EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_selection_inverted"));
    }
    Memo->SetOptions(Memo->GetOptions() + pmoWindowsSelColors);
    {
        TExpectedPicture e(Memo);
        const int32_t x3 = LM() + e.Width("fir");
        const int32_t xEnd = LM() + e.Width("first line");
        const int32_t xSec = LM() + e.Width("sec");
        e.Fill(TRect{x3, 0, xEnd, lh}, clHighlight);
        e.Fill(TRect{LM(), lh, xSec, 2 * lh}, clHighlight);
        e.Fill(TRect{xEnd, lh / 3, xEnd + cw / 2 + 1, 2 * (lh / 3)}, clHighlight);
        e.Line(0, {{"fir"}, {"st line", 0, clHighlightText}}, LM());
        e.Line(1, {{"sec", 0, clHighlightText}, {"ond line"}}, LM());
        EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_selection_colours"));
    }
    Memo->SetOptions(Memo->GetOptions() - pmoWindowsSelColors + pmoFullLineSelect);
    {
        TExpectedPicture e(Memo);
        e.Line(0, {{"first line"}}, LM());
        e.Line(1, {{"second line"}}, LM());
        e.Invert(TRect{LM() + e.Width("fir"), 0, w, lh});
        e.Invert(TRect{LM(), lh, LM() + e.Width("sec"), 2 * lh});
        EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_selection_full_line"));
    }
    // Hidden without the focus when HideSelection is on.
    Memo->SetHideSelection(true);
    TExpectedPicture e(Memo);
    e.Line(0, {{"first line"}}, LM());
    e.Line(1, {{"second line"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_selection_hidden"));
}

// The caret: an inverted bar CaretWidth wide and a line high at the caret's place.
TEST_F(MemoPaintTest, CaretStandsAtItsCharacter) {
    const uint32_t blink = Windows::GetCaretBlinkTime();
    Windows::SetCaretBlinkTime(0xFFFFFFFF);
    Memo->SetTabStop(true);
    Memo->SetCaretWidth(2);
    Show();
    Load("caret\r\nhere");
    Memo->SetFocus();
    Memo->setSelStart(9); // "he|re"
    TExpectedPicture e(Memo);
    e.Line(0, {{"caret"}}, LM());
    e.Line(1, {{"here"}}, LM());
    const int32_t x = LM() + e.Width("he");
    e.Invert(TRect{x, 16, x + 2, 32});
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_caret"));
    EXPECT_EQ(Memo->GetCaretX(), x);
    EXPECT_EQ(Memo->GetCaretY(), 16);
    Windows::SetCaretBlinkTime(blink);
}

// A paragraph wider than the window wraps at word boundaries: a word that would pass the text area's
// right edge starts the next line, and the blank before it hangs, undrawn, at the end of the line above.
TEST_F(MemoPaintTest, LongLineWrapsAtWords) {
    Show();
    const std::string text =
        "A long paragraph of received text wraps at the edge of the window, word by word, so that no word "
        "is cut in two while it fits on a line of its own";
    Load(text);
    TExpectedPicture e(Memo);
    const int32_t limit = Memo->GetClientWidth() - Memo->GetLeftMargin() - Memo->GetRightMargin();
    const int32_t blank = e.Width(" ");
    std::vector<std::string> lines(1);
    int32_t x = 0;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const int32_t ww = e.Width(word);
        if (!lines.back().empty() && x + blank + ww > limit) {
            lines.emplace_back();
            x = 0;
        }
        if (!lines.back().empty()) {
            lines.back() += ' ';
            x += blank;
        }
        lines.back() += word;
        x += ww;
    }
    ASSERT_GE(lines.size(), 3u);
    for (size_t k = 0; k < lines.size(); ++k)
        e.Line(static_cast<int32_t>(k), {{lines[k]}}, LM());
    EXPECT_EQ(Memo->getTotalLineCount(), static_cast<int32_t>(lines.size()));
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_wrapped"));
}

// Every line drawn on its own through the one-line bitmap gives the picture of a full repaint.
TEST_F(MemoPaintTest, LineByLinePaintingEqualsAFullRepaint) {
    Memo->SetStaticFormat(true);
    Memo->SetHideSelection(false);
    Memo->SetOptions(Memo->GetOptions() + pmoWindowsSelColors);
    Memo->SetShowNonPrintChars(TpmNonPrintChars{pmNPTab, pmNPReturn});
    Memo->SetRightLinePos(30);
    Memo->GetEndOfTextMark()->SetColor(clRed);
    Show();
    Load("plain\x02 bold\x02 and \x03highlighted\x03 text\tafter a tab\r\n" + NumberedLines(6, "numbered ") +
         "\r\na paragraph long enough to wrap over more than one display line of this narrow memo window");
    Memo->setParBackgnd(2, clAqua);
    Memo->setParForegnd(3, clMaroon);
    Memo->setSelStart(20);
    Memo->setSelLength(60);
    Memo->Invalidate();
    const TImageData full = Shot();
    // Scribble over the window, then paint it again one line at a time.
    HDC dc = Windows::GetDC(Memo->GetHandle());
    const TRect all{0, 0, Memo->GetClientWidth(), Memo->GetClientHeight()};
    HBRUSH magenta = Windows::CreateSolidBrush(RGB(255, 0, 255));
    Windows::FillRect(dc, &all, magenta);
    Windows::DeleteObject(magenta);
    Windows::ReleaseDC(Memo->GetHandle(), dc);
    ASSERT_FALSE(Shot() == full);
    for (int32_t k = 0; k * 16 < Memo->GetClientHeight(); ++k) {
        Memo->InvalidateLines(k, k, false);
        Memo->Update();
    }
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), full, "memo_line_by_line"));
}

// Tabs and paragraph ends shown as symbols; the end-of-text line; the right margin line.
TEST_F(MemoPaintTest, SymbolsAndMarks) {
    Memo->SetShowNonPrintChars(TpmNonPrintChars{pmNPTab, pmNPReturn});
    Show();
    Load("a\tb\r\nc");
    TExpectedPicture e(Memo);
    const int32_t unit = 8 * e.Width(" ");
    e.Line(0, {{"a"}}, LM());
    e.Line(0, {{"\xBB"}}, LM() + e.Width("a"));
    const int32_t xb = LM() + (e.Width("a") / unit + 1) * unit;
    e.Line(0, {{"b\xB6"}}, xb);
    e.Line(1, {{"c\xB6"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_symbols"));

    // The end of the text: a line of the mark's pen below the last line; none for the colour -1.
    Memo->SetShowNonPrintChars(TpmNonPrintChars{});
    Memo->GetEndOfTextMark()->SetColor(clRed);
    TImageData shot = Shot();
    for (int x : {0, 50, Memo->GetClientWidth() - 1})
        EXPECT_EQ(shot.At(x, 32), 0xFF0000u) << x;
    EXPECT_EQ(shot.At(50, 33), 0xFFFFFFu);
    Memo->GetEndOfTextMark()->SetColor(-1);
    EXPECT_EQ(Shot().At(50, 32), 0xFFFFFFu);

    // The right margin line stands RightLinePos blank widths right of the left margin.
    Memo->SetLeftMargin(2);
    Memo->SetRightLinePos(30);
    Memo->GetRightLinePen()->SetStyle(psSolid);
    shot = Shot();
    const int32_t x = 30 * e.Width(" ") + 2;
    EXPECT_EQ(shot.At(x, 100), 0x808080u);
    EXPECT_EQ(shot.At(x + 1, 100), 0xFFFFFFu);
    EXPECT_EQ(shot.At(x - 1, 100), 0xFFFFFFu);
}

// Inside a batch nothing is drawn; the area is painted when the batch ends.
TEST_F(MemoPaintTest, PaintingWaitsForTheEndOfABatch) {
    Show();
    Load("before");
    const TImageData before = Shot();
    Memo->BeginUpdate();
    Memo->setSelStart(6);
    Memo->setSelText(" and after");
    Memo->Invalidate();
    Memo->Update();
    EXPECT_TRUE(Shot() == before);
    Memo->EndUpdate();
    TExpectedPicture e(Memo);
    e.Line(0, {{"before and after"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_after_batch"));
}

// Lines made before the text changed are clamped to the paragraph's text and its runs; the paragraph is
// formatted and painted again.
TEST_F(MemoPaintTest, LinesThatNoLongerFitTheirParagraphAreClampedAndPaintedAgain) {
    Show();
    Load("hello wide world\r\nnext");
    Shot();
    // The text of paragraph 0 shrinks behind the formatter's back (as between a background slice and a
    // paint): its own buffer holds 3 characters, its line still reaches 16 and names a run it lacks.
    ParInfo* p = Memo->GetParagraphs()->getParPointers(0);
    Stylememo::MakeOwnTextBuffer(Memo->GetParagraphs(), 0, p);
    char* shorter = Stylememo::ParTextAlloc(4);
    std::copy_n("hel", 4, shorter);
    Stylememo::ParTextFree(p->ParText);
    p->ParText = shorter;
    LineInfo l = Stylememo::GetLineInfo(p, 0);
    Stylememo::SetParLength(p, 3);
    Memo->GetParagraphs()->UpdateOffsets(1, -13);
    Memo->GetParagraphs()->CharCount -= 13;
    l.StartDyn = 5;
    Stylememo::SetFirstLine(p, l);
    Pmsupport::IncludeState(p, pmpFormatted);
    Memo->Invalidate();
    const TImageData after = Shot();
    EXPECT_TRUE(Pmsupport::HasState(p, pmpFormatted));
    EXPECT_EQ(Stylememo::GetLineInfo(p, 0).Stop, 3);
    TExpectedPicture e(Memo);
    e.Line(0, {{"hel"}}, LM());
    e.Line(1, {{"next"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(after, e.Image(), "memo_clamped"));
}

// ANSI text files show the letters of the code page of the memo font's character set: Windows-1251 with
// the Cyrillic set (the receiver's panes), Windows-1252 with the Western one.
TEST_F(MemoPaintTest, AnsiFilesShowTheLettersOfTheirCodePage) {
    Show();
    const std::string path = "/tmp/kelvor_memo_ansi_" + std::to_string(::getpid()) + ".txt";
    const struct {
        TFontCharset CharSet;
        std::string Bytes;
        std::u16string Line0;
        std::u16string Line1;
    } cases[] = {
        {RUSSIAN_CHARSET, "\xCF\xD0\xC8\xC2\xC5\xD2 \xEC\xE8\xF0\r\n\xB8\xE6 \xFF",
         u"\u041F\u0420\u0418\u0412\u0415\u0422 \u043C\u0438\u0440", u"\u0451\u0436 \u044F"},
        {ANSI_CHARSET, "\xC5sa s\xE4ger\r\n\xE9t\xE9 \x80", u"\u00C5sa s\u00E4ger", u"\u00E9t\u00E9 \u20AC"},
    };
    for (const auto& c : cases) {
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.Bytes.data(), 1, c.Bytes.size(), f);
            std::fclose(f);
        }
        Memo->GetFont()->SetCharset(c.CharSet);
        Memo->GetLines()->LoadFromFileAuto(path);
        EXPECT_EQ(Memo->GetTextContent(), c.Bytes);
        TExpectedPicture e(Memo);
        e.LineW(0, c.Line0, LM());
        e.LineW(1, c.Line1, LM());
        EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_ansi_" + std::to_string(c.CharSet)));
    }
    std::remove(path.c_str());
}

// Painting onto a foreign canvas (printing): the lines formatted for its width, from its origin on, one
// every LineSpacing units.
TEST_F(MemoPaintTest, DrawLinesPaintsOntoAForeignCanvas) {
    Show();
    Load("printed line\r\nand the next");
    TBitmap page;
    page.SetPixelFormat(pf32bit);
    page.SetSize(300, 60);
    page.GetCanvas()->GetBrush()->SetColor(clWhite);
    page.GetCanvas()->FillRect(TRect{0, 0, 300, 60});
    Memo->FormatText(page.GetCanvas(), 280);
    Memo->DrawLines(0, 1, page.GetCanvas(), TPoint{10, 5}, 20.5f);
    Memo->FormatText(nullptr, 0);
    TExpectedPicture e(Memo, 300, 60);
    e.Fill(TRect{0, 0, 300, 60}, clWhite);
    e.LineAt(5, {{"printed line"}}, LM() + 10);
    e.LineAt(5 + 20, {{"and the next"}}, LM() + 10); // 20.5 rounds to even
    EXPECT_TRUE(GoldenTest::MatchesImage(Goldenimage::FromBitmap(&page), e.Image(), "memo_foreign_canvas"));
    // The window is painted as before.
    TExpectedPicture w(Memo);
    w.Line(0, {{"printed line"}}, LM());
    w.Line(1, {{"and the next"}}, LM());
    Memo->Invalidate();
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), w.Image(), "memo_after_foreign_canvas"));
}

// A tiled background picture moves with the text: scrolled by one line, the pattern is one line height
// further up.
TEST_F(MemoPaintTest, TiledBackgroundMovesWithTheText) {
    TBitmap tile;
    tile.SetPixelFormat(pf32bit);
    tile.SetSize(7, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 7; ++x)
            tile.GetCanvas()->SetPixel(x, y, TColor(RGB(uint8_t(20 * y), uint8_t(30 * x), 200)));
    TPicture picture;
    picture.SetGraphic(&tile);
    Memo->SetBackgroundBmp(&picture);
    Show();
    Load(std::string(60, '\r'));
    const TImageData top = Shot();
    const uint32_t expected00 = 0x0000C8;
    EXPECT_EQ(top.At(0, 0), expected00);
    EXPECT_EQ(top.At(9, 15), uint32_t((20 * (15 % 13)) << 16 | (30 * (9 % 7)) << 8 | 200));
    Memo->setTopLine(1);
    const TImageData scrolled = Shot();
    ASSERT_EQ(Memo->GetTopOrigin(), 16);
    int differing = 0;
    for (int y = 0; y + 16 < top.Height; ++y)
        for (int x = 0; x < top.Width; ++x)
            if (scrolled.At(x, y) != top.At(x, y + 16)) ++differing;
    EXPECT_EQ(differing, 0);
}

// A run with the wavy underline (bits 3 and 4) shows a zigzag of the SpecUnderline pen under its text
// only; a justified line reaches the right margin, its blanks stretched as the caret counts them.
TEST_F(MemoPaintTest, WavyUnderlineAndJustifiedLines) {
    Show();
    Load("wavy plain");
    Memo->SetDynStyle(0, 4, 0x18, -1, -1, 0, 0, -1);
    TImageData shot = Shot();
    const int32_t xWavy = LM() + TExpectedPicture(Memo).Width("wavy");
    int redInside = 0;
    int redOutside = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (shot.At(x, y) == 0xFF0000u) ++(x >= LM() && x <= xWavy ? redInside : redOutside);
    EXPECT_GT(redInside, 10);
    EXPECT_EQ(redOutside, 0);

    Memo->SetJustified(true);
    Load("justified text spreads its blanks over the whole width of the window so that both edges are "
         "straight, the last line not");
    ASSERT_GE(Memo->getTotalLineCount(), 2);
    shot = Shot();
    int right = -1;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (shot.At(x, y) != 0xFFFFFFu) right = std::max(right, x);
    const int32_t edge = Memo->GetClientWidth() - Memo->GetRightMargin();
    EXPECT_GE(right, edge - 3);
    EXPECT_LT(right, edge);
    // The caret before the last word of line 0 stands where that word is drawn.
    const LineInfo l = Stylememo::GetLineInfo(Memo->GetParagraphs()->getParPointers(0), 0);
    int32_t lastWord = l.Stop - 1;
    while (lastWord > l.Start && Memo->getChar(lastWord) == ' ')
        --lastWord;
    while (lastWord > l.Start && Memo->getChar(lastWord - 1) != ' ')
        --lastWord;
    Memo->setSelStart(lastWord);
    const int32_t cx = Memo->GetCaretX();
    int first = -1;
    for (int x = cx - 3; x < cx + 4 && first < 0; ++x)
        for (int y = 0; y < 16; ++y)
            if (shot.At(x, y) != 0xFFFFFFu) {
                first = x;
                break;
            }
    EXPECT_GE(first, cx);
    EXPECT_LE(first, cx + 2);
}

// While a smooth scroll moves the view, what is painted is painted where the window shows it: repainted
// halfway, the window still ends with the picture of the final place.
TEST_F(MemoPaintTest, PaintingDuringASmoothScrollDrawsWhereTheWindowIs) {
    TTestClock clock;
    Show();
    Load(NumberedLines(80, "numbered line "));
    Memo->SetScrollTime(300);
    Memo->SetTopLeft(16 * 20, 0, 300);
    ASSERT_TRUE(Memo->Scrolling());
    clock.Advance(60);
    ASSERT_TRUE(Memo->Scrolling());
    Memo->Invalidate();
    Memo->Update();
    clock.Advance(300);
    ASSERT_FALSE(Memo->Scrolling());
    const TImageData arrived = Shot();
    Memo->Invalidate();
    EXPECT_TRUE(GoldenTest::MatchesImage(arrived, Shot(), "memo_smooth_scroll"));
    TExpectedPicture e(Memo);
    for (int k = 0; k * 16 < Memo->GetClientHeight(); ++k)
        e.Line(k, {{"numbered line " + std::to_string(20 + k)}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(arrived, e.Image(), "memo_smooth_scroll_lines"));
}

// Keywords and start/stop runs are drawn in their own styles and colours; a comment opened by typing
// repaints the lines it reaches.
TEST_F(MemoPaintTest, KeywordsAndCommentsShowInTheirColours) {
    Memo->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, TFontStyles{fsBold}, 1, 0, clNone,
                                    clRed);
    Memo->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{fsItalic}, 2, 0, clNone,
                                              clGreen, false);
    Show();
    Load("if x /* if */ y\r\nwhile\r\nz */ w");
    TExpectedPicture e(Memo);
    e.Line(0, {{"if", 1, clRed}, {" x "}, {"/* if */", 2, clGreen}, {" y"}}, LM());
    e.Line(1, {{"while"}}, LM());
    e.Line(2, {{"z */ w"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), e.Image(), "memo_keywords"));

    Memo->setSelStart(Memo->getParsOffset(1));
    Memo->setSelText("/*");
    TExpectedPicture c(Memo);
    c.Line(0, {{"if", 1, clRed}, {" x "}, {"/* if */", 2, clGreen}, {" y"}}, LM());
    c.Line(1, {{"/*while", 2, clGreen}}, LM());
    c.Line(2, {{"z */", 2, clGreen}, {" w"}}, LM());
    EXPECT_TRUE(GoldenTest::MatchesImage(Shot(), c.Image(), "memo_keywords_comment_typed"));
}

} // namespace stylememo_paint_test
