// The format of one cell of an item that uses styles (TClCellStyle).
#pragma once

#include "controls/tree/cltree_types.h"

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

// The format of one cell of an item that uses styles. The item owns its styles; the tree owns one for
// virtual mode (no owner item). A style owns the cell control it shows (see cltree_cellctl.h).
//
// A setter repaints the owner item only when the owner uses styles and the field shows in the cell's
// present Style: the text colours and flags only for text cells, the picture only for picture cells,
// the cell type never. A font change of a text cell also sizes its column again.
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
    TClCellControl* GetControl() const { return FControl; }
    void SetControl(TClCellControl* Value);
    // The control went on its own: forgotten without freeing it.
    void ControlGone(TClCellControl* Control);

    TClTreeItem* GetOwner() const { return FOwner; }
    const TClCellFormat& GetFormat() const { return FFormat; }
    TColor GetCellBkColor() const { return FFormat.CellBkColor; }
    void SetCellBkColor(TColor Value) { Set(FFormat.CellBkColor, Value); }
    TColor GetTextBkColor() const { return FFormat.TextBkColor; }
    void SetTextBkColor(TColor Value) { Set(FFormat.TextBkColor, Value, FFormat.Style == ElhsText); }
    TColor GetTextColor() const { return FFormat.TextColor; }
    void SetTextColor(TColor Value) { Set(FFormat.TextColor, Value, FFormat.Style == ElhsText); }
    uint32_t GetTextFlags() const { return FFormat.TextFlags; }
    void SetTextFlags(uint32_t Value) { Set(FFormat.TextFlags, Value, FFormat.Style == ElhsText); }
    TBitmap* GetPicture() const { return FFormat.Picture; }
    void SetPicture(TBitmap* Value) { Set(FFormat.Picture, Value, FFormat.Style == ElhsPictureOnly); }
    TClFieldType GetCellType() const { return FFormat.CellType; }
    void SetCellType(TClFieldType Value) { FFormat.CellType = Value; }
    TClSectionStyle GetStyle() const { return FFormat.Style; }
    void SetStyle(TClSectionStyle Value) { Set(FFormat.Style, Value); }
    bool GetOwnerColors() const { return FFormat.OwnerColors; }
    void SetOwnerColors(bool Value) { Set(FFormat.OwnerColors, Value); }
    int32_t GetFontSize() const { return FFormat.FontSize; }
    void SetFontSize(int32_t Value) { SetFont(FFormat.FontSize, Value); }
    TFontStyles GetFontStyles() const { return FFormat.FontStyles; }
    void SetFontStyles(TFontStyles Value) { SetFont(FFormat.FontStyles, Value); }
    const AnsiString& GetFontName() const { return FFormat.FontName; }
    void SetFontName(const AnsiString& Value) { SetFont(FFormat.FontName, Value); }
    bool GetUseBkColor() const { return FFormat.UseBkColor; }
    void SetUseBkColor(bool Value) { Set(FFormat.UseBkColor, Value); }
    // The value that only the item stream carries.
    int32_t GetStreamValue() const { return FStreamValue; }
    void SetStreamValue(int32_t Value) { FStreamValue = Value; }

private:
    template <typename T> void Set(T& Field, const T& Value, bool Shows = true) {
        if (Field == Value) return;
        Field = Value;
        if (Shows) UpdateItem();
    }
    template <typename T> void SetFont(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        FontChanged();
    }
    // Repaints the owner item when it uses styles.
    void UpdateItem();
    // A text cell's font changed: its column is sized again (now, or at the end of the open bracket),
    // and the item is repainted.
    void FontChanged();
    TClTreeItem* FOwner;
    TClCellFormat FFormat;
    TClCellControl* FControl = nullptr;
    int32_t FStreamValue = 0;
};
