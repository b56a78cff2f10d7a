// Kelvor image library: the palette picker. A small modal form, built in code, that shows a palette as
// a grid of 16 x 16 pixel cells, 32 to a row, frames the cell under the mouse in black and returns the
// colour the user clicks.
//
//     TPxImagePaletteDialog dialog(nullptr);
//     dialog.SetPalette(Palette, Count);
//     if (dialog.Execute()) UseColour(dialog.GetChosenColor());
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/forms.h"

#include <cstdint>

class TButton;

class TPxImagePaletteDialog : public TForm {
public:
    // 539 x 199, a dialog border with only the system menu, no caption, centred on the screen, and a
    // "&Cancel" button (cancel result, answering Escape) at (8, 144). Nothing is selected.
    explicit TPxImagePaletteDialog(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPxImagePaletteDialog"; }

    // The palette shown: Count entries of the caller's array, which is not copied and must outlive
    // the dialog's use of it.
    void SetPalette(const TRGB* Palette, int32_t Count);
    // Shows the form modally; true when a colour was picked.
    bool Execute();

    // The highlighted cell, -1 before the mouse has been over one.
    int32_t GetSelected() const { return FSelected; }
    // The colour of the last click (red in the low byte); clBlack before any.
    TColor GetChosenColor() const { return FChosenColor; }
    TButton* GetCancelButton() const { return FCancelButton; }
    // The cell under a client point: (X - 1) div 16 + 32 x ((Y - 1) div 16), truncating toward zero.
    static int32_t CellAt(int32_t X, int32_t Y);

    // The form's handlers (also called directly by the tests).
    // Draws every cell: filled with its colour, outlined in black when selected, white otherwise.
    void FormPaint(TObject* Sender);
    // Highlights the cell under the mouse when it is an entry and not already highlighted, and redraws
    // the cells at once.
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // Takes the highlighted entry's colour and closes with OK; nothing while no cell is highlighted.
    void FormClick(TObject* Sender);

private:
    int32_t FSelected = -1;
    const TRGB* FPalette = nullptr;
    int32_t FCount = 0;
    TButton* FCancelButton = nullptr;
    TColor FChosenColor = clBlack;
};
