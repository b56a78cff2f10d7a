// The header sections' binary form: the bytes the writer produces, round trips, the older layouts,
// parents linked after every section exists, and clean errors for truncated or crafted streams.
#include "controls/tree/clheader.h"
#include "tests/controls/tree/streambytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace clheader_stream_test {

namespace {

using StreamBytes::TBytes;
using StreamBytes::TRecord;

// The newest record of a section: visible, resizable, clickable, as wide as Width, with its Index and its
// parent's Index.
std::string Record140(int32_t Index, int32_t ParentIndex, int32_t Width = 100) {
    // The offsets that matter to the tests below are 8 for the parent's Index, 20 for the width,
    // 28 for the maximum width and 40 for the section's own Index. Offset 36 gets 1000 + Index, so
    // sections with different Index values also carry different int tags.
    return TRecord(140)
        .I32(8, ParentIndex)
        .U8(12, 1)
        .U8(13, 1)
        .U8(14, 1)
        .U8(15, 1)
        .U8(16, 1)
        .I32(20, Width)
        .I32(28, 10000)
        .U8(33, 1)
        .I32(36, 1000 + Index)
        .I32(40, Index)
        .U8(44, sftText)
        .I32(48, -1)
        .U8(54, 1)
        .U8(65, tlCenter)
        .B;
}

// A tag -12 entry with empty strings.
TBytes& Entry(TBytes& Bytes, int32_t Index, int32_t ParentIndex) {
    // Four strings follow each record in a fixed order: text, field name, popup menu name, hint.
    // An empty one must still be appended, because the reader takes them one after another and
    // would otherwise read the next record as a string.
    return Bytes.Raw(Record140(Index, ParentIndex)).Z("").Z("").Ansi("").Wide("");
}

// The collection's stream form as a string. The size is passed along with the pointer because the
// bytes contain zeros, and the string copies them before the memory stream goes away.
std::string Written(TClHeaderSections* Sections) {
    TMemoryStream m;
    Sections->WriteData(&m);
    return std::string(static_cast<const char*>(m.GetMemory()), static_cast<size_t>(m.GetSize()));
}

// Each test gets a new header without an owner, form or window, so the sections are tested as
// plain data. Most tests write or read through Sections and compare either bytes or the resulting
// section objects.
class ClHeaderStream : public ::testing::Test {
protected:
    void SetUp() override {
        Header = std::make_unique<TClHeader>(nullptr);
        Sections = Header->GetSections();
    }
    // Reads Bytes into the sections; the stream's position afterwards.
    int64_t Read(const std::string& Bytes) {
        // The returned position is how many bytes the reader consumed. Tests compare it with the
        // input's size to show that nothing was left over, or with 4 to show that reading ended
        // after the tag.
        TStringStream in(Bytes);
        Sections->ReadData(&in);
        return in.GetPosition();
    }
    TClHeaderSection* S(int32_t Index) const { return Sections->GetSection(Index); }

