// The advanced list box: construction and properties, the window and its extent, row drawing and
// backgrounds, the border that follows the focus, the mouse and the thumbs, and line hints.
#include "controls/standard/clactrls_list.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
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
      FSelectedFont(std::make_unique<TFont>()), FImageFormLink(std::make_unique<TImgFormChangeLink>()),
      FLineHint(
          {this, [this](TPoint P) { return ItemAtPos(P, true); }, [this] { return GetItems()->GetCount(); },
           [this](int32_t Row) { return GetItemWidth(Row) < GetClientWidth(); },
           [this](int32_t Row) { return ShowLineHintWindow(Row); }, Clactrls::CM_RELEASELISTHINT, true}) {
    FBackground->SetOnChange([this](TObject*) { FParts.Changed("SetBackground", pcPaint); });
    FSelectedFont->SetColor(clHighlightText);
    FSelectedFont->SetOnChange([this](TObject*) { SetParentFont(false); });
    FImageFormLink->SetOnChange([this](TObject*) { FParts.Changed("ImageFormChanged", pcPaint); });
}

TClAdvancedListBox::~TClAdvancedListBox() {
    CancelLineHint();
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
    if (Clactrls::ImageFormRemoved(AComponent, Operation, FParts.Options().Background.ImageForm,
                                   FImageFormLink.get()))
        FParts.Changed("SetImageForm", pcPaint);
}

bool TClAdvancedListBox::IsActive() {
    return Clflatborder::IsActive(this, FParts.State().MouseOver);
}

bool TClAdvancedListBox::FlatFrame() const {
    return GetBorderStyle() == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData);
}

bool TClAdvancedListBox::ShowsBackground() {
    TBitmap* picture = GetBackground();
    return FParts.Options().Background.UseBackground && picture != nullptr && !picture->GetEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TClAdvancedListBox::SetActiveBorderType(TClFlatBorderType Value) {
    FParts.Set(FParts.Options().Border.ActiveBorderType, Value, "SetActiveBorderType",
               IsActive() ? pcFrame : pcNone);
}

void TClAdvancedListBox::SetInactiveBorderType(TClFlatBorderType Value) {
    FParts.Set(FParts.Options().Border.InactiveBorderType, Value, "SetInactiveBorderType",
               IsActive() ? pcNone : pcFrame);
}

void TClAdvancedListBox::SetBackground(TBitmap* Value) {
    FBackground->Assign(Value);
}

TBitmap* TClAdvancedListBox::GetBackground() {
    return FBackground.get();
}

void TClAdvancedListBox::SetBorderSides(TClBorderSides Value) {
    if (FParts.Set(FParts.Options().Border.BorderSides, Value, "SetBorderSides", pcNone) && HandleAllocated())
        RecreateWnd();
}

void TClAdvancedListBox::SetFlat(bool Value) {
    if (FParts.Set(FParts.Options().Border.Flat, Value, "SetFlat", pcNone)) RecreateWnd();
}

void TClAdvancedListBox::SetFlatFocusedScrollBars(bool Value) {
    // The bars' look changes while the border is active: focused, or under the mouse.
    FParts.Set(FParts.Options().Border.FlatFocusedScrollBars, Value, "SetFlatFocusedScrollBars",
               IsActive() ? pcFrame : pcNone);
}

void TClAdvancedListBox::SetHorizontalScroll(bool Value) {
    if (FParts.Set(FParts.Options().HorizontalScroll, Value, "SetHorizontalScroll", pcNone) &&
        HandleAllocated())
        RecreateWnd();
}

void TClAdvancedListBox::SetImageForm(TCustomClImageForm* Value) {
    if (!Clactrls::LinkImageForm(this, FParts.Options().Background.ImageForm, Value, FImageFormLink.get()))
        return;
    FParts.Changed("SetImageForm", pcNone);
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetInvertSelection(bool Value) {
    const bool seen = HandleAllocated() && GetSelCount() != 0;
    FParts.Set(FParts.Options().InvertSelection, Value, "SetInvertSelection", seen ? pcPaint : pcNone);
}

void TClAdvancedListBox::SetLineBorderActiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && IsActive();
    FParts.Set(FParts.Options().Border.LineBorderActiveColor, Value, "SetLineBorderActiveColor",
               seen ? pcFrame : pcNone);
}

void TClAdvancedListBox::SetLineBorderInactiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && !IsActive();
    FParts.Set(FParts.Options().Border.LineBorderInactiveColor, Value, "SetLineBorderInactiveColor",
               seen ? pcFrame : pcNone);
}

void TClAdvancedListBox::SetSelectedColor(TColor Value) {
    const bool seen = HandleAllocated() && GetSelCount() != 0;
    FParts.Set(FParts.Options().SelectedColor, Value, "SetSelectedColor", seen ? pcPaint : pcNone);
}

void TClAdvancedListBox::SetSelectedFont(TFont* Value) {
    FSelectedFont->Assign(Value);
}

void TClAdvancedListBox::SetShowLineHint(bool Value) {
    FParts.Set(FParts.Options().ShowLineHint, Value, "SetShowLineHint", pcNone);
}

