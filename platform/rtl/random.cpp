// Kelvor runtime: the program's pseudo-random generator.
#include "platform/rtl/random.h"

namespace System {

namespace {

uint32_t RandSeed = 0;

// One step of the generator: seed * 134775813 + 1 modulo 2^32, a full-period sequence.
uint32_t NextSeed() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}

} // namespace

uint32_t GetRandSeed() {
    return RandSeed;
}

void SetRandSeed(uint32_t Value) {
    RandSeed = Value;
}

int32_t Random(int32_t Range) {
    if (Range <= 0) return 0;
    // The high bits of the seed are the well-mixed ones: scale the seed as a fraction of 2^32.
    return int32_t((uint64_t(NextSeed()) * uint64_t(uint32_t(Range))) >> 32);
}

double Random() {
    return double(NextSeed()) / 4294967296.0;
}

} // namespace System
