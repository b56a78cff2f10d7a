// The built-in libraries that code binds by name.
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/libraries.h"
#include "platform/gui/uxtheme.h"

#include <gtest/gtest.h>

using namespace Windows;

TEST(Libraries, LoadByNameAndLookUpEntryPoints) {
    HMODULE ux = LoadLibrary("uxtheme.dll");
    ASSERT_NE(ux, nullptr);
    EXPECT_EQ(LoadLibrary("UXTHEME.DLL"), ux);
    EXPECT_EQ(LoadLibrary("C:\\Windows\\System32\\UxTheme.dll"), ux);
    EXPECT_EQ(reinterpret_cast<HTHEME (*)(HWND, const char16_t*)>(GetProcAddress(ux, "OpenThemeData")),
              &OpenThemeData);
    EXPECT_EQ(reinterpret_cast<BOOL (*)()>(GetProcAddress(ux, "IsThemeActive")), &IsThemeActive);
    EXPECT_EQ(reinterpret_cast<decltype(&GetThemeFilename)>(GetProcAddress(ux, "GetThemeFileName")),
              &GetThemeFilename);
    EXPECT_EQ(GetProcAddress(ux, "openthemedata"), nullptr); // entry points are case-sensitive
    EXPECT_EQ(GetProcAddress(ux, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetProcAddress(ux, "AlphaBlend"), nullptr);
    HMODULE img = LoadLibrary("msimg32.dll");
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img, ux);
    EXPECT_EQ(reinterpret_cast<decltype(&AlphaBlend)>(GetProcAddress(img, "AlphaBlend")), &AlphaBlend);
    EXPECT_TRUE(FreeLibrary(img));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FreeLibrary(ux));
    EXPECT_FALSE(FreeLibrary(ux)); // every reference is gone
}

TEST(Libraries, MissingLibraries) {
    EXPECT_EQ(LoadLibrary("nosuch.dll"), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "OpenThemeData"), nullptr);
    int local = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "OpenThemeData"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&local)));
}

TEST(Libraries, VisualStylesAreOff) {
    EXPECT_FALSE(IsThemeActive());
    EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
    EXPECT_EQ(GetThemeSysSize(nullptr, SM_CXHSCROLL), GetSystemMetrics(SM_CXHSCROLL));
    EXPECT_EQ(GetThemeSysColorBrush(nullptr, COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE));
    PROPERTYORIGIN origin = PO_STATE;
    EXPECT_TRUE(FAILED(GetThemePropertyOrigin(nullptr, 1, 1, 3801, &origin)));
    EXPECT_EQ(origin, PO_NOTFOUND);
}

TEST(Screen, WhenScreenReadyRunsAtOnceOnceTheScreenExists) {
    ASSERT_NE(Forms::Screen, nullptr);
    bool ran = false;
    Forms::WhenScreenReady([&] { ran = true; });
    EXPECT_TRUE(ran);
}
