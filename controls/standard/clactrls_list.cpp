// The advanced list box: construction and properties, the window and its extent, row drawing and
// backgrounds, the border that follows the focus, the mouse and the thumbs, and line hints.
#include "controls/standard/clactrls_list.h"

#include "controls/standard/cllistbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

const TMessageTable& TClAdvancedListBox::ClassMessages() {
    using E = TClAdvancedListBox;
    static const TMessageTable t(
        &TClAdvancedListBase::ClassMessages(),
        {KELVOR_ON(CM_FONTCHANGED, E::CMFontChanged), KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave), KELVOR_ON(CM_PARENTCOLORCHANGED, E::CMParentColorChanged),
         KELVOR_ON(CM_PARENTFONTCHANGED, E::CMParentFontChanged), KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
         KELVOR_ON(WM_PAINT, E::WMPaint), KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
         KELVOR_ON(WM_VSCROLL, E::WMVScroll), KELVOR_ON(WM_HSCROLL, E::WMHScroll),
         KELVOR_ON(WM_NCMOUSEMOVE, E::WMNCMouseMove), KELVOR_ON(WM_MOUSEMOVE, E::WMMouseMove),
         KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize), KELVOR_ON(WM_NCPAINT, E::WMNCPaint),
         KELVOR_ON(Clactrls::CM_RELEASELISTHINT, E::CMReleaseListHint)});
    return t;
}

TClAdvancedListBox::TClAdvancedListBox(TComponent* AOwner)
    : TClAdvancedListBase(AOwner), FBackground(std::make_unique<TBitmap>()),
      FSelectedFont(std::make_unique<TFont>()), FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    FBackground->SetOnChange([this](TObject*) { Invalidate(); });
    FSelectedFont->SetColor(clHighlightText);
    FSelectedFont->SetOnChange([this](TObject*) { SetParentFont(false); });
    FImageFormLink->SetOnChange([this](TObject*) { Invalidate(); });
}

TClAdvancedListBox::~TClAdvancedListBox() {
    CancelLineHint();
    FHintTimer.reset();
    if (FLineHint.ReleasedWindow != nullptr)
        Cllistbox::FreeHintWindow(FLineHint.ReleasedWindow, FReleasedHintWndProc);
    SetImageForm(nullptr);
    DestroyHandle();
    FImageFormLink.reset();
}

void TClAdvancedListBox::Loaded() {
    TListBox::Loaded();
    RecreateWnd();
}

void TClAdvancedListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TListBox::Notification(AComponent, Operation);
    if (Clactrls::ImageFormRemoved(AComponent, Operation, FOptions.Background.ImageForm,
                                   FImageFormLink.get()))
        Invalidate();
}

bool TClAdvancedListBox::IsActive() {
    return Clflatborder::IsActive(this, FState.MouseOver);
}

bool TClAdvancedListBox::FlatFrame() const {
    return GetBorderStyle() == bsSingle && FOptions.Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FOptions.UseXPThemes && Cluxtheme::QueryThemeData);
}

bool TClAdvancedListBox::ShowsBackground() {
    TBitmap* picture = GetBackground();
    return FOptions.Background.UseBackground && picture != nullptr && !picture->GetEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TClAdvancedListBox::SetActiveBorderType(TClFlatBorderType Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.ActiveBorderType, Value, [this] { return IsActive(); });
}

void TClAdvancedListBox::SetInactiveBorderType(TClFlatBorderType Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.InactiveBorderType, Value,
                              [this] { return !IsActive(); });
}

void TClAdvancedListBox::SetBackground(TBitmap* Value) {
    FBackground->Assign(Value);
}

TBitmap* TClAdvancedListBox::GetBackground() {
    return FBackground.get();
}

