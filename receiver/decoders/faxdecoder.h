// HF weather fax: start and stop tones, line-rate detection and phasing, the picture line by line,
// and the operations on the received picture (save as PNG and file it, reload, shift, slant
// correction, zoom).
//
// The signal is a frequency-modulated carrier (1900 Hz by default; black at the lower, white at the
// upper end of the shift). Every sample is mixed down with the carrier oscillator, low-passed in I
// and Q, and its phase step turned into a value from -1 (black) to +1 (white). The demodulated values
// are analysed 8192 at a time for the APT tones (300 Hz starts IOC 576, 675 Hz IOC 288, 450 Hz
// stops); the phasing lines (black with a short white pulse) give the line rate after three matching
// periods and then the line start, one pixel per line towards the pulse's middle; the picture follows
// in 16 grey steps, line after line, in a picture that grows in steps of 500 lines.
//
// Three refinements keep pictures readable in noise. The picture and the phasing decisions take the
// phase step averaged over a few samples (the products of successive baseband samples summed before
// the angle is taken, which noise disturbs far less than single steps), and each pixel is the mean
// over its samples rather than one sample of them. The phasing decisions see that value smoothed over
// LevelSpan samples, and the pixels take it as many samples late, so the line start found on the
// smoothed level is the line start of the pixels. The oscillogram and the tone analysis keep the
// single-step value. How many samples the phase step is averaged over follows the signal-to-noise
// ratio that the envelope of the baseband shows (a clean fax signal has a steady one): a weak
// reception is read smoother, a strong one at full resolution; the span is chosen as a reception
// starts its phasing and holds for its picture.
//
// The line rate and the line start are not taken from single phasing lines alone, which noise
// breaks up: the phasing is folded at the period of each line rate, and the rate whose fold shows
// one clear white pulse on black decides (a period seen three times is taken at once only when the
// fold agrees with it), the pulse's place in the fold giving the line start.
//
// The decoder reaches the fax window (its picture, status bar, boxes and buttons), the picture files
// and the main window through TFaxHost, which the fax window implements (tools and tests keep the
// picture in memory). It reads the sine table, the tone state, the card rates and the input queue of
// the receive chain and writes its oscillogram ring.
//
// The receive chain owns one instance (FaxDecoder) and feeds it every sample in fax mode. Window
// thread only.
#pragma once

#include "platform/rtl/system.h"
#include "platform/rtl/winbase.h"
#include "receiver/dsp/filters.h"

#include <cstdint>
#include <vector>

class TRxContext;

// What the fax decoder needs of the fax window, of the picture files and of the main window.
class TFaxHost {
public:
    virtual ~TFaxHost() = default;

    // ---- The picture: 8 bits per pixel with a grey palette (entry i is grey i), one byte per pixel ----

    // Resizes keeping the pixels of the common top-left part; new pixels are white (255).
    virtual void SetPictureSize(int32_t Width, int32_t Height) = 0;
    virtual int32_t GetPictureWidth() = 0;
    virtual int32_t GetPictureHeight() = 0;
    // The GetPictureWidth pixels of a row (0 is the top), valid until the picture is resized.
    virtual uint8_t* PictureRow(int32_t Row) = 0;
    // Sizes the picture control to the picture divided by ZoomDivisor and repaints it.
    virtual void ShowPicture(int32_t ZoomDivisor) = 0;
    // Repaints the picture control (new lines arrived).
    virtual void RefreshPicture() = 0;
    // Writes a 24-bit copy of the picture as the PNG file Name ("Messages\...") at compression
    // level 6 through the fax window's image I/O component, whole or not at all; Replace allows it
    // to replace the file of the same reception (a second save). False when it could not be written;
    // the host has then reported why ("Image save error!").
    virtual bool SavePicture(const AnsiString& Name, bool Replace) = 0;
    // The name of a new picture from the message store's naming rule: "Messages\YYMMDD-hhmmss.PNG"
    // of MessageTime, or of the first second after it at which no stored file has the name. Empty
    // (reported) when there is none.
    virtual AnsiString NewPictureName() = 0;
    // Reads a PNG file as 24 bits per pixel and hands back its size and the first byte (blue) of each
    // pixel, row after row; false when the component reports the load failed.
    virtual bool LoadPicture(const AnsiString& Name, int32_t& Width, int32_t& Height,
                             std::vector<uint8_t>& Pixels) = 0;

