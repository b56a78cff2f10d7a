// The edit's painting and caret geometry: the text drawn at the place its line geometry gives (left,
// right and centred), the selection highlighted as far as the text reaches, greyed disabled text, a tab
// as wide as four blanks and hit before or after it, a password mask, the caret's pixel position, a
// zero-size edit, and painting that leaves the edit's state alone. Expected pixels are drawn in the
// test with the platform's own primitives at the places the geometry rules give.
#include "controls/standard/cledits.h"

#include "controls/foundation/climgfrm.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace cledits_paint_test {

using ControlTest::Rgb;

namespace {

// The edit's client area as the rules draw it: the background colour and each line's text standing on
// the line's bottom at the line's origin, clipped to the text area; Selected (first line, columns) is
// drawn in the highlight colours.
struct TExpectedText {
    std::u16string Line;
    int32_t X = 0; // where the text starts
    int32_t SelFrom = 0, SelTo = 0;
};

GuiTest::TPixels Expected(TCustomClEdit* Edit, const std::vector<TExpectedText>& Lines, TColor Ink,
                          std::optional<uint32_t> Background = std::nullopt) {
    const TRect client = Edit->GetClientRect();
    GdiTest::TMemSurface s(std::max(client.Width(), 1), std::max(client.Height(), 1));
    s.Fill(Background ? *Background : Rgb(Edit->GetColor()));
    const TClEditView& v = Edit->GetView();
    const TRect clip{v.EditRect.Left + v.LeftMargin, v.EditRect.Top, v.EditRect.Right - v.RightMargin,
                     v.EditRect.Bottom};
    const TSelectObject font(s.DC, Edit->GetFont()->GetHandle());
    Windows::SetTextAlign(s.DC, TA_LEFT | TA_BOTTOM);
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TExpectedText& t = Lines[i];
        const int y = v.EditRect.Top + v.TopMargin + int(i + 1) * v.LineHeight;
        auto draw = [&](int From, int To, bool Selected) {
            if (To <= From) return;
            SIZE before{};
            Windows::GetTextExtentPoint32W(s.DC, t.Line.data(), From, &before);
            Windows::SetBkMode(s.DC, Selected ? OPAQUE : TRANSPARENT);
            Windows::SetBkColor(s.DC, Graphics::ColorToRGB(clHighlight));
            Windows::SetTextColor(s.DC, Graphics::ColorToRGB(Selected ? TColor(clHighlightText) : Ink));
            Windows::ExtTextOutW(s.DC, t.X + before.cx, y, ETO_CLIPPED, &clip, t.Line.data() + From,
                                 UINT(To - From), nullptr);
        };
        const int n = int(t.Line.size());
        draw(0, t.SelFrom, false);
        draw(t.SelFrom, t.SelTo, true);
        draw(t.SelTo > t.SelFrom ? t.SelTo : 0, n, false);
    }
    return s.Pixels();
}

// The width of a text in the edit's font, as the platform measures it.
int TextWidth(TCustomClEdit* Edit, const std::u16string& S) {
    GdiTest::TMemSurface s(1, 1);
    const TSelectObject font(s.DC, Edit->GetFont()->GetHandle());
    SIZE size{};
    Windows::GetTextExtentPoint32W(s.DC, S.data(), int(S.size()), &size);
    return int(size.cx);
}

// Everything an edit holds that a paint might change: its state parts, the store's paragraphs with their
// lines and bookkeeping, the undo steps, both kinds of scroll bar and the system caret.
struct TParagraphShot {
    std::u16string Text;
    std::vector<int32_t> Starts;
    int32_t FirstLine = 0;
    bool Stale = false;
    bool operator==(const TParagraphShot&) const = default;
};

struct TActionShot {
    TClActionType Kind = atInsert;
    TPoint Start{}, End{};
    std::u16string Text;
    bool operator==(const TActionShot&) const = default;
};

struct TBarShot {
    int Min = 0, Max = 0;
    UINT Page = 0;
    int Pos = 0;
    bool Visible = false, Enabled = false;
    TRect Bounds{};
    bool operator==(const TBarShot&) const = default;
};

struct TEditSnapshot {
    TClEditOptions Options;
    TClEditView View;
    TClEditSelection Selection;
    TClEditInput Input;
    TClEditLayout Layout;
    TClEditText Text;
    std::vector<TParagraphShot> Paragraphs;
    std::vector<int32_t> Store; // longest paragraph, lines stale
    std::vector<std::string> RTLBreaks;
    std::vector<TActionShot> Undo;
    std::vector<int32_t> UndoList; // limit, locks
    TBarShot WindowVBar, WindowHBar, VBar, HBar;
    TPoint CaretPos{};
};

TBarShot WindowBar(HWND Wnd, int Which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(Wnd, Which, si);
    return TBarShot{si.nMin, si.nMax, si.nPage, si.nPos};
}

