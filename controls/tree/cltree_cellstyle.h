// The format of one cell of an item that uses styles (TClCellStyle).
#pragma once

#include "controls/tree/cltree_types.h"
#include "platform/gui/controlparts.h"

// The format of a cell: colours, text flags, a picture, a font and how the cell is drawn.
struct TClCellFormat {
    TColor CellBkColor = 0;
    TColor TextBkColor = 0;
    TColor TextColor = 0;
    uint32_t TextFlags = 0x8824;
    // Referred to, not owned.
    TBitmap* Picture = nullptr;
    TClFieldType CellType = sftText;
    TClSectionStyle Style = ElhsText;
    bool OwnerColors = false;
    int32_t FontSize = 0;
    TFontStyles FontStyles;
    AnsiString FontName;
    bool UseBkColor = false;
    bool operator==(const TClCellFormat&) const = default;
};

class TClCellControl;

// What a style holds besides its format: the cell control it owns, and the value only the item stream
// carries.
struct TClCellStyleState {
    TClCellControl* Control = nullptr;
    int32_t StreamValue = 0;
    bool operator==(const TClCellStyleState&) const = default;
};

using TClCellStyleParts = TControlParts<TClCellFormat, TClCellStyleState>;

// The format of one cell of an item that uses styles. The item owns its styles; the tree owns one for
// virtual mode (no owner item). A style owns the cell control it shows (see cltree_cellctl.h).
//
// A setter repaints the owner item only when the owner uses styles and the field shows in the cell's
// present Style: the text colours and flags only for text cells, the picture only for picture cells,
// the cell type never. A font change of a text cell also sizes its column again. The format and the
// state are the style's parts (controlparts.h): each change is marked as the style's own.
class TClCellStyle : public TPersistent {
public:
    explicit TClCellStyle(TClTreeItem* Owner) : FOwner(Owner) {}
    // Frees the control (as SetControl(nullptr) does).
    ~TClCellStyle() override;
    TClCellStyle(const TClCellStyle&) = delete;
    TClCellStyle& operator=(const TClCellStyle&) = delete;
    AnsiString ClassName() const override { return "TClCellStyle"; }
    // Copies every field but the owner, the control and the stream-only value; no repaint.
    void Assign(TPersistent* Source) override;
    // Repaints the owner item.
    void Update();
    // The cell control (nil: none). Setting another one frees the old one when the style belongs to an
    // item of a tree that keeps its own data; in virtual mode, and for a style without an owner, the old
    // control is left to whoever made it. The style becomes the control's owner style.
    TClCellControl* GetControl() const { return FParts.State().Control; }
    void SetControl(TClCellControl* Value);
    // The control went on its own: forgotten without freeing it.
    void ControlGone(TClCellControl* Control);

    TClTreeItem* GetOwner() const { return FOwner; }
    const TClCellFormat& GetFormat() const { return FParts.Options(); }
    const TClCellStyleParts& GetParts() const { return FParts; }
    TColor GetCellBkColor() const { return FParts.Options().CellBkColor; }
    void SetCellBkColor(TColor Value) { Set(KELVOR_PART(Options.CellBkColor), Value, "SetCellBkColor"); }
    TColor GetTextBkColor() const { return FParts.Options().TextBkColor; }
    void SetTextBkColor(TColor Value) {
        Set(KELVOR_PART(Options.TextBkColor), Value, "SetTextBkColor", FParts.Options().Style == ElhsText);
    }
    TColor GetTextColor() const { return FParts.Options().TextColor; }
    void SetTextColor(TColor Value) {
        Set(KELVOR_PART(Options.TextColor), Value, "SetTextColor", FParts.Options().Style == ElhsText);
    }
    uint32_t GetTextFlags() const { return FParts.Options().TextFlags; }
    void SetTextFlags(uint32_t Value) {
        Set(KELVOR_PART(Options.TextFlags), Value, "SetTextFlags", FParts.Options().Style == ElhsText);
    }
    TBitmap* GetPicture() const { return FParts.Options().Picture; }
    void SetPicture(TBitmap* Value) {
        Set(KELVOR_PART(Options.Picture), Value, "SetPicture", FParts.Options().Style == ElhsPictureOnly);
    }
    TClFieldType GetCellType() const { return FParts.Options().CellType; }
    void SetCellType(TClFieldType Value) { Set(KELVOR_PART(Options.CellType), Value, "SetCellType", false); }
    TClSectionStyle GetStyle() const { return FParts.Options().Style; }
    void SetStyle(TClSectionStyle Value) { Set(KELVOR_PART(Options.Style), Value, "SetStyle"); }
    bool GetOwnerColors() const { return FParts.Options().OwnerColors; }
    void SetOwnerColors(bool Value) { Set(KELVOR_PART(Options.OwnerColors), Value, "SetOwnerColors"); }
    int32_t GetFontSize() const { return FParts.Options().FontSize; }
    void SetFontSize(int32_t Value) { SetFont(KELVOR_PART(Options.FontSize), Value, "SetFontSize"); }
    TFontStyles GetFontStyles() const { return FParts.Options().FontStyles; }
    void SetFontStyles(TFontStyles Value) {
        SetFont(KELVOR_PART(Options.FontStyles), Value, "SetFontStyles");
    }
    const AnsiString& GetFontName() const { return FParts.Options().FontName; }
    void SetFontName(const AnsiString& Value) {
        SetFont(KELVOR_PART(Options.FontName), Value, "SetFontName");
    }
    bool GetUseBkColor() const { return FParts.Options().UseBkColor; }
    void SetUseBkColor(bool Value) { Set(KELVOR_PART(Options.UseBkColor), Value, "SetUseBkColor"); }
    // The value that only the item stream carries.
    int32_t GetStreamValue() const { return FParts.State().StreamValue; }
    void SetStreamValue(int32_t Value) {
        Set(KELVOR_PART(State.StreamValue), Value, "SetStreamValue", false);
    }

private:
    // Field := Value, repainting the owner item when the field Shows in the cell.
    template <typename TSelect, typename T>
    void Set(TSelect&& Field, const T& Value, const char* What, bool Shows = true) {
        FParts.Set(std::forward<TSelect>(Field), Value, What, Shows ? pcPaint : pcNone);
    }
    template <typename TSelect, typename T> void SetFont(TSelect&& Field, const T& Value, const char* What) {
        if (FParts.Set(std::forward<TSelect>(Field), Value, What, pcNone)) FontChanged();
    }
    // Repaints the owner item when it uses styles.
    void UpdateItem();
    // A text cell's font changed: its column is sized again (now, or at the end of the open bracket),
    // and the item is repainted.
    void FontChanged();
    TClTreeItem* FOwner;
    TClCellStyleParts FParts{this, [this] { UpdateItem(); }};
};
