// The advanced combo box: construction and properties, the subclassed edit and list windows, completion,
// the list's extent and flat bars, the frame and the button, and the published properties.
#include "controls/standard/clactrls_combo.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <map>

namespace {

// The combo box a subclassed edit or list window belongs to: the window procedures below stand in for
// the combo's methods.
std::map<HWND, TCustomClAdvancedComboBox*>& EditOwners() {
    // A function-local static is built on first use, so the map exists whenever a window procedure
    // or a destructor asks for it, whatever order static objects are initialised in.
    static std::map<HWND, TCustomClAdvancedComboBox*> owners;
    return owners;
}
// Lists have a map of their own because the two thunks dispatch to different methods: a list found
// among the edits would be sent to EditWndProc.
std::map<HWND, TCustomClAdvancedComboBox*>& ListOwners() {
    static std::map<HWND, TCustomClAdvancedComboBox*> owners;
    return owners;
}

// Bridges a plain Windows callback to a method of the owning combo. The method is a template
// argument, so EditThunk and ListThunk share this lookup; the message is packed into a TMessage
// and the Result left there by the method becomes the return value.
template <void (TCustomClAdvancedComboBox::*Proc)(TMessage&)>
LRESULT ChildThunk(std::map<HWND, TCustomClAdvancedComboBox*>& Owners, HWND Wnd, UINT Msg, WPARAM WParam,
                   LPARAM LParam) {
    auto it = Owners.find(Wnd);
    // A window without an owner gets default handling. This is why an owner is entered in the map
    // before the window is subclassed: in between, messages would miss the window's own procedure.
    if (it == Owners.end()) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    m.Result = 0;
    (it->second->*Proc)(m);
    return m.Result;
}

LRESULT EditThunk(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return ChildThunk<&TCustomClAdvancedComboBox::EditWndProc>(EditOwners(), Wnd, Msg, WParam, LParam);
}

LRESULT ListThunk(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return ChildThunk<&TCustomClAdvancedComboBox::ListWndProc>(ListOwners(), Wnd, Msg, WParam, LParam);
}

// Swaps in the new procedure and returns the previous one, which the caller must keep. It is
// needed to forward messages and to undo the subclassing later.
WNDPROC Subclass(HWND Wnd, WNDPROC Proc) {
    auto old = reinterpret_cast<WNDPROC>(Windows::GetWindowLong(Wnd, GWL_WNDPROC));
    Windows::SetWindowLong(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
    return old;
}

// Forwards a message to the procedure saved by Subclass. CallWindowProc is used instead of a
// direct call because the value read from GWL_WNDPROC may be a handle and not a plain function
// address. A null procedure falls back to DefWindowProc.
LRESULT CallSaved(WNDPROC Proc, HWND Wnd, TMessage& Message) {
    return Windows::CallWindowProc(Proc != nullptr ? Proc : Windows::DefWindowProc, Wnd, Message.Msg,
                                   Message.WParam, Message.LParam);
}

} // namespace

// Maps messages to handlers on top of the base class's table. CM_ENTER and CM_EXIT share one
// handler, since both just need a repaint. A new WM or CM handler in this class has no effect
// until it is entered here.
const TMessageTable& TCustomClAdvancedComboBox::ClassMessages() {
    using E = TCustomClAdvancedComboBox;
    static const TMessageTable t(
        &TCustomComboBox::ClassMessages(),
        {KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter), KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave),
         KELVOR_ON(WM_NCPAINT, E::WMNCPaint), KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
         KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus), KELVOR_ON(WM_PAINT, E::WMPaint),
         KELVOR_ON(WM_SIZE, E::WMSize), KELVOR_ON(CM_ENTER, E::CMEnterExit),
         KELVOR_ON(CM_EXIT, E::CMEnterExit), KELVOR_ON(CN_COMMAND, E::CNCommand),
         KELVOR_ON(WM_ERASEBKGND, E::WMEraseBkgnd), KELVOR_ON(WM_WINDOWPOSCHANGED, E::WMWindowPosChanged),
         KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode), KELVOR_ON(WM_THEMECHANGED, E::WMThemeChanged),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, E::IFMRepaintChildren),
         KELVOR_ON(CM_HINTSHOW, E::CMHintShow), KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged)});
    return t;
}

// The frame canvas starts without a device context; DrawFlatBorder lends it one for the length of
// a drawing.
TCustomClAdvancedComboBox::TCustomClAdvancedComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FFrameCanvas(std::make_unique<TCanvas>()) {}

