// The library's push button: properties, the pressed state from the mouse and the Space key, the
// dialog's default and cancel keys, and the face with its caption.
#include "controls/standard/clpopbtn_button.h"

#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menus.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

const TMessageTable& TCustomClPopupButton::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(CM_DIALOGKEY, TCustomClPopupButton::CMDialogKey),
                                  KELVOR_ON(CM_DIALOGCHAR, TCustomClPopupButton::CMDialogChar),
                                  KELVOR_ON(CM_FOCUSCHANGED, TCustomClPopupButton::CMFocusChanged),
                                  KELVOR_ON(CM_TEXTCHANGED, TCustomClPopupButton::CMTextChanged),
                                  KELVOR_ON(CM_ENABLEDCHANGED, TCustomClPopupButton::CMEnabledChanged),
                                  KELVOR_ON(CM_ENTER, TCustomClPopupButton::CMEnter),
                                  KELVOR_ON(CM_EXIT, TCustomClPopupButton::CMExit)});
    return t;
}

TCustomClPopupButton::TCustomClPopupButton(TComponent* AOwner)
    : TCustomControl(AOwner), FGlyph(std::make_unique<TClButtonGlyph>()) {
    FControlStyle = {csSetCaption, csDoubleClicks, csOpaque, csCaptureMouse};
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    // A button's face is the button colour, not its parent's.
    SetColor(clBtnFace);
    FGlyph->SetOnChange([this](TObject*) { Invalidate(); });
}

TCustomClPopupButton::~TCustomClPopupButton() = default;

void TCustomClPopupButton::Click() {
    if (FOptions.ModalResult != mrNone)
        if (TCustomForm* form = Forms::GetParentForm(this)) form->SetModalResult(FOptions.ModalResult);
    TCustomControl::Click();
}

void TCustomClPopupButton::SetDefault(bool Value) {
    FOptions.Default = Value;
    if (HandleAllocated())
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
    if (FOptions.DrawDefaultFrame) Invalidate();
}

void TCustomClPopupButton::SetDrawDefaultFrame(bool Value) {
    if (Value == FOptions.DrawDefaultFrame) return;
    FOptions.DrawDefaultFrame = Value;
    if (FOptions.Default) Invalidate();
}

void TCustomClPopupButton::SetShowFocus(bool Value) {
    if (Value == FOptions.ShowFocus) return;
    FOptions.ShowFocus = Value;
    Invalidate();
}

void TCustomClPopupButton::SetNumGlyphs(TNumGlyphs Value) {
    FGlyph->SetNumGlyphs(std::clamp(Value, 1, 4));
    Invalidate();
}

void TCustomClPopupButton::SetImageIndex(int32_t Value) {
    if (Value == FGlyph->GetImageIndex()) return;
    FGlyph->SetImageIndex(Value);
}

void TCustomClPopupButton::SetLinkStyle(TFontStyles Value) {
    if (Value == FOptions.LinkStyle) return;
    FOptions.LinkStyle = Value;
    Invalidate();
}

void TCustomClPopupButton::CreateWnd() {
    TCustomControl::CreateWnd();
    FState.Active = FOptions.Default;
}

void TCustomClPopupButton::SetDown(bool Value) {
    if (Value == FState.Down) return;
    FState.Down = Value;
    Invalidate();
}

// ----- Mouse and keys --------------------------------------------------------------------------------

void TCustomClPopupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetEnabled()) return;
    FState.Tracking = true;
    SetDown(true);
}

void TCustomClPopupButton::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FState.Tracking) SetDown(X >= 0 && Y >= 0 && X < GetWidth() && Y < GetHeight());
}

void TCustomClPopupButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    bool click = Button == mbLeft && FState.Tracking && FState.Down;
    if (Button == mbLeft) {
        FState.Tracking = false;
        SetDown(false);
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // A release outside the button takes the press back.
    if (click && GetEnabled()) Click();
}

void TCustomClPopupButton::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE && GetEnabled()) {
        FState.SpaceDown = true;
        SetDown(true);
    }
}

void TCustomClPopupButton::KeyUp(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyUp(Key, Shift);
    if (Key == VK_SPACE && FState.SpaceDown) {
        FState.SpaceDown = false;
        SetDown(false);
        if (GetEnabled()) Click();
    }
}

