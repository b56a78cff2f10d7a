#include "receiver/decoders/pactordecoder.h"

#include "receiver/decoders/rxcontext.h"
#include "receiver/dsp/crc16.h"
#include "receiver/dsp/filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Neighbouring header positions tried, and how many in a row must read the same header.
constexpr int32_t HeaderWindow = 11;
constexpr int32_t MinHeaderRun = 3;
// Positions on each side of the expected one that a byte read tries.
constexpr int32_t ByteSlack = 2;
// What the search waits after a packet that failed both the CRC and memory ARQ.
constexpr int32_t FailedSkip = 8;
// Samples that the front end reading the kept samples again runs before the first value it
// stores, so that its filters hold what they would hold had it run all along (the longest chain of
// them spans about 600 samples); a whole number of output periods, as the checkpoints.
constexpr int32_t WarmUp = TPactorFecDecoder::CheckpointSpacing;
// The CRC residue of a correct packet received with every byte inverted, by packet size.
constexpr uint16_t InvertedResidue100 = 0xC438;
constexpr uint16_t InvertedResidue200 = 0x77FF;

// The two header values, 0x55 and 0xAA, with the first received bit (bit 0) not examined: a header
// byte's class, or -1 for no header.
inline int32_t HeaderClass(int32_t byte) {
    int32_t masked = byte & 0xFE;
    return masked == 0x54 || masked == 0xAA ? masked : -1;
}

} // namespace

TPactorFecDecoder::TPactorFecDecoder(TRxContext& Chain)
    : TFskDecoder(Chain.SineTable), Chain(Chain), Again(Chain.SineTable) {
    // The second front end's filters take their largest sizes now, so that reading again never
    // allocates.
    Again.SetupBaud(200);
    Again.SetupBaud(100);
}

void TPactorFecDecoder::Start() {
    Running = 0;
    Baud = 100;
    SetBaud(100);
    SetTones(StartLowTone, StartHighTone);
    OscCount = 0;
    SkipCount = 0;
    Running = 1;
}

void TPactorFecDecoder::SetBaud(int32_t baud) {
    // The packet geometry exists for these two speeds only.
    Baud = baud == 200 ? 200 : 100;
    RestartSubSampling(11025.0 / Baud);
    Detector.SetupBaud(Baud);
    SkipCount = 0;
    LastCounter = -1;
    OutputCounter = -1;
    std::fill(std::begin(OutputData), std::end(OutputData), uint8_t(0));
    Discrimination = 0.0;
    Presence = 0.0;
    GoneSamples = 0;
    SinceHeader = 0;
    Kept = 0;
    NextCheckpoint = 0;
    LastPacketSample = -HistorySize;
    for (TCheckpoint& c : Checkpoints)
        c = TCheckpoint();
}

void TPactorFecDecoder::SetTones(int32_t low, int32_t high) {
    TFskDecoder::SetTones(low, high);
    const int32_t move = std::max(std::abs(low - ReadLow), std::abs(high - ReadHigh));
    if (move == 0) return;
    const bool far = move > std::abs(high - low) / 8;
    if (far || Kept == 0) {
        ReadLow = low;
        ReadHigh = high;
    }
    // Only while no packet has come from the kept samples: once packets are read the tones stand
    // on the signal, and reading a packet twice is no gain.
    if (far && Running && Kept - LastPacketSample > HistorySize) ReadAgain();
}

void TPactorFecDecoder::Process(int16_t sample) {
    if (!Running) return;
    Keep(sample);
    TFskDecoder::Process(sample);
}

void TPactorFecDecoder::ProcessBlock(const int16_t* samples, int32_t count) {
    if (!Running) return;
    const int32_t sets = Detector.ProcessBlock(samples, count);
    const double* out = Detector.GetBlockOut();
    const int32_t* at = Detector.GetBlockAt();
    for (int32_t i = 0, next = 0; i < count; ++i) {
        Keep(samples[i]);
        if (next < sets && at[next] == i) TakeOutput(out + 4 * next++);
        Step();
    }
}

inline void TPactorFecDecoder::Keep(int16_t sample) {
    if (Kept == NextCheckpoint) {
        Checkpoints[(Kept / CheckpointSpacing) % CheckpointCount] = {Kept, SubPhase, RingIndex};
        NextCheckpoint += CheckpointSpacing;
    }
    History[Kept & (HistorySize - 1)] = sample;
    ++Kept;
}

