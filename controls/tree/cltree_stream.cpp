// The tree item stream: each item writes its texts, a fixed record, its cell styles, the application's
// data and then its children, so the whole tree is one recursive record under the hidden root item.
// The writer writes the newest layout (tag -13, a 128-byte record); the reader also takes the older
// layouts (the 60- and 52-byte records and the streams without a record).
//
// The bytes come from files and form resources: every length and count is checked against the bytes
// left before anything is made, the nesting is capped, and a stream that ends early or carries
// impossible values raises EReadError. The items read before a fault stay in the tree, and the update
// bracket of the read is closed all the same.
#include "controls/foundation/cltools.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/rtl/bytereader.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace Cltree;

// How far a read has come: the nesting of the item being read and what is left of the budget of cell
// styles that the application reads itself (those may take no bytes at all, so the bytes left cannot
// bound them).
struct TClTreeStreamReadState {
    int32_t Depth = 0;
    int64_t StyleBudget = 0;
};

namespace {

constexpr int32_t kTreeWrittenTag = -13;
// Tags below the newest read as the newest.
constexpr int32_t kNewestVersion = -13;
constexpr int32_t kRecordSize = 128;
constexpr int32_t kStyleRecordSize = 36;
// The fewest bytes an item takes: its text length (or untagged tag), its column count and its child
// count. A style takes at least its record and the count of its font name, a column text its count.
constexpr int64_t kMinItemSize = 12;
constexpr int64_t kMinStyleSize = kStyleRecordSize + 4;
constexpr int64_t kMinColumnSize = 4;
// The deepest nesting a stream may give: the reader and the model recurse per level.
constexpr int32_t kMaxDepth = 1000;
// Styles the application reads itself: the stream's bytes plus this many.
constexpr int64_t kStyleBudgetBase = 4096;
// The explicit height is kept in 16 bits.
constexpr int32_t kMaxExplicitHeight = 0xFFFE;
// The flags that describe the item's own life in this process, never taken from a stream.
constexpr uint32_t kOwnFlags = FlagImageDrawn | FlagImage2Drawn | FlagDeleting | FlagSorting;
constexpr uint16_t kFocusAndSelection = (1u << StateFocused) | (1u << StateSelected);

using Cltools::SInvalidValue;
using Cltools::SReadError;
constexpr const char* STooDeep = "Tree items nest too deep to be read back";

[[noreturn]] void Fail(const char* Message = SReadError) {
    throw EReadError(Message);
}

// A count from the stream: not negative, and each of the counted things, at least UnitSize bytes long,
// fits in the bytes left.
int32_t CheckCount(TStream* Stream, int32_t N, int64_t UnitSize) {
    if (N < 0 || int64_t(N) * UnitSize > Classes::BytesLeft(Stream)) Fail();
    return N;
}

int32_t ReadCount(TStream* Stream, int64_t UnitSize) {
    return CheckCount(Stream, Classes::ReadI32LE(Stream), UnitSize);
}

AnsiString ReadAnsi(TStream* Stream) {
    AnsiString s;
    if (!Cltools::ReadStringFromStream(Stream, s)) Fail();
    return s;
}

WideString ReadWide(TStream* Stream) {
    WideString s;
    if (!Cltools::ReadWideStringFromStream(Stream, s)) Fail();
    return s;
}

void WriteAnsi(TStream* Stream, const AnsiString& S) {
    if (!Cltools::WriteStringToStream(Stream, S)) throw EWriteError("Stream write error");
}

void WriteWide(TStream* Stream, const WideString& S) {
    if (!Cltools::WriteWideStringToStream(Stream, S)) throw EWriteError("Stream write error");
}

void WriteByte(TStream* Stream, uint8_t Value) {
    Stream->WriteBuffer(&Value, 1);
}

uint8_t ReadByte(TStream* Stream) {
    uint8_t v = 0;
    Stream->ReadBuffer(&v, 1);
    return v;
}

// An enumeration byte; a value beyond the enumeration's last is refused.
template <typename E> E ReadEnum(TByteReader& Record, uint64_t Offset, E Last) {
    Record.Seek(Offset);
    uint8_t v = Record.ReadU8();
    if (v > static_cast<uint8_t>(Last)) Fail(SInvalidValue);
    return static_cast<E>(v);
}

int32_t ReadInt(TByteReader& Record, uint64_t Offset) {
    Record.Seek(Offset);
    return Record.ReadI32LE();
}

// A fixed record being filled: bytes that carry no field stay zero.
template <size_t Size> class TItemRecordWriter {
public:
    void Put(int32_t Offset, uint32_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            FRecord[static_cast<size_t>(Offset + i)] = static_cast<uint8_t>(Value >> (8 * i));
    }
    void Int(int32_t Offset, int32_t Value) { Put(Offset, static_cast<uint32_t>(Value), 4); }
    void Byte(int32_t Offset, uint32_t Value) { Put(Offset, Value, 1); }
    void WriteTo(TStream* Stream) const { Stream->WriteBuffer(FRecord.data(), Size); }

private:
    std::array<uint8_t, Size> FRecord{};
};

// Where the fields of the two old records lie (-1: not in the record).
struct TOldLayout {
    int32_t Size;
    int16_t ImageIndex, StImageIndex, ForceButtons, Color, RowBkColor, BkColor, ParentColors, ParentStyle,
        CheckBoxEnabled, CheckBoxState, ShowCheckBox, CheckBoxType, ImageIndex2, StImageIndex2, Enabled,
        Hidden, Multiline, OwnerHeight, Height, SuppressLines, IsHTML;
};
// clang-format off
constexpr TOldLayout kOldLayout60{60, 4, 8, 12, 16, 20, 24, 28, 29, 30, 31, 32, 33, -1, -1, 44, 45, 47, 48, 52, 56, 57};
constexpr TOldLayout kOldLayout52{52, 4, 8, 12, 16, -1, 20, 24, 25, 26, 27, 28, 29, 32, 36, 40, 41, 42, 43, 44, 48, 49};
// clang-format on

// The record size of a version; 0 when it has none.
int32_t RecordSize(int32_t Version) {
    if (Version <= -11) return kRecordSize;
    if (Version == -10) return kOldLayout60.Size;
    if (Version <= -7) return kOldLayout52.Size;
    return 0;
}

int32_t ClampHeight(int32_t Value) {
    return Value < 0 ? 0 : (Value > kMaxExplicitHeight ? kMaxExplicitHeight : Value);
}

void ReadStyleRecord(TStream* Stream, TClCellStyle* Style) {
    std::array<uint8_t, kStyleRecordSize> bytes{};
    Stream->ReadBuffer(bytes.data(), kStyleRecordSize);
    TByteReader r(bytes.data(), bytes.size());
    Style->SetCellBkColor(static_cast<TColor>(ReadInt(r, 0)));
    Style->SetTextBkColor(static_cast<TColor>(ReadInt(r, 4)));
    Style->SetTextColor(static_cast<TColor>(ReadInt(r, 8)));
    Style->SetTextFlags(static_cast<uint32_t>(ReadInt(r, 12)));
    // Offset 16 held a picture of the writing process: nothing here can use it.
    Style->SetCellType(ReadEnum(r, 20, sftMemo));
    Style->SetStyle(ReadEnum(r, 21, ElhsPictureOnly));
    r.Seek(22);
    Style->SetOwnerColors(r.ReadU8() != 0);
    Style->SetUseBkColor(r.ReadU8() != 0);
    Style->SetFontSize(ReadInt(r, 24));
    r.Seek(28);
    uint8_t styles = r.ReadU8();
    TFontStyles fontStyles;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (styles & (1u << s)) fontStyles.Include(s);
    Style->SetFontStyles(fontStyles);
    Style->SetStreamValue(ReadInt(r, 32));
    Style->SetFontName(ReadAnsi(Stream));
}

void WriteStyleRecord(TStream* Stream, const TClCellStyle* Style) {
    TItemRecordWriter<kStyleRecordSize> r;
    r.Int(0, static_cast<int32_t>(Style->GetCellBkColor()));
    r.Int(4, static_cast<int32_t>(Style->GetTextBkColor()));
    r.Int(8, static_cast<int32_t>(Style->GetTextColor()));
    r.Int(12, static_cast<int32_t>(Style->GetTextFlags()));
    // The picture slot stays zero: a picture is not carried by the stream.
    r.Byte(20, Style->GetCellType());
    r.Byte(21, Style->GetStyle());
    r.Byte(22, Style->GetOwnerColors() ? 1 : 0);
    r.Byte(23, Style->GetUseBkColor() ? 1 : 0);
    r.Int(24, Style->GetFontSize());
    uint32_t styles = 0;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (Style->GetFontStyles().Contains(s)) styles |= 1u << s;
    r.Byte(28, styles);
    r.Int(32, Style->GetStreamValue());
    r.WriteTo(Stream);
    WriteAnsi(Stream, Style->GetFontName());
}

} // namespace