// The window goes first, while this object can still answer the messages its destruction causes.
// The two Forget calls then remove whatever is left in the owner maps, so that no thunk can reach
// a combo that no longer exists; they do nothing for a child already forgotten.
TCustomClAdvancedComboBox::~TCustomClAdvancedComboBox() {
    DestroyHandle();
    ForgetEdit();
    ForgetList();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TCustomClAdvancedComboBox::SetActiveBorderType(TClFlatBorderType Value) {
    // Whether the active kind is on screen now: flat, and focused or under the mouse. Changing a
    // kind that is not showing needs no redraw, as DrawFlatBorder reads the option afresh when the
    // state changes.
    const bool seen = FParts.Options().Border.Flat && (IsFocused() || FParts.State().MouseOver);
    if (FParts.Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType", pcNone) &&
        seen)
        UpdateFrame();
}

void TCustomClAdvancedComboBox::SetInactiveBorderType(TClFlatBorderType Value) {
    // The mirror of the test in SetActiveBorderType: the inactive kind shows just while the combo
    // is flat, without focus and without the mouse over it.
    const bool seen = FParts.Options().Border.Flat && !IsFocused() && !FParts.State().MouseOver;
    if (FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType", pcNone) &&
        seen)
        UpdateFrame();
}

void TCustomClAdvancedComboBox::SetFlat(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", pcNone)) UpdateFrame();
}

void TCustomClAdvancedComboBox::SetLineBorderActiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor", pcPaint);
}

void TCustomClAdvancedComboBox::SetLineBorderInactiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor",
               pcPaint);
}

void TCustomClAdvancedComboBox::SetDropDownWidth(int32_t Value) {
    // Nothing is sent to the window here. CNCommand reads the value when the list drops, so a new
    // width takes effect at a later opening and not on a list already open.
    FParts.Set(KELVOR_PART(Options.DropDownWidth), Value, "SetDropDownWidth", pcNone);
}

void TCustomClAdvancedComboBox::SetAutoCompletion(bool Value) {
    // No refresh is needed: EditWndProc reads the option at each typed character.
    FParts.Set(KELVOR_PART(Options.AutoCompletion), Value, "SetAutoCompletion", pcNone);
}

void TCustomClAdvancedComboBox::SetHorizontalScroll(bool Value) {
    // The scroll style is applied in CreateParams and when the list is announced, so an existing
    // window must be built again to pick it up. Before the window exists, storing the option is
    // enough.
    if (FParts.Set(KELVOR_PART(Options.HorizontalScroll), Value, "SetHorizontalScroll", pcNone) &&
        HandleAllocated())
        RecreateWnd();
}

void TCustomClAdvancedComboBox::SetBtnFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.BtnFlat), Value, "SetBtnFlat", pcPaint);
}

void TCustomClAdvancedComboBox::SetBtnTransparent(bool Value) {
    FParts.Set(KELVOR_PART(Options.BtnTransparent), Value, "SetBtnTransparent", pcPaint);
}

void TCustomClAdvancedComboBox::SetBtnThinFrame(bool Value) {
    FParts.Set(KELVOR_PART(Options.BtnThinFrame), Value, "SetBtnThinFrame", pcPaint);
}

void TCustomClAdvancedComboBox::SetUseXPThemes(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcPaint);
}

void TCustomClAdvancedComboBox::SetHandleDialogKeys(bool Value) {
    // Read when WM_GETDLGCODE arrives, both by the combo and by its edit, so the change works from
    // the next such query on.
    FParts.Set(KELVOR_PART(Options.HandleDialogKeys), Value, "SetHandleDialogKeys", pcNone);
}

void TCustomClAdvancedComboBox::SetHint(const WideString& Value) {
    // The hint is kept twice: the full wide text in the options, and a narrow form made by
    // CreateUnicodeHintString in the inherited property. CMHintShow needs both, so they must be
    // changed together through this setter.
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClAdvancedComboBox::CMHintShow(TCMHintShow& Message) {
    // The inherited handler runs first, so that the wide hint is applied to the hint data it has
    // already prepared.
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TWinControl::GetHint(), FParts.Options().Hint);
}

// ---------------------------------------------------------------------------------------------------
// The window and its parts

void TCustomClAdvancedComboBox::CreateParams(TCreateParams& Params) {
    TCustomComboBox::CreateParams(Params);
    // The combo draws its own frame.
    Params.Style &= ~WS_BORDER;
    // WS_BORDER and WS_EX_CLIENTEDGE would both give the window a system edge around the frame
    // that DrawFlatBorder paints.
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // This sets the style of the combo itself. The dropped list is a separate window and receives
    // the same bit in WndProc when it is announced.
    if (FParts.Options().HorizontalScroll) Params.Style |= WS_HSCROLL;
}

void TCustomClAdvancedComboBox::CreateWnd() {
    TCustomComboBox::CreateWnd();
    // The theme is opened for a window handle, so this must follow the inherited creation. The
    // test for an applied theme keeps a second handle from overwriting one that is still open.
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TCustomClAdvancedComboBox::DestroyWnd() {
    TCustomComboBox::DestroyWnd();
    if (IsThemeApplied()) FreeThemeHandle();
}

void TCustomClAdvancedComboBox::CreateThemeHandle() {
    // The string is held in a local so that the pointer from c_str stays valid throughout the
    // call.
    const WideString classes = GetThemedClassName();
    FParts.Set(KELVOR_PART(State.Theme), Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true),
               "CreateThemeHandle", pcNone);
}

