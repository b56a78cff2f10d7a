// The column setup dialog: its controls, the two lists and their buttons and drags, and the header's
// Setup that shows it.
#include "controls/tree/frmhdrstp.h"

#include "platform/rtl/codepages.h"

namespace {

// The new control belongs to the parent's owner, or to the parent itself if that has none. Since
// the panel is owned by the dialog, the controls placed on it are owned by the dialog too and are
// freed with it, so the raw pointer fields need no delete.
template <typename T> T* Place(TWinControl* Parent, int Left, int Top, int Width, int Height) {
    auto* control = new T(Parent->Owner() ? Parent->Owner() : Parent);
    control->SetBounds(Left, Top, Width, Height);
    control->SetParent(Parent);
    return control;
}

TClPopupButton* Button(TWinControl* Parent, int Left, int Top, const char* Caption, bool Enabled) {
    auto* button = Place<TClPopupButton>(Parent, Left, Top, 75, 23);
    button->SetCaption(Caption);
    button->SetEnabled(Enabled);
    // Off for the list buttons; the constructor turns it on again for OK and Cancel.
    button->SetTabStop(false);
    button->SetDrawDefaultFrame(false);
    button->SetShowFocus(false);
    button->SetNumGlyphs(1);
    button->SetImageIndex(0);
    return button;
}

// Both lists share top, size and item height, so their rows line up; just the left edge differs.
TClListBox* List(TWinControl* Parent, int Left) {
    auto* list = Place<TClListBox>(Parent, Left, 24, 151, 172);
    list->SetFlat(true);
    list->SetActiveBorderType(fbtFlat);
    list->SetItemHeight(13);
    list->GetSelectedFont()->SetColor(clHighlightText);
    return list;
}

} // namespace

TfrmHeaderSetup::TfrmHeaderSetup(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmHeaderSetup");
    SetCaption("Customize Columns");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(497);
    SetClientHeight(204);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);

    // The panel has to exist first, because the lists, labels and buttons below take it as their
    // parent and get their owner through it.
    pnlSections = new TPanel(this);
    pnlSections->SetParent(this);
    pnlSections->SetAlign(alClient);
    pnlSections->SetBevelOuter(bvNone);
    pnlSections->SetCaption("");

    lbxAvailable = List(pnlSections, 6);
    lbxAvailable->SetTabOrder(0);
    lbxVisible = List(pnlSections, 250);
    lbxVisible->SetTabOrder(1);
    lblAvailable = Place<TClLabel>(pnlSections, 8, 9, 89, 13);
    lblAvailable->SetCaption("A&vailable Columns:");
    lblAvailable->SetFocusControl(lbxAvailable);
    lblVisible = Place<TClLabel>(pnlSections, 250, 9, 80, 13);
    lblVisible->SetCaption("&Current Columns:");
    lblVisible->SetFocusControl(lbxVisible);

    btnAdd = Button(pnlSections, 166, 82, "&Add ->", true);
    btnDelete = Button(pnlSections, 166, 111, "<- &Remove", false);
    btnUp = Button(pnlSections, 411, 114, "Move &Up", false);
    btnDown = Button(pnlSections, 411, 143, "Move &Down", false);
    btnOk = Button(pnlSections, 411, 9, "OK", true);
    btnOk->SetDefault(true);
    // The modal result closes the dialog, so OK and Cancel need no click handlers; Setup reads the
    // result from ShowModal.
    btnOk->SetModalResult(mrOk);
    btnOk->SetTabStop(true);
    btnCancel = Button(pnlSections, 411, 38, "Cancel", true);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetTabStop(true);

    // The enabled states given above are just a start. They depend on focus and selection, so they
    // are worked out again when the dialog shows and whenever a list is clicked or left.
    SetOnShow([this](TObject*) { UpdateButtons(); });
    for (TClListBox* list : {lbxAvailable, lbxVisible}) {
        list->SetOnClick([this](TObject*) { UpdateButtons(); });
        list->SetOnExit([this](TObject*) { UpdateButtons(); });
    }
    lbxAvailable->SetOnDblClick([this](TObject* S) { btnAddClick(S); });
    btnAdd->SetOnClick([this](TObject* S) { btnAddClick(S); });
    lbxVisible->SetOnDblClick([this](TObject* S) { btnDeleteClick(S); });
    btnDelete->SetOnClick([this](TObject* S) { btnDeleteClick(S); });
    btnUp->SetOnClick([this](TObject* S) { btnUpClick(S); });
    btnDown->SetOnClick([this](TObject* S) { btnDownClick(S); });
    lbxAvailable->SetOnEnter([this](TObject* S) { lbxAvailableEnter(S); });
    lbxVisible->SetOnEnter([this](TObject* S) { lbxVisibleEnter(S); });
    lbxAvailable->SetOnMouseDown([this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        lbxAvailableMouseDown(S, B, Sh, X, Y);
    });
    lbxVisible->SetOnMouseDown([this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        lbxVisibleMouseDown(S, B, Sh, X, Y);
    });
    lbxAvailable->SetOnDragOver([this](TObject* S, TObject* Src, int X, int Y, TDragState St, bool& A) {
        lbxAvailableDragOver(S, Src, X, Y, St, A);
    });
    lbxVisible->SetOnDragOver([this](TObject* S, TObject* Src, int X, int Y, TDragState St, bool& A) {
        lbxVisibleDragOver(S, Src, X, Y, St, A);
    });
    lbxAvailable->SetOnDragDrop(
        [this](TObject* S, TObject* Src, int X, int Y) { lbxAvailableDragDrop(S, Src, X, Y); });
    lbxVisible->SetOnDragDrop(
        [this](TObject* S, TObject* Src, int X, int Y) { lbxVisibleDragDrop(S, Src, X, Y); });
}

