// JPEG marker lists and IPTC dataset lists with their stream forms and the IPTC-IIM block.
#include "imaging/io/pxmarkers.h"

#include <algorithm>
#include <cstring>

namespace Pxmarkers {

// Holds JPEG segments and IPTC datasets in two index-addressed lists and turns both into bytes and
// back. Stream loads go through ParseStreamRecord, which takes its bytes from ReadStreamTail and
// hands them to a LoadFromReader; that one fills a local vector and swaps it in at the end, so a
// failed parse leaves the list alone. The IPTC list also converts to and from the IIM block and
// tracks edits in FEdited, which its changing methods set and a block load clears. ReadStreamTail
// puts the stream position back, and a short read gives a shorter result, not an error.
std::vector<uint8_t> ReadStreamTail(TStream* Stream, uint64_t Count) {
    int64_t start = Stream->GetPosition();
    int64_t left = Stream->GetSize() - start;
    if (left <= 0) return {};
    uint64_t n = std::min<uint64_t>(uint64_t(left), Count);
    std::vector<uint8_t> r(size_t(n), 0);
    size_t got = 0;
    while (got < r.size()) {
        // Read takes a 32-bit count, so a larger request is split into pieces of at most 1 GiB.
        int32_t chunk = int32_t(std::min<size_t>(r.size() - got, size_t(1) << 30));
        int32_t k = Stream->Read(r.data() + got, chunk);
        if (k <= 0) break;
        got += size_t(k);
    }
    r.resize(got);
    Stream->SetPosition(start);
    return r;
}

} // namespace Pxmarkers

namespace {

[[noreturn]] void IndexError(int32_t Index) {
    throw EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
}

// Keeps the low 16 bits only; callers pass values that fit.
void PutU16BE(std::vector<uint8_t>& B, uint32_t V) {
    B.push_back(uint8_t(V >> 8));
    B.push_back(uint8_t(V));
}

// High half first: 40000 (0x9C40) is stored as 00 00 9C 40.
void PutU32BE(std::vector<uint8_t>& B, uint32_t V) {
    PutU16BE(B, V >> 16);
    PutU16BE(B, V & 0xFFFF);
}

// The 26-byte header of the Photoshop form up to (not including) its 4-byte size.
constexpr uint8_t PhotoshopHeader[22] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3',
                                         '.', '0', 0,   '8', 'B', 'I', 'M', 4,   4,   0,   0};
// The 22 fixed bytes plus the 4-byte size. The two are kept apart because the loader can compare
// only the fixed part; the size differs from block to block.
constexpr size_t PhotoshopHeaderSize = 26;
constexpr uint8_t BareHeader[7] = {28, 2, 0, 0, 2, 0, 2};
// Datasets longer than this use the extended length form.
constexpr uint32_t MaxShortDataSet = 32767;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TPxMarkerList

TPxMarkerList::TMarker TPxMarkerList::MakeMarker(uint8_t Code, const void* Data, uint32_t Length) {
    // The payload is copied into a stream the marker owns. A null Data gives an empty payload
    // whatever Length says. The rewind is needed because writing leaves the position at the end.
    TMarker m{Code, std::make_unique<TMemoryStream>()};
    if (Length > 0 && Data != nullptr) m.Data->WriteBuffer(Data, Length);
    m.Data->SetPosition(0);
    return m;
}

void TPxMarkerList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

uint8_t TPxMarkerList::GetMarkerType(int32_t Index) const {
    CheckIndex(Index);
    return FMarkers[size_t(Index)].Code;
}

int32_t TPxMarkerList::GetMarkerLength(int32_t Index) const {
    CheckIndex(Index);
    // The length is the stream's current size, so a caller that writes through GetMarkerStream
    // changes what is reported here and what is saved.
    return int32_t(FMarkers[size_t(Index)].Data->GetSize());
}

void* TPxMarkerList::GetMarkerData(int32_t Index) const {
    CheckIndex(Index);
    return FMarkers[size_t(Index)].Data->GetMemory();
}

// The list keeps ownership. The pointer holds until the marker is deleted or replaced or the list
// is cleared, assigned or loaded. Callers asking for the same marker share one stream, so each
// call rewinds it for all of them.
TMemoryStream* TPxMarkerList::GetMarkerStream(int32_t Index) const {
    CheckIndex(Index);
    TMemoryStream* s = FMarkers[size_t(Index)].Data.get();
    s->SetPosition(0);
    return s;
}

