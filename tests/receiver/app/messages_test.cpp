/*
 * Exercises how a finished message becomes a file and a tree entry, from the pure helpers that
 * classify text and build names up to whole saves through the receiver. Most fixture tests set the
 * clock, the mode and the filter switches, then pass a text to SaveMessage and compare the folder,
 * the tree, the save panel and the error boxes. StampMessageTime fixes the time used for names and
 * footers, so a test that moves the clock or changes UseUTC stamps again before it saves. The
 * expected names rest on a starting clock of 10:20:30 UTC on 9 December 2026, with local time one
 * hour ahead.
 */
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/samedecoder.h"
#include "rxreceiver_fixtures.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace messages_test {

using namespace rxtest;

namespace {

// A bulletin that passes every step of CheckSynop: "ZCZC " first, a second line that starts with
// "SM" and has a blank after six characters, and a fourth line that starts with five digits and a
// blank. Its identifier is SM01, which names the file when the filter lets it through.
const char* const Synop = "ZCZC SM01\r\nSMDL01 EDZW 091200\r\nAAXX 09121\r\n10147 32970 80000\r\nNNNN\r\n";

// Save takes its text by value because SaveMessage extends the string it is given; the tests can
// pass literals, and a caller's own string stays as it was.
class MessageFiles : public ReceiverTest {
protected:
    // The base set-up must run first, as it provides Rx. The stamp then gives every test a message
    // time to start from, 11:20:30 local.
    void SetUp() override {
        ReceiverTest::SetUp();
        Rx->StampMessageTime();
    }
    // Saves a text as the framer would.
    void Save(AnsiString Text) { Rx->SaveMessage(Text); }
    // The qualifier is needed: inside this class the bare name SavePanel means this method, not
    // the receiver's panel index.
    std::string SavePanel() { return View.Panels[TRxReceiver::SavePanel]; }
};

// Each text passes the tests before the one it fails, so the result tells how far the check came.
// "SMDL0" is one character short of a heading and gives 3, "SADL01" has the length but not the
// "SM" and gives 4, and "SMDL01XEDZW" lacks only the blank after the heading and gives 5.
TEST(MessageStore, CheckSynopNamesTheFirstFailedTest) {
    struct {
        const char* Text;
        int32_t Result;
    } cases[] = {
        {"ZCZC SM01\nSMDL01 EDZW\nskip\n10147 32970", 0},
        {"", 1},
        {"ZCZCSM01\nSMDL01 EDZW\nskip\n10147 32970", 1},
        {"ZCZC SM01 no line feed", 2},
        {"ZCZC SM01\nSMDL0", 3},
        {"ZCZC SM01\nSADL01 EDZW\nskip\n10147 32970", 4},
        {"ZCZC SM01\nSMDL01XEDZW\nskip\n10147 32970", 5},
        {"ZCZC SM01\nSMDL01 EDZW", 6},
        {"ZCZC SM01\nSMDL01 EDZW\nskip", 7},
        {"ZCZC SM01\nSMDL01 EDZW\nskip\n10147", 8},
        {"ZCZC SM01\nSMDL01 EDZW\nskip\n1014X 32970", 9},
        {"ZCZC SM01\nSMDL01 EDZW\nskip\n101477 2970", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rxstore::CheckSynop(c.Text), c.Result) << c.Text;
    // The table uses bare line feeds; this text has CR LF line ends, which must not shift the
    // columns that are tested.
    EXPECT_EQ(Rxstore::CheckSynop(Synop), 0);
}

// In a pattern '?' takes any character and '#' a digit only; the rest must be equal, case
// included. The wildcards count in the pattern alone: the identifier "#?12" fails against "#?12"
// because its '#' is no digit, while "9?12" passes.
TEST(MessageStore, IdPatterns) {
    struct {
        const char* Id;
        const char* Pattern;
        bool Match;
    } cases[] = {{"AB12", "AB12", true},  {"AB12", "????", true},  {"AB12", "AB##", true},
                 {"ABC2", "AB##", false}, {"AB12", "A?1#", true},  {"AB12", "AB13", false},
                 {"ab12", "AB12", false}, {"#?12", "#?12", false}, {"9?12", "#?12", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TRxReceiver::MatchIdPattern(c.Id, c.Pattern), c.Match) << c.Id << " " << c.Pattern;
}

// Extensions are matched whole and without regard to case, and kind 0 means the file is none of
// the known ones. ".TXT" gives 0 too, since nothing stands before the extension.
TEST(MessageStore, FileKindsAndNames) {
    struct {
        const char* Name;
        int32_t Kind;
    } kinds[] = {{"a.TXT", 1}, {"a.png", 2}, {"x.Bmp", 3}, {"x.TIF", 4}, {"x.PCX", 5},
                 {"x.JPG", 6}, {"x.wav", 7}, {"x.DOC", 0}, {".TXT", 0},  {"a.TEXT", 0}};
    for (const auto& k : kinds)
        EXPECT_EQ(Rxstore::FileKindOf(k.Name), k.Kind) << k.Name;
    SYSTEMTIME t = Time(2099, 1, 2, 3, 4, 5);
    EXPECT_EQ(Rxstore::MessagePath(t, "", "TXT"), "Messages\\990102-030405.TXT");
    EXPECT_EQ(Rxstore::MessagePath(t, "AB12", "TXT"), "Messages\\990102-030405-AB12.TXT");
    EXPECT_EQ(Rxstore::RawLogPath(Time(2026, 12, 9, 0, 0, 0)), "Raw_Logs\\26-12-09.TXT");
    EXPECT_EQ(Rxstore::DateLabel(9, 12, 26), "09 Dec 26");
    // Years are compared as two digits with no century: 0 against 99 gives -99, so a date of year
    // 00 sorts ahead of one of year 99.
    EXPECT_EQ(Rxstore::CompareRootDate(1, 1, 0, "31 Dec 99"), -99);
    EXPECT_EQ(Rxstore::CompareRootDate(9, 12, 26, "09 Dec 26"), 0);
    // The month decides before the day: 9 November comes before 1 December although 9 is greater
    // than 1.
    EXPECT_LT(Rxstore::CompareRootDate(9, 11, 26, "01 Dec 26"), 0);
    EXPECT_GT(Rxstore::CompareRootDate(9, 12, 26, "01 Dec 26"), 0);
}

// The tree's labels lead back to the stored file: blanks of an identifier are '_' again, a month the
// label does not name reads as 00, a short label reads its missing numbers as 0.
TEST(MessageStore, LabelsGiveTheFileNames) {
    struct {
        const char* Date;
        const char* Time;
        int32_t Kind;
        const char* Name;
    } cases[] = {
        {"09 Dec 26", "08:07:06", Rxstore::fkPng, "Messages\\261209-080706.PNG"},
        {"31 Dec 25", "23:59:59 AB C", Rxstore::fkText, "Messages\\251231-235959-AB_C.TXT"},
        {"01 Jan 00", "00:00:00", Rxstore::fkWav, "Messages\\000101-000000.WAV"},
        {"01 Foo 26", "12:00:00", Rxstore::fkJpg, "Messages\\260001-120000.JPG"},
        {"01 Jan", "12:3", Rxstore::fkTif, "Messages\\000101-120300.TIF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rxstore::LabelFileName(c.Date, c.Time, c.Kind), c.Name) << c.Date << " " << c.Time;
    EXPECT_EQ(Rxstore::LabelRawLogPath("09 Dec 26"), "Raw_Logs\\26-12-09.TXT");
}

// The same moment is stored twice, as 11:20:30 local and as 10:20:30 UTC. The names differ, so
// neither save has to move to another second.
TEST_F(MessageFiles, FileNamesFollowTheMessageTimeInLocalTimeOrUtc) {
    Save("ZCZC AB12\r\nLOCAL\r\n");
    Rx->UseUTC = 1;
    Rx->StampMessageTime();
    Save("ZCZC AB12\r\nUTC\r\n");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"261209-102030-AB12.TXT", "261209-112030-AB12.TXT"}));
    EXPECT_EQ(Message("261209-102030-AB12.TXT"), "ZCZC AB12\r\nUTC\r\n");
    // Midnight in UTC is still the evening before locally.
    SetClock(Time(2027, 1, 1, 0, 0, 5), -60);
    // The offset is now minus 60 minutes, so 00:00:05 UTC on 1 January is 23:00:05 on 31 December
    // locally. Day, month and year of the name must all follow the chosen time, not just the hour.
    Rx->StampMessageTime();
    Save("UTC NEW YEAR");
    Rx->UseUTC = 0;
    Rx->StampMessageTime();
    Save("LOCAL OLD YEAR");
    EXPECT_EQ(Message("270101-000005.TXT"), "UTC NEW YEAR");
    EXPECT_EQ(Message("261231-230005.TXT"), "LOCAL OLD YEAR");
}

// The identifier is the four characters after "ZCZC ", in upper case, with '_' for whatever is not
// a letter or digit: "a1-2" becomes A1_2. With fewer than four characters, or no blank after
// "ZCZC", the name carries the time alone. DSC and SAME texts get no identifier even when they
// contain "ZCZC AB12". The '5' of the PACTOR case is written \x35 because a plain 5 would be read
// as part of the hex escape before it.
TEST_F(MessageFiles, IdentifierOfTheFileName) {
    struct {
        TRxMode Mode;
        const char* Text;
        const char* File;
    } cases[] = {{rmRtty, "ZCZC a1-2 text", "261209-112030-A1_2.TXT"},
                 {rmNavtex, "zczc XA01\r\n", "261209-112030-XA01.TXT"},
                 {rmPactor, "ZCZC PQ\xC4\x35", "261209-112030-PQ_5.TXT"},
                 {rmRtty, "ZCZC AB1", "261209-112030.TXT"},
                 {rmRtty, "ZCZCXAB12", "261209-112030.TXT"},
                 {rmDscHf, "ZCZC AB12 DSC", "261209-112030.TXT"},
                 {rmSame, "ZCZC-WXR-TOR-0", "261209-112030.TXT"},
                 {rmSame, "ZCZC AB12 SAME", "261209-112030.TXT"}};
    for (const auto& c : cases) {
        // Several cases lead to the same name in the same second; without emptying the folder the
        // later ones would move on to 11:20:31 and beyond.
        std::filesystem::remove_all("Messages");
        Chain->CurrentMode = c.Mode;
        Save(c.Text);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.File}) << c.Text;
    }
}

