// Kelvor styled-text memo: the TStyleMemo control.
//
// The control sits on the text model of stylememo_model.h (paragraph store, navigators, formatter): it
// owns the selection and the caret (navigators registered with it), replaces text through one virtual
// operation (SetSelTextBuf) that records undo, announces the change and, outside a BeginUpdate/EndUpdate
// bracket, reformats and scrolls at once; inside a bracket EndUpdate does that work once. Formatting runs
// at once, when lines are needed, or in background slices of 25 ms on the window thread; the view keeps
// the reader's place when text changes above or below it.
//
//     auto* memo = new TStyleMemo(Form);
//     memo->SetParent(Form);
//     memo->SetAlign(alClient);
//     memo->BeginUpdate();
//     memo->setSelStart(memo->getCharCount());
//     memo->setSelText("received text\r\n");
//     memo->EndUpdate();                 // formats, repaints and raises OnChange once
//     memo->ScrollInView();
//
// Layout has one step, EnsureLayout: painting, hit testing, caret placement and scrolling call it for
// what they are about to show, hit, measure or scroll to, and painting itself only reads. A display line
// is walked in one way (stylememo_pieces.h) by the painter, the caret and the hit test. The control's
// state is kept in named parts (TStyleMemoSelection, TStyleMemoView, ...) that the painter takes by
// const reference.
//
// The sources split by concern: stylememo.cpp (construction, properties, text and selection access),
// stylememo_edit.cpp (replacing text, undo, streams, blocks and style runs), stylememo_layout.cpp (the
// layout step: formatting control, end of a batch, background slices, font measures, scroll ranges),
// stylememo_notify.cpp (change notification, popup menu), stylememo_view.cpp (window set-up, scrolling,
// scroll-bar messages, wheel, caret placement), stylememo_undo.cpp (the undo stream),
// stylememo_cursors.cpp (the memo's cursors), stylememo_paint.cpp (painting, the font of a style),
// stylememo_input.cpp (the mouse), stylememo_strings.cpp (the text as string lists, text files),
// stylememo_keyboard.cpp (the keys), stylememo_clipboard.cpp (the clipboard and column blocks),
// stylememo_keywords.cpp (the keyword and start/stop key lists, the highlighter base),
// stylememo_highlight.cpp (applying those rules as the text changes), stylememo_search.cpp (searching).
#pragma once

#include "memo/stylememo_keywords.h"
#include "memo/stylememo_model.h"
#include "memo/stylememo_strings.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"
#include "platform/gui/stdctrls.h"

#include <array>

class TPopupMenu;
class TMenuItem;
class TStyleMemo;

enum TStyleMemoOption : uint8_t {
    pmoKeepColumnPos,
    pmoPutExtraSpaces,
    pmoWrapCaret,
    pmoInsertKeyActive,
    pmoWideOverwriteCaret,
    pmoLargeWordSelect,
    pmoAutoScrollBars,
    pmoNoDragnDrop,
    pmoAutoIndent,
    pmoBackIndent,
    pmoWindowsSelColors,
    pmoFullLineSelect,
    pmoDiscardTrailingSpaces,
    pmoNoFineScroll,
    pmoNoLineSelection,
    pmoNoDefaultPopup,
    pmoBlockSelection,
    pmoAutoLineBreak,
    pmoPlainClipboard,
    pmoPersistentBlocks,
    pmoNoOverwriteBlocks,
    pmoSmartTabs,
    pmoKeepParBackgnd
};
using TStyleMemoOptions = Set<TStyleMemoOption>;
const TTypeInfo* TypeInfo(const TStyleMemoOption*);

enum TpmUpdateMode : uint8_t { umImmediate, umOnNeed, umBackground };
const TTypeInfo* TypeInfo(const TpmUpdateMode*);
enum TpmUpperCase : uint8_t { pmuAscii, pmuAnsi, pmuUserDefined };
const TTypeInfo* TypeInfo(const TpmUpperCase*);
enum TStyleLineBreak : uint8_t { pbCRLF, pbLFCR, pbCR, pbLF };
const TTypeInfo* TypeInfo(const TStyleLineBreak*);
enum TpmNonPrintChar : uint8_t { pmNPSpace, pmNPTab, pmNPReturn };
using TpmNonPrintChars = Set<TpmNonPrintChar>;
const TTypeInfo* TypeInfo(const TpmNonPrintChar*);

// What the memo announces to its observers.
enum TpmEvent : uint8_t {
    pmeChange,
    pmeSelMove,
    pmeStyleChange,
    pmeContext,
    pmeRightContext,
    pmeMessage,
    pmeAfterMessage,
    pmeVScroll,
    pmeHScroll,
    pmeFontChanged,
    pmeBeforeChange
};
using TpmEvents = Set<TpmEvent>;

// An observer of a memo (an add-on component: a highlighter, a status display). The message observers
// see every window message before the memo (pmeMessage; setting the memo's message copy's Result to 127
// takes the message) and after it (pmeAfterMessage).
class IpmsNotify {
public:
    virtual ~IpmsNotify() = default;
    virtual void Notify(TComponent* Sender, TpmEvents Events) = 0;
};

// The base of an application's highlighter: a component that a memo (its Highlighter) asks for rules of
// its own. The base class adds nothing and finds nothing; freeing it detaches it from its memos.
class TStyleHighlighter : public TComponent, public IpmsNotify {
public:
    explicit TStyleHighlighter(TComponent* AOwner) : TComponent(AOwner) {}
    ~TStyleHighlighter() override;
    AnsiString ClassName() const override { return "TStyleHighlighter"; }

    // Styles words of the paragraphs From..To beyond the memo's keywords (called before them).
    virtual void ApplyKeywordsList(TStyleNavigator* From, TStyleNavigator* To, int32_t KeywordCount);
    // Called where no start key of the memo's list is found between From and To: a highlighter that
    // finds a start of its own adds its run there, moves To after it and returns true.
    virtual bool FindStart(TStyleNavigator* From, TStyleNavigator* To, int32_t KeyCount);
    // Called for a run in force at From that no start/stop key made: a highlighter that finds its end
    // before To adds the run that follows, moves To after the end and returns true.
    virtual bool FindStop(TStyleNavigator* From, TStyleNavigator* To, int32_t KeyCount);
    void Notify(TComponent* Sender, TpmEvents Events) override;
    // May widen the range From..To that an edit asks to parse again; true when it changed it.
    virtual bool FixRange(TStyleNavigator* From, TStyleNavigator* To, int32_t KeyCount, int32_t KeywordCount);

    // The memos that use this highlighter; a memo enters and leaves the list as its Highlighter is set.
    const std::vector<TStyleMemo*>& GetMemos() const { return FMemos; }
    void AddMemo(TStyleMemo* Memo);
    void RemoveMemo(TStyleMemo* Memo);

private:
    std::vector<TStyleMemo*> FMemos;
};

// What a collapse handler offers the memo: registration, and drawing the marks of one display line.
class IpmCollapseHandler {
public:
    virtual ~IpmCollapseHandler() = default;
    virtual void AttachMemo(TStyleMemo* Memo, bool Attach) = 0;
    virtual void DrawLine(const TStyleMemo* Memo, HDC DC, int32_t Line, int32_t Par, int32_t LineHeight,
                          int32_t DisplayLeft) = 0;
};

// The memo only keeps the reference; what a handler shows is the handler's business.
class TpmsCollapseHandler : public TComponent {
public:
    using TComponent::TComponent;
    AnsiString ClassName() const override { return "TpmsCollapseHandler"; }
};

using TParseEvent = std::function<void(TObject* Sender, int32_t StartOffset, int32_t StopOffset)>;
using TContextEvent =
    std::function<void(TObject* Sender, int32_t Context, int32_t StartOffset, int32_t StopOffset)>;
