// The cell controls: the style's ownership of its control, the base's properties and mouse events, the
// check box's states, the button's press and glyph, the progress bar's range, and the published
// properties of the three controls. Their painting is cltree_cellctl_paint.cpp.
#include "controls/tree/cltree_cellctl.h"

#include "controls/standard/clpopbtn.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"
#include "platform/rtl/winbase.h"

#include <algorithm>

// ----- The style's control ---------------------------------------------------------------------------

TClCellStyle::~TClCellStyle() {
    // The cell goes with the style: nothing is repainted.
    TClCellControl* control = std::exchange(FControl, nullptr);
    if (!control) return;
    TClTreeItemsOwner* tree = FOwner ? FOwner->GetOwner() : nullptr;
    bool owned = FOwner && (!tree || tree->GetVirtualityLevel() == vlNone);
    control->LeaveStyle();
    if (owned) delete control;
}

void TClCellStyle::SetControl(TClCellControl* Value) {
    if (Value == FControl) return;
    TClCellControl* old = std::exchange(FControl, nullptr);
    if (old) {
        // A virtual tree fills one style for every cell: the controls it hands over stay its own.
        TClTreeItemsOwner* tree = FOwner ? FOwner->GetOwner() : nullptr;
        if (FOwner && (!tree || tree->GetVirtualityLevel() == vlNone))
            delete old;
        else
            old->SetOwner(nullptr);
    }
    FControl = Value;
    if (Value) {
        if (TClCellStyle* previous = Value->GetOwner(); previous && previous != this)
            previous->ControlGone(Value);
        Value->SetOwner(this);
    }
    Update();
}

void TClCellStyle::ControlGone(TClCellControl* Control) {
    if (FControl == Control) FControl = nullptr;
}

// ----- TClCellControl --------------------------------------------------------------------------------

TClCellControl::TClCellControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    FFont->SetColor(clBtnText);
    FFont->SetOnChange([this](TObject* Sender) { FontChanged(Sender); });
}

TClCellControl::~TClCellControl() {
    FFont->SetOnChange(nullptr);
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    if (TCustomClTree* tree = GetTree(); tree && tree->GetView()) tree->GetView()->ForgetControl(this);
    if (TClCellStyle* style = std::exchange(FOwnerStyle, nullptr)) {
        style->ControlGone(this);
        style->Update();
    }
}

void TClCellControl::LeaveStyle() {
    if (TCustomClTree* tree = GetTree(); tree && tree->GetView()) tree->GetView()->ForgetControl(this);
    FOwnerStyle = nullptr;
}

TCustomClTree* TClCellControl::GetTree() const {
    TClTreeItem* item = FOwnerStyle ? FOwnerStyle->GetOwner() : nullptr;
    return item ? dynamic_cast<TCustomClTree*>(item->GetOwner()) : nullptr;
}

void TClCellControl::Update() {
    if (FVisible && FOwnerStyle) FOwnerStyle->Update();
}

void TClCellControl::FontChanged(TObject*) {
    Update();
}

void TClCellControl::SetCaption(const WideString& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    Update();
}

void TClCellControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    // Hidden, the control asks for no repaint of its own: the cell shows it until it is painted again.
    Update();
}

void TClCellControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Update();
}

void TClCellControl::SetBorderWidth(int32_t Value) {
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Update();
}

