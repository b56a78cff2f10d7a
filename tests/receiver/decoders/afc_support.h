// The receive chain in one FSK mode, tuned by the receiver's rules around a centre, with a host
// whose A&FC button and global deviation the caller sets: the rig of the automatic frequency
// control's end-to-end tests and measurements.
#pragma once

#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "tests/receiver/decoders/navpac_support.h"

#include <memory>

namespace Afctest {

class TAfcHost : public Navpactest::TSequenceHost {
public:
    bool AfcButtonDown() const override { return Down; }
    int32_t AfcLocalDeviation() const override { return 50; }
    int32_t AfcGlobalDeviation() const override { return Global; }
    bool Down = true;
    int32_t Global = 300;
};

struct TAfcRig {
    // Mode rmRtty (at RttyBaud), rmNavtex, rmPactor or rmDscHf, tuned to CentreHz with the shift.
    TAfcRig(TRxMode Mode, double CentreHz, double ShiftHz, int32_t RttyBaud = 50)
        : Chain(std::make_unique<TRxChain>()) {
        Chain->SetHost(&Host);
        Chain->CurrentMode = Mode;
        Chain->RttyBaud = RttyBaud;
        Chain->TuneCentre(Signalgen::HzToToneUnits(CentreHz), ShiftHz);
        switch (Mode) {
        case rmRtty:
            Chain->RttyDecoder.Start();
            Chain->RttyDecoder.SetBits(5);
            Chain->RttyDecoder.SetBaud(RttyBaud);
            break;
        case rmNavtex:
            Chain->NavtexDecoder.Start();
            break;
        case rmPactor:
            for (TPactorFecDecoder* d : {&Chain->Pactor100Decoder, &Chain->Pactor200Decoder}) {
                d->Start();
                d->SetBaud(d == &Chain->Pactor100Decoder ? 100 : 200);
            }
            break;
        default:
            Chain->DscDecoder.Start();
            Chain->DscDecoder.SetBaud(100);
            break;
        }
        Chain->RetuneDecoders();
    }
    // The centre of the tones now, and the lower tone, in Hz.
    double TunedHz() const { return Signalgen::ToneUnitsToHz((Chain->LowTone + Chain->HighTone) / 2); }
    double LowHz() const { return Signalgen::ToneUnitsToHz(Chain->LowTone); }
    // Keys Bits at Baud as FSK (1 on the upper tone) with the tones HalfShiftHz either side of
    // CentreHz + OffsetHz, adds noise at SnrDb (none from 200 dB on) and runs it through the block step.
    void RunBits(const std::vector<uint8_t>& Bits, double Baud, double CentreHz, double HalfShiftHz,
                 double OffsetHz, double SnrDb = 1000, uint32_t Seed = 1, double Amplitude = 8000.0) {
        std::vector<double> x = Navpactest::WeightedFsk(Bits, {}, Baud, CentreHz - HalfShiftHz + OffsetHz,
                                                        CentreHz + HalfShiftHz + OffsetHz, Amplitude);
        if (SnrDb < 200) Signalgen::AddNoise(x, SnrDb, Signalgen::TonePower(Amplitude), Seed);
        Signalgen::RunBlocks(*Chain, Signalgen::ToSamples(x));
    }

    TAfcHost Host;
    std::unique_ptr<TRxChain> Chain;
};

} // namespace Afctest
