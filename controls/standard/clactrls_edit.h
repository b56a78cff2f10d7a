// The library's advanced edit and memo: the framework's edit and memo (the layer's "EDIT" window) with
// flat borders whose kind and line colour follow the active state (focused or under the mouse), border
// sides, a tiled picture, the parent or an image form's picture behind the text, mouse enter and leave
// events, a Unicode hint and a switch that lets the control take the dialog keys.
//
// The advanced edit is a one-line multi-line "EDIT" window (so that it can align its text): it keeps
// line breaks out, refusing Enter and Ctrl+Enter with a beep and pasting the clipboard's text without its
// line breaks (the clipboard itself is left as it was).
//
//     auto* edit = new TClAdvancedEdit(Form);
//     edit->SetParent(Form);
//     edit->SetFlat(true);
//     edit->SetInactiveBorderType(fbtColorLineBorder);
//
// Threads: window thread only.
#pragma once

#include "controls/standard/clactrls_common.h"
#include "platform/gui/stdctrls.h"

#include <memory>

class TImgFormChangeLink;

// What the published properties of the advanced edit choose.
struct TClAdvancedEditOptions {
    TClFlatBorderOptions Border;
    TAlignment Alignment = taLeftJustify;
    // The edit also takes Enter and Esc (never Tab).
    bool HandleDialogKeys = false;
    TClAdvancedBackground Background;
    bool UseXPThemes = true;
    // The Unicode hint; the framework's ANSI hint holds its packed form.
    WideString Hint;
    bool operator==(const TClAdvancedEditOptions&) const = default;
};

// What the edit knows while it runs.
struct TClAdvancedEditState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    // The last key down was Ctrl+Enter, Up, Down, Page Up or Page Down: its character is not typed.
    bool SwallowNext = false;
    bool operator==(const TClAdvancedEditState&) const = default;
};

// The edit has nothing to lay out: its window places its text.
using TClAdvancedEditParts =
    TControlParts<TClAdvancedEditOptions, TClAdvancedEditState, TNoPart, TClAdvancedMouseEvents>;

class TCustomClAdvancedEdit;
using TClAdvancedEditBase = TClAdvancedControl<TCustomClAdvancedEdit, TCustomEdit, true>;

class TCustomClAdvancedEdit : public TClAdvancedEditBase {
    KELVOR_MESSAGES(TCustomClAdvancedEdit, TClAdvancedEditBase)

public:
    explicit TCustomClAdvancedEdit(TComponent* AOwner);
    ~TCustomClAdvancedEdit() override;
    AnsiString ClassName() const override { return "TCustomClAdvancedEdit"; }

    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    TAlignment GetAlignment() const { return FParts.Options().Alignment; }
    void SetAlignment(TAlignment Value);
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    virtual void SetFlat(bool Value);
    bool GetHandleDialogKeys() const { return FParts.Options().HandleDialogKeys; }
    void SetHandleDialogKeys(bool Value);
    TCustomClImageForm* GetImageForm() const { return FParts.Options().Background.ImageForm; }
    virtual void SetImageForm(TCustomClImageForm* Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    // Always #0: a password character is refused with a message.
    char GetPasswordChar() const { return 0; }
    void SetPasswordChar(char Value);
    bool GetTransparent() const { return FParts.Options().Background.Transparent; }
    void SetTransparent(bool Value);
    bool GetUseBackground() const { return FParts.Options().Background.UseBackground; }
    void SetUseBackground(bool Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    virtual void SetUseXPThemes(bool Value);
    const WideString& GetHint() const { return FParts.Options().Hint; }
    void SetHint(const WideString& Value);
    const TNotifyEvent& GetOnMouseEnter() const { return FParts.Events().OnMouseEnter.Get(); }
    void SetOnMouseEnter(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseEnter), std::move(Value), "SetOnMouseEnter");
    }
    const TNotifyEvent& GetOnMouseLeave() const { return FParts.Events().OnMouseLeave.Get(); }
    void SetOnMouseLeave(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseLeave), std::move(Value), "SetOnMouseLeave");
    }

    const TClAdvancedEditParts& GetParts() const { return FParts; }
    const TClAdvancedEditOptions& GetOptions() const { return FParts.Options(); }
    const TClAdvancedEditState& GetEditState() const { return FParts.State(); }
    // Focused or under the mouse.
    bool IsActive();
    bool IsThemeApplied() const { return FParts.Options().UseXPThemes && FParts.State().Theme != nullptr; }
    WideString GetThemedClassName() const { return u"EDIT"; }
    // The flat border on DC, a DC of the whole window (only painting calls it).
    void DrawFlatBorder(HDC DC);
    // The tiled picture over R from the client origin.
    void DrawBackground(HDC DC, const TRect& R);
    // The parent's background and graphic controls under the edit.
    void DrawParentControl(HDC DC);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Change() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void FreeThemeHandle() override;
    void CreateThemeHandle() override;
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();

    void WMGetDlgCode(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCPaint(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void WMPaste(TMessage& Message);

    TClAdvancedEditParts FParts{this};

private:
    // After the focus or the mouse came or went: the flat border follows on the next paint.
    void ActivityChanged();
    void BackgroundChanged(TObject* Sender);
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
};

class TClAdvancedEdit : public TCustomClAdvancedEdit {
    KELVOR_PUBLISHED(TClAdvancedEdit)

public:
    using TCustomClAdvancedEdit::TCustomClAdvancedEdit;
    AnsiString ClassName() const override { return "TClAdvancedEdit"; }
};

// ---------------------------------------------------------------------------------------------------

// What the published properties of the advanced memo choose.
struct TClAdvancedMemoOptions {
    TClFlatBorderOptions Border;
    bool HandleDialogKeys = false;
    TClAdvancedBackground Background;
    bool UseXPThemes = true;
    WideString Hint;
    bool operator==(const TClAdvancedMemoOptions&) const = default;
};

struct TClAdvancedMemoState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    bool operator==(const TClAdvancedMemoState&) const = default;
};

