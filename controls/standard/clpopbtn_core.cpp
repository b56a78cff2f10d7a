// The rules the push buttons share: down, switches and groups, sounds, the mouse over face and arrow,
// hot tracking with image lists, and the pull-down menu.
#include "controls/standard/clpopbtn_core.h"

#include "controls/foundation/clsndmap.h"
#include "controls/standard/clbtnctl.h"
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Keeps the press, group, image and menu state of a push button and decides when a click happens.
// The host hands in mouse, enabled and menu events, and the core answers through FHost->AClick
// once the state is settled. One press runs PressGoesOn, MouseDown, MouseMove and MouseUp in that
// order, with MenuState remembering which part was pressed. An open menu runs DropMenu,
// ExitMenuLoop and MenuCancel. The shared options, links and state change through Set and Mutate,
// and Changed with pcLayout asks for a new layout where the change can be seen.
KELVOR_ENUM_TYPEINFO(TPopupPlace, "ppDown", "ppRight", "ppTop")

TClPushButtonCore::TClPushButtonCore(TControl* Button, TClPushButtonHost* Host,
                                     std::unique_ptr<TClPushButtonMarks> Marks)
    : FButton(Button), FHost(Host), FMarks(std::move(Marks)), FGlyph(std::make_unique<TClButtonGlyph>()) {
    // The callbacks hold a bare this. That works because the glyph engine and the change links are
    // members of the core and go with it.
    FGlyph->SetOnChange([this](TObject*) { GlyphChanged(); });
    // The four links share one handler; ImagesChanged tells the lists apart by the sender.
    for (TChangeLink* link : {&FImagesLink, &FHotImagesLink, &FDownImagesLink, &FDisabledImagesLink})
        link->SetOnChange([this](TObject* Sender) { ImagesChanged(Sender); });
}

TClPushButtonCore::~TClPushButtonCore() = default;

bool TClPushButtonCore::Pressed() const {
    return PressedIn(State().State);
}

int32_t TClPushButtonCore::ArrowWidth() const {
    // 0 without an arrow part, so callers can subtract it from the width without asking first.
    return Options().UseArrow ? FHost->GetArrowSize() : 0;
}

void TClPushButtonCore::Play(const AnsiString& Sound) const {
    // The sound map is optional; without one the button is silent.
    if (Links().SoundMap != nullptr) Links().SoundMap->Play(Sound);
}

// ----- Setters ---------------------------------------------------------------------------------------

namespace {

// Exchanges a referenced component and the free notification that clears it when it goes.
template <typename T> void RelinkCoreComponent(T*& Field, T* Value, TComponent* Owner) {
    if (Value == Field) return;
    if (Field != nullptr) Field->RemoveFreeNotification(Owner);
    Field = Value;
    if (Value != nullptr) Value->FreeNotification(Owner);
}

} // namespace

bool TClPushButtonCore::Loading() const {
    // Both flags count, so a setter that asks here holds back during either phase of reading from
    // the stream.
    return FButton->ComponentState().Contains(csLoading) || FButton->ComponentState().Contains(csReading);
}

void TClPushButtonCore::SetFlat(bool Value) {
    if (!Set(KELVOR_PART(Options.Flat), Value, "SetFlat")) return;
    // Flat and old-styled exclude each other. Turning flat on drops the old style, and
    // SetOldStyled refuses to turn it on while the button is flat.
    if (Value) Set(KELVOR_PART(Options.OldStyled), false, "SetFlat");
}

void TClPushButtonCore::SetOldStyled(bool Value) {
    if (Value && Options().Flat) return;
    Set(KELVOR_PART(Options.OldStyled), Value, "SetOldStyled");
}

void TClPushButtonCore::SetThinFrame(bool Value, bool Focused) {
    const bool oldStyled = Options().OldStyled;
    // The thin frame shows on an old-styled face, or on a raised face under the mouse or focused.
    const bool shown = oldStyled || ((State().MouseOverFace || Focused) && !Pressed());
    // The option is stored in any case; a layout is asked for only when the frame is on show now.
    if (!Set(KELVOR_PART(Options.ThinFrame), Value, "SetThinFrame", shown ? pcLayout : pcNone)) return;
    // No further mark is needed: if the face was old-styled, shown was true and the call above
    // asked for the layout already.
    if (Value) Set(KELVOR_PART(Options.OldStyled), false, "SetThinFrame", pcNone);
}

void TClPushButtonCore::SetGroupIndex(int32_t Value) {
    // The button announces itself to its new group. If it is down, the button that was down there
    // comes up, and the others take over its AllowAllUp.
    if (Set(KELVOR_PART(Options.GroupIndex), Value, "SetGroupIndex", pcNone)) UpdateExclusive();
}

void TClPushButtonCore::SetAllowAllUp(bool Value) {
    // AllowAllUp belongs to the whole group, so the change is broadcast and ButtonPressed copies
    // it into the other buttons.
    if (Set(KELVOR_PART(Options.AllowAllUp), Value, "SetAllowAllUp", pcNone)) UpdateExclusive();
}

void TClPushButtonCore::SetGlyph(TBitmap* Value) {
    FMarks->Mutate("SetGlyph", pcNone, [&] {
        FGlyph->SetGlyph(Value);
        FGlyph->ResetNumGlyphs();
        FMarks->Changed("SetGlyph", pcLayout);
    });
}

