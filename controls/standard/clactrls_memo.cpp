// The advanced memo: the advanced edit's borders and backgrounds on the framework's memo, flat scroll
// bars, and its own dialog keys.
#include "controls/standard/clactrls_edit.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

// Puts a themed, flat or standard frame around the framework's memo and keeps it in step with
// focus, mouse and options. Options, mouse state, theme handle and events live in FParts; setters
// store there and name what has to be redrawn, while options the window is built from recreate it.
// Window creation strips the system edges for a flat frame and opens the theme, WM_NCCALCSIZE fits
// the client area to the bordered sides, and WM_NCPAINT draws the frame. WM_PAINT draws the flat
// bars once more after the text. The theme handle is opened after the window is created and closed
// after it is destroyed.
const TMessageTable& TClAdvancedMemo::ClassMessages() {
    using E = TClAdvancedMemo;
    // Built once, on the first call. The base class's table is passed in as the parent, so
    // messages not listed here are still found there.
    static const TMessageTable t(
        &TClAdvancedMemoBase::ClassMessages(),
        {KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter), KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave),
         KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode), KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
         KELVOR_ON(WM_PAINT, E::WMPaint), KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
         KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize), KELVOR_ON(WM_KEYDOWN, E::WMKeyDown),
         KELVOR_ON(WM_NCPAINT, E::WMNCPaint), KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged)});
    return t;
}

TClAdvancedMemo::TClAdvancedMemo(TComponent* AOwner)
    : TClAdvancedMemoBase(AOwner), FBackground(std::make_unique<TBitmap>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    // SetBackground relies on this callback: it only assigns the bitmap, and the repaint comes
    // from here.
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    // The callbacks capture this, so neither the bitmap nor the link may outlive the memo; both
    // are owned by it.
    FImageFormLink->SetOnChange([this](TObject*) { FParts.Changed("ImageFormChanged", pcPaint); });
}

TClAdvancedMemo::~TClAdvancedMemo() {
    // Unlinks the form while the link object still exists; the link itself is released last.
    SetImageForm(nullptr);
    // The window must go here and not in a base destructor: once this destructor has ended,
    // virtual calls no longer reach this class's DestroyWnd, which closes the theme handle, and
    // FParts is gone too.
    DestroyHandle();
    FImageFormLink.reset();
}

void TClAdvancedMemo::Notification(TComponent* AComponent, TOperation Operation) {
    TMemo::Notification(AComponent, Operation);
    // Without the null test, a null component would match an ImageForm that was never set.
    if (AComponent != nullptr && AComponent == FParts.Options().Background.ImageForm)
        FParts.Mutate("SetImageForm", pcPaint, [&](auto& p) {
            // Operation is not tested here; it is passed on, and the helper's answer goes back to
            // Mutate.
            return Clactrls::ImageFormRemoved(AComponent, Operation, p.Options.Background.ImageForm,
                                              FImageFormLink.get());
        });
}

void TClAdvancedMemo::BackgroundChanged(TObject*) {
    FParts.Changed("SetBackground", pcPaint);
    // The setters for transparency, background use and image form send the same message, but after
    // recreating the window. A new picture leaves the window as it is.
    Perform(CM_COLORCHANGED, 0, 0);
}

bool TClAdvancedMemo::IsActive() {
    // The mouse half of the answer is the stored flag, so CMMouseEnter and CMMouseLeave must
    // update it before anything asks.
    return Clflatborder::IsActive(this, FParts.State().MouseOver);
}

// Judges by options and theme availability, not by an open theme handle, because CreateParams asks
// before the window and its theme exist. With bsSingle, Flat on and themes available, UseXPThemes
// on gives false and UseXPThemes off gives true.
bool TClAdvancedMemo::FlatFrame() const {
    return GetBorderStyle() == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData);
}

// ---------------------------------------------------------------------------------------------------
// Window

