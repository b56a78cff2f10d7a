// The pixel store's shared routines (row lengths, pixel formats, 64-bit halves, free memory) and the
// memory-mapped temporary file.
#include "imaging/core/pxutils.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pxutils {

AnsiString DefTEMPPATH;

long double PxPower(long double Base, long double Exponent) {
    if (Exponent == 0) return 1;
    if (Base == 0 && Exponent > 0) return 0;
    if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0L) {
        // Repeated squaring keeps integral powers exact where the result is representable.
        uint32_t n = uint32_t(std::fabs(Exponent));
        long double result = 1, b = Base;
        while (n != 0) {
            if ((n & 1) != 0) result *= b;
            b *= b;
            n >>= 1;
        }
        return Exponent < 0 ? 1 / result : result;
    }
    if (Base < 0) throw EInvalidOp("Invalid floating point operation");
    return std::exp(Exponent * std::log(Base));
}

int64_t _BitmapRowLen(int32_t Width, int32_t Bits) {
    if (Width <= 0 || Bits <= 0) return 0;
    return ((int64_t(Width) * Bits + 31) >> 5) * 4;
}

int32_t _Pixelformat2BitCount(TPixelFormat PF) {
    switch (PF) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

int64_t _PixelFormat2RowLen(int32_t Width, TPixelFormat PF) {
    return _BitmapRowLen(Width, _Pixelformat2BitCount(PF));
}

TPixelFormat _Bitcount2Pixelformat(int32_t Bits) {
    switch (Bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 15:
        return pf15bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

int32_t _NColToBitsPixel(int32_t N) {
    if (N == 0) return -1;
    uint32_t n = uint32_t(N);
    int32_t high = 31;
    while ((n & (uint32_t(1) << high)) == 0)
        --high;
    // An exact power of two needs only as many bits as its exponent.
    return (n & (n - 1)) == 0 ? high : high + 1;
}

int32_t _GetBitCount(uint32_t Mask) {
    int32_t start = 31;
    for (int32_t i = 0; i <= 30; ++i)
        if ((Mask & (uint32_t(1) << i)) != 0) {
            start = i;
            break;
        }
    int32_t n = 0;
    for (int32_t i = start; i < 32 && (Mask & (uint32_t(1) << i)) != 0; ++i)
        ++n;
    return n;
}

int32_t PxFormatBitCount(TPxPixelFormat Format) {
    switch (Format) {
    case px1g:
        return 1;
    case px8p:
    case px8g:
        return 8;
    case px16g:
        return 16;
    case px24RGB:
        return 24;
    default:
        return 0;
    }
}

uint32_t PxGetFreeMemory() {
    MEMORYSTATUS ms;
    Windows::GlobalMemoryStatus(ms);
    uint64_t free = ms.dwAvailPhys;
    // A limit on the process's address space (ulimit -v) can leave less room than the machine has;
    // such a limit reached still gives a report (1 byte), so that images go to files rather than to a
    // default amount of heap.
    if (ms.dwAvailVirtual < free) free = std::max<uint64_t>(ms.dwAvailVirtual, 1);
    return free > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(free);
}

bool PxImageSizeFits(int64_t Width, int64_t Height) {
    if (Width <= 0 || Height <= 0) return true;
    // Each side is checked first, so that the product cannot overflow.
    return uint64_t(Width) <= MaxImagePixels && uint64_t(Height) <= MaxImagePixels &&
           uint64_t(Width) * uint64_t(Height) <= MaxImagePixels;
}

void PxCheckImageSize(int64_t Width, int64_t Height) {
    if (!PxImageSizeFits(Width, Height)) throw EOutOfMemory("Out of memory");
}

void PxMul64(uint32_t A, uint32_t B, uint32_t& Lo, uint32_t& Hi) {
    uint64_t p = uint64_t(A) * B;
    Lo = uint32_t(p);
    Hi = uint32_t(p >> 32);
}

bool PxAdd64(uint32_t Lo1, uint32_t Hi1, uint32_t Lo2, uint32_t Hi2, uint32_t& Lo, uint32_t& Hi) {
    uint64_t a = uint64_t(Hi1) << 32 | Lo1;
    uint64_t b = uint64_t(Hi2) << 32 | Lo2;
    uint64_t s = a + b;
    Lo = uint32_t(s);
    Hi = uint32_t(s >> 32);
    return s < a;
}

bool PxGreater64(uint32_t Lo1, uint32_t Hi1, uint32_t Lo2, uint32_t Hi2) {
    return (uint64_t(Hi1) << 32 | Lo1) > (uint64_t(Hi2) << 32 | Lo2);
}

} // namespace Pxutils

// ---------------------------------------------------------------------------------------------------
// TPxMemoryMapped

namespace {

constexpr uint64_t CopyChunk = 1048576;
constexpr uint64_t Granularity = Windows::FILE_MAP_GRANULARITY;

uint64_t Join64(uint32_t High, uint32_t Low) {
    return uint64_t(High) << 32 | Low;
}

} // namespace

TPxMemoryMapped::~TPxMemoryMapped() {
    DeAllocate();
}

bool TPxMemoryMapped::AllocateFile(const AnsiString& Name, uint32_t SizeLow, uint32_t SizeHigh) {
    uint64_t size = Join64(SizeHigh, SizeLow);
    if (!Name.empty()) {
        FFileName = Name;
        return FFile.CreateNamed(Name, size);
    }
    AnsiString folder = !Pxutils::DefTEMPPATH.empty() ? Pxutils::DefTEMPPATH : Sysutils::GetTempPath();
    if (!Sysutils::DirectoryExists(folder)) Sysutils::ForceDirectories(folder);
    if (!FFile.CreateTemporary(folder, "pximage", size)) return false;
    FFileName = FFile.GetFileName();
    return true;
}

void TPxMemoryMapped::ReAllocateFile(uint32_t SizeLow, uint32_t SizeHigh) {
    if (!IsAllocated()) return;
    FFile.SetSize(Join64(SizeHigh, SizeLow));
}

void TPxMemoryMapped::DeAllocate() {
    FFile.Close();
}

void* TPxMemoryMapped::Map(uint32_t OffsetHigh, uint32_t OffsetLow, uint32_t Count) {
    return FFile.MapView(Join64(OffsetHigh, OffsetLow), Count);
}

void* TPxMemoryMapped::Map64(uint64_t Offset, uint64_t Count) {
    return FFile.MapView(Offset, Count);
}

void TPxMemoryMapped::UnMap(void* Address) {
    FFile.UnmapView(Address);
}

void TPxMemoryMapped::UnMapAll() {
    if (IsAllocated()) FFile.UnmapAll();
}

void TPxMemoryMapped::CopyTo(TPxMemoryMapped* Target, uint32_t OffsetHigh, uint32_t OffsetLow,
                             uint64_t Count) {
    if (Target == nullptr || Target == this || !IsAllocated() || !Target->IsAllocated()) return;
    uint64_t offset = Join64(OffsetHigh, OffsetLow);
    while (Count > 0) {
        uint64_t chunk = std::min(Count, CopyChunk);
        // Views start on the mapping granularity; an unaligned offset maps from the boundary below.
        uint64_t start = offset - offset % Granularity;
        uint64_t skip = offset - start;
        // A view that cannot be mapped fails the copy as a row that cannot be mapped does: a copy
        // that stopped short would pass for a whole one.
        auto* src = static_cast<uint8_t*>(FFile.MapView(start, skip + chunk));
        if (src == nullptr) throw EOutOfMemory("Out of memory");
        auto* dst = static_cast<uint8_t*>(Target->FFile.MapView(start, skip + chunk));
        if (dst != nullptr) std::memcpy(dst + skip, src + skip, size_t(chunk));
        FFile.UnmapView(src);
        if (dst == nullptr) throw EOutOfMemory("Out of memory");
        Target->FFile.UnmapView(dst);
        offset += chunk;
        Count -= chunk;
    }
}
