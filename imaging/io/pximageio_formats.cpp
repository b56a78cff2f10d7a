// The image I/O component's loads and saves: the frames of the per-format members, the stream
// headers, and the dispatch by extension, by file type number and by content.
#include "imaging/io/pximageio_internal.h"

#include "imaging/core/pximageproc.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>

using namespace Pximageio;

namespace {

// Stream loads of these formats leave the view's resolution alone.
bool StreamLoadSetsDPI(int32_t FileType) {
    switch (FileType) {
    case ioGIF:
    case ioBMP:
    case ioTGA:
    case ioICO:
    case ioCUR:
        return false;
    default:
        return true;
    }
}

// Formats whose reader may return the image's transparency.
bool ReaderHasMask(int32_t FileType) {
    switch (FileType) {
    case ioPNG:
    case ioTIFF:
    case ioGIF:
    case ioTGA:
    case ioICO:
    case ioCUR:
        return true;
    default:
        return false;
    }
}

// The JPEG marker (APP13) that carries a file's IPTC block.
constexpr uint8_t IPTCMarker = 237;

// Formats whose writer takes the alpha channel.
bool WriterHasMask(int32_t FileType) {
    return FileType == ioPNG || FileType == ioTGA;
}

// The identifier of the 12-byte stream header a stream save puts before the image when StreamHeaders
// is set (null: the format has none).
const char* StreamHeaderId(int32_t FileType) {
    switch (FileType) {
    case ioJPEG:
        return "JFIF";
    case ioTIFF:
        return "TIFF";
    case ioPCX:
        return "PCX2";
    default:
        return nullptr;
    }
}

constexpr int32_t StreamHeaderSize = 12;

// A stream header: the identifier (bytes up to the first zero of the first five) and the Int32 length
// of the image data at offset 8. False when fewer than 12 bytes remain.
bool ReadStreamHeader(TStream* Stream, AnsiString& Id, int32_t& Length) {
    uint8_t h[StreamHeaderSize];
    if (Stream->Read(h, StreamHeaderSize) != StreamHeaderSize) return false;
    Id = HeaderIdent(h, 5);
    std::memcpy(&Length, h + 8, 4);
    return true;
}

// Runs Body, then signals the end of the operation (DoFinishWork) whether Body raised or not.
template <typename TBody> void FinishAfter(TPxImageIO* IO, TBody&& Body) {
    try {
        Body();
    } catch (...) {
        IO->DoFinishWork();
        throw;
    }
    IO->DoFinishWork();
}

bool HasReader(int32_t FileType) {
    const TPxCodec* c = PxGetCodec(FileType);
    return c != nullptr && c->Read;
}

bool HasWriter(int32_t FileType) {
    const TPxCodec* c = PxGetCodec(FileType);
    return c != nullptr && c->Write;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Frames

void TPxImageIO::ForgetFile() {
    FParams->FileName.clear();
    FParams->FileType = 0;
    FParams->ResetInfo();
}

void TPxImageIO::UnknownLoad() {
    ForgetFile();
    FAborting.store(true);
    DoFinishWork();
}

int32_t TPxImageIO::RunReader(int32_t FileType, TStream* Stream, int64_t DataLength, bool FromPosition) {
    FWorking->RemoveAlphaChannel();
    TPxReadArgs a;
    a.Stream = Stream;
    a.Bitmap = FWorking;
    a.Params = FParams.get();
    a.Progress = &FProgress;
    a.NoMask = !ReaderHasMask(FileType);
    a.DataLength = DataLength;
    a.FromPosition = FromPosition;
    PxGetCodec(FileType)->Read(a);
    if (a.AlphaMask && !a.NoMask) FWorking->GetAlphaChannel()->CopyFromTPxMask(a.AlphaMask.get());
    return a.ImageCount;
}

void TPxImageIO::RunWriter(int32_t FileType, TStream* Stream) {
    TPxWriteArgs a;
    a.Stream = Stream;
    a.Bitmap = FWorking;
    a.Params = FParams.get();
    a.Progress = &FProgress;
    TPxMask mask;
    if (WriterHasMask(FileType) && FWorking->GetHasAlphaChannel()) {
        FWorking->GetAlphaChannel()->CopyToTPxMask(&mask);
        a.AlphaMask = &mask;
    }
    if (FileType == ioJPEG && FParams->IPTC_Info->GetEdited()) {
        // The edited IPTC list goes out as the file's APP13 marker.
        std::vector<uint8_t> block;
        FParams->IPTC_Info->SaveToStandardBuffer(block, true);
        if (block.size() <= Pxmarkers::MaxMarkerLength - 2) {
            TPxMarkerList* markers = FParams->JPEG_MarkerList.get();
            int32_t i = markers->IndexOf(IPTCMarker);
            if (i >= 0)
                markers->SetMarker(i, IPTCMarker, block.data(), uint16_t(block.size()));
            else
                markers->AddMarker(IPTCMarker, block.data(), uint16_t(block.size()));
        }
    }
    PxGetCodec(FileType)->Write(a);
}

void TPxImageIO::TakeIPTCFromMarkers() {
    TPxMarkerList* markers = FParams->JPEG_MarkerList.get();
    int32_t i = markers->IndexOf(IPTCMarker);
    if (i >= 0)
        FParams->IPTC_Info->LoadFromStandardBuffer(markers->GetMarkerData(i), markers->GetMarkerLength(i));
}

void TPxImageIO::AfterLoad(int32_t FileType, const AnsiString& nf, bool SetViewDPI) {
    if (FileType == ioJPEG) TakeIPTCFromMarkers();
    FParams->FileName = nf;
    FParams->FileType = FileType;
    if (FAttachedPxImage != nullptr && SetViewDPI) FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
    if (FileType == ioPNG) SetBackground(Pximageproc::TRGB2TColor(FParams->PNG_Background));
    if (FileType == ioGIF)
        SetBackground(Pximageproc::TRGB2TColor(FParams->GIF_FlagTranspColor ? FParams->GIF_TranspColor
                                                                            : FParams->GIF_Background));
    Update();
}

int32_t TPxImageIO::LoadFileMember(int32_t FileType, const AnsiString& nf) {
    FAborting.store(true);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return 0;
    }
    int32_t count = 0;
    FinishAfter(this, [&] {
        ReWrap();
        FParams->ResetInfo();
        TFileStream fs(nf, fmOpenRead | fmShareDenyWrite);
        FAborting.store(false);
        FillProgress();
        int64_t dataLength = 0;
        if (FileType == ioPNG) FParams->PNG_Background = Pximageproc::TColor2TRGB(GetBackground());
        if (FileType == ioPCX || FileType == ioBMP) dataLength = fs.GetSize();
        if (FileType == ioPCX) {
            FParams->FileName = nf;
            FParams->FileType = ioPCX;
        }
        count = RunReader(FileType, &fs, dataLength, true);
        AfterLoad(FileType, nf, true);
    });
    return count;
}

int32_t TPxImageIO::LoadStreamMember(int32_t FileType, TStream* Stream) {
    FAborting.store(false);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return 0;
    }
    int32_t count = 0;
    FinishAfter(this, [&] {
        ReWrap();
        FParams->ResetInfo();
        FillProgress();
        const int64_t start = Stream->GetPosition();
        // Where the stream is left after the image (-1: where the reader left it).
        int64_t after = -1;
        int64_t dataLength = 0;
        bool fromPosition = true;
        bool refused = false;
        AnsiString id;
        int32_t len = 0;
        // The header's length is untrusted: it is cut to the bytes that follow it, and the stream is
        // left after them.
        auto takeLength = [&] {
            len = int32_t(std::clamp<int64_t>(len, 0, Classes::BytesLeft(Stream)));
            after = start + StreamHeaderSize + len;
            return true;
        };
        switch (FileType) {
        case ioJPEG:
            // A stream header is recognised whatever StreamHeaders says.
            if (ReadStreamHeader(Stream, id, len) && id == "JFIF")
                takeLength();
            else
                Stream->SetPosition(start);
            break;
        case ioTIFF:
            if (FStreamHeaders) {
                fromPosition = false;
                if (!ReadStreamHeader(Stream, id, len) || id != "TIFF")
                    refused = true;
                else
                    takeLength();
            }
            break;
        case ioPCX:
            if (FStreamHeaders) {
                if (!ReadStreamHeader(Stream, id, len) || id.compare(0, 3, "PCX") != 0) {
                    refused = true;
                } else if (id == "PCX2") {
                    if (takeLength()) dataLength = len;
                } else {
                    // The older 4-byte header without a length.
                    Stream->SetPosition(start + 4);
                    dataLength = Classes::BytesLeft(Stream);
                }
            } else {
                dataLength = Classes::BytesLeft(Stream);
            }
            break;
        default:
            break;
        }
        if (refused) {
            FAborting.store(true);
        } else {
            count = RunReader(FileType, Stream, dataLength, fromPosition);
            if (after >= 0) Stream->SetPosition(after);
            AfterLoad(FileType, AnsiString(), StreamLoadSetsDPI(FileType));
        }
    });
    return count;
}

