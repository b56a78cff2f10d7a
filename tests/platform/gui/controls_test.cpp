// The control classes: handler tables, window-procedure subclassing, alignment and anchors, focus and
// tab order, handles created on demand, visibility and enabling.
#include "win_testutil.h"

namespace controls_test {

using namespace WinTest;

namespace {

// Adds nothing to the fixture; it gives the suite its own name, while the form and helpers such as
// AddProbe and Show come from the base.
class ControlsTest : public FormTest {};

// A class whose handler passes the message on to its base's handler.
class TDerivedProbe : public TProbe {
    KELVOR_MESSAGES(TDerivedProbe, TProbe)

public:
    using TProbe::TProbe;
    // One entry per handler call, in order, written before the message goes on to the base, so a
    // test can see that this class was reached first.
    std::vector<std::string> Trace;

protected:
    void WMUser(TMessage& Message) {
        Trace.push_back("derived");
        // The inherited call comes before the addition because the handlers further down set
        // Result themselves. For WM_USER + 5 the default procedure leaves 0, and adding 100 gives
        // the 100 that Perform returns.
        InheritedMessage(Message);
        Message.Result += 100;
    }
    void WMSize(TWMSize& Message) {
        Trace.push_back("size " + std::to_string(Message.Width()));
        // The typed WM_SIZE view wraps the plain message, and it is that inner message which is
        // handed on, so the base works on the same data and result.
        InheritedMessage(Message.Message);
    }
};

const TMessageTable& TDerivedProbe::ClassMessages() {
    // The table is built once, on the first call, and points to the base class's table. A message
    // without an entry here is looked up there, so only the messages this class handles itself
    // need listing.
    static const TMessageTable t(&TProbe::ClassMessages(), {KELVOR_ON(WM_USER + 5, TDerivedProbe::WMUser),
                                                            KELVOR_ON(WM_SIZE, TDerivedProbe::WMSize)});
    return t;
}

TEST_F(ControlsTest, HandlerTablesDispatchMostDerivedFirstAndPassOnToTheBases) {
    auto* p = new TDerivedProbe(Form);
    p->SetParent(Form);
    // No base handles WM_USER + 5: it ends in the window's default procedure, which answers 0.
    EXPECT_EQ(p->Perform(WM_USER + 5, 0, 0), 100);
    EXPECT_EQ(p->Trace, (std::vector<std::string>{"derived"}));
    // Showing and creating the window can bring sizes of their own. Clearing the trace and then
    // looking only at its last entry keeps the check on the SetWidth call.
    p->Trace.clear();
    Show();
    p->SetWidth(77);
    ASSERT_FALSE(p->Trace.empty());
    EXPECT_EQ(p->Trace.back(), "size 77");
    EXPECT_EQ(p->GetWidth(), 77) << "the base WM_SIZE handling still ran";
}

TEST_F(ControlsTest, WindowProcSubclassingChains) {
    TProbe* p = AddProbe(0, 0, 50, 50);
    Show();
    std::vector<std::string> trace;
    // Saved before any hook is installed: it is both the end of the chain and the value that later
    // takes the hooks out again.
    TWndMethod original = p->GetWindowProc();
    // The previous method is captured by value because the control keeps the lambda. The trace is
    // captured by reference, so the hook must be gone before this function's locals are.
    TWndMethod first = [&, original](TMessage& M) {
        if (M.Msg == WM_APP + 7) trace.push_back("first");
        original(M);
    };
    p->SetWindowProc(first);
    // Holds its own copy of the first hook, which makes the order second, first, original. With
    // WParam 1 it returns early, so neither the first hook nor the control sees the message and
    // SendMessage returns 9.
    TWndMethod second = [&, first](TMessage& M) {
        if (M.Msg == WM_APP + 7) {
            trace.push_back("second");
            if (M.WParam == 1) {
                M.Result = 9; // swallowed
                return;
            }
        }
        first(M);
    };
    p->SetWindowProc(second);
    p->RecordMessages = true;
    Windows::SendMessage(p->GetHandle(), WM_APP + 7, 0, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(p->Count(WM_APP + 7), 1) << "the control's own WndProc ran last";
    trace.clear();
    EXPECT_EQ(Windows::SendMessage(p->GetHandle(), WM_APP + 7, 1, 0), 9);
    EXPECT_EQ(trace, (std::vector<std::string>{"second"}));
    // Restoring the saved method removes the hooks.
    p->SetWindowProc(original);
    trace.clear();
    Windows::SendMessage(p->GetHandle(), WM_APP + 7, 0, 0);
    EXPECT_TRUE(trace.empty());
}

LRESULT RawHook(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// A window procedure is a plain function pointer and cannot capture anything, so the procedure to
// chain to and the hit counter have to live outside the test.
WNDPROC SavedProc = nullptr;
int RawHits = 0;
LRESULT RawHook(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_APP + 8) ++RawHits;
    // A replaced procedure has to be called through CallWindowProc, and every message is passed
    // on, counted or not. Otherwise the control would stop working while the hook is in place.
    return Windows::CallWindowProc(SavedProc, Wnd, Msg, W, L);
}

TEST_F(ControlsTest, WindowLongSubclassingChainsToTheFrameworkProcedure) {
    TProbe* p = AddProbe(0, 0, 50, 50);
    Show();
    HWND h = p->GetHandle();
    // The counter is shared state, so it is reset here to make the expected count of 1 hold when
    // the test is repeated in one process.
    RawHits = 0;
    // SetWindowLong returns the value it replaces, which here is the framework's procedure.
    // RawHook depends on it for every message.
    SavedProc = reinterpret_cast<WNDPROC>(
        Windows::SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&RawHook)));
    ASSERT_NE(SavedProc, nullptr);
    p->RecordMessages = true;
    Windows::SendMessage(h, WM_APP + 8, 0, 0);
    EXPECT_EQ(RawHits, 1);
    EXPECT_EQ(p->Count(WM_APP + 8), 1);
    // The framework's procedure goes back in before the test ends, so the control's later
    // messages, including those of its destruction, no longer pass through the hook.
    Windows::SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SavedProc));
    Windows::SetWindowLong(h, GWL_USERDATA, 1234);
    EXPECT_EQ(Windows::GetWindowLong(h, GWL_USERDATA), 1234);
    EXPECT_NE(Windows::GetWindowLong(h, GWL_STYLE) & WS_CHILD, 0);
}

