#include "receiver/decoders/samedecoder.h"

#include "platform/rtl/sysutils.h"
#include "receiver/decoders/rxcontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 11025 / 520.83: samples per bit.
constexpr double SameSamplesPerBit = 21.168135476067047;
// While waiting for a preamble, an open message checks its time-out every this many bits.
constexpr int32_t TimeoutCheckBits = 512;
// The bit timing looks this many ring values to either side, over this many bits.
constexpr int32_t TimingReach = 2;
constexpr int32_t TimingBits = 10;
// The spectrum bin of a frequency, kept inside the bins the receive chain's spectrum holds (the
// tone test looks at all of them).
int32_t ToneBin(double hz) {
    return std::clamp(int32_t(std::floor(hz * 2048.0 / 11025.0 + 0.5)), TRxContext::FirstBin,
                      TRxContext::LastBin);
}

// A sum of squares of a tone's outputs up to this counts as silence.
constexpr double SilenceFloor = 1e-8;

} // namespace

TSameDecoder::TSameDecoder(TRxContext& Chain, std::unique_ptr<TPcmFileWriter> Recorder)
    : TFskDecoder(Chain.SineTable), FRecorder(std::move(Recorder)), Recorder(*FRecorder), Chain(Chain) {}

TSameDecoder::~TSameDecoder() {
    if (Recording) DropRecording();
}

uint32_t TSameDecoder::Tick() const {
    return FTickSource ? FTickSource() : Windows::GetTickCount();
}

void TSameDecoder::Start() {
    Running = 0;
    Bin900 = ToneBin(900.0);
    Bin1000 = ToneBin(1000.0);
    Bin1100 = ToneBin(1100.0);
    Bin1200 = ToneBin(1200.0);
    Reset();
    SetTones(LowToneUnits, HighToneUnits);
    OscCount = 0;
    Running = 1;
}

void TSameDecoder::Reset() {
    RestartSubSampling(SameSamplesPerBit);
    Detector.Setup(2756, Filtertaps::LowPass600.Count, Filtertaps::LowPass600.Taps);
    BitPhase = 0;
    SyncState = 0;
    BitCount = 0;
    CharCount = 0;
    BadCount = 0;
    PendingBad = 0;
    ShiftReg = 0;
    MessageOpen = 0;
    LastEventTick = 0;
    ToneCount = 0;
    Report.clear();
    // The message is dropped, so is its voice: no temporary file may stay behind.
    if (Recording) DropRecording();
}

inline void TSameDecoder::TakeOutput(const double* o) {
    Soft = UpperAmplitude(o, SilenceFloor) - LowerAmplitude(o, SilenceFloor);
}

inline void TSameDecoder::Step() {
    if (++OscCount >= SubSamples) {
        OscCount = 0;
        Chain.AppendOsc(Soft * OscScale);
    }
    SubPhase += 1.0;
    while (SubPhase >= SubStep) {
        SubPhase -= SubStep;
        Push(float(Soft));
    }
}

void TSameDecoder::Push(float value) {
    Store(value);
    if (++BitPhase < SubSamples) return;
    BitPhase = 0;
    if (SquelchOpen) {
        // The phase whose values were strongest over the last ten bits is the bit centre; the next
        // decision moves one value towards it.
        const int32_t a = RingIndex - SubSamples;
        double best = 0.0;
        int32_t bestOffset = 0;
        for (int32_t i = -TimingReach; i <= TimingReach; ++i) {
            double energy = 0.0;
            for (int32_t k = 0; k < TimingBits; ++k)
                energy += std::fabs(double(At(a + i - SubSamples * k)));
            if (energy > best) {
                best = energy;
                bestOffset = i;
            }
        }
        if (bestOffset > 0)
            --BitPhase;
        else if (bestOffset < 0)
            ++BitPhase;
    }
    BitStep(value);
}

