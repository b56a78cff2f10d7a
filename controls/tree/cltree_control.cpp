// The tree control as a whole: its parts and their wiring, construction and destruction, the update
// bracket through which every change reaches the screen, the line height, loading, copying, the
// window, and what the item model asks of the tree.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/htmlrender.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/clhook.h"
#include "controls/foundation/climgfrm.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/messages.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace Cltree;

// The table is built on the first call and kept for the life of the program. It names the base
// class table as its parent, so a message not listed here is looked up there. A handler that
// replaces the base behaviour instead of adding to it, such as WMEraseBkgnd, simply does not call
// InheritedMessage.
const TMessageTable& TCustomClTree::ClassMessages() {
    static const TMessageTable t(&TClXPThemedControl::ClassMessages(),
                                 {KELVOR_ON(WM_SIZE, TCustomClTree::WMSize),
                                  KELVOR_ON(WM_SETFOCUS, TCustomClTree::WMSetFocus),
                                  KELVOR_ON(WM_KILLFOCUS, TCustomClTree::WMKillFocus),
                                  KELVOR_ON(WM_ERASEBKGND, TCustomClTree::WMEraseBkgnd),
                                  KELVOR_ON(WM_SYSCOLORCHANGE, TCustomClTree::WMSysColorChange),
                                  KELVOR_ON(WM_UPDATESBFRAME, TCustomClTree::WMUpdateSBFrame),
                                  KELVOR_ON(WM_VSCROLL, TCustomClTree::WMVScroll),
                                  KELVOR_ON(WM_HSCROLL, TCustomClTree::WMHScroll),
                                  KELVOR_ON(CM_ENABLEDCHANGED, TCustomClTree::CMEnabledChanged),
                                  KELVOR_ON(CM_FONTCHANGED, TCustomClTree::CMFontChanged),
                                  KELVOR_ON(CM_COLORCHANGED, TCustomClTree::CMColorChanged),
                                  KELVOR_ON(CM_CTL3DCHANGED, TCustomClTree::CMCtl3DChanged),
                                  KELVOR_ON(CM_MOUSEENTER, TCustomClTree::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, TCustomClTree::CMMouseLeave),
                                  KELVOR_ON(WM_MOUSEMOVE, TCustomClTree::WMMouseMove),
                                  KELVOR_ON(WM_NCCALCSIZE, TCustomClTree::WMNCCalcSize),
                                  KELVOR_ON(WM_NCHITTEST, TCustomClTree::WMNCHitTest),
                                  KELVOR_ON(WM_NCPAINT, TCustomClTree::WMNCPaint),
                                  KELVOR_ON(WM_ENABLE, TCustomClTree::WMEnable),
                                  KELVOR_ON(WM_THEMECHANGED, TCustomClTree::WMThemeChanged),
                                  KELVOR_ON(WM_WINDOWPOSCHANGED, TCustomClTree::WMWindowPosChanged),
                                  KELVOR_ON(Climgfrm::IFMRepaintChildren, TCustomClTree::IFMRepaintChildren),
                                  KELVOR_ON(Climgfrm::IFMCanPaintBkgnd, TCustomClTree::IFMCanPaintBkgnd)});
    return t;
}

// ----- Construction and destruction ------------------------------------------------------------------

TCustomClTree::TCustomClTree(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    // With no item class given, Construct takes CreateItems instead of CreateItemsExt, so the
    // collection chooses the class of its items itself.
    Construct(nullptr);
}

TCustomClTree::TCustomClTree(TComponent* AOwner, TClTreeItemClass ItemClass) : TClXPThemedControl(AOwner) {
    Construct(ItemClass);
}

