// Kelvor GUI layer: image lists: the ImageList_* functions over HIMAGELIST handles and the framework's
// TCustomImageList / TImageList with change links, overlays, drawing styles and the drag image.
#pragma once

#include "platform/gui/graphics.h"

#include <functional>
#include <vector>

// ImageList_Create flags.
constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLORDDB = 0x00FE, ILC_COLOR4 = 0x0004,
               ILC_COLOR8 = 0x0008, ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018, ILC_COLOR32 = 0x0020;
// ImageList_Draw styles.
constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_BLEND25 = 0x0002, ILD_FOCUS = 0x0002,
               ILD_BLEND50 = 0x0004, ILD_SELECTED = 0x0004, ILD_BLEND = 0x0004, ILD_MASK = 0x0010,
               ILD_IMAGE = 0x0020, ILD_ROP = 0x0040, ILD_OVERLAYMASK = 0x0F00,
               // Onto a 32-bit bitmap: the image's pixels with their alpha bytes, unblended (masked
               // pixels fully transparent, an image without alpha fully opaque).
    ILD_PRESERVEALPHA = 0x1000;
constexpr UINT INDEXTOOVERLAYMASK(UINT Index) {
    return Index << 8;
}
// ImageList_Copy flags.
constexpr UINT ILCF_MOVE = 0, ILCF_SWAP = 1;

namespace Windows {

HIMAGELIST ImageList_Create(int Width, int Height, UINT Flags, int Initial, int Grow);
BOOL ImageList_Destroy(HIMAGELIST List);
HIMAGELIST ImageList_Duplicate(HIMAGELIST List);
int ImageList_GetImageCount(HIMAGELIST List);
BOOL ImageList_SetImageCount(HIMAGELIST List, UINT Count);
BOOL ImageList_GetIconSize(HIMAGELIST List, int* Width, int* Height);
// Sets the image size and removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST List, int Width, int Height);
// Adds the images in Image (as many as fit its width); Mask (white = transparent) may be null.
int ImageList_Add(HIMAGELIST List, HBITMAP Image, HBITMAP Mask);
// Adds images with the pixels of MaskColor transparent (and set to black in the stored image);
// CLR_DEFAULT takes the colour of the bitmap's bottom-left pixel.
int ImageList_AddMasked(HIMAGELIST List, HBITMAP Image, COLORREF MaskColor);
BOOL ImageList_Replace(HIMAGELIST List, int Index, HBITMAP Image, HBITMAP Mask);
// Index -1 adds the icon.
int ImageList_ReplaceIcon(HIMAGELIST List, int Index, HICON Icon);
inline int ImageList_AddIcon(HIMAGELIST List, HICON Icon) {
    return ImageList_ReplaceIcon(List, -1, Icon);
}
// Index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST List, int Index);
inline BOOL ImageList_RemoveAll(HIMAGELIST List) {
    return ImageList_Remove(List, -1);
}
BOOL ImageList_Copy(HIMAGELIST Dest, int DestIndex, HIMAGELIST Src, int SrcIndex, UINT Flags);
COLORREF ImageList_SetBkColor(HIMAGELIST List, COLORREF Color);
COLORREF ImageList_GetBkColor(HIMAGELIST List);
// Makes image Index the overlay Overlay (1..15).
BOOL ImageList_SetOverlayImage(HIMAGELIST List, int Index, int Overlay);
BOOL ImageList_Draw(HIMAGELIST List, int Index, HDC DC, int X, int Y, UINT Style);
// Width/Height 0: the whole image. Bk: CLR_NONE transparent, CLR_DEFAULT the list's colour. Fg: the
// blend colour of ILD_BLEND25/ILD_BLEND50 (CLR_DEFAULT: the highlight colour, CLR_NONE: no blend).
BOOL ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int Width, int Height, COLORREF Bk,
                      COLORREF Fg, UINT Style);
HICON ImageList_GetIcon(HIMAGELIST List, int Index, UINT Flags);

// The drag image. It is drawn on the DC that the window layer hands out for the locked window
// (Imglist::SetDragTargetHooks), saving and restoring the pixels under it; coordinates are relative
// to the window's top-left corner.
BOOL ImageList_BeginDrag(HIMAGELIST Track, int Index, int HotX, int HotY);
BOOL ImageList_DragEnter(HWND Lock, int X, int Y);
BOOL ImageList_DragMove(int X, int Y);
BOOL ImageList_DragShowNolock(BOOL Show);
BOOL ImageList_DragLeave(HWND Lock);
void ImageList_EndDrag();
BOOL ImageList_SetDragCursorImage(HIMAGELIST Drag, int Index, int HotX, int HotY);
HIMAGELIST ImageList_GetDragImage(POINT* Pos, POINT* HotSpot);

} // namespace Windows

