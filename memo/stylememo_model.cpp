// Kelvor styled-text memo: the memo model (settings, navigators, formatting driven whole, after edits
// and in background slices) and the background formatting thread.
#include "memo/stylememo_model.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/winbase.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

TStyleMemoModel::TStyleMemoModel() : FParagraphs(std::make_unique<TParagraphsList>()) {
    // The text never starts out without a paragraph: FormatNow returns early on an empty list, and
    // CheckIntegrity throws when the count is 0.
    FParagraphs->AddEmpty();
}

TStyleMemoModel::~TStyleMemoModel() {
    std::vector<TStyleNavigator*> navs;
    // The list is swapped into a local first, so an UnregisterNavigator call made while a
    // navigator is being deleted finds an empty FNavigators and cannot disturb this loop.
    navs.swap(FNavigators);
    for (TStyleNavigator* n : navs) {
        n->SetMemo(nullptr);
        delete n;
    }
}

// Null and already listed navigators are ignored. The destructor deletes every entry, so a pointer
// listed twice would be deleted twice.
void TStyleMemoModel::RegisterNavigator(TStyleNavigator* Nav) {
    if (Nav != nullptr && std::find(FNavigators.begin(), FNavigators.end(), Nav) == FNavigators.end())
        FNavigators.push_back(Nav);
}

// Takes the navigator off the list without deleting it, so the destructor no longer frees it. An
// unlisted pointer changes nothing.
void TStyleMemoModel::UnregisterNavigator(TStyleNavigator* Nav) {
    auto it = std::find(FNavigators.begin(), FNavigators.end(), Nav);
    if (it != FNavigators.end()) FNavigators.erase(it);
}

void TStyleMemoModel::DoDynParse(int32_t, int32_t, bool) {}

void TStyleMemoModel::ApplyKeywordsPar(ParInfo*, int32_t) {}

const char* TStyleMemoModel::Version() {
    return "1.0 Kelvor";
}

uint32_t TStyleMemoModel::Ticks() const {
    return FProgress.TickSource ? FProgress.TickSource() : Windows::GetTickCount();
}

void TStyleMemoModel::NoteLineWidth(int32_t Width, int32_t FirstLine) {
    // The record only grows here, and a line of equal width keeps the paragraph noted earlier.
    // Only ResetWidest lowers it.
    if (Width <= FWidest.Width) return;
    FWidest.Width = Width;
    if (!WrapsToWindow()) FWidest.Par = FirstLine;
}

void TStyleMemoModel::ClearText() {
    FParagraphs->CleanUp();
    FParagraphs->AddEmpty();
    ResetWidest();
    // Navigators are reset after AddEmpty, so that position 0 lies in the new paragraph and none
    // keeps a position in the removed text.
    for (TStyleNavigator* n : FNavigators) {
        n->Invalidate();
        n->SetPos(0);
    }
}

void TStyleMemoModel::RaiseProgress(bool Force) {
    if (!FProgress.OnProgress) return;
    uint32_t now = Ticks();
    // The unsigned difference stays right when the tick counter wraps. With Last 1000 and Interval
    // 300, tick 1300 reports nothing and tick 1301 does.
    if (Force || now - FProgress.Last > FProgress.Interval) {
        FProgress.Last = now;
        FProgress.OnProgress(ProgressSender());
    }
}

// The formatter hands back only the change in total lines, so the change in visible lines is found
// by counting them before and after the call.
void TStyleMemoModel::FormatOne(int32_t ParNb, bool SetUpFont, bool Whole, int32_t& LineDelta,
                                int32_t& VisDelta) {
    ParInfo* p = FParagraphs->getParPointers(ParNb);
    int32_t visBefore = GetVisibleLineCount(p);
    int32_t first = 0;
    int32_t last = 0;
    int32_t count = 0;
    // BlankWidth and Overhang go in as the model's own fields, so they carry over from one
    // paragraph to the next when SetUpFont is false.
    ReformatParP(this, FCanvas, SetUpFont, FViewport.EditWidth, p, ParNb, first, last, Whole,
                 FMetrics.BlankWidth, FMetrics.Overhang, LineDelta, count);
    VisDelta = GetVisibleLineCount(p) - visBefore;
}

void TStyleMemoModel::FormatCounted(int32_t ParNb, bool& SetUpFont, TpmFormatResult& Res) {
    int32_t ld = 0;
    int32_t vd = 0;
    FormatOne(ParNb, SetUpFont, true, ld, vd);
    SetUpFont = false;
    Res.LineDelta += ld;
    Res.VisibleDelta += vd;
    Res.Formatted = true;
    Res.LastPar = ParNb;
}

