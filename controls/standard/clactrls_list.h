// The library's advanced list box: the framework's list box (its items kept by the layer's "LISTBOX"
// window) drawn by the box itself, also in the standard style: selection colours or a selected font,
// inverted or transparent selection, a tiled picture, the parent or an image form's picture behind the
// rows, line hints for rows wider than the box, a horizontal extent kept equal to the widest row, flat
// borders with flat scroll bars, and a Unicode hint.
//
//     auto* list = new TClAdvancedListBox(Form);
//     list->SetParent(Form);
//     list->SetSelectedColor(clNavy);
//     list->GetItems()->Add("first");
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clvclutils.h"
#include "controls/standard/clactrls_common.h"
#include "controls/standard/cllistbox.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <memory>

namespace Clactrls {
// Posted to the box to free a hidden line-hint window once the window's own message has returned.
constexpr UINT CM_RELEASELISTHINT = CM_BASE + 0x201;
} // namespace Clactrls

class TImgFormChangeLink;

// The line-hint window of the advanced list box (a class of its own so that line hints can be told
// apart).
class TListBoxHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
    AnsiString ClassName() const override { return "TListBoxHintWindow"; }
};

// What the published properties of the advanced list box choose.
struct TClAdvancedListOptions {
    TClFlatBorderOptions Border;
    TClAdvancedBackground Background;
    bool InvertSelection = false;
    TColor SelectedColor = clHighlight;
    bool TransparentSelection = false;
    bool ShowLineHint = false;
    // The box's own copy of the style (the framework's follows it).
    TListBoxStyle Style = lbStandard;
    bool HorizontalScroll = false;
    bool UseXPThemes = true;
    WideString Hint;
    bool operator==(const TClAdvancedListOptions&) const = default;
};

// What the box knows while it runs.
struct TClAdvancedListState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    bool VTracking = false;
    bool HTracking = false;
    int32_t WidestRow = 0;
    bool operator==(const TClAdvancedListState&) const = default;
};

// The framework's list box draws its rows as its window asks: the box has nothing to lay out.
using TClAdvancedListParts = TControlParts<TClAdvancedListOptions, TClAdvancedListState>;

class TClAdvancedListBox;
using TClAdvancedListBase = TClAdvancedControl<TClAdvancedListBox, TListBox, false>;

