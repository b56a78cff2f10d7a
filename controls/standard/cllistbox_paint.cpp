// The library's list box: drawing a row (colours, background, image, check box, text), the list's
// backgrounds (a tiled picture, the parent, an image form) and the flat or themed border. Everything
// here reads state and writes pixels.
#include "controls/standard/cllistbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imglist.h"

#include <optional>

namespace {

// The check box's look: classic DrawFrameControl state and theme state (enabled form; disabled is 3
// more) for each check state.
constexpr UINT CheckFrameState[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                                    DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE};
constexpr int CheckThemeState[] = {1, 5, 9};
constexpr int ThemeCheckBoxPart = 3;
// The size used when no theme is applied, when the theme function is absent, or when the theme
// fails to give a size.
constexpr int ClassicCheckBoxSize = 13;

} // namespace

namespace Cllistbox {

// Draw runs with the clip narrowed to Clip, and TSaveDC restores the device context when the
// function returns. Without that restore the clip of one row would stay in force, and the next
// row, lying outside it, would come out blank. Intersecting instead of replacing keeps the clip
// region the paint began with.
void DrawClipped(HDC DC, const TRect& Clip, const std::function<void()>& Draw) {
    const TSaveDC saved(DC);
    Windows::IntersectClipRect(DC, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
    Draw();
}

// Origin is the box's client corner in the coordinates of the image form's control, so adding it
// to Rect gives the row's place on the form. With Origin.Y 180, Rect.Bottom 32 and a form 200
// high, 212 is past 200 and the row is filled. The test covers the whole row: one that sticks out
// by a pixel loses its picture completely. The fill uses whatever brush the canvas holds at that
// moment.
void PaintImageFormRow(TCanvas* Canvas, TCustomClImageForm* Form, const TRect& Rect, TPoint Origin,
                       TSize FormClient) {
    Form->PaintBkgnd(Canvas->GetHandle(), Rect, Origin, false);
    // Rows that reach past the image form's control show the plain colour.
    if (Origin.Y + Rect.Bottom > FormClient.cy || Origin.X + Rect.Right > FormClient.cx ||
        Origin.X + Rect.Left < 0 || Origin.Y + Rect.Top < 0)
        Canvas->FillRect(Rect);
}

void PaintRows(TWinControl* Box, TWMPaint& Message, const std::function<void()>& Inherited, bool Empty,
               const std::function<void(HDC DC)>& Background, const std::function<void()>& Frame) {
    // A message that carries a device context gets the inherited painting alone. The same goes
    // when there is nothing to add: a list with rows needs no background here, because each row
    // paints its own, so only a frame can then call for extra work. Background and Frame may be
    // empty functions, which is why they are tested before each call.
    if (Message.DC() != nullptr || (!(Empty && Background) && !Frame)) {
        Inherited();
        return;
    }
    Clflatborder::PaintWindowThen(Box, Message, Inherited, [&](HDC PaintDC) {
        if (Empty && Background) Background(PaintDC);
        if (Frame) Frame();
    });
}

// Without a form or a real control the size is 0 by 0, so a caller that compares a row with it
// finds the row outside. DrawRowBackground returns before that can happen.
TSize ImageFormClientSize(TCustomClImageForm* Form) {
    TWinControl* real = Form != nullptr ? Form->GetRealControl() : nullptr;
    return real != nullptr ? TSize{real->GetClientWidth(), real->GetClientHeight()} : TSize{};
}

TPoint ImageFormScreenToClient(TCustomClImageForm* Form, TPoint P) {
    TWinControl* real = Form != nullptr ? Form->GetRealControl() : nullptr;
    return real != nullptr ? real->ScreenToClient(P) : P;
}

} // namespace Cllistbox

// Row drawing, erasing and the painting of an empty list all ask this one question, so they agree
// on whether the form supplies the background. In the designer it is false, and a form whose type
// is a plain colour fill does not count either.
bool TCustomClListBox::ImageFormShown() const {
    return FParts.Options().ImageForm != nullptr &&
           FParts.Options().ImageForm->GetBackgroundType() != bgtColorFill &&
           !ComponentState().Contains(csDesigning);
}

bool TCustomClListBox::ShowsBackground() {
    TBitmap* picture = GetBackground();
    return FParts.Options().UseBackground && picture != nullptr && !picture->GetEmpty();
}

// Drawing and measuring share these flags: GetItemWidth adds DT_CALCRECT to them, so a change here
// alters both the look of a row and its computed width. DT_VCENTER works only together with
// DT_SINGLELINE, and DT_NOPREFIX makes an ampersand in a row appear as itself.
uint32_t TCustomClListBox::RowTextFlags() {
    uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (UseRightToLeftAlignment()) flags |= DT_RIGHT;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    return flags;
}

TSize TCustomClListBox::CheckBoxSize() {
    if (IsThemeApplied() && Cluxtheme::GetThemePartSize != nullptr) {
        SIZE s{};
        // The size is asked for state 1 only, so the check boxes take the same room whatever their
        // state, and the texts beside them line up.
        if (Cluxtheme::GetThemePartSize(FParts.State().Theme, FCanvas->GetHandle(), ThemeCheckBoxPart, 1,
                                        nullptr, TS_TRUE, &s) == S_OK)
            return TSize{s.cx, s.cy};
    }
    return TSize{ClassicCheckBoxSize, ClassicCheckBoxSize};
}

// ---------------------------------------------------------------------------------------------------
// Rows

void TCustomClListBox::DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State) {
    // The drawing events run inside the paint they draw: they are called, not fired (what a handler
    // changes there is checked as any change made in a paint).
    if (FParts.Options().Style != lbStandard && FParts.Events().OnDrawItem) {
        // A handler takes over the whole row: no background, selection colour or text is added
        // after it. An owner-drawn style without a handler falls through to the box's own drawing
        // below.
        FParts.Events().OnDrawItem.Get()(this, Index, Rect, State);
        return;
    }
    const TClListBoxOptions& o = FParts.Options();
    HDC dc = FCanvas->GetHandle();
    // The context's colours are read before the canvas's brush and font are changed, and are put
    // back at the end of the row.
    const COLORREF textColor = Windows::GetTextColor(dc), backColor = Windows::GetBkColor(dc);
    const bool selected = State.Contains(odSelected);
    // The solid selection colour is used only when neither inversion nor transparency is asked
    // for. In the other cases the row first gets its ordinary background, which the selection then
    // inverts or leaves visible.
    if (selected && !o.InvertSelection && !o.TransparentSelection) {
        FCanvas->GetBrush()->SetColor(o.SelectedColor);
        FCanvas->FillRect(Rect);
    } else {
        if (selected && !o.InvertSelection) FCanvas->GetFont()->SetColor(GetFont()->GetColor());
        DrawRowBackground(Rect);
    }
    // Inverting comes before the contents, so only the background is reversed: white turns black,
    // while the image, check box and text drawn afterwards keep their own colours.
    if (selected && o.InvertSelection) Windows::InvertRect(dc, &Rect);
    // UseSelectedFont replaces the complete font, size and style included. Otherwise, and in every
    // case under TransparentSelection, only the colour of the current font changes.
    if (selected) {
        if (!o.TransparentSelection && o.UseSelectedFont)
            FCanvas->SetFont(FSelectedFont.get());
        else
            FCanvas->GetFont()->SetColor(o.SelectedFontColor);
    }
    // An index at or past the store's count gets a background but no contents, since there is no
    // item to read.
    if (Index < FItems->GetCount()) DrawRowContents(Index, Rect);
    Windows::SetTextColor(dc, textColor);
    Windows::SetBkColor(dc, backColor);
}