void TfrmHeaderSetup::LoadHeaderSections(TClHeaderSections* Sections) {
    TClWideStrings* available = lbxAvailable->GetItems();
    TClWideStrings* shown = lbxVisible->GetItems();
    // Clearing and refilling happens between BeginUpdate and EndUpdate on both lists, so each pair
    // has to stay balanced. Clearing first lets the lists be loaded again without doubled entries.
    available->BeginUpdate();
    shown->BeginUpdate();
    available->Clear();
    shown->Clear();
    // Filled anew below, with the lists; the lists' own changes show them.
    std::set<TClHeaderSection*> shownAtLoad;
    // The font name is taken over just when the sections belong to a TClHeader; otherwise the
    // lists keep their fonts.
    if (auto* header = dynamic_cast<TClHeader*>(Sections->GetOwnerHeader())) {
        AnsiString name = header->GetFont()->GetName();
        for (TClListBox* list : {lbxAvailable, lbxVisible}) {
            list->GetFont()->SetName(name);
            list->GetSelectedFont()->SetName(name);
        }
    }
    for (int32_t pos = 0; pos < Sections->GetCount(); ++pos) {
        TClHeaderSection* section = Sections->GetSectionByPos(pos);
        WideString text = section->GetText().empty() ? WideString(u"(Untitled)") : section->GetText();
        if (section->GetVisible()) {
            // The section pointer travels with the text as the entry's object. Saving works from
            // these pointers, so the sections must outlive the lists' use of them, and equal
            // captions cause no confusion.
            shown->AddObject(text, section);
            shownAtLoad.insert(section);
        } else {
            available->AddObject(text, section);
        }
    }
    // Replaces the set from an earlier load. SaveHeaderSections relies on it to tell sections that
    // were moved to the left from those that were there from the start.
    FParts.Set(KELVOR_PART(State.ShownAtLoad), std::move(shownAtLoad), "LoadHeaderSections", pcNone);
    shown->EndUpdate();
    available->EndUpdate();
}

