// The library's list box: construction, the message table, the published properties and the item
// store. Setters change state and schedule what must be redone; nothing here paints.
#include "controls/standard/cllistbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Wires the list box together and keeps three parallel records in step: the item texts in FItems,
// the check states and image indexes in FParts, and the window's empty rows. The store drives an
// insertion or deletion: the text changes first, then the row data through RowInserted or
// RowDeleted, and last the window's row, if a handle exists. A typical setter hands its value to
// FParts.Set and goes on only when that reports a change, either asking for a repaint or
// recreating the window. Change events of the bitmap, fonts, image list and image form come back
// through the handlers attached in the constructor.
const TMessageTable& TCustomClListBox::ClassMessages() {
    using E = TCustomClListBox;
    // Built once, on the first call, and returned by reference from then on. TWinControl's table
    // is passed in as the parent, so only the messages this class handles itself are listed; a new
    // handler needs an entry here as well as its method.
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(CM_FONTCHANGED, E::CMFontChanged),
                                  KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave),
                                  KELVOR_ON(CM_PARENTCOLORCHANGED, E::CMParentColorChanged),
                                  KELVOR_ON(CM_PARENTFONTCHANGED, E::CMParentFontChanged),
                                  KELVOR_ON(CM_CTL3DCHANGED, E::CMCtl3DChanged),
                                  KELVOR_ON(CM_HINTSHOW, E::CMHintShow),
                                  KELVOR_ON(CN_COMMAND, E::CNCommand),
                                  KELVOR_ON(CN_DRAWITEM, E::CNDrawItem),
                                  KELVOR_ON(CN_MEASUREITEM, E::CNMeasureItem),
                                  KELVOR_ON(WM_ERASEBKGND, E::WMEraseBkgnd),
                                  KELVOR_ON(WM_HSCROLL, E::WMHScroll),
                                  KELVOR_ON(WM_VSCROLL, E::WMVScroll),
                                  KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
                                  KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
                                  KELVOR_ON(WM_MOUSEMOVE, E::WMMouseMove),
                                  KELVOR_ON(WM_NCMOUSEMOVE, E::WMNCMouseMove),
                                  KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize),
                                  KELVOR_ON(WM_NCPAINT, E::WMNCPaint),
                                  KELVOR_ON(WM_PAINT, E::WMPaint),
                                  KELVOR_ON(WM_WINDOWPOSCHANGED, E::WMWindowPosChanged),
                                  KELVOR_ON(WM_LBUTTONDOWN, E::WMLButtonDown),
                                  KELVOR_ON(WM_CHAR, E::WMChar),
                                  KELVOR_ON(WM_SIZE, E::WMSize),
                                  KELVOR_ON(WM_THEMECHANGED, E::WMThemeChanged),
                                  KELVOR_ON(Climgfrm::IFMRepaintChildren, E::IFMRepaintChildren),
                                  KELVOR_ON(Cllistbox::CM_RELEASELINEHINT, E::CMReleaseLineHint)});
    return t;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

