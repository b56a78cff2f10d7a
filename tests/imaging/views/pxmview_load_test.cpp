// The thumbnail view's loading: background loads of the visible cells on the pool, what a scroll drops
// and cancels, the thread the results and events arrive on, destroying the view in the middle of loads,
// the missing-file picture, JPEG thumbnails with their full size, metafile thumbnails, and the store
// operations.
#include "pxmview_fixtures.h"

#include "imaging/views/pxmview_load.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/syncobjs.h"
#include "tests/imaging/io/pxio_fixtures.h"
#include "tests/platform/gui/metafile_builder.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pxmview_load_test {

using namespace PxMViewTest;

// A fake-codec file (see TFakeCodec): W x H, 24-bit, one grey.
void WriteFake(const std::string& Name, int32_t W, int32_t H) {
    std::vector<uint8_t> b = {'F', 'A', 'K', 'E'};
    for (int32_t v : {W, H})
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    b.push_back(24);
    b.push_back(0);
    b.insert(b.end(), size_t(W) * 3 * size_t(H), 0x80);
    WriteAll(Name, b);
}

// A 600 x 400 view of 200 fake files of 40 x 30 (the fake codec stands in for the Targa one, so that a
// test can hold the loads), as many columns as fit, thumbnails stored.
class PxMViewLoad : public PxMViewShown {
protected:
    void SetUp() override {
        PxMViewShown::SetUp();
        Size(600, 400);
        View->SetGridWidth(-1);
        View->SetStoreType(pxtThumb);
    }
    void TearDown() override {
        Codec.Open();
        PxMViewShown::TearDown();
    }
    std::string Name(int I) const { return Dir.File("f" + std::to_string(I) + ".tga"); }
    void AddFiles(int Count) {
        View->LockPaint();
        for (int i = 0; i < Count; ++i) {
            WriteFake(Name(i), 40, 30);
            View->SetImageFileName(View->AppendImage(), Name(i));
        }
        View->Deselect();
        View->UnLockPaint();
    }
    bool Stored(int32_t I) { return View->GetImageWidth(I) > 0; }
    std::vector<int32_t> Visible() {
        std::vector<int32_t> r;
        for (int32_t i = 0; i < View->GetImageCount(); ++i)
            if (View->IsVisible(i)) r.push_back(i);
        return r;
    }
    bool AllStored(const std::vector<int32_t>& Images) {
        return std::all_of(Images.begin(), Images.end(), [&](int32_t i) { return Stored(i); });
    }
    TPxThumbLoaderPool& Pool() { return View->GetLoader()->GetPool(); }
    TScratchFolder Dir;
    TFakeCodec Codec;
    TFakeCodecScope Scope{Codec, {ioTGA}};
};

TEST_F(PxMViewLoad, TwoHundredFilesNeverRunMoreThanFiveLoadsAndStoreEveryVisibleThumbnail) {
    EXPECT_EQ(View->GetThreadPoolSize(), 5);
    Codec.Hold();
    AddFiles(200);
    Pump();
    const std::vector<int32_t> visible = Visible();
    ASSERT_EQ(visible.size(), 5u * 4u) << "5 columns of 104 and 4 rows (the last partly) in 600 x 400";
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    EXPECT_EQ(Pool().GetRunningCount(), 5);
    EXPECT_EQ(Pool().GetQueueCount(), 15);
    // Let them through a few at a time; the window thread keeps running meanwhile.
    for (int i = 0; i < 4; ++i)
        Codec.Pass(5);
    Codec.Open();
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return AllStored(visible); }));
    EXPECT_LE(Codec.MostRunning.load(), 5);
    EXPECT_EQ(Pool().GetMostRunning(), 5);
    EXPECT_EQ(Codec.Reads.load(), 20) << "only the visible cells are loaded";
    for (int32_t i = 0; i < View->GetImageCount(); ++i) {
        if (!View->IsVisible(i)) {
            EXPECT_FALSE(Stored(i)) << i;
            continue;
        }
        // 40 x 30 fitted into the 100 x 100 cell, with the source size kept.
        EXPECT_EQ(View->GetImageWidth(i), 100) << i;
        EXPECT_EQ(View->GetImageHeight(i), 75) << i;
        EXPECT_EQ(View->GetImageBitCount(i), 24) << i;
        EXPECT_EQ(View->GetImageOriginalWidth(i), 40) << i;
        EXPECT_EQ(View->GetImageOriginalHeight(i), 30) << i;
    }
    // The stored pictures are painted: the centre of the first cell shows the file's grey.
    Pump();
    EXPECT_EQ(ControlTest::Client(View).At(4 + 50, 4 + 50), 0x808080u);
}

