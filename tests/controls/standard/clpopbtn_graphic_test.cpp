// The graphic button: Enter never clicks it, Escape only as the cancel button with shortcuts, its
// caption's accelerator only with shortcuts, neither while it is disabled or hidden; MeasureButton's sizes;
// its face over the parent's pixels (flat at rest shows no frame, a transparent one shows the parent, the
// raised frame, the arrow part framed on its own, the money-flat frame with the content inside it); groups
// shared with the popup button; the pull-down menu owned by the utility window and the button back at rest
// after it; painting that changes no state. Expected pixels are derived here from the drawing rules.
#include "controls/standard/clpopbtn_button.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/controls/standard/clpopbtn_fixtures.h"
#include "tests/support/controltest.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/menus.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/codepages.h"

#include <functional>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace clpopbtn_graphic_test {

using ControlTest::Rgb;

namespace {

constexpr TColor FormColor = TColor(0x00406080);

// Everything of the button that painting must not change, as text.
std::string Snapshot(TCustomClGraphicButton* B) {
    std::ostringstream out;
    const TClButtonControlOptions& b = B->GetButtonOptions();
    out << "base " << b.Transparent << int(b.TextDrawType) << Codepages::WideToUtf8(b.Caption) << '|'
        << b.MoneyFlat << ' ' << b.MoneyFlatActiveColor << ' ' << b.MoneyFlatDownColor << '\n';
    const TClPushButtonOptions& o = B->GetCore().Options();
    out << "options " << int(o.Layout) << ' ' << o.Margin << ' ' << o.Spacing << o.ShowGlyph << o.ShowText
        << o.UseImageList << o.Flat << o.OldStyled << o.ThinFrame << o.ShowBorder << o.UseArrow << ' '
        << o.ShadowBtnHighlight << ' ' << o.ShadowBtnShadow << ' ' << o.GroupIndex << o.AllowAllUp
        << o.IsSwitch << o.Cancel << o.DisableAutoPopup << int(o.PopupPlace) << '\n';
    const TClPushButtonState& s = B->GetCore().State();
    out << "state " << s.Down << int(s.State) << int(s.MenuState) << s.MenuOpen << s.MenuClosedOnArrow
        << s.Tracking << s.MouseOverArrow << s.MouseOverFace << s.MultiLine << '\n';
    out << "own " << B->GetOptions().ShortcutsEnabled << B->GetOptions().UseXPThemes << ' '
        << (B->GetThemes() == TClGraphicButtonThemes()) << '\n';
    TClButtonGlyph* g = B->GetButtonGlyph();
    out << "glyph " << g->GetImageList() << ' ' << g->GetImageIndex() << g->GetUseImageList()
        << g->GetNumGlyphs() << ' ' << g->GetGlyph()->GetWidth() << '\n';
    out << "control " << B->GetEnabled() << ' ' << B->GetLeft() << ',' << B->GetTop() << ' ' << B->GetWidth()
        << 'x' << B->GetHeight() << ' ' << B->GetColor();
    return out.str();
}

} // namespace

