// The header control as a window: its message table, the measure of a section's content and the
// header's height, the window's creation and sizing, fonts and system colours, the shared background
// picture, the wide hint, and the events the control raises.
#include "controls/tree/cldrawevent.h"
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menus.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The lowest height of a header with a lookup or filter sign: the signs need 17 pixels.
constexpr int32_t SignHeight = 17;

} // namespace

// The table is a function-local static, built once on the first call. The parent class's table is
// passed in by address, which links this list to the messages the base control handles.
const TMessageTable& TCustomClHeader::ClassMessages() {
    static const TMessageTable t(
        &TClXPThemedControl::ClassMessages(),
        {KELVOR_ON(WM_ERASEBKGND, TCustomClHeader::WMEraseBkgnd),
         KELVOR_ON(WM_PAINT, TCustomClHeader::WMPaint),
         KELVOR_ON(WM_SIZE, TCustomClHeader::WMSize),
         KELVOR_ON(WM_LBUTTONDOWN, TCustomClHeader::WMLButtonDown),
         KELVOR_ON(WM_LBUTTONUP, TCustomClHeader::WMLButtonUp),
         KELVOR_ON(WM_LBUTTONDBLCLK, TCustomClHeader::WMLButtonDblClk),
         KELVOR_ON(WM_MOUSEMOVE, TCustomClHeader::WMMouseMove),
         KELVOR_ON(WM_RBUTTONDOWN, TCustomClHeader::WMRButtonDown),
         KELVOR_ON(WM_RBUTTONUP, TCustomClHeader::WMRButtonUp),
         KELVOR_ON(WM_CANCELMODE, TCustomClHeader::WMCancelMode),
         KELVOR_ON(WM_KEYDOWN, TCustomClHeader::WMKeyDown),
         KELVOR_ON(CN_KEYDOWN, TCustomClHeader::CNKeyDown),
         KELVOR_ON(CM_MOUSEENTER, TCustomClHeader::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, TCustomClHeader::CMMouseLeave),
         KELVOR_ON(CM_EXIT, TCustomClHeader::CMExit),
         KELVOR_ON(CM_FONTCHANGED, TCustomClHeader::CMFontChanged),
         KELVOR_ON(CM_SYSCOLORCHANGE, TCustomClHeader::CMSysColorChange),
         KELVOR_ON(CM_HINTSHOW, TCustomClHeader::CMHintShow),
         KELVOR_ON(CM_DRAG, TCustomClHeader::CMDrag),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, TCustomClHeader::IFMRepaintChildren)});
    return t;
}

// ----- Measuring -------------------------------------------------------------------------------------

int32_t TCustomClHeader::MeasureSectionWidth(TClHeaderSection* Section, int32_t* TextWidth, int32_t* Height) {
    // Both outputs are optional and are cleared before any return, so a null section, a
    // picture-only section or a section deleted by its handler leaves zeros in them.
    if (TextWidth) *TextWidth = 0;
    if (Height) *Height = 0;
    if (!Section) return 0;
    // The fixed room is 22 pixels, or 30 with an expand or lookup sign. The two signs add 8 only
    // once because the layout stacks them in one column. With a lookup sign, a 16-pixel picture
    // and a 50-pixel caption, the width is 10 + 8 + 12 + 16 + 50 = 96, unless the section's
    // minimum is larger.
    int32_t width = 10;
    if (Section->GetExpandable() || Section->GetLookupEnabled()) width += 8;
    width += 12;
    if (Section->GetStyle() == ElhsOwnerDraw) {
        // The size starts at zero, so a handler that leaves it alone adds nothing. What it reports
        // is added to the fixed room, and TextWidth stays 0 for this style.
        TPoint size{0, 0};
        TriggerMeasureSectionEvent(Section, size);
        width += size.X;
        if (Height) *Height = size.Y;
        return std::max(width, Section->GetMinWidth());
    }
    if (FParts.Options().Look.Images) {
        // A section outside the list can be measured too, so absence afterwards proves deletion
        // only if the section was listed before. Once it is gone the pointer must not be read
        // again, not even for its minimum width.
        const bool listed = FSections->IndexOfSection(Section) >= 0;
        int32_t image = PictureFor(Section);
        // The picture handler may have deleted the section, or the image list.
        if (listed && FSections->IndexOfSection(Section) < 0) return 0;
        TCustomImageList* images = FParts.Options().Look.Images;
        // An index of -1 or one past the end of the list adds no width.
        if (images && image >= 0 && image < images->GetCount()) width += images->GetWidth();
        if (Section->GetStyle() == ElhsPictureOnly) return std::max(width, Section->GetMinWidth());
    }
    TSize measured = MeasureSectionCaption(Section);
    width += measured.cx;
    if (TextWidth) *TextWidth = measured.cx;
    if (Height) *Height = measured.cy;
    return std::max(width, Section->GetMinWidth());
}

