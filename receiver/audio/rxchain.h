// The receive chain: sound buffers in, blocks of 2048 samples at exactly 11025 samples per second
// out, each with its spectrum and squelch decision, handed to the decoder of the current mode.
//
// The main window owns one TRxChain and forwards its operations of the same names to it. The chain
// is the decoders' context (TRxContext: what they read and the oscillogram they write) and holds the
// rest of the window-thread state that the block step and the display share (tone state, card-rate
// state, flags, spectra) as plain public fields, the program-wide receive objects of the block road
// (the input queue, the input decimators, the rate converter, the WAV reader of the file road and the
// capture writer) and the decoders of the seven modes.
//
// Everything here runs on the window thread, except SoundFifo.Put, which the sound thread calls.
#pragma once

#include "receiver/audio/bufbuffifo.h"
#include "receiver/audio/wavread.h"
#include "receiver/audio/wavwrite.h"
#include "receiver/decoders/rxcontext.h"
#include "receiver/dsp/filters.h"
#include "receiver/dsp/uniresample.h"

#include <algorithm>
#include <functional>
#include <memory>

class TDscDecoder;
class TFaxDecoder;
class TFecDecoder;
class TPactorFecDecoder;
class TRttyDecoder;
class TSameDecoder;

// The receive mode; stored as "Mode" in the settings file.
enum TRxMode : uint8_t {
    rmRtty = 0,
    rmNavtex = 6,
    rmPactor = 10,
    rmFax = 20,
    rmSame = 22,
    rmDscHf = 24,
    rmDscVhf = 26
};

// Sees each block of 2048 samples after the decoder of the current mode has taken it (test and tool
// sink; the spectra and SquelchOpen are those of this block).
using TRxBlockEvent = std::function<void(const int16_t* Samples, int32_t Count)>;

class TRxChain : public TRxContext {
public:
    // Working rate (the block and the spectrum's bins are the context's).
    static constexpr double WorkRate = 11025.0;
    // Waiting card buffers from which the live spectrum is no longer posted.
    static constexpr int32_t SpectrumBacklog = 7;
    // Waiting buffers from which one drain call goes on with the next, and its most per call.
    static constexpr int32_t DrainBacklog = 8;

    TRxChain();
    ~TRxChain() override;
    TRxChain(const TRxChain&) = delete;
    TRxChain& operator=(const TRxChain&) = delete;

    void SetOnBlock(TRxBlockEvent Value) { FOnBlock = std::move(Value); }

    // ---- Block road ----

    // Drains queued card buffers: picks the channel, reduces the rate, feeds the converter (unless a
    // file is being decoded) and writes the capture. One buffer per call, unless 8 or more remain
    // queued after it; at most 8.
    void ProcessSoundBuffers();
    // The converter's output callback: rounds, clips to -32767..32767 and collects blocks.
    void ResampleOutput(double x) {
        // Clipped without branches (the sign and size of audio are random).
        BlockBuffer[BlockFill] = int16_t(std::min(std::max(Filters::RoundHalfUp(x), -32767.0), 32767.0));
        if (++BlockFill >= BlockSize) BlockFull();
    }
    // One block at 11025 samples per second: manual request, spectrum, display message, AFC,
    // squelch, decoder.
    void ProcessBlock(const int16_t* Samples, int32_t FromFile);

    // InputResampler.Init(inRate, 11025, ResampleOutput); 0, or -1 when the rate is refused and the
    // previous rate stays.
    int32_t InitInputResampler(double inRate) override;
    // ClassRate() = SamplingFreq.
    void KeepClassRate() override { ClassRate() = SamplingFreq; }
    // Fewer than SpectrumBacklog card buffers wait, or a file is being decoded.
    bool MayRefreshDisplay() const override;
    // The input decimation of a nominal class (NomSamplingFreqK): 4 for 44100 and 48000, 2 for 22050,
    // else 1.
    static int32_t InputDecimation(int32_t RateClass);
    int32_t InputDecimation() const { return InputDecimation(NomSamplingFreqK); }
    // The nominal card rate of the class: 22050, 44100, 48000 or 11025.
    uint32_t NominalRate() const;
    // The kept measured rate of the class (SamplingFreq11 ... SamplingFreq48).
    double& ClassRate();

    // The tone state from the two tones (bins follow as (tone + 8) / 16).
    void SetToneState(int32_t low, int32_t high);
    // Tunes to a centre (tone units) with a shift (Hz) as the receiver's shift switch re-centres:
    // ShiftBins and ShiftUnits from the shift, the tones half the shift's units (halved with
    // truncation) on either side of the centre, which is kept inside 912..8880 with them, and the
    // AFC references on the new bins. Retunes nothing.
    void TuneCentre(int32_t Centre, double ShiftHz);
    // Hands the tones to every FSK decoder but SAME's: RTTY, NAVTEX, PACTOR 100 and 200 Bd, DSC.
    void RetuneDecoders();

