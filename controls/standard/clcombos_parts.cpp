// The combo box's parts: the windowless buttons, the list in the pop-up and the pop-up window.
#include "controls/standard/clcombos.h"

#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// TClComboButton

const TMessageTable& TClComboButton::ClassMessages() {
    using E = TClComboButton;
    static const TMessageTable t(
        &TGraphicControl::ClassMessages(),
        {KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter), KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave)});
    return t;
}

TClComboButton::TClComboButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TClButtonGlyph>()) {
    FControlStyle = TControlStyle{csOpaque, csDoubleClicks, csNoDesignVisible};
    FGlyph->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
    SetCursor(crArrow);
}

TClComboButton::~TClComboButton() = default;

TClComboBox* TClComboButton::Combo() const {
    return dynamic_cast<TClComboBox*>(GetParent());
}

void TClComboButton::SetDown(bool Value) {
    FParts.Set(KELVOR_PART(State.Down), Value, "SetDown", pcPaint);
}

void TClComboButton::SetFocused(bool Value) {
    FParts.Set(KELVOR_PART(State.Focused), Value, "SetFocused", pcPaint);
}

void TClComboButton::SetDrawFrame(bool Value) {
    FParts.Set(KELVOR_PART(Options.DrawFrame), Value, "SetDrawFrame", pcPaint);
}

void TClComboButton::SetFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Flat), Value, "SetFlat", pcNone);
}

void TClComboButton::SetArrowColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.ArrowColor), Value, "SetArrowColor", pcNone);
}

void TClComboButton::SetUseGlyph(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseGlyph), Value, "SetUseGlyph", pcNone);
}

void TClComboButton::SetKeepArrowColor(bool Value) {
    FParts.Set(KELVOR_PART(Options.KeepArrowColor), Value, "SetKeepArrowColor", pcNone);
}

void TClComboButton::SetTransparent(bool Value) {
    FParts.Set(KELVOR_PART(Options.Transparent), Value, "SetTransparent", pcNone);
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
}

TBitmap* TClComboButton::GetGlyph() const {
    return FGlyph->GetGlyph();
}

void TClComboButton::SetGlyph(TBitmap* Value) {
    FGlyph->SetGlyph(Value);
    FGlyph->ResetNumGlyphs();
    Invalidate();
}

void TClComboButton::GlyphChanged(TObject*) {
    Invalidate();
}

TColor TClComboButton::CurrentArrowColor() const {
    return GetEnabled() || FParts.Options().KeepArrowColor ? FParts.Options().ArrowColor : clBtnShadow;
}

void TClComboButton::CMMouseEnter(TMessage&) {
    FParts.Set(KELVOR_PART(State.MouseOver), true, "CMMouseEnter", pcNone);
    if (!FParts.State().Focused) Invalidate();
}

void TClComboButton::CMMouseLeave(TMessage&) {
    FParts.Set(KELVOR_PART(State.MouseOver), false, "CMMouseLeave", pcNone);
    if (!FParts.State().Focused) Invalidate();
}

void TClComboButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetEnabled()) return;
    SetDown(true);
    // The combo's window receives the release and hands it back (its WM_LBUTTONUP).
    if (GetParent() != nullptr && GetParent()->HandleAllocated())
        Windows::SetCapture(GetParent()->GetHandle());
    FParts.Set(KELVOR_PART(State.Pressed), true, "MouseDown", pcNone);
    Invalidate();
}

void TClComboButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !GetEnabled()) return;
    FParts.Set(KELVOR_PART(State.Pressed), false, "MouseUp", pcNone);
    Windows::ReleaseCapture();
    Click();
}

