// Kelvor styled-text memo: which paragraphs are formatted when (at once, on need, in background slices),
// the end of a batch of edits, change notification, the window procedure with its message observers, the
// upper-case cache and the internal popup menu.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/forms.h"
#include "platform/gui/menus.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Memos freed while one of their window messages was being handled (compared by address only).
std::vector<const TStyleMemo*>& DestroyedInMessage() {
    static std::vector<const TStyleMemo*> list;
    return list;
}

// Whether Memo was freed inside one of its window messages (compared by address only); the outermost
// message forgets it.
bool FreedInMessage(const TStyleMemo* Memo, int32_t Depth) {
    auto& gone = DestroyedInMessage();
    auto it = std::find(gone.begin(), gone.end(), Memo);
    if (it == gone.end()) return false;
    if (Depth == 0) gone.erase(it);
    return true;
}

bool ApplicationTerminating() {
    return Forms::Application != nullptr && Forms::Application->GetTerminated();
}

} // namespace

void Stylememo::NoteDestroyedInMessage(const TStyleMemo* Memo) {
    DestroyedInMessage().push_back(Memo);
}

// ---------------------------------------------------------------------------------------------------
// Formatting control

void TStyleMemo::SelectFormatTarget() {
    if (FView.PrintCanvas != nullptr) {
        if (!FObjects.ForeignCanvas)
            FObjects.ForeignCanvas =
                std::make_unique<TStyleMemoCanvas>(FView.PrintCanvas, GetFont(), FObjects.AltFont.get());
        if (TStyleMemoModel::GetCanvas() != FObjects.ForeignCanvas.get())
            SetCanvas(FObjects.ForeignCanvas.get());
        FViewport.EditWidth = FView.PrintWidth;
    } else if (HasWindow()) {
        if (TStyleMemoModel::GetCanvas() != FObjects.ScreenCanvas.get())
            SetCanvas(FObjects.ScreenCanvas.get());
    } else {
        SetCanvas(nullptr);
        FViewport.EditWidth = GetWidth();
    }
}

void TStyleMemo::Reformat() {
    ForgetWidest();
    if (ComponentState().Contains(csLoading)) return;
    if (HasWindow()) setHScrollParams();
    TParagraphsList* s = FParagraphs.get();
    if (FUpdateCount < 1) {
        const bool designing = ComponentState().Contains(csDesigning);
        if (FView.PrintCanvas != nullptr || (designing && HasWindow())) {
            FormatNow(0, GetParCount() - 1, true, true);
            return;
        }
        if (HasWindow() && FSettings.UpdateMode == umImmediate) {
            FormatNow(0, GetParCount() - 1, true, true);
            s->UnformattedFirst = s->GetCount();
            s->UnformattedLast = -1;
            return;
        }
        if (HasWindow() && FSettings.UpdateMode == umBackground) {
            s->MarkUnformatted();
            WakeFormatThread();
            return;
        }
    }
    s->MarkUnformatted();
}

void TStyleMemo::FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All) {
    const bool screen = FView.PrintCanvas == nullptr || !All;
    SelectFormatTarget();
    TParagraphsList* s = FParagraphs.get();
    const int32_t caretPar = FNav.Caret->GetParNb();
    const int32_t topPar = FNav.Top->GetParNb();
    const int32_t maxWidth = FWidest.Width;
    TpmFormatResult r;
    {
        TFlagScope noPaint(FView.PaintSuppressed, true);
        r = TStyleMemoModel::FormatNow(FromPar, ToPar, Progress, All);
    }
    FlushDeferredPaint();
    if (!r.Formatted) return;
    if (FSel.LineSelectLine > r.LastLine)
        FSel.LineSelectLine += r.VisibleDelta;
    else
        FSel.LineSelectLine = -1;
    if (r.VisibleDelta != 0 && screen) {
        // The first visible line stays at the top.
        if (topPar >= r.FirstPar && HasWindow()) KeepTopLine();
        if (!WrapsToWindow() && FWidest.Par > r.LastLine - r.VisibleDelta) FWidest.Par += r.VisibleDelta;
        if (HasWindow() && setVScrollParams()) return;
    }
    if (!screen || !HasWindow()) return;
    if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) || (r.VisibleDelta != 0 && r.FirstPar < caretPar))
        UpdateCaret();
    if (!WrapsToWindow() && FView.ShowHScroll && FWidest.Width != maxWidth) {
        setHScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FView.HScrollUnit, true);
    }
    (void)s;
}

