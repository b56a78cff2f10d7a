/*
 * Checks how strings are stored in streams, both as counted records and as text lines ended by CR
 * LF. Most tests fill a memory stream, call a reader or writer, and compare the bytes, the string
 * and the position left behind. A second stream type that has no size, reads in small pieces and
 * accepts no writes drives the paths a memory stream cannot reach. Failure is reported in two
 * ways: the record routines return false, while the line writer raises.
 */
#include "controls/foundation/cltools.h"
#include "tests/controls/foundation/clfoundation_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cltools_streams_test {

using namespace ClFoundationTest;
using namespace Cltools;

namespace {

// A stream that cannot tell its size or seek, as a pipe: reads come in small pieces.
class TPipeStream : public TStream {
public:
    // The data is taken at construction and can be read through once only, since there is no way
    // back.
    explicit TPipeStream(std::string Data) : FData(std::move(Data)) {}
    using TStream::Seek;
    // One call gives at most 7 bytes, and 0 once the data is used up. A caller that wants more has
    // to loop and must treat 0 as the end.
    int32_t Read(void* Buffer, int32_t Count) override {
        auto n = static_cast<int32_t>(std::min<size_t>({size_t(Count), FData.size() - FPos, 7}));
        std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(n));
        FPos += static_cast<size_t>(n);
        return n;
    }
    // Reporting 0 bytes taken makes the same class serve as a sink on which a write of any data
    // fails.
    int32_t Write(const void*, int32_t) override { return 0; }
    // The constant -1 means that neither the position nor the size can be found by seeking.
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

private:
    std::string FData;
    size_t FPos = 0;
};

// A record is a 4-byte count, low byte first, followed by the characters. The wide count is in
// 16-bit units, not bytes: "abc" has count 3 and 6 bytes of text. The explicit lengths in the last
// row keep embedded zero characters, which must survive the round trip.
TEST(ClStreamStrings, WrittenBytes) {
    const struct {
        AnsiString narrow;
        WideString wide;
        std::string narrowBytes, wideBytes;
    } cases[] = {
        {"", u"", Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0})},
        {"abc", u"abc", Bytes({3, 0, 0, 0, 'a', 'b', 'c'}), Bytes({3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0})},
        {AnsiString("a\0b", 3), WideString(u"\u20AC\0", 2), Bytes({3, 0, 0, 0, 'a', 0, 'b'}),
         Bytes({2, 0, 0, 0, 0xAC, 0x20, 0, 0})},
    };
    for (const auto& c : cases) {
        TMemoryStream m;
        ASSERT_TRUE(WriteStringToStream(&m, c.narrow));
        EXPECT_EQ(Contents(m), c.narrowBytes);
        m.SetPosition(0);
        // The old text shows that reading replaces the string, even when the record is empty.
        AnsiString back = "old";
        ASSERT_TRUE(ReadStringFromStream(&m, back));
        EXPECT_EQ(back, c.narrow);
        // The reader stops exactly at the end of the record, so records can follow one another.
        EXPECT_EQ(m.GetPosition(), m.GetSize());

        TMemoryStream w;
        ASSERT_TRUE(WriteWideStringToStream(&w, c.wide));
        EXPECT_EQ(Contents(w), c.wideBytes);
        TMemoryStream f;
        ASSERT_TRUE(WriteFStringToStream(&f, c.wide));
        EXPECT_EQ(Contents(f), c.wideBytes);
        w.SetPosition(0);
        WideString wback = u"old";
        ASSERT_TRUE(ReadWideStringFromStream(&w, wback));
        EXPECT_EQ(wback, c.wide);
    }
}

// Position 4 means that the count was read and then refused before any text was taken. The narrow
// and wide readers leave the string as it was; the third reader clears it.
TEST(ClStreamStrings, DamagedRecordsAreRefused) {
    const struct {
        std::string bytes;
        int64_t positionAfter; // -1: not checked
    } cases[] = {
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), 4},      // negative count
        {Bytes({5, 0, 0, 0, 'a', 'b'}), 4},             // more than the bytes left
        {Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}), 4}, // a huge count: nothing is allocated for it
        {Bytes({1, 0, 0}), -1},                         // a short header
        {std::string(), -1},
    };
    for (const auto& c : cases) {
        TMemoryStream m;
        Load(m, c.bytes);
        AnsiString s = "keep";
        EXPECT_FALSE(ReadStringFromStream(&m, s));
        EXPECT_EQ(s, "keep");
        if (c.positionAfter >= 0) {
            EXPECT_EQ(m.GetPosition(), c.positionAfter);
        }

        // The reader before has moved the position, so the same bytes are loaded afresh.
        Load(m, c.bytes);
        WideString w = u"keep";
        EXPECT_FALSE(ReadWideStringFromStream(&m, w));
        EXPECT_EQ(w, u"keep");

        Load(m, c.bytes);
        WideString f = u"keep";
        EXPECT_FALSE(ReadFStringFromStream(&m, f));
        EXPECT_EQ(f, u""); // emptied on failure
    }
    // A wide count whose units exceed the bytes left (3 units, 5 bytes).
    TMemoryStream m;
    // Three units need 6 bytes. Comparing the count 3 directly with the 5 bytes left would wrongly
    // let this record through.
    Load(m, Bytes({3, 0, 0, 0, 'a', 0, 'b', 0, 'c'}));
    WideString w = u"keep";
    EXPECT_FALSE(ReadWideStringFromStream(&m, w));
    EXPECT_EQ(w, u"keep");
}

