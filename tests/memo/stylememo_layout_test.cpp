// The memo's one layout step: painting only reads (the memo's whole state is the same before and after a
// WM_PAINT of every visual state, and a paint raises no event and invalidates nothing), setters that
// change the layout repaint what they changed, and the layout after a setter or a load is the layout a
// full reformat gives.
#include "platform/gui/paintcheck.h"
#include "tests/memo/memo_control_fixture.h"
#include "tests/memo/memo_fixtures.h"
#include "tests/support/controltest.h"
#include "tests/support/goldentest.h"

#include "platform/gui/gdi.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace stylememo_layout_test {

using namespace MemoTest;
using Goldenimage::TImageData;

namespace {

// The memo's parts are written through their routes only: a write in place to any of them does not
// compile.
template <typename TParts>
concept WritableInPlace = requires(TParts& p) { p.Options().Look.RightLinePos = 1; } ||
                          requires(TParts& p) { p.State().Sel.Length = 1; } ||
                          requires(TParts& p) { p.Layout().FontMeasures = {}; } ||
                          requires(TParts& p) { p.Events().OnChange = TNotifyEvent(); };
static_assert(!WritableInPlace<TStyleMemoParts>, "the memo's parts can be written around the parts' routes");

// One paragraph as the store keeps it.
struct TParRecord {
    std::string Text;
    int32_t StartPos = 0;
    int32_t FirstLine = 0;
    TParStates States;
    TBlockStates Blocks;
    std::vector<LineInfo> Lines;
    TDynInfoArray Runs;
    DynInfoRec StartRun;
    bool operator==(const TParRecord&) const = default;
};

// The rules' pass as the memo keeps it (its navigators by identity).
struct TScanRecord {
    std::string Raw;
    std::string Up;
    int32_t Par = 0;
    int32_t Len = 0;
    std::vector<const void*> Navs;
    bool operator==(const TScanRecord&) const = default;
};

struct TBarState {
    int Min = 0;
    int Max = 0;
    UINT Page = 0;
    int Pos = 0;
    bool operator==(const TBarState&) const = default;
};

// Everything a memo holds that a paint might change: the model's and the control's state parts, the
// paragraphs with their lines and runs, the store's bookkeeping, every navigator's position, the scroll
// bars and the caret. The objects the memo owns are compared as which they are (and the line bitmap by
// its size: painting draws into it); the message being handled (TStyleMemoDispatch::Copy) is the
// paint's own message, so only the nesting counts; the event handlers are functions, and the test
// counts their calls instead.
struct TMemoSnapshot {
    TpmFormatSettings Format;
    TpmMetrics Metrics;
    TpmViewport Viewport;
    TpmWidest Widest;
    TStyleMemoSelection Selection;
    TStyleMemoCaret Caret;
    TStyleMemoUndo Undo;
    TStyleMemoEdit Edit;
    TStyleMemoKeys Keys;
    TStyleMemoView View;
    TStyleMemoAnimation Animation;
    TStyleMemoMouse Mouse;
    TStyleMemoFontMeasures FontMeasures;
    TStyleMemoLook Look;
    TStyleMemoSettings Settings;
    TStyleMemoNavs Navs;
    std::vector<const void*> Objects;
    TSize Offscreen;
    TStyleMemoObservers Observers;
    TScanRecord Scan;
    TStyleMemoUpperCache UpperCache;
    int32_t DispatchDepth = 0;
    std::vector<int64_t> Progress; // interval, last report, whether a handler asks for reports
    int32_t UpdateCount = 0;
    std::vector<int32_t> Store;
    std::vector<TParRecord> Pars;
    std::vector<int32_t> Navigators;
    TBarState VBar;
    TBarState HBar;
    TPoint CaretPos;
};

TBarState Bar(HWND Wnd, int Which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(Wnd, Which, si);
    return TBarState{si.nMin, si.nMax, si.nPage, si.nPos};
}

TMemoSnapshot Snapshot(TStyleMemo* M) {
    TMemoSnapshot s;
    const TStyleMemoObjects& objects = M->GetObjects();
    s.Objects = {objects.BackgroundBmp.get(), objects.EndOfTextMark.get(), objects.RightLinePen.get(),
                 objects.SpecUnderline.get(), objects.AltFont.get(),       objects.LinesList.get(),
                 objects.ParaStrings.get(),   objects.Lines.get(),         objects.Offscreen.get(),
                 objects.Keywords.get(),      objects.StartStopKeys.get(), objects.Highlighter,
                 objects.ScreenCanvas.get(),  objects.ForeignCanvas.get(), objects.FormatThread,
                 objects.InternalPopup,       objects.CollapseHandler,     objects.CollapseIntf};
    s.Offscreen = TSize{objects.Offscreen->GetWidth(), objects.Offscreen->GetHeight()};
    s.Observers = M->GetObservers();
    const TStyleMemoScan& scan = M->GetScan();
    s.Scan = TScanRecord{scan.Raw, scan.Up, scan.Par, scan.Len, {}};
    for (const auto& n : scan.Navs)
        s.Scan.Navs.push_back(n.get());
    s.UpperCache = M->GetUpperCache();
    s.DispatchDepth = M->GetDispatch().Depth;
    const TpmProgress& progress = M->GetProgress();
    s.Progress = {progress.Interval, progress.Last, progress.OnProgress ? 1 : 0};
    s.UpdateCount = M->GetUpdateCount();
    s.Navs = M->GetNavs();
    s.Format = M->GetFormatSettings();
    s.Metrics = M->GetMetrics();
    s.Viewport = M->GetViewport();
    s.Widest = M->GetWidest();
    s.Selection = M->GetSelectionState();
    s.Caret = M->GetCaretState();
    s.Undo = M->GetUndoState();
    s.Edit = M->GetEditState();
    s.Keys = M->GetKeyState();
    s.View = M->GetViewState();
    s.Animation = M->GetAnimation();
    s.Mouse = M->GetMouseState();
    s.FontMeasures = M->GetFontMeasures();
    s.Look = M->GetLook();
    s.Settings = M->GetSettings();
    const TParagraphsList* p = M->GetParagraphs();
    s.Store = {p->CharCount,  p->TotalLines,   p->VisibleLines, p->ModFirstLine,     p->ModFirstPar,
               p->ModLastPar, p->ModLineDelta, p->ParsedUpTo,   p->UnformattedFirst, p->UnformattedLast,
               p->KeptPar,    p->KeptFromLine, p->Busy,         p->LinesKept,        p->StaticFormat};
    for (int32_t i = 0; i < p->GetCount(); ++i) {
        const ParInfo* par = p->getParPointers(i);
        TParRecord r;
        r.Text = ParText(*M, i);
        r.StartPos = par->StartPos;
        r.FirstLine = par->FirstLine;
        r.States = par->States;
        r.Blocks = par->Blocks;
        for (int32_t k = 0; k < Stylememo::GetLineCount(par); ++k)
            r.Lines.push_back(Stylememo::GetLineInfo(par, k));
        r.Runs = Stylememo::GetDynArray(par);
        r.StartRun = *Stylememo::GetStartDynAttrib(par);
        s.Pars.push_back(r);
    }
    for (TStyleNavigator* n : M->GetNavigators())
        s.Navigators.push_back(n->GetPos());
    s.VBar = Bar(M->GetHandle(), SB_VERT);
    s.HBar = Bar(M->GetHandle(), SB_HORZ);
    Windows::GetCaretPos(s.CaretPos);
    return s;
}

// The names of the parts of After that differ from Before (empty: none).
std::string Changes(const TMemoSnapshot& Before, const TMemoSnapshot& After) {
    std::string names;
    auto check = [&](bool Same, const std::string& Name) {
        if (!Same) names += (names.empty() ? "" : ", ") + Name;
    };
    check(Before.Format == After.Format, "format settings");
    check(Before.Metrics == After.Metrics, "metrics");
    check(Before.Viewport == After.Viewport, "viewport");
    check(Before.Widest == After.Widest, "widest line");
    check(Before.Selection == After.Selection, "selection");
    check(Before.Caret == After.Caret, "caret");
    check(Before.Undo == After.Undo, "undo");
    check(Before.Edit == After.Edit, "edit state");
    check(Before.Keys == After.Keys, "key state");
    check(Before.View == After.View, "view state");
    check(Before.Animation == After.Animation, "animation");
    check(Before.Mouse == After.Mouse, "mouse state");
    check(Before.FontMeasures == After.FontMeasures, "font measures");
    check(Before.Look == After.Look, "look");
    check(Before.Settings == After.Settings, "settings");
    check(Before.Navs == After.Navs, "navigator parts");
    check(Before.Objects == After.Objects, "owned objects");
    check(Before.Offscreen == After.Offscreen, "line bitmap size");
    check(Before.Observers == After.Observers, "observers");
    check(Before.Scan == After.Scan, "rules' pass");
    check(Before.UpperCache == After.UpperCache, "upper-case cache");
    check(Before.DispatchDepth == After.DispatchDepth, "message nesting");
    check(Before.Progress == After.Progress, "progress");
    check(Before.UpdateCount == After.UpdateCount, "update count");
    check(Before.Store == After.Store, "the store's bookkeeping");
    check(Before.Pars.size() == After.Pars.size(), "paragraph count");
    for (size_t i = 0; i < std::min(Before.Pars.size(), After.Pars.size()); ++i)
        check(Before.Pars[i] == After.Pars[i], "paragraph " + std::to_string(i));
    check(Before.Navigators == After.Navigators, "navigators");
    check(Before.VBar == After.VBar, "vertical bar");
    check(Before.HBar == After.HBar, "horizontal bar");
    check(Before.CaretPos == After.CaretPos, "caret position");
    return names;
}

// Counts what the memo announces.
class TEventCounter : public IpmsNotify {
public:
    void Notify(TComponent*, TpmEvents) override { ++Count; }
    int Count = 0;
};

const std::string Mixed =
    "plain\x02 bold\x02 and \x03highlighted\x03 text\tafter a tab\r\n"
    "a paragraph long enough to wrap over more than one display line of this memo window, "
    "with-hyphenated-words and\ttabs\r\n"
    "short\r\n"
    "if x /* a comment */ y\r\n";

// A visual state: what is done to a shown memo with the plain look.
struct TVisualState {
    const char* Name;
    std::function<void(TStyleMemo* M)> Setup;
};

std::vector<TVisualState> VisualStates() {
    auto load = [](TStyleMemo* M, const std::string& Text) {
        TStringStream s(Text);
        M->LoadFromStream(&s);
    };
    return {
        {"styled text and paragraph colours",
         [=](TStyleMemo* M) {
             M->SetStaticFormat(true);
             M->setHTColor(clRed);
             M->setHBColor(clYellow);
             load(M, Mixed);
             M->setParForegnd(1, clBlue);
             M->setParBackgnd(2, clLime);
         }},
        {"selection inverted over a paragraph break",
         [=](TStyleMemo* M) {
             M->SetHideSelection(false);
             load(M, Mixed);
             M->setSelStart(20);
             M->setSelLength(70);
         }},
        {"selection in colours to the edge",
         [=](TStyleMemo* M) {
             M->SetHideSelection(false);
             M->SetOptions(M->GetOptions() + pmoWindowsSelColors + pmoFullLineSelect);
             load(M, Mixed);
             M->setSelStart(75);
             M->setSelLength(-40);
         }},
        {"caret with the focus",
         [=](TStyleMemo* M) {
             M->SetTabStop(true);
             load(M, Mixed);
             M->SetFocus();
             M->setSelStart(9);
         }},
        {"justified lines",
         [=](TStyleMemo* M) {
             M->SetJustified(true);
             load(M, Mixed);
         }},
        {"centred lines",
         [=](TStyleMemo* M) {
             M->SetWordWrap(false);
             M->SetAlignment(taCenter);
             load(M, Mixed);
         }},
        {"symbols and marks",
         [=](TStyleMemo* M) {
             M->SetShowNonPrintChars(TpmNonPrintChars{pmNPSpace, pmNPTab, pmNPReturn});
             M->GetEndOfTextMark()->SetColor(clRed);
             M->SetRightLinePos(20);
             load(M, Mixed);
         }},
        {"keywords and a comment",
         [=](TStyleMemo* M) {
             M->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, TFontStyles{fsBold}, 1, 0,
                                          clNone, clRed);
             M->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{fsItalic}, 2, 0,
                                                    clNone, clGreen, false);
             load(M, Mixed);
         }},
        {"wavy underline run",
         [=](TStyleMemo* M) {
             load(M, Mixed);
             M->SetDynStyle(6, 30, 0x18, -1, -1, 0, 0, -1);
         }},
        {"tiled background, scrolled",
         [=](TStyleMemo* M) {
             auto tile = std::make_unique<TBitmap>();
             tile->SetPixelFormat(pf32bit);
             tile->SetSize(7, 13);
             for (int y = 0; y < 13; ++y)
                 for (int x = 0; x < 7; ++x)
                     tile->GetCanvas()->SetPixel(x, y, TColor(RGB(uint8_t(20 * y), uint8_t(30 * x), 200)));
             TPicture picture;
             picture.SetGraphic(tile.get());
             M->SetBackgroundBmp(&picture);
             load(M, Mixed + NumberedLines(40));
             M->setTopLine(3);
         }},
        {"column block",
         [=](TStyleMemo* M) {
             M->SetWordWrap(false);
             M->SetHideSelection(false);
             M->SetOptions(M->GetOptions() + pmoBlockSelection);
             load(M, NumberedLines(20, "a column block over numbered line "));
             M->SelectBlock(3, 2, 6, 9);
         }},
        {"collapsed block",
         [=](TStyleMemo* M) {
             load(M, NumberedLines(30));
             M->MakeCollapsibleBlock(3, 8);
             M->CollapseBlock(3, 1);
         }},
        {"scrolled down and right",
         [=](TStyleMemo* M) {
             M->SetWordWrap(false);
             M->SetScrollBars(ssBoth);
             load(M,
                  NumberedLines(60, "a line too long for the window, so that the view scrolls sideways: "));
             M->SetTopLeft(16 * 30 + 5, 70, 0);
         }},
    };
}

