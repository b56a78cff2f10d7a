// The control library's button faces: the glyph engine that lays out and paints a button's picture and
// caption for one button state. Every button of the library (popup buttons, graphic buttons, the combo
// box's drop-down button, the tree's cell buttons) owns one TClButtonGlyph and calls Draw from its
// paint code.
//
// The picture comes, in this order, from an image list entry (when the owner switched image lists on
// and set a list), an icon (when switched on), or the glyph bitmap: a strip of one to four equally wide
// images side by side (up, disabled, down, exclusive). From the glyph bitmap the engine builds one image
// per state on first use and keeps it in a TClGlyphList shared by every glyph of the same image size;
// the unit-wide Clpopbtn::GlyphCache hands those lists out and frees them once no slot is used.
//
// A picture that does not fit the face is shrunk keeping its aspect ratio; a face of 2 pixels or less
// shows no picture at all.
//
//     TClButtonGlyph glyph;
//     glyph.SetGlyph(bitmap);                 // 64 x 16: four images of 16 x 16
//     TClButtonFace face;
//     face.Client = ClientRect;
//     face.Caption = u"Open";
//     face.TextState = face.GlyphState = Enabled ? ebsUp : ebsDisabled;
//     TRect textBounds;
//     glyph.Draw(Canvas, face, textBounds);
//
// Threads: window thread only (the cache is unguarded).
#pragma once

#include "controls/foundation/clvclutils.h"
#include "platform/gui/buttons.h"
#include "platform/gui/graphics.h"
#include "platform/gui/imglist.h"
#include "platform/gui/uxtheme.h"

#include <memory>
#include <vector>

class TClHTMLRender;
class TClList;

// The state whose image is drawn.
enum TClButtonState : uint8_t { ebsUp, ebsDisabled, ebsDown, ebsExclusive, ebsArrDown };

const TTypeInfo* TypeInfo(const TClButtonState*);

// An image list whose slots are reused: deleting an image only marks its slot free (the picture stays
// until the slot is taken again), so images never move inside the list.
class TClGlyphList : public TImageList {
public:
    TClGlyphList(int AWidth, int AHeight);
    ~TClGlyphList() override;
    AnsiString ClassName() const override { return "TClGlyphList"; }

    // The first free slot, marked used; a new empty image when every slot is in use.
    int AllocateIndex();
    // Puts Image into a free slot with the pixels of MaskColor transparent (clDefault: the colour of
    // Image's bottom-left pixel); returns the slot.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    // Frees a used slot; a free slot is left alone.
    void Delete(int Index);
    // Slots in use.
    int GetUsedCount() const { return FCount; }

private:
    std::vector<bool> FUsed;
    int FCount = 0;
};

// The unit-wide store of glyph lists, one per image size.
class TClGlyphCache : public TObject {
public:
    TClGlyphCache();
    ~TClGlyphCache() override;
    TClGlyphCache(const TClGlyphCache&) = delete;
    TClGlyphCache& operator=(const TClGlyphCache&) = delete;
    AnsiString ClassName() const override { return "TClGlyphCache"; }

    // The list for images of that size, made when there is none yet.
    TClGlyphList* GetList(int AWidth, int AHeight);
    // Frees List when none of its slots is in use any more.
    void ReturnList(TClGlyphList* List);
    // True when the cache holds no list.
    bool Empty() const;
    int GetListCount() const;

private:
    std::unique_ptr<TClList> FGlyphLists;
};

// Everything one painting of a button face needs besides the canvas: where, what and how. Owners fill
// the fields they use; the others keep these defaults.
struct TClButtonFace {
    TRect Client;  // the face rectangle
    TPoint Offset; // added to every position (the pressed-in shift)
    WideString Caption;
    TButtonLayout Layout = blGlyphLeft;
    int32_t Margin = -1;  // -1: automatic
    int32_t Spacing = -1; // -1: automatic
    TClButtonState TextState = ebsUp;
    TClButtonState GlyphState = ebsUp;
    TAlignment Alignment = taCenter; // honoured by themed multi-line captions only
    bool Transparent = true;
    bool MultiLine = false;
    bool FlatIdle = false; // the owner's flat idle look; the engine does not read it
    bool ShowGlyph = true;
    bool ShowText = true;
    int32_t ArrowWidth = 0; // reserved at the right of Client
    TClTextDrawType TextDrawType = tdtNormal;
    TColor BackColor = clNone; // clNone: no background behind the picture
    bool UseThemes = false;
    HTHEME Theme = nullptr;
    int32_t PartId = 0;
    int32_t StateId = 0;
    bool ShowAccel = true;
    bool AlphaBlended = false; // the picture carries a per-pixel alpha channel
    bool IsHTML = false;
    TClHTMLRender* Render = nullptr; // the owner's HTML renderer when IsHTML
    bool EmbossDisabled = true;
};

// Where picture and caption go.
struct TClButtonPlacement {
    TPoint GlyphPos;
    TRect TextBounds;
};

class TClButtonGlyph : public TObject {
public:
    TClButtonGlyph();
    ~TClButtonGlyph() override;
    TClButtonGlyph(const TClButtonGlyph&) = delete;
    TClButtonGlyph& operator=(const TClButtonGlyph&) = delete;
    AnsiString ClassName() const override { return "TClButtonGlyph"; }

