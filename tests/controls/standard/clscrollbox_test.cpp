// The library's scroll box: defaults and published properties, the client rectangle for every set of
// border sides (flat and not), the tiled background (7 x 4 tiles of 16 on 100 x 50 from the client
// origin), the flat border's inactive and active kinds, the themed "EDIT" frame, the image form's
// background and freeing it first, painting into a foreign DC, the Unicode hint, the mouse events,
// scrolling as the fax window uses it, and a zero-size box.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/platform/gui/win_testutil.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"

#include <functional>
#include <string>

namespace clscrollbox_test {

using namespace ClDraw;

namespace {

// The sides of a set numbered by its four bits (left, right, top, bottom).
TClBorderSides SidesOf(int Bits) {
    TClBorderSides s;
    if (Bits & 1) s.Include(ebsLeft);
    if (Bits & 2) s.Include(ebsRight);
    if (Bits & 4) s.Include(ebsTop);
    if (Bits & 8) s.Include(ebsBottom);
    return s;
}

} // namespace

class ClScrollBoxTest : public WinTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Box = new TClScrollBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(20, 10, 104, 54);
    }
    GuiTest::TPixels Window() {
        GuiTest::PumpUntilIdle();
        return GuiTest::ReadWindow(Box->GetHandle(), false);
    }
    GuiTest::TPixels Client() {
        GuiTest::PumpUntilIdle();
        return GuiTest::ReadWindow(Box->GetHandle(), true);
    }
    DWORD Style() { return DWORD(Windows::GetWindowLong(Box->GetHandle(), GWL_STYLE)); }
    DWORD ExStyle() { return DWORD(Windows::GetWindowLong(Box->GetHandle(), GWL_EXSTYLE)); }
    // Where the client area lies inside the window.
    TRect ClientInWindow() {
        TRect w, c;
        Windows::GetWindowRect(Box->GetHandle(), w);
        Windows::GetClientRect(Box->GetHandle(), c);
        const TPoint o = Box->ClientToScreen(TPoint{0, 0});
        return Types::Bounds(o.X - w.Left, o.Y - w.Top, c.Width(), c.Height());
    }
    TClScrollBox* Box = nullptr;
};

TEST(ClScrollBox, Defaults) {
    TClScrollBox b(nullptr);
    EXPECT_EQ(b.GetActiveBorderType(), fbtSunken);
    EXPECT_EQ(b.GetInactiveBorderType(), fbtSunkenOuter);
    EXPECT_EQ(b.GetBorderSides(), Clvclutils::AllBorderSides);
    EXPECT_FALSE(b.GetFlat());
    EXPECT_FALSE(b.GetFlatFocusedScrollBars());
    EXPECT_FALSE(b.GetUseBackground());
    EXPECT_TRUE(b.GetBackground()->GetEmpty());
    EXPECT_EQ(b.GetImageForm(), nullptr);
    EXPECT_EQ(b.GetLineBorderActiveColor(), TColor(0));
    EXPECT_TRUE(b.GetUseXPThemes());
    EXPECT_TRUE(b.GetHint().empty());
    EXPECT_EQ(b.GetBorderStyle(), bsSingle);
    EXPECT_FALSE(b.GetControlStyle().Contains(csOpaque));
    EXPECT_TRUE(b.GetAutoScroll());
    for (const char* name :
         {"ActiveBorderType", "Background", "BorderSides", "Flat", "FlatFocusedScrollBars", "ImageForm",
          "InactiveBorderType", "LineBorderActiveColor", "LineBorderInactiveColor", "UseBackground",
          "UseXPThemes", "Hint", "HorzScrollBar", "VertScrollBar", "BorderStyle"})
        EXPECT_TRUE(TypInfo::IsPublishedProp(&b, name)) << name;
    TypInfo::SetEnumProp(&b, "InactiveBorderType", "fbtLine");
    EXPECT_EQ(b.GetInactiveBorderType(), fbtLine);
}

