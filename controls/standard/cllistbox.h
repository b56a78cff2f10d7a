// The control library's Unicode list box: a "LISTBOX" window that is always owner-drawn and holds only
// empty rows, while the item texts (UTF-16) and their objects live in a wide string store,
// TClListBoxStrings. The box draws every row itself: selection colours or a selected font, an optional
// image and an optional three-state check box per row, a tiled bitmap, the parent or an image form's
// picture behind the rows. It shows a line hint for rows too wide for the box, keeps the horizontal
// extent equal to the widest row and paints flat or themed borders. TClListBox publishes it.
//
// Each row's check state and image index belong to the row's item: inserting, deleting, moving,
// exchanging or sorting items carries them along.
//
//     auto* list = new TClListBox(Form);
//     list->SetParent(Form);
//     list->SetShowCheckBox(true);
//     list->GetItems()->Add(u"first");
//     list->SetState(0, cbChecked);
//
// The unit's sources split by concern: cllistbox.cpp (construction, properties, the store),
// cllistbox_window.cpp (window creation, the window's messages, row data, extents), cllistbox_paint.cpp
// (rows, backgrounds, borders) and cllistbox_input.cpp (mouse, focus, scrolling, line hints).
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/clunicodestrings.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/uxtheme.h"
#include "platform/gui/winctrls.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class TCustomClImageForm;

namespace Cllistbox {
// Posted to the box to free a line-hint window once the window's own hide message has returned.
constexpr UINT CM_RELEASELINEHINT = CM_BASE + 0x200;

// A list box's own paint (WM_PAINT without a DC) as one paint: the window draws its rows (Inherited),
// then an empty list (Empty true) shows its background over the client area (Background, on the paint's
// DC) and a flat frame (Frame, when given) goes over the standard bars, which the window draws whenever
// its rows move them. A copy (a DC in the message) is the window's rows alone.
void PaintRows(TWinControl* Box, TWMPaint& Message, const std::function<void()>& Inherited, bool Empty,
               const std::function<void(HDC DC)>& Background, const std::function<void()>& Frame);
// Runs Draw with DC clipped to Clip; the DC's state is restored after.
void DrawClipped(HDC DC, const TRect& Clip, const std::function<void()>& Draw);
// A row of a list box over an image form's picture: Origin is the box's client origin in the client
// coordinates of the control the picture is laid out on, FormClient that control's client size. Parts of
// the row past that control show the canvas's brush.
void PaintImageFormRow(TCanvas* Canvas, TCustomClImageForm* Form, const TRect& Rect, TPoint Origin,
                       TSize FormClient);
// The client size of the control an image form's picture is laid out on (none without a form or that
// control), and P from the screen to that control's client coordinates (P as it is without them).
TSize ImageFormClientSize(TCustomClImageForm* Form);
TPoint ImageFormScreenToClient(TCustomClImageForm* Form, TPoint P);
} // namespace Cllistbox

class TImgFormChangeLink;
class TChangeLink;
class TCustomImageList;
class TImageList;
class TTimer;
class TCustomClListBox;

// A line hint: the row it is pending or shown for (-1: none) and its windows.
struct TClListBoxLineHint {
    int32_t Row = -1;
    THintWindow* Window = nullptr;         // owned
    THintWindow* ReleasedWindow = nullptr; // hidden, freed once its own hide message has returned
    bool operator==(const TClListBoxLineHint&) const = default;
};

// The line hint of the library's list boxes: the whole text of a row too wide for its box, shown in a
// hint window over the row once the pointer has rested on it for the application's hint pause, and
// hidden after the hint hide pause. The box hands it its mouse moves and the posted release message,
// and tells it what differs between boxes.
class TClLineHint {
public:
    struct TBox {
        TWinControl* Control = nullptr;
        // The row at a client point as a click finds it (-1: none), and the number of rows.
        std::function<int32_t(TPoint P)> RowAt;
        std::function<int32_t()> RowCount;
        // The row's text fits the box: it needs no hint.
        std::function<bool(int32_t Row)> Fits;
        // A new hint window, shown over the row (the line hint owns it from then on).
        std::function<THintWindow*(int32_t Row)> Show;
        // Posted to the box to free a hidden hint window; the box answers it with Release.
        UINT ReleaseMessage = 0;
        // A cancelled hint keeps its timer for the next one.
        bool KeepTimer = false;
    };

