// Kelvor styled-text memo: change notification, repainting lines, the window procedure with its message
// observers, the upper-case cache and the internal popup menu.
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

} // namespace

bool Stylememo::ApplicationTerminating() {
    return Forms::Application != nullptr && Forms::Application->GetTerminated();
}

void Stylememo::NoteDestroyedInMessage(const TStyleMemo* Memo) {
    DestroyedInMessage().push_back(Memo);
}

// ---------------------------------------------------------------------------------------------------
// Formatting control

// ---------------------------------------------------------------------------------------------------
// Parsing (the passes themselves: stylememo_highlight.cpp)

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
    FParts.Mutate("OnChange", pcNone, [&](auto& parts) {
        DoNotify(FObservers.Changes, TpmEvents{pmeChange});
        if (!FObservers.Messages.empty()) Perform(CM_TEXTCHANGED, 0, 0);
        FParts.Fire(parts.Events.OnChange, "OnChange", this);
    });
}

void TStyleMemo::DoNotify(std::vector<IpmsNotify*>& List, TpmEvents Events) {
    if (List.empty()) return;
    // Telling the observers of changes is raising an event; telling the observers of messages which
    // message is handled (a paint's too) is not.
    if (&List == &FObservers.Changes) FParts.Changed("Notify", pcNone);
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
    {
        // A message that raises leaves the nesting as it found it (unless a handler freed the memo).
        TScopeFail unwind([this, depth] {
            if (!FreedInMessage(this, depth)) --FDispatch.Depth;
        });
        TCustomControl::WndProc(Message);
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
        UpperCaseText(FParts.Options().Settings.UpperCaseType, s.data(), static_cast<int32_t>(s.size()));
        return s;
    };
    TUpperCache& c = FParts.LayingOutPart().UpperCache;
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
        const bool editable = !FParts.Options().Settings.ReadOnly && !FParts.Options().Settings.DisplayOnly;
        const bool selection = FParts.State().Sel.Length != 0;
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
        FParts.Fire(FParts.Events().OnInternalPopup, "OnInternalPopup", FObjects.InternalPopup);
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
