// Mirroring, exact quarter turns, canvas resize and resampling: the free routines and the processing
// component's operations over them.
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

KELVOR_ENUM_TYPEINFO(TFlipDir, "fdHorizontal", "fdVertical")

namespace Pximageproc {

namespace Internal {

TPackedPixels ReadPacked(TPxBitmap* Bitmap, int32_t Bytes) {
    TPackedPixels p;
    p.Width = Bitmap->GetWidth();
    p.Height = Bitmap->GetHeight();
    p.Bytes = Bytes;
    const size_t rowBytes = size_t(p.Width) * size_t(Bytes);
    p.Data.resize(rowBytes * size_t(std::max(p.Height, 0)));
    for (int32_t y = 0; y < p.Height; ++y)
        std::memcpy(p.Row(y), Bitmap->GetScanLine(y), rowBytes);
    return p;
}

void WritePacked(const TPackedPixels& Pixels, TPxBitmap* Bitmap) {
    const size_t rowBytes = size_t(Pixels.Width) * size_t(Pixels.Bytes);
    for (int32_t y = 0; y < Pixels.Height; ++y)
        std::memcpy(Bitmap->GetScanLine(y), Pixels.Row(y), rowBytes);
}

TPackedPixels TurnPacked(const TPackedPixels& Pixels, bool Clockwise) {
    const int32_t w = Pixels.Width, h = Pixels.Height, n = Pixels.Bytes;
    TPackedPixels r;
    r.Width = h;
    r.Height = w;
    r.Bytes = n;
    r.Data.resize(Pixels.Data.size());
    const size_t stride = size_t(w) * size_t(n);
    for (int32_t y = 0; y < w; ++y) {
        uint8_t* d = r.Row(y);
        // Clockwise: (x, y) comes from (y, h - 1 - x); counter-clockwise from (w - 1 - y, x).
        const uint8_t* s = Clockwise ? Pixels.Data.data() + size_t(h - 1) * stride + size_t(y) * size_t(n)
                                     : Pixels.Data.data() + size_t(w - 1 - y) * size_t(n);
        const ptrdiff_t step = Clockwise ? -ptrdiff_t(stride) : ptrdiff_t(stride);
        for (int32_t x = 0; x < h; ++x, s += step, d += n)
            std::memcpy(d, s, size_t(n));
    }
    return r;
}

} // namespace Internal

using namespace Internal;

namespace {

void CopyPalette(TPxBitmap* Source, TPxBitmap* Dest) {
    for (int32_t i = 0; i < std::min(Source->GetPaletteCount(), Dest->GetPaletteCount()); ++i)
        Dest->SetPalette(i, Source->GetPalette(i));
}

void TurnInto(TPxBitmap* Source, TPxBitmap* Dest, int32_t Bytes, bool Clockwise) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    const TPxPixelFormat f = Source->GetPixelFormat();
    if (Source->GetBitCount() != Bytes * 8 || Source->GetWidth() <= 0 || Source->GetHeight() <= 0) return;
    TPackedPixels turned = TurnPacked(ReadPacked(Source, Bytes), Clockwise);
    Dest->Allocate(turned.Width, turned.Height, f);
    CopyPalette(Source, Dest);
    WritePacked(turned, Dest);
}

void TurnFramework(TBitmap* Source, TBitmap* Dest, bool Clockwise) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != pf24bit) return;
    TPxBitmap src, dst;
    src.EncapsulateTBitmap(Source, false);
    Dest->SetPixelFormat(pf24bit);
    dst.EncapsulateTBitmap(Dest, false);
    TurnInto(&src, &dst, 3, Clockwise);
}

