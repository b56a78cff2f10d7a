// The PNG codec over libpng.
//
// libpng reports an error by calling our error handler, which must not return: it jumps back to the
// setjmp of the guarded call that made the library call. The guarded bodies below therefore hold no
// object with a destructor across a library call; buffers and bitmaps live in the callers, and
// exceptions from our own callbacks (the stream) are caught there, kept, and raised again once the
// library has been left.
#include "imaging/io/pxpng.h"

#include "imaging/io/pxcodecio.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_routines.h"
#include "platform/rtl/sysutils.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace Pxpng {

namespace {

// ---------------------------------------------------------------------------------------------------
// Library glue shared by reading and writing

struct TPngContext {
    TStream* Stream = nullptr;
    std::atomic<bool>* Abort = nullptr;
    // An exception raised by the stream inside a callback, raised again after the library call.
    std::exception_ptr StreamError;
    // The library's last error message.
    char Message[200] = {};
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    bool Writing = false;
    // The stream took fewer bytes than it was handed.
    bool ShortWrite = false;
    // Reading: the last row is being read; its data is in and the library only finishes the
    // compressed stream; the bytes read since; the read was stopped there.
    bool InLastRow = false;
    bool Finishing = false;
    size_t TailBytes = 0;
    bool StoppedAtLastRow = false;
};

[[noreturn]] void OnPngError(png_structp Png, png_const_charp Msg) {
    auto* c = static_cast<TPngContext*>(png_get_error_ptr(Png));
    if (c != nullptr) {
        std::strncpy(c->Message, Msg != nullptr ? Msg : "unknown error", sizeof(c->Message) - 1);
        c->Message[sizeof(c->Message) - 1] = 0;
    }
    png_longjmp(Png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The largest block libpng may take while reading: a row of the widest picture accepted (8 bytes a
// pixel) or the largest chunk kept, with room to spare. libpng takes the length that an uncompressed
// text chunk declares before reading it, whatever the chunk size limit says, so a few bytes of input
// could ask for gigabytes; such a request fails instead, and libpng treats it as a chunk it has no
// memory for.
constexpr png_alloc_size_t MaxReadBlock =
    std::max<png_alloc_size_t>(png_alloc_size_t(MaxSide) * 8, MaxChunkBytes) + (png_alloc_size_t(1) << 20);

png_voidp OnPngReadMalloc(png_structp, png_alloc_size_t Size) {
    return Size > MaxReadBlock ? nullptr : std::malloc(Size);
}

void OnPngFree(png_structp, png_voidp Block) {
    std::free(Block);
}

// Moves Count bytes through the stream in pieces its Read or Write takes (Move returns how many went);
// returns how many went in all. Exceptions are kept in the context.
template <typename TMove> size_t StreamTransfer(TPngContext* C, size_t Count, TMove&& Move) noexcept {
    size_t done = 0;
    try {
        while (done < Count) {
            const int32_t n = Move(done, int32_t(std::min<size_t>(Count - done, 1u << 30)));
            if (n <= 0) break;
            done += size_t(n);
        }
    } catch (...) {
        C->StreamError = std::current_exception();
    }
    return done;
}

size_t StreamRead(TPngContext* C, uint8_t* Data, size_t Count) noexcept {
    return StreamTransfer(C, Count, [&](size_t At, int32_t N) { return C->Stream->Read(Data + At, N); });
}

size_t StreamWrite(TPngContext* C, const uint8_t* Data, size_t Count) noexcept {
    return StreamTransfer(C, Count, [&](size_t At, int32_t N) { return C->Stream->Write(Data + At, N); });
}

// Once every row is in, libpng still inflates what is left of the compressed data to throw it away:
// a valid file has a few bytes left, a hostile one can hold gigabytes there (1032 : 1). Beyond this
// many bytes the rest is left unread.
constexpr size_t MaxTailBytes = 16384;

void OnPngRead(png_structp Png, png_bytep Data, size_t Count) {
    auto* c = static_cast<TPngContext*>(png_get_io_ptr(Png));
    if (c->Finishing) {
        c->TailBytes += Count;
        if (c->TailBytes > MaxTailBytes) {
            c->StoppedAtLastRow = true;
            png_error(Png, "surplus image data");
        }
    }
    // A short read would leave the library's buffer partly unset: the file ends too early.
    if (StreamRead(c, Data, Count) != Count)
        png_error(Png, c->StreamError ? "the stream could not be read" : "unexpected end of the file");
}

void OnPngWrite(png_structp Png, png_bytep Data, size_t Count) {
    auto* c = static_cast<TPngContext*>(png_get_io_ptr(Png));
    if (StreamWrite(c, Data, Count) != Count) {
        if (c->StreamError) png_error(Png, "the stream could not be written");
        // The stream is full: the rows stop after this one and no IEND follows.
        c->ShortWrite = true;
        c->Abort->store(true);
    }
}

void OnPngFlush(png_structp) {}

// Runs Body inside the library's error frame; false when the library raised an error.
template <typename TArg> bool Guarded(png_structp Png, void (*Body)(TArg*), TArg* Arg) {
    if (setjmp(png_jmpbuf(Png))) return false;
    Body(Arg);
    return true;
}

// Frees the library structures on every way out.
struct TPngStructs {
    TPngContext& C;
    ~TPngStructs() {
        if (C.Png == nullptr) return;
        if (C.Writing)
            png_destroy_write_struct(&C.Png, C.Info != nullptr ? &C.Info : nullptr);
        else
            png_destroy_read_struct(&C.Png, C.Info != nullptr ? &C.Info : nullptr, nullptr);
    }
};

int32_t PpmToDpi(uint32_t Ppm) {
    return int32_t(System::Round(double(Ppm) / 100.0 * 2.54));
}

// ---------------------------------------------------------------------------------------------------
// Reading

// How the rows of a file land in the bitmap.
enum TRowLayout : uint8_t {
    rlBits,        // packed 1-bit rows as they come (black-and-white)
    rlBitsInverse, // packed 1-bit rows with every bit flipped (a white-then-black palette)
    rlRGB,         // 3 bytes per pixel, blue, green, red
    rlRGBA         // 4 bytes per pixel through the staging row: colour to the bitmap, alpha to the mask
};

struct TReadState {
    TPngContext C;
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int Depth = 0;
    int ColorType = 0;
    int Interlace = 0;
    int Passes = 1;
    int Channels = 0;
    bool HasTRNS = false;
    TRowLayout Layout = rlRGB;
    bool UseBackground = false;
    TRGB Background;
    // Set while rows are read.
    TPxBitmap* Bitmap = nullptr;
    TPxMask* Mask = nullptr;
    uint8_t* Staging = nullptr;
    TProgressRec* Progress = nullptr;
};

void ReadHeader(TReadState* S) {
    png_structp png = S->C.Png;
    png_infop info = S->C.Info;
    png_read_info(png, info);
    png_get_IHDR(png, info, &S->Width, &S->Height, &S->Depth, &S->ColorType, &S->Interlace, nullptr, nullptr);
    S->HasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

// Called by libpng for each row once its data is inflated, before the row reaches our buffer.
void OnRowInflated(png_structp Png, png_row_infop, png_bytep) {
    auto* c = static_cast<TPngContext*>(png_get_io_ptr(Png));
    if (c->InLastRow) c->Finishing = true;
}

// Asks for the transformations that bring every colour type to the row layout chosen.
void ReadTransforms(TReadState* S) {
    png_structp png = S->C.Png;
    const int ct = S->ColorType;
    if (S->Layout != rlBits && S->Layout != rlBitsInverse) {
        // Palettes to colours, grey below 8 bits to 8 bits, tRNS of those to alpha.
        if (ct == PNG_COLOR_TYPE_PALETTE || (ct == PNG_COLOR_TYPE_GRAY && S->Depth < 8)) png_set_expand(png);
        if (S->Depth == 16) png_set_strip_16(png);
        if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    png_set_read_user_transform_fn(png, OnRowInflated);
    S->Passes = png_set_interlace_handling(png);
    png_read_update_info(png, S->C.Info);
    S->Channels = png_get_channels(png, S->C.Info);
}

// Mixes a colour over the background by its alpha.
inline uint8_t Over(uint8_t Colour, uint8_t Background, uint8_t Alpha) {
    return uint8_t((Colour * Alpha + Background * (255 - Alpha) + 127) / 255);
}

// The buffer libpng writes row Y of a pass into. A pass replaces only the pixels it carries, so the
// buffer starts from what the row holds.
uint8_t* BeginRow(TReadState* S, int Pass, int32_t Y) {
    auto* row = static_cast<uint8_t*>(S->Bitmap->GetScanLine(Y));
    const int32_t w = int32_t(S->Width);
    if (S->Layout == rlRGBA) {
        uint8_t* st = S->Staging;
        const uint8_t* m = S->Mask != nullptr ? S->Mask->GetScanLine(Y) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            st[4 * x] = row[3 * x];
            st[4 * x + 1] = row[3 * x + 1];
            st[4 * x + 2] = row[3 * x + 2];
            st[4 * x + 3] = m != nullptr ? m[x] : 255;
        }
        return st;
    }
    if (S->Layout == rlBitsInverse && Pass > 0)
        for (int32_t i = 0; i < (w + 7) / 8; ++i)
            row[i] = uint8_t(~row[i]);
    return row;
}

// Moves row Y from the buffer libpng wrote into to the bitmap (and the mask).
void EndRow(TReadState* S, int32_t Y) {
    auto* row = static_cast<uint8_t*>(S->Bitmap->GetScanLine(Y));
    const int32_t w = int32_t(S->Width);
    if (S->Layout == rlRGBA) {
        const uint8_t* st = S->Staging;
        uint8_t* m = S->Mask != nullptr ? S->Mask->GetScanLine(Y) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            row[3 * x] = st[4 * x];
            row[3 * x + 1] = st[4 * x + 1];
            row[3 * x + 2] = st[4 * x + 2];
            if (m != nullptr) m[x] = st[4 * x + 3];
        }
    } else if (S->Layout == rlBitsInverse) {
        for (int32_t i = 0; i < (w + 7) / 8; ++i)
            row[i] = uint8_t(~row[i]);
    }
}

void ReadRows(TReadState* S) {
    png_structp png = S->C.Png;
    TProgressRec& pr = *S->Progress;
    const int32_t h = int32_t(S->Height);
    for (int pass = 0; pass < S->Passes; ++pass) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* buf = BeginRow(S, pass, y);
            if (pass == S->Passes - 1 && y == h - 1) {
                // libpng finishes the compressed data in this call, after the row's own data; in the
                // last interlace pass an even row carries none.
                S->C.InLastRow = true;
                if (S->Interlace != PNG_INTERLACE_NONE && y % 2 == 0) S->C.Finishing = true;
            }
            png_read_row(png, buf, nullptr);
            EndRow(S, y);
            pr.Step();
            if (pr.IsAborting()) return;
        }
    }
}

// Blends the image over the background once every pass has been read.
void Composite(TReadState* S) {
    const TRGB bg = S->Background;
    for (int32_t y = 0; y < int32_t(S->Height); ++y) {
        auto* row = static_cast<uint8_t*>(S->Bitmap->GetScanLine(y));
        const uint8_t* m = S->Mask->GetScanLine(y);
        for (int32_t x = 0; x < int32_t(S->Width); ++x) {
            row[3 * x] = Over(row[3 * x], bg.b, m[x]);
            row[3 * x + 1] = Over(row[3 * x + 1], bg.g, m[x]);
            row[3 * x + 2] = Over(row[3 * x + 2], bg.r, m[x]);
        }
    }
}

void ReadEnd(TReadState* S) {
    png_read_end(S->C.Png, nullptr);
}

// The parameters of the file, read from the structures once the header is in.
void TakeParams(TReadState& S, TIOParamsVals& Params) {
    png_structp png = S.C.Png;
    png_infop info = S.C.Info;
    Params.Width = int32_t(S.Width);
    Params.Height = int32_t(S.Height);
    Params.BitsPerSample = S.Depth;
    switch (S.ColorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        Params.SamplesPerPixel = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
        Params.SamplesPerPixel = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        Params.SamplesPerPixel = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        Params.SamplesPerPixel = 4;
        break;
    default:
        break;
    }
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &px, &py, &unit) == 0 || unit != PNG_RESOLUTION_METER) px = py = 0;
    Params.DpiX = PpmToDpi(px);
    Params.DpiY = PpmToDpi(py);
    if (Params.DpiX == 0) Params.DpiX = Pximageio::gSystemDPIX;
    if (Params.DpiY == 0) Params.DpiY = Pximageio::gSystemDPIY;
    Params.ColorMap.clear();
    png_colorp pal = nullptr;
    int n = 0;
    if (S.ColorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &pal, &n) != 0)
        for (int i = 0; i < n; ++i)
            Params.ColorMap.push_back(TRGB{pal[i].blue, pal[i].green, pal[i].red});
    Params.PNG_Interlaced = S.Interlace != PNG_INTERLACE_NONE;
}

