// decodecheck: how much each decoder gets right, as a Markdown table. For every signal (RTTY 45, 50,
// 75 and 100 Bd, NAVTEX, PACTOR FEC 100 and 200 Bd, DSC HF and VHF, SAME, and weather fax at IOC 288
// and 576 by 60, 90 and 120 lines per minute), sent on the tuned centre and 150 Hz above and below
// it, with the automatic frequency control off and on, and at each SNR (in 2500 Hz; clean, 10, 3, 0,
// -3 and -6 dB by default), a short signal is built with the decoder tests' signal builders, written
// as a WAV file and decoded by rxdecode (the receiver's file road, as the program decodes a file). A
// measurement tool, not part of the program: the signals and the noise follow fixed seeds and
// rxdecode runs on a fixed clock, so every run prints the same table.
//
// What a cell shows:
//   RTTY, NAVTEX, PACTOR  the share of the sent characters that came out right: 1 - (edit distance
//                         between the sent text and everything the receive pane shows) / (sent
//                         characters), at least 0; junk printed between or after messages counts.
//   DSC                   calls whose report (as the message file holds it) is that of the sent
//                         call, of 3; "+N" for N further reports (false or broken calls).
//   SAME                  header lines that start with the sent header, of 3, and in brackets how
//                         many of them end right after it (the line holds nothing else).
//   fax                   the correlation of the best received picture with the sent chart (rows
//                         aligned on the best offset), the picture's rows against the chart's, and
//                         "+N" for N further pictures saved (false starts, split pictures); "none"
//                         when no picture was saved.
//
//   decodecheck [--rxdecode PATH] [--jobs N] [--only NAME,...] [--snr LIST] [--offsets LIST]
//               [--afc off,on] [--rate HZ] [--seeds N] [--keep DIR]
//   decodecheck --join BEFORE.md AFTER.md
//
// --rxdecode   the decoder to run (default: rxdecode of the same build tree).
// --jobs       decodings at once, 1 to 3 (default 3).
// --only       the rows whose name starts with one of the names (rtty45, rtty50, rtty75, rtty100,
//              navtex, pactor100, pactor200, dsc-hf, dsc-vhf, same, fax288-60 ... fax576-120; "fax"
//              takes every fax row).
// --snr        the SNR columns, "clean" for no noise (default clean,10,3,0,-3,-6).
// --offsets    the signal's offsets from the tuning in Hz (default 0,150,-150).
// --afc        off, on or both (default off,on).
// --rate       the WAV files' sample rate: 11025 (default) or higher; the signals are built at 11025
//              and brought to the rate by band-limited interpolation.
// --seeds N    decodes each noisy cell with N noise seeds (default 1) and shows the mean share of
//              characters, the calls or headers of all, or the mean correlation and all rows.
// --keep DIR   keeps every cell's WAV file, rxdecode's output and stored files in DIR.
// --join       joins two tables printed by this tool into one whose cells read "before → after"
//              where they differ, and lists the cells that got worse.
#include "receiver/decoders/dscformat.h"
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/faxsignal.h"
#include "tests/receiver/decoders/navpac_support.h"
#include "tests/receiver/decoders/rtty_support.h"
#include "tests/receiver/decoders/same_support.h"
#include "tests/receiver/decoders/signalgen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double Clean = 1000.0;
// Peak amplitude of every signal: at -6 dB in 2500 Hz the noise stays well inside 16 bits.
constexpr double Amplitude = 3000.0;
// The receiver's default centre of the tunable FSK modes.
constexpr double CentreHz = 1700.0;
// Silence (noise only, when there is noise) before and after the synchronous modes' signals.
constexpr double LeadSeconds = 2.0;
constexpr double TailSeconds = 1.0;
// Rows of the fax chart.
constexpr int32_t ChartRows = 40;

enum TKind { kRtty, kNavtex, kPactor, kDscHf, kDscVhf, kSame, kFax };

struct TRow {
    std::string Name;
    std::string Label;
    TKind Kind;
    int32_t Baud = 0;
    int32_t ShiftHz = 0;
    int32_t Ioc = 0;
    int32_t Lpm = 0;
};

