// The library's combo box: the pop-up list's size and place, keys and mouse in the combo and in the list,
// the text kept with ItemIndex, completion, drop-down-list mode, the buttons' look and handlers that
// free the combo.
#include "controls/standard/clcombos.h"

#include "platform/rtl/codepages.h"
#include "tests/controls/standard/clstandard_snapshots.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clcombos_test {

using namespace ControlTest;
namespace K = GuiTest::QtKeys;

namespace {

class ClComboTest : public FormTest {
protected:
    ClComboTest() : FormTest(Types::Bounds(40, 40, 320, 240)) {}

    TClComboBox* Combo = nullptr;
    int Changes = 0;
    int DropDowns = 0;
    TClEdit* FOther = nullptr;

    // A focused combo holding Items, none chosen.
    void MakeCombo(std::vector<std::u16string> Items, TComboBoxStyle Style = csDropDown) {
        Combo = Add<TClComboBox>(10, 10, 150, 21);
        Combo->SetStyle(Style);
        for (const std::u16string& s : Items)
            Combo->GetItems()->Add(s);
        Show();
        Combo->SetFocus();
        Pump();
        Combo->SetOnChange([this](TObject*) { ++Changes; });
        Combo->SetOnDropDown([this](TObject*) { ++DropDowns; });
    }
    // The usual subject: "one", "two", "three" with "one" chosen, no change counted; the list open on
    // request.
    void MakeThree(bool Open = false) {
        MakeCombo({u"one", u"two", u"three"});
        Combo->SetItemIndex(0);
        Changes = 0;
        if (Open) {
            Combo->DropDown();
            Pump();
        }
    }
    // The list closed having taken the row Index (its text, a change reported).
    void ExpectTaken(int Index) {
        EXPECT_FALSE(Combo->GetDroppedDown());
        EXPECT_EQ(Combo->GetItemIndex(), Index);
        EXPECT_EQ(Combo->GetText(), Combo->GetItems()->Get(Index));
        EXPECT_GE(Changes, 1);
    }
    void TearDown() override {
        if (Combo != nullptr && Combo->GetDroppedDown()) Combo->CloseUp(false);
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    HWND Popup() { return Combo->GetDropDownForm()->GetHandle(); }
    // A point of the list's client area in the pop-up window's coordinates.
    TPoint InList(int X, int Y) {
        TRect window;
        Windows::GetWindowRect(Popup(), window);
        const TPoint s = Combo->GetListBox()->ClientToScreen(TPoint{X, Y});
        return TPoint{s.X - window.Left, s.Y - window.Top};
    }
    // The middle of row Row of the open list.
    TPoint RowPoint(int Row) {
        const int h = Combo->GetItemHeight();
        return InList(10, Row * h + h / 2);
    }
    void MoveInList(TPoint P, uint32_t Buttons = 0) {
        GuiTest::QtMouseMove(Popup(), P.X, P.Y, Buttons);
        Pump();
    }
    // A second focusable control on the form.
    TClEdit* Other() {
        if (FOther == nullptr) FOther = Add<TClEdit>(10, 180, 100, 21);
        return FOther;
    }
    TRect PopupRect() {
        TRect r;
        Windows::GetWindowRect(Popup(), r);
        return r;
    }
};

// ---------------------------------------------------------------------------------------------------
// The pop-up's size and place

TEST_F(ClComboTest, ListHeightCountsTheRowsShownAFrameAndABarsRoom) {
    MakeCombo({});
    const int extra = 2 * Windows::GetSystemMetrics(SM_CYBORDER) + Windows::GetSystemMetrics(SM_CYHSCROLL);
    struct TCase {
        int Items, DropDownCount, Rows;
    } cases[] = {{3, 8, 3}, {0, 8, 1}, {1, 8, 1}, {12, 8, 8}, {8, 8, 8}, {5, 2, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Items << " items, " << c.DropDownCount << " rows at most");
        Combo->GetItems()->Clear();
        for (int i = 0; i < c.Items; ++i)
            Combo->GetItems()->Add(u"item " + std::u16string(1, char16_t(u'a' + i)));
        Combo->SetDropDownCount(c.DropDownCount);
        Combo->DropDown();
        Pump();
        ASSERT_TRUE(Combo->GetDroppedDown());
        EXPECT_EQ(PopupRect().Height(), c.Rows * Combo->GetItemHeight() + extra);
        Combo->CloseUp(false);
        Pump();
        EXPECT_FALSE(Combo->GetDroppedDown());
        EXPECT_FALSE(Windows::IsWindowVisible(Popup()));
    }
}

TEST_F(ClComboTest, ListOpensBelowOrAboveAndAlignsItsEdges) {
    MakeCombo({u"one", u"two", u"three"});
    const TPoint comboTopLeft = Combo->ClientToScreen(TPoint{0, 0});
    TRect comboOnScreen;
    Windows::GetWindowRect(Combo->GetHandle(), comboOnScreen);
    // Below the combo, right edges aligned, as wide as the combo.
    Combo->DropDown();
    Pump();
    TRect r = PopupRect();
    EXPECT_EQ(r.Top, comboOnScreen.Bottom);
    EXPECT_EQ(r.Right, comboOnScreen.Right);
    EXPECT_EQ(r.Width(), Combo->GetWidth());
    Combo->CloseUp(false);
    // A wider list: still right-aligned; left-aligned on request; centring is refused.
    Combo->SetDropDownWidth(220);
    Combo->DropDown();
    Pump();
    EXPECT_EQ(PopupRect().Right, comboOnScreen.Right);
    EXPECT_EQ(PopupRect().Width(), 220);
    Combo->CloseUp(false);
    Combo->SetDropDownAlignment(taLeftJustify);
    Combo->SetDropDownAlignment(taCenter);
    EXPECT_EQ(Combo->GetDropDownAlignment(), taLeftJustify);
    Combo->DropDown();
    Pump();
    EXPECT_EQ(PopupRect().Left, comboOnScreen.Left);
    Combo->CloseUp(false);
    // Width 0 or less: the combo's width.
    Combo->SetDropDownWidth(0);
    EXPECT_EQ(Combo->GetDropDownWidth(), -1);
    (void)comboTopLeft;
}

TEST_F(ClComboTest, NearTheScreensBottomTheListOpensAbove) {
    MakeCombo({u"one", u"two", u"three"});
    const int screenHeight = Forms::Screen->GetHeight();
    Form->SetBounds(40, screenHeight - 80, 320, 60);
    Combo->SetTop(20);
    Pump();
    TRect comboOnScreen;
    Windows::GetWindowRect(Combo->GetHandle(), comboOnScreen);
    Combo->DropDown();
    Pump();
    const TRect r = PopupRect();
    EXPECT_EQ(r.Bottom, comboOnScreen.Top);
    EXPECT_LE(r.Bottom, screenHeight);
}

TEST_F(ClComboTest, InsideItsFormTheListOpensAboveWhereThereIsRoom) {
    MakeCombo({u"one", u"two", u"three"});
    const int listHeight = Combo->DropDownBounds().Height();
    // Room above the combo inside the form, none below.
    Combo->SetTop(Form->GetClientHeight() - Combo->GetHeight() - 2);
    Pump();
    TRect comboOnScreen;
    Windows::GetWindowRect(Combo->GetHandle(), comboOnScreen);
    ASSERT_GT(comboOnScreen.Top - listHeight, Form->ClientToScreen(TPoint{0, 0}).Y);
    Combo->DropDown();
    Pump();
    EXPECT_EQ(PopupRect().Bottom, comboOnScreen.Top);
    Combo->CloseUp(false);
    // Without the adjustment the list hangs below the form.
    Combo->SetAdjustDropDownPos(false);
    Combo->DropDown();
    Pump();
    EXPECT_EQ(PopupRect().Top, comboOnScreen.Bottom);
}

// ---------------------------------------------------------------------------------------------------
// The pop-up window

TEST_F(ClComboTest, PopupIsATopMostToolWindowThatNeverTakesTheActivation) {
    MakeCombo({u"one", u"two", u"three"});
    HWND active = Windows::GetActiveWindow();
    ASSERT_EQ(active, Top());
    Combo->DropDown();
    Pump();
    const LONG_PTR ex = Windows::GetWindowLongPtr(Popup(), GWL_EXSTYLE);
    EXPECT_NE(ex & WS_EX_TOPMOST, 0);
    EXPECT_NE(ex & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(Windows::GetParent(Popup()), nullptr);
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    EXPECT_TRUE(Combo->Focused());
    // A click in the list and one on its frame leave the activation and the focus where they are.
    const TPoint p = RowPoint(1);
    GuiTest::QtMouseClick(Popup(), p.X, p.Y, GuiTest::LeftButton, NextTime());
    Pump();
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    EXPECT_TRUE(Combo->Focused());
    Combo->DropDown();
    Pump();
    GuiTest::QtMouseClick(Popup(), 0, 0, GuiTest::LeftButton, NextTime());
    Pump();
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    EXPECT_TRUE(Combo->Focused());
}

TEST_F(ClComboTest, PressingElsewhereOrLosingTheFocusClosesTheList) {
    MakeCombo({u"one", u"two", u"three"});
    TClEdit* other = Other();
    Pump();
    Combo->SetItemIndex(0);
    // A press on another control of the form cancels the list and takes nothing.
    Combo->DropDown();
    Pump();
    ASSERT_TRUE(Combo->GetDroppedDown());
    Click(Form, 250, 200);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_FALSE(Windows::IsWindowVisible(Popup()));
    EXPECT_EQ(Combo->GetText(), u"one");
    // So does the focus going elsewhere.
    Combo->DropDown();
    Pump();
    ASSERT_TRUE(Combo->GetDroppedDown());
    Click(other, 5, 5);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_TRUE(other->Focused());
    // Pressing the drop button opens the list, pressing it again closes it.
    Combo->SetFocus();
    Pump();
    TClComboButton* button = Combo->GetDropButton();
    Click(Combo, button->GetLeft() + 3, 5);
    EXPECT_TRUE(Combo->GetDroppedDown());
    EXPECT_TRUE(button->GetDown());
    Click(Combo, button->GetLeft() + 3, 5);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_FALSE(button->GetDown());
    EXPECT_EQ(Changes, 0);
}

// ---------------------------------------------------------------------------------------------------
// Keys

TEST_F(ClComboTest, EscapeKeepsTheTextAndEnterTakesTheHighlightedRow) {
    MakeThree();
    // The mouse highlights row 2; Escape leaves the text alone.
    Key(K::Down, u"", GuiTest::AltModifier);
    ASSERT_TRUE(Combo->GetDroppedDown());
    MoveInList(RowPoint(2));
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 2);
    Key(K::Escape, u"\x1b");
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_EQ(Combo->GetText(), u"one");
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_EQ(Changes, 0);
    // Enter takes it.
    Key(K::Down, u"", GuiTest::AltModifier);
    MoveInList(RowPoint(2));
    Key(K::Return, u"\r");
    ExpectTaken(2);
}

TEST_F(ClComboTest, ArrowKeysStepThroughTheItemsOpenOrClosed) {
    MakeThree();
    Key(K::Down);
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    EXPECT_EQ(Combo->GetText(), u"two");
    EXPECT_EQ(Changes, 1);
    Key(K::Down);
    Key(K::Down);
    EXPECT_EQ(Combo->GetItemIndex(), 2);
    Key(K::Up);
    EXPECT_EQ(Combo->GetText(), u"two");
    EXPECT_FALSE(Combo->GetDroppedDown());
    // Open: the keys move the list's row and the text follows; PageUp goes to the first row.
    Key(K::Down, u"", GuiTest::AltModifier);
    ASSERT_TRUE(Combo->GetDroppedDown());
    Key(K::PageUp);
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 0);
    EXPECT_EQ(Combo->GetText(), u"one");
    EXPECT_TRUE(Combo->GetDroppedDown());
}

TEST_F(ClComboTest, ShortcutsOpenTheListAndClickTheAlternateButton) {
    MakeCombo({u"one", u"two"});
    int altClicks = 0;
    Combo->SetOnAltButtonClick([&](TObject*) { ++altClicks; });
    Combo->SetButtonShortcut(Menus::ShortCut(VK_F4, {}));
    Combo->SetAltButtonShortcut(Menus::ShortCut(VK_F2, {}));
    Key(K::F1 + 3);
    EXPECT_TRUE(Combo->GetDroppedDown());
    Key(K::F1 + 3);
    EXPECT_FALSE(Combo->GetDroppedDown());
    Key(K::F1 + 1);
    EXPECT_EQ(altClicks, 1);
    EXPECT_EQ(DropDowns, 2); // once when the list opened, once when it closed
}

TEST_F(ClComboTest, DropDownListModeIgnoresTypingAndOpensOnAClick) {
    MakeCombo({u"one", u"two", u"three"}, csDropDownList);
    EXPECT_TRUE(Combo->GetReadOnly());
    Combo->SetItemIndex(1);
    Type(u"xyz");
    Key(K::Backspace, u"\b");
    EXPECT_EQ(Combo->GetText(), u"two");
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    // A click anywhere on the text opens the list; the cursor over it is the arrow.
    Click(Combo, 20, 8);
    EXPECT_TRUE(Combo->GetDroppedDown());
    GuiTest::QtMouseMove(Top(), At(Combo, 30, 8).X, At(Combo, 30, 8).Y);
    Pump();
    EXPECT_EQ(Windows::GetCursor(), Forms::Screen->GetCursors(crArrow));
    Click(Combo, 20, 8);
    EXPECT_FALSE(Combo->GetDroppedDown());
    // Setting a text that is no item is refused.
    Combo->SetText(u"nothing");
    EXPECT_EQ(Combo->GetText(), u"two");
}

TEST_F(ClComboTest, AutoCompletionTakesTheFirstListedMatchAndSelectsTheRest) {
    struct TCase {
        std::vector<std::u16string> Items;
        std::u16string Typed, Text;
        int SelLength;
    } cases[] = {
        {{u"abcdef", u"abc"}, u"abc", u"abcdef", 3},
        {{u"abc", u"abcdef"}, u"abc", u"abc", 0},
        {{u"Abcdef"}, u"abc", u"abc", 0}, // letter case counts
        {{u"xyz", u"abz"}, u"ab", u"abz", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "items begin " << c.Items[0].size());
        MakeCombo(c.Items);
        Combo->SetAutoCompletion(true);
        Type(c.Typed);
        EXPECT_EQ(Combo->GetText(), c.Text);
        EXPECT_EQ(Combo->GetSelLength(), c.SelLength);
        EXPECT_EQ(Combo->GetSelText(), c.Text.substr(c.Typed.size()));
        delete Combo;
        Combo = nullptr;
    }
}

TEST_F(ClComboTest, TypingAnItemsTextChoosesIt) {
    MakeCombo({u"one", u"two"});
    Type(u"two");
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    Key(K::Backspace, u"\b");
    EXPECT_EQ(Combo->GetItemIndex(), -1);
    EXPECT_EQ(Combo->GetText(), u"tw");
}

// ---------------------------------------------------------------------------------------------------
// The mouse in the list and the wheel

TEST_F(ClComboTest, HoveringMovesTheHighlightNotTheText) {
    MakeThree(true);
    for (int row : {1, 2, 0, 2}) {
        MoveInList(RowPoint(row));
        EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), row);
        EXPECT_EQ(Combo->GetText(), u"one");
    }
    EXPECT_EQ(Changes, 0);
    // Releasing on a row takes it.
    const TPoint p = RowPoint(1);
    GuiTest::QtMouseClick(Popup(), p.X, p.Y, GuiTest::LeftButton, NextTime());
    Pump();
    ExpectTaken(1);
}

