// Measuring and painting of the library's menu items through the owner-draw messages of the form that
// owns the menu: separators, the item colours of each style, check and radio glyphs, the Office XP
// gutter and selection bar, the embossed disabled list image, HTML hot keys, empty captions and where
// the texts lie down their row. The expected pixels are worked out in the test from the look each
// style is described to have.
#include "controls/foundation/clcolor.h"
#include "platform/gui/imglist.h"
#include "tests/controls/standard/clmenus_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace clmenus_paint_test {

using namespace Clmenus;
using namespace ClMenuTest;
using Clcolor::BrightColor;

namespace {

class ClMenuPaint : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Popup = new TClPopupMenu(Form);
    }
    TClMenuItem* AddItem(const WideString& Caption) {
        TClMenuItem* i = ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
        ClInitMenuItems(Popup, {i});
        return i;
    }
    TDrawn Draw(TClMenuItem* Item, int W, int H, UINT State = 0) {
        return DrawItem(Top(), Item, W, H, State);
    }
    TClPopupMenu* Popup = nullptr;
};

TEST_F(ClMenuPaint, SeparatorsMeasureAndDrawTheirLinePerStyle) {
    TClMenuItem* line = AddItem(u"-");
    struct TCase {
        TDrawStyle Style;
        int Height;
        int LineRow;
        TColor Background;
    } cases[] = {
        // 7 or 2 for the line, and the 3 every popup entry gets.
        {tdsNormal, 10, 4, clMenu},
        {tdsOfficeXP, 5, 2, BrightColor(clBtnFace, 80)},
        {tdsWindowsXP, 5, 2, clWindow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Style));
        Popup->SetDrawStyle(c.Style);
        TMeasured m = MeasureItem(Top(), line);
        ASSERT_TRUE(m.Answered);
        EXPECT_EQ(m.Height, c.Height);
        // Drawn at its measured height, the etched line lies LineRow pixels below the top, inside it.
        TDrawn d = Draw(line, 120, m.Height);
        const int x = 100;
        for (int y = 0; y < c.LineRow; ++y)
            EXPECT_EQ(d.At(x, y), Resolved(c.Background)) << "row " << y;
        EXPECT_EQ(d.At(x, c.LineRow), Resolved(clBtnShadow));
        EXPECT_EQ(d.At(x, c.LineRow + 1), Resolved(clBtnHighlight));
        if (c.Style == tdsOfficeXP) {
            EXPECT_EQ(d.At(1, 0), Resolved(clBtnFace)) << "the gutter";
            EXPECT_EQ(d.At(1, c.LineRow), Resolved(clBtnFace)) << "the line starts after the gutter";
        }
    }
}

TEST_F(ClMenuPaint, TheBrushOfEachStyleAndState) {
    TClMenuItem* item = AddItem(u"");
    struct TCase {
        TDrawStyle Style;
        UINT State;
        TColor Brush;
    } cases[] = {
        {tdsNormal, 0, clMenu},
        {tdsNormal, ODS_SELECTED, clHighlight},
        {tdsWindowsXP, 0, clWindow},
        {tdsWindowsXP, ODS_SELECTED, clHighlight},
        {tdsOfficeXP, 0, BrightColor(clBtnFace, 80)},
        {tdsOfficeXP, ODS_SELECTED, BrightColor(clHighlight, 70)},
    };
    for (const TCase& c : cases) {
        Popup->SetDrawStyle(c.Style);
        TDrawn d = Draw(item, 150, 22, c.State);
        EXPECT_EQ(d.At(120, 10), Resolved(c.Brush)) << int(c.Style) << " state " << c.State;
    }
}

