// TControl: bounds, alignment requests, appearance properties, mouse handling and message routing.
#include "platform/gui/controls.h"

#include "platform/gui/actnlist.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintmarks.h"

#include <cstring>
#include <optional>

using namespace Controls;
using namespace Types;

namespace {

// Windowless control that holds the mouse on behalf of its parent's window, since Windows can give
// the capture to a window handle only. SetCaptureControl writes it, GetCaptureControl checks it
// against the window that really has the capture, and the destructor clears it so that it cannot
// dangle.
TControl* CaptureControlPtr = nullptr;

// Indexed directly by TAlign, so the rows must stay in the order of that enumeration. alTop, for
// example, gives left, top and right: the control sticks to the upper edge and stretches sideways
// with its parent.
const TAnchors AnchorAlign[] = {
    {akLeft, akTop},                    // alNone
    {akLeft, akTop, akRight},           // alTop
    {akLeft, akRight, akBottom},        // alBottom
    {akLeft, akTop, akBottom},          // alLeft
    {akRight, akTop, akBottom},         // alRight
    {akLeft, akTop, akRight, akBottom}, // alClient
    {akLeft, akTop}                     // alCustom
};

} // namespace

// The null base makes this the root table: a search that climbs through Base() ends here and then
// falls to DefaultHandler. The static is built on the first call, so it does not depend on the
// order in which other translation units set up their globals.
const TMessageTable& TControl::ClassMessages() {
    static const TMessageTable t(nullptr,
                                 {
                                     KELVOR_ON(WM_LBUTTONDOWN, TControl::WMLButtonDown),
                                     KELVOR_ON(WM_RBUTTONDOWN, TControl::WMRButtonDown),
                                     KELVOR_ON(WM_MBUTTONDOWN, TControl::WMMButtonDown),
                                     KELVOR_ON(WM_LBUTTONDBLCLK, TControl::WMLButtonDblClk),
                                     KELVOR_ON(WM_RBUTTONDBLCLK, TControl::WMRButtonDblClk),
                                     KELVOR_ON(WM_MBUTTONDBLCLK, TControl::WMMButtonDblClk),
                                     KELVOR_ON(WM_MOUSEMOVE, TControl::WMMouseMove),
                                     KELVOR_ON(WM_LBUTTONUP, TControl::WMLButtonUp),
                                     KELVOR_ON(WM_RBUTTONUP, TControl::WMRButtonUp),
                                     KELVOR_ON(WM_MBUTTONUP, TControl::WMMButtonUp),
                                     KELVOR_ON(WM_MOUSEWHEEL, TControl::WMMouseWheel),
                                     KELVOR_ON(WM_CANCELMODE, TControl::WMCancelMode),
                                     KELVOR_ON(WM_CONTEXTMENU, TControl::WMContextMenu),
                                     KELVOR_ON(CM_VISIBLECHANGED, TControl::CMVisibleChanged),
                                     KELVOR_ON(CM_ENABLEDCHANGED, TControl::CMEnabledChanged),
                                     KELVOR_ON(CM_FONTCHANGED, TControl::CMFontChanged),
                                     KELVOR_ON(CM_COLORCHANGED, TControl::CMColorChanged),
                                     KELVOR_ON(CM_PARENTFONTCHANGED, TControl::CMParentFontChanged),
                                     KELVOR_ON(CM_PARENTCOLORCHANGED, TControl::CMParentColorChanged),
                                     KELVOR_ON(CM_PARENTSHOWHINTCHANGED, TControl::CMParentShowHintChanged),
                                     KELVOR_ON(CM_BIDIMODECHANGED, TControl::CMBiDiModeChanged),
                                     KELVOR_ON(CM_HITTEST, TControl::CMHitTest),
                                     KELVOR_ON(CM_MOUSEWHEEL, TControl::CMMouseWheel),
                                     KELVOR_ON(CM_DRAG, TControl::CMDrag),
                                 });
    return t;
}

// The window procedure and the font event both capture this, so they are valid for the lifetime of
// this object alone. The font event is what brings later changes of the font to FontChanged.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    FWindowProc = [this](TMessage& M) { WndProc(M); };
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FFont = std::make_unique<TFont>();
    FFont->SetOnChange([this](TObject* Sender) { FontChanged(Sender); });
    FConstraints = std::make_unique<TSizeConstraints>(this);
}

