// Choosing the format: by extension, by file type number, by the registry and by content; formats
// whose codec is missing; the completion signals of each path.
#include "pxio_fixtures.h"

namespace pximageio_routing_test {

namespace {

// Each test drives one component, IO, whose completion signals Counter records. Source is the 5 by
// 4 reference picture that loads are compared with. Writer is a codec of the fixture's own, so the
// files it prepares never show up in the read and write counts of a test's own codec.
class PxRouting : public ::testing::Test {
protected:
    void SetUp() override {
        Counter.Attach(IO);
        FillPattern24(Source, 5, 4);
    }
    // Writes the test image in the fake format to a file.
    void WriteFake(const std::string& Name) {
        // The registration lasts for this one save. A test that wants the file read back has to
        // register its own codec, and a test without one sees PNG as a format with no codec.
        TFakeCodecScope scope(Writer, {ioPNG});
        TPxImageIO w(nullptr);
        // A second component does the writing, so the parameters, Aborting flag and completion
        // count of IO stay as the test left them.
        w.GetPxBitmap()->Assign(&Source);
        // The PNG member is called directly, so the bytes are the same whatever extension Name
        // has. That is how "image.tiff" or "picture.xyz" can hold a valid fake image.
        w.SaveToFilePNG(Name);
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_FALSE(w.GetAborting());
    }
    TScratchFolder Dir;
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
    TPxBitmap Source;
    TFakeCodec Writer;
};

// Every extension of the switches reaches its format's member, whatever its letter case.
TEST_F(PxRouting, ExtensionsReachTheirFormatsMembers) {
    struct Case {
        const char* Ext;
        int32_t Type;
    } cases[] = {{".PNG", ioPNG}, {".png", ioPNG},   {".Jpg", ioJPEG},  {".jpeg", ioJPEG}, {".jpe", ioJPEG},
                 {".jp2", ioJP2}, {".J2C", ioJ2K},   {".tiff", ioTIFF}, {".FAX", ioTIFF},  {".g3n", ioTIFF},
                 {".pcx", ioPCX}, {".gif", ioGIF},   {".dib", ioBMP},   {".rle", ioBMP},   {".cur", ioCUR},
                 {".ico", ioICO}, {".targa", ioTGA}, {".win", ioTGA},   {".ppm", ioPXM},   {".pbm", ioPXM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ext);
        std::string name = Dir.File(std::string("image") + c.Ext);
        WriteFake(name);
        // A fresh codec for each case starts its counters at zero, so the checks for exactly one
        // read and one write hold per extension.
        TFakeCodec codec;
        // Only the expected format gets the fake codec. If the extension led to another format's
        // member, Reads would stay 0.
        TFakeCodecScope scope(codec, {c.Type});
        IO.LoadFromFile(name);
        EXPECT_EQ(codec.Reads, 1);
        EXPECT_FALSE(IO.GetAborting());
        EXPECT_EQ(IO.GetParams()->FileType, c.Type);
        EXPECT_EQ(IO.GetParams()->FileName, name);
        EXPECT_TRUE(SamePixels(*IO.GetPxBitmap(), Source));
        // Cursors can be loaded but have no writer, so the save half is left out for them.
        if (c.Type != ioCUR) {
            std::string out = Dir.File(std::string("copy") + c.Ext);
            IO.SaveToFile(out);
            EXPECT_EQ(codec.Writes, 1);
            // The copy is byte for byte the input because the same pixels went through the same
            // fake writer. This also shows that the save took the loaded picture.
            EXPECT_EQ(ReadAll(out), ReadAll(name));
        }
    }
}

TEST_F(PxRouting, TheFaxSaveReachesThePNGMember) {
    TFakeCodec png;
    TFakeCodecScope scope(png, {ioPNG});
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(8, 3);
    // From here the component works on the caller's bitmap: the save takes its pixels from it and
    // the later load writes into it.
    IO.SetAttachedBitmap(&picture);
    // A value set here has to come out in LastCompression, which proves that the parameters travel
    // with the save down to the codec.
    IO.GetParams()->PNG_Compression = 6;
    IO.SaveToFile(Dir.File("FAX_0001.PNG"));
    EXPECT_EQ(png.Writes, 1);
    EXPECT_EQ(png.LastCompression, 6);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(Counter.LastProgress, 100);
    // Comparing the whole folder listing also catches any extra file left beside the result.
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"FAX_0001.PNG"});
    EXPECT_EQ(IO.GetParams()->FileType, 0) << "the format members do not record the file";

