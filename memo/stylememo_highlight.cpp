// Kelvor styled-text memo: applying the keyword and start/stop rules. The rules work paragraph by
// paragraph, in text order: a paragraph's runs are made again from the run in force at its start (its
// start run), first by the start/stop keys, then by the keywords (which are not looked for inside a run
// with a context). When the run in force at a paragraph's end changes, the next paragraph gets it as its
// start run and is parsed again, so the change flows on through the text as far as it reaches: at once
// up to the screen's bottom, further on as the memo formats.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Nesting levels of runs: 0 to 15.
constexpr int32_t MaxRunLevel = 15;
// What stands in the matching copies for characters that keywords must not be found in.
constexpr char MaskChar = 5;

bool IsActive(const DynInfoRec& R) {
    return (R.Attr & pmDynActive) != 0;
}

bool HasLevel(const DynInfoRec& R) {
    return (R.Attr & (pmDynActive | pmDynHasLevel)) == (pmDynActive | pmDynHasLevel) &&
           R.Level <= MaxRunLevel;
}

// A run that a start/stop key opened (its level's stack entry is the key's index - 32768).
bool IsStartStopRun(const DynInfoRec& R) {
    return HasLevel(R) && R.KeyStack[R.Level] < 0;
}

// Whether text parsed after A would be parsed the same after B.
bool SameParseState(const DynInfoRec& A, const DynInfoRec& B) {
    const uint8_t flags = pmDynActive | pmDynHasLevel;
    if ((A.Attr & flags) != (B.Attr & flags)) return false;
    if (!IsActive(A)) return true;
    if (A.Level != B.Level || A.ContextNo != B.ContextNo) return false;
    const int32_t top = std::min<int32_t>(A.Level, MaxRunLevel);
    for (int32_t i = 0; i <= top; ++i)
        if (A.KeyStack[i] != B.KeyStack[i]) return false;
    return true;
}

bool SameRuns(const TDynInfoArray& A, const TDynInfoArray& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::memcmp(&A[i], &B[i], sizeof(DynInfoRec)) != 0) return false;
    return true;
}

// A run of a rule opened inside Enclosing: one level deeper, its stack continuing the enclosing one.
DynInfoRec RuleRun(const DynInfoRec& Enclosing, TFontStyles Style, TColor Backgnd, TColor Foregnd,
                   int32_t Context, TCursor Cursor, int16_t StackEntry) {
    DynInfoRec r;
    const int32_t level = DynToLevel(Enclosing) + 1;
    r.Attr = static_cast<uint8_t>((Style.ToBits() & 0x0F) | pmDynActive | pmDynHasLevel);
    r.Level = static_cast<uint8_t>(level);
    r.CollapseLevel = static_cast<uint8_t>(DynToCollapseLevel(Enclosing));
    r.Backgnd = Backgnd;
    r.Foregnd = Foregnd;
    r.ContextNo = Context;
    r.RunCursor = Cursor;
    if (level > 0) std::copy(Enclosing.KeyStack, Enclosing.KeyStack + level, r.KeyStack);
    r.KeyStack[level] = StackEntry;
    return r;
}

DynInfoRec KeyRun(const StartStopInfo& K, int32_t Index, const DynInfoRec& Enclosing, uint16_t StartLen) {
    DynInfoRec r = RuleRun(Enclosing, K.Style, K.Backgnd, K.Foregnd, K.Context, K.Cursor,
                           static_cast<int16_t>(Index - 32768));
    r.StartLen = StartLen;
    r.StopLen = K.StopLen;
    return r;
}

