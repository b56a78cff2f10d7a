// The pixel store's format conversions, whole-image and rectangle copies, and size changes.
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace Pxutils;
using namespace Pxutils::Internal;
using namespace Pximageproc;

namespace {

const char* FormatName(TPxPixelFormat F) {
    switch (F) {
    case px1g:
        return "px1g";
    case px8p:
        return "px8p";
    case px8g:
        return "px8g";
    case px16g:
        return "px16g";
    case px24RGB:
        return "px24RGB";
    default:
        return "pxnull";
    }
}

// 16-bit grey with the weights 0.212, 0.713 and 0.075 (at most 65280).
inline uint16_t Grey16(const TRGB& c) {
    return uint16_t((uint32_t(c.r) * 256 * 212 + uint32_t(c.g) * 256 * 713 + uint32_t(c.b) * 256 * 75) /
                    1000);
}

// Pixel X of a 24-bit row, and a grey level stored there.
inline TRGB Pixel24(const uint8_t* Row, int32_t X) {
    const uint8_t* p = Row + 3 * int64_t(X);
    return TRGB{p[0], p[1], p[2]};
}
inline void StoreGrey24(uint8_t* Row, int32_t X, uint8_t V) {
    std::memset(Row + 3 * int64_t(X), V, 3);
}

inline uint16_t Load16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}
inline void Store16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}

