// Kelvor GUI layer: the drawing functions (device contexts, pens, brushes, fonts, bitmaps, regions,
// palettes, raster operations, text output and the classic 3D look) and the fixed system colours,
// metrics and parameters.
//
// Every device context draws into pixel memory: a bitmap selected into a memory DC, or a window's
// retained image handed over by the window layer. Rendering is deterministic: 96 DPI, fonts mapped
// to DejaVu and drawn without antialiasing, the classic colour scheme, fixed metrics.
#pragma once

#include "platform/gui/wintypes.h"
#include "platform/rtl/winbase.h"

#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// Values and records
// ---------------------------------------------------------------------------------------------------

using BYTE = uint8_t;
using COLOR16 = uint16_t;

// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. The top byte stays 0, which
// tells a plain colour from the palette forms below.
constexpr COLORREF RGB(uint8_t R, uint8_t G, uint8_t B) {
    return COLORREF(R) | (COLORREF(G) << 8) | (COLORREF(B) << 16);
}
// The narrowing cast keeps the lowest 8 bits, so 0x00332211 gives 0x11.
constexpr uint8_t GetRValue(COLORREF C) {
    return uint8_t(C);
}
// Shifting 0x00332211 by 8 gives 0x3322, and the cast cuts that to 0x22.
constexpr uint8_t GetGValue(COLORREF C) {
    return uint8_t(C >> 8);
}
// The cast also drops the marker byte of a PALETTERGB value: 0x02332211 shifted by 16 is 0x0233,
// which becomes 0x33.
constexpr uint8_t GetBValue(COLORREF C) {
    return uint8_t(C >> 16);
}
// The top byte 2 asks for the nearest entry of the DC's palette. The channels stay where RGB puts
// them, so the three Get functions work on the result.
constexpr COLORREF PALETTERGB(uint8_t R, uint8_t G, uint8_t B) {
    return 0x02000000u | RGB(R, G, B);
}
// The low 16 bits are an entry number, not a colour: PALETTEINDEX(5) is 0x01000005, and GetRValue
// of it would return the index 5.
constexpr COLORREF PALETTEINDEX(uint16_t I) {
    return 0x01000000u | I;
}

// RGB leaves the top byte 0, so this value cannot be mistaken for white, which is 0x00FFFFFF.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
// Equal to CLR_INVALID, so the two cannot be separate cases of one switch; the call it is used
// with decides the meaning.
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
// Differs from black only in the top byte. Test for it before taking the channels apart, as they
// all read 0.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;
constexpr int GDI_ERROR = -1;
// A macro because a reinterpret_cast from an integer to a pointer is not allowed in a constant
// expression, which rules out constexpr.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(intptr_t(-1)))

// Blue comes first, the reverse of COLORREF. Copying the bytes from one to the other swaps red and
// blue, so convert channel by channel.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// Three bytes with no padding, the layout of one 24-bit pixel; an array of these can therefore
// walk a row, but not step across the row padding.
struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
};

#pragma pack(push, 2)
// The 2-byte packing gives the 14 bytes found in a file: 2 + 4 + 2 + 2 + 4. With normal alignment
// two padding bytes would follow bfType and shift every later field.
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    // Counted from the start of the file, so it covers this header, the info header and any colour
    // table.
    DWORD bfOffBits = 0;
};
#pragma pack(pop)

// The older header, told from BITMAPINFOHEADER by its leading size: 4 + 4 x 2 = 12. Its height is
// unsigned, so it cannot express top-down rows.
struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 1;
    WORD bcBitCount = 0;
};

struct BITMAPINFOHEADER {
    // The size of the fields below, which readers use to tell the header kinds apart: nine 4-byte
    // fields and two 2-byte ones make 40.
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: bottom-up rows; negative: top-down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // Zero means the full table for the bit count, so an 8-bit image has 256 entries. Work out the
    // count before sizing or skipping the table.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// A header followed by its colour table (or three DWORD masks for BI_BITFIELDS). Callers that need
// more than one entry allocate the record with room for them, as on the platform.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Only the first entry has room here. For 256 colours allocate 40 + 256 x 4 = 1064 bytes;
    // indexing past 0 in a plain local record overruns it.
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    // The distance between rows in bytes, padding included. DIB rows are padded to 4 bytes: 5
    // pixels of 24 bits need 15 bytes and take 16. Step by this value, not by width times pixel
    // size.
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Starts with the BITMAP record, so GetObject can fill either, depending on the size the caller
// passes. The masks matter for BI_BITFIELDS images.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
// Three DWORD masks for red, green and blue stand where the colour table would begin, so the
// pixels start 12 bytes after a 40-byte header.
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// The table then holds 16-bit indexes into the DC's palette instead of RGBQUADs: 256 entries take
// 512 bytes, not 1024.
constexpr UINT DIB_PAL_COLORS = 1;
// CreateDIBitmap copies the given pixels only with this flag; without it the new bitmap's contents
// are not set from Bits.
constexpr DWORD CBM_INIT = 4;

// The width is a POINT of which only the x part counts; y is ignored.
struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

// lbHatch depends on lbStyle: an HS_ value for a hatched brush, a bitmap handle for a pattern. The
// pointer-sized integer holds either without loss.
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;
};

// Counts the closing zero, so a face name has at most 31 characters. Longer names must be cut
// before they are copied in.
constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading, and 0 for a default. At 96 DPI an 8-point font is 8 x 96 / 72 = 10.67, usually
    // given as -11.
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    // Angles are in tenths of a degree, so vertical text reading upwards is 900.
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    // The initial 0 is ANSI_CHARSET. DEFAULT_CHARSET is 1 and has to be asked for, even in a
    // freshly made record.
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

