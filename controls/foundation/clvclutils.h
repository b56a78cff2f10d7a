// Drawing, colour and desktop routines of the control library, and its own formatted text drawing for
// wide text.
//
// Drawing routines draw the parts that the platform's controls would draw (3-D and flat borders,
// button frames, bevels, focus dots, arrows, gradients, transparent and tiled bitmaps, shadowed or
// raised text, flat scroll bars). They keep no state and leave the device context as they found it:
// every attribute they change is set back and every object they make is deleted. Colours are framework
// colour values; system colours are resolved to their current RGB value.
//
// DrawTextW lays out and draws wide text by the same rules on every system: line breaks, tabs, the "&"
// prefix with its underline, alignment, ellipses and measuring.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/graphics.h"

class TCustomForm;
enum TScrollStyle : uint8_t;

// Kinds of border of DrawFlatFrameEx2 (and the active and inactive borders of the controls).
enum TClFlatBorderType : uint8_t {
    fbtFlat,
    fbtSunken,
    fbtSunkenInner,
    fbtSunkenOuter,
    fbtRaised,
    fbtRaisedInner,
    fbtRaisedOuter,
    fbtBump,
    fbtBigBump,
    fbtEtched,
    fbtFramed,
    fbtLine,
    fbtLineBorder,
    fbtNone,
    fbtColorLineBorder
};
// The sides a border or bevel draws.
enum TClBorderSide : uint8_t { ebsLeft, ebsRight, ebsTop, ebsBottom };
using TClBorderSides = Set<TClBorderSide>;
enum TClArrowDir : uint8_t { eadLeft, eadUp, eadRight, eadDown };
enum TClTextDrawType : uint8_t { tdtNormal, tdtShadowed, tdtRaised };
// Background kinds of the controls and the image form; the gradient kinds use GradientFill.
enum TClBkGndType : uint8_t {
    bgtTileBitmap,
    bgtStretchBitmap,
    bgtColorFill,
    bgtCenterBitmap,
    bgtHorzGradient,
    bgtVertGradient,
    bgtTopLeftBitmap
};
enum TClTextCase : uint8_t { etcNoChange, etcUppercase, etcLowercase };
enum TTaskbarEdge : uint8_t { tbeBottom, tbeLeft, tbeTop, tbeRight };

const TTypeInfo* TypeInfo(const TClFlatBorderType*);
const TTypeInfo* TypeInfo(const TClBorderSide*);
const TTypeInfo* TypeInfo(const TClArrowDir*);
const TTypeInfo* TypeInfo(const TClTextDrawType*);
const TTypeInfo* TypeInfo(const TClBkGndType*);
const TTypeInfo* TypeInfo(const TClTextCase*);

namespace Clvclutils {

inline const TClBorderSides AllBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom};

// ----- Rectangles, outlines and frames ------------------------------------------------------------

// Fills the rectangle with one colour (an opaque empty text output in that background colour).
void FillSolidRect(HDC DC, int X, int Y, int Width, int Height, TColor Color);
void FillSolidRect2(HDC DC, const TRect& R, TColor Color);
// The two-colour outline of a rectangle on the given sides, one pixel wide: top and left in
// TopLeftColor, right and bottom in BottomRightColor, which also owns the top-right and bottom-left
// corner pixels.
void Draw3dRectEx(HDC DC, int X, int Y, int Width, int Height, TColor TopLeftColor, TColor BottomRightColor,
                  TClBorderSides Sides);
// An outer outline on R and an inner one on R shrunk by 1, in system colours given by their COLOR_
// numbers.
void Draw3dBorder(HDC DC, const TRect& R, int OuterTopLeft, int OuterBottomRight, int InnerTopLeft,
                  int InnerBottomRight);
// Button frames: system colours, or shades of ButtonColor (clBtnFace itself: the system colours); Thin
// draws only the outer ring. Ex2 takes its four colours; Ex3 draws only the sides in Sides.
void DrawButtonFrame(HDC DC, const TRect& R, bool Focused, bool Pushed);
void DrawButtonFrameEx(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor ButtonColor, bool Thin);
void DrawButtonFrameEx2(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor ButtonColor, bool Thin,
                        TColor Highlight, TColor DarkShadow, TColor Face, TColor Shadow);
void DrawButtonFrameEx3(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor ButtonColor, bool Thin,
                        TClBorderSides Sides);
