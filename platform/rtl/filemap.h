// Kelvor runtime: files mapped into memory view by view, and the platform's memory status.
//
// TFileMapping holds one open file and the views mapped from it. A temporary file is created in a
// folder under a unique name that begins with a given prefix and is removed from the folder at once:
// it lives only as long as its descriptor, so nothing is left behind even when the process dies.
// A named file stays in its folder until Close deletes it.
//
// Views start at multiples of the allocation granularity (64 KB, as on the platform) and are read and
// written in place; every view is unmapped by UnmapView, UnmapAll, Close or the destructor.
//
// Test hook: SetAvailPhysOverride makes GlobalMemoryStatus report a fixed amount of available
// physical memory, so that code choosing between memory and file storage by the free memory can be
// tested with exact limits (the real figure changes from run to run).
#pragma once

#include "platform/rtl/winbase.h"

#include <optional>
#include <utility>
#include <vector>

using SIZE_T = uint64_t;

// The platform's memory report. The sizes are in bytes.
struct MEMORYSTATUS {
    DWORD dwLength = sizeof(MEMORYSTATUS);
    DWORD dwMemoryLoad = 0; // percentage of physical memory in use
    SIZE_T dwTotalPhys = 0;
    SIZE_T dwAvailPhys = 0;
    SIZE_T dwTotalPageFile = 0;
    SIZE_T dwAvailPageFile = 0;
    SIZE_T dwTotalVirtual = 0;
    SIZE_T dwAvailVirtual = 0;
};

namespace Windows {

// The memory status of the machine. The available physical memory is what the system can give
// without swapping (free memory plus reclaimable caches), or the override when one is set. The virtual
// figures are the process's address space: its limit (ulimit -v) and what of it is not mapped yet, or
// 2^47 bytes for both without a limit.
void GlobalMemoryStatus(MEMORYSTATUS& Buffer);
// Makes GlobalMemoryStatus report AvailPhys bytes of available physical memory (std::nullopt gives
// the real figure back). Thread-safe.
void SetAvailPhysOverride(std::optional<uint64_t> AvailPhys);
std::optional<uint64_t> GetAvailPhysOverride();

// Offsets of views are multiples of this.
constexpr DWORD FILE_MAP_GRANULARITY = 65536;

} // namespace Windows

class TFileMapping {
public:
    TFileMapping() = default;
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    // Creates a temporary file of Size bytes (reading as zero) in Folder, named Prefix followed by
    // unique characters, and removes its name at once. The disk space is reserved, so a full disk
    // fails here rather than when a view is written. False (with the last error set) on failure;
    // nothing is left behind then.
    bool CreateTemporary(const AnsiString& Folder, const AnsiString& Prefix, uint64_t Size);
    // Creates or truncates FileName and gives it Size bytes reading as zero; the file stays until
    // Close. False on failure, and a file this call created is deleted again.
    bool CreateNamed(const AnsiString& FileName, uint64_t Size);

    bool IsOpen() const { return FHandle >= 0; }
    uint64_t GetSize() const { return FSize; }
    // The path of the file (for a temporary file, the name it had before it was removed).
    const AnsiString& GetFileName() const { return FFileName; }
    // True for a file whose name was removed at creation.
    bool IsUnlinked() const { return FUnlinked; }

    // Changes the size of an open file; new bytes read as zero. A file that grows keeps its views mapped
    // and valid (growing leaves the ranges already mapped in place); one that shrinks unmaps them first,
    // since they may reach past the new end. Only the bytes added are reserved. On failure the file is
    // closed (and deleted) and false returned; views still mapped stay readable until unmapped.
    bool SetSize(uint64_t Size);

    // Maps Count bytes (0: up to the end of the file) at Offset, which must be a multiple of
    // FILE_MAP_GRANULARITY, for reading and writing. Null (with the last error set) when the file is
    // not open, the range lies outside the file or the system refuses.
    void* MapView(uint64_t Offset, uint64_t Count);
    // Reads Count bytes at Offset into Buffer without a view (what views wrote included, as they share
    // the file's pages). False (with the last error set) when the file is not open, the range lies
    // outside the file or the system fails.
    bool Read(uint64_t Offset, void* Buffer, uint64_t Count) const;
    // Unmaps a view returned by MapView; other addresses are ignored.
    void UnmapView(void* View);
    // Unmaps every view, the most recent first.
    void UnmapAll();
    // Views currently mapped.
    size_t GetViewCount() const { return FViews.size(); }

    // Whether a page touched in a view mapped from now on has the pages around it read in too (true, the
    // default, as suits views read through). False reads only the pages touched, for a file of many small
    // parts touched here and there, most of whose pages are never written: reading around would fill
    // memory with the untouched pages (zeros), and a view that reads one of its pages would then have
    // them all mapped, each to be cleared again when it is unmapped.
    void SetReadAround(bool Value) { FReadAround = Value; }
    bool GetReadAround() const { return FReadAround; }

    // Unmaps every view, closes the file and deletes a named file. Nothing for a closed object.
    void Close();

private:
    bool Reserve(uint64_t Size);
    void Fail();
    int FHandle = -1;
    uint64_t FSize = 0;
    AnsiString FFileName;
    bool FUnlinked = false;
    bool FReadAround = true;
    std::vector<std::pair<void*, uint64_t>> FViews;
};
