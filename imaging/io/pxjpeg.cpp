// The JPEG codec over libjpeg (API 62).
//
// The library's errors jump back to the guarded call that made the library call (see pxjpeg_lib.h):
// the guarded bodies below hold no object with a destructor across a library call; buffers, bitmaps
// and the library structures live in the callers, and exceptions from our own callbacks (the stream)
// are caught there, kept, and raised again once the library has been left.
//
// The library hands 24-bit rows over in blue, green, red order (JCS_EXT_BGR), the order of px24RGB rows,
// so colour-converted rows go straight between the library and the bitmap; only CMYK and grey-only
// output go through a conversion row.
#include "imaging/io/pxjpeg.h"

#include "imaging/io/pxcodecio.h"
#include "imaging/io/pxjpeg_lib.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pxjpeg {

using namespace Lib;

namespace {

// The library's markers the codec deals with.
constexpr int MarkerAPP0 = JPEG_APP0;
constexpr int MarkerAPP1 = JPEG_APP0 + 1;
constexpr int MarkerAPP13 = JPEG_APP0 + 13;
constexpr int MarkerAPP14 = JPEG_APP0 + 14;
constexpr int MarkerCOM = JPEG_COM;
constexpr uint8_t MarkerSOI = 0xD8;
constexpr uint8_t MarkerRST0 = JPEG_RST0;

// The library's message codes that its own releases share; later codes came with later releases.
constexpr int32_t LastClassicCode = 123;
constexpr int32_t NoticeCode = 73;
constexpr int32_t VersionCode = 74;

// A message template with every printf conversion (flags, width, precision and length included)
// written as "?"; a template made of conversions only reads "?".
std::string WithoutValues(const char* Template) {
    std::string r;
    for (const char* p = Template; *p != 0; ++p) {
        if (*p != '%') {
            r += *p;
            continue;
        }
        if (p[1] == '%') {
            r += '%';
            ++p;
            continue;
        }
        ++p;
        while (*p != 0 && std::strchr("-+ #0123456789.lhLqjzt", *p) != nullptr)
            ++p;
        r += '?';
        if (*p == 0) break;
    }
    if (!r.empty() && r.find_first_not_of(" ?") == std::string::npos) return "?";
    return r;
}

// The text of a message code; Err gives the values of a later code (see MessageText).
AnsiString TextOf(const jpeg_error_mgr& Err, int32_t Code) {
    if (Code < 0 || Code > Err.last_jpeg_message || Err.jpeg_message_table == nullptr) return {};
    if (Code == NoticeCode || Code == VersionCode) return {};
    const char* t = Err.jpeg_message_table[Code];
    if (t == nullptr) return {};
    if (Code <= LastClassicCode) return WithoutValues(t);
    // format_message reads only the error manager of the structure it is handed.
    jpeg_error_mgr copy = Err;
    copy.msg_code = Code;
    jpeg_common_struct owner{};
    owner.err = &copy;
    char buf[JMSG_LENGTH_MAX] = {};
    copy.format_message(&owner, buf);
    return buf;
}

} // namespace

