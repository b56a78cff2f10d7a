// Kelvor styled-text memo: the one layout step.
//
// EnsureLayout brings layout up to date for what is about to be shown, hit, measured or scrolled to:
// keyword and start/stop parsing (the application's highlighter included), the display lines of the
// paragraphs, the origin that keeps the top line where it is, the scroll ranges and the widest line.
// Paint, hit testing, caret placement and scrolling call it first, and it is the only place where layout
// changes: setters change state, schedule layout (Reformat: at once, on need or in background slices, as
// UpdateMode says) and invalidate what changed; the end of a batch of edits and each background slice
// are layout steps of their own. Also the measures that follow the font and the scroll-bar ranges.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"
#include "memo/stylememo_pieces.h"

#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace Pmsupport;
using namespace Stylememo;

// ---------------------------------------------------------------------------------------------------
// The layout step

TpmFormatResult TStyleMemo::EnsureLayout(const TLayoutRange& Range) {
    // The kinds for rows, parsing and metrics hand back an empty result. The kinds for paragraphs,
    // a line, modifications and a slice hand back what was formatted, and their callers decide
    // from it whether to notify or to go on.
    switch (Range.Kind) {
    case TLayoutRange::lrRows:
        return LayoutRows(Range.First, Range.Last);
    case TLayoutRange::lrPars:
        return LayoutPars(Range.First, Range.Last, Range.Progress, Range.All);
    case TLayoutRange::lrLine:
        return LayoutLine(Range.First);
    case TLayoutRange::lrCaret: {
        // Only a caret in the range still to be formatted: formatting it updates the caret itself.
        const int32_t par = FParts.State().Nav.Caret->GetParNb();
        const TParagraphsList* s = FParagraphs.get();
        if (HasState(FParts.State().Nav.Caret->GetPar(), pmpFormatted) || s->UnformattedFirst > par ||
            par > std::max(s->UnformattedLast, par))
            return {};
        // With All false, LayoutPars treats this as screen work even while a print canvas is set,
        // so the scroll bars and the caret are kept up.
        return LayoutPars(par, par, false, false);
    }
    case TLayoutRange::lrParse:
        DoDynParse(Range.First, Range.Last, !Range.All);
        return {};
    case TLayoutRange::lrMetrics:
        LayoutMetrics();
        return {};
    case TLayoutRange::lrModified:
        return LayoutModified();
    case TLayoutRange::lrSlice:
        return LayoutSlice();
    }
    return {};
}

// Picks the canvas that text is measured on: the print canvas if one is set, else the window's,
// else none. In the window case EditWidth is left alone, because setVScrollParams and FormatText
// keep it at the client width. It must run before any formatting, since line breaks depend on
// both.
void TStyleMemo::SelectFormatTarget() {
    if (FParts.State().View.PrintCanvas != nullptr) {
        // The wrapper is made on first use and kept for later calls. FormatText drops it when the
        // print canvas changes, so a wrapper bound to an earlier canvas is not used again.
        if (!FObjects.ForeignCanvas)
            FObjects.ForeignCanvas = std::make_unique<TStyleMemoCanvas>(FParts.State().View.PrintCanvas,
                                                                        GetFont(), FObjects.AltFont.get());
        if (TStyleMemoModel::GetCanvas() != FObjects.ForeignCanvas.get())
            SetCanvas(FObjects.ForeignCanvas.get());
        FViewport.EditWidth = FParts.State().View.PrintWidth;
    } else if (HasWindow()) {
        if (TStyleMemoModel::GetCanvas() != FObjects.ScreenCanvas.get())
            SetCanvas(FObjects.ScreenCanvas.get());
    } else {
        SetCanvas(nullptr);
        FViewport.EditWidth = GetWidth();
    }
}

// The cases are tried in order: a loading memo does nothing more, a batch just marks the text, a
// print canvas or a designed window is formatted at once whatever UpdateMode says, and then
// UpdateMode decides. What falls through is marked and laid out when it is needed.
void TStyleMemo::Reformat() {
    // A setter changed what the text is laid out by.
    FParts.Mutate("Reformat", pcNone, [&](auto& parts) {
        ForgetWidest();
        if (ComponentState().Contains(csLoading)) return;
        if (HasWindow()) {
            setHScrollParams();
            // What the window shows was laid out the old way.
            if (parts.State.View.PrintCanvas == nullptr) Invalidate();
        }
        TParagraphsList* s = FParagraphs.get();
        if (FUpdateCount < 1) {
            const bool designing = ComponentState().Contains(csDesigning);
            if (parts.State.View.PrintCanvas != nullptr || (designing && HasWindow())) {
                FormatNow(0, GetParCount() - 1, true, true);
                return;
            }
            if (HasWindow() && parts.Options.Settings.UpdateMode == umImmediate) {
                FormatNow(0, GetParCount() - 1, true, true);
                // First past the end and last at -1 make an empty range, so WakeFormatThread,
                // LayoutLine and LayoutSlice find nothing left to do.
                s->UnformattedFirst = s->GetCount();
                s->UnformattedLast = -1;
                return;
            }
            if (HasWindow() && parts.Options.Settings.UpdateMode == umBackground) {
                // Marking comes before waking, because WakeFormatThread does not signal for an
                // empty range.
                s->MarkUnformatted();
                WakeFormatThread();
                return;
            }
        }
        s->MarkUnformatted();
    });
}

