// Fitting a dialog's controls to the words of its language: captions as wide as their text, fields after
// the widest caption of their column, group boxes enclosing their contents and buttons as wide as their
// captions. The dialogs call these whenever their words change.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/stdctrls.h"

#include <vector>

namespace Dialogfit {

// The arrangement's spacing: between a caption and its field, between one column's fields and the next
// column's captions, and around the controls of a page or group box.
constexpr int CaptionGap = 6;
constexpr int ColumnGap = 12;
constexpr int Inset = 8;
// The least gap a caption keeps from its field where a dialog was drawn with less than CaptionGap.
constexpr int TightGap = 3;

// The width Text takes in Control's font (a menu hot-key marker takes none).
int TextWidthIn(TControl* Control, const AnsiString& Text);

// The width a check box needs for its box and caption.
int CheckBoxWidth(TCheckBox* Box);

// A control's width in the arrangement; a check box is first made as wide as its box and caption.
int FittedWidth(TControl* Control);

// One cell of a row: a caption (a label or a check box; none) and the fields that follow it, an up-down
// button touching its edit.
struct TCell {
    TControl* Caption = nullptr;
    std::vector<TControl*> Fields;
};
using TGridRow = std::vector<TCell>;

// Places the rows' cells in columns from Left: the captions of a column one under another, their fields
// after the widest of them. The right edge of what was placed.
int Grid(int Left, const std::vector<TGridRow>& Rows);

// Places the rows' cells in columns as Grid does, but each column where it was designed (its captions at
// CaptionLefts[c], its fields at FieldLefts[c]) wherever its captions fit there, TightGap before the
// fields: a column whose widest
// caption needs more room moves its fields, and every column after it, right by what is missing. A column
// of captions alone moves nothing after it. The right edge of what was placed.
int Columns(const std::vector<TGridRow>& Rows, const std::vector<int>& CaptionLefts,
            const std::vector<int>& FieldLefts);

// A group box made as wide as its controls (reaching to Right inside it) and its caption; its right edge.
int Enclose(TGroupBox* Group, int Right);

// Makes Buttons (push or speed buttons) as wide as the widest of their captions needs, never narrower
// than Least; that width.
int FitButtons(const std::vector<TControl*>& Buttons, int Least);

// Widens a dialog's column of buttons at its right edge to the widest of their captions (they never
// narrow again) and the dialog with them.
void FitButtonColumn(TWinControl* Dialog, const std::vector<TControl*>& Buttons);

} // namespace Dialogfit
