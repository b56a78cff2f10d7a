/*
 * Stores each event's label, sound file and disabled flag as keys of a settings store and plays
 * the file an event is mapped to. The event methods build a path from the storage path,
 * application key and scheme, open it on the store that Store() picks, and put the previous
 * current key back afterwards. No event data is cached, so changing the scheme or application key
 * only redirects later calls. The application name is written at once under the current
 * application key, so the key should be set first.
 */
#include "controls/foundation/clsndmap.h"

#include "controls/foundation/clini.h"
#include "controls/foundation/clregutils.h"
#include "controls/foundation/cltools.h"
#include "platform/audio/playsound.h"
#include "platform/rtl/sysutils.h"

namespace {

// Opens a key of a store for one step and reopens the key that was current before when the step ends.
class TKeyStep {
public:
    TKeyStep(TClIniFile& Ini, const AnsiString& Key, bool CanCreate)
        : FIni(Ini), FSaved(Ini.GetCurrentKey()), FOpened(Ini.OpenKey(Key, CanCreate)) {
        // An empty current key is saved as the delimiter alone, which names the store's root, so
        // the destructor has a key to go back to.
        if (FSaved.empty()) FSaved = AnsiString(1, Ini.GetDelimiter());
    }
    // Runs on early returns and exceptions too, and never creates a key. Nested steps unwind in
    // reverse order, each returning to the key its outer step had opened.
    ~TKeyStep() { FIni.OpenKey(FSaved, false); }
    TKeyStep(const TKeyStep&) = delete;
    TKeyStep& operator=(const TKeyStep&) = delete;
    bool Opened() const { return FOpened; }

private:
    TClIniFile& FIni;
    // Must stay declared before FOpened: members initialise in declaration order, and the current
    // key has to be read before OpenKey changes it.
    AnsiString FSaved;
    bool FOpened;
};

// The own value of Key (empty when the key or the value is missing).
AnsiString ReadOwnValue(TClIniFile& Ini, const AnsiString& Key) {
    AnsiString value;
    TKeyStep step(Ini, Key, false);
    if (step.Opened()) Ini.ReadString("", "", "", value);
    return value;
}

// Creates the key when it is missing; when it cannot be opened, the write is skipped without an
// error.
void WriteOwnValue(TClIniFile& Ini, const AnsiString& Key, const AnsiString& Value) {
    TKeyStep step(Ini, Key, true);
    if (step.Opened()) Ini.WriteString("", "", Value);
}

} // namespace

// The function-local static is built on first use, so the registration below can call this during
// static initialisation.
const TClassInfo& TClSoundMap::ClassTypeInfo() {
    static const TClassInfo info(
        "TClSoundMap", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClSoundMap, Mute).SetDefault(0), KELVOR_PROPERTY(TClSoundMap, ApplicationName),
         KELVOR_PROPERTY(TClSoundMap, ApplicationKey), KELVOR_PROPERTY(TClSoundMap, Scheme),
         KELVOR_PROPERTY(TClSoundMap, StoragePath), KELVOR_PROPERTY(TClSoundMap, Storage)},
        TypInfo::ComponentFactory<TClSoundMap>());
    return info;
}

// Forms name the class in their stored form (a button's SoundMap).
[[maybe_unused]] static const bool ClSoundMapRegistered =
    (Classes::RegisterClass(TClSoundMap::ClassTypeInfo()), true);

// The own store has no owner because the unique_ptr frees it. It exists even while a Storage is
// set, so Store() can fall back to it at any time.
TClSoundMap::TClSoundMap(TComponent* AOwner)
    : TComponent(AOwner), FSchemes(std::make_unique<TStringList>()),
      FOwnStore(std::make_unique<TClIniFile>(nullptr)), FEventKeys(std::make_unique<TStringList>()) {
    FOwnStore->SetUseRegistry(true);
    FOwnStore->SetPath("\\AppEvents");
}

// Signs off from the external store, which would otherwise notify a destroyed map. The store
// itself is not owned and lives on.
TClSoundMap::~TClSoundMap() {
    if (FStorage != nullptr) FStorage->RemoveFreeNotification(this);
}

TClIniFile& TClSoundMap::Store() const {
    return FStorage != nullptr ? *FStorage : *FOwnStore;
}

// With "\" as delimiter and an empty StoragePath, "EventLabels\Open" becomes "\EventLabels\Open",
// counted from the store's root.
AnsiString TClSoundMap::KeyPath(const AnsiString& Tail) const {
    return FStoragePath + Store().GetDelimiter() + Tail;
}

AnsiString TClSoundMap::ApplicationPath() const {
    return KeyPath("Schemes\\Apps\\" + FApplicationKey);
}

AnsiString TClSoundMap::EventPath(const AnsiString& Event) const {
    return ApplicationPath() + "\\" + Event;
}

AnsiString TClSoundMap::LabelPath(const AnsiString& Event) const {
    return KeyPath("EventLabels\\" + Event);
}

// For application key "Paint", event "Open" and the initial scheme, the path ends in
// "Schemes\Apps\Paint\Open\.current".
AnsiString TClSoundMap::SoundPath(const AnsiString& Event) const {
    return EventPath(Event) + "\\" + FScheme;
}

TStringList* TClSoundMap::GetSchemes() {
    // Cleared before the key is opened, so a missing key gives an empty list and not the names of
    // the previous call.
    FSchemes->Clear();
    TClIniFile& ini = Store();
    TKeyStep step(ini, KeyPath("Schemes\\Schemes"), false);
    if (step.Opened()) ini.EnumSubKeys("", FSchemes.get());
    return FSchemes.get();
}