// One-pixel bevel lines on the given sides; returns R shrunk by 1 on each side drawn.
TRect DrawBevel(HDC DC, const TRect& R, TColor TopLeftColor, TColor BottomRightColor, TClBorderSides Sides);
// Two rings of Color inside a shadow / highlight ring; Focused darkens the inner ring.
void DrawFlatFrame(HDC DC, const TRect& R, TColor Color, bool Focused);
void DrawFlatFrame2(HDC DC, const TRect& R, TColor Color, bool Focused, TClBorderSides Sides);
// A 3-D frame in system colours chosen by two flags (Color is not used).
void DrawFlatFrameEx(HDC DC, const TRect& R, TColor Color, bool First, bool Second);
// A border of the given type on the given sides. Focused and Enabled are not used: the caller picks
// the type and the colours by state.
void DrawFlatFrameEx2(HDC DC, const TRect& R, TColor LineColor, TColor BackColor, bool Focused, bool Enabled,
                      TClBorderSides Sides, TClFlatBorderType BorderType);
// Dots on every second pixel (x + y even) around R, with the canvas's pen.
void DrawFocus(TCanvas* Canvas, const TRect& R);
// A small arrow (7 pixels across) centred in R; a disabled arrow is embossed. Nothing when R is too
// small for it.
void DrawArrow(TCanvas* Canvas, TClArrowDir Dir, const TRect& R, TColor Color, bool Enabled);
// The box of the glyph DrawArrow draws in R (4 by 7 for a horizontal arrow, 7 by 4 for a vertical one;
// a disabled arrow's highlight reaches one pixel further right and down); empty when R is too small.
TRect ArrowGlyphRect(TClArrowDir Dir, const TRect& R);
// A new solid pen of width 1 in the colour; the caller deletes it.
HPEN GetSysColorPen(TColor Color);

// ----- Gradients and bitmaps ----------------------------------------------------------------------

// Steps bands from StartColor to EndColor across R (top to bottom when Vertical, else left to right).
// Equal colours fill R in one go; fewer than one step draws nothing.
void GradientFill(HDC DC, const TRect& R, TColor StartColor, TColor EndColor, int Steps, bool Vertical);
// The part of a gradient laid out over GradientRect that shows through DrawRect: a device point p
// shows the gradient's point p + Offset, so a child control can paint its share of a gradient that
// spans its parent.
void GradientFillEx(HDC DC, const TRect& DrawRect, const TRect& GradientRect, const TPoint& Offset,
                    TColor StartColor, TColor EndColor, int Steps, bool Vertical);
// Copies SrcRect of Bitmap to (X, Y), leaving out the pixels of TransparentColor. Bitmap must not be
// selected into another device context; it is unchanged afterwards.
void DrawTransparentBitmapEx(HDC DC, HBITMAP Bitmap, int X, int Y, const TRect& SrcRect,
                             TColor TransparentColor);
// Fills R with copies of Bitmap: as the canvas's brush pattern on the NT family (the tiles line up
// with the brush origin), copied from R's top-left corner on the older systems.
void TiledPaint(TCanvas* Canvas, TBitmap* Bitmap, const TRect& R);

// ----- Text ---------------------------------------------------------------------------------------

// Text in the canvas font, plain, with a shadow (clBtnShadow, 2 pixels right and down) or raised (a
// clBtnHighlight copy 1 pixel up and left). The wide form draws with DrawTextW.
void DrawTypedTextW(TCanvas* Canvas, const TRect& R, const WideString& Text, uint32_t Flags,
                    TClTextDrawType DrawType);
void DrawTypedText(TCanvas* Canvas, const TRect& R, const AnsiString& Text, uint32_t Flags,
                   TClTextDrawType DrawType);

// Formatted wide text with the platform's DT_ flags (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM,
// DT_WORDBREAK, DT_SINGLELINE, DT_EXPANDTABS, DT_TABSTOP with the tab size in bits 8..15,
// DT_NOCLIP, DT_EXTERNALLEADING, DT_CALCRECT, DT_NOPREFIX, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS,
// DT_WORD_ELLIPSIS, DT_RTLREADING, DT_HIDEPREFIX, DT_PREFIXONLY; others are ignored). Count -1: the
// text runs to its terminating zero. Returns the height of the lines processed (0 when nothing was, or
// when drawing or measuring failed); with DT_CALCRECT nothing is drawn and R receives the width of the
// widest line and the bottom of the last one. An empty text collapses R to its top-left corner; a null
// Text returns 0 and leaves R alone. This form never writes into Text: DT_MODIFYSTRING needs the form
// below.
int DrawTextW(HDC DC, const char16_t* Text, int Count, TRect& R, uint32_t Format);
// The same on a string; with DT_MODIFYSTRING a line shortened with an ellipsis replaces Text.
int DrawTextW(HDC DC, WideString& Text, TRect& R, uint32_t Format);

