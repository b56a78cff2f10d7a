// What the library's advanced edit, memo, list box and combo box share: the background a control shows
// behind its text (a tiled picture, the parent showing through, an image form's picture), how the
// 3-D edge gives way on the sides without a border, and the theme handle they open for the class "EDIT".
//
// Each control keeps its fields in its parts (platform/gui/controlparts.h): its setters go through Set,
// its events through Fire, and its paint only draws. A change of text or option only invalidates; the
// control's window paints its text over the background that its erase drew, and the flat frame is drawn
// in WM_NCPAINT, or inside WM_PAINT where the window's own paint draws into the frame.
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/graphics.h"
#include "platform/gui/uxtheme.h"

#include <functional>

class TCustomClImageForm;
class TImgFormChangeLink;

// The background options of a control that can show something other than its colour behind its text.
struct TClAdvancedBackground {
    // The parent shows through.
    bool Transparent = false;
    // The control's Background picture is tiled behind the text.
    bool UseBackground = false;
    // The shared background provider (not owned).
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClAdvancedBackground&) const = default;
};

// The mouse events of the advanced edit and memo.
struct TClAdvancedMouseEvents {
    TEventSlot<TNotifyEvent> OnMouseEnter;
    TEventSlot<TNotifyEvent> OnMouseLeave;
    bool operator==(const TClAdvancedMouseEvents&) const = default;
};

namespace Clactrls {

// An image form shows its picture behind Control: it is set, has a picture (not bgtColorFill) and
// Control is not being designed.
bool ImageFormShown(TWinControl* Control, const TClAdvancedBackground& Options);
// The control shows a background of its own: the parent, a picture in Picture, or an image form.
bool InBackgroundMode(TWinControl* Control, const TClAdvancedBackground& Options, TBitmap* Picture);
// Erases Control's client area on DC with its background: the image form's picture (nothing when the
// image form belongs to Control itself), the parent, or the tiled picture. False when none of them
// applies, for the framework's own erase.
bool EraseBackground(TWinControl* Control, HDC DC, const TClAdvancedBackground& Options, TBitmap* Picture);
// The client rectangle after the framework's WM_NCCALCSIZE: Grow gives the 3-D edge (SM_CXEDGE,
// SM_CYEDGE) back on each side not in Sides; otherwise the rectangle shrinks by it on each side in Sides.
void AdjustClientForSides(TWMNCCalcSize& Message, TClBorderSides Sides, bool Grow);
// The control's window in the themed frame: the client area (widened by the shown scroll bars when
// WithBars) left out, the "EDIT" theme's part 0 over the whole window. Nothing without a DC.
void PaintThemedFrame(HWND Wnd, WPARAM UpdateRgn, HTHEME Theme, bool WithBars);
// Moves the control's link from Form to Value: the old form forgets Owner and Link, the new one
// notifies Owner when it goes and Link when it changes. False when Value is Form already.
bool LinkImageForm(TComponent* Owner, TCustomClImageForm*& Form, TCustomClImageForm* Value,
                   TImgFormChangeLink* Link);
// Forgets Form when AComponent is it and it is being removed; true when it did.
bool ImageFormRemoved(TComponent* AComponent, TOperation Operation, TCustomClImageForm*& Form,
                      TImgFormChangeLink* Link);

} // namespace Clactrls