void TClPushButtonCore::SetNumGlyphs(TNumGlyphs Value) {
    // Too high a count is cut to 4 and one below 1 is ignored: 7 becomes 4, and 0 leaves the old
    // count. That keeps 0 in RequestedNumGlyphs free to mean that no count was asked for.
    Value = std::min(Value, 4);
    if (Value < 1) return;
    // The value asked for is kept for Loaded even when the glyph engine has it already.
    Set(KELVOR_PART(Options.RequestedNumGlyphs), static_cast<uint8_t>(Value), "SetNumGlyphs", pcNone);
    // While the button is being read its picture may still be to come, so Loaded passes the stored
    // count on.
    if (Loading()) return;
    FGlyph->SetNumGlyphs(Value);
    FMarks->Changed("SetNumGlyphs", pcLayout);
}

void TClPushButtonCore::SetIcon(TIcon* Value) {
    FMarks->Mutate("SetIcon", pcNone, [&] { FGlyph->GetIcon()->Assign(Value); });
}

void TClPushButtonCore::SetUseIcon(bool Value) {
    if (!Set(KELVOR_PART(Options.UseIcon), Value, "SetUseIcon", pcNone)) return;
    FGlyph->SetUseIcon(Value);
    // Image lists take precedence over the icon, so with them in use the change cannot be seen.
    if (!ImageListsInUse()) FMarks->Changed("SetUseIcon", pcLayout);
}

void TClPushButtonCore::SetImageIndex(int32_t Value) {
    if (Value == FGlyph->GetImageIndex()) return;
    FMarks->Mutate("SetImageIndex", pcNone, [&] {
        FGlyph->SetImageIndex(Value);
        // The index is kept even while no list is used, and shows when one is switched on.
        if (FGlyph->GetUseImageList()) FMarks->Changed("SetImageIndex", pcLayout);
    });
}

void TClPushButtonCore::SetUseImageList(bool Value) {
    // During loading only the option is stored; Loaded hands it to the glyph engine.
    if (!Set(KELVOR_PART(Options.UseImageList), Value, "SetUseImageList", pcNone) || Loading()) return;
    FGlyph->SetUseImageList(Value);
    FMarks->Changed("SetUseImageList", pcLayout);
}

void TClPushButtonCore::RelinkImages(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink& Link) {
    // The change link and the free notification move together: the first reports new pictures, the
    // second lets the button drop the reference when the list goes. A list already being destroyed
    // is not asked to remove its notification.
    if (Field != nullptr) {
        Field->UnRegisterChanges(&Link);
        if (!Field->ComponentState().Contains(csDestroying)) Field->RemoveFreeNotification(FButton);
    }
    Field = Value;
    if (Field != nullptr) {
        Field->RegisterChanges(&Link);
        Field->FreeNotification(FButton);
    }
}

void TClPushButtonCore::SetImages(TCustomImageList* Value) {
    if (Value == Links().Images) return;
    FMarks->Mutate("SetImages", pcNone, [&](TClPushButtonShared& shared) {
        // Read before RelinkImages overwrites the field. The first list assigned switches list use
        // on, except while loading, when the streamed UseImageList decides. Replacing one list by
        // another leaves the setting alone, and clearing the list switches it off.
        const bool first = shared.Links.Images == nullptr;
        RelinkImages(shared.Links.Images, Value, FImagesLink);
        FGlyph->SetImageList(Value);
        if (Value == nullptr)
            FHost->SetUseImageList(false);
        else if (first && !Loading())
            FHost->SetUseImageList(true);
        FMarks->Changed("SetImages", pcLayout);
    });
}

void TClPushButtonCore::SetHotImages(TCustomImageList* Value) {
    if (Value == Links().HotImages) return;
    FMarks->Mutate("SetHotImages", pcNone, [&](TClPushButtonShared& shared) {
        RelinkImages(shared.Links.HotImages, Value, FHotImagesLink);
        // The hot list shows only under the mouse, and SelectImages returns true only when it
        // really exchanged the list, so nothing is laid out for a list that is not on show.
        if (shared.State.MouseOverFace && SelectImages()) FMarks->Changed("SetHotImages", pcLayout);
    });
}

void TClPushButtonCore::SetDownImages(TCustomImageList* Value) {
    if (Value == Links().DownImages) return;
    FMarks->Mutate("SetDownImages", pcNone, [&](TClPushButtonShared& shared) {
        RelinkImages(shared.Links.DownImages, Value, FDownImagesLink);
        // The paint takes the down list for the pressed looks.
        if (Pressed()) FMarks->Changed("SetDownImages", pcLayout);
    });
}

void TClPushButtonCore::SetDisabledImages(TCustomImageList* Value) {
    if (Value == Links().DisabledImages) return;
    FMarks->Mutate("SetDisabledImages", pcNone, [&](TClPushButtonShared& shared) {
        RelinkImages(shared.Links.DisabledImages, Value, FDisabledImagesLink);
        if (!FButton->GetEnabled() && SelectImages()) FMarks->Changed("SetDisabledImages", pcLayout);
    });
}

void TClPushButtonCore::ImagesChanged(TObject* Sender) {
    if (!ImageListsInUse()) {
        if (State().State == ebsDown || State().State == ebsExclusive)
            FMarks->Changed("ImagesChanged", pcLayout);
        return;
    }
    // The disabled list counts only while the button is disabled, and the down list only in a
    // pressed look. A change in one that is not showing costs no layout.
    const TCustomImageList* list = dynamic_cast<TCustomImageList*>(Sender);
    if (list == Links().Images || (list == Links().DisabledImages && !FButton->GetEnabled()) ||
        (list == Links().DownImages && Pressed()))
        FMarks->Changed("ImagesChanged", pcLayout);
}