TCustomClListBox::TCustomClListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TClListBoxStrings>(this)),
      FCanvas(std::make_unique<TControlCanvas>()), FBackground(std::make_unique<TBitmap>()),
      FSelectedFont(std::make_unique<TFont>()), FImageFormLink(std::make_unique<TImgFormChangeLink>()),
      FImageListLink(std::make_unique<TChangeLink>()),
      FLineHint({this, [this](TPoint P) { return ItemAtPos(P, true); }, [this] { return FItems->GetCount(); },
                 [this](int32_t Row) { return GetItemWidth(Row) < GetClientWidth(); },
                 [this](int32_t Row) { return ShowLineHintWindow(Row); }, Cllistbox::CM_RELEASELINEHINT,
                 false}),
      FListWindow({this, &FParts, &FLineHint, [this](TMessage& M) { TWinControl::WndProc(M); },
                   [this](TMessage& M) { InheritedMessage(M); }, [this] { return FItems->GetCount(); },
                   [this](int32_t Row) { return GetItemWidth(Row); },
                   [this](int32_t Row) {
                       // The store drops an item before its row: DeleteRow measured it.
                       if (FParts.State().DeletingWidth >= 0) return FParts.State().DeletingWidth;
                       // A row outside the store gives -1, which the LB_DELETESTRING branch of
                       // TClListWindow::WndProc takes as "not measured": the message is passed on
                       // and the extent is left alone. With 3 items, rows 0 to 2 are measured and
                       // row 3 gives -1.
                       return Row >= 0 && Row < FItems->GetCount() ? GetItemWidth(Row) : -1;
                   },
                   [this] { FCanvas->SetFont(GetFont()); }, [this] { ResetHorizontalExtent(); },
                   [this] { SetHorizontalExtent(); }, [this] { CheckBoxesFollowActivity("ActivityChanged"); },
                   [this] { return GetItemIndex(); }}) {
    SetBounds(GetLeft(), GetTop(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    // Replaces the whole inherited style set rather than adding to it, so a flag that TWinControl
    // put there does not survive.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FItems->SetOnChange([this](TObject* Sender) { ItemsChanged(Sender); });
    FCanvas->SetControl(this);
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    // The colour is set before the handler is attached. In the other order SelectedFontChanged
    // would run here and clear ParentFont on every new box.
    FSelectedFont->SetColor(clHighlightText);
    FSelectedFont->SetOnChange([this](TObject* Sender) { SelectedFontChanged(Sender); });
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    FImageListLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
    FParts.Set(KELVOR_PART(State.FontTextHeight), FontTextHeight(), "Create", pcNone);
}

// The line hint and the window go first, while the members their callbacks reach still exist. Next
// the image sources are detached, and only then are the links and the drawing objects freed. The
// explicit resets fix this order instead of leaving it to the order of declaration.
TCustomClListBox::~TCustomClListBox() {
    CancelLineHint();
    DestroyHandle();
    // Both setters must run before the links are reset, because they pass those links to the old
    // image form and image list to be unregistered.
    SetImageForm(nullptr);
    SetImages(nullptr);
    FImageListLink.reset();
    FImageFormLink.reset();
    FSelectedFont.reset();
    FCanvas.reset();
    FItems.reset();
    FBackground.reset();
}

void TCustomClListBox::Loaded() {
    TWinControl::Loaded();
    // By now the stored properties have been read, so a window that already exists is built again
    // with their final values.
    if (HandleAllocated()) RecreateWnd();
}

// Drops references to components that are being freed, so that the options do not keep a pointer
// to a dead image list or image form. Other operations, such as insertion, need nothing here.
void TCustomClListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent != nullptr && AComponent == FParts.Options().Images) SetImages(nullptr);
    if (AComponent != nullptr && AComponent == FParts.Options().ImageForm) {
        // The option is written directly instead of through SetImageForm, so nothing is
        // unregistered from a form that is going away and the window is not recreated; a repaint
        // is enough to lose the picture.
        FParts.Set(KELVOR_PART(Options.ImageForm), nullptr, "SetImageForm", pcPaint);
        // UnregisterChanges is not called on this path, so the link's Sender is cleared by hand.
        FImageFormLink->Sender = nullptr;
    }
}

void TCustomClListBox::BackgroundChanged(TObject*) {
    FParts.Changed("SetBackground", pcPaint);
}

void TCustomClListBox::ImageFormChange(TObject*) {
    FParts.Changed("ImageFormChanged", pcPaint);
}

void TCustomClListBox::ImageListChange(TObject*) {
    // The images may have changed size, so the row height is settled before the repaint is
    // requested.
    AdjustItemHeight();
    FParts.Changed("ImagesChanged", pcPaint);
}

