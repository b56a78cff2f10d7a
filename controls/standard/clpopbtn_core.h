// What the library's push buttons share: the popup button (a window) and its graphic twin (no window)
// have the same published settings, the same states and the same rules for them: a switch or a group of
// exclusive buttons that stay down, sounds of a sound map, hot tracking with image lists, the press,
// move and release of the mouse over a face and a separate arrow part, and the pull-down menu.
//
// A button owns one TClPushButtonCore and is its host. The button holds its fields in its parts
// (controlparts.h), among them the settings both buttons share (Options.Push), the components they refer
// to (Options.Links), their state (State.Push) and the face's layout; the core works on those through
// the button's parts (a change is marked, scheduled and shown as the button's), runs the rules, and asks
// the host only for what differs between the two (the arrow's width, the click, the visual style).
//
//     struct TMyOptions { TClPushButtonOptions Push; TClPushButtonLinks Links; ... };
//     struct TMyState { TClPushButtonState Push; ... };
//     using TMyParts = TControlParts<TMyOptions, TMyState, TClPushButtonLayout, TClPushButtonEvents>;
//     class TMyButton : public TGraphicControl, public TClPushButtonHost {
//         TMyParts FParts{this};
//         TClPushButtonCore FCore{this, this, FParts};
//         void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
//             TGraphicControl::MouseDown(B, S, X, Y);
//             FCore.MouseDown(B, X, Y);
//         }
//         int32_t GetArrowSize() override { return 13; }
//         void AClick(bool IsArrow) override { ...; FCore.DropMenu(IsArrow, Owner, false); }
//     };
//
// Window thread only.
#pragma once

#include "controls/foundation/htmlrender.h"
#include "controls/standard/clbtnctl.h"
#include "controls/standard/clpopbtn.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"
#include "platform/gui/menus.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class TClSoundMap;
class TCustomClImageForm;

// Where the pull-down menu opens: below the button, at its right, or above it.
enum TPopupPlace : uint8_t { ppDown, ppRight, ppTop };
const TTypeInfo* TypeInfo(const TPopupPlace*);

// The sound map's events a button plays.
struct TClButtonSounds {
    AnsiString Down;
    AnsiString Up;
    AnsiString Click;
    AnsiString ArrowClick;
    bool operator==(const TClButtonSounds&) const = default;
};

// The published settings both buttons have.
struct TClPushButtonOptions {
    // Picture and caption.
    TAlignment Alignment = taCenter;
    TButtonLayout Layout = blGlyphLeft;
    int32_t Margin = -1;
    int32_t Spacing = 4;
    uint8_t RequestedNumGlyphs = 0; // NumGlyphs as streamed, applied at Loaded
    bool ShowGlyph = true;
    bool ShowText = true;
    bool AdjustSpaceForGlyph = true;
    bool UseIcon = false;
    bool UseImageList = false;
    bool ImageIsAlphaBlended = false;
    bool IsHTML = false;
    TColor LinkColor = clBlue;
    TFontStyles LinkStyle{fsUnderline};
    bool ChangeDisabledText = true;
    // Frame.
    bool Flat = false;
    bool OldStyled = false;
    bool ThinFrame = false;
    bool ShowBorder = true;
    bool UseArrow = false;
    bool BackgroundDrawBorder = false;
    bool ShadowsUseCustom = false;
    bool ShadowFollowsColor = true;
    TColor ShadowBtnHighlight = TColor(0);
    TColor ShadowBtnShadow = TColor(0);
    TColor ShadowBtnDkShadow = TColor(0);
    // Behaviour.
    int32_t GroupIndex = 0;
    bool AllowAllUp = false;
    bool IsSwitch = false;
    bool Cancel = false;
    TModalResult ModalResult = mrNone;
    bool DisableAutoPopup = false;
    TPopupPlace PopupPlace = ppDown;
    TClButtonSounds Sounds;
    bool operator==(const TClPushButtonOptions&) const = default;
};

// The components a button refers to; each is cleared when it goes (free notification).
struct TClPushButtonLinks {
    TCustomImageList* Images = nullptr;
    TCustomImageList* HotImages = nullptr;
    TCustomImageList* DownImages = nullptr;
    TCustomImageList* DisabledImages = nullptr;
    TPopupMenu* PullDownMenu = nullptr;
    TPopupMenu* LinkPopupMenu = nullptr;
    TClSoundMap* SoundMap = nullptr;
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClPushButtonLinks&) const = default;
};