    IO.LoadFromFilePNG(Dir.File("FAX_0001.PNG"));
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(png.Reads, 1);
    EXPECT_EQ(picture.GetWidth(), 8) << "the load lands in the attached bitmap";
}

TEST_F(PxRouting, UnknownSaveExtensionAbortsWithoutFinishing) {
    // An unlisted extension, no extension at all, and three formats that have a load route but no
    // writer must all end the same way.
    for (const char* name : {"picture.xyz", "picture", "picture.cur", "picture.wmf", "picture.emf"}) {
        SCOPED_TRACE(name);
        Counter.Finished = 0;
        // The flag has to be cleared on each pass, or the true left by the previous name would
        // satisfy the check below.
        IO.SetAborting(false);
        IO.SaveToFile(Dir.File(name));
        EXPECT_TRUE(IO.GetAborting());
        EXPECT_EQ(Counter.Finished, 0);
    }
    EXPECT_TRUE(Dir.Names().empty()) << "nothing is written";
}

TEST_F(PxRouting, UnknownLoadExtensionAbortsAndFinishes) {
    // The content is a valid fake image, so only the extension can be the cause of the refusal.
    WriteFake(Dir.File("picture.xyz"));
    // Stale values are planted in the name, the type and the IPTC list, so the checks below can
    // tell a real reset from fields that were empty all along.
    IO.GetParams()->FileName = "old";
    IO.GetParams()->FileType = 8;
    IO.GetParams()->IPTC_Info->AddStringItem(2, 5, "old");
    IO.LoadFromFile(Dir.File("picture.xyz"));
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    EXPECT_EQ(IO.GetParams()->FileName, "");
    EXPECT_EQ(IO.GetParams()->FileType, 0);
    EXPECT_EQ(IO.GetParams()->IPTC_Info->GetCount(), 0);
}

TEST_F(PxRouting, EmptyNames) {
    // Loading and saving differ for an empty name: the load aborts and signals completion, while
    // the save leaves both the flag and the count untouched.
    IO.LoadFromFile("");
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    IO.SetAborting(false);
    IO.SaveToFile("");
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
}

// Until a format's codec is there, its members behave as for an unknown format.
TEST_F(PxRouting, MembersOfFormatsWithoutCodecActAsUnknown) {
    // PCX stands for a format whose codec is missing.
    const TPxCodec pcx = *Pximageio::PxGetCodec(ioPCX);
    // The codec was copied above because the registry's own entry goes away with this call.
    Pximageio::PxUnregisterCodec(ioPCX);
    // Putting the codec back in a destructor keeps later tests intact even if this one is left
    // early by an exception. The reference stays valid because pcx is declared first and so
    // destroyed last.
    struct TRestore {
        const TPxCodec& Codec;
        ~TRestore() { Pximageio::PxRegisterCodec(ioPCX, Codec); }
    } restore{pcx};
    WriteFake(Dir.File("picture.png"));
    // The fixture's PNG codec went away when WriteFake returned, so this file is present but has
    // no codec to read it.
    IO.LoadFromFile(Dir.File("picture.png"));
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    IO.SetAborting(false);
    IO.SaveToFile(Dir.File("other.pcx"));
    EXPECT_TRUE(IO.GetAborting());
    // The count stays at 1: a refused save sends no completion signal, whereas a refused load
    // does.
    EXPECT_EQ(Counter.Finished, 1);
    // The format member reports failure through its result of 0 and still signals completion,
    // which takes the count to 2.
    EXPECT_EQ(IO.LoadFromFileTIFF(Dir.File("picture.png")), 0);
    EXPECT_EQ(Counter.Finished, 2);
    TMemoryStream s;
    IO.SetAborting(false);
    IO.SaveToStream(&s, ioCUR);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(Counter.Finished, 2);
    // An address nothing answers at fails (port 1 of the loopback address refuses at once).
    IO.SetAborting(false);
    // The scheme is in capitals, so recognising a web address must not depend on letter case.
    IO.LoadFromFile("HTTP://127.0.0.1:1/a.png");
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 3);
    // Metafiles are drawn through ImportMetafile: one that is missing raises as a missing file does.
    for (const char* name : {"drawing.wmf", "drawing.EMF"}) {
        IO.SetAborting(false);
        EXPECT_THROW(IO.LoadFromFile(Dir.File(name)), EFOpenError) << name;
        EXPECT_TRUE(IO.GetAborting()) << name;
    }
    // Both metafile loads signalled completion although they raised: 3 before the loop plus 2
    // gives 5.
    EXPECT_EQ(Counter.Finished, 5);
}

