// The edit's line store: paragraphs of display lines, their numbering, wrapping, and the mapping
// between display positions and text positions.
//
// Line breaks. In a multi-line edit every break (CR LF, a lone CR, a lone LF) ends a paragraph, also
// at the end of a text: "a" LF gives "a" and an empty paragraph, so reading the text back keeps the
// break (as CR LF). A single-line edit keeps breaks as characters of its one line.
#include "controls/standard/cledits.h"

#include "platform/gui/winuser.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Cledits;

namespace {

bool IsBreak(WideChar C) {
    return C == u'\r' || C == u'\n';
}

// S split at its line breaks: one piece more than there are breaks.
std::vector<WideString> SplitAtBreaks(const WideString& S) {
    std::vector<WideString> pieces;
    size_t start = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        if (!IsBreak(S[i])) continue;
        pieces.push_back(S.substr(start, i - start));
        if (S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    pieces.push_back(S.substr(start));
    return pieces;
}

// A cut point that does not part a surrogate pair and leaves at least one character on the line.
size_t WholeCut(const WideString& T, size_t C) {
    if (C < 1) C = 1;
    if (C > T.size()) C = T.size();
    if (InsidePair(T, C)) C = C > 1 ? C - 1 : C + 1;
    return C;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClParagraph

WideString TClParagraph::Get(int32_t Index) const {
    if (Index == 0 && GetCount() == 0) const_cast<TClParagraph*>(this)->Add(WideString());
    return TClWideStringList::Get(Index);
}

void TClParagraph::Put(int32_t Index, const WideString& S) {
    if (Index == 0 && GetCount() == 0) Add(WideString());
    TClWideStringList::Put(Index, S);
}

WideString TClParagraph::GetTextStr() const {
    WideString r;
    r.reserve(static_cast<size_t>(TextLength()));
    for (int32_t i = 0; i < GetCount(); ++i)
        r += TClWideStringList::Get(i);
    return r;
}

int32_t TClParagraph::TextLength() const {
    int32_t n = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        n += static_cast<int32_t>(TClWideStringList::Get(i).size());
    return n;
}

// ---------------------------------------------------------------------------------------------------
// TClParagraphList

TClParagraphList::~TClParagraphList() {
    Clear();
}

void* TClParagraphList::Get(int32_t Index) const {
    if (Index == 0 && GetCount() == 0) const_cast<TClParagraphList*>(this)->Add(new TClParagraph());
    return TClList::Get(Index);
}

void TClParagraphList::Put(int32_t Index, void* Item) {
    TClList::Put(Index, Item);
}

void TClParagraphList::Delete(int32_t Index) {
    auto* p = static_cast<TClParagraph*>(TClList::Get(Index));
    TClList::Delete(Index);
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
        p->Clear();
        p->Add(S);
        ReformatParagraph(Index);
    }
    ReCount(Index);
    Changed();
}

void TClEditStrings::SetTextStr(const WideString& Value) {
    const bool reset = FEdit != nullptr && FEdit->GetResetText();
    if (reset || Value != GetTextStr()) {
        BeginUpdate();
        TScopeFinally end([this] { EndUpdate(); });
        TClWideStringList::Clear();
        FParagraphs->Clear();
        FRTLBreaks->Clear();
        if (FEdit == nullptr || FEdit->GetMultiline()) {
            if (!Value.empty()) {
                const std::vector<WideString> pieces = SplitAtBreaks(Value);
                for (size_t k = 0; k < pieces.size(); ++k) {
                    auto* p = new TClParagraph();
                    FParagraphs->Add(p);
                    p->Add(pieces[k]);
                }
            }
        } else {
            auto* p = new TClParagraph();
            FParagraphs->Add(p);
            p->Add(Value);
        }
        Reformat();
    }
    if (FEdit != nullptr) FEdit->ResetCaret();
}

int32_t TClEditStrings::Add(const WideString& S) {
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
    FLongestText.clear();
    ReCount(0);
    Changed();
}

void TClEditStrings::Delete(int32_t Index) {
    Changing();
    RemoveParagraph(Index);
    ReCount(Index);
    Changed();
}

void TClEditStrings::Exchange(int32_t Index1, int32_t Index2) {
    if (Index1 == Index2) return;
    Changing();
    void* a = FParagraphs->Get(Index1);
    void* b = FParagraphs->Get(Index2);
    FParagraphs->Put(Index1, b);
    FParagraphs->Put(Index2, a);
    if (FLongestIndex == Index1)
        FLongestIndex = Index2;
    else if (FLongestIndex == Index2)
        FLongestIndex = Index1;
    ReCount(std::min(Index1, Index2));
    Changed();
}

void TClEditStrings::Insert(int32_t Index, const WideString& S) {
    Changing();
    if (FEdit == nullptr || FEdit->GetMultiline()) {
        const std::vector<WideString> pieces = SplitAtBreaks(S);
        for (size_t k = 0; k < pieces.size(); ++k)
            InsertParagraph(Index + static_cast<int32_t>(k), pieces[k]);
        ReCount(Index);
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
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t A, int32_t B) { return Compare(this, A, B) < 0; });
    std::vector<void*> paragraphs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        paragraphs[static_cast<size_t>(i)] = FParagraphs->Get(order[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < n; ++i) {
        FParagraphs->Put(i, paragraphs[static_cast<size_t>(i)]);
        if (order[static_cast<size_t>(i)] == FLongestIndex) FLongestIndex = i;
    }
    ReCount(0);
    Changed();
}

void TClEditStrings::Changing() {
    TClWideStringList::Changing();
}

void TClEditStrings::Changed() {
    TClWideStringList::Changed();
    if (GetUpdateCount() != 0) return;
    if (FOnStoreChange) FOnStoreChange(this);
    if (FEdit != nullptr && FEdit->HandleAllocated()) {
        const TRect r = FEdit->GetEditRect();
        Windows::InvalidateRect(FEdit->GetHandle(), &r, false);
    }
}

// ---------------------------------------------------------------------------------------------------
// Display lines

TClParagraph* TClEditStrings::InsertParagraph(int32_t Index, const WideString& Text) {
    auto* p = new TClParagraph();
    FParagraphs->Insert(Index, p);
    p->Add(Text);
    if (FLongestIndex >= Index && FLongestIndex < ParagraphCount() - 1 && FLongestLength > 0) ++FLongestIndex;
    ReformatParagraph(Index);
    return p;
}

void TClEditStrings::RemoveParagraph(int32_t Index) {
    FParagraphs->Delete(Index);
    if (FLongestIndex == Index)
        FindLongest();
    else if (FLongestIndex > Index)
        --FLongestIndex;
}

void TClEditStrings::FindLongest() {
    FLongestLength = 0;
    FLongestIndex = 0;
    FLongestText.clear();
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        const int32_t n = Paragraph(i)->TextLength();
        if (n > FLongestLength) {
            FLongestLength = n;
            FLongestIndex = i;
            FLongestText = Paragraph(i)->GetTextStr();
        }
    }
}

int32_t TClEditStrings::GetParaCount() const {
    const int32_t n = ParagraphCount();
    if (n == 0) return 0;
    const TClParagraph* last = Paragraph(n - 1);
    return last->FirstLine + last->GetCount();
}

WideString TClEditStrings::GetParaString(int32_t Line) const {
    if (ParagraphCount() == 0) return WideString();
    const TClLineLocation loc = IndexToParagraph(Line);
    return Paragraph(loc.Para)->Get(loc.Line);
}

void TClEditStrings::SetParaString(int32_t Line, const WideString& S) {
    if (ParagraphCount() == 0 && Line >= 1)
        throw EClEditorError(Sysutils::Format("List index outbound (%d)", {Line}));
    Changing();
    const TClLineLocation loc = IndexToParagraph(Line);
    Paragraph(loc.Para)->Put(loc.Line, S);
    ReformatParagraph(loc.Para);
    ReCount(loc.Para);
    Changed();
}

TClLineLocation TClEditStrings::IndexToParagraph(int32_t Line) const {
    int32_t lo = 0;
    int32_t hi = ParagraphCount() - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const TClParagraph* p = Paragraph(mid);
        if (Line < p->FirstLine)
            hi = mid - 1;
        else if (Line >= p->FirstLine + std::max(p->GetCount(), 1))
            lo = mid + 1;
        else
            return TClLineLocation{mid, Line - p->FirstLine};
    }
    return TClLineLocation{};
}