struct TAlignCase {
    TAlign Align;
    TRect Bounds;   // before alignment
    TRect Expected; // after
};

TEST_F(ControlsTest, AlignLayoutTable) {
    // Without a border the client area equals the form's bounds, so the expected rectangles can be
    // worked out from 300 x 200 directly.
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 300, 200);
    // Bounds and results as (left, top, right, bottom).
    const TAlignCase cases[] = {
        {alTop, {0, 0, 50, 20}, {0, 0, 300, 20}},
        {alTop, {0, 50, 50, 70}, {0, 20, 300, 40}}, // the second top control: it was lower, so below
        {alBottom, {0, 0, 50, 30}, {0, 170, 300, 200}},
        {alLeft, {0, 0, 40, 10}, {0, 40, 40, 170}},
        {alRight, {0, 0, 50, 10}, {250, 40, 300, 170}},
        {alClient, {0, 0, 10, 10}, {40, 40, 250, 170}},
        {alNone, {60, 60, 80, 80}, {60, 60, 80, 80}},
    };
    std::vector<TProbe*> probes;
    // Probes are created in table order, and the later checks use the same indexes. The tops take
    // 0 to 40 and the bottom 170 to 200; left and right share the height between, and the client
    // gets x 40 to 250.
    for (const TAlignCase& c : cases) {
        TProbe* p = AddProbe(c.Bounds.Left, c.Bounds.Top, c.Bounds.Width(), c.Bounds.Height());
        p->SetAlign(c.Align);
        probes.push_back(p);
    }
    Show();
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i]->GetBoundsRect(), cases[i].Expected);
    }
    // Growing the form realigns: the client takes the new room, the bottom and right move.
    Form->SetBounds(0, 0, 400, 300);
    GuiTest::PumpUntilIdle();
    // The bottom control keeps its height of 30, so its top is 300 - 30 = 270. In the same way the
    // right one keeps its width of 50 and starts at 400 - 50 = 350.
    EXPECT_EQ(probes[2]->GetBoundsRect(), (TRect{0, 270, 400, 300}));
    EXPECT_EQ(probes[4]->GetBoundsRect(), (TRect{350, 40, 400, 270}));
    EXPECT_EQ(probes[5]->GetBoundsRect(), (TRect{40, 40, 350, 270}));
    // Hiding an aligned control gives its room to the others.
    probes[0]->SetVisible(false);
    // Checked without pumping messages: hiding the first top control has to realign its siblings
    // within the SetVisible call itself.
    EXPECT_EQ(probes[1]->GetBoundsRect(), (TRect{0, 0, 400, 20}));
}

