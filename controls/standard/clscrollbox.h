// The control library's scroll box: the framework's TScrollBox with the library's frame and background.
//
// Scrolling is the framework scroll box's own (HorzScrollBar, VertScrollBar, AutoScroll). The class adds
// a flat border of one of the library's border kinds on a chosen set of sides, switching between an
// inactive kind and an active kind while the box has the focus or the mouse is over it; flat scroll
// bars; a tiled background bitmap, or the shared background of an image form; the visual style's
// "EDIT" frame when themes are active; mouse enter and leave events; and a Unicode hint.
//
//     auto* box = new TClScrollBox(Form);
//     box->SetParent(Form);
//     box->SetAlign(alClient);
//     box->GetVertScrollBar()->SetIncrement(16);
//     picture->SetParent(box);            // larger than the box: the bars appear
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/scrollbox.h"

#include <memory>

class TCustomClImageForm;
class TImgFormChangeLink;

// The look the published properties choose.
struct TClScrollBoxOptions {
    TClFlatBorderOptions Border;
    bool UseBackground = false;
    bool UseXPThemes = true;
    bool operator==(const TClScrollBoxOptions&) const = default;
};

// What the box knows of its window while it runs: the open theme data and whether the mouse is over
// it. Painting reads it.
struct TClScrollBoxState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    bool operator==(const TClScrollBoxState&) const = default;
};

class TClScrollBox : public TScrollBox {
    KELVOR_MESSAGES(TClScrollBox, TScrollBox)
    KELVOR_PUBLISHED(TClScrollBox)

public:
    explicit TClScrollBox(TComponent* AOwner);
    ~TClScrollBox() override;
    AnsiString ClassName() const override { return "TClScrollBox"; }

    // The border kinds while active (focused or under the mouse) and while not.
    TClFlatBorderType GetActiveBorderType() const { return FOptions.Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FOptions.Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    // The tile picture shown behind the contents while UseBackground is set (copied in).
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    bool GetUseBackground() const { return FOptions.UseBackground; }
    void SetUseBackground(bool Value);
    // The sides that carry a border; a change makes the window again.
    TClBorderSides GetBorderSides() const { return FOptions.Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    // A flat border drawn by the box instead of the 3-D client edge (from the next window on).
    bool GetFlat() const { return FOptions.Border.Flat; }
    void SetFlat(bool Value);
    // Flat scroll bars while active too.
    bool GetFlatFocusedScrollBars() const { return FOptions.Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value);
    TColor GetLineBorderActiveColor() const { return FOptions.Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FOptions.Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    // The shared background provider (not owned); the box forgets it when it is destroyed.
    TCustomClImageForm* GetImageForm() const { return FImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    bool GetUseXPThemes() const { return FOptions.UseXPThemes; }
    void SetUseXPThemes(bool Value);
    // The Unicode hint; the framework's ANSI hint holds its packed form.
    const WideString& GetHint() const { return FWideHint; }
    void SetHint(const WideString& Value);
    const TNotifyEvent& GetOnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    const TNotifyEvent& GetOnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }

    // True while the box has the focus or the mouse is over it.
    bool IsActive();
    bool IsThemeApplied() const { return FOptions.UseXPThemes && FState.Theme != nullptr; }
    const TClScrollBoxOptions& GetOptions() const { return FOptions; }
    const TClScrollBoxState& GetState() const { return FState; }
    // Draws the flat border (and flat scroll bars) on DC, a DC of the box's whole window; nothing with a
    // theme (the themed frame is WM_NCPAINT's) or without a DC. Only painting calls it.
    void DrawFlatBorder(HDC DC);
    // Tiles Background over R from R's top-left corner.
    void DrawBackground(HDC DC, const TRect& R);
    // Paints the parent's background and graphic controls under the box into DC.
    void DrawParentControl(HDC DC);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void CreateThemeHandle();
    virtual void FreeThemeHandle();
    virtual WideString GetThemedClassName() { return u"EDIT"; }
    // Fills DC's clip box with Color.
    virtual void DrawThemedBackground(HDC DC);
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    // Paints the box into a DC someone else gave (the framework's PaintTo).
    virtual void DoPaint(HDC DC);

    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCPaint(TMessage& Message);
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);

private:
    void BackgroundChanged(TObject* Sender);
    void ImageFormChange(TObject* Sender);
    // Whether the box draws its own flat frame inside its own non-client area.
    bool FlatFrame() const;
    bool ShowsBackground();
    // The flat border as the box shows it now.
    TClFlatBorderLook BorderLook();

    TClScrollBoxOptions FOptions;
    TClScrollBoxState FState;
    std::unique_ptr<TBitmap> FBackground;
    TCustomClImageForm* FImageForm = nullptr;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    TNotifyEvent FOnMouseEnter;
    TNotifyEvent FOnMouseLeave;
    // Set while DoPaint runs and while it paints the box into its memory copy: a WM_PAINT that carries
    // a DC then paints through the framework instead of coming back into DoPaint.
    bool FPainting = false;
    bool FCopyPainting = false;
    WideString FWideHint;
};
