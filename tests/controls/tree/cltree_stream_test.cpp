// The tree item stream: the bytes the writer produces, round trips (also of many styled items), the
// older layouts, the application's own data and styles, files and the form property, and clean errors
// for truncated or crafted streams that leave the tree updating.
#include "tests/controls/tree/cltree_control_fixture.h"
#include "tests/controls/tree/streambytes.h"

#include "controls/tree/cltree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace cltree_stream_test {

using ClTreeTest::Name;
using ClTreeTest::W;

namespace {

using StreamBytes::TBytes;
using StreamBytes::TRecord;

// The 128-byte record of a new item (the defaults of a new item, no image, no overlays) in State.
TRecord NewItemRecord(uint16_t State) {
    TRecord r(128);
    r.Put(0, State, 2).I32(4, -1).I32(8, -1).I32(12, -1).I32(16, -1).I32(20, Cltree::NewItemFlags);
    r.Put(64, 0xFFFF, 2).Put(66, 0xFFFF, 2);
    return r;
}

// An item of the newest layout without text, hint, columns or styles, and with Children children that
// follow (the caller appends them).
TBytes& Item(TBytes& Bytes, const std::string& Text, const std::string& Record, int32_t Children) {
    return Bytes.I32(-13).Ansi(Text).Raw(Record).I32(-1).Wide("").I32(0).U8(0).I32(Children);
}

const uint16_t kExpanded = 1u << Cltree::StateExpanded;

std::string Written(TClTreeItems* Items) {
    TMemoryStream m;
    Items->WriteData(&m);
    return std::string(static_cast<const char*>(m.GetMemory()), static_cast<size_t>(m.GetSize()));
}

class ClTreeStream : public ClTreeBare {
protected:
    TClTreeItems* Items() const { return Tree->GetItems(); }
    // Reads Bytes into the tree; the stream's position afterwards.
    int64_t Read(const std::string& Bytes) {
        TStringStream in(Bytes);
        Items()->ReadData(&in);
        return in.GetPosition();
    }
    // The tree is consistent and out of every update bracket.
    void ExpectSound() {
        EXPECT_FALSE(Tree->GetUpdating());
        EXPECT_EQ(Items()->CheckIntegrity(), "");
        EXPECT_EQ(Tree->GetOwnHeightCount(), Items()->CountOwnHeightItems());
    }
};

TEST_F(ClTreeStream, RootAWithChildBGivesTheRecursiveRecordAndReadsBackUnfocused) {
    TClTreeItem* a = Items()->AddChild(nullptr, u"A");
    Items()->AddChild(a, u"B");

    TBytes expected;
    Item(expected, "", NewItemRecord(kExpanded).B, 1);
    Item(expected, "A", NewItemRecord(0).B, 1);
    Item(expected, "B", NewItemRecord(0).B, 0);
    EXPECT_EQ(Written(Items()), expected.B);

    // A focused item is written without its focused bit and keeps the focus.
    Tree->SetFocused(a);
    ASSERT_TRUE(a->GetState(Cltree::StateFocused));
    const size_t stateOfA = 4 + 4 + 128 + 4 + 4 + 4 + 1 + 4 + 4 + 4 + 1;
    const std::string focused = Written(Items());
    EXPECT_EQ(static_cast<uint8_t>(focused[stateOfA]) & (1u << Cltree::StateFocused), 0u);
    EXPECT_EQ(Tree->GetFocused(), a);

    ClTreeTest::TCountingTree other(nullptr);
    TStringStream in(expected.B);
    other.GetItems()->ReadData(&in);
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(expected.B.size()));
    ASSERT_EQ(other.GetItems()->GetCount(), 2);
    TClTreeItem* readA = other.GetItems()->GetItem(0);
    TClTreeItem* readB = other.GetItems()->GetItem(1);
    EXPECT_EQ(Name(readA), "A");
    EXPECT_EQ(readB->GetParent(), readA);
    EXPECT_EQ(Name(readB), "B");
    for (TClTreeItem* item : {readA, readB}) {
        EXPECT_FALSE(item->GetState(Cltree::StateFocused));
        EXPECT_FALSE(item->GetSelected());
    }
    EXPECT_EQ(other.GetFocused(), nullptr);
    EXPECT_EQ(Written(other.GetItems()), expected.B);
}

