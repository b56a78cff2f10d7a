// Kelvor styled-text memo: replacing the selection (every text change goes through SetSelTextBuf), the
// undo list, style toggles, the keep-block bracket, streams, collapsible blocks and dynamic style runs.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include <algorithm>
#include <cstring>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

constexpr int32_t MaxUndoLevel = 134217727;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Replacing the selection

void TStyleMemo::SetSelTextBuf(const char* Buffer) {
    if (FEvents.OnBeforeChange) FEvents.OnBeforeChange(this, Buffer);
    DoNotify(FObservers.Changes, TpmEvents{pmeBeforeChange});

    // An end between the CR and the LF of a paragraph break goes back to its paragraph's end.
    for (TStyleNavigator* n : {FNav.SelStart, FNav.SelEnd}) {
        const int32_t len = GetParLength(n->GetPar());
        if (n->GetOffset() > len) n->SetParPos(n->GetParNb(), len);
    }
    {
        const int32_t len = FNav.SelEnd->GetPos() - FNav.SelStart->GetPos();
        FSel.Length = FSel.Length < 0 ? -len : len;
    }
    const bool empty = Buffer == nullptr || *Buffer == 0;
    if (FSel.Length == 0 && empty) return;

    if (FSel.ColumnBlock) {
        // The block's piece of every paragraph goes; the new text then goes in at the caret.
        FSel.ColumnBlock = false;
        const int32_t p1 = FNav.SelStart->GetParNb();
        const int32_t p2 = FNav.SelEnd->GetParNb();
        const int32_t c1 = std::min(FSel.BlockCol1, FSel.BlockCol2);
        const int32_t c2 = std::max(FSel.BlockCol1, FSel.BlockCol2);
        // One bracket: a single undo takes back the whole replacement.
        TUpdateBracket bracket(this);
        for (int32_t par = p1; par <= p2; ++par) {
            setSelPar(par);
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t o1 = ColToOffset(p, c1, FFormat.TabStops, GetStaticFormat());
            const int32_t o2 = ColToOffset(p, c2, FFormat.TabStops, GetStaticFormat());
            setSelCol(o1);
            setSelLength(o2 - getSelCol());
            SetSelTextBuf(nullptr);
        }
        if (!empty) SetSelTextBuf(Buffer);
        return;
    }

    FSel.PadSpaces.clear();
    FSel.KeepX = NoKeepX;
    Modified = true;
    const bool discard = FSettings.Options.Contains(pmoDiscardTrailingSpaces) && !FUndo.InUndo;
    if (discard && !empty) {
        // A text that starts with a line break leaves no blanks at the end of the line above: the store
        // replaces the blanks before the selection too. They belong to the replaced text here already, so
        // that undo puts them back.
        const char* b = Buffer;
        while (*b == ' ' || *b == '\t')
            ++b;
        if (*b == '\r' || *b == '\n') {
            const ParInfo* p = FNav.SelStart->GetPar();
            int32_t o = FNav.SelStart->GetOffset();
            const int32_t o0 = o;
            while (o > 0 && (p->ParText[o - 1] == ' ' || p->ParText[o - 1] == '\t'))
                --o;
            if (o < o0) {
                FNav.SelStart->SetParPos(FNav.SelStart->GetParNb(), o);
                const int32_t len = FNav.SelEnd->GetPos() - FNav.SelStart->GetPos();
                FSel.Length = FSel.Length < 0 ? -len : len;
            }
        }
    }

    const int32_t upperPos = FNav.SelEnd->GetPos();
    const int32_t upperPar = FNav.SelEnd->GetParNb();
    const int32_t lowerPos = FNav.SelStart->GetPos();
    const int32_t lowerPar = FNav.SelStart->GetParNb();
    {
        TStyleNavigator* w = FNav.Work[2];
        w->Assign(FNav.SelEnd);
        w->RightOfDyn();
        FEdit.StyleAtEnd = w->GetDynInfo();
    }
    if (FWidest.Par >= 0 && FWidest.Par >= FNav.SelStart->GetPar()->FirstLine &&
        FWidest.Par <= LineOf(FNav.SelEnd))
        FWidest.Par = -1;
    FSel.LineSelectLine = -1;

    bool extended = false;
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
            if (recorded && !extended && FUndo.Pos > 0) RemoveUndo(FUndo.Pos - 1);
        });
        ++FUpdateCount;
        TScopeExit lower([this] { --FUpdateCount; });
        FParagraphs->InsertBuf(Buffer, FNav.SelStart, FNav.SelEnd, discard, !FEdit.NoBalance && !FUndo.InUndo,
                               charDelta, lineDelta, runsTouched);
    }
    const int32_t parDelta = GetParCount() - parsBefore;
    if (recorded && FUndo.Pos > 0)
        FUndo.List[static_cast<size_t>(FUndo.Pos - 1)].EndPos = FNav.SelEnd->GetPos();
    if (FUpdateCount > 0) ExcludeState(FNav.SelStart->GetPar(), pmpFormatted);

    // The upper-case cache follows the paragraphs, or goes with its paragraph.
    if (FUpperCache.Par >= lowerPar && FUpperCache.Par <= upperPar)
        FUpperCache = TUpperCache{};
    else if (FUpperCache.Par > upperPar)
        FUpperCache.Par += parDelta;

    // The other navigators follow the edit.
    {
        const int32_t newEnd = FNav.SelEnd->GetPos();
        const int32_t lowerParStart = FNav.SelStart->GetPar()->StartPos;
        const std::vector<TStyleNavigator*> navs = GetNavigators();
        for (TStyleNavigator* n : navs) {
            if (n == FNav.SelStart || n == FNav.SelEnd) continue;
            const int32_t p = n->GetPos();
            int32_t target = p;
            if (p > upperPos || (p == upperPos && upperPos > lowerPos)) {
                target = p + charDelta;
            } else if (p > lowerPos || (p == lowerPos && upperPos == lowerPos && n->Forward)) {
                if (n->FreeOnDelete && !(n->Forward ? p == upperPos : p == lowerPos)) {
                    delete n;
                    continue;
                }
                target = n->Forward ? newEnd : lowerPos;
            }
            if (target >= lowerParStart || p >= lowerParStart) {
                n->Invalidate();
                n->SetPos(target);
            }
        }
    }

    // Style runs: the run that was in force after the replaced text goes on after the new text.
    bool parseNeeded = true;
    {
        const DynInfoRec a = FNav.SelStart->GetDynInfo();
        const bool active = (a.Attr & pmDynActive) != 0;
        const bool level = (a.Attr & pmDynHasLevel) != 0;
        if (runsTouched || (active && level)) {
            TStyleNavigator* w = FNav.Work[2];
            w->Assign(FNav.SelEnd);
            w->RightOfDyn();
            const DynInfoRec now = w->GetDynInfo();
            if (std::memcmp(&now.Attr, &FEdit.StyleAtEnd.Attr, sizeof(DynInfoRec) - sizeof(int32_t)) != 0 &&
                FNav.SelEnd->GetOffset() < GetParLength(FNav.SelEnd->GetPar())) {
                DynInfoRec r = FEdit.StyleAtEnd;
                w->Assign(FNav.SelEnd);
                w->AddDyn(r);
                ExcludeState(FNav.SelEnd->GetPar(), pmpFormatted);
            }
            FParagraphs->ModFirstLine =
                std::min(FParagraphs->ModFirstLine, FNav.SelStart->GetPar()->FirstLine);
        }
        parseNeeded = runsTouched || !(active && !level);
        ParInfo* lp = FNav.SelStart->GetPar();
        if (HasState(lp, pmpParseAll)) {
            ExcludeState(lp, pmpParseAll);
            parseNeeded = true;
        }
    }
    if (parseNeeded) {
        if (FEvents.OnParse) {
            ++FUpdateCount;
            TScopeExit lower([this] { --FUpdateCount; });
            ExcludeState(FNav.SelStart->GetPar(), pmpFormatted);
            FEvents.OnParse(this, FNav.SelStart->GetPos(), FNav.SelEnd->GetPos());
        }
        if (KeywordsActive()) {
            // The paragraphs of the new text are parsed again by the end-of-change work (or, inside a
            // bracket, by the bracket's end), before they are formatted; a changed state at their end
            // flows on from there.
            TStyleNavigator* lo = FNav.Work[2];
            TStyleNavigator* hi = FNav.Work[3];
            lo->Assign(FNav.SelStart);
            hi->Assign(FNav.SelEnd);
            if (FObjects.Highlighter != nullptr && FUpdateCount == 0)
                FObjects.Highlighter->FixRange(lo, hi, FObjects.StartStopKeys->GetCount(),
                                               FObjects.Keywords->GetCount());
            const int32_t first = std::min(lo->GetParNb(), hi->GetParNb());
            const int32_t last = std::max(lo->GetParNb(), hi->GetParNb());
            for (int32_t par = first; par <= last; ++par) {
                ParInfo* p = FParagraphs->getParPointers(par);
                ExcludeState(p, pmpSSDone);
                ExcludeState(p, pmpKeywDone);
            }
            // A range the highlighter widened is recorded as modified too.
            TParagraphsList* store = FParagraphs.get();
            if (first < store->ModFirstPar || last > store->ModLastPar) store->ExtendMods(first, 0, last);
            store->ParsedUpTo = std::min(store->ParsedUpTo, first - 1);
        } else if (FUpdateCount > 0) {
            ParInfo* lp = FNav.SelStart->GetPar();
            ExcludeState(lp, pmpSSDone);
            ExcludeState(lp, pmpKeywDone);
        }
    }

    FSel.PadSpaces.clear();
    FSel.Length = 0;
    FSel.ColumnBlock = false;
    if (FEdit.NoCleanup) return;

    if (GetStaticFormat() && !FUndo.InUndo) {
        // The end of the new text is kept in a navigator of its own while pairs of codes go.
        TStyleNavigator keep(static_cast<TStyleMemoModel*>(this));
        keep.Forward = true;
        keep.SetPos(FNav.SelEnd->GetPos());
        // The pairs removed belong to this edit: outside a bracket their records and the edit's own
        // get a group of their own, so that one undo takes the whole edit back.
        const bool outer = FUpdateCount == 0;
        const int32_t recordsBefore = FUndo.Pos;
        if (outer) FUndo.BracketSerial = FUndo.BracketSerial == INT32_MAX ? 1 : FUndo.BracketSerial + 1;
        {
            ++FUpdateCount;
            TScopeExit lower([this] { --FUpdateCount; });
            CleanCodePairs(FNav.SelStart->GetParNb(), FNav.SelEnd->GetParNb());
        }
        if (outer && recorded && FUndo.Pos > recordsBefore && recordsBefore > 0)
            FUndo.List[static_cast<size_t>(recordsBefore - 1)].Group = FUndo.BracketSerial;
        FNav.SelEnd->SetPos(keep.GetPos());
    }
    FNav.SelStart->Assign(FNav.SelEnd);
    FNav.Caret = FNav.SelStart;
    if (FUpdateCount == 0) EndModifications();
}

