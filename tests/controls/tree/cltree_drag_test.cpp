// Dragging the tree's items inside the program (the framework's drag through the window system's mouse)
// and drops of other programs' drags on the tree (the window system's drag arriving over the form):
// the drop target row, the scroll band's timing, the expand delay, the cursors, the OLE drop target that
// DragType makes and frees, the scrolling that ends when another program's drag leaves or drops, the OLE
// start, and a stream whose root is the tree itself.
#include "cltree_control_fixture.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/testclock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cltree_drag_test {

using namespace ClTreeTest;

namespace {

// A receiver-like tree of 17-pixel rows (days with three messages each, the first day open, the others
// closed) on a shown form, with item drags allowed and a handler that takes every drop.
class ClTreeDrag : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeDrag() : ControlOnFormTest(Types::Bounds(10, 10, 200, 120), Types::Bounds(40, 40, 320, 220)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Tree->SetHideHorzScrollBar(true);
        Tree->SetHideVertScrollBar(true);
        Tree->SetImages(Images.get());
        Tree->SetDragAllowed(true);
        Made = FillDays(Tree, 10, 3, 3);
        Made[0]->Expand(false);
        Tree->SetOnDragOver(
            [this](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = Accepting; });
        Show();
    }
    void TearDown() override {
        Controls::CancelDrag();
        ControlOnFormTest::TearDown();
    }
    // Input through the window system at the view's client points.
    void Press(int X, int Y) {
        TPoint p = At(Tree->GetView(), X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    void Move(int X, int Y, uint32_t Modifiers = 0) {
        TPoint p = At(Tree->GetView(), X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, GuiTest::LeftButton, Modifiers);
        Pump();
    }
    void Release(int X, int Y) {
        TPoint p = At(Tree->GetView(), X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    // A drag of the item on row Row, begun with a press on its picture or text and a move of 6 pixels.
    void StartDragOnRow(int Row) {
        Press(40, RowY(Row));
        Move(46, RowY(Row));
        ASSERT_TRUE(Tree->GetView()->Dragging());
    }
    static int RowY(int Row) { return Row * 17 + 8; }

    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    TClTree* Tree = nullptr;
    std::vector<TClTreeItem*> Made; // D0 D0.0 D0.1 D0.2 D1 D1.0 ... D9 ...
    bool Accepting = true;
};

// The framework's drag follows the pointer: the row under it is the drop target, drawn in the accept
// colour while the tree's OnDragOver takes the drop; the drop lands on the tree's OnDragDrop with the
// tree as Source, and the target is cleared with the end of the drag.
TEST_F(ClTreeDrag, TheDropTargetFollowsThePointerAndTheDropClearsIt) {
    std::vector<std::string> drops;
    Tree->SetOnDragDrop([&](TObject*, TObject* Source, int, int Y) {
        drops.push_back((Source == Tree ? "tree " : "other ") + std::to_string(Y));
    });
    int ended = 0;
    Tree->SetOnEndDrag([&](TObject*, TObject*, int, int) { ++ended; });
    StartDragOnRow(1);
    Move(60, RowY(3));
    EXPECT_EQ(Tree->GetDropTarget(), Made[3]);
    EXPECT_TRUE(Tree->GetView()->GetDropAccepted());
    Move(60, RowY(4));
    EXPECT_EQ(Tree->GetDropTarget(), Made[4]);
    Release(60, RowY(4));
    EXPECT_FALSE(Tree->GetView()->Dragging());
    EXPECT_EQ(drops, (std::vector<std::string>{"tree " + std::to_string(RowY(4))}));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Tree->GetDropTarget(), nullptr);
    EXPECT_EQ(Tree->GetView()->GetDragImages(), nullptr) << "the drag image goes with the drag";
}

// Over a disabled item there is no drop target unless IgnoreEnabled is on.
TEST_F(ClTreeDrag, ADisabledRowIsNoTargetUnlessIgnoreEnabled) {
    Made[3]->SetEnabled(false);
    StartDragOnRow(1);
    Move(60, RowY(3));
    EXPECT_EQ(Tree->GetDropTarget(), nullptr);
    Tree->SetIgnoreEnabled(true);
    Move(61, RowY(3));
    EXPECT_EQ(Tree->GetDropTarget(), Made[3]);
    Release(61, RowY(3));
}

// The cursors of the tree's drag object: refused, accepted (move) and accepted with Ctrl (copy).
TEST_F(ClTreeDrag, TheCursorsTellRefusedMoveAndCopy) {
    StartDragOnRow(1);
    Move(60, RowY(3));
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(Cltree::crDragMove));
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Control, GuiTest::ControlModifier);
    Pump();
    Move(61, RowY(3), GuiTest::ControlModifier);
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(Cltree::crDragCopy));
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Control);
    Pump();
    Accepting = false;
    Move(60, RowY(4));
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(Cltree::crDragRefused));
    EXPECT_FALSE(Tree->GetView()->GetDropAccepted());
    Release(60, RowY(4));
}

