// Kelvor styled-text memo: replacing the selection (every text change goes through SetSelTextBuf), the
// undo list, style toggles, the keep-block bracket, streams, collapsible blocks and dynamic style runs.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include <algorithm>
#include <cstring>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The highest level setUndoMaxLevel takes: this very value is accepted, anything above it raises
// EListError.
constexpr int32_t MaxUndoLevel = 134217727;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Replacing the selection

void TStyleMemo::SetSelTextBuf(const char* Buffer) {
    // Replaces the text between SelStart and SelEnd with Buffer and leaves an empty selection
    // after it. The order is fixed: notices, selection put right, undo record, insertion by the
    // store, then the undo end, the other navigators, the style runs, parsing and code clean-up,
    // each of which relies on positions taken earlier. Undo, code clean-up and column blocks come
    // back through here and switch steps off with InUndo, NoCleanup and NoBalance.
    FParts.Changed("SetSelTextBuf", pcNone);
    // Handlers run before the code below reads the selection, so a handler that moves it changes
    // what gets replaced. They also hear of calls that turn out to change nothing, and of each
    // recursive call of a column block. Buffer may be null here.
    FParts.Fire(FParts.Events().OnBeforeChange, "OnBeforeChange", this, Buffer);
    DoNotify(FObservers.Changes, TpmEvents{pmeBeforeChange});

    // An end between the CR and the LF of a paragraph break goes back to its paragraph's end.
    for (TStyleNavigator* n : {FParts.State().Nav.SelStart, FParts.State().Nav.SelEnd}) {
        const int32_t len = GetParLength(n->GetPar());
        if (n->GetOffset() > len) n->SetParPos(n->GetParNb(), len);
    }
    {
        // The clamping above may have moved either end, so the length is measured again. Its sign
        // is kept, because it tells on which side the caret lies: with ends 10 and 14 it becomes
        // 4, or -4 if it was negative before.
        const int32_t len = FParts.State().Nav.SelEnd->GetPos() - FParts.State().Nav.SelStart->GetPos();
        FParts.Set(KELVOR_PART(State.Sel.Length), FParts.State().Sel.Length < 0 ? -len : len, "SetSelTextBuf",
                   pcNone);
    }
    // Null and an empty string both mean plain deletion. With nothing selected as well there is
    // nothing to do, and no undo record is made.
    const bool empty = Buffer == nullptr || *Buffer == 0;
    if (FParts.State().Sel.Length == 0 && empty) return;

    // The flag has to be off before the recursive calls below, or each of them would enter this
    // branch again instead of replacing its one piece of a line.
    if (FParts.State().Sel.ColumnBlock) {
        // The block's piece of every paragraph goes; the new text then goes in at the caret.
        FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "SetSelTextBuf", pcNone);
        // Paragraphs and columns are copied first, because the loop moves the selection these
        // values come from. The two block columns may stand in either order: 12 and 4 give c1 = 4
        // and c2 = 12.
        const int32_t p1 = FParts.State().Nav.SelStart->GetParNb();
        const int32_t p2 = FParts.State().Nav.SelEnd->GetParNb();
        const int32_t c1 = std::min(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2);
        const int32_t c2 = std::max(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2);
        // One bracket: a single undo takes back the whole replacement.
        TUpdateBracket bracket(this);
        // Each pass deletes inside one paragraph, so the paragraph numbers up to p2 stay valid.
        // The columns are turned into offsets paragraph by paragraph, since tabs and style codes
        // can put the same column at different offsets.
        for (int32_t par = p1; par <= p2; ++par) {
            setSelPar(par);
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t o1 = ColToOffset(p, c1, FFormat.TabStops, GetStaticFormat());
            const int32_t o2 = ColToOffset(p, c2, FFormat.TabStops, GetStaticFormat());
            setSelCol(o1);
            // The length is counted from the column the selection really got, not from o1, so that
            // the end still falls on o2 if the start settled elsewhere.
            setSelLength(o2 - getSelCol());
            SetSelTextBuf(nullptr);
        }
        if (!empty) SetSelTextBuf(Buffer);
        return;
    }

    FParts.Mutate("SetSelTextBuf", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
    FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "SetSelTextBuf", pcNone);
    Modified = true;
    // While a record is being undone or redone its text must come back exactly as it was, trailing
    // blanks included, so discarding is off then.
    const bool discard =
        FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) && !FParts.State().Undo.InUndo;
    if (discard && !empty) {
        // A text that starts with a line break leaves no blanks at the end of the line above: the store
        // replaces the blanks before the selection too. They belong to the replaced text here already, so
        // that undo puts them back.
        const char* b = Buffer;
        // Blanks before the break do not count: a text of two spaces, CR, LF and a word is treated
        // as one that starts with a line break.
        while (*b == ' ' || *b == '\t')
            ++b;
        if (*b == '\r' || *b == '\n') {
            const ParInfo* p = FParts.State().Nav.SelStart->GetPar();
            int32_t o = FParts.State().Nav.SelStart->GetOffset();
            const int32_t o0 = o;
            while (o > 0 && (p->ParText[o - 1] == ' ' || p->ParText[o - 1] == '\t'))
                --o;
            if (o < o0) {
                // Widening the selection puts the blanks into the text that RecordUndo copies
                // below. With the caret at offset 4 behind "ab" and two spaces, o goes from 4 to 2
                // and the selection grows by 2 characters.
                FParts.State().Nav.SelStart->SetParPos(FParts.State().Nav.SelStart->GetParNb(), o);
                const int32_t len =
                    FParts.State().Nav.SelEnd->GetPos() - FParts.State().Nav.SelStart->GetPos();
                FParts.Set(KELVOR_PART(State.Sel.Length), FParts.State().Sel.Length < 0 ? -len : len,
                           "SetSelTextBuf", pcNone);
            }
        }
    }

    // The old range is noted before the store changes anything. InsertBuf works on SelStart and
    // SelEnd themselves, and the fix-up of the other navigators needs the range as it was.
    const int32_t upperPos = FParts.State().Nav.SelEnd->GetPos();
    const int32_t upperPar = FParts.State().Nav.SelEnd->GetParNb();
    const int32_t lowerPos = FParts.State().Nav.SelStart->GetPos();
    const int32_t lowerPar = FParts.State().Nav.SelStart->GetParNb();
    {
        // The run in force just behind the selection is saved before the edit. After it, the run
        // found at the new end is compared with this one, and the saved one is put in again if the
        // edit changed what applies there.
        TStyleNavigator* w = FParts.State().Nav.Work[2];
        w->Assign(FParts.State().Nav.SelEnd);
        w->RightOfDyn();
        FParts.Set(KELVOR_PART(State.Edit.StyleAtEnd), w->GetDynInfo(), "SetSelTextBuf", pcNone);
    }
    // FWidest.Par is compared with line numbers here. If the line remembered as the widest lies in
    // the replaced range it is forgotten by setting -1, as its width no longer holds.
    if (FWidest.Par >= 0 && FWidest.Par >= FParts.State().Nav.SelStart->GetPar()->FirstLine &&
        FWidest.Par <= LineOf(FParts.State().Nav.SelEnd))
        FWidest.Par = -1;
    FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), -1, "SetSelTextBuf", pcNone);

    bool extended = false;
    // This must come before InsertBuf, because the record takes a copy of the selected text that
    // is about to go. It returns true when the record at Undo.Pos - 1 stands for this edit, be it
    // a new one or the last one extended.
    const bool recorded = RecordUndo(extended);

    const int32_t parsBefore = GetParCount();
    int32_t charDelta = 0;
    int32_t lineDelta = 0;
    bool runsTouched = false;
    // Undo and redo put back exactly the text a record holds: the codes an edit added to balance its
    // text and the code pairs it cleaned up have records of their own, and blanks are not discarded.
    {
        // The store refuses before it changes anything: the record made for this edit goes again.
        TScopeFail dropRecord([&] {
            // A record that was merely extended stays, because it also holds earlier edits that
            // did succeed. A new one is the last before Undo.Pos and can be removed without
            // touching the others.
            if (recorded && !extended && FParts.State().Undo.Pos > 0) RemoveUndo(FParts.State().Undo.Pos - 1);
        });
        // The raised count makes the insertion count as part of a bracket, and the scope guard
        // lowers it again even if the store throws.
        ++FUpdateCount;
        TScopeExit lower([this] { --FUpdateCount; });
        FParagraphs->InsertBuf(Buffer, FParts.State().Nav.SelStart, FParts.State().Nav.SelEnd, discard,
                               !FParts.State().Edit.NoBalance && !FParts.State().Undo.InUndo, charDelta,
                               lineDelta, runsTouched);
    }
    const int32_t parDelta = GetParCount() - parsBefore;
    if (recorded && FParts.State().Undo.Pos > 0)
        FParts.Mutate("SetSelTextBuf", pcNone, [&](auto& p) {
            // A new record got EndPos equal to StartPos and learns the end of its text here, after
            // balancing may have lengthened it. An extended record just moves its end on: it still
            // starts where the first edit did.
            p.State.Undo.List[static_cast<size_t>(p.State.Undo.Pos - 1)].EndPos =
                p.State.Nav.SelEnd->GetPos();
        });
    // Inside a bracket the layout waits, so the start paragraph loses its formatted state and is
    // laid out again later.
    if (FUpdateCount > 0) ExcludeState(FParts.State().Nav.SelStart->GetPar(), pmpFormatted);

    // The upper-case cache follows the paragraphs, or goes with its paragraph.
    if (FParts.Layout().UpperCache.Par >= lowerPar && FParts.Layout().UpperCache.Par <= upperPar)
        FParts.LayingOutPart().UpperCache = TUpperCache{};
    else if (FParts.Layout().UpperCache.Par > upperPar)
        FParts.LayingOutPart().UpperCache.Par += parDelta;

    // The other navigators follow the edit.
    {
        // Example for the rules below: 10 to 15 is replaced by 3 characters, so charDelta is -2
        // and the new end is 13. A navigator at 20 goes to 18 and one at 15 to 13. One at 12 goes
        // to 13 if it is Forward, else back to 10. For a plain insertion at 10, a navigator
        // standing there moves behind the new text if it is Forward and stays otherwise.
        const int32_t newEnd = FParts.State().Nav.SelEnd->GetPos();
        const int32_t lowerParStart = FParts.State().Nav.SelStart->GetPar()->StartPos;
        // The list is copied, so that deleting a navigator in the loop cannot upset the iteration.
        const std::vector<TStyleNavigator*> navs = GetNavigators();
        for (TStyleNavigator* n : navs) {
            if (n == FParts.State().Nav.SelStart || n == FParts.State().Nav.SelEnd) continue;
            const int32_t p = n->GetPos();
            int32_t target = p;
            if (p > upperPos || (p == upperPos && upperPos > lowerPos)) {
                target = p + charDelta;
            } else if (p > lowerPos || (p == lowerPos && upperPos == lowerPos && n->Forward)) {
                // A navigator marked FreeOnDelete goes when the text around it goes. In a plain
                // insertion none is deleted: the navigators that reach this line then are Forward
                // and stand exactly at upperPos, which the condition spares.
                if (n->FreeOnDelete && !(n->Forward ? p == upperPos : p == lowerPos)) {
                    delete n;
                    continue;
                }
                target = n->Forward ? newEnd : lowerPos;
            }
            // Navigators from the start paragraph on are set anew even when their number stays the
            // same, since the paragraph and line data they hold may be out of date. Those that
            // stay before that paragraph are left alone.
            if (target >= lowerParStart || p >= lowerParStart) {
                n->Invalidate();
                n->SetPos(target);
            }
        }
    }

    // Style runs: the run that was in force after the replaced text goes on after the new text.
    bool parseNeeded = true;
    {
        // Two questions are settled from the run at the start of the new text: whether the run
        // behind the text has to be put back, and whether the new text has to be parsed. An active
        // run without a level needs neither, as long as the store touched no runs.
        const DynInfoRec a = FParts.State().Nav.SelStart->GetDynInfo();
        const bool active = (a.Attr & pmDynActive) != 0;
        const bool level = (a.Attr & pmDynHasLevel) != 0;
        if (runsTouched || (active && level)) {
            TStyleNavigator* w = FParts.State().Nav.Work[2];
            w->Assign(FParts.State().Nav.SelEnd);
            w->RightOfDyn();
            const DynInfoRec now = w->GetDynInfo();
            // The comparison begins at Attr and so leaves out the position in front of it: equal
            // styles at different offsets count as equal. This ties it to the field order of
            // DynInfoRec. At the end of a paragraph no run is put in, as no text of that paragraph
            // follows it.
            if (std::memcmp(&now.Attr, &FParts.State().Edit.StyleAtEnd.Attr,
                            sizeof(DynInfoRec) - sizeof(int32_t)) != 0 &&
                FParts.State().Nav.SelEnd->GetOffset() < GetParLength(FParts.State().Nav.SelEnd->GetPar())) {
                DynInfoRec r = FParts.State().Edit.StyleAtEnd;
                w->Assign(FParts.State().Nav.SelEnd);
                w->AddDyn(r);
                ExcludeState(FParts.State().Nav.SelEnd->GetPar(), pmpFormatted);
            }
            FParagraphs->ModFirstLine =
                std::min(FParagraphs->ModFirstLine, FParts.State().Nav.SelStart->GetPar()->FirstLine);
        }
        // With runsTouched false, text typed into an active run without a level is not parsed.
        // pmpParseAll below overrides this and is cleared as it is used, so it forces a single
        // parse.
        parseNeeded = runsTouched || !(active && !level);
        ParInfo* lp = FParts.State().Nav.SelStart->GetPar();
        if (HasState(lp, pmpParseAll)) {
            ExcludeState(lp, pmpParseAll);
            parseNeeded = true;
        }
    }
    if (parseNeeded) {
        if (FParts.Events().OnParse) {
            // The raised count keeps changes made by the handler inside a bracket, so that they do
            // not each set off the end-of-change work.
            ++FUpdateCount;
            TScopeExit lower([this] { --FUpdateCount; });
            ExcludeState(FParts.State().Nav.SelStart->GetPar(), pmpFormatted);
            FParts.Fire(FParts.Events().OnParse, "OnParse", this, FParts.State().Nav.SelStart->GetPos(),
                        FParts.State().Nav.SelEnd->GetPos());
        }
        if (KeywordsActive()) {
            // The paragraphs of the new text are parsed again by the end-of-change work (or, inside a
            // bracket, by the bracket's end), before they are formatted; a changed state at their end
            // flows on from there.
            TStyleNavigator* lo = FParts.State().Nav.Work[2];
            TStyleNavigator* hi = FParts.State().Nav.Work[3];
            lo->Assign(FParts.State().Nav.SelStart);
            hi->Assign(FParts.State().Nav.SelEnd);
            // The highlighter may move both navigators to widen the range, which is why first and
            // last are read after the call and not from the selection.
            if (FObjects.Highlighter != nullptr && FUpdateCount == 0)
                FObjects.Highlighter->FixRange(lo, hi, FObjects.StartStopKeys->GetCount(),
                                               FObjects.Keywords->GetCount());
            const int32_t first = std::min(lo->GetParNb(), hi->GetParNb());
            const int32_t last = std::max(lo->GetParNb(), hi->GetParNb());
            for (int32_t par = first; par <= last; ++par) {
                ParInfo* p = FParagraphs->getParPointers(par);
                // Both marks have to go, or the paragraph would count as already parsed for
                // start-stop keys and for keywords.
                ExcludeState(p, pmpSSDone);
                ExcludeState(p, pmpKeywDone);
            }
            // A range the highlighter widened is recorded as modified too.
            TParagraphsList* store = FParagraphs.get();
            if (first < store->ModFirstPar || last > store->ModLastPar) store->ExtendMods(first, 0, last);
            // ParsedUpTo falls back to the paragraph before the first changed one: with first = 5
            // it becomes 4 at most, and with first = 0 it becomes -1, nothing parsed.
            store->ParsedUpTo = std::min(store->ParsedUpTo, first - 1);
        } else if (FUpdateCount > 0) {
            ParInfo* lp = FParts.State().Nav.SelStart->GetPar();
            ExcludeState(lp, pmpSSDone);
            ExcludeState(lp, pmpKeywDone);
        }
    }

    FParts.Mutate("SetSelTextBuf", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
    FParts.Set(KELVOR_PART(State.Sel.Length), 0, "SetSelTextBuf", pcNone);
    FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "SetSelTextBuf", pcNone);
    // Callers that hold NoCleanup get SelStart and SelEnd left around the new text, and no
    // EndModifications. SetSelAttrib counts on this to find the place between its two codes, and
    // CleanCodePairs to avoid running itself again.
    if (FParts.State().Edit.NoCleanup) return;

    if (GetStaticFormat() && !FParts.State().Undo.InUndo) {
        // The end of the new text is kept in a navigator of its own while pairs of codes go.
        TStyleNavigator keep(static_cast<TStyleMemoModel*>(this));
        // As a Forward navigator it takes part in the fix-up of each nested deletion, so it still
        // marks the end of the new text when codes before it have gone.
        keep.Forward = true;
        keep.SetPos(FParts.State().Nav.SelEnd->GetPos());
        // The pairs removed belong to this edit: outside a bracket their records and the edit's own
        // get a group of their own, so that one undo takes the whole edit back.
        const bool outer = FUpdateCount == 0;
        // Nested deletions add their records from this index on. Comparing Undo.Pos with it
        // afterwards tells whether anything was cleaned at all; if not, the edit's own record
        // keeps its group and can go on being extended by typing.
        const int32_t recordsBefore = FParts.State().Undo.Pos;
        if (outer)
            FParts.Set(KELVOR_PART(State.Undo.BracketSerial),
                       FParts.State().Undo.BracketSerial == INT32_MAX ? 1
                                                                      : FParts.State().Undo.BracketSerial + 1,
                       "SetSelTextBuf", pcNone);
        {
            ++FUpdateCount;
            TScopeExit lower([this] { --FUpdateCount; });
            CleanCodePairs(FParts.State().Nav.SelStart->GetParNb(), FParts.State().Nav.SelEnd->GetParNb());
        }
        if (outer && recorded && FParts.State().Undo.Pos > recordsBefore && recordsBefore > 0)
            FParts.Mutate("SetSelTextBuf", pcNone, [&](auto& p) {
                // The edit's own record is the one just before the clean-up records. Giving it
                // their group makes Undo take them all in one go.
                p.State.Undo.List[static_cast<size_t>(recordsBefore - 1)].Group = p.State.Undo.BracketSerial;
            });
        FParts.State().Nav.SelEnd->SetPos(keep.GetPos());
    }
    // The selection collapses behind the new text with SelStart as the caret. The end-of-change
    // work runs just for the outermost change; inside a bracket it is left to the bracket.
    FParts.State().Nav.SelStart->Assign(FParts.State().Nav.SelEnd);
    FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.SelStart, "SetSelTextBuf", pcNone);
    if (FUpdateCount == 0) EndModifications();
}

