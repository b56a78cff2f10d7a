#include "receiver/decoders/navtexdecoder.h"

#include "receiver/decoders/rxcontext.h"

#include <algorithm>
#include <cmath>

using namespace Navtexdecoder;

namespace {

// How far behind the newest ring value the slot under test starts: 37 bits, room for five slots
// and a slot's worth of neighbouring positions.
constexpr int32_t SlotLag = 37 * TFecDecoder::SubSamples;
// Consecutive slots that acquisition reads, and the neighbouring start positions it tries.
constexpr int32_t AcquireSlots = 5;
constexpr int32_t AcquireWindow = TFecDecoder::SubSamples;
// Positions in a row that must give the same characters before the grid counts as found.
constexpr int32_t MinRun = 3;
// Neighbours on each side that tracking compares with the slot under test.
constexpr int32_t TrackWindow = 6;
// The score above which synchronisation is dropped; what acquisition starts it at, making up for
// the seven cleared records that the next decisions count as invalid first copies.
constexpr int32_t ScoreLimit = 63;
constexpr int32_t AcquireScore = -56;
constexpr int32_t InvalidSlotPenalty = 8;
constexpr int32_t UndecodablePenalty = 4;
constexpr int32_t MismatchPenalty = 9;
// The evidence (unclear decisions less clear ones since the last agreeing copies) at which the
// signal counts as gone.
constexpr int32_t UnconfirmedLimit = 16;
// The share of the signal's clarity that makes a lone copy count as read from the signal, and the
// weight of each agreeing pair in that clarity's mean.
constexpr double ClearShare = 0.5;
constexpr double QualityWeight = 1.0 / 16;
// The letters shift of the alphabet.
constexpr int32_t LettersIndex = 28;

inline bool IsValid(const TFecCharRecord& r) {
    return r.Ones == 4;
}

} // namespace

TFecDecoder::TFecDecoder(TRxContext& Chain) : TFskDecoder(Chain.SineTable), Chain(Chain) {}

void TFecDecoder::Start() {
    Running = 0;
    Baud = 100;
    SetBaud(100);
    SetTones(StartLowTone, StartHighTone);
    OscCount = 0;
    Slot = 0;
    Running = 1;
}

void TFecDecoder::SetBaud(int32_t baud) {
    // A speed of 0 or less would stop the sub-sampling; the receiver only ever passes 100.
    Baud = baud > 0 ? baud : 100;
    RestartSubSampling(11025.0 / Baud);
    Detector.SetupBaud(Baud);
    Tracking = 0;
    Phased = 0;
    TrackCount = 0;
    ErrorScore = 0;
    Agreement = 0;
    Unconfirmed = 0;
    LastConfirmed = 0;
    LettersGiven = 0;
    HeldCount = 0;
    SignalQuality = 0.0;
    for (TFecCharRecord& r : Records)
        r = TFecCharRecord();
}

inline void TFecDecoder::TakeOutput(const double* o) {
    Soft = UpperAmplitude(o) - LowerAmplitude(o);
}

inline void TFecDecoder::Step() {
    if (++OscCount >= OscInterval) {
        OscCount = 0;
        // The oscillogram shows the tones as they are, whatever the Normal/Reverse switch says.
        Chain.AppendOsc(Soft * OscScale);
    }
    SubPhase += 1.0;
    if (SubPhase >= SubStep) {
        SubPhase -= SubStep;
        float v = SquelchOpen ? float(Chain.ReverseTones ? -Soft : Soft) : 0.0f;
        Push(v);
    }
}

void TFecDecoder::Push(float value) {
    Store(value);
    if (Tracking)
        Track();
    else
        Acquire();
}

void TFecDecoder::ReadCode(int32_t p, int32_t& code, int32_t& ones) const {
    code = 0;
    ones = 0;
    for (int32_t k = 0; k < 7; ++k) {
        int32_t bit = At(p + SubSamples * k) > 0.0f ? 1 : 0;
        code = (code << 1) | bit;
        ones += bit;
    }
}

int32_t TFecDecoder::ValidCode(int32_t p) const {
    int32_t code, ones;
    ReadCode(p, code, ones);
    return ones == 4 ? code : -1;
}

