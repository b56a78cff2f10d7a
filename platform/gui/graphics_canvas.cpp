// Kelvor GUI layer: colours, pens, brushes, fonts and the canvas.
#include "platform/gui/graphics.h"
#include "platform/rtl/sysutils.h"

#include <cstring>

using namespace Windows;

namespace {

// Implements the GDI drawing layer: colour values and their text forms, then font, pen and brush
// objects that build their GDI handle on first use, then a canvas that draws on a device context
// with them. A property change drops the cached handle (a font colour change keeps it) and
// notifies the canvas, which clears that tool's bit in FState. The next drawing call goes through
// RequiredState, which selects again only what is missing. Drawing methods that modify the surface
// bracket their work with Changing and Changed, and Changing comes first so that tool changes made
// by its handler are still picked up.
struct TColorIdent {
    TColor Value;
    const char* Name;
};

// Searched from the top in both directions, so if two entries had the same value, the earlier name
// would be the one reported for it.
const TColorIdent ColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// Compares without regard to case. The length test comes first, which keeps B[i] in range inside
// the loop; the casts to unsigned char are needed because tolower is undefined for negative char
// values.
bool SameText(const char* A, const AnsiString& B) {
    size_t n = std::strlen(A);
    if (n != B.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

} // namespace

namespace Graphics {

// Negative values denote system colours, with the GetSysColor index in the low byte: 0x8000000F,
// negative as a signed 32-bit number, asks for index 15. Other values pass through unchanged as a
// COLORREF.
COLORREF ColorToRGB(TColor Color) {
    if (Color < 0) return GetSysColor(Color & 0xFF);
    return COLORREF(Color);
}

// Leaves Ident untouched when no entry matches, so callers must test the result.
bool ColorToIdent(TColor Color, AnsiString& Ident) {
    for (const TColorIdent& c : ColorIdents)
        if (c.Value == Color) {
            Ident = c.Name;
            return true;
        }
    return false;
}

// Leaves Color untouched when the name is unknown; StringToColor then goes on to parse the text as
// a number.
bool IdentToColor(const AnsiString& Ident, TColor& Color) {
    for (const TColorIdent& c : ColorIdents)
        if (SameText(c.Name, Ident)) {
            Color = c.Value;
            return true;
        }
    return false;
}

// Yields a table name when there is one, otherwise a dollar sign and eight hex digits, such as
// $00123456. StringToColor reads both forms back.
AnsiString ColorToString(TColor Color) {
    AnsiString s;
    if (ColorToIdent(Color, s)) return s;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", uint32_t(Color));
    return buf;
}

// Tries names first, then numbers. Unparsable text, out-of-range numbers and trailing characters
// all end in the same EConvertError, because the standard exceptions are swallowed and control
// falls through to the throw.
TColor StringToColor(const AnsiString& S) {
    TColor c;
    if (IdentToColor(S, c)) return c;
    try {
        size_t used = 0;
        // 64 bits wide because system colours written in hex exceed a signed 32-bit value:
        // $8000000F parses as 2147483663 and becomes negative again only when narrowed to TColor.
        long long v;
        // The dollar sign is cut off before parsing, so it has to be added back to the count: for
        // $FF, stoll consumes 2 characters and used becomes 3, the full length. Without the
        // prefix, base 0 accepts C notation, so 0x10 is 16 and 010 is 8.
        if (!S.empty() && S[0] == '$')
            v = std::stoll(S.substr(1), &used, 16), ++used;
        else
            v = std::stoll(S, &used, 0);
        // Rejects partly numeric text: 12x leaves used at 2 against a size of 3.
        if (used == S.size()) return TColor(int64_t(v));
    } catch (const std::exception&) {
    }
    throw EConvertError("'" + S + "' is not a valid integer value");
}

int PenModeToRop2(TPenMode Mode) {
    // Indexed by the numeric value of TPenMode, so the order here must follow that enumeration;
    // value 4 gives R2_COPYPEN.
    static const int rops[16] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                 R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                 R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                 R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    // The mask keeps the index within the 16 entries, whatever value is passed.
    return rops[Mode & 15];
}

UINT TextFormatFlags(const TTextFormat& Format) {
    // Position in this table equals the ordinal of the TTextFormats member, from 0 up to
    // tfWordEllipsis at 22. A new member needs its flag at the same position. DT_LEFT and DT_TOP
    // are zero, so they add no bits to the result.
    static const UINT flags[] = {DT_BOTTOM,       DT_CALCRECT,      DT_CENTER,       DT_EDITCONTROL,
                                 DT_END_ELLIPSIS, DT_PATH_ELLIPSIS, DT_EXPANDTABS,   DT_EXTERNALLEADING,
                                 DT_LEFT,         DT_MODIFYSTRING,  DT_NOCLIP,       DT_NOPREFIX,
                                 DT_RIGHT,        DT_RTLREADING,    DT_SINGLELINE,   DT_TOP,
                                 DT_VCENTER,      DT_WORDBREAK,     DT_HIDEPREFIX,   DT_NOFULLWIDTHCHARBREAK,
                                 DT_PREFIXONLY,   DT_TABSTOP,       DT_WORD_ELLIPSIS};
    UINT r = 0;
    for (int i = 0; i <= int(tfWordEllipsis); ++i)
        if (Format.Contains(TTextFormats(i))) r |= flags[i];
    return r;
}

} // namespace Graphics

using namespace Graphics;

// ---- TGraphicsObject, TFont, TPen, TBrush ----------------------------------------------------------

void TGraphicsObject::Changed() {
    if (FOnChange) FOnChange(this);
}

TFont::TFont() = default;

TFont::~TFont() {
    FreeHandle();
}

void TFont::FreeHandle() {
    if (FHandle != nullptr) DeleteObject(FHandle);
    FHandle = nullptr;
}

// The handle goes before the listeners are told, so a listener that calls GetHandle gets a font
// built from the new properties.
void TFont::Changed() {
    FreeHandle();
    TGraphicsObject::Changed();
}

// Builds the font on first request and caches it until Changed or the destructor frees it. The
// object keeps ownership, so callers must not delete the result or hold it across a property
// change.
HFONT TFont::GetHandle() {
    if (FHandle == nullptr) {
        LOGFONTA l;
        l.lfHeight = FHeight;
        l.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        l.lfItalic = FStyle.Contains(fsItalic);
        l.lfUnderline = FStyle.Contains(fsUnderline);
        l.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        l.lfCharSet = FCharset;
        // LOGFONT angles are in tenths of a degree, so 900 means 90 degrees. Escapement and
        // orientation get the same value because GDI's compatible graphics mode expects them to
        // match.
        l.lfEscapement = FOrientation;
        l.lfOrientation = FOrientation;
        l.lfPitchAndFamily = FPitch == fpFixed      ? FIXED_PITCH
                             : FPitch == fpVariable ? VARIABLE_PITCH
                                                    : DEFAULT_PITCH;
        std::strncpy(l.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
        FHandle = CreateFontIndirect(&l);
    }
    return FHandle;
}

// Copies the properties of Value rather than adopting the handle: the caller still owns it, and
// GetHandle later creates a separate font. The colour is left alone, since a LOGFONT carries none.
void TFont::SetHandle(HFONT Value) {
    LOGFONTA l;
    // A handle that does not describe a font leaves this object unchanged and sends no
    // notification.
    if (GetObject(Value, sizeof l, &l) != sizeof l) return;
    FName = l.lfFaceName;
    FHeight = l.lfHeight;
    FStyle = TFontStyles();
    // Weight is reduced to bold or not: a font of weight 600 counts as bold and is recreated at
    // 700, while one of 500 is recreated at 400.
    if (l.lfWeight >= FW_SEMIBOLD) FStyle.Include(fsBold);
    if (l.lfItalic) FStyle.Include(fsItalic);
    if (l.lfUnderline) FStyle.Include(fsUnderline);
    if (l.lfStrikeOut) FStyle.Include(fsStrikeOut);
    FCharset = l.lfCharSet;
    // The low two bits hold the pitch; the bits above them hold the font family and must be masked
    // off before comparing.
    FPitch = (l.lfPitchAndFamily & 3) == FIXED_PITCH      ? fpFixed
             : (l.lfPitchAndFamily & 3) == VARIABLE_PITCH ? fpVariable
                                                          : fpDefault;
    FOrientation = l.lfEscapement;
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        FName = f->FName;
        // Rescales so that the point size survives a difference in resolution: a height of -12 at
        // 96 pixels per inch becomes -18 at 144. This object's own FPixelsPerInch stays as it was.
        FHeight = MulDiv(f->FHeight, FPixelsPerInch, f->FPixelsPerInch);
        FStyle = f->FStyle;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FOrientation = f->FOrientation;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const TFontName& Value) {
    // An empty name is ignored, so the previous face stays in force.
    if (Value.empty() || Value == FName) return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

// Converts the stored height to points, 72 to the inch, with the sign flipped because a negative
// height measures the characters without internal leading. At 96 pixels per inch, -13 gives 9.75,
// which MulDiv rounds to 10.
int TFont::GetSize() const {
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}
// Reverse of GetSize: 10 points at 96 pixels per inch is 13.33 pixels, stored as -13. Rounding
// means different heights can report the same size.
void TFont::SetSize(int Value) {
    SetHeight(-MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    // The colour is not part of the handle.
    TGraphicsObject::Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset) return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch) return;
    FPitch = Value;
    Changed();
}

void TFont::SetOrientation(int Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    Changed();
}

TPen::~TPen() {
    if (FHandle != nullptr) DeleteObject(FHandle);
}

void TPen::Changed() {
    if (FHandle != nullptr) DeleteObject(FHandle);
    FHandle = nullptr;
    TGraphicsObject::Changed();
}

// Creates the pen lazily from style, width and colour. The mode is not part of the handle; the
// canvas applies it with SetROP2 when it selects the pen.
HPEN TPen::GetHandle() {
    if (FHandle == nullptr) {
        // Follows the order of TPenStyle. GDI draws the dashed and dotted styles only at a width
        // of one pixel or less; wider pens come out solid.
        static const int styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                     PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        FHandle = CreatePen(styles[FStyle], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        if (p == this) return;
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int Value) {
    // Negative widths are ignored. Zero is accepted, and GDI treats it as a one-pixel pen.
    if (Value < 0 || Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value) {
    if (Value == FMode) return;
    FMode = Value;
    Changed();
}

TBrush::~TBrush() {
    if (FHandle != nullptr) DeleteObject(FHandle);
}

void TBrush::Changed() {
    if (FHandle != nullptr) DeleteObject(FHandle);
    FHandle = nullptr;
    TGraphicsObject::Changed();
}

// Picks the first case that applies: a non-empty bitmap wins over the style and colour, then
// solid, then clear, and what remains is a hatch.
HBRUSH TBrush::GetHandle() {
    if (FHandle == nullptr) {
        if (FBitmap != nullptr && !FBitmap->GetEmpty()) {
            FHandle = CreatePatternBrush(FBitmap->GetHandle());
        } else if (FStyle == bsSolid) {
            FHandle = CreateSolidBrush(ColorToRGB(FColor));
        } else if (FStyle == bsClear) {
            LOGBRUSH l;
            // With BS_NULL, GDI ignores the colour and hatch members, so they are not filled in.
            l.lbStyle = BS_NULL;
            FHandle = CreateBrushIndirect(&l);
        } else {
            // The two leading zeros only keep the index aligned with TBrushStyle; bsSolid and
            // bsClear have been handled by the branches above.
            static const int hatch[] = {
                0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
            FHandle = CreateHatchBrush(hatch[FStyle], ColorToRGB(FColor));
        }
    }
    return FHandle;
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        if (b == this) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        // Only the pointer is copied, so both brushes then refer to the same bitmap.
        FBitmap = b->FBitmap;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
    // A clear brush gets past this test even when the colour is the same, because setting a colour
    // also turns it solid. To have a clear brush with a given colour, set the colour first and the
    // style afterwards.
    if (Value == FColor && FStyle != bsClear) return;
    FColor = Value;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

// The brush does not own the bitmap: the destructor leaves it alone, so it must outlive its use
// here. Passing null returns the brush to its style and colour.
void TBrush::SetBitmap(TBitmap* Value) {
    if (Value == FBitmap) return;
    FBitmap = Value;
    Changed();
}

// ---- TCanvas ---------------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    // The handlers capture this, so the canvas must stay at the same address for as long as its
    // tools can notify it.
    FFont->SetOnChange([this](TObject* S) { FontChanged(S); });
    FPen->SetOnChange([this](TObject* S) { PenChanged(S); });
    FBrush->SetOnChange([this](TObject* S) { BrushChanged(S); });
}

// Runs before the tool members are destroyed, so the device context has let go of their handles by
// the time they delete them. The context itself is not released here.
TCanvas::~TCanvas() {
    DeselectHandles();
}

// Selects all three tools before handing out the context, so that direct GDI calls draw with the
// canvas's current settings. It also fires the changing event, since the caller may draw.
HDC TCanvas::GetHandle() {
    Changing();
    RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
    return FHandle;
}

// Detaches the tools from the old context before switching, but does not delete that context. The
// state restarts with just the handle bit, so the tools get selected into the new context on
// demand. After null, the next drawing call goes through CreateHandle.
void TCanvas::SetHandle(HDC Value) {
    if (FHandle == Value) return;
    if (FHandle != nullptr) DeselectHandles();
    FHandle = Value;
    FState = TCanvasStates();
    if (FHandle != nullptr) FState.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
    // Does nothing when the handle bit is the only one set, as then no tool is selected. Otherwise
    // stock objects replace the canvas's own, and the handle bit survives.
    if (FHandle != nullptr && !(FState - TCanvasStates{csHandleValid}).Empty()) {
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
        SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
        FState = FState - TCanvasStates{csPenValid, csBrushValid, csFontValid};
    }
}

// Brings the context up to the requested state by doing only the missing part. With handle and
// font valid and all four requested, need holds pen and brush, so only CreatePen and CreateBrush
// run. Throws if no context can be obtained.
void TCanvas::RequiredState(TCanvasStates ReqState) {
    TCanvasStates need = ReqState - FState;
    if (need.Empty()) return;
    // Must come before the tools, which are selected into FHandle.
    if (need.Contains(csHandleValid)) {
        CreateHandle();
        if (FHandle == nullptr) throw EInvalidOperation("Canvas does not allow drawing");
        FState.Include(csHandleValid);
    }
    if (need.Contains(csFontValid)) CreateFont();
    if (need.Contains(csPenValid)) CreatePen();
    if (need.Contains(csBrushValid)) CreateBrush();
}

// Also sets the text colour, which belongs to the context and not to the font. That is why a
// colour change has to clear csFontValid although the HFONT is still good.
void TCanvas::CreateFont() {
    SelectObject(FHandle, FFont->GetHandle());
    SetTextColor(FHandle, ColorToRGB(FFont->GetColor()));
    FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
    SelectObject(FHandle, FPen->GetHandle());
    SetROP2(FHandle, PenModeToRop2(FPen->GetMode()));
    FState.Include(csPenValid);
}

// Sets the background colour and mode too. These affect text and the gaps of dashed lines, which
// is why text and line methods ask for csBrushValid.
void TCanvas::CreateBrush() {
    UnrealizeObject(FBrush->GetHandle());
    SelectObject(FHandle, FBrush->GetHandle());
    if (FBrush->GetStyle() == bsSolid) {
        SetBkColor(FHandle, ColorToRGB(FBrush->GetColor()));
        SetBkMode(FHandle, OPAQUE);
    } else {
        // Hatched brushes draw their gaps in the background colour, the complement of the brush colour.
        SetBkColor(FHandle, ~ColorToRGB(FBrush->GetColor()) & 0xFFFFFF);
        SetBkMode(FHandle, TRANSPARENT);
    }
    FState.Include(csBrushValid);
}

// Clears the bit and puts a stock font in the context. The new font is not selected here but by
// the next RequiredState that asks for it, so several property changes in a row cost one
// selection.
void TCanvas::FontChanged(TObject*) {
    if (FState.Contains(csFontValid)) {
        FState.Exclude(csFontValid);
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
}

void TCanvas::PenChanged(TObject*) {
    if (FState.Contains(csPenValid)) {
        FState.Exclude(csPenValid);
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
    }
}

void TCanvas::BrushChanged(TObject*) {
    if (FState.Contains(csBrushValid)) {
        FState.Exclude(csBrushValid);
        SelectObject(FHandle, GetStockObject(NULL_BRUSH));
    }
}

void TCanvas::Changing() {
    if (FOnChanging) FOnChanging(this);
}

void TCanvas::Changed() {
    if (FOnChange) FOnChange(this);
}

// Forces the tools to be selected again on the next use, for instance after outside code has
// altered the context's pen, brush or font.
void TCanvas::Refresh() {
    DeselectHandles();
}

// The drawing methods do not take this lock themselves; threads sharing a canvas must hold it
// around their calls. FLockCount is changed only while the lock is held, hence the increment after
// locking and the decrement before unlocking.
void TCanvas::Lock() {
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
    ++FLockCount;
    return true;
}

// Reads the position from the context rather than from FPenPos, so moves made through direct GDI
// calls are seen as well.
TPoint TCanvas::GetPenPos() {
    RequiredState({csHandleValid});
    POINT p;
    GetCurrentPositionEx(FHandle, &p);
    return p;
}

void TCanvas::SetPenPos(const TPoint& Value) {
    MoveTo(Value.X, Value.Y);
}

TRect TCanvas::GetClipRect() {
    RequiredState({csHandleValid});
    RECT r;
    GetClipBox(FHandle, &r);
    return r;
}

TColor TCanvas::GetPixel(int X, int Y) {
    RequiredState({csHandleValid});
    return TColor(Windows::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixel(int X, int Y, TColor Value) {
    Changing();
    RequiredState({csHandleValid, csPenValid});
    Windows::SetPixel(FHandle, X, Y, ColorToRGB(Value));
    Changed();
}

// Moves without firing the change events, as nothing is drawn.
void TCanvas::MoveTo(int X, int Y) {
    RequiredState({csHandleValid});
    MoveToEx(FHandle, X, Y, nullptr);
    FPenPos = TPoint{X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    Windows::LineTo(FHandle, X, Y);
    FPenPos = TPoint{X, Y};
    Changed();
}

// Expands to several statements, so it must not be the unbraced body of an if or loop. The
// Windows:: qualifier in the arguments is needed because the member of the same name would
// otherwise be found first.
#define KELVOR_CANVAS_SHAPE(Call)                                                                            \
    Changing();                                                                                              \
    RequiredState({csHandleValid, csPenValid, csBrushValid});                                                \
    Call;                                                                                                    \
    Changed()

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    KELVOR_CANVAS_SHAPE(Windows::Rectangle(FHandle, X1, Y1, X2, Y2));
}
void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    KELVOR_CANVAS_SHAPE(Windows::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3));
}
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    KELVOR_CANVAS_SHAPE(Windows::Ellipse(FHandle, X1, Y1, X2, Y2));
}
void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    KELVOR_CANVAS_SHAPE(Windows::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4));
}
void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    KELVOR_CANVAS_SHAPE(Windows::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4));
}
void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    KELVOR_CANVAS_SHAPE(Windows::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4));
}
void TCanvas::Polygon(const TPoint* Points, int Count) {
    KELVOR_CANVAS_SHAPE(Windows::Polygon(FHandle, Points, Count));
}
void TCanvas::Polyline(const TPoint* Points, int Count) {
    KELVOR_CANVAS_SHAPE(Windows::Polyline(FHandle, Points, Count));
}

#undef KELVOR_CANVAS_SHAPE

void TCanvas::FillRect(const TRect& Rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    Windows::FillRect(FHandle, &Rect, FBrush->GetHandle());
    Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    Windows::FrameRect(FHandle, &Rect, FBrush->GetHandle());
    Changed();
}

// GDI draws this rectangle with XOR, so a second call with the same coordinates removes it.
void TCanvas::DrawFocusRect(const TRect& Rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    Windows::DrawFocusRect(FHandle, &Rect);
    Changed();
}

// With fsSurface the fill spreads over pixels that have Color; otherwise it spreads until it meets
// a border of Color.
void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ExtFloodFill(FHandle, X, Y, ColorToRGB(Color),
                 FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
    Changed();
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    Windows::ExtTextOut(FHandle, X, Y, UINT(FTextFlags), nullptr, Text.data(), UINT(Text.size()), nullptr);
    // Leaves the pen position at the right end of the text: output at X 10 that is 42 wide moves
    // it to 52. TextWidth measures with the font already selected.
    MoveTo(X + TextWidth(Text), Y);
    Changed();
}

void TCanvas::TextOutW(int X, int Y, const WideString& Text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    Windows::ExtTextOutW(FHandle, X, Y, UINT(FTextFlags), nullptr, Text.data(), UINT(Text.size()), nullptr);
    MoveTo(X + TextExtentW(Text).cx, Y);
    Changed();
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const AnsiString& Text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    UINT options = ETO_CLIPPED | UINT(FTextFlags);
    // Fills the rectangle with the background colour behind the text, unless the brush is clear
    // and what is underneath should show through.
    if (FBrush->GetStyle() != bsClear) options |= ETO_OPAQUE;
    Windows::ExtTextOut(FHandle, X, Y, options, &Rect, Text.data(), UINT(Text.size()), nullptr);
    Changed();
}

// Rect is both input and output: with tfCalcRect, DrawTextEx stores the measured size in it and
// draws nothing.
void TCanvas::TextRect(TRect& Rect, AnsiString& Text, const TTextFormat& Format) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    UINT flags = TextFormatFlags(Format);
    if (FBrush->GetStyle() == bsClear) SetBkMode(FHandle, TRANSPARENT);
    std::vector<char> buf(Text.begin(), Text.end());
    // With DT_MODIFYSTRING, DrawTextEx may append up to four characters to the string; the fifth
    // extra byte keeps it terminated. A 10-character text gets a 15-byte buffer.
    buf.resize(Text.size() + 5, 0);
    DrawTextEx(FHandle, buf.data(), int(Text.size()), &Rect, flags, nullptr);
    // Read back up to the first zero byte, so Text takes on the shortened form that was drawn.
    if (Format.Contains(tfModifyString)) Text = buf.data();
    Changed();
}

