#include "receiver/decoders/samedecoder.h"
#include "rxreceiver_fixtures.h"

namespace charpath_test {

using namespace rxtest;

namespace {

class CharPath : public ReceiverTest {
protected:
    // The first line end opens the day's raw log; the pane is never cleared here.
    void SetUp() override {
        ReceiverTest::SetUp();
        Rx->ClearRxDaily = 0;
    }
    // Opens today's raw log as the first activation does.
    void OpenLog() {
        Rx->MakeFolder("Raw_Logs");
        Rx->CheckRawLogDay();
        ASSERT_EQ(Rx->RawLogOpen, 1);
    }
    std::string Log() {
        std::fflush(Rx->RawLogFile);
        return ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT");
    }
};

TEST_F(CharPath, LineEndsFoldIntoOneCrLf) {
    struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"A\rB", "A\r\nB"},           {"A\r\nB", "A\r\nB"},       {"A\n\rB", "A\r\nB"},
        {"A\r\rB", "A\r\nB"},         {"A\n\nB", "A\r\n\r\nB"},   {"A\r\n\nB", "A\r\n\r\nB"},
        {"A\r\n\r\nB", "A\r\n\r\nB"}, {"\n\n\n", "\r\n\r\n\r\n"}, {"A\r\r\r\nB", "A\r\nB"},
        {"A\n\r\nB", "A\r\n\r\nB"},
    };
    for (const auto& c : cases) {
        // Each case starts after a letter, so earlier line ends do not carry over.
        Feed("x");
        Pane.Text.clear();
        Feed(c.In);
        EXPECT_EQ(Pane.Text, c.Out) << testing::PrintToString(std::string(c.In));
    }
}

TEST_F(CharPath, ZeroDoesNothingAndPutStringFeedsEveryByte) {
    Rx->PutChar(0);
    EXPECT_EQ(Pane.Appends, 0);
    EXPECT_EQ(Rx->AtLineStart, 1);
    Rx->PutString("AB\rC");
    Rx->PutString(nullptr);
    EXPECT_EQ(Pane.Text, "AB\r\nC");
}

TEST_F(CharPath, PaneSeesEveryCallAlsoASwallowedLineEnd) {
    // The pane's view rules run on every character, also when it adds no text.
    Feed("A\r\n");
    EXPECT_EQ(Pane.Appends, 3);
    EXPECT_EQ(Pane.Text, "A\r\n");
}

TEST_F(CharPath, RawLogGetsThePaneTextWithStampsAtLineStarts) {
    Rx->TimeStamp = 1;
    OpenLog();
    Feed("AB\r\nC");
    // The stamp of the second line is written when the LF arrives, before C.
    EXPECT_EQ(Log(), "<11:20:30> AB\r\n<11:20:30> C");
    Rx->UseUTC = 1;
    Feed("\rD");
    EXPECT_EQ(Log(), "<11:20:30> AB\r\n<11:20:30> C\r\n<10:20:30> D");
}

TEST_F(CharPath, RawLogWithoutStampsAndWithoutLog) {
    Feed("lost");
    OpenLog();
    Feed("A\n\nB");
    EXPECT_EQ(Log(), "A\r\n\r\nB");
    EXPECT_EQ(Pane.Text, "lostA\r\n\r\nB");
}

TEST_F(CharPath, LongLinesReachTheDayCheck) {
    // A subclass counts the day checks and the characters before each.
    struct TCounting : TRxReceiver {
        using TRxReceiver::TRxReceiver;
        void CheckRawLogDay() override { At.push_back(Count); }
        void PutChar(uint8_t c) override {
            ++Count;
            TRxReceiver::PutChar(c);
        }
        std::vector<int> At;
        int Count = 0;
    } rx(*Chain);
    for (int i = 0; i < 12000; ++i)
        rx.PutChar('A');
    ASSERT_GE(rx.At.size(), 3u);
    EXPECT_EQ(rx.At[0], 5001);
    EXPECT_EQ(rx.At[1], 5102);
    EXPECT_EQ(rx.At[2], 5203);
    EXPECT_EQ(rx.At.size(), size_t(1 + (12000 - 5001) / 101));
    rx.PutChar('\r');
    EXPECT_EQ(rx.At.back(), 12001);
    EXPECT_EQ(rx.LineLength, 0);
}

TEST_F(CharPath, CharactersReachTheFramerOutsideSameMode) {
    Feed("ZCZC AB12\r\nTEXT\r\nNNNN");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "261209-112030-AB12.TXT");
}

TEST_F(CharPath, SameModeFeedsPaneAndLogButNeverTheFramer) {
    Chain->CurrentMode = rmSame;
    OpenLog();
    const uint32_t untouched = Rx->LastFour;
    Feed("ZCZC AB12\r\nNNNN\r\n");
    EXPECT_EQ(Rx->MessageOpen, 0);
    EXPECT_EQ(Rx->LastFour, untouched);
    EXPECT_EQ(Pane.Text, "ZCZC AB12\r\nNNNN\r\n");
    EXPECT_EQ(Log(), "ZCZC AB12\r\nNNNN\r\n");
    // A pending Start/Stop request goes to the SAME decoder.
    Chain->StartStopRequest = 1;
    Feed("x");
    EXPECT_EQ(Chain->StartStopRequest, 0);
    EXPECT_EQ(Chain->SameDecoder.MessageOpen, 1);
    EXPECT_EQ(Rx->MessageOpen, 0);
}

TEST_F(CharPath, PendingRequestStartsAManualMessageBeforeTheCharacter) {
    Feed("HEAD ");
    Chain->StartStopRequest = 1;
    Feed("BODY\r\n");
    EXPECT_EQ(Chain->StartStopRequest, 0);
    ASSERT_EQ(Rx->MessageOpen, 1);
    // The shown part of the current line opens the message.
    EXPECT_EQ(Rx->MessageText, "*** Started manually ***\r\nHEAD BODY\r\n");
    EXPECT_EQ(View.ButtonCaption, "Stop");
    EXPECT_TRUE(View.ButtonEnabled);
    EXPECT_EQ(View.Panels[8], "Message ...");
}

} // namespace
} // namespace charpath_test