// Mirrors Bytes-per-pixel rows in place.
void FlipBytes(TPxBitmap* Bitmap, TFlipDir Dir, int32_t Bytes) {
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const size_t rowBytes = size_t(w) * size_t(Bytes);
    std::vector<uint8_t> a(rowBytes), b(rowBytes);
    if (Dir == fdVertical) {
        for (int32_t y = 0; y < h / 2; ++y) {
            std::memcpy(a.data(), Bitmap->GetScanLine(y), rowBytes);
            std::memcpy(b.data(), Bitmap->GetScanLine(h - 1 - y), rowBytes);
            std::memcpy(Bitmap->GetScanLine(y), b.data(), rowBytes);
            std::memcpy(Bitmap->GetScanLine(h - 1 - y), a.data(), rowBytes);
        }
        return;
    }
    for (int32_t y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        std::memcpy(a.data(), row, rowBytes);
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(row + size_t(x) * size_t(Bytes), a.data() + size_t(w - 1 - x) * size_t(Bytes),
                        size_t(Bytes));
    }
}

// Mirrors 1-bit rows in place; a row keeps exactly Width pixels.
void FlipBits(TPxBitmap* Bitmap, TFlipDir Dir) {
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const int32_t e = (w + 7) / 8;
    if (Dir == fdVertical) {
        std::vector<uint8_t> a(static_cast<size_t>(e)), b(static_cast<size_t>(e));
        for (int32_t y = 0; y < h / 2; ++y) {
            std::memcpy(a.data(), Bitmap->GetScanLine(y), size_t(e));
            std::memcpy(b.data(), Bitmap->GetScanLine(h - 1 - y), size_t(e));
            std::memcpy(Bitmap->GetScanLine(y), b.data(), size_t(e));
            std::memcpy(Bitmap->GetScanLine(h - 1 - y), a.data(), size_t(e));
        }
        return;
    }
    std::vector<uint8_t> rev(static_cast<size_t>(e));
    const int32_t pad = (8 - w % 8) % 8;
    for (int32_t y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        for (int32_t i = 0; i < e; ++i) {
            rev[size_t(i)] = row[e - 1 - i];
            Pxutils::ReverseBitsB(rev[size_t(i)]);
        }
        // The reversed row begins with the padding bits of the last byte: the pixels start after them.
        if (pad == 0)
            std::memcpy(row, rev.data(), size_t(e));
        else
            _CopyBits(row, rev.data(), 0, e, w, pad);
    }
}

} // namespace

void _FlipEx(TPxBitmap* Bitmap, TFlipDir Dir) {
    if (Bitmap == nullptr || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
    switch (Bitmap->GetPixelFormat()) {
    case px24RGB:
        FlipBytes(Bitmap, Dir, 3);
        break;
    case px1g:
        FlipBits(Bitmap, Dir);
        break;
    default:
        return;
    }
    // The alpha channel goes with its pixels.
    if (Bitmap->GetHasAlphaChannel()) {
        TPxBitmap* alpha = Bitmap->GetAlphaChannel();
        if (alpha->GetPixelFormat() == px8g) FlipBytes(alpha, Dir, 1);
    }
}

void _Rot90oEx(TPxBitmap* Source, TPxBitmap* Dest) {
    TurnInto(Source, Dest, 3, true);
}
void _Rot90Ex(TPxBitmap* Source, TPxBitmap* Dest) {
    TurnInto(Source, Dest, 3, false);
}
void _Rot90oEx8(TPxBitmap* Source, TPxBitmap* Dest) {
    TurnInto(Source, Dest, 1, true);
}
void _Rot90Ex8(TPxBitmap* Source, TPxBitmap* Dest) {
    TurnInto(Source, Dest, 1, false);
}
void _Rot90o(TBitmap* Source, TBitmap* Dest) {
    TurnFramework(Source, Dest, true);
}
void _Rot90(TBitmap* Source, TBitmap* Dest) {
    TurnFramework(Source, Dest, false);
}

} // namespace Pximageproc

using namespace Pximageproc;

// ---------------------------------------------------------------------------------------------------
// The component's operations