// Builds the parts in dependency order: items, view, scroll bars, header, then the helpers, and
// parents them last. It runs inside the constructor, so CreateItems, CreateView and CreateHeader
// resolve to the versions of this class even if a descendant replaces them. Until FView is set,
// closing an update bracket does no end-of-bracket work, which lets the early steps change items
// and bounds without a view.
void TCustomClTree::Construct(TClTreeItemClass ItemClass) {
    // The shared button pictures are there before the first tree needs them.
    InitializeUnit();
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable,
                                  csDisplayDragImage, csReflector});
    FInplaceManager = std::make_unique<TClTreeInplaceManager>(nullptr);
    FSelectedList = std::make_unique<TClList>();
    // The items come before the view, so whatever their constructor asks of the tree meets a null
    // FView. That is one reason why the item-facing methods further down test FView before using
    // it.
    FItems.reset(ItemClass ? CreateItemsExt(ItemClass) : CreateItems());
    SetBounds(GetLeft(), GetTop(), 200, 100);

    FView = CreateView();
    FRender = std::make_unique<TClHTMLRender>();
    // The renderer knows nothing of the tree's events. It asks for a picture through this
    // callback, and Image is passed by reference so that the handler's choice gets back to the
    // renderer.
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        TriggerImageNeededEvent(Sender, Src, Image);
    });
    // The view is the child window that takes the input, while users attach their handlers to the
    // tree. Each view event is therefore forwarded to a transfer method of the tree. Arguments
    // such as Key, Accept, Handled and DragObject stay references all the way, so a change made by
    // a handler reaches the view.
    FView->SetOnClick([this](TObject* Sender) { ClickTransfer(Sender); });
    FView->SetOnDblClick([this](TObject* Sender) { DblClickTransfer(Sender); });
    FView->SetOnEnter([this](TObject* Sender) { EnterTransfer(Sender); });
    FView->SetOnExit([this](TObject* Sender) { ExitTransfer(Sender); });
    FView->SetOnKeyDown(
        [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { KeyDownTransfer(Sender, Key, Shift); });
    FView->SetOnKeyPress([this](TObject* Sender, char& Key) { KeyPressTransfer(Sender, Key); });
    FView->SetOnKeyUp(
        [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { KeyUpTransfer(Sender, Key, Shift); });
    FView->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        MouseDownTransfer(Sender, Button, Shift, X, Y);
    });
    FView->SetOnMouseMove(
        [this](TObject* Sender, TShiftState Shift, int X, int Y) { MouseMoveTransfer(Sender, Shift, X, Y); });
    FView->SetOnMouseUp([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        MouseUpTransfer(Sender, Button, Shift, X, Y);
    });
    FView->SetOnDragDrop(
        [this](TObject* Sender, TObject* Source, int X, int Y) { DropTransfer(Sender, Source, X, Y); });
    FView->SetOnDragOver([this](TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                                bool& Accept) { OverTransfer(Sender, Source, X, Y, State, Accept); });
    FView->SetOnEndDrag(
        [this](TObject* Sender, TObject* Target, int X, int Y) { DragTransfer(Sender, Target, X, Y); });
    FView->SetOnStartDrag(
        [this](TObject* Sender, TDragObject*& DragObject) { StartDragTransfer(Sender, DragObject); });
    FView->SetOnMouseWheel(
        [this](TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
            MouseWheelTransfer(Sender, Shift, WheelDelta, MousePos, Handled);
        });
    FView->SetOnMouseWheelDown([this](TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled) {
        MouseWheelDownTransfer(Sender, Shift, MousePos, Handled);
    });
    FView->SetOnMouseWheelUp([this](TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled) {
        MouseWheelUpTransfer(Sender, Shift, MousePos, Handled);
    });
    FView->SetCtl3D(false);
    FView->SetParentShowHint(true);
    FView->SetTabStop(true);
    FView->SetParentFont(true);

    // Makes one scroll bar with everything the two have in common; what differs is wired after the
    // call. The style object is returned through Styles and keeps a pointer to the bar, so it has
    // to be destroyed before the bar, as the destructor does.
    auto makeBar = [this](TScrollBarKind Kind, std::unique_ptr<TClScrollBarStyles>& Styles) {
        auto* bar = new TClScrollBar(this);
        bar->SetOwnedByControl(true);
        bar->SetNoScrollMessages(true);
        Styles = std::make_unique<TClScrollBarStyles>(bar, this);
        Styles->SetOnChange([this](TObject* Sender) { SBChanged(Sender); });
        bar->SetParentFont(true);
        bar->SetTabStop(false);
        bar->SetCtl3D(false);
        bar->SetKind(Kind);
        // Only the thickness is set here, from the system metrics: the height of a horizontal bar
        // or the width of a vertical one. The length depends on the size of the tree and is not
        // known yet.
        if (Kind == sbHorizontal)
            bar->SetHeight(Windows::GetSystemMetrics(SM_CYVTHUMB));
        else
            bar->SetWidth(Windows::GetSystemMetrics(SM_CXHTHUMB));
        bar->SetVisible(false);
        bar->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
            ScrollBarMouseDown(Sender, Button, Shift, X, Y);
        });
        bar->SetAltDisablingArrows(true);
        bar->SetIsHTML(true);
        return bar;
    };
    FHScrollBar = makeBar(sbHorizontal, FHorzScrollBarStyles);
    // Scrolling goes straight to the view, without a transfer method of the tree in between. Pos
    // and DoChange are references, so the view can correct the position or refuse the move.
    FHScrollBar->SetOnScroll([this](TObject* Sender, TClScrollCode Code, int32_t& Pos, bool& DoChange) {
        FView->OnHScroll(Sender, Code, Pos, DoChange);
    });
    FHScrollBar->SetOnDrawPart([this](TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                      bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
        HorzScrollDrawPartTransfer(Sender, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
    });
    FHScrollBar->SetOnScrollHintNeeded([this](TObject* Sender, int32_t TrackPosition, WideString& Hint) {
        HorzScrollHintNeededTransfer(Sender, TrackPosition, Hint);
    });
    FVScrollBar = makeBar(sbVertical, FVertScrollBarStyles);
    FVScrollBar->SetShowTrackHint(true);
    FVScrollBar->SetOnScroll([this](TObject* Sender, TClScrollCode Code, int32_t& Pos, bool& DoChange) {
        FView->OnVScroll(Sender, Code, Pos, DoChange);
    });
    FVScrollBar->SetOnDrawPart([this](TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                      bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
        VertScrollDrawPartTransfer(Sender, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
    });
    FVScrollBar->SetOnScrollHintNeeded([this](TObject* Sender, int32_t TrackPosition, WideString& Hint) {
        VertScrollHintNeededHandler(Sender, TrackPosition, Hint);
    });

    FHeader = CreateHeader();
    FHeader->SetTabStop(false);
    FHeader->SetTracking(FParts.Options().Columns.HeaderHotTrack);
    FHeader->SetAlign(alNone);
    FHeader->SetVisible(false);
    FHeader->SetAllowDrag(false);
    FHeader->SetMultiSort(true);
    // A first copy of the tree font. Loaded decides again between the tree font and FHeaderFont
    // once HeaderUseTreeFont has its loaded value, and CMFontChanged repeats the copy while that
    // option is on.
    FHeader->GetFont()->Assign(GetFont());
    FHeader->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        DoHeaderMouseDown(Sender, Button, Shift, X, Y);
    });
    // The tree follows its header (cltree_header.cpp).
    FHeader->SetOnSectionResize(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderSectionResize(Sender, Section); });
    FHeader->SetOnSectionCreate(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderSectionCreate(Sender, Section); });
    FHeader->SetOnSectionDelete(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderSectionDelete(Sender, Section); });
    FHeader->SetOnSectionGone([this](TObject*, TClHeaderSection* Section) { HeaderSectionGone(Section); });
    FHeader->SetOnHeaderLookup([this](TObject* Sender, TClHeaderSection* Section, AnsiString& Text) {
        OnHeaderSectionLookup(Sender, Section, Text);
    });
    FHeader->SetOnHeaderLookupDone(
        [this](TObject* Sender, TClHeaderSection* Section, const AnsiString& Text, bool Accepted) {
            OnHeaderSectionLookupDone(Sender, Section, Text, Accepted);
        });
    FHeader->SetOnResize([this](TObject* Sender) { HeaderResizeHandler(Sender); });
    FHeader->SetOnSectionClick(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderSectionClick(Sender, Section); });
    FHeader->SetOnSectionExpand(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderExpand(Sender, Section); });
    FHeader->SetOnSectionCollapse(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderCollapse(Sender, Section); });
    FHeader->SetOnFilterCall(
        [this](TObject* Sender, TClHeaderSection* Section) { SectionFilterCallTransfer(Sender, Section); });
    FHeader->SetOnSectionDraw([this](TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section,
                                     const TRect& R,
                                     bool Pressed) { DoHeaderDraw(Sender, Canvas, Section, R, Pressed); });
    FHeader->SetOnSectionMove(
        [this](TObject* Sender, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
            OnHeaderSectionMove(Sender, Section, OldPos, NewPos);
        });
    FHeader->SetOnSectionShowHide(
        [this](TObject* Sender, TClHeaderSection* Section) { OnHeaderSectionVisChange(Sender, Section); });
    FHeader->SetOnSectionChange(
        [this](TObject* Sender, TClHeaderSection* Section, TSectionChangeMode Change) {
            OnHeaderSectionChange(Sender, Section, Change);
        });
    FHeader->SetOnSectionAutoSize([this](TObject* Sender, TClHeaderSection* Section) {
        HeaderSectionAutoSizeHandler(Sender, Section);
    });

    // The rows are divided by the line height, so it gets a real value before the view is parented
    // and can be asked to lay out or paint anything.
    FParts.Set(KELVOR_PART(State.Rows.LineHeight), DefineLineHeight(), "Create", pcNone);
    // One link serves both image lists. The destructor has to unregister it from each of them
    // before freeing it, or a list that outlives the tree would call into a freed object.
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
    SetDragMode(dmManual);
    FParts.Set(KELVOR_PART(Options.Hints.LineHintColor), FParts.Options().Look.BkColor, "Create", pcNone);
    FBackground = std::make_unique<TBitmap>();
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChange(Sender); });
    FHeaderFont = std::make_unique<TFont>();
    FHeaderFont->SetOnChange([this](TObject* Sender) { HeaderFontChanged(Sender); });
    FDelayTimer = std::make_unique<TTimer>(nullptr);
    // A TTimer starts enabled, so it is switched off before the handler is attached. No tick can
    // then arrive until a delayed action really starts the timer.
    FDelayTimer->SetEnabled(false);
    FDelayTimer->SetOnTimer([this](TObject* Sender) { OnDelayTimer(Sender); });
    // The pictures of custom buttons and check boxes are there from the start, so that painting only
    // reads them.
    GetPlusPicture();
    GetMinusPicture();
    GetLeafPicture();
    GetCheckBoxGlyph();
    GetRadioButtonGlyph();
    FView->SetDragCursor(crDrag);
    TWinControl::SetDoubleBuffered(true);
    SetTabStop(true);

    // Parenting comes last because it can set off alignment, font and size messages. By now the
    // view, both bars and the header exist and are wired, so the handlers of those messages find
    // all of them.
    FView->SetParent(this);
    FView->SetTabOrder(0);
    FHScrollBar->SetParent(this);
    FVScrollBar->SetParent(this);
    FHeader->SetParent(this);
    FParts.Set(KELVOR_PART(State.Frame.LastCursor), crArrow, "Create", pcNone);
}