TSize TCustomClHeader::MeasureSectionCaption(const TClHeaderSection* Section) {
    TSize measured = MeasureCaption(Section->GetText(), FParts.Options().Look.WrapCaptions);
    // An empty caption still counts as one line of text. A font height may be negative, so -11 is
    // taken as 11.
    if (Section->GetText().empty()) measured.cy = std::abs(GetFont()->GetHeight());
    return measured;
}

// HTML and plain captions are measured by different means. Without Data, an HTML caption is
// prepared into the renderer's own data, which the next such measure reuses; MeasureCaptions
// passes separate data for each section so that the prepared caption can be kept. Wrap has no
// effect on HTML.
TSize TCustomClHeader::MeasureCaption(const WideString& Text, bool Wrap, TClHTMLData* Data) {
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    if (Cltree::IsHTMLText(Text)) {
        TClHTMLData* data = Data ? Data : FRender->GetOwnData();
        // The default font and colours go in before the text is prepared, because the prepared
        // data is built with them. This is why EnsureLayout drops its kept captions when one of
        // them changes.
        data->SetDefaultFont(GetFont());
        data->DefaultColor = GetFont()->GetColor();
        data->DefaultBgColor = GetColor();
        FRender->PrepareToData(Text, 0, false, data);
        return TSize{data->TextWidth, data->TextHeight};
    }
    TRect r{0, 0, 0, 0};
    // DT_CALCRECT only enlarges the rectangle and draws nothing. Without DT_SINGLELINE the line
    // breaks in the text count, so a caption of two lines measures two lines high and as wide as
    // the longer one.
    uint32_t flags = DT_CALCRECT | DT_NOPREFIX | (Wrap ? 0u : DT_SINGLELINE);
    Clvclutils::DrawTextW(canvas->GetHandle(), Text.c_str(), int(Text.size()), r, flags);
    return TSize{r.Width(), r.Height()};
}

int32_t TCustomClHeader::CalcHeaderHeight() {
    int32_t tallest = 0;
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* s = FSections->GetSection(i);
        // Hidden, owner-drawn and picture-only sections have no say in the height.
        if (!s || !s->GetVisible() || s->GetStyle() != ElhsText) continue;
        // Only the caption sets the height (the images' height counts below): no picture is asked for.
        tallest = std::max(tallest, MeasureSectionCaption(s).cy);
    }
    // A caption 13 pixels high gives 13 + 4 = 17. An image list 16 pixels high raises that to 20,
    // and the edges of a header that is not flat make it 22.
    int32_t result = std::max(17, tallest + 4);
    if (FParts.Options().Look.Images)
        result = std::max(result, FParts.Options().Look.Images->GetHeight() + 4);
    return result + (FParts.Options().Look.Flat ? 0 : 2);
}

void TCustomClHeader::AdjustHeaderHeight() {
    // Measuring needs the window's canvas, so nothing happens before there is a window. The
    // computed height does not depend on the current one, so a WM_SIZE caused by setting it leads
    // back here to the same result.
    if (FParts.Options().Behaviour.LockHeight || !HandleAllocated() || IsLoading()) return;
    SetClientHeight(CalcHeaderHeight());
}

void TCustomClHeader::ApplyMinimumHeight() {
    int32_t h = GetHeight();
    // Only heights from 1 to 16 are raised; a header of height 0 keeps it. One section with a sign
    // is enough.
    if (h < 1 || h >= SignHeight) return;
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* s = FSections->GetSectionByPos(i);
        if (s->GetLookupEnabled() || s->GetFilterEnabled()) {
            SetHeight(SignHeight);
            return;
        }
    }
}

// ----- The window ------------------------------------------------------------------------------------

void TCustomClHeader::CreateHandle() {
    // The window must exist first, since AdjustHeaderHeight returns at once without a handle.
    TClXPThemedControl::CreateHandle();
    AdjustHeaderHeight();
}

void TCustomClHeader::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // The flags are added to the inherited ones. LayoutContent swaps left and right captions by
    // the same option, so the window and its captions agree.
    if (FParts.Options().Look.RightAlignedText)
        Params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
}

void TCustomClHeader::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    AdjustHeaderHeight();
}

void TCustomClHeader::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (!FParts.Options().Behaviour.LockHeight) AdjustHeaderHeight();
    // The canvas holds its own copy of the font, which has to be brought up to date.
    GetCanvas()->GetFont()->Assign(GetFont());
    Changed();
}

void TCustomClHeader::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    Changed();
}

void TCustomClHeader::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    Changed();
    // The message goes on unchanged to the child windows. Children without a handle are passed
    // over, because asking for the handle would create their window.
    for (int32_t i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            Windows::SendMessage(child->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
}

void TCustomClHeader::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FParts.Options().Look.ImageForm) return;
    FParts.Mutate("SetImageForm", pcNone, [&](auto& p) {
        Climgfrm::Relink(p.Options.Look.ImageForm, Value, FImageFormLink.get(), this);
        // A window is recreated only if there is one, and not while the control is being
        // destroyed. The colour message comes afterwards so that it reaches the new window.
        if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
            RecreateWnd();
            Perform(CM_COLORCHANGED, 0, 0);
        }
    });
}

