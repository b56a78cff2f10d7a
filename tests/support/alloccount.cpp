// The byte count of alloccount.h. Without a sanitizer, the program's own malloc, free and their kin
// count each block's usable size and pass on to the C library's allocator (its __libc_ entry points);
// a sanitizer replaces the allocator itself, and its malloc and free hooks count instead.
#include "tests/support/alloccount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELVOR_ALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// This test is nested because a preprocessor without __has_feature could not parse the call, even
// behind a defined() check on the same line.
#define KELVOR_ALLOC_HOOKS 1
#endif
#endif

namespace Alloccount {

namespace {

// These counters are constant-initialized, so they are ready for allocations made before any
// constructor runs.
std::atomic<int64_t> gLive{0};
std::atomic<uint64_t> gTotal{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int> gCounting{0};

// Runs inside malloc, so it must not allocate itself.
void Allocated(size_t N) {
    const int64_t live = gLive.fetch_add(int64_t(N), std::memory_order_relaxed) + int64_t(N);
    gTotal.fetch_add(N, std::memory_order_relaxed);
    if (gCounting.load(std::memory_order_relaxed) == 0) return;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak. With live 500 and peak 300, if another thread stores 600
    // first, the loop sees 600 and stops without lowering it.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void Freed(size_t N) {
    gLive.fetch_sub(int64_t(N), std::memory_order_relaxed);
}

} // namespace

TAllocCount::TAllocCount() {
    FLive = gLive.load();
    FTotal = gTotal.load();
    // The peak restarts from the baseline before counting is switched on; the other order could
    // overwrite a peak just recorded.
    gPeak.store(FLive);
    gCounting.fetch_add(1);
}

TAllocCount::~TAllocCount() {
    gCounting.fetch_sub(1);
}

uint64_t TAllocCount::Peak() const {
    const int64_t p = gPeak.load() - FLive;
    return p > 0 ? uint64_t(p) : 0;
}

// Negative when blocks from before the counter have been freed: a baseline of 1000 with 300 freed
// since gives -300.
int64_t TAllocCount::Held() const {
    return gLive.load() - FLive;
}

uint64_t TAllocCount::Total() const {
    return gTotal.load() - FTotal;
}

} // namespace Alloccount

#ifdef KELVOR_ALLOC_HOOKS

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                              void (*Free)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* P);
}

namespace {

void MallocHook(const volatile void*, size_t Size) {
    Alloccount::Allocated(Size);
}

void FreeHook(const volatile void* P) {
    if (P != nullptr) Alloccount::Freed(__sanitizer_get_allocated_size(P));
}

// The initializer installs the hooks during static initialization; the value itself is not read.
[[maybe_unused]] const int Installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);

} // namespace

#else

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t Size);
void __libc_free(void* P);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* P, size_t Size);
void* __libc_memalign(size_t Alignment, size_t Size);
}

namespace {

// Counts the usable size, not the requested one, because free gets just a pointer and must
// subtract the same figure. A null result is passed on uncounted.
void* Counted(void* P) {
    if (P != nullptr) Alloccount::Allocated(malloc_usable_size(P));
    return P;
}

} // namespace

extern "C" {

void* malloc(size_t Size) noexcept {
    return Counted(__libc_malloc(Size));
}

void free(void* P) noexcept {
    if (P == nullptr) return;
    // The size has to be read while the block still exists.
    Alloccount::Freed(malloc_usable_size(P));
    __libc_free(P);
}

void* calloc(size_t Count, size_t Size) noexcept {
    return Counted(__libc_calloc(Count, Size));
}

void* realloc(void* P, size_t Size) noexcept {
    const size_t before = P != nullptr ? malloc_usable_size(P) : 0;
    void* q = __libc_realloc(P, Size);
    // A failed enlargement leaves the old block as it was; a size of 0 frees it.
    if (q == nullptr && Size != 0) return nullptr;
    // Taking the old size off first keeps the peak from holding both. Growing 100 to 200 with 1000
    // live goes through 900 to 1100, not 1200, while Total rises by the full 200.
    Alloccount::Freed(before);
    return Counted(q);
}

void* memalign(size_t Alignment, size_t Size) noexcept {
    return Counted(__libc_memalign(Alignment, Size));
}

void* aligned_alloc(size_t Alignment, size_t Size) noexcept {
    return Counted(__libc_memalign(Alignment, Size));
}

int posix_memalign(void** Out, size_t Alignment, size_t Size) noexcept {
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16 and
    // is refused. Errors are returned, not set in errno.
    if (Alignment < sizeof(void*) || (Alignment & (Alignment - 1)) != 0) return EINVAL;
    void* p = Counted(__libc_memalign(Alignment, Size));
    if (p == nullptr) return ENOMEM;
    *Out = p;
    return 0;
}

void* valloc(size_t Size) noexcept {
    return Counted(__libc_memalign(4096, Size));
}

void* pvalloc(size_t Size) noexcept {
    // Rounds the size up to whole 4096-byte pages: 1 gives 4096, 4096 stays, 4097 gives 8192.
    return Counted(__libc_memalign(4096, (Size + 4095) & ~size_t(4095)));
}

} // extern "C"

#endif
