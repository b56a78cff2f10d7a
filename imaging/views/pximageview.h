// Kelvor image library: the single-image display control.
//
// TPxImageView owns one picture (a TPxBitmap, by default wrapping a 24-bit framework bitmap) and shows
// it zoomed and scrolled inside its client area over a background of one of twelve styles, with the
// window's scroll bars kept in step. Attached components (the image I/O component) change the picture
// through GetPxBitmap and then call Update, which recomputes the geometry and schedules a repaint:
//
//     view->Clear();                              // keeps the size, every pixel Background
//     io->SetAttachedPxImage(view);               // or view->GetPxImageIO()
//     io->LoadFromFile("Messages/240101-120000.PNG");   // calls view->Update() and ImageChange()
//     view->SetZoom(50);
//
// Geometry. Zoom is a percentage (100 = one screen pixel per picture pixel). ViewX/ViewY are the
// zoomed-picture column and row shown at the left and top edge of the picture area, kept on picture
// pixel boundaries; OffsetX/OffsetY centre a picture smaller than the client area. Control and picture
// coordinates convert through lookup tables built once per zoom and size (XScr2Bmp, XBmp2Scr …), and
// painting uses the same tables, so what is drawn at a control pixel is what the conversion names.
//
// Painting is double-buffered: every change renders the visible part into a 24-bit back buffer once,
// and exposures of the window only copy from it. PaintToEx renders into any 24-bit framework bitmap.
//
// The zoomed picture is limited to Pximageview::MaxZoomedSize pixels on each side: larger zooms are
// cut to the largest that fits, so sizes, scroll ranges and the lookup tables stay bounded.
//
// Threads: window thread only; image I/O workers post WM_PXVIEWUPDATE instead of calling Update.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "platform/gui/stdctrls.h"

#include <memory>
#include <vector>

class TPxImageIO;
class TTimer;

enum TPxBackgroundStyle : uint8_t {
    pxbsSolid,
    pxbsHorizontal,
    pxbsVertical,
    pxbsFDiagonal,
    pxbsBDiagonal,
    pxbsCross,
    pxbsDiagCross,
    pxbsChessboard,
    pxbsDiagonals,
    pxbsCropped,
    pxbsCropShadow,
    pxbsGradient
};
const TTypeInfo* TypeInfo(const TPxBackgroundStyle*);

// Change: 1 after a zoom change, 0 after a scroll.
using TViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
// The wheel's new zoom, which the handler may change.
using TPxZoomEvent = std::function<void(TObject* Sender, double& NewZoom)>;

// One picture of the view's stack: its pixels, whether it is painted and its opacity (255 opaque).
class TPxLayer : public TObject {
public:
    // With OwnsBitmap the layer frees the bitmap when it goes.
    TPxLayer(TPxBitmap* ABitmap, bool OwnsBitmap) : Bitmap(ABitmap), FOwnsBitmap(OwnsBitmap) {}
    ~TPxLayer() override;
    TPxLayer(const TPxLayer&) = delete;
    TPxLayer& operator=(const TPxLayer&) = delete;
    AnsiString ClassName() const override { return "TPxLayer"; }
    void SetOwnsBitmap(bool Value) { FOwnsBitmap = Value; }

    TPxBitmap* Bitmap;
    bool Visible = true;
    int32_t Transparency = 255;

private:
    bool FOwnsBitmap;
};

namespace Pximageview {

// The largest zoomed picture width and height; a zoom that would exceed it is cut down.
constexpr int32_t MaxZoomedSize = 1 << 20;

// Measured once from the screen when the unit starts: bits per pixel and the 3-D edge sizes (the
// screen resolution goes to Pximageio::gSystemDPIX and gSystemDPIY).
extern int32_t gSystemColors;
extern int32_t gEdgeX;
extern int32_t gEdgeY;

// Fills R of DC with a linear gradient from Color1 (top or left) to Color2 through the gradient routine
// of "msimg32.dll", loaded on first use; false (nothing drawn) when the library or routine is missing.
bool PxDrawGradient(const TRect& R, HDC DC, TColor Color1, bool Vertical, TColor Color2);
// Sets only the page size of a window's scroll bar.
void SetSBPageSize(HWND Handle, int Bar, int32_t Page, bool Redraw);

} // namespace Pximageview

class TPxImageView : public TPxView {
    KELVOR_MESSAGES(TPxImageView, TPxView)
    KELVOR_PUBLISHED(TPxImageView)

public:
    explicit TPxImageView(TComponent* AOwner);
    ~TPxImageView() override;
    AnsiString ClassName() const override { return "TPxImageView"; }

