// The single-image display control: the layer object and the operations on the view's stack of layers
// (choosing the current one, adding, inserting, removing, moving and merging).
#include "imaging/views/pximageview.h"

#include "platform/rtl/classes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

[[noreturn]] void RaiseLayerIndex(int32_t Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// One row of a layer for merging: colours as 24-bit triples and opacities (255 without an alpha
// channel).
void ReadLayerRow(TPxBitmap* Bitmap, int32_t Y, int32_t Width, std::vector<TRGB>& Colours,
                  std::vector<uint8_t>& Alpha) {
    if (Bitmap->GetPixelFormat() == px24RGB) {
        const auto* row = static_cast<const TRGB*>(Bitmap->GetRow(Y));
        std::copy(row, row + Width, Colours.begin());
        Bitmap->FreeRow(Y);
    } else {
        // A 1-bit layer (set bits white), or any other format, is read through its colours.
        for (int32_t x = 0; x < Width; ++x)
            Colours[size_t(x)] = Bitmap->GetPixels(x, Y);
    }
    if (Bitmap->GetHasAlphaChannel()) {
        TPxBitmap* alpha = Bitmap->GetAlphaChannel();
        const auto* row = static_cast<const uint8_t*>(alpha->GetRow(Y));
        std::copy(row, row + Width, Alpha.begin());
        alpha->FreeRow(Y);
    } else {
        std::fill(Alpha.begin(), Alpha.end(), uint8_t(255));
    }
}

uint8_t MergedByte(double Value) {
    return uint8_t(std::clamp<int64_t>(int64_t(System::Trunc(Value)), 0, 255));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The layer

TPxLayer::TPxLayer(TPxBitmap* ABitmap, bool UseIt) : Bitmap(ABitmap) {
    if (!UseIt) {
        std::unique_ptr<TPxLayer> shaped = Shaped(ABitmap, ABitmap->GetPixelFormat());
        Bitmap = shaped->Bitmap;
        FFramework = std::move(shaped->FFramework);
        shaped->SetOwnsBitmap(false);
    }
}

std::unique_ptr<TPxLayer> TPxLayer::Shaped(TPxBitmap* Like, TPxPixelFormat Format) {
    const int32_t w = Like->GetWidth(), h = Like->GetHeight();
    auto layer = std::make_unique<TPxLayer>(new TPxBitmap(), true);
    if (Like->GetTBitmap() != nullptr) {
        // A picture in a framework bitmap gets a framework bitmap of the layer's own to wrap.
        auto framework = std::make_unique<TBitmap>();
        framework->SetPixelFormat(Format == px1g ? pf1bit : pf24bit);
        framework->SetSize(w, h);
        layer->Bitmap->EncapsulateTBitmap(framework.get(), true);
        layer->FFramework = std::move(framework);
    } else {
        layer->Bitmap->SetLocation(Like->GetLocation());
        layer->Bitmap->Allocate(w, h, Format);
    }
    return layer;
}

TPxLayer::~TPxLayer() {
    if (FOwnsBitmap) {
        // The bitmap goes first: it may wrap the framework bitmap, which goes with the members.
        delete Bitmap;
    } else {
        // Neither is the layer's: the framework bitmap stays with the bitmap's owner.
        (void)FFramework.release();
    }
}

void TPxLayer::SetFrameworkBitmap(std::unique_ptr<TBitmap> Value) {
    FFramework = std::move(Value);
}

// ---------------------------------------------------------------------------------------------------
// The stack

namespace {

// The picture pointer is the truth about the current layer's bitmap: it is written back before the
// stack is rearranged.
void StoreCurrentLayer(std::vector<std::unique_ptr<TPxLayer>>& Layers, int32_t Current, TPxBitmap* Image) {
    if (Current >= 0 && size_t(Current) < Layers.size()) Layers[size_t(Current)]->Bitmap = Image;
}

} // namespace

void TPxImageView::SetLayersCurrent(int32_t Index) {
    FParts.Mutate("SetLayersCurrent", pcNone, [&](auto& parts) {
        if (Index < 0 || Index >= GetLayersCount()) return;
        StoreCurrentLayer(FLayers, parts.State.LayersCurrent, FImage);
        parts.State.LayersCurrent = Index;
        TPxLayer* layer = FLayers[size_t(Index)].get();
        FImage = layer->Bitmap;
        // The legacy bitmap is the framework bitmap the new picture wraps, when it wraps its layer's own.
        TBitmap* framework = layer->GetFrameworkBitmap();
        FLegacy = framework != nullptr && FImage->GetTBitmap() == framework ? framework : nullptr;
        CallBitmapChangeEvents();
        Update();
    });
}

int32_t TPxImageView::LayersAdd() {
    return FParts.Mutate("LayersAdd", pcNone, [&] {
        FLayers.push_back(std::make_unique<TPxLayer>(FImage, false));
        const int32_t index = GetLayersCount() - 1;
        SetLayersCurrent(index);
        return index;
    });
}

void TPxImageView::LayersInsert(int32_t Index) {
    FParts.Mutate("LayersInsert", pcNone, [&](auto& parts) {
        if (Index < 0 || Index > GetLayersCount()) RaiseLayerIndex(Index);
        auto layer = std::make_unique<TPxLayer>(FImage, false);
        StoreCurrentLayer(FLayers, parts.State.LayersCurrent, FImage);
        FLayers.insert(FLayers.begin() + Index, std::move(layer));
        parts.State.LayersCurrent = -1;
        SetLayersCurrent(Index);
    });
}

void TPxImageView::LayersRemove(int32_t Index) {
    FParts.Mutate("LayersRemove", pcNone, [&](auto& parts) {
        if (GetLayersCount() <= 1 || Index < 0 || Index >= GetLayersCount()) return;
        StoreCurrentLayer(FLayers, parts.State.LayersCurrent, FImage);
        const int32_t current = parts.State.LayersCurrent;
        FLayers.erase(FLayers.begin() + Index);
        if (Index == current) {
            // The picture went with its layer: the layer now at its index (or the new top) takes over.
            parts.State.LayersCurrent = -1;
            SetLayersCurrent(std::min(Index, GetLayersCount() - 1));
        } else if (Index < current) {
            parts.State.LayersCurrent = -1;
            SetLayersCurrent(current - 1);
        } else {
            // The picture stays; what is painted over it changed.
            Update();
        }
    });
}

void TPxImageView::LayersMove(int32_t Source, int32_t Target) {
    FParts.Mutate("LayersMove", pcNone, [&](auto& parts) {
        if (Target < 0 || Target >= GetLayersCount()) return;
        if (Source < 0 || Source >= GetLayersCount()) RaiseLayerIndex(Source);
        StoreCurrentLayer(FLayers, parts.State.LayersCurrent, FImage);
        const TPxLayer* current = FLayers[size_t(parts.State.LayersCurrent)].get();
        parts.State.LayersCurrent = -1;
        std::unique_ptr<TPxLayer> moved = std::move(FLayers[size_t(Source)]);
        FLayers.erase(FLayers.begin() + Source);
        FLayers.insert(FLayers.begin() + Target, std::move(moved));
        // The current layer stays current at its new place.
        const auto at =
            std::find_if(FLayers.begin(), FLayers.end(),
                         [current](const std::unique_ptr<TPxLayer>& L) { return L.get() == current; });
        SetLayersCurrent(int32_t(at - FLayers.begin()));
    });
}

void TPxImageView::LayersMerge(int32_t I, int32_t J) {
    FParts.Mutate("LayersMerge", pcNone, [&](auto& parts) {
        GetLayer(I);
        GetLayer(J);
        // A layer merged with itself would be freed twice: there is nothing to merge.
        if (I == J) return;
        LayersSync();
        TPxLayer* lower = FLayers[size_t(I)].get();
        TPxLayer* upper = FLayers[size_t(J)].get();
        TPxBitmap* a = lower->Bitmap;
        TPxBitmap* b = upper->Bitmap;
        // The result is made before anything is given up: a failure leaves the stack as it was.
        std::unique_ptr<TPxLayer> merged = TPxLayer::Shaped(a, px24RGB);
        TPxBitmap* out = merged->Bitmap;
        TPxBitmap* outAlpha = out->GetAlphaChannel();
        outAlpha->SetFull(false);
        const int32_t w = std::min({a->GetWidth(), b->GetWidth(), out->GetWidth()});
        const int32_t h = std::min({a->GetHeight(), b->GetHeight(), out->GetHeight()});
        std::vector<TRGB> colourA(size_t(std::max(w, 0))), colourB(colourA.size());
        std::vector<uint8_t> alphaA(colourA.size()), alphaB(colourA.size());
        const int32_t transparencyA = lower->Transparency, transparencyB = upper->Transparency;
        for (int32_t y = 0; y < h; ++y) {
            ReadLayerRow(a, y, w, colourA, alphaA);
            ReadLayerRow(b, y, w, colourB, alphaB);
            auto* row = static_cast<TRGB*>(out->GetRow(y));
            auto* opacity = static_cast<uint8_t*>(outAlpha->GetRow(y));
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = size_t(x);
                // Layer B over layer A: B's share mB, what shows of A through it o, together t.
                const double aA = std::min<int32_t>(alphaA[i], transparencyA);
                const double mB = std::min<int32_t>(alphaB[i], transparencyB) / 255.0;
                const double o = (1 - mB) * aA / 255;
                const double t = mB + o;
                if (t != 0) {
                    row[i].r = MergedByte((mB * colourB[i].r + o * colourA[i].r) / t);
                    row[i].g = MergedByte((mB * colourB[i].g + o * colourA[i].g) / t);
                    row[i].b = MergedByte((mB * colourB[i].b + o * colourA[i].b) / t);
                }
                opacity[x] = MergedByte(t * 255);
            }
            outAlpha->FreeRow(y);
            out->FreeRow(y);
        }
        // An opaque result needs no alpha channel.
        outAlpha->SyncFull();
        if (outAlpha->GetFull()) out->RemoveAlphaChannel();
        const int32_t low = std::min(I, J), high = std::max(I, J);
        FLayers.erase(FLayers.begin() + high);
        FLayers.erase(FLayers.begin() + low);
        parts.State.LayersCurrent = -1;
        FLayers.insert(FLayers.begin() + low, std::move(merged));
        SetLayersCurrent(low);
    });
}
