// Kelvor styled-text memo: the text model of TStyleMemo.
//
// The text is kept as a list of paragraphs (TParagraphsList) in blocks of fixed-size records; a
// position in the whole text counts every paragraph break as two characters (CR LF). Navigators
// (TStyleNavigator) are positions that know their paragraph, offset, style run, display line and
// screen coordinates. The formatter (ReformatParP) breaks a paragraph into display lines for a width
// and a font; TStyleMemoModel holds what the formatter and the navigators need of the memo (the
// settings, the measuring canvas, the navigator list) and drives formatting in slices, so that the
// memo control can sit on it.
//
// Everything here runs on the window thread; the background formatting thread only wakes it.
#pragma once

#include "memo/pmsupport.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/thread.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TStyleNavigator;
class TStyleMemoModel;
class TEvent;
class TCanvas;
class TFont;

// A set of 8-bit characters (the word separators of the navigator).
using TpmCharSet = Set<uint8_t>;

// The shared buffers that LoadFromStream reads the text into.
struct TBufferRecord {
    std::unique_ptr<char[]> Buffer;
    int64_t Size = 0;
};

// An array of fixed-size records in blocks, so that records do not move when the array grows at its
// end. Inserting or deleting in the middle moves the records after that point.
class TDynArray2 : public TPersistent {
public:
    TDynArray2(uint16_t ItemSize, uint16_t ItemStride, uint16_t PerBlock);
    ~TDynArray2() override;
    TDynArray2(const TDynArray2&) = delete;
    TDynArray2& operator=(const TDynArray2&) = delete;
    AnsiString ClassName() const override { return "TDynArray2"; }

    // Address of record Index; raises ERangeError "List index out of bounds" outside 0..Count-1.
    void* GetPointer(int32_t Index) const;
    void GetItem(int32_t Index, void* Item) const;
    void SetItem(int32_t Index, const void* Item);
    // Appends a copy of Item and returns its index.
    int32_t Add(const void* Item);
    int32_t GetCount() const { return FCount; }
    // Negative counts as 0; grows the capacity when needed, never shrinks it.
    void SetCount(int32_t Value);
    int32_t GetCapacity() const { return FCapacity; }
    // Whole blocks; never below the count.
    void SetCapacity(int32_t Value);

protected:
    uint8_t* Slot(int32_t Index) const {
        return FBlocks[static_cast<size_t>(Index / FPerBlock)].get() +
               static_cast<size_t>(Index % FPerBlock) * FItemStride;
    }
    // Moves Count records from From to To (the ranges may overlap); both ranges lie below the capacity.
    void MoveItems(int32_t From, int32_t To, int32_t Count);

    uint16_t FItemSize;
    uint16_t FItemStride;
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    uint16_t FPerBlock;
};

// The memo's paragraph store.
class TParagraphsList : public TDynArray2 {
public:
    TParagraphsList();
    ~TParagraphsList() override;
    AnsiString ClassName() const override { return "TParagraphsList"; }

    ParInfo* getParPointers(int32_t Index) const { return static_cast<ParInfo*>(GetPointer(Index)); }
    ParInfo GetItem(int32_t Index) const;
    void SetItem(int32_t Index, const ParInfo& Item);
    // Appends an empty paragraph at the end of the text (one unformatted line) and returns its index.
    int32_t AddEmpty();

    // Reads a whole text (the list is emptied first). NUL bytes end the text unless NullReplacement is
    // not NUL; Strip drops trailing blanks of every paragraph; LineBreak receives the kind of the last
    // break seen. Progress is raised with the list as sender at most every ProgressInterval ms.
    void LoadFromStream(TStream* Stream, char NullReplacement, bool Strip, TpmsLineBreak& LineBreak,
                        const TNotifyEvent& Progress = {}, uint32_t ProgressInterval = 300);
    // Writes the text with the chosen break; CancelCodes (with StaticFormat) leaves out style-code
    // pairs that cancel out; Strip leaves out trailing blanks.
    void SaveToStream(TStream* Stream, bool CancelCodes, bool Strip, TpmsLineBreak LineBreak,
                      const TNotifyEvent& Progress = {}, uint32_t ProgressInterval = 300);