// Removes pairs of equal style codes that have no text between them, in the paragraphs FromPar to
// ToPar inclusive. Each removal is a real edit through SetSelTextBuf, so it gets an undo record.
// NoCleanup stops that call from coming back here, and NoBalance stops the store from adding a
// code to make up for the one deleted.
void TStyleMemo::CleanCodePairs(int32_t FromPar, int32_t ToPar) {
    const auto noCleanup = FParts.Hold(KELVOR_PART(State.Edit.NoCleanup), true, "CleanCodePairs");
    const auto noBalance = FParts.Hold(KELVOR_PART(State.Edit.NoBalance), true, "CleanCodePairs");
    const int32_t count = GetParCount();
    ToPar = std::min(ToPar, count - 1);
    for (int32_t par = std::max(FromPar, 0); par <= ToPar; ++par) {
        int32_t j = 0;
        for (;;) {
            // The paragraph is read again on each pass, because a deletion may have changed or
            // moved its text.
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t len = GetParLength(p);
            if (j >= len) break;
            const char* t = p->ParText;
            if (!IsStyleCode(t[j])) {
                ++j;
                continue;
            }
            // k skips other codes to look for the partner of the code at j. For the codes A B A
            // before a word, j = 0 finds k = 2; both A codes go and B stays, still acting on the
            // word.
            int32_t k = j + 1;
            while (k < len && IsStyleCode(t[k]) && t[k] != t[j])
                ++k;
            if (k < len && t[k] == t[j]) {
                // Two equal codes with only codes between them toggle nothing: both go.
                const int32_t base = p->StartPos;
                // The later code goes first, so that the position of the earlier one still holds:
                // with base 100, j = 2 and k = 4, position 104 is deleted and then 102.
                for (int32_t at : {base + k, base + j}) {
                    FParts.State().Nav.SelStart->SetPos(at);
                    FParts.State().Nav.SelEnd->SetPos(at + 1);
                    FParts.Set(KELVOR_PART(State.Sel.Length), 1, "CleanCodePairs", pcNone);
                    SetSelTextBuf(nullptr);
                }
                // j stays where it is, since the removal may have brought a new pair to this
                // place: B A A B first loses both B codes and then both A codes.
                continue;
            }
            ++j;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Undo

bool TStyleMemo::RecordUndo(bool& Extended) {
    // Makes the undo record for the edit about to happen, or lets the last record take it in.
    // False means that no record stands for the edit. Nothing is recorded while undoing, loading
    // or designing, nor with MaxLevel 0; a negative MaxLevel records without a limit on the
    // number.
    Extended = false;
    if (FParts.State().Undo.InUndo || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csDesigning) || FParts.State().Undo.MaxLevel == 0)
        return false;
    // Records from Undo.Pos on are edits that were undone. A new edit makes them useless for Redo,
    // as their positions no longer fit: with 5 records and Pos 3, the last two go.
    while (static_cast<int32_t>(FParts.State().Undo.List.size()) > FParts.State().Undo.Pos)
        RemoveUndo(static_cast<int32_t>(FParts.State().Undo.List.size()) - 1);
    const int32_t caret = CaretPos();
    if (FParts.State().Sel.Length == 0 && FParts.State().Undo.Pos > 0 && !FParts.State().Sel.Moved) {
        const TUndoRecord& r = FParts.State().Undo.List[static_cast<size_t>(FParts.State().Undo.Pos - 1)];
        // Typing on joins one record: "a" typed at 10 leaves a record from 10 to 11, and "b" typed
        // at 11 finds the caret at its end and just moves that end to 12. A record with EndPos
        // equal to StartPos put in no text, being a deletion, and is not extended. A different
        // group keeps separate brackets apart.
        if (caret == r.EndPos && caret != r.StartPos && UndoGroup() == r.Group) {
            FParts.Set(KELVOR_PART(State.Sel.Moved), false, "RecordUndo", pcNone);
            Extended = true;
            return true;
        }
    }
    FParts.Set(KELVOR_PART(State.Sel.Moved), false, "RecordUndo", pcNone);
    TUndoRecord r;
    // Text is what the edit takes away. EndPos is provisional until SetSelTextBuf knows how long
    // the new text became.
    r.Text = getSelText();
    r.Group = UndoGroup();
    r.StartPos = FParts.State().Nav.SelStart->GetPos();
    r.EndPos = r.StartPos;
    // Room is made before the record goes in: at MaxLevel 3 with Pos 3 the oldest record is
    // removed, Pos drops to 2 and the new record brings it back to 3.
    if (FParts.State().Undo.MaxLevel > 0)
        while (FParts.State().Undo.Pos >= FParts.State().Undo.MaxLevel && FParts.State().Undo.Pos > 0)
            RemoveUndo(0);
    // The size is added before the record is moved into the list, as a moved-from record no longer
    // has its text to count.
    FParts.Mutate("RecordUndo", pcNone, [&](auto& p) { p.State.Undo.Bytes += r.Size(); });
    FParts.Mutate("RecordUndo", pcNone, [&](auto& p) { p.State.Undo.List.push_back(std::move(r)); });
    FParts.Mutate("RecordUndo", pcNone, [&](auto& p) { ++p.State.Undo.Pos; });
    // A record larger than the whole allowance pushes out the older ones and then itself. Pos is 0
    // then, and the caller is told that nothing was recorded.
    LimitUndoSpace();
    return FParts.State().Undo.Pos > 0;
}

// Brings the byte total under MaxSpace; 0 or less means no limit. Undone records go first, from
// the end, because losing them costs just the furthest redo steps. After that the oldest edits go
// from the front, so the newest survive longest.
void TStyleMemo::LimitUndoSpace() {
    if (FParts.State().Undo.MaxSpace <= 0) return;
    while (FParts.State().Undo.Bytes > FParts.State().Undo.MaxSpace &&
           static_cast<int32_t>(FParts.State().Undo.List.size()) > FParts.State().Undo.Pos)
        RemoveUndo(static_cast<int32_t>(FParts.State().Undo.List.size()) - 1);
    while (FParts.State().Undo.Bytes > FParts.State().Undo.MaxSpace && FParts.State().Undo.Pos > 0)
        RemoveUndo(0);
}

// List, Pos and Bytes are reset together, since the rest of the undo code takes Pos to lie within
// the list and Bytes to be the sum of its records.
void TStyleMemo::ClearUndo() {
    FParts.Mutate("ClearUndo", pcNone, [&](auto& p) { p.State.Undo.List.clear(); });
    FParts.Set(KELVOR_PART(State.Undo.Pos), 0, "ClearUndo", pcNone);
    FParts.Set(KELVOR_PART(State.Undo.Bytes), 0, "ClearUndo", pcNone);
}

void TStyleMemo::RemoveUndo(int32_t Index) {
    if (Index < 0 || Index >= static_cast<int32_t>(FParts.State().Undo.List.size()))
        throw EListError("List index out of bounds");
    // Byte total and position are kept in step with the list. With 5 records and Pos 3, removing
    // index 0 gives Pos 2, so it still parts the same records, while removing index 4 leaves Pos
    // at 3.
    FParts.Mutate("RemoveUndo", pcNone, [&](auto& p) {
        p.State.Undo.Bytes -= p.State.Undo.List[static_cast<size_t>(Index)].Size();
        p.State.Undo.List.erase(p.State.Undo.List.begin() + Index);
        if (Index < p.State.Undo.Pos) --p.State.Undo.Pos;
    });
}

const TUndoRecord& TStyleMemo::getUndoList(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FParts.State().Undo.List.size()))
        throw EListError("List index out of bounds");
    // The reference points into the list, so it goes stale with the next edit, undo or trimming.
    return FParts.State().Undo.List[static_cast<size_t>(Index)];
}

