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

// Draws a list box row by row, with its own selection, backgrounds and borders, and ties it to
// helper objects. Settings and run-time state live in FParts, and the setters change them through
// it. FListWindow handles focus, mouse and scroll messages, and calls back into the box through
// the functions given to it by the constructor. Painting runs from WMPaint through the framework
// to DrawItem, which has DrawRowBackground fill the row before the text goes on. The flat frame
// takes three steps that must agree: CreateParams removes the window's own edge, WMNCCalcSize
// makes room for the border, and WMNCPaint draws it.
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

// FListWindow receives the addresses of FParts and FLineHint, so both must stay declared before
// it: members are built in declaration order and destroyed in reverse. The callbacks capture the
// box itself and therefore see its current items and font whenever they run.
TClAdvancedListBox::TClAdvancedListBox(TComponent* AOwner)
    : TClAdvancedListBase(AOwner), FBackground(std::make_unique<TBitmap>()),
      FSelectedFont(std::make_unique<TFont>()), FImageFormLink(std::make_unique<TImgFormChangeLink>()),
      FLineHint(
          {this, [this](TPoint P) { return ItemAtPos(P, true); }, [this] { return GetItems()->GetCount(); },
           [this](int32_t Row) { return GetItemWidth(Row) < GetClientWidth(); },
           [this](int32_t Row) { return ShowLineHintWindow(Row); }, Clactrls::CM_RELEASELISTHINT, true}),
      FListWindow({this, &FParts, &FLineHint, [this](TMessage& M) { TListBox::WndProc(M); },
                   [this](TMessage& M) { InheritedMessage(M); }, [this] { return GetItems()->GetCount(); },
                   [this](int32_t Row) { return GetItemWidth(Row); },
                   [this](int32_t Row) {
                       // The count comes from the window, not from GetItems, and a row outside it
                       // yields -1 instead of a width. With 3 rows in the window, row 2 is
                       // measured and row 3 gives -1.
                       const auto count =
                           static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_GETCOUNT, 0, 0));
                       return Row >= 0 && Row < count ? GetItemWidth(Row) : -1;
                   },
                   [this] { GetCanvas()->SetFont(GetFont()); }, [this] { ResetHorizontalExtent(); },
                   [this] { SetHorizontalExtent(); }, nullptr, [this] { return GetItemIndex(); }}) {
    FBackground->SetOnChange([this](TObject*) { FParts.Changed("SetBackground", pcPaint); });
    // The colour is set before the change handler is attached; the other way round, this default
    // would already switch ParentFont off in every new box.
    FSelectedFont->SetColor(clHighlightText);
    FSelectedFont->SetOnChange(
        [this](TObject*) { FParts.Mutate("SetSelectedFont", pcNone, [&] { SetParentFont(false); }); });
    // A change reported by the linked image form repaints the box, because the rows show that
    // form's picture.
    FImageFormLink->SetOnChange([this](TObject*) { FParts.Changed("ImageFormChanged", pcPaint); });
}

// The order matters: the hint goes while the box is still whole, unlinking the image form needs
// FImageFormLink, and the window is destroyed here so that this class's DestroyWnd override still
// runs and frees the theme handle.
TClAdvancedListBox::~TClAdvancedListBox() {
    CancelLineHint();
    SetImageForm(nullptr);
    DestroyHandle();
    FImageFormLink.reset();
}

void TClAdvancedListBox::Loaded() {
    TListBox::Loaded();
    // CreateParams does not add the owner-draw style while the box is loading, so the window is
    // made again now to let a standard box draw its own rows.
    RecreateWnd();
}

// Without this the options would keep a pointer to an image form that is being destroyed. Removal
// of any other component is ignored, and the window is not recreated as it is in SetImageForm.
void TClAdvancedListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TListBox::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr || AComponent != FParts.Options().Background.ImageForm)
        return;
    FParts.Mutate("SetImageForm", pcPaint, [&](auto& parts) {
        return Clactrls::ImageFormRemoved(AComponent, Operation, parts.Options.Background.ImageForm,
                                          FImageFormLink.get());
    });
}

// Tests whether themes can be used, not whether a theme handle is open, because CreateParams asks
// before CreateWnd has opened one. For example, Flat with UseXPThemes on a themed system gives
// false, and the window keeps its normal edge.
bool TClAdvancedListBox::FlatFrame() const {
    return GetBorderStyle() == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData);
}

