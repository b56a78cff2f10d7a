// The library's edit: construction, the message table, the published properties, the text and its
// change notification. Setters change state and schedule what must be redone; nothing here paints.
#include "controls/standard/cledits.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <cstdlib>
#include <cstring>

KELVOR_ENUM_TYPEINFO(TClEditCharCase, "eecNormal", "eecUpperCase", "eecLowerCase")

const TMessageTable& TCustomClEdit::ClassMessages() {
    using E = TCustomClEdit;
    static const TMessageTable t(
        &TClXPThemedControl::ClassMessages(),
        {// Text
         KELVOR_ON(WM_SETTEXT, E::WMSetText), KELVOR_ON(WM_GETTEXT, E::WMGetText),
         KELVOR_ON(WM_GETTEXTLENGTH, E::WMGetTextLength),
         // Painting and borders
         KELVOR_ON(WM_NCPAINT, E::WMNCPaint), KELVOR_ON(WM_ERASEBKGND, E::WMEraseBkgnd),
         KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize), KELVOR_ON(WM_WINDOWPOSCHANGED, E::WMWindowPosChanged),
         KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged), KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, E::IFMRepaintChildren),
         // Scrolling and layout
         KELVOR_ON(WM_SIZE, E::WMSize), KELVOR_ON(WM_VSCROLL, E::WMVScroll),
         KELVOR_ON(WM_HSCROLL, E::WMHScroll), KELVOR_ON(WM_MOUSEWHEEL, E::WMMouseWheel),
         KELVOR_ON(EM_SETRECT, E::EMSetRect), KELVOR_ON(EM_SETRECTNP, E::EMSetRectNP),
         KELVOR_ON(CM_FONTCHANGED, E::CMFontChanged), KELVOR_ON(CM_CTL3DCHANGED, E::CMCtl3DChanged),
         // Keyboard
         KELVOR_ON(WM_KEYDOWN, E::WMKeyDown), KELVOR_ON(WM_CHAR, E::WMChar),
         KELVOR_ON(WM_DEADCHAR, E::WMDeadChar), KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode),
         // Clipboard, focus, mouse, input method, menus, hint
         KELVOR_ON(WM_CUT, E::WMCut), KELVOR_ON(WM_COPY, E::WMCopy), KELVOR_ON(WM_PASTE, E::WMPaste),
         KELVOR_ON(WM_CLEAR, E::WMClear), KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
         KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus), KELVOR_ON(WM_ENABLE, E::WMEnable),
         KELVOR_ON(WM_COMMAND, E::WMCommand), KELVOR_ON(WM_CONTEXTMENU, E::WMContextMenu),
         KELVOR_ON(WM_IME_STARTCOMPOSITION, E::WMImeStartComposition),
         KELVOR_ON(WM_IME_COMPOSITION, E::WMImeComposition),
         KELVOR_ON(WM_INPUTLANGCHANGE, E::WMInputLangChange),
         KELVOR_ON(WM_CAPTURECHANGED, E::WMCaptureChanged), KELVOR_ON(WM_SETCURSOR, E::WMSetCursor),
         KELVOR_ON(CM_HINTSHOW, E::CMHintShow),
         // The system edit messages
         KELVOR_ON(EM_GETSEL, E::EMGetSel), KELVOR_ON(EM_SETSEL, E::EMSetSel),
         KELVOR_ON(EM_GETLINE, E::EMGetLine), KELVOR_ON(EM_GETLINECOUNT, E::EMGetLineCount),
         KELVOR_ON(EM_LINEINDEX, E::EMLineIndex), KELVOR_ON(EM_REPLACESEL, E::EMReplaceSel),
         KELVOR_ON(EM_GETFIRSTVISIBLELINE, E::EMGetFirstVisibleLine), KELVOR_ON(EM_SCROLL, E::EMScroll),
         KELVOR_ON(EM_LINESCROLL, E::EMLineScroll), KELVOR_ON(EM_SCROLLCARET, E::EMScrollCaret),
         KELVOR_ON(EM_LINEFROMCHAR, E::EMLineFromChar), KELVOR_ON(EM_POSFROMCHAR, E::EMPosFromChar),
         KELVOR_ON(EM_CANUNDO, E::EMCanUndo), KELVOR_ON(EM_UNDO, E::EMUndo)});
    return t;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