// Rows past 65,535: the row under the mouse is the one highlighted and taken, whatever its number.
TEST_F(ClComboTest, AListOfMoreThan65535RowsTakesTheRowUnderTheMouse) {
    Combo = Add<TClComboBox>(10, 10, 150, 21);
    TClWideStrings* items = Combo->GetItems();
    items->BeginUpdate();
    for (int i = 0; i < 70000; ++i)
        items->Add(u"row " + Codepages::AnsiToWide(std::to_string(i)));
    items->EndUpdate();
    Show();
    Combo->SetFocus();
    Pump();
    Combo->SetOnChange([this](TObject*) { ++Changes; });
    Combo->DropDown();
    Pump();
    Combo->GetListBox()->SetTopIndex(69975);
    ASSERT_EQ(Combo->GetListBox()->GetTopIndex(), 69975);
    MoveInList(RowPoint(2));
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 69977);
    const TPoint p = RowPoint(2);
    GuiTest::QtMouseClick(Popup(), p.X, p.Y, GuiTest::LeftButton, NextTime());
    Pump();
    ExpectTaken(69977);
    EXPECT_EQ(Combo->GetText(), u"row 69977");
}

TEST_F(ClComboTest, AReleaseOutsideTheListTakesNothing) {
    MakeThree(true);
    const TPoint p = RowPoint(2);
    GuiTest::QtMousePress(Popup(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_TRUE(Combo->GetDroppedDown()); // a press selects nothing
    // Dragged out to the right: the highlight goes, the release there takes nothing.
    const TPoint out = InList(Combo->GetListBox()->GetClientWidth() + 30, 5);
    GuiTest::QtMouseMove(Popup(), out.X, out.Y, GuiTest::LeftButton);
    Pump();
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), -1);
    GuiTest::QtMouseRelease(Popup(), out.X, out.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_EQ(Combo->GetText(), u"one");
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_EQ(Changes, 0);
}

TEST_F(ClComboTest, ARightClickInTheListDoesNothing) {
    MakeCombo({u"one", u"two", u"three"});
    Combo->SetItemIndex(0);
    Combo->DropDown();
    Pump();
    const TPoint p = RowPoint(2);
    GuiTest::QtMouseClick(Popup(), p.X, p.Y, GuiTest::RightButton, NextTime());
    Pump();
    EXPECT_TRUE(Combo->GetDroppedDown());
    EXPECT_EQ(Combo->GetText(), u"one");
}

TEST_F(ClComboTest, TheWheelStepsItemIndexWithinTheItems) {
    MakeCombo({u"one", u"two", u"three"});
    Combo->SetItemIndex(1);
    struct TCase {
        int Delta, Index;
    } cases[] = {{-120, 2}, {-120, 2}, {120, 1}, {240, 1}, {120, 0}, {120, 0}, {60, 0}, {-360, 0}};
    // Two notches from 1 reach past the first item: the step is refused as a whole.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.Delta);
        const TPoint p = At(Combo, 20, 8);
        GuiTest::QtWheel(Top(), p.X, p.Y, c.Delta);
        Pump();
        EXPECT_EQ(Combo->GetItemIndex(), c.Index);
        EXPECT_EQ(Combo->GetText(), Combo->GetItems()->Get(c.Index));
    }
    // Open, the wheel moves the list's row only.
    Combo->DropDown();
    Pump();
    const TPoint p = At(Combo, 20, 8);
    GuiTest::QtWheel(Top(), p.X, p.Y, -120);
    Pump();
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 1);
    EXPECT_EQ(Combo->GetItemIndex(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Items and the text

TEST_F(ClComboTest, ClearingTheItemsClearsOnlyADropDownListsText) {
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(testing::Message() << "style " << int(style));
        MakeCombo({u"one", u"two"}, style);
        Combo->SetItemIndex(1);
        if (style == csDropDown) {
            Combo->SelectAll();
            Type(u"typed");
        }
        Combo->GetItems()->Clear();
        EXPECT_EQ(Combo->GetItemIndex(), -1);
        EXPECT_EQ(Combo->GetText(), style == csDropDownList ? u"" : u"typed");
        delete Combo;
        Combo = nullptr;
    }
}

TEST_F(ClComboTest, ItemIndexSetsTheTextAndOutOfRangeIsNoItem) {
    MakeCombo({u"one", u"two"});
    Combo->SetItemIndex(1);
    EXPECT_EQ(Combo->GetText(), u"two");
    EXPECT_EQ(Combo->GetSelLength(), 3);
    Combo->SetItemIndex(-1);
    EXPECT_EQ(Combo->GetText(), u"two"); // an editable combo keeps its text
    Combo->SetText(u"one");
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_EQ(Changes, 0); // programmatic changes do not notify
}

// ---------------------------------------------------------------------------------------------------
// The buttons

// The drop button's face inside its 2-pixel frame: the button colour with a solid triangle of 7, 5, 3
// and 1 pixels pointing down, centred, in the arrow's colour: ArrowColor while enabled or while only
// dropping is off, the shadow colour when the combo is disabled.
TEST_F(ClComboTest, ArrowGoldenDisabledIsShadowUnlessOnlyDroppingIsOff) {
    MakeCombo({u"one"});
    TClComboButton* button = Combo->GetDropButton();
    Combo->SetUseXPThemes(false);
    Other()->SetFocus(); // the face of an unfocused combo
    Pump();
    struct TCase {
        bool Enabled, CanDrop;
        TColor Arrow;
    } cases[] = {{true, true, clBlack}, {false, true, clBtnShadow}, {true, false, clBlack}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.Enabled << ", can drop " << c.CanDrop);
        Combo->SetEnabled(c.Enabled);
        Combo->SetCanDrop(c.CanDrop);
        Pump();
        EXPECT_EQ(button->CurrentArrowColor(), c.Arrow);
        const TRect face = Types::Rect(button->GetLeft() + 2, 2, button->GetLeft() + button->GetWidth() - 2,
                                       button->GetHeight() - 2);
        const int ax = face.Left + std::max(0, face.Width() / 2 - 3);
        const int ay = face.Top + std::max(0, face.Height() / 2 - 2);
        auto expected = [&](int X, int Y) {
            const int k = Y - ay;
            if (k >= 0 && k < 4 && X >= ax + k && X < ax + 7 - k) return Rgb(c.Arrow);
            return Rgb(clBtnFace);
        };
        const GuiTest::TPixels pixels = Client(Combo).Crop(face);
        EXPECT_TRUE(PixelsAre(pixels, [&](int X, int Y) { return expected(X + face.Left, Y + face.Top); }));
        Combo->SetCanDrop(true);
        Combo->SetEnabled(true);
    }
}

