// Kelvor image library: the built-in dialog words of eleven languages.
#pragma once

#include "imaging/core/pxdefs.h"

namespace Pxwords {
// Stores the built-in words of English, Italian, German, Spanish, French, Portuguese, Greek, Russian,
// Dutch, Swedish and Polish into Pxdefs::pxMessages, overwriting what the application set in those
// rows; the msUser row is left alone. Polish has no PXMSG_RATE (it reads the English word).
void PxSetDefaultTranslationWords();
// A built-in word as written (UTF-8), or nullptr where the language has no word of its own or is not
// one of the eleven.
const char* PxBuiltInWord(TMsgLanguage Language, TMsgLanguageWords Word);
} // namespace Pxwords