void TStyleMemo::CleanCodePairs(int32_t FromPar, int32_t ToPar) {
    TFlagScope noCleanup(FEdit.NoCleanup, true);
    TFlagScope noBalance(FEdit.NoBalance, true);
    const int32_t count = GetParCount();
    ToPar = std::min(ToPar, count - 1);
    for (int32_t par = std::max(FromPar, 0); par <= ToPar; ++par) {
        int32_t j = 0;
        for (;;) {
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t len = GetParLength(p);
            if (j >= len) break;
            const char* t = p->ParText;
            if (!IsStyleCode(t[j])) {
                ++j;
                continue;
            }
            int32_t k = j + 1;
            while (k < len && IsStyleCode(t[k]) && t[k] != t[j])
                ++k;
            if (k < len && t[k] == t[j]) {
                // Two equal codes with only codes between them toggle nothing: both go.
                const int32_t base = p->StartPos;
                for (int32_t at : {base + k, base + j}) {
                    FNav.SelStart->SetPos(at);
                    FNav.SelEnd->SetPos(at + 1);
                    FSel.Length = 1;
                    SetSelTextBuf(nullptr);
                }
                continue;
            }
            ++j;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Undo

bool TStyleMemo::RecordUndo(bool& Extended) {
    Extended = false;
    if (FUndo.InUndo || ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning) ||
        FUndo.MaxLevel == 0)
        return false;
    while (static_cast<int32_t>(FUndo.List.size()) > FUndo.Pos)
        RemoveUndo(static_cast<int32_t>(FUndo.List.size()) - 1);
    const int32_t caret = CaretPos();
    if (FSel.Length == 0 && FUndo.Pos > 0 && !FSel.Moved) {
        const TUndoRecord& r = FUndo.List[static_cast<size_t>(FUndo.Pos - 1)];
        if (caret == r.EndPos && caret != r.StartPos && UndoGroup() == r.Group) {
            FSel.Moved = false;
            Extended = true;
            return true;
        }
    }
    FSel.Moved = false;
    TUndoRecord r;
    r.Text = getSelText();
    r.Group = UndoGroup();
    r.StartPos = FNav.SelStart->GetPos();
    r.EndPos = r.StartPos;
    if (FUndo.MaxLevel > 0)
        while (FUndo.Pos >= FUndo.MaxLevel && FUndo.Pos > 0)
            RemoveUndo(0);
    FUndo.Bytes += r.Size();
    FUndo.List.push_back(std::move(r));
    ++FUndo.Pos;
    LimitUndoSpace();
    return FUndo.Pos > 0;
}

void TStyleMemo::LimitUndoSpace() {
    if (FUndo.MaxSpace <= 0) return;
    while (FUndo.Bytes > FUndo.MaxSpace && static_cast<int32_t>(FUndo.List.size()) > FUndo.Pos)
        RemoveUndo(static_cast<int32_t>(FUndo.List.size()) - 1);
    while (FUndo.Bytes > FUndo.MaxSpace && FUndo.Pos > 0)
        RemoveUndo(0);
}

void TStyleMemo::ClearUndo() {
    FUndo.List.clear();
    FUndo.Pos = 0;
    FUndo.Bytes = 0;
}

void TStyleMemo::RemoveUndo(int32_t Index) {
    if (Index < 0 || Index >= static_cast<int32_t>(FUndo.List.size()))
        throw EListError("List index out of bounds");
    FUndo.Bytes -= FUndo.List[static_cast<size_t>(Index)].Size();
    FUndo.List.erase(FUndo.List.begin() + Index);
    if (Index < FUndo.Pos) --FUndo.Pos;
}

const TUndoRecord& TStyleMemo::getUndoList(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FUndo.List.size()))
        throw EListError("List index out of bounds");
    return FUndo.List[static_cast<size_t>(Index)];
}

