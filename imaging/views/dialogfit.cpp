// Fitting a dialog's controls to the words of its language.
#include "imaging/views/dialogfit.h"

#include "platform/gui/comctrls.h"
#include "platform/gui/graphics.h"
#include "platform/gui/menus.h"

#include <algorithm>

namespace Dialogfit {

namespace {

// Measures captions in their controls' own fonts, then sizes and places the controls to suit. Grid
// and Columns work alike: for each column they first take the widest caption and the widest run of
// fields over the rows, then set the positions, and at the end return a right edge that can be
// handed to Enclose. A run's width and its placing are worked out separately by the two helpers
// here, so both must keep one gap rule: CaptionGap before a field, but none before the first field
// or an up-down button.
int FieldsWidth(const std::vector<TControl*>& Fields) {
    int w = 0;
    for (size_t i = 0; i < Fields.size(); ++i)
        w += (i > 0 && dynamic_cast<TUpDown*>(Fields[i]) == nullptr ? CaptionGap : 0) + Fields[i]->GetWidth();
    return w;
}

void PlaceFields(const std::vector<TControl*>& Fields, int Left) {
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (i > 0 && dynamic_cast<TUpDown*>(Fields[i]) == nullptr) Left += CaptionGap;
        Fields[i]->SetLeft(Left);
        Left += Fields[i]->GetWidth();
    }
}

} // namespace

int TextWidthIn(TControl* Control, const AnsiString& Text) {
    TBitmap measure;
    measure.GetCanvas()->SetFont(Control->GetFont());
    return measure.GetCanvas()->TextWidth(Menus::StripHotkey(Text));
}

int CheckBoxWidth(TCheckBox* Box) {
    return Windows::GetSystemMetrics(SM_CXMENUCHECK) + 4 + TextWidthIn(Box, Box->GetCaption()) + 6;
}

int FittedWidth(TControl* Control) {
    // The check box is resized before its width is read, so measuring a column also changes its
    // check boxes; other controls count at the width they already have.
    if (auto* box = dynamic_cast<TCheckBox*>(Control)) box->SetWidth(CheckBoxWidth(box));
    return Control->GetWidth();
}

int Grid(int Left, const std::vector<TGridRow>& Rows) {
    size_t columns = 0;
    for (const TGridRow& r : Rows)
        columns = std::max(columns, r.size());
    int x = Left, right = Left;
    for (size_t c = 0; c < columns; ++c) {
        int caption = 0, fields = 0;
        for (const TGridRow& r : Rows)
            if (c < r.size()) {
                if (r[c].Caption != nullptr) caption = std::max(caption, FittedWidth(r[c].Caption));
                fields = std::max(fields, FieldsWidth(r[c].Fields));
            }
        // Captions 40 and 60 wide from x = 8, with fields 50 wide, put the fields at 8 + 60 + 6 =
        // 74, the right edge at 124 and the next column at 136.
        const int fieldLeft = x + caption + (caption > 0 && fields > 0 ? CaptionGap : 0);
        for (const TGridRow& r : Rows)
            if (c < r.size()) {
                if (r[c].Caption != nullptr) r[c].Caption->SetLeft(x);
                PlaceFields(r[c].Fields, fieldLeft);
            }
        right = fieldLeft + fields;
        x = right + ColumnGap;
    }
    return right;
}

int Columns(const std::vector<TGridRow>& Rows, const std::vector<int>& CaptionLefts,
            const std::vector<int>& FieldLefts) {
    int shift = 0, right = 0;
    for (size_t c = 0; c < CaptionLefts.size() && c < FieldLefts.size(); ++c) {
        int caption = 0, fields = 0;
        for (const TGridRow& r : Rows)
            if (c < r.size()) {
                if (r[c].Caption != nullptr) caption = std::max(caption, FittedWidth(r[c].Caption));
                fields = std::max(fields, FieldsWidth(r[c].Fields));
            }
        const int x = CaptionLefts[c] + shift;
        // A caption keeps at least a few pixels from its field at the designed place; moved, the usual gap.
        const int designed = FieldLefts[c] + shift;
        // With captions at 8 and fields designed at 80, a caption 69 wide leaves the fields there
        // (8 + 69 + 3 = 80); one 70 wide moves them to 8 + 70 + 6 = 84.
        const int fieldLeft = fields == 0 || x + caption + TightGap <= designed
                                  ? std::max(designed, x + caption)
                                  : x + caption + CaptionGap;
        for (const TGridRow& r : Rows)
            if (c < r.size()) {
                if (r[c].Caption != nullptr) r[c].Caption->SetLeft(x);
                PlaceFields(r[c].Fields, fieldLeft);
            }
        // fieldLeft already contains the earlier shift, so the new value replaces it; adding would
        // count it twice.
        if (fields > 0) shift = fieldLeft - FieldLefts[c];
        right = std::max({right, x + caption, fieldLeft + fields});
    }
    return right;
}

int Enclose(TGroupBox* Group, int Right) {
    // Right is measured from the group's own left edge, while the result is in the coordinates of
    // the group's parent.
    Group->SetWidth(std::max(Right + Inset, TextWidthIn(Group, Group->GetCaption()) + 2 * Inset));
    return Group->GetLeft() + Group->GetWidth();
}

int FitButtons(const std::vector<TControl*>& Buttons, int Least) {
    int width = Least;
    for (TControl* b : Buttons)
        width = std::max(width, TextWidthIn(b, b->GetCaption()) + 2 * Inset);
    for (TControl* b : Buttons)
        b->SetWidth(width);
    return width;
}

void FitButtonColumn(TWinControl* Dialog, const std::vector<TControl*>& Buttons) {
    // Buttons must not be empty. The first button's width stands for the whole column and is also
    // the least width, so gained cannot be negative.
    const int before = Buttons.front()->GetWidth();
    const int gained = FitButtons(Buttons, before) - before;
    if (gained > 0) Dialog->SetClientWidth(Dialog->GetClientWidth() + gained);
}

} // namespace Dialogfit
