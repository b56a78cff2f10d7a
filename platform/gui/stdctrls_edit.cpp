// The StdCtrls unit: the edit and the memo over the "Edit" class, and the memo's lines.
#include "platform/gui/stdctrls.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TCustomEdit

const TMessageTable& TCustomEdit::ClassMessages() {
    // The table is a function-local static, so it is built once, on the first call. Taking the
    // address of the parent's table as an argument makes that table exist first.
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(CN_COMMAND, TCustomEdit::CNCommand),
                                  KELVOR_ON(CM_ENTER, TCustomEdit::CMEnter),
                                  KELVOR_ON(CM_FONTCHANGED, TCustomEdit::CMFontChanged),
                                  KELVOR_ON(CM_TEXTCHANGED, TCustomEdit::CMTextChanged),
                                  KELVOR_ON(CM_CTL3DCHANGED, TCustomEdit::CMCtl3DChanged),
                                  KELVOR_ON(CM_ENABLEDCHANGED, TCustomEdit::CMEnabledChanged),
                                  KELVOR_ON(WM_SETFONT, TCustomEdit::WMSetFont),
                                  KELVOR_ON(WM_CONTEXTMENU, TCustomEdit::WMContextMenu)});
    return t;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 121;
    // This height is a starting value. AdjustHeight below replaces it with one measured from the
    // font, using the screen's device context, so no edit window is needed yet.
    FHeight = 25;
    FTabStop = true;
    FParentColor = false;
    AdjustHeight();
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "EDIT");
    // FCharCase indexes this table directly, so the order here must follow the enum's: unchanged,
    // upper, lower. A new enum value needs an entry here too.
    static const DWORD charCases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | (FPasswordChar != 0 ? ES_PASSWORD : 0u) |
                    (FReadOnly ? ES_READONLY : 0u) | charCases[FCharCase] |
                    (FHideSelection ? 0u : ES_NOHIDESEL);
    AddBorderStyle(Params, FBorderStyle);
}

void TCustomEdit::CreateWnd() {
    {
        // The flag covers just the inner block. An EN_CHANGE arriving while the window is being
        // created is not an edit by the user, and CNCommand ignores it while FCreating is true.
        TFlagScope creating(FCreating, true);
        TWinControl::CreateWnd();
    }
    // These settings belong to the window, so each new window has to be given them again. A limit
    // of 0 does not forbid text: the edit control takes it as its own maximum.
    Windows::SendMessage(GetHandle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    // The handle exists by now, so SetModified sends the flag to the window. This puts back what
    // DestroyWnd saved, or what was set before there was a window.
    SetModified(FModified);
    if (FPasswordChar != 0)
        Windows::SendMessage(GetHandle(), EM_SETPASSWORDCHAR, static_cast<uint8_t>(FPasswordChar), 0);
    // The selection goes back as start and end, not start and length: a saved start of 3 and
    // length of 4 is sent as 3 and 7. When both are 0 nothing is sent, as a new edit already has
    // its caret at 0.
    if (FSaveSelStart != 0 || FSaveSelLength != 0)
        Windows::SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(FSaveSelStart),
                             FSaveSelStart + FSaveSelLength);
    // This is the same condition as in SetAutoSize. CMFontChanged and CMCtl3DChanged look at
    // csFixedHeight, not at FAutoSize, so the two places must agree.
    if (FAutoSize && FBorderStyle == bsSingle)
        FControlStyle.Include(csFixedHeight);
    else
        FControlStyle.Exclude(csFixedHeight);
}

// The modified flag and the selection live in the window and are lost with it. They must be read
// before the inherited call, and CreateWnd later restores them from these fields.
void TCustomEdit::DestroyWnd() {
    FModified = GetModified();
    FSaveSelStart = GetSelStart();
    FSaveSelLength = GetSelLength();
    TWinControl::DestroyWnd();
}

void TCustomEdit::Change() {
    if (FOnChange) FOnChange(this);
}

void TCustomEdit::AdjustHeight() {
    HDC dc = Windows::GetDC(nullptr);
    // The old font is selected back before the context is released, because the screen's context
    // must not be given back with the control's font still in it.
    HGDIOBJ old = Windows::SelectObject(dc, GetFont()->GetHandle());
    TEXTMETRIC tm;
    Windows::GetTextMetrics(dc, &tm);
    Windows::SelectObject(dc, old);
    Windows::ReleaseDC(nullptr, dc);
    // With a system border of 1 pixel and a font 13 pixels high, the control becomes 21 pixels
    // high in 3D style and 19 in flat style.
    int border = Windows::GetSystemMetrics(SM_CYBORDER) * (GetCtl3D() ? 8 : 6);
    SetHeight(tm.tmHeight + border);
}

