// The control library's Unicode edit: a windowed control that keeps its text as UTF-16 in its own
// line store (cledits_strings.h), draws every character itself, scrolls with the window's scroll bars
// or two of the library's scroll bars, takes keys, mouse, clipboard and input-method text itself,
// answers the system edit control's messages and keeps an undo stack (cledits_undo.h).
//
// It is single-line or multi-line, wraps words, aligns left, right or centred, masks text with a
// password character, forces upper or lower case, draws a flat or themed border and paints over a
// tiled bitmap, an image form or its parent's background.
//
// Positions. The caret, the selection and the undo records are kept as places in the text (paragraph,
// offset), so that no rewrap moves what the user typed or selected. The display lines are derived from
// the text by one layout step, EnsureLayout (cledits_layout.cpp), which also keeps the scroll position,
// the scroll bars and the system caret; setters change state, schedule that step and invalidate. The
// members that speak of positions take and give display positions (X, Y): Y counts display lines over all
// paragraphs, X is a column (UTF-16 units) in that line. The end of a wrapped display line and the start
// of the next line of the same paragraph are the same text position; a place remembers which of the two
// shows it. A character index counts UTF-16 units over the whole text with every paragraph break counted
// as two (CR LF).
//
//     auto* edit = new TClEdit(Form);
//     edit->SetParent(Form);
//     edit->SetMultiline(true);
//     edit->SetWordWrap(true);
//     edit->SetText(u"first\r\nsecond");
//     edit->SetOnChange([](TObject*) { ... });
//
// The unit's sources split by concern: cledits.cpp (construction, properties, text), cledits_caret.cpp
// (caret, selection, index mapping), cledits_strings.cpp (line store), cledits_undo.cpp (undo),
// cledits_measure.cpp / _paint.cpp / _layout.cpp / _messages.cpp (measuring, painting, borders,
// scrolling, the layout step, edit messages), cledits_keys.cpp / _input.cpp / _clipboard.cpp (keyboard,
// mouse, focus, input method, clipboard).
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "controls/foundation/clscrollbar.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "controls/standard/cledits_measure.h"
#include "controls/standard/cledits_strings.h"
#include "controls/standard/cledits_undo.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/graphics.h"
#include "platform/gui/libraries.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/winctrls.h"

#include <memory>

class TCustomClImageForm;
class TImgFormChangeLink;

enum TClEditCharCase : uint8_t { eecNormal, eecUpperCase, eecLowerCase };
// The directions of Scroll, valued as the window scroll codes SB_LINEUP .. SB_PAGEDOWN.
enum TClEditScrollDir : uint8_t { esdLineUp, esdLineDown, esdPageUp, esdPageDown };

const TTypeInfo* TypeInfo(const TClEditCharCase*);

// What the published properties choose (the look and the behaviour).
struct TClEditOptions {
    bool Multiline = false;
    bool WordWrap = false;
    bool WantReturns = true;
    bool WantTabs = false;
    bool HandleDialogKeys = false;
    bool ReadOnly = false;
    int32_t MaxLength = 0;
    WideChar PasswordChar = 0; // 0: no masking
    TClEditCharCase CharCase = eecNormal;
    TAlignment Alignment = taLeftJustify;
    bool RTLContent = false;
    bool AutoSelect = false;
    bool HideSelection = true;
    int32_t TabSpaces = 4;
    bool AlignBottom = true;
    bool AutoSize = true;
    TBorderStyle BorderStyle = bsSingle;
    TClFlatBorderOptions Border;
    bool Transparent = false;
    bool UseBackground = false;
    bool ChangeDisabledText = false;
    TScrollStyle ScrollBars = ssNone;
    bool UseCustomScrollBars = true;
    bool NotifyUserChangeOnly = true;
    bool UseSystemMenu = false;
    // The shared background provider (not owned).
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClEditOptions&) const = default;
};

// Where the text is shown: the text area, its margins and the scroll position.
struct TClEditView {
    TRect EditRect{};       // the text area in client coordinates
    int32_t LeftMargin = 1; // gaps inside EditRect in pixels
    int32_t TopMargin = 0;  // computed while AlignBottom
    int32_t RightMargin = 1;
    int32_t TopLine = 0;            // first visible display line
    int32_t LeftChar = 0;           // first visible column
    int32_t LinesPerPage = 0;       // (EditRect.Bottom - TopMargin) div LineHeight
    int32_t LineHeight = 0;         // |Font.Height| + 2
    int32_t FitChars = 0;           // characters of the caret line that fit the text width
    bool LineWiderThanArea = false; // the caret line is wider than the text area
    bool operator==(const TClEditView&) const = default;
};