void TClAdvancedListBox::SetBorderSides(TClBorderSides Value) {
    if (FOptions.Border.BorderSides == Value) return;
    FOptions.Border.BorderSides = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TClAdvancedListBox::SetFlat(bool Value) {
    if (FOptions.Border.Flat == Value) return;
    FOptions.Border.Flat = Value;
    RecreateWnd();
}

void TClAdvancedListBox::SetFlatFocusedScrollBars(bool Value) {
    // The bars' look changes while the border is active: focused, or under the mouse.
    Clactrls::SetBorderOption(this, FOptions.Border.FlatFocusedScrollBars, Value,
                              [this] { return IsActive(); });
}

void TClAdvancedListBox::SetHorizontalScroll(bool Value) {
    if (FOptions.HorizontalScroll == Value) return;
    FOptions.HorizontalScroll = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TClAdvancedListBox::SetImageForm(TCustomClImageForm* Value) {
    if (!Clactrls::LinkImageForm(this, FOptions.Background.ImageForm, Value, FImageFormLink.get())) return;
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetInvertSelection(bool Value) {
    if (FOptions.InvertSelection == Value) return;
    FOptions.InvertSelection = Value;
    if (HandleAllocated() && GetSelCount() != 0) Invalidate();
}

void TClAdvancedListBox::SetLineBorderActiveColor(TColor Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.LineBorderActiveColor, Value,
                              [this] { return FOptions.Border.Flat && IsActive(); });
}

void TClAdvancedListBox::SetLineBorderInactiveColor(TColor Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.LineBorderInactiveColor, Value,
                              [this] { return FOptions.Border.Flat && !IsActive(); });
}

void TClAdvancedListBox::SetSelectedColor(TColor Value) {
    if (FOptions.SelectedColor == Value) return;
    FOptions.SelectedColor = Value;
    if (HandleAllocated() && GetSelCount() != 0) Invalidate();
}

void TClAdvancedListBox::SetSelectedFont(TFont* Value) {
    FSelectedFont->Assign(Value);
}

void TClAdvancedListBox::SetStyle(TListBoxStyle Value) {
    if (FOptions.Style == Value) return;
    FOptions.Style = Value;
    FLineHint.Row = -1;
    TListBox::SetStyle(Value);
}

void TClAdvancedListBox::SetTransparent(bool Value) {
    if (FOptions.Background.Transparent == Value) return;
    FOptions.Background.Transparent = Value;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetTransparentSelection(bool Value) {
    if (FOptions.TransparentSelection == Value) return;
    FOptions.TransparentSelection = Value;
    if (HandleAllocated() && GetItemIndex() != -1) Invalidate();
}

void TClAdvancedListBox::SetUseBackground(bool Value) {
    if (FOptions.Background.UseBackground == Value) return;
    FOptions.Background.UseBackground = Value;
    Invalidate();
}

void TClAdvancedListBox::SetUseXPThemes(bool Value) {
    if (FOptions.UseXPThemes == Value) return;
    FOptions.UseXPThemes = Value;
    if (!HandleAllocated()) return;
    Clflatborder::InvalidateFrame(this);
    Invalidate();
}

void TClAdvancedListBox::SetHint(const WideString& Value) {
    FOptions.Hint = Value;
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ---------------------------------------------------------------------------------------------------
// The window and its extent

void TClAdvancedListBox::CreateParams(TCreateParams& Params) {
    TListBox::CreateParams(Params);
    // A standard box is drawn by DrawItem too, so that the selection colours and font apply to it.
    if (!ComponentState().Contains(csLoading) &&
        (Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0)
        Params.Style |= LBS_OWNERDRAWFIXED;
    if (FlatFrame()) {
        // The border is made in WM_NCCALCSIZE and drawn by the paint.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TClAdvancedListBox::CreateWnd() {
    TListBox::CreateWnd();
    if (FOptions.Style == lbStandard) Perform(CM_FONTCHANGED, 0, 0);
    if (FOptions.UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClAdvancedListBox::DestroyWnd() {
    if (IsThemeApplied()) FreeThemeHandle();
    TListBox::DestroyWnd();
}

void TClAdvancedListBox::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FState.Theme = Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true);
}

void TClAdvancedListBox::FreeThemeHandle() {
    Cluxtheme::CloseControlTheme(FState.Theme);
}

void TClAdvancedListBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FOptions.Style != lbStandard || !HandleAllocated()) return;
    // Standard rows are as high as the font's text.
    GetCanvas()->SetFont(GetFont());
    HDC dc = Windows::GetDC(nullptr);
    int height = std::abs(GetFont()->GetHeight());
    if (dc != nullptr) {
        const TReleaseDC release(nullptr, dc);
        const TSelectObject font(dc, GetFont()->GetHandle());
        SIZE size{};
        Windows::GetTextExtentPoint32(dc, "0", 1, &size);
        height = size.cy;
    }
    Windows::SendMessage(GetHandle(), LB_SETITEMHEIGHT, 0, std::max(1, height));
}

void TClAdvancedListBox::WndProc(TMessage& Message) {
    if (!FOptions.HorizontalScroll) {
        TListBox::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_SETFONT:
        TListBox::WndProc(Message);
        GetCanvas()->SetFont(GetFont());
        ResetHorizontalExtent();
        return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TListBox::WndProc(Message);
        if (Message.Result >= 0) {
            FState.WidestRow = std::max(FState.WidestRow, GetItemWidth(static_cast<int32_t>(Message.Result)));
            SetHorizontalExtent();
        }
        return;
    case LB_DELETESTRING: {
        // The row is measured while the window still holds it: the widest one going takes the view
        // back to the left and the extent down to the next widest.
        const auto index = static_cast<int32_t>(Message.WParam);
        const int32_t count = static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_GETCOUNT, 0, 0));
        const int32_t width = index >= 0 && index < count ? GetItemWidth(index) : -1;
        if (width >= 0 && width >= FState.WidestRow) {
            Perform(WM_HSCROLL, SB_TOP, 0);
            TListBox::WndProc(Message);
            ResetHorizontalExtent();
        } else {
            TListBox::WndProc(Message);
        }
        return;
    }
    case LB_RESETCONTENT:
        FState.WidestRow = 0;
        SetHorizontalExtent();
        Perform(WM_HSCROLL, SB_TOP, 0);
        TListBox::WndProc(Message);
        return;
    default:
        TListBox::WndProc(Message);
    }
}

void TClAdvancedListBox::ResetHorizontalExtent() {
    FState.WidestRow = 0;
    const int32_t count = GetItems()->GetCount();
    for (int32_t i = 0; i < count; ++i)
        FState.WidestRow = std::max(FState.WidestRow, GetItemWidth(i));
    SetHorizontalExtent();
}

void TClAdvancedListBox::SetHorizontalExtent() {
    if (HandleAllocated())
        Windows::SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FState.WidestRow), 0);
}

