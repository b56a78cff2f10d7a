// The JPEG 2000 codec over OpenJPEG.
//
// OpenJPEG reads and writes through callbacks on our TStream. The library is C: an exception from the
// stream must not pass through it, so the callbacks catch it, report a failed transfer and keep it;
// it is raised again once the library call has returned.
#include "imaging/io/pxj2k.h"

#include "imaging/io/pxcodecio.h"

#include "imaging/core/pximageproc_routines.h"
#include "platform/rtl/system.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace Pxj2k {

namespace {

// ---------------------------------------------------------------------------------------------------
// The stream and the library's messages

// What the callbacks share with the call that runs the library.
struct TJ2KContext {
    TStream* Stream = nullptr;
    // Where the image starts: the library counts its offsets from there.
    int64_t Start = 0;
    // An exception raised by the stream inside a callback.
    std::exception_ptr StreamError;
    // The stream took fewer bytes than it was handed.
    bool ShortWrite = false;
    // The library's first error message.
    char Message[200] = {};
};

constexpr OPJ_SIZE_T TransferFailed = OPJ_SIZE_T(-1);
// The library's buffer between the stream and the code stream.
constexpr OPJ_SIZE_T StreamBuffer = OPJ_SIZE_T(1) << 16;

// Moves Count bytes through the stream in pieces its Read or Write takes (Move returns how many went);
// returns how many went in all, or TransferFailed when the stream raised (the exception is kept).
template <typename TMove> OPJ_SIZE_T Transfer(TJ2KContext* C, OPJ_SIZE_T Count, TMove&& Move) {
    OPJ_SIZE_T done = 0;
    try {
        while (done < Count) {
            const int32_t n = Move(done, int32_t(std::min<OPJ_SIZE_T>(Count - done, 1u << 30)));
            if (n <= 0) break;
            done += OPJ_SIZE_T(n);
        }
    } catch (...) {
        C->StreamError = std::current_exception();
        return TransferFailed;
    }
    return done;
}

OPJ_SIZE_T OnRead(void* Buffer, OPJ_SIZE_T Count, void* User) {
    auto* c = static_cast<TJ2KContext*>(User);
    auto* p = static_cast<uint8_t*>(Buffer);
    const OPJ_SIZE_T done =
        Transfer(c, Count, [&](OPJ_SIZE_T At, int32_t N) { return c->Stream->Read(p + At, N); });
    // Nothing left: the library's end of data.
    return done == 0 ? TransferFailed : done;
}

OPJ_SIZE_T OnWrite(void* Buffer, OPJ_SIZE_T Count, void* User) {
    auto* c = static_cast<TJ2KContext*>(User);
    const auto* p = static_cast<const uint8_t*>(Buffer);
    const OPJ_SIZE_T done =
        Transfer(c, Count, [&](OPJ_SIZE_T At, int32_t N) { return c->Stream->Write(p + At, N); });
    if (done == Count || done == TransferFailed) return done;
    c->ShortWrite = true;
    return TransferFailed;
}

OPJ_OFF_T OnSkip(OPJ_OFF_T Count, void* User) {
    auto* c = static_cast<TJ2KContext*>(User);
    try {
        const int64_t at = c->Stream->GetPosition() + Count;
        if (at < c->Start) return -1;
        c->Stream->SetPosition(at);
        return Count;
    } catch (...) {
        c->StreamError = std::current_exception();
        return -1;
    }
}

OPJ_BOOL OnSeek(OPJ_OFF_T At, void* User) {
    auto* c = static_cast<TJ2KContext*>(User);
    try {
        if (At < 0) return OPJ_FALSE;
        c->Stream->SetPosition(c->Start + At);
        return OPJ_TRUE;
    } catch (...) {
        c->StreamError = std::current_exception();
        return OPJ_FALSE;
    }
}

void OnError(const char* Msg, void* User) {
    auto* c = static_cast<TJ2KContext*>(User);
    if (c->Message[0] != 0 || Msg == nullptr) return;
    std::strncpy(c->Message, Msg, sizeof(c->Message) - 1);
    // The library ends its messages with a line break.
    for (size_t n = std::strlen(c->Message);
         n > 0 && (c->Message[n - 1] == '\n' || c->Message[n - 1] == '\r');)
        c->Message[--n] = 0;
}

void OnQuiet(const char*, void*) {}

// The library's objects of one call, freed on every way out.
struct TOpj {
    opj_codec_t* Codec = nullptr;
    opj_stream_t* Stream = nullptr;
    opj_image_t* Image = nullptr;
    TOpj() = default;
    TOpj(const TOpj&) = delete;
    TOpj& operator=(const TOpj&) = delete;
    ~TOpj() {
        if (Stream != nullptr) opj_stream_destroy(Stream);
        if (Codec != nullptr) opj_destroy_codec(Codec);
        if (Image != nullptr) opj_image_destroy(Image);
    }
};

// Binds the codec's messages and a library stream over the context's stream; false when the library
// could not make them.
bool Bind(TOpj& O, TJ2KContext& C, bool Input) {
    if (O.Codec == nullptr) return false;
    if (!opj_set_error_handler(O.Codec, OnError, &C) || !opj_set_warning_handler(O.Codec, OnQuiet, &C) ||
        !opj_set_info_handler(O.Codec, OnQuiet, &C))
        return false;
    O.Stream = opj_stream_create(StreamBuffer, Input ? OPJ_TRUE : OPJ_FALSE);
    if (O.Stream == nullptr) return false;
    opj_stream_set_user_data(O.Stream, &C, nullptr);
    if (Input) {
        opj_stream_set_read_function(O.Stream, OnRead);
        opj_stream_set_user_data_length(O.Stream,
                                        OPJ_UINT64(std::max<int64_t>(0, Classes::BytesLeft(C.Stream))));
    } else {
        opj_stream_set_write_function(O.Stream, OnWrite);
    }
    opj_stream_set_skip_function(O.Stream, OnSkip);
    opj_stream_set_seek_function(O.Stream, OnSeek);
    return true;
}

// A failed library call: the stream's own exception passes on, anything else becomes the abort flag
// with the library's reason (or Why).
void Fail(TProgressRec& Progress, const TJ2KContext& C, const char* Why) {
    if (C.StreamError) std::rethrow_exception(C.StreamError);
    Progress.SetAborting(AnsiString("JPEG 2000: ") + (C.Message[0] != 0 ? C.Message : Why));
}

// ---------------------------------------------------------------------------------------------------
// Signatures

// Reads N bytes at the stream's position and puts the position back; false when fewer were there.
template <size_t N> bool PeekHead(TStream* Stream, std::array<uint8_t, N>& Head) {
    const int64_t at = Stream->GetPosition();
    const bool got = Pxcodecio::ReadExact(Stream, Head.data(), N);
    Stream->SetPosition(at);
    return got;
}

// ---------------------------------------------------------------------------------------------------
// Reading

enum TJ2KMode : uint8_t { jmGrey, jmRGB, jmYCbCr };

// Which components make the picture and how.
struct TJ2KLayout {
    TJ2KMode Mode = jmGrey;
    std::vector<uint32_t> Used;
};

// A colour space without its own tag, as the JPEG 2000 tools take it: one or two components (the
// second an alpha) are grey, more are RGB, or YCbCr when the second and third components are
// subsampled against a full first one.
TJ2KMode UnspecifiedMode(const opj_image_t& Image, const std::vector<uint32_t>& Colour) {
    if (Colour.size() < 3) return jmGrey;
    const opj_image_comp_t& y = Image.comps[Colour[0]];
    const opj_image_comp_t& cb = Image.comps[Colour[1]];
    return y.dx == 1 && y.dy == 1 && (cb.dx != 1 || cb.dy != 1) ? jmYCbCr : jmRGB;
}

// The layout of a picture, or the reason it cannot be shown.
std::optional<TJ2KLayout> LayoutOf(const opj_image_t& Image, const char*& Why) {
    std::vector<uint32_t> colour;
    for (uint32_t i = 0; i < Image.numcomps; ++i)
        if (Image.comps[i].alpha == 0) colour.push_back(i);
    TJ2KLayout l;
    switch (Image.color_space) {
    case OPJ_CLRSPC_GRAY:
        l.Mode = jmGrey;
        break;
    case OPJ_CLRSPC_SRGB:
        l.Mode = jmRGB;
        break;
    case OPJ_CLRSPC_SYCC:
        l.Mode = jmYCbCr;
        break;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
        l.Mode = UnspecifiedMode(Image, colour);
        break;
    default:
        Why = "the colour space is not supported";
        return std::nullopt;
    }
    const size_t need = l.Mode == jmGrey ? 1 : 3;
    if (colour.size() < need) {
        Why = l.Mode == jmGrey ? "the picture has no grey component" : "a colour component is missing";
        return std::nullopt;
    }
    l.Used.assign(colour.begin(), colour.begin() + ptrdiff_t(need));
    for (uint32_t i : l.Used) {
        const opj_image_comp_t& c = Image.comps[i];
        if (c.prec < 1 || c.prec > 32) {
            Why = "a component's precision is not supported";
            return std::nullopt;
        }
        if (c.dx == 0 || c.dy == 0) {
            Why = "a component's sample spacing is 0";
            return std::nullopt;
        }
    }
    return l;
}

// False, with the reason, when the picture is larger than the reader accepts.
bool SizeAccepted(const opj_image_t& Image, const char*& Why) {
    if (Image.x1 <= Image.x0 || Image.y1 <= Image.y0) {
        Why = "the picture is empty";
        return false;
    }
    const uint64_t w = Image.x1 - Image.x0, h = Image.y1 - Image.y0;
    uint64_t samples = 0;
    for (uint32_t i = 0; i < Image.numcomps; ++i) {
        const opj_image_comp_t& c = Image.comps[i];
        if (c.dx == 0 || c.dy == 0) continue;
        samples += ((w + c.dx - 1) / c.dx + 1) * ((h + c.dy - 1) / c.dy + 1);
    }
    if (w * h > MaxPixels || w > MaxSide || h > MaxSide || samples > MaxSamples) {
        Why = "the picture is too large";
        return false;
    }
    return true;
}

// Brings samples of one component to 8 bits.
struct TTo8 {
    int64_t Offset = 0;
    uint64_t Max = 0;
    uint32_t Shift = 0;
    bool Stretch = false;
    explicit TTo8(const opj_image_comp_t& C) {
        Max = (uint64_t(1) << C.prec) - 1;
        if (C.sgnd != 0) Offset = int64_t(1) << (C.prec - 1);
        Stretch = C.prec < 8;
        Shift = C.prec > 8 ? C.prec - 8 : 0;
    }
    uint8_t operator()(int32_t S) const {
        // Unsigned samples of 32 bits (a palette's entries) fill the library's int32 to the top bit.
        const int64_t s = Offset != 0 ? int64_t(S) : int64_t(uint32_t(S));
        const uint64_t v = uint64_t(std::clamp<int64_t>(s + Offset, 0, int64_t(Max)));
        if (Stretch) return uint8_t((v * 255 + Max / 2) / Max);
        return uint8_t(v >> Shift);
    }
};

// For each pixel column (row) of the picture, the component's sample column (row) that covers it: the
// sample at or before the pixel on the reference grid; one outside the component takes its first.
std::vector<uint32_t> SampleIndexes(uint32_t Origin, uint32_t Count, uint32_t Step, uint32_t CompOrigin,
                                    uint32_t CompCount) {
    std::vector<uint32_t> r(Count);
    for (uint32_t i = 0; i < Count; ++i) {
        const int64_t s = int64_t((uint64_t(Origin) + i) / Step) - int64_t(CompOrigin);
        r[i] = s < 0 || s >= int64_t(CompCount) ? 0 : uint32_t(s);
    }
    return r;
}

// The tables that turn 8-bit YCbCr into RGB.
struct TYCbCrTables {
    std::array<int32_t, 256> CrToR{}, CbToB{}, CrToG{}, CbToG{};
    TYCbCrTables() {
        const float kr = 0.299f, kg = 0.587f, kb = 0.114f;
        const float fr = 2 - 2 * kr, fb = 2 - 2 * kb;
        const float gr = kr * fr / kg, gb = kb * fb / kg;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t c = i - 128;
            CrToR[size_t(i)] = int32_t(System::Round(double(fr * float(c))));
            CbToB[size_t(i)] = int32_t(System::Round(double(fb * float(c))));
            CrToG[size_t(i)] = -int32_t(System::Round(double(gr * float(c))));
            CbToG[size_t(i)] = -int32_t(System::Round(double(gb * float(c))));
        }
    }
};