void TStyleMemo::EndModifications() {
    TParagraphsList* s = FParagraphs.get();
    if (s->ModLastPar < 0 || s->ModLastPar < s->ModFirstPar) {
        if (s->Busy) {
            s->Busy = false;
            Change();
        }
        if (HasWindow()) UpdateCaret();
        return;
    }
    SelectFormatTarget();
    const int32_t maxWidth = FWidest.Width;
    const int32_t bottomLine = FViewport.TopOrigin / FMetrics.LineHeight + FView.VisibleLines;
    const int32_t topPar = FNav.Top->GetParNb();
    TpmFormatResult r;
    ++FUpdateCount;
    try {
        r = FormatModified(topPar, bottomLine);
    } catch (...) {
        --FUpdateCount;
        throw;
    }
    --FUpdateCount;
    if (FSel.LineSelectLine > r.LastLine) FSel.LineSelectLine += r.LinesMoved;
    if (HasWindow()) {
        const int32_t o = FViewport.TopOrigin < 0 ? FViewport.TopOrigin : TopNavOrigin();
        bool widthChanged = false;
        if (r.LinesMoved != 0 || o != FViewport.TopOrigin) {
            // A smooth scroll ends first: the lines move from where the window shows them.
            FinishAnimation();
            const int32_t dy = r.LinesMoved * FMetrics.LineHeight + FViewport.TopOrigin - o;
            const TRect area = GetEditRect();
            const int32_t below = (r.LastLine + 1) * FMetrics.LineHeight - o;
            if (dy != 0) {
                if (FObjects.BackgroundBmp->GetWidth() > 0 && FObjects.BackgroundBmp->GetHeight() > 0) {
                    TRect inv{area.Left, std::max(area.Top, below - std::max(0, -dy)), area.Right,
                              area.Bottom};
                    if (inv.Top < inv.Bottom) Windows::InvalidateRect(GetHandle(), &inv, false);
                } else {
                    const int32_t from = std::max(area.Top, below - dy);
                    TRect scroll{area.Left, std::min(from, area.Bottom), area.Right, area.Bottom};
                    TRect clip{area.Left, std::clamp(std::min(from, below), area.Top, area.Bottom),
                               area.Right, area.Bottom};
                    if (scroll.Top < scroll.Bottom && std::abs(dy) < area.Bottom)
                        Windows::ScrollWindow(GetHandle(), 0, dy, &scroll, &clip);
                    else if (clip.Top < clip.Bottom)
                        Windows::InvalidateRect(GetHandle(), &clip, false);
                }
            }
            const bool moved = o != FViewport.TopOrigin;
            FViewport.TopOrigin = o;
            widthChanged = setVScrollParams();
            if (!widthChanged && FView.VScrollUnit > 0 && moved && FView.ShowVScroll)
                Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FView.VScrollUnit, true);
        }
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
        if (FView.ShowHScroll && FWidest.Width != maxWidth && !widthChanged) {
            setHScrollParams();
            Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FView.HScrollUnit, true);
        }
        if (r.Formatted) InvalidateLines(r.FirstLine, r.LastLine, false);
        if (widthChanged || r.WorkRemains) {
            if (FSettings.UpdateMode == umImmediate)
                FormatNow(s->UnformattedFirst, s->UnformattedLast, false, false);
            else if (FSettings.UpdateMode == umBackground && !ComponentState().Contains(csDesigning))
                WakeFormatThread();
        }
    }
    if (r.Changed) Change();
    if (HasWindow()) UpdateCaret();
}

int32_t TStyleMemo::TopNavOrigin() {
    // The top navigator stays on its text; its line may have moved.
    FNav.Top->Invalidate();
    FNav.Top->SetPos(FNav.Top->GetPos());
    return FNav.Top->getVisibleLineNumber() * FMetrics.LineHeight + FViewport.TopOrigin % FMetrics.LineHeight;
}