void TCustomClAdvancedComboBox::FreeThemeHandle() {
    FParts.Mutate("FreeThemeHandle", pcNone,
                  [&](auto& parts) { Cluxtheme::CloseControlTheme(parts.State.Theme); });
}

void TCustomClAdvancedComboBox::WMThemeChanged(TMessage& Message) {
    // Theme data opened before the change is out of date. Rebuilding the window passes through
    // DestroyWnd and CreateWnd, which close the old handle and open a new one.
    RecreateWnd();
    Message.Result = 1;
}

void TCustomClAdvancedComboBox::ForgetEdit() {
    ForgetChild(&TClAdvancedComboState::EditWnd, &TClAdvancedComboState::EditDefProc, EditOwners(),
                "ForgetEdit");
}

void TCustomClAdvancedComboBox::ForgetList() {
    ForgetChild(&TClAdvancedComboState::ListWnd, &TClAdvancedComboState::ListDefProc, ListOwners(),
                "ForgetList");
}

// Shared by the edit and the list: member pointers say which pair of state fields to clear, and
// Owners which map to clean. The window field, its saved procedure and the map entry belong
// together and are dropped in one step.
void TCustomClAdvancedComboBox::ForgetChild(HWND TClAdvancedComboState::*Wnd,
                                            WNDPROC TClAdvancedComboState::*DefProc,
                                            std::map<HWND, TCustomClAdvancedComboBox*>& Owners,
                                            const char* What) {
    // Copied before the state is cleared, since the handle is still needed to restore the
    // procedure and to erase the map entry. A null handle means that there is nothing to undo, so
    // calling this twice does no harm.
    const HWND wnd = FParts.State().*Wnd;
    if (wnd == nullptr) return;
    FParts.Mutate(What, pcNone, [&](auto& p) {
        // The window gets its own procedure back, when it is still there.
        const WNDPROC defProc = p.State.*DefProc;
        // The handle may outlive its window, so IsWindow is asked before the procedure is written
        // back.
        if (Windows::IsWindow(wnd) && defProc != nullptr)
            Windows::SetWindowLong(wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(defProc));
        Owners.erase(wnd);
        p.State.*Wnd = nullptr;
        p.State.*DefProc = nullptr;
    });
}

void TCustomClAdvancedComboBox::WndProc(TMessage& Message) {
    // The combo announces its edit and its list as they come and go: they are subclassed meanwhile.
    const bool notify = Message.Msg == WM_PARENTNOTIFY;
    const auto child = reinterpret_cast<HWND>(Message.LParam);
    // WM_PARENTNOTIFY carries the event in the low word of WParam and the child's handle in
    // LParam. The child is released before the inherited handler runs, while its handle can still
    // be compared with the stored ones.
    if (notify && LOWORD(Message.WParam) == WM_DESTROY) {
        if (child != nullptr && child == FParts.State().EditWnd) ForgetEdit();
        if (child != nullptr && child == FParts.State().ListWnd) ForgetList();
    }
    TCustomComboBox::WndProc(Message);
    // From here on just the creation of a child matters. The combo's own handle must exist too,
    // because its style is read below.
    if (!notify || LOWORD(Message.WParam) != WM_CREATE || child == nullptr || !HandleAllocated()) return;
    const std::string cls = Windows::GetClassName(child).substr(0, 50);
    // The tested bit is set in CBS_DROPDOWN (2) and CBS_DROPDOWNLIST (3) but not in CBS_SIMPLE
    // (1), so the edit of a simple combo is not subclassed.
    if (Sysutils::SameText(cls, "Edit") && (Windows::GetWindowLong(GetHandle(), GWL_STYLE) & 2) != 0) {
        // Releases an edit still on record. Subclassing the same window twice would save EditThunk
        // as its own procedure, and CallSaved would then call back into itself without end.
        ForgetEdit();
        FParts.Mutate("SubclassEdit", pcNone, [&](auto& parts) {
            parts.State.EditWnd = child;
            // The owner is entered before the procedure is swapped, so the thunk finds the combo
            // from the first message on.
            EditOwners()[child] = this;
            parts.State.EditDefProc = Subclass(child, &EditThunk);
        });
    } else if (Sysutils::SameText(cls, "ComboLBox")) {
        FParts.Mutate("SubclassList", pcNone, [&](auto& parts) {
            parts.State.ListWnd = child;
            // A list that is already subclassed is left as it is: saving ListThunk as the list's
            // own procedure would make CallSaved recurse.
            if (parts.State.ListDefProc == nullptr) {
                ListOwners()[child] = this;
                parts.State.ListDefProc = Subclass(child, &ListThunk);
            }
            // The combo creates its list itself, without asking CreateParams, so the horizontal
            // bar's style is added to the list here.
            if (parts.Options.HorizontalScroll)
                Windows::SetWindowLong(child, GWL_STYLE,
                                       Windows::GetWindowLong(child, GWL_STYLE) | WS_HSCROLL);
        });
    }
}

