// Message boxes and message dialogs (forms of the layer) and the common dialogs (the window system's).
#include "platform/gui/dialogs.h"

#include "platform/gui/gdiguards.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <atomic>

using namespace Controls;
using namespace Forms;

KELVOR_ENUM_TYPEINFO(TOpenOption, "ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir",
                     "ofShowHelp", "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent",
                     "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt", "ofShareAware",
                     "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
                     "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
                     "ofDontAddToRecent", "ofForceShowHidden")

namespace {

// Layout of message boxes, in pixels at 96 DPI.
constexpr int HorzMargin = 12;
// Also the gap below the button row, so it counts twice in the client height worked out in
// TMessageForm.
constexpr int VertMargin = 13;
constexpr int IconSize = 32;
constexpr int HorzSpacing = 15;
constexpr int VertSpacing = 16;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonSpacing = 6;
// An upper limit only: TMessageForm takes half the screen's width instead where that is less.
constexpr int MaxTextWidth = 480;

// Both MB_ICON styles (IconOfType) and dialog types (DlgIcons) are turned into one of these. With
// biNoIcon the layout reserves no room for a picture and the text starts at the left margin.
enum TBoxIcon : uint8_t { biNoIcon, biError, biWarning, biInformation, biQuestion };

// The rectangle Text takes in Font, drawn with Flags, with lines broken at MaxWidth.
TRect TextExtent(HFONT Font, const AnsiString& Text, UINT Flags, int MaxWidth) {
    // Locals go in reverse order, so the font's guard is destroyed before the DC it works on.
    TMemoryDC dc(nullptr);
    TSelectObject font(dc.Get(), Font);
    // Height starts at 0 because DT_CALCRECT draws nothing and fills in the size instead. The
    // width is the limit for DT_WORDBREAK; for DT_SINGLELINE it is replaced by the text's own
    // width.
    TRect r{0, 0, MaxWidth, 0};
    Windows::DrawText(dc.Get(), Text.c_str(), -1, &r, Flags | DT_CALCRECT);
    return r;
}

// The window width a title bar needs to show Caption whole: the text in the caption font, its margins
// and four buttons (window menu, minimise, maximise, close), which window managers draw on dialogs too,
// whatever the window asks for.
int CaptionWidth(const AnsiString& Caption) {
    NONCLIENTMETRICS ncm;
    // The call checks this size to know which layout of the structure it is given, so it must be
    // set first.
    ncm.cbSize = sizeof ncm;
    Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    const TGdiObject<HFONT> font(Windows::CreateFontIndirect(&ncm.lfCaptionFont));
    // A limit of 0 does no harm here: a single line is never broken, and the measured width
    // replaces it. DT_NOPREFIX counts an ampersand as a character, as the title shows it.
    const int text = TextExtent(font.Get(), Caption, DT_SINGLELINE | DT_NOPREFIX, 0).Width();
    return text + 2 * HorzMargin + 4 * Windows::GetSystemMetrics(SM_CXSIZE);
}

// A push button of a message box: clicks set the box's ModalResult; answers Enter when it is the
// default and Escape when it is the cancel button.
class TMessageButton : public TCustomControl {
    KELVOR_MESSAGES(TMessageButton, TCustomControl)

public:
    // The default button starts active, so its frame shows and Enter finds it before any focus
    // change has been reported.
    TMessageButton(TComponent* AOwner, const AnsiString& ACaption, TModalResult AResult, bool ADefault,
                   bool ACancel)
        : TCustomControl(AOwner), FResult(AResult), FDefault(ADefault), FCancel(ACancel), FActive(ADefault) {
        // csOpaque and WMEraseBkgnd belong together: Paint covers the button's area itself, so
        // nothing needs to be drawn behind it.
        FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks};
        SetText(ACaption);
        SetTabStop(true);
        SetBounds(0, 0, ButtonWidth, ButtonHeight);
        SetParentColor(false);
        SetColor(clBtnFace);
    }
    AnsiString ClassName() const override { return "TMessageButton"; }
    void Click() override {
        // The button does not close the form itself. It leaves its answer in ModalResult, and the
        // form's close query then accepts it because one of the buttons has that result.
        if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(FResult);
        TCustomControl::Click();
    }
    TModalResult GetResult() const { return FResult; }
    bool GetDefault() const { return FDefault; }

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        TRect r = GetClientRect();
        HDC dc = c->GetHandle();
        if (FActive) {
            // The default button has an extra black frame.
            c->GetBrush()->SetColor(clWindowFrame);
            c->FrameRect(r);
            // Everything below is drawn inside the frame: a button of 75 by 23 keeps a face of 73
            // by 21 while it is active.
            Types::InflateRect(r, -1, -1);
        }
        // Both are needed: the first says the mouse button is still held, the second that the
        // pointer is over the button. Dragging off it lets the face come up again.
        bool down = FControlState.Contains(csLButtonDown) && FPressedInside;
        Windows::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
        c->GetFont()->Assign(GetFont());
        c->GetBrush()->SetStyle(bsClear);
        TRect t = r;
        // The caption moves one pixel right and down with the pressed face. Only the copy moves;
        // the focus rectangle below is worked out from r, which stays put.
        if (down) Types::OffsetRect(t, 1, 1);
        AnsiString caption = GetCaption();
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(GetFont()->GetColor()));
        Windows::DrawText(dc, caption.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (Focused()) {
            TRect f = r;
            Types::InflateRect(f, -3, -3);
            // The dots are the text colour over the brush's: the face's, not the default frame's black
            // (which would leave the dots invisible).
            c->GetBrush()->SetStyle(bsSolid);
            c->GetBrush()->SetColor(clBtnFace);
            c->DrawFocusRect(f);
        }
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (Button == mbLeft) {
            // Taking the focus also makes this the active button, through CMFocusChanged, so the
            // black frame moves here on the press and not after the click.
            if (CanFocus()) SetFocus();
            FPressedInside = true;
            Invalidate();
        }
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void MouseMove(TShiftState Shift, int X, int Y) override {
        bool inside = Types::PtInRect(GetClientRect(), TPoint{X, Y});
        // Repaints only when the pointer crosses the edge during a press, not for each move. Moves
        // outside the button arrive because csCaptureMouse keeps the mouse with it.
        if (FControlState.Contains(csLButtonDown) && inside != FPressedInside) {
            FPressedInside = inside;
            Invalidate();
        }
        TCustomControl::MouseMove(Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        // Raises the face whether or not the pointer is still inside. No click is made here: that
        // is left to the inherited mouse handling, which csClickEvents switches on.
        FPressedInside = false;
        Invalidate();
        TCustomControl::MouseUp(Button, Shift, X, Y);
    }
    void KeyPress(char& Key) override {
        if (Key == ' ') {
            // Clearing the key marks it as used up. Space presses the button that has the focus;
            // Enter and Escape come through CMDialogKey instead, which works without the focus.
            Key = 0;
            Click();
            return;
        }
        TCustomControl::KeyPress(Key);
    }
    void CMDialogKey(TWMKey& Message) {
        // With Shift, Ctrl or Alt held, Enter and Escape are not answers and go on to the
        // inherited handling.
        bool plain = KeyDataToShiftState(Message.KeyData()).Empty();
        // Enter tests FActive, not FDefault, so it presses the button the user has tabbed to.
        // Escape tests FCancel, which does not move with the focus.
        if (plain &&
            ((Message.CharCode() == VK_RETURN && FActive) || (Message.CharCode() == VK_ESCAPE && FCancel)) &&
            CanFocus()) {
            Click();
            // A result other than 0 reports the key as handled.
            Message.Result = 1;
            return;
        }
        InheritedMessage(Message.Message);
    }
    void CMDialogChar(TWMKey& Message) {
        // The letter after "&" in the caption chooses the button.
        AnsiString caption = GetCaption();
        // For "N&o to All" the ampersand is at 1 and the letter is "o", matched in either case.
        // "OK" and "Cancel" have no ampersand and pass the message on; the size check keeps one at
        // the very end from reading past the text.
        size_t amp = caption.find('&');
        if (amp != AnsiString::npos && amp + 1 < caption.size() &&
            System::UpCase(caption[amp + 1]) == System::UpCase(static_cast<char>(Message.CharCode())) &&
            CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        InheritedMessage(Message.Message);
    }
    void CMFocusChanged(TMessage& Message) {
        // LParam carries the control that now has the focus, and may be null. The cast below gives
        // null for that too, so it counts as "not a message button".
        auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
        // While one of the box's buttons has the focus, that one alone is active; otherwise the
        // default button is active again. With Yes as default, tabbing to No turns Yes off and No
        // on, so two frames never show together.
        bool active = dynamic_cast<TMessageButton*>(focused) != nullptr ? focused == this : FDefault;
        if (active != FActive) {
            FActive = active;
            Invalidate();
        }
        InheritedMessage(Message);
    }
    void WMGetDlgCode(TMessage& Message) {
        // Tells dialog code asking for the default push button about the current one, which
        // follows the focus.
        Message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    void WMFocus(TMessage& Message) {
        InheritedMessage(Message);
        // Serves both gaining and losing the focus, since the dotted rectangle drawn by Paint has
        // to appear or go.
        Invalidate();
    }
    // Answers that the background is done. Paint fills the whole button, so erasing first would
    // only make it flicker.
    void WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

private:
    TModalResult FResult;
    // Fixed when the button is made; FActive below is the state that follows the focus and falls
    // back to this one.
    bool FDefault;
    bool FCancel;
    bool FActive;
    // Means something only while the left button is down; Paint tests it together with
    // csLButtonDown.
    bool FPressedInside = false;
};

const TMessageTable& TMessageButton::ClassMessages() {
    // Built once, on first use, and linked to the base class's table, so messages not listed here
    // are still found there. A new handler needs an entry here to be called.
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {
                                     KELVOR_ON(CM_DIALOGKEY, TMessageButton::CMDialogKey),
                                     KELVOR_ON(CM_DIALOGCHAR, TMessageButton::CMDialogChar),
                                     KELVOR_ON(CM_FOCUSCHANGED, TMessageButton::CMFocusChanged),
                                     KELVOR_ON(WM_GETDLGCODE, TMessageButton::WMGetDlgCode),
                                     KELVOR_ON(WM_SETFOCUS, TMessageButton::WMFocus),
                                     KELVOR_ON(WM_KILLFOCUS, TMessageButton::WMFocus),
                                     KELVOR_ON(WM_ERASEBKGND, TMessageButton::WMEraseBkgnd),
                                 });
    return t;
}

// Position in the vector is the order from left to right, and is what the default and cancel
// indexes refer to.
struct TButtonSpec {
    AnsiString Caption;
    TModalResult Result;
};

// The buttons of message dialogs; message boxes use the same ones (the mr values are the boxes' IDs).
struct TDlgButtonInfo {
    const char* Caption;
    TModalResult Result;
};
// Indexed by TMsgDlgBtn, so the rows must stay in the order of that enumeration, from mbYes to
// mbHelp. Help carries mrNone, as it is not an answer.
const TDlgButtonInfo DlgButtons[] = {{"&Yes", mrYes},
                                     {"&No", mrNo},
                                     {"OK", mrOk},
                                     {"Cancel", mrCancel},
                                     {"&Abort", mrAbort},
                                     {"&Retry", mrRetry},
                                     {"&Ignore", mrIgnore},
                                     {"&All", mrAll},
                                     {"N&o to All", mrNoToAll},
                                     {"Yes to &All", mrYesToAll},
                                     {"&Help", mrNone}};

// MessageBox returns the form's modal result as it is, and its callers compare it with the ID
// constants. If the two sets of values drifted apart, they would get wrong answers, so the build
// stops instead.
static_assert(mrOk == IDOK && mrCancel == IDCANCEL && mrAbort == IDABORT && mrRetry == IDRETRY &&
              mrIgnore == IDIGNORE && mrYes == IDYES && mrNo == IDNO);

// Button is used as an index without a range check and must be a real value of the enumeration.
TButtonSpec SpecOf(TMsgDlgBtn Button) {
    return {DlgButtons[Button].Caption, DlgButtons[Button].Result};
}

// The box: an icon, the text and a row of buttons, laid out from the text's size.
class TMessageForm : public TForm {
public:
    // Buttons must hold at least one entry, which BoxButtons and CreateMessageDialog see to.
    // DefaultIndex and CancelIndex are positions in it, with -1 for no cancel button; CloseResult
    // is the answer to closing without a button, and mrNone forbids that.
    TMessageForm(const AnsiString& Text, const AnsiString& Caption, TBoxIcon Icon,
                 const std::vector<TButtonSpec>& Buttons, int DefaultIndex, int CancelIndex,
                 TModalResult CloseResult)
        : TForm(nullptr), FMessage(Text), FIcon(Icon), FCloseResult(CloseResult) {
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetCaption(Caption);
        SetKeyPreview(false);
        HandleNeeded();
        // A screen 800 pixels wide limits the text to 400, one of 1920 leaves the limit at 480.
        int maxText = std::min(MaxTextWidth, Screen != nullptr ? Screen->GetWidth() / 2 : MaxTextWidth);
        // Measured at the origin for now; it is moved to its place once the icon's width and the
        // heights are known.
        FTextRect = TextExtent(GetFont()->GetHandle(), FMessage, TextFlags(), maxText);
        int iconW = Icon != biNoIcon ? IconSize + HorzSpacing : 0;
        int n = static_cast<int>(Buttons.size());
        // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, so a box with a short text is 237 + 2 *
        // 12 = 261 wide inside.
        int buttonsW = n * ButtonWidth + (n - 1) * ButtonSpacing;
        int clientW = std::max(iconW + FTextRect.Width(), buttonsW) + 2 * HorzMargin;
        // A short text still leaves room for the whole icon.
        int textH = std::max(FTextRect.Height(), Icon != biNoIcon ? IconSize : 0);
        // With an icon and a text of one line this gives 13 + 32 + 16 + 23 + 13 = 97.
        int clientH = VertMargin + textH + VertSpacing + ButtonHeight + VertMargin;
        SetClientWidth(clientW);
        // At least as wide as its caption needs.
        if (int need = CaptionWidth(Caption); GetWidth() < need) {
            // GetWidth includes the window's frame and the client width does not, so the shortfall
            // is added instead of using need directly. A window of 267 that needs 300 gets 33 more
            // client pixels.
            clientW += need - GetWidth();
            SetClientWidth(clientW);
        }
        SetClientHeight(clientH);
        // A text lower than the icon is centred on it: 13 pixels high, it moves down by (32 - 13)
        // / 2 = 9, to 22 from the top. A higher text starts level with the icon.
        Types::OffsetRect(FTextRect, HorzMargin + iconW,
                          VertMargin + (Icon != biNoIcon && FTextRect.Height() < IconSize
                                            ? (IconSize - FTextRect.Height()) / 2
                                            : 0));
        // Uses the client width after any widening for the caption, so the row stays centred.
        int x = (clientW - buttonsW) / 2;
        for (int i = 0; i < n; ++i) {
            // The form is passed as the owner; FButtons keeps plain pointers for the close query
            // and frees nothing.
            auto* b = new TMessageButton(this, Buttons[static_cast<size_t>(i)].Caption,
                                         Buttons[static_cast<size_t>(i)].Result, i == DefaultIndex,
                                         i == CancelIndex);
            b->SetLeft(x);
            b->SetTop(clientH - VertMargin - ButtonHeight);
            b->SetParent(this);
            // Comes after SetParent, because the active control has to be a control inside the
            // form.
            if (i == DefaultIndex) SetActiveControl(b);
            FButtons.push_back(b);
            x += ButtonWidth + ButtonSpacing;
        }
        SetOnCloseQuery([this](TObject*, bool& CanClose) {
            // Closing the box (Escape without a cancel button, the close box) answers CloseResult, or
            // not at all when the box has no such answer.
            TModalResult r = GetModalResult();
            // A result set by a button's click is kept. The search is by value, so closing that
            // reports mrCancel also counts as the Cancel button when the box has one.
            bool known = std::any_of(FButtons.begin(), FButtons.end(),
                                     [r](TMessageButton* b) { return b->GetResult() == r; });
            if (known) return;
            // This is how a Yes/No message box stays open until one of its buttons is chosen.
            if (FCloseResult == mrNone)
                CanClose = false;
            else
                SetModalResult(FCloseResult);
        });
    }
    AnsiString ClassName() const override { return "TMessageForm"; }
    const AnsiString& GetMessage() const { return FMessage; }

protected:
    // Shared by the measuring in the constructor and by Paint, so both break the lines at the same
    // places. DT_NOPREFIX shows ampersands in the message as they are.
    UINT TextFlags() const { return DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT; }
    void Paint() override {
        TForm::Paint();
        TCanvas* c = GetCanvas();
        // Drawn before the text is set up, since DrawIcon changes the canvas's font, pen and
        // brush; the two calls after it put back what the text needs.
        DrawIcon(c, HorzMargin, VertMargin);
        c->GetFont()->Assign(GetFont());
        c->GetBrush()->SetStyle(bsClear);
        // A copy, because DrawText takes a rectangle it may change and the next painting needs the
        // original.
        TRect r = FTextRect;
        HDC dc = c->GetHandle();
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(GetFont()->GetColor()));
        Windows::DrawText(dc, FMessage.c_str(), -1, &r, TextFlags());
    }

private:
    void DrawIcon(TCanvas* C, int X, int Y) {
        // The error icon is finished inside the switch and returns there; the other icons only
        // draw their shape and leave the sign to the code after it.
        if (FIcon == biNoIcon) return;
        C->GetPen()->SetColor(clBlack);
        C->GetBrush()->SetStyle(bsSolid);
        const char* sign = "";
        TColor ink = clWhite;
        switch (FIcon) {
        case biError:
            C->GetBrush()->SetColor(clRed);
            C->GetPen()->SetColor(clMaroon);
            C->Ellipse(X, Y, X + IconSize, Y + IconSize);
            C->GetPen()->SetColor(clWhite);
            C->GetPen()->SetWidth(3);
            // The end points lie one pixel beyond the cross, as a line leaves out its last point:
            // the strokes run from 10 to 21 and from 21 back to 10.
            C->MoveTo(X + 10, Y + 10);
            C->LineTo(X + 22, Y + 22);
            C->MoveTo(X + 21, Y + 10);
            C->LineTo(X + 9, Y + 22);
            // The canvas is used again for the rest of the form, so the thick pen must not stay.
            C->GetPen()->SetWidth(1);
            return;
        case biWarning: {
            C->GetBrush()->SetColor(clYellow);
            TPoint tri[3] = {
                {X + IconSize / 2, Y + 1}, {X + IconSize - 1, Y + IconSize - 2}, {X, Y + IconSize - 2}};
            C->Polygon(tri, 2);
            sign = "!";
            ink = clBlack;
            break;
        }
        case biInformation:
        case biQuestion:
            C->GetBrush()->SetColor(clBlue);
            C->GetPen()->SetColor(clNavy);
            C->Ellipse(X, Y, X + IconSize, Y + IconSize);
            sign = FIcon == biInformation ? "i" : "?";
            break;
        default:
            return;
        }
        C->GetFont()->SetName("Arial");
        // A negative height asks for the size of the characters themselves, without the space
        // above them that a positive one would include.
        C->GetFont()->SetHeight(-20);
        C->GetFont()->SetStyle({fsBold});
        C->GetFont()->SetColor(ink);
        C->GetBrush()->SetStyle(bsClear);
        // The top moves down by 4 and the bottom stays, so the centre of the sign lies 2 pixels
        // below the icon's: at 18 instead of 16.
        TRect r = Types::Bounds(X, Y + 4, IconSize, IconSize - 4);
        HDC dc = C->GetHandle();
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(ink));
        Windows::DrawText(dc, sign, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    AnsiString FMessage;
    TBoxIcon FIcon;
    TModalResult FCloseResult;
    // In client coordinates once the constructor is done; the message is painted into exactly this
    // rectangle.
    TRect FTextRect;
    std::vector<TMessageButton*> FButtons;
};

TBoxIcon IconOfType(UINT Type) {
    // The icon is a number within the style's bits, not a set of flags, so it is masked out and
    // compared as a whole.
    switch (Type & MB_ICONMASK) {
    case MB_ICONHAND:
        return biError;
    case MB_ICONEXCLAMATION:
        return biWarning;
    case MB_ICONASTERISK:
        return biInformation;
    case MB_ICONQUESTION:
        return biQuestion;
    default:
        return biNoIcon;
    }
}

// The buttons of a MessageBox style, its cancel button (-1: none) and what closing answers.
std::vector<TButtonSpec> BoxButtons(UINT Type, int& CancelIndex, TModalResult& CloseResult) {
    std::vector<TButtonSpec> b;
    // Both outputs start as "none", so the cases below set only what differs.
    CancelIndex = -1;
    CloseResult = mrNone;
    switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        b = {SpecOf(mbOK), SpecOf(mbCancel)};
        CancelIndex = 1;
        break;
    // No cancel button and no closing answer: Escape presses nothing and the form refuses to close
    // until a button is chosen. MB_YESNO below works the same way.
    case MB_ABORTRETRYIGNORE:
        b = {SpecOf(mbAbort), SpecOf(mbRetry), SpecOf(mbIgnore)};
        break;
    case MB_YESNOCANCEL:
        b = {SpecOf(mbYes), SpecOf(mbNo), SpecOf(mbCancel)};
        CancelIndex = 2;
        break;
    case MB_YESNO:
        b = {SpecOf(mbYes), SpecOf(mbNo)};
        break;
    case MB_RETRYCANCEL:
        b = {SpecOf(mbRetry), SpecOf(mbCancel)};
        CancelIndex = 1;
        break;
    default:
        // A box with only OK: Escape and closing answer OK.
        b = {SpecOf(mbOK)};
        CancelIndex = 0;
        CloseResult = IDOK;
        break;
    }
    // Closing the box answers as its cancel button does: for MB_YESNOCANCEL index 2 gives
    // mrCancel. Boxes without one keep mrNone.
    if (CancelIndex >= 0 && CloseResult == mrNone) CloseResult = b[static_cast<size_t>(CancelIndex)].Result;
    return b;
}

int BoxDefaultIndex(UINT Type, size_t Count) {
    // The default button is a number in the style's second byte: MB_DEFBUTTON2 is 0x100, which
    // gives 1. A number past the last button, such as 1 in a box with only OK, falls back to the
    // first.
    auto i = static_cast<size_t>((Type & MB_DEFMASK) >> 8);
    return static_cast<int>(i < Count ? i : 0);
}

// Indexed by TMsgDlgType, as is DlgIcons; the two must keep the same order. The empty last entry
// also serves values out of range, while mtCustom itself gets the application's title in
// DlgCaption.
const char* const DlgCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};
const TBoxIcon DlgIcons[] = {biWarning, biError, biInformation, biQuestion, biNoIcon};

