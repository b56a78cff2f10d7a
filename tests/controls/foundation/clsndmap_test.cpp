// The sound map: its registry layout with the own store (on a hive folder of the test's own), the same
// rules on a settings store given as Storage, what Play hands to the sound player (through the
// player's recorder), and the property rules.
#include "controls/foundation/clini.h"
#include "controls/foundation/clsndmap.h"
#include "platform/audio/playsound.h"
#include "platform/rtl/registry.h"
#include "tests/controls/foundation/clini_fixtures.h"
#include "tests/platform/audio/wavein_testutil.h"

#include <gtest/gtest.h>

namespace clsndmap_test {

using namespace ClIniTest;

namespace {

// Gives each test a registry hive in its own scratch folder and a recorder in place of a look at
// the real player, so a map with no Storage can write and play without touching the user's
// settings. A test that needs the played files calls Played, which reads what the recorder
// gathered.
class ClSoundMapTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The hive needs FFolder, so the base set-up has to come before this line.
        Registry::SetHiveFolder(FFolder.string());
        Mmsystem::StartSoundRecorder(false);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the hive folder is let go before the base class
        // clears up the scratch folder it lies in.
        Mmsystem::StopSoundRecorder();
        Registry::SetHiveFolder("");
        ScratchFolderTest::TearDown();
    }
    // A short WAV file in the test's folder.
    AnsiString Sound(const char* Name) {
        // WriteWav is given the bare name, so the finished file is moved to its path in the
        // scratch folder. The 64 samples at 8000 a second last 8 ms, which keeps the wait in
        // Played short.
        const AnsiString path = File(Name);
        std::vector<int16_t> samples(64, 1000);
        const std::string written = Wavetest::WriteWav(Name, 8000, 1, 16, Wavetest::Bytes16(samples));
        std::filesystem::rename(written, path);
        return path;
    }
    // The files the player was handed, once it has finished with them.
    static std::vector<std::string> Played() {
        // Waiting comes first, since a list read while a sound still runs could be short. The list
        // is not emptied here: a test that wants to see one step alone starts the recorder again
        // before it.
        Mmsystem::WaitForSoundEnd();
        std::vector<std::string> names;
        for (const Mmsystem::TPlayedSound& s : Mmsystem::RecordedSounds())
            names.push_back(s.FileName);
        return names;
    }
};