void TPxImageIO::SaveFileMember(int32_t FileType, const AnsiString& nf) {
    FAborting.store(true);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        PrepareForSave();
        TSafeFileWriter file(nf);
        FAborting.store(false);
        FillProgress();
        RunWriter(FileType, file.Stream());
        // A writer that failed leaves the old file as it was.
        if (FAborting.load())
            file.Discard();
        else
            file.Commit();
    });
}

void TPxImageIO::SaveStreamMember(int32_t FileType, TStream* Stream) {
    FAborting.store(false);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        PrepareForSave();
        FillProgress();
        const char* header = FStreamHeaders ? StreamHeaderId(FileType) : nullptr;
        if (header == nullptr) {
            RunWriter(FileType, Stream);
        } else {
            // A placeholder first; identifier and length once the image is written.
            const int64_t at = Stream->GetPosition();
            uint8_t h[StreamHeaderSize] = {};
            Stream->WriteBuffer(h, StreamHeaderSize);
            RunWriter(FileType, Stream);
            const int64_t end = Stream->GetPosition();
            // A failed image gets no header: its placeholder of zeros tells readers nothing is there.
            if (!FAborting.load()) {
                std::memcpy(h, header, std::strlen(header));
                int32_t len = int32_t(end - at - StreamHeaderSize);
                std::memcpy(h + 8, &len, 4);
                Stream->SetPosition(at);
                Stream->WriteBuffer(h, StreamHeaderSize);
                Stream->SetPosition(end);
            }
        }
    });
}