TCustomClTree::~TCustomClTree() {
    // Set before anything is taken apart. From here on SetUpdating stops short of FinishUpdate and
    // InvalidateItem asks for no repaint, so deleting the items below does not sort, count or lay
    // out a tree that is half gone.
    FParts.Set(KELVOR_PART(State.Update.Destroying), true, "Destroy", pcNone);
    Destroying();
    // The form hook lets go of the form while both still stand.
    FFormHook.reset();
    StopDelayedFocus();
    // A running edit is cancelled while its item, the view and the editor manager all still exist.
    // The manager goes right after this, and the items follow.
    if (FView) FView->DoEndEdit(true);
    // The editors forget the tree before it goes.
    FInplaceManager.reset();
    FBackground.reset();
    FPlusPicture.reset();
    FMinusPicture.reset();
    FLeafPicture.reset();
    FCheckBoxGlyph.reset();
    FRadioButtonGlyph.reset();
    // The items go while the view and the renderer still exist: deleting them moves focus and
    // selection and frees their prepared HTML texts.
    FItems.reset();
    // From here on CreateHTMLData returns null and DestroyHTMLData deletes the data directly. Both
    // test FRender, so a late call during the rest of the destruction still works.
    FRender.reset();
    // Each part is forgotten before it goes: its window's last messages (the focus leaving it) reach
    // the tree while it is being destroyed.
    delete std::exchange(FView, nullptr);
    // The style objects point to the bars and are released first.
    FHorzScrollBarStyles.reset();
    FVertScrollBarStyles.reset();
    delete std::exchange(FHScrollBar, nullptr);
    delete std::exchange(FVScrollBar, nullptr);
    delete std::exchange(FHeader, nullptr);
    FHeaderFont.reset();
    // The items are already deleted, so a remembered item would be a dangling pointer. It is
    // cleared before the timer that belongs to the delayed focus is released.
    FParts.Set(KELVOR_PART(State.Focus.DelayedItem), nullptr, "Destroy", pcNone);
    FDelayTimer.reset();
    FSelectedList.reset();
    // The image lists are separate components that may outlive the tree, so they must drop the
    // link before it is freed. If one list fills both roles, it is simply asked twice.
    if (FParts.Options().Look.Images) FParts.Options().Look.Images->UnRegisterChanges(FImageChangeLink.get());
    if (FParts.Options().Look.Images2)
        FParts.Options().Look.Images2->UnRegisterChanges(FImageChangeLink.get());
    FImageChangeLink.reset();
}

TClTreeItems* TCustomClTree::CreateItems() {
    return new TClTreeItems(this);
}

TClTreeItems* TCustomClTree::CreateItemsExt(TClTreeItemClass ItemClass) {
    return new TClTreeItems(this, ItemClass);
}

TClTreeView* TCustomClTree::CreateView() {
    return new TClTreeView(this);
}

TClHeader* TCustomClTree::CreateHeader() {
    return new TClHeader(this);
}

void TCustomClTree::SetItems(TClTreeItems* Value) {
    // The collection object itself is never exchanged: FItems takes over the content of Value, and
    // the caller keeps Value. Null and the tree's own collection are ignored, since assigning a
    // collection to itself could empty it before it is read.
    if (Value && Value != FItems.get()) FParts.Mutate("SetItems", pcNone, [&] { FItems->Assign(Value); });
}

// ----- What the view keeps ---------------------------------------------------------------------------

int32_t TCustomClTree::GetTopIndex() const {
    // The view is missing early in Construct and again late in the destructor, and callers can
    // reach these getters at both times. Each then gives a neutral answer: 0, false or null.
    return FView ? FView->GetTopIndex() : 0;
}

int32_t TCustomClTree::GetBottomIndex() const {
    return FView ? FView->GetBottomIndex() : 0;
}

int32_t TCustomClTree::GetLeftPosition() const {
    return FView ? FView->GetLeftPosition() : 0;
}

bool TCustomClTree::IsEditing() const {
    return FView && FView->IsEditing();
}

TDragImageList* TCustomClTree::GetDragImages() {
    return FView ? FView->GetDragImages() : nullptr;
}