// The drop button's frame by state: raised, sunken while down, the thin flat look while idle, and the
// combo's line colour around it when the combo's border for that state is a coloured line.
TEST_F(ClComboTest, DropButtonFrameFollowsItsState) {
    MakeCombo({u"one"});
    Combo->SetUseXPThemes(false);
    TClComboButton* button = Combo->GetDropButton();
    const uint32_t light = Rgb(cl3DLight), white = Rgb(clBtnHighlight), dark = Rgb(cl3DDkShadow),
                   shadow = Rgb(clBtnShadow), face = Rgb(clBtnFace), red = Rgb(clRed);
    struct TCase {
        const char* What;
        bool BtnFlat, Focused, Down, ColourLine;
        uint32_t Left0, Left1, Right0, Right1; // the outer and the next column on each side
    } cases[] = {
        {"raised", false, false, false, false, light, white, dark, shadow},
        {"down", false, false, true, false, shadow, dark, white, light},
        {"flat idle", true, false, false, false, white, face, shadow, face},
        {"flat idle down", true, false, true, false, shadow, face, white, face},
        {"flat but focused", true, true, false, false, light, white, dark, shadow},
        {"coloured line", false, false, false, true, red, face, red, face},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Combo->SetBtnFlat(c.BtnFlat);
        Combo->SetFlat(c.ColourLine);
        Combo->SetInactiveBorderType(c.ColourLine ? fbtColorLineBorder : fbtSunkenOuter);
        Combo->SetLineBorderInactiveColor(clRed);
        if (c.Focused)
            Combo->SetFocus();
        else
            Other()->SetFocus();
        Pump();
        button->SetDown(c.Down);
        Pump();
        ASSERT_EQ(button->GetFocused(), c.Focused);
        const GuiTest::TPixels pixels = Client(Combo);
        const int y = button->GetHeight() / 2, left = button->GetLeft(),
                  right = left + button->GetWidth() - 1;
        EXPECT_EQ(pixels.At(left, y), c.Left0);
        EXPECT_EQ(pixels.At(left + 1, y), c.Left1);
        EXPECT_EQ(pixels.At(right, y), c.Right0);
        EXPECT_EQ(pixels.At(right - 1, y), c.Right1);
    }
}

