// The dialog word table: the built-in words, the reader's language rules and the application's own words.
#include "imaging/core/pxutils.h"
#include "imaging/core/pxwords.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/syslocale.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

namespace pxwords_test {

using namespace Pxutils;
using Pxdefs::pxMessages;

namespace {

constexpr TMsgLanguage BuiltIn[] = {msEnglish, msItalian, msGerman, msSpanish, msFrench, msPortuguese,
                                    msGreek,   msRussian, msDutch,  msSwedish, msPolish};

// A word as a dialog draws it: read in its language's code page, given here in UTF-8.
std::string Shown(TMsgLanguageWords Word, TMsgLanguage Language) {
    return Codepages::AnsiToUtf8(pxmsg(Word, Language), PxLanguageCodePage(Language));
}

// Every test leaves the table and the system locale as it found them.
class PxWords : public ::testing::Test {
protected:
    void TearDown() override {
        pxMessages = FSavedTable;
        Sysutils::SysLocale = FSavedLocale;
    }
    static void SetSystemLanguage(int32_t PriLangID) {
        Sysutils::SysLocale.PriLangID = PriLangID;
        Sysutils::SysLocale.DefaultLCID = uint32_t(1 << 10 | PriLangID);
    }

private:
    Pxdefs::TPxMessageTable FSavedTable = pxMessages;
    TSysLocale FSavedLocale = Sysutils::SysLocale;
};

TEST_F(PxWords, TheWordsDialogsTellApartAreInPlaceAtStartUp) {
    // Word identifiers keep their positions: dialogs and stored settings refer to them by number.
    EXPECT_EQ(PXMSG_PREVIEW, 0);
    EXPECT_EQ(PXMSG_ADVANCED, 45);
    EXPECT_EQ(PXMSG_COLORS, 58);
    EXPECT_EQ(PXMSG_ANIMATE, 87);
    EXPECT_EQ(PXMSG_RATE, 123);
    // Nothing in this program has called the filling: the library did it at start-up.
    struct Case {
        TMsgLanguageWords Word;
        std::array<const char*, 8> Western; // English, Italian, German, Spanish, French, Portuguese,
                                            // Dutch, Swedish
    } cases[] = {
        {PXMSG_PREVIEW,
         {"Preview", "Anteprima", "Vorschau", "Vista Previa", "Prévisualisation", "Visualizar", "Voorbeeld",
          "Granska"}},
        {PXMSG_SOURCE,
         {"Original", "Originale", "Quelle", "Original", "Source", "Original", "Origineel", "Original"}},
        {PXMSG_OK, {"OK", "OK", "OK", "Aceptar", "Ok", "OK", "OK", "OK"}},
        {PXMSG_CANCEL,
         {"Cancel", "Annulla", "Abbrechen", "Cancelar", "Annuler", "Cancelar", "Annuleren", "Avbryt"}},
        {PXMSG_RATE, {"Rate", "Qualità", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate"}},
    };
    constexpr TMsgLanguage Western[] = {msEnglish, msItalian,    msGerman, msSpanish,
                                        msFrench,  msPortuguese, msDutch,  msSwedish};
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(Western); ++i)
            EXPECT_EQ(Shown(c.Word, Western[i]), c.Western[i])
                << int(c.Word) << " in language " << int(Western[i]);
    EXPECT_EQ(pxmsg(PXMSG_ADVANCED, msEnglish), "Advanced");
    EXPECT_EQ(pxmsg(PXMSG_COLORS, msEnglish), "Colors");
    EXPECT_EQ(pxmsg(PXMSG_ANIMATE, msEnglish), "Animate");
    EXPECT_EQ(pxmsg(PXMSG_SCANNDEDDOCUMENTINFO, msEnglish), "Scanned document info");
}

TEST_F(PxWords, EveryBuiltInRowIsCompleteInItsLanguagesCodePage) {
    int32_t Stored = 0;
    for (TMsgLanguage Language : BuiltIn) {
        int32_t UnlikeEnglish = 0;
        for (int32_t w = 0; w < Pxdefs::PxMsgWordCount; ++w) {
            const AnsiString& Text = pxMessages[Language - msEnglish][size_t(w)];
            if (Language == msPolish && w == PXMSG_RATE) {
                EXPECT_EQ(Text, "") << "Polish has no word of its own for the rate";
                continue;
            }
            ++Stored;
            EXPECT_FALSE(Text.empty()) << "word " << w << " of language " << int(Language);
            // Kept in the language's code page without a character lost: read back, it is the word as
            // written.
            EXPECT_EQ(Codepages::AnsiToUtf8(Text, PxLanguageCodePage(Language)),
                      Pxwords::PxBuiltInWord(Language, TMsgLanguageWords(w)))
                << "word " << w << " of language " << int(Language);
            // Dialogs add their own colons and blanks around a word.
            EXPECT_TRUE(!Text.empty() && Text.front() != ' ' && Text.back() != ' ' && Text.back() != ':')
                << Text;
            UnlikeEnglish += Text != pxMessages[0][size_t(w)];
        }
        // A translated row, not a copy of the English one.
        if (Language != msEnglish) {
            EXPECT_GT(UnlikeEnglish, 100) << "language " << int(Language);
        }
    }
    EXPECT_EQ(Stored, 1363);
    EXPECT_TRUE(std::all_of(pxMessages[msUser - msEnglish].begin(), pxMessages[msUser - msEnglish].end(),
                            [](const AnsiString& Text) { return Text.empty(); }));
    // Russian keeps the button words OK and Close in English; the morphological closing is translated.
    EXPECT_EQ(pxmsg(PXMSG_OK, msRussian), "OK");
    EXPECT_EQ(pxmsg(PXMSG_CLOSE2, msRussian), "Close");
    EXPECT_EQ(Shown(PXMSG_CLOSE, msRussian), "Замыкание");
    EXPECT_EQ(Shown(PXMSG_CANCEL, msGreek), "Άκυρο");
    EXPECT_EQ(pxmsg(PXMSG_SATURATION, msPolish), "Nasycenie");
}

// Each language is kept in the ANSI code page its dialogs draw it in, with the font character set of
// that code page: the bytes of a few words in each, as the code pages define them.
TEST_F(PxWords, EachLanguageIsKeptInTheCodePageOfItsCharacterSet) {
    struct Case {
        TMsgLanguage Language;
        TMsgLanguageWords Word;
        const char* Bytes;
        uint32_t CodePage;
        uint8_t Charset;
    } cases[] = {
        {msEnglish, PXMSG_CANCEL, "Cancel", 0, DEFAULT_CHARSET},
        {msFrench, PXMSG_RESULT, "R\xE9sultat", 0, DEFAULT_CHARSET},
        {msGerman, PXMSG_APPLY,
         "\xDC"
         "bernehmen",
         0, DEFAULT_CHARSET},
        {msSwedish, PXMSG_MEASUREUNITS, "M\xE5ttenheter", 0, DEFAULT_CHARSET},
        {msGreek, PXMSG_CANCEL, "\xA2\xEA\xF5\xF1\xEF", 1253, GREEK_CHARSET},
        {msRussian, PXMSG_CANCEL, "\xCE\xF2\xEC\xE5\xED\xE0", 1251, RUSSIAN_CHARSET},
        {msPolish, PXMSG_PREVIEW,
         "Podgl\xB9"
         "d",
         1250, EASTEUROPE_CHARSET},
        {msPolish, PXMSG_BRIGHTNESS, "Jasno\x9C\xE6", 1250, EASTEUROPE_CHARSET},
        {msUser, PXMSG_CANCEL, "Cancel", 0, DEFAULT_CHARSET},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pxmsg(c.Word, c.Language), c.Bytes) << int(c.Language);
        EXPECT_EQ(PxLanguageCodePage(c.Language), c.CodePage) << int(c.Language);
        EXPECT_EQ(PxLanguageCharset(c.Language), c.Charset) << int(c.Language);
    }
    // The system's language brings its row's code page.
    SetSystemLanguage(0x08);
    EXPECT_EQ(PxLanguageCharset(msSystem), GREEK_CHARSET);
    SetSystemLanguage(0x15); // Polish reads the English row
    EXPECT_EQ(PxLanguageCharset(msSystem), DEFAULT_CHARSET);
}

TEST_F(PxWords, TwoWordsThatReadAlikeInEnglishAreSeparateEntries) {
    EXPECT_EQ(pxmsg(PXMSG_VALUE, msEnglish), "Value");
    EXPECT_EQ(pxmsg(PXMSG_VALUE2, msEnglish), "Value");
    EXPECT_EQ(pxmsg(PXMSG_CLOSE, msEnglish), "Closing");
    EXPECT_EQ(pxmsg(PXMSG_CLOSE2, msEnglish), "Close");
    // The V of HSV and the gamma value read differently in German.
    EXPECT_EQ(pxmsg(PXMSG_VALUE, msGerman), "Hellwert");
    EXPECT_EQ(pxmsg(PXMSG_VALUE2, msGerman), "Wert");
    PxSetTranslationWord(msEnglish, PXMSG_VALUE2, "Gamma");
    EXPECT_EQ(pxmsg(PXMSG_VALUE, msEnglish), "Value");
    EXPECT_EQ(pxmsg(PXMSG_VALUE2, msEnglish), "Gamma");
}

TEST_F(PxWords, AChosenLanguageWithoutTheWordReadsEnglish) {
    EXPECT_EQ(pxmsg(PXMSG_RATE, msPolish), "Rate");
    EXPECT_EQ(Shown(PXMSG_RATE, msItalian), "Qualità");
    PxSetTranslationWord(msEnglish, PXMSG_RATE, "Ratio");
    EXPECT_EQ(pxmsg(PXMSG_RATE, msPolish), "Ratio");
    // A word emptied by the application falls back too.
    PxSetTranslationWord(msSpanish, PXMSG_OK, "");
    EXPECT_EQ(pxmsg(PXMSG_OK, msSpanish), "OK");
}

TEST_F(PxWords, TheUserRowReadsEnglishUntilTheApplicationSetsItsWord) {
    EXPECT_EQ(pxmsg(PXMSG_PREVIEW, msUser), "Preview");
    EXPECT_EQ(pxmsg(PXMSG_CANCEL, msUser), "Cancel");
    PxSetTranslationWord(msUser, PXMSG_PREVIEW, "Förhandsvisning");
    EXPECT_EQ(pxmsg(PXMSG_PREVIEW, msUser), "Förhandsvisning");
    EXPECT_EQ(pxmsg(PXMSG_CANCEL, msUser), "Cancel");
    EXPECT_EQ(pxmsg(PXMSG_PREVIEW, msEnglish), "Preview");
}

TEST_F(PxWords, TheSystemLanguageChoosesTheRow) {
    struct Case {
        int32_t PriLangID;
        const char* Preview;
    } cases[] = {
        {0x07, "Vorschau"},
        {0x08, "Προεπισκόπηση"},
        {0x09, "Preview"},
        {0x0a, "Vista Previa"},
        {0x0c, "Prévisualisation"},
        {0x10, "Anteprima"},
        {0x13, "Voorbeeld"},
        {0x16, "Visualizar"},
        {0x19, "Просмотр"},
        // Languages the system choice does not reach, Swedish and Polish among them, read English.
        {0x1d, "Preview"},
        {0x15, "Preview"},
        {0x11, "Preview"},
        {0x00, "Preview"},
    };
    for (const Case& c : cases) {
        SetSystemLanguage(c.PriLangID);
        EXPECT_EQ(Shown(PXMSG_PREVIEW, msSystem), c.Preview) << "language id " << c.PriLangID;
    }
    SetSystemLanguage(0x0a);
    EXPECT_EQ(pxmsg(PXMSG_OK, msSystem), "Aceptar");
    SetSystemLanguage(0x1d);
    EXPECT_EQ(pxmsg(PXMSG_OK, msSystem), "OK");
    SetSystemLanguage(0x15);
    EXPECT_EQ(pxmsg(PXMSG_OK, msSystem), "OK");
    // The system's row is read as it stands, without the English fallback.
    SetSystemLanguage(0x0a);
    PxSetTranslationWord(msSpanish, PXMSG_OK, "");
    EXPECT_EQ(pxmsg(PXMSG_OK, msSystem), "");
}

TEST_F(PxWords, TheSystemLanguageNamesNoRowToWrite) {
    const Pxdefs::TPxMessageTable Before = pxMessages;
    PxSetTranslationWord(msSystem, PXMSG_OK, "Nope");
    EXPECT_EQ(pxMessages, Before);
}

TEST_F(PxWords, StoringTheDefaultsAgainRestoresTheBuiltInRowsAndKeepsTheUserRow) {
    const Pxdefs::TPxMessageTable Builtin = pxMessages;
    for (TMsgLanguage Language : BuiltIn)
        PxSetTranslationWord(Language, PXMSG_CANCEL, "Changed");
    PxSetTranslationWord(msUser, PXMSG_CANCEL, "Mine");
    Pxwords::PxSetDefaultTranslationWords();
    for (TMsgLanguage Language : BuiltIn)
        EXPECT_EQ(pxMessages[Language - msEnglish], Builtin[Language - msEnglish]) << int(Language);
    EXPECT_EQ(pxmsg(PXMSG_CANCEL, msUser), "Mine");
}

} // namespace
} // namespace pxwords_test