// Resting in the top row while rows lie above scrolls after 1000 ms, then every DragScrollInterval
// (100 ms), until the top is reached; leaving the band stops the scrolling.
TEST_F(ClTreeDrag, RestingInTheTopRowScrollsAfterASecondThenEveryInterval) {
    Tree->SetTopItem(Made[4]); // D1, visible index 4
    Pump();
    ASSERT_EQ(Tree->GetTopIndex(), 4);
    StartDragOnRow(2);
    TTestClock clock;
    Move(60, 5);
    clock.Advance(999);
    EXPECT_EQ(Tree->GetTopIndex(), 4);
    clock.Advance(1);
    EXPECT_EQ(Tree->GetTopIndex(), 3);
    clock.Advance(99);
    EXPECT_EQ(Tree->GetTopIndex(), 3);
    clock.Advance(1);
    EXPECT_EQ(Tree->GetTopIndex(), 2);
    Tree->SetDragScrollInterval(250);
    clock.Advance(100);
    EXPECT_EQ(Tree->GetTopIndex(), 1) << "the interval in force when the step before ran";
    clock.Advance(249);
    EXPECT_EQ(Tree->GetTopIndex(), 1);
    clock.Advance(1);
    EXPECT_EQ(Tree->GetTopIndex(), 0);
    clock.Advance(1000);
    EXPECT_EQ(Tree->GetTopIndex(), 0);
    // Back in the band with rows above, then out of it before the timer runs: no step.
    Tree->SetTopItem(Made[4]);
    Pump();
    Move(60, 6);
    Move(60, RowY(3));
    clock.Advance(2000);
    EXPECT_EQ(Tree->GetTopIndex(), 4);
    Release(60, RowY(3));
}

// With ExpandOnDragOver a collapsed target opens after DragExpandDelay; without an OnDragTargetChange
// handler moves within the same row do not restart the delay, with one every move restarts it.
TEST_F(ClTreeDrag, ACollapsedTargetOpensAfterTheExpandDelay) {
    TTestClock clock;
    Tree->SetExpandOnDragOver(true);
    StartDragOnRow(1);
    Move(60, RowY(4)); // D1, closed
    clock.Advance(300);
    Move(62, RowY(4));
    clock.Advance(199);
    EXPECT_FALSE(Made[4]->IsExpanded());
    clock.Advance(1);
    EXPECT_TRUE(Made[4]->IsExpanded()) << "500 ms after the pointer came to the row";
    EXPECT_FALSE(Made[5]->IsExpanded()) << "not its sub-tree";

    // With D0 closed the rows are D0 D1 D1.0 D1.1 D1.2 D2 D3.
    Made[0]->Collapse(false);
    Pump();
    std::vector<std::string> changes;
    Tree->SetOnDragTargetChange([&](TObject*, TClTreeItem* Item, TRect, int, int Y) {
        changes.push_back(Name(Item) + " " + std::to_string(Y));
    });
    Move(60, RowY(2));
    Move(60, RowY(3));
    Move(60, RowY(5)); // D2, closed
    clock.Advance(300);
    Move(62, RowY(5));
    clock.Advance(300);
    EXPECT_FALSE(Made[8]->IsExpanded()) << "the handler's move restarted the delay";
    clock.Advance(200);
    EXPECT_TRUE(Made[8]->IsExpanded());
    EXPECT_EQ(changes,
              (std::vector<std::string>{"D1.0 " + std::to_string(RowY(2)), "D1.1 " + std::to_string(RowY(3)),
                                        "D2 " + std::to_string(RowY(5)), "D2 " + std::to_string(RowY(5))}));
    Release(62, RowY(5));
}

// A handler of OnDragTargetChange that deletes the target leaves the view without it.
TEST_F(ClTreeDrag, AHandlerThatDeletesTheTargetLeavesNoTarget) {
    Tree->SetExpandOnDragOver(true);
    Tree->SetDragExpandDelay(0);
    Tree->SetOnDragTargetChange([&](TObject*, TClTreeItem* Item, TRect, int, int) {
        if (Item == Made[4]) Tree->GetItems()->Delete(Item);
    });
    StartDragOnRow(1);
    Move(60, RowY(4));
    EXPECT_EQ(Tree->GetDropTarget(), nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 36) << "D1 and its three messages";
    Release(60, RowY(4));
}