// The filter drops a text only when CheckSynop accepts it, the mode is not SAME and the message
// was not started by hand.
TEST_F(MessageFiles, SynopFilter) {
    Rx->IgnoreSYNOP = 1;
    Save(Synop);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(SavePanel(), "SYNOP message ignored");
    // Other bulletins pass.
    Save("ZCZC AB12\r\nGALE\r\nNNNN\r\n");
    EXPECT_EQ(SavePanel(), "Message saved");
    // Never in SAME mode, never by hand.
    SetClock(Time(2026, 12, 9, 10, 21, 0));
    Rx->StampMessageTime();
    Chain->CurrentMode = rmSame;
    Save(Synop);
    // Back to RTTY before the manual save, so that ManualMessage alone is what lets the bulletin
    // through and not the SAME mode.
    Chain->CurrentMode = rmRtty;
    SetClock(Time(2026, 12, 9, 10, 22, 0));
    Rx->StampMessageTime();
    Rx->ManualMessage = 1;
    Save(Synop);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"261209-112030-AB12.TXT", "261209-112100.TXT",
                                                    "261209-112200-SM01.TXT"}));
}

// Patterns are tried against the identifier after it has been put in upper case and cleaned, so
// "xqyz" fits "X?Y?" and the panel shows A___ for a letter followed by three unusable characters.
// A text too short to hold an identifier is dropped with a message of its own.
TEST_F(MessageFiles, IdentifierFilter) {
    Rx->UseRttyFilter = 1;
    Rx->IdFiltersCount = 2;
    // strcpy writes the four pattern characters and a terminating zero, so a slot needs room for
    // five.
    std::strcpy(Rx->IdFilters[0], "AB##");
    std::strcpy(Rx->IdFilters[1], "X?Y?");
    struct {
        TRxMode Mode;
        const char* Text;
        const char* Panel;
    } cases[] = {
        {rmRtty, "ZCZC AB12\r\n", "Message saved"},
        {rmRtty, "zczc xqyz\r\n", "Message saved"},
        {rmRtty, "ZCZC AC12\r\n", "Message ignored for ID filter (AC12)"},
        {rmRtty, "ZCZC a{\x01\xC4 x", "Message ignored for ID filter (A___)"},
        {rmRtty, "ZCZC AB1", "Too short message ignored"},
        // The NAVTEX switch is off: NAVTEX messages are not filtered, nor are other modes'.
        {rmNavtex, "ZCZC QQ99\r\n", "Message saved"},
        {rmPactor, "ZCZC QQ98\r\n", "Message saved"},
    };
    int saved = 0;
    for (const auto& c : cases) {
        // Cleared for each case, so that a panel text left by the case before cannot pass for this
        // one's result.
        View.Panels.clear();
        Chain->CurrentMode = c.Mode;
        Save(c.Text);
        EXPECT_EQ(SavePanel(), c.Panel) << c.Text;
        saved += SavePanel() == "Message saved";
    }
    // The panel and the folder must agree: each "Message saved" stands for exactly one file. The
    // saved cases have different identifiers, so they can share the second.
    EXPECT_EQ(int(Messages().size()), saved);
    // The NAVTEX switch filters NAVTEX messages.
    Rx->UseNavtexFilter = 1;
    Chain->CurrentMode = rmNavtex;
    Save("ZCZC QQ99\r\n");
    EXPECT_EQ(SavePanel(), "Message ignored for ID filter (QQ99)");
}