// The state the input drives and the paint reads.
struct TClPushButtonState {
    bool Down = false;                // Down: a switch or group button that stays down
    TClButtonState State = ebsUp;     // the look being painted
    TClButtonState MenuState = ebsUp; // ebsDown / ebsArrDown while a menu dropped from face / arrow
    bool MenuOpen = false;
    bool MenuClosedOnArrow = false; // the menu closed with the mouse over the arrow part (until its
                                    // cancel message)
    bool Tracking = false;          // the left button went down on the button and has not come up
    bool MouseOverArrow = false;
    bool MouseOverFace = false;    // over the button (over the face part when the arrow shows)
    bool ClicksSuppressed = false; // an action link is changing Down
    bool MultiLine = false;        // the caption holds CR LF and HTML is off
    bool operator==(const TClPushButtonState&) const = default;
};

// The events both buttons raise.
struct TClPushButtonEvents {
    TEventSlot<TNotifyEvent> OnArrowClick;
    TEventSlot<TClHTMLImageNeededEvent> OnImageNeeded;
    TEventSlot<TClHTMLLinkClickEvent> OnLinkClick;
    bool operator==(const TClPushButtonEvents&) const = default;
};

class TClPushButtonCore;

// What a face's classic frame is drawn from besides the core's settings and state.
struct TClFrameLook {
    TClButtonState Look = ebsUp;  // the state painted (ebsDisabled while the button or its parent is)
    TColor Color = clBtnFace;     // the button's colour
    TColor FontColor = clBtnText; // the arrow's colour
    bool Focused = false;
    bool Designing = false;
    bool MoneyFlat = false;
    TColor MoneyFlatActiveColor = TColor(0);
    TColor MoneyFlatInactiveColor = TColor(0);
    TColor MoneyFlatDownColor = TColor(0);
    bool BackgroundEmpty = true; // no Background bitmap
    bool DefaultFrame = false;   // Default with DrawDefaultFrame: the arrow part loses a pixel top and bottom
    // The graphic button's rules: being designed shows no frame of a face that is not flat, the money-flat
    // frame takes a pixel off the face on every side, and the arrow's deep frame ignores the mouse.
    bool Graphic = false;
};

// What a button lays its face out from in a look: the face's fields for the glyph engine, the rectangle
// its frame is drawn in (the client less the default frame) and whether the down list draws. A layout
// made from an equal request (and not marked stale since) is still good.
struct TClFaceRequest {
    TClButtonFace Face;
    TRect Frame;
    bool DownList = false;
    bool operator==(const TClFaceRequest&) const = default;
};

// The face as the layout step measured it: what paint draws and the link hit test hits.
struct TClPushButtonLayout {
    TClFaceRequest Request;
    TRect Arrow;     // the arrow part over the frame's full height (empty without one)
    TPoint GlyphPos; // the picture's top-left corner
    TRect Caption;   // the caption's rectangle
    TRect Focus;     // the focus rectangle inside the face part
    // The glyph engine's shrunk picture size the layout left (paint draws the picture at it).
    bool Scaled = false;
    TPoint ScaledSize;
    bool operator==(const TClPushButtonLayout&) const = default;
};

// What differs between the buttons that own a core.
class TClPushButtonHost {
public:
    // What the face of Look is laid out from (no measuring).
    virtual TClFaceRequest LayoutRequest(TClButtonState Look) = 0;
    // The canvas the face is measured on, its font the button's; null while there is none (no window or
    // no parent yet).
    virtual TCanvas* LayoutCanvas() = 0;
    // The width of the arrow part (13 without a visual style).
    virtual int32_t GetArrowSize() = 0;
    // The click of the face (false) or of the arrow part (true), with its menu.
    virtual void AClick(bool IsArrow) = 0;
    // Whether the button draws with the visual style now.
    virtual bool ButtonThemed() = 0;
    // The host's core (a button of the same group reads another's Down and AllowAllUp).
    virtual TClPushButtonCore& ButtonCore() = 0;
    // The button's UseImageList setter: the first image list switches it on, removing the list off.
    virtual void SetUseImageList(bool Value) = 0;
    // A link of the HTML caption was clicked.
    virtual void TriggerLinkClickEvent(const TClFString& HRef) = 0;
    // The HTML caption asks for the picture of Src (Image starts null; null: none).
    virtual void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image) = 0;