TBarShot CustomBar(TClScrollBar* Bar) {
    return TBarShot{Bar->GetMin(),     Bar->GetMax(),     UINT(Bar->GetPage()), Bar->GetPosition(),
                    Bar->GetVisible(), Bar->GetEnabled(), Bar->GetBoundsRect()};
}

TEditSnapshot Snapshot(TCustomClEdit* E) {
    TEditSnapshot s;
    s.Options = E->GetOptions();
    s.View = E->GetView();
    s.Selection = E->GetSelection();
    s.Input = E->GetInput();
    s.Layout = E->GetLayout();
    s.Text = E->GetTextState();
    const TClEditStrings* store = E->GetStrings();
    // Read as the layout left them: nothing here lays the lines out.
    s.Store = {store->GetLongestLength(), store->GetLongestIndex(), store->LinesStale() ? 1 : 0};
    for (int32_t i = 0; i < store->ParagraphCount(); ++i) {
        const TClParagraph* p = store->Paragraph(i);
        s.Paragraphs.push_back(TParagraphShot{p->GetTextStr(), p->Starts(), p->FirstLine, p->Stale()});
    }
    if (!store->LinesStale()) {
        TStringList* breaks = store->GetRTLBreaks();
        for (int32_t i = 0; i < breaks->GetCount(); ++i)
            s.RTLBreaks.push_back(breaks->Get(i));
    }
    const TClActionList* undo = E->GetUndoList();
    for (int32_t i = 0; i < undo->GetCount(); ++i) {
        const TClAction* a = undo->GetAction(i);
        s.Undo.push_back(TActionShot{a->ActionType, a->StartPos, a->EndPos, a->Text});
    }
    s.UndoList = {undo->GetMaxUndo(), undo->GetLockCount()};
    s.WindowVBar = WindowBar(E->GetHandle(), SB_VERT);
    s.WindowHBar = WindowBar(E->GetHandle(), SB_HORZ);
    s.VBar = CustomBar(E->GetVertScrollBar());
    s.HBar = CustomBar(E->GetHorzScrollBar());
    Windows::GetCaretPos(s.CaretPos);
    return s;
}

// The names of the parts of After that differ from Before (empty: none).
std::string Changes(const TEditSnapshot& Before, const TEditSnapshot& After) {
    std::string names;
    auto check = [&](bool Same, const std::string& Name) {
        if (!Same) names += (names.empty() ? "" : ", ") + Name;
    };
    check(Before.Options == After.Options, "options");
    check(Before.View == After.View, "view");
    check(Before.Selection == After.Selection, "selection");
    check(Before.Input == After.Input, "input");
    check(Before.Layout == After.Layout, "layout");
    check(Before.Text == After.Text, "text state");
    check(Before.Paragraphs == After.Paragraphs, "paragraphs");
    check(Before.Store == After.Store, "store");
    check(Before.RTLBreaks == After.RTLBreaks, "right-to-left breaks");
    check(Before.Undo == After.Undo, "undo steps");
    check(Before.UndoList == After.UndoList, "undo list");
    check(Before.WindowVBar == After.WindowVBar, "window's vertical bar");
    check(Before.WindowHBar == After.WindowHBar, "window's horizontal bar");
    check(Before.VBar == After.VBar, "vertical bar");
    check(Before.HBar == After.HBar, "horizontal bar");
    check(Before.CaretPos == After.CaretPos, "system caret");
    return names;
}

} // namespace

// An edit on a form, shown with the focus on another control: the focused edit's caret (inverted on
// the window's image, blinking by the clock) stays out of the pictures unless a test focuses it.
class ClEditFixture : public ControlTest::ControlOnFormTest<TClEdit> {
protected:
    using ControlOnFormTest::ControlOnFormTest;
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Away = Add<TClEdit>(230, 170, 60, 20);
    }
    void Show() {
        FormTest::Show();
        Away->SetFocus();
        Pump();
    }
    TClEdit* Away = nullptr;
};

class ClEditPaint : public ClEditFixture {
protected:
    ClEditPaint() : ClEditFixture(Types::Bounds(10, 10, 160, 60)) {}
    void SetUp() override {
        ClEditFixture::SetUp();
        Control->SetAutoSize(false);
        Control->GetFont()->SetName("Arial");
        Control->GetFont()->SetHeight(-13);
    }
};

TEST_F(ClEditPaint, SingleLineTextStandsWhereItsGeometrySays) {
    Control->SetText(u"Wiki 518");
    Show();
    const TClEditView& v = Control->GetView();
    // The text area is the client area, the text one pixel inside its left edge; one line is centred
    // in it.
    EXPECT_EQ(v.EditRect, Control->GetClientRect());
    EXPECT_EQ(v.LeftMargin, 1);
    EXPECT_EQ(v.LineHeight, 13 + 2);
    EXPECT_EQ(v.TopMargin, (v.EditRect.Height() - v.LineHeight) / 2);
    const GuiTest::TPixels want =
        Expected(Control, {{u"Wiki 518", v.EditRect.Left + v.LeftMargin}}, clWindowText);
    EXPECT_TRUE(
        ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) { return want.At(x, y); }));
}