void TStyleMemo::FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All) {
    EnsureLayout(TLayoutRange::Pars(FromPar, ToPar, All, Progress));
}

// Wraps a formatting call with what its callers need for comparison afterwards. The caret
// paragraph, the top paragraph and the widest width are read before Format runs, because
// formatting can change the widest width and the lines under both navigators.
TStyleMemo::TFormatRun TStyleMemo::RunFormatting(const std::function<TpmFormatResult()>& Format) {
    // The layout step's work: what a paint shows is laid out before it begins.
    FParts.LayingOut();
    SelectFormatTarget();
    TFormatRun run;
    run.CaretPar = FParts.State().Nav.Caret->GetParNb();
    run.TopPar = FParts.State().Nav.Top->GetParNb();
    run.MaxWidth = FWidest.Width;
    {
        // A paint that comes while the lines change (a progress handler may pump) waits for the end.
        const auto noPaint = FParts.Hold(KELVOR_PART(State.View.PaintSuppressed), true, "RunFormatting");
        run.Result = Format();
    }
    // This stands outside the block above so that the hold has ended. Inside it, PaintSuppressed
    // would still be set.
    FlushDeferredPaint();
    return run;
}

// Formats the paragraphs, then brings the view in line with the result: top line, vertical range,
// caret, horizontal range. The order matters, as the vertical bar can change the client width and
// with it the lines.
TpmFormatResult TStyleMemo::LayoutPars(int32_t FromPar, int32_t ToPar, bool Progress, bool All) {
    // False just for a full run onto a print canvas. Such a run must not move the window's origin,
    // bars or caret.
    const bool screen = FParts.State().View.PrintCanvas == nullptr || !All;
    const auto [caretPar, topPar, maxWidth, r] =
        RunFormatting([&] { return TStyleMemoModel::FormatNow(FromPar, ToPar, Progress, All); });
    if (!r.Formatted) return r;
    if (FParts.State().Sel.LineSelectLine > r.LastLine)
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), FParts.State().Sel.LineSelectLine + r.VisibleDelta,
                   "LayoutPars", pcNone);
    else
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), -1, "LayoutPars", pcNone);
    if (r.VisibleDelta != 0 && screen) {
        // The first visible line stays at the top.
        if (topPar >= r.FirstPar && HasWindow()) KeepTopLine();
        if (!WrapsToWindow() && FWidest.Par > r.LastLine - r.VisibleDelta) FWidest.Par += r.VisibleDelta;
        // True means that the client width changed. Outside a batch setVScrollParams has then
        // already redone the horizontal range or the layout, so the older result in r is not
        // worked on further.
        if (HasWindow() && setVScrollParams()) return r;
    }
    if (!screen || !HasWindow()) return r;
    // The caret moves on screen in two cases: its own paragraph got new lines, or a paragraph
    // above it gained or lost some.
    if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) || (r.VisibleDelta != 0 && r.FirstPar < caretPar))
        UpdateCaret();
    if (!WrapsToWindow() && FParts.State().View.ShowHScroll && FWidest.Width != maxWidth) {
        setHScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FParts.State().View.HScrollUnit,
                              true);
    }
    return r;
}

// Formats what the given lines need and tells whether the caret's paragraph was among it, so that
// LayoutRows places the caret once at the end and not per paragraph.
bool TStyleMemo::FormatRows(int32_t FirstLine, int32_t LastLine) {
    TParagraphsList* s = FParagraphs.get();
    const int32_t lh = FMetrics.LineHeight;
    const int32_t shownTop = GetShownTopOrigin();
    // Lines below a paragraph move when it is formatted: the walk starts at the top of the window and
    // formats every paragraph on the way to the lines asked for.
    TStyleNavigator* w = FParts.State().Nav.Work[2];
    w->setVisibleLineNumber(std::clamp(shownTop / lh, 0, std::max(s->VisibleLines - 1, 0)));
    int32_t par = w->GetParNb();
    DoDynParse(par, par, true);
    const int32_t caretPar = FParts.State().Nav.Caret->GetParNb();
    const int32_t firstOffset = FirstLine * lh - shownTop;
    const int32_t lastOffset = LastLine * lh - shownTop;
    bool caret = false;
    auto ensure = [&](int32_t I) {
        const ParInfo* p = s->getParPointers(I);
        // Hidden paragraphs have no rows to show and formatted ones are done, so a second visit
        // costs nothing. The second loop relies on this, as it starts again at the paragraph where
        // the first one stopped.
        if (HasState(p, pmpFormatted) || HasState(p, pmpHidden)) return;
        if (I == caretPar) caret = true;
        LayoutPars(I, I, false, true);
    };
    // The origin may move while paragraphs above the lines are formatted; the lines keep their rows.
    auto lineAt = [&](int32_t Offset) { return std::max((GetShownTopOrigin() + Offset) / lh, 0); };
    const int32_t n = GetParCount();
    // Stops at the paragraph whose lines reach past the first line asked for. The line is worked
    // out again on each turn because ensure may have moved the origin.
    for (; par < n; ++par) {
        ensure(par);
        const ParInfo* p = s->getParPointers(par);
        if (!HasState(p, pmpHidden) && p->FirstLine + GetVisibleLineCount(p) > lineAt(firstOffset)) break;
    }
    for (; par < n; ++par) {
        // Tested before formatting: a paragraph that starts below the last row asked for stays
        // unformatted.
        if (s->getParPointers(par)->FirstLine > lineAt(lastOffset)) break;
        ensure(par);
    }
    return caret;
}

