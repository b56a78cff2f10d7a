// The library's own scroll bar: a windowed control that keeps a range, a page and a position, draws
// itself (flat, raised, themed or owner-drawn) and turns mouse, key and wheel input into scroll
// requests, which it reports through OnScroll before it moves. TClScrollBarStyles publishes a bar
// through the control that hosts it (the tree, the edit).
//
// Along the bar (left to right, or top to bottom) lie: the start arrow, the start secondary button
// (with SecondaryButtons), the page area before the thumb, the thumb, the page area after it, the end
// secondary button and the end arrow. One geometry (ButtonLength, GetThumbPos, ThumbLength, PartRect)
// places them; the layout step (before every paint and every hit test) keeps where they lie in the
// parts' Layout, which painting and hit testing read alike.
//
// The bar's fields are its parts (TClScrollBarControlParts): the options the published properties
// choose, the range and the mouse's press, the layout and the events. Setters change them through the
// parts and only invalidate; the bar draws in its paint alone.
//
//     auto* bar = new TClScrollBar(Form);
//     bar->SetParent(Form);
//     bar->SetKind(sbVertical);
//     bar->SetOnScroll([&](TObject*, TClScrollCode Code, int32_t& Pos, bool& DoChange) {
//         // Pos is the position the bar proposes; clearing DoChange keeps the bar where it is.
//     });
//
// Holding a button or a page area repeats it after the keyboard delay, at the keyboard rate; dragging
// the thumb reports escTrack positions and, with ShowTrackHint, shows the position in a hint beside
// the thumb; the release reports escPosition (thumb) or escEndScroll (anything else).
//
// Every bar of the program fills its page areas with one shared 8 by 8 checkerboard pattern; the
// bars hold it together and the last one to go frees it.
#pragma once

#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/scrollbox.h"

#include <array>
#include <functional>
#include <memory>

class TCustomClImageForm;
class TImgFormChangeLink;
class TClHintWindow;
class TTimer;

enum TClScrollBarPart : uint8_t {
    sbpNowhere,
    sbpLeftArrow,
    sbpRightSndArrow,
    sbpRightArrow,
    sbpLeftSndArrow,
    sbpThumb,
    sbpLeftTop,
    sbpRightBottom
};
enum TClScrollCode : uint8_t {
    escLineUp,
    escLineDown,
    escPageUp,
    escPageDown,
    escPosition,
    escTrack,
    escTop,
    escBottom,
    escEndScroll,
    escSndLineUp,
    escSndLineDown
};
enum TClSecButtonsKind : uint8_t { sbkOpposite, sbkPage, sbkCustom };
enum TClScrollThumbMode : uint8_t { etmFixed, etmAuto };

const TTypeInfo* TypeInfo(const TClScrollBarPart*);
const TTypeInfo* TypeInfo(const TClSecButtonsKind*);
const TTypeInfo* TypeInfo(const TClScrollThumbMode*);

using TClScrollEvent =
    std::function<void(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange)>;
using TClScrollHintNeededEvent =
    std::function<void(TObject* Sender, int32_t TrackPosition, WideString& Hint)>;
using TClScrollHitTestEvent =
    std::function<void(TObject* Sender, int32_t X, int32_t Y, TClScrollBarPart& Part, bool& DefaultTest)>;
using TClScrollDrawPartEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part, bool Enabled,
                       bool Focused, bool Pressed, bool& DefaultDraw)>;

namespace Clscrollbar {

// The checkerboard that the bars fill their page areas with (nil while no bar exists), and the number
// of bars that hold it.
TBitmap* BlendPattern();
int32_t BlendPatternUsers();

} // namespace Clscrollbar

// The range, the page and the position, and the step of a line.
struct TClScrollBarRange {
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Page = 14;
    int32_t Position = 0;
    int32_t Step = 1;
    bool operator==(const TClScrollBarRange&) const = default;
};

// The buttons and the thumb the bar shows and their sizes.
struct TClScrollBarButtons {
    TScrollBarKind Kind = sbHorizontal;
    bool SecondaryButtons = false;
    TClSecButtonsKind SecondBtnKind = sbkOpposite;
    bool ShowLeftArrows = true;
    bool ShowRightArrows = true;
    TClScrollThumbMode ThumbMode = etmAuto;
    int32_t ThumbSize = 0;
    int32_t MinThumbSize = 4;
    int32_t ButtonSize = 0;
    bool UseSystemMetrics = false;
    bool NoDisableButtons = false;
    bool AltDisablingArrows = false;
    bool operator==(const TClScrollBarButtons&) const = default;
};