TSize TCanvas::TextExtent(const AnsiString& Text) {
    RequiredState({csHandleValid, csFontValid});
    SIZE s;
    GetTextExtentPoint32(FHandle, Text.data(), int(Text.size()), &s);
    return s;
}

TSize TCanvas::TextExtentW(const WideString& Text) {
    RequiredState({csHandleValid, csFontValid});
    SIZE s;
    GetTextExtentPoint32W(FHandle, Text.data(), int(Text.size()), &s);
    return s;
}

int TCanvas::TextWidth(const AnsiString& Text) {
    return TextExtent(Text).cx;
}
int TCanvas::TextHeight(const AnsiString& Text) {
    return TextExtent(Text).cy;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (Graphic == nullptr || Graphic->GetEmpty()) return;
    Changing();
    // Only the context is prepared; the graphic receives this canvas and can request tools through
    // it.
    RequiredState({csHandleValid});
    Graphic->Draw(this, Types::Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (Graphic == nullptr || Graphic->GetEmpty()) return;
    Changing();
    RequiredState({csHandleValid});
    Graphic->Draw(this, Rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (Canvas == nullptr) return;
    Changing();
    // The font and brush are required for their colours: when the source is monochrome, GDI maps
    // its bits to the text and background colours of the destination.
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // Fires the source canvas's changing event as well, although it is only read from.
    HDC src = Canvas->GetHandle();
    StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top, src, Source.Left,
               Source.Top, Source.Right - Source.Left, Source.Bottom - Source.Top, DWORD(FCopyMode));
    Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    if (Bitmap == nullptr || Bitmap->GetEmpty()) return;
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    int w = Dest.Right - Dest.Left, h = Dest.Bottom - Dest.Top;
    if (w <= 0 || h <= 0) return;
    HDC src = Bitmap->GetCanvas()->GetHandle();
    if (FBrush->GetStyle() == bsClear) {
        // A clear brush leaves the pixels of Color out: what is under them stays.
        TransparentBlt(FHandle, Dest.Left, Dest.Top, w, h, src, Source.Left, Source.Top,
                       Source.Right - Source.Left, Source.Bottom - Source.Top, ColorToRGB(Color) & 0xFFFFFF);
        Changed();
        return;
    }
    // The source at the destination's size, the pixels of Color marked in a monochrome mask, the
    // brush painted through the mask, then the result copied.
    HDC tmpDC = CreateCompatibleDC(nullptr);
    HBITMAP tmp = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ oldTmp = SelectObject(tmpDC, tmp);
    StretchBlt(tmpDC, 0, 0, w, h, src, Source.Left, Source.Top, Source.Right - Source.Left,
               Source.Bottom - Source.Top, SRCCOPY);
    HDC maskDC = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // In a colour to monochrome blit, pixels equal to the source's background colour become white
    // and the others black, so the mask is white exactly where Color was.
    SetBkColor(tmpDC, ColorToRGB(Color));
    BitBlt(maskDC, 0, 0, w, h, tmpDC, 0, 0, SRCCOPY);
    HGDIOBJ oldBrush = SelectObject(tmpDC, FBrush->GetHandle());
    // On the way back, black mask bits take the text colour and white ones the background colour.
    // Black and white here carry the mask over unaltered, and replace the Color set above for
    // building it.
    SetTextColor(tmpDC, 0);
    SetBkColor(tmpDC, 0xFFFFFF);
    BitBlt(tmpDC, 0, 0, w, h, maskDC, 0, 0, 0x00E20746);
    // The brush handle belongs to FBrush, so it must leave the temporary context before that is
    // deleted.
    SelectObject(tmpDC, oldBrush);
    BitBlt(FHandle, Dest.Left, Dest.Top, w, h, tmpDC, 0, 0, SRCCOPY);
    // Each bitmap is deselected before it is deleted, since GDI will not delete one that is still
    // selected into a context.
    SelectObject(maskDC, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDC);
    SelectObject(tmpDC, oldTmp);
    DeleteObject(tmp);
    DeleteDC(tmpDC);
    Changed();
}
