// Kelvor GUI layer: the framework's Graphics unit: colours, pens, brushes, fonts, the canvas, graphics
// (bitmaps, icons, pictures) and the resources compiled into the program.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
KELVOR_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

// ---- Colours ---------------------------------------------------------------------------------------

// System colours: 0x80000000 | the COLOR_ index, resolved by Graphics::ColorToRGB.
constexpr TColor SystemColor(int Index) {
    return TColor(0x80000000u | uint32_t(Index));
}
constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clHotLight = SystemColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SystemColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SystemColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SystemColor(COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// ---- Enumerations ----------------------------------------------------------------------------------

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
using TFontName = AnsiString;
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum TFillStyle : uint8_t { fsSurface, fsBorder };
enum TCanvasState : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasStates = Set<TCanvasState>;
enum TTextFormats : uint8_t {
    tfBottom,
    tfCalcRect,
    tfCenter,
    tfEditControl,
    tfEndEllipsis,
    tfPathEllipsis,
    tfExpandTabs,
    tfExternalLeading,
    tfLeft,
    tfModifyString,
    tfNoClip,
    tfNoPrefix,
    tfRight,
    tfRtlReading,
    tfSingleLine,
    tfTop,
    tfVerticalCenter,
    tfWordBreak,
    tfHidePrefix,
    tfNoFullWidthCharBreak,
    tfPrefixOnly,
    tfTabStop,
    tfWordEllipsis
};
using TTextFormat = Set<TTextFormats>;
enum TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};
enum TBitmapHandleType : uint8_t { bmDIB, bmDDB };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = int32_t(BLACKNESS), cmDstInvert = int32_t(DSTINVERT),
                    cmMergeCopy = int32_t(MERGECOPY), cmMergePaint = int32_t(MERGEPAINT),
                    cmNotSrcCopy = int32_t(NOTSRCCOPY), cmNotSrcErase = int32_t(NOTSRCERASE),
                    cmPatCopy = int32_t(PATCOPY), cmPatInvert = int32_t(PATINVERT),
                    cmPatPaint = int32_t(PATPAINT), cmSrcAnd = int32_t(SRCAND), cmSrcCopy = int32_t(SRCCOPY),
                    cmSrcErase = int32_t(SRCERASE), cmSrcInvert = int32_t(SRCINVERT),
                    cmSrcPaint = int32_t(SRCPAINT), cmWhiteness = int32_t(WHITENESS);

namespace Graphics {

// The RGB value of a colour: system colours through the system colour table, others unchanged.
COLORREF ColorToRGB(TColor Color);
// "clRed" and kin, or "$00BBGGRR"; StringToColor accepts both forms and decimal numbers.
AnsiString ColorToString(TColor Color);
TColor StringToColor(const AnsiString& S);
bool IdentToColor(const AnsiString& Ident, TColor& Color);
bool ColorToIdent(TColor Color, AnsiString& Ident);
// The binary raster operation of a pen mode.
int PenModeToRop2(TPenMode Mode);
// DT_* flags of a text format.
UINT TextFormatFlags(const TTextFormat& Format);

} // namespace Graphics

// ---- Graphics objects ------------------------------------------------------------------------------

class TBitmap;
class TCanvas;

// Base of pens, brushes and fonts: announces changes through OnChange.
class TGraphicsObject : public TPersistent {
public:
    AnsiString ClassName() const override { return "TGraphicsObject"; }
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Changed();

private:
    TNotifyEvent FOnChange;
};

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    AnsiString ClassName() const override { return "TFont"; }
    void Assign(TPersistent* Source) override;

    // The font handle, made on first use and owned by the font.
    HFONT GetHandle();
    // Takes the properties of the given font (the handle itself stays the caller's).
    void SetHandle(HFONT Value);
    const TFontName& GetName() const { return FName; }
    void SetName(const TFontName& Value);
    // Negative: character height in pixels; positive: cell height.
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    // Points at PixelsPerInch: -Height * 72 / PixelsPerInch.
    int GetSize() const;
    void SetSize(int Value);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value > 0 ? Value : 96; }
    int GetOrientation() const { return FOrientation; }
    void SetOrientation(int Value);

protected:
    void Changed() override;

private:
    void FreeHandle();
    TFontName FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
    int FOrientation = 0;
    HFONT FHandle = nullptr;
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;
    AnsiString ClassName() const override { return "TPen"; }
    void Assign(TPersistent* Source) override;
    HPEN GetHandle();
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode Value);

