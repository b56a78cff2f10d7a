// Fuzz target: the lossless JPEG transforms (Pxjpegtx::PxJpegLosslessTransform), each flip and rotation,
// a cut inside the picture and one reaching past it, and a grey result. Every input must give a result
// or the abort flag with a reason, never a crash, a read or write outside the coefficient arrays, an
// exception or a hang; a transform that succeeds writes a JPEG whose header reads back.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxjpegtx.h"

#include <cstdint>
#include <cstdlib>

namespace pxjpegtx_losslesstransform_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    struct TCase {
        TPxJpegTransform Transform;
        bool Grey;
        TPxJpegCopyMarkers Markers;
        TRect Cut;
    };
    static const TCase cases[] = {{jtNone, false, jcCopyAll, {}},
                                  {jtHorizFlip, false, jcCopyNone, {}},
                                  {jtVertFlip, false, jcCopyComments, {}},
                                  {jtTranspose, false, jcCopyNone, {}},
                                  {jtTransverse, false, jcCopyNone, {}},
                                  {jtRotate90, true, jcCopyAll, {}},
                                  {jtRotate180, false, jcCopyNone, {}},
                                  {jtRotate270, false, jcCopyNone, {}},
                                  {jtCut, false, jcCopyNone, {9, 5, 40, 30}},
                                  {jtCut, true, jcCopyNone, {-7, 20, 100000, 20}}};
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    for (const TCase& c : cases) {
        in.SetPosition(0);
        TMemoryStream out;
        const bool done = Pxfuzz::CheckedRead([&](TProgressRec& pr) {
            Pxjpegtx::PxJpegLosslessTransform(&in, &out, pr, c.Transform, c.Grey, c.Markers, c.Cut);
        });
        if (!done) continue;
        if (out.GetSize() == 0) std::abort();
        out.SetPosition(0);
        TPxBitmap none;
        TIOParamsVals params(nullptr);
        const bool header = Pxfuzz::CheckedRead(
            [&](TProgressRec& pr) { Pxjpeg::ReadJPegStream(&out, nullptr, &none, params, pr, true, false); });
        if (!header || params.Width <= 0 || params.Height <= 0) std::abort();
    }
    return 0;
}

} // namespace pxjpegtx_losslesstransform_fuzz