// Matches LOGFONTA up to lfPitchAndFamily, so those fields can be carried over one by one; the
// face name needs a character conversion. char16_t keeps 2-byte units where wchar_t may be wider.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;

struct TEXTMETRICA {
    // Ascent plus descent. Internal leading is already inside it, while external leading is extra
    // space that the caller adds between lines.
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

// The four character fields are 2 bytes wide here, which moves every field after them. A pointer
// to one form must not be passed as the other.
struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICA;

// Red comes first, unlike RGBQUAD, so building a palette from a DIB colour table means swapping
// red and blue for each entry.
struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

// A palette header followed by its entries (allocate room for palNumEntries).
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    // One entry is built in. A palette of 256 needs 4 + 256 x 4 = 1028 bytes, with palNumEntries
    // set to 256.
    PALETTEENTRY palPalEntry[1];
};

// Channels have 16 bits, with an 8-bit value in the high byte: 0xFF becomes 0xFF00. Passing 0xFF
// unshifted would give almost black.
struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0;
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};

// Holds positions in the vertex array given to GradientFill, not coordinates. With vertices 0 and
// 1 as opposite corners the record is {0, 1}.
struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

// Three positions in the same vertex array; neighbouring triangles can share vertices by repeating
// an index.
struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0;
    ULONG Vertex2 = 0;
    ULONG Vertex3 = 0;
};

// The initial values describe a plain source-over blend at full strength: BlendOp 0 is AC_SRC_OVER
// and 255 is opaque. A constant alpha of 128 gives about half source and half destination.
struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// cbSize fills itself in, so it stays right if fields are added. uiLengthDrawn is a result,
// written by DrawTextEx; the tab length and margins are input.
struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// dwSize is the header alone, 32 bytes with its bounding rectangle, while nRgnSize is the size of
// the rectangles that follow.
struct RGNDATAHEADER {
    DWORD dwSize = sizeof(RGNDATAHEADER);
    DWORD iType = 1; // RDH_RECTANGLES
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound;
};

// A region as a list of rectangles: the header followed by nCount RECTs (allocate room for them).
struct RGNDATA {
    RGNDATAHEADER rdh;
    // The first byte of the rectangle list. Three rectangles need 32 + 3 x 16 = 80 bytes in all,
    // which is the kind of size GetRegionData reports when called with a null Data.
    char Buffer[1];
};
// The same value that RGNDATAHEADER gives iType at the start.
constexpr DWORD RDH_RECTANGLES = 1;

// The caller owns the buffers, and a null pointer means that result is not wanted. nGlyphs goes in
// as the room in the arrays and comes back as the number used, so set it again before reusing the
// record.
struct GCP_RESULTSW {
    DWORD lStructSize = sizeof(GCP_RESULTSW);
    char16_t* lpOutString = nullptr;
    UINT* lpOrder = nullptr;
    int* lpDx = nullptr;
    int* lpCaretPos = nullptr;
    char* lpClass = nullptr;
    char16_t* lpGlyphs = nullptr;
    UINT nGlyphs = 0;
    int nMaxFit = 0;
};
constexpr DWORD GCP_DBCS = 0x0001, GCP_REORDER = 0x0002, GCP_USEKERNING = 0x0008, GCP_GLYPHSHAPE = 0x0010,
                GCP_LIGATE = 0x0020, GCP_DIACRITIC = 0x0100, GCP_KASHIDA = 0x0400, GCP_ERROR = 0x8000,
                GCP_JUSTIFY = 0x00010000, GCP_CLASSIN = 0x00080000, GCP_MAXEXTENT = 0x00100000;

