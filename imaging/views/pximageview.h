// Kelvor image library: the single-image display control.
//
// TPxImageView owns one picture (a TPxBitmap, by default wrapping a 24-bit framework bitmap) and shows
// it zoomed and scrolled inside its client area over a background of one of twelve styles, with the
// window's scroll bars kept in step. Attached components (the image I/O component) change the picture
// through GetPxBitmap and then call Update, which takes the changed picture over, recomputes the
// geometry and schedules a repaint:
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
// The picture. Update is where the view takes a changed picture over: it wraps the legacy framework
// bitmap again (a program may have changed its size or format), brings the layers to one size, keeps
// an alpha channel at the picture's size and the selection mask at the picture's size. Nothing else
// edits the picture: a picture changed behind the view's back is measured by the next layout, and one
// the view cannot read as it stands (a framework bitmap reshaped under the wrapper, an alpha channel of
// another size) is not drawn until Update has taken it over.
//
// Layers. The picture is the current layer of a stack painted bottom to top, each layer with its own
// visibility and opacity. LayersAdd, LayersInsert, LayersRemove, LayersMove and LayersMerge rearrange
// the stack and SetLayersCurrent makes another layer the picture; the attached components follow the
// picture through the bitmap-change callbacks. Like every change of the document they end in Update,
// never in the layout step.
//
// Layout. EnsureLayout is the one layout step: the geometry (the auto modes' zoom, the limits, the
// scroll bars; what Update recomputes at once because its callers read it) and the drawn rectangle
// with the table windows (laid out when the view is next shown, hit or scrolled; the paint lock defers
// it to its outermost close). It only computes layout: it leaves the picture alone and raises no event.
// Setters change state, lay out and schedule a repaint; they never paint. OnViewChange is raised by the
// member that changed the zoom (1) or the scroll position (0) - a setter, Update, a resize, scrolling
// or the wheel - once the change is complete, and only when the view really changed.
//
// Painting is double-buffered: every change renders the visible part into a 24-bit back buffer once,
// and exposures of the window only copy from it. PaintToEx renders into any 24-bit framework bitmap.
// Painting brings the layout up to date first and then only reads it; its exceptions reach the
// platform's reporting point.
//
// The zoomed picture is limited to Pximageview::MaxZoomedSize pixels on each side: larger zooms are
// cut to the largest that fits, so sizes, scroll ranges and the lookup tables stay bounded.
//
// Threads: window thread only; image I/O workers post WM_PXVIEWUPDATE instead of calling Update.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "imaging/views/pximageview_select.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/stdctrls.h"

#include <memory>
#include <vector>

class TPxImageIO;
class TPxImageProc;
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
// A layer owns its bitmap and, when the bitmap wraps a framework bitmap the layer made or was given,
// that framework bitmap too.
class TPxLayer : public TObject {
public:
    // With UseIt the layer takes ABitmap as its own; otherwise it makes a new bitmap shaped like
    // ABitmap (Shaped, in ABitmap's pixel format), which stays the caller's.
    TPxLayer(TPxBitmap* ABitmap, bool UseIt);
    // A layer whose bitmap has Like's size in Format: in a framework bitmap of the layer's own when Like
    // lives in one (Format then px1g or px24RGB), else in Like's location. The pixels are not copied:
    // they hold what a new bitmap holds.
    static std::unique_ptr<TPxLayer> Shaped(TPxBitmap* Like, TPxPixelFormat Format);
    // Frees the bitmap and then its framework bitmap, unless told not to own them.
    ~TPxLayer() override;
    TPxLayer(const TPxLayer&) = delete;
    TPxLayer& operator=(const TPxLayer&) = delete;
    AnsiString ClassName() const override { return "TPxLayer"; }
    void SetOwnsBitmap(bool Value) { FOwnsBitmap = Value; }
    // The framework bitmap the layer keeps for its bitmap to wrap (null when it keeps none). A new one
    // frees the one kept before, which the bitmap must no longer wrap.
    TBitmap* GetFrameworkBitmap() const { return FFramework.get(); }
    void SetFrameworkBitmap(std::unique_ptr<TBitmap> Value);

