// The sound map: named application events mapped to sound files per application, per event and per
// sound scheme, each event with a label and an enabled flag, as the desktop's sound-event settings
// keep them. The map lives in the registry below HKEY_CURRENT_USER\AppEvents (an own settings store in
// registry mode) or in any settings store given as Storage, below StoragePath. Buttons call Play
// with their event names.
//
// Keys, with D the store's delimiter and SP the StoragePath (the fixed parts always use "\"):
//   SP + D + "Schemes\Schemes"                 one sub-key per scheme name
//   SP + D + "Schemes\Apps\" + ApplicationKey  one sub-key per event; own value: ApplicationName
//   ... + "\" + event                          the Boolean value "Disabled"
//   ... + "\" + event + "\" + Scheme           own value: the event's sound file in that scheme
//   SP + D + "EventLabels\" + event            own value: the event's label
// With the own store and an empty StoragePath the keys lie directly below AppEvents.
//
// Every operation opens the key it needs and gives the store its previous current key back. A missing
// key reads as an empty label or sound file and as an enabled event. Window thread only.
#pragma once

#include "platform/rtl/classes.h"

#include <memory>

class TClIniFile;

class TClSoundMap : public TComponent {
    KELVOR_PUBLISHED(TClSoundMap)

public:
    explicit TClSoundMap(TComponent* AOwner);
    ~TClSoundMap() override;
    AnsiString ClassName() const override { return "TClSoundMap"; }

    // The scheme names, refilled at each call (the list belongs to the map).
    TStringList* GetSchemes();
    // The application's event names, refilled at each call (the list belongs to the map).
    TStringList* GetEventKeys();
    AnsiString GetEventLabels(const AnsiString& Event);
    void SetEventLabels(const AnsiString& Event, const AnsiString& Label);
    // The event's sound file in the current Scheme.
    AnsiString GetEventValues(const AnsiString& Event);
    void SetEventValues(const AnsiString& Event, const AnsiString& FileName);
    bool GetEnabled(const AnsiString& Event);
    void SetEnabled(const AnsiString& Event, bool Value);
    // Creates or updates an event: its label, its sound file in Scheme and its enabled flag.
    void Add(const AnsiString& Event, const AnsiString& Label, const AnsiString& SoundFile, bool Enabled);
    // Removes an event with its sounds and its label. An empty name, or one that begins with a delimiter
    // (a key from the store's root), raises Exception and deletes nothing.
    void Delete(const AnsiString& Event);
    // Plays the event's sound file without waiting for it, unless Mute is set, the event is disabled or
    // it has no sound file; a file that cannot be played is not reported.
    void Play(const AnsiString& Event);

    bool GetMute() const { return FMute; }
    void SetMute(bool Value) { FMute = Value; }
    const AnsiString& GetApplicationName() const { return FApplicationName; }
    // Also writes the name to the store as the own value of the application's key.
    void SetApplicationName(const AnsiString& Value);
    const AnsiString& GetApplicationKey() const { return FApplicationKey; }
    // Raises Exception "Key name contains invalid characters" for a name with "*", "?" or a control
    // character; the old key stays.
    void SetApplicationKey(const AnsiString& Value);
    const AnsiString& GetScheme() const { return FScheme; }
    // Raises Exception "Scheme name contains invalid characters" as SetApplicationKey does.
    void SetScheme(const AnsiString& Value);
    const AnsiString& GetStoragePath() const { return FStoragePath; }
    // Kept only while a Storage is set (at load time until loading ends).
    void SetStoragePath(const AnsiString& Value);
    TClIniFile* GetStorage() const { return FStorage; }
    // Null goes back to the own store and clears StoragePath.
    void SetStorage(TClIniFile* Value);

    void Loaded() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The store in use: Storage when set, else the own store.
    TClIniFile& Store() const;
    // SP + D + Tail: a key path of the store in use.
    AnsiString KeyPath(const AnsiString& Tail) const;
    AnsiString ApplicationPath() const;
    AnsiString EventPath(const AnsiString& Event) const;
    AnsiString LabelPath(const AnsiString& Event) const;
    AnsiString SoundPath(const AnsiString& Event) const;

    std::unique_ptr<TStringList> FSchemes;
    TClIniFile* FStorage = nullptr;
    AnsiString FStoragePath;
    AnsiString FScheme = ".current";
    AnsiString FApplicationKey;
    AnsiString FApplicationName;
    std::unique_ptr<TClIniFile> FOwnStore;
    std::unique_ptr<TStringList> FEventKeys;
    bool FMute = false;
};