    // --- The picture ---
    TBitmap* GetGlyph() const { return FGlyph.get(); }
    // Copies Value (null: empties the bitmap) and takes its transparent colour.
    void SetGlyph(TBitmap* Value);
    TNumGlyphs GetNumGlyphs() const { return FNumGlyphs; }
    // Values outside 1..4 are ignored; a value set here stands over the count worked out from the bitmap.
    void SetNumGlyphs(TNumGlyphs Value);
    // Works the number of images out from the bitmap's shape: width / height when the width is an
    // exact multiple of the height (1 when that exceeds 4), 1 for an empty bitmap, else unchanged.
    void ResetNumGlyphs();
    TColor GetTransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

    TCustomImageList* GetImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t Value);
    // Written by the owning control: the image list wins while this is set and a list is assigned.
    bool GetUseImageList() const { return FUseImageList; }
    void SetUseImageList(bool Value) { FUseImageList = Value; }

    TIcon* GetIcon() const { return FIcon.get(); }
    bool GetUseIcon() const { return FUseIcon; }
    void SetUseIcon(bool Value);

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // --- Built state images ---
    // Drops the built state images and hands the glyph list back to the cache.
    void Repaint();
    // The image of State in the glyph list, built on first use; -1 when there is no glyph bitmap.
    int CreateButtonGlyph(TClButtonState State);
    TClGlyphList* GetGlyphList() const { return FGlyphList; }
    // The built image of State, or -1.
    int GetStateIndex(TClButtonState State) const { return FIndexs[State]; }

    // --- Sizes ---
    // (0, 0, width, height) of the picture source at its own size.
    TRect GetGlyphSize();
    // The picture size as it would be painted into R (shrunk like the layout shrinks it).
    void GetPaintGlyphSize(const TRect& R, TPoint& Size);
    // Set when the last layout or measurement shrank the picture; ScaledWidth/Height are its size then.
    bool GetScaled() const { return FScaled; }
    int32_t GetScaledWidth() const { return FScaledWidth; }
    int32_t GetScaledHeight() const { return FScaledHeight; }

    // --- Layout and painting ---
    // Where the picture and the caption of Face go.
    TClButtonPlacement CalcButtonLayout(TCanvas* Canvas, const TClButtonFace& Face);
    // Paints the picture for State with its top-left corner at Position.
    void DrawButtonGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State, bool Transparent,
                         TColor BackColor, bool AlphaBlended);
    // Paints Face's caption in Face.TextState into TextBounds.
    void DrawButtonText(TCanvas* Canvas, const TClButtonFace& Face, const TRect& TextBounds);
    // Lays Face out and paints the picture (when shown) and the caption (when shown); TextBounds
    // receives the caption's rectangle.
    void Draw(TCanvas* Canvas, const TClButtonFace& Face, TRect& TextBounds);
    // The width a button needs for Face's picture, caption, margins and arrow. Height 0 asks for the
    // height as well; a given height shrinks a taller picture.
    int32_t CalcButtonWidth(TCanvas* Canvas, int32_t& Height, const TClButtonFace& Face);

protected:
    void GlyphChanged(TObject* Sender);
    void IconChanged(TObject* Sender);

private:
    // The natural picture size (0 x 0 without a source).
    TPoint NaturalGlyphSize();
    // Shrinks Size like ShrinkGlyph; when it had to, sets Scaled and keeps the size as the scaled one
    // (a size that fits leaves the flag as it was).
    void ShrinkToFit(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight);
    // The caption's size measured as Face asks, in a box Width wide (layout) or unbounded (measuring).
    TPoint MeasureCaption(TCanvas* Canvas, const TClButtonFace& Face, int32_t Width, bool Bounded,
                          TRect& TextBounds);
    void DrawImageListGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State, bool Transparent,
                            TColor BackColor, bool AlphaBlended);
    void DrawBitmapGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State, bool Transparent,
                         TColor BackColor, bool AlphaBlended);
    void DoChange();

    TCustomImageList* FImageList = nullptr;
    int32_t FImageIndex = -1;
    bool FUseImageList = false;
    std::unique_ptr<TIcon> FIcon;
    bool FUseIcon = false;
    std::unique_ptr<TBitmap> FGlyph;
    TClGlyphList* FGlyphList = nullptr;
    int32_t FIndexs[5] = {-1, -1, -1, -1, -1};
    TColor FTransparentColor = clOlive;
    uint8_t FNumGlyphs = 1;
    TNotifyEvent FOnChange;
    bool FScaled = false;
    int32_t FScaledWidth = 0;
    int32_t FScaledHeight = 0;
};

namespace Clpopbtn {

// The one glyph cache, made by the first TClButtonGlyph and freed by the last one destroyed once it
// holds no list; null in between.
extern TClGlyphCache* GlyphCache;

// Shrinks a picture of Size to fit an area of AvailWidth x AvailHeight, keeping its aspect ratio and
// leaving a pixel of room on each side; a side of 2 pixels or less leaves no picture (0 x 0). Returns
// true when the picture had to shrink.
bool ShrinkGlyph(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight);

} // namespace Clpopbtn
