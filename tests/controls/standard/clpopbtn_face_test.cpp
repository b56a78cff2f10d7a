// The popup button's face, pixel by pixel, with the expected pictures derived here from the drawing
// rules: a flat button at rest has no frame; a raised face is a highlight/shadow ring with a face-coloured
// ring inside; the arrow part is 13 pixels wide, framed on its own, and the face frame stops at its left
// edge; Default with DrawDefaultFrame draws a one-pixel clBtnShadow frame with the 3-D frame inside it;
// a glyph bitmap pressed in ebsDown is not moved, one in ebsExclusive (and an icon) is moved by (1, 1);
// a disabled button with DisabledImages draws that list's picture unchanged. Painting changes no state
// in any of these looks.
#include "controls/standard/clpopbtn_button.h"
#include "platform/gui/imglist.h"
#include "tests/controls/standard/clpopbtn_fixtures.h"
#include "tests/controls/standard/clpopbtn_snapshot.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace clpopbtn_face_test {

using ControlTest::Rgb;

namespace {

// A picture of the button's client area built from the drawing rules.
struct TExpected {
    int Width, Height;
    std::vector<uint32_t> Pixels;
    TExpected(int W, int H, TColor Background)
        : Width(W), Height(H), Pixels(size_t(W * H), Rgb(Background)) {}
    void Set(int X, int Y, TColor C) {
        if (X >= 0 && Y >= 0 && X < Width && Y < Height) Pixels[size_t(Y * Width + X)] = Rgb(C);
    }
    void Fill(const TRect& R, TColor C) {
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                Set(x, y, C);
    }
    // A one-pixel outline: top and left in TopLeft, right and bottom (and the top-right and bottom-left
    // corners) in BottomRight.
    void Ring(const TRect& R, TColor TopLeft, TColor BottomRight) {
        for (int x = R.Left; x < R.Right; ++x)
            Set(x, R.Top, TopLeft);
        for (int y = R.Top; y < R.Bottom; ++y)
            Set(R.Left, y, TopLeft);
        for (int y = R.Top; y < R.Bottom; ++y)
            Set(R.Right - 1, y, BottomRight);
        for (int x = R.Left; x < R.Right; ++x)
            Set(x, R.Bottom - 1, BottomRight);
    }
    // The raised frame of a clBtnFace button that is not deep: highlight and shadow outside, the face
    // colour inside.
    void Raised(const TRect& R) {
        Ring(R, clBtnHighlight, clBtnShadow);
        Ring(Types::Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), clBtnFace, clBtnFace);
    }
    // A down-pointing arrow of 7, 5, 3 and 1 pixels centred in R.
    void ArrowDown(const TRect& R, TColor C) {
        const TRect box = Clvclutils::ArrowGlyphRect(eadDown, R);
        for (int k = 0; k < 4; ++k)
            for (int x = box.Left + k; x < box.Left + 7 - k; ++x)
                Set(x, box.Top + k, C);
    }
    uint32_t operator()(int X, int Y) const { return Pixels[size_t(Y * Width + X)]; }
};

// The bounding box of the pixels of one colour.
TRect BoxOf(const GuiTest::TPixels& P, uint32_t Colour) {
    TRect box{P.Width, P.Height, -1, -1};
    for (int y = 0; y < P.Height; ++y)
        for (int x = 0; x < P.Width; ++x)
            if (P.At(x, y) == Colour) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

// A 10 x 10 glyph: an 8 x 8 red square inside an olive border (the bottom-left colour, drawn transparent).
std::unique_ptr<TBitmap> RedSquareGlyph() {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(10, 10);
    b->GetCanvas()->GetBrush()->SetColor(clOlive);
    b->GetCanvas()->FillRect(Types::Rect(0, 0, 10, 10));
    b->GetCanvas()->GetBrush()->SetColor(clRed);
    b->GetCanvas()->FillRect(Types::Rect(1, 1, 9, 9));
    return b;
}

class ClPopupButtonFaceTest : public ControlTest::FormTest {
protected:
    TClPopupButton* NewButton(int Left, int Top) {
        auto* b = Add<TClPopupButton>(Left, Top, 75, 25);
        // No focus, so that no focus look joins the pictures.
        b->SetTabStop(false);
        return b;
    }
    void TearDown() override {
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    ::testing::AssertionResult Shows(TClPopupButton* B, const TExpected& E) {
        const GuiTest::TPixels p = ControlTest::Client(B);
        if (p.Width != E.Width || p.Height != E.Height) return ::testing::AssertionFailure() << "size";
        return ControlTest::PixelsAre(p, [&](int X, int Y) { return E(X, Y); });
    }
    void PaintIsReadOnly(TClPopupButton* B) {
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(B, [B] { return ClPopupButtonSnapshot::Text(B); }));
    }
};

} // namespace

