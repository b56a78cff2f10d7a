// Kelvor GUI layer: the framework's StdCtrls unit: group box, label, edit and memo, buttons, check box,
// radio button, list box and combo box.
//
// The windowed controls subclass the system control classes of the layer ("Edit", "Button", "ListBox",
// "ComboBox"): the window class does the editing, selecting, scrolling and drawing, the control adds the
// framework's properties and events on top through messages (EM_*, BM_*, LB_*, CB_*), and learns what
// happened from the CN_COMMAND notifications that its parent reflects to it. A control's items and text
// live in the window while it exists and in the control while it has none (a window destroyed for a
// style change takes them back when it is made again).
//
// Creating a control in code:
//
//     auto* edit = new TEdit(Form);          // the owner frees it
//     edit->SetParent(Form);                 // shows on the form
//     edit->SetBounds(8, 8, 121, 21);
//     edit->SetText("hello");
//     edit->SetOnChange([](TObject*) { ... });
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/winctrls.h"

// The two-sided alignment of check boxes and radio buttons (TAlignment itself is in classes.h).
using TLeftRight = TAlignment;
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

const TTypeInfo* TypeInfo(const TTextLayout*);
const TTypeInfo* TypeInfo(const TScrollStyle*);
const TTypeInfo* TypeInfo(const TEditCharCase*);
const TTypeInfo* TypeInfo(const TCheckBoxState*);
const TTypeInfo* TypeInfo(const TListBoxStyle*);
const TTypeInfo* TypeInfo(const TComboBoxStyle*);

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

namespace Stdctrls {
// Owner drawing of a list or combo row (CN_DRAWITEM) on a control's canvas: the canvas gets the item's
// DC, the control's font and brush, and the selection colours for a selected row; a real row is drawn
// by Draw, the rectangle of a row that is not there (itemID -1) is filled; the focus rectangle follows
// ODS_FOCUS. The canvas lets go of the DC at the end.
void DrawOwnerRow(TCanvas* Canvas, TWinControl* Control, const DRAWITEMSTRUCT& Dis,
                  const std::function<void(int Index, const TRect& Rect, TOwnerDrawState State)>& Draw);
} // namespace Stdctrls

// ---------------------------------------------------------------------------------------------------

// A frame with a caption that holds other controls.
class TCustomGroupBox : public TCustomControl {
    KELVOR_MESSAGES(TCustomGroupBox, TCustomControl)
    KELVOR_PUBLISHED(TCustomGroupBox)

public:
    explicit TCustomGroupBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomGroupBox"; }

protected:
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void CMDialogChar(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void WMSize(TMessage& Message);
};

class TGroupBox : public TCustomGroupBox {
    KELVOR_PUBLISHED(TGroupBox)

public:
    using TCustomGroupBox::TCustomGroupBox;
    AnsiString ClassName() const override { return "TGroupBox"; }
};

// ---------------------------------------------------------------------------------------------------

// Text painted on the parent: aligned, wrapped, with the accelerator of its caption (Alt and the letter
// focuses FocusControl).
class TCustomLabel : public TGraphicControl {
    KELVOR_MESSAGES(TCustomLabel, TGraphicControl)
    KELVOR_PUBLISHED(TCustomLabel)

public:
    explicit TCustomLabel(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomLabel"; }

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool GetAutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool GetTransparent() const;
    void SetTransparent(bool Value);
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    const TNotifyEvent& GetOnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value);
    const TNotifyEvent& GetOnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value);

protected:
    virtual AnsiString GetLabelText();
    // Draws (or, with DT_CALCRECT in Flags, measures) the caption.
    virtual void DoDrawText(TRect& Rect, UINT Flags);
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AdjustBounds();
    void CMTextChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    TWinControl* FFocusControl = nullptr;
    bool FShowAccelChar = true;
    TNotifyEvent FOnMouseEnter;
    TNotifyEvent FOnMouseLeave;
};