TMsgDlgBtn DlgDefault(TMsgDlgButtons Buttons) {
    // Retry is named even when the set lacks it. CreateMessageDialog then finds no match and keeps
    // index 0, so a dialog with Abort and Ignore has Abort as its default.
    return Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
}

TMsgDlgBtn DlgCancel(TMsgDlgButtons Buttons) {
    // The button Escape presses: with Yes and No that is No, and with OK alone it is OK.
    return Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
}

AnsiString DlgCaption(TMsgDlgType DlgType) {
    if (DlgType == mtCustom) return Application != nullptr ? Application->GetTitle() : AnsiString();
    return DlgCaptions[DlgType <= mtCustom ? DlgType : mtCustom];
}

// The window system's dialog that is showing (one at a time: it is modal).
std::atomic<QDialog*> RunningDialog{nullptr};

// Shows a window system's dialog modally and runs the program's message loop until it closes, as a
// modal form of the layer does: the program's posted messages, timers and painting go on meanwhile
// (the window system's own loop would hold them all). An application that terminates cancels it.
int RunDialog(QDialog& Dialog) {
    // The previous pointer is kept and put back at the end, so a dialog opened from within another
    // one's loop does not make the outer one unreachable for CancelRunningDialog.
    QDialog* outer = RunningDialog.exchange(&Dialog);
    int result;
    if (Application == nullptr) {
        // Without an application object there is no message loop of the program to run, so the
        // toolkit's own has to do.
        result = Dialog.exec();
    } else {
        // Must come before show: the toolkit does not apply a change of modality to a window
        // already visible.
        Dialog.setModal(true);
        Dialog.show();
        // Accepting and rejecting both hide the dialog, which is what ends the loop; the result
        // can still be read afterwards.
        while (Dialog.isVisible()) {
            Application->HandleMessage();
            if (Application->GetTerminated()) Dialog.reject();
        }
        result = Dialog.result();
    }
    // The dialog is a local of the caller and is gone soon after this, so its pointer must not
    // stay behind.
    RunningDialog = outer;
    return result;
}