class ClGraphicButton : public ControlTest::FormTest {
protected:
    ClGraphicButton() : FormTest(Types::Bounds(40, 40, 240, 160), FormColor) {}
    void SetUp() override {
        FormTest::SetUp();
        Button = Add<TClGraphicButton>(20, 30, 75, 25);
        Button->SetOnClick([this](TObject*) { ++Clicks; });
    }
    void TearDown() override {
        Winmenu::SetPopupShownHook(nullptr);
        // The mouse leaves the form, so that the next test's form does not find it there.
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    // What the button shows now, in its client coordinates.
    GuiTest::TPixels Shown() {
        const TPoint p = At(Button, 0, 0);
        return Screen().Crop(Types::Bounds(p.X, p.Y, Button->GetWidth(), Button->GetHeight()));
    }
    void DialogKey(uint16_t Key) { Form->Perform(CM_DIALOGKEY, Key, 0); }

    TClGraphicButton* Button = nullptr;
    int Clicks = 0;
};

TEST_F(ClGraphicButton, EnterNeverClicksAndEscapeOnlyAsTheCancelButtonWithShortcuts) {
    Show();
    struct TCase {
        bool Cancel, Shortcuts;
        int EscapeClicks;
    };
    for (const TCase& c :
         {TCase{false, false, 0}, TCase{true, false, 0}, TCase{false, true, 0}, TCase{true, true, 1}}) {
        Clicks = 0;
        Button->SetCancel(c.Cancel);
        Button->SetShortcutsEnabled(c.Shortcuts);
        DialogKey(VK_RETURN);
        EXPECT_EQ(Clicks, 0) << "Enter, Cancel " << c.Cancel << ", shortcuts " << c.Shortcuts;
        DialogKey(VK_ESCAPE);
        EXPECT_EQ(Clicks, c.EscapeClicks) << "Escape, Cancel " << c.Cancel << ", shortcuts " << c.Shortcuts;
    }
    // Through the keyboard as well: Escape on the form reaches the cancel button.
    Clicks = 0;
    Key(GuiTest::QtKeys::Escape);
    Pump();
    EXPECT_EQ(Clicks, 1);
    Key(GuiTest::QtKeys::Return);
    Pump();
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ClGraphicButton, TheCaptionsAcceleratorClicksOnlyWithShortcuts) {
    Button->SetCaption(u"&Tools");
    Show();
    Form->Perform(CM_DIALOGCHAR, 't', 0);
    EXPECT_EQ(Clicks, 0);
    Button->SetShortcutsEnabled(true);
    Form->Perform(CM_DIALOGCHAR, 'x', 0);
    EXPECT_EQ(Clicks, 0);
    Form->Perform(CM_DIALOGCHAR, 't', 0);
    EXPECT_EQ(Clicks, 1);
}

// A cancel button with shortcuts that is disabled, hidden or on a disabled or hidden panel: neither
// Escape nor its accelerator clicks it; enabled and shown again, both do.
TEST_F(ClGraphicButton, ADisabledOrHiddenButtonTakesNeitherEscapeNorItsAccelerator) {
    auto* panel = Add<TPanel>(10, 70, 200, 60);
    auto* onPanel = Add<TClGraphicButton>(10, 10, 75, 25, panel);
    onPanel->SetOnClick([this](TObject*) { ++Clicks; });
    for (TClGraphicButton* b : {Button, onPanel}) {
        b->SetCaption(u"&Tools");
        b->SetCancel(true);
        b->SetShortcutsEnabled(true);
    }
    Show();
    struct TCase {
        const char* Name;
        TControl* Control;
        TClGraphicButton* Button;
        std::function<void(TControl*, bool)> Set;
    };
    const auto enabled = [](TControl* C, bool V) { C->SetEnabled(V); };
    const auto visible = [](TControl* C, bool V) { C->SetVisible(V); };
    const TCase cases[] = {
        {"disabled", Button, Button, enabled},
        {"hidden", Button, Button, visible},
        {"on a disabled panel", panel, onPanel, enabled},
        {"on a hidden panel", panel, onPanel, visible},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the button of the case may answer.
        TClGraphicButton* other = c.Button == Button ? onPanel : Button;
        other->SetCancel(false);
        other->SetShortcutsEnabled(false);
        c.Set(c.Control, false);
        Pump();
        Clicks = 0;
        DialogKey(VK_ESCAPE);
        Form->Perform(CM_DIALOGCHAR, 't', 0);
        EXPECT_EQ(Clicks, 0);
        c.Set(c.Control, true);
        Pump();
        DialogKey(VK_ESCAPE);
        Form->Perform(CM_DIALOGCHAR, 't', 0);
        EXPECT_EQ(Clicks, 2) << "enabled and shown again";
        other->SetCancel(true);
        other->SetShortcutsEnabled(true);
    }
}

TEST_F(ClGraphicButton, MeasureButtonAddsMarginsArrowAndFrame) {
    Show();
    // No caption, no picture: 2 x 2 margin + the 4 pixels of frame, each way.
    TPoint size;
    Button->MeasureButton(false, size);
    EXPECT_EQ(size.X, 8);
    EXPECT_EQ(size.Y, 8);
    // A 16 x 16 picture: 16 + 4 each way, and the frame; an arrow part adds its 13 pixels.
    TBitmap glyph;
    glyph.SetSize(16, 16);
    Button->SetGlyph(&glyph);
    Button->MeasureButton(false, size);
    EXPECT_EQ(size.X, 24);
    EXPECT_EQ(size.Y, 24);
    Button->SetUseArrow(true);
    Button->MeasureButton(false, size);
    EXPECT_EQ(size.X, 24 + 13);
    // AdjustHeight fits the picture into the content height (25 - 4): the height stays the button's.
    Button->MeasureButton(true, size);
    EXPECT_EQ(size.Y, 25);
}

TEST_F(ClGraphicButton, TheFaceStandsOverWhatTheParentPainted) {
    Show();
    const int w = Button->GetWidth(), h = Button->GetHeight();
    // Raised at rest: highlight at the top and left, shadow at the right and bottom, the colour inside.
    GuiTest::TPixels p = Shown();
    EXPECT_EQ(p.At(0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(p.At(w / 2, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(p.At(w - 1, h / 2), Rgb(clBtnShadow));
    EXPECT_EQ(p.At(w / 2, h - 1), Rgb(clBtnShadow));
    EXPECT_TRUE(ControlTest::Filled(p, Types::Rect(2, 2, w - 2, h - 2), Rgb(clBtnFace)));

    // Flat at rest: no frame, only the colour; transparent: only the parent's pixels.
    Button->SetFlat(true);
    EXPECT_TRUE(ControlTest::Filled(Shown(), Types::Rect(0, 0, w, h), Rgb(clBtnFace)));
    Button->SetTransparent(true);
    EXPECT_TRUE(ControlTest::Filled(Shown(), Types::Rect(0, 0, w, h), Rgb(FormColor)));

    // The arrow part: 13 pixels at the right, framed on its own; the face's frame stops at its edge.
    Button->SetTransparent(false);
    Button->SetFlat(false);
    Button->SetUseArrow(true);
    p = Shown();
    EXPECT_EQ(p.At(w - 13, 0), Rgb(clBtnHighlight)) << "the arrow part's own frame";
    EXPECT_EQ(p.At(w - 13, h / 2), Rgb(clBtnHighlight));
    EXPECT_EQ(p.At(w - 14, h / 2), Rgb(clBtnShadow)) << "the face frame's right edge";
    EXPECT_EQ(p.At(w - 1, h / 2), Rgb(clBtnShadow));
    int arrowInk = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = w - 11; x < w - 2; ++x)
            arrowInk += p.At(x, y) == Rgb(clBtnText);
    EXPECT_EQ(arrowInk, 7 + 5 + 3 + 1) << "the drawn arrow";
}

TEST_F(ClGraphicButton, AMoneyFlatFaceLaysItsContentOutInsideItsFrame) {
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(16, 16);
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect({0, 0, 16, 16});
    glyph.SetTransparentColor(clOlive);
    Button->SetGlyph(&glyph);
    Button->SetBounds(20, 30, 40, 24);
    Show();
    auto redBox = [this] {
        const GuiTest::TPixels p = Shown();
        TRect r{1000, 1000, -1, -1};
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x)
                if (p.At(x, y) == Rgb(clRed)) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r;
    };
    // Margin 0 puts the picture at the left of the content. Classic: the face less 2 for the glyph's
    // space starts at x = 2.
    Button->SetMargin(0);
    EXPECT_EQ(redBox().Left, 2);
    // Money flat: inside the one-pixel frame, less 2: x = 3.
    Button->SetMoneyFlatInactiveColor(clBlue);
    Button->SetMoneyFlat(true);
    EXPECT_EQ(redBox().Left, 3);
    const GuiTest::TPixels p = Shown();
    EXPECT_EQ(p.At(0, 0), Rgb(clBlue));
    EXPECT_EQ(p.At(39, 23), Rgb(clBlue));
}

// The image of a new look is built by the layout step before the paint (not by the change itself, nor
// by the paint): painting adds no image to the unit's cache.
TEST_F(ClGraphicButton, TheGlyphCacheIsFilledBeforeThePaint) {
    TBitmap strip; // four 10 x 10 images: up, disabled, down, exclusive
    ClPushButtonFixtures::FillGlyphStrip(strip);
    Button->SetGlyph(&strip);
    Button->SetGroupIndex(1);
    Show();
    ASSERT_EQ(Button->GetNumGlyphs(), 4);
    const int before = Clpopbtn::GlyphImages().GetCount();
    Button->SetDown(true);
    EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), before) << "the change only schedules";
    ControlTest::LayOutWhole(Button);
    const int built = Clpopbtn::GlyphImages().GetCount();
    EXPECT_EQ(built, before + 1) << "the exclusive image is built by the layout step";
    ControlTest::PaintNow(Form);
    EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), built);
    int red = 0;
    const GuiTest::TPixels p = Shown();
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            red += p.At(x, y) == Rgb(clRed);
    EXPECT_EQ(red, 64) << "the exclusive image shows";
}

