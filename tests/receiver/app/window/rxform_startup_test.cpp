// Start-up and shut-down of the main window: the working folder, the settings, the command line,
// the window's style, the first activation and the order of the shut-down.
#include "rxform_fixture.h"

#include "platform/rtl/sysutils.h"

namespace rxform_startup_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

TEST_F(RxFormTest, WithoutSettingsTheWindowStartsInTheUsersDataFolder) {
    Start();
    // Settings, logs and messages go to the user's data folder, not to the folder started from.
    EXPECT_EQ(fs::current_path(), Root / "data" / "kelvor");
    EXPECT_TRUE(fs::is_directory(Root / "data" / "kelvor" / "Raw_Logs"));
    EXPECT_TRUE(fs::is_empty(Folder));
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    EXPECT_EQ(c.CurrentMode, rmRtty);
    EXPECT_EQ(c.RttyBaud, 50);
    EXPECT_EQ(r.RttyShift, 450);
    // Centre bin 316 becomes the RTTY memory: 8 x (274 + 358).
    EXPECT_EQ(r.FreqRtty, 5056);
    EXPECT_EQ(c.LowTone, 5056 - 668);
    EXPECT_EQ(c.HighTone, 5056 + 668);
    EXPECT_TRUE(Form->AfcButton->GetDown());
    EXPECT_FALSE(Form->SquelchButton->GetDown());
    EXPECT_EQ(Panel(TRxForm::ModePanel), "RTTY");
    EXPECT_EQ(Panel(TRxForm::SpeedPanel), "50 Baud");
    EXPECT_TRUE(Form->RTTY1->GetChecked());
    EXPECT_TRUE(Form->N50Baud1->GetChecked());
    EXPECT_TRUE(Form->N450HzShift1->GetChecked());
    EXPECT_TRUE(Form->Timer1->GetEnabled());
    EXPECT_EQ(Form->GetCaption(), "Kelvor");
    // Today's raw log is open; the settings are not written at exit.
    EXPECT_EQ(r.RawLogOpen, 1);
    bool canClose = false;
    Form->FormCloseQuery(Form, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(r.RawLogOpen, 0);
    EXPECT_FALSE(Form->Timer1->GetEnabled());
    EXPECT_FALSE(fs::exists("KELVOR.INI"));
}

TEST_F(RxFormTest, ASettingsFileInTheCurrentFolderIsRead) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nMode=6\nRttyBaud=75\nRttyShift=850\nIsSquelch=1\n"
                                     "SquelchThreshold=70\nReverseTones=1\nAfcOn=0\nAfcDeviation=20\n"
                                     "AFC_Limit=500\nUnshiftOnSpace=1\nFreqNavtex=6000\n");
    Start();
    EXPECT_EQ(fs::current_path(), Folder);
    TRxChain& c = Form->GetChain();
    EXPECT_EQ(c.CurrentMode, rmNavtex);
    EXPECT_EQ(Panel(TRxForm::ModePanel), "NAVTEX");
    EXPECT_EQ(Panel(TRxForm::SpeedPanel), "100 Baud");
    EXPECT_FALSE(Form->Speed1->GetEnabled());
    EXPECT_FALSE(Form->Shift1->GetEnabled());
    EXPECT_TRUE(Form->N75Baud1->GetChecked());
    EXPECT_EQ(c.RttyBaud, 75);
    EXPECT_EQ(Form->GetReceiver().RttyShift, 850);
    EXPECT_TRUE(Form->SquelchButton->GetDown());
    EXPECT_EQ(Form->SquelchEdit->GetText(), "70");
    EXPECT_NEAR(c.SquelchLevel, 2 * std::exp(-0.08058017727639 * 30), 1e-12);
    EXPECT_TRUE(Form->ReverseButton->GetDown());
    EXPECT_EQ(Form->ReverseButton->GetCaption(), "Reverse");
    EXPECT_FALSE(Form->AfcButton->GetDown());
    EXPECT_EQ(Form->AfcEdit->GetText(), "100");
    EXPECT_EQ(Form->AfcLimitEdit->GetText(), "500");
    EXPECT_EQ(Panel(TRxForm::UosPanel), "UoS");
    // NAVTEX starts where the settings' centre bin put the tuning: 170 Hz about 16 x 316.
    EXPECT_EQ(c.ShiftUnits, 505);
    EXPECT_EQ((c.LowTone + c.HighTone) / 2, 5056);
}