TEST_F(ClTreeStream, SelectedAndFocusedBitsAreClearedOnReading) {
    TBytes b;
    Item(b, "", NewItemRecord(kExpanded).B, 1);
    const uint16_t focusedSelectedBold =
        (1u << Cltree::StateFocused) | (1u << Cltree::StateSelected) | (1u << Cltree::StateBold);
    Item(b, "A", NewItemRecord(focusedSelectedBold).B, 0);
    Read(b.B);
    TClTreeItem* a = Items()->GetItem(0);
    EXPECT_FALSE(a->GetState(Cltree::StateFocused));
    EXPECT_FALSE(a->GetSelected());
    EXPECT_EQ(a->GetSelectionWord(), 0u);
    EXPECT_TRUE(a->GetState(Cltree::StateBold));
    ExpectSound();
}

// One root-level item of layout Tag (no text) with Record and the hint Hint in the form of its tag.
std::string OneItemOfTag(int32_t Tag, const std::string& Record, const std::string& Hint) {
    TBytes b;
    Item(b, "", NewItemRecord(kExpanded).B, 1);
    b.I32(Tag).Ansi("").Raw(Record).I32(-1);
    if (Tag <= -12)
        b.Wide(Hint);
    else
        b.Ansi(Hint);
    b.I32(0);
    if (Tag < 0) b.U8(0);
    return b.I32(0).B;
}

TEST_F(ClTreeStream, OverlaysRoundTripFromTheNewestLayoutOnly) {
    TClTreeItem* a = Items()->AddChild(nullptr, u"A");
    a->SetOverlayIndex(-1);
    a->SetOverlayIndex2(2);
    const std::string bytes = Written(Items());
    Items()->Clear();
    Read(bytes);
    EXPECT_EQ(Items()->GetItem(0)->GetOverlayIndex(), -1);
    EXPECT_EQ(Items()->GetItem(0)->GetOverlayIndex2(), 2);

    // Older tags leave both at -1 whatever the record holds; a tag below the newest reads as the newest.
    const std::string record = NewItemRecord(0).Put(64, 1, 2).Put(66, 2, 2).B;
    struct Case {
        int32_t Tag;
        int8_t Overlay, Overlay2;
    };
    for (Case c : {Case{-12, -1, -1}, Case{-11, -1, -1}, Case{-13, 1, 2}, Case{-40, 1, 2}}) {
        SCOPED_TRACE(c.Tag);
        const std::string stream = OneItemOfTag(c.Tag, record, "tip");
        EXPECT_EQ(Read(stream), static_cast<int64_t>(stream.size()));
        TClTreeItem* item = Items()->GetItem(0);
        EXPECT_EQ(item->GetOverlayIndex(), c.Overlay);
        EXPECT_EQ(item->GetOverlayIndex2(), c.Overlay2);
        // -11 reads its hint narrow, the others wide.
        EXPECT_EQ(item->GetHint(), u"tip");
    }
}