// ----- Flat scroll bars ---------------------------------------------------------------------------

// The face of a flat scroll-bar button or thumb (raised when Focused).
void DrawFlatScrollbarThumb(HDC DC, const TRect& R, bool Focused);
// The standard scroll bars of a window drawn flat into its window DC; R is the window rectangle at
// (0, 0). Also fills the size grip when the window has both bars, whatever ScrollBars says.
void DrawFlatScrollbars(HWND Wnd, HDC DC, const TRect& R, bool Focused, TScrollStyle ScrollBars,
                        bool HorzTracking, bool VertTracking, bool IsControl, LONG_PTR Style,
                        LONG_PTR ExStyle);
// One flat bar (Bar 0 horizontal, 1 vertical) in B; with a page of 0 the thumb is SM_CXHTHUMB long. The
// colours and the two trailing flags are not used.
void DrawFlatScrollBarEx(HWND Wnd, HDC DC, const TRect& B, int Bar, bool IsControl, bool Tracking,
                         bool Focused, TColor Color1, TColor Color2, TColor Color3, TColor Color4,
                         TColor Color5, bool Flag1, bool Flag2);
// As DrawFlatScrollbars with the window's own styles; nothing at all for ssNone; the size grip last.
void DrawFlatScrollBarsEx(HWND Wnd, HDC DC, const TRect& R, bool Focused, TScrollStyle ScrollBars,
                          bool HorzTracking, bool VertTracking, bool IsControl, TColor Color1, TColor Color2,
                          TColor Color3, TColor Color4, TColor Color5, bool Flag1, bool Flag2);

// ----- Colours ------------------------------------------------------------------------------------

// The components of the resolved colour.
uint8_t GetRValue(TColor Color);
uint8_t GetGValue(TColor Color);
uint8_t GetBValue(TColor Color);
TColor RGB(uint8_t R, uint8_t G, uint8_t B);
// Each component c becomes c + (255 - c) * Percent / 100 (rounded), at most 255.
TColor ColorLighter(TColor Color, uint8_t Percent);
// Each component c becomes c * Percent / 100 (rounded), at most 255: Percent is the share kept.
TColor ColorDarker(TColor Color, uint8_t Percent);
// Each component plus its delta, limited to 0..255.
TColor IncColor(TColor Color, int DR, int DG, int DB);
TColor InvertColor(TColor Color);
// Hue, lightness and saturation on the scale 0..252 packed as hue + lightness * 256 + saturation *
// 65536 (a grey has hue 168).
int32_t RGBtoHLS(TColor Color);
TColor HLStoRGB(int32_t HLS);

// ----- Alpha blending -----------------------------------------------------------------------------

// The platform's blending of a source rectangle over a destination (source over, the constant alpha
// and alpha format given); false when it is missing or fails.
bool AlphaBlend(HDC DestDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY, int SrcWidth,
                int SrcHeight, uint8_t SourceConstantAlpha, uint8_t AlphaFormat);
// Blends SourceRect of Source (stretched to the size of DestRect) over DestRect of Dest: each component
// becomes (source * a + destination * (256 - a)) / 256, a = Alpha when ConstantAlpha, else the source
// pixel's own alpha.
void AlphaCopyRect(TCanvas* Dest, const TRect& DestRect, TCanvas* Source, const TRect& SourceRect,
                   uint8_t Alpha, bool ConstantAlpha);
// Blends Color over every pixel of R: ((256 - Alpha) * pixel + Alpha * colour) / 256 per component.
void AlphaFillRect(TCanvas* Canvas, const TRect& R, TColor Color, uint8_t Alpha);

// ----- Desktop geometry and windows ---------------------------------------------------------------