// Lists the paragraphs in the line range that are marked as laid out but whose lines no longer fit
// their text. It changes nothing itself, so LayoutRows can collect them all before it clears their
// state.
std::vector<int32_t> TStyleMemo::MisfitParagraphs(int32_t FirstLine, int32_t LastLine) const {
    std::vector<int32_t> misfits;
    const TParagraphsList* s = FParagraphs.get();
    const int32_t n = GetParCount();
    if (FirstLine >= s->VisibleLines) return misfits;
    for (int32_t par = s->ParOfLine(FirstLine, std::min(FirstLine, n - 1)); par < n; ++par) {
        const ParInfo* p = s->getParPointers(par);
        if (p->FirstLine > LastLine) break;
        if (!HasState(p, pmpHidden) && !LinesFit(p)) misfits.push_back(par);
    }
    return misfits;
}

TpmFormatResult TStyleMemo::LayoutRows(int32_t Top, int32_t Bottom) {
    // A foreign canvas's lines are formatted by FormatText; a batch or a formatting run lays out at its end.
    if (FParts.State().View.PrintCanvas != nullptr || !HasWindow() || FUpdateCount > 0 ||
        FParts.State().View.PaintSuppressed)
        return {};
    const int32_t lh = FMetrics.LineHeight;
    int32_t shown = GetShownTopOrigin();
    auto lines = [&](int32_t& First, int32_t& Last) {
        First = std::max((shown + Top) / lh, 0);
        Last = std::max((Bottom + shown - 1) / lh, 0);
    };
    int32_t first;
    int32_t last;
    lines(first, last);
    bool caret = FormatRows(first, last);
    // Lines made before their paragraph's text changed are made again.
    const std::vector<int32_t> misfits = MisfitParagraphs(first, last);
    if (!misfits.empty()) {
        TParagraphsList* s = FParagraphs.get();
        for (int32_t par : misfits) {
            // FormatRows passes over formatted paragraphs, so the state has to go first. The
            // unformatted range is widened to take in the paragraph, which keeps the rule that
            // unformatted paragraphs lie within it.
            ExcludeState(s->getParPointers(par), pmpFormatted);
            s->UnformattedFirst = std::min(s->UnformattedFirst, par);
            s->UnformattedLast = std::max(s->UnformattedLast, par);
        }
        lines(first, last);
        // The call stands left of the || so that it runs even when the first pass already touched
        // the caret's paragraph.
        caret = FormatRows(first, last) || caret;
    }
    // Formatting kept the top line at the top by moving the origin: the whole window shows new rows.
    if (GetShownTopOrigin() != shown) Invalidate();
    if (caret) UpdateCaret();
    return {};
}