// The handler may point Txt at another text to insert instead.
using TpmBeforeChangeEvent = std::function<void(TObject* Sender, const char*& Txt)>;
// Upper-cases Len characters in place (the application's own rule for pmuUserDefined).
using TpmUpperCaseProc = std::function<void(char* Text, int32_t Len)>;

namespace Stylememo {

// The memo's window message for one background formatting slice.
constexpr UINT PM_UPDATEBKG = WM_USER + 1;
// The clipboard format "Borland IDE Block Type" (0 until the first use registers it), and the format
// registered on first use.
inline UINT BlockTypeFormat = 0;
UINT GetBlockTypeFormat();
// The application's upper-casing for pmuUserDefined (ASCII upper-casing while unset).
inline TpmUpperCaseProc UserUpperCaseProc;
// Live memo controls.
int32_t MemoCount();
// Upper-cases Len characters in place by the rule Type (pmuUserDefined without a procedure: ASCII).
void UpperCaseText(TpmUpperCase Type, char* Text, int32_t Len);
// Makes the memo's cursors known under their resource names ("PMRIGHTARROW", "PMEMODRAGCOPY"); the first
// memo does it.
void RegisterCursors();
// The line-selection cursor, loaded once from "PMRIGHTARROW".
HCURSOR LineSelectCursor();
// A memo freed while one of its window messages is handled is noted here, so that its window procedure
// touches nothing of it after the handler returns.
void NoteDestroyedInMessage(const TStyleMemo* Memo);

} // namespace Stylememo

// What a layout step brings up to date (TStyleMemo::EnsureLayout).
struct TLayoutRange {
    enum TKind : uint8_t { lrRows, lrPars, lrLine, lrCaret, lrParse, lrMetrics, lrModified, lrSlice };
    TKind Kind = lrPars;
    int32_t First = 0;
    int32_t Last = -1;
    bool All = false;
    bool Progress = false;
    // Window rows Top..Bottom (pixels) about to be painted or hit.
    static TLayoutRange Rows(int32_t Top, int32_t Bottom) { return {lrRows, Top, Bottom}; }
    // Paragraphs First..Last about to be measured or scrolled to: the unformatted ones, or all of them.
    static TLayoutRange Pars(int32_t First, int32_t Last, bool All = false, bool Progress = false) {
        return {lrPars, First, Last, All, Progress};
    }
    // Display line Line about to be read or measured: the paragraphs up to it.
    static TLayoutRange Line(int32_t Line) { return {lrLine, Line, Line}; }
    // The caret's paragraph, about to place the caret.
    static TLayoutRange Caret() { return {lrCaret}; }
    // The runs of paragraphs First..Last (start/stop keys only unless WithKeywords).
    static TLayoutRange Parse(int32_t First, int32_t Last, bool WithKeywords = false) {
        return {lrParse, First, Last, WithKeywords};
    }
    // The measures that follow the font and the line height.
    static TLayoutRange Metrics() { return {lrMetrics}; }
    // What the pending batch of edits changed, and the screen.
    static TLayoutRange Modified() { return {lrModified}; }
    // One background slice of the formatting still to do.
    static TLayoutRange Slice() { return {lrSlice}; }
};

// The state of a TStyleMemo in named parts. Painting and hit testing read them by const reference; the
// control changes them through its own members.

// The memo's navigators: the view's top line, the two ends of the selection, the caret (one of the ends,
// or the free caret of MoveCp and of a text drag), the text under the mouse, and scratch navigators of
// single operations. The memo owns them (they are registered with it).
struct TStyleMemoNavs {
    TStyleNavigator* Top = nullptr;
    TStyleNavigator* SelStart = nullptr;
    TStyleNavigator* SelEnd = nullptr;
    TStyleNavigator* Caret = nullptr;
    TStyleNavigator* FreeCaret = nullptr;
    TStyleNavigator* Mouse = nullptr;
    std::array<TStyleNavigator*, 4> Work{};
    bool operator==(const TStyleMemoNavs&) const = default;
};

// The selection beside its two ends: its signed length from the caret, a column block's two columns, the
// blanks the caret stands beyond its line's end, the x the vertical keys keep (INT32_MIN: none), the
// display line a line selection works on (-1: none), and whether it moved since the last key.
struct TStyleMemoSelection {
    int32_t Length = 0;
    bool ColumnBlock = false;
    int32_t BlockCol1 = 0;
    int32_t BlockCol2 = 0;
    AnsiString PadSpaces;
    int32_t KeepX = INT32_MIN;
    int32_t LineSelectLine = -1;
    bool Moved = false;
    bool operator==(const TStyleMemoSelection&) const = default;
};

// The caret: its place in the client area, whether the control has the focus, what was last announced
// (position, blanks, style), and its width (automatic: a line height div 14 + 1).
struct TStyleMemoCaret {
    int32_t X = 0;
    int32_t Y = 0;
    bool Focused = false;
    int32_t LastPos = -1;
    AnsiString LastPad;
    int32_t LastStyle = -1;
    int32_t WidthValue = 1;
    bool AutoWidth = false;
    bool operator==(const TStyleMemoCaret&) const = default;
};

// The undo list, the position in it, the bytes it holds and its limits; the serial number of the
// outermost update bracket (the group of the records made inside it); set while a record is replayed.
struct TStyleMemoUndo {
    TUndoRecords List;
    int32_t Pos = 0;
    int64_t Bytes = 0;
    int32_t BracketSerial = 0;
    bool InUndo = false;
    int32_t MaxSpace = 4194304;
    int32_t MaxLevel = 65536;
    bool operator==(const TStyleMemoUndo&) const = default;
};

// SetSelTextBuf's switches while the control inserts or removes style codes itself, the run in force
// after the replaced text, and the keep-block bracket (the block's ends and columns while an edit runs).
struct TStyleMemoEdit {
    bool NoCleanup = false;
    bool NoBalance = false;
    DynInfoRec StyleAtEnd;
    TStyleNavigator* KeepNavs[2] = {nullptr, nullptr};
    int32_t KeepCols[2] = {0, 0};
    bool KeepColumn = false;
    bool KeepOpen = false;
    int32_t KeepDepth = 0;
    bool operator==(const TStyleMemoEdit&) const = default;
};

// Keys: the next character is not text (Alt and Shift were held); a key came up since the last move.
struct TStyleMemoKeys {
    bool SwallowChar = false;
    bool KeyUp = false;
    bool operator==(const TStyleMemoKeys&) const = default;
};

// The window's view of the text: the scroll bars shown, the display lines that fit the client height,
// the pixels per scroll-bar unit, keyboard scrolling and its end, the wheel's remainder, the client
// width (the formatting width is the foreign canvas's while one is set), the foreign canvas (printing)
// and whether painting waits for a batch or a formatting run to end.
struct TStyleMemoView {
    bool ShowHScroll = false;
    bool ShowVScroll = true;
    int32_t VisibleLines = 1;
    int32_t VScrollUnit = 1;
    int32_t HScrollUnit = 1;
    bool KeyScrolling = false;
    uint32_t ScrollEndTick = 0;
    int32_t WheelRemainder = 0;
    bool ComputingScroll = false;
    int32_t ScreenWidth = 0;
    TCanvas* PrintCanvas = nullptr;
    int32_t PrintWidth = 0;
    bool PaintSuppressed = false;
    bool operator==(const TStyleMemoView&) const = default;
};

// Smooth scrolling by timer: the distances the window contents still have to move, the whole distances,
// the animation's length, whether keys started it, its start and the last step's time.
struct TStyleMemoAnimation {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t TotalX = 0;
    int32_t TotalY = 0;
    int32_t Time = 0;
    bool ByKey = false;
    uint32_t Start = 0;
    uint32_t Last = 0;
    bool operator==(const TStyleMemoAnimation&) const = default;
};

// Directions of the automatic scrolling while the mouse is held beyond an edge.
enum TMouseScrollType : uint8_t { msNoScroll, msUp, msDown, msLeft, msRight };