int32_t TClAdvancedListBox::GetItemWidth(int32_t Index) {
    const AnsiString text = GetItems()->Get(Index) + "W";
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    TRect r{0, 0, 0, 0};
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CALCRECT;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    Windows::DrawText(canvas->GetHandle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
    return r.Width();
}

// ---------------------------------------------------------------------------------------------------
// Rows and backgrounds (they read state and write pixels)

void TClAdvancedListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (FOptions.Style != lbStandard && GetOnDrawItem()) {
        GetOnDrawItem()(this, Index, Rect, State);
        return;
    }
    TCanvas* canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    const COLORREF textColor = Windows::GetTextColor(dc), backColor = Windows::GetBkColor(dc);
    const TClAdvancedListOptions& o = FOptions;
    const bool selected = State.Contains(odSelected);
    if (selected && !o.InvertSelection && !o.TransparentSelection) {
        canvas->GetBrush()->SetColor(o.SelectedColor);
        canvas->FillRect(Rect);
    } else {
        if (selected && !o.InvertSelection) canvas->GetFont()->SetColor(GetFont()->GetColor());
        DrawRowBackground(Rect);
    }
    if (selected && o.InvertSelection) {
        TRect r = Rect;
        Windows::InvertRect(dc, &r);
    }
    if (selected && !o.TransparentSelection) canvas->SetFont(FSelectedFont.get());
    if (Index < GetItems()->GetCount()) {
        TRect text = Rect;
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if (UseRightToLeftAlignment()) {
            text.Right -= 2;
            flags |= DT_RIGHT;
        } else {
            text.Left += 2;
        }
        if (UseRightToLeftReading()) flags |= DT_RTLREADING;
        Windows::SetBkMode(canvas->GetHandle(), TRANSPARENT);
        const AnsiString s = GetItems()->Get(Index);
        Windows::DrawText(canvas->GetHandle(), s.c_str(), static_cast<int>(s.size()), &text, flags);
    }
    Windows::SetTextColor(dc, textColor);
    Windows::SetBkColor(dc, backColor);
}

