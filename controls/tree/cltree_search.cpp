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
        FSearch.Text.clear();
        tree->DeselectAll();
        tree->DoAfterSelectionChange();
        return false;
    }
    if (code == 8) {
        if (!FSearch.Text.empty()) FSearch.Text.pop_back();
    } else if (code <= 32) {
        return false;
    } else {
        FSearch.Text += Key;
    }
    if (FSearch.Text.empty()) return false;

    const size_t n = FSearch.Text.size();
    TClTreeItems* items = tree->GetItems();
    for (int32_t i = 0; i < items->GetCount(); ++i) {
        TClTreeItem* item = items->GetItem(i);
        AnsiString text = Codepages::WideToAnsi(item->GetText());
        if (!Clstrutils::AnsiSameText(text.substr(0, n), FSearch.Text)) continue;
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
        FSearch.KeepAlive = true;
        // A changed time-out takes effect with a new period.
        if (FSearchTimer->GetInterval() != interval) FSearchTimer->SetInterval(interval);
        return;
    }
    if (!FSearchTimer) {
        FSearchTimer = std::make_unique<TTimer>(nullptr);
        FSearchTimer->SetEnabled(false);
        FSearchTimer->SetOnTimer([this](TObject* Sender) { SearchTextTimeout(Sender); });
    }
    FSearch.KeepAlive = false;
    FSearchTimer->SetInterval(interval);
    FSearchTimer->SetEnabled(true);
}

void TClTreeView::StopClearSearchTimeoutThread() {
    if (FSearchTimer) FSearchTimer->SetEnabled(false);
    FSearch.KeepAlive = false;
}

void TClTreeView::SearchTextTimeout(TObject*) {
    if (FSearch.KeepAlive) {
        FSearch.KeepAlive = false;
        return;
    }
    FSearchTimer->SetEnabled(false);
    FSearch.Text.clear();
}