TpmFormatResult TStyleMemoModel::FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All) {
    TpmFormatResult res;
    TParagraphsList* s = FParagraphs.get();
    const int32_t n = s->GetCount();
    ToPar = std::min(ToPar, n - 1);
    // Leaves before the parse when nothing in the range can need work. With All false, FromPar 2,
    // ToPar 5 and the front at 7, the test is 5 < 7. An empty list makes ToPar -1, which also ends
    // here.
    if (ToPar < std::max(All ? FromPar : std::max(FromPar, s->UnformattedFirst), 0)) return res;
    // Parsing may hand a changed state on to paragraphs that were formatted: the front is read after it.
    DoDynParse(FromPar, ToPar, true);
    const int32_t front0 = s->UnformattedFirst;
    if (!All) FromPar = std::max(FromPar, front0);
    FromPar = std::max(FromPar, 0);
    if (ToPar < FromPar) return res;
    const bool progress = Progress && FProgress.OnProgress;
    // The interval counts from the start of this run, so a short run raises no intermediate
    // report.
    if (progress) FProgress.Last = Ticks();
    const int32_t widest = FWidest.Width;
    int32_t running = s->getParPointers(FromPar)->FirstLine;
    res.FirstPar = FromPar;
    res.FirstLine = running;
    bool setUp = true;
    int32_t front = front0;
    for (int32_t i = FromPar; i <= ToPar; ++i) {
        ParInfo* p = s->getParPointers(i);
        p->FirstLine = running;
        if (All || !HasState(p, pmpFormatted)) {
            if (progress) RaiseProgress(false);
            FormatCounted(i, setUp, res);
            front = i + 1;
        }
        running += GetVisibleLineCount(p);
    }
    if (res.Formatted) {
        TStyleNavigator::InvalidateNavs(FNavigators, s->getParPointers(FromPar)->StartPos, ToPar);
        s->TotalLines += res.LineDelta;
        s->VisibleLines += res.VisibleDelta;
        // The loop has already placed the paragraphs up to ToPar, so only those after it are
        // shifted; starting earlier would count the change twice.
        if (res.VisibleDelta != 0) s->UpdateLines(ToPar + 1, res.VisibleDelta);
        res.LastLine = running - 1;
    }
    res.WidestChanged = FWidest.Width != widest;
    // The front may advance only when the run began at it. A run that began elsewhere puts the old
    // front back, and FormatSlice later passes over paragraphs already marked as formatted.
    if (FromPar == front0) {
        s->UnformattedFirst = std::max(front, ToPar + 1);
        if (progress && s->UnformattedFirst > s->UnformattedLast) RaiseProgress(true);
    } else {
        s->UnformattedFirst = front0;
    }
    res.WorkRemains = s->UnformattedFirst <= s->UnformattedLast && s->UnformattedFirst < n;
    return res;
}

TpmFormatResult TStyleMemoModel::FormatSlice(uint32_t Budget) {
    TpmFormatResult res;
    TParagraphsList* s = FParagraphs.get();
    const int32_t n = s->GetCount();
    // Inside an update bracket no paragraph is touched; only WorkRemains is filled in.
    if (FUpdateCount > 0) {
        res.WorkRemains = s->UnformattedFirst <= s->UnformattedLast;
        return res;
    }
    int32_t front = std::max(s->UnformattedFirst, 0);
    // Parsing a paragraph may add the next one to the range: the range's end is read as it goes.
    auto last = [&] { return std::min(s->UnformattedLast, n - 1); };
    if (front > last()) {
        // A last of -1 with a first of n marks an empty unformatted range. getFormatCompleted
        // reads it as 100 percent.
        s->UnformattedLast = -1;
        s->UnformattedFirst = n;
        return res;
    }
    const uint32_t deadline = Ticks() + Budget;
    const int32_t widest = FWidest.Width;
    int32_t running = s->getParPointers(front)->FirstLine;
    res.FirstPar = front;
    res.FirstLine = running;
    bool setUp = true;
    // The signed difference keeps the test right across a wrap of the clock. Starting at
    // 0xFFFFFFF0 with a budget of 25, the deadline is 9; at 0xFFFFFFFA the difference is -15 and
    // the loop goes on, at 9 it is 0 and the loop stops. A budget of 0 formats nothing.
    while (front <= last() && static_cast<int32_t>(Ticks() - deadline) < 0) {
        ParInfo* p = s->getParPointers(front);
        p->FirstLine = running;
        if (!HasState(p, pmpFormatted)) {
            // The start/stop pass has to come before the paragraph is broken into lines, and it is
            // skipped where its state bit is already set.
            if (!HasState(p, pmpSSDone)) DoDynParse(front, front, true);
            FormatCounted(front, setUp, res);
        }
        running += GetVisibleLineCount(p);
        ++front;
    }
    if (res.Formatted) {
        TStyleNavigator::InvalidateNavs(FNavigators, s->getParPointers(res.FirstPar)->StartPos, res.LastPar);
        s->TotalLines += res.LineDelta;
        s->VisibleLines += res.VisibleDelta;
        if (res.VisibleDelta != 0) s->UpdateLines(front, res.VisibleDelta);
        res.LastLine = running - 1;
    }
    res.WidestChanged = FWidest.Width != widest;
    // The front is stored before progress is raised, so a handler that asks getFormatCompleted
    // gets the new figure.
    s->UnformattedFirst = front;
    RaiseProgress(false);
    if (front > last()) {
        s->UnformattedLast = -1;
        s->UnformattedFirst = n;
        RaiseProgress(true);
    } else {
        res.WorkRemains = true;
    }
    return res;
}