void TClAdvancedListBox::DrawRowBackground(const TRect& Rect) {
    TCanvas* canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    TCustomClImageForm* form = FOptions.Background.ImageForm;
    if (Clactrls::ImageFormShown(this, FOptions.Background)) {
        // The image form paints the control it belongs to itself.
        if (form->GetRealControl() == nullptr || form->GetControl() == this) return;
        Cllistbox::PaintImageFormRow(canvas, form, Rect, RealScreenToClient(ClientToScreen(TPoint{0, 0})),
                                     TSize{GetParentCtlWidth(), GetParentCtlHeight()});
    } else if (FOptions.Background.Transparent) {
        DrawParentControlEx(dc, Rect);
    } else if (ShowsBackground()) {
        DrawBackgroundEx(dc, GetClientRect(), Rect);
    } else if (!FOptions.TransparentSelection) {
        canvas->FillRect(Rect);
    }
}

void TClAdvancedListBox::DrawBackground(HDC DC, const TRect& R) {
    Clvclutils::TileBitmap(DC, GetBackground(), R);
}

void TClAdvancedListBox::DrawBackgroundEx(HDC DC, const TRect& R, const TRect& ClipRect) {
    Cllistbox::DrawClipped(DC, ClipRect, [&] { DrawBackground(DC, R); });
}

void TClAdvancedListBox::DrawParentControl(HDC DC) {
    Clvclutils::PaintParentUnder(this, DC);
}

void TClAdvancedListBox::DrawParentControlEx(HDC DC, const TRect& R) {
    Cllistbox::DrawClipped(DC, R, [&] { DrawParentControl(DC); });
}

int32_t TClAdvancedListBox::GetParentCtlHeight() {
    return Cllistbox::ImageFormClientSize(FOptions.Background.ImageForm).cy;
}

int32_t TClAdvancedListBox::GetParentCtlWidth() {
    return Cllistbox::ImageFormClientSize(FOptions.Background.ImageForm).cx;
}

TPoint TClAdvancedListBox::RealScreenToClient(TPoint P) {
    return Cllistbox::ImageFormScreenToClient(FOptions.Background.ImageForm, P);
}

void TClAdvancedListBox::WMPaint(TWMPaint& Message) {
    const bool special = Clactrls::InBackgroundMode(this, FOptions.Background, GetBackground());
    InheritedMessage(Message.Message);
    if (special && GetItems()->GetCount() == 0 && HandleAllocated()) {
        // An empty list shows its background over the whole client area.
        const TWindowDC windowDC(GetHandle());
        if (windowDC.Get() != nullptr) {
            const Clvclutils::TFrameRects r = Clvclutils::FrameRects(GetHandle());
            const TSaveDC saved(windowDC.Get());
            Windows::SetViewportOrgEx(windowDC.Get(), r.Client.Left, r.Client.Top, nullptr);
            Clactrls::EraseBackground(this, windowDC.Get(), FOptions.Background, GetBackground());
        }
    }
    if (FOptions.Border.Flat && !IsThemeApplied())
        Clactrls::PaintOnWindowDC(this,
                                  [this](HDC DC) { DrawFlatBorder(DC, FState.HTracking, FState.VTracking); });
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TClAdvancedListBox::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
    if (GetBorderStyle() != bsSingle) return;
    if (Cluxtheme::ThemesAvailable && FOptions.UseXPThemes && Cluxtheme::QueryThemeData) return;
    Clactrls::AdjustClientForSides(Message, FOptions.Border.BorderSides, !FOptions.Border.Flat);
}

void TClAdvancedListBox::WMNCPaint(TMessage& Message) {
    InheritedMessage(Message);
    if (GetBorderStyle() != bsSingle) return;
    if (IsThemeApplied())
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FState.Theme, true);
    else if (FOptions.Border.Flat)
        Clflatborder::PaintFrame(this, Message.WParam, BorderLook(FState.HTracking, FState.VTracking));
}

TClFlatBorderLook TClAdvancedListBox::BorderLook(bool HDragging, bool VDragging) {
    TClFlatBorderLook look = Clflatborder::LookOf(this, FOptions.Border, IsActive());
    look.Single = GetBorderStyle() == bsSingle;
    look.HTracking = HDragging;
    look.VTracking = VDragging;
    return look;
}

void TClAdvancedListBox::DrawFlatBorder(HDC DC, bool HDragging, bool VDragging) {
    if (GetBorderStyle() == bsNone || !HandleAllocated() || IsThemeApplied()) return;
    Clflatborder::Draw(this, DC, BorderLook(HDragging, VDragging));
}

// ---------------------------------------------------------------------------------------------------
// Focus, the mouse and the thumbs: the border follows

