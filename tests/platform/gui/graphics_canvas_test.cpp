// Colours, fonts, pens, brushes and TCanvas.
#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <thread>

namespace graphics_canvas_test {

using namespace Graphics;

TEST(GraphicsCanvas, ColoursAndTheirNames) {
    // A TColor keeps red in its low byte, green in the middle and blue above them, so clRed is
    // 0x0000FF and the 0x800000 of clHighlight is a dark blue. ColorToRGB turns system colours
    // into such values and leaves plain ones as they are.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0u);
    EXPECT_EQ(ColorToRGB(clHighlight), 0x800000u);
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    // A system colour is the high bit plus an index into the system's colour table, here 0x0F, so
    // it has no red, green or blue of its own until ColorToRGB looks it up.
    EXPECT_EQ(clBtnFace, TColor(0x8000000F));
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // A colour without a name is written as a dollar sign and eight hex digits. Reading takes
    // names in either case, hex after a dollar sign and plain decimal: 255 is 0x0000FF, which is
    // clRed.
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(StringToColor("clwindow"), clWindow);
    EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_THROW(StringToColor("nonsense"), EConvertError);
    EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
    EXPECT_EQ(PenModeToRop2(pmNot), R2_NOT);
    EXPECT_EQ(TextFormatFlags({tfSingleLine, tfVerticalCenter, tfEndEllipsis}),
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

TEST(GraphicsCanvas, FontSizeHeightAndHandle) {
    TFont f;
    EXPECT_EQ(f.GetName(), "MS Sans Serif");
    // A negative height is the character height in pixels without the internal leading. At 96
    // pixels per inch 11 * 72 / 96 is 8.25, hence size 8, and size 10 gives 10 * 96 / 72 = 13.3,
    // hence -13.
    EXPECT_EQ(f.GetHeight(), -11);
    EXPECT_EQ(f.GetSize(), 8);
    f.SetSize(10);
    EXPECT_EQ(f.GetHeight(), -13);
    // The handler is set after SetSize, so only the style changes below can be counted.
    int changes = 0;
    f.SetOnChange([&](TObject*) { ++changes; });
    f.SetStyle({fsBold, fsUnderline});
    f.SetStyle({fsBold, fsUnderline}); // unchanged: no event
    EXPECT_EQ(changes, 1);
    LOGFONT l;
    // GetObject returns the number of bytes it filled in. The test stops here on a mismatch,
    // because the checks below would otherwise read an uninitialised LOGFONT.
    ASSERT_EQ(Windows::GetObject(f.GetHandle(), sizeof l, &l), int(sizeof l));
    EXPECT_EQ(l.lfHeight, -13);
    EXPECT_EQ(l.lfWeight, FW_BOLD);
    EXPECT_EQ(l.lfUnderline, 1);
    TFont g;
    g.Assign(&f);
    EXPECT_EQ(g.GetHeight(), -13);
    EXPECT_TRUE(g.GetStyle().Contains(fsBold));
    TFont h;
    // h is given nothing but the handle, so its height and style have to be read back from the GDI
    // font behind it.
    h.SetHandle(f.GetHandle());
    EXPECT_EQ(h.GetHeight(), -13);
    EXPECT_TRUE(h.GetStyle().Contains(fsUnderline));
}

TEST(GraphicsCanvas, DrawingThroughTheToolsAndPixels) {
    TBitmap b;
    b.SetSize(20, 20);
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetColor(clYellow);
    c->GetPen()->SetColor(clBlue);
    // The right and bottom edges are exclusive: the figure covers 2 to 9 both ways, with the pen's
    // border at 2 and the brush's filling at 5.
    c->Rectangle(2, 2, 10, 10);
    EXPECT_EQ(c->GetPixel(2, 2), clBlue);
    EXPECT_EQ(c->GetPixel(5, 5), clYellow);
    // pmNot inverts what is already on the canvas and ignores the pen's colour, so the blue set
    // above must not show in the line.
    c->GetPen()->SetMode(pmNot);
    c->MoveTo(0, 15);
    c->LineTo(20, 15);
    EXPECT_EQ(c->GetPixel(3, 15), clBlack); // white inverted
    // The pen rests on the end point given to LineTo, even though x = 20 is already outside the
    // 20-pixel bitmap.
    EXPECT_EQ(c->GetPenPos(), (TPoint{20, 15}));
    // The mode goes back to copying first, or the border of the next rectangle would invert its
    // ground too. With a clear brush the inside, such as (14, 4), keeps the bitmap's white.
    c->GetPen()->SetMode(pmCopy);
    c->GetBrush()->SetStyle(bsClear);
    c->Rectangle(12, 2, 18, 8);
    EXPECT_EQ(c->GetPixel(14, 4), clWhite);
    c->SetPixel(19, 19, clGreen);
    EXPECT_EQ(c->GetPixel(19, 19), clGreen);
    EXPECT_EQ(c->GetClipRect(), Types::Rect(0, 0, 20, 20));
    // The brush was left at bsClear. Giving it a colour must be enough to make it paint again, as
    // no SetStyle call follows before FrameRect, which draws a border one pixel wide with the
    // brush.
    c->GetBrush()->SetColor(clRed);
    c->FrameRect(Types::Rect(0, 0, 20, 20));
    EXPECT_EQ(c->GetPixel(0, 10), clRed);
    EXPECT_EQ(c->GetPixel(1, 10), clWhite);
}

TEST(GraphicsCanvas, TextOutMovesThePenAndTextRectFormats) {
    TBitmap b;
    b.SetSize(120, 40);
    TCanvas* c = b.GetCanvas();
    // The width depends on the font in use, so it is measured once and the other results are
    // compared with it instead of with a fixed number.
    int w = c->TextWidth("Hello");
    EXPECT_GT(w, 10);
    EXPECT_EQ(c->TextExtent("Hello").cx, w);
    EXPECT_GT(c->TextHeight("Hello"), 10);
    c->GetBrush()->SetColor(clLime);
    c->TextOut(3, 4, "Hello");
    EXPECT_EQ(c->GetPenPos(), (TPoint{3 + w, 4}));
    EXPECT_EQ(c->GetPixel(3, 4), clLime); // opaque background from the brush
    c->GetFont()->SetColor(clRed);
    // A clear brush draws the letters without a background. "Hello" was drawn before the font
    // turned red and does not count below.
    c->GetBrush()->SetStyle(bsClear);
    TRect r = Types::Rect(0, 20, 120, 40);
    AnsiString text = "Centred";
    c->TextRect(r, text, {tfCenter, tfSingleLine, tfVerticalCenter});
    int red = 0;
    // The shapes of the letters depend on the font, so the test looks for no particular pixel: it
    // counts the red ones in rows 20 to 39 and asks for more than ten.
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            red += c->GetPixel(x, y) == clRed;
    EXPECT_GT(red, 10);
    // With tfCalcRect the text is measured instead of drawn, and the result comes back through the
    // rectangle. It starts empty, so a right edge equal to the text's width can only come from the
    // call.
    TRect calc = Types::Rect(0, 0, 0, 0);
    AnsiString t2 = "Kelvor";
    c->TextRect(calc, t2, {tfCalcRect, tfSingleLine});
    EXPECT_EQ(calc.Right, c->TextWidth("Kelvor"));
}

TEST(GraphicsCanvas, CopyRectStretchDrawAndBrushCopy) {
    TBitmap src;
    src.SetSize(2, 2);
    // The source has red at the top left, fuchsia at the bottom right and the white of a new
    // bitmap in the other two corners.
    src.GetCanvas()->SetPixel(0, 0, clRed);
    src.GetCanvas()->SetPixel(1, 1, clFuchsia);
    TBitmap dst;
    dst.SetSize(4, 4);
    // Doubling turns each source pixel into a 2 x 2 block: (1, 1) still belongs to source (0, 0),
    // and (3, 3) to source (1, 1).
    dst.GetCanvas()->CopyRect(Types::Rect(0, 0, 4, 4), src.GetCanvas(), Types::Rect(0, 0, 2, 2));
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(3, 3), clFuchsia);
    // This mode combines source and destination by exclusive or. The same picture is already
    // there, so red meets red and gives 0, black.
    dst.GetCanvas()->SetCopyMode(cmSrcInvert);
    dst.GetCanvas()->CopyRect(Types::Rect(0, 0, 4, 4), src.GetCanvas(), Types::Rect(0, 0, 2, 2));
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), clBlack);
    // The copy mode stays with the canvas until it is changed, so it is put back before the
    // drawings that follow.
    dst.GetCanvas()->SetCopyMode(cmSrcCopy);
    // Only the width doubles here, so row 0 of the target is red, red, white, white.
    dst.GetCanvas()->StretchDraw(Types::Rect(0, 0, 4, 2), &src);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 0), clRed);
    dst.GetCanvas()->GetBrush()->SetColor(clNavy);
    // Source pixels of the given colour are replaced by the brush's colour and the others are
    // copied: the fuchsia at (1, 1) becomes navy, while red and white stay.
    dst.GetCanvas()->BrushCopy(Types::Rect(0, 0, 2, 2), &src, Types::Rect(0, 0, 2, 2), clFuchsia);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), clNavy);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 0), clWhite);
    // With a clear brush the pixels of the colour are left out, stretched or not.
    dst.GetCanvas()->GetBrush()->SetColor(clGreen);
    // The green ground has to be painted while the brush is still solid. It then shows which
    // pixels BrushCopy left alone: the block from (2, 2) to (3, 3), which comes from the fuchsia
    // source pixel.
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    dst.GetCanvas()->GetBrush()->SetStyle(bsClear);
    dst.GetCanvas()->BrushCopy(Types::Rect(0, 0, 4, 4), &src, Types::Rect(0, 0, 2, 2), clFuchsia);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 0), clWhite);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 2), clGreen);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(3, 3), clGreen);
}

