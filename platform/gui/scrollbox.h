// Kelvor GUI layer: the framework's scrolling containers (their place is the Forms unit there):
// TControlScrollBar, TScrollingWinControl and TScrollBox.
//
// A scrolling control shows its window's standard scroll bars when its contents are larger than its
// client area. With AutoScroll the ranges follow the children (their extent plus Margin); otherwise
// each bar's Range is set by hand. Scrolling moves the children (ScrollBy) and keeps Position, which is
// how far the contents are scrolled.
//
//     auto* box = new TScrollBox(Form);
//     box->SetParent(Form);
//     box->SetAlign(alClient);
//     box->GetVertScrollBar()->SetIncrement(16);
//     image->SetParent(box);                 // larger than the box: the bars appear
#pragma once

#include "platform/gui/controls.h"

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
using TScrollBarInc = int;

const TTypeInfo* TypeInfo(const TScrollBarKind*);

class TScrollingWinControl;

// One of the two scroll bars of a scrolling control.
class TControlScrollBar : public TPersistent {
    KELVOR_PUBLISHED(TControlScrollBar)

public:
    TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind);
    AnsiString ClassName() const override { return "TControlScrollBar"; }
    void Assign(TPersistent* Source) override;

    TScrollBarKind GetKind() const { return FKind; }
    // Pixels of one line step (the arrows).
    TScrollBarInc GetIncrement() const { return FIncrement; }
    void SetIncrement(TScrollBarInc Value);
    // Room kept after the farthest child when the range is automatic.
    int GetMargin() const { return FMargin; }
    void SetMargin(int Value);
    // How far the contents are scrolled, 0 .. Range less the client size.
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    // The extent of the contents.
    int GetRange() const { return FRange; }
    void SetRange(int Value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    // Whether dragging the thumb scrolls at once (otherwise when it is released).
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value);
    // Scroll position at the far end (Range less the client size, at least 0).
    int GetScrollPos() const { return FCalcRange > 0 ? FPosition : 0; }
    bool IsScrollBarVisible();
    void ChangeBiDiPosition() {}

private:
    friend class TScrollingWinControl;
    int ControlSize(bool ControlSB, bool AssumeSB);
    bool NeedsScrollBarVisible();
    void ScrollMessage(TWMScroll& Msg);
    void Update(bool ControlSB, bool AssumeSB);
    void DoSetRange(int Value);
    TScrollingWinControl* FControl;
    TScrollBarKind FKind;
    TScrollBarInc FIncrement = 8;
    int FPosition = 0;
    int FRange = 0;
    int FCalcRange = 0;
    int FMargin = 0;
    bool FVisible = true;
    bool FTracking = false;
};

class TScrollingWinControl : public TWinControl {
    KELVOR_MESSAGES(TScrollingWinControl, TWinControl)
    KELVOR_PUBLISHED(TScrollingWinControl)

public:
    explicit TScrollingWinControl(TComponent* AOwner);
    ~TScrollingWinControl() override;
    AnsiString ClassName() const override { return "TScrollingWinControl"; }

    TControlScrollBar* GetHorzScrollBar() const { return FHorzScrollBar.get(); }
    void SetHorzScrollBar(TControlScrollBar* Value);
    TControlScrollBar* GetVertScrollBar() const { return FVertScrollBar.get(); }
    void SetVertScrollBar(TControlScrollBar* Value);
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    // Scrolls so that the control shows (with the bars' margins around it).
    void ScrollInView(TControl* AControl);
    // Moves the window's contents and the children by (DeltaX, DeltaY).
    void ScrollBy(int DeltaX, int DeltaY);
    void DisableAutoRange();
    void EnableAutoRange();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    virtual void AutoScrollInView(TControl* AControl);
    void CalcAutoRange();
    void UpdateScrollBars();
    void WMSize(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void WMVScroll(TMessage& Message);

private:
    friend class TControlScrollBar;
    std::unique_ptr<TControlScrollBar> FHorzScrollBar;
    std::unique_ptr<TControlScrollBar> FVertScrollBar;
    bool FAutoScroll = true;
    int FAutoRangeCount = 0;
    bool FUpdatingScrollBars = false;
};

class TScrollBox : public TScrollingWinControl {
    KELVOR_MESSAGES(TScrollBox, TScrollingWinControl)
    KELVOR_PUBLISHED(TScrollBox)

public:
    explicit TScrollBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TScrollBox"; }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void WMNCHitTest(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);

private:
    TBorderStyle FBorderStyle = bsSingle;
};
