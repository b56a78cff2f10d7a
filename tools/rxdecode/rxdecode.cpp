// rxdecode: decodes a WAV file (or raw signed 16-bit little-endian mono with --rate) headless,
// through exactly the receiver's file road (the reader's rate reduction, the rate converter with
// the card correction, the block step) at full speed, and prints what it finds.
//
//   rxdecode [--spectrum] [--rate HZ] [--mode MODE] [--centre HZ] [--reverse] FILE
//            [--baud BAUD] [--shift HZ] [--charset SET] [--uos] [--store DIR] [--utc]
//            [--time YYMMDD-HHMMSS] [--afc] [--afc-local HZ] [--afc-global HZ] [--squelch LEVEL]
//
// --spectrum prints one line per block: the block number, the peak bin of the smoothed spectrum
// (bins 55..557), its frequency and its level.
// --mode sets the chain up as the receiver's mode switch does and decodes: navtex, pactor, dsc-hf,
// dsc-vhf, same, fax (rtty below), in any case and with a space or an underscore for the hyphen, so
// that the names the status bar shows ("RTTY", "DSC HF") work; without it (and without --spectrum)
// the tool refuses to run, and an unknown mode is reported as such before any other argument.
// --centre tunes the modes that can be tuned (rtty, navtex, pactor, dsc-hf, fax) to a centre other
// than the receiver's default 1700 Hz (fax: 1900 Hz); dsc-vhf and same have fixed tones and refuse
// it. --reverse sets the Normal/Reverse switch to Reverse.
// --mode fax receives weather fax with automatic start and stop as the fax window does, with --shift
// 300, 800 or 1000 Hz (default 800): each picture is saved as "Messages/YYMMDD-hhmmss.PNG" when its
// stop tone (or a new start tone, or the longest picture) ends it, and a picture still being
// received when the file ends is saved as the fax window's Save button would. Standard output gets
// the fax window's state texts, one a line, and "saved NAME" for each picture.
// --mode rtty decodes RTTY at --baud (45 or 45.45, 50, 75 or 100, in any decimal form; default 50)
// with --shift (85, 170, 450, 850 or 1000 Hz; default 450) around --centre (default 1700 Hz); the
// Baudot codes become text in --charset (0 English, 1 Russian, 2 Swedish, 3 English/Russian;
// default 0), with --uos a space or line feed returning to letters.
// --afc puts the A&FC button down (automatic frequency control; off without it), with the local
// and global deviations of --afc-local (default 50 Hz) and --afc-global (default 300 Hz), each 5 to
// 3000 Hz in steps of 5 as the receiver's up-downs take them. --squelch switches the squelch on at
// the threshold LEVEL (1 to 99, as the receiver's squelch control).
//
// The decoded text takes the receiver's character path: standard output gets exactly what the
// receive pane would show (line ends as CR LF), and the message framer and the message store run as
// in the program. --store DIR is the working folder in which the day's raw log (Raw_Logs) and the
// message files (Messages) are written; without it they go to a temporary folder that is removed
// at the end. --utc names files and stamps by UTC instead of local time. --time starts the clock at
// the given time (for both UTC and local time) and lets it run with the decoded audio, so that
// file names do not depend on when the tool runs. Errors the program would show in message boxes
// go to standard error; they are part of the decoding, which still counts as done.
//
// Exit codes: 0 the file was decoded; 1 the input could not be read (no file, not a WAV file, a
// format or rate the receiver does not decode) or the working folder could not be used; 2 bad
// arguments, or neither --mode nor --spectrum.
#include "receiver/app/rxfaxhost.h"
#include "receiver/app/rxreceiver.h"
#include "receiver/app/rxsettings.h"
#include "receiver/audio/rxchain.h"
#include "receiver/audio/wavwrite.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct TOptions {
    std::string File;
    bool Spectrum = false;
    // Raw input: the sample rate of the signed 16-bit mono samples; 0 for a WAV file.
    double RawRate = 0;
    // The decoding mode; empty for none.
    std::string Mode;
    // The tuning centre of the modes that can be tuned, in Hz; 0 for the receiver's default.
    double CentreHz = 0;
    bool Reverse = false;
    // RTTY: speed (45 for 45.45 Bd) and shift.
    int32_t Baud = 50;
    int32_t ShiftHz = 450;
    bool ShiftGiven = false;
    // Baudot conversion: character set and unshift on space.
    int32_t Charset = 0;
    bool UnshiftOnSpace = false;
    // The working folder of Raw_Logs and Messages; empty for a temporary one.
    std::string Store;
    bool Utc = false;
    // The clock's start, when given.
    bool TimeSet = false;
    SYSTEMTIME Time;
    // A&FC down, and its deviations in Hz.
    bool Afc = false;
    int32_t AfcLocalHz = 50;
    int32_t AfcGlobalHz = 300;
    // The squelch threshold (1..99); 0 leaves the squelch off.
    int32_t Squelch = 0;
};