TEST_F(RxFormTest, TheRegistrysDefaultFolderIsUsedWhenTheSettingsAreMissing) {
    const fs::path other = Root / "other";
    fs::create_directories(other);
    WriteFile(other / "KELVOR.INI", "[RTTY]\nMode=22\n");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\software\\tolven\\kelvor", true));
        reg.WriteString("DefaultDir", other.string());
    }
    Start();
    EXPECT_EQ(fs::current_path(), other);
    EXPECT_EQ(Form->GetChain().CurrentMode, rmSame);
    const std::string text = Form->RxMemo->GetTextContent();
    EXPECT_EQ(text.rfind("ATTENTION!\r\nKELVOR.INI file was not found in a working directory\r\n" +
                             Folder.string() + "\r\nWorking directory was changed to default directory\r\n" +
                             other.string() + "\r\n",
                         0),
              0u)
        << text;
}

TEST_F(RxFormTest, ARegistryFolderThatCannotBeEnteredFallsBackToTheDataFolder) {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\software\\tolven\\kelvor", true));
        reg.WriteString("DefaultDir", (Root / "missing").string());
    }
    Start();
    EXPECT_EQ(fs::current_path(), Root / "data" / "kelvor");
    // The pane holds only its first line: nothing is reported.
    EXPECT_EQ(Form->RxMemo->GetTextContent(), "Kelvor V2.65\r\n");
}

// The card's measured rate from the command line: its class, the converter's input rate and the
// class's kept rate.
TEST_F(RxFormTest, TheRateOptionSetsTheClassAndTheConvertersRate) {
    const struct {
        const char* Arguments;
        int32_t Class;
        double CardInputRate;
    } cases[] = {
        {"/S 44100", 44, 11025.0},     {"/s 22000", 22, 11000.0},        {"/S48000.5", 48, 12000.125},
        {"/S \"11030\"", 11, 11030.0}, {"/S  \" 11030 \"", 11, 11030.0}, {"/S 16537.5", 11, 16537.5},
        {"/S 16538", 22, 8269.0},      {"/S 44100 /X", 44, 11025.0},     {"/X 44100", 11, 11025.0},
        {"/S abc", 11, 11025.0},       {"/S 7999", 11, 11025.0},         {"/S", 11, 11025.0},
        {"/S -44100", 11, 11025.0},    {"/S 5e9", 11, 11025.0},
    };
    Create();
    TRxChain& c = Form->GetChain();
    for (const auto& k : cases) {
        c.NomSamplingFreqK = 11;
        c.SamplingFreq = c.SamplingFreq11 = 11025.0;
        c.SamplingFreq22 = 22050.0;
        c.SamplingFreq44 = 44100.0;
        c.SamplingFreq48 = 48000.0;
        c.CardInputRate = 11025.0;
        c.InitInputResampler(11025.0);
        Form->ParseCommandLine(k.Arguments);
        EXPECT_EQ(c.NomSamplingFreqK, k.Class) << k.Arguments;
        EXPECT_DOUBLE_EQ(c.CardInputRate, k.CardInputRate) << k.Arguments;
        EXPECT_DOUBLE_EQ(c.InputResampler.GetInRate(), k.CardInputRate) << k.Arguments;
        const double kept = k.Class == 48   ? c.SamplingFreq48
                            : k.Class == 44 ? c.SamplingFreq44
                            : k.Class == 22 ? c.SamplingFreq22
                                            : c.SamplingFreq11;
        EXPECT_DOUBLE_EQ(kept, c.SamplingFreq) << k.Arguments;
    }
}

TEST_F(RxFormTest, TheRateOptionOverridesTheSettingsAtStartUp) {
    WriteFile(Folder / "KELVOR.INI",
              "[RTTY]\nNomSamplingFreqK=22\nSamplingFreq=22050.5\nSamplingFreq22=22050.5\n");
    Start("/S 44100");
    TRxChain& c = Form->GetChain();
    EXPECT_EQ(c.NomSamplingFreqK, 44);
    EXPECT_DOUBLE_EQ(c.SamplingFreq44, 44100.0);
    EXPECT_DOUBLE_EQ(c.SamplingFreq22, 22050.5);
    EXPECT_DOUBLE_EQ(c.CardInputRate, 11025.0);
    // The option is not written to the settings.
    EXPECT_EQ(ReadFile(Folder / "KELVOR.INI").find("44100"), std::string::npos);
}