TCustomClEdit::TCustomClEdit(TComponent* AOwner)
    : TClXPThemedControl(AOwner), FBackground(std::make_unique<TBitmap>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()), FUndoList(std::make_unique<TClActionList>()) {
    FParts.Set(KELVOR_PART(Options.NotifyUserChangeOnly), true, "Create", pcNone);
    // The edit paints its own background (a colour, a picture or what lies under it).
    FControlStyle.Exclude(csCaptureMouse);
    FControlStyle.Exclude(csOpaque);
    FControlStyle.Include(csFixedHeight);
    SetCtl3D(true);
    FParts.Mutate("Create", pcNone, [&](auto& p) {
        p.State.View.LeftMargin = 1;
        p.State.View.RightMargin = 1;
    });
    SetBounds(GetLeft(), GetTop(), 200, 100);
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    FParts.Mutate("Create", pcNone, [&](auto& p) {
        TClEditView& view = p.State.View;
        view.LineHeight = std::abs(GetFont()->GetHeight()) + 2;
        view.EditRect.Right = 100 - Windows::GetSystemMetrics(SM_CXBORDER);
        view.EditRect.Bottom = GetHeight() - Windows::GetSystemMetrics(SM_CYBORDER);
        view.LinesPerPage =
            view.LineHeight > 0 ? (view.EditRect.Bottom - view.TopMargin) / view.LineHeight : 0;
    });
    FStrings = std::make_unique<TClEditStrings>();
    FStrings->SetEdit(this);
    SetParentColor(false);
    SetColor(clWindow);
    SetCursor(crIBeam);
    SetTabStop(true);
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    FVertScrollBar = MakeScrollBar(sbVertical, FVertScrollBarStyles);
    FHorzScrollBar = MakeScrollBar(sbHorizontal, FHorzScrollBarStyles);
    // The keyboard translation to UTF-16 is bound at run time, as the system library offers it.
    if (HINSTANCE user32 = Windows::GetModuleHandle("USER32"))
        FToUnicode = Windows::GetProcAddress(user32, "ToUnicode");
}

TCustomClEdit::~TCustomClEdit() {
    if (FParts.State().Input.CaretCreated) {
        Windows::DestroyCaret();
        FParts.Set(KELVOR_PART(State.Input.CaretCreated), false, "Destroy", pcNone);
    }
    SetImageForm(nullptr);
    FBackground.reset();
    FImageFormLink.reset();
    FStrings.reset();
    FVertScrollBarStyles.reset();
    FHorzScrollBarStyles.reset();
    FUndoList.reset();
}

TClScrollBar* TCustomClEdit::MakeScrollBar(TScrollBarKind Kind, std::unique_ptr<TClScrollBarStyles>& Styles) {
    auto* bar = new TClScrollBar(this);
    bar->SetOwnedByControl(true);
    bar->SetNoScrollMessages(true);
    Styles = std::make_unique<TClScrollBarStyles>(bar, this);
    Styles->SetThumbMode(etmAuto);
    Styles->SetOnChange([this](TObject* Sender) { SBChanged(Sender); });
    bar->SetCtl3D(false);
    bar->SetTabStop(false);
    bar->SetKind(Kind);
    if (Kind == sbVertical) {
        bar->SetWidth(Windows::GetSystemMetrics(SM_CXHTHUMB));
        bar->SetOnScroll([this](TObject* Sender, TClScrollCode Code, int32_t& Pos, bool& DoChange) {
            OnVScroll(Sender, Code, Pos, DoChange);
        });
    } else {
        bar->SetHeight(Windows::GetSystemMetrics(SM_CYVTHUMB));
        bar->SetOnScroll([this](TObject* Sender, TClScrollCode Code, int32_t& Pos, bool& DoChange) {
            OnHScroll(Sender, Code, Pos, DoChange);
        });
    }
    bar->SetVisible(false);
    bar->SetParent(this);
    return bar;
}

void TCustomClEdit::CreateWnd() {
    TClXPThemedControl::CreateWnd();
    const TBatch batch(this);
    FParts.Set(KELVOR_PART(State.View.FitChars), 0, "CreateWnd", pcNone);
    UpdateHeight();
    if (!ComponentState().Contains(csLoading) && !FParts.Options().Multiline && FParts.Options().AutoSize)
        AdjustHeight();
    // With the window the text can be measured: the lines wrap, the bars are set.
    SetEditRect(GetClientRect());
    if (FParts.Options().Border.Flat || IsThemeApplied()) InvalidateBorder();
}

void TCustomClEdit::Loaded() {
    TClXPThemedControl::Loaded();
    FVertScrollBar->Loaded();
    FHorzScrollBar->Loaded();
    const TBatch batch(this);
    ScheduleLayout();
    if (HandleAllocated()) {
        if (!FParts.Options().Multiline && FParts.Options().AutoSize) AdjustHeight();
        SetEditRect(GetClientRect());
    }
}

void TCustomClEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FParts.Options().ImageForm != nullptr &&
        AComponent == FParts.Options().ImageForm)
        SetImageForm(nullptr);
}

void TCustomClEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TClXPThemedControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomClEdit::BackgroundChanged(TObject*) {
    Invalidate();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TCustomClEdit::ImageFormChange(TObject*) {
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Text

WideString TCustomClEdit::GetText() const {
    return FStrings->GetTextStr();
}

TClWideStrings* TCustomClEdit::GetLines() const {
    return FStrings.get();
}

void TCustomClEdit::SetLines(TClWideStrings* Value) {
    if (Value == nullptr || Value == FStrings.get()) return;
    FParts.Mutate("SetLines", pcNone, [&] { FStrings->SetTextStr(Value->GetTextStr()); });
}

int32_t TCustomClEdit::GetLinesCount() const {
    return FStrings->GetParaCount();
}

void TCustomClEdit::ChangeUnlessUserOnly() {
    if (!FParts.Options().NotifyUserChangeOnly) Change();
}

void TCustomClEdit::SetText(const WideString& Value) {
    const TComponentState state = ComponentState();
    if (state.Contains(csLoading) || state.Contains(csReading) || state.Contains(csDestroying)) {
        FStrings->SetTextStr(Value);
        return;
    }
    // Converted first, so that switching CharCase converts a text that is otherwise the same.
    const WideString s = ConvertCharCase(Value);
    if (s == GetText()) return;
    FParts.Mutate("SetText", pcNone, [&] {
        // Undo puts the old text back: one group that deletes the new text and inserts the old.
        RecordTextReplacement(s);
        // The notification's handler may free the edit.
        const std::weak_ptr<int> alive = FLife;
        if (HandleAllocated()) {
            Perform(WM_SETTEXT, 1, reinterpret_cast<LPARAM>(s.c_str()));
        } else {
            // One notification, after the change, as the window's path gives: a handler that reads or sets
            // the text sees the new one.
            FStrings->SetTextStr(s);
            ChangeUnlessUserOnly();
        }
        if (alive.expired()) return;
        ScheduleLayout();
    });
}

void TCustomClEdit::WMSetText(TMessage& Message) {
    WideString s;
    if (Message.LParam != 0) {
        if (Message.WParam == 1) {
            s = reinterpret_cast<const WideChar*>(Message.LParam);
        } else {
            s = Codepages::AnsiToWide(reinterpret_cast<const char*>(Message.LParam));
        }
    }
    // The store puts the caret at the start; the layout step places the system caret there.
    FStrings->SetTextStr(s);
    Message.Result = 1;
    // Either handler may free the edit.
    const std::weak_ptr<int> alive = FLife;
    ChangeUnlessUserOnly();
    if (alive.expired()) return;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    if (HandleAllocated()) RepaintText(FParts.State().View.EditRect);
}

void TCustomClEdit::WMGetText(TMessage& Message) {
    Message.Result = 0;
    if (Message.WParam == 0 || Message.LParam == 0) return;
    const AnsiString s = Codepages::WideToAnsi(GetText());
    const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(Message.WParam) - 1);
    char* buffer = reinterpret_cast<char*>(Message.LParam);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    Message.Result = static_cast<LRESULT>(n);
}

void TCustomClEdit::WMGetTextLength(TMessage& Message) {
    Message.Result = static_cast<LRESULT>(Codepages::WideToAnsi(GetText()).size());
}

WideString TCustomClEdit::ConvertToCRLF(const WideString& S) {
    WideString r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        r += S[i];
        if (S[i] == u'\r' && (i + 1 >= S.size() || S[i + 1] != u'\n')) r += u'\n';
    }
    return r;
}