namespace Lib {

// ---------------------------------------------------------------------------------------------------
// The error manager

[[noreturn]] void OnErrorExit(j_common_ptr Info) {
    auto* e = reinterpret_cast<TErrorMgr*>(Info->err);
    if (e->Abort != nullptr) e->Abort->store(true);
    if (e->OwnReason != nullptr) {
        std::snprintf(e->Text, sizeof(e->Text), "%s", e->OwnReason);
        e->OwnReason = nullptr;
    } else {
        const int32_t code = e->Pub.msg_code;
        char buf[JMSG_LENGTH_MAX] = {};
        if (code > LastClassicCode && code <= e->Pub.last_jpeg_message)
            e->Pub.format_message(Info, buf);
        else if (code >= 0 && code <= LastClassicCode && code != NoticeCode && code != VersionCode &&
                 code <= e->Pub.last_jpeg_message)
            std::snprintf(buf, sizeof(buf), "%s", WithoutValues(e->Pub.jpeg_message_table[code]).c_str());
        std::snprintf(e->Text, sizeof(e->Text), "%s", buf[0] != 0 ? buf : "the data is not valid");
    }
    std::longjmp(e->Jump, 1);
}

namespace {

// Defined with the source manager, whose state it reads.
void OnEmitMessage(j_common_ptr Info, int Level);

void OnOutputMessage(j_common_ptr) {}

void OnResetErrorMgr(j_common_ptr Info) {
    Info->err->num_warnings = 0;
    Info->err->msg_code = 0;
}

} // namespace

void InitErrorMgr(TErrorMgr& E, std::atomic<bool>* Abort) {
    jpeg_std_error(&E.Pub);
    E.Pub.error_exit = OnErrorExit;
    E.Pub.emit_message = OnEmitMessage;
    E.Pub.output_message = OnOutputMessage;
    E.Pub.reset_error_mgr = OnResetErrorMgr;
    E.Abort = Abort;
}

void Fail(j_common_ptr Info, const char* Reason) {
    reinterpret_cast<TErrorMgr*>(Info->err)->OwnReason = Reason;
    OnErrorExit(Info);
}

// ---------------------------------------------------------------------------------------------------
// The source manager

namespace {

// The two bytes the source hands over in place of data that is not there: an end-of-image marker.
constexpr JOCTET FakeEOI[2] = {0xFF, JPEG_EOI};

// Counts warnings; one that comes once the data has ended, while the picture is decoded, says the
// picture is incomplete.
void OnEmitMessage(j_common_ptr Info, int Level) {
    auto* e = reinterpret_cast<TErrorMgr*>(Info->err);
    if (Level != -1) return;
    ++e->Warnings;
    e->LastWarning = e->Pub.msg_code;
    if (Info->is_decompressor) {
        auto* s = reinterpret_cast<TSource*>(reinterpret_cast<j_decompress_ptr>(Info)->src);
        if (s != nullptr && s->AtEnd && s->InPicture) s->EndInPicture = true;
    }
}

void OnInitSource(j_decompress_ptr) {}

// The end of the data: the library is handed one end-of-image marker, once. A library that asks for
// more after it is reading through that marker as data (a segment that claims to run past the end),
// which ends the read.
boolean EndOfData(j_decompress_ptr Info, TSource* S) {
    if (S->AtEnd) {
        Info->err->msg_code = JERR_INPUT_EOF;
        Info->err->error_exit(reinterpret_cast<j_common_ptr>(Info));
    }
    S->AtEnd = true;
    S->Pub.next_input_byte = FakeEOI;
    S->Pub.bytes_in_buffer = sizeof(FakeEOI);
    return TRUE;
}

boolean OnFillInputBuffer(j_decompress_ptr Info) {
    auto* s = reinterpret_cast<TSource*>(Info->src);
    int32_t got = 0;
    if (!s->AtEnd)
        got = StreamCall(s->Error, [&] { return s->Stream->Read(s->Buffer, int32_t(IOBufferSize)); });
    if (got <= 0) return EndOfData(Info, s);
    s->Pub.next_input_byte = s->Buffer;
    s->Pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

// Passes over Count bytes; bytes past the buffer are skipped in the stream itself, and a skip past the
// end of the stream stops there.
void OnSkipInputData(j_decompress_ptr Info, long Count) {
    auto* s = reinterpret_cast<TSource*>(Info->src);
    if (Count <= 0) return;
    const size_t n = size_t(Count);
    if (n <= s->Pub.bytes_in_buffer) {
        s->Pub.next_input_byte += n;
        s->Pub.bytes_in_buffer -= n;
        return;
    }
    const int64_t beyond = int64_t(n - s->Pub.bytes_in_buffer);
    s->Pub.next_input_byte += s->Pub.bytes_in_buffer;
    s->Pub.bytes_in_buffer = 0;
    if (s->AtEnd) return;
    // The next fill finds the data after the skip, or the end.
    StreamCall(s->Error, [&] {
        s->Stream->Seek(std::min(beyond, Classes::BytesLeft(s->Stream)), soCurrent);
        return 0;
    });
}

void OnTermSource(j_decompress_ptr) {}

} // namespace

// Points the library at a stream; a source already set keeps its record and buffer and is emptied.
void SetSource(j_decompress_ptr Info, TSource& S, TStream* Stream) {
    S.Stream = Stream;
    S.AtEnd = false;
    S.Pub.init_source = OnInitSource;
    S.Pub.fill_input_buffer = OnFillInputBuffer;
    S.Pub.skip_input_data = OnSkipInputData;
    S.Pub.resync_to_restart = jpeg_resync_to_restart;
    S.Pub.term_source = OnTermSource;
    S.Pub.next_input_byte = nullptr;
    S.Pub.bytes_in_buffer = 0;
    Info->src = &S.Pub;
}

// ---------------------------------------------------------------------------------------------------
// The destination manager

namespace {

void OnInitDestination(j_compress_ptr Info) {
    auto* d = reinterpret_cast<TDestination*>(Info->dest);
    d->Pub.next_output_byte = d->Buffer;
    d->Pub.free_in_buffer = IOBufferSize;
}

// Writes Count bytes of the buffer; a short write sets the abort flag.
void Flush(TDestination* D, size_t Count) {
    if (Count == 0 || D->ShortWrite) return;
    const int32_t n = StreamCall(D->Error, [&] { return D->Stream->Write(D->Buffer, int32_t(Count)); });
    if (size_t(n) < Count) {
        D->ShortWrite = true;
        if (D->Abort != nullptr) D->Abort->store(true);
    }
}

boolean OnEmptyOutputBuffer(j_compress_ptr Info) {
    auto* d = reinterpret_cast<TDestination*>(Info->dest);
    Flush(d, IOBufferSize);
    d->Pub.next_output_byte = d->Buffer;
    d->Pub.free_in_buffer = IOBufferSize;
    return TRUE;
}

void OnTermDestination(j_compress_ptr Info) {
    auto* d = reinterpret_cast<TDestination*>(Info->dest);
    Flush(d, IOBufferSize - d->Pub.free_in_buffer);
}

} // namespace

void SetDestination(j_compress_ptr Info, TDestination& D) {
    D.Pub.init_destination = OnInitDestination;
    D.Pub.empty_output_buffer = OnEmptyOutputBuffer;
    D.Pub.term_destination = OnTermDestination;
    Info->dest = &D.Pub;
}

// ---------------------------------------------------------------------------------------------------
// Limits

void OnProgressMonitor(j_common_ptr Info) {
    if (!Info->is_decompressor) return;
    auto* m = reinterpret_cast<TMonitor*>(Info->progress);
    auto* e = reinterpret_cast<TErrorMgr*>(Info->err);
    if (reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > MaxScans) {
        e->OwnReason = "the file has too many scans";
        Info->err->error_exit(Info);
    }
    if (m->Stop != nullptr && m->Stop->load()) {
        e->OwnReason = "stopped";
        e->Stopped = true;
        Info->err->error_exit(Info);
    }
}

bool SizeAcceptable(uint64_t Pixels, int64_t StreamBytes) {
    if (Pixels > MaxPixels) return false;
    if (StreamBytes <= 0 || Pixels <= SmallPixels) return true;
    return Pixels <= uint64_t(StreamBytes) * MaxPixelsPerByte;
}

} // namespace Lib

// ---------------------------------------------------------------------------------------------------
// Reading

namespace {

struct TReadState {
    jpeg_decompress_struct Info;
    TErrorMgr Err;
    TSource Src;
    TMonitor Monitor;
    bool Created = false;
    bool RequireImage = true;
    // Set before a guarded call, used by its body.
    J_COLOR_SPACE OutColorSpace = JCS_UNKNOWN;
    bool SetOutColorSpace = false;
    uint32_t Denominator = 1;
    J_DCT_METHOD DctMethod = JDCT_ISLOW;
    JSAMPROW Row = nullptr;
    JDIMENSION RowsRead = 0;
};

void CreateDecompress(TReadState* S) {
    S->Info.err = &S->Err.Pub;
    jpeg_create_decompress(&S->Info);
    S->Created = true;
}

void ReadHeader(TReadState* S) {
    if (S->RequireImage) {
        jpeg_save_markers(&S->Info, MarkerCOM, 0xFFFF);
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers(&S->Info, JPEG_APP0 + m, 0xFFFF);
    }
    jpeg_read_header(&S->Info, S->RequireImage ? TRUE : FALSE);
}

void CalcOutput(TReadState* S) {
    if (S->SetOutColorSpace) S->Info.out_color_space = S->OutColorSpace;
    S->Info.scale_num = 1;
    S->Info.scale_denom = S->Denominator;
    S->Info.dct_method = S->DctMethod;
    jpeg_calc_output_dimensions(&S->Info);
}

void StartDecompress(TReadState* S) {
    jpeg_start_decompress(&S->Info);
}

void ReadRow(TReadState* S) {
    S->RowsRead = jpeg_read_scanlines(&S->Info, &S->Row, 1);
}

void FinishDecompress(TReadState* S) {
    jpeg_finish_decompress(&S->Info);
}

// Destroys the library structure on every way out.
struct TDecompressGuard {
    TReadState& S;
    ~TDecompressGuard() {
        if (S.Created) jpeg_destroy_decompress(&S.Info);
    }
};

// The file's colour space as the parameters name it, the samples a pixel, and the output asked of the
// library; false for a colour space the table does not know.
struct TSpaceRow {
    J_COLOR_SPACE File;
    TIOJPEGColorspace Space;
    J_COLOR_SPACE Out;
    int32_t Samples;
};
constexpr TSpaceRow SpaceRows[] = {{JCS_GRAYSCALE, ioJPEG_GRAYLEV, JCS_EXT_BGR, 1},
                                   {JCS_RGB, ioJPEG_RGB, JCS_EXT_BGR, 3},
                                   {JCS_YCbCr, ioJPEG_YCbCr, JCS_EXT_BGR, 3},
                                   {JCS_CMYK, ioJPEG_CMYK, JCS_CMYK, 4},
                                   {JCS_YCCK, ioJPEG_YCbCrK, JCS_CMYK, 4}};

// The resolution the JFIF header gives; without a header, or in units of an aspect ratio only, the
// system's.
void TakeResolution(const jpeg_decompress_struct& I, TIOParamsVals& Params) {
    Params.DpiX = Pximageio::gSystemDPIX;
    Params.DpiY = Pximageio::gSystemDPIY;
    if (!I.saw_JFIF_marker || I.X_density == 0 || I.Y_density == 0) return;
    if (I.density_unit == 1) {
        Params.DpiX = I.X_density;
        Params.DpiY = I.Y_density;
    } else if (I.density_unit == 2) {
        Params.DpiX = int32_t(System::Trunc(I.X_density * 2.54));
        Params.DpiY = int32_t(System::Trunc(I.Y_density * 2.54));
    }
}

// The scale denominator: the one asked for, or with ioJPEG_AUTOCALC the largest that still covers the
// requested size.
uint32_t ScaleDenominator(const TIOParamsVals& Params, uint32_t FullW, uint32_t FullH) {
    switch (Params.JPEG_Scale) {
    case ioJPEG_FULLSIZE:
        return 1;
    case ioJPEG_HALF:
        return 2;
    case ioJPEG_QUARTER:
        return 4;
    case ioJPEG_EIGHTH:
        return 8;
    case ioJPEG_AUTOCALC:
        break;
    }
    if (Params.Width <= 0 || Params.Height <= 0) return 1;
    for (int k = 3; k > 0; --k)
        if ((FullW >> k) >= uint32_t(Params.Width) && (FullH >> k) >= uint32_t(Params.Height)) return 1u << k;
    return 1;
}

// Every saved marker in file order, except a first APP0 (the JFIF header, which a save writes itself).
void TakeMarkers(const jpeg_decompress_struct& I, TIOParamsVals& Params) {
    TPxMarkerList& list = *Params.JPEG_MarkerList;
    list.Clear();
    bool first = true;
    for (jpeg_saved_marker_ptr m = I.marker_list; m != nullptr; m = m->next) {
        const bool skip = first && m->marker == MarkerAPP0;
        first = false;
        if (skip) continue;
        list.AddMarker(uint8_t(m->marker), m->data, uint16_t(std::min<unsigned>(m->data_length, 0xFFFF)));
    }
}

// Moves a decoded row that is not in bitmap order into the bitmap row.
void ConvertRow(const uint8_t* From, int32_t Components, uint8_t* To, int32_t Width) {
    if (Components == 4) {
        // The samples of CMYK files are stored inverted: each colour is its sample scaled by black's.
        for (int32_t x = 0; x < Width; ++x) {
            const uint32_t k = From[4 * x + 3];
            To[3 * x] = uint8_t(From[4 * x + 2] * k / 255);
            To[3 * x + 1] = uint8_t(From[4 * x + 1] * k / 255);
            To[3 * x + 2] = uint8_t(From[4 * x] * k / 255);
        }
    } else {
        for (int32_t x = 0; x < Width; ++x)
            To[3 * x] = To[3 * x + 1] = To[3 * x + 2] = From[x];
    }
}

// The parameters the header gives, and the output the library is asked for.
void TakeHeader(TReadState& S, TIOParamsVals& Params, bool KeepYCbCr) {
    const jpeg_decompress_struct& I = S.Info;
    Params.BitsPerSample = 8;
    for (const TSpaceRow& r : SpaceRows)
        if (r.File == I.jpeg_color_space) {
            Params.JPEG_ColorSpace = r.Space;
            Params.SamplesPerPixel = r.Samples;
            S.OutColorSpace = r.Out;
            S.SetOutColorSpace = true;
        }
    if (KeepYCbCr) {
        S.OutColorSpace = JCS_YCbCr;
        S.SetOutColorSpace = true;
    }
    S.DctMethod = J_DCT_METHOD(std::clamp<int>(Params.JPEG_DCTMethod, JDCT_ISLOW, JDCT_FLOAT));
    TakeResolution(I, Params);
    Params.ColorMap.clear();
    Params.JPEG_Progressive = I.progressive_mode != 0;
    Params.JPEG_OriginalWidth = int32_t(I.image_width);
    Params.JPEG_OriginalHeight = int32_t(I.image_height);
    S.Denominator = ScaleDenominator(Params, I.image_width, I.image_height);
    Params.JPEG_Scale_Used = int32_t(S.Denominator);
}

// Reads rows into the bitmap until the last or a stop; the rows read, -1 after a library error.
int32_t ReadRows(TReadState& S, TPxBitmap* Bitmap, TProgressRec& Progress, const std::atomic<bool>& Abort,
                 std::vector<uint8_t>& Conversion) {
    const int32_t components = S.Info.out_color_components;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    int32_t y = 0;
    while (y < h && !Abort.load()) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        S.Row = components == 3 ? row : Conversion.data();
        if (!Guarded(S.Err, ReadRow, &S)) return -1;
        if (S.RowsRead == 0) break;
        if (components != 3) ConvertRow(Conversion.data(), components, row, w);
        ++y;
        Progress.Step();
    }
    return y;
}

} // namespace