void TFecDecoder::Acquire() {
    const int32_t a = RingIndex - SlotLag;
    // Five valid characters in a row; the first four make the pattern (28 bits, the first slot
    // most significant) that neighbouring start positions must repeat.
    auto pattern = [this](int32_t p) -> int64_t {
        int64_t pat = 0;
        for (int32_t j = 0; j < AcquireSlots; ++j) {
            int32_t c = ValidCode(p + SlotLength * j);
            if (c < 0) return -1;
            if (j < 4) pat = (pat << 7) | c;
        }
        return pat;
    };
    const int64_t pat = pattern(a);
    if (pat < 0) return;
    // Without fast synchronisation only the phasing pair starts the grid.
    if (!Chain.DoFastSync && (((pat >> 21) & 127) != PhasingFirst || ((pat >> 14) & 127) != PhasingRepeat))
        return;
    int32_t run = 1;
    for (int32_t i = 1; i < AcquireWindow; ++i) {
        if (pattern(a + i) != pat) break;
        ++run;
    }
    if (run < MinRun) return;
    TrackCount = -(run / 2);
    Tracking = 1;
    for (TFecCharRecord& r : Records) {
        r.Code = 0;
        r.Ones = 0;
    }
    ErrorScore = AcquireScore;
    Decide(a + run / 2);
}

void TFecDecoder::Track() {
    if (++TrackCount < SlotLength) return;
    TrackCount = 0;
    const int32_t b = RingIndex - SlotLag;
    const int32_t c = ValidCode(b);
    if (c >= 0) {
        // The clearest of the neighbours that read the same character pulls the grid one value its
        // way.
        const int32_t offset = ClearestNeighbour(
            b, TrackWindow, [this, c](int32_t q) { return ValidCode(q) == c; },
            [this](int32_t q) { return Clarity(q, 7); });
        if (offset > 0)
            TrackCount -= 1;
        else if (offset < 0)
            TrackCount += 1;
    }
    Decide(b);
}

void TFecDecoder::Decide(int32_t p) {
    Slot = (Slot + 1) & (RecordCount - 1);
    TFecCharRecord& fresh = Records[Slot];
    ReadCode(p, fresh.Code, fresh.Ones);
    fresh.Quality = 0.0;
    for (int32_t k = 0; k < 7; ++k) {
        fresh.Values[k] = At(p + SubSamples * k);
        fresh.Quality += std::fabs(double(fresh.Values[k]));
    }
    // c: the oldest record, seven slots back; d: its repeat five slots later.
    const int32_t c = Slot + 1;
    const int32_t d = c + 5;
    const bool fastSync = Chain.DoFastSync != 0;

    if (!Phased) {
        if (!IsValid(Rec(c))) {
            ErrorScore += InvalidSlotPenalty;
            if (ErrorScore > ScoreLimit) Tracking = 0;
        } else if (ErrorScore > 0) {
            ErrorScore -= 1;
        }
        bool phase = Rec(c).Code == PhasingFirst && Rec(c + 1).Code == PhasingRepeat &&
                     (Rec(c + 2).Code == PhasingFirst || Rec(c + 3).Code == PhasingRepeat);
        if (!phase && fastSync) {
            bool allValid = true;
            for (int32_t k = 0; k < 7; ++k)
                allValid = allValid && IsValid(Rec(c + k));
            phase = allValid && CopiesAgree(Rec(c).Code, Rec(c + 5).Code) &&
                    !CopiesAgree(Rec(c + 1).Code, Rec(c + 6).Code);
        }
        if (phase) {
            Phased = 1;
            Alternate = 1;
            ErrorScore = 0;
            Agreement = 0;
            Unconfirmed = 0;
            LastConfirmed = 0;
        }
    }
    if (!Phased) return;

    // Only the parity matters, so it is kept modulo 2 (a receiver may run for years).
    Alternate = (Alternate + 1) & 1;
    if (Alternate) return; // the slot just stored was a repeat slot

    const TFecCharRecord& first = Rec(c);
    const TFecCharRecord& repeat = Rec(d);
    auto prints = [](const TFecCharRecord& r) {
        return IsValid(r) && CodeTable[r.Code & 127] < FirstSignalIndex;
    };
    // Until the parity is confirmed, a valid signal in the first-copy slot is kept when the repeat
    // slot holds a printed character: on the wrong parity that is the first copy of a later
    // character, which would print ahead of its turn and again once the parity is put right.
    const bool keepFirst =
        Agreement < ConfirmedAgreement && IsValid(first) && !prints(first) && prints(repeat);
    if (prints(first) && first.Code == repeat.Code) {
        if (Agreement < MaxAgreement) ++Agreement;
    } else if (IsValid(first) && IsValid(repeat) && !CopiesAgree(first.Code, repeat.Code) && Agreement > 0) {
        --Agreement;
    }
    const TFecCharRecord& chosen =
        IsValid(first) ? (!keepFirst && IsValid(repeat) && repeat.Quality > first.Quality ? repeat : first)
                       : repeat;
    // Two copies that agree show that a signal is there: noise gives that about once in 500
    // characters.
    const bool confirmed = IsValid(first) && IsValid(repeat) && CopiesAgree(first.Code, repeat.Code);
    // A character from one clear copy at the strength of the signal is taken as read from it.
    const bool clear = confirmed || (IsValid(chosen) && chosen.Quality >= ClearShare * SignalQuality);
    // The evidence that the signal has gone: agreeing copies clear it, a clear copy takes one
    // decision back, anything else adds one. A weak signal gives clear copies about as often as
    // unclear ones and keeps its synchronisation; noise after a transmission gives unclear ones.
    if (confirmed)
        Unconfirmed = 0;
    else if (clear)
        Unconfirmed = std::max(Unconfirmed - 1, 0);
    else
        ++Unconfirmed;
    int32_t index = IsValid(chosen) ? CodeTable[chosen.Code & 127] : -1;
    if (index < 0) {
        ErrorScore += UndecodablePenalty;
        int32_t combined = 0;
        for (int32_t k = 0; k < 7; ++k)
            combined = (combined << 1) | (double(first.Values[k]) + double(repeat.Values[k]) > 0.0 ? 1 : 0);
        Hold(CodeTable[combined], false);
        LastConfirmed = 0;
        if (ErrorScore > ScoreLimit || Unconfirmed >= UnconfirmedLimit) {
            LoseSync();
        } else if (fastSync) {
            int32_t valid = 0;
            for (const TFecCharRecord& r : Records)
                valid += IsValid(r) ? 1 : 0;
            if (valid < 2) LoseSync();
        }
        return;
    }

    if (confirmed && (first.Code == PhasingFirst || first.Code == PhasingRepeat)) {
        // The phasing of a transmission: what was held since the last agreeing copies is the end of
        // the one before (or noise), and the new one starts in letters.
        ReleaseConfirmed();
        if (!LettersGiven) PutIndex(LettersIndex);
        LettersGiven = 1;
        PutIndex(index);
    } else {
        Hold(index, clear);
        // Two decisions in a row whose copies agree: the signal is there, and so were the
        // characters held before.
        if (confirmed && LastConfirmed) Release();
    }
    LastConfirmed = confirmed ? 1 : 0;
    if (confirmed) SignalQuality += QualityWeight * (0.5 * (first.Quality + repeat.Quality) - SignalQuality);
    if (ErrorScore > 0) ErrorScore -= 1;
    if (Unconfirmed >= UnconfirmedLimit) {
        LoseSync();
    } else if (Rec(c).Code == PhasingRepeat && Rec(c + 2).Code == PhasingRepeat &&
               Agreement < ConfirmedAgreement) {
        // Phasing signals in the supposed first-copy slots: the other parity holds the pairs,
        // unless the copies of printed characters have shown this parity to be right (broadcasts
        // that send this signal in the first-copy slots while phasing).
        ReleaseConfirmed();
        Phased = 0;
        if (!fastSync) Tracking = 0;
    } else if (fastSync) {
        bool allValid = true;
        for (const TFecCharRecord& r : Records)
            allValid = allValid && IsValid(r);
        if (allValid && !CopiesAgree(Rec(c).Code, Rec(c + 5).Code) &&
            !CopiesAgree(Rec(c + 2).Code, Rec(c + 7).Code)) {
            ErrorScore += MismatchPenalty;
            if (ErrorScore > ScoreLimit || CopiesAgree(Rec(c + 1).Code, Rec(c + 6).Code)) {
                // Every slot holds a character: a signal is there, on the other parity.
                Release();
                Phased = 0;
            }
        }
    }
}

