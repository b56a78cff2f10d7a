// Asynchronous loads into shown views: while a worker decodes, the window thread goes on painting,
// zooming and scrolling the picture it had; the new picture replaces it whole when the window thread
// handles the view update message.
#include "pximageview_fixtures.h"

#include "tests/imaging/io/pxio_fixtures.h"
#include "tests/support/waitfor.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace pximageview_async_test {

namespace {

// A reader of tiny files "W H G" (three bytes) that gives the bitmap W x H pixels of grey G. It
// reshapes the bitmap and fills its upper half, then waits at a gate before it fills the rest, so a
// test can look at the view while the bitmap the reader is handed is half written.
class TGatedReader {
public:
    TPxCodec Codec() {
        TPxCodec c;
        c.Read = [this](TPxReadArgs& A) { Read(A); };
        return c;
    }
    // Lets one waiting (or the next) read go on.
    void Pass() {
        std::lock_guard<std::mutex> g(FLock);
        ++FPasses;
        FMoved.notify_all();
    }
    // Lets every read go on from now on.
    void Open() {
        std::lock_guard<std::mutex> g(FLock);
        FPasses = 1 << 20;
        FMoved.notify_all();
    }
    int Entered() {
        std::lock_guard<std::mutex> g(FLock);
        return FEntered;
    }

private:
    void Read(TPxReadArgs& A) {
        uint8_t h[3];
        A.Stream->ReadBuffer(h, 3);
        TPxBitmap* b = A.Bitmap;
        b->Allocate(h[0], h[1], px24RGB);
        auto fill = [&](int32_t From, int32_t To) {
            for (int32_t y = From; y < To; ++y)
                for (int32_t x = 0; x < h[0]; ++x)
                    b->SetPixels_ie24RGB(x, y, TRGB{h[2], h[2], h[2]});
        };
        fill(0, h[1] / 2);
        {
            std::unique_lock<std::mutex> g(FLock);
            ++FEntered;
            FMoved.notify_all();
            TestWait::Notify();
            // Bounded, so that a test that never lets a read through fails instead of hanging.
            FMoved.wait_for(g, std::chrono::seconds(20), [this] { return FPasses > 0; });
            if (FPasses > 0) --FPasses;
        }
        fill(h[1] / 2, h[1]);
    }

