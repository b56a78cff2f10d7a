// Every setter of the tree, of its items, of its header and of the header's sections changes what it
// changes through the parts, so that a paint that reaches one is reported naming that setter and its
// class ("SetLinesColor of TClTree", "SetText of TClTreeItem", "SetWidth of TClHeaderSection"), whatever
// the setter changes beyond a field, and every window call it makes is named after it. And the header's
// layout runs again whenever its parts say it is due, as every control's does.
#include "cltree_control_fixture.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clini.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cltree_setters_test {

using namespace ClTreeTest;

namespace {

// Gives a colour that differs from the one passed in: clRed becomes clBlue and anything else
// becomes clRed. The cases feed a setter its present colour through this, so the value changes
// whatever the earlier cases left there, and a setter that returns early on an equal value still
// has work to do.
TColor OtherColour(TColor Colour) {
    return Colour == clRed ? clBlue : clRed;
}

// A tree of four days with three times each, the first day open, three columns and two lists of
// pictures; a control on the form that changes something in its next paint; and a second tree whose
// items, sections and bar styles the tree takes over.
class ClTreeSetters : public ControlTest::FormTest {
protected:
    // The form is wide enough for the controls to stand side by side without overlap: the tree
    // takes x from 10 to 270, while the painting control and the second tree both start at x 300.
    ClTreeSetters() : ControlTest::FormTest(Types::Bounds(40, 40, 400, 260)) {}
    void SetUp() override {
        ControlTest::FormTest::SetUp();
        // This is the control whose paint runs the changes. It is separate from the tree, so a
        // change to the tree happens while something else is painting, and the reports name
        // TChangeInPaint as the painter.
        Painting = Add<ControlTest::TChangeInPaint>(300, 10, 40, 40);
        // The second tree serves as a source: its section, its items and its bar styles are handed
        // to setters of the first tree. That it has a single section matters for the order of the
        // tables, because once its sections have replaced the three of the first tree there is no
        // section 1 left to ask for.
        Second = Add<TClTree>(300, 100, 80, 80);
        Fill(Second, 2, 1);
        Second->GetHeaderSections()->AddSection()->SetText(u"Other");
        // The form is shown before NewTree runs, so the tree under test is built on a visible form
        // and the Pump at the end of NewTree can already paint it.
        Show();
        NewTree();
    }
    // Replaces the tree under test. On the first call Tree is null and the delete does nothing. On
    // a later call the old tree goes first and Made is overwritten with the new items; anything
    // else taken from the old tree, such as its view, its header or a section, would have to be
    // fetched again.
    void NewTree() {
        delete Tree;
        Tree = Add<TClTree>(10, 10, 260, 200);
        Tree->SetImages(Images.get());
        // The tests pick items out of Made by position. Each day is followed by its three times,
        // so the days are at 0, 4, 8 and 12. Made[1] is then the first time of the first day, and
        // Made[9] the first time of the third day. A different number of days or times here would
        // shift those indexes.
        Made = FillDays(Tree, 4, 3, 3);
        // With the first day open, Made[1] to Made[3] have rows of their own, which the cases that
        // change, focus or select them build on.
        Made[0]->Expand(false);
        TClHeaderSections* sections = Tree->GetHeaderSections();
        // The sections get the indexes 0, 1 and 2 in this order, so GetSection(0) in the tests is
        // "Time" and GetSection(1) is "Size".
        for (const char16_t* caption : {u"Time", u"Size", u"Kind"})
            sections->AddSection()->SetText(caption);
        // Handles what building the tree has left in the message queue, so that the first case
        // starts with a tree that has been laid out and painted.
        Pump();
    }
    // Each change, run while the painting control paints, is reported as Name of Class.
    template <typename TCase> void ExpectReported(const std::vector<TCase>& Cases, const std::string& Class) {
        // The cases run in table order on one and the same tree, and nothing is restored in
        // between, so each starts from the state the earlier ones left. This is why the tables
        // flip a flag or add to the present value instead of setting a fixed one, which might be
        // there already. A new case has to fit its place in the table.
        for (const TCase& c : Cases) {
            // Adds the name of the case to each failure message below. Without it a failure in the
            // loop would not tell which of the many setters it belongs to.
            SCOPED_TRACE(c.Name);
            // An empty std::function converts to false, so a case without a preparation goes
            // straight to its change.
            if (c.Prepare) {
                c.Prepare();
                // The preparation calls setters too. Their repaints are worked off here, outside
                // the paint under test, so that they are not mixed up with the effects of the
                // change itself.
                Pump();
            }
            // The change does not run here directly: it is handed over to be run during the paint
            // of the painting control, and the reports collected meanwhile come back as text
            // lines.
            const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(Painting, c.Change);
            // For the name SetLinesColor and the class TClTree the report looked for is
            // "SetLinesColor of TClTree while TChangeInPaint paints". The text must match exactly,
            // so renaming a setter or a class means changing the table or the call too.
            EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Name) + " of " + Class +
                                                           " while TChangeInPaint paints"));
            // What the setter makes the windows do (an invalidation, a scroll bar, a bracket's close) is
            // named after it too.
            EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, std::string(c.Name) + " of " + Class));
            // Lets the repaints caused by this change run before the next case, which would
            // otherwise start with them still pending.
            Pump();
        }
    }

    ControlTest::TChangeInPaint* Painting = nullptr;
    TClTree* Second = nullptr;
    TClTree* Tree = nullptr;
    std::vector<TClTreeItem*> Made;
    // Images has four pictures and Images2 has two. Having two lists lets the cases switch a
    // property from one list to the other, or between a list and null, and so change it each time.
    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    std::unique_ptr<TImageList> Images2 = SolidImages({clNavy, clTeal});
};

// One row of a table. Name is the name expected in the report, which need not be the method the
// lambda calls: the row "SetHPosition" calls SetLeftPosition of the tree, and "SetCanEdit" calls
// SetDoInplaceEdit. The same name may also appear in several rows.
struct TCase {
    const char* Name;
    // Runs inside the paint. The lambdas capture locals of their test by reference, which holds
    // because ExpectReported runs them all before the test returns.
    std::function<void()> Change;
    // Optional, and run outside the paint. It brings the tree into a state in which the change has
    // something to do, for example by turning off an option that an earlier row has turned on.
    std::function<void()> Prepare = nullptr;
};

} // namespace

