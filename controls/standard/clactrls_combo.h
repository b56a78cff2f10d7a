// The library's advanced combo box: the framework's combo box (the layer's "COMBOBOX" window) with a
// frame and drop-down button of its own (flat border kinds with active and inactive line colours; flat,
// thin or transparent buttons), message events on its edit and list windows (which it subclasses when
// the combo announces them), flat scroll bars and a horizontal extent in the list, completion of typed
// text from the items, a drop-down width, a dialog-key switch and a Unicode hint.
//
//     auto* combo = new TClAdvancedComboBox(Form);
//     combo->SetParent(Form);
//     combo->SetAutoCompletion(true);
//     combo->GetItems()->Add("apricot");
//
// Threads: window thread only.
#pragma once

#include "controls/standard/clactrls_common.h"
#include "platform/gui/stdctrls.h"

#include <map>
#include <memory>

// What the published properties of the advanced combo box choose.
struct TClAdvancedComboOptions {
    // The border kinds, Flat and the line colours (the sides are always all four).
    TClFlatBorderOptions Border;
    // Width of the dropped list (0: the control's width; a value below the width changes nothing).
    int32_t DropDownWidth = 0;
    bool AutoCompletion = false;
    bool HorizontalScroll = false;
    // The button: a plain frame while closed / no frame, on the control's colour / a thin frame.
    bool BtnFlat = false;
    bool BtnTransparent = false;
    bool BtnThinFrame = true;
    bool UseXPThemes = true;
    bool HandleDialogKeys = false;
    WideString Hint;
    bool operator==(const TClAdvancedComboOptions&) const = default;
};

// What the combo knows while it runs: its subclassed windows and their own procedures, the list's thumbs
// and its extent.
struct TClAdvancedComboState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    HWND ListWnd = nullptr;
    HWND EditWnd = nullptr;
    WNDPROC ListDefProc = nullptr;
    WNDPROC EditDefProc = nullptr;
    bool ListHTracking = false;
    bool ListVTracking = false;
    int32_t WidestItem = 0;
    bool operator==(const TClAdvancedComboState&) const = default;
};

// The message events of the edit and list windows.
struct TClAdvancedComboEvents {
    TEventSlot<TWndMethod> OnListMessage;
    TEventSlot<TWndMethod> OnEditMessage;
    bool operator==(const TClAdvancedComboEvents&) const = default;
};

// The combo's window places its parts: it has nothing to lay out.
using TClAdvancedComboParts =
    TControlParts<TClAdvancedComboOptions, TClAdvancedComboState, TNoPart, TClAdvancedComboEvents>;

class TCustomClAdvancedComboBox : public TCustomComboBox {
    KELVOR_MESSAGES(TCustomClAdvancedComboBox, TCustomComboBox)

public:
    explicit TCustomClAdvancedComboBox(TComponent* AOwner);
    ~TCustomClAdvancedComboBox() override;
    AnsiString ClassName() const override { return "TCustomClAdvancedComboBox"; }

    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    void SetFlat(bool Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    int32_t GetDropDownWidth() const { return FParts.Options().DropDownWidth; }
    void SetDropDownWidth(int32_t Value);
    bool GetAutoCompletion() const { return FParts.Options().AutoCompletion; }
    void SetAutoCompletion(bool Value);
    bool GetHorizontalScroll() const { return FParts.Options().HorizontalScroll; }
    void SetHorizontalScroll(bool Value);
    bool GetBtnFlat() const { return FParts.Options().BtnFlat; }
    void SetBtnFlat(bool Value);
    bool GetBtnTransparent() const { return FParts.Options().BtnTransparent; }
    void SetBtnTransparent(bool Value);
    bool GetBtnThinFrame() const { return FParts.Options().BtnThinFrame; }
    void SetBtnThinFrame(bool Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    bool GetHandleDialogKeys() const { return FParts.Options().HandleDialogKeys; }
    void SetHandleDialogKeys(bool Value);
    const WideString& GetHint() const { return FParts.Options().Hint; }
    void SetHint(const WideString& Value);
    // Every message of the drop-down list window / of the edit window (see the class's notes for the
    // few that do not pass by).
    const TWndMethod& GetOnListMessage() const { return FParts.Events().OnListMessage.Get(); }
    void SetOnListMessage(TWndMethod Value) {
        FParts.Set(KELVOR_PART(Events.OnListMessage), std::move(Value), "SetOnListMessage");
    }
    const TWndMethod& GetOnEditMessage() const { return FParts.Events().OnEditMessage.Get(); }
    void SetOnEditMessage(TWndMethod Value) {
        FParts.Set(KELVOR_PART(Events.OnEditMessage), std::move(Value), "SetOnEditMessage");
    }

    const TClAdvancedComboParts& GetParts() const { return FParts; }
    const TClAdvancedComboOptions& GetOptions() const { return FParts.Options(); }
    const TClAdvancedComboState& GetComboState() const { return FParts.State(); }
    // The combo or its edit has the focus.
    bool IsFocused();
    bool IsThemeApplied() const { return FParts.Options().UseXPThemes && FParts.State().Theme != nullptr; }
    WideString GetThemedClassName() const { return u"EDIT"; }
    // The frame (and the button when DrawButton) on DC, a DC of the combo's window (only painting calls
    // it).
    void DrawFlatBorder(HDC DC, bool DrawButton);
    // Schedules the frame for the next paint.
    void UpdateFrame();
    // Completes the typed text with the first item that begins with it, the completed part selected.
    void DoAutoComplete();
    void ResetHorizontalExtent();
    void SetHorizontalExtent();

    // The window procedures of the subclassed list and edit.
    virtual void ListWndProc(TMessage& Message);
    virtual void EditWndProc(TMessage& Message);
    virtual int32_t GetItemWidth(int32_t Index);
    virtual void FreeThemeHandle();
    virtual void CreateThemeHandle();
    // The text auto-completion compares with (the item's own).
    virtual AnsiString GetTextFromItem(int32_t Index);

protected:
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;

    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMPaint(TWMPaint& Message);
    void WMSize(TMessage& Message);
    void CMEnterExit(TMessage& Message);
    void CNCommand(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);
    void CMEnabledChanged(TMessage& Message);

    TClAdvancedComboParts FParts{this};

private:
    // The list's flat bars: drawn in the list's WM_NCPAINT, scheduled when its thumbs move.
    void DrawListScrollBars();
    void ScheduleListFrame();
    // Hands a message of the list or the edit to the program's event.
    void PassToEvent(const TEventSlot<TWndMethod>& Slot, const char* What, TMessage& Message);
    void ForgetEdit();
    void ForgetList();
    // Gives a subclassed child its own procedure back and forgets it.
    void ForgetChild(HWND TClAdvancedComboState::*Wnd, WNDPROC TClAdvancedComboState::*DefProc,
                     std::map<HWND, TCustomClAdvancedComboBox*>& Owners, const char* What);
    std::unique_ptr<TCanvas> FFrameCanvas;
};

class TClAdvancedComboBox : public TCustomClAdvancedComboBox {
    KELVOR_PUBLISHED(TClAdvancedComboBox)

public:
    using TCustomClAdvancedComboBox::TCustomClAdvancedComboBox;
    AnsiString ClassName() const override { return "TClAdvancedComboBox"; }
};