void TClAdvancedMemo::CreateParams(TCreateParams& Params) {
    // The inherited call fills in the styles first; the bits below are then taken out of its
    // result.
    TMemo::CreateParams(Params);
    // The memo makes a flat border itself (WM_NCCALCSIZE) on the sides that carry one.
    if (FlatFrame()) {
        // Either bit left in would make the system reserve and draw an edge of its own beside the
        // flat one.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TClAdvancedMemo::CreateWnd() {
    TMemo::CreateWnd();
    // Opening the theme needs the window handle, so this follows the inherited call. The
    // IsThemeApplied test keeps a second handle from replacing one that is still open.
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClAdvancedMemo::DestroyWnd() {
    TMemo::DestroyWnd();
    // Pairs with CreateWnd, so a recreated window opens a fresh theme handle.
    if (IsThemeApplied()) FreeThemeHandle();
}

void TClAdvancedMemo::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FParts.Set(KELVOR_PART(State.Theme), Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true),
               "CreateThemeHandle", pcNone);
}

void TClAdvancedMemo::FreeThemeHandle() {
    FParts.Mutate("FreeThemeHandle", pcNone,
                  [&](auto& parts) { Cluxtheme::CloseControlTheme(parts.State.Theme); });
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TClAdvancedMemo::SetActiveBorderType(TClFlatBorderType Value) {
    // Only the border type now showing needs a repaint: while IsActive() is true this setter
    // redraws the frame and SetInactiveBorderType does not, and otherwise it is the other way
    // round.
    FParts.Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType",
               IsActive() ? pcFrame : pcNone);
}

void TClAdvancedMemo::SetInactiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType",
               IsActive() ? pcNone : pcFrame);
}

void TClAdvancedMemo::SetBackground(TBitmap* Value) {
    // Copies the picture into the memo's own bitmap; the caller keeps Value.
    FBackground->Assign(Value);
}

void TClAdvancedMemo::SetBorderSides(TClBorderSides Value) {
    // Set answers whether the value changed. The sides decide the client area, so an existing
    // window is rebuilt; without one, the value is simply there when the window is created.
    if (FParts.Set(KELVOR_PART(Options.Border.BorderSides), Value, "SetBorderSides", pcNone) &&
        HandleAllocated())
        RecreateWnd();
}

void TClAdvancedMemo::SetFlat(bool Value) {
    // Flat decides through FlatFrame which style bits CreateParams removes, so a repaint alone
    // would not be enough.
    if (FParts.Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", pcNone)) RecreateWnd();
}

void TClAdvancedMemo::SetFlatFocusedScrollBars(bool Value) {
    // The bars' look changes while the border is active: focused, or under the mouse.
    FParts.Set(KELVOR_PART(Options.Border.FlatFocusedScrollBars), Value, "SetFlatFocusedScrollBars",
               IsActive() ? pcFrame : pcNone);
}

void TClAdvancedMemo::SetHandleDialogKeys(bool Value) {
    FParts.Set(KELVOR_PART(Options.HandleDialogKeys), Value, "SetHandleDialogKeys", pcNone);
}

void TClAdvancedMemo::SetImageForm(TCustomClImageForm* Value) {
    // Setting the same form again must not relink it or rebuild the window.
    if (FParts.Options().Background.ImageForm == Value) return;
    FParts.Mutate("SetImageForm", pcNone, [&](auto& p) {
        Clactrls::LinkImageForm(this, p.Options.Background.ImageForm, Value, FImageFormLink.get());
    });
    // The destructor calls this method with null; a component being destroyed must not get a new
    // window.
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetLineBorderActiveColor(TColor Value) {
    // A line colour shows only in a flat frame and only in its own state. Set at any other time,
    // it is stored without a repaint and appears when that state next draws the frame.
    const bool seen = FParts.Options().Border.Flat && IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor",
               seen ? pcFrame : pcNone);
}

void TClAdvancedMemo::SetLineBorderInactiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && !IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor",
               seen ? pcFrame : pcNone);
}

