/*
 * Checks how settings travel between KELVOR.INI and the live receiver: number parsing first, then
 * defaults, saving, reading back, values that break the rules, and saves that fail or overlap. The
 * Settings fixture runs each of its tests in a fresh working folder, so the relative file name
 * never meets a file from another test. A test writes the file by hand and calls LoadSettings, or
 * sets fields and calls SaveSettings, then looks at the receiver, its chain, the fake image view
 * or the file itself. For a round trip, TNextStart loads the saved file into a second receiver and
 * Snapshot turns both states into comparable text.
 */
#include "rxreceiver_fixtures.h"

#include "platform/rtl/inifiles.h"
#include "receiver/decoders/faxdecoder.h"

#include <cmath>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings_test {

using namespace rxtest;

namespace {

// The picture viewer's zoom with the viewer's rule: no change for 0 or less or the same value.
class TFakeImageView : public TRxImageView {
public:
    void SetZoom(double Value) override {
        // Counts the refused requests too, so Calls can be higher than the number of real changes.
        ++Calls;
        if (Value > 0 && Value != Zoom) Zoom = Value;
    }
    double GetZoom() override { return Zoom; }
    double Zoom = 100;
    int Calls = 0;
};

// Every value the settings file feeds, as text, by name (the tuning aside).
std::map<std::string, std::string> Snapshot(TRxReceiver& r, TFakeImageView& view) {
    TRxChain& c = r.GetChain();
    const TFaxDecoder& fax = c.FaxDecoder;
    std::map<std::string, std::string> s;
    // Streams a value with the default format, so floating-point values are compared at six
    // significant digits. A name used twice would overwrite its first entry and drop that value
    // from the comparison, so each name must be unique.
    auto put = [&](const std::string& k, const auto& v) {
        std::ostringstream o;
        o << v;
        s[k] = o.str();
    };
    put("AfcOn", r.AfcOn);
    put("AfcDeviation", r.AfcDeviation);
    put("AFC_Limit", r.AFC_Limit);
    put("IsSquelch", c.IsSquelch);
    put("SquelchThreshold", r.SquelchThreshold);
    put("SquelchLevel", c.SquelchLevel);
    put("Mode", int(c.CurrentMode));
    put("RttyBaud", c.RttyBaud);
    put("RttyShift", r.RttyShift);
    put("FaxShift", r.FaxShift);
    put("SameTimeout", c.SameTimeout);
    put("ReverseTones", c.ReverseTones);
    put("UnshiftOnSpace", r.Baudot.UnshiftOnSpace);
    put("FreqRtty", r.FreqRtty);
    put("FreqNavtex", r.FreqNavtex);
    put("FreqPactor", r.FreqPactor);
    put("FreqGmdssHf", r.FreqGmdssHf);
    put("FreqFax", r.FreqFax);
    put("DoFastSync", c.DoFastSync);
    put("IgnoreSYNOP", r.IgnoreSYNOP);
    put("IgnoreSameEom", c.IgnoreSameEom);
    put("Use1050Hz", c.Use1050Hz);
    put("Fax", std::to_string(fax.GetStartSensitivity()) + "/" + std::to_string(fax.GetRestartSensitivity()) +
                   "/" + std::to_string(fax.GetStopSensitivity()) + "/" + std::to_string(fax.GetMaxLines()));
    put("UseUTC", r.UseUTC);
    put("TimeStamp", r.TimeStamp);
    put("TimeStampInTxt", r.TimeStampInTxt);
    put("AddComment", r.AddComment);
    // The brackets make an empty text and spaces at either end visible when two snapshots differ.
    put("CommentText", "[" + r.CommentText + "]");
    put("ClearRxDaily", r.ClearRxDaily);
    put("SoundCardNumber", r.SoundCardNumber);
    put("SoundCardChannel", c.SoundCardChannel);
    put("Charset", r.Baudot.CharacterSet);
    put("ExtendedBaudot", r.Baudot.ExtendedBaudot);
    put("OscShow", r.OscShow);
    put("LogarithmicSpectrum", r.LogarithmicSpectrum);
    put("LogarithmicOscillogram", r.LogarithmicOscillogram);
    put("Zoom", view.Zoom);
    const TRxLayout& l = r.Layout;
    // Only the first pair spells out its type; the compiler takes the list's element type from it,
    // and the other braces convert to that. The colours stand here because the file keeps them in
    // its Layout section too.
    for (auto [k, v] : {std::pair<const char*, int32_t>{"Left", l.Left},
                        {"Top", l.Top},
                        {"Height", l.Height},
                        {"Width", l.Width},
                        {"SpectrumHeight", l.SpectrumHeight},
                        {"RxHeight", l.RxHeight},
                        {"MHeight", l.MHeight},
                        {"DHeight", l.DHeight},
                        {"FaxLeft", l.FaxLeft},
                        {"FaxTop", l.FaxTop},
                        {"FaxHeight", l.FaxHeight},
                        {"FaxWidth", l.FaxWidth},
                        {"FFTBackground", r.FFTBackground},
                        {"FastFftColor", r.FastFftColor},
                        {"SlowFftColor", r.SlowFftColor},
                        {"FreqsFftColor", r.FreqsFftColor},
                        {"OscBackground", r.OscBackground},
                        {"OscColor", r.OscColor},
                        {"OscMarkColor", r.OscMarkColor}})
        put(std::string("Layout.") + k, v);
    for (auto [name, f] : {std::pair<const char*, const TRxFontSettings*>{"RxFont", &r.RxFont},
                           {"MessageFont", &r.MessageFont}})
        put(name, "[" + f->Name + "]/" + std::to_string(f->Charset) + "/" + std::to_string(f->Color) + "/" +
                      std::to_string(f->Height) + "/" + std::to_string(f->Pitch) + "/" +
                      std::to_string(f->Size) + "/" + std::to_string(f->Style) + "/" +
                      std::to_string(f->BackColor));
    put("UseRttyFilter", r.UseRttyFilter);
    put("UseNavtexFilter", r.UseNavtexFilter);
    put("IdFiltersCount", r.IdFiltersCount);
    // Runs over all the slots and not just the first IdFiltersCount, so text left behind in a slot
    // beyond the count shows up as a difference.
    for (int i = 0; i < TRxReceiver::MaxIdFilters; ++i)
        put("IdFilter" + std::to_string(i), std::string("[") + r.IdFilters[i] + "]");
    put("UseDscFilter", r.UseDscFilter);
    for (int i = 0; i < TRxReceiver::DscFilterCount; ++i)
        put("DscFilter" + std::to_string(i), int(c.DscFilterFlags[i]));
    return s;
}

class Settings : public ReceiverTest {
protected:
    void SetUp() override {
        // The base class creates Rx, so it has to run before the image view can be linked.
        // TearDown destroys Rx while the fixture's members still exist, so the receiver never
        // outlives the view it points to.
        ReceiverTest::SetUp();
        Rx->SetImageView(&ImageView);
    }
    // A second receiver with its own chain and links, as at the next start.
    struct TNextStart {
        // Rx is built from Chain, so Chain must be declared first. The constructor body runs when
        // all three members exist, and it links the view before loading so that the zoom from the
        // file reaches it.
        TRxChain Chain;
        TRxReceiver Rx{Chain};
        TFakeImageView ImageView;
        TNextStart() {
            Rx.SetImageView(&ImageView);
            Rx.LoadSettings();
        }
    };
    // Opens the file anew on each call, so it reports what is stored at that moment. The fallback
    // text tells an absent key from one with an empty value.
    std::string Value(const char* Section, const char* Key) {
        return TIniFile(".\\KELVOR.INI").ReadString(Section, Key, "<missing>");
    }
    TFakeImageView ImageView;
};

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit, so "12abc" gives 12. "- 1" fails because the sign must touch its digits. Numbers too
// large for 32 bits still count as parsed and are held at the nearest limit.
TEST(SettingsParse, ParseIntReadsLikePercentD) {
    struct {
        const char* Text;
        bool Ok;
        int32_t Value;
    } cases[] = {{"12", true, 12},
                 {"  -7", true, -7},
                 {"+3x", true, 3},
                 {"12abc", true, 12},
                 {"\t42 ", true, 42},
                 {"", false, 0},
                 {"abc", false, 0},
                 {"- 1", false, 0},
                 {"99999999999", true, 2147483647},
                 {"-99999999999", true, INT32_MIN}};
    for (const auto& c : cases) {
        int32_t v = -12345;
        EXPECT_EQ(Rxsettings::ParseInt(c.Text, v), c.Ok) << c.Text;
        // After a failed parse only the return value is checked; the test makes no promise about
        // what v then holds.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}

// A comma counts as the decimal point, but a second one ends the number: "1,5,7" gives 1.5. An
// exponent without digits is dropped, text without a number gives 0, and overflow gives infinity
// and not an error.
TEST(SettingsParse, ParseFloatTakesACommaAndIgnoresTrailingText) {
    struct {
        const char* Text;
        double Value;
    } cases[] = {{"", 0},
                 {"11025,5", 11025.5},
                 {"48000.25 Hz", 48000.25},
                 {"  -2.5e3x", -2500},
                 {"1e", 1},
                 {".5", 0.5},
                 {"5.", 5},
                 {"abc", 0},
                 {"+44100", 44100},
                 {"1,5,7", 1.5},
                 {"1e999", HUGE_VAL},
                 {"1e-999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Rxsettings::ParseFloat(c.Text), c.Value) << c.Text;
}

// The table fits Hz x 2048 / 11025 for bins and 16 times that for units, each rounded to the
// nearest whole number. For 450 Hz that is 83.6, so 84 bins, and 1337.5 less a little, so 1337
// units. Units are rounded on their own: 16 x 84 would give 1344.
TEST(SettingsParse, ShiftsInBinsAndUnits) {
    struct {
        double Hz;
        int32_t Bins, Units;
    } cases[] = {{85, 16, 253},     {170, 32, 505},   {200, 37, 594},   {300, 56, 892},   {450, 84, 1337},
                 {520.8, 97, 1548}, {800, 149, 2378}, {850, 158, 2526}, {1000, 186, 2972}};
    for (const auto& c : cases) {
        EXPECT_EQ(Rxsettings::ShiftToBins(c.Hz), c.Bins) << c.Hz;
        EXPECT_EQ(Rxsettings::ShiftToUnits(c.Hz), c.Units) << c.Hz;
    }
}

TEST_F(Settings, MissingFileGivesTheDefaults) {
    Rx->LoadSettings();
    EXPECT_EQ(Chain->CurrentMode, rmRtty);
    EXPECT_EQ(Chain->RttyBaud, 50);
    EXPECT_EQ(Rx->RttyShift, 450);
    EXPECT_EQ(Rx->AfcOn, 1);
    EXPECT_EQ(Chain->IsSquelch, 0);
    // The level falls exponentially as the threshold rises; the default threshold of 50 gives
    // about 0.0356.
    EXPECT_DOUBLE_EQ(Chain->SquelchLevel, 2 * std::exp(-0.08058017727639 * 50));
    // A 450 Hz shift about centre bin 316.
    EXPECT_EQ(Chain->ShiftBins, 84);
    EXPECT_EQ(Chain->ShiftUnits, 1337);
    EXPECT_EQ(Chain->LowBin, 274);
    EXPECT_EQ(Chain->HighBin, 358);
    // Half of 1337 units truncates to 668 on each side of 16 x 316 = 5056, which puts the tones at
    // 4388 and 5724. The bins lie 84 / 2 = 42 to either side of 316.
    EXPECT_EQ(Chain->LowTone, 16 * 316 - 668);
    EXPECT_EQ(Chain->HighTone, 16 * 316 + 668);
    EXPECT_EQ(Chain->AfcRefLow, 274);
    EXPECT_EQ(Chain->AfcRefHigh, 358);
    EXPECT_EQ(Rx->CommentText, "Just a comment");
    EXPECT_EQ(Rx->RxFont.Name, "MS Sans Serif");
    EXPECT_EQ(Rx->MessageFont.Charset, 204);
    EXPECT_EQ(ImageView.Zoom, 100);
    EXPECT_EQ(Chain->FaxDecoder.GetMaxLines(), 8000);
    // Loading only reads: a missing file is not created until something is saved.
    EXPECT_FALSE(std::filesystem::exists("KELVOR.INI"));
}

TEST_F(Settings, SaveWritesACompleteFile) {
    // Loading without a file first puts the defaults in place, so the table below holds the values
    // a first save writes.
    Rx->LoadSettings();
    Rx->SaveSettings();
    // Every key with its value after a start without a settings file. The current tuning becomes
    // the RTTY centre memory: (4388 + 5724) / 2.
    const std::vector<std::tuple<const char*, const char*, const char*>> keys = {
        {"RTTY", "OnTop", "0"},
        {"RTTY", "AfcOn", "1"},
        {"RTTY", "AfcDeviation", "10"},
        {"RTTY", "AFC_Limit", "300"},
        {"RTTY", "CentreBin", "316"},
        {"RTTY", "FreqRtty", "5056"},
        {"RTTY", "FreqNavtex", "5053"},
        {"RTTY", "FreqPactor", "5053"},
        {"RTTY", "FreqGmdssHf", "5053"},
        {"RTTY", "FreqFax", "5647"},
        {"RTTY", "Charset", "0"},
        {"RTTY", "NomSamplingFreqK", "11"},
        {"RTTY", "SamplingFreq", "11025"},
        {"RTTY", "SamplingFreq11", "11025"},
        {"RTTY", "RttyBaud", "50"},
        {"RTTY", "RttyShift", "450"},
        {"RTTY", "FaxShift", "800"},
        {"RTTY", "ReverseTones", "0"},
        {"RTTY", "UnshiftOnSpace", "0"},
        {"RTTY", "ExtendedBaudot", "0"},
        {"RTTY", "IsSquelch", "0"},
        {"RTTY", "SquelchThreshold", "50"},
        {"RTTY", "Mode", "0"},
        {"RTTY", "DoFastSync", "1"},
        {"RTTY", "IgnoreSYNOP", "0"},
        {"RTTY", "IgnoreSameEom", "0"},
        {"RTTY", "Use1050Hz", "0"},
        {"RTTY", "AutoStartSensit", "10"},
        {"RTTY", "AutoReStartSensit", "10"},
        {"RTTY", "AutoStopSensit", "10"},
        {"RTTY", "MaxFaxLength", "8000"},
        {"RTTY", "UseUTC", "0"},
        {"RTTY", "TimeStamp", "0"},
        {"RTTY", "TimeStampInTxt", "0"},
        {"RTTY", "AddComment", "0"},
        {"RTTY", "ClearRxDaily", "1"},
        {"RTTY", "OscShow", "1"},
        {"RTTY", "LogarithmicSpectrum", "1"},
        {"RTTY", "LogarithmicOscillogram", "1"},
        {"RTTY", "PreviewScale", "100000"},
        {"RTTY", "SameTimeout", "5"},
        {"RTTY", "SoundCardNumber", "-1"},
        {"RTTY", "SoundCardChannel", "0"},
        {"RTTY", "CommentText", "Just a comment"},
        {"Layout", "Left", "-1"},
        {"Layout", "Top", "-1"},
        {"Layout", "Height", "-1"},
        {"Layout", "Width", "-1"},
        {"Layout", "SpectrumHeight", "-1"},
        {"Layout", "RxHeight", "-1"},
        {"Layout", "MHeight", "-1"},
        {"Layout", "DHeight", "-1"},
        {"Layout", "FaxLeft", "-1"},
        {"Layout", "FaxTop", "-1"},
        {"Layout", "FaxHeight", "-1"},
        {"Layout", "FaxWidth", "-1"},
        {"Layout", "FFTBackground", "16777215"},
        {"Layout", "FastFftColor", "16711680"},
        {"Layout", "SlowFftColor", "32768"},
        {"Layout", "FreqsFftColor", "255"},
        {"Layout", "OscBackground", "16777215"},
        {"Layout", "OscColor", "32768"},
        {"Layout", "OscMarkColor", "255"},
        {"RxFont", "Name", "MS Sans Serif"},
        {"RxFont", "Charset", "204"},
        {"RxFont", "Color", "-2147483640"},
        {"RxFont", "Height", "-13"},
        {"RxFont", "Pitch", "0"},
        {"RxFont", "Size", "10"},
        {"RxFont", "Style", "1"},
        {"RxFont", "BackColor", "-2147483643"},
        {"MessageFont", "Name", "MS Sans Serif"},
        {"MessageFont", "BackColor", "-2147483643"},
        {"Filters", "UseRttyFilter", "0"},
        {"Filters", "UseNavtexFilter", "0"},
        {"Filters", "IdFiltersCount", "0"},
        {"Filters", "UseDscFilter", "0"},
        {"Filters", "DscFilter102", "0"},
        {"Filters", "DscFilter112", "0"},
        {"Filters", "DscFilter114", "0"},
        {"Filters", "DscFilter116", "0"},
        {"Filters", "DscFilter120", "0"},
        {"Filters", "DscFilter123", "0"},
        {"Filters", "DscFilterAnother", "0"},
    };
    for (const auto& [section, key, value] : keys)
        EXPECT_EQ(Value(section, key), value) << section << " " << key;
    // Quoted texts are quoted in the file.
    EXPECT_NE(ReadFile("KELVOR.INI").find("CommentText=\"Just a comment\""), std::string::npos);
    // Nothing else: 44 keys in "RTTY", 19 in "Layout", 8 per font, 11 in "Filters".
    TStringList names;
    // The counts catch a key that Save writes but the table above does not list, such as the
    // MessageFont keys, of which only two are compared by value. One list serves all sections, so
    // ReadSection must replace its contents and not add to them.
    for (auto [section, count] :
         {std::pair{"RTTY", 44}, {"Layout", 19}, {"RxFont", 8}, {"MessageFont", 8}, {"Filters", 11}}) {
        TIniFile(".\\KELVOR.INI").ReadSection(section, &names);
        EXPECT_EQ(names.GetCount(), count) << section;
    }
}

// Gives the settings values that differ from their defaults, saves, and loads the file into a
// second receiver. A key that is not written or not read would fall back to its default there and
// make the two snapshots differ.
TEST_F(Settings, EveryKeyWrittenBySaveReadsBack) {
    TRxChain& c = *Chain;
    Rx->AfcOn = 0;
    Rx->AfcDeviation = 7;
    Rx->AFC_Limit = 120;
    c.IsSquelch = 1;
    Rx->SquelchThreshold = 70;
    // Loading derives the level from the threshold, so the test must set the matching level by
    // hand or the snapshots would disagree.
    c.SquelchLevel = Rxsettings::SquelchLevelOf(70);
    c.CurrentMode = rmNavtex;
    c.RttyBaud = 75;
    Rx->RttyShift = 850;
    Rx->FaxShift = 1000;
    c.SameTimeout = 9;
    c.ReverseTones = 1;
    Rx->Baudot.UnshiftOnSpace = 1;
    // FreqNavtex is not set, because the mode is Navtex and SaveSettings overwrites that memory
    // with the current tuning. The snapshot of this receiver is taken after the save and so
    // includes the new value.
    Rx->FreqRtty = 4000;
    Rx->FreqPactor = 4100;
    Rx->FreqGmdssHf = 4200;
    Rx->FreqFax = 4300;
    c.DoFastSync = 0;
    Rx->IgnoreSYNOP = 1;
    c.IgnoreSameEom = 1;
    c.Use1050Hz = 1;
    c.FaxDecoder.SetSensitivities(3, 4, 5);
    c.FaxDecoder.SetMaxLines(1234);
    Rx->UseUTC = 1;
    Rx->TimeStamp = 1;
    Rx->TimeStampInTxt = 1;
    Rx->AddComment = 1;
    // The outer spaces survive only because texts are written in quotes; the font name " Courier
    // New " below checks the same for another section.
    Rx->CommentText = "  leading and trailing  ";
    Rx->ClearRxDaily = 0;
    Rx->SoundCardNumber = 2;
    c.SoundCardChannel = 2;
    Rx->Baudot.CharacterSet = 3;
    Rx->Baudot.ExtendedBaudot = 1;
    Rx->OscShow = 0;
    Rx->LogarithmicSpectrum = 0;
    Rx->LogarithmicOscillogram = 0;
    ImageView.Zoom = 50;
    // All twelve numbers differ, so two fields swapped between saving and loading would be
    // noticed. The seven colours below are numbered 1 to 7 for the same reason.
    Rx->Layout = TRxLayout{10, 20, 300, 400, 50, 60, 70, 80, 5, 6, 700, 800};
    Rx->FFTBackground = 1;
    Rx->FastFftColor = 2;
    Rx->SlowFftColor = 3;
    Rx->FreqsFftColor = 4;
    Rx->OscBackground = 5;
    Rx->OscColor = 6;
    Rx->OscMarkColor = 7;
    Rx->RxFont = TRxFontSettings{" Courier New ", 0, 255, -16, 2, 12, 3, 65535};
    Rx->MessageFont = TRxFontSettings{"Arial", 238, 0, -11, 1, 8, 12, -2147483643};
    Rx->UseRttyFilter = 1;
    Rx->UseNavtexFilter = 1;
    Rx->IdFiltersCount = 3;
    std::strcpy(Rx->IdFilters[0], "AB##");
    std::strcpy(Rx->IdFilters[1], "????");
    Rx->UseDscFilter = 1;
    // Sets flags 0, 2, 4 and 6 and leaves those between at 0, so a flag stored under its
    // neighbour's key shows up.
    for (int i = 0; i < 7; i += 2)
        c.DscFilterFlags[i] = 1;
    c.NomSamplingFreqK = 44;
    c.SamplingFreq = 44101.5;
    Rx->AlwaysOnTop = 1;
    Rx->SaveSettings();

    TNextStart next;
    EXPECT_EQ(Snapshot(next.Rx, next.ImageView), Snapshot(*Rx, ImageView));
    // The keys that only the start-up readers take, from the same section.
    EXPECT_EQ(Value("RTTY", "OnTop"), "1");
    EXPECT_EQ(Value("RTTY", "NomSamplingFreqK"), "44");
    // Compared as a number, so the check does not depend on how many decimals the save writes.
    EXPECT_EQ(Rxsettings::ParseFloat(Value("RTTY", "SamplingFreq")), 44101.5);
    EXPECT_EQ(Rxsettings::ParseFloat(Value("RTTY", "SamplingFreq44")), 44101.5);
    // The second rate key takes its suffix from NomSamplingFreqK, here 44. Nothing was saved at 11
    // in this folder, so that key must be absent.
    EXPECT_EQ(Value("RTTY", "SamplingFreq11"), "<missing>");
    EXPECT_EQ(next.Rx.CommentText, "  leading and trailing  ");
    EXPECT_STREQ(next.Rx.IdFilters[2], "");
}

// The centre is moved just far enough to keep both tones within bins 55 to 557. With 84 bins, a
// centre of 1000 comes down to 557 - 42 = 515, giving 473 and 557. Fax at 300 Hz has 56 bins, so a
// centre of 300 gives 272 and 328. In mode 6 the RttyShift of 1000 is ignored and 170 Hz gives 32
// bins.
TEST_F(Settings, StartUpTuningFollowsCentreBinAndMode) {
    struct {
        const char* Ini;
        int32_t LowBin, HighBin, ShiftBins;
    } cases[] = {
        // RTTY with 450 Hz (84 bins): a centre of 10 is raised to 42 + 55.
        {"[RTTY]\nCentreBin=10\n", 55, 139, 84},
        {"[RTTY]\nCentreBin=1000\n", 557 - 84, 557, 84},
        // Fax takes FaxShift, the other modes 170 Hz.
        {"[RTTY]\nMode=20\nFaxShift=300\nCentreBin=300\n", 272, 328, 56},
        {"[RTTY]\nMode=6\nRttyShift=1000\nCentreBin=300\n", 284, 316, 32},
        // A mode that names none still counts as "other".
        {"[RTTY]\nMode=13\nCentreBin=300\n", 284, 316, 32},
    };
    for (const auto& k : cases) {
        WriteFile("KELVOR.INI", k.Ini);
        Rx->LoadSettings();
        EXPECT_EQ(Chain->LowBin, k.LowBin) << k.Ini;
        EXPECT_EQ(Chain->HighBin, k.HighBin) << k.Ini;
        EXPECT_EQ(Chain->ShiftBins, k.ShiftBins) << k.Ini;
        // Each tone lies half the shift from the centre and that half is truncated, so an odd
        // shift loses one unit: 1337 gives a distance of 1336.
        EXPECT_EQ(Chain->HighTone - Chain->LowTone, 2 * (Chain->ShiftUnits / 2)) << k.Ini;
        // The AFC references start at the tuned bins, so the correction begins from zero.
        EXPECT_EQ(Chain->AfcRefLow, Chain->LowBin);
        EXPECT_EQ(Chain->AfcRefHigh, Chain->HighBin);
    }
}

TEST_F(Settings, ValuesOutsideTheirRulesKeepTheCurrentState) {
    WriteFile("KELVOR.INI", "[RTTY]\nMode=abc\nSoundCardChannel=3\nSoundCardNumber=-7\nCharset=4\n"
                            "RttyBaud=12abc\nAfcOn=\nUnshiftOnSpace=3\nAutoStartSensit=-1\n"
                            "MaxFaxLength=99\n[Filters]\nIdFiltersCount=40\n");
    // These three values differ from the defaults 0, -1 and 0, so the checks after loading can
    // tell a setting that was kept from one that was reset.
    Chain->SoundCardChannel = 1;
    Rx->SoundCardNumber = 4;
    Rx->Baudot.CharacterSet = 2;
    Rx->LoadSettings();
    EXPECT_EQ(Chain->CurrentMode, rmRtty);
    EXPECT_EQ(Chain->SoundCardChannel, 1);
    EXPECT_EQ(Rx->SoundCardNumber, 4);
    EXPECT_EQ(Rx->Baudot.CharacterSet, 2);
    EXPECT_EQ(Chain->RttyBaud, 12);
    // An empty value does not parse: the default.
    EXPECT_EQ(Rx->AfcOn, 1);
    // The file says 3, but the flag is stored as 1.
    EXPECT_EQ(Rx->Baudot.UnshiftOnSpace, 1);
    EXPECT_EQ(Chain->FaxDecoder.GetStartSensitivity(), 10);
    EXPECT_EQ(Chain->FaxDecoder.GetMaxLines(), 8000);
    // 40 patterns read as 32, each the default "????".
    EXPECT_EQ(Rx->IdFiltersCount, 32);
    EXPECT_STREQ(Rx->IdFilters[31], "????");
}

TEST_F(Settings, IdFilterPatternsAreTakenOnlyWithFourCharacters) {
    WriteFile("KELVOR.INI", "[Filters]\nIdFiltersCount=3\nIdFilter00=AB12\nIdFilter01=XY\n");
    Rx->LoadSettings();
    EXPECT_EQ(Rx->IdFiltersCount, 3);
    EXPECT_STREQ(Rx->IdFilters[0], "AB12");
    EXPECT_STREQ(Rx->IdFilters[1], "");
    EXPECT_STREQ(Rx->IdFilters[2], "????");
    EXPECT_STREQ(Rx->IdFilters[3], "");
}

// The file holds the zoom in thousandths, so 6250 means 6.25. Negative values and text that is no
// number give 100, and so does 90001, which would otherwise be 90.001.
TEST_F(Settings, PreviewScaleSetsTheViewerZoom) {
    struct {
        const char* Value;
        double Zoom;
    } cases[] = {{"-5", 100}, {"6250", 6.25}, {"50000", 50}, {"90001", 100}, {"6300", 6.3}, {"x", 100}};
    for (const auto& k : cases) {
        // 77 is none of the expected results, so each case passes only if loading really sets the
        // zoom.
        ImageView.Zoom = 77;
        WriteFile("KELVOR.INI", std::string("[RTTY]\nPreviewScale=") + k.Value + "\n");
        Rx->LoadSettings();
        EXPECT_DOUBLE_EQ(ImageView.Zoom, k.Zoom) << k.Value;
    }
    ImageView.Zoom = 50;
    Rx->SaveSettings();
    EXPECT_EQ(Value("RTTY", "PreviewScale"), "50000");
}

// The stored tuning is the middle of the two tones, truncated: (3001 + 3998) / 2 = 3499. The modes
// with a null Memory have none of their own, and saving in them must leave all five untouched.
TEST_F(Settings, SaveStoresTheTuningInTheCurrentModesMemory) {
    struct {
        TRxMode Mode;
        int32_t TRxReceiver::*Memory;
    } cases[] = {{rmRtty, &TRxReceiver::FreqRtty},
                 {rmNavtex, &TRxReceiver::FreqNavtex},
                 {rmPactor, &TRxReceiver::FreqPactor},
                 {rmFax, &TRxReceiver::FreqFax},
                 {rmDscHf, &TRxReceiver::FreqGmdssHf},
                 {rmSame, nullptr},
                 {rmDscVhf, nullptr}};
    for (const auto& k : cases) {
        // Refilled for each mode, so that a value stored by the case before cannot pass for one
        // stored now.
        Rx->FreqRtty = Rx->FreqNavtex = Rx->FreqPactor = Rx->FreqFax = Rx->FreqGmdssHf = 1111;
        Chain->CurrentMode = k.Mode;
        Chain->LowTone = 3001;
        Chain->HighTone = 3998;
        Rx->SaveSettings();
        for (auto m : {&TRxReceiver::FreqRtty, &TRxReceiver::FreqNavtex, &TRxReceiver::FreqPactor,
                       &TRxReceiver::FreqFax, &TRxReceiver::FreqGmdssHf})
            EXPECT_EQ((*Rx).*m, m == k.Memory ? 3499 : 1111) << int(k.Mode);
    }
}

// With AFC on, the centre comes from the references: (300 + 401) / 2 truncates to 350. With AFC
// off it comes from the tuned bins: (100 + 200) / 2 = 150.
TEST_F(Settings, CentreBinFollowsTheAfcReferencesWhileAfcIsOn) {
    Chain->LowBin = 100;
    Chain->HighBin = 200;
    Chain->AfcRefLow = 300;
    Chain->AfcRefHigh = 401;
    Rx->AfcOn = 1;
    Rx->SaveSettings();
    EXPECT_EQ(Value("RTTY", "CentreBin"), "350");
    Rx->AfcOn = 0;
    Rx->SaveSettings();
    EXPECT_EQ(Value("RTTY", "CentreBin"), "150");
}

// A Save the file refuses changes nothing in it (not even the keys before the one that failed), and
// a later one tries again.
TEST_F(Settings, ReadOnlyFileRaisesAndALaterSaveTriesAgain) {
    Rx->SaveSettings();
    ASSERT_EQ(::chmod("KELVOR.INI", 0444), 0);
    Rx->AfcDeviation = 3;
    try {
        Rx->SaveSettings();
        // Reached only when the save does not throw; without it a save that failed silently would
        // pass.
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to .\\KELVOR.INI");
    }
    // The flag must be cleared on the way out of a failed save too. Left at 1, it would make every
    // later SaveSettings return without writing.
    EXPECT_EQ(Rx->SavingSettings, 0);
    EXPECT_EQ(Value("RTTY", "AfcDeviation"), "10");
    ASSERT_EQ(::chmod("KELVOR.INI", 0644), 0);
    Rx->SaveSettings();
    EXPECT_EQ(Value("RTTY", "AfcDeviation"), "3");
}

// A NUL byte in a value (a damaged or hand-edited file) ends the value: the texts read up to it, and
// the next Save writes every key, so that the file heals.
TEST_F(Settings, ANulByteInAValueEndsItAndSaveHealsTheFile) {
    using namespace std::string_literals;
    // The s suffix applies to the joined literal and keeps its full length; a plain char pointer
    // would end at the first NUL. Each \0 is followed by something other than an octal digit,
    // since such a digit would be read as part of the escape.
    WriteFile("KELVOR.INI",
              "[RTTY]\r\nCommentText=\"ab\0cd\"\r\nMode=6\r\n[RxFont]\r\nName=\"Courier\0junk\"\r\n"
              "[Filters]\r\nIdFiltersCount=1\r\nIdFilter00=KE\0\r\n"s);
    Rx->LoadSettings();
    EXPECT_EQ(Rx->CommentText, "ab");
    EXPECT_EQ(Rx->RxFont.Name, "Courier");
    EXPECT_EQ(int(Rx->GetChain().CurrentMode), 6);
    EXPECT_STREQ(Rx->IdFilters[0], "") << "a pattern of two characters is not taken";
    EXPECT_NO_THROW(Rx->SaveSettings());
    const std::string file = ReadFile("KELVOR.INI");
    EXPECT_EQ(file.find('\0'), std::string::npos);
    EXPECT_EQ(Value("RTTY", "CommentText"), "ab");
    EXPECT_EQ(Value("RxFont", "Name"), "Courier");
    // One key from each of the remaining sections, none of which the damaged file held, or held in
    // full: the save must have gone on past the texts that contained a NUL.
    EXPECT_EQ(Value("Layout", "Left"), "-1");
    EXPECT_EQ(Value("MessageFont", "Size"), "10");
    EXPECT_EQ(Value("Filters", "DscFilterAnother"), "0");
    TNextStart next;
    EXPECT_EQ(next.Rx.CommentText, "ab");
}

// One Save replaces the file once, with all its keys: a kill can never leave a file that holds part
// of one save and part of another. (The folder is watched for the files that appear in it.)
TEST_F(Settings, ASaveReplacesTheFileOnce) {
    // The first save creates the file before the watch is set, so the events counted below belong
    // to the second save alone.
    Rx->SaveSettings();
    // Non-blocking, so that read fails once the queue is empty and the loop ends; otherwise the
    // test would hang there.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, Folder.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE), 0);
    Rx->AfcDeviation = 7;
    Rx->CommentText = "second save";
    Rx->SaveSettings();
    int replaced = 0, written = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            // One read may return several events of different lengths, each a fixed header
            // followed by len bytes of name. The next one is found by adding both, and the buffer
            // is aligned so that the cast is valid.
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            if ((e->mask & IN_MOVED_TO) && std::string(e->name) == "KELVOR.INI") ++replaced;
            if (e->mask & IN_CLOSE_WRITE) ++written;
            at += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    // One rename onto the final name and one file closed after writing. Writing key by key, or
    // building the file in several passes, would raise either number.
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(Value("RTTY", "AfcDeviation"), "7");
    EXPECT_EQ(Value("RTTY", "CommentText"), "second save");
}

// SavingSettings stands for a save in progress: the second call returns without creating a file
// and without an error. It still sets DisplayPause to 0, so that happens before the refusal or
// apart from it.
TEST_F(Settings, ASaveUnderWayRefusesASecond) {
    Rx->DisplayPause = 40;
    Rx->SavingSettings = 1;
    Rx->SaveSettings();
    EXPECT_EQ(Rx->DisplayPause, 0);
    EXPECT_FALSE(std::filesystem::exists("KELVOR.INI"));
}

TEST_F(Settings, WithoutLinksTheReceiverKeepsZoomAndFaxSettings) {
    // This receiver gets no image view, pane, tree or window, so loading and saving must work
    // without them. The zoom then has no viewer to be read back from, and the receiver has to
    // remember it: 25000 must return as 25000.
    TRxChain chain;
    TRxReceiver rx(chain);
    WriteFile("KELVOR.INI", "[RTTY]\nPreviewScale=25000\nAutoStopSensit=4\nMaxFaxLength=5000\n");
    rx.LoadSettings();
    // With the file gone, the values checked below can come only from memory and not from keys
    // left over from before.
    std::filesystem::remove("KELVOR.INI");
    rx.SaveSettings();
    EXPECT_EQ(Value("RTTY", "PreviewScale"), "25000");
    // Not in the file that was loaded, so the default is written next to the two fax values that
    // were.
    EXPECT_EQ(Value("RTTY", "AutoStartSensit"), "10");
    EXPECT_EQ(Value("RTTY", "AutoStopSensit"), "4");
    EXPECT_EQ(Value("RTTY", "MaxFaxLength"), "5000");
}

} // namespace
} // namespace settings_test
