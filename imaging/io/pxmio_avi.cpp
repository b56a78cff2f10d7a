// The multi-image component's AVI work: the frames of a video into the view and the view's images
// into a video, through the library's own AVI reader and writer (imaging/io/pxavi.h). The video is
// written uncompressed; no compressor is asked for, so a save has no cancel path.
#include "imaging/io/pxavi.h"
#include "imaging/io/pxmio.h"

#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_resample.h"
#include "platform/gui/graphics.h"

#include <algorithm>
#include <cstring>
#include <memory>

void TPxImageMIO::LoadFromFileAVI(const AnsiString& FileName) {
    FAborting.store(false);
    ResetProgress();
    RunOperation(
        [&] {
            if (FAttachedMView == nullptr) return;
            TPxMultiImageView& mv = MView();
            Pxavi::TAVIReader avi;
            if (!avi.Open(FileName)) {
                FProgress.SetAborting(avi.ErrorText());
                return;
            }
            const int32_t n = avi.FrameCount();
            // A rate or scale of 0 does not divide: the reader falls back on the main header's time.
            const int32_t time = avi.FrameTime();
            int32_t index = std::max(mv.GetSelectedItem(), 0);
            // Each frame drawn straight into one picture, which the view copies.
            TPxBitmap frame;
            const int32_t bits = avi.BitCount();
            for (int32_t i = 0; i < n; ++i, ++index) {
                if (!avi.GetFrame(i, frame)) {
                    FProgress.SetAborting(avi.ErrorText());
                    break;
                }
                mv.InsertImageEx(index);
                // The view's insertion put a record at the same place.
                TIOParamsVals* p = GetParams(index);
                if (p == nullptr) throw EInvalidOperation("The view's images and their parameters differ");
                mv.SetPxBitmapEx(index, &frame);
                if (i == 0)
                    mv.PrepareSpaceFor(frame.GetWidth(), frame.GetHeight(), frame.GetBitCount(), n - 1);
                mv.SetImageDelayTime(index, time);
                p->GIF_DelayTime = time / 10;
                Pxavi::SamplesOfBitCount(bits, p->BitsPerSample, p->SamplesPerPixel);
                p->GIF_ImageIndex = index;
                p->TIFF_ImageIndex = index;
                p->DpiX = Pximageio::gSystemDPIX;
                p->DpiY = Pximageio::gSystemDPIY;
                p->Width = frame.GetWidth();
                p->Height = frame.GetHeight();
                p->FileName = FileName;
                p->FileType = 0;
                p->ColorMap.clear();
                FrameProgress(i, n);
                if (FAborting.load()) break;
            }
            // Frames the file holds but could not be listed: the load is short of them, and says why.
            if (!FAborting.load() && !avi.Shortfall().empty()) FProgress.SetAborting(avi.Shortfall());
            Update();
        },
        true);
}

void TPxImageMIO::SaveToFileAVI(const AnsiString& FileName) {
    FAborting.store(false);
    ResetProgress();
    RunOperation(
        [&] {
            // Nothing to write: the old file stays.
            if (FAttachedMView == nullptr || MView().GetImageCount() == 0) return;
            TPxMultiImageView& mv = MView();
            const int32_t count = mv.GetImageCount();
            // Every frame takes image 0's size; 24 bits whatever each image holds, so that the frames
            // share one format.
            TPxBitmap picture;
            mv.CopyToPxBitmap(0, &picture);
            const int32_t w = picture.GetWidth(), h = picture.GetHeight();
            if (w < 1 || h < 1) {
                FProgress.SetAborting("AVI: the first image has no picture");
                return;
            }
            std::unique_ptr<Pxavi::TAVIWriter> out;
            try {
                out = std::make_unique<Pxavi::TAVIWriter>(FileName);
            } catch (const EStreamError&) {
                throw EInvalidGraphic("unable to create AVI file");
            }
            Pxavi::TAVIStreamInfo info;
            info.fccType = Pxavi::streamtypeVIDEO;
            // Frame times over a second (or not dividing one) keep their rate as 1000 / time.
            Pxavi::RateOfFrameTime(mv.GetImageDelayTime(0), info.dwRate, info.dwScale);
            BITMAPINFOHEADER format;
            format.biWidth = w;
            format.biHeight = h;
            format.biBitCount = 24;
            out->Begin(info, format);
            std::vector<uint8_t> rows(size_t(Pxavi::TAVIWriter::FrameSize(format)));
            const size_t rowLen = rows.size() / size_t(h);
            for (int32_t i = 0; i < count; ++i) {
                if (i > 0) mv.CopyToPxBitmap(i, &picture);
                mv.ReleaseBitmap(i);
                if (picture.GetWidth() < 1 || picture.GetHeight() < 1) {
                    FProgress.SetAborting("AVI: image " + std::to_string(i) + " has no picture");
                    return;
                }
                if (picture.GetPixelFormat() != px24RGB) picture.SetPixelFormat(px24RGB);
                // An image of another size is scaled to the first one's.
                TPxBitmap scaled;
                TPxBitmap* source = &picture;
                if (picture.GetWidth() != w || picture.GetHeight() != h) {
                    scaled.Allocate(w, h, px24RGB);
                    Pximageproc::_ResampleEx(&picture, &scaled, rfFastLinear);
                    source = &scaled;
                }
                for (int32_t y = 0; y < h; ++y)
                    std::memcpy(&rows[size_t(y) * rowLen], source->GetScanLine(h - 1 - y), size_t(w) * 3);
                out->WriteFrame(rows.data(), rows.size());
                FrameProgress(i, count);
                // A save that was stopped leaves the old file as it was.
                if (FAborting.load()) return;
            }
            out->End();
        },
        true);
}
