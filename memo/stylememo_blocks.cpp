// Kelvor styled-text memo: collapsible paragraph blocks and collapsible style runs.
#include "memo/stylememo_internal.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// A paragraph is hidden when a collapsed block of a level open before it covers it, or when the run it
// starts with belongs to a collapsed run block.
bool ComputeHidden(const ParInfo* P, bool WasHidden) {
    // Levels above the start level are opened by the paragraph itself, so a block's head is not
    // hidden by its own mark: with start level 1 and block level 2, only mark 1 is tested.
    int32_t s = pmsGetParBlockStartLevel(P);
    for (int32_t l = 1; l <= s; ++l)
        if (pmsGetParCollapsed(P, l)) return true;
    // Run hiding is only kept here, not started: a visible paragraph whose run is collapsed stays
    // visible, because TStyleNavigator::Collapse is what sets the flag for runs.
    const DynInfoRec* r = GetStartDynAttrib(P);
    return WasHidden && (r->Attr & pmDynActive) && r->CollapseLevel > 0 &&
           (r->CollapseState & Bit(pmdCollapsed));
}

} // namespace

// Renumbers FirstLine over From..To and passes the change in visible lines on to the paragraphs
// after To. OldVisible must be the range's sum from before the change: 5 lines before and 2 now
// give -3. The paragraph before From must already hold a correct FirstLine, since the count
// continues from it.
int32_t TParagraphsList::RecountLines(int32_t From, int32_t To, int32_t OldVisible) {
    if (FCount == 0) return 0;
    From = std::max(From, 0);
    To = std::min(To, FCount - 1);
    if (To < From) return 0;
    int32_t running = 0;
    if (From > 0) {
        const ParInfo* prev = getParPointers(From - 1);
        running = prev->FirstLine + GetVisibleLineCount(prev);
    }
    int32_t vis = 0;
    for (int32_t i = From; i <= To; ++i) {
        ParInfo* p = getParPointers(i);
        p->FirstLine = running;
        int32_t v = GetVisibleLineCount(p);
        running += v;
        vis += v;
    }
    int32_t delta = vis - OldVisible;
    if (delta != 0) {
        UpdateLines(To + 1, delta);
        VisibleLines += delta;
        ModLineDelta += delta;
    }
    return delta;
}

// Recomputes the hidden flags first and the line numbers second, because the visible line counts
// depend on the flags. Callers take OldVisible before they touch any mark or level.
int32_t TParagraphsList::RefreshVisibility(int32_t From, int32_t To, int32_t OldVisible) {
    From = std::max(From, 0);
    To = std::min(To, FCount - 1);
    for (int32_t i = From; i <= To; ++i) {
        ParInfo* p = getParPointers(i);
        if (ComputeHidden(p, HasState(p, pmpHidden)))
            IncludeState(p, pmpHidden);
        else
            ExcludeState(p, pmpHidden);
    }
    return RecountLines(From, To, OldVisible);
}

// Walks back while Level is already open before the paragraph, so it stops on the one that opens
// it: start levels 0, 1, 1 and Level 1 lead from the third to the first. A paragraph outside the
// level is returned unchanged, without an error.
int32_t TParagraphsList::BlockStart(int32_t Par, int32_t Level) const {
    int32_t b = Par;
    while (b > 0 && pmsGetParBlockStartLevel(getParPointers(b)) >= Level)
        --b;
    return b;
}

// Mirror of BlockStart: an end level of at least Level means the block continues after this
// paragraph. The last paragraph ends the walk in any case.
int32_t TParagraphsList::BlockEnd(int32_t Par, int32_t Level) const {
    int32_t e = Par;
    while (e < FCount - 1 && pmsGetParBlockEndLevel(getParPointers(e)) >= Level)
        ++e;
    return e;
}

bool TParagraphsList::CollapseExpandBlock(int32_t Start, int32_t Level, bool Collapse) {
    if (Start < 0 || Start >= FCount || Level < 1) return false;
    const ParInfo* head = getParPointers(Start);
    // Start has to be the head of the block: Level is not yet open before it but is open within
    // it.
    if (pmsGetParBlockStartLevel(head) >= Level || pmsGetParBlockLevel(head) < Level) return false;
    int32_t end = BlockEnd(Start, Level);
    // Counted before the marks change: the head of a collapsed block shows only its first line.
    const int32_t oldVisible = VisibleSum(Start, end);
    bool marked = false;
    // The mark is stored on each paragraph of the block, head included, so ComputeHidden can
    // decide from one paragraph alone.
    for (int32_t i = Start; i <= end; ++i) {
        ParInfo* p = getParPointers(i);
        if (pmsGetParCollapsed(p, Level) != Collapse) {
            pmsSetParCollapsed(p, Level, Collapse);
            marked = true;
        }
    }
    if (!marked) return false;
    ExtendMods(Start, 0, end);
    // The result tells whether the number of visible lines changed, not whether marks did.
    // Collapsing a block inside an already collapsed one stores the marks and still returns false.
    return RefreshVisibility(Start, end, oldVisible) != 0;
}

