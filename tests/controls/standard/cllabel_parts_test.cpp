// The effect label keeps its fields in its parts: a paint of the label in every look leaves them as they
// were; a setter draws nothing inside its call and, made while a window paints, is reported under its
// name, as is the label's layout step run inside a paint; the parent's paint lays the label out first.
#include "platform/gui/paintcheck.h"
#include "tests/controls/standard/cllabel_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cllabel_parts_test {

namespace {

class ClLabelPartsTest : public ControlTest::FormTest {
protected:
    TClLabel* NewLabel(int Top) {
        auto* l = Add<TClLabel>(20, Top, 10, 10);
        l->SetCaption(u"Sturm NW 10\u00B0");
        return l;
    }
};

// A setter with a new value for the look it sets to show (Shows: the label looks otherwise after it).
struct TSetter {
    const char* Name;
    std::function<void(TClLabel*)> Prepare, Set;
    bool Shows = true;
};

const std::vector<TSetter>& Setters() {
    auto none = [](TClLabel*) {};
    auto embossed = [](TClLabel* L) { L->SetStyle(ltsEmbossed); };
    auto shadow = [](TClLabel* L) { L->SetEffect(lesShadow); };
    auto extruded = [](TClLabel* L) { L->SetEffect(lesExtrude); };
    auto disabled = [](TClLabel* L) { L->SetEnabled(false); };
    static const std::vector<TSetter> setters = {
        {"SetCaption", none, [](TClLabel* L) { L->SetCaption(u"B\u00F6en 12"); }},
        {"SetHint", none, [](TClLabel* L) { L->SetHint(u"Windst\u00E4rke"); }, false},
        {"SetStyle", none, [](TClLabel* L) { L->SetStyle(ltsOutlined); }},
        {"SetDarkColor", embossed, [](TClLabel* L) { L->SetDarkColor(clRed); }},
        {"SetLightColor", embossed, [](TClLabel* L) { L->SetLightColor(clRed); }},
        {"SetOutlineColor", [](TClLabel* L) { L->SetStyle(ltsOutlined); },
         [](TClLabel* L) { L->SetOutlineColor(clRed); }},
        {"SetDisabledDarkColor", disabled, [](TClLabel* L) { L->SetDisabledDarkColor(clRed); }},
        {"SetDisabledLightColor", disabled, [](TClLabel* L) { L->SetDisabledLightColor(clRed); }},
        {"SetUseXPThemes", none, [](TClLabel* L) { L->SetUseXPThemes(false); }, false},
        {"SetEffect", none, [](TClLabel* L) { L->SetEffect(lesExtrude); }},
        {"SetShadowColor", shadow, [](TClLabel* L) { L->SetShadowColor(clRed); }},
        {"SetXOffset", shadow, [](TClLabel* L) { L->SetXOffset(4); }},
        {"SetYOffset", shadow, [](TClLabel* L) { L->SetYOffset(4); }},
        {"SetDepth", extruded, [](TClLabel* L) { L->SetDepth(3); }},
        {"SetExtrudePosition", extruded, [](TClLabel* L) { L->SetExtrudePosition(lepLeftTop); }},
        {"SetNearColor", extruded, [](TClLabel* L) { L->SetNearColor(clRed); }},
        {"SetFarColor", extruded, [](TClLabel* L) { L->SetFarColor(clRed); }},
        {"SetStriated",
         [](TClLabel* L) {
             L->SetEffect(lesExtrude);
             L->SetFarColor(clWhite);
         },
         [](TClLabel* L) { L->SetStriated(true); }},
    };
    return setters;
}

} // namespace

// In every look the label has, a paint of it (its parent's paint, the label laid out before it) leaves
// each of its parts as it was.
TEST_F(ClLabelPartsTest, APaintKeepsEveryPartInEveryLook) {
    TClLabel* l = NewLabel(20);
    Show();
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"plain", [] {}},
        {"embossed", [l] { l->SetStyle(ltsEmbossed); }},
        {"outlined", [l] { l->SetStyle(ltsOutlined); }},
        {"shadow", [l] { l->SetEffect(lesShadow); }},
        {"extrusion, striated",
         [l] {
             l->SetEffect(lesExtrude);
             l->SetStriated(true);
         }},
        {"disabled", [l] { l->SetEnabled(false); }},
        {"centred in a larger, opaque box",
         [l] {
             l->SetEnabled(true);
             l->SetAutoSize(false);
             l->SetBounds(20, 20, 200, 60);
             l->SetLayout(tlCenter);
             l->SetTransparent(false);
         }},
        {"word wrapped, right aligned",
         [l] {
             l->SetWordWrap(true);
             l->SetAlignment(taRightJustify);
             l->SetCaption(u"a caption that wraps over the width of the box");
         }},
        {"no size", [l] { l->SetBounds(20, 20, 0, 0); }},
    };
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(l, l->GetParts()));
    }
}

// A setter draws nothing inside its call: the label repaints when the loop runs.
TEST_F(ClLabelPartsTest, SettersDrawNothingInsideTheCall) {
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClLabel* l = NewLabel(40);
        s.Prepare(l);
        if (s.Shows)
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(l, [&] { s.Set(l); }));
        else
            EXPECT_EQ(ControlTest::PixelsDrawnBy(l, [&] { s.Set(l); }), 0);
        delete l;
        Pump();
    }
}

// A setter that a paint reaches is reported, naming the label; so is the label's layout step run inside
// a paint (the measurement the platform makes before the parent paints the label).
TEST_F(ClLabelPartsTest, ChangesAndTheLayoutStepInsideAPaintAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(250, 10, 40, 40);
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClLabel* l = NewLabel(60);
        s.Prepare(l);
        Pump();
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(l); });
        EXPECT_TRUE(
            ControlTest::Reported(reports, std::string(s.Name) + " of TClLabel while TChangeInPaint paints"));
        delete l;
        Pump();
    }
    // The layout step the platform runs before a paint, run inside one: made due by the setter first.
    TClLabel* l = NewLabel(60);
    l->SetEffect(lesShadow);
    Pump();
    const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, [l] {
        l->SetXOffset(5);
        ControlTest::LayOutWhole(l);
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "layout of TClLabel while TChangeInPaint paints"));
}

} // namespace cllabel_parts_test