    TPxBitmap* Bitmap;
    bool Visible = true;
    int32_t Transparency = 255;

private:
    std::unique_ptr<TBitmap> FFramework;
    bool FOwnsBitmap = true;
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

// The view's state in named parts. Layout, painting and hit testing read them by const reference;
// only the layout step (TPxImageView::EnsureLayout) writes TPxViewLayout and TPxViewTables.

// The look and behaviour the published properties choose.
struct TPxViewOptions {
    bool DoubleBuffer = true;
    TResampleFilter ZoomFilter = rfNone;
    TScrollStyle ScrollBars = ssBoth;
    bool Center = true;
    bool AutoFit = false;
    bool AutoStretch = false;
    bool AutoShrink = false;
    TPxBackgroundStyle BackgroundStyle = pxbsSolid;
    bool DelayZoomFilter = false;
    bool EnableAlphaChannel = false;
    TColor GradientEndColor = TColor(0xFF0000);
    int32_t ChessboardSize = 16;
    TBrushStyle ChessboardBrushStyle = bsSolid;
    bool DisplayGrid = false;
    bool ScrollBarsAlwaysVisible = false;
    bool operator==(const TPxViewOptions&) const = default;
};

// Zoom and scroll position, the delayed-filter counters and the paint lock.
struct TPxViewState {
    double Zoom = 100;
    double ZoomD100 = 1;
    double D100Zoom = 1;
    int32_t ViewX = 0;
    int32_t ViewY = 0;
    int32_t FilterDelay = 0;
    int32_t OutlineDelay = 0;
    int32_t LockPaint = 0;
    bool operator==(const TPxViewState&) const = default;
};

// What the layout step has still to do, kept beside the parts as the layout's due flag is (the view's
// changes ask for it, the step answers it). Stale: the whole step must run again; CoefStale: only the
// drawn rectangle and the table windows (the scroll position moved).
struct TPxViewLayoutDue {
    bool Stale = true;
    bool CoefStale = true;
};

// The geometry the layout step derives from the picture, the state and the client area, and the
// scroll bars it set.
struct TPxViewLayout {
    int32_t BitmapWidth = 0;
    int32_t BitmapHeight = 0;
    int32_t ZoomedWidth = 0;
    int32_t ZoomedHeight = 0;
    int32_t VisibleWidth = 0;
    int32_t VisibleHeight = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    int32_t SrcX = 0;
    int32_t SrcY = 0;
    int32_t SrcWidth = 0;
    int32_t SrcHeight = 0;
    int32_t DestWidth = 0;
    int32_t DestHeight = 0;
    double HScrollUnit = 1.0;
    double VScrollUnit = 1.0;
    bool HScrollShown = false;
    bool VScrollShown = false;
    bool operator==(const TPxViewLayout&) const = default;
};

// A window into one lookup table: entry I of the window is Table[Start + I] for 0 <= I < Length.
struct TPxLutWindow {
    const std::vector<int32_t>* Table = nullptr;
    int64_t Start = 0;
    int32_t Length = 0;
    bool Get(int64_t I, int32_t& Value) const;
    bool operator==(const TPxLutWindow&) const = default;
};

// The coordinate lookup tables: screen to picture indexed by zoomed pixel, picture to screen indexed
// by picture pixel; the windows that follow the scroll position; the key of the last build.
struct TPxViewTables {
    std::vector<int32_t> ScrToBmpX, ScrToBmpY, BmpToScrX, BmpToScrY;
    TPxLutWindow ScrToBmpXWin, ScrToBmpYWin, BmpToScrXWin, BmpToScrYWin;
    double KeyZoom = -1.0;
    int32_t KeyDestWidth = -1, KeyDestHeight = -1, KeyBitmapWidth = -1, KeyBitmapHeight = -1;
    bool operator==(const TPxViewTables&) const = default;
};

// What painting keeps for itself: the back buffer with its row addresses (none in design mode), and
// whether it must be rendered again and over the whole client area. Changes of state mark it; only
// painting renders it.
struct TPxViewPaintCache {
    std::unique_ptr<TBitmap> BackBuffer;
    std::vector<uint8_t*> Rows;
    bool NeedRender = true;
    bool FullRepaint = true;
};

// What the program and the user change: the zoom and scroll position, the selection, the mouse tools,
// the current layer (its bitmap is the picture; -1 only while the stack is rearranged), and the
// members that run: Update without the repaint, or a member that announces its view change itself
// (SetZoom), while which Update stays quiet.
struct TPxViewStateParts {
    TPxViewState View;
    TPxViewSelection Selection;
    TPxViewMouse Mouse;
    int32_t LayersCurrent = 0;
    bool UpdateNoPaint = false;
    bool ViewChangeHeld = false;
    bool operator==(const TPxViewStateParts&) const = default;
};

// What the layout step writes: the geometry and the coordinate tables.
struct TPxViewLayoutParts {
    TPxViewLayout Geometry;
    TPxViewTables Tables;
    bool operator==(const TPxViewLayoutParts&) const = default;
};

// The handlers a program assigned. OnPaint belongs to the paint (the program draws over the view);
// every other event is raised through the parts, never while a window paints.
struct TPxViewEvents {
    TEventSlot<TViewChangeEvent> OnViewChange;
    TEventSlot<TNotifyEvent> OnImageChange;
    TEventSlot<TNotifyEvent> OnPaint;
    TEventSlot<TPxZoomEvent> OnZoomIn;
    TEventSlot<TPxZoomEvent> OnZoomOut;
    TEventSlot<TNotifyEvent> OnSelectionChanging;
    TEventSlot<TNotifyEvent> OnSelectionChange;
    TEventSlot<TNotifyEvent> OnBeforeSelectionChange;
    TEventSlot<TNotifyEvent> OnMouseInSel;
    TEventSlot<TPxMouseInResizingGripEvent> OnMouseInResizingGrip;
    // Handed on to the view's I/O and processing components.
    TEventSlot<TPxProgressEvent> OnProgress;
    bool operator==(const TPxViewEvents&) const = default;
};

using TPxViewParts = TControlParts<TPxViewOptions, TPxViewStateParts, TPxViewLayoutParts, TPxViewEvents>;

class TPxImageView : public TPxView, public TPxSelectionView {
    KELVOR_MESSAGES(TPxImageView, TPxView)
    KELVOR_PUBLISHED(TPxImageView)

public:
    explicit TPxImageView(TComponent* AOwner);
    ~TPxImageView() override;
    AnsiString ClassName() const override { return "TPxImageView"; }

