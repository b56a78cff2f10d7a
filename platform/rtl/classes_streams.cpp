// Streams: TStream, THandleStream, TFileStream, the memory streams and TStringStream.
#include "platform/rtl/classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies move through a buffer of this size (the framework's size).
constexpr int32_t kCopyBufferSize = 0xF000;
// ReadBuffer/WriteBuffer hand larger counts to Read/Write in pieces of this size.
constexpr int64_t kTransferChunk = 1 << 30;
// Memory stream blocks are kept in multiples of this size.
constexpr int64_t kMemoryDelta = 0x2000;
// The largest block a memory stream may hold.
constexpr int64_t kMaxMemoryStreamSize = INT64_MAX / 4;

// The platform's text for an errno value; the value also becomes the thread's last error.
AnsiString ErrorText(int Errno) {
    Windows::SetLastErrorFromErrno(Errno);
    return Sysutils::SysErrorMessage(Windows::ErrnoToError(Errno));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TStream

int32_t TStream::Seek(int32_t Offset, uint16_t Origin) {
    TSeekOrigin o;
    switch (Origin) {
    case soFromBeginning:
        o = soBeginning;
        break;
    case soFromCurrent:
        o = soCurrent;
        break;
    case soFromEnd:
        o = soEnd;
        break;
    default:
        // An unknown origin moves nothing and reports the current position.
        return static_cast<int32_t>(Seek(int64_t(0), soCurrent));
    }
    // The result is narrowed to 32 bits; callers with larger positions need the 64-bit overload.
    return static_cast<int32_t>(Seek(static_cast<int64_t>(Offset), o));
}

// Measures the size by seeking to the end and then back to the saved position, so it works for any
// descendant whose Seek supports both moves.
int64_t TStream::GetSize() {
    int64_t pos = Seek(int64_t(0), soCurrent);
    int64_t result = Seek(int64_t(0), soEnd);
    Seek(pos, soBeginning);
    return result;
}

void TStream::SetSize(int64_t) {}

// Delivers all Count bytes or throws. After a throw, the bytes already read stay consumed and the
// buffer may be partly filled. A Count of zero or less does nothing.
void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    auto* p = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        auto n = static_cast<int32_t>(std::min(Count, kTransferChunk));
        if (Read(p, n) != n) throw EReadError("Stream read error");
        p += n;
        Count -= n;
    }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    auto* p = static_cast<const uint8_t*>(Buffer);
    while (Count > 0) {
        auto n = static_cast<int32_t>(std::min(Count, kTransferChunk));
        // A short write is an error here, although Write itself reports it only through its
        // result. Pieces written before the failure stay in the stream.
        if (Write(p, n) != n) throw EWriteError("Stream write error");
        p += n;
        Count -= n;
    }
}

// Copies Count bytes from the source's current position to this stream's position. A Count of 0
// means the whole source from its start; a negative one copies nothing. If the source ends early,
// ReadBuffer throws and the pieces already written remain.
int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    if (Count <= 0) return 0;
    int64_t result = Count;
    // Small copies get a buffer of just their size. For 150000 bytes the buffer is 61440 and the
    // pieces are 61440, 61440 and 27120.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(Count, kCopyBufferSize)));
    while (Count > 0) {
        auto n = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(buffer.size())));
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        Count -= n;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Stream helpers

namespace Classes {

int64_t BytesLeft(TStream* Stream) {
    int64_t size = Stream->GetSize(), pos = Stream->GetPosition();
    // A negative size or position, as a failed seek on a handle gives, counts as nothing left. So
    // does a position past the end.
    return size >= 0 && pos >= 0 ? std::max<int64_t>(size - pos, 0) : 0;
}

int32_t ReadI32LE(TStream* Stream) {
    uint8_t b[4];
    Stream->ReadBuffer(b, 4);
    // The bytes are widened to unsigned before shifting, so the top byte never shifts into a sign
    // bit. Bytes 04 03 02 01 give 0x01020304 on any host byte order.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

void WriteI32LE(TStream* Stream, int32_t Value) {
    auto u = static_cast<uint32_t>(Value);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    Stream->WriteBuffer(b, 4);
}

} // namespace Classes

// ---------------------------------------------------------------------------------------------------
// THandleStream, TFileStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
    // One read call may deliver less than asked, as pipes do, so the loop goes on until Count
    // bytes are there, the input ends or an error occurs. End and error look alike to the caller:
    // a short count.
    auto* p = static_cast<uint8_t*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
        // A signal interrupted the call before any data moved, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
    auto* p = static_cast<const uint8_t*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        // Continues after a partial write from the first byte not yet written; a lasting error
        // gives a short count, which WriteBuffer turns into an exception.
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
    // A failed lseek comes back as -1, for instance on a pipe; nothing is thrown here.
    return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(Offset), whence));
}

