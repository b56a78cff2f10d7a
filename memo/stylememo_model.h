// Kelvor styled-text memo: the text model of TStyleMemo.
//
// The paragraph store (stylememo_store.h) holds the text; navigators (stylememo_navigator.h) are
// positions in it. The formatter (ReformatParP) breaks a paragraph into display lines for a width and a
// font; TStyleMemoModel holds what the formatter and the navigators need of the memo (the settings, the
// measuring canvas, the navigator list) and drives formatting in slices, so that the memo control can
// sit on it.
//
// Everything here runs on the window thread; the background formatting thread only wakes it.
#pragma once

#include "memo/stylememo_navigator.h"
#include "memo/stylememo_store.h"
#include "platform/rtl/events.h"
#include "platform/rtl/thread.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TEvent;
class TCanvas;
class TFont;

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

// How the text is broken into display lines and placed on them.
struct TpmFormatSettings {
    bool WordWrap = true;
    TAlignment Alignment = taLeftJustify;
    bool Justified = false;
    int32_t ColumnWrap = 0; // characters above 0, pixels below 0
    int32_t LeftMargin = 8;
    int32_t RightMargin = 8;
    int32_t TabStops = 8; // blank widths above 0, pixels below 0
    AnsiString WordWrapChars;
    bool operator==(const TpmFormatSettings&) const = default;
};

// The measures of the memo font: the blank width (the tab unit), the line height and the baseline inside
// a line; the blank width and overhang of the font the formatter last set up, and that font's extended
// style (without the highlight bit; -1 when unknown).
struct TpmMetrics {
    int32_t CharWidth = 1;
    int32_t LineHeight = 16;
    int32_t Baseline = 12;
    int32_t BlankWidth = 1;
    int32_t Overhang = 0;
    int FontKey = -1;
    bool operator==(const TpmMetrics&) const = default;
};

// Where the view stands over the text: the text point at the top left of the text area, and the width of
// the text area (the client width, or the foreign canvas's while one is set).
struct TpmViewport {
    int32_t TopOrigin = 0;
    int32_t DisplayLeft = 0;
    int32_t EditWidth = 100;
    bool operator==(const TpmViewport&) const = default;
};

// The widest display line of unwrapped text and the first line of its paragraph (-1: not determined).
struct TpmWidest {
    int32_t Width = 0;
    int32_t Par = -1;
    bool operator==(const TpmWidest&) const = default;
};

// Progress reports of long formatting runs and the clock they and the background slices follow.
struct TpmProgress {
    uint32_t Interval = 300;
    TNotifyEvent OnProgress;
    uint32_t Last = 0;
    std::function<uint32_t()> TickSource;
};

