// The control library's button faces: the glyph engine that lays out and paints a button's picture and
// caption for one button state. Every button of the library (popup buttons, graphic buttons, the combo
// box's drop-down button, the tree's cell buttons) owns one TClButtonGlyph and calls Draw from its
// paint code.
//
// The picture comes, in this order, from an image list entry (when the owner switched image lists on
// and set a list), an icon (when switched on), or the glyph bitmap: a strip of one to four equally wide
// images side by side (up, disabled, down, exclusive). From the glyph bitmap the engine builds one image
// per state when the face is laid out (CalcButtonLayout, so Draw, or CreateButtonGlyph), never while
// it paints: an immutable TClGlyphImage that the unit's cache (Clpopbtn::GlyphImages) shares between
// every glyph showing the same picture in the same state and colours, and that goes with the last glyph
// holding it.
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

#include <functional>
#include <map>
#include <memory>
#include <string>

class TClHTMLRender;

// The state whose image is drawn.
enum TClButtonState : uint8_t { ebsUp, ebsDisabled, ebsDown, ebsExclusive, ebsArrDown };

const TTypeInfo* TypeInfo(const TClButtonState*);

// One built state image of a glyph bitmap: its pixels with a mask, made once and never changed after.
class TClGlyphImage {
public:
    // Image with the pixels of MaskColor transparent (clDefault: the colour of its bottom-left pixel).
    TClGlyphImage(TBitmap* Image, TColor MaskColor);
    ~TClGlyphImage();
    TClGlyphImage(const TClGlyphImage&) = delete;
    TClGlyphImage& operator=(const TClGlyphImage&) = delete;

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // An image list that holds the image as its only entry (index 0), for drawing.
    HIMAGELIST GetHandle() const { return FList; }

private:
    HIMAGELIST FList = nullptr;
    int FWidth = 0;
    int FHeight = 0;
};

// The unit's store of built state images, by what they are made of (the picture, the state, the
// transparent colour and the system colours they are drawn in). It holds no image itself: an image
// stays while a glyph holds it and goes with the last one.
class TClGlyphCache {
public:
    TClGlyphCache() = default;
    TClGlyphCache(const TClGlyphCache&) = delete;
    TClGlyphCache& operator=(const TClGlyphCache&) = delete;

    // The image made of Key, made by Make when the store has none.
    std::shared_ptr<const TClGlyphImage> Find(const std::string& Key,
                                              const std::function<std::unique_ptr<TClGlyphImage>()>& Make);
    // The images some glyph still holds.
    int GetCount();

private:
    void Forget();
    std::map<std::string, std::weak_ptr<const TClGlyphImage>> FImages;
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
    bool operator==(const TClButtonFace&) const = default;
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
    // Drops the built state images (the cache frees those no other glyph holds).
    void Repaint();
    // The image of State from the glyph bitmap, built (or taken from the cache) when it is not yet:
    // the layout step's work, done before the face paints. Null when there is no glyph bitmap.
    const TClGlyphImage* CreateButtonGlyph(TClButtonState State);
    // The built image of State, or null.
    const TClGlyphImage* GetStateImage(TClButtonState State) const {
        return FImages[ShownState(State)].get();
    }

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
    // Where the picture and the caption of Face go; builds the picture's image for Face.GlyphState.
    TClButtonPlacement CalcButtonLayout(TCanvas* Canvas, const TClButtonFace& Face);
    // Paints the picture for State with its top-left corner at Position: from the glyph bitmap, the
    // image the layout built for State (none was built: nothing is drawn). List, when given, is the
    // image list drawn from in place of the engine's own while it uses its image list (a pressed
    // face's down images).
    void DrawButtonGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State, bool Transparent,
                         TColor BackColor, bool AlphaBlended, TCustomImageList* List = nullptr);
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
    // The state whose image shows for State: the down image of a strip without one is the up image.
    TClButtonState ShownState(TClButtonState State) const {
        return State == ebsDown && FNumGlyphs < 3 ? ebsUp : State;
    }
    // What the image of State is made of, as the cache's key.
    std::string ImageKey(TClButtonState State);
    std::unique_ptr<TClGlyphImage> BuildImage(TClButtonState State);
    // The natural picture size (0 x 0 without a source).
    TPoint NaturalGlyphSize();
    // Shrinks Size like ShrinkGlyph; when it had to, sets Scaled and keeps the size as the scaled one
    // (a size that fits leaves the flag as it was).
    void ShrinkToFit(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight);
    // The caption's size measured as Face asks, in a box Width wide (layout) or unbounded (measuring).
    TPoint MeasureCaption(TCanvas* Canvas, const TClButtonFace& Face, int32_t Width, bool Bounded,
                          TRect& TextBounds);
    void DrawImageListGlyph(TCustomImageList* List, TCanvas* Canvas, const TPoint& Position,
                            TClButtonState State, bool Transparent, TColor BackColor, bool AlphaBlended);
    void DrawBitmapGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State, bool Transparent,
                         TColor BackColor, bool AlphaBlended);
    void DoChange();

    TCustomImageList* FImageList = nullptr;
    int32_t FImageIndex = -1;
    bool FUseImageList = false;
    std::unique_ptr<TIcon> FIcon;
    bool FUseIcon = false;
    std::unique_ptr<TBitmap> FGlyph;
    std::shared_ptr<const TClGlyphImage> FImages[5];
    TColor FTransparentColor = clOlive;
    uint8_t FNumGlyphs = 1;
    TNotifyEvent FOnChange;
    bool FScaled = false;
    int32_t FScaledWidth = 0;
    int32_t FScaledHeight = 0;
};

// The glyph engine of the tree's cell buttons: the button glyph as it stands.
class TClCellButtonGlyph : public TClButtonGlyph {
public:
    AnsiString ClassName() const override { return "TClCellButtonGlyph"; }
};

namespace Clpopbtn {

// The unit's cache of built state images.
TClGlyphCache& GlyphImages();

// The 8 by 8 brush pattern of clBtnFace and clBtnHighlight that the buttons share, and its users. Each
// button counts itself in when it is made and out when it goes; the one that takes the count to 0 frees
// the pattern. Pattern is null until a button makes it (CreateBrushPattern, which makes it once).
TBitmap* Pattern();
TBitmap* CreateBrushPattern();
int32_t ButtonCount();
void AddPatternUser();
void ReleasePatternUser();

// Shrinks a picture of Size to fit an area of AvailWidth x AvailHeight, keeping its aspect ratio and
// leaving a pixel of room on each side; a side of 2 pixels or less leaves no picture (0 x 0). Returns
// true when the picture had to shrink.
bool ShrinkGlyph(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight);

} // namespace Clpopbtn