void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAutoSize");
    FAutoSize = Value;
    // Automatic height applies just to a single-line border. Turning it off leaves the current
    // height as it is and stops later font changes from altering it.
    if (FAutoSize && FBorderStyle == bsSingle) {
        FControlStyle.Include(csFixedHeight);
        AdjustHeight();
    } else {
        FControlStyle.Exclude(csFixedHeight);
    }
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderStyle");
    FBorderStyle = Value;
    // The border is part of the styles gathered in CreateParams, so the change needs a new window.
    // The same holds for the letter case and the hidden selection.
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    const Paintcheck::TChangeScope change(this, "SetCharCase");
    FCharCase = Value;
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    const Paintcheck::TChangeScope change(this, "SetHideSelection");
    FHideSelection = Value;
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(int Value) {
    if (FMaxLength == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMaxLength");
    FMaxLength = Value;
    // Without a window the field alone is enough, since CreateWnd sends the limit when the window
    // is made.
    if (HandleAllocated()) Windows::SendMessage(GetHandle(), EM_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

void TCustomEdit::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    const Paintcheck::TChangeScope change(this, "SetReadOnly");
    FReadOnly = Value;
    if (HandleAllocated()) Windows::SendMessage(GetHandle(), EM_SETREADONLY, Value ? 1 : 0, 0);
}

void TCustomEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPasswordChar");
    FPasswordChar = Value;
    if (HandleAllocated()) {
        // The cast to an unsigned byte keeps a character above 127 from being sign-extended into a
        // huge value. The repaint that follows shows the text already on screen with the new
        // character.
        Windows::SendMessage(GetHandle(), EM_SETPASSWORDCHAR, static_cast<uint8_t>(Value), 0);
        Invalidate();
    }
}

// While a window exists it holds the true flag and FModified may be stale. The field counts before
// creation and after DestroyWnd has copied the flag back.
bool TCustomEdit::GetModified() {
    if (HandleAllocated()) return Windows::SendMessage(GetHandle(), EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value) {
    const Paintcheck::TChangeScope change(this, "SetModified");
    if (HandleAllocated())
        Windows::SendMessage(GetHandle(), EM_SETMODIFY, Value ? 1 : 0, 0);
    else
        FModified = Value;
}

bool TCustomEdit::GetCanUndo() {
    // Testing for the window first means that asking about undo sends nothing when there is no
    // window.
    return HandleAllocated() && Windows::SendMessage(GetHandle(), EM_CANUNDO, 0, 0) != 0;
}

int TCustomEdit::GetSelStart() {
    DWORD start = 0;
    // The position comes back through a 32-bit variable because the message's packed return value
    // has just 16 bits for each end. The null second pointer says the end is not wanted.
    Windows::SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int Value) {
    const Paintcheck::TChangeScope change(this, "SetSelStart");
    // Equal start and end collapse the selection to a caret. Code that selects a range must
    // therefore set the start first and the length afterwards.
    Windows::SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(Value), Value);
}

int TCustomEdit::GetSelLength() {
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
    const Paintcheck::TChangeScope change(this, "SetSelLength");
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    // The start is kept and the end is moved: with a start of 5, a Value of 3 selects 5 to 8.
    // EM_SETSEL does not scroll, hence the separate message to bring the caret into view.
    Windows::SendMessage(GetHandle(), EM_SETSEL, start, static_cast<LPARAM>(start) + Value);
    Windows::SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
}

AnsiString TCustomEdit::GetSelText() {
    AnsiString t = GetText();
    int s = GetSelStart(), n = GetSelLength();
    // substr throws if the start lies past the end of the string, so that case returns an empty
    // string. A start equal to the size is allowed and also gives an empty string, and a length
    // that is too long is cut by substr.
    if (s < 0 || s > static_cast<int>(t.size())) return AnsiString();
    return t.substr(static_cast<size_t>(s), static_cast<size_t>(std::max(0, n)));
}

void TCustomEdit::SetSelText(const AnsiString& Value) {
    const Paintcheck::TChangeScope change(this, "SetSelText");
    // With nothing selected the text is inserted at the caret. The 0 means that the replacement
    // cannot be undone.
    Windows::SendMessage(GetHandle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::Clear() {
    // The whole text is replaced here, whereas the WM_CLEAR sent by ClearSelection deletes just
    // the selected part.
    SetText(AnsiString());
}

void TCustomEdit::ClearSelection() {
    Windows::SendMessage(GetHandle(), WM_CLEAR, 0, 0);
}

void TCustomEdit::ClearUndo() {
    Windows::SendMessage(GetHandle(), EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::CopyToClipboard() {
    Windows::SendMessage(GetHandle(), WM_COPY, 0, 0);
}

void TCustomEdit::CutToClipboard() {
    Windows::SendMessage(GetHandle(), WM_CUT, 0, 0);
}

void TCustomEdit::PasteFromClipboard() {
    Windows::SendMessage(GetHandle(), WM_PASTE, 0, 0);
}

void TCustomEdit::Undo() {
    Windows::SendMessage(GetHandle(), WM_UNDO, 0, 0);
}

void TCustomEdit::SelectAll() {
    // A start of 0 with an end of -1 is the edit control's way of selecting all text.
    Windows::SendMessage(GetHandle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::CNCommand(TMessage& Message) {
    // The high word of WParam holds the notification code. This is one route to Change;
    // CMTextChanged is the other, for cases where the window sends no EN_CHANGE.
    if (HIWORD(Message.WParam) == EN_CHANGE && !FCreating) Change();
}

void TCustomEdit::CMEnter(TMessage& Message) {
    // With the left button down, the click decides where the caret goes, so selecting everything
    // would spoil it. A multi-line edit is left out and keeps its selection on entry.
    if (FAutoSelect && !FControlState.Contains(csLButtonDown) &&
        (Windows::GetWindowLong(GetHandle(), GWL_STYLE) & ES_MULTILINE) == 0)
        SelectAll();
    InheritedMessage(Message);
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    // While the component is loading, the height is not recomputed, so a font being read in does
    // not overwrite the loaded size.
    if (FControlStyle.Contains(csFixedHeight) && !ComponentState().Contains(csLoading)) AdjustHeight();
}

// A single-line edit with a window answers new text with EN_CHANGE, so CNCommand calls Change and
// doing it here too would report it twice. With no window there is no notification, so Change is
// called here.
void TCustomEdit::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    // A multi-line edit does not report text set from outside; the control does it itself.
    if (!HandleAllocated() || (Windows::GetWindowLong(GetHandle(), GWL_STYLE) & ES_MULTILINE) != 0) Change();
}

void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
    if (Controls::NewStyleControls && FBorderStyle == bsSingle) {
        // AdjustHeight depends on the 3D setting, so the height is corrected before the window is
        // recreated.
        if (FControlStyle.Contains(csFixedHeight)) AdjustHeight();
        RecreateWnd();
    }
    InheritedMessage(Message);
}

void TCustomEdit::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomEdit::WMSetFont(TMessage& Message) {
    InheritedMessage(Message);
    // Both margins are set to 0 after the inherited handling of the font, so that these values are
    // the last ones applied. Multi-line edits keep their margins.
    if (Controls::NewStyleControls && (Windows::GetWindowLong(GetHandle(), GWL_STYLE) & ES_MULTILINE) == 0)
        Windows::SendMessage(GetHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void TCustomEdit::WMContextMenu(TWMContextMenu& Message) {
    SetFocus();
    InheritedMessage(Message.Message);
}

// ---------------------------------------------------------------------------------------------------
// TCustomMemo

const TMessageTable& TCustomMemo::ClassMessages() {
    // Chaining to the edit's table keeps its handlers in force for the memo, which adds its own
    // entry.
    static const TMessageTable t(&TCustomEdit::ClassMessages(),
                                 {KELVOR_ON(WM_GETDLGCODE, TCustomMemo::WMGetDlgCode)});
    return t;
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    FWidth = 185;
    FHeight = 89;
    // The base constructor has marked the height as fixed and measured it for one line. Switching
    // automatic sizing off clears that mark, so a font change does not shrink the memo to a single
    // line.
    SetAutoSize(false);
    FLines = std::make_unique<TMemoStrings>(this);
}

TCustomMemo::~TCustomMemo() {
    Destroying();
    // The window is destroyed in the destructor's body, while FLines and the memo's other members
    // still exist. They are gone by the time the base destructor runs.
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // The row is the reading direction and the column is FAlignment, in the order left, right,
    // centre. Right-to-left layout swaps the first two: column 1 gives ES_RIGHT in row 0 and
    // ES_LEFT in row 1.
    static const DWORD alignments[2][3] = {{ES_LEFT, ES_RIGHT, ES_CENTER}, {ES_RIGHT, ES_LEFT, ES_CENTER}};
    static const DWORD scrollBars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
    // The edit's CreateParams has set ES_AUTOHSCROLL, and a multi-line edit wraps its lines only
    // without that style. The bit must therefore be cleared after the inherited call.
    if (FWordWrap) Params.Style &= ~ES_AUTOHSCROLL;
    Params.Style |=
        ES_MULTILINE | alignments[UseRightToLeftAlignment() ? 1 : 0][FAlignment] | scrollBars[FScrollBars];
}

void TCustomMemo::SetLines(TStrings* Value) {
    const Paintcheck::TChangeScope change(this, "SetLines");
    // FLines itself is never swapped for Value: it stays the object bound to this memo, and just
    // its contents change.
    FLines->Assign(Value);
}

void TCustomMemo::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    const Paintcheck::TChangeScope change(this, "SetScrollBars");
    FScrollBars = Value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    const Paintcheck::TChangeScope change(this, "SetWordWrap");
    FWordWrap = Value;
    RecreateWnd();
}

TPoint TCustomMemo::GetCaretPos() {
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    int y = static_cast<int>(Windows::SendMessage(GetHandle(), EM_LINEFROMCHAR, end, 0));
    // An index of -1 asks for the start of the line holding the caret. With the caret at character
    // 12 on a line that starts at 10, x is 2. Both coordinates count from 0.
    int x = static_cast<int>(end) -
            static_cast<int>(Windows::SendMessage(GetHandle(), EM_LINEINDEX, static_cast<WPARAM>(-1), 0));
    return {x, y};
}

void TCustomMemo::SetCaretPos(const TPoint& Value) {
    const Paintcheck::TChangeScope change(this, "SetCaretPos");
    // This is the reverse of GetCaretPos: for a line starting at character 10, an X of 2 gives
    // position 12. The equal ends sent next leave no selection.
    LRESULT i = Windows::SendMessage(GetHandle(), EM_LINEINDEX, static_cast<WPARAM>(Value.Y), 0) + Value.X;
    Windows::SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(i), i);
}

void TCustomMemo::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    // The inherited method runs first and so still sees the Enter key. Setting Key to 0 afterwards
    // leaves no character to insert.
    if (Key == static_cast<char>(VK_RETURN) && !FWantReturns) Key = 0;
}

void TCustomMemo::WMGetDlgCode(TMessage& Message) {
    // The edit window's own answer must come first, since the code below adds to and removes from
    // that result. Removing DLGC_WANTALLKEYS lets a dialog use Enter for its default button.
    InheritedMessage(Message);
    if (FWantTabs)
        Message.Result |= DLGC_WANTTAB;
    else
        Message.Result &= ~DLGC_WANTTAB;
    if (!FWantReturns) Message.Result &= ~DLGC_WANTALLKEYS;
}

// ---------------------------------------------------------------------------------------------------
// TMemoStrings: the memo's lines are its window's lines.

int TMemoStrings::GetCount() const {
    HWND h = FMemo->GetHandle();
    // The window counts lines as displayed, so with word wrap one long paragraph counts as
    // several, and the indexes used by the other methods follow the same count.
    int n = static_cast<int>(Windows::SendMessage(h, EM_GETLINECOUNT, 0, 0));
    // A last empty line (after a final line break, or in an empty memo) is no line.
    LRESULT start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1), 0);
    // For "a", CR LF, "b", CR LF the window reports 3 lines and the result is 2. At most one empty
    // line is dropped, so blank lines before the last still count.
    if (n > 0 && Windows::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0) == 0) --n;
    return n;
}

AnsiString TMemoStrings::Get(int Index) const {
    HWND h = FMemo->GetHandle();
    LRESULT start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0);
    if (start < 0) return AnsiString();
    // EM_LINELENGTH takes a character position, not a line number, which is why the line's start
    // is looked up first. The length leaves out the line break.
    int len = static_cast<int>(Windows::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    if (len <= 0) return AnsiString();
    // EM_GETLINE reads the buffer's capacity from its first two bytes, so even a one-character
    // line needs room for them. The capacity is a 16-bit number, hence the cap at 0xFFFF.
    std::string buf(static_cast<size_t>(std::max(len, 2)) + 1, '\0');
    uint16_t max = static_cast<uint16_t>(std::min(len, 0xFFFF));
    std::memcpy(buf.data(), &max, sizeof max);
    int got = static_cast<int>(Windows::SendMessage(h, EM_GETLINE, static_cast<WPARAM>(Index),
                                                    reinterpret_cast<LPARAM>(buf.data())));
    // The window does not end the copied text with a null, so its returned count sets the final
    // length.
    buf.resize(static_cast<size_t>(std::clamp(got, 0, len)));
    return buf;
}

void TMemoStrings::Put(int Index, const AnsiString& S) {
    HWND h = FMemo->GetHandle();
    LRESULT start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0);
    if (start < 0) return;
    LRESULT len = Windows::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    // The range stops before the line break, so the replaced line stays apart from the next one.
    // An index past the last line has already returned without a change.
    Windows::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start + len);
    Windows::SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
}

