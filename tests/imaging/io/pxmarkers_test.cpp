// JPEG marker lists and IPTC lists: editing, their stream records and the IPTC-IIM block.
#include "pxio_fixtures.h"

#include "imaging/io/pxmarkers.h"

namespace pxmarkers_test {

namespace {

// Takes int values so that numbers, character literals and values above 127 can be mixed in one
// list without narrowing errors; each is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> L) {
    std::vector<uint8_t> r;
    for (int v : L)
        r.push_back(uint8_t(v));
    return r;
}

void Append(std::vector<uint8_t>& B, const void* P, size_t N) {
    auto* p = static_cast<const uint8_t*>(P);
    B.insert(B.end(), p, p + N);
}

// Writes the four bytes in the machine's own byte order.
void AppendI32(std::vector<uint8_t>& B, int32_t V) {
    Append(B, &V, 4);
}

TEST(PxMarkerList, StreamRecordOfThreeMarkersRoundTrips) {
    TPxMarkerList l;
    // The first payload is six bytes, "JFIF", a zero and 'x'. The embedded zero is why lengths are
    // passed explicitly: a string length would stop at 4.
    const char* payloads[] = {"JFIF\0x", "", "a comment"};
    l.AddMarker(224, payloads[0], 6);
    l.AddMarker(225, nullptr, 0);
    l.AddMarker(254, payloads[2], 9);
    TMemoryStream s;
    l.SaveToStream(&s);
    // One leading byte, a 4-byte count, then five bytes per marker (code and 4-byte length) plus
    // its payload: 1 + 4 + 15 + 15 = 35.
    EXPECT_EQ(s.GetSize(), 1 + 4 + 3 * 5 + 6 + 0 + 9);

    TPxMarkerList back;
    // An entry already in the list must be gone after the load, which replaces the contents and
    // does not append; IndexOf(237) checks this at the end.
    back.AddMarker(237, "old", 3);
    s.SetPosition(0);
    back.LoadFromStream(&s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    ASSERT_EQ(back.GetCount(), 3);
    uint8_t codes[] = {224, 225, 254};
    int32_t lens[] = {6, 0, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetMarkerType(i), codes[i]);
        ASSERT_EQ(back.GetMarkerLength(i), lens[i]);
        // An empty payload has nothing to compare, and memcmp requires valid pointers even for a
        // length of 0.
        if (lens[i] > 0) {
            EXPECT_EQ(std::memcmp(back.GetMarkerData(i), payloads[i], size_t(lens[i])), 0);
        }
    }
    EXPECT_EQ(back.IndexOf(254), 2);
    EXPECT_EQ(back.IndexOf(237), -1);
}

TEST(PxMarkerList, EditingOperations) {
    TPxMarkerList l;
    l.AddMarker(224, "a", 1);
    l.AddMarker(225, "bb", 2);
    // InsertMarker takes the data before the code, unlike AddMarker and SetMarker. The list is now
    // 224 "a", 237 "ccc", 225 "bb", so the old second marker moves to index 2.
    l.InsertMarker(1, "ccc", 237, 3);
    EXPECT_EQ(l.GetMarkerType(1), 237);
    l.SetMarker(0, 226, "dddd", 4);
    EXPECT_EQ(l.GetMarkerType(0), 226);
    EXPECT_EQ(l.GetMarkerLength(0), 4);
    // Index 2 holds "bb". Its stream must be handed out positioned at the start, ready to read.
    TMemoryStream* st = l.GetMarkerStream(2);
    EXPECT_EQ(st->GetPosition(), 0);
    EXPECT_EQ(st->GetSize(), 2);
    l.DeleteMarker(1);
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_THROW(l.GetMarkerType(2), EListError);
    EXPECT_THROW(l.DeleteMarker(-1), EListError);

    TPxMarkerList copy;
    copy.Assign(&l);
    // Assigning null leaves the earlier copy as it is; the two markers must still be there.
    copy.Assign(nullptr);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(std::memcmp(copy.GetMarkerData(0), "dddd", 4), 0);
    l.Clear();
    EXPECT_EQ(copy.GetCount(), 2) << "the copy owns its payloads";
}

// Damaged marker records: every one raises EReadError and leaves the list and the stream position as
// they were.
TEST(PxMarkerList, DamagedRecordsAreRefusedWithoutChange) {
    std::vector<uint8_t> good;
    {
        // The record is 21 bytes: the leading byte at 0, the count at 1 to 4, the first code at 5
        // and its length at 6 to 9, the payload at 10 to 13, then the second marker from 14. The
        // damaged cases below overwrite these offsets.
        TPxMarkerList l;
        l.AddMarker(224, "abcd", 4);
        l.AddMarker(254, "xy", 2);
        TMemoryStream s;
        l.SaveToStream(&s);
        good = StreamBytes(s);
    }
    std::vector<std::vector<uint8_t>> cases;
    // Lengths 0 to 20; the full 21 bytes are left out because they would load.
    for (size_t n = 0; n < good.size(); ++n)
        cases.emplace_back(good.begin(), good.begin() + long(n)); // every truncation
    auto bad = good;
    // Little-endian 0x7FFFFFFF, the largest positive 32-bit count.
    bad[1] = 0xFF, bad[2] = 0xFF, bad[3] = 0xFF, bad[4] = 0x7F; // a huge count
    cases.push_back(bad);
    bad = good;
    bad[6] = 0xFF, bad[7] = 0xFF, bad[8] = 0xFF, bad[9] = 0xFF; // length -1
    cases.push_back(bad);
    bad = good;
    bad[6] = 0x00, bad[7] = 0x00, bad[8] = 0x01, bad[9] = 0x00; // 65536 bytes: more than a marker holds
    cases.push_back(bad);

    for (size_t i = 0; i < cases.size(); ++i) {
        TPxMarkerList l;
        l.AddMarker(237, "keep", 4);
        TMemoryStream s;
        // Two foreign bytes put the record at offset 2, so a failed load that rewinds to 0 instead
        // of to where it began is noticed.
        s.WriteBuffer("\x01\x02", 2);
        if (!cases[i].empty()) s.WriteBuffer(cases[i].data(), int64_t(cases[i].size()));
        s.SetPosition(2);
        EXPECT_THROW(l.LoadFromStream(&s), EReadError) << "case " << i;
        ASSERT_EQ(l.GetCount(), 1) << "case " << i;
        EXPECT_EQ(l.GetMarkerType(0), 237);
        EXPECT_EQ(s.GetPosition(), 2) << "case " << i;
    }
}

TEST(PxIPTCInfoList, EditingAndTheEditedFlag) {
    TPxIPTCInfoList l;
    EXPECT_FALSE(l.GetEdited());
    l.AddStringItem(2, 5, "Title");
    l.AddStringItem(2, 120, "Caption");
    EXPECT_TRUE(l.GetEdited());
    // Inserting at 0 moves the others up: Keyword, Title, Caption. That is why Caption is found at
    // index 2 below.
    l.InsertStringItem(0, 2, 25, "Keyword");
    EXPECT_EQ(l.GetRecordNumber(0), 2);
    EXPECT_EQ(l.GetDataSet(0), 25);
    EXPECT_EQ(l.GetStrings(0), "Keyword");
    EXPECT_EQ(l.GetStrings(1), "Title");
    // GetStrings answers an index out of range with an empty string, while GetRecordNumber throws
    // for the same index.
    EXPECT_EQ(l.GetStrings(3), "");
    EXPECT_EQ(l.GetStrings(-1), "");
    EXPECT_EQ(l.IndexOf(2, 120), 2);
    EXPECT_EQ(l.IndexOf(1, 120), -1);
    EXPECT_THROW(l.GetRecordNumber(3), EListError);

    std::vector<uint8_t> block;
    l.SaveToStandardBuffer(block, true);
    // Loading a block resets the flag. The test repeats this load before later steps so that a
    // flag seen true can only come from the step under test.
    l.LoadFromStandardBuffer(block.data(), int32_t(block.size()));
    EXPECT_FALSE(l.GetEdited());
    l.SetStrings(0, "Other");
    EXPECT_TRUE(l.GetEdited());
    l.LoadFromStandardBuffer(block.data(), int32_t(block.size()));
    l.Clear();
    EXPECT_TRUE(l.GetEdited());
    TMemoryStream s;
    l.SaveToStream(&s);
    // The flag is false again after this load, so the true value expected at the end has to come
    // from loading the stream record.
    l.LoadFromStandardBuffer(block.data(), int32_t(block.size()));
    s.SetPosition(0);
    l.LoadFromStream(&s);
    EXPECT_TRUE(l.GetEdited());
}

TEST(PxIPTCInfoList, EmptyBlocks) {
    TPxIPTCInfoList l;
    std::vector<uint8_t> b;
    l.SaveToStandardBuffer(b, true);
    // 26 bytes: the 14-byte signature with its zero, "8BIM", the two-byte resource number 0x0404,
    // an empty name padded to two bytes, and a 4-byte big-endian size of 0.
    ASSERT_EQ(b.size(), 26u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 13), "Photoshop 3.0");
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 13, b.end()),
              Bytes({0, '8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 0}));
    l.SaveToStandardBuffer(b, false);
    // Dataset 2:00 with the two data bytes 0, 2 takes seven bytes; the last zero brings the block
    // to an even length.
    EXPECT_EQ(b, Bytes({28, 2, 0, 0, 2, 0, 2, 0}));
}

TEST(PxIPTCInfoList, LongDataSetUsesTheExtendedLength) {
    TPxIPTCInfoList l;
    // 40000 is above 32767, the most that the plain 15-bit length of a dataset can state, so the
    // writer has to use the extended form.
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31);
    l.AddBufferItem(2, 116, data.data(), int32_t(data.size()));
    std::vector<uint8_t> b;
    l.SaveToStandardBuffer(b, false);
    // The bare header, then 28, record, dataset and the extended length.
    ASSERT_GE(b.size(), 7u + 9u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 7, b.begin() + 10), Bytes({28, 2, 116}));
    // 128, 4 is a length with the top bit set, meaning that four length bytes follow; 156 * 256 +
    // 64 = 40000.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 10, b.begin() + 16), Bytes({128, 4, 0, 0, 156, 64}));
    EXPECT_EQ(b.size(), 7u + 9u + 40000u);

    TPxIPTCInfoList back;
    back.LoadFromStandardBuffer(b.data(), int32_t(b.size()));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetRecordNumber(0), 2);
    EXPECT_EQ(back.GetDataSet(0), 0) << "the bare form's record version";
    EXPECT_EQ(back.GetData(1), data);

    l.SaveToStandardBuffer(b, true);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 22, b.begin() + 26), Bytes({0, 0, 156, 73})) << "40000 + 9";
    // 26 + 40009 = 40035 is odd, so one byte is added.
    EXPECT_EQ(b.size(), 26u + 9u + 40000u + 1u) << "padded to an even length, the pad not counted";
    back.LoadFromStandardBuffer(b.data(), int32_t(b.size()));
    ASSERT_EQ(back.GetCount(), 1) << "the Photoshop form has no version item";
    EXPECT_EQ(back.GetData(0), data);
}