// The widget of the active form, as parent for the window system's dialogs.
QWidget* ActiveWidget() {
    TCustomForm* f = Screen != nullptr ? Screen->GetActiveForm() : nullptr;
    // The handle is tested first so that asking for it does not create a window just to have a
    // parent. Null is a valid answer: the dialog then has no parent.
    if (f == nullptr || !f->HandleAllocated()) return nullptr;
    HWND h = Winint::Valid(f->GetHandle());
    return h != nullptr ? h->Widget : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Message boxes.

namespace Windows {

int MessageBox(HWND Owner, const char* Text, const char* Caption, UINT Type) {
    TMessageBoxRequest request;
    request.Kind = TMessageBoxRequest::mbkMessageBox;
    request.Owner = Owner;
    // Null pointers are allowed: a missing text is shown as empty, a missing caption as "Error".
    request.Text = Text != nullptr ? Text : "";
    request.Caption = Caption != nullptr ? Caption : "Error";
    request.Type = Type;
    int cancelIndex = -1;
    TModalResult closeResult = mrNone;
    std::vector<TButtonSpec> buttons = BoxButtons(Type, cancelIndex, closeResult);
    int defaultIndex = BoxDefaultIndex(Type, buttons.size());
    request.DefaultAnswer = buttons[static_cast<size_t>(defaultIndex)].Result;
    // An installed hook answers in place of the box and no form is made. It gets the request
    // complete with the default button's answer, which is why the buttons are worked out first.
    if (MessageBoxHook) return MessageBoxHook(request);
    TMessageForm form(request.Text, request.Caption, IconOfType(Type), buttons, defaultIndex, cancelIndex,
                      closeResult);
    if ((Type & MB_TOPMOST) != 0 || (Type & MB_SYSTEMMODAL) != 0) form.SetFormStyle(fsStayOnTop);
    return form.ShowModal();
}

} // namespace Windows

namespace Dialogs {

bool CancelRunningDialog() {
    // False means there was nothing to cancel. True means only that the request is on its way; the
    // dialog closes later, on the window thread.
    if (RunningDialog.load() == nullptr || QCoreApplication::instance() == nullptr) return false;
    // The dialog is looked up again on the window thread: it may have closed meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (QDialog* d = RunningDialog.load()) d->reject();
        },
        Qt::QueuedConnection);
    // The loop in RunDialog may be waiting for a message; waking it lets the queued call run at
    // once.
    Winint::WakeLoop();
    return true;
}