void TPactorFecDecoder::ReadAgain() {
    // The oldest point from which the kept samples, with the front end's warm-up before it, can be
    // read again.
    const int64_t oldest = std::max<int64_t>(WarmUp, Kept - HistorySize + WarmUp);
    const int64_t from = (oldest + CheckpointSpacing - 1) / CheckpointSpacing * CheckpointSpacing;
    if (from >= Kept) return;
    const TCheckpoint& c = Checkpoints[(from / CheckpointSpacing) % CheckpointCount];
    if (c.Sample != from) return;
    // The front end as it would stand had it run on these tones since SetBaud: its counters in
    // step (from - WarmUp is a whole number of output periods) and the oscillators' phases where
    // the new increments would have brought them.
    const int64_t start = from - WarmUp;
    Again.SetupBaud(Baud);
    Again.SetTones(Detector.IncLow, Detector.IncHigh);
    Again.PhaseLow = int32_t((start * Again.IncLow) & 0x7FFF);
    Again.PhaseHigh = int32_t((start * Again.IncHigh) & 0x7FFF);
    double soft = 0.0;
    for (int64_t n = start; n < from; ++n)
        if (Again.Process(History[n & (HistorySize - 1)]))
            soft = UpperAmplitude(Again.Out) - LowerAmplitude(Again.Out);
    // The values land where the first reading put them; a value of 0 (a closed squelch) stays.
    double phase = c.SubPhase;
    int32_t index = c.RingIndex;
    for (int64_t n = from; n < Kept; ++n) {
        if (Again.Process(History[n & (HistorySize - 1)]))
            soft = UpperAmplitude(Again.Out) - LowerAmplitude(Again.Out);
        phase += 1.0;
        if (phase >= SubStep) {
            phase -= SubStep;
            index = (index + 1) & (RingSize - 1);
            if (Ring[index] != 0.0f) Ring[index] = float(soft);
        }
    }
    // The front end goes on from where the new reading ends (the copy reuses its storage).
    Detector = Again;
    Soft = soft;
    // The search again over the positions whose values were rewritten and that it has passed.
    const int32_t L = LastByte();
    const int32_t last = RingIndex - (ByteLength * L + 2 * ByteLength);
    const int32_t positions = (last - c.RingIndex) & (RingSize - 1);
    if (positions > RingSize / 2) return;
    SkipCount = 0;
    for (int32_t i = 1; i <= positions; ++i)
        Search(c.RingIndex + i);
}

inline void TPactorFecDecoder::TakeOutput(const double* o) {
    const double upper = UpperAmplitude(o), lower = LowerAmplitude(o);
    Soft = upper - lower;
    Discrimination = upper + lower > SilenceFloor ? std::fabs(Soft) / (upper + lower) : 0.0;
}

inline void TPactorFecDecoder::Step() {
    // The end of the transmission: the squelch closed, no signal for SignalGoneSamples, or no header
    // for HeaderGoneSamples.
    Presence += (Discrimination - Presence) * PresenceWeight;
    GoneSamples = Presence >= PresenceThreshold ? 0 : std::min(GoneSamples + 1, SignalGoneSamples);
    SinceHeader = std::min(SinceHeader + 1, HeaderGoneSamples);
    if (!SquelchOpen || GoneSamples == SignalGoneSamples || SinceHeader == HeaderGoneSamples) LastCounter = -1;
    if (Baud == 200 && ++OscCount >= OscInterval) {
        OscCount = 0;
        Chain.AppendOsc(Soft * OscScale);
    }
    SubPhase += 1.0;
    if (SubPhase >= SubStep) {
        SubPhase -= SubStep;
        Push(SquelchOpen ? float(Soft) : 0.0f);
    }
}

void TPactorFecDecoder::ProcessBlockPair(TPactorFecDecoder& first, TPactorFecDecoder& second,
                                         const int16_t* samples, int32_t count) {
    // Both front ends first (each keeps its block's outputs), then the two decoders' steps in turn.
    TPactorFecDecoder* const decoders[2] = {&first, &second};
    const bool running[2] = {first.Running != 0, second.Running != 0};
    int32_t sets[2] = {0, 0};
    int32_t next[2] = {0, 0};
    for (int32_t d = 0; d < 2; ++d)
        if (running[d]) sets[d] = decoders[d]->Detector.ProcessBlock(samples, count);
    const double* out[2] = {first.Detector.GetBlockOut(), second.Detector.GetBlockOut()};
    const int32_t* at[2] = {first.Detector.GetBlockAt(), second.Detector.GetBlockAt()};
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t d = 0; d < 2; ++d) {
            if (!running[d]) continue;
            decoders[d]->Keep(samples[i]);
            if (next[d] < sets[d] && at[d][next[d]] == i) decoders[d]->TakeOutput(out[d] + 4 * next[d]++);
            decoders[d]->Step();
        }
    }
}

void TPactorFecDecoder::Push(float value) {
    Store(value);
    // The header under test lies a whole packet plus one byte behind the newest value, so that the
    // packet and the timing slack of its bytes are already in the ring.
    Search(RingIndex - (ByteLength * LastByte() + 2 * ByteLength));
}

void TPactorFecDecoder::Search(int32_t a) {
    if (SkipCount > 0) {
        --SkipCount;
        return;
    }
    double quality;
    const int32_t header = HeaderClass(HeaderByte(a, quality));
    if (header < 0) return;
    // Over one bit of positions, while they read the same header: the clearest wins (the earliest
    // of equal ones). The first position's byte and quality are those just read.
    int32_t run = 0;
    int32_t best = a;
    double bestQuality = 0.0;
    for (int32_t i = 0; i < HeaderWindow; ++i) {
        if (i > 0 && HeaderClass(HeaderByte(a + i, quality)) != header) break;
        ++run;
        if (quality > bestQuality) {
            bestQuality = quality;
            best = a + i;
        }
    }
    if (run < MinHeaderRun) return;
    SinceHeader = 0;
    ReadPacket(best);
}

