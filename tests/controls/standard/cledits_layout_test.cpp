// The edit's scrolling and layout: wheel notches by the desktop's setting, the window's scroll codes,
// the custom bars' ranges, keeping the caret's column in view on a long line, word wrap holding the
// column at 0, the text area and the centred single line, the automatic height of a single-line edit,
// and ScrollBars on a single-line edit.
#include "controls/standard/cledits.h"

#include "platform/rtl/scopeguard.h"
#include "tests/support/controltest.h"

#include <string>

namespace cledits_layout_test {

namespace {

std::u16string Lines(int N) {
    std::u16string s;
    for (int i = 0; i < N; ++i) {
        if (i > 0) s += u"\r\n";
        s += u"line " + std::u16string(1, char16_t(u'A' + i % 26));
    }
    return s;
}

// Puts the desktop's wheel setting back at the end of a test.
class TWheelLines {
public:
    explicit TWheelLines(int Lines) : FOld(GuiTest::DesktopWheelScrollLines()) {
        GuiTest::SetDesktopWheelScrollLines(Lines);
    }
    ~TWheelLines() { GuiTest::SetDesktopWheelScrollLines(FOld); }

private:
    int FOld;
};

} // namespace

class ClEditLayout : public ControlTest::ControlOnFormTest<TClEdit> {
protected:
    ClEditLayout() : ControlOnFormTest(Types::Bounds(10, 10, 160, 90)) {}
    void MultiLine(int N) {
        Control->SetMultiline(true);
        Control->SetScrollBars(ssVertical);
        Control->SetText(Lines(N));
    }
    void Wheel(int Delta) {
        Windows::SendMessage(Control->GetHandle(), WM_MOUSEWHEEL,
                             WPARAM(uint32_t(uint16_t(int16_t(Delta))) << 16), 0);
    }
    void VScroll(int Code, int Pos = 0) {
        Windows::SendMessage(Control->GetHandle(), WM_VSCROLL, WPARAM(Code | (Pos << 16)), 0);
    }
};

TEST_F(ClEditLayout, WheelNotchesScrollByTheDesktopSetting) {
    MultiLine(40);
    Show();
    {
        const TWheelLines three(3);
        for (int i = 0; i < 3; ++i)
            Wheel(-120);
        EXPECT_EQ(Control->GetTopLine(), 9);
        Wheel(3 * 120);
        EXPECT_EQ(Control->GetTopLine(), 0);
        Wheel(-3 * 120);
        EXPECT_EQ(Control->GetTopLine(), 9);
        // The custom bar follows.
        EXPECT_EQ(Control->GetVertScrollBar()->GetPosition(), 9);
    }
    {
        const TWheelLines one(1);
        Wheel(-120);
        EXPECT_EQ(Control->GetTopLine(), 10);
    }
    // Far past the end the last page shows.
    const TWheelLines three(3);
    Wheel(-100 * 120);
    EXPECT_EQ(Control->GetTopLine(), 40 - Control->GetLinesPerPage());
    Wheel(100 * 120);
    EXPECT_EQ(Control->GetTopLine(), 0);
}

TEST_F(ClEditLayout, WindowScrollCodes) {
    MultiLine(30);
    Show();
    const int page = Control->GetLinesPerPage();
    ASSERT_GT(page, 1);
    struct Step {
        int Code, Pos, Top;
    } steps[] = {
        {SB_LINEDOWN, 0, 1},      {SB_PAGEDOWN, 0, 1 + page},
        {SB_LINEUP, 0, page},     {SB_PAGEUP, 0, 0},
        {SB_THUMBTRACK, 12, 12},  {SB_BOTTOM, 0, 30 - page},
        {SB_TOP, 0, 0},           {SB_ENDSCROLL, 0, 0},
        {SB_THUMBPOSITION, 5, 5}, {SB_PAGEUP, 0, std::max(0, 5 - page)},
        {SB_TOP, 0, 0},           {SB_LINEUP, 0, 0},
    };
    for (const Step& s : steps) {
        VScroll(s.Code, s.Pos);
        EXPECT_EQ(Control->GetTopLine(), s.Top) << s.Code;
    }
    // EM_SCROLL goes the same way; EM_LINESCROLL moves by lines.
    Windows::SendMessage(Control->GetHandle(), EM_SCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Control->GetTopLine(), page);
    Windows::SendMessage(Control->GetHandle(), EM_LINESCROLL, 0, -1);
    EXPECT_EQ(Control->GetTopLine(), page - 1);
    EXPECT_EQ(Windows::SendMessage(Control->GetHandle(), EM_GETFIRSTVISIBLELINE, 0, 0), page - 1);
}

TEST_F(ClEditLayout, CustomVerticalBarRange) {
    MultiLine(3);
    Show();
    TClScrollBar* bar = Control->GetVertScrollBar();
    // Fewer lines than fit: the bar shows, disabled.
    EXPECT_TRUE(bar->GetVisible());
    EXPECT_FALSE(bar->GetEnabled());
    Control->SetText(Lines(25));
    EXPECT_TRUE(bar->GetEnabled());
    EXPECT_EQ(bar->GetMax(), 24);
    EXPECT_EQ(bar->GetPage(), Control->GetLinesPerPage());
    // The bar stands at the client's right edge; the text area ends before it.
    EXPECT_EQ(bar->GetLeft() + bar->GetWidth(), Control->GetClientWidth());
    EXPECT_EQ(Control->GetEditRect().Right, Control->GetClientWidth() - bar->GetWidth());
    // Its own scrolling moves the text.
    int32_t pos = 7;
    bool change = false;
    bar->GetOnScroll()(bar, escPosition, pos, change);
    EXPECT_EQ(Control->GetTopLine(), 7);
}

// Typing past the right edge of a long single line scrolls so that three quarters of the width show
// text before the caret; going back to column 0 scrolls back.
TEST_F(ClEditLayout, CaretPastTheRightEdgeLeavesThreeQuartersBeforeIt) {
    const std::u16string text =
        u"GALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE SOUTHWESTERLY GALE FORCE 8";
    Control->SetText(text);
    Show();
    const TClEditView& v = Control->GetView();
    const int avail = v.EditRect.Right - v.RightMargin - v.EditRect.Left - v.LeftMargin;
    const int end = int(text.size());
    Control->SetCaretX(end);
    EXPECT_EQ(Control->GetLeftChar(), end - Control->CharsFitLeft(avail / 4 * 3, text, end));
    EXPECT_GT(Control->GetLeftChar(), 0);
    // The caret stands inside the text area.
    const int x = Control->PosFromCaret(end, 0).X;
    EXPECT_GT(x, v.EditRect.Left + avail / 2);
    EXPECT_LE(x, v.EditRect.Right - v.RightMargin);
    Control->SetCaretX(0);
    EXPECT_EQ(Control->GetLeftChar(), 0);
}

TEST_F(ClEditLayout, WordWrapKeepsTheFirstColumn) {
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Control->SetText(u"GALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE SOUTHWESTERLY GALE FORCE 8");
    Show();
    EXPECT_GT(Control->GetLinesCount(), 1);
    Control->SetCaretXY(TPoint{5, 1});
    Control->SetLeftChar(3);
    EXPECT_EQ(Control->GetLeftChar(), 0);
    Windows::SendMessage(Control->GetHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Control->GetLeftChar(), 0);
}

// With the window's own measurer, a word wider than the line is cut where the next character would no
// longer fit, and a surrogate pair at that point goes whole to the next line.
TEST_F(ClEditLayout, AWordWiderThanTheLineIsCutAtTheFitPoint) {
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Show();
    const TRect& r = Control->GetEditRect();
    const int32_t avail = r.Right - Control->GetRightMargin() - r.Left - Control->GetLeftMargin();
    const std::u16string face = u"\xD83D\xDE00";
    ASSERT_GT(Control->TextSize(face).cx, 0);
    const std::u16string cases[] = {std::u16string(60, u'm') + u" end", u"m" + [&] {
                                        std::u16string s;
                                        for (int i = 0; i < 30; ++i)
                                            s += face;
                                        return s;
                                    }()};
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(std::string(text.begin(), text.begin() + 8));
        Control->SetText(text);
        TClEditStrings* s = Control->GetStrings();
        ASSERT_GT(s->GetParaCount(), 1);
        std::u16string joined;
        for (int32_t i = 0; i < s->GetParaCount(); ++i) {
            const std::u16string line = s->GetParaString(i);
            ASSERT_FALSE(line.empty());
            EXPECT_FALSE(Cledits::IsLowSurrogate(line.front())) << "line " << i;
            EXPECT_FALSE(Cledits::IsHighSurrogate(line.back())) << "line " << i;
            joined += line;
            if (i + 1 == s->GetParaCount() || line.back() == u' ') continue;
            // A cut inside the word: the line fits, one more character would not.
            const std::u16string next = s->GetParaString(i + 1);
            const size_t step = Cledits::IsHighSurrogate(next.front()) ? 2 : 1;
            EXPECT_LE(Control->TextSize(line).cx, avail) << "line " << i;
            EXPECT_GT(Control->TextSize(line + next.substr(0, step)).cx, avail) << "line " << i;
        }
        EXPECT_EQ(joined, text);
        EXPECT_NO_THROW(s->CheckInvariants());
    }
}