// fIcon 1 describes an icon and 0 a cursor, for which the hot spot matters. With a null hbmColor
// the mask is twice the icon's height: the AND half on top, the XOR half below.
struct ICONINFO {
    BOOL fIcon = 1;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// The size goes in with the SPI_GETNONCLIENTMETRICS request and is set by the initializer. Zeroing
// the whole record afterwards would wipe it, so set cbSize again in that case.
struct NONCLIENTMETRICSA {
    UINT cbSize = sizeof(NONCLIENTMETRICSA);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSA;

// ---------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------

// Object types (GetObjectType).
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_MEMDC = 10, OBJ_EXTPEN = 11;

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
              DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
              DC_BRUSH = 18, DC_PEN = 19;

// Pens.
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF,
               PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_ROUND = 0,
               PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000;

// Brushes.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
               BS_DIBPATTERNPT = 6, BS_PATTERN8X8 = 7;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;

// Background modes, polygon fill modes, mapping modes, stretch modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// The modes differ where an outline crosses itself: a five-pointed star drawn in one stroke keeps
// an empty centre with ALTERNATE and is filled with WINDING.
constexpr int ALTERNATE = 1, WINDING = 2;
// One unit is one pixel, with y growing downwards. No other mapping mode is defined, so
// coordinates are moved by the origins but not scaled.
constexpr int MM_TEXT = 1;
// Two sets of names for the same four values. The first two modes combine dropped rows by AND or
// OR, which suits monochrome images; COLORONCOLOR simply leaves rows out.
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4, STRETCH_ANDSCANS = 1,
              STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3, STRETCH_HALFTONE = 4;

// Binary raster operations (SetROP2).
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Ternary raster operations (BitBlt and kin). The operation index is bits 16..23.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
                MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09,
                PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                WHITENESS = 0x00FF0062, NOMIRRORBITMAP = 0x80000000, CAPTUREBLT = 0x40000000;
// Packs two operations for MaskBlt: Fore where the mask is 1, Back where it is 0.
// MAKEROP4(SRCCOPY, PATCOPY) shifts 0x00F00021 to 0xF0002100, keeps 0xF0000000 and yields
// 0xF0CC0020. Fore must have a clear top byte, or its bits mix with Back's operation.
constexpr DWORD MAKEROP4(DWORD Fore, DWORD Back) {
    return ((Back << 8) & 0xFF000000u) | Fore;
}

// Text alignment and ExtTextOut options.
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
               TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256;
// ETO_OPAQUE and ETO_CLIPPED act on the Rect argument, so they need one. With ETO_PDY the Dx array
// holds an x and y pair for each character and is therefore twice as long.
constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80,
               ETO_IGNORELANGUAGE = 0x1000, ETO_PDY = 0x2000;

// DrawText formats.
constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
               DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
               DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
               DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
               DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000, DT_HIDEPREFIX = 0x100000,
               DT_PREFIXONLY = 0x200000;

// DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
               BDR_OUTER = 0x3, BDR_INNER = 0xC, BDR_RAISED = 0x5, BDR_SUNKEN = 0xA;
// Each name joins an outer and an inner line: raised is 0x1 | 0x4, sunken 0x2 | 0x8, etched 0x2 |
// 0x4 and bump 0x1 | 0x8. The hint window uses one outer bit alone for a thin border.
constexpr UINT EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
// The sides are bits, so BF_RECT is 1 + 2 + 4 + 8 = 0xF. BF_ADJUST shrinks the caller's rectangle
// to the area inside the edge, which is why DrawEdge takes it as non-const.
constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_TOPLEFT = 0x3,
               BF_TOPRIGHT = 0x6, BF_BOTTOMLEFT = 0x9, BF_BOTTOMRIGHT = 0xC, BF_RECT = 0xF,
               BF_DIAGONAL = 0x10, BF_DIAGONAL_ENDTOPRIGHT = 0x16, BF_DIAGONAL_ENDTOPLEFT = 0x13,
               BF_DIAGONAL_ENDBOTTOMLEFT = 0x19, BF_DIAGONAL_ENDBOTTOMRIGHT = 0x1C, BF_MIDDLE = 0x800,
               BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;

// DrawFrameControl.
constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4, DFC_POPUPMENU = 5;
// The low values mean something only together with a DFC_ type: 0x1 is the minimize button for a
// caption, a check mark for a menu and the down arrow for a scroll bar. The states from 0x100
// upwards are separate bits to add.
constexpr UINT DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2,
               DFCS_CAPTIONRESTORE = 0x3, DFCS_CAPTIONHELP = 0x4, DFCS_MENUARROW = 0x0, DFCS_MENUCHECK = 0x1,
               DFCS_MENUBULLET = 0x2, DFCS_MENUARROWRIGHT = 0x4, DFCS_SCROLLUP = 0x0, DFCS_SCROLLDOWN = 0x1,
               DFCS_SCROLLLEFT = 0x2, DFCS_SCROLLRIGHT = 0x3, DFCS_SCROLLCOMBOBOX = 0x5,
               DFCS_SCROLLSIZEGRIP = 0x8, DFCS_SCROLLSIZEGRIPRIGHT = 0x10, DFCS_BUTTONCHECK = 0x0,
               DFCS_BUTTONRADIOIMAGE = 0x1, DFCS_BUTTONRADIOMASK = 0x2, DFCS_BUTTONRADIO = 0x4,
               DFCS_BUTTON3STATE = 0x8, DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200,
               DFCS_CHECKED = 0x400, DFCS_TRANSPARENT = 0x800, DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000,
               DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000;

// DrawIconEx.
constexpr UINT DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3, DI_COMPAT = 4, DI_DEFAULTSIZE = 8;

// Regions.
constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
// RGN_DIFF depends on the order, keeping the part of the first region outside the second. RGN_COPY
// takes the first region and ignores the second.
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// Fonts.
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400,
               FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_EXTRABOLD = 800, FW_HEAVY = 900;
// Three of these select a code page of their own in Gdi::CharsetCodePage: EASTEUROPE_CHARSET 1250,
// RUSSIAN_CHARSET 1251 and GREEK_CHARSET 1253. The others use the system's code page there.
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77,
               SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134,
               CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
               VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, BALTIC_CHARSET = 186,
               RUSSIAN_CHARSET = 204, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;
// The pitch takes the low bits and the family the high four, joined by OR: VARIABLE_PITCH |
// FF_SWISS is 0x22. Mask with 0xF0 to compare families.
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0,
               DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4,
               CLEARTYPE_QUALITY = 5;
// These read tmPitchAndFamily. TMPF_FIXED_PITCH works against its name: the bit is set for a
// variable-pitch font and clear for a fixed one.
constexpr BYTE TMPF_FIXED_PITCH = 0x1, TMPF_VECTOR = 0x2, TMPF_TRUETYPE = 0x4, TMPF_DEVICE = 0x8;

// GetDeviceCaps.
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
              BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24,
              CURVECAPS = 28, LINECAPS = 30, POLYGONALCAPS = 32, TEXTCAPS = 34, CLIPCAPS = 36,
              RASTERCAPS = 38, ASPECTX = 40, ASPECTY = 42, ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90,
              SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108, VREFRESH = 116, DESKTOPVERTRES = 117,
              DESKTOPHORZRES = 118, SHADEBLENDCAPS = 120;
// A value of the TECHNOLOGY capability, not a DrawText format in spite of the prefix; as a format,
// 1 would be DT_CENTER.
constexpr int DT_RASDISPLAY = 1;
// Bits of the RASTERCAPS answer, to be tested with &, not compared for equality.
constexpr int RC_BITBLT = 1, RC_BANDING = 2, RC_SCALING = 4, RC_BITMAP64 = 8, RC_DI_BITMAP = 0x80,
              RC_PALETTE = 0x100, RC_DIBTODEV = 0x200, RC_STRETCHBLT = 0x800, RC_FLOODFILL = 0x1000,
              RC_STRETCHDIB = 0x2000;

// GradientFill and AlphaBlend.
constexpr ULONG GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2;
// These belong to different fields of BLENDFUNCTION: AC_SRC_OVER to BlendOp, AC_SRC_ALPHA to
// AlphaFormat.
constexpr BYTE AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;

// FloodFill.
constexpr UINT FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1;

// System colours (GetSysColor).
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_DESKTOP = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
              COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
              COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
              COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_3DFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_3DSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
              COLOR_BTNHIGHLIGHT = 20, COLOR_3DHIGHLIGHT = 20, COLOR_3DHILIGHT = 20, COLOR_BTNHILIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
              COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
              COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;
// One more than the highest index, COLOR_MENUBAR at 30, so it can size a table. Index 25 has no
// name in the list but still takes a slot.
constexpr int COLOR_COUNT = 31;

// System metrics (GetSystemMetrics).
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CXFIXEDFRAME = 7, SM_CYDLGFRAME = 8,
              SM_CYFIXEDFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12,
              SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17,
              SM_CYKANJIWINDOW = 18, SM_MOUSEPRESENT = 19, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21,
              SM_DEBUG = 22, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
              SM_CXFRAME = 32, SM_CXSIZEFRAME = 32, SM_CYFRAME = 33, SM_CYSIZEFRAME = 33, SM_CXMINTRACK = 34,
              SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXICONSPACING = 38,
              SM_CYICONSPACING = 39, SM_MENUDROPALIGNMENT = 40, SM_DBCSENABLED = 42, SM_CMOUSEBUTTONS = 43,
              SM_SECURE = 44, SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXMINSPACING = 47, SM_CYMINSPACING = 48,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51, SM_CXSMSIZE = 52, SM_CYSMSIZE = 53,
              SM_CXMENUSIZE = 54, SM_CYMENUSIZE = 55, SM_ARRANGE = 56, SM_CXMINIMIZED = 57,
              SM_CYMINIMIZED = 58, SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61,
              SM_CYMAXIMIZED = 62, SM_NETWORK = 63, SM_CLEANBOOT = 67, SM_CXDRAG = 68, SM_CYDRAG = 69,
              SM_SHOWSOUNDS = 70, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72, SM_SLOWMACHINE = 73,
              SM_MIDEASTENABLED = 74, SM_MOUSEWHEELPRESENT = 75, SM_XVIRTUALSCREEN = 76,
              SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80,
              SM_SAMEDISPLAYFORMAT = 81, SM_CXFOCUSBORDER = 83, SM_CYFOCUSBORDER = 84,
              SM_REMOTESESSION = 0x1000;

// SystemParametersInfo.
constexpr UINT SPI_GETBEEP = 1, SPI_GETMOUSE = 3, SPI_GETBORDER = 5, SPI_GETKEYBOARDSPEED = 10,
               SPI_ICONHORIZONTALSPACING = 13, SPI_GETSCREENSAVETIMEOUT = 14, SPI_GETKEYBOARDDELAY = 22,
               SPI_ICONVERTICALSPACING = 24, SPI_GETICONTITLEWRAP = 25, SPI_GETMENUDROPALIGNMENT = 27,
               SPI_GETDRAGFULLWINDOWS = 38, SPI_GETNONCLIENTMETRICS = 41, SPI_GETWORKAREA = 48,
               SPI_GETHIGHCONTRAST = 66, SPI_GETKEYBOARDPREF = 68, SPI_GETSCREENREADER = 70,
               SPI_GETFONTSMOOTHING = 74, SPI_GETMOUSEHOVERWIDTH = 98, SPI_GETMOUSEHOVERHEIGHT = 100,
               SPI_GETMOUSEHOVERTIME = 102, SPI_GETWHEELSCROLLLINES = 104, SPI_GETMENUSHOWDELAY = 106,
               SPI_GETWHEELSCROLLCHARS = 108, SPI_GETSHOWIMEUI = 110, SPI_GETMOUSESPEED = 112,
               SPI_GETSCREENSAVERRUNNING = 114, SPI_GETACTIVEWINDOWTRACKING = 0x1000,
               SPI_GETMENUANIMATION = 0x1002, SPI_GETCOMBOBOXANIMATION = 0x1004,
               SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006, SPI_GETGRADIENTCAPTIONS = 0x1008,
               SPI_GETKEYBOARDCUES = 0x100A, SPI_GETMENUUNDERLINES = 0x100A, SPI_GETHOTTRACKING = 0x100E,
               SPI_GETMENUFADE = 0x1012, SPI_GETSELECTIONFADE = 0x1014, SPI_GETTOOLTIPANIMATION = 0x1016,
               SPI_GETTOOLTIPFADE = 0x1018, SPI_GETCURSORSHADOW = 0x101A, SPI_GETFLATMENU = 0x1022,
               SPI_GETDROPSHADOW = 0x1024, SPI_GETUIEFFECTS = 0x103E, SPI_GETCARETWIDTH = 0x2006,
               SPI_GETFONTSMOOTHINGTYPE = 0x200A, SPI_GETFOCUSBORDERWIDTH = 0x200E,
               SPI_GETFOCUSBORDERHEIGHT = 0x2010;
// Sets the wheel's lines per notch (Param; WHEEL_PAGESCROLL: a page per notch).
constexpr UINT SPI_SETWHEELSCROLLLINES = 105;
// The wheel setting (SPI_GETWHEELSCROLLLINES) that scrolls one page per notch.
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------

namespace Windows {

// Device contexts.
HDC CreateCompatibleDC(HDC DC);
// Select the DC's former objects back in first, so that the bitmap or pen in it can be deleted on
// its own.
BOOL DeleteDC(HDC DC);
// Returns the saved level for RestoreDC, or 0 on failure. Levels nest, so each save needs its
// restore.
int SaveDC(HDC DC);
// A positive number names a level returned by SaveDC, a negative one counts back from the latest:
// -1 undoes the last save. Levels saved after the restored one are lost.
BOOL RestoreDC(HDC DC, int SavedDC);
int GetDeviceCaps(HDC DC, int Index);
DWORD GetObjectType(HGDIOBJ Obj);
HGDIOBJ GetCurrentObject(HDC DC, UINT Type);
BOOL GdiFlush();

// Objects.
HGDIOBJ GetStockObject(int Index);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// one. For a region the result is a region kind instead of a handle, and HGDI_ERROR marks failure.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Obj);
// An object must not be deleted while it is selected into a DC. Stock objects are shared and need
// no deletion.
BOOL DeleteObject(HGDIOBJ Obj);
// Size decides how much is filled: for a DIB section, the size of BITMAP gives the first part and
// that of DIBSECTION the whole. A font fills a LOGFONTA here and a LOGFONTW in the W form.
int GetObject(HGDIOBJ Obj, int Size, void* Buffer);
int GetObjectW(HGDIOBJ Obj, int Size, void* Buffer);
BOOL UnrealizeObject(HGDIOBJ Obj);

// A width of 0 gives a one-pixel line.
HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* LogPen);
// The style array holds alternating dash and gap lengths and applies to PS_USERSTYLE; pass a count
// of 0 and null for the other styles.
HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount, const DWORD* StyleArray);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* LogBrush);
// Packed means one block: header, colour table and pixels directly after one another, with no
// separate pointer to the pixels.
HBRUSH CreateDIBPatternBrushPt(const void* PackedDIB, UINT Usage);
HFONT CreateFontIndirect(const LOGFONTA* LogFont);
HFONT CreateFontIndirectW(const LOGFONTW* LogFont);
HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                 DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                 DWORD Quality, DWORD PitchAndFamily, const char* FaceName);
HFONT CreateFontW(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const char16_t* FaceName);

