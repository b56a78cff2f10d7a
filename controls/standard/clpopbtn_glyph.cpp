// The button glyph engine: construction, the picture properties, the built state images and their
// cache.
#include "controls/standard/clpopbtn.h"

#include <algorithm>
#include <cstring>

// Keeps a button's picture and the masked image lists made from it. A glyph owns a bitmap and an
// icon whose change handlers lead back into it: a new bitmap has its transparent colour and
// picture count read again, the built images are let go and the owner hears of it through the
// change event. Built images are found by key in one shared cache that holds weak references only,
// so an image lives just as long as something outside the cache holds it.
KELVOR_ENUM_TYPEINFO(TClButtonState, "ebsUp", "ebsDisabled", "ebsDown", "ebsExclusive", "ebsArrDown")

using namespace Clpopbtn;

// ---- TClGlyphImage ---------------------------------------------------------------------------------

TClGlyphImage::TClGlyphImage(TBitmap* Image, TColor MaskColor)
    : FWidth(Image->GetWidth()), FHeight(Image->GetHeight()) {
    // The layer's image lists always keep 32-bit colour with a mask, whatever the screen's depth.
    FList = Windows::ImageList_Create(FWidth, FHeight, ILC_COLOR32 | ILC_MASK, 1, 1);
    // Masking off the top byte leaves a plain RGB value; clDefault goes on as CLR_DEFAULT instead
    // of being turned into a colour.
    const COLORREF key = MaskColor == clDefault ? CLR_DEFAULT : Graphics::ColorToRGB(MaskColor) & 0xFFFFFF;
    if (FList == nullptr || Windows::ImageList_AddMasked(FList, Image->GetHandle(), key) < 0)
        throw EInvalidOperation("Failed to add image to image list");
}

TClGlyphImage::~TClGlyphImage() {
    if (FList != nullptr) Windows::ImageList_Destroy(FList);
}

// ---- TClGlyphCache ---------------------------------------------------------------------------------

std::shared_ptr<const TClGlyphImage>
TClGlyphCache::Find(const std::string& Key, const std::function<std::unique_ptr<TClGlyphImage>()>& Make) {
    Forget();
    auto it = FImages.find(Key);
    if (it != FImages.end())
        if (std::shared_ptr<const TClGlyphImage> held = it->second.lock()) return held;
    // Nothing is stored until Make has returned, so a build that throws leaves no entry. The map
    // gets a weak reference; the returned pointer is what keeps the image alive.
    std::shared_ptr<const TClGlyphImage> made = Make();
    FImages[Key] = made;
    return made;
}

int TClGlyphCache::GetCount() {
    Forget();
    return int(FImages.size());
}

void TClGlyphCache::Forget() {
    std::erase_if(FImages, [](const auto& Entry) { return Entry.second.expired(); });
}

TClGlyphCache& Clpopbtn::GlyphImages() {
    static TClGlyphCache cache;
    return cache;
}

// ---- TClButtonGlyph: construction and the picture --------------------------------------------------

TClButtonGlyph::TClButtonGlyph() : FIcon(std::make_unique<TIcon>()), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
    FIcon->SetOnChange([this](TObject* Sender) { IconChanged(Sender); });
}

TClButtonGlyph::~TClButtonGlyph() {
    // The handlers capture this, so they come off before the members are destroyed.
    FGlyph->SetOnChange(nullptr);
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

// Counts outside 1 to 4 are ignored. GlyphChanged can call back here through ResetNumGlyphs; the
// nesting ends once the count asked for equals the one stored.
void TClButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
    if (Value == FNumGlyphs || Value < 1 || Value > 4) return;
    Repaint();
    FNumGlyphs = uint8_t(Value);
    GlyphChanged(FGlyph.get());
    // The count given here stands over the one GlyphChanged worked out from the bitmap's shape.
    FNumGlyphs = uint8_t(Value);
}

// Works the count out from the shape, taking the pictures as squares side by side: 64 by 16 gives
// 4, 80 by 16 gives 5 and falls back to 1, and 40 by 16 does not divide and leaves the count
// alone.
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
    for (auto& image : FImages)
        image.reset();
}