AnsiString MessageText(int32_t Code) {
    jpeg_error_mgr err;
    jpeg_std_error(&err);
    std::memset(&err.msg_parm, 0, sizeof(err.msg_parm));
    return TextOf(err, Code);
}

int32_t JpegTryStream(TStream* Stream) {
    constexpr int32_t Window = 100;
    const int64_t start = Stream->GetPosition();
    uint8_t b[Window + 2] = {};
    int32_t got = 0;
    while (got < int32_t(sizeof(b))) {
        const int32_t n = Stream->Read(b + got, int32_t(sizeof(b)) - got);
        if (n <= 0) break;
        got += n;
    }
    Stream->SetPosition(start);
    for (int32_t i = 0; i + 2 < got && i < Window; ++i)
        if (b[i] == 0xFF && b[i + 1] == MarkerSOI && b[i + 2] == 0xFF) return int32_t(start + i);
    return -1;
}

void ReadJPegStream(TStream* Stream, TStream* Tables, TPxBitmap* Bitmap, TIOParamsVals& Params,
                    TProgressRec& Progress, bool ParamsOnly, bool KeepYCbCr) {
    Params.JPEG_WarningTot = 0;
    Params.JPEG_WarningCode = 0;
    const int32_t at = JpegTryStream(Stream);
    if (at < 0) {
        Progress.SetAborting("JPEG: no JPEG data found");
        return;
    }
    Stream->SetPosition(at);
    const int64_t streamBytes = Stream->GetSize() > 0 ? Classes::BytesLeft(Stream) : 0;

    // A record without a flag still learns of a failure.
    std::atomic<bool> localAbort{false};
    std::atomic<bool>* abort = Progress.Aborting != nullptr ? Progress.Aborting : &localAbort;
    TReadState s;
    InitErrorMgr(s.Err, abort);
    std::vector<JOCTET> buffer(IOBufferSize);
    s.Src.Buffer = buffer.data();
    s.Monitor.Pub.progress_monitor = OnProgressMonitor;
    s.Monitor.Stop = abort;
    TDecompressGuard guard{s};

    std::vector<uint8_t> conversion;
    bool ok = Guarded(s.Err, CreateDecompress, &s);
    // The markers are the library's until the picture is finished.
    bool markersTaken = false;
    auto takeMarkers = [&] {
        if (s.Created && !markersTaken) TakeMarkers(s.Info, Params);
        markersTaken = true;
    };
    // Called once the library is left, however the read went: the markers found and the warnings.
    auto finish = [&] {
        takeMarkers();
        if (s.Err.Warnings != 0) {
            Params.JPEG_WarningTot = s.Err.Warnings;
            Params.JPEG_WarningCode = s.Err.LastWarning;
        }
        if (s.Src.Error) std::rethrow_exception(s.Src.Error);
    };
    auto fail = [&](const char* Why) {
        if (s.Err.Stopped)
            Progress.SetAborting();
        else
            Progress.SetAborting(AnsiString("JPEG: ") + (Why != nullptr ? Why : s.Err.Text));
        finish();
    };
    if (!ok) return fail(nullptr);
    s.Info.mem->max_memory_to_use = MaxLibraryMemory;
    s.Info.progress = &s.Monitor.Pub;

    if (Tables != nullptr && Tables != Stream) {
        SetSource(&s.Info, s.Src, Tables);
        s.RequireImage = false;
        if (!Guarded(s.Err, ReadHeader, &s)) return fail(nullptr);
    }
    SetSource(&s.Info, s.Src, Stream);
    s.RequireImage = true;
    if (!Guarded(s.Err, ReadHeader, &s)) return fail(nullptr);

    const jpeg_decompress_struct& I = s.Info;
    TakeHeader(s, Params, KeepYCbCr);
    if (!Guarded(s.Err, CalcOutput, &s)) return fail(nullptr);
    Params.Width = int32_t(I.output_width);
    Params.Height = int32_t(I.output_height);
    if (ParamsOnly) return finish();

    if (!SizeAcceptable(uint64_t(I.image_width) * I.image_height, streamBytes))
        return fail("the picture is larger than the file's data can hold");
    const int32_t components = I.out_color_components;
    if (components != 1 && components != 3 && components != 4)
        return fail("the picture's pixels have a number of samples that cannot be shown");
    s.Src.InPicture = true;
    if (!Guarded(s.Err, StartDecompress, &s)) return fail(nullptr);
    const int32_t w = int32_t(I.output_width), h = int32_t(I.output_height);
    Bitmap->Allocate(w, h, px24RGB);
    if (components != 3) conversion.resize(size_t(w) * size_t(components));

    Progress.Begin(100.0 / std::max(1, h));
    const int32_t y = ReadRows(s, Bitmap, Progress, *abort, conversion);
    if (y < 0) return fail(nullptr);
    s.Src.InPicture = false;
    // The caller asked to stop.
    if (abort->load()) return finish();
    if (y < h || s.Src.EndInPicture) return fail("the file ends before the picture does");
    // What follows the last row cannot make a complete picture fail.
    takeMarkers();
    s.Err.Abort = nullptr;
    s.Monitor.Stop = nullptr;
    Guarded(s.Err, FinishDecompress, &s);
    finish();
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

struct TWriteState {
    jpeg_compress_struct Info;
    TErrorMgr Err;
    TDestination Dest;
    bool Created = false;
    // Set before a guarded call, used by its body.
    const TIOParamsVals* Params = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    bool CMYKInput = false;
    J_COLOR_SPACE Space = JCS_YCbCr;
    const std::vector<std::pair<int, std::vector<uint8_t>>>* Markers = nullptr;
    JSAMPROW Row = nullptr;
};

void CreateCompress(TWriteState* S) {
    S->Info.err = &S->Err.Pub;
    jpeg_create_compress(&S->Info);
    S->Created = true;
}

// The resolution a JFIF header takes: dots per inch from 1 to 65535, the system's when none is set.
UINT16 Density(int32_t Dpi, int32_t System) {
    return UINT16(std::clamp(Dpi != 0 ? Dpi : System, 1, 65535));
}

void SetUp(TWriteState* S) {
    jpeg_compress_struct& c = S->Info;
    const TIOParamsVals& p = *S->Params;
    c.image_width = JDIMENSION(S->Width);
    c.image_height = JDIMENSION(S->Height);
    c.input_components = S->CMYKInput ? 4 : 3;
    c.in_color_space = S->CMYKInput ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, S->Space);
    c.density_unit = 1;
    c.X_density = Density(p.DpiX, Pximageio::gSystemDPIX);
    c.Y_density = Density(p.DpiY, Pximageio::gSystemDPIY);
    c.dct_method = J_DCT_METHOD(std::clamp<int>(p.JPEG_DCTMethod, JDCT_ISLOW, JDCT_FLOAT));
    c.optimize_coding = p.JPEG_OptimalHuffman ? TRUE : FALSE;
    c.smoothing_factor = std::clamp(p.JPEG_Smooth, 0, 100);
    jpeg_set_quality(&c, std::clamp(p.JPEG_Quality, 0, 100), TRUE);
    if (p.JPEG_Progressive) jpeg_simple_progression(&c);
}