const TYCbCrTables& YCbCr() {
    static const TYCbCrTables tables;
    return tables;
}

inline uint8_t Clamp8(int32_t V) {
    return uint8_t(std::clamp(V, 0, 255));
}

// One used component as the pixel loop reads it.
struct TPlane {
    const opj_image_comp_t* Comp = nullptr;
    std::optional<TTo8> To8;
    std::vector<uint32_t> Col, Row;
};

// Fills the bitmap from the decoded picture, row by row with progress; stops when the abort flag is set.
void Paint(const opj_image_t& Image, const TJ2KLayout& L, TPxBitmap* Bitmap, TProgressRec& Progress) {
    const uint32_t w = Image.x1 - Image.x0, h = Image.y1 - Image.y0;
    std::vector<TPlane> planes(L.Used.size());
    for (size_t k = 0; k < planes.size(); ++k) {
        const opj_image_comp_t& c = Image.comps[L.Used[k]];
        planes[k].Comp = &c;
        planes[k].To8.emplace(c);
        planes[k].Col = SampleIndexes(Image.x0, w, c.dx, c.x0, c.w);
        planes[k].Row = SampleIndexes(Image.y0, h, c.dy, c.y0, c.h);
    }
    const bool oneBit = Bitmap->GetPixelFormat() == px1g;
    const TYCbCrTables& t = YCbCr();
    uint8_t v[3] = {};
    Progress.Begin(100.0 / double(h));
    for (uint32_t y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(int32_t(y)));
        if (oneBit) std::memset(row, 0, (size_t(w) + 7) / 8);
        for (uint32_t x = 0; x < w; ++x) {
            for (size_t k = 0; k < planes.size(); ++k) {
                const TPlane& p = planes[k];
                v[k] = (*p.To8)(p.Comp->data[size_t(p.Row[y]) * p.Comp->w + p.Col[x]]);
            }
            uint8_t* px = row + size_t(x) * 3;
            switch (L.Mode) {
            case jmGrey:
                if (oneBit)
                    Pximageproc::_SetPixelbw(row, int32_t(x), v[0] != 0 ? 1 : 0);
                else
                    px[0] = px[1] = px[2] = v[0];
                break;
            case jmRGB:
                px[0] = v[2];
                px[1] = v[1];
                px[2] = v[0];
                break;
            case jmYCbCr:
                px[2] = Clamp8(v[0] + t.CrToR[v[2]]);
                px[1] = Clamp8(v[0] + t.CbToG[v[1]] + t.CrToG[v[2]]);
                px[0] = Clamp8(v[0] + t.CbToB[v[1]]);
                break;
            }
        }
        Progress.Step();
        if (Progress.IsAborting()) return;
    }
}