void TStyleMemo::KeepTopLine() {
    const int32_t o = TopNavOrigin();
    if (o == FViewport.TopOrigin) return;
    FViewport.TopOrigin = o;
    if (FView.ShowVScroll)
        Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FView.VScrollUnit, true);
}

void TStyleMemo::PMUpdateBkg(TMessage& Message) {
    Message.Result = 0;
    TParagraphsList* s = FParagraphs.get();
    if (FUpdateCount > 0 || s->UnformattedFirst > s->GetCount() - 1) return;
    SelectFormatTarget();
    const int32_t caretPar = FNav.Caret->GetParNb();
    const int32_t topPar = FNav.Top->GetParNb();
    const int32_t maxWidth = FWidest.Width;
    TpmFormatResult r;
    {
        TFlagScope noPaint(FView.PaintSuppressed, true);
        r = FormatSlice(25);
    }
    FlushDeferredPaint();
    if (r.Formatted) {
        if (FSel.LineSelectLine > r.LastLine) FSel.LineSelectLine += r.VisibleDelta;
        if (!WrapsToWindow() && FWidest.Par > r.LastLine - r.VisibleDelta) FWidest.Par += r.VisibleDelta;
        if (HasWindow()) {
            if (r.VisibleDelta != 0) setVScrollParams();
            if (topPar >= r.FirstPar) KeepTopLine();
            if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) ||
                (r.VisibleDelta != 0 && r.FirstPar < caretPar))
                UpdateCaret();
            if (!WrapsToWindow() && FWidest.Width != maxWidth) {
                setHScrollParams();
                if (FView.ShowHScroll)
                    Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FView.HScrollUnit,
                                          true);
            }
        }
    }
    if (r.WorkRemains && !ApplicationTerminating()) WakeFormatThread();
}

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
    FObjects.FormatThread = thread;
    thread->Start();
}

void TStyleMemo::StopFormatThread() {
    if (FObjects.FormatThread == nullptr) return;
    TpmFormatThread* thread = FObjects.FormatThread;
    FObjects.FormatThread = nullptr;
    thread->PutToEnd(ApplicationTerminating());
}

void TStyleMemo::WakeFormatThread() {
    TParagraphsList* s = FParagraphs.get();
    if (FObjects.FormatThread != nullptr && s->UnformattedFirst <= s->UnformattedLast)
        FObjects.FormatThread->Signal();
}

void TStyleMemo::setUpdateMode(TpmUpdateMode Value) {
    if (Value == FSettings.UpdateMode) return;
    StopFormatThread();
    FSettings.UpdateMode = Value;
    if (ComponentState().Contains(csDesigning) || !HasWindow()) return;
    TParagraphsList* s = FParagraphs.get();
    if (Value == umImmediate) {
        FormatNow(s->UnformattedFirst, s->UnformattedLast, true, false);
    } else if (Value == umBackground) {
        StartFormatThread();
        WakeFormatThread();
    }
}

// ---------------------------------------------------------------------------------------------------
// Parsing (the passes themselves: stylememo_highlight.cpp)