// One row of levels (0 .. 64) reduced to black and white by the ordered dither.
template <typename Level> void DitherRow(uint8_t* Dst, int32_t Width, int32_t Y, Level LevelAt) {
    std::memset(Dst, 0, size_t((Width + 7) / 8));
    const int32_t my = Y & 7;
    for (int32_t x = 0; x < Width; ++x)
        if (LevelAt(x) > BWORDERPATTERN[size_t((x & 7) * 8 + my)])
            Dst[x >> 3] = uint8_t(Dst[x >> 3] | (0x80 >> (x & 7)));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Pixel format

void TPxBitmap::SetPixelFormat(TPxPixelFormat Format) {
    if (Format == FPixelFormat) return;
    ConvertToPixelFormat(Format);
}

void TPxBitmap::ConvertToPixelFormat(TPxPixelFormat Format) {
    if (Format == FPixelFormat) return;
    bool hasPixels = FRowLen != 0 && FHeight > 0;
    if (FLocation == pxTBitmap && hasPixels) {
        ConvertFrameworkBitmap(Format);
        return;
    }
    Rebuild([&](TPxBitmap& Old) {
        FWidth = Old.FWidth;
        FHeight = Old.FHeight;
        FPixelFormat = Format;
        AllocateImage();
        if (FRowLen != 0 && Old.FRowLen != 0) ConvertRowsFrom(Old);
    });
    UpdateTBitmapPalette();
}

void TPxBitmap::ConvertFrameworkBitmap(TPxPixelFormat Format) {
    // Only the black-and-white and true-colour bitmaps convert in place, into each other.
    const bool toRgb = FPixelFormat == px1g && Format == px24RGB && FBitmap->GetPixelFormat() == pf1bit;
    const bool toBw = FPixelFormat == px24RGB && Format == px1g && FBitmap->GetPixelFormat() == pf24bit;
    if (!toRgb && !toBw)
        NotAvailable(AnsiString("Converting a framework bitmap from ") + FormatName(FPixelFormat) + " to " +
                     FormatName(Format));
    ReleaseRowViews();
    FreeBitmapScanlines();
    TProgressRec progress;
    if (toRgb) {
        std::unique_ptr<TBitmap> clone = PxCloneBitmap(FBitmap);
        _Conv1to24(clone.get(), FBitmap, progress);
    } else {
        TPxBitmap wrap;
        wrap.EncapsulateTBitmap(FBitmap, false);
        if (FDefaultDitherMethod == pxOrdered)
            _ConvertToBWOrdered(&wrap, progress);
        else
            _ConvertToBWThreshold(&wrap, -1, progress);
    }
    FPixelFormat = Format;
    FBitCount = PxFormatBitCount(Format);
    FRowLen = int32_t(_BitmapRowLen(FWidth, FBitCount));
    FPalette.clear();
    FPaletteCount = 0;
    FFull = false;
    BuildBitmapScanlines();
}

void TPxBitmap::ConvertRowsFrom(TPxBitmap& Source) {
    const TPxPixelFormat from = Source.FPixelFormat, to = FPixelFormat;
    const int32_t w = FWidth;
    // Palette look-ups for palette sources.
    uint8_t grey8[256];
    uint16_t grey16[256];
    if (from == px8p)
        for (int i = 0; i < 256; ++i) {
            TRGB c = Source.GetPalette(i);
            grey8[i] = uint8_t(_RGBToGray(c));
            grey16[i] = Grey16(c);
        }
    if (to == px1g && from != px1g && FDefaultDitherMethod == pxThreshold) {
        // The threshold at the picture's mean grey level works on the whole image at once.
        TProgressRec progress;
        _ConvertToBWThresholdEx(&Source, this, -1, progress);
        return;
    }
    // A true-colour picture takes the 256 colours a quantizer chooses.
    std::unique_ptr<TPxQuantizer> quantizer;
    if (to == px8p && from == px24RGB) {
        std::vector<TRGB> map(256, TRGB{});
        quantizer = std::make_unique<TPxQuantizer>(&Source, map.data(), 256, -1, 0);
        for (int32_t i = 0; i < 256; ++i)
            FPalette[size_t(i)] = map[size_t(i)];
    }
    if (to == px8p && !quantizer) {
        if (from == px1g) {
            FPalette[0] = TRGB{0, 0, 0};
            FPalette[1] = TRGB{255, 255, 255};
        } else {
            FPalette = GreyRamp();
        }
    }
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* s = Source.RowAddress(y);
        uint8_t* d = RowAddress(y);
        switch (from) {
        case px1g:
            switch (to) {
            case px8p:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = _GetPixelbw(s, x) != 0 ? 1 : 0;
                break;
            case px8g:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = _GetPixelbw(s, x) != 0 ? 255 : 0;
                break;
            case px16g:
                for (int32_t x = 0; x < w; ++x)
                    Store16(d + 2 * x, _GetPixelbw(s, x) != 0 ? 65535 : 0);
                break;
            case px24RGB:
                _ConvRow1To24(s, d, w);
                break;
            default:
                break;
            }
            break;
        case px8p:
            switch (to) {
            case px1g:
                DitherRow(d, w, y, [&](int32_t x) { return grey8[s[x]] >> 2; });
                break;
            case px8g:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = grey8[s[x]];
                break;
            case px16g:
                for (int32_t x = 0; x < w; ++x)
                    Store16(d + 2 * x, grey16[s[x]]);
                break;
            case px24RGB:
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(d + 3 * x, &Source.FPalette[s[x]], 3);
                break;
            default:
                break;
            }
            break;
        case px8g:
            switch (to) {
            case px1g:
                DitherRow(d, w, y, [&](int32_t x) { return s[x] >> 2; });
                break;
            case px8p:
                std::memcpy(d, s, size_t(w));
                break;
            case px16g:
                for (int32_t x = 0; x < w; ++x) {
                    d[2 * x] = 0;
                    d[2 * x + 1] = s[x];
                }
                break;
            case px24RGB:
                for (int32_t x = 0; x < w; ++x)
                    StoreGrey24(d, x, s[x]);
                break;
            default:
                break;
            }
            break;
        case px16g:
            switch (to) {
            case px1g:
                DitherRow(d, w, y, [&](int32_t x) { return Load16(s + 2 * x) >> 10; });
                break;
            case px8p:
            case px8g:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = s[2 * x + 1];
                break;
            case px24RGB:
                for (int32_t x = 0; x < w; ++x)
                    StoreGrey24(d, x, s[2 * x + 1]);
                break;
            default:
                break;
            }
            break;
        case px24RGB:
            switch (to) {
            case px1g:
                DitherRow(d, w, y, [&](int32_t x) { return BWOrderedLevel(Pixel24(s, x)); });
                break;
            case px8p:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = uint8_t(quantizer->GetRGBIndex(Pixel24(s, x)));
                break;
            case px8g:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = uint8_t(_RGBToGray(Pixel24(s, x)));
                break;
            case px16g:
                for (int32_t x = 0; x < w; ++x)
                    Store16(d + 2 * x, Grey16(Pixel24(s, x)));
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Whole-image copies

void TPxBitmap::Assign(TObject* Source) {
    if (auto* px = dynamic_cast<TPxBitmap*>(Source)) {
        if (px == this) return;
        if (FWrapped) {
            // The caller's framework bitmap is reshaped in place. The copy of the alpha channel is made
            // first, so that running out of memory for it leaves the picture as it was rather than
            // reshaped next to its old alpha channel.
            std::unique_ptr<TPxBitmap> alpha;
            if (!FIsAlpha && px->FAlphaChannel) {
                alpha = Scratch(pxMemory);
                alpha->FIsAlpha = true;
                alpha->CopyImageFrom(*px->FAlphaChannel);
            }
            AssignImage(px);
            FAlphaChannel = std::move(alpha);
        } else {
            // The copy and its alpha channel are made aside and take the place of the old image only
            // when both are complete: a copy that fails (out of memory) leaves this image as it was.
            std::unique_ptr<TPxBitmap> copy = Scratch(FLocation);
            copy->CopyImageFrom(*px);
            if (!FIsAlpha && px->FAlphaChannel) {
                copy->FAlphaChannel =
                    copy->Scratch(copy->FLocation == pxTBitmap ? pxMemory : copy->FLocation);
                copy->FAlphaChannel->FIsAlpha = true;
                copy->FAlphaChannel->CopyImageFrom(*px->FAlphaChannel);
            }
            copy->SwitchTo(this);
        }
        FFull = px->FFull;
        if (FAlphaChannel && px->FAlphaChannel) FAlphaChannel->FFull = px->FAlphaChannel->FFull;
        FDefaultDitherMethod = px->FDefaultDitherMethod;
    } else if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
        CopyFromTBitmap(bmp);
    }
}

void TPxBitmap::AssignImage(TPxBitmap* Source) {
    if (Source == nullptr || Source == this) return;
    if (!FWrapped) {
        // Made aside and swapped in, as in Assign.
        std::unique_ptr<TPxBitmap> copy = Scratch(FLocation);
        copy->CopyImageFrom(*Source);
        copy->SwitchTo(this);
    } else if (SameShape(*Source)) {
        // The caller's framework bitmap already has the size and format: only the pixels change.
        FAlphaChannel.reset();
        CopyPixelsFrom(*Source);
        CopyPaletteFrom(*Source);
    } else {
        // The caller's framework bitmap is reshaped; the old alpha channel goes.
        ReleaseRowViews();
        FAlphaChannel.reset();
        FreeBitmapScanlines();
        FWidth = Source->FWidth;
        FHeight = Source->FHeight;
        FPixelFormat = Source->FPixelFormat;
        AllocateImage();
        CopyPixelsFrom(*Source);
        CopyPaletteFrom(*Source);
    }
    UpdateTBitmapPalette();
    FFull = false;
}

void TPxBitmap::TakeImage(TPxBitmap& Source) {
    if (&Source == this) return;
    // The alpha channel that comes with the picture waits apart until the picture is in place.
    std::unique_ptr<TPxBitmap> alpha = std::move(Source.FAlphaChannel);
    if (FIsAlpha) alpha.reset();
    if (FLocation == pxTBitmap) {
        // The framework bitmap stays the picture (AssignImage makes the copy aside where it can).
        const int32_t oldW = FWidth, oldH = FHeight;
        {
            // Should the framework fail half-way, the old alpha channel stays only while it fits, and
            // Source gets its own back.
            TScopeFail keepFitting([&] {
                if (FWidth != oldW || FHeight != oldH) FAlphaChannel.reset();
                Source.FAlphaChannel = std::move(alpha);
            });
            AssignImage(&Source);
        }
        Source.FreeImage();
    } else {
        const bool isAlpha = FIsAlpha;
        const TPxDitherMethod dither = FDefaultDitherMethod;
        Source.SwitchTo(this);
        FIsAlpha = isAlpha;
        FDefaultDitherMethod = dither;
    }
    FAlphaChannel = std::move(alpha);
}

void TPxBitmap::AssignReusing(TPxBitmap* Source) {
    if (Source == nullptr || Source == this) return;
    if (FWrapped || !SameShape(*Source)) {
        Assign(Source);
        return;
    }
    CopyPixelsFrom(*Source);
    CopyPaletteFrom(*Source);
    UpdateTBitmapPalette();
    FFull = Source->FFull;
    FDefaultDitherMethod = Source->FDefaultDitherMethod;
    if (FIsAlpha || !Source->FAlphaChannel) {
        FAlphaChannel.reset();
        return;
    }
    if (FAlphaChannel && FAlphaChannel->SameShape(*Source->FAlphaChannel))
        FAlphaChannel->CopyPixelsFrom(*Source->FAlphaChannel);
    else
        GetAlphaChannel()->AssignImage(Source->FAlphaChannel.get());
    FAlphaChannel->FFull = Source->FAlphaChannel->FFull;
}

std::unique_ptr<TPxBitmap> TPxBitmap::Scratch(TPxLocation Location) const {
    // The scratch constructor is private: the new bitmap goes straight into its owner.
    std::unique_ptr<TPxBitmap> r(new TPxBitmap(*this, Location));
    r->FIsAlpha = FIsAlpha;
    r->FDefaultDitherMethod = FDefaultDitherMethod;
    return r;
}

bool TPxBitmap::SameShape(const TPxBitmap& Other) const {
    return FRowLen != 0 && FWidth == Other.FWidth && FHeight == Other.FHeight &&
           FPixelFormat == Other.FPixelFormat && FRowLen == Other.FRowLen;
}

void TPxBitmap::CopyImageFrom(TPxBitmap& Source) {
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FPixelFormat = Source.FPixelFormat;
    AllocateImage();
    CopyPixelsFrom(Source);
    CopyPaletteFrom(Source);
    UpdateTBitmapPalette();
}

void TPxBitmap::CopyPixelsFrom(TPxBitmap& Source) {
    if (FLocation == pxFile && Source.FLocation == pxFile && FRowLen == Source.FRowLen && FRowLen != 0) {
        uint64_t size = uint64_t(FRowLen) * uint64_t(FHeight);
        Source.FMapped->CopyTo(FMapped.get(), 0, 0, size);
    } else {
        CopyRowsFrom(Source);
    }
}

void TPxBitmap::CopyToTBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr) return;
    if (FPixelFormat == pxnull || FRowLen == 0) {
        Bitmap->SetSize(0, 0);
        return;
    }
    Bitmap->SetSize(1, 1);
    switch (FPixelFormat) {
    case px1g: {
        // A 1-bit bitmap here is already monochrome; only its two colours are set.
        Bitmap->SetPixelFormat(pf1bit);
        const TRGB bw[2] = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
        SetFrameworkPalette(Bitmap, bw, 2);
        break;
    }
    case px8p:
    case px8g:
    case px16g: {
        Bitmap->SetPixelFormat(pf8bit);
        std::vector<TRGB> colors = GreyRamp();
        if (FPixelFormat == px8p)
            for (int i = 0; i < 256; ++i)
                colors[size_t(i)] = GetPalette(i);
        SetFrameworkPalette(Bitmap, colors.data(), 256);
        break;
    }
    default:
        Bitmap->SetPixelFormat(pf24bit);
        break;
    }
    Bitmap->SetSize(FWidth, FHeight);
    if (Bitmap->GetWidth() != FWidth || Bitmap->GetHeight() != FHeight) return;
    int64_t dstLen = _PixelFormat2RowLen(FWidth, Bitmap->GetPixelFormat());
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* s = RowAddress(y);
        auto* d = static_cast<uint8_t*>(Bitmap->ScanLine(y));
        if (FPixelFormat == px16g) {
            for (int32_t x = 0; x < FWidth; ++x)
                d[x] = s[2 * x + 1];
        } else {
            std::memcpy(d, s, size_t(std::min<int64_t>(FRowLen, dstLen)));
        }
    }
}

