// Page editing of multi-page TIFF files: pages are copied directory by directory into a new file
// built in memory, each in its own byte order, with every value and strip they point at.
#include "imaging/io/pxtiff_dir.h"
#include "imaging/io/pxtiff_write.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Pxtiff {

namespace {

// Tags of the page's geometry, for strips whose byte counts the page does not state.
constexpr uint16_t TagImageWidth = 256, TagImageLength = 257, TagBitsPerSample = 258, TagCompression = 259,
                   TagSamplesPerPixel = 277, TagRowsPerStrip = 278, TagPlanarConfiguration = 284,
                   TagTileWidth = 322, TagTileLength = 323;
// Tags whose values are file offsets.
constexpr uint16_t TagStripOffsets = 273, TagStripByteCounts = 279, TagFreeOffsets = 288,
                   TagFreeByteCounts = 289, TagTileOffsets = 324, TagTileByteCounts = 325, TagSubIFDs = 330,
                   TagJPEGInterchange = 513, TagJPEGInterchangeLength = 514, TagJPEGQTables = 519,
                   TagJPEGACTables = 521, TagInteropIFD = 40965;
// The type of a value that is the offset of a directory.
constexpr uint16_t TypeIFD = 13;

// The entries of the directory at Offset; false when it does not fit in the stream.
bool LoadEntries(const TTIFFEnv& Env, uint32_t Offset, std::vector<TTIFFEntry>& Entries) {
    TTIFFEnv env;
    env.IntelOrder = Env.IntelOrder;
    env.Stream = Env.Stream;
    env.BaseOffset = Env.BaseOffset;
    if (!TIFFLoadIFD(env, Offset)) return false;
    Entries = std::move(env.Entries);
    return true;
}

// The values of a SHORT, LONG or IFD entry as numbers; false for another type or values outside the
// stream.
bool LoadNumbers(const TTIFFEnv& Env, TTIFFEntry Entry, std::vector<uint32_t>& Values) {
    if (Entry.Type == TypeIFD) Entry.Type = TIFF_LONG;
    if (Entry.Type != TIFF_SHORT && Entry.Type != TIFF_LONG) return false;
    std::vector<uint8_t> bytes;
    if (!TIFFEntryData(Env, Entry, bytes)) return false;
    const size_t size = Entry.Type == TIFF_SHORT ? 2 : 4;
    TByteReader in(bytes);
    Values.resize(bytes.size() / size);
    for (uint32_t& v : Values)
        v = size == 2 ? Read16(in, Env.IntelOrder) : Read32(in, Env.IntelOrder);
    return true;
}

// The file being built, in one byte order; positions are counted from its header.
class TBuilder {
public:
    // Origin: the position the built bytes will take in the file (they go after bytes already there).
    TBuilder(bool IntelOrder, uint64_t Room, uint32_t Origin = 0)
        : FIntel(IntelOrder), FRoom(Room), FOrigin(Origin) {}

    // Takes Count bytes of the room the copy may still fill; false (nothing taken) when they do not fit.
    bool Take(uint64_t Count) {
        if (Count > FRoom) {
            FRanShort = true;
            return false;
        }
        FRoom -= Count;
        return true;
    }
    // A room of its own for what is copied next, and whether what was copied since ran out of room
    // (left something out or cut it short).
    void GiveRoom(uint64_t Room) {
        FRoom = Room;
        FRanShort = false;
    }
    bool RanShort() const { return FRanShort; }

