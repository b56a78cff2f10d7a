// The combo box: construction, properties, items and the text kept in step with ItemIndex.
#include "controls/standard/clcombos.h"

#include "controls/foundation/clfrmpers.h"
#include "controls/foundation/climgfrm.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>

// The combo is an edit field with two child buttons and a list that lives on a separate pop-up
// form. Text, ItemIndex and the list's row are kept in step from both ends: SetItemIndex carries
// an index to the list and the text, while CMTextChanged looks the text up among the items and
// carries the result back to the index. The NoTextSync, InListClick and UserListChange flags in
// FComboParts tell these paths which side leads, so that they do not chase each other. Event
// handlers may free the combo, so paths that go on after a text change first test a weak pointer
// to FComboLife.
const TMessageTable& TClComboBox::ClassMessages() {
    using E = TClComboBox;
    // Built once, on the first call, with the edit's table as its parent.
    static const TMessageTable t(&TCustomClEdit::ClassMessages(),
                                 {KELVOR_ON(WM_SETTEXT, E::WMSetText),
                                  KELVOR_ON(CM_CANCELMODE, E::CMCancelMode),
                                  KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged),
                                  KELVOR_ON(CM_FONTCHANGED, E::CMFontChanged),
                                  KELVOR_ON(CM_TEXTCHANGED, E::CMTextChanged),
                                  KELVOR_ON(CM_DIALOGKEY, E::CMDialogKey),
                                  KELVOR_ON(WM_SETCURSOR, E::WMSetCursor),
                                  KELVOR_ON(WM_KEYDOWN, E::WMKeyDown),
                                  KELVOR_ON(WM_CHAR, E::WMChar),
                                  KELVOR_ON(WM_LBUTTONDOWN, E::WMLButtonDown),
                                  KELVOR_ON(WM_LBUTTONUP, E::WMLButtonUp),
                                  KELVOR_ON(WM_LBUTTONDBLCLK, E::WMLButtonDblClk),
                                  KELVOR_ON(WM_CONTEXTMENU, E::WMContextMenu),
                                  KELVOR_ON(WM_MOUSEWHEEL, E::WMMouseWheel),
                                  KELVOR_ON(EM_SETREADONLY, E::EMSetReadOnly),
                                  KELVOR_ON(CN_COMMAND, E::CNCommand),
                                  KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
                                  KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
                                  KELVOR_ON(WM_THEMECHANGED, E::WMThemeChanged),
                                  KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode)});
    return t;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

TClComboBox::TClComboBox(TComponent* AOwner) : TCustomClEdit(AOwner) {
    // Until SetDrawCanvas is called, the stored draw canvas is the combo's own.
    FComboParts.Set(KELVOR_PART(State.OwnerDraw.DrawCanvas), GetCanvas(), "Create", pcNone);
    SetNotifyUserChangeOnly(true);
    SetMultiline(false);
    FControlStyle.Exclude(csCaptureMouse);
    FControlStyle.Exclude(csFixedHeight);
    // The buttons start as wide as a vertical scroll bar's arrow is high, so they follow the
    // system metrics.
    const int32_t buttonWidth = Windows::GetSystemMetrics(SM_CYVSCROLL);
    // Both buttons are made alike and differ only in the method they call. The click handler
    // captures the method pointer by value, because it outlives this constructor.
    auto makeButton = [this, buttonWidth](void (TClComboBox::*OnClick)(TObject*)) {
        auto* b = new TClComboButton(this);
        // ParentColor goes off before the button gets its parent, otherwise the combo's colour
        // could replace clBtnFace.
        b->SetParentColor(false);
        b->SetColor(clBtnFace);
        b->SetParent(this);
        b->SetWidth(buttonWidth);
        b->SetOnClick([this, OnClick](TObject* Sender) { (this->*OnClick)(Sender); });
        return b;
    };
    FDropButton = makeButton(&TClComboBox::ButtonClick);
    FAltButton = makeButton(&TClComboBox::AltButtonClick);
    FAltButton->SetVisible(false);
    FAltButton->SetUseGlyph(true);
    // The option starts from the button's real width, so that the stored value and the button
    // agree before anyone calls SetAltBtnWidth.
    FComboParts.Set(KELVOR_PART(Options.AltBtnWidth), FAltButton->GetWidth(), "Create", pcNone);
    // The form has no owner; the unique_ptr holds it until the destructor hands it over.
    FDropDownForm = std::make_unique<TTrickyForm>(nullptr);
    FDropDownForm->SetVisible(false);
    FDropDownForm->SetBorderStyle(bsNone);
    auto* persist = new TClFormPersist(FDropDownForm.get());
    persist->SetTopMost(true);
    FListBox = new TClComboListBox(this);
    // The pop-up form frees the list (see the destructor).
    RemoveComponent(FListBox);
    // Owner and parent are two separate ties: InsertComponent makes the form responsible for
    // freeing the list, SetParent puts the list's window inside the form.
    FDropDownForm->InsertComponent(FListBox);
    FListBox->SetParent(FDropDownForm.get());
    FListBox->SetAlign(alClient);
    FListBox->SetOnClick([this](TObject* Sender) { ListBoxClick(Sender); });
    SetAutoSelect(true);
}