TEST_F(PxRouting, AMissingFileRaisesAfterFinishingWithAbortingSet) {
    TFakeCodec png;
    TFakeCodecScope scope(png, {ioPNG});
    // The exception reaches the caller, but the completion signal and the Aborting flag must be in
    // place by then, so a listener is not left waiting.
    EXPECT_THROW(IO.LoadFromFilePNG(Dir.File("missing.png")), EFOpenError);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
}

TEST_F(PxRouting, NoWorkingBitmapOnlySignalsCompletion) {
    TFakeCodec png;
    TFakeCodecScope scope(png, {ioPNG});
    WriteFake(Dir.File("a.png"));
    // Without a bitmap there is nothing to load into or save from. The format members still signal
    // completion, while LoadFromFile returns before it reaches any of them.
    IO.SetPxBitmap(nullptr);
    IO.LoadFromFile(Dir.File("a.png"));
    EXPECT_EQ(Counter.Finished, 0) << "LoadFromFile returns at once";
    IO.LoadFromFilePNG(Dir.File("a.png"));
    EXPECT_EQ(Counter.Finished, 1);
    IO.SaveToFilePNG(Dir.File("b.png"));
    EXPECT_EQ(Counter.Finished, 2);
    // WriteFake used the fixture's own codec, so a sum of 0 means that neither the loads nor the
    // save got as far as the codec.
    EXPECT_EQ(png.Reads + png.Writes, 0);
}

// An extension only the registry knows goes through the registry row; the Targa row's routine hands
// the file to the Targa codec, which refuses a file that is not Targa.
TEST_F(PxRouting, RegistryOnlyExtensionGoesThroughTheRow) {
    WriteFake(Dir.File("picture.pix"));
    IO.LoadFromFile(Dir.File("picture.pix"));
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 1);
    // The type is recorded even though the load was refused, so FileType alone does not tell that
    // an image was read.
    EXPECT_EQ(IO.GetParams()->FileType, ioTGA);

    TFakeCodec tga;
    TFakeCodecScope scope(tga, {ioTGA});
    IO.LoadFromFile(Dir.File("picture.pix"));
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(tga.Reads, 1);
    // The registry row asks the Targa codec to read without a mask, and the fake codec keeps that
    // request for this check.
    EXPECT_TRUE(tga.LastNoMask);
    EXPECT_TRUE(SamePixels(*IO.GetPxBitmap(), Source));
    IO.SaveToFile(Dir.File("copy.PIX"));
    EXPECT_EQ(tga.Writes, 1);
    // A save through the registry row records type and file name, unlike the save through the PNG
    // member in the fax test, which leaves FileType at 0.
    EXPECT_EQ(IO.GetParams()->FileType, ioTGA);
    EXPECT_EQ(IO.GetParams()->FileName, Dir.File("copy.PIX"));
    EXPECT_EQ(Counter.Finished, 3);
}

