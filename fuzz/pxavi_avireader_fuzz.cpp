// Fuzz target: reading AVI files (Pxavi::TAVIReader: Open, then frames in order and out of order).
// Every input must open or fail with a reason, never crash, read outside the bytes or throw; every frame
// handed out must be a packed DIB the library's DIB decoder takes at the reader's size and bit count (an
// RLE8 frame with the pixels of the frame drawn straight into a picture), and the frames read must write back
// through TAVIWriter and read again to the same bytes.
#include "fuzz/fuzzhelpers.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pxutils.h"
#include "imaging/io/pxavi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pxavi_avireader_fuzz {

namespace {

// At most this many frames are decoded per input, so that one input stays quick.
constexpr int32_t MostFrames = 8;

// Frame I as a DIB, checked against what the reader says of its frames; false when refused.
bool Frame(Pxavi::TAVIReader& R, int32_t I, std::vector<uint8_t>& Dib) {
    if (!R.GetFrame(I, Dib)) {
        if (!Dib.empty() || R.ErrorText().empty()) std::abort();
        return false;
    }
    TPxBitmap b;
    if (Pximageproc::_CopyDIB2BitmapEx(Dib.data(), &b, nullptr, true, Dib.size()) != R.BitCount() ||
        b.GetWidth() != R.Width() || b.GetHeight() != R.Height())
        std::abort();
    // Drawn straight into a picture, the frame has the reader's size and the DIB's pixels: an RLE8
    // frame is drawn from the reader's own indexes, the others from the DIB by the drawing layer, which
    // reads 16-bit samples through the same mask decoder as the DIB copy.
    TPxBitmap drawn;
    if (!R.GetFrame(I, drawn) || drawn.GetPixelFormat() != px24RGB || drawn.GetWidth() != b.GetWidth() ||
        drawn.GetHeight() != b.GetHeight())
        std::abort();
    if (b.GetPixelFormat() != px24RGB) std::abort();
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        std::vector<uint8_t> row(size_t(b.GetWidth()) * 3);
        std::memcpy(row.data(), b.GetScanLine(y), row.size());
        if (std::memcmp(row.data(), drawn.GetScanLine(y), row.size()) != 0) std::abort();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    Pxavi::TAVIReader r;
    if (!r.Open(&in)) {
        if (r.ErrorText().empty() || r.IsOpen()) std::abort();
        return 0;
    }
    const int32_t n = std::min(r.FrameCount(), MostFrames);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> dib;
    for (int32_t i = 0; i < n; ++i)
        if (Frame(r, i, dib)) frames.push_back(dib);
    // Backwards, and past the ends.
    for (int32_t i = n - 1; i >= 0; i -= 3)
        Frame(r, i, dib);
    if (r.GetFrame(-1, dib) || r.GetFrame(r.FrameCount(), dib)) std::abort();
    if (frames.empty()) return 0;

    // Written back: the frames' rows behind the header and colour table, the palette kept.
    BITMAPINFOHEADER h;
    std::memcpy(&h, frames[0].data(), sizeof h);
    const size_t top = sizeof h + 4 * size_t(h.biClrUsed);
    Pxavi::TAVIStreamInfo info;
    info.fccType = Pxavi::streamtypeVIDEO;
    Pxavi::RateOfFrameTime(r.FrameTime(), info.dwRate, info.dwScale);
    TMemoryStream out;
    {
        Pxavi::TAVIWriter w(&out);
        w.Begin(info, h, reinterpret_cast<const RGBQUAD*>(frames[0].data() + sizeof h), h.biClrUsed);
        for (const auto& f : frames)
            w.WriteFrame(f.data() + top, f.size() - top);
        w.End();
    }
    Pxavi::TAVIReader back;
    if (!back.Open(&out) || back.FrameCount() != int32_t(frames.size())) std::abort();
    for (int32_t i = 0; i < back.FrameCount(); ++i)
        if (!back.GetFrame(i, dib) || dib != frames[size_t(i)]) std::abort();
    return 0;
}

} // namespace pxavi_avireader_fuzz