int32_t TPxMarkerList::IndexOf(uint8_t MarkerType) const {
    for (size_t i = 0; i < FMarkers.size(); ++i)
        if (FMarkers[i].Code == MarkerType) return int32_t(i);
    return -1;
}

// Returns the index of the new entry, which is the last one. The same code may occur several
// times; IndexOf then finds the first.
int32_t TPxMarkerList::AddMarker(uint8_t MarkerType, const void* Data, uint16_t Length) {
    FMarkers.push_back(MakeMarker(MarkerType, Data, Length));
    return GetCount() - 1;
}

void TPxMarkerList::SetMarker(int32_t Index, uint8_t MarkerType, const void* Data, uint16_t Length) {
    CheckIndex(Index);
    // The new marker is complete before the old one is released, so Data may point into the
    // payload being replaced.
    FMarkers[size_t(Index)] = MakeMarker(MarkerType, Data, Length);
}

// Index may equal the count, which appends. Data comes before MarkerType here, unlike in AddMarker
// and SetMarker.
void TPxMarkerList::InsertMarker(int32_t Index, const void* Data, uint8_t MarkerType, uint16_t Length) {
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    FMarkers.insert(FMarkers.begin() + Index, MakeMarker(MarkerType, Data, Length));
}

void TPxMarkerList::DeleteMarker(int32_t Index) {
    CheckIndex(Index);
    FMarkers.erase(FMarkers.begin() + Index);
}

void TPxMarkerList::Clear() {
    FMarkers.clear();
}

void TPxMarkerList::Assign(const TPxMarkerList* Source) {
    if (Source == nullptr || Source == this) return;
    // The copies are made aside, so an exception while copying leaves the present entries in
    // place.
    std::vector<TMarker> copy;
    copy.reserve(Source->FMarkers.size());
    for (const TMarker& m : Source->FMarkers)
        copy.push_back(MakeMarker(m.Code, m.Data->GetMemory(), uint32_t(m.Data->GetSize())));
    FMarkers = std::move(copy);
}

// Writes what LoadFromReader expects, in the same order. Two markers with payloads of 3 and 0
// bytes take 5 + 8 + 5 = 18 bytes.
void TPxMarkerList::SaveToStream(TStream* Stream) const {
    uint8_t version = 0;
    Stream->WriteBuffer(&version, 1);
    Classes::WriteI32LE(Stream, GetCount());
    for (const TMarker& m : FMarkers) {
        Stream->WriteBuffer(&m.Code, 1);
        int32_t len = int32_t(m.Data->GetSize());
        Classes::WriteI32LE(Stream, len);
        if (len > 0) Stream->WriteBuffer(m.Data->GetMemory(), len);
    }
}

void TPxMarkerList::LoadFromStream(TStream* Stream) {
    Pxmarkers::ParseStreamRecord(Stream, [this](TByteReader& r) { LoadFromReader(r); });
}

void TPxMarkerList::LoadFromReader(TByteReader& Reader) {
    Reader.ReadU8(); // record version, always 0
    int32_t n = Reader.ReadI32LE();
    // A negative count must be refused before the cast to uint64_t below, which would turn it into
    // a huge number.
    if (n < 0) throw EReadError("Negative marker count");
    // Each marker takes at least its code and its length.
    Reader.Require(uint64_t(n) * 5);
    // Reserving is bounded by now: the count has been checked against the bytes present. FMarkers
    // is replaced only after the last marker has been read.
    std::vector<TMarker> markers;
    markers.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        uint8_t code = Reader.ReadU8();
        int32_t len = Reader.ReadI32LE();
        if (len < 0 || uint32_t(len) > Pxmarkers::MaxMarkerLength) throw EReadError("Invalid marker length");
        // Peek gives the address without moving the reader, so Skip has to follow. MakeMarker
        // copies the bytes, and nothing keeps p afterwards.
        const uint8_t* p = len > 0 ? Reader.Peek(uint64_t(len)) : nullptr;
        Reader.Skip(uint64_t(len));
        markers.push_back(MakeMarker(code, p, uint32_t(len)));
    }
    FMarkers = std::move(markers);
}

// ---------------------------------------------------------------------------------------------------
// TPxIPTCInfoList

void TPxIPTCInfoList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

int32_t TPxIPTCInfoList::GetRecordNumber(int32_t Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)].RecordNumber;
}