TEST_F(ClEditPaint, AlignedTextEndsWhereTheRulesSay) {
    const std::u16string text = u"Wiki";
    Control->SetMultiline(true);
    Control->SetText(text);
    Show();
    const TClEditView& v = Control->GetView();
    const int w = TextWidth(Control, text);
    const int right = v.EditRect.Right - v.RightMargin;
    struct Case {
        TAlignment A;
        int X;
    } cases[] = {
        // Right-aligned text ends 2 pixels before the text area's right edge.
        {taRightJustify, right - 2 - w},
        {taCenter, right / 2 - w / 2 + v.LeftMargin},
    };
    for (const Case& c : cases) {
        Control->SetAlignment(c.A);
        const GuiTest::TPixels want = Expected(Control, {{text, c.X}}, clWindowText);
        EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) {
            return want.At(x, y);
        })) << int(c.A);
        EXPECT_EQ(Control->PosFromCaret(4, 0).X, c.X + w);
        EXPECT_EQ(Control->CaretFromPos(TPoint{c.X + 1, v.TopMargin + 2}), (TPoint{0, 0}));
    }
}

// Right-to-left content starts at the right edge: its text ends 2 pixels before the text area's right
// edge, and right alignment puts it at the left; the edit keeps its client edge.
TEST_F(ClEditPaint, RightToLeftTextStartsAtTheRightInsideItsBorder) {
    const std::u16string text = u"Wiki";
    Control->SetRTLContent(true);
    Control->SetText(text);
    Show();
    const int ex = Windows::GetSystemMetrics(SM_CXEDGE), ey = Windows::GetSystemMetrics(SM_CYEDGE);
    EXPECT_EQ(Control->GetClientWidth(), Control->GetWidth() - 2 * ex) << "the client edge";
    EXPECT_EQ(Control->GetClientHeight(), Control->GetHeight() - 2 * ey);
    const TClEditView& v = Control->GetView();
    const int w = TextWidth(Control, text);
    const int right = v.EditRect.Right - v.RightMargin;
    struct Case {
        TAlignment A;
        int X;
    } cases[] = {
        {taLeftJustify, right - 2 - w},
        {taRightJustify, v.EditRect.Left + v.LeftMargin},
    };
    for (const Case& c : cases) {
        Control->SetAlignment(c.A);
        Pump();
        const GuiTest::TPixels want = Expected(Control, {{text, c.X}}, clWindowText);
        EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) {
            return want.At(x, y);
        })) << int(c.A);
        EXPECT_EQ(Control->PosFromCaret(4, 0).X, c.X + w);
    }
}

TEST_F(ClEditPaint, SelectionIsHighlightedWhileFocusedOrNotHidden) {
    Control->SetText(u"Gale warning");
    auto* other = Add<TClEdit>(10, 80, 100, 20);
    Show();
    Control->SetFocus();
    Pump();
    Windows::SendMessage(Control->GetHandle(), EM_SETSEL, 5, 9);
    const TClEditView& v = Control->GetView();
    const int x = v.EditRect.Left + v.LeftMargin;
    GuiTest::TPixels want = Expected(Control, {{u"Gale warning", x, 5, 9}}, clWindowText);
    // The focused edit shows its caret at the selection's start: its columns are left out.
    const int caretX = Control->PosFromCaret(Control->GetCaretX(), 0).X;
    const GuiTest::TPixels focused = ControlTest::Client(Control);
    EXPECT_TRUE(ControlTest::PixelsAre(focused, [&](int px, int py) {
        return px >= caretX - 1 && px <= caretX + 2 ? focused.At(px, py) : want.At(px, py);
    }));
    EXPECT_EQ(focused.At(caretX + 6, v.EditRect.Top + v.TopMargin + v.LineHeight / 2),
              want.At(caretX + 6, v.EditRect.Top + v.TopMargin + v.LineHeight / 2));
    // Unfocused, HideSelection hides it; without HideSelection it stays.
    other->SetFocus();
    Control->Invalidate(); // what painting shows for the focus, whoever repaints on its change
    Pump();
    want = Expected(Control, {{u"Gale warning", x}}, clWindowText);
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control),
                                       [&](int px, int py) { return want.At(px, py); }));
    Control->SetHideSelection(false);
    want = Expected(Control, {{u"Gale warning", x, 5, 9}}, clWindowText);
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control),
                                       [&](int px, int py) { return want.At(px, py); }));
}

TEST_F(ClEditPaint, DisabledTextIsGreyWhenAsked) {
    Control->SetText(u"NNNN");
    Control->SetChangeDisabledText(true);
    Show();
    Control->SetEnabled(false);
    const TClEditView& v = Control->GetView();
    const GuiTest::TPixels want = Expected(Control, {{u"NNNN", v.EditRect.Left + v.LeftMargin}}, clGrayText);
    EXPECT_TRUE(
        ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) { return want.At(x, y); }));
}