void TPxBitmap::CopyFromTBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr) return;
    if (FLocation == pxTBitmap) {
        // The framework bitmap is copied whole into this bitmap's own; only the two formats a pixel
        // store can keep in a framework bitmap are taken.
        const TPixelFormat f = Bitmap->GetPixelFormat();
        if (f != pf1bit && f != pf24bit)
            NotAvailable(
                "Copying a framework bitmap of other than 1 or 24 bits into the framework-bitmap location");
        if (Bitmap == FBitmap) return;
        ReleaseRowViews();
        FAlphaChannel.reset();
        FreeBitmapScanlines();
        if (FBitmap == nullptr) {
            if (!FOwnBitmap) FOwnBitmap = std::make_unique<TBitmap>();
            FBitmap = FOwnBitmap.get();
        }
        Pximageproc::PxCopyBitmap(Bitmap, FBitmap);
        if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) FBitmap->SetSize(0, 0);
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        FPixelFormat = f == pf1bit ? px1g : px24RGB;
        FBitCount = FWidth > 0 && FHeight > 0 ? PxFormatBitCount(FPixelFormat) : 0;
        FRowLen = int32_t(_BitmapRowLen(FWidth, FBitCount));
        FPalette.clear();
        FPaletteCount = 0;
        BuildBitmapScanlines();
        FFull = false;
        return;
    }
    TPixelFormat pf = Bitmap->GetPixelFormat();
    TPxPixelFormat format;
    int32_t colours = 0;
    switch (pf) {
    case pf1bit:
        if (Bitmap->GetMonochrome()) {
            format = px1g;
        } else {
            format = px8p;
            colours = 2;
        }
        break;
    case pf4bit:
        format = px8p;
        colours = 16;
        break;
    case pf8bit:
        format = px8p;
        colours = 256;
        break;
    case pf15bit:
    case pf16bit:
    case pf24bit:
    case pf32bit:
        format = px24RGB;
        break;
    default:
        return;
    }
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    Allocate(w, h, format);
    if (colours > 0) {
        std::vector<PALETTEENTRY> e(static_cast<size_t>(colours));
        HPALETTE hp = Bitmap->GetPalette();
        UINT n = hp != nullptr ? Windows::GetPaletteEntries(hp, 0, UINT(colours), e.data()) : 0;
        for (UINT i = 0; i < n && int32_t(i) < FPaletteCount; ++i)
            FPalette[i] = TRGB{e[i].peBlue, e[i].peGreen, e[i].peRed};
    }
    if (FRowLen != 0) {
        for (int32_t y = 0; y < h; ++y) {
            const auto* s = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
            uint8_t* d = RowAddress(y);
            switch (pf) {
            case pf1bit:
                if (format == px1g)
                    std::memcpy(d, s, size_t(FRowLen));
                else
                    for (int32_t x = 0; x < w; ++x)
                        d[x] = _GetPixelbw(s, x) != 0 ? 1 : 0;
                break;
            case pf4bit:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = (x & 1) == 0 ? uint8_t(s[x >> 1] >> 4) : uint8_t(s[x >> 1] & 15);
                break;
            case pf8bit:
                std::memcpy(d, s, size_t(w));
                break;
            case pf15bit:
                for (int32_t x = 0; x < w; ++x) {
                    uint16_t v = Load16(s + 2 * x);
                    d[3 * x + 2] = uint8_t(((v >> 10) & 31) << 3);
                    d[3 * x + 1] = uint8_t(((v >> 5) & 31) << 3);
                    d[3 * x] = uint8_t((v & 31) << 3);
                }
                break;
            case pf16bit:
                for (int32_t x = 0; x < w; ++x) {
                    uint16_t v = Load16(s + 2 * x);
                    d[3 * x + 2] = uint8_t((v >> 11) << 3);
                    d[3 * x + 1] = uint8_t(((v >> 5) & 63) << 2);
                    d[3 * x] = uint8_t((v & 31) << 3);
                }
                break;
            case pf24bit:
                std::memcpy(d, s, size_t(w) * 3);
                break;
            case pf32bit:
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(d + 3 * x, s + 4 * x, 3);
                break;
            default:
                break;
            }
        }
    }
    FFull = false;
}

