// AVI video files: the RIFF reader and writer of the image library.
//
// The reader reads the file's headers into memory and parses them with the bounds-checked byte reader;
// the frame list is found by walking the "movi" lists chunk by chunk, each chunk checked against the
// file's size, and a frame's bytes are read only when it is asked for, so a long video costs memory for
// its frame list (16 bytes a frame) and one frame.
#include "imaging/io/pxavi.h"

#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pxutils.h"
#include "imaging/io/pxcodecio.h"
#include "platform/gui/dibrle.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/safefile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Pxavi {

namespace {

using Pxcodecio::ReadExact;
using Pxcodecio::Set16;
using Pxcodecio::Set32;

constexpr uint32_t ckRIFF = FourCC("RIFF");
constexpr uint32_t ckLIST = FourCC("LIST");
constexpr uint32_t formAVI = FourCC("AVI ");
constexpr uint32_t formAVIX = FourCC("AVIX");
constexpr uint32_t listHdrl = FourCC("hdrl");
constexpr uint32_t listStrl = FourCC("strl");
constexpr uint32_t listMovi = FourCC("movi");
constexpr uint32_t listRec = FourCC("rec ");
constexpr uint32_t ckAvih = FourCC("avih");
constexpr uint32_t ckStrh = FourCC("strh");
constexpr uint32_t ckStrf = FourCC("strf");
constexpr uint32_t ckStrn = FourCC("strn");
constexpr uint32_t ckIdx1 = FourCC("idx1");
constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t HeaderSize = 40;
// The shortest stream header: the one without the frame rectangle.
constexpr uint32_t ShortStreamHeader = 48;

// The bytes of a row of Width pixels of Bits bits, padded to 4 bytes / packed to whole bytes.
inline uint64_t PaddedRow(int64_t Width, int32_t Bits) {
    return uint64_t((int64_t(Bits) * Width + 31) / 32 * 4);
}
inline uint64_t PackedRow(int64_t Width, int32_t Bits) {
    return uint64_t((int64_t(Bits) * Width + 7) / 8);
}

// The stream number of a data chunk ("00db", "01dc": two hex digits, then the kind); -1 for others.
int32_t StreamOf(uint32_t Id) {
    auto digit = [](uint32_t C) -> int32_t {
        if (C >= '0' && C <= '9') return int32_t(C - '0');
        if (C >= 'A' && C <= 'F') return int32_t(C - 'A' + 10);
        if (C >= 'a' && C <= 'f') return int32_t(C - 'a' + 10);
        return -1;
    };
    const int32_t hi = digit(Id & 0xFF), lo = digit((Id >> 8) & 0xFF);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}
bool IsFrameChunk(uint32_t Id) {
    const uint32_t kind = Id >> 16;
    return kind == (FourCC("00db") >> 16) || kind == (FourCC("00dc") >> 16);
}

AnsiString CodeText(uint32_t Code) {
    if (Code < 16) return std::to_string(Code);
    AnsiString s;
    for (int i = 0; i < 4; ++i) {
        const char c = char((Code >> (8 * i)) & 0xFF);
        s += c >= 32 && c < 127 ? c : '?';
    }
    return "\"" + s + "\"";
}

} // namespace

int32_t FrameTimeMs(uint32_t Rate, uint32_t Scale, int32_t Fallback) {
    if (Rate == 0 || Scale == 0) return Fallback;
    const uint64_t ms = uint64_t(Scale) * 1000 / Rate;
    return int32_t(std::min<uint64_t>(ms, uint64_t(std::numeric_limits<int32_t>::max())));
}

void RateOfFrameTime(int32_t Ms, uint32_t& Rate, uint32_t& Scale) {
    const uint32_t d = uint32_t(std::max(Ms, 1));
    if (1000 % d == 0) {
        Rate = 1000 / d;
        Scale = 1;
    } else {
        Rate = 1000;
        Scale = d;
    }
}