TEST_F(ControlsTest, AnchorsFollowTheParentsSize) {
    Form->SetBounds(0, 0, 300, 200);
    Show();
    TProbe* right = AddProbe(250, 20, 30, 30);
    right->SetAnchors({akRight, akTop});
    TProbe* stretch = AddProbe(10, 100, 280, 20);
    stretch->SetAnchors({akLeft, akRight, akBottom});
    TProbe* plain = AddProbe(10, 10, 20, 20);
    GuiTest::PumpUntilIdle();
    // The form grows by 100 across and 60 down. Right keeps its width and moves from 250 to 350;
    // stretch is held on both sides, so its width goes from 280 to 380, and its top moves from 100
    // to 160. Only the differences matter, so the form's frame plays no part.
    Form->SetBounds(0, 0, 400, 260);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(right->GetBoundsRect(), Types::Bounds(350, 20, 30, 30));
    EXPECT_EQ(stretch->GetBoundsRect(), Types::Bounds(10, 160, 380, 20));
    EXPECT_EQ(plain->GetBoundsRect(), Types::Bounds(10, 10, 20, 20));
}

TEST_F(ControlsTest, HandlesAreCreatedOnDemandWithTheCreateParams) {
    TProbe* p = AddProbe(5, 6, 70, 40);
    EXPECT_FALSE(p->HandleAllocated());
    // Set while there is no window yet, so the tab stop has to reach the style through the
    // creation parameters.
    p->SetTabStop(true);
    HWND h = p->GetHandle();
    ASSERT_TRUE(p->HandleAllocated());
    EXPECT_TRUE(Form->HandleAllocated()) << "a child's window needs its parent's";
    EXPECT_EQ(Windows::GetParent(h), Form->GetHandle());
    LONG_PTR style = Windows::GetWindowLong(h, GWL_STYLE);
    EXPECT_NE(style & WS_CHILD, 0);
    EXPECT_NE(style & WS_TABSTOP, 0);
    EXPECT_EQ(style & WS_VISIBLE, 0) << "not shown before its form";
    EXPECT_NE(Windows::GetClassLong(h, GCL_STYLE) & CS_DBLCLKS, 0);
    TRect wr;
    Windows::GetWindowRect(h, wr);
    // GetWindowRect answers in screen coordinates, while the control's bounds are relative to the
    // form's client area. The client origin is converted to the screen to make the two comparable.
    TPoint o{0, 0};
    Windows::ClientToScreen(Form->GetHandle(), o);
    EXPECT_EQ(wr, Types::Bounds(o.X + 5, o.Y + 6, 70, 40));
    // Recreating gives a new window with the same place and text.
    p->SetText("hello");
    p->RecreateWnd();
    EXPECT_NE(p->GetHandle(), nullptr);
    EXPECT_EQ(p->GetText(), "hello");
    EXPECT_EQ(p->GetBoundsRect(), Types::Bounds(5, 6, 70, 40));
    Show();
    EXPECT_NE(Windows::GetWindowLong(p->GetHandle(), GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(ControlsTest, FocusEnterExitAndActiveControl) {
    auto* panel = new TProbe(Form);
    // Lets the probe act as a container, so that focus can move into and out of a nested level.
    panel->SetControlStyle(panel->GetControlStyle() + csAcceptsControls);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(Form);
    TProbe* a = AddProbe(10, 10, 40, 40, panel);
    TProbe* b = AddProbe(100, 10, 40, 40);
    std::vector<std::string> events;
    // Builds one handler per event name. The name is captured as a pointer, which is fine for
    // string literals, and the list by reference.
    auto log = [&](const char* What) { return [&events, What](TObject*) { events.push_back(What); }; };
    a->SetOnEnter(log("a enter"));
    a->SetOnExit(log("a exit"));
    panel->SetOnEnter(log("panel enter"));
    panel->SetOnExit(log("panel exit"));
    b->SetOnEnter(log("b enter"));
    b->SetOnExit(log("b exit"));
    Show();
    // Drops whatever showing the form reported, so the list holds only the two focus moves below.
    events.clear();
    a->SetFocus();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(Windows::GetFocus(), a->GetHandle());
    EXPECT_EQ(Form->GetActiveControl(), a);
    // Leaving runs from the inside out and entering from the outside in: a exits before its panel,
    // and only then does b enter. The form contains both controls and is neither left nor entered.
    b->SetFocus();
    EXPECT_EQ(events,
              (std::vector<std::string>{"panel enter", "a enter", "a exit", "panel exit", "b enter"}));
    // A hidden or disabled control cannot take the focus.
    a->SetEnabled(false);
    EXPECT_FALSE(a->CanFocus());
    EXPECT_THROW(Form->SetActiveControl(a), EInvalidOperation);
    // Disabling the focused control moves the focus away.
    b->SetEnabled(false);
    EXPECT_FALSE(b->Focused());
}

TEST_F(ControlsTest, TabOrderAndSelectNext) {
    TProbe* a = AddProbe(0, 0, 10, 10);
    TProbe* b = AddProbe(20, 0, 10, 10);
    TProbe* c = AddProbe(40, 0, 10, 10);
    for (TProbe* p : {a, b, c})
        p->SetTabStop(true);
    EXPECT_EQ(a->GetTabOrder(), 0);
    EXPECT_EQ(c->GetTabOrder(), 2);
    // Moving c to the front pushes the others back by one: the order a, b, c becomes c, a, b, and
    // the searches below follow it.
    c->SetTabOrder(0);
    EXPECT_EQ(c->GetTabOrder(), 0);
    EXPECT_EQ(a->GetTabOrder(), 1);
    Show();
    EXPECT_EQ(Form->FindNextControl(nullptr, true, true, false), c);
    EXPECT_EQ(Form->FindNextControl(c, true, true, false), a);
    // Searching backwards from the first control wraps round to the last one, b.
    EXPECT_EQ(Form->FindNextControl(c, false, true, false), b);
    b->SetTabStop(false);
    // The search from a now skips b, which is no longer a tab stop, and wraps round to c.
    EXPECT_EQ(Form->FindNextControl(a, true, true, false), c);
}

TEST_F(ControlsTest, VisibleAndEnabledReachTheWindow) {
    TProbe* p = AddProbe(0, 0, 30, 30);
    Show();
    HWND h = p->GetHandle();
    EXPECT_TRUE(Windows::IsWindowVisible(h));
    p->SetVisible(false);
    EXPECT_FALSE(Windows::IsWindowVisible(h));
    p->SetVisible(true);
    EXPECT_TRUE(Windows::IsWindowVisible(h));
    // Recording starts only here, so the counts cover the disabling alone. Each notification must
    // arrive exactly once.
    p->RecordMessages = true;
    p->SetEnabled(false);
    EXPECT_FALSE(Windows::IsWindowEnabled(h));
    EXPECT_EQ(p->Count(CM_ENABLEDCHANGED), 1);
    EXPECT_EQ(p->Count(WM_ENABLE), 1);
}

TEST_F(ControlsTest, ParentFontAndColorFlowToChildren) {
    TProbe* p = AddProbe(0, 0, 30, 30);
    p->SetParentColor(true);
    Form->SetColor(clRed);
    EXPECT_EQ(p->GetColor(), clRed);
    Form->GetFont()->SetName("Arial");
    EXPECT_EQ(p->GetFont()->GetName(), "Arial");
    // Changing the control's own font ends its link to the form's font, so the form's later size
    // change must not bring Arial back.
    p->GetFont()->SetName("Courier New");
    EXPECT_FALSE(p->GetParentFont());
    Form->GetFont()->SetSize(12);
    EXPECT_EQ(p->GetFont()->GetName(), "Courier New");
}

TEST_F(ControlsTest, ControlAtPosFindsGraphicChildren) {
    class TBox : public TGraphicControl {
    public:
        using TGraphicControl::TGraphicControl;
    };
    auto* box = new TBox(Form);
    box->SetBounds(10, 10, 20, 20);
    box->SetParent(Form);
    TProbe* p = AddProbe(50, 10, 20, 20);
    Show();
    EXPECT_EQ(Form->ControlAtPos({15, 15}, false), box);
    EXPECT_EQ(Form->ControlAtPos({55, 15}, false), nullptr);
    // Windowed children are found only when the last argument asks for them; the same point gave
    // null without it. The second argument does the same for disabled controls.
    EXPECT_EQ(Form->ControlAtPos({55, 15}, false, true), p);
    box->SetEnabled(false);
    EXPECT_EQ(Form->ControlAtPos({15, 15}, false), nullptr);
    EXPECT_EQ(Form->ControlAtPos({15, 15}, true), box);
    // A graphic control gets its mouse messages through its parent's window.
    int downs = 0;
    box->SetEnabled(true);
    box->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        ++downs;
        EXPECT_EQ(X, 5);
        EXPECT_EQ(Y, 6);
    });
    // The click is given in the form's coordinates and the handler gets the box's own: (15, 16)
    // less the box's corner (10, 10) is (5, 6). The counter proves that the handler and its checks
    // ran at all.
    GuiTest::QtMouseClick(Top(), 15, 16, GuiTest::LeftButton, 20000);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(downs, 1);
}

TEST_F(ControlsTest, DestroyingAParentFreesItsChildren) {
    // Neither probe has an owner, so the child can be freed only through its parent.
    auto* parent = new TProbe(nullptr);
    parent->SetParent(Form);
    auto* child = new TProbe(nullptr);
    child->SetParent(parent);
    bool gone = false;
    class TWatch : public TComponent {
    public:
        using TComponent::TComponent;
        bool* Flag = nullptr;
        TComponent* Watched = nullptr;
        void Notification(TComponent* C, TOperation Op) override {
            TComponent::Notification(C, Op);
            // Compares the pointer without using the object behind it, which is already being
            // destroyed when this notice arrives.
            if (Op == opRemove && C == Watched) *Flag = true;
        }
    };
    TWatch watch(nullptr);
    watch.Flag = &gone;
    watch.Watched = child;
    // The watcher neither owns the child nor is owned by it, so it has to register to hear of its
    // removal.
    child->FreeNotification(&watch);
    Show();
    HWND ch = child->GetHandle();
    delete parent;
    EXPECT_TRUE(gone);
    EXPECT_FALSE(Windows::IsWindow(ch));
    EXPECT_EQ(Form->GetControlCount(), 0);
}

} // namespace

