// Fuzz target: reading icon and cursor files (Pxico::ICOReadStream and CURReadStream, as image loads
// and as parameters-only reads), the header test and the image count. Every input must give an image
// or the abort flag with a reason, never a crash, a read outside the bytes or an exception; the header
// test and the count leave the position alone; a parameters-only read leaves bitmap and mask alone; an
// icon image that loads must write back as an icon and load again to the same pixels. The reader
// refuses pictures larger than the bytes there before allocating, so no input is left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxico.h"

#include <cstdint>
#include <cstdlib>

namespace pxico_icoreadstream_fuzz {

namespace {

using TIconReader = void (*)(TStream*, TPxBitmap*, TIOParamsVals&, bool, TProgressRec&,
                             std::unique_ptr<TPxMask>&, bool);

// One read of the image the index chooses: false when it failed, which must come with a reason.
bool Read(TStream* In, TIconReader Reader, int32_t Index, TPxBitmap& B, std::unique_ptr<TPxMask>& Mask,
          bool Preview) {
    TIOParamsVals params(nullptr);
    params.ICO_ImageIndex = params.CUR_ImageIndex = Index;
    In->SetPosition(0);
    return Pxfuzz::CheckedRead([&](TProgressRec& pr) { Reader(In, &B, params, Preview, pr, Mask, false); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    in.SetPosition(0);
    Pxico::ICOTryStream(&in);
    Pxico::_EnumICOImStream(&in);
    if (in.GetPosition() != 0) std::abort();
    // The first and the second image, as icon and as cursor.
    for (const TIconReader reader : {&Pxico::ICOReadStream, &Pxico::CURReadStream})
        for (int32_t index : {0, 1}) {
            TPxBitmap b;
            std::unique_ptr<TPxMask> mask;
            const bool loaded = Read(&in, reader, index, b, mask, false);
            if (mask && (mask->GetWidth() != b.GetWidth() || mask->GetHeight() != b.GetHeight()))
                std::abort();

            TPxBitmap b2;
            std::unique_ptr<TPxMask> none;
            Read(&in, reader, index, b2, none, true);
            if (b2.GetWidth() != 0 || none) std::abort();
            if (!loaded || b.GetWidth() < 1 || b.GetWidth() > Pxico::MaxWriteSide ||
                b.GetHeight() > Pxico::MaxWriteSide || reader != &Pxico::ICOReadStream)
                continue;

            // A loaded image writes and reads back to the same pixels: 1 bit as 1 bit, the rest as 24 bits.
            TMemoryStream out;
            TIOParamsVals wp(nullptr);
            std::atomic<bool> abort{false};
            TProgressRec wpr;
            wpr.Aborting = &abort;
            Pxico::ICOWriteStream2(&out, {{&b, &wp}}, wpr);
            TPxBitmap b3;
            std::unique_ptr<TPxMask> mask3;
            if (abort.load() || !Read(&out, &Pxico::ICOReadStream, 0, b3, mask3, false) ||
                !Pxfuzz::SamePixels(b, b3))
                std::abort();
        }
    return 0;
}

} // namespace pxico_icoreadstream_fuzz