void SamplesOfBitCount(int32_t BitCount, int32_t& BitsPerSample, int32_t& SamplesPerPixel) {
    switch (BitCount) {
    case 1:
    case 4:
    case 8:
        BitsPerSample = BitCount;
        SamplesPerPixel = 1;
        break;
    case 15:
        BitsPerSample = 5;
        SamplesPerPixel = 3;
        break;
    default:
        BitsPerSample = 8;
        SamplesPerPixel = 3;
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Reading

TAVIReader::TAVIReader() = default;
TAVIReader::~TAVIReader() = default;

bool TAVIReader::Fail(const AnsiString& Why) {
    Close();
    FError = "AVI: " + Why;
    return false;
}

void TAVIReader::Close() {
    FStream = nullptr;
    FOwned.reset();
    FFileSize = 0;
    FInfo = TAVIStreamInfo{};
    FFormat = BITMAPINFOHEADER{};
    FStoredBitCount = 0;
    FColours.clear();
    FMicroSecPerFrame = 0;
    FStreamNumber = -1;
    FFrames.clear();
    FCutShort = TChunk{};
    FShortfall.clear();
    FRleRows.clear();
    FRleFrame = -1;
}

bool TAVIReader::Open(const AnsiString& FileName) {
    Close();
    std::unique_ptr<TStream> file;
    try {
        file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception& e) {
        return Fail(e.Message());
    }
    if (!Open(file.get())) return false;
    FOwned = std::move(file);
    return true;
}

bool TAVIReader::Open(TStream* Stream) {
    Close();
    FError.clear();
    if (Stream == nullptr) return Fail("no file");
    FStream = Stream;
    try {
        ReadFile();
    } catch (const EReadError& e) {
        // A chunk that runs past the bytes there, a field past its chunk or a size over its limit.
        return Fail(e.Message());
    }
    return IsOpen();
}

int32_t TAVIReader::Height() const {
    return FFormat.biHeight < 0 ? -FFormat.biHeight : FFormat.biHeight;
}

int32_t TAVIReader::FrameTime() const {
    const int32_t main = int32_t(std::min<uint32_t>(FMicroSecPerFrame / 1000, 1u << 30));
    return FrameTimeMs(FInfo.dwRate, FInfo.dwScale, main > 0 ? main : DefaultFrameTime);
}

void TAVIReader::ReadFile() {
    FFileSize = FStream->GetSize();
    uint8_t head[12];
    FStream->SetPosition(0);
    if (FFileSize < 12 || !ReadExact(FStream, head, 12)) {
        Fail("the file is too short");
        return;
    }
    TByteReader h(head, sizeof head);
    const uint32_t riff = h.ReadU32LE(), riffSize = h.ReadU32LE(), form = h.ReadU32LE();
    if (riff != ckRIFF || form != formAVI) {
        Fail("the file is no AVI file");
        return;
    }
    // The first part, and after it the extension parts of a large file, each a RIFF form of its own.
    int64_t partEnd = std::min<int64_t>(8 + int64_t(riffSize), FFileSize);
    int64_t at = 12;
    bool first = true;
    bool headers = false;
    for (;;) {
        while (at + 8 <= partEnd) {
            uint8_t b[12];
            FStream->SetPosition(at);
            const int32_t got = FStream->Read(b, 12);
            if (got < 8) break;
            TByteReader c(b, size_t(got));
            const uint32_t id = c.ReadU32LE(), size = c.ReadU32LE();
            const uint32_t type = got >= 12 ? c.ReadU32LE() : 0;
            if (id == ckLIST && size >= 4 && first && type == listHdrl && !headers) {
                ReadHeaders(at + 12, size - 4);
                headers = true;
            } else if (id == ckLIST && size >= 4 && type == listMovi) {
                if (!headers) {
                    Fail("the frames come before the headers");
                    return;
                }
                ScanFrames(at + 12, std::min<int64_t>(at + 8 + int64_t(size), partEnd));
            }
            at += 8 + int64_t(size) + (size & 1);
        }
        if (!headers) {
            Fail("the file has no headers");
            return;
        }
        // The next part: "RIFF" size "AVIX".
        at = partEnd + (partEnd & 1);
        uint8_t next[12];
        FStream->SetPosition(at);
        if (at + 12 > FFileSize || !ReadExact(FStream, next, 12)) break;
        TByteReader n(next, sizeof next);
        const uint32_t id = n.ReadU32LE(), size = n.ReadU32LE(), kind = n.ReadU32LE();
        if (id != ckRIFF || kind != formAVIX) break;
        partEnd = std::min<int64_t>(at + 8 + int64_t(size), FFileSize);
        at += 12;
        first = false;
    }
    if (!FError.empty()) return;
    if (FCutShort.Size != 0) {
        const AnsiString why = " claims " + std::to_string(FCutShort.Size) + " bytes, but the file holds " +
                               std::to_string(std::max<int64_t>(0, FFileSize - FCutShort.Offset)) +
                               " after its start";
        // A file whose first frame already claims more than the file holds has no picture at all:
        // opened, it would show nothing and say nothing. Later, the frames before it open, and the
        // reason the others are missing is told.
        if (FFrames.empty()) {
            Fail("the first frame" + why);
            return;
        }
        const size_t n = FFrames.size();
        FShortfall = "AVI: frame " + std::to_string(n) + why + ": " +
                     (n == 1 ? AnsiString("the frame before it is read")
                             : "the " + std::to_string(n) + " frames before it are read");
    }
    FInfo.dwLength = uint32_t(FFrames.size());
}

// The "hdrl" list: the main header and the stream lists; the first video stream is taken.
void TAVIReader::ReadHeaders(int64_t Offset, uint32_t Size) {
    if (Size > MaxHeaderBytes)
        throw EReadError("the headers exceed the limit of " + std::to_string(MaxHeaderBytes) + " bytes");
    if (Offset + int64_t(Size) > FFileSize) throw EReadError("the headers are cut short");
    std::vector<uint8_t> bytes(Size);
    FStream->SetPosition(Offset);
    if (!ReadExact(FStream, bytes.data(), Size)) throw EReadError("the headers are cut short");
    TByteReader in(bytes);
    int32_t streams = 0;
    bool found = false;
    while (in.Remaining() >= 8) {
        const uint32_t id = in.ReadU32LE(), size = in.ReadU32LE();
        TByteReader body = in.Sub(size);
        if ((size & 1) != 0 && !in.AtEnd()) in.Skip(1);
        if (id == ckAvih) {
            FMicroSecPerFrame = body.ReadU32LE();
            continue;
        }
        if (id != ckLIST || body.ReadU32LE() != listStrl) continue;
        const int32_t number = streams++;
        if (found) continue;
        TAVIStreamInfo info;
        bool header = false, format = false;
        while (body.Remaining() >= 8) {
            const uint32_t cid = body.ReadU32LE(), csize = body.ReadU32LE();
            TByteReader c = body.Sub(csize);
            if ((csize & 1) != 0 && !body.AtEnd()) body.Skip(1);
            if (cid == ckStrh) {
                if (csize < ShortStreamHeader) throw EReadError("a stream header is too short");
                info.fccType = c.ReadU32LE();
                info.fccHandler = c.ReadU32LE();
                info.dwFlags = c.ReadU32LE();
                info.wPriority = c.ReadU16LE();
                info.wLanguage = c.ReadU16LE();
                info.dwInitialFrames = c.ReadU32LE();
                info.dwScale = c.ReadU32LE();
                info.dwRate = c.ReadU32LE();
                info.dwStart = c.ReadU32LE();
                info.dwLength = c.ReadU32LE();
                info.dwSuggestedBufferSize = c.ReadU32LE();
                info.dwQuality = c.ReadU32LE();
                info.dwSampleSize = c.ReadU32LE();
                if (c.Remaining() >= 8) {
                    info.rcFrame.Left = c.ReadI16LE();
                    info.rcFrame.Top = c.ReadI16LE();
                    info.rcFrame.Right = c.ReadI16LE();
                    info.rcFrame.Bottom = c.ReadI16LE();
                }
                header = true;
            } else if (cid == ckStrf && header && info.fccType == streamtypeVIDEO) {
                if (csize < HeaderSize) throw EReadError("the frame header is too short");
                const uint32_t hsize = c.ReadU32LE();
                if (hsize < HeaderSize || hsize > csize)
                    throw EReadError("the frame header's size is not valid");
                FFormat.biWidth = c.ReadI32LE();
                FFormat.biHeight = c.ReadI32LE();
                FFormat.biPlanes = c.ReadU16LE();
                FFormat.biBitCount = c.ReadU16LE();
                FFormat.biCompression = c.ReadU32LE();
                FFormat.biSizeImage = c.ReadU32LE();
                FFormat.biXPelsPerMeter = c.ReadI32LE();
                FFormat.biYPelsPerMeter = c.ReadI32LE();
                FFormat.biClrUsed = c.ReadU32LE();
                FFormat.biClrImportant = c.ReadU32LE();
                c.Seek(hsize);
                // The colour table of an 8-bit frame: as many entries as announced and there, at most
                // 256; those missing are black.
                if (FFormat.biBitCount == 8) {
                    const uint32_t announced = FFormat.biClrUsed != 0 ? FFormat.biClrUsed : 256;
                    const uint32_t n = uint32_t(std::min<uint64_t>({announced, 256, c.Remaining() / 4}));
                    FColours.assign(256, RGBQUAD{});
                    for (uint32_t i = 0; i < n; ++i) {
                        FColours[i].rgbBlue = c.ReadU8();
                        FColours[i].rgbGreen = c.ReadU8();
                        FColours[i].rgbRed = c.ReadU8();
                        c.Skip(1);
                    }
                }
                format = true;
            } else if (cid == ckStrn) {
                const size_t n = std::min<size_t>(c.Remaining(), sizeof info.szName - 1);
                c.Read(info.szName, n);
                info.szName[sizeof info.szName - 1] = 0;
            }
        }
        if (header && info.fccType == streamtypeVIDEO) {
            if (!format) throw EReadError("the video stream has no frame header");
            FInfo = info;
            FStreamNumber = number;
            found = true;
        }
    }
    if (!found) throw EReadError("the file has no video stream");
    CheckFormat();
}

// Refuses frames this reader does not decode, and sizes over the limits.
void TAVIReader::CheckFormat() {
    // Some writers state 5-5-5 frames as 15 bits: their rows are those of 16-bit frames.
    FStoredBitCount = FFormat.biBitCount;
    if (FFormat.biCompression == BI_RGB && FFormat.biBitCount == 15) FFormat.biBitCount = 16;
    const BITMAPINFOHEADER& f = FFormat;
    const int64_t w = f.biWidth, h = f.biHeight < 0 ? -int64_t(f.biHeight) : int64_t(f.biHeight);
    if (w < 1 || h < 1 || w > MaxSide || h > MaxSide || uint64_t(w) * uint64_t(h) > MaxPixels)
        throw EReadError("the frame size " + std::to_string(w) + " x " + std::to_string(h) +
                         " is not valid or over the limit");
    const int32_t b = f.biBitCount;
    const bool rgb = f.biCompression == BI_RGB && (b == 8 || b == 16 || b == 24 || b == 32);
    const bool rle = f.biCompression == BI_RLE8 && b == 8 && f.biHeight > 0;
    if (!rgb && !rle)
        throw EReadError("frames coded as " + CodeText(f.biCompression) + " with " + std::to_string(b) +
                         " bits are not read");
    // Run-length frames may be far smaller than their pictures, but not beyond what the file's bytes
    // can stand for.
    if (rle && uint64_t(w) * uint64_t(h) > uint64_t(FFileSize) * MaxRlePixelsPerByte)
        throw EReadError("the frame size is too large for the file");
}

// Lists the frame chunks of the video stream between Offset and End (a "movi" list's contents; "rec "
// lists inside are entered).
void TAVIReader::ScanFrames(int64_t Offset, int64_t End) {
    // The list ended early: frames in later lists would take the places of those missing.
    if (FCutShort.Size != 0 || !FShortfall.empty()) return;
    int64_t at = Offset;
    while (at + 8 <= End) {
        uint8_t b[12];
        FStream->SetPosition(at);
        const int32_t got = FStream->Read(b, 12);
        if (got < 8) return;
        TByteReader c(b, size_t(got));
        const uint32_t id = c.ReadU32LE(), size = c.ReadU32LE();
        if (id == ckLIST && got >= 12 && c.ReadU32LE() == listRec && size >= 4) {
            at += 12;
            continue;
        }
        if (IsFrameChunk(id) && StreamOf(id) == FStreamNumber) {
            // A frame cut short by the end of the file (or of its list) ends the list.
            if (at + 8 + int64_t(size) > End) {
                FCutShort = TChunk{at + 8, size};
                return;
            }
            if (FFrames.size() >= MaxFrames) {
                FShortfall = "AVI: the file holds more than " + std::to_string(MaxFrames) +
                             " frames: the first " + std::to_string(MaxFrames) + " are read";
                return;
            }
            FFrames.push_back(TChunk{at + 8, size});
        }
        at += 8 + int64_t(size) + (size & 1);
    }
}

void TAVIReader::ReadFrameBytes(const TChunk& C, uint64_t Count, std::vector<uint8_t>& Out) {
    Out.resize(size_t(std::min<uint64_t>(Count, C.Size)));
    FStream->SetPosition(C.Offset);
    if (!ReadExact(FStream, Out.data(), int64_t(Out.size()))) throw EReadError("a frame is cut short");
}

// Whether there is a frame Index to hand out; the reason in FError when not.
bool TAVIReader::CanGetFrame(int32_t Index) {
    FError.clear();
    if (!IsOpen()) {
        FError = "AVI: no file is open";
        return false;
    }
    if (Index < 0 || Index >= FrameCount()) {
        FError = "AVI: there is no frame " + std::to_string(Index);
        return false;
    }
    return true;
}

// The frame whose chunk holds frame Index's picture: an empty chunk repeats the frame before it.
int32_t TAVIReader::PictureOf(int32_t Index) const {
    int32_t source = Index;
    while (source >= 0 && FFrames[size_t(source)].Size == 0)
        --source;
    if (source < 0) throw EReadError("frame " + std::to_string(Index) + " holds no picture");
    return source;
}

bool TAVIReader::GetFrame(int32_t Index, std::vector<uint8_t>& Dib) {
    Dib.clear();
    if (!CanGetFrame(Index)) return false;
    try {
        DecodeFrame(Index, Dib);
    } catch (const EReadError& e) {
        Dib.clear();
        FError = "AVI: " + e.Message();
    }
    return !Dib.empty();
}

bool TAVIReader::GetFrame(int32_t Index, TPxBitmap& Into) {
    if (!CanGetFrame(Index)) return false;
    try {
        if (FFormat.biCompression == BI_RLE8) {
            DrawRleFrame(Index, Into);
            return true;
        }
        std::vector<uint8_t> dib;
        DecodeFrame(Index, dib);
        TPxDibbitmap drawn;
        if (Pximageproc::_PxCopyDIB2Bitmap2Ex(dib.data(), &drawn, nullptr, true, dib.size()) == 0)
            throw EReadError("frame " + std::to_string(Index) + " could not be drawn");
        dib = std::vector<uint8_t>();
        Into.CopyFromTDibBitmap(&drawn);
        return true;
    } catch (const EReadError& e) {
        FError = "AVI: " + e.Message();
        return false;
    }
}

// Frame Index as a bottom-up packed DIB.
void TAVIReader::DecodeFrame(int32_t Index, std::vector<uint8_t>& Dib) {
    const int32_t w = Width(), h = Height(), b = BitCount();
    const uint64_t row = PaddedRow(w, b);
    const uint64_t image = row * uint64_t(h);
    const bool rle = FFormat.biCompression == BI_RLE8;
    const int32_t source = PictureOf(Index);
    // Rows padded to 4 bytes as DIBs are, or packed, as some writers store them: the chunk's size
    // tells which. Checked before anything is allocated.
    const TChunk& c = FFrames[size_t(source)];
    const uint64_t packed = PackedRow(w, b);
    uint64_t stride = row;
    if (!rle && c.Size < image) {
        if (c.Size < packed * uint64_t(h))
            throw EReadError("frame " + std::to_string(Index) + " is shorter than its picture");
        stride = packed;
    }
    if (rle) DecodeRle(Index);

    const size_t colours = b == 8 ? FColours.size() : 0;
    const size_t top = HeaderSize + 4 * colours;
    Dib.assign(top + size_t(image), 0);
    BITMAPINFOHEADER out;
    out.biWidth = w;
    out.biHeight = h;
    out.biBitCount = uint16_t(b);
    out.biCompression = BI_RGB;
    out.biSizeImage = uint32_t(image);
    out.biXPelsPerMeter = FFormat.biXPelsPerMeter;
    out.biYPelsPerMeter = FFormat.biYPelsPerMeter;
    out.biClrUsed = uint32_t(colours);
    std::memcpy(Dib.data(), &out, HeaderSize);
    for (size_t i = 0; i < colours; ++i)
        std::memcpy(Dib.data() + HeaderSize + 4 * i, &FColours[i], 4);
    uint8_t* rows = Dib.data() + top;
    if (rle) {
        std::memcpy(rows, FRleRows.data(), size_t(image));
        return;
    }
    std::vector<uint8_t> bytes;
    ReadFrameBytes(c, stride * uint64_t(h), bytes);
    TByteReader in(bytes);
    const bool topDown = FFormat.biHeight < 0;
    for (int32_t y = 0; y < h; ++y) {
        // Row y of the file is the bottom row first, or the top row first in a top-down frame.
        uint8_t* d = rows + size_t(topDown ? h - 1 - y : y) * size_t(row);
        in.Seek(uint64_t(y) * stride);
        in.Read(d, packed);
    }
}

// Draws the RLE8 frames up to Index over the last one decoded (or from the first frame), so that the
// pixels a frame's skip codes leave keep those of the frames before.
void TAVIReader::DecodeRle(int32_t Index) {
    const int32_t w = Width(), h = Height();
    const int32_t row = int32_t(PaddedRow(w, 8));
    if (FRleFrame == Index) return;
    int32_t next = FRleFrame >= 0 && FRleFrame < Index ? FRleFrame + 1 : 0;
    // Each frame to be drawn must be able to stand for its picture by its own bytes: checked for all of
    // them before anything is allocated or decoded, so that a small file declaring huge frames costs
    // nothing.
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    for (int32_t i = next; i <= Index; ++i) {
        const uint32_t size = FFrames[size_t(i)].Size;
        if (size != 0 && pixels > uint64_t(size) * MaxRlePixelsPerByte)
            throw EReadError("frame " + std::to_string(i) + " of " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels cannot be coded in its " + std::to_string(size) +
                             " bytes");
    }
    // The frames are drawn in place, one over the other: the rows are the only picture-sized memory.
    FRleFrame = -1;
    if (next == 0) FRleRows.assign(size_t(row) * size_t(h), 0);
    std::vector<uint8_t> bytes;
    for (; next <= Index; ++next) {
        const TChunk& c = FFrames[size_t(next)];
        if (c.Size != 0) {
            ReadFrameBytes(c, c.Size, bytes);
            Gdi::DecodeRleOver(bytes.data(), bytes.size(), w, h, 8, row, FRleRows.data());
        }
        FRleFrame = next;
    }
}

// An RLE8 frame's indexes through the colour table into Into's rows, top row first.
void TAVIReader::DrawRleFrame(int32_t Index, TPxBitmap& Into) {
    PictureOf(Index);
    DecodeRle(Index);
    const int32_t w = Width(), h = Height();
    const size_t row = size_t(PaddedRow(w, 8));
    TRGB colours[256];
    for (size_t i = 0; i < 256 && i < FColours.size(); ++i)
        colours[i] = TRGB{FColours[i].rgbBlue, FColours[i].rgbGreen, FColours[i].rgbRed};
    Into.Allocate(w, h, px24RGB);
    if (Into.GetWidth() != w || Into.GetHeight() != h || Into.GetPixelFormat() != px24RGB)
        throw EReadError("frame " + std::to_string(Index) + " could not be drawn");
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = FRleRows.data() + size_t(h - 1 - y) * row;
        auto* d = static_cast<TRGB*>(Into.GetScanLine(y));
        for (int32_t x = 0; x < w; ++x)
            d[x] = colours[s[x]];
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// Where the writer's fields lie, counted from the start of the file: the headers are written first
// with the counts still open and completed by End.
constexpr int64_t RiffSizeAt = 4;
constexpr int64_t TotalFramesAt = 48;   // avih: 32 + 16
constexpr int64_t StreamLengthAt = 140; // strh: 108 + 32

} // namespace

uint64_t TAVIWriter::FrameSize(const BITMAPINFOHEADER& Format) {
    const int64_t h = Format.biHeight < 0 ? -int64_t(Format.biHeight) : int64_t(Format.biHeight);
    return PaddedRow(Format.biWidth, Format.biBitCount) * uint64_t(h);
}

TAVIWriter::TAVIWriter(const AnsiString& FileName) : FFile(std::make_unique<TSafeFileWriter>(FileName)) {
    FStream = FFile->Stream();
    FStart = FStream->GetPosition();
}

TAVIWriter::TAVIWriter(TStream* Stream) : FStream(Stream), FStart(Stream->GetPosition()) {}

// A safe writer that was not committed leaves the file as it was.
TAVIWriter::~TAVIWriter() = default;

void TAVIWriter::Put(const void* Data, size_t Size) {
    FStream->WriteBuffer(Data, int64_t(Size));
}

void TAVIWriter::Patch(int64_t At, uint32_t Value) {
    uint8_t b[4];
    Set32(b, Value);
    FStream->SetPosition(FStart + At);
    Put(b, 4);
}

void TAVIWriter::Begin(const TAVIStreamInfo& Info, const BITMAPINFOHEADER& Format, const RGBQUAD* Colours,
                       uint32_t ColourCount) {
    if (FBegun) throw EWriteError("AVI: the stream is already begun");
    if (Info.fccType != streamtypeVIDEO) throw EWriteError("AVI: only a video stream is written");
    if (Info.dwRate == 0 || Info.dwScale == 0) throw EWriteError("AVI: the frame rate is not valid");
    const int32_t b = Format.biBitCount;
    const int64_t w = Format.biWidth, h = Format.biHeight < 0 ? -int64_t(Format.biHeight) : Format.biHeight;
    if (Format.biCompression != BI_RGB || (b != 8 && b != 16 && b != 24 && b != 32) || w < 1 || h < 1 ||
        w > MaxSide || h > MaxSide || uint64_t(w) * uint64_t(h) > MaxPixels)
        throw EWriteError("AVI: the frame format is not written");
    const uint32_t colours = b == 8 ? std::min<uint32_t>(Colours != nullptr ? ColourCount : 0, 256) : 0;
    FInfo = Info;
    FFormat = Format;
    FFormat.biSize = HeaderSize;
    FFrameSize = FrameSize(Format);
    FFormat.biSizeImage = uint32_t(FFrameSize);
    FFormat.biClrUsed = colours;
    FFormat.biClrImportant = 0;

    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t V) {
        uint8_t p[4];
        Set32(p, V);
        out.insert(out.end(), p, p + 4);
    };
    auto u16 = [&](uint32_t V) {
        uint8_t p[2];
        Set16(p, V);
        out.insert(out.end(), p, p + 2);
    };
    const uint32_t strf = HeaderSize + 4 * colours;
    const uint32_t strl = 4 + 8 + 56 + 8 + strf;
    const uint32_t hdrl = 4 + 8 + 56 + 8 + strl;
    const uint32_t buffer = uint32_t(std::min<uint64_t>(FFrameSize + 8, 0xFFFFFFFFu));
    u32(ckRIFF);
    u32(0); // completed by End
    u32(formAVI);
    u32(ckLIST);
    u32(hdrl);
    u32(listHdrl);
    u32(ckAvih);
    u32(56);
    u32(uint32_t(std::min<uint64_t>(uint64_t(Info.dwScale) * 1000000 / Info.dwRate, 0xFFFFFFFFu)));
    u32(uint32_t(std::min<uint64_t>(FFrameSize * Info.dwRate / Info.dwScale, 0xFFFFFFFFu)));
    u32(0);             // padding granularity
    u32(AVIF_HASINDEX); // flags
    u32(0);             // total frames: completed by End
    u32(0);             // initial frames
    u32(1);             // streams
    u32(buffer);
    u32(uint32_t(w));
    u32(uint32_t(h));
    for (int i = 0; i < 4; ++i)
        u32(0);
    u32(ckLIST);
    u32(strl);
    u32(listStrl);
    u32(ckStrh);
    u32(56);
    u32(Info.fccType);
    u32(Info.fccHandler);
    u32(Info.dwFlags);
    u16(Info.wPriority);
    u16(Info.wLanguage);
    u32(0); // initial frames
    u32(Info.dwScale);
    u32(Info.dwRate);
    u32(0); // start
    u32(0); // length: completed by End
    u32(buffer);
    u32(Info.dwQuality);
    u32(0); // sample size: frames vary
    u16(0);
    u16(0);
    u16(uint32_t(w));
    u16(uint32_t(h));
    u32(ckStrf);
    u32(strf);
    const size_t at = out.size();
    out.resize(at + HeaderSize);
    std::memcpy(out.data() + at, &FFormat, HeaderSize);
    for (uint32_t i = 0; i < colours; ++i) {
        out.insert(out.end(), {Colours[i].rgbBlue, Colours[i].rgbGreen, Colours[i].rgbRed, 0});
    }
    u32(ckLIST);
    u32(0); // completed by End
    FMoviAt = FStart + int64_t(out.size());
    u32(listMovi);
    FStream->SetPosition(FStart);
    Put(out.data(), out.size());
    FBegun = true;
}

void TAVIWriter::WriteFrame(const void* Bits, size_t Size) {
    if (!FBegun || FEnded) throw EWriteError("AVI: no stream is being written");
    if (Size != FFrameSize)
        throw EWriteError("AVI: a frame of " + std::to_string(Size) + " bytes where the format takes " +
                          std::to_string(FFrameSize));
    const int64_t at = FStream->GetPosition();
    // The file must stay within the 4 GB a RIFF size can state, with room for the index.
    const uint64_t end = uint64_t(at - FStart) + 8 + Size + (Size & 1) + 8 + 16 * (FIndex.size() + 1);
    if (end > 0xFFFFFFFFu || FIndex.size() >= MaxFrames) throw EWriteError("AVI: the file would exceed 4 GB");
    uint8_t head[8];
    Set32(head, FourCC("00db"));
    Set32(head + 4, uint32_t(Size));
    Put(head, 8);
    Put(Bits, Size);
    if (Size & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
    }
    FIndex.push_back(uint32_t(at - FMoviAt));
}

void TAVIWriter::End() {
    if (!FBegun || FEnded) throw EWriteError("AVI: no stream is being written");
    const int64_t moviEnd = FStream->GetPosition();
    std::vector<uint8_t> idx(8 + 16 * FIndex.size());
    Set32(idx.data(), ckIdx1);
    Set32(idx.data() + 4, uint32_t(16 * FIndex.size()));
    for (size_t i = 0; i < FIndex.size(); ++i) {
        uint8_t* e = idx.data() + 8 + 16 * i;
        Set32(e, FourCC("00db"));
        Set32(e + 4, AVIIF_KEYFRAME);
        Set32(e + 8, FIndex[i]);
        Set32(e + 12, uint32_t(FFrameSize));
    }
    Put(idx.data(), idx.size());
    const int64_t end = FStream->GetPosition();
    Patch(RiffSizeAt, uint32_t(end - FStart - 8));
    Patch(TotalFramesAt, uint32_t(FIndex.size()));
    Patch(StreamLengthAt, uint32_t(FIndex.size()));
    Patch(FMoviAt - 4 - FStart, uint32_t(moviEnd - FMoviAt));
    FStream->SetPosition(end);
    if (FFile) FFile->Commit();
    FEnded = true;
}

} // namespace Pxavi
