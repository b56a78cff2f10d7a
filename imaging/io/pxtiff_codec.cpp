// The TIFF codec as the I/O component calls it.
#include "imaging/io/pxtiff.h"

namespace Pxtiff {

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        TIFFReadStream(A.Bitmap, A.Stream, A.ImageCount, A.Params, *A.Progress, A.Preview, A.AlphaMask,
                       A.FromPosition, A.NoMask);
    };
    c.CountImages = [](TStream* S) { return TIFFCountPages(S); };
    return c;
}

} // namespace Pxtiff