    // ---- The fax window's controls ----

    // The status bar FaxStatusBar: 0 zoom, 1 line rate, 2 IOC, 3 state text.
    virtual void SetFaxStatus(int32_t Panel, const AnsiString& Text) = 0;
    virtual AnsiString GetFaxStatus(int32_t Panel) = 0;
    // IocBox (items "288", "576") and LpmBox (items "60" ... "360"): the chosen item, and the text.
    virtual void SetIocIndex(int32_t Index) = 0;
    virtual void SetLpmIndex(int32_t Index) = 0;
    virtual AnsiString GetIocText() = 0;
    virtual AnsiString GetLpmText() = 0;
    // ReStartButton shown down while a reception runs.
    virtual void SetReceivingButton(bool Down) = 0;
    // SlantButton enabled.
    virtual void SetSlantEnabled(bool Enabled) = 0;

    // ---- The main window ----

    // MessageTime: the time of the current reception; its year 0xFFFF marks it saved.
    virtual SYSTEMTIME& GetMessageTime() = 0;
    // MessageTime := now (UTC when "UseUTC" is on).
    virtual void StampMessageTime() = 0;
    // "FaxShift": the shift in Hz (300, 800 or 1000) that the demodulator scales to -1..+1.
    virtual int32_t GetFaxShift() = 0;
    // Makes sure a folder of the working folder exists (reports when it cannot).
    virtual void MakeFolder(const AnsiString& Name) = 0;
    // A box with an OK button.
    virtual void ShowError(const AnsiString& Text, const AnsiString& Caption) = 0;
    // The answers of a question box.
    enum TAnswer : uint8_t { faYes, faNo, faCancel };
    // A question box with Yes, No and Cancel.
    virtual TAnswer AskYesNoCancel(const AnsiString& Text, const AnsiString& Caption) = 0;
    // Status panel 9 of the main window.
    virtual void SetMainStatus(const AnsiString& Text) = 0;
    // Files a new picture ("YYMMDD-hhmmss.PNG", without folder) in the message tree, keeping the
    // tree's focus, and lets the viewer follow the focused item.
    virtual void FilePicture(const AnsiString& Name) = 0;
    // Writes the card-rate keys (NomSamplingFreqK, SamplingFreq and the class's own rate) to the
    // settings file.
    virtual void SaveCardRates() = 0;
};

class TFaxDecoder {
public:
    // Reception states.
    enum : int32_t { fsIdle = 0, fsStartTone = 1, fsPhasing = 2, fsAligning = 3, fsReceiving = 10 };
    // The line rates the phasing detects, in the order of LpmVotes and of LpmBox.
    static constexpr int32_t RateCount = 6;
    static constexpr int32_t Rates[RateCount] = {60, 90, 120, 180, 240, 360};
    // 11025 x 60: samples per minute.
    static constexpr double SamplesPerMinute = 661500.0;
    // Demodulated values per tone analysis, and the sizes of the arc sine table.
    static constexpr int32_t AptSize = 8192;
    static constexpr int32_t ArcSinSize = 4096;
    // Oscillogram: one value per OscStep samples.
    static constexpr int32_t OscStep = 60;
    // Lines by which the picture grows while receiving, and while shifting.
    static constexpr int32_t GrowLines = 500;
    static constexpr int32_t ShiftGrowLines = 50;
    // The height of a new reception's picture.
    static constexpr int32_t FirstLines = 1000;
    // Status panels of the fax window.
    static constexpr int32_t ZoomPanel = 0;
    static constexpr int32_t LpmPanel = 1;
    static constexpr int32_t IocPanel = 2;
    static constexpr int32_t StatePanel = 3;
    // The year of MessageTime that marks the reception as saved under SavedName.
    static constexpr uint16_t SavedYear = 0xFFFF;
    // The largest zoom divisor.
    static constexpr int32_t MaxZoomDivisor = 16;

