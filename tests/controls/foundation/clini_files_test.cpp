// The settings store's files: the text and binary formats as bytes, typing of loaded text, damaged
// binary data, the modified flag around loading, whole-file saving and the load and save events.
#include "controls/foundation/clini.h"
#include "platform/rtl/safefile.h"
#include "tests/controls/foundation/clfoundation_fixtures.h"
#include "tests/controls/foundation/clini_fixtures.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clini_files_test {

using namespace ClFoundationTest;
using namespace ClIniTest;
using namespace std::string_literals;

namespace {

const std::string Warning = ";Automatically generated file. DO NOT MODIFY!!!\r\n";

TEST(ClIniFiles, TextFormat) {
    TClIniFile ini(nullptr);
    ini.WriteInteger("\\", "X", 5);
    ini.WriteString("\\A", "Y", "abc");
    EXPECT_EQ(Saved(ini), Warning + "X=5\r\n\r\n[A]\r\nY=abc\r\n");

    const uint8_t bytes[] = {1, 2, 255};
    TStringList lines;
    lines.SetCommaText("p,q,r");
    ini.WriteDouble("\\A\\B", "D", 1.0);
    ini.WriteBinary("\\A\\B", "Bin", bytes, 3);
    ini.WriteBool("\\A\\B", "F", false);
    ini.WriteMultiString("\\A\\B", "M", &lines);
    // A name a program gives is written with the value, "#..." too.
    ini.WriteString("\\A\\B", "#3", "text");
    EXPECT_EQ(Saved(ini),
              Warning + "X=5\r\n\r\n[A]\r\nY=abc\r\n\r\n[A\\B]\r\nD=0.1072693248\r\nBin=454C 3 01 02 FF \r\n"
                        "F=false\r\nM[0]=p\r\nM[1]=q\r\nM[2]=r\r\n#3=text\r\n");
}

TEST(ClIniFiles, TextValuesLoadWithTheirTypes) {
    const struct {
        const char* text;
        TClValueType type;
    } cases[] = {
        {"007", evtString},
        {"+5", evtString},
        {"2147483648", evtString},
        {"42", evtInt},
        {"-42", evtInt},
        {"FALSE", evtBoolean},
        {"true", evtBoolean},
        {"0.1072693248", evtDouble},
        {"1.5", evtDouble},
        {"1.05", evtString},
        {"$10", evtString},
        {"454C 3 01 02 FF ", evtBinary},
        {"454C 0 ", evtBinary},
        {"454C 5 01 ", evtString},    // announces more than it holds
        {"454C 2 01 ZZ ", evtString}, // a byte that is no hexadecimal number
        {"454Cabc", evtString},
        {"", evtString},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TClIniFile ini(nullptr);
        LoadBytes(ini, std::string("V=") + c.text + "\r\n");
        ASSERT_EQ(ini.GetValueType("", "V"), c.type);
        // Saved again, the value says exactly what the file said, and reads back as that text.
        EXPECT_EQ(Saved(ini), Warning + "V=" + c.text + "\r\n");
        AnsiString text;
        EXPECT_TRUE(ini.ReadString("", "V", "dflt", text));
        EXPECT_EQ(text, c.text);
    }
    TClIniFile ini(nullptr);
    LoadBytes(ini, "D=0.1072693248\r\nH=1.5\r\n");
    double d = 0;
    EXPECT_TRUE(ini.ReadDouble("", "D", 0, d));
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(ini.ReadDouble("", "H", 0, d));
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, (uint64_t(5) << 32) | 1);
}

TEST(ClIniFiles, TextLinesAsTheParserSplitsThem) {
    TClIniFile ini(nullptr);
    LoadBytes(ini, "; a comment\n"
                   "Cut=abc ; the rest\r\n"
                   "Kept=\"abc ; quoted\"\r\n"
                   "Eq=a=b=c\r\n"
                   "Name = Value\r\n"
                   "no divider\r\n"
                   "L[5]=one\r\nL[2]=two\r\nL[9]=three\r\n"
                   "[Sec\r\n"
                   "S=1\r\n"
                   "[Bad\\\\Path]\r\n"
                   "Lost=1\r\n"
                   "[Sec2]\r\n"
                   "T=2\r\n");
    const struct {
        const char* key;
        const char* name;
        const char* value;
    } cases[] = {
        {"\\", "Cut", "abc "},      {"\\", "Kept", "\"abc ; quoted\""},
        {"\\", "Eq", "a=b=c"},      {"\\", "Name", " Value"},
        {"\\", "#6", "no divider"}, {"\\", "L", "one\r\ntwo\r\nthree\r\n"},
        {"\\Sec", "S", "1"},        {"\\Sec2", "T", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiString v;
        EXPECT_TRUE(ini.ReadString(c.key, c.name, "", v));
        EXPECT_EQ(v, c.value);
    }
    EXPECT_FALSE(ini.ValueExists("\\", "Lost"));
}

TEST(ClIniFiles, BinaryFormat) {
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(true);
    ini.WriteInteger("\\", "X", 5);
    EXPECT_EQ(Saved(ini), Bytes({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'X', 2, 4, 0, 0, 0, 5, 0, 0, 0}));
}

// Every type, both formats, through a stream and back.
TEST(ClIniFiles, RoundTrips) {
    const uint8_t bytes[] = {0, 1, 2, 255};
    TStringList lines;
    lines.SetCommaText("one,two");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TClIniFile ini(nullptr);
        ini.SetBinaryMode(binary);
        ini.WriteBool("\\K", "B", true);
        ini.WriteInteger("\\K", "I", -7);
        ini.WriteString("\\K", "S", "some text");
        ini.WriteDouble("\\K\\L", "D", 0.1);
        ini.WriteBinary("\\K\\L", "Bin", bytes, 4);
        ini.WriteMultiString("\\K\\L", "M", &lines);
        ini.WriteInteger("\\K\\L", "", 3); // the key's own value
        const std::string first = Saved(ini);
        TClIniFile copy(nullptr);
        copy.SetBinaryMode(binary);
        LoadBytes(copy, first);
        EXPECT_EQ(Saved(copy), first);
        double d = 0;
        EXPECT_TRUE(copy.ReadDouble("\\K\\L", "D", 0, d));
        EXPECT_EQ(d, 0.1);
        int32_t own = 0;
        EXPECT_TRUE(copy.ReadInteger("\\K\\L", "", 0, own));
        EXPECT_EQ(own, 3);
    }
}

// Binary records built by hand: a key record and a value record with any length field.
std::string KeyRecord(const std::string& Path) {
    auto n = static_cast<int>(Path.size());
    return Bytes({1, n, 0, 0, 0}) + Path;
}
std::string ValueRecord(const std::string& Name, int Type, int32_t Length, const std::string& Data) {
    auto n = static_cast<int>(Name.size());
    return Bytes({0, n, 0, 0, 0}) + Name + Bytes({Type}) +
           Bytes({Length & 0xFF, (Length >> 8) & 0xFF, (Length >> 16) & 0xFF, (Length >> 24) & 0xFF}) + Data;
}

TEST(ClIniFiles, DamagedBinaryDataFailsCleanly) {
    const std::string five = Bytes({5, 0, 0, 0});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length beyond the stream", KeyRecord("") + ValueRecord("X", 2, 400, five)},
        {"negative length", KeyRecord("") + ValueRecord("X", 2, -4, five)},
        {"integer in a shorter record", KeyRecord("") + ValueRecord("X", 2, 2, Bytes({5, 0}))},
        {"string longer than its record",
         KeyRecord("") + ValueRecord("S", 3, 6, Bytes({9, 0, 0, 0, 'a', 'b'}))},
        {"block longer than its record", KeyRecord("") + ValueRecord("B", 5, 5, Bytes({8, 0, 0, 0, 1}))},
        {"negative block size", KeyRecord("") + ValueRecord("B", 5, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}))},
        {"name beyond the stream", Bytes({0, 50, 0, 0, 0, 'X'})},
        {"truncated type", KeyRecord("") + Bytes({0, 1, 0, 0, 0, 'X'})},
        {"unknown record tag", Bytes({7, 0, 0, 0, 0})},
        {"lone tag", Bytes({1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TClIniFile ini(nullptr);
        ini.SetBinaryMode(true);
        int loads = 0;
        ini.SetOnAfterLoad([&loads](TObject*) { ++loads; });
        EXPECT_THROW(LoadBytes(ini, c.bytes), EReadError);
        EXPECT_EQ(loads, 1); // raised also when the reader fails
        EXPECT_FALSE(ini.GetModified());
    }
}

TEST(ClIniFiles, BinaryRecordsTheStoreCannotTakeArePassedOver) {
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(true);
    LoadBytes(ini, KeyRecord("") + ValueRecord("U", 9, 3, Bytes({1, 2, 3}))  // a type of a later store
                       + ValueRecord("Z", 0, 1, Bytes({0}))                  // no type at all
                       + ValueRecord("X", 2, 4, Bytes({5, 0, 0, 0}))         // read after them
                       + KeyRecord("A\\\\B")                                 // a key that cannot be opened
                       + ValueRecord("Lost", 2, 4, Bytes({1, 0, 0, 0}))      // drops its values
                       + KeyRecord("C") + ValueRecord("Y", 1, 1, Bytes({1})) // up to the next key
                       + ValueRecord("N", 3, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}))); // negative count: empty
    int32_t x = 0;
    bool y = false;
    AnsiString n = "?";
    EXPECT_TRUE(ini.ReadInteger("\\", "X", 0, x));
    EXPECT_EQ(x, 5);
    EXPECT_FALSE(ini.ValueExists("\\", "U"));
    EXPECT_FALSE(ini.ValueExists("\\", "Z"));
    EXPECT_FALSE(ini.ValueExists("\\", "Lost"));
    EXPECT_TRUE(ini.ReadBool("\\C", "Y", false, y));
    EXPECT_TRUE(y);
    EXPECT_TRUE(ini.ReadString("\\C", "N", "", n));
    EXPECT_EQ(n, "");
}