// Painting reads the parts alone while thumbnails are on their way, once they are stored, with one
// selected and with the draw handlers assigned: the loads neither start nor end inside a paint.
TEST_F(PxMViewLoad, PaintingKeepsThePartsWhileThumbnailsLoadAndOnceLoaded) {
    Codec.Hold();
    AddFiles(40);
    const std::vector<int32_t> visible = Visible();
    const std::pair<const char*, std::function<void()>> states[] = {
        {"loading",
         [&] {
             Pump();
             ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
         }},
        {"loaded",
         [&] {
             Codec.Open();
             ASSERT_TRUE(GuiTest::PumpUntil([&] { return AllStored(visible); }));
         }},
        {"selected", [&] { View->SetSelectedItem(6); }},
        {"draw handlers",
         [&] {
             View->SetOnBeforeImageDraw([](TObject*, int32_t, int32_t, int32_t, TCanvas*) {});
             View->SetOnImageDraw([](TObject*, int32_t, int32_t, int32_t, TCanvas*) {});
         }},
        {"scrolled to cells not loaded", [&] { View->SetViewY(500); }},
    };
    for (const auto& [name, enter] : states) {
        SCOPED_TRACE(name);
        enter();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(View, View->GetParts()));
    }
}

TEST_F(PxMViewLoad, WithoutLoadersEveryVisiblePictureIsLoadedBeforeThePaint) {
    for (int32_t size : {0, -1}) {
        View->Clear();
        View->SetThreadPoolSize(size);
        Codec.Reads = 0;
        AddFiles(30);
        // One paint: its layout step loads what it shows, on the window thread.
        View->Invalidate();
        Pump();
        const std::vector<int32_t> visible = Visible();
        EXPECT_TRUE(AllStored(visible)) << size;
        EXPECT_EQ(Pool().GetStartedCount(), 0) << size;
        EXPECT_EQ(Codec.Reads.load(), int(visible.size())) << size;
    }
}

TEST_F(PxMViewLoad, AFastScrollDropsQueuedRequestsAndCancelsRunningLoads) {
    std::vector<int32_t> wrong;
    bool wrongOnMain = true;
    View->SetOnWrongImage([&](TObject*, TPxBitmap*, int32_t idx, bool&) {
        wrong.push_back(idx);
        wrongOnMain = wrongOnMain && Thread::IsMainThread();
    });
    Codec.Hold();
    AddFiles(200);
    Pump();
    const std::vector<int32_t> first = Visible();
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    // To the end in one jump: none of the first screen shows any more.
    View->SetViewY(View->GetMaximumViewY());
    Pump();
    const std::vector<int32_t> last = Visible();
    ASSERT_FALSE(last.empty());
    ASSERT_GT(last.front(), first.back());
    Codec.Open();
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return AllStored(last) && wrong.size() == 5; }));
    for (int32_t i : first)
        EXPECT_FALSE(Stored(i)) << "nothing of a dropped or cancelled load is stored: " << i;
    EXPECT_EQ(wrong, std::vector<int32_t>(5, -2)) << "each cancelled load reports -2";
    EXPECT_TRUE(wrongOnMain) << "OnWrongImage fires on the window thread";
    EXPECT_EQ(Codec.Reads.load(), 5 + int(last.size())) << "the queued requests were dropped unread";
}

