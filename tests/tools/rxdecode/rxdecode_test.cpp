// The rxdecode tool as a harness runs it: options, tuning of every mode that can be tuned, the
// automatic frequency control from the command line, and exit codes (0 when the file was decoded,
// whatever the decoding reported; 1 for an input it cannot read; 2 for bad arguments).
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/rtty_support.h"

#include "tests/receiver/decoders/faxsignal.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rxdecode_test {

namespace fs = std::filesystem;
using namespace Signalgen;

namespace {

struct TResult {
    int Code = -1;
    std::string Out;
    std::string Err;
};

class RxDecode : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kelvor-rxdecode-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs rxdecode (or Program, after the shell words of Prefix) with the arguments (each quoted) and
    // collects its exit code and outputs.
    TResult Run(const std::vector<std::string>& Args, const std::string& Prefix = "",
                const std::string& Program = KELVOR_RXDECODE) const {
        std::string command = Prefix + "'" + Program + "'";
        for (const std::string& a : Args)
            command += " '" + a + "'";
        command += " >'" + (Dir / "out").string() + "' 2>'" + (Dir / "err").string() + "'";
        TResult r;
        const int status = std::system(command.c_str());
        r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = ReadAll(Dir / "out");
        r.Err = ReadAll(Dir / "err");
        return r;
    }
    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const {
        const fs::path p = Dir / Name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        return p.string();
    }
    std::string WriteWav(const std::string& Name, const std::vector<int16_t>& Samples,
                         uint32_t Rate = 11025) {
        return Write(Name, WavImage(Samples, Rate));
    }

    fs::path Dir;
};

// RTTY keyed around Centre (Offset away from it), as a WAV file.
std::vector<int16_t> Rtty(const std::string& Text, double CentreHz, double OffsetHz) {
    Rttytest::TRttyCase c;
    c.Baud = 50;
    c.ShiftHz = 450;
    c.CentreHz = CentreHz;
    c.OffsetHz = OffsetHz;
    const TTuning t = Tuning(CentreHz, HzToToneUnits(450));
    return Rttytest::KeyedSamples(c, t.Low, t.High, TextToBaudot(Text));
}

const std::string Text = "RYRYRY CQ CQ DE DDK2 QUICK BROWN FOX 1234\r\n";

TEST_F(RxDecode, BaudInAnyDecimalFormAndBadArguments) {
    const std::string wav = WriteWav("rtty.wav", Rtty(Text, 1700, 0));
    const TResult plain = Run({"--mode", "rtty", "--baud", "50", wav});
    EXPECT_EQ(plain.Code, 0);
    EXPECT_NE(plain.Out.find("QUICK BROWN FOX"), std::string::npos) << plain.Out;
    for (const char* baud : {"50.0", "50.00", "5e1"}) {
        const TResult r = Run({"--mode", "rtty", "--baud", baud, wav});
        EXPECT_EQ(r.Code, 0) << baud << ": " << r.Err;
        EXPECT_EQ(r.Out, plain.Out) << baud;
    }
    EXPECT_EQ(Run({"--mode", "rtty", "--baud", "45.45", wav}).Code, 0);
    // Bad arguments: exit code 2 with a message.
    const std::vector<std::vector<std::string>> bad = {
        {"--mode", "rtty", "--baud", "51", wav},
        {"--mode", "rtty", "--shift", "451", wav},
        {"--mode", "rtty", "--afc-local", "52", wav},
        {"--mode", "rtty", "--afc-global", "3005", wav},
        {"--mode", "rtty", "--afc-local", "0", wav},
        {"--mode", "rtty", "--squelch", "100", wav},
        {"--mode", "same", "--centre", "1500", wav},
        {"--mode", "dsc-vhf", "--centre", "1500", wav},
        {"--mode", "fax2", wav},
        {"--bogus", wav},
        {},
    };
    for (const auto& args : bad) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << (args.empty() ? "" : args[0]) << " " << (args.size() > 3 ? args[3] : "");
        EXPECT_FALSE(r.Err.empty());
    }
}

