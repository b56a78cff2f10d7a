// The thumbnail store: slot sizes and file growth, the ten mapped slots, first-fit reuse, lent bitmaps
// with write-back, copies in and out, and the temporary file's lifetime.
#include "imaging/core/pxdibstore.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace pxdibstore_test {

namespace {

TRGB Colour(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X * 3), uint8_t(Y * 5), uint8_t(X + Y)};
}

// A pf24bit framework bitmap painted with Colour.
void Paint24(TBitmap& B, int32_t W, int32_t H) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            static_cast<TRGB*>(B.ScanLine(y))[x] = Colour(x, y);
}

TRGB At(TBitmap& B, int32_t X, int32_t Y) {
    return static_cast<TRGB*>(B.ScanLine(Y))[X];
}

// Pixel (X, Y) of a 24-bit picture of height H in the store, read from its bottom-up rows.
TRGB StoredPixel(TPxVirtualDIBList& L, PPxVirtualImageInfo I, int32_t X, int32_t Y) {
    const int32_t w = L.GetImageWidth(I), h = L.GetImageHeight(I);
    const auto* bits = static_cast<const uint8_t*>(L.GetImageBits(I));
    return reinterpret_cast<const TRGB*>(bits + size_t(h - 1 - Y) * size_t(Pxutils::_BitmapRowLen(w, 24)))[X];
}

} // namespace

TEST(PxVirtualDIBList, SlotSizesAndGrowthStep) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    EXPECT_EQ(l.GetFileSize(), 65536u);
    PPxVirtualImageInfo a = l.AddBlankImage(100, 100, 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DataSize, 30048);
    EXPECT_EQ(a->SlotSize, 65536);
    EXPECT_EQ(l.GetFileSize(), 65536u);
    PPxVirtualImageInfo b = l.AddBlankImage(200, 200, 24);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DataSize, 120048);
    EXPECT_EQ(b->SlotSize, 131072);
    EXPECT_EQ(l.GetGrowthStep(), 196608); // the previous slot of 64 KB plus this one
    EXPECT_EQ(l.GetFileSize(), 65536u + 196608u);
    EXPECT_EQ(b->Offset(), 65536u);
    EXPECT_EQ(l.GetNextOffset(), 196608u);
    // The slot's header: a packed bottom-up DIB with the black and white palette.
    const BITMAPINFO* info = l.GetImageInfoHeader(b);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    EXPECT_EQ(info->bmiHeader.biWidth, 200);
    EXPECT_EQ(info->bmiHeader.biHeight, 200);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->bmiHeader.biCompression, uint32_t(BI_RGB));
    const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + 40);
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[1].rgbRed, 255);
    EXPECT_EQ(palette[1].rgbReserved, 0);
    EXPECT_EQ(static_cast<uint8_t*>(l.GetImageBits(b)), reinterpret_cast<const uint8_t*>(info) + 48);
    // Other depths and empty sizes are refused.
    EXPECT_EQ(l.AddBlankImage(10, 10, 8), nullptr);
    EXPECT_EQ(l.AddBlankImage(0, 10, 24), nullptr);
    EXPECT_EQ(l.GetImageCount(), 2);
}

// Eleven pictures: never more than ten slots mapped; reading the first maps it again after unmapping
// the least recently used; the bits of an unmapped slot map it first instead of giving an address
// computed from no view.
TEST(PxVirtualDIBList, AtMostTenSlotsAreMappedLeastRecentlyUsedGoesFirst) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    l.PrepareSpaceFor(30, 10, 24, 11);
    std::vector<PPxVirtualImageInfo> images;
    for (int32_t i = 0; i < 11; ++i) {
        images.push_back(l.AddBlankImage(20 + i, 10, 24));
        ASSERT_NE(images.back(), nullptr);
        EXPECT_LE(l.GetMappedCount(), 10);
        EXPECT_LE(l.GetViewCount(), 10u);
    }
    EXPECT_EQ(l.GetMappedCount(), 10);
    EXPECT_EQ(images[0]->Mapped, nullptr);
    EXPECT_EQ(l.GetImageWidth(images[0]), 20);
    EXPECT_NE(images[0]->Mapped, nullptr);
    EXPECT_EQ(images[1]->Mapped, nullptr); // the least recently used went
    EXPECT_EQ(l.GetViewCount(), 10u);
    // The bits and header of an unmapped slot.
    ASSERT_EQ(l.GetImageWidth(images[2]), 22); // mapped now
    l.DiscardImage(images[2]);
    ASSERT_EQ(images[2]->Mapped, nullptr);
    void* bits = l.GetImageBits(images[2]);
    ASSERT_NE(images[2]->Mapped, nullptr); // mapped by the call
    EXPECT_EQ(static_cast<uint8_t*>(bits), images[2]->Mapped + 48);
    l.DiscardImage(images[2]);
    const BITMAPINFO* info = l.GetImageInfoHeader(images[2]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biWidth, 22);
    EXPECT_LE(l.GetViewCount(), 10u);
}

