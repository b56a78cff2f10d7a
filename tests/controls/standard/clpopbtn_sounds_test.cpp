// The popup button's sounds, as the sound map hands them to the player (through the player's recorder):
// a click plays the down, up and click sounds in that order, the press of the arrow part the down and
// arrow-click sounds, and a plain button set down plays the up sound (it never stays down).
#include "controls/foundation/clsndmap.h"
#include "controls/standard/clpopbtn_button.h"
#include "platform/audio/playsound.h"
#include "platform/rtl/registry.h"
#include "tests/platform/audio/wavein_testutil.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace clpopbtn_sounds_test {

namespace {

class ClPopupButtonSoundsTest : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        char pattern[] = "/tmp/kelvor-popbtn-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FHive = pattern;
        Registry::SetHiveFolder(FHive);
        Mmsystem::StartSoundRecorder(false);
        Map = new TClSoundMap(Form);
        Map->SetApplicationKey("KelvorButtons");
        for (const char* event : {"Down", "Up", "Click", "Arrow"}) {
            const std::vector<int16_t> samples(32, 500);
            Files[event] =
                Wavetest::WriteWav(std::string(event) + ".wav", 8000, 1, 16, Wavetest::Bytes16(samples));
            Map->Add(event, event, Files[event], true);
        }
        Button = Add<TClPopupButton>(10, 10, 75, 25);
        Button->SetSoundMap(Map);
        Button->SetDownSound("Down");
        Button->SetUpSound("Up");
        Button->SetClickSound("Click");
        Button->SetArrowClickSound("Arrow");
        Show();
    }
    void TearDown() override {
        // The pointer leaves the form, so that no later form finds it over a control.
        GuiTest::QtMouseLeave(Top());
        Pump();
        Mmsystem::StopSoundRecorder();
        FormTest::TearDown();
        Registry::SetHiveFolder("");
        std::error_code ec;
        std::filesystem::remove_all(FHive, ec);
    }
    // The events whose sounds the player was handed, in order.
    std::vector<std::string> Played() {
        Mmsystem::WaitForSoundEnd();
        std::vector<std::string> events;
        for (const Mmsystem::TPlayedSound& s : Mmsystem::RecordedSounds())
            for (const auto& [event, file] : Files)
                if (s.FileName == file) events.push_back(event);
        Mmsystem::StartSoundRecorder(false);
        return events;
    }
    TClSoundMap* Map = nullptr;
    TClPopupButton* Button = nullptr;
    std::map<std::string, std::string> Files;

private:
    std::string FHive;
};

} // namespace

TEST_F(ClPopupButtonSoundsTest, ClicksAndPressesPlayTheirSounds) {
    Played();
    Click(Button, 20, 10);
    EXPECT_EQ(Played(), (std::vector<std::string>{"Down", "Up", "Click"}));
    Button->SetDown(true);
    EXPECT_EQ(Played(), (std::vector<std::string>{"Up"})) << "a plain button never stays down";
    Button->SetUseArrow(true);
    const TPoint p = At(Button, 70, 10);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_EQ(Played(), (std::vector<std::string>{"Down", "Arrow"}));
    GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    // Released over the arrow of a button without a menu: the face comes up; the press clicked the
    // arrow part already, so it does not click again.
    EXPECT_EQ(Played(), (std::vector<std::string>{"Up"}));
    Button->SetSoundMap(nullptr);
    Click(Button, 20, 10);
    EXPECT_TRUE(Played().empty()) << "no sound map, no sounds";
}

} // namespace clpopbtn_sounds_test
