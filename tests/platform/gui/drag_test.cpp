// Drag and drop inside the program: the framework's order of events, accepting and refusing, the
// threshold, Escape, the cursor feedback and automatic dragging.
#include "win_testutil.h"

#include "platform/gui/imglist.h"

namespace drag_test {

using namespace WinTest;

namespace {

// Drives drags between three probe controls on one form with simulated mouse and key input, and
// checks the events, cursors, capture and pixels that result. The fixture's handlers write each
// event into one shared list as text, in the order raised, and most tests compare that list whole.
// A test installs its press handler or drag mode, shows the form, then calls press, move and
// release; each of these pumps the message queue before returning, so expectations can follow at
// once. Logged coordinates are relative to the control under the cursor, not to the window.
class DragTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Source = AddProbe(10, 10, 60, 40);
        Source->SetName("Source");
        Target = AddProbe(150, 10, 60, 40);
        Target->SetName("Target");
        Other = AddProbe(150, 100, 60, 40);
        Other->SetName("Other");
        // Differs from the no-drop cursor, so a test can tell an accepting control from a refusing
        // one by the cursor alone.
        Source->SetDragCursor(crHandPoint);
        // Leaves the drag object reference untouched, so the drag-over and drop handlers receive
        // the source control itself as their source.
        Source->SetOnStartDrag([this](TObject* S, TDragObject*&) { Log(S, "start"); });
        Source->SetOnEndDrag([this](TObject* S, TObject* T, int X, int Y) {
            auto* t = dynamic_cast<TComponent*>(T);
            Log(S, "end " + (t != nullptr ? t->Name() : std::string("nil")) + " " + std::to_string(X) + "," +
                       std::to_string(Y));
        });
        for (TProbe* p : {Target, Other}) {
            p->SetOnDragOver([this](TObject* S, TObject* Src, int X, int Y, TDragState State, bool& Accept) {
                // Indexed by the drag state's numeric value, so the names must stay in the
                // enumeration's order.
                static const char* names[] = {"enter", "leave", "move"};
                Log(S, std::string(names[State]) + " " + std::to_string(X) + "," + std::to_string(Y));
                // Only the target takes the source control.
                Accept = S == Target && Src == Source;
            });
            p->SetOnDragDrop([this](TObject* S, TObject* Src, int X, int Y) {
                auto* c = dynamic_cast<TComponent*>(Src);
                Log(S, "drop " + (c != nullptr ? c->Name() : std::string("object")) + " " +
                           std::to_string(X) + "," + std::to_string(Y));
            });
        }
    }
    // The drag state is global to the program, so a drag left running by a test is cancelled while
    // its form still exists, before the base class tears down.
    void TearDown() override {
        Controls::CancelDrag();
        FormTest::TearDown();
    }
    // The cast is unchecked: a sender must be a component, and its name becomes the first word of
    // the entry.
    void Log(TObject* Sender, const std::string& What) {
        Events.push_back(static_cast<TComponent*>(Sender)->Name() + " " + What);
    }
    void Press(int X, int Y) {
        GuiTest::QtMousePress(Top(), X, Y, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
    }
    void Move(int X, int Y) {
        GuiTest::QtMouseMove(Top(), X, Y, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
    }
    void Release(int X, int Y) {
        GuiTest::QtMouseRelease(Top(), X, Y, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
    }
    // A press on the source that starts a drag with the threshold of the mouse.
    void StartOnPress() {
        Source->SetOnMouseDown(
            [this](TObject*, TMouseButton, TShiftState, int, int) { Source->BeginDrag(false); });
    }
    TProbe* Source = nullptr;
    TProbe* Target = nullptr;
    TProbe* Other = nullptr;
    std::vector<std::string> Events;
};

TEST_F(DragTest, ADropRaisesTheEventsInTheFrameworksOrder) {
    StartOnPress();
    Show();
    Press(20, 20);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Controls::DragControlInProgress(), Source);
    Move(23, 22); // within the threshold: nothing yet
    EXPECT_EQ(Events, (std::vector<std::string>{"Source start"}));
    // Window point 160,20 is 10,10 in the target, which starts at 150,10. This single move raises
    // both an enter and a move event there.
    Move(160, 20);
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(crHandPoint)) << "the source's DragCursor";
    Move(170, 25);
    Release(170, 25);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Controls::DragObjectInProgress(), nullptr);
    // The leave comes before the drop, and the end event comes last, with the target and the drop
    // point in the target's coordinates.
    EXPECT_EQ(Events, (std::vector<std::string>{"Source start", "Target enter 10,10", "Target move 10,10",
                                                "Target move 20,15", "Target leave 20,15",
                                                "Target drop Source 20,15", "Source end Target 20,15"}));
    EXPECT_EQ(Windows::GetCapture(), nullptr);
}