// The mouse: the left button held, selecting by words, over the selection, dragging text (and over a
// place that takes no drop), a run's cursor shown, the control's own cursor kept while another shows,
// where the press was, the automatic scrolling, where the mouse was last seen, the context last clicked.
struct TStyleMemoMouse {
    bool LeftDown = false;
    bool WordMode = false;
    bool OverSelection = false;
    bool Dragging = false;
    bool NoDrop = false;
    bool RunCursor = false;
    bool CursorSaved = false;
    TCursor SavedCursor = 0;
    int32_t Anchor = 0;
    TMouseScrollType ScrollType = msNoScroll;
    int32_t ScrollSpeed = 0;
    TPoint Last{0, 0};
    int32_t ContextNo = 0;
    bool operator==(const TStyleMemoMouse&) const = default;
};

// What painting measures of the font beside the model's metrics: whether the line height follows the
// font, the underline row, the wavy underline's row and height, and the characters one text call draws.
struct TStyleMemoFontMeasures {
    int32_t UnderlineRow = 0;
    int32_t WavyRow = 0;
    int32_t WavyHeight = 1;
    int32_t Chunk = 4096;
    bool operator==(const TStyleMemoFontMeasures&) const = default;
};

// How the text is shown: border, the selection hidden without the focus, the highlight and selection
// colours, the paragraph-end box of a selection, the visible symbols and the right margin line.
struct TStyleMemoLook {
    TBorderStyle BorderStyle = bsSingle;
    bool HideSelection = true;
    TColor HighlightBackgnd = clWindow;
    TColor HighlightColor = 255;
    TColor SelBackColor = clHighlight;
    TColor SelTextColor = clHighlightText;
    bool ShowEndParSelected = true;
    TpmNonPrintChars ShowNonPrintChars;
    int32_t RightLinePos = 0;
    // The line height the font gives, or a fixed one (LineHeight).
    bool AutoLineHeight = true;
    int32_t FixedLineHeight = 16;
    bool operator==(const TStyleMemoLook&) const = default;
};

// How the memo behaves: options, keys, the rules that style the text, line breaks of saved text, the
// wheel, loading, overwriting, read-only and display-only use, scrolling time, word separators,
// upper-casing and when the text is formatted.
struct TStyleMemoSettings {
    TStyleMemoOptions Options{pmoPutExtraSpaces, pmoWrapCaret, pmoInsertKeyActive, pmoWideOverwriteCaret,
                              pmoAutoScrollBars};
    bool WantTabs = true;
    bool ApplyKeyWords = true;
    bool ApplyStartStopKeys = true;
    bool DisplayOnly = false;
    bool EnableHotKeys = true;
    TStyleLineBreak LineBreak = pbCRLF;
    int32_t MouseWheelFactor = -1;
    char NullReplacement = 0;
    bool Overwrite = false;
    bool PassOverCodes = true;
    bool ReadOnly = false;
    int32_t ScrollTime = 300;
    TpmCharSet Delimiters;
    TpmUpperCase UpperCaseType = pmuAscii;
    TpmUpdateMode UpdateMode = umBackground;
    bool operator==(const TStyleMemoSettings&) const = default;
};

struct TStyleMemoEvents {
    TEventSlot<TNotifyEvent> OnChange;
    TEventSlot<TNotifyEvent> OnSelMove;
    TEventSlot<TNotifyEvent> OnStyleChange;
    TEventSlot<TNotifyEvent> OnVScroll;
    TEventSlot<TNotifyEvent> OnHScroll;
    TEventSlot<TNotifyEvent> OnInternalPopup;
    TEventSlot<TParseEvent> OnParse;
    TEventSlot<TContextEvent> OnContext;
    TEventSlot<TpmBeforeChangeEvent> OnBeforeChange;
    TEventSlot<TMouseEvent> OnAfterMouseDown;
    bool operator==(const TStyleMemoEvents&) const = default;
};

// The observers told of changes (pmeChange, ...) and of every window message.
struct TStyleMemoObservers {
    std::vector<IpmsNotify*> Messages;
    std::vector<IpmsNotify*> Changes;
    bool operator==(const TStyleMemoObservers&) const = default;
};

// What the memo owns or refers to: the background picture and the three pens, the alternate font, the
// string views of its text, the one-line bitmap painting draws into, the rules that style the text and
// the highlighter, the measuring canvases of the window and of a foreign canvas, the formatting thread,
// the internal popup menu and the collapse handler.
struct TStyleMemoObjects {
    std::unique_ptr<TPicture> BackgroundBmp;
    std::unique_ptr<TPen> EndOfTextMark;
    std::unique_ptr<TPen> RightLinePen;
    std::unique_ptr<TPen> SpecUnderline;
    std::unique_ptr<TFont> AltFont;
    std::unique_ptr<TLinesList> LinesList;
    std::unique_ptr<TStyleParaStrings> ParaStrings;
    std::unique_ptr<TStyleLinesStrings> Lines;
    std::unique_ptr<TBitmap> Offscreen;
    std::unique_ptr<TKeywordList> Keywords;
    std::unique_ptr<TStartStopKeyList> StartStopKeys;
    TStyleHighlighter* Highlighter = nullptr;
    std::unique_ptr<TStyleMemoCanvas> ScreenCanvas;
    std::unique_ptr<TStyleMemoCanvas> ForeignCanvas;
    TpmFormatThread* FormatThread = nullptr;
    TPopupMenu* InternalPopup = nullptr;
    TpmsCollapseHandler* CollapseHandler = nullptr;
    IpmCollapseHandler* CollapseIntf = nullptr;
};

// The rules' passes over a paragraph: their navigators (not moved by edits), the paragraph's characters
// as they are and upper-cased, its number and length.
struct TStyleMemoScan {
    std::array<std::unique_ptr<TStyleNavigator>, 3> Navs;
    std::string Raw;
    std::string Up;
    int32_t Par = -1;
    int32_t Len = 0;
};

// Upper-cased characters of one paragraph span, kept for case-blind matching.
struct TStyleMemoUpperCache {
    AnsiString Text;
    int32_t Par = -1;
    int32_t Start = 0;
    bool operator==(const TStyleMemoUpperCache&) const = default;
};

// The window message being handled (the message observers read and may answer it) and its nesting depth.
struct TStyleMemoDispatch {
    TMessage Copy{};
    int32_t Depth = 0;
};

// What the published properties choose: how the text is shown and how the memo behaves. (How the text is
// formatted is the text model's, TpmFormatSettings.)
struct TStyleMemoPublished {
    TStyleMemoLook Look;
    TStyleMemoSettings Settings;
    bool operator==(const TStyleMemoPublished&) const = default;
};

// What the program and the user change while the memo runs: its navigators, the selection, the caret,
// the undo list, the edit in progress, the keys, the window's view, smooth scrolling and the mouse.
struct TStyleMemoState {
    TStyleMemoNavs Nav;
    TStyleMemoSelection Sel;
    TStyleMemoCaret Caret;
    TStyleMemoUndo Undo;
    TStyleMemoEdit Edit;
    TStyleMemoKeys Keys;
    TStyleMemoView View;
    TStyleMemoAnimation Anim;
    TStyleMemoMouse Mouse;
    bool operator==(const TStyleMemoState&) const = default;
};

// What the layout step measures beside the text model's lines: the font's measures and the upper-cased
// text the rules' pass matched last.
struct TStyleMemoLayout {
    TStyleMemoFontMeasures FontMeasures;
    TStyleMemoUpperCache UpperCache;
    bool operator==(const TStyleMemoLayout&) const = default;
};

// The memo's parts. Its layout step is EnsureLayout(range): what is due is the text model's own record
// of what is unformatted or modified, so the parts' due flag is not what the step asks.
using TStyleMemoParts =
    TControlParts<TStyleMemoPublished, TStyleMemoState, TStyleMemoLayout, TStyleMemoEvents>;

