// Kelvor image library: the built-in dialog words of eleven languages.
#pragma once

namespace Pxwords {
// Stores the built-in words of English, Italian, German, Spanish, French, Portuguese, Greek, Russian,
// Dutch, Swedish and Polish into Pxdefs::pxMessages, overwriting what the application set in those
// rows; the msUser row is left alone. Polish has no PXMSG_RATE (it reads the English word).
void PxSetDefaultTranslationWords();
} // namespace Pxwords