int32_t TPxImageIO::LoadFileCall(int32_t FileType, const AnsiString& nf, std::function<void()> Reissue) {
    if (!HasReader(FileType)) {
        UnknownLoad();
        return 0;
    }
    if (ReissueAsync(std::move(Reissue))) return -1;
    return LoadFileMember(FileType, nf);
}

int32_t TPxImageIO::LoadStreamCall(int32_t FileType, TStream* Stream, std::function<void()> Reissue) {
    if (!HasReader(FileType)) {
        UnknownLoad();
        return 0;
    }
    if (ReissueAsync(std::move(Reissue))) return -1;
    return LoadStreamMember(FileType, Stream);
}

void TPxImageIO::SaveFileCall(int32_t FileType, const AnsiString& nf, std::function<void()> Reissue) {
    if (!HasWriter(FileType)) {
        FAborting.store(true);
        return;
    }
    if (ReissueAsync(std::move(Reissue))) return;
    SaveFileMember(FileType, nf);
}

void TPxImageIO::SaveStreamCall(int32_t FileType, TStream* Stream, std::function<void()> Reissue) {
    if (!HasWriter(FileType)) {
        FAborting.store(true);
        return;
    }
    if (ReissueAsync(std::move(Reissue))) return;
    SaveStreamMember(FileType, Stream);
}

// ---------------------------------------------------------------------------------------------------
// Per-format members

#define PX_FILE_LOAD(Name, Type)                                                                             \
    void TPxImageIO::Name(const AnsiString& nf) {                                                            \
        LoadFileCall(Type, nf, [this, nf] { Name(nf); });                                                    \
    }