// How the parts are drawn.
struct TClScrollBarLook {
    bool Flat = true;
    bool ActiveFlat = false;
    bool OwnerDraw = false;
    bool BlendBackground = true;
    bool SystemBkColor = true;
    bool ChangeColorsOnScroll = true;
    bool DrawFrames = true;
    bool DrawArrowFrames = true;
    bool ThinFrames = false;
    bool DrawBars = true;
    bool NoSunkenThumb = false;
    uint32_t BarOffset = 2;
    TColor BarColor = clBtnShadow;
    TColor ArrowColor = clBtnText;
    TColor ArrowHotTrackColor = clHighlight;
    bool operator==(const TClScrollBarLook&) const = default;
};

// The track hint and the bar's own hint.
struct TClScrollBarHintOptions {
    bool ShowTrackHint = false;
    bool IsHTML = false;
    WideString WideHint;
    TColor HintColor = clInfoBk;
    TColor HintTextColor = clInfoText;
    bool operator==(const TClScrollBarHintOptions&) const = default;
};

// The bar as part of another control.
struct TClScrollBarHost {
    bool NoScrollMessages = false;
    bool OwnedByControl = false;
    bool operator==(const TClScrollBarHost&) const = default;
};

// A press of the mouse; while the thumb is dragged, where the mouse holds it.
struct TClScrollBarInput {
    int32_t DragThumbPos = 0;
    TClScrollBarPart PressedPart = sbpNowhere;
    TClScrollBarPart HotPart = sbpNowhere;
    bool Pressed = false;
    bool MouseInControl = false;
    int32_t DragOrigin = 0;
    int32_t DragOffset = 0;
    HWND SaveCapture = nullptr;
    bool operator==(const TClScrollBarInput&) const = default;
};

// What the published properties choose: the buttons, the look, the hints, the host and the shared
// background (not owned).
struct TClScrollBarOptions {
    TClScrollBarButtons Buttons;
    TClScrollBarLook Look;
    TClScrollBarHintOptions Hints;
    TClScrollBarHost Host;
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClScrollBarOptions&) const = default;
};

// The range the program sets and the mouse's press.
struct TClScrollBarState {
    TClScrollBarRange Range;
    TClScrollBarInput Input;
    bool operator==(const TClScrollBarState&) const = default;
};

// Where the parts lie in the client area, as the layout step placed them for the client size: the
// button length, the thumb's length and first pixel along the bar, the track between the buttons and
// the rectangle of each part (empty for a part the bar does not show).
struct TClScrollBarLayout {
    TPoint Extent;
    int32_t ButtonLength = 0;
    int32_t ThumbLength = 0;
    int32_t ThumbPos = 0;
    TRect Track;
    std::array<TRect, sbpRightBottom + 1> PartRects{};
    bool operator==(const TClScrollBarLayout&) const = default;
};

// The bar's events.
struct TClScrollBarEvents {
    TEventSlot<TClScrollEvent> OnScroll;
    TEventSlot<TNotifyEvent> OnChange;
    TEventSlot<TClScrollHintNeededEvent> OnScrollHintNeeded;
    TEventSlot<TClScrollHitTestEvent> OnHitTest;
    TEventSlot<TClScrollDrawPartEvent> OnDrawPart;
    bool operator==(const TClScrollBarEvents&) const = default;
};

using TClScrollBarControlParts =
    TControlParts<TClScrollBarOptions, TClScrollBarState, TClScrollBarLayout, TClScrollBarEvents>;

class TCustomClScrollBar : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClScrollBar, TClXPThemedControl)

