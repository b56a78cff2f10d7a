// Kelvor GUI layer: the input context functions (see imm.h). A window's input context is the window
// itself: the context handle carries the window handle.
#include "platform/gui/imm.h"
#include "platform/gui/wininternal.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>
#include <cstring>

using namespace Winint;

namespace {

// Keeps a window's input method state, its committed text, composition font and composition
// position, in the window's own Ime record. The input code fills Ime.Result when a
// WM_IME_COMPOSITION message is taken and clears it at WM_IME_ENDCOMPOSITION, so the text must be
// read in between. ImeCursorRect reads the font and form set here.
HWND WindowOf(HIMC Context) {
    return Valid(reinterpret_cast<HWND>(Context));
}

} // namespace

namespace Windows {

HIMC ImmGetContext(HWND Wnd) {
    return reinterpret_cast<HIMC>(Valid(Wnd));
}

bool ImmReleaseContext(HWND Wnd, HIMC Context) {
    // Without the first test, two invalid handles would both become null and compare equal.
    return Valid(Wnd) != nullptr && WindowOf(Context) == Valid(Wnd);
}

LONG ImmGetCompositionStringW(HIMC Context, DWORD Index, void* Buffer, DWORD BufferBytes) {
    HWND w = WindowOf(Context);
    if (w == nullptr) return -1;
    if (Index != GCS_RESULTSTR) return 0;
    const std::u16string& r = w->Ime.Result;
    size_t bytes = r.size() * sizeof(char16_t);
    if (BufferBytes == 0) return static_cast<LONG>(bytes);
    if (Buffer == nullptr) return -1;
    // Rounds down to whole UTF-16 units: 5 bytes of room copy 4. No terminator is written.
    size_t n = std::min<size_t>(bytes, BufferBytes / sizeof(char16_t) * sizeof(char16_t));
    std::memcpy(Buffer, r.data(), n);
    return static_cast<LONG>(n);
}

// The font's height becomes the height of the cursor rectangle given to Qt; without a font, or
// with height 0, that is 16.
bool ImmSetCompositionFontA(HIMC Context, const LOGFONTA* Font) {
    HWND w = WindowOf(Context);
    if (w == nullptr || Font == nullptr) return false;
    w->Ime.Font = *Font;
    w->Ime.HasFont = true;
    return true;
}

bool ImmGetCompositionFontA(HIMC Context, LOGFONTA* Font) {
    HWND w = WindowOf(Context);
    if (w == nullptr || Font == nullptr || !w->Ime.HasFont) return false;
    *Font = w->Ime.Font;
    return true;
}

bool ImmSetCompositionWindow(HIMC Context, const COMPOSITIONFORM* Form) {
    HWND w = WindowOf(Context);
    if (w == nullptr || Form == nullptr) return false;
    // Stored before the update below, because Qt's query for the rectangle reads this form.
    w->Ime.Form = *Form;
    // The window system asks the top-level widget where the composition goes.
    HWND top = TopLevelOf(w);
    if (top != nullptr && top->Widget != nullptr && top->Widget->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    return true;
}

bool ImmGetCompositionWindow(HIMC Context, COMPOSITIONFORM* Form) {
    HWND w = WindowOf(Context);
    if (w == nullptr || Form == nullptr) return false;
    *Form = w->Ime.Form;
    return true;
}

} // namespace Windows