    uint32_t Pos() {
        if (FOrigin + FStream.GetSize() > int64_t(UINT32_MAX))
            throw EWriteError("TIFF: the file would grow past 4 GB");
        return uint32_t(FOrigin + FStream.GetPosition());
    }
    // TIFF values start on a word boundary.
    void Align() {
        if (Pos() % 2 != 0) Put("", 1);
    }
    void Put(const void* Data, size_t Count) { FStream.WriteBuffer(Data, int64_t(Count)); }
    void Encode16(uint8_t* P, uint32_t V) const {
        P[FIntel ? 0 : 1] = uint8_t(V);
        P[FIntel ? 1 : 0] = uint8_t(V >> 8);
    }
    void Encode32(uint8_t* P, uint32_t V) const {
        Encode16(P + (FIntel ? 0 : 2), V);
        Encode16(P + (FIntel ? 2 : 0), V >> 16);
    }
    void Put16(uint32_t V) {
        uint8_t b[2];
        Encode16(b, V);
        Put(b, 2);
    }
    void Put32(uint32_t V) {
        uint8_t b[4];
        Encode32(b, V);
        Put(b, 4);
    }
    // Writes V at Pos and comes back to the end.
    void Patch32(uint32_t Pos, uint32_t V) {
        FStream.SetPosition(int64_t(Pos) - FOrigin);
        Put32(V);
        FStream.SetPosition(FStream.GetSize());
    }
    // Copies what the source holds of Count bytes at Offset, as far as the room goes; returns the bytes
    // copied.
    uint32_t CopyFrom(const TTIFFEnv& Env, uint32_t Offset, uint32_t Count) {
        const int64_t there = std::min<int64_t>(int64_t(Count), TIFFBytesAt(Env, Offset));
        const uint32_t n = uint32_t(std::min<int64_t>(there, int64_t(FRoom)));
        if (n < there) FRanShort = true;
        FRoom -= n;
        std::vector<uint8_t> chunk;
        for (uint32_t done = 0; done < n;) {
            chunk.resize(std::min<uint32_t>(n - done, 1 << 16));
            if (!TIFFReadAt(Env, int64_t(Offset) + done, chunk.data(), int64_t(chunk.size()))) return done;
            Put(chunk.data(), chunk.size());
            done += uint32_t(chunk.size());
        }
        return n;
    }
    // Numbers of an entry of Type: in the entry when they fit in 4 bytes, else as a data block.
    void Numbers(uint16_t Type, const std::vector<uint32_t>& Values, uint8_t Field[4]) {
        const size_t size = Type == TIFF_SHORT ? 2 : 4;
        std::vector<uint8_t> bytes(Values.size() * size);
        for (size_t i = 0; i < Values.size(); ++i)
            size == 2 ? Encode16(&bytes[2 * i], Values[i]) : Encode32(&bytes[4 * i], Values[i]);
        Bytes(bytes, Field);
    }
    void Bytes(const std::vector<uint8_t>& Data, uint8_t Field[4]) {
        std::fill(Field, Field + 4, 0);
        if (Data.size() <= 4) {
            std::copy(Data.begin(), Data.end(), Field);
            return;
        }
        Align();
        Encode32(Field, Pos());
        Put(Data.data(), Data.size());
    }
    TMemoryStream& Stream() { return FStream; }

private:
    bool FIntel;
    // What the copy may still write. Pages of a sound file never share bytes, so a copy takes at most
    // about the size of its sources; a hostile file whose pages all point at the same bytes (or whose
    // directories point at each other) would otherwise grow without bound.
    uint64_t FRoom;
    bool FRanShort = false;
    int64_t FOrigin;
    TMemoryStream FStream;
};

struct TOutEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint8_t Field[4] = {};
};

// A copied directory: where it went and where its next pointer lies.
struct TCopied {
    uint32_t Ifd = 0;
    uint32_t NextSlot = 0;
};

// Copies pages and the directories they point at from one source into a builder.
class TPageCopier {
public:
    TPageCopier(const TTIFFEnv& Source, TBuilder& Out) : FSrc(Source), FOut(Out) {}
    // The directory at Offset with its values and strips; its next pointer is 0. Nothing when the
    // directory cannot be read.
    std::optional<TCopied> Copy(uint32_t Offset, int32_t Depth = 0);

private:
    void CompleteCounts(const std::vector<TTIFFEntry>& In, uint32_t Ifd, bool Tiles,
                        std::vector<uint32_t>& Counts);
    void CopyStrips(const TTIFFEntry& Offsets, std::vector<uint32_t>& Counts, TOutEntry& Out);
    bool CopySubDirectories(const TTIFFEntry& In, int32_t Depth, TOutEntry& Out);
    bool CopyValue(const TTIFFEntry& In, TOutEntry& Out);

    const TTIFFEnv& FSrc;
    TBuilder& FOut;
};

