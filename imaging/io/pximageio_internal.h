// Shared helpers of the image I/O unit's sources: the format table and the safe file writer.
#pragma once

#include "imaging/io/pximageio.h"
#include "platform/gui/metafile.h"

#include <functional>
#include <memory>
#include <vector>

// The ways into a format that have a per-format member of the component (LoadFromFilePNG and its
// kin); the other ways go through the format's registry row.
enum TPxFormatPath : uint8_t { pxfpLoadFile, pxfpLoadStream, pxfpSaveFile, pxfpSaveStream };
using TPxFormatPaths = Set<TPxFormatPath>;

// How a stream load treats the 12-byte header that stream saves put before an image when
// StreamHeaders is set.
enum TPxHeaderRule : uint8_t {
    pxhrNone,
    // A "JFIF" header is taken whenever one is there, whatever StreamHeaders says.
    pxhrJfif,
    // With StreamHeaders a "TIFF" header must be there; the reader then starts at the image itself.
    pxhrTiff,
    // With StreamHeaders a "PCX2" header with a length, or the older 4-byte "PCX" one, must be there;
    // the reader is told how many bytes the image takes.
    pxhrPcx
};

// A test of a stream's first bytes. Rank orders the tests of every format (lower first).
struct TPxSignature {
    int32_t Rank = 0;
    // The stream must hold more than this many bytes from its position.
    int32_t MoreThan = 0;
    // Head: the first 128 bytes, zeros past the stream's end.
    bool (*Test)(const uint8_t* Head) = nullptr;
};

// A frame of a multi-image save as the format's finishing step sees it: its record and its picture's
// size.
struct TPxSavedFrame {
    const TIOParamsVals* Params = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
};

// How the multi-image component (TPxImageMIO) reads and writes a format's frames or pages. Formats
// without SelectFrame hold one image a file.
struct TPxFrameRules {
    // Points the record at frame Frame of the file for the next read.
    void (*SelectFrame)(TIOParamsVals& Params, int32_t Frame) = nullptr;
    // The milliseconds a frame just read shows; LastDelay carries the time of the frame before.
    int32_t (*DisplayTime)(const TIOParamsVals& Params, int32_t& LastDelay) = nullptr;
    // The background a frame just read asks of the view; false when the format states none.
    bool (*Background)(const TIOParamsVals& Params, TColor& Colour) = nullptr;
    // After every frame of a save, with the file in Stream from Start (may be null).
    void (*FinishSave)(TStream* Stream, int64_t Start, const std::vector<TPxSavedFrame>& Frames) = nullptr;
};

// One image format: its registry entry, the extensions and type number that reach it, what the
// component does around its routines, how its content is recognised, and its codec. A codec that
// lands fills its row's Codec and brings its own files; nothing else changes.
struct TPxFormat {
    int32_t FileType = 0;
    // The registry row: readable name, extensions without dots separated by ";", and whether the
    // row offers writing.
    const char* Name = "";
    const char* Extensions = "";
    bool Writable = true;
    // The extensions LoadFromFile and SaveToFile send to this format's members (lower case, with
    // their dot); extensions only the registry lists go through the row.
    std::vector<AnsiString> LoadExtensions{};
    std::vector<AnsiString> SaveExtensions{};
    TPxFormatPaths Members{};

    // Reading: the reader may return the image's transparency; file loads tell the reader the file's
    // size; stream loads hand the view the image's resolution; the stream header rule.
    bool ReaderMask = false;
    bool FileDataLength = false;
    bool StreamLoadSetsDPI = true;
    TPxHeaderRule HeaderRule = pxhrNone;
    // Writing: the writer takes the alpha channel as a mask; the identifier of the header a stream
    // save writes with StreamHeaders (null: none).
    bool WriterMask = false;
    const char* HeaderId = nullptr;

    // Recognition by content: fixed tests of the first bytes, and the rank of the codec's own test
    // (0: it has none), which runs only on streams holding more than TryMoreThan bytes (-1: on any).
    std::vector<TPxSignature> Signatures{};
    int32_t TryRank = 0;
    int32_t TryMoreThan = -1;

