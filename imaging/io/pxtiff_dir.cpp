// The container level of a TIFF file: header, IFD chain, tag environment and typed access to tag values.
#include "imaging/io/pxtiff_dir.h"

#include "imaging/io/pxcodecio.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Pxtiff {

namespace {

// One IFD entry on file: tag, type, count, value field.
constexpr int64_t EntryBytes = 12;

bool IsIntegerType(uint16_t Type) {
    switch (Type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_SHORT:
    case TIFF_SSHORT:
    case TIFF_LONG:
    case TIFF_SLONG:
        return true;
    default:
        return false;
    }
}

// The next integer value of Type in In, in the file's byte order.
int32_t IntegerAt(TByteReader& In, uint16_t Type, bool IntelOrder) {
    switch (Type) {
    case TIFF_BYTE:
        return In.ReadU8();
    case TIFF_SBYTE:
        return In.ReadI8();
    case TIFF_SHORT:
        return Read16(In, IntelOrder);
    case TIFF_SSHORT:
        return int16_t(Read16(In, IntelOrder));
    default:
        return int32_t(Read32(In, IntelOrder));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Byte order

uint16_t Read16(TByteReader& In, bool IntelOrder) {
    return IntelOrder ? In.ReadU16LE() : In.ReadU16BE();
}

uint32_t Read32(TByteReader& In, bool IntelOrder) {
    return IntelOrder ? In.ReadU32LE() : In.ReadU32BE();
}

int32_t TIFFTypeSize(uint16_t Type) {
    static constexpr int8_t Sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return Type < std::size(Sizes) ? Sizes[Type] : 0;
}

uint64_t TIFFValueBytes(const TTIFFEntry& Entry) {
    return uint64_t(Entry.Count) * uint64_t(TIFFTypeSize(Entry.Type));
}

void TIFFEntryBytes(const TTIFFEnv& Env, const TTIFFEntry& Entry, uint8_t Bytes[4]) {
    // The value field was read as a number in the file's order; writing it back in that order gives the
    // bytes as they lie in the file.
    for (int i = 0; i < 4; ++i) {
        const int shift = Env.IntelOrder ? 8 * i : 8 * (3 - i);
        Bytes[i] = uint8_t(Entry.Value >> shift);
    }
}

// ---------------------------------------------------------------------------------------------------
// Bounded stream access

int64_t TIFFBytesAt(const TTIFFEnv& Env, int64_t Offset) {
    if (Env.Stream == nullptr || Offset < 0) return 0;
    const int64_t position = Env.BaseOffset + Offset;
    const int64_t size = Env.Stream->GetSize();
    return position >= 0 && position < size ? size - position : 0;
}

bool TIFFReadAt(const TTIFFEnv& Env, int64_t Offset, void* Buffer, int64_t Count) {
    if (Count < 0) return false;
    if (Count == 0) return true;
    if (TIFFBytesAt(Env, Offset) < Count) return false;
    const int64_t position = Env.BaseOffset + Offset;
    if (Env.Stream->Seek(position, soBeginning) != position) return false;
    return Pxcodecio::ReadExact(Env.Stream, Buffer, Count);
}

bool TIFFEntryData(const TTIFFEnv& Env, const TTIFFEntry& Entry, std::vector<uint8_t>& Bytes) {
    Bytes.clear();
    if (TIFFTypeSize(Entry.Type) == 0) return false;
    const uint64_t count = TIFFValueBytes(Entry);
    if (count > MaxValueBytes) return false;
    if (count <= 4) {
        uint8_t field[4];
        TIFFEntryBytes(Env, Entry, field);
        Bytes.assign(field, field + count);
        return true;
    }
    // Checked against the bytes the stream holds before the buffer is made.
    if (TIFFBytesAt(Env, Entry.Value) < int64_t(count)) return false;
    Bytes.resize(count);
    if (TIFFReadAt(Env, Entry.Value, Bytes.data(), int64_t(count))) return true;
    Bytes.clear();
    return false;
}

// ---------------------------------------------------------------------------------------------------
// The chain of IFDs

bool TIFFReadHeader(TStream* Stream, TTIFFEnv& Env, uint32_t& FirstIFD) {
    FirstIFD = 0;
    if (Stream == nullptr) return false;
    const int64_t start = Stream->GetPosition();
    uint8_t header[8];
    if (!Pxcodecio::ReadExact(Stream, header, sizeof header)) return false;
    TByteReader in(header, sizeof header);
    const AnsiString order = in.String(2);
    if (order == "II")
        Env.IntelOrder = true;
    else if (order == "MM")
        Env.IntelOrder = false;
    else
        return false;
    Env.Stream = Stream;
    Env.BaseOffset = start;
    in.Skip(2); // the word of any value
    FirstIFD = Read32(in, Env.IntelOrder);
    return true;
}

namespace {

// The reads of one chain walk or directory load go through a window of the file, so that the
// directories of a file of many pages, which mostly lie close together, take one read for many of them
// instead of a seek and a read for each value.
class TWindow {
public:
    // Bytes: how much one read takes at least.
    TWindow(const TTIFFEnv& Env, int64_t Bytes) : FEnv(Env), FBytes(Bytes) {}
    // Copies what the stream holds of Count bytes at file offset Offset into Buffer; returns the bytes
    // copied (fewer where the stream ends, 0 for an offset outside it).
    int64_t Read(int64_t Offset, void* Buffer, int64_t Count);

private:
    const TTIFFEnv& FEnv;
    const int64_t FBytes;
    // The window: FLength bytes of FBuffer from stream position FAt.
    int64_t FAt = -1;
    int64_t FLength = 0;
    // The window reaches the stream's end.
    bool FToEnd = false;
    std::vector<uint8_t> FBuffer;
};

int64_t TWindow::Read(int64_t Offset, void* Buffer, int64_t Count) {
    const int64_t position = FEnv.BaseOffset + Offset;
    if (FEnv.Stream == nullptr || Offset < 0 || position < 0 || Count <= 0) return 0;
    const int64_t end = FAt + FLength;
    const bool held = FAt >= 0 && position >= FAt && (position + Count <= end || (FToEnd && position <= end));
    if (!held) {
        FAt = -1;
        const int64_t want = std::max(Count, FBytes);
        if (int64_t(FBuffer.size()) < want) FBuffer.resize(size_t(want));
        if (FEnv.Stream->Seek(position, soBeginning) != position) return 0;
        FLength = 0;
        while (FLength < want) {
            const int32_t n = FEnv.Stream->Read(FBuffer.data() + FLength,
                                                int32_t(std::min<int64_t>(want - FLength, 1 << 30)));
            if (n <= 0) break;
            FLength += n;
        }
        FToEnd = FLength < want;
        FAt = position;
    }
    const int64_t n = std::clamp<int64_t>(FAt + FLength - position, 0, Count);
    if (n > 0) std::memcpy(Buffer, FBuffer.data() + (position - FAt), size_t(n));
    return n;
}

// The IFD at Offset: its entry count and next-IFD offset (0 when the stream ends before it). False when
// the offset lies outside the stream or the entries reach the stream's end.
bool IFDAt(TWindow& In, const TTIFFEnv& Env, uint32_t Offset, int64_t& Count, uint32_t& Next) {
    uint8_t word[4];
    if (In.Read(Offset, word, 2) != 2) return false;
    TByteReader count(word, 2);
    Count = Read16(count, Env.IntelOrder);
    const int64_t got = In.Read(int64_t(Offset) + 2 + Count * EntryBytes, word, 4);
    if (got == 0) return false;
    Next = 0;
    if (got == 4) {
        TByteReader next(word, 4);
        Next = Read32(next, Env.IntelOrder);
    }
    return true;
}

// Cuts Offsets before the first offset that comes round again (an offset visited twice).
void CutAtFirstRepeat(std::vector<uint32_t>& Offsets) {
    std::vector<std::pair<uint32_t, uint32_t>> sorted(Offsets.size());
    for (size_t i = 0; i < Offsets.size(); ++i)
        sorted[i] = {Offsets[i], uint32_t(i)};
    std::sort(sorted.begin(), sorted.end());
    size_t cut = Offsets.size();
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first == sorted[i - 1].first) cut = std::min<size_t>(cut, sorted[i].second);
    Offsets.resize(cut);
}

} // namespace

int32_t MaxIFDsIn(int64_t Bytes) {
    return int32_t(std::clamp<int64_t>(Bytes / MinIFDBytes, 0, INT32_MAX));
}

bool TIFFChainOffsets(const TTIFFEnv& Env, uint32_t FirstIFD, std::vector<uint32_t>& Offsets) {
    Offsets.clear();
    if (Env.Stream == nullptr) return FirstIFD == 0;
    // Directories of many pages mostly lie close together: one read serves many.
    TWindow in(Env, 4096);
    const size_t limit = size_t(MaxIFDsIn(TIFFBytesAt(Env, 0)));
    // A cycle is found as Brent finds one, keeping nothing but the list: the offset at the last step whose
    // number is a power of two is kept, and meeting it again closes a cycle of the steps walked since.
    size_t mark = 0, power = 1;
    for (uint32_t offset = FirstIFD; offset != 0;) {
        const size_t k = Offsets.size();
        if (k > 0 && offset == Offsets[mark]) {
            // The chain ends before the first offset that comes round again.
            const size_t cycle = k - mark;
            size_t first = 0;
            while ((first + cycle < k ? Offsets[first + cycle] : offset) != Offsets[first])
                ++first;
            Offsets.resize(first + cycle);
            return false;
        }
        // More directories than the file can hold: a chain that overlaps itself, or a cycle not yet
        // closed (its offsets come round again in the list).
        if (k >= limit) {
            CutAtFirstRepeat(Offsets);
            return false;
        }
        int64_t count = 0;
        uint32_t next = 0;
        if (!IFDAt(in, Env, offset, count, next)) return false;
        Offsets.push_back(offset);
        if (k - mark == power) {
            mark = k;
            power *= 2;
        }
        // An IFD naming itself as its successor ends the chain as 0 would.
        offset = next == offset ? 0 : next;
    }
    return true;
}

bool TIFFLoadIFD(TTIFFEnv& Env, uint32_t Offset) {
    TIFFFreeTags(Env);
    // One read takes the entry count, the entries and the next offset of a small directory.
    TWindow window(Env, 256);
    int64_t count = 0;
    uint32_t next = 0;
    if (!IFDAt(window, Env, Offset, count, next)) return false;
    std::vector<uint8_t> raw(size_t(count * EntryBytes));
    if (window.Read(int64_t(Offset) + 2, raw.data(), int64_t(raw.size())) != int64_t(raw.size()))
        return false;
    TByteReader in(raw);
    Env.Entries.resize(size_t(count));
    for (TTIFFEntry& e : Env.Entries) {
        e.Tag = Read16(in, Env.IntelOrder);
        e.Type = Read16(in, Env.IntelOrder);
        e.Count = Read32(in, Env.IntelOrder);
        e.Value = Read32(in, Env.IntelOrder);
    }
    Env.EntryCount = uint16_t(count);
    return true;
}

bool TIFFWalkChain(TTIFFEnv& Env, uint32_t FirstIFD, int32_t Index, int32_t& PageCount) {
    TIFFFreeTags(Env);
    std::vector<uint32_t> offsets;
    TIFFChainOffsets(Env, FirstIFD, offsets);
    PageCount = int32_t(offsets.size());
    return Index >= 0 && Index < PageCount && TIFFLoadIFD(Env, offsets[size_t(Index)]);
}

bool TIFFLoadTags(TStream* Stream, int32_t& PageCount, int32_t Index, TTIFFEnv& Env) {
    Env = TTIFFEnv{};
    PageCount = 0;
    uint32_t first = 0;
    if (!TIFFReadHeader(Stream, Env, first) || first == 0) return false;
    return TIFFWalkChain(Env, first, Index, PageCount);
}

void TIFFFreeTags(TTIFFEnv& Env) {
    Env.Entries.clear();
    Env.Entries.shrink_to_fit();
    Env.EntryCount = 0;
}

// ---------------------------------------------------------------------------------------------------
// Tag accessors

int32_t TIFFFindTAG(uint16_t Tag, const TTIFFEnv& Env) {
    for (size_t i = 0; i < Env.Entries.size(); ++i)
        if (Env.Entries[i].Tag == Tag) return int32_t(i);
    return -1;
}

const TTIFFEntry* TIFFFindEntry(const TTIFFEnv& Env, uint16_t Tag) {
    const int32_t i = TIFFFindTAG(Tag, Env);
    return i < 0 ? nullptr : &Env.Entries[size_t(i)];
}

uint32_t TIFFGetDataLength(const TTIFFEnv& Env, uint16_t Tag) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    return e ? e->Count : 0;
}

int32_t TIFFReadSingleValDef(const TTIFFEnv& Env, uint16_t Tag, int32_t Default) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr) return Default;
    uint8_t field[4];
    TIFFEntryBytes(Env, *e, field);
    TByteReader in(field, sizeof field);
    switch (TIFFTypeSize(e->Type)) {
    case 1:
        return e->Type == TIFF_SBYTE ? in.ReadI8() : in.ReadU8();
    case 2:
        return IntegerAt(in, e->Type, Env.IntelOrder);
    default:
        return int32_t(e->Value);
    }
}