bool TParagraphsList::CollapseExpandPar(int32_t Par, int32_t FromLevel, int32_t ToLevel, bool Collapse) {
    if (Par < 0 || Par >= FCount) return false;
    int32_t level = pmsGetParBlockLevel(getParPointers(Par));
    // A paragraph in no block has level 0; FromLevel then becomes 1 and ToLevel at most 0, so the
    // loop does not run.
    FromLevel = std::clamp(FromLevel, 1, std::max(level, 1));
    ToLevel = std::min(ToLevel, level);
    bool changed = false;
    for (int32_t l = FromLevel; l <= ToLevel; ++l)
        if (CollapseExpandBlock(BlockStart(Par, l), l, Collapse)) changed = true;
    return changed;
}

// Inserts one new, expanded level around First..Last, which must span at least two paragraphs.
// Depth is checked for the whole range before anything is written, so a refusal leaves no
// half-changed levels.
void TParagraphsList::MakeCollapsibleBlock(int32_t First, int32_t Last) {
    if (First < 0 || Last >= FCount || First >= Last) return;
    for (int32_t i = First; i <= Last; ++i)
        if (pmsGetParBlockLevel(getParPointers(i)) >= 31) return;
    const int32_t outer = pmsGetParBlockStartLevel(getParPointers(First));
    const int32_t oldVisible = VisibleSum(First, Last);
    for (int32_t i = First; i <= Last; ++i) {
        ParInfo* p = getParPointers(i);
        int32_t s = pmsGetParBlockStartLevel(p);
        int32_t l = pmsGetParBlockLevel(p);
        int32_t e = pmsGetParBlockEndLevel(p);
        // First keeps its start level and Last its end level, so the new level opens in one and
        // closes in the other. Three plain paragraphs become (0,1,1), (1,1,1), (1,1,0) as start,
        // block and end levels.
        pmsSetParBlockLevels(p, i == First ? s : s + 1, l + 1, i == Last ? e : e + 1);
        // The new level is inserted below the levels open before the block: deeper marks move up one.
        for (int32_t lv = std::min(l + 1, 33); lv > outer + 1; --lv)
            pmsSetParCollapsed(p, lv, pmsGetParCollapsed(p, lv - 1));
        // The copying above runs from the top down so that no mark is overwritten before it is
        // read. With outer 1 and l 2, mark 2 moves to 3, then mark 2 is cleared for the new level.
        pmsSetParCollapsed(p, outer + 1, false);
    }
    ExtendMods(First, 0, Last);
    RefreshVisibility(First, Last, oldVisible);
}

// Removes the innermost block that Par belongs to; blocks around it keep their marks.
void TParagraphsList::RemoveCollapsibleBlock(int32_t Par) {
    if (Par < 0 || Par >= FCount) return;
    int32_t level = pmsGetParBlockLevel(getParPointers(Par));
    if (level == 0) return;
    int32_t b = BlockStart(Par, level);
    int32_t e = BlockEnd(Par, level);
    const int32_t oldVisible = VisibleSum(b, e);
    for (int32_t i = b; i <= e; ++i) {
        ParInfo* p = getParPointers(i);
        int32_t s = pmsGetParBlockStartLevel(p);
        int32_t l = pmsGetParBlockLevel(p);
        int32_t en = pmsGetParBlockEndLevel(p);
        // The block and the blocks inside it are expanded; the levels above move down one.
        for (int32_t lv = level; lv <= 33; ++lv)
            pmsSetParCollapsed(p, lv, false);
        // Reverses the level change of MakeCollapsibleBlock: (0,1,1), (1,1,1), (1,1,0) return to
        // all zeros.
        pmsSetParBlockLevels(p, i == b ? s : s - 1, l - 1, i == e ? en : en - 1);
    }
    ExtendMods(b, 0, e);
    RefreshVisibility(b, e, oldVisible);
}

// ---------------------------------------------------------------------------------------------------
// Collapsible style runs (navigator side)