class TLabel : public TCustomLabel {
    KELVOR_PUBLISHED(TLabel)

public:
    using TCustomLabel::TCustomLabel;
    AnsiString ClassName() const override { return "TLabel"; }
};

// ---------------------------------------------------------------------------------------------------

// A single-line edit over the "Edit" class.
class TCustomEdit : public TWinControl {
    KELVOR_MESSAGES(TCustomEdit, TWinControl)
    KELVOR_PUBLISHED(TCustomEdit)

public:
    explicit TCustomEdit(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomEdit"; }

    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // The most characters the user can enter (0: no limit).
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    char GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool GetModified();
    void SetModified(bool Value);
    bool GetCanUndo();
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    AnsiString GetSelText();
    void SetSelText(const AnsiString& Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);

    void Clear();
    void ClearSelection();
    void ClearUndo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void SelectAll();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    void AdjustHeight();
    void CNCommand(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void WMSetFont(TMessage& Message);
    void WMContextMenu(TWMContextMenu& Message);

    int FMaxLength = 0;
    TBorderStyle FBorderStyle = bsSingle;
    char FPasswordChar = 0;
    bool FReadOnly = false;
    bool FAutoSize = true;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    TEditCharCase FCharCase = ecNormal;
    bool FCreating = false;
    bool FModified = false;
    int FSaveSelStart = 0;
    int FSaveSelLength = 0;

private:
    TNotifyEvent FOnChange;
};

class TEdit : public TCustomEdit {
    KELVOR_PUBLISHED(TEdit)

public:
    using TCustomEdit::TCustomEdit;
    AnsiString ClassName() const override { return "TEdit"; }
};

class TCustomMemo;

// The lines of a memo, read from and written to its window.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
    AnsiString ClassName() const override { return "TMemoStrings"; }
    int GetCount() const override;
    AnsiString Get(int Index) const override;
    void Put(int Index, const AnsiString& S) override;
    void Insert(int Index, const AnsiString& S) override;
    void Delete(int Index) override;
    void Clear() override;
    AnsiString GetTextStr() const override;
    void SetTextStr(const AnsiString& Value) override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomMemo* FMemo;
};

// A multi-line edit; Lines gives its text line by line.
class TCustomMemo : public TCustomEdit {
    KELVOR_MESSAGES(TCustomMemo, TCustomEdit)
    KELVOR_PUBLISHED(TCustomMemo)

public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;
    AnsiString ClassName() const override { return "TCustomMemo"; }

    TStrings* GetLines() const { return FLines.get(); }
    void SetLines(TStrings* Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool GetWantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value);
    bool GetWantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value);
    // The caret as (column, line).
    TPoint GetCaretPos();
    void SetCaretPos(const TPoint& Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void KeyPress(char& Key) override;
    void WMGetDlgCode(TMessage& Message);

private:
    friend class TMemoStrings;
    std::unique_ptr<TMemoStrings> FLines;
    TAlignment FAlignment = taLeftJustify;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
};

class TMemo : public TCustomMemo {
    KELVOR_PUBLISHED(TMemo)

public:
    using TCustomMemo::TCustomMemo;
    AnsiString ClassName() const override { return "TMemo"; }
};

// ---------------------------------------------------------------------------------------------------

// Base of the "Button" controls: a checked state and clicks that setting it does not raise.
class TButtonControl : public TWinControl {
    KELVOR_MESSAGES(TButtonControl, TWinControl)
    KELVOR_PUBLISHED(TButtonControl)

public:
    explicit TButtonControl(TComponent* AOwner);
    AnsiString ClassName() const override { return "TButtonControl"; }
    bool GetClicksDisabled() const { return FClicksDisabled; }
    void SetClicksDisabled(bool Value);

protected:
    virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool) {}
    void WndProc(TMessage& Message) override;
    bool FClicksDisabled = false;
};