    std::unique_ptr<TClHeader> Header;
    // Borrowed from Header in SetUp and not deleted here; it must not be used once Header is gone.
    TClHeaderSections* Sections = nullptr;
};

TEST_F(ClHeaderStream, AnEmptyCollectionIsTheTagAndACountOfZero) {
    // The length has to be given: built from the literal alone, the string would end at the first
    // zero, after four bytes. The first four bytes are -12 in little-endian order, the next four
    // the count.
    const std::string empty("\xF4\xFF\xFF\xFF\0\0\0\0", 8);
    EXPECT_EQ(Written(Sections), empty);
    // Two sections are present before the read, so a count of zero has to remove them and not
    // merely add none.
    Sections->AddSection();
    Sections->AddSection();
    EXPECT_EQ(Read(empty), 8);
    EXPECT_EQ(Sections->GetCount(), 0);
}

TEST_F(ClHeaderStream, TagsWithoutSectionsEmptyTheCollectionAndReadOnlyTheTag) {
    // A count of 1 and a whole record follow each of these tags. A reader that carried on past the
    // tag would end beyond position 4 or leave a section behind.
    for (int32_t tag : {-7, 5, -3, -1, 0}) {
        SCOPED_TRACE(tag);
        Sections->AddSection();
        EXPECT_EQ(Read(TBytes().I32(tag).I32(1).Raw(Record140(0, -1)).B), 4);
        EXPECT_EQ(Sections->GetCount(), 0);
    }
}

TEST_F(ClHeaderStream, TheWriterPutsEveryFieldAtItsPlaceAndZerosElsewhere) {
    // The parent keeps its constructed values apart from Expandable, so its record shows the
    // defaults, such as width 120 and maximum width 10000. The child is moved away from them in
    // nearly every field, so a value stored at the wrong offset shows up in the comparison.
    TClHeaderSection* parent = Sections->AddSection();
    parent->SetExpandable(true);
    TClHeaderSection* s = Sections->AddSection();
    s->SetParentSection(parent);
    s->SetLookupEnabled(true);
    s->SetExpandable(true);
    s->SetExpanded(true);
    s->SetVisible(false);
    s->SetClickSelect(false);
    s->SetResizable(false);
    s->SetStyle(ElhsPictureOnly);
    s->SetMinWidth(7);
    s->SetMaxWidth(900);
    s->SetWidth(333);
    s->SetSortMode(hsmDescend);
    s->SetAllowClick(false);
    s->SetAlignment(hsaCenter);
    s->SetFieldType(sftMemo);
    s->SetEditable(true);
    // Four different bytes, so a wrong byte order or a shifted field cannot go unnoticed.
    s->SetImageIndex(0x01020304);
    s->SetPictureAlign(hsaRight);
    s->SetPassword(true);
    s->SetColor(static_cast<TColor>(0x00112233));
    s->SetFontColor(clBtnText);
    s->SetFilterEnabled(true);
    s->SetTextLayout(tlBottom);
    s->SetUseMainStyle(true);
    s->SetAutoSize(true);
    s->SetTag(-5);
    s->SetText(u"Caption");
    s->SetFieldName("FIELD");
    s->SetHint(u"Tip");
    // The int tags are taken from the sections themselves; the other values are spelled out. The
    // child's offset 8 holds 0, the Index its parent stores at offset 40, while the parent has -1
    // there for having none.
    const std::string expected = TBytes()
                                     .I32(-12)
                                     .I32(2)
                                     .Raw(TRecord(140)
                                              .I32(8, -1)
                                              .U8(12, 1)
                                              .U8(14, 1)
                                              .U8(15, 1)
                                              .U8(16, 1)
                                              .I32(20, 120)
                                              .I32(28, 10000)
                                              .U8(33, 1)
                                              .I32(36, parent->GetIntTag())
                                              .I32(40, 0)
                                              .U8(44, sftText)
                                              .I32(48, -1)
                                              .U8(54, 1)
                                              .U8(65, tlCenter)
                                              .B)
                                     .Z("")
                                     .Z("")
                                     .Ansi("")
                                     .Wide("")
                                     .Raw(TRecord(140)
                                              .U8(4, 1)
                                              .I32(8, 0)
                                              .U8(12, 1)
                                              .U8(13, 1)
                                              .U8(17, ElhsPictureOnly)
                                              .I32(20, 333)
                                              .I32(24, 7)
                                              .I32(28, 900)
                                              .U8(32, hsmDescend)
                                              .U8(34, hsaCenter)
                                              .I32(36, s->GetIntTag())
                                              .I32(40, 1)
                                              .U8(44, sftMemo)
                                              .U8(45, 1)
                                              .I32(48, 0x01020304)
                                              .U8(52, hsaRight)
                                              .U8(53, 1)
                                              .I32(56, 0x00112233)
                                              .I32(60, static_cast<int32_t>(clBtnText))
                                              .U8(64, 1)
                                              .U8(65, tlBottom)
                                              .U8(66, 1)
                                              .U8(67, 1)
                                              .I32(68, -5)
                                              .B)
                                     .Z("Caption")
                                     .Z("FIELD")
                                     .Ansi("")
                                     .Wide("Tip")
                                     .B;
    EXPECT_EQ(Written(Sections), expected);
}

TEST_F(ClHeaderStream, ARoundTripBringsBackEveryStoredField) {
    TClHeaderSection* parent = Sections->AddSection();
    parent->SetExpandable(true);
    TClHeaderSection* s = Sections->AddSection();
    s->SetParentSection(parent);
    s->SetText(u"Caption \u00e9");
    s->SetFieldName("FIELD");
    // The hint is stored in the wide form, so it is tried with a character outside Latin-1.
    s->SetHint(u"Tip \u4e2d");
    s->SetWidth(222);
    s->SetTag(42);
    s->SetColor(clRed);
    s->SetAutoSize(true);
    // This and the next two settings have no place in the stream. They are moved off their
    // constructed values on purpose, otherwise the checks at the end could not tell a value that
    // was carried from one that was not.
    s->SetShowSortMark(false);
    s->SetFilterIsActive(true);
    s->GetLookupHistory()->Add("old");
    const std::string bytes = Written(Sections);

    TClHeader other(nullptr);
    TStringStream in(bytes);
    other.GetSections()->ReadData(&in);
    ASSERT_EQ(other.GetSections()->GetCount(), 2);
    TClHeaderSection* r = other.GetSections()->GetSection(1);
    // The link must lead to the section in the collection just read, not to the source's parent
    // object.
    EXPECT_EQ(r->GetParentSection(), other.GetSections()->GetSection(0));
    EXPECT_EQ(r->GetText(), u"Caption \u00e9");
    EXPECT_EQ(r->GetFieldName(), "FIELD");
    EXPECT_EQ(r->GetHint(), u"Tip \u4e2d");
    EXPECT_EQ(r->GetWidth(), 222);
    EXPECT_EQ(r->GetTag(), 42);
    EXPECT_EQ(r->GetColor(), clRed);
    // Nothing set this flag directly; it is off because the section was given a color of its own.
    EXPECT_FALSE(r->GetParentColor());
    EXPECT_TRUE(r->GetAutoSize());
    EXPECT_EQ(r->GetIntTag(), s->GetIntTag());
    // What the stream does not carry comes back as constructed.
    EXPECT_TRUE(r->GetShowSortMark());
    EXPECT_FALSE(r->GetFilterIsActive());
    EXPECT_EQ(r->GetLookupHistory()->GetCount(), 0);
    // Writing the copy again must give the same bytes, which also covers stored fields that are
    // not checked one by one above.
    EXPECT_EQ(Written(other.GetSections()), bytes);
}

TEST_F(ClHeaderStream, OlderLayoutsPlaceTheirFieldsAndKeepDefaultsForTheRest) {
    // The numbers from Visible to Parent are byte offsets in a record of Size bytes, with -1 for a
    // field the layout lacks. AutoSize and Tag32 are only tested for being present: the bytes
    // themselves are placed below by record size, so a new layout needs both places changed. The
    // three flags say which strings follow the text and field name, and whether the hint is wide.
    struct Case {
        int32_t Tag, Size;
        int Visible, Width, Index, Password, AutoSize, Tag32, Parent;
        bool Popup, Hint, WideHint;
    };
    // Tags -13 and -11 share one record and differ only in the hint's form. From -10 to -9 the
    // record loses four bytes ahead of Index, so Index moves from 40 to 36 and the password flag
    // from 53 to 49. The -4 layout has neither a parent nor a popup menu name.
    const Case cases[] = {
        {-13, 140, 14, 20, 40, 53, 67, 68, 8, true, true, true},
        {-11, 140, 14, 20, 40, 53, 67, 68, 8, true, true, false},
        {-10, 68, 14, 20, 40, 53, 67, -1, 8, true, true, false},
        {-9, 64, 14, 20, 36, 49, 63, -1, 8, true, true, false},
        {-8, 64, 14, 20, 36, 49, -1, -1, 8, true, true, false},
        {-6, 52, 14, 20, 36, 49, -1, -1, 8, true, false, false},
        {-5, 52, 14, 20, 36, 49, -1, -1, 8, false, false, false},
        {-4, 36, 0, 4, 20, 33, -1, -1, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tag);
        TRecord child(c.Size);
        // The child comes first and names Index 1, which is only read afterwards, so its parent
        // can be linked only once both sections exist.
        child.U8(c.Visible, 0).I32(c.Width, 77).I32(c.Index, 0).U8(c.Password, 1).I32(c.Parent, 1);
        // Bytes where the layout keeps the auto-size flag and the tag; the -8 layout's byte 63 is not read.
        if (c.Size == 64) child.U8(63, 1);
        // Fills bytes 64 to 67, the last being the auto-size flag. In the 140-byte record the
        // other three are the filter flag, the text layout and the main-style flag, so the value
        // in each byte must also be a valid text layout.
        if (c.Size >= 68) child.I32(64, 0x01010101);
        // Only the 140-byte record reaches this far; offset 68 is already past the end of the
        // 68-byte one.
        if (c.Size == 140) child.I32(68, 9);
        TRecord parent(c.Size);
        parent.U8(c.Visible, 1).I32(c.Width, 50).I32(c.Index, 1).I32(c.Parent, -1);
        TBytes b;
        b.I32(c.Tag).I32(2);
        for (const TRecord* r : {&child, &parent}) {
            b.Raw(r->B).Z("T").Z("F");
            if (c.Popup) b.Ansi("P");
            if (c.Hint) c.WideHint ? b.Wide("H") : b.Ansi("H");
        }
        // Ending exactly at the end shows that the reader took the record size and the set of
        // strings that belong to this tag. One string too many or too few would shift the
        // position.
        EXPECT_EQ(Read(b.B), static_cast<int64_t>(b.B.size()));
        ASSERT_EQ(Sections->GetCount(), 2);
        TClHeaderSection* s = S(0);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->GetVisibleFlag());
        EXPECT_EQ(s->GetWidth(), 77);
        EXPECT_TRUE(s->GetPassword());
        EXPECT_EQ(s->GetText(), u"T");
        EXPECT_EQ(s->GetFieldName(), "F");
        EXPECT_EQ(s->GetPopupMenuName(), c.Popup ? "P" : "");
        EXPECT_EQ(s->GetHint(), c.Hint ? u"H" : u"");
        EXPECT_EQ(s->GetAutoSize(), c.AutoSize >= 0);
        EXPECT_EQ(s->GetTag(), c.Tag32 >= 0 ? 9 : 0);
        EXPECT_EQ(s->GetParentSection(), c.Parent >= 0 ? S(1) : nullptr);
        // The 36-byte record has no room for these, so they must stay as constructed. Its width
        // lies at offset 4, where the 140-byte record keeps the lookup flag: read with the newer
        // offsets, the 77 would switch lookup on.
        if (c.Tag == -4) {
            EXPECT_FALSE(s->GetLookupEnabled());
            EXPECT_TRUE(s->GetParentColor());
            EXPECT_EQ(s->GetTextLayout(), tlCenter);
        }
    }
}