// Copying out a picture whose slot is not mapped reads it from the file and maps nothing (a save copies
// every picture in turn, and mapping each slot past the tenth unmapped another); a mapped one is copied
// from its view and becomes the most recently used. Both give the picture's pixels.
TEST(PxVirtualDIBList, CopyingOutAnUnmappedPictureReadsItWithoutMappingIt) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    std::vector<PPxVirtualImageInfo> images;
    for (int32_t i = 0; i < 12; ++i) {
        images.push_back(l.AddBlankImage(3 + i, 2, i % 2 != 0 ? 24 : 1));
        ASSERT_NE(images.back(), nullptr);
        static_cast<uint8_t*>(l.GetImageBits(images.back()))[0] = uint8_t(0x81 + i); // the bottom row
    }
    ASSERT_EQ(images[0]->Mapped, nullptr);
    ASSERT_NE(images[2]->Mapped, nullptr);
    const TPxVirtualDIBList::TWork before = l.GetWork();
    for (int32_t i = 0; i < 12; ++i) {
        TPxBitmap px;
        l.CopyToPxBitmap(images[size_t(i)], &px);
        EXPECT_EQ(px.GetWidth(), 3 + i);
        EXPECT_EQ(px.GetHeight(), 2);
        EXPECT_EQ(px.GetPixelFormat(), i % 2 != 0 ? px24RGB : px1g);
        EXPECT_EQ(static_cast<const uint8_t*>(px.GetScanLine(1))[0], uint8_t(0x81 + i)) << i;
        EXPECT_EQ(static_cast<const uint8_t*>(px.GetScanLine(0))[0], 0) << i;
    }
    EXPECT_EQ(l.GetWork().SlotsMapped, before.SlotsMapped);
    EXPECT_EQ(l.GetWork().SlotsUnmapped, before.SlotsUnmapped);
    EXPECT_EQ(images[0]->Mapped, nullptr);
    EXPECT_EQ(l.GetMappedCount(), 10);
    TPxBitmap px;
    l.CopyToPxBitmap(images[2], &px);
    ASSERT_NE(l.GetImageBits(images[0]), nullptr);
    EXPECT_NE(images[2]->Mapped, nullptr);
    EXPECT_EQ(images[3]->Mapped, nullptr); // the least recently used once 2 was copied again
}

TEST(PxVirtualDIBList, FreedSlotsAreReusedFirstFit) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    PPxVirtualImageInfo big = l.AddBlankImage(200, 200, 24);    // 128 KB at 0
    PPxVirtualImageInfo small = l.AddBlankImage(100, 100, 24);  // 64 KB at 128 KB
    PPxVirtualImageInfo small2 = l.AddBlankImage(100, 100, 24); // 64 KB at 192 KB
    ASSERT_TRUE(big != nullptr && small != nullptr && small2 != nullptr);
    const uint64_t next = l.GetNextOffset(), size = l.GetFileSize();
    l.Delete(small);
    l.Delete(big);
    ASSERT_EQ(l.GetFreeSlots().size(), 2u);
    EXPECT_EQ(l.GetFreeSlots()[0].Offset, 131072u); // in order of deletion
    // The first slot in the list that is large enough: the 64 KB one, though the 128 KB one fits too.
    PPxVirtualImageInfo a = l.AddBlankImage(50, 50, 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Offset(), 131072u);
    // 200 x 200 fits only the 128 KB slot; a slot larger than needed is used whole.
    PPxVirtualImageInfo b = l.AddBlankImage(200, 150, 24);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Offset(), 0u);
    EXPECT_EQ(b->SlotSize, 131072);
    EXPECT_TRUE(l.GetFreeSlots().empty());
    EXPECT_EQ(l.GetNextOffset(), next);
    EXPECT_EQ(l.GetFileSize(), size);
    // Deleting every picture gives the file back its first size.
    for (auto* i : {a, b, small2})
        l.Delete(i);
    EXPECT_EQ(l.GetImageCount(), 0);
    EXPECT_EQ(l.GetFileSize(), uint64_t(l.GetGrowthStep()));
    EXPECT_EQ(l.GetNextOffset(), 0u);
    l.Delete(a); // no longer in the store
}