protected:
    ~TClPushButtonHost() = default;
};

// The fields of the button's parts that the core works on, writable: what a change of the core is handed
// inside the button's marked change (TClPushButtonMarks::Mutate), for the length of that change.
struct TClPushButtonShared {
    TClPushButtonOptions& Options;
    TClPushButtonLinks& Links;
    TClPushButtonState& State;
};
// The same fields as they are read.
struct TClPushButtonSharedView {
    const TClPushButtonOptions& Options;
    const TClPushButtonLinks& Links;
    const TClPushButtonState& State;
};

// What the core asks of the parts of the button it works for: the shared fields and the face's layout
// read, a change of them marked, scheduled and shown as the button's, and the layout step's due flag and
// mark. The core keeps no reference into the parts: it reads them here each time and writes them only
// inside a change of the button's parts.
class TClPushButtonMarks {
public:
    virtual ~TClPushButtonMarks() = default;
    virtual const TClPushButtonOptions& Options() const = 0;
    virtual const TClPushButtonLinks& Links() const = 0;
    virtual const TClPushButtonState& State() const = 0;
    virtual const TClPushButtonLayout& Layout() const = 0;
    virtual void Changed(const char* What, TPartChange Change) = 0;
    // Runs Fn as one change of the button's parts named What (marked before it runs, the author of what
    // it does meanwhile), handing it the shared fields writable (TClPushButtonShared&) when it takes
    // them, then applies Change; the flag Fn returns, if any, is returned.
    template <typename TFn> auto Mutate(const char* What, TPartChange Change, TFn&& Fn) {
        auto run = [&](TClPushButtonShared& Shared) {
            if constexpr (std::is_invocable_v<TFn&, TClPushButtonShared&>)
                return Fn(Shared);
            else
                return Fn();
        };
        using TResult = decltype(run(std::declval<TClPushButtonShared&>()));
        static_assert(std::is_void_v<TResult> || std::is_same_v<TResult, bool>,
                      "a change of the core hands back nothing or a flag");
        if constexpr (std::is_void_v<TResult>) {
            Run(What, Change, run);
        } else {
            bool result = false;
            Run(What, Change, [&](TClPushButtonShared& Shared) { result = run(Shared); });
            return result;
        }
    }
    virtual bool LayoutDue() const = 0;
    virtual void ScheduleLayout() = 0;
    // The layout step begins (marked "layout"): the face's layout, for the step to write.
    virtual TClPushButtonLayout& LayingOut() = 0;

protected:
    virtual void Run(const char* What, TPartChange Change,
                     const std::function<void(TClPushButtonShared&)>& Fn) = 0;
};

class TClPushButtonCore {
public:
    // The core of Button, working on the shared fields in Parts (a TControlParts whose Options hold Push
    // and Links, whose State holds Push and whose Layout is a TClPushButtonLayout). It reads them through
    // the parts and writes them only through their routes: its own changes are changes of the button's
    // parts (Set, Mutate), named by the function that makes them, and Layout is written only in its
    // layout step.
    template <typename TParts>
    TClPushButtonCore(TControl* Button, TClPushButtonHost* Host, TParts& Parts)
        : TClPushButtonCore(Button, Host, std::make_unique<TMarksOf<TParts>>(Parts)) {}
    ~TClPushButtonCore();
    TClPushButtonCore(const TClPushButtonCore&) = delete;
    TClPushButtonCore& operator=(const TClPushButtonCore&) = delete;

    // The shared fields, read-only: they change through the button's setters and the core's rules.
    const TClPushButtonOptions& Options() const { return FMarks->Options(); }
    const TClPushButtonLinks& Links() const { return FMarks->Links(); }
    const TClPushButtonState& State() const { return FMarks->State(); }
    TClButtonGlyph* Glyph() const { return FGlyph.get(); }

    // --- Looks the paint and the rules read ---
    // Shown pressed: a down switch, or the state ebsDown or ebsExclusive.
    bool Pressed() const;
    // The mouse is over the face or the arrow part.
    bool Hot() const { return State().MouseOverFace || State().MouseOverArrow; }
    bool ImageListsInUse() const { return Options().UseImageList && Links().Images != nullptr; }
    // The arrow part's width when it shows, else 0.
    int32_t ArrowWidth() const;