TEST_F(ClTreeStream, OlderLayoutsReadTheirOwnRecords) {
    // -10: 60 bytes, RowBkColor at 20, then the UseBkColor byte.
    const std::string record60 = TRecord(60)
                                     .I32(4, 3)
                                     .I32(8, 4)
                                     .I32(12, 1)
                                     .I32(16, 0x111111)
                                     .I32(20, 0x222222)
                                     .I32(24, 0x333333)
                                     .U8(31, cbChecked)
                                     .U8(32, 1)
                                     .U8(33, ectRadioButton)
                                     .U8(44, 1)
                                     .U8(45, 1)
                                     .I32(52, 40)
                                     .B +
                                 std::string(1, '\1');
    // -9: 52 bytes, no RowBkColor, second images at 32 and 36.
    const std::string record52 =
        TRecord(52).I32(4, 5).I32(16, 0x444444).I32(20, 0x555555).I32(32, 6).I32(36, 7).U8(40, 1).B +
        std::string(1, '\0');

    Read(OneItemOfTag(-10, record60, "old"));
    TClTreeItem* item = Items()->GetItem(0);
    EXPECT_EQ(item->GetImageIndex(), 3);
    EXPECT_EQ(item->GetStImageIndex(), 4);
    EXPECT_TRUE(item->GetForceButtons());
    EXPECT_EQ(item->GetColor(), 0x111111);
    EXPECT_EQ(item->GetRowBkColor(), 0x222222);
    EXPECT_EQ(item->GetBkColor(), 0x333333);
    EXPECT_EQ(item->GetCheckBoxState(), cbChecked);
    EXPECT_TRUE(item->GetShowCheckBox());
    EXPECT_EQ(item->GetCheckBoxType(), ectRadioButton);
    EXPECT_TRUE(item->GetHidden());
    EXPECT_FALSE(item->GetParentColors());
    EXPECT_EQ(item->GetExplicitHeight(), 40);
    EXPECT_TRUE(item->GetUseBkColor());
    EXPECT_EQ(item->GetHint(), u"old");

    const TColor freshRowBkColor = Items()->AddChild(nullptr, u"fresh")->GetRowBkColor();
    Read(OneItemOfTag(-9, record52, ""));
    item = Items()->GetItem(0);
    EXPECT_EQ(item->GetImageIndex(), 5);
    EXPECT_EQ(item->GetColor(), 0x444444);
    EXPECT_EQ(item->GetRowBkColor(), freshRowBkColor); // the reading item's own
    EXPECT_EQ(item->GetBkColor(), 0x555555);
    EXPECT_EQ(item->GetImageIndex2(), 6);
    EXPECT_EQ(item->GetStImageIndex2(), 7);
    EXPECT_FALSE(item->GetUseBkColor());
    ExpectSound();
}

TEST_F(ClTreeStream, UntaggedAndRecordlessStreamsStartWithTheirText) {
    // Version 0: the tag is the text length; no record, no styles byte, a narrow hint.
    TBytes v0;
    v0.I32(0).I32(-1).Ansi("").I32(0).I32(1);
    v0.I32(3).Raw("abc").I32(-1).Ansi("hint").I32(1).Ansi("col").I32(0);
    EXPECT_EQ(Read(v0.B), static_cast<int64_t>(v0.B.size()));
    ASSERT_EQ(Items()->GetCount(), 1);
    TClTreeItem* item = Items()->GetItem(0);
    EXPECT_EQ(Name(item), "abc");
    EXPECT_EQ(item->GetHint(), u"hint");
    ASSERT_EQ(item->GetColText()->GetCount(), 1);
    EXPECT_EQ(item->GetColText()->Get(0), u"col");

    // Tags -6 to -1: no record, a narrow hint, the styles byte; a hint tag other than -1 is the
    // column count.
    for (int32_t tag : {-1, -6}) {
        SCOPED_TRACE(tag);
        TBytes b;
        b.I32(tag).Ansi("").I32(0).U8(0).I32(1);
        b.I32(tag).Ansi("xy").I32(0).U8(0).I32(0);
        EXPECT_EQ(Read(b.B), static_cast<int64_t>(b.B.size()));
        EXPECT_EQ(Name(Items()->GetItem(0)), "xy");
    }
    ExpectSound();
}

