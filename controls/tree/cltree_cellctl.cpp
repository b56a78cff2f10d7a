// The cell controls: the style's ownership of its control, the base's properties and mouse events, the
// check box's states, the button's press and glyph, the progress bar's range, and the published
// properties of the three controls. Their painting is cltree_cellctl_paint.cpp.
#include "controls/tree/cltree_cellctl.h"

#include "controls/standard/clpopbtn.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"

#include <algorithm>

// ----- The style's control ---------------------------------------------------------------------------

TClCellStyle::~TClCellStyle() {
    // The cell goes with the style: nothing is repainted.
    TClCellControl* control = GetControl();
    // The pointer is cleared before the control is touched, so nothing that runs below can reach
    // the control through this style any more.
    if (!control) return;
    FParts.Set(KELVOR_PART(State.Control), nullptr, "Destroy", pcNone);
    TClTreeItemsOwner* tree = FOwner ? FOwner->GetOwner() : nullptr;
    // The style deletes its control only when it belongs to an item and that item's tree, if there
    // is one, is not virtual. In the other cases, a style without an item or one in a virtual
    // tree, the control is only detached and lives on.
    bool owned = FOwner && (!tree || tree->GetVirtualityLevel() == vlNone);
    // This has to come before the delete. It clears the control's link back to the style, so the
    // control's destructor finds no owner and does not call ControlGone or Update on a style that
    // is itself being destroyed.
    control->LeaveStyle();
    if (owned) delete control;
}

void TClCellStyle::SetControl(TClCellControl* Value) {
    // Setting the same control again must stop here: further down, the old control may be deleted,
    // and it would then be stored again as the new one.
    if (Value == GetControl()) return;
    FParts.Mutate("SetControl", pcNone, [&](auto& p) {
        // The slot is emptied before the old control is deleted. Its destructor still knows this
        // style and calls ControlGone, which then finds no match and leaves the slot alone.
        TClCellControl* old = std::exchange(p.State.Control, nullptr);
        if (old) {
            // A virtual tree fills one style for every cell: the controls it hands over stay its own.
            TClTreeItemsOwner* tree = FOwner ? FOwner->GetOwner() : nullptr;
            if (FOwner && (!tree || tree->GetVirtualityLevel() == vlNone))
                delete old;
            else
                old->SetOwner(nullptr);
        }
        p.State.Control = Value;
        if (Value) {
            // A control sits in one style at a time. When it comes from another style, that style
            // only drops its pointer and does not delete the control, so the control moves across
            // intact.
            if (TClCellStyle* previous = Value->GetOwner(); previous && previous != this)
                previous->ControlGone(Value);
            Value->SetOwner(this);
        }
        Update();
    });
}

// Called when a control is destroyed or moves to another style. The comparison matters: a style
// that has already let go of this control, or holds a different one, keeps what it has.
void TClCellStyle::ControlGone(TClCellControl* Control) {
    if (GetControl() == Control) FParts.Set(KELVOR_PART(State.Control), nullptr, "ControlGone", pcNone);
}

// ----- TClCellControl --------------------------------------------------------------------------------

TClCellControl::TClCellControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // The colour is set before the change handler is attached, so the constructor does not report
    // a font change.
    FFont->SetColor(clBtnText);
    FFont->SetOnChange([this](TObject* Sender) { FontChanged(Sender); });
}

// Undoes the links that others hold to this control, in a fixed order: the view is told first,
// because GetTree finds the tree through the owning style and would return null once that link is
// cleared.
TClCellControl::~TClCellControl() {
    FFont->SetOnChange(nullptr);
    if (TPopupMenu* menu = GetPopupMenu()) menu->RemoveFreeNotification(this);
    if (TCustomClTree* tree = GetTree(); tree && tree->GetView()) tree->GetView()->ForgetControl(this);
    // Reached with a style still set when the control is destroyed on its own or replaced through
    // SetControl. The local copy of the pointer is needed because the field is cleared before the
    // style is called.
    if (TClCellStyle* style = FParts.State().OwnerStyle) {
        FParts.Set(KELVOR_PART(State.OwnerStyle), nullptr, "Destroy", pcNone);
        style->ControlGone(this);
        style->Update();
    }
}

void TClCellControl::SetOwner(TClCellStyle* Value) {
    // The style repaints the cell itself.
    FParts.Set(KELVOR_PART(State.OwnerStyle), Value, "SetOwner", pcNone);
}

// Detaches the control without destroying it. The view must forget it before the owner is cleared,
// since the way to the view leads through that owner. The control's destructor can run later and
// will then find no style to notify.
void TClCellControl::LeaveStyle() {
    if (TCustomClTree* tree = GetTree(); tree && tree->GetView()) tree->GetView()->ForgetControl(this);
    SetOwner(nullptr);
}