int32_t TStyleMemo::TurnUndoRecord(int32_t Index) {
    const TUndoRecord r = FUndo.List[static_cast<size_t>(Index)];
    FUndo.Bytes -= r.Size();
    setSelStart(r.StartPos);
    setSelLength(r.EndPos - r.StartPos);
    // The record turns round: it keeps the text the edit put in, so that it can be done or undone again.
    TUndoRecord& back = FUndo.List[static_cast<size_t>(Index)];
    back.Text = getSelText();
    back.StartPos = FNav.SelStart->GetPos();
    back.EndPos = back.StartPos + static_cast<int32_t>(r.Text.size());
    back.Group = r.Group;
    FUndo.Bytes += back.Size();
    SetSelTextBuf(r.Text.c_str());
    return r.Group;
}

void TStyleMemo::Undo() {
    TFlagScope inUndo(FUndo.InUndo, true);
    TUpdateBracket bracket(this);
    while (FUndo.Pos > 0) {
        const int32_t group = TurnUndoRecord(--FUndo.Pos);
        if (!(FUndo.Pos > 0 && group != 0 && FUndo.List[static_cast<size_t>(FUndo.Pos - 1)].Group == group))
            break;
    }
}

void TStyleMemo::Redo() {
    TFlagScope inUndo(FUndo.InUndo, true);
    TUpdateBracket bracket(this);
    while (FUndo.Pos < static_cast<int32_t>(FUndo.List.size())) {
        const int32_t group = TurnUndoRecord(FUndo.Pos++);
        if (!(FUndo.Pos < static_cast<int32_t>(FUndo.List.size()) && group != 0 &&
              FUndo.List[static_cast<size_t>(FUndo.Pos)].Group == group))
            break;
    }
}