#define PX_STREAM_LOAD(Name, Type)                                                                           \
    void TPxImageIO::Name(TStream* Stream) {                                                                 \
        LoadStreamCall(Type, Stream, [this, Stream] { Name(Stream); });                                      \
    }
#define PX_FILE_SAVE(Name, Type)                                                                             \
    void TPxImageIO::Name(const AnsiString& nf) {                                                            \
        SaveFileCall(Type, nf, [this, nf] { Name(nf); });                                                    \
    }
#define PX_STREAM_SAVE(Name, Type)                                                                           \
    void TPxImageIO::Name(TStream* Stream) {                                                                 \
        SaveStreamCall(Type, Stream, [this, Stream] { Name(Stream); });                                      \
    }
#define PX_FORMAT(Suffix, Type)                                                                              \
    PX_FILE_LOAD(LoadFromFile##Suffix, Type)                                                                 \
    PX_STREAM_LOAD(LoadFromStream##Suffix, Type)                                                             \
    PX_FILE_SAVE(SaveToFile##Suffix, Type)                                                                   \
    PX_STREAM_SAVE(SaveToStream##Suffix, Type)

PX_FORMAT(PNG, ioPNG)
PX_FORMAT(Jpeg, ioJPEG)
PX_FORMAT(PCX, ioPCX)
PX_FORMAT(BMP, ioBMP)
PX_FORMAT(TGA, ioTGA)
PX_FORMAT(ICO, ioICO)
PX_FORMAT(PXM, ioPXM)
PX_FORMAT(JP2, ioJP2)
PX_FORMAT(J2K, ioJ2K)
PX_FILE_LOAD(LoadFromFileCUR, ioCUR)
PX_STREAM_LOAD(LoadFromStreamCUR, ioCUR)
PX_FILE_SAVE(SaveToFileTIFF, ioTIFF)
PX_STREAM_SAVE(SaveToStreamTIFF, ioTIFF)
PX_FILE_SAVE(SaveToFileGif, ioGIF)
PX_STREAM_SAVE(SaveToStreamGif, ioGIF)

int32_t TPxImageIO::LoadFromFileTIFF(const AnsiString& nf) {
    return LoadFileCall(ioTIFF, nf, [this, nf] { LoadFromFileTIFF(nf); });
}

int32_t TPxImageIO::LoadFromStreamTIFF(TStream* Stream) {
    return LoadStreamCall(ioTIFF, Stream, [this, Stream] { LoadFromStreamTIFF(Stream); });
}

int32_t TPxImageIO::LoadFromFileGif(const AnsiString& nf) {
    return LoadFileCall(ioGIF, nf, [this, nf] { LoadFromFileGif(nf); });
}

int32_t TPxImageIO::LoadFromStreamGif(TStream* Stream) {
    return LoadStreamCall(ioGIF, Stream, [this, Stream] { LoadFromStreamGif(Stream); });
}

// ---------------------------------------------------------------------------------------------------
// Dispatch by extension

namespace {

template <size_t N> bool ExtIn(const AnsiString& Ext, const char* const (&List)[N]) {
    for (const char* e : List)
        if (Ext == e) return true;
    return false;
}

constexpr const char* JpegExts[] = {".jpg", ".jpeg", ".jpe"};
constexpr const char* J2KExts[] = {".j2k", ".jpc", ".j2c"};
constexpr const char* TIFFExts[] = {".tif", ".tiff", ".fax", ".g3n", ".g3f"};
constexpr const char* BMPExts[] = {".bmp", ".dib", ".rle"};
constexpr const char* TGAExts[] = {".tga", ".targa", ".vda", ".icb", ".vst", ".win"};
constexpr const char* PXMExts[] = {".pxm", ".ppm", ".pgm", ".pbm"};

} // namespace

void TPxImageIO::LoadFromFile(const AnsiString& nf) {
    if (FWorking == nullptr) return;
    if (nf.empty()) {
        FAborting.store(true);
        DoFinishWork();
        return;
    }
    const AnsiString ext = LowerExt(nf);
    if (Sysutils::LowerCase(nf.substr(0, 7)) == "http://") {
        // Loading over HTTP is not part of this build: as an unknown format.
        UnknownLoad();
        return;
    }
    if (ExtIn(ext, JpegExts))
        LoadFromFileJpeg(nf);
    else if (ext == ".jp2")
        LoadFromFileJP2(nf);
    else if (ExtIn(ext, J2KExts))
        LoadFromFileJ2K(nf);
    else if (ext == ".png")
        LoadFromFilePNG(nf);
    else if (ExtIn(ext, TIFFExts))
        LoadFromFileTIFF(nf);
    else if (ext == ".pcx")
        LoadFromFilePCX(nf);
    else if (ext == ".gif")
        LoadFromFileGif(nf);
    else if (ext == ".wmf" || ext == ".emf")
        UnknownLoad(); // metafiles are not drawn in this build
    else if (ExtIn(ext, BMPExts))
        LoadFromFileBMP(nf);
    else if (ext == ".cur")
        LoadFromFileCUR(nf);
    else if (ext == ".ico")
        LoadFromFileICO(nf);
    else if (ExtIn(ext, TGAExts))
        LoadFromFileTGA(nf);
    else if (ExtIn(ext, PXMExts))
        LoadFromFilePXM(nf);
    else {
        ForgetFile();
        const TPxFileFormatInfo* row = PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1));
        if (row == nullptr || row->ReadFunction == nullptr) {
            FAborting.store(true);
            DoFinishWork();
            return;
        }
        if (ReissueAsync([this, nf] { LoadFromFile(nf); })) return;
        LoadFileRegistry(nf, *row);
    }
}

void TPxImageIO::LoadFileRegistry(const AnsiString& nf, const TPxFileFormatInfo& Row) {
    FAborting.store(true);
    ResetProgress();
    ReWrap();
    TFileStream fs(nf, fmOpenRead | fmShareDenyWrite);
    FAborting.store(false);
    FillProgress();
    FParams->FileName = nf;
    FParams->FileType = Row.FileType;
    try {
        FWorking->RemoveAlphaChannel();
        Row.ReadFunction(&fs, FWorking, *FParams, FProgress, false);
    } catch (...) {
        FAborting.store(true);
    }
    if (!FAborting.load() && FAttachedPxImage != nullptr)
        FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
    Update();
    DoFinishWork();
}

void TPxImageIO::SaveToFile(const AnsiString& nf) {
    if (nf.empty()) return;
    const AnsiString ext = LowerExt(nf);
    if (ExtIn(ext, JpegExts))
        SaveToFileJpeg(nf);
    else if (ext == ".jp2")
        SaveToFileJP2(nf);
    else if (ExtIn(ext, J2KExts))
        SaveToFileJ2K(nf);
    else if (ext == ".pcx")
        SaveToFilePCX(nf);
    else if (ext == ".gif")
        SaveToFileGif(nf);
    else if (ExtIn(ext, TIFFExts))
        SaveToFileTIFF(nf);
    else if (ext == ".png")
        SaveToFilePNG(nf);
    else if (ExtIn(ext, BMPExts))
        SaveToFileBMP(nf);
    else if (ExtIn(ext, TGAExts))
        SaveToFileTGA(nf);
    else if (ExtIn(ext, PXMExts))
        SaveToFilePXM(nf);
    else if (ext == ".ico")
        SaveToFileICO(nf);
    else {
        const TPxFileFormatInfo* row = PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1));
        if (row == nullptr || row->WriteFunction == nullptr) {
            FAborting.store(true);
            return;
        }
        if (ReissueAsync([this, nf] { SaveToFile(nf); })) return;
        SaveFileRegistry(nf, *row);
    }
}

