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
    if (FPrintCanvas != nullptr) {
        if (!FForeignCanvas)
            FForeignCanvas = std::make_unique<TStyleMemoCanvas>(FPrintCanvas, GetFont(), FAltFont.get());
        if (TStyleMemoModel::GetCanvas() != FForeignCanvas.get()) SetCanvas(FForeignCanvas.get());
        FEditWidth = FPrintWidth;
    } else if (HasWindow()) {
        if (TStyleMemoModel::GetCanvas() != FScreenCanvas.get()) SetCanvas(FScreenCanvas.get());
    } else {
        SetCanvas(nullptr);
        FEditWidth = GetWidth();
    }
}

void TStyleMemo::Reformat() {
    ForgetWidest();
    if (ComponentState().Contains(csLoading)) return;
    if (HasWindow()) setHScrollParams();
    TParagraphsList* s = FParagraphs.get();
    if (FUpdateCount < 1) {
        const bool designing = ComponentState().Contains(csDesigning);
        if (FPrintCanvas != nullptr || (designing && HasWindow())) {
            FormatNow(0, GetParCount() - 1, true, true);
            return;
        }
        if (HasWindow() && FUpdateMode == umImmediate) {
            FormatNow(0, GetParCount() - 1, true, true);
            s->UnformattedFirst = s->GetCount();
            s->UnformattedLast = -1;
            return;
        }
        if (HasWindow() && FUpdateMode == umBackground) {
            s->MarkUnformatted();
            WakeFormatThread();
            return;
        }
    }
    s->MarkUnformatted();
}