// Strips or tiles go one after the other; a piece that runs past the stream's end is cut there and
// its byte count follows. Offsets are written as LONG: SHORT offsets would not hold the new positions.
void TPageCopier::CopyStrips(const TTIFFEntry& Offsets, std::vector<uint32_t>& Counts, TOutEntry& Out) {
    std::vector<uint32_t> from, to;
    if (!LoadNumbers(FSrc, Offsets, from) || !FOut.Take(4 * uint64_t(from.size()))) from.clear();
    for (size_t k = 0; k < from.size(); ++k) {
        to.push_back(FOut.Pos());
        const uint32_t n = FOut.CopyFrom(FSrc, from[k], k < Counts.size() ? Counts[k] : 0);
        if (k < Counts.size()) Counts[k] = n;
    }
    // The counts follow the pieces copied.
    Counts.resize(std::min(Counts.size(), from.size()));
    Out.Type = TIFF_LONG;
    Out.Count = uint32_t(to.size());
    FOut.Numbers(TIFF_LONG, to, Out.Field);
}

// Byte counts for the strips or tiles at Offsets that the page leaves without one (no count, or 0), as
// far as a reader takes them: uncompressed pieces by the rows they hold, others up to the next piece of
// the page (or its directory) or the end of the stream.
void TPageCopier::CompleteCounts(const std::vector<TTIFFEntry>& In, uint32_t Ifd, bool Tiles,
                                 std::vector<uint32_t>& Counts) {
    auto value = [&](uint16_t Tag, uint32_t Default) {
        std::vector<uint32_t> v;
        for (const TTIFFEntry& e : In)
            if (e.Tag == Tag) return LoadNumbers(FSrc, e, v) && !v.empty() ? v[0] : Default;
        return Default;
    };
    std::vector<uint32_t> offsets;
    for (const TTIFFEntry& e : In)
        if (e.Tag == (Tiles ? TagTileOffsets : TagStripOffsets) && !LoadNumbers(FSrc, e, offsets)) return;
    Counts.resize(offsets.size(), 0);
    if (std::find(Counts.begin(), Counts.end(), 0u) == Counts.end()) return;
    const uint64_t width = value(TagImageWidth, 0), length = value(TagImageLength, 0);
    const uint64_t bits = value(TagBitsPerSample, 1), planar = value(TagPlanarConfiguration, 1);
    const uint64_t samples = planar == 2 ? 1 : value(TagSamplesPerPixel, 1);
    uint64_t rowsPerStrip = value(TagRowsPerStrip, uint32_t(length));
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    const uint64_t stripsPerPlane = rowsPerStrip == 0 ? 0 : (length + rowsPerStrip - 1) / rowsPerStrip;
    const bool plain = value(TagCompression, 1) == 1;
    const uint64_t tileBytes = (value(TagTileWidth, 0) * samples * bits + 7) / 8 * value(TagTileLength, 0);
    // Where each piece ends at the latest: the next piece or the directory after it.
    std::vector<uint32_t> starts = offsets;
    starts.push_back(Ifd);
    std::sort(starts.begin(), starts.end());
    for (size_t k = 0; k < offsets.size(); ++k) {
        if (Counts[k] != 0) continue;
        uint64_t bytes = 0;
        if (plain && Tiles) {
            bytes = tileBytes;
        } else if (plain && stripsPerPlane > 0) {
            const uint64_t first = (k % stripsPerPlane) * rowsPerStrip;
            bytes = std::min(rowsPerStrip, length - first) * ((width * samples * bits + 7) / 8);
        }
        if (bytes == 0) {
            const uint64_t at = offsets[k];
            uint64_t next = at + uint64_t(std::max<int64_t>(0, TIFFBytesAt(FSrc, at)));
            const auto after = std::upper_bound(starts.begin(), starts.end(), offsets[k]);
            if (after != starts.end()) next = std::min<uint64_t>(next, *after);
            bytes = next - at;
        }
        Counts[k] = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
    }
}

bool TPageCopier::CopySubDirectories(const TTIFFEntry& In, int32_t Depth, TOutEntry& Out) {
    std::vector<uint32_t> from, to;
    if (!LoadNumbers(FSrc, In, from) || from.empty()) return false;
    for (uint32_t off : from) {
        const std::optional<TCopied> c = Copy(off, Depth + 1);
        if (!c) return false;
        to.push_back(c->Ifd);
    }
    Out.Type = In.Type == TypeIFD ? TypeIFD : uint16_t(TIFF_LONG);
    FOut.Numbers(TIFF_LONG, to, Out.Field);
    return true;
}