class MemoLayoutTest : public MemoFormTest {
protected:
    void SetUp() override {
        MemoFormTest::SetUp();
        PlainLook();
        Memo->SetScrollBars(ssNone);
        Memo->SetTabStop(false);
    }
    TImageData Shot() { return ControlTest::ImageOf(ControlTest::Client(Memo)); }
    // The window's picture equals a full repaint of it.
    void ExpectFreshRepaint(const std::string& Name) {
        const TImageData shown = Shot();
        Memo->Invalidate();
        EXPECT_TRUE(GoldenTest::MatchesImage(shown, Shot(), "memo_setter_" + Name));
    }
};

class MemoPaintReadsOnly : public MemoLayoutTest, public ::testing::WithParamInterface<size_t> {};

// The memo's named parts in the form ControlTest::PaintKeepsParts compares.
struct TMemoParts {
    struct TCopy {
        TMemoSnapshot Parts;
        bool operator==(const TCopy& Other) const { return Changes(Parts, Other.Parts).empty(); }
        std::string Difference(const TCopy& Other) const { return Changes(Parts, Other.Parts); }
    };
    TStyleMemo* Memo;
    TCopy Snapshot() const { return TCopy{stylememo_layout_test::Snapshot(Memo)}; }
};

} // namespace

// After a visual state is laid out, a paint of the whole window changes nothing of the memo's state,
// raises no event and leaves nothing invalid.
TEST_P(MemoPaintReadsOnly, APaintChangesNothing) {
    const TVisualState state = VisualStates()[GetParam()];
    SCOPED_TRACE(state.Name);
    Show();
    state.Setup(Memo);
    GuiTest::PumpUntilIdle();
    Memo->EnsureLayout(TLayoutRange::Rows(0, Memo->GetClientHeight()));
    GuiTest::PumpUntilIdle();
    TEventCounter observer;
    Memo->GetNotifyList().push_back(&observer);
    int events = 0;
    auto count = [&](TObject*) { ++events; };
    Memo->SetOnChange(count);
    Memo->SetOnSelMove(count);
    Memo->SetOnStyleChange(count);
    Memo->SetOnVScroll(count);
    Memo->SetOnHScroll(count);
    const TMemoSnapshot before = Snapshot(Memo);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Memo, [&] { return Changes(before, Snapshot(Memo)); }));
    // The same with the window's copy (PaintTo) as well, through the generic check: over the memo's
    // parts and over everything else it holds.
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Memo, Memo->GetParts()));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Memo, TMemoParts{Memo}));
    TRect left;
    EXPECT_FALSE(Windows::GetUpdateRect(Memo->GetHandle(), &left, false)) << "the paint invalidated";
    Memo->GetNotifyList().clear();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(observer.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(VisualStates, MemoPaintReadsOnly, ::testing::Range<size_t>(0, VisualStates().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             std::string name = VisualStates()[Info.param].Name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The layout step is checked not to run while a window paints: a change that lays the memo out again
// (the measures of a new line height, the lines of an edit), made while another control paints, is
// reported as the memo's layout.
TEST_F(MemoLayoutTest, ALayoutStepWhileAWindowPaintsIsReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(320, 10, 40, 40);
    Show();
    Load(Mixed);
    GuiTest::PumpUntilIdle();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"a new line height", [this] { Memo->setLineHeight(20); }},
        {"an edit", [this] { Memo->setSelText("x"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change),
                                          "layout of TStyleMemo while TChangeInPaint paints"));
    }
}

// The memo's setters only schedule what they change: each draws nothing inside its call, and the loop
// shows it (those of a look that shows); a setter made while another control paints is reported under
// its name, the memo's own setters and those of its text model's format settings alike.
TEST_F(MemoLayoutTest, SettersDrawNothingAndAreReportedInsideAPaint) {
    struct TSetter {
        const char* Name;
        std::function<void(TStyleMemo*)> Set;
        bool Shows;
        // The window's bars the memo has before the change and after it (none unless given).
        std::function<void(TStyleMemo*)> Prepare = nullptr;
        const char* BarsAfter = "";
    };
    // Automatic vertical bars: the window's bar shows only once the lines no longer fit.
    const auto automaticBar = [](TStyleMemo* M) {
        M->SetScrollBars(ssVertical);
        M->SetOptions(M->GetOptions() + pmoAutoScrollBars);
    };
    const TSetter setters[] = {
        {"SetHideSelection", [](TStyleMemo* M) { M->SetHideSelection(true); }, true},
        {"setSelBackColor", [](TStyleMemo* M) { M->setSelBackColor(clRed); }, true},
        {"setSelTextColor", [](TStyleMemo* M) { M->setSelTextColor(clYellow); }, true},
        {"setHBColor", [](TStyleMemo* M) { M->setHBColor(clLime); }, true},
        {"setHTColor", [](TStyleMemo* M) { M->setHTColor(clBlue); }, true},
        {"SetRightLinePos", [](TStyleMemo* M) { M->SetRightLinePos(20); }, true},
        {"SetShowNonPrintChars", [](TStyleMemo* M) { M->SetShowNonPrintChars(TpmNonPrintChars{pmNPSpace}); },
         true},
        {"SetAlignment", [](TStyleMemo* M) { M->SetAlignment(taCenter); }, true},
        {"SetLeftMargin", [](TStyleMemo* M) { M->SetLeftMargin(25); }, true},
        {"SetJustified", [](TStyleMemo* M) { M->SetJustified(true); }, true},
        {"SetWordWrap", [](TStyleMemo* M) { M->SetWordWrap(false); }, true},
        {"setLineHeight", [](TStyleMemo* M) { M->setLineHeight(22); }, true},
        // The bar that comes into view is drawn with the frame by the loop, as the lines are.
        {"setLineHeight", [](TStyleMemo* M) { M->setLineHeight(60); }, true, automaticBar, "V"},
        {"SetOptions", [](TStyleMemo* M) { M->SetOptions(M->GetOptions() + pmoFullLineSelect); }, false},
        {"SetReadOnly", [](TStyleMemo* M) { M->SetReadOnly(true); }, false},
        {"SetWantTabs", [](TStyleMemo* M) { M->SetWantTabs(false); }, false},
        {"SetScrollTime", [](TStyleMemo* M) { M->SetScrollTime(20); }, false},
        {"SetDisplayOnly", [](TStyleMemo* M) { M->SetDisplayOnly(true); }, false},
        {"SetOverwrite", [](TStyleMemo* M) { M->SetOverwrite(true); }, false},
        {"SetCaretWidth", [](TStyleMemo* M) { M->SetCaretWidth(3); }, false},
        {"setUndoMaxLevel", [](TStyleMemo* M) { M->setUndoMaxLevel(10); }, false},
    };
    // Each setter on a memo with a selection shown and highlighted text.
    const auto prepare = [this] {
        auto* m = Add<TStyleMemo>(10, 10, 300, 120);
        m->SetBorderStyle(bsNone);
        m->SetScrollBars(ssNone);
        m->setUpdateMode(umImmediate);
        m->SetStaticFormat(true);
        m->SetHideSelection(false);
        m->SetOptions(m->GetOptions() + pmoWindowsSelColors);
        TStringStream text(Mixed);
        m->LoadFromStream(&text);
        // In the second paragraph, away from the highlighted words.
        m->setSelStart(70);
        m->setSelLength(30);
        return m;
    };
    Show();
    for (const TSetter& s : setters) {
        SCOPED_TRACE(s.Name);
        TStyleMemo* m = prepare();
        if (s.Prepare) s.Prepare(m);
        GuiTest::PumpUntilIdle();
        ASSERT_EQ(ControlTest::ScrollBarsShown(m), "");
        if (s.Shows)
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(m, [&] { s.Set(m); }));
        else
            EXPECT_EQ(ControlTest::PixelsDrawnBy(m, [&] { s.Set(m); }), 0);
        EXPECT_EQ(ControlTest::ScrollBarsShown(m), s.BarsAfter);
        delete m;
    }
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(320, 10, 40, 40);
    for (const TSetter& s : setters) {
        SCOPED_TRACE(s.Name);
        TStyleMemo* m = prepare();
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(
            ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(m); }),
                                  std::string(s.Name) + " of TStyleMemo while TChangeInPaint paints"));
        delete m;
    }
}