void TClPushButtonCore::SetPullDownMenu(TPopupMenu* Value) {
    if (Value == Links().PullDownMenu) return;
    FMarks->Mutate("SetPullDownMenu", pcNone, [&](TClPushButtonShared& shared) {
        RelinkCoreComponent(shared.Links.PullDownMenu, Value, FButton);
        // Assigning a menu also allows it to open and clearing it forbids that, whatever
        // DisableAutoPopup was before. DropMenu reads the option.
        Set(KELVOR_PART(Options.DisableAutoPopup), Value == nullptr, "SetPullDownMenu", pcNone);
    });
}

void TClPushButtonCore::SetLinkPopupMenu(TPopupMenu* Value) {
    if (Value == Links().LinkPopupMenu) return;
    FMarks->Mutate("SetLinkPopupMenu", pcNone, [&](TClPushButtonShared& shared) {
        RelinkCoreComponent(shared.Links.LinkPopupMenu, Value, FButton);
    });
}

void TClPushButtonCore::SetSoundMap(TClSoundMap* Value) {
    if (Value == Links().SoundMap) return;
    FMarks->Mutate("SetSoundMap", pcNone, [&](TClPushButtonShared& shared) {
        RelinkCoreComponent(shared.Links.SoundMap, Value, FButton);
    });
}

void TClPushButtonCore::GlyphChanged() {
    // With an icon or an image list in use, the glyph bitmap is not what the face shows.
    if (Loading() || Options().UseIcon || ImageListsInUse()) return;
    FMarks->Changed("GlyphChanged", pcLayout);
}

void TClPushButtonCore::Loaded() {
    // Carries out what the setters only stored while the button was being read. The streamed Down
    // comes last, because it depends on GroupIndex, IsSwitch and AllowAllUp being in place.
    if (Options().UseImageList) FGlyph->SetUseImageList(true);
    FGlyph->CreateButtonGlyph(FButton->GetEnabled() ? ebsUp : ebsDisabled);
    if (Options().RequestedNumGlyphs != 0) FGlyph->SetNumGlyphs(Options().RequestedNumGlyphs);
    ApplyStreamedDown();
}

void TClPushButtonCore::FollowColor(TColor Color) {
    // Colours chosen by hand are not overwritten by ones worked out from the button's colour.
    if (Options().ShadowsUseCustom) return;
    const Clpopbtn::TClShadowColors shadows = Clpopbtn::ShadowsFromColor(Color);
    Set(KELVOR_PART(Options.ShadowBtnHighlight), shadows.Highlight, "FollowColor", pcNone);
    Set(KELVOR_PART(Options.ShadowBtnShadow), shadows.Shadow, "FollowColor", pcNone);
    Set(KELVOR_PART(Options.ShadowBtnDkShadow), shadows.DkShadow, "FollowColor", pcNone);
    // The three colours above are stored without a mark, so that one layout serves them all.
    FMarks->Changed("FollowColor", pcLayout);
}

// ----- Down, switches and groups ---------------------------------------------------------------------

void TClPushButtonCore::SetDown(bool Value) {
    // Only the value is kept here: the group and switch options may not have been read yet, and
    // without them Down would be refused. ApplyStreamedDown repeats the call after loading.
    if (FButton->ComponentState().Contains(csLoading)) {
        Set(KELVOR_PART(State.Down), Value, "SetDown", pcNone);
        return;
    }
    FMarks->Mutate("SetDown", pcNone, [&](TClPushButtonShared& shared) {
        // A button that is neither in a group nor a switch cannot stay down.
        if (shared.Options.GroupIndex == 0 && !shared.Options.IsSwitch) Value = false;
        // A down group button goes up only when another button of its group goes down.
        if (shared.State.Down && !shared.Options.AllowAllUp && !shared.Options.IsSwitch) return;
        // The same value again repeats the sound and the repaint.
        shared.State.Down = Value;
        Play(Value ? shared.Options.Sounds.Down : shared.Options.Sounds.Up);
        // A switch that is down looks ebsDown and a group button ebsExclusive. A button that is
        // both is treated as a switch, as in RestState.
        shared.State.State = !Value ? ebsUp : shared.Options.IsSwitch ? ebsDown : ebsExclusive;
        FMarks->Changed("SetDown", pcLayout);
        // Has to come after the state is written, because the other buttons read this one's Down
        // while the broadcast runs.
        if (Value) UpdateExclusive();
    });
}

void TClPushButtonCore::UpdateExclusive() {
    TWinControl* parent = FButton->GetParent();
    // Groups live within one parent, as the broadcast reaches that parent's controls only. Group 0
    // means no group, and a button without a parent has nobody to tell.
    if (Options().GroupIndex == 0 || parent == nullptr) return;
    TMessage message{CM_BUTTONPRESSED, WPARAM(Options().GroupIndex), reinterpret_cast<LPARAM>(FButton), 0};
    parent->Broadcast(message);
}

