// Kelvor image library: the two-dimensional Fourier transform of a picture. TPxFtImage keeps one
// complex plane per colour channel (or one of luminance), shows the spectrum as a picture, filters it
// and transforms it back. The transform is a unitary radix-2 one in single precision over a square of
// Size x Size (a power of two) in which the picture sits centred on black.
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstdint>
#include <vector>

class TPxBitmap;

// What a TPxFtImage holds: no planes, three (red, green, blue), or one of luminance.
enum TPxFtImageType : uint8_t { pxitUnknown, pxitRGB, pxitGrayscale };

// The real and imaginary parts of one cell in each plane present (null for absent planes).
struct TPxComplexImage {
    float* RedRe = nullptr;
    float* RedIm = nullptr;
    float* BlueRe = nullptr;
    float* BlueIm = nullptr;
    float* GreenRe = nullptr;
    float* GreenIm = nullptr;
    float* GrayRe = nullptr;
    float* GrayIm = nullptr;
};

namespace Pxfft {

// The largest side of a plane: a plane of 8192 x 8192 cells takes 512 MB.
constexpr int32_t MaxSize = 8192;

} // namespace Pxfft

class TPxFtImage : public TObject {
public:
    // A plane: Size rows of 2 x Size floats, the real parts first, then the imaginary parts.
    using TPlane = std::vector<float>;

    TPxFtImage() = default;
    ~TPxFtImage() override = default;
    TPxFtImage(const TPxFtImage&) = delete;
    TPxFtImage& operator=(const TPxFtImage&) = delete;
    AnsiString ClassName() const override { return "TPxFtImage"; }

    // Releases every plane; ImageType becomes pxitUnknown.
    void FreeAll();
    // An independent copy of Source's planes, sizes, offsets, type and progress handler.
    void Assign(const TPxFtImage* Source);
    // The forward transform of a px24RGB picture into the planes of Type (pxitUnknown builds none).
    // Pictures of other formats, of a single pixel (there is nothing to transform) or wider or higher
    // than Pxfft::MaxSize are refused: false, and the object keeps what it held.
    bool BuildFT(TPxBitmap* Bitmap, TPxFtImageType Type);
    // The spectrum as a Size x Size px24RGB picture: per plane the log of the magnitude, stretched to
    // 0 .. 255 (red, green and blue planes into their channels, the grey plane into all three). An
    // object without planes gives a black picture of its Size.
    void GetFTImage(TPxBitmap* Bitmap) const;
    // The inverse transform as an OrgWidth x OrgHeight px24RGB picture, each plane's magnitudes
    // stretched to 0 .. 255 over the whole square.
    void BuildBitmap(TPxBitmap* Bitmap) const;
    // Clears the cells at most Radius (HiPass) or more than Radius (LoPass) from the centre.
    void HiPass(int32_t Radius);
    void LoPass(int32_t Radius);
    // Clears the cells with x1 <= x <= x2 and y1 <= y <= y2 (clipped to the square); nothing when the
    // corners are crossed.
    void ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The parts of cell (x, y) (column x, row y of the square); all null outside the square.
    TPxComplexImage GetComplexImage(int32_t x, int32_t y);

    TPxFtImageType GetImageType() const { return FImageType; }
    int32_t GetSize() const { return FSize; }
    int32_t GetOffsetX() const { return FOffsetX; }
    int32_t GetOffsetY() const { return FOffsetY; }
    int32_t GetOrgWidth() const { return FOrgWidth; }
    int32_t GetOrgHeight() const { return FOrgHeight; }
    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPxProgressEvent Value) { FOnProgress = std::move(Value); }

private:
    // The transform tables for length N (a power of two, at least 2).
    void fftinit(int32_t N);
    // One radix-2 transform of a row of N complex values (re, im: N each), with Sign and the 1 / sqrt(N)
    // scale.
    void fft(float* Re, float* Im, float Sign) const;
    void fftrec(float* Re, float* Im, int32_t Depth, int32_t Pos, float Sign) const;
    // Rows, then columns; progress once per column.
    void fft2d(TPlane& Plane, float Sign, TProgressRec& Progress) const;
    // The forward transform of one channel (0 blue, 1 green, 2 red, 3 luminance) of the padded picture.
    TPlane fftx(TPxBitmap* Padded, int32_t Channel, TProgressRec& Progress) const;
    // The planes present for the current type, in red, green, blue order (or the grey plane).
    std::vector<TPlane*> Planes();
    std::vector<const TPlane*> Planes() const;
    template <typename Pred> void ClearWhere(Pred P);

    std::vector<double> FSinTable;
    std::vector<int32_t> FBitRev;
    std::vector<int32_t> FPow2;
    int32_t FN = 0;
    int32_t FLogN = 0;
    int32_t FSize = 0;
    TPlane FRedPlane, FGreenPlane, FBluePlane, FGrayPlane;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    int32_t FOrgWidth = 0;
    int32_t FOrgHeight = 0;
    TPxProgressEvent FOnProgress;
    TPxFtImageType FImageType = pxitUnknown;
};
