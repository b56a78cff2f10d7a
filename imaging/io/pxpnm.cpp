// The PBM, PGM and PPM codec.
//
// Header: tokens are runs of letters and digits; any other character separates them and the one that
// ends a token is consumed with it; "#" outside a token (or ending one) starts a comment that runs to
// the end of the line. The header is the magic, the width, the height and, except for bitmaps, the
// maximum sample value; the pixel data starts right after the character that ends the last token.
#include "imaging/io/pxpnm.h"

#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxcodecio.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Pxpnm {

namespace {

// ---------------------------------------------------------------------------------------------------
// The bytes of the stream

// The stream's bytes through a bounds-checked reader over a buffer refilled block by block. Done puts
// back what was buffered but not used, so the stream is left after the last byte taken.
class TPnmSource {
public:
    TPnmSource(TStream* Stream, size_t Block, int64_t Limit = -1)
        : FStream(Stream), FBuf(Block), FLimit(Limit) {}

    // The next byte, or -1 at the end of the data.
    int Get() {
        if (FReader.AtEnd() && !Fill()) return -1;
        return FReader.ReadU8();
    }
    // Copies up to Count bytes; returns how many came.
    size_t Read(uint8_t* Dest, size_t Count) {
        size_t done = 0;
        while (done < Count) {
            if (FReader.AtEnd() && !Fill()) break;
            const size_t n = std::min(Count - done, FReader.Remaining());
            FReader.Read(Dest + done, n);
            done += n;
        }
        return done;
    }
    // The bytes left: those buffered and those the stream still holds.
    int64_t Left() const { return int64_t(FReader.Remaining()) + Classes::BytesLeft(FStream); }
    // Puts the stream back at the first byte not taken.
    void Done() {
        if (FReader.Remaining() > 0) FStream->Seek(-int64_t(FReader.Remaining()), soCurrent);
        FReader = TByteReader();
    }
    // Puts the stream back where it was when the source was made.
    void Rewind() {
        FStream->Seek(-FTaken, soCurrent);
        FReader = TByteReader();
    }

private:
    bool Fill() {
        size_t want = FBuf.size();
        if (FLimit >= 0) want = size_t(std::min<int64_t>(int64_t(want), FLimit - FTaken));
        if (want == 0) return false;
        const int32_t got = FStream->Read(FBuf.data(), int32_t(want));
        if (got <= 0) return false;
        FTaken += got;
        FReader = TByteReader(FBuf.data(), size_t(got));
        return true;
    }

