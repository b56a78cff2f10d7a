// The decoders' block entries (ProcessBlock, and ProcessBlockPair of the two PACTOR decoders), which
// the block step uses, against their sample-by-sample Process: on a signal of each mode that the
// decoder really decodes, fed in blocks of many sizes, every character, message and frame reaches
// the host in the same order, and the soft values, rings and oscillogram are the same to the last
// bit.
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/navpac_support.h"
#include "tests/receiver/decoders/same_support.h"
#include "tests/receiver/decoders/signalgen.h"

#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"
#include "tests/support/kernellevels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace decoder_blocks_test {

using namespace Signalgen;

namespace {

// The values index ModeNames, so both lists keep one order. A new mode also needs a case in the
// constructor, Block, Sample, State and Traffic, and an entry in the test's own list. The switches
// have no default, so a mode left out of Block and Sample would feed neither run, and only the
// character count at the end of the test would notice.
enum TMode { mRtty, mNavtex, mPactor, mDscHf, mDscVhf, mSame };

const char* const ModeNames[] = {"RTTY", "NAVTEX", "PACTOR", "DSC HF", "DSC VHF", "SAME"};

// The receive chain in one mode, its decoder(s) started, tuned and with the squelch open.
struct TRun {
    // Each decoder is started first and then given its speed and tones. Block and Sample call the
    // decoders directly, so tones and squelch are set here by hand. The chain is given the address
    // of Host, so a run has to stay where it was built.
    explicit TRun(TMode Mode) : Mode(Mode), Chain(std::make_unique<TRxChain>()) {
        TRxChain& c = *Chain;
        c.SetHost(&Host);
        switch (Mode) {
        case mRtty:
            c.CurrentMode = rmRtty;
            // Traffic keys its signal on these same tone units, so the two must change together or
            // the decoder listens beside the signal.
            c.SetToneState(5053 - 668, 5053 + 668);
            c.RttyDecoder.Start();
            c.RttyDecoder.SetBits(5);
            c.RttyDecoder.SetBaud(50);
            c.RttyDecoder.SetTones(c.LowTone, c.HighTone);
            c.RttyDecoder.SquelchOpen = 1;
            break;
        case mNavtex:
            c.CurrentMode = rmNavtex;
            c.SetToneState(5053 - 252, 5053 + 252);
            c.NavtexDecoder.Start();
            c.NavtexDecoder.SetTones(c.LowTone, c.HighTone);
            c.NavtexDecoder.SquelchOpen = 1;
            break;
        case mPactor:
            c.CurrentMode = rmPactor;
            c.SetToneState(5053 - 297, 5053 + 297);
            // Both decoders share the tones and differ only in speed, which is picked by comparing
            // addresses: the first gets 100 Bd, the other 200.
            for (TPactorFecDecoder* d : {&c.Pactor100Decoder, &c.Pactor200Decoder}) {
                d->Start();
                d->SetBaud(d == &c.Pactor100Decoder ? 100 : 200);
                d->SetTones(c.LowTone, c.HighTone);
                d->SquelchOpen = 1;
            }
            break;
        case mDscHf:
        case mDscVhf: {
            // HF and VHF run through the same DscDecoder. Mode, tones and speed come from the
            // description that Traffic also keys from.
            const Dsctest::TDscMode& m = Mode == mDscHf ? Dsctest::DscHf : Dsctest::DscVhf;
            c.CurrentMode = m.Mode;
            c.SetToneState(m.LowTone, m.HighTone);
            c.DscDecoder.Start();
            c.DscDecoder.SetBaud(m.Baud);
            c.DscDecoder.SetTones(m.LowTone, m.HighTone);
            c.DscDecoder.SquelchOpen = 1;
            break;
        }
        case mSame:
            c.CurrentMode = rmSame;
            c.SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
            // A clock that stands still: both runs see the same times.
            c.SameDecoder.SetTickSource([] { return uint32_t(1000); });
            c.SameDecoder.Start();
            c.SameDecoder.SquelchOpen = 1;
            break;
        }
    }

    // Goes straight to the decoder's block entry rather than through RunBlocks, so the test
    // decides where the block boundaries fall.
    void Block(const int16_t* Samples, int32_t Count) {
        TRxChain& c = *Chain;
        switch (Mode) {
        case mRtty:
            c.RttyDecoder.ProcessBlock(Samples, Count);
            break;
        case mNavtex:
            c.NavtexDecoder.ProcessBlock(Samples, Count);
            break;
        case mPactor:
            // One call serves both speeds. What it sends to the host has to come in the order
            // Sample produces, where each sample goes to the 100 Bd decoder and then to the 200 Bd
            // one.
            TPactorFecDecoder::ProcessBlockPair(c.Pactor100Decoder, c.Pactor200Decoder, Samples, Count);
            break;
        case mDscHf:
        case mDscVhf:
            c.DscDecoder.ProcessBlock(Samples, Count);
            break;
        case mSame:
            c.SameDecoder.ProcessBlock(Samples, Count);
            break;
        }
    }