// Flat or not, every side in BorderSides keeps an edge and every other side gives it to the client
// area: flat boxes draw their own edge inside a non-client area, others give back the client edge.
TEST_F(ClScrollBoxTest, ClientRectangleForEveryBorderSidesFlatAndNot) {
    Show();
    const int ex = Windows::GetSystemMetrics(SM_CXEDGE), ey = Windows::GetSystemMetrics(SM_CYEDGE);
    for (bool flat : {false, true}) {
        Box->SetFlat(flat);
        for (int bits = 0; bits < 16; ++bits) {
            const TClBorderSides sides = SidesOf(bits);
            Box->SetBorderSides(sides);
            Box->RecreateWnd();
            GuiTest::PumpUntilIdle();
            const TRect want{sides.Contains(ebsLeft) ? ey : 0, sides.Contains(ebsTop) ? ex : 0,
                             104 - (sides.Contains(ebsRight) ? ey : 0),
                             54 - (sides.Contains(ebsBottom) ? ex : 0)};
            EXPECT_EQ(ClientInWindow(), want) << "flat " << flat << " sides " << bits;
            EXPECT_EQ((ExStyle() & WS_EX_CLIENTEDGE) != 0, !flat) << bits;
            EXPECT_EQ(Style() & WS_BORDER, 0u);
            EXPECT_NE(Style() & WS_CLIPCHILDREN, 0u);
        }
    }
    // Without a border style nothing is taken or given back.
    Box->SetBorderStyle(bsNone);
    Box->SetBorderSides(SidesOf(5));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ClientInWindow(), (TRect{0, 0, 104, 54}));
}

TEST_F(ClScrollBoxTest, A16By16TileOnA100By50ClientGives7By4TilesFromTheClientOrigin) {
    Box->SetBorderStyle(bsNone);
    Box->SetBounds(20, 10, 100, 50);
    auto tile = MakeBitmap(16, 16);
    Box->SetBackground(tile.get());
    Box->SetUseBackground(true);
    // A child does not move the tiles: they stay anchored at the client origin.
    auto* child = new TPanel(Form);
    child->SetParent(Box);
    child->SetBounds(0, 300, 10, 10);
    Show();
    // Scrolling moves the pixels; a repaint lays the tiles from the client origin again.
    Box->GetVertScrollBar()->SetPosition(40);
    Box->Invalidate();
    const GuiTest::TPixels p = Client();
    ASSERT_EQ(p.Height, 50);
    const int w = p.Width; // the vertical bar takes its room from the right
    EXPECT_TRUE(PixelsAre(p, [](int x, int y) { return Pattern(x % 16, y % 16); }));
    int tiles = 0;
    for (int y = 0; y < 50; y += 16)
        for (int x = 0; x < 100; x += 16)
            ++tiles;
    EXPECT_EQ(tiles, 7 * 4);
    EXPECT_EQ(w, 100 - Windows::GetSystemMetrics(SM_CXVSCROLL));
    // An empty picture counts as none: the box's colour.
    TBitmap empty;
    Box->SetBackground(&empty);
    Box->SetColor(ColorOf(Red));
    EXPECT_EQ(Client().At(5, 5), Red);
}

TEST_F(ClScrollBoxTest, FlatBorderSwitchesToTheActiveKindOnFocusAndMouse) {
    Box->SetFlat(true);
    Box->SetInactiveBorderType(fbtLine);
    Box->SetActiveBorderType(fbtSunken);
    Box->SetLineBorderInactiveColor(ColorOf(Red));
    Box->SetColor(ColorOf(Green));
    Show();
    auto ring = [](TClFlatBorderType Kind, TColor Line) {
        TSurface s(104, 54, Green);
        Clvclutils::DrawFlatFrameEx2(s.DC, TRect{0, 0, 104, 54}, Line, ColorOf(Green), false, true,
                                     Clvclutils::AllBorderSides, Kind);
        return s.Image();
    };
    auto frameOf = [this] {
        GuiTest::TPixels w = Window();
        return std::vector<uint32_t>{w.At(0, 0),    w.At(1, 1),  w.At(103, 53),
                                     w.At(102, 52), w.At(50, 0), w.At(0, 30)};
    };
    auto frameOfImage = [](const Goldenimage::TImageData& I) {
        return std::vector<uint32_t>{I.At(0, 0),    I.At(1, 1),  I.At(103, 53),
                                     I.At(102, 52), I.At(50, 0), I.At(0, 30)};
    };
    EXPECT_EQ(frameOf(), frameOfImage(ring(fbtLine, ColorOf(Red))));
    Box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(frameOf(), frameOfImage(ring(fbtSunken, clBlack)));
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(frameOf(), frameOfImage(ring(fbtLine, ColorOf(Red))));
    Box->SetFocus();
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(Box->Focused());
    EXPECT_EQ(frameOf(), frameOfImage(ring(fbtSunken, clBlack)));
    Windows::SetFocus(Form->GetHandle());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(frameOf(), frameOfImage(ring(fbtLine, ColorOf(Red))));
}