    explicit TClLineHint(TBox Box);
    ~TClLineHint();
    TClLineHint(const TClLineHint&) = delete;
    TClLineHint& operator=(const TClLineHint&) = delete;

    const TClListBoxLineHint& State() const { return FState; }
    // The pointer moved to P (client coordinates): a new row starts the hint pause again.
    void MouseMove(TPoint P);
    // Stops the timer and frees the shown hint window.
    void Cancel();
    // Frees the hidden hint window (the box's answer to ReleaseMessage).
    void Release();
    // The row is forgotten (the rows changed their kind).
    void Forget() { FState.Row = -1; }

private:
    void Tick();
    void Restart(uint32_t Interval);
    void WindowMessage(THintWindow* Hint, TMessage& Message);

    TBox FBox;
    TClListBoxLineHint FState;
    std::unique_ptr<TTimer> FTimer;
    // The window methods of the shown and the hidden window, given back before they are freed.
    TWndMethod FSavedProc;
    TWndMethod FReleasedProc;
};

// The window code both of the library's list boxes run (TCustomClListBox and TClAdvancedListBox each
// hold one and hand it their messages): the horizontal extent kept equal to the widest row while
// HorizontalScroll, the border's setters, the border that follows the focus and the mouse, the scroll
// thumbs' tracking and the mouse moves that start line hints. Parts are the box's parts: its options
// have Border, HorizontalScroll, ShowLineHint and UseXPThemes, its state Theme, MouseOver, HTracking,
// VTracking and WidestRow. Every change goes through them, named as the box's; what only the frame
// shows changes with pcFrame, the one route that draws the frame again.
template <typename TParts> class TClListWindow {
public:
    struct TBox {
        TWinControl* Control = nullptr;
        TParts* Parts = nullptr;
        TClLineHint* LineHint = nullptr;
        // Below the box's own handling: its base class's window procedure (Default) and the inherited
        // handler of a message (Inherited).
        std::function<void(TMessage&)> Default;
        std::function<void(TMessage&)> Inherited;
        // The number of rows, and the width of a row's text as it is drawn (the box's GetItemWidth).
        std::function<int32_t()> RowCount;
        std::function<int32_t(int32_t Row)> ItemWidth;
        // The width of a row that is about to leave the window (-1: no such row).
        std::function<int32_t(int32_t Row)> DeletingWidth;
        // The box's canvas takes the box's font again.
        std::function<void()> FontChanged;
        // The box's ResetHorizontalExtent and SetHorizontalExtent (a subclass may override them).
        std::function<void()> ResetExtent;
        std::function<void()> SetExtent;
        // What else the box shows differently while active (none: the border alone).
        std::function<void()> ActivityShown;
        // The box's item index, -1 for none.
        std::function<int32_t()> ItemIndex;
    };

    explicit TClListWindow(TBox Box) : FBox(std::move(Box)) {}
    TClListWindow(const TClListWindow&) = delete;
    TClListWindow& operator=(const TClListWindow&) = delete;

    // True while the box has the focus or the mouse is over it.
    bool IsActive() const { return Clflatborder::IsActive(FBox.Control, GetBoxParts().State().MouseOver); }
    bool IsThemeApplied() const {
        return GetBoxParts().Options().UseXPThemes && GetBoxParts().State().Theme != nullptr;
    }

    // ---- The theme ----
    // The window's theme data for Classes ("EDIT", "BUTTON"), and its release.
    void CreateThemeHandle(const WideString& Classes) {
        FBox.Parts->Set(KELVOR_PART(State.Theme),
                        Cluxtheme::OpenControlTheme(FBox.Control->GetHandle(), Classes.c_str(), true),
                        "CreateThemeHandle", pcNone);
    }
    void FreeThemeHandle() {
        FBox.Parts->Mutate("FreeThemeHandle", pcNone,
                           [&](auto& Parts) { Cluxtheme::CloseControlTheme(Parts.State.Theme); });
    }

    // ---- The extent ----
    // The box's window procedure after what the box handles itself: while HorizontalScroll the extent
    // follows the rows added, deleted and cleared, and the font.
    void WndProc(TMessage& Message) {
        if (!GetBoxParts().Options().HorizontalScroll) {
            FBox.Default(Message);
            return;
        }
        switch (Message.Msg) {
        case WM_SETFONT:
            FBox.Default(Message);
            FBox.FontChanged();
            FBox.ResetExtent();
            return;
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            FBox.Default(Message);
            if (Message.Result >= 0) {
                const int32_t widest = std::max(GetBoxParts().State().WidestRow,
                                                FBox.ItemWidth(static_cast<int32_t>(Message.Result)));
                FBox.Parts->Set(KELVOR_PART(State.WidestRow), widest, "LB_ADDSTRING", pcNone);
                FBox.SetExtent();
            }
            return;
        case LB_DELETESTRING: {
            // The row is measured while the window still holds it: the widest one going takes the view
            // back to the left and the extent down to the next widest.
            const int32_t width = FBox.DeletingWidth(static_cast<int32_t>(Message.WParam));
            if (width >= 0 && width >= GetBoxParts().State().WidestRow) {
                FBox.Control->Perform(WM_HSCROLL, SB_TOP, 0);
                FBox.Default(Message);
                FBox.ResetExtent();
            } else {
                FBox.Default(Message);
            }
            return;
        }
        case LB_RESETCONTENT:
            FBox.Parts->Set(KELVOR_PART(State.WidestRow), 0, "LB_RESETCONTENT", pcNone);
            FBox.SetExtent();
            FBox.Control->Perform(WM_HSCROLL, SB_TOP, 0);
            FBox.Default(Message);
            return;
        default:
            FBox.Default(Message);
        }
    }
    // The extent measured again from every row.
    void ResetHorizontalExtent() {
        int32_t widest = 0;
        for (int32_t i = 0; i < FBox.RowCount(); ++i)
            widest = std::max(widest, FBox.ItemWidth(i));
        FBox.Parts->Set(KELVOR_PART(State.WidestRow), widest, "ResetHorizontalExtent", pcNone);
        FBox.SetExtent();
    }
    // The window takes the widest row's width as its extent.
    void SetHorizontalExtent() {
        if (FBox.Control->HandleAllocated())
            Windows::SendMessage(FBox.Control->GetHandle(), LB_SETHORIZONTALEXTENT,
                                 static_cast<WPARAM>(GetBoxParts().State().WidestRow), 0);
    }

    // ---- The border's setters ----
    void SetActiveBorderType(TClFlatBorderType Value) {
        FBox.Parts->Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType",
                        IsActive() ? pcFrame : pcNone);
    }
    void SetInactiveBorderType(TClFlatBorderType Value) {
        FBox.Parts->Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType",
                        IsActive() ? pcNone : pcFrame);
    }
    // True when the line in force changed colour (the frame is drawn again).
    bool SetLineBorderColor(bool Active, TColor Value) {
        const bool shown = GetBoxParts().Options().Border.Flat && IsActive() == Active;
        auto line = [&](auto& p) -> auto& {
            return Active ? p.Options.Border.LineBorderActiveColor : p.Options.Border.LineBorderInactiveColor;
        };
        return FBox.Parts->Set(line, Value,
                               Active ? "SetLineBorderActiveColor" : "SetLineBorderInactiveColor",
                               shown ? pcFrame : pcNone) &&
               shown;
    }
    void SetBorderSides(TClBorderSides Value) {
        if (FBox.Parts->Set(KELVOR_PART(Options.Border.BorderSides), Value, "SetBorderSides", pcNone))
            FBox.Control->RecreateWnd();
    }
    void SetFlat(bool Value) {
        if (FBox.Parts->Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", pcNone))
            FBox.Control->RecreateWnd();
    }
    void SetFlatFocusedScrollBars(bool Value) {
        // The bars' look changes while the border is active: focused, or under the mouse.
        FBox.Parts->Set(KELVOR_PART(Options.Border.FlatFocusedScrollBars), Value, "SetFlatFocusedScrollBars",
                        IsActive() ? pcFrame : pcNone);
    }
    void SetHorizontalScroll(bool Value) {
        if (FBox.Parts->Set(KELVOR_PART(Options.HorizontalScroll), Value, "SetHorizontalScroll", pcNone))
            FBox.Control->RecreateWnd();
    }
    void SetShowLineHint(bool Value) {
        FBox.Parts->Set(KELVOR_PART(Options.ShowLineHint), Value, "SetShowLineHint", pcNone);
    }
    // The selection's look shows while a row is selected.
    void SetTransparentSelection(bool Value) {
        const bool seen = FBox.Control->HandleAllocated() && RowSelected();
        FBox.Parts->Set(KELVOR_PART(Options.TransparentSelection), Value, "SetTransparentSelection",
                        seen ? pcPaint : pcNone);
    }

    // ---- Focus, the mouse and the thumbs: the border follows ----
    void MouseEnter(TMessage& Message) { MouseOver(Message, true, "CMMouseEnter"); }
    void MouseLeave(TMessage& Message) { MouseOver(Message, false, "CMMouseLeave"); }
    void SetFocus(TMessage& Message) {
        FBox.Inherited(Message);
        ActivityChanged(!GetBoxParts().State().MouseOver);
    }
    void KillFocus(TMessage& Message) {
        FBox.Inherited(Message);
        if (FBox.Control->HandleAllocated()) ActivityChanged(!GetBoxParts().State().MouseOver);
    }
    void HScroll(TWMScroll& Message) { TrackThumb(Message, true); }
    void VScroll(TWMScroll& Message) { TrackThumb(Message, false); }
    void NCMouseMove(TMessage& Message) {
        FBox.Inherited(Message);
        if (Tracking()) TrackedBorderChanged();
    }
    void MouseMove(TWMMouse& Message) {
        FBox.Inherited(Message.Message);
        if (Tracking()) TrackedBorderChanged();
        if (GetBoxParts().Options().ShowLineHint)
            FBox.LineHint->MouseMove(TPoint{Message.XPos(), Message.YPos()});
    }
    // The parent's font: the selected font takes it too (with the selection's text colour), without its
    // change handler, which would clear ParentFont.
    void ParentFontChanged(TMessage& Message, TFont* SelectedFont) {
        FBox.Inherited(Message);
        if (!FBox.Control->GetParentFont()) return;
        TFont* source =
            Message.WParam != 0 ? reinterpret_cast<TFont*>(Message.LParam) : FBox.Control->GetFont();
        if (source == nullptr) return;
        TNotifyEvent handler = SelectedFont->GetOnChange();
        SelectedFont->SetOnChange(nullptr);
        SelectedFont->Assign(source);
        SelectedFont->SetColor(clHighlightText);
        SelectedFont->SetOnChange(std::move(handler));
    }

private:
    const TParts& GetBoxParts() const { return *FBox.Parts; }
    bool RowSelected() const { return FBox.ItemIndex() != -1; }
    bool Tracking() const { return GetBoxParts().State().HTracking || GetBoxParts().State().VTracking; }

    void MouseOver(TMessage& Message, bool Over, const char* What) {
        FBox.Inherited(Message);
        FBox.Parts->Set(KELVOR_PART(State.MouseOver), Over, What, pcNone);
        ActivityChanged(!FBox.Control->HandleAllocated() || !FBox.Control->Focused());
    }
    // After the focus or the mouse came or went: the border follows. BorderChanges tells whether the
    // border's look changes (it does not while the other reason stays).
    void ActivityChanged(bool BorderChanges) {
        if (!FBox.Control->HandleAllocated()) return;
        if (IsThemeApplied() || (GetBoxParts().Options().Border.Flat && BorderChanges))
            FBox.Parts->Changed("ActivityChanged", pcFrame);
        if (FBox.ActivityShown) FBox.ActivityShown();
    }
    // A scroll message: the thumb's tracking flag, then the flat bars follow.
    void TrackThumb(TWMScroll& Message, bool Horizontal) {
        auto tracking = [&](auto& p) -> auto& {
            return Horizontal ? p.State.HTracking : p.State.VTracking;
        };
        if (Message.ScrollCode() == SB_THUMBTRACK)
            FBox.Parts->Set(tracking, true, "TrackThumb", pcNone);
        else if (Message.ScrollCode() == SB_THUMBPOSITION)
            FBox.Parts->Set(tracking, false, "TrackThumb", pcNone);
        FBox.Inherited(Message.Message);
        TrackedBorderChanged();
    }
    // The window drew its standard bars anew: the flat ones, in the thumbs' tracking state, go over them
    // with the next paint.
    void TrackedBorderChanged() {
        const TClFlatBorderOptions& border = GetBoxParts().Options().Border;
        if (border.Flat &&
            ((!GetBoxParts().State().MouseOver && !FBox.Control->Focused()) || border.FlatFocusedScrollBars))
            FBox.Parts->Changed("TrackedBorderChanged", pcFrame);
    }

    TBox FBox;
};

