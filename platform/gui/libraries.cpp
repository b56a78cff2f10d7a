// Kelvor GUI layer: the built-in libraries (see libraries.h).
#include "platform/gui/libraries.h"

#include "platform/gui/gdi.h"
#include "platform/gui/imm.h"
#include "platform/gui/uxtheme.h"
#include "platform/gui/winuser.h"

#include <atomic>
#include <cstring>
#include <string>
#include <strings.h>

namespace Windows {

namespace {

// Answers run-time library binding from four tables of functions linked into the program. A file
// name is cut down to a bare library name and matched to an entry, the address of that entry
// serves as the module handle, and entry points are then found by walking its export table.
// Handles that come back from callers are compared with the known entries before use, so a foreign
// one is refused. The reference counts decide only what FreeLibrary answers: they unload nothing,
// and lookups work at a count of zero.
struct TExport {
    const char* Name;
    FARPROC Address;
};

// The address of an entry is the library's HMODULE, so entries must stay in place for the whole
// run.
struct TLibrary {
    const char* Name;
    const TExport* Exports;
    size_t Count;
    // Atomic, so that threads can load and free the same library without losing a count.
    std::atomic<int> References{0};
};

// Lets functions of different signatures share one table; the caller has to cast the address back
// to the exact type before calling it.
template <typename F> FARPROC Entry(F* Function) {
    return reinterpret_cast<FARPROC>(Function);
}

// The tables are made on first use: code binds libraries from its own start-up, whose order against
// this file's is not fixed.
TLibrary* Libraries() {
    static const TExport UxThemeExports[] = {
        {"IsThemeActive", Entry(&IsThemeActive)},
        {"EnableTheming", Entry(&EnableTheming)},
        {"OpenThemeData", Entry(&OpenThemeData)},
        {"CloseThemeData", Entry(&CloseThemeData)},
        {"DrawThemeParentBackground", Entry(&DrawThemeParentBackground)},
        {"DrawThemeBackground", Entry(&DrawThemeBackground)},
        {"DrawThemeText", Entry(&DrawThemeText)},
        {"GetThemeBackgroundContentRect", Entry(&GetThemeBackgroundContentRect)},
        {"GetThemeBackgroundExtent", Entry(&GetThemeBackgroundExtent)},
        {"GetThemePartSize", Entry(&GetThemePartSize)},
        {"GetThemeTextExtent", Entry(&GetThemeTextExtent)},
        {"GetThemeTextMetrics", Entry(&GetThemeTextMetrics)},
        {"GetThemeBackgroundRegion", Entry(&GetThemeBackgroundRegion)},
        {"HitTestThemeBackground", Entry(&HitTestThemeBackground)},
        {"DrawThemeEdge", Entry(&DrawThemeEdge)},
        {"DrawThemeIcon", Entry(&DrawThemeIcon)},
        {"IsThemePartDefined", Entry(&IsThemePartDefined)},
        {"IsThemeBackgroundPartiallyTransparent", Entry(&IsThemeBackgroundPartiallyTransparent)},
        {"GetThemeColor", Entry(&GetThemeColor)},
        {"GetThemeMetric", Entry(&GetThemeMetric)},
        {"GetThemeString", Entry(&GetThemeString)},
        {"GetThemeBool", Entry(&GetThemeBool)},
        {"GetThemeInt", Entry(&GetThemeInt)},
        {"GetThemeEnumValue", Entry(&GetThemeEnumValue)},
        // Exported under this spelling, which the control library looks up.
        {"GetThemeFileName", Entry(&GetThemeFilename)},
        {"GetThemePosition", Entry(&GetThemePosition)},
        {"GetThemeFont", Entry(&GetThemeFont)},
        {"GetThemeRect", Entry(&GetThemeRect)},
        {"GetThemeMargins", Entry(&GetThemeMargins)},
        {"GetThemeIntList", Entry(&GetThemeIntList)},
        {"GetThemePropertyOrigin", Entry(&GetThemePropertyOrigin)},
        {"SetWindowTheme", Entry(&SetWindowTheme)},
        {"GetThemeSysColor", Entry(&GetThemeSysColor)},
        {"GetThemeSysColorBrush", Entry(&GetThemeSysColorBrush)},
        {"GetThemeSysSize", Entry(&GetThemeSysSize)},
        {"GetThemeSysBool", Entry(&GetThemeSysBool)},
        {"GetThemeSysFont", Entry(&GetThemeSysFont)},
        {"GetThemeSysString", Entry(&GetThemeSysString)},
        {"GetThemeSysInt", Entry(&GetThemeSysInt)},
        {"IsAppThemed", Entry(&IsAppThemed)},
        {"GetWindowTheme", Entry(&GetWindowTheme)},
        {"EnableThemeDialogTexture", Entry(&EnableThemeDialogTexture)},
        {"IsThemeDialogTextureEnabled", Entry(&IsThemeDialogTextureEnabled)},
        {"GetThemeAppProperties", Entry(&GetThemeAppProperties)},
        {"SetThemeAppProperties", Entry(&SetThemeAppProperties)},
        {"GetThemeDocumentationProperty", Entry(&GetThemeDocumentationProperty)},
        {"GetCurrentThemeName", Entry(&GetCurrentThemeName)},
    };

    static const TExport MsImg32Exports[] = {
        {"AlphaBlend", Entry(&AlphaBlend)},
        {"GradientFill", Entry(&GradientFill)},
        {"TransparentBlt", Entry(&TransparentBlt)},
    };
    static const TExport User32Exports[] = {
        {"ToUnicode", Entry(&ToUnicode)},
    };
    static const TExport Imm32Exports[] = {
        {"ImmGetContext", Entry(&ImmGetContext)},
        {"ImmReleaseContext", Entry(&ImmReleaseContext)},
        {"ImmGetCompositionStringW", Entry(&ImmGetCompositionStringW)},
        {"ImmSetCompositionFontA", Entry(&ImmSetCompositionFontA)},
        {"ImmSetCompositionWindow", Entry(&ImmSetCompositionWindow)},
    };
    // A new library needs a row here and a matching LibraryCount, which bounds the searches.
    static TLibrary libs[] = {
        {"uxtheme.dll", UxThemeExports, std::size(UxThemeExports)},
        {"msimg32.dll", MsImg32Exports, std::size(MsImg32Exports)},
        {"user32.dll", User32Exports, std::size(User32Exports)},
        {"imm32.dll", Imm32Exports, std::size(Imm32Exports)},
    };
    return libs;
}
// Kept by hand in step with the rows of libs: a larger number would read past the array, a smaller
// one would hide the last rows.
constexpr size_t LibraryCount = 4;

// The handle is compared by address and not dereferenced first, so null or a foreign value simply
// gives null.
TLibrary* FromHandle(HMODULE Module) {
    TLibrary* libs = Libraries();
    for (size_t i = 0; i < LibraryCount; ++i)
        if (reinterpret_cast<HMODULE>(&libs[i]) == Module) return &libs[i];
    return nullptr;
}

// The library of a file name: the folder in front of it does not change which library it is, and a
// name without an extension means the ".dll" file.
TLibrary* FromName(const char* FileName) {
    if (FileName == nullptr) return nullptr;
    // Ends just behind the last slash of either kind: "C:\sys\UxTheme" leaves "UxTheme", which
    // becomes "UxTheme.dll" and matches "uxtheme.dll" without regard to case.
    const char* name = FileName;
    for (const char* p = FileName; *p != 0; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    std::string file = name;
    // A name that ends in a slash leaves nothing, gets no extension and matches no library.
    if (!file.empty() && file.find('.') == std::string::npos) file += ".dll";
    TLibrary* libs = Libraries();
    for (size_t i = 0; i < LibraryCount; ++i)
        if (strcasecmp(libs[i].Name, file.c_str()) == 0) return &libs[i];
    return nullptr;
}

} // namespace

HMODULE LoadLibrary(const char* FileName) {
    TLibrary* lib = FromName(FileName);
    if (lib == nullptr) return nullptr;
    ++lib->References;
    return reinterpret_cast<HMODULE>(lib);
}

// Works whether or not LoadLibrary was called before, since the entries exist from the first use
// on.
HMODULE FindLibrary(const char* FileName) {
    return reinterpret_cast<HMODULE>(FromName(FileName));
}

FARPROC GetProcAddress(HMODULE Module, const char* ProcName) {
    TLibrary* lib = FromHandle(Module);
    if (lib == nullptr || ProcName == nullptr) return nullptr;
    // Letter case counts here, unlike in the library names.
    for (size_t i = 0; i < lib->Count; ++i)
        if (std::strcmp(lib->Exports[i].Name, ProcName) == 0) return lib->Exports[i].Address;
    return nullptr;
}

bool FreeLibrary(HMODULE Module) {
    TLibrary* lib = FromHandle(Module);
    if (lib == nullptr) return false;
    int refs = lib->References.load();
    // A failed exchange puts the current count into refs, so the loop tries again with it; at zero
    // it stops, so the count cannot go negative. From 1 the exchange stores 0 while refs stays 1,
    // and the answer is true; a further call finds 0 and answers false.
    while (refs > 0 && !lib->References.compare_exchange_weak(refs, refs - 1)) {
    }
    return refs > 0;
}

} // namespace Windows