void TMemoStrings::Insert(int Index, const AnsiString& S) {
    // A negative index must not reach EM_LINEINDEX, where -1 stands for the caret's line.
    if (Index < 0) return;
    HWND h = FMemo->GetHandle();
    LRESULT start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0);
    AnsiString line;
    if (start >= 0) {
        line = S + "\r\n";
    } else {
        // There is no line at Index, so the text is appended after the previous one and the break
        // goes in front. Inserting "c" at 1 into "ab" writes CR LF and "c" at position 2.
        start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index - 1), 0);
        if (start < 0) return;
        LRESULT len = Windows::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
        // An empty last line is not counted by GetCount, so an Index after it is past the end of
        // the list and nothing is inserted.
        if (len == 0) return;
        start += len;
        line = "\r\n" + S;
    }
    Windows::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start);
    Windows::SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void TMemoStrings::Delete(int Index) {
    HWND h = FMemo->GetHandle();
    LRESULT start = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0);
    if (start < 0) return;
    // Ending at the next line's start removes the break as well. The last line has no next one, so
    // its text alone goes; the empty line left behind is not counted by GetCount.
    LRESULT end = Windows::SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index + 1), 0);
    if (end < 0) end = start + Windows::SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    Windows::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), end);
    Windows::SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

void TMemoStrings::Clear() {
    FMemo->Clear();
}