// A place of the caret or of a selection end: a text position, and at a wrap point (the end of one
// display line, which is also the start of the next) the line that shows it.
struct TClEditPlace {
    TClTextPosition Pos;
    bool LineStart = false; // shown at the start of the later line
    bool operator==(const TClEditPlace&) const = default;
};

// The caret and the selection as places in the text: no rewrap moves them.
struct TClEditSelection {
    TClEditPlace Caret;
    TClEditPlace SelAnchor; // the fixed end; equals the caret after every plain move
    TClEditPlace SelFirst;  // the selection ordered: SelFirst is not after SelLast
    TClEditPlace SelLast;
    bool HasSelection = false;
    bool EndKeyMove = false; // set while End moves the caret: SetCaretX stays on the line
    bool operator==(const TClEditSelection&) const = default;
};

// The caret and the selection in display positions, as the current layout shows the places (GetCaret).
struct TClEditCaret {
    int32_t CaretX = 0;
    int32_t CaretY = 0;
    TPoint SelAnchor{};
    TPoint SelFirst{};
    TPoint SelLast{};
    bool HasSelection = false;
    bool EndKeyMove = false;
    bool CaretCreated = false;
    bool operator==(const TClEditCaret&) const = default;
};

// What the layout step has still to do: kept beside the parts, as the layout's due flag is, since the
// edit's own changes ask for it and the step answers it.
struct TClEditLayoutRequests {
    int32_t Batch = 0;              // open batches: the layout step waits for the end of the outermost
    bool Running = false;           // the layout step is running (it does not start again inside)
    bool CaretLineInView = false;   // the layout step scrolls the caret's line into view
    bool CaretColumnInView = false; // the layout step scrolls the caret's column into view
    bool FontChanged = false;       // the font changed since the lines were wrapped
};

// The measures the lines were wrapped with (another width, mask, tab width, font or wrapping mode wraps
// every paragraph anew).
struct TClEditLayout {
    bool Wrapped = false;           // the lines were wrapped (a window or a fit function measured them)
    int32_t WrapWidth = 0;
    int32_t WrapTabSpaces = 0;
    WideChar WrapPasswordChar = 0;
    bool WrapRightToLeft = false;
    bool operator==(const TClEditLayout&) const = default;
};

// What EnsureLayout brings up to date: the display lines only (wrapping and numbering), or also the view
// (scroll position, scroll bars, the system caret).
struct TClEditLayoutRange {
    enum TKind : uint8_t { lrLines, lrView };
    TKind Kind = lrView;
    static TClEditLayoutRange Lines() { return {lrLines}; }
    static TClEditLayoutRange View() { return {lrView}; }
};

// Keyboard and mouse state between messages.
struct TClEditInput {
    WideString PendingChars; // the keyboard translation's text waiting for KeyPress
    uint8_t PendingDeadChar = 0;
    int32_t DeadKeyCount = 1;
    bool HasPendingChars = false;
    bool MouseSelecting = false; // left button pressed over the text; KeyDown does nothing meanwhile
    bool MouseOver = false;      // between CM_MOUSEENTER and CM_MOUSELEAVE
    bool CaretCreated = false;   // the system caret exists (made on focus)
    char16_t CharUnit = 0;       // the UTF-16 unit of the WM_CHAR being handled (0: none)
    int32_t SkipUnits = 0;       // WM_CHAR units of a key whose text KeyPress took from PendingChars
    bool operator==(const TClEditInput&) const = default;
};

// The text's own state beside the line store.
struct TClEditText {
    bool Modified = false;          // changed by the user since the program last reset it
    bool ResetText = false;         // set while SetMultiline re-applies the text: the store rebuilds anyway
    WideString TabString = u"    "; // TabSpaces blanks: a tab is drawn and measured as this
    WideString Hint;                // the Unicode hint; the framework's ANSI hint holds its packed form
    bool operator==(const TClEditText&) const = default;
};