void TClAdvancedMemo::SetTransparent(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Background.Transparent), Value, "SetTransparent", pcNone)) return;
    // The window is rebuilt first, so the colour change is handled with the new window in place.
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetUseBackground(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Background.UseBackground), Value, "SetUseBackground", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetUseXPThemes(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcFrame)) return;
    if (HandleAllocated()) Invalidate();
}

void TClAdvancedMemo::SetHint(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
    // The framework keeps a single ANSI string, so it gets a packed form that carries the Unicode
    // text along; the plain text stays in the options.
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ---------------------------------------------------------------------------------------------------
// Keys: the memo's own dialog keys

void TClAdvancedMemo::WMGetDlgCode(TMessage& Message) {
    // The answer starts afresh without the inherited handler, so flags it would have given are not
    // included.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (GetWantReturns()) Message.Result |= DLGC_WANTALLKEYS;
    if (GetWantTabs()) Message.Result |= DLGC_WANTTAB;
    // HandleDialogKeys claims all keys even with WantReturns off. With both Want options off and
    // this one on, the result is arrows, characters and all keys, so Tab, Enter and Esc arrive in
    // WM_KEYDOWN.
    if (FParts.Options().HandleDialogKeys) Message.Result |= DLGC_WANTALLKEYS;
}

void TClAdvancedMemo::WMKeyDown(TWMKey& Message) {
    // Esc alone belongs to the dialog (its cancel button), even while the memo wants every key.
    const auto keyData = static_cast<int32_t>(Message.Message.LParam);
    // Shift+Esc, or Esc with any other modifier, has a non-empty shift state and takes the normal
    // path below.
    if (Message.CharCode() == VK_ESCAPE && Controls::KeyDataToShiftState(keyData).Empty()) {
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.Message.LParam);
        // Plain Esc ends here even when there is no parent form; the inherited handling does not
        // see it.
        return;
    }
    InheritedMessage(Message.Message);
}

// ---------------------------------------------------------------------------------------------------
// Focus and the mouse

void TClAdvancedMemo::ActivityChanged() {
    // Nothing is redrawn unless a window exists and its frame can look different when active.
    if (HandleAllocated() && (IsThemeApplied() || Clflatborder::FollowsActivity(FParts.Options().Border)))
        FParts.Changed("ActivityChanged", pcFrame);
}

void TClAdvancedMemo::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    // Under the mouse the memo already counts as active, so focus changes nothing. Mouse in
    // redraws, a click that focuses does not, mouse out while focused does not, and losing the
    // focus afterwards does.
    if (!FParts.State().MouseOver) ActivityChanged();
}

void TClAdvancedMemo::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (!FParts.State().MouseOver) ActivityChanged();
}

void TClAdvancedMemo::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), true, "CMMouseEnter", pcNone);
    // The flag is set first so that the redraw sees the new state. Focused() is asked only when a
    // handle exists, and a focused memo is active already.
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    // The event comes last, so its handler finds the flag already updated.
    DoMouseEnter();
}

void TClAdvancedMemo::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), false, "CMMouseLeave", pcNone);
    // A memo that keeps the focus stays active after the mouse has left, so its frame stays as it
    // is.
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    DoMouseLeave();
}

void TClAdvancedMemo::DoMouseEnter() {
    FParts.Fire(FParts.Events().OnMouseEnter, "OnMouseEnter", this);
}

void TClAdvancedMemo::DoMouseLeave() {
    FParts.Fire(FParts.Events().OnMouseLeave, "OnMouseLeave", this);
}