// The message handlers an advanced control shares with the others, over the framework class it extends
// (Base): the background erase, the image form's repaint of its children, the Unicode hint and the theme
// change. With
// TextOverBackground (the edit and the memo, whose window draws its text straight over the erase) also
// the transparent text background, the repaint when the parent's colour changes and the repaint after a
// move, since what shows through depends on where the control is.
//
// Derived is the control: it gives GetOptions() (with Background and Hint) and GetBackground() (the
// tiled picture).
template <class Derived, class Base, bool TextOverBackground> class TClAdvancedControl : public Base {
public:
    using Base::Base;
    static const TMessageTable& ClassMessages();
    const TMessageTable* GetMessageTable() const override { return &ClassMessages(); }

protected:
    void InheritedMessage(TMessage& Message) { this->DispatchFrom(&Base::ClassMessages(), Message); }
    bool InBackgroundMode() {
        return Clactrls::InBackgroundMode(this, Self().GetOptions().Background, Self().GetBackground());
    }

    void WMEraseBkgnd(TWMEraseBkgnd& Message) {
        if (Clactrls::EraseBackground(this, Message.DC(), Self().GetOptions().Background,
                                      Self().GetBackground()))
            Message.Message.Result = 1;
        else
            InheritedMessage(Message.Message);
    }
    void WMWindowPosChanged(TMessage& Message) {
        InheritedMessage(Message);
        this->Perform(Climgfrm::IFMRepaintChildren, 0, 0);
    }
    void IFMRepaintChildren(TMessage& Message) { Clvclutils::RepaintChildren(this, Message); }
    void CMHintShow(TCMHintShow& Message) {
        InheritedMessage(Message.Message);
        if (THintInfo* info = Message.HintInfo())
            Clvclutils::ApplyUnicodeHint(*info, this->TWinControl::GetHint(), Self().GetOptions().Hint);
    }
    void CNCtlColor(TMessage& Message) {
        InheritedMessage(Message);
        // The text goes over the background the erase drew.
        if (InBackgroundMode()) Windows::SetBkMode(reinterpret_cast<HDC>(Message.WParam), TRANSPARENT);
    }
    void CMParentColorChanged(TMessage& Message) {
        InheritedMessage(Message);
        if (InBackgroundMode()) this->Invalidate();
    }
    void WMMove(TMessage& Message) {
        InheritedMessage(Message);
        this->Invalidate();
    }
    // The "EDIT" theme handle, opened when the window is made and again when the theme changes.
    virtual void FreeThemeHandle() = 0;
    virtual void CreateThemeHandle() = 0;
    void WMThemeChanged(TMessage& Message) {
        if (Cluxtheme::ThemesAvailable && Self().GetOptions().UseXPThemes) {
            FreeThemeHandle();
            CreateThemeHandle();
            Cluxtheme::ThemeFrameChanged(this->GetHandle());
        }
        Message.Result = 1;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

template <class Derived, class Base, bool TextOverBackground>
const TMessageTable& TClAdvancedControl<Derived, Base, TextOverBackground>::ClassMessages() {
    using E = TClAdvancedControl;
    if constexpr (TextOverBackground) {
        static const TMessageTable t(
            &Base::ClassMessages(),
            {KELVOR_ON(WM_ERASEBKGND, E::WMEraseBkgnd), KELVOR_ON(WM_WINDOWPOSCHANGED, E::WMWindowPosChanged),
             KELVOR_ON(Climgfrm::IFMRepaintChildren, E::IFMRepaintChildren),
             KELVOR_ON(CM_HINTSHOW, E::CMHintShow), KELVOR_ON(WM_THEMECHANGED, E::WMThemeChanged),
             KELVOR_ON(CN_CTLCOLOREDIT, E::CNCtlColor), KELVOR_ON(CN_CTLCOLORSTATIC, E::CNCtlColor),
             KELVOR_ON(CM_PARENTCOLORCHANGED, E::CMParentColorChanged), KELVOR_ON(WM_MOVE, E::WMMove)});
        return t;
    } else {
        static const TMessageTable t(
            &Base::ClassMessages(),
            {KELVOR_ON(WM_ERASEBKGND, E::WMEraseBkgnd), KELVOR_ON(WM_WINDOWPOSCHANGED, E::WMWindowPosChanged),
             KELVOR_ON(Climgfrm::IFMRepaintChildren, E::IFMRepaintChildren),
             KELVOR_ON(CM_HINTSHOW, E::CMHintShow), KELVOR_ON(WM_THEMECHANGED, E::WMThemeChanged)});
        return t;
    }
}