TClComboBox::~TClComboBox() {
    // The click handlers of both buttons hold a pointer to this combo, so the buttons go first,
    // while the combo's own members still exist.
    delete FAltButton;
    delete FDropButton;
    // A handler may free the combo while the list or its pop-up is handling the message that raised
    // the event (a key the list reported back): the pop-up, which owns the list, is hidden and frees
    // itself once its messages are done, and the list forgets the combo.
    FListBox->Detach();
    // Asking a form for its handle creates the window if there is none, so a pop-up that was never
    // shown is not touched.
    if (FDropDownForm->HandleAllocated()) Windows::ShowWindow(FDropDownForm->GetHandle(), SW_HIDE);
    // The unique_ptr must give the form up before Release is called; otherwise the form would be
    // deleted here as well as by its own delayed release.
    FDropDownForm.release()->Release();
}

void TClComboBox::CreateParams(TCreateParams& Params) {
    TCustomClEdit::CreateParams(Params);
    // The numeric value of the style is the index into this table, so the entries must stay in the
    // order of TComboBoxStyle, and a new style needs an entry of its own.
    static constexpr DWORD StyleBits[] = {2, 1, 3, 0x13, 0x23};
    // WS_CLIPCHILDREN keeps the field's painting off the two child buttons. The style bits are
    // read only when a window is created, which is why SetStyle recreates it.
    Params.Style |= WS_CLIPCHILDREN | StyleBits[FComboParts.Options().Style];
}

// While the form was being read, SetItemIndex only noted the number. After the inherited call the
// items are there and the index is applied in full: a stored 2 selects row 2 and shows item 2,
// while -1 in an editable combo leaves the loaded text alone.
void TClComboBox::Loaded() {
    TCustomClEdit::Loaded();
    FListBox->RecreateWnd();
    // The field differs from any index, so that the setter acts.
    const int32_t index = FComboParts.State().Selection.ItemIndex;
    FComboParts.Set(KELVOR_PART(State.Selection.ItemIndex), -2, "Loaded", pcNone);
    SetItemIndex(index);
}

// An open list is closed while the combo still has its window. Recreating the window passes
// through here too, so a change of Style also closes the list.
void TClComboBox::DestroyWnd() {
    if (FComboParts.State().Selection.DroppedDown) CloseUp(false);
    TCustomClEdit::DestroyWnd();
}

// ---------------------------------------------------------------------------------------------------
// Items and the text

TClWideStrings* TClComboBox::GetItems() const {
    // The combo keeps no items of its own. Each lookup in this class reads the strings of the list
    // box, so the list must exist as long as the combo does.
    return FListBox->GetItems();
}

void TClComboBox::SetItems(TClWideStrings* Value) {
    FListBox->GetItems()->Assign(Value);
}

// This is the row marked in the list, which can differ from ItemIndex until ListBoxClick or
// GetDropDownValue takes it over.
int32_t TClComboBox::GetDroppedIndex() const {
    return FListBox->GetItemIndex();
}

