// The control library's combo box: the Unicode edit (cledits.h) shows and edits the text, a drop button
// on its right opens a list in a borderless top-most pop-up window outside the combo, and an optional
// second ("alternate") button shows a glyph and raises an event of its own.
//
// In drop-down-list mode (ReadOnly, any style but csDropDown) the text is only picked from the list: the
// caret is hidden and a click anywhere opens the list. With AutoCompletion typed text is completed from
// the items.
//
//     auto* combo = new TClComboBox(Form);
//     combo->SetParent(Form);
//     combo->GetItems()->Add(u"first");
//     combo->GetItems()->Add(u"second");
//     combo->SetItemIndex(0);
//     combo->SetOnChange([](TObject*) { ... });
//
// The pop-up (TTrickyForm) never takes the activation or the keyboard from the combo's form: the combo
// keeps the focus and hands the navigation keys to the list; a press elsewhere in the form cancels the
// list (CM_CANCELMODE), as does the loss of the focus.
//
// The unit's sources split by concern: clcombos.cpp (construction, properties, items, text),
// clcombos_drop.cpp (opening and closing the list, its geometry), clcombos_input.cpp (keys, mouse, focus),
// clcombos_parts.cpp (the buttons, the list and the pop-up form).
//
// Threads: window thread only.
#pragma once

#include "controls/standard/cledits.h"
#include "controls/standard/cllistbox.h"
#include "controls/standard/clpopbtn.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"

#include <memory>

class TClComboBox;

// How a combo button looks (the combo sets it).
struct TClComboButtonOptions {
    bool Flat = false;
    bool Transparent = false;
    TColor ArrowColor = clBlack;
    bool DrawFrame = true;
    bool UseGlyph = false;
    // The arrow keeps ArrowColor while disabled (the combo only cannot drop).
    bool KeepArrowColor = false;
    bool operator==(const TClComboButtonOptions&) const = default;
};

// What a combo button knows of the focus, the mouse and the presses.
struct TClComboButtonState {
    bool Focused = false;
    bool MouseOver = false;
    bool Pressed = false; // pressed, waiting for the release the combo hands back
    bool Down = false;
    bool operator==(const TClComboButtonState&) const = default;
};

// The button draws its face in its bounds: it has nothing to lay out.
using TClComboButtonParts = TControlParts<TClComboButtonOptions, TClComboButtonState>;

// A windowless button of the combo: the arrow button that opens the list, or the alternate button that
// shows a glyph. It captures the mouse for the combo's window on a press, so that the combo receives the
// release and hands it back (the button clicks then).
class TClComboButton : public TGraphicControl {
    KELVOR_MESSAGES(TClComboButton, TGraphicControl)

public:
    explicit TClComboButton(TComponent* AOwner);
    ~TClComboButton() override;
    AnsiString ClassName() const override { return "TClComboButton"; }

    bool GetFlat() const { return FParts.Options().Flat; }
    void SetFlat(bool Value);
    bool GetFocused() const { return FParts.State().Focused; }
    void SetFocused(bool Value);
    bool GetMouseOver() const { return FParts.State().MouseOver; }
    bool GetTransparent() const { return FParts.Options().Transparent; }
    void SetTransparent(bool Value);
    TColor GetArrowColor() const { return FParts.Options().ArrowColor; }
    void SetArrowColor(TColor Value);
    TBitmap* GetGlyph() const;
    void SetGlyph(TBitmap* Value);
    TClButtonGlyph* GetGlyphEngine() const { return FGlyph.get(); }
    bool GetDrawFrame() const { return FParts.Options().DrawFrame; }
    void SetDrawFrame(bool Value);
    bool GetPressed() const { return FParts.State().Pressed; }
    bool GetUseGlyph() const { return FParts.Options().UseGlyph; }
    void SetUseGlyph(bool Value);
    bool GetDown() const { return FParts.State().Down; }
    void SetDown(bool Value);
    bool GetKeepArrowColor() const { return FParts.Options().KeepArrowColor; }
    void SetKeepArrowColor(bool Value);
    const TClComboButtonParts& GetParts() const { return FParts; }
    const TClComboButtonOptions& GetOptions() const { return FParts.Options(); }
    const TClComboButtonState& GetState() const { return FParts.State(); }
    // The colour the arrow is drawn in now: ArrowColor while enabled or KeepArrowColor, else clBtnShadow.
    TColor CurrentArrowColor() const;