protected:
    void Changed() override;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
    HPEN FHandle = nullptr;
};

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;
    AnsiString ClassName() const override { return "TBrush"; }
    void Assign(TPersistent* Source) override;
    HBRUSH GetHandle();
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern bitmap (not owned; the caller keeps it alive while the brush uses it).
    TBitmap* GetBitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value);

protected:
    void Changed() override;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
    HBRUSH FHandle = nullptr;
};

class TGraphic;

// Drawing surface with pens, brushes and fonts over a device context.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    AnsiString ClassName() const override { return "TCanvas"; }

    // The DC with the canvas's pen, brush and font selected; made by CreateHandle when needed.
    HDC GetHandle();
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TCopyMode GetCopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
    TPoint GetPenPos();
    void SetPenPos(const TPoint& Value);
    TRect GetClipRect();
    TColor GetPixel(int X, int Y);
    void SetPixel(int X, int Y, TColor Value);
    // ExtTextOut options used by TextOut and TextRect (ETO_RTLREADING …).
    int GetTextFlags() const { return FTextFlags; }
    void SetTextFlags(int Value) { FTextFlags = Value; }

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Polygon(const TPoint* Points, int Count);
    void Polygon(const std::vector<TPoint>& Points) { Polygon(Points.data(), int(Points.size())); }
    void Polyline(const TPoint* Points, int Count);
    void Polyline(const std::vector<TPoint>& Points) { Polyline(Points.data(), int(Points.size())); }
    void FillRect(const TRect& Rect);
    void FrameRect(const TRect& Rect);
    void DrawFocusRect(const TRect& Rect);
    void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);
    void TextOut(int X, int Y, const AnsiString& Text);
    void TextOutW(int X, int Y, const WideString& Text);
    void TextRect(const TRect& Rect, int X, int Y, const AnsiString& Text);
    // Formatted text in Rect (DrawText); with tfCalcRect Rect receives the measured size.
    void TextRect(TRect& Rect, AnsiString& Text, const TTextFormat& Format);
    int TextWidth(const AnsiString& Text);
    int TextHeight(const AnsiString& Text);
    TSize TextExtent(const AnsiString& Text);
    TSize TextExtentW(const WideString& Text);
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // Copies Source of Bitmap to Dest with the pixels of Color replaced by the canvas's brush; with a
    // clear brush (bsClear) those pixels are left out.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

    // Serialises drawing from several threads.
    void Lock();
    void Unlock();
    bool TryLock();
    int GetLockCount() const { return FLockCount; }
    // Deselects the canvas's objects so that the next drawing selects them again.
    void Refresh();

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    virtual void CreateHandle() {}
    virtual void Changed();
    virtual void Changing();
    void RequiredState(TCanvasStates ReqState);
    TCanvasStates FState;

private:
    void DeselectHandles();
    void CreateFont();
    void CreatePen();
    void CreateBrush();
    void FontChanged(TObject* Sender);
    void PenChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);

    HDC FHandle = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
    int FTextFlags = 0;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
    std::recursive_mutex FLock;
    int FLockCount = 0;
};

// ---- Graphics --------------------------------------------------------------------------------------

// An image that can draw itself on a canvas and be stored in a stream.
class TGraphic : public TPersistent {
public:
    AnsiString ClassName() const override { return "TGraphic"; }
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool GetModified() const { return FModified; }
    void SetModified(bool Value);
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual void SetPalette(HPALETTE) {}

    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // A new empty graphic of the same class.
    virtual std::unique_ptr<TGraphic> NewInstance() const = 0;

protected:
    friend class TCanvas;
    friend class TPicture;
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    virtual void Changed(TObject* Sender);
    // The stored property "Data" (written when the graphic is not empty), read with ReadData and
    // written with WriteData: by default the graphic's file as LoadFromStream and SaveToStream take it
    // (an empty graphic is no bytes).
    void DefineProperties(TFiler* Filer) override;
    virtual void ReadData(TStream* Stream);
    virtual void WriteData(TStream* Stream);

private:
    bool FTransparent = false;
    bool FModified = false;
    TNotifyEvent FOnChange;
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    AnsiString ClassName() const override { return "TBitmap"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TBitmap>(); }
    void Assign(TPersistent* Source) override;