// Walks from the style to its item and from the item to the tree. The result is null when the
// control has no style, the style has no item, or the item's owner is not a TCustomClTree, so
// callers have to test it.
TCustomClTree* TClCellControl::GetTree() const {
    TClTreeItem* item = GetOwner() ? GetOwner()->GetOwner() : nullptr;
    return item ? dynamic_cast<TCustomClTree*>(item->GetOwner()) : nullptr;
}

void TClCellControl::Update() {
    if (GetVisible() && GetOwner()) GetOwner()->Update();
}

void TClCellControl::FontChanged(TObject*) {
    FParts.Changed("Font");
}

void TClCellControl::SetCaption(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Caption), Value, "SetCaption");
}

void TClCellControl::SetVisible(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Visible), Value, "SetVisible")) return;
    // Shown, the control repaints its cell through Update; hidden, it asks no more for repaints, so the
    // cell is painted again here, without it.
    if (!Value && GetOwner()) GetOwner()->Update();
}

void TClCellControl::SetEnabled(bool Value) {
    FParts.Set(KELVOR_PART(Options.Enabled), Value, "SetEnabled");
}

void TClCellControl::SetBorderWidth(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.BorderWidth), Value, "SetBorderWidth");
}

// The old menu is read before the new one is stored, because the getter would return the new one
// afterwards. The free notification moves along with the property, so that Notification hears when
// the current menu is destroyed.
void TClCellControl::SetPopupMenu(TPopupMenu* Value) {
    TPopupMenu* old = GetPopupMenu();
    FParts.Set(KELVOR_PART(Options.PopupMenu), Value, "SetPopupMenu", [&] {
        if (old) old->RemoveFreeNotification(this);
        if (Value) Value->FreeNotification(this);
    });
}

void TClCellControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The menu is going away, so only the pointer is dropped; without this the control would keep
    // a dangling menu.
    if (Operation == opRemove && AComponent == GetPopupMenu())
        FParts.Set(KELVOR_PART(Options.PopupMenu), nullptr, "SetPopupMenu", pcNone);
}

// The check box overrides this, and the button the mouse down and up triggers, to change their own
// state first and call the base last. An event handler therefore already sees the new state.
void TClCellControl::TriggerClickEvent() {
    FParts.Fire(FParts.Events().OnClick, "OnClick", this);
}

void TClCellControl::TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    FParts.Fire(FParts.Events().OnMouseDown, "OnMouseDown", this, Button, Shift, X, Y);
}

void TClCellControl::TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    FParts.Fire(FParts.Events().OnMouseUp, "OnMouseUp", this, Button, Shift, X, Y);
}

void TClCellControl::TriggerDblClickEvent() {
    FParts.Fire(FParts.Events().OnDblClick, "OnDblClick", this);
}

void TClCellControl::TriggerMouseMoveEvent(TShiftState Shift, int32_t X, int32_t Y) {
    FParts.Fire(FParts.Events().OnMouseMove, "OnMouseMove", this, Shift, X, Y);
}

void TClCellControl::Assign(TPersistent*) {
    // The base knows nothing to copy, and a control of another class cannot be copied.
    throw EAbstractError("Abstract Error");
}

void TClCellControl::LayOut(const TRect&) {}

// Picks the caption colour to match the cell's background. The font's own colour is used unless
// the item is selected and its selection is really drawn behind this cell.
TColor TClCellControl::CaptionColor() const {
    TCustomClTree* tree = GetTree();
    TClTreeItem* item = GetOwner() ? GetOwner()->GetOwner() : nullptr;
    if (!tree || !item || !item->GetSelected()) return FFont->GetColor();
    const TClTreeOptions& options = tree->GetOptions();
    // The highlight reaches the cell with RowSelect, or when columns are shown and the selected
    // column is the main tree column. With SelectColumn 2, MainTreeColumn 0 and RowSelect off, the
    // result is false and the font colour stays. Bar style or an item border rules it out in
    // either case.
    bool showsSelection =
        !options.Look.BarStyle && item->GetBorderStyle() == ibsNone &&
        ((options.Highlight.SelectColumn == options.Columns.MainTreeColumn && options.Columns.ShowColumns) ||
         options.Highlight.RowSelect);
    if (!showsSelection) return FFont->GetColor();
    // A tree without a view counts as unfocused. Unfocused with HideSelection off still gives the
    // focused text colour; only unfocused with HideSelection on gives HideSelectTextColor.
    bool focused = tree->GetView() && tree->GetView()->GetHasFocus();
    return focused || !options.Highlight.HideSelection ? options.Highlight.FocusedSelectTextColor
                                                       : options.Highlight.HideSelectTextColor;
}

