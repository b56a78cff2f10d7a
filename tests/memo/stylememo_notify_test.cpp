// The memo's formatting control and change notification: update brackets, the order of the
// announcements, message observers, immediate and background formatting, repainting of changed lines.
#include "tests/memo/memo_control_fixture.h"

#include "platform/rtl/winbase.h"

#include <algorithm>
#include <functional>

namespace stylememo_notify_test {

using namespace MemoTest;

namespace {

// Pumps the loop until the background formatting has reached the end of the text, calling Each whenever
// the loop is idle. Every slice of the format thread moves the front of the unformatted paragraphs on, so
// the wait is bounded by that front, not by how long a busy machine takes for the whole text: it fails
// only when the front stands still for a minute (no slice came).
bool PumpUntilFormatted(TStyleMemo* Memo, const std::function<void()>& Each = nullptr) {
    for (;;) {
        const int32_t front = Memo->GetParagraphs()->UnformattedFirst;
        const bool moved = GuiTest::PumpUntil(
            [&] {
                if (Each) Each();
                return Memo->getFormatCompleted() >= 100 || Memo->GetParagraphs()->UnformattedFirst != front;
            },
            60000);
        if (!moved) return false;
        if (Memo->getFormatCompleted() >= 100) return true;
    }
}

// Writes what it is told into a log.
class TLogObserver : public IpmsNotify {
public:
    explicit TLogObserver(std::vector<std::string>& ALog) : Log(ALog) {}
    void Notify(TComponent*, TpmEvents Events) override {
        static const char* const Names[] = {"pmeChange",       "pmeSelMove",      "pmeStyleChange",
                                            "pmeContext",      "pmeRightContext", "pmeMessage",
                                            "pmeAfterMessage", "pmeVScroll",      "pmeHScroll",
                                            "pmeFontChanged",  "pmeBeforeChange"};
        for (int e = pmeChange; e <= pmeBeforeChange; ++e)
            if (Events.Contains(static_cast<TpmEvent>(e))) Log.push_back(Names[e]);
    }
    std::vector<std::string>& Log;
};

// Takes WM_USER + 77 before the memo sees it, and notes what it saw.
class TMessageObserver : public IpmsNotify {
public:
    explicit TMessageObserver(TStyleMemo* AMemo) : Memo(AMemo) {}
    void Notify(TComponent*, TpmEvents Events) override {
        const UINT msg = Memo->GetCurrentMessage().Msg;
        if (Events.Contains(pmeMessage)) {
            if (msg == WM_USER + 77) {
                Memo->GetCurrentMessage().Result = 127;
                ++Taken;
            }
            if (msg == CM_TEXTCHANGED) ++TextChanged;
        }
        if (Events.Contains(pmeAfterMessage)) ++After;
    }
    TStyleMemo* Memo;
    int Taken = 0;
    int TextChanged = 0;
    int After = 0;
};

} // namespace

TEST_F(MemoFormTest, AnUpdateBracketDoesTheWorkOnce) {
    Memo->setUpdateMode(umImmediate);
    Show();
    Load(NumberedLines(40));
    GuiTest::PumpUntilIdle();
    int changes = 0;
    Memo->SetOnChange([&](TObject*) { ++changes; });
    Memo->BeginUpdate();
    for (int k = 0; k < 20; ++k) {
        Memo->setSelStart(Memo->getParsOffset(k) + 2);
        Memo->setSelText("edited ");
    }
    // Nothing formatted, repainted or announced inside the bracket.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(Pmsupport::HasState(Memo->GetParagraphs()->getParPointers(3), pmpFormatted));
    TRect r;
    EXPECT_FALSE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
    Memo->EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Pmsupport::HasState(Memo->GetParagraphs()->getParPointers(3), pmpFormatted));
    EXPECT_TRUE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
    Memo->CheckIntegrity();
    // Nested brackets: the work waits for the outermost.
    Memo->BeginUpdate();
    Memo->BeginUpdate();
    Memo->setSelText("x");
    Memo->EndUpdate();
    EXPECT_EQ(changes, 1);
    Memo->EndUpdate();
    EXPECT_EQ(changes, 2);
    Memo->EndUpdate(); // never below zero
    EXPECT_EQ(Memo->GetUpdateCount(), 0);
}

