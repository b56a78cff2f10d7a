// The format of one cell of an item that uses styles (TClCellStyle).
#pragma once

#include "controls/tree/cltree_types.h"

// The format of one cell of an item that uses styles: colours, text flags, a picture, a font and how
// the cell is drawn. The item owns its styles; the view owns one for virtual mode (no owner item).
class TClCellStyle : public TPersistent {
public:
    explicit TClCellStyle(TClTreeItem* Owner) : FOwner(Owner) {}
    AnsiString ClassName() const override { return "TClCellStyle"; }
    // Copies every field but the owner and the stream-only value.
    void Assign(TPersistent* Source) override;
    // Repaints the owner item.
    void Update();

    TClTreeItem* GetOwner() const { return FOwner; }
    TColor GetCellBkColor() const { return FCellBkColor; }
    void SetCellBkColor(TColor Value) { Set(FCellBkColor, Value); }
    TColor GetTextBkColor() const { return FTextBkColor; }
    void SetTextBkColor(TColor Value) { Set(FTextBkColor, Value); }
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { Set(FTextColor, Value); }
    uint32_t GetTextFlags() const { return FTextFlags; }
    void SetTextFlags(uint32_t Value) { Set(FTextFlags, Value); }
    // Referred to, not owned.
    TBitmap* GetPicture() const { return FPicture; }
    void SetPicture(TBitmap* Value) { Set(FPicture, Value); }
    TClFieldType GetCellType() const { return FCellType; }
    void SetCellType(TClFieldType Value) { FCellType = Value; }
    TClSectionStyle GetStyle() const { return FStyle; }
    void SetStyle(TClSectionStyle Value) { Set(FStyle, Value); }
    bool GetOwnerColors() const { return FOwnerColors; }
    void SetOwnerColors(bool Value) { Set(FOwnerColors, Value); }
    int32_t GetFontSize() const { return FFontSize; }
    void SetFontSize(int32_t Value) { Set(FFontSize, Value); }
    TFontStyles GetFontStyles() const { return FFontStyles; }
    void SetFontStyles(TFontStyles Value) { Set(FFontStyles, Value); }
    const AnsiString& GetFontName() const { return FFontName; }
    void SetFontName(const AnsiString& Value) { Set(FFontName, Value); }
    bool GetUseBkColor() const { return FUseBkColor; }
    void SetUseBkColor(bool Value) { Set(FUseBkColor, Value); }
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
    TColor FCellBkColor = 0;
    TColor FTextBkColor = 0;
    TColor FTextColor = 0;
    uint32_t FTextFlags = 0x8824;
    TBitmap* FPicture = nullptr;
    TClFieldType FCellType = sftText;
    TClSectionStyle FStyle = ElhsText;
    bool FOwnerColors = false;
    int32_t FFontSize = 0;
    TFontStyles FFontStyles;
    AnsiString FFontName;
    bool FUseBkColor = false;
    int32_t FStreamValue = 0;
};