std::vector<TRow> AllRows() {
    std::vector<TRow> rows;
    // The usual shift of each speed: amateur 45 Bd at 170 Hz, the weather services' 50 Bd at 450 Hz.
    for (auto [baud, shift] : {std::pair{45, 170}, {50, 450}, {75, 170}, {100, 450}})
        rows.push_back({"rtty" + std::to_string(baud),
                        "RTTY " + std::string(baud == 45 ? "45.45" : std::to_string(baud)) + " Bd " +
                            std::to_string(shift) + " Hz",
                        kRtty, baud, shift});
    rows.push_back({"navtex", "NAVTEX", kNavtex, 100, 170});
    rows.push_back({"pactor100", "PACTOR 100 Bd", kPactor, 100, 200});
    rows.push_back({"pactor200", "PACTOR 200 Bd", kPactor, 200, 200});
    rows.push_back({"dsc-hf", "DSC HF", kDscHf, 100, 170});
    rows.push_back({"dsc-vhf", "DSC VHF", kDscVhf, 1200, 800});
    rows.push_back({"same", "SAME", kSame, 0, 0});
    for (int32_t ioc : {288, 576})
        for (int32_t lpm : {60, 90, 120}) {
            TRow r{"fax" + std::to_string(ioc) + "-" + std::to_string(lpm),
                   "fax IOC " + std::to_string(ioc) + " " + std::to_string(lpm) + " lpm", kFax};
            r.Ioc = ioc;
            r.Lpm = lpm;
            rows.push_back(r);
        }
    return rows;
}

struct TCell {
    const TRow* Row = nullptr;
    size_t RowIndex = 0;
    size_t Column = 0;
    double OffsetHz = 0;
    bool Afc = false;
    double SnrDb = Clean;
    // The noise's seed: the same for A&FC off and on and for every offset, so that they meet the
    // same noise.
    uint32_t Seed = 0;
};

// What one decoding got right.
struct TOutcome {
    bool Failed = false;
    // Text modes: the share of characters right.
    double Share = 0;
    // DSC: calls right of Of, and further reports; SAME: headers read of Of, and Exact of them
    // with nothing after the header; fax: further pictures.
    int32_t Right = 0;
    int32_t Of = 0;
    int32_t Extra = 0;
    int32_t Exact = 0;
    // Fax: whether a picture came, the correlation of the best one, and its rows.
    bool Picture = false;
    double Correlation = 0;
    int32_t Rows = 0;
};

// What a decoding is checked against.
struct TSent {
    std::vector<int16_t> Samples;
    std::string Text;
    std::vector<std::string> Reports;
    Faxsignal::TPicture Chart;
};

// ---- Signals ----

void AddNoise(std::vector<double>& x, const TCell& c) {
    if (c.SnrDb < Clean) Signalgen::AddNoise(x, c.SnrDb, Signalgen::TonePower(Amplitude), c.Seed);
}

std::vector<double> Framed(std::vector<double> Signal) {
    Signal.insert(Signal.begin(), size_t(LeadSeconds * Signalgen::WorkRate), 0.0);
    Signal.insert(Signal.end(), size_t(TailSeconds * Signalgen::WorkRate), 0.0);
    return Signal;
}

double Hz(int32_t Units) {
    return Signalgen::ToneUnitsToHz(Units);
}

TSent Rtty(const TCell& c) {
    Rttytest::TRttyCase k;
    k.Baud = c.Row->Baud;
    k.ShiftHz = c.Row->ShiftHz;
    k.CentreHz = CentreHz;
    k.OffsetHz = c.OffsetHz;
    k.SnrDb = c.SnrDb;
    k.Seed = c.Seed;
    k.Amplitude = Amplitude;
    const Signalgen::TTuning t = Signalgen::Tuning(CentreHz, Signalgen::HzToToneUnits(k.ShiftHz));
    TSent s;
    s.Text = Rttytest::TestText(200, uint32_t(c.RowIndex + 1));
    s.Samples = Rttytest::KeyedSamples(k, t.Low, t.High, Signalgen::TextToBaudot(s.Text));
    return s;
}

// Two messages sent back to back after phasing, a quiet spell, and a broadcast without a header.
TSent Navtex(const TCell& c) {
    using namespace Navpactest;
    const std::string first = "ZCZC KA45\r\nGALE WARNING NR 12 SEA AREA SOUTH, WIND NW 8.\r\nNNNN\r\n";
    const std::string second = "ZCZC FA01\r\nSECURITE 1234 NM WEST OF CAPE, GALE 8.\r\nNNNN\r\n";
    const std::string third = "NOW IS THE TIME FOR ALL GOOD MEN TO COME TO THE AID OF THEIR COUNTRY.\r\n";
    const Signalgen::TTuning t = Signalgen::Tuning(CentreHz, NavtexShiftUnits);
    const double lo = Hz(t.Low) + c.OffsetHz, hi = Hz(t.High) + c.OffsetHz;
    std::vector<double> x =
        WeightedFsk(SlotBits(NavtexSlots(NavtexMessages({first, second}, 16))), {}, 100.0, lo, hi, Amplitude);
    x.insert(x.end(), size_t(4 * Signalgen::WorkRate), 0.0);
    const std::vector<double> y =
        WeightedFsk(SlotBits(NavtexSlots(NavtexBroadcast(third, 16, 6))), {}, 100.0, lo, hi, Amplitude);
    x.insert(x.end(), y.begin(), y.end());
    x = Framed(std::move(x));
    AddNoise(x, c);
    return {Signalgen::ToSamples(x), first + second + third, {}, {}};
}

