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
    std::fill(std::begin(LastData), std::end(LastData), uint8_t(0));
    Transmission = TTransmission();
    Copies = 0;
    CopiesSeen = 0;
    for (TCandidate& c : Candidates)
        c = TCandidate();
    NextCandidate = 0;
    Pushed = 0;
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
    Soft = UpperAmplitude(o) - LowerAmplitude(o);
}

inline void TPactorFecDecoder::Step() {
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
    // Each knows of the other's packets.
    first.OtherSpeed = &second;
    second.OtherSpeed = &first;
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
    ++Pushed;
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
    const bool direct = polarity != poFailed;
    if (polarity == poFailed) {
        SkipCount = FailedSkip;
        polarity = MemoryArq(p);
        if (polarity == poFailed) return;
    }
    LastPacketSample = Kept;
    if (polarity == poInverted)
        for (int32_t i = 1; i <= L; ++i)
            Packet[i] = uint8_t(~Packet[i]);
    const int64_t at = PositionOf(p);
    const int32_t counter = Packet[L - 2] & 3;
    const uint8_t* data = Packet + 1;
    // The rest of a packet that continues a transmission, or confirms a waiting one, holds no header.
    // A waiting packet heard again is asked first: when it lies on the grid of the transmission
    // followed, the station began again there with a count of its own.
    const int32_t skip = ByteLength * L + 66;
    SkipCount = skip;
    if (Confirm(true, at, counter, direct)) return;
    if (Transmission.Followed) {
        const TFit fit = Fit(Transmission, LastCounter, LastData, at, counter, data);
        if (fit.Slots > 0) {
            for (TCandidate& c : Candidates)
                c.Grid.Followed = false;
            Follow(at, counter, fit, direct);
            return;
        }
    }
    if (Confirm(false, at, counter, direct)) return;
    // A packet that continues nothing waits; the search goes on after its header, in case it is a
    // false one that hides a true one. The last packet put out, given by memory ARQ, begins nothing
    // (memory ARQ gives it from the noise after a transmission, where the copy it last came in is the
    // strongest match), so it does not wait; read whole, it may be a message sent again.
    SkipCount = ByteLength;
    if (!direct && counter == LastCounter && std::equal(data, data + L - 3, LastData)) return;
    TCandidate& c = Candidates[NextCandidate];
    NextCandidate = (NextCandidate + 1) % CandidateCount;
    c.Grid = TTransmission();
    c.Grid.Followed = true;
    c.Grid.FirstPosition = c.Grid.LastPosition = at;
    c.Grid.CountFrom = -(MaxCopies - 1);
    c.Counter = counter;
    c.Direct = direct;
    std::copy(data, data + L - 3, c.Data);
}

bool TPactorFecDecoder::Confirm(bool HeardAgain, int64_t At, int32_t Counter, bool Direct) {
    // A waiting packet is confirmed by a later, other packet on its grid, or by its copy in the next
    // slot; other copies only show the grid's period. The newest first: a station's packets come close
    // together, a false one's grid is met by chance.
    const uint8_t* data = Packet + 1;
    for (int32_t k = 1; k <= CandidateCount; ++k) {
        TCandidate& c = Candidates[(NextCandidate + CandidateCount - k) % CandidateCount];
        if (!c.Grid.Followed || (HeardAgain && c.Grid.LastSlot == 0)) continue;
        const TFit fit = Fit(c.Grid, c.Counter, c.Data, At, Counter, data);
        if (fit.Slots == 0) continue;
        if (fit.Advance == 0) {
            // A copy: the next slot's confirms the packet when it and the copy before both passed the
            // CRC alone, unless the decoder of the other speed follows a transmission meanwhile, from
            // whose signal this one can misread a packet alike from two copies.
            const bool repeated = fit.Slots == 1 && Direct && c.Direct && !OtherSpeedFollows();
            c.Grid.LastPosition = At;
            c.Grid.LastSlot += fit.Slots;
            if (Direct) c.Grid.HeardTo = c.Grid.LastSlot;
            c.Direct = Direct;
            if (!repeated) return true;
        }
        const TCandidate first = c;
        for (TCandidate& other : Candidates)
            other.Grid.Followed = false;
        Begin(first);
        if (fit.Advance > 0) Follow(At, Counter, fit, Direct);
        return true;
    }
    return false;
}

bool TPactorFecDecoder::OtherSpeedFollows() const {
    // Its newest packet's header lies a packet and a byte behind the newest value when it is read.
    const TPactorFecDecoder* o = OtherSpeed;
    return o && o->Running && o->Transmission.Followed &&
           o->Pushed - o->Transmission.LastPosition < 3 * o->PacketValues();
}

