// Linear-interpolation rate converter: turns a stream at any input rate into a stream at the output
// rate, handing every output sample to a callback.
//
// The receiver's one instance turns the decimated sound-card stream (at the card's measured rate)
// or a WAV file's stream into exactly 11025 samples per second; feeding the measured rather than
// the nominal rate is how the card's clock error is corrected. Times are carried in microseconds
// as doubles between calls.
#pragma once

#include "platform/rtl/system.h"

#include <functional>

// Receives each output sample.
using TResampleCallback = std::function<void(double Sample)>;

class TUniResample {
public:
    // Rates below this are refused by Init. Linear interpolation takes any positive rate; the floor
    // keeps the samples made per input bounded (a zero or negative rate would never reach the next
    // output instant, a tiny one would make millions). It lies far below every rate the receiver
    // feeds: a card's, or a file's (4000 Hz at least) less any card-clock correction.
    static constexpr double MinRate = 1000.0;

    TUniResample();

    // Stores the rates and the callback and starts a fresh interpolation (Last and Phase 0).
    // Returns 0; -1 when either rate is below MinRate or not finite, in which case nothing changes
    // and the converter keeps its previous rates, state and callback.
    int32_t Init(double inRate, double outRate, TResampleCallback callback);

    // Takes one input sample. Returns -1 when no callback is set (nothing happens), 1 when the
    // last output of this call fell exactly on the input instant, else 0.
    int32_t Push(double x);
    // The same with the outputs handed to Out instead of the callback (an owner whose callback is
    // its own member saves the indirect call per sample); 0 or 1 as Push.
    template <class TOut> int32_t Push(double x, TOut&& Out);

    double GetInRate() const { return InRate; }
    double GetOutRate() const { return OutRate; }
    // Whether each input now becomes exactly one output, itself: equal rates, the last output on the
    // last input. A caller may then hand the inputs on itself and report the last with PassedOn,
    // which leaves the converter as Push of each would.
    bool PassesThrough() const { return InPeriod == OutPeriod && Phase == 0.0; }
    void PassedOn(double LastInput) { Last = LastInput; }

private:
    double InRate;
    double OutRate;
    double InPeriod;  // microseconds between inputs
    double OutPeriod; // microseconds between outputs
    double Last;      // the previous input sample
    double Phase;     // microseconds from the last output instant to the latest input instant
    TResampleCallback Callback;
};

inline int32_t TUniResample::Push(double x) {
    if (!Callback) return -1;
    return Push(x, Callback);
}

template <class TOut> inline int32_t TUniResample::Push(double x, TOut&& Out) {
    double t = Phase + InPeriod;
    if (t < OutPeriod) {
        // No output instant up to this input.
        Last = x;
        Phase = t;
        return 0;
    }
    double c = Last;
    double diff = x - c;
    Last = x;
    double e = 0.0;
    for (;;) {
        // Distance of the next output instant from the previous input instant.
        e = e + OutPeriod - Phase;
        if (e == InPeriod) {
            Phase = 0.0;
            Out(x);
            return 1;
        }
        if (e > InPeriod) {
            Phase = OutPeriod - (e - InPeriod);
            return 0;
        }
        Out(c + diff * e / InPeriod);
        Phase = 0.0;
    }
}