int32_t TStyleMemo::TurnUndoRecord(int32_t Index) {
    // Swaps the text of one record with the text now in the memo, which serves undo and redo
    // alike. Suppose "cat" at 10 was replaced by "horse": the record holds "cat", 10 to 15. Undo
    // selects 10 to 15, makes the record "horse", 10 to 13, and puts "cat" back; redo does the
    // reverse. The record is copied first because its slot is overwritten before its text is used.
    const TUndoRecord r = FParts.State().Undo.List[static_cast<size_t>(Index)];
    FParts.Mutate("TurnUndoRecord", pcNone, [&](auto& p) { p.State.Undo.Bytes -= r.Size(); });
    setSelStart(r.StartPos);
    setSelLength(r.EndPos - r.StartPos);
    // The record turns round: it keeps the text the edit put in, so that it can be done or undone again.
    AnsiString text = getSelText();
    FParts.Mutate("TurnUndoRecord", pcNone, [&](auto& p) {
        TUndoRecord& back = p.State.Undo.List[static_cast<size_t>(Index)];
        back.Text = std::move(text);
        back.StartPos = p.State.Nav.SelStart->GetPos();
        back.EndPos = back.StartPos + static_cast<int32_t>(r.Text.size());
        back.Group = r.Group;
        p.State.Undo.Bytes += back.Size();
    });
    // This comes last, after the current text has been saved in the record. Both callers hold
    // InUndo, so the replacement makes no record of its own.
    SetSelTextBuf(r.Text.c_str());
    return r.Group;
}

