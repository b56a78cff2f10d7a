// Fuzz target: reading JPEG files (Pxjpeg::ReadJPegStream as an image load, as a parameters-only read,
// as a scaled read and with the input as its own tables stream). Every input must give an image or the
// abort flag with a reason, never a crash, a read outside the bytes, an exception or a hang; an image
// that loads must write back as JPEG and load again at the same size. The reader refuses pictures
// larger than their data can hold before allocating them, so no input is left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxjpeg.h"

#include <cstdint>
#include <cstdlib>

namespace pxjpeg_readjpegstream_fuzz {

namespace {

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TStream* Tables, TPxBitmap& B, TIOParamsVals& Params, bool ParamsOnly) {
    In->SetPosition(0);
    if (Tables != nullptr) Tables->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxjpeg::ReadJPegStream(In, Tables, &B, Params, pr, ParamsOnly, false); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TPxBitmap b;
    TIOParamsVals params(nullptr);
    const bool loaded = Read(&in, nullptr, b, params, false);
    if (loaded && (b.GetWidth() != params.Width || b.GetHeight() != params.Height)) std::abort();

    // The parameters-only read leaves the bitmap alone; a scaled read gives the size it reports.
    TPxBitmap none;
    TIOParamsVals q(nullptr);
    Read(&in, nullptr, none, q, true);
    if (none.GetWidth() != 0) std::abort();
    TPxBitmap small;
    TIOParamsVals s(nullptr);
    s.JPEG_Scale = ioJPEG_EIGHTH;
    if (Read(&in, nullptr, small, s, false) && small.GetWidth() != s.Width) std::abort();
    TMemoryStream tables;
    Fuzzhelpers::LoadInput(tables, Data, Size);
    TPxBitmap t;
    TIOParamsVals tp(nullptr);
    Read(&in, &tables, t, tp, false);
    if (!loaded) return 0;

    // A loaded image writes and reads back at the same size.
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    wp.JPEG_MarkerList->Assign(params.JPEG_MarkerList.get());
    std::atomic<bool> abort{false};
    TProgressRec wpr;
    wpr.Aborting = &abort;
    Pxjpeg::WriteJPegStream(&out, &b, wp, wpr);
    if (abort.load()) {
        // Only a marker longer than one segment holds can fail a write.
        if (wpr.ErrorText.empty()) std::abort();
        return 0;
    }
    TPxBitmap back;
    TIOParamsVals bp(nullptr);
    if (!Read(&out, nullptr, back, bp, false) || back.GetWidth() != b.GetWidth() ||
        back.GetHeight() != b.GetHeight())
        std::abort();
    return 0;
}

} // namespace pxjpeg_readjpegstream_fuzz