TClTextPosition TClEditStrings::CaretToParagraph(int32_t X, int32_t Line) const {
    if (ParagraphCount() == 0) return TClTextPosition{};
    const TClLineLocation loc = IndexToParagraph(Line);
    const TClParagraph* p = Paragraph(loc.Para);
    int32_t offset = X;
    for (int32_t i = 0; i < loc.Line && i < p->GetCount(); ++i)
        offset += static_cast<int32_t>(p->TClWideStringList::Get(i).size());
    offset = std::clamp(offset, 0, p->TextLength());
    return TClTextPosition{offset, loc.Para};
}

TPoint TClEditStrings::CaretFromParagraph(int32_t Para, int32_t Offset) const {
    if (Para < 0 || Para >= ParagraphCount()) return TPoint{0, 0};
    const TClParagraph* p = Paragraph(Para);
    const int32_t lines = p->GetCount();
    int32_t start = 0;
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t length = static_cast<int32_t>(p->TClWideStringList::Get(i).size());
        if (Offset <= start + length || i == lines - 1) return TPoint{Offset - start, p->FirstLine + i};
        start += length;
    }
    return TPoint{Offset, p->FirstLine};
}

void TClEditStrings::ReCount(int32_t From) {
    const int32_t n = ParagraphCount();
    int32_t line = 0;
    if (From > 0 && From <= n) {
        const TClParagraph* prev = Paragraph(From - 1);
        line = prev->FirstLine + prev->GetCount();
    } else {
        From = 0;
    }
    for (int32_t i = From; i < n; ++i) {
        TClParagraph* p = Paragraph(i);
        p->FirstLine = line;
        line += p->GetCount();
    }
    if (FEdit != nullptr) FEdit->SetScrollBarsInfo();
}

