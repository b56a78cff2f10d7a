// The image I/O component's loads and saves: the one frame every load and save runs in, with its one
// error policy; the stream headers; the dispatch by extension, by file type number and by content
// through the format table; the multi-image members; the parameter-only reads.
#include "imaging/io/pximageio_internal.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/scopeguard.h"

#include "imaging/io/pxcodecio.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

using namespace Pximageio;

namespace {

// Where a load's reader starts and what it is told: the data length (PCX and BMP), whether a TIFF
// starts at the stream's position, where the stream is left afterwards (-1: where the reader left
// it), and whether a stream header that had to be there was missing.
struct TReadPlace {
    int64_t DataLength = 0;
    bool FromPosition = true;
    int64_t After = -1;
    bool Refused = false;
};

// A stream header: the identifier (bytes up to the first zero of the first five) and the Int32 length
// of the image data at offset 8. False when fewer than 12 bytes remain.
bool ReadStreamHeader(TStream* Stream, AnsiString& Id, int32_t& Length) {
    uint8_t h[StreamHeaderSize];
    if (Stream->Read(h, StreamHeaderSize) != StreamHeaderSize) return false;
    Id = HeaderIdent(h, 5);
    std::memcpy(&Length, h + 8, 4);
    return true;
}

// The stream header of a stream load, by the format's rule.
TReadPlace StreamPlace(const TPxFormat& F, TStream* Stream, bool StreamHeaders) {
    TReadPlace p;
    const int64_t start = Stream->GetPosition();
    AnsiString id;
    int32_t len = 0;
    // The header's length is untrusted: it is cut to the bytes that follow it, and the stream is left
    // after them.
    auto takeLength = [&] {
        len = int32_t(std::clamp<int64_t>(len, 0, Classes::BytesLeft(Stream)));
        p.After = start + StreamHeaderSize + len;
    };
    switch (F.HeaderRule) {
    case pxhrNone:
        break;
    case pxhrJfif:
        if (ReadStreamHeader(Stream, id, len) && id == "JFIF")
            takeLength();
        else
            Stream->SetPosition(start);
        break;
    case pxhrTiff:
        if (!StreamHeaders) break;
        p.FromPosition = false;
        if (!ReadStreamHeader(Stream, id, len) || id != "TIFF")
            p.Refused = true;
        else
            takeLength();
        break;
    case pxhrPcx:
        if (!StreamHeaders) {
            p.DataLength = Classes::BytesLeft(Stream);
        } else if (!ReadStreamHeader(Stream, id, len) || id.compare(0, 3, "PCX") != 0) {
            p.Refused = true;
        } else if (id == "PCX2") {
            takeLength();
            p.DataLength = len;
            // A length of 0 would hand the reader the rest of the stream: the frame holds no image.
            p.Refused = len == 0;
        } else {
            // The older 4-byte header without a length.
            Stream->SetPosition(start + 4);
            p.DataLength = Classes::BytesLeft(Stream);
        }
        break;
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The frame and its error policy

void TPxImageIO::RunOperation(const std::function<void()>& Body, const std::function<void()>& OnFailure) {
    std::exception_ptr failure;
    try {
        Body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        FProgress.SetAborting(Pxcodecio::MessageOf(failure));
        if (OnFailure) OnFailure();
    }
    DoFinishWork();
    if (failure) std::rethrow_exception(failure);
}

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

int32_t TPxImageIO::Load(const TPxIOJob& Job) {
    const TPxFormat& f = Job.Format;
    const bool file = Job.Stream == nullptr;
    // A file load fails until its file is open.
    if (!StartOperation(file)) return 0;
    int32_t count = 0;
    bool read = false;
    // On a worker, a view's picture is decoded into a bitmap of the worker's own: the window thread goes
    // on painting the old one until it takes the new one over.
    TPxHandedPicture handing;
    TPxBitmap* into = HandingTarget(handing);
    TScopeExit stopHanding([this] { FHanding = nullptr; });
    RunOperation(
        [&] {
            ReWrap();
            ForgetFile();
            std::optional<TFileStream> fs;
            TStream* stream = Job.Stream;
            TReadPlace place;
            if (file) {
                fs.emplace(Job.FileName, fmOpenRead | fmShareDenyWrite);
                stream = &*fs;
                FAborting.store(false);
                if (f.FileDataLength) place.DataLength = fs->GetSize();
            }
            FillProgress();
            if (!file) place = StreamPlace(f, stream, FStreamHeaders);
            if (place.Refused) {
                FAborting.store(true);
                return;
            }
            FParams->FileName = Job.FileName;
            FParams->FileType = f.FileType;
            if (file && f.BeforeFileRead) f.BeforeFileRead(*this, *FParams);
            read = true;
            count = RunReader(f, stream, place.DataLength, place.FromPosition, into);
            if (place.After >= 0) stream->SetPosition(place.After);
            AfterLoad(f, Job.FileName, file || f.StreamLoadSetsDPI);
        },
        // The reader may have changed the working bitmap before it failed: the target shows what it
        // holds now.
        [&] {
            if (read) Update();
        });
    return count;
}

void TPxImageIO::Save(const TPxIOJob& Job) {
    const TPxFormat& f = Job.Format;
    const bool file = Job.Stream == nullptr;
    // A file save fails until its file is made.
    if (!StartOperation(file)) return;
    RunOperation(
        [&] {
            ReWrap();
            PrepareForSave();
            std::optional<TSafeFileWriter> out;
            TStream* stream = Job.Stream;
            if (file) {
                out.emplace(Job.FileName);
                stream = out->Stream();
                FAborting.store(false);
            }
            FillProgress();
            if (Job.ViaRegistry) {
                if (file) FParams->FileName = Job.FileName;
                FParams->FileType = f.FileType;
            }
            RunWriter(f, stream, !file && FStreamHeaders ? f.HeaderId : nullptr);
            // A writer that failed leaves the old file as it was.
            if (out && FAborting.load())
                out->Discard();
            else if (out)
                out->Commit();
        },
        nullptr);
}

int32_t TPxImageIO::RunReader(const TPxFormat& F, TStream* Stream, int64_t DataLength, bool FromPosition,
                              TPxBitmap* Into) {
    Into->RemoveAlphaChannel();
    TPxReadArgs a;
    a.Stream = Stream;
    a.Bitmap = Into;
    a.Params = FParams.get();
    a.Progress = &FProgress;
    a.NoMask = !F.ReaderMask;
    a.DataLength = DataLength;
    a.FromPosition = FromPosition;
    F.Codec.Read(a);
    if (a.AlphaMask && !a.NoMask) Into->GetAlphaChannel()->CopyFromTPxMask(a.AlphaMask.get());
    return a.ImageCount;
}

void TPxImageIO::RunWriter(const TPxFormat& F, TStream* Stream, const char* Header) {
    TPxWriteArgs a;
    a.Stream = Stream;
    a.Bitmap = FWorking;
    a.Params = FParams.get();
    a.Progress = &FProgress;
    TPxMask mask;
    if (F.WriterMask && FWorking->GetHasAlphaChannel()) {
        FWorking->GetAlphaChannel()->CopyToTPxMask(&mask);
        a.AlphaMask = &mask;
    }
    if (F.BeforeWrite) F.BeforeWrite(*FParams);
    if (Header == nullptr) {
        F.Codec.Write(a);
        return;
    }
    // A placeholder first; identifier and length once the image is written.
    const int64_t at = Stream->GetPosition();
    uint8_t h[StreamHeaderSize] = {};
    Stream->WriteBuffer(h, StreamHeaderSize);
    F.Codec.Write(a);
    const int64_t end = Stream->GetPosition();
    // A failed image gets no header: its placeholder of zeros tells readers nothing is there.
    if (FAborting.load()) return;
    std::memcpy(h, Header, std::strlen(Header));
    const int32_t len = int32_t(end - at - StreamHeaderSize);
    std::memcpy(h + 8, &len, 4);
    Stream->SetPosition(at);
    Stream->WriteBuffer(h, StreamHeaderSize);
    Stream->SetPosition(end);
}

void TPxImageIO::AfterLoad(const TPxFormat& F, const AnsiString& nf, bool SetViewDPI) {
    if (F.TakeMetadata) F.TakeMetadata(*FParams);
    FParams->FileName = nf;
    FParams->FileType = F.FileType;
    if (FAutoAdjustDPI && !FAborting.load()) {
        TPxBitmap* target = FHanding != nullptr ? FHanding->Bitmap.get() : FWorking;
        if (target != nullptr) AdjustDPIOf(target);
    }
    if (FAttachedPxImage != nullptr && SetViewDPI) {
        if (FHanding != nullptr)
            FHanding->Dpi = {FParams->DpiX, FParams->DpiY};
        else
            FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
    }
    if (F.AfterLoad) F.AfterLoad(*this, *FParams);
    Update();
}

// ---------------------------------------------------------------------------------------------------
// The ways in: per-format members and registry rows

int32_t TPxImageIO::LoadMember(int32_t FileType, const AnsiString& nf, TStream* Stream) {
    const TPxFormat* f = FormatOf(FileType);
    if (f != nullptr && f->FileLoad && Stream == nullptr) {
        f->FileLoad(*this, nf);
        return 0;
    }
    if (f == nullptr || !f->Codec.Read) {
        // Until a format's codec is there, its members behave as for an unknown format.
        UnknownLoad();
        return 0;
    }
    if (ReissueAsync([this, FileType, nf, Stream] { LoadMember(FileType, nf, Stream); })) return -1;
    return Load(TPxIOJob{*f, nf, Stream, false});
}

void TPxImageIO::SaveMember(int32_t FileType, const AnsiString& nf, TStream* Stream) {
    const TPxFormat* f = FormatOf(FileType);
    if (f == nullptr || !f->Codec.Write) {
        FAborting.store(true);
        return;
    }
    if (ReissueAsync([this, FileType, nf, Stream] { SaveMember(FileType, nf, Stream); })) return;
    Save(TPxIOJob{*f, nf, Stream, false});
}

void TPxImageIO::LoadRegistry(const TPxFileFormatInfo* Row, const AnsiString& nf, TStream* Stream,
                              std::function<void()> Reissue) {
    if (Row == nullptr || Row->ReadFunction == nullptr) {
        UnknownLoad();
        return;
    }
    if (ReissueAsync(std::move(Reissue))) return;
    const TPxFormat f = RegistryFormat(*Row);
    Load(TPxIOJob{f, nf, Stream, true});
}

void TPxImageIO::SaveRegistry(const TPxFileFormatInfo* Row, const AnsiString& nf, TStream* Stream,
                              std::function<void()> Reissue) {
    // A format nothing can write fails at once, without a completion signal.
    if (Row == nullptr || Row->WriteFunction == nullptr) {
        FAborting.store(true);
        return;
    }
    if (ReissueAsync(std::move(Reissue))) return;
    const TPxFormat f = RegistryFormat(*Row);
    Save(TPxIOJob{f, nf, Stream, true});
}

// The per-format members. The loads of the multi-image formats return the reader's image count.
#define PX_FORMAT_MEMBERS(Suffix, Type, LoadResult)                                                          \
    LoadResult TPxImageIO::LoadFromFile##Suffix(const AnsiString& nf) {                                      \
        return LoadResult(LoadMember(Type, nf, nullptr));                                                    \
    }                                                                                                        \
    LoadResult TPxImageIO::LoadFromStream##Suffix(TStream* Stream) {                                         \
        return LoadResult(LoadMember(Type, AnsiString(), Stream));                                           \
    }                                                                                                        \
    void TPxImageIO::SaveToFile##Suffix(const AnsiString& nf) {                                              \
        SaveMember(Type, nf, nullptr);                                                                       \
    }                                                                                                        \
    void TPxImageIO::SaveToStream##Suffix(TStream* Stream) {                                                 \
        SaveMember(Type, AnsiString(), Stream);                                                              \
    }