// The memo as its text model sees it: the paragraph store, the registered navigators, the settings the
// formatter and the navigators use, the measuring canvas, and formatting driven whole, after edits, or
// in background slices. TStyleMemo derives from it; without a control it is a window-less memo.
//
// The plain setters store only; the control's own setters add reformatting and repainting.
// A navigator's move, handed to its model to run (TStyleMemoModel::MoveNavigator): the move function's
// body, referred to without a copy.
class TStyleNavMove {
public:
    template <typename TFn>
    requires(!std::is_same_v<std::remove_cvref_t<TFn>, TStyleNavMove>) explicit TStyleNavMove(TFn& Fn)
        : FFn(static_cast<void*>(std::addressof(Fn))), FCall([](void* F) { (*static_cast<TFn*>(F))(); }) {}
    void operator()() const { FCall(FFn); }

private:
    void* FFn;
    void (*FCall)(void*);
};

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

    // The model's state in its named parts, read-only (painters, hit testers and tests take them).
    const TpmFormatSettings& GetFormatSettings() const { return FFormat; }
    const TpmMetrics& GetMetrics() const { return FMetrics; }
    const TpmViewport& GetViewport() const { return FViewport; }
    const TpmWidest& GetWidest() const { return FWidest; }

    // Settings used by the formatter and the navigators.
    bool GetWordWrap() const { return FFormat.WordWrap; }
    void SetWordWrap(bool Value) { FFormat.WordWrap = Value; }
    TAlignment GetAlignment() const { return FFormat.Alignment; }
    void SetAlignment(TAlignment Value) { FFormat.Alignment = Value; }
    bool GetJustified() const { return FFormat.Justified; }
    void SetJustified(bool Value) { FFormat.Justified = Value; }
    int32_t GetColumnWrap() const { return FFormat.ColumnWrap; }
    void SetColumnWrap(int32_t Value) { FFormat.ColumnWrap = Value; }
    int32_t GetLeftMargin() const { return FFormat.LeftMargin; }
    void SetLeftMargin(int32_t Value) { FFormat.LeftMargin = Value; }
    int32_t GetRightMargin() const { return FFormat.RightMargin; }
    void SetRightMargin(int32_t Value) { FFormat.RightMargin = Value; }
    int32_t GetTabStops() const { return FFormat.TabStops; }
    void SetTabStops(int32_t Value) { FFormat.TabStops = Value; }
    const AnsiString& GetWordWrapChars() const { return FFormat.WordWrapChars; }
    void SetWordWrapChars(const AnsiString& Value) { FFormat.WordWrapChars = Value; }
    bool GetStaticFormat() const { return FParagraphs->StaticFormat; }
    void SetStaticFormat(bool Value) { FParagraphs->StaticFormat = Value; }
    // The extended style (without the highlight bit) the measuring canvas was last set up for by the
    // formatter, -1 when unknown: the formatter sets a font up only when the style it needs differs.
    // Whoever else sets the canvas font up forgets it.
    int GetFontKey() const { return FMetrics.FontKey; }
    void SetFontKey(int Value) { FMetrics.FontKey = Value; }
    void ForgetFontKey() { FMetrics.FontKey = -1; }
    // Width of a blank of the memo font: the tab unit (1 until a font is known).
    int32_t GetCharWidth() const { return FMetrics.CharWidth; }
    void SetCharWidth(int32_t Value) { FMetrics.CharWidth = Value; }
    int32_t GetLineHeight() const { return FMetrics.LineHeight; }
    void SetLineHeight(int32_t Value) { FMetrics.LineHeight = Value > 0 ? Value : 1; }
    int32_t GetBaseline() const { return FMetrics.Baseline; }
    void SetBaseline(int32_t Value) { FMetrics.Baseline = Value; }
    int32_t GetTopOrigin() const { return FViewport.TopOrigin; }
    void SetTopOrigin(int32_t Value) { FViewport.TopOrigin = Value; }
    int32_t GetDisplayLeft() const { return FViewport.DisplayLeft; }
    void SetDisplayLeft(int32_t Value) { FViewport.DisplayLeft = Value; }
    // Width of the text area (the client width).
    int32_t GetEditWidth() const { return FViewport.EditWidth; }
    void SetEditWidth(int32_t Value) { FViewport.EditWidth = Value; }
    // The measuring canvas (not owned); nil while there is no window.
    TpmTextCanvas* GetCanvas() const { return FCanvas; }
    void SetCanvas(TpmTextCanvas* Value) {
        FCanvas = Value;
        FMetrics.FontKey = -1;
    }
    uint32_t GetProgressInterval() const { return FProgress.Interval; }
    void SetProgressInterval(uint32_t Value) { FProgress.Interval = Value; }
    const TpmProgress& GetProgress() const { return FProgress; }
    const TNotifyEvent& GetOnProgress() const { return FProgress.OnProgress; }
    void SetOnProgress(const TNotifyEvent& Value) { FProgress.OnProgress = Value; }

    // Blank width and overhang of the font last set up by the formatter.
    int32_t GetBlankWidth() const { return FMetrics.BlankWidth; }
    int32_t GetOverhang() const { return FMetrics.Overhang; }
    // Widest display line of unwrapped text and the first line of its paragraph (-1: not determined).
    int32_t GetMaxLineWidth() const { return FWidest.Width; }
    int32_t GetWidestPar() const { return FWidest.Par; }
    void ResetWidest() {
        FWidest.Width = 0;
        FWidest.Par = -1;
    }
    // Raises the widest-line record for a line of Width pixels in the paragraph whose first line is
    // FirstLine.
    void NoteLineWidth(int32_t Width, int32_t FirstLine);
    // Lines are wrapped to the window (word wrap on and no column wrap above 0).
    bool WrapsToWindow() const { return FFormat.WordWrap && FFormat.ColumnWrap <= 0; }
    // A display line is a paragraph (no word wrap and left alignment).
    bool OneLinePerPar() const { return !FFormat.WordWrap && FFormat.Alignment == taLeftJustify; }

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
    void SetTickSource(std::function<uint32_t()> Source) { FProgress.TickSource = std::move(Source); }
    uint32_t Ticks() const;

    static const char* Version();
    // Sender of the progress event (the control passes itself).
    virtual TObject* ProgressSender() { return nullptr; }
    // Nav, registered with this model, moves: Move is the body of its move function What ("SetPos"). The
    // control marks the move of a navigator its state holds (the caret, the selection's ends, the top
    // line) through its parts under that name; the model has nothing to mark.
    virtual void MoveNavigator(TStyleNavigator* /*Nav*/, const char* /*What*/, TStyleNavMove Move) { Move(); }

