// The header's "Customize Columns" dialog (TfrmHeaderSetup): the columns not shown on the left, the
// columns shown in their order on the right, with buttons and drag and drop to move columns between the
// lists and to reorder the shown ones. The lists hold the sections themselves, so nothing in the header
// changes before OK; OK then orders the header's sections as the lists do and shows or hides those
// that changed sides. The header's Setup shows it modally.
//
//     if (Header->Setup()) { /* the user chose OK */ }
#pragma once

#include "controls/standard/cllabel.h"
#include "controls/standard/cllistbox.h"
#include "controls/standard/clpopbtn_button.h"
#include "controls/tree/clheader.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"

#include <set>

// What the dialog remembers between filling its lists and saving them: the sections shown when the
// lists were filled.
struct TfrmHeaderSetupState {
    std::set<TClHeaderSection*> ShownAtLoad;
    bool operator==(const TfrmHeaderSetupState&) const = default;
};

class TfrmHeaderSetup : public TForm {
public:
    explicit TfrmHeaderSetup(TComponent* AOwner);
    AnsiString ClassName() const override { return "TfrmHeaderSetup"; }

    // Fills the lists: every section in display order, on the right when it shows (its parents'
    // state included), else on the left; the lists take the name of the header's font.
    void LoadHeaderSections(TClHeaderSections* Sections);
    // Moves the sections of the right list to the first positions in its order, then those of the
    // left list; a section that changed sides is shown or hidden.
    void SaveHeaderSections(TClHeaderSections* Sections);
    // Each button is enabled when the list it works on has the focus and a selection that it can move.
    void UpdateButtons();

    void btnAddClick(TObject* Sender);
    void btnDeleteClick(TObject* Sender);
    void btnUpClick(TObject* Sender);
    void btnDownClick(TObject* Sender);
    void lbxAvailableEnter(TObject* Sender);
    void lbxVisibleEnter(TObject* Sender);
    void lbxAvailableMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void lbxVisibleMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void lbxAvailableDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void lbxVisibleDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void lbxAvailableDragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void lbxVisibleDragDrop(TObject* Sender, TObject* Source, int X, int Y);

    TPanel* pnlSections;
    TClLabel* lblAvailable;
    TClLabel* lblVisible;
    TClListBox* lbxAvailable;
    TClListBox* lbxVisible;
    TClPopupButton* btnAdd;
    TClPopupButton* btnDelete;
    TClPopupButton* btnUp;
    TClPopupButton* btnDown;
    TClPopupButton* btnOk;
    TClPopupButton* btnCancel;

private:
    // The selected item of From goes to To (at Index, -1: the end) and is selected there; From selects
    // the same place again (or its last item).
    void MoveSelected(TClListBox* From, TClListBox* To, int32_t Index);
    // The dialog's own state; its controls are the published fields above.
    TControlParts<TNoPart, TfrmHeaderSetupState> FParts{this};
};
