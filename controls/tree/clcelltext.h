// A text as a layout places it: the tree's cells and the header's section captions are measured once, in
// the font recorded here, and painting draws what the layout measured and placed.
#pragma once

#include "platform/gui/graphics.h"

#include <memory>

class TClHTMLData;

// The font a cell's text is measured and drawn in.
struct TClCellFont {
    AnsiString Name;
    int32_t Height = 0;
    TFontStyles Style;
    uint8_t Charset = 0;
    bool operator==(const TClCellFont&) const = default;
};

// A cell's text as the layout places it: measured once in its font; painting fills Box behind it when
// the cell's colours ask for a filled box and draws the text (or its HTML) in Place with Format.
struct TClCellText {
    WideString Text;
    TClCellFont Font;
    // An HTML text (the item's IsHTML and a text that starts with "<html>"); Data holds it prepared
    // (nil: nothing is drawn). A virtual tree prepares its HTML texts while it lays the rows out and
    // owns that data here.
    bool HTML = false;
    TClHTMLData* Data = nullptr;
    std::shared_ptr<TClHTMLData> OwnData;
    // The text's measured size.
    TSize Size;
    // The DrawTextW flags of the drawing.
    uint32_t Format = 0;
    TRect Box;
    TRect Place;
    // False when the cell leaves no room: nothing is drawn.
    bool Shown = false;
    bool operator==(const TClCellText&) const = default;
};
