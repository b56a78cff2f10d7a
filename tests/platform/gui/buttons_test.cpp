// The speed button: clicks, groups of buttons that stay down, the glyph's images and the flat look.
#include "platform/gui/buttons.h"

#include "stdctrls_testutil.h"

#include <memory>

namespace buttons_test {

using namespace CtlTest;
namespace QK = GuiTest::QtKeys;

namespace {

// A glyph of N images of 16 x 16 side by side: a square of Colours[i] in the middle of image i on a
// fuchsia background (the bottom-left pixel, so the transparent colour).
std::unique_ptr<TBitmap> Glyph(std::initializer_list<TColor> Colours) {
    auto b = std::make_unique<TBitmap>();
    int n = static_cast<int>(Colours.size());
    // Three colours give a strip 48 pixels wide and 16 high.
    b->SetSize(16 * n, 16);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clFuchsia);
    // The background goes on first and covers the whole strip, so the corner pixels, the
    // bottom-left one among them, stay fuchsia after the squares are drawn.
    c->FillRect({0, 0, 16 * n, 16});
    int i = 0;
    for (TColor col : Colours) {
        c->GetBrush()->SetColor(col);
        // Right and bottom are exclusive: for i = 1 the rectangle {20, 4, 28, 12} covers x 20 to
        // 27 and y 4 to 11, an 8 x 8 square with 4 pixels of background on each side.
        c->FillRect({i * 16 + 4, 4, i * 16 + 12, 12});
        ++i;
    }
    // The caller owns the bitmap. The tests give SetGlyph a plain pointer and keep the owner in a
    // local, so the strip lives until the test body ends.
    return b;
}

} // namespace

using SpeedButtonTest = CtlFormTest;

// Sends press, move and release one by one instead of using Click, because the state has to be
// read while the button is still held.
TEST_F(SpeedButtonTest, ClickWithoutGroupStaysUp) {
    auto* b = Add<TSpeedButton>(10, 10, 40, 30);
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnHighlight)) << "raised";
    // The events go to the top window, so At turns the button's own point (20, 15), its centre,
    // into that window's coordinates.
    TPoint p = At(b, 20, 15);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(b->GetState(), bsDown);
    EXPECT_NE(PixelAt(b, 1, 1), Rgb(clBtnHighlight)) << "pushed in while held";
    // Leaving the button while held lifts it; coming back pushes it again.
    GuiTest::QtMouseMove(Top(), p.X + 60, p.Y, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(b->GetState(), bsUp);
    GuiTest::QtMouseMove(Top(), p.X, p.Y, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(b->GetState(), bsDown);
    GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->GetState(), bsUp);
    EXPECT_FALSE(b->GetDown());
    b->SetDown(true);
    EXPECT_FALSE(b->GetDown()) << "only a button of a group stays down";
    // Released outside: no click.
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    // Starting from x = 20, a move of 60 ends at x = 80 in the button's coordinates, well past its
    // width of 40.
    GuiTest::QtMouseMove(Top(), p.X + 60, p.Y, GuiTest::LeftButton);
    GuiTest::QtMouseRelease(Top(), p.X + 60, p.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicks, 1);
    // A press captures the mouse so that the button still sees a release outside it. If the
    // capture stayed, later mouse input would keep going to this button.
    EXPECT_FALSE(b->GetMouseCapture());
}

TEST_F(SpeedButtonTest, GroupedButtonsAreExclusive) {
    TSpeedButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = Add<TSpeedButton>(10 + 30 * i, 10, 25, 25);
        // A group index other than the default is what lets a button stay down; in the test above,
        // SetDown(true) without one had no effect.
        b[i]->SetGroupIndex(1);
    }
    auto* other = Add<TSpeedButton>(10, 50, 25, 25);
    other->SetGroupIndex(2);
    // Pushed down before the clicks in group 1, so that a click lifting buttons across groups
    // would show up below.
    other->SetDown(true);
    int clicks = 0;
    b[1]->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    Click(b[0], 10, 10);
    EXPECT_TRUE(b[0]->GetDown());
    Click(b[1], 10, 10);
    EXPECT_TRUE(b[1]->GetDown());
    EXPECT_FALSE(b[0]->GetDown());
    EXPECT_EQ(b[0]->GetState(), bsUp);
    // bsExclusive is the state of a button that stays down after the release, while bsDown is the
    // state while the mouse holds it.
    EXPECT_EQ(b[1]->GetState(), bsExclusive);
    EXPECT_TRUE(other->GetDown()) << "another group is left alone";
    // Clicking the down button keeps it down (and clicks) unless AllowAllUp.
    Click(b[1], 10, 10);
    EXPECT_TRUE(b[1]->GetDown());
    // Only b[1] has the handler: one click pushed it down, the next left it down, which makes two.
    EXPECT_EQ(clicks, 2);
    // Set on b[2], read from b[0] and put to use by the click on b[1], so all three members take
    // part.
    b[2]->SetAllowAllUp(true);
    EXPECT_TRUE(b[0]->GetAllowAllUp()) << "AllowAllUp is shared by the group";
    Click(b[1], 10, 10);
    EXPECT_FALSE(b[1]->GetDown());
    b[2]->SetDown(true);
    EXPECT_TRUE(b[2]->GetDown());
    EXPECT_FALSE(b[1]->GetDown());
    // The held-down look: a checker of face and highlight inside the sunken frame.
    GuiTest::PumpUntilIdle();
    // Neighbours in one row of a checker must differ. Which of them is the light one depends on
    // where the pattern starts, so either order is accepted.
    uint32_t p1 = PixelAt(b[2], 5, 18), p2 = PixelAt(b[2], 6, 18);
    EXPECT_NE(p1, p2);
    EXPECT_TRUE((p1 == Rgb(clBtnFace) && p2 == Rgb(clBtnHighlight)) ||
                (p2 == Rgb(clBtnFace) && p1 == Rgb(clBtnHighlight)));
}