const TClassInfo& TClCellControl::ClassTypeInfo() {
    using P = TClCellControl;
    static const TClassInfo info("TClCellControl", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, Caption), KELVOR_PROPERTY(P, Enabled).SetDefault(1),
                                  KELVOR_PROPERTY(P, Visible).SetDefault(1), KELVOR_PROPERTY(P, PopupMenu)});
    return info;
}

// ----- TClCellCheckBox -------------------------------------------------------------------------------

TClCellCheckBox::TClCellCheckBox(TComponent* AOwner) : TClCellControl(AOwner) {}

// A request for the grayed state is ignored silently while AllowGrayed is off, so code that sets
// both must set AllowGrayed first.
void TClCellCheckBox::SetState(TCheckBoxState Value) {
    if (Value == cbGrayed && !GetAllowGrayed()) return;
    FBoxParts.Set(KELVOR_PART(State.State), Value, "SetState", pcPaint);
}

void TClCellCheckBox::SetAllowGrayed(bool Value) {
    if (Value == GetAllowGrayed()) return;
    // Keeps the rule that a box is grayed only while that is allowed: a grayed box becomes
    // unchecked before the permission is withdrawn.
    if (!Value && GetState() == cbGrayed) SetState(cbUnchecked);
    FBoxParts.Set(KELVOR_PART(Options.AllowGrayed), Value, "SetAllowGrayed", pcNone);
}

void TClCellCheckBox::SetAlignment(TAlignment Value) {
    FBoxParts.Set(KELVOR_PART(Options.Alignment), Value, "SetAlignment");
}

// Advances the box by one step. With grayed allowed the cycle is unchecked, grayed, checked,
// unchecked; without it the box switches between unchecked and checked.
void TClCellCheckBox::TriggerClickEvent() {
    switch (GetState()) {
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    default:
        SetState(GetAllowGrayed() ? cbGrayed : cbChecked);
        break;
    }
    TClCellControl::TriggerClickEvent();
}

void TClCellCheckBox::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellCheckBox*>(Source);
    // A null source fails the cast as well and ends, like a control of another class, in the
    // base's exception.
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    // Must precede SetState: a grayed source copied to a box that does not yet allow grayed would
    // otherwise lose its state.
    SetAllowGrayed(source->GetAllowGrayed());
    SetState(source->GetState());
    SetAlignment(source->GetAlignment());
}

const TClassInfo& TClCellCheckBox::ClassTypeInfo() {
    using P = TClCellCheckBox;
    // Only the properties added here are listed; Caption, Enabled, Visible and PopupMenu come from
    // the parent's info.
    static const TClassInfo info("TClCellCheckBox", &TClCellControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, AllowGrayed).SetDefault(0),
                                  KELVOR_PROPERTY(P, State).SetDefault(cbUnchecked),
                                  KELVOR_PROPERTY(P, Alignment).SetDefault(taRightJustify)},
                                 TypInfo::ComponentFactory<TClCellCheckBox>());
    return info;
}

// ----- TClCellButton ---------------------------------------------------------------------------------

TClCellButton::TClCellButton(TComponent* AOwner)
    : TClCellControl(AOwner), FGlyph(std::make_unique<TClCellButtonGlyph>()) {
    FGlyph->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
    // Counts this button as a user of the shared pattern; the destructor gives the count back, so
    // the two calls must stay paired.
    Clpopbtn::AddPatternUser();
}

TClCellButton::~TClCellButton() {
    // The handler captures this button, and the glyph object is destroyed only after the
    // destructor's body, so it is detached first.
    FGlyph->SetOnChange(nullptr);
    if (TCustomImageList* list = FGlyph->GetImageList()) list->RemoveFreeNotification(this);
    Clpopbtn::ReleasePatternUser();
}

void TClCellButton::GlyphChanged(TObject*) {
    FButtonParts.Changed("Glyph");
}

TBitmap* TClCellButton::GetGlyph() const {
    return FGlyph->GetGlyph();
}

void TClCellButton::SetGlyph(TBitmap* Value) {
    FGlyph->SetGlyph(Value);
}

bool TClCellButton::GetUseImageList() const {
    return FGlyph->GetUseImageList();
}

void TClCellButton::SetUseImageList(bool Value) {
    if (Value == FGlyph->GetUseImageList()) return;
    FGlyph->SetUseImageList(Value);
    FButtonParts.Changed("SetUseImageList");
}