// Formats far enough for Line to be a reliable line number. Scrolling to a line beyond the
// formatted text would otherwise land on a line counted from stale paragraphs.
TpmFormatResult TStyleMemo::LayoutLine(int32_t Line) {
    TpmFormatResult r;
    // With one line per paragraph the numbering does not depend on formatting.
    if (OneLinePerPar()) return r;
    // Lines are known only where paragraphs are formatted: format up to the one that holds Line.
    TStyleNavigator* w = FParts.State().Nav.Work[1];
    TParagraphsList* s = FParagraphs.get();
    w->SetLineNb(Line);
    // Formatting changes how many lines lie above, so Line may afterwards fall in another
    // paragraph. It is looked up again each time, until its paragraph lies before the unformatted
    // range or that range is empty.
    while (s->UnformattedFirst <= s->UnformattedLast && w->GetParNb() >= s->UnformattedFirst) {
        const int32_t front = s->UnformattedFirst;
        r = LayoutPars(front, w->GetParNb(), true, false);
        w->SetLineNb(Line);
        // If the front of the range did not advance, another turn would do the same work again, so
        // this ends the loop.
        if (s->UnformattedFirst <= front) break;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
// The end of a batch of edits and background slices

TpmFormatResult TStyleMemo::LayoutModified() {
    // The lines of the edits are made again: never by a paint.
    FParts.LayingOut();
    TParagraphsList* s = FParagraphs.get();
    SelectFormatTarget();
    const int32_t maxWidth = FWidest.Width;
    // The first line past the top of the window plus the count of lines that fit, taken before the
    // edits are laid out, tells FormatModified how far down the window reaches.
    const int32_t bottomLine = FViewport.TopOrigin / FMetrics.LineHeight + FParts.State().View.VisibleLines;
    const int32_t topPar = FParts.State().Nav.Top->GetParNb();
    TpmFormatResult r;
    {
        // While the count is raised, LayoutRows and LayoutSlice return without work and Reformat
        // just marks, so nothing lays out lines in the middle of this run.
        TValueScope<int32_t> batch(FUpdateCount, FUpdateCount + 1);
        r = FormatModified(topPar, bottomLine);
    }
    if (FParts.State().Sel.LineSelectLine > r.LastLine)
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), FParts.State().Sel.LineSelectLine + r.LinesMoved,
                   "LayoutModified", pcNone);
    if (!HasWindow()) return r;
    const bool widthChanged = MoveLinesBelow(r);
    // A negative Par means that the widest line is not known, for example because it was edited,
    // and every paragraph's first line is then measured. Despite its name, the field holds a
    // display line number, which is why the layout steps compare it with LastLine and shift it
    // along with the lines.
    if (!WrapsToWindow() && FWidest.Par < 0) {
        int32_t widest = 0;
        int32_t widestPar = -1;
        for (int32_t i = 0; i < GetParCount(); ++i) {
            const ParInfo* p = s->getParPointers(i);
            LineInfo l;
            GetFirstLine(p, l);
            if (l.TextWidth > widest) {
                widest = l.TextWidth;
                widestPar = p->FirstLine;
            }
        }
        FWidest.Width = widest;
        FWidest.Par = widestPar;
    }
    // When the width changed, setVScrollParams has dealt with the ranges, or the formatting below
    // will.
    if (FParts.State().View.ShowHScroll && FWidest.Width != maxWidth && !widthChanged) {
        setHScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FParts.State().View.HScrollUnit,
                              true);
    }
    // Comes after MoveLinesBelow: the pixels below have been moved by then, and the lines that
    // were made again still need painting.
    if (r.Formatted) InvalidateLines(r.FirstLine, r.LastLine, false);
    // A changed width leaves lines broken for the old one, so it counts as remaining work. In the
    // mode that is neither immediate nor background, the text stays marked until it is needed.
    if (widthChanged || r.WorkRemains) {
        if (FParts.Options().Settings.UpdateMode == umImmediate)
            FormatNow(s->UnformattedFirst, s->UnformattedLast, false, false);
        else if (FParts.Options().Settings.UpdateMode == umBackground &&
                 !ComponentState().Contains(csDesigning))
            WakeFormatThread();
    }
    return r;
}

// Moves the picture below the edited lines instead of repainting it, then sets the new origin and
// the vertical range. Returns whether the client width changed, as setVScrollParams reports it.
bool TStyleMemo::MoveLinesBelow(const TpmFormatResult& R) {
    // A negative origin is kept as it is. Otherwise it follows the text at the top of the window.
    const int32_t o = FViewport.TopOrigin < 0 ? FViewport.TopOrigin : TopNavOrigin();
    if (R.LinesMoved == 0 && o == FViewport.TopOrigin) return false;
    // A smooth scroll ends first: the lines move from where the window shows them.
    FinishAnimation();
    const int32_t lh = FMetrics.LineHeight;
    // How far the lines below move on screen. If 2 lines of 20 pixels are added above the window,
    // the origin goes from 100 to 140 and dy is 40 + 100 - 140 = 0: the window stands still.
    const int32_t dy = R.LinesMoved * lh + FViewport.TopOrigin - o;
    const TRect area = GetEditRect();
    const int32_t below = (R.LastLine + 1) * lh - o;
    if (dy != 0) {
        // A background bitmap rules out scrolling, since the pixels of the picture would travel
        // with the text.
        if (FObjects.BackgroundBmp->GetWidth() > 0 && FObjects.BackgroundBmp->GetHeight() > 0) {
            TRect inv{area.Left, std::max(area.Top, below - std::max(0, -dy)), area.Right, area.Bottom};
            if (inv.Top < inv.Bottom) Windows::InvalidateRect(GetHandle(), &inv, false);
        } else {
            // Where the lines below stood before the move: below is their new row, and below - dy
            // their old one.
            const int32_t from = std::max(area.Top, below - dy);
            TRect scroll{area.Left, std::min(from, area.Bottom), area.Right, area.Bottom};
            // The clip starts at the higher of the old and new rows, so lines may move up into it.
            // With below 120 and dy -40, the source starts at 160 and the clip at 120. Clipped at
            // 160, the part moved up would not be drawn.
            TRect clip{area.Left, std::clamp(std::min(from, below), area.Top, area.Bottom), area.Right,
                       area.Bottom};
            // A move as large as the window leaves no pixels worth keeping, so the area is
            // repainted.
            if (scroll.Top < scroll.Bottom && std::abs(dy) < area.Bottom)
                Windows::ScrollWindow(GetHandle(), 0, dy, &scroll, &clip);
            else if (clip.Top < clip.Bottom)
                Windows::InvalidateRect(GetHandle(), &clip, false);
        }
    }
    const bool moved = o != FViewport.TopOrigin;
    FViewport.TopOrigin = o;
    const bool widthChanged = setVScrollParams();
    if (!widthChanged && FParts.State().View.VScrollUnit > 0 && moved && FParts.State().View.ShowVScroll)
        Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FParts.State().View.VScrollUnit,
                              true);
    return widthChanged;
}