    void ExtendMods(int32_t First, int32_t LineOffset, int32_t Last);
    void UpdateOffsets(int32_t From, int32_t Delta);
    void UpdateLines(int32_t From, int32_t Delta);
    void UpdateOffsetsLines(int32_t From, int32_t PosDelta, int32_t LineDelta);
    void MarkUnformatted();
    void CleanUp();

    // Replaces the text between two navigators of this store's memo by Buffer (NUL-terminated, nil
    // for none); see stylememo_insert.cpp.
    void InsertBuf(const char* Buffer, TStyleNavigator* StartNav, TStyleNavigator* StopNav,
                   bool DiscardTrailing, bool Compensate, int32_t& CharDelta, int32_t& LineDelta,
                   bool& RunsTouched);
    // The same with an explicit length (Buffer need not be terminated).
    void InsertBuf(const char* Buffer, size_t Length, TStyleNavigator* StartNav, TStyleNavigator* StopNav,
                   bool DiscardTrailing, bool Compensate, int32_t& CharDelta, int32_t& LineDelta,
                   bool& RunsTouched);

    // Collapsible paragraph blocks.
    bool CollapseExpandBlock(int32_t Start, int32_t Level, bool Collapse);
    bool CollapseExpandPar(int32_t Par, int32_t FromLevel, int32_t ToLevel, bool Collapse);
    void MakeCollapsibleBlock(int32_t First, int32_t Last);
    void RemoveCollapsibleBlock(int32_t Par);

    // Checks the store's bookkeeping (positions, line numbers, line chains, totals, block levels, the
    // records' own consistency); raises Exception with "Error n ..." followed by Version on the first
    // failure.
    void CheckIntegrity(const AnsiString& Version = AnsiString()) const;

    std::vector<TBufferRecord> LoadBuffers;
    bool StaticFormat = false;
    // Set by every edit; the memo's end-of-change work clears it and announces the change.
    bool Busy = false;
    int32_t CharCount = 0;
    int32_t TotalLines = 0;
    int32_t VisibleLines = 0;
    int32_t ModFirstLine = 0;
    int32_t ModFirstPar = 0;
    int32_t ModLastPar = -1;
    int32_t ModLineDelta = 0;
    int32_t ParsedUpTo = -1;
    int32_t UnformattedFirst = 0;
    int32_t UnformattedLast = -1;
    bool LinesKept = false;
    // The paragraph that the last edits of the pending batch changed in place (-1: none); whether its
    // lines were wrapped before the batch (else its reformat starts at its first line); and the first of
    // its lines from which on the old lines still begin where the formatter began them (lines before it
    // were stretched or emptied by the edits): an incremental reformat may stop early only there.
    int32_t KeptPar = -1;
    bool KeptValid = false;
    int32_t KeptFromLine = INT32_MAX;

    // Visible display lines of paragraphs From..To.
    int32_t VisibleSum(int32_t From, int32_t To) const;

private:
    friend class TStyleNavigator;
    // Recomputes the hidden state of paragraphs From..To from their collapsed marks, their first
    // lines from From's, and moves the later paragraphs; OldVisible is their visible line count before
    // the marks changed. Returns the change of visible lines.
    int32_t RefreshVisibility(int32_t From, int32_t To, int32_t OldVisible);
    // Gives paragraphs From..To consecutive first lines from From's (keeping their hidden state) and
    // moves the later paragraphs; returns the change of visible lines.
    int32_t RecountLines(int32_t From, int32_t To, int32_t OldVisible);
    // End of a collapsible block of Level that holds Par (the last paragraph inside it).
    int32_t BlockEnd(int32_t Par, int32_t Level) const;
    // Start of the block of Level that holds Par.
    int32_t BlockStart(int32_t Par, int32_t Level) const;
    void ReleasePar(ParInfo* P);
    void ShrinkCapacity();
};

