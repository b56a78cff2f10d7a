// The edit's line store: paragraphs with their display lines, the text operations that leave the lines
// around a change stale, the wrapping the layout step asks for, and the mapping between display
// positions and text positions.
//
// Line breaks. In a multi-line edit every break (CR LF, a lone CR, a lone LF) ends a paragraph, also
// at the end of a text: "a" LF gives "a" and an empty paragraph, so reading the text back keeps the
// break (as CR LF). A single-line edit keeps breaks as characters of its one line.
#include "controls/standard/cledits.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

using namespace Cledits;

namespace {

bool IsBreak(WideChar C) {
    return C == u'\r' || C == u'\n';
}

// S split at its line breaks: one piece more than there are breaks.
std::vector<WideString> SplitAtBreaks(const WideString& S) {
    // An empty S still gives one empty piece, so callers can count on at least one piece.
    std::vector<WideString> pieces;
    size_t start = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        if (!IsBreak(S[i])) continue;
        pieces.push_back(S.substr(start, i - start));
        // CR LF counts as one break. Without this step "a" CR LF "b" would give an empty piece
        // between "a" and "b".
        if (S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // The rest is kept even when it is empty: "a" LF gives "a" and "", which becomes the empty
    // last paragraph.
    pieces.push_back(S.substr(start));
    return pieces;
}

// A cut point that does not part a surrogate pair and leaves at least one character on the line.
size_t WholeCut(std::u16string_view T, size_t C) {
    // T must not be empty: the limit by T.size() would otherwise give 0, and a wrapping loop that
    // adds the result would stand still.
    if (C < 1) C = 1;
    if (C > T.size()) C = T.size();
    // A cut inside a pair moves back one unit, so the pair goes to the next line. At C = 1 there
    // is nothing to go back to, so the cut becomes 2 and the line takes the whole pair.
    if (InsidePair(T, C)) C = C > 1 ? C - 1 : C + 1;
    return C;
}

// The 1-based place of the first CR among the first Count units of T (0: none).
size_t FirstCR(std::u16string_view T, size_t Count) {
    // The place is 1-based so that it can serve directly as a cut length that leaves the CR on its
    // line: in "ab" CR "cd" the result is 3.
    const size_t n = std::min(Count, T.size());
    for (size_t i = 0; i < n; ++i)
        if (T[i] == u'\r') return i + 1;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClParagraph

TClParagraph::TClParagraph(WideString AText) : FText(std::move(AText)), FRewrap(!FText.empty()) {}

int32_t TClParagraph::LineEnd(int32_t K) const {
    const size_t next = static_cast<size_t>(K) + 1;
    return next < FStarts.size() ? std::min(FStarts[next], TextLength()) : TextLength();
}

// The view points into FText, so it must not be kept across a Replace.
std::u16string_view TClParagraph::Line(int32_t K) const {
    const int32_t start = std::min(LineStart(K), TextLength());
    return std::u16string_view(FText).substr(static_cast<size_t>(start),
                                             static_cast<size_t>(std::max(LineEnd(K) - start, 0)));
}

int32_t TClParagraph::LineOf(int32_t Offset, bool AtLineStart) const {
    const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), Offset);
    int32_t k = std::max(static_cast<int32_t>(after - FStarts.begin()) - 1, 0);
    if (k > 0 && FStarts[static_cast<size_t>(k)] == Offset && !AtLineStart) --k;
    return k;
}

// Changes the text and carries the old line starts along, so that Wrap can later reuse those that
// lie beyond the change. It only records what is stale and wraps nothing itself. Offset and
// Removed are limited to the text, and a call that changes nothing leaves the stale marks alone.
void TClParagraph::Replace(int32_t Offset, int32_t Removed, std::u16string_view Inserted) {
    Offset = std::clamp(Offset, 0, TextLength());
    Removed = std::clamp(Removed, 0, TextLength() - Offset);
    const int32_t inserted = static_cast<int32_t>(Inserted.size());
    if (Removed == 0 && inserted == 0) return;
    FText.replace(static_cast<size_t>(Offset), static_cast<size_t>(Removed), Inserted);
    const int32_t delta = inserted - Removed;
    // The starts after the change move with the text; those inside the removed text go.
    size_t kept = 1;
    // Removing 3 units at 2 and inserting 1 in a ten-unit text with starts {0, 4, 8} drops 4,
    // which lay in the removed text, and moves 8 to 6.
    for (size_t k = 1; k < FStarts.size(); ++k) {
        int32_t s = FStarts[k];
        if (s > Offset) {
            if (s < Offset + Removed) continue;
            s += delta;
        }
        // Starts must rise and stay inside the text. Removing the units 4 to 7 with starts {0, 4,
        // 8} moves 8 onto 4, so the second one is dropped.
        if (s <= FStarts[kept - 1] || s >= TextLength()) continue;
        FStarts[kept++] = s;
    }
    FStarts.resize(kept);
    // The changed text is stale, and so is what was stale before (moved with the text).
    const int32_t end = Offset + inserted;
    // The old stale end is still in positions from before the change, so it is moved before the
    // two ranges are joined. With stale 2 to 12, replacing 3 units at 5 by 1 gives an end of 10,
    // and the joined range is 2 to 10.
    if (FStaleFrom <= FStaleTo) {
        const int32_t to = FStaleTo <= Offset             ? FStaleTo
                           : FStaleTo >= Offset + Removed ? FStaleTo + delta
                                                          : end;
        FStaleFrom = std::min(FStaleFrom, Offset);
        FStaleTo = std::max(to, end);
    } else {
        FStaleFrom = Offset;
        FStaleTo = end;
    }
}

// Stores a finished wrapping and clears the stale marks. From INT32_MAX to -1 is the empty range
// that Replace tests for.
void TClParagraph::SetStarts(std::vector<int32_t> Starts) {
    FStarts = std::move(Starts);
    // A paragraph has at least one display line, also when its text is empty.
    if (FStarts.empty()) FStarts.push_back(0);
    FRewrap = false;
    FStaleFrom = INT32_MAX;
    FStaleTo = -1;
}

// ---------------------------------------------------------------------------------------------------
// TClParagraphList

TClParagraphList::~TClParagraphList() {
    // The list owns its paragraphs but stores them as plain pointers, so they have to be deleted
    // here.
    Clear();
}

// Reading index 0 of an empty list creates an empty paragraph, even through a const list. InsertAt
// uses this to get a paragraph to write into.
void* TClParagraphList::Get(int32_t Index) const {
    if (Index == 0 && GetCount() == 0) const_cast<TClParagraphList*>(this)->Add(new TClParagraph());
    return TClList::Get(Index);
}

// The paragraph that stood here is not deleted. Exchange and CustomSort depend on that, since they
// put the same pointers back in other places.
void TClParagraphList::Put(int32_t Index, void* Item) {
    TClList::Put(Index, Item);
}

void TClParagraphList::Delete(int32_t Index) {
    // The base Get is called on purpose: the one of this class would create a paragraph in an
    // empty list. The pointer is fetched first and deleted last, so the list does not hold a
    // deleted paragraph.
    auto* p = static_cast<TClParagraph*>(TClList::Get(Index));
    TClList::Delete(Index);
    delete p;
}

// EndIndex is included. The pointers are collected before the base call, because the indexes no
// longer lead to them afterwards.
void TClParagraphList::DeleteRange(int32_t StartIndex, int32_t EndIndex) {
    std::vector<TClParagraph*> gone;
    for (int32_t i = std::max(StartIndex, 0); i <= EndIndex && i < GetCount(); ++i)
        gone.push_back(static_cast<TClParagraph*>(FastGet(i)));
    TClList::DeleteRange(StartIndex, EndIndex);
    for (TClParagraph* p : gone)
        delete p;
}

void TClParagraphList::Clear() {
    for (int32_t i = 0; i < GetCount(); ++i)
        delete static_cast<TClParagraph*>(FastGet(i));
    TClList::Clear();
}

// ---------------------------------------------------------------------------------------------------
// TClEditStrings: the string-list interface

TClEditStrings::TClEditStrings()
    : FRTLBreaks(std::make_unique<TStringList>()), FParagraphs(std::make_unique<TClParagraphList>()) {}

TClEditStrings::~TClEditStrings() = default;

WideString TClEditStrings::Get(int32_t Index) const {
    return Paragraph(Index)->GetTextStr();
}

int32_t TClEditStrings::GetCount() const {
    return FParagraphs->GetCount();
}

TObject* TClEditStrings::GetObject(int32_t) const {
    return nullptr;
}

void TClEditStrings::PutObject(int32_t, TObject*) {}

WideString TClEditStrings::GetTextStr() const {
    const int32_t n = ParagraphCount();
    // Two units for each CR LF between paragraphs and none after the last, so the reserved length
    // is exactly that of the result.
    size_t length = n > 0 ? static_cast<size_t>(n - 1) * 2 : 0;
    for (int32_t i = 0; i < n; ++i)
        length += static_cast<size_t>(Paragraph(i)->TextLength());
    WideString r;
    r.reserve(length);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) r += u"\r\n";
        r += Paragraph(i)->GetTextStr();
    }
    return r;
}