TEST(GraphicsCanvas, EventsLocksAndNoHandle) {
    // Declared before the bitmap: its canvas may still report as it goes.
    int changing = 0, changed = 0;
    TBitmap b;
    b.SetSize(4, 4);
    TCanvas* c = b.GetCanvas();
    c->SetOnChanging([&](TObject*) { ++changing; });
    c->SetOnChange([&](TObject*) { ++changed; });
    c->FillRect(Types::Rect(0, 0, 4, 4));
    EXPECT_EQ(changed, 1);
    // One fill must report exactly one change afterwards, but the announcement before it may come
    // more than once, so only its lower limit is checked.
    EXPECT_GE(changing, 1);
    c->Lock();
    EXPECT_EQ(c->GetLockCount(), 1);
    // It starts as true, so the false expected below can only come from TryLock. The call is made
    // on a second thread because the lock has to hold against other threads, and join makes the
    // result ready to read here.
    bool other = true;
    std::thread t([&] { other = c->TryLock(); });
    t.join();
    EXPECT_FALSE(other);
    c->Unlock();
    EXPECT_TRUE(c->TryLock());
    c->Unlock();
    // A canvas that belongs to no bitmap or window has nothing to draw on, and drawing must throw
    // instead of being silently dropped.
    TCanvas bare;
    EXPECT_THROW(bare.FillRect(Types::Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(GraphicsCanvas, FocusRectDependsOnBrushColour) {
    TBitmap b;
    b.SetSize(10, 10);
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetColor(clNavy);
    c->FillRect(Types::Rect(0, 0, 10, 10));
    c->DrawFocusRect(Types::Rect(0, 0, 10, 10));
    // Background-coloured pattern pixels cancel the brush colour, giving black dots.
    int black = 0;
    for (int x = 0; x < 10; ++x)
        black += c->GetPixel(x, 0) == clBlack;
    EXPECT_EQ(black, 5);
    // The focus rectangle is drawn by exclusive or, so drawing it again at the same place restores
    // every pixel of the row to navy.
    c->DrawFocusRect(Types::Rect(0, 0, 10, 10));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(c->GetPixel(x, 0), clNavy);
}

} // namespace graphics_canvas_test