    // ---- The picture ----
    TBitmap* GetFBitmap() override { return FLegacy.get(); }
    TPxBitmap* GetPxBitmap() override { return FImage; }
    TPxBitmap* GetAlphaChannel() override;
    bool GetHasAlphaChannel() override;
    // With Merge, a 24-bit picture is first blended onto Background by its alpha.
    void RemoveAlphaChannel(bool Merge) override;
    // Null: Clear. A view: its picture, Background and resolution. A framework bitmap: its pixels (as
    // 1-bit or 24-bit). Anything else is ignored.
    void Assign(TPersistent* Source) override;
    // Every pixel Background, no alpha channel, the size kept.
    void Clear();
    // A 1 x 1 picture of Background.
    void Blank();
    // At most one pixel wide and high.
    virtual bool GetIsEmpty();
    // The view's own I/O component, made on first use and attached to the view.
    TPxImageIO* GetPxImageIO();
    virtual void SetOnProgress(TPxProgressEvent Value);
    virtual TPxProgressEvent GetOnProgress() { return FOnProgress; }
    // True: the picture wraps a 24-bit framework bitmap (GetFBitmap); false: it keeps its own pixels.
    bool GetLegacyBitmap() const { return FLegacy != nullptr; }
    virtual void SetLegacyBitmap(bool Value);
    bool GetEnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);
    // Every pixel of a 24-bit picture whose alpha lies in Min .. Max becomes Color.
    void SetAlphaRangePixelsColor(int32_t Min, int32_t Max, TRGB Color);
    // A new logical palette of 256 entries that a 256-colour quantizer makes of the picture (null for an
    // empty picture); the caller deletes it.
    HPALETTE _CreatePalette();
    // Blends the picture by its alpha channel 1:1 onto Bitmap at (X, Y); Bitmap becomes 24-bit.
    void CopyToBitmapWithAlpha(TBitmap* Bitmap, int32_t X, int32_t Y);
    int32_t GetLayersCount() const { return int32_t(FLayers.size()); }
    // Raises EListError for an index outside the stack.
    TPxLayer* GetLayer(int32_t Index) const;

    // ---- Zoom ----
    double GetZoom() const { return FZoom; }
    // Values <= 0 and the current zoom are ignored; values whose zoomed picture would exceed
    // MaxZoomedSize are cut down. Keeps the picture point at the middle of the client area in place.
    void SetZoom(double Value);
    // The same geometry change without updating or repainting.
    virtual void SetZoomNoUpdate(double Value);
    // Zooms so that the picture point under the control point (X, Y) comes to the middle.
    void ZoomAt(int32_t X, int32_t Y, double Value);
    void Fit();
    void FitToWidth();
    void FitToHeight();
    double GetFitValue();
    double GetOptimalZoom(int32_t BmpWidth, int32_t BmpHeight, int32_t AvailWidth, int32_t AvailHeight,
                          bool Stretch, bool Shrink);
    int32_t GetIdealZoom();
    int32_t GetIdealComponentWidth();
    int32_t GetIdealComponentHeight();
    // The edge widths that the fitting leaves around the picture.
    void CalcEdges(int32_t& X, int32_t& Y);
    bool GetAutoFit() const { return FAutoFit; }
    void SetAutoFit(bool Value) { FAutoFit = Value; }
    bool GetAutoStretch() const { return FAutoStretch; }
    void SetAutoStretch(bool Value) { FAutoStretch = Value; }
    bool GetAutoShrink() const { return FAutoShrink; }
    void SetAutoShrink(bool Value) { FAutoShrink = Value; }
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter Value);
    bool GetDelayZoomFilter() const { return FDelayZoomFilter; }
    void SetDelayZoomFilter(bool Value) { FDelayZoomFilter = Value; }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    void CenterImage();

    // ---- Scroll position ----
    int32_t GetViewX() const { return FViewX; }
    int32_t GetViewY() const { return FViewY; }
    void SetViewX(int32_t Value);
    void SetViewY(int32_t Value);
    void SetViewXY(int32_t X, int32_t Y);
    void GetMaxViewXY(int32_t& MaxX, int32_t& MaxY);
    // The first zoomed column (row) of the picture pixel that contains X (Y).
    int32_t QuantizeViewX(int32_t X);
    int32_t QuantizeViewY(int32_t Y);

    // ---- Scroll bars and wheel ----
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    void HideHorizScrollBar();
    void HideVertScrollBar();
    bool RequiresScrollBars();
    bool GetScrollBarsAlwaysVisible() const { return FScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool Value);
    TPxScrollBarParams* GetHScrollBarParams() const { return FHScrollBarParams.get(); }
    TPxScrollBarParams* GetVScrollBarParams() const { return FVScrollBarParams.get(); }
    TPxMouseWheelParams* GetMouseWheelParams() const { return FMouseWheelParams.get(); }

    // ---- Coordinates (valid after the last CalcPaintCoef) ----
    int32_t XBmp2Scr(int32_t X);
    int32_t YBmp2Scr(int32_t Y);
    int32_t XScr2Bmp(int32_t X);
    int32_t YScr2Bmp(int32_t Y);

    // ---- Geometry, read-only ----
    int32_t GetBitmapWidth() const { return FBitmapWidth; }
    int32_t GetBitmapHeight() const { return FBitmapHeight; }
    int32_t GetZoomedWidth() const { return FZoomedWidth; }
    int32_t GetZoomedHeight() const { return FZoomedHeight; }
    int32_t GetVisibleWidth() const { return FVisibleWidth; }
    int32_t GetVisibleHeight() const { return FVisibleHeight; }
    int32_t GetOffsetX() const { return FOffsetX; }
    int32_t GetOffsetY() const { return FOffsetY; }
    TRect GetSourceRect() const { return Types::Bounds(FSrcX, FSrcY, FSrcWidth, FSrcHeight); }
    int32_t GetDestWidth() const { return FDestWidth; }
    int32_t GetDestHeight() const { return FDestHeight; }
    // The client size, or 50 without a parent window.
    virtual int32_t GetClientWidth();
    virtual int32_t GetClientHeight();
    virtual bool HasParentWindow();

    // ---- Update and painting ----
    // Recomputes the zoom (auto modes), the geometry and the scroll bars and schedules a repaint.
    void Update() override;
    // Update without the repaint.
    void UpdateNoPaint();
    // Renders again and repaints R (control coordinates).
    void UpdateRect(const TRect& R);
    void LockPaint() override;
    int32_t UnLockPaint() override;
    int32_t NPUnLockPaint() override;
    void ImageChange() override;
    void SetBackGround(TColor Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    virtual void CalcPaintCoef();
    virtual void CreateCoordConvLUT();
    virtual void UpdateLimits();
    // Renders the view at its zoom and scroll position into a 24-bit framework bitmap (Rows: its row
    // addresses, or null), limited to Rect (null: everything).
    virtual void PaintToEx(TBitmap* ABitmap, const std::vector<uint8_t*>* Rows, const TRect* Rect);
    // Brings the back buffer up to date for R and copies R to the screen.
    void PaintRect(const TRect& R);
    // Draws the visible part of the picture onto another canvas at (0, 0).
    void DrawTo(TCanvas* Canvas);
    TPxBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TPxBackgroundStyle Value);
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    bool GetDisplayGrid() const { return FDisplayGrid; }
    void SetDisplayGrid(bool Value);
    bool GetDoubleBuffer() const { return FDoubleBuffer; }
    void SetDoubleBuffer(bool Value) { FDoubleBuffer = Value; }
    // The interval of the timer that runs the delayed filter.
    void SetDelayTimer(uint32_t Milliseconds);
    uint32_t GetDelayTimer() const;

    // ---- Events ----
    const TViewChangeEvent& GetOnViewChange() const { return FOnViewChange; }
    void SetOnViewChange(TViewChangeEvent Value) { FOnViewChange = std::move(Value); }
    const TNotifyEvent& GetOnImageChange() const { return FOnImageChange; }
    void SetOnImageChange(TNotifyEvent Value) { FOnImageChange = std::move(Value); }
    const TNotifyEvent& GetOnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }
    const TPxZoomEvent& GetOnZoomIn() const { return FOnZoomIn; }
    void SetOnZoomIn(TPxZoomEvent Value) { FOnZoomIn = std::move(Value); }
    const TPxZoomEvent& GetOnZoomOut() const { return FOnZoomOut; }
    void SetOnZoomOut(TPxZoomEvent Value) { FOnZoomOut = std::move(Value); }