void TStyleMemo::FormatNow(int32_t FromPar, int32_t ToPar, bool Progress, bool All) {
    const bool screen = FPrintCanvas == nullptr || !All;
    SelectFormatTarget();
    TParagraphsList* s = FParagraphs.get();
    const int32_t caretPar = FCaretNav->GetParNb();
    const int32_t topPar = FTopNav->GetParNb();
    const int32_t maxWidth = FMaxLineWidth;
    TpmFormatResult r;
    {
        TFlagScope noPaint(FPaintSuppressed, true);
        r = TStyleMemoModel::FormatNow(FromPar, ToPar, Progress, All);
    }
    FlushDeferredPaint();
    if (!r.Formatted) return;
    if (FLineSelectLine > r.LastLine)
        FLineSelectLine += r.VisibleDelta;
    else
        FLineSelectLine = -1;
    if (r.VisibleDelta != 0 && screen) {
        // The first visible line stays at the top.
        if (topPar >= r.FirstPar && HasWindow()) KeepTopLine();
        if (!WrapsToWindow() && FWidestPar > r.LastLine - r.VisibleDelta) FWidestPar += r.VisibleDelta;
        if (HasWindow() && setVScrollParams()) return;
    }
    if (!screen || !HasWindow()) return;
    if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) || (r.VisibleDelta != 0 && r.FirstPar < caretPar))
        UpdateCaret();
    if (!WrapsToWindow() && FShowHScroll && FMaxLineWidth != maxWidth) {
        setHScrollParams();
        Windows::SetScrollPos(GetHandle(), SB_HORZ, FDisplayLeft / FHScrollUnit, true);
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
    const int32_t maxWidth = FMaxLineWidth;
    const int32_t bottomLine = FTopOrigin / FLineHeight + FVisibleLines;
    const int32_t topPar = FTopNav->GetParNb();
    TpmFormatResult r;
    ++FUpdateCount;
    try {
        r = FormatModified(topPar, bottomLine);
    } catch (...) {
        --FUpdateCount;
        throw;
    }
    --FUpdateCount;
    if (FLineSelectLine > r.LastLine) FLineSelectLine += r.LinesMoved;
    if (HasWindow()) {
        const int32_t o = FTopOrigin < 0 ? FTopOrigin : TopNavOrigin();
        bool widthChanged = false;
        if (r.LinesMoved != 0 || o != FTopOrigin) {
            // A smooth scroll ends first: the lines move from where the window shows them.
            FinishAnimation();
            const int32_t dy = r.LinesMoved * FLineHeight + FTopOrigin - o;
            const TRect area = GetEditRect();
            const int32_t below = (r.LastLine + 1) * FLineHeight - o;
            if (dy != 0) {
                if (FBackgroundBmp->GetWidth() > 0 && FBackgroundBmp->GetHeight() > 0) {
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
            const bool moved = o != FTopOrigin;
            FTopOrigin = o;
            widthChanged = setVScrollParams();
            if (!widthChanged && FVScrollUnit > 0 && moved && FShowVScroll)
                Windows::SetScrollPos(GetHandle(), SB_VERT, FTopOrigin / FVScrollUnit, true);
        }
        if (!WrapsToWindow() && FWidestPar < 0) {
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
            FMaxLineWidth = widest;
            FWidestPar = widestPar;
        }
        if (FShowHScroll && FMaxLineWidth != maxWidth && !widthChanged) {
            setHScrollParams();
            Windows::SetScrollPos(GetHandle(), SB_HORZ, FDisplayLeft / FHScrollUnit, true);
        }
        if (r.Formatted) InvalidateLines(r.FirstLine, r.LastLine, false);
        if (widthChanged || r.WorkRemains) {
            if (FUpdateMode == umImmediate)
                FormatNow(s->UnformattedFirst, s->UnformattedLast, false, false);
            else if (FUpdateMode == umBackground && !ComponentState().Contains(csDesigning))
                WakeFormatThread();
        }
    }
    if (r.Changed) Change();
    if (HasWindow()) UpdateCaret();
}

int32_t TStyleMemo::TopNavOrigin() {
    // The top navigator stays on its text; its line may have moved.
    FTopNav->Invalidate();
    FTopNav->SetPos(FTopNav->GetPos());
    return FTopNav->getVisibleLineNumber() * FLineHeight + FTopOrigin % FLineHeight;
}

void TStyleMemo::KeepTopLine() {
    const int32_t o = TopNavOrigin();
    if (o == FTopOrigin) return;
    FTopOrigin = o;
    if (FShowVScroll) Windows::SetScrollPos(GetHandle(), SB_VERT, FTopOrigin / FVScrollUnit, true);
}

void TStyleMemo::PMUpdateBkg(TMessage& Message) {
    Message.Result = 0;
    TParagraphsList* s = FParagraphs.get();
    if (FUpdateCount > 0 || s->UnformattedFirst > s->GetCount() - 1) return;
    SelectFormatTarget();
    const int32_t caretPar = FCaretNav->GetParNb();
    const int32_t topPar = FTopNav->GetParNb();
    const int32_t maxWidth = FMaxLineWidth;
    TpmFormatResult r;
    {
        TFlagScope noPaint(FPaintSuppressed, true);
        r = FormatSlice(25);
    }
    FlushDeferredPaint();
    if (r.Formatted) {
        if (FLineSelectLine > r.LastLine) FLineSelectLine += r.VisibleDelta;
        if (!WrapsToWindow() && FWidestPar > r.LastLine - r.VisibleDelta) FWidestPar += r.VisibleDelta;
        if (HasWindow()) {
            if (r.VisibleDelta != 0) setVScrollParams();
            if (topPar >= r.FirstPar) KeepTopLine();
            if ((caretPar >= r.FirstPar && caretPar <= r.LastPar) ||
                (r.VisibleDelta != 0 && r.FirstPar < caretPar))
                UpdateCaret();
            if (!WrapsToWindow() && FMaxLineWidth != maxWidth) {
                setHScrollParams();
                if (FShowHScroll)
                    Windows::SetScrollPos(GetHandle(), SB_HORZ, FDisplayLeft / FHScrollUnit, true);
            }
        }
    }
    if (r.WorkRemains && !ApplicationTerminating()) WakeFormatThread();
}

void TStyleMemo::StartFormatThread() {
    if (FFormatThread != nullptr) return;
    auto* thread = new TpmFormatThread(this);
    // Each wake: let pending messages run, then one slice through the memo's own message.
    thread->OnChunk = [this](TpmFormatThread* Sender) {
        if (!ApplicationTerminating() && Forms::Application != nullptr) Forms::Application->ProcessMessages();
        // The memo may have gone while the messages ran; the thread then knows no memo any more.
        if (Sender->GetMemo() == nullptr) return;
        if (HandleAllocated()) Windows::SendMessage(GetHandle(), PM_UPDATEBKG, 0, 0);
    };
    FFormatThread = thread;
    thread->Start();
}

void TStyleMemo::StopFormatThread() {
    if (FFormatThread == nullptr) return;
    TpmFormatThread* thread = FFormatThread;
    FFormatThread = nullptr;
    thread->PutToEnd(ApplicationTerminating());
}

void TStyleMemo::WakeFormatThread() {
    TParagraphsList* s = FParagraphs.get();
    if (FFormatThread != nullptr && s->UnformattedFirst <= s->UnformattedLast) FFormatThread->Signal();
}

void TStyleMemo::setUpdateMode(TpmUpdateMode Value) {
    if (Value == FUpdateMode) return;
    StopFormatThread();
    FUpdateMode = Value;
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
    const int64_t top = static_cast<int64_t>(l) * FLineHeight - origin;
    int64_t bottom = (static_cast<int64_t>(h) + 1) * FLineHeight - origin;
    const int32_t height = GetClientHeight();
    if (bottom <= 0 || top >= height) return;
    bottom = std::min<int64_t>(bottom, height);
    TRect r{0, static_cast<int32_t>(std::max<int64_t>(top, 0)), FEditWidth, static_cast<int32_t>(bottom)};
    Windows::InvalidateRect(GetHandle(), &r, Erase);
}

void TStyleMemo::Change() {
    DoNotify(FNotify, TpmEvents{pmeChange});
    if (!FMsgNotify.empty()) Perform(CM_TEXTCHANGED, 0, 0);
    if (FOnChange) FOnChange(this);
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
    const int32_t depth = FMessageDepth++;
    FMessageCopy = Message;
    if (!FMsgNotify.empty()) {
        FMessageCopy.Result = 0;
        DoNotify(FMsgNotify, TpmEvents{pmeMessage});
        if (FreedInMessage(this, depth)) return;
        if (FMessageCopy.Result == 127) {
            --FMessageDepth;
            return;
        }
    }
    try {
        TCustomControl::WndProc(Message);
    } catch (...) {
        if (!FreedInMessage(this, depth)) --FMessageDepth;
        throw;
    }
    // Freed by a handler: nothing of it may be touched any more.
    if (FreedInMessage(this, depth)) return;
    if (!FMsgNotify.empty()) {
        // The message still counts while the observers hear of it: one of them may free the memo.
        FMessageCopy = Message;
        DoNotify(FMsgNotify, TpmEvents{pmeAfterMessage});
        if (FreedInMessage(this, depth)) return;
    }
    --FMessageDepth;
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
        UpperCaseText(FUpperCaseType, s.data(), static_cast<int32_t>(s.size()));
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
    FPrintCanvas = Canvas;
    FPrintWidth = Width;
    FForeignCanvas.reset();
    if (Canvas == nullptr && HasWindow()) FEditWidth = GetClientWidth();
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
    if (FInternalPopup != nullptr) return;
    FInternalPopup = new TPopupMenu(this);
    FInternalPopup->SetOnPopup([this](TObject* Sender) { PopupClickHandler(Sender); });
    const std::pair<const char*, int32_t> items[] = {
        {"&Undo", TagUndo}, {"&Redo", TagRedo},   {"-", 0}, {"Cu&t", TagCut},
        {"&Copy", TagCopy}, {"&Paste", TagPaste}, {"-", 0}, {"&Select all", TagSelectAll}};
    for (const auto& [caption, tag] : items) {
        auto* item = new TMenuItem(FInternalPopup);
        item->SetCaption(caption);
        item->SetTag(tag);
        item->SetOnClick([this](TObject* Sender) { PopupClickHandler(Sender); });
        FInternalPopup->GetItems()->Add(item);
    }
}

TPopupMenu* TStyleMemo::getInternalPopup() {
    CreatePopupMenu();
    return FInternalPopup;
}

void TStyleMemo::PopupClickHandler(TObject* Sender) {
    if (FInternalPopup == nullptr) return;
    if (Sender == FInternalPopup) {
        const bool editable = !FReadOnly && !FDisplayOnly;
        const bool selection = FSelLength != 0;
        TMenuItem* items = FInternalPopup->GetItems();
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
        if (FOnInternalPopup) FOnInternalPopup(FInternalPopup);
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