// An empty slot matches no identifier, so a filter that is switched on without patterns lets
// nothing automatic through. A manual message skips the filter, even though this one has no "ZCZC"
// and no identifier.
TEST_F(MessageFiles, EmptyPatternListDropsEveryAutomaticMessage) {
    Rx->UseRttyFilter = 1;
    Rx->IdFiltersCount = 1; // one empty slot
    Save("ZCZC AB12\r\n");
    EXPECT_EQ(SavePanel(), "Message ignored for ID filter (AB12)");
    Rx->ManualMessage = 1;
    Save("*** Started manually ***\r\n");
    EXPECT_EQ(SavePanel(), "Message saved");
    EXPECT_EQ(Messages().size(), 1u);
}

// The DSC filter does not look at the text: it goes by FilterMatch, which the decoder holds, and
// FormatSpecifier only supplies the number shown in the panel. Both DSC modes share the one
// decoder.
TEST_F(MessageFiles, DscFormatFilter) {
    Rx->UseDscFilter = 1;
    for (TRxMode mode : {rmDscHf, rmDscVhf}) {
        Chain->CurrentMode = mode;
        Chain->DscDecoder.FilterMatch = 0;
        Chain->DscDecoder.FormatSpecifier = 112;
        Save("GMDSS DSC Message\r\n");
        EXPECT_EQ(SavePanel(), "Message ignored for format filter (112)");
        EXPECT_TRUE(Messages().empty());
    }
    Chain->DscDecoder.FilterMatch = 1;
    Save("GMDSS DSC Message\r\n");
    EXPECT_EQ(SavePanel(), "Message saved");
    // The filter is off in the other modes.
    std::filesystem::remove_all("Messages");
    // With FilterMatch at 0 again, only the change of mode can let this message through.
    Chain->DscDecoder.FilterMatch = 0;
    Chain->CurrentMode = rmRtty;
    Save("TEXT");
    EXPECT_EQ(Messages().size(), 1u);
}