TSent Pactor(const TCell& c) {
    using namespace Navpactest;
    const int32_t baud = c.Row->Baud;
    std::string text = Rttytest::TestText(baud == 200 ? 200 : 160, uint32_t(c.RowIndex + 1));
    while (text.size() % size_t(PactorDataBytes(baud)))
        text += ' ';
    const Signalgen::TTuning t = Signalgen::Tuning(CentreHz, PactorShiftUnits);
    std::vector<double> x = WeightedFsk(PactorBits(baud, PactorStream(baud, text, 2)), {}, baud,
                                        Hz(t.Low) + c.OffsetHz, Hz(t.High) + c.OffsetHz, Amplitude);
    x = Framed(std::move(x));
    AddNoise(x, c);
    return {Signalgen::ToSamples(x), text, {}, {}};
}

// Three calls of different formats, two seconds apart.
TSent Dsc(const TCell& c) {
    using namespace Dsctest;
    static const TCall Calls[] = {
        {112, {21, 12, 34, 56, 70, 101, 15, 12, 30, 3, 45, 12, 34, 109}, EosPlain},
        {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq},
        {120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 109, 126, 30, 0, 16, 80, 1, 23}, EosAckBq},
    };
    const bool hf = c.Row->Kind == kDscHf;
    const TDscMode& mode = hf ? DscHf : DscVhf;
    TSent s;
    std::vector<double> x;
    for (const TCall& call : Calls) {
        const std::vector<double> y =
            WeightedFsk(CallBits(CallSlots(call), hf ? 200 : 20), {}, mode.Baud, mode.OneHz + c.OffsetHz,
                        mode.ZeroHz + c.OffsetHz, Amplitude);
        x.insert(x.end(), y.begin(), y.end());
        x.insert(x.end(), size_t(2 * Signalgen::WorkRate), 0.0);
        // The report as the decoder's symbol store gives it: the phasing, the format specifier
        // twice from index 8, the content, the end-of-sequence symbol.
        std::vector<uint8_t> symbols(8);
        for (int32_t i = 0; i < 8; ++i)
            symbols[size_t(i)] = uint8_t(TDscDecoder::PhasingRxFirst - i);
        for (int32_t v : call.Decided())
            symbols.push_back(uint8_t(v));
        const int32_t last = int32_t(symbols.size()) - 1;
        symbols.resize(64, 0);
        s.Reports.push_back(Dscformat::FormatReport(symbols.data(), int32_t(symbols.size()), last));
    }
    x = Framed(std::move(x));
    AddNoise(x, c);
    s.Samples = Signalgen::ToSamples(x);
    return s;
}

// One alert: three headers a second apart, a short voice message, three end-of-message bursts.
TSent Same(const TCell& c) {
    std::vector<double> x;
    const std::vector<uint8_t> header = Sametest::BurstBits(Sametest::Header),
                               end = Sametest::BurstBits("NNNN");
    auto burst = [&x, &c](const std::vector<uint8_t>& Bits) {
        Signalgen::TSymbols symbols;
        Signalgen::AppendSync(symbols, Bits);
        Signalgen::TFskSignal f;
        f.Baud = Sametest::Baud;
        f.MarkHz = Sametest::OneHz;
        f.SpaceHz = Sametest::ZeroHz;
        f.Amplitude = Amplitude;
        f.OffsetHz = c.OffsetHz;
        const std::vector<double> y = Signalgen::Fsk(symbols, f);
        x.insert(x.end(), y.begin(), y.end());
        x.insert(x.end(), size_t(Signalgen::WorkRate), 0.0);
    };
    for (int32_t i = 0; i < 3; ++i)
        burst(header);
    const std::vector<double> voice = Signalgen::Voice(3.0, Signalgen::WorkRate, 5, 0.0);
    for (double v : voice)
        x.push_back(v * Amplitude / 10000.0);
    for (int32_t i = 0; i < 3; ++i)
        burst(end);
    x = Framed(std::move(x));
    AddNoise(x, c);
    return {Signalgen::ToSamples(x), Sametest::Header, {}, {}};
}