// A file given without a mode: refused with exit code 2 and a message that asks for one, nothing on
// standard output (before, the tool decoded nothing, printed nothing and exited 0, as for a file
// without a signal). --spectrum alone needs no mode.
TEST_F(RxDecode, AModeIsNeeded) {
    const std::string wav = WriteWav("rtty.wav", Rtty(Text, 1700, 0));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {wav}, {"--centre", "1700", wav}, {"--afc", "--squelch", "10", wav}}) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << args.size() << " arguments";
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("rxdecode: no mode: say what to decode with --mode MODE"), std::string::npos)
            << r.Err;
    }
    const TResult spectrum = Run({"--spectrum", wav});
    EXPECT_EQ(spectrum.Code, 0) << spectrum.Err;
    EXPECT_EQ(spectrum.Out.rfind("block 0: peak bin ", 0), 0u) << spectrum.Out.substr(0, 200);
}

// A mode is taken in any case and as the status bar writes it ("RTTY", "DSC HF"): each spelling
// decodes as the tool's own name does, --centre tuning the modes that can be tuned (before, "RTTY"
// with --centre was refused as a mode with fixed tones, and without it as an unknown mode).
TEST_F(RxDecode, ModeNamesInAnyCase) {
    const std::string wav = WriteWav("rtty.wav", Rtty(Text, 2000, 0));
    const struct {
        const char* Mode;
        std::vector<const char*> Spellings;
        bool Tunable;
    } modes[] = {
        {"rtty", {"RTTY", "Rtty", "rTtY"}, true},
        {"navtex", {"NAVTEX", "Navtex"}, true},
        {"pactor", {"PACTOR", "Pactor"}, true},
        {"fax", {"FAX", "Fax"}, true},
        {"dsc-hf", {"DSC HF", "DSC-HF", "dsc_hf", "Dsc Hf"}, true},
        {"dsc-vhf", {"DSC VHF", "DSC-VHF", "dsc_vhf"}, false},
        {"same", {"SAME", "Same"}, false},
    };
    for (const auto& m : modes) {
        std::vector<std::string> args = {"--time", "261201-080000", wav};
        if (m.Tunable) args.insert(args.begin(), {"--centre", "2000"});
        args.insert(args.begin(), {"--mode", m.Mode});
        const TResult own = Run(args);
        EXPECT_EQ(own.Code, 0) << m.Mode << ": " << own.Err;
        for (const char* spelling : m.Spellings) {
            args[1] = spelling;
            const TResult r = Run(args);
            EXPECT_EQ(r.Code, 0) << spelling << ": " << r.Err;
            EXPECT_EQ(r.Err, own.Err) << spelling;
            EXPECT_EQ(r.Out, own.Out) << spelling;
        }
    }
    // The status bar's "RTTY" with --centre decodes the signal keyed about that centre.
    const TResult r = Run({"--mode", "RTTY", "--centre", "2000", wav});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("QUICK BROWN FOX 1234"), std::string::npos) << r.Out;
}

// A mode the tool does not know is named as unknown, whatever other arguments come with it and in
// whichever order: their checks depend on the mode, so a --centre, a fax shift or a bad value of
// another option is not what is reported (before, "--centre does not apply to mode "foo" (fixed
// tones)").
TEST_F(RxDecode, AnUnknownModeIsNamedFirst) {
    const std::string wav = WriteWav("rtty.wav", Rtty(Text, 1700, 0));
    const std::vector<std::vector<std::string>> others = {
        {"--centre", "2000"},
        {"--centre", "1500", "--shift", "800"},
        {"--shift", "300"},
        {"--baud", "51"},
        {"--centre", "5000"},
        {"--bogus"},
        {},
    };
    for (const char* mode : {"foo", "RTY", "dschf", "dsc hf vhf", "fax2", "", " rtty", "rtty\r"}) {
        for (const auto& other : others) {
            for (const bool modeFirst : {true, false}) {
                std::vector<std::string> args = other;
                args.insert(modeFirst ? args.begin() : args.end(), {"--mode", mode});
                args.push_back(wav);
                const TResult r = Run(args);
                const std::string what = std::string("\"") + mode + "\" " + (other.empty() ? "" : other[0]);
                EXPECT_EQ(r.Code, 2) << what;
                EXPECT_EQ(r.Out, "") << what;
                // One message, then the usage.
                EXPECT_EQ(r.Err.substr(0, r.Err.find("usage: ")),
                          std::string("rxdecode: unknown mode \"") + mode +
                              "\" (rtty, navtex, pactor, dsc-hf, dsc-vhf, same, fax)\n")
                    << what;
            }
        }
    }
    // A later --mode replaces an unknown one, as it replaces any other.
    EXPECT_EQ(Run({"--mode", "foo", "--mode", "RTTY", wav}).Code, 0);
}