PX_FORMAT_MEMBERS(PNG, ioPNG, void)
PX_FORMAT_MEMBERS(Jpeg, ioJPEG, void)
PX_FORMAT_MEMBERS(TIFF, ioTIFF, int32_t)
PX_FORMAT_MEMBERS(Gif, ioGIF, int32_t)
PX_FORMAT_MEMBERS(PCX, ioPCX, void)
PX_FORMAT_MEMBERS(BMP, ioBMP, void)
PX_FORMAT_MEMBERS(TGA, ioTGA, void)
PX_FORMAT_MEMBERS(ICO, ioICO, void)
PX_FORMAT_MEMBERS(PXM, ioPXM, void)
PX_FORMAT_MEMBERS(JP2, ioJP2, void)
PX_FORMAT_MEMBERS(J2K, ioJ2K, void)
#undef PX_FORMAT_MEMBERS

// There is no cursor writer.
void TPxImageIO::LoadFromFileCUR(const AnsiString& nf) {
    LoadMember(ioCUR, nf, nullptr);
}
void TPxImageIO::LoadFromStreamCUR(TStream* Stream) {
    LoadMember(ioCUR, AnsiString(), Stream);
}

// ---------------------------------------------------------------------------------------------------
// Dispatch by extension, by file type number and by content