TSent Fax(const TCell& c) {
    Faxsignal::TFaxTransmission tx;
    tx.Ioc = c.Row->Ioc;
    tx.Lpm = c.Row->Lpm;
    tx.Amplitude = Amplitude;
    tx.OffsetHz = c.OffsetHz;
    tx.LeadSeconds = LeadSeconds;
    tx.TailSeconds = TailSeconds + 1.0;
    if (c.SnrDb < Clean) {
        tx.SnrDb = c.SnrDb;
        tx.NoiseSeed = c.Seed;
    }
    TSent s;
    s.Chart = Faxsignal::TestChart(Faxsignal::LineWidthOf(tx.Ioc), ChartRows);
    s.Samples = Faxsignal::Transmit(tx, s.Chart);
    return s;
}

TSent Signal(const TCell& c) {
    switch (c.Row->Kind) {
    case kRtty:
        return Rtty(c);
    case kNavtex:
        return Navtex(c);
    case kPactor:
        return Pactor(c);
    case kDscHf:
    case kDscVhf:
        return Dsc(c);
    case kSame:
        return Same(c);
    default:
        return Fax(c);
    }
}

// Samples at 11025 brought to Rate by band-limited interpolation: a Blackman-windowed sinc of 32
// taps either side, cut off at 5 kHz, with one set of taps per phase of the rate ratio.
std::vector<int16_t> Resample(const std::vector<int16_t>& In, uint32_t Rate) {
    const uint32_t from = uint32_t(Signalgen::WorkRate);
    if (Rate == from) return In;
    const uint32_t g = std::gcd(from, Rate), phases = Rate / g, step = from / g;
    const int32_t half = 32;
    const double cutoff = 5000.0 / from;
    // Output sample i lies at input position (i * step) / phases: whole part k0, phase p.
    std::vector<double> taps(size_t(phases) * 2 * half);
    for (uint32_t p = 0; p < phases; ++p)
        for (int32_t j = 0; j < 2 * half; ++j) {
            const double d = double(p) / phases + half - 1 - j;
            const double w = 0.42 + 0.5 * std::cos(M_PI * d / half) + 0.08 * std::cos(2 * M_PI * d / half);
            const double sinc = d == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * d) / (M_PI * d);
            taps[size_t(p) * 2 * half + size_t(j)] = sinc * w;
        }
    const size_t n = size_t(uint64_t(In.size()) * phases / step);
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t position = uint64_t(i) * step;
        const int64_t k0 = int64_t(position / phases);
        const double* t = &taps[size_t(position % phases) * 2 * half];
        double sum = 0;
        for (int32_t j = 0; j < 2 * half; ++j) {
            const int64_t k = k0 - half + 1 + j;
            if (k >= 0 && k < int64_t(In.size())) sum += In[size_t(k)] * t[j];
        }
        out[i] = sum;
    }
    return Signalgen::ToSamples(out);
}

// ---- Scoring ----

std::string ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutCr(const std::string& Text) {
    std::string out;
    for (char ch : Text)
        if (ch != '\r') out += ch;
    return out;
}

std::string TrimEnd(std::string Text) {
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\n'))
        Text.pop_back();
    return Text;
}

std::string Format(const char* Pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* Pattern, ...) {
    char buffer[256];
    va_list a;
    va_start(a, Pattern);
    std::vsnprintf(buffer, sizeof(buffer), Pattern, a);
    va_end(a);
    return buffer;
}

TOutcome ScoreText(const TSent& Sent, const std::string& Pane) {
    const std::string sent = TrimEnd(WithoutCr(Sent.Text));
    const std::string got = TrimEnd(WithoutCr(Pane));
    const double errors = Signalgen::EditDistance(sent, got);
    TOutcome o;
    o.Share = std::max(0.0, 1.0 - errors / double(sent.size()));
    return o;
}

std::vector<fs::path> Stored(const fs::path& Store, const std::string& Extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Store / "Messages", ec))
        if (e.path().extension() == Extension) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TOutcome ScoreDsc(const TSent& Sent, const fs::path& Store) {
    std::vector<std::string> files;
    for (const fs::path& p : Stored(Store, ".TXT"))
        files.push_back(ReadFile(p));
    int32_t right = 0;
    for (const std::string& report : Sent.Reports) {
        auto at = std::find_if(files.begin(), files.end(), [&report](const std::string& f) {
            return f.find(report) != std::string::npos;
        });
        if (at == files.end()) continue;
        ++right;
        files.erase(at);
    }
    TOutcome o;
    o.Right = right;
    o.Of = int32_t(Sent.Reports.size());
    o.Extra = int32_t(files.size());
    return o;
}