TEST(PxIPTCInfoList, PhotoshopAndBareFormsGiveTheSameItems) {
    TPxIPTCInfoList l;
    l.AddStringItem(2, 5, "Object");
    l.AddStringItem(2, 0, "\x00\x02"); // a version item of its own is not written
    l.AddStringItem(2, 80, "By-line");
    std::vector<uint8_t> ps, bare;
    l.SaveToStandardBuffer(ps, true);
    l.SaveToStandardBuffer(bare, false);
    TPxIPTCInfoList a, b;
    a.LoadFromStandardBuffer(ps.data(), int32_t(ps.size()));
    b.LoadFromStandardBuffer(bare.data(), int32_t(bare.size()));
    // Both forms drop the list's own version item, leaving two. The bare form then starts with a
    // generated one, hence three items and the shift by one in the loop.
    ASSERT_EQ(a.GetCount(), 2);
    ASSERT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetDataSet(0), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.GetDataSet(i), b.GetDataSet(i + 1));
        EXPECT_EQ(a.GetStrings(i), b.GetStrings(i + 1));
    }
}

// The size field of the Photoshop header can hold the IPTC tag byte 28; the datasets must still be
// found.
TEST(PxIPTCInfoList, PhotoshopSizeHoldingTheTagByte) {
    TPxIPTCInfoList l;
    // The size field ends at offset 25 with the value 28. A search for the tag that began inside
    // the header would take bytes 25 to 29 (28, 28, 2, 5, 0) as a dataset of length 5 * 256 =
    // 1280, run past the end and find no item.
    l.AddStringItem(2, 5, std::string(23, 'x')); // 23 + 5 = 28 bytes of datasets
    std::vector<uint8_t> b;
    l.SaveToStandardBuffer(b, true);
    ASSERT_EQ(b[25], 28);
    TPxIPTCInfoList back;
    back.LoadFromStandardBuffer(b.data(), int32_t(b.size()));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetStrings(0), std::string(23, 'x'));
}