TEST_F(ClScrollBoxTest, MouseEnterAndLeaveEvents) {
    std::string log;
    Box->SetOnMouseEnter([&](TObject* Sender) { log += Sender == Box ? "enter " : "? "; });
    Box->SetOnMouseLeave([&](TObject* Sender) { log += Sender == Box ? "leave" : "?"; });
    Show();
    Box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(Box->IsActive());
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Box->IsActive());
    EXPECT_EQ(log, "enter leave");
}

TEST_F(ClScrollBoxTest, TheImageFormsBackgroundShowsThroughAndMayGoFirst) {
    auto* imageForm = new TClImageForm(Form);
    auto tile = MakeBitmap(16, 16);
    imageForm->SetBackground(tile.get());
    imageForm->SetBackgroundType(bgtTileBitmap);
    Box->SetBorderStyle(bsNone);
    Box->SetImageForm(imageForm);
    Show();
    // The box's client shows the form's tiles at the same place: (20, 10) in the form.
    EXPECT_TRUE(PixelsAre(Client(), [](int x, int y) { return Pattern((x + 20) % 16, (y + 10) % 16); }));
    // A colour fill is ignored: the box erases as without one.
    Box->SetColor(ColorOf(Blue));
    imageForm->SetBackgroundType(bgtColorFill);
    Box->Invalidate();
    EXPECT_EQ(Client().At(3, 3), Blue);
    delete imageForm;
    EXPECT_EQ(Box->GetImageForm(), nullptr);
    Box->Invalidate();
    EXPECT_EQ(Client().At(3, 3), Blue);
}

TEST_F(ClScrollBoxTest, PaintingIntoAForeignDCShowsTheBackground) {
    Box->SetBorderStyle(bsNone);
    Box->SetBounds(20, 10, 40, 30);
    auto tile = MakeBitmap(16, 16);
    Box->SetBackground(tile.get());
    Box->SetUseBackground(true);
    Show();
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(40, 30);
    Box->PaintTo(b.GetCanvas()->GetHandle(), 0, 0);
    EXPECT_TRUE(PixelsAre(ControlTest::PixelsOf(Goldenimage::FromBitmap(&b)),
                          [](int x, int y) { return Pattern(x % 16, y % 16); }));
    // Without a background the box fills its colour.
    Box->SetUseBackground(false);
    Box->SetColor(ColorOf(Green));
    Box->PaintTo(b.GetCanvas()->GetHandle(), 0, 0);
    EXPECT_EQ(Goldenimage::FromBitmap(&b).At(20, 20), Green);
}

TEST_F(ClScrollBoxTest, UnicodeHint) {
    const WideString hint = u"\u03A9 gale|Storm warning \u2191";
    Box->SetHint(hint);
    EXPECT_EQ(Box->GetHint(), hint);
    EXPECT_EQ(Box->TScrollBox::GetHint(), Clstrutils::CreateUnicodeHintString(hint));
    auto shown = [this](const AnsiString& Chosen) {
        THintInfo info;
        info.HintControl = Box;
        info.HintStr = Chosen;
        Box->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.HintStr;
    };
    auto packed = [](const AnsiString& S, const WideString& T) {
        return S + AnsiString(1, '\0') + Codepages::WideToUtf16LE(T) + AnsiString("\0\0\xFE\xFF", 4);
    };
    // The framework chose the short part: the wide short part is shown.
    const AnsiString shortPart = Controls::GetShortHint(Box->TScrollBox::GetHint());
    EXPECT_EQ(shown(shortPart), packed(shortPart, u"\u03A9 gale"));
    // Another choice shows the whole wide hint.
    EXPECT_EQ(shown("something else"), packed(Codepages::WideToAnsi(hint), hint));
    Box->SetHint(u"");
    EXPECT_EQ(shown("stale"), "");
}