void TStyleMemo::Undo() {
    // Records below Undo.Pos are done, those from it on are undone. InUndo turns off recording,
    // balancing and clean-up for the replacements, and the bracket holds the end-of-change work
    // back until the whole group is through.
    const auto inUndo = FParts.Hold(KELVOR_PART(State.Undo.InUndo), true, "Undo");
    TUpdateBracket bracket(this);
    while (FParts.State().Undo.Pos > 0) {
        FParts.Mutate("Undo", pcNone, [&](auto& p) { --p.State.Undo.Pos; });
        const int32_t group = TurnUndoRecord(FParts.State().Undo.Pos);
        // Goes on while the next older record has the same group other than 0. With groups 0, 7, 7
        // and Pos 3, one undo turns the records 2 and 1 and leaves record 0 for the next call.
        if (!(FParts.State().Undo.Pos > 0 && group != 0 &&
              FParts.State().Undo.List[static_cast<size_t>(FParts.State().Undo.Pos - 1)].Group == group))
            break;
    }
}

void TStyleMemo::Redo() {
    const auto inUndo = FParts.Hold(KELVOR_PART(State.Undo.InUndo), true, "Redo");
    TUpdateBracket bracket(this);
    while (FParts.State().Undo.Pos < static_cast<int32_t>(FParts.State().Undo.List.size())) {
        // Mirrors Undo: the record at the old Pos is turned and Pos moves past it, on through the
        // records that share its group.
        const int32_t at = FParts.State().Undo.Pos;
        FParts.Mutate("Redo", pcNone, [&](auto& p) { ++p.State.Undo.Pos; });
        const int32_t group = TurnUndoRecord(at);
        if (!(FParts.State().Undo.Pos < static_cast<int32_t>(FParts.State().Undo.List.size()) && group != 0 &&
              FParts.State().Undo.List[static_cast<size_t>(FParts.State().Undo.Pos)].Group == group))
            break;
    }
}

bool TStyleMemo::CanUndo() {
    return FParts.State().Undo.InUndo ? FParts.State().Undo.Pos >= 2 : FParts.State().Undo.Pos >= 1;
}

bool TStyleMemo::CanRedo() {
    const auto count = static_cast<int32_t>(FParts.State().Undo.List.size());
    return FParts.State().Undo.InUndo ? count >= FParts.State().Undo.Pos : FParts.State().Undo.Pos < count;
}

void TStyleMemo::setUndoMaxLevel(int32_t Value) {
    if (Value > MaxUndoLevel) throw EListError("Undo set too high");
    // The same limit again trims the list all the same.
    FParts.Mutate("setUndoMaxLevel", pcNone, [&](auto& parts) {
        // Undone records go first, then the oldest edits. With 10 records, Pos 6 and a new limit
        // of 4, the list shrinks to 6 from the end and then loses two at the front, which leaves 4
        // records and Pos 4. A negative value trims nothing.
        if (Value >= 0) {
            while (static_cast<int32_t>(parts.State.Undo.List.size()) > std::max(parts.State.Undo.Pos, Value))
                RemoveUndo(static_cast<int32_t>(parts.State.Undo.List.size()) - 1);
            while (Value < parts.State.Undo.Pos)
                RemoveUndo(0);
        }
        FParts.Set(KELVOR_PART(State.Undo.MaxLevel), Value, "setUndoMaxLevel", pcNone);
    });
}

void TStyleMemo::setUndoMaxSpace(int32_t Value) {
    FParts.Mutate("setUndoMaxSpace", pcNone, [&](auto& parts) {
        // Trims in the same order as LimitUndoSpace, but against the new value, which is stored
        // afterwards. 0 or less lifts the limit.
        if (Value > 0) {
            while (static_cast<int32_t>(parts.State.Undo.List.size()) > parts.State.Undo.Pos &&
                   Value < parts.State.Undo.Bytes)
                RemoveUndo(static_cast<int32_t>(parts.State.Undo.List.size()) - 1);
            while (Value < parts.State.Undo.Bytes && !parts.State.Undo.List.empty())
                RemoveUndo(0);
        }
        FParts.Set(KELVOR_PART(State.Undo.MaxSpace), Value, "setUndoMaxSpace", pcNone);
    });
}