// Gives the length of GetTextStr without building the text: "ab" and "c" give 2 + 3 = 5. The two
// must count breaks alike.
int32_t TClEditStrings::GetTextLength() const {
    const int32_t n = ParagraphCount();
    int32_t length = n > 0 ? 2 * (n - 1) : 0;
    for (int32_t i = 0; i < n; ++i)
        length += Paragraph(i)->TextLength();
    return length;
}

void TClEditStrings::Put(int32_t Index, const WideString& S) {
    Changing();
    const bool multiline = FEdit != nullptr && FEdit->GetMultiline();
    if (multiline && std::any_of(S.begin(), S.end(), IsBreak)) {
        // A text with breaks becomes as many paragraphs.
        RemoveParagraph(Index);
        const std::vector<WideString> pieces = SplitAtBreaks(S);
        for (size_t k = 0; k < pieces.size(); ++k)
            InsertParagraph(Index + static_cast<int32_t>(k), pieces[k]);
    } else {
        TClParagraph* p = Paragraph(Index);
        // The paragraph object stays and only its text is exchanged, so its index and those of its
        // neighbours need no adjusting.
        p->Replace(0, p->TextLength(), S);
        TextChanged(Index);
    }
    Changed();
}

void TClEditStrings::SetTextStr(const WideString& Value) {
    const bool reset = FEdit != nullptr && FEdit->GetResetText();
    // The comparison is with the text as read back, where breaks are CR LF. The same text given
    // with lone LF breaks therefore counts as different and is stored again.
    if (reset || Value != GetTextStr()) {
        BeginUpdate();
        // EndUpdate runs when this block is left, also through an exception, and so before the
        // caret is reset below.
        TScopeFinally end([this] { EndUpdate(); });
        TClWideStringList::Clear();
        FParagraphs->Clear();
        FRTLBreaks->Clear();
        if (FEdit == nullptr || FEdit->GetMultiline()) {
            // An empty text leaves a multi-line store without paragraphs, while a single-line edit
            // still gets its one, empty, paragraph.
            if (!Value.empty()) {
                for (WideString& piece : SplitAtBreaks(Value))
                    FParagraphs->Add(new TClParagraph(std::move(piece)));
            }
        } else {
            FParagraphs->Add(new TClParagraph(Value));
        }
        FStaleFirst = 0;
        // With no paragraphs this gives 0 to -1, an empty range, but FNumberFrom = 0 still makes
        // the next LayOut run and take up the new line count.
        FStaleLast = ParagraphCount() - 1;
        FNumberFrom = 0;
        FindLongest();
    }
    // The caret is reset even when the text was the same and nothing was stored.
    if (FEdit != nullptr) FEdit->ResetCaret();
}