TEST(PxIPTCInfoList, TruncatedBlocksKeepTheDataSetsBeforeTheCut) {
    struct Case {
        std::vector<uint8_t> Block;
        // Items expected after the load. In the first case the second dataset announces 5 bytes
        // and only one is left, so just the first counts. In the third the announced 0x7FFFFFFF
        // would overflow a 32-bit offset if simply added to it.
        int Count;
    } cases[] = {
        // Two datasets, the second cut inside its data.
        {Bytes({28, 2, 5, 0, 2, 'a', 'b', 28, 2, 6, 0, 5, 'c'}), 1},
        // An extended length whose four length bytes are cut.
        {Bytes({28, 2, 5, 0, 1, 'a', 28, 2, 6, 128, 4, 0, 0}), 1},
        // An extended length announcing more than the block holds.
        {Bytes({28, 2, 6, 128, 4, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3}), 0},
        // A zero-length dataset ending the block is not kept.
        {Bytes({28, 2, 5, 0, 1, 'a', 28, 2, 7, 0, 0}), 1},
        // Garbage before the first tag is skipped; something else than a tag ends the parse.
        {Bytes({1, 2, 3, 28, 2, 5, 0, 1, 'a', 99, 28, 2, 5, 0, 1, 'b'}), 1},
        {Bytes({}), 0},
        {Bytes({28, 2, 5, 0}), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TPxIPTCInfoList l;
        // Must vanish even when the block yields nothing; otherwise the counts would be one too
        // high.
        l.AddStringItem(9, 9, "old");
        l.LoadFromStandardBuffer(cases[i].Block.data(), int32_t(cases[i].Block.size()));
        EXPECT_EQ(l.GetCount(), cases[i].Count) << "case " << i;
    }
    TPxIPTCInfoList l;
    l.LoadFromStandardBuffer(nullptr, 10);
    EXPECT_EQ(l.GetCount(), 0);
}

TEST(PxIPTCInfoList, StreamRecordRoundTripAndDamage) {
    TPxIPTCInfoList l;
    l.AddStringItem(2, 5, "Title");
    l.AddBufferItem(2, 202, "\x00\x01\x02", 3);
    // An item without data survives the stream record, although a block ending in a zero-length
    // dataset loses it.
    l.AddStringItem(1, 90, "");
    TMemoryStream s;
    l.SaveToStream(&s);
    // Eight bytes of header with the count at offset 4, then twelve per item with the data length
    // in the last four, then the data: 8 + 36 + 8 = 52.
    EXPECT_EQ(s.GetSize(), 8 + 3 * 12 + 5 + 3);
    std::vector<uint8_t> good = StreamBytes(s);

    TPxIPTCInfoList back;
    s.SetPosition(0);
    back.LoadFromStream(&s);
    ASSERT_EQ(back.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetRecordNumber(i), l.GetRecordNumber(i));
        EXPECT_EQ(back.GetDataSet(i), l.GetDataSet(i));
        EXPECT_EQ(back.GetData(i), l.GetData(i));
    }

    std::vector<std::vector<uint8_t>> cases;
    for (size_t n = 0; n < good.size(); ++n)
        cases.emplace_back(good.begin(), good.begin() + long(n));
    std::vector<uint8_t> bad = good;
    AppendI32(bad, 0); // harmless trailing bytes are not read
    bad[4] = 0xFF, bad[5] = 0xFF, bad[6] = 0xFF, bad[7] = 0x7F;
    cases.push_back(bad);
    bad = good;
    // Little-endian 0xFFFFFFF0 is -16, in the length field of the first item.
    bad[16] = 0xF0, bad[17] = 0xFF, bad[18] = 0xFF, bad[19] = 0xFF; // a negative data length
    cases.push_back(bad);
    bad = good;
    // 0x10000000 is 268435456 bytes, far more than the record holds.
    bad[16] = 0x00, bad[17] = 0x00, bad[18] = 0x00, bad[19] = 0x10; // past the end
    cases.push_back(bad);
    for (size_t i = 0; i < cases.size(); ++i) {
        TPxIPTCInfoList t;
        t.AddStringItem(7, 7, "keep");
        // Adding the item set the flag. Clearing it lets the check below notice a failed load that
        // changes it.
        t.SetEdited(false);
        TMemoryStream in;
        if (!cases[i].empty()) in.WriteBuffer(cases[i].data(), int64_t(cases[i].size()));
        in.SetPosition(0);
        EXPECT_THROW(t.LoadFromStream(&in), EReadError) << "case " << i;
        ASSERT_EQ(t.GetCount(), 1);
        EXPECT_EQ(t.GetStrings(0), "keep");
        EXPECT_FALSE(t.GetEdited());
        EXPECT_EQ(in.GetPosition(), 0);
    }
}