// A view of one paragraph's display lines: line 0 is the first line (in the overflow record, or built
// from the compact form into a scratch record), line k is entry k-1 of MoreLines.
class TLinesList : public TObject {
public:
    AnsiString ClassName() const override { return "TLinesList"; }
    void SetPar(ParInfo* P) { FPar = P; }
    ParInfo* GetPar() const { return FPar; }
    // Raises ERangeError "List index out of bounds" outside 0..count-1.
    LineInfo* GetLinesPointer(int32_t Index);
    int32_t GetCount() const;
    LineInfo GetItem(int32_t Index);
    void SetItem(int32_t Index, const LineInfo& Line);
    // N below 1 counts as 1.
    void SetCount(int32_t N);
    int32_t Add(const LineInfo& Line);

private:
    LineInfo FScratch;
    ParInfo* FPar = nullptr;
};

// The canvas the formatter and the navigators measure text with: the memo's window canvas or a printer
// canvas, or any stand-in that gives the same results. Nil where a Part says "no canvas".
class TpmTextCanvas {
public:
    virtual ~TpmTextCanvas() = default;
    // Selects the font of an extended style: the alternate font when bit 5 is set, else the memo font,
    // with the font styles of bits 0 to 3.
    virtual void SetupFont(uint8_t ExtStyle) = 0;
    // Width of Len characters in the selected font; false when the measuring call fails.
    virtual bool TextExtent(const char* Text, int32_t Len, int32_t& Width) = 0;
    // Font style bits (0 to 3) of the memo font itself, which the style codes toggle.
    virtual uint8_t FontStyle() const = 0;
};

// The memo's measuring canvas over a framework canvas: the memo font or the alternate font with the
// style bits set up, text measured with the text-extent call in chunks.
class TStyleMemoCanvas : public TpmTextCanvas {
public:
    // Canvas, Font and AltFont are not owned; AltFont may be nil (the memo font is used then).
    TStyleMemoCanvas(TCanvas* ACanvas, TFont* AFont, TFont* AAltFont);
    void SetupFont(uint8_t ExtStyle) override;
    bool TextExtent(const char* Text, int32_t Len, int32_t& Width) override;
    uint8_t FontStyle() const override;
    // Most characters measured by one call (16384 div the font's widest character; 4096 at first).
    int32_t GetChunk() const { return FChunk; }
    void SetChunk(int32_t Value) { FChunk = Value > 0 ? Value : 1; }

private:
    TCanvas* FCanvas;
    TFont* FFont;
    TFont* FAltFont;
    int32_t FChunk = 4096;
};

// What one formatting run did (the memo control turns it into scrolling and repainting).
struct TpmFormatResult {
    bool Formatted = false;     // any paragraph was formatted
    int32_t FirstPar = 0;       // first paragraph formatted
    int32_t LastPar = -1;       // last paragraph formatted
    int32_t LineDelta = 0;      // change of the total display lines
    int32_t VisibleDelta = 0;   // change of the visible display lines
    int32_t FirstLine = 0;      // first display line that changed (visible numbering)
    int32_t LastLine = -1;      // last display line that changed
    bool WidestChanged = false; // the widest-line record changed
    bool WorkRemains = false;   // paragraphs remain to be formatted
    int32_t LinesMoved = 0;     // lines below the change move by this many (FormatModified)
    bool Changed = false;       // the text changed since the last end of a batch (FormatModified)
};

// The memo as its text model sees it: the paragraph store, the registered navigators, the settings the
// formatter and the navigators use, the measuring canvas, and formatting driven whole, after edits, or
// in background slices. TStyleMemo derives from it; without a control it is a window-less memo.
//
// The plain setters store only; the control's own setters add reformatting and repainting.
class TStyleMemoModel {
public:
    TStyleMemoModel();
    virtual ~TStyleMemoModel();
    TStyleMemoModel(const TStyleMemoModel&) = delete;
    TStyleMemoModel& operator=(const TStyleMemoModel&) = delete;

    TParagraphsList* GetParagraphs() const { return FParagraphs.get(); }
    int32_t getCharCount() const { return FParagraphs->CharCount; }
    int32_t GetParCount() const { return FParagraphs->GetCount(); }
    int32_t getTotalLineCount() const { return FParagraphs->TotalLines; }