namespace {

// Uses no fixture, because the form itself must be created and deleted inside the measured
// stretch.
TEST(ControlsLifetimeTest, FormsLeaveNoDrawingObjectsOrWindowsBehind) {
    auto build = [] {
        auto* f = new TForm(nullptr);
        f->SetBounds(0, 0, 200, 150);
        f->SetCaption("leak check");
        auto* p = new WinTest::TProbe(f);
        p->SetParent(f);
        // Drawing text makes the canvas use real drawing objects; without it the count could stay
        // equal with nothing tested.
        p->OnPaintHook = [](WinTest::TProbe* P) { P->GetCanvas()->TextOut(1, 1, "text"); };
        GuiTest::ShowAndPaint(f);
        p->Invalidate();
        GuiTest::PumpUntilIdle();
        // Taken before the form is deleted; afterwards the value serves only to ask whether such a
        // window still exists.
        HWND h = f->GetHandle();
        delete f;
        GuiTest::PumpUntilIdle();
        return h;
    };
    build(); // caches (fonts, class registrations) settle on the first run
    int objects = Gdi::ObjectCount();
    HWND h = build();
    EXPECT_EQ(Gdi::ObjectCount(), objects);
    EXPECT_FALSE(Windows::IsWindow(h));
}

} // namespace