// Replaces the default text drawing of a row.
using TDrawTextEvent = std::function<void(TCanvas* ACanvas, int32_t Index, TRect& Rect, int32_t Flags)>;
using TIntArray = std::vector<int32_t>;

// The item store of a list box: the wide string list plus the window's empty rows, kept equal in
// number, and the rows' check states and image indexes, which move with their items.
class TClListBoxStrings : public TClWideStringList {
public:
    explicit TClListBoxStrings(TCustomClListBox* ListBox) : FListBox(ListBox) {}
    AnsiString ClassName() const override { return "TClListBoxStrings"; }

    // Raise EOutOfResources "Unable to insert a line" when the window refuses the row (the store keeps
    // the item).
    int32_t Add(const WideString& S) override;
    void Insert(int32_t Index, const WideString& S) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    // Swaps the items; the selected row follows its item.
    void Exchange(int32_t Index1, int32_t Index2) override;
    void Move(int32_t CurIndex, int32_t NewIndex) override;
    // Inserts Count empty rows into a new window.
    void ResetBox();
    TCustomClListBox* GetListBox() const { return FListBox; }

protected:
    void SetUpdateState(bool Updating) override;
    // Swaps the rows' check states and image indexes with the items (exchanging and sorting).
    void ExchangeItems(int32_t Index1, int32_t Index2) override;

private:
    void InsertRow(int32_t Index);
    TCustomClListBox* FListBox;
};