void TCustomClTree::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    // The view, the header and the bars are made by the tree: a stream that held them would name
    // classes that no reader makes on their own.
    TClXPThemedControl::GetChildren(
        [&](TComponent* Child) {
            if (Child != FView && Child != FHeader && Child != FHScrollBar && Child != FVScrollBar)
                Proc(Child);
        },
        Root);
}

void TCustomClTree::CheckMainTreeColumn() {
    // A main column that no longer exists falls back to the first one. With 3 sections the valid
    // indexes are 0 to 2, so 3 becomes 0. With no sections at all the result is 0 as well.
    if (FParts.Options().Columns.MainTreeColumn >= GetSectionCount())
        FParts.Set(KELVOR_PART(Options.Columns.MainTreeColumn), 0, "CheckMainTreeColumn", pcNone);
}

// ----- Update bracket --------------------------------------------------------------------------------

void TCustomClTree::SetUpdating(bool Value) {
    // A bracket opened or closed by the end-of-bracket work itself counts for nothing.
    if (FParts.State().Update.Finishing) return;
    // Brackets nest, and only the close that brings the counter back to 0 goes on to the work
    // below. Two nested brackets take the count through 1, 2, 1, 0, and FinishUpdate runs once, at
    // the end. The header gets its own BeginUpdate and EndUpdate for each level, so its count
    // stays in step with this one.
    const int32_t count = FParts.State().Update.Count;
    if (Value) {
        if (FHeader) FHeader->BeginUpdate();
        FParts.Set(KELVOR_PART(State.Update.Count), count + 1, "SetUpdating", pcNone);
    } else {
        // A close without an open bracket is ignored: a counter below 0 would make every later call,
        // opening or closing, run the end-of-bracket work.
        if (count <= 0) return;
        FParts.Set(KELVOR_PART(State.Update.Count), count - 1, "SetUpdating", pcNone);
        if (FHeader) FHeader->EndUpdate();
    }
    // Until the view exists (while the tree is being built) the work waits as it does while loading.
    if (FParts.State().Update.Count > 0 || FParts.State().Update.Destroying || IsLoading() || !FView) return;
    // EndEditIfMoved comes second on purpose: it needs the new layout, and by then the Finishing
    // mark held by FinishUpdate is released again, so a bracket opened while the edit ends counts
    // normally.
    FinishUpdate();
    FView->EndEditIfMoved();
}

void TCustomClTree::FinishUpdate() {
    // Held until the method is left, also by an exception. Sorting, counting and column sizing
    // call setters and user handlers that open brackets of their own; while the mark is set,
    // SetUpdating ignores both their opening and their closing, so the work cannot start itself
    // again.
    const auto finishing = FParts.Hold(KELVOR_PART(State.Update.Finishing), true, "FinishUpdate");
    // Whatever the bracket changed, the rows on screen are laid out again before they are next shown
    // or hit.
    FView->InvalidateLayout();
    if (FParts.Options().Content.FilteredVisibility) UpdateDiffItems();
    // Fonts, images or check boxes may have changed within the bracket. A new height changes how
    // many rows fit, so the visible list has to be rebuilt, and the height is stored here so that
    // the steps below already use it.
    if (FParts.Options().Look.AutoLineHeight) {
        int32_t height = DefineLineHeight();
        if (height != FParts.State().Rows.LineHeight) {
            FView->RequestChanges({tchRebuildVisibleList});
            FParts.Set(KELVOR_PART(State.Rows.LineHeight), height, "FinishUpdate", pcNone);
        }
    }
    // -1 marks the horizontal range as unknown, see StaleHRange. It is measured again only while
    // there are no columns; with columns the text widths are not used for it.
    if (FView->GetHRange() == -1 && !FParts.Options().Columns.ShowColumns) FView->DefineHRange();
    if (FParts.State().Update.SortPending) {
        // Cleared first: a sort that fails (a comparison handler raised) is not tried again at every
        // later bracket, and the rows it may have moved are painted again all the same.
        FParts.Set(KELVOR_PART(State.Update.SortPending), false, "FinishUpdate", pcNone);
        TScopeFail repaint([this] {
            FParts.Set(KELVOR_PART(State.Update.Pending), true, "FinishUpdate", pcNone);
            if (FView->HandleAllocated()) FView->Invalidate();
        });
        // The sort stands before the recount and the rebuilding of the visible list, so that the
        // list is filled from the new order and not from the old one.
        TriggerSortBegin();
        Sort(true);
        TriggerSortEnd();
    }
    // Everything above happens at the end of each outermost bracket. What follows is the costly
    // part and needs tchUpdatePending to have been requested, so a change that must show on screen
    // has to include it.
    if (!FParts.State().Update.Pending) return;
    bool viewReady = !FView->ComponentState().Contains(csLoading) && FView->HandleAllocated();
    // Called for its side effect: the result is stored in State.Rows.TotalVisCount. It has to be
    // current before the scroll bars are updated.
    if (FView->TakeChange(tchRecount)) GetTotalVisCount();
    if (viewReady) UpdateScrollBars();
    // Setting the top index to its present value rebuilds the list of visible rows from the same
    // first row. The window is tested first: without one, TakeChange is not called and the request
    // stays with the view.
    if (FView->HandleAllocated() && FView->TakeChange(tchRebuildVisibleList))
        FView->DoSetTopIndex(FView->GetTopIndex());
    // If columns are hidden or the tree is virtual, the request is not cleared and waits for a
    // later bracket in which both conditions hold.
    if (FParts.Options().Columns.ShowColumns && FParts.Options().Content.VirtualityLevel == vlNone &&
        FParts.State().Update.AutoSizePending) {
        FParts.Set(KELVOR_PART(State.Update.AutoSizePending), false, "FinishUpdate", pcNone);
        AutoSizeAllColumns();
    }
    // Updated a second time, because rebuilding the list and sizing the columns can both change
    // how much there is to scroll.
    if (viewReady) UpdateScrollBars();
    // Cleared first: without a window the view keeps the work pending until it has one.
    FParts.Set(KELVOR_PART(State.Update.Pending), false, "FinishUpdate", pcNone);
    FView->UpdateView();
}