// What the edit knows while it runs: where the text is shown, the caret and the selection as places,
// the input between messages and the text's own state.
struct TClEditState {
    TClEditView View;
    TClEditSelection Sel;
    TClEditInput Input;
    TClEditText Text;
    bool operator==(const TClEditState&) const = default;
};

// The edit's events (the published OnX properties).
struct TClEditEvents {
    TEventSlot<TNotifyEvent> OnChange;
    TEventSlot<TNotifyEvent> OnSelectionChange;
    TEventSlot<TNotifyEvent> OnResize;
    TEventSlot<TNotifyEvent> OnMouseEnter;
    TEventSlot<TNotifyEvent> OnMouseLeave;
    bool operator==(const TClEditEvents&) const = default;
};

using TClEditParts = TControlParts<TClEditOptions, TClEditState, TClEditLayout, TClEditEvents>;

class TCustomClEdit : public TClXPThemedControl {
    KELVOR_MESSAGES(TCustomClEdit, TClXPThemedControl)

public:
    explicit TCustomClEdit(TComponent* AOwner);
    ~TCustomClEdit() override;
    AnsiString ClassName() const override { return "TCustomClEdit"; }

    // ---- Text ----
    // The whole text: the paragraphs joined with CR LF.
    WideString GetText() const;
    // Replaces the whole text (converted to CharCase); recorded for undo; nothing when unchanged.
    void SetText(const WideString& Value);
    TClWideStrings* GetLines() const;
    TClEditStrings* GetStrings() const { return FStrings.get(); }
    // Copies the other list's text in.
    void SetLines(TClWideStrings* Value);
    // The number of display lines.
    int32_t GetLinesCount() const;
    static WideString ConvertToCRLF(const WideString& S);
    static WideString ConvertBreaksFormat(const WideString& S);

