// One error policy on every way through the format table: a reader or writer that fails, by its abort
// flag or by raising, ends the load or save the same way whether it was reached by a format member, by
// extension, by file type number, by content, through a registry row or on a worker: Aborting with
// the reason, the target refreshed after a read, completion signalled once, the exception passed on
// to the caller. Detection and the parameter-only reads answer "none" instead.
#include "pxio_fixtures.h"

#include <functional>

namespace pximageio_policy_test {

namespace {

// How the failing routines fail.
enum class TFailure { Flag, Exception };

void PrintTo(TFailure F, std::ostream* Os) {
    *Os << (F == TFailure::Flag ? "abort flag" : "exception");
}

// Shared with the registry row's plain routines.
TFailure gFailure = TFailure::Flag;
int gReads = 0;
int gWrites = 0;

// A reader that makes a picture of its own size first and then fails, as a decoder that finds a fault
// half-way does.
void FailingRead(TPxBitmap* Bitmap, TProgressRec& Progress) {
    ++gReads;
    Bitmap->Allocate(3, 2, px24RGB);
    if (gFailure == TFailure::Exception) throw EReadError("bad image");
    Progress.SetAborting("bad image");
}

// A writer that writes a little and then fails.
void FailingWrite(TStream* Stream, TProgressRec& Progress) {
    ++gWrites;
    Stream->WriteBuffer("FAIL", 4);
    if (gFailure == TFailure::Exception) throw EWriteError("cannot write");
    Progress.SetAborting("cannot write");
}

TPxCodec FailingCodec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) { FailingRead(A.Bitmap, *A.Progress); };
    c.Write = [](TPxWriteArgs& A) { FailingWrite(A.Stream, *A.Progress); };
    c.Try = [](TStream* S) {
        char m[4] = {};
        return S->Read(m, 4) == 4 && std::memcmp(m, "FAIL", 4) == 0;
    };
    return c;
}

// A format of the application's own with the same failing routines.
constexpr int32_t AddedType = 81;

TPxFileFormatInfo AddedFormat() {
    TPxFileFormatInfo f;
    f.FileType = AddedType;
    f.FullName = "Failing Format";
    f.Extension = "FLX";
    f.ReadFunction = [](TStream*, TPxBitmap* B, TIOParamsVals&, TProgressRec& P, bool) { FailingRead(B, P); };
    f.WriteFunction = [](TStream* S, TPxBitmap*, TIOParamsVals&, TProgressRec& P) { FailingWrite(S, P); };
    return f;
}

class PxPolicy : public ::testing::TestWithParam<TFailure> {
public:
    void SetUp() override {
        gFailure = GetParam();
        gReads = gWrites = 0;
        Pximageio::PxRegisterCodec(ioPNG, FailingCodec());
        Pximageio::PxFileFormatAdd(AddedFormat());
        WriteAll(Png, {'F', 'A', 'I', 'L', 0, 0, 0, 0, 0, 0, 0, 0});
        WriteAll(Added, ReadAll(Png));
        WriteAll(Kept, {'o', 'l', 'd'});
        IO.SetAttachedPxImage(&View);
        Counter.Attach(IO);
    }
    void TearDown() override {
        IO.SetAttachedPxImage(nullptr);
        Pximageio::PxFileFormatRemove(AddedType);
        Pximageio::PxRegisterCodec(ioPNG, Saved);
    }
    // The stream every stream load reads: the bytes of the file.
    TMemoryStream& Stream() {
        const std::vector<uint8_t> b = ReadAll(Png);
        FStream.Clear();
        FStream.WriteBuffer(b.data(), int64_t(b.size()));
        FStream.SetPosition(0);
        return FStream;
    }
    // Runs the call and tells whether an exception reached the caller.
    static bool Raises(const std::function<void()>& Call) {
        try {
            Call();
        } catch (const Exception&) {
            return true;
        }
        return false;
    }

    const TPxCodec Saved = *Pximageio::PxGetCodec(ioPNG);
    TScratchFolder Dir;
    std::string Png = Dir.File("image.png"), Added = Dir.File("image.flx"), Kept = Dir.File("kept.png");
    TTestView View{nullptr, true};
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
    TMemoryStream FStream;
};

