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
// The sources split by concern: stylememo.cpp (construction, properties, text and selection access),
// stylememo_edit.cpp (replacing text, undo, streams, blocks and style runs), stylememo_notify.cpp
// (formatting control, end of a batch, change notification, popup menu), stylememo_view.cpp (window set-up,
// scrolling, scroll bars, wheel, caret placement, plain-text clipboard), stylememo_undo.cpp (the undo
// stream), stylememo_cursors.cpp (the memo's cursors), stylememo_paint.cpp (painting, font measures),
// stylememo_input.cpp (the mouse), stylememo_strings.cpp (the text as string lists, text files),
// stylememo_keyboard.cpp (the keys), stylememo_clipboard.cpp (the clipboard and column blocks),
// stylememo_keywords.cpp (the keyword and start/stop key lists, the highlighter base),
// stylememo_highlight.cpp (applying those rules as the text changes), stylememo_search.cpp (searching).
#pragma once

#include "memo/stylememo_keywords.h"
#include "memo/stylememo_model.h"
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

    // The memos that use this highlighter.
    const std::vector<TStyleMemo*>& GetMemos() const { return FMemos; }

private:
    friend class TStyleMemo;
    std::vector<TStyleMemo*> FMemos;
};

// What a collapse handler offers the memo: registration, and drawing the marks of one display line.
class IpmCollapseHandler {
public:
    virtual ~IpmCollapseHandler() = default;
    virtual void AttachMemo(TStyleMemo* Memo, bool Attach) = 0;
    virtual void DrawLine(TStyleMemo* Memo, HDC DC, int32_t Line, int32_t Par, int32_t LineHeight,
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

// The memo's text as string lists (TStrings): TStyleParaStrings has one item per paragraph,
// TStyleLinesStrings (the memo's Lines) one per display line. Every change goes through the memo's own
// selection and replacement, so undo, notification and formatting behave as for typed text. The base
// class holds what does not depend on the items: the whole text, the form property "Strings", and text
// files in the ANSI code page or in UTF-16.
class TStyleMemoStrings : public TStrings {
public:
    explicit TStyleMemoStrings(TStyleMemo* Memo) : FMemo(Memo) {}
    AnsiString ClassName() const override { return "TStyleMemoStrings"; }
    TStyleMemo* GetMemo() const { return FMemo; }

    // From another memo's strings or any string list, through the memo's stream loading.
    void Assign(TPersistent* Source) override;
    // The whole text, breaks as CR LF, style codes included.
    AnsiString GetTextStr() const override;
    void SetTextStr(const AnsiString& Value) override;
    void Clear() override;
    // The memo's loading: the break style of the text is found, NUL bytes end it (see NullReplacement).
    void LoadFromStream(TStream* Stream) override;
    // Writes the whole text as GetTextStr gives it.
    void SaveToStream(TStream* Stream) override;

    int AddW(const WideString& S);
    virtual void GetItemsW(int Index, WideString& S) = 0;
    virtual void SetItemsW(int Index, const WideString& S) = 0;
    virtual void InsertW(int Index, const WideString& S) = 0;

    // UTF-16 text from the stream's position to its end, little-endian, without a byte-order mark; an
    // odd last byte belongs to no character and is dropped. Characters the ANSI code page lacks, and
    // halves of surrogate pairs, load as '?'.
    void LoadFromStreamW(TStream* Stream);
    // The whole text as little-endian UTF-16 units, without a byte-order mark.
    void SaveToStreamW(TStream* Stream);
    void LoadFromFileW(const AnsiString& FileName);
    void SaveToFileW(const AnsiString& FileName);
    // A file of 3 bytes or more that starts with FF FE loads as little-endian UTF-16, with FE FF as
    // big-endian UTF-16; any other file loads as ANSI text.
    void LoadFromFileAuto(const AnsiString& FileName);
    // Writes FF FE and the text in little-endian UTF-16.
    void SaveToFileWithSig(const AnsiString& FileName);

protected:
    void DefineProperties(TFiler* Filer) override;
    void SetUpdateState(bool Updating) override;
    // Loads UTF-16 units (BigEndian: high byte first) read from the stream's position to its end.
    void LoadUnits(TStream* Stream, bool BigEndian);
    // What LoadFromFileAuto does with the file's stream: UTF-16 by its mark, else ANSI text.
    void LoadAuto(TStream* Stream);
    void ReadData(TReader* Reader);
    void WriteData(TWriter* Writer);

    TStyleMemo* FMemo;
};

// The memo's paragraphs as items; a text that ends in a line break has no empty last item.
class TStyleParaStrings : public TStyleMemoStrings {
public:
    using TStyleMemoStrings::TStyleMemoStrings;
    AnsiString ClassName() const override { return "TStyleParaStrings"; }
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    int Add(const AnsiString& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;
    void GetItemsW(int Index, WideString& S) override;
    void SetItemsW(int Index, const WideString& S) override;
    void InsertW(int Index, const WideString& S) override;
};

// The memo's display lines as items (the memo's Lines); each change ends by bringing the caret into
// view. A text whose last display line is empty has no empty last item.
class TStyleLinesStrings : public TStyleMemoStrings {
public:
    using TStyleMemoStrings::TStyleMemoStrings;
    AnsiString ClassName() const override { return "TStyleLinesStrings"; }
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const AnsiString& S) override;
    int Add(const AnsiString& S) override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;
    void GetItemsW(int Index, WideString& S) override;
    void SetItemsW(int Index, const WideString& S) override;
    void InsertW(int Index, const WideString& S) override;

private:
    // Selects display line Index, with the paragraph break after it when WithBreak and the line ends its
    // paragraph.
    void SelectLine(int Index, bool WithBreak);
};

// Directions of the automatic scrolling while the mouse is held beyond an edge.
enum TMouseScrollType : uint8_t { msNoScroll, msUp, msDown, msLeft, msRight };

class TStyleMemo : public TCustomControl, public TStyleMemoModel, public IpmEditAction {
    KELVOR_MESSAGES(TStyleMemo, TCustomControl)
    KELVOR_PUBLISHED(TStyleMemo)

public:
    explicit TStyleMemo(TComponent* AOwner);
    ~TStyleMemo() override;
    AnsiString ClassName() const override { return "TStyleMemo"; }
    // The control's canvas (the text model's measuring canvas is TStyleMemoModel::GetCanvas).
    using TCustomControl::GetCanvas;

    // --- Text ---
    // The display lines as a string list (Lines); the paragraphs as one.
    TStyleLinesStrings* GetLines() const { return FLines.get(); }
    void SetLines(TStrings* Value);
    TStyleParaStrings* GetParaStrings() const { return FParaStrings.get(); }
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
    int32_t getSelLength() const { return FSelLength; }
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
    TStyleNavigator* GetCaretNav() const { return FCaretNav; }
    TStyleNavigator* GetSelStartNav() const { return FSelStartNav; }
    TStyleNavigator* GetSelEndNav() const { return FSelEndNav; }
    bool GetColumnBlock() const { return FColumnBlock; }
    const AnsiString& GetPadSpaces() const { return FPadSpaces; }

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
    int32_t getUndoCount() const { return static_cast<int32_t>(FUndoList.size()); }
    const TUndoRecord& getUndoList(int32_t Index) const;
    int32_t GetUndoPos() const { return FUndoPos; }
    int64_t GetUndoBytes() const { return FUndoBytes; }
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

    // --- Formatting control and notification ---
    // Schedules formatting of the whole text according to UpdateMode.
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
    std::vector<IpmsNotify*>& GetNotifyList() { return FNotify; }
    std::vector<IpmsNotify*>& GetMsgNotifyList() { return FMsgNotify; }
    // The message being handled, for the message observers.
    TMessage& GetCurrentMessage() { return FMessageCopy; }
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
    void setHScrollParams();
    bool setVScrollParams();
    TRect GetEditRect();
    int32_t getLineHeight();
    // Display lines that fit the client height, the partly visible one included.
    int32_t GetScreenLines() const { return FVisibleLines; }
    int32_t GetVScrollUnit() const { return FVScrollUnit; }
    int32_t GetHScrollUnit() const { return FHScrollUnit; }
    // The vertical origin the window shows while a smooth scroll moves towards GetTopOrigin().
    int32_t GetShownTopOrigin() const { return FTopOrigin + FAnimY; }
    int32_t GetShownDisplayLeft() const { return FDisplayLeft + FAnimX; }
    bool Scrolling() const { return FAnimX != 0 || FAnimY != 0; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // --- Caret ---
    void UpdateCaret(bool Recreate = false);
    void PlaceCaret();
    int32_t GetCaretWidth();
    int32_t GetCaretX() const { return FCaretX; }
    int32_t GetCaretY() const { return FCaretY; }

    // --- Font and painting ---
    // Font := AltFont when bit 5 of Attributes is set, else the memo font, with the font styles of bits 0
    // to 3.
    virtual void SetupFont(TFont* Font, uint8_t Attributes);
    void UpdateFontDependantFields();
    // The font has changed: measures, formatting and the view start again from the top.
    void FontChanged();
    // The extended style of a text piece (bits 0 to 3 font styles, 4 highlight, 5 alternate font, 7 wavy
    // underline): an active run's attributes alone, else the memo font's styles toggled by CodeStyle.
    uint8_t AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr);
    // Paints display lines FirstLine..LastLine onto Canvas at Origin, one every LineSpacing device units.
    // The lines must have been formatted for that canvas (FormatText).
    void DrawLines(int32_t FirstLine, int32_t LastLine, TCanvas* Canvas, TPoint Origin, float LineSpacing);
    // Fills Rect with Color, or tiles the background picture (PicWidth x PicHeight) over it; Y is the
    // window row of Rect's top, so that the pattern scrolls with the text.
    void BackgroundFill(HDC DC, const TRect& Rect, TColor Color, int32_t PicWidth, int32_t PicHeight,
                        int32_t Y, bool Tiled);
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
    int32_t GetLineSelectLine() const { return FLineSelectLine; }
    TMouseScrollType GetMouseScroll() const { return FScrollType; }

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
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool GetWordWrap() const { return FWordWrap; }
    int32_t GetColumnWrap() const { return FColumnWrap; }
    bool GetJustified() const { return FJustified; }
    int32_t GetLeftMargin() const { return FLeftMargin; }
    int32_t GetRightMargin() const { return FRightMargin; }
    int32_t GetTabStops() const { return FTabStops; }
    bool GetStaticFormat() const { return TStyleMemoModel::GetStaticFormat(); }
    uint32_t GetProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(uint32_t Value) { FProgressInterval = Value; }
    const AnsiString& GetWordWrapChars() const { return FWordWrapChars; }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    TScrollStyle GetScrollBars() const;
    void SetScrollBars(TScrollStyle Value);
    bool GetWantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    void SetWordWrap(bool Value);
    TFont* GetAltFont() const { return FAltFont.get(); }
    void setAltFont(TFont* Value);
    bool GetApplyKeyWords() const { return FApplyKeyWords; }
    void SetApplyKeyWords(bool Value);
    bool GetApplyStartStopKeys() const { return FApplyStartStopKeys; }
    void SetApplyStartStopKeys(bool Value);
    TKeywordList* GetKeywords() const { return FKeywords.get(); }
    void SetKeywords(TKeywordList* Value) { FKeywords->Assign(Value); }
    TStartStopKeyList* GetStartStopKeys() const { return FStartStopKeys.get(); }
    void SetStartStopKeys(TStartStopKeyList* Value) { FStartStopKeys->Assign(Value); }
    TStyleHighlighter* GetHighlighter() const { return FHighlighter; }
    void SetHighlighter(TStyleHighlighter* Value);
    TPicture* GetBackgroundBmp() const { return FBackgroundBmp.get(); }
    void SetBackgroundBmp(TPicture* Value);
    int32_t GetCaretWidthProp() const { return FAutoCaretWidth ? 0 : FCaretWidthValue; }
    void SetCaretWidth(int32_t Value);
    TpmsCollapseHandler* GetCollapseHandler() const { return FCollapseHandler; }
    void setCollpsHandler(TpmsCollapseHandler* Value);
    void SetColumnWrap(int32_t Value);
    bool GetDisplayOnly() const { return FDisplayOnly; }
    void SetDisplayOnly(bool Value);
    bool GetEnableHotKeys() const { return FEnableHotKeys; }
    void SetEnableHotKeys(bool Value) { FEnableHotKeys = Value; }
    TPen* GetEndOfTextMark() const { return FEndOfTextMark.get(); }
    void SetEndOfTextMark(TPen* Value);
    TColor GetHighlightBackgnd() const { return FHighlightBackgnd; }
    void setHBColor(TColor Value);
    TColor GetHighlightColor() const { return FHighlightColor; }
    void setHTColor(TColor Value);
    void SetJustified(bool Value);
    void SetLeftMargin(int32_t Value);
    TStyleLineBreak GetLineBreak() const { return FLineBreak; }
    void SetLineBreak(TStyleLineBreak Value) { FLineBreak = Value; }
    int32_t GetLineHeightProp() const { return FAutoLineHeight ? 0 : FLineHeight; }
    void setLineHeight(int32_t Value);
    int32_t GetMouseWheelFactor() const { return FMouseWheelFactor; }
    void SetMouseWheelFactor(int32_t Value) { FMouseWheelFactor = Value; }
    char GetNullReplacement() const { return FNullReplacement; }
    void SetNullReplacement(char Value) { FNullReplacement = Value; }
    TStyleMemoOptions GetOptions() const { return FOptions; }
    void SetOptions(TStyleMemoOptions Value);
    bool GetOverwrite() const { return FOverwrite; }
    void SetOverwrite(bool Value);
    bool GetPassOverCodes() const { return FPassOverCodes; }
    void SetPassOverCodes(bool Value) { FPassOverCodes = Value; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TPen* GetRightLinePen() const { return FRightLinePen.get(); }
    void SetRightLinePen(TPen* Value);
    int32_t GetRightLinePos() const { return FRightLinePos; }
    void SetRightLinePos(int32_t Value);
    void SetRightMargin(int32_t Value);
    int32_t GetScrollTime() const { return FScrollTime; }
    void SetScrollTime(int32_t Value) { FScrollTime = Value; }
    TColor GetSelBackColor() const { return FSelBackColor; }
    void setSelBackColor(TColor Value);
    TColor GetSelTextColor() const { return FSelTextColor; }
    void setSelTextColor(TColor Value);
    AnsiString GetSeparators() const;
    void SetSeparators(const AnsiString& Value);
    const TpmCharSet& GetDelimiters() const { return FDelimiters; }
    void setDelimiters(const TpmCharSet& Value);
    bool GetShowEndParSelected() const { return FShowEndParSelected; }
    void SetShowEndParSelected(bool Value) { FShowEndParSelected = Value; }
    TpmNonPrintChars GetShowNonPrintChars() const { return FShowNonPrintChars; }
    void SetShowNonPrintChars(TpmNonPrintChars Value);
    TPen* GetSpecUnderline() const { return FSpecUnderline.get(); }
    void SetSpecUnderline(TPen* Value);
    void SetStaticFormat(bool Value);
    void SetTabStops(int32_t Value);
    int32_t GetUndoMaxSpace() const { return FUndoMaxSpace; }
    void setUndoMaxSpace(int32_t Value);
    int32_t GetUndoMaxLevel() const { return FUndoMaxLevel; }
    void setUndoMaxLevel(int32_t Value);
    TpmUpperCase GetUpperCaseType() const { return FUpperCaseType; }
    void SetUpperCaseType(TpmUpperCase Value);
    TpmUpdateMode GetUpdateMode() const { return FUpdateMode; }
    void setUpdateMode(TpmUpdateMode Value);
    AnsiString GetVersion() const { return Version(); }
    void SetVersion(const AnsiString&) {}
    void SetWordWrapChars(const AnsiString& Value);

    // --- Events ---
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnSelMove() const { return FOnSelMove; }
    void SetOnSelMove(TNotifyEvent Value) { FOnSelMove = std::move(Value); }
    const TNotifyEvent& GetOnStyleChange() const { return FOnStyleChange; }
    void SetOnStyleChange(TNotifyEvent Value) { FOnStyleChange = std::move(Value); }
    const TNotifyEvent& GetOnVScroll() const { return FOnVScroll; }
    void SetOnVScroll(TNotifyEvent Value) { FOnVScroll = std::move(Value); }
    const TNotifyEvent& GetOnHScroll() const { return FOnHScroll; }
    void SetOnHScroll(TNotifyEvent Value) { FOnHScroll = std::move(Value); }
    const TNotifyEvent& GetOnInternalPopup() const { return FOnInternalPopup; }
    void SetOnInternalPopup(TNotifyEvent Value) { FOnInternalPopup = std::move(Value); }
    const TParseEvent& GetOnParse() const { return FOnParse; }
    void SetOnParse(TParseEvent Value) { FOnParse = std::move(Value); }
    const TContextEvent& GetOnContext() const { return FOnContext; }
    void SetOnContext(TContextEvent Value) { FOnContext = std::move(Value); }
    const TpmBeforeChangeEvent& GetOnBeforeChange() const { return FOnBeforeChange; }
    void SetOnBeforeChange(TpmBeforeChangeEvent Value) { FOnBeforeChange = std::move(Value); }
    const TMouseEvent& GetOnAfterMouseDown() const { return FOnAfterMouseDown; }
    void SetOnAfterMouseDown(TMouseEvent Value) { FOnAfterMouseDown = std::move(Value); }

    TObject* ProgressSender() override { return this; }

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
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMGetDlgCode(TWMGetDlgCode& Message);
    void WMSetCursor(TWMSetCursor& Message);

private:
    // What DrawLines hands the painter: the lines and where they go.
    struct TPaintRequest {
        int32_t FirstLine;
        int32_t LastLine;
        TPoint Origin;
        float LineSpacing;
    };
    class TLinePainter;
    friend class TLinePainter;
    // Paints Area of the window into DC (screen), or the lines of Request onto the foreign canvas; true
    // when the caret's paragraph was formatted for it. Paragraphs whose lines did not fit their text are
    // added to Stale.
    bool PaintText(HDC DC, const TRect& Area, const TPaintRequest* Request, std::vector<int32_t>* Stale);
    // Formats what the screen lines FirstLine..LastLine need, from the top of the window down; true when
    // the caret's paragraph was among them.
    bool FormatForPaint(int32_t FirstLine, int32_t LastLine);
    // The end-of-text line and the right margin line over Area.
    void DrawMarks(HDC DC, const TRect& Area);
    // An area that a paint inside a batch or a formatting run could not draw is invalidated again.
    void DeferPaint(const TRect& Area);
    void FlushDeferredPaint();
    // Whether the background picture can be tiled, and its size.
    bool BackgroundUsable(int32_t& Width, int32_t& Height);
    // Puts FMouseNav on the text under the point (the end of the text below it) and gives the display
    // line; false (the navigator stays) when that line's paragraph is not formatted.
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

    bool HasWindow() const { return FOffscreen != nullptr; }
    int32_t OffscreenHeight();
    // The caret position: the selection's upper end when the length is negative, else its lower end.
    int32_t CaretPos();
    // Display line of a navigator (paragraph number without word wrap).
    int32_t LineOf(TStyleNavigator* Nav);
    // Puts the store's measuring canvas and width for the current target (foreign canvas, window, none).
    void SelectFormatTarget();
    void ForgetWidest() {
        FMaxLineWidth = 0;
        FWidestPar = -1;
        FLineSelectLine = -1;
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

    // Owned objects.
    std::vector<IpmsNotify*> FMsgNotify;
    std::vector<IpmsNotify*> FNotify;
    std::unique_ptr<TPicture> FBackgroundBmp;
    TStyleNavigator* FTopNav = nullptr;
    TStyleNavigator* FSelStartNav = nullptr;
    TStyleNavigator* FSelEndNav = nullptr;
    TStyleNavigator* FCaretNav = nullptr;
    TStyleNavigator* FFreeCaretNav = nullptr;
    std::array<TStyleNavigator*, 4> FWorkNavs{};
    TStyleNavigator* FMouseNav = nullptr;
    std::unique_ptr<TPen> FEndOfTextMark;
    std::unique_ptr<TPen> FRightLinePen;
    std::unique_ptr<TPen> FSpecUnderline;
    TUndoRecords FUndoList;
    std::unique_ptr<TLinesList> FLinesList;
    std::unique_ptr<TFont> FAltFont;
    std::unique_ptr<TStyleParaStrings> FParaStrings;
    std::unique_ptr<TStyleLinesStrings> FLines;
    std::unique_ptr<TBitmap> FOffscreen;
    std::unique_ptr<TKeywordList> FKeywords;
    std::unique_ptr<TStartStopKeyList> FStartStopKeys;
    TStyleHighlighter* FHighlighter = nullptr;
    // Navigators of the rules' passes (not moved by edits) and the text of the paragraph being parsed.
    std::array<std::unique_ptr<TStyleNavigator>, 3> FScanNavs;
    std::string FScanRaw;
    std::string FScanUp;
    int32_t FScanPar = -1;
    int32_t FScanLen = 0;
    std::unique_ptr<TStyleMemoCanvas> FScreenCanvas;
    std::unique_ptr<TStyleMemoCanvas> FForeignCanvas;
    TpmFormatThread* FFormatThread = nullptr;
    TPopupMenu* FInternalPopup = nullptr;

    // Selection and caret.
    int32_t FSelLength = 0;
    bool FColumnBlock = false;
    int32_t FBlockCol1 = 0;
    int32_t FBlockCol2 = 0;
    AnsiString FPadSpaces;
    int32_t FKeepX = INT32_MIN;
    int32_t FCaretX = 0;
    int32_t FCaretY = 0;
    int32_t FVisibleLines = 1;
    int32_t FLineSelectLine = -1;
    bool FFocused = false;
    int32_t FLastCaretPos = -1;
    AnsiString FLastPad;
    int32_t FLastStyle = -1;

    // Undo. Records made inside one outermost update bracket share its serial number as their group,
    // so that one Undo takes back the bracket (and only it); records made outside any have group 0.
    int32_t UndoGroup() const { return FUpdateCount > 0 ? FBracketSerial : 0; }
    int32_t FBracketSerial = 0;
    int32_t FUndoPos = 0;
    int64_t FUndoBytes = 0;
    bool FInUndo = false;
    bool FSelMoved = false;
    // SetSelTextBuf's switches while the control inserts or removes style codes itself.
    bool FNoCleanup = false;
    bool FNoBalance = false;
    DynInfoRec FStyleAtEnd;
    // Keep-block bracket.
    TStyleNavigator* FKeepNavs[2] = {nullptr, nullptr};
    int32_t FKeepCols[2] = {0, 0};
    bool FKeepColumn = false;
    bool FKeepOpen = false;
    int32_t FKeepDepth = 0;
    // Keys: the next character is not text (Alt and Shift were held); a key came up since the last move.
    bool FSwallowChar = false;
    bool FKeyUp = false;

    // Formatting and notification.
    bool FPaintSuppressed = false;
    TCanvas* FPrintCanvas = nullptr;
    int32_t FPrintWidth = 0;
    TMessage FMessageCopy{};
    int32_t FMessageDepth = 0;
    struct TUpperCache {
        AnsiString Text;
        int32_t Par = -1;
        int32_t Start = 0;
    } FUpperCache;

    // View.
    bool FAutoLineHeight = true;
    bool FAutoCaretWidth = false;
    bool FShowHScroll = false;
    bool FShowVScroll = true;
    int32_t FVScrollUnit = 1;
    int32_t FHScrollUnit = 1;
    bool FKeyScrolling = false;
    uint32_t FScrollEndTick = 0;
    int32_t FWheelRemainder = 0;
    bool FComputingScroll = false;
    // The client width (the formatting width is the foreign canvas's while one is set).
    int32_t FScreenWidth = 0;
    // Smooth scrolling by timer: the distances the window contents still have to move, the animation's
    // start, its length and the last step's time.
    int32_t FAnimX = 0;
    int32_t FAnimY = 0;
    int32_t FAnimTotalX = 0;
    int32_t FAnimTotalY = 0;
    int32_t FAnimTime = 0;
    bool FAnimByKey = false;
    uint32_t FAnimStart = 0;
    uint32_t FAnimLast = 0;
    // Mouse state.
    bool FLeftDown = false;
    bool FWordMode = false;
    bool FOverSelection = false;
    bool FDragging = false;
    bool FNoDrop = false;
    bool FRunCursor = false;
    bool FCursorSaved = false;
    TCursor FSavedCursor = 0;
    int32_t FMouseAnchor = 0;
    TMouseScrollType FScrollType = msNoScroll;
    int32_t FScrollSpeed = 0;
    TPoint FLastMouse{0, 0};
    int32_t FContextNo = 0;
    // An area left undrawn by a paint inside a batch (empty: none).
    TRect FDeferredPaint{0, 0, 0, 0};
    // Underline row, wavy row and height, characters drawn by one text call.
    int32_t FUnderlineRow = 0;
    int32_t FWavyRow = 0;
    int32_t FWavyHeight = 1;
    int32_t FChunk = 4096;

    // Properties.
    TBorderStyle FBorderStyle = bsSingle;
    bool FHideSelection = true;
    bool FWantTabs = true;
    bool FApplyKeyWords = true;
    bool FApplyStartStopKeys = true;
    int32_t FCaretWidthValue = 1;
    TpmsCollapseHandler* FCollapseHandler = nullptr;
    IpmCollapseHandler* FCollapseIntf = nullptr;
    bool FDisplayOnly = false;
    bool FEnableHotKeys = true;
    TColor FHighlightBackgnd = clWindow;
    TColor FHighlightColor = 255;
    TStyleLineBreak FLineBreak = pbCRLF;
    int32_t FMouseWheelFactor = -1;
    char FNullReplacement = 0;
    TStyleMemoOptions FOptions{pmoPutExtraSpaces, pmoWrapCaret, pmoInsertKeyActive, pmoWideOverwriteCaret,
                               pmoAutoScrollBars};
    bool FOverwrite = false;
    bool FPassOverCodes = true;
    bool FReadOnly = false;
    int32_t FRightLinePos = 0;
    int32_t FScrollTime = 300;
    TColor FSelBackColor = clHighlight;
    TColor FSelTextColor = clHighlightText;
    TpmCharSet FDelimiters;
    bool FShowEndParSelected = true;
    TpmNonPrintChars FShowNonPrintChars;
    int32_t FUndoMaxSpace = 4194304;
    int32_t FUndoMaxLevel = 65536;
    TpmUpperCase FUpperCaseType = pmuAscii;
    TpmUpdateMode FUpdateMode = umBackground;

    TNotifyEvent FOnChange;
    TNotifyEvent FOnSelMove;
    TNotifyEvent FOnStyleChange;
    TNotifyEvent FOnVScroll;
    TNotifyEvent FOnHScroll;
    TNotifyEvent FOnInternalPopup;
    TParseEvent FOnParse;
    TContextEvent FOnContext;
    TpmBeforeChangeEvent FOnBeforeChange;
    TMouseEvent FOnAfterMouseDown;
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
