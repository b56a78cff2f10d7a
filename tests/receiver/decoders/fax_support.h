// A receiver in fax mode with the fax decoder on an in-memory host, in a fresh working folder.
#pragma once

#include "faxsignal.h"
#include "receiver/app/rxfaxhost.h"
#include "receiver/decoders/faxdecoder.h"
#include "signalgen.h"
#include "tests/receiver/app/rxreceiver_fixtures.h"

#include <algorithm>
#include <memory>

namespace faxtest {

class FaxTest : public rxtest::ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        Host = std::make_unique<TRxFaxMemoryHost>(*Rx);
        Fax().SetHost(Host.get());
        Chain->CurrentMode = rmFax;
        Chain->TuneCentre(5647, 800);
        Fax().SetCarrier((Chain->LowTone + Chain->HighTone) / 2);
        Rx->StampMessageTime();
        Fax().Start();
    }
    void TearDown() override {
        Fax().SetHost(nullptr);
        Host.reset();
        ReceiverTest::TearDown();
    }
    TFaxDecoder& Fax() { return Chain->FaxDecoder; }
    // Through the block step, 2048 samples at a time.
    void Run(const std::vector<int16_t>& Samples) { Signalgen::RunBlocks(*Chain, Samples); }
    // Samples at another rate through the file road (the rate converter brings them to 11025).
    void Run(const std::vector<int16_t>& Samples, double Rate) {
        if (Rate == Signalgen::WorkRate)
            Run(Samples);
        else
            ASSERT_EQ(Signalgen::RunFileRoad(*Chain, Signalgen::WavImage(Samples, uint32_t(Rate))),
                      TRxChain::fdOk);
    }
    // The picture as it stands in the fax window.
    Faxsignal::TPicture Picture() {
        Faxsignal::TPicture p;
        p.Width = Host->GetPictureWidth();
        p.Height = Host->GetPictureHeight();
        p.Pixels = Host->GetPixels();
        return p;
    }
    // The PNG files in "Messages".
    std::vector<std::string> Pictures() {
        std::vector<std::string> names;
        for (const std::string& n : Messages())
            if (n.size() > 4 && n.substr(n.size() - 4) == ".PNG") names.push_back(n);
        return names;
    }
    bool Logged(const std::string& Text) const { return TimesLogged(Text) > 0; }
    int32_t TimesLogged(const std::string& Text) const {
        return int32_t(std::count(Host->StatusLog.begin(), Host->StatusLog.end(), AnsiString(Text)));
    }

    std::unique_ptr<TRxFaxMemoryHost> Host;
};

} // namespace faxtest