void TPxImageIO::SaveFileRegistry(const AnsiString& nf, const TPxFileFormatInfo& Row) {
    FAborting.store(true);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        PrepareForSave();
        TSafeFileWriter file(nf);
        FAborting.store(false);
        FillProgress();
        FParams->FileName = nf;
        FParams->FileType = Row.FileType;
        Row.WriteFunction(file.Stream(), FWorking, *FParams, FProgress);
        if (FAborting.load())
            file.Discard();
        else
            file.Commit();
    });
}

// ---------------------------------------------------------------------------------------------------
// Dispatch by file type number and by content

void TPxImageIO::LoadFromFileFormat(const AnsiString& nf, int32_t FileFormat) {
    switch (FileFormat) {
    case ioTIFF:
        LoadFromFileTIFF(nf);
        break;
    case ioGIF:
        LoadFromFileGif(nf);
        break;
    case ioJPEG:
        LoadFromFileJpeg(nf);
        break;
    case ioPCX:
        LoadFromFilePCX(nf);
        break;
    case ioBMP:
        LoadFromFileBMP(nf);
        break;
    case ioICO:
        LoadFromFileICO(nf);
        break;
    case ioCUR:
        LoadFromFileCUR(nf);
        break;
    case ioPNG:
        LoadFromFilePNG(nf);
        break;
    case ioWMF:
    case ioEMF:
        UnknownLoad(); // metafiles are not drawn in this build
        break;
    case ioTGA:
        LoadFromFileTGA(nf);
        break;
    case ioPXM:
        LoadFromFilePXM(nf);
        break;
    case ioJP2:
        LoadFromFileJP2(nf);
        break;
    case ioJ2K:
        LoadFromFileJ2K(nf);
        break;
    default:
        LoadFileFormatRegistry(nf, FileFormat);
        break;
    }
}