// The sources are tried in a fixed order: image form, parent, tiled picture, plain fill.
// WMEraseBkgnd keeps the same order, and the two must stay alike or rows would differ from the
// area around them.
void TCustomClListBox::DrawRowBackground(const TRect& Rect) {
    HDC dc = FCanvas->GetHandle();
    if (ImageFormShown()) {
        TWinControl* real = FParts.Options().ImageForm->GetRealControl();
        // The image form paints the control it belongs to itself.
        if (real == nullptr || FParts.Options().ImageForm->GetControl() == this) return;
        // The box's client corner goes to screen coordinates and from there into the real
        // control's. A box at screen 300,200 over a control whose client area starts at 250,150
        // gives the origin 50,50.
        Cllistbox::PaintImageFormRow(FCanvas.get(), FParts.Options().ImageForm, Rect,
                                     RealScreenToClient(ClientToScreen(TPoint{0, 0})),
                                     TSize{GetParentCtlWidth(), GetParentCtlHeight()});
    } else if (FParts.Options().Transparent) {
        DrawParentControlEx(dc, Rect);
    } else if (ShowsBackground()) {
        // The tiling rectangle is the whole client area and the row is only the clip. Passing the
        // row as both would tie the pattern to each row instead of to the list.
        DrawBackgroundEx(dc, GetClientRect(), Rect);
    } else if (!FParts.Options().TransparentSelection) {
        FCanvas->FillRect(Rect);
    }
}