void TClPushButtonCore::ButtonPressed(int32_t Group, TControl* Sender) {
    // The broadcast comes back to its sender too, which must not lift itself.
    if (Group != Options().GroupIndex || Sender == nullptr || Sender == FButton) return;
    // The cast goes to the host interface rather than to a button class, so different kinds of
    // push button can share a group.
    auto* other = dynamic_cast<TClPushButtonHost*>(Sender);
    if (other == nullptr) return;
    const TClPushButtonCore& sender = other->ButtonCore();
    // The sender may be up, since a changed AllowAllUp or GroupIndex is broadcast as well. In that
    // case this button keeps its Down and only the option below is taken over.
    if (sender.State().Down && State().Down) {
        FMarks->Mutate("ButtonPressed", pcNone, [&](TClPushButtonShared& shared) {
            shared.State.Down = false;
            Play(shared.Options.Sounds.Up);
            shared.State.State = ebsUp;
            FMarks->Changed("ButtonPressed", pcLayout);
        });
    }
    // Stored directly and not by SetAllowAllUp, which would broadcast again and set the buttons
    // answering one another.
    Set(KELVOR_PART(Options.AllowAllUp), sender.Options().AllowAllUp, "ButtonPressed", pcNone);
}

void TClPushButtonCore::ApplyStreamedDown() {
    // Down is cleared before it is set again. Otherwise SetDown would find the button down already
    // and, without AllowAllUp, return before giving it the down look and telling the group.
    if (!Set(KELVOR_PART(State.Down), false, "Loaded", pcNone)) return;
    SetDown(true);
}

TClButtonState TClPushButtonCore::EnabledState() const {
    return State().Down && Options().GroupIndex != 0 ? ebsExclusive : ebsUp;
}

TClButtonState TClPushButtonCore::RestState() const {
    // The look with no press going on: ebsUp when not down, ebsDown for a switch that is down,
    // ebsExclusive for a group button that is down.
    if (!State().Down) return ebsUp;
    return Options().IsSwitch ? ebsDown : Options().GroupIndex != 0 ? ebsExclusive : ebsUp;
}

void TClPushButtonCore::ToggleGroupDown(const char* What) {
    // A down button without AllowAllUp refuses to go up; either way the face shows what Down is now.
    SetDown(!State().Down);
    // Needed when SetDown refused. Space on a group button that is down puts the look to ebsDown;
    // without AllowAllUp SetDown changes nothing, and this line brings it back to ebsExclusive.
    Set(KELVOR_PART(State.State), RestState(), What);
}

// ----- Clicks ----------------------------------------------------------------------------------------

void TClPushButtonCore::ButtonClick() {
    FMarks->Mutate("ButtonClick", pcNone, [&](TClPushButtonShared& shared) {
        if (!shared.State.Down) {
            shared.State.State = ebsDown;
            // The pressed face is drawn at once: the click shows it while it waits.
            FMarks->ScheduleLayout();
            // Repaint draws before it returns. An ordinary invalidation would wait for the message
            // loop, which does not run during the pause below.
            FButton->Repaint();
        }
        // The pressed face shows for 25 ms (Sleep lets the test clock pass the time).
        const uint32_t start = Windows::GetTickCount();
        // The second condition ends the wait if the tick counter wraps to 0 meanwhile, so the
        // pause can be shorter than 25 ms but does not hang.
        for (uint32_t now = start; now - start < 25 && now >= start; now = Windows::GetTickCount())
            Windows::Sleep(1);
        if (shared.Options.GroupIndex != 0) {
            // The group is settled before Click, so that the handler sees the new Down.
            ToggleGroupDown("ButtonClick");
            FButton->Click();
        } else {
            // The look is up again before the handler runs; the repaint after Click shows whatever
            // state the handler left.
            shared.State.State = ebsUp;
            FButton->Click();
            FMarks->ScheduleLayout();
            FButton->Repaint();
        }
    });
}

void TClPushButtonCore::EnabledChanged(bool DisabledState) {
    FMarks->Mutate("CMEnabledChanged", pcNone, [&](TClPushButtonShared& shared) {
        const bool enabled = FButton->GetEnabled();
        // Swaps in the disabled list, or takes it out again, before the new layout is asked for.
        SelectImages();
        if (!enabled) {
            // The host decides whether the disabled look is stored in the state. If it is not, the
            // old look stays there and the enabling branch below has nothing to restore.
            if (DisabledState) shared.State.State = ebsDisabled;
            // Drops a press in progress, so its release clicks nothing even if the button is
            // enabled again by then.
            shared.State.Tracking = false;
        } else if (shared.State.State == ebsDisabled) {
            shared.State.State = EnabledState();
        }
        UpdateTracking();
        FMarks->Changed("CMEnabledChanged", pcLayout);
    });
}

// ----- Mouse -----------------------------------------------------------------------------------------

bool TClPushButtonCore::InArrowPressZone(int X) const {
    const int w = FButton->GetWidth();
    // The zone has a fixed width: on a button 100 wide a press counts for the arrow from X 85 on,
    // or from 89 when flat.
    return X >= w - (Options().Flat ? 11 : 15) && X <= w;
}

bool TClPushButtonCore::Inside(int X, int Y) const {
    return X >= 0 && X < FButton->GetClientWidth() && Y >= 0 && Y <= FButton->GetClientHeight();
}

