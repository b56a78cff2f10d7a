// Kelvor image library: the colour quantizer.
//
// TPxQuantizer builds a palette of a requested number of colours (1 .. 256) for a 24-bit picture and
// then maps any colour to a palette index. It takes, in this order: an identity grey palette (256
// colours asked for and a picture of greys only), the picture's own colours (when there are at most as
// many as asked for, in the order first met), a NeuQuant neural-network quantizer (128 colours or
// more) or the median-cut quantizer (fewer). Every codec that writes palettes uses it.
#pragma once

#include "imaging/core/pxdefs.h"

#include <memory>
#include <unordered_map>
#include <vector>

class TPxBitmap;

namespace Stdquant {
struct TMedianCut;
}

class TPxQuantizer : public TObject {
public:
    // Bitmap must be px24RGB with at least one pixel; ColorMap receives the palette and has room for
    // NCol entries (entries past the colours made are left as they were). Quality -1 samples the
    // picture automatically; 0 .. 100 trades speed for quality on the NeuQuant path. Method is kept
    // for callers and has no effect.
    TPxQuantizer(TPxBitmap* Bitmap, TRGB* ColorMap, int32_t NCol, int32_t Quality = -1, int32_t Method = 0);
    ~TPxQuantizer() override;
    TPxQuantizer(const TPxQuantizer&) = delete;
    TPxQuantizer& operator=(const TPxQuantizer&) = delete;
    AnsiString ClassName() const override { return "TPxQuantizer"; }

    // The palette index of a colour; a colour the picture lacks gets the nearest of its colours.
    int32_t GetRGBIndex(const TRGB& Color) const;
    // The identity grey palette was chosen: the index is the colour's red byte.
    bool GetGrey() const { return FGrey; }
    // The picture's own colours were taken (how many).
    bool GetExact() const { return FExact; }
    int32_t GetExactCount() const { return int32_t(FExactColors.size()); }
    // 0 NeuQuant, 1 median cut: the quantizer that was built when neither path above was taken.
    int32_t GetMethod() const { return FMethod; }
    // The NeuQuant sampling factor (1 .. 30) that a picture of Pixels pixels gets with Quality.
    static int32_t SampleFactor(int64_t Pixels, int32_t Quality);

private:
    struct TNeuQuant;
    int32_t FNCol;
    int32_t FMethod = 0;
    bool FGrey = false;
    bool FExact = false;
    std::vector<TRGB> FExactColors;
    std::unordered_map<uint32_t, int32_t> FExactIndex;
    std::unique_ptr<TNeuQuant> FNet;
    Stdquant::TMedianCut* FMedianCut = nullptr;
};