// Only notes what has to be redone and does none of it. The tree keeps four of the marks in its
// own state, and the view receives the whole set. Call it inside an update bracket, or use Change;
// otherwise the marks wait until some later bracket closes.
void TCustomClTree::RequestChanges(TClTreeChanges Changes) {
    // What a change of the tree needs is redone by the update bracket: the apply step of the tree's
    // parts, whose changes are marked by the setter, event or item operation that makes them.
    if (Changes.Contains(tchUpdatePending))
        FParts.Set(KELVOR_PART(State.Update.Pending), true, "RequestChanges", pcNone);
    if (Changes.Contains(tchSortPending))
        FParts.Set(KELVOR_PART(State.Update.SortPending), true, "RequestChanges", pcNone);
    if (Changes.Contains(tchAutoSizePending))
        FParts.Set(KELVOR_PART(State.Update.AutoSizePending), true, "RequestChanges", pcNone);
    if (Changes.Contains(tchSelectionChanged))
        FParts.Set(KELVOR_PART(State.Focus.SelectionChanged), true, "RequestChanges", pcNone);
    // Before the view exists, the marks stored above survive in the tree's state, while those
    // meant for the view alone are dropped.
    if (!FView) return;
    FView->RequestChanges(Changes);
}

// The bracket is opened before the request and closed when the method returns. Called on its own,
// it therefore does the work at once; called inside another bracket, it only adds its marks to
// that one.
void TCustomClTree::Change(TClTreeChanges Changes) {
    TUpdateBracket bracket(this);
    RequestChanges(Changes);
}

void TCustomClTree::StaleHRange() {
    // Costs nothing by itself: -1 makes the next FinishUpdate measure the range. Many changes to
    // the texts in one bracket thus lead to a single measurement.
    if (!FParts.Options().Columns.ShowColumns && FView) FView->SetHRange(-1);
}

void TCustomClTree::UpdateView() {
    if (FView) FView->UpdateView();
}

void TCustomClTree::DefineHRange() {
    if (FView) FView->DefineHRange();
}

void TCustomClTree::Update() {
    TClXPThemedControl::Update();
}

// ----- Counting and line height ----------------------------------------------------------------------

int32_t TCustomClTree::GetTotalVisCount() {
    // Not a plain getter: each call walks the items again and stores the result. Code that only
    // needs the last known number should read State.Rows.TotalVisCount.
    FParts.Set(KELVOR_PART(State.Rows.TotalVisCount), FItems ? FItems->CountVisibleItems() : 0,
               "GetTotalVisCount", pcNone);
    return FParts.State().Rows.TotalVisCount;
}

int32_t TCustomClTree::DefineLineHeight() {
    // The height is the largest of what images, indent, font and check boxes ask for, with room
    // for lines added last. With images 16 high, an indent of 17, a font height of -11 and
    // horizontal lines on, h goes from 16 to 17, stays 17 because the font asks for 15, and ends
    // as 18.
    int32_t h = 0;
    if (FParts.Options().Look.ShowImages) {
        if (FParts.Options().Look.Images) h = FParts.Options().Look.Images->GetHeight();
        if (FParts.Options().Look.Images2) h = std::max(h, FParts.Options().Look.Images2->GetHeight());
    }
    h = std::max(h, FParts.Options().Look.ItemIndent);
    // A negative font height is the height of the characters alone, a positive one already
    // includes the internal leading. The negative one therefore gets more padding: -11 gives 15,
    // and 13 gives 15 too.
    int32_t f = GetFont()->GetHeight();
    h = std::max(h, f < 0 ? -f + 4 : f + 2);
    if (FParts.Options().Look.ShowCheckboxes) {
        if (FParts.Options().Look.CustomCheckboxes)
            h = std::max({h, GetCheckBoxGlyph()->GetHeight(), GetRadioButtonGlyph()->GetHeight()});
        else
            h = std::max(h, FParts.Options().Look.ItemIndent - 2);
    }
    // Bar style takes precedence over horizontal lines. With both on, 2 is added, not 3.
    if (FParts.Options().Look.BarStyle)
        h += 2;
    else if (FParts.Options().Look.HorizontalLines)
        h += 1;
    return h;
}

// Returns true only if the automatic height really changed. It marks what to redo but does not
// request tchUpdatePending, so the caller adds that and supplies the bracket.
bool TCustomClTree::ApplyLineHeight(bool WholeClientWhenSmaller) {
    if (!FParts.Options().Look.AutoLineHeight) return false;
    int32_t height = DefineLineHeight();
    if (height == FParts.State().Rows.LineHeight) return false;
    bool smaller = height < FParts.State().Rows.LineHeight;
    FParts.Set(KELVOR_PART(State.Rows.LineHeight), height, "ApplyLineHeight", pcNone);
    RequestChanges({tchRebuildVisibleList});
    // A smaller height uncovers space below the last row, so the whole client area is always
    // repainted then. If the height grew, that happens only when the caller passed false. With
    // true, going from 18 to 16 repaints the client area, while going from 16 to 18 only rebuilds
    // the visible list.
    if (smaller || !WholeClientWhenSmaller) RequestChanges({tchInvalidateClient});
    return true;
}

void TCustomClTree::SetAutoLineHeight(bool Value) {
    // Switching the option on takes the computed height at once. Switching it off leaves the
    // present height as it is, and from then on SetLineHeight can change it.
    FParts.Set(KELVOR_PART(Options.Look.AutoLineHeight), Value, "SetAutoLineHeight", [&] {
        SetUpdating(true);
        if (Value)
            FParts.Set(KELVOR_PART(State.Rows.LineHeight), DefineLineHeight(), "SetAutoLineHeight", pcNone);
        RequestChanges({tchUpdatePending, tchInvalidateClient, tchRebuildVisibleList});
        SetUpdating(false);
    });
}

void TCustomClTree::SetLineHeight(int32_t Value) {
    // With the automatic height on, a set value would be replaced by FinishUpdate at the end of
    // the bracket, so it is not accepted at all.
    if (FParts.Options().Look.AutoLineHeight || Value == FParts.State().Rows.LineHeight) return;
    FParts.Mutate("SetLineHeight", pcNone, [&] {
        SetUpdating(true);
        // 0 stands for the height the fonts and images give; the rows are divided by the height, so a
        // negative one is taken as 0 too.
        FParts.Set(KELVOR_PART(State.Rows.LineHeight), Value <= 0 ? DefineLineHeight() : Value,
                   "SetLineHeight", pcNone);
        RequestChanges({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
        SetUpdating(false);
    });
}

void TCustomClTree::SetItemIndent(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Look.ItemIndent), Value, "SetItemIndent", [&] {
        SetUpdating(true);
        // The indent is one of the values DefineLineHeight compares, so the row height may follow
        // it. The client area is repainted even if the height stays the same, because the
        // horizontal position of the rows' content depends on the indent.
        ApplyLineHeight(false);
        RequestChanges({tchInvalidateClient, tchUpdatePending});
        SetUpdating(false);
    });
}

// ----- Loading and copying ---------------------------------------------------------------------------