public:
    explicit TCustomClScrollBar(TComponent* AOwner);
    ~TCustomClScrollBar() override;
    AnsiString ClassName() const override { return "TCustomClScrollBar"; }
    void Loaded() override;

    // ----- The model -----
    TScrollBarKind GetKind() const { return FParts.Options().Buttons.Kind; }
    // Turns the bar; outside loading its width and height swap.
    void SetKind(TScrollBarKind Value);
    int32_t GetMin() const { return FParts.State().Range.Min; }
    void SetMin(int32_t Value);
    int32_t GetMax() const { return FParts.State().Range.Max; }
    void SetMax(int32_t Value);
    int32_t GetPage() const { return FParts.State().Range.Page; }
    // A negative page is ignored; the page may exceed the range.
    void SetPage(int32_t Value);
    int32_t GetPosition() const { return FParts.State().Range.Position; }
    // Clamps the position to Min..Max and reports the value asked for with OnScroll (escPosition).
    void SetPosition(int32_t Value);
    int32_t GetStep() const { return FParts.State().Range.Step; }
    void SetStep(int32_t Value);

    // ----- Buttons and thumb -----
    bool GetSecondaryButtons() const { return FParts.Options().Buttons.SecondaryButtons; }
    void SetSecondaryButtons(bool Value);
    TClSecButtonsKind GetSecondBtnKind() const { return FParts.Options().Buttons.SecondBtnKind; }
    void SetSecondBtnKind(TClSecButtonsKind Value);
    bool GetShowLeftArrows() const { return FParts.Options().Buttons.ShowLeftArrows; }
    void SetShowLeftArrows(bool Value);
    bool GetShowRightArrows() const { return FParts.Options().Buttons.ShowRightArrows; }
    void SetShowRightArrows(bool Value);
    TClScrollThumbMode GetThumbMode() const { return FParts.Options().Buttons.ThumbMode; }
    void SetThumbMode(TClScrollThumbMode Value);
    // The fixed thumb length in effect (the system's with UseSystemMetrics in etmFixed).
    int32_t GetThumbSize() const;
    void SetThumbSize(int32_t Value);
    int32_t GetMinThumbSize() const { return FParts.Options().Buttons.MinThumbSize; }
    void SetMinThumbSize(int32_t Value);
    // The button length in effect (shared out when the bar is shorter than its buttons).
    int32_t GetButtonSize() const { return ButtonLength(); }
    void SetButtonSize(int32_t Value);
    // Button length, thickness and fixed thumb length from the system (or the theme).
    bool GetUseSystemMetrics() const { return FParts.Options().Buttons.UseSystemMetrics; }
    void SetUseSystemMetrics(bool Value);
    bool GetNoDisableButtons() const { return FParts.Options().Buttons.NoDisableButtons; }
    void SetNoDisableButtons(bool Value);
    // The end buttons disable once the last page shows instead of at Max.
    bool GetAltDisablingArrows() const { return FParts.Options().Buttons.AltDisablingArrows; }
    void SetAltDisablingArrows(bool Value);

    // ----- Hints -----
    bool GetShowTrackHint() const { return FParts.Options().Hints.ShowTrackHint; }
    void SetShowTrackHint(bool Value);
    bool GetIsHTML() const { return FParts.Options().Hints.IsHTML; }
    void SetIsHTML(bool Value);
    // The Unicode hint; the framework's hint holds its packed form.
    const WideString& GetHint() const { return FParts.Options().Hints.WideHint; }
    void SetHint(const WideString& Value);
    TColor GetHintColor() const { return FParts.Options().Hints.HintColor; }
    void SetHintColor(TColor Value);
    TColor GetHintTextColor() const { return FParts.Options().Hints.HintTextColor; }
    void SetHintTextColor(TColor Value);

    // ----- Look -----
    bool GetFlat() const { return FParts.Options().Look.Flat; }
    void SetFlat(bool Value);
    bool GetActiveFlat() const { return FParts.Options().Look.ActiveFlat; }
    void SetActiveFlat(bool Value);
    bool GetOwnerDraw() const { return FParts.Options().Look.OwnerDraw; }
    void SetOwnerDraw(bool Value);
    bool GetBlendBackground() const { return FParts.Options().Look.BlendBackground; }
    void SetBlendBackground(bool Value);
    bool GetSystemBkColor() const { return FParts.Options().Look.SystemBkColor; }
    void SetSystemBkColor(bool Value);
    bool GetChangeColorsOnScroll() const { return FParts.Options().Look.ChangeColorsOnScroll; }
    void SetChangeColorsOnScroll(bool Value);
    bool GetDrawFrames() const { return FParts.Options().Look.DrawFrames; }
    // Off also turns DrawArrowFrames off.
    void SetDrawFrames(bool Value);
    bool GetDrawArrowFrames() const { return FParts.Options().Look.DrawArrowFrames; }
    void SetDrawArrowFrames(bool Value);
    bool GetThinFrames() const { return FParts.Options().Look.ThinFrames; }
    void SetThinFrames(bool Value);
    bool GetDrawBars() const { return FParts.Options().Look.DrawBars; }
    void SetDrawBars(bool Value);
    bool GetNoSunkenThumb() const { return FParts.Options().Look.NoSunkenThumb; }
    void SetNoSunkenThumb(bool Value);
    uint32_t GetBarOffset() const { return FParts.Options().Look.BarOffset; }
    void SetBarOffset(uint32_t Value);
    TColor GetBarColor() const { return FParts.Options().Look.BarColor; }
    void SetBarColor(TColor Value);
    TColor GetArrowColor() const { return FParts.Options().Look.ArrowColor; }
    void SetArrowColor(TColor Value);
    TColor GetArrowHotTrackColor() const { return FParts.Options().Look.ArrowHotTrackColor; }
    void SetArrowHotTrackColor(TColor Value);
    // The shared background shown through the page areas and the unframed buttons (not owned).
    TCustomClImageForm* GetImageForm() const { return FParts.Options().ImageForm; }
    virtual void SetImageForm(TCustomClImageForm* Value);

    // ----- The host -----
    // The bar sends no WM_HSCROLL / WM_VSCROLL to its parent while its thumb is dragged (its host
    // listens to OnScroll instead).
    bool GetNoScrollMessages() const { return FParts.Options().Host.NoScrollMessages; }
    void SetNoScrollMessages(bool Value);
    // The bar belongs to another control, which places and shows it.
    bool GetOwnedByControl() const { return FParts.Options().Host.OwnedByControl; }
    void SetOwnedByControl(bool Value);
    bool GetIsDesigning() const { return ComponentState().Contains(csDesigning); }
    // Switches design mode for the bar and the components it owns.
    void SetIsDesigning(bool Value);

    // ----- Operations -----
    // Takes the parts of Info that its mask names (see SBM_SETSCROLLINFO); returns the position after.
    int32_t SetScrollInfo(const SCROLLINFO& Info, bool Redraw);
    // Fills the parts of Info that its mask asks for; false for a structure of the wrong size.
    bool GetScrollInfo(SCROLLINFO& Info) const;
    // Ends a press from outside, as releasing the mouse would.
    void EndScroll();
    // The part under a client point (OnHitTest may answer instead).
    TClScrollBarPart GetHitTest(int32_t X, int32_t Y);
    // Shows the track hint for a position, its bottom-right corner just above and left of the client
    // point (X, Y).
    void ShowHintAt(int32_t APosition, int32_t X, int32_t Y);

    // ----- Geometry (client pixels along the bar) -----
    // Buttons at the start and at the end.
    int32_t StartButtons() const;
    int32_t EndButtons() const;
    int32_t ButtonLength() const;
    int32_t TrackLength() const;
    int32_t ThumbLength() const;
    int32_t GetAutoThumbSize() const;
    // The thumb's first pixel from the bar's start.
    int32_t GetThumbPos() const {
        return ThumbDragged() ? FParts.State().Input.DragThumbPos : ThumbPosOfPosition();
    }
    // The rectangle of a part as it is drawn (empty for a part the bar does not show).
    TRect PartRect(TClScrollBarPart Part) const { return Measure().PartRects[Part]; }
    // The start buttons can move the position; the end buttons can.
    bool LeftBtnsEnabled() const;
    bool RightBtnsEnabled() const;

    // ----- State, in named parts -----
    const TClScrollBarControlParts& GetParts() const { return FParts; }
    const TClScrollBarRange& GetRange() const { return FParts.State().Range; }
    const TClScrollBarLook& GetLook() const { return FParts.Options().Look; }
    const TClScrollBarInput& GetInput() const { return FParts.State().Input; }

    // ----- Input state -----
    TClScrollBarPart GetPressedPart() const { return FParts.State().Input.PressedPart; }
    TClScrollBarPart GetHotPart() const { return FParts.State().Input.HotPart; }
    bool GetPressed() const { return FParts.State().Input.Pressed; }
    bool GetMouseInControl() const { return FParts.State().Input.MouseInControl; }
    TTimer* GetScrollTimer() const { return FScrollTimer.get(); }
    TClHintWindow* GetHintWindow() const { return FHintWnd.get(); }

    const TClScrollEvent& GetOnScroll() const { return FParts.Events().OnScroll.Get(); }
    void SetOnScroll(TClScrollEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnScroll), std::move(Value), "SetOnScroll");
    }
    const TNotifyEvent& GetOnChange() const { return FParts.Events().OnChange.Get(); }
    void SetOnChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(Value), "SetOnChange");
    }
    const TClScrollHintNeededEvent& GetOnScrollHintNeeded() const {
        return FParts.Events().OnScrollHintNeeded.Get();
    }
    void SetOnScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnScrollHintNeeded), std::move(Value), "SetOnScrollHintNeeded");
    }
    const TClScrollHitTestEvent& GetOnHitTest() const { return FParts.Events().OnHitTest.Get(); }
    void SetOnHitTest(TClScrollHitTestEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHitTest), std::move(Value), "SetOnHitTest");
    }
    const TClScrollDrawPartEvent& GetOnDrawPart() const { return FParts.Events().OnDrawPart.Get(); }
    void SetOnDrawPart(TClScrollDrawPartEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDrawPart), std::move(Value), "SetOnDrawPart");
    }