// The background the file asks for (bKGD) as 8-bit colour; false without one.
bool FileBackground(TReadState& S, TRGB& Out) {
    png_color_16p bk = nullptr;
    if (png_get_bKGD(S.C.Png, S.C.Info, &bk) == 0 || bk == nullptr) return false;
    if (S.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp pal = nullptr;
        int n = 0;
        if (png_get_PLTE(S.C.Png, S.C.Info, &pal, &n) == 0 || bk->index >= n) return false;
        Out = TRGB{pal[bk->index].blue, pal[bk->index].green, pal[bk->index].red};
        return true;
    }
    // To 8 bits: the high byte of 16-bit values, low depths of grey stretched to 0..255.
    auto to8 = [&](uint16_t v) -> uint8_t {
        if (S.Depth == 16) return uint8_t(v >> 8);
        if (S.Depth < 8)
            return uint8_t(std::min<uint32_t>(v, (1u << S.Depth) - 1) * 255u / ((1u << S.Depth) - 1));
        return uint8_t(v);
    };
    if (S.ColorType == PNG_COLOR_TYPE_GRAY || S.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        const uint8_t g = to8(bk->gray);
        Out = TRGB{g, g, g};
    } else {
        Out = TRGB{to8(bk->blue), to8(bk->green), to8(bk->red)};
    }
    return true;
}

