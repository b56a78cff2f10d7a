// Sticky sections: the header's sections fill its width. Until the sticky layout is in place, width and
// visibility changes take their plain path here too.
#include "controls/tree/clheader.h"

void TCustomClHeader::MarkStickySections() {}

void TCustomClHeader::StickySectionWidth(TClHeaderSection* Section, int32_t Width) {
    Section->FWidth = Width;
    Changed();
}

void TCustomClHeader::StickySectionVisible(TClHeaderSection* Section, bool Visible) {
    Section->FVisible = Visible;
    Changed();
}