void TClComboBox::SetItemIndex(int32_t Value) {
    const TComponentState state = ComponentState();
    // Items may not have been read yet at this point, so the index is neither checked nor shown;
    // Loaded calls again once reading is done.
    if (state.Contains(csLoading) || state.Contains(csReading)) {
        FComboParts.Set(KELVOR_PART(State.Selection.ItemIndex), Value, "SetItemIndex", pcNone);
        return;
    }
    // Read at the start, since the text change below can run handlers. Change itself comes last,
    // when the list, the index and the text already agree.
    const bool userChange = FComboParts.State().Selection.UserListChange;
    {
        // Setting the list's row from here is no click of the user's.
        TNotifyEvent onClick = FListBox->GetOnClick();
        FListBox->SetOnClick(nullptr);
        FListBox->SetItemIndex(Value);
        FListBox->SetOnClick(std::move(onClick));
    }
    // The index must be stored before the text is set. With the items "a", "b", "a" and Value 2,
    // the text change reaches CMTextChanged, which finds item 2 equal to the text and stops; with
    // the old index still stored it would search and settle on item 0.
    FComboParts.Set(KELVOR_PART(State.Selection.ItemIndex), Value, "SetItemIndex", pcNone);
    // When the call comes from CMTextChanged the text is the source: it is neither rewritten nor
    // selected, so somebody typing keeps the caret where it was.
    if (!FComboParts.State().Selection.NoTextSync) {
        std::weak_ptr<int> alive = FComboLife;
        // With three items, 1 shows item 1 and 5 leaves the text as it is. An index of -1 clears
        // the text only in a read-only combo; in an editable one the typed text may rightly match
        // no item.
        if (Value >= 0 && Value < GetItems()->GetCount())
            SetText(GetItems()->Get(Value));
        else if (Value == -1 && GetReadOnly())
            SetText(u"");
        // The text change may have run a handler that freed the combo, and from here on its
        // members would be gone.
        if (alive.expired()) return;
        SelectAll();
    }
    if (userChange) Change();
}

// An empty text counts as no item too, unless the list holds an empty string.
bool TClComboBox::TextIsNoItem() const {
    return GetItems()->IndexOf(GetText()) < 0;
}

// The inherited handler stores the new text first; the lookup in CMTextChanged then compares that
// text with the items, so a text set by the program moves ItemIndex as well.
void TClComboBox::WMSetText(TMessage& Message) {
    std::weak_ptr<int> alive = FComboLife;
    InheritedMessage(Message);
    if (!alive.expired()) Perform(CM_TEXTCHANGED, 0, 0);
}

void TClComboBox::Change() {
    // A change the list reported already set ItemIndex.
    std::weak_ptr<int> alive = FComboLife;
    // Typed text is matched with the items before the inherited Change runs. If item 3 is "red"
    // and the user completes "red", ItemIndex is already 3 by then.
    if (!FComboParts.State().Selection.UserListChange) Perform(CM_TEXTCHANGED, 0, 0);
    if (!alive.expired()) TCustomClEdit::Change();
}

void TClComboBox::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    // During a click in the list the row leads and ListBoxClick sets the index, so a lookup by
    // text must not interfere.
    if (FComboParts.State().Selection.InListClick) return;
    // The text shows item ItemIndex already (an earlier equal item must not take its place).
    const int32_t count = GetItems()->GetCount();
    if (FComboParts.State().Selection.ItemIndex >= 0 && FComboParts.State().Selection.ItemIndex < count &&
        GetItems()->Get(FComboParts.State().Selection.ItemIndex) == GetText())
        return;
    // A read-only combo refuses a text that is no item and goes back to the current one: with "a",
    // "b" and index 1, the text "x" becomes "b" again. NoTextSync switches this off, which lets
    // EMSetReadOnly clear the field.
    if (GetReadOnly() && !FComboParts.State().Selection.NoTextSync && TextIsNoItem() &&
        FComboParts.State().Selection.ItemIndex != -1 &&
        FComboParts.State().Selection.ItemIndex < GetItems()->GetCount())
        SetText(GetItems()->Get(FComboParts.State().Selection.ItemIndex));
    // The flag stays on until the end of the scope, so SetItemIndex moves the list and the index
    // without writing the text back. A text found nowhere gives -1, which takes the mark off the
    // list's row and leaves the text standing.
    const auto noTextSync = FComboParts.Hold(KELVOR_PART(State.Selection.NoTextSync), true, "CMTextChanged");
    SetItemIndex(GetItems()->IndexOf(GetText()));
}

void TClComboBox::ListBoxClick(TObject*) {
    // A click that leaves no row marked in a filled list marks the first one; an empty list stays
    // without a row.
    if (FListBox->GetItems()->GetCount() > 0 && FListBox->GetItemIndex() < 0) FListBox->SetItemIndex(0);
    // Outside a list click the row is not carried over to the combo. SetItemIndex takes the list's
    // OnClick away while it sets the row, so this does not call itself again.
    if (FComboParts.State().Selection.InListClick) SetItemIndex(FListBox->GetItemIndex());
    SetLeftChar(0);
}