// Outside references to the control are dropped while its own fields still exist. FParent has to
// be intact up to the last step, because SetParent(nullptr) uses it to reach RemoveControl.
// Virtual calls made from here no longer reach overrides in derived classes.
TControl::~TControl() {
    Destroying();
    DragControlGone(this);
    if (Forms::Application != nullptr) Forms::Application->ControlDestroyed(this);
    if (CaptureControlPtr == this) CaptureControlPtr = nullptr;
    if (FParent != nullptr) SetParent(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Messages.

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // WM_SETTEXT and WM_SETFONT change the control even when a caller sends them directly, so they
    // get a change scope of their own. SetTextAs goes straight to DeliverMessage because it has
    // already opened one under its caller's name.
    if constexpr (Paintcheck::Enabled) {
        if (Msg == WM_SETTEXT || Msg == WM_SETFONT) {
            const Paintcheck::TChangeScope change(this, Msg == WM_SETTEXT ? "WM_SETTEXT" : "WM_SETFONT");
            return DeliverMessage(Msg, WParam, LParam);
        }
    }
    return DeliverMessage(Msg, WParam, LParam);
}

// Calls the window procedure synchronously instead of posting to the queue. Result starts at 0, so
// a message that nobody answers returns 0. Going through FWindowProc rather than WndProc lets a
// procedure installed with SetWindowProc see these messages too.
LRESULT TControl::DeliverMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    m.Result = 0;
    if (!FWindowProc) return 0;
    if constexpr (Paintcheck::Enabled) {
        // The name serves as both test and label: null means the message is not a paint message
        // and takes the ordinary path below.
        if (const char* paint = Paintcheck::PaintMessageName(Msg, WParam)) {
            Paintcheck::TPaintScope painting(nullptr, this, paint);
            FWindowProc(m);
            return m.Result;
        }
    }
    FWindowProc(m);
    return m.Result;
}

// An empty Value restores the route to WndProc instead of leaving the control without a procedure.
// A replacement that still wants the normal handling has to call WndProc, or the procedure it
// replaced, itself.
void TControl::SetWindowProc(TWndMethod Value) {
    const Paintcheck::TChangeScope change(this, "SetWindowProc");
    if (Value)
        FWindowProc = std::move(Value);
    else
        FWindowProc = [this](TMessage& M) { WndProc(M); };
}

// Filters key and mouse messages before the table lookup. Returning early from here swallows the
// message, so neither a table handler nor DefaultHandler sees it.
void TControl::WndProc(TMessage& Message) {
    if (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST) {
        TCustomForm* form = Forms::GetParentForm(this);
        // The parent form is asked before the control's own handlers, and true from WantChildKey
        // ends the processing here.
        if (form != nullptr && form->WantChildKey(this, Message)) return;
    } else if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // Without double clicks of its own, a double click arrives as a second press.
        if (!FControlStyle.Contains(csDoubleClicks)) {
            // One subtraction serves all three buttons, because each double click code lies 2
            // above its press: WM_RBUTTONDBLCLK, 0x0206, becomes WM_RBUTTONDOWN, 0x0204. It must
            // come before the switch, which then treats the message as a press.
            if (Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK ||
                Message.Msg == WM_MBUTTONDBLCLK)
                Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        }
        switch (Message.Msg) {
        case WM_MOUSEMOVE:
            if (Forms::Application != nullptr) Forms::Application->HintMouseMessage(this, Message);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A control that drags by itself starts dragging instead of taking the press.
            if (FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning)) {
                // Dispatch is skipped, so WMLButtonDown does not run: the press takes no capture
                // and sets no csClicked, and its release therefore produces no Click. In the
                // designer the drag mode is ignored and the press goes through normally.
                BeginAutoDrag();
                return;
            }
            // Records that the button is down, which is separate from csClicked, the mark for a
            // press that may still turn into a click.
            FControlState.Include(csLButtonDown);
            break;
        case WM_LBUTTONUP:
            FControlState.Exclude(csLButtonDown);
            break;
        default:
            break;
        }
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    DispatchFrom(GetMessageTable(), Message);
}

// Climbs from the given table towards the root, and the first entry found ends the search. An
// entry in a derived class therefore hides the one its base has for the same message, and the base
// handling runs only if that handler passes the message on.
void TControl::DispatchFrom(const TMessageTable* Table, TMessage& Message) {
    for (const TMessageTable* t = Table; t != nullptr; t = t->Base()) {
        const TMessageEntry* e = t->Find(Message.Msg);
        if (e != nullptr) {
            e->Handler(this, Message);
            return;
        }
    }
    DefaultHandler(Message);
}

// Answers the text messages from FText, which is the text store of a control without a window.
// Other messages leave Result as it was.
void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(Message.LParam);
        // WParam is the size of the buffer including the terminating null, so a size of 1 yields
        // just the terminator.
        int max = static_cast<int>(Message.WParam);
        if (buf == nullptr || max <= 0) {
            Message.Result = 0;
            break;
        }
        // Leaves room for the terminator and cuts longer text. "Hello" with a size of 6 copies 5
        // characters; with a size of 4 it copies "Hel" and returns 3, the count without the null.
        int n = std::min<int>(static_cast<int>(FText.size()), max - 1);
        std::memcpy(buf, FText.data(), static_cast<size_t>(n));
        buf[n] = 0;
        Message.Result = n;
        break;
    }
    case WM_GETTEXTLENGTH:
        Message.Result = static_cast<LRESULT>(FText.size());
        break;
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(Message.LParam);
        // A null pointer counts as empty text; constructing a string from null would be undefined
        // behaviour.
        FText = t != nullptr ? t : "";
        Message.Result = 1;
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Parent, bounds, alignment.

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    const Paintcheck::TChangeScope change(this, "SetParent");
    // The old parent lets go before the new one takes the control, so it is not listed under two
    // parents at once. A null AParent just detaches it.
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

