// Stream strings (a 32-bit count and the characters) and CR LF text lines in streams.
#include "controls/foundation/cltools.h"

#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cstring>

namespace Cltools {

namespace {

// Bytes are read in pieces of at most this size, so that a damaged count in a stream whose size is
// unknown never allocates more than the data that actually arrives.
constexpr int64_t ReadPiece = 1 << 20;

// Reads the 32-bit count of a stream string; raises on a short read or a negative count.
int32_t ReadCount(TStream* Stream) {
    int32_t n = Classes::ReadI32LE(Stream);
    if (n < 0) throw Exception("Invalid string header read from the stream");
    return n;
}

// Reads exactly Count bytes into Out; false when the stream holds fewer. Raises what the stream
// raises.
bool ReadExactly(TStream* Stream, int64_t Count, std::string& Out) {
    int64_t size = Stream->GetSize();
    int64_t pos = Stream->GetPosition();
    if (size >= 0 && pos >= 0 && Count > size - pos) return false;
    std::string data;
    while (static_cast<int64_t>(data.size()) < Count) {
        int64_t piece = std::min(ReadPiece, Count - static_cast<int64_t>(data.size()));
        size_t at = data.size();
        data.resize(at + static_cast<size_t>(piece));
        Stream->ReadBuffer(data.data() + at, piece);
    }
    Out = std::move(data);
    return true;
}

} // namespace

bool WriteStringToStream(TStream* Stream, const AnsiString& S) {
    try {
        if (S.size() > static_cast<size_t>(INT32_MAX)) return false;
        Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size()));
        if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadStringFromStream(TStream* Stream, AnsiString& S) {
    try {
        int32_t n = ReadCount(Stream);
        std::string data;
        if (!ReadExactly(Stream, n, data)) return false;
        S = std::move(data);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteWideStringToStream(TStream* Stream, const WideString& S) {
    try {
        if (S.size() > static_cast<size_t>(INT32_MAX / 2)) return false;
        Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size()));
        if (!S.empty()) {
            std::string bytes = Codepages::WideToUtf16LE(S);
            Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadWideStringFromStream(TStream* Stream, WideString& S) {
    try {
        int32_t n = ReadCount(Stream);
        std::string bytes;
        if (!ReadExactly(Stream, int64_t(n) * 2, bytes)) return false;
        S = Codepages::Utf16LEToWide(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteFStringToStream(TStream* Stream, const WideString& S) {
    return WriteWideStringToStream(Stream, S);
}

bool ReadFStringFromStream(TStream* Stream, WideString& S) {
    WideString text;
    bool ok = ReadWideStringFromStream(Stream, text);
    S = std::move(text);
    return ok;
}

void WriteTextToStream(TStream* Stream, const AnsiString& S) {
    bool ended = S.size() >= 2 && S[S.size() - 2] == '\r' && S.back() == '\n';
    AnsiString line = ended ? S : S + "\r\n";
    // A stream that takes less (a full disk) raises EWriteError: a line is never reported written in part.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const auto piece = static_cast<int32_t>(std::min<size_t>(left, INT32_MAX));
        Stream->WriteBuffer(p, piece);
        p += piece;
        left -= static_cast<size_t>(piece);
    }
}

bool ReadTextFromStream(TStream* Stream, AnsiString& S) {
    constexpr int32_t Block = 256;
    S.clear();
    std::string data;
    for (;;) {
        size_t filled = data.size();
        data.resize(filled + Block);
        int32_t got = Stream->Read(data.data() + filled, Block);
        if (got < 0) got = 0;
        bool atEnd = got < Block;
        data.resize(filled + static_cast<size_t>(got));
        // A CR at the end of the previous block may pair with an LF at the start of this one.
        size_t from = filled > 0 ? filled - 1 : 0;
        size_t crlf = data.find("\r\n", from);
        if (crlf != std::string::npos) {
            int64_t after = static_cast<int64_t>(data.size() - (crlf + 2));
            if (after > 0) Stream->Seek(-after, soCurrent);
            S = data.substr(0, crlf);
            return true;
        }
        if (atEnd) {
            S = std::move(data);
            return false;
        }
    }
}

} // namespace Cltools