void StartCompress(TWriteState* S) {
    jpeg_start_compress(&S->Info, TRUE);
    for (const auto& [code, data] : *S->Markers)
        jpeg_write_marker(&S->Info, code, data.data(), unsigned(data.size()));
}

void WriteRow(TWriteState* S) {
    jpeg_write_scanlines(&S->Info, &S->Row, 1);
}

void FinishCompress(TWriteState* S) {
    jpeg_finish_compress(&S->Info);
}

struct TCompressGuard {
    TWriteState& S;
    ~TCompressGuard() {
        if (S.Created) jpeg_destroy_compress(&S.Info);
    }
};

// The colour space of the file for the parameters' choice.
J_COLOR_SPACE FileSpace(TIOJPEGColorspace Space) {
    switch (Space) {
    case ioJPEG_GRAYLEV:
        return JCS_GRAYSCALE;
    case ioJPEG_YCbCr:
        return JCS_YCbCr;
    case ioJPEG_CMYK:
        return JCS_CMYK;
    case ioJPEG_YCbCrK:
        return JCS_YCCK;
    case ioJPEG_RGB:
        break;
    }
    return JCS_RGB;
}

// A bitmap row as inverted CMYK samples: black is the brightest channel, each colour its share of it.
void ToCMYK(const uint8_t* Bgr, uint8_t* Out, int32_t Width) {
    for (int32_t x = 0; x < Width; ++x) {
        const uint32_t b = Bgr[3 * x], g = Bgr[3 * x + 1], r = Bgr[3 * x + 2];
        uint32_t k = std::max({r, g, b});
        if (k == 0) k = 1;
        Out[4 * x] = uint8_t(r * 255 / k);
        Out[4 * x + 1] = uint8_t(g * 255 / k);
        Out[4 * x + 2] = uint8_t(b * 255 / k);
        Out[4 * x + 3] = uint8_t(k);
    }
}

} // namespace

void WriteJPegStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    TPxBitmap copy;
    TPxBitmap* work = Pxcodecio::Rgb24(Bitmap, copy);
    const int32_t w = work->GetWidth(), h = work->GetHeight();
    if (w <= 0 || h <= 0) {
        Progress.SetAborting("JPEG: the picture is empty");
        return;
    }
    std::atomic<bool> localAbort{false};
    std::atomic<bool>* abort = Progress.Aborting != nullptr ? Progress.Aborting : &localAbort;
    if (abort->load()) return;

    TWriteState s;
    InitErrorMgr(s.Err, abort);
    std::vector<JOCTET> buffer(IOBufferSize);
    s.Dest.Buffer = buffer.data();
    s.Dest.Stream = Stream;
    s.Dest.Abort = abort;
    s.Params = &Params;
    s.Width = w;
    s.Height = h;
    s.Space = FileSpace(Params.JPEG_ColorSpace);
    s.CMYKInput = s.Space == JCS_CMYK || s.Space == JCS_YCCK;
    std::vector<std::pair<int, std::vector<uint8_t>>> markers;
    const TPxMarkerList& list = *Params.JPEG_MarkerList;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.GetMarkerType(i) == MarkerAPP14) continue;
        const auto* d = static_cast<const uint8_t*>(list.GetMarkerData(i));
        markers.push_back({list.GetMarkerType(i), std::vector<uint8_t>(d, d + list.GetMarkerLength(i))});
    }
    s.Markers = &markers;
    std::vector<uint8_t> conversion(s.CMYKInput ? size_t(w) * 4 : 0);
    TCompressGuard guard{s};

    // A library error and a full stream are failures with their reason; a stop asked for by the caller
    // is not.
    auto done = [&](bool LibraryError) {
        if (LibraryError) Progress.SetAborting(AnsiString("JPEG: ") + s.Err.Text);
        if (s.Dest.ShortWrite) Progress.SetAborting("JPEG: the file could not be written completely");
        if (s.Dest.Error) std::rethrow_exception(s.Dest.Error);
    };
    if (!Guarded(s.Err, CreateCompress, &s)) return done(true);
    SetDestination(&s.Info, s.Dest);
    if (!Guarded(s.Err, SetUp, &s)) return done(true);
    if (!Guarded(s.Err, StartCompress, &s)) return done(true);

    Progress.Begin(100.0 / h);
    for (int32_t y = 0; y < h && !abort->load(); ++y) {
        auto* row = static_cast<uint8_t*>(work->GetScanLine(y));
        if (s.CMYKInput) {
            ToCMYK(row, conversion.data(), w);
            row = conversion.data();
        }
        s.Row = row;
        if (!Guarded(s.Err, WriteRow, &s)) return done(true);
        Progress.Step();
    }
    if (!abort->load() && !Guarded(s.Err, FinishCompress, &s)) return done(true);
    done(false);
}