    // A plain down-pointing triangle (7, 5, 3, 1 pixels) centred in R in the button-text colour, or the
    // button-highlight colour when disabled.
    virtual void DrawArrow(const TRect& R);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
    void Paint() override;
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

private:
    TClComboBox* Combo() const;
    // Flat and neither hot nor focused: the idle flat look.
    bool FlatIdle() const {
        return FParts.Options().Flat && !FParts.State().MouseOver && !FParts.State().Focused;
    }
    void PaintFrame(TRect& R);
    void GlyphChanged(TObject* Sender);

    TClComboButtonParts FParts{this};
    std::unique_ptr<TClButtonGlyph> FGlyph;
};

// The combo's list: the library's list box living in the pop-up (which owns and frees it). It tracks the
// mouse (the highlight follows it), takes a row on the release, never activates its window, and hands owner
// drawing and the user's selection changes back to the combo.
class TClComboListBox : public TClListBox {
    KELVOR_MESSAGES(TClComboListBox, TClListBox)

public:
    explicit TClComboListBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TClComboListBox"; }
    TClComboBox* GetCombo() const { return FCombo; }
    // The combo is being freed: the list no longer calls it.
    void Detach() { FCombo = nullptr; }

    void WndProc(TMessage& Message) override;
    TBitmap* GetBackground() override;
    void DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State) override;
    void MeasureItem(int32_t Index, int32_t& Height) override;
    void ResetContent() override;

protected:
    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMMouseActivate(TMessage& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMRButton(TWMMouse& Message);
    void CNCommand(TMessage& Message);

private:
    // The row hot tracking moves to for a point in client coordinates.
    int32_t TrackedIndex(TPoint P);

    TClComboBox* FCombo;
};

// The pop-up window that carries the list: borderless but for a thin line, a tool window (no taskbar
// button) whose parent window is the desktop.
class TTrickyForm : public TForm {
public:
    using TForm::TForm;
    AnsiString ClassName() const override { return "TTrickyForm"; }

protected:
    void CreateParams(TCreateParams& Params) override;
};

// What the published properties choose.
struct TClComboOptions {
    TComboBoxStyle Style = csDropDown;
    int32_t DropDownCount = 8;
    int32_t DropDownWidth = -1; // -1: the combo's width
    TAlignment DropDownAlignment = taRightJustify;
    bool AdjustDropDownPos = true;
    bool CanDrop = true;
    bool AutoCompletion = false;
    bool HorizontalScroll = false;
    TShortCut ButtonShortcut = 0;
    TShortCut AltButtonShortcut = 0;
    TLeftRight AltBtnPosition = taRightJustify;
    int32_t AltBtnWidth = 0;
    bool BtnFlat = false;
    bool BtnTransparent = false;
    bool operator==(const TClComboOptions&) const = default;
};

// The selection and the guards between the text and the list.
struct TClComboState {
    int32_t ItemIndex = -1;
    bool DroppedDown = false;
    bool UserListChange = false; // the list reports a change the user made: SetItemIndex calls Change
    bool NoTextSync = false;     // SetItemIndex leaves the text alone
    bool InListClick = false;    // text changes do not move ItemIndex
    bool operator==(const TClComboState&) const = default;
};

// Owner drawing: the canvas an OnDrawItem handler draws on.
struct TClComboOwnerDraw {
    TCanvas* DrawCanvas = nullptr;
    bool operator==(const TClComboOwnerDraw&) const = default;
};

