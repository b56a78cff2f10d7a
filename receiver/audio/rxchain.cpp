#include "receiver/audio/rxchain.h"

#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"
#include "receiver/dsp/mixfft.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^-23: scales the transform of 16-bit samples so that the display levels stay small.
constexpr double SpectrumScale = 1.1920928955078125e-07;

// The SAME decoder's voice recording: a WAV file.
class TWavePcmWriter final : public TPcmFileWriter {
public:
    int32_t Open(const AnsiString& FileName, uint16_t Channels, uint16_t Bits, uint32_t Rate) override {
        return Writer.Open(FileName, Channels, Bits, Rate);
    }
    int32_t Write(const void* Samples, int32_t Frames) override { return Writer.Write(Samples, Frames); }
    int32_t Close() override { return Writer.Close(); }

private:
    TWaveWrite Writer;
};

} // namespace

TRxChain::TRxChain()
    : FFaxDecoder(std::make_unique<TFaxDecoder>(*this)),
      FSameDecoder(std::make_unique<TSameDecoder>(*this, std::make_unique<TWavePcmWriter>())),
      FDscDecoder(std::make_unique<TDscDecoder>(*this)), FRttyDecoder(std::make_unique<TRttyDecoder>(*this)),
      FNavtexDecoder(std::make_unique<TFecDecoder>(*this)),
      FPactor100Decoder(std::make_unique<TPactorFecDecoder>(*this)),
      FPactor200Decoder(std::make_unique<TPactorFecDecoder>(*this)), FaxDecoder(*FFaxDecoder),
      SameDecoder(*FSameDecoder), DscDecoder(*FDscDecoder), RttyDecoder(*FRttyDecoder),
      NavtexDecoder(*FNavtexDecoder), Pactor100Decoder(*FPactor100Decoder),
      Pactor200Decoder(*FPactor200Decoder) {
    SquelchLevel = 2 * std::exp(-0.08058017727639 * (100 - 50));
    InitInputResampler(CardInputRate);
    InputDecimatorEx.SetTaps(Filtertaps::InputTaps57.Count, Filtertaps::InputTaps57.Taps);
}

TRxChain::~TRxChain() = default;

bool TRxChain::MayRefreshDisplay() const {
    return SoundFifo.GetItemCount() < SpectrumBacklog || FileDecoding;
}

int32_t TRxChain::InitInputResampler(double inRate) {
    return InputResampler.Init(inRate, WorkRate, [this](double x) { ResampleOutput(x); });
}

int32_t TRxChain::InputDecimation(int32_t RateClass) {
    switch (RateClass) {
    case 44:
    case 48:
        return 4;
    case 22:
        return 2;
    default:
        return 1;
    }
}

uint32_t TRxChain::NominalRate() const {
    switch (NomSamplingFreqK) {
    case 22:
        return 22050;
    case 44:
        return 44100;
    case 48:
        return 48000;
    default:
        return 11025;
    }
}

double& TRxChain::ClassRate() {
    switch (NomSamplingFreqK) {
    case 48:
        return SamplingFreq48;
    case 44:
        return SamplingFreq44;
    case 22:
        return SamplingFreq22;
    default:
        return SamplingFreq11;
    }
}

void TRxChain::SetToneState(int32_t low, int32_t high) {
    LowTone = low;
    HighTone = high;
    LowBin = (low + 8) / 16;
    HighBin = (high + 8) / 16;
}

void TRxChain::PostToWindow(UINT Msg) {
    HWND wnd = Host ? Host->MainWindow() : nullptr;
    if (wnd) Windows::PostMessage(wnd, Msg, 0, 0);
}

// ---- Block road ----

void TRxChain::ProcessSoundBuffers() {
    if (BlockStepBusy || SoundRestarting || !WaveInOpen || Closing) return;
    BlockStepBusy = 1;
    // The class's decimation; also the number of 2048-frame groups in one buffer.
    const int32_t k = InputDecimation();
    const int32_t frames = BlockSize * k;
    int32_t handled = 0;
    if (SoundFifo.GetItemCount() > 0) {
        for (;;) {
            if (SoundFifo.Get(reinterpret_cast<uint8_t*>(InputBuffer)) != 0) break;
            ++handled;
            int16_t* s = InputBuffer;
            // Channel pick in place: the buffer then starts with the picked mono samples.
            if (SoundCardChannel == 1) {
                for (int32_t j = 1; j < frames; ++j)
                    s[j] = s[2 * j];
            } else if (SoundCardChannel == 2) {
                for (int32_t j = 0; j < frames; ++j)
                    s[j] = s[2 * j + 1];
            }
            if (!FileDecoding) {
                const auto out = [this](double x) { ResampleOutput(x); };
                if (k == 1) {
                    for (int32_t j = 0; j < BlockSize; ++j)
                        InputResampler.Push(s[j], out);
                } else {
                    for (int32_t j = 0; j < frames; ++j)
                        Picked[j] = s[j];
                    const double* reduced =
                        Filters::ReduceBlock(InputDecimatorEx, InputDecimator, k, Picked, BlockSize, Halved);
                    for (int32_t j = 0; j < BlockSize; ++j)
                        InputResampler.Push(Filters::RoundToSample(reduced[j]), out);
                }
            }
            // The capture records the picked card input, also while a file is decoded.
            if (CaptureOn && CaptureWriter.Write(s, frames) != 0) {
                if (Host)
                    Host->CaptureWriteFailed();
                else
                    CloseWaveCapture();
            }
            if (!(SoundFifo.GetItemCount() >= DrainBacklog && handled < DrainBacklog)) break;
        }
    }
    BlockStepBusy = 0;
}