// A format of the application's own, added to the registry.
TEST_F(PxRouting, AddedFormatIsUsedByExtensionNumberAndContent) {
    // Static counters can be used by lambdas without captures. They outlive the test, so the next
    // line resets them in case it runs again in the same process.
    static int reads = 0, writes = 0;
    reads = writes = 0;
    TPxFileFormatInfo f;
    f.FileType = 77;
    f.FullName = "Test Format";
    f.Extension = "TST;TEST";
    // The reader takes a single byte as the picture width. The width after a load therefore tells
    // which byte the stream stood at when the reader was called.
    f.ReadFunction = [](TStream* S, TPxBitmap* B, TIOParamsVals& P, TProgressRec&, bool) {
        ++reads;
        uint8_t v = 0;
        S->ReadBuffer(&v, 1);
        B->Allocate(v, 1, px24RGB);
        P.Width = v;
    };
    // The output is two bytes, the letter T and the width. The 5 pixel wide Source gives 'T', 5.
    f.WriteFunction = [](TStream* S, TPxBitmap* B, TIOParamsVals&, TProgressRec&) {
        ++writes;
        uint8_t v = uint8_t(B->GetWidth());
        S->WriteBuffer("T", 1);
        S->WriteBuffer(&v, 1);
    };
    // The test consumes a byte, so whoever calls it has to restore the position before reading.
    f.TryFunction = [](TStream* S) {
        char c = 0;
        return S->Read(&c, 1) == 1 && c == 'T';
    };
    Pximageio::PxFileFormatAdd(f);
    // The registry is shared by the whole process, so the row must be removed however the test
    // ends.
    struct TRemove {
        ~TRemove() { Pximageio::PxFileFormatRemove(77); }
    } remove;

    // This finds the second name of the "TST;TEST" list, and in lower case.
    EXPECT_EQ(Pximageio::PxFileFormatGetInfo2("test")->FileType, 77);
    IO.GetPxBitmap()->Assign(&Source);
    IO.SaveToFile(Dir.File("a.tst"));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(ReadAll(Dir.File("a.tst")), (std::vector<uint8_t>{'T', 5}));

    TMemoryStream s;
    IO.SaveToStream(&s, 77);
    EXPECT_EQ(writes, 2);
    // Detection puts the position back: the row's reader gets the "T" as its first byte.
    s.SetPosition(0);
    IO.LoadFromStream(&s);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(IO.GetParams()->FileType, 77);
    // The width is the code of the letter T, 84, not 5: the reader started at byte 0, as the
    // detection had.
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 'T');

    TFileStream fs(Dir.File("a.tst"), fmOpenRead);
    // Loading by number runs from the current position without detection. Skipping the T makes the
    // reader take the 5 as width.
    fs.SetPosition(1);
    IO.LoadFromStreamFormat(&fs, 77);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 5);
    // Two saves and two loads, each signalling once, make 4.
    EXPECT_EQ(Counter.Finished, 4);
}

TEST_F(PxRouting, DispatchByFileTypeNumber) {
    TFakeCodec codec;
    TFakeCodecScope scope(codec, {ioPNG, ioBMP, ioTIFF});
    WriteFake(Dir.File("a.bin"));
    // The extension .bin is unknown, so the number passed in alone decides the format.
    IO.LoadFromFileFormat(Dir.File("a.bin"), ioBMP);
    EXPECT_EQ(IO.GetParams()->FileType, ioBMP);
    EXPECT_EQ(codec.LastDataLength, int64_t(ReadAll(Dir.File("a.bin")).size())) << "BMP gets the file size";
    IO.LoadFromFileFormat(Dir.File("a.bin"), 55);
    EXPECT_TRUE(IO.GetAborting());

    TMemoryStream s;
    // The picture is set again because the refused load came just before, and the save needs known
    // pixels.
    IO.GetPxBitmap()->Assign(&Source);
    IO.SaveToStream(&s, ioPNG);
    s.SetPosition(0);
    IO.LoadFromStreamFormat(&s, ioPNG);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(IO.GetParams()->FileName, "");
    EXPECT_EQ(IO.GetParams()->FileType, ioPNG);
    EXPECT_TRUE(SamePixels(*IO.GetPxBitmap(), Source));
    // The cursor and metafile rows have no writer.
    for (int32_t t : {int32_t(ioCUR), int32_t(ioWMF), int32_t(ioEMF), 0, 200}) {
        IO.SetAborting(false);
        int before = Counter.Finished;
        IO.SaveToStream(&s, t);
        EXPECT_TRUE(IO.GetAborting()) << t;
        EXPECT_EQ(Counter.Finished, before) << t;
    }
}