protected:
    std::unique_ptr<TParagraphsList> FParagraphs;
    std::vector<TStyleNavigator*> FNavigators;
    TpmFormatSettings FFormat;
    TpmMetrics FMetrics;
    TpmViewport FViewport;
    TpmWidest FWidest;
    TpmProgress FProgress;
    TpmTextCanvas* FCanvas = nullptr;
    int32_t FUpdateCount = 0;

private:
    // Formats one paragraph whole (or from its first line) for FormatNow and FormatSlice; returns the
    // change of total and visible lines.
    void FormatOne(int32_t ParNb, bool SetUpFont, bool Whole, int32_t& LineDelta, int32_t& VisDelta);
    // FormatOne of the whole of ParNb with its line changes added to Res; SetUpFont is cleared, so that
    // only the first paragraph of a batch sets up the font.
    void FormatCounted(int32_t ParNb, bool& SetUpFont, TpmFormatResult& Res);
    void RaiseProgress(bool Force);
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
    bool operator==(const TUndoRecord&) const = default;
};
using TUndoRecords = std::deque<TUndoRecord>;

namespace Stylememo {

// Largest number of positions a text may have (positions are 32-bit).
constexpr int64_t MaxTextPositions = INT32_MAX - 2;

// A blank that separates words: space or tab.
inline bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

// The undo stream: Int32 undo position, Int32 record count, then per record its Int32 size and its bytes.
void WriteUndo(TStream* Stream, const TUndoRecords& Records, int32_t UndoPos);
// Reads what WriteUndo wrote. Every size, position and count is checked before anything is allocated:
// a record below 13 bytes or beyond the stream, a text without its closing NUL or with one inside it,
// positions below 0 or an end before the start, or an undo position outside 0..count make the whole
// stream refused with EReadError "Invalid undo stream: ..." (Records and UndoPos unchanged).
void ReadUndo(TStream* Stream, TUndoRecords& Records, int32_t& UndoPos);

// Style codes as written after an edit to keep the style of the following text: one per pending toggle.
AnsiString CompensationCodes(TStyleFontStyles Toggles);

// Width of one tab step: TabStops character widths, or -TabStops pixels when negative; at least 1.
int64_t TabUnit(const TpmFormatSettings& Format, const TpmMetrics& Metrics);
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

// Breaks paragraph ParNb (Par, or fetched when nil) into display lines; see stylememo_format.cpp.
void ReformatParP(TStyleMemoModel* Memo, TpmTextCanvas* Canvas, bool SetUpFont, int32_t ClientWidth,
                  ParInfo* Par, int32_t ParNb, int32_t& FirstLine, int32_t& LastLine, bool WholePar,
                  int32_t& BlankWidth, int32_t& Overhang, int32_t& LineDelta, int32_t& LineCount);

} // namespace Stylememo