TEST_F(RxFormTest, DamagedRateSettingsFallBackToTheClassesNominalRate) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nNomSamplingFreqK=33\nSamplingFreq=abc\n");
    Start();
    TRxChain& c = Form->GetChain();
    EXPECT_EQ(c.NomSamplingFreqK, 11);
    EXPECT_DOUBLE_EQ(c.SamplingFreq, 11025.0);
    EXPECT_DOUBLE_EQ(c.CardInputRate, 11025.0);
    EXPECT_DOUBLE_EQ(c.InputResampler.GetInRate(), 11025.0);
}

TEST_F(RxFormTest, TheOnTopSettingAndTheFaxModeDecideTheWindowsStyle) {
    const struct {
        const char* Settings;
        bool ButtonDown;
        TFormStyle Style;
    } cases[] = {
        {"[RTTY]\nOnTop=1\nMode=20\n", true, fsNormal},
        {"[RTTY]\nOnTop=1\nMode=0\n", true, fsStayOnTop},
        {"[RTTY]\nOnTop=0\nMode=0\n", false, fsNormal},
        {"[RTTY]\nOnTop=x\nMode=20\n", false, fsNormal},
    };
    for (const auto& k : cases) {
        WriteFile(Folder / "KELVOR.INI", k.Settings);
        Create();
        EXPECT_EQ(Form->OnTopButton->GetDown(), k.ButtonDown) << k.Settings;
        EXPECT_EQ(Form->GetFormStyle(), k.Style) << k.Settings;
        delete Form;
        Form = nullptr;
    }
    // Started in fax mode with the button down, the window stays normal: the mode's start does not
    // restyle it.
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nOnTop=1\nMode=20\n");
    Start();
    EXPECT_EQ(Form->GetChain().CurrentMode, rmFax);
    EXPECT_EQ(Form->GetFormStyle(), fsNormal);
}

TEST_F(RxFormTest, ASecondActivationDoesNothing) {
    Start();
    Form->SetMode(rmPactor, 1);
    Form->FormActivate(Form);
    EXPECT_EQ(Form->GetChain().CurrentMode, rmPactor);
}

TEST_F(RxFormTest, TheShutDownRunsOnce) {
    Start();
    TRxReceiver& r = Form->GetReceiver();
    bool canClose = false;
    Form->FormCloseQuery(Form, canClose);
    EXPECT_EQ(Form->GetChain().Closing, 1);
    EXPECT_FALSE(Form->GetSoundInput().IsOpen());
    EXPECT_EQ(r.RawLogOpen, 0);
    // A second close finds the work done.
    canClose = false;
    Form->FormCloseQuery(Form, canClose);
    EXPECT_TRUE(canClose);
}

// However the program ends in order (the window closed, File / Exit, a termination signal), the raw
// log's line being received is ended, so the next start marks no restart: the mark means a run that
// was killed or crashed.
TEST_F(RxFormTest, AnOrderlyEndEndsTheRawLogsLastLine) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
    for (TEndWay way : {ewCloseBox, ewExit, ewSignal}) {
        SCOPED_TRACE(int(way));
        std::filesystem::remove_all(Folder / "Raw_Logs");
        Start();
        Form->StopSoundInput();
        Form->GetReceiver().PutString("FIRST\r\nHALF A LI");
        EndProgram(way);
        delete Form;
        Form = nullptr;
        std::string log;
        for (const auto& e : std::filesystem::directory_iterator(Folder / "Raw_Logs"))
            log = ReadFile(e.path());
        EXPECT_EQ(log.substr(log.size() - 11), "HALF A LI\r\n");
        Start();
        for (const auto& e : std::filesystem::directory_iterator(Folder / "Raw_Logs"))
            EXPECT_EQ(ReadFile(e.path()).find("restarted"), std::string::npos);
        CloseForm();
    }
}

} // namespace
} // namespace rxform_startup_test