// The form has no owner, so it belongs to the caller, who must delete it, as MessageDlgPos does
// through its unique_ptr.
TForm* CreateMessageDialog(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    std::vector<TButtonSpec> specs;
    int defaultIndex = 0, cancelIndex = -1;
    TMsgDlgBtn def = DlgDefault(Buttons), cancel = DlgCancel(Buttons);
    // A set has no order of its own, so the buttons appear in the order of the enumeration however
    // the caller listed them.
    for (int b = mbYes; b <= mbHelp; ++b) {
        auto btn = static_cast<TMsgDlgBtn>(b);
        if (!Buttons.Contains(btn)) continue;
        if (btn == def) defaultIndex = static_cast<int>(specs.size());
        if (btn == cancel) cancelIndex = static_cast<int>(specs.size());
        specs.push_back(SpecOf(btn));
    }
    // An empty set would leave a box nobody could answer, so it gets an OK button that is both
    // default and cancel.
    if (specs.empty()) {
        specs.push_back(SpecOf(mbOK));
        cancelIndex = 0;
    }
    TBoxIcon icon = DlgIcons[DlgType <= mtCustom ? DlgType : mtCustom];
    // Unlike some message boxes, these can be closed without a button and then answer mrCancel. In
    // one with Yes and No, the close box gives mrCancel while Escape presses No and gives mrNo.
    return new TMessageForm(Msg, DlgCaption(DlgType), icon, specs, defaultIndex, cancelIndex, mrCancel);
}