void TClAdvancedMemo::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (IsThemeApplied()) FParts.Changed("CMEnabledChanged", pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TClAdvancedMemo::WMNCCalcSize(TWMNCCalcSize& Message) {
    // The inherited handling works out the default client rectangle, which is then adjusted. The
    // last argument below tells whether the memo still has its standard edge, since CreateParams
    // removed it for a flat frame.
    InheritedMessage(Message.Message);
    if (GetBorderStyle() != bsSingle) return;
    // A flat frame lies on the sides that carry one; the 3-D edge gives way on the others.
    Clactrls::AdjustClientForSides(Message, FParts.Options().Border.BorderSides, !FlatFrame());
}

void TClAdvancedMemo::WMNCPaint(TMessage& Message) {
    // The standard frame and bars are drawn first, and the memo's own frame goes over them.
    InheritedMessage(Message);
    if (GetBorderStyle() != bsSingle) return;
    // An open theme wins over Flat; with neither, the inherited painting stands. WParam carries
    // the update region and is handed on to both painters.
    if (IsThemeApplied())
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FParts.State().Theme, true);
    else if (FParts.Options().Border.Flat)
        Clflatborder::PaintFrame(this, Message.WParam,
                                 Clflatborder::LookOf(this, FParts.Options().Border, IsActive()));
}

void TClAdvancedMemo::DrawFlatBorder(HDC DC) {
    if (!HandleAllocated() || IsThemeApplied()) return;
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
    // WMNCPaint returns early without a border, but WMPaint gets here either way, so Draw must be
    // told whether there is a border.
    look.Single = GetBorderStyle() == bsSingle;
    Clflatborder::Draw(this, DC, look);
}

// ---------------------------------------------------------------------------------------------------
// Backgrounds and painting

void TClAdvancedMemo::WMPaint(TWMPaint& Message) {
    // A message that brings its own DC paints somewhere the caller chose, while the bars below
    // would go to the window itself, so it gets the inherited painting only.
    if (Message.DC() != nullptr || !FParts.Options().Border.Flat || IsThemeApplied()) {
        InheritedMessage(Message.Message);
        return;
    }
    // The window draws its standard bars whenever its text or position moves them: the flat ones go over
    // them again in the same paint.
    Clflatborder::PaintWindowThen(
        this, Message, [&] { InheritedMessage(Message.Message); },
        [this](HDC) {
            // The DC passed in is left unused: the scroll bars lie outside the client area, so a
            // DC for the whole window is needed.
            const TWindowDC frame(GetHandle());
            DrawFlatBorder(frame.Get());
        });
}

void TClAdvancedMemo::Change() {
    // The window invalidates its text; over a background the whole client area is drawn again with it.
    if (InBackgroundMode()) FParts.Changed("Change", pcPaint);
    // The inherited call comes last, so an OnChange handler runs after the repaint was requested.
    TMemo::Change();
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedMemo::ClassTypeInfo() {
    using P = TClAdvancedMemo;
    // A form stores a property only when it differs from its default, so each default here has to
    // match the value a new memo starts with. UseXPThemes, for example, defaults to 1, so only
    // false is written.
    static const TClassInfo info(
        "TClAdvancedMemo", &TMemo::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
         TypInfo::Property("Background", &P::GetBackground, &P::SetBackground),
         KELVOR_PROPERTY(P, Flat).SetDefault(0), KELVOR_PROPERTY(P, FlatFocusedScrollBars).SetDefault(0),
         KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
         KELVOR_PROPERTY(P, Transparent).SetDefault(0), KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
         KELVOR_PROPERTY(P, ImageForm), KELVOR_PROPERTY(P, BorderSides),
         KELVOR_PROPERTY(P, HandleDialogKeys).SetDefault(0), KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
         KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
         KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint)},
        TypInfo::ComponentFactory<TClAdvancedMemo>());
    return info;
}

namespace {

// Runs during static initialisation, so that forms can create the class by name. The bool exists
// only to trigger the call.
[[maybe_unused]] const bool ClAdvancedMemoRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedMemo::ClassTypeInfo()});
    return true;
}();

} // namespace