TEST(PxVirtualDIBList, PicturesCopyInAndOutBottomUp) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    TBitmap src;
    Paint24(src, 30, 20);
    PPxVirtualImageInfo whole = l.AddBitmap(&src);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(StoredPixel(l, whole, 4, 0), Colour(4, 0));
    EXPECT_EQ(StoredPixel(l, whole, 29, 19), Colour(29, 19));
    PPxVirtualImageInfo rect = l.AddBitmapRect(&src, 5, 6, 10, 8);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(l.GetImageWidth(rect), 10);
    EXPECT_EQ(StoredPixel(l, rect, 0, 0), Colour(5, 6));
    EXPECT_EQ(StoredPixel(l, rect, 9, 7), Colour(14, 13));
    EXPECT_EQ(l.AddBitmapRect(&src, 25, 0, 10, 8), nullptr); // not inside the bitmap
    // Out into a pixel store and a framework bitmap.
    TPxBitmap px;
    l.CopyToPxBitmap(rect, &px);
    EXPECT_EQ(px.GetPixelFormat(), px24RGB);
    EXPECT_EQ(px.GetPixels_ie24RGB(9, 0), Colour(14, 6));
    TBitmap out;
    l.DirectCopyToBitmap(rect, &out);
    EXPECT_EQ(out.GetPixelFormat(), pf24bit);
    EXPECT_EQ(At(out, 3, 2), Colour(8, 8));
    // A 1-bit pixel store keeps its bits.
    TPxBitmap page;
    page.Allocate(70, 3, px1g);
    page.SetPixels_ie1g(69, 2, true);
    PPxVirtualImageInfo p = l.AddPxBitmap(&page);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(l.GetImageBitCount(p), 1);
    TPxBitmap back;
    l.CopyToPxBitmap(p, &back);
    EXPECT_EQ(back.GetPixelFormat(), px1g);
    EXPECT_TRUE(back.GetPixels_ie1g(69, 2));
    EXPECT_FALSE(back.GetPixels_ie1g(68, 2));
    EXPECT_FALSE(back.GetPixels_ie1g(69, 1));
    // The original size is kept apart from the picture's.
    l.SetImageOriginalWidth(p, 7000);
    EXPECT_EQ(l.GetImageOriginalWidth(p), 7000);
    EXPECT_EQ(l.GetImageOriginalHeight(p), 3);
}

