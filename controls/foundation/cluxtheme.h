// The visual-styles functions of the platform, bound by name at run time so that the control library
// also runs where the platform has no visual-styles library (the binding then fails quietly and every
// control draws itself).
//
// The library is bound once at start-up. Each entry point is a procedure variable of this namespace
// bearing the entry point's name (GetThemeFilename excepted: its entry point is "GetThemeFileName"),
// null when the library or the name is missing; ThemesAvailable tells whether the binding succeeded.
// Code calls an entry point only after checking it or while it holds a theme handle (which only a
// bound OpenThemeData can give).
#pragma once

#include "platform/gui/uxtheme.h"

namespace Cluxtheme {

// True once the library was loaded and its entry points were looked up.
extern bool ThemesAvailable;
// True when visual styles were active for the process at start-up (theme data for "WINDOW" could be
// opened without a window).
extern bool QueryThemeData;

// --- The entry points, in the order in which they are bound ---
extern BOOL (*IsThemeActive)();
extern HRESULT (*EnableTheming)(BOOL Enable);
extern HTHEME (*OpenThemeData)(HWND Wnd, const char16_t* ClassList);
extern HRESULT (*CloseThemeData)(HTHEME Theme);
extern HRESULT (*DrawThemeParentBackground)(HWND Wnd, HDC DC, const RECT* Rect);
extern HRESULT (*DrawThemeBackground)(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                      const RECT* ClipRect);
extern HRESULT (*DrawThemeText)(HTHEME Theme, HDC DC, int PartId, int StateId, const char16_t* Text,
                                int CharCount, DWORD TextFlags, DWORD TextFlags2, const RECT* Rect);
extern HRESULT (*GetThemeBackgroundContentRect)(HTHEME Theme, HDC DC, int PartId, int StateId,
                                                const RECT* BoundingRect, RECT* ContentRect);
extern HRESULT (*GetThemeBackgroundExtent)(HTHEME Theme, HDC DC, int PartId, int StateId,
                                           const RECT* ContentRect, RECT* ExtentRect);
extern HRESULT (*GetThemePartSize)(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                   THEMESIZE SizeKind, SIZE* Size);
extern HRESULT (*GetThemeTextExtent)(HTHEME Theme, HDC DC, int PartId, int StateId, const char16_t* Text,
                                     int CharCount, DWORD TextFlags, const RECT* BoundingRect,
                                     RECT* ExtentRect);
extern HRESULT (*GetThemeTextMetrics)(HTHEME Theme, HDC DC, int PartId, int StateId, TEXTMETRICW* Metrics);
extern HRESULT (*GetThemeBackgroundRegion)(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                           HRGN* Region);
extern HRESULT (*HitTestThemeBackground)(HTHEME Theme, HDC DC, int PartId, int StateId, DWORD Options,
                                         const RECT* Rect, HRGN Region, POINT Test, WORD* HitTestCode);
extern HRESULT (*DrawThemeEdge)(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* DestRect,
                                UINT Edge, UINT Flags, RECT* ContentRect);
extern HRESULT (*DrawThemeIcon)(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                HIMAGELIST ImageList, int ImageIndex);
extern BOOL (*IsThemePartDefined)(HTHEME Theme, int PartId, int StateId);
extern BOOL (*IsThemeBackgroundPartiallyTransparent)(HTHEME Theme, int PartId, int StateId);
extern HRESULT (*GetThemeColor)(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color);
extern HRESULT (*GetThemeMetric)(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, int* Value);
extern HRESULT (*GetThemeString)(HTHEME Theme, int PartId, int StateId, int PropId, char16_t* Buffer,
                                 int MaxChars);
extern HRESULT (*GetThemeBool)(HTHEME Theme, int PartId, int StateId, int PropId, BOOL* Value);
extern HRESULT (*GetThemeInt)(HTHEME Theme, int PartId, int StateId, int PropId, int* Value);
extern HRESULT (*GetThemeEnumValue)(HTHEME Theme, int PartId, int StateId, int PropId, int* Value);
extern HRESULT (*GetThemeFilename)(HTHEME Theme, int PartId, int StateId, int PropId, char16_t* Buffer,
                                   int MaxChars);
extern HRESULT (*GetThemePosition)(HTHEME Theme, int PartId, int StateId, int PropId, POINT* Point);
extern HRESULT (*GetThemeFont)(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, LOGFONTW* Font);
extern HRESULT (*GetThemeRect)(HTHEME Theme, int PartId, int StateId, int PropId, RECT* Rect);
extern HRESULT (*GetThemeMargins)(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, const RECT* Rect,
                                  MARGINS* Margins);
extern HRESULT (*GetThemeIntList)(HTHEME Theme, int PartId, int StateId, int PropId, INTLIST* List);
extern HRESULT (*GetThemePropertyOrigin)(HTHEME Theme, int PartId, int StateId, int PropId,
                                         PROPERTYORIGIN* Origin);
extern HRESULT (*SetWindowTheme)(HWND Wnd, const char16_t* SubAppName, const char16_t* SubIdList);
extern COLORREF (*GetThemeSysColor)(HTHEME Theme, int ColorId);
extern HBRUSH (*GetThemeSysColorBrush)(HTHEME Theme, int ColorId);
extern int (*GetThemeSysSize)(HTHEME Theme, int SizeId);
extern BOOL (*GetThemeSysBool)(HTHEME Theme, int BoolId);
extern HRESULT (*GetThemeSysFont)(HTHEME Theme, int FontId, LOGFONTW* Font);
extern HRESULT (*GetThemeSysString)(HTHEME Theme, int StringId, char16_t* Buffer, int MaxChars);
extern HRESULT (*GetThemeSysInt)(HTHEME Theme, int IntId, int* Value);
extern BOOL (*IsAppThemed)();
extern HTHEME (*GetWindowTheme)(HWND Wnd);
extern HRESULT (*EnableThemeDialogTexture)(HWND Wnd, DWORD Flags);
extern BOOL (*IsThemeDialogTextureEnabled)(HWND Wnd);
extern DWORD (*GetThemeAppProperties)();
extern void (*SetThemeAppProperties)(DWORD Flags);
extern HRESULT (*GetThemeDocumentationProperty)(const char16_t* ThemeName, const char16_t* PropertyName,
                                                char16_t* Buffer, int MaxChars);
extern HRESULT (*GetCurrentThemeName)(char16_t* ThemeFileName, int MaxNameChars, char16_t* ColorBuff,
                                      int MaxColorChars, char16_t* SizeBuff, int MaxSizeChars);

// --- One-call helpers ---
// Each opens theme data for ClassList without a window, calls the entry point of the same name with it
// and the other arguments unchanged, closes the data again (also when the call raises) and returns the
// entry point's answer. E_NOTIMPL, with nothing called, when the library is not bound or no theme data
// opens for ClassList. For drawing on behalf of a control that has no theme handle of its own.
HRESULT GetThemePartSizeTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const RECT* Rect,
                           THEMESIZE SizeKind, SIZE& Size);
HRESULT DrawThemeTextTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const char16_t* Text,
                        int CharCount, DWORD TextFlags, DWORD TextFlags2, RECT& Rect);
HRESULT DrawThemeBackgroundTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const RECT& Rect,
                              const RECT* ClipRect);

// --- A control's own theme handle ---
// The theme data a control keeps for its window: opened for ClassList when the library is bound (and,
// with WhenActive, a theme is active); null otherwise.
HTHEME OpenControlTheme(HWND Wnd, const char16_t* ClassList, bool WhenActive);
// Closes the data (when there is any) and clears the handle.
void CloseControlTheme(HTHEME& Theme);
// After the theme changed: the window recomputes its frame (the border may have another size) and
// repaints frame and client.
void ThemeFrameChanged(HWND Wnd);

} // namespace Cluxtheme
