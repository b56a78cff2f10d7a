// String and string-list records of the image library's stream formats, and the progress record.
#include "pxcore_fixtures.h"

#include "imaging/core/pxdefs.h"

namespace pxutils_streams_test {

using namespace Pxutils;

namespace {

std::vector<uint8_t> Bytes(TMemoryStream& S) {
    auto* p = static_cast<const uint8_t*>(S.GetMemory());
    return std::vector<uint8_t>(p, p + S.GetSize());
}

// Reading a list from S fails with EReadError and leaves the list as it was.
void ExpectListRefused(TStream& S) {
    TStringList back;
    back.Add("keep");
    EXPECT_THROW(LoadStringListFromStream(&S, &back), EReadError);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.Get(0), "keep");
}

TEST(PxStreamRecords, StringsAndListsRoundTrip) {
    TMemoryStream s;
    SaveStringToStream(&s, "");
    SaveStringToStream(&s, std::string("a\0b", 3));
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'}));
    TStringList l;
    l.Add("one");
    l.Add("");
    l.Add("three");
    SaveStringListToStream(&s, &l);
    s.SetPosition(0);
    AnsiString a = "x", b;
    LoadStringFromStream(&s, a);
    LoadStringFromStream(&s, b);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, std::string("a\0b", 3));
    TStringList back;
    back.Add("old");
    LoadStringListFromStream(&s, &back);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.Get(2), "three");
    EXPECT_EQ(s.GetPosition(), s.GetSize());

    TMemoryStream zero;
    int32_t n = 0;
    zero.WriteBuffer(&n, 4);
    zero.SetPosition(0);
    LoadStringListFromStream(&zero, &back);
    EXPECT_EQ(back.GetCount(), 0) << "a count of 0 empties the list";
}

TEST(PxStreamRecords, DamagedRecordsAreRefusedWithoutChange) {
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"a negative length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a length past the end", {9, 0, 0, 0, 'a', 'b'}},
        {"a short count", {1, 0}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        if (!c.Bytes.empty()) s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
        s.SetPosition(0);
        AnsiString str = "keep";
        EXPECT_THROW(LoadStringFromStream(&s, str), EReadError) << c.What;
        EXPECT_EQ(str, "keep") << c.What;
    }
    // A list whose third string is cut: the list stays as it was.
    TMemoryStream s;
    TStringList l;
    l.Add("a");
    l.Add("b");
    l.Add("c");
    SaveStringListToStream(&s, &l);
    s.SetSize(s.GetSize() - 1);
    s.SetPosition(0);
    ExpectListRefused(s);
    // A count that no stream of this size can hold is refused before anything is read.
    TMemoryStream huge;
    int32_t n = 0x7FFFFFFF;
    huge.WriteBuffer(&n, 4);
    huge.SetPosition(0);
    ExpectListRefused(huge);
}

// A stream that announces more bytes than it can deliver (a pipe or a file cut while being read).
class TShortStream : public TMemoryStream {
public:
    using TMemoryStream::Seek;
    int64_t GetSize() override { return TMemoryStream::GetSize() + 1000; }
};

TEST(PxStreamRecords, ShortReadsAreRefusedWithoutChange) {
    TShortStream s;
    const uint8_t record[] = {8, 0, 0, 0, 'a', 'b', 'c'};
    s.WriteBuffer(record, sizeof record);
    s.SetPosition(0);
    AnsiString str = "keep";
    EXPECT_THROW(LoadStringFromStream(&s, str), EReadError);
    EXPECT_EQ(str, "keep");

    TShortStream l;
    const uint8_t list[] = {2, 0, 0, 0, 1, 0, 0, 0, 'x', 5, 0, 0, 0, 'y'};
    l.WriteBuffer(list, sizeof list);
    l.SetPosition(0);
    ExpectListRefused(l);
}

TEST(PxStreamRecords, RecordsFromUntrustedBytes) {
    std::vector<uint8_t> b{2, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0};
    TByteReader r(b);
    std::vector<AnsiString> l = ReadStringListRecord(r);
    EXPECT_EQ(l, (std::vector<AnsiString>{"hi", ""}));
    EXPECT_TRUE(r.AtEnd());
    std::vector<uint8_t> bad{0xFF, 0xFF, 0xFF, 0x0F};
    TByteReader r2(bad);
    EXPECT_THROW(ReadStringListRecord(r2), EReadError);
}

TEST(PxProgressRec, StepsReportTruncatedPercentagesAndTheAbortFlag) {
    TProgressRec none;
    none.Step(); // nothing assigned: nothing happens
    EXPECT_FALSE(none.IsAborting());
    none.SetAborting();

    std::atomic<bool> abort{false};
    std::vector<int32_t> seen;
    TObject sender;
    TProgressRec p;
    p.OnProgress = [&](TObject* Sender, int32_t per) {
        EXPECT_EQ(Sender, &sender);
        seen.push_back(per);
    };
    p.Sender = &sender;
    p.Aborting = &abort;
    p.Begin(100.0 / 3);
    p.Step();
    p.Step();
    p.Step();
    EXPECT_EQ(seen, (std::vector<int32_t>{33, 66, 100}));
    EXPECT_FALSE(p.IsAborting());
    p.SetAborting();
    EXPECT_TRUE(abort.load());
}

} // namespace
} // namespace pxutils_streams_test