// Owner-drawn styles: the edit part is drawn by OnDrawItem on the combo's canvas with odComboBoxEdit,
// the rows on the list's canvas; a variable style asks OnMeasureItem for the rows' heights.
TEST_F(ClComboTest, OwnerDrawnStylesDrawThroughTheCombosEvents) {
    for (TComboBoxStyle style : {csOwnerDrawFixed, csOwnerDrawVariable}) {
        SCOPED_TRACE(testing::Message() << "style " << int(style));
        MakeCombo({u"one", u"two", u"three"}, style);
        struct TDrawn {
            int Index;
            bool Edit;
            TCanvas* Canvas;
        };
        std::vector<TDrawn> drawn;
        std::vector<int> measured;
        Combo->SetOnDrawItem([&](TWinControl*, int Index, const TRect&, TOwnerDrawState State) {
            drawn.push_back({Index, State.Contains(odComboBoxEdit), Combo->GetDrawCanvas()});
        });
        Combo->SetOnMeasureItem([&](TWinControl*, int Index, int& Height) {
            measured.push_back(Index);
            Height = 20;
        });
        Combo->GetItems()->Add(u"four");
        Combo->SetItemIndex(1);
        PaintNow(Combo);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().Index, 1);
        EXPECT_TRUE(drawn.back().Edit);
        EXPECT_EQ(drawn.back().Canvas, Combo->GetCanvas());
        Combo->DropDown();
        Pump();
        drawn.clear();
        PaintNow(Combo->GetListBox());
        ASSERT_FALSE(drawn.empty());
        for (const TDrawn& d : drawn) {
            EXPECT_FALSE(d.Edit);
            EXPECT_EQ(d.Canvas, Combo->GetListBox()->GetCanvas());
        }
        EXPECT_EQ(!measured.empty(), style == csOwnerDrawVariable);
        Combo->CloseUp(false);
        delete Combo;
        Combo = nullptr;
    }
}

