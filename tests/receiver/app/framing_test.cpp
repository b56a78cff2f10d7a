#include "rxreceiver_fixtures.h"

namespace framing_test {

using namespace rxtest;

namespace {

class Framing : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        Rx->ClearRxDaily = 0;
    }
};

TEST_F(Framing, TelexMessageIsSavedUnderItsIdentifier) {
    Feed("RYRY\r\nZCZC AB12\r\nGALE WARNING\r\nNNNN\r\nRYRY");
    ASSERT_EQ(Messages(), std::vector<std::string>{"261209-112030-AB12.TXT"});
    EXPECT_EQ(Message("261209-112030-AB12.TXT"), "ZCZC AB12\r\nGALE WARNING\r\nNNNN\r\n");
    EXPECT_EQ(Rx->MessageOpen, 0);
    EXPECT_EQ(View.Panels[8], " ");
    EXPECT_EQ(View.Panels[9], "Message saved");
    EXPECT_EQ(View.ButtonCaption, "Start");
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30 AB12/1]");
}

TEST_F(Framing, OneWrongLetterOfZczcStillOpens) {
    struct {
        const char* Opening;
        bool Opens;
    } cases[] = {{"ZCZC", true}, {"XCZC", true},  {"ZXZC", true},  {"ZCXC", true},
                 {"ZCZX", true}, {"XXZC", false}, {"ZCXX", false}, {"NNNN", false}};
    for (const auto& c : cases) {
        Feed("\r\n");
        Rx->MessageOpen = 0;
        Feed(c.Opening);
        EXPECT_EQ(Rx->MessageOpen, c.Opens ? 1 : 0) << c.Opening;
        if (Rx->MessageOpen) {
            EXPECT_EQ(Rx->MessageText, c.Opening);
        }
    }
}

TEST_F(Framing, DamagedOpeningIsKeptAndGivesNoIdentifier) {
    Feed("ZCXC AB12\r\nTEXT\r\nNNNN");
    ASSERT_EQ(Messages(), std::vector<std::string>{"261209-112030.TXT"});
    EXPECT_EQ(Message("261209-112030.TXT"), "ZCXC AB12\r\nTEXT\r\nNNNN\r\n");
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/1]");
}

TEST_F(Framing, OnlyAnExactNnnnCloses) {
    Feed("ZCZC AB12\r\nNNNX NNN\r\n");
    EXPECT_EQ(Rx->MessageOpen, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Framing, SecondZczcSavesTheFirstAndStartsTheNext) {
    Feed("ZCZC AA11\r\nONE\r\n");
    SetClock(Time(2026, 12, 9, 10, 21, 0));
    Feed("ZCZC BB22\r\nTWO\r\nNNNN\r\n");
    ASSERT_EQ(Messages(), (std::vector<std::string>{"261209-112030-AA11.TXT", "261209-112100-BB22.TXT"}));
    EXPECT_EQ(Message("261209-112030-AA11.TXT"), "ZCZC AA11\r\nONE\r\nZCZC\r\n");
    EXPECT_EQ(Message("261209-112100-BB22.TXT"), "ZCZC BB22\r\nTWO\r\nNNNN\r\n");
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30 AA11/1,11:21:00 BB22/1]");
}

TEST_F(Framing, PactorWarningLinesOpenAndSplitMessages) {
    Chain->CurrentMode = rmPactor;
    Feed("\r\nWARNING NR 123\r\nFIRST\r\n");
    EXPECT_EQ(Rx->MessageOpen, 1);
    SetClock(Time(2026, 12, 9, 10, 22, 0));
    Feed("AVISO NR 7\r\nSECOND\r\nNNNN\r\n");
    ASSERT_EQ(Messages(), (std::vector<std::string>{"261209-112030-0123.TXT", "261209-112200-0007.TXT"}));
    // The start of the new bulletin leaves the old message.
    EXPECT_EQ(Message("261209-112030-0123.TXT"), "WARNING NR 123\r\nFIRST\r\n\r\n");
    EXPECT_EQ(Message("261209-112200-0007.TXT"), "AVISO NR 7\r\nSECOND\r\nNNNN\r\n");
}