TEST_F(ClHeaderStream, ParentsResolveOnlyToExistingSectionsWithoutCycles) {
    struct Case {
        const char* What;
        std::vector<std::pair<int32_t, int32_t>> Entries; // Index, parent's Index
        std::vector<int32_t> Parents;                     // per position: the parent's position, or -1
    };
    // Links are made in stream order, and one that would close a cycle is dropped. In the
    // three-section case 0 takes 2 and 1 takes 0; 2 asking for 1 would close the ring, so it stays
    // without a parent. When an Index occurs twice, the first section that has it becomes the
    // parent.
    const Case cases[] = {
        {"a child before its parent", {{0, 1}, {1, -1}}, {1, -1}},
        {"a pair that names each other", {{0, 1}, {1, 0}}, {1, -1}},
        {"a section that names itself", {{0, 0}}, {-1}},
        {"a parent that does not exist", {{0, 7}, {1, 0}}, {-1, 0}},
        {"Index values beyond the count", {{5, 9}, {9, -1}}, {1, -1}},
        {"Index values twice", {{0, -1}, {0, 0}, {1, 0}}, {-1, 0, 0}},
        {"a three-section cycle", {{0, 2}, {1, 0}, {2, 1}}, {2, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBytes b;
        b.I32(-12).I32(static_cast<int32_t>(c.Entries.size()));
        for (auto [index, parent] : c.Entries)
            Entry(b, index, parent);
        Read(b.B);
        ASSERT_EQ(Sections->GetCount(), static_cast<int32_t>(c.Entries.size()));
        for (size_t pos = 0; pos < c.Entries.size(); ++pos) {
            // Found by position, since the Index values in these cases may repeat or lie beyond
            // the count.
            TClHeaderSection* s = Sections->GetSectionByPos(static_cast<int32_t>(pos));
            TClHeaderSection* p = s->GetParentSection();
            EXPECT_EQ(p ? p->GetPosition() : -1, c.Parents[pos]) << "position " << pos;
            EXPECT_TRUE(s->GetVisible());
        }
    }
}

// A valid stream of two sections with every string filled.
std::string TwoSections() {
    TBytes b;
    b.I32(-12).I32(2);
    b.Raw(Record140(0, 1)).Z("Text").Z("Field").Ansi("Menu").Wide("Hint");
    b.Raw(Record140(1, -1)).Z("Other").Z("").Ansi("").Wide("Tip");
    return b.B;
}

TEST_F(ClHeaderStream, EveryTruncationOfAStreamRaisesAReadError) {
    const std::string full = TwoSections();
    // Starts with an empty stream. The count promises two full entries, so every shorter prefix
    // breaks off inside something the reader still needs.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(Read(full.substr(0, n)), EReadError);
    }
    // The same collection then reads the whole stream, so the errors came from the cuts and a
    // failed read does not spoil later ones.
    EXPECT_EQ(Read(full), static_cast<int64_t>(full.size()));
    EXPECT_EQ(S(0)->GetParentSection(), S(1));
}

TEST_F(ClHeaderStream, CraftedCountsAndValuesRaiseAReadError) {
    const std::string record = Record140(0, -1);
    // Sections each as wide as a section may be, more of them than a row of sections may hold.
    TBytes wide;
    // Each width is the largest accepted for one section, but 1100 of them add up to
    // 1,153,433,600. That still fits a signed 32-bit integer, so the sum has to be checked against
    // a limit and not just for overflow.
    wide.I32(-12).I32(1100);
    for (int32_t i = 0; i < 1100; ++i)
        wide.Raw(Record140(i, -1, 1 << 20)).Z("").Z("").Ansi("").Wide("");
    struct Case {
        const char* What;
        std::string Bytes;
    };
    // The count cases claim more data than follows or a negative length. The cases with a bad
    // style, width or text layout have complete strings after the record, so their error cannot
    // come from the stream ending early.
    const Case cases[] = {
        {"a section count beyond the stream", TBytes().I32(-12).I32(0x7FFFFFFF).Raw(record).B},
        {"a text count beyond the stream", TBytes().I32(-12).I32(1).Raw(record).I32(0x7FFFFFF0).Raw("x").B},
        {"a negative text count", TBytes().I32(-12).I32(1).Raw(record).I32(-1).Z("").Ansi("").Wide("").B},
        {"a negative menu name count", TBytes().I32(-12).I32(1).Raw(record).Z("").Z("").I32(-1).Wide("").B},
        {"a wide hint beyond the stream",
         TBytes().I32(-12).I32(1).Raw(record).Z("").Z("").Ansi("").I32(3).Raw("ab").B},
        {"an ANSI hint beyond the stream",
         TBytes().I32(-11).I32(1).Raw(record).Z("").Z("").Ansi("").I32(0x40000000).B},
        {"a style beyond its enumeration",
         TBytes().I32(-12).I32(1).Raw(TRecord(140).U8(17, 3).B).Z("").Z("").Ansi("").Wide("").B},
        {"a negative width",
         TBytes().I32(-12).I32(1).Raw(TRecord(140).I32(20, -1).B).Z("").Z("").Ansi("").Wide("").B},
        {"a width beyond the limit",
         TBytes().I32(-12).I32(1).Raw(TRecord(140).I32(20, 0x7FFFFFFF).B).Z("").Z("").Ansi("").Wide("").B},
        {"widths whose sum passes the limit", wide.B},
        {"a text layout beyond its enumeration",
         TBytes().I32(-12).I32(1).Raw(TRecord(140).U8(65, 200).B).Z("").Z("").Ansi("").Wide("").B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(Read(c.Bytes), EReadError);
    }
}

TEST_F(ClHeaderStream, SectionsTooWideToReadBackAreNotWritten) {
    // The widest section the reader takes (2^20 pixels) is written and read back.
    TClHeaderSection* section = Sections->AddSection();
    // A section is constructed with a maximum width of 10000, far below the width set next, so the
    // maximum is raised first.
    section->SetMaxWidth(3000000);
    section->SetWidth(1 << 20);
    TClHeader other(nullptr);
    TStringStream in(Written(Sections));
    other.GetSections()->ReadData(&in);
    EXPECT_EQ(other.GetSections()->GetSection(0)->GetWidth(), 1 << 20);
    // One that the reader refuses, alone or as the sum of many, is refused before a byte is written, and
    // a file is not made.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("clheader_wide_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin");
    // The first width exceeds 2^20 = 1,048,576 by itself. In the second case each section alone
    // would be accepted, and only the sum of 1,074,790,400 is too large.
    const struct {
        const char* What;
        int32_t Sections, Width;
    } cases[] = {{"2,000,000 pixels", 1, 2000000}, {"1,025 sections of 2^20 pixels", 1025, 1 << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Sections->Clear();
        for (int32_t i = 0; i < c.Sections; ++i) {
            TClHeaderSection* s = Sections->AddSection();
            s->SetMaxWidth(3000000);
            s->SetWidth(c.Width);
            // Without this, a setter that limited the width would leave nothing too wide to
            // refuse, and the checks below would fail for a misleading reason.
            ASSERT_EQ(s->GetWidth(), c.Width);
        }
        TMemoryStream out;
        EXPECT_THROW(Sections->WriteData(&out), EWriteError);
        // Not even the tag may be written, so the widths have to be checked before any output.
        EXPECT_EQ(out.GetSize(), 0);
        EXPECT_THROW(Sections->SaveToFile(file.string()), EWriteError);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(ClHeaderStream, KeptMalformedStreamsGiveACleanError) {
    const auto files = StreamBytes::MalformedFiles("clheader");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Read(bytes), EReadError);
    }
    // The loop above would pass without checking anything if no files were found.
    EXPECT_GE(files.size(), 3u);
}

TEST_F(ClHeaderStream, FilesAndTheFormPropertyCarryTheSections) {
    Sections->AddSection()->SetText(u"One");
    Sections->AddSection()->SetWidth(55);
    // The fixture's address in the name helps keep runs apart in the shared temporary directory.
    // The file is removed right after loading, before the comparison.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("clheader_stream_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin");
    Sections->SaveToFile(file.string());
    TClHeader fromFile(nullptr);
    fromFile.GetSections()->LoadFromFile(file.string());
    std::filesystem::remove(file);
    EXPECT_EQ(Written(fromFile.GetSections()), Written(Sections));

    TMemoryStream form;
    form.WriteComponent(Header.get());
    // Writing leaves the position at the end, so the stream has to be rewound before the component
    // can be read back.
    form.SetPosition(0);
    TClHeader fromForm(nullptr);
    form.ReadComponent(&fromForm);
    EXPECT_EQ(Written(fromForm.GetSections()), Written(Sections));
}

} // namespace
} // namespace clheader_stream_test