// DragType makes the view a drop target for other programs (dtOLE, dtBoth) and stops it (dtDelphi).
// With dtBoth a drag in the view is the framework's, and a drag of another program is reported with
// tree coordinates, shows its target row and clears it on the drop.
TEST_F(ClTreeDrag, DragTypeBothTakesDropsOfOtherProgramsAndDragsInTheFramework) {
    EXPECT_EQ(Tree->GetOleDropTarget(), nullptr);
    Tree->SetDragType(dtBoth);
    ASSERT_NE(Tree->GetOleDropTarget(), nullptr);
    EXPECT_EQ(Tree->GetOleDropTarget()->GetTarget(), Tree->GetView());
    std::vector<std::string> seen;
    Tree->SetOnOleTargetDrag(
        [&](TObject*, TDragState State, TOleDragObject*, TShiftState, int X, int Y, TDragType& Type) {
            seen.push_back(std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y));
            Type = dtCopy;
        });
    Tree->SetOnOleTargetDrop(
        [&](TObject*, TOleDragObject* Source, TShiftState, int X, int Y, TDragType& Type) {
            seen.push_back("drop " + std::to_string(X) + "," + std::to_string(Y) + " " +
                           Codepages::WideToAnsi(Source->GetWideString()));
            Type = dtCopy;
        });
    GuiTest::TQtDrag drag;
    drag.SetText(u"message");
    TPoint over = At(Tree->GetView(), 60, RowY(3));
    EXPECT_EQ(drag.Enter(Top(), over.X, over.Y), 1u);
    EXPECT_EQ(drag.Move(Top(), over.X, over.Y + 17), 1u);
    Pump();
    EXPECT_EQ(Tree->GetDropTarget(), Made[4]);
    EXPECT_EQ(drag.Drop(Top(), over.X, over.Y + 17), 1u);
    Pump();
    EXPECT_EQ(Tree->GetDropTarget(), nullptr);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), "drop 60," + std::to_string(RowY(4)) + " message");

    // The framework's drag in the view all the same.
    StartDragOnRow(1);
    Release(66, RowY(1));

    Tree->SetDragType(dtDelphi);
    EXPECT_EQ(Tree->GetOleDropTarget(), nullptr);
    seen.clear();
    GuiTest::TQtDrag later;
    later.SetText(u"message");
    EXPECT_EQ(later.Enter(Top(), over.X, over.Y), 0u);
    later.Leave(Top());
    EXPECT_TRUE(seen.empty());
}

// A window made again keeps the drop target of an OLE drag type.
TEST_F(ClTreeDrag, TheDropTargetFollowsANewWindow) {
    Tree->SetDragType(dtOLE);
    Tree->RecreateWnd();
    Show();
    int drags = 0;
    Tree->SetOnOleTargetDrag(
        [&](TObject*, TDragState, TOleDragObject*, TShiftState, int, int, TDragType& Type) {
            ++drags;
            Type = dtMove;
        });
    GuiTest::TQtDrag drag;
    drag.SetText(u"x");
    TPoint over = At(Tree->GetView(), 60, RowY(2));
    EXPECT_EQ(drag.Enter(Top(), over.X, over.Y), 2u);
    drag.Leave(Top());
    EXPECT_GE(drags, 1);
}

