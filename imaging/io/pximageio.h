// Kelvor image library: format-independent image file input and output.
//
// TPxImageIO loads and saves the image of whatever target it is attached to (a TPxBitmap, a framework
// TBitmap, an image view, an image control) in any supported format. It decodes nothing itself: it
// finds the working bitmap of its target, chooses the format (by file extension, by file type number
// or by the content of a stream), hands the format's codec the working bitmap, its parameter record
// TIOParamsVals and a progress record, then refreshes the target and signals completion.
//
// Every format is one row of the unit's format table (its registry entry, the extensions and type
// number that reach it, what is done around its routines, how its content is recognised, its codec).
// Loading and saving by extension, by file type number and by content, the registry rows and the
// asynchronous calls all run the same frame with one error policy:
//   - a reader or writer fails by setting the abort flag (with its reason in the progress record) or
//     by raising; either way Aborting is True afterwards and GetErrorText says why;
//   - a load whose reader ran refreshes the target, failed or not (the reader may have changed the
//     working bitmap); a failing save leaves the old file as it was;
//   - completion is signalled once (DoFinishWork: OnProgress 100, then OnFinishWork), except for the
//     saves that find no format;
//   - an exception then goes on to the caller; on a worker it becomes Aborting and the reason.
// Detection and the parameter-only reads are questions and never raise: a failure answers "none"
// (file type 0).
//
// Codecs plug in per file type number (Pximageio::PxRegisterCodec, see TPxCodec). A built-in format
// whose codec is not registered behaves like an unknown one: a load sets Aborting and signals
// completion, a save sets Aborting and signals nothing. The format registry (pxgFileFormats) lists
// the formats by name and extension for the dialogs and takes formats of the application's own.
//
// Saves to a file write a temporary file in the same folder and rename it over the target only when
// the writer succeeded, so a failing save leaves the old file as it was.
//
// Threads: in AsyncMode a component attached to a bitmap it does not own runs each load and save on a
// worker thread (TPxIOThread) and returns at once; its workers run one at a time, in the order the
// calls were made. OnProgress and OnFinishWork then fire on the worker, and the attached view gets the
// view update message (WM_PXVIEWUPDATE) instead of a direct Update. A worker never writes the view: it
// decodes into a bitmap of its own and hands it to the view (TPxView::HandPicture) with the resolution
// and background the file gives; the window thread takes it over when it handles the message. Aborting is
// atomic. The format registry and the codec table are filled at start-up, before any worker runs.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "imaging/io/pxmarkers.h"
#include "imaging/io/pxtwain_params.h"
#include "platform/gui/graphics.h"
#include "platform/gui/printers.h"
#include "platform/gui/winmsgs.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/thread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TImage;
class TForm;
class TPxImageIO;
class TIOParamsVals;
struct TPxFormat;
struct TPxIOJob;

// ---------------------------------------------------------------------------------------------------
// Parameter types

enum TIOTIFFCompression : uint8_t {
    ioTIFF_UNCOMPRESSED,
    ioTIFF_CCITT1D,
    ioTIFF_G3FAX1D,
    ioTIFF_G3FAX2D,
    ioTIFF_G4FAX,
    ioTIFF_LZW,
    ioTIFF_OLDJPEG,
    ioTIFF_JPEG,
    ioTIFF_PACKBITS,
    ioTIFF_UNKNOWN
};
enum TIOTIFFPhotometInterpret : uint8_t {
    ioTIFF_WHITEISZERO,
    ioTIFF_BLACKISZERO,
    ioTIFF_RGB,
    ioTIFF_RGBPALETTE,
    ioTIFF_TRANSPMASK,
    ioTIFF_CMYK,
    ioTIFF_YCBCR,
    ioTIFF_CIELAB
};
enum TIOJPEGColorspace : uint8_t { ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK };
enum TIOJPEGDctMethod : uint8_t { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
enum TIOJPEGScale : uint8_t { ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH };
enum TIOJ2000ColorSpace : uint8_t { ioJ2000_GRAYLEV, ioJ2000_RGB, ioJ2000_YCbCr };
enum TIOJ2000ScalableBy : uint8_t { ioJ2000_Rate, ioJ2000_Resolution };
enum TIOPCXCompression : uint8_t { ioPCX_UNCOMPRESSED, ioPCX_RLE };
enum TIOBMPVersion : uint8_t { ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2 };
enum TIOBMPCompression : uint8_t { ioBMP_UNCOMPRESSED, ioBMP_RLE };
enum TIOPNGFilter : uint8_t { ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH };

// The sizes and bit depths an icon file is written with.
struct TIOICOSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TIOICOSize&) const = default;
};
using TIOICOSizes = std::array<TIOICOSize, 16>;
using TIOICOBitCount = std::array<int32_t, 16>;

// LZW coder hooks of TIFF and GIF. This system installs none; the codecs then do without LZW.
// TIFF decoder: called once per row with the strip's bytes, the row length and a state that starts at
// 0 per strip; returns the decoded row or null on failure; called once more with (null, 0) to end.
using TTIFFLZWDecompFunc = uint8_t* (*)(uint8_t* Strip, int32_t RowBytes, intptr_t& State);
// TIFF encoder: called per row with the row and its length; writes to the stream itself; called
// with (null, 0) after the last row to flush.
using TTIFFLZWCompFunc = void (*)(uint8_t* Row, int32_t RowBytes, TStream* Stream, intptr_t& State);
// GIF decoder: reads one frame's image data from the stream into Width x Height indexes.
using TGIFLZWDecompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, uint8_t* Buffer,
                                   bool Interlaced);
// GIF encoder: writes one frame's image data for Width x Height indexes of BitsPerPixel bits.
using TGIFLZWCompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, int32_t BitsPerPixel,
                                 const uint8_t* Buffer, bool Interlaced);

// What the openers of the preview dialogs pass.
enum TPreviewParamsItem : uint8_t {
    ppALL,
    ppAUTO,
    ppJPEG,
    ppTIFF,
    ppGIF,
    ppBMP,
    ppPCX,
    ppPNG,
    ppTGA,
    ppJ2000
};
using TPreviewParams = Set<TPreviewParamsItem>;
enum TIOPreviewsParamsItem : uint8_t { ioppDefaultLockPreview, ioppApplyButton };
using TIOPreviewsParams = Set<TIOPreviewsParamsItem>;
enum TPxDialogsMeasureUnit : uint8_t { pxduInches, pxduCm, pxduSelectableDefInches, pxduSelectableDefCm };
// What CaptureFromScreen copies: the whole screen, or the program's active window with or without its
// frame.
enum TPxCSSource : uint8_t { pxcsScreen, pxcsForegroundWindow, pxcsForegroundWindowClient };
const TTypeInfo* TypeInfo(const TIOPreviewsParamsItem*);
const TTypeInfo* TypeInfo(const TPxDialogsMeasureUnit*);

