// The advanced edit: construction, properties, keys and paste, the border that follows the active state,
// backgrounds and the published properties.
#include "controls/standard/clactrls_edit.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/clipbrd.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Runs a one-line edit on top of a multi-line window, keeping line breaks out and drawing a frame
// that follows focus and the mouse. Setters write through FParts and name what must be redrawn,
// while options that shape the window also recreate it. Focus and mouse messages end in
// ActivityChanged, which marks the frame; WMNCPaint then picks the themed, native or flat drawing.
// KeyDown leaves a flag in FParts that the following KeyPress reads, so the two must run in that
// order. The theme handle also lives there, opened in CreateWnd and closed in DestroyWnd.
const TMessageTable& TCustomClAdvancedEdit::ClassMessages() {
    using E = TCustomClAdvancedEdit;
    static const TMessageTable t(
        &TClAdvancedEditBase::ClassMessages(),
        {KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode), KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave), KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
         KELVOR_ON(WM_SETFOCUS, E::WMSetFocus), KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize),
         KELVOR_ON(WM_NCPAINT, E::WMNCPaint), KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged),
         KELVOR_ON(WM_PASTE, E::WMPaste)});
    return t;
}

TCustomClAdvancedEdit::TCustomClAdvancedEdit(TComponent* AOwner)
    : TClAdvancedEditBase(AOwner), FBackground(std::make_unique<TBitmap>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    // Both callbacks capture this, so the picture and the link must not raise a change once the
    // edit is gone; the edit owns both.
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    FImageFormLink->SetOnChange([this](TObject*) { FParts.Changed("ImageFormChanged", pcPaint); });
}

TCustomClAdvancedEdit::~TCustomClAdvancedEdit() {
    // The order matters. The form must let go of the link while the link still exists, and the
    // window must go while this class's overrides and FParts are still there for the teardown to
    // use. By the time a base destructor runs, virtual calls no longer reach this class.
    SetImageForm(nullptr);
    DestroyHandle();
    FImageFormLink.reset();
}

void TCustomClAdvancedEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    // The pointer is compared before anything is mutated, so notices about other components cost
    // nothing. ImageFormRemoved then checks the operation, and an insertion leaves the field as it
    // is.
    if (AComponent != nullptr && AComponent == FParts.Options().Background.ImageForm)
        FParts.Mutate("SetImageForm", pcPaint, [&](auto& p) {
            return Clactrls::ImageFormRemoved(AComponent, Operation, p.Options.Background.ImageForm,
                                              FImageFormLink.get());
        });
}

void TCustomClAdvancedEdit::BackgroundChanged(TObject*) {
    FParts.Changed("SetBackground", pcPaint);
    Perform(CM_COLORCHANGED, 0, 0);
}

bool TCustomClAdvancedEdit::IsActive() {
    return Clflatborder::IsActive(this, FParts.State().MouseOver);
}

// ---------------------------------------------------------------------------------------------------
// Window

void TCustomClAdvancedEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // A one-line multi-line edit: it can align its text. Keys and paste keep line breaks out.
    static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // The alignment value indexes the table directly, so the table must keep the order of
    // TAlignment: left, right, center. taCenter is 2 and picks ES_CENTER.
    Params.Style |= ES_MULTILINE | alignments[FParts.Options().Alignment];
}

void TCustomClAdvancedEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    // CreateThemeHandle overwrites the stored handle without closing it, so it runs only when no
    // theme is applied yet. It comes after the inherited call because opening the theme needs the
    // window handle.
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TCustomClAdvancedEdit::DestroyWnd() {
    TCustomEdit::DestroyWnd();
    if (IsThemeApplied()) FreeThemeHandle();
}

void TCustomClAdvancedEdit::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FParts.Set(KELVOR_PART(State.Theme), Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true),
               "CreateThemeHandle", pcNone);
}

void TCustomClAdvancedEdit::FreeThemeHandle() {
    FParts.Mutate("FreeThemeHandle", pcNone,
                  [&](auto& parts) { Cluxtheme::CloseControlTheme(parts.State.Theme); });
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TCustomClAdvancedEdit::SetActiveBorderType(TClFlatBorderType Value) {
    // The frame is redrawn only if this type is the one on show: the control is active and no
    // theme draws the frame in its place. SetInactiveBorderType makes the opposite test.
    const bool seen = IsActive() && !IsThemeApplied();
    FParts.Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType",
               seen ? pcFrame : pcNone);
}