// The combo's own state: the selection and its guards, and owner drawing.
struct TClComboOwnState {
    TClComboState Selection;
    TClComboOwnerDraw OwnerDraw;
    bool operator==(const TClComboOwnState&) const = default;
};

// The combo's events (the published OnX properties).
struct TClComboEvents {
    TEventSlot<TNotifyEvent> OnDropDown;
    TEventSlot<TNotifyEvent> OnAltButtonClick;
    TEventSlot<TDrawItemEvent> OnDrawItem;
    TEventSlot<TMeasureItemEvent> OnMeasureItem;
    bool operator==(const TClComboEvents&) const = default;
};

// The combo's own parts beside the edit's (GetParts): the buttons and the list are controls of their
// own, placed by the combo's edit rectangle.
using TClComboParts = TControlParts<TClComboOptions, TClComboOwnState, TNoPart, TClComboEvents>;

class TClComboBox : public TCustomClEdit {
    KELVOR_MESSAGES(TClComboBox, TCustomClEdit)
    KELVOR_PUBLISHED(TClComboBox)

public:
    explicit TClComboBox(TComponent* AOwner);
    ~TClComboBox() override;
    AnsiString ClassName() const override { return "TClComboBox"; }

    // ---- The list ----
    // Opens the list, or closes it (without taking its row) when it is open.
    void DropDown();
    // Closes the list; Accept takes its highlighted row as ItemIndex and text and calls Change.
    void CloseUp(bool Accept);
    bool GetDroppedDown() const { return FComboParts.State().Selection.DroppedDown; }
    void SetDroppedDown(bool Value);
    // Takes the list's selection as ItemIndex and text.
    void GetDropDownValue();
    int32_t GetDroppedIndex() const;
    // Every message of the list comes here first; the combo does nothing with them.
    virtual void ComboWndProc(TMessage& Message, int32_t Item, void* Data);
    virtual void MeasureItem(int32_t Index, int32_t& Height);
    virtual void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // The canvas an owner-draw handler draws on (the combo's own, or the list's).
    TCanvas* GetDrawCanvas() const {
        return FDrawingOn != nullptr ? FDrawingOn : FComboParts.State().OwnerDraw.DrawCanvas;
    }
    void SetDrawCanvas(TCanvas* Value);
    // DrawItem with Canvas as the draw canvas while it runs (the combo's and the list's paint).
    void DrawItemOn(TCanvas* Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State);
    // The list's OnClick: the list's row becomes ItemIndex (while InListClick).
    void ListBoxClick(TObject* Sender);
    void ButtonClick(TObject* Sender);
    void AltButtonClick(TObject* Sender);