bool TClPushButtonCore::LinkAt(TClHTMLRender* Render, const TRect& Caption, TPoint P, WideString& HRef) {
    // No renderer means the caption is not HTML and has no links; HRef is left as it was.
    if (Render == nullptr) return false;
    // The renderer counts from the caption's corner: with the caption at 20, 5 a click at 30, 12
    // is looked up at 10, 7.
    const TPoint inText{P.X - Caption.Left, P.Y - Caption.Top};
    return Render->IsCursorOverLink(inText, TPoint{0, 0},
                                    Types::Rect(0, 0, Caption.Width(), Caption.Height()), HRef);
}

void TClPushButtonCore::MouseDown(TMouseButton Button, int X, int) {
    FMarks->Mutate("MouseDown", pcNone, [&](TClPushButtonShared& shared) {
        if (Button != mbLeft) {
            // A press of another button ends the memory of the menu just closed, so the next left
            // press on the arrow opens it.
            shared.State.MenuClosedOnArrow = false;
            return;
        }
        if (!FButton->GetEnabled()) return;
        const bool arrowPress = shared.Options.UseArrow && InArrowPressZone(X);
        // Three cases follow: the face of a button that is up goes down and is tracked, the arrow
        // clicks at once, and the face of a button already down is tracked without sound or new
        // look.
        if (!shared.State.Down && !arrowPress) {
            shared.State.State = ebsDown;
            Play(shared.Options.Sounds.Down);
            FMarks->Changed("MouseDown", pcLayout);
            shared.State.Tracking = true;
            shared.State.MouseOverFace = true;
            return;
        }
        if (arrowPress) {
            Play(shared.Options.Sounds.Down);
            // The press that closed the menu over the arrow does not open it again.
            if (shared.State.MenuClosedOnArrow) {
                shared.State.MenuClosedOnArrow = false;
                return;
            }
            shared.State.State = ebsArrDown;
            FMarks->Changed("MouseDown", pcLayout);
            // Tells MouseMove and MouseUp that the arrow was pressed and has clicked already. It
            // is set before AClick, which may stay inside the menu loop for a long time.
            shared.State.MenuState = ebsArrDown;
            FHost->AClick(true);
            // When no menu opened, the button follows the mouse, so that the release brings the
            // face up again.
            if (!shared.State.MenuOpen) shared.State.Tracking = true;
            return;
        }
        // The look stays as it is until the release, when a switch or group button changes its
        // Down.
        shared.State.Tracking = true;
        shared.State.MouseOverFace = true;
    });
}

void TClPushButtonCore::MouseMove(int X, int Y) {
    FMarks->Mutate("MouseMove", pcNone, [&](TClPushButtonShared& shared) {
        const int arrow = ArrowWidth();
        if (shared.State.Tracking) {
            // The face shows what a release here will do: the part that was pressed, pressed, over the whole
            // button after a press on the face (its release anywhere inside clicks the face), over the arrow
            // part only after a press on the arrow (which clicked already; its release clicks nothing).
            TClButtonState next = shared.State.Down ? ebsExclusive : ebsUp;
            if (Inside(X, Y)) {
                const int w = FButton->GetWidth();
                const bool arrowPressed = shared.State.MenuState == ebsArrDown;
                next = shared.State.Down          ? ebsExclusive
                       : !arrowPressed            ? ebsDown
                       : X >= w - arrow && X <= w ? ebsArrDown
                                                  : ebsUp;
            } else if (shared.Options.UseArrow) {
                shared.State.MouseOverArrow = false;
                FMarks->Changed("MouseMove", pcLayout);
            }
            // Acts on a change only, so the sounds play when the pointer crosses the edge and not
            // on each move. Dragging a pressed plain button's pointer out gives ebsUp with the Up
            // sound, and coming back gives ebsDown with the Down sound.
            if (next != shared.State.State) {
                shared.State.State = next;
                if (next == ebsDown) Play(shared.Options.Sounds.Down);
                if (next == ebsUp) Play(shared.Options.Sounds.Up);
                UpdateTracking();
                FMarks->Changed("MouseMove", pcLayout);
            }
            return;
        }
        // Without an arrow part there is no border inside the button to watch; enter and leave are
        // enough.
        if (!shared.Options.UseArrow) return;
        const bool overFace = shared.State.MouseOverFace;
        // With a client width of 100 and an arrow of 15, X 86 is over the arrow and 85 still over
        // the face.
        shared.State.MouseOverArrow = X > FButton->GetClientWidth() - arrow;
        shared.State.MouseOverFace = !shared.State.MouseOverArrow;
        if (overFace != shared.State.MouseOverFace) FMarks->Changed("MouseMove", pcLayout);
    });
}

bool TClPushButtonCore::PressGoesOn(int X, int Y) {
    WideString href;
    // A press on a link starts nothing; MouseUp fires the link event when the button is released
    // over one.
    if (LinkAt(TPoint{X, Y}, href)) return false;
    // Forgets which part the last press hit. MouseDown sets it again if this one is on the arrow,
    // and without the reset a later face click would be taken for an arrow click already done.
    Set(KELVOR_PART(State.MenuState), ebsUp, "MouseDown", pcNone);
    const TWinControl* parent = FButton->GetParent();
    return !FButton->ComponentState().Contains(csDesigning) &&
           !(parent != nullptr && parent->ComponentState().Contains(csDesigning));
}