// Bitmaps.
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits);
HBITMAP CreateBitmapIndirect(const BITMAP* Bitmap);
// Takes its format from what the DC holds. A new memory DC holds a 1 x 1 monochrome bitmap, so
// passing that one gives a monochrome result; pass the window's or source DC for colour.
HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height);
// Bits receives the address of the pixels. That memory belongs to the bitmap, so the pointer is
// dead once the bitmap is deleted.
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section,
                         DWORD Offset);
HBITMAP CreateDIBitmap(HDC DC, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits,
                       const BITMAPINFO* Info, UINT Usage);
// With null Bits it fills in the header only, which lets a caller learn the format and size before
// allocating. Info needs room for the colour table too, and the bitmap should not be selected into
// a DC.
int GetDIBits(HDC DC, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage);
int SetDIBits(HDC DC, HBITMAP Bitmap, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info,
              UINT Usage);
int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                  int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage,
                  DWORD Rop);
int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc,
                      UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
// Works on the DIB section selected into DC, not on a bitmap argument, so select it first. Images
// above 8 bits per pixel have no table to read.
UINT GetDIBColorTable(HDC DC, UINT Start, UINT Entries, RGBQUAD* Colors);
UINT SetDIBColorTable(HDC DC, UINT Start, UINT Entries, const RGBQUAD* Colors);
LONG GetBitmapBits(HBITMAP Bitmap, LONG Count, void* Bits);
LONG SetBitmapBits(HBITMAP Bitmap, DWORD Count, const void* Bits);
BOOL GetBitmapDimensionEx(HBITMAP Bitmap, SIZE* Size);

