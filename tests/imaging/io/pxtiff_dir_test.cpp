// The TIFF tag directory: values read back in both byte orders, the IFD chain with its page count and
// its cycles, and files whose offsets and counts point past their end.
#include "pxtiff_dir_fixtures.h"

#include "imaging/io/pxtiff_exif.h"

#include <cmath>
#include <functional>

namespace pxtiff_dir_test {

using namespace Pxtiff;
using namespace Tiffdir;

namespace {

constexpr uint16_t TagWidth = 256;
constexpr uint16_t TagDocumentName = 269;
constexpr uint16_t TagImageDescription = 270;
constexpr uint16_t TagStripOffsets = 273;
constexpr uint16_t TagXResolution = 282;
constexpr uint16_t TagYResolution = 283;
constexpr uint16_t TagPageName = 285;
constexpr uint16_t TagPageNumber = 297;
constexpr uint16_t TagBitsPerSample = 258;
constexpr uint16_t TagOrientation = 274;
constexpr uint16_t TagExifVersion = 36864;
constexpr uint16_t TagDotRange = 336;

// One page with a value of each shape the accessors tell apart.
std::vector<TTestTag> RichPage(bool Intel) {
    return {
        Longs(Intel, TagWidth, {70000}),
        Shorts(Intel, TagBitsPerSample, {8, 8, 8}),
        Ascii(TagDocumentName, "abc"),                      // 4 bytes with its NUL: in the entry
        Ascii(TagImageDescription, "Kelvor weather chart"), // at an offset
        Shorts(Intel, TagOrientation, {6}),
        Longs(Intel, TagStripOffsets, {8, 1000, 0x80000001u}),
        Rationals(Intel, TagXResolution, {{1, 0}}),
        Rationals(Intel, TagYResolution, {{-3, 2}, {300, 1}}),
        Ascii(TagPageName, ""),
        Shorts(Intel, TagPageNumber, {3, 7}),
        {TagDotRange, TIFF_BYTE, 2, {0, 255}},
        Longs(Intel, TagIPTC, {0x1C020000u, 0x04746573u}), // IPTC stored as LONGs: 8 bytes
        Undefined(TagExifVersion, "0230"),
    };
}

// A stream over the bytes that stays alive with the environment loaded from it.
struct TLoaded {
    TMemoryStream Stream;
    TTIFFEnv Env;
    int32_t Pages = -1;
    bool Ok = false;
    TLoaded(const std::vector<uint8_t>& Bytes, int32_t Index = 0) {
        LoadStream(Stream, Bytes);
        Ok = TIFFLoadTags(&Stream, Pages, Index, Env);
    }
};

class PxTiffDirOrders : public ::testing::TestWithParam<bool> {};

TEST_P(PxTiffDirOrders, ReadsEveryValueShapeInTheFilesOwnOrder) {
    const bool intel = GetParam();
    TLoaded f(TTestTiff(intel, {RichPage(intel)}, /*Magic*/ 0x1234).Bytes); // any second word is accepted
    ASSERT_TRUE(f.Ok);
    EXPECT_EQ(f.Pages, 1);
    EXPECT_EQ(f.Env.IntelOrder, intel);
    EXPECT_EQ(f.Env.EntryCount, RichPage(intel).size());
    const TTIFFEnv& e = f.Env;

    EXPECT_EQ(TIFFReadSingleValDef(e, TagWidth, -1), 70000);
    EXPECT_EQ(TIFFReadSingleValDef(e, TagOrientation, -1), 6);
    EXPECT_EQ(TIFFReadSingleValDef(e, TagPageNumber, -1), 3);
    EXPECT_EQ(TIFFReadSingleValDef(e, TagDotRange, -1), 0);
    EXPECT_EQ(TIFFReadSingleValDef(e, 999, -5), -5);

    // Two SHORTs in the entry read in file order; three SHORTs at an offset.
    EXPECT_EQ(TIFFReadIndexValN(e, TagPageNumber, 0), 3);
    EXPECT_EQ(TIFFReadIndexValN(e, TagPageNumber, 1), 7);
    EXPECT_EQ(TIFFReadIndexValN(e, TagPageNumber, 2), 0);
    EXPECT_EQ(TIFFReadIndexValN(e, TagBitsPerSample, 2), 8);
    EXPECT_EQ(TIFFReadIndexValN(e, TagWidth, 0), 70000); // a LONG of count 1 lies in the entry
    EXPECT_EQ(TIFFReadIndexValN(e, TagStripOffsets, 1), 1000);
    EXPECT_EQ(uint32_t(TIFFReadIndexValN(e, TagStripOffsets, 2)), 0x80000001u);
    EXPECT_EQ(TIFFReadIndexValN(e, TagStripOffsets, 3), 0);
    EXPECT_EQ(TIFFReadIndexValN(e, TagDotRange, 1), 255);
    EXPECT_EQ(TIFFReadIndexValN(e, TagXResolution, 0), 0); // not an integer type

    std::vector<int32_t> values;
    EXPECT_EQ(TIFFReadArrayIntegers(e, values, TagStripOffsets), 3);
    EXPECT_EQ(values, (std::vector<int32_t>{8, 1000, int32_t(0x80000001u)}));
    EXPECT_EQ(TIFFReadArrayIntegers(e, values, TagPageNumber), 2);
    EXPECT_EQ(values, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(TIFFReadArrayIntegers(e, values, 999), 0);
    EXPECT_TRUE(values.empty());

    EXPECT_DOUBLE_EQ(TIFFReadSingleRational(e, TagXResolution), 1.0); // 1 / 0 counts as 1 / 1
    EXPECT_DOUBLE_EQ(TIFFReadSingleRational(e, TagYResolution), -1.5);
    EXPECT_DOUBLE_EQ(TIFFReadRationalIndex(e, TagYResolution, 1), 300.0);
    EXPECT_DOUBLE_EQ(TIFFReadRationalIndex(e, TagYResolution, 2), 0.0);
    EXPECT_DOUBLE_EQ(TIFFReadSingleRational(e, 999), 0.0);

    // A 3-letter text lies in its entry (TIFF 6.0); it reads without its NUL.
    EXPECT_EQ(TIFFReadString(e, TagDocumentName), "abc");
    EXPECT_EQ(TIFFReadString(e, TagImageDescription), "Kelvor weather chart");
    EXPECT_EQ(TIFFReadString(e, TagPageName), "");
    EXPECT_EQ(TIFFReadString(e, 999), "");
    EXPECT_EQ(TIFFGetDataLength(e, TagDocumentName), 4u);
    EXPECT_EQ(TIFFGetDataLength(e, 999), 0u);

    // A 4-character version in the entry reads in the file's character order.
    EXPECT_EQ(TIFFReadMiniString(e, TagExifVersion), "0230");
    EXPECT_EQ(TIFFReadMiniString(e, TagImageDescription), "");

    // The IPTC block stored as LONGs is count x 4 bytes, in the file's byte order.
    int32_t length = -1;
    const std::vector<uint8_t> iptc = TIFFReadRawData(e, TagIPTC, length);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(iptc, RichPage(intel)[11].Data);
    EXPECT_TRUE(TIFFReadRawData(e, 999, length).empty());
    EXPECT_EQ(length, 0);

    EXPECT_EQ(TIFFFindTAG(TagOrientation, e), 4);
    EXPECT_EQ(TIFFFindTAG(999, e), -1);
    TIFFFreeTags(f.Env);
    EXPECT_EQ(f.Env.EntryCount, 0);
    EXPECT_EQ(TIFFFindTAG(TagOrientation, f.Env), -1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, PxTiffDirOrders, ::testing::Values(true, false),
                         [](const auto& I) { return I.param ? "II" : "MM"; });

// ---------------------------------------------------------------------------------------------------
// The IFD chain

std::vector<std::vector<TTestTag>> Pages(int N) {
    std::vector<std::vector<TTestTag>> r;
    for (int i = 0; i < N; ++i)
        r.push_back({Shorts(true, TagPageNumber, {uint16_t(i), uint16_t(N)})});
    return r;
}

TEST(PxTiffDir, CountsEveryPageWhateverPageIsAskedFor) {
    const TTestTiff file(true, Pages(3));
    for (int32_t index : {0, 1, 2, 3, 10, -1}) {
        TLoaded f(file.Bytes, index);
        EXPECT_EQ(f.Ok, index >= 0 && index < 3) << index;
        EXPECT_EQ(f.Pages, 3) << index;
        if (f.Ok) {
            EXPECT_EQ(TIFFReadIndexValN(f.Env, TagPageNumber, 0), index);
        }
    }
}

TEST(PxTiffDir, ChainsThatLoopOrBreakEnd) {
    struct TCase {
        const char* What;
        int Built; // pages in the file before the damage
        int32_t Pages;
        bool Clean; // whether the chain ends as a chain should
        std::function<void(TTestTiff&)> Damage;
    };
    const std::vector<TCase> cases = {
        {"an IFD naming itself", 2, 2, true,
         [](TTestTiff& F) { F.Patch32(F.NextField(1), F.IfdOffsets[1]); }},
        {"two IFDs naming each other", 2, 2, false,
         [](TTestTiff& F) { F.Patch32(F.NextField(1), F.IfdOffsets[0]); }},
        {"a cycle back to the second of three", 3, 3, false,
         [](TTestTiff& F) { F.Patch32(F.NextField(2), F.IfdOffsets[1]); }},
        {"a next offset past the end", 2, 2, false,
         [](TTestTiff& F) { F.Patch32(F.NextField(1), 0x7FFFFFF0u); }},
        {"a next offset inside the header", 2, 2, false, [](TTestTiff& F) { F.Patch32(F.NextField(1), 3); }},
        {"entries that reach the end", 2, 1, false, [](TTestTiff& F) { F.Bytes.resize(F.NextField(1)); }},
        {"a first offset of 0", 3, 0, true, [](TTestTiff& F) { F.Patch32(4, 0); }},
        {"a first offset past the end", 3, 0, false, [](TTestTiff& F) { F.Patch32(4, 0xFFFFFFFFu); }},
        {"no damage", 3, 3, true, [](TTestTiff&) {}},
    };
    for (const TCase& c : cases) {
        TTestTiff file(true, Pages(c.Built));
        c.Damage(file);
        TLoaded f(file.Bytes, 0);
        EXPECT_EQ(f.Pages, c.Pages) << c.What;
        EXPECT_EQ(f.Ok, c.Pages > 0) << c.What;
        TLoaded last(file.Bytes, c.Pages); // one past the pages counted is never found
        EXPECT_FALSE(last.Ok) << c.What;
        EXPECT_EQ(last.Pages, c.Pages) << c.What;
        // The offsets the page edits copy from: one per page counted, each loading that page.
        std::vector<uint32_t> offsets;
        const uint8_t* h = file.Bytes.data();
        const uint32_t first = uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24);
        EXPECT_EQ(TIFFChainOffsets(f.Env, first, offsets), c.Clean) << c.What;
        ASSERT_EQ(offsets.size(), size_t(c.Pages)) << c.What;
        for (size_t k = 0; k < offsets.size(); ++k) {
            EXPECT_EQ(offsets[k], file.IfdOffsets[k]) << c.What;
            TTIFFEnv page = f.Env;
            ASSERT_TRUE(TIFFLoadIFD(page, offsets[k])) << c.What;
            EXPECT_EQ(TIFFReadIndexValN(page, TagPageNumber, 0), int32_t(k)) << c.What;
        }
    }
}

// Chains of many directories whose last one leads back into the chain: each directory is counted once,
// up to the first that comes round again, however long the cycle and however close the directories lie
// (directories of no entries take 6 bytes each, as many as the file's bytes can hold).
TEST(PxTiffDir, LongCyclesEndBeforeTheFirstDirectoryThatComesRoundAgain) {
    struct TCase {
        uint32_t Pages;
        uint32_t Back; // the page the last one leads to
        uint32_t Entries;
    };
    for (const TCase& c : {TCase{1000, 0, 0}, TCase{1000, 500, 0}, TCase{1000, 998, 0}, TCase{1000, 999, 0},
                           TCase{1000, 333, 1}, TCase{4097, 1, 1}, TCase{3, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.Pages) + " pages back to " + std::to_string(c.Back) + ", " +
                     std::to_string(c.Entries) + " entries");
        const uint32_t size = 6 + 12 * c.Entries;
        std::vector<uint8_t> f{'I', 'I', 42, 0, 8, 0, 0, 0};
        std::vector<uint32_t> offsets;
        for (uint32_t k = 0; k < c.Pages; ++k) {
            offsets.push_back(uint32_t(f.size()));
            const uint32_t next = k + 1 < c.Pages ? 8 + (k + 1) * size : 8 + c.Back * size;
            std::vector<uint8_t> ifd(size, 0);
            ifd[0] = uint8_t(c.Entries);
            for (uint32_t e = 0; e < c.Entries; ++e)
                ifd[2 + 12 * e] = 1; // tag 1, no type: skipped by every reader
            for (int b = 0; b < 4; ++b)
                ifd[size - 4 + size_t(b)] = uint8_t(next >> (8 * b));
            f.insert(f.end(), ifd.begin(), ifd.end());
        }
        TMemoryStream s;
        LoadStream(s, f);
        TTIFFEnv env;
        uint32_t first = 0;
        ASSERT_TRUE(TIFFReadHeader(&s, env, first));
        std::vector<uint32_t> walked;
        EXPECT_EQ(TIFFChainOffsets(env, first, walked),
                  c.Back == c.Pages - 1); // a directory naming itself ends a chain
        EXPECT_EQ(walked, offsets);
        TLoaded counted(f, int32_t(c.Pages) - 1);
        EXPECT_EQ(counted.Pages, int32_t(c.Pages));
        EXPECT_TRUE(counted.Ok);
    }
}

TEST(PxTiffDir, RefusesHeadersWithoutAByteOrder) {
    for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
             {}, {'I', 'I', 42}, {'I', 'M', 42, 0, 8, 0, 0, 0}, {'m', 'm', 0, 42, 0, 0, 0, 8}}) {
        TLoaded f(bytes);
        EXPECT_FALSE(f.Ok);
        EXPECT_EQ(f.Pages, 0);
    }
}

// Offsets are relative to the header: a TIFF that starts inside a longer stream reads the same.
TEST(PxTiffDir, OffsetsCountFromTheHeader) {
    const TTestTiff file(false, {RichPage(false)});
    std::vector<uint8_t> bytes(12, 0xEE);
    bytes.insert(bytes.end(), file.Bytes.begin(), file.Bytes.end());
    TMemoryStream s;
    LoadStream(s, bytes);
    s.SetPosition(12);
    TTIFFEnv env;
    int32_t pages = 0;
    ASSERT_TRUE(TIFFLoadTags(&s, pages, 0, env));
    EXPECT_EQ(env.BaseOffset, 12);
    EXPECT_EQ(TIFFReadString(env, TagImageDescription), "Kelvor weather chart");
    EXPECT_DOUBLE_EQ(TIFFReadRationalIndex(env, TagYResolution, 1), 300.0);
}

// Values that claim more bytes than the file holds read as absent, and nothing is allocated for them.
TEST(PxTiffDir, ValuesPastTheEndReadAsAbsent) {
    const bool intel = true;
    TTestTag huge = Longs(intel, TagStripOffsets, {1, 2, 3});
    const TTestTiff base(intel, {{huge, Ascii(TagImageDescription, "Kelvor weather chart"),
                                  Rationals(intel, TagXResolution, {{72, 1}})}});
    struct TCase {
        const char* What;
        uint32_t Field; // offset in the first IFD's entry (0 count, 4 value)
        int Entry;
        uint32_t Value;
    };
    const std::vector<TCase> cases = {
        {"a count of 2^30 LONGs", 4, 0, 1u << 30},
        {"a count just past the end", 4, 0, 1000},
        {"an array offset past the end", 8, 0, 0xFFFFFFF0u},
        {"a text offset past the end", 8, 1, 0x7FFFFFFFu},
        {"a text count of 2^32 - 1", 4, 1, 0xFFFFFFFFu},
        {"a rational offset past the end", 8, 2, 0x10000},
    };
    for (const TCase& c : cases) {
        TTestTiff file = base;
        file.Patch32(file.IfdOffsets[0] + 2 + 12 * uint32_t(c.Entry) + c.Field, c.Value);
        TLoaded f(file.Bytes);
        ASSERT_TRUE(f.Ok) << c.What;
        std::vector<int32_t> values{42};
        int32_t length = -1;
        if (c.Entry == 0) {
            EXPECT_EQ(TIFFReadArrayIntegers(f.Env, values, TagStripOffsets), 0) << c.What;
            EXPECT_TRUE(values.empty()) << c.What;
            EXPECT_TRUE(TIFFReadRawData(f.Env, TagStripOffsets, length).empty()) << c.What;
            EXPECT_EQ(length, 0) << c.What;
            EXPECT_EQ(TIFFReadIndexValN(f.Env, TagStripOffsets, 999), 0) << c.What;
        } else if (c.Entry == 1) {
            EXPECT_EQ(TIFFReadString(f.Env, TagImageDescription), "") << c.What;
        } else {
            EXPECT_DOUBLE_EQ(TIFFReadSingleRational(f.Env, TagXResolution), 0.0) << c.What;
        }
    }
}

TEST(PxTiffDir, TypeSizes) {
    const std::vector<std::pair<uint16_t, int32_t>> sizes = {{0, 0},  {1, 1},  {2, 1},  {3, 2}, {4, 4},
                                                             {5, 8},  {6, 1},  {7, 1},  {8, 2}, {9, 4},
                                                             {10, 8}, {11, 4}, {12, 8}, {13, 0}};
    for (auto [type, size] : sizes)
        EXPECT_EQ(TIFFTypeSize(type), size) << type;
}

// ---------------------------------------------------------------------------------------------------
// The tag reader object

TEST(PxTiffDir, TagReaderReadsAPageOfAFileOrAStream) {
    const bool intel = false;
    TTestTiff file(intel, {Pages(1)[0], RichPage(intel)});
    TScratchFolder dir;
    WriteAll(dir.File("two.tif"), file.Bytes);
    TMemoryStream s;
    LoadStream(s, file.Bytes);
    TPxTifTagsReader fromFile(dir.File("two.tif"), 1);
    TPxTifTagsReader fromStream(&s, 1);
    for (TPxTifTagsReader* r : {&fromFile, &fromStream}) {
        EXPECT_TRUE(r->GetLoaded());
        EXPECT_EQ(r->GetPageCount(), 2);
        EXPECT_TRUE(r->TagExists(TagPageNumber));
        EXPECT_FALSE(r->TagExists(999));
        EXPECT_EQ(r->TagLength(TagStripOffsets), 3);
        EXPECT_EQ(r->GetInteger(TagWidth), 70000);
        EXPECT_EQ(r->GetIntegerIndexed(TagPageNumber, 1), 7);
        EXPECT_DOUBLE_EQ(r->GetRational(TagYResolution), -1.5);
        EXPECT_DOUBLE_EQ(r->GetRationalIndexed(TagYResolution, 1), 300.0);
        std::vector<int32_t> values;
        EXPECT_EQ(r->GetIntegerArray(TagBitsPerSample, values), 3);
        EXPECT_EQ(values, (std::vector<int32_t>{8, 8, 8}));
        EXPECT_EQ(r->GetRawData(TagIPTC).size(), 8u);
        EXPECT_EQ(r->GetString(TagDocumentName), "abc");
        EXPECT_EQ(r->GetMiniString(TagExifVersion), "0230");
    }
    s.SetPosition(0);
    TPxTifTagsReader missing(&s, 2);
    EXPECT_FALSE(missing.GetLoaded());
    EXPECT_EQ(missing.GetPageCount(), 2);
    EXPECT_FALSE(missing.TagExists(TagPageNumber));
    EXPECT_EQ(missing.GetInteger(TagPageNumber), 0);
    EXPECT_THROW(TPxTifTagsReader(dir.File("none.tif"), 0), EFOpenError);
}

} // namespace
} // namespace pxtiff_dir_test