TEST_F(ClScrollBoxTest, ScrollsLikeTheFaxWindowsBox) {
    Box->SetAlign(alClient);
    Box->GetHorzScrollBar()->SetIncrement(16);
    Box->GetVertScrollBar()->SetIncrement(16);
    Box->GetHorzScrollBar()->SetMargin(2);
    Box->GetVertScrollBar()->SetMargin(2);
    auto* picture = new TImage(Form);
    picture->SetParent(Box);
    picture->SetBounds(0, 0, 1000, 900);
    Show();
    EXPECT_EQ(Box->GetVertScrollBar()->GetRange(), 902);
    Windows::SendMessage(Box->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), 16);
    EXPECT_EQ(picture->GetTop(), -16);
}

TEST_F(ClScrollBoxTest, RepaintChildrenMessageIsPassedToWindowedChildren) {
    auto* child = new TClScrollBox(Form);
    child->SetParent(Box);
    child->SetBounds(2, 2, 20, 20);
    Show();
    int seen = 0;
    TWndMethod old = child->GetWindowProc();
    child->SetWindowProc([&](TMessage& M) {
        if (M.Msg == Climgfrm::IFMRepaintChildren) ++seen;
        old(M);
    });
    Box->Perform(Climgfrm::IFMRepaintChildren, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(seen, 1);
    child->SetWindowProc(old);
}

TEST_F(ClScrollBoxTest, ZeroSizeBox) {
    Box->SetFlat(true);
    Box->SetBounds(0, 0, 0, 0);
    auto tile = MakeBitmap(16, 16);
    Box->SetBackground(tile.get());
    Box->SetUseBackground(true);
    Show();
    EXPECT_EQ(Box->GetClientWidth(), 0);
    Box->Perform(CM_MOUSEENTER, 0, 0);
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_NO_THROW(Box->Repaint());
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(4, 4);
    EXPECT_NO_THROW(Box->PaintTo(b.GetCanvas()->GetHandle(), 0, 0));
}

// ---------------------------------------------------------------------------------------------------
// With visual styles

class ClScrollBoxThemed : public ClThemes::TThemedFormTest {
protected:
    void SetUp() override {
        TThemedFormTest::SetUp();
        Form->SetColor(clWhite);
        Box = new TClScrollBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(20, 10, 104, 54);
    }
    TClScrollBox* Box = nullptr;
};

TEST_F(ClScrollBoxThemed, TheFrameIsTheThemesEditBackground) {
    Box->SetFlat(true);
    GuiTest::ShowAndPaint(Form);
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels w = ExpectEditThemeFrame(Box);
    EXPECT_NE(w.At(50, 30), Green);
    // Mouse entry redraws the frame region through the theme.
    ClThemes::Log().Calls.clear();
    Box->Perform(CM_MOUSEENTER, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_NE(std::find(ClThemes::Log().Calls.begin(), ClThemes::Log().Calls.end(), "background 0 0"),
              ClThemes::Log().Calls.end());
    // A theme change opens the data again; destroying the window closes it.
    ClThemes::Log().Calls.clear();
    Windows::SendMessage(Box->GetHandle(), WM_THEMECHANGED, 0, 0);
    ASSERT_GE(ClThemes::Log().Calls.size(), 2u);
    EXPECT_EQ(ClThemes::Log().Calls[0].rfind("close", 0), 0u);
    EXPECT_EQ(ClThemes::Log().Calls[1], "open EDIT");
    ClThemes::Log().Calls.clear();
    Box->RecreateWnd();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ClThemes::Log().Calls[0].rfind("close", 0), 0u);
    EXPECT_TRUE(Box->IsThemeApplied());
}

} // namespace clscrollbox_test
