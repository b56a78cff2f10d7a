// Incremental search: characters typed into the view build a search text, and the first item of the
// tree (in tree order, collapsed branches included) whose text begins with it becomes the focused
// item. The text is forgotten once a whole time-out passes without a character.
//
// The time-out is a window timer, so the text is only ever touched on the window thread: each period
// of IncrementalSearchTimeout ends the search unless a character came during it, in which case one
// more period runs. The text therefore lives between one and two time-outs after the last character.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/clstrutils.h"
#include "platform/gui/extctrls.h"
#include "platform/rtl/codepages.h"

#include <algorithm>

using namespace Cltree;

void TClTreeView::KeyPress(char& Key) {
    if (!GetControlStyle().Contains(csNoStdEvents) && FOwner->GetOptions().Editing.IncrementalSearch)
        ProcessSearch(Key);
    TCustomControl::KeyPress(Key);
}

bool TClTreeView::ProcessSearch(char Key) {
    TCustomClTree* tree = FOwner;
    const auto code = static_cast<unsigned char>(Key);
    if (code == 27) {
        // The time-out runs on and ends by itself.
        FParts.Set(KELVOR_PART(State.Search.Text), AnsiString(), "ProcessSearch", pcNone);
        tree->DeselectAll();
        tree->DoAfterSelectionChange();
        return false;
    }
    if (code == 8) {
        const AnsiString& typed = FParts.State().Search.Text;
        if (!typed.empty())
            FParts.Set(KELVOR_PART(State.Search.Text), typed.substr(0, typed.size() - 1), "ProcessSearch",
                       pcNone);
    } else if (code <= 32) {
        return false;
    } else {
        FParts.Set(KELVOR_PART(State.Search.Text), FParts.State().Search.Text + Key, "ProcessSearch", pcNone);
    }
    if (FParts.State().Search.Text.empty()) return false;

    const size_t n = FParts.State().Search.Text.size();
    TClTreeItems* items = tree->GetItems();
    for (int32_t i = 0; i < items->GetCount(); ++i) {
        TClTreeItem* item = items->GetItem(i);
        AnsiString text = Codepages::WideToAnsi(item->GetText());
        if (!Clstrutils::AnsiSameText(text.substr(0, n), FParts.State().Search.Text)) continue;
        TClTreeItemHold hold(item);
        tree->EnsureVisible(item);
        tree->SetFocused(item);
        item->SetSelected(false);
        tree->DoAfterSelectionChange();
        break;
    }
    StartClearSearchTimeoutThread();
    return false;
}

void TClTreeView::StartClearSearchTimeoutThread() {
    auto interval = static_cast<uint32_t>(std::max(1, FOwner->GetOptions().Editing.IncrementalSearchTimeout));
    if (FSearchTimer && FSearchTimer->GetEnabled()) {
        FParts.Set(KELVOR_PART(State.Search.KeepAlive), true, "StartClearSearchTimeoutThread", pcNone);
        // A changed time-out takes effect with a new period.
        if (FSearchTimer->GetInterval() != interval) FSearchTimer->SetInterval(interval);
        return;
    }
    if (!FSearchTimer) {
        FSearchTimer = std::make_unique<TTimer>(nullptr);
        FSearchTimer->SetEnabled(false);
        FSearchTimer->SetOnTimer([this](TObject* Sender) { SearchTextTimeout(Sender); });
    }
    FParts.Set(KELVOR_PART(State.Search.KeepAlive), false, "StartClearSearchTimeoutThread", pcNone);
    FSearchTimer->SetInterval(interval);
    FSearchTimer->SetEnabled(true);
}

void TClTreeView::StopClearSearchTimeoutThread() {
    if (FSearchTimer) FSearchTimer->SetEnabled(false);
    FParts.Set(KELVOR_PART(State.Search.KeepAlive), false, "StopClearSearchTimeoutThread", pcNone);
}

void TClTreeView::SearchTextTimeout(TObject*) {
    if (FParts.Set(KELVOR_PART(State.Search.KeepAlive), false, "SearchTextTimeout", pcNone)) return;
    FSearchTimer->SetEnabled(false);
    FParts.Set(KELVOR_PART(State.Search.Text), AnsiString(), "SearchTextTimeout", pcNone);
}