void TClPushButtonCore::MouseUp(TMouseButton Button, int X, int Y) {
    WideString href;
    // Asked before Tracking, because the press on a link did not start any.
    if (LinkAt(TPoint{X, Y}, href)) {
        FHost->TriggerLinkClickEvent(href);
        return;
    }
    // A release without a tracked press, such as one whose press began elsewhere, clicks nothing.
    if (!State().Tracking || Button != mbLeft) return;
    FMarks->Mutate("MouseUp", pcNone, [&](TClPushButtonShared& shared) {
        // Cleared first, because IntMouseLeave below gives the normal images back only when no
        // press is being tracked.
        shared.State.Tracking = false;
        bool inside = Inside(X, Y);
        const bool onArrow = shared.Options.UseArrow && InArrowPressZone(X);
        // One press, one click, of the part pressed: a press on the arrow part clicked it already, so its
        // release clicks nothing wherever it is; a press on the face clicks the face when it is released
        // anywhere inside, over the arrow part too.
        const bool arrowClicked = shared.State.MenuState == ebsArrDown;
        if (shared.Options.GroupIndex != 0) {
            if (inside && !arrowClicked) {
                ToggleGroupDown("MouseUp");
            } else {
                // The face a press held down comes up (also when no move took it up before the release).
                shared.State.State = RestState();
                FMarks->Changed("MouseUp", pcLayout);
            }
        } else {
            // A switch released outside stays as it was (no click, so no change either).
            if (shared.Options.IsSwitch && inside && !(onArrow && arrowClicked)) {
                if (shared.State.MenuState == ebsArrDown) {
                    shared.State.State = ebsUp;
                    Play(shared.Options.Sounds.Up);
                } else {
                    // The flip comes before the click: a switch that was up gets Down true, look
                    // ebsDown and the Down sound, and the handler then reads the new value.
                    shared.State.Down = !shared.State.Down;
                    shared.State.State = shared.State.Down ? ebsDown : ebsUp;
                    Play(shared.State.Down ? shared.Options.Sounds.Down : shared.Options.Sounds.Up);
                }
            } else if (onArrow && shared.State.MenuOpen) {
                // A release over the arrow while the menu counts as open belongs to the menu and
                // does not click the face.
                inside = false;
            } else {
                shared.State.State = RestState();
                Play(shared.Options.Sounds.Up);
            }
            shared.State.MouseOverFace = Types::PtInRect(FButton->GetClientRect(), TPoint{X, Y});
            if (!shared.State.MouseOverFace) IntMouseLeave();
            if (shared.State.State == RestState() || shared.State.State == ebsDisabled)
                FMarks->Changed("MouseUp", pcLayout);
        }
        // The click comes last. Its handler may read the state, and DropMenu may set the pressed
        // look for an open menu, which the steps above would undo if they ran later.
        if (inside && !arrowClicked) FHost->AClick(false);
    });
}

bool TClPushButtonCore::SelectImages() {
    if (!ImageListsInUse()) return false;
    return FMarks->Mutate("SelectImages", pcNone, [&](TClPushButtonShared& shared) {
        // The normal list is the fallback. The disabled list replaces it on a disabled button and
        // the hot list under the mouse, each only if assigned.
        TCustomImageList* list = shared.Links.Images;
        if (!FButton->GetEnabled() && shared.Links.DisabledImages != nullptr)
            list = shared.Links.DisabledImages;
        else if (FButton->GetEnabled() && shared.State.MouseOverFace && shared.Links.HotImages != nullptr)
            list = shared.Links.HotImages;
        // The result tells callers whether the pictures really changed, and so whether a new
        // layout is worth asking for.
        if (FGlyph->GetImageList() == list) return false;
        FGlyph->SetImageList(list);
        return true;
    });
}

void TClPushButtonCore::IntMouseEnter() {
    if (!FButton->GetEnabled()) return;
    FMarks->Mutate("CMMouseEnter", pcNone, [&](TClPushButtonShared& shared) {
        // An old-styled face without a theme is the one case that is not redrawn for the mouse
        // alone; exchanging the image list below still forces it.
        bool repaint = !(shared.Options.OldStyled && !FHost->ButtonThemed());
        if (shared.Options.UseArrow) {
            TPoint p;
            // The enter message brings no position, so the cursor is asked which part it came in
            // over.
            Windows::GetCursorPos(p);
            p = FButton->ScreenToClient(p);
            shared.State.MouseOverArrow = p.X > FButton->GetClientWidth() - FHost->GetArrowSize();
            shared.State.MouseOverFace = !shared.State.MouseOverArrow;
        } else {
            shared.State.MouseOverFace = true;
        }
        if (ImageListsInUse()) {
            TCustomImageList* list =
                shared.Links.HotImages != nullptr ? shared.Links.HotImages : shared.Links.Images;
            if (FGlyph->GetImageList() != list) {
                FGlyph->SetImageList(list);
                repaint = true;
            }
        }
        if (repaint) FMarks->Changed("CMMouseEnter", pcLayout);
    });
}

void TClPushButtonCore::IntMouseLeave() {
    FMarks->Mutate("CMMouseLeave", pcNone, [&](TClPushButtonShared& shared) {
        bool repaint = !(shared.Options.OldStyled && !FHost->ButtonThemed());
        // While a press is tracked the hot list stays, even when the pointer is dragged out.
        // MouseUp ends the tracking and calls this method again if the release was outside.
        if (FButton->GetEnabled() && !shared.State.Tracking && ImageListsInUse() &&
            shared.Links.HotImages != nullptr && FGlyph->GetImageList() != shared.Links.Images) {
            FGlyph->SetImageList(shared.Links.Images);
            repaint = true;
        }
        // Whichever part was hot has to lose that look, on an old-styled face too.
        if (shared.State.MouseOverFace || shared.State.MouseOverArrow) repaint = true;
        shared.State.MouseOverFace = false;
        shared.State.MouseOverArrow = false;
        if (repaint) FMarks->Changed("CMMouseLeave", pcLayout);
    });
}