// The separator "---" is written once, when either footer is on; the time comes before the
// comment, and "UTC" follows the time only when UseUTC is set.
TEST_F(MessageFiles, Footers) {
    struct {
        int32_t Stamp, Comment, Utc;
        const char* Tail;
    } cases[] = {
        {0, 0, 0, "BODY"},
        {1, 0, 0, "BODY\r\n\r\n---\r\n09.12.2026 11:20:30 \r\n"},
        {1, 0, 1, "BODY\r\n\r\n---\r\n09.12.2026 10:20:30 UTC \r\n"},
        {0, 1, 0, "BODY\r\n\r\n---\r\nJust a comment\r\n"},
        {1, 1, 0, "BODY\r\n\r\n---\r\n09.12.2026 11:20:30 \r\nJust a comment\r\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all("Messages");
        Rx->TimeStampInTxt = c.Stamp;
        Rx->AddComment = c.Comment;
        Rx->UseUTC = c.Utc;
        Rx->StampMessageTime();
        AnsiString text = "BODY";
        // Called directly rather than through Save, whose copy would hide the change made to the
        // text.
        Rx->SaveMessage(text);
        // The text is extended in place.
        EXPECT_EQ(text, c.Tail);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Message(Messages()[0]), c.Tail);
    }
}

// Messages of the same second never share a file: each later one takes the next free second (the
// footer keeps the message's own time), across midnight too.
TEST_F(MessageFiles, SameNameInOneSecondTakesTheNextFreeSecond) {
    Rx->TimeStampInTxt = 1;
    Save("ZCZC AB12\r\nFIRST\r\nNNNN\r\n");
    Save("ZCZC AB12\r\nSECOND\r\nNNNN\r\n");
    // A file of another identifier does not take the second away.
    Save("ZCZC CD34\r\nOTHER\r\nNNNN\r\n");
    Save("ZCZC AB12\r\nTHIRD\r\nNNNN\r\n");
    const std::string footer = "\r\n\r\n---\r\n09.12.2026 11:20:30 \r\n";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"261209-112030-AB12.TXT", "261209-112030-CD34.TXT",
                                                    "261209-112031-AB12.TXT", "261209-112032-AB12.TXT"}));
    EXPECT_EQ(Message("261209-112030-AB12.TXT"), "ZCZC AB12\r\nFIRST\r\nNNNN\r\n" + footer);
    EXPECT_EQ(Message("261209-112031-AB12.TXT"), "ZCZC AB12\r\nSECOND\r\nNNNN\r\n" + footer);
    EXPECT_EQ(Message("261209-112032-AB12.TXT"), "ZCZC AB12\r\nTHIRD\r\nNNNN\r\n" + footer);
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30 AB12/1,11:20:30 CD34/1,11:20:31 AB12/1,11:20:32 AB12/1]");
    EXPECT_TRUE(View.Boxes.empty());

    // The last second of a year: the next free one is the first of the next year.
    SetClock(Time(2026, 12, 31, 22, 59, 59));
    // 22:59:59 UTC is 23:59:59 local, so the second save has to carry through second, minute,
    // hour, day, month and year to reach 270101-000000.
    Rx->StampMessageTime();
    Rx->TimeStampInTxt = 0;
    Save("ZCZC EF56\r\n");
    Save("ZCZC EF56\r\n");
    EXPECT_EQ(Message("261231-235959-EF56.TXT"), "ZCZC EF56\r\n");
    EXPECT_EQ(Message("270101-000000-EF56.TXT"), "ZCZC EF56\r\n");
    EXPECT_TRUE(View.Boxes.empty());
}