TEST_F(ClMenuPaint, OfficeXPGutterAndFramedSelectionBar) {
    Popup->SetDrawStyle(tdsOfficeXP);
    TClMenuItem* item = AddItem(u"");
    TDrawn plain = Draw(item, 150, 22);
    // The gutter is as wide as the item is high.
    EXPECT_EQ(plain.At(0, 10), Resolved(clBtnFace));
    EXPECT_EQ(plain.At(21, 10), Resolved(clBtnFace));
    EXPECT_EQ(plain.At(22, 10), Resolved(BrightColor(clBtnFace, 80)));
    TDrawn selected = Draw(item, 150, 22, ODS_SELECTED);
    for (TPoint frame : {TPoint{0, 10}, TPoint{149, 10}, TPoint{60, 0}, TPoint{60, 21}})
        EXPECT_EQ(selected.At(frame.X, frame.Y), Resolved(clHighlight)) << frame.X << ',' << frame.Y;
    EXPECT_EQ(selected.At(60, 10), Resolved(BrightColor(clHighlight, 70)));
    // A disabled item is never selected-looking in this style.
    item->SetEnabled(false);
    EXPECT_EQ(Draw(item, 150, 22, ODS_SELECTED).At(60, 10), Resolved(BrightColor(clBtnFace, 80)));
}

