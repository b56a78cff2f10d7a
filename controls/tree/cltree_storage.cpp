// The tree's settings in the control library's settings store: the font and the sort settings under a
// key made of the owner form's name and StoragePath, and through the header the column layout below
// the same key.
#include "controls/tree/cltree.h"

#include "controls/foundation/clini.h"
#include "controls/tree/cltree_internal.h"

#include "platform/gui/forms.h"

using namespace Cltree;

namespace {

// The font styles and the names of their stored flags, in the order they are written.
struct TStyleValue {
    TFontStyle Style;
    const char* Name;
};
constexpr TStyleValue StyleValues[] = {{fsBold, "FontBold"},
                                       {fsItalic, "FontItalic"},
                                       {fsUnderline, "FontUnderline"},
                                       {fsStrikeOut, "FontStrikeout"}};

// A stored enumeration: the low byte of the integer, kept only when it names one of the type's values
// (a damaged store must not put an ordinal the code does not know into the options).
template <typename E> void ReadOrdinal(TClIniFile* Store, const char* Name, E Last, E& Value) {
    int32_t stored = Value;
    if (!Store->ReadInteger("", Name, Value, stored)) return;
    const int32_t low = stored & 0xFF;
    if (low <= static_cast<int32_t>(Last)) Value = static_cast<E>(low);
}

} // namespace

void TCustomClTree::SetStorage(TClIniFile* Value) {
    TClIniFile* old = FParts.Options().Storage.Storage;
    if (Value == old) return;
    if (old) old->RemoveFreeNotification(this);
    FParts.Set(KELVOR_PART(Options.Storage.Storage), Value, "SetStorage", pcNone);
    if (Value) Value->FreeNotification(this);
}

AnsiString TCustomClTree::GetStorageKey() const {
    TClIniFile* storage = FParts.Options().Storage.Storage;
    const char delimiter = storage ? storage->GetDelimiter() : '\\';
    AnsiString key(1, delimiter);
    if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && !form->Name().empty())
        key += form->Name() + delimiter;
    // The default path starts with the delimiter: joined as it stands it would make an empty key part,
    // which the store refuses, and nothing would ever be saved or restored.
    const AnsiString& path = FParts.Options().Storage.StoragePath;
    const size_t start = path.find_first_not_of(delimiter);
    if (start != AnsiString::npos) key += path.substr(start);
    return key;
}

void TCustomClTree::Save() {
    TClIniFile* storage = FParts.Options().Storage.Storage;
    if (!storage) return;
    TStoreKeyBack back(storage);
    const AnsiString key = GetStorageKey();
    FHeader->SetStorage(storage);
    FHeader->SetStoragePath(key);
    FHeader->Save();
    if (!storage->OpenKey(key, true)) return;
    TFont* font = GetFont();
    storage->WriteInteger("", "FontSize", font->GetSize());
    storage->WriteInteger("", "FontColor", font->GetColor());
    storage->WriteString("", "FontName", font->GetName());
    for (const TStyleValue& v : StyleValues)
        storage->WriteBool("", v.Name, font->GetStyle().Contains(v.Style));
    storage->WriteInteger("", "SortType", FParts.Options().Sorting.SortType);
    storage->WriteInteger("", "SortMode", FParts.Options().Sorting.SortMode);
    storage->WriteInteger("", "SortDir", FParts.Options().Sorting.SortDir);
    storage->WriteInteger("", "SortSection", FParts.Options().Sorting.SortSection);
}

void TCustomClTree::Restore() {
    TUpdateBracket bracket(this);
    TClIniFile* storage = FParts.Options().Storage.Storage;
    if (!storage) return;
    const AnsiString key = GetStorageKey();
    FHeader->SetStorage(storage);
    FHeader->SetStoragePath(key);
    FHeader->Restore();
    // The header restores sections' visibility without its events: the rows follow at the bracket's end.
    StaleHRange();
    RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});

    TStoreKeyBack back(storage);
    if (!storage->OpenKey(key, false)) return;
    TFont* font = GetFont();
    int32_t size = font->GetSize();
    storage->ReadInteger("", "FontSize", size, size);
    font->SetSize(size);
    int32_t color = font->GetColor();
    storage->ReadInteger("", "FontColor", color, color);
    font->SetColor(color);
    AnsiString name = font->GetName();
    storage->ReadString("", "FontName", name, name);
    font->SetName(name);
    TFontStyles style = font->GetStyle();
    for (const TStyleValue& v : StyleValues) {
        bool on = style.Contains(v.Style);
        storage->ReadBool("", v.Name, on, on);
        if (on)
            style.Include(v.Style);
        else
            style.Exclude(v.Style);
    }
    font->SetStyle(style);
    // Stored as they are: restoring the sort settings does not sort.
    FParts.Mutate("Restore", pcNone, [&](auto& p) {
        TClTreeSortOptions& sorting = p.Options.Sorting;
        ReadOrdinal(storage, "SortType", stCurrency, sorting.SortType);
        ReadOrdinal(storage, "SortMode", smAddClick, sorting.SortMode);
        ReadOrdinal(storage, "SortDir", sdDescend, sorting.SortDir);
        storage->ReadInteger("", "SortSection", sorting.SortSection, sorting.SortSection);
    });
}