void TPxBitmap::CopyFromTPxMask(TPxMask* Mask) {
    if (Mask == nullptr) {
        Fill(255);
        return;
    }
    TPxPixelFormat format;
    if (Mask->GetBitsPerPixel() == 1)
        format = px1g;
    else if (Mask->GetBitsPerPixel() == 8)
        format = px8g;
    else
        return;
    Allocate(Mask->GetWidth(), Mask->GetHeight(), format);
    if (FRowLen != 0)
        for (int32_t y = 0; y < FHeight; ++y)
            std::memcpy(RowAddress(y), Mask->GetScanLine(y), size_t(std::min(FRowLen, Mask->GetRowLen())));
    FFull = Mask->Full;
}

void TPxBitmap::CopyToTPxMask(TPxMask* Mask) {
    if (Mask == nullptr) return;
    int32_t bits;
    if (FPixelFormat == px1g)
        bits = 1;
    else if (FPixelFormat == px8g)
        bits = 8;
    else
        return;
    Mask->AllocateBits(FWidth, FHeight, bits);
    if (FRowLen != 0 && Mask->GetBits() != nullptr)
        for (int32_t y = 0; y < FHeight; ++y)
            std::memcpy(Mask->GetScanLine(y), RowAddress(y), size_t(std::min(FRowLen, Mask->GetRowLen())));
    Mask->Full = FFull;
}