TEST_F(ControlsTest, BevelsTakeTheirWidthFromTheCutsAndSides) {
    struct {
        TBevelCut Inner, Outer;
        TBevelEdges Edges;
        int Width;
        TRect Client; // in the 20 x 16 window
    } cases[] = {
        {bvRaised, bvLowered, {beLeft, beTop, beRight, beBottom}, 1, {2, 2, 18, 14}},
        {bvRaised, bvLowered, {beLeft, beTop}, 1, {2, 2, 20, 16}},
        {bvNone, bvLowered, {beLeft, beTop, beRight, beBottom}, 1, {1, 1, 19, 15}},
        {bvNone, bvLowered, {beLeft, beTop, beRight, beBottom}, 3, {3, 3, 17, 13}},
        {bvSpace, bvNone, {beBottom}, 2, {0, 0, 20, 14}},
        {bvNone, bvNone, {beLeft, beTop, beRight, beBottom}, 2, {0, 0, 20, 16}},
    };
    // Each cut other than bvNone adds the bevel width on every listed edge, and bvSpace counts
    // too. Two cuts of width 1 give 2, so the client is 2, 2, 18, 14; with only left and top
    // listed, the right and bottom stay at 20 and 16.
    for (const auto& c : cases) {
        TProbe* p = AddProbe(5, 5, 20, 16);
        p->SetBevelKind(bkTile);
        p->SetBevelInner(c.Inner);
        p->SetBevelOuter(c.Outer);
        p->SetBevelEdges(c.Edges);
        p->SetBevelWidth(c.Width);
        TPoint origin{0, 0};
        Windows::ClientToScreen(p->GetHandle(), origin);
        TRect wr, cr;
        Windows::GetWindowRect(p->GetHandle(), wr);
        Windows::GetClientRect(p->GetHandle(), cr);
        // The client rectangle starts at 0, 0, so it is shifted by the distance from the window's
        // corner to the client origin. That shows where the bevel takes its space, not just how
        // much.
        Types::OffsetRect(cr, origin.X - wr.Left, origin.Y - wr.Top);
        EXPECT_EQ(cr, c.Client) << int(c.Inner) << int(c.Outer) << c.Width;
        delete p;
    }
}

