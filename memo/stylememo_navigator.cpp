// Kelvor styled-text memo: the text navigator and the view of a paragraph's display lines.
#include "memo/stylememo_model.h"
#include "memo/stylememo_pieces.h"
#include "platform/gui/paintcheck.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Whether position Pos belongs to paragraph Par (P): its text, and its break unless it is the last one.
bool ParHolds(const TParagraphsList* S, int32_t Par, const ParInfo* P, int32_t Pos) {
    // The break takes two positions, '\r' and then '\n'. A paragraph starting at 10 with 5
    // characters and another after it holds 10 to 16: 15 is before '\r', 16 lies between the two,
    // and 17 is the next paragraph's start. In the last paragraph the range ends at 15.
    return Pos >= P->StartPos && Pos <= P->StartPos + GetParLength(P) + (Par + 1 < S->GetCount() ? 1 : 0);
}

// The cast keeps characters above 127 from reaching the set as negative values where char is
// signed.
bool IsSep(const TpmCharSet& Seps, char C) {
    return Seps.Contains(static_cast<uint8_t>(C));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TLinesList

LineInfo* TLinesList::GetLinesPointer(int32_t Index) {
    // Index 0 exists in every paragraph, but is stored only when the paragraph has its Extra
    // block. Without the block, the line is worked out into FScratch: a write through that pointer
    // does not reach the paragraph, and the next such call overwrites it.
    if (FPar == nullptr || Index < 0 || Index >= GetCount()) throw ERangeError("List index out of bounds");
    if (Index == 0) {
        if (HasState(FPar, pmpHasExtra)) return &FPar->LenOrExtra.Extra->FirstLineInfo;
        GetFirstLine(FPar, FScratch);
        return &FScratch;
    }
    // The first line is kept apart, so MoreLines is shifted by one: index 1 is MoreLines[0].
    return &FPar->LenOrExtra.Extra->MoreLines[static_cast<size_t>(Index - 1)];
}

int32_t TLinesList::GetCount() const {
    return FPar != nullptr ? GetLineCount(FPar) : 0;
}

LineInfo TLinesList::GetItem(int32_t Index) {
    return *GetLinesPointer(Index);
}

void TLinesList::SetItem(int32_t Index, const LineInfo& Line) {
    if (FPar == nullptr || Index < 0 || Index >= GetCount()) throw ERangeError("List index out of bounds");
    // Writing the first line goes through SetFirstLine, because a pointer from GetLinesPointer may
    // lead only to the scratch copy.
    if (Index == 0)
        SetFirstLine(FPar, Line);
    else
        FPar->LenOrExtra.Extra->MoreLines[static_cast<size_t>(Index - 1)] = Line;
}

void TLinesList::SetCount(int32_t N) {
    if (FPar == nullptr) throw ERangeError("List index out of bounds");
    // A paragraph has at least its first line, so zero and negative counts become 1.
    if (N < 1) N = 1;
    // One line needs no Extra block, so none is created just to hold an empty MoreLines.
    if (N == 1 && !HasState(FPar, pmpHasExtra)) return;
    SetParExtras(FPar);
    // The first line is not in MoreLines: a count of 3 leaves two entries here. Shrinking to 1
    // empties the list but keeps the Extra block.
    FPar->LenOrExtra.Extra->MoreLines.resize(static_cast<size_t>(N - 1));
}

// Appends after the existing lines and returns the new line's index. The first line always counts,
// so the result is at least 1.
int32_t TLinesList::Add(const LineInfo& Line) {
    if (FPar == nullptr) throw ERangeError("List index out of bounds");
    SetParExtras(FPar);
    FPar->LenOrExtra.Extra->MoreLines.push_back(Line);
    return GetCount() - 1;
}

// ---------------------------------------------------------------------------------------------------
// TStyleNavigator: construction and caches

TStyleNavigator::TStyleNavigator() = default;

TStyleNavigator::TStyleNavigator(TComponent* AOwner) {
    // Without an owner the navigator stays detached, and Store throws until SetMemo gives it a
    // memo.
    if (AOwner == nullptr) return;
    auto* memo = dynamic_cast<TStyleMemoModel*>(AOwner);
    if (memo == nullptr) throw Exception("Internal error: component is not a TStyleMemo");
    FMemo = memo;
    memo->RegisterNavigator(this);
    FRegistered = true;
}

TStyleNavigator::TStyleNavigator(TStyleMemoModel* AMemo) : FMemo(AMemo) {
    if (AMemo != nullptr) {
        AMemo->RegisterNavigator(this);
        FRegistered = true;
    }
}

TStyleNavigator::~TStyleNavigator() {
    // FRegistered, not FMemo alone, decides this, since a navigator can have a memo it was never
    // registered with, as after SetMemo. Unregistering comes before OnFree, so the handler runs
    // when the memo no longer lists this navigator.
    if (FRegistered && FMemo != nullptr) FMemo->UnregisterNavigator(this);
    if (OnFree) OnFree(this);
}

// A move of the navigator: its memo runs Body, marked under the move's name when the navigator is one
// its state holds (only where the paint check is built in: elsewhere there is nothing to mark).
template <typename TFn> auto TStyleNavigator::Move(const char* What, TFn&& Body) {
    using TResult = decltype(Body());
    // The return type is deduced from this body, so the definition has to stand above its first
    // use. Without the paint check, or without a memo, Body is called directly.
    if constexpr (Paintcheck::Enabled) {
        if (FMemo != nullptr) {
            if constexpr (std::is_void_v<TResult>) {
                FMemo->MoveNavigator(this, What, TStyleNavMove(Body));
                return;
            } else {
                // The callback handed to the memo gives nothing back, so the result is carried out
                // through a captured local. TResult must therefore be default constructible.
                TResult result{};
                auto run = [&] { result = Body(); };
                FMemo->MoveNavigator(this, What, TStyleNavMove(run));
                return result;
            }
        }
    }
    return Body();
}

void TStyleNavigator::SetMemo(TStyleMemoModel* AMemo) {
    // Marked through the memo it leaves, whose state it may be.
    Move("SetMemo", [&] {
        if (FRegistered && FMemo != nullptr) FMemo->UnregisterNavigator(this);
        // This method does not register with the new memo, so the flag is cleared and the
        // destructor will not try to unregister there.
        FRegistered = false;
        FMemo = AMemo;
        // The old position and cached numbers refer to the previous memo's paragraphs, so both are
        // reset.
        FPos = 0;
        Invalidate();
    });
}

TParagraphsList* TStyleNavigator::Store() const {
    // Every access to the paragraphs goes through this check, so using a detached navigator ends
    // in an exception and not in a null dereference.
    if (FMemo == nullptr) throw Exception("Internal StyleMemo error");
    return FMemo->GetParagraphs();
}

void TStyleNavigator::Assign(const TStyleNavigator* Other) {
    Move("Assign", [&] {
        // Null or the navigator itself changes nothing. FMemo is not copied, and the copied
        // numbers index the paragraphs of Other's memo.
        if (Other == nullptr || Other == this) return;
        FPos = Other->FPos;
        FParNb = Other->FParNb;
        FParOffset = Other->FParOffset;
        FDynNb = Other->FDynNb;
        FParLine = Other->FParLine;
    });
}

// Marks the paragraph, run and line numbers as unknown with -1. FPos stays and is the source from
// which ResolvePar and the getters work them out again. FParOffset is stale until ResolvePar has
// run.
void TStyleNavigator::Invalidate() {
    FParNb = -1;
    FDynNb = -1;
    FParLine = -1;
}

// Drops the run and line numbers of navigators at or after FromPos whose paragraph is no later
// than ToPar.
void TStyleNavigator::InvalidateNavs(const std::vector<TStyleNavigator*>& List, int32_t FromPos,
                                     int32_t ToPar) {
    for (TStyleNavigator* n : List) {
        // FParNb is kept because ResolvePar checks it against the position anyway. A navigator
        // with no paragraph number is skipped, since its next lookup clears the other two numbers.
        if (n != nullptr && n->FParNb >= 0 && n->FPos >= FromPos && n->FParNb <= ToPar) {
            n->FDynNb = -1;
            n->FParLine = -1;
        }
    }
}

// Makes the paragraph, offset and the validity of the caches agree with the position; a paragraph number
// that no longer holds the position (the text changed under the navigator) is looked up again.
void TStyleNavigator::ResolvePar() {
    TParagraphsList* s = Store();
    int32_t n = s->GetCount();
    if (n == 0) throw ERangeError("List index out of bounds");
    // The text may have become shorter since the position was set.
    FPos = std::clamp(FPos, 0, s->CharCount);
    if (FParNb >= 0 && FParNb < n) {
        const ParInfo* p = s->getParPointers(FParNb);
        if (ParHolds(s, FParNb, p, FPos)) {
            FParOffset = FPos - p->StartPos;
            // A run number equal to the count is valid and means the position is after the last
            // run, whereas a line number must be below the line count. Only the range is checked
            // here: a stale number that is still in range stays, so an edit has to drop it through
            // InvalidateNavs or Invalidate.
            if (FDynNb > GetDynCount(p)) FDynNb = -1;
            if (FParLine >= GetLineCount(p)) FParLine = -1;
            return;
        }
    }
    // Another paragraph means other runs and lines, so neither cached number can be carried over.
    FParNb = s->ParOfPos(FPos);
    FParOffset = FPos - s->getParPointers(FParNb)->StartPos;
    FDynNb = -1;
    FParLine = -1;
}

void TStyleNavigator::SetPos(int32_t P) {
    // Moving forward within a paragraph advances the cached run and line numbers, which keeps
    // stepping through text cheap. Moving backward drops them, and leaving the paragraph drops the
    // paragraph number too; they are looked up when next needed.
    Move("SetPos", [&] {
        TParagraphsList* s = Store();
        P = std::clamp(P, 0, s->CharCount);
        if (FParNb >= 0 && FParNb < s->GetCount()) {
            // Brings FPos and the caches up to date first, because the comparison with P below
            // decides whether they can be advanced.
            ResolvePar();
            const ParInfo* p = s->getParPointers(FParNb);
            bool inside = ParHolds(s, FParNb, p, P);
            if (inside && P >= FPos) {
                FParOffset = P - p->StartPos;
                if (FDynNb >= 0) {
                    const TDynInfoArray& d = GetDynArray(p);
                    // Stops before the runs at the new offset. With runs at 2, 5, 5 and 9, moving
                    // from 0 to 5 gives 1, left of both runs at 5. If the navigator already stands
                    // at 5 to the right of them, with 3, setting the same position keeps 3.
                    while (FDynNb < static_cast<int32_t>(d.size()) &&
                           d[static_cast<size_t>(FDynNb)].RunPos < FParOffset)
                        ++FDynNb;
                }
                if (FParLine >= 0) {
                    int32_t lines = GetLineCount(p);
                    // An offset equal to a line's Stop goes on to the next line, so a wrap point
                    // counts as the start of the later line here.
                    while (FParLine < lines - 1 && FParOffset >= GetLineInfo(p, FParLine).Stop)
                        ++FParLine;
                }
            } else {
                FDynNb = -1;
                FParLine = -1;
                if (inside)
                    FParOffset = P - p->StartPos;
                else
                    FParNb = -1;
            }
        } else {
            Invalidate();
        }
        FPos = P;
    });
}

// Both arguments are clamped. The offset ends at the text length, so this cannot place the
// navigator between '\r' and '\n'.
void TStyleNavigator::SetParPos(int32_t Par, int32_t Offset) {
    Move("SetParPos", [&] {
        TParagraphsList* s = Store();
        Par = std::clamp(Par, 0, s->GetCount() - 1);
        const ParInfo* p = s->getParPointers(Par);
        Offset = std::clamp(Offset, 0, GetParLength(p));
        FParNb = Par;
        FParOffset = Offset;
        FPos = p->StartPos + Offset;
        FDynNb = -1;
        FParLine = -1;
    });
}

int32_t TStyleNavigator::GetParNb() {
    ResolvePar();
    return FParNb;
}

void TStyleNavigator::setParNb(int32_t N) {
    Move("setParNb", [&] {
        // N is passed on as given, with no clamping as in SetParPos.
        const ParInfo* p = Store()->getParPointers(N);
        FParNb = N;
        FPos = p->StartPos;
        FParOffset = 0;
        // At offset 0 both numbers are known without a search: no run is before the position, and
        // the line is the first.
        FDynNb = 0;
        FParLine = 0;
    });
}

ParInfo* TStyleNavigator::GetPar() {
    ResolvePar();
    return Store()->getParPointers(FParNb);
}

int32_t TStyleNavigator::GetOffset() {
    ResolvePar();
    return FParOffset;
}

void TStyleNavigator::setParOffset(int32_t Offset) {
    Move("setParOffset", [&] {
        ParInfo* p = GetPar();
        Offset = std::clamp(Offset, 0, GetParLength(p));
        FParOffset = Offset;
        FPos = p->StartPos + Offset;
        // Only numbers that were already known are refreshed; unknown ones stay -1 until a getter
        // asks.
        if (FDynNb >= 0) FDynNb = RunAtOrAfter(p, Offset);
        if (FParLine >= 0) {
            int32_t lines = GetLineCount(p);
            int32_t k = 0;
            while (k + 1 < lines && GetLineInfo(p, k + 1).Start < Offset)
                ++k;
            FParLine = k;
        }
    });
}

// The run number counts the runs to the left of the position, so the run in effect is the one
// numbered one less. Several runs can share an offset, and this number tells which of them the
// navigator has passed.
int32_t TStyleNavigator::GetDynNb() {
    ParInfo* p = GetPar();
    if (FDynNb < 0) FDynNb = RunAtOrAfter(p, FParOffset);
    return FDynNb;
}

void TStyleNavigator::setDynNb(int32_t N) {
    Move("setDynNb", [&] {
        ParInfo* p = GetPar();
        // An out of range number is ignored without an error; the count itself is allowed.
        if (N < 0 || N > GetDynCount(p)) return;
        // The navigator goes just right of run N - 1. With runs at 3 and 8, N = 2 gives offset 8
        // with both runs passed, and N = 0 gives the paragraph's start.
        int32_t off = N == 0 ? 0 : GetDynArray(p)[static_cast<size_t>(N - 1)].RunPos;
        FParOffset = off;
        FPos = p->StartPos + off;
        FDynNb = N;
        FParLine = -1;
    });
}

int32_t TStyleNavigator::GetParLine() {
    ParInfo* p = GetPar();
    if (FParLine < 0) FParLine = LineOfOffset(p, FParOffset);
    return FParLine;
}

void TStyleNavigator::SetParLine(int32_t N) {
    Move("SetParLine", [&] {
        ParInfo* p = GetPar();
        N = std::clamp(N, 0, GetLineCount(p) - 1);
        FParOffset = GetLineInfo(p, N).Start;
        FPos = p->StartPos + FParOffset;
        // The line is stored and not left to a later lookup, because a wrap offset is both the end
        // of one line and the start of the next.
        FParLine = N;
        FDynNb = -1;
    });
}

TLinesList* TStyleNavigator::GetNavLines() {
    // One list is owned by the navigator and pointed at the current paragraph on each call, so a
    // pointer from an earlier call then shows the new paragraph too.
    if (!FLines) FLines = std::make_unique<TLinesList>();
    FLines->SetPar(GetPar());
    return FLines.get();
}

// ---------------------------------------------------------------------------------------------------
// Lines

int32_t TStyleNavigator::GetLineNb() {
    // With one line per paragraph, the line number is simply the paragraph number.
    if (FMemo->OneLinePerPar()) return GetParNb();
    ParInfo* p = GetPar();
    return p->FirstLine + GetParLine();
}

void TStyleNavigator::SetLineNb(int32_t Line) {
    Move("SetLineNb", [&] {
        TParagraphsList* s = Store();
        int32_t n = s->GetCount();
        if (FMemo->OneLinePerPar()) {
            setParNb(std::clamp(Line, 0, n - 1));
            return;
        }
        Line = std::clamp(Line, 0, std::max(0, s->VisibleLines - 1));
        int64_t guess = s->TotalLines > 0 ? static_cast<int64_t>(n) * Line / s->TotalLines : 0;
        int32_t k = s->ParOfLine(Line, static_cast<int32_t>(std::min<int64_t>(guess, n - 1)));
        GoToParLine(k, Line);
    });
}

// Goes to the start of display line Line within paragraph ParNb; a line outside the paragraph
// becomes its nearest one. It is not marked as a move, as its callers here already run inside one.
void TStyleNavigator::GoToParLine(int32_t ParNb, int32_t Line) {
    const ParInfo* p = Store()->getParPointers(ParNb);
    FParNb = ParNb;
    FParLine = std::clamp(Line - p->FirstLine, 0, GetLineCount(p) - 1);
    FParOffset = GetLineInfo(p, FParLine).Start;
    FPos = p->StartPos + FParOffset;
    FDynNb = -1;
}

int32_t TStyleNavigator::getVisibleLineNumber() {
    ParInfo* p = GetPar();
    int32_t vis = GetVisibleLineCount(p);
    // A paragraph with no visible lines answers with its FirstLine.
    if (vis == 0) return p->FirstLine;
    // A line beyond the visible ones counts as the last visible one: with FirstLine 12 and one
    // visible line, the third line also gives 12.
    return p->FirstLine + std::min(GetParLine(), vis - 1);
}

void TStyleNavigator::setVisibleLineNumber(int32_t Line) {
    Move("setVisibleLineNumber", [&] {
        TParagraphsList* s = Store();
        int32_t n = s->GetCount();
        if (FMemo->OneLinePerPar()) {
            int32_t k = std::clamp(Line, 0, n - 1);
            const ParInfo* p = s->getParPointers(k);
            // Paragraph and line numbers agree only while no hidden paragraph before this one
            // shifts them. If they differ, or this paragraph is hidden, the general search below
            // is used.
            if (!HasState(p, pmpHidden) && p->FirstLine == Line) {
                setParNb(k);
                return;
            }
        }
        Line = std::clamp(Line, 0, std::max(0, s->VisibleLines - 1));
        int32_t cur = FParNb >= 0 && FParNb < n ? FParNb : 0;
        int32_t curLine = s->getParPointers(cur)->FirstLine;
        int64_t guess = cur;
        if (s->VisibleLines - curLine > 0)
            guess = cur + static_cast<int64_t>(n - cur) * (Line - curLine) / (s->VisibleLines - curLine);
        int32_t k = s->ParOfLine(Line, static_cast<int32_t>(std::clamp<int64_t>(guess, 0, n - 1)));
        GoToParLine(k, Line);
    });
}

int32_t TStyleNavigator::GetColNb() {
    ParInfo* p = GetPar();
    return std::max(0, FParOffset - GetLineInfo(p, GetParLine()).Start);
}

void TStyleNavigator::SetColNb(int32_t N) {
    Move("SetColNb", [&] {
        ParInfo* p = GetPar();
        int32_t line = GetParLine();
        LineInfo l = GetLineInfo(p, line);
        // The column may equal the line's length, which is the offset just after its last
        // character.
        N = std::clamp(N, 0, l.Stop - l.Start);
        setParOffset(l.Start + N);
        if (FParLine < 0) FParLine = line;
    });
}

bool TStyleNavigator::getIsVisible() {
    return !HasState(GetPar(), pmpHidden);
}

// ---------------------------------------------------------------------------------------------------
// Display coordinates

int32_t Stylememo::PieceEnd(const char* Text, int32_t I, int32_t End, bool StaticFormat,
                            int32_t StretchFrom) {
    // A tab or, in static format, a style code ends the piece before itself, so a piece starting
    // on one is empty. A space from StretchFrom on ends the piece but belongs to it. For "ab cd"
    // from 0 to 5, StretchFrom 0 gives 3 and StretchFrom 4 gives 5.
    for (int32_t j = I; j < End; ++j) {
        const char c = Text[j];
        if (c == '\t' || (StaticFormat && IsStyleCode(c))) return j;
        if (c == ' ' && j >= StretchFrom) return j + 1;
    }
    return End;
}

TpmLinePieces TStyleNavigator::LinePieces() {
    const TStyleMemoModel* m = FMemo;
    return TpmLinePieces(m->GetFormatSettings(), m->GetMetrics(), m->GetStaticFormat(), GetPar(),
                         GetParLine(), WindowFrame(m->GetFormatSettings(), m->GetViewport()), m->GetCanvas());
}

int32_t TStyleNavigator::GetDisplayX() {
    TpmLinePieces pieces = LinePieces();
    // Inside the paragraph break the offset lies past the line's text, so it is measured at the
    // line's end.
    const int32_t x = pieces.XAt(std::min(FParOffset, pieces.Line().Stop));
    // Measuring may have touched the canvas font, and then the memo must not go on relying on its
    // remembered font key.
    if (pieces.FontTouched()) FMemo->ForgetFontKey();
    return x;
}

void TStyleNavigator::SetDisplayX(int32_t X) {
    Move("SetDisplayX", [&] {
        const int32_t line = GetParLine();
        TpmLinePieces pieces = LinePieces();
        // X is looked up on the current line only. OffsetAt counts from the paragraph's start, so
        // offset 34 on a line starting at 30 is column 4.
        const int32_t col = pieces.OffsetAt(X) - pieces.Line().Start;
        if (pieces.FontTouched()) FMemo->ForgetFontKey();
        FParLine = line;
        SetColNb(col);
    });
}

int32_t TStyleNavigator::GetDisplayY() {
    return getVisibleLineNumber() * FMemo->GetLineHeight() + FMemo->GetBaseline() - FMemo->GetTopOrigin();
}

void TStyleNavigator::setDisplayY(int32_t Y) {
    Move("setDisplayY", [&] {
        int32_t line = (Y + FMemo->GetTopOrigin()) / FMemo->GetLineHeight();
        if (line < Store()->VisibleLines)
            setVisibleLineNumber(std::max(line, 0));
        else
            SetPos(Store()->CharCount);
    });
}

TPoint TStyleNavigator::GetDisplayPos() {
    return TPoint{GetDisplayX(), GetDisplayY()};
}

void TStyleNavigator::SetDisplayPos(const TPoint& P) {
    Move("SetDisplayPos", [&] {
        // Y comes first because SetDisplayX measures on the line the navigator is on by then.
        setDisplayY(P.Y);
        SetDisplayX(P.X);
    });
}

int32_t TStyleNavigator::getDisplayWidth() {
    ParInfo* p = GetPar();
    // The paragraph break has no width.
    if (FParOffset >= GetParLength(p)) return 0;
    TpmLinePieces pieces = LinePieces();
    // At a wrap point the character is measured on the line before it.
    pieces.ExtendTo(FParOffset + 1);
    const int32_t width = pieces.WidthAt(FParOffset);
    if (pieces.FontTouched()) FMemo->ForgetFontKey();
    return width;
}

// ---------------------------------------------------------------------------------------------------
// Text

char TStyleNavigator::GetText() {
    ParInfo* p = GetPar();
    int32_t len = GetParLength(p);
    // The break is not stored in ParText, so its two characters are supplied by offset. The end of
    // the last paragraph also gives '\r', although no break follows it.
    if (FParOffset < len) return p->ParText[FParOffset];
    return FParOffset == len ? '\r' : '\n';
}

AnsiString TStyleNavigator::GetWord(const TpmCharSet& Separators) {
    ParInfo* p = GetPar();
    int32_t len = GetParLength(p);
    const char* t = p->ParText;
    int32_t e = std::min(FParOffset, len);
    // Goes forward to the word's end, then back from there to its start. On a separator the first
    // loop does not move, so the word just before is returned: offset 3 in "foo bar" gives "foo".
    // With separators on both sides the result is empty.
    while (e < len && !IsSep(Separators, t[e]))
        ++e;
    int32_t b = e;
    while (b > 0 && !IsSep(Separators, t[b - 1]))
        --b;
    return b < e ? AnsiString(t + b, static_cast<size_t>(e - b)) : AnsiString();
}

AnsiString TStyleNavigator::GetLine() {
    ParInfo* p = GetPar();
    LineInfo l = GetLineInfo(p, GetParLine());
    if (l.Stop <= l.Start) return AnsiString();
    return AnsiString(p->ParText + l.Start, static_cast<size_t>(l.Stop - l.Start));
}

int32_t TStyleNavigator::GetTextBuf(char* Buffer, int32_t Count) {
    if (Buffer == nullptr) return 0;
    TParagraphsList* s = Store();
    ResolvePar();
    // Limiting the count to the text that is left also keeps the loop from walking past the last
    // paragraph. The terminating zero is extra, so the buffer needs room for one byte more than is
    // copied.
    Count = std::clamp(Count, 0, s->CharCount - FPos);
    int32_t par = FParNb;
    int32_t off = FParOffset;
    int32_t done = 0;
    while (done < Count) {
        const ParInfo* p = s->getParPointers(par);
        int32_t len = GetParLength(p);
        if (off < len) {
            int32_t n = std::min(len - off, Count - done);
            std::memcpy(Buffer + done, p->ParText + off, static_cast<size_t>(n));
            done += n;
            off += n;
            continue;
        }
        // The offset passes through the break in two steps, so copying can start or stop between
        // '\r' and '\n'. With paragraphs "ab" and "c", four characters from position 1 are 'b',
        // '\r', '\n' and 'c'.
        if (off == len) {
            Buffer[done++] = '\r';
            ++off;
            continue;
        }
        Buffer[done++] = '\n';
        ++par;
        off = 0;
    }
    Buffer[done] = 0;
    return done;
}

// ---------------------------------------------------------------------------------------------------
// Runs

const DynInfoRec* TStyleNavigator::GetpDynInfo() {
    ParInfo* p = GetPar();
    int32_t n = GetDynNb();
    // With no run to the left, the paragraph's start attributes apply. The pointer leads into the
    // paragraph's own data, so it should not be kept across AddDyn or RemoveDyn.
    return n > 0 ? &GetDynArray(p)[static_cast<size_t>(n - 1)] : GetStartDynAttrib(p);
}

DynInfoRec TStyleNavigator::GetDynInfo() {
    return *GetpDynInfo();
}

int32_t TStyleNavigator::GetContext() {
    const DynInfoRec* r = GetpDynInfo();
    return r->Attr != 0 ? r->ContextNo : 0;
}

TStyleFontStyles TStyleNavigator::GetStyle() {
    if (!FMemo->GetStaticFormat()) return 0;
    ParInfo* p = GetPar();
    LineInfo l = GetLineInfo(p, GetParLine());
    TStyleFontStyles s = l.StartStyle;
    int32_t stop = std::min(FParOffset, GetParLength(p));
    // StartStyle already carries the effect of the codes on earlier lines, so only this line is
    // scanned. Each code toggles its style: the second occurrence turns it off again.
    for (int32_t i = l.Start; i < stop; ++i)
        XORStyleCode(s, p->ParText[i]);
    return s;
}

void TStyleNavigator::AddDyn(const DynInfoRec& Run) {
    ParInfo* p = GetPar();
    // Inserts at the navigator's place among runs sharing this offset, so after RightOfDyn the new
    // run comes after them. Run.RunPos is replaced with the current offset.
    int32_t idx = GetDynNb();
    SetParExtras(p);
    DynInfoRec r = Run;
    r.RunPos = FParOffset;
    TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
    d.insert(d.begin() + idx, r);
    // Later lines refer to runs by index and must follow the insertion. With lines starting at 0,
    // 10 and 20, a first run added at 10 shifts only the line at 20; the line at 10 still begins
    // before that run.
    for (LineInfo& l : p->LenOrExtra.Extra->MoreLines)
        if (l.Start > FParOffset && l.StartDyn >= idx) ++l.StartDyn;
    // The navigator ends up to the right of the run it inserted.
    ++FDynNb;
}

void TStyleNavigator::RemoveDyn() {
    ParInfo* p = GetPar();
    int32_t idx = GetDynNb();
    // The run to remove must be the next one to the right and exactly at the position. After
    // RightOfDyn there is none, and this throws.
    if (idx >= GetDynCount(p) || GetDynArray(p)[static_cast<size_t>(idx)].RunPos != FParOffset)
        throw Exception("Internal StyleMemo error");
    TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
    d.erase(d.begin() + idx);
    // Only lines whose index lies beyond the removed run move down. FDynNb stays, and now refers
    // to the run that followed the removed one.
    for (LineInfo& l : p->LenOrExtra.Extra->MoreLines)
        if (l.StartDyn > idx) --l.StartDyn;
    FParLine = -1;
}

void TStyleNavigator::RightOfDyn() {
    Move("RightOfDyn", [&] {
        // Passes all the runs at the current offset, one per call; the text position does not
        // change.
        while (AdvanceDyn()) {
        }
    });
}

bool TStyleNavigator::AdvanceDyn() {
    return Move("AdvanceDyn", [&] {
        ParInfo* p = GetPar();
        int32_t idx = GetDynNb();
        if (idx < GetDynCount(p) && GetDynArray(p)[static_cast<size_t>(idx)].RunPos <= FParOffset) {
            ++FDynNb;
            return true;
        }
        return false;
    });
}

// Places the navigator at run Idx but to its left, so that run is not yet in effect. Callers that
// want it in effect follow with RightOfDyn.
void TStyleNavigator::GoToRun(int32_t ParNb, const ParInfo* P, int32_t Idx) {
    FParNb = ParNb;
    FParOffset = GetDynArray(P)[static_cast<size_t>(Idx)].RunPos;
    FPos = P->StartPos + FParOffset;
    FDynNb = Idx;
    FParLine = -1;
}

bool TStyleNavigator::BackToDyn(int32_t Limit) {
    return Move("BackToDyn", [&] {
        TParagraphsList* s = Store();
        ResolvePar();
        int32_t par = FParNb;
        const ParInfo* p = s->getParPointers(par);
        // The last run at or before the position, so one at the position itself is found too, and
        // a repeated call finds it again. With runs at 3, 7 and 7, offset 7 gives the second run
        // at 7.
        int32_t idx = RunAfter(p, FParOffset) - 1;
        for (;;) {
            if (idx >= 0) {
                // Limit is a text position and is inclusive. When nothing is found the navigator
                // stays where it is, since only GoToRun moves it.
                if (p->StartPos + GetDynArray(p)[static_cast<size_t>(idx)].RunPos < Limit) return false;
                GoToRun(par, p, idx);
                return true;
            }
            if (par == 0) return false;
            --par;
            p = s->getParPointers(par);
            if (p->StartPos + GetParLength(p) < Limit) return false;
            // A paragraph without runs gives -1, which sends the loop on to the one before it.
            idx = GetDynCount(p) - 1;
        }
    });
}

bool TStyleNavigator::ForwardToDyn(int32_t Limit) {
    return Move("ForwardToDyn", [&] {
        TParagraphsList* s = Store();
        ResolvePar();
        int32_t par = FParNb;
        const ParInfo* p = s->getParPointers(par);
        // The first run at or after the position, including one at the position itself; Limit is
        // inclusive here as well.
        int32_t idx = RunAtOrAfter(p, FParOffset);
        for (;;) {
            if (idx < GetDynCount(p)) {
                if (p->StartPos + GetDynArray(p)[static_cast<size_t>(idx)].RunPos > Limit) return false;
                GoToRun(par, p, idx);
                return true;
            }
            // Once this paragraph's text reaches Limit, no later paragraph can hold a run within
            // it.
            if (p->StartPos + GetParLength(p) >= Limit || par + 1 >= s->GetCount()) return false;
            ++par;
            p = s->getParPointers(par);
            idx = 0;
        }
    });
}

bool TStyleNavigator::PreviousDyn() {
    return Move("PreviousDyn", [&] {
        ParInfo* p = GetPar();
        // Only runs strictly before the position count, so repeated calls make progress even
        // though RightOfDyn leaves the navigator at the run's offset.
        int32_t idx = RunAtOrAfter(p, FParOffset) - 1;
        if (idx >= 0) {
            GoToRun(FParNb, p, idx);
            RightOfDyn();
            return true;
        }
        if (FParNb == 0) return false;
        int32_t save = FPos;
        // Starts at the very end of the previous paragraph, so a run placed after its last
        // character is found.
        SetParPos(FParNb - 1, GetParLength(Store()->getParPointers(FParNb - 1)));
        if (BackToDyn(0)) {
            RightOfDyn();
            return true;
        }
        // Only the position is restored; the run and line numbers are worked out again when asked
        // for.
        SetPos(save);
        return false;
    });
}

bool TStyleNavigator::NextDyn() {
    return Move("NextDyn", [&] {
        ParInfo* p = GetPar();
        // Only runs strictly after the position count, so all runs sharing the current offset are
        // skipped together.
        int32_t idx = RunAfter(p, FParOffset);
        if (idx < GetDynCount(p)) {
            GoToRun(FParNb, p, idx);
            RightOfDyn();
            return true;
        }
        if (FParNb + 1 >= Store()->GetCount()) return false;
        int32_t save = FPos;
        // Offset 0 of the next paragraph is included, because ForwardToDyn accepts a run at its
        // starting point.
        SetParPos(FParNb + 1, 0);
        if (ForwardToDyn(INT32_MAX)) {
            RightOfDyn();
            return true;
        }
        SetPos(save);
        return false;
    });
}

// ---------------------------------------------------------------------------------------------------
// Words

void TStyleNavigator::ToPreviousWord(const TpmCharSet& Separators) {
    Move("ToPreviousWord", [&] {
        if (FPos == 0) return;
        // Stepping back first makes a call from a word's start go to the word before. In "foo
        // bar", 6 leads to 4, and 4 leads to 0. Breaks are read as '\r' and '\n', so the separator
        // set decides whether they end a word.
        SetPos(FPos - 1);
        while (FPos > 0 && IsSep(Separators, GetText()))
            SetPos(FPos - 1);
        while (FPos > 0 && !IsSep(Separators, GetText()))
            SetPos(FPos - 1);
        // The loop above stopped on the separator before the word, so the word starts one further
        // on.
        if (IsSep(Separators, GetText())) SetPos(FPos + 1);
    });
}

void TStyleNavigator::ToNextWord(const TpmCharSet& Separators) {
    Move("ToNextWord", [&] {
        TParagraphsList* s = Store();
        ParInfo* p = GetPar();
        int32_t len = GetParLength(p);
        if (FParOffset >= len) {
            // The 2 steps over the break to the next paragraph's start; in the last paragraph the
            // result is held at the end of the text.
            SetPos(std::min(p->StartPos + len + 2, s->CharCount));
            return;
        }
        // The word ends at the paragraph's end even when '\r' is not a separator. The separators
        // after it are then skipped, across the break too if the set contains '\r' and '\n'.
        while (FPos < s->CharCount && GetOffset() < GetParLength(GetPar()) && !IsSep(Separators, GetText()))
            SetPos(FPos + 1);
        while (FPos < s->CharCount && IsSep(Separators, GetText()))
            SetPos(FPos + 1);
    });
}

void TStyleNavigator::ToEndOfWord(const TpmCharSet& Separators) {
    Move("ToEndOfWord", [&] {
        ParInfo* p = GetPar();
        int32_t len = GetParLength(p);
        // Stays within the paragraph: from inside the break it returns to the end of the text, and
        // on a separator it does not move.
        int32_t o = std::min(FParOffset, len);
        while (o < len && !IsSep(Separators, p->ParText[o]))
            ++o;
        SetPos(p->StartPos + o);
    });
}

void TStyleNavigator::ToStartOfWord(const TpmCharSet& Separators) {
    Move("ToStartOfWord", [&] {
        ParInfo* p = GetPar();
        const int32_t len = GetParLength(p);
        // The end of the text reads as '\r', so if that is a separator, trailing separators are
        // skipped back to the last word: in "foo  " offset 5 then leads to 0.
        auto at = [&](int32_t O) { return O < len ? p->ParText[O] : '\r'; };
        int32_t o = std::min(FParOffset, len);
        while (o > 0 && IsSep(Separators, at(o)))
            --o;
        // Looks at the character before the offset, so a navigator already at a word's start stays
        // there.
        while (o > 0 && !IsSep(Separators, p->ParText[o - 1]))
            --o;
        SetPos(p->StartPos + o);
    });
}
