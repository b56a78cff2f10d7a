// The reader and writer of the dialog word table, and the table's start-up filling.
#include "imaging/core/pxutils.h"
#include "imaging/core/pxwords.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/syslocale.h"
#include "platform/rtl/sysutils.h"

using Pxdefs::pxMessages;

// Defined here, before the start-up filling below, because objects of one source are initialised in
// the order they are defined: the table exists before the built-in words are stored into it.
Pxdefs::TPxMessageTable Pxdefs::pxMessages;

namespace {

// The row of a language other than msSystem.
Pxdefs::TPxMessageTable::value_type& Row(TMsgLanguage Language) {
    return pxMessages[Language - msEnglish];
}

// The language whose row serves msSystem: the system locale's primary language where the table has a
// row the platform's language identifiers reach, English otherwise.
TMsgLanguage SystemLanguage() {
    switch (Sysutils::SysLocale.PriLangID) {
    case 0x07:
        return msGerman;
    case 0x08:
        return msGreek;
    case 0x09:
        return msEnglish;
    case 0x0a:
        return msSpanish;
    case 0x0c:
        return msFrench;
    case 0x10:
        return msItalian;
    case 0x13:
        return msDutch;
    case 0x16:
        return msPortuguese;
    case 0x19:
        return msRussian;
    default:
        return msEnglish;
    }
}

// The built-in words are in place before any dialog can ask for one.
[[maybe_unused]] const bool WordsFilled = (Pxwords::PxSetDefaultTranslationWords(), true);

} // namespace

AnsiString Pxutils::pxmsg(TMsgLanguageWords Word, TMsgLanguage Language) {
    if (Word >= Pxdefs::PxMsgWordCount || Language > msUser) return {};
    if (Language == msSystem) return Row(SystemLanguage())[Word];
    const AnsiString& Text = Row(Language)[Word];
    return Text.empty() ? Row(msEnglish)[Word] : Text;
}

uint32_t Pxutils::PxLanguageCodePage(TMsgLanguage Language) {
    switch (Language == msSystem ? SystemLanguage() : Language) {
    case msPolish:
        return Codepages::CP_WINDOWS_1250;
    case msRussian:
        return Codepages::CP_WINDOWS_1251;
    case msGreek:
        return Codepages::CP_WINDOWS_1253;
    default:
        return Codepages::CP_ACP;
    }
}

uint8_t Pxutils::PxLanguageCharset(TMsgLanguage Language) {
    switch (PxLanguageCodePage(Language)) {
    case Codepages::CP_WINDOWS_1250:
        return EASTEUROPE_CHARSET;
    case Codepages::CP_WINDOWS_1251:
        return RUSSIAN_CHARSET;
    case Codepages::CP_WINDOWS_1253:
        return GREEK_CHARSET;
    default:
        return DEFAULT_CHARSET;
    }
}

void Pxutils::PxSetTranslationWord(TMsgLanguage Language, TMsgLanguageWords Word, const AnsiString& Text) {
    if (Language == msSystem || Language > msUser || Word >= Pxdefs::PxMsgWordCount) return;
    Row(Language)[Word] = Text;
}