TEST(ClIniFiles, ADeepKeyIsRefused) {
    std::string path;
    for (int i = 0; i < 1500; ++i)
        path += "k\\";
    TClIniFile ini(nullptr);
    LoadBytes(ini, "[" + path + "]\r\nV=1\r\n[Ok]\r\nW=2\r\n");
    EXPECT_FALSE(ini.ValueExists("\\" + path, "V"));
    EXPECT_TRUE(ini.ValueExists("\\Ok", "W"));
}

// Strings that the text format could take for another type, or that hold what ends a line, come back
// from a text file as the very strings that were written, also after a second round.
TEST(ClIniFiles, StringsReadBackAsWrittenFromTheTextFormat) {
    const std::string values[] = {"3.14",
                                  "12.30",
                                  "TRUE",
                                  "false",
                                  "42",
                                  "-0.1072693248",
                                  "454C 3 01 02 FF ",
                                  "x\n[Evil]\nY=2",
                                  std::string("nul\0inside", 10),
                                  "cr\ronly",
                                  "ends with a break\r\n",
                                  "5354 1 41 ",
                                  "a ; not a comment",
                                  "\"half quoted",
                                  ""};
    TStringList lines;
    lines.Add("first\nsecond");
    lines.Add("[Evil]");
    lines.Add(std::string("\0", 1));
    TClIniFile ini(nullptr);
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(ini.WriteString("\\A", "S" + std::to_string(i), values[i]));
    ini.WriteMultiString("\\A", "M", &lines);
    ini.WriteString("\\A", "#9", "bare\n[Evil]");
    ini.WriteInteger("\\A", "After", 1);
    ini.WriteInteger("\\B", "Later", 2);
    std::string text = Saved(ini);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TClIniFile copy(nullptr);
        LoadBytes(copy, text);
        ASSERT_TRUE(Clini::TreeIsConsistent(*copy.GetRoot()));
        for (size_t i = 0; i < std::size(values); ++i) {
            AnsiString v;
            EXPECT_TRUE(copy.ReadString("\\A", "S" + std::to_string(i), "dflt", v)) << i;
            EXPECT_EQ(v, values[i]) << i;
        }
        TStringList back;
        EXPECT_TRUE(copy.ReadMultiString("\\A", "M", &back));
        EXPECT_EQ(back.GetTextStr(), lines.GetTextStr());
        EXPECT_EQ(back.GetCount(), 3);
        AnsiString bare;
        TStringList names;
        copy.EnumValues("\\A", &names);
        for (int i = 0; i < names.GetCount(); ++i)
            if (names.Get(i)[0] == '#') copy.ReadString("\\A", names.Get(i), "", bare);
        EXPECT_EQ(bare, "bare\n[Evil]");
        int32_t n = 0;
        EXPECT_TRUE(copy.ReadInteger("\\A", "After", 0, n));
        EXPECT_TRUE(copy.ReadInteger("\\B", "Later", 0, n));
        EXPECT_FALSE(copy.KeyExists("\\Evil"));
        EXPECT_EQ(copy.SubKeysCount("\\"), 2);
        text = Saved(copy);
    }
    // A double value reads as the text the file holds for it.
    AnsiString d;
    ini.WriteDouble("", "D", 1.0);
    EXPECT_TRUE(ini.ReadString("", "D", "dflt", d));
    EXPECT_EQ(d, "0.1072693248");
}

// Names that a text file cannot hold are refused when they are made.
TEST(ClIniFiles, NamesWithLineBreaksAreRefused) {
    TClIniFile ini(nullptr);
    for (const std::string& name : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(ini.WriteInteger("", name, 1));
        EXPECT_FALSE(ini.WriteInteger("\\" + name, "V", 1));
        EXPECT_FALSE(ini.OpenKey("\\" + name, true));
    }
    EXPECT_EQ(ini.GetRoot()->GetSubCount(), 0);
}

// A stream that takes at most Capacity bytes, as a full disk does.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t Capacity) : FCapacity(Capacity) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        const int64_t room = std::max<int64_t>(0, FCapacity - GetPosition());
        return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, room)));
    }

private:
    int64_t FCapacity;
};

TEST(ClIniFiles, AStreamThatTakesTooLittleFailsTheSave) {
    TClIniFile ini(nullptr);
    ini.WriteString("\\A", "First", "one");
    ini.WriteString("\\A", "Last", "the value that no longer fits");
    const int64_t whole = static_cast<int64_t>(Saved(ini).size());
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ini.SetBinaryMode(binary);
        TShortStream full(static_cast<int64_t>(Saved(ini).size()) - 3);
        EXPECT_THROW(ini.SaveToStream(&full), EWriteError);
    }
    EXPECT_GT(whole, 0);
}

// The loader refuses more than 256 MiB; the store does not write what it could not read back.
TEST(ClIniFiles, AStoreTooLargeToLoadIsNotSaved) {
    std::vector<uint8_t> block(size_t(256) << 20, 7);
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(true);
    ASSERT_TRUE(ini.WriteBinary("", "Big", block.data(), static_cast<int32_t>(block.size())));
    TMemoryStream m;
    try {
        ini.SaveToStream(&m);
        FAIL() << "saved";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("256 MiB"), AnsiString::npos) << e.Message();
    }
    EXPECT_EQ(m.GetSize(), 0);
}

class ClIniFileOnDisk : public ScratchFolderTest {
protected:
    // Loads Ini's file, which must fail: the error's message.
    static std::string LoadFailure(TClIniFile& Ini) {
        try {
            Ini.Load();
        } catch (const EReadError& e) {
            return e.Message();
        }
        ADD_FAILURE() << "loaded";
        return std::string();
    }
    // Loads the settings file Name of the folder into Ini: the load must fail, reporting Damage.
    void LoadDamaged(TClIniFile& Ini, const char* Name, const std::string& Damage) {
        Ini.SetPath(File(Name));
        EXPECT_EQ(LoadFailure(Ini), "Settings file \"" + File(Name) + "\" is damaged: " + Damage);
    }
};

TEST_F(ClIniFileOnDisk, GoodLoadLeavesTheFileAsItWas) {
    const std::string text = "; kept by hand\r\nX=5\r\n\r\n[A]\r\n; about Y\r\nY=abc\r\n";
    WriteWhole(FFolder / "s.ini", text);
    {
        TClIniFile ini(nullptr);
        ini.SetPath(File("s.ini"));
        EXPECT_TRUE(ini.Load());
        EXPECT_FALSE(ini.GetModified()); // a load is no change: destruction writes nothing
    }
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), text);
    {
        TClIniFile ini(nullptr);
        ini.SetPath(File("s.ini"));
        ini.Load();
        ini.WriteInteger("\\", "X", 6); // a change is saved at destruction
    }
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), Warning + "X=6\r\n\r\n[A]\r\nY=abc\r\n");
}

TEST_F(ClIniFileOnDisk, DamagedFileIsNotOverwrittenWithWhatWasRead) {
    const std::string bytes = KeyRecord("") + ValueRecord("X", 2, 4, Bytes({5, 0, 0, 0})) + Bytes({0, 1});
    WriteWhole(FFolder / "s.bin", bytes);
    {
        TClIniFile ini(nullptr);
        ini.SetBinaryMode(true);
        ini.SetPath(File("s.bin"));
        EXPECT_THROW(ini.Load(), EReadError);
    }
    EXPECT_EQ(ReadWhole(FFolder / "s.bin"), bytes);
}