TEST_F(ClTreeSetters, EveryTreeSetterInAPaintIsReportedByName) {
    // GTEST_SKIP returns from the test, so nothing below it runs. Without the paint check there
    // would be no reports to find, and each case would fail.
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    TClTree* const t = Tree;
    // The lambdas read the options through this reference when they run, not when the table is
    // built. The rows need the value of that moment, since earlier rows may have changed it.
    const TClTreeOptions& o = t->GetOptions();
    // The last cases replace the sections and the items, and make the tree virtual.
    auto picture = std::make_unique<TBitmap>();
    // The one picture is passed to all the glyph, button and background setters of the table. It
    // belongs to this test and has to outlive the call of ExpectReported.
    picture->SetSize(8, 8);
    TFont font;
    font.SetSize(14);
    // The menu, the image form and the store are created with the form as owner, which frees them,
    // so the test does not delete them.
    TPopupMenu* menu = new TPopupMenu(Form);
    TClImageForm* imageForm = new TClImageForm(Form);
    TClIniFile* store = new TClIniFile(Form);
    // The rows depend on their order. Both border type rows use (type + 1) % 2, which turns 0 into
    // 1 and 1 into 0, and any higher value into one of these two, so the result differs from the
    // old value in each case. SetLineHeight first turns AutoLineHeight off, because an earlier row
    // has flipped that option.
    const std::vector<TCase> cases = {
        {"SetActiveBorderType",
         [&] { t->SetActiveBorderType(TClFlatBorderType((o.Frame.Border.ActiveBorderType + 1) % 2)); }},
        {"SetInactiveBorderType",
         [&] { t->SetInactiveBorderType(TClFlatBorderType((o.Frame.Border.InactiveBorderType + 1) % 2)); }},
        {"SetAdjustMultilineHeight", [&] { t->SetAdjustMultilineHeight(!o.Look.AdjustMultilineHeight); }},
        {"SetAlwaysKeepFocus", [&] { t->SetAlwaysKeepFocus(!t->GetAlwaysKeepFocus()); }},
        {"SetAlwaysKeepSelection", [&] { t->SetAlwaysKeepSelection(!t->GetAlwaysKeepSelection()); }},
        {"SetAutoCollapse", [&] { t->SetAutoCollapse(!t->GetAutoCollapse()); }},
        {"SetAutoExpand", [&] { t->SetAutoExpand(!t->GetAutoExpand()); }},
        {"SetAutoLookup", [&] { t->SetAutoLookup(!t->GetAutoLookup()); }},
        {"SetAutoLineHeight", [&] { t->SetAutoLineHeight(!t->GetAutoLineHeight()); }},
        {"SetAutoResizeColumns", [&] { t->SetAutoResizeColumns(!t->GetAutoResizeColumns()); }},
        {"SetBackground", [&] { t->SetBackground(picture.get()); }},
        {"SetBackgroundType",
         [&] {
             // Switches between a plain colour and a gradient, so the background type differs from
             // the present one whichever of the two is set.
             t->SetBackgroundType(o.Look.BackgroundType == bgtColorFill ? bgtHorzGradient : bgtColorFill);
         }},
        {"SetBarStyle", [&] { t->SetBarStyle(!t->GetBarStyle()); }},
        {"SetBarStyleVerticalLines", [&] { t->SetBarStyleVerticalLines(!t->GetBarStyleVerticalLines()); }},
        {"SetBkColor", [&] { t->SetBkColor(OtherColour(t->GetBkColor())); }},
        {"SetTextColor", [&] { t->SetTextColor(OtherColour(t->GetTextColor())); }},
        {"SetBorderSides", [&] { t->SetBorderSides(TClBorderSides{ebsLeft}); }},
        {"SetBorderStyle", [&] { t->SetBorderStyle(t->GetBorderStyle() == bsNone ? bsSingle : bsNone); }},
        {"SetChangeDelay", [&] { t->SetChangeDelay(t->GetChangeDelay() + 1); }},
        {"SetChangeStateImage", [&] { t->SetChangeStateImage(!t->GetChangeStateImage()); }},
        {"SetCheckBoxGlyph", [&] { t->SetCheckBoxGlyph(picture.get()); }},
        {"SetRadioButtonGlyph", [&] { t->SetRadioButtonGlyph(picture.get()); }},
        {"SetCheckBoxSize", [&] { t->SetCheckBoxSize(o.Look.CheckBoxSize + 1); }},
        {"SetCustomCheckboxes", [&] { t->SetCustomCheckboxes(!t->GetCustomCheckboxes()); }},
        {"SetCustomPlusMinus", [&] { t->SetCustomPlusMinus(!t->GetCustomPlusMinus()); }},
        {"SetCursor", [&] { t->SetCursor(t->GetCursor() == crHandPoint ? crCross : crHandPoint); }},
        {"SetDragCursor",
         [&] { t->SetDragCursor(t->GetDragCursor() == crHandPoint ? crCross : crHandPoint); }},
        {"SetDblClickMode", [&] { t->SetDblClickMode(t->GetDblClickMode() == dcmEdit ? dcmNone : dcmEdit); }},
        {"SetDefaultSectionWidth", [&] { t->SetDefaultSectionWidth(t->GetDefaultSectionWidth() + 1); }},
        {"SetDeselectChildrenOnCollapse",
         [&] { t->SetDeselectChildrenOnCollapse(!o.Selection.DeselectChildrenOnCollapse); }},
        {"SetCanEdit", [&] { t->SetDoInplaceEdit(!t->GetDoInplaceEdit()); }},
        {"SetDoubleBuffered", [&] { t->SetDoubleBuffered(!t->GetDoubleBuffered()); }},
        {"SetDoubleBufferedOnResize", [&] { t->SetDoubleBufferedOnResize(!t->GetDoubleBufferedOnResize()); }},
        {"SetDragAllowed", [&] { t->SetDragAllowed(!t->GetDragAllowed()); }},
        {"SetDragExpandDelay", [&] { t->SetDragExpandDelay(t->GetDragExpandDelay() + 1); }},
        {"SetDragImageMode", [&] { t->SetDragImageMode(t->GetDragImageMode() == dimAll ? dimOne : dimAll); }},
        {"SetDragRectAcceptColor",
         [&] { t->SetDragRectAcceptColor(OtherColour(t->GetDragRectAcceptColor())); }},
        {"SetDragRectDenyColor", [&] { t->SetDragRectDenyColor(OtherColour(t->GetDragRectDenyColor())); }},
        {"SetDragScrollInterval", [&] { t->SetDragScrollInterval(t->GetDragScrollInterval() + 1); }},
        {"SetDragTrgDrawMode",
         [&] { t->SetDragTrgDrawMode(t->GetDragTrgDrawMode() == ColorRect ? ColorFrame : ColorRect); }},
        {"SetDragType", [&] { t->SetDragType(t->GetDragType() == dtDelphi ? dtBoth : dtDelphi); }},
        {"SetDrawFocusRect", [&] { t->SetDrawFocusRect(!t->GetDrawFocusRect()); }},
        {"SetExpandOnDblClick", [&] { t->SetExpandOnDblClick(!t->GetExpandOnDblClick()); }},
        {"SetExpandOnDragOver", [&] { t->SetExpandOnDragOver(!t->GetExpandOnDragOver()); }},
        {"SetExplorerEditMode", [&] { t->SetExplorerEditMode(!t->GetExplorerEditMode()); }},
        {"SetFilteredVisibility", [&] { t->SetFilteredVisibility(!t->GetFilteredVisibility()); }},
        {"SetFlat", [&] { t->SetFlat(!t->GetFlat()); }},
        {"SetFlatFocusedScrollbars", [&] { t->SetFlatFocusedScrollbars(!t->GetFlatFocusedScrollbars()); }},
        {"SetFocusedSelectColor", [&] { t->SetFocusedSelectColor(OtherColour(t->GetFocusedSelectColor())); }},
        {"SetFocusedSelectTextColor",
         [&] { t->SetFocusedSelectTextColor(OtherColour(t->GetFocusedSelectTextColor())); }},
        {"SetHideSelectColor", [&] { t->SetHideSelectColor(OtherColour(t->GetHideSelectColor())); }},
        {"SetHideSelectTextColor",
         [&] { t->SetHideSelectTextColor(OtherColour(t->GetHideSelectTextColor())); }},
        {"SetForcedScrollBars",
         [&] { t->SetForcedScrollBars(t->GetForcedScrollBars() == ssBoth ? ssNone : ssBoth); }},
        {"SetFullRowSelect", [&] { t->SetFullRowSelect(!t->GetFullRowSelect()); }},
        {"SetGradientStartColor", [&] { t->SetGradientStartColor(OtherColour(t->GetGradientStartColor())); }},
        {"SetGradientEndColor", [&] { t->SetGradientEndColor(OtherColour(t->GetGradientEndColor())); }},
        {"SetGradientSteps", [&] { t->SetGradientSteps(t->GetGradientSteps() + 1); }},
        {"SetHeaderHotTrack", [&] { t->SetHeaderHotTrack(!t->GetHeaderHotTrack()); }},
        {"SetHeaderUseTreeFont", [&] { t->SetHeaderUseTreeFont(!t->GetHeaderUseTreeFont()); }},
        {"SetHeaderFont", [&] { t->SetHeaderFont(&font); }},
        {"SetHeaderActiveFilterColor",
         [&] { t->SetHeaderActiveFilterColor(OtherColour(t->GetHeaderActiveFilterColor())); }},
        {"SetHeaderColor", [&] { t->SetHeaderColor(OtherColour(t->GetHeaderColor())); }},
        {"SetHeaderFilterColor", [&] { t->SetHeaderFilterColor(OtherColour(t->GetHeaderFilterColor())); }},
        {"SetHeaderFlat", [&] { t->SetHeaderFlat(!t->GetHeaderFlat()); }},
        {"SetHeaderHeight", [&] { t->SetHeaderHeight(t->GetHeaderHeight() + 3); }},
        {"SetHeaderImages", [&] { t->SetHeaderImages(t->GetHeaderImages() ? nullptr : Images2.get()); }},
        {"SetHeaderImageForm", [&] { t->SetHeaderImageForm(t->GetHeaderImageForm() ? nullptr : imageForm); }},
        {"SetHeaderInvertSortArrows", [&] { t->SetHeaderInvertSortArrows(!t->GetHeaderInvertSortArrows()); }},
        {"SetHeaderPopupMenu", [&] { t->SetHeaderPopupMenu(t->GetHeaderPopupMenu() ? nullptr : menu); }},
        {"SetHeaderWrapCaptions", [&] { t->SetHeaderWrapCaptions(!t->GetHeaderWrapCaptions()); }},
        {"SetDraggableSections", [&] { t->SetDraggableSections(!t->GetDraggableSections()); }},
        {"SetLockHeaderHeight", [&] { t->SetLockHeaderHeight(!t->GetLockHeaderHeight()); }},
        {"SetMoveColumnOnDrag", [&] { t->SetMoveColumnOnDrag(!t->GetMoveColumnOnDrag()); }},
        {"SetStickyHeaderSections", [&] { t->SetStickyHeaderSections(!t->GetStickyHeaderSections()); }},
        {"SetHideFocusRect", [&] { t->SetHideFocusRect(!t->GetHideFocusRect()); }},
        {"SetHideSelection", [&] { t->SetHideSelection(!t->GetHideSelection()); }},
        {"SetHideHintOnMove", [&] { t->SetHideHintOnMove(!t->GetHideHintOnMove()); }},
        {"SetHideHintOnTimer", [&] { t->SetHideHintOnTimer(!t->GetHideHintOnTimer()); }},
        {"SetHideHorzScrollBar", [&] { t->SetHideHorzScrollBar(!t->GetHideHorzScrollBar()); }},
        {"SetHideVertScrollBar", [&] { t->SetHideVertScrollBar(!t->GetHideVertScrollBar()); }},
        {"SetHintType", [&] { t->SetHintType(t->GetHintType() == shtTextOnly ? shtHintOnly : shtTextOnly); }},
        {"SetHorizontalLines", [&] { t->SetHorizontalLines(!t->GetHorizontalLines()); }},
        {"SetVerticalLines", [&] { t->SetVerticalLines(!t->GetVerticalLines()); }},
        {"SetVerticalLinesLong", [&] { t->SetVerticalLinesLong(!t->GetVerticalLinesLong()); }},
        {"SetHorzDivLinesColor", [&] { t->SetHorzDivLinesColor(OtherColour(t->GetHorzDivLinesColor())); }},
        {"SetVertDivLinesColor", [&] { t->SetVertDivLinesColor(OtherColour(t->GetVertDivLinesColor())); }},
        {"SetIgnoreEnabled", [&] { t->SetIgnoreEnabled(!t->GetIgnoreEnabled()); }},
        {"SetImages", [&] { t->SetImages(t->GetImages() == Images.get() ? Images2.get() : Images.get()); }},
        {"SetImages2", [&] { t->SetImages2(t->GetImages2() ? nullptr : Images2.get()); }},
        {"SetIncrementalSearch", [&] { t->SetIncrementalSearch(!t->GetIncrementalSearch()); }},
        {"SetIncrementalSearchTimeout",
         [&] { t->SetIncrementalSearchTimeout(t->GetIncrementalSearchTimeout() + 1); }},
        {"SetInplaceEditorDelay", [&] { t->SetInplaceEditorDelay(t->GetInplaceEditorDelay() + 1); }},
        {"SetItemIndent", [&] { t->SetItemIndent(t->GetItemIndent() + 1); }},
        {"SetKeepSelectionWithinLevel",
         [&] { t->SetKeepSelectionWithinLevel(!t->GetKeepSelectionWithinLevel()); }},
        {"SetLeafPicture", [&] { t->SetLeafPicture(picture.get()); }},
        {"SetMinusPicture", [&] { t->SetMinusPicture(picture.get()); }},
        {"SetPlusPicture", [&] { t->SetPlusPicture(picture.get()); }},
        {"SetHPosition", [&] { t->SetLeftPosition(t->GetLeftPosition() + 5); },
         [&] {
             // Gives the tree something to scroll sideways: without columns the width comes from
             // the items, and a text of 200 letters W is far wider than the 260 pixels of the
             // tree. Otherwise a left position 5 further on could be cut back to the old one, and
             // the change would have no effect.
             t->SetShowColumns(false);
             t->GetItems()->AddChild(nullptr, WideString(200, u'W'));
         }},
        {"SetLineBorderActiveColor",
         [&] { t->SetLineBorderActiveColor(OtherColour(t->GetLineBorderActiveColor())); }},
        {"SetLineBorderInactiveColor",
         [&] { t->SetLineBorderInactiveColor(OtherColour(t->GetLineBorderInactiveColor())); }},
        {"SetLineHeight", [&] { t->SetLineHeight(t->GetLineHeight() + 4); },
         [&] { t->SetAutoLineHeight(false); }},
        {"SetLineHintColor", [&] { t->SetLineHintColor(OtherColour(t->GetLineHintColor())); }},
        {"SetLineHintMode", [&] { t->SetLineHintMode(t->GetLineHintMode() == shmAll ? shmNone : shmAll); }},
        {"SetLineHintTimeout", [&] { t->SetLineHintTimeout(t->GetLineHintTimeout() + 1); }},
        {"SetLineHintType",
         [&] { t->SetLineHintType(t->GetLineHintType() == lhtMainTextOnly ? lhtSmart : lhtMainTextOnly); }},
        {"SetLinesColor", [&] { t->SetLinesColor(OtherColour(t->GetLinesColor())); }},
        {"SetLinesStyle", [&] { t->SetLinesStyle(t->GetLinesStyle() == psSolid ? psDot : psSolid); }},
        {"SetLinkColor", [&] { t->SetLinkColor(OtherColour(t->GetLinkColor())); }},
        {"SetLinkCursor", [&] { t->SetLinkCursor(t->GetLinkCursor() == crCross ? crHandPoint : crCross); }},
        {"SetLinkStyle",
         [&] {
             // Compares whole sets of styles: exactly bold becomes the empty set, and anything
             // else becomes bold, so the new style differs from the old one.
             t->SetLinkStyle(t->GetLinkStyle() == TFontStyles{fsBold} ? TFontStyles{} : TFontStyles{fsBold});
         }},
        {"SetMainTextType",
         [&] { t->SetMainTextType(t->GetMainTextType() == sftNumber ? sftText : sftNumber); }},
        {"SetMainTreeColumn", [&] { t->SetMainTreeColumn(t->GetMainTreeColumn() == 1 ? 0 : 1); }},
        {"SetMouseFrameSelect", [&] { t->SetMouseFrameSelect(!t->GetMouseFrameSelect()); }},
        {"SetMouseFrameVisible", [&] { t->SetMouseFrameVisible(!t->GetMouseFrameVisible()); }},
        {"SetMoveFocusOnCollapse", [&] { t->SetMoveFocusOnCollapse(!t->GetMoveFocusOnCollapse()); }},
        {"SetMultiSelect", [&] { t->SetMultiSelect(!t->GetMultiSelect()); }},
        {"SetMultiSelectLevel", [&] { t->SetMultiSelectLevel(t->GetMultiSelectLevel() + 1); }},
        {"SetNoBlendSelected", [&] { t->SetNoBlendSelected(!t->GetNoBlendSelected()); }},
        {"SetOwnerDrawByColumn", [&] { t->SetOwnerDrawByColumn(!t->GetOwnerDrawByColumn()); }},
        {"SetOwnerDrawMask", [&] { t->SetOwnerDrawMask(t->GetOwnerDrawMask() + u"x"); }},
        {"SetPathSeparator", [&] { t->SetPathSeparator(t->GetPathSeparator() == '/' ? '\\' : '/'); }},
        {"SetPlusMinusTransparent", [&] { t->SetPlusMinusTransparent(!t->GetPlusMinusTransparent()); }},
        {"SetQuickEditMode", [&] { t->SetQuickEditMode(!t->GetQuickEditMode()); }},
        {"SetRightAlignedText", [&] { t->SetRightAlignedText(!t->GetRightAlignedText()); }},
        {"SetRightAlignedTree", [&] { t->SetRightAlignedTree(!t->GetRightAlignedTree()); }},
        {"SetRightClickSelect", [&] { t->SetRightClickSelect(!t->GetRightClickSelect()); }},
        {"SetRowHotTrack", [&] { t->SetRowHotTrack(!t->GetRowHotTrack()); }},
        {"SetRowSelect", [&] { t->SetRowSelect(!t->GetRowSelect()); }},
        {"SetScrollBackground", [&] { t->SetScrollBackground(!t->GetScrollBackground()); }},
        {"SetScrollbarOpposite", [&] { t->SetScrollbarOpposite(!t->GetScrollbarOpposite()); }},
        {"SetScrollTracking", [&] { t->SetScrollTracking(!t->GetScrollTracking()); }},
        {"SetSelectColumn", [&] { t->SetSelectColumn(t->GetSelectColumn() == 1 ? -1 : 1); }},
        {"SetSelectionMode",
         [&] { t->SetSelectionMode(t->GetSelectionMode() == smSimple ? smUsual : smSimple); }},
        {"SetShowButtons", [&] { t->SetShowButtons(!t->GetShowButtons()); }},
        {"SetShowLines", [&] { t->SetShowLines(!t->GetShowLines()); }},
        {"SetShowImages", [&] { t->SetShowImages(!t->GetShowImages()); }},
        {"SetShowRoot", [&] { t->SetShowRoot(!t->GetShowRoot()); }},
        {"SetShowRootButtons", [&] { t->SetShowRootButtons(!t->GetShowRootButtons()); }},
        {"SetShowCheckboxes", [&] { t->SetShowCheckboxes(!t->GetShowCheckboxes()); }},
        {"SetShowColumns", [&] { t->SetShowColumns(!t->GetShowColumns()); }},
        {"SetShowEmptyImages", [&] { t->SetShowEmptyImages(!t->GetShowEmptyImages()); }},
        {"SetShowEmptyImages2", [&] { t->SetShowEmptyImages2(!t->GetShowEmptyImages2()); }},
        {"SetShowLeafButton", [&] { t->SetShowLeafButton(!t->GetShowLeafButton()); }},
        {"SetSortDir", [&] { t->SetSortDir(t->GetSortDir() == sdAscend ? sdDescend : sdAscend); }},
        {"SetSortMode", [&] { t->SetSortMode(t->GetSortMode() == smClick ? smNone : smClick); }},
        {"SetSortSection", [&] { t->SetSortSection(t->GetSortSection() + 1); }},
        {"SetSortType", [&] { t->SetSortType(t->GetSortType() == stNumber ? stText : stNumber); }},
        {"SetSortUseCase", [&] { t->SetSortUseCase(!t->GetSortUseCase()); }},
        {"SetStorage", [&] { t->SetStorage(t->GetStorage() ? nullptr : store); }},
        {"SetStoragePath", [&] { t->SetStoragePath(t->GetStoragePath() + "x"); }},
        {"SetStripedItems", [&] { t->SetStripedItems(!t->GetStripedItems()); }},
        {"SetStripedEvenColor", [&] { t->SetStripedEvenColor(OtherColour(t->GetStripedEvenColor())); }},
        {"SetStripedOddColor", [&] { t->SetStripedOddColor(OtherColour(t->GetStripedOddColor())); }},
        {"SetTrackColor", [&] { t->SetTrackColor(OtherColour(t->GetTrackColor())); }},
        {"SetTracking", [&] { t->SetTracking(!t->GetTracking()); }},
        {"SetUnderlineTracked", [&] { t->SetUnderlineTracked(!t->GetUnderlineTracked()); }},
        {"SetUseCustomScrollBars", [&] { t->SetUseCustomScrollBars(!t->GetUseCustomScrollBars()); }},
        {"SetUseSystemHintColors", [&] { t->SetUseSystemHintColors(!t->GetUseSystemHintColors()); }},
        {"SetUseXPThemes", [&] { t->SetUseXPThemes(!t->GetUseXPThemes()); }},
        {"SetWideHint", [&] { t->SetWideHint(t->GetWideHint() + u"x"); }},
        {"SetImageForm", [&] { t->SetImageForm(t->GetImageForm() ? nullptr : imageForm); }},
        {"SetHorzScrollBarStyles", [&] { t->SetHorzScrollBarStyles(Second->GetHorzScrollBarStyles()); }},
        {"SetVertScrollBarStyles", [&] { t->SetVertScrollBarStyles(Second->GetVertScrollBarStyles()); }},
        {"SetLockedHeaderSection", [&] { t->SetLockedHeaderSection(t->GetHeaderSections()->GetSection(1)); }},
        {"SetFocused", [&] { t->SetFocused(Made[2]); }},
        {"SetSelected", [&] { t->SetSelected(Made[3]); }},
        {"SetVPosition", [&] { t->SetVPosition(t->GetTopIndex() + 1); }},
        {"SetTopItem", [&] { t->SetTopItem(Made[4]); }},
        {"SetHeaderSections", [&] { t->SetHeaderSections(Second->GetHeaderSections()); }},
        {"SetItems", [&] { t->SetItems(Second->GetItems()); }},
        {"SetVirtualityLevel", [&] { t->SetVirtualityLevel(vlTextAndStyles); }},
    };
    // The rows at the end of the table have to stay in their order. SetFocused, SetSelected and
    // SetTopItem use items from Made and so come before SetItems, which replaces the items.
    // SetLockedHeaderSection asks for section 1 and so comes before SetHeaderSections, which takes
    // over the single section of the second tree. SetVirtualityLevel follows them all.
    ExpectReported(cases, "TClTree");
}

