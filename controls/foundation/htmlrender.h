// The control library's HTML-subset renderer: rich captions, tree items, hints and list entries.
//
// A text such as "<b>Gale</b> warning <font color=#FF0000>NAVAREA I</font><br>see <a href=1>list</a>"
// is parsed once (TClHTMLRender::PrepareToData) into a TClHTMLData: a flat list of items in reading
// order, where every line starts with one TClHTMLBreakItem and the runs of text, images and rules that
// follow it carry their own font, colours and link (and an image the picture the program gave for it). The
// same call lays the lines out; DrawText and DrawTextEx paint them through one off-screen bitmap, and
// FindItemAt / IsCursorOverLink tell what lies under a point.
//
// The subset: b, i, u, strikeout, sub, sup (and their closing forms), font (face, name, size, color,
// bgcolor), a href, br, p (align, indent), ul, li, img (src, width, height; the picture comes from
// OnImageNeeded), hr (width), comments and the entities nbsp, amp, quot, gt, lt, euro, sect, reg, copy,
// para, trade and &#decimal;. Anything else is ignored; an "&" that does not start an entity
// ("&name;" or "&#digits;") is an ordinary character.
//
// Texts come from captions, items and hint files, and a control parses them while it measures and
// paints, so malformed markup never fails: a number beyond what its field can hold (font heights, image
// and rule sizes, indents: see the limits below) is clamped to it, a "/ul" that closes no list is
// ignored. Only a failure while the items are built or laid out (an image supplier that throws, memory)
// raises Exception "Mirlox HTML engine error - the text is not valid HTML"; the data is then empty and
// the renderer's current data is what it was before the call.
//
// Renderer and data belong to the window thread.
#pragma once

#include "controls/foundation/cllist.h"
#include "platform/gui/graphics.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TClHTMLData;
class TClHTMLRender;

using TClFString = WideString;

enum THTMLItemType : uint8_t { hitChar, hitSoftBreak, hitBreak, hitPara, hitBitmap, hitHR, hitLI, hitUL };
using THTMLItemTypes = Set<THTMLItemType>;

// The font a "font" tag opens; the parser keeps the enclosing ones on a stack.
struct TFontSettings {
    AnsiString FontName;
    int32_t Height = 0;
    TColor Color = clBlack;
    TColor BackgroundColor = clNone;
};

// Sender is the renderer; Image stays the handler's (the renderer never frees it).
using TClHTMLImageNeededEvent = std::function<void(TObject* Sender, const TClFString& Src, TBitmap*& Image)>;
// Raised by the controls that host a renderer when a link is clicked.
using TClHTMLLinkClickEvent = std::function<void(TObject* Sender, const TClFString& HRef)>;

// One item of a parsed text: a run of characters, an image, a rule or a list nesting step. The fields
// are the parser's and the layout's; controls read them.
class TClHTMLItem : public TObject {
public:
    explicit TClHTMLItem(TClHTMLData* AOwner) : Owner(AOwner) {}
    AnsiString ClassName() const override { return "TClHTMLItem"; }

    // Width and height in pixels with the item's font (0 when the data has no renderer). Descent
    // receives how far the item reaches below its baseline (0 for all but runs of text).
    virtual int32_t GetWidth();
    virtual int32_t GetHeight(int32_t& Descent);
    // Copies the font, colours, link, indent, colour count and flags; not the kind, the text or the
    // measures. Nothing for a null Source.
    virtual void Assign(TClHTMLItem* Source);

    bool GetIsLink() const { return (Flags & 1) != 0; }
    void SetIsLink(bool Value) { SetFlag(1, Value); }
    bool GetIsSub() const { return (Flags & 2) != 0; }
    void SetIsSub(bool Value) { SetFlag(2, Value); }
    bool GetIsSuper() const { return (Flags & 4) != 0; }
    void SetIsSuper(bool Value) { SetFlag(4, Value); }

    // Forgets the cached width (after the text changed).
    void TextChanged() { WidthCache = 0xFFFF; }