// The virtual screen (every monitor together).
TRect GetWorkSpaceRect();
int GetWorkSpaceTop();
int GetWorkSpaceLeft();
int GetWorkSpaceBottom();
int GetWorkSpaceRight();
// The work area of the primary screen.
TRect GetDesktopRect();
int GetDesktopTop();
int GetDesktopLeft();
int GetDesktopBottom();
int GetDesktopRight();
// The taskbar ("Shell_TrayWnd") and its notification area ("TrayNotifyWnd"); empty rectangles when
// the desktop has none.
TRect GetTaskbarRect();
TRect GetSysTrayRect();
// The screen edge the taskbar sits on; tbeBottom when there is no taskbar.
TTaskbarEdge GetTaskbarEdge();
// Minimises the window towards the notification area.
void MinimizeToTray(HWND Wnd);
// The top-level window a window belongs to.
HWND GetTopWindowHandle(HWND Wnd);
// The first direct child of Control whose window exists and is Wnd; null when none.
TWinControl* FindVCLChild(TWinControl* Control, HWND Wnd);
// The first form on the owner chain from Component itself; null when none.
TCustomForm* GetOwnerForm(TComponent* Component);
// The first form on the owner chain, else the last owner, which must be a windowed control
// (EInvalidCast otherwise).
TWinControl* GetOwnerFrameForm(TComponent* Component);
// The first control on the owner chain, else the last owner, which must be a control (EInvalidCast).
TControl* GetTopOwnerControl(TComponent* Component);
// Whether one of the screen's forms is being shown modally.
bool ModalFormVisible();
// True when the two rectangles overlap (their intersection is not empty).
bool RectsIntersect(const TRect& R1, const TRect& R2);
// The sizing hit-test code (HTLEFT …, HTCLIENT, HTNOWHERE) of Point in a window rectangle R with borders
// BorderWidth wide and corners CornerSize long.
int HitTest(const TRect& R, const TPoint& Point, int CornerSize, int BorderWidth);

// ----- Controls over a background ----------------------------------------------------------------

// Tiles Bitmap over R from R's top-left corner, each copy cut at R's right and bottom edges.
void TileBitmap(HDC DC, TBitmap* Bitmap, const TRect& R);
// The part of Wnd's window outside its client area, in window coordinates (what RedrawWindow takes to
// repaint a frame).
TGdiObject<HRGN> FrameRegion(HWND Wnd);
// A window's rectangle and its client rectangle grown by the system scroll bars it shows, both in window
// coordinates: the frame is what lies between them.
struct TFrameRects {
    TRect Window;
    TRect Client;
};
TFrameRects FrameRects(HWND Wnd);
// The window DC a WM_NCPAINT handler paints the frame with: clipped to a copy of the message's update
// region (the DC owns the copy; 1 means the whole frame), or the whole window DC. Null when there is
// none; release it with ReleaseDC.
HDC FrameDC(HWND Wnd, WPARAM UpdateRgn);
// The platform's layout step for what PaintParentUnder paints: the parent and its graphic controls
// over Control's place. A control that paints its parent under it runs it in its own layout step
// (LayOutUpdateArea), so that nothing is laid out while it paints.
void LayOutParentUnder(TWinControl* Control);
// Paints into DC what Control's parent shows under it: the parent's background, its paint and its
// graphic controls, laid out first (LayOutParentUnder); DC draws in Control's client coordinates.
void PaintParentUnder(TWinControl* Control, HDC DC);
// Answers the image form's repaint-children message: the window's default answer, Control repainted
// and the message passed on to each child window.
void RepaintChildren(TWinControl* Control, TMessage& Message);

// ----- Input, hints, locale, cursor ---------------------------------------------------------------

// Milliseconds between key repeats (SPI_GETKEYBOARDSPEED) or before the first (SPI_GETKEYBOARDDELAY);
// the raw setting for any other code.
int GetKeybTimes(UINT Action);
// The key-message flag of a held Alt key (0x20000000) when Shift holds Alt.
int ShiftStateToKeyData(TShiftState Shift);
// True when accelerator underlines are hidden until Alt is pressed.
bool Win2KHideUIState();
// The part of a hint before its first "|".
WideString GetShortHintW(const WideString& Hint);
// What a control with a Unicode hint answers to CM_HINTSHOW once the framework chose Info.HintStr from
// the control's ANSI hint (AnsiHint, the packed form of WideHint): no hint without a wide hint; else
// the packed form of the wide hint's short part when the framework chose the short part, otherwise of
// the whole wide hint. The library's hint window unpacks it.
void ApplyUnicodeHint(THintInfo& Info, const AnsiString& AnsiHint, const WideString& WideHint);
// The first character of the morning / afternoon time designator, or 0 when it is empty.
char GetTimeAMChar();
char GetTimePMChar();
// Shows the wait cursor; calls nest, and the cursor shown before the outermost StartWait comes back
// with the matching StopWait. A StopWait without a StartWait does nothing.
void StartWait();
void StopWait();
// The cursor StartWait shows (crHourGlass unless the program sets another).
extern TCursor WaitCursor;

} // namespace Clvclutils
