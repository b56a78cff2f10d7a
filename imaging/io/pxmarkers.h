// Kelvor image library: the metadata lists that travel with an image.
//
// TPxMarkerList keeps a JPEG file's APPn and COM segments (code and payload) so that a save can write
// them back. TPxIPTCInfoList keeps IPTC datasets (record number, dataset number, bytes) and converts
// them to and from the IPTC-IIM block that JPEG files carry in APP13 (Photoshop form) and TIFF files
// in tag 33723 (bare form).
//
// Both lists have a stream form, used inside the image parameters file:
//   marker list: byte 0; Int32 count; per marker: byte code (any), Int32 length, the payload.
//   IPTC list:   Int32 0; Int32 count; per item: Int32 record, Int32 dataset, Int32 length, the data.
// (integers little-endian). Their readers take the bytes as untrusted: every count and length is
// checked against the bytes that remain and against the limits below, and a read that fails raises
// EReadError and leaves the list exactly as it was.
//
// Indexed operations other than GetStrings raise EListError "List index out of bounds (n)" for an
// index outside the list.
#pragma once

#include "platform/rtl/bytereader.h"
#include "platform/rtl/classes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Pxmarkers {

// A JPEG marker segment carries at most 65533 payload bytes; the list stores a 16-bit length.
inline constexpr uint32_t MaxMarkerLength = 65535;
// The first part of a stream that a list or parameters record read takes; a record that needs more
// takes more, as far as the stream holds.
inline constexpr uint64_t FirstRecordWindow = 4096;
// Up to Count bytes from the stream's position on; the position is left where it was.
std::vector<uint8_t> ReadStreamTail(TStream* Stream, uint64_t Count);
// Runs Parse(TByteReader&) over the bytes from the stream's position on, reading only as many as the
// record needs: a parse that runs out of bytes (EReadBeyondEnd) runs again over a larger part, unless
// it wanted more than the stream holds. Parse must build its result aside and keep it only at the
// end. When it returns, the stream is left after what it read; when it raises, the position is
// unchanged.
template <typename TParse> void ParseStreamRecord(TStream* Stream, TParse&& Parse) {
    const int64_t start = Stream->GetPosition();
    const int64_t left = Stream->GetSize() - start;
    const uint64_t available = left > 0 ? uint64_t(left) : 0;
    uint64_t window = std::min(available, FirstRecordWindow);
    for (;;) {
        const std::vector<uint8_t> bytes = ReadStreamTail(Stream, window);
        TByteReader reader(bytes);
        try {
            Parse(reader);
        } catch (const EReadBeyondEnd& e) {
            if (bytes.size() < window || window >= available || e.Needed() > available) throw;
            window = std::min(available, std::max(e.Needed(), 2 * window));
            continue;
        }
        Stream->SetPosition(start + int64_t(reader.Position()));
        return;
    }
}
} // namespace Pxmarkers

class TPxMarkerList : public TObject {
public:
    TPxMarkerList() = default;
    ~TPxMarkerList() override = default;
    TPxMarkerList(const TPxMarkerList&) = delete;
    TPxMarkerList& operator=(const TPxMarkerList&) = delete;
    AnsiString ClassName() const override { return "TPxMarkerList"; }

    int32_t GetCount() const { return int32_t(FMarkers.size()); }
    uint8_t GetMarkerType(int32_t Index) const;
    int32_t GetMarkerLength(int32_t Index) const;
    // Address of the payload in its stream's memory (null for an empty payload).
    void* GetMarkerData(int32_t Index) const;
    // The payload stream, positioned at 0.
    TMemoryStream* GetMarkerStream(int32_t Index) const;
    // First index with that code, -1 when none.
    int32_t IndexOf(uint8_t MarkerType) const;

    // The payload is copied.
    int32_t AddMarker(uint8_t MarkerType, const void* Data, uint16_t Length);
    void SetMarker(int32_t Index, uint8_t MarkerType, const void* Data, uint16_t Length);
    void InsertMarker(int32_t Index, const void* Data, uint8_t MarkerType, uint16_t Length);
    void DeleteMarker(int32_t Index);
    void Clear();
    // Null is ignored; otherwise a copy of every entry replaces this list's.
    void Assign(const TPxMarkerList* Source);

    void SaveToStream(TStream* Stream) const;
    // Reads the record at the stream's position; on success the stream is left after it.
    void LoadFromStream(TStream* Stream);
    // The same from untrusted bytes; the reader is left after the record.
    void LoadFromReader(TByteReader& Reader);

private:
    struct TMarker {
        uint8_t Code;
        std::unique_ptr<TMemoryStream> Data;
    };
    static TMarker MakeMarker(uint8_t Code, const void* Data, uint32_t Length);
    void CheckIndex(int32_t Index) const;
    std::vector<TMarker> FMarkers;
};

class TPxIPTCInfoList : public TObject {
public:
    TPxIPTCInfoList() = default;
    ~TPxIPTCInfoList() override = default;
    TPxIPTCInfoList(const TPxIPTCInfoList&) = delete;
    TPxIPTCInfoList& operator=(const TPxIPTCInfoList&) = delete;
    AnsiString ClassName() const override { return "TPxIPTCInfoList"; }

    int32_t GetCount() const { return int32_t(FItems.size()); }
    int32_t GetRecordNumber(int32_t Index) const;
    void SetRecordNumber(int32_t Index, int32_t Value);
    int32_t GetDataSet(int32_t Index) const;
    void SetDataSet(int32_t Index, int32_t Value);
    // The data as a string; empty for an index outside the list.
    AnsiString GetStrings(int32_t Index) const;
    void SetStrings(int32_t Index, const AnsiString& Text);
    // The data bytes of an item.
    const std::vector<uint8_t>& GetData(int32_t Index) const;

    int32_t AddStringItem(int32_t RecordNumber, int32_t DataSet, const AnsiString& Text);
    int32_t AddBufferItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer, int32_t Length);
    void InsertStringItem(int32_t Index, int32_t RecordNumber, int32_t DataSet, const AnsiString& Text);
    void DeleteItem(int32_t Index);
    void Clear();
    // First item with that record and dataset number, -1 when none.
    int32_t IndexOf(int32_t RecordNumber, int32_t DataSet) const;
    void Assign(const TPxIPTCInfoList* Source);

    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);
    void LoadFromReader(TByteReader& Reader);

    // The IIM block of the items (record 2 dataset 0 skipped): in the Photoshop form with its 26-byte
    // header, or in the bare form that starts with the record version 2:0; padded to an even length.
    void SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool Photoshop) const;
    // Replaces the items with the datasets of a block in either form. A block that ends inside a
    // dataset keeps the datasets before it. Clears the edited flag.
    void LoadFromStandardBuffer(const void* Buffer, int32_t Length);

    // Set by every change, by Clear, Assign and LoadFromStream; cleared by LoadFromStandardBuffer.
    // It tells a JPEG save whether to rebuild APP13 from the list.
    bool GetEdited() const { return FEdited; }
    void SetEdited(bool Value) { FEdited = Value; }

private:
    struct TItem {
        int32_t RecordNumber;
        int32_t DataSet;
        std::vector<uint8_t> Data;
    };
    void CheckIndex(int32_t Index) const;
    std::vector<TItem> FItems;
    bool FEdited = false;
};