    // The reference path: the same decoders as in Block, one sample at a time.
    void Sample(int16_t Sample) {
        TRxChain& c = *Chain;
        switch (Mode) {
        case mRtty:
            c.RttyDecoder.Process(Sample);
            break;
        case mNavtex:
            c.NavtexDecoder.Process(Sample);
            break;
        case mPactor:
            c.Pactor100Decoder.Process(Sample);
            c.Pactor200Decoder.Process(Sample);
            break;
        case mDscHf:
        case mDscVhf:
            c.DscDecoder.Process(Sample);
            break;
        case mSame:
            c.SameDecoder.Process(Sample);
            break;
        }
    }

    // The decoders' soft values and rings, as raw bytes.
    std::string State() const {
        const TRxChain& c = *Chain;
        std::string s;
        // Copying bytes makes the comparison stricter than == on doubles: 0.0 and -0.0 count as
        // different, and a NaN matches one with the same bits. The sizeof calls below cover a
        // ring's contents only while Ring is an array; for a pointer they would take in just the
        // address.
        auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
        switch (Mode) {
        case mRtty:
            add(&c.RttyDecoder.Soft, sizeof(double));
            add(c.RttyDecoder.Ring, sizeof(c.RttyDecoder.Ring));
            break;
        case mNavtex:
            add(&c.NavtexDecoder.Soft, sizeof(double));
            add(c.NavtexDecoder.Ring, sizeof(c.NavtexDecoder.Ring));
            break;
        case mPactor:
            for (const TPactorFecDecoder* d : {&c.Pactor100Decoder, &c.Pactor200Decoder}) {
                add(&d->Soft, sizeof(double));
                add(d->Ring, sizeof(d->Ring));
            }
            break;
        case mDscHf:
        case mDscVhf:
            add(&c.DscDecoder.Soft, sizeof(double));
            add(c.DscDecoder.Ring, sizeof(c.DscDecoder.Ring));
            break;
        case mSame:
            add(&c.SameDecoder.Soft, sizeof(double));
            add(c.SameDecoder.Ring, sizeof(c.SameDecoder.Ring));
            break;
        }
        // The oscillogram belongs to the chain, not to a decoder, so it is compared in every mode,
        // together with its write position.
        add(c.OscBuffer, sizeof(c.OscBuffer));
        add(&c.OscIndex, sizeof(c.OscIndex));
        return s;
    }

    TMode Mode;
    // Declared ahead of Chain, so it is destroyed after it and the chain's host pointer stays
    // valid to the end.
    Navpactest::TSequenceHost Host;
    std::unique_ptr<TRxChain> Chain;
};

// About 20 seconds of the mode's traffic with noise at 6 dB in 2500 Hz.
std::vector<int16_t> Traffic(TMode Mode) {
    const std::string text = "ZCZC AB12\r\nGALE WARNING NR 12 SEA STATE 7 VIS GOOD 1015 HPA\r\nNNNN\r\n";
    const double amplitude = 8000;
    std::vector<double> x;
    auto hz = [](int32_t units) { return ToneUnitsToHz(units); };
    switch (Mode) {
    case mRtty: {
        TSymbols s;
        AppendIdle(s, 30);
        // Five data bits and 50 Bd, as the constructor sets the RTTY decoder.
        AppendAsync(s, TextToBaudot(text), 5, 1.5);
        AppendIdle(s, 30);
        TFskSignal f;
        f.Baud = 50;
        f.MarkHz = hz(5053 - 668);
        f.SpaceHz = hz(5053 + 668);
        f.Amplitude = amplitude;
        x = Fsk(s, f);
        break;
    }
    case mNavtex:
        x = Navpactest::WeightedFsk(
            Navpactest::SlotBits(Navpactest::NavtexSlots(Navpactest::NavtexBroadcast(text, 20, 6))), {}, 100,
            hz(5053 - 252), hz(5053 + 252), amplitude);
        break;
    case mPactor:
        // The text goes out at 100 Bd and then again at 200 Bd in one signal, so each of the
        // paired decoders has a stretch at its own speed while the other runs alongside.
        for (int32_t baud : {100, 200}) {
            std::vector<double> p = Navpactest::WeightedFsk(
                Navpactest::PactorBits(baud,
                                       Navpactest::PactorStream(baud, "ZCZC\r\nWARNING NR 12\r\n" + text, 2)),
                {}, baud, hz(5053 - 297), hz(5053 + 297), amplitude);
            x.insert(x.end(), p.begin(), p.end());
        }
        break;
    case mDscHf:
    case mDscVhf: {
        const Dsctest::TCall call = {
            120,
            {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 109, 126, 30, 0, 16, 80, 1, 23},
            Dsctest::EosAckBq};
        const Dsctest::TDscMode& m = Mode == mDscHf ? Dsctest::DscHf : Dsctest::DscVhf;
        // VHF keys its calls much faster than HF, so it takes many more of them to fill a
        // comparable time.
        for (int32_t i = 0; i < (Mode == mDscHf ? 2 : 20); ++i) {
            std::vector<double> c = Dsctest::WeightedFsk(Dsctest::CallBits(Dsctest::CallSlots(call), 200), {},
                                                         m.Baud, m.OneHz, m.ZeroHz, amplitude);
            x.insert(x.end(), c.begin(), c.end());
            // A pause after each call. It is zero only here: the noise is added to the finished
            // signal below and fills the pauses too.
            x.insert(x.end(), 3000, 0.0);
        }
        break;
    }
    case mSame: {
        Sametest::TTransmission t;
        t.Amplitude = amplitude;
        t.Silence(0.5);
        t.ThreeBursts(Sametest::Header);
        t.Voice(3.0, 5);
        t.ThreeBursts("NNNN");
        x = t.Samples;
        break;
    }
    }
    // The fixed seed gives the same samples on each call, so a failure can be repeated. The test
    // prints this seed as a literal, which has to be changed along with it.
    AddNoise(x, 6.0, TonePower(amplitude), 77);
    return ToSamples(x);
}

} // namespace