TStringList* TClSoundMap::GetEventKeys() {
    FEventKeys->Clear();
    TClIniFile& ini = Store();
    TKeyStep step(ini, ApplicationPath(), false);
    if (step.Opened()) ini.EnumSubKeys("", FEventKeys.get());
    return FEventKeys.get();
}

AnsiString TClSoundMap::GetEventLabels(const AnsiString& Event) {
    return ReadOwnValue(Store(), LabelPath(Event));
}

void TClSoundMap::SetEventLabels(const AnsiString& Event, const AnsiString& Label) {
    WriteOwnValue(Store(), LabelPath(Event), Label);
}

AnsiString TClSoundMap::GetEventValues(const AnsiString& Event) {
    return ReadOwnValue(Store(), SoundPath(Event));
}

void TClSoundMap::SetEventValues(const AnsiString& Event, const AnsiString& FileName) {
    WriteOwnValue(Store(), SoundPath(Event), FileName);
}

// The stored flag is the inverse, "Disabled", so an event without a key or without the value
// counts as enabled.
bool TClSoundMap::GetEnabled(const AnsiString& Event) {
    TClIniFile& ini = Store();
    TKeyStep step(ini, EventPath(Event), false);
    if (!step.Opened()) return true;
    bool disabled = false;
    ini.ReadBool("", "Disabled", false, disabled);
    return !disabled;
}

void TClSoundMap::SetEnabled(const AnsiString& Event, bool Value) {
    TClIniFile& ini = Store();
    TKeyStep step(ini, EventPath(Event), true);
    if (step.Opened()) ini.WriteBool("", "Disabled", !Value);
}

void TClSoundMap::Add(const AnsiString& Event, const AnsiString& Label, const AnsiString& SoundFile,
                      bool Enabled) {
    // Creating the event's key first means that no label is written for an event whose key cannot
    // be made. The setters below open their own steps inside this one.
    TKeyStep step(Store(), EventPath(Event), true);
    if (!step.Opened()) return;
    SetEventLabels(Event, Label);
    SetEventValues(Event, SoundFile);
    SetEnabled(Event, Enabled);
}

void TClSoundMap::Delete(const AnsiString& Event) {
    TClIniFile& ini = Store();
    // The event's key is deleted with everything below it: an empty name would name the application's
    // own key and the labels key that every application shares, and a name that begins with a delimiter
    // a key counted from the store's root.
    if (Event.empty()) throw Exception("Event name is empty");
    // Both characters are tested because the fixed path parts use "\" even when the store's
    // delimiter is a different one.
    if (Event.front() == '\\' || Event.front() == ini.GetDelimiter())
        throw Exception("Event name contains invalid characters");
    {
        // The block ends this step, restoring the original key, before the labels key is opened.
        TKeyStep step(ini, ApplicationPath(), true);
        if (step.Opened()) ini.Delete(Event, "");
    }
    TKeyStep step(ini, KeyPath("EventLabels"), false);
    if (step.Opened()) ini.Delete(Event, "");
}

void TClSoundMap::Play(const AnsiString& Event) {
    if (FMute) return;
    // Trimmed so that a value of blanks counts as no sound file.
    const AnsiString file = Sysutils::Trim(GetEventValues(Event));
    if (file.empty() || !GetEnabled(Event)) return;
    // SND_NODEFAULT keeps the system's default sound from playing when the file is missing.
    Cltools::PlaySound(file.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

void TClSoundMap::SetApplicationName(const AnsiString& Value) {
    if (Value == FApplicationName) return;
    FApplicationName = Value;
    Store().WriteString(ApplicationPath(), "", Value);
}

void TClSoundMap::SetApplicationKey(const AnsiString& Value) {
    if (Value == FApplicationKey) return;
    if (!Clregutils::IsValidKeyName(Value)) throw Exception("Key name contains invalid characters");
    // Entries stored under the old key stay there; only the paths built from now on change.
    FApplicationKey = Value;
}

void TClSoundMap::SetScheme(const AnsiString& Value) {
    if (Value == FScheme) return;
    if (!Clregutils::IsValidKeyName(Value)) throw Exception("Scheme name contains invalid characters");
    FScheme = Value;
}

void TClSoundMap::SetStoragePath(const AnsiString& Value) {
    FStoragePath = Value;
    // During loading the path may arrive before the Storage reference, so it is kept for now;
    // Loaded drops it if no store came.
    if (FStorage == nullptr && !ComponentState().Contains(csLoading)) FStoragePath.clear();
}

void TClSoundMap::SetStorage(TClIniFile* Value) {
    if (Value == FStorage) return;
    // The old store is released before the new one is registered. Moving from one store to another
    // keeps StoragePath.
    if (FStorage != nullptr) FStorage->RemoveFreeNotification(this);
    FStorage = Value;
    if (FStorage != nullptr)
        FStorage->FreeNotification(this);
    else
        FStoragePath.clear();
}

void TClSoundMap::Loaded() {
    TComponent::Loaded();
    if (FStorage == nullptr) FStoragePath.clear();
}

void TClSoundMap::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FStorage) return;
    // The store is being destroyed and drops its own notifications, so the pointer is only cleared
    // and the map returns to its own store.
    FStorage = nullptr;
    FStoragePath.clear();
}