TEST_F(PxMViewLoad, ALoadThatEndsAfterTheListChangedLandsOnItsOwnImage) {
    Codec.Hold();
    AddFiles(3);
    Pump();
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 3; }));
    // An image put in front moves the others on while their loads run; one of them goes away.
    View->InsertImageEx(0);
    View->DeleteImage(2);
    View->Deselect();
    Codec.Open();
    ASSERT_TRUE(
        GuiTest::PumpUntil([&] { return Pool().GetRunningCount() == 0 && Pool().GetResultCount() == 0; }));
    Pump();
    ASSERT_EQ(View->GetImageCount(), 3);
    EXPECT_EQ(View->GetImageFileName(1), Name(0));
    EXPECT_EQ(View->GetImageFileName(2), Name(2));
    EXPECT_TRUE(Stored(1));
    EXPECT_TRUE(Stored(2));
    EXPECT_EQ(View->GetImageOriginalWidth(1), 40);
}

TEST_F(PxMViewLoad, DestroyingTheViewInTheMiddleOfLoadsCancelsAndJoinsThemFirst) {
    int events = 0;
    View->SetOnWrongImage([&](TObject*, TPxBitmap*, int32_t, bool&) { ++events; });
    Codec.Hold();
    AddFiles(40);
    Pump();
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    Codec.Pass(2);
    ASSERT_TRUE(TestWait::Until([&] { return Pool().GetResultCount() >= 1; }));
    std::atomic<bool> destroying{false};
    std::thread opener([&] {
        TestWait::Until([&] { return destroying.load(); });
        Codec.Open();
    });
    destroying = true;
    TestWait::Notify();
    delete View;
    View = nullptr;
    Control = nullptr;
    opener.join();
    EXPECT_EQ(Codec.Running.load(), 0) << "every load has ended when the view is gone";
    // Nothing that was on its way reaches anyone afterwards.
    Pump();
    EXPECT_EQ(events, 0);
}

TEST_F(PxMViewLoad, AFailedBackgroundLoadIsReportedOnTheWindowThreadWithItsIndex) {
    WriteFake(Name(0), 40, 30);
    View->SetImageFileName(View->AppendImage(), Name(0));
    View->SetImageFileName(View->AppendImage(), Dir.File("missing.tga"));
    View->Deselect();
    std::vector<int32_t> wrong;
    bool onMain = true;
    bool lockFree = true;
    View->SetOnWrongImage([&](TObject*, TPxBitmap*, int32_t idx, bool&) {
        wrong.push_back(idx);
        onMain = onMain && Thread::IsMainThread();
        // Another thread can take the library's lock while the handler runs.
        std::thread t([&] {
            if (Pxdefs::gThreadCS().TryEnter())
                Pxdefs::gThreadCS().Leave();
            else
                lockFree = false;
        });
        t.join();
    });
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return Stored(0) && Stored(1); }));
    EXPECT_EQ(wrong, std::vector<int32_t>{1});
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(lockFree);
    // The placeholder has the cell's size.
    EXPECT_EQ(View->GetImageWidth(1), 100);
    EXPECT_EQ(View->GetImageHeight(1), 100);
}

TEST_F(PxMViewLoad, TheIDRequestFiresOutsideTheLibrarysLock) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(20, 10);
    View->SetImageID(View->AppendImage(), 7);
    bool lockFree = false;
    int asked = 0;
    View->SetOnImageIDRequest([&](TObject*, int32_t ID, TBitmap*& B) {
        ++asked;
        EXPECT_EQ(ID, 7);
        std::thread t([&] {
            lockFree = Pxdefs::gThreadCS().TryEnter();
            if (lockFree) Pxdefs::gThreadCS().Leave();
        });
        t.join();
        B = &picture;
    });
    Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(View->GetImageOriginalWidth(0), 20);
}

// A picture request whose handler deletes the image it is asked for: the pass over the cells starts
// again on the shorter list instead of reading past its end or through the deleted record, and every
// image that stays gets its picture.
TEST_F(PxMViewLoad, AnIDRequestThatDeletesItsImageLeavesTheOthersLoaded) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(20, 10);
    View->LockPaint();
    for (int32_t id = 0; id < 4; ++id)
        View->SetImageID(View->AppendImage(), id);
    View->Deselect();
    View->UnLockPaint();
    std::vector<int32_t> asked;
    View->SetOnImageIDRequest([&](TObject*, int32_t ID, TBitmap*& B) {
        asked.push_back(ID);
        if (ID == 0)
            View->DeleteImage(0);
        else
            B = &picture;
    });
    Pump();
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(View->GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(View->GetImageID(i), i + 1);
        EXPECT_EQ(View->GetImageOriginalWidth(i), 20) << i;
    }
}