// Painting the lines onto a foreign canvas (printing) reads the memo as painting the window does.
TEST_F(MemoLayoutTest, DrawingOntoAForeignCanvasChangesNothing) {
    Show();
    Load(Mixed);
    TBitmap page;
    page.SetPixelFormat(pf32bit);
    page.SetSize(300, 120);
    Memo->FormatText(page.GetCanvas(), 280);
    const TMemoSnapshot before = Snapshot(Memo);
    Memo->DrawLines(0, 5, page.GetCanvas(), TPoint{10, 5}, 16.0f);
    EXPECT_EQ(Changes(before, Snapshot(Memo)), "");
    Memo->FormatText(nullptr, 0);
}

// A line whose paragraph is not formatted yet (UpdateMode umOnNeed) is laid out by the paint that shows it
// or the click that hits it, before it is drawn or hit: the picture and the caret are those of the text
// laid out beforehand.
TEST_F(MemoLayoutTest, WhatIsShownOrHitIsLaidOutFirst) {
    Memo->setUpdateMode(umOnNeed);
    Show();
    Load(Mixed);
    EXPECT_FALSE(Pmsupport::HasState(Memo->GetParagraphs()->getParPointers(1), pmpFormatted));
    const TImageData onNeed = Shot();
    EXPECT_TRUE(Pmsupport::HasState(Memo->GetParagraphs()->getParPointers(1), pmpFormatted));
    Memo->setUpdateMode(umImmediate);
    Memo->Reformat();
    Memo->Invalidate();
    EXPECT_TRUE(GoldenTest::MatchesImage(onNeed, Shot(), "memo_laid_out_on_need"));

    // A click on the third display line puts the caret where the pieces put that line's characters.
    Memo->setUpdateMode(umOnNeed);
    Memo->Reformat();
    const int32_t lh = Memo->getLineHeight();
    const int32_t x = Memo->GetLeftMargin() + 37;
    GuiTest::PostMouse(Memo->GetHandle(), WM_LBUTTONDOWN, x, 2 * lh + 3, MK_LBUTTON);
    GuiTest::PostMouse(Memo->GetHandle(), WM_LBUTTONUP, x, 2 * lh + 3);
    GuiTest::PumpUntilIdle();
    TStyleNavigator* caret = Memo->GetCaretNav();
    EXPECT_EQ(caret->getVisibleLineNumber(), 2);
    const int32_t cx = Memo->GetCaretX();
    // The caret stands at the character boundary nearest to the click.
    const int32_t w = std::max(caret->getDisplayWidth(), 1);
    EXPECT_LE(std::abs(cx - x), w);
}