// A focused drop-down-list combo, which has no caret, shows its text area highlighted; an owner-drawn one
// draws its field as a selected, focused row. Without the focus neither.
TEST_F(ClComboTest, AFocusedDropDownListShowsItsFieldHighlighted) {
    MakeCombo({u"one", u"two"}, csDropDownList);
    Combo->SetUseXPThemes(false);
    Combo->SetItemIndex(0);
    Pump();
    ASSERT_TRUE(Combo->Focused());
    // A point of the text area right of the short text.
    const TRect area = Combo->GetEditRect();
    const TPoint p{area.Right - 4, (area.Top + area.Bottom) / 2};
    EXPECT_EQ(Client(Combo).At(p.X, p.Y), Rgb(clHighlight));
    Other()->SetFocus();
    Pump();
    EXPECT_EQ(Client(Combo).At(p.X, p.Y), Rgb(clWindow));
    // The text is drawn in the highlight's text colour: some pixel of it shows that colour.
    Combo->SetFocus();
    Pump();
    const GuiTest::TPixels field = Client(Combo).Crop(area);
    bool textColour = false;
    for (int y = 0; y < field.Height; ++y)
        for (int x = 0; x < field.Width; ++x)
            textColour = textColour || field.At(x, y) == Rgb(clHighlightText);
    EXPECT_TRUE(textColour);
    // An editable combo keeps the edit's own look: nothing is highlighted without a selection.
    delete Combo;
    MakeCombo({u"one"});
    Combo->SetUseXPThemes(false);
    Combo->SetItemIndex(0);
    Combo->SelectAll();
    Combo->SetSelLength(0);
    Pump();
    EXPECT_EQ(Client(Combo).At(p.X, p.Y), Rgb(clWindow));

    delete Combo;
    MakeCombo({u"one", u"two"}, csOwnerDrawFixed);
    std::vector<TOwnerDrawState> states;
    Combo->SetOnDrawItem([&](TWinControl*, int, const TRect&, TOwnerDrawState State) {
        if (State.Contains(odComboBoxEdit)) states.push_back(State);
    });
    Combo->SetItemIndex(1);
    PaintNow(Combo);
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.back().Contains(odSelected) && states.back().Contains(odFocused));
    Other()->SetFocus();
    Pump();
    states.clear();
    PaintNow(Combo);
    ASSERT_FALSE(states.empty());
    EXPECT_FALSE(states.back().Contains(odSelected) || states.back().Contains(odFocused));
}