// ----- Writing ---------------------------------------------------------------------------------------

void TClTreeItem::WriteRecord(TStream* Stream) const {
    TItemRecordWriter<kRecordSize> r;
    // The focus belongs to the tree that writes: no item is written as focused.
    r.Put(0, static_cast<uint16_t>(FState & ~(1u << StateFocused)), 2);
    r.Int(4, FImageIndex);
    r.Int(8, FStImageIndex);
    r.Int(12, FImageIndex2);
    r.Int(16, FStImageIndex2);
    r.Int(20, static_cast<int32_t>(FFlags));
    r.Int(28, static_cast<int32_t>(FColor));
    r.Int(32, static_cast<int32_t>(FRowBkColor));
    r.Int(36, static_cast<int32_t>(FBkColor));
    r.Byte(40, FCheckBoxState);
    r.Byte(41, FCheckBoxType);
    r.Int(44, GetExplicitHeight());
    r.Byte(48, FBorderStyle);
    r.Int(52, FIndentAdjust);
    r.Int(56, static_cast<int32_t>(FStrikedLineColor));
    r.Int(60, FTag);
    r.Put(64, static_cast<uint16_t>(int16_t(FOverlayIndex)), 2);
    r.Put(66, static_cast<uint16_t>(int16_t(FOverlayIndex2)), 2);
    r.WriteTo(Stream);
}