bool TStyleMemo::CanUndo() {
    return FUndo.InUndo ? FUndo.Pos >= 2 : FUndo.Pos >= 1;
}

bool TStyleMemo::CanRedo() {
    const auto count = static_cast<int32_t>(FUndo.List.size());
    return FUndo.InUndo ? count >= FUndo.Pos : FUndo.Pos < count;
}

void TStyleMemo::setUndoMaxLevel(int32_t Value) {
    if (Value > MaxUndoLevel) throw EListError("Undo set too high");
    if (Value >= 0) {
        while (static_cast<int32_t>(FUndo.List.size()) > std::max(FUndo.Pos, Value))
            RemoveUndo(static_cast<int32_t>(FUndo.List.size()) - 1);
        while (Value < FUndo.Pos)
            RemoveUndo(0);
    }
    FUndo.MaxLevel = Value;
}

void TStyleMemo::setUndoMaxSpace(int32_t Value) {
    if (Value > 0) {
        while (static_cast<int32_t>(FUndo.List.size()) > FUndo.Pos && Value < FUndo.Bytes)
            RemoveUndo(static_cast<int32_t>(FUndo.List.size()) - 1);
        while (Value < FUndo.Bytes && !FUndo.List.empty())
            RemoveUndo(0);
    }
    FUndo.MaxSpace = Value;
}

