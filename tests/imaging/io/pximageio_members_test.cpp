// Content detection of files, the registry's GIF status, the multi-image routines and members, the
// metafile member on workers and the scanner members, and the PNG codec on workers.
#include "pxpng_fixtures.h"

#include "imaging/io/pxtwain_acquire.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/metafile_builder.h"

#include <mutex>

namespace pximageio_members_test {

namespace {

class PxMembers : public ::testing::Test {
protected:
    void SetUp() override {
        FillPattern24(*IO.GetPxBitmap(), 6, 4);
        IO.SaveToFilePNG(Png);
        ASSERT_FALSE(IO.GetAborting());
        Counter.Attach(IO);
    }
    TScratchFolder Dir;
    std::string Png = Dir.File("picture.png");
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
};

TEST_F(PxMembers, FindFileFormatAndKnownExtensions) {
    using Pximageio::FindFileFormat;
    EXPECT_EQ(FindFileFormat(Png, true), ioPNG);
    std::filesystem::copy_file(Png, Dir.File("picture.bmp"));
    EXPECT_EQ(FindFileFormat(Dir.File("picture.bmp"), false), ioPNG);
    EXPECT_EQ(FindFileFormat(Dir.File("picture.bmp"), true), 0) << "content and extension disagree";
    std::filesystem::copy_file(Png, Dir.File("picture.xyz"));
    EXPECT_EQ(FindFileFormat(Dir.File("picture.xyz"), true), 0) << "an extension no row lists";
    EXPECT_EQ(FindFileFormat(Dir.File("missing.png"), true), 0);

    // Icons and cursors look alike: the extension decides.
    TFakeCodec codec;
    TFakeCodecScope scope(codec, {ioICO, ioCUR});
    WriteAll(Dir.File("arrow.cur"), {'F', 'A', 'K', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 24, 0});
    std::filesystem::copy_file(Dir.File("arrow.cur"), Dir.File("arrow.ico"));
    EXPECT_EQ(FindFileFormat(Dir.File("arrow.cur"), false), ioICO);
    EXPECT_EQ(FindFileFormat(Dir.File("arrow.cur"), true), ioCUR);
    EXPECT_EQ(FindFileFormat(Dir.File("arrow.ico"), true), ioICO);

    EXPECT_TRUE(Pximageio::IsKnownFormat("scan.TIF"));
    EXPECT_TRUE(Pximageio::IsKnownFormat("c:\\pictures\\old.pix"));
    EXPECT_FALSE(Pximageio::IsKnownFormat("notes.txt"));
    EXPECT_FALSE(Pximageio::IsKnownFormat("README"));
}

// Files made by another program are known by their content: the formats the built-in tests know
// without a codec, and PNG by its codec's signature test; each agrees with its extension.
TEST_F(PxMembers, FilesMadeByImageMagickAreDetectedByContent) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOL(convert);
    struct TCase {
        const char* Name;
        const char* Options;
        int32_t Type;
        const char* Head;
    };
    for (const TCase& c :
         {TCase{"a.bmp", "", ioBMP, "BM"}, TCase{"a.gif", "", ioGIF, "GIF"},
          TCase{"a.pcx", "", ioPCX, "\x0A"}, TCase{"le.tif", "-define tiff:endian=lsb", ioTIFF, "II"},
          TCase{"be.tif", "-define tiff:endian=msb", ioTIFF, "MM"}, TCase{"a.png", "", ioPNG, "\x89PNG"}}) {
        SCOPED_TRACE(c.Name);
        const std::string name = Dir.File(c.Name);
        const TRun made = RunCommand(convert + " -size 40x10 gradient:red-blue " + c.Options + " " + name);
        ASSERT_EQ(made.Code, 0) << made.Out;
        const std::vector<uint8_t> bytes = ReadAll(name);
        const std::string head = c.Head;
        ASSERT_GE(bytes.size(), head.size());
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + long(head.size())), head)
            << "ImageMagick's layout";
        TFileStream fs(name, fmOpenRead);
        EXPECT_EQ(Pximageio::FindStreamFormat(&fs), c.Type);
        EXPECT_EQ(Pximageio::FindFileFormat(name, true), c.Type);
    }
}

