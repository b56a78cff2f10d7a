// Fuzz target: reading BMP and icon files (TBitmap::LoadFromBytes, TIcon::LoadFromBytes). Every input
// must give an image or EInvalidGraphic, never a crash, a read outside the bytes or a huge allocation.
#include "platform/gui/graphics.h"

#include <cstdint>

namespace graphics_bmpload_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        TBitmap b;
        b.LoadFromBytes(Data, Size);
        // A loaded image must be usable: read its rows and write it back.
        for (int y = 0; y < b.GetHeight(); ++y)
            (void)b.ScanLine(y);
        TMemoryStream out;
        b.SaveToStream(&out);
    } catch (const EInvalidGraphic&) {
    }
    try {
        TIcon i;
        i.LoadFromBytes(Data, Size);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}

} // namespace graphics_bmpload_fuzz