// ---------------------------------------------------------------------------------------------------
// Wrapping

void TClEditStrings::Reformat() {
    FLongestLength = 0;
    FLongestIndex = 0;
    FLongestText.clear();
    FRTLBreaks->Clear();
    for (int32_t i = 0; i < ParagraphCount(); ++i)
        ReformatParagraph(i);
    ReCount(0);
}

int32_t TClEditStrings::FitCount(const WideString& T) const {
    if (FTextFit) return FTextFit(T);
    // The width painting and hit testing give the text: the text area less both margins.
    const TRect& r = FEdit->GetEditRect();
    const int32_t width = r.Right - FEdit->GetRightMargin() - r.Left - FEdit->GetLeftMargin();
    const int32_t fit = FEdit->CharsFitRight(width, T, 0);
    if (fit >= static_cast<int32_t>(T.size()) || !FEdit->GetRTLContent()) return fit;
    const size_t cr = T.rfind(u'\r');
    return cr == WideString::npos || cr == 0 ? fit : FEdit->CharsFitRight(width, T, static_cast<int32_t>(cr));
}

void TClEditStrings::ReformatParagraph(int32_t Para) {
    TClParagraph* p = Paragraph(Para);
    WideString t = p->GetTextStr();
    p->Clear();
    const bool wrap = FEdit != nullptr && FEdit->GetWordWrap();
    if (!wrap) {
        p->Add(t);
        const int32_t n = static_cast<int32_t>(t.size());
        if (n > FLongestLength || (Para == FLongestIndex && n == FLongestLength)) {
            FLongestLength = n;
            FLongestIndex = Para;
            FLongestText = std::move(t);
        } else if (Para == FLongestIndex) {
            // The longest paragraph got shorter: another one may be the longest now.
            FindLongest();
        }
        return;
    }
    if (Para == FLongestIndex) FLongestLength = 0;
    // Each line takes at least one character, so a text area narrower than a character still ends.
    while (true) {
        const int32_t fit = FitCount(t);
        if (fit >= static_cast<int32_t>(t.size())) {
            p->Add(t);
            return;
        }
        TCut cut = CutString(t, fit);
        if (FEdit->GetRTLContent() && !cut.NotRecorded)
            FRTLBreaks->Add(AnsiString(std::to_string(p->FirstLine + p->GetCount())));
        p->Add(cut.Line);
        if (cut.Rest.empty()) return;
        t = std::move(cut.Rest);
    }
}

TClEditStrings::TCut TClEditStrings::CutString(const WideString& T, int32_t Fit) const {
    TCut r;
    const size_t length = T.size();
    if (length == 0) return r;
    size_t f = static_cast<size_t>(std::max(Fit, 0));
    if (f >= length) f = length - 1;
    const size_t cr = T.find(u'\r');
    const size_t p = cr == WideString::npos ? 0 : cr + 1; // 1-based position of the first CR
    const bool wrapWords = FEdit == nullptr || FEdit->GetWordWrap();
    size_t c = p;
    if ((p == 0 || f < p) && wrapWords) {
        c = f;
        // Cut after the last blank that fits; a word wider than the line is cut where it stops fitting.
        while (c > 1 && !IsBlank(T[c - 1]))
            --c;
        if (c <= 1) c = f;
    }
    c = WholeCut(T, c);
    r.Line = T.substr(0, c);
    r.Rest = T.substr(c);
    // Right-to-left content wraps in text order too (the lines still make the paragraph's text); a break
    // at a CR is not recorded as a wrap.
    r.NotRecorded = p != 0 && c == p;
    return r;
}