// A whole number in From..To that is a multiple of Step, written as a decimal number (a fraction of
// zero, such as "50.0", is allowed); false otherwise.
bool ParseWhole(const char* Text, int32_t From, int32_t To, int32_t Step, int32_t& Value) {
    char* end = nullptr;
    const double v = std::strtod(Text, &end);
    if (end == Text || *end != 0 || !(v >= From && v <= To) || v != std::floor(v)) return false;
    Value = int32_t(v);
    return Value % Step == 0;
}

// The RTTY speed: 45 (also as 45.45), 50, 75 or 100 in any decimal form; 0 for anything else.
int32_t ParseBaud(const char* Text) {
    char* end = nullptr;
    const double v = std::strtod(Text, &end);
    if (end == Text || *end != 0) return 0;
    if (v == 45 || std::fabs(v - 45.45) < 0.005) return 45;
    for (int32_t baud : {50, 75, 100})
        if (v == baud) return baud;
    return 0;
}

// The modes the tool decodes, in the names it prints.
constexpr const char* ModeNames[] = {"rtty", "navtex", "pactor", "dsc-hf", "dsc-vhf", "same", "fax"};

// A mode as written on the command line in any case, with a space or an underscore for the hyphen
// (the status bar writes "RTTY" and "DSC HF"), as the tool names it; empty when it names no mode.
std::string KnownMode(const std::string& Text) {
    std::string mode = Text;
    for (char& c : mode)
        c = c == ' ' || c == '_' ? '-' : char(std::tolower(uint8_t(c)));
    for (const char* name : ModeNames)
        if (mode == name) return mode;
    return {};
}

// YYMMDD-HHMMSS (year 2000 + YY) as a valid date and time.
bool ParseTime(const std::string& Text, SYSTEMTIME& t) {
    if (Text.size() != 13 || Text[6] != '-') return false;
    int32_t v[6];
    for (int32_t k = 0; k < 6; ++k) {
        const size_t at = size_t(k * 2 + (k >= 3 ? 1 : 0));
        if (!std::isdigit(uint8_t(Text[at])) || !std::isdigit(uint8_t(Text[at + 1]))) return false;
        v[k] = (Text[at] - '0') * 10 + (Text[at + 1] - '0');
    }
    TDateTime date, time;
    if (!Sysutils::TryEncodeDate(uint16_t(2000 + v[0]), uint16_t(v[1]), uint16_t(v[2]), date) ||
        !Sysutils::TryEncodeTime(uint16_t(v[3]), uint16_t(v[4]), uint16_t(v[5]), 0, time))
        return false;
    Sysutils::DateTimeToSystemTime(date + time, t);
    return true;
}

void Usage(FILE* Out = stderr) {
    std::fprintf(Out,
                 "usage: rxdecode [--spectrum] [--rate HZ] [--mode MODE] [--centre HZ] [--reverse] FILE\n"
                 "  --spectrum  print the spectrum peak of each block\n"
                 "  --rate HZ   FILE holds raw signed 16-bit little-endian mono samples at HZ\n"
                 "  --mode MODE decode: rtty, navtex, pactor, dsc-hf, dsc-vhf, same, fax (any case)\n"
                 "  --centre HZ tuning centre of rtty, navtex, pactor, dsc-hf (default 1700) and fax (1900)\n"
                 "  --reverse   reverse the tones (Normal/Reverse switch)\n"
                 "              rtty: --baud 45|50|75|100 (50), --shift 85|170|450|850|1000 (450),\n"
                 "              --charset 0-3 (0 English, 1 Russian, 2 Swedish, 3 English/Russian),\n"
                 "              --uos (unshift on space)\n"
                 "              fax: --shift 300|800|1000 (800)\n"
                 "  --store DIR working folder for Raw_Logs and Messages (default: a temporary one)\n"
                 "  --utc       file names and stamps in UTC\n"
                 "  --time YYMMDD-HHMMSS  start the clock there; it runs with the audio\n"
                 "  --afc       automatic frequency control on (A&FC down)\n"
                 "  --afc-local HZ, --afc-global HZ  its deviations, 5-3000 in steps of 5 (50, 300)\n"
                 "  --squelch LEVEL  squelch on at the threshold LEVEL (1-99)\n"
                 "exit codes: 0 decoded, 1 input not readable, 2 bad arguments or no mode\n");
}

