// How the tree follows its header: the handlers of the header's events (a section resized, clicked,
// deleted, moved, shown or hidden, created, expanded, looked up, asking to be sized; the header
// resized) and the list of further sort sections that a Shift-click on a section builds.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/cltools.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <utility>

using namespace Cltree;

namespace {

bool SortsOnClick(TSortModes Mode) {
    return Mode == smClick || Mode == smAddClick;
}

} // namespace

void TCustomClTree::OnHeaderSectionResize(TObject*, TClHeaderSection* Section) {
    // The cells lie where the sections are.
    if (FView) FView->InvalidateLayout();
    TUpdateBracket bracket(this);
    if (Section) DoOnColumnResize(Section->GetIndex());
    RequestChanges({tchUpdatePending, tchInvalidateRows, tchRebuildVisibleList});
    if (FParts.Options().Look.VerticalLines) RequestChanges({tchInvalidateClient});
}

void TCustomClTree::OnHeaderSectionClick(TObject*, TClHeaderSection* Section) {
    if (!Section || !FHeader) return;
    DoColumnClick(Section->GetIndex());
    if (!SortsOnClick(FParts.Options().Sorting.SortMode)) return;
    // The click handler may have deleted the section.
    if (FHeader->GetSections()->IndexOfSection(Section) < 0) return;
    TUpdateBracket bracket(this);
    if (Cltools::GetShiftState().Contains(ssShift)) {
        if (!FSortSections) FSortSections = std::make_unique<TClList>();
        switch (Section->GetSortMode()) {
        case hsmNone:
            Section->SetSortMode(hsmAscend);
            AddSortSection(Section->GetIndex(), false);
            break;
        case hsmAscend:
            Section->SetSortMode(hsmDescend);
            if (FSortSections->IndexOf(Section) < 0) FSortSections->Add(Section);
            break;
        case hsmDescend:
            Section->SetSortMode(hsmNone);
            RemoveSortSection(Section->GetIndex(), false);
            break;
        }
    } else {
        // One sort mark: the header clears the others while MultiSort is off.
        FHeader->SetMultiSort(false);
        ClearSortList(false);
        SetSortSection(Section->GetIndex());
        switch (Section->GetSortMode()) {
        case hsmNone:
            Section->SetSortMode(FParts.Options().Sorting.SortDir == sdAscend ? hsmAscend : hsmDescend);
            break;
        case hsmAscend:
            Section->SetSortMode(hsmDescend);
            SetSortDir(sdDescend);
            break;
        case hsmDescend:
            Section->SetSortMode(hsmAscend);
            SetSortDir(sdAscend);
            break;
        }
        SetSortType(SectionTypeToSortType(Section->GetFieldType()));
        FHeader->SetMultiSort(true);
    }
    TriggerSortBegin();
    GetRoot()->Sort(true);
    TriggerSortEnd();
    RequestChanges({tchUpdatePending, tchInvalidateRows, tchRecount});
}

void TCustomClTree::OnHeaderSectionDelete(TObject*, TClHeaderSection*) {
    if (FView) FView->InvalidateLayout();
    TClHeaderSections* sections = FHeader->GetSections();
    if (sections->GetCount() == 0) SetShowHeader(false);
    TUpdateBracket bracket(this);
    RequestChanges({FParts.Options().Columns.ShowColumns ? tchRebuildVisibleList : tchStaleHRange});
    AlignPieces();
    if (FParts.Options().Sorting.SortSection >= sections->GetCount()) SetSortSection(-1);
    // The sections that went have left the further sort keys already (HeaderSectionGone); with click
    // sorting the order they gave is made again without them.
    if (std::exchange(FSortSectionGone, false) && SortsOnClick(FParts.Options().Sorting.SortMode))
        RequestChanges({tchSortPending});
    RequestChanges({tchUpdatePending});
}

void TCustomClTree::OnHeaderSectionMove(TObject*, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
    Change({tchInvalidateClient, tchUpdatePending});
    TriggerHeaderColumnMoveEvent(Section, OldPos, NewPos);
}

void TCustomClTree::OnHeaderSectionVisChange(TObject*, TClHeaderSection*) {
    TUpdateBracket bracket(this);
    RequestChanges({tchInvalidateClient, tchStaleHRange, tchUpdatePending});
    if (FView && FHeader->GetColumnsWidth() < FView->GetWidth()) {
        FHeader->Invalidate();
        SetHPosition(0);
    }
}

void TCustomClTree::OnHeaderSectionCreate(TObject*, TClHeaderSection*) {
    if (FView) FView->InvalidateLayout();
    TUpdateBracket bracket(this);
    RequestChanges({tchUpdatePending});
    AlignPieces();
}

void TCustomClTree::OnHeaderSectionChange(TObject*, TClHeaderSection* Section, TSectionChangeMode Change) {
    if (!Section || !Section->GetVisible()) return;
    if (Change == scmAlign || (Change == scmStyle && FParts.Options().Look.OwnerDrawByColumn))
        this->Change({tchInvalidateClient, tchUpdatePending});
    else if (Change == scmPassword)
        InvalidateView();
}

void TCustomClTree::OnHeaderExpand(TObject*, TClHeaderSection* Section) {
    TriggerHeaderSectionExpandEvent(Section);
    Change({tchInvalidateClient, tchUpdatePending});
}