int32_t TClEditStrings::Add(const WideString& S) {
    // The index is taken before inserting, so for a text with breaks it is that of the first
    // piece.
    const int32_t index = GetCount();
    Insert(index, S);
    return index;
}

void TClEditStrings::AddStrings(TClWideStrings* Strings) {
    BeginUpdate();
    TScopeFinally end([this] { EndUpdate(); });
    for (int32_t i = 0; i < Strings->GetCount(); ++i)
        Add(Strings->Get(i));
}

void TClEditStrings::Clear() {
    Changing();
    TClWideStringList::Clear();
    FParagraphs->Clear();
    FRTLBreaks->Clear();
    FLongestLength = 0;
    FLongestIndex = 0;
    // An empty store has nothing to wrap or number; with these values LinesStale is false.
    FStaleFirst = INT32_MAX;
    FStaleLast = -1;
    FNumberFrom = INT32_MAX;
    Changed();
}

void TClEditStrings::Delete(int32_t Index) {
    Changing();
    RemoveParagraph(Index);
    Changed();
}

void TClEditStrings::Exchange(int32_t Index1, int32_t Index2) {
    if (Index1 == Index2) return;
    Changing();
    // Both pointers are read before either place is written, or one paragraph would be lost and
    // the other listed twice.
    void* a = FParagraphs->Get(Index1);
    void* b = FParagraphs->Get(Index2);
    FParagraphs->Put(Index1, b);
    FParagraphs->Put(Index2, a);
    if (FLongestIndex == Index1)
        FLongestIndex = Index2;
    else if (FLongestIndex == Index2)
        FLongestIndex = Index1;
    // The texts do not change, but either paragraph may already be stale. The range must cover
    // both new places, since LayOut looks for stale paragraphs only inside it.
    FStaleFirst = std::min({FStaleFirst, Index1, Index2});
    FStaleLast = std::max({FStaleLast, Index1, Index2});
    FNumberFrom = std::min({FNumberFrom, Index1, Index2});
    Changed();
}

void TClEditStrings::Insert(int32_t Index, const WideString& S) {
    Changing();
    if (FEdit == nullptr || FEdit->GetMultiline()) {
        const std::vector<WideString> pieces = SplitAtBreaks(S);
        for (size_t k = 0; k < pieces.size(); ++k)
            InsertParagraph(Index + static_cast<int32_t>(k), pieces[k]);
    }
    Changed();
}

bool TClEditStrings::Find(const WideString& S, int32_t& Index) const {
    return Classes::FindSorted(GetCount(), GetDuplicates(), Index,
                               [&](int32_t I) { return Clstrutils::WideCompareText(Get(I), S); });
}

void TClEditStrings::Sort() {
    CustomSort([](TClWideStringList* List, int32_t A, int32_t B) {
        const WideString a = List->Get(A);
        const WideString b = List->Get(B);
        return a < b ? -1 : (b < a ? 1 : 0);
    });
}