    // ---- The picture ----
    TBitmap* GetFBitmap() override { return FLegacy; }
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
    // The view's own I/O and processing components, each made on first use, owned by the view and
    // attached to it.
    TPxImageIO* GetPxImageIO();
    TPxImageProc* GetPxImageProc();
    virtual void SetOnProgress(TPxProgressEvent Value);
    virtual TPxProgressEvent GetOnProgress() { return FParts.Events().OnProgress.Get(); }
    // True: the picture wraps a 24-bit framework bitmap (GetFBitmap); false: it keeps its own pixels.
    bool GetLegacyBitmap() const { return FLegacy != nullptr; }
    virtual void SetLegacyBitmap(bool Value);
    bool GetEnableAlphaChannel() const { return FParts.Options().EnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);
    // Every pixel of a 24-bit picture whose alpha lies in Min .. Max becomes Color.
    void SetAlphaRangePixelsColor(int32_t Min, int32_t Max, TRGB Color);
    // A new logical palette of 256 entries that a 256-colour quantizer makes of the picture (null for an
    // empty picture); the caller deletes it.
    HPALETTE _CreatePalette();
    // Blends the picture by its alpha channel 1:1 onto Bitmap at (X, Y); Bitmap becomes 24-bit.
    void CopyToBitmapWithAlpha(TBitmap* Bitmap, int32_t X, int32_t Y);

    // ---- Layers (index 0 is the bottom; the current layer's bitmap is the picture, GetPxBitmap) ----
    int32_t GetLayersCount() const { return int32_t(FLayers.size()); }
    // Raises EListError for an index outside the stack.
    TPxLayer* GetLayer(int32_t Index) const;
    int32_t GetLayersCurrent() const { return FParts.State().LayersCurrent; }
    // Makes layer Index the picture: the attached components follow it, the view updates. An index
    // outside the stack is ignored.
    virtual void SetLayersCurrent(int32_t Index);
    // A new layer shaped like the picture on top, made current; returns its index.
    int32_t LayersAdd();
    // A new layer shaped like the picture at Index (0 .. count), made current; EListError outside.
    void LayersInsert(int32_t Index);
    // Removes layer Index; the last layer and an index outside the stack are refused. The current
    // layer stays current; when it goes, the layer that takes its index (the new top when it was the
    // top) becomes current.
    void LayersRemove(int32_t Index);
    // Moves layer Source to position Target; the current layer stays current wherever it moves. A
    // Target outside the stack is ignored; a Source outside it raises EListError.
    void LayersMove(int32_t Source, int32_t Target);
    // Composites layer J over layer I (each with its alpha channel and opacity) into one new 24-bit
    // layer at the lower of the two indexes, which becomes current; an alpha channel left fully opaque
    // is dropped. The same index twice is refused; an index outside the stack raises EListError.
    void LayersMerge(int32_t I, int32_t J);