// Palettes.
HPALETTE CreatePalette(const LOGPALETTE* Palette);
HPALETTE CreateHalftonePalette(HDC DC);
// Palettes are selected here and not through SelectObject. The former palette is returned and
// should be put back before the new one is deleted.
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, BOOL ForceBackground);
UINT RealizePalette(HDC DC);
// The trailing underscore keeps the output array apart from Entries, the number of entries asked
// for.
UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Entries, PALETTEENTRY* Entries_);
UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Entries, const PALETTEENTRY* Entries_);
UINT GetNearestPaletteIndex(HPALETTE Palette, COLORREF Color);
COLORREF GetNearestColor(HDC DC, COLORREF Color);
UINT GetSystemPaletteEntries(HDC DC, UINT Start, UINT Entries, PALETTEENTRY* Entries_);

// Regions.
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse);
HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateEllipticRgnIndirect(const RECT* Rect);
HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode);
// The points of all polygons lie end to end, and Counts tells where each stops: counts of 4 and 3
// need 7 points.
HRGN CreatePolyPolygonRgn(const POINT* Points, const int* Counts, int Polygons, int FillMode);
BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom);
// Dest must already be a region; its old contents are replaced, and it may be one of the sources.
// The result is the region kind, so an empty intersection shows as NULLREGION and a failure as
// RGN_ERROR.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
int OffsetRgn(HRGN Rgn, int X, int Y);
BOOL PtInRegion(HRGN Rgn, int X, int Y);
BOOL RectInRegion(HRGN Rgn, const RECT* Rect);
// Returns the region kind as well as the box, so a caller can tell a real rectangle from the
// bounds of a complex shape.
int GetRgnBox(HRGN Rgn, RECT* Rect);
BOOL EqualRgn(HRGN A, HRGN B);
BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush);
BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int Width, int Height);
BOOL PaintRgn(HDC DC, HRGN Rgn);
BOOL InvertRgn(HDC DC, HRGN Rgn);
// A region from a list of rectangles (the transform must be null).
HRGN ExtCreateRegion(const void* Transform, DWORD Count, const RGNDATA* Data);
// The region's rectangles; with a null Data (or too small a Count) the size needed.
DWORD GetRegionData(HRGN Rgn, DWORD Count, RGNDATA* Data);
// The rectangles of a region in the order the platform's region data lists them (bands top to bottom,
// left to right): the useful part of GetRegionData.
int GetRegionRects(HRGN Rgn, RECT* Rects, int MaxRects);