    // The look painted: disabled while the button or its parent is, else the state.
    TClButtonState LookState() const;

    // --- The layout step (clpopbtn_core_paint.cpp) ---
    // Brings the face's layout up to date for the look painted now and answers it: measured again on the
    // host's layout canvas (the picture's image for the look built with it) when it was marked stale or
    // the request changed. The platform's step before a paint (the button's LayOutUpdateArea) and the
    // link hit test call it, so that paint and hit test read one layout. Without a canvas (no window
    // yet) nothing is measured: the answer has an empty caption and the layout stays due.
    const TClPushButtonLayout& EnsureLayout();
    // The layout as the last step left it.
    const TClPushButtonLayout& Layout() const { return FMarks->Layout(); }
    // Whether a change (of the settings, size, font, caption or picture) left the layout to be made again.
    bool LayoutStale() const { return FMarks->LayoutDue(); }

    // --- Painting pieces (clpopbtn_core_paint.cpp) ---
    // Shown pressed in the look painted: a down switch, or ebsDown or ebsExclusive.
    bool PressedIn(TClButtonState Look) const;
    // The money-flat frame's colour: the down colour when pressed, the active one when hot, else the
    // inactive one.
    TColor MoneyFlatColor(const TClFrameLook& L) const;
    // The frame look both buttons paint from: Look, the button's colours and money-flat settings (Button),
    // focus, design time and whether a Background bitmap is set. The owner adds its own rules.
    TClFrameLook FrameLook(TClButtonState Look, const TClButtonControlOptions& Button, bool Focused,
                           bool BackgroundEmpty) const;
    // The face frame and the arrow part of a face without the visual style, in the layout's frame and
    // arrow rectangles.
    void PaintClassicFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout, const TClFrameLook& L) const;
    // The face's shared fields for the look painted, in R (the client less the default frame): the
    // content rectangle (less the space kept around the picture), the pressed-in offset, layout, states
    // and switches. The owner fills caption, colours, theme, accelerators and renderer.
    void FillFace(TClButtonFace& Face, TRect R, TClButtonState Look) const;
    // Draws the face's picture and caption where the layout placed them; with the request's DownList the
    // picture is drawn from the down images.
    void DrawFace(TCanvas* Canvas, const TClPushButtonLayout& Layout) const;
    // The HTML caption's defaults from the button's font and link settings.
    void SetHTMLDefaults(TClHTMLRender* Render, TFont* Font) const;

    // --- Setters both buttons share (their own setters of these names forward here) ---
    // Flat clears OldStyled; OldStyled is refused while Flat is set.
    void SetFlat(bool Value);
    void SetOldStyled(bool Value);
    // ThinFrame clears OldStyled. Focused: the button has the focus (a raised face under the mouse or
    // focused shows the thin frame).
    void SetThinFrame(bool Value, bool Focused);
    // A new group or AllowAllUp is told to the other buttons of the group.
    void SetGroupIndex(int32_t Value);
    void SetAllowAllUp(bool Value);
    void SetGlyph(TBitmap* Value);
    // At most 4; while the form loads the value waits for Loaded.
    void SetNumGlyphs(TNumGlyphs Value);
    void SetIcon(TIcon* Value);
    void SetUseIcon(bool Value);
    void SetImageIndex(int32_t Value);
    // While the form loads the glyph engine's switch waits for Loaded.
    void SetUseImageList(bool Value);
    // Images := Value, its changes watched; the glyph engine draws from it. A first list switches the
    // host's UseImageList on (not while loading); removing it switches it off.
    void SetImages(TCustomImageList* Value);
    // The lists of the hot, down and disabled looks: each repaints only where it shows now.
    void SetHotImages(TCustomImageList* Value);
    void SetDownImages(TCustomImageList* Value);
    void SetDisabledImages(TCustomImageList* Value);
    // A menu clears DisableAutoPopup; none sets it.
    void SetPullDownMenu(TPopupMenu* Value);
    void SetLinkPopupMenu(TPopupMenu* Value);
    void SetSoundMap(TClSoundMap* Value);
    // At Loaded: the streamed UseImageList and NumGlyphs reach the glyph engine, and a streamed Down
    // takes effect through the group and switch rules.
    void Loaded();
    // CM_COLORCHANGED: the shadow colours follow the button's Color unless they are custom.
    void FollowColor(TColor Color);
    // The form that holds the button is being read.
    bool Loading() const;

    // --- The HTML caption ---
    // The caption's renderer, there while IsHTML.
    TClHTMLRender* Render() const { return FRender.get(); }
    // IsHTML := Value: the renderer comes with it and goes without it, and the button repaints. Answers
    // whether it changed.
    bool SetIsHTML(bool Value);
    // A new link look takes a new renderer.
    void SetLinkColor(TColor Value);
    void SetLinkStyle(TFontStyles Value);

    // --- Sounds ---
    // Plays the sound map's event Sound (nothing without a map or a name).
    void Play(const AnsiString& Sound) const;

    // --- Down, switches and groups ---
    // Down := Value by the switch and group rules: a plain button never stays down; a down group
    // button goes up only with AllowAllUp; going down releases the other buttons of the group.
    void SetDown(bool Value);
    // Tells the other buttons of the parent in the same group that this one is down.
    void UpdateExclusive();
    // CM_BUTTONPRESSED from Sender (a button of group Group): this button goes up when both are down,
    // and takes Sender's AllowAllUp.
    void ButtonPressed(int32_t Group, TControl* Sender);
    // At Loaded: a Down read from the stream takes effect through the rules.
    void ApplyStreamedDown();
    // The state a re-enabled button returns to.
    TClButtonState EnabledState() const;
    // The look of the button at rest, no press holding its face: a down switch ebsDown, a down group
    // button ebsExclusive, else ebsUp.
    TClButtonState RestState() const;
    // A click of a group button (a release on its face, Space or Enter, ButtonClick): Down toggles by the
    // group rules, and the face shows Down (exclusive) or rests up. What names the change.
    void ToggleGroupDown(const char* What);
    // CM_ENABLEDCHANGED: the glyph and image list follow, a disabled button drops its tracking (and
    // with DisabledState shows ebsDisabled), a re-enabled one returns to rest; the button repaints.
    void EnabledChanged(bool DisabledState);

    // --- Clicks ---
    // A click with visible feedback: the face shows pressed for 25 ms, then the button's Click (a
    // group button first toggles Down).
    void ButtonClick();

    // --- Mouse ---
    // The arrow zone of a press: the rightmost 11 (flat) or 15 pixels, both edges included.
    bool InArrowPressZone(int X) const;
    // A release or move point counts as inside (the bottom edge too).
    bool Inside(int X, int Y) const;
    // The HTML caption's link under the client point P, from the caption's rectangle Caption.
    static bool LinkAt(TClHTMLRender* Render, const TRect& Caption, TPoint P, WideString& HRef);
    // The HTML caption's link under the client point P, on the face as EnsureLayout lays it out.
    bool LinkAt(TPoint P, WideString& HRef);
    // Before the framework's handling of a press: false when the press goes no further, because it is on
    // a link of the HTML caption (the link acts on the release) or the button is being designed.
    bool PressGoesOn(int X, int Y);
    // The rules after the framework's own handling (its events) ran. A release over a link of the HTML
    // caption follows the link instead of clicking.
    void MouseDown(TMouseButton Button, int X, int Y);
    void MouseMove(int X, int Y);
    void MouseUp(TMouseButton Button, int X, int Y);
    // Hot tracking: the mouse came over the button or left it.
    void IntMouseEnter();
    void IntMouseLeave();
    // A flat button asks whether the mouse is still over it.
    void UpdateTracking();
    // The images the glyph engine draws from for the present state: DisabledImages while disabled,
    // HotImages while the mouse is over the face, else Images; answers whether the list changed.
    bool SelectImages();

    // --- Pull-down menu ---
    // Drops PullDownMenu for a click (when it is set, not disabled, and the click is on the arrow or
    // there is no arrow part), tracked modally for Owner. Graphic: the graphic button's placement.
    void DropMenu(bool IsArrow, HWND Owner, bool Graphic);
    // The cancel message after the menu loop: the button returns to rest, and the next press on the
    // arrow part opens the menu again.
    void MenuCancel();
    // WM_EXITMENULOOP: the button tracks again until the cancel message (posted to CancelTo) resets
    // it; a menu closed over the arrow part remembers so until then, so that a press which closed it and
    // is handed on to the button (queued before the cancel message) does not reopen it. (The layer's
    // menu loop takes the press that closes a menu itself; the rule holds either way.)
    void ExitMenuLoop(TMessage& Message, HWND CancelTo);
    // Passes a message of the tracked menu to the window that serves the menu; false for any other.
    bool ForwardMenuMessage(TMessage& Message);

    // The menu's top-left corner for Place from the button's screen corner (Corner) and size. The
    // graphic button's menu above takes no edge off and keeps the corner on the screen.
    static TPoint PullDownPoint(TPopupPlace Place, TPoint Corner, int Width, int Height, int ItemCount,
                                bool Graphic);
    static int MenuItemCount(TPopupMenu* Menu);
    // The menu's window menu, built by the menu itself (the library's menus draw their own items).
    static HMENU GetMenuHandle(TPopupMenu* Menu);
    // The registered message "Cl - Cancel pulldown menu".
    static UINT MenuCancelMsg();