TOutcome ScoreSame(const TSent& Sent, const std::string& Pane) {
    TOutcome o;
    o.Of = 3;
    std::istringstream lines(WithoutCr(Pane));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(Sent.Text, 0) != 0) continue;
        ++o.Right;
        if (line == Sent.Text) ++o.Exact;
    }
    return o;
}

// The correlation of the chart's rows with the picture's rows Shift further down (a negative
// Shift: the picture starts later in the chart), over the rows both have; the rows compared.
double Correlation(const Faxsignal::TPicture& Sent, const Faxsignal::TPicture& Got, int32_t Shift,
                   int32_t& Rows) {
    Rows = std::max(0, Shift >= 0 ? std::min(Sent.Height, Got.Height - Shift)
                                  : std::min(Got.Height, Sent.Height + Shift));
    // The coefficient is symmetric: a picture that starts later is the chart shifted down in it.
    return Shift >= 0 ? Faxsignal::Correlation(Sent, Got, Shift) : Faxsignal::Correlation(Got, Sent, -Shift);
}

TOutcome ScoreFax(const TSent& Sent, const fs::path& Store) {
    const std::vector<fs::path> pictures = Stored(Store, ".PNG");
    TOutcome o;
    if (pictures.empty()) return o;
    double best = -2;
    int32_t bestRows = 0;
    for (const fs::path& p : pictures) {
        Faxsignal::TPicture got;
        if (!Faxsignal::ReadPng(p.string(), got) || got.Height == 0) continue;
        // Shifts that leave at least a quarter of the chart (or the whole picture) to compare.
        const int32_t least = std::min(got.Height, ChartRows / 4);
        for (int32_t shift = -ChartRows; shift <= got.Height; ++shift) {
            int32_t rows = 0;
            const double r = Correlation(Sent.Chart, got, shift, rows);
            if (rows >= least && r > best) {
                best = r;
                bestRows = got.Height;
            }
        }
    }
    o.Picture = true;
    o.Correlation = std::max(best, 0.0);
    o.Rows = bestRows;
    o.Extra = int32_t(pictures.size()) - 1;
    return o;
}

TOutcome Score(const TCell& c, const TSent& Sent, const std::string& Pane, const fs::path& Store) {
    switch (c.Row->Kind) {
    case kDscHf:
    case kDscVhf:
        return ScoreDsc(Sent, Store);
    case kSame:
        return ScoreSame(Sent, Pane);
    case kFax:
        return ScoreFax(Sent, Store);
    default:
        return ScoreText(Sent, Pane);
    }
}

// ---- Running rxdecode ----

struct TOptions {
    std::string Rxdecode;
    int32_t Jobs = 3;
    std::vector<std::string> Only;
    std::vector<double> Snrs = {Clean, 10, 3, 0, -3, -6};
    std::vector<double> Offsets = {0, 150, -150};
    std::vector<bool> Afc = {false, true};
    int32_t Seeds = 1;
    uint32_t Rate = uint32_t(Signalgen::WorkRate);
    std::string Keep;
};

std::vector<std::string> Arguments(const TCell& c, const std::string& Wav, const std::string& Store) {
    std::vector<std::string> a = {"--store", Store, "--utc", "--time", "260314-120000"};
    switch (c.Row->Kind) {
    case kRtty:
        a.insert(a.end(), {"--mode", "rtty", "--baud", std::to_string(c.Row->Baud), "--shift",
                           std::to_string(c.Row->ShiftHz)});
        break;
    case kNavtex:
        a.insert(a.end(), {"--mode", "navtex"});
        break;
    case kPactor:
        a.insert(a.end(), {"--mode", "pactor"});
        break;
    case kDscHf:
        a.insert(a.end(), {"--mode", "dsc-hf"});
        break;
    case kDscVhf:
        a.insert(a.end(), {"--mode", "dsc-vhf"});
        break;
    case kSame:
        a.insert(a.end(), {"--mode", "same"});
        break;
    case kFax:
        a.insert(a.end(), {"--mode", "fax"});
        break;
    }
    if (c.Afc) a.push_back("--afc");
    a.push_back(Wav);
    return a;
}