// Clipping.
int SelectClipRgn(HDC DC, HRGN Rgn);
// Joins Rgn to the present clip by an RGN_ mode. A null region is meaningful with RGN_COPY alone,
// where it removes the clip.
int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode);
// Can only narrow the clip. To widen it again, use SaveDC before and RestoreDC after, or select a
// new region.
int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC DC, int X, int Y);
int GetClipBox(HDC DC, RECT* Rect);
// Copies the clip into a region the caller has already made. Returns 1 when there is a clip, 0
// when there is none and -1 on error, so 0 is not a failure.
int GetClipRgn(HDC DC, HRGN Rgn);
BOOL PtVisible(HDC DC, int X, int Y);
BOOL RectVisible(HDC DC, const RECT* Rect);

// Coordinates (MM_TEXT only).
int SetMapMode(HDC DC, int Mode);
int GetMapMode(HDC DC);
// A device position is the logical one minus the window origin plus the viewport origin: with a
// window origin of 10 and a viewport origin of 50, logical x 15 lands on 55. Old may be null when
// the former origin is not needed.
BOOL SetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetViewportOrgEx(HDC DC, POINT* Org);
BOOL OffsetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL SetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetWindowOrgEx(HDC DC, POINT* Org);
BOOL OffsetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
// Converts the points in place, so keep a copy if the logical values are needed afterwards.
BOOL LPtoDP(HDC DC, POINT* Points, int Count);
BOOL DPtoLP(HDC DC, POINT* Points, int Count);
// Fixes where pattern brushes start repeating, so that fills made in separate pieces join without
// a visible step.
BOOL SetBrushOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetBrushOrgEx(HDC DC, POINT* Org);

// Attributes.
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
// Returns the former mode for putting back. THintWindow::Paint sets TRANSPARENT so that the text
// leaves the background between its strokes as it is.
int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
// With TA_UPDATECP the text functions start at the current position, ignore their X and Y, and
// move the position past the text.
UINT SetTextAlign(HDC DC, UINT Align);
UINT GetTextAlign(HDC DC);
int SetTextCharacterExtra(HDC DC, int Extra);
int GetTextCharacterExtra(HDC DC);
// With R2_NOT or R2_XORPEN, drawing the same shape a second time restores the pixels, which suits
// drag outlines.
int SetROP2(HDC DC, int Rop2);
int GetROP2(HDC DC);
int SetStretchBltMode(HDC DC, int Mode);
int GetStretchBltMode(HDC DC);
int SetPolyFillMode(HDC DC, int Mode);
int GetPolyFillMode(HDC DC);
// Sets the colour used by the stock DC_BRUSH; other brushes are unaffected.
COLORREF SetDCBrushColor(HDC DC, COLORREF Color);
COLORREF SetDCPenColor(HDC DC, COLORREF Color);
DWORD SetLayout(HDC DC, DWORD Layout);
DWORD GetLayout(HDC DC);

// Lines and shapes. Lines leave out their end point; shapes include the left and top edges and leave
// out the right and bottom ones, as the platform does.
BOOL MoveToEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetCurrentPositionEx(HDC DC, POINT* Pos);
// Draws from the current position and then moves it to X, Y. From 0, 0 to 5, 0 it paints x 0 to 4,
// so connected lines do not paint a joint twice.
BOOL LineTo(HDC DC, int X, int Y);
BOOL Polyline(HDC DC, const POINT* Points, int Count);
// Starts at the current position and moves it to the last point, while Polyline neither uses nor
// changes it.
BOOL PolylineTo(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyPolyline(HDC DC, const POINT* Points, const DWORD* Counts, DWORD Polylines);
BOOL Polygon(HDC DC, const POINT* Points, int Count);
BOOL PolyPolygon(HDC DC, const POINT* Points, const int* Counts, int Polygons);
// Outlines with the selected pen and fills with the selected brush. Given 0, 0, 10, 10 it covers
// pixels 0 to 9 each way; select a null brush for the outline alone.
BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height);
BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom);
// The start and end points only give directions from the centre and need not lie on the curve. The
// arc runs counterclockwise by default, and equal directions give the whole ellipse.
BOOL Arc(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Pie(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Chord(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
int FillRect(HDC DC, const RECT* Rect, HBRUSH Brush);
int FrameRect(HDC DC, const RECT* Rect, HBRUSH Brush);
BOOL InvertRect(HDC DC, const RECT* Rect);
// Drawn by inverting, so a second call with the same rectangle removes it. Calls must come in
// pairs, with nothing painted over the rectangle in between.
BOOL DrawFocusRect(HDC DC, const RECT* Rect);
BOOL FloodFill(HDC DC, int X, int Y, COLORREF Color);
// Color is the limit with FLOODFILLBORDER, where the fill spreads until it meets that colour; with
// FLOODFILLSURFACE it is the colour being replaced.
BOOL ExtFloodFill(HDC DC, int X, int Y, COLORREF Color, UINT Type);
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color);
BOOL SetPixelV(HDC DC, int X, int Y, COLORREF Color);
// Returns CLR_INVALID for a point outside the clip, so compare with that before taking channels
// from the result.
COLORREF GetPixel(HDC DC, int X, int Y);

// Block transfers.
BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop);
// An operation that uses no source, such as PATCOPY or BLACKNESS, can be given a null SrcDC.
BOOL BitBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, DWORD Rop);
// A width or height whose sign differs between source and destination mirrors the image on that
// axis.
BOOL StretchBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop);
// Rop is a pair built with MAKEROP4, and the monochrome Mask chooses between its two halves pixel
// by pixel.
BOOL MaskBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, HBITMAP Mask,
             int XMask, int YMask, DWORD Rop);