// ---------------------------------------------------------------------------------------------------
// IPTC injection

namespace {

// Bytes from a stream through a buffer.
class TByteSource {
public:
    explicit TByteSource(TStream* Stream) : FStream(Stream), FBuffer(IOBufferSize) {}
    bool Next(uint8_t& B) {
        if (FAt == FLength && !Refill()) return false;
        B = FBuffer[FAt++];
        return true;
    }
    // Hands the rest of the data to Take.
    template <typename TTake> void PassRest(TTake&& Take) {
        while (FAt < FLength || Refill()) {
            Take(FBuffer.data() + FAt, FLength - FAt);
            FAt = FLength;
        }
    }
    // Hands Count bytes to Take (a pointer and a length at a time); false when the data ends first.
    template <typename TTake> bool Pass(uint64_t Count, TTake&& Take) {
        while (Count > 0) {
            if (FAt == FLength && !Refill()) return false;
            const size_t n = size_t(std::min<uint64_t>(Count, FLength - FAt));
            Take(FBuffer.data() + FAt, n);
            FAt += n;
            Count -= n;
        }
        return true;
    }

private:
    bool Refill() {
        const int32_t n = FStream->Read(FBuffer.data(), int32_t(FBuffer.size()));
        FAt = 0;
        FLength = size_t(std::max(0, n));
        return FLength > 0;
    }
    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    size_t FAt = 0;
    size_t FLength = 0;
};

// Bytes to a stream through a buffer; remembers a short write.
class TByteSink {
public:
    explicit TByteSink(TStream* Stream) : FStream(Stream) { FBuffer.reserve(IOBufferSize); }
    void Put(const uint8_t* Data, size_t Count) {
        FBuffer.insert(FBuffer.end(), Data, Data + Count);
        if (FBuffer.size() >= IOBufferSize) Flush();
    }
    void Put(std::initializer_list<uint8_t> Bytes) { Put(Bytes.begin(), Bytes.size()); }
    bool Flush() {
        if (!FBuffer.empty() && !FFailed)
            FFailed = FStream->Write(FBuffer.data(), int32_t(FBuffer.size())) != int32_t(FBuffer.size());
        FBuffer.clear();
        return !FFailed;
    }

private:
    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    bool FFailed = false;
};

// The injection's walk through the file.
class TInjector {
public:
    TInjector(TStream* Source, TStream* Dest, std::vector<uint8_t> Block)
        : FIn(Source), FOut(Dest), FBlock(std::move(Block)) {}

