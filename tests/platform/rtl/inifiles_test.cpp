#include "platform/rtl/inifiles.h"
#include "platform/rtl/testclock.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inifiles_test {

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<AnsiString>;

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kelvor-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Name = Dir + "/KELVOR.INI";
    }
    void TearDown() override {
        ::chmod(Dir.c_str(), 0700);
        fs::remove_all(Dir);
    }
    void Put(const std::string& Content) const {
        std::ofstream f(Name, std::ios::binary | std::ios::trunc);
        f << Content;
    }
    std::string Get() const {
        std::ifstream f(Name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Files in the folder other than the settings file (temporary files left behind).
    int StrayFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(Dir))
            if (e.path().filename() != "KELVOR.INI") ++n;
        return n;
    }
    AnsiString Dir;
    AnsiString Name;
};

Strings Items(const TStrings& L) {
    Strings r;
    for (int i = 0; i < L.GetCount(); ++i)
        r.push_back(L.Get(i));
    return r;
}

TEST_F(IniFiles, ReadRulesTable) {
    const std::string long3000(3000, 'x');
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        std::string e = eol;
        Put("; top comment" + e + "[Main]" + e + "Key1=plain" + e + "  Spaced  =   value with spaces   " + e +
            "Empty=" + e + "Blank=    " + e + "Quoted=\"  padded  \"" + e + "Single='single'" + e +
            "Mixed=\"mixed'" + e + "OnlyOne=\"" + e + "Inner=a \"b\" c" + e + "NoEquals line" + e +
            ";Hidden=1" + e + "Eq=a=b" + e + "\t[ Spaced Section ]  trailing" + e + "k=v" + e + "[Other]" +
            e + "Long=" + long3000 + e + "LongQuoted=\"" + long3000 + "\"" + e + "Last=no line end");
        TIniFile ini(Name);
        struct Case {
            const char* Section;
            const char* Ident;
            const char* Default;
            std::string Expected;
        };
        const Case cases[] = {
            {"Main", "Key1", "d", "plain"},
            {"MAIN", "key1", "d", "plain"}, // names without regard to case
            {"main", "SPACED", "d", "value with spaces"},
            {"Main", "Empty", "d", ""}, // present but empty: empty, not the default
            {"Main", "Blank", "d", ""},
            {"Main", "Missing", "d", "d"},
            {"Missing", "Key1", "d", "d"},
            {"Main", "Quoted", "d", "  padded  "},
            {"Main", "Single", "d", "single"},
            {"Main", "Mixed", "d", "\"mixed'"}, // quotes that do not match stay
            {"Main", "OnlyOne", "d", "\""},
            {"Main", "Inner", "d", "a \"b\" c"},
            {"Main", "NoEquals line", "d", "d"}, // no "=": no key
            {"Main", ";Hidden", "d", "d"},       // a comment
            {"Main", "Hidden", "d", "d"},
            {"Main", "Eq", "d", "a=b"},
            {"Spaced Section", "K", "d", "v"},
            {"Other", "Long", "d", std::string(2047, 'x')}, // reads are cut at 2047 characters
            {"Other", "LongQuoted", "d", std::string(2047, 'x')},
            {"Other", "Missing", long3000.c_str(), std::string(2047, 'x')},
            {"Other", "Last", "d", "no line end"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ini.ReadString(c.Section, c.Ident, c.Default), c.Expected)
                << c.Section << "/" << c.Ident << " with line ends "
                << (e == "\r"   ? "CR"
                    : e == "\n" ? "LF"
                                : "CRLF");
        EXPECT_TRUE(ini.ValueExists("main", "EMPTY"));
        EXPECT_FALSE(ini.ValueExists("Main", "Hidden"));
    }
}

TEST_F(IniFiles, MissingFileReadsDefaults) {
    TIniFile ini(Dir + "/nothing.ini");
    EXPECT_EQ(ini.ReadString("A", "B", "default"), "default");
    EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
    EXPECT_FALSE(ini.SectionExists("A"));
    TStringList l;
    l.Add("old");
    ini.ReadSections(&l);
    EXPECT_EQ(l.GetCount(), 0);
    // Nothing to delete in a missing file: no file appears.
    ini.DeleteKey("A", "B");
    ini.EraseSection("A");
    EXPECT_FALSE(fs::exists(Dir + "/nothing.ini"));
}

TEST_F(IniFiles, IntegersAndBooleans) {
    Put("[N]\r\na=42\r\nb= -7 \r\nc=0x1F\r\nd=0X10\r\ne=$FF\r\nf=12abc\r\ng=\r\nh=abc\r\n"
        "i=2147483648\r\nj=0xFFFFFFFF\r\nk=-2147483648\r\nl=\"5\"\r\nt0=0\r\nt1=1\r\nt5=5\r\n");
    TIniFile ini(Name);
    struct Case {
        const char* Ident;
        int32_t Expected;
    };
    const Case cases[] = {
        {"a", 42},    {"b", -7},    {"c", 31}, {"d", 16},        {"e", 255}, {"f", 12345},       {"g", 12345},
        {"h", 12345}, {"i", 12345}, {"j", -1}, {"k", INT32_MIN}, {"l", 5},   {"missing", 12345},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("N", c.Ident, 12345), c.Expected) << c.Ident;
    EXPECT_EQ(ini.ReadInteger("N", "f", 99), 99);
    EXPECT_FALSE(ini.ReadBool("N", "t0", true));
    EXPECT_TRUE(ini.ReadBool("N", "t1", false));
    EXPECT_TRUE(ini.ReadBool("N", "t5", false));
    EXPECT_TRUE(ini.ReadBool("N", "h", true));
    EXPECT_FALSE(ini.ReadBool("N", "missing", false));
}