TCustomImageList* TClCellButton::GetImageList() const {
    return FGlyph->GetImageList();
}

// Runs a change to the list or index with the glyph's notice switched off while the image list is
// not in use, then puts the notice back. With the list in use the notice stays on and the change
// is reported.
void TClCellButton::ChangeListGlyph(const std::function<void()>& Change) {
    // The engine's change notice repaints; a list that does not show changes nothing on screen.
    auto notice = FGlyph->GetOnChange();
    if (!FGlyph->GetUseImageList()) FGlyph->SetOnChange(nullptr);
    Change();
    FGlyph->SetOnChange(std::move(notice));
}

void TClCellButton::SetImageList(TCustomImageList* Value) {
    TCustomImageList* old = FGlyph->GetImageList();
    if (Value == old) return;
    FButtonParts.Mutate("SetImageList", pcNone, [&] {
        // Registration follows the list: the old one stops notifying this button and the new one
        // starts, which is what lets Notification drop a destroyed list.
        if (old) old->RemoveFreeNotification(this);
        if (Value) Value->FreeNotification(this);
        ChangeListGlyph([&] { FGlyph->SetImageList(Value); });
    });
}

int32_t TClCellButton::GetImageIndex() const {
    return FGlyph->GetImageIndex();
}

void TClCellButton::SetImageIndex(int32_t Value) {
    if (Value == FGlyph->GetImageIndex()) return;
    FButtonParts.Mutate("SetImageIndex", pcNone,
                        [&] { ChangeListGlyph([&] { FGlyph->SetImageIndex(Value); }); });
}

void TClCellButton::SetLayout(TButtonLayout Value) {
    FButtonParts.Set(KELVOR_PART(Options.Layout), Value, "SetLayout");
}

void TClCellButton::SetDown(bool Value) {
    FButtonParts.Set(KELVOR_PART(State.Down), Value, "SetDown");
}

void TClCellButton::SetStickyDown(bool Value) {
    // How the next press acts: nothing to show.
    FButtonParts.Set(KELVOR_PART(Options.StickyDown), Value, "SetStickyDown", pcNone);
}

void TClCellButton::Notification(TComponent* AComponent, TOperation Operation) {
    TClCellControl::Notification(AComponent, Operation);
    // Goes straight to the glyph object instead of through SetImageList, so the list being removed
    // is not asked to unregister this button.
    if (Operation == opRemove && AComponent == FGlyph->GetImageList()) FGlyph->SetImageList(nullptr);
}

void TClCellButton::TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // A sticky button flips with each press: the first press puts it down, the next lifts it. An
    // ordinary button simply goes down.
    SetDown(GetStickyDown() ? !GetDown() : true);
    TClCellControl::TriggerMouseDownEvent(Button, Shift, X, Y);
}

void TClCellButton::TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // A sticky button keeps the state its press gave it; an ordinary one comes up on release.
    if (!GetStickyDown()) SetDown(false);
    TClCellControl::TriggerMouseUpEvent(Button, Shift, X, Y);
}

void TClCellButton::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellButton*>(Source);
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    SetGlyph(source->GetGlyph());
    SetStickyDown(source->GetStickyDown());
    SetDown(source->GetDown());
}

const TClassInfo& TClCellButton::ClassTypeInfo() {
    using P = TClCellButton;
    static const TClassInfo info(
        "TClCellButton", &TClCellControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, Down).SetDefault(0), KELVOR_PROPERTY(P, Glyph), KELVOR_PROPERTY(P, ImageList),
         KELVOR_PROPERTY(P, ImageIndex).SetDefault(-1), KELVOR_PROPERTY(P, Layout).SetDefault(blGlyphLeft),
         KELVOR_PROPERTY(P, StickyDown).SetDefault(0), KELVOR_PROPERTY(P, UseImageList).SetDefault(0)},
        TypInfo::ComponentFactory<TClCellButton>());
    return info;
}

// ----- TClCellProgressBar ----------------------------------------------------------------------------

TClCellProgressBar::TClCellProgressBar(TComponent* AOwner) : TClCellControl(AOwner) {}

void TClCellProgressBar::SetMinValue(int32_t Value) {
    FBarParts.Set(KELVOR_PART(Options.MinValue), Value, "SetMinValue");
}

void TClCellProgressBar::SetMaxValue(int32_t Value) {
    FBarParts.Set(KELVOR_PART(Options.MaxValue), Value, "SetMaxValue");
}

void TClCellProgressBar::SetValue(int32_t Value) {
    // A reversed range keeps the value at its minimum.
    FBarParts.Set(KELVOR_PART(State.Value), std::max(GetMinValue(), std::min(GetMaxValue(), Value)),
                  "SetValue");
}

