// Fuzz target: reading GIF files (Pxgif::ReadGifStream, as a parameters-only read and as a frame read
// through a stand-in decoder). Every input must give a frame or the abort flag with a reason, never a
// crash, a read outside the bytes or an exception; a parameters-only read leaves bitmap and mask alone
// and counts the frames the edits count; a frame read gives a bitmap of the frame's size and a mask of
// the same size, or nothing when the file has fewer frames. The stand-in decoder takes the image data's bytes
// themselves as colour indexes, so every index a byte can hold reaches the bitmap builder.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxgif.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxgif_readgifstream_fuzz {

namespace {

// Consumes the code-size byte and the sub-blocks; their bytes, repeated, fill the buffer.
void RawDecode(TStream* S, int32_t Height, int32_t Width, uint8_t* Buffer, bool) {
    std::vector<uint8_t> data(1);
    if (S->Read(data.data(), 1) != 1) return;
    for (uint8_t n = 0; S->Read(&n, 1) == 1 && n != 0;) {
        const size_t at = data.size();
        data.resize(at + n);
        if (S->Read(data.data() + at, n) != n) break;
    }
    const size_t size = size_t(Width) * size_t(Height);
    for (size_t i = 0; i < size; ++i)
        Buffer[i] = data[i % data.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    const int32_t index = Size > 0 ? Data[Size - 1] % 3 : 0;

    TPxBitmap preview;
    std::unique_ptr<TPxMask> none;
    int32_t frames = -1;
    TIOParamsVals pp(nullptr);
    pp.GIF_ImageIndex = index;
    Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxgif::ReadGifStream(&in, &preview, frames, pp, pr, true, none, false); });
    if (preview.GetWidth() != 0 || none || frames != pp.GIF_ImageCount) std::abort();
    in.SetPosition(0);
    if (frames != Pxgif::_DeleteGifImStream(&in, -1, false)) std::abort();

    TPxBitmap b;
    std::unique_ptr<TPxMask> mask;
    TIOParamsVals p(nullptr);
    p.GIF_ImageIndex = index;
    p.GIF_LZWDecompFunc = RawDecode;
    in.SetPosition(0);
    int32_t count = -1;
    const bool loaded = Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxgif::ReadGifStream(&in, &b, count, p, pr, false, mask, false); });
    if (!loaded) return 0;
    // The decoder may take a frame whose data the file cuts short, which the counting walk leaves out.
    if (count < frames || count > frames + 1) std::abort();
    // A file with fewer frames reads none.
    if (count <= index) {
        if (b.GetWidth() != 0 || mask) std::abort();
        return 0;
    }
    if (b.GetWidth() != p.Width || b.GetHeight() != p.Height || !mask || mask->GetWidth() != p.Width ||
        mask->GetHeight() != p.Height)
        std::abort();
    return 0;
}

} // namespace pxgif_readgifstream_fuzz