void TCustomClAdvancedComboBox::EditWndProc(TMessage& Message) {
    // The handle is copied because handling the message may clear the stored one, as WM_DESTROY
    // does below.
    HWND edit = FParts.State().EditWnd;
    switch (Message.Msg) {
    case WM_DESTROY: {
        // The edit's procedure is put back before WM_DESTROY is forwarded, so later messages such
        // as WM_NCDESTROY go straight to it. The event runs while the combo still records the
        // edit; the map entry and the state fields are cleared last.
        const WNDPROC own = FParts.State().EditDefProc;
        Windows::SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        Message.Result = CallSaved(own, edit, Message);
        PassToEvent(FParts.Events().OnEditMessage, "OnEditMessage", Message);
        EditOwners().erase(edit);
        FParts.Mutate("EditDestroyed", pcNone, [&](auto& parts) {
            parts.State.EditWnd = nullptr;
            parts.State.EditDefProc = nullptr;
        });
        return;
    }
    case WM_CHAR:
        // The edit takes the character first, since completion works on the text and caret that
        // result from it. This case returns without raising OnEditMessage.
        Message.Result = CallSaved(FParts.State().EditDefProc, edit, Message);
        // Backspace never completes: it would put back what the user just took away.
        if (FParts.Options().AutoCompletion && GetStyle() == csDropDown && Message.WParam != 8)
            DoAutoComplete();
        return;
    case WM_GETDLGCODE:
        if (FParts.Options().HandleDialogKeys) {
            // The flag is added to the edit's own answer, so its other wishes stay. With it, keys
            // that a dialog would take, such as Tab, Enter and Escape, are offered to the edit.
            Message.Result = CallSaved(FParts.State().EditDefProc, edit, Message) | DLGC_WANTALLKEYS;
            return;
        }
        break;
    default:
        break;
    }
    PassToEvent(FParts.Events().OnEditMessage, "OnEditMessage", Message);
    // The handler may have freed the combo's edit.
    if (FParts.State().EditWnd == nullptr) return;
    // The edit's own procedure runs after the event, and its return value replaces a Result set by
    // the handler.
    Message.Result = CallSaved(FParts.State().EditDefProc, edit, Message);
}

void TCustomClAdvancedComboBox::ListWndProc(TMessage& Message) {
    HWND list = FParts.State().ListWnd;
    if (Message.Msg == WM_DESTROY) {
        // Saved in a local because the state is cleared below, while the procedure is still needed
        // to forward the message and to be put back.
        const WNDPROC own = FParts.State().ListDefProc;
        Message.Result = CallSaved(own, list, Message);
        Windows::SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        ListOwners().erase(list);
        FParts.Mutate("ListDestroyed", pcNone, [&](auto& parts) {
            parts.State.ListWnd = nullptr;
            parts.State.ListDefProc = nullptr;
            PassToEvent(parts.Events.OnListMessage, "OnListMessage", Message);
        });
        return;
    }
    PassToEvent(FParts.Events().OnListMessage, "OnListMessage", Message);
    // The handler may have freed the combo's list.
    if (FParts.State().ListWnd == nullptr) return;
    const WNDPROC own = FParts.State().ListDefProc;
    switch (Message.Msg) {
    case WM_NCPAINT:
        // The list draws its standard frame and bars first; the flat bars then go over them. In
        // the other order they would be painted out.
        Message.Result = CallSaved(own, list, Message);
        DrawListScrollBars();
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        Message.Result = CallSaved(own, list, Message);
        // Picks the flag for the bar being scrolled, to be handed to Set as the field to change.
        // Dragging the vertical thumb, for example, sends WM_VSCROLL with SB_THUMBTRACK and sets
        // ListVTracking; SB_THUMBPOSITION on release clears it. DrawListScrollBars passes both
        // flags on.
        auto tracking = [&](auto& p) -> auto& {
            return Message.Msg == WM_HSCROLL ? p.State.ListHTracking : p.State.ListVTracking;
        };
        if (LOWORD(Message.WParam) == SB_THUMBTRACK) FParts.Set(tracking, true, "ListScroll", pcNone);
        if (LOWORD(Message.WParam) == SB_THUMBPOSITION) FParts.Set(tracking, false, "ListScroll", pcNone);
        // The list drew its standard bars: the flat ones follow with its next frame.
        if (FParts.Options().Border.Flat) ScheduleListFrame();
        return;
    }
    default:
        break;
    }
    // The messages below change the text widths or the set of items, so WidestItem must follow
    // them. Without horizontal scrolling that bookkeeping is skipped.
    if (FParts.Options().HorizontalScroll) {
        switch (Message.Msg) {
        case WM_SETFONT:
            // A new font changes the width of the items, so the stored maximum is worthless and is
            // measured again over the whole list.
            Message.Result = CallSaved(own, list, Message);
            GetCanvas()->SetFont(GetFont());
            ResetHorizontalExtent();
            return;
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            Message.Result = CallSaved(own, list, Message);
            // A successful call returns the new item's index; LB_ERR and LB_ERRSPACE are negative
            // and leave the extent alone. Adding can just raise the maximum, so one measurement is
            // enough: with 80 stored, a new item of 95 gives 95 and one of 60 keeps 80.
            if (Message.Result >= 0) {
                const int32_t widest =
                    std::max(FParts.State().WidestItem, GetItemWidth(static_cast<int32_t>(Message.Result)));
                FParts.Set(KELVOR_PART(State.WidestItem), widest, "LB_ADDSTRING", pcNone);
                SetHorizontalExtent();
            }
            return;
        case LB_DELETESTRING:
            // Measured before the deletion, while the index still names the item that is about to
            // go. If it was as wide as the maximum, the rest must be scanned again: with 80
            // stored, losing an item of 80 causes a scan, losing one of 50 does not.
            if (GetItemWidth(static_cast<int32_t>(Message.WParam)) >= FParts.State().WidestItem) {
                Message.Result = CallSaved(own, list, Message);
                ResetHorizontalExtent();
            } else {
                Message.Result = CallSaved(own, list, Message);
            }
            return;
        case LB_RESETCONTENT:
            // An empty list has no widest item, so the extent returns to zero without measuring.
            FParts.Set(KELVOR_PART(State.WidestItem), 0, "LB_RESETCONTENT", pcNone);
            SetHorizontalExtent();
            Message.Result = CallSaved(own, list, Message);
            return;
        default:
            break;
        }
    }
    Message.Result = CallSaved(own, list, Message);
}