void TRxChain::BlockFull() {
    BlockFill = 0;
    ProcessBlock(BlockBuffer, FileBlockFlag);
}

double TRxChain::PeakHold(int32_t Bin) const {
    return Bin >= 0 && Bin < BlockSize ? SlowSpectrum[Bin] : 0.0;
}

int32_t TRxChain::ToneSquelch() const {
    if (!IsSquelch) return 1;
    // Strict: a peak exactly at the level keeps the squelch closed.
    return PeakHold(LowBin) > SquelchLevel || PeakHold(HighBin) > SquelchLevel ? 1 : 0;
}

int32_t TRxChain::RangeSquelch() const {
    if (!IsSquelch) return 1;
    for (int32_t b = LowBin; b <= HighBin; ++b)
        if (PeakHold(b) > SquelchLevel) return 1;
    return 0;
}

void TRxChain::ProcessBlock(const int16_t* Samples, int32_t FromFile) {
    // 1. A pending Start/Stop request opens or closes a message by hand.
    if (StartStopRequest) {
        StartStopRequest = 0;
        if (CurrentMode == rmSame) {
            SameDecoder.HandleEvent(seManual);
        } else if (Host) {
            Host->FrameMessage(0, 1);
        }
    }
    // 2. In SAME mode the voice recorder of the SAME decoder takes the block here.
    if (CurrentMode == rmSame) SameDecoder.RecordBlock(Samples, BlockSize);

    // 3. and 4. Spectrum: the peak hold decays first, then follows the smoothed magnitude.
    Mixfft::Fft(BlockSize, Samples, FftRe, FftIm);
    const double decay = CurrentMode == rmSame ? 0.5 : 0.95;
    for (int32_t b = FirstBin; b <= LastBin; ++b) {
        SlowSpectrum[b] *= decay;
        double re = FftRe[b] * SpectrumScale;
        double im = FftIm[b] * SpectrumScale;
        double p = re * re + im * im;
        double m = p > 1e-12 ? std::sqrt(p) : 0.0;
        FastSpectrum[b] = (2 * m + FastSpectrum[b]) * (1.0 / 3.0);
        if (FastSpectrum[b] > SlowSpectrum[b]) SlowSpectrum[b] = FastSpectrum[b];
    }

    // 5. The display draws the spectrum while the input keeps up, and for every block of a file.
    if (SoundFifo.GetItemCount() < SpectrumBacklog || FromFile) {
        SpectrumPending = 1;
        PostToWindow(WM_SPECTRUMREADY);
    }

    // 6. Per mode: automatic frequency control while A&FC is down, the squelch decision on the tones
    // it leaves, then every sample in order to the mode's decoder (both PACTOR decoders, 100 Bd
    // first, in PACTOR mode), through the decoders' block entries: the same as feeding them sample
    // by sample.
    switch (CurrentMode) {
    case rmRtty:
        if (AfcDown()) {
            if (RttyBaud < 100)
                AfcRttyJump();
            else
                AfcFsk();
        }
        SquelchOpen = ToneSquelch();
        RttyDecoder.SquelchOpen = SquelchOpen;
        RttyDecoder.ProcessBlock(Samples, BlockSize);
        break;
    case rmNavtex:
        if (AfcDown()) AfcFsk();
        SquelchOpen = ToneSquelch();
        NavtexDecoder.SquelchOpen = SquelchOpen;
        NavtexDecoder.ProcessBlock(Samples, BlockSize);
        break;
    case rmPactor:
        if (AfcDown()) AfcFsk();
        SquelchOpen = ToneSquelch();
        Pactor100Decoder.SquelchOpen = SquelchOpen;
        Pactor200Decoder.SquelchOpen = SquelchOpen;
        TPactorFecDecoder::ProcessBlockPair(Pactor100Decoder, Pactor200Decoder, Samples, BlockSize);
        break;
    case rmDscHf:
        if (AfcDown()) AfcFsk();
        [[fallthrough]];
    case rmDscVhf:
        SquelchOpen = ToneSquelch();
        DscDecoder.SquelchOpen = SquelchOpen;
        DscDecoder.ProcessBlock(Samples, BlockSize);
        break;
    case rmSame:
        SquelchOpen = ToneSquelch();
        SameDecoder.SquelchOpen = SquelchOpen;
        // With Use1050Hz the SAME decoder's alert-tone test runs here, before the samples.
        if (Use1050Hz) SameDecoder.CheckTone();
        SameDecoder.ProcessBlock(Samples, BlockSize);
        break;
    case rmFax:
        if (FaxDecoder.FaxState == TFaxDecoder::fsAligning && AfcDown()) AfcFax();
        SquelchOpen = RangeSquelch();
        FaxDecoder.SquelchOpen = SquelchOpen;
        FaxDecoder.ProcessBlock(Samples, BlockSize);
        break;
    default:
        return;
    }
    if (FOnBlock) FOnBlock(Samples, BlockSize);
}

