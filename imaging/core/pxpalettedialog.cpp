// The palette picker.
#include "imaging/core/pxpalettedialog.h"

#include "imaging/core/pximageproc_routines.h"

#include "platform/gui/stdctrls.h"

namespace {

constexpr int32_t CellSize = 16;
constexpr int32_t CellsPerRow = 32;

} // namespace

TPxImagePaletteDialog::TPxImagePaletteDialog(TComponent* AOwner) : TForm(AOwner) {
    SetOnPaint([this](TObject* Sender) { FormPaint(Sender); });
    SetOnMouseMove(
        [this](TObject* Sender, TShiftState Shift, int X, int Y) { FormMouseMove(Sender, Shift, X, Y); });
    SetOnClick([this](TObject* Sender) { FormClick(Sender); });
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetBorderStyle(bsDialog);
    SetCaption("");
    SetHeight(199);
    SetWidth(539);
    SetPosition(poScreenCenter);
    // The grid is 512 pixels wide, and 256 entries fill 8 rows or 128 pixels, which leaves the
    // button at 144 below them.
    FCancelButton = new TButton(this);
    FCancelButton->SetParent(this);
    FCancelButton->SetCaption("&Cancel");
    FCancelButton->SetModalResult(mrCancel);
    FCancelButton->SetCancel(true);
    FCancelButton->SetLeft(8);
    FCancelButton->SetTop(144);
}

void TPxImagePaletteDialog::SetPalette(const TRGB* Palette, int32_t Count) {
    FPalette = Palette;
    // A null palette or a negative count becomes an empty one, so the handlers' range checks also
    // keep them from reading through a null pointer.
    FCount = Palette != nullptr ? std::max(Count, 0) : 0;
    // A highlight left from an earlier, longer palette would name no entry.
    if (FSelected >= FCount) FSelected = -1;
}

bool TPxImagePaletteDialog::Execute() {
    // After a cancel, FChosenColor still holds its earlier value, so callers must test the result
    // first.
    return ShowModal() == mrOk;
}

int32_t TPxImagePaletteDialog::CellAt(int32_t X, int32_t Y) {
    // C++ division truncates toward zero, as the grid's formula asks (x = 0 still gives column 0).
    return (X - 1) / CellSize + CellsPerRow * ((Y - 1) / CellSize);
}

void TPxImagePaletteDialog::FormPaint(TObject*) {
    TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetStyle(psSolid);
    canvas->GetBrush()->SetStyle(bsSolid);
    for (int32_t i = 0; i < FCount; ++i) {
        const int32_t column = i % CellsPerRow, row = i / CellsPerRow;
        canvas->GetBrush()->SetColor(Pximageproc::TRGB2TColor(FPalette[i]));
        canvas->GetPen()->SetColor(i == FSelected ? clBlack : clWhite);
        canvas->Rectangle(CellSize * column + 1, CellSize * row + 1, CellSize * column + CellSize,
                          CellSize * row + CellSize);
    }
}

void TPxImagePaletteDialog::FormMouseMove(TObject* Sender, TShiftState, int X, int Y) {
    const int32_t cell = CellAt(X, Y);
    // Moves within one cell cause no redraw, and a point outside the entries leaves the last
    // highlight standing.
    if (cell < 0 || cell >= FCount || cell == FSelected) return;
    FSelected = cell;
    FormPaint(Sender);
}

void TPxImagePaletteDialog::FormClick(TObject*) {
    // Until the mouse has been over a cell there is no colour to take.
    if (FSelected < 0 || FSelected >= FCount) return;
    // The colour comes from the highlight, not from the click's position, and is stored before the
    // modal result ends Execute.
    FChosenColor = Pximageproc::TRGB2TColor(FPalette[FSelected]);
    SetModalResult(mrOk);
}
