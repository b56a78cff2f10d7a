// The tree control as a whole: its parts and their wiring, construction and destruction, the update
// bracket through which every change reaches the screen, the line height, loading, copying, the
// window, and what the item model asks of the tree.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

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

namespace {

// Posted by the tree to itself once per window so that its frame is computed again after the first
// layout.
constexpr UINT WM_UPDATESBFRAME = 0x0912;

} // namespace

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
    Construct(nullptr);
}

TCustomClTree::TCustomClTree(TComponent* AOwner, TClTreeItemClass ItemClass) : TClXPThemedControl(AOwner) {
    Construct(ItemClass);
}

void TCustomClTree::Construct(TClTreeItemClass ItemClass) {
    // The shared button pictures are there before the first tree needs them.
    InitializeUnit();
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable,
                                  csDisplayDragImage, csReflector});
    FSelectedList = std::make_unique<TClList>();
    FItems.reset(ItemClass ? CreateItemsExt(ItemClass) : CreateItems());
    SetBounds(GetLeft(), GetTop(), 200, 100);

    FView = CreateView();
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        TriggerImageNeededEvent(Sender, Src, Image);
    });
    FView->FRender = FRender.get();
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
    FView->FHeader = FHeader;
    FView->FItems = FItems.get();
    FHeader->SetTabStop(false);
    FHeader->SetTracking(FHeaderHotTrack);
    FHeader->SetAlign(alNone);
    FHeader->SetVisible(false);
    FHeader->SetAllowDrag(false);
    FHeader->SetMultiSort(true);
    FHeader->GetFont()->Assign(GetFont());
    FHeader->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        DoHeaderMouseDown(Sender, Button, Shift, X, Y);
    });
    FHeader->SetOnSectionResize(
        [this](TObject*, TClHeaderSection* Section) { DoOnColumnResize(Section->GetIndex()); });

    FLineHeight = DefineLineHeight();
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
    SetDragMode(dmManual);
    FLineHintColor = FBkColor;
    FBackground = std::make_unique<TBitmap>();
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChange(Sender); });
    FHeaderFont = std::make_unique<TFont>();
    FHeaderFont->SetOnChange([this](TObject* Sender) { HeaderFontChanged(Sender); });
    FDelayTimer = std::make_unique<TTimer>(nullptr);
    FDelayTimer->SetEnabled(false);
    FDelayTimer->SetOnTimer([this](TObject* Sender) { OnDelayTimer(Sender); });
    FView->SetDragCursor(crDrag);
    TWinControl::SetDoubleBuffered(true);
    SetTabStop(true);

    FView->SetParent(this);
    FView->SetTabOrder(0);
    FHScrollBar->SetParent(this);
    FVScrollBar->SetParent(this);
    FHeader->SetParent(this);
    FLastCursor = crArrow;
}

TCustomClTree::~TCustomClTree() {
    FDestroying = true;
    Destroying();
    // The form hook lets go of the form while both still stand.
    FFormHook.reset();
    StopDelayedFocus();
    if (FView) FView->DoEndEdit(true);
    FBackground.reset();
    FPlusPicture.reset();
    FMinusPicture.reset();
    FLeafPicture.reset();
    FCheckBoxGlyph.reset();
    FRadioButtonGlyph.reset();
    // The items go while the view and the renderer still exist: deleting them moves focus and
    // selection and frees their prepared HTML texts.
    FItems.reset();
    FView->FRender = nullptr;
    FRender.reset();
    // Each part is forgotten before it goes: its window's last messages (the focus leaving it) reach
    // the tree while it is being destroyed.
    delete std::exchange(FView, nullptr);
    FHorzScrollBarStyles.reset();
    FVertScrollBarStyles.reset();
    delete std::exchange(FHScrollBar, nullptr);
    delete std::exchange(FVScrollBar, nullptr);
    delete std::exchange(FHeader, nullptr);
    FHeaderFont.reset();
    FDelayedItem = nullptr;
    FDelayTimer.reset();
    FSelectedList.reset();
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    if (FImages2) FImages2->UnRegisterChanges(FImageChangeLink.get());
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
    if (Value && Value != FItems.get()) FItems->Assign(Value);
}

// ----- Update bracket --------------------------------------------------------------------------------

