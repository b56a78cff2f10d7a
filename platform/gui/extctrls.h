// Kelvor GUI layer: the framework's ExtCtrls unit: the timer, panels, bevels, splitters, images and paint
// boxes.
//
//     auto* panel = new TPanel(Form);        // a bar at the top with a lowered inner bevel
//     panel->SetParent(Form);
//     panel->SetAlign(alTop);
//     panel->SetBevelInner(bvLowered);
//     auto* split = new TSplitter(Form);     // resizes the control aligned before it
//     split->SetParent(Form);
//     split->SetAlign(alTop);
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/stdctrls.h"

#include <algorithm>

// Raises OnTimer every Interval milliseconds while Enabled, through a window timer of the window thread
// (so OnTimer runs between messages, as WM_TIMER does). The timer runs only while OnTimer is assigned.
// Changing Interval or Enabled while it runs starts the period again.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t GetInterval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);
    HWND FWindowHandle = nullptr;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};

// ---------------------------------------------------------------------------------------------------
// Panels, bevels, splitters, images and paint boxes.

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };
enum TResizeStyle : uint8_t { rsNone, rsLine, rsUpdate, rsPattern };
using TBevelWidth = int;

const TTypeInfo* TypeInfo(const TBevelShape*);
const TTypeInfo* TypeInfo(const TBevelStyle*);
const TTypeInfo* TypeInfo(const TResizeStyle*);

using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

namespace Extctrls {

// Draws Width frames of one pixel inside Rect, TopColor on the top and left sides and BottomColor on the
// bottom and right; Rect shrinks by Width on every side.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

} // namespace Extctrls

// A container with a caption and 3-D bevels (outer, border, inner) that other controls sit inside.
class TCustomPanel : public TCustomControl {
    KELVOR_MESSAGES(TCustomPanel, TCustomControl)
    KELVOR_PUBLISHED(TCustomPanel)

public:
    explicit TCustomPanel(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomPanel"; }

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool GetFullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool Value);

protected:
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMBorderChanged(TMessage& Message);

private:
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    KELVOR_PUBLISHED(TPanel)

public:
    using TCustomPanel::TCustomPanel;
    AnsiString ClassName() const override { return "TPanel"; }
};

// A 3-D box, frame or line painted on the parent.
class TBevel : public TGraphicControl {
    KELVOR_PUBLISHED(TBevel)

public:
    explicit TBevel(TComponent* AOwner);
    AnsiString ClassName() const override { return "TBevel"; }
    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// A bar between an aligned control and the rest of its parent: dragging it resizes that control (the
// one it is aligned against), within MinSize on both sides. While dragging it shows an inverted line
// (rsLine, rsPattern) or resizes at once (rsUpdate); Escape ends the drag without resizing.
class TSplitter : public TGraphicControl {
    KELVOR_PUBLISHED(TSplitter)

public:
    explicit TSplitter(TComponent* AOwner);
    ~TSplitter() override;
    AnsiString ClassName() const override { return "TSplitter"; }

    int GetMinSize() const { return FMinSize; }
    void SetMinSize(int Value);
    TResizeStyle GetResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle Value);
    bool GetAutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool Value);
    bool GetBeveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    const TNotifyEvent& GetOnMoved() const { return FOnMoved; }
    void SetOnMoved(TNotifyEvent Value);
    const TCanResizeEvent& GetOnCanResize() const { return FOnCanResize; }
    void SetOnCanResize(TCanResizeEvent Value);

protected:
    void Paint() override;
    void RequestAlign() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual bool CanResize(int& NewSize);

private:
    TControl* FindControl();
    void CalcSplitSize(int X, int Y, int& NewSize, int& Split);
    bool DoCanResize(int& NewSize);
    void UpdateControlSize();
    void AllocateLineDC();
    void ReleaseLineDC();
    void DrawLine();
    void StopSizing();
    TControl* FControl = nullptr;
    TPoint FDownPos;
    int FMinSize = 30;
    int FMaxSize = 0;
    int FNewSize = 0;
    int FOldSize = -1;
    int FSplit = 0;
    bool FLineVisible = false;
    HDC FLineDC = nullptr;
    HBRUSH FLineBrush = nullptr;
    HGDIOBJ FPrevBrush = nullptr;
    TResizeStyle FResizeStyle = rsPattern;
    bool FAutoSnap = true;
    bool FBeveled = false;
    TWinControl* FActiveControl = nullptr;
    TKeyEvent FOldKeyDown;
    TNotifyEvent FOnMoved;
    TCanResizeEvent FOnCanResize;
};

// Shows a picture (stretched, proportional, centred or at its own size); its Canvas draws on the
// picture's bitmap (made the size of the image when there is no picture yet).
class TImage : public TGraphicControl {
    KELVOR_PUBLISHED(TImage)

public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    AnsiString ClassName() const override { return "TImage"; }

    // Raises EInvalidOperation "Can only modify an image if it contains a bitmap" when the picture
    // holds another kind of graphic.
    TCanvas* GetCanvas();
    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Where the picture is drawn, in client coordinates.
    TRect DestRect();

protected:
    void Paint() override;

private:
    void PictureChanged(TObject* Sender);
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FTransparent = false;
    bool FDrawing = false;
};

// A rectangle whose OnPaint draws on its Canvas.
class TPaintBox : public TGraphicControl {
    KELVOR_PUBLISHED(TPaintBox)

public:
    explicit TPaintBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPaintBox"; }
    const TNotifyEvent& GetOnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent Value);

protected:
    void Paint() override;

private:
    TNotifyEvent FOnPaint;
};
