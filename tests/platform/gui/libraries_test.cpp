// The built-in libraries that code binds by name.
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imm.h"
#include "platform/gui/libraries.h"
#include "platform/gui/uxtheme.h"

#include <gtest/gtest.h>

namespace libraries_test {

using namespace Windows;

// Checks libraries that are looked up by name instead of linked: a load gives a handle, the handle
// gives entry points, and each successful load needs its own free. Handles are compared for
// identity, so different spellings of one library must lead to the same handle. The reference
// counts outlive a test, so a test frees what it loaded before it ends. The last tests cover the
// fallbacks for a null theme and a callback that waits for the screen.
TEST(Libraries, LoadByNameAndLookUpEntryPoints) {
    HMODULE ux = LoadLibrary("uxtheme.dll");
    ASSERT_NE(ux, nullptr);
    EXPECT_EQ(LoadLibrary("UXTHEME.DLL"), ux);
    EXPECT_EQ(LoadLibrary("C:\\Windows\\System32\\UxTheme.dll"), ux);
    EXPECT_EQ(reinterpret_cast<HTHEME (*)(HWND, const char16_t*)>(GetProcAddress(ux, "OpenThemeData")),
              &OpenThemeData);
    EXPECT_EQ(reinterpret_cast<BOOL (*)()>(GetProcAddress(ux, "IsThemeActive")), &IsThemeActive);
    // The name looked up has a capital N that the C++ function lacks, so the two spellings must
    // stay different.
    EXPECT_EQ(reinterpret_cast<decltype(&GetThemeFilename)>(GetProcAddress(ux, "GetThemeFileName")),
              &GetThemeFilename);
    EXPECT_EQ(GetProcAddress(ux, "openthemedata"), nullptr); // entry points are case-sensitive
    EXPECT_EQ(GetProcAddress(ux, "NoSuchFunction"), nullptr);
    // A lookup stays within its own library: this name is found only through the msimg32 handle
    // below.
    EXPECT_EQ(GetProcAddress(ux, "AlphaBlend"), nullptr);
    HMODULE img = LoadLibrary("msimg32.dll");
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img, ux);
    EXPECT_EQ(reinterpret_cast<decltype(&AlphaBlend)>(GetProcAddress(img, "AlphaBlend")), &AlphaBlend);
    EXPECT_TRUE(FreeLibrary(img));
    // The three spellings above each added a reference to the one handle, so the count goes 3, 2,
    // 1, 0 and a fourth free fails.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FreeLibrary(ux));
    EXPECT_FALSE(FreeLibrary(ux)); // every reference is gone
}

// The keyboard and input-method functions that the edit controls bind by name, found under the names
// with and without the extension, also through GetModuleHandle.
TEST(Libraries, KeyboardAndInputMethodFunctions) {
    HMODULE user = LoadLibrary("USER32");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(LoadLibrary("user32.dll"), user);
    EXPECT_EQ(GetModuleHandle("USER32"), user);
    EXPECT_EQ(reinterpret_cast<decltype(&ToUnicode)>(GetProcAddress(user, "ToUnicode")), &ToUnicode);
    HMODULE imm = GetModuleHandle("IMM32");
    ASSERT_NE(imm, nullptr);
    EXPECT_NE(imm, user);
    EXPECT_EQ(LoadLibrary("imm32.dll"), imm);
    EXPECT_EQ(reinterpret_cast<decltype(&ImmGetCompositionStringW)>(
                  GetProcAddress(imm, "ImmGetCompositionStringW")),
              &ImmGetCompositionStringW);
    EXPECT_EQ(GetProcAddress(imm, "ImmGetCompositionStringA"), nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), HInstance);
    EXPECT_EQ(GetModuleHandle("kelvor"), HInstance) << "any other name is the program";
    // Unlike GetModuleHandle, LoadLibrary doesn't fall back to the program for a name it doesn't
    // know.
    EXPECT_EQ(LoadLibrary("kernel32"), nullptr);
    // Two loads, two frees; the GetModuleHandle call between them added nothing.
    EXPECT_TRUE(FreeLibrary(user));
    EXPECT_TRUE(FreeLibrary(user));
    EXPECT_TRUE(FreeLibrary(imm));
    EXPECT_FALSE(FreeLibrary(imm)) << "GetModuleHandle counts no reference";
}

TEST(Libraries, MissingLibraries) {
    EXPECT_EQ(LoadLibrary("nosuch.dll"), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "OpenThemeData"), nullptr);
    // The address of a local is a non-null handle that no load returned, so it must be refused by
    // more than a null check.
    int local = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "OpenThemeData"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&local)));
}

TEST(Libraries, VisualStylesAreOff) {
    EXPECT_FALSE(IsThemeActive());
    EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
    EXPECT_EQ(GetThemeSysSize(nullptr, SM_CXHSCROLL), GetSystemMetrics(SM_CXHSCROLL));
    EXPECT_EQ(GetThemeSysColorBrush(nullptr, COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE));
    // Starts at a value other than the expected one, which proves that the failing call still
    // writes its result.
    PROPERTYORIGIN origin = PO_STATE;
    EXPECT_TRUE(FAILED(GetThemePropertyOrigin(nullptr, 1, 1, 3801, &origin)));
    EXPECT_EQ(origin, PO_NOTFOUND);
}

TEST(Screen, WhenScreenReadyRunsAtOnceOnceTheScreenExists) {
    ASSERT_NE(Forms::Screen, nullptr);
    bool ran = false;
    // The flag is read with no message pumping in between, so the callback must run inside the
    // call.
    Forms::WhenScreenReady([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace libraries_test
