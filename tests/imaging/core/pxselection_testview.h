// The processing component's tests: a stand-in for the image views library's display control with a
// selection, and the 24-bit test pattern it shows.
#pragma once

#include "imaging/core/pxview.h"

#include "platform/rtl/classes.h"

#include <memory>
#include <vector>

inline TRGB PatternRGB(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X * 9 + Y), uint8_t(X * 3 + Y * 11), uint8_t(200 - X - Y)};
}

inline void FillRGB(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, PatternRGB(x, y));
}

// A display control with a selection, as the image views library supplies one: its own pixel store
// (or a framework bitmap), a mask at the picture's size and a flag saying whether a selection exists.
class TSelectionTestView : public TPxView, public TPxSelectionView {
public:
    TSelectionTestView(TComponent* AOwner, bool WithPxBitmap) : TPxView(AOwner) {
        if (WithPxBitmap)
            FPx = std::make_unique<TPxBitmap>();
        else {
            FBmp = std::make_unique<TBitmap>();
            FBmp->SetPixelFormat(pf24bit);
        }
    }
    AnsiString ClassName() const override { return "TSelectionTestView"; }
    TBitmap* GetFBitmap() override { return FBmp.get(); }
    TPxBitmap* GetPxBitmap() override { return FPx.get(); }
    void ImageChange() override { ++ImageChanges; }
    void Update() override { ++Updates; }

    // A picture of W x H in the test pattern, and a mask of its size with nothing selected.
    void SetPicture(int32_t W, int32_t H) {
        TPxBitmap* px = FPx.get();
        TPxBitmap wrap;
        if (px == nullptr) {
            wrap.EncapsulateTBitmap(FBmp.get(), false);
            px = &wrap;
        }
        FillRGB(*px, W, H);
        Mask.AllocateBits(W, H, 1);
        Selected = false;
    }
    TPxBitmap& Picture() {
        if (!FPx) {
            FWrap.EncapsulateTBitmap(FBmp.get(), false);
            return FWrap;
        }
        return *FPx;
    }

    TPxMask* GetSelectionMask() override { return &Mask; }
    bool GetSelected() override { return Selected; }
    const TPoint* GetPolySelArray() override { return Poly.data(); }
    int32_t GetPolySelCount() override { return int32_t(Poly.size()); }
    // The stand-in's own record: the mask size and bits.
    void SaveSelectionToStream(TStream* Stream) override {
        int32_t head[3] = {Mask.GetWidth(), Mask.GetHeight(), Selected ? 1 : 0};
        Stream->WriteBuffer(head, sizeof head);
        Stream->WriteBuffer(Mask.GetBits(), Mask.GetRowLen() * Mask.GetHeight());
    }
    bool LoadSelectionFromStream(TStream* Stream) override {
        int32_t head[3];
        Stream->ReadBuffer(head, sizeof head);
        if (head[0] != Mask.GetWidth() || head[1] != Mask.GetHeight()) return false;
        Stream->ReadBuffer(Mask.GetBits(), Mask.GetRowLen() * Mask.GetHeight());
        Selected = head[2] != 0;
        ++SelectionLoads;
        return true;
    }
    int32_t XBmp2Scr(int32_t X) override { return X * 2; }
    int32_t YBmp2Scr(int32_t Y) override { return Y * 2; }
    int32_t XScr2Bmp(int32_t X) override { return X / 2; }
    int32_t YScr2Bmp(int32_t Y) override { return Y / 2; }
    void UpdateRect(const TRect&) override {}
    TPxSelectionBase GetSelectionBase() const override { return pxsbClientArea; }
    double GetZoom() const override { return 200; }

    TPxMask Mask;
    bool Selected = false;
    std::vector<TPoint> Poly;
    int ImageChanges = 0;
    int Updates = 0;
    int SelectionLoads = 0;

private:
    std::unique_ptr<TPxBitmap> FPx;
    std::unique_ptr<TBitmap> FBmp;
    TPxBitmap FWrap;
};