TEST_F(IniFiles, RoundTripsOfEveryType) {
    TIniFile ini(Name);
    ini.WriteString("S", "Text", "hello world");
    ini.WriteString("S", "Padded", "\"  keep my spaces  \"");
    ini.WriteString("S", "Empty", "");
    ini.WriteInteger("S", "Min", INT32_MIN);
    ini.WriteInteger("S", "Max", INT32_MAX);
    ini.WriteBool("S", "Yes", true);
    ini.WriteBool("S", "No", false);
    const double floats[] = {11025.0, 11024.73, -0.5, 1e-7, 48000.25, 0.0};
    for (size_t i = 0; i < std::size(floats); ++i)
        ini.WriteFloat("F", "f" + std::to_string(i), floats[i]);
    const TDateTime date = 45000.0, time = 0.5, stamp = 45000.75;
    ini.WriteDate("D", "Date", date);
    ini.WriteTime("D", "Time", time);
    ini.WriteDateTime("D", "Stamp", stamp);

    TIniFile again(Name); // another object on the same file
    EXPECT_EQ(again.ReadString("s", "text", ""), "hello world");
    EXPECT_EQ(again.ReadString("S", "Padded", ""), "  keep my spaces  ");
    EXPECT_EQ(again.ReadString("S", "Empty", "d"), "");
    EXPECT_EQ(again.ReadInteger("S", "Min", 0), INT32_MIN);
    EXPECT_EQ(again.ReadInteger("S", "Max", 0), INT32_MAX);
    EXPECT_TRUE(again.ReadBool("S", "Yes", false));
    EXPECT_FALSE(again.ReadBool("S", "No", true));
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(again.ReadFloat("F", "f" + std::to_string(i), 99.0), floats[i]) << i;
    EXPECT_EQ(again.ReadString("F", "f0", ""), "11025");
    EXPECT_EQ(again.ReadString("F", "f1", ""), "11024.73");
    EXPECT_EQ(again.ReadFloat("S", "Text", 2.5), 2.5); // not a number: the default
    EXPECT_EQ(again.ReadDate("D", "Date", 0), date);
    EXPECT_NEAR(again.ReadTime("D", "Time", 0), time, 1e-9);
    EXPECT_NEAR(again.ReadDateTime("D", "Stamp", 0), stamp, 1e-6);
    EXPECT_EQ(again.ReadDate("S", "Text", -1), -1);
    EXPECT_EQ(again.GetFileName(), Name);
    EXPECT_EQ(again.FileName(), Name);
}

// A NUL byte in a value (a damaged or hand-edited file) ends it, as the platform's profile reads do; the
// next write of the key replaces the whole line, so the file heals.
TEST_F(IniFiles, AValueEndsAtANulByte) {
    using namespace std::string_literals;
    Put("[Main]\r\nCommentText=ab\0cd\r\nQuoted=\"Arial\0junk\"\r\nLead=\0rest\r\nNext=1\r\n"s);
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString("Main", "CommentText", "d"), "ab");
    EXPECT_EQ(ini.ReadString("Main", "Quoted", "d"), "Arial");
    EXPECT_EQ(ini.ReadString("Main", "Lead", "d"), "");
    EXPECT_EQ(ini.ReadString("Main", "Next", "d"), "1");
    TStringList values;
    ini.ReadSectionValues("Main", &values);
    EXPECT_EQ(Items(values), (Strings{"CommentText=ab", "Quoted=Arial", "Lead=", "Next=1"}));
    ini.WriteString("Main", "CommentText", ini.ReadString("Main", "CommentText", ""));
    ini.WriteString("Main", "Quoted", ini.ReadString("Main", "Quoted", ""));
    EXPECT_EQ(Get(), "[Main]\r\nCommentText=ab\r\nQuoted=Arial\r\nLead=\0rest\r\nNext=1\r\n"s);
}