// A tree of Count items under roots of 100, every item styled with a main style and two further
// styles, with texts, a hint, column texts and fields of every kind.
void FillStyled(TClTreeItems* Items, int32_t Count) {
    Items->BeginUpdate();
    TClTreeItem* root = nullptr;
    for (int32_t i = 0; i < Count; ++i) {
        if (i % 100 == 0) root = nullptr;
        TClTreeItem* item = Items->AddChild(root, W("item " + std::to_string(i)));
        if (!root) root = item;
        item->SetHint(W("hint " + std::to_string(i)));
        item->GetColText()->Add(W("c1 " + std::to_string(i)));
        item->GetColText()->Add(u"");
        item->SetTag(i);
        item->SetImageIndex(i % 7);
        item->SetOverlayIndex(i % 5 - 1);
        item->SetColor(1, static_cast<TColor>(i * 3));
        item->SetCheckBoxState(static_cast<TCheckBoxState>(i % 3));
        item->SetHeight(i % 50);
        item->SetState(Cltree::StateBold, i % 2 == 0);
        item->SetUseStyles(true);
        for (int32_t s = 0; s < 3; ++s) {
            TClCellStyle* style = s == 0 ? item->GetMainStyle() : item->AddStyle();
            style->SetCellBkColor(static_cast<TColor>(i + s));
            style->SetTextColor(static_cast<TColor>(0x10000 + i));
            style->SetTextFlags(static_cast<uint32_t>(s));
            style->SetStyle(static_cast<TClSectionStyle>(s));
            style->SetCellType(sftNumber);
            style->SetFontSize(8 + s);
            style->SetFontStyles(s == 1 ? TFontStyles{fsBold, fsStrikeOut} : TFontStyles{});
            style->SetFontName(s == 2 ? "Serif" : "Sans " + std::to_string(i % 10));
            style->SetOwnerColors(s != 1);
            style->SetStreamValue(i * 10 + s);
        }
    }
    Items->EndUpdate();
}

TEST_F(ClTreeStream, TenThousandStyledItemsRoundTrip) {
    FillStyled(Items(), 10000);
    const std::string bytes = Written(Items());

    ClTreeTest::TCountingTree other(nullptr);
    TStringStream in(bytes);
    other.GetItems()->ReadData(&in);
    ASSERT_EQ(other.GetItems()->GetCount(), 10000);
    EXPECT_EQ(Written(other.GetItems()), bytes);
    EXPECT_EQ(other.GetItems()->CheckIntegrity(), "");
    for (int32_t i : {0, 1, 4321, 9999}) {
        SCOPED_TRACE(i);
        TClTreeItem* was = Items()->GetItem(i);
        TClTreeItem* read = other.GetItems()->GetItem(i);
        EXPECT_EQ(read->GetText(), was->GetText());
        EXPECT_EQ(read->GetHint(), was->GetHint());
        EXPECT_EQ(read->GetLevel(), was->GetLevel());
        EXPECT_EQ(read->GetTag(), was->GetTag());
        EXPECT_EQ(read->GetOverlayIndex(), was->GetOverlayIndex());
        EXPECT_EQ(read->GetExplicitHeight(), was->GetExplicitHeight());
        EXPECT_EQ(read->GetState(Cltree::StateBold), was->GetState(Cltree::StateBold));
        EXPECT_TRUE(read->GetColText()->Equals(was->GetColText()));
        ASSERT_EQ(read->GetStylesCount(), 2);
        for (int32_t s = 0; s < 3; ++s) {
            TClCellStyle* a = s ? was->GetStyles(s - 1) : was->GetMainStyle();
            TClCellStyle* b = s ? read->GetStyles(s - 1) : read->GetMainStyle();
            EXPECT_EQ(b->GetFormat(), a->GetFormat());
            EXPECT_EQ(b->GetStreamValue(), a->GetStreamValue());
        }
    }
}