// A disabled drop-down-list combo shows its text grey, as the desktop's do; enabled again, in its font's
// colour. The change of look is drawn by the loop, not inside the call.
TEST_F(ClComboTest, ADisabledDropDownListShowsItsTextGrey) {
    MakeCombo({u"RTTY 50 Bd"}, csDropDownList);
    Combo->SetUseXPThemes(false);
    Combo->SetItemIndex(0);
    Other()->SetFocus();
    Pump();
    // Which of the text's colours the field shows: its ink, and whether anything darker than grey.
    auto field = [this] {
        struct {
            bool Black = false, Grey = false, DarkerThanGrey = false;
        } seen;
        const GuiTest::TPixels f = Client(Combo).Crop(Combo->GetEditRect());
        const uint32_t grey = Rgb(clGrayText);
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                const uint32_t c = f.At(x, y);
                seen.Black = seen.Black || c == Rgb(clWindowText);
                seen.Grey = seen.Grey || c == grey;
                seen.DarkerThanGrey = seen.DarkerThanGrey || (c & 0xFF) < (grey & 0xFF);
            }
        return seen;
    };
    EXPECT_TRUE(field().Black);
    EXPECT_TRUE(DrawnByTheLoopOnly(Combo, [this] { Combo->SetEnabled(false); }));
    EXPECT_TRUE(field().Grey);
    EXPECT_FALSE(field().DarkerThanGrey);
    EXPECT_TRUE(DrawnByTheLoopOnly(Combo, [this] { Combo->SetEnabled(true); }));
    EXPECT_TRUE(field().Black);
}