void TCustomClAdvancedComboBox::PassToEvent(const TEventSlot<TWndMethod>& Slot, const char* What,
                                            TMessage& Message) {
    // The event sees the window's paints as they run: a paint message reaches it unmarked (what the
    // handler changes there is checked as any change in a paint), every other through Fire.
    if (Paintcheck::PaintMessageName(Message.Msg, Message.WParam) != nullptr) {
        // An empty slot is skipped here by hand, because this path does not go through Fire.
        if (Slot) Slot.Get()(Message);
        return;
    }
    FParts.Fire(Slot, What, Message);
}

void TCustomClAdvancedComboBox::ScheduleListFrame() {
    HWND list = FParts.State().ListWnd;
    // DrawListScrollBars draws nothing on a themed combo, so there is no frame to schedule for it.
    if (IsThemeApplied() || list == nullptr) return;
    // An empty region adds no client area to the update, so the items are not repainted for the
    // sake of the bars. The guard object frees the region on return.
    const TGdiObject<HRGN> none(Windows::CreateRectRgn(0, 0, 0, 0));
    Windows::RedrawWindow(list, nullptr, none.Get(), RDW_INVALIDATE | RDW_FRAME);
}

void TCustomClAdvancedComboBox::DrawListScrollBars() {
    HWND list = FParts.State().ListWnd;
    if (IsThemeApplied() || !FParts.Options().Border.Flat || list == nullptr) return;
    const TWindowDC dc(list);
    if (dc.Get() == nullptr) return;
    TRect r;
    Windows::GetWindowRect(list, r);
    // GetWindowRect answers in screen coordinates, while a window DC starts at the window's own
    // corner. A list at (300, 200)-(420, 300) becomes (0, 0)-(120, 100).
    Types::OffsetRect(r, -r.Left, -r.Top);
    Clvclutils::DrawFlatScrollbars(
        list, dc.Get(), r, false, ssBoth, FParts.State().ListHTracking, FParts.State().ListVTracking, false,
        Windows::GetWindowLong(list, GWL_STYLE), Windows::GetWindowLong(list, GWL_EXSTYLE));
}

AnsiString TCustomClAdvancedComboBox::GetTextFromItem(int32_t Index) {
    return GetItems()->Get(Index);
}

int32_t TCustomClAdvancedComboBox::GetItemWidth(int32_t Index) {
    // An index outside the list measures as 0, which can never raise the maximum.
    if (Index < 0 || Index >= GetItems()->GetCount()) return 0;
    // The canvas must carry the control's font before measuring, or the width would belong to
    // another one. The extra "W" leaves some room after the text at the right end of the scroll
    // range.
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextWidth(GetItems()->Get(Index) + "W");
}