// Values of more than 4 bytes are copied and pointed at; smaller ones stay in the entry.
bool TPageCopier::CopyValue(const TTIFFEntry& In, TOutEntry& Out) {
    if (TIFFTypeSize(In.Type) == 0) return false;
    if (TIFFValueBytes(In) <= 4) {
        TIFFEntryBytes(FSrc, In, Out.Field);
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!TIFFEntryData(FSrc, In, bytes) || !FOut.Take(bytes.size())) return false;
    FOut.Bytes(bytes, Out.Field);
    return true;
}

std::optional<TCopied> TPageCopier::Copy(uint32_t Offset, int32_t Depth) {
    std::vector<TTIFFEntry> in;
    if (Depth > MaxNesting || !LoadEntries(FSrc, Offset, in) || !FOut.Take(6 + 12 * uint64_t(in.size())))
        return std::nullopt;
    std::vector<std::optional<TOutEntry>> out(in.size());
    auto find = [&](uint16_t Tag) {
        for (size_t i = 0; i < in.size(); ++i)
            if (in[i].Tag == Tag) return int32_t(i);
        return -1;
    };
    // Strips first: their byte counts are known only once they are copied. A page that states no
    // counts gets them.
    std::vector<TOutEntry> added;
    for (const uint16_t tag : {TagStripOffsets, TagTileOffsets}) {
        const int32_t o = find(tag);
        if (o < 0) continue;
        const uint16_t countsTag = tag == TagStripOffsets ? TagStripByteCounts : TagTileByteCounts;
        const int32_t c = find(countsTag);
        std::vector<uint32_t> counts;
        if (c >= 0 && !LoadNumbers(FSrc, in[size_t(c)], counts)) counts.clear();
        CompleteCounts(in, Offset, tag == TagTileOffsets, counts);
        out[size_t(o)] = TOutEntry{in[size_t(o)].Tag};
        CopyStrips(in[size_t(o)], counts, *out[size_t(o)]);
        if (counts.empty()) continue;
        const bool shorts = c >= 0 && in[size_t(c)].Type == TIFF_SHORT &&
                            *std::max_element(counts.begin(), counts.end()) <= 0xFFFF;
        TOutEntry e{countsTag, uint16_t(shorts ? TIFF_SHORT : TIFF_LONG), uint32_t(counts.size())};
        FOut.Numbers(e.Type, counts, e.Field);
        if (c >= 0)
            out[size_t(c)] = e;
        else
            added.push_back(e);
    }
    // An embedded JPEG stream goes along with its length.
    const int32_t jpeg = find(TagJPEGInterchange), jpegLength = find(TagJPEGInterchangeLength);
    std::vector<uint32_t> jpegAt, jpegBytes;
    if (jpeg >= 0 && jpegLength >= 0 && LoadNumbers(FSrc, in[size_t(jpeg)], jpegAt) && !jpegAt.empty() &&
        LoadNumbers(FSrc, in[size_t(jpegLength)], jpegBytes) && !jpegBytes.empty()) {
        const uint32_t at = FOut.Pos();
        const uint32_t n = FOut.CopyFrom(FSrc, jpegAt[0], jpegBytes[0]);
        out[size_t(jpeg)] = TOutEntry{TagJPEGInterchange, TIFF_LONG, 1};
        FOut.Encode32(out[size_t(jpeg)]->Field, at);
        out[size_t(jpegLength)] = TOutEntry{TagJPEGInterchangeLength, TIFF_LONG, 1};
        FOut.Encode32(out[size_t(jpegLength)]->Field, n);
    }
    for (size_t i = 0; i < in.size(); ++i) {
        const TTIFFEntry& e = in[i];
        // Offsets into data this copy does not carry are left out.
        if (out[i] || e.Tag == TagJPEGInterchange || e.Tag == TagJPEGInterchangeLength ||
            (e.Tag >= TagJPEGQTables && e.Tag <= TagJPEGACTables) || e.Tag == TagFreeOffsets ||
            e.Tag == TagFreeByteCounts || e.Tag == TagStripByteCounts || e.Tag == TagTileByteCounts)
            continue;
        TOutEntry o{e.Tag, e.Type, e.Count};
        const bool pointer =
            e.Tag == TagExifIFD || e.Tag == TagGPSIFD || e.Tag == TagInteropIFD || e.Tag == TagSubIFDs;
        if (pointer ? CopySubDirectories(e, Depth, o) : CopyValue(e, o)) out[i] = o;
    }
    std::vector<TOutEntry> kept;
    for (const std::optional<TOutEntry>& o : out)
        if (o) kept.push_back(*o);
    // Entries go in ascending tag order.
    for (const TOutEntry& e : added)
        kept.insert(std::find_if(kept.begin(), kept.end(), [&](const TOutEntry& k) { return k.Tag > e.Tag; }),
                    e);
    FOut.Align();
    TCopied r;
    r.Ifd = FOut.Pos();
    FOut.Put16(uint32_t(kept.size()));
    for (const TOutEntry& o : kept) {
        FOut.Put16(o.Tag);
        FOut.Put16(o.Type);
        FOut.Put32(o.Count);
        FOut.Put(o.Field, 4);
    }
    r.NextSlot = FOut.Pos();
    FOut.Put32(0);
    return r;
}