TEST_F(ClIniFileOnDisk, SaveReplacesTheWholeFileOrNothing) {
    WriteWhole(FFolder / "s.ini", "old");
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    ini.WriteInteger("\\", "X", 1);
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.GetModified());
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), Warning + "X=1\r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"}); // no temporary file left

    ini.SetPath(File("missing/s.ini"));
    EXPECT_THROW(ini.Save(), EFCreateError);
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});
    ini.SetPath(AnsiString());
    EXPECT_FALSE(ini.Save());
}

TEST_F(ClIniFileOnDisk, EagerStoreSavesOnWrites) {
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    ini.SetLazyWrite(false);
    ini.WriteInteger("\\A", "X", 1);
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), Warning + "\r\n[A]\r\nX=1\r\n");
    ini.Delete("\\A", "X"); // deletes wait for the next save
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), Warning + "\r\n[A]\r\nX=1\r\n");
    ini.ClearKey("\\A");
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), Warning + "\r\n[A]\r\n");
}

TEST_F(ClIniFileOnDisk, EventsAndMissingFile) {
    TClIniFile ini(nullptr);
    std::string order;
    ini.SetOnBeforeLoad([&order](TObject*) { order += "<L"; });
    ini.SetOnAfterLoad([&order](TObject*) { order += "L>"; });
    ini.SetOnBeforeSave([&order](TObject*) { order += "<S"; });
    ini.SetOnAfterSave([&order](TObject*) { order += "S>"; });
    ini.SetPath(File("none.ini"));
    EXPECT_THROW(ini.Load(), EFOpenError);
    EXPECT_EQ(order, "<LL>");
    ini.WriteInteger("", "X", 1);
    EXPECT_TRUE(ini.Save());
    EXPECT_TRUE(ini.Load());
    EXPECT_EQ(order, "<LL><SS><LL>");

    // A store streamed with the name of a missing file starts empty.
    TClIniFile streamed(nullptr);
    streamed.SetPath(File("gone.ini"));
    EXPECT_NO_THROW(streamed.Loaded());
}

TEST_F(ClIniFileOnDisk, AReadOnlyFileIsNotReplaced) {
    WriteWhole(FFolder / "s.ini", "X=1\r\n");
    fs::permissions(FFolder / "s.ini", fs::perms::owner_read | fs::perms::group_read);
    {
        TClIniFile ini(nullptr);
        ini.SetPath(File("s.ini"));
        ini.Load();
        ini.WriteInteger("", "X", 2);
        try {
            ini.Save();
            FAIL() << "saved";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + File("s.ini") + "\". The file is read-only");
        }
        EXPECT_TRUE(ini.GetModified());
    } // nor at destruction
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), "X=1\r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});
}

// Runs Body in a child process and gives its exit code (-1 when it did not exit).
template <typename F> int InChild(F Body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);
        int code = 99;
        try {
            code = Body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ClIniFileOnDisk, ErrorsNameTheFileAndTheReason) {
    const std::string old = "X=1\r\n";
    WriteWhole(FFolder / "s.ini", old);
    // A file size limit makes writes fail as on a full disk.
    const AnsiString path = File("s.ini");
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        TClIniFile ini(nullptr);
        ini.SetPath(path);
        ini.WriteString("", "Long", std::string(200, 'b'));
        try {
            ini.Save();
        } catch (const EWriteError& e) {
            return e.Message() == "Cannot write file \"" + path + "\". File too large" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});

    TClIniFile ini(nullptr);
    ini.SetPath(File("missing/s.ini"));
    ini.WriteInteger("", "X", 1);
    try {
        ini.Save();
        FAIL() << "saved";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + File("missing/s.ini") + "\". No such file or directory");
    }

    WriteWhole(FFolder / "d.bin", KeyRecord("") + ValueRecord("X", 2, 400, Bytes({5, 0, 0, 0})));
    ini.SetBinaryMode(true);
    ini.SetPath(File("d.bin"));
    try {
        ini.Load();
        FAIL() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(),
                  "Settings file \"" + File("d.bin") + "\" is damaged: Read beyond the end of the data");
    }
    ini.SetPath(AnsiString());
}

// A file that loaded only in part is kept beside the new one before a save writes over it.
TEST_F(ClIniFileOnDisk, ADamagedFileIsKeptBeforeItIsWrittenOver) {
    const struct {
        const char* name;
        bool binary;
        std::string bytes;
    } cases[] = {
        {"cut.bin", true, KeyRecord("") + ValueRecord("X", 2, 4, Bytes({5, 0, 0, 0})) + Bytes({0, 1})},
        {"lost.ini", false, "X=5\r\n[Bad\\\\Path]\r\nLost=1\r\n"},
        {"nul.ini", false, "X=5\r\nLost=1\0\0\r\nKept=2\r\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(FFolder / c.name, c.bytes);
        {
            TClIniFile ini(nullptr);
            ini.SetBinaryMode(c.binary);
            ini.SetPath(File(c.name));
            try {
                ini.Load();
            } catch (const EReadError&) {
            }
            int32_t x = 0;
            EXPECT_TRUE(ini.ReadInteger("", "X", 0, x));
            ini.WriteInteger("", "Y", 6); // saved at destruction
        }
        EXPECT_EQ(ReadWhole(FFolder / (std::string(c.name) + ".corrupt")), c.bytes);
        TClIniFile again(nullptr);
        again.SetBinaryMode(c.binary);
        again.SetPath(File(c.name));
        EXPECT_TRUE(again.Load());
        int32_t y = 0;
        EXPECT_TRUE(again.ReadInteger("", "Y", 0, y));
    }
}

// A text file that cannot be read whole (NUL bytes inside, which would end the text for the line
// split) loads the lines before the first line that holds them (the lines after it, up to a section
// header, may be another section's, whose header the damage took), and then reports the damage naming
// the file and what was skipped; a save keeps the file aside before it writes the values that loaded.
// A stream's data are reported too.
TEST_F(ClIniFileOnDisk, ATextFileThatCannotBeReadWholeIsReportedAndKeptAside) {
    std::string bytes = Warning;
    for (int i = 0; i < 30; ++i)
        bytes += "Value" + std::to_string(i) + "=" + std::to_string(1000 + i) + "\r\n";
    // Four NUL bytes at offset 97: they take the end of the line of Value3 (the file's fifth), which
    // then runs on into the line of Value4.
    bytes.replace(97, 4, std::string(4, '\0'));
    WriteWhole(FFolder / "s.ini", bytes);
    TClIniFile ini(nullptr);
    LoadDamaged(ini, "s.ini",
                "line 5 holds a NUL byte; 25 lines after a line that cannot be read were skipped");
    TStringList names;
    ini.EnumValues("\\", &names);
    EXPECT_EQ(names.GetCount(), 3);
    for (int i = 0; i < 30; ++i) {
        int32_t v = 0;
        const bool lost = i >= 3;
        EXPECT_EQ(ini.ReadInteger("\\", "Value" + std::to_string(i), -1, v), !lost) << i;
        EXPECT_EQ(v, lost ? -1 : 1000 + i) << i;
    }
    // Nothing is written over the file before it is kept aside.
    EXPECT_EQ(ReadWhole(FFolder / "s.ini"), bytes);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadWhole(FFolder / "s.ini.corrupt"), bytes);
    TClIniFile again(nullptr);
    again.SetPath(File("s.ini"));
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.ValuesCount("\\"), 3);

    TClIniFile fromStream(nullptr);
    TStringStream stream(std::string("A=1\r\nB=\0\r\nC=3\r\nD=\0\0\r\n", 21));
    try {
        fromStream.LoadFromStream(&stream);
        FAIL() << "loaded without a word";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(),
                  "Settings data are damaged: line 2 holds a NUL byte (2 lines do); 1 line after a "
                  "line that cannot be read was skipped");
    }
    EXPECT_EQ(fromStream.ValuesCount("\\"), 1);
}