void TStyleMemo::SaveUndo(TStream* Stream) {
    WriteUndo(Stream, FParts.State().Undo.List, FParts.State().Undo.Pos);
}

void TStyleMemo::LoadUndo(TStream* Stream) {
    ClearUndo();
    {
        // ReadUndo fills the list and the position directly, so a stream that breaks off could
        // leave them half read. The guard empties both while the exception goes on to the caller.
        TScopeFail refused([this] { ClearUndo(); });
        FParts.Mutate("LoadUndo", pcNone,
                      [&](auto& p) { ReadUndo(Stream, p.State.Undo.List, p.State.Undo.Pos); });
    }
    // The byte total is the memo's own figure, counted from what was read. The brackets that follow are
    // numbered past the groups read, so that none of them is taken for one of the loaded groups.
    FParts.Set(KELVOR_PART(State.Undo.Bytes), 0, "LoadUndo", pcNone);
    for (const TUndoRecord& r : FParts.State().Undo.List) {
        FParts.Mutate("LoadUndo", pcNone, [&](auto& p) { p.State.Undo.Bytes += r.Size(); });
        FParts.Set(KELVOR_PART(State.Undo.BracketSerial),
                   std::max(FParts.State().Undo.BracketSerial, r.Group), "LoadUndo", pcNone);
    }
}

// ---------------------------------------------------------------------------------------------------
// Style toggles and the keep-block bracket

void TStyleMemo::SetSelAttrib(char Code) {
    // Puts Code on both sides of the selected text, which switches a style on and off again, and
    // then selects the result in the same direction as before. Without static format codes it does
    // nothing.
    if (!GetStaticFormat()) return;
    TStyleNavigator remembered(static_cast<TStyleMemoModel*>(this));
    // This navigator stands at the start of the replaced range and stays there while the new text
    // goes in, whereas SelStart ends up behind it.
    remembered.SetPos(FParts.State().Nav.SelStart->GetPos());
    const int32_t l = FParts.State().Sel.Length;
    AnsiString text;
    text.push_back(Code);
    text += getSelText();
    text.push_back(Code);
    {
        const auto noBalance = FParts.Hold(KELVOR_PART(State.Edit.NoBalance), true, "SetSelAttrib");
        // With nothing selected the inserted text is just the code twice, a pair that the clean-up
        // would remove at once. So the clean-up is held off for that case and left as it was for
        // others.
        const auto noCleanup = FParts.Hold(KELVOR_PART(State.Edit.NoCleanup),
                                           l == 0 || FParts.State().Edit.NoCleanup, "SetSelAttrib");
        setSelText(text);
    }
    if (l == 0) {
        // The caret goes between the two codes, so that typing there is styled.
        setSelStart(FParts.State().Nav.SelStart->GetPos() + 1);
        if (FUpdateCount == 0) EndModifications();
        return;
    }
    // p is the end of the new text after any clean-up. For four characters from 10 to 14 with no
    // codes inside, p is 16: a forward selection becomes start 10 and length 6, a backward one
    // start 16 and length -6.
    const int32_t p = FParts.State().Nav.SelStart->GetPos();
    if (l < 0) {
        setSelStart(p);
        setSelLength(remembered.GetPos() - p);
    } else {
        setSelStart(remembered.GetPos());
        setSelLength(p - remembered.GetPos());
    }
}

// Sets a persistent selection aside, so that an edit at the caret neither replaces nor loses it;
// EndKeepBlock brings it back. Calls must come in pairs, because the depth is counted even when no
// block is kept. KeepOpen tells the closing call whether there is anything to restore. Without
// pmoPersistentBlocks the selection is merely dropped.
void TStyleMemo::PrepareKeepBlock() {
    // A bracket inside another (a paste that inserts a column block) leaves the block to the outer one.
    if (FParts.Mutate("PrepareKeepBlock", pcNone, [&](auto& p) { return p.State.Edit.KeepDepth++ > 0; }))
        return;
    if (!FParts.Options().Settings.Options.Contains(pmoPersistentBlocks)) {
        setSelLength(0);
        return;
    }
    FParts.Set(KELVOR_PART(State.Edit.KeepColumn), FParts.State().Sel.ColumnBlock, "PrepareKeepBlock",
               pcNone);
    if (FParts.State().Sel.ColumnBlock) {
        FParts.Mutate("PrepareKeepBlock", pcNone, [&](auto& p) {
            // The block columns are kept as distances from the columns of the two ends. If
            // SelStart is at column 10 and BlockCol1 is 12, 2 is stored; should the edit shift
            // that end to 13, the block column comes back as 15.
            p.State.Edit.KeepCols[0] = p.State.Sel.BlockCol1 - p.State.Nav.SelStart->GetColNb();
            p.State.Edit.KeepCols[1] = p.State.Sel.BlockCol2 - p.State.Nav.SelEnd->GetColNb();
        });
    }
    FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "PrepareKeepBlock", pcNone);
    FParts.Set(KELVOR_PART(State.Edit.KeepNavs[0]), new TStyleNavigator(static_cast<TStyleMemoModel*>(this)),
               "PrepareKeepBlock", pcNone);
    FParts.Set(KELVOR_PART(State.Edit.KeepNavs[1]), new TStyleNavigator(static_cast<TStyleMemoModel*>(this)),
               "PrepareKeepBlock", pcNone);
    // Two navigators carry the block through the edit, as the fix-up in SetSelTextBuf moves them
    // along. The end one is Forward, so text put in exactly at the end of the block becomes part
    // of it.
    FParts.State().Edit.KeepNavs[0]->SetPos(FParts.State().Nav.SelStart->GetPos());
    FParts.State().Edit.KeepNavs[1]->SetPos(FParts.State().Nav.SelEnd->GetPos());
    FParts.State().Edit.KeepNavs[1]->Forward = true;
    // The caret position is read before the ends move, since Caret may itself point to SelStart,
    // which the next line sets.
    const int32_t caret = FParts.State().Nav.Caret->GetPos();
    FParts.State().Nav.SelStart->SetPos(caret);
    FParts.State().Nav.SelEnd->SetPos(caret);
    FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.SelStart, "PrepareKeepBlock", pcNone);
    FParts.Set(KELVOR_PART(State.Sel.Length), 0, "PrepareKeepBlock", pcNone);
    FParts.Set(KELVOR_PART(State.Edit.KeepOpen), true, "PrepareKeepBlock", pcNone);
    // The matching EndUpdate is in EndKeepBlock, so the edit and the return of the block make up
    // one bracket.
    BeginUpdate();
}

void TStyleMemo::EndKeepBlock() {
    // The order of the tests matters: a call without an open bracket stops at the first one and
    // does not take the depth below zero. Inner calls just lower the depth, and the outermost one
    // goes on if a block was set aside.
    if (FParts.State().Edit.KeepDepth == 0 ||
        FParts.Mutate("EndKeepBlock", pcNone, [&](auto& p) { return --p.State.Edit.KeepDepth > 0; }) ||
        !FParts.State().Edit.KeepOpen)
        return;
    FParts.Set(KELVOR_PART(State.Edit.KeepOpen), false, "EndKeepBlock", pcNone);
    // The edit left its caret in SelStart, which is about to return to the start of the block.
    // FreeCaret takes the position over first and becomes the caret below, so the caret may stand
    // apart from the selection.
    FParts.State().Nav.FreeCaret->SetPos(FParts.State().Nav.SelStart->GetPos());
    FParts.State().Nav.SelStart->SetPos(FParts.State().Edit.KeepNavs[0]->GetPos());
    FParts.State().Nav.SelEnd->SetPos(FParts.State().Edit.KeepNavs[1]->GetPos());
    delete FParts.State().Edit.KeepNavs[0];
    delete FParts.State().Edit.KeepNavs[1];
    FParts.Mutate("EndKeepBlock", pcNone,
                  [&](auto& p) { p.State.Edit.KeepNavs[0] = p.State.Edit.KeepNavs[1] = nullptr; });
    if (FParts.State().Edit.KeepColumn) {
        FParts.Mutate("EndKeepBlock", pcNone, [&](auto& p) {
            p.State.Sel.BlockCol1 = p.State.Nav.SelStart->GetColNb() + p.State.Edit.KeepCols[0];
            p.State.Sel.BlockCol2 = p.State.Nav.SelEnd->GetColNb() + p.State.Edit.KeepCols[1];
        });
        FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), true, "EndKeepBlock", pcNone);
    }
    FParts.Set(KELVOR_PART(State.Sel.Length),
               FParts.State().Nav.SelEnd->GetPos() - FParts.State().Nav.SelStart->GetPos(), "EndKeepBlock",
               pcNone);
    FParts.Mutate("EndKeepBlock", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
    FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.FreeCaret, "EndKeepBlock", pcNone);
    EndUpdate();
    if (FUpdateCount == 0) ScrollInView();
}