    bool GetEmpty() const override { return FHandle == nullptr; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    void SetWidth(int Value) override { SetSize(Value, FHeight); }
    void SetHeight(int Value) override { SetSize(FWidth, Value); }
    // Resizes keeping the pixels of the common top-left part; new pixels are white.
    void SetSize(int AWidth, int AHeight);
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    bool GetMonochrome() const;
    void SetMonochrome(bool Value);
    TBitmapHandleType GetHandleType() const { return FHandleType; }
    void SetHandleType(TBitmapHandleType Value);
    // Row Row of the image in memory; rows are bottom-up, so ScanLine(1) < ScanLine(0).
    void* ScanLine(int Row);
    TCanvas* GetCanvas();
    HBITMAP GetHandle() const { return FHandle; }
    // Takes ownership of a bitmap handle.
    void SetHandle(HBITMAP Value);
    // Gives up the handle: the caller owns it and the bitmap becomes empty.
    HBITMAP ReleaseHandle();
    HPALETTE GetPalette() override;
    void SetPalette(HPALETTE Value) override;
    TColor GetTransparentColor();
    void SetTransparentColor(TColor Value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    bool GetIgnorePalette() const { return FIgnorePalette; }
    void SetIgnorePalette(bool Value) { FIgnorePalette = Value; }
    // Lets go of the device context of the canvas (the image stays).
    void Dormant();
    void FreeImage() {}

    // BMP files: 1, 4, 8, 16, 24 and 32 bits, RLE4/RLE8 read; written uncompressed.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void LoadFromResourceName(HINSTANCE Instance, const AnsiString& ResName);
    void LoadFromResourceID(HINSTANCE Instance, int ResID);
    // Reads a BMP file image from bytes (the fuzzed entry point).
    void LoadFromBytes(const uint8_t* Data, size_t Size);

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    void Changed(TObject* Sender) override;
    // A bitmap's "Data": the size of its BMP file (32 bits) and the file; size 0 is an empty bitmap.
    void ReadData(TStream* Stream) override;
    void WriteData(TStream* Stream) override;

private:
    friend class TBitmapCanvas;
    void NewImage(int AWidth, int AHeight, TPixelFormat Format, bool MonoDDB, const HBITMAP Old);
    void FreeContext();
    HBITMAP FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    TBitmapHandleType FHandleType = bmDIB;
    bool FMonoDDB = false;
    HPALETTE FPalette = nullptr;
    bool FIgnorePalette = false;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::unique_ptr<TCanvas> FCanvas;
};

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    AnsiString ClassName() const override { return "TIcon"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TIcon>(); }
    void Assign(TPersistent* Source) override;
    bool GetEmpty() const override { return FHandle == nullptr; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // An icon's size comes from its image; setting it raises EInvalidGraphicOperation.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool GetTransparent() const override { return true; }
    HICON GetHandle() const { return FHandle; }
    // Takes ownership of an icon handle.
    void SetHandle(HICON Value);
    HICON ReleaseHandle();
    // .ico files: the image nearest 32 x 32 with the most colours is used.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void LoadFromBytes(const uint8_t* Data, size_t Size);

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    HICON FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FData; // the file it was read from, written back unchanged
};

// Holds one graphic of any registered class.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    AnsiString ClassName() const override { return "TPicture"; }
    void Assign(TPersistent* Source) override;

    TGraphic* GetGraphic() const { return FGraphic.get(); }
    // Stores a copy of Value (null empties the picture).
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap (an empty one replaces a graphic of another class).
    TBitmap* GetBitmap();
    TIcon* GetIcon();
    int GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }
    // By the file's extension; EInvalidGraphic "Unknown picture file extension (.xyz)" otherwise.
    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;
    // Registers a graphic class for a file extension ("bmp", without the dot).
    static void RegisterFileFormat(const AnsiString& Extension, const AnsiString& Description,
                                   TGraphicFactory Factory);
    static void UnregisterFileFormat(const AnsiString& Extension);

protected:
    // The stored property "Data" (written when the picture holds a graphic): the graphic's class name
    // as a short string, then the graphic's own "Data". A class that no file format registers reads as
    // an empty picture.
    void DefineProperties(TFiler* Filer) override;
    void ReadData(TStream* Stream);
    void WriteData(TStream* Stream);

private:
    void Changed(TObject* Sender);
    void Adopt(std::unique_ptr<TGraphic> G);
    std::unique_ptr<TGraphic> FGraphic;
    TNotifyEvent FOnChange;
};

// ---- Resources compiled into the program -----------------------------------------------------------

namespace Resources {

// Resource types.
inline const char* const RT_BITMAP = "BITMAP";
inline const char* const RT_ICON = "ICON";
inline const char* const RT_CURSOR = "CURSOR";
inline const char* const RT_RCDATA = "RCDATA";

// Registers bytes under a name and type (case-insensitive); units call it at static initialisation.
// Returns true so that it can initialise a static variable.
bool Register(const AnsiString& Name, const AnsiString& Type, std::vector<uint8_t> Bytes);
// The bytes of a resource, or null when there is none.
const std::vector<uint8_t>* Find(const AnsiString& Name, const AnsiString& Type);

} // namespace Resources