TEST_F(ClPopupButtonFaceTest, AFlatButtonAtRestShowsNoFrame) {
    TClPopupButton* flat = NewButton(10, 10);
    flat->SetFlat(true);
    TClPopupButton* raised = NewButton(10, 50);
    Show();
    EXPECT_TRUE(Shows(flat, TExpected(75, 25, clBtnFace)));
    TExpected e(75, 25, clBtnFace);
    e.Raised(Types::Rect(0, 0, 75, 25));
    EXPECT_TRUE(Shows(raised, e));
    PaintIsReadOnly(flat);
    PaintIsReadOnly(raised);
}

// A transparent button shows what its parent painted under it inside its frame; its Color is not filled.
TEST_F(ClPopupButtonFaceTest, ATransparentButtonShowsItsParent) {
    Form->SetColor(clGreen);
    TClPopupButton* b = NewButton(10, 10);
    b->SetColor(clRed);
    b->SetShadowFollowsColor(false);
    b->SetTransparent(true);
    Show();
    TExpected e(75, 25, clGreen);
    e.Ring(Types::Rect(0, 0, 75, 25), clBtnHighlight, clBtnShadow);
    e.Ring(Types::Rect(1, 1, 74, 24), clBtnFace, clBtnFace);
    EXPECT_TRUE(Shows(b, e));
    PaintIsReadOnly(b);
}

TEST_F(ClPopupButtonFaceTest, TheArrowPartIs13PixelsAndFramedOnItsOwn) {
    TClPopupButton* b = NewButton(10, 10);
    b->SetUseArrow(true);
    Show();
    EXPECT_EQ(b->GetArrowSize(), 13);
    TExpected e(75, 25, clBtnFace);
    e.Raised(Types::Rect(0, 0, 62, 25));
    e.Raised(Types::Rect(62, 0, 75, 25));
    e.ArrowDown(Types::Rect(62, 0, 75, 25), b->GetFont()->GetColor());
    EXPECT_TRUE(Shows(b, e));
    PaintIsReadOnly(b);
}

TEST_F(ClPopupButtonFaceTest, TheDefaultFrameSurroundsTheRaisedFrame) {
    TClPopupButton* b = NewButton(10, 10);
    b->SetDefault(true);
    b->SetDrawDefaultFrame(true);
    Show();
    TExpected e(75, 25, clBtnFace);
    e.Ring(Types::Rect(0, 0, 75, 25), clBtnShadow, clBtnShadow);
    e.Raised(Types::Rect(1, 1, 74, 24));
    EXPECT_TRUE(Shows(b, e));
    PaintIsReadOnly(b);
}

// The glyph: 10 x 10 in a face of 71 x 21 (the client less 2 on each side): Margin (71 - 10) div 2 = 30
// from the face's left, (21 - 10) div 2 = 5 from its top, so its red square starts at (2 + 30 + 1,
// 2 + 5 + 1) unless the press moves it.
TEST_F(ClPopupButtonFaceTest, APressedGlyphBitmapMovesOnlyInTheExclusiveLook) {
    const std::unique_ptr<TBitmap> glyph = RedSquareGlyph();
    TClPopupButton* held = NewButton(10, 10);
    held->SetGlyph(glyph.get());
    TClPopupButton* grouped = NewButton(10, 50);
    grouped->SetGlyph(glyph.get());
    grouped->SetGroupIndex(1);
    Show();
    const TRect atRest = Types::Rect(33, 8, 41, 16);
    EXPECT_EQ(BoxOf(ControlTest::Client(held), Rgb(clRed)), atRest);
    // Held down by the mouse: ebsDown, the glyph stays.
    const TPoint in = At(held, 20, 5);
    GuiTest::QtMousePress(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    ASSERT_EQ(held->GetCore().State().State, ebsDown);
    EXPECT_EQ(BoxOf(ControlTest::Client(held), Rgb(clRed)), atRest);
    PaintIsReadOnly(held);
    GuiTest::QtMouseRelease(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    // Down in a group: ebsExclusive, moved by (1, 1).
    grouped->SetDown(true);
    Pump();
    ASSERT_EQ(grouped->GetCore().State().State, ebsExclusive);
    EXPECT_EQ(BoxOf(ControlTest::Client(grouped), Rgb(clRed)), Types::Rect(34, 9, 42, 17));
    PaintIsReadOnly(grouped);
}

// The image of a new look is built by the layout step before the paint (not by the change itself, nor
// by the paint): painting adds no image to the unit's cache.
TEST_F(ClPopupButtonFaceTest, TheGlyphCacheIsFilledBeforeThePaint) {
    TBitmap strip; // four 10 x 10 images: up, disabled, down, exclusive
    ClPushButtonFixtures::FillGlyphStrip(strip);
    TClPopupButton* b = NewButton(10, 10);
    b->SetGlyph(&strip);
    b->SetGroupIndex(1);
    Show();
    ASSERT_EQ(b->GetNumGlyphs(), 4);
    const int before = Clpopbtn::GlyphImages().GetCount();
    b->SetDown(true);
    EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), before) << "the change only schedules";
    ControlTest::LayOutWhole(b);
    const int built = Clpopbtn::GlyphImages().GetCount();
    EXPECT_EQ(built, before + 1) << "the exclusive image is built by the layout step";
    ControlTest::PaintNow(b);
    EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), built);
    EXPECT_EQ(BoxOf(ControlTest::Client(b), Rgb(clRed)), Types::Rect(34, 9, 42, 17)) << "the exclusive image";
}

