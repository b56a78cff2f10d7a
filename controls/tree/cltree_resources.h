// The tree unit's shared pictures of the expand, collapse and leaf buttons and its set-up.
#pragma once

#include "platform/gui/graphics.h"

namespace Cltree {

// The unit's shared pictures of the expand, collapse and leaf buttons (9 by 9 pixels, from the
// program's resources "PlusBmp", "MinusBmp" and "LeafBmp"), in the system's colours; every tree
// draws with them. Nil until InitializeUnit has run.
extern TBitmap* PlusBmp;
extern TBitmap* MinusBmp;
extern TBitmap* LeafBmp;
// Loads the pictures; only the first call does anything. Every tree calls it as it is made.
void InitializeUnit();
// Frees the pictures (at the end of the program; a later InitializeUnit loads them again).
void FinalizeUnit();
// Replaces the stock colours of a picture by the current system colours: black by the window text
// colour, grey (128, 128, 128) by the button shadow, white by the window colour. Other colours stay,
// so a second call after a change of the system colours touches only pixels still in a stock colour.
void AdjustBitmapColors(TBitmap* Bitmap);

} // namespace Cltree