// ---------------------------------------------------------------------------------------------------
// Streams

TNotifyEvent TStyleMemo::ProgressRelay() {
    // The store reports with itself as the sender; the memo's handler hears of the memo.
    if (!FProgress.OnProgress) return {};
    // The handler is tested again at each report, as it may be taken away while the stream is
    // still running. The returned function holds a pointer to this memo and must not outlive it.
    return [this](TObject*) {
        if (FProgress.OnProgress) FProgress.OnProgress(this);
    };
}

// Replaces the whole text. The closing work in finish runs on success and on failure alike.
// keepOne is declared after it and therefore runs first, so finish can count on at least one
// paragraph. Change is reached just after a load that succeeded.
void TStyleMemo::LoadFromStream(TStream* Stream) {
    Modified = true;
    ++FUpdateCount;
    const int32_t linesBefore = FParagraphs->TotalLines;
    auto finish = [&]() {
        ForgetWidest();
        FParts.Set(KELVOR_PART(State.Sel.Length), 0, "EndKeepBlock", pcNone);
        FParts.Mutate("EndKeepBlock", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.SelStart, "EndKeepBlock", pcNone);
        FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "EndKeepBlock", pcNone);
        // All navigators go to the start. They are invalidated first, because what they hold
        // belongs to paragraphs that are gone.
        for (TStyleNavigator* n : GetNavigators()) {
            n->Invalidate();
            n->SetPos(0);
        }
        FParts.Fire(FParts.Events().OnParse, "OnParse", this, 0, getCharCount());
        // The count is lowered after OnParse, so changes made by that handler still belong to the
        // load. The tests below then see whether an outer bracket is open.
        --FUpdateCount;
        FViewport.TopOrigin = 0;
        FViewport.DisplayLeft = 0;
        FParts.Mutate("EndKeepBlock", pcNone, [&](auto& p) { p.State.Anim.X = p.State.Anim.Y = 0; });
        if (FProgress.OnProgress) FProgress.OnProgress(this);
        TParagraphsList* s = FParagraphs.get();
        // Inside an outer bracket the whole text is marked as modified, for the end of that
        // bracket to deal with. Otherwise the range is set to empty, first past the end and last
        // at -1, because the layout is done right here.
        if (FUpdateCount > 0) {
            s->ModFirstPar = 0;
            s->ModFirstLine = 0;
            s->ModLastPar = s->GetCount() - 1;
            s->ModLineDelta += s->TotalLines - linesBefore;
        } else {
            s->ModFirstPar = s->GetCount();
            s->ModLastPar = -1;
            s->ModLineDelta = 0;
        }
        // While the component is being read or a bracket is open, layout is left for later. With
        // neither a window nor a print canvas there is nothing to lay out for.
        if (ComponentState().Contains(csReading) || FUpdateCount > 0) return;
        SelectFormatTarget();
        if (FParts.State().View.PrintCanvas == nullptr && !HasWindow()) return;
        // The new text is laid out as UpdateMode says, for the width the window has once the scroll bars
        // are set for it.
        Reformat();
        if (!HasWindow()) return;
        setVScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_VERT, 0, true);
        setHScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
        UpdateCaret();
    };
    {
        // A load that fails leaves what it read (at least one paragraph), shown as any loaded text is.
        TScopeFinally done(finish);
        TScopeFail keepOne([this] {
            if (FParagraphs->GetCount() == 0) FParagraphs->AddEmpty();
        });
        FParagraphs->CleanUp();
        FParts.LayingOutPart().UpperCache = TUpperCache{};
        // The records hold positions in the old text and would damage the new one if they were
        // replayed.
        ClearUndo();
        TpmsLineBreak found = psbCRLF;
        FParagraphs->LoadFromStream(Stream, FParts.Options().Settings.NullReplacement,
                                    FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces),
                                    found, ProgressRelay(), FProgress.Interval);
        // The line break style found in the stream is taken over just with this option. Otherwise
        // LineBreak stays as set, and SaveToStream goes on writing that.
        if (FParts.Options().Settings.Options.Contains(pmoAutoLineBreak))
            FParts.Set(KELVOR_PART(Options.Settings.LineBreak), static_cast<TStyleLineBreak>(found),
                       "LoadFromStream", pcNone);
    }
    Change();
}

void TStyleMemo::SaveToStream(TStream* Stream) {
    FParagraphs->SaveToStream(
        Stream, true, FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces),
        static_cast<TpmsLineBreak>(FParts.Options().Settings.LineBreak), ProgressRelay(), FProgress.Interval);
}

// ---------------------------------------------------------------------------------------------------
// Collapsible blocks

bool TStyleMemo::CollapseBlock(int32_t Par, int32_t Level) {
    TUpdateBracket bracket(this);
    return FParagraphs->CollapseExpandPar(Par, Level, Level, true);
}

bool TStyleMemo::ExpandBlock(int32_t Par, int32_t Level) {
    TUpdateBracket bracket(this);
    return FParagraphs->CollapseExpandPar(Par, Level, Level, false);
}

// A paragraph inside a collapsible block has that block collapsed, at the paragraph's own level.
// Just outside of any block does the call go to the caret's navigator; ExpandSel chooses the same
// way.
bool TStyleMemo::CollapseSel() {
    const int32_t par = FParts.State().Nav.Caret->GetParNb();
    const int32_t level = pmsGetParBlockLevel(FParagraphs->getParPointers(par));
    if (level > 0) return CollapseBlock(par, level);
    TUpdateBracket bracket(this);
    return FParts.State().Nav.Caret->Collapse();
}

bool TStyleMemo::ExpandSel() {
    const int32_t par = FParts.State().Nav.Caret->GetParNb();
    const int32_t level = pmsGetParBlockLevel(FParagraphs->getParPointers(par));
    if (level > 0) return ExpandBlock(par, level);
    TUpdateBracket bracket(this);
    return FParts.State().Nav.Caret->Expand();
}