// Runs the program with standard output and error into files; false when it could not run or did
// not end with 0.
bool Run(const std::string& Program, const std::vector<std::string>& Args, const fs::path& Out,
         const fs::path& Err) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string CellName(const TCell& c) {
    return Format("%s_%+d_%s_%s", c.Row->Name.c_str(), int32_t(c.OffsetHz), c.Afc ? "afc" : "noafc",
                  c.SnrDb < Clean ? Format("%+g", c.SnrDb).c_str() : "clean");
}

TOutcome Decode(const TCell& c, const TOptions& o, const fs::path& Work) {
    const fs::path dir = Work / (CellName(c) + Format("_%u", c.Seed));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const TSent sent = Signal(c);
    const std::vector<uint8_t> wav = Signalgen::WavImage(Resample(sent.Samples, o.Rate), o.Rate);
    const fs::path file = dir / "signal.wav";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const fs::path store = dir / "store";
    if (!Run(o.Rxdecode, Arguments(c, file.string(), store.string()), dir / "pane.txt", dir / "errors.txt")) {
        TOutcome failed;
        failed.Failed = true;
        return failed;
    }
    const TOutcome outcome = Score(c, sent, ReadFile(dir / "pane.txt"), store);
    if (o.Keep.empty()) fs::remove_all(dir, ec);
    return outcome;
}

// A cell's text from the outcomes of its seeds: the mean share of characters; the calls or headers
// of all seeds together; the mean correlation (0 for a seed without a picture) with the rows of all
// seeds against the chart's.
std::string CellText(TKind Kind, const std::vector<TOutcome>& Outcomes) {
    TOutcome sum;
    for (const TOutcome& o : Outcomes) {
        if (o.Failed) return "failed";
        sum.Share += o.Share;
        sum.Right += o.Right;
        sum.Of += o.Of;
        sum.Extra += o.Extra;
        sum.Exact += o.Exact;
        sum.Picture = sum.Picture || o.Picture;
        sum.Correlation += o.Correlation;
        sum.Rows += o.Rows;
    }
    const double n = double(Outcomes.size());
    const std::string extra = sum.Extra ? Format(" +%d", sum.Extra) : std::string();
    switch (Kind) {
    case kDscHf:
    case kDscVhf:
        return Format("%d/%d", sum.Right, sum.Of) + extra;
    case kSame:
        return Format("%d/%d (%d)", sum.Right, sum.Of, sum.Exact);
    case kFax:
        if (!sum.Picture) return "none";
        return Format("%.2f %d/%d", sum.Correlation / n, sum.Rows, ChartRows * int32_t(n)) + extra;
    default:
        return Format("%.2f", sum.Share / n);
    }
}

// ---- Options and the table ----