// A push button. Clicking it sets its form's ModalResult to its own; as the form's default button it
// answers Enter, as its cancel button Escape.
class TButton : public TButtonControl {
    KELVOR_MESSAGES(TButton, TButtonControl)
    KELVOR_PUBLISHED(TButton)

public:
    explicit TButton(TComponent* AOwner);
    AnsiString ClassName() const override { return "TButton"; }
    void Click() override;

    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool Value);
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value);
    // Whether the button is the form's current default (it has the focus, or it is Default and no
    // other button has it).
    bool GetActive() const { return FActive; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void SetButtonStyle(bool ADefault);
    void CNCommand(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void CMDialogChar(TWMKey& Message);
    void CMFocusChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);

private:
    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    TModalResult FModalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
    KELVOR_MESSAGES(TCustomCheckBox, TButtonControl)
    KELVOR_PUBLISHED(TCustomCheckBox)

public:
    explicit TCustomCheckBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomCheckBox"; }

    TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    TCheckBoxState GetState() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool GetChecked() const override { return FState == cbChecked; }
    void SetChecked(bool Value) override;

protected:
    // The next state of a click: unchecked, checked, then grayed when AllowGrayed.
    virtual void Toggle();
    void Click() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message);
    void CMDialogChar(TWMKey& Message);
    void CMTextChanged(TMessage& Message);

private:
    TLeftRight FAlignment = taRightJustify;
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
    KELVOR_PUBLISHED(TCheckBox)

public:
    using TCustomCheckBox::TCustomCheckBox;
    AnsiString ClassName() const override { return "TCheckBox"; }
    using TCustomCheckBox::GetChecked;
    using TCustomCheckBox::SetChecked;
};

// A radio button: checking it unchecks the other radio buttons of its parent.
class TRadioButton : public TButtonControl {
    KELVOR_MESSAGES(TRadioButton, TButtonControl)
    KELVOR_PUBLISHED(TRadioButton)

public:
    explicit TRadioButton(TComponent* AOwner);
    AnsiString ClassName() const override { return "TRadioButton"; }

    TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    bool GetChecked() const override { return FChecked; }
    void SetChecked(bool Value) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message);
    void CMDialogChar(TWMKey& Message);
    void CMTextChanged(TMessage& Message);

private:
    TLeftRight FAlignment = taRightJustify;
    bool FChecked = false;
};

// ---------------------------------------------------------------------------------------------------

class TCustomListBox;

// The items of a list box, kept in its window.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
    AnsiString ClassName() const override { return "TListBoxStrings"; }
    int GetCount() const override;
    AnsiString Get(int Index) const override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    int Add(const AnsiString& S) override;
    void Insert(int Index, const AnsiString& S) override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const AnsiString& S) const override;
    void Move(int CurIndex, int NewIndex) override;
    void Clear() override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomListBox* FListBox;
};

// A list box over the "ListBox" class.
class TCustomListBox : public TWinControl {
    KELVOR_MESSAGES(TCustomListBox, TWinControl)
    KELVOR_PUBLISHED(TCustomListBox)

public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;
    AnsiString ClassName() const override { return "TCustomListBox"; }

    TStrings* GetItems() const { return FItems.get(); }
    void SetItems(TStrings* Value);
    int GetItemIndex();
    void SetItemIndex(int Value);
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool GetExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    bool GetSelected(int Index);
    void SetSelected(int Index, bool Value);
    int GetSelCount();
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    int GetTopIndex();
    void SetTopIndex(int Value);
    TListBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int GetItemHeight();
    void SetItemHeight(int Value);
    bool GetIntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int GetTabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    const TDrawItemEvent& GetOnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TDrawItemEvent Value);
    const TMeasureItemEvent& GetOnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMeasureItemEvent Value);

    void Clear();
    // The row at a client point: -1 outside the client area; below the last row, the row count when
    // not Existing, -1 when Existing.
    int ItemAtPos(TPoint Pos, bool Existing);
    TRect ItemRect(int Index);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    void CNCommand(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void WMLButtonDown(TWMMouse& Message);

private:
    friend class TListBoxStrings;
    std::unique_ptr<TListBoxStrings> FItems;
    std::unique_ptr<TStringList> FSaveItems; // the items while the window is gone
    std::vector<bool> FSaveSelected;
    int FSaveTopIndex = 0;
    int FSaveItemIndex = -1;
    std::unique_ptr<TCanvas> FCanvas;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FSorted = false;
    bool FIntegralHeight = false;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 16;
    TBorderStyle FBorderStyle = bsSingle;
    int FTabWidth = 0;
    TDrawItemEvent FOnDrawItem;
    TMeasureItemEvent FOnMeasureItem;
};