TPactorFecDecoder::TFit TPactorFecDecoder::Fit(const TTransmission& t, int32_t LastCount,
                                               const uint8_t* LastSent, int64_t At, int32_t Counter,
                                               const uint8_t* Data) const {
    const int64_t delta = At - t.LastPosition;
    const double nominal = PacketValues();
    int64_t slots;
    if (t.LastSlot > 0) {
        const double period = double(t.LastPosition - t.FirstPosition) / double(t.LastSlot);
        slots = std::llround(double(delta) / period);
        // The period is known to the jitter of two positions over the slots it spans.
        const double slack = GridSlack * (1.0 + double(slots) / double(t.LastSlot));
        if (slots < 1 || std::fabs(double(delta) - double(slots) * period) > slack) return {};
        // A period that may be the packet's length is held to it, as a station keys back to back.
        if (std::fabs(period - nominal) <= GridSlack / double(t.LastSlot) &&
            std::fabs(double(delta) - double(slots) * nominal) > GridSlack + double(slots) * nominal / 4096)
            return {};
    } else if (delta >= nominal - GridSlack && delta <= nominal * 3 / 2) {
        // One packet so far: the next may follow after a pause of the station's own.
        slots = 1;
    } else {
        slots = std::llround(double(delta) / nominal);
        if (slots < 2 || std::fabs(double(delta) - double(slots) * nominal) > GridSlack) return {};
    }
    if (slots > MaxGapSlots + 1) return {};
    const int64_t step = (Counter - LastCount) & 3;
    // Right after the last packet the count alone decides.
    if (slots == 1) return {1, step, step > 1};
    // The advances the slots since the last count was first heard can have brought: each count lasts
    // as many slots as the station sends copies (Copies, or while that is not known anything from
    // the slots the last count has been heard over to MaxCopies), and the last one began no earlier
    // than CountFrom and no earlier than its copies allow.
    const int64_t slot = t.LastSlot + slots;
    const int64_t heard = std::min<int64_t>(t.HeardTo - t.CountSeen + 1, MaxCopies);
    const int64_t fewest = Copies > 0 ? std::max<int64_t>(Copies, heard) : heard;
    const int64_t most = Copies > 0 ? fewest : MaxCopies;
    const int64_t low = (slot - t.CountSeen) / most;
    int64_t high = 0;
    for (int64_t copies = fewest; copies <= most; ++copies)
        high = std::max(high, (slot - std::max(t.CountFrom, t.CountSeen - copies + 1)) / copies);
    // The least advance that gives the count (a copy of the last packet carries its data); packets
    // were lost when it is two or more, and may have been when a longer one gives the count too.
    int64_t advance = low + ((step - low) & 3);
    const int32_t dataBytes = LastByte() - 3;
    if (advance == 0 && !std::equal(Data, Data + dataBytes, LastSent)) advance = 4;
    if (advance > high) return {};
    return {slots, advance, advance > 1 || advance + 4 <= high};
}

void TPactorFecDecoder::Follow(int64_t At, int32_t Counter, const TFit& Fit, bool Direct) {
    TTransmission& t = Transmission;
    const int64_t slot = t.LastSlot + Fit.Slots;
    t.LastPosition = At;
    t.LastSlot = slot;
    if (Fit.Advance == 0) {
        if (Direct) t.HeardTo = slot;
        return;
    }
    // A count heard from its first copy to the first copy of the next: the station's copies, once
    // two counts in a row show the same.
    if (Fit.Advance == 1 && t.CountFrom == t.CountSeen && t.HeardTo == slot - 1) {
        const int64_t span = slot - t.CountSeen;
        if (span == CopiesSeen) Copies = int32_t(span);
        CopiesSeen = span <= MaxCopies ? int32_t(span) : 0;
    }
    t.CountFrom = t.HeardTo + 1;
    t.CountSeen = t.HeardTo = slot;
    Output(Counter, Packet + 1, Fit.Mark);
}

void TPactorFecDecoder::Begin(const TCandidate& c) {
    Transmission = c.Grid;
    Output(c.Counter, c.Data, false);
}

void TPactorFecDecoder::Output(int32_t Counter, const uint8_t* Data, bool Mark) {
    const int32_t dataBytes = LastByte() - 3;
    if (Mark)
        for (int32_t i = 0; i < dataBytes; ++i)
            Put('_');
    LastCounter = Counter;
    std::copy(Data, Data + dataBytes, LastData);
    for (int32_t i = 0; i < dataBytes; ++i)
        Put(Data[i]);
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