    TClHTMLData* Owner;
    THTMLItemType ItemType = hitChar;
    // The characters of a run; the image source of a hitBitmap.
    WideString Text;
    TFontStyles FontStyle;
    int32_t FontHeight = 0;
    // clNone: transparent.
    TColor FontBgColor = clNone;
    TColor FontColor = clBlack;
    WideString LinkRef;
    WideString FontName;
    // The picture of a hitBitmap, as OnImageNeeded gave it while the text was parsed (the handler's; the
    // renderer never frees it). Painting draws it from here: a control parses its texts in its layout
    // step, so that its paint asks the program for nothing.
    TBitmap* Picture = nullptr;
    // How many enclosing "font" tags gave the run its own colours; a caller's colours apply only at 0.
    int32_t ColorCount = 0;
    uint16_t WidthCache = 0xFFFF;
    uint16_t TokenWidth = 0;
    uint16_t TokenHeight = 0;
    // Left indent in pixels of the line the item belongs to.
    int32_t Indent = 0;
    uint8_t Flags = 0;

private:
    void SetFlag(uint8_t Bit, bool Value) { Flags = Value ? uint8_t(Flags | Bit) : uint8_t(Flags & ~Bit); }
};

// The first item of every line (hitPara, hitBreak, hitSoftBreak or hitLI). After layout its TokenHeight
// is the line's height, its TokenWidth the line's width with the indent, and LineDescent the largest
// descent on the line.
class TClHTMLBreakItem : public TClHTMLItem {
public:
    using TClHTMLItem::TClHTMLItem;
    AnsiString ClassName() const override { return "TClHTMLBreakItem"; }

    int32_t GetWidth() override;
    int32_t GetHeight(int32_t& Descent) override;
    // The base copy, and from another break item the list fields and the line's alignment cleared to
    // left.
    void Assign(TClHTMLItem* Source) override;
    // Copies the list fields, the alignment and the descent unchanged; nothing for null.
    void AssignBreakProps(TClHTMLBreakItem* Source);

    // 0 left, 1 centre, 2 right.
    uint16_t GetAlign() const { return uint16_t(AlignDescent & 0xFFFF); }
    void SetAlign(uint16_t Value) { AlignDescent = (AlignDescent & 0xFFFF0000u) | Value; }
    uint16_t GetLineDescent() const { return uint16_t(AlignDescent >> 16); }
    void SetLineDescent(uint16_t Value) { AlignDescent = (AlignDescent & 0xFFFFu) | (uint32_t(Value) << 16); }

    // Alignment in the low 16 bits, the line's descent in the high 16 bits.
    uint32_t AlignDescent = 0;
    // For hitLI: the "ul" depth when the item was made.
    int32_t ListLevel = 0;
    int32_t ListNumber = 0;
};

// The parsed form of one text.
class TClHTMLData : public TObject {
public:
    TClHTMLData();
    ~TClHTMLData() override;
    TClHTMLData(const TClHTMLData&) = delete;
    TClHTMLData& operator=(const TClHTMLData&) = delete;
    AnsiString ClassName() const override { return "TClHTMLData"; }

    // Frees every item.
    void ClearArray();
    // The number of lines (break items).
    int32_t LineCount() const;
    TClHTMLItem* Item(int32_t Index) const { return static_cast<TClHTMLItem*>(Items->Get(Index)); }
    // Takes the default style, face, height and charset from Font (the colour stays).
    void SetDefaultFont(TFont* Font);

    // The renderer that measures this data.
    TClHTMLRender* Render = nullptr;
    TColor LinkColor = clBlue;
    TColor DefaultColor = clWindowText;
    TFontStyles LinkStyle{fsUnderline};
    TFontStyles DefaultStyle;
    // Font height at the start; relative font sizes and break heights are taken from it.
    int32_t DefaultHeight = -11;
    uint8_t Charset = 0;
    AnsiString DefaultFont = "MS Sans Serif";
    // TClHTMLItem objects in reading order, owned.
    std::unique_ptr<TClList> Items;
    TColor DefaultBgColor = clNone;
    TColor HighlightBgColor = 0;
    TColor HighlightColor = 0;
    // The link item chosen by SelectLinkAt, SelectPrevLink or SelectNextLink; null after every parse.
    TClHTMLItem* SelectedItem = nullptr;
    // The rectangle of the last painting.
    TRect DrawRect;
    int32_t TextWidth = 0;
    int32_t TextHeight = 0;
};

class TClHTMLRender : public TObject {
public:
    TClHTMLRender();
    ~TClHTMLRender() override;
    TClHTMLRender(const TClHTMLRender&) = delete;
    TClHTMLRender& operator=(const TClHTMLRender&) = delete;
    AnsiString ClassName() const override { return "TClHTMLRender"; }

    // --- Data ---
    // A new data with the defaults, measured by this renderer; the caller owns it.
    TClHTMLData* CreateData();
    // Frees Data; when it was the current data there is none until SetData.
    void DestroyData(TClHTMLData* Data);
    // Makes Data (null: the renderer's own) the data that measuring, painting and hit testing use.
    void SetData(TClHTMLData* Data);
    TClHTMLData* GetCurrentData() const { return FCurrentData; }
    TClHTMLData* GetOwnData() const { return FOwnData.get(); }