// The shell words before scripts/run that stand in for its set-up and build: cmake and dpkg-query are
// programs on the path that print as the real ones do, and the build folder holds this build's
// rxdecode and, for the program, a script that prints what it was given.
std::string StandInBuild(const fs::path& Dir) {
    const fs::path bin = Dir / "bin", build = Dir / "build";
    fs::create_directories(bin);
    fs::create_directories(build / "tools" / "rxdecode");
    fs::create_directories(build / "receiver" / "app");
    auto script = [&](const fs::path& Path, const std::string& Body) {
        std::ofstream(Path) << "#!/bin/sh\n" << Body;
        fs::permissions(Path, fs::perms::owner_all);
    };
    script(bin / "cmake", "echo '[1/2] Building CXX object tools/rxdecode/rxdecode.cpp.o'\n"
                          "echo 'ninja: no work to do.'\necho 'cmake warning' >&2\n");
    script(bin / "dpkg-query", "printf 'install ok installed'\n");
    script(build / "receiver" / "app" / "kelvor",
           "echo \"wave file: $KELVOR_WAVEIN_FILE, loop: $KELVOR_WAVEIN_LOOP, arguments: $*\"\n");
    std::ofstream(build / "CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=Release\n";
    fs::create_symlink(KELVOR_RXDECODE, build / "tools" / "rxdecode" / "rxdecode");
    return "PATH='" + bin.string() + "':\"$PATH\" KELVOR_RUN_BUILD_DIR='" + build.string() + "' ";
}

// scripts/run --decode: standard output carries the decoded text alone. The set-up's and the build's
// lines ("ninja: no work to do.", compile lines) go to standard error, where they came first on
// standard output before. The build here is stood in for.
TEST_F(RxDecode, RunScriptDecodeWritesOnlyTheTextOnStandardOutput) {
    const std::string prefix = StandInBuild(Dir);
    const std::string wav = WriteWav("rtty.wav", Rtty(Text, 1700, 0));
    const TResult direct = Run({"--mode", "rtty", wav});
    ASSERT_NE(direct.Out.find("QUICK BROWN FOX"), std::string::npos) << direct.Out;
    const TResult run = Run({"--decode", "--mode", "rtty", wav}, prefix, KELVOR_SOURCE_DIR "/scripts/run");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, direct.Out);
    EXPECT_NE(
        run.Err.find("[1/2] Building CXX object tools/rxdecode/rxdecode.cpp.o\nninja: no work to do.\n"),
        std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("cmake warning"), std::string::npos) << run.Err;
    // Errors of the tool still reach standard error, and its exit code the caller.
    const TResult bad = Run({"--decode", "--mode", "foo", wav}, prefix, KELVOR_SOURCE_DIR "/scripts/run");
    EXPECT_EQ(bad.Code, 2);
    EXPECT_EQ(bad.Out, "");
    EXPECT_NE(bad.Err.find("rxdecode: unknown mode \"foo\""), std::string::npos) << bad.Err;
}

// scripts/run finds the files named on its command line from the folder it was run from, though it
// sets up and builds in the checkout: the WAV file of --wav, and the WAV file and the --store folder of
// --decode. Before, it looked for them in the checkout: --wav fed the program a file that was not there
// ("No device driver is present") and --decode said "File Open Error". A --wav file that cannot be
// read is named before the build.
TEST_F(RxDecode, RunScriptFindsFilesFromTheFolderItIsRunFrom) {
    const std::string standIn = StandInBuild(Dir);
    const fs::path here = Dir / "recordings";
    fs::create_directories(here);
    WriteWav("recordings/rtty.wav", Rtty(Text, 1700, 0));
    const TResult direct = Run({"--mode", "rtty", (here / "rtty.wav").string()});
    ASSERT_NE(direct.Out.find("QUICK BROWN FOX"), std::string::npos) << direct.Out;
    const std::string prefix = "cd '" + here.string() + "' && " + standIn;
    const std::string script = KELVOR_SOURCE_DIR "/scripts/run";

    const TResult decode =
        Run({"--decode", "--mode", "rtty", "--store", "store", "rtty.wav"}, prefix, script);
    EXPECT_EQ(decode.Code, 0) << decode.Err;
    EXPECT_EQ(decode.Out, direct.Out);
    EXPECT_TRUE(fs::is_directory(here / "store" / "Raw_Logs"));

    const TResult wav = Run({"--wav", "rtty.wav", "/S", "44100"}, prefix, script);
    EXPECT_EQ(wav.Code, 0) << wav.Err;
    EXPECT_NE(wav.Out.find("wave file: " + fs::canonical(here / "rtty.wav").string() +
                           ", loop: 1, arguments: /S 44100\n"),
              std::string::npos)
        << wav.Out;

    const TResult missing = Run({"--wav", "missing.wav"}, prefix, script);
    EXPECT_EQ(missing.Code, 2);
    EXPECT_EQ(missing.Err,
              "scripts/run --wav: cannot read the file missing.wav (from " + here.string() + ")\n");
    EXPECT_EQ(missing.Out.find("Building"), std::string::npos) << missing.Out;
}