// ---------------------------------------------------------------------------------------------------
// Rectangles and size

void TPxBitmap::CopyRectTo(TPxBitmap* Target, int32_t XSrc, int32_t YSrc, int32_t XDst, int32_t YDst,
                           int32_t Width, int32_t Height) {
    if (Target == nullptr || Target == this || Target->FPixelFormat != FPixelFormat) return;
    if (FRowLen == 0 || Target->FRowLen == 0) return;
    int64_t xs = XSrc, ys = YSrc, xd = XDst, yd = YDst, w = Width, h = Height;
    if (!ClipBlock(xs, ys, FWidth, FHeight, xd, yd, Target->FWidth, Target->FHeight, w, h)) return;
    const int32_t bits = FBitCount;
    for (int64_t i = 0; i < h; ++i) {
        const uint8_t* s = RowAddress(int32_t(ys + i));
        uint8_t* d = Target->RowAddress(int32_t(yd + i));
        if (bits == 1)
            CopyBitRun(d, xd, s, xs, w);
        else
            std::memcpy(d + xd * (bits / 8), s + xs * (bits / 8), size_t(w * (bits / 8)));
    }
}

void TPxBitmap::MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t XDst, int32_t YDst,
                           int32_t FillValue) {
    if (X2 < X1 || Y2 < Y1 || FRowLen == 0) return;
    TPxBitmap temp(*this, pxFile);
    temp.Allocate(X2 - X1 + 1, Y2 - Y1 + 1, FPixelFormat);
    CopyRectTo(&temp, X1, Y1, 0, 0, temp.FWidth, temp.FHeight);
    FillRect(X1, Y1, X2, Y2, FillValue);
    temp.CopyRectTo(this, 0, 0, XDst, YDst, temp.FWidth, temp.FHeight);
}