// Content detection by the built-in tests and the codecs' own tests.
TEST(PxDetection, FindStreamFormat) {
    // Writing leaves the position at the end of the stream, so it is set to At before detection,
    // which looks only from there on.
    auto detect = [](const std::vector<uint8_t>& B, int64_t At = 0) {
        TMemoryStream s;
        s.WriteBuffer(B.data(), int64_t(B.size()));
        s.SetPosition(At);
        return Pximageio::FindStreamFormat(&s);
    };
    // The head is filled with zeros up to exactly N bytes, which lets each check sit on a length
    // limit. A head that holds a zero byte must be passed as a std::string with its length, or it
    // would be cut at that zero.
    auto padded = [](std::string Head, size_t N) {
        std::vector<uint8_t> b(Head.begin(), Head.end());
        b.resize(N, 0);
        return b;
    };
    EXPECT_EQ(detect(padded(std::string("JFIF\0", 5), 13)), ioJPEG);
    EXPECT_EQ(detect(padded("GIF89a", 14)), ioGIF);
    EXPECT_NE(detect(padded("GIF89a", 13)), ioGIF) << "the GIF test needs more than 13 bytes";
    EXPECT_EQ(detect(padded(std::string("PCX2\0", 5), 13)), ioPCX);
    EXPECT_EQ(detect(padded(std::string("PCX\0", 4), 5)), ioPCX);
    EXPECT_EQ(detect(padded("BM", 15)), ioBMP);
    std::vector<uint8_t> pcx = padded("\x0A\x05", 129);
    EXPECT_EQ(detect(pcx), ioPCX);
    // One byte less than the 129 that were just accepted; the content is otherwise the same.
    pcx.resize(128);
    EXPECT_EQ(detect(pcx), 0) << "a PCX of 128 bytes or less is not recognised";
    EXPECT_EQ(detect(padded("II*", 9)), ioTIFF);
    EXPECT_EQ(detect(padded("MM", 9)), ioTIFF);
    // The two leading bytes would hide the BM signature if detection started at the beginning of
    // the stream.
    EXPECT_EQ(detect(padded("xxBM", 20), 2), ioBMP) << "from the stream's position";
    EXPECT_EQ(detect(padded("nothing", 20)), 0);

    TFakeCodec codec;
    {
        TFakeCodecScope scope(codec, {ioPNG});
        EXPECT_EQ(detect(padded("FAKE", 20)), ioPNG);
        EXPECT_EQ(detect(padded("II*", 20)), ioTIFF) << "TIFF is tested before the codecs";
        EXPECT_EQ(detect(padded("FAKE", 8)), 0) << "the PNG test needs more than 8 bytes";
    }
    {
        TFakeCodecScope scope(codec, {ioJ2K});
        // The same 8 bytes that were too short for PNG are enough here, as this format has no such
        // minimum length.
        EXPECT_EQ(detect(padded("FAKE", 8)), ioJ2K);
    }
}