void TfrmHeaderSetup::SaveHeaderSections(TClHeaderSections* Sections) {
    // One counter runs through both lists, so each section gets its own position. With C and A on
    // the right and B on the left, C goes to 0, A to 1 and B to 2.
    int32_t pos = 0;
    TClWideStrings* shown = lbxVisible->GetItems();
    for (int32_t i = 0; i < shown->GetCount(); ++i) {
        auto* section = static_cast<TClHeaderSection*>(shown->GetObject(i));
        Sections->MoveSection(section, pos++);
        section->SetVisible(true);
    }
    // What the user put on the right shows, even below a closed or hidden parent: its parents open and
    // show.
    std::set<TClHeaderSection*> opened;
    // This needs a pass of its own: the sections on the right must all have their own flag set
    // before anyone asks whether they really show.
    for (int32_t i = 0; i < shown->GetCount(); ++i) {
        auto* section = static_cast<TClHeaderSection*>(shown->GetObject(i));
        // The section is asked again after each parent is opened, so the climb stops as soon as it
        // shows and parents further up are left alone.
        for (TClHeaderSection* parent = section->GetParentSection(); parent && !section->GetVisible();
             parent = parent->GetParentSection()) {
            opened.insert(parent);
            parent->SetVisible(true);
            parent->SetExpanded(true);
        }
    }
    TClWideStrings* available = lbxAvailable->GetItems();
    for (int32_t i = 0; i < available->GetCount(); ++i) {
        auto* section = static_cast<TClHeaderSection*>(available->GetObject(i));
        Sections->MoveSection(section, pos++);
        // A parent opened for the sake of a child on the right must stay visible although it
        // stands on the left itself, or the child would vanish again. It has already been moved to
        // its position by then.
        if (opened.count(section)) continue;
        // A section that stayed on the left keeps its own flag while its closed parent hides it: it shows
        // again when the parent opens. One that was shown, or that a parent opened above would show, is
        // hidden.
        if (FParts.State().ShownAtLoad.count(section) || section->GetVisible()) section->SetVisible(false);
    }
}

// With three shown columns, index 0 allows Down but not Up, and index 2 allows Up but not Down. An
// index of -1 turns off all that work on that list.
void TfrmHeaderSetup::UpdateButtons() {
    bool availableFocused = lbxAvailable->Focused();
    bool shownFocused = lbxVisible->Focused();
    int32_t index = lbxVisible->GetItemIndex();
    btnAdd->SetEnabled(availableFocused && lbxAvailable->GetItemIndex() >= 0);
    btnDelete->SetEnabled(shownFocused && index >= 0);
    btnUp->SetEnabled(shownFocused && index > 0);
    btnDown->SetEnabled(shownFocused && index >= 0 && index < lbxVisible->GetItems()->GetCount() - 1);
}

// From and To must be different lists: the entry is inserted before the old one is deleted, and an
// insertion into the same list could shift the index that is then deleted.
void TfrmHeaderSetup::MoveSelected(TClListBox* From, TClListBox* To, int32_t Index) {
    int32_t from = From->GetItemIndex();
    if (from < 0) return;
    TClWideStrings* source = From->GetItems();
    TClWideStrings* target = To->GetItems();
    WideString text = source->Get(from);
    TObject* section = source->GetObject(from);
    // An index equal to the count is valid and appends; negative or larger ones are brought to
    // that same value.
    if (Index < 0 || Index > target->GetCount()) Index = target->GetCount();
    target->InsertObject(Index, text, section);
    To->SetItemIndex(Index);
    source->Delete(from);
    // The entry that moved up into the gap becomes selected, so repeated clicks move one column
    // after another. Taking index 2 out of three entries leaves two, and the selection falls back
    // to 1; an emptied list gets -1.
    From->SetItemIndex(source->GetCount() == 0 ? -1 : std::min(from, source->GetCount() - 1));
}

void TfrmHeaderSetup::btnAddClick(TObject*) {
    // A double click gets here as well as the button, and it can come without a selection.
    if (lbxAvailable->GetItemIndex() < 0) return;
    MoveSelected(lbxAvailable, lbxVisible, -1);
    // Focus returns to the list before the buttons are updated; in the other order Add would be
    // disabled, as it requires the list to be focused.
    lbxAvailable->SetFocus();
    UpdateButtons();
}

// Also serves a double click on the right list and a drop from it onto the left one. The column
// goes to the end of the left list.
void TfrmHeaderSetup::btnDeleteClick(TObject*) {
    if (lbxVisible->GetItemIndex() < 0) return;
    MoveSelected(lbxVisible, lbxAvailable, -1);
    lbxVisible->SetFocus();
    UpdateButtons();
}