// Over a custom bar the mouse shows the bar's cursor, over the text the edit's own.
TEST_F(ClEditLayout, TheCursorOverACustomBarIsTheBars) {
    MultiLine(40);
    Show();
    TClScrollBar* bar = Control->GetVertScrollBar();
    ASSERT_TRUE(bar->GetVisible());
    bar->SetCursor(crHandPoint);
    const struct {
        TPoint At;
        TCursor Cursor;
    } cases[] = {
        {TPoint{bar->GetLeft() + bar->GetWidth() / 2, bar->GetTop() + bar->GetHeight() / 2}, crHandPoint},
        {TPoint{Control->GetEditRect().Left + 5, Control->GetEditRect().Top + 5}, crIBeam},
    };
    // The mouse goes back where it was, or later tests would find it over their controls.
    TPoint old;
    Windows::GetCursorPos(old);
    const TScopeExit restore([&old] { Windows::SetCursorPos(old.X, old.Y); });
    for (const auto& c : cases) {
        const TPoint screen = Control->ClientToScreen(c.At);
        Windows::SetCursorPos(screen.X, screen.Y);
        Windows::SendMessage(Control->GetHandle(), WM_SETCURSOR, WPARAM(Control->GetHandle()),
                             LPARAM(HTCLIENT | (WM_MOUSEMOVE << 16)));
        EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(c.Cursor)) << c.Cursor;
    }
}