void TClComboBox::GetDropDownValue() {
    SetItemIndex(FListBox->GetItemIndex());
    const int32_t index = FComboParts.State().Selection.ItemIndex;
    // The text is set here once more because SetItemIndex does not always do it: with no row
    // marked, an editable combo would keep its old text, whereas taking the list's value must then
    // leave the field empty.
    SetText(index >= 0 && index < GetItems()->GetCount() ? GetItems()->Get(index) : WideString());
    if (GetAutoSelect() && !GetText().empty()) SelectAll();
}

// ---------------------------------------------------------------------------------------------------
// Style and read-only mode

void TClComboBox::SetStyle(TComboBoxStyle Value) {
    // Set returns false for an unchanged value, and this ends the mutual calls.
    // SetStyle(csDropDown) calls SetReadOnly(false), which calls SetStyle(csDropDown) again, and
    // that second call stops here. The style must therefore be stored before SetReadOnly is
    // called.
    if (!FComboParts.Set(KELVOR_PART(Options.Style), Value, "SetStyle", pcNone)) return;
    // csDropDown is the one style with a field to type in; the others make the combo read-only.
    SetReadOnly(Value != csDropDown);
    // The list is always owner-drawn; it has rows of varying height for csOwnerDrawVariable and
    // rows of one height for the other styles.
    FListBox->SetStyle(Value == csOwnerDrawVariable ? lbOwnerDrawVariable : lbOwnerDrawFixed);
    RecreateWnd();
}

void TClComboBox::SetReadOnly(bool Value) {
    TCustomClEdit::SetReadOnly(Value);
    // Without a window there is no caret to hide, so the message that clears a foreign text is
    // sent only once the handle exists.
    if (HandleAllocated()) Perform(EM_SETREADONLY, Value ? 1 : 0, 0);
    if (Value) {
        // Without csDoubleClicks the framework delivers a double click as a second press, so quick
        // clicks on a read-only field each count as a press.
        FControlStyle.Exclude(csDoubleClicks);
    } else {
        FControlStyle.Include(csDoubleClicks);
        // Only csDropDown may be editable, so turning read-only off on a csDropDownList combo
        // changes its style as well. The reverse does not hold: turning it on keeps the style, and
        // a csDropDown combo can be read-only.
        SetStyle(csDropDown);
    }
}

void TClComboBox::EMSetReadOnly(TMessage& Message) {
    // The nonzero result reports success to the sender, also when read-only is being switched off
    // and nothing else happens here.
    Message.Result = 1;
    if (Message.WParam == 0) return;
    // The caret belongs to the focused window, so there is one to hide only while the combo has
    // the focus.
    if (Focused()) Windows::HideCaret(GetHandle());
    if (TextIsNoItem()) {
        // With the flag on, CMTextChanged does not put the current item's text back, and the
        // emptied field leads to the index of an empty item or to -1.
        const auto noTextSync =
            FComboParts.Hold(KELVOR_PART(State.Selection.NoTextSync), true, "EMSetReadOnly");
        SetText(u"");
    }
}

// ---------------------------------------------------------------------------------------------------
// Properties handed to the parts

int32_t TClComboBox::GetItemHeight() const {
    return FListBox->GetItemHeight();
}

void TClComboBox::SetItemHeight(int32_t Value) {
    if (GetItemHeight() == Value) return;
    // The value lives in the list and not in FComboParts, so the change runs inside Mutate instead
    // of Set. The properties of the buttons and the list below follow the same pattern: compare
    // with the part's value, then change the part inside Mutate.
    FComboParts.Mutate("SetItemHeight", pcNone, [&] { FListBox->SetItemHeight(Value); });
}

bool TClComboBox::GetSorted() const {
    return FListBox->GetSorted();
}

void TClComboBox::SetSorted(bool Value) {
    if (GetSorted() == Value) return;
    FComboParts.Mutate("SetSorted", pcNone, [&] { FListBox->SetSorted(Value); });
}

void TClComboBox::SetDropDownCount(int32_t Value) {
    // Zero and negative counts are ignored and the former value stays.
    if (Value > 0) FComboParts.Set(KELVOR_PART(Options.DropDownCount), Value, "SetDropDownCount", pcNone);
}