void TClCellControl::SetPopupMenu(TPopupMenu* Value) {
    if (Value == FPopupMenu) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TClCellControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TClCellControl::TriggerClickEvent() {
    if (FOnClick) FOnClick(this);
}

void TClCellControl::TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TClCellControl::TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TClCellControl::TriggerDblClickEvent() {
    if (FOnDblClick) FOnDblClick(this);
}

void TClCellControl::TriggerMouseMoveEvent(TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TClCellControl::Assign(TPersistent*) {
    // The base knows nothing to copy, and a control of another class cannot be copied.
    throw EAbstractError("Abstract Error");
}

TColor TClCellControl::CaptionColor() const {
    TCustomClTree* tree = GetTree();
    TClTreeItem* item = FOwnerStyle ? FOwnerStyle->GetOwner() : nullptr;
    if (!tree || !item || !item->GetSelected()) return FFont->GetColor();
    const TClTreeOptions& options = tree->GetOptions();
    bool showsSelection =
        !options.Look.BarStyle && item->GetBorderStyle() == ibsNone &&
        ((options.Highlight.SelectColumn == options.Columns.MainTreeColumn && options.Columns.ShowColumns) ||
         options.Highlight.RowSelect);
    if (!showsSelection) return FFont->GetColor();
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

void TClCellCheckBox::SetState(TCheckBoxState Value) {
    if (Value == FState || (Value == cbGrayed && !FAllowGrayed)) return;
    FState = Value;
    Update();
}

void TClCellCheckBox::SetAllowGrayed(bool Value) {
    if (Value == FAllowGrayed) return;
    if (!Value && FState == cbGrayed) SetState(cbUnchecked);
    FAllowGrayed = Value;
}

void TClCellCheckBox::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    Update();
}

void TClCellCheckBox::TriggerClickEvent() {
    switch (FState) {
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    default:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    }
    TClCellControl::TriggerClickEvent();
}

void TClCellCheckBox::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellCheckBox*>(Source);
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    SetAllowGrayed(source->FAllowGrayed);
    SetState(source->FState);
    SetAlignment(source->FAlignment);
}

const TClassInfo& TClCellCheckBox::ClassTypeInfo() {
    using P = TClCellCheckBox;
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
    Clpopbtn::AddPatternUser();
}

TClCellButton::~TClCellButton() {
    FGlyph->SetOnChange(nullptr);
    if (TCustomImageList* list = FGlyph->GetImageList()) list->RemoveFreeNotification(this);
    Clpopbtn::ReleasePatternUser();
}

void TClCellButton::GlyphChanged(TObject*) {
    Update();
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
    Update();
}

TCustomImageList* TClCellButton::GetImageList() const {
    return FGlyph->GetImageList();
}

void TClCellButton::SetImageList(TCustomImageList* Value) {
    TCustomImageList* old = FGlyph->GetImageList();
    if (Value == old) return;
    if (old) old->RemoveFreeNotification(this);
    if (Value) Value->FreeNotification(this);
    // The engine's change notice repaints; a list that does not show changes nothing on screen.
    auto notice = FGlyph->GetOnChange();
    if (!FGlyph->GetUseImageList()) FGlyph->SetOnChange(nullptr);
    FGlyph->SetImageList(Value);
    FGlyph->SetOnChange(std::move(notice));
}

int32_t TClCellButton::GetImageIndex() const {
    return FGlyph->GetImageIndex();
}

void TClCellButton::SetImageIndex(int32_t Value) {
    if (Value == FGlyph->GetImageIndex()) return;
    auto notice = FGlyph->GetOnChange();
    if (!FGlyph->GetUseImageList()) FGlyph->SetOnChange(nullptr);
    FGlyph->SetImageIndex(Value);
    FGlyph->SetOnChange(std::move(notice));
}

void TClCellButton::SetLayout(TButtonLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Update();
}

void TClCellButton::SetDown(bool Value) {
    if (Value == FDown) return;
    FDown = Value;
    Update();
}

void TClCellButton::Notification(TComponent* AComponent, TOperation Operation) {
    TClCellControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FGlyph->GetImageList()) FGlyph->SetImageList(nullptr);
}

void TClCellButton::TriggerMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    SetDown(FStickyDown ? !FDown : true);
    TClCellControl::TriggerMouseDownEvent(Button, Shift, X, Y);
}

void TClCellButton::TriggerMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!FStickyDown) SetDown(false);
    TClCellControl::TriggerMouseUpEvent(Button, Shift, X, Y);
}

void TClCellButton::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellButton*>(Source);
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    SetGlyph(source->GetGlyph());
    SetStickyDown(source->FStickyDown);
    SetDown(source->FDown);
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
    Set(FMinValue, Value);
}

void TClCellProgressBar::SetMaxValue(int32_t Value) {
    Set(FMaxValue, Value);
}

void TClCellProgressBar::SetValue(int32_t Value) {
    // A reversed range keeps the value at its minimum.
    Set(FValue, std::max(FMinValue, std::min(FMaxValue, Value)));
}

void TClCellProgressBar::SetBarColor(TColor Value) {
    Set(FBarColor, Value);
}

void TClCellProgressBar::SetColor(TColor Value) {
    Set(FColor, Value);
}

void TClCellProgressBar::SetFrameColor(TColor Value) {
    Set(FFrameColor, Value);
}

void TClCellProgressBar::SetShowProgressText(bool Value) {
    Set(FShowProgressText, Value);
}

void TClCellProgressBar::SetTextAlignment(TAlignment Value) {
    Set(FTextAlignment, Value);
}

int32_t TClCellProgressBar::Percent() const {
    // An empty or reversed range has nothing to divide by: no progress.
    if (FMaxValue <= FMinValue) return 0;
    return Windows::MulDiv(FValue - FMinValue, 100, FMaxValue - FMinValue);
}

int32_t TClCellProgressBar::FilledLength(int32_t Width) const {
    if (FMaxValue <= FMinValue || FValue <= FMinValue) return 0;
    return std::min(Width, Windows::MulDiv(Width, FValue - FMinValue, FMaxValue - FMinValue));
}

void TClCellProgressBar::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClCellProgressBar*>(Source);
    if (!source) {
        TClCellControl::Assign(Source);
        return;
    }
    SetBarColor(source->FBarColor);
    SetMaxValue(source->FMaxValue);
    SetMinValue(source->FMinValue);
    SetShowProgressText(source->FShowProgressText);
    SetTextAlignment(source->FTextAlignment);
    SetValue(source->FValue);
    SetFrameColor(source->FFrameColor);
    SetColor(source->FColor);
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