// A line holding one tab is four blanks wide: the caret after it stands after them, a hit on the second
// blank puts the caret before the tab, on the fourth after it.
TEST_F(ClEditPaint, TabIsFourBlanksForCaretAndHits) {
    Control->SetText(u"\tx");
    Show();
    const TClEditView& v = Control->GetView();
    const int x0 = v.EditRect.Left + v.LeftMargin, blank = TextWidth(Control, u" ");
    const int y = v.EditRect.Top + v.TopMargin + v.LineHeight / 2;
    EXPECT_EQ(Control->PosFromCaret(1, 0).X, x0 + TextWidth(Control, u"    "));
    EXPECT_EQ(Control->CaretFromPos(TPoint{x0 + blank + blank / 2, y}), (TPoint{0, 0}));
    EXPECT_EQ(Control->CaretFromPos(TPoint{x0 + 3 * blank + blank / 2, y}), (TPoint{1, 0}));
    const GuiTest::TPixels want = Expected(Control, {{u"    x", x0}}, clWindowText);
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control),
                                       [&](int px, int py) { return want.At(px, py); }));
}

TEST_F(ClEditPaint, PasswordMaskDrawsAndMeasuresTheMask) {
    Control->SetPasswordChar(u"*");
    Control->SetText(u"Wm\tq");
    Show();
    const TClEditView& v = Control->GetView();
    const int x0 = v.EditRect.Left + v.LeftMargin;
    EXPECT_EQ(Control->PosFromCaret(3, 0).X, x0 + TextWidth(Control, u"***"));
    const GuiTest::TPixels want = Expected(Control, {{u"****", x0}}, clWindowText);
    EXPECT_TRUE(
        ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) { return want.At(x, y); }));
}

TEST_F(ClEditPaint, CaretPositionOutsideTheViewAndBadLines) {
    Control->SetMultiline(true);
    Control->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix");
    Show();
    const TClEditView& v = Control->GetView();
    // Lines are placed from the text area's top and the top margin.
    EXPECT_EQ(Control->PosFromCaret(0, 1).Y, v.EditRect.Top + v.TopMargin + v.LineHeight);
    EXPECT_EQ(Control->CaretFromPos(TPoint{1, v.EditRect.Top + v.TopMargin + v.LineHeight + 1}).Y, 1);
    // Below the page the caret goes out of view; a line beyond the text is an error.
    ASSERT_LT(v.LinesPerPage, 6);
    EXPECT_GE(Control->PosFromCaret(0, v.LinesPerPage).Y, v.EditRect.Bottom);
    EXPECT_THROW(Control->PosFromCaret(0, 6), EClEditorError);
    // A hit below the text gives the last line, above it the first.
    EXPECT_EQ(Control->CaretFromPos(TPoint{1, 1000}).Y, 5);
    EXPECT_EQ(Control->CaretFromPos(TPoint{1, -50}).Y, 0);
}

TEST_F(ClEditPaint, ZeroSizeEditPaintsAndMeasuresNothing) {
    Control->SetMultiline(true);
    Control->SetText(u"a\r\nb");
    Control->SetBounds(10, 10, 0, 0);
    Show();
    ControlTest::PaintNow(Control);
    EXPECT_EQ(Control->GetView().LinesPerPage, 0);
    EXPECT_EQ(Control->CaretFromPos(TPoint{0, 0}), (TPoint{0, 0}));
    // Without a window nothing is measured.
    TClEdit loose(nullptr);
    EXPECT_EQ(loose.TextSize(u"abc"), TSize{});
    EXPECT_EQ(loose.CharsFitRight(100, u"abc", 0), 0);
}

TEST_F(ClEditPaint, PaintingLeavesTheStateAlone) {
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Control->SetScrollBars(ssVertical);
    Control->SetText(u"A gale warning that wraps over several display lines of this narrow edit\r\nNNNN\r\n"
                     u"\tTabbed line\r\nlast");
    Show();
    TEditSnapshot before = Snapshot(Control);
    const auto changes = [&] { return Changes(before, Snapshot(Control)); };
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, changes));
    Control->SetFocus();
    Windows::SendMessage(Control->GetHandle(), EM_SETSEL, 3, 40);
    Windows::SendMessage(Control->GetHandle(), EM_LINESCROLL, 0, 2);
    Pump();
    before = Snapshot(Control);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, changes));
    Control->SetEnabled(false);
    Pump();
    before = Snapshot(Control);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, changes));
}