void TStyleMemo::SaveUndo(TStream* Stream) {
    WriteUndo(Stream, FUndo.List, FUndo.Pos);
}

void TStyleMemo::LoadUndo(TStream* Stream) {
    ClearUndo();
    {
        TScopeFail refused([this] { ClearUndo(); });
        ReadUndo(Stream, FUndo.List, FUndo.Pos);
    }
    // The byte total is the memo's own figure, counted from what was read. The brackets that follow are
    // numbered past the groups read, so that none of them is taken for one of the loaded groups.
    FUndo.Bytes = 0;
    for (const TUndoRecord& r : FUndo.List) {
        FUndo.Bytes += r.Size();
        FUndo.BracketSerial = std::max(FUndo.BracketSerial, r.Group);
    }
}

// ---------------------------------------------------------------------------------------------------
// Style toggles and the keep-block bracket

void TStyleMemo::SetSelAttrib(char Code) {
    if (!GetStaticFormat()) return;
    TStyleNavigator remembered(static_cast<TStyleMemoModel*>(this));
    remembered.SetPos(FNav.SelStart->GetPos());
    const int32_t l = FSel.Length;
    AnsiString text;
    text.push_back(Code);
    text += getSelText();
    text.push_back(Code);
    {
        TFlagScope noBalance(FEdit.NoBalance, true);
        TFlagScope noCleanup(FEdit.NoCleanup, l == 0 || FEdit.NoCleanup);
        setSelText(text);
    }
    if (l == 0) {
        // The caret goes between the two codes, so that typing there is styled.
        setSelStart(FNav.SelStart->GetPos() + 1);
        if (FUpdateCount == 0) EndModifications();
        return;
    }
    const int32_t p = FNav.SelStart->GetPos();
    if (l < 0) {
        setSelStart(p);
        setSelLength(remembered.GetPos() - p);
    } else {
        setSelStart(remembered.GetPos());
        setSelLength(p - remembered.GetPos());
    }
}

void TStyleMemo::PrepareKeepBlock() {
    // A bracket inside another (a paste that inserts a column block) leaves the block to the outer one.
    if (FEdit.KeepDepth++ > 0) return;
    if (!FSettings.Options.Contains(pmoPersistentBlocks)) {
        setSelLength(0);
        return;
    }
    FEdit.KeepColumn = FSel.ColumnBlock;
    if (FSel.ColumnBlock) {
        FEdit.KeepCols[0] = FSel.BlockCol1 - FNav.SelStart->GetColNb();
        FEdit.KeepCols[1] = FSel.BlockCol2 - FNav.SelEnd->GetColNb();
    }
    FSel.ColumnBlock = false;
    FEdit.KeepNavs[0] = new TStyleNavigator(static_cast<TStyleMemoModel*>(this));
    FEdit.KeepNavs[1] = new TStyleNavigator(static_cast<TStyleMemoModel*>(this));
    FEdit.KeepNavs[0]->SetPos(FNav.SelStart->GetPos());
    FEdit.KeepNavs[1]->SetPos(FNav.SelEnd->GetPos());
    FEdit.KeepNavs[1]->Forward = true;
    const int32_t caret = FNav.Caret->GetPos();
    FNav.SelStart->SetPos(caret);
    FNav.SelEnd->SetPos(caret);
    FNav.Caret = FNav.SelStart;
    FSel.Length = 0;
    FEdit.KeepOpen = true;
    BeginUpdate();
}