TEST_F(MemoFormTest, ChangesAreAnnouncedInOrder) {
    Show();
    Load("abc");
    std::vector<std::string> log;
    TLogObserver observer(log);
    Memo->GetNotifyList().push_back(&observer);
    Memo->SetOnBeforeChange([&](TObject*, const char*&) { log.push_back("OnBeforeChange"); });
    Memo->SetOnParse([&](TObject*, int32_t From, int32_t To) {
        log.push_back("OnParse " + std::to_string(From) + ".." + std::to_string(To));
    });
    Memo->SetOnChange([&](TObject*) { log.push_back("OnChange"); });
    Memo->SetOnSelMove([&](TObject*) { log.push_back("OnSelMove"); });
    Memo->setSelStart(1);
    log.clear();
    Memo->setSelText("xy");
    const std::vector<std::string> expected{"OnBeforeChange", "pmeBeforeChange", "OnParse 1..3", "pmeChange",
                                            "OnChange",       "OnSelMove",       "pmeSelMove"};
    EXPECT_EQ(log, expected);
    // A scroll is announced too.
    Load(NumberedLines(100));
    log.clear();
    Memo->SetTopLeft(32, 0, 0);
    EXPECT_EQ(log, std::vector<std::string>{"pmeVScroll"});
    Memo->GetNotifyList().clear();
}

TEST_F(MemoFormTest, MessageObserversSeeAndMayTakeMessages) {
    Show();
    TMessageObserver observer(Memo);
    Memo->GetMsgNotifyList().push_back(&observer);
    EXPECT_EQ(Memo->Perform(WM_USER + 77, 0, 0), 0);
    EXPECT_EQ(observer.Taken, 1);
    EXPECT_EQ(observer.After, 0); // taken: the memo did not handle it
    Memo->Perform(WM_USER + 78, 0, 0);
    EXPECT_EQ(observer.After, 1);
    // With message observers a text change also sends CM_TEXTCHANGED.
    Memo->setSelText("t");
    EXPECT_EQ(observer.TextChanged, 1);
    Memo->GetMsgNotifyList().clear();
}

TEST_F(MemoFormTest, AMemoFreedInsideItsOwnMessageIsNotTouchedAfterwards) {
    // An observer frees the memo when it hears of a message: before the memo handles it, after, or
    // while an outer message of the memo is being handled.
    struct TFreer : IpmsNotify {
        TFreer(TStyleMemo* AMemo, UINT AMsg, TpmEvent AWhen, UINT AInner = 0)
            : Memo(AMemo), Msg(AMsg), When(AWhen), Inner(AInner) {}
        TStyleMemo* Memo;
        UINT Msg;
        TpmEvent When;
        UINT Inner;
        void Notify(TComponent*, TpmEvents Events) override {
            TStyleMemo* m = Memo;
            if (m == nullptr || m->GetCurrentMessage().Msg != Msg || !Events.Contains(When)) return;
            if (Inner != 0) {
                m->Perform(Inner, 0, 0);
                return;
            }
            Memo = nullptr;
            delete m;
        }
    };
    for (TpmEvent when : {pmeMessage, pmeAfterMessage}) {
        for (bool nested : {false, true}) {
            SCOPED_TRACE(std::string(when == pmeMessage ? "before" : "after") + (nested ? ", nested" : ""));
            auto* memo = new TStyleMemo(Form);
            memo->SetParent(Form);
            const int32_t live = Stylememo::MemoCount();
            TFreer freer(memo, WM_USER + 90, when);
            TFreer outer(memo, WM_USER + 91, pmeMessage, WM_USER + 90);
            memo->GetMsgNotifyList().push_back(&outer);
            memo->GetMsgNotifyList().push_back(&freer);
            memo->Perform(nested ? WM_USER + 91 : WM_USER + 90, 0, 0);
            EXPECT_EQ(freer.Memo, nullptr);
            EXPECT_EQ(Stylememo::MemoCount(), live - 1);
        }
    }
    // The fixture's memo still answers.
    Memo->setSelText("still here");
    EXPECT_EQ(Memo->GetTextContent(), "still here");
}