double TIFFReadRationalIndex(const TTIFFEnv& Env, uint16_t Tag, int32_t I) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr || I < 0 || uint32_t(I) >= e->Count) return 0.0;
    uint8_t pair[8];
    if (!TIFFReadAt(Env, int64_t(e->Value) + 8 * int64_t(I), pair, sizeof pair)) return 0.0;
    TByteReader in(pair, sizeof pair);
    const int32_t numerator = int32_t(Read32(in, Env.IntelOrder));
    int32_t denominator = int32_t(Read32(in, Env.IntelOrder));
    if (denominator == 0) denominator = 1;
    return double(numerator) / double(denominator);
}

double TIFFReadSingleRational(const TTIFFEnv& Env, uint16_t Tag) {
    return TIFFReadRationalIndex(Env, Tag, 0);
}

int32_t TIFFReadIndexValN(const TTIFFEnv& Env, uint16_t Tag, int32_t I) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr || !IsIntegerType(e->Type) || I < 0 || uint32_t(I) >= e->Count) return 0;
    const int64_t size = TIFFTypeSize(e->Type);
    if (TIFFValueBytes(*e) <= 4) {
        uint8_t field[4];
        TIFFEntryBytes(Env, *e, field);
        TByteReader in(field, sizeof field);
        in.Skip(uint64_t(I * size));
        return IntegerAt(in, e->Type, Env.IntelOrder);
    }
    uint8_t value[4];
    if (!TIFFReadAt(Env, int64_t(e->Value) + I * size, value, size)) return 0;
    TByteReader in(value, size_t(size));
    return IntegerAt(in, e->Type, Env.IntelOrder);
}

