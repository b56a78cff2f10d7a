// Kelvor styled-text memo: the text navigator, a position in a memo's text that knows its paragraph,
// offset, style run, display line and screen coordinates, each computed when asked and cached.
#pragma once

#include "memo/stylememo_store.h"

class TStyleMemoModel;
class TpmLinePieces;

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
    // Runs Body, the move What of the navigator, through its memo (TStyleMemoModel::MoveNavigator).
    template <typename TFn> auto Move(const char* What, TFn&& Body);
    TParagraphsList* Store() const;
    void ResolvePar();
    // The pieces of the navigator's display line in the memo's window.
    TpmLinePieces LinePieces();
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