// The picture is fetched through the virtual GetBackground, so a descendant can supply another
// one. An empty bitmap counts as no picture.
bool TClAdvancedListBox::ShowsBackground() {
    TBitmap* picture = GetBackground();
    return FParts.Options().Background.UseBackground && picture != nullptr && !picture->GetEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TClAdvancedListBox::SetBackground(TBitmap* Value) {
    // The box copies the picture into its own bitmap and the caller keeps Value. The repaint comes
    // from the bitmap's change handler set in the constructor.
    FBackground->Assign(Value);
}

void TClAdvancedListBox::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FParts.Options().Background.ImageForm) return;
    FParts.Mutate("SetImageForm", pcNone, [&](auto& parts) {
        Clactrls::LinkImageForm(this, parts.Options.Background.ImageForm, Value, FImageFormLink.get());
    });
    // The destructor also comes through here to unlink the form, and a box being destroyed must
    // not get a new window.
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetInvertSelection(bool Value) {
    // HandleAllocated is tested first so that a box without a window is not asked for its
    // selection. Any non-zero answer, even a negative one, counts as a visible selection and leads
    // to a repaint.
    const bool seen = HandleAllocated() && GetSelCount() != 0;
    FParts.Set(KELVOR_PART(Options.InvertSelection), Value, "SetInvertSelection", seen ? pcPaint : pcNone);
}

void TClAdvancedListBox::SetSelectedColor(TColor Value) {
    const bool seen = HandleAllocated() && GetSelCount() != 0;
    FParts.Set(KELVOR_PART(Options.SelectedColor), Value, "SetSelectedColor", seen ? pcPaint : pcNone);
}

void TClAdvancedListBox::SetSelectedFont(TFont* Value) {
    FSelectedFont->Assign(Value);
}

void TClAdvancedListBox::SetStyle(TListBoxStyle Value) {
    // The new style is stored before the framework's setter runs, so code that setter triggers,
    // such as CreateWnd or CMFontChanged, already reads the new value. An unchanged style stops
    // here and leaves the line hint alone.
    if (!FParts.Set(KELVOR_PART(Options.Style), Value, "SetStyle", pcNone)) return;
    FLineHint.Forget();
    TListBox::SetStyle(Value);
}

void TClAdvancedListBox::SetTransparent(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Background.Transparent), Value, "SetTransparent", pcNone)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedListBox::SetUseBackground(bool Value) {
    FParts.Set(KELVOR_PART(Options.Background.UseBackground), Value, "SetUseBackground", pcPaint);
}

void TClAdvancedListBox::SetUseXPThemes(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcFrame)) return;
    if (HandleAllocated()) Invalidate();
}

void TClAdvancedListBox::SetHint(const WideString& Value) {
    // The options keep the full Unicode text while the framework's hint gets the converted string;
    // both must be written together or the two would disagree.
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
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
        // Both the border style and the extended client edge have to go, since either one left set
        // would make Windows add its own edge to the flat border.
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TClAdvancedListBox::CreateWnd() {
    TListBox::CreateWnd();
    // Row height belongs to the window, so each new window needs it set again; the font message
    // does this through CMFontChanged.
    if (FParts.Options().Style == lbStandard) Perform(CM_FONTCHANGED, 0, 0);
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClAdvancedListBox::DestroyWnd() {
    // The theme handle is released before the window it was opened for goes away; CreateWnd opens
    // a new one when the window is made again.
    if (IsThemeApplied()) FreeThemeHandle();
    TListBox::DestroyWnd();
}

void TClAdvancedListBox::CreateThemeHandle() {
    FListWindow.CreateThemeHandle(GetThemedClassName());
}

void TClAdvancedListBox::FreeThemeHandle() {
    FListWindow.FreeThemeHandle();
}

void TClAdvancedListBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Style != lbStandard || !HandleAllocated()) return;
    // Standard rows are as high as the font's text.
    GetCanvas()->SetFont(GetFont());
    HDC dc = Windows::GetDC(nullptr);
    // Fallback for when no screen DC can be had. Font heights may be negative, so a height of -13
    // becomes 13.
    int height = std::abs(GetFont()->GetHeight());
    if (dc != nullptr) {
        // The guards are undone in reverse order: the old font is selected back first, then the DC
        // is released. Swapping these two declarations would break that.
        const TReleaseDC release(nullptr, dc);
        const TSelectObject font(dc, GetFont()->GetHandle());
        SIZE size{};
        Windows::GetTextExtentPoint32(dc, "0", 1, &size);
        height = size.cy;
    }
    // In a list with rows of fixed height, index 0 sets the height of all rows. The lower limit of
    // 1 keeps a zero measurement from reaching the window.
    Windows::SendMessage(GetHandle(), LB_SETITEMHEIGHT, 0, std::max(1, height));
}