protected:
    WideString GetThemedClassName() override { return u"SCROLLBAR"; }
    // The layout step, before every paint.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void Resize() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void TriggerChangeEvent();
    virtual void TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    virtual void TriggerScrollHintNeededEvent(int32_t TrackPosition, WideString& Hint);
    virtual void TriggerHitTestEvent(int32_t X, int32_t Y, TClScrollBarPart& Part, bool& DefaultTest);
    bool IsLoading() const;

    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMMouseWheel(TMessage& Message);
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void WMSysColorChange(TMessage& Message);
    void SBMSetScrollInfo(TMessage& Message);
    void SBMGetScrollInfo(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);

private:
    // The client area's width and height; the bar's length and thickness in client pixels.
    TPoint ClientExtent() const;
    int32_t Length() const;
    int32_t Thickness() const;
    int32_t NominalButtonSize() const;
    int32_t FixedThumbSize() const;
    // Where the parts lie now: the thumb where the mouse holds it while it is dragged, elsewhere where
    // the position puts it. The layout step keeps it in Layout; paint and hit testing read it there.
    TClScrollBarLayout Measure() const;
    // The thumb's first pixel for the position.
    int32_t ThumbPosOfPosition() const;
    // The position that the thumb's place stands for.
    int32_t UpdateThumbPos() const;
    void EnsureLayout();
    bool ThumbDragged() const {
        return FParts.State().Input.Pressed && FParts.State().Input.PressedPart == sbpThumb;
    }
    // A rectangle from A to B along the bar, the whole thickness across.
    TRect Along(int32_t A, int32_t B) const;
    // The bar paints again with the next paint (when it has a window); InvalidateTrack only the part
    // between the buttons, where the thumb moves. Both are marked as What.
    void InvalidateBar(const char* What);
    void InvalidateTrack(const char* What);
    // The mouse's press becomes Value, marked as What; Change says what is invalidated.
    bool ChangeInput(const TClScrollBarInput& Value, const char* What, TPartChange Change = pcPaint) {
        return FParts.Set(KELVOR_PART(State.Input), Value, What, Change);
    }
    // The system's (or the theme's) button length and thickness, marked as What.
    void ApplySystemMetrics(const char* What);
    void ImageFormChange(TObject* Sender);
    // The proposal of a press of Part (or a repeat): its code and position; false when the part
    // proposes nothing.
    bool ProposeFor(TClScrollBarPart Part, TClScrollCode& Code, int32_t& NewPos, bool Repeat) const;
    // OnScroll with Code and Pos; true when the handler left DoChange set (Pos holds its answer).
    bool Scroll(TClScrollCode Code, int32_t& Pos);
    void PressAt(int32_t X, int32_t Y);
    void MoveTo(int32_t X, int32_t Y);
    void Release();
    void ScrollTimerTick(TObject* Sender);
    void GiveCaptureBack();
    // The coordinate of a client point along the bar.
    int32_t AlongOf(int32_t X, int32_t Y) const {
        return FParts.Options().Buttons.Kind == sbHorizontal ? X : Y;
    }
    void ShowTrackHintFor(int32_t Position);
    // Painting (clscrollbar_paint.cpp).
    void PaintButtons(TCanvas* Canvas, bool Transparent);
    void PaintTrack(TCanvas* Canvas, bool Transparent);
    void FillBackground(TCanvas* Canvas, const TRect& R, bool Transparent);
    bool DrawPart(TCanvas* Canvas, const TRect& R, TClScrollBarPart Part, bool Enabled, bool Focused,
                  bool Pressed);
    // Whether a part looks pressed or hot.
    bool PartPressed(TClScrollBarPart Part) const {
        return FParts.State().Input.PressedPart == Part && FParts.State().Input.HotPart == Part;
    }
    bool PartHot(TClScrollBarPart Part) const {
        return !FParts.State().Input.Pressed && FParts.State().Input.MouseInControl &&
               FParts.State().Input.HotPart == Part;
    }
    TColor ShadowColor() const;
    TColor LighterColor() const;
    // The shared pattern from the bar's colours (only by the bar that keeps it up to date).
    void RebuildBackground();

    TClScrollBarControlParts FParts{this};
    // The link through which the shared background reports its changes.
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    // The timer that repeats a held button and the track hint.
    std::unique_ptr<TTimer> FScrollTimer;
    std::unique_ptr<TClHintWindow> FHintWnd;
};

