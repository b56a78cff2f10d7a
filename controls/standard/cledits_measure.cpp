// Measuring the edit's text: the password mask, tab expansion, text extents and how many characters
// fit a width.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

WideString TCustomClEdit::StringToPassword(const WideString& S) const {
    return S;
}

WideString TCustomClEdit::ExpandTabbedString(const WideString& S) const {
    return S;
}

TSize TCustomClEdit::TextSize(const WideString&) {
    return TSize{0, 0};
}

int32_t TCustomClEdit::CharsFitRight(int32_t, const WideString&, int32_t) {
    return 0;
}

int32_t TCustomClEdit::CharsFitLeft(int32_t, const WideString&, int32_t) {
    return 0;
}

void TCustomClEdit::DrawTabbedText(HDC, int32_t, int32_t, const WideString&, TSize& Size) {
    Size = TSize{0, 0};
}