void TClComboBox::SetDropDownWidth(int32_t Value) {
    // Values that are not positive all become -1, the declared default: 0 and -5 are both stored
    // as -1.
    FComboParts.Set(KELVOR_PART(Options.DropDownWidth), Value > 0 ? Value : -1, "SetDropDownWidth", pcNone);
}

void TClComboBox::SetDropDownAlignment(TAlignment Value) {
    // The list lines up with the left or the right edge only; taCenter is ignored and the former
    // alignment stays.
    if (Value != taCenter)
        FComboParts.Set(KELVOR_PART(Options.DropDownAlignment), Value, "SetDropDownAlignment", pcNone);
}

void TClComboBox::SetAdjustDropDownPos(bool Value) {
    FComboParts.Set(KELVOR_PART(Options.AdjustDropDownPos), Value, "SetAdjustDropDownPos", pcNone);
}

void TClComboBox::SetAutoCompletion(bool Value) {
    FComboParts.Set(KELVOR_PART(Options.AutoCompletion), Value, "SetAutoCompletion", pcNone);
}

void TClComboBox::SetButtonShortcut(TShortCut Value) {
    FComboParts.Set(KELVOR_PART(Options.ButtonShortcut), Value, "SetButtonShortcut", pcNone);
}

void TClComboBox::SetAltButtonShortcut(TShortCut Value) {
    FComboParts.Set(KELVOR_PART(Options.AltButtonShortcut), Value, "SetAltButtonShortcut", pcNone);
}

void TClComboBox::SetDrawCanvas(TCanvas* Value) {
    FComboParts.Set(KELVOR_PART(State.OwnerDraw.DrawCanvas), Value, "SetDrawCanvas", pcNone);
}

void TClComboBox::SetCanDrop(bool Value) {
    if (!FComboParts.Set(KELVOR_PART(Options.CanDrop), Value, "SetCanDrop", pcNone)) return;
    // The button reads CanDrop from the options, so the new value has to be stored before this
    // call.
    UpdateDropButtonState();
    // A list that is open when dropping is forbidden is closed at once.
    if (!Value && FComboParts.State().Selection.DroppedDown) CloseUp(false);
}

// The drop button works only while the combo is enabled and can drop; disabled only because it cannot
// drop, it keeps its arrow's colour.
void TClComboBox::UpdateDropButtonState() {
    FDropButton->SetKeepArrowColor(!FComboParts.Options().CanDrop);
    FDropButton->SetEnabled(GetEnabled() && FComboParts.Options().CanDrop);
}

TColor TClComboBox::GetBtnColor() const {
    return FDropButton->GetColor();
}

void TClComboBox::SetBtnColor(TColor Value) {
    if (GetBtnColor() == Value) return;
    FComboParts.Mutate("SetBtnColor", pcNone, [&] { FDropButton->SetColor(Value); });
}

void TClComboBox::SetBtnTransparent(bool Value) {
    // The value is kept twice, in the options and in the button, and both must be written
    // together. SetBtnFlat works the same way.
    FComboParts.Set(KELVOR_PART(Options.BtnTransparent), Value, "SetBtnTransparent", pcNone);
    FDropButton->SetTransparent(Value);
    Invalidate();
}

void TClComboBox::SetBtnFlat(bool Value) {
    FComboParts.Set(KELVOR_PART(Options.BtnFlat), Value, "SetBtnFlat", pcNone);
    FDropButton->SetFlat(Value);
    Invalidate();
}

TColor TClComboBox::GetBtnArrowColor() const {
    return FDropButton->GetArrowColor();
}

void TClComboBox::SetBtnArrowColor(TColor Value) {
    if (GetBtnArrowColor() == Value) return;
    FComboParts.Mutate("SetBtnArrowColor", pcNone, [&] {
        FDropButton->SetArrowColor(Value);
        Invalidate();
    });
}

bool TClComboBox::GetBtnDrawFrame() const {
    return FDropButton->GetDrawFrame();
}

void TClComboBox::SetBtnDrawFrame(bool Value) {
    if (GetBtnDrawFrame() == Value) return;
    FComboParts.Mutate("SetBtnDrawFrame", pcNone, [&] { FDropButton->SetDrawFrame(Value); });
}

bool TClComboBox::GetAltBtnVisible() const {
    return FAltButton->GetVisible();
}

void TClComboBox::SetAltBtnVisible(bool Value) {
    if (GetAltBtnVisible() == Value) return;
    FComboParts.Mutate("SetAltBtnVisible", pcNone, [&] {
        FAltButton->SetVisible(Value);
        // Showing or hiding the button changes the room left for the text. The rectangle passed is
        // not used: SetEditRect works from the client area itself.
        SetEditRect(GetClientRect());
        Invalidate();
    });
}

