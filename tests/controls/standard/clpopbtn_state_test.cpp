// The popup button's settings and state: the rules of Down for plain, switch and group buttons (a table),
// a group's exclusivity and AllowAllUp, a Down read from a form stream taking effect at Loaded, the
// setters' limits (Margin, NumGlyphs, OldStyled against Flat), shadow colours that follow the colour, the
// image lists switching UseImageList, one HTML renderer per LinkColor change, and the unit's button count.
#include "controls/standard/clmenus.h"
#include "controls/standard/clpopbtn_button.h"
#include "platform/gui/imglist.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace clpopbtn_state_test {

namespace {

class ClPopupButtonStateTest : public ControlTest::FormTest {
protected:
    TClPopupButton* NewButton(int Top, int32_t Group = 0) {
        auto* b = Add<TClPopupButton>(10, Top, 75, 25);
        b->SetGroupIndex(Group);
        return b;
    }
};

} // namespace

// Down := True / False from up or down, by kind of button: the Down that results and the state painted.
TEST_F(ClPopupButtonStateTest, DownFollowsTheSwitchAndGroupRules) {
    struct TCase {
        const char* Kind;
        int32_t Group;
        bool Switch;
        bool AllowAllUp;
        bool From;
        bool Value;
        bool Down;
        TClButtonState State;
    };
    const TCase cases[] = {
        {"plain button set down", 0, false, false, false, true, false, ebsUp},
        {"switch set down", 0, true, false, false, true, true, ebsDown},
        {"switch set up", 0, true, false, true, false, false, ebsUp},
        {"group button set down", 1, false, false, false, true, true, ebsExclusive},
        {"down group button set up", 1, false, false, true, false, true, ebsExclusive},
        {"down group button set up with AllowAllUp", 1, false, true, true, false, false, ebsUp},
    };
    Show();
    int top = 0;
    for (const TCase& c : cases) {
        TClPopupButton* b = NewButton(top += 2, 0);
        b->SetIsSwitch(c.Switch);
        b->SetGroupIndex(c.Group);
        b->SetAllowAllUp(c.AllowAllUp);
        if (c.From) {
            // A group button other than the ones above, so that nothing else in its group is down.
            b->SetGroupIndex(c.Group == 0 ? 0 : 100 + top);
            b->SetDown(true);
        }
        ASSERT_EQ(b->GetDown(), c.From) << c.Kind;
        b->SetDown(c.Value);
        EXPECT_EQ(b->GetDown(), c.Down) << c.Kind;
        EXPECT_EQ(b->GetCore().State().State, c.State) << c.Kind;
        EXPECT_EQ(b->GetChecked(), c.Down) << c.Kind;
    }
}

TEST_F(ClPopupButtonStateTest, AGroupKeepsOneButtonDown) {
    TClPopupButton* first = NewButton(10, 1);
    TClPopupButton* second = NewButton(40, 1);
    TClPopupButton* other = NewButton(70, 2);
    Show();
    first->SetDown(true);
    other->SetDown(true);
    second->SetDown(true);
    EXPECT_FALSE(first->GetDown()) << "setting the second down releases the first";
    EXPECT_EQ(first->GetCore().State().State, ebsUp);
    EXPECT_TRUE(second->GetDown());
    EXPECT_TRUE(other->GetDown()) << "another group is not touched";
    second->SetDown(false);
    EXPECT_TRUE(second->GetDown()) << "the down button of a group goes up only with AllowAllUp";
    // AllowAllUp goes to the group's buttons when one of them goes down.
    second->SetAllowAllUp(true);
    EXPECT_TRUE(first->GetAllowAllUp());
    second->SetDown(false);
    EXPECT_FALSE(second->GetDown());
    EXPECT_FALSE(first->GetDown());
}

// A form stream with a group button down: the button reads Down while loading and applies it at Loaded,
// so that the button of its group that was down already goes up.
TEST_F(ClPopupButtonStateTest, AStreamedDownTakesEffectAtLoadedAndReleasesTheGroup) {
    TMemoryStream stream;
    {
        std::unique_ptr<TForm> source = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 200, 100));
        source->SetName("Source");
        auto* b = new TClPopupButton(source.get());
        b->SetName("Streamed");
        b->SetParent(source.get());
        b->SetGroupIndex(3);
        b->SetDown(true);
        stream.WriteComponent(source.get());
    }
    Form->SetName("Source");
    TClPopupButton* here = NewButton(40, 3);
    here->SetName("Here");
    here->SetDown(true);
    ASSERT_TRUE(here->GetDown());
    stream.SetPosition(0);
    stream.ReadComponent(Form);
    auto* streamed = dynamic_cast<TClPopupButton*>(Form->FindComponent("Streamed"));
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->GetDown());
    EXPECT_EQ(streamed->GetCore().State().State, ebsExclusive);
    EXPECT_FALSE(here->GetDown());
}