    // Navigators registered with this memo (moved by the control's edits, freed with the memo).
    const std::vector<TStyleNavigator*>& GetNavigators() const { return FNavigators; }
    void RegisterNavigator(TStyleNavigator* Nav);
    void UnregisterNavigator(TStyleNavigator* Nav);

    // Settings used by the formatter and the navigators.
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    bool GetJustified() const { return FJustified; }
    void SetJustified(bool Value) { FJustified = Value; }
    int32_t GetColumnWrap() const { return FColumnWrap; }
    void SetColumnWrap(int32_t Value) { FColumnWrap = Value; }
    int32_t GetLeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int32_t Value) { FLeftMargin = Value; }
    int32_t GetRightMargin() const { return FRightMargin; }
    void SetRightMargin(int32_t Value) { FRightMargin = Value; }
    int32_t GetTabStops() const { return FTabStops; }
    void SetTabStops(int32_t Value) { FTabStops = Value; }
    const AnsiString& GetWordWrapChars() const { return FWordWrapChars; }
    void SetWordWrapChars(const AnsiString& Value) { FWordWrapChars = Value; }
    bool GetStaticFormat() const { return FParagraphs->StaticFormat; }
    void SetStaticFormat(bool Value) { FParagraphs->StaticFormat = Value; }
    // The extended style (without the highlight bit) the measuring canvas was last set up for by the
    // formatter, -1 when unknown: the formatter sets a font up only when the style it needs differs.
    // Whoever else sets the canvas font up forgets it.
    int GetFontKey() const { return FFontKey; }
    void SetFontKey(int Value) { FFontKey = Value; }
    void ForgetFontKey() { FFontKey = -1; }
    // Width of a blank of the memo font: the tab unit (1 until a font is known).
    int32_t GetCharWidth() const { return FCharWidth; }
    void SetCharWidth(int32_t Value) { FCharWidth = Value; }
    int32_t GetLineHeight() const { return FLineHeight; }
    void SetLineHeight(int32_t Value) { FLineHeight = Value > 0 ? Value : 1; }
    int32_t GetBaseline() const { return FBaseline; }
    void SetBaseline(int32_t Value) { FBaseline = Value; }
    int32_t GetTopOrigin() const { return FTopOrigin; }
    void SetTopOrigin(int32_t Value) { FTopOrigin = Value; }
    int32_t GetDisplayLeft() const { return FDisplayLeft; }
    void SetDisplayLeft(int32_t Value) { FDisplayLeft = Value; }
    // Width of the text area (the client width).
    int32_t GetEditWidth() const { return FEditWidth; }
    void SetEditWidth(int32_t Value) { FEditWidth = Value; }
    // The measuring canvas (not owned); nil while there is no window.
    TpmTextCanvas* GetCanvas() const { return FCanvas; }
    void SetCanvas(TpmTextCanvas* Value) {
        FCanvas = Value;
        FFontKey = -1;
    }
    uint32_t GetProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(uint32_t Value) { FProgressInterval = Value; }
    const TNotifyEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(const TNotifyEvent& Value) { FOnProgress = Value; }

    // Blank width and overhang of the font last set up by the formatter.
    int32_t GetBlankWidth() const { return FBlankWidth; }
    int32_t GetOverhang() const { return FOverhang; }
    // Widest display line of unwrapped text and the first line of its paragraph (-1: not determined).
    int32_t GetMaxLineWidth() const { return FMaxLineWidth; }
    int32_t GetWidestPar() const { return FWidestPar; }
    void ResetWidest() {
        FMaxLineWidth = 0;
        FWidestPar = -1;
    }
    // Raises the widest-line record for a line of Width pixels in the paragraph whose first line is
    // FirstLine.
    void NoteLineWidth(int32_t Width, int32_t FirstLine);
    // Lines are wrapped to the window (word wrap on and no column wrap above 0).
    bool WrapsToWindow() const { return FWordWrap && FColumnWrap <= 0; }
    // A display line is a paragraph (no word wrap and left alignment).
    bool OneLinePerPar() const { return !FWordWrap && FAlignment == taLeftJustify; }

    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    int32_t GetUpdateCount() const { return FUpdateCount; }

    // Start/stop keys and keywords of a paragraph range made current (the highlighter's work; the model
    // has none).
    virtual void DoDynParse(int32_t FromPar, int32_t ToPar, bool StartStopOnly);
    // True when paragraphs need the keyword pass before formatting.
    virtual bool KeywordsActive() const { return false; }
    // Applies the keywords over a whole paragraph.
    virtual void ApplyKeywordsPar(ParInfo* Par, int32_t ParNb);

    // Empties the text: one empty paragraph, unformatted, every navigator back at 0.
    void ClearText();
    // Formats the paragraphs FromPar..ToPar now (only the unformatted ones unless All), giving each its
    // first line and moving the later paragraphs; the format front advances when FromPar was it.
    TpmFormatResult FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All);
    // One background slice: formats unformatted paragraphs from the format front until Budget ms have
    // passed (at a paragraph boundary); returns what it did, WorkRemains telling whether to go on.
    TpmFormatResult FormatSlice(uint32_t Budget = 25);
    // The formatting part of the end of a batch of edits: formats the modified paragraphs and, from the
    // first one on, those that are modified or unformatted up to BottomLine (the last line on screen);
    // empties the modification window. Returns the changed lines; WorkRemains when more is modified.
    TpmFormatResult FormatModified(int32_t TopPar, int32_t BottomLine);
    // Percentage of paragraphs formatted (99 until the last one is done).
    int32_t getFormatCompleted() const;
    // Raises on inconsistent bookkeeping (store and navigators).
    void CheckIntegrity() const;
    // The clock of the background slices and progress reports (ms; GetTickCount unless replaced).
    void SetTickSource(std::function<uint32_t()> Source) { FTickSource = std::move(Source); }
    uint32_t Ticks() const;

    static const char* Version();
    // Sender of the progress event (the control passes itself).
    virtual TObject* ProgressSender() { return nullptr; }