// The value is stored as given, without a range check; the stream form keeps all 32 bits, the IIM
// block one byte.
void TPxIPTCInfoList::SetRecordNumber(int32_t Index, int32_t Value) {
    CheckIndex(Index);
    FItems[size_t(Index)].RecordNumber = Value;
    FEdited = true;
}

int32_t TPxIPTCInfoList::GetDataSet(int32_t Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)].DataSet;
}

void TPxIPTCInfoList::SetDataSet(int32_t Index, int32_t Value) {
    CheckIndex(Index);
    FItems[size_t(Index)].DataSet = Value;
    FEdited = true;
}

AnsiString TPxIPTCInfoList::GetStrings(int32_t Index) const {
    if (Index < 0 || Index >= GetCount()) return {};
    const std::vector<uint8_t>& d = FItems[size_t(Index)].Data;
    return AnsiString(d.begin(), d.end());
}

void TPxIPTCInfoList::SetStrings(int32_t Index, const AnsiString& Text) {
    CheckIndex(Index);
    FItems[size_t(Index)].Data.assign(Text.begin(), Text.end());
    FEdited = true;
}

// The reference points into the list: adding, inserting, deleting or reloading items can
// invalidate it.
const std::vector<uint8_t>& TPxIPTCInfoList::GetData(int32_t Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)].Data;
}

int32_t TPxIPTCInfoList::AddStringItem(int32_t RecordNumber, int32_t DataSet, const AnsiString& Text) {
    FItems.push_back({RecordNumber, DataSet, std::vector<uint8_t>(Text.begin(), Text.end())});
    FEdited = true;
    return GetCount() - 1;
}

int32_t TPxIPTCInfoList::AddBufferItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer,
                                       int32_t Length) {
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    std::vector<uint8_t> data;
    // A null buffer or a length of zero or less still adds an item, with empty data.
    if (Length > 0 && p != nullptr) data.assign(p, p + Length);
    FItems.push_back({RecordNumber, DataSet, std::move(data)});
    FEdited = true;
    return GetCount() - 1;
}

void TPxIPTCInfoList::InsertStringItem(int32_t Index, int32_t RecordNumber, int32_t DataSet,
                                       const AnsiString& Text) {
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    FItems.insert(FItems.begin() + Index,
                  {RecordNumber, DataSet, std::vector<uint8_t>(Text.begin(), Text.end())});
    FEdited = true;
}

void TPxIPTCInfoList::DeleteItem(int32_t Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
    FEdited = true;
}

void TPxIPTCInfoList::Clear() {
    FItems.clear();
    FEdited = true;
}

int32_t TPxIPTCInfoList::IndexOf(int32_t RecordNumber, int32_t DataSet) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].RecordNumber == RecordNumber && FItems[i].DataSet == DataSet) return int32_t(i);
    return -1;
}

void TPxIPTCInfoList::Assign(const TPxIPTCInfoList* Source) {
    if (Source == nullptr) return;
    // Assigning the list to itself copies nothing but still marks it edited; a null source leaves
    // even the flag alone.
    if (Source != this) FItems = Source->FItems;
    FEdited = true;
}

void TPxIPTCInfoList::SaveToStream(TStream* Stream) const {
    Classes::WriteI32LE(Stream, 0); // record version
    Classes::WriteI32LE(Stream, GetCount());
    for (const TItem& it : FItems) {
        // Record, dataset, length: the 12 bytes per item that LoadFromReader counts on.
        for (int32_t v : {it.RecordNumber, it.DataSet, int32_t(it.Data.size())})
            Classes::WriteI32LE(Stream, v);
        if (!it.Data.empty()) Stream->WriteBuffer(it.Data.data(), int64_t(it.Data.size()));
    }
}

void TPxIPTCInfoList::LoadFromStream(TStream* Stream) {
    Pxmarkers::ParseStreamRecord(Stream, [this](TByteReader& r) { LoadFromReader(r); });
}

void TPxIPTCInfoList::LoadFromReader(TByteReader& Reader) {
    Reader.ReadI32LE(); // record version, always 0
    int32_t n = Reader.ReadI32LE();
    if (n < 0) throw EReadError("Negative IPTC item count");
    // Each item takes at least its 12-byte record.
    Reader.Require(uint64_t(n) * 12);
    // Built aside like the marker list, so neither the items nor the edited flag change when a
    // read raises.
    std::vector<TItem> items;
    items.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        TItem it;
        it.RecordNumber = Reader.ReadI32LE();
        it.DataSet = Reader.ReadI32LE();
        int32_t len = Reader.ReadI32LE();
        if (len < 0) throw EReadError("Invalid IPTC data length");
        it.Data = Reader.Bytes(uint64_t(len));
        items.push_back(std::move(it));
    }
    FItems = std::move(items);
    FEdited = true;
}