TEST_F(ControlsTest, BevelPixels) {
    Show();
    TProbe* p = AddProbe(5, 5, 20, 16);
    p->SetColor(clYellow);
    p->SetBevelKind(bkTile);
    // The cuts keep their defaults, and two of them at width 2 make a bevel of 4 pixels: columns 0
    // to 3 and 16 to 19. Only the outer two pixels on each side are lines, so columns 3 and 16
    // show the control's colour.
    p->SetBevelWidth(2);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels px = GuiTest::ReadWindow(p->GetHandle());
    // Outer lowered (shadow / highlight), inner raised (highlight / shadow), then the rest of the
    // bevel's width in the control's colour.
    EXPECT_EQ(px.At(0, 0), 0x808080u);
    EXPECT_EQ(px.At(19, 0), 0xFFFFFFu);
    EXPECT_EQ(px.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(px.At(18, 1), 0x808080u);
    EXPECT_EQ(px.At(2, 2), 0xFFFF00u);
    EXPECT_EQ(px.At(3, 8), 0xFFFF00u);
    EXPECT_EQ(px.At(16, 8), 0xFFFF00u);
    // Without 3-D controls the bevel is drawn in window-frame and window colours.
    p->SetCtl3D(false);
    // The bevel lies outside the client area, so RDW_FRAME is needed to have it repainted;
    // invalidating the client area alone would leave the old lines there.
    Windows::RedrawWindow(p->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    GuiTest::PumpUntilIdle();
    px = GuiTest::ReadWindow(p->GetHandle());
    EXPECT_EQ(px.At(0, 0), 0x000000u);
    EXPECT_EQ(px.At(1, 1), 0xFFFFFFu);
}

} // namespace controls_test