void TClPushButtonCore::UpdateTracking() {
    if (!FButton->GetEnabled()) Set(KELVOR_PART(State.MouseOverFace), false, "UpdateTracking", pcNone);
    // Only a flat button goes on to look for the cursor, since its frame comes and goes with the
    // mouse.
    if (!Options().Flat || !FButton->GetEnabled()) return;
    TPoint p;
    Windows::GetCursorPos(p);
    // A button enabled under a resting pointer gets no mouse message, so enter or leave is sent
    // here by where the cursor is now.
    if (Controls::FindDragTarget(p, true) != FButton)
        FButton->Perform(CM_MOUSELEAVE, 0, 0);
    else
        FButton->Perform(CM_MOUSEENTER, 0, 0);
}

// ----- Pull-down menu --------------------------------------------------------------------------------

TPoint TClPushButtonCore::PullDownPoint(TPopupPlace Place, TPoint Corner, int Width, int Height,
                                        int ItemCount, bool Graphic) {
    TPoint p;
    // With the button's corner at 200, 300 and a size of 80 by 25, ppDown gives 199, 325 and
    // ppRight gives 280, 299. For ppTop with 5 items, a row height of 20 and an edge of 2, the
    // menu starts at 199, 198, or at 199, 200 for a graphic button.
    switch (Place) {
    case ppDown:
        p = TPoint{Corner.X - 1, Corner.Y + Height};
        break;
    case ppRight:
        p = TPoint{Corner.X + Width, Corner.Y - 1};
        break;
    case ppTop:
        // Each item is as high as a menu bar row: the menu ends just above the button.
        p = TPoint{Corner.X - 1, Corner.Y - Windows::GetSystemMetrics(SM_CYMENU) * ItemCount -
                                     (Graphic ? 0 : Windows::GetSystemMetrics(SM_CXEDGE))};
        break;
    }
    // Only the graphic button's point is held to coordinates of 0 and above.
    if (Graphic) p = TPoint{std::max(p.X, 0), std::max(p.Y, 0)};
    return p;
}

int TClPushButtonCore::MenuItemCount(TPopupMenu* Menu) {
    // A TClPopupMenu is asked through its own type, so its own GetItems answers. A null menu
    // counts 0 items.
    if (auto* cl = dynamic_cast<TClPopupMenu*>(Menu)) return cl->GetItems()->GetCount();
    return Menu != nullptr ? Menu->GetItems()->GetCount() : 0;
}

HMENU TClPushButtonCore::GetMenuHandle(TPopupMenu* Menu) {
    if (auto* cl = dynamic_cast<TClPopupMenu*>(Menu)) {
        // The handle is rebuilt before it is fetched, so it holds the items as they are now.
        // Unlike MenuItemCount, this needs a menu that is not null, which DropMenu has checked.
        cl->GetItems()->RebuildHandle();
        return cl->GetHandle();
    }
    Menu->GetItems()->RebuildHandle();
    return Menu->GetHandle();
}

UINT TClPushButtonCore::MenuCancelMsg() {
    // Windows gives the same number for the same text, so registering once per process is enough
    // and every button shares the message.
    static const UINT message = Windows::RegisterWindowMessage("Cl - Cancel pulldown menu");
    return message;
}

void TClPushButtonCore::DropMenu(bool IsArrow, HWND Owner, bool Graphic) {
    TPopupMenu* menu = Links().PullDownMenu;
    // With an arrow part only the arrow opens the menu; without one a click on the face does.
    if (menu == nullptr || Options().DisableAutoPopup || (!IsArrow && Options().UseArrow)) return;
    FMarks->Mutate("DropMenu", pcNone, [&](TClPushButtonShared& shared) {
        menu->SetPopupComponent(FButton);
        menu->SetAutoPopup(true);
        const TPoint corner = FButton->ClientToScreen(TPoint{0, 0});
        const TPoint at = PullDownPoint(shared.Options.PopupPlace, corner, FButton->GetWidth(),
                                        FButton->GetHeight(), MenuItemCount(menu), Graphic);
        if (!shared.Options.UseArrow) {
            // The face stays pressed while the menu is open.
            shared.State.State = ebsDown;
            shared.State.MenuState = ebsDown;
            FMarks->Changed("DropMenu", pcLayout);
        }
        // Stays set after the menu closes, until the posted cancel message reaches MenuCancel. A
        // release that arrives in between can therefore still tell that the menu was open.
        shared.State.MenuOpen = true;
        // Runs before GetMenuHandle rebuilds the handle, so items the handler adds or removes are
        // right in the menu that opens.
        if (menu->GetOnPopup()) menu->GetOnPopup()(menu);
        // Returns only when the menu has closed. The owner window gets the menu's messages
        // meanwhile, which is how they come to ForwardMenuMessage and ExitMenuLoop.
        Windows::TrackPopupMenu(GetMenuHandle(menu), TPM_RIGHTBUTTON, at.X, at.Y, 0, Owner, nullptr);
        shared.State.State = ebsUp;
    });
}