void TPxIPTCInfoList::SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool Photoshop) const {
    std::vector<uint8_t> b;
    if (Photoshop) {
        b.assign(std::begin(PhotoshopHeader), std::end(PhotoshopHeader));
        PutU32BE(b, 0); // the size, filled in below
    } else {
        b.assign(std::begin(BareHeader), std::end(BareHeader));
    }
    // Counts the datasets only, not the header or the padding byte. It becomes the size field of
    // the Photoshop form.
    uint64_t total = 0;
    for (const TItem& it : FItems) {
        // The bare header already carries 2:0, so a loaded bare block, whose 2:0 becomes an item,
        // does not get it twice when saved again.
        if (it.RecordNumber == 2 && it.DataSet == 0) continue;
        uint32_t len = uint32_t(it.Data.size());
        b.push_back(28);
        b.push_back(uint8_t(it.RecordNumber));
        b.push_back(uint8_t(it.DataSet));
        // The top bit of the first length byte marks the extended form, so a short length must
        // stay below 32768. 40000 (9C 40) would be misread; it is written as 128, 4 and four
        // length bytes, and adds 40009 to total.
        if (len <= MaxShortDataSet) {
            PutU16BE(b, len);
            total += len + 5;
        } else {
            b.push_back(128);
            b.push_back(4);
            PutU32BE(b, len);
            total += uint64_t(len) + 9;
        }
        b.insert(b.end(), it.Data.begin(), it.Data.end());
    }
    // The padding comes after the counting: one item of 4 bytes gives 26 + 9 = 35 bytes, padded to
    // 36, while the size field says 9.
    if (b.size() % 2 != 0) b.push_back(0);
    if (Photoshop) {
        // The size is known only after the loop, so it overwrites the four zero bytes that follow
        // the fixed header, high byte first.
        b[22] = uint8_t(total >> 24);
        b[23] = uint8_t(total >> 16);
        b[24] = uint8_t(total >> 8);
        b[25] = uint8_t(total);
    }
    Buffer = std::move(b);
}

void TPxIPTCInfoList::LoadFromStandardBuffer(const void* Buffer, int32_t Length) {
    // The old items go before the buffer is read, so Buffer must not point into this list's own
    // data. A null or empty buffer leaves the list empty.
    FItems.clear();
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    uint64_t len = (p != nullptr && Length > 0) ? uint64_t(Length) : 0;
    uint64_t i = 0;
    // A block in the Photoshop form of our own writer: its size field may hold the byte 28, so the
    // scan starts after the header.
    if (len >= PhotoshopHeaderSize && std::memcmp(p, PhotoshopHeader, sizeof(PhotoshopHeader)) == 0)
        i = PhotoshopHeaderSize;
    // Skips whatever stands before the first byte 28, such as a header that differs from our own.
    while (i < len && p[i] != 28)
        ++i;
    // The bound keeps the five header bytes inside the buffer. The loop ends at the first byte
    // that is not 28, such as the zero padding.
    while (i + 5 < len && p[i] == 28) {
        int32_t rec = p[i + 1];
        int32_t ds = p[i + 2];
        uint64_t dataLen;
        uint64_t start;
        if ((p[i + 3] & 0x80) != 0) {
            // Extended length: four big-endian length bytes follow the two marker bytes.
            if (i + 9 > len) break;
            dataLen =
                uint64_t(p[i + 5]) << 24 | uint64_t(p[i + 6]) << 16 | uint64_t(p[i + 7]) << 8 | p[i + 8];
            start = i + 9;
        } else {
            dataLen = uint64_t(p[i + 3]) << 8 | p[i + 4];
            start = i + 5;
        }
        // The sum is formed in 64 bits, so even the largest 32-bit length cannot wrap past this
        // test.
        if (start + dataLen > len) break;
        FItems.push_back({rec, ds, std::vector<uint8_t>(p + start, p + start + dataLen)});
        // The next dataset starts right after the data: 28, 2, 120, 0, 3 and three bytes move i on
        // by 8.
        i = start + dataLen;
    }
    FEdited = false;
}