TEST_F(PxMembers, GIFIsOfferedOnlyWithItsCoderHooks) {
    TPxFileFormatInfo* gif = Pximageio::PxFileFormatGetInfo(ioGIF);
    ASSERT_NE(gif, nullptr);
    const TPxFileFormatInfo saved = *gif;
    Pximageio::PxUpdateGIFStatus();
    EXPECT_EQ(gif->ReadFunction, nullptr);
    EXPECT_EQ(gif->WriteFunction, nullptr);
    Pximageio::DefGIF_LZWDECOMPFUNC = [](TStream*, int32_t, int32_t, uint8_t*, bool) {};
    Pximageio::PxUpdateGIFStatus();
    EXPECT_NE(gif->ReadFunction, nullptr);
    EXPECT_EQ(gif->WriteFunction, nullptr);
    Pximageio::DefGIF_LZWDECOMPFUNC = nullptr;
    *gif = saved;
}

TEST_F(PxMembers, MultiImageRoutinesWaitForTheirCodecs) {
    // GIF, TIFF and icons have their codecs: a file of none of them has no frames, pages or images
    // and is left alone.
    const std::vector<uint8_t> png = ReadAll(Png);
    EXPECT_EQ(Pximageio::DeleteGifIm(Png, 0), 0);
    EXPECT_EQ(Pximageio::DeleteTIFFImGroup(Png, {0, 1}), 0);
    EXPECT_EQ(Pximageio::EnumTIFFIm(Png), 0);
    EXPECT_EQ(ReadAll(Png), png);
    EXPECT_EQ(Pximageio::EnumICOIm(Png), 0) << "a file that is no icon has no images";
    EXPECT_EQ(Pximageio::EnumGifIm(Png), 0);
    EXPECT_FALSE(Pximageio::CheckAniGif(Png));
    EXPECT_THROW(Pximageio::EnumTIFFIm(Dir.File("missing.tif")), EFOpenError);

    // The component's members: Aborting with the reason, completion once.
    EXPECT_EQ(IO.InsertToFileTIFF(Png), 0);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_FALSE(IO.GetErrorText().empty());
    EXPECT_EQ(IO.InsertToFileGif(Png), 0);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 2);
}