void TPxImageIO::LoadFileFormatRegistry(const AnsiString& nf, int32_t FileFormat) {
    ForgetFile();
    const TPxFileFormatInfo* row = PxFileFormatGetInfo(FileFormat);
    if (row == nullptr || row->ReadFunction == nullptr) {
        FAborting.store(true);
        DoFinishWork();
        return;
    }
    if (ReissueAsync([this, nf, FileFormat] { LoadFromFileFormat(nf, FileFormat); })) return;
    FAborting.store(true);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        TFileStream fs(nf, fmOpenRead | fmShareDenyWrite);
        FAborting.store(false);
        FillProgress();
        FParams->FileName = nf;
        FParams->FileType = row->FileType;
        FWorking->RemoveAlphaChannel();
        row->ReadFunction(&fs, FWorking, *FParams, FProgress, false);
        if (FAttachedPxImage != nullptr) FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
        Update();
    });
}

void TPxImageIO::LoadFromStream(TStream* Stream) {
    if (ReissueAsync([this, Stream] { LoadFromStream(Stream); })) return;
    const int64_t at = Stream->GetPosition();
    int32_t type = FindStreamFormat(Stream);
    Stream->SetPosition(at);
    LoadStreamByType(Stream, type);
}

void TPxImageIO::LoadFromStreamFormat(TStream* Stream, int32_t FileFormat) {
    if (ReissueAsync([this, Stream, FileFormat] { LoadFromStreamFormat(Stream, FileFormat); })) return;
    LoadStreamByType(Stream, FileFormat);
}

void TPxImageIO::LoadStreamByType(TStream* Stream, int32_t FileFormat) {
    switch (FileFormat) {
    case ioTIFF:
        LoadFromStreamTIFF(Stream);
        break;
    case ioGIF:
        LoadFromStreamGif(Stream);
        break;
    case ioJPEG:
        LoadFromStreamJpeg(Stream);
        break;
    case ioPCX:
        LoadFromStreamPCX(Stream);
        break;
    case ioBMP:
        LoadFromStreamBMP(Stream);
        break;
    case ioICO:
        LoadFromStreamICO(Stream);
        break;
    case ioCUR:
        LoadFromStreamCUR(Stream);
        break;
    case ioPNG:
        LoadFromStreamPNG(Stream);
        break;
    case ioTGA:
        LoadFromStreamTGA(Stream);
        break;
    case ioPXM:
        LoadFromStreamPXM(Stream);
        break;
    case ioJP2:
        LoadFromStreamJP2(Stream);
        break;
    case ioJ2K:
        LoadFromStreamJ2K(Stream);
        break;
    default:
        LoadStreamRegistry(Stream, FileFormat);
        break;
    }
}