int MessageDlgPos(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int X, int Y) {
    Windows::TMessageBoxRequest request;
    request.Kind = Windows::TMessageBoxRequest::mbkMessageDlg;
    request.Text = Msg;
    request.Caption = DlgCaption(DlgType);
    request.DlgType = DlgType;
    request.Buttons = static_cast<uint32_t>(Buttons.ToBits());
    request.DefaultAnswer = DlgButtons[DlgDefault(Buttons)].Result;
    if (Windows::MessageBoxHook) return Windows::MessageBoxHook(request);
    std::unique_ptr<TForm> form(CreateMessageDialog(Msg, DlgType, Buttons));
    // A negative coordinate means "not given", and with both negative the form stays centred on
    // the screen. Giving either one ends the centring in both directions.
    if (X >= 0) {
        form->SetPosition(poDesigned);
        form->SetLeft(X);
    }
    if (Y >= 0) {
        form->SetPosition(poDesigned);
        form->SetTop(Y);
    }
    return form->ShowModal();
}

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

void ShowMessage(const AnsiString& Msg) {
    // The custom type shows no icon and has the application's title as its caption.
    MessageDlgPos(Msg, mtCustom, {mbOK}, 0, -1, -1);
}

} // namespace Dialogs

// ---------------------------------------------------------------------------------------------------
// Common dialogs.