// A 1-bit palette of black and white keeps its packed rows; any other palette becomes colour.
TRowLayout ChooseLayout(TReadState& S) {
    if (S.Depth == 1 && S.ColorType == PNG_COLOR_TYPE_GRAY) return rlBits;
    if (S.Depth == 1 && S.ColorType == PNG_COLOR_TYPE_PALETTE && !S.HasTRNS) {
        png_colorp pal = nullptr;
        int n = 0;
        if (png_get_PLTE(S.C.Png, S.C.Info, &pal, &n) != 0 && n == 2) {
            auto is = [&](int i, uint8_t v) {
                return pal[i].red == v && pal[i].green == v && pal[i].blue == v;
            };
            if (is(0, 0) && is(1, 255)) return rlBits;
            if (is(0, 255) && is(1, 0)) return rlBitsInverse;
        }
    }
    return rlRGB; // refined to rlRGBA once the channel count is known
}

// What deflate can make of Bytes of compressed data at most (about 1032 : 1), with room for the
// headers of a small stream.
constexpr uint64_t DeflateMaxRatio = 1032;
constexpr uint64_t DeflateSlack = 1024;

uint64_t InflatedBound(uint64_t Bytes) {
    return Bytes * DeflateMaxRatio + DeflateSlack;
}

// The fewest inflated bytes the picture's rows take: the packed pixels, plus a filter byte a row
// when it is not interlaced (interlaced passes have more rows, never fewer bytes).
uint64_t RawBytes(const TReadState& S) {
    int samples = 1;
    if (S.ColorType == PNG_COLOR_TYPE_RGB) samples = 3;
    if (S.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) samples = 2;
    if (S.ColorType == PNG_COLOR_TYPE_RGB_ALPHA) samples = 4;
    const uint64_t bits = uint64_t(samples) * uint64_t(S.Depth);
    if (S.Interlace != PNG_INTERLACE_NONE) return uint64_t(S.Width) * S.Height * bits / 8;
    return uint64_t(S.Height) * ((uint64_t(S.Width) * bits + 7) / 8 + 1);
}