void TClComboBox::SetAltBtnWidth(int32_t Value) {
    FComboParts.Set(KELVOR_PART(Options.AltBtnWidth), Value, "SetAltBtnWidth", pcNone);
    // The button keeps the new width even while hidden; SetEditRect takes room from the text only
    // when the button is visible.
    FAltButton->SetWidth(Value);
    SetEditRect(GetClientRect());
}

void TClComboBox::SetAltBtnPosition(TLeftRight Value) {
    FComboParts.Set(KELVOR_PART(Options.AltBtnPosition), Value, "SetAltBtnPosition", pcNone);
    SetEditRect(GetClientRect());
}

TColor TClComboBox::GetAltBtnColor() const {
    return FAltButton->GetColor();
}

void TClComboBox::SetAltBtnColor(TColor Value) {
    if (GetAltBtnColor() == Value) return;
    FComboParts.Mutate("SetAltBtnColor", pcNone, [&] { FAltButton->SetColor(Value); });
}

bool TClComboBox::GetAltBtnTransparent() const {
    return FAltButton->GetTransparent();
}

void TClComboBox::SetAltBtnTransparent(bool Value) {
    if (GetAltBtnTransparent() == Value) return;
    FComboParts.Mutate("SetAltBtnTransparent", pcNone, [&] { FAltButton->SetTransparent(Value); });
}

bool TClComboBox::GetAltBtnFlat() const {
    return FAltButton->GetFlat();
}

void TClComboBox::SetAltBtnFlat(bool Value) {
    if (GetAltBtnFlat() == Value) return;
    FComboParts.Mutate("SetAltBtnFlat", pcNone, [&] {
        FAltButton->SetFlat(Value);
        FAltButton->Invalidate();
    });
}

TBitmap* TClComboBox::GetAltBtnGlyph() const {
    return FAltButton->GetGlyph();
}

void TClComboBox::SetAltBtnGlyph(TBitmap* Value) {
    // There is no test for an equal value, so giving the same bitmap again still reaches the
    // button.
    FComboParts.Mutate("SetAltBtnGlyph", pcNone, [&] { FAltButton->SetGlyph(Value); });
}

bool TClComboBox::GetAltBtnDrawFrame() const {
    return FAltButton->GetDrawFrame();
}

void TClComboBox::SetAltBtnDrawFrame(bool Value) {
    if (GetAltBtnDrawFrame() == Value) return;
    FComboParts.Mutate("SetAltBtnDrawFrame", pcNone, [&] { FAltButton->SetDrawFrame(Value); });
}

TColor TClComboBox::GetListColor() const {
    return FListBox->GetColor();
}

void TClComboBox::SetListColor(TColor Value) {
    if (GetListColor() == Value) return;
    FComboParts.Mutate("SetListColor", pcNone, [&] { FListBox->SetColor(Value); });
}

TColor TClComboBox::GetListSelectedColor() const {
    return FListBox->GetSelectedColor();
}

void TClComboBox::SetListSelectedColor(TColor Value) {
    if (GetListSelectedColor() == Value) return;
    FComboParts.Mutate("SetListSelectedColor", pcNone, [&] { FListBox->SetSelectedColor(Value); });
}

bool TClComboBox::GetListInvertSelection() const {
    return FListBox->GetInvertSelection();
}

void TClComboBox::SetListInvertSelection(bool Value) {
    if (GetListInvertSelection() == Value) return;
    FComboParts.Mutate("SetListInvertSelection", pcNone, [&] { FListBox->SetInvertSelection(Value); });
}

bool TClComboBox::GetListTransparentSelection() const {
    return FListBox->GetTransparentSelection();
}

void TClComboBox::SetListTransparentSelection(bool Value) {
    if (GetListTransparentSelection() == Value) return;
    FComboParts.Mutate("SetListTransparentSelection", pcNone,
                       [&] { FListBox->SetTransparentSelection(Value); });
}

TCustomClImageForm* TClComboBox::GetListImageForm() const {
    return FListBox->GetImageForm();
}

void TClComboBox::SetListImageForm(TCustomClImageForm* Value) {
    if (GetListImageForm() == Value) return;
    FComboParts.Mutate("SetListImageForm", pcNone, [&] { FListBox->SetImageForm(Value); });
}