void TSameDecoder::BitStep(float x) {
    ShiftReg = (ShiftReg >> 1) | (x > 0.0f ? 0x80000000u : 0u);
    ++BitCount;
    if (!SquelchOpen) ShiftReg = 0xFFFFFFFFu;

    if (ShiftReg == PreamblePattern) {
        DropTrailingBad();
        HandleEvent(seBurst);
        BitCount = 0;
        CharCount = 0;
        BadCount = 0;
        if (MessageOpen) {
            SyncState = 0;
            HandleEvent(seTimeoutCheck);
        }
        SyncState = 2;
        return;
    }
    if (SyncState == 0) {
        // The counter only matters modulo the check interval; keeping it small lets it run forever.
        if (BitCount >= TimeoutCheckBits) {
            BitCount = 0;
            if (MessageOpen) HandleEvent(seTimeoutCheck);
        }
        return;
    }
    if (BitCount < 8) return;
    BitCount = 0;
    uint8_t c = uint8_t(ShiftReg >> 24);
    if (CharCount > MaxBurstChars || !SquelchOpen) {
        EndBurst();
        return;
    }
    const bool bad = c >= 0x80 || (c < 32 && c != '\r' && c != '\n' && c != '\t');
    if (bad) {
        c = '_';
        if (++BadCount > MaxBadChars) {
            EndBurst();
            return;
        }
    }
    Burst[CharCount++] = char(c);
    // The end-of-message line is "NNNN" and nothing more: what the burst holds after it is the noise
    // read once the transmitter stopped, and the burst ends with its fourth character.
    const bool endLine = CharCount == 4 && IsEndOfMessageBurst();
    if (bad && !endLine) {
        // Shown only when a good character follows, inside the burst.
        ++PendingBad;
        return;
    }
    if (TRxHost* host = Chain.GetHost()) {
        // Each burst on a line of its own, from its first good character on.
        if (CharCount == PendingBad + 1) {
            host->PutChar('\r');
            host->PutChar('\n');
        }
        for (int32_t i = 0; i < PendingBad; ++i)
            host->PutChar('_');
        host->PutChar(c);
    }
    PendingBad = 0;
    // What the burst holds after the header's last field is no part of it (the noise after the
    // transmitter's last bit, read until enough of it is bad): the burst ends here.
    if (endLine || (c == '-' && HeaderComplete())) EndBurst();
}

void TSameDecoder::DropTrailingBad() {
    CharCount -= PendingBad;
    PendingBad = 0;
}

void TSameDecoder::EndBurst() {
    DropTrailingBad();
    HandleEvent(seBurst);
    SyncState = 0;
}

bool TSameDecoder::IsEndOfMessage() const {
    if (Chain.IgnoreSameEom) return false;
    int32_t n = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (Burst[i] == 'N') ++n;
    return n >= 3;
}

bool TSameDecoder::IsEndOfMessageBurst() const {
    return std::count(Burst, Burst + 4, 'N') >= 3;
}

bool TSameDecoder::IsStartOfMessage() const {
    static const char Zczc[4] = {'Z', 'C', 'Z', 'C'};
    int32_t n = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (Burst[i] == Zczc[i]) ++n;
    return n >= 3;
}

bool TSameDecoder::HeaderComplete() const {
    // ZCZC-ORG-EEE-PSSCCC...+TTTT-JJJHHMM-LLLLLLLL-: the header ends at the third "-" after the "+".
    // When the "+" or the "-" that follows the duration was damaged, the time of issue (the only
    // field of seven digits) followed by "-", the eight characters of the sender and a "-" ends it.
    const int32_t n = CharCount;
    if (n < 4 || Burst[n - 1] != '-' || !IsStartOfMessage()) return false;
    const char* plus = std::find(Burst + 4, Burst + n, '+');
    if (std::count(plus, Burst + n, '-') == 3) return true;
    constexpr int32_t SenderLength = 8, TimeLength = 7;
    const int32_t timeEnd = n - 1 - SenderLength - 1;
    const int32_t timeStart = timeEnd - TimeLength;
    auto digit = [](char d) { return d >= '0' && d <= '9'; };
    if (timeStart < 5 || Burst[timeEnd] != '-' || digit(Burst[timeStart - 1])) return false;
    return std::all_of(Burst + timeStart, Burst + timeEnd, digit);
}

void TSameDecoder::AppendReport(const AnsiString& text) {
    // Bursts stop adding to a report that reached its ceiling; the closing lines still follow.
    if (Report.size() + text.size() <= MaxReportLength) Report += text;
}