    // ---- Automatic frequency control (run by the block step while the host's A&FC button is
    // down; each keeps the tones on the signal in the peak-hold spectrum, never further than the
    // local deviation from where they are nor than the global deviation from the references) ----

    // RTTY at 100 Bd, NAVTEX, PACTOR and DSC HF: the best tone pair at the fixed shift, centred.
    void AfcFsk();
    // RTTY below 100 Bd: a jump to a clearly stronger pair, then each tone refined on its own.
    void AfcRttyJump();
    // The lower tone alone, the shift kept between 2/3 and 4/3 of ShiftBins.
    void AfcRttyLow();
    // The upper tone alone, the same way.
    void AfcRttyHigh();
    // Fax while phasing: follows one tone (the upper with ReverseTones, else the lower) and sets
    // the fax decoder's carrier between the tones; the FSK decoders are not retuned.
    void AfcFax();
    // The deviations of the host's up-downs in bins: floor(Hz x 2048 / 11025 + 0.5).
    int32_t AfcLocalBins() const;
    int32_t AfcGlobalBins() const;
    // The window half-width of the searches: half the RTTY speed in bins, at most a quarter of the
    // shift.
    int32_t AfcHalfWidth() const;

    // ---- File road (the steps of Decode From File; the window adds dialogs, pacing and the
    // message pump) ----

    // Result codes of StartFileDecoding.
    enum : int32_t { fdOk = 0, fdOpenError = 1, fdUnsupported = 2 };
    // Opens the file and points the converter at its reduced rate corrected by the card's
    // measured-to-nominal ratio. fdOpenError: "File Open Error!"; fdUnsupported: "Unsupported audio
    // format!" (both under "File Error"); the receive chain is then untouched. An opened file's
    // first block starts empty.
    int32_t StartFileDecoding(const AnsiString& FileName);
    // The same over a WAV image in memory.
    int32_t StartFileDecodingMemory(const void* Data, size_t Size);
    // Why the last start refused its file, in words for the user (empty after fdOk).
    const AnsiString& GetFileProblem() const { return FileProblem; }
    // Whether a whole frame is left to decode.
    bool FileDataLeft() const;
    // One step: 2048 samples of the reduced file rate into the converter (blocks run from inside).
    void DecodeFileStep();
    // Completes the last partial block with zeros (2048, and more until a block is cut), starts the
    // next block empty, returns the converter to the card rate, clears the flags, closes the file and
    // posts one WM_BLOCKREADY per waiting card buffer.
    void FinishFileDecoding();

    // ---- Wave capture ----

    // Opens CaptureWriter (1 channel, 16 bits, the nominal card rate); the TWaveWrite::Open code.
    int32_t OpenWaveCapture(const AnsiString& FileName);
    // Closes it; the TWaveWrite::Close code.
    int32_t CloseWaveCapture();

    // ---- Shared window-thread state ----

    TRxMode CurrentMode = rmRtty;
    // Tones in tone units (1/16 bin), the same as FFT bins, the shift in both, the AFC references.
    int32_t LowTone = 4800;
    int32_t HighTone = 5312;
    int32_t LowBin = 300;
    int32_t HighBin = 332;
    int32_t ShiftUnits = 1337;
    int32_t ShiftBins = 84;
    int32_t AfcRefLow = 300;
    int32_t AfcRefHigh = 332;
    int32_t RttyBaud = 50;
    // The squelch decision of the current block for the current mode's decoder(s): 1 open (or
    // squelch off), 0 closed.
    int32_t SquelchOpen = 1;
    int32_t Use1050Hz = 0;

    // Card-rate state.
    double SamplingFreq11 = 11025.0;
    double SamplingFreq22 = 22050.0;
    double SamplingFreq44 = 44100.0;
    double SamplingFreq48 = 48000.0;
    // 0 mono, 1 left, 2 right (stereo buffers).
    int32_t SoundCardChannel = 0;

    // Window flags.
    int32_t Closing = 0;
    int32_t SoundRestarting = 0;
    // A wave-in device is open (the sound input sets it).
    int32_t WaveInOpen = 0;
    int32_t StartStopRequest = 0;
    int32_t FileDecoding = 0;
    int32_t FileBlockFlag = 0;
    int32_t FastDecoding = 0;
    int32_t SpectrumPending = 0;
    int32_t CaptureOn = 0;
    int32_t BlockStepBusy = 0;

    // Peak-hold magnitudes by bin (only FirstBin..LastBin are written; the smoothed ones are the
    // context's FastSpectrum).
    double SlowSpectrum[BlockSize] = {};