class TStyleMemo : public TCustomControl, public TStyleMemoModel, public IpmEditAction {
    KELVOR_MESSAGES(TStyleMemo, TCustomControl)
    KELVOR_PUBLISHED(TStyleMemo)

public:
    explicit TStyleMemo(TComponent* AOwner);
    ~TStyleMemo() override;
    AnsiString ClassName() const override { return "TStyleMemo"; }
    // The control's canvas (the text model's measuring canvas is TStyleMemoModel::GetCanvas).
    using TCustomControl::GetCanvas;

    // --- State in its named parts, read-only ---
    const TStyleMemoParts& GetParts() const { return FParts; }
    const TStyleMemoNavs& GetNavs() const { return FParts.State().Nav; }
    const TStyleMemoSelection& GetSelectionState() const { return FParts.State().Sel; }
    const TStyleMemoCaret& GetCaretState() const { return FParts.State().Caret; }
    const TStyleMemoUndo& GetUndoState() const { return FParts.State().Undo; }
    const TStyleMemoEdit& GetEditState() const { return FParts.State().Edit; }
    const TStyleMemoKeys& GetKeyState() const { return FParts.State().Keys; }
    const TStyleMemoView& GetViewState() const { return FParts.State().View; }
    const TStyleMemoAnimation& GetAnimation() const { return FParts.State().Anim; }
    const TStyleMemoMouse& GetMouseState() const { return FParts.State().Mouse; }
    const TStyleMemoFontMeasures& GetFontMeasures() const { return FParts.Layout().FontMeasures; }
    const TStyleMemoLook& GetLook() const { return FParts.Options().Look; }
    const TStyleMemoSettings& GetSettings() const { return FParts.Options().Settings; }
    const TStyleMemoObjects& GetObjects() const { return FObjects; }
    const TStyleMemoObservers& GetObservers() const { return FObservers; }
    const TStyleMemoScan& GetScan() const { return FScan; }
    const TStyleMemoUpperCache& GetUpperCache() const { return FParts.Layout().UpperCache; }
    const TStyleMemoDispatch& GetDispatch() const { return FDispatch; }

    // --- Text ---
    // The display lines as a string list (Lines); the paragraphs as one.
    TStyleLinesStrings* GetLines() const { return FObjects.Lines.get(); }
    void SetLines(TStrings* Value);
    TStyleParaStrings* GetParaStrings() const { return FObjects.ParaStrings.get(); }
    int32_t GetTextLen() const { return getCharCount(); }
    // Copies the first BufSize - 1 characters (style codes included) and a NUL; returns the count.
    int32_t GetTextBuf(char* Buffer, int32_t BufSize);
    // Replaces the whole text (an undoable edit) and puts the caret at 0.
    void SetTextBuf(const char* Buffer);
    void Clear();
    AnsiString GetTextContent();
    void setTextContent(const AnsiString& Value);
    AnsiString GetTextPart(int32_t StartPos, int32_t EndPos);
    // The same range in a new buffer; null when the range is empty.
    std::unique_ptr<char[]> GetTextPartBuf(int32_t StartPos, int32_t EndPos);
    char getChar(int32_t Pos);
    AnsiString getCurrentWord();
    // Text of display line Line (formatted on demand); empty outside the lines.
    AnsiString getLineString(int32_t Line);
    std::unique_ptr<char[]> getLinesBuf(int32_t Line);
    AnsiString getParString(int32_t Par);
    void setParString(int32_t Par, const AnsiString& Value);
    std::unique_ptr<char[]> getParsBuf(int32_t Par);
    // Replaces paragraph Par's text, appending paragraphs until it exists; the caret stays.
    void setParsBuf(int32_t Par, const char* Buffer);
    // The paragraph's own characters (valid until the next edit).
    const char* getParBuffers(int32_t Par);
    int32_t getParsOffset(int32_t Par);
    int32_t GetParFromOffset(int32_t Pos);
    TColor getParBackgnd(int32_t Par);
    TColor getParForegnd(int32_t Par);
    void setParBackgnd(int32_t Par, TColor Color);
    void setParForegnd(int32_t Par, TColor Color);
    bool getParWrapable(int32_t Par);
    void setParWrapable(int32_t Par, bool Value);
    // Searches for Text (see Stylememo::FindTextP) and selects the match.
    bool FindTxt(const AnsiString& Text, bool Forward, bool MatchCase, bool WholeWords, bool FromEnd);

    // --- Selection and caret ---
    // The caret's position; the selection reaches from it to the caret + getSelLength (signed).
    int32_t getSelStart();
    void setSelStart(int32_t Value);
    int32_t getSelLength() const { return FParts.State().Sel.Length; }
    void setSelLength(int32_t Value);
    AnsiString getSelText();
    void setSelText(const AnsiString& Value);
    int32_t GetSelTextBuf(char* Buffer, int32_t BufSize);
    void ClearSelection() override;
    void SelectAll() override;
    int32_t getSelLine();
    void setSelLine(int32_t Line);
    int32_t getSelCol();
    void setSelCol(int32_t Col);
    int32_t getSelPar();
    void setSelPar(int32_t Par);
    int32_t GetSelContext();
    uint8_t getCurrentStyle();
    TRect GetColumnBlockXY();
    // Puts the free caret at Pos without changing the selection.
    void MoveCp(int32_t Pos);
    TStyleNavigator* GetCaretNav() const { return FParts.State().Nav.Caret; }
    TStyleNavigator* GetSelStartNav() const { return FParts.State().Nav.SelStart; }
    TStyleNavigator* GetSelEndNav() const { return FParts.State().Nav.SelEnd; }
    bool GetColumnBlock() const { return FParts.State().Sel.ColumnBlock; }
    const AnsiString& GetPadSpaces() const { return FParts.State().Sel.PadSpaces; }

    // --- Updates ---
    void BeginUpdate() override;
    void EndUpdate() override;