void TCustomClTree::Loaded() {
    TClXPThemedControl::Loaded();
    // The inherited Loaded ends the loading state first, so this bracket is the first one whose
    // close may run FinishUpdate. It does the work that every bracket during loading had put off.
    TUpdateBracket bracket(this);
    FHeader->Loaded();
    // In the two modes that sort on adding, the loaded items are put in order here in one go.
    if (FParts.Options().Sorting.SortMode == smAdd || FParts.Options().Sorting.SortMode == smAddClick) {
        TriggerSortBegin();
        GetRoot()->Sort(true);
        TriggerSortEnd();
    }
    RequestChanges({tchUpdatePending, tchInvalidateClient});
    if (HandleAllocated()) {
        // The OLE drop target and the font follow the window that now exists.
        TClDragType dragType = FParts.Options().Drag.DragType;
        // Going through dtDelphi first makes the second call a real change of value, so the setter
        // does its work again for a type that is already stored.
        SetDragType(dtDelphi);
        SetDragType(dragType);
    }
    ReRenderAllHTMLItems();
    // The number of sections is only known once the header is loaded. With 2 sections a stored
    // column of 2 does not exist, and -1 is set in its place.
    if (FParts.Options().Highlight.SelectColumn >= FHeader->GetSections()->GetCount())
        FParts.Set(KELVOR_PART(Options.Highlight.SelectColumn), -1, "Loaded", pcNone);
    // A height of 0 or more was read from the stream and is applied only now; -1 means there is
    // none. A different header height moves the view, so the pieces are aligned again, and the
    // view's prepared background bitmap is redone for the background types other than colour fill
    // and centred bitmap.
    if (FParts.State().Frame.LoadedHeaderHeight >= 0 &&
        FHeader->GetHeight() != FParts.State().Frame.LoadedHeaderHeight) {
        FHeader->SetHeight(FParts.State().Frame.LoadedHeaderHeight);
        AlignPieces();
        if (FParts.Options().Look.BackgroundType != bgtColorFill &&
            FParts.Options().Look.BackgroundType != bgtCenterBitmap)
            FView->RedoTmpBmp();
    }
    // Back to -1, so that a second call of Loaded does not undo a header height set in the
    // meantime.
    FParts.Set(KELVOR_PART(State.Frame.LoadedHeaderHeight), -1, "Loaded", pcNone);
    FHScrollBar->Loaded();
    FVScrollBar->Loaded();
    // Whether the tree is being designed is known now.
    UpdateFormHook();
    Resize();
    // The header font is settled before the columns are sized, because the bracket's last step
    // here measures with what is then in place.
    FHeader->GetFont()->Assign(FParts.Options().Columns.HeaderUseTreeFont ? GetFont() : FHeaderFont.get());
    AutoSizeAllColumns();
}

void TCustomClTree::ReRenderAllHTMLItems() {
    // HTML data takes over the font and colours of the tree when it is created, so texts prepared
    // while loading may hold outdated ones. Plain items need no such preparation and are skipped.
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        TClTreeItem* item = FItems->GetItem(i);
        if (item && item->GetIsHTML()) {
            item->ReRenderMainText();
            item->ReRenderAllTexts();
        }
    }
}

void TCustomClTree::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TCustomClTree*>(Source);
    if (!source) {
        TClXPThemedControl::Assign(Source);
        return;
    }
    if (source == this) return;
    // The setters below mostly open brackets of their own. This outer one keeps the count above 0,
    // so the layout, count and repaint happen once, after everything has been copied.
    TUpdateBracket bracket(this);
    FItems->Assign(source->FItems.get());
    SetLinesStyle(source->FParts.Options().Look.LinesStyle);
    SetLinesColor(source->FParts.Options().Look.LinesColor);
    SetDeselectChildrenOnCollapse(source->FParts.Options().Selection.DeselectChildrenOnCollapse);
    SetDrawFocusRect(source->FParts.Options().Highlight.DrawFocusRect);
    SetBarStyle(source->FParts.Options().Look.BarStyle);
    SetAlwaysKeepSelection(source->FParts.Options().Selection.AlwaysKeepSelection);
    SetFullRowSelect(source->FParts.Options().Highlight.FullRowSelect);
    FParts.Set(KELVOR_PART(Options.Drag.DragType), source->FParts.Options().Drag.DragType, "Assign", pcNone);
    SetAutoLookup(source->FParts.Options().Editing.AutoLookup);
    SetSelectColumn(source->FParts.Options().Highlight.SelectColumn);
    SetAutoExpand(source->FParts.Options().Selection.AutoExpand);
    // The tree keeps its own picture objects and copies only their content. A source without a
    // picture passes null, which leaves the bitmap here empty.
    GetPlusPicture()->Assign(source->FPlusPicture ? source->FPlusPicture.get() : nullptr);
    GetMinusPicture()->Assign(source->FMinusPicture ? source->FMinusPicture.get() : nullptr);
    GetLeafPicture()->Assign(source->FLeafPicture ? source->FLeafPicture.get() : nullptr);
    SetCustomPlusMinus(source->FParts.Options().Look.CustomPlusMinus);
    SetShowCheckboxes(source->FParts.Options().Look.ShowCheckboxes);
    SetShowLeafButton(source->FParts.Options().Look.ShowLeafButton);
    SetHideHorzScrollBar(source->FParts.Options().Frame.HideHorzScrollBar);
    SetHideVertScrollBar(source->FParts.Options().Frame.HideVertScrollBar);
    SetBkColor(source->FParts.Options().Look.BkColor);
    SetTextColor(source->FParts.Options().Look.TextColor);
    SetShowButtons(source->FParts.Options().Look.ShowButtons);
    SetShowLines(source->FParts.Options().Look.ShowLines);
    SetShowImages(source->FParts.Options().Look.ShowImages);
    SetShowRoot(source->FParts.Options().Look.ShowRoot);
    SetLineHintMode(source->FParts.Options().Hints.LineHintMode);
    SetShowHeader(source->FParts.Options().Columns.ShowColumns);
    FParts.Set(KELVOR_PART(Options.Frame.BorderStyle), source->FParts.Options().Frame.BorderStyle, "Assign",
               pcNone);
    SetCanEdit(source->FParts.Options().Editing.DoInplaceEdit);
    SetHorizontalLines(source->FParts.Options().Look.HorizontalLines);
    SetVerticalLines(source->FParts.Options().Look.VerticalLines);
    SetScrollTracking(source->FParts.Options().Frame.ScrollTracking);
    SetTracking(source->FParts.Options().Highlight.Tracking);
    SetHeaderHotTrack(source->FParts.Options().Columns.HeaderHotTrack);
    SetOwnerDrawByColumn(source->FParts.Options().Look.OwnerDrawByColumn);
    SetOwnerDrawMask(source->FParts.Options().Look.OwnerDrawMask);
    FParts.Set(KELVOR_PART(Options.Drag.DragTrgDrawMode), source->FParts.Options().Drag.DragTrgDrawMode,
               "Assign", pcNone);
    // Set after the items have been copied, since the index refers to rows that did not exist in
    // this tree before.
    FView->SetVPosition(source->GetTopIndex());
    // The order matters: SetLineHeight does nothing while the automatic height is on. If the
    // source uses a fixed height, the option must be switched off here first, so that the next
    // line can take that height over.
    SetAutoLineHeight(source->FParts.Options().Look.AutoLineHeight);
    SetLineHeight(source->FParts.State().Rows.LineHeight);
    SetStorage(source->FParts.Options().Storage.Storage);
    SetStoragePath(source->FParts.Options().Storage.StoragePath);
    StaleHRange();
    RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    // A component that is being freed must not stay referenced here. The tests are separate and
    // not chained, because the same component can fill several roles, for example one image list
    // used as both Images and Images2.
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FParts.Options().Look.Images) SetImageList(false, nullptr, true);
    if (AComponent == FParts.Options().Look.Images2) SetImageList(true, nullptr, true);
    if (AComponent == FParts.Options().Storage.Storage)
        FParts.Set(KELVOR_PART(Options.Storage.Storage), nullptr, "Notification", pcNone);
    if (AComponent == FParts.Options().Look.ImageForm) {
        FParts.Set(KELVOR_PART(Options.Look.ImageForm), nullptr, "Notification", pcNone);
        InvalidateView();
    }
}