int32_t TIFFReadArrayIntegers(const TTIFFEnv& Env, std::vector<int32_t>& Values, uint16_t Tag) {
    Values.clear();
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr || !IsIntegerType(e->Type)) return 0;
    std::vector<uint8_t> bytes;
    if (!TIFFEntryData(Env, *e, bytes)) return 0;
    TByteReader in(bytes);
    Values.resize(e->Count);
    for (int32_t& v : Values)
        v = IntegerAt(in, e->Type, Env.IntelOrder);
    return int32_t(Values.size());
}

std::vector<uint8_t> TIFFReadRawData(const TTIFFEnv& Env, uint16_t Tag, int32_t& Length) {
    Length = 0;
    std::vector<uint8_t> bytes;
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr || !TIFFEntryData(Env, *e, bytes)) return {};
    Length = int32_t(bytes.size());
    return bytes;
}

AnsiString TIFFReadString(const TTIFFEnv& Env, uint16_t Tag) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    std::vector<uint8_t> bytes;
    if (e == nullptr || !TIFFEntryData(Env, *e, bytes)) return {};
    AnsiString s(bytes.begin(), bytes.end());
    if (e->Type == TIFF_ASCII)
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
    return s;
}

AnsiString TIFFReadMiniString(const TTIFFEnv& Env, uint16_t Tag) {
    const TTIFFEntry* e = TIFFFindEntry(Env, Tag);
    if (e == nullptr || e->Count > 4) return {};
    uint8_t field[4];
    TIFFEntryBytes(Env, *e, field);
    return AnsiString(reinterpret_cast<const char*>(field), e->Count);
}

} // namespace Pxtiff
