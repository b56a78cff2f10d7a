// The effect label's settings: an empty caption keeps one line's height; a Unicode caption whose ANSI
// form does not change still repaints; the setters repaint only when the look they set shows and size
// the label only where the effect or style reaches beyond the text; a negative Depth is ignored; the
// extrusion colours (graded in extended precision, or striped and wrapped into a byte); the packed
// Unicode hint and its short part on CM_HINTSHOW; a rename carries over to a caption that was the name;
// the plain label takes its parent's colour again once loaded.
#include "tests/controls/standard/cllabel_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace cllabel_test {

namespace {

class ClLabelTest : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Label = Add<TClLabel>(20, 20, 10, 10);
        Label->SetCaption(u"Sturm");
        Show();
    }
    // Whether a repaint of the label is pending (the form's update region reaches into it).
    bool RepaintPending() {
        TRect update{};
        if (!Windows::GetUpdateRect(Form->GetHandle(), &update, false)) return false;
        TRect common;
        return Types::IntersectRect(common, update, Label->GetBoundsRect());
    }
    TPoint Size() { return TPoint{Label->GetWidth(), Label->GetHeight()}; }
    TPoint TextSize() { return ClLabelFixtures::TextSize(Label, Label->GetCaption()); }
    TClLabel* Label = nullptr;
};

uint32_t Channels(TColor C) {
    return ControlTest::Rgb(C);
}

} // namespace

TEST_F(ClLabelTest, DefaultsAreThoseOfTheLibrary) {
    auto* l = new TClLabel(Form);
    EXPECT_TRUE(l->GetTransparent());
    EXPECT_TRUE(l->GetAutoSize());
    EXPECT_EQ(l->GetLook(), TClLabelLook{});
    EXPECT_EQ(l->GetEffects(), TClLabelEffect{});
    EXPECT_EQ(l->GetDepth(), 10);
    EXPECT_EQ(l->GetExtrudePosition(), lepRightBottom);
    EXPECT_EQ(l->GetOutlineColor(), clWhite);
    EXPECT_EQ(l->GetDisabledLightColor(), clBtnHighlight);
    EXPECT_EQ(l->GetCaption(), u"");
}

// An empty caption (or a lone accelerator sign) measures as one blank: one line high.
TEST_F(ClLabelTest, AnEmptyCaptionKeepsOneLinesHeight) {
    const TPoint blank = ClLabelFixtures::TextSize(Label, u" ");
    ASSERT_GT(blank.Y, 5);
    Label->SetCaption(u"");
    EXPECT_EQ(Size(), blank);
    Label->SetCaption(u"&");
    EXPECT_EQ(Size(), blank);
    Label->SetShowAccelChar(false);
    Label->SetCaption(u"");
    EXPECT_EQ(Size(), blank);
}

// Two captions with the same ANSI form ('?' for letters outside the code page): the framework sees no
// change, the label shows another text and repaints all the same.
TEST_F(ClLabelTest, ANewUnicodeCaptionRepaintsEvenWithTheSameAnsiForm) {
    const WideString first = u"\u0416\u0416", second = u"\u0414\u0414";
    ASSERT_EQ(Codepages::WideToAnsi(first), Codepages::WideToAnsi(second));
    // A label of a fixed size, so that no new size repaints it.
    Label->SetAutoSize(false);
    Label->SetCaption(first);
    Pump();
    ASSERT_FALSE(RepaintPending());
    Label->SetCaption(second);
    EXPECT_EQ(Label->GetCaption(), second);
    EXPECT_EQ(Label->TControl::GetCaption(), Codepages::WideToAnsi(second));
    EXPECT_TRUE(RepaintPending());
    Pump();
    Label->SetCaption(second);
    EXPECT_FALSE(RepaintPending()) << "the same caption again shows nothing new";
    Label->SetCaption("Orkan");
    EXPECT_EQ(Label->GetCaption(), u"Orkan") << "an ANSI caption is widened";
}