// ---- File road ----

int32_t TRxChain::BeginFileDecoding(int32_t OpenCode) {
    FileProblem.clear();
    if (OpenCode != 0) {
        FileProblem = WaveReader.GetOpenProblem();
        return fdOpenError;
    }
    if (!WaveReader.FormatSupported()) {
        FileProblem = WaveReader.FormatProblem();
        WaveReader.Close();
        return fdUnsupported;
    }
    // The file's reduced rate times the card's measured-to-nominal ratio, so that a file decodes
    // with the same clock correction as the card. The ratio is taken against the class's nominal
    // input rate (12000 in the 48000 Hz class, 11025 in the others): against 11025 a file would
    // play 8.8 % fast while the card records at 48000 Hz.
    const TWaveRead::TWaveFormat& f = WaveReader.GetFormat();
    const double nominalInput = double(NominalRate()) / InputDecimation();
    double rate = double(f.SampleRate) / WaveReader.GetReduction() * CardInputRate / nominalInput;
    if (InitInputResampler(rate) != 0) {
        FileProblem = Sysutils::Format("%u samples per second cannot be converted", f.SampleRate);
        WaveReader.Close();
        return fdUnsupported;
    }
    FileDecoding = 1;
    FileBlockFlag = 1;
    // The file's first block begins with its first sample, not with what the card left unfinished.
    BlockFill = 0;
    return fdOk;
}

int32_t TRxChain::StartFileDecoding(const AnsiString& FileName) {
    return BeginFileDecoding(WaveReader.Open(FileName));
}

int32_t TRxChain::StartFileDecodingMemory(const void* Data, size_t Size) {
    return BeginFileDecoding(WaveReader.OpenMemory(Data, Size));
}

bool TRxChain::FileDataLeft() const {
    int32_t align = WaveReader.GetFormat().BlockAlign;
    return WaveReader.IsOpen() && align > 0 && align <= WaveReader.GetDataLeft();
}

void TRxChain::DecodeFileStep() {
    int16_t samples[BlockSize];
    WaveReader.ReadSamples(samples, BlockSize);
    if (InputResampler.PassesThrough()) {
        // A file at the working rate without a card correction: the converter would hand each
        // sample on as it is, and the block takes it as ResampleOutput takes a whole number.
        for (int32_t i = 0; i < BlockSize; ++i) {
            BlockBuffer[BlockFill] = int16_t(std::max<int32_t>(samples[i], -32767));
            if (++BlockFill >= BlockSize) BlockFull();
        }
        InputResampler.PassedOn(samples[BlockSize - 1]);
        return;
    }
    // The converter's callback is ResampleOutput (InitInputResampler): called directly.
    const auto out = [this](double x) { ResampleOutput(x); };
    for (int32_t i = 0; i < BlockSize; ++i)
        InputResampler.Push(samples[i], out);
}

void TRxChain::FinishFileDecoding() {
    // Zeros complete the block that holds the file's last samples: a step's worth, and more until a
    // block has been cut since they began (at a reduced rate above 11025 Hz a step's worth of zeros
    // makes less than a block). The converter makes fewer than a block's samples per input, so a
    // block was cut exactly when the fill went down.
    bool cut = false;
    for (int32_t i = 0; i < BlockSize || !cut; ++i) {
        const int32_t fill = BlockFill;
        InputResampler.Push(0.0);
        cut = cut || BlockFill < fill;
    }
    // The zeros left over do not lead off the live input's first block.
    BlockFill = 0;
    InitInputResampler(CardInputRate);
    FileDecoding = 0;
    FileBlockFlag = 0;
    WaveReader.Close();
    // The live input resumes at once.
    for (int32_t n = SoundFifo.GetItemCount(); n > 0; --n)
        PostToWindow(WM_BLOCKREADY);
}

// ---- Wave capture ----

int32_t TRxChain::OpenWaveCapture(const AnsiString& FileName) {
    int32_t code = CaptureWriter.Open(FileName, 1, 16, NominalRate());
    CaptureOn = code == 0 ? 1 : 0;
    return code;
}

int32_t TRxChain::CloseWaveCapture() {
    CaptureOn = 0;
    return CaptureWriter.Close();
}