// A section header lost to damage (NUL bytes over it or before it, a NUL that took the line end before
// it) never gives its keys to the section before: reads of that
// section see only its own keys, and a write to it neither changes nor lands after the lost section's
// lines, which stay in the file as they were.
TEST_F(IniFiles, KeysAfterALineThatCannotBeReadAreNoneOfTheSectionBefore) {
    using namespace std::string_literals;
    const std::string key0 = "[Key0]\r\nName0=value0_0\r\nName1=value0_1\r\n";
    const std::string key1 = "Name0=value1_0\r\nName2=value1_2\r\n";
    const std::string key2 = "[Key2]\r\nName0=value2_0\r\n";
    const struct {
        const char* What;
        std::string Damaged; // the line that cannot be read, with its line end
        std::string File;
        Strings Key0; // the keys of Key0
    } cases[] = {
        {"header as four NUL bytes",
         "\0\0\0\0\r\n"s,
         key0 + "\0\0\0\0\r\n"s + key1 + key2,
         {"Name0", "Name1"}},
        {"header wholly NUL",
         std::string(6, '\0') + "\r\n",
         key0 + std::string(6, '\0') + "\r\n" + key1 + key2,
         {"Name0", "Name1"}},
        {"a NUL for the bracket", "\0Key1]\r\n"s, key0 + "\0Key1]\r\n"s + key1 + key2, {"Name0", "Name1"}},
        {"the line end before it",
         "Name1=value0_1\0\0[Key1]\r\n"s,
         "[Key0]\r\nName0=value0_0\r\nName1=value0_1\0\0[Key1]\r\n"s + key1 + key2,
         {"Name0", "Name1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Put(c.File);
        // The lines after the damaged one, up to the next header, that no section owns.
        const size_t after = c.File.find(c.Damaged) + c.Damaged.size();
        const std::string orphans = c.File.substr(after, c.File.find("[Key2]") - after);
        TIniFile ini(Name);
        TStringList names;
        ini.ReadSection("Key0", &names);
        EXPECT_EQ(Items(names), c.Key0);
        EXPECT_EQ(ini.ReadString("Key0", "Name0", "d"), "value0_0");
        EXPECT_EQ(ini.ReadString("Key0", "Name2", "d"), "d");
        EXPECT_FALSE(ini.ValueExists("Key0", "Name2"));
        EXPECT_EQ(ini.ReadString("Key2", "Name0", "d"), "value2_0");
        // A write to the section stays inside it, before the lines it cannot own, which stay as they were.
        ini.WriteString("Key0", "Name2", "new");
        EXPECT_EQ(ini.ReadString("Key0", "Name2", "d"), "new");
        std::string file = Get();
        EXPECT_LT(file.find("Name2=new"), file.find(c.Damaged));
        EXPECT_NE(file.find(c.Damaged + orphans + "[Key2]"), std::string::npos);
        ini.DeleteKey("Key0", "Name2");
        EXPECT_EQ(Get(), c.File) << "deleting the key takes only the one written";
    }
}

// Only a line that begins with "[" (after blanks) opens a section, and only a NUL byte is damage: a
// key whose value or name holds ESC sequences (an ANSI colour), other control bytes or brackets, and a
// line of such bytes that holds no key, end nothing, so the keys after them stay in their section for
// reads, writes and deletes: a line the reader cannot read is passed over. Values TIniFile writes itself
// with such bytes read back the same way.
TEST_F(IniFiles, ControlBytesAndBracketsInALineKeepTheKeysAfterIt) {
    using namespace std::string_literals;
    const struct {
        const char* What;
        std::string Line;
        const char* Key; // the key the line holds, or none
        std::string Value;
    } cases[] = {
        {"an ANSI colour", "Name0=\x1B[1;32mgreen\x1B[0m", "Name0", "\x1B[1;32mgreen\x1B[0m"},
        {"control bytes and brackets", "Name0=\x01\x02[x]\x7F", "Name0", "\x01\x02[x]\x7F"},
        {"a header in the value", "Name0=[Key1]", "Name0", "[Key1]"},
        {"ESC and a bracket in the name", "Na\x1B[me0=v", "Na\x1B[me0", "v"},
        {"bytes that hold no key", "\x8F\xFE\t\xC3 x", nullptr, ""},
        {"control bytes that hold no key", "\x01\x02\x03\x04", nullptr, ""},
        {"binary data that holds no key", "\x8F\x01\xFE\x1B\xC3\x02", nullptr, ""},
        {"an ANSI reset that holds no key", "\x1B[0m", nullptr, ""},
        {"an ANSI sequence that holds no key", "\x1B[2J\x1B[1;1H", nullptr, ""},
        {"six DEL bytes", std::string(6, '\x7F'), nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string tail = "\r\n\r\n[Key1]\r\nName1=other\r\n";
        const std::string file = "[Key0]\r\n" + c.Line + "\r\nName1=one\r\nName2=two" + tail;
        Put(file);
        TIniFile ini(Name);
        TStringList names;
        ini.ReadSection("Key0", &names);
        const Strings keys = c.Key ? Strings{c.Key, "Name1", "Name2"} : Strings{"Name1", "Name2"};
        EXPECT_EQ(Items(names), keys);
        if (c.Key) {
            EXPECT_EQ(ini.ReadString("Key0", c.Key, "d"), c.Value);
        }
        EXPECT_EQ(ini.ReadString("Key0", "Name1", "d"), "one");
        EXPECT_EQ(ini.ReadString("Key0", "Name2", "d"), "two");
        EXPECT_TRUE(ini.ValueExists("Key0", "Name2"));
        ini.ReadSectionValues("Key0", &names);
        EXPECT_EQ(names.GetCount(), c.Key ? 3 : 2);
        ini.WriteString("Key0", "Name2", "new");
        ini.WriteString("Key0", "Name3", "three");
        EXPECT_EQ(Get(), "[Key0]\r\n" + c.Line + "\r\nName1=one\r\nName2=new\r\nName3=three" + tail);
        ini.DeleteKey("Key0", "Name1");
        EXPECT_EQ(Get(), "[Key0]\r\n" + c.Line + "\r\nName2=new\r\nName3=three" + tail);
        EXPECT_EQ(ini.ReadString("Key1", "Name1", "d"), "other");
        if (!c.Key) continue;
        fs::remove(Name.c_str());
        ini.WriteString("Key0", c.Key, c.Value);
        ini.WriteString("Key0", "Name1", "one");
        EXPECT_EQ(ini.ReadString("Key0", c.Key, "d"), c.Value);
        EXPECT_EQ(ini.ReadString("Key0", "Name1", "d"), "one");
    }
}

// Reads of a large file look at the file as it is now (that they parse it only once while its bytes
// stay the same is measured in bench/platform/inifiles_bench.cpp).
TEST_F(IniFiles, ReadsOfALargeFileSeeEveryChangeAtOnce) {
    std::string text = "[Other]\r\n";
    for (int i = 0; text.size() < (2u << 20); ++i)
        text += "Key" + std::to_string(i) + "=some value that another program stored here\r\n";
    text += "[Main]\r\nA=1\r\n";
    Put(text);
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ini.ReadInteger("Main", "A", 0), 1);

    // A change by another writer is seen at once, also one of the same size.
    std::string changed = text.substr(0, text.size() - 3) + "2\r\n";
    Put(changed);
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "2");
    TIniFile other(Name);
    other.WriteString("Main", "A", "3");
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "3");
    ini.WriteString("Main", "B", "4");
    EXPECT_EQ(other.ReadString("Main", "B", ""), "4");
    EXPECT_EQ(ini.ReadString("Main", "B", ""), "4");
}

TEST_F(IniFiles, NewFilesGetCrLfLines) {
    TIniFile ini(Name);
    ini.WriteString("Main", "Key", "Value");
    ini.WriteInteger("Main", "Number", 5);
    ini.WriteString("Layout", "Left", "-1");
    EXPECT_EQ(Get(), "[Main]\r\nKey=Value\r\nNumber=5\r\n\r\n[Layout]\r\nLeft=-1\r\n");
}

TEST_F(IniFiles, RewritesKeepOtherLinesCommentsOrderAndLineEnds) {
    Put("; settings\n[Main]\nA=1\n; note about B\nB=2\n\n[Layout]\nLeft=5\n\n; trailing comment\n");
    TIniFile ini(Name);
    ini.WriteString("main", "b", "20"); // the key keeps its spelling in the file
    ini.WriteString("Main", "C", "3");  // after the last key of the section
    ini.WriteString("Fonts", "Name", "\"MS Sans Serif\"");
    EXPECT_EQ(Get(), "; settings\n[Main]\nA=1\n; note about B\nB=20\nC=3\n\n[Layout]\nLeft=5\n\n"
                     "; trailing comment\n\n[Fonts]\nName=\"MS Sans Serif\"\n");
    // A last line without a line end gets one before a new line follows it.
    Put("[Main]\r\nA=1");
    ini.WriteString("Main", "B", "2");
    EXPECT_EQ(Get(), "[Main]\r\nA=1\r\nB=2\r\n");
    // A UTF-8 mark at the start stays and does not hide the first section.
    Put("\xEF\xBB\xBF[Main]\nA=1\n");
    EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
    ini.WriteString("Main", "A", "2");
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[Main]\nA=2\n");
}

