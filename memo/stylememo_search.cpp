// Kelvor styled-text memo: searching the text. Each paragraph is searched on its own, so a match never
// spans a paragraph break; style codes are ordinary bytes for the search.
#include "memo/stylememo.h"

#include <cstring>
#include <string_view>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The next occurrence of What in Text at or after From (npos when none); with Whole, only one that
// stands between separators (or the ends of Text).
size_t NextMatch(std::string_view Text, std::string_view What, size_t From, bool Whole,
                 const TpmCharSet& Separators) {
    auto sep = [&](char C) { return Separators.Contains(static_cast<uint8_t>(C)); };
    while (From <= Text.size()) {
        const size_t at = Text.find(What, From);
        if (at == std::string_view::npos) return at;
        const size_t end = at + What.size();
        if (!Whole || ((at == 0 || sep(Text[at - 1])) && (end == Text.size() || sep(Text[end])))) return at;
        From = at + 1;
    }
    return std::string_view::npos;
}

} // namespace

bool Stylememo::FindTextP(TStyleMemo* Memo, const AnsiString& Text, bool Forward, bool MatchCase,
                          bool WholeWords, bool FromEnd) {
    if (Memo == nullptr) return false;
    // The text as a terminated string: it ends at its first NUL.
    AnsiString what(Text.c_str());
    if (what.empty()) return false;
    if (!MatchCase) UpperCaseText(Memo->GetUpperCaseType(), what.data(), static_cast<int32_t>(what.size()));
    const TParagraphsList* store = Memo->GetParagraphs();
    const int32_t count = store->GetCount();
    const TpmCharSet& seps = Memo->GetDelimiters();
    TStyleNavigator* caret = Memo->GetCaretNav();
    int32_t par;
    int32_t offset;
    if (FromEnd) {
        par = Forward ? 0 : count - 1;
        offset = Forward ? 0 : GetParLength(store->getParPointers(par));
    } else {
        par = caret->GetParNb();
        offset = std::min(caret->GetOffset(), GetParLength(store->getParPointers(par)));
    }
    // The paragraph's characters as the comparison sees them.
    auto textOf = [&](int32_t P) {
        const ParInfo* info = store->getParPointers(P);
        const int32_t len = GetParLength(info);
        const char* t = len == 0 ? "" : MatchCase ? info->ParText : Memo->GetUpText(info, P, 0, len);
        return std::string_view(t, static_cast<size_t>(len));
    };
    const std::string_view w(what);
    if (Forward) {
        for (int32_t p = par; p < count; ++p) {
            const std::string_view t = textOf(p);
            const size_t at = NextMatch(t, w, p == par ? static_cast<size_t>(offset) : 0, WholeWords, seps);
            if (at == std::string_view::npos) continue;
            const int32_t start = store->getParPointers(p)->StartPos + static_cast<int32_t>(at);
            Memo->setSelStart(start + static_cast<int32_t>(w.size()));
            Memo->setSelLength(-static_cast<int32_t>(w.size()));
            return true;
        }
        return false;
    }
    for (int32_t p = par; p >= 0; --p) {
        const std::string_view t = textOf(p);
        // The last match that starts before the limit (none in the start paragraph at its offset 0).
        const size_t limit = p == par ? static_cast<size_t>(offset) : t.size() + 1;
        size_t last = std::string_view::npos;
        for (size_t at = NextMatch(t, w, 0, WholeWords, seps); at != std::string_view::npos && at < limit;
             at = NextMatch(t, w, at + 1, WholeWords, seps))
            last = at;
        if (last == std::string_view::npos) continue;
        Memo->setSelStart(store->getParPointers(p)->StartPos + static_cast<int32_t>(last));
        Memo->setSelLength(static_cast<int32_t>(w.size()));
        return true;
    }
    return false;
}

bool TStyleMemo::FindTxt(const AnsiString& Text, bool Forward, bool MatchCase, bool WholeWords,
                         bool FromEnd) {
    return FindTextP(this, Text, Forward, MatchCase, WholeWords, FromEnd);
}
