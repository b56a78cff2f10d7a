// String and string-list records of the image library's stream formats.
#include "imaging/core/pxutils.h"

namespace Pxutils {

namespace {

// Bytes between the stream's position and its end (0 when the position lies past the end).
int64_t BytesLeft(TStream* Stream) {
    int64_t left = Stream->GetSize() - Stream->GetPosition();
    return left > 0 ? left : 0;
}

int32_t ReadCount(TStream* Stream) {
    int32_t n = 0;
    Stream->ReadBuffer(&n, 4);
    return n;
}

} // namespace

void SaveStringToStream(TStream* Stream, const AnsiString& S) {
    int32_t n = int32_t(S.size());
    Stream->WriteBuffer(&n, 4);
    if (n > 0) Stream->WriteBuffer(S.data(), n);
}

void LoadStringFromStream(TStream* Stream, AnsiString& S) {
    int32_t n = ReadCount(Stream);
    if (n < 0 || n > BytesLeft(Stream)) throw EReadError("Stream read error");
    AnsiString r(size_t(n), '\0');
    if (n > 0) Stream->ReadBuffer(r.data(), n);
    S = std::move(r);
}

void SaveStringListToStream(TStream* Stream, TStrings* List) {
    int32_t n = List->GetCount();
    Stream->WriteBuffer(&n, 4);
    for (int32_t i = 0; i < n; ++i)
        SaveStringToStream(Stream, List->Get(i));
}

void LoadStringListFromStream(TStream* Stream, TStrings* List) {
    int32_t n = ReadCount(Stream);
    // Every string takes at least its 4-byte count.
    if (n < 0 || n > BytesLeft(Stream) / 4) throw EReadError("Stream read error");
    std::vector<AnsiString> items(static_cast<size_t>(n));
    for (AnsiString& s : items)
        LoadStringFromStream(Stream, s);
    List->BeginUpdate();
    try {
        List->Clear();
        for (const AnsiString& s : items)
            List->Add(s);
    } catch (...) {
        List->EndUpdate();
        throw;
    }
    List->EndUpdate();
}

AnsiString ReadStringRecord(TByteReader& Reader) {
    int32_t n = Reader.ReadI32LE();
    if (n < 0) throw EReadError("Negative string length");
    return Reader.String(uint64_t(n));
}

std::vector<AnsiString> ReadStringListRecord(TByteReader& Reader) {
    int32_t n = Reader.ReadI32LE();
    if (n < 0 || uint64_t(n) > Reader.Remaining() / 4) throw EReadError("String count exceeds the data");
    std::vector<AnsiString> r;
    r.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        r.push_back(ReadStringRecord(Reader));
    return r;
}

} // namespace Pxutils
