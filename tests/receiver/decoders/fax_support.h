// A receiver in fax mode with the fax decoder on an in-memory host, in a fresh working folder.
#pragma once

#include "faxsignal.h"
#include "receiver/app/rxfaxhost.h"
#include "receiver/decoders/faxdecoder.h"
#include "signalgen.h"
#include "tests/receiver/app/rxreceiver_fixtures.h"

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
    bool Logged(const std::string& Text) const {
        for (const AnsiString& s : Host->StatusLog)
            if (s == Text) return true;
        return false;
    }

    std::unique_ptr<TRxFaxMemoryHost> Host;
};

} // namespace faxtest
