// Kelvor styled-text memo: the undo list as a stream.
//
// The stream comes from outside (a file the program kept, a caller's buffer), so every figure in it is
// checked before it is used: a record is read only when its size is possible and the stream still holds
// it, and the list is taken over only when the whole stream is consistent.
#include "memo/stylememo_model.h"

#include "platform/rtl/bytereader.h"

#include <cstring>

namespace {

// The three integers and the closing NUL of a record.
constexpr int64_t MinRecordSize = 13;

[[noreturn]] void Refuse(const AnsiString& Why) {
    throw EReadError("Invalid undo stream: " + Why);
}

int32_t ReadInt32(TStream* Stream, const char* What) {
    uint8_t b[4];
    if (Stream->Read(b, 4) != 4) Refuse(AnsiString("the stream ends inside the ") + What);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void WriteInt32(TStream* Stream, int32_t Value) {
    const auto v = static_cast<uint32_t>(Value);
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Stream->WriteBuffer(b, 4);
}

} // namespace

namespace Stylememo {

void WriteUndo(TStream* Stream, const TUndoRecords& Records, int32_t UndoPos) {
    WriteInt32(Stream, UndoPos);
    WriteInt32(Stream, static_cast<int32_t>(Records.size()));
    for (const TUndoRecord& r : Records) {
        WriteInt32(Stream, static_cast<int32_t>(r.Size()));
        WriteInt32(Stream, r.StartPos);
        WriteInt32(Stream, r.EndPos);
        WriteInt32(Stream, r.Group);
        if (!r.Text.empty()) Stream->WriteBuffer(r.Text.data(), static_cast<int64_t>(r.Text.size()));
        const char nul = 0;
        Stream->WriteBuffer(&nul, 1);
    }
}

void ReadUndo(TStream* Stream, TUndoRecords& Records, int32_t& UndoPos) {
    const int32_t pos = ReadInt32(Stream, "undo position");
    const int32_t count = ReadInt32(Stream, "record count");
    if (count < 0) Refuse("negative record count " + std::to_string(count));
    // Every record takes its size field and at least 13 bytes: a count the stream cannot hold is refused
    // before anything is read.
    if (static_cast<int64_t>(count) * (4 + MinRecordSize) > Classes::BytesLeft(Stream))
        Refuse(std::to_string(count) + " records do not fit in the stream");
    if (pos < 0 || pos > count)
        Refuse("undo position " + std::to_string(pos) + " outside 0.." + std::to_string(count));
    TUndoRecords read;
    std::vector<uint8_t> buffer;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t size = ReadInt32(Stream, "record size");
        const std::string which = "record " + std::to_string(k) + ": ";
        if (size < MinRecordSize) Refuse(which + "size " + std::to_string(size) + " below 13");
        if (size > Classes::BytesLeft(Stream))
            Refuse(which + "size " + std::to_string(size) + " beyond the stream");
        buffer.resize(static_cast<size_t>(size));
        Stream->ReadBuffer(buffer.data(), size);
        TByteReader in(buffer);
        TUndoRecord r;
        r.StartPos = in.ReadI32LE();
        r.EndPos = in.ReadI32LE();
        r.Group = in.ReadI32LE();
        const size_t textLen = static_cast<size_t>(size) - MinRecordSize;
        if (buffer.back() != 0) Refuse(which + "text without its closing NUL");
        if (std::memchr(buffer.data() + 12, 0, textLen) != nullptr) Refuse(which + "NUL inside the text");
        if (r.StartPos < 0 || r.EndPos < r.StartPos)
            Refuse(which + "range " + std::to_string(r.StartPos) + ".." + std::to_string(r.EndPos));
        if (r.Group < 0) Refuse(which + "group " + std::to_string(r.Group));
        r.Text = in.String(textLen);
        read.push_back(std::move(r));
    }
    Records.swap(read);
    UndoPos = pos;
}

} // namespace Stylememo