namespace Imglist {

// How the drag image gets a DC to draw on for a window (a DC over the window's overlay, see
// Gdi::CreateTargetDC) and gives it back. Without hooks the drag image is tracked but not drawn.
void SetDragTargetHooks(std::function<HDC(HWND)> Acquire, std::function<void(HWND, HDC)> Release);

} // namespace Imglist

enum TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType : uint8_t { itImage, itMask };
using TOverlay = uint8_t;

class TCustomImageList;

// A link through which an image list tells a control that its images changed.
class TChangeLink : public TObject {
public:
    TChangeLink() = default;
    ~TChangeLink() override;
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;
    AnsiString ClassName() const override { return "TChangeLink"; }
    virtual void Change();
    TCustomImageList* GetSender() const { return FSender; }
    void SetSender(TCustomImageList* Value) { FSender = Value; }
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    TCustomImageList* FSender = nullptr;
    TNotifyEvent FOnChange;
};

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* AOwner);
    TCustomImageList(TComponent* AOwner, int AWidth, int AHeight);
    ~TCustomImageList() override;
    AnsiString ClassName() const override { return "TCustomImageList"; }
    void Assign(TPersistent* Source) override;

    HIMAGELIST GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    int GetCount();
    int GetWidth() const { return FWidth; }
    // Changing the size removes every image.
    void SetWidth(int Value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    void SetSize(int AWidth, int AHeight);
    int GetAllocBy() const { return FAllocBy; }
    void SetAllocBy(int Value) { FAllocBy = Value; }
    TColor GetBkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor GetBlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value);
    TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType GetImageType() const { return FImageType; }
    void SetImageType(TImageType Value);
    bool GetMasked() const { return FMasked; }
    void SetMasked(bool Value);

    int Add(TBitmap* Image, TBitmap* Mask);
    // MaskColor clDefault: the colour of Image's bottom-left pixel is transparent.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int AddIcon(TIcon* Image);
    void AddImages(TCustomImageList* Value);
    void Insert(int Index, TBitmap* Image, TBitmap* Mask);
    void InsertMasked(int Index, TBitmap* Image, TColor MaskColor);
    void InsertIcon(int Index, TIcon* Image);
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor);
    void ReplaceIcon(int Index, TIcon* Image);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    // The image on a bitmap of the list's size, drawn over the list's background colour (or white).
    bool GetBitmap(int Index, TBitmap* Image);
    void GetIcon(int Index, TIcon* Image);
    // Draws image Index with the list's drawing style and image type; disabled images are embossed in
    // clBtnHighlight and clBtnShadow.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    void Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
              bool Enabled = true);
    void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay, bool Enabled = true);
    // The same with a drawing style and image type of the call's own (the list's stay as they are).
    void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay,
                     TDrawingStyle ADrawingStyle, TImageType AImageType, bool Enabled = true);
    // Makes ImageIndex the overlay image number Overlay (0..14).
    bool Overlay(int ImageIndex, TOverlay Overlay);

    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Change();
    virtual void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled);
    void CheckImage(int Index);

private:
    void CreateList();
    HIMAGELIST FHandle = nullptr;
    int FWidth = 16;
    int FHeight = 16;
    int FAllocBy = 4;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FMasked = true;
    bool FChanged = false;
    int FUpdateCount = 0;
    std::vector<TChangeLink*> FClients;
    TNotifyEvent FOnChange;
};

// An image list that can show one of its images as a drag image over a window.
class TDragImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    AnsiString ClassName() const override { return "TDragImageList"; }
    bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
    bool BeginDrag(HWND Window, int X, int Y);
    bool DragLock(HWND Window, int XPos, int YPos);
    bool DragMove(int X, int Y);
    void DragUnlock();
    bool EndDrag();
    void HideDragImage();
    void ShowDragImage();
    bool GetDragging() const { return FDragging; }
    TPoint GetDragHotspot() const { return FDragHotspot; }

private:
    int FDragIndex = 0;
    TPoint FDragHotspot;
    bool FDragging = false;
    HWND FDragWindow = nullptr;
};

class TImageList : public TDragImageList {
public:
    using TDragImageList::TDragImageList;
    AnsiString ClassName() const override { return "TImageList"; }
};