protected:
    // Fires OnViewChange.
    virtual void ViewChange(int32_t Change);
    void Paint() override;
    void LayersSync();

    void WMSize(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMHScroll(TWMScroll& Message);
    void WMVScroll(TWMScroll& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void PXMUpdate(TMessage& Message);

private:
    // A window into one lookup table: entry I of the window is Table[Start + I] for 0 <= I < Length.
    struct TLutWindow {
        const std::vector<int32_t>* Table = nullptr;
        int64_t Start = 0;
        int32_t Length = 0;
        bool Get(int64_t I, int32_t& Value) const;
    };
    void SetZoomValue(double Value);
    // Zooms so that the picture's width (height) fills the control, then its client area.
    void FitToSide(bool Vertical);
    double ClampZoom(double Value) const;
    void StartDelayedFilter();
    void DelayTimerTick(TObject* Sender);
    void UpdateScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t Position);
    void ScrollMessage(TWMScroll& Message, bool Vertical);
    void SetViewPosition(int32_t& Field, int32_t Value, bool Vertical);
    void AfterScroll(bool Horizontal, bool Vertical);
    void PlaceLutWindows();
    void ClearLut();
    TPxRenderTables TablesFor(TBitmap* Target, const std::vector<uint8_t*>* Rows, TPxBitmap* Layer);
    void PaintBackground(TBitmap* Target, const TRect* Rect);
    void DrawBackground(TCanvas* Canvas, int32_t Width, int32_t Height, const TRect& Image);
    void PaintSelection(TBitmap* Target);
    void PaintGrid(TBitmap* Target);
    void CopyToScreen(const TRect& R);
    void ResizeBackBuffer();
    TTimer* DelayTimer();
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    // The picture: the legacy framework bitmap (null without one) and the pixel store that is the
    // current layer's bitmap.
    std::unique_ptr<TBitmap> FLegacy;
    TPxBitmap* FImage = nullptr;
    std::vector<std::unique_ptr<TPxLayer>> FLayers;
    int32_t FLayersCurrent = 0;
    TPxMask FSelectionMask;
    TPxImageIO* FImageIO = nullptr; // owned as a component
    TPxProgressEvent FOnProgress;

    // View state.
    double FZoom = 100;
    double FZoomD100 = 1;
    double F100DZoom = 1;
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    int32_t FBitmapWidth = 0;
    int32_t FBitmapHeight = 0;
    int32_t FZoomedWidth = 0;
    int32_t FZoomedHeight = 0;
    int32_t FVisibleWidth = 0;
    int32_t FVisibleHeight = 0;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    int32_t FSrcX = 0;
    int32_t FSrcY = 0;
    int32_t FSrcWidth = 0;
    int32_t FSrcHeight = 0;
    int32_t FDestWidth = 0;
    int32_t FDestHeight = 0;
    int32_t FLockPaint = 0;
    bool FNeedRender = true;
    bool FFullRepaint = true;
    bool FUpdateNoPaint = false;
    int32_t FLastImageWidth = 0;
    int32_t FLastImageHeight = 0;
    double FHScrollUnit = 1.0;
    double FVScrollUnit = 1.0;
    bool FHScrollShown = false;
    bool FVScrollShown = false;
    int32_t FFilterDelay = 0;
    int32_t FOutlineDelay = 0;
    TColor FGradientEndColor = TColor(0xFF0000);
    int32_t FChessboardSize = 16;
    TBrushStyle FChessboardBrushStyle = bsSolid;
    bool FDisplayGrid = false;
    bool FScrollBarsAlwaysVisible = false;
    TTimer* FDelayTimer = nullptr; // owned as a component, made on first use
    uint32_t FDelayInterval = 210;

    // Published state.
    bool FDoubleBuffer = true;
    TResampleFilter FZoomFilter = rfNone;
    TScrollStyle FScrollBars = ssBoth;
    bool FCenter = true;
    bool FAutoFit = false;
    bool FAutoStretch = false;
    bool FAutoShrink = false;
    TPxBackgroundStyle FBackgroundStyle = pxbsSolid;
    bool FDelayZoomFilter = false;
    bool FEnableAlphaChannel = false;
    std::unique_ptr<TPxScrollBarParams> FHScrollBarParams;
    std::unique_ptr<TPxScrollBarParams> FVScrollBarParams;
    std::unique_ptr<TPxMouseWheelParams> FMouseWheelParams;
    TViewChangeEvent FOnViewChange;
    TNotifyEvent FOnImageChange;
    TNotifyEvent FOnPaint;
    TPxZoomEvent FOnZoomIn;
    TPxZoomEvent FOnZoomOut;

    // The coordinate lookup tables: screen to picture indexed by zoomed pixel, picture to screen
    // indexed by picture pixel; windows that follow the scroll position; the key of the last build.
    std::vector<int32_t> FScrToBmpX, FScrToBmpY, FBmpToScrX, FBmpToScrY;
    TLutWindow FScrToBmpXWin, FScrToBmpYWin, FBmpToScrXWin, FBmpToScrYWin;
    double FLutZoom = -1.0;
    int32_t FLutDestWidth = -1, FLutDestHeight = -1, FLutBitmapWidth = -1, FLutBitmapHeight = -1;

    // The back buffer and its row addresses (none in design mode).
    std::unique_ptr<TBitmap> FBackBuffer;
    std::vector<uint8_t*> FBackRows;
    Pxutils::HDRAWDIB FDrawDib = nullptr;
};