// The picture of an image whose file cannot be read, as described: white, and a bold "?" of
// ThumbHeight points in the default sans face, grey three pixels right of and below its centred
// place, then blue there.
TEST_F(PxMViewLoad, AMissingFileShowsTheGreyAndBlueQuestionMark) {
    View->SetStoreType(pxtNormal);
    View->SetImageFileName(View->AppendImage(), Dir.File("missing.png"));
    EXPECT_FALSE(View->SetImageFromFile(0, Dir.File("missing.png")));
    TPxBitmap got;
    View->CopyToPxBitmap(0, &got);
    ASSERT_EQ(got.GetWidth(), 100);
    ASSERT_EQ(got.GetHeight(), 100);

    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(100, 100);
    TCanvas* c = expected.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 100, 100});
    c->GetFont()->SetName("Arial");
    c->GetFont()->SetStyle(TFontStyles() + fsBold);
    c->GetFont()->SetSize(100);
    c->GetBrush()->SetStyle(bsClear);
    const int x = (100 - c->TextWidth("?")) / 2, y = (100 - c->TextHeight("?")) / 2;
    c->GetFont()->SetColor(TColor(0x808080));
    c->TextOut(x + 3, y + 3, "?");
    c->GetFont()->SetColor(clBlue);
    c->TextOut(x, y, "?");
    TPxBitmap want;
    want.CopyFromTBitmap(&expected);
    int grey = 0, blue = 0, different = 0;
    for (int32_t py = 0; py < 100; ++py)
        for (int32_t px = 0; px < 100; ++px) {
            const TRGB g = got.GetPixels_ie24RGB(px, py);
            if (!(g == want.GetPixels_ie24RGB(px, py))) ++different;
            if (g == TRGB{0x80, 0x80, 0x80}) ++grey;
            if (g == TRGB{0xFF, 0, 0}) ++blue;
        }
    EXPECT_EQ(different, 0);
    EXPECT_GT(grey, 50) << "the shadow shows";
    EXPECT_GT(blue, 200) << "the mark shows";
}

TEST_F(PxMViewLoad, AJpegLoadedInTheBackgroundIsDecodedReducedAndReportsItsFullSize) {
    const std::string name = Dir.File("photo.jpg");
    {
        TPxImageIO w(nullptr);
        w.GetPxBitmap()->Allocate(1810, 1000, px24RGB);
        w.GetPxBitmap()->Fill(int32_t(TColor(0x4080C0)));
        w.SaveToFileJpeg(name);
        ASSERT_FALSE(w.GetAborting());
    }
    View->SetImageFileName(View->AppendImage(), name);
    View->Deselect();
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return Stored(0); }));
    EXPECT_EQ(Pool().GetStartedCount(), 1) << "loaded in the background";
    EXPECT_EQ(View->GetImageWidth(0), 100);
    EXPECT_EQ(View->GetImageHeight(0), 55);
    EXPECT_EQ(View->GetImageOriginalWidth(0), 1810);
    EXPECT_EQ(View->GetImageOriginalHeight(0), 1000);
}

// Windows and enhanced metafiles are drawn in the background at their own size.
TEST_F(PxMViewLoad, MetafilesAreDrawnInTheBackgroundAtTheirOwnSize) {
    Mftest::TWmfBuilder wmf(0, 0, 200, 100);
    wmf.Window(0, 0, 200, 100)
        .Select(wmf.Pen(0, 0, 0x0000FF))
        .Select(wmf.Brush(0, 0x0000FF))
        .Rectangle(0, 0, 100, 100);
    Mftest::TEmfBuilder emf(200, 100);
    emf.Select(emf.Pen(0, 0, 0x0000FF)).Select(emf.Brush(0, 0x0000FF)).Ints(43, {0, 0, 100, 100});
    WriteAll(Dir.File("drawing.wmf"), wmf.Bytes());
    WriteAll(Dir.File("drawing.emf"), emf.Bytes());
    View->SetImageFileName(View->AppendImage(), Dir.File("drawing.wmf"));
    View->SetImageFileName(View->AppendImage(), Dir.File("drawing.emf"));
    View->Deselect();
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return Stored(0) && Stored(1); }));
    for (int32_t i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(View->GetImageOriginalWidth(i), 200);
        EXPECT_EQ(View->GetImageOriginalHeight(i), 100);
        EXPECT_EQ(View->GetImageWidth(i), 100);
        EXPECT_EQ(View->GetImageHeight(i), 50);
        TPxBitmap got;
        View->CopyToPxBitmap(i, &got);
        EXPECT_EQ(got.GetPixels_ie24RGB(10, 25), (TRGB{0, 0, 255})) << "the red left half";
    }
}