void TCustomClPopupButton::CMDialogKey(TWMKey& Message) {
    if (((Message.CharCode() == VK_RETURN && FState.Active) ||
         (Message.CharCode() == VK_ESCAPE && FOptions.Cancel)) &&
        Controls::KeyDataToShiftState(Message.KeyData()) == TShiftState() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomClPopupButton::CMDialogChar(TWMKey& Message) {
    if (Menus::IsAccel(Message.CharCode(), GetCaption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomClPopupButton::CMFocusChanged(TMessage& Message) {
    auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
    bool active = dynamic_cast<TCustomClPopupButton*>(focused) ? focused == this : FOptions.Default;
    if (active != FState.Active) {
        FState.Active = active;
        if (FOptions.DrawDefaultFrame) Invalidate();
    }
    InheritedMessage(Message);
}

void TCustomClPopupButton::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomClPopupButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    FState.Tracking = false;
    FState.SpaceDown = false;
    FState.Down = false;
    Invalidate();
}

void TCustomClPopupButton::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomClPopupButton::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    FState.SpaceDown = false;
    if (!FState.Tracking) FState.Down = false;
    Invalidate();
}

// ----- Painting --------------------------------------------------------------------------------------

void TCustomClPopupButton::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect r = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(r);
    bool defaultFrame = FOptions.DrawDefaultFrame && FState.Active;
    if (defaultFrame) {
        canvas->GetBrush()->SetColor(clWindowFrame);
        canvas->FrameRect(r);
        Types::InflateRect(r, -1, -1);
    }
    RECT edge{r.Left, r.Top, r.Right, r.Bottom};
    Windows::DrawEdge(canvas->GetHandle(), &edge, FState.Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    TRect face = r;
    Types::InflateRect(face, -2, -2);
    TClButtonFace look;
    look.Client = face;
    look.Offset = FState.Down ? TPoint{1, 1} : TPoint{0, 0};
    look.Caption = Codepages::AnsiToWide(GetCaption());
    look.TextState = look.GlyphState = GetEnabled() ? (FState.Down ? ebsDown : ebsUp) : ebsDisabled;
    canvas->GetFont()->Assign(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    TRect textBounds;
    FGlyph->Draw(canvas, look, textBounds);
    canvas->GetBrush()->SetStyle(bsSolid);
    if (Focused() && FOptions.ShowFocus) {
        TRect focus = r;
        Types::InflateRect(focus, -4, -4);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetFont()->SetColor(clBtnText);
        canvas->DrawFocusRect(focus);
    }
}

void TClPopupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (GetTabStop() && CanFocus() && !Focused()) SetFocus();
    TCustomClPopupButton::MouseDown(Button, Shift, X, Y);
}

// ----- Published properties --------------------------------------------------------------------------

const TClassInfo& TClPopupButton::ClassTypeInfo() {
    using P = TClPopupButton;
    static const TClassInfo info(
        "TClPopupButton", &TCustomControl::ClassTypeInfo(),
        {TypInfo::CustomProperty<P, AnsiString>(
             "Caption", [](P* O) { return O->GetCaption(); }, [](P* O, AnsiString V) { O->SetCaption(V); }),
         KELVOR_PROPERTY(P, Cancel).SetDefault(0), KELVOR_PROPERTY(P, Color).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, ParentColor).SetDefault(0), KELVOR_PROPERTY(P, Default).SetDefault(0),
         KELVOR_PROPERTY(P, DrawDefaultFrame).SetDefault(0), KELVOR_PROPERTY(P, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(P, LinkStyle).SetDefault(int32_t(TFontStyles{fsUnderline}.ToBits())),
         KELVOR_PROPERTY(P, ModalResult).SetDefault(0), KELVOR_PROPERTY(P, NumGlyphs).SetDefault(1),
         KELVOR_PROPERTY(P, ShowFocus).SetDefault(1), KELVOR_PROPERTY(P, TabStop).SetDefault(1)},
        TypInfo::ComponentFactory<TClPopupButton>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({&TClPopupButton::ClassTypeInfo()});
    return true;
}();

} // namespace