// ----- The window ------------------------------------------------------------------------------------

void TCustomClTree::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // The window keeps its own bars also with the custom ones; its frame then makes no room for them.
    Params.Style |= WS_HSCROLL | WS_VSCROLL;
    if (FParts.Options().Frame.BorderStyle == bsSingle) {
        // The choice between a sunken edge and a thin border is made only while the window is
        // created. This is why CMCtl3DChanged has to recreate the window.
        if (Controls::NewStyleControls && GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Without these two class styles, Windows does not repaint the whole window each time its
    // width or height changes.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    if (FParts.Options().Look.RightAlignedText) Params.ExStyle |= WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
}

void TCustomClTree::CreateWindowHandle(const TCreateParams& Params) {
    TClXPThemedControl::CreateWindowHandle(Params);
    // The pieces are placed as soon as the handle exists, before the rest of the window's creation
    // goes on; CreateWnd aligns them once more at its end.
    AlignPieces();
}

void TCustomClTree::CreateWnd() {
    // A message still queued for the old window is lost with that window. If the mark stayed set,
    // the new window would wait for a message that never comes.
    FParts.Set(KELVOR_PART(State.Frame.FrameMessagePosted), false, "CreateWnd", pcNone);
    TClXPThemedControl::CreateWnd();
    // The window is made again when a container of the tree moves to another form.
    UpdateFormHook();
    AlignPieces();
    // A new window: the OLE drop target is made for it.
    if (FParts.Options().Drag.DragType != dtDelphi && !ComponentState().Contains(csLoading) &&
        !ComponentState().Contains(csReading)) {
        TClDragType dragType = FParts.Options().Drag.DragType;
        SetDragType(dtDelphi);
        SetDragType(dragType);
    }
}

void TCustomClTree::AlignControls(TControl* AControl, TRect& Rect) {
    // In the designer, children are not aligned by the inherited rules. The tree's own parts do
    // not depend on this, since AlignPieces places them.
    if (ComponentState().Contains(csDesigning)) return;
    TClXPThemedControl::AlignControls(AControl, Rect);
}

void TCustomClTree::Resize() {
    TClXPThemedControl::Resize();
    // AlignPieces can change the sizes of several parts. The bracket collects what follows from
    // that into one update.
    TUpdateBracket bracket(this);
    AlignPieces();
}

void TCustomClTree::SetParent(TWinControl* AParent) {
    TClXPThemedControl::SetParent(AParent);
    // The sizing state belongs to the form the tree was on. It is cleared before the hook is moved
    // to the form of the new parent, or dropped if there is none.
    FParts.Set(KELVOR_PART(State.Frame.FormSizing), false, "SetParent", pcNone);
    UpdateFormHook();
}

void TCustomClTree::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    // These are the cases in which the frame is not left to the standard drawing of Windows, so it
    // has to be refreshed when the size changes.
    if (FParts.Options().Frame.Border.Flat || FParts.Options().Frame.UseCustomScrollBars || IsThemeApplied())
        UpdateFrame();
}

void TCustomClTree::WMEraseBkgnd(TMessage& Message) {
    // The result 1 tells Windows that the background is done. The inherited handler is left out so
    // that the area is not filled first and then painted over, which would flicker.
    Message.Result = 1;
}

void TCustomClTree::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    // Windows sends this message to top-level windows only, so it has to be passed on to the child
    // windows. It is posted, not sent, and a part gets it only once it has a window.
    for (TWinControl* part : std::initializer_list<TWinControl*>{FVScrollBar, FHScrollBar, FHeader})
        if (part && part->HandleAllocated()) Windows::PostMessage(part->GetHandle(), WM_SYSCOLORCHANGE, 0, 0);
}

void TCustomClTree::WMUpdateSBFrame(TMessage& Message) {
    // Neither position, size nor order changes. SWP_FRAMECHANGED alone makes Windows ask for the
    // frame again through WM_NCCALCSIZE, which WMNCCalcSize answers.
    if (HandleAllocated())
        Windows::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                              SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Message.Result = 0;
}

void TCustomClTree::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Disabling a window does not change the enabled state of its children, so the bars are told
    // directly.
    FHScrollBar->SetEnabled(GetEnabled());
    FVScrollBar->SetEnabled(GetEnabled());
}

void TCustomClTree::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    GetCanvas()->GetFont()->Assign(GetFont());
    // FHeaderFont is overwritten as well as the header's own font. If HeaderUseTreeFont is
    // switched off later, the separate font starts from what was last shown.
    if (FHeader && FParts.Options().Columns.HeaderUseTreeFont) {
        FHeaderFont->Assign(GetFont());
        FHeader->GetFont()->Assign(GetFont());
        FHeader->AdjustHeaderHeight();
    }
    SetUpdating(true);
    // True is enough here: the rows are repainted by the next request anyway, and the whole client
    // area is needed only if the rows became lower.
    ApplyLineHeight(true);
    RequestChanges({tchInvalidateRows, tchUpdatePending});
    SetUpdating(false);
}