// --centre tunes DSC HF as it tunes RTTY, NAVTEX and PACTOR: a call 200 Hz below the default
// centre decodes only with it.
TEST_F(RxDecode, CentreTunesDscHf) {
    using namespace Dsctest;
    const TCall call = {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq};
    TDscMode mode = DscHf;
    mode.OneHz = 1500 - 85;
    mode.ZeroHz = 1500 + 85;
    const std::string wav = WriteWav("dsc.wav", Keyed(mode, CallSlots(call)));
    const TResult off = Run({"--mode", "dsc-hf", wav});
    const TResult on = Run({"--mode", "dsc-hf", "--centre", "1500", wav});
    EXPECT_EQ(off.Code, 0);
    EXPECT_EQ(on.Code, 0);
    // The pane shows the call's symbols and the verdict on its error check; the report goes to the
    // message store.
    EXPECT_EQ(off.Out.find(">> ECC OK"), std::string::npos) << off.Out;
    EXPECT_NE(on.Out.find(" 116r 116"), std::string::npos) << on.Out;
    EXPECT_NE(on.Out.find(">> ECC OK"), std::string::npos) << on.Out;
    // The same call found from the default centre by --afc.
    const TResult afc = Run({"--mode", "dsc-hf", "--afc", wav});
    EXPECT_NE(afc.Out.find(">> ECC OK"), std::string::npos) << afc.Out;
}

// The automatic frequency control from the command line: a signal 150 Hz off decodes with --afc,
// not without it, nor with a global deviation too small to reach it; the squelch at its highest
// threshold shuts the decoder (and the control) on a weak signal.
TEST_F(RxDecode, AfcAndSquelchOptions) {
    const std::string wav = WriteWav("off.wav", Rtty(Text + Text + Text, 1700, 150));
    const TResult without = Run({"--mode", "rtty", wav});
    const TResult with = Run({"--mode", "rtty", "--afc", wav});
    const TResult narrow = Run({"--mode", "rtty", "--afc", "--afc-global", "50", wav});
    const TResult local = Run({"--mode", "rtty", "--afc", "--afc-local", "25", "--afc-global", "200", wav});
    for (const TResult* r : {&without, &with, &narrow, &local})
        EXPECT_EQ(r->Code, 0) << r->Err;
    EXPECT_EQ(without.Out.find("QUICK BROWN FOX"), std::string::npos) << without.Out;
    EXPECT_NE(with.Out.find("QUICK BROWN FOX 1234\r\nRYRYRY CQ CQ DE DDK2 QUICK BROWN FOX 1234"),
              std::string::npos)
        << with.Out;
    EXPECT_EQ(narrow.Out.find("QUICK BROWN FOX"), std::string::npos) << narrow.Out;
    EXPECT_NE(local.Out.find("QUICK BROWN FOX 1234\r\n"), std::string::npos) << local.Out;
    const TResult squelched = Run({"--mode", "rtty", "--squelch", "1", wav});
    EXPECT_EQ(squelched.Code, 0);
    EXPECT_EQ(squelched.Out.find("QUICK"), std::string::npos);
}