TEST_F(IniFiles, SectionsKeysAndDeletion) {
    Put("[One]\r\na=1\r\nB = 2\r\na=dup\r\n[Two]\r\n[Three]\r\nx=\"q\"\r\n[one]\r\nc=3\r\n");
    TIniFile ini(Name);
    TStringList l;
    ini.ReadSections(&l);
    EXPECT_EQ(Items(l), (Strings{"One", "Two", "Three"}));
    ini.ReadSection("ONE", &l);
    EXPECT_EQ(Items(l), (Strings{"a", "B"}));
    ini.ReadSectionValues("Three", &l);
    EXPECT_EQ(Items(l), (Strings{"x=q"}));
    EXPECT_TRUE(ini.SectionExists("one"));
    EXPECT_FALSE(ini.SectionExists("Two")); // a section without keys
    EXPECT_FALSE(ini.SectionExists("Four"));
    EXPECT_TRUE(ini.ValueExists("One", "b"));
    EXPECT_FALSE(ini.ValueExists("One", "z"));

    ini.DeleteKey("One", "A"); // every line of the key goes
    EXPECT_FALSE(ini.ValueExists("One", "a"));
    EXPECT_EQ(ini.ReadString("One", "B", ""), "2");
    ini.EraseSection("ONE"); // both sections of the name
    ini.ReadSections(&l);
    EXPECT_EQ(Items(l), (Strings{"Two", "Three"}));
    EXPECT_EQ(Get(), "[Two]\r\n[Three]\r\nx=\"q\"\r\n");
    ini.UpdateFile();
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFiles, WritesThatWouldBreakTheFileAreRefused) {
    Put("[Main]\r\nA=1\r\n");
    TIniFile ini(Name);
    const std::pair<const char*, const char*> bad[] = {{"Main", "a\nb"}, {"Ma]in", "A"}, {"Main", "A=B"},
                                                       {"Main", "[A"},   {"Main", ";A"}, {"Ma\rin", "A"}};
    for (auto [section, ident] : bad) {
        try {
            ini.WriteString(section, ident, "x");
            ADD_FAILURE() << section << "/" << ident;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + Name);
        }
    }
    EXPECT_THROW(ini.WriteString("Main", "A", "line\r\nbreak"), EIniFileException);
    EXPECT_EQ(Get(), "[Main]\r\nA=1\r\n");
}

TEST_F(IniFiles, AReadOnlyFileIsNotReplaced) {
    Put("[Main]\r\nA=1\r\n");
    ::chmod(Name.c_str(), 0444);
    TIniFile ini(Dir + "\\KELVOR.INI");
    try {
        ini.WriteString("Main", "A", "2");
        FAIL() << "no EIniFileException";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + Dir + "\\KELVOR.INI");
    }
    EXPECT_EQ(Get(), "[Main]\r\nA=1\r\n");
    EXPECT_EQ(StrayFiles(), 0);
    // Once it may be written again, so it is.
    ::chmod(Name.c_str(), 0644);
    ini.WriteString("Main", "A", "2");
    EXPECT_EQ(Get(), "[Main]\r\nA=2\r\n");
}

TEST_F(IniFiles, ReplacingKeepsPermissionsAndSymbolicLinks) {
    Put("[Main]\r\nA=1\r\n");
    ::chmod(Name.c_str(), 0640);
    AnsiString link = Dir + "/link.ini";
    fs::create_symlink(Name, link);
    TIniFile ini(link);
    ini.WriteString("Main", "A", "2");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(), "[Main]\r\nA=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Runs Body in a child process; its exit code is returned (-1 when it did not exit normally).
int InChild(const std::function<int()>& Body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = Body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs Body in a child process as an ordinary user, whom file and folder permissions bind (the
// superuser ignores them): Body's result, or 3 when the rights could not be dropped.
int AsOrdinaryUser(const std::function<int()>& Body) {
    return InChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
        return Body();
    });
}

// 0 when Write raises EIniFileException "Unable to write to <Name>", 2 when it raises another message,
// 1 when it returns (for a child process, which reports by its exit code).
int WriteRefusal(const AnsiString& Name, const std::function<void()>& Write) {
    try {
        Write();
    } catch (const EIniFileException& e) {
        return e.Message() == "Unable to write to " + Name ? 0 : 2;
    }
    return 1;
}

// The largest file the reader takes (larger ones are no settings files).
constexpr size_t kReaderLimit = 16u << 20;

// An ordinary settings file of exactly Bytes bytes (at least 64): sections "[Key<i>]" of eight keys
// "Name<j>=value<i>_<j>", the last key's value padded out to the size.
std::string SettingsOfSize(size_t Bytes) {
    std::string text;
    for (int i = 0;; ++i) {
        std::string section = "[Key" + std::to_string(i) + "]\r\n";
        for (int j = 0; j < 8; ++j)
            section +=
                "Name" + std::to_string(j) + "=value" + std::to_string(i) + "_" + std::to_string(j) + "\r\n";
        if (text.size() + section.size() + 16 > Bytes) break;
        text += section;
    }
    text += "Pad=";
    text += std::string(Bytes - text.size() - 2, 'p');
    text += "\r\n";
    return text;
}

// Whether Write raised EIniFileException "Unable to write to <file name>" (a failure if it raised
// anything else).
bool Refused(const AnsiString& Name, const std::function<void()>& Write) {
    try {
        Write();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + Name);
        return true;
    }
    return false;
}