TpmFormatResult TStyleMemoModel::FormatModified(int32_t TopPar, int32_t BottomLine) {
    TpmFormatResult res;
    TParagraphsList* s = FParagraphs.get();
    const int32_t n = s->GetCount();
    // No modified paragraph: Busy is still cleared and passed on as Changed, so the caller learns
    // of the change even without formatting.
    if (s->ModLastPar < 0 || s->ModLastPar < s->ModFirstPar || n == 0) {
        if (s->Busy) {
            s->Busy = false;
            res.Changed = true;
        }
        return res;
    }
    TopPar = std::clamp(TopPar, 0, n - 1);
    // The paragraph at the bottom of the screen.
    int32_t bottom = TopPar;
    while (bottom < n - 1 && s->getParPointers(bottom + 1)->FirstLine <= BottomLine)
        ++bottom;
    const int32_t F = std::clamp(s->ModFirstPar, 0, n - 1);
    const int32_t lastMod = std::clamp(std::max(s->ModLastPar, F), 0, n - 1);
    DoDynParse(F, std::max(bottom, F), true);
    const int32_t widest = FWidest.Width;

    ParInfo* p = s->getParPointers(F);
    const int32_t visBefore = GetVisibleLineCount(p);
    // From the first edited line when the paragraph was wrapped before the batch; else whole.
    int32_t firstLine = s->KeptPar == F && s->KeptValid ? std::max(0, s->ModFirstLine - p->FirstLine) : 0;
    int32_t lastLine = 0;
    int32_t ld = 0;
    int32_t count = 0;
    // Only a batch confined to one paragraph whose lines were kept may be reformatted in part.
    const bool whole = !(F == lastMod && s->LinesKept);
    ReformatParP(this, FCanvas, true, FViewport.EditWidth, p, F, firstLine, lastLine, whole,
                 FMetrics.BlankWidth, FMetrics.Overhang, ld, count);
    int32_t total = ld;
    int32_t vis = GetVisibleLineCount(p) - visBefore;
    res.Formatted = true;
    res.FirstPar = F;
    res.LastPar = F;
    res.FirstLine = p->FirstLine + std::min(firstLine, std::max(GetVisibleLineCount(p) - 1, 0));
    res.LastLine = p->FirstLine + std::max(lastLine, 0);
    int32_t running = p->FirstLine + GetVisibleLineCount(p);

    int32_t J = F;
    // Extends the run while the next paragraph starts on screen and is modified or unformatted.
    // When the whole batch lies above TopPar, only F is formatted here.
    if (F >= TopPar || lastMod >= TopPar) {
        while (J + 1 < n && s->getParPointers(J + 1)->FirstLine <= BottomLine &&
               (J + 1 <= lastMod || !HasState(s->getParPointers(J + 1), pmpFormatted)))
            ++J;
    }
    if (s->UnformattedFirst == F)
        s->UnformattedFirst = J + 1;
    else
        s->UnformattedFirst = std::min(s->UnformattedFirst, J + 1);
    // Modified paragraphs beyond J join the unformatted range, which leaves them to FormatSlice.
    s->UnformattedLast = std::max(s->UnformattedLast, lastMod);
    for (int32_t i = F + 1; i <= J; ++i) {
        ParInfo* q = s->getParPointers(i);
        q->FirstLine = running;
        int32_t d = 0;
        int32_t v = 0;
        // The font was set up by the ReformatParP call for F, so these paragraphs need not do it
        // again.
        FormatOne(i, false, true, d, v);
        total += d;
        vis += v;
        running += GetVisibleLineCount(q);
        res.LastPar = i;
    }
    if (J > F) res.LastLine = running - 1;
    if (vis != 0) s->UpdateLines(J + 1, vis);
    s->TotalLines += total;
    s->VisibleLines += vis;
    res.LineDelta = total;
    res.VisibleDelta = vis;
    // Adds the line change gathered in ModLineDelta during the batch to the one caused by
    // formatting, so it must be read before the reset below.
    res.LinesMoved = vis + s->ModLineDelta;
    TStyleNavigator::InvalidateNavs(FNavigators, s->getParPointers(F)->StartPos, J);
    res.WidestChanged = FWidest.Width != widest;
    res.WorkRemains = F < lastMod && J < lastMod;
    if (s->UnformattedFirst > s->UnformattedLast) {
        s->UnformattedFirst = n;
        s->UnformattedLast = -1;
    } else {
        res.WorkRemains = true;
    }
    // Empties the modification window. With ModLastPar at -1, a further call without new edits
    // takes the early return.
    s->ModFirstLine = s->TotalLines;
    s->ModFirstPar = n;
    s->ModLastPar = -1;
    s->ModLineDelta = 0;
    if (s->Busy) {
        s->Busy = false;
        res.Changed = true;
    }
    return res;
}

