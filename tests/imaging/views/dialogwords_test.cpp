// The processing preview dialog, the save-parameters dialog and the two print dialogs show every word of
// every language as written: captions, hints, tabs and list items read back in the character set of
// the font that draws them equal the word table (the words are kept in their language's code page and
// the dialog's font takes that code page's character set).
#include "imaging/io/pximageio.h"
#include "imaging/views/pxprnform1.h"
#include "imaging/views/pxprnform2.h"
#include "imaging/views/iopreviews.h"
#include "imaging/views/previews.h"
#include "tests/imaging/views/dialogwords.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <memory>

namespace dialogwords_test {

using Dialogwords::ExpectEveryLanguageAsWritten;
using Dialogwords::ShownTexts;
using Dialogwords::TShown;

TEST(DialogWords, ThePreviewDialogShowsEveryLanguageAsWritten) {
    ExpectEveryLanguageAsWritten(
        [](TMsgLanguage Language) {
            TfPreviews form(nullptr);
            form.SetLanguage(Language);
            return ShownTexts(&form);
        },
        75);
}

TEST(DialogWords, TheSaveParametersDialogShowsEveryLanguageAsWritten) {
    ExpectEveryLanguageAsWritten(
        [](TMsgLanguage Language) {
            TIOParamsVals params(nullptr);
            TfIOPreviews form(nullptr);
            form.IOParams = &params;
            form.SetLanguage(Language);
            return ShownTexts(&form);
        },
        80);
}

TEST(DialogWords, ThePrintDialogsShowEveryLanguageAsWritten) {
    ExpectEveryLanguageAsWritten(
        [](TMsgLanguage Language) {
            TPxPrnForm1 form(nullptr);
            form.SetLanguage(Language);
            return ShownTexts(&form);
        },
        21);
    ExpectEveryLanguageAsWritten(
        [](TMsgLanguage Language) {
            TPxPrnForm2 form(nullptr);
            form.SetLanguage(Language);
            return ShownTexts(&form);
        },
        25);
}

} // namespace dialogwords_test