TEST_F(SpeedButtonTest, GlyphImagesForTheStates) {
    auto* b = Add<TSpeedButton>(10, 10, 30, 30);
    // The order in the strip gives the meaning: red for the normal state, blue for disabled, lime
    // for down.
    auto g = Glyph({clRed, clBlue, clLime});
    b->SetGlyph(g.get());
    b->SetNumGlyphs(3);
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    Show();
    // Centred: the 16 x 16 image at (7, 7), its square at (11, 11); its background lets the face show.
    EXPECT_EQ(PixelAt(b, 15, 15), 0xFF0000u);
    // Point (8, 8) is pixel (1, 1) of the image, which is fuchsia in the strip and must not be
    // painted.
    EXPECT_EQ(PixelAt(b, 8, 8), Rgb(clBtnFace));
    b->SetEnabled(false);
    GuiTest::PumpUntilIdle();
    // Pixels read back are 0xRRGGBB, so this is blue. TColor keeps red in the low byte, which is
    // why colour constants go through Rgb before a comparison.
    EXPECT_EQ(PixelAt(b, 15, 15), 0x0000FFu) << "the second image is the disabled one";
    b->SetEnabled(true);
    b->SetDown(true);
    GuiTest::PumpUntilIdle();
    // Pushed, the image starts at (8, 8) and its square covers 12 to 19. So (12, 12) is the
    // square's first pixel and (11, 11), lime without the shift, is now outside it.
    EXPECT_EQ(PixelAt(b, 16, 16), 0x00FF00u) << "the third image, pushed one pixel down-right";
    EXPECT_EQ(PixelAt(b, 12, 12), 0x00FF00u);
    EXPECT_NE(PixelAt(b, 11, 11), 0x00FF00u);
}

TEST_F(SpeedButtonTest, DisabledWithoutItsImageIsEngraved) {
    auto* b = Add<TSpeedButton>(10, 10, 30, 30);
    auto g = Glyph({clRed});
    b->SetGlyph(g.get());
    b->SetEnabled(false);
    Show();
    // With a single image the disabled look is made from the normal one. The square covers 11 to
    // 18 and its light copy 12 to 19, so (19, 19) belongs to the copy alone.
    EXPECT_EQ(PixelAt(b, 15, 15), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(b, 19, 19), Rgb(clBtnHighlight)) << "the light copy one pixel down-right";
}

TEST_F(SpeedButtonTest, CaptionBesideTheGlyph) {
    auto* b = Add<TSpeedButton>(10, 10, 100, 30);
    auto g = Glyph({clRed});
    b->SetGlyph(g.get());
    b->SetCaption("Go");
    b->SetMargin(4);
    Show();
    // The image starts at x = 4, so x = 12 is its middle. Upright it is centred: (30 - 16) / 2 =
    // 7, and its square covers rows 11 to 18.
    EXPECT_EQ(PixelAt(b, 4 + 8, 15), 0xFF0000u) << "the glyph at the margin";
    EXPECT_TRUE(HasDarkPixel(b, {24, 5, 60, 25})) << "the caption after the glyph and the spacing";
    b->SetLayout(blGlyphRight);
    GuiTest::PumpUntilIdle();
    // Mirrored, the image covers x 80 to 95 and leaves 4 pixels to the right edge; x = 88 is its
    // middle.
    EXPECT_EQ(PixelAt(b, 100 - 4 - 8, 15), 0xFF0000u);
    EXPECT_FALSE(HasDarkPixel(b, {3, 5, 30, 25}));
}

TEST_F(SpeedButtonTest, FlatButtonRisesUnderTheMouse) {
    auto* b = Add<TSpeedButton>(10, 10, 40, 30);
    b->SetFlat(true);
    Show();
    GuiTest::QtMouseMove(Top(), 300, 200); // (away from where an earlier test left the mouse)
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnFace)) << "no frame while the mouse is away";
    TPoint p = At(b, 20, 15);
    GuiTest::QtMouseMove(Top(), p.X, p.Y);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(b->GetMouseInControl());
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnHighlight));
    // The last pixel of the 40 x 30 button: the raised frame has its dark side at the bottom
    // right.
    EXPECT_EQ(PixelAt(b, 39, 29), Rgb(clBtnShadow));
    GuiTest::QtMouseMove(Top(), p.X + 100, p.Y);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(b->GetMouseInControl());
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnFace));
}

TEST_F(SpeedButtonTest, AcceleratorClicks) {
    auto* edit = Add<TEdit>(10, 50, 100, 22);
    auto* b = Add<TSpeedButton>(10, 10, 60, 30);
    b->SetCaption("&Go");
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    edit->SetFocus();
    // The edit has the focus when Alt+G arrives, so the key has to find the button through the
    // "&G" in its caption.
    Key(0x47, u"g", GuiTest::AltModifier); // Qt::Key_G
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->Focused()) << "a speed button takes no focus";
    // The margin was not set here, so this reads its default, by name through the type
    // information.
    EXPECT_EQ(TypInfo::GetOrdProp(b, "Margin"), -1);
    TypInfo::SetOrdProp(b, "GroupIndex", 3);
    EXPECT_EQ(b->GetGroupIndex(), 3);
}

} // namespace buttons_test