bool TClComboBox::GetShowLineHint() const {
    return FListBox->GetShowLineHint();
}

void TClComboBox::SetShowLineHint(bool Value) {
    if (GetShowLineHint() == Value) return;
    FComboParts.Mutate("SetShowLineHint", pcNone, [&] { FListBox->SetShowLineHint(Value); });
}

void TClComboBox::SetUseBackground(bool Value) {
    TCustomClEdit::SetUseBackground(Value);
    // The field and the list each draw their own background, so both are told.
    FListBox->SetUseBackground(Value);
}

// The look of the border: the edit's setters, then the drop button follows the combo's state.
void TClComboBox::SetFlat(bool Value) {
    TCustomClEdit::SetFlat(Value);
    RepaintDropButton();
}

void TClComboBox::SetLineBorderActiveColor(TColor Value) {
    TCustomClEdit::SetLineBorderActiveColor(Value);
    RepaintDropButton();
}

void TClComboBox::SetLineBorderInactiveColor(TColor Value) {
    TCustomClEdit::SetLineBorderInactiveColor(Value);
    RepaintDropButton();
}

void TClComboBox::SetActiveBorderType(TClFlatBorderType Value) {
    TCustomClEdit::SetActiveBorderType(Value);
    RepaintDropButton();
}

void TClComboBox::SetInactiveBorderType(TClFlatBorderType Value) {
    TCustomClEdit::SetInactiveBorderType(Value);
    RepaintDropButton();
}

void TClComboBox::RepaintDropButton() {
    // The border setters can run before there is a window, when there is nothing to repaint yet.
    if (HandleAllocated()) FDropButton->Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Geometry and painting

void TClComboBox::SetEditRect(const TRect&) {
    // Without a window there is no client area to divide, so the layout waits for a call made
    // after the handle exists.
    if (!HandleAllocated()) return;
    const TRect client = GetClientRect();
    TRect r = client;
    // Say the client is 120 wide, the drop button 17 and the other button 20, both visible. The
    // drop button takes 103 to 120. On the right the other button takes 83 to 103 and the text
    // gets 0 to 83; on the left it takes 0 to 20 and the text gets 20 to 103.
    FDropButton->SetBounds(client.Right - FDropButton->GetWidth(), 0, FDropButton->GetWidth(),
                           client.Height());
    if (FDropButton->GetVisible()) r.Right -= FDropButton->GetWidth();
    if (FAltButton->GetVisible()) {
        const int32_t w = FAltButton->GetWidth();
        // The drop button's width has already been taken from r.Right, so the second button lands
        // beside it and not on top of it.
        if (FComboParts.Options().AltBtnPosition == taRightJustify) {
            FAltButton->SetBounds(r.Right - w, 0, w, client.Height());
            r.Right -= w;
        } else {
            FAltButton->SetBounds(client.Left, 0, w, client.Height());
            r.Left += w;
        }
    }
    TCustomClEdit::SetEditRect(r);
}

void TClComboBox::Paint() {
    const TComboBoxStyle style = FComboParts.Options().Style;
    // Without a current item there is no row to hand to the handler, so an owner-drawn combo with
    // ItemIndex -1 is painted by the edit.
    if (FComboParts.State().Selection.ItemIndex >= 0 &&
        (style == csOwnerDrawFixed || style == csOwnerDrawVariable)) {
        // The focused field is drawn as a selected, focused row.
        TOwnerDrawState state{odComboBoxEdit};
        if (HighlightsText()) state = state + TOwnerDrawState{odSelected, odFocused};
        DrawItemOn(GetCanvas(), FComboParts.State().Selection.ItemIndex,
                   Types::Rect(0, 0, GetWidth(), GetHeight()), state);
        return;
    }
    TCustomClEdit::Paint();
}

// Only a read-only field is highlighted as a whole; an editable one shows its focus through the
// caret and the selection.
bool TClComboBox::HighlightsText() {
    return GetReadOnly() && HandleAllocated() && Focused();
}

TColor TClComboBox::TextColor() {
    // The grey text is chosen here for csDropDownList alone; the other styles keep the edit's
    // choice when disabled.
    if (!GetEnabled() && FComboParts.Options().Style == csDropDownList) return clGrayText;
    return TCustomClEdit::TextColor();
}

void TClComboBox::DrawItemOn(TCanvas* Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State) {
    // The handler reads the canvas while it draws; the parts are not written, so that painting leaves
    // the combo as it was.
    const TValueScope<TCanvas*> canvas(FDrawingOn, Canvas);
    // FDrawingOn points to the given canvas only during this call and gets its former value back
    // afterwards, so nested drawing on another canvas does not disturb the outer one.
    DrawItem(Index, Rect, State);
}

void TClComboBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
    // Owner drawing runs inside the paint it draws: the event is called, not fired (what a handler
    // changes there is checked as any change made in a paint).
    if (FComboParts.Events().OnDrawItem) FComboParts.Events().OnDrawItem.Get()(this, Index, Rect, State);
}