void TCustomClHeader::SetWideHint(const WideString& Value) {
    // The wide text is kept in the options and the inherited hint gets a string made from it, so
    // the two have to be set together.
    FParts.Set(KELVOR_PART(Options.Hint), Value, "SetWideHint", pcNone);
    SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ----- Events ----------------------------------------------------------------------------------------

void TCustomClHeader::DoSectionClick(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionClick, "OnSectionClick", this, Section);
}

void TCustomClHeader::DoSectionResizing(TClHeaderSection* Section, TClHResizingStates State, int32_t Width) {
    FParts.Fire(FParts.Events().OnSectionResizing, "OnSectionResizing", this, Section, State, Width);
}

void TCustomClHeader::DoSectionDraw(TCanvas* Canvas, TClHeaderSection* Section, const TRect& R,
                                    bool Pressed) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnSectionDraw, this, Canvas, Section, R, Pressed);
}

int32_t TCustomClHeader::DoGetPicture(TClHeaderSection* Section) {
    // Pictures are asked for when the sections are laid out or measured, never while they paint.
    int32_t index = -1;
    // The index stays -1, meaning no picture, when no handler sets it. AskPicture keeps that
    // answer as well, so the program is not asked again at each layout.
    FParts.Fire(FParts.Events().OnPictureNeeded, "OnPictureNeeded", this, Section, index);
    return index;
}

void TCustomClHeader::DoSectionExpandEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionExpand, "OnSectionExpand", this, Section);
}

void TCustomClHeader::DoSectionCollapseEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnSectionCollapse, "OnSectionCollapse", this, Section);
}

void TCustomClHeader::TriggerFilterCallEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnFilterCall, "OnFilterCall", this, Section);
}

void TCustomClHeader::TriggerMeasureSectionEvent(TClHeaderSection* Section, TPoint& Size) {
    // Size goes in and out: MeasureSectionWidth passes zeros and reads back what the handler left
    // there.
    FParts.Fire(FParts.Events().OnMeasureSection, "OnMeasureSection", this, Section, Size);
}

void TCustomClHeader::TriggerImageNeededEvent(const WideString& Src, TBitmap*& Image) {
    // Asked while an HTML caption is parsed, in the layout step; the paint draws what the program gave.
    FParts.Fire(FParts.Events().OnHTMLImageNeeded, "OnHTMLImageNeeded", this, Src, Image);
}

// ----- Options -----------------------------------------------------------------------------------------

void TCustomClHeader::SetTracking(bool Value) {
    // LayoutSection takes the hot look from HotSection, so a section left there would stay
    // highlighted and underlined after tracking ends.
    FParts.Set(KELVOR_PART(Options.Behaviour.Tracking), Value, "SetTracking", [&] {
        // Without tracking no section is hot (a visual style tracks by itself).
        if (!Value && !IsThemeApplied())
            FParts.Set(KELVOR_PART(State.Mouse.HotSection), nullptr, "SetTracking", pcPaint);
    });
}

void TCustomClHeader::SetRightAlignedOrder(bool Value) {
    FParts.Set(KELVOR_PART(Options.Behaviour.RightAlignedOrder), Value, "SetRightAlignedOrder", [&] {
        // While the form loads, only the option is stored and the list stays as it is.
        if (IsLoading()) return;
        // The sections' order is reversed: no event, no repaint.
        FSections->ReverseOrder();
    });
}

void TClHeaderSections::ReverseOrder() {
    // The entry at place i moves to count - 1 - i, so among five sections 1 and 3 change places. A
    // second call restores the order.
    std::reverse(FList.begin(), FList.end());
}

void TCustomClHeader::LoadedLinks() {
    if (TCustomForm* form = Clvclutils::GetOwnerForm(this)) {
        for (int32_t i = 0; i < FSections->GetCount(); ++i) {
            TClHeaderSection* s = FSections->GetSection(i);
            // A section holds its menu's name, which can be resolved only once the form's
            // components exist. A name that finds nothing, or something other than a popup menu,
            // leaves the section's menu as it was.
            if (!s || s->GetPopupMenuName().empty()) continue;
            if (auto* menu = dynamic_cast<TPopupMenu*>(form->FindComponent(s->GetPopupMenuName())))
                s->SetPopupMenu(menu);
        }
        if (FParts.Options().Behaviour.StickySections) {
            SetStickySections(false);
            SetStickySections(true);
        }
        if (FParts.Options().Behaviour.RightAlignedOrder) {
            SetRightAlignedOrder(false);
            SetRightAlignedOrder(true);
        }
    }
    // AdjustHeaderHeight does nothing during loading, so the height is worked out here, with or
    // without an owner form.
    AdjustHeaderHeight();
}