// The file's header bytes ("II" or "MM" and the 16-bit word) and the first IFD offset, read at the
// stream's position.
struct TSourceFile {
    TTIFFEnv Env;
    uint8_t Header[4] = {};
    std::vector<uint32_t> Pages;

    bool Open(TStream* Stream) {
        uint32_t first = 0;
        if (!TIFFReadHeader(Stream, Env, first) || !TIFFReadAt(Env, 0, Header, 4)) return false;
        TIFFChainOffsets(Env, first, Pages);
        return true;
    }
};

// A new file of Source's byte order: its header and an empty chain.
class TChainBuilder {
public:
    // Room: the bytes of every source the new file is built from.
    TChainBuilder(const TSourceFile& Source, uint64_t Room)
        : FOut(Source.Env.IntelOrder, 2 * Room + (1 << 16)) {
        FOut.Put(Source.Header, 4);
        FOut.Put32(0);
    }
    // Copies one page of File to the end of the chain; false when it could not be read.
    bool Append(const TSourceFile& File, uint32_t Ifd) {
        TPageCopier copier(File.Env, FOut);
        const std::optional<TCopied> c = copier.Copy(Ifd);
        if (!c) return false;
        FOut.Patch32(FSlot, c->Ifd);
        FSlot = c->NextSlot;
        return true;
    }
    int32_t AppendAll(const TSourceFile& File) {
        int32_t n = 0;
        for (uint32_t ifd : File.Pages)
            n += Append(File, ifd) ? 1 : 0;
        return n;
    }
    void WriteTo(TStream* Dest) { Dest->WriteBuffer(FOut.Stream().GetMemory(), FOut.Stream().GetSize()); }

private:
    TBuilder FOut;
    uint32_t FSlot = 4;
};

} // namespace

int32_t _DeleteTIFFImStreamGroup(TStream* Stream, std::vector<int32_t> Indexes) {
    const int64_t start = Stream->GetPosition();
    TSourceFile file;
    if (!file.Open(Stream)) {
        Stream->SetPosition(start);
        return 0;
    }
    // The indexes may come in any order and more than once.
    std::sort(Indexes.begin(), Indexes.end());
    Indexes.erase(std::unique(Indexes.begin(), Indexes.end()), Indexes.end());
    const int32_t pages = int32_t(file.Pages.size());
    if (std::none_of(Indexes.begin(), Indexes.end(), [&](int32_t i) { return i >= 0 && i < pages; })) {
        Stream->SetPosition(start);
        return pages;
    }
    TChainBuilder out(file, uint64_t(TIFFBytesAt(file.Env, 0)));
    int32_t kept = 0;
    for (int32_t i = 0; i < pages; ++i)
        if (!std::binary_search(Indexes.begin(), Indexes.end(), i))
            kept += out.Append(file, file.Pages[size_t(i)]) ? 1 : 0;
    Stream->SetSize(start);
    Stream->SetPosition(start);
    out.WriteTo(Stream);
    return kept;
}

int32_t _DeleteTIFFImStream(TStream* Stream, int32_t Index) {
    return _DeleteTIFFImStreamGroup(Stream, {Index});
}