BOOL TransparentBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT Transparent);
// With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: half-transparent
// pure red is stored as red 128 with alpha 128, not red 255.
BOOL AlphaBlend(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend);
// Mesh is untyped because Mode decides what it points to: GRADIENT_RECT for the two rectangle
// modes, GRADIENT_TRIANGLE for the third. MeshCount counts those records, not vertices.
BOOL GradientFill(HDC DC, const TRIVERTEX* Vertices, ULONG VertexCount, const void* Mesh, ULONG MeshCount,
                  ULONG Mode);

// Text. The ANSI forms take Windows-1252 bytes.
BOOL TextOut(HDC DC, int X, int Y, const char* Text, int Count);
// Count is in 16-bit units, so a character outside the basic plane counts as two.
BOOL TextOutW(HDC DC, int X, int Y, const char16_t* Text, int Count);
BOOL ExtTextOut(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char* Text, UINT Count,
                const int* Dx);
BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text, UINT Count,
                 const int* Dx);
inline BOOL TextOutA(HDC DC, int X, int Y, const char* Text, int Count) {
    return TextOut(DC, X, Y, Text, Count);
}
inline BOOL ExtTextOutA(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char* Text, UINT Count,
                        const int* Dx) {
    return ExtTextOut(DC, X, Y, Options, Rect, Text, Count, Dx);
}
BOOL GetTextExtentPoint32(HDC DC, const char* Text, int Count, SIZE* Size);
BOOL GetTextExtentPoint32W(HDC DC, const char16_t* Text, int Count, SIZE* Size);
inline BOOL GetTextExtentPoint(HDC DC, const char* Text, int Count, SIZE* Size) {
    return GetTextExtentPoint32(DC, Text, Count, Size);
}
inline BOOL GetTextExtentPointW(HDC DC, const char16_t* Text, int Count, SIZE* Size) {
    return GetTextExtentPoint32W(DC, Text, Count, Size);
}
// Dx receives running totals from the start of the string, unlike the separate advances ExtTextOut
// takes: widths of 6, 7 and 5 come back as 6, 13 and 18. Fit receives how many characters stay
// within MaxExtent.
BOOL GetTextExtentExPoint(HDC DC, const char* Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
BOOL GetTextExtentExPointW(HDC DC, const char16_t* Text, int Count, int MaxExtent, int* Fit, int* Dx,
                           SIZE* Size);
// Packs the width into the low word and the height into the high one: 100 x 13 returns 0x000D0064.
DWORD GetTabbedTextExtent(HDC DC, const char* Text, int Count, int TabPositions, const int* TabStops);
DWORD GetTabbedTextExtentW(HDC DC, const char16_t* Text, int Count, int TabPositions, const int* TabStops);
// TabOrigin is where tab stops are counted from. Keeping it fixed while X moves lets a line be
// drawn in parts with its columns still aligned.
LONG TabbedTextOut(HDC DC, int X, int Y, const char* Text, int Count, int TabPositions, const int* TabStops,
                   int TabOrigin);
// Advances (lpDx, in logical order), visual positions (lpOrder, lpCaretPos) and the reordered text
// of a string laid out with the bidirectional rules; returns the extent (width | height << 16), 0 on
// failure. Glyph indexes are the characters themselves.
DWORD GetCharacterPlacementW(HDC DC, const char16_t* Text, int Count, int MaxExtent, GCP_RESULTSW* Results,
                             DWORD Flags);
// Both ends are included, so Widths needs Last - First + 1 entries: 95 for characters 32 to 126.
BOOL GetCharWidth32(HDC DC, UINT First, UINT Last, int* Widths);
BOOL GetCharWidth32W(HDC DC, UINT First, UINT Last, int* Widths);
inline BOOL GetCharWidth(HDC DC, UINT First, UINT Last, int* Widths) {
    return GetCharWidth32(DC, First, Last, Widths);
}
BOOL GetTextMetrics(HDC DC, TEXTMETRICA* Metrics);
BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics);
int GetTextFace(HDC DC, int Count, char* FaceName);
int GetTextFaceW(HDC DC, int Count, char16_t* FaceName);
// A Count of -1 takes the text up to its closing zero. Rect is also an output: DT_CALCRECT writes
// the measured size there, which THintWindow::CalcHintRect relies on.
int DrawText(HDC DC, const char* Text, int Count, RECT* Rect, UINT Format);
int DrawTextW(HDC DC, const char16_t* Text, int Count, RECT* Rect, UINT Format);
inline int DrawTextA(HDC DC, const char* Text, int Count, RECT* Rect, UINT Format) {
    return DrawText(DC, Text, Count, Rect, Format);
}
// With DT_MODIFYSTRING the text buffers must have room for Count + 4 characters.
int DrawTextEx(HDC DC, char* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);
int DrawTextExW(HDC DC, char16_t* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);