void TClTreeItem::WriteStyles(TStream* Stream) {
    TClTreeItemsOwner* tree = Tree();
    bool byEvent = tree && tree->GetCellStylesByEvent();
    WriteByte(Stream, byEvent ? 1 : 0);
    // An item without texts of its own (a virtual tree) writes a default style in place of its own.
    TClCellStyle blank(this);
    auto write = [&](TClCellStyle* Style) {
        if (byEvent)
            tree->TriggerCellStyleSaveEvent(this, Stream, Style);
        else
            WriteStyleRecord(Stream, Style);
    };
    write(GetMainStyle() ? GetMainStyle() : &blank);
    int32_t count = GetStylesCount();
    Classes::WriteI32LE(Stream, count);
    for (int32_t i = 0; i < count; ++i)
        write(GetStyles(i));
}

bool TClTreeItem::NestsDeeperThan(int32_t Levels) const {
    // Only items with children go on the stack: their children lie one level below them.
    std::vector<std::pair<const TClTreeItem*, int32_t>> stack;
    if (GetHasChildren()) stack.emplace_back(this, 1);
    while (!stack.empty()) {
        auto [item, level] = stack.back();
        stack.pop_back();
        if (level >= Levels) return true;
        for (int32_t i = 0; i < item->GetCount(); ++i)
            if (item->Child(i)->GetHasChildren()) stack.emplace_back(item->Child(i), level + 1);
    }
    return false;
}

void TClTreeItem::WriteData(TStream* Stream) {
    TClTreeItemHold hold(this);
    // The outermost write makes sure first that the reader takes what it writes: nothing is written of
    // a sub-tree nested deeper than the reader's limit.
    bool nested = false;
    bool& writing = FOwnerItems ? FOwnerItems->FWriting : nested;
    if (!writing && NestsDeeperThan(kMaxDepth)) throw EWriteError(STooDeep);
    TFlagScope write(writing, true);
    Classes::WriteI32LE(Stream, kTreeWrittenTag);
    WriteAnsi(Stream, FStaticData ? Codepages::WideToAnsi(FStaticData->Text) : AnsiString());
    WriteRecord(Stream);
    Classes::WriteI32LE(Stream, -1);
    WriteWide(Stream, FStaticData ? FStaticData->Hint : WideString());
    TClWideStringList* texts = GetColText();
    int32_t columns = texts ? texts->GetCount() : 0;
    Classes::WriteI32LE(Stream, columns);
    for (int32_t i = 0; i < columns; ++i)
        WriteAnsi(Stream, Codepages::WideToAnsi(texts->Get(i)));
    WriteByte(Stream, GetUseStyles() ? 1 : 0);
    if (GetUseStyles()) WriteStyles(Stream);
    if (TClTreeItemsOwner* tree = Tree()) tree->TriggerItemSaveEvent(Stream, this);
    int32_t count = GetCount();
    Classes::WriteI32LE(Stream, count);
    for (int32_t i = 0; i < count; ++i)
        Child(i)->WriteData(Stream);
}