    // ---- Properties ----
    TClWideStrings* GetItems() const;
    void SetItems(TClWideStrings* Value);
    int32_t GetItemIndex() const { return FComboParts.State().Selection.ItemIndex; }
    void SetItemIndex(int32_t Value);
    TComboBoxStyle GetStyle() const { return FComboParts.Options().Style; }
    virtual void SetStyle(TComboBoxStyle Value);
    int32_t GetItemHeight() const;
    void SetItemHeight(int32_t Value);
    bool GetSorted() const;
    void SetSorted(bool Value);
    int32_t GetDropDownCount() const { return FComboParts.Options().DropDownCount; }
    void SetDropDownCount(int32_t Value);
    int32_t GetDropDownWidth() const { return FComboParts.Options().DropDownWidth; }
    void SetDropDownWidth(int32_t Value);
    TAlignment GetDropDownAlignment() const { return FComboParts.Options().DropDownAlignment; }
    void SetDropDownAlignment(TAlignment Value);
    bool GetAdjustDropDownPos() const { return FComboParts.Options().AdjustDropDownPos; }
    void SetAdjustDropDownPos(bool Value);
    bool GetCanDrop() const { return FComboParts.Options().CanDrop; }
    void SetCanDrop(bool Value);
    bool GetAutoCompletion() const { return FComboParts.Options().AutoCompletion; }
    void SetAutoCompletion(bool Value);
    TShortCut GetButtonShortcut() const { return FComboParts.Options().ButtonShortcut; }
    void SetButtonShortcut(TShortCut Value);
    TShortCut GetAltButtonShortcut() const { return FComboParts.Options().AltButtonShortcut; }
    void SetAltButtonShortcut(TShortCut Value);
    TColor GetBtnColor() const;
    void SetBtnColor(TColor Value);
    bool GetBtnTransparent() const { return FComboParts.Options().BtnTransparent; }
    void SetBtnTransparent(bool Value);
    bool GetBtnFlat() const { return FComboParts.Options().BtnFlat; }
    virtual void SetBtnFlat(bool Value);
    virtual TColor GetBtnArrowColor() const;
    virtual void SetBtnArrowColor(TColor Value);
    bool GetBtnDrawFrame() const;
    void SetBtnDrawFrame(bool Value);
    bool GetAltBtnVisible() const;
    void SetAltBtnVisible(bool Value);
    int32_t GetAltBtnWidth() const { return FComboParts.Options().AltBtnWidth; }
    void SetAltBtnWidth(int32_t Value);
    TLeftRight GetAltBtnPosition() const { return FComboParts.Options().AltBtnPosition; }
    void SetAltBtnPosition(TLeftRight Value);
    TColor GetAltBtnColor() const;
    void SetAltBtnColor(TColor Value);
    bool GetAltBtnTransparent() const;
    void SetAltBtnTransparent(bool Value);
    bool GetAltBtnFlat() const;
    void SetAltBtnFlat(bool Value);
    TBitmap* GetAltBtnGlyph() const;
    void SetAltBtnGlyph(TBitmap* Value);
    bool GetAltBtnDrawFrame() const;
    void SetAltBtnDrawFrame(bool Value);
    TColor GetListColor() const;
    void SetListColor(TColor Value);
    TColor GetListSelectedColor() const;
    void SetListSelectedColor(TColor Value);
    bool GetListInvertSelection() const;
    void SetListInvertSelection(bool Value);
    bool GetListTransparentSelection() const;
    void SetListTransparentSelection(bool Value);
    TCustomClImageForm* GetListImageForm() const;
    void SetListImageForm(TCustomClImageForm* Value);
    bool GetShowLineHint() const;
    void SetShowLineHint(bool Value);
    bool GetHorizontalScroll() const { return FComboParts.Options().HorizontalScroll; }
    void SetHorizontalScroll(bool Value);
    bool GetUseBackground() const { return TCustomClEdit::GetUseBackground(); }
    void SetUseBackground(bool Value);
    // Read-only is drop-down-list mode: the text is only picked from the list. Clearing it makes the
    // style csDropDown.
    bool GetReadOnly() const { return TCustomClEdit::GetReadOnly(); }
    void SetReadOnly(bool Value);
    void SetFlat(bool Value) override;
    void SetLineBorderActiveColor(TColor Value) override;
    void SetLineBorderInactiveColor(TColor Value) override;
    void SetActiveBorderType(TClFlatBorderType Value) override;
    void SetInactiveBorderType(TClFlatBorderType Value) override;
    void SetEditRect(const TRect& R) override;

    const TNotifyEvent& GetOnDropDown() const { return FComboParts.Events().OnDropDown.Get(); }
    void SetOnDropDown(TNotifyEvent Value) {
        FComboParts.Set(KELVOR_PART(Events.OnDropDown), std::move(Value), "SetOnDropDown");
    }
    const TNotifyEvent& GetOnAltButtonClick() const { return FComboParts.Events().OnAltButtonClick.Get(); }
    void SetOnAltButtonClick(TNotifyEvent Value) {
        FComboParts.Set(KELVOR_PART(Events.OnAltButtonClick), std::move(Value), "SetOnAltButtonClick");
    }
    const TDrawItemEvent& GetOnDrawItem() const { return FComboParts.Events().OnDrawItem.Get(); }
    void SetOnDrawItem(TDrawItemEvent Value) {
        FComboParts.Set(KELVOR_PART(Events.OnDrawItem), std::move(Value), "SetOnDrawItem");
    }
    const TMeasureItemEvent& GetOnMeasureItem() const { return FComboParts.Events().OnMeasureItem.Get(); }
    void SetOnMeasureItem(TMeasureItemEvent Value) {
        FComboParts.Set(KELVOR_PART(Events.OnMeasureItem), std::move(Value), "SetOnMeasureItem");
    }