TEST_F(ClEditLayout, AutoSizedSingleLineIsFontHeightPlusItsBorder) {
    Control->GetFont()->SetHeight(-16);
    Show();
    TEXTMETRICW tm{};
    {
        const TClientDC screen(nullptr);
        const TSelectObject font(screen.Get(), Control->GetFont()->GetHandle());
        Windows::GetTextMetricsW(screen.Get(), &tm);
    }
    EXPECT_EQ(Control->GetHeight(), tm.tmHeight + 4 * Windows::GetSystemMetrics(SM_CYEDGE));
    // The line is centred in the text area.
    const TClEditView& v = Control->GetView();
    EXPECT_EQ(v.TopMargin, (v.EditRect.Height() - v.LineHeight) / 2);
    EXPECT_TRUE(Control->GetControlStyle().Contains(csFixedHeight));
    Control->SetCtl3D(false);
    Control->SetHeight(50);
    Pump();
    EXPECT_EQ(Control->GetHeight(), tm.tmHeight + 6 * Windows::GetSystemMetrics(SM_CYBORDER));
}

TEST_F(ClEditLayout, ScrollBarsStayOffOnASingleLine) {
    Control->SetScrollBars(ssBoth);
    EXPECT_EQ(Control->GetScrollBars(), ssNone);
    Control->SetMultiline(true);
    Control->SetScrollBars(ssBoth);
    EXPECT_EQ(Control->GetScrollBars(), ssBoth);
}

TEST_F(ClEditLayout, TextAreaFromEditRectMessages) {
    MultiLine(10);
    Show();
    const TRect r{4, 6, 100, 66};
    Windows::SendMessage(Control->GetHandle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Control->GetEditRect(), r);
    const TClEditView& v = Control->GetView();
    EXPECT_EQ(v.LinesPerPage, (r.Height() - v.TopMargin) / v.LineHeight);
    EXPECT_EQ(Control->PosFromCaret(0, 0), (TPoint{r.Left + v.LeftMargin, r.Top + v.TopMargin}));
}