// DT_CALCRECT makes DrawText measure without drawing. The result feeds both the horizontal extent
// and the test for line hints: a 95-pixel text with a 12-pixel "W" gives 107, so in a client area
// 100 pixels wide it does not pass as fitting. Index must be a valid row.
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
    // A handler replaces the drawing entirely, but only in the non-standard styles. A standard box
    // is owner-drawn just for its own colours, so the event is not raised for it.
    if (FParts.Options().Style != lbStandard && GetOnDrawItem()) {
        GetOnDrawItem()(this, Index, Rect, State);
        return;
    }
    TCanvas* canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    // Saved before the brush and font changes below touch the DC, and put back at the end so that
    // the caller gets its colours unchanged.
    const COLORREF textColor = Windows::GetTextColor(dc), backColor = Windows::GetBkColor(dc);
    const TClAdvancedListOptions& o = FParts.Options();
    const bool selected = State.Contains(odSelected);
    // Only a plain selection is filled with SelectedColor. Inverted and transparent selections
    // first need the normal row background beneath them.
    if (selected && !o.InvertSelection && !o.TransparentSelection) {
        canvas->GetBrush()->SetColor(o.SelectedColor);
        canvas->FillRect(Rect);
    } else {
        // Reached only for a transparent selection: the text returns to the box's own font colour,
        // as there is no selection fill behind it to contrast with.
        if (selected && !o.InvertSelection) canvas->GetFont()->SetColor(GetFont()->GetColor());
        DrawRowBackground(Rect);
    }
    if (selected && o.InvertSelection) {
        TRect r = Rect;
        // Inverting comes before the text, so only the background is reversed and the text keeps
        // the selected font's colour.
        Windows::InvertRect(dc, &r);
    }
    if (selected && !o.TransparentSelection) canvas->SetFont(FSelectedFont.get());
    // An index past the end, such as 3 in a list of 3 rows, gets its background but no text.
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
        // Keeps DrawText from filling a box behind the letters, which would cover the picture or
        // the selection.
        Windows::SetBkMode(canvas->GetHandle(), TRANSPARENT);
        const AnsiString s = GetItems()->Get(Index);
        Windows::DrawText(canvas->GetHandle(), s.c_str(), static_cast<int>(s.size()), &text, flags);
    }
    Windows::SetTextColor(dc, textColor);
    Windows::SetBkColor(dc, backColor);
}

// The sources are tried in a fixed order and the first that applies wins: image form, parent,
// tiled picture, plain brush. A box with both Transparent and a picture therefore shows the
// parent.
void TClAdvancedListBox::DrawRowBackground(const TRect& Rect) {
    TCanvas* canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    TCustomClImageForm* form = FParts.Options().Background.ImageForm;
    if (Clactrls::ImageFormShown(this, FParts.Options().Background)) {
        // The image form paints the control it belongs to itself.
        if (form->GetRealControl() == nullptr || form->GetControl() == this) return;
        // The box's client origin is converted to image form coordinates, so that the row can show
        // the part of the form's picture lying beneath it.
        Cllistbox::PaintImageFormRow(canvas, form, Rect, RealScreenToClient(ClientToScreen(TPoint{0, 0})),
                                     TSize{GetParentCtlWidth(), GetParentCtlHeight()});
    } else if (FParts.Options().Background.Transparent) {
        DrawParentControlEx(dc, Rect);
    } else if (ShowsBackground()) {
        // Tiling covers the whole client area and is merely clipped to the row, so the pattern
        // runs on from row to row instead of starting afresh in each.
        DrawBackgroundEx(dc, GetClientRect(), Rect);
    } else if (!FParts.Options().TransparentSelection) {
        // With TransparentSelection on, no row is filled here, selected or not, and what is
        // already on the DC stays.
        canvas->FillRect(Rect);
    }
}