    // ---- Zoom ----
    double GetZoom() const override { return FParts.State().View.Zoom; }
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
    bool GetAutoFit() const { return FParts.Options().AutoFit; }
    void SetAutoFit(bool Value) { FParts.Set(KELVOR_PART(Options.AutoFit), Value, "SetAutoFit", pcNone); }
    bool GetAutoStretch() const { return FParts.Options().AutoStretch; }
    void SetAutoStretch(bool Value) {
        FParts.Set(KELVOR_PART(Options.AutoStretch), Value, "SetAutoStretch", pcNone);
    }
    bool GetAutoShrink() const { return FParts.Options().AutoShrink; }
    void SetAutoShrink(bool Value) {
        FParts.Set(KELVOR_PART(Options.AutoShrink), Value, "SetAutoShrink", pcNone);
    }
    TResampleFilter GetZoomFilter() const { return FParts.Options().ZoomFilter; }
    void SetZoomFilter(TResampleFilter Value);
    bool GetDelayZoomFilter() const { return FParts.Options().DelayZoomFilter; }
    void SetDelayZoomFilter(bool Value) {
        FParts.Set(KELVOR_PART(Options.DelayZoomFilter), Value, "SetDelayZoomFilter", pcNone);
    }
    bool GetCenter() const { return FParts.Options().Center; }
    void SetCenter(bool Value);
    void CenterImage();

    // ---- Scroll position ----
    int32_t GetViewX() const { return FParts.State().View.ViewX; }
    int32_t GetViewY() const { return FParts.State().View.ViewY; }
    void SetViewX(int32_t Value);
    void SetViewY(int32_t Value);
    void SetViewXY(int32_t X, int32_t Y);
    void GetMaxViewXY(int32_t& MaxX, int32_t& MaxY);
    // The first zoomed column (row) of the picture pixel that contains X (Y).
    int32_t QuantizeViewX(int32_t X);
    int32_t QuantizeViewY(int32_t Y);