namespace {

bool IsEmpty(TPxBitmap* B) {
    return B == nullptr || B->GetWidth() <= 0 || B->GetHeight() <= 0 || B->GetPixelFormat() == pxnull;
}

AnsiString SizeCaption(const char* Name, int32_t W, int32_t H) {
    return AnsiString(Name) + " " + Sysutils::IntToStr(W) + "," + Sysutils::IntToStr(H);
}

// The new size of a resample: -1 follows the other side's proportion, 0 keeps the side, any other value
// is taken as its absolute value; never below 1.
std::pair<int32_t, int32_t> ResampleSize(int32_t W, int32_t H, int32_t NewW, int32_t NewH) {
    auto side = [](int32_t Asked, int32_t Current, int64_t Proportional) {
        int64_t v = Asked == -1 ? Proportional : Asked == 0 ? Current : std::abs(int64_t(Asked));
        return int32_t(std::clamp<int64_t>(v, 1, INT32_MAX));
    };
    const int32_t w = side(NewW, W, int64_t(W) * NewH / H);
    const int32_t h = side(NewH, H, int64_t(H) * w / W);
    return {w, h};
}

} // namespace

void TPxImageProc::Flip(TFlipDir Dir) {
    if (FWorking == nullptr) return;
    ReWrap();
    _FlipEx(FWorking, Dir);
    Update();
}

void TPxImageProc::ImageResize(int32_t NewWidth, int32_t NewHeight, TPxHAlign HAlign, TPxVAlign VAlign) {
    // A side of 0 (or a negative one) leaves everything as it is.
    if (FWorking == nullptr || NewWidth <= 0 || NewHeight <= 0) return;
    // A size the pixel store cannot hold is refused before the undo step.
    Pxutils::PxCheckImageSize(NewWidth, NewHeight);
    ReWrap();
    if (FAutoUndo && !IsEmpty(FWorking))
        SaveUndoCaptioned(SizeCaption("ImageResize", NewWidth, NewHeight), pxuImage);
    FWorking->Resize(NewWidth, NewHeight, FillValueOf(FWorking, GetReBackground()), 255, HAlign, VAlign);
    Update();
}

void TPxImageProc::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter) {
    if (FWorking == nullptr) return;
    ReWrap();
    if (IsEmpty(FWorking)) return;
    const auto [w, h] = ResampleSize(FWorking->GetWidth(), FWorking->GetHeight(), NewWidth, NewHeight);
    // A size the pixel store cannot hold is refused before the undo step.
    if (NewWidth >= 0 || NewHeight >= 0) Pxutils::PxCheckImageSize(w, h);
    if (FAutoUndo) SaveUndoCaptioned(SizeCaption("Resample", NewWidth, NewHeight), pxuImage);
    if (NewWidth < 0 && NewHeight < 0) return;
    // The scaled picture and its scaled alpha channel are made aside and take the working picture's
    // place together, so that running out of memory for either leaves the picture as it was.
    const TPxPixelFormat format = FWorking->GetPixelFormat();
    // The filtered resamplers read only 24-bit and 1-bit pictures (a 1-bit one becomes 24-bit grey):
    // the others are stretched.
    const bool stretched = Filter == rfNone || format == px8p || format == px8g || format == px16g;
    TPxBitmap scaled;
    scaled.Allocate(w, h, !stretched && format == px1g ? px24RGB : format);
    if (stretched)
        _PxBmpStretchEx(FWorking, &scaled);
    else if (format == px1g)
        _Resample1bitEx(FWorking, &scaled, Filter);
    else
        _ResampleEx(FWorking, &scaled, Filter, FOnProgress, this);
    for (int32_t i = 0; i < std::min(FWorking->GetPaletteCount(), scaled.GetPaletteCount()); ++i)
        scaled.SetPalette(i, FWorking->GetPalette(i));
    if (FWorking->GetHasAlphaChannel()) {
        // The alpha channel is never stretched: without a filter it is resampled linearly.
        TPxMask newAlpha;
        {
            TPxMask oldAlpha;
            FWorking->GetAlphaChannel()->CopyToTPxMask(&oldAlpha);
            newAlpha.AllocateBits(w, h, 8);
            _ResampleAlpha(&oldAlpha, &newAlpha, Filter == rfNone ? rfFastLinear : Filter);
        }
        scaled.GetAlphaChannel()->CopyFromTPxMask(&newAlpha);
    }
    FWorking->TakeImage(scaled);
    Update();
}