namespace {

// Names a run by paragraph and index in that paragraph's run array; a negative Par means there is
// no such run.
struct TRunRef {
    int32_t Par = -1;
    int32_t Idx = -1;
};

const DynInfoRec& RunOf(TParagraphsList* S, const TRunRef& R) {
    return GetDynArray(S->getParPointers(R.Par))[static_cast<size_t>(R.Idx)];
}

// Reaches into Extra without testing for it, so R must name an existing run, such as one returned
// by PrevRun or NextRun.
DynInfoRec& RunOfW(TParagraphsList* S, const TRunRef& R) {
    return S->getParPointers(R.Par)->LenOrExtra.Extra->Dyns[static_cast<size_t>(R.Idx)];
}

// Skips paragraphs without runs. An index of 0 makes the search begin in the paragraphs before
// R.Par, which callers use when no run lies to the left in the current one.
TRunRef PrevRun(TParagraphsList* S, TRunRef R) {
    if (R.Idx > 0) return {R.Par, R.Idx - 1};
    for (int32_t p = R.Par - 1; p >= 0; --p) {
        int32_t n = GetDynCount(S->getParPointers(p));
        if (n > 0) return {p, n - 1};
    }
    return {};
}

TRunRef NextRun(TParagraphsList* S, TRunRef R) {
    if (R.Idx + 1 < GetDynCount(S->getParPointers(R.Par))) return {R.Par, R.Idx + 1};
    for (int32_t p = R.Par + 1; p < S->GetCount(); ++p)
        if (GetDynCount(S->getParPointers(p)) > 0) return {p, 0};
    return {};
}

} // namespace

// Moves the navigator just past the first run of the unbroken stretch of runs at Level or deeper
// that leads to its position. For run levels 0, 1, 2, 1 and Level 1, started at the last, that is
// the second run. On false the navigator has not moved.
bool TStyleNavigator::FindCollapseStart(int32_t Level) {
    TParagraphsList* s = Store();
    TRunRef r{GetParNb(), GetDynNb() - 1};
    if (r.Idx < 0) r = PrevRun(s, {r.Par, 0});
    if (r.Par < 0) return false;
    for (;;) {
        TRunRef prev = PrevRun(s, r);
        if (prev.Par < 0 || DynToCollapseLevel(RunOf(s, prev)) < Level) break;
        r = prev;
    }
    SetParPos(r.Par, RunOf(s, r).RunPos);
    FDynNb = r.Idx;
    RightOfDyn();
    return true;
}

bool TStyleNavigator::Collapse() {
    if (!FMemo->OneLinePerPar()) return false;
    TParagraphsList* s = Store();
    FMemo->DoDynParse(GetParNb(), GetParNb(), true);
    const DynInfoRec* run = GetpDynInfo();
    // The state must be exactly the collapsible bit, so a run that is already collapsed is
    // refused.
    if (!(run->Attr & pmDynActive) || run->CollapseState != Bit(pmdCollapsible)) return false;
    const int32_t b = run->CollapseLevel;
    if (b == 0) return false;
    const int32_t here = FPos;
    if (!FindCollapseStart(b)) return false;
    const int32_t sp = GetParNb();
    const int32_t startIdx = GetDynNb() - 1;
    // The block ends at the next run of a lower collapse level after the navigator, or at the text's end.
    SetPos(here);
    int32_t ep = s->GetCount() - 1;
    {
        TRunRef r{GetParNb(), GetDynNb()};
        // When no run follows in this paragraph, stepping from the index before makes NextRun go
        // on to later paragraphs.
        if (r.Idx >= GetDynCount(GetPar())) r = NextRun(s, {r.Par, r.Idx - 1});
        for (; r.Par >= 0; r = NextRun(s, r)) {
            if (DynToCollapseLevel(RunOf(s, r)) < b) {
                ep = r.Par;
                break;
            }
        }
    }
    {
        TUpdateBracket bracket(FMemo);
        ParInfo* p = s->getParPointers(sp);
        for (int32_t i = std::max(startIdx, 0); i < GetDynCount(p); ++i) {
            DynInfoRec& d = p->LenOrExtra.Extra->Dyns[static_cast<size_t>(i)];
            if (d.CollapseLevel == b) d.CollapseState |= Bit(pmdCollapsed);
        }
        // Counting starts after sp, which stays visible as the line standing for the block, and
        // must precede the hiding below.
        int32_t old = 0;
        for (int32_t q = sp + 1; q <= ep; ++q)
            old += GetVisibleLineCount(s->getParPointers(q));
        for (int32_t q = sp + 1; q <= ep; ++q) {
            ParInfo* pq = s->getParPointers(q);
            if (HasState(pq, pmpHasExtra)) {
                for (DynInfoRec& d : pq->LenOrExtra.Extra->Dyns)
                    if (d.CollapseLevel == b) d.CollapseState |= Bit(pmdCollapsed);
                // The starting run has its own record, and ComputeHidden tests the starting run's
                // state, so it needs the mark too. The default record does not belong to the
                // paragraph and is left alone.
                DynInfoRec* st = pq->LenOrExtra.Extra->StartDyn;
                if (st != DefaultDyn() && st->CollapseLevel == b) st->CollapseState |= Bit(pmdCollapsed);
            }
            IncludeState(pq, pmpHidden);
        }
        if (ep > sp) {
            s->ExtendMods(sp, 0, ep);
            s->RecountLines(sp + 1, ep, old);
        }
    }
    SetPos(here);
    return true;
}

