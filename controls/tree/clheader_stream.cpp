// The header sections' binary form: a version tag, the section count, then per section a fixed-size
// record and its strings. The writer writes the newest layout (tag -12, 140-byte records); the reader
// takes every older layout too. The bytes come from files and form resources: every count and length is
// checked against the bytes left before anything is allocated, and a stream that ends early or carries
// impossible values raises EReadError.
#include "controls/foundation/cltools.h"
#include "controls/tree/clheader.h"

#include "platform/rtl/bytereader.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <array>

namespace {

constexpr int32_t kWrittenTag = -12;
// The longest record of every layout.
constexpr int32_t kMaxRecordSize = 140;
// The widest section and the widest row of sections a stream may give: the header sums widths in 32 bits.
constexpr int32_t kMaxSectionWidth = 1 << 20;
constexpr int64_t kMaxSectionsWidth = int64_t(1) << 30;
using Cltools::SInvalidValue;
using Cltools::SReadError;
constexpr const char* STooWide = "Header sections too wide to be read back";

// Where each field sits in a record of one layout; -1 where the layout has no such field.
struct TRecordLayout {
    int32_t Size;
    int16_t LookupEnabled, ParentIdx, Expandable, Expanded, Visible, ClickSelect, Resizable, Style, Width,
        MinWidth, MaxWidth, SortMode, AllowClick, Alignment, IntTag, Index, FieldType, Editable, ImageIndex,
        PictureAlign, Password, ParentColor, Color, FontColor, FilterEnabled, TextLayout, UseMainStyle,
        AutoSize, Tag;
};

// clang-format off
constexpr TRecordLayout kLayout140{140, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, 36, 40, 44, 45, 48,
                                   52, 53, 54, 56, 60, 64, 65, 66, 67, 68};
constexpr TRecordLayout kLayout68{68, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, 36, 40, 44, 45, 48,
                                  52, 53, 54, 56, 60, 64, 65, 66, 67, -1};
constexpr TRecordLayout kLayout64{64, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44,
                                  48, 49, 50, 52, 56, 60, 61, 62, 63, -1};
constexpr TRecordLayout kLayout64NoAutoSize{64, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40,
                                            41, 44, 48, 49, 50, 52, 56, 60, 61, 62, -1, -1};
constexpr TRecordLayout kLayout52{52, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44,
                                  48, 49, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr TRecordLayout kLayout36{36, -1, -1, -1, -1, 0, 1, 2, 3, 4, 8, 12, 16, 17, 18, -1, 20, 24, 25, 28,
                                  32, 33, -1, -1, -1, -1, -1, -1, -1, -1};
// clang-format on

// The layout of a tag; none for tags that carry no sections.
const TRecordLayout* LayoutOf(int32_t Tag) {
    if (Tag <= -11) return &kLayout140;
    switch (Tag) {
    case -10:
        return &kLayout68;
    case -9:
        return &kLayout64;
    case -8:
        return &kLayout64NoAutoSize;
    case -6:
    case -5:
        return &kLayout52;
    case -4:
        return &kLayout36;
    default:
        return nullptr;
    }
}

// Which strings follow each record.
struct TStringSet {
    bool PopupMenuName;
    bool Hint;
    bool WideHint;
};

TStringSet StringsOf(int32_t Tag) {
    if (Tag <= -12) return {true, true, true};
    if (Tag <= -8) return {true, true, false};
    if (Tag == -6) return {true, false, false};
    return {false, false, false};
}

// The fewest bytes one entry of a tag takes: its record and a count for each of its strings.
int64_t MinEntrySize(int32_t Tag) {
    TStringSet strings = StringsOf(Tag);
    return LayoutOf(Tag)->Size + 8 + (strings.PopupMenuName ? 4 : 0) + (strings.Hint ? 4 : 0);
}

// A byte count read from the stream: not negative and not above the bytes that remain.
int32_t ReadByteCount(TStream* Stream, int64_t UnitSize) {
    int32_t n = Classes::ReadI32LE(Stream);
    if (n < 0 || int64_t(n) * UnitSize > Classes::BytesLeft(Stream)) throw EReadError(SReadError);
    return n;
}

AnsiString ReadBytes(TStream* Stream, int32_t Count) {
    AnsiString bytes(static_cast<size_t>(Count), '\0');
    if (Count > 0) Stream->ReadBuffer(bytes.data(), Count);
    return bytes;
}

// The zero-terminated form of Text and FieldName: the count includes the NUL; what follows the first
// NUL is dropped.
AnsiString ReadZString(TStream* Stream) {
    AnsiString bytes = ReadBytes(Stream, ReadByteCount(Stream, 1));
    size_t nul = bytes.find('\0');
    if (nul != AnsiString::npos) bytes.resize(nul);
    return bytes;
}

AnsiString ReadAnsiStreamString(TStream* Stream) {
    return ReadBytes(Stream, ReadByteCount(Stream, 1));
}

WideString ReadWideStreamString(TStream* Stream) {
    int32_t units = ReadByteCount(Stream, 2);
    return Codepages::Utf16LEToWide(ReadBytes(Stream, units * 2));
}

void WriteBytes(TStream* Stream, const AnsiString& Bytes) {
    if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void WriteZString(TStream* Stream, const AnsiString& S) {
    Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size() + 1));
    WriteBytes(Stream, S);
    const char nul = '\0';
    Stream->WriteBuffer(&nul, 1);
}

void WriteAnsiStreamString(TStream* Stream, const AnsiString& S) {
    Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size()));
    WriteBytes(Stream, S);
}