    // ---- Scroll bars and wheel ----
    TScrollStyle GetScrollBars() const { return FParts.Options().ScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    void HideHorizScrollBar();
    void HideVertScrollBar();
    bool RequiresScrollBars();
    bool GetScrollBarsAlwaysVisible() const { return FParts.Options().ScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool Value);
    TPxScrollBarParams* GetHScrollBarParams() const { return FHScrollBarParams.get(); }
    TPxScrollBarParams* GetVScrollBarParams() const { return FVScrollBarParams.get(); }
    TPxMouseWheelParams* GetMouseWheelParams() const { return FMouseWheelParams.get(); }

    // ---- Coordinates (of the last layout: what the last paint showed) ----
    int32_t XBmp2Scr(int32_t X) override;
    int32_t YBmp2Scr(int32_t Y) override;
    int32_t XScr2Bmp(int32_t X) override;
    int32_t YScr2Bmp(int32_t Y) override;

    // ---- Selection and mouse tools ----
    // The selection the processing component reads: the mask at the picture's size, the polygon in
    // picture coordinates (sub-polygons separated by (SelBreak, SelBreak)).
    TPxMask* GetSelectionMask() override { return &FSelectionMask; }
    bool GetSelected() override { return FParts.State().Selection.Selected; }
    const TPoint* GetPolySelArray() override { return FParts.State().Selection.Polygon.Points.data(); }
    int32_t GetPolySelCount() override { return FParts.State().Selection.Polygon.Count(); }
    // Point Index of the polygon; (0, 0) outside 0 .. count - 1.
    TPoint GetPolySel(int32_t Index) const;
    void SaveSelectionToStream(TStream* Stream) override;
    bool LoadSelectionFromStream(TStream* Stream) override;
    // Pushes the selection on the saved-selection stack; RestoreSelection pops it (false when empty).
    void SaveSelection();
    bool RestoreSelection();
    TPxSelectionBase GetSelectionBase() const override { return FParts.State().Selection.SelectionBase; }
    void SetSelectionBase(TPxSelectionBase Value) {
        FParts.Set(KELVOR_PART(State.Selection.SelectionBase), Value, "SetSelectionBase", pcNone);
    }
    const TPxViewSelection& GetSelection() const { return FParts.State().Selection; }
    const TPxViewMouse& GetMouseState() const { return FParts.State().Mouse; }
    // The outline records made with AnimPolygonNew (the selection polygon is not among them).
    std::vector<TPxAnimPolygon> GetOutlines() const;

    // Positions in control coordinates, or picture coordinates with SelectionBase pxsbBitmap. A
    // rectangle or ellipse of no size and a magic-wand seed outside the picture select nothing.
    virtual void Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPxSelOp Op = pxspReplace);
    // Sets the polygon to the rectangle (with Square, as high as it is wide); the mask follows at
    // EndSelect.
    void SelectEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPxSelOp Op, bool Square);
    void SelectEllipse(int32_t CX, int32_t CY, int32_t Width, int32_t Height, TPxSelOp Op = pxspReplace);
    void SelectMagicWand(int32_t X, int32_t Y, TPxSelOp Op = pxspReplace);
    virtual void AddSelPoint(int32_t X, int32_t Y);
    void AddSelPointEx(int32_t X, int32_t Y);
    void AddSelBreak();
    void AddSelBreakEx();
    // Fills the polygon into the mask (adding to it); an empty result drops the selection.
    virtual void EndSelect();
    void DeSelect();
    void InvertSelection();
    // Moves the selection by picture pixels; returns the grip.
    int32_t SelectMoveEx(int32_t Grip, int32_t DX, int32_t DY);
    void MoveSelection(int32_t DX, int32_t DY);
    // Drags grip Grip of a rectangular selection to the control point (X, Y); returns the grip, mirrored
    // when the drag passed the opposite side.
    int32_t SelectResizeEx(int32_t Grip, int32_t X, int32_t Y, bool KeepAspect);
    void ShowSelectionEx(bool Redraw);
    void HideSelectionEx(bool Repaint);
    bool GetVisibleSelection() const { return FParts.State().Selection.Polygon.Visible; }
    void SetVisibleSelection(bool Value);
    TPxSelectionOptions GetSelectionOptions() const { return FParts.State().Selection.Options; }
    void SetSelectionOptions(TPxSelectionOptions Value);
    TColor GetSelColor1() const { return FParts.State().Selection.SelColor1; }
    void SetSelColor1(TColor Value);
    TColor GetSelColor2() const { return FParts.State().Selection.SelColor2; }
    void SetSelColor2(TColor Value);
    void SetSelectionGripStyle(TColor PenColor, TColor FillColor, TBrushStyle BrushStyle, int32_t HalfSize,
                               bool Extended);
    // While a drag is in progress the polygon's box, otherwise the mask's (inclusive).
    int32_t GetSelX1();
    int32_t GetSelY1();
    int32_t GetSelX2();
    int32_t GetSelY2();
    bool IsPointInsideSelection(int32_t X, int32_t Y);
    // Zooms and scrolls so that the selection fills the view.
    void ZoomSelection();
    void CopySelectionToBitmap(TBitmap* Bitmap);
    void CopySelectionToPxBitmap(TPxBitmap* Target);
    void AssignSelTo(TPersistent* Target);
    void SetSelectedAreaAlpha(uint8_t Alpha);
    // The polygons' area of Bitmap is copied so that their box lands at Position of the picture's
    // framework bitmap (CopyFromPolygon), or the box's size at Position of the picture into the
    // polygons' area of Bitmap (CopyToPolygon). Nothing without a framework bitmap.
    void CopyFromPolygon(TBitmap* Bitmap, const TPoint* Points, int32_t Count, const TPoint& Position);
    void CopyToPolygon(TBitmap* Bitmap, const TPoint* Points, int32_t Count, const TPoint& Position);
    void SetSelectedPixelsColor(TRGB Color);
    TPxMagicWandMode GetMagicWandMode() const { return FParts.State().Selection.MagicWandMode; }
    void SetMagicWandMode(TPxMagicWandMode Value) {
        FParts.Set(KELVOR_PART(State.Selection.MagicWandMode), Value, "SetMagicWandMode", pcNone);
    }
    int32_t GetMagicWandTolerance() const { return FParts.State().Selection.MagicWandTolerance; }
    void SetMagicWandTolerance(int32_t Value) {
        FParts.Set(KELVOR_PART(State.Selection.MagicWandTolerance), Value, "SetMagicWandTolerance", pcNone);
    }
    bool GetMagicWandMaxFilter() const { return FParts.State().Selection.MagicWandMaxFilter; }
    void SetMagicWandMaxFilter(bool Value) {
        FParts.Set(KELVOR_PART(State.Selection.MagicWandMaxFilter), Value, "SetMagicWandMaxFilter", pcNone);
    }