void TCustomClAdvancedComboBox::ResetHorizontalExtent() {
    // Starting from 0 instead of the stored value lets the maximum shrink, which the comparison
    // made when an item is added cannot do. An empty list ends at 0.
    int32_t widest = 0;
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i)
        widest = std::max(widest, GetItemWidth(i));
    FParts.Set(KELVOR_PART(State.WidestItem), widest, "ResetHorizontalExtent", pcNone);
    SetHorizontalExtent();
}

void TCustomClAdvancedComboBox::SetHorizontalExtent() {
    // Without a list window the width just stays in the state.
    if (FParts.State().ListWnd != nullptr)
        Windows::SendMessage(FParts.State().ListWnd, LB_SETHORIZONTALEXTENT,
                             static_cast<WPARAM>(FParts.State().WidestItem), 0);
}

void TCustomClAdvancedComboBox::DoAutoComplete() {
    // With no selection, start is the caret position. Text from there on is ignored in the
    // comparison and replaced by the completion.
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    const AnsiString text = GetText();
    // Limits the position to the length of the text, which keeps the cut within the string.
    const auto typed = static_cast<int32_t>(std::min<size_t>(start, text.size()));
    const AnsiString prefix = text.substr(0, static_cast<size_t>(typed));
    // An empty prefix matches every item, so without this return the first item would be filled in
    // before anything was typed.
    if (prefix.empty()) return;
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i) {
        // The comparison is case-sensitive and the first match in list order wins. Typing "ap"
        // finds "apricot" but not "Apricot"; an item shorter than the prefix cannot match.
        if (GetTextFromItem(i).compare(0, prefix.size(), prefix) != 0) continue;
        // The item's own text is filled in, even where an override of GetTextFromItem supplies
        // something else to compare with. For "ap" and "apricot" the selection is set from 7 to 2:
        // "ricot" is selected and the caret stays after the typed part.
        const AnsiString item = GetItems()->Get(i);
        SetText(item);
        // The completed part is selected, so that typing on replaces it.
        if (FParts.State().EditWnd != nullptr)
            Windows::SendMessage(FParts.State().EditWnd, EM_SETSEL, static_cast<WPARAM>(item.size()), typed);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Focus, the mouse and notifications

bool TCustomClAdvancedComboBox::IsFocused() {
    if (!HandleAllocated()) return false;
    HWND focus = Windows::GetFocus();
    HWND wnd = GetHandle();
    // In the CBS_DROPDOWN style the keyboard focus sits in the child edit and not in the combo, so
    // the topmost child is compared with the focused window. The mask 3 isolates the style's type
    // bits.
    if ((Windows::GetWindowLong(wnd, GWL_STYLE) & 3) == CBS_DROPDOWN && focus != nullptr &&
        focus == Windows::GetTopWindow(wnd))
        return true;
    return focus == wnd;
}

void TCustomClAdvancedComboBox::UpdateFrame() {
    if (HandleAllocated())
        Windows::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void TCustomClAdvancedComboBox::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    // The flag is set before the frame is scheduled, because DrawFlatBorder chooses its colours
    // and kind from it.
    FParts.Set(KELVOR_PART(State.MouseOver), true, "CMMouseEnter", pcNone);
    const TClFlatBorderOptions& b = FParts.Options().Border;
    // A redraw is worth it just where the mouse can change the look: a theme may show a hot
    // button, a flat frame without focus may switch its kind, and a line border may switch its
    // colour. With the focus, the frame already has its active kind.
    if ((Cluxtheme::ThemesAvailable && Cluxtheme::IsThemeActive != nullptr && Cluxtheme::IsThemeActive()) ||
        (b.Flat && !IsFocused() && b.ActiveBorderType != b.InactiveBorderType) ||
        (b.InactiveBorderType == fbtColorLineBorder && b.LineBorderActiveColor != b.LineBorderInactiveColor))
        UpdateFrame();
}

void TCustomClAdvancedComboBox::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), false, "CMMouseLeave", pcNone);
    const TClFlatBorderOptions& b = FParts.Options().Border;
    // The same conditions as on entering, so that a look put on there is taken off here. Change
    // the two tests together.
    if ((Cluxtheme::ThemesAvailable && Cluxtheme::IsThemeActive != nullptr && Cluxtheme::IsThemeActive()) ||
        (b.Flat && !IsFocused() && b.ActiveBorderType != b.InactiveBorderType) ||
        (b.InactiveBorderType == fbtColorLineBorder && b.LineBorderActiveColor != b.LineBorderInactiveColor))
        UpdateFrame();
}

void TCustomClAdvancedComboBox::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    // The whole control is invalidated and not just its frame, as the button's look depends on the
    // focus too.
    Invalidate();
}

void TCustomClAdvancedComboBox::CMEnterExit(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomClAdvancedComboBox::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Theme state, frame and arrow are all drawn according to the enabled state.
    Invalidate();
}