TEST_F(ClTreeStream, TheWriterZeroesReservedBytesAndThePictureSlot) {
    TClTreeItem* a = Items()->AddChild(nullptr, u"");
    a->SetUseStyles(true);
    TBitmap picture;
    a->GetMainStyle()->SetPicture(&picture);
    a->GetMainStyle()->SetFontName("");
    const std::string bytes = Written(Items());
    // The root: tag, empty text, record, hint tag, empty hint, no columns, no styles, child count.
    const size_t itemA = 4 + 4 + 128 + 4 + 4 + 4 + 1 + 4;
    const std::string recordA = bytes.substr(itemA + 8, 128);
    for (auto [from, to] :
         {std::pair{2, 4}, std::pair{24, 28}, std::pair{42, 44}, std::pair{49, 52}, std::pair{68, 128}})
        for (int i = from; i < to; ++i)
            EXPECT_EQ(recordA[static_cast<size_t>(i)], '\0') << "record byte " << i;
    // Item A: tag, text, record, hint tag, hint, columns, UseStyles, styles-by-event; then the style.
    const size_t style = itemA + 8 + 128 + 4 + 4 + 4 + 1 + 1;
    EXPECT_EQ(bytes.substr(style + 16, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes.substr(style + 29, 3), std::string(3, '\0'));
}

TEST_F(ClTreeStream, TheApplicationWritesAndReadsItsOwnDataAndStyles) {
    Tree->SetOnItemSave([](TObject*, TStream* Stream, TClTreeItem* Item) {
        Classes::WriteI32LE(Stream, Item->GetTag() * 2);
    });
    Tree->SetOnCellStyleSave([](TObject* Sender, TStream* Stream, TClCellStyle* Style) {
        EXPECT_EQ(Style->GetOwner(), Sender);
        Classes::WriteI32LE(Stream, Style->GetFontSize());
    });
    TClTreeItem* a = Items()->AddChild(nullptr, u"A");
    a->SetTag(21);
    a->SetUseStyles(true);
    a->GetMainStyle()->SetFontSize(11);
    a->AddStyle()->SetFontSize(12);
    Items()->AddChild(a, u"B")->SetTag(5);
    const std::string bytes = Written(Items());

    ClTreeTest::TCountingTree other(nullptr);
    std::vector<int32_t> data;
    other.SetOnItemLoad([&](TObject* Sender, TStream* Stream, TClTreeItem*) {
        EXPECT_EQ(Sender, &other);
        data.push_back(Classes::ReadI32LE(Stream));
    });
    other.SetOnCellStyleLoad([](TObject*, TStream* Stream, TClCellStyle* Style) {
        Style->SetFontSize(Classes::ReadI32LE(Stream) + 100);
    });
    TStringStream in(bytes);
    other.GetItems()->ReadData(&in);
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(bytes.size()));
    // The hidden root item's data comes first.
    EXPECT_EQ(data, (std::vector<int32_t>{0, 42, 10}));
    TClTreeItem* readA = other.GetItems()->GetItem(0);
    EXPECT_EQ(readA->GetMainStyle()->GetFontSize(), 111);
    ASSERT_EQ(readA->GetStylesCount(), 1);
    EXPECT_EQ(readA->GetStyles(0)->GetFontSize(), 112);
}

TEST_F(ClTreeStream, AHandlerThatDeletesTheItemItReadsLeavesTheRestSound) {
    Tree->SetOnItemSave(
        [](TObject*, TStream* Stream, TClTreeItem* Item) { Classes::WriteI32LE(Stream, Item->GetTag()); });
    TClTreeItem* a = Items()->AddChild(nullptr, u"A");
    a->SetTag(1);
    Items()->AddChild(a, u"A1");
    Items()->AddChild(nullptr, u"B");
    TClTreeItem* c = Items()->AddChild(nullptr, u"C");
    c->SetTag(1);
    Items()->AddChild(c, u"C1");
    const std::string bytes = Written(Items());

    ClTreeTest::TCountingTree other(nullptr);
    // Items tagged 1 are deleted by the handler that reads them, before their children are read.
    other.SetOnItemLoad([](TObject*, TStream* Stream, TClTreeItem* Item) {
        if (Classes::ReadI32LE(Stream) == 1) Item->Delete();
    });
    TStringStream in(bytes);
    other.GetItems()->ReadData(&in);
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(other.GetItems()->GetCount(), 1);
    EXPECT_EQ(Name(other.GetItems()->GetItem(0)), "B");
    EXPECT_EQ(other.GetItems()->CheckIntegrity(), "");
    EXPECT_FALSE(other.GetUpdating());
}

TEST_F(ClTreeStream, EachLoadReadsTheHiddenRootsColumnTextsAnew) {
    Items()->GetRoot()->GetColText()->Add(u"root column");
    Items()->AddChild(nullptr, u"A");
    const std::string bytes = Written(Items());
    for (int pass = 0; pass < 3; ++pass)
        Read(bytes);
    EXPECT_EQ(Items()->GetRoot()->GetColText()->GetCount(), 1);
    EXPECT_EQ(Items()->GetCount(), 1);
}