// Called when a batch of edits ends. The caret is placed last, because its position depends on the
// lines just made.
void TStyleMemo::EndModifications() {
    TParagraphsList* s = FParagraphs.get();
    // No paragraph was modified. Busy may still be set by a change that made no lines stale, and
    // it is reported once. The flag is cleared before Change, so a handler that gets back here
    // does not report it again.
    if (s->ModLastPar < 0 || s->ModLastPar < s->ModFirstPar) {
        if (s->Busy) {
            s->Busy = false;
            Change();
        }
        if (HasWindow()) UpdateCaret();
        return;
    }
    const TpmFormatResult r = EnsureLayout(TLayoutRange::Modified());
    if (r.Changed) Change();
    if (HasWindow()) UpdateCaret();
}

int32_t TStyleMemo::TopNavOrigin() {
    // The top navigator stays on its text; its line may have moved.
    FParts.State().Nav.Top->Invalidate();
    FParts.State().Nav.Top->SetPos(FParts.State().Nav.Top->GetPos());
    return FParts.State().Nav.Top->getVisibleLineNumber() * FMetrics.LineHeight +
           FViewport.TopOrigin % FMetrics.LineHeight;
}

void TStyleMemo::KeepTopLine() {
    const int32_t o = TopNavOrigin();
    if (o == FViewport.TopOrigin) return;
    FViewport.TopOrigin = o;
    if (FParts.State().View.ShowVScroll)
        Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FParts.State().View.VScrollUnit,
                              true);
}

TpmFormatResult TStyleMemo::LayoutSlice() {
    TParagraphsList* s = FParagraphs.get();
    // During a batch the lines are left to its end. A range that starts past the last paragraph is
    // what Reformat leaves after formatting everything at once.
    if (FUpdateCount > 0 || s->UnformattedFirst > s->GetCount() - 1) return {};
    const auto [caretPar, topPar, maxWidth, r] = RunFormatting([this] { return FormatSlice(25); });
    if (!r.Formatted) return r;
    if (FParts.State().Sel.LineSelectLine > r.LastLine)
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), FParts.State().Sel.LineSelectLine + r.VisibleDelta,
                   "LayoutSlice", pcNone);
    // The same shift of the widest line as in LayoutPars, since a slice can also add lines above
    // it.
    if (!WrapsToWindow() && FWidest.Par > r.LastLine - r.VisibleDelta) FWidest.Par += r.VisibleDelta;
    if (!HasWindow()) return r;
    if (r.VisibleDelta != 0) setVScrollParams();
    if (topPar >= r.FirstPar) KeepTopLine();
    if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) || (r.VisibleDelta != 0 && r.FirstPar < caretPar))
        UpdateCaret();
    if (!WrapsToWindow() && FWidest.Width != maxWidth) {
        setHScrollParams();
        if (FParts.State().View.ShowHScroll)
            Windows::SetScrollPos(GetHandle(), SB_HORZ,
                                  FViewport.DisplayLeft / FParts.State().View.HScrollUnit, true);
    }
    return r;
}

// One message does one slice. The thread is signalled again just while work remains, so the chain
// ends by itself once the text is laid out.
void TStyleMemo::PMUpdateBkg(TMessage& Message) {
    Message.Result = 0;
    const TpmFormatResult r = EnsureLayout(TLayoutRange::Slice());
    if (r.WorkRemains && !ApplicationTerminating()) WakeFormatThread();
}

// ---------------------------------------------------------------------------------------------------
// The formatting thread and the update mode

void TStyleMemo::StartFormatThread() {
    if (FObjects.FormatThread != nullptr) return;
    auto* thread = new TpmFormatThread(this);
    // Each wake: let pending messages run, then one slice through the memo's own message.
    thread->OnChunk = [this](TpmFormatThread* Sender) {
        if (!ApplicationTerminating() && Forms::Application != nullptr) Forms::Application->ProcessMessages();
        // The memo may have gone while the messages ran; the thread then knows no memo any more.
        if (Sender->GetMemo() == nullptr) return;
        if (HandleAllocated()) Windows::SendMessage(GetHandle(), PM_UPDATEBKG, 0, 0);
    };
    // The field is set before the thread starts, so StopFormatThread can reach it from its first
    // chunk on.
    FObjects.FormatThread = thread;
    thread->Start();
}

void TStyleMemo::StopFormatThread() {
    if (FObjects.FormatThread == nullptr) return;
    TpmFormatThread* thread = FObjects.FormatThread;
    // The field is cleared before the thread is ended. A wake that arrives meanwhile finds no
    // thread and does nothing. The object is not deleted here.
    FObjects.FormatThread = nullptr;
    thread->PutToEnd(ApplicationTerminating());
}

