#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace classes_streams_test {

namespace {

namespace fs = std::filesystem;

class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kelvor-streams-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }
    AnsiString Path(const char* Name) const { return Dir + "/" + Name; }
    static std::string Contents(const AnsiString& Name) {
        std::ifstream f(Name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    AnsiString Dir;
};

AnsiString ReadAll(TStream& S) {
    AnsiString r(static_cast<size_t>(S.GetSize() - S.GetPosition()), '\0');
    S.ReadBuffer(r.data(), static_cast<int64_t>(r.size()));
    return r;
}

// A stream that takes at most Limit bytes, for short writes.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(int32_t Limit) : FLimit(Limit) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        int32_t n = std::min(Count, FLimit - static_cast<int32_t>(GetPosition()));
        return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
    }

private:
    int32_t FLimit;
};

// The framework's SetPointer is for descendants; this one makes it public as a caller-memory stream.
class TDirectStream : public TMemoryStream {
public:
    using TCustomMemoryStream::SetPointer;
};

TEST(TMemoryStream, WriteReadSeekAndSize) {
    TMemoryStream s;
    s.WriteBuffer("hello world", 11);
    EXPECT_EQ(s.GetSize(), 11);
    EXPECT_EQ(s.GetPosition(), 11);
    EXPECT_EQ(s.Seek(int64_t(-5), soEnd), 6);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 16), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(s.Read(buf, 16), 0);
    // The older 32-bit form with its own origin constants.
    EXPECT_EQ(s.Seek(2, soFromBeginning), 2);
    EXPECT_EQ(s.Seek(3, soFromCurrent), 5);
    EXPECT_EQ(s.Seek(0, soFromEnd), 11);
    s.SetPosition(6);
    s.WriteBuffer("W", 1);
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s), "hello World");
    EXPECT_EQ(std::memcmp(s.GetMemory(), "hello World", 11), 0);
}

TEST(TMemoryStream, GapsAndGrowthReadAsZero) {
    TMemoryStream s;
    s.SetPosition(5);
    s.WriteBuffer("x", 1);
    EXPECT_EQ(s.GetSize(), 6);
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s), AnsiString("\0\0\0\0\0x", 6));
    s.SetSize(9);
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s), AnsiString("\0\0\0\0\0x\0\0\0", 9));
    // Shrinking moves a position past the end to the end.
    s.SetPosition(8);
    s.SetSize(3);
    EXPECT_EQ(s.GetPosition(), 3);
}

TEST(TMemoryStream, CapacityIsKeptInBlocksOf8K) {
    TMemoryStream s;
    s.WriteBuffer("a", 1);
    EXPECT_EQ(s.GetCapacity(), 8192);
    std::string big(20000, 'b');
    s.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    EXPECT_EQ(s.GetCapacity() % 8192, 0);
    EXPECT_GE(s.GetCapacity(), 20001);
    // Appending in small pieces grows by at least a quarter each time, not by 8 KB.
    TMemoryStream t;
    int reallocations = 0;
    int64_t capacity = 0;
    for (int i = 0; i < 100000; ++i) {
        t.WriteBuffer("0123456789", 10);
        if (t.GetCapacity() != capacity) {
            ++reallocations;
            capacity = t.GetCapacity();
        }
    }
    EXPECT_LT(reallocations, 40);
    t.Clear();
    EXPECT_EQ(t.GetSize(), 0);
    EXPECT_EQ(t.GetCapacity(), 0);
    EXPECT_EQ(t.GetMemory(), nullptr);
}