void TCustomClTree::OnHeaderCollapse(TObject*, TClHeaderSection* Section) {
    TriggerHeaderSectionCollapseEvent(Section);
    Change({tchInvalidateClient, tchUpdatePending});
}

void TCustomClTree::OnHeaderSectionLookup(TObject*, TClHeaderSection* Section, AnsiString& Text) {
    TriggerHeaderLookupEvent(Section, Text);
    if (!FParts.Options().Editing.AutoLookup || !Section) return;
    // The handler may have deleted the section.
    if (FHeader->GetSections()->IndexOfSection(Section) < 0) return;
    int32_t column = Section->GetIndex();
    AnsiString wanted = Sysutils::AnsiUpperCase(Text);
    auto begins = [&](TClTreeItem* Item, void*) {
        return Sysutils::AnsiUpperCase(Codepages::WideToAnsi(FItems->ColumnText(Item, column)))
            .starts_with(wanted);
    };
    TClTreeItem* found = FItems->LookForItemEx2(nullptr, column, false, false, false, true, nullptr, begins);
    if (!found) return;
    EnsureVisible(found);
    SetFocused(found);
}

void TCustomClTree::OnHeaderSectionLookupDone(TObject*, TClHeaderSection* Section, const AnsiString& Text,
                                              bool Accepted) {
    TriggerHeaderLookupDoneEvent(Section, Text, Accepted);
}

void TCustomClTree::HeaderResizeHandler(TObject* Sender) {
    DoHeaderResize();
    HeaderResizeTransfer(Sender);
}

void TCustomClTree::DoHeaderResize() {
    if (!FView || FView->GetPainting()) return;
    TUpdateBracket bracket(this);
    RequestChanges({tchUpdatePending, tchInvalidateRows, tchRebuildVisibleList});
    if (FHeader->GetHeight() != FParts.State().Frame.LayoutHeaderHeight) {
        RequestChanges({tchInvalidateClient, tchRecount});
        AlignPieces();
    }
    if (FHeader->GetLeftPos() != GetLeftPosition()) FHeader->SetLeftPos(GetLeftPosition());
}

void TCustomClTree::HeaderSectionAutoSizeHandler(TObject* Header, TClHeaderSection* Section) {
    if (!Section) return;
    if (Section->GetAutoSize()) {
        AutoSizeColumn(Section->GetIndex());
    } else if (FParts.Options().Columns.AutoResizeColumns) {
        // The header reports the new width through its resize event, which reaches
        // OnHeaderSectionResize.
        Section->SetWidth(
            std::max(FHeader->MeasureSectionWidth(Section), MeasureColumnWidth(Section->GetIndex(), true)));
    } else {
        SectionAutoSizeTransfer(Header, Section);
    }
}

// ----- Further sort keys -----------------------------------------------------------------------------

TSortTypes TCustomClTree::SectionTypeToSortType(TClFieldType FieldType) {
    switch (FieldType) {
    case sftText:
        return stText;
    case sftNumber:
        return stNumber;
    case sftFloating:
        return stFloating;
    case sftDateTime:
        return stDateTime;
    case sftDate:
        return stDate;
    case sftTime:
        return stTime;
    case sftBool:
        return stBoolean;
    case sftCurrency:
        return stCurrency;
    default:
        return stCustom;
    }
}

void TCustomClTree::SetSortSection(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Sorting.SortSection), Value, "SetSortSection", pcNone);
    if (FSortSections) FSortSections->Clear();
}

namespace {

// Sorts now, or at the end of the open bracket.
void SortSoon(TCustomClTree* Tree) {
    if (Tree->GetUpdating())
        Tree->RequestChanges({tchSortPending, tchUpdatePending});
    else
        Tree->Sort(true);
}

} // namespace

void TCustomClTree::AddSortSection(int32_t Index, bool DoSort) {
    if (!FSortSections) FSortSections = std::make_unique<TClList>();
    if (Index < 0 || Index >= GetSectionCount()) return;
    TClHeaderSection* section = FHeader->GetSections()->GetSection(Index);
    if (!section) return;
    FSortSections->Remove(section);
    FSortSections->Add(section);
    if (DoSort) SortSoon(this);
}

void TCustomClTree::RemoveSortSection(int32_t Index, bool DoSort) {
    if (!FSortSections || Index < 0 || Index >= GetSectionCount()) return;
    TClHeaderSection* section = FHeader->GetSections()->GetSection(Index);
    if (!section || FSortSections->Remove(section) < 0) return;
    if (DoSort) SortSoon(this);
}

void TCustomClTree::HeaderSectionGone(TClHeaderSection* Section) {
    // Every road by which a section goes passes here, also those that report no deletion (a clearing)
    // or report it only after the sections are replaced (a stream read): no sort key and no laid-out
    // cell is left pointing at a freed section.
    if (FView) FView->InvalidateLayout();
    if (!FSortSections) return;
    while (FSortSections->Remove(Section) >= 0)
        FSortSectionGone = true;
}

void TCustomClTree::ClearSortList(bool DoSort) {
    if (!FSortSections) return;
    FSortSections->Clear();
    if (DoSort) SortSoon(this);
}