void TClTreeItems::WriteData(TStream* Stream) {
    // The focused item is written without its focused bit (the item writer leaves it out), so the
    // focus need not move and no focus event runs.
    FRoot->WriteData(Stream);
}

// ----- Reading ---------------------------------------------------------------------------------------

void TClTreeItem::ReadRecord(TStream* Stream, int32_t Version) {
    std::array<uint8_t, kRecordSize> bytes{};
    Stream->ReadBuffer(bytes.data(), kRecordSize);
    TByteReader r(bytes.data(), bytes.size());
    // Enumerations are checked before anything changes.
    TCheckBoxState checkBoxState = ReadEnum(r, 40, cbGrayed);
    TClCheckBoxType checkBoxType = ReadEnum(r, 41, ectRadioButton);
    TClItemBorderStyle borderStyle = ReadEnum(r, 48, ibsSpace);
    r.Seek(0);
    FState = static_cast<uint16_t>(r.ReadU16LE() & ~kFocusAndSelection);
    FImageIndex = ReadInt(r, 4);
    FStImageIndex = ReadInt(r, 8);
    FImageIndex2 = ReadInt(r, 12);
    FStImageIndex2 = ReadInt(r, 16);
    // The flags are taken whole but for those of the item's own life here; IsHTML goes through its
    // setter below, which prepares the texts, and UseStyles follows from its own byte.
    auto flags = static_cast<uint32_t>(ReadInt(r, 20));
    constexpr uint32_t kept = kOwnFlags | FlagIsHTML | FlagUseStyles;
    FFlags = (flags & ~kept) | (FFlags & kept);
    FColor = static_cast<TColor>(ReadInt(r, 28));
    FRowBkColor = static_cast<TColor>(ReadInt(r, 32));
    FBkColor = static_cast<TColor>(ReadInt(r, 36));
    FCheckBoxState = checkBoxState;
    FCheckBoxType = checkBoxType;
    FHeightWord = (static_cast<uint32_t>(ClampHeight(ReadInt(r, 44))) << 16) | HeightNotMeasured;
    FBorderStyle = borderStyle;
    FIndentAdjust = ReadInt(r, 52);
    FStrikedLineColor = static_cast<TColor>(ReadInt(r, 56));
    FTag = ReadInt(r, 60);
    if (Version <= -13) {
        // The low byte of each half; an index outside the overlays leaves the item's own.
        for (auto [offset, field] : {std::pair{64, &FOverlayIndex}, std::pair{66, &FOverlayIndex2}}) {
            r.Seek(static_cast<uint64_t>(offset));
            int8_t v = r.ReadI8();
            if (v >= -1 && v <= 3) *field = v;
        }
    }
    SetIsHTML((flags & FlagIsHTML) != 0);
}

