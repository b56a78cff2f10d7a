// Binding of the visual-styles library and the one-call helpers.
#include "controls/foundation/cltmschema.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"

namespace cluxtheme_test {

using namespace ClThemes;
using namespace Cluxtheme;

TEST(ClUxTheme, BindsThePlatformsLibraryWhichReportsNoThemes) {
    // Bound at start-up: every entry point is there, but no theme is active and none opens.
    EXPECT_TRUE(ThemesAvailable);
    EXPECT_FALSE(QueryThemeData);
    EXPECT_EQ(Internal::BoundCount(), 47);
    // The variable GetThemeFilename is bound to the entry point "GetThemeFileName".
    EXPECT_EQ(GetThemeFilename, &Windows::GetThemeFilename);
    ASSERT_NE(IsThemeActive, nullptr);
    EXPECT_FALSE(IsThemeActive());
    EXPECT_FALSE(IsAppThemed());
    EXPECT_EQ(OpenThemeData(nullptr, Cltmschema::ClassButton), nullptr);
    EXPECT_EQ(GetThemeSysSize(nullptr, SM_CXVSCROLL), Windows::GetSystemMetrics(SM_CXVSCROLL));
    // The helpers find no theme data: nothing is drawn.
    ClDraw::TSurface s(4, 4);
    SIZE size{7, 7};
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(DrawThemeBackgroundTo(Cltmschema::ClassButton, s.DC, 3, 1, r, nullptr), E_NOTIMPL);
    EXPECT_EQ(GetThemePartSizeTo(Cltmschema::ClassButton, s.DC, 3, 1, nullptr, TS_TRUE, size), E_NOTIMPL);
    EXPECT_EQ(DrawThemeTextTo(Cltmschema::ClassButton, s.DC, 1, 1, u"x", 1, 0, 0, r), E_NOTIMPL);
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(s.Count(ClDraw::Background), 16);
}

TEST(ClUxTheme, NothingIsBoundBeforeXpOrWithoutTheLibrary) {
    struct {
        uint32_t Platform, Major, Minor;
        const char* Library;
        bool Bound;
    } cases[] = {
        {2, 5, 0, "uxtheme.dll", false},  // Windows 2000
        {1, 4, 90, "uxtheme.dll", false}, // the 9x family
        {2, 6, 1, "nosuch.dll", false},   // the library is missing
        {2, 5, 1, "uxtheme.dll", true},   // XP
        {2, 10, 0, "UXTHEME.DLL", true},
    };
    for (const auto& c : cases) {
        Internal::Unbind();
        Internal::Bind(c.Platform, c.Major, c.Minor, c.Library);
        EXPECT_EQ(ThemesAvailable, c.Bound) << c.Major << "." << c.Minor << " " << c.Library;
        EXPECT_FALSE(QueryThemeData);
        EXPECT_EQ(Internal::BoundCount(), c.Bound ? 47 : 0);
        if (!c.Bound) {
            // The helpers answer E_NOTIMPL without calling anything.
            RECT r{0, 0, 1, 1};
            EXPECT_EQ(DrawThemeBackgroundTo(u"BUTTON", nullptr, 1, 1, r, nullptr), E_NOTIMPL);
        }
    }
    TFakeThemesTest::RestorePlatformBinding();
    EXPECT_TRUE(ThemesAvailable);
}

class ClThemeHelpers : public TFakeThemesTest {};

TEST_F(ClThemeHelpers, OpenCallAndCloseForOneCall) {
    ClDraw::TSurface s(10, 10);
    RECT r{1, 1, 5, 5}, clip{0, 0, 3, 3};
    EXPECT_EQ(DrawThemeBackgroundTo(u"BUTTON", s.DC, 3, 5, r, &clip), S_OK);
    SIZE size;
    EXPECT_EQ(GetThemePartSizeTo(u"TREEVIEW", s.DC, 2, 1, nullptr, TS_TRUE, size), S_OK);
    EXPECT_EQ(size.cx, 13);
    EXPECT_EQ(DrawThemeTextTo(u"HEADER", s.DC, 1, 2, u"Name", 4, DT_SINGLELINE, 0, r), S_OK);
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"open BUTTON", "background 3 5 clipped", "close 256",
                                                     "open TREEVIEW", "partsize 2 1 1", "close 257",
                                                     "open HEADER", "text 1 2 Name 4 32 0", "close 258"}));
    EXPECT_EQ(Log().LastOpenWindow, nullptr);
}

TEST_F(ClThemeHelpers, UnknownClassesAndFailures) {
    RECT r{0, 0, 4, 4};
    ClDraw::TSurface s(4, 4);
    // A class the theme does not know: nothing drawn, nothing to close.
    EXPECT_EQ(DrawThemeBackgroundTo(u"UNKNOWN", s.DC, 1, 1, r, nullptr), E_NOTIMPL);
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"open UNKNOWN"}));
    EXPECT_EQ(s.Count(ClDraw::Background), 16);
    // A drawing call that raises still closes the data.
    Log().Calls.clear();
    Log().ThrowOnDraw = true;
    EXPECT_THROW(DrawThemeBackgroundTo(u"BUTTON", s.DC, 1, 1, r, nullptr), std::runtime_error);
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"open BUTTON", "background 1 1", "close 256"}));
    // Without a bound library nothing is called at all.
    Log().Calls.clear();
    ThemesAvailable = false;
    EXPECT_EQ(DrawThemeBackgroundTo(u"BUTTON", s.DC, 1, 1, r, nullptr), E_NOTIMPL);
    EXPECT_TRUE(Log().Calls.empty());
}

} // namespace cluxtheme_test