// Every setter that changes the layout repaints what it changed: the window then shows what a full
// repaint shows.
TEST_F(MemoLayoutTest, LayoutSettersRepaintWhatTheyChange) {
    const struct {
        const char* Name;
        std::function<void(TStyleMemo*)> Set;
    } setters[] = {
        {"centred", [](TStyleMemo* M) { M->SetAlignment(taCenter); }},
        {"right_aligned", [](TStyleMemo* M) { M->SetAlignment(taRightJustify); }},
        {"left_again", [](TStyleMemo* M) { M->SetAlignment(taLeftJustify); }},
        {"word_wrap_chars", [](TStyleMemo* M) { M->SetWordWrapChars("-"); }},
        {"word_wrap", [](TStyleMemo* M) { M->SetWordWrap(true); }},
        {"left_margin", [](TStyleMemo* M) { M->SetLeftMargin(30); }},
        {"right_margin", [](TStyleMemo* M) { M->SetRightMargin(50); }},
        {"tab_stops", [](TStyleMemo* M) { M->SetTabStops(3); }},
        {"column_wrap", [](TStyleMemo* M) { M->SetColumnWrap(12); }},
        {"justified", [](TStyleMemo* M) { M->SetJustified(true); }},
        {"line_height", [](TStyleMemo* M) { M->setLineHeight(21); }},
        {"symbols",
         [](TStyleMemo* M) {
             M->SetShowNonPrintChars(TpmNonPrintChars{pmNPTab, pmNPReturn});
         }},
        {"font", [](TStyleMemo* M) { M->GetFont()->SetHeight(-15); }},
        {"static_format", [](TStyleMemo* M) { M->SetStaticFormat(true); }},
        {"right_line", [](TStyleMemo* M) { M->SetRightLinePos(12); }},
    };
    Memo->SetWordWrap(false);
    Show();
    Load(Mixed);
    for (const auto& s : setters) {
        SCOPED_TRACE(s.Name);
        GuiTest::PumpUntilIdle();
        s.Set(Memo);
        ExpectFreshRepaint(s.Name);
    }
}