// An edit of the selected font, whether by SetSelectedFont or directly on the object
// GetSelectedFont returns, ends font inheritance from the parent. TClListWindow::ParentFontChanged
// detaches this handler while it copies the parent's font, since that copy must leave ParentFont
// set.
void TCustomClListBox::SelectedFontChanged(TObject*) {
    // Marked here, where every change of the selected rows' font arrives.
    FParts.Mutate("SetSelectedFont", pcNone, [&] { SetParentFont(false); });
}

void TCustomClListBox::ItemsChanged(TObject*) {
    FParts.Changed("ItemsChanged", pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Properties

TClWideStrings* TCustomClListBox::GetItems() const {
    return FItems.get();
}

// Copies the items; the box keeps its own store and Value stays with the caller. Assigning the
// store to itself is skipped.
void TCustomClListBox::SetItems(TClWideStrings* Value) {
    if (Value != FItems.get()) FItems->Assign(Value);
}

TCanvas* TCustomClListBox::GetCanvas() const {
    return FCanvas.get();
}

bool TCustomClListBox::IsActive() {
    return FListWindow.IsActive();
}

void TCustomClListBox::Clear() {
    FItems->Clear();
}

// Turning the option off also rewrites the stored states, so {cbChecked, cbGrayed} becomes
// {cbChecked, cbUnchecked}. Turning it on, or setting the value it already has, returns before any
// row is touched.
void TCustomClListBox::SetAllowGrayed(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.AllowGrayed), Value, "SetAllowGrayed", pcNone) || Value) return;
    // The replacement is made in a copy and stored with a single Set, so the rows change in one
    // step. The repaint is requested only while check boxes are shown.
    std::vector<TCheckBoxState> states = FParts.State().Rows.CheckStates;
    std::replace(states.begin(), states.end(), cbGrayed, cbUnchecked);
    FParts.Set(KELVOR_PART(State.Rows.CheckStates), std::move(states), "SetAllowGrayed",
               FParts.Options().ShowCheckBox ? pcPaint : pcNone);
}

void TCustomClListBox::SetBorderStyle(TBorderStyle Value) {
    if (FParts.Set(KELVOR_PART(Options.BorderStyle), Value, "SetBorderStyle", pcNone)) RecreateWnd();
}

void TCustomClListBox::SetColumns(int32_t Value) {
    // Taken before Set overwrites the old value. Going from 2 to 3 columns keeps a multi-column
    // window and only the column width changes; going from 0 to 2 or from 2 to 0 switches between
    // the two kinds of list box, which needs a new window.
    const bool widthOnly = FParts.Options().Columns != 0 && Value != 0;
    if (!FParts.Set(KELVOR_PART(Options.Columns), Value, "SetColumns", pcNone)) return;
    if (widthOnly)
        SetColumnWidth();
    else
        RecreateWnd();
}

void TCustomClListBox::SetExtendedSelect(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.ExtendedSelect), Value, "SetExtendedSelect", pcNone)) RecreateWnd();
}

void TCustomClListBox::SetIntegralHeight(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.IntegralHeight), Value, "SetIntegralHeight", pcNone)) return;
    RecreateWnd();
    // An integral-height list box fits its height to whole rows, so the box may come back with
    // another size and the layout has to be worked out again.
    RequestAlign();
}

void TCustomClListBox::SetMultiSelect(bool Value) {
    // Windows takes a list box's selection mode from the styles it is created with, so a change
    // needs a new window.
    if (FParts.Set(KELVOR_PART(Options.MultiSelect), Value, "SetMultiSelect", pcNone)) RecreateWnd();
}

void TCustomClListBox::SetSorted(bool Value) {
    // The store sorts while Sorted is set and stops when it is cleared.
    if (FParts.Set(KELVOR_PART(Options.Sorted), Value, "SetSorted", pcNone)) FItems->SetSorted(Value);
}

void TCustomClListBox::SetTabWidth(int32_t Value) {
    // Negative widths are stored as 0. Setting -4 on a box whose width is already 0 therefore
    // counts as no change and does not recreate the window.
    if (FParts.Set(KELVOR_PART(Options.TabWidth), std::max(0, Value), "SetTabWidth", pcNone)) RecreateWnd();
}