void THandleStream::SetSize(int64_t NewSize) {
    // Leaves the position at the new end of the file, since ftruncate itself does not move it.
    Seek(NewSize, soBeginning);
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
        // A negative size never reaches ftruncate, so it gets its own code instead of errno.
        int code = NewSize < 0 ? EINVAL : errno;
        Sysutils::RaiseLastOSError(Windows::ErrnoToError(code));
    }
}

static int OpenFile(const AnsiString& Name, uint16_t Mode, int& Error) {
    Error = 0;
    int flags;
    // A high byte of 0xFF also means create, which lets a caller combine creation with other bits
    // in the low byte. Creation empties an existing file.
    if (Mode == fmCreate || (Mode & 0xFF00) == 0xFF00) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else {
        // Only the two lowest bits choose the access; the other bits of Mode have no effect on the
        // open call. The value 3 matches no access and is refused.
        switch (Mode & 3) {
        case fmOpenRead:
            flags = O_RDONLY;
            break;
        case fmOpenWrite:
            flags = O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags = O_RDWR;
            break;
        default:
            Error = EINVAL;
            return -1;
        }
    }
    // O_CLOEXEC keeps the descriptor from passing to programs started by this process, and the
    // process's umask reduces the 0666 permissions.
    int fd = ::open(Sysutils::NativePath(Name).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Stored at once, because later library calls may change errno.
        Error = errno;
        return -1;
    }
    // A folder opens for reading here, but it is no file.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Error = EISDIR;
        return -1;
    }
    return fd;
}