// A file the reader cannot take (above its limit) reads as holding no keys and is never written over,
// whatever was read before: every writer fails and the file stays as it was, also once its stamp is
// settled (unchanged for seconds, so that a reader may trust it without reading the file again).
TEST_F(IniFiles, AFileTooLargeToReadIsNeverWrittenOver) {
    const std::string large = SettingsOfSize(kReaderLimit + 1);
    const std::string small = SettingsOfSize(4096);
    const struct {
        const char* What;
        std::function<void(TIniFile&)> Write;
        bool AddsKey; // it changes lines that hold no keys (a kept write that changes nothing is dropped)
    } writers[] = {
        {"WriteString", [](TIniFile& ini) { ini.WriteString("Key0", "Added", "new"); }, true},
        {"WriteString of a key it holds", [](TIniFile& ini) { ini.WriteString("Key0", "Name0", "new"); },
         true},
        {"WriteInteger", [](TIniFile& ini) { ini.WriteInteger("Other", "Number", 5); }, true},
        {"DeleteKey", [](TIniFile& ini) { ini.DeleteKey("Key0", "Name0"); }, false},
        {"EraseSection", [](TIniFile& ini) { ini.EraseSection("Key1"); }, false},
    };
    enum TBefore { NothingRead, AFailedRead, ARead }; // ARead: of the file before it grew
    bool largeOnDisk = false;
    for (const TBefore before : {NothingRead, AFailedRead, ARead}) {
        for (const bool buffered : {false, true}) {
            for (const auto& w : writers) {
                SCOPED_TRACE(std::string(w.What) + (buffered ? " kept for UpdateFile" : "") + ", before it " +
                             (before == NothingRead   ? "nothing read"
                              : before == AFailedRead ? "a failed read"
                                                      : "a read of the file before it grew"));
                if (before == ARead)
                    Put(small);
                else if (!largeOnDisk)
                    Put(large); // (once: every case leaves it as it was)
                largeOnDisk = true;
                std::unique_ptr<TIniFile> ini(buffered ? new TMemIniFile(Name) : new TIniFile(Name));
                if (before == ARead) {
                    ASSERT_EQ(ini->ReadString("Key0", "Name0", "d"), "value0_0");
                    Put(large);
                }
                const TTestClock clock;
                Testclock::Pass(5000); // the file's last change is now seconds in the past
                if (before == AFailedRead) {
                    EXPECT_EQ(ini->ReadString("Key0", "Name0", "d"), "d");
                }
                EXPECT_EQ(Refused(Name,
                                  [&] {
                                      w.Write(*ini);
                                      ini->UpdateFile();
                                  }),
                          !buffered || before == ARead || w.AddsKey);
                ASSERT_TRUE(Get() == large) << Get().size() << " bytes";
                EXPECT_EQ(StrayFiles(), 0);
                if (before != ARead) {
                    EXPECT_EQ(ini->ReadString("Key1", "Name0", "d"), "d");
                }
            }
        }
    }
}

// The reader's limit at its edge: a file of exactly the limit reads and is written, a write that would
// take it past the limit is refused, and a file one byte larger is read as holding no keys and kept.
TEST_F(IniFiles, TheFileSizeLimitHoldsAtItsEdge) {
    for (const size_t size : {kReaderLimit, kReaderLimit + 1}) {
        SCOPED_TRACE(size);
        const std::string file = SettingsOfSize(size);
        Put(file);
        const TTestClock clock;
        Testclock::Pass(5000);
        TIniFile ini(Name);
        const bool readable = size <= kReaderLimit;
        EXPECT_EQ(ini.ReadString("Key1", "Name1", "d"), readable ? "value1_1" : "d");
        // A value of the same length: the file keeps its size.
        EXPECT_EQ(Refused(Name, [&] { ini.WriteString("Key1", "Name1", "VALUE1_1"); }), !readable);
        EXPECT_EQ(ini.ReadString("Key1", "Name1", "d"), readable ? "VALUE1_1" : "d");
        const std::string now = Get();
        ASSERT_EQ(now.size(), size);
        EXPECT_EQ(now.compare(0, 60, file, 0, 60), 0); // (only the value written differs)
        EXPECT_EQ(now.find("VALUE1_1") != std::string::npos, readable);
        // One byte more is refused, and the file stays as it was.
        EXPECT_TRUE(Refused(Name, [&] { ini.WriteString("Key1", "Name1", "VALUE1_1+"); }));
        EXPECT_TRUE(Get() == now);
        EXPECT_EQ(ini.ReadString("Key1", "Name1", "d"), readable ? "VALUE1_1" : "d");
        // A write that makes it smaller is taken.
        EXPECT_EQ(Refused(Name, [&] { ini.DeleteKey("Key1", "Name1"); }), !readable);
        EXPECT_EQ(Get().size(), readable ? size - 16 : size);
        EXPECT_EQ(StrayFiles(), 0);
    }
}

// A file the process may not read is never written over either (the write is tried as an ordinary
// user, whom the file's permissions bind).
TEST_F(IniFiles, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string file = SettingsOfSize(4096);
    Put(file);
    ::chmod(Name.c_str(), 0222);
    ::chmod(Dir.c_str(), 0777);
    const TTestClock clock;
    Testclock::Pass(5000);
    int code = AsOrdinaryUser([&] {
        TIniFile ini(Name);
        if (ini.ReadString("Key0", "Name0", "d") != "d") return 4;
        return WriteRefusal(Name, [&] { ini.WriteString("Key0", "Added", "new"); });
    });
    ::chmod(Dir.c_str(), 0700);
    ::chmod(Name.c_str(), 0644);
    if (code == 3) GTEST_SKIP() << "cannot drop the superuser's rights here";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Get() == file);
    EXPECT_EQ(StrayFiles(), 0);
}

// The profile rules written out plainly, for the random operations below to be checked against: the
// file as a list of lines, and each operation worked out over the whole list from the rules, with no
// care for speed.
class TModelIni {
public:
    explicit TModelIni(const std::string& Bytes) {
        std::string_view s = Bytes;
        if (s.substr(0, 3) == "\xEF\xBB\xBF") {
            FBom = "\xEF\xBB\xBF";
            s.remove_prefix(3);
        }
        while (!s.empty()) {
            const size_t end = std::min(s.find_first_of("\r\n"), s.size());
            const size_t eol = end == s.size() ? 0 : s.substr(end, 2) == "\r\n" ? 2 : 1;
            FLines.push_back({std::string(s.substr(0, end)), std::string(s.substr(end, eol))});
            s.remove_prefix(end + eol);
        }
    }
    std::string Bytes() const {
        std::string r = FBom;
        for (const TLine& l : FLines)
            r += l.Text + l.End;
        return r;
    }

    std::string ReadString(std::string Section, std::string Ident, const std::string& Default) const {
        const int key = Key(Trim(Section), Trim(Ident));
        return key < 0 ? Default.substr(0, 2047) : Value(FLines[size_t(key)].Text);
    }
    Strings ReadSections() const {
        Strings r;
        for (size_t i = 0; i < FLines.size(); ++i)
            if (KindOf(i) == Header && Header_(Name(i)) == int(i)) r.push_back(Name(i));
        return r;
    }
    // "Key" or "Key=Value" of every key of the first Section, each name once.
    Strings ReadSection(std::string Section, bool Values) const {
        Strings r, names;
        const int header = Header_(Trim(Section));
        for (size_t i = 0; header >= 0 && i < FLines.size(); ++i) {
            if (Owner(i) != header || KindOf(i) != Key_) continue;
            bool seen = false;
            for (const AnsiString& n : names)
                seen = seen || Same(n, Name(i));
            if (seen) continue;
            names.push_back(Name(i));
            r.push_back(Values ? Name(i) + "=" + Value(FLines[i].Text) : Name(i));
        }
        return r;
    }
    bool ValueExists(std::string Section, std::string Ident) const {
        return Key(Trim(Section), Trim(Ident)) >= 0;
    }