void TCustomClListBox::SetShowCheckBox(bool Value) {
    FParts.Set(KELVOR_PART(Options.ShowCheckBox), Value, "SetShowCheckBox", pcPaint);
}

void TCustomClListBox::SetActiveBorderType(TClFlatBorderType Value) {
    FListWindow.SetActiveBorderType(Value);
}

void TCustomClListBox::SetInactiveBorderType(TClFlatBorderType Value) {
    FListWindow.SetInactiveBorderType(Value);
}

void TCustomClListBox::SetBackground(TBitmap* Value) {
    // Assigning raises the bitmap's change event, which repaints.
    FBackground->Assign(Value);
}

TBitmap* TCustomClListBox::GetBackground() {
    return FBackground.get();
}

void TCustomClListBox::SetBorderSides(TClBorderSides Value) {
    FListWindow.SetBorderSides(Value);
}

void TCustomClListBox::SetFlat(bool Value) {
    FListWindow.SetFlat(Value);
}

void TCustomClListBox::SetFlatFocusedScrollBars(bool Value) {
    FListWindow.SetFlatFocusedScrollBars(Value);
}

void TCustomClListBox::SetHorizontalScroll(bool Value) {
    FListWindow.SetHorizontalScroll(Value);
}

// The list is referenced, not owned. Each attached list has two registrations, one for its changes
// and one for its destruction, and both must be undone for the old list and made for the new one.
// Notification calls this with null when the list is freed.
void TCustomClListBox::SetImages(TCustomImageList* Value) {
    // Read before Set replaces it; afterwards the old list could no longer be reached to
    // unregister from it.
    TCustomImageList* old = FParts.Options().Images;
    if (!FParts.Set(KELVOR_PART(Options.Images), Value, "SetImages", pcNone)) return;
    if (old != nullptr) {
        old->UnRegisterChanges(FImageListLink.get());
        old->RemoveFreeNotification(this);
    }
    if (Value != nullptr) {
        Value->FreeNotification(this);
        Value->RegisterChanges(FImageListLink.get());
    }
    // During destruction only the unregistering above matters; adjusting row heights or repainting
    // would work on a box that is being taken apart.
    if (ComponentState().Contains(csDestroying)) return;
    AdjustItemHeight();
    if (HandleAllocated()) Invalidate();
}

void TCustomClListBox::SetImageForm(TCustomClImageForm* Value) {
    TCustomClImageForm* old = FParts.Options().ImageForm;
    if (!FParts.Set(KELVOR_PART(Options.ImageForm), Value, "SetImageForm", pcNone)) return;
    if (old != nullptr) {
        old->UnregisterChanges(FImageFormLink.get());
        old->RemoveFreeNotification(this);
    }
    if (Value != nullptr) {
        Value->FreeNotification(this);
        Value->RegisterChanges(FImageFormLink.get());
    }
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    // Perform runs the box's handler directly, without the message queue, so the colour change is
    // handled after the window has been recreated and before the setter returns.
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClListBox::SetInvertSelection(bool Value) {
    // The value is stored in either case, but a repaint is requested only while rows are selected,
    // since the option affects nothing else on screen.
    FParts.Set(KELVOR_PART(Options.InvertSelection), Value, "SetInvertSelection",
               SelectionShown() ? pcPaint : pcNone);
}

void TCustomClListBox::SetLineBorderActiveColor(TColor Value) {
    // SetLineBorderColor returns true only when the colour changed and is the one in force.
    // Setting the active colour on an inactive box stores it and returns false, so the rows are
    // not repainted.
    if (FListWindow.SetLineBorderColor(true, Value)) CheckBoxesFollowActivity("SetLineBorderActiveColor");
}

void TCustomClListBox::SetLineBorderInactiveColor(TColor Value) {
    if (FListWindow.SetLineBorderColor(false, Value)) CheckBoxesFollowActivity("SetLineBorderInactiveColor");
}

// Repaints the rows when their check boxes have flat frames, which follow the border's activity.
// Besides the two colour setters, FListWindow calls it through ActivityShown when the focus or the
// mouse comes or goes. What is the name under which FParts records the change.
void TCustomClListBox::CheckBoxesFollowActivity(const char* What) {
    if (FParts.Options().Border.Flat && FParts.Options().ShowCheckBox && HandleAllocated())
        FParts.Changed(What, pcPaint);
}

void TCustomClListBox::SetSelectedColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.SelectedColor), Value, "SetSelectedColor",
               SelectionShown() ? pcPaint : pcNone);
}

