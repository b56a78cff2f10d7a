// Kelvor runtime: the program's pseudo-random generator. It is a plain linear congruential generator
// over a 32-bit seed, so that a given seed gives the same numbers on every machine and in every run:
// effects that scatter points at random (the picture transitions) draw the same frames each time, and
// tests can replay them. Only the window thread draws from it. Secrets (keys no one outside the process
// may know) come from the operating system's generator instead: SystemRandomBytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace System {

// The seed: every draw moves it one step on. It starts at 0 when the program starts.
uint32_t GetRandSeed();
void SetRandSeed(uint32_t Value);
// A number in 0 .. Range - 1, evenly spread; 0 when Range is 0 or less (the seed does not move then).
int32_t Random(int32_t Range);
// A number in [0, 1).
double Random();

// Fills Size bytes from the operating system's generator of secrets (getrandom, else /dev/urandom), for
// keys a process chooses that no one outside may know or replay; false when neither gave them all.
bool SystemRandomBytes(void* Buffer, size_t Size);

} // namespace System

// Sets the seed for the lifetime of the object and puts the earlier one back afterwards, so that a test
// or a replay leaves the program's sequence where it found it.
class TRandSeedGuard {
public:
    explicit TRandSeedGuard(uint32_t Seed) : FSaved(System::GetRandSeed()) { System::SetRandSeed(Seed); }
    ~TRandSeedGuard() { System::SetRandSeed(FSaved); }
    TRandSeedGuard(const TRandSeedGuard&) = delete;
    TRandSeedGuard& operator=(const TRandSeedGuard&) = delete;

private:
    uint32_t FSaved;
};