TEST_F(DragTest, ARefusingTargetGetsNoDropAndShowsTheNoDropCursor) {
    StartOnPress();
    Show();
    Press(20, 20);
    // The other probe's handler runs but sets Accept to false, so enter and move are logged
    // although the control refuses.
    Move(160, 110);
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(crNoDrop));
    Move(40, 25); // back over the source, which takes no drags (no OnDragOver)
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(crNoDrop));
    Release(40, 25);
    // The end event carries a nil target, and its point is relative to the source under the
    // cursor: 40,25 less 10,10 gives 30,15.
    EXPECT_EQ(Events, (std::vector<std::string>{"Source start", "Other enter 10,10", "Other move 10,10",
                                                "Other leave 10,10", "Source end nil 30,15"}));
}

TEST_F(DragTest, EscapeCancels) {
    StartOnPress();
    Show();
    Press(20, 20);
    Move(165, 20);
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape);
    GuiTest::PumpUntilIdle();
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
    EXPECT_FALSE(Source->Dragging());
    // Escape ends the drag with a nil target, yet the point is still in the coordinates of the
    // control under the cursor: 165,20 less 150,10 gives 15,10.
    EXPECT_EQ(Events, (std::vector<std::string>{"Source start", "Target enter 15,10", "Target move 15,10",
                                                "Target leave 15,10", "Source end nil 15,10"}));
    Release(165, 20);
    EXPECT_EQ(Events.size(), 5u) << "the release after the cancel drops nothing";
}

TEST_F(DragTest, AutomaticDragStartsOnThePress) {
    // No mouse-down handler is installed here; the drag mode alone makes the press begin the drag.
    Source->SetDragMode(dmAutomatic);
    int clicks = 0;
    Source->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    Press(20, 20);
    // Immediately: the source is under the cursor and refuses.
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(crNoDrop));
    Move(200, 45);
    Release(200, 45);
    EXPECT_EQ(clicks, 0) << "a press that drags does not click";
    EXPECT_EQ(Events, (std::vector<std::string>{"Source start", "Target enter 50,35", "Target move 50,35",
                                                "Target leave 50,35", "Target drop Source 50,35",
                                                "Source end Target 50,35"}));
}

TEST_F(DragTest, AStartDragHandlerMaySupplyItsDragObject) {
    // Lives on the test's stack, so the drag has to end before the test returns and nothing may
    // delete the object. Finished records the outcome for the checks below.
    struct TCustomDrag : TDragObject {
        AnsiString ClassName() const override { return "TCustomDrag"; }
        void Finished(TObject* T, int, int, bool Accepted) override {
            FinishedOn = T;
            WasAccepted = Accepted;
        }
        TObject* FinishedOn = nullptr;
        bool WasAccepted = false;
    } custom;
    // Replaces the fixture's logging handler and hands over the object through the reference
    // parameter.
    Source->SetOnStartDrag([&](TObject*, TDragObject*& D) { D = &custom; });
    TObject* seenSource = nullptr;
    // The fixture's handler accepts only the source control, and would refuse here because the
    // source passed in is the custom object.
    Target->SetOnDragOver([&](TObject*, TObject* Src, int, int, TDragState, bool& Accept) {
        seenSource = Src;
        Accept = true;
    });
    StartOnPress();
    Show();
    Press(20, 20);
    Move(170, 20);
    Release(170, 20);
    EXPECT_EQ(seenSource, &custom) << "targets see a program's drag object itself";
    EXPECT_EQ(custom.FinishedOn, Target);
    EXPECT_TRUE(custom.WasAccepted);
}