// The hint window of line hints (a class of its own so that they can be told apart).
class TClListBoxHintWindow : public TClHintWindow {
public:
    using TClHintWindow::TClHintWindow;
    AnsiString ClassName() const override { return "TClListBoxHintWindow"; }
};

// What the published properties choose.
struct TClListBoxOptions {
    TBorderStyle BorderStyle = bsSingle;
    int32_t Columns = 0;
    bool ExtendedSelect = true;
    bool IntegralHeight = false;
    int32_t ItemHeight = 16; // the stored row height (read while no window exists)
    bool MultiSelect = false;
    bool Sorted = false;
    int32_t TabWidth = 0;
    TClFlatBorderOptions Border;
    bool HorizontalScroll = false;
    bool InvertSelection = false;
    TColor SelectedColor = clHighlight;
    bool ShowLineHint = false;
    bool Transparent = false;
    bool TransparentSelection = false;
    bool UseBackground = false;
    bool UseXPThemes = true;
    bool ShowCheckBox = false;
    bool AllowGrayed = false;
    TListBoxStyle Style = lbStandard;
    bool UseSelectedFont = false;
    TColor SelectedFontColor = clHighlightText;
    TCustomImageList* Images = nullptr;
    // The shared background provider (not owned).
    TCustomClImageForm* ImageForm = nullptr;
    // The Unicode hint; the framework's ANSI hint holds its packed form.
    WideString Hint;
    bool operator==(const TClListBoxOptions&) const = default;
};

