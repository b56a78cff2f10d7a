// Asynchronous mode: which calls go to a worker, one worker at a time per component, the view update
// message, failures on a worker, and waiting and aborting.
#include "pxio_fixtures.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tests/support/waitfor.h"

#include <mutex>
#include <set>
#include <thread>

namespace pximageio_async_test {

namespace {

class PxAsync : public ::testing::Test {
protected:
    void SetUp() override {
        TPxBitmap src;
        FillPattern24(src, 6, 4);
        TPxImageIO w(nullptr);
        w.GetPxBitmap()->Assign(&src);
        w.SaveToFilePNG(Name);
        w.SaveToFileTIFF(Dir.File("source.tif"));
        ASSERT_FALSE(w.GetAborting());
        Counter.Attach(IO);
        IO.SetAttachedPxBitmap(&Target);
        IO.SetAsyncMode(true);
    }
    TScratchFolder Dir;
    TFakeCodec Codec;
    TFakeCodecScope Scope{Codec, {ioPNG, ioTIFF}};
    std::string Name = Dir.File("source.png");
    TPxBitmap Target;
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
};

TEST_F(PxAsync, ACallOnACallersBitmapReturnsAtOnceAndRunsOnAWorker) {
    Codec.Hold();
    std::atomic<uint32_t> finishThread{0};
    IO.SetOnFinishWork([&](TObject*) { finishThread = Thread::CurrentThreadID(); });
    EXPECT_EQ(IO.LoadFromFileTIFF(Dir.File("source.tif")), -1);
    EXPECT_EQ(IO.GetThreadsCount(), 1);
    EXPECT_EQ(IO.GetAsyncRunning(), 1);
    EXPECT_FALSE(IO.IsInsideAsyncThreads());
    Codec.Open();
    IO.WaitThreads(false);
    EXPECT_EQ(IO.GetThreadsCount(), 0);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Target.GetWidth(), 6);
    EXPECT_NE(finishThread.load(), 0u);
    EXPECT_NE(finishThread.load(), Thread::CurrentThreadID()) << "OnFinishWork fires on the worker";
}

TEST_F(PxAsync, AComponentWithItsOwnBitmapNeverGoesAsynchronous) {
    TPxImageIO own(nullptr);
    own.SetAsyncMode(true);
    EXPECT_EQ(own.LoadFromFileTIFF(Dir.File("source.tif")), 1);
    EXPECT_EQ(own.GetThreadsCount(), 0);
    EXPECT_EQ(own.GetPxBitmap()->GetWidth(), 6);

    TBitmap b;
    own.SetAttachedBitmap(&b);
    own.LoadFromFile(Name);
    EXPECT_EQ(own.GetThreadsCount(), 0);
    EXPECT_EQ(b.GetWidth(), 6);
}

// Several calls made at once run one after another, in the order they were made.
TEST_F(PxAsync, WorkersOfOneComponentRunOneAtATimeInOrder) {
    for (int w = 1; w <= 4; ++w) {
        TPxImageIO sync(nullptr);
        FillPattern24(*sync.GetPxBitmap(), w, 2);
        sync.SaveToFilePNG(Dir.File("w" + std::to_string(w) + ".png"));
    }
    Codec.Hold();
    std::mutex lock;
    std::vector<int32_t> widths;
    // Runs on the worker right after its load, before the next call may begin.
    IO.SetOnFinishWork([&](TObject*) {
        std::lock_guard<std::mutex> g(lock);
        widths.push_back(Target.GetWidth());
    });
    for (int w : {3, 1, 4, 2})
        IO.LoadFromFile(Dir.File("w" + std::to_string(w) + ".png"));
    for (int i = 0; i < 3; ++i)
        IO.SaveToFilePNG(Dir.File("out" + std::to_string(i) + ".png"));
    EXPECT_GE(IO.GetThreadsCount(), 1);
    // Each codec call waits as it begins; while it waits, no other call of the component has begun.
    // The calls are let through one at a time until the component's work is done.
    for (int seen = 0;;) {
        ASSERT_TRUE(
            TestWait::Until([&] { return Codec.Entered.load() > seen || IO.GetThreadsCount() == 0; }));
        if (Codec.Entered.load() == seen) break;
        seen = Codec.Entered.load();
        EXPECT_EQ(Codec.Running.load(), 1) << seen;
        Codec.Pass();
    }
    IO.WaitThreads(false);
    EXPECT_EQ(Codec.MostRunning, 1) << "never two calls of one component at once";
    EXPECT_EQ(widths, (std::vector<int32_t>{3, 1, 4, 2, 2, 2, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadAll(Dir.File("out" + std::to_string(i) + ".png"))[4], 2)
            << "written after the last load";
}

// Separate components run in parallel: both calls are under way at once; each keeps its own calls in
// turn.
TEST_F(PxAsync, SeparateComponentsAreIndependent) {
    Codec.Hold();
    TPxBitmap b2;
    TPxImageIO other(nullptr);
    other.SetAttachedPxBitmap(&b2);
    other.SetAsyncMode(true);
    IO.LoadFromFile(Name);
    other.LoadFromFile(Name);
    EXPECT_TRUE(TestWait::Until([&] { return Codec.Running.load() == 2; }));
    Codec.Open();
    IO.WaitThreads(false);
    other.WaitThreads(false);
    EXPECT_EQ(Target.GetWidth(), 6);
    EXPECT_EQ(b2.GetWidth(), 6);
}

TEST_F(PxAsync, AnExceptionOnAWorkerSetsAborting) {
    Codec.ThrowRead = true;
    IO.LoadFromFilePNG(Name);
    IO.WaitThreads(false);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(), "Exception in TPxIOThread.Execute: fake read failure");
    EXPECT_EQ(IO.GetThreadsCount(), 0);
    EXPECT_EQ(Counter.Finished, 1) << "the member finished before the exception left it";
}

TEST_F(PxAsync, WaitThreadsWithAbortStopsTheRunningCallAndDropsTheWaitingOnes) {
    Codec.Hold();
    for (int i = 0; i < 5; ++i)
        IO.LoadFromFile(Name);
    // The first call has begun and waits; once the abort is under way it is let go.
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Running.load() == 1; }));
    std::thread release([&] {
        TestWait::Until([&] { return IO.GetAborting(); });
        Codec.Open();
    });
    IO.WaitThreads(true);
    release.join();
    EXPECT_EQ(IO.GetThreadsCount(), 0);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Codec.Reads, 1) << "the calls still waiting were dropped";
}

