// The brush pattern the buttons share: a checkerboard of the face and highlight colours, made once on
// first need and freed with its last user.
#include "controls/standard/clpopbtn.h"

#include <memory>

namespace {

struct TSharedPattern {
    std::unique_ptr<TBitmap> Bitmap;
    int32_t Users = 0;
};

TSharedPattern& Shared() {
    static TSharedPattern pattern;
    return pattern;
}

} // namespace

namespace Clpopbtn {

TBitmap* Pattern() {
    return Shared().Bitmap.get();
}

TBitmap* CreateBrushPattern() {
    TSharedPattern& shared = Shared();
    if (!shared.Bitmap) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(8, 8);
        TCanvas* canvas = bitmap->GetCanvas();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                canvas->SetPixel(x, y, (x + y) % 2 ? clBtnHighlight : clBtnFace);
        shared.Bitmap = std::move(bitmap);
    }
    return shared.Bitmap.get();
}

int32_t ButtonCount() {
    return Shared().Users;
}

void AddPatternUser() {
    ++Shared().Users;
}

void ReleasePatternUser() {
    TSharedPattern& shared = Shared();
    if (--shared.Users <= 0) {
        shared.Users = 0;
        shared.Bitmap.reset();
    }
}

} // namespace Clpopbtn