TEST_F(ClPopupButtonStateTest, SettersKeepTheirLimits) {
    TClPopupButton* b = NewButton(10);
    b->SetMargin(-2);
    EXPECT_EQ(b->GetMargin(), -1);
    b->SetMargin(3);
    EXPECT_EQ(b->GetMargin(), 3);
    b->SetNumGlyphs(7);
    EXPECT_EQ(b->GetNumGlyphs(), 4);
    b->SetOldStyled(true);
    EXPECT_TRUE(b->GetOldStyled());
    b->SetFlat(true);
    EXPECT_FALSE(b->GetOldStyled()) << "Flat switches OldStyled off";
    b->SetOldStyled(true);
    EXPECT_FALSE(b->GetOldStyled()) << "refused while Flat";
    b->SetFlat(false);
    b->SetOldStyled(true);
    b->SetThinFrame(true);
    EXPECT_FALSE(b->GetOldStyled()) << "ThinFrame switches OldStyled off";
    auto* menu = new TClPopupMenu(Form);
    b->SetDisableAutoPopup(true);
    b->SetPullDownMenu(menu);
    EXPECT_FALSE(b->GetDisableAutoPopup());
    delete menu;
    EXPECT_EQ(b->GetPullDownMenu(), nullptr) << "a menu that goes is cleared";
    EXPECT_TRUE(b->GetDisableAutoPopup());
}

// Shadow colours follow the colour at lightness L + L/3, L - L/3 and L - L/2 (hue and saturation kept),
// unless custom shadows are on.
TEST_F(ClPopupButtonStateTest, ShadowColoursFollowTheColour) {
    TClPopupButton* b = NewButton(10);
    const TColor colour = TColor(0x00406080);
    b->SetColor(colour);
    const int32_t hls = Clvclutils::RGBtoHLS(colour);
    const int32_t h = hls & 0xFF, l = (hls >> 8) & 0xFF, s = (hls >> 16) & 0xFF;
    auto at = [&](int32_t L) { return Clvclutils::HLStoRGB(h + std::min(239, L) * 256 + s * 65536); };
    EXPECT_EQ(b->GetShadowBtnHighlight(), at(l + l / 3));
    EXPECT_EQ(b->GetShadowBtnShadow(), at(l - l / 3));
    EXPECT_EQ(b->GetShadowBtnDkShadow(), at(l - l / 2));
    EXPECT_NE(b->GetShadowBtnHighlight(), b->GetShadowBtnDkShadow());
    b->SetShadowsUseCustom(true);
    const TColor kept = b->GetShadowBtnHighlight();
    b->SetColor(clWhite);
    EXPECT_EQ(b->GetShadowBtnHighlight(), kept);
}

TEST_F(ClPopupButtonStateTest, AFirstImageListSwitchesImageListsOn) {
    TClPopupButton* b = NewButton(10);
    auto* list = new TImageList(Form);
    b->SetImages(list);
    EXPECT_TRUE(b->GetUseImageList());
    EXPECT_EQ(b->GetButtonGlyph()->GetImageList(), list);
    b->SetImages(nullptr);
    EXPECT_FALSE(b->GetUseImageList());
    b->SetImages(list);
    delete list;
    EXPECT_EQ(b->GetImages(), nullptr);
    EXPECT_FALSE(b->GetUseImageList()) << "a list that goes switches image lists off";
}

TEST_F(ClPopupButtonStateTest, LinkColourKeepsOneRenderer) {
    TClPopupButton* b = NewButton(10);
    EXPECT_EQ(b->GetRender(), nullptr);
    b->SetIsHTML(true);
    ASSERT_NE(b->GetRender(), nullptr);
    b->SetLinkColor(clRed);
    EXPECT_NE(b->GetRender(), nullptr);
    b->SetIsHTML(false);
    EXPECT_EQ(b->GetRender(), nullptr);
}

// The caption's CR LF makes a multi-line caption, unless it is HTML.
TEST_F(ClPopupButtonStateTest, ACaptionWithALineBreakIsMultiLine) {
    TClPopupButton* b = NewButton(10);
    b->SetCaption(u"Two\r\nlines");
    EXPECT_TRUE(b->GetCore().State().MultiLine);
    b->SetCaption(u"One line");
    EXPECT_FALSE(b->GetCore().State().MultiLine);
}

TEST_F(ClPopupButtonStateTest, EveryButtonCountsItself) {
    const int32_t before = Clpopbtn::ButtonCount();
    TClPopupButton* b = NewButton(10);
    EXPECT_EQ(Clpopbtn::ButtonCount(), before + 1);
    delete b;
    EXPECT_EQ(Clpopbtn::ButtonCount(), before);
}

} // namespace clpopbtn_state_test