void TClAdvancedListBox::SetStyle(TListBoxStyle Value) {
    if (!FParts.Set(FParts.Options().Style, Value, "SetStyle", pcNone)) return;
    FLineHint.Forget();
    TListBox::SetStyle(Value);
}

void TClAdvancedListBox::SetTransparent(bool Value) {
    if (!FParts.Set(FParts.Options().Background.Transparent, Value, "SetTransparent", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetTransparentSelection(bool Value) {
    const bool seen = HandleAllocated() && GetItemIndex() != -1;
    FParts.Set(FParts.Options().TransparentSelection, Value, "SetTransparentSelection",
               seen ? pcPaint : pcNone);
}

void TClAdvancedListBox::SetUseBackground(bool Value) {
    FParts.Set(FParts.Options().Background.UseBackground, Value, "SetUseBackground", pcPaint);
}

void TClAdvancedListBox::SetUseXPThemes(bool Value) {
    if (!FParts.Set(FParts.Options().UseXPThemes, Value, "SetUseXPThemes", pcFrame)) return;
    if (HandleAllocated()) Invalidate();
}

void TClAdvancedListBox::SetHint(const WideString& Value) {
    FParts.Set(FParts.Options().Hint, Value, "SetHint", pcNone);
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
    if (FParts.Options().Style == lbStandard) Perform(CM_FONTCHANGED, 0, 0);
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClAdvancedListBox::DestroyWnd() {
    if (IsThemeApplied()) FreeThemeHandle();
    TListBox::DestroyWnd();
}

void TClAdvancedListBox::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FParts.Set(FParts.State().Theme, Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true),
               "CreateThemeHandle", pcNone);
}

void TClAdvancedListBox::FreeThemeHandle() {
    FParts.Mutate("FreeThemeHandle", pcNone,
                  [&](auto& parts) { Cluxtheme::CloseControlTheme(parts.State.Theme); });
}

void TClAdvancedListBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Style != lbStandard || !HandleAllocated()) return;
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
    if (!FParts.Options().HorizontalScroll) {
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
            const int32_t widest =
                std::max(FParts.State().WidestRow, GetItemWidth(static_cast<int32_t>(Message.Result)));
            FParts.Set(FParts.State().WidestRow, widest, "LB_ADDSTRING", pcNone);
            SetHorizontalExtent();
        }
        return;
    case LB_DELETESTRING: {
        // The row is measured while the window still holds it: the widest one going takes the view
        // back to the left and the extent down to the next widest.
        const auto index = static_cast<int32_t>(Message.WParam);
        const int32_t count = static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_GETCOUNT, 0, 0));
        const int32_t width = index >= 0 && index < count ? GetItemWidth(index) : -1;
        if (width >= 0 && width >= FParts.State().WidestRow) {
            Perform(WM_HSCROLL, SB_TOP, 0);
            TListBox::WndProc(Message);
            ResetHorizontalExtent();
        } else {
            TListBox::WndProc(Message);
        }
        return;
    }
    case LB_RESETCONTENT:
        FParts.Set(FParts.State().WidestRow, 0, "LB_RESETCONTENT", pcNone);
        SetHorizontalExtent();
        Perform(WM_HSCROLL, SB_TOP, 0);
        TListBox::WndProc(Message);
        return;
    default:
        TListBox::WndProc(Message);
    }
}

void TClAdvancedListBox::ResetHorizontalExtent() {
    int32_t widest = 0;
    const int32_t count = GetItems()->GetCount();
    for (int32_t i = 0; i < count; ++i)
        widest = std::max(widest, GetItemWidth(i));
    FParts.Set(FParts.State().WidestRow, widest, "ResetHorizontalExtent", pcNone);
    SetHorizontalExtent();
}

void TClAdvancedListBox::SetHorizontalExtent() {
    if (HandleAllocated())
        Windows::SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT,
                             static_cast<WPARAM>(FParts.State().WidestRow), 0);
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
    if (FParts.Options().Style != lbStandard && GetOnDrawItem()) {
        GetOnDrawItem()(this, Index, Rect, State);
        return;
    }
    TCanvas* canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    const COLORREF textColor = Windows::GetTextColor(dc), backColor = Windows::GetBkColor(dc);
    const TClAdvancedListOptions& o = FParts.Options();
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
    TCustomClImageForm* form = FParts.Options().Background.ImageForm;
    if (Clactrls::ImageFormShown(this, FParts.Options().Background)) {
        // The image form paints the control it belongs to itself.
        if (form->GetRealControl() == nullptr || form->GetControl() == this) return;
        Cllistbox::PaintImageFormRow(canvas, form, Rect, RealScreenToClient(ClientToScreen(TPoint{0, 0})),
                                     TSize{GetParentCtlWidth(), GetParentCtlHeight()});
    } else if (FParts.Options().Background.Transparent) {
        DrawParentControlEx(dc, Rect);
    } else if (ShowsBackground()) {
        DrawBackgroundEx(dc, GetClientRect(), Rect);
    } else if (!FParts.Options().TransparentSelection) {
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
    return Cllistbox::ImageFormClientSize(FParts.Options().Background.ImageForm).cy;
}