void TClEditStrings::CustomSort(const TClWideStringListSortCompare& Compare) {
    const int32_t n = GetCount();
    if (n < 2) return;
    Changing();
    // Indexes are sorted rather than paragraphs, because Compare reads the texts through the list
    // and the list must hold still meanwhile. The sort is stable, so paragraphs that compare equal
    // keep their order.
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t A, int32_t B) { return Compare(this, A, B) < 0; });
    // All pointers are gathered in the new order before the first Put overwrites a place.
    std::vector<void*> paragraphs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        paragraphs[static_cast<size_t>(i)] = FParagraphs->Get(order[static_cast<size_t>(i)]);
    int32_t longest = FLongestIndex;
    for (int32_t i = 0; i < n; ++i) {
        FParagraphs->Put(i, paragraphs[static_cast<size_t>(i)]);
        // order[i] is the old index of the paragraph now at i. With order {2, 0, 1} and the
        // longest paragraph at 0, its new index is 1.
        if (order[static_cast<size_t>(i)] == FLongestIndex) longest = i;
    }
    FLongestIndex = longest;
    // Stale paragraphs may stand anywhere now.
    FStaleFirst = 0;
    FStaleLast = n - 1;
    FNumberFrom = 0;
    Changed();
}

void TClEditStrings::Changing() {
    TClWideStringList::Changing();
}

void TClEditStrings::Changed() {
    TClWideStringList::Changed();
    // During an update nobody is told; the notice waits for a Changed call with the update count
    // back at zero.
    if (GetUpdateCount() != 0) return;
    if (FOnStoreChange) FOnStoreChange(this);
    // The edit lays the text out again and shows it.
    if (FEdit != nullptr) FEdit->LinesChanged();
}

// ---------------------------------------------------------------------------------------------------
// Paragraph bookkeeping

TClParagraph* TClEditStrings::InsertParagraph(int32_t Index, const WideString& Text) {
    auto* p = new TClParagraph(Text);
    FParagraphs->Insert(Index, p);
    // The indexes are shifted before TextChanged compares Index with FLongestIndex. Otherwise a
    // new paragraph placed where the longest one stood would be taken for that one grown shorter.
    ParagraphsMoved(Index, 1);
    TextChanged(Index);
    return p;
}

// The list deletes the paragraph, so pointers to it end here. ParagraphsMoved comes second because
// it may search the remaining paragraphs for the longest.
void TClEditStrings::RemoveParagraph(int32_t Index) {
    FParagraphs->Delete(Index);
    ParagraphsMoved(Index, -1);
}

// Must follow each change of a paragraph's text, with indexes already in their new numbering. It
// widens the stale range and keeps the longest paragraph known, usually without a search.
void TClEditStrings::TextChanged(int32_t Index) {
    FStaleFirst = std::min(FStaleFirst, Index);
    FStaleLast = std::max(FStaleLast, Index);
    const int32_t n = Paragraph(Index)->TextLength();
    // With lengths 5, 9 and 7, growing the first to 10 makes it the longest at once, but cutting
    // the second to 6 needs a search, which finds the third.
    if (n > FLongestLength || (Index == FLongestIndex && n == FLongestLength)) {
        FLongestLength = n;
        FLongestIndex = Index;
    } else if (Index == FLongestIndex) {
        // The longest paragraph got shorter: another one may be the longest now.
        FindLongest();
    }
}

// Adjusts the stored indexes after the list itself has changed. A positive Count means paragraphs
// inserted at Index, a negative one paragraphs removed from Index on.
void TClEditStrings::ParagraphsMoved(int32_t Index, int32_t Count) {
    FNumberFrom = std::min(FNumberFrom, Index);
    if (Count > 0) {
        // INT32_MAX stands for "none stale" and must not be added to, as it would overflow.
        if (FStaleFirst != INT32_MAX && FStaleFirst >= Index) FStaleFirst += Count;
        if (FStaleLast >= Index) FStaleLast += Count;
        FStaleFirst = std::min(FStaleFirst, Index);
        FStaleLast = std::max(FStaleLast, Index + Count - 1);
        if (FLongestLength > 0 && FLongestIndex >= Index) FLongestIndex += Count;
        return;
    }
    const int32_t removed = -Count;
    // An index inside the removed block falls to Index. With Index 2 and three removed, 1 stays 1,
    // 4 becomes 2 and 7 becomes 4. The result may lie just past the last paragraph, which LayOut
    // allows for.
    auto down = [&](int32_t I) { return I < Index ? I : I >= Index + removed ? I - removed : Index; };
    if (FStaleFirst != INT32_MAX) FStaleFirst = down(FStaleFirst);
    if (FStaleLast >= 0) FStaleLast = down(FStaleLast);
    if (FLongestIndex >= Index && FLongestIndex < Index + removed)
        FindLongest();
    else if (FLongestIndex >= Index + removed)
        FLongestIndex -= removed;
}