// False when the rows the header declares cannot come out of the compressed data the stream still
// holds: such a file is refused before anything is allocated for it. A stream that cannot tell its
// size (a pipe) is left to the library's own end-of-data checks.
bool StreamCanHold(const TReadState& S, TStream* Stream) {
    const int64_t size = Stream->GetSize(), at = Stream->GetPosition();
    if (size <= 0 || at < 0 || size <= at) return true;
    return RawBytes(S) <= InflatedBound(uint64_t(size - at));
}

// The library's failure as the abort flag and its reason.
void Fail(TProgressRec& Progress, const TPngContext& C) {
    Progress.SetAborting(AnsiString("PNG: ") + (C.Message[0] != 0 ? C.Message : "the file is not valid"));
}

} // namespace

void ReadPNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool ParamsOnly, std::unique_ptr<TPxMask>& AlphaMask, bool UseBackground) {
    TReadState s;
    s.C.Stream = Stream;
    s.C.Abort = Progress.Aborting;
    s.Progress = &Progress;
    s.UseBackground = UseBackground;
    TPngStructs structs{s.C};
    s.C.Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s.C, OnPngError, OnPngWarning, nullptr,
                                       OnPngReadMalloc, OnPngFree);
    if (s.C.Png == nullptr) {
        Progress.SetAborting("PNG: the decoder could not be created");
        return;
    }
    s.C.Info = png_create_info_struct(s.C.Png);
    if (s.C.Info == nullptr) {
        Progress.SetAborting("PNG: the decoder could not be created");
        return;
    }
    png_set_read_fn(s.C.Png, &s.C, OnPngRead);
    png_set_user_limits(s.C.Png, MaxSide, MaxSide);
    png_set_chunk_malloc_max(s.C.Png, MaxChunkBytes);

    auto failed = [&] {
        if (s.C.StreamError) std::rethrow_exception(s.C.StreamError);
        Fail(Progress, s.C);
    };
    if (!Guarded(s.C.Png, ReadHeader, &s)) return failed();
    if (uint64_t(s.Width) * s.Height > MaxPixels) {
        Progress.SetAborting("PNG: the image is too large");
        return;
    }
    TakeParams(s, Params);

    TRGB fileBackground;
    const bool hasFileBackground = FileBackground(s, fileBackground);
    if (UseBackground) {
        if (hasFileBackground) Params.PNG_Background = fileBackground;
        s.Background = Params.PNG_Background;
    }
    if (ParamsOnly) return;
    if (!StreamCanHold(s, Stream)) {
        Progress.SetAborting("PNG: the image is larger than the file's data can hold");
        return;
    }
    if (!UseBackground && !AlphaMask) AlphaMask = std::make_unique<TPxMask>();
    TPxMask* mask = UseBackground ? nullptr : AlphaMask.get();
    if (mask != nullptr) {
        mask->AllocateBits(int32_t(s.Width), int32_t(s.Height), 8);
        mask->Fill(255);
    }

    s.Layout = ChooseLayout(s);
    if (!Guarded(s.C.Png, ReadTransforms, &s)) return failed();
    const bool oneBit = s.Layout == rlBits || s.Layout == rlBitsInverse;
    if (!oneBit && s.Channels == 4) s.Layout = rlRGBA;
    if (!oneBit && s.Channels != 3 && s.Channels != 4) {
        Progress.SetAborting("PNG: unsupported pixel layout");
        return;
    }
    Bitmap->Allocate(int32_t(s.Width), int32_t(s.Height), oneBit ? px1g : px24RGB);
    if (oneBit) {
        // The packed rows as they are: a clear bit black, a set bit white.
        Bitmap->SetPalette(0, TRGB{0, 0, 0});
        Bitmap->SetPalette(1, TRGB{255, 255, 255});
    }
    // A blend needs the alpha of every pixel: it is read into a mask of its own first.
    std::unique_ptr<TPxMask> blendMask;
    std::vector<uint8_t> staging;
    if (s.Layout == rlRGBA) {
        staging.resize(size_t(s.Width) * 4);
        s.Staging = staging.data();
        if (UseBackground) {
            blendMask = std::make_unique<TPxMask>();
            blendMask->AllocateBits(int32_t(s.Width), int32_t(s.Height), 8);
            blendMask->Fill(255);
            s.Mask = blendMask.get();
        } else {
            s.Mask = mask;
            mask->Full = false;
        }
    }
    s.Bitmap = Bitmap;
    Progress.Begin(100.0 / (double(s.Passes) * std::max<png_uint_32>(1, s.Height)));
    if (!Guarded(s.C.Png, ReadRows, &s)) {
        if (!s.C.StoppedAtLastRow) return failed();
        // Every row is in; the library was stopped while it inflated surplus data to throw it away.
        EndRow(&s, int32_t(s.Height) - 1);
        Progress.Step();
    }
    if (Progress.IsAborting()) return;
    if (blendMask) Composite(&s);
    if (!s.C.StoppedAtLastRow && !Guarded(s.C.Png, ReadEnd, &s)) return failed();
}