// A drag of another program that rests in the scroll band scrolls the rows; once it leaves through the
// top or the bottom edge, or drops, the scrolling stops wherever the pointer then is.
TEST_F(ClTreeDrag, ADragOfAnotherProgramScrollsNoMoreOnceItLeavesOrDrops) {
    Tree->SetDragType(dtOLE);
    Tree->SetOnOleTargetDrag(
        [](TObject*, TDragState, TOleDragObject*, TShiftState, int, int, TDragType& Type) { Type = dtCopy; });
    TClTreeView* view = Tree->GetView();
    const int bottom = view->GetClientHeight() - 4;
    struct TCase {
        const char* Name;
        int BandY;  // where the drag rests in the view
        int AfterY; // where the pointer goes then
        bool Drop;
        int Step; // the band's scroll step
    };
    const TCase cases[] = {
        {"out through the top", 4, -30, false, -1},
        {"out through the bottom", bottom, bottom + 40, false, 1},
        {"dropped in the band", 4, 4, true, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tree->SetTopItem(Made[4]);
        Pump();
        ASSERT_EQ(Tree->GetTopIndex(), 4);
        TTestClock clock;
        GuiTest::TQtDrag drag;
        drag.SetText(u"message");
        const TPoint in = At(view, 60, c.BandY);
        TPoint screen = view->ClientToScreen(TPoint{60, c.BandY});
        Windows::SetCursorPos(screen.X, screen.Y);
        drag.Enter(Top(), in.X, in.Y);
        drag.Move(Top(), in.X + 1, in.Y);
        Pump();
        clock.Advance(1000);
        ASSERT_EQ(Tree->GetTopIndex(), 4 + c.Step) << "the band scrolls";

        screen = view->ClientToScreen(TPoint{60, c.AfterY});
        Windows::SetCursorPos(screen.X, screen.Y);
        if (c.Drop)
            drag.Drop(Top(), in.X + 1, in.Y);
        else
            drag.Leave(Top());
        Pump();
        clock.Advance(3000);
        EXPECT_EQ(Tree->GetTopIndex(), 4 + c.Step);
        EXPECT_EQ(view->GetScrollTimer(), nullptr);
        EXPECT_EQ(Tree->GetDropTarget(), nullptr);
    }
}

// The OLE start: without a data object and a drop source nothing happens; with them the system's drag
// loop runs with the allowed effects and its end is reported.
class TCancellingSource : public TInterfacedObject<IDataObject, IDropSource> {
public:
    HRESULT GetData(const FORMATETC&, STGMEDIUM&) override { return DV_E_FORMATETC; }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return DV_E_FORMATETC; }
    HRESULT QueryGetData(const FORMATETC&) override { return DV_E_FORMATETC; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC*& Enum) override {
        Enum = new TEnumFormatEtc({});
        return S_OK;
    }
    HRESULT QueryContinueDrag(bool, DWORD) override {
        ++Asked;
        return DRAGDROP_S_CANCEL;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
    int Asked = 0;
};

TEST_F(ClTreeDrag, AnOleDragRunsOnlyWithTheProgramsDataAndReportsItsEnd) {
    Tree->SetDragType(dtOLE);
    std::vector<std::string> finished;
    Tree->SetOnOleDragFinish([&](TObject*, TDragType Effect, HRESULT Result) {
        finished.push_back(std::to_string(Effect) + " " + std::to_string(Result));
    });
    int starts = 0;
    Tree->SetOnOleDragStart([&](TObject*, IDataObject*&, IDropSource*&, TDragTypes&) { ++starts; });
    Press(60, RowY(1));
    Move(66, RowY(1));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(finished.empty()) << "no data, no drag";
    EXPECT_FALSE(Tree->GetView()->Dragging());
    Release(66, RowY(1));

    auto* source = new TCancellingSource;
    source->AddRef(); // the test's own reference; the tree takes the two it is handed
    source->AddRef();
    Tree->SetOnOleDragStart([&](TObject*, IDataObject*& Data, IDropSource*& Drop, TDragTypes& Effects) {
        Data = source;
        Drop = source;
        Effects = TDragTypes{dtCopy, dtMove};
    });
    Press(60, RowY(1));
    Move(66, RowY(1));
    Release(66, RowY(1));
    EXPECT_EQ(source->Asked, 1);
    EXPECT_EQ(finished,
              (std::vector<std::string>{std::to_string(dtNone) + " " + std::to_string(DRAGDROP_S_CANCEL)}));
    EXPECT_EQ(source->Release(), 0u) << "the tree gave back what it was handed";
}

TEST(ClTreeDragEffects, EffectsMapBothWays) {
    EXPECT_EQ(Cltree::DropEffectsOf(TDragTypes{dtCopy, dtMove, dtLink}),
              DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    EXPECT_EQ(Cltree::DropEffectsOf(TDragTypes{}), DROPEFFECT_NONE);
    struct TCase {
        DWORD Effect;
        TDragType Type;
    };
    // The last bit found wins: copy, then link, then move.
    for (TCase c :
         {TCase{DROPEFFECT_NONE, dtNone}, TCase{DROPEFFECT_COPY, dtCopy}, TCase{DROPEFFECT_LINK, dtLink},
          TCase{DROPEFFECT_MOVE, dtMove}, TCase{DROPEFFECT_COPY | DROPEFFECT_LINK, dtLink},
          TCase{DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, dtMove}})
        EXPECT_EQ(Cltree::DragTypeOfEffect(c.Effect), c.Type) << c.Effect;
}

// A stream whose root is the tree reads back into a new tree: the tree's own parts are not in it.
TEST(ClTreeComponentStream, ATreeAsTheRootReadsBack) {
    auto form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 200, 100));
    auto* tree = new TClTree(form.get());
    tree->SetParent(form.get());
    tree->SetName("Messages");
    tree->SetDragType(dtBoth);
    tree->SetDragExpandDelay(250);
    tree->SetBkColor(clYellow);
    TMemoryStream stream;
    stream.WriteComponent(tree);
    stream.SetPosition(0);
    auto other = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 200, 100));
    auto* copy = new TClTree(other.get());
    copy->SetParent(other.get());
    ASSERT_NO_THROW(stream.ReadComponent(copy));
    EXPECT_EQ(copy->GetDragType(), dtBoth);
    EXPECT_EQ(copy->GetDragExpandDelay(), 250);
    EXPECT_EQ(copy->GetBkColor(), clYellow);
    EXPECT_EQ(copy->GetView()->GetOwnerTree(), copy);
    EXPECT_EQ(copy->ComponentCount(), tree->ComponentCount()) << "no second view, header or bars";
}

} // namespace
} // namespace cltree_drag_test