// A setter draws nothing inside its call and the loop shows what it changed; a setter, a caret move or a
// text change that a paint reaches is reported, naming the edit.
TEST_F(ClEditPaint, SettersOnlyScheduleAndAreReportedInsideAPaint) {
    Control->SetMultiline(true);
    Control->SetUseCustomScrollBars(false);
    Control->SetScrollBars(ssVertical);
    Control->SetText(u"first line\r\nsecond");
    auto* painting = Add<ControlTest::TChangeInPaint>(220, 10, 40, 40);
    Show();
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetText", [this] { Control->SetText(u"other text"); }},
        {"SetPasswordChar", [this] { Control->SetPasswordChar(u"*"); }},
        {"SetLeftMargin", [this] { Control->SetLeftMargin(6); }},
        {"SetAlignment", [this] { Control->SetAlignment(taRightJustify); }},
        {"SetFlat", [this] { Control->SetFlat(true); }},
        // The window's bar, shown disabled while the text fits, is enabled with the frame the loop draws.
        {"SetText past the height", [this] { Control->SetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Control, c.Change));
    }
    SCROLLINFO bar;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(Windows::GetScrollInfo(Control->GetHandle(), SB_VERT, bar));
    EXPECT_GT(bar.nMax - bar.nMin + 1, int(bar.nPage)) << "the bar scrolls";
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    const TCase inPaint[] = {
        {"SetText", [this] { Control->SetText(u"in a paint"); }},
        {"SetTabSpaces", [this] { Control->SetTabSpaces(2); }},
        {"SetCaretY", [this] { Control->SetCaretY(1); }},
        {"SetSelStart", [this] { Control->SetSelStart(2); }},
        {"OnChange", [this] { Control->Change(); }},
    };
    for (const TCase& c : inPaint) {
        SCOPED_TRACE(c.Call);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Call) + " of TClEdit"));
        EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, std::string(c.Call) + " of TClEdit"));
    }
}

// Every option and behaviour setter of the edit, and its events' setters, reached inside a paint is
// reported by name; so is a change of the modified flag.
TEST_F(ClEditPaint, OptionAndEventSettersInsideAPaintAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    Control->SetMultiline(true);
    auto* painting = Add<ControlTest::TChangeInPaint>(220, 10, 40, 40);
    Show();
    const TNotifyEvent handler = [](TObject*) {};
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(4, 4);
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetWantReturns", [this] { Control->SetWantReturns(!Control->GetWantReturns()); }},
        {"SetWantTabs", [this] { Control->SetWantTabs(!Control->GetWantTabs()); }},
        {"SetHandleDialogKeys", [this] { Control->SetHandleDialogKeys(!Control->GetHandleDialogKeys()); }},
        {"SetReadOnly", [this] { Control->SetReadOnly(!Control->GetReadOnly()); }},
        {"SetAutoSelect", [this] { Control->SetAutoSelect(!Control->GetAutoSelect()); }},
        {"SetNotifyUserChangeOnly",
         [this] { Control->SetNotifyUserChangeOnly(!Control->GetNotifyUserChangeOnly()); }},
        {"SetUseSystemMenu", [this] { Control->SetUseSystemMenu(!Control->GetUseSystemMenu()); }},
        {"SetModified", [this] { Control->SetModified(!Control->GetModified()); }},
        {"SetAlignBottom", [this] { Control->SetAlignBottom(!Control->GetAlignBottom()); }},
        {"SetMaxUndoLevel", [this] { Control->SetMaxUndoLevel(Control->GetMaxUndoLevel() + 1); }},
        {"SetBackground", [&] { Control->SetBackground(picture.get()); }},
        {"SetVertScrollBarStyles",
         [this] { Control->SetVertScrollBarStyles(Control->GetHorzScrollBarStyles()); }},
        {"SetOnChange", [&] { Control->SetOnChange(handler); }},
        {"SetOnSelectionChange", [&] { Control->SetOnSelectionChange(handler); }},
        {"SetOnResize", [&] { Control->SetOnResize(handler); }},
        {"SetOnMouseEnter", [&] { Control->SetOnMouseEnter(handler); }},
        {"SetOnMouseLeave", [&] { Control->SetOnMouseLeave(handler); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Call) + " of TClEdit"));
        // What the setter makes the window do is named after it too.
        EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, std::string(c.Call) + " of TClEdit"));
    }
    // The same value again changes nothing and is not reported.
    const bool readOnly = Control->GetReadOnly();
    EXPECT_EQ(ControlTest::ReportsOfChangeInPaint(painting, [&] { Control->SetReadOnly(readOnly); }),
              std::vector<std::string>{});
}

namespace {

// An edit whose parts are changed as any change of a part schedules the layout (Set with pcLayout): the
// first visible line put past the text, which the layout step brings back onto it.
class TPartChangedEdit : public TClEdit {
public:
    using TClEdit::TClEdit;
    void PutTopLinePastTheText(int32_t Line) {
        FParts.Set(KELVOR_PART(State.View.TopLine), Line, "SetTopLine", pcLayout);
    }
    void ScheduleTheLayout() { ScheduleLayout(); }
};

} // namespace