TEST_P(PxPolicy, EveryLoadPathEndsAFailingReadTheSameWay) {
    struct TPath {
        const char* Name;
        std::function<void(PxPolicy&)> Run;
        int32_t Type;
        bool File;
    };
    const TPath paths[] = {
        {"member", [](PxPolicy& T) { T.IO.LoadFromFilePNG(T.Png); }, ioPNG, true},
        {"extension", [](PxPolicy& T) { T.IO.LoadFromFile(T.Png); }, ioPNG, true},
        {"file type number", [](PxPolicy& T) { T.IO.LoadFromFileFormat(T.Png, ioPNG); }, ioPNG, true},
        {"stream member", [](PxPolicy& T) { T.IO.LoadFromStreamPNG(&T.Stream()); }, ioPNG, false},
        {"content", [](PxPolicy& T) { T.IO.LoadFromStream(&T.Stream()); }, ioPNG, false},
        {"stream type number", [](PxPolicy& T) { T.IO.LoadFromStreamFormat(&T.Stream(), ioPNG); }, ioPNG,
         false},
        {"registry extension", [](PxPolicy& T) { T.IO.LoadFromFile(T.Added); }, AddedType, true},
        {"registry number", [](PxPolicy& T) { T.IO.LoadFromFileFormat(T.Added, AddedType); }, AddedType,
         true},
        {"registry stream", [](PxPolicy& T) { T.IO.LoadFromStreamFormat(&T.Stream(), AddedType); }, AddedType,
         false},
    };
    for (const TPath& p : paths) {
        SCOPED_TRACE(p.Name);
        IO.SetAborting(false);
        Counter.Finished = 0;
        View.Updates = 0;
        const int reads = gReads;
        EXPECT_EQ(Raises([&] { p.Run(*this); }), GetParam() == TFailure::Exception);
        EXPECT_EQ(gReads, reads + 1);
        EXPECT_TRUE(IO.GetAborting());
        EXPECT_EQ(IO.GetErrorText(), "bad image");
        EXPECT_EQ(Counter.Finished, 1);
        EXPECT_EQ(Counter.LastProgress, 100);
        EXPECT_EQ(View.Updates, 1) << "the view shows what the reader left";
        EXPECT_EQ(View.GetPxBitmap()->GetWidth(), 3);
        EXPECT_EQ(IO.GetParams()->FileType, p.Type);
        EXPECT_EQ(IO.GetParams()->FileName, p.File ? (p.Type == ioPNG ? Png : Added) : "");
    }
}

TEST_P(PxPolicy, EverySavePathEndsAFailingWriteTheSameWay) {
    struct TPath {
        const char* Name;
        std::function<void(PxPolicy&)> Run;
        bool File;
    };
    const TPath paths[] = {
        {"member", [](PxPolicy& T) { T.IO.SaveToFilePNG(T.Kept); }, true},
        {"extension", [](PxPolicy& T) { T.IO.SaveToFile(T.Kept); }, true},
        {"stream member", [](PxPolicy& T) { T.IO.SaveToStreamPNG(&T.FStream); }, false},
        {"stream type number", [](PxPolicy& T) { T.IO.SaveToStream(&T.FStream, ioPNG); }, false},
        {"registry extension", [](PxPolicy& T) { T.IO.SaveToFile(T.Dir.File("kept.flx")); }, true},
        {"registry stream", [](PxPolicy& T) { T.IO.SaveToStream(&T.FStream, AddedType); }, false},
    };
    WriteAll(Dir.File("kept.flx"), ReadAll(Kept));
    FillPattern24(*View.GetPxBitmap(), 4, 4);
    for (const TPath& p : paths) {
        SCOPED_TRACE(p.Name);
        IO.SetAborting(false);
        Counter.Finished = 0;
        const int writes = gWrites;
        EXPECT_EQ(Raises([&] { p.Run(*this); }), GetParam() == TFailure::Exception);
        EXPECT_EQ(gWrites, writes + 1);
        EXPECT_TRUE(IO.GetAborting());
        EXPECT_EQ(IO.GetErrorText(), "cannot write");
        EXPECT_EQ(Counter.Finished, 1);
        if (p.File) {
            EXPECT_EQ(ReadAll(Kept), (std::vector<uint8_t>{'o', 'l', 'd'}));
            EXPECT_EQ(ReadAll(Dir.File("kept.flx")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        }
    }
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"image.flx", "image.png", "kept.flx", "kept.png"}))
        << "no temporary file is left";
}

// On a worker the caller has gone: the worker takes the exception and records it, and the call ends
// as it does on the caller's thread.
TEST_P(PxPolicy, AFailingCallOnAWorkerEndsTheSameWay) {
    TPxBitmap target;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&target);
    io.SetAsyncMode(true);
    TFinishCounter counter;
    counter.Attach(io);
    const std::string reason = GetParam() == TFailure::Exception ? "Exception in TPxIOThread.Execute: " : "";
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "save");
        const char* text = load ? "bad image" : "cannot write";
        counter.Finished = 0;
        EXPECT_FALSE(Raises([&] {
            if (load)
                io.LoadFromFile(Png);
            else
                io.SaveToFile(Kept);
        }));
        io.WaitThreads(false);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_EQ(io.GetErrorText(), reason + text);
        EXPECT_EQ(counter.Finished, 1);
    }
    EXPECT_EQ(target.GetWidth(), 3) << "the load's reader ran on the worker";
    EXPECT_EQ(ReadAll(Kept), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// Questions never raise: the content is still recognised by its signature, and a parameter-only read
// that fails answers file type 0.
TEST_P(PxPolicy, DetectionAndParameterReadsAnswerNone) {
    EXPECT_EQ(Pximageio::FindStreamFormat(&Stream()), ioPNG);
    EXPECT_EQ(Pximageio::FindFileFormat(Png, true), ioPNG);
    EXPECT_FALSE(Raises([&] { IO.ParamsFromFile(Png); }));
    EXPECT_EQ(IO.GetParams()->FileType, 0);
    EXPECT_FALSE(Raises([&] { IO.ParamsFromStreamFormat(&Stream(), AddedType); }));
    EXPECT_EQ(IO.GetParams()->FileType, 0);
    EXPECT_EQ(gReads, 2);
}

INSTANTIATE_TEST_SUITE_P(Failures, PxPolicy, ::testing::Values(TFailure::Flag, TFailure::Exception),
                         [](const ::testing::TestParamInfo<TFailure>& I) {
                             return I.param == TFailure::Flag ? std::string("AbortFlag")
                                                              : std::string("Exception");
                         });

} // namespace
} // namespace pximageio_policy_test