// May be called in any mode: without a thread or without unformatted text it does nothing.
void TStyleMemo::WakeFormatThread() {
    TParagraphsList* s = FParagraphs.get();
    if (FObjects.FormatThread != nullptr && s->UnformattedFirst <= s->UnformattedLast)
        FObjects.FormatThread->Signal();
}

void TStyleMemo::setUpdateMode(TpmUpdateMode Value) {
    if (Value == FParts.Options().Settings.UpdateMode) return;
    FParts.Mutate("setUpdateMode", pcNone, [&] {
        // The thread of the old mode ends before the new mode is set, so no slice runs under a
        // mode that does not want one.
        StopFormatThread();
        FParts.Set(KELVOR_PART(Options.Settings.UpdateMode), Value, "setUpdateMode", pcNone);
        if (ComponentState().Contains(csDesigning) || !HasWindow()) return;
        TParagraphsList* s = FParagraphs.get();
        if (Value == umImmediate) {
            // Catches up with the text still waiting and leaves formatted paragraphs alone, unlike
            // Reformat, which takes them all.
            FormatNow(s->UnformattedFirst, s->UnformattedLast, true, false);
        } else if (Value == umBackground) {
            StartFormatThread();
            // A new thread needs a first signal for text that was marked before it existed.
            WakeFormatThread();
        }
    });
}

// Used when the styling rules have changed. Every paragraph loses its style runs as well as its
// lines, because a run can change the font and so the width of the text.
void TStyleMemo::ReApplyKeywords() {
    if (ComponentState().Contains(csLoading)) return;
    TParagraphsList* s = FParagraphs.get();
    for (int32_t i = 0; i < s->GetCount(); ++i) {
        ParInfo* p = s->getParPointers(i);
        ExcludeState(p, pmpFormatted);
        ExcludeState(p, pmpSSDone);
        ExcludeState(p, pmpKeywDone);
        SetDynCount(p, 0);
        // The style carried in from the paragraph before goes too. A comment opened by a key that
        // no longer exists would otherwise go on here.
        SetStartDynAttrib(p, nullptr, false);
    }
    for (TStyleNavigator* n : GetNavigators())
        n->Invalidate();
    // Must precede Reformat, which may format at once and would then take the old parse as still
    // good.
    s->ParsedUpTo = -1;
    Reformat();
    Invalidate();
}

// Sends layout to another canvas of the given width, or with nullptr back to the window.
void TStyleMemo::FormatText(TCanvas* Canvas, int32_t Width) {
    FParts.Set(KELVOR_PART(State.View.PrintCanvas), Canvas, "FormatText", pcNone);
    FParts.Set(KELVOR_PART(State.View.PrintWidth), Width, "FormatText", pcNone);
    FObjects.ForeignCanvas.reset();
    if (Canvas == nullptr && HasWindow()) FViewport.EditWidth = GetClientWidth();
    // With neither a canvas nor a window handle there is nothing to measure on, so just the
    // settings above are stored.
    if (Canvas != nullptr || HandleAllocated()) {
        SelectFormatTarget();
        // The measures come between the other two steps: the wrapper must exist to receive its
        // chunk size, and formatting needs the new line height.
        UpdateFontDependantFields();
        Reformat();
    }
}

// ---------------------------------------------------------------------------------------------------
// Measures that follow the font