class TClScrollBar : public TCustomClScrollBar {
    KELVOR_PUBLISHED(TClScrollBar)

public:
    using TCustomClScrollBar::TCustomClScrollBar;
    AnsiString ClassName() const override { return "TClScrollBar"; }
};

// A bar as its host publishes it: every property reads and writes the bar's (the host's form stores
// them under HorzScrollBarStyles, VertScrollBarStyles). OnChange tells the host that the bar's
// thickness may have changed, so that it lays its pieces out again.
class TClScrollBarStyles : public TPersistent {
    KELVOR_PUBLISHED(TClScrollBarStyles)

public:
    // Both must be given (Exception "No scrollbar specified when attempting to create
    // TClScrollBarStyles instance" otherwise); AControl's loading state decides how Width is taken.
    TClScrollBarStyles(TCustomClScrollBar* AScrollBar, TControl* AControl);
    AnsiString ClassName() const override { return "TClScrollBarStyles"; }
    // From another styles object: the look and the thumb (not the sizes, colours but Color, frames,
    // ImageForm or UseXPThemes).
    void Assign(TPersistent* Source) override;

    TCustomClScrollBar* GetScrollBar() const { return FScrollBar; }
    // The bar's thickness: its height when horizontal, its width when vertical. Set at run time on a
    // bar that uses system metrics, the system's thickness stays.
    int32_t GetWidth() const;
    void SetWidth(int32_t Value);
    bool GetUseSystemMetrics() const { return FScrollBar->GetUseSystemMetrics(); }
    void SetUseSystemMetrics(bool Value);

