// The tree's text exchange with string lists: one item per line, its depth given by leading TABs, its
// columns separated by TABs. Narrow lists hold ANSI text.
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_items.h"

#include "platform/rtl/codepages.h"

#include <algorithm>
#include <vector>

using namespace Cltree;

namespace {

// The column whose field is the main text: the main tree column while columns are shown, else the
// first.
int32_t MainField(TClTreeItemsOwner* Tree) {
    return Tree && Tree->GetShowColumns() ? Tree->GetMainTreeColumn() : 0;
}

} // namespace

// An item without a column list, or an empty Texts, returns before BeginUpdate, so the list sees
// no update at all.
void Cltree::AppendColumnTexts(TClTreeItem* Item, std::span<const WideString> Texts) {
    TClWideStringList* list = Item->GetColText();
    if (!list || Texts.empty()) return;
    list->BeginUpdate();
    TScopeFinally endUpdate([list] { list->EndUpdate(); });
    for (const WideString& text : Texts)
        list->Add(text);
}

// Index only picks the preceding item, whose level limits how deep the new one can go; the parent
// is derived from that item and the count of leading TABs.
void TClTreeItems::InsertItemFromString(int32_t Index, const WideString& Text) {
    TClTreeItem* prev = Index > 0 ? GetItem(Index - 1) : nullptr;
    int32_t prevLevel = prev ? prev->GetLevel() : 0;
    size_t tabs = Text.find_first_not_of(u'\t');
    if (tabs == WideString::npos) tabs = Text.size();
    // Depth grows by at most one level per line: after an item at level 1, a line with four TABs
    // gets level 2. Parsing still starts after all four, so the surplus TABs don't become empty
    // columns.
    int32_t level = static_cast<int32_t>(std::min<size_t>(tabs, static_cast<size_t>(prevLevel) + 1));

    // One level deeper than the line before: a child of its item; else a sibling of its item's
    // ancestor at the wanted level.
    TClTreeItem* parent = nullptr;
    if (prev && level > prevLevel) {
        parent = prev;
    } else if (prev) {
        TClTreeItem* p = prev;
        // With prev at level 3 and a wanted level of 1, two steps reach the ancestor at level 1,
        // whose parent then takes the new item.
        for (int32_t l = prevLevel; l > level; --l)
            p = p->GetParent();
        parent = p->GetParent();
    }

    TUpdateBracket bracket(Tree());
    TClTreeItem* item = AddItem(parent);
    // Should a handler delete the item while its texts are being set, the hold puts that deletion
    // off, so the pointer stays valid.
    TClTreeItemHold hold(item);
    const int32_t mainField = MainField(Tree());
    std::vector<WideString> columns;
    size_t start = tabs;
    // With mainField 1, the fields a, b, c give the text b and the columns a, c. A line that ends
    // before the main field leaves the item's text unset.
    for (int32_t field = 0;; ++field) {
        size_t end = Text.find(u'\t', start);
        WideString value = Text.substr(start, end == WideString::npos ? WideString::npos : end - start);
        if (field == mainField)
            item->SetText(value);
        else
            columns.push_back(std::move(value));
        if (end == WideString::npos) break;
        start = end + 1;
    }
    AppendColumnTexts(item, columns);
}

void TClTreeItems::LoadFromWideStringList(TClWideStrings* Strings) {
    TUpdateBracket bracket(Tree());
    Clear();
    for (int32_t i = 0; i < Strings->GetCount(); ++i)
        InsertItemFromString(i, Strings->Get(i));
}

void TClTreeItems::LoadFromStringList(TStrings* Strings) {
    TUpdateBracket bracket(Tree());
    Clear();
    // Conversion comes before parsing, so TABs are looked for in wide text, not in ANSI bytes.
    for (int32_t i = 0; i < Strings->GetCount(); ++i)
        InsertItemFromString(i, Codepages::AnsiToWide(Strings->Get(i)));
}

void TClTreeItems::EachLine(const std::function<void(const WideString& Line)>& Add) const {
    TClTreeItemsOwner* tree = Tree();
    const bool showColumns = tree && tree->GetShowColumns();
    // At least one field is written per item, even when columns are shown but there are no
    // sections.
    const int32_t columns = showColumns ? std::max(1, tree->GetSectionCount()) : 1;
    const TClList& all = GetAllItems();
    for (int32_t i = 0; i < all.GetCount(); ++i) {
        auto* item = static_cast<TClTreeItem*>(all.Get(i));
        // One TAB per level, the same depth prefix that InsertItemFromString counts.
        WideString line(static_cast<size_t>(item->GetLevel()), u'\t');
        for (int32_t c = 0; c < columns; ++c) {
            if (c) line += u'\t';
            line += ColumnText(item, showColumns ? c : -1);
        }
        Add(line);
    }
}

void TClTreeItems::SaveToWideStringList(TClWideStrings* Strings) {
    Strings->BeginUpdate();
    // EndUpdate also runs if building a line throws, keeping the BeginUpdate balanced.
    TScopeFinally endUpdate([Strings] { Strings->EndUpdate(); });
    Strings->Clear();
    EachLine([Strings](const WideString& Line) { Strings->Add(Line); });
}

void TClTreeItems::SaveToStringList(TStrings* Strings) {
    Strings->BeginUpdate();
    TScopeFinally endUpdate([Strings] { Strings->EndUpdate(); });
    Strings->Clear();
    EachLine([Strings](const WideString& Line) { Strings->Add(Codepages::WideToAnsi(Line)); });
}