using TClAdvancedMemoParts =
    TControlParts<TClAdvancedMemoOptions, TClAdvancedMemoState, TNoPart, TClAdvancedMouseEvents>;

// The framework's memo with the advanced edit's borders and backgrounds, flat scroll bars, and its own
// dialog keys: Esc goes to the form as a dialog key, Enter only when WantReturns or HandleDialogKeys.
class TClAdvancedMemo;
using TClAdvancedMemoBase = TClAdvancedControl<TClAdvancedMemo, TMemo, true>;

class TClAdvancedMemo : public TClAdvancedMemoBase {
    KELVOR_MESSAGES(TClAdvancedMemo, TClAdvancedMemoBase)
    KELVOR_PUBLISHED(TClAdvancedMemo)

public:
    explicit TClAdvancedMemo(TComponent* AOwner);
    ~TClAdvancedMemo() override;
    AnsiString ClassName() const override { return "TClAdvancedMemo"; }

    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    void SetFlat(bool Value);
    bool GetFlatFocusedScrollBars() const { return FParts.Options().Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value);
    bool GetHandleDialogKeys() const { return FParts.Options().HandleDialogKeys; }
    void SetHandleDialogKeys(bool Value);
    TCustomClImageForm* GetImageForm() const { return FParts.Options().Background.ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    bool GetTransparent() const { return FParts.Options().Background.Transparent; }
    void SetTransparent(bool Value);
    bool GetUseBackground() const { return FParts.Options().Background.UseBackground; }
    void SetUseBackground(bool Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    const WideString& GetHint() const { return FParts.Options().Hint; }
    void SetHint(const WideString& Value);
    const TNotifyEvent& GetOnMouseEnter() const { return FParts.Events().OnMouseEnter.Get(); }
    void SetOnMouseEnter(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseEnter), std::move(Value), "SetOnMouseEnter");
    }
    const TNotifyEvent& GetOnMouseLeave() const { return FParts.Events().OnMouseLeave.Get(); }
    void SetOnMouseLeave(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseLeave), std::move(Value), "SetOnMouseLeave");
    }

    const TClAdvancedMemoParts& GetParts() const { return FParts; }
    const TClAdvancedMemoOptions& GetOptions() const { return FParts.Options(); }
    const TClAdvancedMemoState& GetMemoState() const { return FParts.State(); }
    bool IsActive();
    bool IsThemeApplied() const { return FParts.Options().UseXPThemes && FParts.State().Theme != nullptr; }
    WideString GetThemedClassName() const { return u"EDIT"; }
    // The flat border and flat scroll bars on DC, a DC of the whole window (only painting calls it).
    void DrawFlatBorder(HDC DC);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Change() override;
    void FreeThemeHandle() override;
    void CreateThemeHandle() override;
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();

    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMPaint(TWMPaint& Message);
    void WMSetFocus(TMessage& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMKeyDown(TWMKey& Message);
    void WMNCPaint(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);

    TClAdvancedMemoParts FParts{this};

private:
    // The border is made by the memo (WM_NCCALCSIZE) instead of the window's 3-D edge.
    bool FlatFrame() const;
    void ActivityChanged();
    void BackgroundChanged(TObject* Sender);
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
};