// The widest run of black pixels in any row of the drawing.
int WidestBlackRun(const TDrawn& D, int W, int H) {
    int best = 0;
    for (int y = 0; y < H; ++y) {
        int run = 0;
        for (int x = 0; x < W; ++x) {
            run = D.At(x, y) == 0 ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST_F(ClMenuPaint, TheRadioDotIsNineWideOrSevenInOfficeXP) {
    TClMenuItem* radio = AddItem(u"");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    struct TCase {
        TDrawStyle Style;
        int Dot;
    } cases[] = {{tdsNormal, 9}, {tdsWindowsXP, 9}, {tdsOfficeXP, 7}};
    for (const TCase& c : cases) {
        Popup->SetDrawStyle(c.Style);
        EXPECT_EQ(WidestBlackRun(Draw(radio, 60, 22), 60, 22), c.Dot) << int(c.Style);
    }
    // Selected in Windows XP style the dot takes the highlight text colour: no black is left.
    Popup->SetDrawStyle(tdsWindowsXP);
    TDrawn sel = Draw(radio, 60, 22, ODS_SELECTED);
    EXPECT_EQ(WidestBlackRun(sel, 60, 22), Resolved(clHighlightText) == 0 ? 9 : 0);
}

TEST_F(ClMenuPaint, TheCheckGlyphSitsInAMenuColouredBoxUnlessSelected) {
    TClMenuItem* item = AddItem(u"");
    item->SetChecked(true);
    const int cx = Windows::GetSystemMetrics(SM_CXMENUCHECK), cy = Windows::GetSystemMetrics(SM_CYMENUCHECK);
    const int h = 22, top = (h - cy) / 2;
    HBITMAP check = Windows::LoadBitmap(nullptr, OBM_CHECK);
    ASSERT_NE(check, nullptr);
    TBitmap glyph;
    glyph.SetHandle(check);
    ASSERT_EQ(glyph.GetWidth(), cx);
    for (UINT state : {0u, UINT(ODS_SELECTED)}) {
        const bool selected = state != 0;
        TDrawn d = Draw(item, 100, h, state);
        // The box (cx by cy, one pixel in from the left) and the glyph one pixel further in.
        const TColor back = Resolved(selected ? clHighlight : clMenu);
        const TColor ink = Resolved(selected ? clHighlightText : clMenuText);
        int inked = 0;
        for (int y = 0; y < cy - 1; ++y)
            for (int x = 0; x < cx - 1; ++x) {
                const bool black = (glyph.GetCanvas()->GetPixel(x, y) & 0xFFFFFF) == 0;
                inked += black;
                EXPECT_EQ(d.At(3 + x, top + 1 + y), black ? ink : back)
                    << x << ',' << y << " state " << state;
            }
        EXPECT_GT(inked, 5);
    }
}

TEST_F(ClMenuPaint, ADisabledListImageIsEmbossed) {
    auto* images = new TImageList(Form);
    images->SetSize(16, 16);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(16, 16);
    picture.GetCanvas()->GetBrush()->SetColor(clWhite);
    picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(TRect{5, 5, 11, 11});
    images->AddMasked(&picture, clWhite);
    Popup->SetImages(images);
    TClMenuItem* item = AddItem(u"");
    item->SetImageIndex(0);
    // The picture: one pixel in, two in from the left, centred in the 22-pixel height, one more in.
    const int left = 3, top = 4;
    TDrawn enabled = Draw(item, 100, 22);
    EXPECT_EQ(enabled.At(left + 7, top + 7), Resolved(clRed));
    EXPECT_EQ(enabled.At(left + 2, top + 2), Resolved(clMenu));
    item->SetEnabled(false);
    ASSERT_NE(item->GetDisabledImage(), nullptr);
    TDrawn disabled = Draw(item, 100, 22);
    // The red square's shadow in place, its highlight one pixel right and down where the shadow leaves it.
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 11; ++x)
            EXPECT_EQ(disabled.At(left + x, top + y), Resolved(clBtnShadow)) << x << ',' << y;
    for (int k = 6; k < 12; ++k) {
        EXPECT_EQ(disabled.At(left + 11, top + k), Resolved(clBtnHighlight)) << k;
        EXPECT_EQ(disabled.At(left + k, top + 11), Resolved(clBtnHighlight)) << k;
    }
    EXPECT_EQ(disabled.At(left + 2, top + 2), Resolved(clMenu));
    EXPECT_EQ(disabled.At(left + 12, top + 12), Resolved(clMenu));
    item->SetEnabled(true);
    EXPECT_EQ(item->GetDisabledImage(), nullptr) << "the enabled item lets its disabled look go";
}

TEST_F(ClMenuPaint, HTMLHotKeyIsUnderlinedAndAnEmptyCaptionMeasuresASpace) {
    Popup->SetIsHTML(true);
    TClMenuItem* marked = AddItem(u"&File");
    TClMenuItem* underlined = AddItem(u"<u>F</u>ile");
    TClMenuItem* plain = AddItem(u"File");
    TDrawn a = Draw(marked, 120, 22), b = Draw(underlined, 120, 22), c = Draw(plain, 120, 22);
    int same = 0, differsFromPlain = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 120; ++x) {
            same += a.At(x, y) == b.At(x, y);
            differsFromPlain += a.At(x, y) != c.At(x, y);
        }
    EXPECT_EQ(same, 120 * 22) << "the hot key is drawn as the underlined letter, without the ampersand";
    EXPECT_GT(differsFromPlain, 2) << "the underline shows";
    EXPECT_EQ(MeasureItem(Top(), marked).Width, MeasureItem(Top(), underlined).Width);

    Popup->SetIsHTML(false);
    TClMenuItem* empty = AddItem(u"");
    TClMenuItem* space = AddItem(u" ");
    TMeasured e = MeasureItem(Top(), empty), s = MeasureItem(Top(), space);
    EXPECT_EQ(e.Width, s.Width);
    EXPECT_EQ(e.Height, s.Height);
    EXPECT_GT(e.Width, 2 * Windows::GetSystemMetrics(SM_CXMENUCHECK)) << "the space is measured";
}

// The first and last rows of Bitmap (W x H) between columns From and To (To excluded) and rows 1 to
// H - 2 whose pixels are not all Background: where a text's ink lies; {-1, -1} when there is none.
std::pair<int, int> InkRows(TBitmap& Bitmap, int From, int To, TColor Background) {
    std::pair<int, int> rows{-1, -1};
    for (int y = 1; y < Bitmap.GetHeight() - 1; ++y)
        for (int x = From; x < To; ++x)
            if ((Bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF) != Background) {
                if (rows.first < 0) rows.first = y;
                rows.second = y;
                break;
            }
    return rows;
}

// The rows Text's ink takes when it is written in Font with its top at Top: the text as the menu's
// font draws it, placed where the item's rectangle and the font's height put it.
std::pair<int, int> ExpectedInkRows(TFont* Font, const WideString& Text, int W, int H, int Top) {
    TBitmap reference;
    reference.SetPixelFormat(pf24bit);
    reference.SetSize(W, H);
    TCanvas* c = reference.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, W, H});
    c->GetFont()->Assign(Font);
    c->GetFont()->SetColor(clBlack);
    c->GetBrush()->SetStyle(bsClear);
    c->TextOutW(4, Top, Text);
    return InkRows(reference, 0, W, clWhite);
}