// The rows' check states and image indexes by row position, moved with the items by the store and
// grown on demand.
struct TClListBoxRows {
    TIntArray ImageIndexes;
    std::vector<TCheckBoxState> CheckStates;
    bool operator==(const TClListBoxRows&) const = default;
};

// What the box knows of its window while it runs, and its rows' data. Painting reads it.
struct TClListBoxState {
    HTHEME Theme = nullptr;
    bool MouseOver = false;     // between CM_MOUSEENTER and CM_MOUSELEAVE
    bool VTracking = false;     // the vertical thumb is dragged
    bool HTracking = false;     // the horizontal thumb is dragged
    int32_t WidestRow = 0;      // the horizontal extent while HorizontalScroll
    int32_t FontTextHeight = 0; // the text height of the font the rows last followed
    int32_t DeletingWidth = -1; // the width of the row being deleted, measured before its item went
    TClListBoxRows Rows;
    bool operator==(const TClListBoxState&) const = default;
};

// The box's events (the published OnX properties).
struct TClListBoxEvents {
    TEventSlot<TDrawTextEvent> OnDrawText;
    TEventSlot<TDrawItemEvent> OnDrawItem;
    TEventSlot<TMeasureItemEvent> OnMeasureItem;
    bool operator==(const TClListBoxEvents&) const = default;
};