// A valid stream of three items with every string filled and a styled item.
std::string ThreeItems() {
    ClTreeTest::TCountingTree tree(nullptr);
    TClTreeItem* a = tree.GetItems()->AddChild(nullptr, u"A");
    a->SetHint(u"hint");
    a->GetColText()->Add(u"one");
    a->SetUseStyles(true);
    a->AddStyle()->SetFontName("Mono");
    tree.GetItems()->AddChild(a, u"B");
    tree.GetItems()->AddChild(nullptr, u"C");
    return Written(tree.GetItems());
}

TEST_F(ClTreeStream, EveryTruncationRaisesAReadErrorAndKeepsTheTreeUpdating) {
    const std::string full = ThreeItems();
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(Read(full.substr(0, n)), EReadError);
        EXPECT_LE(Items()->GetCount(), 3);
        ExpectSound();
    }
    EXPECT_EQ(Read(full), static_cast<int64_t>(full.size()));
    EXPECT_EQ(Items()->GetCount(), 3);
    // The tree updates after a failed read: a change inside no bracket reaches the view at once.
    EXPECT_THROW(Read(full.substr(0, full.size() / 2)), EReadError);
    Tree->SetAutoLineHeight(true);
    int32_t asked = Tree->LineHeightAsked;
    Items()->AddChild(nullptr, u"after");
    EXPECT_GT(Tree->LineHeightAsked, asked);
}

// A root item with one child whose bytes after its text length and text are Rest.
std::string ChildWith(const std::string& Rest) {
    TBytes b;
    Item(b, "", NewItemRecord(kExpanded).B, 1);
    return b.I32(-13).Ansi("").Raw(Rest).B;
}

TEST_F(ClTreeStream, CraftedCountsAndValuesRaiseAReadError) {
    const std::string record = NewItemRecord(0).B;
    const std::string style = TRecord(36).B;
    // What follows a record in an item without hint, columns, styles or children.
    const std::string noMore = TBytes().I32(0).U8(0).I32(0).B;
    // Items nested deeper than any tree a program makes.
    TBytes deep;
    for (int i = 0; i < 1200; ++i)
        deep.I32(0).I32(0).I32(1);
    deep.I32(0).I32(0).I32(0);
    // Styles that the application reads itself but nobody reads: more of them than the stream could
    // ever have written.
    TBytes byEvent;
    byEvent.Raw(record).I32(0).U8(1).U8(1).I32(0x7FFFFFFF);
    struct Case {
        const char* What;
        std::string Bytes;
    };
    const Case cases[] = {
        {"a child count beyond the stream",
         TBytes().I32(-13).Ansi("").Raw(record).I32(0).U8(0).I32(0x7FFFFFF).B},
        {"a negative child count", TBytes().I32(-13).Ansi("").Raw(record).I32(0).U8(0).I32(-1).B},
        {"a text length beyond the stream", TBytes().I32(-13).I32(0x7FFFFFF0).Raw("x").B},
        {"a negative text length", TBytes().I32(-13).I32(-5).B},
        {"an untagged text length beyond the stream", TBytes().I32(0x40000000).B},
        {"a column count beyond the stream", ChildWith(TBytes().Raw(record).I32(0x1000000).Ansi("x").B)},
        {"a negative column count", ChildWith(TBytes().Raw(record).I32(-2).U8(0).I32(0).B)},
        {"a column text beyond the stream", ChildWith(TBytes().Raw(record).I32(1).I32(1000).Raw("ab").B)},
        {"a negative wide hint count", ChildWith(TBytes().Raw(record).I32(-1).I32(-7).I32(0).U8(0).I32(0).B)},
        {"a wide hint beyond the stream",
         ChildWith(TBytes().Raw(record).I32(-1).I32(1000).I32(0).U8(0).I32(0).B)},
        {"a style count beyond the stream",
         ChildWith(TBytes().Raw(record).I32(0).U8(1).U8(0).Raw(style).Ansi("").I32(0x1000000).B)},
        {"a damaged font name",
         ChildWith(TBytes().Raw(record).I32(0).U8(1).U8(0).Raw(style).I32(-3).I32(0).I32(0).B)},
        {"a font name beyond the stream",
         ChildWith(TBytes().Raw(record).I32(0).U8(1).U8(0).Raw(style).I32(500).I32(0).I32(0).B)},
        {"styles read by nobody", ChildWith(byEvent.B)},
        {"a check box state beyond its enumeration", ChildWith(NewItemRecord(0).U8(40, 3).B + noMore)},
        {"a check box type beyond its enumeration", ChildWith(NewItemRecord(0).U8(41, 3).B + noMore)},
        {"a border style beyond its enumeration", ChildWith(NewItemRecord(0).U8(48, 9).B + noMore)},
        {"a cell style beyond its enumeration",
         ChildWith(
             TBytes().Raw(record).I32(0).U8(1).U8(0).Raw(TRecord(36).U8(21, 7).B).Ansi("").I32(0).I32(0).B)},
        {"nesting beyond the limit", deep.B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(Read(c.Bytes), EReadError);
        ExpectSound();
    }
}

TEST_F(ClTreeStream, ATreeTooDeepToReadBackIsNotWritten) {
    // The reader takes 1000 levels, the hidden root item's among them: 999 levels of items read back.
    TClTreeItem* item = nullptr;
    for (int i = 0; i < 999; ++i)
        item = Items()->AddChild(item, u"x");
    ClTreeTest::TCountingTree other(nullptr);
    TStringStream in(Written(Items()));
    other.GetItems()->ReadData(&in);
    EXPECT_EQ(other.GetItems()->GetCount(), 999);
    // One level more: the writer refuses before it writes a byte, and a sub-tree still fits.
    Items()->AddChild(item, u"y");
    TMemoryStream out;
    EXPECT_THROW(Items()->WriteData(&out), EWriteError);
    EXPECT_EQ(out.GetSize(), 0);
    Items()->GetItem(1)->WriteData(&out);
    EXPECT_GT(out.GetSize(), 0);
    ExpectSound();
}

TEST_F(ClTreeStream, KeptMalformedStreamsGiveACleanError) {
    const auto files = StreamBytes::MalformedFiles("cltree_stream");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Read(bytes), EReadError);
        ExpectSound();
    }
    EXPECT_GE(files.size(), 3u);
}