// Two SAME alerts that end in the same second (decoding a file fast, the clock does not follow the
// audio) keep both voice recordings: the second alert's text and voice take the next second at
// which both names are free.
TEST_F(MessageFiles, SameAlertsOfOneSecondKeepEveryVoiceRecording) {
    Chain->CurrentMode = rmSame;
    // A text file alone already holds 11:20:31.
    Rx->MakeFolder("Messages");
    WriteFile(Folder / "Messages" / "261209-112031.TXT", "earlier");
    for (int i = 0; i < 3; ++i) {
        Chain->SameDecoder.StartRecording();
        ASSERT_EQ(Chain->SameDecoder.Recording, 1);
        // The first sample, 100 to 102, marks which alert a recording belongs to; the rest of the
        // block is zero.
        const int16_t block[TRxChain::BlockSize] = {int16_t(100 + i)};
        Chain->SameDecoder.RecordBlock(block, TRxChain::BlockSize);
        // The first alert takes 11:20:30. For the second, 11:20:31 has a free WAV name but a taken
        // TXT name, so the pair moves on together to 11:20:32, and the third goes to 11:20:33.
        Save("ZCZC-WXR-TOR-012345+0030-3431200-KEAX/NWS-\r\n");
    }
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"261209-112030.TXT", "261209-112030.WAV", "261209-112031.TXT",
                                        "261209-112032.TXT", "261209-112032.WAV", "261209-112033.TXT",
                                        "261209-112033.WAV"}));
    EXPECT_EQ(Message("261209-112031.TXT"), "earlier");
    for (auto [name, first] :
         {std::pair{"261209-112030.WAV", 100}, {"261209-112032.WAV", 101}, {"261209-112033.WAV", 102}}) {
        const std::string wav = Message(name);
        // A WAV header of 44 bytes, then one block of 16-bit samples. Byte 44 is the low byte of
        // the first sample, which holds the whole marker since it is below 256.
        ASSERT_EQ(wav.size(), 44u + 2 * TRxChain::BlockSize) << name;
        EXPECT_EQ(uint8_t(wav[44]), first) << name;
    }
    // The earlier 11:20:31 file is absent from the tree because it was written straight to disk
    // and never added as an item.
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/7,11:20:30/1,11:20:32/7,11:20:32/1,11:20:33/7,11:20:33/1]");
    EXPECT_TRUE(View.Boxes.empty());
}