void TClTreeItem::ReadOldRecord(TStream* Stream, int32_t Version) {
    const TOldLayout& l = Version == -10 ? kOldLayout60 : kOldLayout52;
    std::array<uint8_t, kRecordSize> bytes{};
    Stream->ReadBuffer(bytes.data(), l.Size);
    TByteReader r(bytes.data(), static_cast<size_t>(l.Size));
    TCheckBoxState checkBoxState = ReadEnum(r, l.CheckBoxState, cbGrayed);
    TClCheckBoxType checkBoxType = ReadEnum(r, l.CheckBoxType, ectRadioButton);
    r.Seek(0);
    FState = static_cast<uint16_t>(r.ReadU16LE() & ~kFocusAndSelection);
    FImageIndex = ReadInt(r, l.ImageIndex);
    FStImageIndex = ReadInt(r, l.StImageIndex);
    if (l.ImageIndex2 >= 0) {
        FImageIndex2 = ReadInt(r, l.ImageIndex2);
        FStImageIndex2 = ReadInt(r, l.StImageIndex2);
    }
    SetFlag(FlagForceButtons, ReadInt(r, l.ForceButtons) != 0);
    FColor = static_cast<TColor>(ReadInt(r, l.Color));
    if (l.RowBkColor >= 0) FRowBkColor = static_cast<TColor>(ReadInt(r, l.RowBkColor));
    FBkColor = static_cast<TColor>(ReadInt(r, l.BkColor));
    FCheckBoxState = checkBoxState;
    FCheckBoxType = checkBoxType;
    FHeightWord = (static_cast<uint32_t>(ClampHeight(ReadInt(r, l.Height))) << 16) | HeightNotMeasured;
    const std::pair<int16_t, uint32_t> booleans[] = {{l.ParentColors, FlagParentColors},
                                                     {l.ParentStyle, FlagParentStyle},
                                                     {l.CheckBoxEnabled, FlagCheckBoxEnabled},
                                                     {l.ShowCheckBox, FlagShowCheckBox},
                                                     {l.Enabled, FlagEnabled},
                                                     {l.Hidden, FlagHidden},
                                                     {l.Multiline, FlagMultiline},
                                                     {l.OwnerHeight, FlagOwnerHeight},
                                                     {l.SuppressLines, FlagSuppressLines}};
    for (auto [offset, flag] : booleans) {
        r.Seek(static_cast<uint64_t>(offset));
        SetFlag(flag, r.ReadU8() != 0);
    }
    r.Seek(static_cast<uint64_t>(l.IsHTML));
    bool isHTML = r.ReadU8() != 0;
    SetFlag(FlagUseBkColor, ReadByte(Stream) != 0);
    SetIsHTML(isHTML);
}

void TClTreeItem::ReadStyles(TStream* Stream, int32_t Version) {
    TClTreeItemsOwner* tree = Tree();
    bool byEvent = Version <= -2 && ReadByte(Stream) != 0;
    TClTreeStreamReadState* state = FOwnerItems ? FOwnerItems->FReadState : nullptr;
    // An item without texts of its own (a virtual tree) reads the styles into a scratch style.
    TClCellStyle scratch(this);
    auto read = [&](TClCellStyle* Style) {
        if (!byEvent) {
            ReadStyleRecord(Stream, Style ? Style : &scratch);
            return;
        }
        if (state && --state->StyleBudget < 0) Fail();
        if (tree) tree->TriggerCellStyleLoadEvent(this, Stream, Style ? Style : &scratch);
    };
    read(GetMainStyle());
    int32_t count = ReadCount(Stream, byEvent ? 0 : kMinStyleSize);
    for (int32_t i = 0; i < count; ++i)
        read(AddStyle());
}

void TClTreeItem::ReadChildren(TStream* Stream) {
    int32_t count = ReadCount(Stream, kMinItemSize);
    if (count && !FOwnerItems) Fail();
    for (int32_t i = 0; i < count; ++i)
        FOwnerItems->AddItem(this)->ReadData(Stream);
}

