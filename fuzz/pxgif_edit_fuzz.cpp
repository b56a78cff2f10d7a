// Fuzz target: the GIF frame edits (Pxgif::_InsertGifImStream, _DeleteGifImStream with and without
// saving, _GifMakeAnimateStream, _CheckGifAnimateStream). Every input must give a clean result, never
// a crash, a read outside the bytes, an exception or a file that grows without bound; an edit that
// fails leaves the bytes as they were, and what an edit writes counts the frames it reports: an
// insertion one frame more or as many as before, a deletion what it kept, the looping block as many as
// before and is then found by the animation test.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxgif.h"

#include <cstdint>
#include <cstdlib>

namespace pxgif_edit_fuzz {

namespace {

int32_t Count(TMemoryStream& S) {
    S.SetPosition(0);
    return Pxgif::_DeleteGifImStream(&S, -1, false);
}

// Image data of the right shape; the edits never decode it.
void StubEncode(TStream* S, int32_t, int32_t, int32_t, const uint8_t* Buffer, bool) {
    const uint8_t data[] = {2, 2, Buffer[0], 0x05, 0};
    S->WriteBuffer(data, sizeof data);
}

// The file an edit built must stay within a few times its source.
void CheckSize(TMemoryStream& Out, size_t Source) {
    if (uint64_t(Out.GetSize()) > 2 * uint64_t(Source) + (1 << 12)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<uint8_t> input(Data, Data + Size);
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    const int32_t frames = Count(in);
    if (frames < 0) std::abort();
    const uint8_t last = Size > 0 ? Data[Size - 1] : 0;

    TMemoryStream inserted;
    Fuzzhelpers::LoadInput(inserted, Data, Size);
    TPxBitmap frame;
    frame.Allocate(3, 2, (last & 1) != 0 ? px1g : px24RGB);
    TIOParamsVals p(nullptr);
    p.GIF_LZWCompFunc = StubEncode;
    p.BitsPerSample = 1 + last % 8;
    p.GIF_ImageIndex = int32_t(last % 4) - 1;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    const int32_t n = Pxgif::_InsertGifImStream(&inserted, &frame, p, pr);
    CheckSize(inserted, Size);
    if (abort.load()) {
        if (n != 0 || pr.ErrorText.empty() || Fuzzhelpers::StreamBytes(inserted) != input) std::abort();
    } else if ((n != frames && n != frames + 1) || Count(inserted) != n) {
        std::abort();
    }

    TMemoryStream deleted;
    Fuzzhelpers::LoadInput(deleted, Data, Size);
    const int32_t kept = Pxgif::_DeleteGifImStream(&deleted, last % 3, true);
    CheckSize(deleted, Size);
    if (kept > frames || (Fuzzhelpers::StreamBytes(deleted) != input && Count(deleted) != kept)) std::abort();

    TMemoryStream looped;
    Fuzzhelpers::LoadInput(looped, Data, Size);
    Pxgif::_GifMakeAnimateStream(&looped, last, 100, 200);
    CheckSize(looped, Size);
    if (Fuzzhelpers::StreamBytes(looped) != input) {
        looped.SetPosition(0);
        if (!Pxgif::_CheckGifAnimateStream(&looped) || Count(looped) != frames) std::abort();
    }
    return 0;
}

} // namespace pxgif_edit_fuzz
