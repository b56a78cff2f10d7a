// Fuzz target: reading PNG files (Pxpng::ReadPNGStream, as an image load and as a parameters-only
// read with compositing). Every input must give an image or the abort flag with a reason, never a
// crash, a read outside the bytes, an exception or an image of unset pixels; an image that loads
// must write back as PNG and load again to the same pixels.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxpng.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Pictures above this many pixels are left out: their allocation, not their parsing, would take
// the fuzzer's time.
constexpr uint64_t MaxFuzzPixels = uint64_t(1) << 22;

bool TooLarge(const uint8_t* Data, size_t Size) {
    if (Size < 24) return false;
    auto be = [&](size_t At) {
        return uint32_t(Data[At]) << 24 | uint32_t(Data[At + 1]) << 16 | uint32_t(Data[At + 2]) << 8 |
               Data[At + 3];
    };
    return uint64_t(be(16)) * be(20) > MaxFuzzPixels;
}

bool Same(TPxBitmap& A, TPxBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x)
            if (!(A.GetPixels(x, y) == B.GetPixels(x, y))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (TooLarge(Data, Size)) return 0;
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    TIOParamsVals params(nullptr);
    TPxBitmap b;
    std::unique_ptr<TPxMask> mask;
    Pxpng::ReadPNGStream(&in, &b, params, pr, false, mask, false);
    if (abort.load() && pr.ErrorText.empty()) std::abort();

    // The parameters-only read with the background blend.
    in.SetPosition(0);
    std::atomic<bool> abort2{false};
    TProgressRec pr2;
    pr2.Aborting = &abort2;
    TIOParamsVals params2(nullptr);
    TPxBitmap b2;
    std::unique_ptr<TPxMask> none;
    Pxpng::ReadPNGStream(&in, &b2, params2, pr2, true, none, true);
    if (b2.GetWidth() != 0 || none) std::abort();
    if (abort.load()) return 0;

    // A loaded image writes and reads back to the same pixels.
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    wp.BitsPerSample = b.GetPixelFormat() == px1g ? 1 : 8;
    TProgressRec wpr;
    Pxpng::WritePNGStream(&out, &b, wp, wpr, mask.get());
    out.SetPosition(0);
    std::atomic<bool> abort3{false};
    TProgressRec pr3;
    pr3.Aborting = &abort3;
    TPxBitmap b3;
    std::unique_ptr<TPxMask> mask3;
    TIOParamsVals params3(nullptr);
    Pxpng::ReadPNGStream(&out, &b3, params3, pr3, false, mask3, false);
    if (abort3.load() || !Same(b, b3)) std::abort();
    return 0;
}