void TPxImageIO::LoadStreamRegistry(TStream* Stream, int32_t FileFormat) {
    ForgetFile();
    ResetProgress();
    const TPxFileFormatInfo* row = PxFileFormatGetInfo(FileFormat);
    if (row == nullptr || row->ReadFunction == nullptr) {
        FAborting.store(true);
        DoFinishWork();
        return;
    }
    FAborting.store(false);
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        FillProgress();
        FParams->FileType = row->FileType;
        FWorking->RemoveAlphaChannel();
        row->ReadFunction(Stream, FWorking, *FParams, FProgress, false);
        if (FAttachedPxImage != nullptr) FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
        Update();
    });
}

void TPxImageIO::SaveToStream(TStream* Stream, int32_t FileFormat) {
    if (ReissueAsync([this, Stream, FileFormat] { SaveToStream(Stream, FileFormat); })) return;
    switch (FileFormat) {
    case ioTIFF:
        SaveToStreamTIFF(Stream);
        break;
    case ioGIF:
        SaveToStreamGif(Stream);
        break;
    case ioJPEG:
        SaveToStreamJpeg(Stream);
        break;
    case ioPCX:
        SaveToStreamPCX(Stream);
        break;
    case ioBMP:
        SaveToStreamBMP(Stream);
        break;
    case ioICO:
        SaveToStreamICO(Stream);
        break;
    case ioPNG:
        SaveToStreamPNG(Stream);
        break;
    case ioTGA:
        SaveToStreamTGA(Stream);
        break;
    case ioPXM:
        SaveToStreamPXM(Stream);
        break;
    case ioJP2:
        SaveToStreamJP2(Stream);
        break;
    case ioJ2K:
        SaveToStreamJ2K(Stream);
        break;
    default:
        SaveStreamRegistry(Stream, FileFormat);
        break;
    }
}

void TPxImageIO::SaveStreamRegistry(TStream* Stream, int32_t FileFormat) {
    const TPxFileFormatInfo* row = PxFileFormatGetInfo(FileFormat);
    if (row == nullptr || row->WriteFunction == nullptr) {
        FAborting.store(true);
        return;
    }
    FAborting.store(false);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return;
    }
    FinishAfter(this, [&] {
        ReWrap();
        PrepareForSave();
        FillProgress();
        FParams->FileType = row->FileType;
        row->WriteFunction(Stream, FWorking, *FParams, FProgress);
    });
}

// ---------------------------------------------------------------------------------------------------
// Multi-image files, metafiles and scanners

void TPxImageIO::Unavailable(const AnsiString& Why) {
    FProgress.ErrorText = Why;
    FAborting.store(true);
    DoFinishWork();
}

int32_t TPxImageIO::InsertToFileGif(const AnsiString& nf) {
    if (ReissueAsync([this, nf] { InsertToFileGif(nf); })) return -1;
    return InsertImageMember(ioGIF, nf);
}

int32_t TPxImageIO::InsertToFileTIFF(const AnsiString& nf) {
    if (ReissueAsync([this, nf] { InsertToFileTIFF(nf); })) return -1;
    return InsertImageMember(ioTIFF, nf);
}

int32_t TPxImageIO::InsertImageMember(int32_t FileType, const AnsiString& nf) {
    // The TIFF member reports a file it cannot open as a failure; the GIF member starts clear.
    FAborting.store(FileType == ioTIFF);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return 0;
    }
    const TPxCodec* c = PxGetCodec(FileType);
    if (c == nullptr || !c->InsertImage) {
        Unavailable(FileType == ioGIF ? "Adding frames to GIF files is not available"
                                      : "Adding pages to TIFF files is not available");
        return 0;
    }
    int32_t result = 0;
    FinishAfter(this, [&] {
        ReWrap();
        PrepareForSave();
        if (FileType == ioGIF) {
            // The logical screen grows to hold the new frame.
            FParams->GIF_WinWidth = std::max(FParams->GIF_WinWidth, FWorking->GetWidth() + FParams->GIF_XPos);
            FParams->GIF_WinHeight =
                std::max(FParams->GIF_WinHeight, FWorking->GetHeight() + FParams->GIF_YPos);
        }
        TFileStream fs(nf, fmOpenReadWrite);
        FAborting.store(false);
        FillProgress();
        TPxWriteArgs a;
        a.Stream = &fs;
        a.Bitmap = FWorking;
        a.Params = FParams.get();
        a.Progress = &FProgress;
        a.Append = true;
        result = c->InsertImage(a);
    });
    return result;
}