void TakeParams(const opj_image_t& Image, const TJ2KLayout& L, TIOParamsVals& Params) {
    Params.BitsPerSample = int32_t(Image.comps[L.Used[0]].prec);
    Params.SamplesPerPixel = L.Mode == jmGrey ? 1 : 3;
    Params.DpiX = Pximageio::gSystemDPIX;
    Params.DpiY = Pximageio::gSystemDPIY;
    Params.ColorMap.clear();
    Params.Width = int32_t(Image.x1 - Image.x0);
    Params.Height = int32_t(Image.y1 - Image.y0);
}

// Every used component holds the samples its size calls for.
bool Decoded(const opj_image_t& Image, const TJ2KLayout& L) {
    return std::all_of(L.Used.begin(), L.Used.end(), [&](uint32_t i) {
        const opj_image_comp_t& c = Image.comps[i];
        return c.data != nullptr && c.w > 0 && c.h > 0;
    });
}

} // namespace

bool J2KTryStreamJP2(TStream* Stream) {
    static constexpr std::array<uint8_t, 12> box = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    std::array<uint8_t, 12> head{};
    return PeekHead(Stream, head) && head == box;
}

bool J2KTryStreamJ2K(TStream* Stream) {
    std::array<uint8_t, 4> head{};
    return PeekHead(Stream, head) && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51;
}

