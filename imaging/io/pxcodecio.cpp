// Codec helpers too large for the header.
#include "imaging/io/pxcodecio.h"

#include "imaging/core/pximageproc_reduce.h"

namespace Pxcodecio {

// Gives the codecs a 1-bit copy of a picture, trying an exact two-colour split before a dithered
// reduction, and the text of a caught failure.
std::unique_ptr<TPxBitmap> ToOneBit(TPxBitmap& Src, std::array<TRGB, 2>* Colours) {
    TRGB dark, light;
    if (std::unique_ptr<TPxBitmap> two = Pximageproc::_ConvertTo1bitEx(&Src, dark, light)) {
        if (Colours != nullptr) *Colours = {dark, light};
        return two;
    }
    auto copy = std::make_unique<TPxBitmap>();
    copy->Assign(&Src);
    copy->SetPixelFormat(px1g);
    return copy;
}

AnsiString MessageOf(const std::exception_ptr& Failure, const char* Unknown) {
    // Rethrowing lets the handlers below tell the failure's type; Failure must hold an exception,
    // because rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(Failure);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return Unknown;
    }
}

} // namespace Pxcodecio
