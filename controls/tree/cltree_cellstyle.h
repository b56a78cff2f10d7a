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

// The format of one cell of an item that uses styles. The item owns its styles; the tree owns one for
// virtual mode (no owner item).
class TClCellStyle : public TPersistent {
public:
    explicit TClCellStyle(TClTreeItem* Owner) : FOwner(Owner) {}
    AnsiString ClassName() const override { return "TClCellStyle"; }
    // Copies every field but the owner and the stream-only value.
    void Assign(TPersistent* Source) override;
    // Repaints the owner item.
    void Update();

    TClTreeItem* GetOwner() const { return FOwner; }
    const TClCellFormat& GetFormat() const { return FFormat; }
    TColor GetCellBkColor() const { return FFormat.CellBkColor; }
    void SetCellBkColor(TColor Value) { Set(FFormat.CellBkColor, Value); }
    TColor GetTextBkColor() const { return FFormat.TextBkColor; }
    void SetTextBkColor(TColor Value) { Set(FFormat.TextBkColor, Value); }
    TColor GetTextColor() const { return FFormat.TextColor; }
    void SetTextColor(TColor Value) { Set(FFormat.TextColor, Value); }
    uint32_t GetTextFlags() const { return FFormat.TextFlags; }
    void SetTextFlags(uint32_t Value) { Set(FFormat.TextFlags, Value); }
    TBitmap* GetPicture() const { return FFormat.Picture; }
    void SetPicture(TBitmap* Value) { Set(FFormat.Picture, Value); }
    TClFieldType GetCellType() const { return FFormat.CellType; }
    void SetCellType(TClFieldType Value) { FFormat.CellType = Value; }
    TClSectionStyle GetStyle() const { return FFormat.Style; }
    void SetStyle(TClSectionStyle Value) { Set(FFormat.Style, Value); }
    bool GetOwnerColors() const { return FFormat.OwnerColors; }
    void SetOwnerColors(bool Value) { Set(FFormat.OwnerColors, Value); }
    int32_t GetFontSize() const { return FFormat.FontSize; }
    void SetFontSize(int32_t Value) { Set(FFormat.FontSize, Value); }
    TFontStyles GetFontStyles() const { return FFormat.FontStyles; }
    void SetFontStyles(TFontStyles Value) { Set(FFormat.FontStyles, Value); }
    const AnsiString& GetFontName() const { return FFormat.FontName; }
    void SetFontName(const AnsiString& Value) { Set(FFormat.FontName, Value); }
    bool GetUseBkColor() const { return FFormat.UseBkColor; }
    void SetUseBkColor(bool Value) { Set(FFormat.UseBkColor, Value); }
    // The value that only the item stream carries.
    int32_t GetStreamValue() const { return FStreamValue; }
    void SetStreamValue(int32_t Value) { FStreamValue = Value; }

private:
    template <typename T> void Set(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Update();
    }
    TClTreeItem* FOwner;
    TClCellFormat FFormat;
    int32_t FStreamValue = 0;
};