TEST_F(ClTreeStream, FilesAndTheFormPropertyCarryTheItems) {
    TClTreeItem* a = Items()->AddChild(nullptr, u"One");
    Items()->AddChild(a, u"Two")->SetTag(7);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("cltree_stream_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin");
    Items()->SaveToFile(file.string());
    ClTreeTest::TCountingTree fromFile(nullptr);
    fromFile.GetItems()->LoadFromFile(file.string());
    std::filesystem::remove(file);
    EXPECT_EQ(Written(fromFile.GetItems()), Written(Items()));
    EXPECT_THROW(fromFile.GetItems()->LoadFromFile(file.string()), EFOpenError);
    EXPECT_THROW(Items()->SaveToFile((file / "no such folder" / "tree.bin").string()), EFCreateError);
}

// The form property "Data" of the items, stored only when there are items.
class ClTreeStreamOnForm : public ClTreeShown {};

TEST_F(ClTreeStreamOnForm, TheFormPropertyCarriesTheItems) {
    auto formBytes = [](TComponent* Component) {
        TMemoryStream form;
        form.WriteComponent(Component);
        return std::string(static_cast<const char*>(form.GetMemory()), static_cast<size_t>(form.GetSize()));
    };
    EXPECT_EQ(formBytes(Tree).find("Items.Data"), std::string::npos);

    TClTreeItem* a = Tree->GetItems()->AddChild(nullptr, u"One");
    Tree->GetItems()->AddChild(a, u"Two")->SetTag(7);
    const std::string bytes = formBytes(Tree);
    const std::string name = "Items.Data";
    size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    // A binary value: its type (10), a 32-bit size and the item stream.
    at += name.size();
    ASSERT_EQ(bytes[at], '\x0A');
    const std::string items = Written(Tree->GetItems());
    EXPECT_EQ(bytes.substr(at + 1, 4), TBytes().I32(static_cast<int32_t>(items.size())).B);
    EXPECT_EQ(bytes.substr(at + 5, items.size()), items);
}

} // namespace
} // namespace cltree_stream_test