void TClAdvancedListBox::ActivityChanged(bool BorderChanges) {
    if (!HandleAllocated()) return;
    if (IsThemeApplied() || (FOptions.Border.Flat && BorderChanges)) Clflatborder::InvalidateFrame(this);
}

void TClAdvancedListBox::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = true;
    ActivityChanged(!HandleAllocated() || !Focused());
}

void TClAdvancedListBox::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = false;
    ActivityChanged(!HandleAllocated() || !Focused());
}

void TClAdvancedListBox::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    ActivityChanged(!FState.MouseOver);
}

void TClAdvancedListBox::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) ActivityChanged(!FState.MouseOver);
}

void TClAdvancedListBox::TrackThumb(TWMScroll& Message, bool& Tracking) {
    if (Message.ScrollCode() == SB_THUMBTRACK)
        Tracking = true;
    else if (Message.ScrollCode() == SB_THUMBPOSITION)
        Tracking = false;
    InheritedMessage(Message.Message);
    TrackedBorderChanged();
}

void TClAdvancedListBox::TrackedBorderChanged() {
    if (FOptions.Border.Flat && ((!FState.MouseOver && !Focused()) || FOptions.Border.FlatFocusedScrollBars))
        Clflatborder::InvalidateFrame(this);
}

void TClAdvancedListBox::WMHScroll(TWMScroll& Message) {
    TrackThumb(Message, FState.HTracking);
}

void TClAdvancedListBox::WMVScroll(TWMScroll& Message) {
    TrackThumb(Message, FState.VTracking);
}

void TClAdvancedListBox::WMNCMouseMove(TMessage& Message) {
    InheritedMessage(Message);
    if (FState.HTracking || FState.VTracking) TrackedBorderChanged();
}

void TClAdvancedListBox::WMMouseMove(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    if (FState.HTracking || FState.VTracking) TrackedBorderChanged();
    if (FOptions.ShowLineHint) LineHintMouseMove(TPoint{Message.XPos(), Message.YPos()});
}

void TClAdvancedListBox::CMParentColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FOptions.Background.Transparent) Invalidate();
}

void TClAdvancedListBox::CMParentFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (!GetParentFont()) return;
    TFont* source = Message.WParam != 0 ? reinterpret_cast<TFont*>(Message.LParam) : GetFont();
    if (source == nullptr) return;
    // Taken without the change handler, which would clear ParentFont.
    TNotifyEvent handler = FSelectedFont->GetOnChange();
    FSelectedFont->SetOnChange(nullptr);
    FSelectedFont->Assign(source);
    FSelectedFont->SetColor(clHighlightText);
    FSelectedFont->SetOnChange(std::move(handler));
}

// ---------------------------------------------------------------------------------------------------
// Line hints

void TClAdvancedListBox::LineHintMouseMove(TPoint P) {
    // The row under the pointer as a click finds it, so that the row the timer checks again is the same.
    const int32_t row = ItemAtPos(P, true);
    if (row == FLineHint.Row) return;
    CancelLineHint();
    if (row >= 0 && row < GetItems()->GetCount()) {
        FLineHint.Row = row;
        RestartLineHintTimer(static_cast<uint32_t>(std::max(0, Forms::Application->GetHintPause())));
    } else {
        FLineHint.Row = -1;
    }
}

void TClAdvancedListBox::RestartLineHintTimer(uint32_t Interval) {
    if (!FHintTimer) {
        FHintTimer = std::make_unique<TTimer>(nullptr);
        FHintTimer->SetOnTimer([this](TObject* Sender) { LineHintTimer(Sender); });
    }
    FHintTimer->SetEnabled(false);
    FHintTimer->SetInterval(Interval);
    FHintTimer->SetEnabled(true);
}

void TClAdvancedListBox::LineHintTimer(TObject*) {
    FHintTimer->SetEnabled(false);
    if (FLineHint.Window != nullptr) {
        // The hint has been shown long enough.
        Cllistbox::FreeHintWindow(FLineHint.Window, FSavedHintWndProc);
        return;
    }
    TPoint cursor;
    Windows::GetCursorPos(cursor);
    const int32_t row = ItemAtPos(ScreenToClient(cursor), true);
    if (row == -1) return;
    if (GetItemWidth(row) < GetClientWidth()) {
        FLineHint.Row = -1; // the text fits
        return;
    }
    if (row != FLineHint.Row) {
        FLineHint.Row = row;
        RestartLineHintTimer(FHintTimer->GetInterval());
        return;
    }
    ShowLineHintWindow(row);
}