void TCustomClListBox::SetSelectedFont(TFont* Value) {
    FSelectedFont->Assign(Value);
}

void TCustomClListBox::SetSelectedFontColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.SelectedFontColor), Value, "SetSelectedFontColor",
               SelectionShown() ? pcPaint : pcNone);
}

void TCustomClListBox::SetShowLineHint(bool Value) {
    FListWindow.SetShowLineHint(Value);
}

void TCustomClListBox::SetTransparent(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Transparent), Value, "SetTransparent", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClListBox::SetTransparentSelection(bool Value) {
    FListWindow.SetTransparentSelection(Value);
}

void TCustomClListBox::SetUseBackground(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseBackground), Value, "SetUseBackground", pcPaint);
}

void TCustomClListBox::SetUseSelectedFont(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseSelectedFont), Value, "SetUseSelectedFont",
               HandleAllocated() ? pcPaint : pcNone);
}

void TCustomClListBox::SetUseXPThemes(bool Value) {
    // The theme shows in the frame as well as in the rows, so the whole window is redrawn with its
    // non-client area. RDW_FRAME has an effect only together with RDW_INVALIDATE.
    if (FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcNone) && HandleAllocated())
        Windows::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

void TCustomClListBox::SetStyle(TListBoxStyle Value) {
    if (FParts.Set(KELVOR_PART(Options.Style), Value, "SetStyle", pcNone)) RecreateWnd();
}

void TCustomClListBox::SetHint(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// Without a window the answer is false and the count is never asked for. The test is for a
// non-zero count, so a negative one also counts as a selection and leads to a repaint.
bool TCustomClListBox::SelectionShown() {
    return HandleAllocated() && GetSelCount() != 0;
}

void TCustomClListBox::CMHintShow(TCMHintShow& Message) {
    // The inherited handler goes first, so that the Unicode text is applied over what it put into
    // the hint info. A message without hint info is left as it is.
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TWinControl::GetHint(), FParts.Options().Hint);
}

// ---------------------------------------------------------------------------------------------------
// Row data: by row position, moved with the items by the store

namespace {

// Only ever lengthens the vector, giving the new entries Fill. With 2 entries and a Count of 5,
// entries 2 to 4 are added; with a Count of 1 nothing happens.
template <typename T> void GrowTo(std::vector<T>& Rows, int32_t Count, T Fill) {
    if (Count > static_cast<int32_t>(Rows.size())) Rows.resize(static_cast<size_t>(Count), Fill);
}

// A row vector may be shorter than the item list, the missing tail standing for default values. An
// insertion at or past its end therefore needs no entry. With {cbChecked} for five items,
// inserting at 0 gives {Fill, cbChecked}, while inserting at 3 changes nothing. Index must not be
// negative.
template <typename T> void InsertAt(std::vector<T>& Rows, int32_t Index, T Fill) {
    if (Index < static_cast<int32_t>(Rows.size())) Rows.insert(Rows.begin() + Index, Fill);
}

// The counterpart of InsertAt: a row past the end of the vector has no entry of its own, so there
// is nothing to erase and the later rows already read as defaults.
template <typename T> void EraseAt(std::vector<T>& Rows, int32_t Index) {
    if (Index < static_cast<int32_t>(Rows.size())) Rows.erase(Rows.begin() + Index);
}

} // namespace

