#include "rxreceiver_fixtures.h"

namespace rawlog_test {

using namespace rxtest;

namespace {

class RawLog : public ReceiverTest {
protected:
    // Start-up: the folder, then the first day check without clearing the pane.
    void Start(TRxReceiver& rx) {
        rx.MakeFolder("Raw_Logs");
        const int32_t clear = rx.ClearRxDaily;
        rx.ClearRxDaily = 0;
        rx.CheckRawLogDay();
        rx.ClearRxDaily = clear;
    }
    std::string Log(const char* Name) {
        if (Rx->RawLogFile) std::fflush(Rx->RawLogFile);
        return ReadFile(Folder / "Raw_Logs" / Name);
    }
};

TEST_F(RawLog, StartUpOpensTodaysLogWithoutClearingThePane) {
    Pane.Text = "Kelvor\r\n";
    Start(*Rx);
    EXPECT_EQ(Rx->RawLogOpen, 1);
    EXPECT_EQ(Rx->LastLogDay, 9);
    EXPECT_EQ(Rx->TodayLogLabel, "09 Dec 26");
    EXPECT_EQ(Pane.Clears, 0);
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[]");
    EXPECT_TRUE(std::filesystem::exists(Folder / "Raw_Logs" / "26-12-09.TXT"));
    EXPECT_TRUE(View.Boxes.empty());
}

// A line is in the file as soon as it ends, without waiting for the stream's buffer to fill or the
// log to close: a kill or a crash loses at most the line being received. The window's timer hands
// over the rest of a line that has not ended yet.
TEST_F(RawLog, EachLineIsInTheFileWhenItEnds) {
    Start(*Rx);
    const auto onDisk = [&] { return ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"); };
    Feed("FIRST LINE\r\nSECOND");
    EXPECT_EQ(onDisk(), "FIRST LINE\r\n");
    Feed(" LINE\n");
    EXPECT_EQ(onDisk(), "FIRST LINE\r\nSECOND LINE\r\n");
    Feed("THIRD");
    Rx->FlushRawLog();
    EXPECT_EQ(onDisk(), "FIRST LINE\r\nSECOND LINE\r\nTHIRD");
    EXPECT_TRUE(View.Boxes.empty());
}

TEST_F(RawLog, MidnightSwitchesAtTheFirstLineEnd) {
    struct {
        int32_t Utc;
        SYSTEMTIME Before, After;
        const char *OldLog, *NewLog, *NewLabel;
    } cases[] = {
        // Local time (UTC + 1 h): 23:59:50 on the 9th, then 00:00:10 on the 10th.
        {0, Time(2026, 12, 9, 22, 59, 50), Time(2026, 12, 9, 23, 0, 10), "26-12-09.TXT", "26-12-10.TXT",
         "10 Dec 26"},
        // UTC: the local date has changed long before.
        {1, Time(2026, 12, 31, 23, 59, 50), Time(2027, 1, 1, 0, 0, 10), "26-12-31.TXT", "27-01-01.TXT",
         "01 Jan 27"},
    };
    for (const auto& c : cases) {
        Rx->CloseRawLog();
        Rx->LastLogDay = -1;
        Rx->UseUTC = c.Utc;
        SetClock(c.Before);
        Start(*Rx);
        Feed("OLD\r\nLATE");
        SetClock(c.After);
        Feed(" LINE");
        EXPECT_EQ(Pane.Clears, 0);
        Feed("\r\nNEW");
        EXPECT_EQ(Pane.Clears, 1);
        Pane.Clears = 0;
        EXPECT_EQ(Log(c.OldLog), "OLD\r\nLATE LINE\r\n");
        EXPECT_EQ(Log(c.NewLog), "NEW");
        EXPECT_EQ(Rx->TodayLogLabel, c.NewLabel);
        EXPECT_NE(Tree.FindRoot(c.NewLabel), nullptr);
    }
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[] 10 Dec 26[] 31 Dec 26[] 01 Jan 27[]");
}

TEST_F(RawLog, LongLineWithoutLineEndStillSwitches) {
    Rx->ClearRxDaily = 0;
    Start(*Rx);
    Feed("X");
    SetClock(Time(2026, 12, 10, 8, 0, 0));
    Feed(std::string(4999, 'A'));
    EXPECT_EQ(Rx->LastLogDay, 9);
    Feed("B");
    EXPECT_EQ(Rx->LastLogDay, 10);
    EXPECT_EQ(Log("26-12-09.TXT"), "X" + std::string(4999, 'A') + "B");
    Feed("C");
    EXPECT_EQ(Log("26-12-10.TXT"), "C");
}

TEST_F(RawLog, SameDayOfAnotherMonthDoesNotSwitch) {
    Start(*Rx);
    SetClock(Time(2027, 1, 9, 10, 0, 0));
    Feed("A\r\n");
    EXPECT_EQ(Rx->TodayLogLabel, "09 Dec 26");
    EXPECT_EQ(Log("26-12-09.TXT"), "A\r\n");
    EXPECT_FALSE(std::filesystem::exists(Folder / "Raw_Logs" / "27-01-09.TXT"));
}

TEST_F(RawLog, SecondStartOnOneDayAppends) {
    Start(*Rx);
    Feed("FIRST\r\n");
    Rx->CloseRawLog();
    EXPECT_EQ(Rx->RawLogOpen, 0);
    TRxReceiver second(*Chain);
    Start(second);
    second.PutString("SECOND\r\n");
    second.CloseRawLog();
    EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"), "FIRST\r\nSECOND\r\n");
}

// A run that ended in the middle of a line (killed or crashed while a line was arriving) leaves the
// log's last line unfinished: the next run ends it and marks the restart on a line of its own, with the
// time, before its own text. A log whose last line is complete gets no mark.
TEST_F(RawLog, ARestartAfterAnUnfinishedLineStartsANewLineWithAMark) {
    std::filesystem::create_directories(Folder / "Raw_Logs");
    WriteFile(Folder / "Raw_Logs" / "26-12-09.TXT", "FIRST\r\nHALF A LI");
    Start(*Rx);
    Feed("SECOND\r\n");
    Rx->CloseRawLog();
    EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"),
              "FIRST\r\nHALF A LI\r\n<11:20:30> restarted\r\nSECOND\r\n");
    TRxReceiver third(*Chain);
    Start(third);
    third.PutString("THIRD\r\n");
    third.CloseRawLog();
    EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"),
              "FIRST\r\nHALF A LI\r\n<11:20:30> restarted\r\nSECOND\r\nTHIRD\r\n");
}

TEST_F(RawLog, PlainFileNamedRawLogsIsReported) {
    WriteFile(Folder / "Raw_Logs", "not a folder");
    Start(*Rx);
    // Each box names the folder or file and says why under its own words.
    const std::string logs = (Folder / "Raw_Logs").string();
    EXPECT_EQ(View.Boxes, (std::vector<std::string>{
                              "Error: Can not create directory!\n" + logs + ": Not a directory",
                              "File Error: File Open Error!\n" + logs + "/26-12-09.TXT: Not a directory"}));
    EXPECT_EQ(Rx->RawLogOpen, 0);
    // The day is still taken: no second report until the next day.
    Feed("TEXT\r\nMORE\r\n");
    EXPECT_EQ(View.Boxes.size(), 2u);
    EXPECT_EQ(Pane.Text, "TEXT\r\nMORE\r\n");
}

TEST_F(RawLog, WriteFailureIsReportedOnceAndTheNextDayTriesAgain) {
    Start(*Rx);
    {
        TFileSizeLimit limit(1000);
        Feed(std::string(20000, 'A'));
    }
    EXPECT_EQ(View.Boxes,
              std::vector<std::string>{"File Error: File Write Error!\n" +
                                       (Folder / "Raw_Logs" / "26-12-09.TXT").string() + ": File too large"});
    EXPECT_EQ(Rx->RawLogOpen, 0);
    EXPECT_EQ(Pane.Text.size(), 20000u);
    SetClock(Time(2026, 12, 10, 8, 0, 0));
    Feed("\r\nNEXT");
    EXPECT_EQ(Rx->RawLogOpen, 1);
    EXPECT_EQ(Log("26-12-10.TXT"), "NEXT");
}

// A run that ends in order (Exit, the window closed, a termination signal) ends the line it was
// receiving, so the next run puts no restart mark: the mark means a run that was killed or crashed.
// A log that ends with a line end gets none added. With time stamps the stamp of the next line is
// written as the line before ends: a run ending there leaves that line empty, but ended.
TEST_F(RawLog, AnOrderlyEndFinishesTheLastLine) {
    for (int32_t stamps : {0, 1}) {
        SCOPED_TRACE(stamps);
        std::filesystem::remove_all(Folder / "Raw_Logs");
        const std::string s = stamps ? "<11:20:30> " : "";
        TRxReceiver first(*Chain);
        first.TimeStamp = stamps;
        Start(first);
        first.PutString("FIRST\r\nHALF A LI");
        first.EndRawLog();
        EXPECT_EQ(first.RawLogOpen, 0);
        EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"), s + "FIRST\r\n" + s + "HALF A LI\r\n");
        TRxReceiver second(*Chain);
        second.TimeStamp = stamps;
        Start(second);
        second.PutString("SECOND\r\n");
        second.EndRawLog();
        const std::string ended = s + "FIRST\r\n" + s + "HALF A LI\r\n" + s + "SECOND\r\n";
        EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"), ended + (stamps ? s + "\r\n" : ""));
        TRxReceiver third(*Chain);
        Start(third);
        third.EndRawLog();
        EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"), ended + (stamps ? s + "\r\n" : ""));
    }
    EXPECT_TRUE(View.Boxes.empty());
}

TEST_F(RawLog, FailedFinalWriteAtCloseIsReported) {
    Start(*Rx);
    Feed(std::string(500, 'A'));
    {
        TFileSizeLimit limit(100);
        Rx->CloseRawLog();
    }
    EXPECT_EQ(View.Boxes,
              std::vector<std::string>{"File Error: File Write Error!\n" +
                                       (Folder / "Raw_Logs" / "26-12-09.TXT").string() + ": File too large"});
    EXPECT_EQ(Rx->RawLogOpen, 0);
    EXPECT_EQ(Rx->RawLogFile, nullptr);
}

TEST_F(RawLog, StampsFollowUtcWhenAsked) {
    Rx->TimeStamp = 1;
    Rx->UseUTC = 1;
    Start(*Rx);
    Feed("A\nB");
    EXPECT_EQ(Log("26-12-09.TXT"), "<10:20:30> A\r\n<10:20:30> B");
}

} // namespace
} // namespace rawlog_test