    // --- Editing and undo ---
    // Replaces the selection by Buffer (nil or empty deletes it): every text change goes through here.
    virtual void SetSelTextBuf(const char* Buffer);
    void Undo() override;
    void Redo() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void ClearUndo();
    void RemoveUndo(int32_t Index);
    int32_t getUndoCount() const { return static_cast<int32_t>(FParts.State().Undo.List.size()); }
    const TUndoRecord& getUndoList(int32_t Index) const;
    int32_t GetUndoPos() const { return FParts.State().Undo.Pos; }
    int64_t GetUndoBytes() const { return FParts.State().Undo.Bytes; }
    void SaveUndo(TStream* Stream);
    // Replaces the undo list by a stream's; an invalid stream is refused whole (EReadError) and leaves
    // the list empty.
    void LoadUndo(TStream* Stream);
    void SetBold() { SetSelAttrib(2); }
    void SetItalic() { SetSelAttrib(1); }
    void SetUnderline() { SetSelAttrib(21); }
    void SetHighlight() { SetSelAttrib(3); }
    void SetAltFont() { SetSelAttrib(4); }
    void SetSelAttrib(char Code);
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);
    // An edit that must not overwrite the selected block (pmoNoOverwriteBlocks).
    void PrepareKeepBlock();
    void EndKeepBlock();
    bool Modified = false;

    // --- Collapsible blocks and style runs ---
    bool CollapseBlock(int32_t Par, int32_t Level);
    bool ExpandBlock(int32_t Par, int32_t Level);
    void CollapseAll(bool AllLevels, bool Blocks, bool Dynamic) {
        CollapseExpandAll(true, AllLevels, Blocks, Dynamic);
    }
    void ExpandAll(bool AllLevels, bool Blocks, bool Dynamic) {
        CollapseExpandAll(false, AllLevels, Blocks, Dynamic);
    }
    bool CollapseSel();
    bool ExpandSel();
    void MakeCollapsibleBlock(int32_t FromPar, int32_t ToPar);
    void MakeSelCollapsible();
    void RemoveCollapsibleBlock(int32_t Par);
    void RemoveSelCollapsible();
    std::vector<bool> GetBlocksStates(int32_t Par);
    AnsiString DynText(int32_t StartPos, int32_t EndPos);
    void SetDynText(int32_t StartPos, int32_t EndPos, const AnsiString* Data);
    void SetDynStyle(int32_t StartPos, int32_t EndPos, uint8_t Style, TColor Backgnd, TColor Foregnd,
                     int32_t Context, TCursor Cursor, int32_t Level, bool Collapsible = false);
    void SetDynStyle(TStyleNavigator* From, TStyleNavigator* To, uint8_t Style, TColor Backgnd,
                     TColor Foregnd, int32_t Context, TCursor Cursor, int32_t Level,
                     bool Collapsible = false);
    void ClearStyle(int32_t Pos);
    void ClearStyleRange(int32_t StartPos, int32_t EndPos);

    // --- Layout, formatting control and notification ---
    // The one layout step: brings layout up to date for what Range says is about to be shown, hit,
    // measured or scrolled to (parsing, display lines, the origin that keeps the top line, scroll ranges);
    // returns what it formatted. See stylememo_layout.cpp.
    TpmFormatResult EnsureLayout(const TLayoutRange& Range);
    // Schedules formatting of the whole text according to UpdateMode and repaints.
    void Reformat();
    // Formats paragraphs FromPar..ToPar now (only unformatted ones unless All) and keeps the view.
    void FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All);
    // The end of a batch of edits: formats what changed and what is on screen, moves the lines below,
    // repaints the changed lines, raises OnChange.
    void EndModifications();
    // Parses the paragraphs after the parse front up to ToPar that are not parsed yet (start/stop keys
    // and keywords); a paragraph whose end state changed hands it on to the next one.
    void ParseStartStopNow(int32_t ToPar);
    void DoDynParse(int32_t FromPar, int32_t ToPar, bool StartStopOnly) override;
    // Discards every run and parse result and formats the whole text again.
    void ReApplyKeywords();
    // Whether keywords, start/stop keys or a highlighter style the text.
    bool KeywordsActive() const override;
    void ApplyKeywordsPar(ParInfo* Par, int32_t ParNb) override;
    // Makes paragraph Par's runs again from its start run (start/stop keys, then keywords) and hands the
    // state at its end on to the next paragraph when it changed.
    void HighlightPar(int32_t Par);
    // The keywords (and the highlighter's own words) over paragraph Par, outside runs with a context.
    void ApplyKeywordsToPar(int32_t Par);
    // The start/stop steps of Stylememo::FindStart and Stylememo::FindStop on this memo.
    bool FindStartP(TStyleNavigator* From, TStyleNavigator* To);
    bool FindStopP(TStyleNavigator* From, TStyleNavigator* To);
    void InvalidateLines(int32_t FirstLine, int32_t LastLine, bool Erase);
    virtual void Change();
    void DoNotify(std::vector<IpmsNotify*>& List, TpmEvents Events);
    std::vector<IpmsNotify*>& GetNotifyList() { return FObservers.Changes; }
    std::vector<IpmsNotify*>& GetMsgNotifyList() { return FObservers.Messages; }
    // The message being handled, for the message observers.
    TMessage& GetCurrentMessage() { return FDispatch.Copy; }
    // Upper-cased characters Start..Start+Len of paragraph Par (Info, or looked up when nil).
    const char* GetUpText(const ParInfo* Info, int32_t Par, int32_t Start, int32_t Len);
    // Formats for a foreign canvas (printing) of Width pixels; nil returns to the screen.
    void FormatText(TCanvas* Canvas, int32_t Width);
    TPopupMenu* getInternalPopup();
    void CheckIntegrity();

    // --- View ---
    void SetTopLeft(int32_t Top, int32_t Left, int32_t Time);
    void setTopOrigin(int32_t Y);
    void setDisplayLeft(int32_t X);
    void setTopLine(int32_t Line);
    int32_t getTopLine();
    void ScrollInView() override;
    void RefreshDisplay();
    // What a setter that changed the layout does: the view within the text, repainted (when the window
    // next paints), the caret at its place.
    void RefreshView();
    void setHScrollParams();
    bool setVScrollParams();
    TRect GetEditRect();
    int32_t getLineHeight();
    // Display lines that fit the client height, the partly visible one included.
    int32_t GetScreenLines() const { return FParts.State().View.VisibleLines; }
    int32_t GetVScrollUnit() const { return FParts.State().View.VScrollUnit; }
    int32_t GetHScrollUnit() const { return FParts.State().View.HScrollUnit; }
    // The vertical origin the window shows while a smooth scroll moves towards GetTopOrigin().
    int32_t GetShownTopOrigin() const { return FViewport.TopOrigin + FParts.State().Anim.Y; }
    int32_t GetShownDisplayLeft() const { return FViewport.DisplayLeft + FParts.State().Anim.X; }
    bool Scrolling() const { return FParts.State().Anim.X != 0 || FParts.State().Anim.Y != 0; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // --- Caret ---
    void UpdateCaret(bool Recreate = false);
    void PlaceCaret();
    int32_t GetCaretWidth();
    int32_t GetCaretX() const { return FParts.State().Caret.X; }
    int32_t GetCaretY() const { return FParts.State().Caret.Y; }

    // --- Font and painting ---
    // Font := AltFont when bit 5 of Attributes is set, else the memo font, with the font styles of bits 0
    // to 3.
    virtual void SetupFont(TFont* Font, uint8_t Attributes) const;
    void UpdateFontDependantFields();
    // The font has changed: measures, formatting and the view start again from the top.
    void FontChanged();
    // The extended style of a text piece (bits 0 to 3 font styles, 4 highlight, 5 alternate font, 7 wavy
    // underline): an active run's attributes alone, else the memo font's styles toggled by CodeStyle.
    uint8_t AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr) const;
    // Paints display lines FirstLine..LastLine onto Canvas at Origin, one every LineSpacing device units.
    // The lines must have been formatted for that canvas (FormatText).
    void DrawLines(int32_t FirstLine, int32_t LastLine, TCanvas* Canvas, TPoint Origin, float LineSpacing);
    // Fills Rect with Color, or tiles the background picture (PicWidth x PicHeight) over it; Y is the
    // window row of Rect's top, so that the pattern scrolls with the text.
    void BackgroundFill(HDC DC, const TRect& Rect, TColor Color, int32_t PicWidth, int32_t PicHeight,
                        int32_t Y, bool Tiled) const;
    void BackgroundChange(TObject* Sender);
    void ETPenChange(TObject* Sender);

    // What the framework may ask a control: the memo filters no events and needs no key (both answer 0).
    int32_t EventFilter() const { return 0; }
    int32_t NeedKey() const { return 0; }

    // --- Keyboard ---
    // The blanks a smart tab inserts: up to the start of the next word of the nearest paragraph above
    // that reaches beyond the caret's column (a TAB with word wrap; empty when none).
    AnsiString SmartTabText();

    // --- Mouse ---
    // Widens the selection to whole words: the lower end to the start of its word and, with ToEnd, the
    // upper end to the end of its word.
    void SelectWords(bool ToEnd);
    // The display line a line selection works on (-1: none).
    int32_t GetLineSelectLine() const { return FParts.State().Sel.LineSelectLine; }
    TMouseScrollType GetMouseScroll() const { return FParts.State().Mouse.ScrollType; }

    // --- Clipboard, column blocks and edit actions ---
    // The selection as text in the memo's code page; a column block with the block-type entry 2.
    void CopyToClipboard() override;
    void CutToClipboard() override;
    // The clipboard's text at the caret; a column block (with pmoBlockSelection) row by row.
    void PasteFromClipboard() override;
    // Inserts the rows of Text (lines at CR LF, CR or LF) at the caret's column, one paragraph each from
    // the caret's on, padding short paragraphs with blanks and appending paragraphs as needed.
    void InsertBlock(const AnsiString& Text);
    // Selects the column block from character Col1 of paragraph Par1 to character Col2 of Par2 (the
    // caret's side); nothing with word wrap.
    void SelectBlock(int32_t Col1, int32_t Par1, int32_t Par2, int32_t Col2);
    // The column block's rows, each ended by CR LF; empty without a column block.
    AnsiString SelectedBlockText();
    // The ANSI code page of the memo's text on the clipboard: that of its font's character set.
    uint32_t ClipboardCodePage() const;
    bool CanCut() override;
    bool CanCopy() override;
    bool CanPaste() override;
    bool CanSelectAll() override;
    bool CanDelete() override;

    // --- Properties ---
    TAlignment GetAlignment() const { return FFormat.Alignment; }
    void SetAlignment(TAlignment Value);
    bool GetWordWrap() const { return FFormat.WordWrap; }
    int32_t GetColumnWrap() const { return FFormat.ColumnWrap; }
    bool GetJustified() const { return FFormat.Justified; }
    int32_t GetLeftMargin() const { return FFormat.LeftMargin; }
    int32_t GetRightMargin() const { return FFormat.RightMargin; }
    int32_t GetTabStops() const { return FFormat.TabStops; }
    bool GetStaticFormat() const { return TStyleMemoModel::GetStaticFormat(); }
    uint32_t GetProgressInterval() const { return FProgress.Interval; }
    void SetProgressInterval(uint32_t Value) { SetBeside(FProgress.Interval, Value, "SetProgressInterval"); }
    const AnsiString& GetWordWrapChars() const { return FFormat.WordWrapChars; }
    TBorderStyle GetBorderStyle() const { return FParts.Options().Look.BorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool GetHideSelection() const { return FParts.Options().Look.HideSelection; }
    void SetHideSelection(bool Value);
    TScrollStyle GetScrollBars() const;
    void SetScrollBars(TScrollStyle Value);
    bool GetWantTabs() const { return FParts.Options().Settings.WantTabs; }
    void SetWantTabs(bool Value) {
        FParts.Set(KELVOR_PART(Options.Settings.WantTabs), Value, "SetWantTabs", pcNone);
    }
    void SetWordWrap(bool Value);
    TFont* GetAltFont() const { return FObjects.AltFont.get(); }
    void setAltFont(TFont* Value);
    bool GetApplyKeyWords() const { return FParts.Options().Settings.ApplyKeyWords; }
    void SetApplyKeyWords(bool Value);
    bool GetApplyStartStopKeys() const { return FParts.Options().Settings.ApplyStartStopKeys; }
    void SetApplyStartStopKeys(bool Value);
    TKeywordList* GetKeywords() const { return FObjects.Keywords.get(); }
    void SetKeywords(TKeywordList* Value) { FObjects.Keywords->Assign(Value); }
    TStartStopKeyList* GetStartStopKeys() const { return FObjects.StartStopKeys.get(); }
    void SetStartStopKeys(TStartStopKeyList* Value) { FObjects.StartStopKeys->Assign(Value); }
    TStyleHighlighter* GetHighlighter() const { return FObjects.Highlighter; }
    void SetHighlighter(TStyleHighlighter* Value);
    TPicture* GetBackgroundBmp() const { return FObjects.BackgroundBmp.get(); }
    void SetBackgroundBmp(TPicture* Value);
    int32_t GetCaretWidthProp() const {
        return FParts.State().Caret.AutoWidth ? 0 : FParts.State().Caret.WidthValue;
    }
    void SetCaretWidth(int32_t Value);
    TpmsCollapseHandler* GetCollapseHandler() const { return FObjects.CollapseHandler; }
    void setCollpsHandler(TpmsCollapseHandler* Value);
    void SetColumnWrap(int32_t Value);
    bool GetDisplayOnly() const { return FParts.Options().Settings.DisplayOnly; }
    void SetDisplayOnly(bool Value);
    bool GetEnableHotKeys() const { return FParts.Options().Settings.EnableHotKeys; }
    void SetEnableHotKeys(bool Value) {
        FParts.Set(KELVOR_PART(Options.Settings.EnableHotKeys), Value, "SetEnableHotKeys", pcNone);
    }
    TPen* GetEndOfTextMark() const { return FObjects.EndOfTextMark.get(); }
    void SetEndOfTextMark(TPen* Value);
    TColor GetHighlightBackgnd() const { return FParts.Options().Look.HighlightBackgnd; }
    void setHBColor(TColor Value);
    TColor GetHighlightColor() const { return FParts.Options().Look.HighlightColor; }
    void setHTColor(TColor Value);
    void SetJustified(bool Value);
    void SetLeftMargin(int32_t Value);
    TStyleLineBreak GetLineBreak() const { return FParts.Options().Settings.LineBreak; }
    void SetLineBreak(TStyleLineBreak Value) {
        FParts.Set(KELVOR_PART(Options.Settings.LineBreak), Value, "SetLineBreak", pcNone);
    }
    int32_t GetLineHeightProp() const {
        return FParts.Options().Look.AutoLineHeight ? 0 : FParts.Options().Look.FixedLineHeight;
    }
    void setLineHeight(int32_t Value);
    int32_t GetMouseWheelFactor() const { return FParts.Options().Settings.MouseWheelFactor; }
    void SetMouseWheelFactor(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Settings.MouseWheelFactor), Value, "SetMouseWheelFactor", pcNone);
    }
    char GetNullReplacement() const { return FParts.Options().Settings.NullReplacement; }
    void SetNullReplacement(char Value) {
        FParts.Set(KELVOR_PART(Options.Settings.NullReplacement), Value, "SetNullReplacement", pcNone);
    }
    TStyleMemoOptions GetOptions() const { return FParts.Options().Settings.Options; }
    void SetOptions(TStyleMemoOptions Value);
    bool GetOverwrite() const { return FParts.Options().Settings.Overwrite; }
    void SetOverwrite(bool Value);
    bool GetPassOverCodes() const { return FParts.Options().Settings.PassOverCodes; }
    void SetPassOverCodes(bool Value) {
        FParts.Set(KELVOR_PART(Options.Settings.PassOverCodes), Value, "SetPassOverCodes", pcNone);
    }
    bool GetReadOnly() const { return FParts.Options().Settings.ReadOnly; }
    void SetReadOnly(bool Value) {
        FParts.Set(KELVOR_PART(Options.Settings.ReadOnly), Value, "SetReadOnly", pcNone);
    }
    TPen* GetRightLinePen() const { return FObjects.RightLinePen.get(); }
    void SetRightLinePen(TPen* Value);
    int32_t GetRightLinePos() const { return FParts.Options().Look.RightLinePos; }
    void SetRightLinePos(int32_t Value);
    void SetRightMargin(int32_t Value);
    int32_t GetScrollTime() const { return FParts.Options().Settings.ScrollTime; }
    void SetScrollTime(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Settings.ScrollTime), Value, "SetScrollTime", pcNone);
    }
    TColor GetSelBackColor() const { return FParts.Options().Look.SelBackColor; }
    void setSelBackColor(TColor Value);
    TColor GetSelTextColor() const { return FParts.Options().Look.SelTextColor; }
    void setSelTextColor(TColor Value);
    AnsiString GetSeparators() const;
    void SetSeparators(const AnsiString& Value);
    const TpmCharSet& GetDelimiters() const { return FParts.Options().Settings.Delimiters; }
    void setDelimiters(const TpmCharSet& Value);
    bool GetShowEndParSelected() const { return FParts.Options().Look.ShowEndParSelected; }
    void SetShowEndParSelected(bool Value) {
        FParts.Set(KELVOR_PART(Options.Look.ShowEndParSelected), Value, "SetShowEndParSelected", pcNone);
    }
    TpmNonPrintChars GetShowNonPrintChars() const { return FParts.Options().Look.ShowNonPrintChars; }
    void SetShowNonPrintChars(TpmNonPrintChars Value);
    TPen* GetSpecUnderline() const { return FObjects.SpecUnderline.get(); }
    void SetSpecUnderline(TPen* Value);
    void SetStaticFormat(bool Value);
    void SetTabStops(int32_t Value);
    int32_t GetUndoMaxSpace() const { return FParts.State().Undo.MaxSpace; }
    void setUndoMaxSpace(int32_t Value);
    int32_t GetUndoMaxLevel() const { return FParts.State().Undo.MaxLevel; }
    void setUndoMaxLevel(int32_t Value);
    TpmUpperCase GetUpperCaseType() const { return FParts.Options().Settings.UpperCaseType; }
    void SetUpperCaseType(TpmUpperCase Value);
    TpmUpdateMode GetUpdateMode() const { return FParts.Options().Settings.UpdateMode; }
    void setUpdateMode(TpmUpdateMode Value);
    AnsiString GetVersion() const { return Version(); }
    void SetVersion(const AnsiString&) {}
    void SetWordWrapChars(const AnsiString& Value);

    // --- Events ---
    const TNotifyEvent& GetOnChange() const { return FParts.Events().OnChange.Get(); }
    void SetOnChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(Value), "SetOnChange");
    }
    const TNotifyEvent& GetOnSelMove() const { return FParts.Events().OnSelMove.Get(); }
    void SetOnSelMove(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSelMove), std::move(Value), "SetOnSelMove");
    }
    const TNotifyEvent& GetOnStyleChange() const { return FParts.Events().OnStyleChange.Get(); }
    void SetOnStyleChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnStyleChange), std::move(Value), "SetOnStyleChange");
    }
    const TNotifyEvent& GetOnVScroll() const { return FParts.Events().OnVScroll.Get(); }
    void SetOnVScroll(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVScroll), std::move(Value), "SetOnVScroll");
    }
    const TNotifyEvent& GetOnHScroll() const { return FParts.Events().OnHScroll.Get(); }
    void SetOnHScroll(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHScroll), std::move(Value), "SetOnHScroll");
    }
    const TNotifyEvent& GetOnInternalPopup() const { return FParts.Events().OnInternalPopup.Get(); }
    void SetOnInternalPopup(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnInternalPopup), std::move(Value), "SetOnInternalPopup");
    }
    const TParseEvent& GetOnParse() const { return FParts.Events().OnParse.Get(); }
    void SetOnParse(TParseEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnParse), std::move(Value), "SetOnParse");
    }
    const TContextEvent& GetOnContext() const { return FParts.Events().OnContext.Get(); }
    void SetOnContext(TContextEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnContext), std::move(Value), "SetOnContext");
    }
    const TpmBeforeChangeEvent& GetOnBeforeChange() const { return FParts.Events().OnBeforeChange.Get(); }
    void SetOnBeforeChange(TpmBeforeChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnBeforeChange), std::move(Value), "SetOnBeforeChange");
    }
    const TMouseEvent& GetOnAfterMouseDown() const { return FParts.Events().OnAfterMouseDown.Get(); }
    void SetOnAfterMouseDown(TMouseEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnAfterMouseDown), std::move(Value), "SetOnAfterMouseDown");
    }

    TObject* ProgressSender() override { return this; }
    // A move of the view's top line, of a selection end, of the caret or of the navigator under the
    // mouse is a change of the memo's state: marked through its parts as the navigator's own, under the
    // move's name ("SetPos of TStyleNavigator").
    void MoveNavigator(TStyleNavigator* Nav, const char* What, TStyleNavMove Move) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateHandle() override;
    void DestroyWnd() override;
    // Destroys the caret when focused, then the window (DestroyWindowHandle).
    void DestroyWidget();
    void DestroyWindowHandle() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;

    void PMUpdateBkg(TMessage& Message);
    void WMVSCROLL(TWMScroll& Message);
    void WMHSCROLL(TWMScroll& Message);
    void WMTimer(TWMTimer& Message);
    void WMSetFocus(TWMSetFocus& Message);
    void WMKillFocus(TWMKillFocus& Message);
    void WMCut(TMessage& Message);
    void WMCopy(TMessage& Message);
    void WMPaste(TMessage& Message);
    void WMUndo(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMCtl3Dchanged(TMessage& Message);
    // Lays out the rows of Area before a paint (the platform runs it): formatting may move the origin
    // and invalidate more. Inside a batch or a formatting run nothing is laid out for a paint.
    void LayOutUpdateArea(const TRect& Area) override;
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMGetDlgCode(TWMGetDlgCode& Message);
    void WMSetCursor(TWMSetCursor& Message);

private:
    // Field (a setting the model holds beside the parts) := Value unless it holds Value already, marked
    // as the change What; true when it changed.
    template <typename T> bool SetBeside(T& Field, const T& Value, const char* What) {
        if (Field == Value) return false;
        FParts.Mutate(What, pcNone, [&] { Field = Value; });
        return true;
    }
    // What DrawLines hands the painter: the lines, where they go and the canvas.
    struct TPaintRequest {
        int32_t FirstLine;
        int32_t LastLine;
        TPoint Origin;
        float LineSpacing;
        TCanvas* Canvas;
    };
    // Paints Area of the window into DC (screen), or the lines of Request onto its canvas. It only reads:
    // the layout step has run for what it shows.
    void PaintText(HDC DC, const TRect& Area, const TPaintRequest* Request) const;
    // The end-of-text line and the right margin line over Area.
    void DrawMarks(HDC DC, const TRect& Area) const;
    // The display line of position Pos, as LineOf gives it for a navigator there.
    int32_t LineOfPos(int32_t Pos) const;
    // The layout step's parts: window rows Top..Bottom about to be shown or hit; paragraphs; the
    // paragraphs up to display line Line; the end of a batch of edits (with the lines below moved,
    // returning whether the text width changed); one background slice; the measures of the font.
    TpmFormatResult LayoutRows(int32_t Top, int32_t Bottom);
    // A formatting run with painting held off: what the view was before it (the caret's and the top
    // line's paragraphs, the widest line) and what it did.
    struct TFormatRun {
        int32_t CaretPar = 0;
        int32_t TopPar = 0;
        int32_t MaxWidth = 0;
        TpmFormatResult Result;
    };
    TFormatRun RunFormatting(const std::function<TpmFormatResult()>& Format);
    TpmFormatResult LayoutPars(int32_t FromPar, int32_t ToPar, bool Progress, bool All);
    TpmFormatResult LayoutLine(int32_t Line);
    TpmFormatResult LayoutModified();
    bool MoveLinesBelow(const TpmFormatResult& R);
    TpmFormatResult LayoutSlice();
    void LayoutMetrics();
    // Formats what the screen lines FirstLine..LastLine need, from the top of the window down; true when
    // the caret's paragraph was among them.
    bool FormatRows(int32_t FirstLine, int32_t LastLine);
    // Paragraphs on display lines FirstLine..LastLine whose line records no longer fit their text.
    std::vector<int32_t> MisfitParagraphs(int32_t FirstLine, int32_t LastLine) const;
    // An area that a paint inside a batch or a formatting run could not draw is invalidated again.
    void DeferPaint(const TRect& Area);
    void FlushDeferredPaint();
    // Whether the background picture can be tiled, and its size.
    bool BackgroundUsable(int32_t& Width, int32_t& Height) const;
    // Puts FParts.State().Nav.Mouse on the text under the point (the end of the text below it) and gives the
    // display line; false (the navigator stays) when that line's paragraph is not formatted.
    bool PlaceMouseNav(int X, int Y, int32_t& Line);
    // Mouse: the cursor shapes while no button is held over display line Line.
    void TrackCursor(int X, int32_t Line);
    // The control's own cursor is kept while a temporary one shows, and put back.
    void SaveCursor();
    void RestoreCursor();
    // Extends the selection to the mouse by characters, words or lines while the left button is held.
    void ExtendByMouse(TShiftState Shift, int X, int Y);
    // Scrolls while the mouse is held beyond an edge, until the direction changes.
    void AutoScroll();
    // Puts the caret at Caret and the selection's other end at Other, repainting the lines between the
    // old and the new ends.
    void SetSelection(int32_t Caret, int32_t Other);
    // Selects display line Line (with the paragraph break after its paragraph's last line).
    void SelectLine(int32_t Line);
    void EndTextDrag(TShiftState Shift);

    bool HasWindow() const { return FObjects.Offscreen != nullptr; }
    int32_t OffscreenHeight();
    // The caret position: the selection's upper end when the length is negative, else its lower end.
    int32_t CaretPos();
    // Display line of a navigator (paragraph number without word wrap).
    int32_t LineOf(TStyleNavigator* Nav);
    // Puts the store's measuring canvas and width for the current target (foreign canvas, window, none).
    void SelectFormatTarget();
    void ForgetWidest() {
        FWidest.Width = 0;
        FWidest.Par = -1;
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), -1, "ForgetWidest", pcNone);
    }
    // Formatting on demand before line access: a scratch navigator on display line Line.
    TStyleNavigator* NavOnLine(int32_t Line);
    bool LineExists(int32_t Line);
    void CollapseExpandAll(bool Collapse, bool AllLevels, bool Blocks, bool Dynamic);
    // Undo bookkeeping of SetSelTextBuf.
    bool RecordUndo(bool& Extended);
    // Replays record Index (selects what its edit inserted, puts its text back) and turns it into the
    // record that replays it the other way; returns its group.
    int32_t TurnUndoRecord(int32_t Index);
    void LimitUndoSpace();
    // The code-pair cleanup over paragraphs FromPar..ToPar.
    void CleanCodePairs(int32_t FromPar, int32_t ToPar);
    void StartFormatThread();
    void StopFormatThread();
    void WakeFormatThread();
    void PopupClickHandler(TObject* Sender);
    // The clipboard holds the block-type entry of a column block.
    bool ClipboardHoldsColumnBlock();
    // Keys: the selection collapses onto the caret; a caret update that works inside the keep-block
    // bracket; moving the caret (extending the selection with Shift) to Target; the end of every moving
    // or editing key; the vertical moves with their remembered x.
    void CollapseForKey();
    void UpdateCaretInKeep();
    void MoveByKey(TStyleNavigator* Target, TShiftState Shift, int32_t NotedLine);
    void FinishKey(TShiftState Shift);
    void VerticalMove(TStyleNavigator* Target, TShiftState Shift, int32_t NotedLine);
    void DisplayOnlyKey(uint16_t& Key, TShiftState Mods);
    // The Ctrl shortcuts; true when Key is one.
    bool HotKey(uint16_t Key, TShiftState Mods);
    void EditingKey(uint16_t& Key, TShiftState Shift);
    // Left's target (false: at the text's start, nothing to do); Right's target.
    bool LeftKey(TStyleNavigator& T, TShiftState Shift);
    void RightKey(TStyleNavigator& T, TShiftState Shift);
    void BackspaceKey(bool Ctrl);
    // What Backspace deletes: selected, or taken from the virtual blanks.
    void BackspaceSelect(bool Ctrl);
    // False when the key stopped early (nothing to finish).
    bool DeleteKey(bool Shift, bool Ctrl);
    void TypedCharacter(char Key);
    void EnterKey();
    // Highlighting: which rules act; the paragraph being parsed (its characters, and upper-cased for
    // the rules that ignore case); matching keys in it.
    bool StartStopRulesOn() const;
    bool KeywordRulesOn() const;
    void PrepareScan(int32_t Par);
    // Prepares From's paragraph for matching keys; ToOffset receives where the scan ends in it (To, or
    // the paragraph's end); returns the run in force at From.
    DynInfoRec PrepareKeyScan(TStyleNavigator* From, TStyleNavigator* To, int32_t& ToOffset);
    bool SeparatorAt(int32_t Offset) const;
    bool KeyMatchAt(int32_t At, const char* Compare, int32_t Len, bool Exact, bool FirstSep,
                    bool LastSep) const;
    // The first stop of key KeyIndex / start of any key (KeyIndex receives which) from From that ends
    // by To; -1 when none.
    int32_t FindStopIn(int32_t From, int32_t To, int32_t KeyIndex) const;
    int32_t FindStartIn(int32_t From, int32_t To, int32_t& KeyIndex) const;
    // The run a start/stop run was opened in, and the run after its stop.
    DynInfoRec LevelBelow(const DynInfoRec& Run) const;
    DynInfoRec AfterStop(const DynInfoRec& Run) const;
    // Start/stop keys over paragraph Par (whose runs are empty); returns the state at its end.
    DynInfoRec ScanStartStop(int32_t Par);
    void CreatePopupMenu();
    // Smooth scrolling: one animation step, and ending the animation where it is going.
    void AnimationStep();
    void FinishAnimation();
    void ScrollContents(int32_t DX, int32_t DY);
    int32_t TopVisibleLine();
    // The origin that keeps the top navigator's line at the top, and moving there without scrolling
    // (the text on the screen stays where it is).
    int32_t TopNavOrigin();
    void KeepTopLine();
    void SetTopOriginNow(int32_t Y);
    void ChangedEvents(TpmEvents Events);
    void AltFontChanged();
    TNotifyEvent ProgressRelay();

    // Undo. Records made inside one outermost update bracket share its serial number as their group,
    // so that one Undo takes back the bracket (and only it); records made outside any have group 0.
    int32_t UndoGroup() const { return FUpdateCount > 0 ? FParts.State().Undo.BracketSerial : 0; }
    using TUpperCache = TStyleMemoUpperCache;

    TStyleMemoParts FParts{this};
    TStyleMemoObjects FObjects;
    TStyleMemoObservers FObservers;
    TStyleMemoScan FScan;
    TStyleMemoDispatch FDispatch;
    // The area a paint found the text not ready to draw (inside a batch or a formatting run), painted
    // once that ends. Kept beside the parts: a paint adds to it, and a paint writes no part.
    TRect FDeferredPaint{0, 0, 0, 0};
};