// Each display line of P knows the first run at or after its start (after P's runs were made again).
void RunIndexesOfLines(ParInfo* P) {
    if (!HasState(P, pmpHasExtra)) return;
    ParExtraInfo* x = P->LenOrExtra.Extra;
    x->FirstLineInfo.StartDyn = RunAtOrAfter(P, x->FirstLineInfo.Start);
    for (LineInfo& l : x->MoreLines)
        l.StartDyn = RunAtOrAfter(P, l.Start);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The text of the paragraph being parsed

void TStyleMemo::PrepareScan(int32_t Par) {
    const ParInfo* p = FParagraphs->getParPointers(Par);
    FScan.Par = Par;
    FScan.Len = GetParLength(p);
    FScan.Raw.assign(p->ParText != nullptr ? p->ParText : "", static_cast<size_t>(FScan.Len));
    const bool upper =
        ((FObjects.StartStopKeys->GetFlags() & kfAllMatchCase) == 0 &&
         FObjects.StartStopKeys->GetCount() > 0) ||
        ((FObjects.Keywords->GetFlags() & kfAllMatchCase) == 0 && FObjects.Keywords->GetCount() > 0);
    FScan.Up = FScan.Raw;
    if (upper) UpperCaseText(FParts.Options().Settings.UpperCaseType, FScan.Up.data(), FScan.Len);
}

bool TStyleMemo::SeparatorAt(int32_t Offset) const {
    return Offset < 0 || Offset >= FScan.Len ||
           FParts.Options().Settings.Delimiters.Contains(
               static_cast<uint8_t>(FScan.Raw[static_cast<size_t>(Offset)]));
}

bool TStyleMemo::KeyMatchAt(int32_t At, const char* Compare, int32_t Len, bool Exact, bool FirstSep,
                            bool LastSep) const {
    if (Len <= 0 || At < 0 || At + Len > FScan.Len) return false;
    const std::string& text = Exact ? FScan.Raw : FScan.Up;
    return std::memcmp(text.data() + At, Compare, static_cast<size_t>(Len)) == 0 &&
           (!FirstSep || SeparatorAt(At - 1)) && (!LastSep || SeparatorAt(At + Len));
}

int32_t TStyleMemo::FindStopIn(int32_t From, int32_t To, int32_t KeyIndex) const {
    const StartStopInfo& k = FObjects.StartStopKeys->GetKey(KeyIndex);
    if (k.StopLen == 0) return -1;
    const bool exact = k.Options.Contains(woMatchCase);
    const std::string_view text(exact ? FScan.Raw : FScan.Up);
    const std::string_view stop(k.StopCompare, k.StopLen);
    for (size_t at = text.find(stop, static_cast<size_t>(std::max(From, 0)));
         at != std::string_view::npos && static_cast<int32_t>(at) + k.StopLen <= To;
         at = text.find(stop, at + 1))
        if (KeyMatchAt(static_cast<int32_t>(at), k.StopCompare, k.StopLen, exact, k.StopFirstSep,
                       k.StopLastSep))
            return static_cast<int32_t>(at);
    return -1;
}

int32_t TStyleMemo::FindStartIn(int32_t From, int32_t To, int32_t& KeyIndex) const {
    const int32_t count = FObjects.StartStopKeys->GetCount();
    // The first characters the keys can start with, in the copy each key is compared with.
    bool raw[256] = {};
    bool up[256] = {};
    for (int32_t i = 0; i < count; ++i) {
        const StartStopInfo& k = FObjects.StartStopKeys->GetKey(i);
        if (k.StartLen == 0) continue;
        (k.Options.Contains(woMatchCase) ? raw : up)[static_cast<uint8_t>(k.StartCompare[0])] = true;
    }
    for (int32_t at = std::max(From, 0); at < To; ++at) {
        if (!raw[static_cast<uint8_t>(FScan.Raw[static_cast<size_t>(at)])] &&
            !up[static_cast<uint8_t>(FScan.Up[static_cast<size_t>(at)])])
            continue;
        // At one place the keys are tried in the list's order.
        for (int32_t i = 0; i < count; ++i) {
            const StartStopInfo& k = FObjects.StartStopKeys->GetKey(i);
            if (at + k.StartLen <= To &&
                KeyMatchAt(at, k.StartCompare, k.StartLen, k.Options.Contains(woMatchCase), k.StartFirstSep,
                           k.StartLastSep)) {
                KeyIndex = i;
                return at;
            }
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Start/stop keys

DynInfoRec TStyleMemo::LevelBelow(const DynInfoRec& Run) const {
    // The run that a start/stop run of Run's level was opened in, made again from the keys on the stack.
    if (!HasLevel(Run) || Run.Level == 0) return *DefaultDyn();
    const int32_t below = Run.Level - 1;
    const int32_t index = Run.KeyStack[below] + 32768;
    if (Run.KeyStack[below] >= 0 || index >= FObjects.StartStopKeys->GetCount()) return *DefaultDyn();
    DynInfoRec outer = Run;
    outer.Level = static_cast<uint8_t>(below);
    const StartStopInfo& k = FObjects.StartStopKeys->GetKey(index);
    return KeyRun(k, index, LevelBelow(outer), k.StartLen);
}

DynInfoRec TStyleMemo::AfterStop(const DynInfoRec& Run) const {
    const int32_t index = Run.KeyStack[Run.Level] + 32768;
    const int32_t count = FObjects.StartStopKeys->GetCount();
    const DynInfoRec below = LevelBelow(Run);
    if (index < 0 || index >= count) return below;
    // A later key with the same start goes on where this one stopped (chained alternatives).
    const StartStopInfo& k = FObjects.StartStopKeys->GetKey(index);
    const int32_t root = k.SameStart >= 0 ? k.SameStart : index;
    for (int32_t j = index + 1; j < count; ++j) {
        const StartStopInfo& next = FObjects.StartStopKeys->GetKey(j);
        if (next.SameStart == root) return KeyRun(next, j, below, Run.StartLen);
    }
    return below;
}

bool Stylememo::FindStart(TStyleNavigator* From, TStyleNavigator* To) {
    auto* memo = dynamic_cast<TStyleMemo*>(From->GetMemo());
    return memo != nullptr && memo->FindStartP(From, To);
}

bool Stylememo::FindStop(TStyleNavigator* From, TStyleNavigator* To) {
    auto* memo = dynamic_cast<TStyleMemo*>(From->GetMemo());
    return memo != nullptr && memo->FindStopP(From, To);
}

DynInfoRec TStyleMemo::PrepareKeyScan(TStyleNavigator* From, TStyleNavigator* To, int32_t& ToOffset) {
    const int32_t par = From->GetParNb();
    if (FScan.Par != par) PrepareScan(par);
    ToOffset = To->GetParNb() == par ? To->GetOffset() : FScan.Len;
    TStyleNavigator& probe = *FScan.Navs[2];
    probe.Assign(From);
    probe.RightOfDyn();
    return probe.GetDynInfo();
}

bool TStyleMemo::FindStartP(TStyleNavigator* From, TStyleNavigator* To) {
    int32_t to = 0;
    const DynInfoRec inForce = PrepareKeyScan(From, To, to);
    const int32_t par = From->GetParNb();
    TStyleNavigator& probe = *FScan.Navs[2];
    if (FParts.Options().Settings.ApplyStartStopKeys && FObjects.StartStopKeys->GetCount() > 0 &&
        DynToLevel(inForce) < MaxRunLevel) {
        FObjects.StartStopKeys->Prepare(FParts.Options().Settings.Delimiters);
        int32_t key = -1;
        const int32_t at = FindStartIn(From->GetOffset(), to, key);
        if (at >= 0) {
            const StartStopInfo& k = FObjects.StartStopKeys->GetKey(key);
            probe.SetParPos(par, at);
            probe.RightOfDyn();
            probe.AddDyn(
                KeyRun(k, key, inForce, static_cast<uint16_t>(k.StartLen + (k.StartLastSep ? 1 : 0))));
            To->SetParPos(par, at + k.StartLen);
            return true;
        }
    }
    return FObjects.Highlighter != nullptr &&
           FObjects.Highlighter->FindStart(From, To, FObjects.StartStopKeys->GetCount());
}

bool TStyleMemo::FindStopP(TStyleNavigator* From, TStyleNavigator* To) {
    int32_t to = 0;
    const DynInfoRec inForce = PrepareKeyScan(From, To, to);
    const int32_t par = From->GetParNb();
    TStyleNavigator& probe = *FScan.Navs[2];
    if (!IsStartStopRun(inForce))
        return IsActive(inForce) && FObjects.Highlighter != nullptr &&
               FObjects.Highlighter->FindStop(From, To, FObjects.StartStopKeys->GetCount());
    const int32_t index = inForce.KeyStack[inForce.Level] + 32768;
    int32_t end = -1;
    if (index >= FObjects.StartStopKeys->GetCount()) {
        // The key is gone from the list: the run ends where it stands.
        end = From->GetOffset();
    } else {
        FObjects.StartStopKeys->Prepare(FParts.Options().Settings.Delimiters);
        const int32_t at = FindStopIn(From->GetOffset(), to, index);
        if (at >= 0) end = at + FObjects.StartStopKeys->GetKey(index).StopLen;
    }
    if (end < 0) return false;
    if (end < FScan.Len) {
        probe.SetParPos(par, end);
        probe.RightOfDyn();
        probe.AddDyn(AfterStop(inForce));
    }
    To->SetParPos(par, end);
    return true;
}

DynInfoRec TStyleMemo::ScanStartStop(int32_t Par) {
    TStyleNavigator* from = FScan.Navs[0].get();
    TStyleNavigator* to = FScan.Navs[1].get();
    int32_t pos = 0;
    int32_t stalls = 0;
    bool closedAtEnd = false;
    DynInfoRec state;
    for (;;) {
        from->SetParPos(Par, pos);
        to->SetParPos(Par, FScan.Len);
        from->RightOfDyn();
        const DynInfoRec inForce = from->GetDynInfo();
        const bool inRun = IsStartStopRun(inForce) || (IsActive(inForce) && FObjects.Highlighter != nullptr);
        if (!(inRun ? FindStopP(from, to) : FindStartP(from, to))) break;
        const int32_t next = to->GetParNb() == Par ? to->GetOffset() : FScan.Len;
        if (inRun && next >= FScan.Len) {
            // The run closes at the paragraph's end: no run follows it there.
            closedAtEnd = IsStartStopRun(inForce);
            if (closedAtEnd) state = AfterStop(inForce);
            break;
        }
        // A rule that makes no progress twice in a row ends the scan.
        if (next <= pos) {
            if (next < pos || ++stalls > 1) break;
        } else {
            stalls = 0;
        }
        pos = next;
        if (pos >= FScan.Len) break;
    }
    if (!closedAtEnd) {
        from->SetParPos(Par, FScan.Len);
        from->RightOfDyn();
        state = from->GetDynInfo();
    }
    // A run that ends with its paragraph: the next one starts in the state the run was opened in.
    if (IsStartStopRun(state)) {
        const int32_t index = state.KeyStack[state.Level] + 32768;
        if (index >= 0 && index < FObjects.StartStopKeys->GetCount() &&
            FObjects.StartStopKeys->GetKey(index).KeyOptions.Contains(ssoParStop))
            state = AfterStop(state);
    }
    return state;
}

// ---------------------------------------------------------------------------------------------------
// Keywords

void Stylememo::SetDynStyleP(TParagraphsList* Store, TStyleNavigator* From, TStyleNavigator* To,
                             const DynInfoRec& Run, bool Active, bool ExtendMods) {
    if (From->GetPos() > To->GetPos()) std::swap(From, To);
    TStyleMemoModel* memo = From->GetMemo();
    const int32_t fromPar = From->GetParNb();
    const int32_t toPar = To->GetParNb();
    const int32_t fromOff = From->GetOffset();
    const int32_t toOff = To->GetOffset();
    if (ExtendMods) Store->ExtendMods(fromPar, 0, toPar);
    TStyleNavigator w;
    w.SetMemo(memo);
    w.SetParPos(fromPar, fromOff);
    w.RightOfDyn();
    const DynInfoRec inForce = w.GetDynInfo();
    DynInfoRec run = Run;
    if (Active) {
        run.Attr |= pmDynActive;
    } else {
        run = *DefaultDyn();
    }
    run.CollapseLevel = static_cast<uint8_t>(DynToCollapseLevel(inForce) +
                                             (Active && (Run.CollapseState & Bit(pmdCollapsible)) ? 1 : 0));
    run.CollapseState = static_cast<dInfoCollpsStates>(run.CollapseState & ~Bit(pmdCollapsed));
    // The runs inside the range and at its end go; the last of them (or the one in force at the start) is
    // what the text after the range showed, and it is put back at the end.
    DynInfoRec remembered = inForce;
    for (int32_t par = fromPar; par <= toPar; ++par) {
        ParInfo* p = Store->getParPointers(par);
        ExcludeState(p, pmpFormatted);
        if (!HasState(p, pmpHasExtra)) continue;
        TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
        const int32_t lo = par == fromPar ? fromOff : -1;
        const int32_t hi = par == toPar ? toOff : INT32_MAX;
        auto first = std::find_if(d.begin(), d.end(), [&](const DynInfoRec& R) { return R.RunPos > lo; });
        auto last = std::find_if(first, d.end(), [&](const DynInfoRec& R) { return R.RunPos > hi; });
        if (first != last) {
            remembered = *(last - 1);
            d.erase(first, last);
        }
    }
    if (Active || IsActive(inForce)) {
        w.SetParPos(fromPar, fromOff);
        w.RightOfDyn();
        w.AddDyn(run);
    }
    for (int32_t par = fromPar + 1; par <= toPar; ++par)
        SetStartDynAttrib(Store->getParPointers(par), Active ? &run : nullptr, true);
    // The text after the range keeps its look (a range that ends with its paragraph hands over through
    // the next paragraph's start run).
    const int32_t toLen = GetParLength(Store->getParPointers(toPar));
    if (toOff < toLen && (Active || IsActive(remembered))) {
        w.SetParPos(toPar, toOff);
        w.RightOfDyn();
        w.AddDyn(remembered);
    }
    TStyleNavigator::InvalidateNavs(memo->GetNavigators(), Store->getParPointers(fromPar)->StartPos, toPar);
}

void TStyleMemo::ApplyKeywordsToPar(int32_t Par) {
    TStyleNavigator* from = FScan.Navs[0].get();
    TStyleNavigator* to = FScan.Navs[1].get();
    const int32_t count = FObjects.Keywords->GetCount();
    if (FObjects.Highlighter != nullptr) {
        from->SetParPos(Par, 0);
        to->SetParPos(Par, GetParLength(FParagraphs->getParPointers(Par)));
        FObjects.Highlighter->ApplyKeywordsList(from, to, count);
    }
    if (!FParts.Options().Settings.ApplyKeyWords || count == 0) return;
    if (FScan.Par != Par) PrepareScan(Par);
    ParInfo* p = FParagraphs->getParPointers(Par);
    // Keywords are not looked for inside a run with a context: its characters are masked.
    {
        const TDynInfoArray& d = GetDynArray(p);
        const DynInfoRec* inForce = GetStartDynAttrib(p);
        int32_t at = 0;
        for (size_t i = 0; i <= d.size(); ++i) {
            const int32_t end = i < d.size() ? std::min(d[i].RunPos, FScan.Len) : FScan.Len;
            if (DynToContext(*inForce) != 0)
                for (int32_t c = at; c < end; ++c)
                    FScan.Raw[static_cast<size_t>(c)] = FScan.Up[static_cast<size_t>(c)] = MaskChar;
            if (i < d.size()) inForce = &d[i];
            at = std::max(at, end);
        }
    }
    // Each keyword in the list's order; what it matched is masked for the ones after it.
    struct TMatch {
        int32_t At;
        int32_t Key;
    };
    std::vector<TMatch> matches;
    const std::string original(p->ParText != nullptr ? p->ParText : "", static_cast<size_t>(FScan.Len));
    auto sep = [&](int32_t O) {
        return O < 0 || O >= FScan.Len ||
               FParts.Options().Settings.Delimiters.Contains(
                   static_cast<uint8_t>(original[static_cast<size_t>(O)]));
    };
    const std::vector<TKeyInfoLen>& keys = FObjects.Keywords->getKeyList();
    for (int32_t k = 0; k < count; ++k) {
        const TKeyInfoLen& key = keys[static_cast<size_t>(k)];
        if (key.Info.Context == 0 || key.Len == 0 || key.Len > FScan.Len) continue;
        const bool exact = key.Info.Options.Contains(woMatchCase);
        const bool whole = key.Info.Options.Contains(woWholeWordsOnly);
        const std::string_view word(key.Compare);
        size_t from0 = 0;
        for (;;) {
            const std::string_view text(exact ? FScan.Raw : FScan.Up);
            const size_t at = text.find(word, from0);
            if (at == std::string_view::npos) break;
            const auto a = static_cast<int32_t>(at);
            if (whole && !(sep(a - 1) && sep(a + key.Len))) {
                from0 = at + 1;
                continue;
            }
            matches.push_back({a, k});
            std::fill_n(FScan.Raw.begin() + a, key.Len, MaskChar);
            std::fill_n(FScan.Up.begin() + a, key.Len, MaskChar);
            from0 = at + static_cast<size_t>(key.Len);
        }
    }
    // The matching copies are spent.
    FScan.Par = -1;
    if (matches.empty()) return;
    std::sort(matches.begin(), matches.end(), [](const TMatch& A, const TMatch& B) { return A.At < B.At; });
    // The paragraph's runs with a run over each match, as SetDynStyleP gives them, made in one pass.
    const TDynInfoArray old = GetDynArray(p);
    TDynInfoArray runs;
    runs.reserve(old.size() + 2 * matches.size());
    DynInfoRec inForce = *GetStartDynAttrib(p);
    size_t j = 0;
    for (const TMatch& m : matches) {
        const TKeyInfoLen& key = keys[static_cast<size_t>(m.Key)];
        const int32_t end = m.At + key.Len;
        while (j < old.size() && old[j].RunPos <= m.At) {
            inForce = old[j];
            runs.push_back(old[j++]);
        }
        if (DynToLevel(inForce) >= MaxRunLevel) continue;
        DynInfoRec run = RuleRun(inForce, key.Info.Style, key.Info.Backgnd, key.Info.Foregnd,
                                 key.Info.Context, key.Info.Cursor, static_cast<int16_t>(m.Key));
        run.StartLen = run.StopLen = static_cast<uint16_t>(std::min(key.Len, int32_t{UINT16_MAX}));
        run.RunPos = m.At;
        runs.push_back(run);
        // The runs the match covers (and one at its end) go; the last of them goes on after it.
        DynInfoRec after = inForce;
        while (j < old.size() && old[j].RunPos <= end)
            after = old[j++];
        if (end < FScan.Len) {
            after.RunPos = end;
            runs.push_back(after);
        }
        inForce = after;
    }
    runs.insert(runs.end(), old.begin() + static_cast<ptrdiff_t>(j), old.end());
    SetParDyns(p, runs);
}

void Stylememo::ApplyKeywordsListP(TStyleNavigator* From, TStyleNavigator* To) {
    auto* memo = dynamic_cast<TStyleMemo*>(From->GetMemo());
    if (memo == nullptr) return;
    if (From->GetPos() > To->GetPos()) std::swap(From, To);
    const int32_t first = From->GetParNb();
    const int32_t last = To->GetParNb();
    TParagraphsList* s = memo->GetParagraphs();
    for (int32_t par = first; par <= last; ++par) {
        memo->ApplyKeywordsToPar(par);
        // The new runs are shown when the paragraphs are formatted again.
        ParInfo* p = s->getParPointers(par);
        ExcludeState(p, pmpFormatted);
        RunIndexesOfLines(p);
    }
    s->UnformattedFirst = std::min(s->UnformattedFirst, first);
    s->UnformattedLast = std::max(s->UnformattedLast, last);
    s->ExtendMods(first, 0, last);
    TStyleNavigator::InvalidateNavs(memo->GetNavigators(), s->getParPointers(first)->StartPos, last);
}

void Stylememo::ApplyStartStopKeyListP(TStyleNavigator* From, TStyleNavigator* To, DynInfoRec& OldEnd) {
    auto* memo = dynamic_cast<TStyleMemo*>(From->GetMemo());
    if (memo == nullptr) return;
    if (From->GetPos() > To->GetPos()) std::swap(From, To);
    const int32_t first = From->GetParNb();
    const int32_t last = To->GetParNb();
    TParagraphsList* s = memo->GetParagraphs();
    // The state the text after the range was parsed with.
    OldEnd = last + 1 < s->GetCount() ? *GetStartDynAttrib(s->getParPointers(last + 1)) : *DefaultDyn();
    for (int32_t par = first; par <= last; ++par)
        memo->HighlightPar(par);
}

// ---------------------------------------------------------------------------------------------------
// One paragraph, and parsing in text order

bool TStyleMemo::StartStopRulesOn() const {
    return (FParts.Options().Settings.ApplyStartStopKeys && FObjects.StartStopKeys->GetCount() > 0) ||
           FObjects.Highlighter != nullptr;
}

bool TStyleMemo::KeywordRulesOn() const {
    return (FParts.Options().Settings.ApplyKeyWords && FObjects.Keywords->GetCount() > 0) ||
           FObjects.Highlighter != nullptr;
}

bool TStyleMemo::KeywordsActive() const {
    return StartStopRulesOn() || KeywordRulesOn();
}

void TStyleMemo::ApplyKeywordsPar(ParInfo*, int32_t ParNb) {
    HighlightPar(ParNb);
}

void TStyleMemo::HighlightPar(int32_t Par) {
    TParagraphsList* s = FParagraphs.get();
    ParInfo* p = s->getParPointers(Par);
    const TDynInfoArray before = GetDynArray(p);
    // The runs of a paragraph are the rules' own: they are made again from its start run.
    SetParDyns(p, TDynInfoArray());
    PrepareScan(Par);
    DynInfoRec end = *GetStartDynAttrib(p);
    if (StartStopRulesOn()) end = ScanStartStop(Par);
    if (KeywordRulesOn()) ApplyKeywordsToPar(Par);
    FScan.Par = -1;
    p = s->getParPointers(Par);
    IncludeState(p, pmpSSDone);
    IncludeState(p, pmpKeywDone);
    RunIndexesOfLines(p);
    if (!SameRuns(before, GetDynArray(p))) {
        // Run widths may differ: the paragraph is formatted again, whole.
        ExcludeState(p, pmpFormatted);
        s->LinesKept = false;
        s->UnformattedFirst = std::min(s->UnformattedFirst, Par);
        s->UnformattedLast = std::max(s->UnformattedLast, Par);
    }
    TStyleNavigator::InvalidateNavs(GetNavigators(), p->StartPos, Par);
    if (!StartStopRulesOn() || Par + 1 >= s->GetCount()) return;
    // The next paragraph starts in the state this one ends in.
    ParInfo* q = s->getParPointers(Par + 1);
    if (SameParseState(end, *GetStartDynAttrib(q))) return;
    DynInfoRec* own = GetStartDynAttrib(p);
    const size_t fields = sizeof(DynInfoRec) - offsetof(DynInfoRec, Attr);
    if (!IsActive(end))
        SetStartDynAttrib(q, nullptr, false);
    else if (own != DefaultDyn() && std::memcmp(&own->Attr, &end.Attr, fields) == 0)
        SetStartDynAttrib(q, own, false); // a paragraph the run passes through shares it
    else
        SetStartDynAttrib(q, &end, true);
    // A paragraph shown in its old look is recorded as modified (its lines are formatted and painted
    // again); one not formatted yet waits for its formatting anyway.
    const bool shown = HasState(q, pmpFormatted);
    ExcludeState(q, pmpSSDone);
    ExcludeState(q, pmpKeywDone);
    ExcludeState(q, pmpFormatted);
    s->UnformattedFirst = std::min(s->UnformattedFirst, Par + 1);
    s->UnformattedLast = std::max(s->UnformattedLast, Par + 1);
    if (shown) s->ExtendMods(Par + 1, 0, Par + 1);
    TStyleNavigator::InvalidateNavs(GetNavigators(), q->StartPos, Par + 1);
}

void TStyleMemo::ParseStartStopNow(int32_t ToPar) {
    TParagraphsList* s = FParagraphs.get();
    ToPar = std::min(ToPar, s->GetCount() - 1);
    if (!KeywordsActive()) {
        for (int32_t i = s->ParsedUpTo + 1; i <= ToPar; ++i)
            IncludeState(s->getParPointers(i), pmpSSDone);
        s->ParsedUpTo = std::max(s->ParsedUpTo, ToPar);
        return;
    }
    for (int32_t i = s->ParsedUpTo + 1; i <= ToPar; ++i)
        if (!HasState(s->getParPointers(i), pmpSSDone)) HighlightPar(i);
    s->ParsedUpTo = std::max(s->ParsedUpTo, ToPar);
}

void TStyleMemo::DoDynParse(int32_t FromPar, int32_t ToPar, bool StartStopOnly) {
    ParseStartStopNow(std::min(ToPar, GetParCount() - 1));
    if (StartStopOnly) return;
    TParagraphsList* s = FParagraphs.get();
    for (int32_t i = std::max(FromPar, s->UnformattedFirst); i <= std::min(ToPar, s->GetCount() - 1); ++i) {
        ParInfo* p = s->getParPointers(i);
        if (HasState(p, pmpKeywDone)) continue;
        if (KeywordsActive())
            HighlightPar(i);
        else
            IncludeState(p, pmpKeywDone);
    }
}