// Printing: where the image goes inside the margins, how large it is printed, and which print dialog
// DoPrintPreviewDialog opens.
enum TPxVerticalPos : uint8_t { pxvpTOP, pxvpCENTER, pxvpBOTTOM };
enum TPxHorizontalPos : uint8_t { pxhpLEFT, pxhpCENTER, pxhpRIGHT };
enum TPxSize : uint8_t { pxsNORMAL, pxsFITTOPAGE, pxsFITTOPAGESTRETCH, pxsSPECIFIEDSIZE };
enum TPxDialogType : uint8_t { pxdtDialog, pxdtMaxi };

// The lossless JPEG transforms, and which of the source's markers a transform copies.
enum TPxJpegTransform : uint8_t {
    jtNone,
    jtCut,
    jtHorizFlip,
    jtVertFlip,
    jtTranspose,
    jtTransverse,
    jtRotate90,
    jtRotate180,
    jtRotate270
};
enum TPxJpegCopyMarkers : uint8_t { jcCopyNone, jcCopyComments, jcCopyAll };

using TPxDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
// A page a scanner sent: a handler that keeps the page itself (copies it: the page is the acquisition's)
// sets Handled, and the component then does nothing more with it.
using TPxAcquireBitmapEvent = std::function<void(TObject* Sender, TPxBitmap* ABitmap, bool& Handled)>;
using TPxIOPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// File type numbers of the built-in formats.
enum : int32_t {
    ioUnknown = 0,
    ioTIFF = 1,
    ioGIF = 2,
    ioJPEG = 3,
    ioPCX = 4,
    ioBMP = 5,
    ioICO = 6,
    ioCUR = 7,
    ioPNG = 8,
    ioWMF = 9,
    ioEMF = 10,
    ioTGA = 11,
    ioPXM = 12,
    ioJP2 = 13,
    ioJ2K = 14
};

// The view update message that workers post to the attached view's window.
constexpr UINT WM_PXVIEWUPDATE = WM_USER + 7000;

// ---------------------------------------------------------------------------------------------------
// The parameter record of one image

// What a reader found in a file and what a writer is to produce. The plain fields are public and
// named as every codec uses them; each codec reads and writes the fields of its own group plus the
// common ones. The record can be stored and reloaded as a params file (version 11, older versions
// read). Not locked: during an asynchronous load read it after OnFinishWork.
class TIOParamsVals : public TObject {
public:
    // The params file version written.
    static constexpr int32_t ParamsFileVersion = 11;

    // Owner may be null; it supplies Width, Height and the resolution defaults.
    explicit TIOParamsVals(TPxImageIO* Owner);
    ~TIOParamsVals() override;
    TIOParamsVals(const TIOParamsVals&) = delete;
    TIOParamsVals& operator=(const TIOParamsVals&) = delete;
    AnsiString ClassName() const override { return "TIOParamsVals"; }

    TPxImageIO* GetOwner() const { return FOwner; }

    // Every field to its default; without an owner Width, Height, DpiX and DpiY keep their values.
    void SetDefaultParams();
    // Forgets the metadata the last read produced (lists, comments, strings, EXIF); sizes,
    // resolution and options stay.
    void ResetInfo();
    void ResetEXIF();
    // Copies every field except the owner and the JPEG warning counters; the EXIF thumbnail only
    // when the source has one.
    void Assign(const TIOParamsVals* Source);
    // Copies only the options a writer uses.
    void AssignCompressionInfo(const TIOParamsVals* Source);