// The window places the rows: the box has nothing to lay out.
using TClListBoxParts = TControlParts<TClListBoxOptions, TClListBoxState, TNoPart, TClListBoxEvents>;

class TCustomClListBox : public TWinControl {
    KELVOR_MESSAGES(TCustomClListBox, TWinControl)

public:
    explicit TCustomClListBox(TComponent* AOwner);
    ~TCustomClListBox() override;
    AnsiString ClassName() const override { return "TCustomClListBox"; }

    // ---- Items and selection ----
    TClWideStrings* GetItems() const;
    TClListBoxStrings* GetStrings() const { return FItems.get(); }
    void SetItems(TClWideStrings* Value);
    // The caret row with MultiSelect, else the selected row; -1 for none.
    int32_t GetItemIndex();
    void SetItemIndex(int32_t Value);
    // Raise EListError "List index out of bounds (%d)" for a row the window does not have.
    bool GetSelected(int32_t Index);
    void SetSelected(int32_t Index, bool Value);
    int32_t GetSelCount();
    int32_t GetTopIndex();
    void SetTopIndex(int32_t Value);
    // A form stores TopIndex only when it is above 0.
    bool TopIndexStored() const;
    // The row at a client point: -1 outside the client area; below the last row, the row count when
    // not Existing, -1 when Existing.
    int32_t ItemAtPos(TPoint P, bool Existing);
    // The row's rectangle; for the row count, the rectangle just below the last row.
    TRect ItemRect(int32_t Index);
    void Clear();

    // ---- Row data (kept with the items) ----
    TCheckBoxState GetState(int32_t Index);
    void SetState(int32_t Index, TCheckBoxState Value);
    int32_t GetImageIndex(int32_t Index);
    void SetImageIndex(int32_t Index, int32_t Value);
    const TIntArray& GetImageIndexes() const { return FParts.State().Rows.ImageIndexes; }
    const std::vector<TCheckBoxState>& GetCheckStates() const { return FParts.State().Rows.CheckStates; }

    // ---- What the item store tells the box: its items moved, the rows' data and the window follow ----
    void RowInserted(int32_t Index);
    void RowDeleted(int32_t Index);
    void RowsExchanged(int32_t Index1, int32_t Index2);
    void RowsCleared();
    // Inserts an empty row into the window; its index, or negative when the window refused it.
    int32_t InsertRow(int32_t Index);
    // Deletes the window's row Index after the store dropped its item; Width is the width the row's text
    // had (-1: not measured), so that the horizontal extent shrinks when the widest row goes.
    void DeleteRow(int32_t Index, int32_t Width);