// A PACTOR station sends a "ZCZC" line (with the bulletin's identifier, or alone) before a warning: the
// warning line does not split it off, the header stays with the warning that follows it, and the
// message keeps the identifier of its "ZCZC" line, or without one the warning's number. A warning line
// after text splits as ever; a header followed by no text at all is not stored.
TEST_F(Framing, APactorHeaderStaysWithTheWarningThatFollowsIt) {
    const struct {
        const char* Text;
        std::vector<std::pair<std::string, std::string>> Stored;
    } cases[] = {
        {"\r\nZCZC PB02\r\nWARNING NR 123\r\nGALE\r\nNNNN\r\n",
         {{"261209-112030-PB02.TXT", "ZCZC PB02\r\nWARNING NR 123\r\nGALE\r\nNNNN\r\n"}}},
        {"\r\nZCZC\r\nWARNING NR 123\r\nGALE\r\nNNNN\r\n",
         {{"261209-112030-0123.TXT", "ZCZC\r\nWARNING NR 123\r\nGALE\r\nNNNN\r\n"}}},
        {"\r\nZCZC PB02\r\n\r\nAVISO NR 7\r\nX\r\nNNNN\r\n",
         {{"261209-112030-PB02.TXT", "ZCZC PB02\r\n\r\nAVISO NR 7\r\nX\r\nNNNN\r\n"}}},
        {"\r\nZCZC PB02\r\nFIRST\r\nWARNING NR 5\r\nX\r\nNNNN\r\n",
         {{"261209-112030-0005.TXT", "WARNING NR 5\r\nX\r\nNNNN\r\n"},
          {"261209-112030-PB02.TXT", "ZCZC PB02\r\nFIRST\r\n\r\n"}}},
        {"\r\nWARNING NR 5\r\nX\r\nZCZC PB02\r\nWARNING NR 6\r\nY\r\nNNNN\r\n",
         {{"261209-112030-0005.TXT", "WARNING NR 5\r\nX\r\nZCZC\r\n"},
          {"261209-112030-PB02.TXT", "ZCZC PB02\r\nWARNING NR 6\r\nY\r\nNNNN\r\n"}}},
        // Only a message with no text is not stored.
        {"\r\nZCZC PB02\r\nNNNN\r\n", {}},
    };
    Chain->CurrentMode = rmPactor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::filesystem::remove_all("Messages");
        Feed(c.Text);
        std::vector<std::string> names;
        for (const auto& [name, text] : c.Stored) {
            names.push_back(name);
            EXPECT_EQ(Message(name), text);
        }
        EXPECT_EQ(Messages(), names);
    }
}

// A message with no text after its header (the opening and its identifier) is not stored; one whose
// text lost its line ends, or that was started by hand, is.
TEST_F(Framing, MessagesWithNoTextAfterTheirHeaderAreNotStored) {
    struct {
        const char* Text;
        std::vector<std::string> Stored;
        const char* Panel;
    } cases[] = {
        {"ZCZC AB12\r\n  \r\nNNNN\r\n", {}, "Empty message ignored"},
        {"ZCZC AB12\r\nZCZC CD34\r\nTEXT\r\nNNNN\r\n", {"261209-112030-CD34.TXT"}, "Message saved"},
        {"ZCZC AB12 ONE LINE NNNN\r\n", {"261209-112030-AB12.TXT"}, "Message saved"},
        {"ZCZC AB12\r\nX\r\nNNNN\r\n", {"261209-112030-AB12.TXT"}, "Message saved"},
    };
    Chain->CurrentMode = rmRtty;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::filesystem::remove_all("Messages");
        Feed(c.Text);
        EXPECT_EQ(Messages(), c.Stored);
        EXPECT_EQ(View.Panels[9], c.Panel);
    }
    // Started by hand, a message is the user's: stored even when empty.
    std::filesystem::remove_all("Messages");
    Rx->FrameMessage(0, 1);
    Feed("ZCZC\r\n");
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(Framing, PactorWarningNumbers) {
    struct {
        const char* Text;
        const char* File;
    } cases[] = {{"\nWARNING NR 12\nX\nNNNN", "261209-112030-0012.TXT"},
                 {"\nWARNING NR 12345\nX\nNNNN", "261209-112030-12345.TXT"},
                 {"\nWARNING NR X\nNNNN", "261209-112030.TXT"},
                 {"\nWORNING NR 5\nNNNN", "261209-112030.TXT"},
                 {"\nAVIS0 NR 5\nNNNN", "261209-112030.TXT"}};
    Chain->CurrentMode = rmPactor;
    for (const auto& c : cases) {
        std::filesystem::remove_all("Messages");
        Feed(c.Text);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.File}) << c.Text;
    }
}

TEST_F(Framing, WarningLinesOpenOnlyInPactorModeAndAtALineStart) {
    Feed("\r\nWARNING NR 12\r\n");
    EXPECT_EQ(Rx->MessageOpen, 0);
    Chain->CurrentMode = rmPactor;
    Feed("A WARNING NR 12\r\n");
    EXPECT_EQ(Rx->MessageOpen, 0);
    Feed("WARNING NR 12\r\n");
    EXPECT_EQ(Rx->MessageOpen, 1);
    EXPECT_EQ(Rx->MessageText, "WARNING NR 12\r\n");
}