void TCommonDialog::DoShow() {
    if (FOnShow) FOnShow(this);
}

void TCommonDialog::DoClose() {
    if (FOnClose) FOnClose(this);
}

// Execute methods pass their work as Show, and this puts the common steps around it. The guard is
// set up after DoShow, so OnClose follows whenever OnShow came through, also when Show fails with
// an exception.
bool TCommonDialog::Run(const std::function<bool()>& Show) {
    if (Application != nullptr) Application->CancelHint();
    DoShow();
    TScopeFinally close([this] {
        // Keys pressed or released while the dialog had the keyboard never reached the program's
        // windows: the key state is taken from the window system, so that a Ctrl or Alt released in
        // the dialog is not held for ever after it.
        Winint::SyncModifierKeys();
        DoClose();
    });
    // The hook replaces only the dialog itself; the show and close events are still raised around
    // it.
    return Dialogs::DialogHook ? Dialogs::DialogHook(this) : Show();
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

namespace {

std::vector<std::pair<AnsiString, AnsiString>> SplitFilter(const AnsiString& Filter) {
    std::vector<std::pair<AnsiString, AnsiString>> r;
    std::vector<AnsiString> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = Filter.find('|', start);
        // "Text|*.txt|All|*.*" gives four parts. An empty filter gives one empty part, so the list
        // is never empty here.
        parts.push_back(Filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
        if (bar == AnsiString::npos) break;
        start = bar + 1;
    }
    // Takes description and pattern in pairs, and a last part without a partner is dropped:
    // "Text|*.txt|" yields one pair. An empty filter yields none.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        r.emplace_back(parts[i], parts[i + 1]);
    return r;
}

} // namespace

std::vector<std::pair<AnsiString, AnsiString>> TOpenDialog::FilterList() const {
    return SplitFilter(FFilter);
}

std::vector<AnsiString> Dialogs::QtNameFilters(const AnsiString& Filter) {
    std::vector<AnsiString> r;
    // Gives exactly one result for each pair, in the same order, which lets Execute turn a
    // position in this list into a filter index.
    for (const auto& [desc, patterns] : SplitFilter(Filter)) {
        AnsiString p = patterns;
        // Patterns are separated by semicolons here and by spaces in the toolkit: "Images" with
        // "*.bmp;*.png" becomes "Images (*.bmp *.png)".
        std::replace(p.begin(), p.end(), ';', ' ');
        // The standard controls take the patterns from the last parenthesis of each filter.
        const AnsiString tail = "(" + p + ")";
        bool hasTail =
            desc.size() >= tail.size() && desc.compare(desc.size() - tail.size(), tail.size(), tail) == 0;
        // "Text (*.txt)" already ends in its pattern and is kept. "Images (*.bmp;*.png)" differs
        // from the spaced form and gets a second parenthesis, which is the one that counts.
        r.push_back(hasTail ? desc : desc + " " + tail);
    }
    return r;
}

// The properties change only after the dialog was accepted with a file; on cancelling, the file
// list, file name and filter index stay as they were.
bool TOpenDialog::Execute() {
    return Run([this] {
        QFileDialog dlg(ActiveWidget(), Winint::QtOfAnsi(FTitle), Winint::QtOfAnsi(FInitialDir));
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        // Decides the mode before any option is looked at, so multiple selection has no effect
        // when saving.
        bool save = IsSaveDialog();
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save)
            dlg.setFileMode(QFileDialog::AnyFile);
        else if (FOptions.Contains(ofAllowMultiSelect))
            dlg.setFileMode(QFileDialog::ExistingFiles);
        else if (FOptions.Contains(ofFileMustExist))
            dlg.setFileMode(QFileDialog::ExistingFile);
        else
            dlg.setFileMode(QFileDialog::AnyFile);
        // The toolkit's option is the negative one: it asks before overwriting only when saving
        // with ofOverwritePrompt set.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(save && FOptions.Contains(ofOverwritePrompt)));
        if (!FDefaultExt.empty()) dlg.setDefaultSuffix(Winint::QtOfAnsi(FDefaultExt));
        QStringList filters;
        for (const AnsiString& f : Dialogs::QtNameFilters(FFilter))
            filters << Winint::QtOfAnsi(f);
        // Besides skipping needless work, this guards the clamp, whose upper bound must not be
        // below 1.
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // FFilterIndex counts from 1. With three filters, 0 selects the first and 5 the last.
            int i = std::clamp(FFilterIndex, 1, static_cast<int>(filters.size())) - 1;
            dlg.selectNameFilter(filters[i]);
        }
        if (!FFileName.empty()) dlg.selectFile(Winint::QtOfAnsi(FFileName));
        if (RunDialog(dlg) != QDialog::Accepted) return false;
        QStringList chosen = dlg.selectedFiles();
        // Tested before the old list is cleared, and it makes the access to entry 0 below valid.
        if (chosen.isEmpty()) return false;
        FFiles->Clear();
        for (const QString& f : chosen)
            FFiles->Add(Winint::AnsiOfQt(f));
        FFileName = FFiles->Get(0);
        // The dialog reports the filter as text, so its position is looked up. Without filters the
        // result is -1 and FFilterIndex is left alone.
        int fi = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
        if (fi >= 0) FFilterIndex = fi + 1;
        return true;
    });
}