// Each setter with a new value: whether the label repaints and how much it grows, both while the look it
// sets is not shown (nothing happens) and while it is.
TEST_F(ClLabelTest, SettersRepaintAndResizeOnlyWhereTheirLookShows) {
    struct TCase {
        const char* Name;
        std::function<void(TClLabel*)> Prepare, Set;
        bool Repaints;
        TPoint Growth;
    };
    auto none = [](TClLabel*) {};
    const TCase cases[] = {
        {"DarkColor, normal", none, [](TClLabel* L) { L->SetDarkColor(clRed); }, false, {0, 0}},
        {"DarkColor, embossed",
         [](TClLabel* L) { L->SetStyle(ltsEmbossed); },
         [](TClLabel* L) { L->SetDarkColor(clRed); },
         true,
         {1, 1}},
        {"LightColor, recessed",
         [](TClLabel* L) { L->SetStyle(ltsRecessed); },
         [](TClLabel* L) { L->SetLightColor(clRed); },
         true,
         {1, 1}},
        {"OutlineColor, normal", none, [](TClLabel* L) { L->SetOutlineColor(clRed); }, false, {0, 0}},
        {"OutlineColor, outlined",
         [](TClLabel* L) { L->SetStyle(ltsOutlined); },
         [](TClLabel* L) { L->SetOutlineColor(clRed); },
         true,
         {1, 1}},
        {"DisabledDarkColor, enabled",
         none,
         [](TClLabel* L) { L->SetDisabledDarkColor(clRed); },
         false,
         {0, 0}},
        {"DisabledLightColor, disabled",
         [](TClLabel* L) { L->SetEnabled(false); },
         [](TClLabel* L) { L->SetDisabledLightColor(clRed); },
         true,
         {0, 0}},
        {"ShadowColor, no effect", none, [](TClLabel* L) { L->SetShadowColor(clRed); }, false, {0, 0}},
        {"XOffset, shadow",
         [](TClLabel* L) { L->SetEffect(lesShadow); },
         [](TClLabel* L) { L->SetXOffset(5); },
         true,
         {2, 2}},
        {"YOffset, extrusion",
         [](TClLabel* L) { L->SetEffect(lesExtrude); },
         [](TClLabel* L) { L->SetYOffset(5); },
         false,
         {10, 10}},
        {"Depth, no effect", none, [](TClLabel* L) { L->SetDepth(4); }, false, {0, 0}},
        {"Depth, extrusion",
         [](TClLabel* L) { L->SetEffect(lesExtrude); },
         [](TClLabel* L) { L->SetDepth(4); },
         true,
         {4, 4}},
        {"ExtrudePosition, extrusion",
         [](TClLabel* L) { L->SetEffect(lesExtrude); },
         [](TClLabel* L) { L->SetExtrudePosition(lepRight); },
         true,
         {10, 0}},
        {"ExtrudePosition, shadow",
         [](TClLabel* L) { L->SetEffect(lesShadow); },
         [](TClLabel* L) { L->SetExtrudePosition(lepRight); },
         false,
         {2, 2}},
        {"NearColor, extrusion",
         [](TClLabel* L) { L->SetEffect(lesExtrude); },
         [](TClLabel* L) { L->SetNearColor(clRed); },
         true,
         {10, 10}},
        {"FarColor, no effect", none, [](TClLabel* L) { L->SetFarColor(clRed); }, false, {0, 0}},
        {"Striated, extrusion",
         [](TClLabel* L) { L->SetEffect(lesExtrude); },
         [](TClLabel* L) { L->SetStriated(true); },
         true,
         {10, 10}},
        {"Effect", none, [](TClLabel* L) { L->SetEffect(lesShadow); }, true, {2, 2}},
        {"Style", none, [](TClLabel* L) { L->SetStyle(ltsOutlined); }, true, {1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* l = Add<TClLabel>(20, 100, 10, 10);
        Label = l;
        l->SetCaption(u"Sturm");
        c.Prepare(l);
        Pump();
        ASSERT_FALSE(RepaintPending());
        const TClLabelLook look = l->GetLook();
        const TClLabelEffect effect = l->GetEffects();
        c.Set(l);
        EXPECT_TRUE(l->GetLook() != look || l->GetEffects() != effect) << "the value is kept";
        EXPECT_EQ(RepaintPending(), c.Repaints);
        const TPoint text = TextSize();
        EXPECT_EQ(Size(), (TPoint{text.X + c.Growth.X, text.Y + c.Growth.Y}));
        Pump();
        c.Set(l);
        EXPECT_FALSE(RepaintPending()) << "the same value again";
        delete l;
        Pump();
    }
}

TEST_F(ClLabelTest, ANegativeDepthIsIgnored) {
    Label->SetEffect(lesExtrude);
    Label->SetDepth(3);
    Label->SetDepth(-1);
    EXPECT_EQ(Label->GetDepth(), 3);
    Label->SetDepth(0);
    EXPECT_EQ(Label->GetDepth(), 0);
    EXPECT_EQ(Size(), TextSize()) << "no copy, no growth";
}

// The grade: near + (far - near) / (Depth / copy), rounded halves to even as the x87 rounds its extended
// result. Depth 6, copy 5, 0 to 9: 9 / 1.2 is a hair below 7.5 in extended precision (7), while in double
// precision it is 7.5 exactly (8). Striped: ((far - near) div Depth + near) x copy, a quarter of it for
// even copies, wrapped into a byte.
TEST_F(ClLabelTest, ExtrusionColoursGradeOrStripe) {
    struct TCase {
        int32_t Depth, Copy;
        TColor Near, Far;
        bool Striated;
        uint32_t Expected; // 0x00RRGGBB
    } cases[] = {
        {10, 10, clBlack, clWhite, false, 0xFFFFFF},
        {10, 5, clBlack, clWhite, false, 0x808080},
        {10, 1, clBlack, clWhite, false, 0x1A1A1A},
        {10, 3, clBlack, clWhite, false, 0x4C4C4C}, // 76.5 -> 76
        {6, 5, clBlack, TColor(RGB(9, 9, 9)), false, 0x070707},
        {4, 1, clWhite, clBlack, false, 0xBFBFBF},                // 255 - 63.75 = 191.25
        {10, 1, clBlack, clWhite, true, 0x191919},                // 25
        {10, 2, clBlack, clWhite, true, 0x0C0C0C},                // 50 div 4
        {10, 3, TColor(RGB(200, 0, 0)), clBlack, true, 0x1C0000}, // 180 x 3 = 540, wrapped to 28
        {10, 2, TColor(RGB(200, 0, 0)), clBlack, true, 0x5A0000}, // 360 div 4 = 90
        {4, 3, clBlack, TColor(RGB(0, 0, 255)), true, 0x0000BD},  // 63 x 3 = 189
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Depth << " " << c.Copy << " " << c.Striated);
        TClLabelEffect e;
        e.Depth = c.Depth;
        e.NearColor = c.Near;
        e.FarColor = c.Far;
        e.Striated = c.Striated;
        EXPECT_EQ(Channels(Cllabel::ExtrusionColor(e, c.Copy)), c.Expected);
    }
}

// The packed hint: the ANSI text, a NUL, the UTF-16 text, then 00 00 FE FF; on CM_HINTSHOW the wide
// short part when the framework chose the short part, and nothing without a wide hint.
TEST_F(ClLabelTest, TheHintIsKeptPackedAndShowsItsShortPart) {
    const WideString hint = u"\u03A9 Sturm|Windst\u00E4rke 10";
    Label->SetHint(hint);
    EXPECT_EQ(Label->GetHint(), hint);
    AnsiString packed = Codepages::WideToAnsi(hint);
    packed += '\0';
    for (char16_t c : hint) {
        packed += char(c & 0xFF);
        packed += char(c >> 8);
    }
    packed += AnsiString("\0\0\xFE\xFF", 4);
    EXPECT_EQ(Label->TControl::GetHint(), packed);

    THintInfo info;
    info.HintControl = Label;
    info.HintStr = Controls::GetShortHint(Label->TControl::GetHint());
    Label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    const AnsiString ansi = info.HintStr.substr(0, info.HintStr.find('\0'));
    EXPECT_EQ(ansi, Codepages::WideToAnsi(u"\u03A9 Sturm"));
    EXPECT_EQ(info.HintStr.size(), ansi.size() + 2 * 7 + 5);

    Label->SetHint(u"");
    Label->TControl::SetHint("Action hint");
    info.HintStr = "Action hint";
    Label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "");
}