void TStyleMemo::EndKeepBlock() {
    if (FEdit.KeepDepth == 0 || --FEdit.KeepDepth > 0 || !FEdit.KeepOpen) return;
    FEdit.KeepOpen = false;
    FNav.FreeCaret->SetPos(FNav.SelStart->GetPos());
    FNav.SelStart->SetPos(FEdit.KeepNavs[0]->GetPos());
    FNav.SelEnd->SetPos(FEdit.KeepNavs[1]->GetPos());
    delete FEdit.KeepNavs[0];
    delete FEdit.KeepNavs[1];
    FEdit.KeepNavs[0] = FEdit.KeepNavs[1] = nullptr;
    if (FEdit.KeepColumn) {
        FSel.BlockCol1 = FNav.SelStart->GetColNb() + FEdit.KeepCols[0];
        FSel.BlockCol2 = FNav.SelEnd->GetColNb() + FEdit.KeepCols[1];
        FSel.ColumnBlock = true;
    }
    FSel.Length = FNav.SelEnd->GetPos() - FNav.SelStart->GetPos();
    FSel.PadSpaces.clear();
    FNav.Caret = FNav.FreeCaret;
    EndUpdate();
    if (FUpdateCount == 0) ScrollInView();
}

// ---------------------------------------------------------------------------------------------------
// Streams

TNotifyEvent TStyleMemo::ProgressRelay() {
    // The store reports with itself as the sender; the memo's handler hears of the memo.
    if (!FProgress.OnProgress) return {};
    return [this](TObject*) {
        if (FProgress.OnProgress) FProgress.OnProgress(this);
    };
}

void TStyleMemo::LoadFromStream(TStream* Stream) {
    Modified = true;
    ++FUpdateCount;
    const int32_t linesBefore = FParagraphs->TotalLines;
    auto finish = [&]() {
        ForgetWidest();
        FSel.Length = 0;
        FSel.PadSpaces.clear();
        FNav.Caret = FNav.SelStart;
        FSel.KeepX = NoKeepX;
        for (TStyleNavigator* n : GetNavigators()) {
            n->Invalidate();
            n->SetPos(0);
        }
        if (FEvents.OnParse) FEvents.OnParse(this, 0, getCharCount());
        --FUpdateCount;
        FViewport.TopOrigin = 0;
        FViewport.DisplayLeft = 0;
        FAnim.X = FAnim.Y = 0;
        if (FProgress.OnProgress) FProgress.OnProgress(this);
        TParagraphsList* s = FParagraphs.get();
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
        if (ComponentState().Contains(csReading) || FUpdateCount > 0) return;
        SelectFormatTarget();
        if (FView.PrintCanvas == nullptr && !HasWindow()) return;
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
        FUpperCache = TUpperCache{};
        ClearUndo();
        TpmsLineBreak found = psbCRLF;
        FParagraphs->LoadFromStream(Stream, FSettings.NullReplacement,
                                    FSettings.Options.Contains(pmoDiscardTrailingSpaces), found,
                                    ProgressRelay(), FProgress.Interval);
        if (FSettings.Options.Contains(pmoAutoLineBreak))
            FSettings.LineBreak = static_cast<TStyleLineBreak>(found);
    }
    Change();
}