TCheckBoxState TCustomClListBox::GetState(int32_t Index) {
    return GetStateOf(Index);
}

// Negative rows are ignored. The vector grows just far enough: setting row 4 in an empty one
// stores five entries, the first four cbUnchecked. Only this row is invalidated, which is why the
// change itself is marked pcNone.
void TCustomClListBox::SetState(int32_t Index, TCheckBoxState Value) {
    if (Index < 0) return;
    FParts.Mutate("SetState", pcNone, [&](auto& parts) {
        GrowTo(parts.State.Rows.CheckStates, Index + 1, cbUnchecked);
        parts.State.Rows.CheckStates[static_cast<size_t>(Index)] = Value;
        InvalidateRow(Index);
    });
}

int32_t TCustomClListBox::GetImageIndex(int32_t Index) {
    return GetImageIndexOf(Index);
}

void TCustomClListBox::SetImageIndex(int32_t Index, int32_t Value) {
    if (Index < 0) return;
    FParts.Mutate("SetImageIndex", pcNone, [&](auto& parts) {
        // The fill value -1 is also what GetImageIndexOf returns for a row without an entry, so
        // growing the vector does not change how the rows in between read.
        GrowTo(parts.State.Rows.ImageIndexes, Index + 1, -1);
        parts.State.Rows.ImageIndexes[static_cast<size_t>(Index)] = Value;
        InvalidateRow(Index);
    });
}

// Reads without growing the vector, which keeps it const and usable while painting. An index that
// is negative or past the end reads as cbUnchecked, the same value GrowTo and InsertAt fill in.
TCheckBoxState TCustomClListBox::GetStateOf(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FParts.State().Rows.CheckStates.size())
               ? FParts.State().Rows.CheckStates[static_cast<size_t>(Index)]
               : cbUnchecked;
}

int32_t TCustomClListBox::GetImageIndexOf(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FParts.State().Rows.ImageIndexes.size())
               ? FParts.State().Rows.ImageIndexes[static_cast<size_t>(Index)]
               : -1;
}

// Called once the text is in the store, so Index is the item's final position, also in a sorted
// list. The two vectors are handled separately because their lengths can differ.
void TCustomClListBox::RowInserted(int32_t Index) {
    FParts.Mutate("RowInserted", pcNone, [&](auto& parts) {
        InsertAt(parts.State.Rows.ImageIndexes, Index, -1);
        InsertAt(parts.State.Rows.CheckStates, Index, cbUnchecked);
    });
}

void TCustomClListBox::RowDeleted(int32_t Index) {
    FParts.Mutate("RowDeleted", pcNone, [&](auto& parts) {
        EraseAt(parts.State.Rows.ImageIndexes, Index);
        EraseAt(parts.State.Rows.CheckStates, Index);
    });
}

void TCustomClListBox::RowsExchanged(int32_t Index1, int32_t Index2) {
    FParts.Mutate("RowsExchanged", pcNone, [&](auto& parts) {
        // Both vectors must reach the higher row before the swap: exchanging rows 1 and 4 grows
        // each to 5 entries. Without this, a row still on its default value would be indexed past
        // the end.
        const int32_t n = std::max(Index1, Index2) + 1;
        GrowTo(parts.State.Rows.ImageIndexes, n, -1);
        GrowTo(parts.State.Rows.CheckStates, n, cbUnchecked);
        std::swap(parts.State.Rows.ImageIndexes[static_cast<size_t>(Index1)],
                  parts.State.Rows.ImageIndexes[static_cast<size_t>(Index2)]);
        std::swap(parts.State.Rows.CheckStates[static_cast<size_t>(Index1)],
                  parts.State.Rows.CheckStates[static_cast<size_t>(Index2)]);
    });
}