TEST_F(ClSoundMapTest, AddWritesTheRegistryLayout) {
    TClSoundMap map(nullptr);
    map.SetApplicationKey("MyApp");
    // One Add writes to two branches: the flag and the sound file go below the application's own
    // key, the label goes below EventLabels, which has no application in its path.
    map.Add("Open", "Opening a file", "c:\\sounds\\open.wav", true);

    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AppEvents\\Schemes\\Apps\\MyApp\\Open"));
    // The stored flag has the opposite sense of Add's last argument: enabled true is written as
    // the integer 0, and SetEnabled false below turns it into 1.
    EXPECT_EQ(reg.GetDataType("Disabled"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("Disabled"), 0);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AppEvents\\Schemes\\Apps\\MyApp\\Open\\.current"));
    EXPECT_EQ(reg.ReadString(""), "c:\\sounds\\open.wav");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AppEvents\\EventLabels\\Open"));
    EXPECT_EQ(reg.ReadString(""), "Opening a file");
    reg.CloseKey();

    EXPECT_EQ(map.GetEventLabels("Open"), "Opening a file");
    EXPECT_EQ(map.GetEventValues("Open"), "c:\\sounds\\open.wav");
    EXPECT_TRUE(map.GetEnabled("Open"));
    map.SetEnabled("Open", false);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\AppEvents\\Schemes\\Apps\\MyApp\\Open"));
    EXPECT_EQ(reg.ReadInteger("Disabled"), 1);
    reg.CloseKey();
    EXPECT_FALSE(map.GetEnabled("Open"));

    // A second map sees what the first one wrote.
    TClSoundMap other(nullptr);
    // The application key is all the second map needs to find the events, because it reads them
    // from the registry and shares no state with the first.
    other.SetApplicationKey("MyApp");
    ASSERT_EQ(other.GetEventKeys()->GetCount(), 1);
    EXPECT_EQ(other.GetEventKeys()->Get(0), "Open");
    EXPECT_EQ(other.GetEventLabels("Open"), "Opening a file");

    // Delete has to clear both branches that Add wrote, or the label would stay behind without its
    // event.
    map.Delete("Open");
    EXPECT_FALSE(reg.KeyExists("\\AppEvents\\Schemes\\Apps\\MyApp\\Open"));
    EXPECT_FALSE(reg.KeyExists("\\AppEvents\\EventLabels\\Open"));
    EXPECT_EQ(map.GetEventKeys()->GetCount(), 0);
    EXPECT_EQ(map.GetEventLabels("Open"), "");
    EXPECT_TRUE(map.GetEnabled("Open")); // no key: enabled
}

TEST_F(ClSoundMapTest, PlayHandsOnlyEnabledAudibleSoundsToThePlayer) {
    const AnsiString open = Sound("open.wav");
    const AnsiString close = Sound("close.wav");
    TClSoundMap map(nullptr);
    map.SetApplicationKey("MyApp");
    map.Add("Open", "Open", "  " + open + " ", true); // blanks around the name are trimmed
    map.Add("Close", "Close", close, true);
    map.Add("Blank", "Blank", "   ", true);
    // This event has a file that plays, so only its disabled flag can keep it silent.
    map.Add("Off", "Off", open, false);

    map.Play("Open");
    EXPECT_EQ(Played(), std::vector<std::string>{open});

    struct Case {
        const char* What;
        std::function<void()> Step;
    };
    // The steps run in this order on the one map, and each puts back what it changed. Close is
    // enabled again before the muted step, so that step shows the effect of the mute alone.
    const Case silent[] = {
        {"disabled", [&] { map.Play("Off"); }},
        {"blank file", [&] { map.Play("Blank"); }},
        {"unknown event", [&] { map.Play("Nothing"); }},
        {"disabled after SetEnabled false",
         [&] {
             map.SetEnabled("Close", false);
             map.Play("Close");
             map.SetEnabled("Close", true);
         }},
        {"muted",
         [&] {
             map.SetMute(true);
             map.Play("Close");
             map.SetMute(false);
         }},
    };
    for (const Case& c : silent) {
        // Starting the recorder again empties its list, so a sound from an earlier step cannot
        // count against this one.
        Mmsystem::StartSoundRecorder(false);
        c.Step();
        EXPECT_TRUE(Played().empty()) << c.What;
    }
    Mmsystem::StartSoundRecorder(false);
    // Close plays again now, which shows that the steps above were silent because of the flag and
    // the mute and not because of the file.
    map.Play("Close");
    EXPECT_EQ(Played(), std::vector<std::string>{close});
    // A sound file that cannot be played is not reported.
    map.SetEventValues("Close", File("missing.wav"));
    EXPECT_NO_THROW(map.Play("Close"));
}

TEST_F(ClSoundMapTest, SchemesPickTheSoundFile) {
    TClSoundMap map(nullptr);
    map.SetApplicationKey("MyApp");
    map.Add("Open", "Open", "current.wav", true);
    // The scheme names the subkey of the event that holds the file. Quiet has none yet, so the
    // value reads as empty and does not fall back to the one in .current.
    map.SetScheme("Quiet");
    EXPECT_EQ(map.GetEventValues("Open"), "");
    map.SetEventValues("Open", "quiet.wav");
    EXPECT_EQ(map.GetEventValues("Open"), "quiet.wav");
    map.SetScheme(".current");
    EXPECT_EQ(map.GetEventValues("Open"), "current.wav");

    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The list of schemes comes from the keys below Schemes\Schemes, a branch apart from the
    // events, so the test makes its entries by hand.
    ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Schemes\\Quiet", true));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Schemes\\Loud", true));
    reg.CloseKey();
    // The map keeps this list and fills it anew at the next call. A caller that needs the old
    // content after that must copy it, and must not delete the list.
    TStringList* first = map.GetSchemes();
    EXPECT_EQ(first->GetCount(), 2);
    reg.DeleteKey("\\AppEvents\\Schemes\\Schemes\\Loud");
    TStringList* second = map.GetSchemes();
    EXPECT_EQ(second, first); // the same list, with fresh content
    ASSERT_EQ(second->GetCount(), 1);
    EXPECT_EQ(second->Get(0), "Quiet");
}

TEST_F(ClSoundMapTest, InvalidNamesAreRefused) {
    TClSoundMap map(nullptr);
    map.SetApplicationKey("MyApp");
    try {
        map.SetScheme("Bad*Scheme");
        // Reached only when the setter did not throw. A refused name must also leave the old value
        // in place, which the check after each block reads back.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Scheme name contains invalid characters");
    }
    EXPECT_EQ(map.GetScheme(), ".current");
    try {
        map.SetApplicationKey("My?App");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Key name contains invalid characters");
    }
    EXPECT_EQ(map.GetApplicationKey(), "MyApp");
    map.SetScheme("Sub\\Scheme"); // a path is a valid key name
    EXPECT_EQ(map.GetScheme(), "Sub\\Scheme");
}