// Image, check box and text are placed from left to right, and Rect, a private copy, loses its
// left part after each step. With images 16 wide and a 13 pixel check box, a row starting at 0 has
// its image at 1, its check box from 21 to 34 and its text at 37.
void TCustomClListBox::DrawRowContents(int32_t Index, TRect Rect) {
    const int rowHeight = Rect.Height();
    if (FParts.Options().Images != nullptr) {
        // An index of -1 draws nothing, yet the image's width is still taken off below, so texts
        // of rows with and without an image stay aligned.
        const int32_t image = GetImageIndexOf(Index);
        if (image != -1)
            FParts.Options().Images->Draw(FCanvas.get(), Rect.Left + 1,
                                          Rect.Top + (rowHeight - FParts.Options().Images->GetHeight()) / 2,
                                          image, true);
        Rect.Left += FParts.Options().Images->GetWidth() + 3;
    }
    if (FParts.Options().ShowCheckBox) Rect.Left = DrawCheckBox(Index, Rect) + 1;
    TRect text = Rect;
    // The gap of 2 pixels goes on the side the text is aligned to.
    if (UseRightToLeftAlignment())
        text.Right -= 2;
    else
        text.Left += 2;
    const auto flags = static_cast<int32_t>(RowTextFlags());
    // A handler replaces DoDrawText and receives the rectangle left after image and check box,
    // with the flags the box would have used itself.
    if (FParts.Events().OnDrawText)
        FParts.Events().OnDrawText.Get()(FCanvas.get(), Index, text, flags);
    else
        DoDrawText(FCanvas.get(), FItems->Get(Index), text, flags);
}

// Returns the check box's right edge, from which DrawRowContents works out where the text begins.
int TCustomClListBox::DrawCheckBox(int32_t Index, const TRect& Rect) {
    HDC dc = FCanvas->GetHandle();
    const TSize size = CheckBoxSize();
    // The box sits 2 pixels in and is centred by whole-number division: a row 16 high and a box 13
    // high give an offset of 1. In a row lower than the box the offset is negative or zero and the
    // box overhangs.
    TRect box{Rect.Left + 2, Rect.Top + (Rect.Height() - size.cy) / 2, 0, 0};
    box.Right = box.Left + size.cx;
    box.Bottom = box.Top + size.cy;
    // The state is the index into both look tables, so its values must stay within 0 to 2 and in
    // the tables' order.
    const TCheckBoxState state = GetStateOf(Index);
    if (IsThemeApplied() && Cluxtheme::DrawThemeBackground != nullptr) {
        // A checked box that is disabled gives 5 + 3 = 8.
        const int themeState = CheckThemeState[state] + (GetEnabled() ? 0 : 3);
        Cluxtheme::DrawThemeBackground(FParts.State().Theme, dc, ThemeCheckBoxPart, themeState, &box, &Rect);
    } else {
        // DrawFrameControl takes a rectangle it may write to, so it gets a copy. The original is
        // still needed for the flat frame, which is drawn over the classic edge, and for the
        // returned position.
        TRect frame = box;
        Windows::DrawFrameControl(dc, &frame, DFC_BUTTON, CheckFrameState[state]);
        if (FParts.Options().Border.Flat) DrawFlatFrame(FCanvas.get(), box);
    }
    return box.Right;
}

void TCustomClListBox::DoDrawText(TCanvas* ACanvas, const WideString& Text, TRect& Rect, int32_t Flags) {
    HDC dc = ACanvas->GetHandle();
    // With an opaque mode the text would paint a block of background colour over the picture or
    // selection already drawn.
    Windows::SetBkMode(dc, TRANSPARENT);
    Clvclutils::DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), Rect,
                          static_cast<uint32_t>(Flags));
}