TFileStream::TFileStream(const AnsiString& FileName, uint16_t Mode) : THandleStream(-1) {
    int error = 0;
    // The base starts with handle -1, and a failure leaves by exception, so a constructed stream
    // always has an open file. The mode is tested again below only to choose between the create
    // and the open exception.
    FHandle = OpenFile(FileName, Mode, error);
    if (FHandle >= 0) return;
    if (Mode == fmCreate || (Mode & 0xFF00) == 0xFF00)
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + ErrorText(error));
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + ErrorText(error));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---------------------------------------------------------------------------------------------------
// TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    FMemory = Ptr;
    FSize = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    // Seek does not limit the position, so it may be negative or past the end; both read as 0
    // bytes.
    if (FPosition < 0 || Count <= 0) return 0;
    int64_t n = std::min<int64_t>(FSize - FPosition, Count);
    if (n <= 0) return 0;
    std::memcpy(Buffer, static_cast<uint8_t*>(FMemory) + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
    case soBeginning:
        FPosition = Offset;
        break;
    case soCurrent:
        FPosition += Offset;
        break;
    case soEnd:
        // With a size of 10, an offset of -4 from the end gives position 6.
        FPosition = FSize + Offset;
        break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
    // Writes the whole contents whatever the position is, and leaves the position alone.
    if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

// ---------------------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::~TMemoryStream() {
    // Frees only the stream's own block; FMemory may point to memory that belongs to a caller.
    std::free(FBlock);
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
    if (NewCapacity < 0 || NewCapacity > kMaxMemoryStreamSize)
        throw EStreamError("Out of memory while expanding memory stream");
    // Rounds up to a multiple of 8192, so 10000 becomes 16384. A capacity equal to the current
    // size is kept exact, which allows trimming to fit. The range check above keeps the addition
    // from overflowing.
    if (NewCapacity > 0 && NewCapacity != FSize)
        NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
    if (OwnsMemory() && NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
        std::free(FBlock);
        FBlock = nullptr;
        FCapacity = 0;
        SetPointer(nullptr, 0);
        return;
    }
    void* block;
    if (OwnsMemory()) {
        // The result goes to a local first: when realloc fails, the old block is still valid and
        // FBlock must keep pointing to it.
        block = std::realloc(FBlock, static_cast<size_t>(NewCapacity));
        if (block == nullptr) throw EStreamError("Out of memory while expanding memory stream");
    } else {
        // The stream lies over memory it does not own (SetPointer): it takes a copy of its own and
        // never resizes or frees the caller's block.
        block = std::malloc(static_cast<size_t>(NewCapacity));
        if (block == nullptr) throw EStreamError("Out of memory while expanding memory stream");
        int64_t keep = std::min(FSize, NewCapacity);
        if (keep > 0 && FMemory != nullptr) std::memcpy(block, FMemory, static_cast<size_t>(keep));
        std::free(FBlock);
    }
    FBlock = block;
    FCapacity = NewCapacity;
    // A capacity below the size cuts the contents to fit.
    SetPointer(FBlock, std::min(FSize, FCapacity));
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    int64_t oldPosition = FPosition;
    // Saved before SetCapacity, which may itself lower FSize.
    int64_t oldSize = FSize;
    // Shrinking a stream over borrowed memory only lowers the size; growing it makes SetCapacity
    // copy the data into a block of its own.
    if (NewSize > oldSize || OwnsMemory()) SetCapacity(NewSize);
    if (NewSize > oldSize)
        std::memset(static_cast<uint8_t*>(FMemory) + oldSize, 0, static_cast<size_t>(NewSize - oldSize));
    FSize = NewSize;
    // A position beyond the new end is pulled back to it.
    if (oldPosition > NewSize) Seek(int64_t(0), soEnd);
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (FPosition < 0 || Count < 0) return 0;
    int64_t pos = FPosition + Count;
    if (pos <= 0) return 0;
    // A write that ends within the current size skips this block and goes straight into FMemory,
    // even when that memory is borrowed.
    if (pos > FSize) {
        if (pos > FCapacity || !OwnsMemory()) {
            // Growing by at least a quarter keeps many small writes from reallocating each time.
            // With capacity 8192 and a new end of 8200, 10240 is asked for and normally rounded to
            // 16384. For borrowed memory only the needed end counts.
            int64_t grown = OwnsMemory() ? FCapacity + FCapacity / 4 : 0;
            SetCapacity(std::max(pos, grown));
        }
        // A seek past the end left a gap. With size 40 and position 100, bytes 40 to 99 are zeroed
        // so that no stale memory shows.
        if (FPosition > FSize)
            std::memset(static_cast<uint8_t*>(FMemory) + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = pos;
    }
    std::memcpy(static_cast<uint8_t*>(FMemory) + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = pos;
    return Count;
}

// Replaces the contents with the whole source, read from its start. This stream's own position is
// kept unless it lies past the new end.
void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    int64_t count = std::max<int64_t>(Stream->GetSize(), 0);
    SetSize(count);
    if (count != 0) Stream->ReadBuffer(FMemory, count);
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// ---------------------------------------------------------------------------------------------------
// TStringStream

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
    int64_t n = std::min<int64_t>(static_cast<int64_t>(FDataString.size()) - FPosition, Count);
    if (n <= 0) return 0;
    std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
    if (Count < 0) return 0;
    // The text is cut or extended to end exactly where the write ends, so anything behind it is
    // lost: writing XY at position 2 of abcdef gives abXY.
    FDataString.resize(static_cast<size_t>(FPosition + Count));
    if (Count > 0) std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    auto length = static_cast<int64_t>(FDataString.size());
    switch (Origin) {
    case soBeginning:
        FPosition = Offset;
        break;
    case soCurrent:
        FPosition += Offset;
        break;
    case soEnd:
        FPosition = length + Offset;
        break;
    }
    // Unlike the memory streams, the position is held between 0 and the length. Read, Write and
    // ReadString rely on this when they index the text without further checks.
    FPosition = std::clamp<int64_t>(FPosition, 0, length);
    return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    FDataString.resize(static_cast<size_t>(NewSize));
    // Keeps the position within the text after a cut, as Seek does.
    if (FPosition > NewSize) FPosition = NewSize;
}

AnsiString TStringStream::ReadString(int32_t Count) {
    // Returns fewer characters when the text ends first, and an empty string for a Count of zero
    // or less.
    int64_t n = std::min<int64_t>(static_cast<int64_t>(FDataString.size()) - FPosition, Count);
    if (n <= 0) return AnsiString();
    AnsiString result = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
    FPosition += n;
    return result;
}

void TStringStream::WriteString(const AnsiString& AString) {
    // Goes through Write, so it also drops the text behind the position.
    WriteBuffer(AString.data(), static_cast<int64_t>(AString.size()));
}