WideString TCustomClEdit::ConvertBreaksFormat(const WideString& S) {
    // Every lone CR or LF becomes CR LF; pairs already in CR LF form stay as they are.
    WideString r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        const WideChar c = S[i];
        if (c == u'\r') {
            r += u"\r\n";
            if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            r += u"\r\n";
        } else {
            r += c;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Change notification

void TCustomClEdit::Change() {
    FParts.Fire(FParts.Events().OnChange, "OnChange", this);
}

void TCustomClEdit::TriggerSelectionChangeEvent() {
    FParts.Fire(FParts.Events().OnSelectionChange, "OnSelectionChange", this);
}

void TCustomClEdit::TriggerResizeEvent() {
    FParts.Fire(FParts.Events().OnResize, "OnResize", this);
}

void TCustomClEdit::DoMouseEnter() {
    FParts.Fire(FParts.Events().OnMouseEnter, "OnMouseEnter", this);
}

void TCustomClEdit::DoMouseLeave() {
    FParts.Fire(FParts.Events().OnMouseLeave, "OnMouseLeave", this);
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TCustomClEdit::SetMultiline(bool Value) {
    FParts.Set(KELVOR_PART(Options.Multiline), Value, "SetMultiline", [&] {
        if (Value)
            SetAlignBottom(false);
        else
            SetScrollBars(ssNone);
        const TComponentState state = ComponentState();
        if (!HandleAllocated() || state.Contains(csLoading) || state.Contains(csReading))
            ScheduleLayout();
        else
            RecreateWnd();
        // The text again: single-line keeps one paragraph, multi-line splits at the line breaks.
        const WideString text = GetText();
        {
            const auto reset = FParts.Hold(KELVOR_PART(State.Text.ResetText), true, "SetMultiline");
            FStrings->SetTextStr(text);
        }
        if (HandleAllocated()) SetEditRect(GetClientRect());
    });
}

void TCustomClEdit::SetWordWrap(bool Value) {
    FParts.Set(KELVOR_PART(Options.WordWrap), Value, "SetWordWrap", [&] {
        Invalidate();
        ScheduleLayout();
    });
}

void TCustomClEdit::SetMaxLength(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.MaxLength), Value, "SetMaxLength", pcNone);
}

TClFString TCustomClEdit::GetPasswordChar() const {
    return FParts.Options().PasswordChar == 0 ? TClFString() : TClFString(1, FParts.Options().PasswordChar);
}

void TCustomClEdit::SetPasswordChar(const TClFString& Value) {
    const WideChar c = Value.empty() ? WideChar(0) : Value[0];
    FParts.Set(KELVOR_PART(Options.PasswordChar), c, "SetPasswordChar", [&] {
        // The mask is measured: wrapped lines wrap anew.
        Invalidate();
        ScheduleLayout();
    });
}

void TCustomClEdit::SetCharCase(TClEditCharCase Value) {
    FParts.Set(KELVOR_PART(Options.CharCase), Value, "SetCharCase", [&] {
        if (Value != eecNormal) {
            // SetText converts to the new case; an unchanged text stays as it is.
            SetText(GetText());
        }
    });
}

void TCustomClEdit::SetAlignment(TAlignment Value) {
    if (FParts.Options().Alignment == Value) return;
    FParts.Mutate("SetAlignment", pcNone, [&] {
        const TBatch batch(this);
        FParts.Set(KELVOR_PART(Options.Alignment), Value, "SetAlignment", pcNone);
        if (Value != taLeftJustify && !FParts.Options().RTLContent) SetWordWrap(true);
        Invalidate();
        // The caret is placed again, its column in view.
        CorrectLeftChar();
    });
}

void TCustomClEdit::SetRTLContent(bool Value) {
    FParts.Set(KELVOR_PART(Options.RTLContent), Value, "SetRTLContent", [&] {
        Invalidate();
        ScheduleLayout();
    });
}

void TCustomClEdit::SetHideSelection(bool Value) {
    FParts.Set(KELVOR_PART(Options.HideSelection), Value, "SetHideSelection", [&] {
        if (!HandleAllocated() || !Focused()) Invalidate();
    });
}

void TCustomClEdit::SetTabSpaces(int32_t Value) {
    if (Value <= 0) return;
    FParts.Set(KELVOR_PART(Options.TabSpaces), Value, "SetTabSpaces", [&] {
        FParts.Set(KELVOR_PART(State.Text.TabString), WideString(static_cast<size_t>(Value), u' '),
                   "SetTabSpaces", pcNone);
        // Tabs are measured: wrapped lines wrap anew; the caret is placed again.
        RepaintText(FParts.State().View.EditRect);
        CorrectLeftChar();
    });
}

void TCustomClEdit::SetLeftMargin(int32_t Value) {
    FParts.Set(KELVOR_PART(State.View.LeftMargin), Value, "SetLeftMargin", [&] { MarginChanged(); });
}

void TCustomClEdit::SetRightMargin(int32_t Value) {
    FParts.Set(KELVOR_PART(State.View.RightMargin), Value, "SetRightMargin", [&] { MarginChanged(); });
}

void TCustomClEdit::MarginChanged() {
    // The text's width changed: wrapped text wraps anew (the layout step sees it); the caret is placed
    // again.
    Invalidate();
    CorrectLeftChar();
}

void TCustomClEdit::SetBackground(TBitmap* Value) {
    // Assigning raises the bitmap's change event, which repaints.
    FParts.Mutate("SetBackground", pcNone, [&] { FBackground->Assign(Value); });
}

void TCustomClEdit::SetUseBackground(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseBackground), Value, "SetUseBackground", [&] {
        if (HandleAllocated()) RecreateWnd();
        Perform(CM_COLORCHANGED, 0, 0);
    });
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClEdit::ClassTypeInfo() {
    using P = TClEdit;
    // The declared defaults are the values a new edit holds (also where a form file's defaults differ:
    // RightMargin, TopMargin, UseCustomScrollBars, MaxUndoLevel, NotifyUserChangeOnly, ParentColor).
    static const TClassInfo info(
        "TClEdit", &TCustomControl::ClassTypeInfo(),
        {TypInfo::Property("Text", &P::GetText, &P::SetText),
         KELVOR_PROPERTY(P, Lines).SetStored(false),
         KELVOR_PROPERTY(P, Multiline).SetDefault(0),
         KELVOR_PROPERTY(P, WordWrap).SetDefault(0),
         KELVOR_PROPERTY(P, WantReturns).SetDefault(1),
         KELVOR_PROPERTY(P, WantTabs).SetDefault(0),
         KELVOR_PROPERTY(P, HandleDialogKeys).SetDefault(0),
         KELVOR_PROPERTY(P, ReadOnly).SetDefault(0),
         KELVOR_PROPERTY(P, MaxLength).SetDefault(0),
         KELVOR_PROPERTY(P, PasswordChar),
         KELVOR_PROPERTY(P, CharCase).SetDefault(eecNormal),
         KELVOR_PROPERTY(P, Alignment).SetDefault(taLeftJustify),
         KELVOR_PROPERTY(P, RTLContent).SetDefault(0),
         KELVOR_PROPERTY(P, AutoSelect).SetDefault(0),
         KELVOR_PROPERTY(P, HideSelection).SetDefault(1),
         KELVOR_PROPERTY(P, TabSpaces).SetDefault(4),
         KELVOR_PROPERTY(P, LeftMargin).SetDefault(1),
         KELVOR_PROPERTY(P, RightMargin).SetDefault(1),
         KELVOR_PROPERTY(P, TopMargin).SetStored(&P::TopMarginStored),
         KELVOR_PROPERTY(P, AlignBottom).SetDefault(1),
         KELVOR_PROPERTY(P, AutoSize).SetDefault(1),
         KELVOR_PROPERTY(P, BorderStyle),
         KELVOR_PROPERTY(P, BorderSides),
         KELVOR_PROPERTY(P, Flat).SetDefault(0),
         KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
         KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
         KELVOR_PROPERTY(P, LineBorderActiveColor),
         KELVOR_PROPERTY(P, LineBorderInactiveColor),
         KELVOR_PROPERTY(P, Transparent).SetDefault(0),
         KELVOR_PROPERTY(P, Background),
         KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
         KELVOR_PROPERTY(P, ImageForm),
         KELVOR_PROPERTY(P, ChangeDisabledText).SetDefault(0),
         KELVOR_PROPERTY(P, ScrollBars).SetDefault(ssNone),
         KELVOR_PROPERTY(P, UseCustomScrollBars).SetDefault(1),
         KELVOR_PROPERTY(P, FlatFocusedScrollBars).SetDefault(0),
         KELVOR_PROPERTY(P, VertScrollBarStyles).SetStored(&P::ScrollBarStylesStored),
         KELVOR_PROPERTY(P, HorzScrollBarStyles).SetStored(&P::ScrollBarStylesStored),
         KELVOR_PROPERTY(P, MaxUndoLevel).SetDefault(0),
         KELVOR_PROPERTY(P, NotifyUserChangeOnly).SetDefault(1),
         KELVOR_PROPERTY(P, UseSystemMenu).SetDefault(0),
         KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
         KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(P, ParentCtl3D).SetDefault(0),
         KELVOR_PROPERTY(P, TabStop).SetDefault(1),
         KELVOR_PROPERTY(P, Cursor).SetDefault(crIBeam)},
        TypInfo::ComponentFactory<TClEdit>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool ClEditRegistered = [] {
    Classes::RegisterClasses({&TClEdit::ClassTypeInfo()});
    return true;
}();

} // namespace