int32_t TStyleMemoModel::getFormatCompleted() const {
    const int32_t n = FParagraphs->GetCount();
    if (n == 0) return 100;
    int32_t front = std::clamp(FParagraphs->UnformattedFirst, 0, n);
    if (FParagraphs->UnformattedLast < FParagraphs->UnformattedFirst) front = n;
    // The product is formed in 64 bits because front * 100 would overflow 32 bits above about 21
    // million paragraphs. Front 50 of 200 gives 25.
    int32_t pct = static_cast<int32_t>(static_cast<int64_t>(front) * 100 / n);
    if (pct == 100 && front < n) pct = 99;
    return pct;
}

void TStyleMemoModel::CheckIntegrity() const {
    FParagraphs->CheckIntegrity(Version());
    if (FParagraphs->GetCount() == 0)
        throw Exception(AnsiString("Error 9 in ") + Version() + " (no paragraph)");
    // A position equal to CharCount, the end of the text, is valid.
    for (const TStyleNavigator* nav : FNavigators)
        if (nav->GetMemo() != this || nav->GetPos() < 0 || nav->GetPos() > FParagraphs->CharCount)
            throw Exception(AnsiString("Error 9 in ") + Version() + " (navigator outside the text)");
}

// ---------------------------------------------------------------------------------------------------
// TpmFormatThread

TpmFormatThread::TpmFormatThread(TStyleMemoModel* AMemo)
    : TThread(true), FMemo(AMemo), FEvent(std::make_unique<TEvent>(nullptr, false, false, AnsiString())) {}

// Clearing the memo first turns a slice still to come into a no-op. The event must be set because
// Execute waits without a timeout, and the wait is skipped on the thread itself, which could never
// see its own end.
TpmFormatThread::~TpmFormatThread() {
    FMemo.store(nullptr);
    if (Started() && !Finished() && Thread::CurrentThreadID() != ThreadID()) {
        Terminate();
        FEvent->SetEvent();
        WaitFor();
    }
}

// The event resets itself when a wait succeeds, so several signals before the thread wakes lead to
// one slice.
void TpmFormatThread::Signal() {
    FEvent->SetEvent();
}

void TpmFormatThread::Execute() {
    while (!Terminated()) {
        if (FEvent->WaitFor(INFINITE) != wrSignaled) break;
        // Checked again after the wait, since ending the thread also works by waking it.
        if (Terminated()) break;
        Synchronize([this]() { UpdateChunck(); });
    }
}

// Runs on the window thread through Synchronize. One slice is done per wake-up, and remaining work
// signals the event again instead of looping, so the window thread is free between slices.
void TpmFormatThread::UpdateChunck() {
    TStyleMemoModel* memo = FMemo.load();
    if (memo == nullptr) return;
    FInChunk = true;
    // Clears the flag on every way out, exceptions included; if it stayed set, PutToEnd would take
    // the path that does not wait.
    TScopeExit done([this] { FInChunk = false; });
    if (OnChunk)
        OnChunk(this);
    else if (memo->FormatSlice(25).WorkRemains)
        Signal();
}

void TpmFormatThread::PutToEnd(bool ApplicationTerminating) {
    FMemo.store(nullptr);
    // Called from inside one of this thread's own slices (its memo went while the slice let messages
    // run), the thread cannot be waited for: it frees itself when the slice returns. Otherwise it is
    // ended and waited for here, so that no thread outlives its memo (or the program's end).
    const bool self = FInChunk && !ApplicationTerminating;
    // Set before Terminate, so that the thread already knows to free itself when Execute ends.
    if (self) SetFreeOnTerminate(true);
    // The flag must be set before the wake-up. A thread woken first could find Terminated false,
    // run its empty slice and wait again with no signal to come.
    Terminate();
    Signal();
    if (!self) {
        WaitFor();
        delete this;
    }
}