void TStyleMemo::ReApplyKeywords() {
    if (ComponentState().Contains(csLoading)) return;
    TParagraphsList* s = FParagraphs.get();
    for (int32_t i = 0; i < s->GetCount(); ++i) {
        ParInfo* p = s->getParPointers(i);
        ExcludeState(p, pmpFormatted);
        ExcludeState(p, pmpSSDone);
        ExcludeState(p, pmpKeywDone);
        SetDynCount(p, 0);
        SetStartDynAttrib(p, nullptr, false);
    }
    for (TStyleNavigator* n : GetNavigators())
        n->Invalidate();
    s->ParsedUpTo = -1;
    Reformat();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Repainting and notification

void TStyleMemo::InvalidateLines(int32_t FirstLine, int32_t LastLine, bool Erase) {
    if (!HandleAllocated()) return;
    const int32_t l = std::min(FirstLine, LastLine);
    const int32_t h = std::max(FirstLine, LastLine);
    // Rows as the window shows them (a smooth scroll may be on its way).
    const int64_t origin = GetShownTopOrigin();
    const int64_t top = static_cast<int64_t>(l) * FMetrics.LineHeight - origin;
    int64_t bottom = (static_cast<int64_t>(h) + 1) * FMetrics.LineHeight - origin;
    const int32_t height = GetClientHeight();
    if (bottom <= 0 || top >= height) return;
    bottom = std::min<int64_t>(bottom, height);
    TRect r{0, static_cast<int32_t>(std::max<int64_t>(top, 0)), FViewport.EditWidth,
            static_cast<int32_t>(bottom)};
    Windows::InvalidateRect(GetHandle(), &r, Erase);
}

void TStyleMemo::Change() {
    DoNotify(FObservers.Changes, TpmEvents{pmeChange});
    if (!FObservers.Messages.empty()) Perform(CM_TEXTCHANGED, 0, 0);
    if (FEvents.OnChange) FEvents.OnChange(this);
}

void TStyleMemo::DoNotify(std::vector<IpmsNotify*>& List, TpmEvents Events) {
    if (List.empty()) return;
    // An observer may leave the list while it is told: its entry becomes null and the list is packed.
    for (size_t i = 0; i < List.size(); ++i) {
        if (IpmsNotify* n = List[i]) n->Notify(this, Events);
        // An observer freed the memo while one of its messages was handled: nothing of it is touched.
        if (FreedInMessage(this, 1)) return;
    }
    List.erase(std::remove(List.begin(), List.end(), nullptr), List.end());
}

void TStyleMemo::WndProc(TMessage& Message) {
    const int32_t depth = FDispatch.Depth++;
    FDispatch.Copy = Message;
    if (!FObservers.Messages.empty()) {
        FDispatch.Copy.Result = 0;
        DoNotify(FObservers.Messages, TpmEvents{pmeMessage});
        if (FreedInMessage(this, depth)) return;
        if (FDispatch.Copy.Result == 127) {
            --FDispatch.Depth;
            return;
        }
    }
    try {
        TCustomControl::WndProc(Message);
    } catch (...) {
        if (!FreedInMessage(this, depth)) --FDispatch.Depth;
        throw;
    }
    // Freed by a handler: nothing of it may be touched any more.
    if (FreedInMessage(this, depth)) return;
    if (!FObservers.Messages.empty()) {
        // The message still counts while the observers hear of it: one of them may free the memo.
        FDispatch.Copy = Message;
        DoNotify(FObservers.Messages, TpmEvents{pmeAfterMessage});
        if (FreedInMessage(this, depth)) return;
    }
    --FDispatch.Depth;
}

void TStyleMemo::CheckIntegrity() {
    TStyleMemoModel::CheckIntegrity();
}

// ---------------------------------------------------------------------------------------------------
// The upper-case cache

void Stylememo::UpperCaseText(TpmUpperCase Type, char* Text, int32_t Len) {
    if (Text == nullptr || Len <= 0) return;
    switch (Type) {
    case pmuAnsi:
        for (int32_t i = 0; i < Len; ++i)
            Text[i] = pmCharUpperChar(Text[i]);
        return;
    case pmuUserDefined:
        if (UserUpperCaseProc) {
            UserUpperCaseProc(Text, Len);
            return;
        }
        [[fallthrough]];
    default:
        for (int32_t i = 0; i < Len; ++i)
            if (Text[i] >= 'a' && Text[i] <= 'z') Text[i] = static_cast<char>(Text[i] - 'a' + 'A');
    }
}

const char* TStyleMemo::GetUpText(const ParInfo* Info, int32_t Par, int32_t Start, int32_t Len) {
    if (Info == nullptr) Info = FParagraphs->getParPointers(Par);
    const int32_t parLen = GetParLength(Info);
    Start = std::clamp(Start, 0, parLen);
    Len = std::clamp(Len, 0, parLen - Start);
    auto upper = [&](int32_t From, int32_t Count) {
        AnsiString s(Info->ParText + From, static_cast<size_t>(Count));
        UpperCaseText(FSettings.UpperCaseType, s.data(), static_cast<int32_t>(s.size()));
        return s;
    };
    TUpperCache& c = FUpperCache;
    const int32_t cachedEnd = c.Start + static_cast<int32_t>(c.Text.size());
    if (c.Par == Par && Start <= cachedEnd && Start + Len >= c.Start) {
        if (Start < c.Start) {
            AnsiString fresh = upper(Start, c.Start - Start) + c.Text;
            if (static_cast<int32_t>(fresh.size()) < Len)
                fresh += upper(Start + static_cast<int32_t>(fresh.size()),
                               Len - static_cast<int32_t>(fresh.size()));
            c.Text = std::move(fresh);
            c.Start = Start;
        } else if (Start + Len > cachedEnd) {
            c.Text += upper(cachedEnd, Start + Len - cachedEnd);
        }
    } else {
        c.Par = Par;
        c.Start = Start;
        c.Text = upper(Start, Len);
    }
    return c.Text.c_str() + (Start - c.Start);
}

void TStyleMemo::FormatText(TCanvas* Canvas, int32_t Width) {
    FView.PrintCanvas = Canvas;
    FView.PrintWidth = Width;
    FObjects.ForeignCanvas.reset();
    if (Canvas == nullptr && HasWindow()) FViewport.EditWidth = GetClientWidth();
    if (Canvas != nullptr || HandleAllocated()) {
        SelectFormatTarget();
        UpdateFontDependantFields();
        Reformat();
    }
}

// ---------------------------------------------------------------------------------------------------
// The internal popup menu

namespace {

constexpr int32_t TagUndo = 100;
constexpr int32_t TagRedo = 101;
constexpr int32_t TagCut = 102;
constexpr int32_t TagCopy = 103;
constexpr int32_t TagPaste = 104;
constexpr int32_t TagSelectAll = 105;

} // namespace

void TStyleMemo::CreatePopupMenu() {
    if (FObjects.InternalPopup != nullptr) return;
    FObjects.InternalPopup = new TPopupMenu(this);
    FObjects.InternalPopup->SetOnPopup([this](TObject* Sender) { PopupClickHandler(Sender); });
    const std::pair<const char*, int32_t> items[] = {
        {"&Undo", TagUndo}, {"&Redo", TagRedo},   {"-", 0}, {"Cu&t", TagCut},
        {"&Copy", TagCopy}, {"&Paste", TagPaste}, {"-", 0}, {"&Select all", TagSelectAll}};
    for (const auto& [caption, tag] : items) {
        auto* item = new TMenuItem(FObjects.InternalPopup);
        item->SetCaption(caption);
        item->SetTag(tag);
        item->SetOnClick([this](TObject* Sender) { PopupClickHandler(Sender); });
        FObjects.InternalPopup->GetItems()->Add(item);
    }
}

TPopupMenu* TStyleMemo::getInternalPopup() {
    CreatePopupMenu();
    return FObjects.InternalPopup;
}

void TStyleMemo::PopupClickHandler(TObject* Sender) {
    if (FObjects.InternalPopup == nullptr) return;
    if (Sender == FObjects.InternalPopup) {
        const bool editable = !FSettings.ReadOnly && !FSettings.DisplayOnly;
        const bool selection = FSel.Length != 0;
        TMenuItem* items = FObjects.InternalPopup->GetItems();
        for (int i = 0; i < items->GetCount(); ++i) {
            TMenuItem* it = items->GetItem(i);
            switch (it->Tag()) {
            case TagUndo:
                it->SetEnabled(CanUndo());
                break;
            case TagRedo:
                it->SetEnabled(CanRedo());
                break;
            case TagCut:
                it->SetEnabled(selection && editable);
                break;
            case TagCopy:
                it->SetEnabled(selection);
                break;
            case TagPaste:
                it->SetEnabled(editable && Windows::IsClipboardFormatAvailable(CF_TEXT));
                break;
            default:
                break;
            }
        }
        if (FEvents.OnInternalPopup) FEvents.OnInternalPopup(FObjects.InternalPopup);
        return;
    }
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (item == nullptr) return;
    switch (item->Tag()) {
    case TagUndo:
        Undo();
        ScrollInView();
        break;
    case TagRedo:
        Redo();
        ScrollInView();
        break;
    case TagCut:
        CutToClipboard();
        ScrollInView();
        break;
    case TagPaste:
        PasteFromClipboard();
        ScrollInView();
        break;
    case TagCopy:
        CopyToClipboard();
        break;
    case TagSelectAll:
        SelectAll();
        break;
    default:
        break;
    }
}