TEST_F(ClTreeSetters, EveryViewSetterInAPaintIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    // The same view is used for the whole table, so no row may replace the tree.
    TClTreeView* v = Tree->GetView();
    // The wide item gives the view a horizontal range. The rows that set the left position need
    // it, since a view whose content fits has nowhere to scroll.
    Tree->GetItems()->AddChild(nullptr, WideString(200, u'W'));
    // The new item is measured and painted here, before the first case, so that the range is known
    // when a row scrolls.
    Pump();
    // Several rows first set up what they then take away. LimitLeftPosition scrolls to 20
    // beforehand, so that a limit of one less, 19, is below the position and forces it back.
    // ForgetDropTarget sets a drop target first, and ForgetHotItem posts a mouse move to x 30, y
    // 5, inside the first row, to have an item under the mouse.
    const std::vector<TCase> cases = {
        {"SetDropTarget", [&] { v->SetDropTarget(v->GetDropTargetItem() ? nullptr : Made[1], true); }},
        {"SetFocusedItem", [&] { v->SetFocusedItem(Made[2]); }},
        {"SetSelectedItem", [&] { v->SetSelectedItem(Made[3]); }},
        {"SetHRange", [&] { v->SetHRange(v->GetHRange() + 7); }},
        {"LimitLeftPosition", [&] { v->LimitLeftPosition(v->GetLeftPosition() - 1); },
         [&] { v->SetHPosition(20); }},
        {"ForgetHotItem", [&] { v->ForgetHotItem(); },
         [&] { GuiTest::PostMouse(v->GetHandle(), WM_MOUSEMOVE, 30, 5, 0); }},
        {"ForgetDropTarget", [&] { v->ForgetDropTarget(); }, [&] { v->SetDropTarget(Made[1], true); }},
        {"SetHasFocus", [&] { v->SetHasFocus(!v->GetHasFocus()); }},
        {"SetVPosition", [&] { v->SetVPosition(v->GetTopIndex() + 1); },
         [&] {
             // Opens the days that are still closed. With four days, twelve times and the wide
             // item there are then 17 rows instead of 8, which gives the top index room to move.
             // The DoSetTopIndex row further down has no preparation of its own and profits from
             // this one.
             for (TClTreeItem* item : Made)
                 item->Expand(false);
         }},
        {"SetHPosition", [&] { v->SetHPosition(v->GetLeftPosition() + 3); }},
        {"DoSetTopIndex", [&] { v->DoSetTopIndex(v->GetTopIndex() + 1); }},
    };
    // Some of these names, such as SetVPosition, are in the table of the tree as well. The class
    // in the expected text tells them apart: a call made on the view itself must be reported for
    // TClTreeView and not for the tree around it.
    ExpectReported(cases, "TClTreeView");
}