void TPxImageIO::ImportMetafile(const AnsiString& nf, int32_t Width, int32_t Height) {
    if (ReissueAsync([this, nf, Width, Height] { ImportMetafile(nf, Width, Height); })) return;
    FAborting.store(false);
    ResetProgress();
    if (Width == 0 || Height == 0) {
        DoFinishWork();
        return;
    }
    // Windows metafiles need the platform's metafile player, which this system does not have.
    Unavailable("Windows metafiles cannot be drawn: \"" + nf + "\"");
}

bool TPxImageIO::Acquire() {
    bool started = false;
    if (ReissueAsync([this] { Acquire(); })) return true;
    FAborting.store(false);
    ResetProgress();
    if (FWorking == nullptr) {
        DoFinishWork();
        return started;
    }
    // No scanner interface: nothing is acquired and the window is left as it was.
    FProgress.ErrorText = "Scanners are not available";
    FAborting.store(true);
    Update();
    DoFinishWork();
    return started;
}

bool TPxImageIO::SelectAcquireSource() {
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Parameters only

void TPxImageIO::ReadParams(TStream* Stream, int32_t FileFormat, int64_t DataLength) {
    TPxBitmap scratch;
    TPxBitmap* target = FWorking != nullptr ? FWorking : &scratch;
    const TPxCodec* c = FileFormat >= ioTIFF && FileFormat <= ioJ2K ? PxGetCodec(FileFormat) : nullptr;
    if (c != nullptr && c->Read) {
        TPxReadArgs a;
        a.Stream = Stream;
        a.Bitmap = target;
        a.Params = FParams.get();
        a.Progress = &FProgress;
        a.Preview = true;
        a.NoMask = true;
        a.UseBackground = true;
        a.DataLength = DataLength;
        a.FromPosition = true;
        c->Read(a);
        if (FileFormat == ioJPEG) TakeIPTCFromMarkers();
        return;
    }
    const TPxFileFormatInfo* row = PxFileFormatGetInfo(FileFormat);
    if (row != nullptr && row->ReadFunction != nullptr)
        row->ReadFunction(Stream, target, *FParams, FProgress, true);
    else
        FAborting.store(true);
}

void TPxImageIO::ParamsFromFileFormat(const AnsiString& nf, int32_t FileFormat) {
    FParams->FileType = FileFormat;
    try {
        FParams->ResetInfo();
        FAborting.store(true);
        ResetProgress();
        TFileStream fs(nf, fmOpenRead | fmShareDenyWrite);
        FAborting.store(false);
        ReadParams(&fs, FileFormat, fs.GetSize());
        if (FAborting.load()) FParams->FileType = 0;
        FParams->FileName = nf;
    } catch (...) {
        FParams->FileType = 0;
    }
    DoFinishWork();
}

void TPxImageIO::ParamsFromStreamFormat(TStream* Stream, int32_t FileFormat) {
    FParams->FileType = FileFormat;
    try {
        FParams->ResetInfo();
        FAborting.store(false);
        ResetProgress();
        ReadParams(Stream, FileFormat, Classes::BytesLeft(Stream));
        if (FAborting.load()) FParams->FileType = 0;
    } catch (...) {
        FParams->FileType = 0;
    }
    DoFinishWork();
}

void TPxImageIO::ParamsFromFile(const AnsiString& nf) {
    try {
        ParamsFromFileFormat(nf, FindFileFormat(nf, true));
    } catch (...) {
        FParams->FileType = 0;
    }
}

void TPxImageIO::ParamsFromStream(TStream* Stream) {
    try {
        ParamsFromStreamFormat(Stream, FindStreamFormat(Stream));
    } catch (...) {
        FParams->FileType = 0;
    }
}
