// The button glyph engine: construction, the picture properties, the glyph lists and their cache.
#include "controls/standard/clpopbtn.h"

#include "controls/foundation/cllist.h"

KELVOR_ENUM_TYPEINFO(TClButtonState, "ebsUp", "ebsDisabled", "ebsDown", "ebsExclusive", "ebsArrDown")

namespace Clpopbtn {

TClGlyphCache* GlyphCache = nullptr;

} // namespace Clpopbtn

using namespace Clpopbtn;

// ---- TClGlyphList ----------------------------------------------------------------------------------

TClGlyphList::TClGlyphList(int AWidth, int AHeight) : TImageList(nullptr, AWidth, AHeight) {}

TClGlyphList::~TClGlyphList() = default;

int TClGlyphList::AllocateIndex() {
    for (size_t i = 0; i < FUsed.size(); ++i)
        if (!FUsed[i]) {
            FUsed[i] = true;
            return int(i);
        }
    // Every slot is taken: a new empty image at the end.
    int index = GetCount();
    Windows::ImageList_SetImageCount(GetHandle(), UINT(index + 1));
    FUsed.resize(size_t(index) + 1, false);
    FUsed[size_t(index)] = true;
    return index;
}

int TClGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
    // The layer's image lists always keep 32-bit colour with a mask, whatever the screen's depth, so
    // the list needs no colour depth of its own.
    int index = AllocateIndex();
    ReplaceMasked(index, Image, MaskColor);
    ++FCount;
    return index;
}

void TClGlyphList::Delete(int Index) {
    if (Index < 0 || size_t(Index) >= FUsed.size() || !FUsed[size_t(Index)]) return;
    --FCount;
    FUsed[size_t(Index)] = false;
}

// ---- TClGlyphCache ---------------------------------------------------------------------------------

TClGlyphCache::TClGlyphCache() : FGlyphLists(std::make_unique<TClList>()) {}

TClGlyphCache::~TClGlyphCache() {
    for (int32_t i = 0; i < FGlyphLists->GetCount(); ++i)
        delete static_cast<TClGlyphList*>(FGlyphLists->Get(i));
}

TClGlyphList* TClGlyphCache::GetList(int AWidth, int AHeight) {
    for (int32_t i = FGlyphLists->GetCount() - 1; i >= 0; --i) {
        auto* list = static_cast<TClGlyphList*>(FGlyphLists->Get(i));
        if (list->GetWidth() == AWidth && list->GetHeight() == AHeight) return list;
    }
    auto list = std::make_unique<TClGlyphList>(AWidth, AHeight);
    FGlyphLists->Add(list.get());
    return list.release();
}

void TClGlyphCache::ReturnList(TClGlyphList* List) {
    if (List == nullptr || List->GetUsedCount() != 0) return;
    FGlyphLists->Remove(List);
    delete List;
}

bool TClGlyphCache::Empty() const {
    return FGlyphLists->GetCount() == 0;
}

int TClGlyphCache::GetListCount() const {
    return FGlyphLists->GetCount();
}

// ---- TClButtonGlyph: construction and the picture --------------------------------------------------

TClButtonGlyph::TClButtonGlyph() : FIcon(std::make_unique<TIcon>()), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
    FIcon->SetOnChange([this](TObject* Sender) { IconChanged(Sender); });
    if (GlyphCache == nullptr) GlyphCache = new TClGlyphCache;
}

TClButtonGlyph::~TClButtonGlyph() {
    FGlyph->SetOnChange(nullptr);
    FGlyph.reset();
    Repaint();
    if (GlyphCache != nullptr && GlyphCache->Empty()) {
        delete GlyphCache;
        GlyphCache = nullptr;
    }
    FIcon->SetOnChange(nullptr);
}

void TClButtonGlyph::DoChange() {
    if (FOnChange) FOnChange(this);
}

// The transparent colour of a bitmap as a plain RGB colour.
static TColor TransparentColorOf(TBitmap* Bitmap) {
    return TColor(Graphics::ColorToRGB(Bitmap->GetTransparentColor()) & 0xFFFFFF);
}

void TClButtonGlyph::SetGlyph(TBitmap* Value) {
    Repaint();
    FGlyph->Assign(Value);
    if (Value != nullptr) FTransparentColor = TransparentColorOf(Value);
}

void TClButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
    if (Value == FNumGlyphs || Value < 1 || Value > 4) return;
    Repaint();
    FNumGlyphs = uint8_t(Value);
    GlyphChanged(FGlyph.get());
    // The count given here stands over the one GlyphChanged worked out from the bitmap's shape.
    FNumGlyphs = uint8_t(Value);
}

void TClButtonGlyph::ResetNumGlyphs() {
    int w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    if (h > 0) {
        FTransparentColor = TransparentColorOf(FGlyph.get());
        if (w % h == 0) {
            int n = w / h;
            if (n > 4) n = 1;
            SetNumGlyphs(n);
        }
    } else {
        SetNumGlyphs(1);
    }
}

void TClButtonGlyph::SetImageList(TCustomImageList* Value) {
    if (Value == FImageList) return;
    FImageList = Value;
    Repaint();
    DoChange();
}

void TClButtonGlyph::SetImageIndex(int32_t Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Repaint();
    DoChange();
}

void TClButtonGlyph::SetUseIcon(bool Value) {
    if (Value == FUseIcon) return;
    FUseIcon = Value;
    Repaint();
}

void TClButtonGlyph::GlyphChanged(TObject* Sender) {
    if (Sender != FGlyph.get() || !FGlyph) return;
    FTransparentColor = TransparentColorOf(FGlyph.get());
    ResetNumGlyphs();
    Repaint();
    DoChange();
}

void TClButtonGlyph::IconChanged(TObject*) {
    if (FIcon->GetEmpty()) SetUseIcon(false);
    Repaint();
    DoChange();
}

void TClButtonGlyph::Repaint() {
    for (int32_t& index : FIndexs) {
        if (index == -1) continue;
        if (FGlyphList != nullptr) FGlyphList->Delete(index);
        index = -1;
    }
    if (GlyphCache != nullptr) GlyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}