void TPxBitmap::SetWidth(int32_t Value) {
    if (Value == FWidth) return;
    ResizeDimension(Value, FHeight);
}

void TPxBitmap::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    ResizeDimension(FWidth, Value);
}

void TPxBitmap::ResizeDimension(int32_t NewWidth, int32_t NewHeight) {
    // The alpha channel's new size is made aside and takes the old one's place only after the image
    // has its new size, so that a failure of either leaves both as they were.
    std::unique_ptr<TPxBitmap> alpha;
    if (FAlphaChannel) alpha = FAlphaChannel->Placed(NewWidth, NewHeight, std::nullopt, 0, 0);
    const int32_t oldW = FWidth, oldH = FHeight;
    if (FLocation == pxTBitmap) {
        if (FBitmap == nullptr) {
            FWidth = NewWidth;
            FHeight = NewHeight;
            AllocateImage();
        } else {
            // The framework keeps the common top-left part on resizing; the new part is cleared so that
            // every location gives the same zero pixels.
            ReshapeFrameworkBitmap(NewWidth, NewHeight);
            for (int32_t y = 0; y < FHeight; ++y) {
                uint8_t* r = RowAddress(y);
                if (y >= oldH)
                    std::memset(r, 0, size_t(FRowLen));
                else if (FWidth > oldW && FBitCount == 1)
                    FillBitRun(r, oldW, FWidth - 1, false);
                else if (FWidth > oldW)
                    std::memset(r + int64_t(oldW) * (FBitCount / 8), 0,
                                size_t(FWidth - oldW) * size_t(FBitCount / 8));
            }
        }
        FFull = false;
        FAlphaChannel = std::move(alpha);
        return;
    }
    const bool other = NewWidth != oldW ? oldH > 0 : oldW > 0;
    if (FPixelFormat == pxnull || !other) {
        FWidth = NewWidth;
        FHeight = NewHeight;
        FAlphaChannel = std::move(alpha);
        return;
    }
    Rebuild([&](TPxBitmap& Old) {
        FWidth = NewWidth;
        FHeight = NewHeight;
        FPixelFormat = Old.FPixelFormat;
        AllocateImage();
        if (FRowLen != 0 && Old.FRowLen != 0) {
            // Only the old pixels are copied: the new storage is zero, and the old rows' padding
            // must not reappear as pixels.
            const int32_t rows = std::min(FHeight, Old.FHeight), cols = std::min(FWidth, Old.FWidth);
            for (int32_t y = 0; y < rows; ++y)
                CopyPixelRun(RowAddress(y), Old.RowAddress(y), cols, FBitCount);
        }
        CopyPaletteFrom(Old);
    });
    FFull = false;
    FAlphaChannel = std::move(alpha);
}

