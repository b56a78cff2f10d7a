// Saving to files: the old file survives a failing writer, nothing temporary is left behind, and the
// working bitmap is brought to a depth the writers take.
#include "pxio_fixtures.h"

#include <sys/stat.h>

namespace pximageio_save_test {

namespace {

class PxSave : public ::testing::Test {
protected:
    void SetUp() override {
        Counter.Attach(IO);
        FillPattern24(*IO.GetPxBitmap(), 6, 5);
    }
    TScratchFolder Dir;
    TFakeCodec Codec;
    TFakeCodecScope Scope{Codec, {ioPNG, ioTIFF}};
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
    const std::vector<uint8_t> OldContent{'o', 'l', 'd', ' ', 'f', 'a', 'x'};
};

TEST_F(PxSave, ASuccessfulSaveReplacesTheOldFile) {
    const std::string name = Dir.File("FAX_0001.PNG");
    WriteAll(name, OldContent);
    IO.SaveToFile(name);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"FAX_0001.PNG"});
    std::vector<uint8_t> now = ReadAll(name);
    ASSERT_GE(now.size(), 4u);
    EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "FAKE");
    // The re-save of the same reception overwrites it again.
    FillPattern24(*IO.GetPxBitmap(), 9, 2);
    IO.SaveToFile(name);
    TPxImageIO back(nullptr);
    back.LoadFromFile(name);
    EXPECT_EQ(back.GetPxBitmap()->GetWidth(), 9);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"FAX_0001.PNG"});
}

// A file that a save replaces keeps its permissions.
TEST_F(PxSave, AReplacedFileKeepsItsPermissions) {
    const std::string name = Dir.File("FAX_0002.PNG");
    WriteAll(name, OldContent);
    ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
    IO.SaveToFile(name);
    EXPECT_FALSE(IO.GetAborting());
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::vector<uint8_t> now = ReadAll(name);
    ASSERT_GE(now.size(), 4u);
    EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "FAKE");
}

// A writer that fails (abort flag) or raises leaves the old file untouched and no temporary file.
TEST_F(PxSave, AFailingWriterKeepsTheOldFile) {
    const std::string name = Dir.File("FAX_0002.PNG");
    struct Case {
        const char* What;
        bool Fail;
        bool Throw;
    } cases[] = {{"abort flag", true, false}, {"exception", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteAll(name, OldContent);
        Codec.FailWrite = c.Fail;
        Codec.ThrowWrite = c.Throw;
        int finished = Counter.Finished;
        if (c.Throw)
            EXPECT_THROW(IO.SaveToFile(name), EWriteError);
        else
            IO.SaveToFile(name);
        EXPECT_TRUE(IO.GetAborting() || c.Throw);
        EXPECT_EQ(Counter.Finished, finished + 1) << "completion is signalled also on failure";
        EXPECT_EQ(ReadAll(name), OldContent);
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{"FAX_0002.PNG"});
    }
    // A first save that fails leaves no file at all.
    Codec.ThrowWrite = false;
    Codec.FailWrite = true;
    IO.SaveToFileTIFF(Dir.File("new.tif"));
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"FAX_0002.PNG"});
}

TEST_F(PxSave, AFolderThatCannotTakeTheFileRaisesAfterFinishing) {
    EXPECT_THROW(IO.SaveToFile(Dir.File("missing/fax.png")), EFCreateError);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(Codec.Writes, 0);
}

// Saves write 1-bit and 24-bit images; other depths become 24-bit first, in the attached image itself.
TEST_F(PxSave, PixelFormatsOfTheSavedImage) {
    TPxBitmap grey;
    grey.Allocate(4, 3, px8g);
    grey.Fill(77);
    IO.SetAttachedPxBitmap(&grey);
    IO.SaveToFile(Dir.File("grey.png"));
    EXPECT_EQ(grey.GetPixelFormat(), px24RGB);
    EXPECT_EQ(grey.GetPixels(1, 1), (TRGB{77, 77, 77}));
    std::vector<uint8_t> b = ReadAll(Dir.File("grey.png"));
    EXPECT_EQ(b[12], 24);

    TPxBitmap bw;
    bw.Allocate(9, 2, px1g);
    bw.SetPixels_ie1g(3, 1, true);
    IO.SetAttachedPxBitmap(&bw);
    IO.SaveToFile(Dir.File("bw.tif"));
    EXPECT_EQ(bw.GetPixelFormat(), px1g);
    b = ReadAll(Dir.File("bw.tif"));
    EXPECT_EQ(b[12], 1);
}

// The alpha channel goes to the PNG writer as a mask, and comes back from the reader.
TEST_F(PxSave, AlphaChannelTravelsAsAMask) {
    IO.SaveToFilePNG(Dir.File("plain.png"));
    EXPECT_FALSE(Codec.LastMaskGiven);
    IO.GetPxBitmap()->GetAlphaChannel()->Fill(0);
    IO.GetPxBitmap()->SetAlpha(2, 3, 200);
    IO.SaveToFilePNG(Dir.File("alpha.png"));
    EXPECT_TRUE(Codec.LastMaskGiven);

    TPxImageIO back(nullptr);
    back.LoadFromFilePNG(Dir.File("alpha.png"));
    ASSERT_TRUE(back.GetPxBitmap()->GetHasAlphaChannel());
    EXPECT_EQ(back.GetPxBitmap()->GetAlpha(2, 3), 200);
    EXPECT_EQ(back.GetPxBitmap()->GetAlpha(0, 0), 0);
    back.LoadFromFilePNG(Dir.File("plain.png"));
    EXPECT_FALSE(back.GetPxBitmap()->GetHasAlphaChannel()) << "a load drops the old alpha channel";
}

TEST_F(PxSave, ProgressOfAReaderReachesOnProgress) {
    IO.SaveToFilePNG(Dir.File("p.png"));
    std::vector<int32_t> seen;
    TPxImageIO r(nullptr);
    r.SetOnProgress([&](TObject* Sender, int32_t per) {
        EXPECT_EQ(Sender, &r);
        seen.push_back(per);
    });
    r.LoadFromFilePNG(Dir.File("p.png"));
    EXPECT_EQ(seen, (std::vector<int32_t>{20, 40, 60, 80, 100, 100}));
}

} // namespace
} // namespace pximageio_save_test