// Delete removes one event's key with everything below it: a name that would name the application's
// key, the labels key every application shares or a key from the store's root is refused, and nothing
// is deleted, in the registry and in a settings store alike.
TEST_F(ClSoundMapTest, DeleteRefusesNamesThatReachBeyondOneEvent) {
    // Declared outside the loop so that it outlives the maps that hold it as Storage; the second
    // pass uses it for both maps.
    TClIniFile ini(nullptr);
    for (bool ownStore : {true, false}) {
        SCOPED_TRACE(ownStore ? "registry" : "settings store");
        TClSoundMap map(nullptr);
        if (!ownStore) map.SetStorage(&ini);
        map.SetApplicationKey("MyApp");
        map.SetApplicationName("My application");
        map.Add("Open", "Opening a file", "open.wav", true);
        // A second application with an event of its own shows whether a deletion reached past the
        // first one's keys, into the shared labels above all.
        TClSoundMap other(nullptr);
        if (!ownStore) other.SetStorage(&ini);
        other.SetApplicationKey("OtherApp");
        other.Add("Close", "Closing a file", "close.wav", true);
        const struct {
            const char* Name;
            const char* Message;
        } refused[] = {
            {"", "Event name is empty"},
            {"\\", "Event name contains invalid characters"},
            {"\\EventLabels", "Event name contains invalid characters"},
            {"\\Schemes", "Event name contains invalid characters"},
        };
        // Everything is read again after each refused name, so a partial deletion is pinned to the
        // name that caused it.
        for (const auto& r : refused) {
            SCOPED_TRACE(std::string("\"") + r.Name + "\"");
            try {
                map.Delete(r.Name);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), r.Message);
            }
            EXPECT_EQ(map.GetEventLabels("Open"), "Opening a file");
            EXPECT_EQ(map.GetEventValues("Open"), "open.wav");
            EXPECT_EQ(other.GetEventLabels("Close"), "Closing a file");
            EXPECT_EQ(other.GetEventValues("Close"), "close.wav");
            ASSERT_EQ(map.GetEventKeys()->GetCount(), 1);
        }
        // After the refusals a plain name still works, and it removes the event of this
        // application only.
        map.Delete("Open");
        EXPECT_EQ(map.GetEventKeys()->GetCount(), 0);
        EXPECT_EQ(map.GetEventLabels("Open"), "");
        EXPECT_EQ(other.GetEventLabels("Close"), "Closing a file");
    }
}

TEST_F(ClSoundMapTest, StorageKeepsTheSameLayout) {
    TClIniFile ini(nullptr);
    TClSoundMap map(nullptr);
    map.SetStoragePath("Sounds");
    EXPECT_EQ(map.GetStoragePath(), ""); // no Storage: not kept
    map.SetStorage(&ini);
    // The path is kept only once a Storage is set, so SetStorage has to come first. It takes the
    // place of \AppEvents: the keys below it are the same as in the registry.
    map.SetStoragePath("\\Sounds");
    map.SetApplicationKey("MyApp");
    map.SetApplicationName("My application");
    map.Add("Open", "Opening a file", "open.wav", true);
    // Moves the current key away from the map's keys, so the reads below must work by full path,
    // and Delete further down must return to this place.
    ini.OpenKey("\\Elsewhere", true);

    AnsiString text;
    EXPECT_TRUE(ini.ReadString("\\Sounds\\Schemes\\Apps\\MyApp", "", "", text));
    EXPECT_EQ(text, "My application");
    EXPECT_TRUE(ini.ReadString("\\Sounds\\Schemes\\Apps\\MyApp\\Open\\.current", "", "", text));
    EXPECT_EQ(text, "open.wav");
    EXPECT_TRUE(ini.ReadString("\\Sounds\\EventLabels\\Open", "", "", text));
    EXPECT_EQ(text, "Opening a file");
    // Both the variable and the default passed in are true, so a false can only come from the
    // stored value.
    bool disabled = true;
    EXPECT_TRUE(ini.ReadBool("\\Sounds\\Schemes\\Apps\\MyApp\\Open", "Disabled", true, disabled));
    EXPECT_FALSE(disabled);
    EXPECT_EQ(ini.GetCurrentKey(), "\\Elsewhere"); // every step gives the current key back
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));

    map.Delete("Open");
    EXPECT_FALSE(ini.KeyExists("\\Sounds\\Schemes\\Apps\\MyApp\\Open"));
    EXPECT_FALSE(ini.KeyExists("\\Sounds\\EventLabels\\Open"));
    EXPECT_EQ(ini.GetCurrentKey(), "\\Elsewhere");

    // Nothing reached the registry.
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists("\\AppEvents\\Schemes\\Apps\\MyApp"));
}

TEST_F(ClSoundMapTest, StorageGoingAwayFallsBackToTheOwnStore) {
    // Held by a pointer so that the store can be destroyed while the map that uses it lives on.
    auto ini = std::make_unique<TClIniFile>(nullptr);
    TClSoundMap map(nullptr);
    map.SetStorage(ini.get());
    map.SetStoragePath("\\Sounds");
    ini.reset();
    // The map drops its pointer and the path together, as a path has no meaning without a Storage.
    // The Add that follows then writes below \AppEvents in the registry.
    EXPECT_EQ(map.GetStorage(), nullptr);
    EXPECT_EQ(map.GetStoragePath(), "");
    map.SetApplicationKey("MyApp");
    map.Add("Open", "Open", "open.wav", true);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.KeyExists("\\AppEvents\\Schemes\\Apps\\MyApp\\Open\\.current"));
}

} // namespace
} // namespace clsndmap_test