TEST_F(PxMViewLoad, SetImageRectClampsEachCornerIntoTheBitmapAtBothEnds) {
    View->SetStoreType(pxtNormal);
    View->AppendImage();
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            b.GetCanvas()->SetPixel(x, y, TColor(RGB(x * 10, y * 20, 7)));
    struct TCase {
        int32_t x1, y1, x2, y2;
        int32_t W, H, X0, Y0;
    } cases[] = {
        {-5, -3, 7, 4, 8, 5, 0, 0},    // corners before the bitmap start at its first column and row
        {12, 6, 40, 30, 8, 4, 12, 6},  // corners past it end at its last
        {-9, -9, 99, 99, 20, 10, 0, 0} // both
    };
    for (const TCase& c : cases) {
        View->SetImageRect(0, &b, c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(View->GetImageWidth(0), c.W) << c.x1;
        ASSERT_EQ(View->GetImageHeight(0), c.H) << c.x1;
        EXPECT_EQ(View->GetImageOriginalWidth(0), 20);
        TPxBitmap got;
        View->CopyToPxBitmap(0, &got);
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x)
                ASSERT_EQ(got.GetPixels_ie24RGB(x, y),
                          (TRGB{7, uint8_t((c.Y0 + y) * 20), uint8_t((c.X0 + x) * 10)}))
                    << x << "," << y;
    }
}

TEST_F(PxMViewLoad, StoredPicturesFollowTheReductionRule) {
    TPxBitmap small;
    small.Allocate(16, 16, px24RGB);
    small.Fill(int32_t(TColor(0x00FF00)));
    TPxBitmap page;
    page.Allocate(1728, 2200, px1g);
    View->AppendImage();
    View->AppendImage();
    View->SetPxBitmapEx(0, &small);
    View->SetPxBitmapEx(1, &page);
    EXPECT_EQ(View->GetImageWidth(0), 100) << "enlarged to the cell";
    EXPECT_EQ(View->GetImageHeight(0), 100);
    EXPECT_EQ(View->GetImageOriginalWidth(0), 16);
    EXPECT_EQ(View->GetImageWidth(1), 78) << "a fax page as fitted grey";
    EXPECT_EQ(View->GetImageHeight(1), 100);
    EXPECT_EQ(View->GetImageBitCount(1), 24);
    View->SetEnableResamplingOnMinor(false);
    View->SetPxBitmapEx(0, &small);
    EXPECT_EQ(View->GetImageWidth(0), 16);
    View->SetStoreType(pxtNormal);
    View->SetPxBitmapEx(1, &page);
    EXPECT_EQ(View->GetImageWidth(1), 1728);
    EXPECT_EQ(View->GetImageBitCount(1), 1);
}

TEST_F(PxMViewLoad, TheImageCacheSizeLimitsThePicturesMappedAtOnce) {
    AddSolids(View, 8, 30, 20, {0xFF0000});
    View->SetImageCacheSize(3);
    EXPECT_EQ(View->GetImageCacheSize(), 3);
    TPxVirtualDIBList* store = View->GetImageStore();
    EXPECT_EQ(store->GetMappedLimit(), 3);
    EXPECT_LE(store->GetMappedCount(), 3);
    for (int32_t i = 0; i < 8; ++i) {
        TPxBitmap b;
        View->CopyToPxBitmap(i, &b);
        EXPECT_EQ(b.GetWidth(), 100) << i;
        EXPECT_LE(store->GetMappedCount(), 3) << i;
    }
    // Clear makes a new store: it keeps the limit.
    View->Clear();
    EXPECT_EQ(View->GetImageStore()->GetMappedLimit(), 3);
}

} // namespace pxmview_load_test