TEST_F(ClGraphicButton, GroupsAreSharedWithThePopupButton) {
    auto* second = Add<TClGraphicButton>(100, 30, 75, 25);
    auto* popup = Add<TClPopupButton>(20, 70, 75, 25);
    for (TCustomClGraphicButton* b :
         {static_cast<TCustomClGraphicButton*>(Button), static_cast<TCustomClGraphicButton*>(second)})
        b->SetGroupIndex(1);
    popup->SetGroupIndex(1);
    Show();
    Button->SetDown(true);
    EXPECT_TRUE(Button->GetDown());
    second->SetDown(true);
    EXPECT_FALSE(Button->GetDown()) << "released by the second of its group";
    second->SetDown(false);
    EXPECT_TRUE(second->GetDown()) << "a down group button goes up only with AllowAllUp";
    popup->SetDown(true);
    EXPECT_FALSE(second->GetDown()) << "released by a popup button of the group";
    Button->SetDown(true);
    EXPECT_FALSE(popup->GetDown()) << "and releasing one";
    // A plain button never stays down.
    auto* plain = Add<TClGraphicButton>(100, 70, 75, 25);
    plain->SetDown(true);
    EXPECT_FALSE(plain->GetDown());
}

TEST_F(ClGraphicButton, TheMenuIsOwnedByTheUtilityWindowAndTheButtonRestsAfterIt) {
    auto* menu = new TPopupMenu(Form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    int chosen = 0;
    item->SetOnClick([&](TObject*) { ++chosen; });
    menu->GetItems()->Add(item);
    Button->SetPullDownMenu(menu);
    Button->SetPopupPlace(ppTop);
    Show();
    ASSERT_NE(Button->GetUtilityWindow(), nullptr);
    int shown = 0;
    bool openWhileShown = false;
    Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
        ++shown;
        openWhileShown = Button->GetCore().State().MenuOpen;
        Winmenu::Highlight(Menu, 0);
        Winmenu::ChooseHighlighted();
    });
    Click(Button, 10, 10);
    Winmenu::SetPopupShownHook(nullptr);
    Pump();
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(chosen, 1) << "the chosen item's command came back through the utility window";
    const TClPushButtonState& s = Button->GetCore().State();
    EXPECT_FALSE(s.MenuOpen);
    EXPECT_FALSE(s.Tracking);
    EXPECT_EQ(s.State, ebsUp);
    // Above the button, the menu's y is kept on the screen.
    const TPoint top = TClPushButtonCore::PullDownPoint(ppTop, TPoint{5, 10}, 75, 25, 3, true);
    EXPECT_EQ(top.Y, 0);
    EXPECT_EQ(top.X, 4);
}