void TClComboButton::PaintFrame(TRect& R) {
    TClComboBox* combo = Combo();
    const bool themed = Cluxtheme::ThemesAvailable && combo != nullptr && combo->GetUseXPThemes() &&
                        combo->HandleAllocated() && Cluxtheme::GetWindowTheme != nullptr &&
                        Cluxtheme::GetWindowTheme(combo->GetHandle()) != nullptr;
    if (themed || !FParts.Options().DrawFrame) {
        Types::InflateRect(R, -2, -2);
        return;
    }
    HDC dc = GetCanvas()->GetHandle();
    const bool active = FParts.State().MouseOver || FParts.State().Focused;
    const TClFlatBorderType type =
        combo != nullptr ? (active ? combo->GetActiveBorderType() : combo->GetInactiveBorderType())
                         : fbtSunken;
    if (combo != nullptr && combo->GetFlat() && type == fbtColorLineBorder) {
        const TColor line = active ? combo->GetLineBorderActiveColor() : combo->GetLineBorderInactiveColor();
        Clvclutils::DrawFlatFrameEx2(dc, R, line, GetColor(), !FParts.Options().Flat || active, true,
                                     Clvclutils::AllBorderSides, fbtColorLineBorder);
        if (!FParts.Options().Transparent) {
            TRect inner = R;
            Types::InflateRect(inner, -1, -1);
            Clvclutils::DrawFlatFrameEx2(dc, inner, GetColor(), GetColor(), false, true,
                                         Clvclutils::AllBorderSides, fbtColorLineBorder);
        }
    } else {
        RECT r = R;
        UINT edge = 0;
        if (!FlatIdle())
            edge = FParts.State().Down ? EDGE_SUNKEN : EDGE_RAISED;
        else
            edge = FParts.State().Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        Windows::DrawEdge(dc, &r, edge, BF_RECT);
    }
    Types::InflateRect(R, -2, -2);
}

void TClComboButton::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect r = GetClientRect();
    if (!FParts.Options().Transparent) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->FillRect(r);
    }
    PaintFrame(r);
    const TColor arrow = CurrentArrowColor();
    if (FParts.Options().UseGlyph) {
        TClButtonFace face;
        face.Client = r;
        face.Layout = blGlyphTop;
        face.TextState = face.GlyphState = FParts.State().Down ? ebsDown : ebsUp;
        face.Alignment = taCenter;
        face.Transparent = true;
        face.FlatIdle = FlatIdle();
        face.ShowText = false;
        TRect textBounds;
        FGlyph->Draw(canvas, face, textBounds);
        return;
    }
    TClComboBox* combo = Combo();
    if (Cluxtheme::ThemesAvailable && combo != nullptr && combo->GetUseXPThemes()) {
        const int state = !GetEnabled() ? 4 : FParts.State().Down ? 3 : FParts.State().MouseOver ? 2 : 1;
        RECT rr = r;
        if (Cluxtheme::DrawThemeBackgroundTo(u"COMBOBOX", canvas->GetHandle(), 1, state, rr, nullptr) == S_OK)
            return;
    }
    Clvclutils::DrawArrow(canvas, eadDown, r, arrow, true);
}

void TClComboButton::DrawArrow(const TRect& R) {
    HDC dc = GetCanvas()->GetHandle();
    const int x = R.Left + (R.Width() - 7) / 2, y = R.Top + (R.Height() - 4) / 2;
    HBRUSH brush = Windows::GetSysColorBrush(GetEnabled() ? COLOR_BTNTEXT : COLOR_BTNHIGHLIGHT);
    for (int row = 0; row < 4; ++row) {
        RECT line = Types::Rect(x + row, y + row, x + 7 - row, y + row + 1);
        Windows::FillRect(dc, &line, brush);
    }
}

// ---------------------------------------------------------------------------------------------------
// TClComboListBox

const TMessageTable& TClComboListBox::ClassMessages() {
    using E = TClComboListBox;
    static const TMessageTable t(
        &TClListBox::ClassMessages(),
        {KELVOR_ON(WM_LBUTTONDOWN, E::WMLButtonDown), KELVOR_ON(WM_LBUTTONUP, E::WMLButtonUp),
         KELVOR_ON(WM_MOUSEACTIVATE, E::WMMouseActivate), KELVOR_ON(WM_MOUSEMOVE, E::WMMouseMove),
         KELVOR_ON(WM_RBUTTONDOWN, E::WMRButton), KELVOR_ON(WM_RBUTTONUP, E::WMRButton),
         KELVOR_ON(CN_COMMAND, E::CNCommand)});
    return t;
}

TClComboListBox::TClComboListBox(TComponent* AOwner)
    : TClListBox(AOwner), FCombo(dynamic_cast<TClComboBox*>(AOwner)) {
    SetBorderStyle(bsNone);
    SetTabStop(false);
}

void TClComboListBox::WndProc(TMessage& Message) {
    if (FCombo != nullptr) FCombo->ComboWndProc(Message, 0, nullptr);
    TClListBox::WndProc(Message);
}

TBitmap* TClComboListBox::GetBackground() {
    return FCombo != nullptr ? FCombo->GetBackground() : TClListBox::GetBackground();
}

static bool OwnerDrawn(const TClComboBox* Combo) {
    return Combo != nullptr &&
           (Combo->GetStyle() == csOwnerDrawFixed || Combo->GetStyle() == csOwnerDrawVariable);
}