TEST(ClStreamStrings, StreamsOfUnknownSizeAreReadPieceByPiece) {
    TPipeStream ok(Bytes({5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
    AnsiString s;
    EXPECT_TRUE(ReadStringFromStream(&ok, s));
    EXPECT_EQ(s, "hello");
    // The count cannot be compared with a size here, so the failure shows only when the data runs
    // out after 2 bytes. The string still keeps its earlier text.
    TPipeStream huge(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y'}));
    EXPECT_FALSE(ReadStringFromStream(&huge, s));
    EXPECT_EQ(s, "hello");
    // This count is 1073741823 units, or 2147483646 bytes, which still fits a signed 32-bit
    // number. The record fails because just one unit follows.
    TPipeStream hugeWide(Bytes({0xFF, 0xFF, 0xFF, 0x3F, 'x', 0}));
    WideString w = u"w";
    EXPECT_FALSE(ReadWideStringFromStream(&hugeWide, w));
    EXPECT_EQ(w, u"w");
}

TEST(ClStreamStrings, FailedWriteIsReported) {
    TPipeStream sink("");
    EXPECT_FALSE(WriteStringToStream(&sink, "abc"));
    EXPECT_FALSE(WriteWideStringToStream(&sink, u"abc"));
}

// The line end is added unless the text already ends in a complete CR LF. A lone "\n" or a final
// "\r" does not count, so "a\r" becomes "a\r\r\n".
TEST(ClTextLines, WriteTextToStream) {
    const struct {
        AnsiString text;
        std::string bytes;
    } cases[] = {
        {"abc", "abc\r\n"}, {"abc\r\n", "abc\r\n"}, {"", "\r\n"}, {"\n", "\n\r\n"}, {"a\r", "a\r\r\n"}};
    for (const auto& c : cases) {
        TMemoryStream m;
        WriteTextToStream(&m, c.text);
        EXPECT_EQ(Contents(m), c.bytes);
    }
}

// A stream that takes nothing, as a full disk: the line is not reported as written.
TEST(ClTextLines, WriteTextToStreamRaisesWhenTheStreamTakesLess) {
    TPipeStream sink("");
    EXPECT_THROW(WriteTextToStream(&sink, "abc"), EWriteError);
}

TEST(ClTextLines, ReadTextFromStream) {
    TMemoryStream m;
    Load(m, "one\r\ntwo");
    AnsiString s;
    // True means that a line end was found. The last piece, "two", has none, so its text is
    // delivered with false.
    EXPECT_TRUE(ReadTextFromStream(&m, s));
    EXPECT_EQ(s, "one");
    EXPECT_EQ(m.GetPosition(), 5);
    EXPECT_FALSE(ReadTextFromStream(&m, s));
    EXPECT_EQ(s, "two");

    // The CR ends the first block of 256 bytes and the LF starts the second.
    for (size_t len : {254u, 255u, 256u, 511u, 600u}) {
        // With 255 characters the CR is byte 256 and the LF falls into the next block; 511 does
        // the same one block later. The other lengths put the pair inside one block.
        std::string line(len, 'x');
        Load(m, line + "\r\nnext\r\n");
        EXPECT_TRUE(ReadTextFromStream(&m, s));
        EXPECT_EQ(s, line);
        // Reading by blocks runs past the line, so the position must be set back to just after the
        // LF. Otherwise the next call would miss "next".
        EXPECT_EQ(m.GetPosition(), static_cast<int64_t>(len + 2));
        EXPECT_TRUE(ReadTextFromStream(&m, s));
        EXPECT_EQ(s, "next");
    }
    // A CR or LF on its own is ordinary text and stays in the string.
    Load(m, "lone\rcr\nlf");
    EXPECT_FALSE(ReadTextFromStream(&m, s));
    EXPECT_EQ(s, "lone\rcr\nlf");
    Load(m, "");
    EXPECT_FALSE(ReadTextFromStream(&m, s));
    EXPECT_EQ(s, "");
}

} // namespace
} // namespace cltools_streams_test
