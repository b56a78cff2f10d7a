// The button glyph engine: construction, picture properties, the glyph lists and their cache.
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
    return -1;
}

int TClGlyphList::AddMasked(TBitmap*, TColor) {
    return -1;
}

void TClGlyphList::Delete(int) {}

// ---- TClGlyphCache ---------------------------------------------------------------------------------

TClGlyphCache::TClGlyphCache() : FGlyphLists(std::make_unique<TClList>()) {}

TClGlyphCache::~TClGlyphCache() = default;

TClGlyphList* TClGlyphCache::GetList(int, int) {
    return nullptr;
}

void TClGlyphCache::ReturnList(TClGlyphList*) {}

bool TClGlyphCache::Empty() const {
    return FGlyphLists->GetCount() == 0;
}

int TClGlyphCache::GetListCount() const {
    return FGlyphLists->GetCount();
}

// ---- TClButtonGlyph --------------------------------------------------------------------------------

TClButtonGlyph::TClButtonGlyph() : FIcon(std::make_unique<TIcon>()), FGlyph(std::make_unique<TBitmap>()) {}

TClButtonGlyph::~TClButtonGlyph() = default;

void TClButtonGlyph::SetGlyph(TBitmap*) {}
void TClButtonGlyph::SetNumGlyphs(TNumGlyphs) {}
void TClButtonGlyph::ResetNumGlyphs() {}
void TClButtonGlyph::SetImageList(TCustomImageList*) {}
void TClButtonGlyph::SetImageIndex(int32_t) {}
void TClButtonGlyph::SetUseIcon(bool) {}
void TClButtonGlyph::Repaint() {}
int TClButtonGlyph::CreateButtonGlyph(TClButtonState) {
    return -1;
}
TRect TClButtonGlyph::GetGlyphSize() {
    return TRect();
}
void TClButtonGlyph::GetPaintGlyphSize(const TRect&, TPoint&) {}
TClButtonPlacement TClButtonGlyph::CalcButtonLayout(TCanvas*, const TClButtonFace&) {
    return {};
}
void TClButtonGlyph::DrawButtonGlyph(TCanvas*, const TPoint&, TClButtonState, bool, TColor, bool) {}
void TClButtonGlyph::DrawButtonText(TCanvas*, const TClButtonFace&, const TRect&) {}
void TClButtonGlyph::Draw(TCanvas*, const TClButtonFace&, TRect&) {}
int32_t TClButtonGlyph::CalcButtonWidth(TCanvas*, int32_t&, const TClButtonFace&) {
    return 0;
}
void TClButtonGlyph::GlyphChanged(TObject*) {}
void TClButtonGlyph::IconChanged(TObject*) {}
TPoint TClButtonGlyph::NaturalGlyphSize() {
    return TPoint();
}
TPoint TClButtonGlyph::MeasureCaption(TCanvas*, const TClButtonFace&, int32_t, bool, TRect&) {
    return TPoint();
}
void TClButtonGlyph::DrawImageListGlyph(TCanvas*, const TPoint&, TClButtonState, bool, TColor, bool) {}
void TClButtonGlyph::DrawBitmapGlyph(TCanvas*, const TPoint&, TClButtonState, bool, TColor, bool) {}
void TClButtonGlyph::DoChange() {}

namespace Clpopbtn {

bool ShrinkGlyph(TPoint&, int32_t, int32_t) {
    return false;
}

} // namespace Clpopbtn