    TStream* FStream;
    std::vector<uint8_t> FBuf;
    TByteReader FReader;
    int64_t FLimit;
    int64_t FTaken = 0;
};

inline bool TokenChar(int C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// The longest token kept; longer ones are read to their end and are not numbers.
constexpr size_t MaxTokenLength = 32;
// The longest comment kept; the rest of a longer line is skipped.
constexpr size_t MaxCommentLength = 4096;

// Reads the rest of a comment line; its text, trimmed of blanks and control characters.
AnsiString ReadComment(TPnmSource& Src) {
    AnsiString text;
    for (int c = Src.Get(); c >= 0 && c != '\r' && c != '\n'; c = Src.Get())
        if (text.size() < MaxCommentLength) text.push_back(char(c));
    const auto blank = [](char C) { return uint8_t(C) <= ' '; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    const size_t first = size_t(std::find_if_not(text.begin(), text.end(), blank) - text.begin());
    return text.substr(first);
}

// The next token; false at the end of the data. Comments go to Comments (skipped when null).
bool NextToken(TPnmSource& Src, AnsiString& Token, TStrings* Comments) {
    Token.clear();
    int c = Src.Get();
    for (;;) {
        if (c < 0) return false;
        if (TokenChar(c)) break;
        if (c == '#') {
            AnsiString text = ReadComment(Src);
            if (Comments != nullptr) Comments->Add(text);
        }
        c = Src.Get();
    }
    while (c >= 0 && TokenChar(c)) {
        if (Token.size() <= MaxTokenLength) Token.push_back(char(c));
        c = Src.Get();
    }
    // A comment may follow a token without a blank.
    if (c == '#') {
        AnsiString text = ReadComment(Src);
        if (Comments != nullptr) Comments->Add(text);
    }
    return true;
}

// A token as a decimal number: -1 when it is not one; numbers past Cap are Cap.
int64_t TokenValue(const AnsiString& Token, int64_t Cap) {
    if (Token.empty() || Token.size() > MaxTokenLength) return -1;
    int64_t v = 0;
    for (char c : Token) {
        if (c < '0' || c > '9') return -1;
        v = std::min<int64_t>(v * 10 + (c - '0'), Cap);
    }
    return v;
}

// The next token as a number up to Cap; -1 when not a number, -2 at the end of the data.
int64_t NextNumber(TPnmSource& Src, TStrings* Comments, int64_t Cap) {
    AnsiString t;
    if (!NextToken(Src, t, Comments)) return -2;
    return TokenValue(t, Cap);
}

// ---------------------------------------------------------------------------------------------------
// Reading

// A side or a maximum above this is taken as this (and then refused).
constexpr int64_t NumberCap = int64_t(1) << 40;

struct THeader {
    int Kind = 0; // 1..6 for "P1".."P6"
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t MaxValue = 1;
};

// Reads the header; the reason it is refused, or empty.
AnsiString ReadHeader(TPnmSource& Src, TStrings* Comments, THeader& H) {
    AnsiString t;
    if (!NextToken(Src, t, Comments)) return "the file holds no header";
    if (t.size() != 2 || t[0] != 'P' || t[1] < '1' || t[1] > '6')
        return "the file is not a PBM, PGM or PPM file";
    H.Kind = t[1] - '0';
    const bool bitmap = H.Kind == 1 || H.Kind == 4;
    // A width of 0 is read again from the next token.
    do
        H.Width = NextNumber(Src, Comments, NumberCap);
    while (H.Width == 0);
    H.Height = NextNumber(Src, Comments, NumberCap);
    if (H.Width < 1 || H.Height < 1) return "the picture has no valid size";
    if (bitmap) return {};
    H.MaxValue = NextNumber(Src, Comments, NumberCap);
    if (H.MaxValue < 1 || H.MaxValue > MaxSampleValue) return "the maximum sample value is not valid";
    return {};
}

struct TReadState {
    TPnmSource& Src;
    THeader H;
    TPxBitmap* Bitmap;
    TProgressRec& Progress;
    // Sample value (up to the maximum) to 0..255.
    std::vector<uint8_t> Scale;
    std::vector<uint8_t> Raw;
    // The data ended before the last pixel.
    bool Short = false;
};

// The table of sample values to 0..255: v x 255 / maximum, values above the maximum taken as it.
std::vector<uint8_t> ScaleTable(int64_t MaxValue) {
    std::vector<uint8_t> t(size_t(MaxValue > 255 ? 65536 : 256));
    for (size_t v = 0; v < t.size(); ++v)
        t[v] = uint8_t(std::min<int64_t>(int64_t(v), MaxValue) * 255 / MaxValue);
    return t;
}

// P1: "0" white, "1" black, anything else skipped (comments too).
void ReadRowP1(TReadState& S, uint8_t* Row) {
    const int32_t w = int32_t(S.H.Width);
    for (int32_t x = 0; x < w;) {
        const int c = S.Src.Get();
        if (c < 0) {
            S.Short = true;
            return;
        }
        if (c == '#') {
            ReadComment(S.Src);
        } else if (c == '0' || c == '1') {
            if (c == '0') Row[x >> 3] = uint8_t(Row[x >> 3] | (0x80 >> (x & 7)));
            ++x;
        }
    }
}

// P2 and P3: one decimal token per sample (0 when not a number, the maximum when above it).
void ReadRowText(TReadState& S, uint8_t* Row, int Samples) {
    auto* px = reinterpret_cast<TRGB*>(Row);
    for (int32_t x = 0; x < int32_t(S.H.Width); ++x) {
        uint8_t v[3] = {};
        for (int i = 0; i < Samples; ++i) {
            const int64_t n = NextNumber(S.Src, nullptr, S.H.MaxValue);
            if (n == -2) {
                S.Short = true;
                return;
            }
            v[i] = S.Scale[size_t(std::max<int64_t>(n, 0))];
        }
        px[x] = Samples == 1 ? TRGB{v[0], v[0], v[0]} : TRGB{v[2], v[1], v[0]};
    }
}

// P4: packed rows, 1 black in the file, 1 white in the bitmap.
void ReadRowP4(TReadState& S, uint8_t* Row) {
    const size_t n = size_t((S.H.Width + 7) / 8);
    const size_t got = S.Src.Read(Row, n);
    for (size_t i = 0; i < got; ++i)
        Row[i] = uint8_t(~Row[i]);
    if (got < n) S.Short = true;
}

// P5 and P6: one or two bytes (most significant first) per sample.
void ReadRowBinary(TReadState& S, uint8_t* Row, int Samples) {
    const bool wide = S.H.MaxValue > 255;
    const size_t values = size_t(S.H.Width) * size_t(Samples);
    const size_t n = values * (wide ? 2 : 1);
    const size_t got = S.Src.Read(S.Raw.data(), n);
    if (got < n) {
        S.Short = true;
        std::memset(S.Raw.data() + got, 0, n - got);
    }
    const uint8_t* in = S.Raw.data();
    const uint8_t* scale = S.Scale.data();
    auto sample = [&](size_t i) -> uint8_t {
        return wide ? scale[size_t(in[2 * i]) << 8 | in[2 * i + 1]] : scale[in[i]];
    };
    auto* px = reinterpret_cast<TRGB*>(Row);
    const int32_t w = int32_t(S.H.Width);
    if (Samples == 1) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t g = sample(size_t(x));
            px[x] = TRGB{g, g, g};
        }
    } else {
        for (int32_t x = 0; x < w; ++x)
            px[x] = TRGB{sample(3 * size_t(x) + 2), sample(3 * size_t(x) + 1), sample(3 * size_t(x))};
    }
}

void ReadRows(TReadState& S) {
    TPxBitmap* b = S.Bitmap;
    const int32_t h = int32_t(S.H.Height);
    const size_t rowBytes = size_t(b->GetRowLen());
    if (S.H.Kind == 5 || S.H.Kind == 6)
        S.Raw.resize(size_t(S.H.Width) * (S.H.Kind == 6 ? 3 : 1) * (S.H.MaxValue > 255 ? 2 : 1));
    S.Progress.Begin(100.0 / h);
    for (int32_t y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        // Whatever the data does not reach stays black.
        std::memset(row, 0, rowBytes);
        if (!S.Short) {
            switch (S.H.Kind) {
            case 1:
                ReadRowP1(S, row);
                break;
            case 2:
                ReadRowText(S, row, 1);
                break;
            case 3:
                ReadRowText(S, row, 3);
                break;
            case 4:
                ReadRowP4(S, row);
                break;
            default:
                ReadRowBinary(S, row, S.H.Kind == 6 ? 3 : 1);
                break;
            }
        }
        S.Progress.Step();
        if (S.Progress.IsAborting()) return;
    }
}

// The bytes the bitmap of the picture takes.
uint64_t BitmapBytes(const THeader& H) {
    const uint64_t bits = (H.Kind == 1 || H.Kind == 4) ? 1 : 24;
    return (uint64_t(H.Width) * bits + 31) / 32 * 4 * uint64_t(H.Height);
}

// The fewest bytes of data the whole picture takes: binary rows as they are, a character a bitmap
// pixel, a digit and a separator a text sample.
uint64_t DataBytes(const THeader& H) {
    const uint64_t pixels = uint64_t(H.Width) * uint64_t(H.Height);
    const uint64_t sampleBytes = H.MaxValue > 255 ? 2 : 1;
    switch (H.Kind) {
    case 1:
        return pixels;
    case 2:
        return pixels * 2 - 1;
    case 3:
        return pixels * 6 - 1;
    case 4:
        return uint64_t((H.Width + 7) / 8) * uint64_t(H.Height);
    case 5:
        return pixels * sampleBytes;
    default:
        return pixels * 3 * sampleBytes;
    }
}

} // namespace

void PXMReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress) {
    TPnmSource src(Stream, 65536);
    // The source is always put back, also when the stream raises.
    struct TDone {
        TPnmSource& S;
        ~TDone() {
            try {
                S.Done();
            } catch (...) {
            }
        }
    } done{src};
    Params.PXM_Comments->Clear();
    THeader h;
    const AnsiString refused = ReadHeader(src, Params.PXM_Comments.get(), h);
    if (!refused.empty()) {
        Progress.SetAborting("PNM: " + refused);
        return;
    }
    if (h.Width > MaxSide || h.Height > MaxSide || uint64_t(h.Width) * uint64_t(h.Height) > MaxPixels) {
        Progress.SetAborting("PNM: the picture is too large");
        return;
    }
    const bool bitmap = h.Kind == 1 || h.Kind == 4;
    Params.ColorMap.clear();
    Params.Width = int32_t(h.Width);
    Params.Height = int32_t(h.Height);
    Params.DpiX = Pximageio::gSystemDPIX;
    Params.DpiY = Pximageio::gSystemDPIY;
    Params.BitsPerSample = bitmap ? 1 : 8;
    Params.SamplesPerPixel = (h.Kind == 3 || h.Kind == 6) ? 3 : 1;
    if (Preview) return;
    const uint64_t left = uint64_t(std::max<int64_t>(src.Left(), 0));
    if (left < DataBytes(h) && BitmapBytes(h) > std::max(ShortFileBitmapBytes, BitmapPerByteLeft * left)) {
        Progress.SetAborting("PNM: the picture is larger than the file's data can hold");
        return;
    }
    Bitmap->Allocate(int32_t(h.Width), int32_t(h.Height), bitmap ? px1g : px24RGB);
    if (bitmap) {
        Bitmap->SetPalette(0, TRGB{0, 0, 0});
        Bitmap->SetPalette(1, TRGB{255, 255, 255});
    }
    TReadState s{src, h, Bitmap, Progress, bitmap ? std::vector<uint8_t>() : ScaleTable(h.MaxValue), {}};
    ReadRows(s);
    if (s.Short) Progress.SetAborting("PNM: the file ends before the last row");
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

enum TPnmForm : uint8_t { pfP4, pfP5, pfP6 };

// "P4" for 1-bit pictures and for 1 bit a sample, "P5" for one 8-bit sample, "P6" for everything else.
TPnmForm ChooseForm(const TPxBitmap& Bitmap, const TIOParamsVals& Params) {
    if (Bitmap.GetPixelFormat() == px1g || (Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1))
        return pfP4;
    if (Params.BitsPerSample == 8 && Params.SamplesPerPixel == 1) return pfP5;
    return pfP6;
}

// The header: magic, the comments each on a line of its own, width, height and the maximum value.
AnsiString HeaderText(TPnmForm Form, const TPxBitmap& Bitmap, const TStrings& Comments) {
    AnsiString s = Form == pfP4 ? "P4" : Form == pfP5 ? "P5" : "P6";
    s += ' ';
    for (int32_t i = 0; i < Comments.GetCount(); ++i) {
        AnsiString c = Comments.Get(i);
        // A line break would end the comment and put the rest into the header.
        std::replace_if(
            c.begin(), c.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
        s += "\n# " + c + "\n";
    }
    s += Sysutils::IntToStr(Bitmap.GetWidth()) + " " + Sysutils::IntToStr(Bitmap.GetHeight());
    if (Form != pfP4) s += " 255";
    s += '\n';
    return s;
}

// One row as the file stores it.
void BuildRow(TPnmForm Form, TPxBitmap& Bitmap, int32_t Y, std::vector<uint8_t>& Out) {
    const int32_t w = Bitmap.GetWidth();
    const auto* row = static_cast<const uint8_t*>(Bitmap.GetScanLine(Y));
    if (Form == pfP4) {
        for (size_t i = 0; i < Out.size(); ++i)
            Out[i] = uint8_t(~row[i]);
        // The bits past the width are 0.
        if (w % 8 != 0) Out.back() = uint8_t(Out.back() & (0xFF00 >> (w % 8)));
        return;
    }
    const auto* px = reinterpret_cast<const TRGB*>(row);
    if (Form == pfP5) {
        for (int32_t x = 0; x < w; ++x)
            Out[size_t(x)] = uint8_t(Pximageproc::_RGBToGray(px[x]));
        return;
    }
    for (int32_t x = 0; x < w; ++x) {
        Out[3 * size_t(x)] = px[x].r;
        Out[3 * size_t(x) + 1] = px[x].g;
        Out[3 * size_t(x) + 2] = px[x].b;
    }
}

} // namespace

void PXMWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    const TPnmForm form = ChooseForm(*Bitmap, Params);
    // The bitmap as it is written: its 1-bit or 24-bit rows, or a converted copy.
    std::unique_ptr<TPxBitmap> oneBit;
    TPxBitmap copy;
    TPxBitmap* work = Bitmap;
    if (form == pfP4 && Bitmap->GetPixelFormat() != px1g) {
        oneBit = Pxcodecio::ToOneBit(*Bitmap);
        work = oneBit.get();
    } else if (form != pfP4) {
        work = Pxcodecio::Rgb24(Bitmap, copy);
    }
    Pxcodecio::TCodecWriter out(Stream, Progress, "PNM: the file could not be written completely");
    const AnsiString header = HeaderText(form, *work, *Params.PXM_Comments);
    out.Put(header.data(), header.size());
    const int32_t w = work->GetWidth(), h = work->GetHeight();
    std::vector<uint8_t> row(form == pfP4 ? size_t((w + 7) / 8) : size_t(w) * (form == pfP5 ? 1 : 3));
    Progress.Begin(100.0 / std::max(1, h));
    for (int32_t y = 0; y < h && !out.Failed(); ++y) {
        BuildRow(form, *work, y, row);
        out.Put(row);
        Progress.Step();
        if (Progress.IsAborting()) return;
    }
}

bool TryPXM(TStream* Stream) {
    TPnmSource src(Stream, 512, TryBytes);
    int64_t width = -1, height = -1;
    AnsiString t;
    int32_t tokens = 0;
    auto next = [&] { return ++tokens <= TryTokens && NextToken(src, t, nullptr); };
    bool ok = next() && t.size() == 2 && t[0] == 'P' && t[1] >= '1' && t[1] <= '6';
    if (ok) {
        do
            ok = next();
        while (ok && (width = TokenValue(t, NumberCap)) == 0);
        ok = ok && next();
        if (ok) height = TokenValue(t, NumberCap);
    }
    src.Rewind();
    return ok && width > 0 && height > 0;
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) { PXMReadStream(A.Stream, A.Bitmap, *A.Params, A.Preview, *A.Progress); };
    c.Write = [](TPxWriteArgs& A) { PXMWriteStream(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    c.Try = [](TStream* S) { return TryPXM(S); };
    return c;
}

} // namespace Pxpnm