// The start of the decoded stream is a line start: a warning the receiver hears from its first character
// on is stored whole. Before, nothing preceded that character, so the opening was never seen.
TEST_F(Framing, AWarningThatOpensTheStreamIsStored) {
    const struct {
        TRxMode Mode;
        const char* Text;
        std::vector<std::string> Stored;
    } cases[] = {
        {rmPactor, "WARNING NR 123\r\nGALE\r\nNNNN\r\n", {"261209-112030-0123.TXT"}},
        {rmPactor, "AVISO NR 7\r\nX\r\nNNNN\r\n", {"261209-112030-0007.TXT"}},
        // Only PACTOR opens on a warning line.
        {rmRtty, "WARNING NR 123\r\nGALE\r\nNNNN\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TearDown();
        SetUp();
        Chain->CurrentMode = c.Mode;
        Feed(c.Text);
        EXPECT_EQ(Messages(), c.Stored);
        if (!c.Stored.empty()) {
            EXPECT_EQ(Message(c.Stored[0]), c.Text);
        }
    }
}

TEST_F(Framing, ManualStartAndStopSkipTheFilters) {
    Rx->UseRttyFilter = 1; // an empty pattern list drops every automatic message
    Feed("DE DDK9 ");
    Rx->FrameMessage(0, 1);
    EXPECT_EQ(Rx->ManualMessage, 1);
    EXPECT_EQ(View.ButtonCaption, "Stop");
    Feed("WX\r\n");
    Rx->FrameMessage(0, 1);
    ASSERT_EQ(Messages(), std::vector<std::string>{"261209-112030.TXT"});
    EXPECT_EQ(Message("261209-112030.TXT"),
              "*** Started manually ***\r\nDE DDK9 WX\r\n\r\n*** Stopped manually ***\r\n");
    EXPECT_EQ(Rx->ManualMessage, 0);
    EXPECT_EQ(Rx->MessageOpen, 0);
    EXPECT_EQ(View.ButtonCaption, "Start");
}

TEST_F(Framing, ManualStartTakesAtMost80CharactersOfTheLine) {
    Feed(std::string(100, 'A') + "B");
    Rx->FrameMessage(0, 1);
    EXPECT_EQ(Rx->MessageText, "*** Started manually ***\r\n" + std::string(79, 'A') + "B");
}

TEST_F(Framing, AutomaticOpeningClearsAManualStart) {
    Rx->FrameMessage(0, 1);
    Feed("ZCZC AB12\r\n");
    // The manual message is saved (unfiltered) at the exact "ZCZC"; the new one is automatic.
    EXPECT_EQ(Rx->ManualMessage, 0);
    EXPECT_EQ(Rx->MessageText, "ZCZC AB12\r\n");
    ASSERT_EQ(Messages().size(), 1u);
}

// A message that never closes (noise after "ZCZC") is closed at the cap with its own line and saved
// as a closed message is: the filters apply unless it was started by hand.
TEST_F(Framing, AMessageThatNeverClosesIsCappedAndSaved) {
    std::string noise;
    for (size_t i = 0; noise.size() < TRxReceiver::MaxMessageLength; ++i)
        noise += char('A' + i % 26);
    const std::string trailer = TRxReceiver::MessageTooLongText;
    EXPECT_EQ(trailer, "\r\n*** Stopped: message too long ***\r\n");

    // The identifier filter drops it.
    Rx->UseRttyFilter = 1;
    Feed("ZCZC AB12\r\n" + noise);
    EXPECT_EQ(Rx->MessageOpen, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(View.Panels[9], "Message ignored for ID filter (AB12)");
    EXPECT_EQ(View.ButtonCaption, "Start");

    // Without the filter it is stored, ending with its own line.
    Rx->UseRttyFilter = 0;
    Feed("ZCZC AB12\r\n" + noise);
    ASSERT_EQ(Rx->MessageOpen, 0);
    ASSERT_EQ(Messages(), std::vector<std::string>{"261209-112030-AB12.TXT"});
    const std::string saved = Message("261209-112030-AB12.TXT");
    EXPECT_EQ(saved.size(), TRxReceiver::MaxMessageLength + trailer.size());
    EXPECT_EQ(saved.substr(0, 12), "ZCZC AB12\r\nA");
    EXPECT_EQ(saved.substr(saved.size() - trailer.size()), trailer);
    EXPECT_EQ(View.Panels[9], "Message saved");
    EXPECT_EQ(Rx->ManualMessage, 0);

    // Started by hand, it passes no filter.
    Rx->UseRttyFilter = 1;
    SetClock(Time(2026, 12, 9, 10, 21, 0));
    Rx->FrameMessage(0, 1);
    Feed(noise);
    EXPECT_EQ(Rx->MessageOpen, 0);
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Rx->ManualMessage, 0);

    // Reception goes on: the next message is framed as usual.
    Rx->UseRttyFilter = 0;
    Feed("ZCZC CD34\r\nTEXT\r\nNNNN");
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(Framing, LineBufferKeepsThirtyCharacters) {
    Feed(std::string(40, 'Q'));
    EXPECT_EQ(Rx->LineBufferLength, 30);
    EXPECT_EQ(std::string(Rx->LineBuffer), std::string(30, 'Q'));
    Feed("\r");
    EXPECT_EQ(Rx->LineBufferLength, 0);
}

} // namespace
} // namespace framing_test