TEST_F(ClComboTest, ListFollowsTheCombosFontAndHorizontalScroll) {
    MakeCombo({u"one", u"two", u"three"});
    Combo->GetFont()->SetSize(14);
    Combo->GetFont()->SetStyle(TFontStyles{fsBold});
    TClComboListBox* list = Combo->GetListBox();
    EXPECT_EQ(list->GetFont()->GetSize(), 14);
    EXPECT_TRUE(list->GetFont()->GetStyle().Contains(fsBold));
    EXPECT_EQ(list->GetSelectedFont()->GetSize(), 14);
    EXPECT_EQ(list->GetSelectedFont()->GetColor(), clHighlightText);
    // Switched on while open, the pop-up grows by a bar's height, and shrinks back.
    Combo->DropDown();
    Pump();
    const int height = PopupRect().Height(), bar = Windows::GetSystemMetrics(SM_CYHSCROLL);
    Combo->SetHorizontalScroll(true);
    Pump();
    EXPECT_TRUE(list->GetHorizontalScroll());
    EXPECT_EQ(PopupRect().Height(), height + bar);
    Combo->SetHorizontalScroll(false);
    Pump();
    EXPECT_EQ(PopupRect().Height(), height);
    // Values the properties refuse.
    Combo->SetDropDownCount(0);
    Combo->SetDropDownCount(-3);
    EXPECT_EQ(Combo->GetDropDownCount(), 8);
}

TEST_F(ClComboTest, AlternateButtonNarrowsTheTextAndClicks) {
    MakeCombo({u"one"});
    int altClicks = 0;
    Combo->SetOnAltButtonClick([&](TObject*) { ++altClicks; });
    const int full = Combo->GetEditRect().Right;
    Combo->SetAltBtnVisible(true);
    Pump();
    TClComboButton* alt = Combo->GetAltButton();
    EXPECT_EQ(Combo->GetEditRect().Right, full - alt->GetWidth());
    EXPECT_EQ(alt->GetLeft() + alt->GetWidth(), Combo->GetDropButton()->GetLeft());
    Click(Combo, alt->GetLeft() + 3, 5);
    EXPECT_EQ(altClicks, 1);
    EXPECT_FALSE(alt->GetDown());
    EXPECT_FALSE(Combo->GetDroppedDown());
    // On the left it moves the text's start instead.
    Combo->SetAltBtnPosition(taLeftJustify);
    EXPECT_EQ(alt->GetLeft(), 0);
    EXPECT_EQ(Combo->GetEditRect().Left, alt->GetWidth());
    EXPECT_EQ(Combo->GetEditRect().Right, full);
}

// ---------------------------------------------------------------------------------------------------
// Handlers that free the combo

// A handler that raises while the combo holds one of its guard flags leaves the flag as it was: a
// chosen item still brings its text.
TEST_F(ClComboTest, AGuardFlagIsPutBackWhenAHandlerRaises) {
    MakeThree();
    Combo->SetText(u"none of them");
    // Making the combo read-only clears a text that is no item, with the text kept from the items.
    Combo->SetOnSelectionChange([](TObject*) { throw Exception("refused"); });
    EXPECT_THROW(Combo->Perform(EM_SETREADONLY, 1, 0), Exception);
    Combo->SetOnSelectionChange(nullptr);
    EXPECT_FALSE(Combo->GetComboState().NoTextSync);
    Combo->SetItemIndex(2);
    EXPECT_EQ(Combo->GetText(), u"three");
}