    // --- Parsing and layout ---
    // Parses Text into the current data and lays it out.
    void PrepareText(const WideString& Text, int32_t MaxWidth, bool AutoWrap);
    // Parses Text into Data and lays it out; with AutoWrap lines break so that none is wider than
    // MaxWidth where a space allows it (a word wider than MaxWidth breaks between characters).
    void PrepareToData(const WideString& Text, int32_t MaxWidth, bool AutoWrap, TClHTMLData* Data);
    // Lays Data out and stores its size in TextWidth and TextHeight.
    void CalcTokenSizes(TClHTMLData* Data);
    // The size of the current data: the widest line and the sum of the line heights.
    TSize GetTextSize();
    // The plain text of the current data: runs, "\r\n" per line break, "\r\n\r\n" per paragraph, "- "
    // per list item.
    WideString AsText();

    // --- Painting ---
    // The text point p shows at (R.Left, R.Top) + p - S (S: the text's scroll position inside R).
    // AdjustColor other than clNone darkens (over a light AdjustColor) or lightens every text colour.
    // Only the part of R inside the canvas's clip box is painted, so R may be of any size.
    void DrawText(TCanvas* Canvas, const TPoint& S, const TRect& R, TColor AdjustColor);
    // With UseColors the caller's text and background colours replace those of runs that have no
    // colour of their own, and the highlight colours those of the selected link.
    void DrawTextEx(TCanvas* Canvas, const TPoint& S, const TRect& R, bool UseColors, TColor TextColor,
                    TColor BackColor, TColor HighlightColor, TColor HighlightBgColor, TColor AdjustColor);

    // --- Hit testing and link selection (Point in the same frame as S) ---
    TClHTMLItem* FindItemAt(const TPoint& Point, const TPoint& S, const TRect& R);
    bool IsCursorOverLink(const TPoint& Point, const TPoint& S, const TRect& R, WideString& HRef);
    void SelectLinkAt(const TPoint& Point, const TPoint& S, const TRect& R);
    void SelectPrevLink();
    void SelectNextLink();

    // Asks OnImageNeeded for the picture of an image tag; Image is null when nobody supplies one. Asked
    // while a text is parsed, never while it is painted.
    virtual void TriggerImageNeededEvent(const TClFString& Src, TBitmap*& Image);
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FOnImageNeeded; }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) { FOnImageNeeded = std::move(Value); }

    // The canvas on which items are measured (the item's font is set up on it).
    TCanvas* GetMeasureCanvas() const { return FMeasureCanvas.get(); }

private:
    friend class TClHTMLItem;
    friend class TClHTMLBreakItem;
    // The metrics of Item's font (its style, face and height, sub- and superscript smaller) on the
    // measuring canvas.
    void SelectItemFont(TClHTMLItem* Item);
    // The data's default font on the measuring canvas.
    void SelectDefaultFont(TClHTMLData* Data);
    void GetMetrics(TEXTMETRICW& Metrics);

    TClHTMLImageNeededEvent FOnImageNeeded;
    std::unique_ptr<TClHTMLData> FOwnData;
    TClHTMLData* FCurrentData = nullptr;
    std::unique_ptr<TCanvas> FMeasureCanvas;
    std::unique_ptr<TBitmap> FPaintBitmap;
    HDC FMeasureDC = nullptr;
    HGDIOBJ FSavedBitmap = nullptr;
    HBITMAP FMeasureBitmap = nullptr;
};

namespace Htmlrender {

inline constexpr const char* SInvalidHTML = "Mirlox HTML engine error - the text is not valid HTML";

// What a text may ask for; a number beyond these is clamped to them. Fonts larger than this are no
// caption's and would take the rasteriser a long time; image and rule sizes are stored in 16 bits (and
// are never negative); an indent beyond a screen width of pixels puts the line out of sight.
constexpr int32_t MaxFontHeight = 1000;
constexpr int32_t MaxImageSize = 0xFFFF;
constexpr int32_t MaxIndent = 32767;

// The vertical resolution of the screen (pixels per inch) for relative font sizes, read from the screen
// device on first use.
int32_t ScreenLogPixelsY();

// Item as the break item that starts a line, or nullptr when it is another kind of item.
inline TClHTMLBreakItem* AsBreak(TClHTMLItem* Item) {
    return dynamic_cast<TClHTMLBreakItem*>(Item);
}

} // namespace Htmlrender