    // ---- Properties ----
    bool GetMultiline() const { return FParts.Options().Multiline; }
    void SetMultiline(bool Value);
    bool GetWordWrap() const { return FParts.Options().WordWrap; }
    void SetWordWrap(bool Value);
    bool GetWantReturns() const { return FParts.Options().WantReturns; }
    void SetWantReturns(bool Value) {
        FParts.Set(KELVOR_PART(Options.WantReturns), Value, "SetWantReturns", pcNone);
    }
    bool GetWantTabs() const { return FParts.Options().WantTabs; }
    void SetWantTabs(bool Value) { FParts.Set(KELVOR_PART(Options.WantTabs), Value, "SetWantTabs", pcNone); }
    bool GetHandleDialogKeys() const { return FParts.Options().HandleDialogKeys; }
    void SetHandleDialogKeys(bool Value) {
        FParts.Set(KELVOR_PART(Options.HandleDialogKeys), Value, "SetHandleDialogKeys", pcNone);
    }
    bool GetReadOnly() const { return FParts.Options().ReadOnly; }
    // A themed edit draws its read-only background.
    void SetReadOnly(bool Value) { FParts.Set(KELVOR_PART(Options.ReadOnly), Value, "SetReadOnly", pcPaint); }
    int32_t GetMaxLength() const { return FParts.Options().MaxLength; }
    virtual void SetMaxLength(int32_t Value);
    // The mask as a string: empty, or the one masking character.
    TClFString GetPasswordChar() const;
    void SetPasswordChar(const TClFString& Value);
    TClEditCharCase GetCharCase() const { return FParts.Options().CharCase; }
    void SetCharCase(TClEditCharCase Value);
    TAlignment GetAlignment() const { return FParts.Options().Alignment; }
    void SetAlignment(TAlignment Value);
    bool GetRTLContent() const { return FParts.Options().RTLContent; }
    // Right-to-left content wraps its own way: the lines are laid out again.
    void SetRTLContent(bool Value);
    bool GetAutoSelect() const { return FParts.Options().AutoSelect; }
    void SetAutoSelect(bool Value) {
        FParts.Set(KELVOR_PART(Options.AutoSelect), Value, "SetAutoSelect", pcNone);
    }
    bool GetHideSelection() const { return FParts.Options().HideSelection; }
    void SetHideSelection(bool Value);
    int32_t GetTabSpaces() const { return FParts.Options().TabSpaces; }
    void SetTabSpaces(int32_t Value);
    const WideString& GetTabString() const { return FParts.State().Text.TabString; }
    int32_t GetLeftMargin() const { return FParts.State().View.LeftMargin; }
    void SetLeftMargin(int32_t Value);
    int32_t GetRightMargin() const { return FParts.State().View.RightMargin; }
    void SetRightMargin(int32_t Value);
    int32_t GetTopMargin() const { return FParts.State().View.TopMargin; }
    void SetTopMargin(int32_t Value);
    // While AlignBottom the top margin is computed from the height: a form does not store it.
    bool TopMarginStored() const { return !FParts.Options().AlignBottom; }
    bool GetAlignBottom() const { return FParts.Options().AlignBottom; }
    void SetAlignBottom(bool Value);
    bool GetAutoSize() const { return FParts.Options().AutoSize; }
    void SetAutoSize(bool Value);
    TBorderStyle GetBorderStyle() const { return FParts.Options().BorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    bool GetFlat() const { return FParts.Options().Border.Flat; }
    virtual void SetFlat(bool Value);
    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Border.ActiveBorderType; }
    virtual void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FParts.Options().Border.InactiveBorderType; }
    virtual void SetInactiveBorderType(TClFlatBorderType Value);
    TColor GetLineBorderActiveColor() const { return FParts.Options().Border.LineBorderActiveColor; }
    virtual void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FParts.Options().Border.LineBorderInactiveColor; }
    virtual void SetLineBorderInactiveColor(TColor Value);
    bool GetTransparent() const { return FParts.Options().Transparent; }
    void SetTransparent(bool Value);
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    bool GetUseBackground() const { return FParts.Options().UseBackground; }
    void SetUseBackground(bool Value);
    TCustomClImageForm* GetImageForm() const { return FParts.Options().ImageForm; }
    virtual void SetImageForm(TCustomClImageForm* Value);
    bool GetChangeDisabledText() const { return FParts.Options().ChangeDisabledText; }
    void SetChangeDisabledText(bool Value);
    TScrollStyle GetScrollBars() const { return FParts.Options().ScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool GetUseCustomScrollBars() const { return FParts.Options().UseCustomScrollBars; }
    void SetUseCustomScrollBars(bool Value);
    bool GetFlatFocusedScrollBars() const { return FParts.Options().Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollBars(bool Value);
    TClScrollBarStyles* GetVertScrollBarStyles() const { return FVertScrollBarStyles.get(); }
    void SetVertScrollBarStyles(TClScrollBarStyles* Value);
    TClScrollBarStyles* GetHorzScrollBarStyles() const { return FHorzScrollBarStyles.get(); }
    void SetHorzScrollBarStyles(TClScrollBarStyles* Value);
    // The styles are stored in a form only for a multi-line edit with custom bars.
    bool ScrollBarStylesStored() const;
    TClScrollBar* GetVertScrollBar() const { return FVertScrollBar; }
    TClScrollBar* GetHorzScrollBar() const { return FHorzScrollBar; }
    int32_t GetMaxUndoLevel() const { return FUndoList->GetMaxUndo(); }
    void SetMaxUndoLevel(int32_t Value) {
        FParts.Mutate("SetMaxUndoLevel", pcNone, [&] { FUndoList->SetMaxUndo(Value); });
    }
    bool GetNotifyUserChangeOnly() const { return FParts.Options().NotifyUserChangeOnly; }
    void SetNotifyUserChangeOnly(bool Value) {
        FParts.Set(KELVOR_PART(Options.NotifyUserChangeOnly), Value, "SetNotifyUserChangeOnly", pcNone);
    }
    bool GetUseSystemMenu() const { return FParts.Options().UseSystemMenu; }
    void SetUseSystemMenu(bool Value) {
        FParts.Set(KELVOR_PART(Options.UseSystemMenu), Value, "SetUseSystemMenu", pcNone);
    }
    void SetUseXPThemes(bool Value) override;
    // The Unicode hint; the framework's ANSI hint holds its packed form.
    const WideString& GetHint() const { return FParts.State().Text.Hint; }
    void SetHint(const WideString& Value);
    bool GetModified() const { return FParts.State().Text.Modified; }
    void SetModified(bool Value) {
        FParts.Set(KELVOR_PART(State.Text.Modified), Value, "SetModified", pcNone);
    }

    const TNotifyEvent& GetOnChange() const { return FParts.Events().OnChange.Get(); }
    void SetOnChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(Value), "SetOnChange");
    }
    const TNotifyEvent& GetOnSelectionChange() const { return FParts.Events().OnSelectionChange.Get(); }
    void SetOnSelectionChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSelectionChange), std::move(Value), "SetOnSelectionChange");
    }
    const TNotifyEvent& GetOnResize() const { return FParts.Events().OnResize.Get(); }
    void SetOnResize(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnResize), std::move(Value), "SetOnResize");
    }
    const TNotifyEvent& GetOnMouseEnter() const { return FParts.Events().OnMouseEnter.Get(); }
    void SetOnMouseEnter(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseEnter), std::move(Value), "SetOnMouseEnter");
    }
    const TNotifyEvent& GetOnMouseLeave() const { return FParts.Events().OnMouseLeave.Get(); }
    void SetOnMouseLeave(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMouseLeave), std::move(Value), "SetOnMouseLeave");
    }

    // ---- State (read by painting, tests and the other concerns) ----
    const TClEditParts& GetParts() const { return FParts; }
    const TClEditOptions& GetOptions() const { return FParts.Options(); }
    const TClEditView& GetView() const { return FParts.State().View; }
    const TClEditSelection& GetSelection() const { return FParts.State().Sel; }
    const TClEditInput& GetInput() const { return FParts.State().Input; }
    const TClEditLayout& GetLayout() const { return FParts.Layout(); }
    const TClEditText& GetTextState() const { return FParts.State().Text; }
    // The caret and the selection in display positions (the lines laid out first).
    TClEditCaret GetCaret();
    TClActionList* GetUndoList() const { return FUndoList.get(); }
    const TRect& GetEditRect() const { return FParts.State().View.EditRect; }
    int32_t GetTopLine() const { return FParts.State().View.TopLine; }
    int32_t GetLeftChar() const { return FParts.State().View.LeftChar; }
    int32_t GetLinesPerPage() const { return FParts.State().View.LinesPerPage; }
    int32_t GetLineHeight() const { return FParts.State().View.LineHeight; }
    bool GetResetText() const { return FParts.State().Text.ResetText; }
    // Puts the caret at the start of the text, without a selection, after the store's text was replaced.
    void ResetCaret();
    // True while the edit has the focus or the mouse is over it.
    bool IsActive();

    // ---- The layout step ----
    // Brings layout up to date for Range: wraps and numbers the display lines whose text or measures
    // changed (only as far as a change reaches); for the view, keeps the first visible line on its text
    // through a rewrap, scrolls the caret into view when a caret move asked for it, sets the scroll bars
    // (whose text area may wrap the lines once more) and places the system caret. Paint, hit testing,
    // caret placement and scrolling call it first; it is the only place where layout state changes.
    void EnsureLayout(const TClEditLayoutRange& Range);
    // The store's text changed (from the edit or through Lines): it is laid out again and shown.
    void LinesChanged();

    // ---- Change notification ----
    virtual void Change();
    virtual void TriggerSelectionChangeEvent();
    virtual void TriggerResizeEvent();
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();

    // ---- Caret and selection (display positions; the lines are laid out first) ----
    TPoint GetCaretXY();
    void SetCaretXY(TPoint P);
    int32_t GetCaretX() { return GetCaretXY().X; }
    int32_t GetCaretY() { return GetCaretXY().Y; }
    void SetCaretX(int32_t X);
    void SetCaretY(int32_t Y);
    // Moves the caret and makes it the selection anchor (a plain caret move).
    void MoveCaretTo(TPoint P);
    void MoveCaret(TPoint P);
    // (X, Y) becomes the moving end of a selection from SelAnchor; the caret stays.
    void SetSelection(int32_t X, int32_t Y);
    void SetSelAnchor(TPoint P);
    void UnSelect();
    void SelectAll();
    // Deletes the selected text (recorded for undo) and ends the selection, which raises its event;
    // false when that event's handler freed the edit, which the caller must then leave alone.
    bool DeleteSelection();
    WideString GetSelectedText() const;
    virtual int32_t GetSelStart() const;
    virtual void SetSelStart(int32_t Value);
    virtual int32_t GetSelLength() const;
    virtual void SetSelLength(int32_t Value);
    WideString GetSelText() const { return GetSelectedText(); }
    virtual void SetSelText(const WideString& Value);
    // A position inside the text: a line past the last stands for the text's end, a column past its
    // line's end for that end.
    TPoint ClampToText(TPoint P);
    TPoint CaretFromChar(int32_t Index);
    int32_t CharFromCaret(int32_t X, int32_t Y);
    TPoint GetNextWord(TPoint P);
    TPoint GetPrevWord(TPoint P);
    // The place display position P shows (P kept inside the text; column 0 of a wrapped paragraph's later
    // line is that line's start), and the display position that shows a place.
    TClEditPlace PlaceAt(TPoint P);
    TPoint PointOf(const TClEditPlace& Place);

    // ---- Undo ----
    void Undo();
    bool GetCanUndo() const { return FUndoList->GetCanUndo(); }

    // ---- Measuring and painting ----
    WideString StringToPassword(const WideString& S) const;
    WideString ExpandTabbedString(const WideString& S) const;
    TSize TextSize(const WideString& S);
    int32_t CharsFitRight(int32_t Width, const WideString& S, int32_t Start);
    int32_t CharsFitLeft(int32_t Width, const WideString& S, int32_t End);
    void DrawTabbedText(HDC DC, int32_t X, int32_t Y, const WideString& S, TSize& Size);
    virtual TPoint PosFromCaret(int32_t X, int32_t Y);
    virtual TPoint CaretFromPos(TPoint P);
    void SetCaretPosition(int32_t X, int32_t Y);
    void RepaintText(const TRect& R);
    // The flat (or, without Flat, sunken) border and flat scroll bars on DC, a DC of the edit's whole
    // window; nothing with a theme or without a DC. Only painting calls it.
    void DrawFlatBorder(HDC DC);
    void DrawBackground(HDC DC, const TRect& R);
    void DrawParentControl(HDC DC);

    // ---- Scrolling and layout ----
    // Has the layout step set the scroll bars again.
    void SetScrollBarsInfo();
    void SetTopLine(int32_t Value);
    void SetLeftChar(int32_t Value);
    // Has the layout step bring the caret's column into view.
    void CorrectLeftChar();
    void Scroll(TClEditScrollDir Dir);
    void ScrollCaret();
    virtual void SetEditRect(const TRect& R);
    void DoSetEditRect(const TRect& R);
    void SetBottomAlign();
    void UpdateHeight();
    void AdjustHeight();

    // ---- Clipboard ----
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // Defers the layout step to the end of the outermost batch: a batch's work (text, caret, view) is
    // laid out once. The batch ends before the edit raises its events, so handlers see the layout done;
    // it touches nothing once a handler has freed the edit.
    class TBatch {
    public:
        explicit TBatch(TCustomClEdit* Edit);
        ~TBatch() noexcept(false);
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;
        // Ends the batch now (the layout step runs when it was the outermost).
        void Close();

    private:
        TCustomClEdit* FEdit;
        std::weak_ptr<int> FAlive;
        int FExceptions;
        bool FOpen = true;
    };
    // Marks the view for the layout step, which runs at once unless a batch is open.
    void ScheduleLayout();

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    // Whether the text area is drawn highlighted as a whole (a focus cue of a subclass that shows no
    // caret); painting reads it.
    virtual bool HighlightsText() { return false; }
    // The colour of the text where it is not selected or highlighted: the font's, or clGrayText while
    // disabled with ChangeDisabledText; painting reads it.
    virtual TColor TextColor();
    WideString GetThemedClassName() override { return u"EDIT"; }
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Text messages (cledits.cpp).
    void WMSetText(TMessage& Message);
    void WMGetText(TMessage& Message);
    void WMGetTextLength(TMessage& Message);
    // Painting and borders.
    void WMNCPaint(TMessage& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMWindowPosChanged(TWMWindowPosChanged& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    // Scrolling and layout.
    void WMSize(TWMSize& Message);
    void WMVScroll(TWMScroll& Message);
    void WMHScroll(TWMScroll& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void EMSetRect(TMessage& Message);
    void EMSetRectNP(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    void OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    void SBChanged(TObject* Sender);
    // Keyboard.
    void WMGetDlgCode(TMessage& Message);
    void WMKeyDown(TWMKey& Message);
    void WMChar(TWMKey& Message);
    void WMDeadChar(TMessage& Message);
    // Clipboard, focus, mouse, input method, menus, hint.
    void WMCut(TMessage& Message);
    void WMCopy(TMessage& Message);
    void WMPaste(TMessage& Message);
    void WMClear(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMEnable(TMessage& Message);
    void WMCommand(TMessage& Message);
    void WMContextMenu(TWMContextMenu& Message);
    void WMImeStartComposition(TMessage& Message);
    void WMImeComposition(TMessage& Message);
    void WMInputLangChange(TMessage& Message);
    void WMCaptureChanged(TMessage& Message);
    void WMSetCursor(TWMSetCursor& Message);
    void CMHintShow(TCMHintShow& Message);
    void MakeCaret();
    // The system edit messages.
    void EMGetSel(TMessage& Message);
    void EMSetSel(TMessage& Message);
    void EMGetLine(TMessage& Message);
    void EMGetLineCount(TMessage& Message);
    void EMLineIndex(TMessage& Message);
    void EMReplaceSel(TMessage& Message);
    void EMGetFirstVisibleLine(TMessage& Message);
    void EMScroll(TMessage& Message);
    void EMLineScroll(TMessage& Message);
    void EMScrollCaret(TMessage& Message);
    void EMLineFromChar(TMessage& Message);
    void EMPosFromChar(TMessage& Message);
    void EMCanUndo(TMessage& Message);
    void EMUndo(TMessage& Message);
    // Lays the view out before the paint begins, so that the paint only draws.

    // Calls Change unless NotifyUserChangeOnly (the message paths' notification).
    void ChangeUnlessUserOnly();
    // Records an undo action between two text positions (nothing while the list is locked).
    void AddUndo(TClActionType Kind, TClTextPosition StartPos, TClTextPosition EndPos,
                 const WideString& Text) {
        FUndoList->AddAction(Kind, TPoint{StartPos.Offset, StartPos.Para}, TPoint{EndPos.Offset, EndPos.Para},
                             Text);
    }

    TClEditParts FParts{this};
    TClEditLayoutRequests FRequests;
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    std::unique_ptr<TClEditStrings> FStrings;
    TClScrollBar* FVertScrollBar = nullptr; // owned as components of the edit
    TClScrollBar* FHorzScrollBar = nullptr;
    std::unique_ptr<TClScrollBarStyles> FVertScrollBarStyles;
    std::unique_ptr<TClScrollBarStyles> FHorzScrollBarStyles;
    std::unique_ptr<TClActionList> FUndoList;
    Windows::FARPROC FToUnicode = nullptr; // "ToUnicode" of USER32, bound at construction

private:
    void BackgroundChanged(TObject* Sender);
    void ImageFormChange(TObject* Sender);
    // After a margin changed: the lines wrap anew in the new width and the text is shown again.
    void MarginChanged();
    // Makes one of the two owned scroll bars with its styles object.
    TClScrollBar* MakeScrollBar(TScrollBarKind Kind, std::unique_ptr<TClScrollBarStyles>& Styles);
    // Records replacing the whole text by NewText so that one undo step puts the old text back.
    void RecordTextReplacement(const WideString& NewText);

    // Paint and layout (private helpers of the measuring, painting and layout code)
    // How characters are shown and where lines stand: the one geometry painting, the caret and hit
    // testing share.
    Cledits::TMeasureStyle MeasureStyle() const;
    Cledits::TLineGeometry LineGeometry() const;
    // The alignment the lines are shown with: right-to-left content starts at the right, so its left
    // and right alignments trade places.
    TAlignment ShownAlignment() const;
    // Display line Line as laid out, measured in DC (which holds the edit's font) from LeftChar as far as
    // the text area reaches (or Reach pixels, the larger).
    Cledits::TLineLayout LayoutOf(HDC DC, int32_t Line, int32_t Reach = 0) const;
    // Display line Line's text as laid out.
    std::u16string_view LineText(int32_t Line) const;
    // Display lines as laid out (an empty store shows one) and the last one's index.
    int32_t LineCount() const;
    int32_t LastLine() const;
    // The first character index of paragraph Para (a break counts two).
    int32_t ParagraphStart(int32_t Para) const;
    // The display position of a place, and the place of a display position, by the current layout.
    TPoint LaidOutPoint(const TClEditPlace& Place) const;
    TClEditPlace LaidOutPlace(TPoint P) const;
    // Custom scroll bars in a multi-line edit; a flat border drawn by the edit itself; an image form
    // whose picture is shown.
    bool CustomBars() const;
    bool FlatMode() const;
    bool ImageFormShown() const;
    // The client area less the custom bars: what the text's off-screen bitmap covers.
    TRect TextBitmapRect();
    // Draws the visible lines and the selection into DC (read-only).
    void PaintText(HDC DC);
    void PaintThemedFrame();
    // Schedules the border for repainting (with the frame, or inside the client area where the flat
    // border lies there).
    void InvalidateBorder();
    // The layout step's parts: how the lines wrap now and whether that is how they were wrapped; the
    // lines; the view (top line, caret in view, the caret line's measures); the bars; the system caret.
    TClWrapRule WrapRule(HDC DC);
    bool WrapChanged() const;
    void LayOutLines(HDC DC, TClEditLayout& Layout);
    void LayOutView(HDC DC);
    void LayOutCaretColumn(HDC DC);
    void LayOutBars(HDC DC);
    void PlaceSystemCaret();
    // The border as the edit shows it now.
    TClFlatBorderLook BorderLook();
    // Hands a range to a bar (null: nothing to scroll, the bar shows disabled).
    void ShowBarRange(TClScrollBar* Bar, int Which, const SCROLLINFO* Info);
    // After the top line or the first column moved: the text is shown again and the view laid out.
    void ViewMoved();
    void UpdateLinesPerPage();
    bool AutoHeightNow();
    // After the bars were set: the text area follows a bar that appeared or went (shown before: the args).
    void FollowBarsShown(bool VertShown, bool HorzShown);
    // Puts the caret at a place (the anchor too when Anchor) and has the layout step bring its column
    // into view, and its line when LineInView.
    void PlaceCaret(const TClEditPlace& Place, bool Anchor, bool LineInView);
    // End becomes the moving end of a selection from the anchor.
    void SelectTo(const TClEditPlace& End);
    // The text position of character index Index (see CaretFromChar), and the index of a position.
    TClTextPosition PosFromChar(int32_t Index) const;
    int32_t CharFromPos(TClTextPosition P) const;
    // The caret's text position.
    TClTextPosition CaretPos() const { return FParts.State().Sel.Caret.Pos; }
    // -- end of Paint and layout --

    // Input (private helpers of the keyboard, mouse, clipboard and input-method code)
    // Expires when the edit is freed: input code checks it after raising an event, as a handler may
    // free the edit.
    std::shared_ptr<int> FLife = std::make_shared<int>(0);
    void TranslateKey(TWMKey& Message);
    void PlainKey(uint16_t& Key);
    void ShiftKey(uint16_t& Key, bool Ctrl);
    void CtrlKey(uint16_t& Key);
    // Moves the caret as a navigation key does (Ctrl: by words, to the text's ends); false for other keys.
    bool NavigateKey(uint16_t Key, bool Ctrl);
    int32_t CaretLineLength();
    // 1, or 2 where a surrogate pair lies beside the caret in that direction.
    int32_t CharStep(bool Forward) const;
    void BackspaceKey();
    void DeleteKey();
    void EnterKey();
    void TabKey();
    void AfterEdit();
    void DeleteWord(bool Forward);
    void PerformChange(UINT Msg);
    // Puts the caret and the anchor after an edit at P, shown where the next character goes.
    void MoveCaretAfterEdit(TClTextPosition P);
    void TopLineWhenAllFit();
    // Ends the selection without an event (a caret move that follows raises it).
    void DropSelection();
    // Invalidates the text area without erasing.
    void InvalidateText();
    WideString ConvertCharCase(const WideString& S) const;
    void InsertTyped(const WideString& Text);
    // Inserts pasted or composed text at the caret and puts the caret after it; gives where it went in.
    TClTextPosition InsertAtCaret(const WideString& Text);
    bool FitMaxLength(WideString& Text, int32_t Length) const;
    void ShowSystemMenu(TPoint ScreenPoint);
    void MoveCaretToPos(int X, int Y);
    // -- end of Input --
};

// The edit as forms use it: every property published.
class TClEdit : public TCustomClEdit {
    KELVOR_PUBLISHED(TClEdit)

public:
    using TCustomClEdit::TCustomClEdit;
    AnsiString ClassName() const override { return "TClEdit"; }
};
