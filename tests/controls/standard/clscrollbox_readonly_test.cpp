// The scroll box's painting only reads and its setters only schedule: in every visual state a
// WM_PAINT, a frame repaint and a paint into a foreign DC leave the box's state as it was, and a
// change of the border's kind, colour or theme use shows on the screen only once the message loop
// runs.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/platform/gui/win_testutil.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/testsupport.h"

#include <functional>
#include <tuple>
#include <vector>

using namespace ClDraw;

namespace {

// Everything of the box that painting must not change.
struct TBoxSnapshot {
    TClScrollBoxOptions Options;
    TClScrollBoxState State;
    bool Active = false;
    TRect Window, Client;
    LONG_PTR Style = 0, ExStyle = 0;
    std::vector<std::tuple<int, int, int, int>> Bars;
    std::vector<TRect> Children;
    TColor Color = 0;
    bool operator==(const TBoxSnapshot&) const = default;
};

TBoxSnapshot Snapshot(TClScrollBox* B) {
    TBoxSnapshot s;
    s.Options = B->GetOptions();
    s.State = B->GetState();
    s.Active = B->IsActive();
    Windows::GetWindowRect(B->GetHandle(), s.Window);
    Windows::GetClientRect(B->GetHandle(), s.Client);
    s.Style = Windows::GetWindowLong(B->GetHandle(), GWL_STYLE);
    s.ExStyle = Windows::GetWindowLong(B->GetHandle(), GWL_EXSTYLE);
    for (TControlScrollBar* bar : {B->GetHorzScrollBar(), B->GetVertScrollBar()})
        s.Bars.push_back({bar->GetPosition(), bar->GetRange(), bar->GetIncrement(), bar->GetMargin()});
    for (int i = 0; i < B->GetControlCount(); ++i)
        s.Children.push_back(B->GetControls(i)->GetBoundsRect());
    s.Color = B->GetColor();
    return s;
}

// Paints the box every way it is painted and checks that nothing of its state moved.
void ExpectPaintingReadsOnly(TClScrollBox* Box) {
    GuiTest::PumpUntilIdle();
    const TBoxSnapshot before = Snapshot(Box);
    const HWND h = Box->GetHandle();
    Windows::InvalidateRect(h, nullptr, true);
    Windows::UpdateWindow(h);
    EXPECT_TRUE(Snapshot(Box) == before) << "client paint";
    Windows::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(Snapshot(Box) == before) << "frame and client paint";
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(std::max(Box->GetWidth(), 1), std::max(Box->GetHeight(), 1));
    Box->PaintTo(b.GetCanvas()->GetHandle(), 0, 0);
    EXPECT_TRUE(Snapshot(Box) == before) << "paint into a foreign DC";
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Snapshot(Box) == before) << "after the loop ran";
}

// The frame pixels the flat border tests look at.
std::vector<uint32_t> FrameOf(const GuiTest::TPixels& W) {
    return {W.At(0, 0), W.At(1, 1), W.At(103, 53), W.At(102, 52), W.At(50, 0), W.At(0, 30)};
}

} // namespace

class ClScrollBoxPaint : public WinTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Box = new TClScrollBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(20, 10, 104, 54);
    }
    TClScrollBox* Box = nullptr;
};