void TCustomClAdvancedEdit::SetInactiveBorderType(TClFlatBorderType Value) {
    const bool seen = !IsActive() && !IsThemeApplied();
    FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType",
               seen ? pcFrame : pcNone);
}

void TCustomClAdvancedEdit::SetAlignment(TAlignment Value) {
    // The alignment is a window style read in CreateParams, so a new value takes effect through a
    // new window.
    if (FParts.Set(KELVOR_PART(Options.Alignment), Value, "SetAlignment", pcNone)) RecreateWnd();
}

void TCustomClAdvancedEdit::SetBackground(TBitmap* Value) {
    // Assigning raises the picture's change event, which repaints.
    FBackground->Assign(Value);
}

void TCustomClAdvancedEdit::SetBorderSides(TClBorderSides Value) {
    // The sides decide how much edge WMNCCalcSize gives back to the client area, so a repaint
    // alone would leave the old client rectangle. Without a window there is nothing to rebuild,
    // and the stored value is used when one is made.
    if (FParts.Set(KELVOR_PART(Options.Border.BorderSides), Value, "SetBorderSides", pcNone) &&
        HandleAllocated())
        RecreateWnd();
}

void TCustomClAdvancedEdit::SetFlat(bool Value) {
    // The flat border is drawn over the window's edge; without it the window draws its edge anew.
    if (!FParts.Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", Value ? pcFrame : pcNone)) return;
    if (Value)
        Invalidate();
    else
        RecreateWnd();
}

void TCustomClAdvancedEdit::SetHandleDialogKeys(bool Value) {
    // Nothing is redrawn or recreated, since WMGetDlgCode reads the option each time the window is
    // asked which keys it wants.
    FParts.Set(KELVOR_PART(Options.HandleDialogKeys), Value, "SetHandleDialogKeys", pcNone);
}

void TCustomClAdvancedEdit::SetImageForm(TCustomClImageForm* Value) {
    if (FParts.Options().Background.ImageForm == Value) return;
    FParts.Mutate("SetImageForm", pcNone, [&](auto& p) {
        Clactrls::LinkImageForm(this, p.Options.Background.ImageForm, Value, FImageFormLink.get());
    });
    // The link has already moved by this point. The destructor also comes through here to drop the
    // form, and a control being destroyed must not have its window made again.
    if (ComponentState().Contains(csDestroying) || !HandleAllocated()) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClAdvancedEdit::SetLineBorderActiveColor(TColor Value) {
    // The line color shows only in the flat border and only in the matching state, so a change to
    // the color not in use is stored without a redraw.
    const bool seen = FParts.Options().Border.Flat && IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor",
               seen ? pcFrame : pcNone);
}

void TCustomClAdvancedEdit::SetLineBorderInactiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && !IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor",
               seen ? pcFrame : pcNone);
}

void TCustomClAdvancedEdit::SetPasswordChar(char Value) {
    // The one-line multi-line window cannot hide its text: the character is refused, and PasswordChar
    // stays #0.
    if (Value != 0)
        Windows::MessageBox(nullptr, "PasswordChar is not supported in ClAdvancedEdit", nullptr, MB_OK);
}

void TCustomClAdvancedEdit::SetTransparent(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Background.Transparent), Value, "SetTransparent", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClAdvancedEdit::SetUseBackground(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Background.UseBackground), Value, "SetUseBackground", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClAdvancedEdit::SetUseXPThemes(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcFrame)) return;
    if (HandleAllocated()) Invalidate();
}

void TCustomClAdvancedEdit::SetHint(const WideString& Value) {
    // The hint is kept twice: the wide text in the options, and an encoded form in the inherited
    // narrow property. CMHintShow passes both to ApplyUnicodeHint, so they have to be set
    // together.
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ---------------------------------------------------------------------------------------------------
// Keys and paste: no line break gets in

void TCustomClAdvancedEdit::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    // The multi-line window wants every key; the edit leaves Enter and Esc to the dialog unless told.
    Message.Result =
        (Message.Result & ~static_cast<LRESULT>(DLGC_WANTALLKEYS)) | DLGC_WANTARROWS | DLGC_WANTCHARS;
    // If the window answers 0x8D, clearing DLGC_WANTALLKEYS (4) gives 0x89, and Enter and Esc go
    // to the dialog. With HandleDialogKeys the bit returns and the answer is 0x8D again.
    if (FParts.Options().HandleDialogKeys) Message.Result |= DLGC_WANTALLKEYS;
}

void TCustomClAdvancedEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    // Ctrl+Enter arrives in KeyPress as a line feed, which the test for a carriage return there
    // would miss, so it is marked here. Key is read after the inherited call and so reflects what
    // a handler made of it. The flag is set afresh on each key down, so a mark does not carry over
    // to the next key pressed.
    const bool swallow = (Key == VK_RETURN && Shift == TShiftState{ssCtrl}) || Key == VK_UP ||
                         Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT;
    FParts.Set(KELVOR_PART(State.SwallowNext), swallow, "KeyDown", pcNone);
}

void TCustomClAdvancedEdit::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    if (Key == '\r' || (Key != 0 && FParts.State().SwallowNext)) {
        // A zero key tells the caller that the character is used up, so it never reaches the
        // window. A key that the inherited handler has already zeroed gets no beep unless it was a
        // carriage return, which zero is not.
        Key = 0;
        Windows::MessageBeep(0);
    }
}

void TCustomClAdvancedEdit::WMPaste(TMessage& Message) {
    Message.Result = 0;
    // The inherited paste is never called, so the read-only state has to be checked here:
    // EM_REPLACESEL would change the text regardless.
    if (GetReadOnly() || !HandleAllocated()) return;
    // The clipboard's text without its line breaks replaces the selection; the clipboard keeps what it
    // holds, in every format.
    AnsiString text = Clipbrd::Clipboard()->GetAsText();
    std::erase(text, '\n');
    std::erase(text, '\r');
    HWND wnd = GetHandle();
    const auto limit = static_cast<int>(Windows::SendMessage(wnd, EM_GETLIMITTEXT, 0, 0));
    // The selected text is about to go, so its length counts as free room. With a limit of 10, 8
    // characters present and 3 of them selected, room is 10 - (8 - 3) = 5, and a clipboard text of
    // 9 is cut to 5. Text already over the limit can make room negative; the clamp to zero keeps
    // that from turning into a huge size.
    const int room = limit - (static_cast<int>(GetText().size()) - GetSelLength());
    if (room < static_cast<int>(text.size())) text.resize(static_cast<size_t>(std::max(0, room)));
    // The 1 makes the replacement undoable, as a paste by the window itself would be.
    Windows::SendMessage(wnd, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---------------------------------------------------------------------------------------------------
// Focus and the mouse: the flat border follows

void TCustomClAdvancedEdit::ActivityChanged() {
    // A frame that looks the same in both states is left alone, which avoids flicker as the mouse
    // crosses the control. A themed frame is always marked.
    if (HandleAllocated() && (IsThemeApplied() || Clflatborder::FollowsActivity(FParts.Options().Border)))
        FParts.Changed("ActivityChanged", pcFrame);
}

void TCustomClAdvancedEdit::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    // A click sets the caret itself, so the whole text is selected only when focus comes another
    // way, such as by Tab.
    if (GetAutoSelect() && !FControlState.Contains(csLButtonDown)) SelectAll();
    // With the mouse over it the edit already counts as active, so gaining focus does not alter
    // the frame. WMKillFocus skips the redraw for the same reason.
    if (!FParts.State().MouseOver) ActivityChanged();
}

void TCustomClAdvancedEdit::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (!FParts.State().MouseOver) ActivityChanged();
}

void TCustomClAdvancedEdit::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    // MouseOver is stored before ActivityChanged because IsActive reads it when the frame is
    // drawn. The event fires last, so a handler sees the new state. CMMouseLeave keeps the same
    // order.
    FParts.Set(KELVOR_PART(State.MouseOver), true, "CMMouseEnter", pcNone);
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    DoMouseEnter();
}

void TCustomClAdvancedEdit::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), false, "CMMouseLeave", pcNone);
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    DoMouseLeave();
}

void TCustomClAdvancedEdit::DoMouseEnter() {
    FParts.Fire(FParts.Events().OnMouseEnter, "OnMouseEnter", this);
}

void TCustomClAdvancedEdit::DoMouseLeave() {
    FParts.Fire(FParts.Events().OnMouseLeave, "OnMouseLeave", this);
}