// The second message is 30 seconds older and is inserted above the focused item. The focus must
// stay with the item AA11, not with its position, which BB22 now holds.
TEST_F(MessageFiles, NewItemKeepsTheFocus) {
    Save("ZCZC AA11\r\n");
    Tree.Focused = Tree.Root.Children[0]->Children[0].get();
    SetClock(Time(2026, 12, 9, 10, 20, 0));
    Rx->StampMessageTime();
    Save("ZCZC BB22\r\n");
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:00 BB22/1,11:20:30 AA11/1]");
    EXPECT_EQ(Codepages::WideToAnsi(Tree.Focused->Text), "11:20:30 AA11");
    EXPECT_EQ(Tree.SelectionChanges, 2);
}

// Saving a SAME message also ends a running recording and files it under the same time; the tree
// then lists the voice, kind 7, ahead of the text, kind 1.
TEST_F(MessageFiles, SameVoiceRecordingIsFiledBeforeItsText) {
    Chain->CurrentMode = rmSame;
    Chain->SameDecoder.StartRecording();
    ASSERT_EQ(Chain->SameDecoder.Recording, 1);
    Save("ZCZC-WXR-TOR-012345+0030-3431200-KEAX/NWS-\r\n");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"261209-112030.TXT", "261209-112030.WAV"}));
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/7,11:20:30/1]");
    // Without a recording only the text is stored.
    SetClock(Time(2026, 12, 9, 10, 21, 0));
    Rx->StampMessageTime();
    Save("*** Started manually ***\r\n");
    // Three files and not four: the first save ended the recording, so the second has no voice to
    // store.
    EXPECT_EQ(Messages().size(), 3u);
}

// A plain file that already has the folder's name makes the creation fail. The save must stop
// there, with no tree item and no second box for the file that could not be written.
TEST_F(MessageFiles, FolderThatCannotBeMadeIsReported) {
    WriteFile(Folder / "Messages", "a plain file");
    Save("ZCZC AB12\r\n");
    // One box for the one failure: the folder is named, with the reason.
    EXPECT_EQ(View.Boxes, (std::vector<std::string>{"Error: Can not create directory!\n" +
                                                    (Folder / "Messages").string() + ": Not a directory"}));
    EXPECT_EQ(Tree.Dump(), "");
    EXPECT_EQ(SavePanel(), "Can not create directory!");
}

// A read-only file still occupies its name, so the second message takes 11:20:31 without an error.
TEST_F(MessageFiles, ReadOnlyMessageFileIsLeftAlone) {
    Save("ZCZC AB12\r\nFIRST\r\n");
    const auto path = Folder / "Messages" / "261209-112030-AB12.TXT";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Save("ZCZC AB12\r\nSECOND\r\n");
    EXPECT_TRUE(View.Boxes.empty());
    EXPECT_EQ(ReadFile(path), "ZCZC AB12\r\nFIRST\r\n");
    EXPECT_EQ(Message("261209-112031-AB12.TXT"), "ZCZC AB12\r\nSECOND\r\n");
}