TEST(PxVirtualDIBList, LentBitmapsAreCountedAndWrittenBack) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    TBitmap src;
    Paint24(src, 12, 9);
    PPxVirtualImageInfo i = l.AddBitmap(&src);
    ASSERT_NE(i, nullptr);
    TBitmap* b = l.GetBitmap(i);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(i->Lent);
    EXPECT_EQ(l.GetBitmap(i), b);
    EXPECT_EQ(At(*b, 11, 8), Colour(11, 8));
    // While lent, the size and bits come from the bitmap.
    b->SetSize(20, 9);
    EXPECT_EQ(l.GetImageWidth(i), 20);
    EXPECT_EQ(static_cast<uint8_t*>(l.GetImageBits(i)), b->ScanLine(8));
    EXPECT_EQ(l.GetImageInfoHeader(i)->bmiHeader.biWidth, 20);
    static_cast<TRGB*>(b->ScanLine(0))[19] = TRGB{1, 2, 3};
    l.ReleaseBitmap(b, false); // the first release keeps it
    EXPECT_TRUE(i->Lent);
    EXPECT_EQ(l.GetImageWidth(i), 20);
    TBitmap foreign;
    l.ReleaseBitmap(&foreign, true); // ignored
    l.ReleaseBitmapByImage(i, true); // written back into a new slot of the new size
    EXPECT_FALSE(i->Lent);
    EXPECT_EQ(l.GetImageWidth(i), 20);
    EXPECT_EQ(StoredPixel(l, i, 19, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(StoredPixel(l, i, 5, 5), Colour(5, 5));
    // Deleting a lent picture frees its bitmap with it.
    ASSERT_NE(l.GetBitmap(i), nullptr);
    l.Delete(i);
    EXPECT_EQ(l.GetImageCount(), 0);
}

TEST(PxVirtualDIBList, RenderToDrawsTheSlot) {
    TTempFolder folder;
    TPxVirtualDIBList l;
    TBitmap src;
    Paint24(src, 8, 6);
    PPxVirtualImageInfo i = l.AddBitmap(&src);
    TBitmap t;
    t.SetPixelFormat(pf24bit);
    t.SetSize(8, 6);
    Pxutils::HDRAWDIB h = Pxutils::PxDrawDibOpen();
    l.RenderTo(i, t.GetCanvas(), h, 0, 0, 8, 6, 0, 0, 8, 6);
    Pxutils::PxDrawDibClose(h);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(At(t, x, y), Colour(x, y)) << x << "," << y;
}

// Many pictures added one by one: the file grows in steps of an eighth of its size, so that twice
// the pictures cost a handful more growths, and it stays within an eighth of its slots; a growth keeps
// the mapped slots at their addresses, so that each addition past the tenth unmaps one slot and maps its
// own, no more. Before, the file grew by one 64 KB slot per picture and each growth unmapped every
// slot: loading a 70,000-page file took 23 minutes of system time.
TEST(PxVirtualDIBList, ManyAdditionsGrowTheFileInProportionalSteps) {
    TTempFolder folder;
    uint64_t resizes[2] = {};
    for (int32_t round = 0; round < 2; ++round) {
        const int32_t count = 2000 << round;
        TPxVirtualDIBList l;
        PPxVirtualImageInfo recent = nullptr;
        uint8_t* recentBits = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            PPxVirtualImageInfo p = l.AddBlankImage(1 + i % 7, 1, i % 2 ? 24 : 1);
            ASSERT_NE(p, nullptr);
            ASSERT_NE(p->Mapped, nullptr);
            // The picture before this one is still mapped where it was, whatever the file did.
            if (recent != nullptr) {
                ASSERT_EQ(recent->Mapped + 48, recentBits) << i;
            }
            recent = p;
            recentBits = static_cast<uint8_t*>(l.GetImageBits(p));
            recentBits[0] = uint8_t(i);
        }
        const TPxVirtualDIBList::TWork& work = l.GetWork();
        EXPECT_EQ(work.SlotsMapped, uint64_t(count)) << count;
        EXPECT_EQ(work.SlotsUnmapped, uint64_t(count - l.GetMappedLimit())) << count;
        const uint64_t slots = uint64_t(count) * 65536;
        EXPECT_GE(l.GetFileSize(), slots);
        EXPECT_LE(l.GetFileSize(), slots + slots / 8 + 65536) << count;
        EXPECT_LE(work.FileResizes, 80u) << count;
        resizes[round] = work.FileResizes;
        // Every picture kept its first byte.
        for (int32_t i : {0, 1, count / 2, count - 1})
            EXPECT_EQ(static_cast<uint8_t*>(l.GetImageBits(l.GetImage(i)))[0], uint8_t(i)) << i;
    }
    EXPECT_LE(resizes[1], resizes[0] + 7);
}

TEST(PxVirtualDIBList, TemporaryFileGoesWithTheStore) {
    TTempFolder folder;
    {
        TPxVirtualDIBList l;
        l.PrepareSpaceFor(100, 100, 24, 5);
        EXPECT_EQ(l.GetFileSize(), 65536u * 6);
        for (int32_t k = 0; k < 12; ++k)
            ASSERT_NE(l.AddBlankImage(100, 100, 24), nullptr);
        EXPECT_TRUE(folder.PxImageFiles().empty()); // the name is removed at once
        EXPECT_EQ(folder.OpenPxImageFiles().size(), 1u);
        ASSERT_NE(l.GetBitmap(l.GetImage(3)), nullptr);
    }
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
}