    std::mutex FLock;
    std::condition_variable FMoved;
    int FEntered = 0;
    int FPasses = 0;
};

struct TPictureFile {
    uint8_t Width, Height, Grey;
};

// One view with its own I/O component and the files it loads, one after another.
struct TLoadingView {
    TPxImageView* View;
    std::unique_ptr<TPxImageIO> IO;
    std::vector<TPictureFile> Files;
    int Changes = 0;
};

// Whether the picture is the initial coded one of 40 x 30, or one of Files whole.
bool Intact(TPxBitmap* B, const std::vector<TPictureFile>& Files) {
    auto all = [&](auto Expected) {
        for (int32_t y = 0; y < B->GetHeight(); ++y)
            for (int32_t x = 0; x < B->GetWidth(); ++x) {
                TRGB p = B->GetPixels_ie24RGB(x, y);
                TRGB e = Expected(x, y);
                if (p.r != e.r || p.g != e.g || p.b != e.b) return false;
            }
        return true;
    };
    if (B->GetPixelFormat() != px24RGB) return false;
    if (B->GetWidth() == 40 && B->GetHeight() == 30 &&
        all([](int x, int y) { return PxViewTest::Triple(PxViewTest::Coded(x, y)); }))
        return true;
    for (const TPictureFile& f : Files)
        if (B->GetWidth() == f.Width && B->GetHeight() == f.Height && all([&](int, int) {
                return TRGB{f.Grey, f.Grey, f.Grey};
            }))
            return true;
    return false;
}

class PxImageViewAsync : public PxImageViewShown {
protected:
    void SetUp() override {
        PxImageViewShown::SetUp();
        FSaved = Pximageio::PxGetCodec(ioPNG) != nullptr ? std::optional(*Pximageio::PxGetCodec(ioPNG))
                                                         : std::nullopt;
        Pximageio::PxRegisterCodec(ioPNG, Reader.Codec());
    }
    void TearDown() override {
        Reader.Open();
        for (TLoadingView& v : Views)
            v.IO->WaitThreads(true);
        if (FSaved)
            Pximageio::PxRegisterCodec(ioPNG, *FSaved);
        else
            Pximageio::PxUnregisterCodec(ioPNG);
        PxImageViewShown::TearDown();
    }
    std::string Write(const TPictureFile& F) {
        std::string name = Dir.File("p" + std::to_string(++FFiles) + ".png");
        TFileStream s(name, fmCreate);
        const uint8_t b[3] = {F.Width, F.Height, F.Grey};
        s.WriteBuffer(b, 3);
        return name;
    }
    TScratchFolder Dir;
    TGatedReader Reader;
    std::vector<TLoadingView> Views;

private:
    std::optional<TPxCodec> FSaved;
    int FFiles = 0;
};

// Two views, each with its own component and three loads queued, so that reads of both run at once.
// Whenever a reader waits with its bitmap half written, every view still holds a whole picture (the
// one it had, or one it has taken over) and is zoomed, scrolled and painted; then the read goes on.
TEST_F(PxImageViewAsync, LoadsInFlightNeverChangeWhatTheWindowThreadReads) {
    auto* second = Add<TPxImageView>(120, 10, 90, 70);
    Views.push_back({View, nullptr, {{50, 20, 10}, {7, 90, 200}, {64, 48, 128}}});
    Views.push_back({second, nullptr, {{3, 3, 60}, {80, 60, 250}, {33, 17, 5}}});
    for (TLoadingView& v : Views) {
        PxViewTest::SetPicture(v.View, 40, 30, PxViewTest::Coded);
        v.View->SetZoomFilter(rfBicubic);
        v.View->SetOnImageChange([&v](TObject*) { ++v.Changes; });
        v.IO = std::make_unique<TPxImageIO>(nullptr);
        v.IO->SetAttachedPxImage(v.View);
        v.IO->SetAsyncMode(true);
    }
    Pump();
    int total = 0;
    for (TLoadingView& v : Views)
        for (const TPictureFile& f : v.Files) {
            v.IO->LoadFromFilePNG(Write(f));
            ++total;
        }

    for (TLoadingView& v : Views)
        EXPECT_EQ(v.IO->GetThreadsCount(), 3) << "the loads went to workers";
    const double zooms[] = {150, 33, 400, 100, 275, 66};
    for (int passed = 0; passed < total; ++passed) {
        ASSERT_TRUE(TestWait::Until([&] { return Reader.Entered() > passed; })) << passed;
        for (TLoadingView& v : Views) {
            ASSERT_TRUE(Intact(v.View->GetPxBitmap(), v.Files)) << "read " << passed;
            v.View->SetZoom(zooms[passed % 6]);
            v.View->SetViewXY(passed * 7, passed * 3);
            PxViewTest::Rendered(v.View);
        }
        Pump();
        Reader.Pass();
    }
    for (TLoadingView& v : Views) {
        ASSERT_TRUE(TestWait::Until([&] { return v.IO->GetThreadsCount() == 0; }));
        EXPECT_FALSE(v.IO->GetAborting());
    }
    // The last load of each view is what it shows once its messages are handled.
    for (TLoadingView& v : Views) {
        const TPictureFile& last = v.Files.back();
        ASSERT_TRUE(TestWait::Until(
            [&] {
                TPxBitmap* b = v.View->GetPxBitmap();
                return b->GetWidth() == last.Width && b->GetHeight() == last.Height;
            },
            TestWait::DefaultLimit, [] { Pump(); }));
        Pump();
        EXPECT_TRUE(Intact(v.View->GetPxBitmap(), {last}));
        EXPECT_GE(v.Changes, 1);
        EXPECT_EQ(v.View->GetPxBitmap()->GetPixels_ie24RGB(0, last.Height - 1).g, last.Grey);
    }
}

} // namespace
} // namespace pximageview_async_test
