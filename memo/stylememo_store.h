// Kelvor styled-text memo: the paragraph store.
//
// The text is kept as a list of paragraphs (TParagraphsList) in blocks of fixed-size records; a
// position in the whole text counts every paragraph break as two characters (CR LF). A paragraph keeps
// its text, its style runs and its display lines (TLinesList views them); the accessors below hide the
// compact and the extended form of a paragraph record.
#pragma once

#include "memo/pmsupport.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"

#include <functional>
#include <memory>
#include <vector>

class TStyleNavigator;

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
    // The paragraph that holds position Pos (0..CharCount): the last one whose start is at or before it.
    // Guess: a paragraph near it (a short walk from there when it is close).
    int32_t ParOfPos(int32_t Pos, int32_t Guess = -1) const;
    // The last paragraph whose first display line is at or before Line.
    int32_t ParOfLine(int32_t Line, int32_t Guess = 0) const;
    // Gives paragraphs From..To consecutive first lines from From's (keeping their hidden state) and
    // moves the later paragraphs; returns the change of visible lines.
    int32_t RecountLines(int32_t From, int32_t To, int32_t OldVisible);

private:
    // Recomputes the hidden state of paragraphs From..To from their collapsed marks, their first
    // lines from From's, and moves the later paragraphs; OldVisible is their visible line count before
    // the marks changed. Returns the change of visible lines.
    int32_t RefreshVisibility(int32_t From, int32_t To, int32_t OldVisible);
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

namespace Stylememo {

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

// Paragraph text buffers: the size is kept in front of the characters.
char* ParTextAlloc(int64_t Size);
int64_t ParTextSize(const char* Text);
void ParTextFree(char* Text);
} // namespace Stylememo
