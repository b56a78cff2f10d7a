// The TIFF codec as the I/O component calls it.
#include "imaging/io/pxtiff.h"
#include "imaging/io/pxtiff_write.h"

namespace Pxtiff {

// Fills a table of stateless callbacks that unpack their arguments and forward them to the page
// reader, the writer or the page editor.
TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        TIFFReadStream(A.Bitmap, A.Stream, A.ImageCount, A.Params, *A.Progress, A.Preview, A.AlphaMask,
                       A.FromPosition, A.NoMask, A.Cursor);
    };
    c.Write = [](TPxWriteArgs& A) {
        A.Result = TIFFWriteStream(A.Stream, A.Append, A.Bitmap, *A.Params, *A.Progress, A.Cursor);
    };
    // Appending is forced here whatever A.Append holds.
    c.InsertImage = [](TPxWriteArgs& A) {
        return TIFFWriteStream(A.Stream, true, A.Bitmap, *A.Params, *A.Progress, A.Cursor);
    };
    // Returns the pages kept, not those deleted; 0 without a TIFF header at the stream's position.
    c.DeleteImages = [](TStream* S, const std::vector<int32_t>& Indexes) {
        return _DeleteTIFFImStreamGroup(S, Indexes);
    };
    c.CountImages = [](TStream* S) { return TIFFCountPages(S); };
    return c;
}

} // namespace Pxtiff