namespace {

// What must hold after every change: the mapped pictures are those with a view, at most ten; live
// slots lie inside the file, below the next offset, and never overlap; free slots overlap no live one.
void CheckInvariants(TPxVirtualDIBList& L) {
    int32_t mapped = 0;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (int32_t i = 0; i < L.GetImageCount(); ++i) {
        PPxVirtualImageInfo p = L.GetImage(i);
        mapped += p->Mapped != nullptr;
        ASSERT_EQ(p->SlotSize % 65536, 0);
        ASSERT_GE(p->SlotSize, p->DataSize);
        ASSERT_LE(p->Offset() + uint64_t(p->SlotSize), L.GetNextOffset());
        spans.emplace_back(p->Offset(), p->Offset() + uint64_t(p->SlotSize));
    }
    ASSERT_LE(L.GetNextOffset(), L.GetFileSize());
    ASSERT_EQ(mapped, L.GetMappedCount());
    ASSERT_LE(mapped, L.GetMappedLimit());
    ASSERT_EQ(L.GetViewCount(), size_t(mapped));
    const size_t live = spans.size();
    for (const auto& f : L.GetFreeSlots())
        spans.emplace_back(f.Offset, f.Offset + uint64_t(f.Size));
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        ASSERT_LE(spans[i - 1].second, spans[i].first) << "overlapping slots among " << live << " live";
}

} // namespace

// Random additions, deletions and lent write-backs against a model of each picture's size and seed:
// every picture keeps its own pixels whatever happens to the others.
TEST(PxVirtualDIBList, RandomOperationsKeepEveryPicture) {
    TTempFolder folder;
    const uint32_t seed = 51107;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TPxVirtualDIBList l;
    struct Model {
        int32_t W, H;
        uint8_t Seed;
    };
    std::map<PPxVirtualImageInfo, Model> model;
    auto paint = [](TBitmap& B, const Model& M) {
        B.SetPixelFormat(pf24bit);
        B.SetSize(M.W, M.H);
        for (int32_t y = 0; y < M.H; ++y)
            for (int32_t x = 0; x < M.W; ++x)
                static_cast<TRGB*>(B.ScanLine(y))[x] = TRGB{uint8_t(x + M.Seed), uint8_t(y), M.Seed};
    };
    auto check = [&](PPxVirtualImageInfo I, const Model& M) {
        ASSERT_EQ(l.GetImageWidth(I), M.W);
        ASSERT_EQ(l.GetImageHeight(I), M.H);
        for (int32_t y : {0, M.H / 2, M.H - 1})
            for (int32_t x : {0, M.W - 1})
                ASSERT_EQ(StoredPixel(l, I, x, y), (TRGB{uint8_t(x + M.Seed), uint8_t(y), M.Seed}));
    };
    for (int32_t step = 0; step < 300; ++step) {
        const uint32_t op = rng() % 10;
        if (op < 5 || model.empty()) {
            Model m{int32_t(1 + rng() % 260), int32_t(1 + rng() % 200), uint8_t(rng())};
            TBitmap b;
            paint(b, m);
            PPxVirtualImageInfo i = l.AddBitmap(&b);
            ASSERT_NE(i, nullptr);
            model[i] = m;
        } else {
            auto it = std::next(model.begin(), std::ptrdiff_t(rng() % model.size()));
            if (op < 8) {
                l.Delete(it->first);
                model.erase(it);
            } else {
                // Lent, repainted at a new size and written back.
                TBitmap* b = l.GetBitmap(it->first);
                ASSERT_NE(b, nullptr);
                it->second = Model{int32_t(1 + rng() % 120), int32_t(1 + rng() % 120), uint8_t(rng())};
                paint(*b, it->second);
                l.ReleaseBitmap(b, true);
            }
        }
        CheckInvariants(l);
        ASSERT_EQ(size_t(l.GetImageCount()), model.size());
        if (step % 25 == 24)
            for (const auto& [i, m] : model)
                check(i, m);
    }
}

} // namespace pxdibstore_test