TEST_F(ClScrollBoxPaint, PaintingLeavesEveryVisualStateAsItWas) {
    struct TState {
        const char* Name;
        std::function<void(TClScrollBox*, TForm*)> Set;
    };
    const TState states[] = {
        {"default", [](TClScrollBox*, TForm*) {}},
        {"flat, inactive",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetInactiveBorderType(fbtLine);
             B->SetLineBorderInactiveColor(ColorOf(Red));
         }},
        {"flat, under the mouse",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"flat, focused, flat bars",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetFlatFocusedScrollBars(true);
             B->SetFocus();
         }},
        {"flat, some sides",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetBorderSides(TClBorderSides{ebsLeft, ebsBottom});
         }},
        {"tiled background, scrolled",
         [](TClScrollBox* B, TForm* F) {
             auto tile = MakeBitmap(16, 16);
             B->SetBackground(tile.get());
             B->SetUseBackground(true);
             auto* child = new TPanel(F);
             child->SetParent(B);
             child->SetBounds(0, 300, 10, 10);
             B->GetVertScrollBar()->SetPosition(40);
         }},
        {"no border",
         [](TClScrollBox* B, TForm*) {
             B->SetBorderStyle(bsNone);
             B->SetColor(ColorOf(Green));
         }},
        {"image form background",
         [](TClScrollBox* B, TForm* F) {
             auto* imageForm = new TClImageForm(F);
             auto tile = MakeBitmap(16, 16);
             imageForm->SetBackground(tile.get());
             imageForm->SetBackgroundType(bgtTileBitmap);
             B->SetImageForm(imageForm);
         }},
        {"zero size",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetBounds(0, 0, 0, 0);
         }},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TearDown();
        SetUp();
        Show();
        state.Set(Box, Form);
        ExpectPaintingReadsOnly(Box);
    }
}

// A change of the flat border's kind or colour, of the focus or of the mouse changes what the frame
// shows only when the box paints next.
TEST_F(ClScrollBoxPaint, BorderChangesWaitForThePaint) {
    Box->SetFlat(true);
    Box->SetInactiveBorderType(fbtLine);
    Box->SetLineBorderInactiveColor(ColorOf(Red));
    Box->SetColor(ColorOf(Green));
    Show();
    GuiTest::PumpUntilIdle();
    const std::vector<uint32_t> line = FrameOf(GuiTest::ReadWindow(Box->GetHandle(), false));
    auto frameNow = [this] { return FrameOf(GuiTest::ReadWindow(Box->GetHandle(), false)); };
    auto frameAfterLoop = [this] {
        GuiTest::PumpUntilIdle();
        return FrameOf(GuiTest::ReadWindow(Box->GetHandle(), false));
    };
    Box->SetInactiveBorderType(fbtSunken);
    EXPECT_EQ(frameNow(), line);
    const std::vector<uint32_t> sunken = frameAfterLoop();
    EXPECT_NE(sunken, line);
    Box->SetInactiveBorderType(fbtLine);
    Box->SetLineBorderInactiveColor(ColorOf(Blue));
    EXPECT_EQ(frameNow(), sunken);
    EXPECT_NE(frameAfterLoop(), sunken);
    Box->SetLineBorderInactiveColor(ColorOf(Red));
    EXPECT_EQ(frameAfterLoop(), line);
    Box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(frameNow(), line);
    EXPECT_EQ(frameAfterLoop(), sunken) << "the active kind";
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(frameNow(), sunken);
    EXPECT_EQ(frameAfterLoop(), line);
}

class ClScrollBoxThemedPaint : public ClThemes::TFakeThemesTest {
protected:
    void SetUp() override {
        TFakeThemesTest::SetUp();
        Cluxtheme::IsThemeActive = [] { return BOOL(1); };
        Cluxtheme::QueryThemeData = true;
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(40, 30, 300, 200);
        Box = new TClScrollBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(20, 10, 104, 54);
        GuiTest::ShowAndPaint(Form);
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
        TFakeThemesTest::TearDown();
    }
    TForm* Form = nullptr;
    TClScrollBox* Box = nullptr;
};

TEST_F(ClScrollBoxThemedPaint, PaintingReadsOnlyAndTheFrameIsRepaintedByTheLoop) {
    ASSERT_TRUE(Box->IsThemeApplied());
    Box->Perform(CM_MOUSEENTER, 0, 0);
    ExpectPaintingReadsOnly(Box);
    // Neither the mouse nor a setter paints the themed frame itself: the loop does.
    int frames = 0;
    TWndMethod old = Box->GetWindowProc();
    Box->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCPAINT) ++frames;
        old(M);
    });
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    Box->SetUseXPThemes(false);
    Box->SetUseXPThemes(true);
    Box->DrawFlatBorder(nullptr);
    EXPECT_EQ(frames, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_GE(frames, 1);
    Box->SetWindowProc(old);
}
