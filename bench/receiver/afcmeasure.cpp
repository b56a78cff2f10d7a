// afcmeasure: character error rates of RTTY, NAVTEX and PACTOR and the share of DSC HF calls read,
// at given SNRs (in 2500 Hz), for signals tuned exactly and for signals 150 Hz off the tuned centre,
// with the automatic frequency control on and off. A measurement tool, not part of the program; it
// uses the decoder tests' signal builders and fixed seeds, so every run prints the same figures.
//
//   afcmeasure [SNR...]        (default: -3 -6)
#include "tests/receiver/decoders/afc_support.h"
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/rtty_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Signalgen;

namespace {

constexpr double Centre = 1700.0;

// The chain in a mode, with A&FC down or up.
struct TRig : Afctest::TAfcRig {
    TRig(TRxMode Mode, double ShiftHz, bool Afc) : TAfcRig(Mode, Centre, ShiftHz) { Host.Down = Afc; }
};

struct TTally {
    long Errors = 0;
    long Sent = 0;
    double Percent() const { return Sent ? 100.0 * double(Errors) / double(Sent) : 0.0; }
};

// RTTY 50 Bd, 450 Hz shift.
void RunRtty(double Snr, double Offset, bool Afc, uint32_t Seed, TTally& t) {
    TRig rig(rmRtty, 450, Afc);
    Rttytest::TRttyCase c;
    c.Baud = 50;
    c.ShiftHz = 450;
    c.CentreHz = Centre;
    c.OffsetHz = Offset;
    c.SnrDb = Snr;
    c.Seed = Seed;
    const std::string sent = Rttytest::TestText(1500, Seed);
    const std::vector<int16_t> x =
        Rttytest::KeyedSamples(c, rig.Chain->LowTone, rig.Chain->HighTone, TextToBaudot(sent));
    Rttytest::RunKeyed(*rig.Chain, x, [&rig] { rig.Host.Clear(); });
    t.Errors += EditDistance(sent, BaudotToText(rig.Host.BaudotCodes));
    t.Sent += long(sent.size());
}

// NAVTEX: a broadcast with 10 s of phasing.
void RunNavtex(double Snr, double Offset, bool Afc, uint32_t Seed, TTally& t) {
    using namespace Navpactest;
    TRig rig(rmNavtex, 170, Afc);
    const std::string sent = "ZCZC FA01\r\n" + Rttytest::TestText(1200, Seed) + "\r\nNNNN\r\n";
    std::string text;
    for (char ch : sent)
        if (ch != '+' && ch != '\'' && ch != '=' && ch != '?') text += ch;
    rig.RunBits(SlotBits(NavtexSlots(NavtexBroadcast(text, 70))), 100.0, Centre, 85, Offset, Snr, Seed);
    std::string got = NavtexToText(rig.Host.Sequence);
    while (!got.empty() && got.back() == '_')
        got.pop_back();
    t.Errors += EditDistance(text, got);
    t.Sent += long(text.size());
}

// PACTOR FEC 100 Bd: each packet sent twice.
void RunPactor(double Snr, double Offset, bool Afc, uint32_t Seed, TTally& t) {
    using namespace Navpactest;
    TRig rig(rmPactor, 200, Afc);
    std::string sent = Rttytest::TestText(800, Seed);
    while (sent.size() % size_t(PactorDataBytes(100)))
        sent += ' ';
    rig.RunBits(PactorBits(100, PactorStream(100, sent, 2), 600), 100.0, Centre, 100, Offset, Snr, Seed);
    t.Errors += EditDistance(sent, rig.Host.Text);
    t.Sent += long(sent.size());
}

// DSC HF: one call per run; an error is a call not read exactly.
void RunDscHf(double Snr, double Offset, bool Afc, uint32_t Seed, TTally& t) {
    using namespace Dsctest;
    TRig rig(rmDscHf, 170, Afc);
    const TCall call = {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq};
    TKeying k;
    k.OffsetHz = Offset;
    k.SnrDb = Snr;
    k.Seed = Seed;
    TDscMode mode = DscHf;
    mode.OneHz = Centre - 85;
    mode.ZeroHz = Centre + 85;
    RunBlocks(*rig.Chain, Keyed(mode, CallSlots(call), k));
    const bool read =
        rig.Host.Messages.size() == 1 && std::string(rig.Host.Messages[0]).find("(116)") != std::string::npos;
    t.Errors += read ? 0 : 1;
    t.Sent += 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> snrs;
    for (int i = 1; i < argc; ++i)
        snrs.push_back(std::atof(argv[i]));
    if (snrs.empty()) snrs = {-3.0, -6.0};
    struct TMode {
        const char* Name;
        void (*Run)(double, double, bool, uint32_t, TTally&);
        uint32_t Seeds;
        const char* Unit;
    };
    const TMode modes[] = {{"RTTY 50 Bd 450 Hz", RunRtty, 8, "% characters"},
                           {"NAVTEX", RunNavtex, 8, "% characters"},
                           {"PACTOR FEC 100 Bd", RunPactor, 8, "% characters"},
                           {"DSC HF", RunDscHf, 60, "% calls lost"}};
    std::printf("%-20s %6s  %-16s %-16s %-16s\n", "mode", "SNR", "tuned, AFC off", "tuned, AFC on",
                "150 Hz off, AFC on");
    for (const TMode& m : modes)
        for (double snr : snrs) {
            TTally cases[3];
            for (uint32_t seed = 1; seed <= m.Seeds; ++seed) {
                m.Run(snr, 0, false, seed, cases[0]);
                m.Run(snr, 0, true, seed, cases[1]);
                m.Run(snr, 150, true, seed, cases[2]);
            }
            std::printf("%-20s %+5.0f  %7.2f %-8s %7.2f %-8s %7.2f %-8s (%ld sent per case)\n", m.Name, snr,
                        cases[0].Percent(), "", cases[1].Percent(), "", cases[2].Percent(), "",
                        cases[0].Sent);
        }
    std::printf("units: RTTY, NAVTEX, PACTOR: %% of characters wrong (edit distance); DSC HF: %% of calls "
                "not read\n");
    return 0;
}