    // Outline records beside the selection polygon, owned by the view.
    TPxAnimPolygon* AnimPolygonNew(TColor Color1, TColor Color2, bool Animated, bool Sizeable);
    void AnimPolygonDel(TPxAnimPolygon* Polygon);
    void AnimPolygonClear(TPxAnimPolygon* Polygon);
    void AnimPolygonAddPt(TPxAnimPolygon* Polygon, int32_t X, int32_t Y);
    // Without the repaint.
    void AnimPolygonAddPtEx(TPxAnimPolygon* Polygon, int32_t X, int32_t Y);
    void AnimPolygonAddBreak(TPxAnimPolygon* Polygon);
    void AnimPolygonRemoveLast(TPxAnimPolygon* Polygon);
    void AnimPolygonRemoveLastPoint(TPxAnimPolygon* Polygon);
    void AnimPolygonMove(TPxAnimPolygon* Polygon, int32_t DX, int32_t DY, int32_t Width, int32_t Height,
                         bool CutBorders);
    // One tick of the outline timer: the dashes move on, the delay counters count down and the
    // outlines are drawn again (their rectangle repainted over the cached picture).
    void TimerEvent(TObject* Sender);
    // Draws the outlines and grips (without the rubber band) onto Canvas at the view's geometry.
    void DrawOutlines(TCanvas* Canvas) const;
    // The rubber band of a polygon being drawn, inverted onto Canvas: drawn twice it is gone.
    void PolyDraw1(TCanvas* Canvas) const;
    int32_t GetResizingGrip(int32_t X, int32_t Y, TShiftState Shift);
    int32_t GetMovingGrip(int32_t X, int32_t Y, TShiftState Shift);

    TPxMouseInteract GetMouseInteract() const { return FParts.State().Mouse.MouseInteract; }
    virtual void SetMouseInteract(TPxMouseInteract Value);
    // Scrolls while the pointer (read through the window layer each round) lies outside the picture
    // area; whether the view moved.
    bool MouseMoveScroll();
    virtual void SubMouseMoveScroll(int32_t DX, int32_t DY);
    // The view's cursor (1785 by default) and the one shown for the moment (grips, Shift, dragging).
    TCursor GetCursor() const { return FParts.State().Mouse.Cursor; }
    void SetCursor(TCursor Value);
    void SetTempCursor(TCursor Value);
    void SaveCursor(TCursor Value);
    void RestoreCursor();

    const TNotifyEvent& GetOnSelectionChanging() const { return FParts.Events().OnSelectionChanging.Get(); }
    void SetOnSelectionChanging(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSelectionChanging), std::move(Value), "SetOnSelectionChanging");
    }
    const TNotifyEvent& GetOnSelectionChange() const { return FParts.Events().OnSelectionChange.Get(); }
    void SetOnSelectionChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSelectionChange), std::move(Value), "SetOnSelectionChange");
    }
    const TNotifyEvent& GetOnBeforeSelectionChange() const {
        return FParts.Events().OnBeforeSelectionChange.Get();
    }
    void SetOnBeforeSelectionChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnBeforeSelectionChange), std::move(Value),
                   "SetOnBeforeSelectionChange");
    }
    const TNotifyEvent& GetOnMouseInSel() const { return FParts.Events().OnMouseInSel.Get(); }
    void SetOnMouseInSel(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseInSel), std::move(Value), "SetOnMouseInSel");
    }
    const TPxMouseInResizingGripEvent& GetOnMouseInResizingGrip() const {
        return FParts.Events().OnMouseInResizingGrip.Get();
    }
    void SetOnMouseInResizingGrip(TPxMouseInResizingGripEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseInResizingGrip), std::move(Value), "SetOnMouseInResizingGrip");
    }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void WMLButtonDblClk(TWMMouse& Message);
    void CMWantSpecialKey(TMessage& Message);
    void DoSelectionChanging();
    void DoSelectionChange();
    void DoBeforeSelectionChange();

private:
    // Control to picture coordinates unless SelectionBase is pxsbBitmap (lays the view out first).
    TPoint SelToBmp(int32_t X, int32_t Y);
    bool PictureIsEmpty();
    // The selection polygon's outline must be drawn again: its rectangle is repainted from the cached
    // picture (nothing is rendered).
    void RedrawOutlines();
    // The control rectangle that the outlines and grips cover (empty: none).
    TRect OutlinesRect() const;
    void SelectionChanged();
    void StartSelectionPolygon(TPxSelOp Op);
    void AppendClamped(int32_t X, int32_t Y, int32_t MaxX, int32_t MaxY);
    void UpdateOutlineTimer();
    void DrawOutline(TCanvas* Canvas, const TPxAnimPolygon& Polygon, bool IsSelection) const;
    void DrawGrips(TCanvas* Canvas, const TPxAnimPolygon& Polygon) const;
    // The selection follows a picture of a new size: dropped, the mask reallocated.
    void SelectionFollowsPicture();
    void MouseDownSelect(TShiftState Shift, int X, int Y);
    void MouseMoveCaptured(TShiftState Shift, int X, int Y);
    void MouseMoveFree(TShiftState Shift, int X, int Y);
    void MouseUpSelect(TShiftState Shift, int X, int Y);
    void MouseUpZoom(TMouseButton Button, int X, int Y);
    void DragEllipse(TShiftState Shift, int X, int Y);
    TPoint ClampToPicture(int X, int Y) const;
    TPoint CastToLastPoint(int X, int Y);
    bool CursorOverView();

    std::vector<std::unique_ptr<TPxAnimPolygon>> FOutlines;

