// The text as string lists (paragraph items and display-line items), the form property "Strings", and
// text files: ANSI, UTF-16 with and without a byte-order mark, malformed UTF-16.
#include "tests/memo/memo_control_fixture.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace stylememo_strings_test {

using namespace MemoTest;

namespace {

std::string Text(TStyleMemo* M) {
    return M->GetTextContent();
}

// A file in the test's own temporary folder, removed with it.
class TTempFile {
public:
    explicit TTempFile(const std::string& Name) {
        FPath = (std::filesystem::temp_directory_path() /
                 ("kelvor_memo_" + std::to_string(::getpid()) + "_" + Name))
                    .string();
    }
    ~TTempFile() { std::remove(FPath.c_str()); }
    const std::string& Path() const { return FPath; }
    void Write(const std::string& Bytes) const {
        std::ofstream f(FPath, std::ios::binary);
        f << Bytes;
    }
    std::string Read() const {
        std::ifstream f(FPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

private:
    std::string FPath;
};

std::string Utf16(const std::u16string& S, bool BigEndian) {
    std::string b;
    for (char16_t c : S) {
        const char lo = static_cast<char>(c & 0xFF);
        const char hi = static_cast<char>(c >> 8);
        b += BigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return b;
}

} // namespace

// Paragraph items: a text that ends in a line break has no empty last item.
TEST_F(MemoFormTest, ParagraphItems) {
    TStyleParaStrings* pars = Memo->GetParaStrings();
    Load("a\r\n");
    EXPECT_EQ(pars->GetCount(), 1);
    EXPECT_EQ(pars->Add("x"), 1);
    EXPECT_EQ(Text(Memo), "a\r\nx\r\n");
    Load("a");
    EXPECT_EQ(pars->Add("b"), 1);
    EXPECT_EQ(Text(Memo), "a\r\nb");
    pars->Insert(0, "first");
    EXPECT_EQ(Text(Memo), "first\r\na\r\nb");
    pars->Insert(3, "last");
    EXPECT_EQ(Text(Memo), "first\r\na\r\nb\r\nlast");
    pars->Put(1, "A");
    EXPECT_EQ(pars->Get(1), "A");
    pars->Delete(1);
    EXPECT_EQ(Text(Memo), "first\r\nb\r\nlast");
    pars->Delete(2);
    EXPECT_EQ(Text(Memo), "first\r\nb\r\n");
    EXPECT_EQ(pars->GetCount(), 2);
    WideString w;
    pars->GetItemsW(0, w);
    EXPECT_EQ(w, u"first");
    pars->SetItemsW(0, u"\u00C5sa");
    EXPECT_EQ(pars->Get(0), "\xC5sa");
    EXPECT_THROW(pars->Get(7), ERangeError);
    Memo->Clear();
    EXPECT_EQ(pars->GetCount(), 0);
    EXPECT_EQ(Memo->GetLines()->GetCount(), 0);
}

// Display-line items follow the wrapped lines; each change goes through the memo's editing and undo.
TEST_F(MemoFormTest, LineItems) {
    Memo->setUpdateMode(umImmediate);
    Memo->SetScrollTime(0);
    Show();
    TStyleLinesStrings* lines = Memo->GetLines();
    Load("a\r\n");
    EXPECT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(lines->Add("x"), 1);
    EXPECT_EQ(Text(Memo), "a\r\nx\r\n");
    // A paragraph that wraps gives several items; deleting its last line takes the break after it.
    Load("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
         "seventeen eighteen\r\nnext");
    const int32_t n = lines->GetCount();
    ASSERT_GE(n, 3);
    EXPECT_EQ(lines->Get(n - 1), "next");
    const AnsiString last = lines->Get(n - 2);
    lines->Delete(n - 2);
    EXPECT_EQ(Text(Memo).substr(Text(Memo).size() - 4), "next");
    EXPECT_EQ(Text(Memo).find(last), std::string::npos);
    EXPECT_EQ(Memo->GetParCount(), 1);
    Memo->Undo();
    EXPECT_EQ(Memo->GetParCount(), 2);
    // Put replaces a whole display line; Insert goes before a line, or after the last one.
    Load("alpha\r\nbeta");
    lines->Put(1, "gamma");
    EXPECT_EQ(Text(Memo), "alpha\r\ngamma");
    lines->Insert(1, "between");
    EXPECT_EQ(Text(Memo), "alpha\r\nbetween\r\ngamma");
    lines->Insert(3, "end");
    EXPECT_EQ(Text(Memo), "alpha\r\nbetween\r\ngamma\r\nend");
    lines->Insert(9, "never");
    lines->Put(9, "never");
    EXPECT_EQ(Text(Memo), "alpha\r\nbetween\r\ngamma\r\nend");
    EXPECT_EQ(lines->GetTextStr(), Text(Memo));
    lines->SetTextStr("new\r\ntext");
    EXPECT_EQ(Text(Memo), "new\r\ntext");
    EXPECT_EQ(Memo->getSelStart(), 0);
}

// Assigning any string list loads its text through the memo's own loading.
TEST_F(MemoFormTest, LinesTakeAnyStringList) {
    TStringList list;
    list.Add("one");
    list.Add("two");
    Memo->SetLines(&list);
    EXPECT_EQ(Text(Memo), "one\r\ntwo\r\n");
    auto* other = new TStyleMemo(Form);
    other->SetLines(Memo->GetLines());
    EXPECT_EQ(Text(other), "one\r\ntwo\r\n");
    TMemoryStream ms;
    Memo->GetParaStrings()->SaveToStream(&ms);
    EXPECT_EQ(ms.GetSize(), Memo->getCharCount());
}

// The form property "Strings": one value per paragraph; a long paragraph may come in pieces that end in
// the character 5; wide values are converted; an empty first paragraph keeps its place.
TEST_F(MemoFormTest, StringsPropertyRoundTripAndPieces) {
    Load("first\x02 bold\r\n\r\nthird");
    TMemoryStream ms;
    {
        TWriter w(&ms);
        w.WriteProperties(Memo->GetLines());
    }
    ms.SetPosition(0);
    auto* other = new TStyleMemo(Form);
    {
        TReader r(&ms);
        r.ReadProperty(other->GetLines());
    }
    EXPECT_EQ(Text(other), "first\x02 bold\r\n\r\nthird");

    TMemoryStream pieces;
    {
        TWriter w(&pieces);
        w.WriteStr("Strings");
        w.WriteListBegin();
        w.WriteString("");
        w.WriteString("ab\x05");
        w.WriteString("cd");
        w.WriteWideString(u"\u00E9t\u00E9");
        w.WriteListEnd();
    }
    pieces.SetPosition(0);
    {
        TReader r(&pieces);
        r.ReadProperty(other->GetLines());
    }
    EXPECT_EQ(Text(other), "\r\nabcd\r\n\xE9t\xE9");
    // An empty memo stores nothing.
    other->Clear();
    TMemoryStream none;
    {
        TWriter w(&none);
        w.WriteProperties(other->GetLines());
    }
    EXPECT_EQ(none.GetSize(), 0);
}

// UTF-16 files: FF FE little-endian, FE FF big-endian, saved with the mark FF FE; files of two bytes or
// less and files without a mark load as ANSI text; the break style is found as for ANSI files.
TEST_F(MemoFormTest, Utf16FilesLoadByTheirMark) {
    TStyleLinesStrings* lines = Memo->GetLines();
    TTempFile f("utf16.txt");
    const std::u16string text = u"\u00C5sa s\u00E4ger\nhej \u00E0 tous";
    const std::string ansi = "\xC5sa s\xE4ger\r\nhej \xE0 tous";
    f.Write("\xFF\xFE" + Utf16(text, false));
    lines->LoadFromFileAuto(f.Path());
    EXPECT_EQ(Text(Memo), ansi);
    f.Write("\xFE\xFF" + Utf16(text, true));
    lines->LoadFromFileAuto(f.Path());
    EXPECT_EQ(Text(Memo), ansi);
    // A mark alone is two ANSI characters.
    f.Write("\xFF\xFE");
    lines->LoadFromFileAuto(f.Path());
    EXPECT_EQ(Text(Memo), "\xFF\xFE");
    f.Write("plain\r\ntext");
    lines->LoadFromFileAuto(f.Path());
    EXPECT_EQ(Text(Memo), "plain\r\ntext");
    // Round trip with the mark, and without it.
    Load("round\r\n\xE4 trip");
    lines->SaveToFileWithSig(f.Path());
    EXPECT_EQ(f.Read(), "\xFF\xFE" + Utf16(u"round\r\n\u00E4 trip", false));
    Memo->Clear();
    lines->LoadFromFileAuto(f.Path());
    EXPECT_EQ(Text(Memo), "round\r\n\xE4 trip");
    lines->SaveToFileW(f.Path());
    Memo->Clear();
    lines->LoadFromFileW(f.Path());
    EXPECT_EQ(Text(Memo), "round\r\n\xE4 trip");
    // A file that cannot be opened changes nothing.
    EXPECT_THROW(lines->LoadFromFileAuto(f.Path() + ".missing"), Exception);
    EXPECT_EQ(Text(Memo), "round\r\n\xE4 trip");
}

// Malformed UTF-16: an odd last byte belongs to no character, the whole characters before it are kept;
// characters the code page lacks and halves of surrogate pairs load as '?' (a pair as one '?'), also
// where a pair is split between two reads.
TEST_F(MemoFormTest, MalformedUtf16LoadsWithReplacements) {
    TStyleLinesStrings* lines = Memo->GetLines();
    const struct {
        const char* What;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {"odd byte count", Utf16(u"abc", false) + "d", "abc"},
        {"a mark is not skipped", "\xFF\xFE" + Utf16(u"xy", false) + "\x41", "?xy"},
        {"lone low surrogate", Utf16(u"a", false) + std::string("\x00\xDC", 2) + Utf16(u"b", false), "a?b"},
        {"lone high surrogate at the end", Utf16(u"a", false) + std::string("\x00\xD8", 2), "a?"},
        {"pair", Utf16(u"a\U0001F600b", false), "a?b"},
        {"character beyond the code page", Utf16(u"\u0416", false), "?"},
        {"empty", "", ""},
        {"one byte", "\x41", ""},
    };
    for (const auto& c : cases) {
        TStringStream s(c.Bytes);
        lines->LoadFromStreamW(&s);
        EXPECT_EQ(Text(Memo), c.Text) << c.What;
        Memo->CheckIntegrity();
    }
    // A pair split between two pieces of the read is still one character.
    std::u16string longText(65535, u'x');
    longText += u"\U0001F600";
    longText += u"end";
    TStringStream s(Utf16(longText, false));
    lines->LoadFromStreamW(&s);
    const std::string t = Text(Memo);
    ASSERT_EQ(t.size(), 65535u + 4u);
    EXPECT_EQ(t.substr(65535), "?end");
}

} // namespace stylememo_strings_test