// The edit has one "layout due": a change of its parts that schedules the layout is laid out by the next
// paint's layout step, as the edit's own ScheduleLayout is, and the layout is no longer due after it.
TEST_F(ClEditPaint, AScheduledLayoutRunsInTheNextPaint) {
    auto* edit = Add<TPartChangedEdit>(10, 60, 150, 60);
    edit->SetMultiline(true);
    edit->SetText(u"one\r\ntwo\r\nthree");
    Show();
    Pump();
    ASSERT_FALSE(edit->GetParts().LayoutDue());
    edit->PutTopLinePastTheText(40);
    EXPECT_TRUE(edit->GetParts().LayoutDue());
    Pump();
    EXPECT_FALSE(edit->GetParts().LayoutDue()) << "the paint's layout step ran";
    EXPECT_EQ(edit->GetTopLine(), 2) << "the first visible line is back on the text";
    edit->ScheduleTheLayout();
    EXPECT_FALSE(edit->GetParts().LayoutDue()) << "the edit's own schedule lays out at once";
}

namespace {

// The edit's visual states: each is set up on a shown edit, and a paint of it changes nothing.
struct TVisualState {
    const char* Name;
    std::function<void(TClEdit* Edit)> Setup;
};

const std::u16string LongLine =
    u"GALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE SOUTHWESTERLY GALE FORCE 8 LATER";

const std::vector<TVisualState>& VisualStates() {
    static const std::vector<TVisualState> states = {
        {"single_line", [](TClEdit* E) { E->SetText(u"Wiki 518"); }},
        {"wrapped_with_bar_scrolled_and_selected",
         [](TClEdit* E) {
             E->SetMultiline(true);
             E->SetWordWrap(true);
             E->SetScrollBars(ssVertical);
             E->SetText(LongLine + u"\r\nNNNN\r\n\tTabbed line\r\n" + LongLine);
             E->SetFocus();
             E->Perform(EM_SETSEL, 3, 60);
             E->Perform(EM_LINESCROLL, 0, 2);
         }},
        {"long_line_scrolled_sideways",
         [](TClEdit* E) {
             E->SetMultiline(true);
             E->SetScrollBars(ssBoth);
             E->SetUseCustomScrollBars(false);
             E->SetText(u"short\r\n" + LongLine);
             E->SetFocus();
             E->SetSelStart(int32_t(7 + LongLine.size()));
         }},
        {"password_right_aligned",
         [](TClEdit* E) {
             E->SetPasswordChar(u"*");
             E->SetAlignment(taRightJustify);
             E->SetText(u"secret\tword");
         }},
        {"grey_when_disabled",
         [](TClEdit* E) {
             E->SetMultiline(true);
             E->SetChangeDisabledText(true);
             E->SetText(u"one\r\ntwo \xD83D\xDE00");
             E->SetEnabled(false);
         }},
        {"flat_centred_wrapped",
         [](TClEdit* E) {
             E->SetMultiline(true);
             E->SetFlat(true);
             E->SetAlignment(taCenter);
             E->SetText(LongLine);
         }},
        {"right_to_left_wrapped",
         [](TClEdit* E) {
             E->SetMultiline(true);
             E->SetWordWrap(true);
             E->SetRTLContent(true);
             E->SetText(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD " + LongLine);
         }},
    };
    return states;
}

class ClEditPaintReadsOnly : public ClEditPaint, public ::testing::WithParamInterface<size_t> {};

} // namespace

// After a visual state is shown, a paint of the whole window changes nothing of the edit's state,
// raises no event and leaves nothing invalid.
TEST_P(ClEditPaintReadsOnly, APaintChangesNothing) {
    const TVisualState& state = VisualStates()[GetParam()];
    SCOPED_TRACE(state.Name);
    Show();
    state.Setup(Control);
    Pump();
    int events = 0;
    auto count = [&](TObject*) { ++events; };
    Control->SetOnChange(count);
    Control->SetOnSelectionChange(count);
    Control->SetOnResize(count);
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
    const TEditSnapshot before = Snapshot(Control);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, [&] { return Changes(before, Snapshot(Control)); }));
    TRect left;
    EXPECT_FALSE(Windows::GetUpdateRect(Control->GetHandle(), &left, false)) << "the paint invalidated";
    EXPECT_EQ(events, 0);
}

INSTANTIATE_TEST_SUITE_P(VisualStates, ClEditPaintReadsOnly,
                         ::testing::Range<size_t>(0, VisualStates().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             return std::string(VisualStates()[Info.param].Name);
                         });

// A transparent edit shows its parent's colour behind the text.
class ClEditOverParent : public ClEditFixture {
protected:
    ClEditOverParent()
        : ClEditFixture(Types::Bounds(10, 10, 160, 40), Types::Bounds(40, 40, 300, 200), TColor(0x3366CC)) {}
};