void TStyleMemo::UpdateFontDependantFields() {
    TCanvas* canvas = FParts.State().View.PrintCanvas != nullptr ? FParts.State().View.PrintCanvas
                                                                 : TCustomControl::GetCanvas();
    // Without a canvas, or if the metrics cannot be read, the earlier measures stand.
    if (canvas == nullptr) return;
    canvas->GetFont()->Assign(GetFont());
    TEXTMETRICA tm{};
    if (!Windows::GetTextMetrics(canvas->GetHandle(), &tm)) return;
    const int32_t height = tm.tmHeight;
    if (FParts.Options().Look.AutoLineHeight) {
        FMetrics.LineHeight = height + 1;
        const int32_t lines = FParagraphs->VisibleLines;
        if (lines > 65535) FMetrics.LineHeight = std::min(INT32_MAX / lines + 1, FMetrics.LineHeight);
    } else {
        FMetrics.LineHeight = FParts.Options().Look.FixedLineHeight;
    }
    // The line height is a divisor throughout the layout, so it must not be 0, even with a fixed
    // height of 0.
    FMetrics.LineHeight = std::max(FMetrics.LineHeight, 1);
    // Spare height is split above and below the text. For a font 16 high with descent 3 and an
    // automatic line height of 17, the baseline is 17 - 3 - (17 - 16 + 1) / 2 = 13.
    FMetrics.Baseline = FMetrics.LineHeight - tm.tmDescent - (FMetrics.LineHeight - height + 1) / 2;
    // Applies when the line is too low for the font. With a fixed height of 10, font height 16,
    // descent 3 and internal leading 2, the baseline comes to 9 but the letters need 11. The
    // second try gives 10 - 2 = 8, still too little, so it ends at the line height, 10: descenders
    // are cut and not the tops.
    if (FMetrics.Baseline < height - tm.tmInternalLeading - tm.tmDescent) {
        FMetrics.Baseline = FMetrics.LineHeight - tm.tmInternalLeading;
        if (FMetrics.Baseline < height - tm.tmDescent - tm.tmInternalLeading)
            FMetrics.Baseline = FMetrics.LineHeight;
    }
    TStyleMemoFontMeasures& fm = FParts.LayingOutPart().FontMeasures;
    fm.UnderlineRow = FMetrics.Baseline + tm.tmDescent;
    if (HasWindow()) {
        // The extra line is the one partly shown at the bottom.
        FParts.Set(KELVOR_PART(State.View.VisibleLines), GetClientHeight() / FMetrics.LineHeight + 1,
                   "UpdateFontDependantFields", pcNone);
        FObjects.Offscreen->SetHeight(OffscreenHeight());
    }
    FMetrics.CharWidth = std::max(canvas->TextWidth(" "), 1);
    // The number of characters a canvas handles at a time shrinks as the font gets wider: a widest
    // character of 32 pixels gives 16384 / 32 = 512. The inner maximum guards against a reported
    // width of 0.
    fm.Chunk = 16384 / std::max<int32_t>(tm.tmMaxCharWidth, 1);
    if (FObjects.ScreenCanvas) FObjects.ScreenCanvas->SetChunk(fm.Chunk);
    if (FObjects.ForeignCanvas) FObjects.ForeignCanvas->SetChunk(fm.Chunk);
    fm.WavyRow = fm.UnderlineRow;
    fm.WavyHeight = FObjects.SpecUnderline->GetWidth() * 3 / 2 + 1;
    // Lifts the wavy line until it fits in the row. With a line height of 17, an underline row of
    // 16 and a wave 7 high, 16 is not below 10, so it starts at 17 - 7 - 1 = 9.
    if (fm.WavyRow >= FMetrics.LineHeight - fm.WavyHeight)
        fm.WavyRow = FMetrics.LineHeight - fm.WavyHeight - 1;
    ForgetFontKey();
}

void TStyleMemo::LayoutMetrics() {
    FParts.LayingOut();
    // The line height the measures had: the view keeps its top line at the new height.
    const int32_t h0 = FMetrics.LineHeight;
    UpdateFontDependantFields();
    const int32_t h1 = FMetrics.LineHeight;
    if (h1 == h0) return;
    FViewport.TopOrigin = FViewport.TopOrigin % h0 + h1 * (FViewport.TopOrigin / h0);
    if (FParts.State().View.ShowVScroll) {
        // The range is set before the position, because Windows limits a position to the range in
        // force.
        setVScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FParts.State().View.VScrollUnit,
                              true);
    }
    Invalidate();
    UpdateCaret();
    FParts.Fire(FParts.Events().OnVScroll, "OnVScroll", this);
}

void TStyleMemo::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FontChanged();
}

void TStyleMemo::FontChanged() {
    ForgetFontKey();
    // An estimate from the font's nominal size, so that a memo without a window has a usable
    // height. With a window, the measured value replaces it.
    if (FParts.Options().Look.AutoLineHeight) FMetrics.LineHeight = std::abs(GetFont()->GetHeight()) + 1;
    if (HasWindow()) {
        UpdateFontDependantFields();
        Invalidate();
        Reformat();
        // A running scroll is ended before the origin is set to 0, so that it cannot move the
        // origin afterwards.
        FinishAnimation();
        FViewport.TopOrigin = 0;
        FViewport.DisplayLeft = 0;
        FParts.State().Nav.Top->SetPos(0);
        // The vertical range goes first: it refreshes ScreenWidth, from which the horizontal page
        // is computed.
        setVScrollParams();
        setHScrollParams();
        SetCaretWidth(FParts.State().Caret.AutoWidth ? 0 : FParts.State().Caret.WidthValue);
        Windows::SetScrollPos(GetHandle(), SB_VERT, 0, true);
        Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
        FParts.Fire(FParts.Events().OnVScroll, "OnVScroll", this);
        UpdateCaret();
    }
    // Observers hear of the new font even when the memo has no window.
    DoNotify(FObservers.Changes, TpmEvents{pmeFontChanged});
}

// ---------------------------------------------------------------------------------------------------
// Scroll-bar ranges