    void WriteString(std::string Section, std::string Ident, const std::string& Value) {
        Section = Trim(Section);
        Ident = Trim(Ident);
        if (const int key = Key(Section, Ident); key >= 0) {
            FLines[size_t(key)].Text = Name(size_t(key)) + "=" + Value;
            return;
        }
        const int header = Header_(Section);
        if (header < 0) {
            if (!FLines.empty() && !Trim(FLines.back().Text).empty()) Insert(FLines.size(), "");
            Insert(FLines.size(), "[" + Section + "]");
            Insert(FLines.size(), Ident + "=" + Value);
            return;
        }
        size_t at = size_t(header) + 1;
        for (size_t i = 0; i < FLines.size(); ++i)
            if (Owner(i) == header && KindOf(i) == Key_ && !Damaged(i)) at = i + 1;
        Insert(at, Ident + "=" + Value);
    }
    // False when nothing went (the file is not written then).
    bool DeleteKey(std::string Section, std::string Ident) {
        return Remove([&](size_t i) {
            return KindOf(i) == Key_ && InSection(i, Trim(Section)) && Same(Name(i), Trim(Ident));
        });
    }
    bool EraseSection(std::string Section) {
        return Remove([&](size_t i) { return InSection(i, Trim(Section)); });
    }

private:
    enum TKind { Other, Header, Key_ };
    struct TLine {
        std::string Text, End;
    };

    static std::string Trim(std::string_view S) {
        const size_t b = S.find_first_not_of(" \t");
        return b == S.npos ? "" : std::string(S.substr(b, S.find_last_not_of(" \t") - b + 1));
    }
    static bool Same(const std::string& A, const std::string& B) { return Sysutils::AnsiSameText(A, B); }
    TKind KindOf(size_t I) const {
        const std::string t = Trim(FLines[I].Text);
        if (!t.empty() && t[0] == '[') return Header;
        return !t.empty() && t[0] != ';' && t.find('=') != t.npos ? Key_ : Other;
    }
    std::string Name(size_t I) const {
        const std::string t = Trim(FLines[I].Text);
        return KindOf(I) == Header ? Trim(t.substr(1, t.find(']') == t.npos ? t.npos : t.find(']') - 1))
                                   : Trim(t.substr(0, t.find('=')));
    }
    static std::string Value(const std::string& Text) {
        const std::string t = Trim(Text);
        std::string v = Trim(t.substr(t.find('=') + 1));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        return v.substr(0, std::min(v.find('\0'), size_t(2047)));
    }
    // A line with a NUL that holds no key or comment, or a key with a "[" after its NUL: the lines after
    // it belong to no section.
    bool Damaged(size_t I) const {
        const std::string& text = FLines[I].Text;
        const size_t nul = text.find('\0');
        if (nul == text.npos) return false;
        return KindOf(I) == Key_ ? text.find('[', nul) != text.npos
                                 : KindOf(I) == Other && Trim(text)[0] != ';';
    }
    // The header of the section line I belongs to, or -1.
    int Owner(size_t I) const {
        int owner = -1;
        for (size_t i = 0; i <= I; ++i) {
            if (KindOf(i) == Header)
                owner = int(i);
            else if (i > 0 && Damaged(i - 1))
                owner = -1;
            if (KindOf(i) == Other && Damaged(i)) owner = -1;
        }
        return owner;
    }
    int Header_(const std::string& Section) const {
        for (size_t i = 0; i < FLines.size(); ++i)
            if (KindOf(i) == Header && Same(Name(i), Section)) return int(i);
        return -1;
    }
    bool InSection(size_t I, const std::string& Section) const {
        return Owner(I) >= 0 && Same(Name(size_t(Owner(I))), Section);
    }
    int Key(const std::string& Section, const std::string& Ident) const {
        const int header = Header_(Section);
        for (size_t i = 0; header >= 0 && i < FLines.size(); ++i)
            if (Owner(i) == header && KindOf(i) == Key_ && Same(Name(i), Ident)) return int(i);
        return -1;
    }
    void Insert(size_t At, const std::string& Text) {
        std::string eol = "\r\n";
        for (const TLine& l : FLines)
            if (!l.End.empty()) {
                eol = l.End;
                break;
            }
        if (At > 0 && FLines[At - 1].End.empty()) FLines[At - 1].End = eol;
        FLines.insert(FLines.begin() + std::ptrdiff_t(At), TLine{Text, eol});
    }
    template <typename TGoes> bool Remove(TGoes&& Goes) {
        std::vector<bool> goes(FLines.size());
        for (size_t i = 0; i < FLines.size(); ++i)
            goes[i] = Goes(i);
        std::vector<TLine> kept;
        for (size_t i = 0; i < FLines.size(); ++i)
            if (!goes[i]) kept.push_back(FLines[i]);
        const bool removed = kept.size() != FLines.size();
        FLines = std::move(kept);
        return removed;
    }

    std::string FBom;
    std::vector<TLine> FLines;
};