// A NUL byte in a section header (inside it, or where it took the line end before the header): the
// values under that header belong to no section the file names, so they are skipped and reported; the
// section before keeps only its own values, and the next good header is read as itself. Before, the
// damaged header's values were filed under the section before it.
TEST_F(ClIniFileOnDisk, ValuesUnderADamagedSectionHeaderAreSkippedAndReported) {
    using namespace std::string_literals;
    const struct {
        const char* What;
        std::string Bytes;
        const char* Report;
    } cases[] = {
        {"inside the header", "[Radio]\r\nA=1\r\n[Scr\0een]\r\nB=2\r\nC=3\r\n[Fonts]\r\nD=4\r\n"s,
         "line 3 holds a NUL byte; 2 lines under a damaged section header were skipped"},
        {"the line end before it", "[Radio]\r\nA=1\0\0[Screen]\r\nB=2\r\n[Fonts]\r\nD=4\r\n"s,
         "line 2 holds a NUL byte; 1 line under a damaged section header was skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWhole(FFolder / "s.ini", c.Bytes);
        TClIniFile ini(nullptr);
        LoadDamaged(ini, "s.ini", c.Report);
        int32_t v = 0;
        for (const char* key : {"B", "C"}) {
            EXPECT_FALSE(ini.ReadInteger("\\Radio", key, -1, v)) << key;
            EXPECT_FALSE(ini.ValueExists("\\Screen", key)) << key;
        }
        EXPECT_EQ(ini.ValuesCount("\\Radio"), std::string(c.What) == "inside the header" ? 1 : 0);
        EXPECT_TRUE(ini.ReadInteger("\\Fonts", "D", -1, v));
        EXPECT_EQ(v, 4);
    }
}

// A section header lost to damage (NUL bytes over it, a NUL before it, cut short, other bytes over it)
// never puts the lines after a line with a NUL into the section before: they are skipped up to the next
// header, counted in the report, the file is kept aside, and a save writes each section's own values.
// Where the damaged header reads as a line of text, the lost section's values are read as the section
// before's, and the first of them that repeats a name of that section costs that line alone (the store
// never writes a name twice in a section): the section before keeps its own value, and the report says
// so. A line that holds control bytes but no divider, which the store never writes (it writes such a
// line escaped), is binary data that may have taken a header, damage as a NUL is. A header cut short of
// its "]" still names its section; control bytes in a value line are a value like any other.
TEST_F(ClIniFileOnDisk, LinesAfterALineThatCannotBeReadStayOutOfTheSectionBefore) {
    const std::string key0 = "[Key0]\r\nName0=value0_0\r\nName1=value0_1\r\n";
    const std::string key1 = "Name0=value1_0\r\nName2=value1_2\r\n";
    const std::string key2 = "[Key2]\r\nName0=value2_0\r\n";
    const std::string skippedAfterNul = "; 2 lines after a line that cannot be read were skipped";
    const std::string repeatAt5 = "line 5 repeats a name of its section";
    const struct {
        const char* What;
        std::string Bytes;
        std::string Report; // "": the file loads whole
        int Key0;           // the values Key0 holds: Name0 and Name1, the damaged line read as a value, Name2
        bool Key1;          // Key1 holds its two values
        bool Name2InKey0;   // Key1's Name2 was read into Key0
    } cases[] = {
        {"header as four NUL bytes", key0 + "\0\0\0\0\r\n"s + key1 + key2,
         "line 4 holds a NUL byte" + skippedAfterNul, 2, false, false},
        {"header wholly NUL", key0 + std::string(6, '\0') + "\r\n" + key1 + key2,
         "line 4 holds a NUL byte" + skippedAfterNul, 2, false, false},
        {"a NUL for the bracket", key0 + "\0Key1]\r\n"s + key1 + key2,
         "line 4 holds a NUL byte" + skippedAfterNul, 2, false, false},
        {"header cut by NUL bytes", key0 + "[Ke\0\0\0\r\n"s + key1 + key2,
         "line 4 holds a NUL byte; 2 lines under a damaged section header were skipped", 2, false, false},
        {"header cut short of its bracket", key0 + "[Key1\r\n" + key1 + key2, "", 2, true, false},
        {"header as FF FE FD FC", key0 + "\xFF\xFE\xFD\xFC\r\n" + key1 + key2, repeatAt5, 4, false, true},
        {"header as six FF bytes", key0 + std::string(6, '\xFF') + "\r\n" + key1 + key2, repeatAt5, 4, false,
         true},
        {"header as six blanks", key0 + "      \r\n" + key1 + key2, repeatAt5, 4, false, true},
        {"header without its bracket", key0 + "Key1]\r\n" + key1 + key2, repeatAt5, 4, false, true},
        {"binary data over the header", key0 + "\x8F\x01\xFE\x1B=\xC3\x02\r\n" + key1 + key2, repeatAt5, 4,
         false, true},
        {"header as 01 02 03", key0 + "\x01\x02\x03\r\n" + key1 + key2,
         "line 4 holds binary data; 2 lines after a line that cannot be read were skipped", 2, false, false},
        {"binary lines over the header", key0 + "\x13\xEE\x02\xB7\r\n\xFF\x10\x61\x62\x7F\r\n" + key1 + key2,
         "line 4 holds binary data; 3 lines after a line that cannot be read were skipped", 2, false, false},
        {"binary data in a value of the section before",
         "[Key0]\r\nName0=value0_0\r\nBin=\x13\xEE\x02\xB7\r\nName1=value0_1\r\n[Key1]\r\n" + key1 + key2, "",
         3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(FFolder / "s.ini.corrupt");
        WriteWhole(FFolder / "s.ini", c.Bytes);
        // What a store of the file holds, and what it saves is read back the same.
        auto read = [](TClIniFile& Ini, const char* Key, const std::string& Name) {
            AnsiString v;
            return Ini.ReadString(Key, Name, "missing", v) ? v : AnsiString("missing");
        };
        auto check = [&](TClIniFile& Ini) {
            EXPECT_EQ(read(Ini, "\\Key0", "Name0"), "value0_0");
            EXPECT_EQ(read(Ini, "\\Key0", "Name1"), "value0_1");
            EXPECT_EQ(Ini.ValuesCount("\\Key0"), c.Key0);
            EXPECT_EQ(read(Ini, "\\Key0", "Name2"), c.Name2InKey0 ? "value1_2" : "missing");
            EXPECT_EQ(read(Ini, "\\Key1", "Name0"), c.Key1 ? "value1_0" : "missing");
            EXPECT_EQ(read(Ini, "\\Key1", "Name2"), c.Key1 ? "value1_2" : "missing");
            EXPECT_EQ(Ini.ValuesCount("\\Key1"), c.Key1 ? 2 : 0);
            EXPECT_EQ(read(Ini, "\\Key2", "Name0"), "value2_0");
            EXPECT_EQ(Ini.ValuesCount("\\"), 0) << "nothing lands in the root";
        };
        TClIniFile ini(nullptr);
        if (c.Report.empty()) {
            ini.SetPath(File("s.ini"));
            EXPECT_NO_THROW(ini.Load());
        } else {
            LoadDamaged(ini, "s.ini", c.Report);
        }
        check(ini);
        ini.WriteInteger("\\Key2", "Saved", 1);
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(fs::exists(FFolder / "s.ini.corrupt"), !c.Report.empty());
        if (!c.Report.empty()) {
            EXPECT_EQ(ReadWhole(FFolder / "s.ini.corrupt"), c.Bytes);
        }
        TClIniFile again(nullptr);
        again.SetPath(File("s.ini"));
        EXPECT_NO_THROW(again.Load());
        check(again);
    }
}

// A name written twice in a section, which the store never writes, costs that line alone: the first
// value stays, the report names the line, and the lines after it load as ever. A list's lines may stand
// apart in its section, in any order, each index once: an index of the list met again, or a value and a
// list of one name, repeat the name, as a header written twice does. A key that a header made holds no
// value of its own, so a value line may name it. A binary file that names a value twice in a key keeps
// the first as well. Before, the lines after a repeated name up to the next header were skipped too.
TEST_F(ClIniFileOnDisk, ARepeatedNameKeepsTheFirstValue) {
    const struct {
        const char* What;
        std::string Bytes;
        std::string List; // the lines of the list L, or the value of L
        const char* Report;
        bool Y; // the file's value Y=2 after the repeated name
    } cases[] = {
        {"indexes in any order", "[A]\r\nL[5]=a\r\nL[2]=b\r\nL[9]=c\r\nX=1\r\n", "a\r\nb\r\nc\r\n", "",
         false},
        {"an index met again", "[A]\r\nX=1\r\nL[0]=a\r\nL[1]=b\r\nL[0]=c\r\nY=2\r\n", "a\r\nb\r\n",
         "line 5 repeats a name of its section", true},
        {"the list after another value", "[A]\r\nL[0]=a\r\nX=1\r\nL[1]=b\r\nY=2\r\n", "a\r\nb\r\n", "", true},
        {"a list after a value", "[A]\r\nL=v\r\nX=1\r\nL[0]=b\r\n", "v",
         "line 4 repeats a name of its section", false},
        {"a value after a list", "[A]\r\nX=1\r\nL[0]=a\r\nL=v\r\nY=2\r\n", "a\r\n",
         "line 4 repeats a name of its section", true},
        {"a name differing in case and blanks", "[A]\r\nL=v\r\nX=1\r\n l =w\r\n", "v",
         "line 4 repeats a name of its section", false},
        {"a header written twice", "[A]\r\nL=v\r\nX=1\r\n[a]\r\nL=w\r\nY=2\r\n[A]\r\nX=3\r\n", "v",
         "line 5 repeats a name of its section (2 lines repeat a name)", true},
        {"a key made by a header", "[A\\L\\M]\r\nZ=0\r\n[A]\r\nL=v\r\nX=1\r\n", "v", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWhole(FFolder / "s.ini", c.Bytes);
        TClIniFile ini(nullptr);
        if (*c.Report == '\0') {
            ini.SetPath(File("s.ini"));
            EXPECT_NO_THROW(ini.Load());
        } else {
            LoadDamaged(ini, "s.ini", c.Report);
        }
        AnsiString l;
        EXPECT_TRUE(ini.ReadString("\\A", "L", "", l));
        EXPECT_EQ(l, c.List);
        int32_t x = 0;
        EXPECT_TRUE(ini.ReadInteger("\\A", "X", 0, x));
        EXPECT_EQ(x, 1);
        int32_t y = 0;
        EXPECT_EQ(ini.ReadInteger("\\A", "Y", 0, y), c.Y);
        EXPECT_EQ(y, c.Y ? 2 : 0);
        EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    }

    TClIniFile binary(nullptr);
    binary.SetBinaryMode(true);
    binary.SetPath(File("s.bin"));
    const std::string bytes = KeyRecord("") + KeyRecord("A") + ValueRecord("X", 2, 4, Bytes({1, 0, 0, 0})) +
                              ValueRecord("x", 2, 4, Bytes({2, 0, 0, 0})) +
                              ValueRecord("Y", 2, 4, Bytes({3, 0, 0, 0}));
    WriteWhole(FFolder / "s.bin", bytes);
    EXPECT_TRUE(binary.Load());
    int32_t v = 0;
    EXPECT_TRUE(binary.ReadInteger("\\A", "X", 0, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(binary.ReadInteger("\\A", "Y", 0, v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(binary.Save());
    EXPECT_EQ(ReadWhole(FFolder / "s.bin.corrupt"), bytes);
}

// Control characters in names and values are written as they stand, as earlier versions wrote them,
// and load back the same, in both formats.
TEST_F(ClIniFileOnDisk, ControlCharactersInNamesAndValuesReadBackAsWritten) {
    const std::string text = "a\x01\x62\x1B[0m\x7F\tc";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TClIniFile ini(nullptr);
        ini.SetBinaryMode(binary);
        ini.SetPath(File("s.ini"));
        ASSERT_TRUE(ini.WriteString("\\K", "Text", text));
        TStringList lines;
        lines.Add(text);
        ASSERT_TRUE(ini.WriteMultiString("\\K", "List", &lines));
        EXPECT_TRUE(ini.WriteString("\\K", "Na\x02me", "x"));
        EXPECT_TRUE(ini.WriteString("\\K\x1F\x4B", "Name", "y"));
        EXPECT_TRUE(ini.RenameValue("\\K", "Na\x02me", "Na\x7Fme"));
        ASSERT_TRUE(ini.Save());
        if (!binary) {
            EXPECT_NE(ReadWhole(FFolder / "s.ini").find("Text=" + text + "\r\n"), std::string::npos);
        }
        TClIniFile again(nullptr);
        again.SetBinaryMode(binary);
        again.SetPath(File("s.ini"));
        ASSERT_NO_THROW(again.Load());
        AnsiString read;
        EXPECT_TRUE(again.ReadString("\\K", "Text", "", read));
        EXPECT_EQ(read, text);
        TStringList back;
        again.ReadMultiString("\\K", "List", &back);
        ASSERT_EQ(back.GetCount(), 1);
        EXPECT_EQ(back.Get(0), text);
        EXPECT_TRUE(again.ReadString("\\K", "Na\x7Fme", "", read));
        EXPECT_EQ(read, "x");
        EXPECT_TRUE(again.ReadString("\\K\x1F\x4B", "Name", "", read));
        EXPECT_EQ(read, "y");
        EXPECT_EQ(again.ValuesCount("\\K"), 3);
    }
}

// Files that earlier versions wrote, built here by their rules: a value was escaped only when it held a
// NUL, CR or LF (or the line would not have read back as the value, as with a ";"), so ESC sequences,
// other control bytes and DEL stood in values as they were, and names kept them too. Every value of such a
// file loads, with nothing reported and nothing kept aside, and a save writes the file again byte for byte.
// Before, each line holding such a byte was called damaged and the values after it in its section were lost.
TEST_F(ClIniFileOnDisk, ControlBytesThatEarlierVersionsWroteLoadAsValues) {
    const std::string text = Warning + "Colour=\x1B[0m\r\n"
                                       "\r\n"
                                       "[Key0]\r\n"
                                       "Name0=\x1B[32mgreen\x1B[0m\r\n"
                                       "Semicolon=5354 7 1B 5B 31 3B 33 32 6D \r\n"
                                       "Soh\x01Name=a\x01\x62\r\n"
                                       "Del=x\x7Fy\r\n"
                                       "Brackets=[Key9] a=b\r\n"
                                       "Utf8=Gr\xC3\xBC\xC3\x9F\x65\r\n"
                                       "Latin1=Gr\xFC\xDF\x65\r\n"
                                       "List[0]=\x1B[0m\r\n"
                                       "List[1]=\x01[x]\r\n"
                                       "Name1=value0_1\r\n"
                                       "\r\n"
                                       "[Key\x1B\x31]\r\n"
                                       "Name0=\x7F\r\n"
                                       "\r\n"
                                       "[Key2]\r\n"
                                       "Name0=value2_0\r\n";
    WriteWhole(FFolder / "s.ini", text);
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    ASSERT_NO_THROW(ini.Load());
    auto read = [&ini](const std::string& Key, const std::string& Name) {
        AnsiString v;
        return ini.ReadString(Key, Name, "missing", v) ? v : AnsiString("missing");
    };
    EXPECT_EQ(read("\\", "Colour"), "\x1B[0m");
    const std::pair<const char*, std::string> key0[] = {
        {"Name0", "\x1B[32mgreen\x1B[0m"}, {"Semicolon", "\x1B[1;32m"},
        {"Soh\x01Name", "a\x01\x62"},      {"Del", "x\x7Fy"},
        {"Brackets", "[Key9] a=b"},        {"Utf8", "Gr\xC3\xBC\xC3\x9F\x65"},
        {"Latin1", "Gr\xFC\xDF\x65"},      {"Name1", "value0_1"}};
    for (const auto& [name, value] : key0)
        EXPECT_EQ(read("\\Key0", name), value) << name;
    TStringList list;
    EXPECT_TRUE(ini.ReadMultiString("\\Key0", "List", &list));
    EXPECT_EQ(list.GetTextStr(), "\x1B[0m\r\n\x01[x]\r\n");
    EXPECT_EQ(ini.ValuesCount("\\Key0"), 9);
    EXPECT_EQ(read("\\Key\x1B\x31", "Name0"), "\x7F");
    EXPECT_EQ(read("\\Key2", "Name0"), "value2_0");
    EXPECT_EQ(ini.SubKeysCount("\\"), 3);
    ini.SetPath(File("saved.ini"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadWhole(FFolder / "saved.ini"), text);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"s.ini", "saved.ini"}));

    // The binary format kept such names as they stood as well.
    TClIniFile binary(nullptr);
    binary.SetBinaryMode(true);
    LoadBytes(binary, KeyRecord("") + ValueRecord("Soh\x01Name", 2, 4, Bytes({5, 0, 0, 0})) +
                          KeyRecord("Key\x1B\x31") + ValueRecord("Del\x7F", 2, 4, Bytes({6, 0, 0, 0})));
    int32_t v = 0;
    EXPECT_TRUE(binary.ReadInteger("\\", "Soh\x01Name", 0, v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(binary.ReadInteger("\\Key\x1B\x31", "Del\x7F", 0, v));
    EXPECT_EQ(v, 6);
}

// A line without a name is kept as a value named after its line ("#4"), read back as the text it holds,
// and written back as such a line; one that holds control bytes is binary data, damage, so the store
// writes such a text escaped, and one of other bytes (tabs, blanks, bytes above 127) as it stands.
TEST_F(ClIniFileOnDisk, LinesWithoutANameHoldingControlBytesAreWrittenEscaped) {
    const std::string texts[] = {"\x1B[31mred", "a\x01\x62", "x\x7F", "\ttab and blank ", "\xFF\xFE\xFD\xFC"};
    WriteWhole(FFolder / "s.ini", "[K]\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nAfter=1\r\n");
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    ASSERT_NO_THROW(ini.Load());
    // New texts for the values the lines without a name gave, under the names the load gave them.
    for (size_t i = 0; i < std::size(texts); ++i)
        ASSERT_TRUE(ini.WriteString("\\K", "#" + std::to_string(i + 2), texts[i]));
    ASSERT_EQ(ini.ValuesCount("\\K"), 6);
    ASSERT_TRUE(ini.Save());
    const std::string saved = ReadWhole(FFolder / "s.ini");
    EXPECT_EQ(saved.find("\x1B"), std::string::npos);
    EXPECT_NE(saved.find("\r\n\ttab and blank \r\n\xFF\xFE\xFD\xFC\r\n"), std::string::npos) << saved;
    TClIniFile again(nullptr);
    again.SetPath(File("s.ini"));
    ASSERT_NO_THROW(again.Load());
    TStringList names;
    again.EnumValues("\\K", &names);
    ASSERT_EQ(names.GetCount(), 6);
    for (size_t i = 0; i < std::size(texts); ++i) {
        AnsiString v;
        EXPECT_TRUE(again.ReadString("\\K", names.Get(int(i)), "", v));
        EXPECT_EQ(v, texts[i]) << i;
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});
}

// A line without a name loads as a value named after its line and is written back as such a line, the
// text alone, so that a file a store wrote (earlier versions wrote a value or a key's own value of a name
// beginning with "#" so too) loads and saves byte for byte, and a hand-written file's lines keep their
// place. Where a value written with its name has the name such a line would take where it now stands,
// the line is written with its own name instead, and so is a line whose name a key shares (a header
// named "#2"), so that every value comes back, under the name the load gave it or the one its new line
// gives, and a load counts the memory the save counted.
TEST_F(ClIniFileOnDisk, LinesWithoutANameAreWrittenBackAsTheyWere) {
    const std::string earlier = Warning + "A=1\r\n"
                                          "root text\r\n"
                                          "\r\n"
                                          "[S]\r\n"
                                          "x value\r\n"
                                          "5\r\n"
                                          "own\r\n"
                                          "N=2\r\n"
                                          "\r\n"
                                          "[S\\#k]\r\n"
                                          "V=3\r\n";
    const std::string handWritten = "[S]\r\n\r\n\r\n\r\na\r\nb\r\nV=1\r\n";
    const struct {
        const char* What;
        std::string File;
        std::function<bool(TClIniFile&)> Change; // what a program changes after the load
        std::string Saved;
        std::vector<std::pair<const char*, const char*>> Values; // of \S after a load of the saved file
    } cases[] = {
        {"a file a store wrote",
         earlier,
         nullptr,
         earlier,
         {{"#6", "x value"}, {"#7", "5"}, {"#8", "own"}, {"N", "2"}}},
        {"a hand-written file",
         handWritten,
         nullptr,
         Warning + "\r\n[S]\r\na\r\nb\r\nV=1\r\n",
         {{"#4", "a"}, {"#5", "b"}, {"V", "1"}}},
        // "a" would be "#4" where it now stands, so it keeps its name "#5", which "b" would take.
        {"a program's value of the name a line takes",
         handWritten,
         [](TClIniFile& Ini) { return Ini.WriteString("\\S", "#4", "p"); },
         Warning + "\r\n[S]\r\n#5=a\r\n#6=b\r\nV=1\r\n#4=p\r\n",
         {{"#5", "a"}, {"#6", "b"}, {"V", "1"}, {"#4", "p"}}},
        {"a line's value renamed",
         handWritten,
         [](TClIniFile& Ini) { return Ini.RenameValue("\\S", "#5", "#4"); },
         Warning + "\r\n[S]\r\n#4=a\r\nb\r\nV=1\r\n",
         {{"#4", "a"}, {"#5", "b"}, {"V", "1"}}},
        {"a key's own value",
         "[S]\r\nx\r\n[S\\#2]\r\nV=1\r\n",
         nullptr,
         Warning + "\r\n[S]\r\n#2=x\r\n\r\n[S\\#2]\r\nV=1\r\n",
         {{"#2", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWhole(FFolder / "s.ini", c.File);
        TClIniFile ini(nullptr);
        ini.SetPath(File("s.ini"));
        ASSERT_NO_THROW(ini.Load());
        if (c.Change) {
            ASSERT_TRUE(c.Change(ini));
        }
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(ReadWhole(FFolder / "s.ini"), c.Saved);
        TClIniFile again(nullptr);
        again.SetPath(File("s.ini"));
        ASSERT_NO_THROW(again.Load());
        // The values of \S, a key's own value among them.
        const TClIniEntry* section = again.GetRoot()->GetValue("S");
        ASSERT_NE(section, nullptr);
        int32_t values = 0;
        for (int32_t i = 0; i < section->GetSubCount(); ++i)
            values += section->GetSub(i)->GetValueType() != evtUnknown;
        EXPECT_EQ(size_t(values), c.Values.size());
        for (const auto& [name, value] : c.Values) {
            AnsiString v;
            EXPECT_TRUE(again.ReadString("\\S", name, "", v)) << name;
            EXPECT_EQ(v, value) << name;
        }
        EXPECT_EQ(Clini::SettingsMemory(*again.GetRoot(), false),
                  Clini::SettingsMemory(*ini.GetRoot(), false));
        EXPECT_EQ(Saved(again), c.Saved);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});

    // Under the divider " " such a line's escaped text would read as a value of its own name ("5354"):
    // the value is written with the name the load gave it.
    TClIniFile blank(nullptr);
    blank.SetDivChar(' ');
    LoadBytes(blank, "[S]\r\nabc\r\n");
    ASSERT_TRUE(blank.WriteString("\\S", "#2", "a\r\nb"));
    const std::string saved = Saved(blank);
    EXPECT_EQ(saved, Warning + "\r\n[S]\r\n#2 5354 4 61 0D 0A 62 \r\n");
    TClIniFile again(nullptr);
    again.SetDivChar(' ');
    LoadBytes(again, saved);
    AnsiString v;
    EXPECT_TRUE(again.ReadString("\\S", "#2", "", v));
    EXPECT_EQ(v, "a\r\nb");
}

// A text file of Sections sections, each header a key path Depth levels deep ("[S<i>\k\k...]") with one
// value: no parent of those keys has a header of its own, and a save writes one for each, with the whole
// path, so that a save takes about the file's size times Depth / 2.
std::string DeepSections(int Sections, int Depth) {
    std::string text;
    for (int s = 0; s < Sections; ++s) {
        text += "[S" + std::to_string(s);
        for (int d = 1; d < Depth; ++d)
            text += "\\k";
        text += "]\r\nV=1\r\n";
    }
    return text;
}

// The same keys as binary key records, each followed by its value.
std::string DeepBinarySections(int Sections, int Depth) {
    std::string bytes = KeyRecord("");
    for (int s = 0; s < Sections; ++s) {
        std::string path = "S" + std::to_string(s);
        for (int d = 1; d < Depth; ++d)
            path += "\\k";
        const auto n = static_cast<int>(path.size());
        bytes += Bytes({1, n & 0xFF, n >> 8, 0, 0}) + path + ValueRecord("V", 2, 4, Bytes({1, 0, 0, 0}));
    }
    return bytes;
}

int64_t EntriesBelow(const TClIniEntry& Entry) {
    int64_t n = Entry.GetSubCount();
    for (int32_t i = 0; i < Entry.GetSubCount(); ++i)
        n += EntriesBelow(*Entry.GetSub(i));
    return n;
}

// A load and a save agree. A file whose settings a save would write in far more bytes than the file has
// (headers naming deep key paths whose parents have no header, as a save writes one for each parent
// with its whole path: the square of the depth for every such header) is refused as it loads, at the
// first key a save could not write within four times the file's size and 4 MiB, before the memory of
// the keys it implies is spent (the load takes a few times the file's size); what loaded up to there
// saves within that, and loads again. Before, the
// 2 MB file of 1,000 headers, each 1,000 levels deep, loaded into a million keys, and every save built
// 1 GB of text in memory and refused it.
TEST_F(ClIniFileOnDisk, ALoadRefusesWhatASaveCouldNotWrite) {
    std::string longName = "[a" + std::string(5000, ' ') + "]\r\n";
    for (int i = 0; i < 1000; ++i)
        longName += "[a\\b" + std::to_string(i) + "]\r\n";
    const struct {
        const char* What;
        std::string Bytes;
        bool Binary;
        const char* Where;
        int64_t Entries; // at most this many entries load
    } cases[] = {
        {"1,000 sections 1,000 levels deep", DeepSections(1000, 1000), false, "from line 25 on", 13000},
        {"6 sections 1,000 levels deep", DeepSections(6, 1000), false, "from line 9 on", 5000},
        {"a long name that later headers name short", longName, false, "from line 8", 1000},
        {"binary keys 1,000 levels deep", DeepBinarySections(10, 1000), true, "from the record at byte ",
         5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWhole(FFolder / "s.ini", c.Bytes);
        const int64_t limit = 4 * int64_t(c.Bytes.size()) + (int64_t(4) << 20);
        TClIniFile ini(nullptr);
        ini.SetBinaryMode(c.Binary);
        ini.SetPath(File("s.ini"));
        Alloccount::TAllocCount count;
        const std::string message = LoadFailure(ini);
        // What the load took at most: the file's bytes a few times over, and the keys up to where it
        // stopped (a million keys take some 200 MB).
        EXPECT_LE(count.Peak(), 8 * c.Bytes.size() + (size_t(2) << 20));
        const std::string expected = "Settings file \"" + File("s.ini") + "\" cannot be loaded " + c.Where;
        EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
        EXPECT_NE(message.find(": the settings would take more than " + std::to_string(limit) +
                               " bytes to save, 4 times the " + std::to_string(c.Bytes.size()) +
                               " bytes read and 4 MiB"),
                  std::string::npos)
            << message;
        EXPECT_LE(EntriesBelow(*ini.GetRoot()), c.Entries);
        EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
        ini.SetPath(File("saved.ini"));
        ASSERT_TRUE(ini.Save());
        EXPECT_LE(int64_t(fs::file_size(FFolder / "saved.ini")), limit);
        TClIniFile again(nullptr);
        again.SetBinaryMode(c.Binary);
        again.SetPath(File("saved.ini"));
        EXPECT_NO_THROW(again.Load());
        EXPECT_EQ(EntriesBelow(*again.GetRoot()), EntriesBelow(*ini.GetRoot()));
    }

    // A stream is refused alike.
    TClIniFile fromStream(nullptr);
    try {
        LoadBytes(fromStream, DeepSections(6, 1000));
        FAIL() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message().substr(0, 40), "Settings data cannot be loaded from line");
    }
}

// The load counts exactly what a save writes: a file padded so that its settings save in just the bytes
// the load allows (four times the file's size and 4 MiB) loads whole and saves in them; with one byte
// more in its last value it is refused at that value's line.
TEST(ClIniFiles, ALoadTakesExactlyWhatASaveWritesWithinItsLimit) {
    // Six keys 1,000 levels deep as a store writes them: what the headers of the file below save in.
    TClIniFile keys(nullptr);
    for (int s = 0; s < 6; ++s) {
        std::string path = "\\S" + std::to_string(s);
        for (int d = 1; d < 1000; ++d)
            path += "\\k";
        keys.WriteInteger(path, "V", 1);
    }
    const std::string body = DeepSections(6, 1000);
    const int64_t bodySaved = int64_t(Saved(keys).size());
    for (int over : {0, 1}) {
        SCOPED_TRACE(over);
        // A comment of Pad bytes before the body and a last value "Z" of N bytes: the file grows by
        // Pad + N + 4 bytes and so its limit by four times that, the save by N + 4.
        const int64_t room = bodySaved - 4 * int64_t(body.size()) - (int64_t(4) << 20) - 12 - over;
        ASSERT_GT(room, 100);
        int64_t pad = 3;
        while ((room - 4 * pad) % 3 != 0)
            ++pad;
        const auto n = size_t((room - 4 * pad) / 3);
        const std::string file =
            ";" + std::string(size_t(pad) - 3, '-') + "\r\n" + body + "Z=" + std::string(n, 'x') + "\r\n";
        const int64_t limit = 4 * int64_t(file.size()) + (int64_t(4) << 20);
        TClIniFile ini(nullptr);
        if (over == 0) {
            ASSERT_NO_THROW(LoadBytes(ini, file));
            EXPECT_EQ(int64_t(Saved(ini).size()), limit);
        } else {
            try {
                LoadBytes(ini, file);
                FAIL() << "loaded";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message().substr(0, 46), "Settings data cannot be loaded from line 14 on");
            }
            EXPECT_EQ(int64_t(Saved(ini).size()), bodySaved);
        }
    }
}

// Files whose keys a save writes in about their own size load whole, however deep their keys: a store's
// own file of a key as deep as a store allows (every parent has its header), a short hand-written file
// naming such a key in one header, and headers whose parents have none in a file of values.
TEST_F(ClIniFileOnDisk, DeepKeysThatASaveCanWriteLoad) {
    TClIniFile deep(nullptr);
    AnsiString path;
    for (int d = 0; d < Clini::MaxKeyDepth; ++d)
        path += "\\Level" + std::to_string(d);
    ASSERT_TRUE(deep.WriteInteger(path, "V", 1));
    for (bool binary : {false, true}) {
        deep.SetBinaryMode(binary);
        const std::string own = Saved(deep);
        std::string values;
        for (int i = 0; i < 20000; ++i)
            values += "Value" + std::to_string(i) + "=some text\r\n";
        const struct {
            const char* What;
            std::string Bytes;
        } cases[] = {
            {"a store's own file", own},
            {"one header 1,000 levels deep", binary ? std::string() : DeepSections(1, 1000)},
            {"parents without headers among values",
             binary ? std::string()
                    : "[Software\\Vendor\\Product\\Settings]\r\n" + values + "[Other\\Deep\\Key]\r\nV=1\r\n"},
        };
        for (const auto& c : cases) {
            if (c.Bytes.empty()) continue;
            SCOPED_TRACE(std::string(c.What) + (binary ? ", binary" : ", text"));
            TClIniFile ini(nullptr);
            ini.SetBinaryMode(binary);
            EXPECT_NO_THROW(LoadBytes(ini, c.Bytes));
            const std::string saved = Saved(ini);
            if (c.Bytes == own) {
                EXPECT_EQ(saved, own);
            }
            TClIniFile again(nullptr);
            again.SetBinaryMode(binary);
            EXPECT_NO_THROW(LoadBytes(again, saved));
            EXPECT_EQ(Saved(again), saved);
        }
    }
}

// The shortest names that differ as the store compares them (ASCII letters upper-cased): "0" ... "Z",
// "00" ... "ZZ", and so on.
std::string ShortName(int64_t Index) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    for (int64_t n = Index + 1; n > 0; n = (n - 1) / 36)
        name.insert(name.begin(), digits[(n - 1) % 36]);
    return name;
}

// A value record of the binary form: an empty string named Name.
std::string EmptyStringRecord(const std::string& Name) {
    std::string r(1, '\0');
    const auto add32 = [&r](uint32_t V) {
        for (int i = 0; i < 4; ++i)
            r += char((V >> (8 * i)) & 0xFF);
    };
    add32(uint32_t(Name.size()));
    r += Name;
    r += char(evtString);
    add32(4);
    add32(0);
    return r;
}

// Whatever a save writes, a load reads back whole, and both hold the settings to one limit of memory,
// counted alike: a store filled with the shortest names and empty values up to the most a store may take
// saves and loads whole, in the text and in the binary form; with one value more the save refuses before
// it writes anything, the file stays as it was, and a file that holds that value too stops its load at
// it. Before, a load counted an entry at some 300 bytes and allowed 32 times the bytes a save writes and
// 16 MiB, so that 211,720 such values saved in 1.4 MB of text and their load stopped at line 211,104
// with 211,102 of them loaded (the binary form loaded whole).
TEST_F(ClIniFileOnDisk, WhatASaveWritesWithinTheMemoryLimitLoadsWhole) {
    TClIniFile ini(nullptr);
    const int64_t none = Clini::SettingsMemory(*ini.GetRoot(), false);
    ASSERT_TRUE(ini.WriteString("", ShortName(0), ""));
    const int64_t each = Clini::SettingsMemory(*ini.GetRoot(), false) - none;
    const int64_t fit = (Clini::MaxSettingsMemory - none) / each;
    // A program's million short values fit with room to spare.
    ASSERT_GT(fit, 1100000);
    for (int64_t i = 1; i < fit; ++i)
        ini.WriteString("", ShortName(i), "");
    const std::string over = ShortName(fit);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Empty strings take the same memory in both forms.
        ASSERT_EQ(Clini::SettingsMemory(*ini.GetRoot(), binary), none + fit * each);
        const char* const name = binary ? "s.bin" : "s.ini";
        ini.SetBinaryMode(binary);
        ini.SetPath(File(name));
        ASSERT_TRUE(ini.Save());
        const std::string file = ReadWhole(FFolder / name);

        TClIniFile again(nullptr);
        again.SetBinaryMode(binary);
        again.SetPath(File(name));
        ASSERT_NO_THROW(again.Load());
        EXPECT_EQ(again.ValuesCount("\\"), fit);
        EXPECT_EQ(Clini::SettingsMemory(*again.GetRoot(), binary), none + fit * each);
        EXPECT_EQ(Saved(again), file);

        // One value more: the save refuses it, and writes nothing.
        ASSERT_TRUE(ini.WriteString("", over, ""));
        try {
            ini.Save();
            ADD_FAILURE() << "saved";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Cannot write file \"" + File(name) + "\". The settings would take " +
                                       std::to_string(none + (fit + 1) * each) +
                                       " bytes of memory when loaded, more than the 256 MiB of memory a "
                                       "settings store may take");
        }
        EXPECT_EQ(ReadWhole(FFolder / name), file);
        ASSERT_TRUE(ini.Delete("", over));

        // The same value added to the file by other means: the load keeps all but it.
        WriteWhole(FFolder / name, file + (binary ? EmptyStringRecord(over) : over + "=\r\n"));
        const std::string message = LoadFailure(again);
        const std::string where = binary ? "from the record at byte " + std::to_string(file.size()) + " on"
                                         : "from line " + std::to_string(fit + 2) + " on";
        EXPECT_EQ(message, "Settings file \"" + File(name) + "\" cannot be loaded " + where +
                               ": the settings would take more than the 256 MiB of memory a settings store "
                               "may take");
        EXPECT_EQ(again.ValuesCount("\\"), fit);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"s.bin", "s.ini"}));
}

// Settings of many keys, as programs write them, load whole in both forms (many values in one key are
// the test above), keys named "#..." holding values of their own too, and take the memory the save
// counted. Before, the text of 100,000 keys of two values stopped its load at line 357,029, the second
// value of the 89,257th key, while their binary form and 200,000 keys of one value loaded whole; and each
// key "#..." loaded as two entries, its value a line without a name.
TEST_F(ClIniFileOnDisk, SettingsOfManyKeysAndValuesLoadWhole) {
    const struct {
        const char* What;
        const char* Name; // of the keys, their number after it
        int32_t Keys;
        int32_t Values; // in each key; none: a value of its own
    } cases[] = {
        {"100,000 keys of two values", "\\K", 100000, 2},
        {"200,000 keys of one value", "\\K", 200000, 1},
        {"100,000 keys named \"#...\" holding a value", "\\#", 100000, 0},
    };
    for (const auto& c : cases) {
        TClIniFile ini(nullptr);
        for (int32_t k = 0; k < c.Keys; ++k) {
            for (int32_t v = 0; v < c.Values; ++v)
                ini.WriteString(c.Name + std::to_string(k), std::string(1, char('A' + v)), "1");
            if (c.Values == 0) ini.WriteString(c.Name + std::to_string(k), "", "1");
        }
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (binary ? ", binary" : ", text"));
            ini.SetBinaryMode(binary);
            ini.SetPath(File("s.ini"));
            ASSERT_TRUE(ini.Save());
            TClIniFile again(nullptr);
            again.SetBinaryMode(binary);
            again.SetPath(File("s.ini"));
            ASSERT_NO_THROW(again.Load());
            EXPECT_EQ(again.SubKeysCount("\\"), c.Keys);
            EXPECT_EQ(EntriesBelow(*again.GetRoot()), EntriesBelow(*ini.GetRoot()));
            EXPECT_EQ(Clini::SettingsMemory(*again.GetRoot(), binary),
                      Clini::SettingsMemory(*ini.GetRoot(), binary));
            // Compared whole: a report of how megabytes of lines differ would take gigabytes.
            EXPECT_TRUE(Saved(again) == ReadWhole(FFolder / "s.ini"));
        }
    }
}