void TCustomClAdvancedComboBox::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Border.Flat) UpdateFrame();
}

void TCustomClAdvancedComboBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Border.Flat) UpdateFrame();
}

void TCustomClAdvancedComboBox::CNCommand(TMessage& Message) {
    InheritedMessage(Message);
    switch (HIWORD(Message.WParam)) {
    // The width is sent just before the list appears. With a control 120 wide, an option of 200 is
    // sent and one of 80 is skipped.
    case CBN_DROPDOWN:
        // A width below the control's changes nothing: the list is never narrower than the control.
        if (FParts.Options().DropDownWidth >= GetWidth() && HandleAllocated())
            Windows::SendMessage(GetHandle(), CB_SETDROPPEDWIDTH,
                                 static_cast<WPARAM>(FParts.Options().DropDownWidth), 0);
        break;
    case CBN_CLOSEUP:
        // The button is drawn pressed while the list is down and must be drawn again once it has
        // closed.
        Invalidate();
        break;
    default:
        break;
    }
}

void TCustomClAdvancedComboBox::WMGetDlgCode(TMessage& Message) {
    // Arrow keys and characters are claimed in any case; claiming the remaining dialog keys is
    // left to the option.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FParts.Options().HandleDialogKeys) Message.Result |= DLGC_WANTALLKEYS;
}

void TCustomClAdvancedComboBox::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClAdvancedComboBox::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
}

// ---------------------------------------------------------------------------------------------------
// Painting: the frame and the button over what the window drew

void TCustomClAdvancedComboBox::WMEraseBkgnd(TMessage& Message) {
    // A nonzero result tells Windows that the background is done, so it is not filled before
    // painting, which would flicker.
    Message.Result = 1;
}

void TCustomClAdvancedComboBox::WMPaint(TWMPaint& Message) {
    // A caller that supplies its own DC gets the inherited picture alone: the frame is drawn on a
    // DC of the window, which would be the wrong target.
    if (Message.DC() != nullptr) {
        InheritedMessage(Message.Message);
        return;
    }
    // The frame and the button go over what the window drew, in the same paint.
    Clflatborder::PaintWindowThen(
        this, Message, [&] { InheritedMessage(Message.Message); },
        [this](HDC) {
            // The frame is laid out from (0, 0) at the window's corner, so a DC of the whole
            // window is taken in place of the one handed in.
            const TWindowDC dc(GetHandle());
            DrawFlatBorder(dc.Get(), true);
        });
}

void TCustomClAdvancedComboBox::WMNCPaint(TMessage& Message) {
    InheritedMessage(Message);
    // The button is left to WMPaint; this pass asks for the frame alone, and just when the combo
    // is flat.
    if (!FParts.Options().Border.Flat || !HandleAllocated()) return;
    const TWindowDC dc(GetHandle());
    DrawFlatBorder(dc.Get(), false);
    Message.Result = 0;
}