void TClEditStrings::FindLongest() {
    FLongestLength = 0;
    FLongestIndex = 0;
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        const int32_t n = Paragraph(i)->TextLength();
        // Of several equally long paragraphs the first is kept. A store without any text ends with
        // length 0 and index 0.
        if (n > FLongestLength) {
            FLongestLength = n;
            FLongestIndex = i;
        }
    }
}

// The reference is to the paragraph's own text, so it holds only until that paragraph is changed
// or deleted.
const WideString& TClEditStrings::GetLongestText() const {
    static const WideString none;
    if (FLongestIndex < 0 || FLongestIndex >= ParagraphCount()) return none;
    return Paragraph(FLongestIndex)->GetTextStr();
}

// ---------------------------------------------------------------------------------------------------
// Text positions

TClTextPosition TClEditStrings::Clamp(TClTextPosition P) const {
    const int32_t n = ParagraphCount();
    if (n == 0 || P.Para < 0) return TClTextPosition{};
    // Positions are written offset first, then paragraph. A paragraph index past the end gives the
    // end of the whole text.
    if (P.Para >= n) return TClTextPosition{Paragraph(n - 1)->TextLength(), n - 1};
    return TClTextPosition{std::clamp(P.Offset, 0, Paragraph(P.Para)->TextLength()), P.Para};
}

TClTextPosition TClEditStrings::InsertAt(TClTextPosition At, const WideString& S) {
    Changing();
    // Get creates the first paragraph of an empty store, so there is one to insert into.
    if (ParagraphCount() == 0) FParagraphs->Get(0);
    At = Clamp(At);
    const bool multiline = FEdit == nullptr || FEdit->GetMultiline();
    const std::vector<WideString> pieces = multiline ? SplitAtBreaks(S) : std::vector<WideString>{S};
    TClParagraph* p = Paragraph(At.Para);
    TClTextPosition after{};
    if (pieces.size() == 1) {
        p->Replace(At.Offset, 0, S);
        TextChanged(At.Para);
        after = TClTextPosition{At.Offset + static_cast<int32_t>(S.size()), At.Para};
    } else {
        // The text after the insertion point is copied before it is cut off, and goes behind the
        // last piece. Inserting "x" LF "y" at offset 2 of "abcd" gives "abx" and "ycd", and the
        // returned position is offset 1 in the second.
        const WideString tail = p->GetTextStr().substr(static_cast<size_t>(At.Offset));
        p->Replace(At.Offset, p->TextLength() - At.Offset, pieces.front());
        TextChanged(At.Para);
        const int32_t last = static_cast<int32_t>(pieces.size()) - 1;
        for (int32_t k = 1; k < last; ++k)
            InsertParagraph(At.Para + k, pieces[static_cast<size_t>(k)]);
        InsertParagraph(At.Para + last, pieces.back() + tail);
        after = TClTextPosition{static_cast<int32_t>(pieces.back().size()), At.Para + last};
    }
    Changed();
    return after;
}

void TClEditStrings::RemoveRange(TClTextPosition From, TClTextPosition To) {
    if (ParagraphCount() == 0) return;
    From = Clamp(From);
    To = Clamp(To);
    // A reversed range counts as empty and removes nothing; no notice is sent for it.
    if (To < From) To = From;
    if (From == To) return;
    Changing();
    TClParagraph* p = Paragraph(From.Para);
    if (From.Para == To.Para) {
        p->Replace(From.Offset, To.Offset - From.Offset, std::u16string_view());
    } else {
        // The rest is copied first, because its paragraph is about to be deleted. Removing from
        // offset 1 of "abc" to offset 2 of "fgh", with "de" between, leaves "ah".
        const WideString rest = Paragraph(To.Para)->GetTextStr().substr(static_cast<size_t>(To.Offset));
        p->Replace(From.Offset, p->TextLength() - From.Offset, rest);
        FParagraphs->DeleteRange(From.Para + 1, To.Para);
        ParagraphsMoved(From.Para + 1, -(To.Para - From.Para));
    }
    // This comes after ParagraphsMoved, so that the longest index it compares with is in the new
    // numbering.
    TextChanged(From.Para);
    Changed();
}

// ---------------------------------------------------------------------------------------------------
// Display lines

void TClEditStrings::Settle() const {
    // The edit lays out its lines with its measures; a store on its own has one line a paragraph.
    if (FEdit != nullptr)
        FEdit->EnsureLayout(TClEditLayoutRange::Lines());
    else if (LinesStale())
        const_cast<TClEditStrings*>(this)->LayOut(TClWrapRule{}, false);
}

// Reads the numbers of the last layout and does not settle them; the caller must have done so.
int32_t TClEditStrings::LaidOutLineCount() const {
    const int32_t n = ParagraphCount();
    if (n == 0) return 0;
    const TClParagraph* last = Paragraph(n - 1);
    return last->FirstLine + last->LineCount();
}