    // The params file body. LoadFromStream takes the bytes as untrusted: a record of an unknown
    // version (outside 0..11), a count or length that does not fit the bytes that remain, or an
    // enumeration value out of range raises EReadError and leaves every field as it was; on success
    // the stream is left after the record.
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);
    // The same from untrusted bytes (the reader is left after the record).
    void LoadFromReader(TByteReader& Reader);
    // Through a temporary file renamed over FileName once complete.
    void SaveToFile(const AnsiString& FileName) const;
    void LoadFromFile(const AnsiString& FileName);

    // Readable description of FileType, such as "TIFF Bitmap (TIF) Group 4 Fax".
    AnsiString GetFileTypeStr() const;
    void SetDpi(int32_t Value) { DpiX = DpiY = Value; }
    int32_t ColorMapCount() const { return int32_t(ColorMap.size()); }

    // ---- Common ----
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DpiX = 0;
    int32_t DpiY = 0;
    int32_t FileType = 0;

    // ---- TIFF ----
    TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
    int32_t TIFF_ImageIndex = 0;
    TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_RGB;
    int32_t TIFF_PlanarConf = 1;
    int32_t TIFF_XPos = 0;
    int32_t TIFF_YPos = 0;
    AnsiString TIFF_DocumentName;
    AnsiString TIFF_ImageDescription;
    AnsiString TIFF_PageName;
    int32_t TIFF_PageNumber = 0;
    int32_t TIFF_PageCount = 0;
    int32_t TIFF_Orientation = 1;
    TTIFFLZWDecompFunc TIFF_LZWDecompFunc = nullptr;
    TTIFFLZWCompFunc TIFF_LZWCompFunc = nullptr;
    bool TIFF_EnableAdjustOrientation = false;
    int32_t TIFF_JPEGQuality = 80;

    // ---- GIF ----
    AnsiString GIF_Version = "GIF89a";
    int32_t GIF_ImageIndex = 0;
    int32_t GIF_XPos = 0;
    int32_t GIF_YPos = 0;
    int32_t GIF_DelayTime = 0;
    bool GIF_FlagTranspColor = false;
    TRGB GIF_TranspColor;
    bool GIF_Interlaced = false;
    int32_t GIF_WinWidth = 0;
    int32_t GIF_WinHeight = 0;
    TRGB GIF_Background;
    int32_t GIF_Ratio = 0;
    const std::unique_ptr<TStringList> GIF_Comments = std::make_unique<TStringList>();
    TGIFLZWDecompFunc GIF_LZWDecompFunc = nullptr;
    TGIFLZWCompFunc GIF_LZWCompFunc = nullptr;

    // ---- JPEG ----
    TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_YCbCr;
    int32_t JPEG_Quality = 80;
    TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
    bool JPEG_OptimalHuffman = false;
    int32_t JPEG_Smooth = 0;
    bool JPEG_Progressive = false;
    TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
    const std::unique_ptr<TPxMarkerList> JPEG_MarkerList = std::make_unique<TPxMarkerList>();
    int32_t JPEG_Scale_Used = 1;
    int32_t JPEG_WarningTot = 0;
    int32_t JPEG_WarningCode = 0;
    int32_t JPEG_OriginalWidth = 0;
    int32_t JPEG_OriginalHeight = 0;

    // ---- JPEG 2000 ----
    TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_RGB;
    double J2000_Rate = 1.0;
    TIOJ2000ScalableBy J2000_ScalableBy = ioJ2000_Rate;

    // ---- PCX, BMP, icon, cursor, PNG, Targa ----
    int32_t PCX_Version = 5;
    TIOPCXCompression PCX_Compression = ioPCX_RLE;
    TIOBMPVersion BMP_Version = ioBMP_BM3;
    TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
    int32_t ICO_ImageIndex = 0;
    TRGB ICO_Background{255, 255, 255};
    int32_t CUR_ImageIndex = 0;
    int32_t CUR_XHotSpot = 0;
    int32_t CUR_YHotSpot = 0;
    TRGB CUR_Background{255, 255, 255};
    bool PNG_Interlaced = false;
    TRGB PNG_Background;
    TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
    int32_t PNG_Compression = 5;
    int32_t TGA_XPos = 0;
    int32_t TGA_YPos = 0;
    bool TGA_Compressed = true;
    AnsiString TGA_Descriptor;
    AnsiString TGA_Author;
    TDateTime TGA_Date = 0;
    AnsiString TGA_ImageName;
    TRGB TGA_Background;
    double TGA_AspectRatio = 1.0;
    double TGA_Gamma = 2.2;
    bool TGA_GrayLevel = false;

    // ---- Metadata ----
    const std::unique_ptr<TPxIPTCInfoList> IPTC_Info = std::make_unique<TPxIPTCInfoList>();
    const std::unique_ptr<TStringList> PXM_Comments = std::make_unique<TStringList>();
    bool EXIF_HasEXIFData = false;
    // The EXIF thumbnail, made by the EXIF reader when a file has one.
    std::unique_ptr<TPxBitmap> EXIF_Bitmap;
    AnsiString EXIF_ImageDescription;
    AnsiString EXIF_Make;
    AnsiString EXIF_Model;
    int32_t EXIF_Orientation = 0;
    double EXIF_XResolution = 0;
    double EXIF_YResolution = 0;
    int32_t EXIF_ResolutionUnit = 0;
    AnsiString EXIF_Software;
    AnsiString EXIF_DateTime;
    std::array<double, 2> EXIF_WhitePoint{};
    std::array<double, 6> EXIF_PrimaryChromaticities{};
    std::array<double, 3> EXIF_YCbCrCoefficients{};
    int32_t EXIF_YCbCrPositioning = 0;
    std::array<double, 6> EXIF_ReferenceBlackWhite{};
    AnsiString EXIF_Copyright;
    double EXIF_ExposureTime = 0;
    double EXIF_FNumber = 0;
    int32_t EXIF_ExposureProgram = 0;
    std::array<int32_t, 2> EXIF_ISOSpeedRatings{};
    AnsiString EXIF_ExifVersion;
    AnsiString EXIF_DateTimeOriginal;
    AnsiString EXIF_DateTimeDigitized;
    double EXIF_CompressedBitsPerPixel = 0;
    double EXIF_ShutterSpeedValue = 0;
    double EXIF_ApertureValue = 0;
    double EXIF_BrightnessValue = 0;
    double EXIF_ExposureBiasValue = 0;
    double EXIF_MaxApertureValue = 0;
    double EXIF_SubjectDistance = 0;
    int32_t EXIF_MeteringMode = 0;
    int32_t EXIF_LightSource = 0;
    int32_t EXIF_Flash = 0;
    double EXIF_FocalLength = 0;
    AnsiString EXIF_SubsecTime;
    AnsiString EXIF_SubsecTimeOriginal;
    AnsiString EXIF_SubsecTimeDigitized;
    AnsiString EXIF_FlashPixVersion;
    int32_t EXIF_ColorSpace = 0;
    int32_t EXIF_ExifImageWidth = 0;
    int32_t EXIF_ExifImageHeight = 0;
    AnsiString EXIF_RelatedSoundFile;
    double EXIF_FocalPlaneXResolution = 0;
    double EXIF_FocalPlaneYResolution = 0;
    int32_t EXIF_FocalPlaneResolutionUnit = 0;
    double EXIF_ExposureIndex = 0;
    int32_t EXIF_SensingMethod = 0;
    int32_t EXIF_FileSource = 0;
    int32_t EXIF_SceneType = 0;
    AnsiString EXIF_UserCommentCode;
    AnsiString EXIF_UserComment;

    // ---- Remaining ----
    int32_t AVI_FrameCount = 0;
    int32_t AVI_FrameDelayTime = 0;
    AnsiString FileName;
    // The palette of the last image read (ColorMapCount() entries).
    std::vector<TRGB> ColorMap;
    int32_t GIF_ImageCount = 0;
    int32_t TIFF_ImageCount = 0;
    TIOICOSizes ICO_Sizes{};
    TIOICOBitCount ICO_BitCount{};

private:
    void ReadBody(TByteReader& Reader);
    TPxImageIO* FOwner;
};

// ---------------------------------------------------------------------------------------------------
// Codecs of the built-in formats

// What a multi-image reader or writer keeps between the frames of one load or save of one file, so
// that each frame is reached without walking the file from its start again (which would make a file
// of n frames cost n^2). TIFF: the position of every page's directory, as found by the first walk and
// as pages are added. Empty at the start of a load or a save; it stays valid only while nothing else
// changes the file.
struct TPxFrameCursor {
    bool Known = false;
    // Where the file's chain of directories starts, and the directories in order.
    uint32_t First = 0;
    std::vector<uint32_t> Directories;
};

// What a built-in format's reader is handed. The reader decodes into Bitmap (1-bit images as px1g,
// everything else as px24RGB), fills its fields of Params, reports through Progress and sets the
// abort flag there when it fails; with Preview it reads the parameters only.
struct TPxReadArgs {
    TStream* Stream = nullptr;
    TPxBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TProgressRec* Progress = nullptr;
    bool Preview = false;
    // The caller wants no alpha mask.
    bool NoMask = false;
    // PCX and BMP: bytes of image data from the stream's position; 0: BMP as its header says, PCX up to
    // the end of the stream.
    int64_t DataLength = 0;
    // TIFF: the file starts at the stream's position.
    bool FromPosition = true;
    // PNG: blend transparent pixels over Params->PNG_Background.
    bool UseBackground = false;
    // Out: the transparency the reader found, which the component takes over as the alpha channel.
    std::unique_ptr<TPxMask> AlphaMask;
    // Out: images or pages in the file (GIF, TIFF).
    int32_t ImageCount = 0;
    // TIFF: kept between the pages of one load (null: the file is walked for each page).
    TPxFrameCursor* Cursor = nullptr;
};