    // One queued card buffer, and the block being filled by ResampleOutput.
    int16_t InputBuffer[TBufBufFifo::BufferSize / 2] = {};
    int16_t BlockBuffer[BlockSize] = {};
    int32_t BlockFill = 0;

    // The FFT of the current block.
    double FftRe[BlockSize] = {};
    double FftIm[BlockSize] = {};

    // Program-wide receive objects of the block and file roads.
    TWaveRead WaveReader;
    TWaveWrite CaptureWriter;
    TBufBufFifo SoundFifo;
    TUniResample InputResampler;
    Decimator2Ex InputDecimatorEx;
    Decimator2 InputDecimator;
    // The decoders (built here, each on this chain as its context; reach them through the
    // references). The fax decoder is fed every sample in fax mode; the AFC follows its signal while
    // it phases. The SAME decoder records the voice of each block, tests for the 1050 Hz tone and
    // takes every sample in SAME mode. The DSC decoder serves both DSC modes (100 Bd HF, 1200 Bd
    // VHF). The PACTOR FEC decoders at 100 and 200 Bd are both fed every sample in PACTOR mode.
private:
    std::unique_ptr<TFaxDecoder> FFaxDecoder;
    std::unique_ptr<TSameDecoder> FSameDecoder;
    std::unique_ptr<TDscDecoder> FDscDecoder;
    std::unique_ptr<TRttyDecoder> FRttyDecoder;
    std::unique_ptr<TFecDecoder> FNavtexDecoder;
    std::unique_ptr<TPactorFecDecoder> FPactor100Decoder;
    std::unique_ptr<TPactorFecDecoder> FPactor200Decoder;

public:
    TFaxDecoder& FaxDecoder;
    TSameDecoder& SameDecoder;
    TDscDecoder& DscDecoder;
    TRttyDecoder& RttyDecoder;
    TFecDecoder& NavtexDecoder;
    TPactorFecDecoder& Pactor100Decoder;
    TPactorFecDecoder& Pactor200Decoder;

private:
    // The tone squelch rule: open when off, else when either tone bin's peak hold is strictly above
    // the level.
    int32_t ToneSquelch() const;
    // The fax rule: open when off, else when any bin from LowBin to HighBin is strictly above.
    int32_t RangeSquelch() const;
    // SlowSpectrum[Bin], 0 for a bin outside the table.
    double PeakHold(int32_t Bin) const;
    // Whether the host's A&FC button is down.
    bool AfcDown() const;
    // AfcRttyLow (Upper false) or AfcRttyHigh.
    void AfcRttyTone(bool Upper);
    // The centroid of bin b in tone units with weights w(b - 1), w(b), w(b + 1); false when they
    // sum to 0.
    template <class TWeight> static bool Centroid(int32_t b, TWeight w, int32_t& Tone);
    // The same over the bins From .. To.
    template <class TWeight> static bool Centroid(int32_t From, int32_t To, TWeight w, int32_t& Tone);
    // The noise level of the peak-hold spectrum: its median over FirstBin..LastBin.
    double NoiseFloor() const;
    // SlowSpectrum[Bin] above the noise level Floor (0 where it is not, and outside the spectrum).
    double AboveFloor(int32_t Bin, double Floor) const;
    // How far a signal stands above the noise level Floor within the global deviation of the
    // references, in a pair of tone windows (half-width h, the shift apart) or a single one: 0 not
    // at all, 1 above it, 2 clearly.
    // Pair: the lower tone's bin of the pair whose weaker window stands highest.
    int32_t SignalAboveNoise(int32_t h, double Floor, int32_t& Pair) const;
    // Counts the blocks in a row in which a signal stood above the noise (SignalAboveNoise with
    // the noise floor of this block); whether the control may move the tones: at once for a clear
    // signal, else after a few blocks.
    bool AfcSignalSteady(int32_t h, double Floor);
    int32_t AfcSignalBlocks = 0;
    // Blocks of the pair search since a signal came up (counted up to a few): 0 after a block
    // without any signal or a new tuning.
    int32_t AfcPullBlocks = 0;
    // That pair in the last block with noise in the spectrum (-1: none).
    int32_t AfcStrongestPair = 0;
    // The sum of SlowSpectrum over k - h .. k + h, counting only bins above Floor and below Ceiling.
    double WindowSum(int32_t k, int32_t h, int32_t Floor, int32_t Ceiling) const;
    void PostToWindow(UINT Msg);
    // A block is collected: it goes through the block step and the next one starts empty.
    void BlockFull();
    int32_t BeginFileDecoding(int32_t OpenCode);

    TRxBlockEvent FOnBlock;
    AnsiString FileProblem;
    // The picked card samples and the first halving's values on their way to the converter.
    double Picked[TBufBufFifo::BufferSize / 2] = {};
    double Halved[TBufBufFifo::BufferSize / 4] = {};
};