void TClComboBox::MeasureItem(int32_t Index, int32_t& Height) {
    // Nothing here sets Height, so the caller must pass in a usable value for the case that no
    // handler changes it.
    FComboParts.Fire(FComboParts.Events().OnMeasureItem, "OnMeasureItem", this, Index, Height);
}

void TClComboBox::ComboWndProc(TMessage&, int32_t, void*) {}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClComboBox::ClassTypeInfo() {
    using P = TClComboBox;
    // The declared defaults are the values a new combo holds (AutoSelect is on in a combo).
    static const TClassInfo info("TClComboBox", &TClEdit::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, Items),
                                  KELVOR_PROPERTY(P, ItemIndex).SetDefault(-1),
                                  KELVOR_PROPERTY(P, Style).SetDefault(csDropDown),
                                  KELVOR_PROPERTY(P, ItemHeight),
                                  KELVOR_PROPERTY(P, Sorted).SetDefault(0),
                                  KELVOR_PROPERTY(P, DropDownCount).SetDefault(8),
                                  KELVOR_PROPERTY(P, DropDownWidth).SetDefault(-1),
                                  KELVOR_PROPERTY(P, DropDownAlignment).SetDefault(taRightJustify),
                                  KELVOR_PROPERTY(P, AdjustDropDownPos).SetDefault(1),
                                  KELVOR_PROPERTY(P, CanDrop).SetDefault(1),
                                  KELVOR_PROPERTY(P, AutoCompletion),
                                  KELVOR_PROPERTY(P, AutoSelect).SetDefault(1),
                                  KELVOR_PROPERTY(P, ButtonShortcut),
                                  KELVOR_PROPERTY(P, AltButtonShortcut),
                                  KELVOR_PROPERTY(P, BtnColor).SetDefault(clBtnFace),
                                  KELVOR_PROPERTY(P, BtnTransparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, BtnFlat).SetDefault(0),
                                  KELVOR_PROPERTY(P, BtnArrowColor),
                                  KELVOR_PROPERTY(P, BtnDrawFrame).SetDefault(1),
                                  KELVOR_PROPERTY(P, AltBtnVisible).SetDefault(0),
                                  KELVOR_PROPERTY(P, AltBtnWidth),
                                  KELVOR_PROPERTY(P, AltBtnPosition).SetDefault(taRightJustify),
                                  KELVOR_PROPERTY(P, AltBtnColor).SetDefault(clBtnFace),
                                  KELVOR_PROPERTY(P, AltBtnTransparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, AltBtnFlat).SetDefault(0),
                                  KELVOR_PROPERTY(P, AltBtnGlyph),
                                  KELVOR_PROPERTY(P, AltBtnDrawFrame).SetDefault(1),
                                  KELVOR_PROPERTY(P, ListColor).SetDefault(clWindow),
                                  KELVOR_PROPERTY(P, ListSelectedColor),
                                  KELVOR_PROPERTY(P, ListInvertSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, ListTransparentSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, ListImageForm),
                                  KELVOR_PROPERTY(P, ShowLineHint).SetDefault(0),
                                  KELVOR_PROPERTY(P, HorizontalScroll).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
                                  KELVOR_PROPERTY(P, ReadOnly).SetDefault(0)},
                                 TypInfo::ComponentFactory<TClComboBox>());
    // A property equal to its declared default is normally left out of a stored form, so the
    // defaults above must change together with the constructor. If new combos started with 10 rows
    // while the table says 8, a combo set to 8 would load with 10.
    return info;
}

namespace {

// The constant exists for its initializer, which registers the class during static initialization,
// so that a form can create the combo from the class name it stores.
[[maybe_unused]] const bool ClComboBoxRegistered = [] {
    Classes::RegisterClasses({&TClComboBox::ClassTypeInfo()});
    return true;
}();

} // namespace