    // Parameter set-up around the routines (each may be null): before a file is read, after every
    // read (parameter-only reads included), after a load, before a write.
    void (*BeforeFileRead)(TPxImageIO& IO, TIOParamsVals& Params) = nullptr;
    void (*TakeMetadata)(TIOParamsVals& Params) = nullptr;
    void (*AfterLoad)(TPxImageIO& IO, TIOParamsVals& Params) = nullptr;
    void (*BeforeWrite)(TIOParamsVals& Params) = nullptr;

    // The readable description's suffix after the registry name (GetFileTypeStr; null: none).
    AnsiString (*DescribeParams)(const TIOParamsVals& Params) = nullptr;
    // Frames and pages for the multi-image component.
    TPxFrameRules Frames{};

    // Reader, writer, signature test and multi-image routines; empty while the codec is missing.
    TPxCodec Codec{};
    // A file load that no reader does (the metafile rows draw their file with ImportMetafile).
    void (*FileLoad)(TPxImageIO& IO, const AnsiString& nf) = nullptr;
};

// One load or save that the component's frame runs: the format (a table row, or the stand-in of a
// registry row), the file or stream, and whether it came through the registry (which records the
// file's name and type on saves too).
struct TPxIOJob {
    const TPxFormat& Format;
    AnsiString FileName;
    TStream* Stream = nullptr;
    bool ViaRegistry = false;
};

namespace Pximageio {

// The built-in formats, one row each, by file type number ioTIFF .. ioJ2K.
constexpr int32_t LastBuiltinType = ioJ2K;
std::vector<TPxFormat>& Formats();
// The row of a built-in file type, or null.
TPxFormat* FormatOf(int32_t FileType);
// The row whose load (save) extensions hold Ext (lower case, with its dot), or null.
const TPxFormat* FormatOfExtension(const AnsiString& Ext, bool Save);
// A row that reaches a registry row's routines, for loads and saves that go through the registry.
TPxFormat RegistryFormat(const TPxFileFormatInfo& Row);
// Every content test of the table, in rank order: a signature, or a codec's own test when Signature
// is null.
struct TPxProbe {
    const TPxFormat* Format;
    const TPxSignature* Signature;
};
std::vector<TPxProbe> Probes();

// The image library's safe file writer (temporary file renamed over the target).
using Pxutils::TSafeFileWriter;

// Edits a multi-image file without ever leaving it half-edited: the file is opened for reading and
// writing (so a file that may not be changed fails as an in-place edit would), its bytes are copied
// into a memory stream and handed to Edit at position 0. When Edit returns true and the bytes changed,
// they go to a new file in the same folder that is renamed over the old one.
void EditFileAside(const AnsiString& FileName, const std::function<bool(TStream* Stream)>& Edit);

// The lower-cased extension of a name with its dot ("" when none).
AnsiString LowerExt(const AnsiString& FileName);

// The identifier of a stream header: the bytes up to the first NUL within the first N bytes of Buf.
AnsiString HeaderIdent(const uint8_t* Buf, size_t N);

// The 12-byte stream header: identifier at 0, the Int32 length of the image data at 8.
constexpr int32_t StreamHeaderSize = 12;

// Metafiles: the largest side they are drawn at (pixels).
constexpr int64_t MaxMetafileSide = 2800;
// Reads a WMF or EMF file; false, with the reason in Why, for a file that is no readable metafile (a
// file that cannot be opened raises as other file loads do).
bool ReadMetafileFile(TMetafile& Metafile, const AnsiString& nf, AnsiString& Why);
// The size a metafile is drawn at for a requested Width x Height: a negative side follows the other
// in the metafile's proportions (integer division), both negative give its own size, and the larger
// side is brought down to MaxMetafileSide keeping the proportions. A side of 0: nothing to draw.
TSize MetafileDrawSize(const TMetafile& Metafile, int32_t Width, int32_t Height);
// Draws the metafile stretched over the whole DIB, on the Background colour when one is given; false
// when the drawing stopped before the file's end (what it drew stays).
bool DrawMetafileOn(TMetafile& Metafile, TPxDibbitmap& Dib, const TColor* Background);
// Why the metafile's last drawing stopped early, for the error text.
AnsiString MetafileStopped(const TMetafile& Metafile, const AnsiString& nf);

} // namespace Pximageio