AnsiString TMemoStrings::GetTextStr() const {
    return FMemo->GetText();
}

void TMemoStrings::SetTextStr(const AnsiString& Value) {
    // Any line break style becomes CR LF, as the edit window keeps its lines.
    AnsiString t;
    t.reserve(Value.size());
    for (size_t i = 0; i < Value.size(); ++i) {
        char c = Value[i];
        if (c == '\r') {
            t += "\r\n";
            // The LF of a CR LF pair is skipped so that the pair yields one break. A lone CR or a
            // lone LF also yields one.
            if (i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            t += "\r\n";
        } else {
            t += c;
        }
    }
    // Setting the same text again stops here, which keeps the caret and the undo state and reports
    // no change.
    if (t == FMemo->GetText()) return;
    HWND h = FMemo->GetHandle();
    // WM_SETTEXT returns 0 when the window cannot take the text. The exception leaves before any
    // change is reported.
    if (Windows::SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str())) == 0)
        throw EInvalidOperation("Text exceeds memo capacity");
    // The text went straight to the window, and a multi-line edit sends no EN_CHANGE for that.
    // This message leads through CMTextChanged to Change.
    FMemo->Perform(CM_TEXTCHANGED, 0, 0);
}

void TMemoStrings::SetUpdateState(bool Updating) {
    if (!FMemo->HandleAllocated()) return;
    Windows::SendMessage(FMemo->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
    // Changes made while redrawing was off have not been painted, so the memo is refreshed once
    // drawing is on again.
    if (!Updating) FMemo->Refresh();
}

void TCustomEdit::SetAutoSelect(bool Value) {
    // CMEnter reads this field at the moment of entry, so the window needs no message.
    Paintcheck::ChangeField(this, FAutoSelect, std::move(Value), "SetAutoSelect");
}

void TCustomEdit::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

void TCustomMemo::SetWantReturns(bool Value) {
    // KeyPress and WMGetDlgCode read the field for each message, so a new value takes effect
    // without recreating the window.
    Paintcheck::ChangeField(this, FWantReturns, std::move(Value), "SetWantReturns");
}

void TCustomMemo::SetWantTabs(bool Value) {
    Paintcheck::ChangeField(this, FWantTabs, std::move(Value), "SetWantTabs");
}