// Reads the arguments into o. A bad argument is reported on standard error and makes the result
// false; an unknown mode is the one reported when there are others, since what the other options may
// be depends on the mode (--centre of a mode with fixed tones, a fax shift).
bool ParseOptions(int argc, char** argv, TOptions& o) {
    std::string problem, unknownMode;
    bool ok = true, modeUnknown = false;
    // Keeps the first problem and reads on.
    auto bad = [&](const char* What, const std::string& Value, const char* Hint = "") {
        if (ok) problem = std::string(What) + " \"" + Value + "\"" + Hint;
        ok = false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--spectrum") {
            o.Spectrum = true;
        } else if (a == "--rate" && i + 1 < argc) {
            char* end = nullptr;
            o.RawRate = std::strtod(argv[++i], &end);
            if (!end || *end != 0 || !(o.RawRate > 0) || o.RawRate > 1e6) bad("bad rate", argv[i]);
        } else if (a == "--mode" && i + 1 < argc) {
            o.Mode = KnownMode(argv[++i]);
            modeUnknown = o.Mode.empty();
            unknownMode = argv[i];
        } else if (a == "--centre" && i + 1 < argc) {
            char* end = nullptr;
            o.CentreHz = std::strtod(argv[++i], &end);
            if (!end || *end != 0 || !(o.CentreHz >= 300) || o.CentreHz > 3000) bad("bad centre", argv[i]);
        } else if (a == "--reverse") {
            o.Reverse = true;
        } else if (a == "--baud" && i + 1 < argc) {
            o.Baud = ParseBaud(argv[++i]);
            if (!o.Baud) bad("bad baud", argv[i], " (45, 50, 75 or 100)");
        } else if (a == "--shift" && i + 1 < argc) {
            int32_t hz = 0;
            o.ShiftHz = 0;
            if (ParseWhole(argv[++i], 85, 1000, 1, hz))
                for (int32_t known : {85, 170, 300, 450, 800, 850, 1000})
                    if (hz == known) o.ShiftHz = hz;
            if (!o.ShiftHz) bad("bad shift", argv[i], " (85, 170, 450, 850 or 1000; fax 300, 800, 1000)");
            o.ShiftGiven = true;
        } else if (a == "--afc") {
            o.Afc = true;
        } else if ((a == "--afc-local" || a == "--afc-global") && i + 1 < argc) {
            int32_t& hz = a == "--afc-local" ? o.AfcLocalHz : o.AfcGlobalHz;
            if (!ParseWhole(argv[++i], 5, 3000, 5, hz))
                bad("bad deviation", argv[i], " (5 to 3000 Hz in steps of 5)");
        } else if (a == "--squelch" && i + 1 < argc) {
            if (!ParseWhole(argv[++i], 1, 99, 1, o.Squelch))
                bad("bad squelch threshold", argv[i], " (1 to 99)");
        } else if (a == "--charset" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v.size() != 1 || v[0] < '0' || v[0] > '3')
                bad("bad character set", v, " (0 to 3)");
            else
                o.Charset = v[0] - '0';
        } else if (a == "--uos") {
            o.UnshiftOnSpace = true;
        } else if (a == "--store" && i + 1 < argc) {
            o.Store = argv[++i];
        } else if (a == "--utc") {
            o.Utc = true;
        } else if (a == "--time" && i + 1 < argc) {
            if (ParseTime(argv[++i], o.Time))
                o.TimeSet = true;
            else
                bad("bad time", argv[i], " (YYMMDD-HHMMSS)");
        } else if (a.size() > 1 && a[0] == '-') {
            bad("unknown option", a);
        } else if (o.File.empty()) {
            o.File = a;
        } else {
            ok = false;
        }
    }
    if (modeUnknown) {
        std::fprintf(stderr,
                     "rxdecode: unknown mode \"%s\" (rtty, navtex, pactor, dsc-hf, dsc-vhf, same, fax)\n",
                     unknownMode.c_str());
        return false;
    }
    if (!problem.empty()) std::fprintf(stderr, "rxdecode: %s\n", problem.c_str());
    return ok && !o.File.empty();
}