// A message never changes a file that is there: one of the same second goes to the next free second,
// and the earlier file keeps its content, its permissions and its other names (hard links).
TEST_F(MessageFiles, AnEarlierMessageFileKeepsItsModeAndLinks) {
    Save("ZCZC AB12\r\nFIRST\r\n");
    const auto path = Folder / "Messages" / "261209-112030-AB12.TXT";
    const auto link = Folder / "first-copy.txt";
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Save("ZCZC AB12\r\nSECOND\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The inode shows that the file was not replaced by a new one under the same name, the link
    // count that both names still lead to it. The mask 07777 drops the file type bits and leaves
    // the permissions.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(link), "ZCZC AB12\r\nFIRST\r\n");
    EXPECT_EQ(Message("261209-112031-AB12.TXT"), "ZCZC AB12\r\nSECOND\r\n");
}

TEST_F(MessageFiles, WriteFailureLeavesNoHalfWrittenFile) {
    // Made before the limit applies, so that the message file is the only thing that can fail.
    Rx->MakeFolder("Messages");
    {
        // The text is 5011 bytes long and breaks off at the limit of 1000. The limit lasts only
        // for this block, so the checks after it run without it.
        TFileSizeLimit limit(1000);
        Save("ZCZC AB12\r\n" + std::string(5000, 'X'));
    }
    EXPECT_EQ(View.Boxes, std::vector<std::string>{"File Error: File Write Error!\n" +
                                                   (Folder / "Messages" / "261209-112030-AB12.TXT").string() +
                                                   ": File too large"});
    // Neither the message nor its temporary copy is left, and nothing is listed.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Tree.Dump(), "");
    EXPECT_NE(SavePanel(), "Message saved");
}

// Both texts are 611 bytes, over the limit of 500, but the first is saved before the limit is set.
// The second already has its own name, 11:20:31, when it fails, and that is the name the box
// reports.
TEST_F(MessageFiles, FailedWriteKeepsTheEarlierFile) {
    const std::string first = "ZCZC AB12\r\n" + std::string(600, 'A');
    Save(first);
    {
        TFileSizeLimit limit(500);
        Save("ZCZC AB12\r\n" + std::string(600, 'B'));
    }
    EXPECT_EQ(View.Boxes, std::vector<std::string>{"File Error: File Write Error!\n" +
                                                   (Folder / "Messages" / "261209-112031-AB12.TXT").string() +
                                                   ": File too large"});
    EXPECT_EQ(Messages(), std::vector<std::string>{"261209-112030-AB12.TXT"});
    EXPECT_EQ(Message("261209-112030-AB12.TXT"), first);
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30 AB12/1]");
}

// The text has no "ZCZC", so both files are named by the time alone and the second takes the next
// second.
TEST_F(MessageFiles, LargeMessagesAreWrittenWhole) {
    std::string big;
    for (int i = 0; big.size() < 100000; ++i)
        big += "LINE " + std::to_string(i) + "\r\n";
    Save(big);
    Save(big);
    EXPECT_EQ(Message("261209-112030.TXT"), big);
    EXPECT_EQ(Message("261209-112031.TXT"), big);
}

// AddMessageItem works from the name alone; none of these files exists. Days sort by two-digit
// year, so 00 comes first and 99 last. Within 08:00:00 the text without an identifier is added
// after ZZ01 yet stands before it, and the '_' of AB_C is shown as a blank.
TEST_F(MessageFiles, TreeKeepsDaysAndTimesInOrder) {
    for (auto [name, kind] : {std::pair{"260101-120000.TXT", 1},
                              {"251231-235959-AB_C.TXT", 1},
                              {"260101-080000.PNG", 2},
                              {"260101-080000-ZZ01.TXT", 1},
                              {"260101-080000.TXT", 1},
                              {"990101-000000.TXT", 1},
                              {"000101-000000.TXT", 1}})
        Rx->AddMessageItem(name, kind);
    EXPECT_EQ(Tree.Dump(),
              "01 Jan 00[00:00:00/1] 31 Dec 25[23:59:59 AB C/1] "
              "01 Jan 26[08:00:00/2,08:00:00/1,08:00:00 ZZ01/1,12:00:00/1] 01 Jan 99[00:00:00/1]");
}