// Copies the four limits directly and calls Changed once, so the control is fitted to the complete
// set rather than to a mixture of old and new limits. A source of another type, or null, is left
// to the base class.
void TSizeConstraints::Assign(TPersistent* Source) {
    auto* c = dynamic_cast<TSizeConstraints*>(Source);
    if (c == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FMaxHeight = c->FMaxHeight;
    FMaxWidth = c->FMaxWidth;
    FMinHeight = c->FMinHeight;
    FMinWidth = c->FMinWidth;
    Changed();
}

void TSizeConstraints::SetLimit(int& Field, int Value, const char* What) {
    // A negative limit becomes 0, which Constrain takes as no maximum. The clamp comes before the
    // comparison, so setting -5 on a limit that is already 0 changes nothing.
    Value = std::max(Value, 0);
    if (Field == Value) return;
    const Paintcheck::TChangeScope change(this, What);
    Field = Value;
    Changed();
}

void TSizeConstraints::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

// Brings the pair into order before the control is resized: with a minimum width of 100, a maximum
// of 60 is raised to 100. A maximum of 0 is left alone because it means unlimited.
void TSizeConstraints::Changed() {
    // A maximum below the minimum follows it.
    if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
    if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
    if (FControl != nullptr) FControl->ConstraintsChanged();
    if (FOnChange) FOnChange(this);
}

// The minimum is applied last and so wins over the maximum. With limits of 100 to 300, a width of
// 500 becomes 300 and one of 40 becomes 100. A minimum of 0 still lifts a negative size to 0.
void TSizeConstraints::Constrain(int& Width, int& Height) const {
    if (FMaxWidth > 0) Width = std::min(Width, FMaxWidth);
    if (FMaxHeight > 0) Height = std::min(Height, FMaxHeight);
    Width = std::max(Width, FMinWidth);
    Height = std::max(Height, FMinHeight);
}

// Passes the current bounds back in, so that SetBounds applies the new limits; if the size already
// satisfies them, it returns without repainting or realigning.
void TControl::ConstraintsChanged() {
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

// Copies the limits into the control's own object, so Value stays with the caller. The new limits
// take effect through TSizeConstraints::Changed, which calls back into ConstraintsChanged.
void TControl::SetConstraints(TSizeConstraints* Value) {
    const Paintcheck::TChangeScope change(this, "SetConstraints");
    FConstraints->Assign(Value);
}

// Opens a change scope under the caller's name, but only if the bounds will really differ. The
// test limits copies of the size just as SetBounds does, and the original values are then passed
// on for SetBounds to limit itself.
void TControl::SetBoundsAs(int ALeft, int ATop, int AWidth, int AHeight, const char* What) {
    int width = AWidth;
    int height = AHeight;
    FConstraints->Constrain(width, height);
    // Declared outside the if so that the scope, once opened, lasts until SetBounds has returned.
    std::optional<Paintcheck::TChangeScope> change;
    if (ALeft != FLeft || ATop != FTop || std::max(width, 0) != FWidth || std::max(height, 0) != FHeight)
        change.emplace(this, What);
    SetBounds(ALeft, ATop, AWidth, AHeight);
}

// The steps depend on their order: the old area is invalidated while the fields still describe it,
// then the fields change, and the anchor rules, the new area and the parent's alignment follow
// from the new values.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FConstraints->Constrain(AWidth, AHeight);
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    // Compares after limiting, so a request that the limits bring back to the current size does
    // nothing: asking for a width of 200 under a maximum of 150 has no effect when the width is
    // already 150. This also ends the round trip when an alignment sets the same bounds again.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const Paintcheck::TChangeScope change(this, "SetBounds");
    // Marks the area being left. Opaque is passed as false because the control will no longer
    // cover that spot, so the parent's background may have to be erased there.
    InvalidateControl(FVisible, false);
    // Has to be worked out before the fields are overwritten; a mere move must not call Resize.
    bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    UpdateAnchorRules();
    Invalidate();
    // LParam is 0 here, so a handler cannot expect a WINDOWPOS structure behind it and has to read
    // the control's own bounds.
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
    if (sized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() {
    return TRect{0, 0, FWidth, FHeight};
}

// Keeps whatever lies between the outer and the client width. With an outer width of 200 and a
// client width of 190, a Value of 250 gives 200 - 190 + 250 = 260.
void TControl::SetClientWidth(int Value) {
    SetBoundsAs(FLeft, FTop, FWidth - GetClientWidth() + Value, FHeight, "SetClientWidth");
}

void TControl::SetClientHeight(int Value) {
    SetBoundsAs(FLeft, FTop, FWidth, FHeight - GetClientHeight() + Value, "SetClientHeight");
}

// Adds the control's offset to the origin of its parent: a parent origin of (100, 50) and a
// position of (10, 20) give (110, 70). ClientToScreen and ScreenToClient rely on this, so they
// throw as well when there is no parent.
TPoint TControl::GetClientOrigin() {
    if (FParent == nullptr) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    TPoint p = FParent->GetClientOrigin();
    return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& Point) {
    TPoint o = GetClientOrigin();
    return {Point.X + o.X, Point.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) {
    TPoint o = GetClientOrigin();
    return {Point.X - o.X, Point.Y - o.Y};
}

// Replaces the anchors with the row that belongs to the alignment, so anchors set earlier are
// lost. Code that wants both has to set the alignment first.
void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlign");
    FAlign = Value;
    FAnchors = AnchorAlign[Value];
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (FAnchors == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAnchors");
    FAnchors = Value;
    // While loading, position and size may still be arriving, so the rules are left for Loaded to
    // compute.
    if (!ComponentState().Contains(csLoading)) UpdateAnchorRules();
}

// Records the reference from which an anchored control can be placed when its parent changes size:
// a measure for each axis in FAnchorRules and the parent's size at this moment in
// FOriginalParentSize.
void TControl::UpdateAnchorRules() {
    // While FAnchorMove is set, a change of bounds leaves the recorded reference alone.
    if (FAnchorMove || ComponentState().Contains(csLoading)) return;
    TAnchors a = FAnchors;
    if (a == TAnchors{akLeft, akTop}) {
        // A control anchored left and top keeps its offset whatever the parent's size, so it needs
        // no reference and the recorded parent width is reset to 0.
        FOriginalParentSize.X = 0;
        return;
    }
    // What is stored depends on the anchors. For a control at left 40 with width 100, left and
    // right store the width 100, right alone stores the position 40, and without right the centre,
    // 40 + 50 = 90, is stored. The vertical axis works the same way.
    if (a.Contains(akRight))
        FAnchorRules.X = a.Contains(akLeft) ? FWidth : FLeft;
    else
        FAnchorRules.X = FLeft + FWidth / 2;
    if (a.Contains(akBottom))
        FAnchorRules.Y = a.Contains(akTop) ? FHeight : FTop;
    else
        FAnchorRules.Y = FTop + FHeight / 2;
    if (FParent != nullptr) {
        // A parent without a window handle is not asked for its client area; its stored outer size
        // stands in for it.
        if (FParent->HandleAllocated()) {
            TRect r = FParent->GetClientRect();
            FOriginalParentSize = {r.Right, r.Bottom};
        } else {
            FOriginalParentSize = {FParent->FWidth, FParent->FHeight};
        }
    }
}

void TControl::RequestAlign() {
    if (FParent != nullptr) FParent->AlignControl(this);
}

// ---------------------------------------------------------------------------------------------------
// Appearance.

void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    const Paintcheck::TChangeScope change(this, "SetVisible");
    // Runs before the field changes, so code called from here still finds the old value, and an
    // exception thrown there leaves the control as it was.
    VisibleChanging();
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    // Comes after the change, so that the parent lays out its controls with the new visibility.
    RequestAlign();
}

void TControl::Show() {
    if (FParent != nullptr) {
        // Showing a control shows the parents it needs.
        TWinControl* p = FParent;
        // Stops at the form, so showing a control does not open the form it lies on.
        while (p != nullptr && dynamic_cast<TCustomForm*>(p) == nullptr) {
            if (!p->GetVisible()) p->SetVisible(true);
            p = p->GetParent();
        }
    }
    SetVisible(true);
    BringToFront();
}

void TControl::Hide() {
    SetVisible(false);
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    const Paintcheck::TChangeScope change(this, "SetEnabled");
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    // A control that still follows its parent goes on even when the colour is the same, because
    // the link has to be cut.
    if (FColor == Value && !FParentColor) return;
    const Paintcheck::TChangeScope change(this, "SetColor");
    // A colour set on the control, even the one it has, stops it following its parent's.
    FParentColor = false;
    if (FColor == Value) return;
    FColor = Value;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value) return;
    const Paintcheck::TChangeScope change(this, "SetParentColor");
    FParentColor = Value;
    // Nothing is sent while properties are being read, since the parent may not have its final
    // colour yet; Loaded sends the message later. Switching the flag off sends it too, but
    // CMParentColorChanged then returns at once.
    if (FParent != nullptr && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// Copies into the control's own font object and leaves Value to the caller. The rest happens in
// FontChanged, which the font's change event calls.
void TControl::SetFont(TFont* Value) {
    if (Value != nullptr) FFont->Assign(Value);
}

void TControl::FontChanged(TObject*) {
    // Marked here, where every change of the font arrives (SetFont, or the font object changed).
    const Paintcheck::TChangeScope change(this, "SetFont");
    // Any change of the font cuts the link to the parent, including one copied from the parent
    // itself, which is why CMParentFontChanged sets the flag again afterwards.
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    const Paintcheck::TChangeScope change(this, "SetParentFont");
    FParentFont = Value;
    if (FParent != nullptr && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    const Paintcheck::TChangeScope change(this, "SetCursor");
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
    if (FShowHint == Value && !FParentShowHint) return;
    const Paintcheck::TChangeScope change(this, "SetShowHint");
    // A value set on the control, even the one it has, stops it following its parent's.
    FParentShowHint = false;
    if (FShowHint == Value) return;
    FShowHint = Value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
    if (FParentShowHint == Value) return;
    const Paintcheck::TChangeScope change(this, "SetParentShowHint");
    FParentShowHint = Value;
    if (FParent != nullptr && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// Asks through messages instead of reading FText, so a replaced window procedure or a class that
// keeps its text elsewhere can answer. For a length of 5 the buffer has 6 bytes, and 6 is also the
// size passed, as WM_GETTEXT counts the null.
AnsiString TControl::GetText() {
    int len = static_cast<int>(Perform(WM_GETTEXTLENGTH, 0, 0));
    if (len <= 0) return AnsiString();
    std::string buf(static_cast<size_t>(len) + 1, '\0');
    int n = static_cast<int>(
        Perform(WM_GETTEXT, static_cast<WPARAM>(len + 1), reinterpret_cast<LPARAM>(buf.data())));
    // Cuts off the terminator and any unused rest. The clamp keeps an answer outside 0 to len from
    // resizing the string to a wrong length.
    buf.resize(static_cast<size_t>(std::clamp(n, 0, len)));
    return buf;
}

void TControl::SetText(const AnsiString& Value) {
    SetTextAs(Value, "SetText");
}

// Leaves early when the text is the same, so no CM_TEXTCHANGED is sent. Otherwise the text is
// stored first, and handlers of CM_TEXTCHANGED can already read the new one.
void TControl::SetTextAs(const AnsiString& Value, const char* What) {
    if (GetText() == Value) return;
    const Paintcheck::TChangeScope change(this, What);
    DeliverMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetHint(const AnsiString& Value) {
    Paintcheck::ChangeField(this, FHint, std::move(Value), "SetHint");
}

bool TControl::GetMouseCapture() {
    return GetCaptureControl() == this;
}

// Passing false releases the mouse only if this control holds it; when another control has the
// capture, the first test already matches and nothing happens.
void TControl::SetMouseCapture(bool Value) {
    if (GetMouseCapture() == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMouseCapture");
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::SetControlStyle(TControlStyle Value) {
    Paintcheck::ChangeField(this, FControlStyle, std::move(Value), "SetControlStyle");
}

void TControl::SetControlState(TControlState Value) {
    Paintcheck::ChangeField(this, FControlState, std::move(Value), "SetControlState");
}

void TControl::SetDragMode(TDragMode Value) {
    Paintcheck::ChangeField(this, FDragMode, std::move(Value), "SetDragMode");
}

void TControl::SetDragCursor(TCursor Value) {
    Paintcheck::ChangeField(this, FDragCursor, std::move(Value), "SetDragCursor");
}

void TControl::SetBiDiMode(TBiDiMode Value) {
    if (FBiDiMode == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBiDiMode");
    FBiDiMode = Value;
    Perform(CM_BIDIMODECHANGED, 0, 0);
}

// A control without a window can be seen only if its parent is showing, while a windowed one keeps
// that state itself.
bool TControl::IsShowing() {
    if (!FVisible) return false;
    if (auto* w = dynamic_cast<TWinControl*>(this)) return w->GetShowing();
    return FParent != nullptr && FParent->GetShowing();
}

// ---------------------------------------------------------------------------------------------------
// Painting.

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // Visibility is a parameter rather than read from FVisible, so that CMVisibleChanged can still
    // invalidate the area of a control that has just been hidden.
    if (!IsVisible || FParent == nullptr || !FParent->HandleAllocated()) return;
    // The control has no window here, so its area is marked in the parent's window, in the
    // parent's client coordinates. The background is erased unless the control or the parent is
    // opaque, which avoids flicker.
    TRect r = GetBoundsRect();
    Windows::InvalidateRect(FParent->GetHandle(), &r,
                            !(IsOpaque || FParent->GetControlStyle().Contains(csOpaque)));
}

void TControl::Invalidate() {
    InvalidateControl(FVisible, FControlStyle.Contains(csOpaque));
}

void TControl::LayOutForPaint(const TRect& Area) {
    Paintcheck::TAuthorScope author(this, "layout");
    LayOutUpdateArea(Area);
}

// Empty hook for classes that must arrange their contents before painting; LayOutForPaint calls it
// inside a layout scope.
void TControl::LayOutUpdateArea(const TRect&) {}

// An opaque control covers its whole area and can be painted at once. Any other one shows what
// lies behind it, so its area is invalidated and the parent is made to update.
void TControl::Repaint() {
    if (!FVisible || FParent == nullptr || !FParent->HandleAllocated()) return;
    if (FControlStyle.Contains(csOpaque)) {
        FParent->LayOutControlsForPaint(GetBoundsRect(), this);
        // The layout above may run code that hides the control, moves it to another parent or
        // destroys the window, so the conditions are tested again before the handle is used.
        if (!FVisible || FParent == nullptr || !FParent->HandleAllocated()) return;
        HWND h = FParent->GetHandle();
        HDC dc = Windows::GetDC(h);
        Windows::IntersectClipRect(dc, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
        FParent->PaintControls(dc, this);
        // The handle was kept in h so that the device context goes back to the window it came
        // from, even if the parent changes while painting.
        Windows::ReleaseDC(h, dc);
    } else {
        Invalidate();
        Update();
    }
}

void TControl::Update() {
    if (FParent != nullptr) FParent->Update();
}

// Lends the parent's device context with the origin moved to the control's corner, so drawing
// starts at (0, 0). The clip follows the origin because its coordinates are relative to it; the
// other way round it would cover the parent's corner.
HDC TControl::GetDeviceContext(HWND& WindowHandle) {
    if (FParent == nullptr) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    HDC dc = FParent->GetDeviceContext(WindowHandle);
    Windows::SetViewportOrgEx(dc, FLeft, FTop, nullptr);
    Windows::IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    return dc;
}

void TControl::BringToFront() {
    const Paintcheck::TChangeScope change(this, "BringToFront");
    SetZOrder(true);
}

void TControl::SendToBack() {
    const Paintcheck::TChangeScope change(this, "SendToBack");
    SetZOrder(false);
}

// The order of FControls is the stacking order, with the last entry on top: bringing A to the
// front of A, B, C gives B, C, A. A control that is not in that list is left where it is.
void TControl::SetZOrder(bool TopMost) {
    if (FParent == nullptr) return;
    auto& list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (TopMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    // Passed as opaque because neither position nor size has changed, so the area needs redrawing
    // but no erasing.
    InvalidateControl(FVisible, true);
}

// Catches up on what the setters put off during loading: the action's properties, the values taken
// from the parent, the anchor rules and the alignment.
void TControl::Loaded() {
    TComponent::Loaded();
    // With CheckDefaults true, values that were loaded for the control itself take precedence over
    // those of the action.
    if (TBasicAction* action = GetAction()) ActionChange(action, true);
    if (FParent != nullptr) {
        if (FParentColor) Perform(CM_PARENTCOLORCHANGED, 0, 0);
        if (FParentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
        if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
    UpdateAnchorRules();
    RequestAlign();
}

// ---------------------------------------------------------------------------------------------------
// Actions.

TBasicAction* TControl::GetAction() const {
    return FActionLink != nullptr ? FActionLink->GetAction() : nullptr;
}

void TControl::SetAction(TBasicAction* Value) {
    if (Value == nullptr) {
        // The style flag is tested as well, so a control marked as an action client without having
        // a link still gets the mark removed.
        if (FActionLink == nullptr && !FControlStyle.Contains(csActionClient)) return;
        const Paintcheck::TChangeScope change(this, "SetAction");
        // Dropping the link does not undo anything: caption, hint and the other properties taken
        // from the action stay as they are.
        FActionLink.reset();
        FControlStyle.Exclude(csActionClient);
        return;
    }
    if (Value == GetAction()) return;
    const Paintcheck::TChangeScope change(this, "SetAction");
    Actnlist::LinkTo(this, FActionLink, GetActionLinkClass(), Value,
                     [this](TObject* Sender) { DoActionChange(Sender); });
    // While the action is still loading, only properties that look untouched are taken from it;
    // otherwise its values replace the control's.
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
    // Leads to Notification when the action is removed, which then drops the link.
    Value->FreeNotification(this);
    FControlStyle.Include(csActionClient);
}

TActionLinkClass TControl::GetActionLinkClass() {
    return ActionLinkClass<TControlActionLink>();
}

void TControl::DoActionChange(TObject* Sender) {
    // Ignores events from an action that is no longer the one linked to this control.
    if (Sender != nullptr && Sender == GetAction()) ActionChange(Sender, false);
}

// With CheckDefaults false all five properties are copied. With true, a property is copied only
// while it looks untouched: a control named Button1 with the caption "Button1" takes the action's
// "Save", but one captioned "Go" keeps it. Enabled and visible count as untouched while true, hint
// and click handler while empty.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (action == nullptr) return;
    const AnsiString caption = GetCaption();
    if (!CheckDefaults || caption.empty() || caption == Name()) SetCaption(action->GetCaption());
    if (!CheckDefaults || GetEnabled()) SetEnabled(action->GetEnabled());
    if (!CheckDefaults || GetHint().empty()) SetHint(action->GetHint());
    if (!CheckDefaults || GetVisible()) SetVisible(action->GetVisible());
    if (!CheckDefaults || !FOnClick) SetOnClick(action->GetOnExecute(), action->GetOnExecuteId());
}

void TControl::InitiateAction() {
    if (FActionLink != nullptr) FActionLink->Update();
}

void TControl::SetHelpContext(int Value) {
    Paintcheck::ChangeField(this, FHelpContext, std::move(Value), "SetHelpContext");
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPopupMenu");
    FPopupMenu = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

// Clears references to a component that is going away; without this, FPopupMenu would be left
// pointing at a destroyed object. SetPopupMenu and SetAction asked for this call through
// FreeNotification.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    if (static_cast<void*>(AComponent) == static_cast<void*>(FPopupMenu)) FPopupMenu = nullptr;
    if (static_cast<void*>(AComponent) == static_cast<void*>(GetAction())) SetAction(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Mouse.

void TControl::SetOnClick(TNotifyEvent Value, THandlerId Id) {
    const Paintcheck::TChangeScope change(this, "SetOnClick");
    FOnClick = std::move(Value);
    // An empty handler resets the id to 0, so no id is left over from an earlier handler.
    FOnClickId = FOnClick ? Id : 0;
}

void TControl::MarkHandler(const char* What) {
    Paintcheck::Changing(this, What);
}

void TControl::Click() {
    Paintcheck::Changing(this, "OnClick");
    // Handler, id and link are handed over together, so the choice between the control's handler
    // and the action is made in ClientClick.
    Actnlist::ClientClick(this, FOnClick, FOnClickId, FActionLink.get());
}

void TControl::DblClick() {
    Paintcheck::Changing(this, "OnDblClick");
    if (FOnDblClick) FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
    Paintcheck::Changing(this, "OnResize");
    if (FOnResize) FOnResize(this);
}

void TControl::DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift) {
    // csNoStdEvents suppresses just the event; capture and click tracking in the calling message
    // handlers still take place.
    if (FControlStyle.Contains(csNoStdEvents)) return;
    MouseDown(Button, KeysToShiftState(Message.Keys()) + Shift, Message.XPos(), Message.YPos());
}

void TControl::DoMouseUp(TWMMouse& Message, TMouseButton Button) {
    if (FControlStyle.Contains(csNoStdEvents)) return;
    MouseUp(Button, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

// Climbs to the nearest form and stops there, whether or not it sends anything. CM_CANCELMODE goes
// to the active control of an active form unless that control is the sender; a null Sender
// excludes none.
void TControl::SendCancelMode(TControl* Sender) {
    TControl* c = this;
    while (c != nullptr) {
        if (auto* f = dynamic_cast<TCustomForm*>(c)) {
            if (f->GetActive() && f->GetActiveControl() != nullptr && f->GetActiveControl() != Sender)
                f->GetActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
            return;
        }
        c = c->FParent;
    }
}

// The user's event comes last, so a handler already finds the mouse captured and the press
// recorded in csClicked, and may change either.
void TControl::WMLButtonDown(TWMMouse& Message) {
    SendCancelMode(this);
    InheritedMessage(Message.Message);
    // With the capture the release arrives here even when the pointer has left the control, so
    // WMLButtonUp can clear csClicked.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMRButtonDown(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMMButtonDown(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseDown(Message, mbMiddle, {});
}

// csClicked is not set here, so a press, release, double click and release produce one Click, from
// the first release, and one DblClick, from this message.
void TControl::WMLButtonDblClk(TWMMouse& Message) {
    SendCancelMode(this);
    InheritedMessage(Message.Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDblClk(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMMButtonDblClk(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMMouseMove(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

// The mouse is released and csClicked cleared before Click runs, so a handler that opens a dialog
// or processes messages does not start with a captured mouse or a pending click.
void TControl::WMLButtonUp(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        // Letting go outside the control cancels the click: for a client area of 80 by 20, a
        // release at (90, 10) gives no Click, though MouseUp still follows.
        if (Types::PtInRect(GetClientRect(), Message.Pos())) Click();
    }
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonUp(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonUp(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMCancelMode(TMessage& Message) {
    InheritedMessage(Message);
    if (GetMouseCapture()) SetMouseCapture(false);
}

void TControl::WMMouseWheel(TWMMouseWheel& Message) {
    // CM_MOUSEWHEEL carries the shift state in the low word in place of the key flags.
    TShiftState shift = KeysToShiftState(Message.Keys());
    // Works on a copy, so the inherited handling below still gets the original key flags if nobody
    // takes the wheel message.
    TMessage m = Message.Message;
    m.WParam = MAKEWPARAM(static_cast<uint16_t>(shift.ToBits()), HIWORD(Message.Message.WParam));
    MouseWheelHandler(m);
    Message.Result = m.Result;
    if (Message.Result == 0) InheritedMessage(Message.Message);
}

// Lets the parent form handle the message first. The form itself, or a control without one, goes
// on to CM_MOUSEWHEEL.
void TControl::MouseWheelHandler(TMessage& Message) {
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr && static_cast<TControl*>(form) != this)
        form->MouseWheelHandler(Message);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// Bubbles upwards: a control that does not use the wheel passes the unchanged parameters to its
// parent. The result is 1 as soon as one control handles it and 0 if the chain ends without one.
void TControl::CMMouseWheel(TCMMouseWheel& Message) {
    TShiftState shift = TShiftState::FromBits(Message.Keys());
    Message.Result = 0;
    if (DoMouseWheel(shift, Message.WheelDelta(), Message.Pos()))
        Message.Result = 1;
    else if (FParent != nullptr)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.Message.WParam, Message.Message.LParam);
}

// OnMouseWheel sees the raw movement first; if it reports the message as handled, the delta is not
// added to the accumulator.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (FOnMouseWheel) FOnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    FWheelAccumulator += WheelDelta;
    // Turns movement into whole notches of 120 and keeps the rest. Three deltas of 40 call
    // DoMouseWheelUp once, on the third. A delta of -300 goes to -180 and then -60, with two calls
    // of DoMouseWheelDown, and -60 waits for the next message.
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        bool neg = FWheelAccumulator < 0;
        FWheelAccumulator = std::abs(FWheelAccumulator) - static_cast<int>(WHEEL_DELTA);
        if (neg) {
            if (FWheelAccumulator != 0) FWheelAccumulator = -FWheelAccumulator;
            handled = DoMouseWheelDown(Shift, MousePos);
        } else {
            handled = DoMouseWheelUp(Shift, MousePos);
        }
    }
    // Still false when no notch was completed, so CMMouseWheel then offers the message to the
    // parent.
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (FOnMouseWheelDown) FOnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (FOnMouseWheelUp) FOnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    if (FOnContextPopup) FOnContextPopup(this, MousePos, Handled);
}

void TControl::WMContextMenu(TWMContextMenu& Message) {
    if (Message.Result != 0) return;
    TPoint pt = Message.Pos();
    // Windows sends (-1, -1) when the menu was asked for from the keyboard. The pair is passed to
    // the handler unconverted so that it can tell the two cases apart.
    bool invalid = pt.X == -1 && pt.Y == -1;
    TPoint local = invalid ? TPoint{-1, -1} : ScreenToClient(pt);
    bool handled = false;
    DoContextPopup(local, handled);
    Message.Result = handled ? 1 : 0;
    if (handled) return;
    if (FPopupMenu != nullptr && PopupMenuHook) {
        // Without a mouse position the menu opens at the control's upper left corner.
        if (invalid) pt = ClientToScreen({0, 0});
        // A null sender means that the active control gets CM_CANCELMODE even if it is this one.
        SendCancelMode(nullptr);
        if (PopupMenuHook(FPopupMenu, this, pt)) Message.Result = 1;
    }
    if (Message.Result == 0) InheritedMessage(Message.Message);
}

void TControl::CMVisibleChanged(TMessage&) {
    // True is passed because Invalidate would skip a control that has just become hidden. A hidden
    // control does not count as opaque, so the background it used to cover can be erased.
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

void TControl::CMFontChanged(TMessage&) {
    Invalidate();
}

void TControl::CMColorChanged(TMessage&) {
    Invalidate();
}

void TControl::CMBiDiModeChanged(TMessage&) {
    Invalidate();
}

// A sender may supply the font in LParam, marked by a nonzero WParam; otherwise it is read from
// the parent.
void TControl::CMParentFontChanged(TMessage& Message) {
    if (!FParentFont) return;
    if (Message.WParam != 0)
        SetFont(reinterpret_cast<TFont*>(Message.LParam));
    else if (FParent != nullptr)
        SetFont(FParent->GetFont());
    // SetFont has led to FontChanged, which clears the flag. Without setting it again the control
    // would follow its parent just once.
    FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!FParentColor) return;
    if (Message.WParam != 0)
        SetColor(static_cast<TColor>(Message.LParam));
    else if (FParent != nullptr)
        SetColor(FParent->GetColor());
    // SetColor clears the flag as it would for a colour set by the user, so it is restored here.
    FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (!FParentShowHint || FParent == nullptr) return;
    SetShowHint(FParent->GetShowHint());
    FParentShowHint = true;
}

// Counts the point as inside the control without looking at it; a class with holes or transparent
// parts can answer differently.
void TControl::CMHitTest(TMessage& Message) {
    Message.Result = HTCLIENT;
}

// ---------------------------------------------------------------------------------------------------

namespace Controls {

// CaptureControlPtr counts only while its parent's window still holds the mouse. If Windows has
// moved the capture elsewhere, the pointer is out of date and the control of the capturing window
// is returned.
TControl* GetCaptureControl() {
    TControl* r = FindControl(Windows::GetCapture());
    if (r != nullptr && CaptureControlPtr != nullptr && CaptureControlPtr->GetParent() == r)
        return CaptureControlPtr;
    return r;
}

// Ends any earlier capture first, so passing null is the way to let go. A windowless control
// captures through its parent's window and is remembered in CaptureControlPtr; without a parent
// there is no window to use, and the mouse stays free.
void SetCaptureControl(TControl* Control) {
    Windows::ReleaseCapture();
    CaptureControlPtr = nullptr;
    if (Control == nullptr) return;
    auto* w = dynamic_cast<TWinControl*>(Control);
    if (w == nullptr) {
        if (Control->GetParent() == nullptr) return;
        CaptureControlPtr = Control;
        w = Control->GetParent();
    }
    Windows::SetCapture(w->GetHandle());
}

// Translates the key flags of a mouse message: 0x0005, MK_SHIFT with MK_LBUTTON, gives ssShift and
// ssLeft. Those flags have no bit for Alt, so it is asked from the keyboard, where a negative
// state means the key is down.
TShiftState KeysToShiftState(uint32_t Keys) {
    TShiftState s;
    if ((Keys & MK_SHIFT) != 0) s.Include(ssShift);
    if ((Keys & MK_CONTROL) != 0) s.Include(ssCtrl);
    if ((Keys & MK_LBUTTON) != 0) s.Include(ssLeft);
    if ((Keys & MK_RBUTTON) != 0) s.Include(ssRight);
    if ((Keys & MK_MBUTTON) != 0) s.Include(ssMiddle);
    if (Windows::GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(int32_t KeyData) {
    TShiftState s;
    if (Windows::GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (Windows::GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    // Bit 29 of a key message's LParam is the context code, which is set while Alt is held.
    if ((KeyData & 0x20000000) != 0) s.Include(ssAlt);
    return s;
}

// GetKeyState reflects the messages this thread has already taken from its queue, so the result
// matches the message being handled rather than the keys at this very instant.
TShiftState KeyboardStateToShiftState() {
    TShiftState s;
    if (Windows::GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (Windows::GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (Windows::GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    if (Windows::GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
    if (Windows::GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
    if (Windows::GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
    return s;
}

// Pos is in screen coordinates. The window under it is found first and then asked for a child at
// that point, in its own client coordinates; if there is none, the windowed control itself is the
// target. Null means that the window belongs to no known control.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    HWND w = Windows::WindowFromPoint(Pos);
    TWinControl* c = FindControl(w);
    if (c == nullptr) return nullptr;
    TControl* r = c->ControlAtPos(c->ScreenToClient(Pos), AllowDisabled);
    return r != nullptr ? r : c;
}

} // namespace Controls