void TClTreeItem::ReadData(TStream* Stream) {
    TClTreeItemHold hold(this);
    // The outermost read of a collection sets up the read's limits; the items below share them.
    TClTreeStreamReadState own;
    TClTreeStreamReadState* state = FOwnerItems && FOwnerItems->FReadState ? FOwnerItems->FReadState : &own;
    if (state == &own) {
        own.StyleBudget = Classes::BytesLeft(Stream) + kStyleBudgetBase;
        if (FOwnerItems) FOwnerItems->FReadState = &own;
    }
    TScopeExit leave([&] {
        --state->Depth;
        if (state == &own && FOwnerItems) FOwnerItems->FReadState = nullptr;
    });
    if (++state->Depth > kMaxDepth) Fail(SInvalidValue);

    int32_t tag = Classes::ReadI32LE(Stream);
    int32_t version = tag >= 0 ? 0 : std::max(tag, kNewestVersion);
    int32_t length = CheckCount(Stream, tag >= 0 ? tag : Classes::ReadI32LE(Stream), 1);
    AnsiString text(static_cast<size_t>(length), '\0');
    if (length) Stream->ReadBuffer(text.data(), length);
    if (FStaticData) FStaticData->Text = Codepages::AnsiToWide(text);

    // The item's part of the tree's count of rows of their own height, but for the HTML part, which
    // SetIsHTML keeps itself.
    auto ownHeight = [this] { return OwnHeightContribution() - (GetIsHTML() ? 1 : 0); };
    int32_t before = ownHeight();
    if (RecordSize(version) == kRecordSize)
        ReadRecord(Stream, version);
    else if (RecordSize(version) > 0)
        ReadOldRecord(Stream, version);
    FSelectionWord = 0;
    // The hidden root item always shows its children.
    if (IsHiddenRoot()) FState |= 1u << StateExpanded;
    if (int32_t delta = ownHeight() - before; delta && InTree())
        if (TClTreeItemsOwner* tree = Tree()) tree->AdjustOwnHeightCount(delta);

    int32_t columns = Classes::ReadI32LE(Stream);
    if (columns == -1) {
        WideString hint = version <= -12 ? ReadWide(Stream) : Codepages::AnsiToWide(ReadAnsi(Stream));
        if (FStaticData) FStaticData->Hint = std::move(hint);
        columns = Classes::ReadI32LE(Stream);
    }
    CheckCount(Stream, columns, kMinColumnSize);
    std::vector<WideString> texts;
    texts.reserve(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i)
        texts.push_back(Codepages::AnsiToWide(ReadAnsi(Stream)));
    AppendColumnTexts(this, texts);

    if (version < 0) {
        bool useStyles = ReadByte(Stream) != 0;
        SetUseStyles(useStyles);
        if (useStyles) ReadStyles(Stream, version);
    }
    if (TClTreeItemsOwner* tree = Tree()) tree->TriggerItemLoadEvent(Stream, this);
    ReadChildren(Stream);
}

void TClTreeItems::ReadData(TStream* Stream) {
    // The bracket closes also when the read fails, so the tree goes on updating; what was read before
    // the fault stays.
    TUpdateBracket bracket(Tree());
    Clear();
    // The hidden root item's column texts are read anew, not added to those of the last load.
    if (TClWideStringList* texts = FRoot->GetColText(); texts && texts->GetCount()) texts->Clear();
    Changes({tchStaleHRange, tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
    FRoot->ReadData(Stream);
}

// ----- Files and the form property -------------------------------------------------------------------

void TClTreeItems::SaveToFile(const AnsiString& FileName) {
    // The whole stream is made first and replaces the file at once: a failure leaves the old file.
    TMemoryStream data;
    SaveToStream(&data);
    Cltools::ReplaceFileWith(FileName, data);
}

void TClTreeItems::LoadFromFile(const AnsiString& FileName) {
    // Read whole first: the reader's many small reads then cost no system calls.
    TMemoryStream data;
    {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        data.LoadFromStream(&file);
    }
    data.SetPosition(0);
    LoadFromStream(&data);
}

void TClTreeItems::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* Stream) { ReadData(Stream); }, [this](TStream* Stream) { WriteData(Stream); },
        GetCount() > 0);
}

// ----- The tree's events -----------------------------------------------------------------------------

void TCustomClTree::TriggerItemSaveEvent(TStream* Stream, TClTreeItem* Item) {
    FParts.Fire(FParts.Events().OnItemSave, "OnItemSave", this, Stream, Item);
}

void TCustomClTree::TriggerItemLoadEvent(TStream* Stream, TClTreeItem* Item) {
    FParts.Fire(FParts.Events().OnItemLoad, "OnItemLoad", this, Stream, Item);
}

void TCustomClTree::TriggerCellStyleSaveEvent(TClTreeItem* Item, TStream* Stream, TClCellStyle* Style) {
    FParts.Fire(FParts.Events().OnCellStyleSave, "OnCellStyleSave", Item, Stream, Style);
}

void TCustomClTree::TriggerCellStyleLoadEvent(TClTreeItem* Item, TStream* Stream, TClCellStyle* Style) {
    FParts.Fire(FParts.Events().OnCellStyleLoad, "OnCellStyleLoad", Item, Stream, Style);
}