// A file of the shortest lines ("x" and a line end: a line without a name each, an entry of the tree,
// some 120 times the line's bytes) stops where its settings would take more than the memory a store
// may take, with an error naming the file, the line and the limit; bytes allocated stay within that
// memory and the file's own bytes. What loaded saves into a file that loads again whole, and the file is
// kept aside. A file as long of ordinary lines loads whole. Before the load held memory to the bytes it
// read, 32 MB of such lines ran out of memory with an uncaught std::bad_alloc.
TEST_F(ClIniFileOnDisk, ALoadStopsBeforeItsMemoryPassesTheLimit) {
    std::string shortLines;
    const int64_t lines = Clini::MaxSettingsMemory / 128;
    shortLines.reserve(size_t(2 * lines));
    for (int64_t i = 0; i < lines; ++i)
        shortLines += "x\n";
    const int64_t size = int64_t(shortLines.size());
    WriteWhole(FFolder / "s.ini", shortLines);
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    {
        Alloccount::TAllocCount count;
        const std::string message = LoadFailure(ini);
        const std::string expected = "Settings file \"" + File("s.ini") + "\" cannot be loaded from line ";
        EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
        const std::string why = " on: the settings would take more than the 256 MiB of memory a settings "
                                "store may take";
        EXPECT_EQ(message.substr(message.size() - why.size()), why) << message;
        // The settings within the limit, the file's bytes, and the least a load does besides.
        EXPECT_LE(int64_t(count.Peak()), Clini::MaxSettingsMemory + 2 * size + (int64_t(1) << 20));
    }
    const int32_t loaded = ini.ValuesCount("\\");
    EXPECT_GT(loaded, 1000000);
    EXPECT_LT(loaded, lines);
    EXPECT_LE(Clini::SettingsMemory(*ini.GetRoot(), false), Clini::MaxSettingsMemory);
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadWhole(FFolder / "s.ini.corrupt"), shortLines);
    TClIniFile again(nullptr);
    again.SetPath(File("s.ini"));
    EXPECT_NO_THROW(again.Load());
    EXPECT_EQ(again.ValuesCount("\\"), loaded);

    // An ordinary file of that size loads whole, well within the limit.
    std::string values;
    for (int i = 0; values.size() < shortLines.size(); ++i)
        values += "Value" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    WriteWhole(FFolder / "values.ini", values);
    TClIniFile ordinary(nullptr);
    ordinary.SetPath(File("values.ini"));
    Alloccount::TAllocCount count;
    EXPECT_NO_THROW(ordinary.Load());
    EXPECT_LE(int64_t(count.Peak()), 16 * int64_t(values.size()) + (int64_t(1) << 20));
}

