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
#include "platform/gui/forms.h"

#include <memory>

class TClHintWindow : public THintWindow {
    KELVOR_MESSAGES(TClHintWindow, THintWindow)
    KELVOR_PUBLISHED(TClHintWindow)

public:
    explicit TClHintWindow(TComponent* AOwner);
    ~TClHintWindow() override;
    AnsiString ClassName() const override { return "TClHintWindow"; }

    // The window's own Font (the control's Font: setting it copies the font given) is the hint's font.
    // Plain text wraps at the measuring width; setting it resizes the window for the text at once.
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    const WideString& GetWideCaption() const { return FWideCaption; }
    void SetWideCaption(const WideString& Value);
    bool GetIsHTML() const { return FIsHTML; }
    void SetIsHTML(bool Value);
    TClHTMLRender* GetRender() const { return FRender.get(); }

    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FOnImageNeeded; }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) { FOnImageNeeded = std::move(Value); }
    const TClHTMLLinkClickEvent& GetOnLinkClick() const { return FOnLinkClick; }
    void SetOnLinkClick(TClHTMLLinkClickEvent Value) { FOnLinkClick = std::move(Value); }

    // The rectangle (0, 0, width + 6, height + 2) that Text needs in the hint's font: plain text word
    // wrapped within MaxWidth when WordWrap is on; HTML text (IsHTML) at its own size whatever MaxWidth
    // is. A text that is not valid HTML raises the renderer's exception.
    TRect CalcHintRectW(int MaxWidth, const WideString& Text, void* Data);
    TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* Data) override;
    // Shows Text in the screen rectangle Rect (4 pixels taller), moved back onto the desktop where it
    // would pass its right or bottom edge or lie left of it, top-most and without taking the activation.
    virtual void ActivateHintW(TRect Rect, const WideString& Text);
    // The framework's form: the hint (a packed Unicode hint too) is shown through ActivateHintW.
    void ActivateHint(TRect Rect, const AnsiString& AHint) override;

    virtual void TriggerLinkClickEvent(const TClFString& HRef);
    virtual void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMTextChanged(TMessage& Message);
    // A hint lets the mouse through to what lies under it, except over a link of an HTML hint, which
    // takes the click.
    void WMNCHitTest(TWMNCHitTest& Message);

private:
    // The renderer's defaults from the hint's font and the window's colour.
    void SetRendererDefaults(bool WithCharset);
    // Width and height for the current text, unless a hint is being placed.
    void FitToCaption();
    // The target of the link under a client point of an HTML hint; false when there is none.
    bool LinkAt(int X, int Y, WideString& HRef);

    std::unique_ptr<TClHTMLRender> FRender;
    bool FWordWrap = false;
    WideString FWideCaption;
    bool FIsHTML = false;
    TClHTMLImageNeededEvent FOnImageNeeded;
    TClHTMLLinkClickEvent FOnLinkClick;
};

namespace Clhintwnd {

// The Unicode text of a hint: a packed hint (the ANSI text, a NUL, the UTF-16 text low byte first and
// the bytes 00 00 FE FF) gives its UTF-16 text, any other hint its ANSI text converted.
WideString GetUnicodeHint(const AnsiString& Hint);

} // namespace Clhintwnd