    bool GetActiveFlat() const { return FScrollBar->GetActiveFlat(); }
    void SetActiveFlat(bool Value) { FScrollBar->SetActiveFlat(Value); }
    bool GetBlendBackground() const { return FScrollBar->GetBlendBackground(); }
    void SetBlendBackground(bool Value) { FScrollBar->SetBlendBackground(Value); }
    TColor GetColor() const { return FScrollBar->GetColor(); }
    void SetColor(TColor Value) { FScrollBar->SetColor(Value); }
    bool GetFlat() const { return FScrollBar->GetFlat(); }
    void SetFlat(bool Value) { FScrollBar->SetFlat(Value); }
    int32_t GetMinThumbSize() const { return FScrollBar->GetMinThumbSize(); }
    void SetMinThumbSize(int32_t Value) { FScrollBar->SetMinThumbSize(Value); }
    bool GetNoDisableButtons() const { return FScrollBar->GetNoDisableButtons(); }
    void SetNoDisableButtons(bool Value) { FScrollBar->SetNoDisableButtons(Value); }
    bool GetNoSunkenThumb() const { return FScrollBar->GetNoSunkenThumb(); }
    void SetNoSunkenThumb(bool Value) { FScrollBar->SetNoSunkenThumb(Value); }
    bool GetOwnerDraw() const { return FScrollBar->GetOwnerDraw(); }
    void SetOwnerDraw(bool Value) { FScrollBar->SetOwnerDraw(Value); }
    bool GetSecondaryButtons() const { return FScrollBar->GetSecondaryButtons(); }
    void SetSecondaryButtons(bool Value) { FScrollBar->SetSecondaryButtons(Value); }
    TClSecButtonsKind GetSecondBtnKind() const { return FScrollBar->GetSecondBtnKind(); }
    void SetSecondBtnKind(TClSecButtonsKind Value) { FScrollBar->SetSecondBtnKind(Value); }
    bool GetShowLeftArrows() const { return FScrollBar->GetShowLeftArrows(); }
    void SetShowLeftArrows(bool Value) { FScrollBar->SetShowLeftArrows(Value); }
    bool GetShowRightArrows() const { return FScrollBar->GetShowRightArrows(); }
    void SetShowRightArrows(bool Value) { FScrollBar->SetShowRightArrows(Value); }
    bool GetShowTrackHint() const { return FScrollBar->GetShowTrackHint(); }
    void SetShowTrackHint(bool Value) { FScrollBar->SetShowTrackHint(Value); }
    TClScrollThumbMode GetThumbMode() const { return FScrollBar->GetThumbMode(); }
    void SetThumbMode(TClScrollThumbMode Value) { FScrollBar->SetThumbMode(Value); }
    int32_t GetThumbSize() const { return FScrollBar->GetThumbSize(); }
    void SetThumbSize(int32_t Value) { FScrollBar->SetThumbSize(Value); }
    int32_t GetButtonSize() const { return FScrollBar->GetButtonSize(); }
    void SetButtonSize(int32_t Value) { FScrollBar->SetButtonSize(Value); }
    TColor GetArrowColor() const { return FScrollBar->GetArrowColor(); }
    void SetArrowColor(TColor Value) { FScrollBar->SetArrowColor(Value); }
    TColor GetArrowHotTrackColor() const { return FScrollBar->GetArrowHotTrackColor(); }
    void SetArrowHotTrackColor(TColor Value) { FScrollBar->SetArrowHotTrackColor(Value); }
    bool GetDrawFrames() const { return FScrollBar->GetDrawFrames(); }
    void SetDrawFrames(bool Value) { FScrollBar->SetDrawFrames(Value); }
    bool GetDrawArrowFrames() const { return FScrollBar->GetDrawArrowFrames(); }
    void SetDrawArrowFrames(bool Value) { FScrollBar->SetDrawArrowFrames(Value); }
    bool GetDrawBars() const { return FScrollBar->GetDrawBars(); }
    void SetDrawBars(bool Value) { FScrollBar->SetDrawBars(Value); }
    uint32_t GetBarOffset() const { return FScrollBar->GetBarOffset(); }
    void SetBarOffset(uint32_t Value) { FScrollBar->SetBarOffset(Value); }
    TColor GetBarColor() const { return FScrollBar->GetBarColor(); }
    void SetBarColor(TColor Value) { FScrollBar->SetBarColor(Value); }
    bool GetThinFrames() const { return FScrollBar->GetThinFrames(); }
    void SetThinFrames(bool Value) { FScrollBar->SetThinFrames(Value); }
    TColor GetHintColor() const { return FScrollBar->GetHintColor(); }
    void SetHintColor(TColor Value) { FScrollBar->SetHintColor(Value); }
    TColor GetHintTextColor() const { return FScrollBar->GetHintTextColor(); }
    void SetHintTextColor(TColor Value) { FScrollBar->SetHintTextColor(Value); }
    bool GetSystemBkColor() const { return FScrollBar->GetSystemBkColor(); }
    void SetSystemBkColor(bool Value) { FScrollBar->SetSystemBkColor(Value); }
    TCustomClImageForm* GetImageForm() const { return FScrollBar->GetImageForm(); }
    void SetImageForm(TCustomClImageForm* Value) { FScrollBar->SetImageForm(Value); }
    bool GetUseXPThemes() const { return FScrollBar->GetUseXPThemes(); }
    void SetUseXPThemes(bool Value) { FScrollBar->SetUseXPThemes(Value); }

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed() {
        if (FOnChange) FOnChange(this);
    }
    TCustomClScrollBar* FScrollBar;
    TControl* FControl;
    TNotifyEvent FOnChange;
};