TEST_F(ClTreeSetters, EveryItemSetterInAPaintIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    // The table has rows for the state, the type and the enabling of an item's check box. With the
    // boxes shown these changes concern something that is drawn.
    Tree->SetShowCheckboxes(true);
    // This item lies in the open first day, so it has a row on screen at the start. Most rows of
    // the table work on it.
    TClTreeItem* i = Made[1];
    // SetExpanded needs an item with children, which Made[1] is not. This is the second day, still
    // closed, so the row opens it.
    TClTreeItem* day = Made[4];
    // Only the address is used, as a pointer that is not null for SetData and SetUserPointer. The
    // value is never read here.
    int data = 0;
    // SetColor appears twice because one method sets both colours: index 1 is the one read back by
    // GetColor and index 0 the one read back by GetBkColor. SetFullyVisible works on Made[9],
    // which its preparation hides first, so that making it visible changes something.
    const std::vector<TCase> cases = {
        {"SetText", [&] { i->SetText(i->GetText() + u"x"); }},
        {"SetHint", [&] { i->SetHint(i->GetHint() + u"x"); }},
        {"SetColor", [&] { i->SetColor(1, OtherColour(i->GetColor())); }},
        {"SetColor", [&] { i->SetColor(0, OtherColour(i->GetBkColor())); }},
        {"SetUseBkColor", [&] { i->SetUseBkColor(!i->GetUseBkColor()); }},
        {"SetParentColors", [&] { i->SetParentColors(!i->GetParentColors()); }},
        {"SetEnabled", [&] { i->SetEnabled(!i->GetEnabled()); }},
        {"SetStrikedOutLine", [&] { i->SetStrikedOutLine(!i->GetStrikedOutLine()); }},
        {"SetDrawHLine", [&] { i->SetDrawHLine(!i->GetDrawHLine()); }},
        {"SetBorderStyle", [&] { i->SetBorderStyle(i->GetBorderStyle() == ibsNone ? ibsSpace : ibsNone); }},
        {"SetStrikedLineColor", [&] { i->SetStrikedLineColor(OtherColour(i->GetStrikedLineColor())); }},
        {"SetBorderSpaceColor", [&] { i->SetBorderSpaceColor(OtherColour(i->GetBorderSpaceColor())); }},
        {"SetAllowEdit", [&] { i->SetAllowEdit(!i->GetAllowEdit()); }},
        {"SetHintIsHTML", [&] { i->SetHintIsHTML(!i->GetHintIsHTML()); }},
        {"SetParentStyle", [&] { i->SetParentStyle(!i->GetParentStyle()); }},
        {"SetRowBkColor", [&] { i->SetRowBkColor(OtherColour(i->GetRowBkColor())); }},
        {"SetImageIndex", [&] { i->SetImageIndex(i->GetImageIndex() + 1); }},
        {"SetStImageIndex", [&] { i->SetStImageIndex(i->GetStImageIndex() + 1); }},
        {"SetImageIndex2", [&] { i->SetImageIndex2(i->GetImageIndex2() + 1); }},
        {"SetStImageIndex2", [&] { i->SetStImageIndex2(i->GetStImageIndex2() + 1); }},
        {"SetOverlayIndex", [&] { i->SetOverlayIndex(i->GetOverlayIndex() == 1 ? 2 : 1); }},
        {"SetOverlayIndex2", [&] { i->SetOverlayIndex2(i->GetOverlayIndex2() == 1 ? 2 : 1); }},
        {"SetForceButtons", [&] { i->SetForceButtons(!i->GetForceButtons()); }},
        {"SetSuppressButtons", [&] { i->SetSuppressButtons(!i->GetSuppressButtons()); }},
        {"SetShowCheckBox", [&] { i->SetShowCheckBox(!i->GetShowCheckBox()); }},
        {"SetIndentAdjust", [&] { i->SetIndentAdjust(i->GetIndentAdjust() + 1); }},
        {"SetSuppressLines", [&] { i->SetSuppressLines(!i->GetSuppressLines()); }},
        {"SetCheckBoxState",
         [&] { i->SetCheckBoxState(i->GetCheckBoxState() == cbGrayed ? cbUnchecked : cbGrayed); }},
        {"SetChecked", [&] { i->SetChecked(!i->GetChecked()); }},
        {"SetCheckBoxType",
         [&] { i->SetCheckBoxType(i->GetCheckBoxType() == ectRadioButton ? ectCheckBox : ectRadioButton); }},
        {"SetCheckBoxEnabled", [&] { i->SetCheckBoxEnabled(!i->GetCheckBoxEnabled()); }},
        {"SetUseStyles", [&] { i->SetUseStyles(!i->GetUseStyles()); }},
        {"SetStyles", [&] { i->SetStyles(0, nullptr); },
         [&] {
             // Turns the item's own styles on and adds one, so that SetStyles(0, nullptr), which
             // sets an empty list, has a style to remove.
             i->SetUseStyles(true);
             i->AddStyle();
         }},
        {"SetOwnerHeight", [&] { i->SetOwnerHeight(!i->GetOwnerHeight()); }},
        {"SetHeight", [&] { i->SetHeight(i->GetExplicitHeight() + 5); }},
        {"SetMultiline", [&] { i->SetMultiline(!i->GetMultiline()); }},
        {"SetIsHTML", [&] { i->SetIsHTML(!i->GetIsHTML()); }},
        {"SetState", [&] { i->SetState(Cltree::StateBold, !i->GetState(Cltree::StateBold)); }},
        {"SetSelected", [&] { i->SetSelected(!i->GetSelected()); }},
        {"SetExpanded", [&] { day->SetExpanded(!day->IsExpanded()); }},
        {"SetHidden", [&] { i->SetHidden(!i->GetHidden()); }},
        {"SetFullyVisible", [&] { Made[9]->SetFullyVisible(true); }, [&] { Made[9]->SetHidden(true); }},
        {"SetIndex", [&] { i->SetIndex(i->GetIndex() == 0 ? 1 : 0); }},
        {"SetTag", [&] { i->SetTag(i->GetTag() + 1); }},
        {"SetData", [&] { i->SetData(i->GetData() ? nullptr : &data); }},
        {"SetUserPointer", [&] { i->SetUserPointer(i->GetUserPointer() ? nullptr : &data); }},
        {"SetDataInterface", [&] { i->SetDataInterface(std::make_shared<int>(1)); }},
        {"SetTextRect",
         [&] {
             // The bottom edge is taken from the present rectangle plus 4, so the new rectangle
             // differs from the stored one whatever that is.
             i->SetTextRect(TRect{1, 2, 3, i->GetTextRect().Bottom + 4});
         }},
        {"SetImageDrawn", [&] { i->SetImageDrawn(!i->GetImageDrawn()); }},
        {"SetImage2Drawn", [&] { i->SetImage2Drawn(!i->GetImage2Drawn()); }},
    };
    // The expected text holds the class but not the item, so the rows that change the day or
    // Made[9] fit the same pattern as those that change Made[1].
    ExpectReported(cases, "TClTreeItem");
}