// A binary record of a list of empty lines holds far more lines than bytes of memory: its load stops at
// the limit like any other, inside the record, rather than running out of memory.
TEST(ClIniFiles, ABinaryListOfEmptyLinesStopsAtTheMemoryLimit) {
    const int64_t lines = Clini::MaxSettingsMemory / 64;
    std::string bytes(1, '\1');
    bytes += std::string(4, '\0');
    bytes += EmptyStringRecord("L");
    bytes[5 + 1 + 4 + 1] = char(evtMultiString);
    const int64_t length = 4 * lines;
    for (int i = 0; i < 4; ++i)
        bytes[size_t(5 + 1 + 4 + 1 + 1 + i)] = char((length >> (8 * i)) & 0xFF);
    bytes.resize(5 + 1 + 4 + 1 + 1 + 4);
    bytes += std::string(size_t(length), '\0');
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(true);
    Alloccount::TAllocCount count;
    try {
        LoadBytes(ini, bytes);
        ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(std::string(e.Message()),
                  "Settings data cannot be loaded from the record at byte 5 on: the "
                  "settings would take more than the 256 MiB of memory a settings "
                  "store may take");
    }
    EXPECT_LE(int64_t(count.Peak()), Clini::MaxSettingsMemory + 3 * int64_t(bytes.size()));
    EXPECT_EQ(ini.ValuesCount("\\"), 0);
}