bool TStyleNavigator::ExpandHere() {
    TParagraphsList* s = Store();
    const DynInfoRec* run = GetpDynInfo();
    if (!(run->Attr & pmDynActive) || !(run->CollapseState & Bit(pmdCollapsible)) ||
        !(run->CollapseState & Bit(pmdCollapsed)))
        return false;
    const int32_t a = run->CollapseLevel;
    const int32_t here = FPos;
    if (a == 0 || !FindCollapseStart(a)) return false;
    const int32_t sp = GetParNb();
    TRunRef r{sp, std::max(GetDynNb() - 1, 0)};
    int32_t ep = sp;
    for (; r.Par >= 0; r = NextRun(s, r)) {
        DynInfoRec& d = RunOfW(s, r);
        int32_t lv = DynToCollapseLevel(d);
        if (lv < a && r.Par > sp) {
            ep = r.Par;
            break;
        }
        // Only runs of this very level are opened; deeper collapsed runs keep their state.
        if (lv == a) d.CollapseState &= static_cast<uint8_t>(~Bit(pmdCollapsed));
        ep = r.Par;
    }
    // With no closing run, the block reaches the end of the text, including trailing paragraphs
    // that have no runs.
    if (r.Par < 0) ep = s->GetCount() - 1;
    int32_t old = 0;
    for (int32_t q = sp + 1; q <= ep; ++q)
        old += GetVisibleLineCount(s->getParPointers(q));
    for (int32_t q = sp + 1; q <= ep; ++q) {
        ParInfo* pq = s->getParPointers(q);
        DynInfoRec* st = GetStartDynAttrib(pq);
        if (st != DefaultDyn() && st->CollapseLevel == a)
            st->CollapseState &= static_cast<uint8_t>(~Bit(pmdCollapsed));
        // An inner collapsed block still hides the paragraph.
        bool inner =
            (st->Attr & pmDynActive) && st->CollapseLevel > a && (st->CollapseState & Bit(pmdCollapsed));
        if (!inner) ExcludeState(pq, pmpHidden);
    }
    if (ep > sp) {
        s->ExtendMods(sp, 0, ep);
        s->RecountLines(sp + 1, ep, old);
    }
    SetPos(here);
    return true;
}

bool TStyleNavigator::Expand() {
    TUpdateBracket bracket(FMemo);
    return ExpandHere();
}

// Opens the levels around the navigator from the innermost outwards, so that inner marks are
// already cleared when an outer pass decides what stays hidden.
bool TStyleNavigator::ExpandAllLevels() {
    const DynInfoRec* run = GetpDynInfo();
    int32_t level = DynToCollapseLevel(*run);
    if (level < 1) return false;
    TParagraphsList* s = Store();
    const int32_t here = FPos;
    bool any = false;
    for (int32_t lv = level; lv >= 1; --lv) {
        SetPos(here);
        // The collapsible run that opened this level.
        TRunRef r{GetParNb(), GetDynNb() - 1};
        if (r.Idx < 0) r = PrevRun(s, {r.Par, 0});
        while (r.Par >= 0) {
            const DynInfoRec& d = RunOf(s, r);
            if (DynToCollapseLevel(d) == lv && (d.CollapseState & Bit(pmdCollapsible))) break;
            r = PrevRun(s, r);
        }
        if (r.Par < 0) continue;
        if (!(RunOf(s, r).CollapseState & Bit(pmdCollapsed))) continue;
        SetParPos(r.Par, RunOf(s, r).RunPos);
        // Places the navigator just after the run, so that ExpandHere takes this run as the
        // current one.
        FDynNb = r.Idx + 1;
        if (Expand()) any = true;
    }
    SetPos(here);
    return any;
}
