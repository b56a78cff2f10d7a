// The library's own scroll bar: a windowed control that keeps a range, a page and a position and
// reports scroll requests through OnScroll before it moves; TClScrollBarStyles publishes a bar through
// the control that hosts it (the tree, the edit).
//
// This is the bar's model: range, page and position with their clamping, the scroll-information
// messages (SBM_SETSCROLLINFO, SBM_GETSCROLLINFO) through which its host drives it, the events and the
// options its host sets. It paints a plain face in its colour; the bar's own drawing, hit testing and
// mouse, key and wheel input are not part of it yet, so it proposes no scrolling by itself.
#pragma once

#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/scrollbox.h"

#include <functional>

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

class TCustomClScrollBar : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClScrollBar, TClXPThemedControl)

public:
    explicit TCustomClScrollBar(TComponent* AOwner);
    ~TCustomClScrollBar() override;
    AnsiString ClassName() const override { return "TCustomClScrollBar"; }
    void Loaded() override { TClXPThemedControl::Loaded(); }

    TScrollBarKind GetKind() const { return FKind; }
    // Turns the bar; outside loading its width and height swap.
    void SetKind(TScrollBarKind Value);
    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t Value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t Value);
    int32_t GetPage() const { return FPage; }
    // A negative page is ignored; the page may exceed the range.
    void SetPage(int32_t Value);
    int32_t GetPosition() const { return FPosition; }
    // Clamps the position to Min..Max and reports it with OnScroll (escPosition).
    void SetPosition(int32_t Value);
    int32_t GetStep() const { return FStep; }
    void SetStep(int32_t Value) { FStep = Value; }
    bool GetSecondaryButtons() const { return FSecondaryButtons; }
    void SetSecondaryButtons(bool Value);
    TClSecButtonsKind GetSecondBtnKind() const { return FSecondBtnKind; }
    void SetSecondBtnKind(TClSecButtonsKind Value);
    bool GetShowTrackHint() const { return FShowTrackHint; }
    void SetShowTrackHint(bool Value) { FShowTrackHint = Value; }
    bool GetIsHTML() const { return FIsHTML; }
    void SetIsHTML(bool Value) { FIsHTML = Value; }
    bool GetAltDisablingArrows() const { return FAltDisablingArrows; }
    void SetAltDisablingArrows(bool Value);
    // The bar sends no WM_HSCROLL / WM_VSCROLL to its parent while its thumb is dragged (its host
    // listens to OnScroll instead).
    bool GetNoScrollMessages() const { return FNoScrollMessages; }
    void SetNoScrollMessages(bool Value) { FNoScrollMessages = Value; }
    // The bar belongs to another control, which places and shows it.
    bool GetOwnedByControl() const { return FOwnedByControl; }
    void SetOwnedByControl(bool Value) { FOwnedByControl = Value; }

    // Takes the parts of Info that its mask names (see SBM_SETSCROLLINFO); returns the position after.
    int32_t SetScrollInfo(const SCROLLINFO& Info, bool Redraw);
    // Fills the parts of Info that its mask asks for; false for a structure of the wrong size.
    bool GetScrollInfo(SCROLLINFO& Info) const;
    // Ends a press from outside, as releasing the mouse would.
    void EndScroll();

    const TClScrollEvent& GetOnScroll() const { return FOnScroll; }
    void SetOnScroll(TClScrollEvent Value) { FOnScroll = std::move(Value); }
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TClScrollHintNeededEvent& GetOnScrollHintNeeded() const { return FOnScrollHintNeeded; }
    void SetOnScrollHintNeeded(TClScrollHintNeededEvent Value) { FOnScrollHintNeeded = std::move(Value); }
    const TClScrollHitTestEvent& GetOnHitTest() const { return FOnHitTest; }
    void SetOnHitTest(TClScrollHitTestEvent Value) { FOnHitTest = std::move(Value); }
    const TClScrollDrawPartEvent& GetOnDrawPart() const { return FOnDrawPart; }
    void SetOnDrawPart(TClScrollDrawPartEvent Value) { FOnDrawPart = std::move(Value); }

protected:
    WideString GetThemedClassName() override { return u"SCROLLBAR"; }
    void Paint() override;
    virtual void TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    virtual void TriggerChangeEvent();
    bool IsLoading() const { return ComponentState().Contains(csLoading); }
    void Changed();

    void SBMSetScrollInfo(TMessage& Message);
    void SBMGetScrollInfo(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);

private:
    TScrollBarKind FKind = sbHorizontal;
    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPage = 14;
    int32_t FPosition = 0;
    int32_t FStep = 1;
    bool FSecondaryButtons = false;
    TClSecButtonsKind FSecondBtnKind = sbkOpposite;
    bool FShowTrackHint = false;
    bool FIsHTML = false;
    bool FAltDisablingArrows = false;
    bool FNoScrollMessages = false;
    bool FOwnedByControl = false;
    TClScrollEvent FOnScroll;
    TNotifyEvent FOnChange;
    TClScrollHintNeededEvent FOnScrollHintNeeded;
    TClScrollHitTestEvent FOnHitTest;
    TClScrollDrawPartEvent FOnDrawPart;
};

class TClScrollBar : public TCustomClScrollBar {
    KELVOR_PUBLISHED(TClScrollBar)

public:
    using TCustomClScrollBar::TCustomClScrollBar;
    AnsiString ClassName() const override { return "TClScrollBar"; }
};

// A bar as its host publishes it: the bar's settings under the host's property (HorzScrollBarStyles,
// VertScrollBarStyles). Every change raises OnChange, so the host can lay its pieces out again.
class TClScrollBarStyles : public TPersistent {
    KELVOR_PUBLISHED(TClScrollBarStyles)

public:
    explicit TClScrollBarStyles(TCustomClScrollBar* ScrollBar) : FScrollBar(ScrollBar) {}
    AnsiString ClassName() const override { return "TClScrollBarStyles"; }
    void Assign(TPersistent* Source) override;

    TCustomClScrollBar* GetScrollBar() const { return FScrollBar; }
    // The bar's thickness: its height when horizontal, its width when vertical.
    int32_t GetWidth() const;
    void SetWidth(int32_t Value);
    bool GetShowTrackHint() const { return FScrollBar->GetShowTrackHint(); }
    void SetShowTrackHint(bool Value);
    bool GetSecondaryButtons() const { return FScrollBar->GetSecondaryButtons(); }
    void SetSecondaryButtons(bool Value);
    TClSecButtonsKind GetSecondBtnKind() const { return FScrollBar->GetSecondBtnKind(); }
    void SetSecondBtnKind(TClSecButtonsKind Value);

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed() {
        if (FOnChange) FOnChange(this);
    }
    TCustomClScrollBar* FScrollBar;
    TNotifyEvent FOnChange;
};