// Exit codes: a file that cannot be read is 1 with the program's message and the reason; a decoding
// that reports a file error (here the message store cannot be made) still ran: 0, the message on
// standard error.
TEST_F(RxDecode, ExitCodesAndMessages) {
    const TResult missing = Run({"--mode", "rtty", (Dir / "missing.wav").string()});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_NE(missing.Err.find("File Open Error!"), std::string::npos) << missing.Err;
    const TResult zeros = Run({"--mode", "rtty", Write("zeros.wav", std::vector<uint8_t>(100000, 0))});
    EXPECT_EQ(zeros.Code, 1);
    EXPECT_NE(zeros.Err.find("File Open Error! (not a RIFF WAVE file)"), std::string::npos) << zeros.Err;
    for (uint32_t rate : {1u, 4000000000u, 0xFFFFFFFFu}) {
        const TResult r =
            Run({"--mode", "rtty", WriteWav("rate.wav", std::vector<int16_t>(20000, 100), rate)});
        EXPECT_EQ(r.Code, 1) << rate;
        EXPECT_NE(r.Err.find("Unsupported audio format!"), std::string::npos) << rate << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << rate;
    }
    // A message framed while "Messages" is a plain file: reported, and the decoding still counts.
    const std::string wav = WriteWav("msg.wav", Rtty("ZCZC AB12\r\nTEXT\r\nNNNN\r\n", 1700, 0));
    fs::create_directories(Dir / "store");
    std::ofstream(Dir / "store" / "Messages") << "a plain file";
    const TResult r = Run({"--mode", "rtty", "--store", (Dir / "store").string(), wav});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Err.find("Error: Can not create directory!\n" + (Dir / "store" / "Messages").string() +
                         ": Not a directory"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Out.find("ZCZC AB12"), std::string::npos) << r.Out;
}

// Fax: two broadcasts of the chart, the second with its carrier 100 Hz lower and received with
// --centre; each picture lands in Messages with the receiver's name, and the state texts go to
// standard output. A picture cut off by the end of the file is kept too. Bad fax shifts are refused.
TEST_F(RxDecode, FaxSavesEachPicture) {
    Faxsignal::TFaxTransmission tx;
    tx.PhasingSeconds = 8;
    const Faxsignal::TPicture chart = Faxsignal::TestChart(1810, 30);
    std::vector<int16_t> s = Faxsignal::Transmit(tx, chart);
    const std::string wav = WriteWav("fax.wav", s);
    const TResult r =
        Run({"--mode", "fax", "--store", (Dir / "store").string(), "--time", "261201-080000", wav});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("LPM speed detected ...\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("FAX receiving stopped by stop tone\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("saved Messages/261201-080001.PNG\n"), std::string::npos) << r.Out;
    Faxsignal::TPicture got;
    ASSERT_TRUE(Faxsignal::ReadPng((Dir / "store" / "Messages" / "261201-080001.PNG").string(), got));
    EXPECT_EQ(got.Width, 1810);
    EXPECT_GT(Faxsignal::Correlation(chart, got, Faxsignal::BestRowOffset(chart, got, 3)), 0.9);

    // Lower carrier, and no stop tone: kept when the file ends.
    tx.OffsetHz = -100;
    tx.StopToneSeconds = 0;
    const std::string low = WriteWav("low.wav", Faxsignal::Transmit(tx, chart));
    const TResult l = Run({"--mode", "fax", "--centre", "1800", "--store", (Dir / "store").string(), "--time",
                           "261201-090000", low});
    EXPECT_EQ(l.Code, 0) << l.Err;
    EXPECT_EQ(l.Out.find("FAX receiving stopped"), std::string::npos) << l.Out;
    ASSERT_TRUE(Faxsignal::ReadPng((Dir / "store" / "Messages" / "261201-090001.PNG").string(), got));
    EXPECT_GT(Faxsignal::Correlation(chart, got, Faxsignal::BestRowOffset(chart, got, 3)), 0.9);

    // Four charts decoded within a second or two of the clock: four pictures, none overwritten.
    std::vector<int16_t> four;
    for (int i = 0; i < 4; ++i)
        four.insert(four.end(), s.begin(), s.end());
    const fs::path store4 = Dir / "store4";
    const TResult f = Run({"--mode", "fax", "--store", store4.string(), WriteWav("four.wav", four)});
    EXPECT_EQ(f.Code, 0) << f.Err;
    size_t saved = 0;
    for (size_t at = 0; (at = f.Out.find("saved Messages/", at)) != std::string::npos; ++at)
        ++saved;
    EXPECT_EQ(saved, 4u) << f.Out;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(store4 / "Messages"))
        files += e.path().extension() == ".PNG";
    EXPECT_EQ(files, 4u);

    for (const char* shift : {"450", "170"})
        EXPECT_EQ(Run({"--mode", "fax", "--shift", shift, wav}).Code, 2) << shift;
    EXPECT_EQ(Run({"--mode", "rtty", "--shift", "800", wav}).Code, 2);
    EXPECT_EQ(Run({"--mode", "fax", "--shift", "300", wav}).Code, 0);
}

} // namespace
} // namespace rxdecode_test
