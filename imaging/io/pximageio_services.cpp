// The image I/O unit's services on compressed data: the lossless JPEG transforms, the IPTC injection
// and the TIFF page copies. Whatever they write to a named file goes through the safe file writer: a
// temporary file beside the target, renamed over it once complete. So the destination may be the
// source itself (which a file created in place would have emptied before it was read), and a failure
// never leaves a partial destination behind.
#include "imaging/io/pximageio_internal.h"

#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxjpegtx.h"
#include "imaging/io/pxtiff_write.h"

namespace Pximageio {

namespace {

// Writes FileName through Write (handed the temporary file's stream); the file is replaced only when
// Write returns true.
template <typename TWrite> bool WriteAside(const AnsiString& FileName, TWrite&& Write) {
    TSafeFileWriter out(FileName);
    if (!Write(out.Stream())) return false;
    out.Commit();
    return true;
}

} // namespace

bool JpegLosslessTransformStream(TStream* Source, TStream* Dest, TPxJpegTransform Transform, bool GrayScale,
                                 TPxJpegCopyMarkers CopyMarkers, const TRect& CutRect) {
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.Aborting = &aborting;
    Pxjpegtx::PxJpegLosslessTransform(Source, Dest, progress, Transform, GrayScale, CopyMarkers, CutRect);
    return !aborting.load();
}

bool JpegLosslessTransform(const AnsiString& SourceFile, const AnsiString& DestFile,
                           TPxJpegTransform Transform, bool GrayScale, TPxJpegCopyMarkers CopyMarkers,
                           const TRect& CutRect) {
    try {
        TFileStream in(SourceFile, fmOpenRead | fmShareDenyWrite);
        return WriteAside(DestFile, [&](TStream* Out) {
            return JpegLosslessTransformStream(&in, Out, Transform, GrayScale, CopyMarkers, CutRect);
        });
    } catch (const Exception&) {
        // A file that cannot be opened, made or replaced.
        return false;
    }
}

bool ExtractTIFFImageStream(TStream* Source, TStream* Dest, int32_t Index) {
    return Pxtiff::_ExtractTIFFImStream(Source, Index, Dest);
}

bool ExtractTIFFImageFile(const AnsiString& SourceFile, const AnsiString& DestFile, int32_t Index) {
    TFileStream in(SourceFile, fmOpenRead | fmShareDenyWrite);
    return WriteAside(DestFile, [&](TStream* Out) { return ExtractTIFFImageStream(&in, Out, Index); });
}

int32_t InsertTIFFImageStream(TStream* Source, TStream* Insert, TStream* Dest, int32_t Index) {
    return Pxtiff::_InsertTIFFImStream(Source, Insert, Index, Dest);
}

int32_t InsertTIFFImageFile(const AnsiString& SourceFile, const AnsiString& InsertFile,
                            const AnsiString& DestFile, int32_t Index) {
    // The new file is built in memory before it is written; its sources are read there too, as the
    // page deletions read theirs, so that the pages, values and strips of a file of many pages are not
    // each a seek and a read of the file.
    TMemoryStream in, insert;
    in.LoadFromFile(SourceFile);
    insert.LoadFromFile(InsertFile);
    int32_t inserted = -1;
    WriteAside(DestFile, [&](TStream* Out) {
        inserted = InsertTIFFImageStream(&in, &insert, Out, Index);
        return inserted >= 0;
    });
    return inserted;
}

} // namespace Pximageio

// ---------------------------------------------------------------------------------------------------
// The component's members

bool TPxImageIO::InjectJpegIPTC(const AnsiString& nf) {
    bool placed = false;
    // The file fails until it is open.
    FAborting.store(true);
    ResetProgress();
    RunOperation(
        [&] {
            TMemoryStream copy;
            {
                TFileStream in(nf, fmOpenRead | fmShareDenyWrite);
                FAborting.store(false);
                placed = Pxjpeg::PxJpegInjectIPTC(&in, &copy, FParams->IPTC_Info.get());
            }
            if (placed) Safefile::ReplaceFile(nf, copy.GetMemory(), size_t(copy.GetSize()));
        },
        nullptr);
    return placed;
}

bool TPxImageIO::InjectJpegIPTCStream(TStream* InStream, TStream* OutStream) {
    return Pxjpeg::PxJpegInjectIPTC(InStream, OutStream, FParams->IPTC_Info.get());
}
