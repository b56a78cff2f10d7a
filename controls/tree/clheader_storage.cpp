// The header's column layout in the control library's settings store: the header's width and, per
// section, its own visibility, expansion, width, alignment and sort mark. Sections are keyed by their
// Index (not their place), so a moved section keeps its values; the order is not stored.
#include "controls/tree/clheader.h"

#include "controls/foundation/clini.h"
#include "controls/tree/cltree_internal.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <limits>

namespace {

// The sub-key of the section whose Index is Index, below the header key.
AnsiString SectionKey(int32_t Index) {
    return "Section" + Sysutils::IntToStr(Index);
}

// The header's own key below the key StoragePath names.
AnsiString HeaderKey(const AnsiString& StoragePath, const TClIniFile* Store) {
    return StoragePath + Store->GetDelimiter() + "ClHeader";
}

// A width stored for another header width, brought to the current one (truncated). A saved header
// width of 0 or less has nothing to scale by: the stored width is used as it stands.
int32_t ScaledWidth(int32_t Stored, int32_t SavedHeaderWidth, int32_t HeaderWidth) {
    if (SavedHeaderWidth <= 0) return Stored;
    int64_t scaled = static_cast<int64_t>(HeaderWidth) * Stored / SavedHeaderWidth;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

void TCustomClHeader::SetStorage(TClIniFile* Value) {
    if (Value == FStorage) return;
    if (FStorage) FStorage->RemoveFreeNotification(this);
    FStorage = Value;
    if (FStorage) FStorage->FreeNotification(this);
}

void TCustomClHeader::Save() {
    if (!FStorage) return;
    Cltree::TStoreKeyBack back(FStorage);
    if (!FStorage->OpenKey(HeaderKey(FStoragePath, FStorage), true)) return;
    FStorage->WriteInteger("", "Width", GetWidth());
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        const TClHeaderSection* section = FSections->GetSection(i);
        if (!section) continue;
        const AnsiString key = SectionKey(i);
        FStorage->WriteBool(key, "Visible", section->FVisible);
        FStorage->WriteBool(key, "Expanded", section->FExpanded);
        FStorage->WriteInteger(key, "Width", section->FWidth);
        FStorage->WriteInteger(key, "Align", section->FAlignment);
        FStorage->WriteInteger(key, "SortOrder", section->FSortMode);
    }
}

void TCustomClHeader::Restore() {
    // While the values come back the header counts as loading: widths are stored plainly, without the
    // sticky redistribution, which runs once at the end.
    ++FRestoreCount;
    {
        TScopeExit done([this] {
            --FRestoreCount;
            SetStickySections(FStickySections);
        });
        if (!FStorage) return;
        Cltree::TStoreKeyBack back(FStorage);
        if (!FStorage->OpenKey(HeaderKey(FStoragePath, FStorage), false)) return;
        int32_t savedWidth = GetWidth();
        FStorage->ReadInteger("", "Width", GetWidth(), savedWidth);
        for (int32_t i = 0; i < FSections->GetCount(); ++i) {
            TClHeaderSection* section = FSections->GetSection(i);
            if (!section) continue;
            const AnsiString key = SectionKey(i);
            // A missing alignment resets it to the left.
            int32_t align = 0;
            FStorage->ReadInteger(key, "Align", 0, align);
            section->FAlignment =
                align >= hsaLeft && align <= hsaRight ? static_cast<TClSAlignment>(align) : hsaLeft;
            // The own flag only: no event, no repaint.
            bool visible = section->FVisible;
            FStorage->ReadBool(key, "Visible", visible, visible);
            section->FVisible = visible;
            bool expanded = section->FExpanded;
            if (FStorage->ReadBool(key, "Expanded", expanded, expanded)) section->SetExpanded(expanded);
            int32_t width = section->FWidth;
            if (FStorage->ReadInteger(key, "Width", width, width)) {
                if (section->GetResizable() && FStickySections)
                    width = ScaledWidth(width, savedWidth, GetWidth());
                section->SetWidth(width);
            }
            int32_t sortOrder = section->FSortMode;
            if (FStorage->ReadInteger(key, "SortOrder", sortOrder, sortOrder) && sortOrder >= hsmNone &&
                sortOrder <= hsmDescend)
                section->SetSortMode(static_cast<TClSSortMode>(sortOrder));
        }
    }
}