TEST_F(PxMembers, MultiImageRoutinesReachTheCodec) {
    std::vector<int32_t> deleted;
    int inserts = 0;
    TPxCodec c;
    c.CountImages = [](TStream* S) { return int32_t(S->GetSize()); };
    c.DeleteImages = [&](TStream*, const std::vector<int32_t>& I) {
        deleted = I;
        return 7;
    };
    c.IsAnimated = [](TStream*) { return true; };
    c.InsertImage = [&](TPxWriteArgs& A) {
        ++inserts;
        EXPECT_TRUE(A.Append);
        EXPECT_EQ(A.Bitmap, IO.GetPxBitmap());
        return 3;
    };
    const int64_t size = int64_t(ReadAll(Png).size());
    // The codecs registered before come back afterwards.
    std::vector<std::pair<int32_t, TPxCodec>> saved;
    for (int32_t type : {ioGIF, ioTIFF, ioICO})
        if (const TPxCodec* old = Pximageio::PxGetCodec(type)) saved.push_back({type, *old});
    for (int32_t type : {ioGIF, ioTIFF, ioICO})
        Pximageio::PxRegisterCodec(type, c);
    EXPECT_EQ(Pximageio::EnumTIFFIm(Png), size);
    EXPECT_EQ(Pximageio::EnumGifIm(Png), size);
    EXPECT_EQ(Pximageio::EnumICOIm(Png), size);
    EXPECT_TRUE(Pximageio::CheckAniGif(Png));
    EXPECT_EQ(Pximageio::DeleteTIFFImGroup(Png, {2, 0}), 7);
    EXPECT_EQ(deleted, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(Pximageio::DeleteGifIm(Png, 4), 7);
    EXPECT_EQ(deleted, (std::vector<int32_t>{4}));
    IO.GetParams()->GIF_XPos = 10;
    EXPECT_EQ(IO.InsertToFileGif(Png), 3);
    EXPECT_EQ(IO.GetParams()->GIF_WinWidth, 16) << "the screen grows to hold the frame";
    EXPECT_EQ(IO.InsertToFileTIFF(Png), 3);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(inserts, 2);
    EXPECT_THROW(IO.InsertToFileTIFF(Dir.File("missing.tif")), EFOpenError);
    EXPECT_TRUE(IO.GetAborting());
    for (int32_t type : {ioGIF, ioTIFF, ioICO})
        Pximageio::PxUnregisterCodec(type);
    for (auto& [type, codec] : saved)
        Pximageio::PxRegisterCodec(type, codec);
}

// No source manager where the acquisition looks for one.
struct TNoSourceManager {
    TNoSourceManager() { Imscan::SetSourceManagerPath("/nonexistent/libtwaindsm.so.2"); }
    ~TNoSourceManager() { Imscan::SetSourceManagerPath(""); }
};

TEST_F(PxMembers, ScannersAreNotAvailable) {
    TNoSourceManager noManager;
    EXPECT_FALSE(IO.Acquire());
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 6) << "the image is kept";
    EXPECT_FALSE(IO.SelectAcquireSource());
}

// In asynchronous mode the members go to a worker and answer at once; an acquisition waits for them.
TEST_F(PxMembers, MembersOnWorkers) {
    TPxBitmap target;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&target);
    io.SetAsyncMode(true);
    TFinishCounter counter;
    counter.Attach(io);
    EXPECT_EQ(io.InsertToFileTIFF(Png), -1);
    {
        // An acquisition has windows: it runs on the window thread once the calls before it ended.
        TNoSourceManager noManager;
        EXPECT_FALSE(io.Acquire());
        EXPECT_EQ(io.GetThreadsCount(), 0);
        EXPECT_EQ(counter.Finished, 2);
    }
    Mftest::TEmfBuilder drawing(10, 10);
    WriteAll(Dir.File("drawing.emf"), drawing.Bytes());
    io.ImportMetafile(Dir.File("drawing.emf"), 10, 10);
    io.LoadFromFilePNG(Png);
    io.WaitThreads(false);
    EXPECT_EQ(counter.Finished, 4);
    EXPECT_FALSE(io.GetAborting()) << "the load came last";
    EXPECT_TRUE(SamePixels(target, *IO.GetPxBitmap()));
}