// The height of one line of the font.
int LineHeight(TFont* Font) {
    TBitmap b;
    b.GetCanvas()->GetFont()->Assign(Font);
    TEXTMETRICW tm;
    Windows::GetTextMetricsW(b.GetCanvas()->GetHandle(), &tm);
    return tm.tmHeight;
}

TEST_F(ClMenuPaint, CaptionAndShortcutAreCentredDownTheirRowOnce) {
    // An entry's caption and its shortcut each lie with their line centred down the item's rectangle
    // (its top half the free height below the rectangle's top), in every style, plain and HTML,
    // highlighted or not, at the height the item measures and at a taller one a handler may ask for.
    const WideString caption = u"Quality", shortcut = u"Ctrl+Q";
    TClMenuItem* item = AddItem(caption);
    item->SetShortCut(Menus::ShortCut('Q', {ssCtrl}));
    auto* bar = new TClMainMenu(Form);
    TClMenuItem* entry = ClNewItem(caption, 0, false, true, nullptr, 0, u"");
    ClInitMenuItems(bar, {entry});
    Form->SetMenu(bar);
    const int check = Windows::GetSystemMetrics(SM_CXMENUCHECK), line = LineHeight(Popup->GetFont());
    const int W = 240;
    for (TDrawStyle style : {tdsNormal, tdsOfficeXP, tdsWindowsXP})
        for (bool html : {false, true}) {
            Popup->SetDrawStyle(style);
            Popup->SetIsHTML(html);
            bar->SetDrawStyle(style);
            bar->SetIsHTML(html);
            const int measured = MeasureItem(Top(), item).Height;
            for (int H : {measured, measured + 13})
                for (UINT state : {0u, UINT(ODS_SELECTED)}) {
                    SCOPED_TRACE("style " + std::to_string(int(style)) + (html ? " HTML" : " plain") +
                                 " height " + std::to_string(H) + " state " + std::to_string(state));
                    const auto expected = ExpectedInkRows(Popup->GetFont(), caption, W, H, (H - line) / 2);
                    ASSERT_GE(expected.first, 1);
                    ASSERT_LE(expected.second, H - 2);
                    TDrawn d = Draw(item, W, H, state);
                    const TColor back = d.At(W - 3, H / 2);
                    // Past the gutter (as wide as the item is high in Office XP), the caption in the
                    // left half, the shortcut in the right half.
                    const int from = style == tdsOfficeXP ? H + 1 : check + 4;
                    EXPECT_EQ(InkRows(*d.Bitmap, from, W / 2, back), expected) << "the caption";
                    EXPECT_EQ(InkRows(*d.Bitmap, W / 2, W - 2, back),
                              ExpectedInkRows(Popup->GetFont(), shortcut, W, H, (H - line) / 2))
                        << "the shortcut";
                    // The bar's entry: its caption alone, centred across.
                    TDrawn e = DrawItem(Top(), entry, 80, H, state);
                    EXPECT_EQ(InkRows(*e.Bitmap, 4, 76, e.At(3, H / 2)), expected) << "the bar's entry";
                }
        }
}