void TfrmHeaderSetup::btnUpClick(TObject*) {
    int32_t index = lbxVisible->GetItemIndex();
    if (index > 0) {
        lbxVisible->GetItems()->Exchange(index, index - 1);
        // The selection follows the moved column, so further clicks carry the same one upwards. At
        // the top nothing is exchanged, but focus still returns to the list.
        lbxVisible->SetItemIndex(index - 1);
    }
    lbxVisible->SetFocus();
    UpdateButtons();
}

void TfrmHeaderSetup::btnDownClick(TObject*) {
    int32_t index = lbxVisible->GetItemIndex();
    // The last entry has nothing below it to change places with, hence the limit of count minus
    // one.
    if (index >= 0 && index < lbxVisible->GetItems()->GetCount() - 1) {
        lbxVisible->GetItems()->Exchange(index, index + 1);
        lbxVisible->SetItemIndex(index + 1);
    }
    lbxVisible->SetFocus();
    UpdateButtons();
}

void TfrmHeaderSetup::lbxAvailableEnter(TObject*) {
    // Gives a list entered without a selection its first entry, so that its button becomes usable
    // at once. An existing selection is kept.
    if (lbxAvailable->GetItemIndex() < 0 && lbxAvailable->GetItems()->GetCount() > 0)
        lbxAvailable->SetItemIndex(0);
    UpdateButtons();
}

void TfrmHeaderSetup::lbxVisibleEnter(TObject*) {
    if (lbxVisible->GetItemIndex() < 0 && lbxVisible->GetItems()->GetCount() > 0) lbxVisible->SetItemIndex(0);
    UpdateButtons();
}

void TfrmHeaderSetup::lbxAvailableMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
    // As in the VCL, passing false delays the drag until the mouse has moved, so plain clicks and
    // double clicks keep working.
    if (Button == mbLeft) lbxAvailable->BeginDrag(false);
    UpdateButtons();
}

void TfrmHeaderSetup::lbxVisibleMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
    if (Button == mbLeft) lbxVisible->BeginDrag(false);
    UpdateButtons();
}

void TfrmHeaderSetup::lbxAvailableDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
    // Dragging within the left list is refused, so its order changes just by columns coming and
    // going.
    Accept = Source == lbxVisible;
}

void TfrmHeaderSetup::lbxVisibleDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
    Accept = Source == lbxVisible || Source == lbxAvailable;
}

void TfrmHeaderSetup::lbxAvailableDragDrop(TObject* Sender, TObject* Source, int, int) {
    // The drop position is ignored: the dragged column is the selected one, and it is appended as
    // with the Remove button.
    if (Source == lbxVisible) btnDeleteClick(Sender);
}

void TfrmHeaderSetup::lbxVisibleDragDrop(TObject*, TObject* Source, int X, int Y) {
    // The result is negative when the drop lands below the last entry. A column from the left is
    // then appended, while a drag within the right list changes nothing.
    int32_t at = lbxVisible->ItemAtPos(TPoint{X, Y}, true);
    if (Source == lbxVisible) {
        int32_t from = lbxVisible->GetItemIndex();
        if (at >= 0 && from >= 0) {
            // The column ends up at the index it was dropped on and the ones between close up:
            // dropping A from A, B, C, D onto C gives B, C, A, D.
            lbxVisible->GetItems()->Move(from, at);
            lbxVisible->SetItemIndex(at);
        }
        UpdateButtons();
    } else if (Source == lbxAvailable) {
        MoveSelected(lbxAvailable, lbxVisible, at);
        lbxAvailable->SetFocus();
        UpdateButtons();
    }
}

// ----- The header's Setup ----------------------------------------------------------------------------

bool TCustomClHeader::Setup() {
    // The dialog has no owner, so this pointer alone destroys it when the function returns.
    // Loading and saving must get the same sections, as the lists keep pointers to them; any
    // result but OK leaves the header as it was.
    std::unique_ptr<TfrmHeaderSetup> dialog = std::make_unique<TfrmHeaderSetup>(nullptr);
    dialog->LoadHeaderSections(GetSections());
    bool ok = dialog->ShowModal() == mrOk;
    if (ok) dialog->SaveHeaderSections(GetSections());
    return ok;
}