void TPxImageIO::LoadFromFile(const AnsiString& nf) {
    if (FWorking == nullptr) return;
    if (nf.empty()) {
        FAborting.store(true);
        DoFinishWork();
        return;
    }
    if (Sysutils::LowerCase(nf.substr(0, 7)) == "http://") {
        LoadFromURL(nf);
        return;
    }
    const AnsiString ext = LowerExt(nf);
    if (const TPxFormat* f = FormatOfExtension(ext, false))
        LoadMember(f->FileType, nf, nullptr);
    else
        LoadRegistry(PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1)), nf, nullptr,
                     [this, nf] { LoadFromFile(nf); });
}

void TPxImageIO::SaveToFile(const AnsiString& nf) {
    if (nf.empty()) return;
    const AnsiString ext = LowerExt(nf);
    if (const TPxFormat* f = FormatOfExtension(ext, true))
        SaveMember(f->FileType, nf, nullptr);
    else
        SaveRegistry(PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1)), nf, nullptr,
                     [this, nf] { SaveToFile(nf); });
}

void TPxImageIO::LoadFromFileFormat(const AnsiString& nf, int32_t FileFormat) {
    const TPxFormat* f = FormatOf(FileFormat);
    if (f != nullptr && f->Members.Contains(pxfpLoadFile))
        LoadMember(FileFormat, nf, nullptr);
    else
        LoadRegistry(PxFileFormatGetInfo(FileFormat), nf, nullptr,
                     [this, nf, FileFormat] { LoadFromFileFormat(nf, FileFormat); });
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
    const TPxFormat* f = FormatOf(FileFormat);
    if (f != nullptr && f->Members.Contains(pxfpLoadStream))
        LoadMember(FileFormat, AnsiString(), Stream);
    else
        LoadRegistry(PxFileFormatGetInfo(FileFormat), AnsiString(), Stream, nullptr);
}