TEST_F(ClEditOverParent, TransparentEditShowsTheParent) {
    Control->SetAutoSize(false);
    Control->GetFont()->SetName("Arial");
    Control->GetFont()->SetHeight(-13);
    Control->SetTransparent(true);
    Control->SetText(u"NAVTEX");
    Show();
    const TClEditView& v = Control->GetView();
    const GuiTest::TPixels want =
        Expected(Control, {{u"NAVTEX", v.EditRect.Left + v.LeftMargin}}, clWindowText, Rgb(TColor(0x3366CC)));
    EXPECT_TRUE(
        ControlTest::PixelsAre(ControlTest::Client(Control), [&](int x, int y) { return want.At(x, y); }));
}

// The flat border is the library's flat frame over the whole window, of the active kind while focused
// and of the inactive kind otherwise.
TEST_F(ClEditPaint, FlatBorderIsTheLibraryFrame) {
    Control->SetFlat(true);
    Control->SetActiveBorderType(fbtColorLineBorder);
    Control->SetLineBorderActiveColor(clRed);
    Control->SetInactiveBorderType(fbtLineBorder);
    Control->SetText(u"flat");
    auto* other = Add<TClEdit>(10, 80, 100, 20);
    Show();
    Control->SetFocus();
    Pump();
    const int w = Control->GetWidth(), h = Control->GetHeight();
    auto expectRing = [&](TClFlatBorderType Kind, TColor Line, bool Active) {
        GdiTest::TMemSurface s(w, h);
        s.Fill(Rgb(Control->GetColor()));
        Clvclutils::DrawFlatFrameEx2(s.DC, TRect{0, 0, w, h}, Line, Control->GetColor(), Active, true,
                                     Clvclutils::AllBorderSides, Kind);
        const GuiTest::TPixels got = ControlTest::Window(Control);
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(got.At(x, 0), s.At(x, 0)) << Kind << " x " << x;
            EXPECT_EQ(got.At(x, h - 1), s.At(x, h - 1)) << Kind << " x " << x;
        }
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(got.At(0, y), s.At(0, y)) << Kind << " y " << y;
            EXPECT_EQ(got.At(w - 1, y), s.At(w - 1, y)) << Kind << " y " << y;
        }
    };
    ASSERT_TRUE(Control->IsActive());
    expectRing(fbtColorLineBorder, clRed, true);
    other->SetFocus();
    Control->Invalidate(); // what painting shows for the focus, whoever repaints on its change
    Pump();
    ASSERT_FALSE(Control->IsActive());
    expectRing(fbtLineBorder, clBlack, false);
}

// With both custom bars the square between them takes the vertical bar's colour.
TEST_F(ClEditPaint, CornerBetweenCustomBars) {
    Control->SetMultiline(true);
    Control->SetScrollBars(ssBoth);
    Control->GetVertScrollBarStyles()->SetColor(clLime);
    Control->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
    Show();
    TClScrollBar* v = Control->GetVertScrollBar();
    TClScrollBar* hb = Control->GetHorzScrollBar();
    ASSERT_TRUE(v->GetVisible());
    ASSERT_TRUE(hb->GetVisible());
    const TRect corner{v->GetLeft(), hb->GetTop(), Control->GetClientWidth(), Control->GetClientHeight()};
    EXPECT_FALSE(Types::IsRectEmpty(corner));
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(Control), corner, Rgb(clLime)));
}

// Every side in BorderSides keeps an edge, every other side gives it to the client area; a flat
// single-line edit draws its frame inside the client area, which is then the whole window.
TEST_F(ClEditPaint, ClientAreaForBorderSidesFlatAndNot) {
    Control->SetBounds(10, 10, 104, 54);
    Show();
    const int ex = Windows::GetSystemMetrics(SM_CXEDGE), ey = Windows::GetSystemMetrics(SM_CYEDGE);
    auto clientInWindow = [this] {
        TRect w;
        Windows::GetWindowRect(Control->GetHandle(), w);
        const TPoint o = Control->ClientToScreen(TPoint{0, 0});
        return Types::Bounds(o.X - w.Left, o.Y - w.Top, Control->GetClientWidth(),
                             Control->GetClientHeight());
    };
    for (bool multi : {false, true})
        for (bool flat : {false, true}) {
            Control->SetMultiline(multi);
            Control->SetFlat(flat);
            for (int bits = 0; bits < 16; bits += 5) {
                TClBorderSides sides;
                if (bits & 1) sides.Include(ebsLeft);
                if (bits & 2) sides.Include(ebsRight);
                if (bits & 4) sides.Include(ebsTop);
                if (bits & 8) sides.Include(ebsBottom);
                Control->SetBorderSides(sides);
                Control->RecreateWnd();
                Pump();
                const TRect want =
                    flat && !multi ? TRect{0, 0, 104, 54}
                                   : TRect{sides.Contains(ebsLeft) ? ex : 0, sides.Contains(ebsTop) ? ey : 0,
                                           104 - (sides.Contains(ebsRight) ? ex : 0),
                                           54 - (sides.Contains(ebsBottom) ? ey : 0)};
                EXPECT_EQ(clientInWindow(), want)
                    << "multi " << multi << " flat " << flat << " sides " << bits;
                // The text area follows the client area.
                EXPECT_EQ(Control->GetEditRect().Right, want.Width());
            }
        }
}