void TSameDecoder::OpenMessage(const AnsiString& text) {
    TRxHost* host = Chain.GetHost();
    if (host) host->StampMessageTime();
    LastEventTick = Tick();
    StartRecording();
    Report = text;
    MessageOpen = 1;
    if (host) host->ShowMessageState(true);
}

void TSameDecoder::CloseMessage() {
    TRxHost* host = Chain.GetHost();
    if (host) host->SaveMessage(Report);
    if (host) host->SetManualMessage(0);
    MessageOpen = 0;
    if (host) host->ShowMessageState(false);
}

void TSameDecoder::HandleEvent(TSameEvent event) {
    TRxHost* host = Chain.GetHost();
    const uint32_t now = Tick();
    switch (event) {
    case seManual:
        if (!MessageOpen) {
            OpenMessage("*** Started manually ***\r\n");
            if (host) host->SetManualMessage(1);
        } else {
            Report += ("\r\n*** Stopped manually ***\r\n");
            if (host) host->SetManualMessage(1);
            CloseMessage();
        }
        break;
    case seTone:
        if (!MessageOpen) {
            OpenMessage("*** Started by 1050 Hz tone ***\r\n");
            if (host) host->SetManualMessage(0);
        } else if (now - LastEventTick > NewMessageGap) {
            // A new alert while the old one is still open: the old one is saved, a new one begins.
            Report += ("\r\n*** 1050 Hz tone detected ***\r\n");
            if (host) host->SaveMessage(Report);
            if (host) host->StampMessageTime();
            if (host) host->SetManualMessage(0);
            StartRecording();
            Report = "*** Started by 1050 Hz tone ***\r\n";
        }
        LastEventTick = now;
        break;
    case seTimeoutCheck:
        if (MessageOpen && CharCount <= 3 && SyncState != 2 &&
            now - LastEventTick > uint32_t(Chain.SameTimeout) * 60000u) {
            Report += ("\r\n*** Stopped by time-out ***\r\n");
            CloseMessage();
        }
        break;
    case seBurst: {
        if (CharCount < 4) break;
        const AnsiString text(Burst, size_t(CharCount));
        if (!MessageOpen) {
            if (IsStartOfMessage()) {
                OpenMessage(text + "\r\n");
                if (host) host->SetManualMessage(0);
            }
            CharCount = 0;
            break;
        }
        if (IsEndOfMessage()) {
            LastEventTick = now;
            Report += AnsiString(Burst, 4) + "\r\n";
            CharCount = 0;
            CloseMessage();
            break;
        }
        if (IsStartOfMessage()) {
            if (now - LastEventTick > NewMessageGap) {
                AppendReport("\r\n");
                if (host) host->SaveMessage(Report);
                if (host) host->StampMessageTime();
                if (host) host->SetManualMessage(0);
                Report.clear();
                StartRecording();
            }
            LastEventTick = now;
        }
        AppendReport(text + "\r\n");
        CharCount = 0;
        if (host) host->ShowMessageState(true);
        break;
    }
    }
    KeepReport();
}

void TSameDecoder::SaveOnClose() {
    if (!MessageOpen) return;
    // The burst being read is not judged: a header needs all of its fields to count.
    CharCount = 0;
    PendingBad = 0;
    SyncState = 0;
    Report += IncompleteText;
    CloseMessage();
}

bool TSameDecoder::ToneTest() const {
    // The peak between 900 and 1200 Hz, by its integer part.
    int32_t peak = -1;
    int32_t peakBin = Bin900;
    for (int32_t b = Bin900; b <= Bin1200; ++b)
        if (Chain.FastSpectrum[b] > double(peak)) {
            peak = int32_t(Chain.FastSpectrum[b]);
            peakBin = b;
        }
    if (Chain.IsSquelch && double(peak) < Chain.SquelchLevel) return false;
    if (peakBin < Bin1000 || peakBin > Bin1100) return false;
    // Everything outside 900..1200 Hz must stay below a third of the peak.
    const double limit = double(peak) / 3.0;
    for (int32_t b = TRxContext::FirstBin; b < Bin900; ++b)
        if (Chain.FastSpectrum[b] > limit) return false;
    for (int32_t b = Bin1200 + 1; b <= TRxContext::LastBin; ++b)
        if (Chain.FastSpectrum[b] > limit) return false;
    return true;
}