void TCustomClTree::SetUpdating(bool Value) {
    // A bracket opened or closed by the end-of-bracket work itself counts for nothing.
    if (FFinishing) return;
    if (Value) {
        if (FHeader) FHeader->BeginUpdate();
        ++FUpdateCount;
    } else {
        // A close without an open bracket is ignored: a counter below 0 would make every later call,
        // opening or closing, run the end-of-bracket work.
        if (FUpdateCount <= 0) return;
        --FUpdateCount;
        if (FHeader) FHeader->EndUpdate();
    }
    // Until the view exists (while the tree is being built) the work waits as it does while loading.
    if (FUpdateCount > 0 || FDestroying || IsLoading() || !FView) return;
    FinishUpdate();
}

void TCustomClTree::FinishUpdate() {
    FFinishing = true;
    TScopeExit done([this] { FFinishing = false; });
    if (FFilteredVisibility) UpdateDiffItems();
    if (FAutoLineHeight) {
        int32_t height = DefineLineHeight();
        if (height != FLineHeight) {
            FView->FRebuildVisibleList = true;
            FLineHeight = height;
        }
    }
    if (FView->FHRange == -1 && !FShowColumns) FView->DefineHRange();
    if (FSortPending) {
        TriggerSortBegin();
        Sort(true);
        TriggerSortEnd();
        FSortPending = false;
    }
    if (!FUpdatePending) return;
    bool viewReady = !FView->ComponentState().Contains(csLoading) && FView->HandleAllocated();
    if (FView->FRecount) {
        GetTotalVisCount();
        FView->FRecount = false;
    }
    if (viewReady) UpdateScrollBars();
    if (FView->FRebuildVisibleList && FView->HandleAllocated()) {
        FView->DoSetTopIndex(FTopIndex);
        FView->FRebuildVisibleList = false;
    }
    if (FShowColumns && FVirtualityLevel == vlNone && FAutoSizePending) {
        FAutoSizePending = false;
        AutoSizeAllColumns();
    }
    if (viewReady) UpdateScrollBars();
    // Cleared first: without a window the view keeps the work pending until it has one.
    FUpdatePending = false;
    FView->UpdateView();
}

void TCustomClTree::RequestChanges(TClTreeChanges Changes) {
    if (Changes.Contains(tchUpdatePending)) FUpdatePending = true;
    if (Changes.Contains(tchSortPending)) FSortPending = true;
    if (Changes.Contains(tchAutoSizePending)) FAutoSizePending = true;
    if (Changes.Contains(tchSelectionChanged)) FSelectionChanged = true;
    if (!FView) return;
    if (Changes.Contains(tchInvalidateRows)) FView->FInvalidateRows = true;
    if (Changes.Contains(tchInvalidateClient)) FView->FInvalidateClient = true;
    if (Changes.Contains(tchRecount)) FView->FRecount = true;
    if (Changes.Contains(tchRebuildVisibleList)) FView->FRebuildVisibleList = true;
    if (Changes.Contains(tchStaleHRange)) FView->FHRange = -1;
}

void TCustomClTree::Change(TClTreeChanges Changes) {
    TUpdateBracket bracket(this);
    RequestChanges(Changes);
}

void TCustomClTree::StaleHRange() {
    if (!FShowColumns && FView) FView->FHRange = -1;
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
    FTotalVisCount = FItems ? FItems->CountVisibleItems() : 0;
    return FTotalVisCount;
}

int32_t TCustomClTree::DefineLineHeight() {
    int32_t h = 0;
    if (FShowImages) {
        if (FImages) h = FImages->GetHeight();
        if (FImages2) h = std::max(h, FImages2->GetHeight());
    }
    h = std::max(h, FItemIndent);
    int32_t f = GetFont()->GetHeight();
    h = std::max(h, f < 0 ? -f + 4 : f + 2);
    if (FShowCheckboxes) {
        if (FCustomCheckboxes)
            h = std::max({h, GetCheckBoxGlyph()->GetHeight(), GetRadioButtonGlyph()->GetHeight()});
        else
            h = std::max(h, FItemIndent - 2);
    }
    if (FBarStyle)
        h += 2;
    else if (FHorizontalLines)
        h += 1;
    return h;
}