// Saves that were killed leave temporary files; the next save or load of the store removes them, but
// not that of a save still at work.
TEST_F(ClIniFileOnDisk, TemporariesOfKilledSavesAreRemoved) {
    const AnsiString path = File("s.ini");
    auto killedSave = [&] {
        EXPECT_EQ(InChild([&] {
                      TSafeFileWriter writer(path);
                      writer.Stream()->WriteBuffer("half", 4);
                      ::_exit(0); // dies before the rename, as under a kill
                      return 1;
                  }),
                  0);
    };
    TClIniFile ini(nullptr);
    ini.SetPath(path);
    ini.WriteInteger("", "X", 1);
    ASSERT_TRUE(ini.Save());
    for (int i = 0; i < 3; ++i)
        killedSave();
    EXPECT_EQ(Listing().size(), 4u);
    TSafeFileWriter live(path);
    ini.WriteInteger("", "X", 2);
    ASSERT_TRUE(ini.Save());
    const std::string liveName = fs::path(live.TempName()).filename().string();
    std::vector<std::string> expected{"s.ini", liveName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    live.Discard();

    killedSave();
    EXPECT_EQ(Listing().size(), 2u);
    EXPECT_TRUE(ini.Load());
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.ini"});
}

} // namespace
} // namespace clini_files_test