// Saves From and loads it into To through one stream, which is then read to its end.
template <typename TList> void RoundTrip(const TList& From, TList& To) {
    TMemoryStream s;
    From.SaveToStream(&s);
    s.SetPosition(0);
    To.LoadFromStream(&s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

// What the lists write they read back: every marker code the list holds (0xDB, a quantisation table,
// included), and an IPTC item of 70 MB.
TEST(PxMarkerList, EveryCodeAndLargeItemsReadBack) {
    TPxMarkerList l;
    // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
    for (int code = 0; code < 256; ++code)
        l.AddMarker(uint8_t(code), "q", 1);
    TPxMarkerList back;
    RoundTrip(l, back);
    ASSERT_EQ(back.GetCount(), 256);
    EXPECT_EQ(back.GetMarkerType(0xDB), 0xDB);

    TPxIPTCInfoList iptc;
    // 73400320 bytes, which still fits the 32-bit length. One byte in every 4096 is set to its
    // block number modulo 256, enough to reveal misplaced data without filling the whole buffer.
    std::vector<uint8_t> big(70u << 20);
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = uint8_t(i >> 12);
    iptc.AddStringItem(2, 5, "before");
    iptc.AddBufferItem(2, 202, big.data(), int32_t(big.size()));
    // An item after the large one shows that reading goes on at the right place behind it.
    iptc.AddStringItem(2, 120, "after");
    TPxIPTCInfoList iptcBack;
    RoundTrip(iptc, iptcBack);
    ASSERT_EQ(iptcBack.GetCount(), 3);
    EXPECT_TRUE(iptcBack.GetData(1) == big);
    EXPECT_EQ(iptcBack.GetStrings(2), "after");
}

// A list record read from a stream takes only the bytes it needs, whatever follows it; a count that
// claims more than the stream holds is refused without reading on.
TEST(PxMarkerList, RecordsReadOnlyTheirOwnBytes) {
    TPxMarkerList l;
    // The temporary string is gone after this statement, so the list must have copied the 400
    // bytes for the save below to work.
    l.AddMarker(225, std::string(400, 'x').data(), 400);
    TMemoryStream s;
    l.SaveToStream(&s);
    TLongTailStream tail(StreamBytes(s), int64_t(300) << 20);
    TPxMarkerList back;
    back.LoadFromStream(&tail);
    EXPECT_EQ(back.GetCount(), 1);
    EXPECT_EQ(tail.GetPosition(), s.GetSize());
    // The record itself is 1 + 4 + 5 + 400 = 410 bytes; the limit leaves room for modest
    // read-ahead but not for reading the tail.
    EXPECT_LE(tail.BytesRead, 4096);

    // A leading byte and the count 0x7FFFFFFF. At five bytes or more per marker that needs over 10
    // GB, so the stream's size alone is enough to refuse it.
    std::vector<uint8_t> huge = Bytes({0, 0xFF, 0xFF, 0xFF, 0x7F});
    TLongTailStream damaged(huge, int64_t(300) << 20);
    EXPECT_THROW(back.LoadFromStream(&damaged), EReadError);
    // The marker loaded from the first stream is still there.
    EXPECT_EQ(back.GetCount(), 1);
    EXPECT_EQ(damaged.GetPosition(), 0);
    EXPECT_LE(damaged.BytesRead, 4096);
}

// The kept malformed list records: each must give a clean error and change nothing.
TEST(PxMarkers, MalformedRecordsGiveACleanError) {
    std::filesystem::path dir = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/pxmarkers";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        ++seen;
        TFileStream fs(e.path().string(), fmOpenRead);
        // The extension picks the list type: any file not ending in .markers is loaded as an IPTC
        // record, so whatever is put in this folder must fail to load as one of the two.
        if (e.path().extension() == ".markers") {
            TPxMarkerList l;
            l.AddMarker(254, "keep", 4);
            EXPECT_THROW(l.LoadFromStream(&fs), EReadError) << e.path().filename();
            EXPECT_EQ(l.GetCount(), 1) << e.path().filename();
        } else {
            TPxIPTCInfoList l;
            l.AddStringItem(2, 5, "keep");
            EXPECT_THROW(l.LoadFromStream(&fs), EReadError) << e.path().filename();
            EXPECT_EQ(l.GetCount(), 1) << e.path().filename();
        }
        EXPECT_EQ(fs.GetPosition(), 0) << e.path().filename();
    }
    // Without this, an empty folder would let the test pass with nothing checked.
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace pxmarkers_test