void WriteWideStreamString(TStream* Stream, const WideString& S) {
    Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size()));
    WriteBytes(Stream, Codepages::WideToUtf16LE(S));
}

// Reads the fields of one record.
class TRecordReader {
public:
    TRecordReader(const uint8_t* Data, int32_t Size) : FReader(Data, static_cast<size_t>(Size)) {}

    template <typename T> void Bool(int16_t Offset, T& Field) {
        if (Offset >= 0) Field = At(Offset).ReadU8() != 0;
    }
    void Int(int16_t Offset, int32_t& Field) {
        if (Offset >= 0) Field = At(Offset).ReadI32LE();
    }
    void Color(int16_t Offset, TColor& Field) {
        if (Offset >= 0) Field = static_cast<TColor>(At(Offset).ReadI32LE());
    }
    // An enumeration byte; a value beyond the enumeration's last is refused.
    template <typename E> void Enum(int16_t Offset, E& Field, E Last) {
        if (Offset < 0) return;
        uint8_t v = At(Offset).ReadU8();
        if (v > static_cast<uint8_t>(Last)) throw EReadError(SInvalidValue);
        Field = static_cast<E>(v);
    }

private:
    TByteReader& At(int16_t Offset) {
        FReader.Seek(static_cast<uint64_t>(Offset));
        return FReader;
    }
    TByteReader FReader;
};

// Fills one record; bytes that carry no field stay zero.
class TRecordWriter {
public:
    void Bool(int16_t Offset, bool Field) { Put(Offset, Field ? 1 : 0, 1); }
    void Int(int16_t Offset, int32_t Field) { Put(Offset, static_cast<uint32_t>(Field), 4); }
    void Color(int16_t Offset, TColor Field) { Put(Offset, static_cast<uint32_t>(Field), 4); }
    template <typename E> void Enum(int16_t Offset, E Field, E) {
        Put(Offset, static_cast<uint8_t>(Field), 1);
    }
    const uint8_t* Data() const { return FRecord.data(); }

private:
    void Put(int16_t Offset, uint32_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            FRecord[static_cast<size_t>(Offset + i)] = static_cast<uint8_t>(Value >> (8 * i));
    }
    std::array<uint8_t, kMaxRecordSize> FRecord{};
};