bool _ExtractTIFFImStream(TStream* Source, int32_t Index, TStream* Dest) {
    Source->SetPosition(0);
    TSourceFile file;
    if (!file.Open(Source) || Index < 0 || Index >= int32_t(file.Pages.size())) return false;
    TChainBuilder out(file, uint64_t(TIFFBytesAt(file.Env, 0)));
    if (!out.Append(file, file.Pages[size_t(Index)])) return false;
    out.WriteTo(Dest);
    return true;
}

int32_t _AppendTIFFImStream(TStream* Dest, TStream* Source, int32_t First) {
    Dest->SetPosition(0);
    TSourceFile dest;
    if (!dest.Open(Dest)) return -1;
    Source->SetPosition(0);
    TSourceFile file;
    if (!file.Open(Source) || file.Env.IntelOrder != dest.Env.IntelOrder) return -1;
    // The pointer that links the new pages in: the last page's next pointer, or the header's.
    uint32_t slot = 4;
    if (!dest.Pages.empty()) {
        std::vector<TTIFFEntry> last;
        if (!LoadEntries(dest.Env, dest.Pages.back(), last)) return -1;
        slot = dest.Pages.back() + 2 + 12 * uint32_t(last.size());
    }
    // The copies start on a word boundary after the bytes there.
    int64_t end = Dest->GetSize();
    if (end % 2 != 0) {
        Dest->SetPosition(end);
        Dest->WriteBuffer("", 1);
        ++end;
    }
    if (end > int64_t(UINT32_MAX)) throw EWriteError("TIFF: the file would grow past 4 GB");
    // Each page has room of its own, as much as a copy of the whole source could take: pages that share
    // their strips each carry a copy of them, so that one room for all would run out after the first
    // few and cut the next short. All of them together stay within MaxAppendBytes.
    const uint64_t pageRoom = 2 * uint64_t(TIFFBytesAt(file.Env, 0)) + (1 << 16);
    TBuilder out(file.Env.IntelOrder, 0, uint32_t(end));
    std::optional<uint32_t> head;
    uint32_t link = 0;
    int32_t copied = 0;
    for (size_t i = size_t(std::max(First, 0)); i < file.Pages.size(); ++i) {
        const uint64_t used = uint64_t(out.Stream().GetSize());
        out.GiveRoom(std::min(pageRoom, MaxAppendBytes - std::min(MaxAppendBytes, used)));
        TPageCopier copier(file.Env, out);
        const std::optional<TCopied> c = copier.Copy(file.Pages[i]);
        // A page that cannot be copied whole ends the copy, and nothing is written.
        if (!c || out.RanShort()) return copied;
        if (head)
            out.Patch32(link, c->Ifd);
        else
            head = c->Ifd;
        link = c->NextSlot;
        ++copied;
    }
    if (!head) return 0;
    Dest->SetPosition(end);
    Dest->WriteBuffer(out.Stream().GetMemory(), out.Stream().GetSize());
    uint8_t pointer[4];
    out.Encode32(pointer, *head);
    Dest->SetPosition(slot);
    Dest->WriteBuffer(pointer, 4);
    Dest->SetPosition(Dest->GetSize());
    return copied;
}

int32_t _InsertTIFFImStream(TStream* Source, TStream* InsertSource, int32_t Index, TStream* Dest) {
    Source->SetPosition(0);
    TSourceFile file;
    if (!file.Open(Source)) return -1;
    const int32_t pages = int32_t(file.Pages.size());
    InsertSource->SetPosition(0);
    TSourceFile insert;
    // Pages of the other byte order would make a file no reader can take: they are refused.
    const bool inserting = Index >= 0 && Index <= pages && insert.Open(InsertSource) &&
                           insert.Env.IntelOrder == file.Env.IntelOrder;
    TChainBuilder out(file, uint64_t(TIFFBytesAt(file.Env, 0)) +
                                uint64_t(std::max<int64_t>(0, InsertSource->GetSize())));
    int32_t inserted = 0;
    for (int32_t i = 0; i <= pages; ++i) {
        if (inserting && i == Index) inserted = out.AppendAll(insert);
        if (i < pages) out.Append(file, file.Pages[size_t(i)]);
    }
    out.WriteTo(Dest);
    return inserted;
}

} // namespace Pxtiff