TPoint TClEditStrings::InsertText(TPoint Pos, const WideString& S) {
    Changing();
    if (ParagraphCount() == 0) FParagraphs->Get(0);
    const TClTextPosition at = CaretToParagraph(Pos.X, Pos.Y);
    const WideString t = Paragraph(at.Para)->GetTextStr();
    const bool multiline = FEdit == nullptr || FEdit->GetMultiline();
    const std::vector<WideString> pieces = multiline ? SplitAtBreaks(S) : std::vector<WideString>{S};
    const size_t o = static_cast<size_t>(at.Offset);
    TClTextPosition after{};
    TClParagraph* p = Paragraph(at.Para);
    p->Clear();
    if (pieces.size() == 1) {
        p->Add(t.substr(0, o) + S + t.substr(o));
        after = TClTextPosition{at.Offset + static_cast<int32_t>(S.size()), at.Para};
    } else {
        p->Add(t.substr(0, o) + pieces.front());
        const int32_t last = static_cast<int32_t>(pieces.size()) - 1;
        for (int32_t k = 1; k < last; ++k)
            InsertParagraph(at.Para + k, pieces[static_cast<size_t>(k)]);
        InsertParagraph(at.Para + last, pieces.back() + t.substr(o));
        after = TClTextPosition{static_cast<int32_t>(pieces.back().size()), at.Para + last};
    }
    ReformatParagraph(at.Para);
    ReCount(at.Para);
    const TPoint result = CaretFromParagraph(after.Para, after.Offset);
    Changed();
    return result;
}

TPoint TClEditStrings::DeleteRange(TClTextPosition From, TClTextPosition To) {
    if (ParagraphCount() == 0) return TPoint{0, 0};
    Changing();
    const WideString first = Paragraph(From.Para)->GetTextStr();
    const WideString last = Paragraph(To.Para)->GetTextStr();
    const size_t o1 = static_cast<size_t>(From.Offset);
    const size_t o2 = static_cast<size_t>(To.Offset);
    TClParagraph* p = Paragraph(From.Para);
    p->Clear();
    if (From.Para == To.Para) {
        p->Add(first.substr(0, o1) + (o2 > o1 ? first.substr(o2) : first.substr(o1)));
    } else {
        p->Add(first.substr(0, o1) + last.substr(o2));
        for (int32_t i = To.Para; i > From.Para; --i)
            RemoveParagraph(i);
    }
    ReformatParagraph(From.Para);
    ReCount(From.Para);
    const TPoint result = CaretFromParagraph(From.Para, From.Offset);
    Changed();
    return result;
}

WideString TClEditStrings::GetReText() const {
    WideString r;
    for (int32_t line = GetParaCount() - 1; line >= 0; --line) {
        r += GetParaString(line);
        if (line != 0 && FRTLBreaks->IndexOf(AnsiString(std::to_string(line))) >= 0) r += u'\r';
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Checks

void TClEditStrings::CheckInvariants() const {
    auto fail = [](const std::string& What, int32_t Index) {
        throw EClEditorError(AnsiString(What + " (paragraph " + std::to_string(Index) + ")"));
    };
    const bool multiline = FEdit == nullptr || FEdit->GetMultiline();
    const int32_t n = ParagraphCount();
    if (!multiline && n > 1) fail("single-line edit with several paragraphs", n);
    int32_t line = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TClParagraph* p = Paragraph(i);
        if (p->GetCount() < 1) fail("paragraph without display lines", i);
        if (p->FirstLine != line) fail("wrong first line number", i);
        line += p->GetCount();
        for (int32_t k = 0; k < p->GetCount(); ++k) {
            const WideString s = p->TClWideStringList::Get(k);
            if (multiline && std::any_of(s.begin(), s.end(), IsBreak))
                fail("line break inside a paragraph", i);
            if (s.empty() && p->GetCount() > 1) fail("empty display line in a wrapped paragraph", i);
            // A pair is never parted; a lone high surrogate (from pasted bytes) may end a line.
            if (k + 1 < p->GetCount() && !s.empty() && IsHighSurrogate(s.back())) {
                const WideString next = p->TClWideStringList::Get(k + 1);
                if (!next.empty() && IsLowSurrogate(next.front())) fail("surrogate pair cut", i);
            }
        }
    }
    if (n > 0 && FLongestIndex >= n) fail("longest paragraph index outside the text", FLongestIndex);
    if (FEdit == nullptr || !FEdit->GetWordWrap()) {
        // Without wrapping the horizontal scroll range is that of the longest paragraph.
        int32_t longest = 0;
        for (int32_t i = 0; i < n; ++i)
            longest = std::max(longest, Paragraph(i)->TextLength());
        if (FLongestLength != longest) fail("longest paragraph length wrong", FLongestIndex);
        if (longest > 0 && Paragraph(FLongestIndex)->GetTextStr() != FLongestText)
            fail("longest paragraph text wrong", FLongestIndex);
    }
}