    bool Run() {
        bool sound = Walk();
        if (!FOut.Flush()) sound = false;
        return sound && FPlaced;
    }

private:
    // False at a damaged marker.
    bool Walk() {
        uint8_t b = 0;
        while (FIn.Next(b)) {
            if (b != 0xFF) {
                FOut.Put({b});
                continue;
            }
            // Fill bytes: any number of 255s may come before a marker code.
            uint8_t m = 0xFF;
            while (m == 0xFF)
                if (!FIn.Next(m)) {
                    FOut.Put({0xFF});
                    return true;
                }
            if (m == 0 || m == 1 || (m >= MarkerRST0 && m <= MarkerSOI)) {
                FOut.Put({0xFF, m});
            } else if (m < 0xC0) {
                return false;
            } else if (m == JPEG_EOI) {
                FOut.Put({0xFF, m});
                FIn.PassRest([&](const uint8_t* P, size_t N) { FOut.Put(P, N); });
                return true;
            } else if (!Segment(m)) {
                return false;
            }
        }
        return true;
    }

    // One marker segment with its length; false when the length is below 2 or the data ends inside.
    bool Segment(uint8_t Marker) {
        uint8_t hi = 0, lo = 0;
        if (!FIn.Next(hi) || !FIn.Next(lo)) return false;
        const uint32_t length = uint32_t(hi) << 8 | lo;
        if (length < 2) return false;
        if (Marker == MarkerAPP13) {
            if (!FIn.Pass(length - 2, [](const uint8_t*, size_t) {})) return false;
            PlaceBlock();
            return true;
        }
        if (Marker == MarkerAPP1) PlaceBlock();
        FOut.Put({0xFF, Marker, hi, lo});
        if (!FIn.Pass(length - 2, [&](const uint8_t* P, size_t N) { FOut.Put(P, N); })) return false;
        if (Marker == MarkerAPP0) PlaceBlock();
        return true;
    }

    void PlaceBlock() {
        if (FPlaced) return;
        FPlaced = true;
        if (FBlock.empty()) return;
        const size_t length = FBlock.size() + 2;
        FOut.Put({0xFF, uint8_t(MarkerAPP13), uint8_t(length >> 8), uint8_t(length)});
        FOut.Put(FBlock.data(), FBlock.size());
    }

    TByteSource FIn;
    TByteSink FOut;
    std::vector<uint8_t> FBlock;
    bool FPlaced = false;
};

} // namespace

bool PxJpegInjectIPTC(TStream* Source, TStream* Dest, TPxIPTCInfoList* IPTC) {
    std::vector<uint8_t> block;
    if (IPTC != nullptr && IPTC->GetCount() > 0) IPTC->SaveToStandardBuffer(block, true);
    if (block.size() > MaxIPTCBlock) return false;
    TInjector injector(Source, Dest, std::move(block));
    return injector.Run();
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        ReadJPegStream(A.Stream, nullptr, A.Bitmap, *A.Params, *A.Progress, A.Preview, false);
    };
    c.Write = [](TPxWriteArgs& A) { WriteJPegStream(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    c.Try = [](TStream* S) { return JpegTryStream(S) >= 0; };
    return c;
}

} // namespace Pxjpeg