// Both the border type and its line colour depend on whether the box is active. Types other than
// the coloured line share one plain frame.
void TCustomClListBox::DrawFlatFrame(TCanvas* Canvas, const TRect& R) {
    const bool active = IsActive();
    const TClFlatBorderType kind =
        active ? FParts.Options().Border.ActiveBorderType : FParts.Options().Border.InactiveBorderType;
    HDC dc = Canvas->GetHandle();
    if (kind == fbtColorLineBorder) {
        const TColor line = active ? FParts.Options().Border.LineBorderActiveColor
                                   : FParts.Options().Border.LineBorderInactiveColor;
        Clvclutils::DrawFlatFrameEx2(dc, R, line, GetEnabled() ? clWindow : clBtnFace, false, true,
                                     Clvclutils::AllBorderSides, fbtColorLineBorder);
    } else {
        Clvclutils::DrawFlatFrame(dc, R, clWindow, false);
    }
}

// ---------------------------------------------------------------------------------------------------
// Backgrounds

void TCustomClListBox::DrawBackground(HDC DC, const TRect& R) {
    Clvclutils::TileBitmap(DC, GetBackground(), R);
}

void TCustomClListBox::DrawBackgroundEx(HDC DC, const TRect& R, const TRect& ClipRect) {
    Cllistbox::DrawClipped(DC, ClipRect, [&] { DrawBackground(DC, R); });
}

void TCustomClListBox::DrawParentControl(HDC DC) {
    Clvclutils::PaintParentUnder(this, DC);
}

void TCustomClListBox::DrawParentControlEx(HDC DC, const TRect& R) {
    Cllistbox::DrawClipped(DC, R, [&] { DrawParentControl(DC); });
}

int32_t TCustomClListBox::GetParentCtlHeight() {
    return Cllistbox::ImageFormClientSize(FParts.Options().ImageForm).cy;
}

int32_t TCustomClListBox::GetParentCtlWidth() {
    return Cllistbox::ImageFormClientSize(FParts.Options().ImageForm).cx;
}

TPoint TCustomClListBox::RealScreenToClient(TPoint P) {
    return Cllistbox::ImageFormScreenToClient(FParts.Options().ImageForm, P);
}

// Paints the client area of an empty list: the image form's picture, the parent or the tiled picture.
void TCustomClListBox::PaintEmptyBackground(HDC DC) {
    const TRect client = GetClientRect();
    TWinControl* real =
        FParts.Options().ImageForm != nullptr ? FParts.Options().ImageForm->GetRealControl() : nullptr;
    // Without a usable real control this falls through to the parent or the tiled picture, unlike
    // DrawRowBackground, which then paints nothing. When the form belongs to this box, nothing is
    // painted here.
    if (ImageFormShown() && real != nullptr && !real->ComponentState().Contains(csDesigning)) {
        if (FParts.Options().ImageForm->GetControl() != this)
            FParts.Options().ImageForm->PaintBkgnd(DC, client,
                                                   RealScreenToClient(ClientToScreen(TPoint{0, 0})), false);
    } else if (FParts.Options().Transparent) {
        DrawParentControl(DC);
    } else if (ShowsBackground()) {
        DrawBackground(DC, client);
    }
}

void TCustomClListBox::WMPaint(TWMPaint& Message) {
    const bool special = FParts.Options().Transparent || ShowsBackground() || ImageFormShown();
    // A null function tells PaintRows that a step is not wanted. A transparent list with three
    // rows and no flat border therefore gets the inherited paint alone, while the same list
    // emptied also gets PaintEmptyBackground.
    Cllistbox::PaintRows(
        this, Message, [&] { InheritedMessage(Message.Message); }, FItems->GetCount() == 0,
        special ? std::function<void(HDC)>([this](HDC DC) { PaintEmptyBackground(DC); }) : nullptr,
        FParts.Options().Border.Flat ? std::function<void()>([this] {
            // The flat border and bars lie in the frame.
            const TWindowDC frame(GetHandle());
            DrawFlatBorder(frame.Get(), FParts.State().HTracking, FParts.State().VTracking);
        })
                                     : nullptr);
}