void TClComboListBox::DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State) {
    if (OwnerDrawn(FCombo)) {
        FCombo->DrawItemOn(GetCanvas(), Index, Rect, State);
        return;
    }
    TClListBox::DrawItem(Index, Rect, State);
}

void TClComboListBox::MeasureItem(int32_t Index, int32_t& Height) {
    if (FCombo != nullptr && FCombo->GetStyle() == csOwnerDrawVariable) {
        FCombo->MeasureItem(Index, Height);
        return;
    }
    TClListBox::MeasureItem(Index, Height);
}

// A press selects nothing: the row is taken on the release.
void TClComboListBox::WMLButtonDown(TWMMouse&) {
    if (HandleAllocated()) Windows::SetCapture(GetHandle());
}

void TClComboListBox::WMLButtonUp(TWMMouse& Message) {
    // The row under the release is the one taken, also when no move reached the list before.
    const TPoint p = Message.Pos();
    if (Types::PtInRect(GetClientRect(), p) && GetItems()->GetCount() > 0) {
        const int32_t hit = ItemAtPos(p, true);
        if (hit >= 0) SetItemIndex(hit);
    }
    Windows::ReleaseCapture();
    if (FCombo == nullptr) return;
    std::weak_ptr<int> alive = FCombo->GetLife();
    Click();
    if (alive.expired()) return;
    FCombo->CloseUp(Types::PtInRect(GetClientRect(), p));
}

void TClComboListBox::WMMouseActivate(TMessage& Message) {
    Message.Result = MA_NOACTIVATE;
}

void TClComboListBox::WMRButton(TWMMouse& Message) {
    Message.Message.Result = 0;
}

int32_t TClComboListBox::TrackedIndex(TPoint P) {
    const TRect client = GetClientRect();
    const int32_t count = GetItems()->GetCount();
    const bool captured = HandleAllocated() && Windows::GetCapture() == GetHandle();
    int32_t i = GetItemIndex();
    if (captured && (P.X < client.Left || P.X >= client.Right)) return -1;
    if (P.Y >= client.Bottom) {
        if (captured && i == count - 1) return -1;
        if (i >= 0) ++i;
    } else if (P.Y >= client.Top) {
        // The row at the point's height (the row count below the last row); the window's own answer
        // carries only 16 bits of the row.
        const TPoint inside{std::clamp(P.X, client.Left, std::max(client.Left, client.Right - 1)), P.Y};
        i = ItemAtPos(inside, false);
    } else {
        if (captured && i == 0) return -1;
        if (i > 0) --i;
    }
    if (i == count) --i;
    return i;
}

void TClComboListBox::WMMouseMove(TWMMouse& Message) {
    if (GetItems()->GetCount() > 0) {
        const int32_t i = TrackedIndex(Message.Pos());
        if (i != GetItemIndex()) SetItemIndex(i);
    }
    InheritedMessage(Message.Message);
}

void TClComboListBox::CNCommand(TMessage& Message) {
    InheritedMessage(Message);
    if (HIWORD(Message.WParam) != LBN_SELCHANGE || FCombo == nullptr) return;
    // The combo may go with the change it announces: the flag is put back only while it lives.
    const std::weak_ptr<int> alive = FCombo->GetLife();
    TClComboBox* combo = FCombo;
    combo->SetUserListChange(true);
    const TScopeExit reset([combo, &alive] {
        if (!alive.expired()) combo->SetUserListChange(false);
    });
    combo->SetItemIndex(GetItemIndex());
}

void TClComboListBox::ResetContent() {
    TClListBox::ResetContent();
    if (FCombo == nullptr) return;
    if (FCombo->GetReadOnly()) {
        FCombo->SetItemIndex(-1);
        return;
    }
    const bool noTextSync = FCombo->GetComboState().NoTextSync;
    const std::weak_ptr<int> alive = FCombo->GetLife();
    TClComboBox* combo = FCombo;
    combo->SetNoTextSync(true);
    const TScopeExit reset([combo, &alive, noTextSync] {
        if (!alive.expired()) combo->SetNoTextSync(noTextSync);
    });
    combo->SetItemIndex(-1);
}

// ---------------------------------------------------------------------------------------------------
// TTrickyForm

void TTrickyForm::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    Params.Style |= WS_POPUP | WS_BORDER;
    // No taskbar button; the layer states with WS_EX_NOACTIVATE that the window never takes the
    // activation (showing a form would otherwise activate it).
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    Params.WndParent = Windows::GetDesktopWindow();
}