int32_t TClAdvancedListBox::GetParentCtlWidth() {
    return Cllistbox::ImageFormClientSize(FParts.Options().Background.ImageForm).cx;
}

TPoint TClAdvancedListBox::RealScreenToClient(TPoint P) {
    return Cllistbox::ImageFormScreenToClient(FParts.Options().Background.ImageForm, P);
}

void TClAdvancedListBox::WMPaint(TWMPaint& Message) {
    const bool special = Clactrls::InBackgroundMode(this, FParts.Options().Background, GetBackground());
    Cllistbox::PaintRows(
        this, Message, [&] { InheritedMessage(Message.Message); }, GetItems()->GetCount() == 0,
        special ? std::function<void(HDC)>([this](HDC DC) {
            Clactrls::EraseBackground(this, DC, FParts.Options().Background, GetBackground());
        })
                : nullptr,
        FParts.Options().Border.Flat && !IsThemeApplied() ? std::function<void()>([this] {
            const TWindowDC frame(GetHandle());
            DrawFlatBorder(frame.Get(), FParts.State().HTracking, FParts.State().VTracking);
        })
                                                          : nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TClAdvancedListBox::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
    if (GetBorderStyle() != bsSingle) return;
    if (Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData) return;
    Clactrls::AdjustClientForSides(Message, FParts.Options().Border.BorderSides,
                                   !FParts.Options().Border.Flat);
}

void TClAdvancedListBox::WMNCPaint(TMessage& Message) {
    InheritedMessage(Message);
    if (GetBorderStyle() != bsSingle) return;
    if (IsThemeApplied())
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FParts.State().Theme, true);
    else if (FParts.Options().Border.Flat)
        Clflatborder::PaintFrame(this, Message.WParam,
                                 BorderLook(FParts.State().HTracking, FParts.State().VTracking));
}

TClFlatBorderLook TClAdvancedListBox::BorderLook(bool HDragging, bool VDragging) {
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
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
    if (IsThemeApplied() || (FParts.Options().Border.Flat && BorderChanges))
        FParts.Changed("ActivityChanged", pcFrame);
}

void TClAdvancedListBox::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(FParts.State().MouseOver, true, "CMMouseEnter", pcNone);
    ActivityChanged(!HandleAllocated() || !Focused());
}

void TClAdvancedListBox::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(FParts.State().MouseOver, false, "CMMouseLeave", pcNone);
    ActivityChanged(!HandleAllocated() || !Focused());
}

void TClAdvancedListBox::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    ActivityChanged(!FParts.State().MouseOver);
}

void TClAdvancedListBox::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) ActivityChanged(!FParts.State().MouseOver);
}

void TClAdvancedListBox::TrackThumb(TWMScroll& Message, bool& Tracking) {
    if (Message.ScrollCode() == SB_THUMBTRACK)
        FParts.Set(Tracking, true, "TrackThumb", pcNone);
    else if (Message.ScrollCode() == SB_THUMBPOSITION)
        FParts.Set(Tracking, false, "TrackThumb", pcNone);
    InheritedMessage(Message.Message);
    TrackedBorderChanged();
}

void TClAdvancedListBox::TrackedBorderChanged() {
    const TClFlatBorderOptions& b = FParts.Options().Border;
    if (b.Flat && ((!FParts.State().MouseOver && !Focused()) || b.FlatFocusedScrollBars))
        FParts.Changed("TrackedBorderChanged", pcFrame);
}

void TClAdvancedListBox::WMHScroll(TWMScroll& Message) {
    TrackThumb(Message, FParts.State().HTracking);
}

void TClAdvancedListBox::WMVScroll(TWMScroll& Message) {
    TrackThumb(Message, FParts.State().VTracking);
}

void TClAdvancedListBox::WMNCMouseMove(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.State().HTracking || FParts.State().VTracking) TrackedBorderChanged();
}

void TClAdvancedListBox::WMMouseMove(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    if (FParts.State().HTracking || FParts.State().VTracking) TrackedBorderChanged();
    if (FParts.Options().ShowLineHint) FLineHint.MouseMove(TPoint{Message.XPos(), Message.YPos()});
}

void TClAdvancedListBox::CMParentColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Background.Transparent) FParts.Changed("CMParentColorChanged", pcPaint);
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

THintWindow* TClAdvancedListBox::ShowLineHintWindow(int32_t Row) {
    const AnsiString text = GetItems()->Get(Row);
    TListBoxHintWindow* hint = CreateHintWindow();
    TRect r = hint->CalcHintRect(10000, text, nullptr);
    const TPoint at = ClientToScreen(ItemRect(Row).TopLeft());
    Types::OffsetRect(r, at.X - 3, at.Y - 3);
    hint->ActivateHint(r, text);
    return hint;
}

TListBoxHintWindow* TClAdvancedListBox::CreateHintWindow() {
    return new TListBoxHintWindow(nullptr);
}

void TClAdvancedListBox::CMReleaseListHint(TMessage&) {
    FLineHint.Release();
}

void TClAdvancedListBox::CancelLineHint() {
    FLineHint.Cancel();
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