void TClAdvancedListBox::ShowLineHintWindow(int32_t Row) {
    const AnsiString text = GetItems()->Get(Row);
    TListBoxHintWindow* hint = CreateHintWindow();
    FLineHint.Window = hint;
    TRect r = hint->CalcHintRect(10000, text, nullptr);
    const TPoint at = ClientToScreen(ItemRect(Row).TopLeft());
    Types::OffsetRect(r, at.X - 3, at.Y - 3);
    hint->ActivateHint(r, text);
    // The box listens to the hint window to learn when it is hidden.
    FSavedHintWndProc = hint->GetWindowProc();
    hint->SetWindowProc([this, hint](TMessage& M) { HintWindowProc(hint, M); });
    RestartLineHintTimer(static_cast<uint32_t>(std::max(0, Forms::Application->GetHintHidePause())));
}

TListBoxHintWindow* TClAdvancedListBox::CreateHintWindow() {
    return new TListBoxHintWindow(nullptr);
}

void TClAdvancedListBox::HintWindowProc(TListBoxHintWindow* Hint, TMessage& Message) {
    if (!Cllistbox::PassLineHintMessage(FLineHint, FSavedHintWndProc, FReleasedHintWndProc, Hint, Message))
        return;
    CancelLineHint();
    if (HandleAllocated()) Windows::PostMessage(GetHandle(), Clactrls::CM_RELEASELISTHINT, 0, 0);
}

void TClAdvancedListBox::CMReleaseListHint(TMessage&) {
    if (FLineHint.ReleasedWindow != nullptr)
        Cllistbox::FreeHintWindow(FLineHint.ReleasedWindow, FReleasedHintWndProc);
}

void TClAdvancedListBox::CancelLineHint() {
    // The timer stays for the next hint.
    if (FHintTimer) FHintTimer->SetEnabled(false);
    if (FLineHint.Window != nullptr) Cllistbox::FreeHintWindow(FLineHint.Window, FSavedHintWndProc);
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedListBox::ClassTypeInfo() {
    using P = TClAdvancedListBox;
    static const TClassInfo info("TClAdvancedListBox", &TCustomListBox::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, BorderStyle).SetDefault(bsSingle),
                                  KELVOR_PROPERTY(P, ExtendedSelect).SetDefault(1),
                                  KELVOR_PROPERTY(P, IntegralHeight).SetDefault(0),
                                  KELVOR_PROPERTY(P, Items),
                                  KELVOR_PROPERTY(P, MultiSelect).SetDefault(0),
                                  KELVOR_PROPERTY(P, Sorted).SetDefault(0),
                                  KELVOR_PROPERTY(P, TabWidth).SetDefault(0),
                                  KELVOR_PROPERTY(P, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
                                  TypInfo::Property("Background", &P::GetBackgroundBitmap, &P::SetBackground),
                                  KELVOR_PROPERTY(P, Flat).SetDefault(0),
                                  KELVOR_PROPERTY(P, FlatFocusedScrollBars).SetDefault(0),
                                  KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
                                  KELVOR_PROPERTY(P, InvertSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, SelectedColor).SetDefault(clHighlight),
                                  KELVOR_PROPERTY(P, SelectedFont),
                                  KELVOR_PROPERTY(P, Transparent).SetDefault(0),
                                  KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
                                  KELVOR_PROPERTY(P, ImageForm),
                                  KELVOR_PROPERTY(P, TransparentSelection).SetDefault(0),
                                  KELVOR_PROPERTY(P, BorderSides),
                                  KELVOR_PROPERTY(P, ShowLineHint).SetDefault(0),
                                  KELVOR_PROPERTY(P, Style).SetDefault(lbStandard),
                                  KELVOR_PROPERTY(P, HorizontalScroll),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
                                  KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
                                  TypInfo::Property("Hint", &P::GetHint, &P::SetHint)},
                                 TypInfo::ComponentFactory<TClAdvancedListBox>());
    return info;
}

namespace {

[[maybe_unused]] const bool ClAdvancedListBoxRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedListBox::ClassTypeInfo()});
    return true;
}();

} // namespace
