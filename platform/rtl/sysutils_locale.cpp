// The system locale: the user's language from the POSIX locale environment, in the platform's language
// identifiers.
#include "platform/rtl/syslocale.h"

#include <cstdlib>

namespace {

// Matches a locale name against a fixed table of two-letter codes and fills a TSysLocale with the
// language identifiers and the East Asian and Middle Eastern flags. LocaleFromEnvironment picks
// the name and SysLocaleFromName cuts out and looks up its language. The result is stored in
// Sysutils::SysLocale during static initialisation, so later changes to the environment do not
// reach it. A language that is not in the table yields a default TSysLocale.
struct TLanguageCode {
    std::string_view Code; // ISO 639-1
    int32_t PriLangID;
};

// The platform's primary language identifiers of the common languages.
constexpr TLanguageCode LanguageCodes[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e},
    {"is", 0x0f}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a}, {"sk", 0x1b},
    {"sq", 0x1c}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2a}, {"hi", 0x39},
};

constexpr int32_t LangChinese = 0x04, LangJapanese = 0x11, LangKorean = 0x12;
constexpr int32_t LangArabic = 0x01, LangHebrew = 0x0d, LangFarsi = 0x29;
constexpr int32_t SublangDefault = 1;

TSysLocale LocaleFromEnvironment() {
    // The first variable that is set and not empty decides, even when its language is unknown:
    // LC_ALL=C with LANG=de_DE gives the default locale, because "C" matches no entry.
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value != nullptr && *Value != '\0') return Sysutils::SysLocaleFromName(Value);
    }
    return {};
}

} // namespace

TSysLocale Sysutils::SysLocale = LocaleFromEnvironment();

TSysLocale Sysutils::SysLocaleFromName(std::string_view Name) {
    // The language is what comes before the territory, code set and modifier: "ll_TT.codeset@modifier".
    std::string_view Language = Name.substr(0, Name.find_first_of("_.@"));
    TSysLocale Locale;
    for (const TLanguageCode& Entry : LanguageCodes) {
        if (Entry.Code.size() != Language.size()) continue;
        bool Same = true;
        // Setting bit 0x20 makes capitals small, so "DE" matches too; the table's codes must stay
        // lower-case.
        for (size_t i = 0; i < Language.size(); ++i)
            Same = Same && (Language[i] | 0x20) == Entry.Code[i];
        if (!Same) continue;
        Locale.PriLangID = Entry.PriLangID;
        Locale.SubLangID = SublangDefault;
        // The sublanguage goes above the ten bits of the primary language: "de" gives 1 << 10 |
        // 0x07 = 0x407.
        Locale.DefaultLCID = uint32_t(Locale.SubLangID << 10 | Locale.PriLangID);
        Locale.FarEast = Entry.PriLangID == LangChinese || Entry.PriLangID == LangJapanese ||
                         Entry.PriLangID == LangKorean;
        Locale.MiddleEast =
            Entry.PriLangID == LangArabic || Entry.PriLangID == LangHebrew || Entry.PriLangID == LangFarsi;
        break;
    }
    return Locale;
}
