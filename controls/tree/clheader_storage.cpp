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
    TClIniFile* old = FParts.Options().Storage.Storage;
    FParts.Set(KELVOR_PART(Options.Storage.Storage), Value, "SetStorage", [&] {
        if (old) old->RemoveFreeNotification(this);
        if (Value) Value->FreeNotification(this);
    });
}

void TCustomClHeader::Save() {
    TClIniFile* store = FParts.Options().Storage.Storage;
    if (!store) return;
    Cltree::TStoreKeyBack back(store);
    if (!store->OpenKey(HeaderKey(FParts.Options().Storage.StoragePath, store), true)) return;
    store->WriteInteger("", "Width", GetWidth());
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        const TClHeaderSection* section = FSections->GetSection(i);
        if (!section) continue;
        const AnsiString key = SectionKey(i);
        store->WriteBool(key, "Visible", section->GetVisibleFlag());
        store->WriteBool(key, "Expanded", section->GetExpanded());
        store->WriteInteger(key, "Width", section->GetWidth());
        store->WriteInteger(key, "Align", section->GetAlignment());
        store->WriteInteger(key, "SortOrder", section->GetSortMode());
    }
}

void TCustomClHeader::Restore() {
    // While the values come back the header counts as loading: widths are stored plainly, without the
    // sticky redistribution; the shares are taken again once the count is back, however the restore
    // ends.
    TScopeFinally shares([this] { SetStickySections(FParts.Options().Behaviour.StickySections); });
    const auto restoring = FParts.Hold(KELVOR_PART(State.Update.RestoreCount),
                                       FParts.State().Update.RestoreCount + 1, "Restore");
    TClIniFile* store = FParts.Options().Storage.Storage;
    if (!store) return;
    Cltree::TStoreKeyBack back(store);
    if (!store->OpenKey(HeaderKey(FParts.Options().Storage.StoragePath, store), false)) return;
    int32_t savedWidth = GetWidth();
    store->ReadInteger("", "Width", GetWidth(), savedWidth);
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* section = FSections->GetSection(i);
        if (!section) continue;
        const AnsiString key = SectionKey(i);
        // A missing alignment resets it to the left; the own visibility flag is stored as it is read (no
        // event, no repaint).
        TClSectionValues values = section->GetValues();
        int32_t align = 0;
        store->ReadInteger(key, "Align", 0, align);
        values.Look.Alignment =
            align >= hsaLeft && align <= hsaRight ? static_cast<TClSAlignment>(align) : hsaLeft;
        store->ReadBool(key, "Visible", values.Size.Visible, values.Size.Visible);
        section->LoadValues(values);
        bool expanded = section->GetExpanded();
        if (store->ReadBool(key, "Expanded", expanded, expanded)) section->SetExpanded(expanded);
        int32_t width = section->GetWidth();
        if (store->ReadInteger(key, "Width", width, width)) {
            if (section->GetResizable() && FParts.Options().Behaviour.StickySections)
                width = ScaledWidth(width, savedWidth, GetWidth());
            section->SetWidth(width);
        }
        int32_t sortOrder = section->GetSortMode();
        if (store->ReadInteger(key, "SortOrder", sortOrder, sortOrder) && sortOrder >= hsmNone &&
            sortOrder <= hsmDescend)
            section->SetSortMode(static_cast<TClSSortMode>(sortOrder));
    }
}