// What a built-in format's writer is handed. It writes at the stream's position and may record in
// Params what it actually wrote.
struct TPxWriteArgs {
    TStream* Stream = nullptr;
    TPxBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TProgressRec* Progress = nullptr;
    // PNG and Targa: the alpha channel as a mask, or null.
    TPxMask* AlphaMask = nullptr;
    // TIFF: add a page to the file in the stream instead of writing a new file.
    bool Append = false;
    // Out: TIFF pages in the file.
    int32_t Result = 0;
    // TIFF: kept between the pages of one save (null: the file is walked for each page added).
    TPxFrameCursor* Cursor = nullptr;
};

// One built-in format's routines; each may be empty. Try tells whether the stream at its position
// holds the format (it may move the position; the caller restores it). The multi-image routines work
// on a whole file in a stream opened for reading and writing (GIF, TIFF, icons).
struct TPxCodec {
    std::function<void(TPxReadArgs& Args)> Read;
    std::function<void(TPxWriteArgs& Args)> Write;
    std::function<bool(TStream* Stream)> Try;
    // Adds Args.Bitmap to the file in Args.Stream as its last frame or page; returns the new count.
    std::function<int32_t(TPxWriteArgs& Args)> InsertImage;
    // Removes the images of the given indexes from the file; returns the count left.
    std::function<int32_t(TStream* Stream, const std::vector<int32_t>& Indexes)> DeleteImages;
    // The number of frames, pages or images in the file.
    std::function<int32_t(TStream* Stream)> CountImages;
    // Whether the file is an animation (GIF).
    std::function<bool(TStream* Stream)> IsAnimated;
};

// ---------------------------------------------------------------------------------------------------
// The format registry

using TPxReadImageStream = void (*)(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
                                    TProgressRec& Progress, bool Preview);
using TPxWriteImageStream = void (*)(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
                                     TProgressRec& Progress);
using TPxTryImageStream = bool (*)(TStream* Stream);

// One row of the registry. Names and extension lists keep at most 80 characters; extensions are
// given without dots, separated by ";".
struct TPxFileFormatInfo {
    int32_t FileType = 0;
    AnsiString FullName;
    AnsiString Extension;
    TPxReadImageStream ReadFunction = nullptr;
    TPxWriteImageStream WriteFunction = nullptr;
    TPxTryImageStream TryFunction = nullptr;
};

namespace Pximageio {

// The screen's resolution in dots per inch: readers give it to images whose file states none. The
// image view unit sets it at start-up.
extern int32_t gSystemDPIX;
extern int32_t gSystemDPIY;

// The LZW coder hooks copied into every parameter record; none in this system.
extern TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC;
extern TGIFLZWCompFunc DefGIF_LZWCOMPFUNC;
extern TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC;
extern TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC;

// The codecs of the built-in formats by file type number (1 .. 14; other numbers are ignored): the
// routines of the format's table row. Registering again replaces them.
void PxRegisterCodec(int32_t FileType, const TPxCodec& Codec);
void PxUnregisterCodec(int32_t FileType);
// The codec of a file type, or null.
const TPxCodec* PxGetCodec(int32_t FileType);

// The registry rows in registration order (the 14 built-in rows first).
const std::vector<std::unique_ptr<TPxFileFormatInfo>>& pxgFileFormats();
// Appends a copy of the row (no duplicate check).
void PxFileFormatAdd(const TPxFileFormatInfo& FileFormatInfo);
// Removes the first row of that type; nothing when there is none.
void PxFileFormatRemove(int32_t FileType);
// The first row of that type, or null.
TPxFileFormatInfo* PxFileFormatGetInfo(int32_t FileType);
// The first row one of whose extensions equals Extension (without dot; letter case ignored), or null.
TPxFileFormatInfo* PxFileFormatGetInfo2(const AnsiString& Extension);
int32_t PxFileFormatGetExtCount(int32_t FileType);
// The Index-th extension of the row as stored (counted from 0); empty past the end or without row.
AnsiString PxFileFormatGetExt(int32_t FileType, int32_t Index);
// The file type number of the stream's content (0 when none is recognised); may move the position.
int32_t FindStreamFormat(TStream* Stream);
// The file type number of a file's content (0 when none is recognised or the file cannot be read).
// With Verify the extension must name the same format (icons and cursors, which look alike, take
// the type their extension names); otherwise 0.
int32_t FindFileFormat(const AnsiString& FileName, bool Verify);
// Whether the file name's extension is one the registry lists.
bool IsKnownFormat(const AnsiString& FileName);
// Offers GIF for reading and writing only when the LZW coder hooks are installed.
void PxUpdateGIFStatus();

// Multi-image files without a component. They raise ENotSupportedException while the format's codec
// is not available; the counting routines answer 0 and CheckAniGif false on any failure.
int32_t DeleteGifIm(const AnsiString& FileName, int32_t Index);
int32_t EnumGifIm(const AnsiString& FileName);
bool CheckAniGif(const AnsiString& FileName);
int32_t DeleteTIFFIm(const AnsiString& FileName, int32_t Index);
int32_t DeleteTIFFImGroup(const AnsiString& FileName, const std::vector<int32_t>& Indexes);
int32_t EnumTIFFIm(const AnsiString& FileName);
int32_t EnumTIFFStream(TStream* Stream);
int32_t EnumICOIm(const AnsiString& FileName);

// The save-parameters dialog belongs to the image views library, which installs its opener here: it
// shows the dialog for IO's working bitmap and Params (reading IO's dialog settings, calling its
// OnIOPreview with the form before showing it) and returns true when the user chose OK. While none is
// installed, DoPreviews reports the dialog as not available (false).
using TPxIOPreviewsDialog = std::function<bool(TPxImageIO* IO, TPreviewParams pp)>;
extern TPxIOPreviewsDialog PxIOPreviewsDialog;

// Lossless JPEG transforms (see Pxjpegtx::PxJpegLosslessTransform): true when the transform succeeded.
// CutRect (jtCut only) is in pixels with inclusive right and bottom. The file form reads SourceFile and
// writes DestFile through a temporary file renamed over it once complete, so DestFile may be SourceFile,
// and a failure (a file that cannot be opened or made, a failed transform) leaves DestFile as it was.
bool JpegLosslessTransformStream(TStream* Source, TStream* Dest, TPxJpegTransform Transform, bool GrayScale,
                                 TPxJpegCopyMarkers CopyMarkers, const TRect& CutRect);
bool JpegLosslessTransform(const AnsiString& SourceFile, const AnsiString& DestFile,
                           TPxJpegTransform Transform, bool GrayScale, TPxJpegCopyMarkers CopyMarkers,
                           const TRect& CutRect);

// TIFF pages without decoding them (see Pxtiff::_ExtractTIFFImStream and _InsertTIFFImStream). Extract
// writes page Index of Source as a one-page TIFF to Dest; false, and nothing written, when there is no
// such page. Insert writes to Dest the pages of Source with the pages of Insert placed before page
// Index and returns the pages inserted (-1, and nothing written, when Source holds no TIFF). The file
// forms write DestFile through a temporary file renamed over it once complete (DestFile may be one of
// the sources); a failure leaves it as it was. A file that cannot be opened or made raises.
bool ExtractTIFFImageStream(TStream* Source, TStream* Dest, int32_t Index);
bool ExtractTIFFImageFile(const AnsiString& SourceFile, const AnsiString& DestFile, int32_t Index);
int32_t InsertTIFFImageStream(TStream* Source, TStream* Insert, TStream* Dest, int32_t Index);
int32_t InsertTIFFImageFile(const AnsiString& SourceFile, const AnsiString& InsertFile,
                            const AnsiString& DestFile, int32_t Index);

// What the open and save dialogs start with (see TPxImageIO::ExecuteOpenDialog).
struct TPxIODialogArgs {
    AnsiString InitialDir;
    AnsiString InitialFileName;
    bool AlwaysAnimate = false;
    int32_t FilterIndex = 1;
    // Pairs of description and pattern separated by "|", added to the dialog's filter list.
    AnsiString ExtraFilters;
};
// The image open and save dialogs belong to the image views library too, which installs their opener
// here: it runs the open (Save false) or save dialog for IO (the save dialog edits IO's parameters) and
// returns the chosen file name, or "" when the user cancelled. While none is installed, the dialog
// members answer "".
using TPxIOFileDialog = std::function<AnsiString(TPxImageIO* IO, bool Save, const TPxIODialogArgs& Args)>;
extern TPxIOFileDialog PxIOFileDialog;
// The print dialogs belong to the image views library too, which installs their opener here: it shows
// the dialog of the given type for IO (handing it IO's dialog settings and Title, calling IO's
// OnIOPreview with the form before showing it) and returns true when the dialog closed with OK. While
// none is installed, DoPrintPreviewDialog answers false.
using TPxIOPrintDialog =
    std::function<bool(TPxImageIO* IO, TPxDialogType DialogType, const AnsiString& Title)>;
extern TPxIOPrintDialog PxIOPrintDialog;

} // namespace Pximageio