void TStyleMemo::setHScrollParams() {
    const int64_t w = static_cast<int64_t>(FWidest.Width) + FFormat.LeftMargin + FFormat.RightMargin;
    // Scroll positions count in units of this many pixels. It is at least 1, so it can be divided
    // by, and it keeps the width in units below ScrollUnits however wide the text is.
    FParts.Set(KELVOR_PART(State.View.HScrollUnit), static_cast<int32_t>(w / ScrollUnits + 1),
               "setHScrollParams", pcNone);
    const int64_t beyond =
        std::max<int64_t>(0, (w - FParts.State().View.ScreenWidth) / FParts.State().View.HScrollUnit);
    if (FParts.State().View.ShowHScroll && HasWindow()) {
        const int32_t page =
            std::max(0, (FParts.State().View.ScreenWidth - FFormat.LeftMargin - FFormat.RightMargin) /
                            FParts.State().View.HScrollUnit);
        // Text wrapped to the window never needs to move sideways, so its range is one page.
        // Otherwise, with 200 units beyond the window and a page of 300, the maximum is 499, and
        // the last position a bar can reach is 499 - 300 + 1 = 200.
        int64_t max = FFormat.WordWrap && FFormat.ColumnWrap == 0 ? page - 1 : beyond + page - 1;
        // One more than the page holds keeps Windows from hiding the bar when the text fits, for a
        // memo whose bars are not automatic.
        if (!FParts.Options().Settings.Options.Contains(pmoAutoScrollBars)) ++max;
        if (FFormat.Alignment == taRightJustify || FFormat.Alignment == taCenter) max = page;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = static_cast<int>(std::max<int64_t>(max, 0));
        si.nPage = static_cast<UINT>(page);
        {
            const auto computing =
                FParts.Hold(KELVOR_PART(State.View.ComputingScroll), true, "setHScrollParams");
            Windows::SetScrollInfo(GetHandle(), SB_HORZ, si, false);
        }
        // Everything fits, so a leftover sideways offset would just hide the start of the lines.
        if (max < page) setDisplayLeft(0);
    }
    // Computed after the bar is set, since a horizontal bar that appears or goes changes the
    // client height.
    FParts.Set(KELVOR_PART(State.View.VisibleLines),
               FMetrics.LineHeight > 0 && HasWindow() ? GetClientHeight() / FMetrics.LineHeight + 1 : 1,
               "setHScrollParams", pcNone);
}

// Returns true when the client width differs from the one the offscreen bitmap was made for.
// Showing or hiding the bar can cause that, and wrapped lines then have to be broken again.
bool TStyleMemo::setVScrollParams() {
    if (!HasWindow()) return false;
    const int32_t h = GetClientHeight();
    // 64 bits, because the line count times the line height can exceed 32 bits in a long text.
    const int64_t total = static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight;
    FParts.Set(KELVOR_PART(State.View.VScrollUnit), static_cast<int32_t>(total / ScrollUnits + 1),
               "setVScrollParams", pcNone);
    bool needed = false;
    if (FParts.State().View.ShowVScroll) {
        SCROLLINFO cur{};
        cur.cbSize = sizeof cur;
        cur.fMask = SIF_RANGE | SIF_PAGE;
        Windows::GetScrollInfo(GetHandle(), SB_VERT, cur);
        int64_t max = std::max<int64_t>(total / FParts.State().View.VScrollUnit, h - FMetrics.LineHeight - 1);
        const int32_t page = std::max(0, (h - 3) / FParts.State().View.VScrollUnit);
        if (!FParts.Options().Settings.Options.Contains(pmoAutoScrollBars) && max < h) ++max;
        needed = page < max;
        // The bar is set just when its values differ, as this is called after many layout steps
        // and each setting redraws it.
        if (max != cur.nMax || static_cast<UINT>(page) != cur.nPage) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE;
            si.nMin = 0;
            si.nMax = static_cast<int>(max);
            si.nPage = static_cast<UINT>(page);
            const auto computing =
                FParts.Hold(KELVOR_PART(State.View.ComputingScroll), true, "setVScrollParams");
            Windows::SetScrollInfo(GetHandle(), SB_VERT, si, true);
        }
    }
    // Read after SetScrollInfo, because a bar that has just appeared takes its width from the
    // client area.
    FParts.Set(KELVOR_PART(State.View.ScreenWidth), GetClientWidth(), "setVScrollParams", pcNone);
    if (FParts.State().View.PrintCanvas == nullptr) FViewport.EditWidth = FParts.State().View.ScreenWidth;
    if (FObjects.Offscreen->GetWidth() == std::max(FParts.State().View.ScreenWidth, 1)) return false;
    FObjects.Offscreen->SetWidth(std::max(FParts.State().View.ScreenWidth, 1));
    // In a batch the width is just reported. LayoutModified takes the returned true as work that
    // remains.
    if (FUpdateCount == 0) {
        // Unwrapped, left-aligned lines do not depend on the window width, so a new horizontal
        // range is enough. Other text is laid out again.
        if (!FFormat.WordWrap && FFormat.Alignment == taLeftJustify) {
            setHScrollParams();
        } else if (FParts.State().View.PrintCanvas != nullptr) {
            FParagraphs->MarkUnformatted();
            FParts.Set(KELVOR_PART(State.View.PrintWidth), FParts.State().View.ScreenWidth,
                       "setVScrollParams", pcNone);
        } else {
            Reformat();
            Invalidate();
        }
        if (!needed) setTopOrigin(0);
    }
    return true;
}