TClLineLocation TClEditStrings::LaidOutLocation(int32_t Line) const {
    int32_t lo = 0;
    int32_t hi = ParagraphCount() - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const TClParagraph* p = Paragraph(mid);
        if (Line < p->FirstLine)
            hi = mid - 1;
        else if (Line >= p->FirstLine + p->LineCount())
            lo = mid + 1;
        else
            return TClLineLocation{mid, Line - p->FirstLine};
    }
    return TClLineLocation{};
}

int32_t TClEditStrings::GetParaCount() const {
    Settle();
    return LaidOutLineCount();
}

WideString TClEditStrings::GetParaString(int32_t Line) const {
    if (ParagraphCount() == 0) return WideString();
    Settle();
    const TClLineLocation loc = LaidOutLocation(Line);
    return WideString(Paragraph(loc.Para)->Line(loc.Line));
}

void TClEditStrings::SetParaString(int32_t Line, const WideString& S) {
    if (ParagraphCount() == 0 && Line >= 1)
        throw EClEditorError(Sysutils::Format("List index outbound (%d)", {Line}));
    Changing();
    // Line is a display line, so the layout has to be current before it is turned into a place in
    // the text.
    Settle();
    const TClLineLocation loc = LaidOutLocation(Line);
    TClParagraph* p = Paragraph(loc.Para);
    // Only this line's stretch of the paragraph is replaced. The paragraph is wrapped anew
    // afterwards, so the same Line may then hold different text.
    p->Replace(p->LineStart(loc.Line), p->LineEnd(loc.Line) - p->LineStart(loc.Line), S);
    TextChanged(loc.Para);
    Changed();
}

TClLineLocation TClEditStrings::IndexToParagraph(int32_t Line) const {
    Settle();
    return LaidOutLocation(Line);
}

TClTextPosition TClEditStrings::CaretToParagraph(int32_t X, int32_t Line) const {
    if (ParagraphCount() == 0) return TClTextPosition{};
    Settle();
    const TClLineLocation loc = LaidOutLocation(Line);
    const TClParagraph* p = Paragraph(loc.Para);
    const int64_t offset = int64_t(p->LineStart(loc.Line)) + X;
    return TClTextPosition{static_cast<int32_t>(std::clamp<int64_t>(offset, 0, p->TextLength())), loc.Para};
}

TPoint TClEditStrings::CaretFromParagraph(int32_t Para, int32_t Offset) const {
    if (Para < 0 || Para >= ParagraphCount()) return TPoint{0, 0};
    Settle();
    const TClParagraph* p = Paragraph(Para);
    const int32_t k = p->LineOf(std::clamp(Offset, 0, p->TextLength()));
    return TPoint{Offset - p->LineStart(k), p->FirstLine + k};
}

TPoint TClEditStrings::InsertText(TPoint Pos, const WideString& S) {
    // Pos is resolved with the layout from before the change and the result with the one after it,
    // since the inserted text may move the wraps.
    const TClTextPosition after = InsertAt(CaretToParagraph(Pos.X, Pos.Y), S);
    return CaretFromParagraph(after.Para, after.Offset);
}

TPoint TClEditStrings::DeleteRange(TClTextPosition From, TClTextPosition To) {
    if (ParagraphCount() == 0) return TPoint{0, 0};
    RemoveRange(From, To);
    // RemoveRange limits its own copies, so From is limited again here. The text before From is
    // untouched, and the position therefore still holds.
    const TClTextPosition at = Clamp(From);
    return CaretFromParagraph(at.Para, at.Offset);
}

WideString TClEditStrings::GetReText() const {
    Settle();
    WideString r;
    for (int32_t line = LaidOutLineCount() - 1; line >= 0; --line) {
        const TClLineLocation loc = LaidOutLocation(line);
        r += Paragraph(loc.Para)->Line(loc.Line);
        if (line != 0 && FRTLBreaks->IndexOf(AnsiString(std::to_string(line))) >= 0) r += u'\r';
    }
    return r;
}

TStringList* TClEditStrings::GetRTLBreaks() const {
    Settle();
    // The store keeps ownership, and a later layout may refill or empty the list.
    return FRTLBreaks.get();
}

// Only marks the paragraph; nobody is notified and the wrapping waits for the next layout.
// Rewrapping makes Wrap start from the first line instead of reusing old starts.
void TClEditStrings::ReformatParagraph(int32_t Para) {
    if (Para < 0 || Para >= ParagraphCount()) return;
    Paragraph(Para)->MarkRewrap();
    FStaleFirst = std::min(FStaleFirst, Para);
    FStaleLast = std::max(FStaleLast, Para);
}

void TClEditStrings::Reformat() {
    for (int32_t i = 0; i < ParagraphCount(); ++i)
        Paragraph(i)->MarkRewrap();
    FStaleFirst = 0;
    FStaleLast = ParagraphCount() - 1;
    FNumberFrom = 0;
}

void TClEditStrings::ReCount(int32_t From) {
    // The renumbering point can only move towards the start, so an earlier request for a lower
    // paragraph is not lost.
    FNumberFrom = std::min(FNumberFrom, std::max(From, 0));
}