// The record's fields, one list for the writer and the reader. Values is a section's values or a const
// copy; the keys stand apart (the writer takes them from the section, the reader keeps them aside).
template <typename Values, typename Fields>
void VisitRecord(const TRecordLayout& L, Values& V, int32_t& ParentIdx, int32_t& IntTag, int32_t& Index,
                 Fields& F) {
    F.Bool(L.LookupEnabled, V.Look.LookupEnabled);
    F.Int(L.ParentIdx, ParentIdx);
    F.Bool(L.Expandable, V.Look.Expandable);
    F.Bool(L.Expanded, V.Look.Expanded);
    F.Bool(L.Visible, V.Size.Visible);
    F.Bool(L.ClickSelect, V.Column.ClickSelect);
    F.Bool(L.Resizable, V.Size.Resizable);
    F.Enum(L.Style, V.Look.Style, ElhsPictureOnly);
    F.Int(L.Width, V.Size.Width);
    F.Int(L.MinWidth, V.Size.MinWidth);
    F.Int(L.MaxWidth, V.Size.MaxWidth);
    F.Enum(L.SortMode, V.Look.SortMode, hsmDescend);
    F.Bool(L.AllowClick, V.Column.AllowClick);
    F.Enum(L.Alignment, V.Look.Alignment, hsaRight);
    F.Int(L.IntTag, IntTag);
    F.Int(L.Index, Index);
    F.Enum(L.FieldType, V.Column.FieldType, sftMemo);
    F.Bool(L.Editable, V.Column.Editable);
    F.Int(L.ImageIndex, V.Look.ImageIndex);
    F.Enum(L.PictureAlign, V.Look.PictureAlign, hsaRight);
    F.Bool(L.Password, V.Column.Password);
    F.Bool(L.ParentColor, V.Look.ParentColor);
    F.Color(L.Color, V.Look.Color);
    F.Color(L.FontColor, V.Look.FontColor);
    F.Bool(L.FilterEnabled, V.Look.FilterEnabled);
    F.Enum(L.TextLayout, V.Look.TextLayout, tlBottom);
    F.Bool(L.UseMainStyle, V.Column.UseMainStyle);
    F.Bool(L.AutoSize, V.Size.AutoSize);
    F.Int(L.Tag, V.Column.Tag);
}

} // namespace

void TClHeaderSections::WriteData(TStream* Stream) {
    // What the reader would refuse is not written: refused before the first byte, so that a caller's
    // stream or file holds no form that cannot be read back.
    int64_t totalWidth = 0;
    for (const auto& s : FList) {
        const int32_t width = s->GetWidth();
        totalWidth += width;
        if (width < 0 || width > kMaxSectionWidth || totalWidth > kMaxSectionsWidth)
            throw EWriteError(STooWide);
    }
    Classes::WriteI32LE(Stream, kWrittenTag);
    Classes::WriteI32LE(Stream, GetCount());
    for (const auto& s : FList) {
        const TClSectionValues& values = s->GetValues();
        int32_t parentIdx = s->GetParentSection() ? s->GetParentSection()->GetIndex() : -1;
        int32_t intTag = s->GetIntTag();
        int32_t index = s->GetIndex();
        TRecordWriter record;
        VisitRecord(kLayout140, values, parentIdx, intTag, index, record);
        Stream->WriteBuffer(record.Data(), kMaxRecordSize);
        WriteZString(Stream, Codepages::WideToAnsi(values.Look.Text));
        WriteZString(Stream, values.Column.FieldName);
        WriteAnsiStreamString(Stream, values.Column.PopupMenuName);
        WriteWideStreamString(Stream, values.Column.Hint);
    }
}

void TClHeaderSections::IntReadData(TStream* Stream, bool) {
    int32_t tag = Classes::ReadI32LE(Stream);
    // Sections that the read replaces are deleted ones to whoever follows the header (the tree hides its
    // columns when none come back and drops a sort section beyond the new ones): the deletion is
    // reported once the new sections are in, however the read ends.
    const bool replaced = GetCount() > 0;
    Clear();
    TScopeFinally report([this, replaced] {
        if (!replaced || !FOwner) return;
        FOwner->BeginUpdate();
        FOwner->NoteSectionDeleted(nullptr);
        FOwner->EndUpdate();
    });
    if (!LayoutOf(tag)) return; // a tag that carries no sections: nothing after it is read
    ReadSections(Stream, tag);
    if (tag != -4) LinkStoredParents();
    if (FOwner) {
        FOwner->AdjustHeaderHeight();
        FOwner->Changed();
    }
}