TEST_F(MemoFormTest, ImmediateFormattingLeavesNothingPending) {
    Memo->setUpdateMode(umImmediate);
    Show();
    Load(NumberedLines(500, "a line long enough to be wrapped more than once in this small window: "));
    EXPECT_EQ(Memo->GetParagraphs()->UnformattedFirst, Memo->GetParCount());
    EXPECT_EQ(Memo->getFormatCompleted(), 100);
    EXPECT_GE(Memo->getTotalLineCount(), 1000);
    Memo->Reformat();
    EXPECT_EQ(Memo->getFormatCompleted(), 100);
    Memo->CheckIntegrity();
    // Without a window nothing is measured: a paragraph is a line.
    TStyleMemo windowless(nullptr);
    TStringStream s(NumberedLines(10, "a long line that would wrap in a window "));
    windowless.LoadFromStream(&s);
    windowless.FormatNow(0, 9, false, true);
    EXPECT_EQ(windowless.getTotalLineCount(), 10);
}

TEST_F(MemoFormTest, BackgroundFormattingReportsProgressAndReachesTheEnd) {
    Show();
    uint32_t now = 1000;
    Memo->SetTickSource([&]() { return now += 2; });
    Memo->SetProgressInterval(100);
    std::vector<uint32_t> reports;
    Memo->SetOnProgress([&](TObject*) { reports.push_back(now); });
    Load(NumberedLines(20000, "a wrapped line of the background formatting test, number "));
    // Loading returns at once; the slices follow.
    EXPECT_LT(Memo->getFormatCompleted(), 5);
    reports.clear();
    int32_t last = Memo->getFormatCompleted();
    ASSERT_TRUE(PumpUntilFormatted(Memo, [&] {
        const int32_t pct = Memo->getFormatCompleted();
        EXPECT_GE(pct, last);
        last = pct;
    }));
    EXPECT_EQ(Memo->getFormatCompleted(), 100);
    ASSERT_GE(reports.size(), 2u);
    for (size_t k = 1; k + 1 < reports.size(); ++k)
        EXPECT_GE(reports[k] - reports[k - 1], 100u) << k;
    EXPECT_GT(Memo->getTotalLineCount(), 20000);
    Memo->CheckIntegrity();
}