// Without word wrap the horizontal range is the longest paragraph; a page is what fits less four.
TEST_F(ClEditLayout, HorizontalRangeAndColumns) {
    const std::u16string longLine =
        u"GALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE SOUTHWESTERLY GALE FORCE 8";
    Control->SetMultiline(true);
    Control->SetScrollBars(ssHorizontal);
    Control->SetText(u"short\r\n" + longLine);
    Show();
    TClScrollBar* bar = Control->GetHorzScrollBar();
    ASSERT_TRUE(bar->GetVisible());
    EXPECT_TRUE(bar->GetEnabled());
    const TClEditView& v = Control->GetView();
    const int avail = v.EditRect.Right - v.RightMargin - v.EditRect.Left - v.LeftMargin;
    EXPECT_EQ(bar->GetMax(), int(longLine.size()));
    EXPECT_EQ(bar->GetPage(), Control->CharsFitRight(avail, longLine, 0) - 4);
    // The text area ends above the bar.
    EXPECT_EQ(Control->GetEditRect().Bottom, Control->GetClientHeight() - bar->GetHeight());
    Windows::SendMessage(Control->GetHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Control->GetLeftChar(), 5);
    EXPECT_EQ(Control->PosFromCaret(5, 1).X, v.EditRect.Left + v.LeftMargin);
    EXPECT_EQ(Control->PosFromCaret(4, 1).X, -2);
    Windows::SendMessage(Control->GetHandle(), WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(Control->GetLeftChar(), 0);
    // Short text: nothing to scroll, the bar disabled.
    Control->SetText(u"short");
    EXPECT_FALSE(bar->GetEnabled());
}

// The custom bar that appears with the window takes its width from the text area, and the text wraps in
// what is left: every display line fits, so none is cut short when drawn.
TEST_F(ClEditLayout, WrappingFollowsTheWidthTheBarLeaves) {
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Control->SetScrollBars(ssVertical);
    Control->SetText(u"SEA STATE ROUGH OR VERY ROUGH, OCCASIONALLY HIGH LATER.\r\n"
                     u"VISIBILITY GOOD, OCCASIONALLY POOR IN SHOWERS. ICING NOT EXPECTED.");
    Show();
    for (int width : {160, 150, 151, 90}) {
        Control->SetWidth(width); // 160: as shown
        TClScrollBar* bar = Control->GetVertScrollBar();
        ASSERT_TRUE(bar->GetVisible());
        const TRect& r = Control->GetEditRect();
        EXPECT_EQ(r.Right, bar->GetLeft()) << width;
        const int32_t avail = r.Right - Control->GetRightMargin() - r.Left - Control->GetLeftMargin();
        TClEditStrings* s = Control->GetStrings();
        for (int32_t i = 0; i < s->GetParaCount(); ++i)
            EXPECT_LE(Control->TextSize(s->GetParaString(i)).cx, avail) << width << " line " << i;
    }
}

// A text area the program sets (left of it a gap) is the width the text wraps in, as it is drawn.
TEST_F(ClEditLayout, WrappingKeepsToATextAreaTheProgramSets) {
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Show();
    const TRect area{40, 0, 150, 80};
    Control->Perform(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // The last line alone is wider than the area but narrower than the area's right edge.
    Control->SetText(u"SEA STATE ROUGH, OCCASIONALLY HIGHER");
    TClEditStrings* s = Control->GetStrings();
    auto linesFit = [&](const char* What) {
        const int32_t avail = area.Right - Control->GetRightMargin() - area.Left - Control->GetLeftMargin();
        ASSERT_GT(s->GetParaCount(), 1) << What;
        for (int32_t i = 0; i < s->GetParaCount(); ++i)
            EXPECT_LE(Control->TextSize(s->GetParaString(i)).cx, avail) << What << " line " << i;
    };
    linesFit("text area");
    // A margin set later narrows the width as well.
    Control->SetLeftMargin(20);
    linesFit("left margin");
    Control->SetLeftMargin(1);
    Control->SetRightMargin(20);
    linesFit("right margin");
}

} // namespace cledits_layout_test