void TPxImageIO::SaveToStream(TStream* Stream, int32_t FileFormat) {
    if (ReissueAsync([this, Stream, FileFormat] { SaveToStream(Stream, FileFormat); })) return;
    const TPxFormat* f = FormatOf(FileFormat);
    if (f != nullptr && f->Members.Contains(pxfpSaveStream))
        SaveMember(FileFormat, AnsiString(), Stream);
    else
        SaveRegistry(PxFileFormatGetInfo(FileFormat), AnsiString(), Stream, nullptr);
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
    if (!StartOperation(FileType == ioTIFF)) return 0;
    const TPxCodec* c = PxGetCodec(FileType);
    if (c == nullptr || !c->InsertImage) {
        Unavailable(FileType == ioGIF ? "Adding frames to GIF files is not available"
                                      : "Adding pages to TIFF files is not available");
        return 0;
    }
    int32_t result = 0;
    RunOperation(
        [&] {
            ReWrap();
            PrepareForSave();
            if (FileType == ioGIF) {
                // The logical screen grows to hold the new frame.
                FParams->GIF_WinWidth =
                    std::max(FParams->GIF_WinWidth, FWorking->GetWidth() + FParams->GIF_XPos);
                FParams->GIF_WinHeight =
                    std::max(FParams->GIF_WinHeight, FWorking->GetHeight() + FParams->GIF_YPos);
            }
            // The page goes into a copy of the file that replaces it once complete.
            EditFileAside(nf, [&](TStream* S) {
                FAborting.store(false);
                FillProgress();
                TPxWriteArgs a;
                a.Stream = S;
                a.Bitmap = FWorking;
                a.Params = FParams.get();
                a.Progress = &FProgress;
                a.Append = true;
                result = c->InsertImage(a);
                return !FAborting.load();
            });
        },
        nullptr);
    return result;
}