void TCustomClAdvancedEdit::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (IsThemeApplied()) FParts.Changed("CMEnabledChanged", pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TCustomClAdvancedEdit::WMNCCalcSize(TWMNCCalcSize& Message) {
    // The inherited handler must go first: it takes the full edge off all sides, and the
    // adjustment then widens that result.
    InheritedMessage(Message.Message);
    // The sides without a border give their edge to the client area.
    if (GetBorderStyle() == bsSingle)
        Clactrls::AdjustClientForSides(Message, FParts.Options().Border.BorderSides, true);
}

void TCustomClAdvancedEdit::WMNCPaint(TMessage& Message) {
    if (GetBorderStyle() != bsSingle) {
        InheritedMessage(Message);
        return;
    }
    if (IsThemeApplied()) {
        // A theme takes precedence over Flat. The false leaves the scroll bars out of the frame's
        // work, as look.Bars does for the flat border.
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FParts.State().Theme, false);
    } else if (!FParts.Options().Border.Flat) {
        InheritedMessage(Message);
    } else {
        // The flat border lies where the window's edge would be.
        TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
        look.Bars = false;
        Clflatborder::PaintFrame(this, Message.WParam, look);
    }
    Message.Result = 0;
}

void TCustomClAdvancedEdit::DrawFlatBorder(HDC DC) {
    // These conditions mirror the flat branch of WMNCPaint, so the border is not drawn over a
    // themed or native frame. Here the caller supplies the DC, where WMNCPaint passes on the
    // update region.
    if (!FParts.Options().Border.Flat || GetBorderStyle() == bsNone || !HandleAllocated() || IsThemeApplied())
        return;
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
    look.Bars = false;
    Clflatborder::Draw(this, DC, look);
}

// ---------------------------------------------------------------------------------------------------
// Backgrounds and painting

void TCustomClAdvancedEdit::DrawBackground(HDC DC, const TRect& R) {
    // Tiles whatever picture is set without looking at UseBackground; the option is weighed in
    // EraseBackground.
    Clvclutils::TileBitmap(DC, FBackground.get(), R);
}

void TCustomClAdvancedEdit::DrawParentControl(HDC DC) {
    Clvclutils::PaintParentUnder(this, DC);
}

void TCustomClAdvancedEdit::Change() {
    // The window invalidates its text; over a background the whole client area is drawn again with it.
    if (InBackgroundMode()) FParts.Changed("Change", pcPaint);
    // The inherited call comes after the repaint has been asked for, so a change handler runs with
    // the client area already marked.
    TCustomEdit::Change();
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedEdit::ClassTypeInfo() {
    using P = TClAdvancedEdit;
    // Built on the first call and kept for the program's life. A property equal to its default is
    // left out of a saved form, so each default here must agree with the value a new control
    // starts with. PasswordChar is never stored, matching its setter, which keeps no value.
    static const TClassInfo info("TClAdvancedEdit", &TCustomEdit::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
                                  KELVOR_PROPERTY(P, Alignment).SetDefault(taLeftJustify),
                                  TypInfo::Property("Background", &P::GetBackground, &P::SetBackground),
                                  KELVOR_PROPERTY(P, BorderSides),
                                  KELVOR_PROPERTY(P, Flat).SetDefault(0),
                                  KELVOR_PROPERTY(P, HandleDialogKeys).SetDefault(0),
                                  KELVOR_PROPERTY(P, ImageForm),
                                  KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
                                  KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, PasswordChar).SetStored(false),
                                  KELVOR_PROPERTY(P, Transparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
                                  TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
                                  KELVOR_PROPERTY(P, AutoSelect).SetDefault(1),
                                  KELVOR_PROPERTY(P, AutoSize).SetDefault(1),
                                  KELVOR_PROPERTY(P, BorderStyle).SetDefault(bsSingle),
                                  KELVOR_PROPERTY(P, CharCase).SetDefault(ecNormal),
                                  KELVOR_PROPERTY(P, HideSelection).SetDefault(1),
                                  KELVOR_PROPERTY(P, MaxLength).SetDefault(0),
                                  KELVOR_PROPERTY(P, ReadOnly).SetDefault(0),
                                  KELVOR_PROPERTY(P, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(P, ParentColor).SetDefault(0)},
                                 TypInfo::ComponentFactory<TClAdvancedEdit>());
    return info;
}

namespace {

// The constant exists to run the registration during static initialization, so a form can create
// the class by name. ClassTypeInfo builds its table on demand, so this does not depend on that
// table having been initialized earlier.
[[maybe_unused]] const bool ClAdvancedEditRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedEdit::ClassTypeInfo()});
    return true;
}();

} // namespace
