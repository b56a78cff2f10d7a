// The system locale taken from a POSIX locale name.
#include "platform/rtl/syslocale.h"

#include <gtest/gtest.h>

namespace sysutils_locale_test {

// The language part alone picks the row, in upper or lower case; encoding and modifier are
// ignored, and a name without a country works too. The LCID is the language plus sublanguage 1
// shifted up ten bits: for de, 0x07 + 0x0400 = 0x0407. A three-letter code such as deu is not
// shortened to de but falls back to English.
TEST(SysLocale, ThePosixNameGivesThePlatformsLanguage) {
    struct Case {
        const char* Name;
        int32_t PriLangID;
        uint32_t LCID;
        bool FarEast, MiddleEast;
    } cases[] = {
        {"de_DE.UTF-8", 0x07, 0x0407, false, false},
        {"es_ES", 0x0a, 0x040a, false, false},
        {"pt_BR.utf8", 0x16, 0x0416, false, false},
        {"ru", 0x19, 0x0419, false, false},
        {"sv_SE.UTF-8@euro", 0x1d, 0x041d, false, false},
        {"pl_PL", 0x15, 0x0415, false, false},
        {"el_GR.UTF-8", 0x08, 0x0408, false, false},
        {"FR_fr", 0x0c, 0x040c, false, false},
        {"ja_JP.UTF-8", 0x11, 0x0411, true, false},
        {"he_IL", 0x0d, 0x040d, false, true},
        // No language, or one the table does not know: English (United States).
        {"C", 0x09, 0x0409, false, false},
        {"POSIX", 0x09, 0x0409, false, false},
        {"", 0x09, 0x0409, false, false},
        {"xx_YY", 0x09, 0x0409, false, false},
        {"deu", 0x09, 0x0409, false, false},
    };
    for (const Case& c : cases) {
        TSysLocale Locale = Sysutils::SysLocaleFromName(c.Name);
        EXPECT_EQ(Locale.PriLangID, c.PriLangID) << c.Name;
        // The sublanguage is 1 in every row, the fallback included, so it has no column in the
        // table.
        EXPECT_EQ(Locale.SubLangID, 1) << c.Name;
        EXPECT_EQ(Locale.DefaultLCID, c.LCID) << c.Name;
        EXPECT_EQ(Locale.FarEast, c.FarEast) << c.Name;
        EXPECT_EQ(Locale.MiddleEast, c.MiddleEast) << c.Name;
    }
}

} // namespace sysutils_locale_test