class TListBox : public TCustomListBox {
    KELVOR_PUBLISHED(TListBox)

public:
    using TCustomListBox::TCustomListBox;
    AnsiString ClassName() const override { return "TListBox"; }
};

// ---------------------------------------------------------------------------------------------------

class TCustomComboBox;

// The items of a combo box, kept in its window.
class TComboBoxStrings : public TStrings {
public:
    explicit TComboBoxStrings(TCustomComboBox* ComboBox) : FComboBox(ComboBox) {}
    AnsiString ClassName() const override { return "TComboBoxStrings"; }
    int GetCount() const override;
    AnsiString Get(int Index) const override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    int Add(const AnsiString& S) override;
    void Insert(int Index, const AnsiString& S) override;
    void Delete(int Index) override;
    int IndexOf(const AnsiString& S) const override;
    void Clear() override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomComboBox* FComboBox;
};

// A combo box over the "ComboBox" class: an edit (csDropDown, csSimple) or a selection field
// (csDropDownList) with a list that drops down.
class TCustomComboBox : public TWinControl {
    KELVOR_MESSAGES(TCustomComboBox, TWinControl)
    KELVOR_PUBLISHED(TCustomComboBox)

public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;
    AnsiString ClassName() const override { return "TCustomComboBox"; }

    TStrings* GetItems() const { return FItems.get(); }
    void SetItems(TStrings* Value);
    int GetItemIndex();
    void SetItemIndex(int Value);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    // Rows the dropped list shows before it scrolls.
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    bool GetDroppedDown();
    void SetDroppedDown(bool Value);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    int GetItemHeight();
    void SetItemHeight(int Value);
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    AnsiString GetSelText();
    void SetSelText(const AnsiString& Value);
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    // The edit window inside the combo (null for csDropDownList) and the list window.
    HWND GetEditHandle();
    HWND GetListHandle();

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);
    const TNotifyEvent& GetOnSelect() const { return FOnSelect; }
    void SetOnSelect(TNotifyEvent Value);
    const TNotifyEvent& GetOnDropDown() const { return FOnDropDown; }
    void SetOnDropDown(TNotifyEvent Value);
    const TNotifyEvent& GetOnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(TNotifyEvent Value);
    const TDrawItemEvent& GetOnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TDrawItemEvent Value);
    const TMeasureItemEvent& GetOnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMeasureItemEvent Value);

    void Clear();
    void SelectAll();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    void CNCommand(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);

private:
    friend class TComboBoxStrings;
    void AdjustDropDown();
    std::unique_ptr<TComboBoxStrings> FItems;
    std::unique_ptr<TStringList> FSaveItems;
    int FSaveItemIndex = -1;
    std::unique_ptr<TCanvas> FCanvas;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    int FMaxLength = 0;
    bool FSorted = false;
    int FItemHeight = 16;
    bool FDroppingDown = false;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnSelect;
    TNotifyEvent FOnDropDown;
    TNotifyEvent FOnCloseUp;
    TDrawItemEvent FOnDrawItem;
    TMeasureItemEvent FOnMeasureItem;
};

class TComboBox : public TCustomComboBox {
    KELVOR_PUBLISHED(TComboBox)

public:
    using TCustomComboBox::TCustomComboBox;
    AnsiString ClassName() const override { return "TComboBox"; }
};