namespace Stylememo {

// Searches Memo's text for Text (up to its first NUL), towards the end (Forward) or the start, comparing
// bytes as they are (MatchCase) or upper-cased by the memo's UpperCaseType, and with WholeWords only
// between separators or paragraph ends. It starts at the caret, or with FromEnd at the first character
// (forward) or after the last one (backward). A match never spans a paragraph break. Found: selects the
// match, the caret at its end (forward) or at its start (backward), and returns true; otherwise the
// selection stays and the result is false (also for an empty Text).
bool FindTextP(TStyleMemo* Memo, const AnsiString& Text, bool Forward, bool MatchCase, bool WholeWords,
               bool FromEnd);

// The rules' passes over a memo's text, between two navigators of the memo. ApplyKeywordsListP applies
// the keywords to the paragraphs From..To; ApplyStartStopKeyListP parses those paragraphs again (OldEnd
// receives the state the text after them was parsed with).
void ApplyKeywordsListP(TStyleNavigator* From, TStyleNavigator* To);
void ApplyStartStopKeyListP(TStyleNavigator* From, TStyleNavigator* To, DynInfoRec& OldEnd);
// In From's paragraph up to To: the first start key from From opens its run (To moves after the key);
// for the start/stop run in force at From, its stop key closes it (To moves after the key). Each returns
// whether it found one (else the memo's highlighter is asked).
bool FindStart(TStyleNavigator* From, TStyleNavigator* To);
bool FindStop(TStyleNavigator* From, TStyleNavigator* To);
// Gives the text from From to To the run Run (made active, or the default look when not Active): runs
// inside the range go, the paragraphs after the first start with the run, and the text after the range
// keeps the look it had. With ExtendMods the range is recorded as modified.
void SetDynStyleP(TParagraphsList* Store, TStyleNavigator* From, TStyleNavigator* To, const DynInfoRec& Run,
                  bool Active, bool ExtendMods);

} // namespace Stylememo