// Keys posted while the background formatting runs are handled between its slices. The slices' time
// budget runs on a tick source that moves a millisecond at each reading, so that a slice ends after the
// same work on any machine (how long slices and keys take is measured in bench/memo).
TEST_F(MemoFormTest, BackgroundFormattingOf100000LinesLeavesTheWindowAnswering) {
    Show();
    uint32_t now = 1000;
    Memo->SetTickSource([&]() { return now += 1; });
    std::vector<std::string> order;
    int keysWhilePending = 0;
    Memo->SetOnKeyDown([&](TObject*, uint16_t&, TShiftState) {
        order.push_back("key");
        if (Memo->getFormatCompleted() < 100) ++keysWhilePending;
    });
    // A key is posted after the first slice; the slices are logged by a message observer.
    struct TSliceLog : IpmsNotify {
        TSliceLog(TStyleMemo* AMemo, std::vector<std::string>& AOrder) : Memo(AMemo), Order(AOrder) {}
        // Leaves the memo's list however the test ends: the memo outlives this frame.
        ~TSliceLog() override {
            auto& list = Memo->GetMsgNotifyList();
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        void Notify(TComponent*, TpmEvents Events) override {
            if (Memo->GetCurrentMessage().Msg != Stylememo::PM_UPDATEBKG || !Events.Contains(pmeAfterMessage))
                return;
            Order.push_back("slice");
            if (++Slices == 1) GuiTest::PostKey(Memo->GetHandle(), WM_KEYDOWN, VK_SHIFT);
        }
        TStyleMemo* Memo;
        std::vector<std::string>& Order;
        int Slices = 0;
    } slices(Memo, order);
    Memo->GetMsgNotifyList().push_back(&slices);
    Load(NumberedLines(100000, "background formatting keeps the window answering input, line "));
    // Loading returns before the text is formatted.
    EXPECT_LT(Memo->getFormatCompleted(), 10);
    ASSERT_TRUE(PumpUntilFormatted(Memo));
    Memo->GetMsgNotifyList().clear();
    GuiTest::PostKey(Memo->GetHandle(), WM_KEYUP, VK_SHIFT);
    GuiTest::PumpUntilIdle();
    ASSERT_GE(slices.Slices, 3);
    // The key came between the first slice and the next, while formatting was still pending.
    const auto key = std::find(order.begin(), order.end(), "key");
    ASSERT_NE(key, order.end());
    EXPECT_EQ(key - order.begin(), 1);
    EXPECT_EQ(keysWhilePending, 1);
    EXPECT_GT(Memo->getTotalLineCount(), 100000);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, InvalidateLinesTakesEitherOrder) {
    Show();
    Load(NumberedLines(30));
    GuiTest::PumpUntilIdle();
    Memo->InvalidateLines(5, 2, false);
    TRect r;
    ASSERT_TRUE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
    EXPECT_EQ(r.Top, 2 * 16);
    EXPECT_EQ(r.Bottom, 6 * 16);
    GuiTest::PumpUntilIdle();
    // Lines outside the window invalidate nothing.
    Memo->InvalidateLines(100, 120, false);
    EXPECT_FALSE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
}

TEST_F(MemoFormTest, ABreakInTheMiddleScrollsTheLinesBelowAndRepaintsTheChangedOnes) {
    Memo->setUpdateMode(umImmediate);
    Show();
    Load(NumberedLines(30));
    GuiTest::PumpUntilIdle();
    Memo->setSelStart(Memo->getParsOffset(5) + 2);
    Memo->setSelText("\r\n");
    TRect r;
    ASSERT_TRUE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
    EXPECT_EQ(r.Top, 5 * 16);
    EXPECT_EQ(r.Bottom, 7 * 16);
    EXPECT_EQ(Memo->getParString(6), "ne 5");
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, IntegrityCheckNamesTheFault) {
    Load("ab\r\ncd");
    EXPECT_NO_THROW(Memo->CheckIntegrity());
    Memo->GetParagraphs()->getParPointers(1)->FirstLine = 5;
    try {
        Memo->CheckIntegrity();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Error 1") + TStyleMemoModel::Version());
    }
    Memo->GetParagraphs()->getParPointers(1)->FirstLine = 1;
}

TEST_F(MemoFormTest, UpperCaseCacheFollowsTheRequests) {
    Load("hello World, again");
    const ParInfo* p = Memo->GetParagraphs()->getParPointers(0);
    EXPECT_EQ(std::string(Memo->GetUpText(p, 0, 6, 5), 5), "WORLD");
    EXPECT_EQ(std::string(Memo->GetUpText(nullptr, 0, 2, 6), 6), "LLO WO");
    EXPECT_EQ(std::string(Memo->GetUpText(nullptr, 0, 8, 10), 10), "RLD, AGAIN");
    // An edit in the paragraph drops the cache.
    Memo->setSelStart(0);
    Memo->setSelText("oh ");
    EXPECT_EQ(std::string(Memo->GetUpText(nullptr, 0, 0, 8), 8), "OH HELLO");
    Memo->SetUpperCaseType(pmuUserDefined);
    Stylememo::UserUpperCaseProc = [](char* T, int32_t N) {
        for (int32_t i = 0; i < N; ++i)
            T[i] = '*';
    };
    EXPECT_EQ(std::string(Memo->GetUpText(nullptr, 0, 0, 2), 2), "**");
    Stylememo::UserUpperCaseProc = nullptr;
}

} // namespace stylememo_notify_test