void TSameDecoder::CheckTone() {
    if (!ToneTest()) {
        ToneCount = 0;
        return;
    }
    if (ToneCount < MaxToneCount) ++ToneCount;
    if (ToneCount == ToneBlocks) HandleEvent(seTone);
}

AnsiString TSameDecoder::ReportFileOf(const AnsiString& VoiceTemp) {
    return Sysutils::ChangeFileExt(VoiceTemp, ".TXT");
}

namespace {

AnsiString StampText(const SYSTEMTIME& T) {
    return Sysutils::Format("%02d%02d%02d-%02d%02d%02d\r\n", T.wYear % 100, T.wMonth, T.wDay, T.wHour,
                            T.wMinute, T.wSecond);
}

} // namespace

void TSameDecoder::StartRecording() {
    // A recording the host never finished (it saved the message without moving the voice) is
    // dropped rather than left behind as a stray temporary file.
    if (Recording) DropRecording();
    TRxHost* host = Chain.GetHost();
    if (host) host->MakeFolder("Messages");
    SYSTEMTIME t, local;
    Windows::GetSystemTime(t);
    Windows::GetLocalTime(local);
    const int32_t date = (t.wYear % 100) * 10000 + t.wMonth * 100 + t.wDay;
    const int32_t time = t.wHour * 1000000 + t.wMinute * 10000 + t.wSecond * 100 + int32_t(Tick() % 100);
    TempName = AnsiString("Messages\\") + VoiceTempPrefix + Sysutils::IntToStr(date) +
               Sysutils::IntToStr(time) + ".WAV";
    if (Recorder.Open(TempName, 1, 16, 11025) != 0) {
        // A header that could not be written leaves a file behind; it holds nothing worth keeping.
        Sysutils::DeleteFile(TempName);
        if (host) host->ShowError("Wave File Open Error!", "File Error");
        Recording = 0;
        return;
    }
    Recording = 1;
    FReportStamps = StampText(local) + StampText(t);
    FKeptReport.clear();
    FReportKept = false;
}

void TSameDecoder::KeepReport() {
    if (!Recording || !MessageOpen || (FReportKept && Report == FKeptReport)) return;
    // Written whole each time (a few hundred bytes, once per header); a failure only costs the text a
    // recovery would find, so it is not reported.
    const AnsiString text = FReportStamps + Report;
    std::FILE* f = std::fopen(Sysutils::NativePath(ReportFileOf(TempName)).c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    FReportKept = std::fclose(f) == 0 && written;
    FKeptReport = Report;
}

void TSameDecoder::DropReportFile() {
    if (TempName.empty()) return;
    Sysutils::DeleteFile(ReportFileOf(TempName));
    FKeptReport.clear();
    FReportKept = false;
}

void TSameDecoder::RecordBlock(const int16_t* samples, int32_t count) {
    if (!Recording) return;
    if (Recorder.Write(samples, count) != 0) {
        DropRecording();
        if (TRxHost* host = Chain.GetHost()) host->ShowError("Wave file write error!", "File Error");
    }
}

void TSameDecoder::DropRecording() {
    Recording = 0;
    Recorder.Close();
    Sysutils::DeleteFile(TempName);
    DropReportFile();
}

bool TSameDecoder::FinishRecording(const AnsiString& name) {
    if (!Recording) return false;
    Recording = 0;
    Recorder.Close();
    // The host stores the report itself: the copy kept for a recovery goes.
    DropReportFile();
    if (Sysutils::RenameFile(TempName, name)) return true;
    // The name is taken (the message store picks a free one, so another program took it) or the
    // file system refused. The recording is reported and kept under its temporary name: a voice
    // message is never thrown away.
    if (TRxHost* host = Chain.GetHost()) host->ShowError("Wave file rename error!", "File Error");
    return false;
}

template class TFskDecoder<TSameDecoder, 7, 256>;