protected:
    std::unique_ptr<TParagraphsList> FParagraphs;
    std::vector<TStyleNavigator*> FNavigators;
    bool FWordWrap = true;
    TAlignment FAlignment = taLeftJustify;
    bool FJustified = false;
    int32_t FColumnWrap = 0;
    int32_t FLeftMargin = 8;
    int32_t FRightMargin = 8;
    int32_t FTabStops = 8;
    AnsiString FWordWrapChars;
    int32_t FCharWidth = 1;
    int32_t FLineHeight = 16;
    int32_t FBaseline = 12;
    int32_t FTopOrigin = 0;
    int32_t FDisplayLeft = 0;
    int32_t FEditWidth = 100;
    TpmTextCanvas* FCanvas = nullptr;
    int FFontKey = -1;
    int32_t FBlankWidth = 1;
    int32_t FOverhang = 0;
    int32_t FMaxLineWidth = 0;
    int32_t FWidestPar = -1;
    int32_t FUpdateCount = 0;
    uint32_t FProgressInterval = 300;
    TNotifyEvent FOnProgress;
    uint32_t FLastProgress = 0;
    std::function<uint32_t()> FTickSource;

private:
    // Formats one paragraph whole (or from its first line) for FormatNow and FormatSlice; returns the
    // change of total and visible lines.
    void FormatOne(int32_t ParNb, bool SetUpFont, bool Whole, int32_t& LineDelta, int32_t& VisDelta);
    // FormatOne of the whole of ParNb with its line changes added to Res; SetUpFont is cleared, so that
    // only the first paragraph of a batch sets up the font.
    void FormatCounted(int32_t ParNb, bool& SetUpFont, TpmFormatResult& Res);
    void RaiseProgress(bool Force);
};

// A position in a memo's text with cached coordinates.
class TStyleNavigator : public TObject {
public:
    // A navigator without memo (its user sets the memo directly; it is not registered).
    TStyleNavigator();
    // A navigator registered with its memo: AOwner must be a memo, else "Internal error: component is
    // not a TStyleMemo" is raised. The memo frees its registered navigators when it goes.
    explicit TStyleNavigator(TComponent* AOwner);
    explicit TStyleNavigator(TStyleMemoModel* AMemo);
    ~TStyleNavigator() override;
    TStyleNavigator(const TStyleNavigator&) = delete;
    TStyleNavigator& operator=(const TStyleNavigator&) = delete;
    AnsiString ClassName() const override { return "TStyleNavigator"; }