void J2KReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool ParamsOnly) {
    OPJ_CODEC_FORMAT format;
    if (J2KTryStreamJP2(Stream))
        format = OPJ_CODEC_JP2;
    else if (J2KTryStreamJ2K(Stream))
        format = OPJ_CODEC_J2K;
    else {
        Progress.SetAborting("JPEG 2000: the data is neither a JP2 file nor a code stream");
        return;
    }
    TJ2KContext c;
    c.Stream = Stream;
    c.Start = Stream->GetPosition();
    TOpj o;
    o.Codec = opj_create_decompress(format);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    if (!Bind(o, c, true) || !opj_setup_decoder(o.Codec, &dp))
        return Fail(Progress, c, "the decoder could not be created");
    if (!opj_read_header(o.Stream, o.Codec, &o.Image) || o.Image == nullptr)
        return Fail(Progress, c, "the header could not be read");
    const char* why = "";
    if (!SizeAccepted(*o.Image, why)) return Progress.SetAborting(AnsiString("JPEG 2000: ") + why);
    // A JP2 palette or channel definition reshapes the components while decoding: the header's
    // components give the parameters, the decoded ones the pixels.
    std::optional<TJ2KLayout> layout = LayoutOf(*o.Image, why);
    if (layout) TakeParams(*o.Image, *layout, Params);
    if (ParamsOnly) {
        if (!layout) Progress.SetAborting(AnsiString("JPEG 2000: ") + why);
        return;
    }
    if (!opj_decode(o.Codec, o.Stream, o.Image) || !opj_end_decompress(o.Codec, o.Stream))
        return Fail(Progress, c, "the picture could not be decoded");
    if (c.StreamError) std::rethrow_exception(c.StreamError);
    layout = LayoutOf(*o.Image, why);
    if (!layout) return Progress.SetAborting(AnsiString("JPEG 2000: ") + why);
    if (!Decoded(*o.Image, *layout)) return Progress.SetAborting("JPEG 2000: a component was not decoded");
    TakeParams(*o.Image, *layout, Params);
    const bool oneBit = Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1;
    Bitmap->Allocate(Params.Width, Params.Height, oneBit ? px1g : px24RGB);
    if (oneBit) {
        Bitmap->SetPalette(0, TRGB{0, 0, 0});
        Bitmap->SetPalette(1, TRGB{255, 255, 255});
    }
    Paint(*o.Image, *layout, Bitmap, Progress);
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// The most resolution levels written, and fewer for a picture too small to halve that often.
constexpr int MaxResolutions = 6;
int Resolutions(int32_t W, int32_t H) {
    int n = 1;
    while (n < MaxResolutions && (std::min(W, H) >> n) > 0)
        ++n;
    return n;
}

// The picture's samples as components of Prec bits: three RGB components, or one grey component
// (a px1g bit is 0 or 1). Stops early when the abort flag is set.
void Gather(TPxBitmap* Work, opj_image_t* Image, bool Grey, uint32_t Prec, TProgressRec& Progress) {
    const int32_t w = Work->GetWidth(), h = Work->GetHeight();
    const uint32_t maxval = (1u << Prec) - 1;
    auto scale = [maxval](uint32_t V) { return OPJ_INT32((V * maxval) / 255); };
    const bool oneBit = Work->GetPixelFormat() == px1g;
    Progress.Begin(100.0 / double(h));
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(Work->GetScanLine(y));
        const size_t at = size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            if (oneBit) {
                Image->comps[0].data[at + size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                continue;
            }
            const uint8_t* px = row + size_t(x) * 3;
            if (Grey) {
                Image->comps[0].data[at + size_t(x)] = scale((21u * px[2] + 71u * px[1] + 8u * px[0]) / 100);
            } else {
                Image->comps[0].data[at + size_t(x)] = scale(px[2]);
                Image->comps[1].data[at + size_t(x)] = scale(px[1]);
                Image->comps[2].data[at + size_t(x)] = scale(px[0]);
            }
        }
        Progress.Step();
        if (Progress.IsAborting()) return;
    }
}