TEST_F(ClMenuPaint, MeasuringFollowsTheStyleAndTheHandlerHasTheLastWord) {
    TClMenuItem* item = AddItem(u"Open");
    item->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
    TMeasured normal = MeasureItem(Top(), item);
    Popup->SetDrawStyle(tdsOfficeXP);
    TMeasured xp = MeasureItem(Top(), item);
    // Office XP keeps a square gutter as wide as the item is high.
    EXPECT_GE(xp.Width, xp.Height + Windows::GetSystemMetrics(SM_CXMENUCHECK));
    EXPECT_GT(normal.Width, Windows::GetSystemMetrics(SM_CXMENUCHECK) * 2);
    item->SetOnMeasureItem([](TObject*, TCanvas*, int& W, int& H) {
        W += 100;
        H = 40;
    });
    TMeasured handled = MeasureItem(Top(), item);
    EXPECT_EQ(handled.Width, xp.Width + 100);
    EXPECT_EQ(handled.Height, 40);
    // A handler that paints replaces the painting.
    item->SetOnDrawItem([](TObject*, TCanvas* C, const TRect& R, bool) {
        C->GetBrush()->SetColor(clLime);
        C->FillRect(R);
    });
    EXPECT_EQ(Draw(item, 50, 20).At(5, 5), Resolved(clLime));
}

TEST_F(ClMenuPaint, PaintingLeavesItemsAndMenuAsTheyWere) {
    auto* images = new TImageList(Form);
    images->SetSize(16, 16);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(16, 16);
    picture.GetCanvas()->GetBrush()->SetColor(clWhite);
    picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    picture.GetCanvas()->GetBrush()->SetColor(clNavy);
    picture.GetCanvas()->FillRect(TRect{4, 4, 12, 12});
    images->AddMasked(&picture, clWhite);
    Popup->SetImages(images);
    // Every look an item has: plain, checked, radio, disabled, with a list image (raised when selected
    // in the Office XP style) and disabled with it, with its own bitmap, default, a submenu, a separator
    // and a shortcut; with HTML captions too.
    TClMenuItem* plain = AddItem(u"&Open");
    plain->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
    TClMenuItem* checked = AddItem(u"Checked");
    checked->SetChecked(true);
    TClMenuItem* radio = AddItem(u"Radio");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    TClMenuItem* off = AddItem(u"Off");
    off->SetEnabled(false);
    TClMenuItem* image = AddItem(u"<b>Image</b>");
    image->SetImageIndex(0);
    TClMenuItem* offImage = AddItem(u"Off image");
    offImage->SetImageIndex(0);
    offImage->SetEnabled(false);
    TClMenuItem* own = AddItem(u"Own bitmap");
    own->SetBitmap(&picture);
    TClMenuItem* main = AddItem(u"Default");
    main->SetDefault(true);
    TClMenuItem* sub = AddItem(u"Sub");
    sub->Add(ClNewItem(u"Inside", 0, false, true, nullptr, 0, u""));
    TClMenuItem* line = AddItem(u"-");
    const std::vector<TClMenuItem*> items = {plain,    checked, radio, off, image,
                                             offImage, own,     main,  sub, line};
    Popup->GetHandle();
    for (TDrawStyle style : {tdsNormal, tdsOfficeXP, tdsWindowsXP})
        for (bool html : {false, true}) {
            Popup->SetDrawStyle(style);
            Popup->SetIsHTML(html);
            for (TClMenuItem* i : items) {
                SCOPED_TRACE(Codepages::WideToAnsi(i->GetCaption()) + " style " + std::to_string(int(style)) +
                             (html ? " HTML" : ""));
                EXPECT_TRUE(PaintKeepsParts(Popup, i, [&] { MeasureItem(Top(), i); }));
                for (UINT state : {0u, UINT(ODS_SELECTED), UINT(ODS_HOTLIGHT)})
                    EXPECT_TRUE(PaintKeepsParts(Popup, i, [&] { Draw(i, 120, 22, state); }))
                        << "state " << state;
            }
            // The raised look's shadow is made by the layout, for the image's items that can show it.
            EXPECT_EQ(image->GetLayout().Shadow != nullptr, style == tdsOfficeXP);
            EXPECT_EQ(offImage->GetLayout().Shadow, nullptr);
        }
}

} // namespace
} // namespace clmenus_paint_test