    // When an edit replaces text around the navigator it moves to the end of the new text (else to its
    // start); with FreeOnDelete it is freed instead.
    bool Forward = false;
    bool FreeOnDelete = false;
    TNotifyEvent OnFree;

    TStyleMemoModel* GetMemo() const { return FMemo; }
    // For an unregistered navigator: walks Memo's text from now on (position 0).
    void SetMemo(TStyleMemoModel* AMemo);

    void Assign(const TStyleNavigator* Other);
    // Makes everything but the position stale.
    void Invalidate();
    // Marks run and line stale in every navigator of List whose paragraph is known, whose position is at or
    // after FromPos and whose paragraph is at most ToPar.
    static void InvalidateNavs(const std::vector<TStyleNavigator*>& List, int32_t FromPos, int32_t ToPar);

    int32_t GetPos() const { return FPos; }
    // Positions are clamped to 0..CharCount.
    void SetPos(int32_t P);
    // Puts the navigator at Offset (clamped to 0..length) of paragraph Par (clamped to the paragraphs);
    // run and line become stale.
    void SetParPos(int32_t Par, int32_t Offset);
    int32_t GetParNb();
    void setParNb(int32_t N);
    ParInfo* GetPar();
    int32_t GetOffset();
    void setParOffset(int32_t Offset);
    int32_t GetDynNb();
    void setDynNb(int32_t N);
    int32_t GetParLine();
    void SetParLine(int32_t N);
    int32_t GetLineNb();
    void SetLineNb(int32_t Line);
    int32_t getVisibleLineNumber();
    void setVisibleLineNumber(int32_t Line);
    int32_t GetColNb();
    void SetColNb(int32_t N);
    int32_t GetDisplayX();
    void SetDisplayX(int32_t X);
    int32_t GetDisplayY();
    void setDisplayY(int32_t Y);
    TPoint GetDisplayPos();
    void SetDisplayPos(const TPoint& P);
    int32_t getDisplayWidth();
    bool getIsVisible();
    TLinesList* GetNavLines();

    // The character at the navigator: CR at a paragraph's end, LF one further.
    char GetText();
    char GetAnsiText() { return GetText(); }
    AnsiString GetWord(const TpmCharSet& Separators);
    AnsiString GetLine();
    // Copies Count characters (breaks as CR LF, clamped to the text's end) and a NUL; returns the count.
    int32_t GetTextBuf(char* Buffer, int32_t Count);

    const DynInfoRec* GetpDynInfo();
    DynInfoRec GetDynInfo();
    int32_t GetContext();
    TStyleFontStyles GetStyle();
    void AddDyn(const DynInfoRec& Run);
    void RemoveDyn();
    void RightOfDyn();
    bool AdvanceDyn();
    bool BackToDyn(int32_t Limit);
    bool ForwardToDyn(int32_t Limit);
    bool PreviousDyn();
    bool NextDyn();

    void ToPreviousWord(const TpmCharSet& Separators);
    void ToNextWord(const TpmCharSet& Separators);
    void ToEndOfWord(const TpmCharSet& Separators);
    void ToStartOfWord(const TpmCharSet& Separators);

    bool Collapse();
    bool Expand();
    bool ExpandAllLevels();

private:
    TParagraphsList* Store() const;
    void ResolvePar();
    // x of the display line's origin and the extra pixels each stretched blank gets.
    int32_t LineOrigin(const LineInfo& L, bool& Justify);
    // Finds the block start (collapsible run) of level Level before the navigator; false when none.
    bool FindCollapseStart(int32_t Level);
    bool ExpandHere();
    // Places the navigator at the start of the display line of paragraph ParNb that shows visible line
    // Line (the paragraph's first or last line when Line lies outside it).
    void GoToParLine(int32_t ParNb, int32_t Line);
    // Places the navigator at the start of run Idx of paragraph ParNb (P).
    void GoToRun(int32_t ParNb, const ParInfo* P, int32_t Idx);