// Empty vectors are a complete reset, since rows without an entry read as unchecked and without an
// image index.
void TCustomClListBox::RowsCleared() {
    FParts.Mutate("RowsCleared", pcNone, [&](auto& parts) {
        parts.State.Rows.ImageIndexes.clear();
        parts.State.Rows.CheckStates.clear();
    });
}

// ---------------------------------------------------------------------------------------------------
// TClListBoxStrings

void TClListBoxStrings::InsertRow(int32_t Index) {
    // Without a window there is nothing to insert; ResetBox adds the rows once a window exists. A
    // negative result means that the window refused the row.
    if (FListBox->HandleAllocated() && FListBox->InsertRow(Index) < 0)
        throw EOutOfResources("Unable to insert a line");
}

int32_t TClListBoxStrings::Add(const WideString& S) {
    const int32_t before = GetCount();
    const int32_t index = TClWideStringList::Add(S);
    // A sorted store that ignores duplicates may add nothing.
    if (GetCount() == before) return index;
    // The row data moves before the window's row is added. InsertRow can throw, and the texts and
    // row data must agree by then; with HorizontalScroll the window's insertion also measures the
    // row, so its item must already be in place.
    FListBox->RowInserted(index);
    InsertRow(index);
    return index;
}

void TClListBoxStrings::Insert(int32_t Index, const WideString& S) {
    const int32_t before = GetCount();
    TClWideStringList::Insert(Index, S);
    // An unchanged count means that the base added nothing. Going on would shift the data of the
    // following rows and give the window a row without an item.
    if (GetCount() == before) return;
    FListBox->RowInserted(Index);
    InsertRow(Index);
}

void TClListBoxStrings::Delete(int32_t Index) {
    // The row's width is taken while its item is still here: deleting the widest row shrinks the
    // extent to the next widest.
    const bool measure =
        FListBox->HandleAllocated() && FListBox->GetHorizontalScroll() && Index >= 0 && Index < GetCount();
    const int32_t width = measure ? FListBox->GetItemWidth(Index) : -1;
    TClWideStringList::Delete(Index);
    FListBox->RowDeleted(Index);
    // The window's row goes last. By now the item that followed has taken over Index, so the width
    // measured above is handed on instead of being asked for again; -1 says that it was not
    // measured.
    if (FListBox->HandleAllocated()) FListBox->DeleteRow(Index, width);
}

void TClListBoxStrings::Clear() {
    TClWideStringList::Clear();
    FListBox->RowsCleared();
    if (FListBox->HandleAllocated()) FListBox->ResetContent();
}

// Check states and image indexes are swapped by the ExchangeItems override, so only the selection
// is left to handle here, and without a window there is none to move.
void TClListBoxStrings::Exchange(int32_t Index1, int32_t Index2) {
    TClWideStringList::Exchange(Index1, Index2);
    if (!FListBox->HandleAllocated()) return;
    Classes::WithUpdate(*this, [&] {
        // The window keeps its selection by position, so it has to be moved to stay with the item:
        // with row 2 selected, Exchange(2, 5) selects row 5. The index is read once and only one
        // branch runs, so the second test cannot undo the first.
        const int32_t itemIndex = FListBox->GetItemIndex();
        if (itemIndex == Index1)
            FListBox->SetItemIndex(Index2);
        else if (itemIndex == Index2)
            FListBox->SetItemIndex(Index1);
    });
}

void TClListBoxStrings::ExchangeItems(int32_t Index1, int32_t Index2) {
    TClWideStringList::ExchangeItems(Index1, Index2);
    FListBox->RowsExchanged(Index1, Index2);
}

void TClListBoxStrings::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    // The base moves by deleting and inserting: the row's data is carried across.
    const int32_t image = FListBox->GetImageIndex(CurIndex);
    const TCheckBoxState state = FListBox->GetState(CurIndex);
    // Moving a checked row 0 to 3 makes RowDeleted(0) drop its state and RowInserted(3) leave a
    // default one; the two calls below then write the saved values back at row 3.
    Classes::WithUpdate(*this, [&] { TClWideStringList::Move(CurIndex, NewIndex); });
    FListBox->SetImageIndex(NewIndex, image);
    FListBox->SetState(NewIndex, state);
}