TEST(DecoderBlocks, BlockEntryMatchesSampleBySample) {
    // Both runs of a comparison work at the same kernel level. Results of different levels are not
    // compared with each other here.
    Testsupport::ForEachKernelLevel([&](Filters::TKernelLevel) {
        std::printf("noise seed 77\n");
        // Used in turn, starting over after the tenth. The first blocks end at samples 2048, 2049,
        // 2056, 2068 and 2168, so the boundaries soon leave any regular grid.
        const int32_t sizes[] = {2048, 1, 7, 12, 100, 333, 2048, 4096, 2, 1000};
        for (TMode mode : {mRtty, mNavtex, mPactor, mDscHf, mDscVhf, mSame}) {
            SCOPED_TRACE(ModeNames[mode]);
            const std::vector<int16_t> x = Traffic(mode);
            TRun blocks(mode), samples(mode);
            size_t at = 0;
            for (size_t k = 0; at < x.size(); ++k) {
                // The last block is cut to what is left. With 500 samples to go and 2048 next in
                // turn, n is 500. As no size is zero, the loop always advances.
                const int32_t n = int32_t(std::min(x.size() - at, size_t(sizes[k % std::size(sizes)])));
                blocks.Block(x.data() + at, n);
                for (int32_t i = 0; i < n; ++i)
                    samples.Sample(x[at + size_t(i)]);
                at += size_t(n);
                // Checked after each block, so the sample number printed is the end of the first
                // block that differs. A failure leaves the lambda, skipping the remaining modes of
                // this level. Comparing inside ASSERT_TRUE keeps the raw bytes out of the failure
                // message.
                ASSERT_TRUE(blocks.State() == samples.State()) << "after sample " << at;
            }
            // All records are compared in every mode. Those a mode does not fill are empty on both
            // sides and match.
            const Navpactest::TSequenceHost& a = blocks.Host;
            const Navpactest::TSequenceHost& b = samples.Host;
            EXPECT_EQ(a.BaudotCodes, b.BaudotCodes);
            EXPECT_EQ(a.NavtexChars, b.NavtexChars);
            EXPECT_EQ(a.Sequence, b.Sequence);
            EXPECT_EQ(a.Text, b.Text);
            EXPECT_EQ(a.Messages, b.Messages);
            EXPECT_EQ(a.Frames, b.Frames);
            // The signal was decoded, not idled over.
            std::printf("%s: %zu codes, %zu NAVTEX characters, %zu characters, %zu messages\n",
                        ModeNames[mode], a.BaudotCodes.size(), a.NavtexChars.size(), a.Text.size(),
                        a.Messages.size());
            // Two runs that decoded nothing would also agree, so more than 40 codes and characters
            // are required. The messages are printed but do not count towards this.
            EXPECT_GT(a.BaudotCodes.size() + a.NavtexChars.size() + a.Text.size(), 40u);
        }
    });
}

} // namespace decoder_blocks_test