TEST_F(PxAsync, DestroyingAComponentWaitsForItsWorkers) {
    // The calls are held until the first has begun, from another thread: the component is destroyed
    // while its worker waits.
    Codec.Hold();
    std::thread release([&] {
        TestWait::Until([&] { return Codec.Entered.load() >= 1; });
        Codec.Open();
    });
    TPxBitmap b;
    {
        TPxImageIO io(nullptr);
        io.SetAttachedPxBitmap(&b);
        io.SetAsyncMode(true);
        io.LoadFromFile(Name);
        io.LoadFromFile(Name);
    }
    release.join();
    EXPECT_EQ(b.GetWidth(), 6);
    EXPECT_EQ(Codec.Reads, 2);
}

// A component of a class that overrides an operation: the worker calls the override again, so the
// descendant's own code runs there too.
class TRecordingIO : public TPxImageIO {
public:
    using TPxImageIO::TPxImageIO;
    ~TRecordingIO() override { WaitThreads(false); }
    void LoadFromStream(TStream* Stream) override {
        Threads.push_back(Thread::CurrentThreadID());
        TPxImageIO::LoadFromStream(Stream);
    }
    // The caller's thread adds the first entry before the worker exists, the worker the second.
    std::vector<uint32_t> Threads;
};

TEST_F(PxAsync, ADescendantsOverrideRunsOnTheWorker) {
    TPxBitmap target;
    TRecordingIO io(nullptr);
    io.SetAttachedPxBitmap(&target);
    io.SetAsyncMode(true);
    TFileStream fs(Name, fmOpenRead);
    io.LoadFromStream(&fs);
    io.WaitThreads(false);
    ASSERT_EQ(io.Threads.size(), 2u);
    EXPECT_EQ(io.Threads[0], Thread::CurrentThreadID());
    EXPECT_NE(io.Threads[1], Thread::CurrentThreadID()) << "the worker ran the override";
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(io.GetParams()->FileType, ioPNG);
    EXPECT_EQ(target.GetWidth(), 6);
}

TEST_F(PxAsync, SavesAndStreamLoadsGoToTheWorkerToo) {
    TMemoryStream s;
    FillPattern24(Target, 3, 2);
    IO.SaveToStream(&s, ioPNG);
    IO.WaitThreads(false);
    EXPECT_GT(s.GetSize(), 0);
    s.SetPosition(0);
    Target.FreeImage();
    IO.LoadFromStream(&s);
    IO.WaitThreads(false);
    EXPECT_EQ(Target.GetWidth(), 3);
    EXPECT_EQ(IO.GetParams()->FileType, ioPNG);
}

// A worker does not touch the view: it posts the view update message to the view's window.
TEST_F(PxAsync, TheViewGetsTheUpdateMessageFromAWorker) {
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 200, 100);
    auto* view = new TTestView(form, true);
    view->SetParent(form);
    view->SetBounds(0, 0, 100, 50);
    HWND h = view->GetHandle();
    ASSERT_TRUE(view->HandleAllocated());

    TPxImageIO io(nullptr);
    io.SetAttachedPxImage(view);
    io.SetAsyncMode(true);
    io.LoadFromFilePNG(Name);
    io.WaitThreads(false);
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(view->GetPxBitmap()->GetWidth(), 0) << "the worker decodes into a bitmap of its own";
    EXPECT_EQ(view->Updates, 0) << "no direct repaint from the worker";
    EXPECT_EQ(view->ImageChanges, 0);
    MSG m;
    EXPECT_TRUE(Windows::PeekMessage(m, h, WM_PXVIEWUPDATE, WM_PXVIEWUPDATE, PM_REMOVE));
    EXPECT_EQ(WM_PXVIEWUPDATE, 8024u);
    // The view takes the picture over when it handles the message.
    EXPECT_TRUE(view->TakeHandedPicture());
    EXPECT_EQ(view->GetPxBitmap()->GetWidth(), 6);
    EXPECT_FALSE(view->TakeHandedPicture()) << "taken once";
    io.SetAttachedPxImage(nullptr);
    delete form;
    GuiTest::PumpUntilIdle();
}

} // namespace
} // namespace pximageio_async_test