TEST_F(DragTest, DestroyingTheDraggedControlEndsTheDrag) {
    StartOnPress();
    Show();
    Press(20, 20);
    Move(160, 20);
    delete Source;
    // The fixture's drag-over handler compares against this pointer, so it must not keep the
    // address of the deleted control.
    Source = nullptr;
    EXPECT_EQ(Controls::DragObjectInProgress(), nullptr);
    EXPECT_EQ(Windows::GetCapture(), nullptr);
    // Input after the deletion must not reach the dead control; there is no expectation, the calls
    // just have to survive.
    Move(170, 20);
    Release(170, 20);
}

TEST_F(DragTest, TheDragImageIsDrawnOverTheWindowAndRemovedAfterwards) {
    // A control whose drag image is a 10 x 10 red square with its hot spot at the top-left corner.
    class TImageProbe : public TProbe {
    public:
        using TProbe::TProbe;
        // The probe keeps ownership of the list; the caller only borrows the pointer.
        TDragImageList* GetDragImages() override { return Images.get(); }
        std::unique_ptr<TImageList> Images;
    };
    auto* src = new TImageProbe(Form);
    src->SetBounds(10, 100, 40, 40);
    src->SetParent(Form);
    src->Images = std::make_unique<TImageList>(nullptr);
    // The size is set before the bitmap is added, so that the 10 x 10 square counts as exactly one
    // image.
    src->Images->SetWidth(10);
    src->Images->SetHeight(10);
    TBitmap square;
    square.SetSize(10, 10);
    square.GetCanvas()->GetBrush()->SetColor(clRed);
    square.GetCanvas()->FillRect(TRect{0, 0, 10, 10});
    src->Images->Add(&square, nullptr);
    src->Images->SetDragImage(0, 0, 0);
    // A control without this style does not show the drag image while the cursor is over it.
    Target->SetControlStyle(Target->GetControlStyle() + TControlStyle{csDisplayDragImage});
    // BeginDrag(true) starts without a threshold.
    src->SetOnMouseDown([src](TObject*, TMouseButton, TShiftState, int, int) { src->BeginDrag(true); });
    Target->FillColor = RGB(0, 0, 255);
    Show();
    GuiTest::TPixels before = GuiTest::ReadScreen(Top());
    Press(20, 110);
    Move(170, 25);
    GuiTest::TPixels during = GuiTest::ReadScreen(Top());
    // With the hot spot at 0,0 and the cursor at 170,25 the image covers 170 to 179 across and 25
    // to 34 down, so 172,27 lies inside it. Red there can't be the target's own blue.
    EXPECT_EQ(during.At(172, 27), Rgb(RGB(255, 0, 0))) << "the image over the target";
    // The target refuses this source, as the fixture's handler takes only the other probe, so the
    // image must also vanish after a refused drop.
    Release(170, 25);
    GuiTest::TPixels after = GuiTest::ReadScreen(Top());
    EXPECT_EQ(after.At(172, 27), before.At(172, 27)) << "what was under the image is back";
}

TEST_F(DragTest, DragsToOtherProgramsGoThroughTheWindowSystem) {
    Show();
    // Headless there is no other program to take the drop.
    EXPECT_EQ(Controls::DragToOtherPrograms(Source, {{"text/plain", "hello"}},
                                            Controls::ExternalDropCopy | Controls::ExternalDropMove),
              Controls::ExternalDropNone);
    // An empty list of formats gives the same result as a drop nobody takes.
    EXPECT_EQ(Controls::DragToOtherPrograms(Source, {}, Controls::ExternalDropCopy),
              Controls::ExternalDropNone);
}

} // namespace
} // namespace drag_test