// The classic look.
BOOL DrawEdge(HDC DC, RECT* Rect, UINT Edge, UINT Flags);
// State is read according to Type, so a DFCS_ value from another group draws a different control.
BOOL DrawFrameControl(HDC DC, RECT* Rect, UINT Type, UINT State);

// Icons: a colour image and an AND mask, drawn as the platform draws them.
HICON CreateIconIndirect(const ICONINFO* Info);
// Each row of the mask bits is padded to 2 bytes: a 20-pixel row needs 3 bytes and takes 4.
HICON CreateIcon(HINSTANCE Instance, int Width, int Height, BYTE Planes, BYTE BitsPixel, const BYTE* AndBits,
                 const BYTE* XorBits);
// The copy is a handle of its own and needs its own DestroyIcon.
HICON CopyIcon(HICON Icon);
BOOL DestroyIcon(HICON Icon);
// Cursors and icons share one kind of object here, so the same function frees both.
inline BOOL DestroyCursor(HCURSOR Cursor) {
    return DestroyIcon(Cursor);
}
// Copies of the icon's bitmaps that the caller deletes.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
BOOL DrawIcon(HDC DC, int X, int Y, HICON Icon);
// A zero Width or Height means the system icon size with DI_DEFAULTSIZE, and the icon's own size
// without it.
BOOL DrawIconEx(HDC DC, int X, int Y, HICON Icon, int Width, int Height, UINT Step, HBRUSH FlickerFreeBrush,
                UINT Flags);

// System colours, metrics and parameters (fixed, classic scheme).
DWORD GetSysColor(int Index);
// The brush belongs to the system, so callers do not delete it.
HBRUSH GetSysColorBrush(int Index);
// Elements and Values run in parallel, Count long, pairing each COLOR_ index with its new colour.
// The change lasts until it is set again or Gdi::ResetSysColors is called.
BOOL SetSysColors(int Count, const int* Elements, const COLORREF* Values);
int GetSystemMetrics(int Index);
// Action decides what Data points to: a RECT for SPI_GETWORKAREA, a NONCLIENTMETRICS for
// SPI_GETNONCLIENTMETRICS. SPI_SETWHEELSCROLLLINES takes its value in Param instead.
BOOL SystemParametersInfo(UINT Action, UINT Param, void* Data, UINT WinIni);
inline BOOL SystemParametersInfoA(UINT Action, UINT Param, void* Data, UINT WinIni) {
    return SystemParametersInfo(Action, Param, Data, WinIni);
}

} // namespace Windows

namespace Gdi {

// Called after SetSysColors changed the colour table (the window layer broadcasts WM_SYSCOLORCHANGE).
void SetSysColorChangeHook(std::function<void()> Hook);
// Puts back the classic colour table (tests).
void ResetSysColors();
// One screen (monitor) of the desktop, in virtual-screen coordinates.
struct TScreenDesc {
    // A screen left of or above the primary one has negative coordinates, so code must not take 0,
    // 0 as the smallest position.
    TRect Bounds;
    // With a 28-pixel panel along the bottom of a 1280 x 1024 screen this ends at 996 while Bounds
    // ends at 1024.
    TRect WorkArea; // the bounds less the panels and docks of the desktop
    // Compares both rectangles, so a panel that changes size makes the screen unequal even when
    // its bounds stay the same.
    bool operator==(const TScreenDesc&) const = default;
};
// The screens that the window system reports, the primary one first (the window layer keeps them up
// to date). Without any, and without a test override, there is one 1280 x 1024 screen.
void SetSystemScreens(std::vector<TScreenDesc> Screens);
// Called after the screens in effect changed (the window layer places its windows' surfaces anew).
void SetScreensChangeHook(std::function<void()> Hook);
// Test override: one screen of this size whose work area is the whole screen; the screen metrics, the
// work area and the monitors follow it until it is cleared with (0, 0).
void SetScreenSize(int Width, int Height);
// Test override with several screens (the primary one first); an empty list clears the override.
void SetScreensOverride(std::vector<TScreenDesc> Screens);
// The screens in effect: the override, else the window system's, else the default screen.
std::vector<TScreenDesc> Screens();
// The DejaVu family a face name is drawn with ("MS Sans Serif" -> "DejaVu Sans" …).
std::string MapFontName(const std::string& FaceName, uint8_t PitchAndFamily);
// The ANSI code page of text in a font of character set Charset: Windows-1250 for the Central European
// set, 1251 for the Cyrillic set, 1253 for the Greek set, the system's code page otherwise.
uint32_t CharsetCodePage(uint8_t Charset);
// Number of live GDI objects and device contexts (leak checks in tests).
int ObjectCount();
// An 8 x 8 checker pattern brush: Even where x + y is even, Odd elsewhere (the held-down button face,
// scroll-bar tracks, the splitter's line). The caller deletes it.
HBRUSH CreateCheckerBrush(COLORREF Even, COLORREF Odd);

} // namespace Gdi