void TStyleMemo::CollapseExpandAll(bool Collapse, bool AllLevels, bool Blocks, bool Dynamic) {
    TUpdateBracket bracket(this);
    if (Blocks) {
        // The levels that begin at each paragraph: above the level left by the one before.
        int32_t before = 0;
        for (int32_t par = 0; par < GetParCount(); ++par) {
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t own = pmsGetParBlockLevel(p);
            // Coming from level 0, a paragraph at level 2 starts the blocks of levels 1 and 2, so
            // both are handled; without AllLevels the loop ends after level 1. A paragraph whose
            // level is not above the one left before it starts none.
            for (int32_t lv = before + 1; lv <= (AllLevels ? own : std::min(own, 1)); ++lv)
                FParagraphs->CollapseExpandBlock(par, lv, Collapse);
            before = Collapse ? pmsGetParBlockEndLevel(p) : pmsGetParBlockStartLevel(p);
        }
    }
    if (Dynamic) {
        // Dynamic runs come from parsing, so all paragraphs are parsed before their runs are
        // walked; otherwise runs not yet found would be passed over.
        EnsureLayout(TLayoutRange::Parse(0, GetParCount() - 1, true));
        int32_t prevLevel = 0;
        for (int32_t par = 0; par < GetParCount(); ++par) {
            // Count and array are fetched anew for each run, because collapsing or expanding in
            // the loop body may change the paragraph.
            for (int32_t k = 0; k < GetDynCount(FParagraphs->getParPointers(par)); ++k) {
                const DynInfoRec& d = GetDynArray(FParagraphs->getParPointers(par))[static_cast<size_t>(k)];
                const int32_t lv = DynToCollapseLevel(d);
                // Collapsing takes each run whose level rises; expanding each collapsed one.
                const bool take = Collapse ? lv > prevLevel : lv > 0 && (d.CollapseState & Bit(pmdCollapsed));
                // The level is remembered before the run may be skipped, so that a passed-over run
                // still counts for the next one. Collapsing over the levels 0, 1, 1, 2 takes the
                // second and the fourth run. The value carries on from one paragraph to the next.
                prevLevel = lv;
                if (!take || (!AllLevels && lv != 1)) continue;
                TStyleNavigator* w = FParts.State().Nav.Work[3];
                w->SetParPos(par, d.RunPos);
                w->RightOfDyn();
                if (Collapse)
                    w->Collapse();
                else
                    w->Expand();
            }
        }
    }
}

void TStyleMemo::MakeCollapsibleBlock(int32_t FromPar, int32_t ToPar) {
    {
        TUpdateBracket bracket(this);
        FParagraphs->MakeCollapsibleBlock(FromPar, ToPar);
    }
}

void TStyleMemo::MakeSelCollapsible() {
    MakeCollapsibleBlock(FParts.State().Nav.SelStart->GetParNb(), FParts.State().Nav.SelEnd->GetParNb());
}

void TStyleMemo::RemoveCollapsibleBlock(int32_t Par) {
    {
        TUpdateBracket bracket(this);
        FParagraphs->RemoveCollapsibleBlock(Par);
    }
}

void TStyleMemo::RemoveSelCollapsible() {
    RemoveCollapsibleBlock(FParts.State().Nav.Caret->GetParNb());
}