void TStyleMemo::SaveToStream(TStream* Stream) {
    FParagraphs->SaveToStream(Stream, true, FSettings.Options.Contains(pmoDiscardTrailingSpaces),
                              static_cast<TpmsLineBreak>(FSettings.LineBreak), ProgressRelay(),
                              FProgress.Interval);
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

bool TStyleMemo::CollapseSel() {
    const int32_t par = FNav.Caret->GetParNb();
    const int32_t level = pmsGetParBlockLevel(FParagraphs->getParPointers(par));
    if (level > 0) return CollapseBlock(par, level);
    TUpdateBracket bracket(this);
    return FNav.Caret->Collapse();
}

bool TStyleMemo::ExpandSel() {
    const int32_t par = FNav.Caret->GetParNb();
    const int32_t level = pmsGetParBlockLevel(FParagraphs->getParPointers(par));
    if (level > 0) return ExpandBlock(par, level);
    TUpdateBracket bracket(this);
    return FNav.Caret->Expand();
}

void TStyleMemo::CollapseExpandAll(bool Collapse, bool AllLevels, bool Blocks, bool Dynamic) {
    TUpdateBracket bracket(this);
    if (Blocks) {
        // The levels that begin at each paragraph: above the level left by the one before.
        int32_t before = 0;
        for (int32_t par = 0; par < GetParCount(); ++par) {
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t own = pmsGetParBlockLevel(p);
            for (int32_t lv = before + 1; lv <= (AllLevels ? own : std::min(own, 1)); ++lv)
                FParagraphs->CollapseExpandBlock(par, lv, Collapse);
            before = Collapse ? pmsGetParBlockEndLevel(p) : pmsGetParBlockStartLevel(p);
        }
    }
    if (Dynamic) {
        EnsureLayout(TLayoutRange::Parse(0, GetParCount() - 1, true));
        int32_t prevLevel = 0;
        for (int32_t par = 0; par < GetParCount(); ++par) {
            for (int32_t k = 0; k < GetDynCount(FParagraphs->getParPointers(par)); ++k) {
                const DynInfoRec& d = GetDynArray(FParagraphs->getParPointers(par))[static_cast<size_t>(k)];
                const int32_t lv = DynToCollapseLevel(d);
                // Collapsing takes each run whose level rises; expanding each collapsed one.
                const bool take = Collapse ? lv > prevLevel : lv > 0 && (d.CollapseState & Bit(pmdCollapsed));
                prevLevel = lv;
                if (!take || (!AllLevels && lv != 1)) continue;
                TStyleNavigator* w = FNav.Work[3];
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
    MakeCollapsibleBlock(FNav.SelStart->GetParNb(), FNav.SelEnd->GetParNb());
}

void TStyleMemo::RemoveCollapsibleBlock(int32_t Par) {
    {
        TUpdateBracket bracket(this);
        FParagraphs->RemoveCollapsibleBlock(Par);
    }
}

void TStyleMemo::RemoveSelCollapsible() {
    RemoveCollapsibleBlock(FNav.Caret->GetParNb());
}

std::vector<bool> TStyleMemo::GetBlocksStates(int32_t Par) {
    const ParInfo* p = FParagraphs->getParPointers(Par);
    std::vector<bool> r;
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
    RunFields(r, [&](void* D, size_t N) {
        std::memcpy(D, P, N);
        P += N;
    });
    std::memcpy(&Offset, P, 4);
    return r;
}

} // namespace

AnsiString TStyleMemo::DynText(int32_t StartPos, int32_t EndPos) {
    if (StartPos > EndPos) std::swap(StartPos, EndPos);
    StartPos = std::clamp(StartPos, 0, getCharCount());
    EndPos = std::clamp(EndPos, 0, getCharCount());
    if (StartPos == EndPos) return AnsiString();
    AnsiString runs;
    int32_t count = 0;
    TStyleNavigator* w = FNav.Work[3];
    w->SetPos(StartPos);
    w->RightOfDyn();
    PackRun(runs, w->GetDynInfo(), 0);
    ++count;
    for (int32_t par = w->GetParNb(); par < GetParCount(); ++par) {
        const ParInfo* p = FParagraphs->getParPointers(par);
        if (p->StartPos > EndPos) break;
        for (const DynInfoRec& d : GetDynArray(p)) {
            const int32_t at = p->StartPos + d.RunPos;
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
    if (d.size() >= 4) std::memcpy(&count, d.data(), 4);
    if (count < 0 || static_cast<uint64_t>(count) * PackedRunSize > d.size() - std::min<size_t>(d.size(), 4))
        count = 0;
    const size_t textAt = d.size() >= 4 ? 4 + static_cast<size_t>(count) * PackedRunSize : d.size();
    const AnsiString text = d.substr(std::min(textAt, d.size()));
    TStyleNavigator selLo(static_cast<TStyleMemoModel*>(this));
    TStyleNavigator selHi(static_cast<TStyleMemoModel*>(this));
    selLo.SetPos(FNav.SelStart->GetPos());
    selHi.SetPos(FNav.SelEnd->GetPos());
    selHi.Forward = true;
    const bool caretLow = FSel.Length >= 0;
    {
        TUpdateBracket bracket(this);
        setSelStart(std::min(StartPos, EndPos));
        setSelLength(std::abs(EndPos - StartPos));
        const int32_t at = FNav.SelStart->GetPos();
        SetSelTextBuf(text.c_str());
        for (int32_t k = 0; k < count; ++k) {
            int32_t offset = 0;
            DynInfoRec r = UnpackRun(d.data() + 4 + static_cast<size_t>(k) * PackedRunSize, offset);
            if (DynToContext(r) != 0) {
                r.Attr &= static_cast<uint8_t>(~pmDynHasLevel);
                r.Level = 255;
            }
            TStyleNavigator* w = FNav.Work[3];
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
    if (From == nullptr || To == nullptr || From->GetPos() >= To->GetPos()) return;
    DynInfoRec run;
    run.Attr = static_cast<uint8_t>((Style & 0x3F) | pmDynActive | (Level >= 0 ? pmDynHasLevel : 0));
    run.Level = static_cast<uint8_t>(std::clamp(Level, 0, 255));
    run.Backgnd = Backgnd;
    run.Foregnd = Foregnd;
    run.ContextNo = Context;
    run.RunCursor = static_cast<int16_t>(Cursor);
    if (Collapsible) {
        run.CollapseLevel = static_cast<uint8_t>(std::clamp(Level, 1, 255));
        run.CollapseState = Bit(pmdCollapsible);
    }
    const int32_t fromPar = From->GetParNb();
    const int32_t toPar = To->GetParNb();
    // What is in force at the end goes on after the range.
    TStyleNavigator* w = FNav.Work[3];
    w->Assign(To);
    w->RightOfDyn();
    DynInfoRec after = w->GetDynInfo();
    if (!(after.Attr & pmDynActive)) after = DynInfoRec{};
    // Run starts inside the range go; the new run starts at From and ends at To.
    for (int32_t par = fromPar; par <= toPar; ++par) {
        ParInfo* p = FParagraphs->getParPointers(par);
        if (!HasState(p, pmpHasExtra)) continue;
        const int32_t lo = par == fromPar ? From->GetOffset() : 0;
        const int32_t hi = par == toPar ? To->GetOffset() : INT32_MAX;
        TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
        d.erase(std::remove_if(d.begin(), d.end(),
                               [&](const DynInfoRec& r) { return r.RunPos >= lo && r.RunPos <= hi; }),
                d.end());
    }
    w->SetParPos(fromPar, From->GetOffset());
    w->AddDyn(run);
    for (int32_t par = fromPar + 1; par <= toPar; ++par)
        SetStartDynAttrib(FParagraphs->getParPointers(par), &run, true);
    w->SetParPos(toPar, To->GetOffset());
    if (w->GetOffset() < GetParLength(w->GetPar())) {
        w->AddDyn(after);
    } else if (toPar + 1 < GetParCount()) {
        SetStartDynAttrib(FParagraphs->getParPointers(toPar + 1), &after, true);
    }
    for (int32_t par = fromPar; par <= toPar; ++par)
        ExcludeState(FParagraphs->getParPointers(par), pmpFormatted);
    FParagraphs->ExtendMods(fromPar, 0, toPar);
    TStyleNavigator::InvalidateNavs(GetNavigators(), FParagraphs->getParPointers(fromPar)->StartPos, toPar);
    if (FUpdateCount == 0) EndModifications();
}

void TStyleMemo::ClearStyle(int32_t Pos) {
    TStyleNavigator* w = FNav.Work[3];
    w->SetPos(Pos);
    w->RightOfDyn();
    const int32_t par = w->GetParNb();
    ParInfo* p = w->GetPar();
    const int32_t idx = w->GetDynNb() - 1;
    {
        TUpdateBracket bracket(this);
        if (idx >= 0) {
            // The run ends where it begins: an inactive run takes its place.
            DynInfoRec& r = p->LenOrExtra.Extra->Dyns[static_cast<size_t>(idx)];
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

void TStyleMemo::ClearStyleRange(int32_t StartPos, int32_t EndPos) {
    if (StartPos > EndPos) std::swap(StartPos, EndPos);
    TStyleNavigator* w = FNav.Work[3];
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