TEST_F(ClComboTest, HandlersMayFreeTheCombo) {
    const auto freeCombo = [this](TObject*) {
        delete Combo;
        Combo = nullptr;
    };
    struct TCase {
        const char* What;
        std::function<void()> Arm, Act;
    } cases[] = {
        {"OnDropDown on opening", [&] { Combo->SetOnDropDown(freeCombo); },
         [&] { Key(K::Down, u"", GuiTest::AltModifier); }},
        {"OnChange on Enter",
         [&] {
             Combo->DropDown();
             Pump();
             MoveInList(RowPoint(1));
             Combo->SetOnChange(freeCombo);
         },
         [&] { Key(K::Return, u"\r"); }},
        {"OnChange on a key in the closed list", [&] { Combo->SetOnChange(freeCombo); },
         [&] { Key(K::Down); }},
        {"OnAltButtonClick",
         [&] {
             Combo->SetAltButtonShortcut(Menus::ShortCut(VK_F2, {}));
             Combo->SetOnAltButtonClick(freeCombo);
         },
         [&] { Key(K::F1 + 1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MakeCombo({u"one", u"two", u"three"});
        c.Arm();
        c.Act();
        Pump();
        EXPECT_EQ(Combo, nullptr);
        delete Combo;
        Combo = nullptr;
    }
}

// In every visual state a paint of the whole combo, and of its list, leaves every named state part of
// the combo, its buttons and its list and what their windows hold as they were, and leaves nothing to
// paint.
TEST_F(ClComboTest, PaintingLeavesEveryVisualStateAsItWas) {
    struct TState {
        const char* Name;
        TComboBoxStyle Style;
        std::function<void()> Set;
    };
    TBitmap glyph;
    glyph.SetSize(8, 8);
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    const TState states[] = {
        {"closed, an item chosen", csDropDown, [&] { Combo->SetItemIndex(1); }},
        {"open", csDropDown,
         [&] {
             Combo->SetItemIndex(1);
             Combo->DropDown();
         }},
        {"drop-down list", csDropDownList, [&] { Combo->SetItemIndex(2); }},
        {"flat under the mouse, coloured lines", csDropDown,
         [&] {
             Combo->SetFlat(true);
             Combo->SetBtnFlat(true);
             Combo->SetActiveBorderType(fbtColorLineBorder);
             Combo->SetLineBorderActiveColor(clRed);
             Combo->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"owner drawn", csOwnerDrawFixed,
         [&] {
             Combo->SetOnDrawItem([this](TWinControl*, int Index, const TRect& R, TOwnerDrawState) {
                 Combo->GetDrawCanvas()->TextOut(R.Left, R.Top, "item " + std::to_string(Index));
             });
             Combo->SetItemIndex(0);
             Combo->DropDown();
         }},
        {"alternate button with a glyph", csDropDown,
         [&] {
             Combo->SetAltBtnVisible(true);
             Combo->SetAltBtnGlyph(&glyph);
             Combo->SetAltBtnPosition(taLeftJustify);
         }},
        {"disabled, cannot drop", csDropDown,
         [&] {
             Combo->SetCanDrop(false);
             Combo->SetEnabled(false);
         }},
        {"zero size", csDropDown, [&] { Combo->SetBounds(10, 10, 0, 0); }},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TearDown();
        SetUp();
        MakeCombo({u"one", u"two", u"three"}, state.Style);
        state.Set();
        // The list's window exists before the picture of the state is taken (painting it makes it).
        Combo->GetListBox()->HandleNeeded();
        Pump();
        EXPECT_TRUE(PaintKeepsParts(Combo, Combo->GetParts()));
        EXPECT_TRUE(PaintKeepsParts(Combo, Combo->GetComboParts()));
        EXPECT_TRUE(PaintKeepsParts(Combo->GetDropButton(), Combo->GetDropButton()->GetParts()));
        EXPECT_TRUE(PaintKeepsParts(Combo->GetListBox(), Combo->GetListBox()->GetParts()));
        const ClStandardTest::TComboSnapshot before = ClStandardTest::Snapshot(Combo);
        auto changes = [&] { return ClStandardTest::Changes(before, ClStandardTest::Snapshot(Combo)); };
        EXPECT_TRUE(PaintIsReadOnly(Combo, changes));
        EXPECT_TRUE(PaintIsReadOnly(Combo->GetListBox(), changes));
        TRect left;
        EXPECT_FALSE(Windows::GetUpdateRect(Combo->GetHandle(), &left, false)) << "the paint invalidated";
        // A hidden list is not painted: what waits for its paint is no paint's doing.
        if (Combo->GetDroppedDown()) {
            EXPECT_FALSE(Windows::GetUpdateRect(Combo->GetListBox()->GetHandle(), &left, false))
                << "the list's paint invalidated";
        }
    }
}

// A setter of the combo or of its buttons draws nothing inside its call and the loop shows what it
// changed; one that a paint reaches is reported, naming the combo or the button.
TEST_F(ClComboTest, SettersOnlyScheduleAndAreReportedInsideAPaint) {
    MakeCombo({u"one", u"two"});
    auto* painting = Add<ControlTest::TChangeInPaint>(200, 10, 40, 40);
    // Unfocused: the window system's caret, which moves at once with the text, stays out of the count.
    Windows::SetFocus(Top());
    Pump();
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetItemIndex", [this] { Combo->SetItemIndex(1); }},
        {"SetBtnTransparent", [this] { Combo->SetBtnTransparent(true); }},
        {"SetBtnArrowColor", [this] { Combo->SetBtnArrowColor(clRed); }},
        {"SetAltBtnVisible", [this] { Combo->SetAltBtnVisible(true); }},
        {"SetAltBtnWidth", [this] { Combo->SetAltBtnWidth(30); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_TRUE(DrawnByTheLoopOnly(Combo, c.Change));
    }
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    const struct {
        const char* Report;
        std::function<void()> Change;
    } inPaint[] = {
        {"SetItemIndex of TClComboBox", [this] { Combo->SetItemIndex(0); }},
        {"SetDropDownCount of TClComboBox", [this] { Combo->SetDropDownCount(3); }},
        {"SetAutoCompletion of TClComboBox", [this] { Combo->SetAutoCompletion(true); }},
        {"SetDrawFrame of TClComboButton", [this] { Combo->SetBtnDrawFrame(false); }},
        {"SetDown of TClComboButton", [this] { Combo->GetDropButton()->SetDown(true); }},
    };
    for (const auto& c : inPaint)
        EXPECT_TRUE(Reported(ReportsOfChangeInPaint(painting, c.Change), c.Report));
}

// Rows added while the list is open give it its bar: nothing is drawn inside the call, the loop draws
// the bar with the list's frame.
TEST_F(ClComboTest, RowsAddedToTheOpenListShowItsBarWithTheLoop) {
    MakeThree(true);
    TClComboListBox* list = Combo->GetListBox();
    ASSERT_TRUE(Combo->GetDroppedDown());
    ASSERT_EQ(ControlTest::ScrollBarsShown(list), "");
    EXPECT_TRUE(DrawnByTheLoopOnly(list, [this] {
        for (int i = 0; i < 12; ++i)
            Combo->GetItems()->Add(u"row");
    }));
    EXPECT_EQ(ControlTest::ScrollBarsShown(list), "V");
}

} // namespace
} // namespace clcombos_test