// The codecs' own tests run in a fixed order, each from the start position: icon, cursor, Targa,
// PBM/PGM/PPM, JPEG, JPEG 2000 file, JPEG 2000 code stream. Each format is found once its codec is
// there.
TEST(PxDetection, TheCodecsTestsRunInTheirOrder) {
    const std::vector<int32_t> order = {ioICO, ioCUR, ioTGA, ioPXM, ioJPEG, ioJP2, ioJ2K};
    std::vector<std::pair<int32_t, TPxCodec>> saved;
    // Some of these formats may have a codec already, so it is copied before being replaced and
    // put back at the end.
    for (int32_t t : order)
        if (const TPxCodec* c = Pximageio::PxGetCodec(t)) saved.push_back({t, *c});
    TPxCodec accepts;
    // Accepts a stream whose next byte is the first one after the start position.
    accepts.Try = [](TStream* S) {
        char c = 0;
        return S->Read(&c, 1) == 1 && c == 'x';
    };
    for (int32_t t : order)
        Pximageio::PxRegisterCodec(t, accepts);
    TMemoryStream s;
    // From position 2 the next byte is 'x'. A test that started at 0 would get '1', and one that
    // started where the previous test stopped would get '4', so both mistakes would be noticed.
    s.WriteBuffer("12x45678", 8);
    // All the codecs still registered accept the stream, so the answer is the first in the order.
    // Removing that one lets the next show itself: ICO, then CUR, down to J2K.
    for (int32_t t : order) {
        s.SetPosition(2);
        EXPECT_EQ(Pximageio::FindStreamFormat(&s), t);
        Pximageio::PxUnregisterCodec(t);
    }
    s.SetPosition(2);
    EXPECT_EQ(Pximageio::FindStreamFormat(&s), 0);
    for (auto& [t, c] : saved)
        Pximageio::PxRegisterCodec(t, c);
}

// A format of the application's own whose test accepts every stream wins over every built-in one.
TEST(PxDetection, AnAddedFormatThatAcceptsEverythingHidesTheBuiltInOnes) {
    TPxFileFormatInfo f;
    f.FileType = 78;
    f.FullName = "Anything";
    f.Extension = "ANY";
    f.TryFunction = [](TStream*) { return true; };
    Pximageio::PxFileFormatAdd(f);
    // Twenty zeros after each signature make the streams long enough for the built-in tests, so
    // the added format has to win by being asked first, not because the others fail.
    for (std::string head :
         {std::string("BM") + std::string(20, 0), std::string("GIF89a") + std::string(20, 0),
          std::string("II*") + std::string(20, 0), std::string("\x89PNG\r\n\x1a\n") + std::string(20, 0)}) {
        TMemoryStream s;
        s.WriteBuffer(head.data(), int64_t(head.size()));
        s.SetPosition(0);
        EXPECT_EQ(Pximageio::FindStreamFormat(&s), 78) << head.substr(0, 3);
    }
    Pximageio::PxFileFormatRemove(78);
}

TEST(PxRegistry, RowsAndExtensions) {
    using namespace Pximageio;
    // A lower bound leaves room for rows added to the registry.
    ASSERT_GE(pxgFileFormats().size(), 14u);
    for (const char* e : {"tif", "TIF", "Tiff", "g3F"})
        EXPECT_EQ(PxFileFormatGetInfo2(e)->FileType, ioTIFF) << e;
    EXPECT_EQ(PxFileFormatGetInfo2("pix")->FileType, ioTGA);
    EXPECT_EQ(PxFileFormatGetInfo2("xyz"), nullptr);
    EXPECT_EQ(PxFileFormatGetInfo2(""), nullptr);
    // The beginning of a known extension is not a match; the whole name has to agree.
    EXPECT_EQ(PxFileFormatGetInfo2("ti"), nullptr);
    // The index counts from 0: with 6 extensions in this row, 5 is the last one and 6 gives an
    // empty string.
    EXPECT_EQ(PxFileFormatGetExt(11, 5), "PIX");
    EXPECT_EQ(PxFileFormatGetExt(11, 6), "");
    EXPECT_EQ(PxFileFormatGetExtCount(11), 6);
    EXPECT_EQ(PxFileFormatGetExtCount(99), 0);
    EXPECT_EQ(PxFileFormatGetInfo(ioCUR)->WriteFunction, nullptr);
    EXPECT_EQ(PxFileFormatGetInfo(ioWMF)->WriteFunction, nullptr);
    EXPECT_NE(PxFileFormatGetInfo(ioPNG)->WriteFunction, nullptr);

    TPxFileFormatInfo f;
    f.FileType = 90;
    // A name of 100 characters is stored cut to 80.
    f.FullName = std::string(100, 'n');
    f.Extension = "AB";
    PxFileFormatAdd(f);
    EXPECT_EQ(PxFileFormatGetInfo(90)->FullName.size(), 80u);
    PxFileFormatRemove(90);
    // Removing a row that is already gone must do no harm.
    PxFileFormatRemove(90);
    EXPECT_EQ(PxFileFormatGetInfo(90), nullptr);
}