TEST_F(ClGraphicButton, ALinkOfAnHTMLCaptionActsInsteadOfTheClick) {
    WideString followed;
    Button->SetIsHTML(true);
    Button->SetCaption(u"<a href=\"gale\">Warnings</a>");
    Button->SetOnLinkClick([&](TObject*, const TClFString& HRef) { followed = HRef; });
    Show();
    const TRect caption = Button->CaptionRect();
    ASSERT_GT(caption.Width(), 0);
    Click(Button, (caption.Left + caption.Right) / 2, (caption.Top + caption.Bottom) / 2);
    EXPECT_EQ(followed, u"gale");
    EXPECT_EQ(Clicks, 0);
    Click(Button, 3, 3);
    EXPECT_EQ(Clicks, 1);
    // Switching HTML off drops the renderer; a new link colour makes one new renderer.
    Button->SetLinkColor(clRed);
    EXPECT_NE(Button->GetRender(), nullptr);
    Button->SetIsHTML(false);
    EXPECT_EQ(Button->GetRender(), nullptr);
}

// Paint and the link hit test read one layout of the face, for both buttons: the paint lays it out, the
// hit test finds the same rectangle, a caption change marks it stale, the next hit test lays the new
// caption out (a link in its new part is hit), and the paint after it draws from that layout unchanged.
TEST_F(ClGraphicButton, PaintAndTheLinkHitTestShareOneLayout) {
    auto* popup = Add<TClPopupButton>(20, 80, 160, 25);
    Button->SetWidth(160);
    struct TCase {
        const char* Name;
        TControl* Control;
        const TClPushButtonCore& Core;
        std::function<void(const WideString&)> SetCaption;
        std::function<TRect()> CaptionRect;
        std::function<void(TClHTMLLinkClickEvent)> SetOnLinkClick;
    };
    const TCase cases[] = {
        {"graphic button", Button, Button->GetCore(), [this](const WideString& C) { Button->SetCaption(C); },
         [this] { return Button->CaptionRect(); },
         [this](TClHTMLLinkClickEvent E) { Button->SetOnLinkClick(std::move(E)); }},
        {"popup button", popup, popup->GetCore(), [popup](const WideString& C) { popup->SetCaption(C); },
         [popup] { return popup->CaptionRect(); },
         [popup](TClHTMLLinkClickEvent E) { popup->SetOnLinkClick(std::move(E)); }},
    };
    Button->SetIsHTML(true);
    popup->SetIsHTML(true);
    for (const TCase& c : cases) {
        c.SetCaption(u"<a href=\"gale\">Gale</a>");
        WideString followed;
        c.SetOnLinkClick([&followed](TObject*, const TClFString& HRef) { followed = HRef; });
        Show();
        EXPECT_FALSE(c.Core.LayoutStale()) << c.Name << ": the paint laid the face out";
        const std::string painted = ClPushButtonFixtures::LayoutText(c.Core);
        const TRect shortCaption = c.Core.Layout().Caption;
        ASSERT_GT(shortCaption.Width(), 0) << c.Name;
        EXPECT_EQ(c.CaptionRect(), shortCaption) << c.Name;
        EXPECT_EQ(ClPushButtonFixtures::LayoutText(c.Core), painted)
            << c.Name << ": the hit test measured again";

        c.SetCaption(u"<a href=\"storm\">Storm warnings</a>");
        EXPECT_TRUE(c.Core.LayoutStale()) << c.Name;
        const TRect longCaption = c.CaptionRect();
        EXPECT_FALSE(c.Core.LayoutStale()) << c.Name;
        EXPECT_EQ(longCaption, c.Core.Layout().Caption) << c.Name;
        ASSERT_GT(longCaption.Right, shortCaption.Right + 2) << c.Name;
        const std::string hit = ClPushButtonFixtures::LayoutText(c.Core);
        EXPECT_TRUE(
            ControlTest::PaintIsReadOnly(Form, [&c] { return ClPushButtonFixtures::LayoutText(c.Core); }))
            << c.Name << ": the paint measured the face again";
        Click(c.Control, longCaption.Right - 2, (longCaption.Top + longCaption.Bottom) / 2);
        EXPECT_EQ(followed, u"storm") << c.Name;
        EXPECT_EQ(ClPushButtonFixtures::LayoutText(c.Core), hit) << c.Name;

        // A hit test between a font change and the paint measures the caption in the new font, as the
        // paint then draws it.
        c.Control->GetFont()->SetSize(c.Control->GetFont()->GetSize() * 2);
        const TRect larger = c.CaptionRect();
        EXPECT_GT(larger.Height(), longCaption.Height()) << c.Name;
        Pump();
        EXPECT_EQ(c.Core.Layout().Caption, larger) << c.Name;
    }
    EXPECT_EQ(Clicks, 0);
}

