// Fuzz target: decoding packed DIBs as the clipboard and video input hand them over
// (Pximageproc::_CopyDIB2BitmapEx and _PxCopyDIB2Bitmap2Ex). Every input must be decoded or refused
// with 0, never read outside the bytes given or allocate beyond what they describe.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pxutils.h"

#include <cstdint>
#include <cstring>

namespace pximageproc_copydib2bitmap_fuzz {

namespace {

// Reads every pixel of a decoded image, so that a row the decoder did not make would show.
void Touch(TPxBaseBitmap& B) {
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const auto* r = static_cast<const uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < B.GetRowLen(); ++x)
            sink = sink ^ r[x];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The whole input as a global block, as the clipboard holds it.
    if (HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE, Size)) {
        if (Size > 0) std::memcpy(Windows::GlobalLock(h), Data, Size);
        Windows::GlobalUnlock(h);
        TPxBitmap px;
        if (Pximageproc::_CopyDIB2BitmapEx(h, &px, nullptr, false) != 0) Touch(px);
        TPxDibbitmap dib;
        if (Pximageproc::_PxCopyDIB2Bitmap2Ex(h, &dib, nullptr, false) != 0) Touch(dib);
        Windows::GlobalFree(h);
    }
    // A header with the pixels apart, as video frames come.
    if (Size > 64) {
        TPxBitmap px;
        if (Pximageproc::_CopyDIB2BitmapEx(Data, &px, Data + 64, true, 64, Size - 64) != 0) Touch(px);
    }
    return 0;
}

} // namespace pximageproc_copydib2bitmap_fuzz