// Stream headers let several images follow one another in one stream.
TEST_F(PxRouting, StreamHeadersFrameEachImage) {
    TFakeCodec codec;
    TFakeCodecScope scope(codec, {ioJPEG, ioTIFF, ioPCX});
    IO.SetStreamHeaders(true);
    IO.GetPxBitmap()->Assign(&Source);
    TMemoryStream s;
    // Each save continues where the previous one ended, so the positions taken after them are the
    // borders between the images.
    IO.SaveToStreamJpeg(&s);
    const int64_t first = s.GetPosition();
    IO.SaveToStreamTIFF(&s);
    const int64_t second = s.GetPosition();
    IO.SaveToStreamPCX(&s);
    const int64_t third = s.GetPosition();
    std::vector<uint8_t> b = StreamBytes(s);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 5), std::string("JFIF\0", 5));
    int32_t len;
    // The header takes 12 bytes, with the data length as a 32 bit number at offset 8. That length
    // leaves out the header itself, hence first - 12.
    std::memcpy(&len, b.data() + 8, 4);
    EXPECT_EQ(len, first - 12);
    EXPECT_EQ(std::string(b.begin() + first, b.begin() + first + 4), "TIFF");
    EXPECT_EQ(std::string(b.begin() + second, b.begin() + second + 4), "PCX2");

    // The JPEG header is recognised also by a component without StreamHeaders.
    TPxImageIO r(nullptr);
    s.SetPosition(0);
    r.LoadFromStreamJpeg(&s);
    EXPECT_FALSE(r.GetAborting());
    // The reader must stop exactly at the border, since the next load expects its header there.
    EXPECT_EQ(s.GetPosition(), first);
    r.SetStreamHeaders(true);
    EXPECT_EQ(r.LoadFromStreamTIFF(&s), 1);
    EXPECT_FALSE(codec.LastFromPosition);
    EXPECT_EQ(s.GetPosition(), second);
    r.LoadFromStreamPCX(&s);
    EXPECT_EQ(codec.LastDataLength, third - second - 12);
    EXPECT_EQ(s.GetPosition(), third);
    EXPECT_TRUE(SamePixels(*r.GetPxBitmap(), Source));

    // A TIFF stream without its header is refused when headers are expected.
    s.SetPosition(0);
    int reads = codec.Reads;
    // The stream begins with the JPEG header, so the TIFF member refuses it before calling the
    // codec, as the unchanged read count shows.
    EXPECT_EQ(r.LoadFromStreamTIFF(&s), 0);
    EXPECT_TRUE(r.GetAborting());
    EXPECT_EQ(codec.Reads, reads);
    // A header whose length runs past the stream is cut to what the stream holds: the image is read
    // and the stream is left at its end, never beyond it.
    b[8] = 0xFF, b[9] = 0xFF, b[10] = 0, b[11] = 0;
    TMemoryStream damaged;
    damaged.WriteBuffer(b.data(), int64_t(b.size()));
    damaged.SetPosition(0);
    r.LoadFromStreamJpeg(&damaged);
    EXPECT_FALSE(r.GetAborting());
    EXPECT_EQ(codec.Reads, reads + 1);
    EXPECT_EQ(damaged.GetPosition(), damaged.GetSize());
    // A negative length counts as no data.
    b[8] = 0xFF, b[9] = 0xFF, b[10] = 0xFF, b[11] = 0xFF;
    damaged.SetPosition(0);
    // Only the 12 header bytes are overwritten; the image data behind them stays, yet the load
    // must stop at 12 without passing over any of it.
    damaged.WriteBuffer(b.data(), 12);
    damaged.SetPosition(0);
    r.LoadFromStreamJpeg(&damaged);
    EXPECT_EQ(damaged.GetPosition(), 12);

    // A writer that fails leaves its header a placeholder of zeros: no reader takes it for an image.
    codec.FailWrite = true;
    TMemoryStream failed;
    IO.SaveToStreamTIFF(&failed);
    EXPECT_TRUE(IO.GetAborting());
    std::vector<uint8_t> fb = StreamBytes(failed);
    ASSERT_GE(fb.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(fb.begin(), fb.begin() + 12), std::vector<uint8_t>(12, 0));
    failed.SetPosition(0);
    EXPECT_EQ(r.LoadFromStreamTIFF(&failed), 0);
    EXPECT_TRUE(r.GetAborting());
}