// An icon is pressed in by (1, 1) in ebsDown too: 8 x 8 at (2 + 31, 2 + 6) at rest.
TEST_F(ClPopupButtonFaceTest, APressedIconMoves) {
    TImageList icons(nullptr, 8, 8);
    auto square = std::make_unique<TBitmap>();
    square->SetSize(8, 8);
    square->GetCanvas()->GetBrush()->SetColor(clBlue);
    square->GetCanvas()->FillRect(Types::Rect(0, 0, 8, 8));
    icons.AddMasked(square.get(), clOlive);
    TClPopupButton* b = NewButton(10, 10);
    TIcon icon;
    icons.GetIcon(0, &icon);
    b->SetIcon(&icon);
    b->SetUseIcon(true);
    Show();
    EXPECT_EQ(BoxOf(ControlTest::Client(b), Rgb(clBlue)), Types::Rect(33, 8, 41, 16));
    const TPoint in = At(b, 20, 5);
    GuiTest::QtMousePress(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    ASSERT_EQ(b->GetCore().State().State, ebsDown);
    EXPECT_EQ(BoxOf(ControlTest::Client(b), Rgb(clBlue)), Types::Rect(34, 9, 42, 17));
    GuiTest::QtMouseRelease(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
}

// Hot and focus looks are state changes that repaint: a flat button shows its raised frame while the
// mouse is over it and loses it when the mouse leaves; the focus repaints.
TEST_F(ClPopupButtonFaceTest, HotAndFocusLooksRepaintWhenTheyChange) {
    TClPopupButton* flat = NewButton(10, 10);
    flat->SetFlat(true);
    Show();
    auto pending = [&] { return Windows::GetUpdateRect(flat->GetHandle(), nullptr, false); };
    ASSERT_FALSE(pending());
    const TPoint over = At(flat, 20, 10);
    GuiTest::QtMouseMove(Top(), over.X, over.Y, 0);
    Pump();
    EXPECT_TRUE(flat->GetCore().State().MouseOverFace);
    TExpected hot(75, 25, clBtnFace);
    hot.Raised(Types::Rect(0, 0, 75, 25));
    EXPECT_TRUE(Shows(flat, hot));
    PaintIsReadOnly(flat);
    GuiTest::QtMouseLeave(Top());
    Pump();
    EXPECT_FALSE(flat->GetCore().State().MouseOverFace);
    EXPECT_TRUE(Shows(flat, TExpected(75, 25, clBtnFace)));
    ASSERT_FALSE(pending());
    flat->Perform(CM_ENTER, 0, 0);
    EXPECT_TRUE(pending());
}

// An 8 x 8 picture: (71 - 8) div 2 = 31 and (21 - 8) div 2 = 6 into the face.
TEST_F(ClPopupButtonFaceTest, ADisabledButtonDrawsItsDisabledListsPictureUnchanged) {
    auto square = [](TColor C) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(8, 8);
        b->GetCanvas()->GetBrush()->SetColor(C);
        b->GetCanvas()->FillRect(Types::Rect(0, 0, 8, 8));
        return b;
    };
    auto* images = new TImageList(Form);
    images->SetSize(8, 8);
    images->AddMasked(square(clRed).get(), clOlive);
    auto* disabled = new TImageList(Form);
    disabled->SetSize(8, 8);
    disabled->AddMasked(square(clBlue).get(), clOlive);
    TClPopupButton* b = NewButton(10, 10);
    b->SetImages(images);
    b->SetDisabledImages(disabled);
    b->SetImageIndex(0);
    Show();
    EXPECT_EQ(BoxOf(ControlTest::Client(b), Rgb(clRed)), Types::Rect(33, 8, 41, 16));
    b->SetEnabled(false);
    Pump();
    const GuiTest::TPixels p = ControlTest::Client(b);
    EXPECT_TRUE(ControlTest::Filled(p, Types::Rect(33, 8, 41, 16), Rgb(clBlue)));
    EXPECT_EQ(BoxOf(p, Rgb(clRed)).Right, -1) << "no trace of the enabled picture";
    PaintIsReadOnly(b);
}

} // namespace clpopbtn_face_test