void TPxBitmap::ReshapeFrameworkBitmap(int32_t NewWidth, int32_t NewHeight) {
    // The sizes are taken from the framework bitmap afterwards, also when it fails, so that the
    // bookkeeping always describes the bitmap as it is.
    TScopeExit sync([this] {
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        FBitCount = FWidth > 0 && FHeight > 0 ? PxFormatBitCount(FPixelFormat) : 0;
        FRowLen = int32_t(_BitmapRowLen(FWidth, FBitCount));
        BuildBitmapScanlines();
    });
    FreeBitmapScanlines();
    FBitmap->SetSize(std::max(0, NewWidth), std::max(0, NewHeight));
}

std::unique_ptr<TPxBitmap> TPxBitmap::Placed(int32_t NewWidth, int32_t NewHeight,
                                             std::optional<int32_t> FillValue, int32_t X, int32_t Y) {
    std::unique_ptr<TPxBitmap> r = Scratch(FLocation == pxTBitmap ? pxMemory : FLocation);
    r->Allocate(NewWidth, NewHeight, FPixelFormat);
    r->CopyPaletteFrom(*this);
    if (FillValue && r->FRowLen != 0) r->FillRect(0, 0, NewWidth - 1, NewHeight - 1, *FillValue);
    if (FRowLen != 0 && r->FRowLen != 0) {
        // Whole pixels only: the old rows' padding must not reappear as pixels.
        int64_t xs = 0, ys = 0, xd = X, yd = Y, w = FWidth, h = FHeight;
        if (ClipBlock(xs, ys, FWidth, FHeight, xd, yd, NewWidth, NewHeight, w, h))
            for (int64_t i = 0; i < h; ++i)
                CopyBitRun(r->RowAddress(int32_t(yd + i)), xd * FBitCount, RowAddress(int32_t(ys + i)),
                           xs * FBitCount, w * FBitCount);
    }
    r->FFull = false;
    return r;
}