private:
    template <typename TParts> class TMarksOf final : public TClPushButtonMarks {
    public:
        explicit TMarksOf(TParts& Parts) : FParts(Parts) {}
        const TClPushButtonOptions& Options() const override { return FParts.Options().Push; }
        const TClPushButtonLinks& Links() const override { return FParts.Options().Links; }
        const TClPushButtonState& State() const override { return FParts.State().Push; }
        const TClPushButtonLayout& Layout() const override { return FParts.Layout(); }
        void Changed(const char* What, TPartChange Change) override { FParts.Changed(What, Change); }
        bool LayoutDue() const override { return FParts.LayoutDue(); }
        void ScheduleLayout() override { FParts.ScheduleLayout(); }
        TClPushButtonLayout& LayingOut() override { return FParts.LayingOut(); }

    protected:
        void Run(const char* What, TPartChange Change,
                 const std::function<void(TClPushButtonShared&)>& Fn) override {
            FParts.Mutate(What, Change, [&](auto& p) {
                TClPushButtonShared shared{p.Options.Push, p.Options.Links, p.State.Push};
                Fn(shared);
            });
        }

    private:
        TParts& FParts;
    };
    TClPushButtonCore(TControl* Button, TClPushButtonHost* Host, std::unique_ptr<TClPushButtonMarks> Marks);
    // The parts' Set on a shared field, selected as a field of the shared fields
    // (Set(KELVOR_PART(Options.Flat), V, "SetFlat")): Field := Value unless it holds Value already, marked
    // and shown as Change asks (the button's invalidation by default); true when it changed. What names
    // the change in a report.
    template <typename TSelect, typename V>
    bool Set(TSelect&& Select, const V& Value, const char* What, TPartChange Change = pcLayout) {
        TClPushButtonSharedView now{Options(), Links(), State()};
        if (Select(now) == Value) return false;
        FMarks->Mutate(What, Change, [&](TClPushButtonShared& Shared) { Select(Shared) = Value; });
        return true;
    }

    // Exchanges the change link and free notification of one of the four image lists.
    void RelinkImages(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink& Link);
    // The glyph's picture changed: the button repaints unless an icon or an image list shows instead.
    void GlyphChanged();
    // A list changed: the button repaints when the list shows now.
    void ImagesChanged(TObject* Sender);
    // A renderer for the present link look (the old one goes).
    void NewRender();

    TControl* FButton;
    TClPushButtonHost* FHost;
    std::unique_ptr<TClPushButtonMarks> FMarks;
    std::unique_ptr<TClButtonGlyph> FGlyph;
    // The change links of Images, HotImages, DownImages and DisabledImages (each leaves its list when
    // it goes).
    TChangeLink FImagesLink;
    TChangeLink FHotImagesLink;
    TChangeLink FDownImagesLink;
    TChangeLink FDisabledImagesLink;
    std::unique_ptr<TClHTMLRender> FRender; // while IsHTML
};

namespace Clpopbtn {

// The three shadow colours a button colour gives: highlight, dark shadow and shadow at lightness
// L + L/3, L - L/2 and L - L/3 (at most 239), hue and saturation kept.
struct TClShadowColors {
    TColor Highlight;
    TColor Shadow;
    TColor DkShadow;
};
TClShadowColors ShadowsFromColor(TColor Color);
// How a change of a custom shadow colour shows: repainted while the custom shadows are used, else not at
// all.
TPartChange ShadowChange(const TClPushButtonOptions& Options);

} // namespace Clpopbtn
