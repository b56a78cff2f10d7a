// Test support: counts the bytes the program allocates on any thread (through malloc and its kin, which
// operator new and Qt's containers use too), so that a test bounds what an operation keeps in memory by
// the bytes it asks for, the same on every machine, rather than by what the process maps. A program
// gets the count by linking the object library kelvor_alloccount, which replaces the allocation
// functions (or, in a sanitizer build, hooks into the sanitizer's own); other programs are untouched.
#pragma once

#include <cstdint>

namespace Alloccount {

// The bytes allocated while a counter lives: the most held at once above what was held when it began
// (Peak), what is still held now above that (Held), and all that was asked for (Total). One counter at
// a time.
class TAllocCount {
public:
    TAllocCount();
    ~TAllocCount();
    TAllocCount(const TAllocCount&) = delete;
    TAllocCount& operator=(const TAllocCount&) = delete;
    uint64_t Peak() const;
    int64_t Held() const;
    uint64_t Total() const;

private:
    int64_t FLive;
    uint64_t FTotal;
};

} // namespace Alloccount