// A caption that is still the label's name follows a rename; one set by the program stays.
TEST_F(ClLabelTest, ARenameCarriesOverToACaptionThatWasTheName) {
    auto* l = new TClLabel(Form);
    l->SetParent(Form);
    l->SetName("lblWind");
    EXPECT_EQ(l->GetCaption(), u"lblWind");
    l->SetName("lblGust");
    EXPECT_EQ(l->GetCaption(), u"lblGust");
    EXPECT_EQ(l->TControl::GetCaption(), "lblGust");
    l->SetCaption(u"B\u00F6en");
    l->SetName("lblSea");
    EXPECT_EQ(l->GetCaption(), u"B\u00F6en");
}

// A label read with ParentColor on but another colour (its Color was read before ParentColor) shows the
// parent's colour once loaded.
TEST_F(ClLabelTest, ThePlainLabelTakesItsParentsColourOnceLoaded) {
    Form->SetColor(clYellow);
    Form->BeginLoading();
    auto* plain = new TClCustomLabel(Form);
    plain->SetParent(Form);
    plain->SetColor(clRed);
    plain->SetParentColor(true);
    EXPECT_EQ(plain->GetColor(), clRed);
    Form->EndLoading();
    EXPECT_EQ(plain->GetColor(), clYellow);
    EXPECT_TRUE(plain->GetParentColor());
}

} // namespace cllabel_test