void TClEditStrings::SetTextFit(TTextFit Value) {
    FTextFit = std::move(Value);
    Reformat();
}

// ---------------------------------------------------------------------------------------------------
// The layout step's part

bool TClEditStrings::LinesStale() const {
    // Two separate reasons: paragraphs to wrap, or lines to number. Removing a paragraph may need
    // only the second.
    return FStaleFirst <= FStaleLast || FNumberFrom != INT32_MAX;
}

// Wraps the stale paragraphs, then renumbers, then lists the right-to-left wraps; each step needs
// the results of the one before. Returns whether the number of display lines differs from the last
// layout, so false does not mean that no line changed.
bool TClEditStrings::LayOut(const TClWrapRule& Rule, bool Full) {
    const int32_t n = ParagraphCount();
    if (Full) Reformat();
    if (!LinesStale()) return false;
    // Both ends are limited, because removals can leave the range reaching past the last
    // paragraph.
    for (int32_t i = std::max(FStaleFirst, 0); i <= std::min(FStaleLast, n - 1); ++i) {
        TClParagraph* p = Paragraph(i);
        // The range may also span paragraphs that are up to date; they keep their lines.
        if (!p->Stale()) continue;
        Wrap(p, Rule);
        // The numbers after a paragraph that gained or lost lines move.
        if (i + 1 < n && Paragraph(i + 1)->FirstLine != p->FirstLine + p->LineCount())
            FNumberFrom = std::min(FNumberFrom, i + 1);
    }
    FStaleFirst = INT32_MAX;
    FStaleLast = -1;
    if (FNumberFrom < n) {
        int32_t line = 0;
        // Paragraphs before FNumberFrom have correct numbers, so counting goes on from the one
        // before it. With 2, 1 and 3 lines and FNumberFrom 1 the numbers become 2 and 3.
        if (FNumberFrom > 0) {
            const TClParagraph* prev = Paragraph(FNumberFrom - 1);
            line = prev->FirstLine + prev->LineCount();
        }
        for (int32_t i = std::max(FNumberFrom, 0); i < n; ++i) {
            TClParagraph* p = Paragraph(i);
            p->FirstLine = line;
            line += p->LineCount();
        }
    }
    FNumberFrom = INT32_MAX;
    if (Rule.Wrap && Rule.RightToLeft)
        RebuildRTLBreaks();
    else if (FRTLBreaks->GetCount() > 0)
        FRTLBreaks->Clear();
    const int32_t lines = LaidOutLineCount();
    return std::exchange(FLaidOutLines, lines) != lines;
}

void TClEditStrings::Wrap(TClParagraph* P, const TClWrapRule& Rule) {
    const WideString& text = P->GetTextStr();
    const int32_t n = P->TextLength();
    if (!Rule.Wrap || !Rule.Fit || n == 0) {
        // This also clears the stale marks, without which the paragraph would be wrapped again at
        // each layout that covers it.
        P->SetStarts({0});
        return;
    }
    // Lines before the stale text keep their starts: a line's cut depends on the text from its start
    // to the first character that no longer fits, which lies no further than two lines on. Past the
    // stale text, a new break that meets an old one (one that moved with the text, not one that stood
    // where the text changed) gives the old breaks from there on. Right-to-left content fits from the
    // last CR of the rest, so it is wrapped whole.
    const std::vector<int32_t>& old = P->Starts();
    const bool resync = !P->Rewrapping() && !Rule.RightToLeft;
    std::vector<int32_t> starts{0};
    size_t j = old.size();
    if (resync) {
        // Lines up to k keep their starts. With starts {0, 10, 20, 30} and stale text from 35,
        // LineOf gives 3 and k is 1, so 0 and 10 stay and wrapping resumes at 10.
        const int32_t k = std::max(P->LineOf(std::min(P->StaleFrom(), n), true) - 2, 0);
        starts.assign(old.begin(), old.begin() + k + 1);
        j = static_cast<size_t>(k) + 1;
    }
    const int32_t staleTo = P->StaleTo();
    int32_t s = starts.back();
    while (s < n) {
        const int32_t fit = Rule.Fit(text, s);
        if (fit >= n - s) break;
        // At least one unit is cut even when nothing fits, so the loop always moves on.
        s += CutLength(text, s, fit, true);
        // A last pair too wide for the line is still taken whole, which can bring the cut to the
        // end of the text. No empty line may start there.
        if (s >= n) break;
        starts.push_back(s);
        if (!resync) continue;
        while (j < old.size() && old[j] < s)
            ++j;
        // With old starts {0, 10, 21, 31} and stale text up to 12, a new break at 10 proves
        // nothing, but one at 21 does, and 31 is taken over unmeasured.
        if (j < old.size() && old[j] == s && s > staleTo) {
            starts.insert(starts.end(), old.begin() + static_cast<std::ptrdiff_t>(j) + 1, old.end());
            break;
        }
    }
    // old refers to the paragraph's own starts, so it must not be used after this call replaces
    // them.
    P->SetStarts(std::move(starts));
}