    TStyleMemoModel* FMemo = nullptr;
    bool FRegistered = false;
    int32_t FPos = 0;
    int32_t FParNb = -1;
    int32_t FParOffset = 0;
    int32_t FDynNb = -1;
    int32_t FParLine = -1;
    std::unique_ptr<TLinesList> FLines;
};

// Background formatting: waits on its event and has the window thread format one slice through the
// framework's synchronisation (the memo's message 1025, or FormatSlice for a window-less memo).
class TpmFormatThread : public TThread {
public:
    explicit TpmFormatThread(TStyleMemoModel* AMemo);
    ~TpmFormatThread() override;
    AnsiString ClassName() const override { return "TpmFormatThread"; }
    // Wakes the thread for one more slice.
    void Signal();
    // The memo it formats for; null once PutToEnd detached it.
    TStyleMemoModel* GetMemo() const { return FMemo.load(); }
    // Detaches the memo and ends the thread; the thread object is gone afterwards.
    void PutToEnd(bool ApplicationTerminating);
    // What runs on the window thread for every wake-up; a window-less memo formats one slice and signals
    // again while work remains. The control replaces it with processing messages and sending 1025.
    std::function<void(TpmFormatThread* Sender)> OnChunk;

protected:
    void Execute() override;

private:
    void UpdateChunck();
    std::atomic<TStyleMemoModel*> FMemo;
    std::unique_ptr<TEvent> FEvent;
    // A slice of this thread is running on the window thread.
    bool FInChunk = false;
};

// One entry of the memo's undo list: the text an edit removed, where the edit began (the lower end of
// the replaced range), where the text it inserted ends, and its group: 0 for an edit made outside any
// update bracket, else the number of the outermost bracket it was made in (the records of one bracket
// are undone together). As a stream record it takes Size() bytes: the three integers,
// the text and a NUL.
struct TUndoRecord {
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    int32_t Group = 0;
    AnsiString Text;
    int64_t Size() const { return static_cast<int64_t>(Text.size()) + 13; }
};
using TUndoRecords = std::deque<TUndoRecord>;

