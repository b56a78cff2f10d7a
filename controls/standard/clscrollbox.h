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
#include "platform/gui/controlparts.h"
#include "platform/gui/scrollbox.h"

#include <memory>

class TCustomClImageForm;
class TImgFormChangeLink;

// What the published properties choose: the look, the shared background provider (not owned) and the
// Unicode hint (the framework's ANSI hint holds its packed form).
struct TClScrollBoxOptions {
    TClFlatBorderOptions Border;
    bool UseBackground = false;
    bool UseXPThemes = true;
    TCustomClImageForm* ImageForm = nullptr;
    WideString Hint;
    bool operator==(const TClScrollBoxOptions&) const = default;
};

// What the box knows of its window while it runs: the open theme data and whether the mouse is over
// it. Painting reads it.
struct TClScrollBoxState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;
    bool operator==(const TClScrollBoxState&) const = default;
};

struct TClScrollBoxEvents {
    TEventSlot<TNotifyEvent> OnMouseEnter;
    TEventSlot<TNotifyEvent> OnMouseLeave;
    bool operator==(const TClScrollBoxEvents&) const = default;
};

// The box lays nothing out: the framework scroll box places its children.
using TClScrollBoxParts = TControlParts<TClScrollBoxOptions, TClScrollBoxState, TNoPart, TClScrollBoxEvents>;

class TClScrollBox : public TScrollBox {
    KELVOR_MESSAGES(TClScrollBox, TScrollBox)
    KELVOR_PUBLISHED(TClScrollBox)

public:
    explicit TClScrollBox(TComponent* AOwner);
    ~TClScrollBox() override;
    AnsiString ClassName() const override { return "TClScrollBox"; }

    // The border kinds while active (focused or under the mouse) and while not.
    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    // The tile picture shown behind the contents while UseBackground is set (copied in).
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    bool GetUseBackground() const { return FParts.Options().UseBackground; }
    void SetUseBackground(bool Value);
    // The sides that carry a border; a change makes the window again.
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    // A flat border drawn by the box instead of the 3-D client edge (from the next window on).
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    void SetFlat(bool Value);
    // Flat scroll bars while active too.
    bool GetFlatFocusedScrollBars() const { return FParts.Options().Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    // The shared background provider (not owned); the box forgets it when it is destroyed.
    TCustomClImageForm* GetImageForm() const { return FParts.Options().ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    // The Unicode hint; the framework's ANSI hint holds its packed form.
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

    // True while the box has the focus or the mouse is over it.
    bool IsActive();
    bool IsThemeApplied() const { return FParts.Options().UseXPThemes && FParts.State().Theme != nullptr; }
    const TClScrollBoxParts& GetParts() const { return FParts; }
    const TClScrollBoxOptions& GetOptions() const { return FParts.Options(); }
    const TClScrollBoxState& GetState() const { return FParts.State(); }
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
    // The focus or the mouse came or went: the frame is repainted when Shows (its look changes).
    void ActivityChanged(const char* What, bool Shows);
    // Whether the box draws its own flat frame inside its own non-client area.
    bool FlatFrame() const;
    bool ShowsBackground();
    // The flat border as the box shows it now.
    TClFlatBorderLook BorderLook();

    TClScrollBoxParts FParts{this};
    // The picture the published Background is copied into.
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    // The paint's own guard, set while DoPaint runs and while it paints the box into its memory copy: a
    // WM_PAINT that carries a DC then paints through the framework instead of coming back into DoPaint.
    struct TPaintNesting {
        bool Painting = false;
        bool CopyPainting = false;
    } FPaintNesting;
};