TEST_F(PxRouting, StreamLoadsByContent) {
    TFakeCodec codec;
    TFakeCodecScope scope(codec, {ioPNG, ioBMP});
    TMemoryStream s;
    // Three foreign bytes come first, so the load succeeds only if detection and reading both
    // start from the current position.
    s.WriteBuffer("pre", 3);
    IO.GetPxBitmap()->Assign(&Source);
    IO.SaveToStreamPNG(&s);
    s.SetPosition(3);
    IO.LoadFromStream(&s);
    EXPECT_EQ(IO.GetParams()->FileType, ioPNG);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_TRUE(SamePixels(*IO.GetPxBitmap(), Source));

    TMemoryStream unknown;
    unknown.WriteBuffer("no image in here at all", 23);
    unknown.SetPosition(0);
    IO.LoadFromStream(&unknown);
    EXPECT_TRUE(IO.GetAborting());
    // The ioPNG of the previous load must not survive a failed one.
    EXPECT_EQ(IO.GetParams()->FileType, 0);
}

TEST_F(PxRouting, JpegMetadataTravelsThroughTheMarkerList) {
    TFakeCodec codec;
    TFakeCodecScope scope(codec, {ioJPEG});
    IO.GetPxBitmap()->Assign(&Source);
    IO.GetParams()->IPTC_Info->AddStringItem(2, 5, "Weather chart");
    TMemoryStream s;
    IO.SaveToStreamJpeg(&s);
    // Marker 237 is 0xED, the code of APP13. The rest of the test builds on this entry, so it
    // stops here if the entry is absent.
    ASSERT_EQ(IO.GetParams()->JPEG_MarkerList->IndexOf(237), 0) << "the edited list became APP13";

    // A reader that returns the markers: the IPTC list is filled from APP13.
    TPxImageIO r(nullptr);
    r.GetParams()->JPEG_MarkerList->Assign(IO.GetParams()->JPEG_MarkerList.get());
    TPxCodec keepMarkers = codec.Codec();
    TPxMarkerList* saved = IO.GetParams()->JPEG_MarkerList.get();
    // The fake codec supplies the pixels and the saved markers are added after it, as a real JPEG
    // reader would return both. The lambda refers to locals of this test, so it must not be called
    // once the test has ended.
    keepMarkers.Read = [&](TPxReadArgs& A) {
        codec.Read(A);
        A.Params->JPEG_MarkerList->Assign(saved);
    };
    Pximageio::PxRegisterCodec(ioJPEG, keepMarkers);
    s.SetPosition(0);
    r.LoadFromStreamJpeg(&s);
    ASSERT_EQ(r.GetParams()->IPTC_Info->GetCount(), 1);
    EXPECT_EQ(r.GetParams()->IPTC_Info->GetStrings(0), "Weather chart");
    // Filling the list from a file does not count as an edit; only changes made by the user of the
    // component do.
    EXPECT_FALSE(r.GetParams()->IPTC_Info->GetEdited());
}

} // namespace
} // namespace pximageio_routing_test
