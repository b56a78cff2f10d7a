// Kelvor GUI layer: the handle and value types of the window and drawing functions.
// Handles are opaque pointers to objects owned by the GUI layer.
#pragma once

#include "platform/rtl/messages.h"
#include "platform/rtl/types.h"

struct HDC__;
struct HGDIOBJ__;
struct HMENU__;
struct HICON__;
struct HINSTANCE__;
struct HIMAGELIST__;
struct HTHEME__;

using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
// Pens, brushes, fonts, bitmaps, regions and palettes are all GDI objects; the distinct names are kept
// for readability, as the drawing code is written with them.
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HMENU = HMENU__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HIMAGELIST = HIMAGELIST__*;
using HTHEME = HTHEME__*;
using HANDLE = void*;

using COLORREF = uint32_t; // 0x00BBGGRR
using TColor = int32_t;    // COLORREF, or 0x80000000 | system colour index, or clNone / clDefault
using LONG = int32_t;
using ULONG = uint32_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