bool TCustomClTree::ApplyLineHeight(bool WholeClientWhenSmaller) {
    if (!FAutoLineHeight) return false;
    int32_t height = DefineLineHeight();
    if (height == FLineHeight) return false;
    bool smaller = height < FLineHeight;
    FLineHeight = height;
    RequestChanges({tchRebuildVisibleList});
    if (smaller || !WholeClientWhenSmaller) RequestChanges({tchInvalidateClient});
    return true;
}

void TCustomClTree::SetAutoLineHeight(bool Value) {
    if (Value == FAutoLineHeight) return;
    SetUpdating(true);
    FAutoLineHeight = Value;
    if (Value) FLineHeight = DefineLineHeight();
    RequestChanges({tchUpdatePending, tchInvalidateClient, tchRebuildVisibleList});
    SetUpdating(false);
}

void TCustomClTree::SetLineHeight(int32_t Value) {
    if (FAutoLineHeight || Value == FLineHeight) return;
    SetUpdating(true);
    // 0 stands for the height the fonts and images give; the rows are divided by the height, so a
    // negative one is taken as 0 too.
    FLineHeight = Value <= 0 ? DefineLineHeight() : Value;
    RequestChanges({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
    SetUpdating(false);
}

void TCustomClTree::SetItemIndent(int32_t Value) {
    if (Value == FItemIndent) return;
    SetUpdating(true);
    FItemIndent = Value;
    ApplyLineHeight(false);
    RequestChanges({tchInvalidateClient, tchUpdatePending});
    SetUpdating(false);
}

// ----- Loading and copying ---------------------------------------------------------------------------

void TCustomClTree::Loaded() {
    TClXPThemedControl::Loaded();
    TUpdateBracket bracket(this);
    FHeader->Loaded();
    if (FSortMode == smAdd || FSortMode == smAddClick) {
        TriggerSortBegin();
        Sort(true);
        TriggerSortEnd();
    }
    RequestChanges({tchUpdatePending, tchInvalidateClient});
    if (HandleAllocated()) {
        // The OLE drop target and the font follow the window that now exists.
        TClDragType dragType = FDragType;
        SetDragType(dtDelphi);
        SetDragType(dragType);
    }
    ReRenderAllHTMLItems();
    if (FSelectColumn >= FHeader->GetSections()->GetCount()) FSelectColumn = -1;
    if (FLoadedHeaderHeight >= 0 && FHeader->GetHeight() != FLoadedHeaderHeight) {
        FHeader->SetHeight(FLoadedHeaderHeight);
        AlignPieces();
        if (FBackgroundType != bgtColorFill && FBackgroundType != bgtCenterBitmap) FView->RedoTmpBmp();
    }
    FLoadedHeaderHeight = -1;
    FHScrollBar->Loaded();
    FVScrollBar->Loaded();
    Resize();
    FHeader->GetFont()->Assign(FHeaderUseTreeFont ? GetFont() : FHeaderFont.get());
    AutoSizeAllColumns();
}

void TCustomClTree::ReRenderAllHTMLItems() {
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
    TUpdateBracket bracket(this);
    FItems->Assign(source->FItems.get());
    SetLinesStyle(source->FLinesStyle);
    SetLinesColor(source->FLinesColor);
    SetDeselectChildrenOnCollapse(source->FDeselectChildrenOnCollapse);
    SetDrawFocusRect(source->FDrawFocusRect);
    SetBarStyle(source->FBarStyle);
    SetAlwaysKeepSelection(source->FAlwaysKeepSelection);
    SetFullRowSelect(source->FFullRowSelect);
    FDragType = source->FDragType;
    SetAutoLookup(source->FAutoLookup);
    SetSelectColumn(source->FSelectColumn);
    SetAutoExpand(source->FAutoExpand);
    GetPlusPicture()->Assign(source->FPlusPicture ? source->FPlusPicture.get() : nullptr);
    GetMinusPicture()->Assign(source->FMinusPicture ? source->FMinusPicture.get() : nullptr);
    GetLeafPicture()->Assign(source->FLeafPicture ? source->FLeafPicture.get() : nullptr);
    SetCustomPlusMinus(source->FCustomPlusMinus);
    SetShowCheckboxes(source->FShowCheckboxes);
    SetShowLeafButton(source->FShowLeafButton);
    SetHideHorzScrollBar(source->FHideHorzScrollBar);
    SetHideVertScrollBar(source->FHideVertScrollBar);
    SetBkColor(source->FBkColor);
    SetTextColor(source->FTextColor);
    SetShowButtons(source->FShowButtons);
    SetShowLines(source->FShowLines);
    SetShowImages(source->FShowImages);
    SetShowRoot(source->FShowRoot);
    SetLineHintMode(source->FLineHintMode);
    SetShowHeader(source->FShowColumns);
    FBorderStyle = source->FBorderStyle;
    SetCanEdit(source->FDoInplaceEdit);
    SetHorizontalLines(source->FHorizontalLines);
    SetVerticalLines(source->FVerticalLines);
    SetScrollTracking(source->FScrollTracking);
    SetTracking(source->FTracking);
    SetHeaderHotTrack(source->FHeaderHotTrack);
    SetOwnerDrawByColumn(source->FOwnerDrawByColumn);
    SetOwnerDrawMask(source->FOwnerDrawMask);
    FDragTrgDrawMode = source->FDragTrgDrawMode;
    FView->SetVPosition(source->FTopIndex);
    SetAutoLineHeight(source->FAutoLineHeight);
    SetLineHeight(source->FLineHeight);
    SetStoragePath(source->FStoragePath);
    StaleHRange();
    RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FImages) SetImageList(FImages, nullptr, true, true);
    if (AComponent == FImages2) SetImageList(FImages2, nullptr, false, true);
}

// ----- The window ------------------------------------------------------------------------------------

void TCustomClTree::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // The window keeps its own bars also with the custom ones; its frame then makes no room for them.
    Params.Style |= WS_HSCROLL | WS_VSCROLL;
    if (FBorderStyle == bsSingle) {
        if (Controls::NewStyleControls && GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    if (FRightAlignedText) Params.ExStyle |= WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
}

void TCustomClTree::CreateWindowHandle(const TCreateParams& Params) {
    TClXPThemedControl::CreateWindowHandle(Params);
    AlignPieces();
}

void TCustomClTree::CreateWnd() {
    FFrameMessagePosted = false;
    TClXPThemedControl::CreateWnd();
    AlignPieces();
}

void TCustomClTree::AlignControls(TControl* AControl, TRect& Rect) {
    if (ComponentState().Contains(csDesigning)) return;
    TClXPThemedControl::AlignControls(AControl, Rect);
}

void TCustomClTree::Resize() {
    TClXPThemedControl::Resize();
    TUpdateBracket bracket(this);
    AlignPieces();
}

void TCustomClTree::SetParent(TWinControl* AParent) {
    TClXPThemedControl::SetParent(AParent);
    FFormSizing = false;
}

void TCustomClTree::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    if (FFlat || FUseCustomScrollBars || IsThemeApplied()) UpdateFrame();
}

void TCustomClTree::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TCustomClTree::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    for (TWinControl* part : std::initializer_list<TWinControl*>{FVScrollBar, FHScrollBar, FHeader})
        if (part && part->HandleAllocated()) Windows::PostMessage(part->GetHandle(), WM_SYSCOLORCHANGE, 0, 0);
}