// The receive pane: standard output. The text is kept as well, for a manual start's line head.
class TConsolePane : public TRxPane {
public:
    void AppendText(const AnsiString& P) override {
        std::fwrite(P.data(), 1, P.size(), stdout);
        FText += P;
    }
    void Clear() override { FText.clear(); }
    int32_t GetCharCount() override { return int32_t(FText.size()); }
    AnsiString GetText() override { return FText; }

private:
    AnsiString FText;
};

// Message boxes go to standard error; the status bar and the Start/Stop button are not shown.
class TConsoleView : public TRxView {
public:
    void ShowMessage(const AnsiString& Text, const AnsiString& Caption) override {
        std::fprintf(stderr, "rxdecode: %s: %s\n", Caption.c_str(), Text.c_str());
    }
    void SetStatusText(int32_t, const AnsiString&) override {}
    void SetStartStopButton(const AnsiString&, bool) override {}
};

// The working folder for the whole run; a temporary one is removed at the end.
class TWorkingFolder {
public:
    explicit TWorkingFolder(const std::string& Store) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (Store.empty()) {
            FTemporary = fs::temp_directory_path(ec) / ("rxdecode-" + std::to_string(::getpid()));
            fs::create_directories(FTemporary, ec);
            ec.clear();
            fs::current_path(FTemporary, ec);
        } else {
            fs::create_directories(Store, ec);
            ec.clear();
            fs::current_path(Store, ec);
        }
        Ok = !ec;
    }
    ~TWorkingFolder() {
        if (FTemporary.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(FTemporary.parent_path(), ec);
        std::filesystem::remove_all(FTemporary, ec);
    }
    bool Ok = false;

private:
    std::filesystem::path FTemporary;
};