bool IsPNGStream(TStream* Stream) {
    uint8_t sig[8] = {};
    const int32_t got = Stream->Read(sig, 8);
    Stream->Seek(int64_t(-got), soCurrent);
    return got >= 4 && png_sig_cmp(sig, 0, 4) == 0;
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// A palette for the picture and each pixel's index in it.
struct TPalette {
    std::vector<TRGB> Colors = std::vector<TRGB>(256);
    std::unique_ptr<TPxQuantizer> Quantizer;
    TPalette(TPxBitmap& Bitmap, int32_t NCol)
        : Quantizer(std::make_unique<TPxQuantizer>(&Bitmap, Colors.data(), NCol)) {}
    bool Grey() const { return Quantizer->GetGrey(); }
    int32_t Index(const TRGB& C) const { return Quantizer->GetRGBIndex(C); }
};

// The colours of a 1-bit picture when its map (the palette it was read with) is not black and white,
// in the order of the bits; none otherwise. A px1g bitmap (black and white bits) takes the map's two
// colours; another bitmap takes the map when each of its colours is one of the map's (at most two).
// Without such a map a 1-bit picture is written in black and white.
std::vector<TRGB> OneBitColours(TPxBitmap& Src, const std::vector<TRGB>& Map) {
    const TRGB black{0, 0, 0}, white{255, 255, 255};
    if (Map.empty() || Map.size() > 2) return {};
    if (std::all_of(Map.begin(), Map.end(), [&](const TRGB& c) { return c == black || c == white; }))
        return {};
    if (Src.GetPixelFormat() == px1g) return Map.size() == 2 ? Map : std::vector<TRGB>{};
    for (int32_t y = 0; y < Src.GetHeight(); ++y)
        for (int32_t x = 0; x < Src.GetWidth(); ++x)
            if (std::find(Map.begin(), Map.end(), Src.GetPixels(x, y)) == Map.end()) return {};
    return Map;
}

// A 1-bit copy of a picture whose bits index Colours.
std::unique_ptr<TPxBitmap> ToOneBitIndexes(TPxBitmap& Src, const std::vector<TRGB>& Colours) {
    auto dst = std::make_unique<TPxBitmap>();
    dst->Allocate(Src.GetWidth(), Src.GetHeight(), px1g);
    for (int32_t y = 0; y < Src.GetHeight(); ++y) {
        auto* out = static_cast<uint8_t*>(dst->GetScanLine(y));
        for (int32_t x = 0; x < Src.GetWidth(); ++x)
            Pximageproc::_SetPixelbw(out, x, Src.GetPixels(x, y) == Colours[0] ? 0 : 1);
    }
    return dst;
}

// True when the mask has values between transparent and opaque, which a palette with one
// transparent entry cannot keep.
bool HasPartialAlpha(TPxMask& Mask) {
    for (int32_t y = 0; y < Mask.GetHeight(); ++y) {
        const uint8_t* m = Mask.GetScanLine(y);
        for (int32_t x = 0; x < Mask.GetWidth(); ++x)
            if (m[x] != 0 && m[x] != 255) return true;
    }
    return false;
}

// Whether every grey level of a grey picture is one of the Levels levels spread evenly over 0 .. 255.
bool GreyLevelsOnSteps(TPxBitmap& Grey, int32_t Levels) {
    const int32_t step = 255 / (Levels - 1);
    for (int32_t y = 0; y < Grey.GetHeight(); ++y) {
        const auto* px = static_cast<const TRGB*>(Grey.GetScanLine(y));
        for (int32_t x = 0; x < Grey.GetWidth(); ++x)
            if (px[x].r % step != 0) return false;
    }
    return true;
}

// The number of grey levels a grey picture uses.
int32_t GreyLevelCount(TPxBitmap& Grey) {
    std::array<bool, 256> used{};
    for (int32_t y = 0; y < Grey.GetHeight(); ++y) {
        const auto* px = static_cast<const TRGB*>(Grey.GetScanLine(y));
        for (int32_t x = 0; x < Grey.GetWidth(); ++x)
            used[px[x].r] = true;
    }
    return int32_t(std::count(used.begin(), used.end(), true));
}

enum TWriteKind : uint8_t { wkGrey1, wkPalette1, wkGrey, wkPalette, wkRGB, wkRGBA };

struct TWriteState {
    TPngContext C;
    TIOParamsVals* Params = nullptr;
    TProgressRec* Progress = nullptr;
    TPxBitmap* Work = nullptr;
    TPxMask* Mask = nullptr;
    const TPalette* Palette = nullptr;
    TWriteKind Kind = wkRGB;
    bool Transparent = false;
    int Depth = 8;
    int ColorType = PNG_COLOR_TYPE_RGB;
    int Interlace = PNG_INTERLACE_NONE;
    int Passes = 1;
    // PLTE (red, green, blue order) and bKGD.
    png_color PLTE[256] = {};
    int PLTECount = 0;
    png_color_16 Back = {};
    uint8_t* RowBuf = nullptr;
};

void WriteHeader(TWriteState* S) {
    png_structp png = S->C.Png;
    png_infop info = S->C.Info;
    TIOParamsVals& p = *S->Params;
    png_set_IHDR(png, info, png_uint_32(S->Work->GetWidth()), png_uint_32(S->Work->GetHeight()), S->Depth,
                 S->ColorType, S->Interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (S->PLTECount > 0) png_set_PLTE(png, info, S->PLTE, S->PLTECount);
    if (S->Transparent && S->Kind == wkPalette) {
        png_byte alpha = 0;
        png_set_tRNS(png, info, &alpha, 1, nullptr);
    }
    png_set_bKGD(png, info, &S->Back);
    // A resolution only when the image has one.
    if (p.DpiX > 0 && p.DpiY > 0)
        png_set_pHYs(png, info, png_uint_32(System::Round(p.DpiX * 100 / 2.54)),
                     png_uint_32(System::Round(p.DpiY * 100 / 2.54)), PNG_RESOLUTION_METER);
    int filter = PNG_FILTER_NONE;
    if (p.PNG_Filter == ioPNG_FILTER_SUB) filter = PNG_FILTER_SUB;
    if (p.PNG_Filter == ioPNG_FILTER_PAETH) filter = PNG_FILTER_PAETH;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_set_compression_level(png, p.PNG_Compression);
    if (S->Kind == wkRGB || S->Kind == wkRGBA) png_set_bgr(png);
    png_write_info(png, info);
    S->Passes = png_set_interlace_handling(png);
}

// The bytes of one row for the library.
const uint8_t* BuildRow(TWriteState* S, int32_t Y) {
    TPxBitmap* b = S->Work;
    const int32_t w = b->GetWidth();
    auto* src = static_cast<const uint8_t*>(b->GetScanLine(Y));
    if (S->Kind == wkGrey1 || S->Kind == wkPalette1 || S->Kind == wkRGB) return src;
    uint8_t* out = S->RowBuf;
    const auto* px = reinterpret_cast<const TRGB*>(src);
    const uint8_t* m = S->Mask != nullptr ? S->Mask->GetScanLine(Y) : nullptr;
    switch (S->Kind) {
    case wkRGBA:
        for (int32_t x = 0; x < w; ++x) {
            out[4 * x] = px[x].b;
            out[4 * x + 1] = px[x].g;
            out[4 * x + 2] = px[x].r;
            out[4 * x + 3] = m[x];
        }
        break;
    case wkGrey:
    case wkPalette: {
        // Indexes (or grey levels) packed at the depth, most significant first; 16-bit grey spans
        // the whole range (level x 257), big-endian.
        const int d = S->Depth;
        if (d == 16) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t v = S->Palette->Index(px[x]);
                out[2 * x] = uint8_t(v);
                out[2 * x + 1] = uint8_t(v);
            }
            break;
        }
        if (d < 8) std::memset(out, 0, size_t((int64_t(w) * d + 7) / 8));
        for (int32_t x = 0; x < w; ++x) {
            int32_t v;
            if (S->Transparent)
                v = m[x] == 255 ? S->Palette->Index(px[x]) + 1 : 0;
            else
                v = S->Palette->Index(px[x]);
            // A grey level to the nearest of the depth's levels.
            if (S->Kind == wkGrey && d < 8) v = (v * ((1 << d) - 1) + 127) / 255;
            if (d == 8) {
                out[x] = uint8_t(v);
            } else {
                const int64_t bit = int64_t(x) * d;
                out[bit >> 3] = uint8_t(out[bit >> 3] | ((v & ((1 << d) - 1)) << (8 - d - (bit & 7))));
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

void WriteRows(TWriteState* S) {
    png_structp png = S->C.Png;
    TProgressRec& pr = *S->Progress;
    for (int pass = 0; pass < S->Passes; ++pass) {
        for (int32_t y = 0; y < S->Work->GetHeight(); ++y) {
            png_write_row(png, BuildRow(S, y));
            pr.Step();
            if (pr.IsAborting()) return;
        }
    }
}

void WriteEnd(TWriteState* S) {
    png_write_end(S->C.Png, nullptr);
}

} // namespace

void WritePNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TPxMask* AlphaMask) {
    TWriteState s;
    s.C.Stream = Stream;
    s.C.Abort = Progress.Aborting;
    s.C.Writing = true;
    s.Params = &Params;
    s.Progress = &Progress;
    // A record without a flag still learns of a full stream.
    std::atomic<bool> localAbort{false};
    if (s.C.Abort == nullptr) s.C.Abort = &localAbort;

    // The bitmap as it is written: 1-bit or 24-bit, a converted copy when it is neither.
    std::unique_ptr<TPxBitmap> copy;
    TPxBitmap* work = Bitmap;
    std::vector<TRGB> oneBitColours;
    if (Params.BitsPerSample == 1) {
        oneBitColours = OneBitColours(*Bitmap, Params.ColorMap);
        if (!oneBitColours.empty() && Bitmap->GetPixelFormat() != px1g) {
            copy = ToOneBitIndexes(*Bitmap, oneBitColours);
            work = copy.get();
        } else if (Bitmap->GetPixelFormat() != px1g) {
            copy = Pxcodecio::ToOneBit(*Bitmap);
            work = copy.get();
        }
    } else {
        copy = std::make_unique<TPxBitmap>();
        work = Pxcodecio::Rgb24(Bitmap, *copy);
    }
    s.Work = work;
    const int32_t w = work->GetWidth();
    s.Interlace = Params.PNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    s.Transparent = AlphaMask != nullptr && !AlphaMask->Full && AlphaMask->GetWidth() == w &&
                    AlphaMask->GetHeight() == work->GetHeight() && AlphaMask->GetBitsPerPixel() == 8;
    const TRGB bk = Params.PNG_Background;
    std::unique_ptr<TPalette> palette;
    // A palette keeps one transparent entry: a mask with partial values is written as RGBA instead.
    const bool partialAlpha = s.Transparent && Params.SamplesPerPixel == 1 && HasPartialAlpha(*AlphaMask);
    if (work->GetPixelFormat() == px1g && !oneBitColours.empty()) {
        // A 1-bit picture of two colours other than black and white: a 1-bit palette of them.
        s.Kind = wkPalette1;
        s.Depth = 1;
        s.ColorType = PNG_COLOR_TYPE_PALETTE;
        s.Transparent = false;
        s.PLTECount = int(oneBitColours.size());
        for (int i = 0; i < s.PLTECount; ++i)
            s.PLTE[i] =
                png_color{oneBitColours[size_t(i)].r, oneBitColours[size_t(i)].g, oneBitColours[size_t(i)].b};
        const auto at = std::find(oneBitColours.begin(), oneBitColours.end(), bk);
        s.Back.index = png_byte(at != oneBitColours.end() ? at - oneBitColours.begin() : 0);
    } else if (work->GetPixelFormat() == px1g) {
        // Other 1-bit images are written as black-and-white grey, whatever the samples say.
        s.Kind = wkGrey1;
        s.Depth = 1;
        s.ColorType = PNG_COLOR_TYPE_GRAY;
        s.Transparent = false;
    } else if (Params.SamplesPerPixel == 1 && !partialAlpha) {
        const int bits = std::clamp(Params.BitsPerSample, 0, 8);
        s.Kind = wkPalette;
        s.ColorType = PNG_COLOR_TYPE_PALETTE;
        if (s.Transparent) {
            // Entry 0 is the transparent background, the image's colours follow.
            s.Depth = 8;
            const int32_t n = 1 << bits;
            palette = std::make_unique<TPalette>(*work, std::min(n, 255));
            s.PLTECount = std::min(n + 1, 256);
            s.PLTE[0] = png_color{bk.r, bk.g, bk.b};
            for (int i = 1; i < s.PLTECount; ++i) {
                const TRGB c = palette->Colors[size_t(i - 1)];
                s.PLTE[i] = png_color{c.r, c.g, c.b};
            }
            s.Back.index = 0;
        } else {
            s.Depth = Params.BitsPerSample;
            // A grey image is written as grey levels at the depth; any other gets a palette that fits
            // the depth: 2^depth entries up to 256.
            const int32_t n = std::min(1 << bits, 256);
            palette = std::make_unique<TPalette>(*work, 256);
            // Grey levels at 2 or 4 bits lie 85 or 17 apart: a picture of no more levels than the
            // depth holds, some of them between those steps, keeps them in a palette instead.
            if (palette->Grey() && n < 256 && !GreyLevelsOnSteps(*work, n) && GreyLevelCount(*work) <= n)
                palette = std::make_unique<TPalette>(*work, n);
            else if (!palette->Grey() && n < 256)
                palette = std::make_unique<TPalette>(*work, n);
            if (palette->Grey()) {
                s.Kind = wkGrey;
                s.ColorType = PNG_COLOR_TYPE_GRAY;
                s.Back.gray = 0;
            } else {
                s.PLTECount = n;
                for (int i = 0; i < n; ++i) {
                    const TRGB c = palette->Colors[size_t(i)];
                    s.PLTE[i] = png_color{c.r, c.g, c.b};
                }
                s.Back.index = png_byte(palette->Index(bk));
            }
        }
        s.Palette = palette.get();
    } else {
        s.Kind = s.Transparent ? wkRGBA : wkRGB;
        s.Depth = 8;
        s.ColorType = s.Transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        s.Back.red = bk.r;
        s.Back.green = bk.g;
        s.Back.blue = bk.b;
    }
    if (s.Transparent) s.Mask = AlphaMask;
    std::vector<uint8_t> rowBuf;
    if (s.Kind == wkRGBA)
        rowBuf.resize(size_t(w) * 4);
    else if (s.Kind == wkGrey || s.Kind == wkPalette)
        rowBuf.resize(size_t(w) * size_t(std::max(1, std::clamp(s.Depth, 1, 16) / 8)) + 1);
    s.RowBuf = rowBuf.data();

    TPngStructs structs{s.C};
    s.C.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.C, OnPngError, OnPngWarning);
    if (s.C.Png == nullptr) throw EInvalidGraphic("Error on creating PNG");
    s.C.Info = png_create_info_struct(s.C.Png);
    if (s.C.Info == nullptr) throw EInvalidGraphic("Error on creating PNG");
    png_set_write_fn(s.C.Png, &s.C, OnPngWrite, OnPngFlush);

    auto failed = [&] {
        if (s.C.StreamError) std::rethrow_exception(s.C.StreamError);
        throw EInvalidGraphic("Error on creating PNG");
    };
    if (!Guarded(s.C.Png, WriteHeader, &s)) failed();
    Progress.Begin(100.0 / (double(s.Passes) * std::max<int32_t>(1, work->GetHeight())));
    // A full stream is a failure with its reason; a stop asked for by the caller is not.
    auto stopped = [&] {
        if (s.C.ShortWrite) Progress.SetAborting("PNG: the file could not be written completely");
        return s.C.Abort->load();
    };
    if (!Guarded(s.C.Png, WriteRows, &s)) failed();
    if (stopped()) return;
    if (!Guarded(s.C.Png, WriteEnd, &s)) failed();
    stopped();
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        ReadPNGStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.Preview, A.AlphaMask, A.UseBackground);
        if (A.NoMask) A.AlphaMask.reset();
    };
    c.Write = [](TPxWriteArgs& A) {
        WritePNGStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.AlphaMask);
    };
    c.Try = [](TStream* S) { return IsPNGStream(S); };
    return c;
}

} // namespace Pxpng