void TClHeaderSections::ReadSections(TStream* Stream, int32_t Tag) {
    const TRecordLayout& l = *LayoutOf(Tag);
    const TStringSet strings = StringsOf(Tag);
    int32_t count = Classes::ReadI32LE(Stream);
    // Every entry takes at least its record and its string counts.
    if (count > 0 && int64_t(count) * MinEntrySize(Tag) > Classes::BytesLeft(Stream))
        throw EReadError(SReadError);
    int64_t totalWidth = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The entry is read whole first: the new section's creation notice may run a handler before the
        // values are in place (or delete the section). Fields an older layout lacks keep a new
        // section's values.
        TClSectionValues read;
        read.Size.Width = FOwner ? FOwner->GetDefaultWidth() : read.Size.Width;
        std::array<uint8_t, kMaxRecordSize> record{};
        Stream->ReadBuffer(record.data(), l.Size);
        TRecordReader fields(record.data(), l.Size);
        int32_t parentIdx = -1, intTag = 0, index = 0;
        VisitRecord(l, read, parentIdx, intTag, index, fields);
        totalWidth += read.Size.Width;
        if (read.Size.Width < 0 || read.Size.Width > kMaxSectionWidth || totalWidth > kMaxSectionsWidth)
            throw EReadError(SInvalidValue);
        read.Look.Text = Codepages::AnsiToWide(ReadZString(Stream));
        read.Column.FieldName = ReadZString(Stream);
        if (strings.PopupMenuName) read.Column.PopupMenuName = ReadAnsiStreamString(Stream);
        if (strings.Hint)
            read.Column.Hint = strings.WideHint ? ReadWideStreamString(Stream)
                                                : Codepages::AnsiToWide(ReadAnsiStreamString(Stream));

        TClHeaderSection* section = AddSection();
        if (IndexOfSection(section) < 0) continue; // a handler deleted it
        // Whatever a creation handler linked goes; the stream's values and keys take their places.
        section->SetPopupMenu(nullptr);
        section->LinkParent(nullptr);
        section->LoadValues(read);
        section->SetKeys(index, l.IntTag >= 0 ? intTag : section->GetIntTag());
        section->SetStoredParentIdx(parentIdx);
    }
}

void TClHeaderSections::LinkStoredParents() {
    // Every section is visited once, in display order (stored Index values need not be 0..n-1 once
    // each); a parent is only ever a section that exists, and a link that would close a cycle is refused.
    std::vector<TClHeaderSection*> sections;
    for (const auto& s : FList)
        sections.push_back(s.get());
    for (TClHeaderSection* s : sections) {
        if (IndexOfSection(s) < 0) continue; // a handler deleted it
        int32_t stored = s->GetLinks().ParentIdx;
        s->SetStoredParentIdx(-1);
        if (stored == -1) continue;
        if (TClHeaderSection* parent = FindSection(stored); parent && parent != s)
            s->SetParentSection(parent);
    }
}

void TClHeaderSections::LoadFromStream(TStream* Stream) {
    ReadData(Stream);
    if (FOwner && FOwner->HandleAllocated()) FOwner->Invalidate();
}

void TClHeaderSections::SaveToFile(const AnsiString& FileName) {
    // The whole form is made first and replaces the file at once: a failure leaves the old file.
    TMemoryStream data;
    SaveToStream(&data);
    Cltools::ReplaceFileWith(FileName, data);
}

void TClHeaderSections::LoadFromFile(const AnsiString& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TClHeaderSections::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* Stream) { FrameReadData(Stream); },
        [this](TStream* Stream) { WriteData(Stream); }, true);
}