// Each name breaks one rule: month 13, day 0, day 32, hour 25, minute 60, second 60, letters in
// the year, too short, empty. The kinds 8 and -1 lie outside the known ones and are refused
// although the name is good.
TEST_F(MessageFiles, TreeListsOnlyValidNames) {
    for (const char* name :
         {"261309-120000.TXT", "260100-120000.TXT", "260132-120000.TXT", "260101-250000.TXT",
          "260101-126000.TXT", "260101-120060.TXT", "ab0101-120000.TXT", "2601", ""})
        Rx->AddMessageItem(name, 1);
    Rx->AddMessageItem("260101-120000.TXT", 8);
    Rx->AddMessageItem("260101-120000.TXT", -1);
    EXPECT_EQ(Tree.Dump(), "");
    // Hour 24 passes, as the names of old versions may hold it.
    Rx->AddMessageItem("260101-240000.TXT", 1);
    EXPECT_EQ(Tree.Dump(), "01 Jan 26[24:00:00/1]");
}

// A raw log gives its day an item without children. Adding the day again changes nothing, month 13
// is refused, and a later message of that day goes under the item already there.
TEST_F(MessageFiles, RawLogDaysGetDateItemsOnce) {
    Rx->AddRawLogItem("26-12-09.TXT");
    Rx->AddRawLogItem("26-12-08.TXT");
    Rx->AddRawLogItem("26-12-09.TXT");
    Rx->AddRawLogItem("26-13-01.TXT");
    Rx->AddMessageItem("261209-112030.TXT", 1);
    EXPECT_EQ(Tree.Dump(), "08 Dec 26[] 09 Dec 26[11:20:30/1]");
}

// The callback returns whether it could load an icon. After false the next file of that kind asks
// again; after true the kind is settled, so 11:20:32 asks nothing, while the first PNG asks for
// its own kind.
TEST_F(MessageFiles, KindIconIsAskedUntilOneIsLoaded) {
    std::vector<std::string> asked;
    bool give = false;
    Rx->SetOnKindIcon([&](int32_t kind, const AnsiString& file) {
        asked.push_back(std::to_string(kind) + " " + file);
        return give;
    });
    Rx->AddMessageItem("261209-112030.TXT", 1);
    give = true;
    Rx->AddMessageItem("261209-112031.TXT", 1);
    Rx->AddMessageItem("261209-112032.TXT", 1);
    Rx->AddMessageItem("261209-112033.PNG", 2);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"1 Messages\\261209-112030.TXT", "1 Messages\\261209-112031.TXT",
                                        "2 Messages\\261209-112033.PNG"}));
}

} // namespace

namespace {

// With no handler set, the receiver clears CaptureOn itself. With one set it only calls it, and
// CaptureOn stays 1 because this handler does nothing but count.
TEST_F(MessageFiles, CaptureWriteFailureIsReportedAndClosesTheCapture) {
    Chain->CaptureOn = 1;
    Rx->CaptureWriteFailed();
    EXPECT_EQ(View.Boxes, std::vector<std::string>{"File Error: Wave capture file write error!"});
    EXPECT_EQ(Chain->CaptureOn, 0);
    // The window closes it its own way when it asks to.
    int closes = 0;
    Rx->SetOnCaptureFailed([&] { ++closes; });
    Chain->CaptureOn = 1;
    Rx->CaptureWriteFailed();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Chain->CaptureOn, 1);
}

// Starting and ending a message switches the state panel and turns the button's caption between
// "Stop" and "Start".
TEST_F(MessageFiles, HostMessageStateForTheSelfFramingDecoders) {
    Rx->ShowMessageState(true);
    EXPECT_EQ(View.Panels[8], "Message ...");
    EXPECT_EQ(View.Panels[9], " ");
    EXPECT_EQ(View.ButtonCaption, "Stop");
    Rx->ShowMessageState(false);
    EXPECT_EQ(View.Panels[8], " ");
    EXPECT_EQ(View.ButtonCaption, "Start");
    EXPECT_TRUE(View.ButtonEnabled);
    Rx->SetManualMessage(1);
    EXPECT_EQ(Rx->ManualMessage, 1);
    // ShowError is called through the host interface, the way the receiver is attached to a chain.
    // The text comes first and the caption second, while the box puts the caption in front.
    TRxHost& host = *Rx;
    host.ShowError("Wave file write error!", "File Error");
    EXPECT_EQ(View.Boxes, std::vector<std::string>{"File Error: Wave file write error!"});
}

} // namespace
} // namespace messages_test