class TClAdvancedListBox : public TClAdvancedListBase {
    KELVOR_MESSAGES(TClAdvancedListBox, TClAdvancedListBase)
    KELVOR_PUBLISHED(TClAdvancedListBox)

public:
    explicit TClAdvancedListBox(TComponent* AOwner);
    ~TClAdvancedListBox() override;
    AnsiString ClassName() const override { return "TClAdvancedListBox"; }

    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value) { FListWindow.SetActiveBorderType(Value); }
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value) { FListWindow.SetInactiveBorderType(Value); }
    TBitmap* GetBackgroundBitmap() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value) { FListWindow.SetBorderSides(Value); }
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    void SetFlat(bool Value) { FListWindow.SetFlat(Value); }
    bool GetFlatFocusedScrollBars() const { return FParts.Options().Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value) { FListWindow.SetFlatFocusedScrollBars(Value); }
    bool GetHorizontalScroll() const { return FParts.Options().HorizontalScroll; }
    void SetHorizontalScroll(bool Value) { FListWindow.SetHorizontalScroll(Value); }
    TCustomClImageForm* GetImageForm() const { return FParts.Options().Background.ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    bool GetInvertSelection() const { return FParts.Options().InvertSelection; }
    void SetInvertSelection(bool Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value) { FListWindow.SetLineBorderColor(true, Value); }
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value) { FListWindow.SetLineBorderColor(false, Value); }
    TColor GetSelectedColor() const { return FParts.Options().SelectedColor; }
    void SetSelectedColor(TColor Value);
    TFont* GetSelectedFont() const { return FSelectedFont.get(); }
    void SetSelectedFont(TFont* Value);
    bool GetShowLineHint() const { return FParts.Options().ShowLineHint; }
    void SetShowLineHint(bool Value) { FListWindow.SetShowLineHint(Value); }
    TListBoxStyle GetStyle() const { return FParts.Options().Style; }
    void SetStyle(TListBoxStyle Value);
    bool GetTransparent() const { return FParts.Options().Background.Transparent; }
    void SetTransparent(bool Value);
    bool GetTransparentSelection() const { return FParts.Options().TransparentSelection; }
    void SetTransparentSelection(bool Value) { FListWindow.SetTransparentSelection(Value); }
    bool GetUseBackground() const { return FParts.Options().Background.UseBackground; }
    void SetUseBackground(bool Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    const WideString& GetHint() const { return FParts.Options().Hint; }
    void SetHint(const WideString& Value);

    const TClAdvancedListParts& GetParts() const { return FParts; }
    const TClAdvancedListOptions& GetOptions() const { return FParts.Options(); }
    const TClAdvancedListState& GetBoxState() const { return FParts.State(); }
    const TClListBoxLineHint& GetLineHint() const { return FLineHint.State(); }
    bool IsActive() { return FListWindow.IsActive(); }
    bool IsThemeApplied() const { return FListWindow.IsThemeApplied(); }
    WideString GetThemedClassName() const { return u"EDIT"; }

    void CancelLineHint() { FLineHint.Cancel(); }
    // The flat border and bars on DC, a DC of the whole window (only painting calls it).
    void DrawFlatBorder(HDC DC, bool HDragging, bool VDragging);
    void DrawBackground(HDC DC, const TRect& R) { Clvclutils::TileBitmap(DC, GetBackground(), R); }
    void DrawBackgroundEx(HDC DC, const TRect& R, const TRect& ClipRect) {
        Cllistbox::DrawClipped(DC, ClipRect, [&] { DrawBackground(DC, R); });
    }
    void DrawParentControl(HDC DC) { Clvclutils::PaintParentUnder(this, DC); }
    void DrawParentControlEx(HDC DC, const TRect& R) {
        Cllistbox::DrawClipped(DC, R, [&] { DrawParentControl(DC); });
    }
    void ResetHorizontalExtent() { FListWindow.ResetHorizontalExtent(); }
    void SetHorizontalExtent() { FListWindow.SetHorizontalExtent(); }

    // The width of a row's text as it is drawn, with a "W" of slack.
    virtual int32_t GetItemWidth(int32_t Index);
    virtual int32_t GetParentCtlWidth() { return Cllistbox::ImageFormClientSize(GetImageForm()).cx; }
    virtual int32_t GetParentCtlHeight() { return Cllistbox::ImageFormClientSize(GetImageForm()).cy; }
    virtual TPoint RealScreenToClient(TPoint P) {
        return Cllistbox::ImageFormScreenToClient(GetImageForm(), P);
    }
    virtual TBitmap* GetBackground() { return FBackground.get(); }
    virtual TListBoxHintWindow* CreateHintWindow() { return new TListBoxHintWindow(nullptr); }
    void FreeThemeHandle() override;
    void CreateThemeHandle() override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override { FListWindow.WndProc(Message); }
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

    void CMFontChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message) { FListWindow.MouseEnter(Message); }
    void CMMouseLeave(TMessage& Message) { FListWindow.MouseLeave(Message); }
    void CMParentColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message) {
        FListWindow.ParentFontChanged(Message, FSelectedFont.get());
    }
    void WMKillFocus(TMessage& Message) { FListWindow.KillFocus(Message); }
    void WMPaint(TWMPaint& Message);
    void WMSetFocus(TMessage& Message) { FListWindow.SetFocus(Message); }
    void WMVScroll(TWMScroll& Message) { FListWindow.VScroll(Message); }
    void WMHScroll(TWMScroll& Message) { FListWindow.HScroll(Message); }
    void WMNCMouseMove(TMessage& Message) { FListWindow.NCMouseMove(Message); }
    void WMMouseMove(TWMMouse& Message) { FListWindow.MouseMove(Message); }
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCPaint(TMessage& Message);
    // Frees a hidden line-hint window once its own message has returned.
    void CMReleaseListHint(TMessage&) { FLineHint.Release(); }

    TClAdvancedListParts FParts{this};

private:
    bool FlatFrame() const;
    bool ShowsBackground();
    TClFlatBorderLook BorderLook(bool HDragging, bool VDragging);
    void DrawRowBackground(const TRect& Rect);
    THintWindow* ShowLineHintWindow(int32_t Row);

    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TFont> FSelectedFont;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    TClLineHint FLineHint;
    TClListWindow<TClAdvancedListParts> FListWindow;
};
