// String and string-list records of the image library's stream formats.
#include "imaging/core/pxutils.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Pxutils {

// Stores a string as a little-endian 32-bit byte count followed by its raw bytes without a
// terminator, so "abc" takes 7 bytes: 3 as the count, then the characters. A list is its own count
// followed by that many string records. The loaders and the record readers accept this same layout
// from a TStream or a TByteReader, and raise EReadError on a negative count.
void SaveStringToStream(TStream* Stream, const AnsiString& S) {
    int32_t n = int32_t(S.size());
    Classes::WriteI32LE(Stream, n);
    if (n > 0) Stream->WriteBuffer(S.data(), n);
}

void LoadStringFromStream(TStream* Stream, AnsiString& S) {
    int32_t n = Classes::ReadI32LE(Stream);
    // Checked before the buffer is allocated, so a damaged count cannot request up to 2 GB.
    if (n < 0 || n > Classes::BytesLeft(Stream)) throw EReadError("Stream read error");
    AnsiString r(size_t(n), '\0');
    if (n > 0) Stream->ReadBuffer(r.data(), n);
    // Assigned only after the read succeeded; an exception leaves the caller's string unchanged.
    S = std::move(r);
}

void SaveStringListToStream(TStream* Stream, TStrings* List) {
    int32_t n = List->GetCount();
    Classes::WriteI32LE(Stream, n);
    for (int32_t i = 0; i < n; ++i)
        SaveStringToStream(Stream, List->Get(i));
}

void LoadStringListFromStream(TStream* Stream, TStrings* List) {
    int32_t n = Classes::ReadI32LE(Stream);
    // Every string takes at least its 4-byte count.
    if (n < 0 || n > Classes::BytesLeft(Stream) / 4) throw EReadError("Stream read error");
    // The strings are collected here first, so a failure partway leaves List with its old
    // contents.
    std::vector<AnsiString> items(static_cast<size_t>(n));
    for (AnsiString& s : items)
        LoadStringFromStream(Stream, s);
    Classes::WithUpdate(*List, [&] {
        List->Clear();
        for (const AnsiString& s : items)
            List->Add(s);
    });
}

AnsiString ReadStringRecord(TByteReader& Reader) {
    int32_t n = Reader.ReadI32LE();
    // Must precede the conversion below, where -1 would become 2^64 - 1.
    if (n < 0) throw EReadError("Negative string length");
    return Reader.String(uint64_t(n));
}

std::vector<AnsiString> ReadStringListRecord(TByteReader& Reader) {
    int32_t n = Reader.ReadI32LE();
    if (n < 0) throw EReadError("Negative string count");
    // Every string takes at least its 4-byte count.
    Reader.Require(uint64_t(n) * 4);
    std::vector<AnsiString> r;
    r.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        r.push_back(ReadStringRecord(Reader));
    return r;
}

} // namespace Pxutils