namespace Stylememo {

// The undo stream: Int32 undo position, Int32 record count, then per record its Int32 size and its bytes.
void WriteUndo(TStream* Stream, const TUndoRecords& Records, int32_t UndoPos);
// Reads what WriteUndo wrote. Every size, position and count is checked before anything is allocated:
// a record below 13 bytes or beyond the stream, a text without its closing NUL or with one inside it,
// positions below 0 or an end before the start, or an undo position outside 0..count make the whole
// stream refused with EReadError "Invalid undo stream: ..." (Records and UndoPos unchanged).
void ReadUndo(TStream* Stream, TUndoRecords& Records, int32_t& UndoPos);

// Style codes as written after an edit to keep the style of the following text: one per pending toggle.
AnsiString CompensationCodes(TStyleFontStyles Toggles);

// Paragraph accessors; each hides the compact and the extended form.
int32_t GetParLength(const ParInfo* P);
void SetParLength(ParInfo* P, int32_t Length);
int32_t GetLineCount(const ParInfo* P);
// The display line of P that holds Offset: the first whose end lies after it, else the last (an offset at
// a wrap point belongs to the later line).
int32_t LineOfOffset(const ParInfo* P, int32_t Offset);
void GetFirstLine(const ParInfo* P, LineInfo& Line);
// Display line K of P (the first line for K 0 or less).
LineInfo GetLineInfo(const ParInfo* P, int32_t K);
void SetFirstLine(ParInfo* P, const LineInfo& Line);
TStyleFontStyles GetStartAttrib(const ParInfo* P);
void SetStartAttrib(ParInfo* P, TStyleFontStyles Style);
int32_t GetDynCount(const ParInfo* P);
void SetDynCount(ParInfo* P, int32_t Count);
// The paragraph's runs (an empty array for a compact paragraph), ordered by their position.
const TDynInfoArray& GetDynArray(const ParInfo* P);
// Index of the first run of P at or after Offset / after Offset (the run count when none).
int32_t RunAtOrAfter(const ParInfo* P, int32_t Offset);
int32_t RunAfter(const ParInfo* P, int32_t Offset);
void SetParDyns(ParInfo* P, const TDynInfoArray& Dyns);
DynInfoRec* GetStartDynAttrib(const ParInfo* P);
void SetStartDynAttrib(ParInfo* P, DynInfoRec* Run, bool Copy);
TColor pmsGetParForegnd(const ParInfo* P);
void pmsSetParForegnd(ParInfo* P, TColor Color);
TColor pmsGetParBackgnd(const ParInfo* P);
void pmsSetParBackgnd(ParInfo* P, TColor Color);
bool pmsGetParCollapsed(const ParInfo* P, int32_t Level);
void pmsSetParCollapsed(ParInfo* P, int32_t Level, bool Collapsed);
int32_t pmsGetParBlockLevel(const ParInfo* P);
int32_t pmsGetParBlockStartLevel(const ParInfo* P);
int32_t pmsGetParBlockEndLevel(const ParInfo* P);
// Sets the level in force before P, its own level and the level after it (marks and counts).
void pmsSetParBlockLevels(ParInfo* P, int32_t StartLevel, int32_t Level, int32_t EndLevel);
// Visible display lines of P: 0 hidden, 1 at the head of a collapsed block, else its line count.
int32_t GetVisibleLineCount(const ParInfo* P);
void SetParExtras(ParInfo* P);
// Gives paragraph Index (P, or fetched when nil) a private copy of its text unless it owns one.
void MakeOwnTextBuffer(TParagraphsList* List, int32_t Index, ParInfo* P);

int32_t OffsetToCol(const ParInfo* P, int32_t Offset, int32_t TabSize, bool SkipCodes);
int32_t ColToOffset(const ParInfo* P, int32_t Col, int32_t TabSize, bool SkipCodes);
int32_t ColToExtra(const ParInfo* P, int32_t Col, int32_t TabSize, bool SkipCodes);

int32_t DynToLevel(const DynInfoRec& Run);
int32_t DynToContext(const DynInfoRec& Run);
int32_t DynToCollapseLevel(const DynInfoRec& Run);

// Width of one tab step: TabStops character widths, or -TabStops pixels when negative; at least 1.
int64_t TabUnit(const TStyleMemoModel* Memo);

// The blanks of a justified display line share the free pixels: each gets Free div Blanks, and one pixel
// more whenever an accumulator that starts at half the remainder and grows by the remainder per blank
// reaches Blanks. Painting and the navigators' x stretch alike.
struct TBlankStretch {
    TBlankStretch() = default;
    TBlankStretch(int32_t Free, int32_t Blanks)
        : FExtra(Free / Blanks), FRem(Free % Blanks), FAcc(FRem / 2), FBlanks(Blanks) {}
    // The extra pixels of the next stretched blank.
    int32_t Next() {
        FAcc += FRem;
        if (FAcc < FBlanks) return FExtra;
        FAcc -= FBlanks;
        return FExtra + 1;
    }

private:
    int32_t FExtra = 0;
    int32_t FRem = 0;
    int32_t FAcc = 0;
    int32_t FBlanks = 1;
};

// The end of a piece of text in one font that starts at I, before End: before a tab or (with
// StaticFormat) a style code, and after a blank at or after StretchFrom (INT32_MAX: none stretched).
int32_t PieceEnd(const char* Text, int32_t I, int32_t End, bool StaticFormat, int32_t StretchFrom);

// Paragraph text buffers: the size is kept in front of the characters.
char* ParTextAlloc(int64_t Size);
int64_t ParTextSize(const char* Text);
void ParTextFree(char* Text);

// Breaks paragraph ParNb (Par, or fetched when nil) into display lines; see stylememo_format.cpp.
void ReformatParP(TStyleMemoModel* Memo, TpmTextCanvas* Canvas, bool SetUpFont, int32_t ClientWidth,
                  ParInfo* Par, int32_t ParNb, int32_t& FirstLine, int32_t& LastLine, bool WholePar,
                  int32_t& BlankWidth, int32_t& Overhang, int32_t& LineDelta, int32_t& LineCount);

} // namespace Stylememo