namespace {

// The colours a font dialog offers with its effects, as the framework names them.
const std::pair<TColor, const char*> EffectColours[] = {
    {clBlack, "Black"},   {clMaroon, "Maroon"},   {clGreen, "Green"}, {clOlive, "Olive"},
    {clNavy, "Navy"},     {clPurple, "Purple"},   {clTeal, "Teal"},   {clGray, "Gray"},
    {clSilver, "Silver"}, {clRed, "Red"},         {clLime, "Lime"},   {clYellow, "Yellow"},
    {clBlue, "Blue"},     {clFuchsia, "Fuchsia"}, {clAqua, "Aqua"},   {clWhite, "White"}};

// A "Color:" choice under the dialog's effects (underline, strike-out), on Current when it is one of
// the colours offered; null when the dialog has no effects group.
QComboBox* AddEffectColours(QFontDialog& Dialog, TColor Current) {
    // The effects group is the one that holds the underline and strike-out check boxes.
    QGroupBox* effects = nullptr;
    // Check boxes outside a group, or in a group without a layout, are passed over: the new
    // widgets are added to that layout.
    for (QCheckBox* b : Dialog.findChildren<QCheckBox*>())
        if (auto* g = qobject_cast<QGroupBox*>(b->parentWidget()); g != nullptr && g->layout() != nullptr)
            effects = g;
    if (effects == nullptr) return nullptr;
    // Made as children of the group, so the dialog deletes them together with it.
    auto* label = new QLabel(QStringLiteral("Color:"), effects);
    auto* box = new QComboBox(effects);
    // Compared as plain RGB, so a system colour that stands for black selects "Black".
    const COLORREF current = Graphics::ColorToRGB(Current);
    int chosen = -1;
    for (const auto& [colour, name] : EffectColours) {
        const COLORREF c = Graphics::ColorToRGB(colour);
        QPixmap swatch(12, 12);
        swatch.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        // The colour travels as the item's data, and Execute reads it back from there and not from
        // the name.
        box->addItem(QIcon(swatch), QString::fromLatin1(name), static_cast<int>(colour));
        if (c == current) chosen = box->count() - 1;
    }
    // Set even when nothing matched: a combo box selects its first item by itself, and without the
    // -1 an unlisted colour would turn black on OK.
    box->setCurrentIndex(chosen);
    effects->layout()->addWidget(label);
    effects->layout()->addWidget(box);
    return box;
}

} // namespace

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
    return Run([this] {
        QFont initial(QString::fromStdString(Gdi::MapFontName(FFont->GetName(), 0)));
        // The toolkit accepts only sizes above 0.
        initial.setPointSize(std::max(FFont->GetSize(), 1));
        TFontStyles st = FFont->GetStyle();
        initial.setBold(st.Contains(fsBold));
        initial.setItalic(st.Contains(fsItalic));
        initial.setUnderline(st.Contains(fsUnderline));
        initial.setStrikeOut(st.Contains(fsStrikeOut));
        QFontDialog dlg(initial, ActiveWidget());
        // AddEffectColours looks for check boxes among the dialog's widgets, which a native dialog
        // would not have.
        dlg.setOption(QFontDialog::DontUseNativeDialog, true);
        // With the effects shown, the font's colour is chosen among the sixteen basic colours beside
        // underline and strike-out; a colour that is not one of them stays as it is unless changed.
        QComboBox* colours =
            FOptions.Contains(fdEffects) ? AddEffectColours(dlg, FFont->GetColor()) : nullptr;
        if (RunDialog(dlg) != QDialog::Accepted) return false;
        // No selection means the font's colour was not among those offered and the user picked
        // none, so it is kept.
        if (colours != nullptr && colours->currentIndex() >= 0)
            FFont->SetColor(static_cast<TColor>(colours->currentData().toInt()));
        QFont f = dlg.selectedFont();
        FFont->SetName(Winint::AnsiOfQt(f.family()));
        // The toolkit gives -1 for a font sized in pixels; the old size is kept then.
        int size = f.pointSize() > 0 ? f.pointSize() : FFont->GetSize();
        // A limit of 0 or less is not applied. With 8 and 24 as limits, a chosen 36 becomes 24 and
        // a chosen 6 becomes 8.
        if (FOptions.Contains(fdLimitSize)) {
            if (FMinFontSize > 0) size = std::max(size, FMinFontSize);
            if (FMaxFontSize > 0) size = std::min(size, FMaxFontSize);
        }
        FFont->SetSize(size);
        // Starts empty and replaces the whole set, so a style switched off in the dialog is
        // removed from the font.
        TFontStyles styles;
        if (f.bold()) styles.Include(fsBold);
        if (f.italic()) styles.Include(fsItalic);
        if (f.underline()) styles.Include(fsUnderline);
        if (f.strikeOut()) styles.Include(fsStrikeOut);
        FFont->SetStyle(styles);
        return true;
    });
}

TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
    return Run([this] {
        // The dialog knows only real colours, so a system colour is resolved to its present value
        // first.
        COLORREF c = Graphics::ColorToRGB(FColor);
        QColorDialog dlg(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), ActiveWidget());
        dlg.setOption(QColorDialog::DontUseNativeDialog, true);
        // "ColorA" … "ColorP" hold the custom colours as hexadecimal colour values.
        for (int i = 0; i < FCustomColors->GetCount(); ++i) {
            AnsiString name = FCustomColors->GetName(i);
            // Entries with other names are skipped, not treated as errors; so are values that
            // cannot be read, further down.
            if (name.size() != 6 || name.compare(0, 5, "Color") != 0) continue;
            // "ColorA" is slot 0 and "ColorP" slot 15; a small letter does as well. Slots the
            // toolkit does not have are skipped.
            int slot = System::UpCase(name[5]) - 'A';
            if (slot < 0 || slot >= QColorDialog::customCount()) continue;
            int64_t v = 0;
            int code = 0;
            // The "$" in front makes Val read the digits as hexadecimal. A code other than 0 means
            // the text was not a number.
            System::Val("$" + FCustomColors->GetValueFromIndex(i), v, code);
            if (code != 0) continue;
            // Red is the lowest byte in a COLORREF, so "ColorA=0000FF" is red and not blue.
            auto cc = static_cast<COLORREF>(v);
            // A static call: the toolkit keeps one set of custom colours for the whole program, so
            // these stay set for later colour dialogs too. They are set before the dialog is
            // shown.
            QColorDialog::setCustomColor(slot, QColor(GetRValue(cc), GetGValue(cc), GetBValue(cc)));
        }
        if (RunDialog(dlg) != QDialog::Accepted) return false;
        QColor q = dlg.selectedColor();
        // The result is a plain RGB value: after OK, a system colour in FColor has become the
        // fixed colour it stood for, even if the user changed nothing.
        FColor = static_cast<TColor>(RGB(static_cast<uint8_t>(q.red()), static_cast<uint8_t>(q.green()),
                                         static_cast<uint8_t>(q.blue())));
        return true;
    });
}