void TFecDecoder::Hold(int32_t index, bool confirmed) {
    if (HeldCount == HeldCapacity) {
        // A long stretch of weak signal: the oldest goes out, as nothing shows it to be noise.
        const THeld oldest = Held[0];
        std::copy(Held + 1, Held + HeldCount, Held);
        --HeldCount;
        if (oldest.Index < 0)
            PutError();
        else
            PutIndex(oldest.Index);
    }
    Held[HeldCount++] = {int16_t(index), confirmed};
}

void TFecDecoder::Release() {
    for (int32_t i = 0; i < HeldCount; ++i) {
        if (Held[i].Index < 0) {
            PutError();
        } else {
            PutIndex(Held[i].Index);
            if (Held[i].Index < FirstSignalIndex) LettersGiven = 0;
        }
    }
    HeldCount = 0;
}

void TFecDecoder::ReleaseConfirmed() {
    int32_t n = HeldCount;
    while (n > 0 && !Held[n - 1].Confirmed)
        --n;
    HeldCount = n;
    Release();
}

void TFecDecoder::LoseSync() {
    ReleaseConfirmed();
    Phased = 0;
    Tracking = 0;
}

void TFecDecoder::PutIndex(int32_t index) {
    if (TRxHost* host = Chain.GetHost()) host->PutNavtexChar(index);
}

void TFecDecoder::PutError() {
    if (TRxHost* host = Chain.GetHost()) host->PutChar('_');
}

template class TFskDecoder<TFecDecoder, 22, 2048>;
