// The ExtCtrls controls: panel bevels and caption, bevels, the splitter's drag, the image's layouts and
// canvas, and the paint box.
#include "platform/gui/extctrls.h"

#include "stdctrls_testutil.h"

#include <memory>

namespace extctrls_test {

using namespace CtlTest;
namespace QK = GuiTest::QtKeys;

namespace {

// A bitmap of W x H pixels, its left half Left and its right half Right.
std::unique_ptr<TBitmap> TwoColourBitmap(int W, int H, TColor Left, TColor Right) {
    // Halves split at W / 2, and FillRect leaves out the right and bottom edges, so a width of 20
    // gives columns 0 to 9 in Left and 10 to 19 in Right. With an odd W the right half gets the
    // extra column. The caller owns the bitmap.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->GetCanvas()->GetBrush()->SetColor(Left);
    b->GetCanvas()->FillRect({0, 0, W / 2, H});
    b->GetCanvas()->GetBrush()->SetColor(Right);
    b->GetCanvas()->FillRect({W / 2, 0, W, H});
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TPanel, TBevel

using PanelTest = CtlFormTest;

// The alClient child measures the room the bevels leave; the pixel checks then look at the bevels
// themselves.
TEST_F(PanelTest, BevelsFrameTheClientArea) {
    auto* panel = Add<TPanel>(10, 10, 100, 40);
    auto* inner = Add<TPanel>(0, 0, 10, 10, panel);
    inner->SetAlign(alClient);
    Show(); // (controls align once their parent has a window)
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{1, 1, 99, 39})) << "the raised outer bevel is one pixel";
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    // Two bevels of 2 pixels take 4 from each side: 100 x 40 leaves 4..96 by 4..36.
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{4, 4, 96, 36}));
    panel->SetBorderWidth(3);
    // The border of 3 shrinks the client area to 94 x 34. The bevels still start at its origin, so
    // the left and top stay 4 while the right and bottom become 94 - 4 and 34 - 4.
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{4, 4, 90, 30})) << "inside the border, in client coordinates";
    panel->SetBorderWidth(0);
    // The child covers the panel's middle, so it is hidden before the face colour is read at (50,
    // 20).
    inner->SetVisible(false);
    GuiTest::PumpUntilIdle();
    // With a bevel width of 2 the raised outer bevel covers pixels 0 and 1, and the lowered inner
    // one covers 2 and 3. On the far side the inner bevel ends at (97, 37) and the outer one at
    // (99, 39), each with its two colours swapped.
    EXPECT_EQ(PixelAt(panel, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 1, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 99, 39), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(panel, 2, 2), Rgb(clBtnShadow)) << "the lowered inner bevel";
    EXPECT_EQ(PixelAt(panel, 97, 37), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(panel, 50, 20), Rgb(clBtnFace));
}

// The areas searched stop short of the outermost pixels: the bevel's shadow in column 199 or row
// 39 could otherwise pass for dark text.
TEST_F(PanelTest, CaptionIsAligned) {
    auto* panel = Add<TPanel>(10, 10, 200, 40);
    panel->SetCaption("Hello");
    Show();
    EXPECT_TRUE(HasDarkPixel(panel, {80, 5, 120, 35})) << "centred by default";
    EXPECT_FALSE(HasDarkPixel(panel, {2, 5, 40, 35}));
    panel->SetAlignment(taLeftJustify);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(HasDarkPixel(panel, {2, 5, 40, 35}));
    EXPECT_FALSE(HasDarkPixel(panel, {100, 5, 198, 35}));
    panel->SetAlignment(taRightJustify);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(HasDarkPixel(panel, {160, 5, 198, 35}));
    // The published names must reach the same state as the setters: Caption is read by name here,
    // and BevelOuter is set by name and read back through its getter.
    EXPECT_EQ(TypInfo::GetStrProp(panel, "Caption"), "Hello");
    TypInfo::SetEnumProp(panel, "BevelOuter", "bvLowered");
    EXPECT_EQ(panel->GetBevelOuter(), bvLowered);
}

TEST_F(PanelTest, SingleBorderIsAClientEdge) {
    auto* panel = Add<TPanel>(10, 10, 100, 40);
    panel->SetBorderStyle(bsSingle);
    Show();
    // The client edge takes 2 pixels from each side: 100 - 4 = 96 and 40 - 4 = 36. PixelAt counts
    // from the client origin, so the edge's corner lies at (-2, -2).
    EXPECT_EQ(panel->GetClientWidth(), 96);
    EXPECT_EQ(panel->GetClientHeight(), 36);
    EXPECT_EQ(PixelAt(panel, -2, -2), Rgb(clBtnShadow)) << "the sunken client edge around the panel";
}