TEST(TStream, ShortTransfersRaise) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    s.SetPosition(1);
    char buf[8];
    try {
        s.ReadBuffer(buf, 3);
        FAIL() << "no EReadError";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    s.ReadBuffer(buf, 0); // nothing to read is no error
    TLimitedStream limited(4);
    limited.WriteBuffer("abcd", 4);
    try {
        limited.WriteBuffer("e", 1);
        FAIL() << "no EWriteError";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    // Both are filer errors, which are stream errors.
    EXPECT_THROW(s.ReadBuffer(buf, 8), EStreamError);
}

TEST(TStream, CopyFrom) {
    TStringStream source("0123456789");
    source.SetPosition(7);
    TMemoryStream dest;
    // Count 0 copies everything from the start, whatever the source position.
    EXPECT_EQ(dest.CopyFrom(&source, 0), 10);
    source.SetPosition(2);
    EXPECT_EQ(dest.CopyFrom(&source, 3), 3);
    dest.SetPosition(0);
    EXPECT_EQ(ReadAll(dest), "0123456789234");
    EXPECT_THROW(dest.CopyFrom(&source, 100), EReadError);
    // Larger than the copy buffer.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    TStringStream bigSource(big);
    TMemoryStream bigDest;
    EXPECT_EQ(bigDest.CopyFrom(&bigSource, 0), 200000);
    bigDest.SetPosition(0);
    EXPECT_EQ(ReadAll(bigDest), big);
}

TEST(TStringStream, DataStringReadStringWriteString) {
    TStringStream s("abcdef");
    EXPECT_EQ(s.GetSize(), 6);
    EXPECT_EQ(s.ReadString(2), "ab");
    EXPECT_EQ(s.ReadString(100), "cdef");
    EXPECT_EQ(s.ReadString(1), "");
    // The position stays within the string.
    EXPECT_EQ(s.Seek(int64_t(50), soBeginning), 6);
    EXPECT_EQ(s.Seek(int64_t(-50), soCurrent), 0);
    EXPECT_EQ(s.Seek(int64_t(-2), soEnd), 4);
    // As in the framework, a write ends the string after what it wrote.
    s.SetPosition(2);
    s.WriteString("XY");
    EXPECT_EQ(s.GetDataString(), "abXY");
    s.SetPosition(4);
    s.WriteString("Z");
    EXPECT_EQ(s.GetDataString(), "abXYZ");
    s.SetSize(2);
    EXPECT_EQ(s.GetDataString(), "ab");
    EXPECT_EQ(s.GetPosition(), 2);
}

TEST(TMemoryStream, SetPointerNeverFreesOrResizesTheCallersBlock) {
    char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    {
        TDirectStream s;
        s.SetPointer(block, 4);
        EXPECT_EQ(ReadAll(s), "abcd");
        s.SetPosition(1);
        s.WriteBuffer("X", 1); // inside the block: written there
        EXPECT_EQ(block[1], 'X');
        s.SetPosition(3);
        s.WriteBuffer("YZ", 2); // past its end: the stream takes a copy of its own
        EXPECT_NE(s.GetMemory(), static_cast<void*>(block));
        s.SetPosition(0);
        EXPECT_EQ(ReadAll(s), "aXcYZ");
        EXPECT_EQ(std::string(block, 8), "aXcdefgh");
        s.SetPointer(block + 4, 4);
        s.SetPosition(0);
        EXPECT_EQ(ReadAll(s), "efgh");
    } // the destructor frees the stream's own copy only
    EXPECT_EQ(std::string(block, 8), "aXcdefgh");
}

TEST_F(StreamFiles, FileStreamModes) {
    AnsiString name = Path("data.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(f.GetSize(), 10);
    }
    {
        TFileStream f(name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(ReadAll(f), "0123456789");
        EXPECT_EQ(f.Write("x", 1), 0); // opened for reading only
    }
    {
        TFileStream f(name, fmOpenWrite | fmShareExclusive); // no truncation
        f.Seek(int64_t(2), soBeginning);
        f.WriteBuffer("ab", 2);
    }
    EXPECT_EQ(Contents(name), "01ab456789");
    {
        TFileStream f(name, fmOpenReadWrite | fmShareDenyWrite);
        f.Seek(int64_t(0), soEnd);
        f.WriteBuffer("Z", 1);
        f.SetSize(4); // cuts the file and leaves the position there
        EXPECT_EQ(f.GetPosition(), 4);
        f.SetPosition(0);
        EXPECT_EQ(ReadAll(f), "01ab");
    }
    {
        TFileStream f(name, fmCreate | fmShareExclusive); // create empties the file
        EXPECT_EQ(f.GetSize(), 0);
    }
    // Names written with "\" reach the same file.
    {
        TFileStream f(Dir + "\\data.bin", fmCreate);
        f.WriteBuffer("bs", 2);
    }
    EXPECT_EQ(Contents(name), "bs");
}

TEST_F(StreamFiles, FileStreamErrorsNameTheFileAndTheReason) {
    AnsiString missing = Path("missing.bin");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL() << "no EFOpenError";
    } catch (const EFOpenError& e) {
        AnsiString head = "Cannot open file \"" + missing + "\". ";
        EXPECT_EQ(e.Message().substr(0, head.size()), head);
        EXPECT_GT(e.Message().size(), head.size()); // the reason follows
    }
    AnsiString badFolder = Path("no-such-folder/new.bin");
    try {
        TFileStream f(badFolder, fmCreate);
        FAIL() << "no EFCreateError";
    } catch (const EFCreateError& e) {
        AnsiString head = "Cannot create file \"" + badFolder + "\". ";
        EXPECT_EQ(e.Message().substr(0, head.size()), head);
        EXPECT_GT(e.Message().size(), head.size());
    }
    // A folder is not a file, and an access mode of 3 does not exist.
    EXPECT_THROW(TFileStream(Dir, fmOpenRead), EFOpenError);
    { TFileStream f(Path("x"), fmCreate); }
    EXPECT_THROW(TFileStream(Path("x"), 3), EFOpenError);
    // Both are stream errors.
    EXPECT_THROW(TFileStream(missing, fmOpenReadWrite), EStreamError);
}

TEST_F(StreamFiles, HandleStreamOnAnOpenFile) {
    AnsiString name = Path("h.bin");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    {
        THandleStream h(fd);
        EXPECT_EQ(h.GetHandle(), fd);
        h.WriteBuffer("handle", 6);
        h.SetPosition(0);
        EXPECT_EQ(ReadAll(h), "handle");
    }
    // The stream leaves the handle open.
    EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    ::close(fd);
    THandleStream bad(-1);
    char c;
    EXPECT_EQ(bad.Read(&c, 1), 0);
    EXPECT_EQ(bad.Write(&c, 1), 0);
    EXPECT_THROW(bad.SetSize(0), EOSError);
}

TEST_F(StreamFiles, MemoryStreamLoadAndSaveFiles) {
    AnsiString name = Path("m.bin");
    std::string data(70000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    s.SaveToFile(name);
    EXPECT_EQ(Contents(name), data);
    TMemoryStream t;
    t.WriteBuffer("old", 3);
    t.LoadFromFile(name);
    EXPECT_EQ(t.GetSize(), 70000);
    EXPECT_EQ(std::memcmp(t.GetMemory(), data.data(), data.size()), 0);
    // LoadFromStream takes the whole source from its start.
    TStringStream src("whole");
    src.SetPosition(3);
    t.LoadFromStream(&src);
    EXPECT_EQ(AnsiString(static_cast<char*>(t.GetMemory()), 5), "whole");
    TStringStream out;
    t.SaveToStream(&out);
    EXPECT_EQ(out.GetDataString(), "whole");
    EXPECT_THROW(t.LoadFromFile(Path("nothing")), EFOpenError);
}

} // namespace
} // namespace classes_streams_test