void TCustomClListBox::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    HDC dc = Message.DC();
    if (ImageFormShown()) {
        TWinControl* real = FParts.Options().ImageForm->GetRealControl();
        if (real != nullptr && FParts.Options().ImageForm->GetControl() != this)
            FParts.Options().ImageForm->PaintBkgnd(dc, GetClientRect(),
                                                   RealScreenToClient(ClientToScreen(TPoint{0, 0})), false);
        // A result of 1 tells Windows that the background is done. It is set even when nothing was
        // painted above, so that the plain brush does not wipe over the image form's picture.
        Message.Message.Result = 1;
    } else if (FParts.Options().Transparent) {
        DrawParentControl(dc);
        Message.Message.Result = 1;
    } else if (ShowsBackground()) {
        DrawBackground(dc, GetClientRect());
        Message.Message.Result = 1;
    } else {
        InheritedMessage(Message.Message);
    }
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TCustomClListBox::WMNCCalcSize(TWMNCCalcSize& Message) {
    // The inherited handler must come first: it takes off the border that the window styles carry,
    // and the steps below correct its result.
    InheritedMessage(Message.Message);
    if (FParts.Options().BorderStyle != bsSingle) return;
    // This is the same theme test as in FlatFrame, and the two must agree. FlatFrame decides
    // whether the border styles are removed, and the code below makes up the room for them.
    const bool styled =
        Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData;
    if (styled) return;
    // The message has two forms: with the flag set it carries a parameter block whose first
    // rectangle is the new one, otherwise a single rectangle.
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    const bool ctl3D = GetCtl3D();
    const int cx = Windows::GetSystemMetrics(ctl3D ? SM_CXEDGE : SM_CXBORDER);
    const int cy = Windows::GetSystemMetrics(ctl3D ? SM_CYEDGE : SM_CYBORDER);
    const TClBorderSides sides = FParts.Options().Border.BorderSides;
    if (FParts.Options().Border.Flat) {
        // The flat border lies on the sides that carry one.
        if (sides.Contains(ebsLeft)) r.Left += cx;
        // CreateParams removed the border styles for a flat frame, so the room is taken here, side
        // by side. With cx and cy 1 and only left and top set, 0,0,100,80 becomes 1,1,100,80.
        if (sides.Contains(ebsRight)) r.Right -= cx;
        if (sides.Contains(ebsTop)) r.Top += cy;
        if (sides.Contains(ebsBottom)) r.Bottom -= cy;
    } else {
        // The sunken edge is given back where there is no border.
        if (!sides.Contains(ebsLeft)) r.Left -= cx;
        // With an edge of 2 and no right side, a client area from 2 to 98 grows to run from 2 to
        // 100.
        if (!sides.Contains(ebsRight)) r.Right += cx;
        if (!sides.Contains(ebsTop)) r.Top -= cy;
        if (!sides.Contains(ebsBottom)) r.Bottom += cy;
    }
    // A very small window could end up with crossed edges: from 0 to 1 with cx 2 on both sides
    // gives Left 2 and Right -1. Right is then raised to 2, an empty but valid rectangle.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

void TCustomClListBox::WMNCPaint(TMessage& Message) {
    // The standard frame is painted first, and the themed border then goes over it.
    InheritedMessage(Message);
    if (!IsThemeApplied() || FParts.Options().BorderStyle != bsSingle) return;
    HWND wnd = GetHandle();
    HDC dc = Clvclutils::FrameDC(wnd, Message.WParam);
    if (dc == nullptr) return;
    const TReleaseDC release(wnd, dc);
    const Clvclutils::TFrameRects r = Clvclutils::FrameRects(wnd);
    // The theme background below is drawn over the full window rectangle, so the client area is
    // cut out first to keep it from covering the rows.
    Windows::ExcludeClipRect(dc, r.Client.Left, r.Client.Top, r.Client.Right, r.Client.Bottom);
    Cluxtheme::DrawThemeBackgroundTo(u"EDIT", dc, 0, 0, r.Window, nullptr);
}

TClFlatBorderLook TCustomClListBox::BorderLook(bool HDragging, bool VDragging) {
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
    look.HTracking = HDragging;
    look.VTracking = VDragging;
    return look;
}

void TCustomClListBox::DrawFlatBorder(HDC DC, bool HDragging, bool VDragging) {
    // WMPaint asks for the flat border whenever the option is set, themed or not, so the themed
    // case has to be stopped here. The themed edge comes from WMNCPaint.
    if (FParts.Options().BorderStyle == bsNone || IsThemeApplied()) return;
    Clflatborder::Draw(this, DC, BorderLook(HDragging, VDragging));
}