// ---------------------------------------------------------------------------------------------------
// The I/O component

class TPxIOThread;
namespace Pxavi {
class TAVIReader;
}

class TPxImageIO : public TPxTargetComponent {
    KELVOR_PUBLISHED(TPxImageIO)

public:
    explicit TPxImageIO(TComponent* AOwner);
    // Waits for the running workers first. A descendant that overrides the load and save operations
    // calls WaitThreads(false) in its own destructor, since its part is gone once this one runs.
    ~TPxImageIO() override;
    AnsiString ClassName() const override { return "TPxImageIO"; }

    // ---- Targets (attaching a view or an image control forgets the other targets; attaching a
    // non-null bitmap forgets the view and the image control) ----
    void SetAttachedPxImage(TPxView* Value);
    void SetTImage(TImage* Value);
    // Null is ignored while a view or an image control is attached.
    void SetAttachedBitmap(TBitmap* Value);
    // The framework bitmap of the working bitmap, else the attached framework bitmap (may be null).
    virtual TBitmap* GetBitmap();
    // Wraps the bitmap without changing any other attachment.
    void SetBitmap(TBitmap* Value);
    // GetPxBitmap (of the targets) is the working bitmap every load writes into and every save reads
    // from.

    // ---- Settings ----
    // The attached view's background, else the component's own.
    TColor GetBackground() const;
    void SetBackground(TColor Value);
    TColor GetReBackground() const { return GetBackground(); }
    void SetReBackground(TColor Value) { SetBackground(Value); }
    bool GetApplyBackgroundToView() const { return FApplyBackgroundToView; }
    void SetApplyBackgroundToView(bool Value) { FApplyBackgroundToView = Value; }
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TIOPreviewsParams GetIOPreviewParams() const { return FPreviewsParams; }
    void SetIOPreviewParams(TIOPreviewsParams Value) { FPreviewsParams = Value; }
    bool GetSimplifiedParamsDialogs() const { return FSimplifiedParamsDialogs; }
    void SetSimplifiedParamsDialogs(bool Value) { FSimplifiedParamsDialogs = Value; }
    bool GetStreamHeaders() const { return FStreamHeaders; }
    void SetStreamHeaders(bool Value) { FStreamHeaders = Value; }
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    // Copies the font.
    void SetPreviewFont(TFont* Value);
    TPxDialogsMeasureUnit GetDialogsMeasureUnit() const { return FDialogsMeasureUnit; }
    void SetDialogsMeasureUnit(TPxDialogsMeasureUnit Value) { FDialogsMeasureUnit = Value; }
    TPxDitherMethod GetDefaultDitherMethod() const { return FDefaultDitherMethod; }
    // Also sets the working bitmap's dither method.
    void SetDefaultDitherMethod(TPxDitherMethod Value);
    bool GetAsyncMode() const { return FAsyncMode.load(); }
    void SetAsyncMode(bool Value) { FAsyncMode.store(Value); }

    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPxProgressEvent Value) { FOnProgress = std::move(Value); }
    const TNotifyEvent& GetOnFinishWork() const { return FOnFinishWork; }
    void SetOnFinishWork(TNotifyEvent Value) { FOnFinishWork = std::move(Value); }
    const TPxDoPreviewsEvent& GetOnDoPreviews() const { return FOnDoPreviews; }
    void SetOnDoPreviews(TPxDoPreviewsEvent Value) { FOnDoPreviews = std::move(Value); }
    const TPxIOPreviewEvent& GetOnIOPreview() const { return FOnIOPreview; }
    void SetOnIOPreview(TPxIOPreviewEvent Value) { FOnIOPreview = std::move(Value); }

    // ---- State ----
    TIOParamsVals* GetParams() const { return FParams.get(); }
    // A TPxImageIO source copies its Params, a TIOParamsVals source itself; anything else nothing.
    void AssignParams(TObject* Source);
    // Whether the last operation failed or was asked to stop.
    bool GetAborting() const { return FAborting.load(); }
    void SetAborting(bool Value) { FAborting.store(Value); }
    // Why the last operation failed: the codec's reason or the message of the exception that ended it
    // (empty when nothing said). Read it after OnFinishWork.
    const AnsiString& GetErrorText() const { return FProgress.ErrorText; }

    // ---- Completion ----
    // Refreshes the target: the view (on a worker: posts WM_PXVIEWUPDATE to its window), else marks
    // the attached framework bitmap modified.
    void Update();
    // OnProgress with 100, then OnFinishWork.
    virtual void DoFinishWork();
    // Shows the save-parameters dialog for the working bitmap; true when the user chose OK (or when
    // OnDoPreviews handled it). False when the dialog is not available.
    virtual bool DoPreviews(TPreviewParams pp);
    // Run the image open and save dialogs and return the chosen file name, "" when the user cancelled
    // (or no dialog is installed).
    AnsiString ExecuteOpenDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                 bool AlwaysAnimate, int32_t FilterIndex, const AnsiString& ExtraFilters);
    AnsiString ExecuteSaveDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                 bool AlwaysAnimate, int32_t FilterIndex, const AnsiString& ExtraFilters);

    // ---- Printing (lengths in inches, resolutions in dots per inch; a Gamma of 1 or <= 0: none) ----
    // None of these starts or ends a print job: the caller brackets them with the printer's BeginDoc
    // and EndDoc. An empty image prints nothing; negative margins count as 0, and margins wider than
    // the page leave no room (an available width or height of 0). A print that would leave the page
    // blank (a size or place the device cannot hold, a size below a dot, margins that leave a fitted
    // picture no room, a picture wholly off the page) raises EInvalidOperation with the reason and draws
    // nothing, so that the caller abandons the job.
    // Draws the image at (X, Y) with a size of Width x Height on a canvas of the given resolution; the
    // page is the bitmap a memory canvas draws into (a printer's page is one), else the device's area.
    void PrintImagePosEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double X, double Y, double Width,
                         double Height, double Gamma);
    // The same at the canvas's own resolution.
    void PrintImagePos(TCanvas* Canvas, double X, double Y, double Width, double Height, double Gamma);
    // Lays the image out on a page of the given size and margins; whether it falls on the page is
    // judged, as PrintImagePosEx judges it, on the page the canvas draws on.
    void PrintImageEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth, double PageHeight,
                      double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                      TPxVerticalPos VerticalPos, TPxHorizontalPos HorizontalPos, TPxSize Size,
                      double SpecWidth, double SpecHeight, double Gamma);
    // The same on a canvas (null: the program's printer's) whose page and resolution come from the device.
    void PrintImage(TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                    double MarginBottom, TPxVerticalPos VerticalPos, TPxHorizontalPos HorizontalPos,
                    TPxSize Size, double SpecWidth, double SpecHeight, double Gamma);
    // Makes Bitmap a white picture of the whole printed page of Printer (null: the program's printer),
    // at most MaxBitmapWidth x MaxBitmapHeight, with the margins framed by an inverting dashed line.
    void PreviewPrintImage(TBitmap* Bitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                           TPrinter* Printer, double MarginLeft, double MarginTop, double MarginRight,
                           double MarginBottom, TPxVerticalPos VerticalPos, TPxHorizontalPos HorizontalPos,
                           TPxSize Size, double SpecWidth, double SpecHeight, double Gamma);
    // Shows the print dialog of the given type modally; true when it closed with OK. Title names the
    // print job.
    bool DoPrintPreviewDialog(TPxDialogType DialogType, const AnsiString& Title);
    // Reductions on paper are resampled (linear) rather than decimated.
    bool GetFilteredPrint() const { return FFilteredPrint; }
    void SetFilteredPrint(bool Value) { FFilteredPrint = Value; }

    // ---- Load and save by extension, file type number or content ----
    virtual void LoadFromFile(const AnsiString& nf);
    virtual void SaveToFile(const AnsiString& nf);
    virtual void LoadFromFileFormat(const AnsiString& nf, int32_t FileFormat);
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromStreamFormat(TStream* Stream, int32_t FileFormat);
    virtual void SaveToStream(TStream* Stream, int32_t FileFormat);

    // ---- Per-format members ----
    void LoadFromFilePNG(const AnsiString& nf);
    void LoadFromStreamPNG(TStream* Stream);
    void SaveToFilePNG(const AnsiString& nf);
    void SaveToStreamPNG(TStream* Stream);
    void LoadFromFileJpeg(const AnsiString& nf);
    void LoadFromStreamJpeg(TStream* Stream);
    void SaveToFileJpeg(const AnsiString& nf);
    void SaveToStreamJpeg(TStream* Stream);
    // Return the number of pages or frames the reader found (-1 when the call went to a worker).
    int32_t LoadFromFileTIFF(const AnsiString& nf);
    int32_t LoadFromStreamTIFF(TStream* Stream);
    void SaveToFileTIFF(const AnsiString& nf);
    void SaveToStreamTIFF(TStream* Stream);
    int32_t LoadFromFileGif(const AnsiString& nf);
    int32_t LoadFromStreamGif(TStream* Stream);
    void SaveToFileGif(const AnsiString& nf);
    void SaveToStreamGif(TStream* Stream);
    void LoadFromFilePCX(const AnsiString& nf);
    void LoadFromStreamPCX(TStream* Stream);
    void SaveToFilePCX(const AnsiString& nf);
    void SaveToStreamPCX(TStream* Stream);
    void LoadFromFileBMP(const AnsiString& nf);
    void LoadFromStreamBMP(TStream* Stream);
    void SaveToFileBMP(const AnsiString& nf);
    void SaveToStreamBMP(TStream* Stream);
    void LoadFromFileTGA(const AnsiString& nf);
    void LoadFromStreamTGA(TStream* Stream);
    void SaveToFileTGA(const AnsiString& nf);
    void SaveToStreamTGA(TStream* Stream);
    void LoadFromFileICO(const AnsiString& nf);
    void LoadFromStreamICO(TStream* Stream);
    void SaveToFileICO(const AnsiString& nf);
    void SaveToStreamICO(TStream* Stream);
    void LoadFromFileCUR(const AnsiString& nf);
    void LoadFromStreamCUR(TStream* Stream);
    void LoadFromFilePXM(const AnsiString& nf);
    void LoadFromStreamPXM(TStream* Stream);
    void SaveToFilePXM(const AnsiString& nf);
    void SaveToStreamPXM(TStream* Stream);
    void LoadFromFileJP2(const AnsiString& nf);
    void LoadFromStreamJP2(TStream* Stream);
    void SaveToFileJP2(const AnsiString& nf);
    void SaveToStreamJP2(TStream* Stream);
    void LoadFromFileJ2K(const AnsiString& nf);
    void LoadFromStreamJ2K(TStream* Stream);
    void SaveToFileJ2K(const AnsiString& nf);
    void SaveToStreamJ2K(TStream* Stream);

    // ---- JPEG data without decoding ----
    // Puts Params' IPTC_Info into the JPEG file as its IPTC block (see Pxjpeg::PxJpegInjectIPTC): the
    // file is replaced through a temporary file once the new one is complete, and stays untouched when
    // the injection fails. True when the block was placed. A file that cannot be read or replaced sets
    // Aborting and raises.
    bool InjectJpegIPTC(const AnsiString& nf);
    bool InjectJpegIPTCStream(TStream* InStream, TStream* OutStream);

    // ---- Multi-image files, metafiles ----
    // Adds the image to the file as its last frame or page; returns the count the codec gives (-1 when
    // the call went to a worker, 0 on failure).
    int32_t InsertToFileGif(const AnsiString& nf);
    int32_t InsertToFileTIFF(const AnsiString& nf);
    // Makes the image a Width x Height drawing of a WMF or EMF file on the Background colour. A
    // negative side follows the other one in the metafile's proportions, both negative give the
    // metafile's own size; the larger side is at most 2800 pixels. A file that is no metafile sets
    // Aborting with the reason; a 0 side draws nothing. A file whose drawing asks for more work or
    // memory than a picture of its size may take (see TMetafile's budget) is drawn up to where it
    // stopped: that picture is kept, with Aborting and the reason.
    void ImportMetafile(const AnsiString& nf, int32_t Width, int32_t Height);
    // Draws a metafile over the image at (X, Y) in Width x Height pixels, sized as ImportMetafile
    // sizes it; what the metafile does not draw keeps the image's pixels. A 0 side draws nothing; a
    // drawing stopped at its budget is merged as far as it went, with Aborting and the reason.
    void MergeMetafile(const AnsiString& nf, int32_t X, int32_t Y, int32_t Width, int32_t Height);

    // ---- Scanners (see TPxTWainParams for what is asked of the source) ----
    // The scanner parameters; the component owns them.
    TPxTWainParams* GetTWainParams() const { return FTWainParams.get(); }
    // One image from the selected source into the working bitmap, in a modal conversation with the
    // source manager (the windows of the conversation get the window of the component's owner as their
    // parent, which has the focus again afterwards). Params get the image's size, depth and
    // resolution, the attached view its resolution; the target is refreshed and completion signalled
    // whatever happened. True when an image arrived; otherwise Aborting, with the reason in
    // GetErrorText (what the source manager said is in TWainParams' LastErrorCode and LastErrorText,
    // cleared at the start). True at once while a modeless connection is open. The conversation needs
    // the window thread: in AsyncMode the call waits for the calls made before it instead of going to
    // a worker.
    bool Acquire();
    // The source manager's dialog of sources; the source chosen becomes TWainParams' selection. False,
    // and the selection unchanged, when the user cancels or there is no source manager.
    bool SelectAcquireSource();
    // Opens a modeless connection to the selected source with the attached view as the parent of its
    // window: each page the source sends then comes through TWMultiCallBack, until AcquireClose or
    // until the source asks to close (TWCloseCallBack). False while a connection is open, without a
    // view, or when the source cannot be enabled. The connection is closed when the component goes.
    bool AcquireOpen();
    // Closes the modeless connection, when one is open.
    void AcquireClose();
    // The open modeless connection, or null.
    TPxTWConnection* GetOpenConnection() const { return FTWConnection; }
    // A page of the modeless connection. Unless DoAcquireBitmap handles it, the page becomes the image
    // (copied into the working bitmap), IOParams become Params (which already hold the page's size,
    // depth and resolution), the view gets the page's resolution and the target is refreshed.
    virtual void TWMultiCallBack(TPxBitmap* Bitmap, TIOParamsVals*& IOParams);
    // The modeless connection has ended: it is forgotten.
    virtual void TWCloseCallBack();
    // Fires OnAcquireBitmap (this component, the page, Handled).
    virtual void DoAcquireBitmap(TPxBitmap* ABitmap, bool& Handled);
    const TPxAcquireBitmapEvent& GetOnAcquireBitmap() const { return FOnAcquireBitmap; }
    void SetOnAcquireBitmap(TPxAcquireBitmapEvent Value) { FOnAcquireBitmap = std::move(Value); }

    // ---- Screen, video and network sources ----
    // Copies the screen, or the program's active window (with its frame, or its client area only),
    // into the image as 24-bit pixels; unless MouseCursor is crNone the arrow is drawn where the pointer
    // is. Nothing to copy (no active window, or a window system that does not lend its screen):
    // Aborting.
    void CaptureFromScreen(TPxCSSource Source, TCursor MouseCursor);
    // Opens the first video stream of an AVI file (closing the one open before); the number of frames,
    // 0 with Aborting when the file cannot be read.
    int32_t OpenAVIFile(const AnsiString& nf);
    // Loads frame Frame (from 0) of the open file; no file open or no such frame: nothing loaded.
    void LoadFromAVI(int32_t Frame);
    void CloseAVIFile();
    // Fetches an "http://" address (in any case) with an HTTP/1.1 GET, directly or through ProxyServer,
    // following up to five redirects to other "http://" addresses, and loads the body as LoadFromStream
    // does. The download's progress goes to OnProgress as the body arrives; Aborting set meanwhile (by
    // WaitThreads(true) or a progress handler) stops it. A wrong scheme, no path after the host, no
    // connection, a status other than 2xx, a body that is no picture, redirects that loop, are too many
    // or lead elsewhere, a fetch not done within URLTimeout, a stop or a body over URLMaxBody: Aborting,
    // with the reason in GetErrorText.
    void LoadFromURL(const AnsiString& URL);
    // "host:port" of an HTTP proxy, and the user name and password it asks for (Basic), or empty.
    const AnsiString& GetProxyServer() const { return FProxyServer; }
    void SetProxyServer(const AnsiString& Value) { FProxyServer = Value; }
    const AnsiString& GetProxyUserName() const { return FProxyUserName; }
    void SetProxyUserName(const AnsiString& Value) { FProxyUserName = Value; }
    const AnsiString& GetProxyUserPassword() const { return FProxyUserPassword; }
    void SetProxyUserPassword(const AnsiString& Value) { FProxyUserPassword = Value; }
    // How long a whole LoadFromURL fetch may take (milliseconds), and the largest body it takes.
    int32_t GetURLTimeout() const { return FURLTimeout; }
    void SetURLTimeout(int32_t Value) { FURLTimeout = std::max(Value, 1); }
    uint64_t GetURLMaxBody() const { return FURLMaxBody; }
    void SetURLMaxBody(uint64_t Value) { FURLMaxBody = Value; }

    // Resamples the image so that its horizontal and vertical resolution (Params' DpiX, DpiY) become
    // equal: the side across the longer extent grows or shrinks. Filtered (FilteredAdjustDPI) resamples
    // to 24 bits with a linear filter, else pixels are repeated in the image's own format.
    void AdjustDPI();
    // Loads and acquisitions equalise the resolution of what they bring (AdjustDPI).
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }

    // ---- Parameters only (never raise; a failure leaves Params.FileType 0) ----
    virtual void ParamsFromFileFormat(const AnsiString& nf, int32_t FileFormat);
    virtual void ParamsFromStreamFormat(TStream* Stream, int32_t FileFormat);
    void ParamsFromFile(const AnsiString& nf);
    void ParamsFromStream(TStream* Stream);

    // ---- Asynchronous calls ----
    // Whether the calling thread is one of this component's workers.
    bool IsInsideAsyncThreads() const;
    // Waits until no worker is left; with Abort, sets Aborting so that the running codec stops and
    // drops the calls still waiting for their turn. Not to be called from a worker of this component.
    void WaitThreads(bool Abort);
    // Workers running or waiting for their turn.
    int32_t GetThreadsCount() const;
    int32_t GetAsyncRunning() const { return GetThreadsCount(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TPxIOThread;

    void OnBitmapChange(TObject* Sender, bool Destroying);
    // An own working bitmap takes the component's default dither method.
    void SetOwnedWorking(std::unique_ptr<TPxBitmap> Bitmap) override;
    // Makes the working bitmap wrap the attached framework bitmap again.
    void ReWrap();
    // The bitmap a load decodes into: the working bitmap, or, on a worker loading for the attached view,
    // Handing's own new bitmap (then FHanding points at Handing until the caller clears it).
    TPxBitmap* HandingTarget(TPxHandedPicture& Handing);
    void WrapAttachedBitmap() override { ReWrap(); }
    // Saves write 1-bit and 24-bit images; any other depth is converted to 24-bit first.
    void PrepareForSave();
    void ResetProgress();
    void FillProgress();
    // The start of an operation on the working bitmap: Aborting as given, a fresh progress record.
    // Without a working bitmap the operation ends here (OnFinishWork fires) and the result is false.
    bool StartOperation(bool AbortingAtStart);

    // Hands Call (when there is one) to a worker when AsyncMode applies; true when it did.
    bool ReissueAsync(std::function<void()> Call);
    // Joins and frees the worker threads whose call has ended.
    void ReapWorkers();

    // The frame every load and save runs in (see the unit's comment for its error policy): Body,
    // then on failure Aborting with the reason and OnFailure, then the completion signal, then the
    // exception, if there was one, goes on to the caller.
    void RunOperation(const std::function<void()>& Body, const std::function<void()>& OnFailure);
    int32_t Load(const TPxIOJob& Job);
    void Save(const TPxIOJob& Job);
    int32_t RunReader(const TPxFormat& F, TStream* Stream, int64_t DataLength, bool FromPosition,
                      TPxBitmap* Into);
    // Header: the identifier of the stream header to put before the image, or null.
    void RunWriter(const TPxFormat& F, TStream* Stream, const char* Header);
    void AfterLoad(const TPxFormat& F, const AnsiString& nf, bool SetViewDPI);
    // AdjustDPI on Target, the picture being made (the working bitmap, or a worker's own).
    void AdjustDPIOf(TPxBitmap* Target);
    // Reads only the parameters of a file of the given type from the stream (DataLength: PCX and BMP).
    void ReadParams(TStream* Stream, int32_t FileFormat, int64_t DataLength);
    int32_t InsertImageMember(int32_t FileType, const AnsiString& nf);
    // What a call of a facility this build lacks does: Aborting with the reason, completion.
    void Unavailable(const AnsiString& Why);
    // Forgets the file of the last load: no name, no type, the image information reset.
    void ForgetFile();
    // What a load of a format that nothing can read does: forget the file, fail, signal completion.
    void UnknownLoad();

    // The ways into the frame: a format's member (a file when Stream is null), a registry row (null:
    // none), and the stream dispatch by file type number. Reissue: the call a worker makes again.
    int32_t LoadMember(int32_t FileType, const AnsiString& nf, TStream* Stream);
    void SaveMember(int32_t FileType, const AnsiString& nf, TStream* Stream);
    void LoadRegistry(const TPxFileFormatInfo* Row, const AnsiString& nf, TStream* Stream,
                      std::function<void()> Reissue);
    void SaveRegistry(const TPxFileFormatInfo* Row, const AnsiString& nf, TStream* Stream,
                      std::function<void()> Reissue);
    void LoadStreamByType(TStream* Stream, int32_t FileFormat);

    // The open AVI file, or null.
    std::unique_ptr<Pxavi::TAVIReader> FAVI;
    AnsiString FProxyServer;
    AnsiString FProxyUserName;
    AnsiString FProxyUserPassword;
    int32_t FURLTimeout = 30000;
    uint64_t FURLMaxBody = uint64_t(64) << 20;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    // Touched only by the worker that runs a load for the attached view: what the load gives the view
    // (a picture of the worker's own, its resolution and background), handed over by Update.
    TPxHandedPicture* FHanding = nullptr;
    // Settings.
    TColor FBackground = 0;
    TMsgLanguage FMsgLanguage = msSystem;
    TIOPreviewsParams FPreviewsParams;
    bool FSimplifiedParamsDialogs = true;
    TPxDoPreviewsEvent FOnDoPreviews;
    bool FApplyBackgroundToView = false;
    bool FStreamHeaders = false;
    std::unique_ptr<TFont> FPreviewFont;
    TPxIOPreviewEvent FOnIOPreview;
    TPxDialogsMeasureUnit FDialogsMeasureUnit = pxduInches;
    bool FFilteredPrint = true;
    TPxDitherMethod FDefaultDitherMethod = pxThreshold;
    std::unique_ptr<TIOParamsVals> FParams;
    std::unique_ptr<TPxTWainParams> FTWainParams;
    // The open modeless connection (null: none) and what it asks for, which must outlive it.
    TPxTWConnection* FTWConnection = nullptr;
    TPxTWAcquireSettings FTWSettings;
    TPxAcquireBitmapEvent FOnAcquireBitmap;
    TPxProgressEvent FOnProgress;
    TNotifyEvent FOnFinishWork;
    TProgressRec FProgress;
    std::atomic<bool> FAborting{false};
    std::atomic<bool> FAsyncMode{false};
    // Guarded by FWorkerLock: the workers whose call has not ended, oldest first (the oldest is the one
    // that runs), and every worker thread not yet joined.
    mutable std::mutex FWorkerLock;
    std::condition_variable FWorkerChanged;
    std::vector<TPxIOThread*> FWorkers;
    std::vector<std::unique_ptr<TPxIOThread>> FWorkerThreads;
};

// A worker thread that runs one call of a TPxImageIO. It joins the component's worker list when it is
// made, waits for its turn, runs the call (which then runs synchronously, being inside a worker) and
// leaves the list; the component joins and frees the thread afterwards. An exception of the call sets
// the component's Aborting and goes no further.
class TPxIOThread : public TThread {
public:
    TPxIOThread(TPxImageIO* Owner, std::function<void()> Call);
    // Waits until the thread has ended.
    ~TPxIOThread() override;
    AnsiString ClassName() const override { return "TPxIOThread"; }
    // The worker's system thread id, 0 until it runs.
    uint32_t GetRecordedThreadID() const { return FRecordedID.load(); }

protected:
    void Execute() override;

private:
    friend class TPxImageIO;
    TPxImageIO* FOwner;
    std::function<void()> FCall;
    std::atomic<uint32_t> FRecordedID{0};
    // Guarded by the owner's worker lock: the call has begun; WaitThreads(true) dropped the call.
    bool FRunning = false;
    bool FDropped = false;
};