    // ---- Properties ----
    bool GetAllowGrayed() const { return FParts.Options().AllowGrayed; }
    void SetAllowGrayed(bool Value);
    TBorderStyle GetBorderStyle() const { return FParts.Options().BorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int32_t GetColumns() const { return FParts.Options().Columns; }
    void SetColumns(int32_t Value);
    bool GetExtendedSelect() const { return FParts.Options().ExtendedSelect; }
    void SetExtendedSelect(bool Value);
    bool GetIntegralHeight() const { return FParts.Options().IntegralHeight; }
    void SetIntegralHeight(bool Value);
    // Row 0's height from the window when one exists, else the stored value.
    int32_t GetItemHeight();
    void SetItemHeight(int32_t Value);
    bool GetMultiSelect() const { return FParts.Options().MultiSelect; }
    void SetMultiSelect(bool Value);
    bool GetSorted() const { return FParts.Options().Sorted; }
    void SetSorted(bool Value);
    int32_t GetTabWidth() const { return FParts.Options().TabWidth; }
    void SetTabWidth(int32_t Value);
    bool GetShowCheckBox() const { return FParts.Options().ShowCheckBox; }
    void SetShowCheckBox(bool Value);
    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    // The tile picture (copied in); all drawing reads it through GetBackground.
    TBitmap* GetBackgroundBitmap() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    void SetFlat(bool Value);
    bool GetFlatFocusedScrollBars() const { return FParts.Options().Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value);
    bool GetHorizontalScroll() const { return FParts.Options().HorizontalScroll; }
    void SetHorizontalScroll(bool Value);
    TCustomImageList* GetImages() const { return FParts.Options().Images; }
    void SetImages(TCustomImageList* Value);
    TCustomClImageForm* GetImageForm() const { return FParts.Options().ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    bool GetInvertSelection() const { return FParts.Options().InvertSelection; }
    void SetInvertSelection(bool Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    TColor GetSelectedColor() const { return FParts.Options().SelectedColor; }
    void SetSelectedColor(TColor Value);
    TFont* GetSelectedFont() const { return FSelectedFont.get(); }
    void SetSelectedFont(TFont* Value);
    TColor GetSelectedFontColor() const { return FParts.Options().SelectedFontColor; }
    void SetSelectedFontColor(TColor Value);
    bool GetShowLineHint() const { return FParts.Options().ShowLineHint; }
    void SetShowLineHint(bool Value);
    bool GetTransparent() const { return FParts.Options().Transparent; }
    void SetTransparent(bool Value);
    bool GetTransparentSelection() const { return FParts.Options().TransparentSelection; }
    void SetTransparentSelection(bool Value);
    bool GetUseBackground() const { return FParts.Options().UseBackground; }
    void SetUseBackground(bool Value);
    bool GetUseSelectedFont() const { return FParts.Options().UseSelectedFont; }
    void SetUseSelectedFont(bool Value);
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    TListBoxStyle GetStyle() const { return FParts.Options().Style; }
    void SetStyle(TListBoxStyle Value);
    // The Unicode hint; the framework's ANSI hint holds its packed form.
    const WideString& GetHint() const { return FParts.Options().Hint; }
    void SetHint(const WideString& Value);
    TCanvas* GetCanvas() const;

    const TDrawTextEvent& GetOnDrawText() const { return FParts.Events().OnDrawText.Get(); }
    void SetOnDrawText(TDrawTextEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDrawText), std::move(Value), "SetOnDrawText");
    }
    const TDrawItemEvent& GetOnDrawItem() const { return FParts.Events().OnDrawItem.Get(); }
    void SetOnDrawItem(TDrawItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDrawItem), std::move(Value), "SetOnDrawItem");
    }
    const TMeasureItemEvent& GetOnMeasureItem() const { return FParts.Events().OnMeasureItem.Get(); }
    void SetOnMeasureItem(TMeasureItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMeasureItem), std::move(Value), "SetOnMeasureItem");
    }

    // ---- State (read by painting, tests and subclasses) ----
    const TClListBoxParts& GetParts() const { return FParts; }
    const TClListBoxOptions& GetOptions() const { return FParts.Options(); }
    const TClListBoxState& GetBoxState() const { return FParts.State(); }
    const TClListBoxRows& GetRows() const { return FParts.State().Rows; }
    const TClListBoxLineHint& GetLineHint() const { return FLineHint.State(); }
    int32_t GetLineHintRow() const { return FLineHint.State().Row; }
    TClHintWindow* GetLineHintWindow() const { return static_cast<TClHintWindow*>(FLineHint.State().Window); }
    // True while the box has the focus or the mouse is over it.
    bool IsActive();
    WideString GetThemedClassName() const { return u"BUTTON"; }
    bool IsThemeApplied() const { return FListWindow.IsThemeApplied(); }
    // The same as ResetHorizontalExtent, not overridable.
    void ResetHorizontalExtent1();

    // ---- Drawing ----
    void CancelLineHint();
    // The flat border and flat scroll bars on DC, a DC of the box's whole window; nothing with a theme
    // (the themed frame is WM_NCPAINT's) or without a DC. Only painting calls it.
    void DrawFlatBorder(HDC DC, bool HDragging, bool VDragging);
    // The flat frame of a row's check box.
    void DrawFlatFrame(TCanvas* Canvas, const TRect& R);
    // The tiled picture over R from the client origin.
    void DrawBackground(HDC DC, const TRect& R);
    void DrawBackgroundEx(HDC DC, const TRect& R, const TRect& ClipRect);
    // The parent's background and graphic controls under the box.
    void DrawParentControl(HDC DC);
    void DrawParentControlEx(HDC DC, const TRect& R);

    // ---- Overridable operations ----
    virtual void ResetHorizontalExtent();
    virtual void SetHorizontalExtent();
    virtual TBitmap* GetBackground();
    virtual TClHintWindow* CreateHintWindow();
    virtual void CreateThemeHandle();
    virtual void DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State);
    virtual void FreeThemeHandle();
    // The width of the row's text as it is drawn.
    virtual int32_t GetItemWidth(int32_t Index);
    virtual int32_t GetParentCtlHeight();
    virtual int32_t GetParentCtlWidth();
    virtual TPoint RealScreenToClient(TPoint P);
    virtual void AdjustItemHeight();
    virtual void DoDrawText(TCanvas* ACanvas, const WideString& Text, TRect& Rect, int32_t Flags);
    virtual void MeasureItem(int32_t Index, int32_t& Height);

    // ---- The window's row messages (a subclass can intercept row removal here) ----
    virtual LRESULT InternalGetItemData(int32_t Index);
    virtual void InternalSetItemData(int32_t Index, LRESULT Data);
    virtual LRESULT GetItemData(int32_t Index);
    virtual void SetItemData(int32_t Index, LRESULT Data);
    virtual void ResetContent();
    virtual void DeleteString(int32_t Index);

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;

    void CMFontChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);
    void CNCommand(TWMCommand& Message);
    void CNDrawItem(TWMDrawItem& Message);
    void CNMeasureItem(TWMMeasureItem& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMHScroll(TWMScroll& Message);
    void WMVScroll(TWMScroll& Message);
    void WMKillFocus(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMNCMouseMove(TMessage& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCPaint(TMessage& Message);
    void WMPaint(TWMPaint& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMLButtonDown(TWMMouse& Message);
    // A typed character moves to the next row whose text begins with it.
    void WMChar(TWMKey& Message);
    void WMSize(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    // Frees a hidden line-hint window once its own message has returned.
    void CMReleaseLineHint(TMessage& Message);

    TClListBoxParts FParts{this};

private:
    void BackgroundChanged(TObject* Sender);
    void ImageFormChange(TObject* Sender);
    void ImageListChange(TObject* Sender);
    void SelectedFontChanged(TObject* Sender);
    void ItemsChanged(TObject* Sender);
    void SetColumnWidth();
    // Rows are selected: the selection's look shows.
    bool SelectionShown();
    // The height of a line of text in the box's font.
    int32_t FontTextHeight();
    // Whether the box draws its own flat frame inside its own non-client area.
    bool FlatFrame() const;
    // An active image form shows its picture behind the rows.
    bool ImageFormShown() const;
    bool ShowsBackground();
    void InvalidateRow(int32_t Index);
    // The flat border as the box shows it now.
    TClFlatBorderLook BorderLook(bool HDragging, bool VDragging);
    // A row's parts (paint helpers: they read state only).
    void DrawRowBackground(const TRect& Rect);
    void DrawRowContents(int32_t Index, TRect Rect);
    // Draws the row's check box; returns its right edge.
    int DrawCheckBox(int32_t Index, const TRect& Rect);
    void PaintEmptyBackground(HDC DC);
    // The row data without growing the arrays (what painting reads).
    TCheckBoxState GetStateOf(int32_t Index) const;
    int32_t GetImageIndexOf(int32_t Index) const;
    // The check box's size (the theme's when one is applied).
    TSize CheckBoxSize();
    // The flags a row's text is drawn and measured with.
    uint32_t RowTextFlags();
    // A line hint's window for the row, shown over it.
    THintWindow* ShowLineHintWindow(int32_t Row);
    // The check boxes' flat frames follow the active border type and line colour.
    void CheckBoxesFollowActivity(const char* What);
    // Type-ahead: the row a typed character leads to after row From (-1: none), and choosing it.
    int32_t FindTypedRow(char16_t Typed, int32_t From) const;
    void SelectTypedRow(char16_t Typed);

    std::unique_ptr<TClListBoxStrings> FItems;
    std::unique_ptr<TControlCanvas> FCanvas;
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TFont> FSelectedFont;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    std::unique_ptr<TChangeLink> FImageListLink;
    TClLineHint FLineHint;
    TClListWindow<TClListBoxParts> FListWindow;
    // Expires when the box is freed: code checks it after raising an event.
    std::shared_ptr<int> FLife = std::make_shared<int>(0);
};

// The list box as forms use it: every property published.
class TClListBox : public TCustomClListBox {
    KELVOR_PUBLISHED(TClListBox)

public:
    using TCustomClListBox::TCustomClListBox;
    AnsiString ClassName() const override { return "TClListBox"; }
};