void TCustomClTree::WMUpdateSBFrame(TMessage& Message) {
    if (HandleAllocated())
        Windows::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                              SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Message.Result = 0;
}

void TCustomClTree::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    FHScrollBar->SetEnabled(GetEnabled());
    FVScrollBar->SetEnabled(GetEnabled());
}

void TCustomClTree::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    GetCanvas()->GetFont()->Assign(GetFont());
    if (FHeader && FHeaderUseTreeFont) {
        FHeaderFont->Assign(GetFont());
        FHeader->GetFont()->Assign(GetFont());
        FHeader->AdjustHeaderHeight();
    }
    SetUpdating(true);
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
    if (Controls::NewStyleControls && FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
}

// ----- What the item model asks of the tree ----------------------------------------------------------

void TCustomClTree::InvalidateItem(TClTreeItem* Item, bool DoCheck) {
    if (!FView) return;
    int32_t index = IndexInView(Item);
    if (DoCheck && index < 0) return;
    TRect r = FView->GetItemRect(index);
    r.Bottom += 1;
    if ((DoCheck && Types::IsRectEmpty(r)) || FDestroying) return;
    if (FView->HandleAllocated()) Windows::InvalidateRect(FView->GetHandle(), &r, true);
}

void TCustomClTree::InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) {
    if (!FView) return;
    int32_t index = IndexInView(Item);
    if (DoCheck && index < 0) return;
    TRect r = FView->GetItemRect(index);
    r.Bottom += 1;
    r.Left = Left - FLeftPosition;
    r.Right = Right - FLeftPosition;
    if (DoCheck && Types::IsRectEmpty(r)) return;
    if (FView->HandleAllocated()) Windows::InvalidateRect(FView->GetHandle(), &r, true);
}

