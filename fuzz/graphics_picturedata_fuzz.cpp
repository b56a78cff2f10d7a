// Fuzz target: the "Data" property of pictures and bitmaps as a form file carries it (TPicture's and
// TBitmap's ReadData, which the component reader calls with the property's bytes). Every input must give
// a graphic, an empty picture or a clean error (EInvalidGraphic, EReadError), never a crash, a read
// outside the bytes or a huge allocation.
#include "platform/gui/graphics.h"

#include <cstdint>

namespace graphics_picturedata_fuzz {

namespace {

class TFzPicture : public TPicture {
public:
    using TPicture::ReadData;
    using TPicture::WriteData;
};

class TFzBitmap : public TBitmap {
public:
    using TBitmap::ReadData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    in.WriteBuffer(Data, static_cast<int64_t>(Size));
    try {
        in.SetPosition(0);
        TFzPicture p;
        p.ReadData(&in);
        // What was read must be usable: written back as a form would store it.
        TMemoryStream out;
        p.WriteData(&out);
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
    try {
        in.SetPosition(0);
        TFzBitmap b;
        b.ReadData(&in);
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
    return 0;
}

} // namespace graphics_picturedata_fuzz