void TPxBitmap::Resize(int32_t NewWidth, int32_t NewHeight, int32_t FillValue, int32_t AlphaFill,
                       TPxHAlign HAlign, TPxVAlign VAlign) {
    if (NewWidth == FWidth && NewHeight == FHeight) return;
    // A size the pixel store cannot hold is refused before anything changes.
    PxCheckImageSize(NewWidth, NewHeight);
    // Where the old image's top-left corner lands: a negative place cuts off its left or top part.
    auto place = [](int32_t Old, int32_t New, bool Centre, bool Far) {
        return Centre ? (New - Old) / 2 : (Far ? New - Old : 0);
    };
    const int32_t x = place(FWidth, NewWidth, HAlign == pxhCenter, HAlign == pxhRight);
    const int32_t y = place(FHeight, NewHeight, VAlign == pxvCenter, VAlign == pxvBottom);
    // The new image and its alpha channel are made aside and take the old ones' place only when both
    // are complete, so that a failure (out of memory) leaves the picture and its alpha channel as they
    // were.
    std::unique_ptr<TPxBitmap> alpha;
    if (FAlphaChannel) alpha = FAlphaChannel->Placed(NewWidth, NewHeight, AlphaFill, x, y);
    if (FLocation == pxTBitmap && FBitmap != nullptr) {
        // A framework bitmap (perhaps the caller's) is reshaped in place and takes the new rows.
        std::unique_ptr<TPxBitmap> image = Placed(NewWidth, NewHeight, FillValue, x, y);
        const int32_t oldW = FWidth, oldH = FHeight;
        // Should the framework fail half-way, the alpha channel that fits its size stays.
        TScopeFail keepFitting([&] {
            if (FWidth != oldW || FHeight != oldH) FAlphaChannel.reset();
        });
        ReshapeFrameworkBitmap(NewWidth, NewHeight);
        if (FWidth != std::max(0, NewWidth) || FHeight != std::max(0, NewHeight))
            throw EOutOfMemory("Out of memory");
        CopyRowsFrom(*image);
        UpdateTBitmapPalette();
        FFull = false;
    } else {
        std::unique_ptr<TPxBitmap> image = Placed(NewWidth, NewHeight, FillValue, x, y);
        if (FLocation == pxTBitmap) {
            // No framework bitmap yet: the new image gets one.
            std::unique_ptr<TPxBitmap> held = Scratch(pxTBitmap);
            held->CopyImageFrom(*image);
            image = std::move(held);
        }
        image->SwitchTo(this);
    }
    FAlphaChannel = std::move(alpha);
}