std::vector<bool> TStyleMemo::GetBlocksStates(int32_t Par) {
    const ParInfo* p = FParagraphs->getParPointers(Par);
    std::vector<bool> r;
    // Entry 0 belongs to level 1: a paragraph at level 3 gives three entries, and one outside of
    // any block gives an empty vector.
    for (int32_t lv = 1; lv <= pmsGetParBlockLevel(p); ++lv)
        r.push_back(pmsGetParCollapsed(p, lv));
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Dynamic style runs

namespace {

// A run as DynText packs it: its fields in order (58 bytes), then its offset from the range's start.
constexpr size_t PackedRunSize = 62;

// Visits the fields of a run in their packed order, each with its size.
template <typename TRun, typename F> void RunFields(TRun& R, F&& Field) {
    // PackRun and UnpackRun share this one list, so order and sizes agree in both directions.
    // Copying field by field keeps padding of the struct out of the string. A field added here
    // changes PackedRunSize too, and strings packed earlier no longer fit.
    Field(&R.RunPos, 4);
    Field(&R.Attr, 1);
    Field(&R.Level, 1);
    Field(&R.CollapseLevel, 1);
    Field(&R.CollapseState, 1);
    Field(&R.Backgnd, 4);
    Field(&R.Foregnd, 4);
    Field(&R.ContextNo, 4);
    Field(&R.RunCursor, 2);
    Field(R.KeyStack, sizeof R.KeyStack);
    Field(&R.StartLen, 2);
    Field(&R.StopLen, 2);
}

void PackRun(AnsiString& Out, const DynInfoRec& R, int32_t Offset) {
    RunFields(R, [&](const void* P, size_t N) { Out.append(static_cast<const char*>(P), N); });
    Out.append(reinterpret_cast<const char*>(&Offset), 4);
}

DynInfoRec UnpackRun(const char* P, int32_t& Offset) {
    DynInfoRec r;
    // The bytes are copied out one field at a time, since P need not be aligned for the field
    // types. The caller has to make sure that PackedRunSize bytes are there.
    RunFields(r, [&](void* D, size_t N) {
        std::memcpy(D, P, N);
        P += N;
    });
    std::memcpy(&Offset, P, 4);
    return r;
}

} // namespace

AnsiString TStyleMemo::DynText(int32_t StartPos, int32_t EndPos) {
    // The string is built as a 4-byte run count, the packed runs and then the plain text. The ends
    // may come in either order and are clamped to the text; an empty range gives an empty string
    // with no count at all.
    if (StartPos > EndPos) std::swap(StartPos, EndPos);
    StartPos = std::clamp(StartPos, 0, getCharCount());
    EndPos = std::clamp(EndPos, 0, getCharCount());
    if (StartPos == EndPos) return AnsiString();
    AnsiString runs;
    int32_t count = 0;
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    w->SetPos(StartPos);
    w->RightOfDyn();
    // The run in force at the start is packed first with offset 0, even if it began earlier, so
    // that the text keeps its look when put in elsewhere.
    PackRun(runs, w->GetDynInfo(), 0);
    ++count;
    for (int32_t par = w->GetParNb(); par < GetParCount(); ++par) {
        const ParInfo* p = FParagraphs->getParPointers(par);
        if (p->StartPos > EndPos) break;
        for (const DynInfoRec& d : GetDynArray(p)) {
            const int32_t at = p->StartPos + d.RunPos;
            // A run exactly at StartPos is in the string already, hence the strict comparison. For
            // the range 100 to 120 a run at 105 is packed with offset 5, while one at 120 styles
            // text outside and is left out.
            if (at > StartPos && at < EndPos) {
                PackRun(runs, d, at - StartPos);
                ++count;
            }
        }
    }
    AnsiString out(reinterpret_cast<const char*>(&count), 4);
    out += runs;
    out += GetTextPart(StartPos, EndPos);
    return out;
}

void TStyleMemo::SetDynText(int32_t StartPos, int32_t EndPos, const AnsiString* Data) {
    if (Data == nullptr) return;
    const AnsiString& d = *Data;
    int32_t count = 0;
    // The count comes from the data and is checked before use: negative, or claiming more runs
    // than the bytes can hold, it becomes 0. The product is taken in 64 bits so that a large count
    // cannot wrap round. With fewer than 4 bytes there are neither runs nor text.
    if (d.size() >= 4) std::memcpy(&count, d.data(), 4);
    if (count < 0 || static_cast<uint64_t>(count) * PackedRunSize > d.size() - std::min<size_t>(d.size(), 4))
        count = 0;
    const size_t textAt = d.size() >= 4 ? 4 + static_cast<size_t>(count) * PackedRunSize : d.size();
    const AnsiString text = d.substr(std::min(textAt, d.size()));
    TStyleNavigator selLo(static_cast<TStyleMemoModel*>(this));
    TStyleNavigator selHi(static_cast<TStyleMemoModel*>(this));
    // The user's selection is carried across the replacement by two navigators, and caretLow
    // remembers its direction, so that it can be set up the same way round at the end.
    selLo.SetPos(FParts.State().Nav.SelStart->GetPos());
    selHi.SetPos(FParts.State().Nav.SelEnd->GetPos());
    selHi.Forward = true;
    const bool caretLow = FParts.State().Sel.Length >= 0;
    {
        TUpdateBracket bracket(this);
        setSelStart(std::min(StartPos, EndPos));
        setSelLength(std::abs(EndPos - StartPos));
        // The start is noted now, because SetSelTextBuf leaves SelStart behind the new text, and
        // the run offsets count from its beginning.
        const int32_t at = FParts.State().Nav.SelStart->GetPos();
        SetSelTextBuf(text.c_str());
        for (int32_t k = 0; k < count; ++k) {
            int32_t offset = 0;
            DynInfoRec r = UnpackRun(d.data() + 4 + static_cast<size_t>(k) * PackedRunSize, offset);
            if (DynToContext(r) != 0) {
                r.Attr &= static_cast<uint8_t>(~pmDynHasLevel);
                r.Level = 255;
            }
            TStyleNavigator* w = FParts.State().Nav.Work[3];
            // Offsets outside the inserted text are pulled back to its ends. A position that falls
            // between the CR and the LF of a break lies past the paragraph's length and takes no
            // run.
            w->SetPos(at + std::clamp(offset, 0, static_cast<int32_t>(text.size())));
            if (w->GetOffset() > GetParLength(w->GetPar())) continue;
            w->RightOfDyn();
            w->AddDyn(r);
            ExcludeState(w->GetPar(), pmpFormatted);
        }
    }
    if (caretLow) {
        setSelStart(selLo.GetPos());
        setSelLength(selHi.GetPos() - selLo.GetPos());
    } else {
        setSelStart(selHi.GetPos());
        setSelLength(selLo.GetPos() - selHi.GetPos());
    }
}

void TStyleMemo::SetDynStyle(int32_t StartPos, int32_t EndPos, uint8_t Style, TColor Backgnd, TColor Foregnd,
                             int32_t Context, TCursor Cursor, int32_t Level, bool Collapsible) {
    TStyleNavigator a(static_cast<TStyleMemoModel*>(this));
    TStyleNavigator b(static_cast<TStyleMemoModel*>(this));
    a.SetPos(std::min(StartPos, EndPos));
    b.SetPos(std::max(StartPos, EndPos));
    SetDynStyle(&a, &b, Style, Backgnd, Foregnd, Context, Cursor, Level, Collapsible);
}

void TStyleMemo::SetDynStyle(TStyleNavigator* From, TStyleNavigator* To, uint8_t Style, TColor Backgnd,
                             TColor Foregnd, int32_t Context, TCursor Cursor, int32_t Level,
                             bool Collapsible) {
    // The range must hold at least one character and From must come first; the overload that takes
    // positions sorts them before it calls.
    if (From == nullptr || To == nullptr || From->GetPos() >= To->GetPos()) return;
    DynInfoRec run;
    // Just the low six bits of Style are used, and the two flags are set here. A negative Level
    // means no level: the flag stays off and the field holds 0.
    run.Attr = static_cast<uint8_t>((Style & 0x3F) | pmDynActive | (Level >= 0 ? pmDynHasLevel : 0));
    run.Level = static_cast<uint8_t>(std::clamp(Level, 0, 255));
    run.Backgnd = Backgnd;
    run.Foregnd = Foregnd;
    run.ContextNo = Context;
    run.RunCursor = static_cast<int16_t>(Cursor);
    if (Collapsible) {
        // A collapsible run needs a level of at least 1, so Level 0 or a negative one becomes 1
        // here, whatever run.Level says.
        run.CollapseLevel = static_cast<uint8_t>(std::clamp(Level, 1, 255));
        run.CollapseState = Bit(pmdCollapsible);
    }
    const int32_t fromPar = From->GetParNb();
    const int32_t toPar = To->GetParNb();
    // What is in force at the end goes on after the range.
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    // This has to be read before the run starts in the range are erased, as one of them may be
    // what gives the text behind To its style.
    w->Assign(To);
    w->RightOfDyn();
    DynInfoRec after = w->GetDynInfo();
    if (!(after.Attr & pmDynActive)) after = DynInfoRec{};
    // Run starts inside the range go; the new run starts at From and ends at To.
    for (int32_t par = fromPar; par <= toPar; ++par) {
        ParInfo* p = FParagraphs->getParPointers(par);
        if (!HasState(p, pmpHasExtra)) continue;
        // Both bounds are inclusive. A run that starts exactly at To goes as well, but its style
        // is held in after and is put back at that place.
        const int32_t lo = par == fromPar ? From->GetOffset() : 0;
        const int32_t hi = par == toPar ? To->GetOffset() : INT32_MAX;
        TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
        d.erase(std::remove_if(d.begin(), d.end(),
                               [&](const DynInfoRec& r) { return r.RunPos >= lo && r.RunPos <= hi; }),
                d.end());
    }
    w->SetParPos(fromPar, From->GetOffset());
    w->AddDyn(run);
    // Runs are stored by paragraph, so a style that crosses a break is also entered as the start
    // style of each further paragraph. From paragraph 2, offset 5, to paragraph 4, offset 3, the
    // run begins in paragraph 2, paragraphs 3 and 4 start with it, and after begins in paragraph 4
    // at offset 3.
    for (int32_t par = fromPar + 1; par <= toPar; ++par)
        SetStartDynAttrib(FParagraphs->getParPointers(par), &run, true);
    w->SetParPos(toPar, To->GetOffset());
    if (w->GetOffset() < GetParLength(w->GetPar())) {
        // When To is at the end of its paragraph, what follows is the start of the next one, so
        // after goes there instead. At the end of the last paragraph nothing follows and it is
        // dropped.
        w->AddDyn(after);
    } else if (toPar + 1 < GetParCount()) {
        SetStartDynAttrib(FParagraphs->getParPointers(toPar + 1), &after, true);
    }
    for (int32_t par = fromPar; par <= toPar; ++par)
        ExcludeState(FParagraphs->getParPointers(par), pmpFormatted);
    FParagraphs->ExtendMods(fromPar, 0, toPar);
    // Navigators from this place on may hold run numbers that no longer match the changed arrays.
    TStyleNavigator::InvalidateNavs(GetNavigators(), FParagraphs->getParPointers(fromPar)->StartPos, toPar);
    if (FUpdateCount == 0) EndModifications();
}

void TStyleMemo::ClearStyle(int32_t Pos) {
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    w->SetPos(Pos);
    w->RightOfDyn();
    const int32_t par = w->GetParNb();
    ParInfo* p = w->GetPar();
    // The run that covers Pos is the last one beginning at or before it in this paragraph. -1
    // means that none does and the style comes from the paragraph's start.
    const int32_t idx = w->GetDynNb() - 1;
    {
        TUpdateBracket bracket(this);
        if (idx >= 0) {
            // The run ends where it begins: an inactive run takes its place.
            DynInfoRec& r = p->LenOrExtra.Extra->Dyns[static_cast<size_t>(idx)];
            // Erasing the run would let the one before it flow on over this text. An inactive run
            // at the same offset ends that one as well, so the offset is saved before the record
            // is reset.
            const int32_t at = r.RunPos;
            r = DynInfoRec{};
            r.RunPos = at;
        } else if (GetStartDynAttrib(p)->Attr & pmDynActive) {
            SetStartDynAttrib(p, nullptr, false);
        }
        ExcludeState(p, pmpFormatted);
        FParagraphs->ExtendMods(par, 0, par);
        TStyleNavigator::InvalidateNavs(GetNavigators(), p->StartPos, par);
    }
}

// Takes out the run starts from StartPos to EndPos, both inclusive, with the two ends in either
// order. A run that began before the range is not cut off and goes on through it.
void TStyleMemo::ClearStyleRange(int32_t StartPos, int32_t EndPos) {
    if (StartPos > EndPos) std::swap(StartPos, EndPos);
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    w->SetPos(StartPos);
    const int32_t fromPar = w->GetParNb();
    w->SetPos(EndPos);
    const int32_t toPar = w->GetParNb();
    {
        TUpdateBracket bracket(this);
        for (int32_t par = fromPar; par <= toPar; ++par) {
            ParInfo* p = FParagraphs->getParPointers(par);
            if (!HasState(p, pmpHasExtra)) continue;
            TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
            d.erase(std::remove_if(d.begin(), d.end(),
                                   [&](const DynInfoRec& r) {
                                       // Run positions count from the start of their paragraph, so
                                       // the start position is added before comparing: a run at
                                       // offset 5 of a paragraph that starts at 100 is tested as
                                       // 105.
                                       const int32_t at = p->StartPos + r.RunPos;
                                       return at >= StartPos && at <= EndPos;
                                   }),
                    d.end());
            ExcludeState(p, pmpFormatted);
        }
        FParagraphs->ExtendMods(fromPar, 0, toPar);
        TStyleNavigator::InvalidateNavs(GetNavigators(), FParagraphs->getParPointers(fromPar)->StartPos,
                                        toPar);
    }
}