int32_t TClEditStrings::CutLength(const WideString& Text, int32_t From, int32_t Fit, bool WrapWords) const {
    const std::u16string_view t = std::u16string_view(Text).substr(static_cast<size_t>(From));
    const size_t length = t.size();
    if (length == 0) return 0;
    size_t f = static_cast<size_t>(std::max(Fit, 0));
    // A Fit that reaches the end is pulled back to one unit less, so that a cut in longer text
    // leaves something for the next line.
    if (f >= length) f = length - 1;
    // A CR before the fit point ends the line after it; without word wrap the first CR does.
    const size_t p = FirstCR(t, WrapWords ? f : length);
    size_t c = p;
    if ((p == 0 || f < p) && WrapWords) {
        // In "ab cd ef" with four units fitting, the search goes back to 3 and the line is "ab "
        // with its blank. "abcdef" has no blank and is cut at 4. A blank in first place does not
        // count, as it would leave a line of that blank alone.
        c = f;
        // Cut after the last blank that fits; a word wider than the line is cut where it stops fitting.
        while (c > 1 && !IsBlank(t[c - 1]))
            --c;
        if (c <= 1) c = f;
    }
    return static_cast<int32_t>(WholeCut(t, c));
}

// Takes one line off the front of T; Line followed by Rest is T again, with a CR at the cut
// staying on Line.
TClEditStrings::TCut TClEditStrings::CutString(const WideString& T, int32_t Fit) const {
    TCut r;
    if (T.empty()) return r;
    const bool wrapWords = FEdit == nullptr || FEdit->GetWordWrap();
    const size_t c = static_cast<size_t>(CutLength(T, 0, Fit, wrapWords));
    r.Line = T.substr(0, c);
    r.Rest = T.substr(c);
    // Right-to-left content wraps in text order too (the lines still make the paragraph's text); a break
    // at a CR is not recorded as a wrap.
    r.NotRecorded = !r.Line.empty() && r.Line.back() == u'\r';
    return r;
}

void TClEditStrings::RebuildRTLBreaks() {
    FRTLBreaks->Clear();
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        const TClParagraph* p = Paragraph(i);
        // A paragraph's last line is left out, since it ends with the paragraph and not at a wrap.
        // Three lines numbered from 3 give "3" and "4", unless one of them ends in a CR. GetReText
        // looks the numbers up as text.
        for (int32_t k = 0; k + 1 < p->LineCount(); ++k) {
            const std::u16string_view line = p->Line(k);
            if (line.empty() || line.back() != u'\r')
                FRTLBreaks->Add(AnsiString(std::to_string(p->FirstLine + k)));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Checks

void TClEditStrings::CheckInvariants() const {
    // Pending layout work is done first, so a paragraph that is still stale afterwards is a real
    // failure. The first broken rule throws.
    Settle();
    auto fail = [](const std::string& What, int32_t Index) {
        throw EClEditorError(AnsiString(What + " (paragraph " + std::to_string(Index) + ")"));
    };
    const bool multiline = FEdit == nullptr || FEdit->GetMultiline();
    const int32_t n = ParagraphCount();
    if (!multiline && n > 1) fail("single-line edit with several paragraphs", n);
    int32_t line = 0, longest = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TClParagraph* p = Paragraph(i);
        const WideString& text = p->GetTextStr();
        if (p->Stale()) fail("lines not laid out", i);
        if (p->LineCount() < 1) fail("paragraph without display lines", i);
        // The running count repeats the numbering of LayOut independently, so a renumbering
        // started too late shows up here.
        if (p->FirstLine != line) fail("wrong first line number", i);
        line += p->LineCount();
        longest = std::max(longest, p->TextLength());
        if (multiline && std::any_of(text.begin(), text.end(), IsBreak))
            fail("line break inside a paragraph", i);
        if (p->LineStart(0) != 0) fail("first line not at the paragraph's start", i);
        for (int32_t k = 1; k < p->LineCount(); ++k) {
            const int32_t s = p->LineStart(k);
            // Every line of a wrapped paragraph holds text: starts rise and stay inside the text.
            if (s <= p->LineStart(k - 1) || s >= p->TextLength())
                fail("empty display line in a wrapped paragraph", i);
            // A pair is never parted; a lone high surrogate (from pasted bytes) may end a line.
            if (InsidePair(text, static_cast<size_t>(s))) fail("surrogate pair cut", i);
        }
    }
    if (n > 0 && FLongestIndex >= n) fail("longest paragraph index outside the text", FLongestIndex);
    // The horizontal scroll range is that of the longest paragraph.
    if (FLongestLength != longest) fail("longest paragraph length wrong", FLongestIndex);
    // Without any text the longest index has no meaning, so it is checked only when some paragraph
    // has characters.
    if (longest > 0 && Paragraph(FLongestIndex)->TextLength() != longest)
        fail("longest paragraph text wrong", FLongestIndex);
}