public:
    // ---- Geometry, read-only ----
    int32_t GetBitmapWidth() const { return FParts.Layout().Geometry.BitmapWidth; }
    int32_t GetBitmapHeight() const { return FParts.Layout().Geometry.BitmapHeight; }
    int32_t GetZoomedWidth() const { return FParts.Layout().Geometry.ZoomedWidth; }
    int32_t GetZoomedHeight() const { return FParts.Layout().Geometry.ZoomedHeight; }
    int32_t GetVisibleWidth() const { return FParts.Layout().Geometry.VisibleWidth; }
    int32_t GetVisibleHeight() const { return FParts.Layout().Geometry.VisibleHeight; }
    int32_t GetOffsetX() const { return FParts.Layout().Geometry.OffsetX; }
    int32_t GetOffsetY() const { return FParts.Layout().Geometry.OffsetY; }
    TRect GetSourceRect() const {
        return Types::Bounds(FParts.Layout().Geometry.SrcX, FParts.Layout().Geometry.SrcY,
                             FParts.Layout().Geometry.SrcWidth, FParts.Layout().Geometry.SrcHeight);
    }
    int32_t GetDestWidth() const { return FParts.Layout().Geometry.DestWidth; }
    int32_t GetDestHeight() const { return FParts.Layout().Geometry.DestHeight; }
    // The client size, or 50 without a parent window.
    virtual int32_t GetClientWidth();
    virtual int32_t GetClientHeight();
    virtual bool HasParentWindow();

    // ---- The named parts of the state (read-only) ----
    const TPxViewParts& GetParts() const { return FParts; }
    const TPxViewOptions& GetOptions() const { return FParts.Options(); }
    const TPxViewState& GetViewState() const { return FParts.State().View; }
    const TPxViewLayout& GetLayout() const { return FParts.Layout().Geometry; }
    const TPxViewTables& GetTables() const { return FParts.Layout().Tables; }

    // ---- Layout, update and painting ----
    // The layout step: brings the geometry, the coordinate tables and the scroll bars up to date with
    // the picture, the zoom, the scroll position and the client area when anything changed. Painting,
    // hit testing and scrolling call it first; it is the only place where the layout changes.
    void EnsureLayout();
    // The picture changed: takes it over (LayersSync), runs the layout step at once (the zoom of the
    // auto modes included), schedules a repaint and raises OnViewChange when the zoom or the scroll
    // position changed.
    void Update() override;
    // Update without the repaint.
    void UpdateNoPaint();
    // Renders again and repaints R (control coordinates).
    void UpdateRect(const TRect& R) override;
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
    TPxBackgroundStyle GetBackgroundStyle() const { return FParts.Options().BackgroundStyle; }
    void SetBackgroundStyle(TPxBackgroundStyle Value);
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    TColor GetGradientEndColor() const { return FParts.Options().GradientEndColor; }
    void SetGradientEndColor(TColor Value);
    bool GetDisplayGrid() const { return FParts.Options().DisplayGrid; }
    void SetDisplayGrid(bool Value);
    bool GetDoubleBuffer() const { return FParts.Options().DoubleBuffer; }
    void SetDoubleBuffer(bool Value) {
        FParts.Set(KELVOR_PART(Options.DoubleBuffer), Value, "SetDoubleBuffer", pcNone);
    }
    // The interval of the timer that runs the delayed filter.
    void SetDelayTimer(uint32_t Milliseconds);
    uint32_t GetDelayTimer() const;

    // ---- Events ----
    const TViewChangeEvent& GetOnViewChange() const { return FParts.Events().OnViewChange.Get(); }
    void SetOnViewChange(TViewChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnViewChange), std::move(Value), "SetOnViewChange");
    }
    const TNotifyEvent& GetOnImageChange() const { return FParts.Events().OnImageChange.Get(); }
    void SetOnImageChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageChange), std::move(Value), "SetOnImageChange");
    }
    const TNotifyEvent& GetOnPaint() const { return FParts.Events().OnPaint.Get(); }
    void SetOnPaint(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnPaint), std::move(Value), "SetOnPaint");
    }
    const TPxZoomEvent& GetOnZoomIn() const { return FParts.Events().OnZoomIn.Get(); }
    void SetOnZoomIn(TPxZoomEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnZoomIn), std::move(Value), "SetOnZoomIn");
    }
    const TPxZoomEvent& GetOnZoomOut() const { return FParts.Events().OnZoomOut.Get(); }
    void SetOnZoomOut(TPxZoomEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnZoomOut), std::move(Value), "SetOnZoomOut");
    }

