// The drag source control keeps its fields in its parts: a paint of it in every look (themed too) leaves
// them as they were; an auto-sized control fits its picture; a setter draws nothing inside its call and, made
// while a window paints, is reported under its name, as is the control's layout step run inside a paint.
#include "controls/foundation/cldragdrop.h"
#include "platform/gui/paintcheck.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cldragdrop_parts_test {

namespace {

class ClDragDropPartsTest : public ControlTest::FormTest {
protected:
    TClDragDrop* NewControl() { return Add<TClDragDrop>(10, 10, 100, 50); }
};

// A picture 30 by 20 pixels, red.
void SetRedPicture(TClDragDrop* Control) {
    TPicture picture;
    TBitmap* bitmap = picture.GetBitmap();
    bitmap->SetSize(30, 20);
    bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap->GetCanvas()->FillRect(TRect{0, 0, 30, 20});
    Control->SetPicture(&picture);
}

// A setter with a new value for what it sets (Shows: the control looks otherwise after it).
struct TSetter {
    const char* Name;
    std::function<void(TClDragDrop*)> Set;
    bool Shows = false;
};

const std::vector<TSetter>& Setters() {
    static const std::vector<TSetter> setters = {
        {"SetPicture", SetRedPicture, true},
        {"SetAutoSize", [](TClDragDrop* C) { C->SetAutoSize(true); }},
        {"SetDragTypes", [](TClDragDrop* C) { C->SetDragTypes(TDragTypes{dtMove}); }},
        {"SetIsDropSource", [](TClDragDrop* C) { C->SetIsDropSource(true); }},
        {"SetIsDropTarget", [](TClDragDrop* C) { C->SetIsDropTarget(true); }},
        {"SetContentType", [](TClDragDrop* C) { C->SetContentType(CF_TEXT); }},
        {"SetContentLength", [](TClDragDrop* C) { C->SetContentLength(10); }},
    };
    return setters;
}

} // namespace

// In every look the control has, a paint of it leaves each of its parts as it was.
TEST_F(ClDragDropPartsTest, APaintKeepsEveryPartInEveryLook) {
    TClDragDrop* c = NewControl();
    Show();
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"plain", [] {}},
        {"a picture", [c] { SetRedPicture(c); }},
        {"a drop source and target fitted to its picture",
         [c] {
             c->SetIsDropSource(true);
             c->SetIsDropTarget(true);
             c->SetAutoSize(true);
         }},
        {"drawn by the program",
         [c] {
             c->SetOnPaint([c](TObject*) {
                 c->GetCanvas()->GetBrush()->SetColor(clBlue);
                 c->GetCanvas()->FillRect(TRect{0, 0, 5, 5});
             });
         }},
        {"no themes, disabled",
         [c] {
             c->SetUseXPThemes(false);
             c->SetEnabled(false);
         }},
    };
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(c, c->GetParts()));
    }
}

// An auto-sized control takes the size of its picture, whichever of the two is set first.
TEST_F(ClDragDropPartsTest, AnAutoSizedControlFitsItsPicture) {
    Show();
    const std::vector<std::pair<const char*, std::function<void(TClDragDrop*)>>> orders = {
        {"the picture first",
         [](TClDragDrop* C) {
             SetRedPicture(C);
             C->SetAutoSize(true);
         }},
        {"auto size first",
         [](TClDragDrop* C) {
             C->SetAutoSize(true);
             SetRedPicture(C);
         }},
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        TClDragDrop* c = NewControl();
        order(c);
        EXPECT_EQ(c->GetWidth(), 30);
        EXPECT_EQ(c->GetHeight(), 20);
        delete c;
    }
}

// A setter draws nothing inside its call: what shows is drawn when the loop runs.
TEST_F(ClDragDropPartsTest, SettersDrawNothingInsideTheCall) {
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClDragDrop* c = NewControl();
        Pump();
        if (s.Shows)
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(c, [&] { s.Set(c); }));
        else
            EXPECT_EQ(ControlTest::PixelsDrawnBy(c, [&] { s.Set(c); }), 0);
        delete c;
        Pump();
    }
}

// A setter that a paint reaches is reported, naming the control; so is its layout step run inside a
// paint.
TEST_F(ClDragDropPartsTest, ChangesAndTheLayoutStepInsideAPaintAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(250, 10, 40, 40);
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClDragDrop* c = NewControl();
        Pump();
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(c); });
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(s.Name) +
                                                       " of TClDragDrop while TChangeInPaint paints"));
        delete c;
        Pump();
    }
    TClDragDrop* c = NewControl();
    Pump();
    const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, [c] {
        SetRedPicture(c);
        ControlTest::LayOutWhole(c);
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "layout of TClDragDrop while TChangeInPaint paints"));
}

} // namespace cldragdrop_parts_test

namespace cldragdrop_parts_test {

namespace {

class ClDragDropThemedPartsTest : public ClThemes::TThemedFormTest {};

} // namespace

// Themed, the theme draws the ground under the picture; a paint keeps every part there too.
TEST_F(ClDragDropThemedPartsTest, APaintKeepsEveryPartThemed) {
    auto* c = new TClDragDrop(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 100, 50);
    Form->Show();
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(c->IsThemeApplied());
    EXPECT_TRUE(ControlTest::PaintKeepsParts(c, c->GetParts()));
    SetRedPicture(c);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(ControlTest::PaintKeepsParts(c, c->GetParts()));
}

} // namespace cldragdrop_parts_test
