// The multi-image component's GIF and TIFF work: the frames of a file into the view and the view's
// images into one file, through the format table's reader, writer, multi-image insertion and frame
// rules.
#include "imaging/io/pximageio_internal.h"
#include "imaging/io/pxmio.h"
#include "imaging/io/pxtiff_write.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>
#include <zlib.h>

using namespace Pximageio;
using namespace Pxmio;

namespace {

// The table row of a multi-image format, with the reader and writer the component needs.
const TPxFormat& FramesFormat(int32_t FileType) {
    const TPxFormat* f = FormatOf(FileType);
    if (f == nullptr || f->Frames.SelectFrame == nullptr)
        throw EInvalidOperation("No multi-image format of type " + Sysutils::IntToStr(FileType));
    return *f;
}

// The bytes of a file read from its start: their number and their CRC-32.
struct TContent {
    int64_t Size = -1;
    uint32_t Crc = 0;
    bool operator==(const TContent&) const = default;
};
TContent ContentOf(TStream* File) {
    TContent c{0, uint32_t(::crc32(0, nullptr, 0))};
    File->SetPosition(0);
    std::vector<uint8_t> chunk(size_t(1) << 16);
    for (;;) {
        const int32_t n = File->Read(chunk.data(), int32_t(chunk.size()));
        if (n <= 0) break;
        c.Crc = uint32_t(::crc32(c.Crc, chunk.data(), uInt(n)));
        c.Size += n;
    }
    return c;
}

// Whether two names name one file: the same file where both are there, the same path where one is
// gone (a file deleted since it was loaded is still the one a save to its name goes over).
bool SameFile(const AnsiString& A, const AnsiString& B) {
    std::error_code e;
    const auto a = std::filesystem::path(Sysutils::NativePath(A)),
               b = std::filesystem::path(Sysutils::NativePath(B));
    if (std::filesystem::equivalent(a, b, e) && !e) return true;
    const auto ca = std::filesystem::weakly_canonical(a, e);
    if (e) return false;
    const auto cb = std::filesystem::weakly_canonical(b, e);
    return !e && ca == cb;
}

AnsiString Pages(int32_t N) {
    return Sysutils::IntToStr(N) + (N == 1 ? " page" : " pages");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Pages a load left unread

void TPxImageMIO::NoteUnreadPages(const AnsiString& FileName, TStream* File, int32_t First, int32_t Count) {
    std::erase_if(FUnread, [&](const TUnreadPages& u) { return SameFile(u.FileName, FileName); });
    if (First >= Count) return;
    const TContent c = ContentOf(File);
    FUnread.push_back({FileName, First, Count, c.Size, c.Crc});
}

bool TPxImageMIO::KeepUnreadPages(const AnsiString& FileName, TStream* Stream,
                                  std::vector<TUnreadPages>& Kept) {
    int32_t pages = MView().GetImageCount();
    for (const TUnreadPages& u : FUnread) {
        if (!SameFile(u.FileName, FileName)) continue;
        const int32_t unread = u.Count - u.First;
        const AnsiString lost =
            Pages(unread) + " of \"" + u.FileName + "\" were never read and cannot be kept: ";
        // The pages are copied only from the bytes the load read: a file changed since holds other
        // pages, or none, where they were (a save of its time alone changes nothing of them). The file
        // is looked at again after the copy, so that a change while it is copied is seen too.
        std::error_code e;
        if (!std::filesystem::exists(std::filesystem::path(Sysutils::NativePath(u.FileName)), e)) {
            FProgress.SetAborting(lost + "the file was deleted or moved after it was loaded");
            return false;
        }
        TFileStream source(u.FileName, fmOpenRead | fmShareDenyWrite);
        const TContent loaded{u.Size, u.Crc};
        const AnsiString changed =
            lost + "the file has changed since it was loaded; load it again, or save under another name";
        if (ContentOf(&source) != loaded) {
            FProgress.SetAborting(changed);
            return false;
        }
        const int32_t copied = Pxtiff::_AppendTIFFImStream(Stream, &source, u.First);
        if (copied < 0) {
            FProgress.SetAborting(
                lost + "the pages of a big-endian file are not copied into the little-endian file written");
            return false;
        }
        // Every unread page goes along, or the save is refused: a file saved with pages left out or cut
        // short would lose them for good.
        if (copied < unread) {
            FProgress.SetAborting(Pages(unread) + " of \"" + u.FileName +
                                  "\" were never read and cannot all be kept: page " +
                                  Sysutils::IntToStr(u.First + copied + 1) + " cannot be copied whole");
            return false;
        }
        if (ContentOf(&source) != loaded) {
            FProgress.SetAborting(changed);
            return false;
        }
        Kept.push_back({u.FileName, pages, pages + copied});
        pages += copied;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Loading

void TPxImageMIO::LoadFrames(int32_t FileType, TStream* Stream, const AnsiString& FileName) {
    // Without a view there is nothing to fill and nothing to report.
    FAborting.store(false);
    if (FAttachedMView == nullptr) return;
    // A file load fails until its file is open.
    FAborting.store(Stream == nullptr);
    ResetProgress();
    RunOperation(
        [&] {
            TPxMultiImageView& mv = MView();
            const TPxFormat& f = FramesFormat(FileType);
            std::optional<TFileStream> fs;
            if (Stream == nullptr) {
                fs.emplace(FileName, fmOpenRead | fmShareDenyWrite);
                Stream = &*fs;
                FAborting.store(false);
            }
            if (!f.Codec.Read) {
                FProgress.SetAborting("Reading " + AnsiString(f.Name) + " files is not available");
                return;
            }
            const int64_t start = Stream->GetPosition();
            int32_t index = std::max(mv.GetSelectedItem(), 0);
            int32_t lastDelay = 10;
            // The frames of the file and the first one not read into the view.
            int32_t frames = 0, unread = 0;
            TPxFrameCursor cursor;
            for (int32_t i = 0;; ++i, ++index) {
                mv.InsertImageEx(index);
                // The view's insertion put a record at the same place.
                TIOParamsVals* p = GetParams(index);
                if (p == nullptr) throw EInvalidOperation("The view's images and their parameters differ");
                Stream->SetPosition(start);
                f.Frames.SelectFrame(*p, i);
                TPxBitmap bitmap;
                TPxReadArgs a;
                a.Stream = Stream;
                a.Bitmap = &bitmap;
                a.Params = p;
                a.Progress = &FProgress;
                a.NoMask = true;
                a.FromPosition = true;
                a.Cursor = &cursor;
                f.Codec.Read(a);
                const int32_t n = a.ImageCount;
                const bool failed = FAborting.load();
                frames = n;
                unread = i;
                std::unique_ptr<TPxBitmap> adjusted;
                if (!failed && n > 0 && FAutoAdjustDPI)
                    adjusted = AdjustFrameDPI(bitmap, *p, FFilteredAdjustDPI);
                p->GIF_ImageIndex = index;
                p->TIFF_ImageIndex = index;
                p->FileType = f.FileType;
                p->FileName.clear();
                if (failed || n <= 0) {
                    // A frame that failed, or a file without frames, leaves no image behind.
                    mv.DeleteImage(index);
                    break;
                }
                mv.SetPxBitmapEx(index, adjusted ? adjusted.get() : &bitmap);
                if (TColor c = 0; f.Frames.Background && f.Frames.Background(*p, c))
                    mv.SetImageBackground(index, c);
                mv.SetImageDelayTime(index, f.Frames.DisplayTime(*p, lastDelay));
                unread = i + 1;
                FrameProgress(i, n);
                if (FAborting.load() || i + 1 >= n) break;
            }
            if (fs && FileType == ioTIFF) NoteUnreadPages(FileName, &*fs, unread, frames);
            // A frame's record held the frame's place in the file while it was read.
            Renumber();
            Update();
        },
        true);
}

void TPxImageMIO::LoadFromStreamGif(TStream* Stream) {
    LoadFrames(ioGIF, Stream, AnsiString());
}

void TPxImageMIO::LoadFromStreamTIFF(TStream* Stream) {
    LoadFrames(ioTIFF, Stream, AnsiString());
}

void TPxImageMIO::LoadFromFileGif(const AnsiString& FileName) {
    LoadFrames(ioGIF, nullptr, FileName);
}

void TPxImageMIO::LoadFromFileTIFF(const AnsiString& FileName) {
    LoadFrames(ioTIFF, nullptr, FileName);
}

// ---------------------------------------------------------------------------------------------------
// Saving

void TPxImageMIO::SaveFrames(int32_t FileType, TStream* Stream, bool Finish) {
    const int32_t count = FAttachedMView != nullptr ? MView().GetImageCount() : 0;
    if (count == 0) return;
    TPxMultiImageView& mv = MView();
    const TPxFormat& f = FramesFormat(FileType);
    if (!f.Codec.Write || !f.Codec.InsertImage) {
        FProgress.SetAborting("Writing " + AnsiString(f.Name) + " files is not available");
        return;
    }
    const int64_t start = Stream->GetPosition();
    std::vector<TPxSavedFrame> saved;
    TPxBitmap bitmap;
    TPxFrameCursor cursor;
    for (int32_t i = 0; i < count; ++i) {
        TIOParamsVals* p = GetParams(i);
        if (p == nullptr) throw EInvalidOperation("The view's images and their parameters differ");
        Stream->SetPosition(start);
        mv.CopyToPxBitmap(i, &bitmap);
        bitmap.SetDefaultDitherMethod(FDefaultDitherMethod);
        // Saves write 1-bit and 24-bit pictures.
        if (bitmap.GetPixelFormat() != px1g && bitmap.GetPixelFormat() != px24RGB)
            bitmap.SetPixelFormat(px24RGB);
        TPxWriteArgs a;
        a.Stream = Stream;
        a.Bitmap = &bitmap;
        a.Params = p;
        a.Progress = &FProgress;
        a.Cursor = &cursor;
        if (i == 0)
            f.Codec.Write(a);
        else
            f.Codec.InsertImage(a);
        saved.push_back({p, bitmap.GetWidth(), bitmap.GetHeight()});
        FrameProgress(i, count);
        if (FAborting.load()) return;
    }
    if (f.Frames.FinishSave && (Finish || count > 1)) f.Frames.FinishSave(Stream, start, saved);
}

void TPxImageMIO::SaveStream(int32_t FileType, TStream* Stream) {
    FAborting.store(false);
    ResetProgress();
    RunOperation([&] { SaveFrames(FileType, Stream, false); }, true);
}

void TPxImageMIO::SaveFile(int32_t FileType, const AnsiString& FileName) {
    FAborting.store(false);
    ResetProgress();
    RunOperation(
        [&] {
            // Nothing to write: the old file stays.
            if (FAttachedMView == nullptr || MView().GetImageCount() == 0) return;
            TSafeFileWriter out(FileName);
            SaveFrames(FileType, out.Stream(), true);
            // Pages of this file that a load left unread go along; when they cannot, nothing is saved.
            std::vector<TUnreadPages> kept;
            if (!FAborting.load() && FileType == ioTIFF) KeepUnreadPages(FileName, out.Stream(), kept);
            // A save that failed or was stopped leaves the old file as it was.
            if (FAborting.load()) {
                out.Discard();
                return;
            }
            out.Commit();
            // The kept pages now lie in the new file, after the view's.
            std::erase_if(FUnread, [&](const TUnreadPages& u) { return SameFile(u.FileName, FileName); });
            for (const TUnreadPages& k : kept) {
                TFileStream saved(k.FileName, fmOpenRead | fmShareDenyWrite);
                NoteUnreadPages(k.FileName, &saved, k.First, k.Count);
            }
        },
        true);
}

void TPxImageMIO::SaveToStreamGif(TStream* Stream) {
    SaveStream(ioGIF, Stream);
}

void TPxImageMIO::SaveToStreamTIFF(TStream* Stream) {
    SaveStream(ioTIFF, Stream);
}

void TPxImageMIO::SaveToFileGif(const AnsiString& FileName) {
    SaveFile(ioGIF, FileName);
}

void TPxImageMIO::SaveToFileTIFF(const AnsiString& FileName) {
    SaveFile(ioTIFF, FileName);
}

// ---------------------------------------------------------------------------------------------------
// By extension

void TPxImageMIO::LoadFromFile(const AnsiString& FileName) {
    FAborting.store(false);
    const AnsiString ext = LowerExt(FileName);
    if (ext == ".gif")
        LoadFromFileGif(FileName);
    else if (ext == ".tif" || ext == ".tiff")
        LoadFromFileTIFF(FileName);
    else if (ext == ".avi")
        LoadFromFileAVI(FileName);
}

void TPxImageMIO::SaveToFile(const AnsiString& FileName) {
    FAborting.store(false);
    const AnsiString ext = LowerExt(FileName);
    if (ext == ".gif")
        SaveToFileGif(FileName);
    else if (ext == ".tif" || ext == ".tiff")
        SaveToFileTIFF(FileName);
    else if (ext == ".avi")
        SaveToFileAVI(FileName);
}