// While the store is updating, WM_SETREDRAW keeps the window from painting each row change.
// Switching it on again does not draw what was missed, hence the Refresh at the end.
void TClListBoxStrings::SetUpdateState(bool Updating) {
    TClWideStringList::SetUpdateState(Updating);
    if (!FListBox->HandleAllocated()) return;
    Windows::SendMessage(FListBox->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
    if (!Updating) FListBox->Refresh();
}

// Expects a window without rows and gives it one per stored item, so three items insert rows 0, 1
// and 2. It calls the box's InsertRow directly: the items and their row data already exist, and
// going through Add or RowInserted would duplicate or shift them. The first refused row ends the
// loop with an exception.
void TClListBoxStrings::ResetBox() {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (FListBox->InsertRow(i) < 0) throw EOutOfResources("Unable to insert a line");
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClListBox::ClassTypeInfo() {
    using P = TClListBox;
    // The declared defaults are the values a new list box holds (also AllowGrayed, which forms have
    // always stored when False).
    static const TClassInfo info("TClListBox", &TWinControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, AllowGrayed).SetDefault(0),
                                  KELVOR_PROPERTY(P, BorderStyle).SetDefault(bsSingle),
                                  KELVOR_PROPERTY(P, Columns).SetDefault(0),
                                  KELVOR_PROPERTY(P, ExtendedSelect).SetDefault(1),
                                  KELVOR_PROPERTY(P, IntegralHeight).SetDefault(0),
                                  KELVOR_PROPERTY(P, ItemHeight),
                                  KELVOR_PROPERTY(P, MultiSelect).SetDefault(0),
                                  KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, Sorted).SetDefault(0),
                                  KELVOR_PROPERTY(P, TabWidth).SetDefault(0),
                                  KELVOR_PROPERTY(P, ItemIndex).SetStored(false),
                                  KELVOR_PROPERTY(P, Items),
                                  KELVOR_PROPERTY(P, TopIndex).SetStored(&P::TopIndexStored),
                                  KELVOR_PROPERTY(P, ShowCheckBox).SetDefault(0),
                                  KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
                                  TypInfo::Property("Background", &P::GetBackgroundBitmap, &P::SetBackground),
                                  KELVOR_PROPERTY(P, BorderSides),
                                  KELVOR_PROPERTY(P, Flat).SetDefault(0),
                                  KELVOR_PROPERTY(P, FlatFocusedScrollBars).SetDefault(0),
                                  KELVOR_PROPERTY(P, HorizontalScroll).SetDefault(0),
                                  KELVOR_PROPERTY(P, Images),
                                  KELVOR_PROPERTY(P, ImageForm),
                                  KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
                                  KELVOR_PROPERTY(P, InvertSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, SelectedColor).SetDefault(clHighlight),
                                  KELVOR_PROPERTY(P, SelectedFont),
                                  KELVOR_PROPERTY(P, ShowLineHint).SetDefault(0),
                                  KELVOR_PROPERTY(P, Transparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, TransparentSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseSelectedFont).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
                                  KELVOR_PROPERTY(P, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(P, Style).SetDefault(lbStandard),
                                  TypInfo::Property("Hint", &P::GetHint, &P::SetHint)},
                                 TypInfo::ComponentFactory<TClListBox>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool ClListBoxRegistered = [] {
    // Runs once during static initialisation, so the class can be found by name when a form is
    // loaded. ClassTypeInfo keeps its table in a function-local static, so this call builds it on
    // demand and does not depend on the order in which other statics are initialised.
    Classes::RegisterClasses({&TClListBox::ClassTypeInfo()});
    return true;
}();

} // namespace