protected:
    // Fires OnViewChange.
    virtual void ViewChange(int32_t Change);
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    // Takes a changed picture over (Update's first step): every layer's framework bitmap (the legacy
    // bitmap among them) is wrapped again, the current layer is the picture, layers of another size grow to
    // the common size (new area transparent), an alpha channel of another size than its picture is brought to
    // it (new area transparent) and the selection mask follows the picture's size (a new size clears it).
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
    void SetZoomValue(double Value);
    // Zooms so that the picture's width (height) fills the control, then its client area.
    void FitToSide(bool Vertical);
    double ClampZoom(double Value) const;
    void StartDelayedFilter();
    void UpdateScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t Position);
    void ScrollMessage(TWMScroll& Message, bool Vertical);
    void SetViewPosition(int32_t TPxViewState::*Field, int32_t Value, bool Vertical);
    // After a scroll position change: lays the new position out, schedules the repaint, moves the bars
    // and raises OnViewChange when the position differs from Before.
    void AfterScroll(const TPxViewState& Before, bool Horizontal, bool Vertical);
    void PlaceLutWindows();
    void ClearLut();
    // The geometry part of the layout step (Update's work: zoom of the auto modes, limits, scroll
    // bars) when it is stale, and whether the component's state lets it run.
    void EnsureGeometry();
    void Relayout();
    bool LayoutAllowed();
    // The layout's picture size: the largest width and height over the layers.
    void MeasureLayers();
    // Whether a paint now would render (unlocked, shown, with a client area).
    bool ShowsNow();
    // Whether the layers still have the size the layout was made for (a picture can be changed behind
    // the view's back through GetPxBitmap).
    bool LayersMeasured() const;
    // Whether the picture can be drawn as it stands: the wrapper of the legacy framework bitmap still
    // has that bitmap's size and format (one reshaped behind the view's back has rows the wrapper does
    // not know) and an alpha channel has its picture's size.
    bool PictureReadable() const;
    // Raises OnViewChange when the zoom (1) or else the scroll position (0) differs from Before; nothing
    // while a member that announces the change itself is running.
    void AnnounceViewChange(const TPxViewState& Before);
    // The back buffer must be rendered again, over the whole client area.
    void RenderChanged();
    // The conversions of the layout as it stands, for the layout step itself and the painter.
    int32_t ScrToBmp(int32_t V, bool Vertical) const;
    int32_t BmpToScr(int32_t V, bool Vertical) const;
    // Painting: reads the state and the layout, writes pixels.
    void Render(TBitmap* Target, const std::vector<uint8_t*>* Rows, const TRect* Rect) const;
    TPxRenderTables TablesFor(TBitmap* Target, const std::vector<uint8_t*>* Rows, TPxBitmap* Layer) const;
    void PaintBackground(TBitmap* Target, const TRect* Rect) const;
    void DrawBackground(TCanvas* Canvas, int32_t Width, int32_t Height, const TRect& Image) const;
    void PaintSelection(TBitmap* Target) const;
    void PaintGrid(TBitmap* Target) const;
    void CopyToScreen(const TRect& R);
    void ResizeBackBuffer();
    TTimer* DelayTimer();
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    // The picture: the pixel store that is the current layer's bitmap and the legacy framework bitmap
    // it wraps (null without one); the current layer owns both. The current index is -1 only while the
    // stack is rearranged.
    TBitmap* FLegacy = nullptr;
    TPxBitmap* FImage = nullptr;
    std::vector<std::unique_ptr<TPxLayer>> FLayers;
    TPxMask FSelectionMask;
    TPxImageIO* FImageIO = nullptr;     // owned as a component
    TPxImageProc* FImageProc = nullptr; // owned as a component

    // The named parts, and what the paint keeps for itself.
    TPxViewParts FParts{this};
    TPxViewLayoutDue FDue;
    TPxViewPaintCache FPaint;

    TTimer* FDelayTimer = nullptr; // owned as a component, made on first use
    uint32_t FDelayInterval = 210;
    std::unique_ptr<TPxScrollBarParams> FHScrollBarParams;
    std::unique_ptr<TPxScrollBarParams> FVScrollBarParams;
    std::unique_ptr<TPxMouseWheelParams> FMouseWheelParams;
    Pxutils::HDRAWDIB FDrawDib = nullptr;
};