    explicit TFaxDecoder(TRxContext& Chain);
    TFaxDecoder(const TFaxDecoder&) = delete;
    TFaxDecoder& operator=(const TFaxDecoder&) = delete;

    // The fax window (null: none; Process then does nothing).
    void SetHost(TFaxHost* Value) { Host = Value; }
    TFaxHost* GetHost() const { return Host; }

    // Once: 1900 Hz, 120 lpm, IOC 576, the arc sine table, the picture, Reset, idle. Called by the
    // main window's first activation.
    void Start();
    // A fresh reception: counters, line width and pixel length from Ioc and Lpm, filters cleared, a
    // white picture LineWidth x 1000, the status panels of IOC and line rate; idle.
    void Reset();
    // Phasing (state 2) with fresh phasing counters; ReStartButton down.
    void StartReceive();
    // Idle; ReStartButton up; the picture cut to the received lines.
    void StopReceive();
    // The carrier oscillator's increment in tone units (the centre between the two tones).
    void SetCarrier(int32_t Inc) { CarrierInc = Inc; }
    // Each is taken only when 0 or more.
    void SetSensitivities(int32_t Start, int32_t Restart, int32_t Stop);
    // Taken only when at least 100.
    void SetMaxLines(int32_t Lines);
    int32_t GetStartSensitivity() const { return StartSensitivity; }
    int32_t GetRestartSensitivity() const { return RestartSensitivity; }
    int32_t GetStopSensitivity() const { return StopSensitivity; }
    int32_t GetMaxLines() const { return MaxLines; }
    // IocBox and LpmBox show Ioc and Lpm (LpmBox unchanged for a rate it does not list).
    void ShowIocLpm();
    // Ioc and Lpm from the boxes' texts (576 and 120 when they do not parse).
    void ReadIocLpm();

    // One signed 16-bit sample.
    void Process(int16_t Sample);
    // The same as Process for each of Count samples, for a whole block (the same results).
    void ProcessBlock(const int16_t* Samples, int32_t Count);

    // ---- Picture operations ----

