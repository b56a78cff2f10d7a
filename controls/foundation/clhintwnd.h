// The control library's hint window: a hint window that shows a Unicode text, plain (optionally word
// wrapped) or as the library's HTML subset, with pictures asked of the owner and clickable links; and
// the reader of the packed Unicode hint by which the library's controls carry a Unicode hint in the
// framework's ANSI Hint property.
//
// A control that shows a hint sets the window's Font (with its colour and charset), IsHTML and Color,
// then measures and shows the text:
//
//     TRect r = Hint->CalcHintRectW(MaxWidth, Text, nullptr);
//     Types::OffsetRect(r, CursorPos.X, CursorPos.Y + 20);
//     Hint->ActivateHintW(r, Text);
//     ...
//     Hint->ReleaseHandle(); Hint->Hide();
#pragma once

#include "controls/foundation/htmlrender.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/forms.h"

#include <memory>

// What the published properties choose.
struct TClHintWindowOptions {
    bool WordWrap = false;
    WideString WideCaption;
    bool IsHTML = false;
    bool operator==(const TClHintWindowOptions&) const = default;
};

// What an HTML caption is laid out from: the text and the defaults of the hint's font and colour.
struct TClHintWindowText {
    WideString Text;
    TColor Color = clBlack;
    TColor BgColor = clBlack;
    TFontCharset Charset = 0;
    TFontStyles Style;
    int32_t Height = 0;
    AnsiString FontName;
    bool operator==(const TClHintWindowText&) const = default;
};

// What the renderer holds prepared for the paint of an HTML hint (not Prepared while the hint is plain,
// the caption was refused or the renderer measured another text), with the pictures the owner gave for
// it.
struct TClHintWindowLayout {
    bool Prepared = false;
    TClHintWindowText From;
    bool operator==(const TClHintWindowLayout&) const = default;
};

struct TClHintWindowEvents {
    TEventSlot<TClHTMLImageNeededEvent> OnImageNeeded;
    TEventSlot<TClHTMLLinkClickEvent> OnLinkClick;
    bool operator==(const TClHintWindowEvents&) const = default;
};

using TClHintWindowParts =
    TControlParts<TClHintWindowOptions, TNoPart, TClHintWindowLayout, TClHintWindowEvents>;

class TClHintWindow : public THintWindow {
    KELVOR_MESSAGES(TClHintWindow, THintWindow)
    KELVOR_PUBLISHED(TClHintWindow)

public:
    explicit TClHintWindow(TComponent* AOwner);
    ~TClHintWindow() override;
    AnsiString ClassName() const override { return "TClHintWindow"; }

    // The window's own Font (the control's Font: setting it copies the font given) is the hint's font.
    // Plain text wraps at the measuring width; setting it resizes the window for the text at once.
    bool GetWordWrap() const { return FParts.Options().WordWrap; }
    void SetWordWrap(bool Value);
    const WideString& GetWideCaption() const { return FParts.Options().WideCaption; }
    void SetWideCaption(const WideString& Value);
    bool GetIsHTML() const { return FParts.Options().IsHTML; }
    void SetIsHTML(bool Value);
    TClHTMLRender* GetRender() const { return FRender.get(); }
    const TClHintWindowParts& GetParts() const { return FParts; }

    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FParts.Events().OnImageNeeded.Get(); }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageNeeded), std::move(Value), "SetOnImageNeeded");
    }
    const TClHTMLLinkClickEvent& GetOnLinkClick() const { return FParts.Events().OnLinkClick.Get(); }
    void SetOnLinkClick(TClHTMLLinkClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnLinkClick), std::move(Value), "SetOnLinkClick");
    }

    // The rectangle (0, 0, width + 6, height + 2) that Text needs in the hint's font: plain text word
    // wrapped within MaxWidth when WordWrap is on; HTML text (IsHTML) at its own size whatever MaxWidth
    // is. A text that is not valid HTML raises the renderer's exception. Measuring takes the renderer: the
    // caption is prepared again by the next layout step.
    TRect CalcHintRectW(int MaxWidth, const WideString& Text, void* Data);
    TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* Data) override;
    // Shows Text in the screen rectangle Rect (4 pixels taller), moved back onto the desktop where it
    // would pass its right or bottom edge or lie left of it, top-most and without taking the activation.
    virtual void ActivateHintW(TRect Rect, const WideString& Text);
    // The framework's form: the hint (a packed Unicode hint too) is shown through ActivateHintW.
    void ActivateHint(TRect Rect, const AnsiString& AHint) override;

    virtual void TriggerLinkClickEvent(const TClFString& HRef);
    virtual void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image);

    // The layout step: an HTML caption is parsed and laid out for the paint (its pictures asked of the
    // owner) when it, the font or the colour changed or the renderer measured another text.
    void EnsureLayout();

protected:
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMTextChanged(TMessage& Message);
    // A hint lets the mouse through to what lies under it, except over a link of an HTML hint, which
    // takes the click.
    void WMNCHitTest(TWMNCHitTest& Message);

private:
    // The renderer's defaults from the hint's font and the window's colour.
    void SetRendererDefaults();
    // What an HTML caption is laid out from now.
    TClHintWindowText LayoutWanted();
    // Parses and lays Text out in the renderer (the owner asked for its pictures, which the layout keeps).
    TClHintWindowLayout& Prepare(const WideString& Text);
    // Width and height for the current text, unless a hint is being placed.
    void FitToCaption();
    // The target of the link under a client point of an HTML hint; false when there is none.
    bool LinkAt(int X, int Y, WideString& HRef);

    TClHintWindowParts FParts{this};
    std::unique_ptr<TClHTMLRender> FRender;
};

namespace Clhintwnd {

// The Unicode text of a hint: a packed hint (the ANSI text, a NUL, the UTF-16 text low byte first and
// the bytes 00 00 FE FF) gives its UTF-16 text, any other hint its ANSI text converted.
WideString GetUnicodeHint(const AnsiString& Hint);

} // namespace Clhintwnd