void TClAdvancedListBox::WMPaint(TWMPaint& Message) {
    // An empty function tells PaintRows that a step is not wanted: the background is erased only
    // in a background mode, and the border is drawn only when flat and unthemed.
    const bool special = Clactrls::InBackgroundMode(this, FParts.Options().Background, GetBackground());
    Cllistbox::PaintRows(
        this, Message, [&] { InheritedMessage(Message.Message); }, GetItems()->GetCount() == 0,
        special ? std::function<void(HDC)>([this](HDC DC) {
            Clactrls::EraseBackground(this, DC, FParts.Options().Background, GetBackground());
        })
                : nullptr,
        FParts.Options().Border.Flat && !IsThemeApplied() ? std::function<void()>([this] {
            // The border lies outside the client area, which the paint DC does not cover, so a DC
            // of the whole window is used.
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
    // This is the same theme test as in FlatFrame. The two must stay alike, or the window could
    // lose its edge without getting room for the flat one.
    if (Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData) return;
    Clactrls::AdjustClientForSides(Message, FParts.Options().Border.BorderSides,
                                   !FParts.Options().Border.Flat);
}

void TClAdvancedListBox::WMNCPaint(TMessage& Message) {
    // The inherited painting goes first, so that the themed or flat frame lands on top of it.
    InheritedMessage(Message);
    if (GetBorderStyle() != bsSingle) return;
    if (IsThemeApplied())
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FParts.State().Theme, true);
    else if (FParts.Options().Border.Flat)
        Clflatborder::PaintFrame(this, Message.WParam,
                                 BorderLook(FParts.State().HTracking, FParts.State().VTracking));
}

// Built anew for each paint, so the border shows the focus and mouse state of that moment. The
// thumb flags are passed in by the caller.
TClFlatBorderLook TClAdvancedListBox::BorderLook(bool HDragging, bool VDragging) {
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
    look.Single = GetBorderStyle() == bsSingle;
    look.HTracking = HDragging;
    look.VTracking = VDragging;
    return look;
}

void TClAdvancedListBox::DrawFlatBorder(HDC DC, bool HDragging, bool VDragging) {
    // Flat is not tested here; WMPaint checks it before calling, and any other caller has to do
    // the same.
    if (GetBorderStyle() == bsNone || !HandleAllocated() || IsThemeApplied()) return;
    Clflatborder::Draw(this, DC, BorderLook(HDragging, VDragging));
}

// ---------------------------------------------------------------------------------------------------
// Focus, the mouse and the thumbs: the border follows

void TClAdvancedListBox::CMParentColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Only a transparent box shows its parent's surface, so other boxes need no repaint.
    if (FParts.Options().Background.Transparent) FParts.Changed("CMParentColorChanged", pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Line hints

THintWindow* TClAdvancedListBox::ShowLineHintWindow(int32_t Row) {
    const AnsiString text = GetItems()->Get(Row);
    // The hint window is created without an owner, so no component will free it. It is returned to
    // FLineHint, which releases it later through CM_RELEASELISTHINT.
    TListBoxHintWindow* hint = CreateHintWindow();
    // The generous width limit keeps a long row on one line instead of wrapping it.
    TRect r = hint->CalcHintRect(10000, text, nullptr);
    const TPoint at = ClientToScreen(ItemRect(Row).TopLeft());
    // A row whose corner is at 200, 150 on the screen moves the hint rectangle by 197 and 147.
    Types::OffsetRect(r, at.X - 3, at.Y - 3);
    hint->ActivateHint(r, text);
    return hint;
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedListBox::ClassTypeInfo() {
    using P = TClAdvancedListBox;
    // The parent is the info of TCustomListBox, so properties published only by TListBox must be
    // listed here to appear. The defaults have to match the initial values in the options, because
    // a property equal to its default is normally not stored with the form.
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

// The variable exists only so that its initialiser registers the class at program start, letting
// forms create the box by name. ClassTypeInfo builds its static on first use, so the order of
// initialisation between source files does not matter for it.
[[maybe_unused]] const bool ClAdvancedListBoxRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedListBox::ClassTypeInfo()});
    return true;
}();

} // namespace