    // Saves the picture under a new name from the host's naming rule (or over SavedName when this
    // reception was saved before) and files a first save in the message tree. A failed save (the host
    // reports it) neither files the picture nor marks it saved.
    void SaveImage();
    // The program closes: a picture being received (phasing, aligning or receiving) is stopped, and
    // saved as the stop tone would save it when it came through its phasing and holds at least
    // MinSavedLines lines, so that nothing received is lost and no reception that had only begun
    // leaves a sliver of a picture in the store.
    void SaveOnClose();
    static constexpr int32_t MinSavedLines = 16;
    // Loads a PNG file ("Messages\...") into the picture for editing; stops any reception.
    void ReloadImage(const AnsiString& Name);
    // Makes the clicked column X (control coordinates) column 0 of every line; clicks outside the
    // picture are ignored.
    void ShiftImage(int32_t X);
    // Corrects the slant along a line the user drew from (X1, Y1) to (X2, Y2) (picture pixels) on an
    // edge that should be vertical: a new card rate, offered in a question box, and the picture
    // resampled. A line that does not run downwards is refused in the status bar.
    void CorrectSlant(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // "M-" and "M+": the display divisor 1..16.
    void ZoomOut();
    void ZoomIn();

    // ---- State (public as the window and the tests read it) ----

    int32_t Started = 0;
    int32_t CarrierInc = 5647;
    int32_t CarrierPhase = 0;
    int32_t Lpm = 120;
    int32_t Ioc = 576;
    int32_t LineWidth = 1810;
    int32_t PixelX = 0;
    int32_t LineY = 0;
    int32_t OscCount = 0;
    int32_t AptPos = 0;
    int32_t Level = 0;
    int32_t WhiteLen = 1;
    int32_t BlackLen = 1;
    int32_t WhiteCount = 0;
    int32_t BlackCount = 0;
    int32_t LpmTimeout = 40;
    int32_t LpmVotes[RateCount] = {};
    int32_t LeftBlack = 0;
    int32_t RightBlack = 0;
    int32_t AlignLimit = 0;
    int32_t AlignArmed = 0;
    int32_t FalseToneCount = 0;
    double PrevI = 0.0;
    double PrevQ = 0.0;
    double SamplesPerPixel = 3.0;
    double PixelPhase = 0.0;
    int32_t StartSensitivity = 10;
    int32_t RestartSensitivity = 10;
    int32_t StopSensitivity = 10;
    int32_t MaxLines = 8000;
    AnsiString SavedName;
    // 1 when the squelch is off or a signal stands between the tones (the block step writes it).
    int32_t SquelchOpen = 0;
    int32_t FaxState = fsIdle;
    // Automatic start and stop on the tones (the fax window's AutoButton).
    int32_t AutoEnabled = 1;
    int32_t ZoomDivisor = 1;

    // The result of the last tone analysis (for tests and tools): the peak frequency in Hz, the
    // peak-to-mean ratio and the peak's amplitude on the demodulated scale; -1, 0 and 0 before the
    // first.
    int32_t LastToneHz = -1;
    double LastToneRatio = 0.0;
    double LastToneAmplitude = 0.0;
    // Tone analyses run so far.
    int64_t ToneAnalyses = 0;
    // The signal-to-noise ratio (power, in the baseband) that the envelope of the last 8192 samples
    // showed; very large for a clean signal.
    double SignalToNoise = 1e9;
    // Samples over which the phase step is averaged for the picture and the phasing now.
    int32_t GetProductSpan() const { return ProductSpan; }

private:
    // The demodulated value of a phase step from its sine: the arc sine scaled by the shift, clamped
    // to -1..+1, negated when the tones are reversed.
    inline double PhaseValue(double Sine) const;
    // The demodulated value of one sample from its filtered I and Q; Averaged receives the phase
    // step averaged over the last ProductSpan samples, on the same scale.
    double Discriminate(double I, double Q, double& Averaged);
    // Everything after the demodulator: oscillogram, tone analysis, the state's step.
    void Step(double v, double Averaged);
    // The averaging spans for the current pixel length and the noise of the reception.
    void SetSpans();
    // Adds one value of the phasing to the folds at every line rate's period.
    void Fold(double v);
    // How clearly the fold at rate i shows one white pulse on black: the mean of the brightest
    // pulse-wide stretch less that of the brightest other one (0 without two lines folded); Centre
    // receives the pulse's middle in samples from the fold's start, modulo the line period.
    double FoldScore(int32_t i, double& Centre) const;
    // The rate whose fold shows its pulse clearly and clearly better than any other's, or -1;
    // Lines: the least number of its lines that must be folded.
    int32_t FoldedRate(double Lines, double& Centre) const;
    // The line rate of RateCount index i is taken, the pulse's middle at Centre: aligning.
    void TakeRate(int32_t i, double Centre);
    // The line start at the pulse's middle Centre (samples from the fold's start, modulo a line).
    void AlignTo(double Centre);
    // Tone analysis of the last 8192 values; then the state machine.
    void AnalyseTones();
    // Strong: the peak reaches the least amplitude of a tone.
    void ToneEvent(int32_t r, double q, bool Strong);
    // A start tone of IOC ioc found (from idle, or restarting a reception).
    void StartTone(int32_t ioc, bool restart);
    void PhasingStep(double v, double level);
    void AlignStep(double v, double level);
    void PixelStep(double v);
    // The level with hysteresis; true on a falling edge (white to black).
    bool LevelStep(double v);
    // The picture sized and white from the top; the control and status as after a reset.
    void ClearPicture(int32_t Width, int32_t Height);
    // The picture's height changed: resized (new lines white) and the control follows.
    void SetPictureHeight(int32_t Height);
    // Whether the picture control may be repainted now: fewer than 7 input buffers wait, or a file
    // is being decoded.
    bool MayRefresh() const;
    // The scale of the demodulated value: 11025 / (FaxShift / 2); a new scale remakes PhaseTable.
    void UpdateScale();
    void ShowZoom();

    TRxContext& Chain;
    TFaxHost* Host = nullptr;
    FirFilter FilterI;
    FirFilter FilterQ;
    FirFilter VideoFilter;
    double Scale = 11025.0 / 400.0;
    double ArcSin[ArcSinSize] = {};
    // ArcSin[k] x Scale kept within -1..1, negated when the tones are reversed: what PhaseValue
    // gives for each entry.
    double PhaseTable[ArcSinSize] = {};
    bool TableReversed = false;
    int16_t AptSamples[AptSize] = {};
    std::vector<double> AptRe;
    std::vector<double> AptIm;
    // Resets so far: a reset inside a block makes the block path mix the rest of it anew.
    uint32_t Resets = 0;
    // Averaging of the phase steps: about 3.6 samples per pixel up to MaxResolutionSpan, more in
    // noise (NoiseSpan), 1 to MaxProductSpan samples; the running sums of the last ProductSpan
    // products.
    static constexpr int32_t MaxResolutionSpan = 15;
    static constexpr int32_t MaxProductSpan = 63;
    static constexpr int32_t Ring = 64;
    int32_t ProductSpan = 11;
    double NoiseSpan = 0.0;
    double RawPrevI = 0.0;
    double RawPrevQ = 0.0;
    double ProductRe[Ring] = {};
    double ProductIm[Ring] = {};
    double ProductSumRe = 0.0;
    double ProductSumIm = 0.0;
    int32_t ProductPos = 0;
    // The envelope's power and its square summed over the samples of the present window.
    double EnvelopeSum2 = 0.0;
    double EnvelopeSum4 = 0.0;
    int32_t EnvelopeCount = 0;
    // The folds of the phasing: per line rate, the sums and counts of the values that fell into each
    // stretch of FoldStep samples of the line; the samples folded, the sum of the stretch being
    // filled, and each rate's place in its line (in samples).
    static constexpr int32_t FoldStep = 8;
    // How many samples before the phasing value folded with it a sample's contribution to its
    // pixel shows (the video filter's middle tap, and the pixel's own taking of it; measured on clean
    // pictures at 60 to 360 lpm, where the edges then land in their own columns).
    static constexpr double PixelLag = 7.0;
    static constexpr int32_t MaxFoldBins = 11025 / FoldStep + 2;
    double FoldSum[RateCount][MaxFoldBins] = {};
    int32_t FoldCount[RateCount][MaxFoldBins] = {};
    int64_t FoldSamples = 0;
    double FoldFill = 0.0;
    double FoldPlace[RateCount] = {};
    // How much later than at the folds' start the averaged values come now (in samples): the folds'
    // places are that much behind the samples' count.
    double FoldLag = 0.0;
    // The averaged values of the last samples, their sum over LevelSpan for the phasing decisions,
    // and the delay at which the pixels take them: as much as the smoothing and the hysteresis delay
    // the level's edges (measured on clean pictures at 60 to 360 lpm, where the edges then land in
    // their own columns).
    static constexpr int32_t LevelSpan = 45;
    static constexpr int32_t History = 64;
    static constexpr int32_t PixelDelay = 24;
    double Averages[History] = {};
    double LevelSum = 0.0;
    int32_t HistoryPos = 0;
    // The filtered values of the pixel being sampled.
    double PixelSum = 0.0;
    int32_t PixelCount = 0;
    // The mixer products of a block, filtered in place.
    std::vector<double> BlockI;
    std::vector<double> BlockQ;
};