    // ---- Parts and state (read by the parts, painting and tests) ----
    TClComboButton* GetDropButton() const { return FDropButton; }
    TClComboButton* GetAltButton() const { return FAltButton; }
    TClComboListBox* GetListBox() const { return FListBox; }
    TTrickyForm* GetDropDownForm() const { return FDropDownForm.get(); }
    const TClComboParts& GetComboParts() const { return FComboParts; }
    const TClComboOptions& GetComboOptions() const { return FComboParts.Options(); }
    const TClComboState& GetComboState() const { return FComboParts.State().Selection; }
    const TClComboOwnerDraw& GetOwnerDraw() const { return FComboParts.State().OwnerDraw; }
    HWND GetEditHandle() { return GetHandle(); }
    // The screen rectangle the pop-up takes when it opens now.
    TRect DropDownBounds();
    // Raises and lowers the guard flags around a call.
    void SetUserListChange(bool Value) {
        FComboParts.Set(KELVOR_PART(State.Selection.UserListChange), Value, "SetUserListChange", pcNone);
    }
    void SetNoTextSync(bool Value) {
        FComboParts.Set(KELVOR_PART(State.Selection.NoTextSync), Value, "SetNoTextSync", pcNone);
    }
    // Expires when the combo is freed (its parts check it after raising an event).
    std::weak_ptr<int> GetLife() const { return FComboLife; }
    // Every change of the text, also a programmatic one, keeps ItemIndex on the item it shows.
    void Change() override;

protected:
    void Loaded() override;
    void CreateParams(TCreateParams& Params) override;
    void DestroyWnd() override;
    void Paint() override;
    // A focused drop-down-list combo shows its text highlighted, as it has no caret to show the focus.
    bool HighlightsText() override;
    // A disabled drop-down-list combo shows its text grey, as the desktop's do (an editable one keeps the
    // edit's look).
    TColor TextColor() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void Click() override;
    virtual void DoDropDown();
    void DoAutoComplete();

    void WMSetText(TMessage& Message);
    void CMCancelMode(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void WMSetCursor(TWMSetCursor& Message);
    void WMKeyDown(TWMKey& Message);
    void WMChar(TWMKey& Message);
    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMContextMenu(TWMContextMenu& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void EMSetReadOnly(TMessage& Message);
    void CNCommand(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);

private:
    // Removes the selection and hides the caret (a drop-down-list combo shows neither).
    void HideSelectionAndCaret();
    // The height of the pop-up: the rows shown plus the frame and a horizontal bar's room.
    int32_t DropDownHeight();
    // The text is no item: the drop-down-list combo's edit shows only items.
    bool TextIsNoItem() const;
    void RepaintDropButton();
    void UpdateDropButtonState();

    TClComboParts FComboParts{this};

    // The canvas a paint hands an OnDrawItem handler while it runs (the parts keep DrawCanvas as set).

    TCanvas* FDrawingOn = nullptr;
    TClComboButton* FAltButton = nullptr; // owned as components of the combo
    TClComboButton* FDropButton = nullptr;
    TClComboListBox* FListBox = nullptr;
    std::unique_ptr<TTrickyForm> FDropDownForm;
    // Expires when the combo is freed: checked after raising an event, as a handler may free it.
    std::shared_ptr<int> FComboLife = std::make_shared<int>(0);
};