void TPxImageIO::ImportMetafile(const AnsiString& nf, int32_t Width, int32_t Height) {
    if (ReissueAsync([this, nf, Width, Height] { ImportMetafile(nf, Width, Height); })) return;
    if (!StartOperation(false)) return;
    if (Width == 0 || Height == 0) {
        DoFinishWork();
        return;
    }
    // On a worker, a view's picture is made in a bitmap of the worker's own (see Load).
    TPxHandedPicture handing;
    TPxBitmap* into = HandingTarget(handing);
    TScopeExit stopHanding([this] { FHanding = nullptr; });
    RunOperation(
        [&] {
            ReWrap();
            FParams->ResetInfo();
            TMetafile metafile;
            AnsiString why;
            if (!Pximageio::ReadMetafileFile(metafile, nf, why)) {
                FProgress.SetAborting(why);
                return;
            }
            const TSize size = Pximageio::MetafileDrawSize(metafile, Width, Height);
            if (size.cx <= 0 || size.cy <= 0) {
                FProgress.SetAborting("The metafile has no size: \"" + nf + "\"");
                return;
            }
            // The whole requested size: a metafile drawn at w x h fills w x h pixels.
            TPxDibbitmap drawn;
            drawn.AllocateBits(size.cx, size.cy, 24);
            if (drawn.GetBits() == nullptr) {
                FProgress.SetAborting("No memory for a drawing of " + std::to_string(size.cx) + " x " +
                                      std::to_string(size.cy) + " pixels");
                return;
            }
            FParams->FileName = nf;
            FParams->FileType = metafile.GetEnhanced() ? ioEMF : ioWMF;
            FParams->BitsPerSample = 8;
            FParams->SamplesPerPixel = 3;
            FParams->Width = size.cx;
            FParams->Height = size.cy;
            FParams->DpiX = Pximageio::gSystemDPIX;
            FParams->DpiY = Pximageio::gSystemDPIY;
            FParams->ColorMap.clear();
            if (FAttachedPxImage != nullptr) {
                if (FHanding != nullptr)
                    FHanding->Dpi = {FParams->DpiX, FParams->DpiY};
                else
                    FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
            }
            const TColor background = GetBackground();
            const bool whole = Pximageio::DrawMetafileOn(metafile, drawn, &background);
            into->RemoveAlphaChannel();
            into->CopyFromTDibBitmap(&drawn);
            Update();
            if (!whole) FProgress.SetAborting(Pximageio::MetafileStopped(metafile, nf));
        },
        nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Parameters only

void TPxImageIO::ReadParams(TStream* Stream, int32_t FileFormat, int64_t DataLength) {
    TPxBitmap scratch;
    TPxBitmap* target = FWorking != nullptr ? FWorking : &scratch;
    if (const TPxFormat* f = FormatOf(FileFormat); f != nullptr && f->Codec.Read) {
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
        f->Codec.Read(a);
        if (f->TakeMetadata) f->TakeMetadata(*FParams);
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

TPxBitmap* TPxImageIO::HandingTarget(TPxHandedPicture& Handing) {
    if (FAttachedPxImage == nullptr || !IsInsideAsyncThreads()) return FWorking;
    Handing.Bitmap = std::make_unique<TPxBitmap>();
    Handing.Bitmap->SetDefaultDitherMethod(FDefaultDitherMethod);
    FHanding = &Handing;
    return Handing.Bitmap.get();
}