// The line height set on a shown memo: the view keeps its top line, the scroll range follows the new
// height, and the view's move is announced.
TEST_F(MemoLayoutTest, LineHeightOnAShownMemoKeepsTheTopLine) {
    Memo->SetScrollBars(ssVertical);
    Show();
    Load(NumberedLines(200));
    Memo->setTopLine(50);
    ASSERT_EQ(Memo->GetTopOrigin(), 50 * 16);
    int scrolls = 0;
    Memo->SetOnVScroll([&](TObject*) { ++scrolls; });
    Memo->setLineHeight(24);
    EXPECT_EQ(Memo->getLineHeight(), 24);
    EXPECT_EQ(Memo->GetTopOrigin(), 50 * 24);
    EXPECT_EQ(Memo->getTopLine(), 50);
    EXPECT_EQ(scrolls, 1);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    Windows::GetScrollInfo(Memo->GetHandle(), SB_VERT, si);
    EXPECT_EQ(si.nMax, 200 * 24 / Memo->GetVScrollUnit());
    EXPECT_EQ(Memo->GetCaretY(), Memo->GetCaretNav()->getVisibleLineNumber() * 24 - 50 * 24);
}

// Text loaded at once into a memo whose vertical bar the text makes appear is wrapped for the width the
// window has with the bar: its lines are those of a full reformat.
TEST_F(MemoLayoutTest, ALoadWrapsForTheWidthWithTheScrollBar) {
    Memo->SetScrollBars(ssVertical);
    Show();
    const int32_t widthBefore = Memo->GetClientWidth();
    // Short words: a break moves with every few pixels of width.
    Load(
        NumberedLines(40, "ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh ij kl mn op qr st uv wx yz, "));
    ASSERT_LT(Memo->GetClientWidth(), widthBefore);
    std::vector<std::vector<std::string>> loaded;
    for (int32_t p = 0; p < Memo->GetParCount(); ++p)
        loaded.push_back(Lines(*Memo, p));
    Memo->Reformat();
    for (int32_t p = 0; p < Memo->GetParCount(); ++p)
        ASSERT_EQ(Lines(*Memo, p), loaded[static_cast<size_t>(p)]) << "paragraph " << p;
}

} // namespace stylememo_layout_test