void TCustomClAdvancedComboBox::DrawFlatBorder(HDC DC, bool DrawButton) {
    if (DC == nullptr || !HandleAllocated()) return;
    HWND wnd = GetHandle();
    const TRect r{0, 0, GetWidth(), GetHeight()};
    // Asked from the window each time instead of being stored, so it cannot go stale.
    const bool dropped = Windows::SendMessage(wnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
    const bool active = IsFocused() || FParts.State().MouseOver;
    const int barWidth = Windows::GetSystemMetrics(SM_CXVSCROLL);
    if (IsThemeApplied() && Cluxtheme::DrawThemeBackground != nullptr) {
        // The order sets the priority: a disabled combo shows state 4 even if the mouse is over
        // it, and an open list (3) outranks the hot state (2).
        const int state = !GetEnabled() ? 4 : dropped ? 3 : FParts.State().MouseOver ? 2 : 1;
        // The clip region changed below is restored when this block ends, so the plain drawing
        // that follows a failed theme call is not cut by it.
        const TSaveDC saved(DC);
        TRect client = GetClientRect();
        // Takes the text area, without the button and the two-pixel frame, out of the clip so that
        // the theme background does not cover it. With a client area of 120 by 21 and a bar of 17,
        // (2, 2)-(101, 19) is left untouched.
        client.Right -= barWidth;
        Types::InflateRect(client, -2, -2);
        Windows::ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
        TRect button{r.Right - 1 - barWidth, r.Top + 1, r.Right - 1, r.Bottom - 1};
        // The frame uses the theme opened for "EDIT" and the button the one for "COMBOBOX". Unless
        // both calls succeed, the plain drawing below paints over the result.
        if (Cluxtheme::DrawThemeBackground(FParts.State().Theme, DC, 0, 0, &r, nullptr) == S_OK &&
            Cluxtheme::DrawThemeBackgroundTo(u"COMBOBOX", DC, 1, state, button, nullptr) == S_OK)
            return;
    }
    const TClFlatBorderOptions& b = FParts.Options().Border;
    // A combo that is not flat has a sunken frame whatever its border kinds say; otherwise focus
    // or mouse decides between the two.
    const TClFlatBorderType kind = !b.Flat ? fbtSunken : active ? b.ActiveBorderType : b.InactiveBorderType;
    const TColor line = active ? b.LineBorderActiveColor : b.LineBorderInactiveColor;
    FFrameCanvas->SetHandle(DC);
    // The canvas must let go of the DC before the caller releases it. The scope exit covers the
    // early return for a frame without a button as well.
    const TScopeExit release([this] { FFrameCanvas->SetHandle(nullptr); });
    FFrameCanvas->GetBrush()->SetColor(GetColor());
    Clvclutils::DrawFlatFrameEx2(DC, r, line, GetColor(), active, GetEnabled(), Clvclutils::AllBorderSides,
                                 kind);
    if (!DrawButton) return;
    // On a standard window-coloured combo the button takes the usual button face; a combo with a
    // colour of its own passes that colour on to the button.
    const TColor buttonColor = GetColor() == clWindow ? clBtnFace : GetColor();
    TRect button = r;
    Types::InflateRect(button, -2, -2);
    // The button lies inside the two-pixel frame and is as wide as a vertical scroll bar. For a
    // control of 120 by 21 and a bar of 17 it is (101, 2)-(118, 19).
    button.Left = button.Right - barWidth;
    Clvclutils::FillSolidRect2(DC, button, FParts.Options().BtnTransparent ? GetColor() : buttonColor);
    if (!FParts.Options().BtnTransparent) {
        // The cases go by priority: a flat button has a plain outline while closed, a line border
        // repeats its line around the button, and the rest get a raised or pressed frame. An open
        // flat button falls through to the later cases, so that it can look pressed.
        if (FParts.Options().BtnFlat && !dropped) {
            FFrameCanvas->GetBrush()->SetColor(buttonColor);
            FFrameCanvas->FrameRect(button);
        } else if (b.Flat && kind == fbtColorLineBorder) {
            Clvclutils::DrawFlatFrameEx2(DC, button, line, buttonColor, active, GetEnabled(),
                                         Clvclutils::AllBorderSides, fbtColorLineBorder);
        } else {
            Clvclutils::DrawButtonFrameEx(DC, button, !b.Flat || (active && !FParts.Options().BtnThinFrame),
                                          dropped, buttonColor, FParts.Options().BtnThinFrame);
        }
    }
    // Drawn last, since the fill and the frames above would cover it.
    Clvclutils::DrawArrow(FFrameCanvas.get(), eadDown, button, GetFont()->GetColor(), GetEnabled());
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedComboBox::ClassTypeInfo() {
    using P = TClAdvancedComboBox;
    // The defaults repeat the initial values in TClAdvancedComboOptions, such as 1 for
    // BtnThinFrame and UseXPThemes and 0 for DropDownWidth; change both places together. Hint is
    // bound by hand to this class's wide getter and setter, which hide the inherited ones.
    static const TClassInfo info("TClAdvancedComboBox", &TCustomComboBox::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
                                  KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
                                  KELVOR_PROPERTY(P, AutoCompletion),
                                  KELVOR_PROPERTY(P, BtnFlat).SetDefault(0),
                                  KELVOR_PROPERTY(P, BtnThinFrame).SetDefault(1),
                                  KELVOR_PROPERTY(P, BtnTransparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, DropDownWidth).SetDefault(0),
                                  KELVOR_PROPERTY(P, Flat),
                                  KELVOR_PROPERTY(P, HandleDialogKeys),
                                  KELVOR_PROPERTY(P, HorizontalScroll),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
                                  KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
                                  TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
                                  KELVOR_PROPERTY(P, Style).SetDefault(csDropDown),
                                  KELVOR_PROPERTY(P, DropDownCount).SetDefault(8),
                                  KELVOR_PROPERTY(P, ItemHeight),
                                  KELVOR_PROPERTY(P, MaxLength).SetDefault(0),
                                  KELVOR_PROPERTY(P, Sorted).SetDefault(0),
                                  KELVOR_PROPERTY(P, Items),
                                  KELVOR_PROPERTY(P, ItemIndex).SetDefault(-1),
                                  KELVOR_PROPERTY(P, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(P, ParentColor).SetDefault(0)},
                                 TypInfo::ComponentFactory<TClAdvancedComboBox>());
    return info;
}

namespace {

// The initialiser is run for its side effect, registering the class without a call from the
// program. The constant merely gives it a place to run and is not read, hence the attribute.
[[maybe_unused]] const bool ClAdvancedComboBoxRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedComboBox::ClassTypeInfo()});
    return true;
}();

} // namespace