std::vector<std::string> Split(const std::string& Text) {
    std::vector<std::string> out;
    std::istringstream in(Text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

bool Number(const std::string& Text, double& Value) {
    char* end = nullptr;
    Value = std::strtod(Text.c_str(), &end);
    return end != Text.c_str() && *end == 0 && std::isfinite(Value);
}

void Usage() {
    std::fprintf(stderr,
                 "usage: decodecheck [--rxdecode PATH] [--jobs 1-3] [--only NAME,...] [--snr LIST]\n"
                 "                   [--offsets LIST] [--afc off,on] [--rate HZ] [--seeds N] [--keep DIR]\n"
                 "       decodecheck --join BEFORE.md AFTER.md\n");
}

bool ParseOptions(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        double x = 0;
        if (a == "--rxdecode") {
            o.Rxdecode = v;
        } else if (a == "--jobs") {
            if (!Number(v, x) || x < 1 || x > 3) return false;
            o.Jobs = int32_t(x);
        } else if (a == "--only") {
            o.Only = Split(v);
        } else if (a == "--snr") {
            o.Snrs.clear();
            for (const std::string& s : Split(v)) {
                if (s == "clean")
                    o.Snrs.push_back(Clean);
                else if (Number(s, x) && x < Clean)
                    o.Snrs.push_back(x);
                else
                    return false;
            }
        } else if (a == "--offsets") {
            o.Offsets.clear();
            for (const std::string& s : Split(v)) {
                if (!Number(s, x) || std::fabs(x) > 500) return false;
                o.Offsets.push_back(x);
            }
        } else if (a == "--afc") {
            o.Afc.clear();
            for (const std::string& s : Split(v)) {
                if (s != "on" && s != "off") return false;
                o.Afc.push_back(s == "on");
            }
        } else if (a == "--rate") {
            if (!Number(v, x) || x < Signalgen::WorkRate || x > 192000 || x != std::floor(x)) return false;
            o.Rate = uint32_t(x);
        } else if (a == "--seeds") {
            if (!Number(v, x) || x < 1 || x > 20 || x != std::floor(x)) return false;
            o.Seeds = int32_t(x);
        } else if (a == "--keep") {
            o.Keep = v;
        } else {
            return false;
        }
    }
    return !o.Snrs.empty() && !o.Offsets.empty() && !o.Afc.empty();
}

std::string SnrHeading(double Snr) {
    return Snr < Clean ? Format("%g dB", Snr) : "clean";
}

std::string OffsetText(double Offset) {
    return Offset == 0 ? "0" : Format("%+g Hz", Offset);
}

// ---- Joining two tables ----

std::vector<std::string> Cells(const std::string& Line) {
    std::vector<std::string> out;
    size_t at = Line.find('|');
    while (at != std::string::npos) {
        const size_t next = Line.find('|', at + 1);
        if (next == std::string::npos) break;
        std::string cell = Line.substr(at + 1, next - at - 1);
        while (!cell.empty() && cell.front() == ' ')
            cell.erase(cell.begin());
        while (!cell.empty() && cell.back() == ' ')
            cell.pop_back();
        out.push_back(cell);
        at = next;
    }
    return out;
}

std::vector<std::vector<std::string>> TableRows(const std::string& Path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(Path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("|", 0) == 0 && line.find("---") == std::string::npos) rows.push_back(Cells(line));
    return rows;
}

// The measure of a cell for comparing: the first number, or a count over its total.
double Measure(const std::string& Cell, bool& Known) {
    Known = true;
    int32_t n = 0, of = 0;
    if (std::sscanf(Cell.c_str(), "%d/%d", &n, &of) == 2 && of > 0 && Cell.find('.') == std::string::npos) {
        // DSC and SAME: the count, less any further reports; the exact lines of SAME after it.
        double m = double(n) / of;
        int32_t extra = 0, exact = 0;
        if (const size_t plus = Cell.find('+'); plus != std::string::npos)
            extra = std::atoi(Cell.c_str() + plus + 1);
        if (const size_t bracket = Cell.find('('); bracket != std::string::npos)
            exact = std::atoi(Cell.c_str() + bracket + 1);
        return m - 0.01 * extra + 0.001 * exact;
    }
    double v = 0;
    if (std::sscanf(Cell.c_str(), "%lf", &v) == 1) {
        int32_t rows = 0, chart = 0, extra = 0;
        if (std::sscanf(Cell.c_str(), "%lf %d/%d +%d", &v, &rows, &chart, &extra) >= 3)
            return v * std::min(1.0, double(rows) / chart) - 0.01 * extra;
        return v;
    }
    if (Cell == "none") return 0;
    Known = false;
    return 0;
}

int Join(const std::string& BeforePath, const std::string& AfterPath) {
    const auto before = TableRows(BeforePath), after = TableRows(AfterPath);
    if (before.empty() || after.empty()) {
        std::fprintf(stderr, "decodecheck: no table in %s or %s\n", BeforePath.c_str(), AfterPath.c_str());
        return 1;
    }
    std::map<std::string, std::vector<std::string>> byKey;
    for (const auto& r : before)
        if (r.size() >= 3) byKey[r[0] + "|" + r[1] + "|" + r[2]] = r;
    std::vector<std::string> worse, better;
    const auto& heading = after[0];
    for (size_t i = 0; i < after.size(); ++i) {
        const auto& r = after[i];
        std::string line = "|";
        auto it = byKey.find(r.size() >= 3 ? r[0] + "|" + r[1] + "|" + r[2] : std::string());
        for (size_t k = 0; k < r.size(); ++k) {
            std::string cell = r[k];
            if (i > 0 && k >= 3 && it != byKey.end() && k < it->second.size() && it->second[k] != r[k]) {
                const std::string& b = it->second[k];
                cell = b + " → " + r[k];
                bool kb = false, ka = false;
                const double mb = Measure(b, kb), ma = Measure(r[k], ka);
                const std::string where =
                    r[0] + ", " + r[1] + ", A&FC " + r[2] + ", " + heading[k] + ": " + cell;
                if (kb && ka && ma < mb) {
                    worse.push_back(where);
                    cell = "**" + cell + "**";
                } else if (kb && ka && ma > mb) {
                    better.push_back(where);
                }
            }
            line += " " + cell + " |";
        }
        std::printf("%s\n", line.c_str());
        if (i == 0) {
            std::string rule = "|";
            for (size_t k = 0; k < r.size(); ++k)
                rule += "---|";
            std::printf("%s\n", rule.c_str());
        }
    }
    std::printf("\n%zu cells better, %zu worse (in bold).\n", better.size(), worse.size());
    for (const std::string& w : worse)
        std::printf("- worse: %s\n", w.c_str());
    return 0;
}

// The rxdecode of the build tree this program belongs to.
std::string DefaultRxdecode() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "rxdecode";
    return (self.parent_path().parent_path().parent_path() / "tools" / "rxdecode" / "rxdecode").string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--join") == 0) return Join(argv[2], argv[3]);
    TOptions o;
    if (!ParseOptions(argc, argv, o)) {
        Usage();
        return 2;
    }
    if (o.Rxdecode.empty()) o.Rxdecode = DefaultRxdecode();
    if (::access(o.Rxdecode.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "decodecheck: cannot run %s\n", o.Rxdecode.c_str());
        return 1;
    }
    const std::vector<TRow> all = AllRows();
    std::vector<TCell> cells;
    for (size_t r = 0; r < all.size(); ++r) {
        const TRow& row = all[r];
        if (!o.Only.empty() && std::none_of(o.Only.begin(), o.Only.end(), [&row](const std::string& n) {
                return row.Name.rfind(n, 0) == 0;
            }))
            continue;
        for (double offset : o.Offsets)
            for (bool afc : o.Afc)
                for (size_t k = 0; k < o.Snrs.size(); ++k) {
                    TCell c;
                    c.Row = &row;
                    c.RowIndex = r;
                    c.Column = k;
                    c.OffsetHz = offset;
                    c.Afc = afc;
                    c.SnrDb = o.Snrs[k];
                    cells.push_back(c);
                }
    }
    if (cells.empty()) {
        std::fprintf(stderr, "decodecheck: no row named so\n");
        return 2;
    }
    const fs::path work = o.Keep.empty()
                              ? fs::temp_directory_path() / ("decodecheck-" + std::to_string(::getpid()))
                              : fs::absolute(o.Keep);
    fs::create_directories(work);

    // One decoding per cell and seed; a clean cell has no noise and needs one.
    struct TJob {
        size_t Cell;
        uint32_t Seed;
    };
    std::vector<TJob> jobs;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TCell& c = cells[i];
        for (int32_t k = 0; k < (c.SnrDb < Clean ? o.Seeds : 1); ++k)
            jobs.push_back({i, uint32_t(1000 + 100 * c.RowIndex + std::lround(50 + std::min(c.SnrDb, 100.0)) +
                                        10000 * k)});
    }
    std::vector<std::vector<TOutcome>> outcomes(cells.size());
    std::atomic<size_t> next{0};
    size_t done = 0;
    std::mutex lock;
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            TCell c = cells[jobs[i].Cell];
            c.Seed = jobs[i].Seed;
            const TOutcome outcome = Decode(c, o, work);
            std::lock_guard<std::mutex> guard(lock);
            outcomes[jobs[i].Cell].push_back(outcome);
            std::fprintf(stderr, "\r%zu of %zu decodings", ++done, jobs.size());
        }
    };
    std::vector<std::thread> threads;
    for (int32_t j = 0; j < o.Jobs; ++j)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
    std::fprintf(stderr, "\n");
    if (o.Keep.empty()) {
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    std::printf("| signal | offset | A&FC |");
    for (double snr : o.Snrs)
        std::printf(" %s |", SnrHeading(snr).c_str());
    std::printf("\n|---|---|---|");
    for (size_t k = 0; k < o.Snrs.size(); ++k)
        std::printf("---|");
    std::printf("\n");
    for (size_t i = 0; i < cells.size(); i += o.Snrs.size()) {
        const TCell& c = cells[i];
        std::printf("| %s | %s | %s |", c.Row->Label.c_str(), OffsetText(c.OffsetHz).c_str(),
                    c.Afc ? "on" : "off");
        for (size_t k = 0; k < o.Snrs.size(); ++k)
            std::printf(" %s |", CellText(c.Row->Kind, outcomes[i + k]).c_str());
        std::printf("\n");
    }
    std::printf(
        "\nSignals at %u samples per second; SNR in 2500 Hz; %d seed(s) per noisy cell, seed k (from 0) "
        "of a cell 1000 + 100 x row + 50 + SNR + 10000 x k.\n",
        o.Rate, o.Seeds);
    return 0;
}