// Seeded random reads and writes, TIniFile's and TMemIniFile's, against the model above, over files of
// lines of every kind the rules tell apart (names in two cases and with blanks, repeated sections and
// keys, comments, blank lines, control bytes, damaged lines, mixed line ends, a missing last line end,
// a byte-order mark): every read answers as the model does, and the file holds the model's bytes after
// every write (after every UpdateFile for TMemIniFile).
TEST_F(IniFiles, RandomOperationsAgreeWithTheRules) {
    using namespace std::string_literals;
    const std::string lines[] = {
        "[A]",       "[a]",     " [ B ] after", "[b]",         "[C",          "[]",    "x=1",     " X = two ",
        "y=\"q q\"", "Y='s'",   "z=",           "=empty name", "; x=comment", "",      "  ",      "no key",
        "\x01\x02",  "\x1B[0m", "w=\x1B[1m[x]", "\0\0"s,       "x=1\0[B]"s,   "\0B]"s, "k=a\0b"s, "\t[c]"};
    const char* sections[] = {"A", "a", " B ", "b", "C", "c", "", "New"};
    const char* keys[] = {"x", "X", " y ", "z", "w", "", "new", "k"};
    const char* values[] = {"1", "v v", "", "\"q\"", " sp ", "'s'"};
    // Line ends CR LF with LF, or with CR. (Lone CR and lone LF in one file are left out: a blank line
    // written with LF after a line that ends in a lone CR reads back as that line's CR LF, which holds no
    // key either way.)
    const char* ends[2][2] = {{"\r\n", "\n"}, {"\r\n", "\r"}};
    const unsigned seed = 20061;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const auto pick = [&](const auto& From) { return From[rng() % std::size(From)]; };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string file = round % 4 == 3 ? "\xEF\xBB\xBF" : "";
        for (unsigned i = 0, n = rng() % 30; i < n; ++i)
            file += pick(lines) + (i + 1 < n || rng() % 2 ? std::string(pick(ends[round / 2 % 2])) : "");
        Put(file);
        TModelIni model(file);
        const bool buffered = round % 2 == 1;
        std::unique_ptr<TIniFile> ini(buffered ? new TMemIniFile(Name) : new TIniFile(Name));
        TStringList list;
        for (int op = 0; op < 60; ++op) {
            const std::string section = pick(sections), key = pick(keys), value = pick(values);
            SCOPED_TRACE("operation " + std::to_string(op) + " on [" + section + "] " + key);
            switch (rng() % 8) {
            case 0:
            case 1:
                ini->WriteString(section, key, value);
                model.WriteString(section, key, value);
                break;
            case 2:
                ini->DeleteKey(section, key);
                model.DeleteKey(section, key);
                break;
            case 3:
                ini->EraseSection(section);
                model.EraseSection(section);
                break;
            case 4:
                EXPECT_EQ(ini->ReadString(section, key, "d"), model.ReadString(section, key, "d"));
                EXPECT_EQ(ini->ValueExists(section, key), model.ValueExists(section, key));
                break;
            case 5:
                ini->ReadSections(&list);
                EXPECT_EQ(Items(list), model.ReadSections());
                break;
            case 6:
                ini->ReadSection(section, &list);
                EXPECT_EQ(Items(list), model.ReadSection(section, false));
                EXPECT_EQ(ini->SectionExists(section), !Items(list).empty());
                break;
            case 7:
                ini->ReadSectionValues(section, &list);
                EXPECT_EQ(Items(list), model.ReadSection(section, true));
                break;
            }
            if (!buffered || rng() % 8 == 0) {
                ini->UpdateFile();
                ASSERT_EQ(Get(), model.Bytes());
            }
        }
    }
}

