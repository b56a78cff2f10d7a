// The zoom filter: a flat area keeps its level, and what a picture pixel looks like does not depend on
// where the view is scrolled to.
#include "pximageview_fixtures.h"

#include <cstdlib>

namespace pximageview_filter_test {

using namespace PxViewTest;

namespace {

struct TFilterCase {
    TResampleFilter Filter;
    double Zoom;
};

const TFilterCase Cases[] = {{rfBilinear, 150}, {rfBicubic, 150}, {rfBilinear, 66},  {rfBicubic, 66},
                             {rfBilinear, 275}, {rfBicubic, 275}, {rfBicubic, 80},   {rfFastLinear, 150},
                             {rfTriangle, 150}, {rfMitchell, 66}, {rfLanczos3, 275}, {rfBicubic, 133}};

// The largest difference of one channel between two 0x00RRGGBB pixels.
int ChannelDistance(uint32_t A, uint32_t B) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)));
    return d;
}

} // namespace

// A picture of one grey is that grey wherever it is shown, at any zoom and scroll position.
TEST_F(PxImageViewShown, AFilteredFlatAreaKeepsItsLevel) {
    for (uint8_t level : {uint8_t(128), uint8_t(77), uint8_t(255)}) {
        SetPicture(View, 200, 180, [level](int, int) { return uint32_t(level) * 0x010101u; });
        for (const TFilterCase& c : Cases) {
            View->SetZoomFilter(c.Filter);
            View->SetZoom(c.Zoom);
            for (int scroll : {0, 13, 41}) {
                View->SetViewXY(scroll, scroll * 2);
                const auto img = Rendered(View);
                int worst = 0;
                for (uint32_t p : img.Pixels)
                    worst = std::max(worst, ChannelDistance(p, uint32_t(level) * 0x010101u));
                EXPECT_EQ(worst, 0) << "level " << int(level) << " filter " << int(c.Filter) << " zoom "
                                    << c.Zoom << " scroll " << scroll;
            }
        }
    }
}

namespace {

// Shows the picture with the case's filter and zoom from four scroll positions; the pixels the first
// and each other position both show look the same within one level.
void ExpectScrollIndependent(TPxImageView* View, const TFilterCase& C) {
    View->SetZoomFilter(C.Filter);
    View->SetZoom(C.Zoom);
    View->SetViewXY(0, 0);
    const auto first = Rendered(View);
    const int x0 = View->GetViewX(), y0 = View->GetViewY();
    for (auto [sx, sy] : {std::pair{17, 9}, std::pair{40, 31}, std::pair{5, 50}, std::pair{100000, 100000}}) {
        View->SetViewXY(sx, sy);
        const int dx = View->GetViewX() - x0, dy = View->GetViewY() - y0;
        const auto other = Rendered(View);
        int worst = 0, differing = 0;
        for (int y = 0; y + dy < first.Height && y < other.Height; ++y)
            for (int x = 0; x + dx < first.Width && x < other.Width; ++x) {
                const int d = ChannelDistance(first.At(x + dx, y + dy), other.At(x, y));
                worst = std::max(worst, d);
                differing += d > 1;
            }
        EXPECT_LE(worst, 1) << "filter " << int(C.Filter) << " zoom " << C.Zoom << " shift " << dx << ","
                            << dy << ": " << differing << " pixels differ";
    }
}

// Smooth and sharp detail: a ramp crossed by a checker of 3-pixel squares.
void SetDetailedPicture(TPxImageView* View) {
    SetPicture(View, 160, 140, [](int x, int y) {
        const uint32_t ramp = uint32_t(x + y) & 0xFF;
        const uint32_t check = ((x / 3 + y / 3) & 1) != 0 ? 0xE0 : 0x20;
        return ramp << 16 | check << 8 | uint32_t(x * 7 & 0xFF);
    });
}

} // namespace

// The same picture pixels, shown from different scroll positions, look the same: a colour picture,
// with and without its alpha channel, and a black and white one (as fax pictures are).
TEST_F(PxImageViewShown, TheFilteredPictureDoesNotDependOnTheScrollPosition) {
    SetDetailedPicture(View);
    for (const TFilterCase& c : Cases)
        ExpectScrollIndependent(View, c);
    // Shown with its alpha channel over the background.
    View->SetEnableAlphaChannel(true);
    TPxBitmap* a = View->GetPxBitmap()->GetAlphaChannel();
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 160; ++x)
            a->SetPixels_ie8(x, y, uint8_t((x * 5 + y * 11) % 256));
    View->Update();
    for (const TFilterCase& c : Cases)
        ExpectScrollIndependent(View, c);
    View->SetEnableAlphaChannel(false);
    TPxBitmap* b = View->GetPxBitmap();
    b->RemoveAlphaChannel();
    b->Allocate(150, 130, px1g);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 150; ++x)
            b->SetPixels_ie1g(x, y, (x / 2 + y / 3 + x * y / 50) % 3 == 0);
    View->Update();
    for (const TFilterCase& c : Cases)
        ExpectScrollIndependent(View, c);
}

} // namespace pximageview_filter_test