TEST_F(PanelTest, BevelShapes) {
    auto* box = Add<TPanel>(10, 10, 200, 100);
    // Without its own bevel the panel is a plain clBtnFace background, so other colours at the
    // points checked come from the TBevel controls.
    box->SetBevelOuter(bvNone);
    auto* b = new TBevel(Form);
    b->SetParent(box);
    b->SetBounds(10, 10, 60, 40);
    auto* line = new TBevel(Form);
    line->SetParent(box);
    line->SetBounds(100, 10, 60, 40);
    line->SetShape(bsTopLine);
    line->SetStyle(bsRaised);
    Show();
    // A new TBevel is a lowered box: shadow at the top and left, highlight at the bottom right
    // corner (59, 39) of its 60 x 40 area.
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(b, 0, 39), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(b, 59, 39), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(b, 30, 20), Rgb(clBtnFace)) << "a bevel is only lines";
    // A raised top line is two rows, highlight above shadow; row 2 is background again.
    EXPECT_EQ(PixelAt(line, 30, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(PixelAt(line, 30, 1), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(line, 30, 2), Rgb(clBtnFace));
}

// ---------------------------------------------------------------------------------------------------
// TSplitter

class SplitterTest : public CtlFormTest {
protected:
    // Builds First, the splitter and Rest, in that order along one side. Call it before Show,
    // which is when the controls get aligned.
    void Build(TAlign Align) {
        First = Add<TPanel>(0, 0, 100, 100);
        First->SetAlign(Align);
        Split = new TSplitter(Form);
        Split->SetParent(Form);
        Split->SetAlign(Align);
        // Controls aligned to the same side are placed by position, so the splitter starts at 200,
        // beyond First's 100, to come after it. Alignment then pulls it back to 100.
        if (Align == alLeft) Split->SetLeft(200);
        if (Align == alTop) Split->SetBounds(0, 200, 100, 3); // (as the framework's, 3 x 100 when made)
        Rest = Add<TPanel>(0, 0, 50, 50);
        Rest->SetAlign(alClient);
        Split->SetOnMoved([this](TObject*) { ++Moved; });
    }
    // Drags the splitter from its middle by (DX, DY), with an optional look at the screen halfway.
    void Drag(int DX, int DY, GuiTest::TPixels* Halfway = nullptr) {
        // The points are in the top window's coordinates, so they stay put even when the splitter
        // moves under the mouse during the drag.
        TPoint p = At(Split, Split->GetWidth() / 2, Split->GetHeight() / 2);
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        GuiTest::PumpUntilIdle();
        // Two separate moves, each handled before the next, let the tests tell resizing on each
        // move from resizing on release. An odd distance is cut: 37 goes to 18 first, then to 37.
        GuiTest::QtMouseMove(Top(), p.X + DX / 2, p.Y + DY / 2, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        GuiTest::QtMouseMove(Top(), p.X + DX, p.Y + DY, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        // Taken before the release, while the drag feedback is still on the screen.
        if (Halfway != nullptr) *Halfway = Screen();
        GuiTest::QtMouseRelease(Top(), p.X + DX, p.Y + DY, GuiTest::LeftButton, 0, NextTime());
        GuiTest::PumpUntilIdle();
    }
    TPanel* First = nullptr;
    TSplitter* Split = nullptr;
    TPanel* Rest = nullptr;
    // Counts the OnMoved events since the fixture was made, over all its drags.
    int Moved = 0;
};

TEST_F(SplitterTest, DraggingResizesTheControlBeforeIt) {
    Build(alLeft);
    Show();
    EXPECT_EQ(Split->GetLeft(), 100);
    EXPECT_EQ(Split->GetCursor(), crHSplit);
    GuiTest::TPixels before = Screen();
    GuiTest::TPixels during;
    // The 7 pixels downwards must have no effect on a splitter that moves sideways. First grows
    // from 100 to 140, and Rest starts after the 3 pixel splitter, at 143.
    Drag(40, 7, &during);
    EXPECT_EQ(First->GetWidth(), 140);
    EXPECT_EQ(Split->GetLeft(), 140);
    EXPECT_EQ(Rest->GetLeft(), 143);
    EXPECT_EQ(Rest->GetWidth(), Form->GetClientWidth() - 143);
    EXPECT_EQ(Moved, 1);
    // While dragging, an inverted line showed where the splitter would go (the panels were unchanged).
    TPoint line = At(Form, 141, 50);
    // Column 141 lies inside the splitter's new place, 140 to 142, which Rest covered before the
    // drag. After the release the splitter itself is there in clBtnFace.
    EXPECT_NE(during.At(line.X, line.Y), before.At(line.X, line.Y));
    EXPECT_EQ(Screen().At(line.X, line.Y), Rgb(clBtnFace)) << "the line is gone";
}

TEST_F(SplitterTest, MinSizeAndAutoSnap) {
    Build(alLeft);
    Split->SetMinSize(40);
    Show();
    // The drag asks for 100 - 70 = 30, under the MinSize of 40: with AutoSnap the width becomes 0,
    // without it 40.
    Drag(-70, 0);
    EXPECT_EQ(First->GetWidth(), 0) << "a size under MinSize snaps the control shut";
    Split->SetAutoSnap(false);
    // Widening First moves the splitter along with it, so the next drag starts from 100 again.
    First->SetWidth(100);
    Drag(-70, 0);
    EXPECT_EQ(First->GetWidth(), 40);
    // Asks for 40 + 400 = 440; the splitter stops where Rest still has its 40 pixels.
    Drag(400, 0);
    EXPECT_EQ(Rest->GetWidth(), 40) << "the other side keeps MinSize too";
}

TEST_F(SplitterTest, TopSplitterWithUpdateResizesWhileDragging) {
    Build(alTop);
    Split->SetResizeStyle(rsUpdate);
    EXPECT_EQ(Split->GetCursor(), crVSplit);
    Show();
    EXPECT_EQ(Split->GetTop(), 100);
    // With rsUpdate the first move sets the height to 115 and the second to 130, each raising
    // OnMoved. The release adds no third event.
    Drag(0, 30);
    EXPECT_EQ(First->GetHeight(), 130);
    EXPECT_EQ(Rest->GetTop(), 133);
    EXPECT_EQ(Moved, 2) << "each move resized";
}

TEST_F(SplitterTest, OnCanResizeAndEscape) {
    Build(alLeft);
    // The handler may change the proposed size as well as refuse it. It rounds down to tens: a
    // drag of 37 proposes 118 and then 137, which become 110 and 130.
    Split->SetOnCanResize([](TObject*, int& NewSize, bool& Accept) {
        NewSize = NewSize / 10 * 10;
        Accept = NewSize <= 150;
    });
    Show();
    Drag(37, 0);
    EXPECT_EQ(First->GetWidth(), 130);
    // From 130 the two moves propose 170 and 210. Both exceed 150, so the last accepted size
    // stays.
    Drag(80, 0);
    EXPECT_EQ(First->GetWidth(), 130) << "the refused sizes were skipped";
    // Escape on the focused control cancels the drag.
    auto* edit = Add<TEdit>(10, 10, 60, 22, Rest);
    // The key goes to the focused control, not to the splitter, so the drag has to notice Escape
    // although another control has the focus.
    edit->SetFocus();
    GuiTest::PumpUntilIdle();
    TPoint p = At(Split, 1, 50);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    // This move proposes 110, a size the handler accepts. Without the cancel the release would
    // leave First at 110, so the 130 checked below proves that Escape worked.
    GuiTest::QtMouseMove(Top(), p.X - 20, p.Y, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtKeyPress(Top(), QK::Escape);
    GuiTest::QtKeyRelease(Top(), QK::Escape);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseRelease(Top(), p.X - 20, p.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(First->GetWidth(), 130);
    EXPECT_TRUE(edit->Focused());
}

// ---------------------------------------------------------------------------------------------------
// TImage, TPaintBox

using ImageTest = CtlFormTest;

TEST_F(ImageTest, CanvasDrawsOnThePicturesBitmap) {
    auto* img = Add<TImage>(10, 10, 50, 40);
    Show();
    // Asking an image without a picture for its canvas gives it a bitmap of the control's own
    // size, 50 x 40.
    TCanvas* c = img->GetCanvas();
    ASSERT_NE(dynamic_cast<TBitmap*>(img->GetPicture()->GetGraphic()), nullptr);
    EXPECT_EQ(img->GetPicture()->GetWidth(), 50);
    EXPECT_EQ(img->GetPicture()->GetHeight(), 40);
    c->GetBrush()->SetColor(clRed);
    c->FillRect({0, 0, 50, 40});
    c->GetBrush()->SetColor(clBlue);
    c->FillRect({10, 10, 20, 20});
    // No Invalidate is called: drawing on the canvas has to bring about the repaint by itself.
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(img, 5, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(img, 15, 15), 0x0000FFu);
    EXPECT_EQ(PixelAt(img, 55, 5), Rgb(clBtnFace));
}

TEST_F(ImageTest, Layouts) {
    auto* img = Add<TImage>(10, 10, 100, 100);
    auto bmp = TwoColourBitmap(20, 10, clRed, clBlue);
    img->GetPicture()->SetGraphic(bmp.get());
    EXPECT_EQ(img->DestRect(), (TRect{0, 0, 20, 10}));
    img->SetCenter(true);
    // Centred, 20 x 10 in 100 x 100 starts at (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45.
    EXPECT_EQ(img->DestRect(), (TRect{40, 45, 60, 55}));
    img->SetProportional(true);
    EXPECT_EQ(img->DestRect(), (TRect{40, 45, 60, 55})) << "Proportional only shrinks";
    img->SetStretch(true);
    // The smaller of the scales 100 / 20 and 100 / 10 is 5, which gives 100 x 50; centring puts it
    // (100 - 50) / 2 = 25 down.
    EXPECT_EQ(img->DestRect(), (TRect{0, 25, 100, 75}));
    img->SetCenter(false);
    EXPECT_EQ(img->DestRect(), (TRect{0, 0, 100, 50}));
    img->SetProportional(false);
    EXPECT_EQ(img->DestRect(), (TRect{0, 0, 100, 100}));
    Show();
    // Stretched over the whole control, the colours meet at x = 50. Row 80 lies outside the
    // proportional layouts above, so it also shows that the full height is filled.
    EXPECT_EQ(PixelAt(img, 25, 80), 0xFF0000u);
    EXPECT_EQ(PixelAt(img, 75, 80), 0x0000FFu);
    img->SetStretch(false);
    img->SetCenter(true);
    GuiTest::PumpUntilIdle();
    // Back at its own size the picture covers 40 to 60 across, and the colours meet at 50.
    EXPECT_EQ(PixelAt(img, 45, 50), 0xFF0000u);
    EXPECT_EQ(PixelAt(img, 55, 50), 0x0000FFu);
    EXPECT_EQ(PixelAt(img, 20, 50), Rgb(clBtnFace)) << "the parent shows around the picture";
}

TEST_F(ImageTest, AutoSizeAndTransparent) {
    auto* img = Add<TImage>(10, 10, 100, 100);
    img->SetAutoSize(true);
    // The bottom-left pixel's colour (green) is the transparent one.
    auto bmp = TwoColourBitmap(30, 20, clLime, clRed);
    // AutoSize takes the graphic's size at once, before the form is shown.
    img->GetPicture()->SetGraphic(bmp.get());
    EXPECT_EQ(img->GetWidth(), 30);
    EXPECT_EQ(img->GetHeight(), 20);
    Show();
    EXPECT_EQ(PixelAt(img, 5, 10), 0x00FF00u);
    img->SetTransparent(true);
    GuiTest::PumpUntilIdle();
    // The colours meet at x = 15: the left point lets the parent through, the right one keeps its
    // red.
    EXPECT_EQ(PixelAt(img, 5, 10), Rgb(clBtnFace));
    EXPECT_EQ(PixelAt(img, 25, 10), 0xFF0000u);
}

TEST_F(ImageTest, PaintBoxPaintsThroughOnPaint) {
    auto* pb = Add<TPaintBox>(10, 10, 80, 60);
    int paints = 0;
    TColor colour = clRed;
    pb->SetOnPaint([&](TObject* Sender) {
        ++paints;
        auto* box = static_cast<TPaintBox*>(Sender);
        box->GetCanvas()->GetBrush()->SetColor(colour);
        // Fills the left half of the 80 pixel box, which leaves x = 60 to show what the box does
        // without the handler.
        box->GetCanvas()->FillRect({0, 0, 40, 60});
    });
    Show();
    // The number of paints is up to the window system, so at least one is asked for.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(PixelAt(pb, 10, 10), 0xFF0000u);
    EXPECT_EQ(PixelAt(pb, 60, 10), Rgb(clBtnFace)) << "a paint box draws nothing itself";
    colour = clBlue;
    // The handler reads colour when it runs, so the new value shows after a repaint and not
    // before.
    pb->Invalidate();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(pb, 10, 10), 0x0000FFu);
}

} // namespace extctrls_test