// A multi-line flat edit's standard bars look by FlatFocusedScrollBars while its border is active, by
// the focus or by the mouse alone: a change of the option then schedules the frame.
TEST_F(ClEditPaint, FlatFocusedBarsFollowTheFocusAndTheMouse) {
    Control->SetMultiline(true);
    Control->SetFlat(true);
    Control->SetUseCustomScrollBars(false);
    Show();
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "under the mouse");
        if (focused) {
            Control->SetFocus();
        } else {
            Away->SetFocus();
            Control->Perform(CM_MOUSEENTER, 0, 0);
        }
        Pump();
        ASSERT_TRUE(Control->IsActive());
        ASSERT_EQ(Control->Focused(), focused);
        const bool flatBars = !Control->GetOptions().Border.FlatFocusedScrollBars;
        EXPECT_TRUE(
            ControlTest::SchedulesFrame(Control, [&] { Control->SetFlatFocusedScrollBars(flatBars); }));
    }
}

// With visual styles the frame is the "EDIT" theme's background (part 0) and the erase draws its edit
// part (1) in the state of the edit: normal, focused, disabled or read-only.
class ClEditThemed : public ClThemes::TThemedFormTest {
protected:
    void SetUp() override {
        TThemedFormTest::SetUp();
        Edit = new TClEdit(Form);
        Edit->SetParent(Form);
        Edit->SetAutoSize(false);
        Edit->SetBounds(20, 10, 104, 30);
    }
    bool Drew(const std::string& Call) {
        const auto& c = ClThemes::Log().Calls;
        return std::find(c.begin(), c.end(), Call) != c.end();
    }
    TClEdit* Edit = nullptr;
};

TEST_F(ClEditThemed, FrameAndEraseComeFromTheEditTheme) {
    Edit->SetFlat(true);
    Edit->SetText(u"themed");
    auto* other = new TClEdit(Form);
    other->SetParent(Form);
    other->SetBounds(20, 60, 100, 20);
    GuiTest::ShowAndPaint(Form);
    GuiTest::PumpUntilIdle();
    ExpectEditThemeFrame(Edit);
    EXPECT_TRUE(Drew("background 1 5") || Drew("background 1 1"));
    struct Case {
        std::function<void()> Change;
        const char* Call;
    } cases[] = {
        {[&] { Edit->SetFocus(); }, "background 1 5"},
        {[&] {
             other->SetFocus();
             Edit->SetReadOnly(true);
         },
         "background 1 6"},
        {[&] { Edit->SetEnabled(false); }, "background 1 4"},
    };
    for (const Case& c : cases) {
        ClThemes::Log().Calls.clear();
        c.Change();
        Windows::RedrawWindow(Edit->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(Drew(c.Call)) << c.Call;
    }
}

// Behind the text: the tiled picture from the client origin, or the image form's picture at the edit's
// place in the form; an image form of a plain colour leaves the edit's colour.
class ClEditBackground : public ClEditFixture {
protected:
    ClEditBackground() : ClEditFixture(Types::Bounds(20, 10, 100, 50)) {}
    void SetUp() override {
        ClEditFixture::SetUp();
        Control->SetBorderStyle(bsNone);
        Control->SetAutoSize(false);
        Control->SetMultiline(true);
    }
};

TEST_F(ClEditBackground, TiledPictureFromTheClientOrigin) {
    auto tile = ClDraw::MakeBitmap(16, 16);
    Control->SetBackground(tile.get());
    Control->SetUseBackground(true);
    Show();
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control),
                                       [](int x, int y) { return ClDraw::Pattern(x % 16, y % 16); }));
}

TEST_F(ClEditBackground, ImageFormPictureShowsThrough) {
    auto* imageForm = new TClImageForm(Form);
    auto tile = ClDraw::MakeBitmap(16, 16);
    imageForm->SetBackground(tile.get());
    imageForm->SetBackgroundType(bgtTileBitmap);
    Control->SetImageForm(imageForm);
    Show();
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(Control), [](int x, int y) {
        return ClDraw::Pattern((x + 20) % 16, (y + 10) % 16);
    }));
    Control->SetColor(clBlue);
    imageForm->SetBackgroundType(bgtColorFill);
    Control->Invalidate();
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(Control), TRect{0, 0, 100, 50}, Rgb(clBlue)));
    delete imageForm;
    EXPECT_EQ(Control->GetImageForm(), nullptr);
}

} // namespace cledits_paint_test