// Raw samples wrapped in a WAV image, so that they take the same road as a file.
std::vector<uint8_t> RawAsWav(const std::string& path, double rate, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    // The samples are read straight behind room for the header, which is filled in once their
    // size is known.
    std::vector<uint8_t> wav(Wavwrite::HeaderSize);
    wav.insert(wav.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    uint64_t data = (wav.size() - Wavwrite::HeaderSize) & ~uint64_t(1);
    const uint64_t maxData = 0xFFFFFFFFu - 36;
    if (data > maxData) data = maxData & ~uint64_t(1);
    wav.resize(Wavwrite::HeaderSize + size_t(data));
    const auto header = Wavwrite::PcmHeader(1, 16, uint32_t(rate + 0.5), uint32_t(data));
    std::copy(header.begin(), header.end(), wav.begin());
    return wav;
}

void PrintSpectrumPeak(const TRxChain& chain, int64_t block) {
    int32_t best = TRxChain::FirstBin;
    for (int32_t b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b)
        if (chain.FastSpectrum[b] > chain.FastSpectrum[best]) best = b;
    std::printf("block %lld: peak bin %d %.2f Hz level %.6f\n", static_cast<long long>(block), best,
                best * TRxChain::WorkRate / TRxChain::BlockSize, chain.FastSpectrum[best]);
}

// The centre in tone units: centreHz, or the receiver's default 5053 (1700 Hz) when it is 0.
int32_t CentreUnits(double centreHz) {
    return centreHz > 0 ? Rxsettings::ShiftToUnits(centreHz) : 5053;
}

// Whether a mode's tones can be tuned (the others are fixed).
bool Tunable(const std::string& mode) {
    return mode == "rtty" || mode == "navtex" || mode == "pactor" || mode == "dsc-hf" || mode == "fax";
}

// The fax window without a window: the state texts and the saved pictures go to standard output.
class TConsoleFax : public TRxFaxMemoryHost {
public:
    using TRxFaxMemoryHost::TRxFaxMemoryHost;
    void SetFaxStatus(int32_t Panel, const AnsiString& Text) override {
        TRxFaxMemoryHost::SetFaxStatus(Panel, Text);
        if (Panel == TFaxDecoder::StatePanel) std::printf("%s\n", Text.c_str());
    }
    bool SavePicture(const AnsiString& Name, bool Replace) override {
        if (!TRxFaxMemoryHost::SavePicture(Name, Replace)) return false;
        std::printf("saved %s\n", Sysutils::NativePath(Name).c_str());
        return true;
    }
};

// Sets the chain up for a mode as the receiver's mode, speed and shift switches do: tuning (which
// also sets the AFC references), speed and decoder. The SAME message timing follows the audio
// (Blocks so far), since a file decodes far faster than it plays. False for an unknown mode.
bool SetupMode(TRxChain& chain, const TOptions& o, const int64_t& Blocks) {
    const std::string& mode = o.Mode;
    if (mode.empty()) return true;
    if (mode == "rtty") {
        chain.CurrentMode = rmRtty;
        chain.TuneCentre(CentreUnits(o.CentreHz), o.ShiftHz);
        chain.RttyBaud = o.Baud;
        TRttyDecoder& d = chain.RttyDecoder;
        d.Start();
        d.SetBits(5);
        d.SetBaud(o.Baud);
    } else if (mode == "navtex") {
        chain.CurrentMode = rmNavtex;
        chain.TuneCentre(CentreUnits(o.CentreHz), 170);
        chain.NavtexDecoder.Start();
        chain.NavtexDecoder.SetBaud(100);
    } else if (mode == "pactor") {
        chain.CurrentMode = rmPactor;
        chain.TuneCentre(CentreUnits(o.CentreHz), 200);
        for (TPactorFecDecoder* d : {&chain.Pactor100Decoder, &chain.Pactor200Decoder}) {
            d->Start();
            d->SetBaud(d == &chain.Pactor100Decoder ? 100 : 200);
        }
    } else if (mode == "dsc-hf" || mode == "dsc-vhf") {
        // HF: 170 Hz shift about the DSC HF centre; VHF: 800 Hz about 1700 Hz, fixed.
        const bool hf = mode == "dsc-hf";
        chain.CurrentMode = hf ? rmDscHf : rmDscVhf;
        chain.TuneCentre(hf ? CentreUnits(o.CentreHz) : 5053, hf ? 170 : 800);
        chain.DscDecoder.Start();
        chain.DscDecoder.SetBaud(hf ? 100 : 1200);
    } else if (mode == "fax") {
        // As the mode switch: the fax centre and shift, the carrier between the tones.
        chain.CurrentMode = rmFax;
        chain.TuneCentre(o.CentreHz > 0 ? CentreUnits(o.CentreHz) : 5647, o.ShiftHz);
        chain.FaxDecoder.SetCarrier((chain.LowTone + chain.HighTone) / 2);
        chain.FaxDecoder.Start();
        return true;
    } else if (mode == "same") {
        chain.CurrentMode = rmSame;
        chain.SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
        chain.SameDecoder.Start();
        chain.SameDecoder.SetTickSource([&Blocks] {
            return uint32_t(Blocks * TRxChain::BlockSize * 1000 / int64_t(TRxChain::WorkRate));
        });
        return true;
    } else {
        return false;
    }
    chain.RetuneDecoders();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    // Without a mode nothing is decoded, and a run that prints nothing and reports success reads as a
    // file without a signal. The window's start mode is one of its settings, which the tool does not
    // read, so it names none for itself.
    if (options.Mode.empty() && !options.Spectrum) {
        std::fprintf(stderr, "rxdecode: no mode: say what to decode with --mode MODE (rtty, navtex, pactor, "
                             "dsc-hf, dsc-vhf, same, fax), or give --spectrum\n");
        return 2;
    }
    // Names given relative to where the tool was started, before the working folder changes.
    options.File = std::filesystem::absolute(options.File).string();
    if (options.TimeSet) Windows::SetClockOverride(Windows::TClockOverride{options.Time, 0});
    const TDateTime clockStart = options.TimeSet ? Sysutils::SystemTimeToDateTime(options.Time) : 0;

    auto chain = std::make_unique<TRxChain>();
    TRxReceiver receiver(*chain);
    TConsolePane pane;
    TConsoleView view;
    receiver.SetPane(&pane);
    receiver.SetView(&view);
    receiver.UseUTC = options.Utc ? 1 : 0;
    chain->SetHost(&receiver);
    int64_t blocks = 0;
    chain->SetOnBlock([&](const int16_t*, int32_t) {
        if (options.Spectrum) PrintSpectrumPeak(*chain, blocks);
        ++blocks;
        if (options.TimeSet) {
            // The clock runs with the audio decoded so far.
            SYSTEMTIME now;
            Sysutils::DateTimeToSystemTime(
                clockStart + double(blocks) * TRxChain::BlockSize / TRxChain::WorkRate / SecsPerDay, now);
            Windows::SetClockOverride(Windows::TClockOverride{now, 0});
        }
    });
    chain->ReverseTones = options.Reverse ? 1 : 0;
    receiver.Baudot.CharacterSet = options.Charset;
    receiver.Baudot.UnshiftOnSpace = options.UnshiftOnSpace ? 1 : 0;
    if (options.CentreHz > 0 && !options.Mode.empty() && !Tunable(options.Mode)) {
        std::fprintf(stderr, "rxdecode: --centre does not apply to mode \"%s\" (fixed tones)\n",
                     options.Mode.c_str());
        return 2;
    }
    // The fax window stands in memory; its shift is the receiver's "FaxShift".
    TConsoleFax faxHost(receiver);
    if (options.Mode == "fax") {
        if (!options.ShiftGiven) options.ShiftHz = 800;
        if (options.ShiftHz != 300 && options.ShiftHz != 800 && options.ShiftHz != 1000) {
            std::fprintf(stderr, "rxdecode: bad fax shift %d (300, 800 or 1000)\n", options.ShiftHz);
            return 2;
        }
        receiver.FaxShift = options.ShiftHz;
        chain->FaxDecoder.SetHost(&faxHost);
    } else if (options.ShiftHz == 300 || options.ShiftHz == 800) {
        std::fprintf(stderr, "rxdecode: shift %d is a fax shift\n", options.ShiftHz);
        return 2;
    }
    if (!SetupMode(*chain, options, blocks)) {
        std::fprintf(stderr, "rxdecode: unknown mode \"%s\"\n", options.Mode.c_str());
        return 2;
    }
    // The tool's A&FC is up unless asked for; the references are where the mode tuned.
    receiver.AfcOn = options.Afc ? 1 : 0;
    receiver.AfcDeviation = options.AfcLocalHz / 5;
    receiver.AFC_Limit = options.AfcGlobalHz;
    if (options.Squelch > 0) {
        chain->IsSquelch = 1;
        receiver.SquelchThreshold = options.Squelch;
        chain->SquelchLevel = Rxsettings::SquelchLevelOf(options.Squelch);
    }

    int32_t r;
    if (options.RawRate > 0) {
        bool ok = false;
        std::vector<uint8_t> wav = RawAsWav(options.File, options.RawRate, ok);
        r = ok ? chain->StartFileDecodingMemory(wav.data(), wav.size()) : int32_t(TRxChain::fdOpenError);
    } else {
        r = chain->StartFileDecoding(options.File);
    }
    if (r == TRxChain::fdOpenError) {
        std::fprintf(stderr, "rxdecode: %s: File Open Error! (%s)\n", options.File.c_str(),
                     chain->GetFileProblem().c_str());
        return 1;
    }
    if (r == TRxChain::fdUnsupported) {
        std::fprintf(stderr, "rxdecode: %s: Unsupported audio format! (%s)\n", options.File.c_str(),
                     chain->GetFileProblem().c_str());
        return 1;
    }

    TWorkingFolder folder(options.Store);
    if (!folder.Ok) {
        std::fprintf(stderr, "rxdecode: cannot use the folder \"%s\"\n", options.Store.c_str());
        return 1;
    }
    // As the first activation: the raw-log folder, today's log (the pane is not cleared), the
    // message time.
    receiver.MakeFolder(Rxstore::RawLogsFolder);
    const int32_t clearDaily = receiver.ClearRxDaily;
    receiver.ClearRxDaily = 0;
    receiver.CheckRawLogDay();
    receiver.ClearRxDaily = clearDaily;
    receiver.StampMessageTime();

    // As fast as the code allows: one step after the other without pacing.
    chain->FastDecoding = 1;
    while (chain->FileDataLeft())
        chain->DecodeFileStep();
    chain->FinishFileDecoding();
    // A picture still coming in when the file ends is kept, as the Save button would keep it.
    if (options.Mode == "fax" && chain->FaxDecoder.FaxState != TFaxDecoder::fsIdle) {
        chain->FaxDecoder.StopReceive();
        chain->FaxDecoder.SaveImage();
    }
    chain->FaxDecoder.SetHost(nullptr);
    receiver.CloseRawLog();
    std::fflush(stdout);
    return 0;
}