void TClCellProgressBar::SetBarColor(TColor Value) {
    FBarParts.Set(KELVOR_PART(Options.BarColor), Value, "SetBarColor");
}

void TClCellProgressBar::SetColor(TColor Value) {
    FBarParts.Set(KELVOR_PART(Options.Color), Value, "SetColor");
}

void TClCellProgressBar::SetFrameColor(TColor Value) {
    FBarParts.Set(KELVOR_PART(Options.FrameColor), Value, "SetFrameColor");
}

void TClCellProgressBar::SetShowProgressText(bool Value) {
    FBarParts.Set(KELVOR_PART(Options.ShowProgressText), Value, "SetShowProgressText");
}

void TClCellProgressBar::SetTextAlignment(TAlignment Value) {
    FBarParts.Set(KELVOR_PART(Options.TextAlignment), Value, "SetTextAlignment");
}

namespace {

// Part * Scale / Whole rounded to the nearest (halves up), for 0 <= Part <= Whole and Whole > 0. The
// range of a bar may span nearly the whole 32-bit range (-2e9..2e9): its differences and products are
// formed in 64 bits.
int32_t ShareOf(int64_t Part, int64_t Scale, int64_t Whole) {
    // Adding half of Whole before the truncating division does the rounding: 1 of 8 on a scale of
    // 100 gives (100 + 4) / 8 = 13, where the exact share is 12.5.
    return static_cast<int32_t>((Part * Scale + Whole / 2) / Whole);
}

} // namespace

int32_t TClCellProgressBar::Percent() const {
    const TClCellProgressBarOptions& o = FBarParts.Options();
    // An empty or reversed range has nothing to divide by: no progress.
    if (o.MaxValue <= o.MinValue) return 0;
    // Widening the first operand makes the whole subtraction 64-bit. For the range -50..150 and
    // value 0 this is (50 * 100 + 100) / 200 = 25.
    return ShareOf(int64_t(GetValue()) - o.MinValue, 100, int64_t(o.MaxValue) - o.MinValue);
}

// Turns the value into pixels of a bar Width wide. In 0..100, value 33 on 60 pixels gives (1980 +
// 50) / 100 = 20. A small share may round to 0 pixels, and the result never exceeds Width.
int32_t TClCellProgressBar::FilledLength(int32_t Width) const {
    const TClCellProgressBarOptions& o = FBarParts.Options();
    if (o.MaxValue <= o.MinValue || GetValue() <= o.MinValue || Width <= 0) return 0;
    return std::min(Width,
                    ShareOf(int64_t(GetValue()) - o.MinValue, Width, int64_t(o.MaxValue) - o.MinValue));
}

void TClCellProgressBar::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellProgressBar*>(Source);
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    SetBarColor(source->GetBarColor());
    // Both limits are copied before the value, because SetValue clamps to the range of this bar.
    // Copying 500 from a 0..1000 bar into a 0..100 bar would otherwise store 100.
    SetMaxValue(source->GetMaxValue());
    SetMinValue(source->GetMinValue());
    SetShowProgressText(source->GetShowProgressText());
    SetTextAlignment(source->GetTextAlignment());
    SetValue(source->GetValue());
    SetFrameColor(source->GetFrameColor());
    SetColor(source->GetColor());
}

const TClassInfo& TClCellProgressBar::ClassTypeInfo() {
    using P = TClCellProgressBar;
    static const TClassInfo info(
        "TClCellProgressBar", &TClCellControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, BarColor).SetDefault(clHighlight), KELVOR_PROPERTY(P, Color).SetDefault(clWindow),
         KELVOR_PROPERTY(P, FrameColor).SetDefault(clWindowText), KELVOR_PROPERTY(P, MinValue).SetDefault(0),
         KELVOR_PROPERTY(P, MaxValue).SetDefault(100), KELVOR_PROPERTY(P, Value).SetDefault(0),
         KELVOR_PROPERTY(P, ShowProgressText).SetDefault(1),
         KELVOR_PROPERTY(P, TextAlignment).SetDefault(taCenter)},
        TypInfo::ComponentFactory<TClCellProgressBar>());
    return info;
}

// Forms name the classes in their stored form.
[[maybe_unused]] static const bool Registered =
    (Classes::RegisterClass(TClCellCheckBox::ClassTypeInfo()),
     Classes::RegisterClass(TClCellButton::ClassTypeInfo()),
     Classes::RegisterClass(TClCellProgressBar::ClassTypeInfo()), true);