void TClPushButtonCore::MenuCancel() {
    FMarks->Mutate("MenuCancel", pcNone, [&](TClPushButtonShared& shared) {
        // A press that closed the menu over the arrow part and reached the button came before this message
        // (it was queued first); any later press is the user's next one and opens the menu again.
        shared.State.MenuClosedOnArrow = false;
        // Takes back what DropMenu and ExitMenuLoop left set, without a sound or a click, and
        // brings the face up.
        shared.State.MenuOpen = false;
        shared.State.Tracking = false;
        shared.State.MouseOverFace = false;
        shared.State.MouseOverArrow = false;
        shared.State.State = ebsUp;
        FMarks->Changed("MenuCancel", pcLayout);
    });
}

bool TClPushButtonCore::ForwardMenuMessage(TMessage& Message) {
    switch (Message.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HELP:
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
        break;
    default:
        return false;
    }
    TPopupMenu* menu = Links().PullDownMenu;
    // False leaves the message to the button's normal handling, as does a button without a parent
    // form below.
    if (menu == nullptr) return false;
    // An ordinary menu's items are served by the popup list window, those of a TClPopupMenu by the
    // parent form.
    HWND target = Menus::PopupListWindow();
    if (dynamic_cast<TClPopupMenu*>(menu) != nullptr) {
        TCustomForm* form = Forms::GetParentForm(FButton);
        if (form == nullptr) return false;
        target = form->GetHandle();
    }
    // The answer has to go back to Windows: WM_MENUCHAR, for one, tells through its result what
    // the menu should do.
    Message.Result = Windows::SendMessage(target, Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TClPushButtonCore::ExitMenuLoop(TMessage& Message, HWND CancelTo) {
    FMarks->Mutate("ExitMenuLoop", pcNone, [&](TClPushButtonShared& shared) {
        shared.State.Tracking = true;
        // Posted rather than sent, so that a mouse press already waiting in the queue is handled
        // before the menu state is cleared.
        Windows::PostMessage(CancelTo, MenuCancelMsg(), 0, 0);
        TPoint p;
        Windows::GetCursorPos(p);
        p = FButton->ScreenToClient(p);
        const int w = FButton->GetClientWidth();
        // Goes by the cursor alone, however the menu was closed. Escape with the pointer resting
        // on the arrow sets the mark too, and MenuCancel clears it again.
        if (p.X >= w - FHost->GetArrowSize() && p.X <= w && p.Y >= 0 && p.Y <= FButton->GetClientHeight())
            shared.State.MenuClosedOnArrow = true;
        // The popup list window hears of the loop's end as well, and its answer becomes the
        // button's.
        Message.Result =
            Windows::SendMessage(Menus::PopupListWindow(), Message.Msg, Message.WParam, Message.LParam);
    });
}

namespace Clpopbtn {

TClShadowColors ShadowsFromColor(TColor Color) {
    const int32_t hls = Clvclutils::RGBtoHLS(Color);
    // Hue, lightness and saturation come packed in one byte each, from the lowest up. Only the
    // lightness changes: 120 gives 160 for the highlight, 80 for the shadow and 60 for the dark
    // shadow. A lightness of 210 would give 280 and is held at 239, which keeps it from running
    // into the saturation byte.
    const int32_t h = hls & 0xFF;
    const int32_t l = (hls >> 8) & 0xFF;
    const int32_t s = (hls >> 16) & 0xFF;
    auto at = [&](int32_t L) { return Clvclutils::HLStoRGB(h + std::min(239, L) * 256 + s * 65536); };
    return TClShadowColors{at(l + l / 3), at(l - l / 3), at(l - l / 2)};
}

TPartChange ShadowChange(const TClPushButtonOptions& Options) {
    // The custom shadow colours show only while they are in use; otherwise a new value is stored
    // without a layout.
    return Options.ShadowsUseCustom ? pcLayout : pcNone;
}

} // namespace Clpopbtn

// ---------------------------------------------------------------------------------------------------
// The HTML caption

void TClPushButtonCore::NewRender() {
    // Replaces any earlier renderer together with what it had worked out from the old settings.
    FRender = std::make_unique<TClHTMLRender>();
    // The program is asked while the caption is laid out; the paint draws the pictures it gave then.
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        FHost->TriggerImageNeededEvent(Sender, Src, Image);
    });
}

bool TClPushButtonCore::SetIsHTML(bool Value) {
    // The same value again changes nothing and keeps the renderer. Switching off drops it, and
    // LinkAt then finds no links.
    if (!Set(KELVOR_PART(Options.IsHTML), Value, "SetIsHTML")) return false;
    if (Value)
        NewRender();
    else
        FRender.reset();
    return true;
}

void TClPushButtonCore::SetLinkColor(TColor Value) {
    // A new colour needs a fresh renderer only for an HTML caption; a plain caption just keeps the
    // value for later.
    if (Set(KELVOR_PART(Options.LinkColor), Value, "SetLinkColor", Options().IsHTML ? pcLayout : pcNone) &&
        Options().IsHTML)
        NewRender();
}

void TClPushButtonCore::SetLinkStyle(TFontStyles Value) {
    // Handled as the link colour is: stored in any case, with a new layout and renderer only while
    // the caption is HTML.
    if (Set(KELVOR_PART(Options.LinkStyle), Value, "SetLinkStyle", Options().IsHTML ? pcLayout : pcNone) &&
        Options().IsHTML)
        NewRender();
}