int32_t TPactorFecDecoder::HeaderByte(int32_t p, double& quality) const {
    int32_t byte = 0;
    quality = 0.0;
    for (int32_t k = 0; k < 8; ++k) {
        float v = At(p + SubSamples * k);
        if (v > 0.0f) byte |= 1 << k;
        quality += std::fabs(double(v));
    }
    return byte;
}

uint8_t TPactorFecDecoder::ReadByte(int32_t x, int32_t& next, float* sums) const {
    int32_t q = x;
    double best = 0.0;
    for (int32_t p = x - ByteSlack; p <= x + ByteSlack; ++p) {
        const double s = Clarity(p, 8);
        if (s > best) {
            best = s;
            q = p;
        }
    }
    int32_t byte = 0;
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t c = q + SubSamples * k;
        float sum = At(c - 1) + At(c) + At(c + 1);
        if (sums) sums[k] = sum;
        if (sum > 0.0f) byte |= 1 << k;
    }
    // The timing follows the signal by at most one value per byte.
    next = x + ByteLength + (q > x ? 1 : q < x ? -1 : 0);
    return uint8_t(byte);
}

TPactorFecDecoder::TPolarity TPactorFecDecoder::CheckCrc() const {
    const int32_t L = LastByte();
    const uint16_t crc = Crc16::Crc16(Packet + 1, L);
    if (crc == Crc16::GoodResidue) return poNormal;
    if (crc == (L == 23 ? InvertedResidue200 : InvertedResidue100)) return poInverted;
    return poFailed;
}

void TPactorFecDecoder::ReadPacket(int32_t p) {
    const int32_t L = LastByte();
    int32_t x = p;
    for (int32_t i = 0; i <= L; ++i)
        Packet[i] = ReadByte(x, x, nullptr);
    TPolarity polarity = CheckCrc();
    if (polarity == poFailed) {
        SkipCount = FailedSkip;
        polarity = MemoryArq(p);
        if (polarity == poFailed) return;
    }
    // The rest of this packet holds no header.
    SkipCount = ByteLength * L + 66;
    LastPacketSample = Kept;
    if (polarity == poInverted)
        for (int32_t i = 1; i <= L; ++i)
            Packet[i] = uint8_t(~Packet[i]);
    const int32_t counter = Packet[L - 2] & 3;
    if (counter == LastCounter) return; // a repetition
    const int32_t dataBytes = L - 3;
    // After the end of a transmission: the last packet output, sent again, is still a repetition.
    if (LastCounter < 0 && counter == OutputCounter &&
        std::equal(Packet + 1, Packet + 1 + dataBytes, OutputData)) {
        LastCounter = counter;
        return;
    }
    // A count that does not step by one: one packet's worth of "_", however many were lost.
    if (LastCounter >= 0 && ((counter - LastCounter) & 3) != 1)
        for (int32_t i = 0; i < dataBytes; ++i)
            Put('_');
    LastCounter = OutputCounter = counter;
    std::copy(Packet + 1, Packet + 1 + dataBytes, OutputData);
    for (int32_t i = 1; i <= dataBytes; ++i)
        Put(Packet[i]);
}

TPactorFecDecoder::TPolarity TPactorFecDecoder::MemoryArq(int32_t p) {
    const int32_t L = LastByte();
    // The earlier transmission starts about one packet back; each repeat is sent in the opposite
    // polarity, so it shows as the strongest negative correlation.
    const int32_t s0 = p - ByteLength * L - 121;
    for (int32_t k = 0; k < ArqLength; ++k)
        ArqCurrent[k] = At(p + k);
    for (int32_t k = 0; k < ArqLength + ArqPositions - 1; ++k)
        ArqEarlier[k] = At(s0 + k);
    int32_t s = s0;
    double best = 0.0;
    for (int32_t j = 0; j < ArqPositions; ++j) {
        double score = -Filters::Convolve(ArqEarlier + j, ArqCurrent, ArqLength);
        if (score > best) {
            best = score;
            s = s0 + j;
        }
    }
    int32_t x = s, y = p;
    for (int32_t i = 0; i <= L; ++i) {
        ReadByte(x, x, EarlierSums + 8 * i);
        ReadByte(y, y, CurrentSums + 8 * i);
        int32_t byte = 0;
        for (int32_t k = 0; k < 8; ++k)
            if (CurrentSums[8 * i + k] - EarlierSums[8 * i + k] > 0.0f) byte |= 1 << k;
        Packet[i] = uint8_t(byte);
    }
    return CheckCrc();
}

void TPactorFecDecoder::Put(uint8_t ch) {
    if (TRxHost* host = Chain.GetHost()) host->PutChar(ch);
}

template class TFskDecoder<TPactorFecDecoder, 11, 8192>;