TEST_F(ClTreeSetters, EverySectionSetterInAPaintIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    // The sections are drawn only while the columns are shown, so this comes before the table; a
    // change to a hidden header would have little to repaint.
    Tree->SetShowColumns(true);
    TClHeaderSections* sections = Tree->GetHeaderSections();
    // The middle section, "Size", is the one under test. It has a neighbour on each side, so a
    // change of its width or visibility also moves the section after it.
    TClHeaderSection* s = sections->GetSection(1);
    // "Time" serves as the parent in the SetParentSection row. It has to be a section other than
    // the one under test, since a section cannot sensibly be its own parent.
    TClHeaderSection* parent = sections->GetSection(0);
    TPopupMenu* menu = new TPopupMenu(Form);
    TStringList history;
    // One entry is enough to make the list differ from an empty history.
    history.Add("kB");
    // DoSetWidth, StoreWidth and StoreVisible change values that SetWidth and SetVisible change
    // too. Each is expected under its own name, so a report that named the public setter instead
    // would fail the row. SetExpanded makes the section expandable first, because the row before
    // it has just flipped that flag.
    const std::vector<TCase> cases = {
        {"SetTag", [&] { s->SetTag(s->GetTag() + 1); }},
        {"SetText", [&] { s->SetText(s->GetText() + u"x"); }},
        {"SetWidth", [&] { s->SetWidth(s->GetWidth() + 3); }},
        {"DoSetWidth", [&] { s->DoSetWidth(s->GetWidth() + 3); }},
        {"SetMinWidth", [&] { s->SetMinWidth(s->GetMinWidth() + 1); }},
        {"SetMaxWidth", [&] { s->SetMaxWidth(s->GetMaxWidth() - 1); }},
        {"SetVisible", [&] { s->SetVisible(!s->GetVisibleFlag()); }},
        {"SetAutoSize", [&] { s->SetAutoSize(!s->GetAutoSize()); }},
        {"SetStyle", [&] { s->SetStyle(s->GetStyle() == ElhsText ? ElhsPictureOnly : ElhsText); }},
        {"SetSortMode", [&] { s->SetSortMode(s->GetSortMode() == hsmAscend ? hsmNone : hsmAscend); }},
        {"SetAlignment", [&] { s->SetAlignment(s->GetAlignment() == hsaRight ? hsaLeft : hsaRight); }},
        {"SetFieldType", [&] { s->SetFieldType(s->GetFieldType() == sftNumber ? sftText : sftNumber); }},
        {"SetPassword", [&] { s->SetPassword(!s->GetPassword()); }},
        {"SetUseMainStyle", [&] { s->SetUseMainStyle(!s->GetUseMainStyle()); }},
        {"SetImageIndex", [&] { s->SetImageIndex(s->GetImageIndex() + 1); }},
        {"SetFilterIsActive", [&] { s->SetFilterIsActive(!s->GetFilterIsActive()); }},
        {"SetFilterEnabled", [&] { s->SetFilterEnabled(!s->GetFilterEnabled()); }},
        {"SetHint", [&] { s->SetHint(s->GetHint() + u"x"); }},
        {"SetTextLayout", [&] { s->SetTextLayout(s->GetTextLayout() == tlTop ? tlCenter : tlTop); }},
        {"SetFontColor", [&] { s->SetFontColor(OtherColour(s->GetFontColor())); }},
        {"SetColor", [&] { s->SetColor(OtherColour(s->GetColor())); }},
        {"SetParentColor", [&] { s->SetParentColor(!s->GetParentColor()); }},
        {"SetLookupEnabled", [&] { s->SetLookupEnabled(!s->GetLookupEnabled()); }},
        {"SetExpandable", [&] { s->SetExpandable(!s->GetExpandable()); }},
        {"SetExpanded", [&] { s->SetExpanded(!s->GetExpanded()); }, [&] { s->SetExpandable(true); }},
        {"SetParentSection", [&] { s->SetParentSection(s->GetParentSection() ? nullptr : parent); }},
        {"SetPopupMenu", [&] { s->SetPopupMenu(s->GetPopupMenu() ? nullptr : menu); }},
        {"SetResizable", [&] { s->SetResizable(!s->GetResizable()); }},
        {"SetClickSelect", [&] { s->SetClickSelect(!s->GetClickSelect()); }},
        {"SetFieldName", [&] { s->SetFieldName(s->GetFieldName() + "x"); }},
        {"SetEditable", [&] { s->SetEditable(!s->GetEditable()); }},
        {"SetPictureAlign",
         [&] { s->SetPictureAlign(s->GetPictureAlign() == hsaRight ? hsaLeft : hsaRight); }},
        {"SetAllowClick", [&] { s->SetAllowClick(!s->GetAllowClick()); }},
        {"SetShowSortMark", [&] { s->SetShowSortMark(!s->GetShowSortMark()); }},
        {"SetLookupHistory", [&] { s->SetLookupHistory(&history); }},
        {"SetStickyRatio", [&] { s->SetStickyRatio(s->GetStickyRatio() + 0.25f); }},
        {"SetSaveSize", [&] { s->SetSaveSize(s->GetSaveSize() + 1); }},
        {"StoreWidth", [&] { s->StoreWidth(s->GetWidth() + 1); }},
        {"StoreVisible", [&] { s->StoreVisible(!s->GetVisibleFlag()); }},
        {"SetStoredParentIdx", [&] { s->SetStoredParentIdx(s->GetLinks().ParentIdx + 1); }},
        {"SetKeys", [&] { s->SetKeys(s->GetIndex(), s->GetIntTag() + 100); }},
        {"LoadValues",
         [&] {
             // Works on a copy of the present values and changes only the width, by 2. Loading the
             // copy back therefore differs from the current state in that one value, and the
             // report comes from a real change.
             TClSectionValues values = s->GetValues();
             values.Size.Width += 2;
             s->LoadValues(values);
         }},
        {"Assign", [&] { s->Assign(Second->GetHeaderSections()->GetSection(0)); }},
    };
    // Assign is the last row, so what it takes over from the section of the second tree affects no
    // other row.
    ExpectReported(cases, "TClHeaderSection");
}