void TCustomClTree::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    GetCanvas()->GetBrush()->SetColor(GetColor());
}

void TCustomClTree::CMCtl3DChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (Controls::NewStyleControls && FParts.Options().Frame.BorderStyle == bsSingle && HandleAllocated())
        RecreateWnd();
}

// ----- What the item model asks of the tree ----------------------------------------------------------

void TCustomClTree::InvalidateItem(TClTreeItem* Item, bool DoCheck) {
    if (!FView) return;
    // With DoCheck, an item that is not among the visible rows is skipped. Without it, the view is
    // asked even for index -1, and its answer is used as it is.
    int32_t index = IndexInView(Item);
    if (DoCheck && index < 0) return;
    TRect r = FView->GetItemRect(index);
    // Takes in one more pixel line below the row. This does not disturb the later test for
    // emptiness: a rectangle of zeros becomes one with a height of 1 but still a width of 0, which
    // counts as empty.
    r.Bottom += 1;
    if ((DoCheck && Types::IsRectEmpty(r)) || FParts.State().Update.Destroying) return;
    FView->InvalidateRows(r);
}

void TCustomClTree::InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) {
    if (!FView) return;
    int32_t index = IndexInView(Item);
    if (DoCheck && index < 0) return;
    TRect r = FView->GetItemRect(index);
    r.Bottom += 1;
    // Left and Right are positions in the whole content, whereas the view paints shifted by its
    // scroll position. With a scroll position of 50, the span from 120 to 200 becomes 70 to 150.
    r.Left = Left - FView->GetLeftPosition();
    r.Right = Right - FView->GetLeftPosition();
    if (DoCheck && Types::IsRectEmpty(r)) return;
    FView->InvalidateRows(r);
}

void TCustomClTree::ForgetItem(TClTreeItem* Item) {
    // Stands before the test for the view, because the delayed focus belongs to the tree. Left
    // running, its timer would later use an item that is gone.
    if (Item == FParts.State().Focus.DelayedItem) StopDelayedFocus();
    if (!FView) return;
    FView->ForgetItem(Item);
}

void TCustomClTree::RemoveFromVisibleList(TClTreeItem* Item) {
    if (FView) FView->RemoveFromVisibleList(Item);
}

void TCustomClTree::ClearVisibleList() {
    if (FView) FView->ClearVisibleList();
}

bool TCustomClTree::IsInView(TClTreeItem* Item) {
    return IndexInView(Item) >= 0;
}

int32_t TCustomClTree::IndexInView(TClTreeItem* Item) const {
    // The result is the position among the rows listed by the view at present, not the position in
    // the tree. -1 covers a missing view, a null item and an item that is scrolled away or hidden.
    if (!FView || !Item) return -1;
    return FView->GetVisibleList().IndexOf(Item);
}

TRect TCustomClTree::GetItemRect(TClTreeItem* Item) {
    return FView ? FView->GetItemRect(IndexInView(Item)) : TRect{};
}

void TCustomClTree::EndEditItem(bool Cancel) {
    if (FView) FView->DoEndEdit(Cancel);
}

TClTreeItem* TCustomClTree::GetDropTarget() const {
    return FView ? FView->GetDropTargetItem() : nullptr;
}

int32_t TCustomClTree::GetSectionCount() const {
    return FHeader ? FHeader->GetSections()->GetCount() : 0;
}

bool TCustomClTree::GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) {
    TClHeaderSection* section = FHeader ? FHeader->GetSections()->GetSection(SectionIndex) : nullptr;
    // On false, Left and Right keep the values the caller put in them.
    if (!section) return false;
    Left = section->GetLeft();
    Right = section->GetRight();
    return true;
}

TClHTMLData* TCustomClTree::CreateHTMLData() {
    // The data takes the font, colours and link style as they are now; later changes to the
    // options do not reach it. Whoever receives it gives it back through DestroyHTMLData. The
    // result is null once the renderer is gone.
    if (!FRender) return nullptr;
    TClHTMLData* data = FRender->CreateData();
    TFont* font = GetFont();
    data->SetDefaultFont(font);
    data->DefaultColor = FParts.Options().Look.TextColor;
    data->LinkColor = FParts.Options().Look.LinkColor;
    data->LinkStyle = FParts.Options().Look.LinkStyle;
    return data;
}

void TCustomClTree::PrepareHTMLData(TClHTMLData* Data, const WideString& Text) {
    if (FRender && Data) FRender->PrepareToData(Text, 0, false, Data);
}

void TCustomClTree::DestroyHTMLData(TClHTMLData* Data) {
    if (!Data) return;
    // The renderer takes back what it created. After the destructor has released it, the data is
    // deleted directly so that it does not leak.
    if (FRender)
        FRender->DestroyData(Data);
    else
        delete Data;
}

// ----- Whole-tree operations -------------------------------------------------------------------------

void TCustomClTree::FullExpand() {
    TClTreeItem* root = GetRoot();
    // An empty tree returns before the bracket is opened, so it causes no end-of-bracket work. The
    // loop touches only the top level; deeper levels are left to the argument of Expand.
    if (!root->GetHasChildren()) return;
    TUpdateBracket bracket(this);
    for (int32_t i = 0; i < root->GetCount(); ++i)
        root->GetItems(i)->Expand(true);
}

void TCustomClTree::FullCollapse() {
    TClTreeItem* root = GetRoot();
    if (!root->GetHasChildren()) return;
    TUpdateBracket bracket(this);
    for (int32_t i = 0; i < root->GetCount(); ++i)
        root->GetItems(i)->Collapse(true);
}

void TCustomClTree::SaveStringsToStream(TStream* Stream) {
    // Walks the whole collection, so items under collapsed parents are written too, one line each.
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        TClTreeItem* item = FItems->GetItem(i);
        // Depth is written as leading spaces: level 1 gives none, level 3 gives two. The lower
        // bound of 0 matters because of the cast: for level 0 the difference is -1, which would
        // become a huge unsigned length.
        AnsiString line(static_cast<size_t>(std::max(0, item->GetLevel() - 1)), ' ');
        // The stream holds ANSI text, so characters that the code page lacks are not preserved.
        line += Codepages::WideToAnsi(item->GetText());
        line += "\r\n";
        Stream->WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    }
}