void TCustomClTree::ForgetItem(TClTreeItem* Item) {
    if (Item == FDelayedItem) StopDelayedFocus();
    if (!FView) return;
    if (FView->FDropTarget == Item) FView->FDropTarget = nullptr;
    if (FView->FHintItem == Item) FView->DoHideLineHint();
    FView->ForgetInputItem(Item);
}

void TCustomClTree::RemoveFromVisibleList(TClTreeItem* Item) {
    if (!FView || FView->FVisible.GetCount() == 0) return;
    int32_t i = FView->FVisible.IndexOfBack(FView->FVisible.GetCount() - 1, Item);
    if (i >= 0) FView->FVisible.Delete(i);
}

void TCustomClTree::ClearVisibleList() {
    if (FView) FView->FVisible.Clear();
}

bool TCustomClTree::IsInView(TClTreeItem* Item) {
    return IndexInView(Item) >= 0;
}

int32_t TCustomClTree::IndexInView(TClTreeItem* Item) const {
    if (!FView || !Item) return -1;
    return FView->FVisible.IndexOf(Item);
}

TRect TCustomClTree::GetItemRect(TClTreeItem* Item) {
    return FView ? FView->GetItemRect(IndexInView(Item)) : TRect{};
}

void TCustomClTree::EditItem(TClTreeItem* /*Item*/, int32_t /*SectionIndex*/) {
    // Cells are edited by the in-place editors, which this tree does not have yet.
}

void TCustomClTree::EndEditItem(bool Cancel) {
    if (FView) FView->DoEndEdit(Cancel);
}

TClTreeItem* TCustomClTree::GetDropTarget() const {
    return FView ? FView->FDropTarget : nullptr;
}

int32_t TCustomClTree::GetSectionCount() const {
    return FHeader ? FHeader->GetSections()->GetCount() : 0;
}

bool TCustomClTree::GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) {
    TClHeaderSection* section = FHeader ? FHeader->GetSections()->GetSection(SectionIndex) : nullptr;
    if (!section) return false;
    Left = section->GetLeft();
    Right = section->GetRight();
    return true;
}

void TCustomClTree::SortChildren(TClTreeItem* /*Parent*/) {
    // The whole tree is put in order at the end of a bracket of its own.
    Change({tchSortPending, tchUpdatePending});
}

void TCustomClTree::Sort(bool /*Recursive*/) {
    // The sort keys and orders come with the tree's sorting; until then a sort keeps the order the
    // items were added in.
}

TClHTMLData* TCustomClTree::CreateHTMLData() {
    if (!FRender) return nullptr;
    TClHTMLData* data = FRender->CreateData();
    TFont* font = GetFont();
    data->SetDefaultFont(font);
    data->DefaultColor = FTextColor;
    data->LinkColor = FLinkColor;
    data->LinkStyle = FLinkStyle;
    return data;
}

void TCustomClTree::PrepareHTMLData(TClHTMLData* Data, const WideString& Text) {
    if (FRender && Data) FRender->PrepareToData(Text, 0, false, Data);
}

void TCustomClTree::DestroyHTMLData(TClHTMLData* Data) {
    if (!Data) return;
    if (FRender)
        FRender->DestroyData(Data);
    else
        delete Data;
}

// ----- Whole-tree operations -------------------------------------------------------------------------

void TCustomClTree::FullExpand() {
    TClTreeItem* root = GetRoot();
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
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        TClTreeItem* item = FItems->GetItem(i);
        AnsiString line(static_cast<size_t>(std::max(0, item->GetLevel() - 1)), ' ');
        line += Codepages::WideToAnsi(item->GetText());
        line += "\r\n";
        Stream->WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    }
}