TEST_F(ClGraphicButton, PaintingLeavesEveryLookAsItWas) {
    Show();
    const auto snapshot = [this] { return Snapshot(Button); };
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"at rest", [] {}},
        {"flat, under the mouse",
         [this] {
             Button->SetFlat(true);
             Button->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"arrow part, money flat",
         [this] {
             Button->SetUseArrow(true);
             Button->SetMoneyFlat(true);
         }},
        {"switch down",
         [this] {
             Button->SetIsSwitch(true);
             Button->SetDown(true);
         }},
        {"caption with shortcuts",
         [this] {
             Button->SetCaption(u"&Go");
             Button->SetShortcutsEnabled(true);
         }},
        {"transparent", [this] { Button->SetTransparent(true); }},
        {"HTML caption",
         [this] {
             Button->SetIsHTML(true);
             Button->SetCaption(u"<b>Bold</b> <a href=\"x\">link</a>");
         }},
        {"disabled", [this] { Button->SetEnabled(false); }},
    };
    for (const auto& [name, set] : looks) {
        set();
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Form, snapshot)) << name;
    }
}

class ClGraphicButtonThemed : public ClThemes::TThemedFormTest {};

TEST_F(ClGraphicButtonThemed, AThemedFaceShowsTheParentsPatternThroughItsTransparentCorners) {
    // A push-button part whose four corner pixels are left undrawn, as a rounded themed face leaves them.
    Cluxtheme::DrawThemeBackground = [](HTHEME, HDC DC, int, int, const RECT* R, const RECT*) -> HRESULT {
        const COLORREF green = RGB(0, 255, 0);
        ClThemes::Paint(DC, Types::Rect(R->Left + 1, R->Top, R->Right - 1, R->Bottom), green);
        ClThemes::Paint(DC, Types::Rect(R->Left, R->Top + 1, R->Left + 1, R->Bottom - 1), green);
        ClThemes::Paint(DC, Types::Rect(R->Right - 1, R->Top + 1, R->Right, R->Bottom - 1), green);
        return S_OK;
    };
    // The parent's pattern: columns alternately red and blue.
    Form->SetOnPaint([this](TObject*) {
        TCanvas* c = Form->GetCanvas();
        for (int x = 0; x < Form->GetClientWidth(); ++x) {
            c->GetBrush()->SetColor(x % 2 == 0 ? clRed : clBlue);
            c->FillRect(Types::Rect(x, 0, x + 1, Form->GetClientHeight()));
        }
    });
    auto* button = new TClGraphicButton(Form);
    button->SetParent(Form);
    button->SetBounds(10, 10, 75, 25);
    GuiTest::ShowAndPaint(Form);
    ASSERT_TRUE(button->IsThemeApplied());
    const GuiTest::TPixels p = GuiTest::ReadScreen(Form->GetHandle());
    EXPECT_EQ(p.At(50, 20), 0x00FF00u) << "the themed face";
    EXPECT_EQ(p.At(11, 11), 0x00FF00u);
    EXPECT_EQ(p.At(12, 10), 0x00FF00u);
    // The corners show the parent's columns, not the button's colour.
    for (const TPoint c : {TPoint{10, 10}, TPoint{84, 10}, TPoint{10, 34}, TPoint{84, 34}})
        EXPECT_EQ(p.At(c.X, c.Y), Rgb(c.X % 2 == 0 ? clRed : clBlue)) << c.X << ',' << c.Y;
}

} // namespace clpopbtn_graphic_test