TEST_F(ClTreeSetters, EveryHeaderSetterInAPaintIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    // Shows the header, so that its setters act on a window that is visible and can be repainted.
    Tree->SetShowColumns(true);
    // The setters are called on the header itself here. Some have a counterpart on the tree, such
    // as SetHeaderFlat for SetFlat, but these calls must be reported for TClHeader.
    TClHeader* h = Tree->GetHeader();
    TClImageForm* imageForm = new TClImageForm(Form);
    TClIniFile* store = new TClIniFile(Form);
    // SetLockedSection asks for section 1 and therefore needs the three sections of the first
    // tree. After SetSections only the one section of the second tree would be left, with index 0.
    const std::vector<TCase> cases = {
        {"SetWideHint", [&] { h->SetWideHint(h->GetWideHint() + u"x"); }},
        {"SetImageForm", [&] { h->SetImageForm(h->GetImageForm() ? nullptr : imageForm); }},
        {"SetDefaultWidth", [&] { h->SetDefaultWidth(h->GetDefaultWidth() + 1); }},
        {"SetFlat", [&] { h->SetFlat(!h->GetFlat()); }},
        {"SetTracking", [&] { h->SetTracking(!h->GetTracking()); }},
        {"SetAllowDrag", [&] { h->SetAllowDrag(!h->GetAllowDrag()); }},
        {"SetMoveOnDrag", [&] { h->SetMoveOnDrag(!h->GetMoveOnDrag()); }},
        {"SetResizeOnDrag", [&] { h->SetResizeOnDrag(!h->GetResizeOnDrag()); }},
        {"SetStickySections", [&] { h->SetStickySections(!h->GetStickySections()); }},
        {"SetLockHeight", [&] { h->SetLockHeight(!h->GetLockHeight()); }},
        {"SetWrapCaptions", [&] { h->SetWrapCaptions(!h->GetWrapCaptions()); }},
        {"SetRightAlignedText", [&] { h->SetRightAlignedText(!h->GetRightAlignedText()); }},
        {"SetRightAlignedOrder", [&] { h->SetRightAlignedOrder(!h->GetRightAlignedOrder()); }},
        {"SetInvertSortArrows", [&] { h->SetInvertSortArrows(!h->GetInvertSortArrows()); }},
        {"SetMultiSort", [&] { h->SetMultiSort(!h->GetMultiSort()); }},
        {"SetFilterColor", [&] { h->SetFilterColor(OtherColour(h->GetFilterColor())); }},
        {"SetActiveFilterColor", [&] { h->SetActiveFilterColor(OtherColour(h->GetActiveFilterColor())); }},
        {"SetImages", [&] { h->SetImages(h->GetImages() ? nullptr : Images.get()); }},
        {"SetLeftPos", [&] { h->SetLeftPos(h->GetLeftPos() + 1); }},
        {"SetLockedSection", [&] { h->SetLockedSection(h->GetSections()->GetSection(1)); }},
        {"SetStorage", [&] { h->SetStorage(h->GetStorage() ? nullptr : store); }},
        {"SetStoragePath", [&] { h->SetStoragePath(h->GetStoragePath() + "x"); }},
        // Last: the other tree's one section replaces the three.
        {"SetSections", [&] { h->SetSections(Second->GetHeaderSections()); }},
    };
    // The check of the window calls matters here as well: an invalidation of the header's window
    // must carry the name of the header's setter.
    ExpectReported(cases, "TClHeader");
}