// Every operation costs about what the file's size does, whatever names the file holds: told here by
// the bytes it allocates (its work on names), at most a few times the file's size, on files of 3,000
// sections of one long name each, one section of 3,000 keys of long names, and 3,000 sections of one
// name between 3,000 of others. (Listing the sections, or a section's keys, compared each name with
// every one before it, and erasing sections looked for each from the file's start: each allocated
// 500 to 650 MB here. A write's time in a long section is measured in bench/platform/inifiles_bench.cpp.)
TEST_F(IniFiles, OperationsAllocateAboutWhatTheFileHolds) {
    const auto longName = [](const char* What, int I) {
        char name[64];
        std::snprintf(name, sizeof name, "%s with a name longer than short strings hold %05d", What, I);
        return std::string(name);
    };
    std::string sections, keys = "[Main]\r\n", pairs;
    for (int i = 0; i < 3000; ++i) {
        sections += "[" + longName("Section", i) + "]\r\nk=v\r\n";
        keys += longName("Key", i) + "=v\r\n";
        pairs += "[" + longName("Other", i) + "]\r\nk=v\r\n[" + longName("Erase", 0) + "]\r\nk=v\r\n";
    }
    const struct {
        const char* What;
        const std::string& File;
        std::function<void(TIniFile&)> Op;
    } cases[] = {
        {"ReadSections", sections,
         [](TIniFile& ini) {
             TStringList l;
             ini.ReadSections(&l);
         }},
        {"ReadString", sections, [&](TIniFile& ini) { ini.ReadString(longName("Section", 2999), "k", ""); }},
        {"WriteString of a new section", sections, [](TIniFile& ini) { ini.WriteString("New", "k", "v"); }},
        {"ReadSection", keys,
         [](TIniFile& ini) {
             TStringList l;
             ini.ReadSection("Main", &l);
         }},
        {"ReadSectionValues", keys,
         [](TIniFile& ini) {
             TStringList l;
             ini.ReadSectionValues("Main", &l);
         }},
        {"SectionExists", keys, [](TIniFile& ini) { ini.SectionExists("Main"); }},
        {"WriteString of a new key", keys, [](TIniFile& ini) { ini.WriteString("Main", "New", "v"); }},
        {"DeleteKey", keys, [&](TIniFile& ini) { ini.DeleteKey("Main", longName("Key", 0)); }},
        {"EraseSection", pairs, [&](TIniFile& ini) { ini.EraseSection(longName("Erase", 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Put(c.File);
        TIniFile ini(Name);
        ini.ReadString("Main", "", ""); // the parse, not counted
        const Alloccount::TAllocCount bytes;
        c.Op(ini);
        EXPECT_LE(bytes.Total(), 16 * c.File.size()) << c.File.size() << " bytes in the file";
    }
}

// A buffered file keeps its writes until UpdateFile, which puts them all on the disk with one
// replacement of the file, over what others wrote meanwhile; a failed update keeps them for the next.
TEST_F(IniFiles, AMemIniFileWritesItsKeysAtOnceOnUpdate) {
    Put("[Main]\r\nA=1\r\n; a comment\r\n");
    const auto inode = [&] {
        struct stat st {};
        ::stat(Name.c_str(), &st);
        return st.st_ino;
    };
    const ino_t before = inode();
    TMemIniFile ini(Name);
    for (int i = 0; i < 50; ++i)
        ini.WriteInteger("Main", "K" + std::to_string(i), i);
    ini.WriteString("Other", "B", "\" two \"");
    ini.DeleteKey("Main", "A");
    // Reads see the kept writes; the file has none of them yet.
    EXPECT_EQ(ini.ReadInteger("Main", "K49", -1), 49);
    EXPECT_EQ(ini.ReadString("Other", "B", ""), " two ");
    EXPECT_EQ(ini.ReadString("Main", "A", "gone"), "gone");
    EXPECT_EQ(Get(), "[Main]\r\nA=1\r\n; a comment\r\n");
    EXPECT_EQ(inode(), before);
    // Another writer's key, written meanwhile, stays.
    TIniFile(Name).WriteString("Main", "Z", "other");
    ini.UpdateFile();
    TIniFile check(Name);
    EXPECT_EQ(check.ReadString("Main", "Z", ""), "other");
    EXPECT_EQ(check.ReadInteger("Main", "K0", -1), 0);
    EXPECT_EQ(check.ReadInteger("Main", "K49", -1), 49);
    EXPECT_EQ(check.ReadString("Main", "A", "gone"), "gone");
    EXPECT_NE(Get().find("; a comment"), std::string::npos);
    EXPECT_EQ(StrayFiles(), 0);
    // Nothing kept: nothing written.
    const ino_t updated = inode();
    ini.UpdateFile();
    EXPECT_EQ(inode(), updated);

    // A read-only file refuses the update; the writes wait for the next one.
    ini.WriteInteger("Main", "K0", 100);
    ::chmod(Name.c_str(), 0444);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(TIniFile(Name).ReadInteger("Main", "K0", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Main", "K0", -1), 100);
    ::chmod(Name.c_str(), 0644);
    ini.UpdateFile();
    EXPECT_EQ(TIniFile(Name).ReadInteger("Main", "K0", -1), 100);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFiles, AWriteIntoAReadOnlyFolderRaisesAndKeepsTheOldFile) {
    Put("[Main]\r\nA=1\r\n");
    // The folder refuses new files; the file itself could be written. The superuser ignores folder
    // permissions, so the write is tried as an ordinary user then.
    ::chmod(Name.c_str(), 0666);
    ::chmod(Dir.c_str(), 0555);
    int code = AsOrdinaryUser([&] {
        TIniFile ini(Name);
        return WriteRefusal(Name, [&] { ini.WriteString("Main", "A", "2"); });
    });
    ::chmod(Dir.c_str(), 0700);
    if (code == 3) GTEST_SKIP() << "cannot drop the superuser's rights here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get(), "[Main]\r\nA=1\r\n");
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFiles, AFullDiskRaisesAndKeepsTheOldFile) {
    std::string old = "[Main]\r\nA=1\r\n";
    Put(old);
    // A file size limit makes writes fail as on a full disk.
    int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        TIniFile ini(Name);
        return WriteRefusal(Name, [&] { ini.WriteString("Main", "B", std::string(200, 'b')); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get(), old);
    EXPECT_EQ(StrayFiles(), 0);
}

// The file as the writer below leaves it after setting Counter to N.
std::string ExpectedAfter(int N) {
    std::string s = "[Main]\r\nCounter=" + std::to_string(N) + "\r\n";
    for (int i = 0; i < 300; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "Filler%03d=value %03d of the settings file, padded out\r\n", i, i);
        s += line;
    }
    return s;
}

// A writer killed at random moments never leaves a truncated or mixed file: the file always holds one
// complete version. The writer reports each write it begins through a pipe; the test kills it once a
// random number of writes has begun, after a random amount of its own work, so that the kills fall at
// every stage of a write.
TEST_F(IniFiles, KillDuringWritesNeverLeavesATruncatedFile) {
    Put(ExpectedAfter(0));
    const unsigned seed = 90125;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    int last = 0;
    for (int round = 0; round < 60; ++round) {
        int beginning[2];
        ASSERT_EQ(::pipe(beginning), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(20); // never outlive a broken test
            ::close(beginning[0]);
            TIniFile ini(Name);
            for (int n = last + 1;; ++n) {
                const char b = 'w';
                if (::write(beginning[1], &b, 1) != 1) ::_exit(3);
                ini.WriteInteger("Main", "Counter", n);
            }
        }
        ::close(beginning[1]);
        // At least two writes begun, so that one finished and every round makes progress.
        for (unsigned begun = 0, want = 2 + rng() % 6; begun < want;) {
            char b[8];
            const ssize_t n = ::read(beginning[0], b, std::min<size_t>(sizeof b, want - begun));
            ASSERT_GT(n, 0) << "round " << round;
            begun += unsigned(n);
        }
        std::atomic<unsigned> spin{unsigned(rng() % 200000)};
        while (spin.load(std::memory_order_relaxed) > 0)
            spin.fetch_sub(1, std::memory_order_relaxed);
        ::kill(pid, SIGKILL);
        ::close(beginning[0]);
        int status;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        std::string content = Get();
        TIniFile ini(Name);
        int counter = ini.ReadInteger("Main", "Counter", -1);
        ASSERT_GE(counter, last) << "round " << round;
        ASSERT_EQ(content, ExpectedAfter(counter)) << "round " << round;
        last = counter;
    }
    EXPECT_GT(last, 0) << "the writer never got to write";
    // The next write clears away the temporary files that the killed writers left.
    TIniFile(Name).WriteInteger("Main", "Counter", last + 1);
    EXPECT_EQ(Get(), ExpectedAfter(last + 1));
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFiles, TwoProcessesWritingDifferentKeysLoseNothing) {
    Put("[Main]\r\n");
    pid_t a = ::fork();
    if (a == 0) {
        TIniFile ini(Name);
        for (int i = 0; i < 40; ++i)
            ini.WriteInteger("Main", "a" + std::to_string(i), i);
        ::_exit(0);
    }
    pid_t b = ::fork();
    if (b == 0) {
        TIniFile ini(Name);
        for (int i = 0; i < 40; ++i)
            ini.WriteInteger("Main", "b" + std::to_string(i), i);
        ::_exit(0);
    }
    int status;
    ::waitpid(a, &status, 0);
    ::waitpid(b, &status, 0);
    TIniFile ini(Name);
    TStringList keys;
    ini.ReadSection("Main", &keys);
    EXPECT_EQ(keys.GetCount(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(ini.ReadInteger("Main", "a" + std::to_string(i), -1), i);
        EXPECT_EQ(ini.ReadInteger("Main", "b" + std::to_string(i), -1), i);
    }
}

} // namespace
} // namespace inifiles_test