// The encoder's parameters for the picture.
void EncoderParameters(opj_cparameters_t& P, const TIOParamsVals& Params, bool Grey, int32_t W, int32_t H) {
    opj_set_default_encoder_parameters(&P);
    P.tcp_numlayers = 1;
    P.cp_disto_alloc = 1;
    const double rate = Params.J2000_Rate;
    // A rate below 1 keeps that share of the bytes (the library takes the compression ratio); 1 and
    // more, and a rate that is no positive number, code without loss. The library's sums overflow to
    // "no limit", that is without loss, for huge ratios: beyond MaxRatio nothing but the headers is
    // kept anyway, so smaller rates are taken as its.
    constexpr double MaxRatio = 1e9;
    P.tcp_rates[0] = rate > 0 && rate < 1 ? float(std::min(1.0 / rate, MaxRatio)) : 0.0f;
    P.irreversible = 0;
    P.prog_order = Params.J2000_ScalableBy == ioJ2000_Resolution ? OPJ_RLCP : OPJ_LRCP;
    P.tcp_mct = Grey ? 0 : 1;
    P.numresolution = Resolutions(W, H);
}

} // namespace

void J2KWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    int32_t Form) {
    TPxBitmap copy;
    TPxBitmap* work = Bitmap;
    if (Bitmap->GetPixelFormat() == px1g) {
        Params.BitsPerSample = 1;
        Params.J2000_ColorSpace = ioJ2000_GRAYLEV;
    } else {
        work = Pxcodecio::Rgb24(Bitmap, copy);
    }
    const int32_t w = work->GetWidth(), h = work->GetHeight();
    if (w <= 0 || h <= 0) {
        Progress.SetAborting("JPEG 2000: the picture is empty");
        return;
    }
    if (Params.BitsPerSample < 1 || Params.BitsPerSample > 16) Params.BitsPerSample = 8;
    const auto prec = uint32_t(Params.BitsPerSample);
    const bool grey = Params.J2000_ColorSpace == ioJ2000_GRAYLEV;
    const uint32_t n = grey ? 1 : 3;

    TJ2KContext c;
    c.Stream = Stream;
    c.Start = Stream->GetPosition();
    TOpj o;
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof(parms));
    for (uint32_t i = 0; i < n; ++i) {
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = uint32_t(w);
        parms[i].h = uint32_t(h);
        parms[i].prec = prec;
        parms[i].sgnd = 0;
    }
    o.Image = opj_image_create(n, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (o.Image == nullptr) {
        Progress.SetAborting("JPEG 2000: no memory for the picture");
        return;
    }
    o.Image->x0 = o.Image->y0 = 0;
    o.Image->x1 = uint32_t(w);
    o.Image->y1 = uint32_t(h);
    Gather(work, o.Image, grey, prec, Progress);
    if (Progress.IsAborting()) return;

    opj_cparameters_t p;
    EncoderParameters(p, Params, grey, w, h);
    o.Codec = opj_create_compress(Form == FormJ2K ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (!Bind(o, c, false) || !opj_setup_encoder(o.Codec, &p, o.Image))
        return Fail(Progress, c, "the encoder could not be created");
    const bool written = opj_start_compress(o.Codec, o.Image, o.Stream) && opj_encode(o.Codec, o.Stream) &&
                         opj_end_compress(o.Codec, o.Stream);
    if (c.StreamError) std::rethrow_exception(c.StreamError);
    if (c.ShortWrite) return Progress.SetAborting("JPEG 2000: the file could not be written completely");
    if (!written) Fail(Progress, c, "the picture could not be encoded");
}

TPxCodec CodecJP2() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) { J2KReadStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.Preview); };
    c.Write = [](TPxWriteArgs& A) { J2KWriteStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, FormJP2); };
    c.Try = [](TStream* S) { return J2KTryStreamJP2(S); };
    return c;
}

TPxCodec CodecJ2K() {
    TPxCodec c = CodecJP2();
    c.Write = [](TPxWriteArgs& A) { J2KWriteStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, FormJ2K); };
    c.Try = [](TStream* S) { return J2KTryStreamJ2K(S); };
    return c;
}

} // namespace Pxj2k