// The parts' ScheduleLayout makes the header's next paint lay the sections out again, as it does for
// every control: the program is asked for the pictures again, and the layout is no longer due.
TEST_F(ClTreeSetters, AScheduledHeaderLayoutRunsBeforeTheNextPaint) {
    Tree->SetShowColumns(true);
    TClHeader* h = Tree->GetHeader();
    // The header gets a list of pictures, so that there is something to ask the program for while
    // the sections are laid out.
    h->SetImages(Images.get());
    int asked = 0;
    // The handler counts how often a picture is asked for, and this count is how the test sees
    // that a layout has run. It answers with index 1, the second of the four pictures.
    h->SetOnPictureNeeded([&](TObject*, TClHeaderSection*, int32_t& Index) {
        ++asked;
        Index = 1;
    });
    // A first paint settles the header after the changes above, so that the steps below start with
    // no layout due.
    Windows::InvalidateRect(h->GetHandle(), nullptr, false);
    Pump();
    // Shows that the handler is reached at all. If it were not, the comparison at the end could
    // only fail, without telling why.
    ASSERT_GT(asked, 0);
    // The layout must not be due at this point, or the check after ScheduleLayout would hold
    // without that call having done anything.
    ASSERT_FALSE(h->GetParts().LayoutDue());
    // The count so far. The layouts up to here have asked already, so only a rise above this
    // number proves a new one.
    const int before = asked;
    // Only marks the layout as due. The sections are laid out later, in the next paint, which is
    // why the flag is still set in the check that follows.
    h->ScheduleLayout();
    EXPECT_TRUE(h->GetParts().LayoutDue());
    // A paint that the header itself did not ask for (Invalidate would make the layout due by itself).
    Windows::InvalidateRect(h->GetHandle(), nullptr, false);
    Pump();
    // Two checks belong together here: the flag must be cleared, and the count must have risen.
    // The flag alone could be cleared without any layout, and the count alone would not show that
    // the layout is no longer due.
    EXPECT_FALSE(h->GetParts().LayoutDue()) << "the layout step did not run";
    EXPECT_GT(asked, before) << "the pictures were not asked for again";
}

} // namespace cltree_setters_test