// A load on a worker reaches the view through its window: the view refreshes on the window thread,
// while the component's own events fire on the worker.
TEST_F(PxMembers, TheViewRefreshesOnTheWindowThread) {
    auto* form = new TForm(nullptr);
    auto* view = new TTestView(form, true);
    view->SetParent(form);
    view->SetBounds(0, 0, 100, 50);
    ASSERT_NE(view->GetHandle(), HWND(0));
    TPxImageIO io(nullptr);
    io.SetAttachedPxImage(view);
    io.SetAsyncMode(true);
    std::atomic<uint32_t> finishThread{0};
    io.SetOnFinishWork([&](TObject*) { finishThread = Thread::CurrentThreadID(); });
    io.LoadFromFilePNG(Png);
    io.WaitThreads(false);
    EXPECT_FALSE(io.GetAborting());
    EXPECT_NE(finishThread.load(), Thread::CurrentThreadID());
    EXPECT_EQ(view->Updates, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(view->UpdateMessageThread, Thread::CurrentThreadID());
    EXPECT_EQ(view->Updates, 1);
    EXPECT_EQ(view->ImageChanges, 1);
    EXPECT_TRUE(SamePixels(*view->GetPxBitmap(), *IO.GetPxBitmap()));
    io.SetAttachedPxImage(nullptr);
    delete form;
    GuiTest::PumpUntilIdle();
}

// With AutoAdjustDPI a load equalises the resolution of what it brings: 6 x 4 pixels at 200 x 100 dpi
// become 6 x 8 at 200 x 200, on the window thread and on a worker that hands the picture to a view.
TEST_F(PxMembers, ALoadEqualisesTheResolutionWhenAsked) {
    IO.GetParams()->DpiX = 200;
    IO.GetParams()->DpiY = 100;
    const std::string bmp = Dir.File("uneven.bmp");
    IO.SaveToFileBMP(bmp);
    ASSERT_FALSE(IO.GetAborting());
    const auto check = [](TPxImageIO& Io, TPxBitmap& Got, const char* Where) {
        SCOPED_TRACE(Where);
        EXPECT_FALSE(Io.GetAborting());
        EXPECT_EQ(Got.GetWidth(), 6);
        EXPECT_EQ(Got.GetHeight(), 8);
        EXPECT_EQ(Io.GetParams()->DpiX, 200);
        EXPECT_EQ(Io.GetParams()->DpiY, 200);
    };
    TPxImageIO io(nullptr);
    io.LoadFromFile(bmp);
    EXPECT_EQ(io.GetPxBitmap()->GetHeight(), 4) << "off by default";
    io.SetAutoAdjustDPI(true);
    io.LoadFromFile(bmp);
    check(io, *io.GetPxBitmap(), "window thread");

    auto* form = new TForm(nullptr);
    auto* view = new TTestView(form, true);
    view->SetParent(form);
    view->SetBounds(0, 0, 100, 50);
    ASSERT_NE(view->GetHandle(), HWND(0));
    TPxImageIO async(nullptr);
    async.SetAttachedPxImage(view);
    async.SetAsyncMode(true);
    async.SetAutoAdjustDPI(true);
    async.LoadFromFile(bmp);
    async.WaitThreads(false);
    GuiTest::PumpUntilIdle();
    check(async, *view->GetPxBitmap(), "worker");
    async.SetAttachedPxImage(nullptr);
    delete form;
    GuiTest::PumpUntilIdle();
}

// The codec keeps its state to itself: separate components decode and encode at once.
TEST_F(PxMembers, PngOnSeveralWorkersAtOnce) {
    TPxImageIO w(nullptr);
    FillFax(*w.GetPxBitmap(), 400, 300);
    w.SaveToFilePNG(Png);
    constexpr int N = 6;
    std::vector<std::unique_ptr<TPxBitmap>> targets;
    std::vector<std::unique_ptr<TPxImageIO>> ios;
    for (int i = 0; i < N; ++i) {
        targets.push_back(std::make_unique<TPxBitmap>());
        ios.push_back(std::make_unique<TPxImageIO>(nullptr));
        ios.back()->SetAttachedPxBitmap(targets.back().get());
        ios.back()->SetAsyncMode(true);
    }
    for (int i = 0; i < N; ++i) {
        ios[size_t(i)]->LoadFromFilePNG(Png);
        ios[size_t(i)]->SaveToFilePNG(Dir.File("copy" + std::to_string(i) + ".png"));
    }
    for (auto& io : ios)
        io->WaitThreads(false);
    for (int i = 0; i < N; ++i) {
        EXPECT_FALSE(ios[size_t(i)]->GetAborting());
        EXPECT_TRUE(SamePixels(*targets[size_t(i)], *w.GetPxBitmap()));
        EXPECT_EQ(InflateIDAT(ReadAll(Dir.File("copy" + std::to_string(i) + ".png"))),
                  InflateIDAT(ReadAll(Png)));
    }
}

} // namespace
} // namespace pximageio_members_test
