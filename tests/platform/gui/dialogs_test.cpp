// Message boxes, message dialogs and the common dialogs: the test hooks, the real boxes answered by
// keys, and the application's exception display.
#include "win_testutil.h"

#include "platform/gui/dialogs.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace dialogs_test {

using namespace WinTest;

namespace {

// Runs Fn once after Ms milliseconds on the window thread (from the message loop, also a modal one).
void After(uint32_t Ms, std::function<void()> Fn) {
    static std::map<UINT_PTR, std::function<void()>> pending;
    UINT_PTR id = Windows::SetTimer(nullptr, 0, Ms, [](HWND, UINT, UINT_PTR Id, DWORD) {
        Windows::KillTimer(nullptr, Id);
        auto it = pending.find(Id);
        if (it == pending.end()) return;
        auto fn = std::move(it->second);
        pending.erase(it);
        fn();
    });
    pending[id] = std::move(Fn);
}

// Records the boxes asked for and answers them with the injected answers (the default button when none
// are left); restores the previous hook afterwards.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> Answers)
        : FAnswers(std::move(Answers)), FSaved(Windows::MessageBoxHook) {
        Windows::MessageBoxHook = [this](const Windows::TMessageBoxRequest& R) {
            Asked.push_back(R);
            if (FAnswers.empty()) return R.DefaultAnswer;
            int a = FAnswers.front();
            FAnswers.erase(FAnswers.begin());
            return a;
        };
    }
    ~BoxAnswers() { Windows::MessageBoxHook = FSaved; }
    std::vector<Windows::TMessageBoxRequest> Asked;

private:
    std::vector<int> FAnswers;
    std::function<int(const Windows::TMessageBoxRequest&)> FSaved;
};

TEST(MessageBox, TheHookRecordsTheBoxAndReturnsTheInjectedAnswer) {
    BoxAnswers answers({IDNO, IDRETRY});
    EXPECT_EQ(Windows::MessageBox(nullptr, "Delete 3 messages?", "Confirm", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(Windows::MessageBox(nullptr, "Device busy!", nullptr, MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(answers.Asked.size(), 2u);
    EXPECT_EQ(answers.Asked[0].Kind, Windows::TMessageBoxRequest::mbkMessageBox);
    EXPECT_EQ(answers.Asked[0].Text, "Delete 3 messages?");
    EXPECT_EQ(answers.Asked[0].Caption, "Confirm");
    EXPECT_EQ(answers.Asked[0].Type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answers.Asked[1].Caption, "Error") << "a box without a caption is an error box";
}

TEST(MessageBox, DefaultAnswersFollowTheStyle) {
    struct Case {
        UINT Type;
        int Default;
    };
    const Case cases[] = {{MB_OK, IDOK},
                          {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                          {MB_YESNOCANCEL, IDYES},
                          {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                          {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                          {MB_YESNO | MB_DEFBUTTON4, IDYES},
                          {MB_RETRYCANCEL, IDRETRY}};
    BoxAnswers answers({});
    for (const Case& c : cases)
        EXPECT_EQ(Windows::MessageBox(nullptr, "x", "y", c.Type), c.Default) << std::hex << c.Type;
}

TEST(MessageBox, MessageDlgAndShowMessageGoThroughTheHook) {
    BoxAnswers answers({mrNo});
    Forms::Application->SetTitle("Kelvor");
    EXPECT_EQ(Dialogs::MessageDlg("Save changes?", mtConfirmation, mbYesNoCancel, 0), mrNo);
    Dialogs::ShowMessage("Done");
    EXPECT_EQ(Forms::Application->MessageBox("Text", "", MB_OK), IDOK);
    ASSERT_EQ(answers.Asked.size(), 3u);
    const auto& dlg = answers.Asked[0];
    EXPECT_EQ(dlg.Kind, Windows::TMessageBoxRequest::mbkMessageDlg);
    EXPECT_EQ(dlg.Caption, "Confirm");
    EXPECT_EQ(dlg.DlgType, mtConfirmation);
    EXPECT_EQ(TMsgDlgButtons::FromBits(dlg.Buttons), mbYesNoCancel);
    EXPECT_EQ(dlg.DefaultAnswer, mrYes);
    EXPECT_EQ(answers.Asked[1].Text, "Done");
    EXPECT_EQ(answers.Asked[1].Caption, "Kelvor");
    EXPECT_EQ(answers.Asked[1].DefaultAnswer, mrOk);
    EXPECT_EQ(answers.Asked[2].Caption, "Kelvor") << "an empty caption is the application's title";
}

TEST(MessageBox, UnhandledExceptionsAreShownInABox) {
    BoxAnswers answers({});
    auto savedDisplay = Forms::ExceptionMessageBox;
    Forms::ExceptionMessageBox = nullptr;
    Forms::Application->SetTitle("Kelvor");
    try {
        throw EConvertError("'x' is not a valid integer value");
    } catch (...) {
        Forms::Application->HandleException(nullptr);
    }
    Forms::ExceptionMessageBox = savedDisplay;
    ASSERT_EQ(answers.Asked.size(), 1u);
    EXPECT_EQ(answers.Asked[0].Text, "'x' is not a valid integer value.");
    EXPECT_EQ(answers.Asked[0].Caption, "Kelvor");
    EXPECT_EQ(answers.Asked[0].Type & MB_ICONMASK, MB_ICONERROR);
}

// The real box, without the hook: a modal form of the layer that keys answer.
class RealBoxTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        FSaved = Windows::MessageBoxHook;
        Windows::MessageBoxHook = nullptr;
    }
    void TearDown() override {
        Windows::MessageBoxHook = FSaved;
        FormTest::TearDown();
    }
    // Presses and releases a key (a key code of the window system) in the box that is showing.
    static void PressInBox(int QtKey, std::string* Caption = nullptr, bool* Disabled = nullptr,
                           HWND Main = nullptr) {
        TCustomForm* box = Forms::Screen->GetActiveForm();
        ASSERT_NE(box, nullptr);
        if (Caption != nullptr) *Caption = box->GetCaption();
        if (Disabled != nullptr) *Disabled = !Windows::IsWindowEnabled(Main);
        GuiTest::QtKeyPress(box->GetHandle(), QtKey);
        GuiTest::QtKeyRelease(box->GetHandle(), QtKey);
    }

private:
    std::function<int(const Windows::TMessageBoxRequest&)> FSaved;
};

TEST_F(RealBoxTest, EnterChoosesTheDefaultButtonAndEscapeTheCancelButton) {
    Show();
    std::string caption;
    bool disabled = false;
    HWND main = Top();
    After(20, [&] { PressInBox(GuiTest::QtKeys::Return, &caption, &disabled, main); });
    EXPECT_EQ(Windows::MessageBox(Top(), "Stop the recording?", "Kelvor", MB_YESNOCANCEL | MB_DEFBUTTON2),
              IDNO);
    EXPECT_EQ(caption, "Kelvor");
    EXPECT_TRUE(disabled) << "the owner window takes no input while the box shows";
    EXPECT_TRUE(Windows::IsWindowEnabled(Top()));

    After(20, [] { PressInBox(GuiTest::QtKeys::Escape); });
    EXPECT_EQ(Windows::MessageBox(Top(), "Stop?", "Kelvor", MB_YESNOCANCEL), IDCANCEL);
    // Escape in an OK box is OK; in a Yes/No box it does nothing.
    After(20, [] { PressInBox(GuiTest::QtKeys::Escape); });
    EXPECT_EQ(Windows::MessageBox(Top(), "Done.", "Kelvor", MB_OK), IDOK);
    After(20, [] {
        PressInBox(GuiTest::QtKeys::Escape);
        After(20, [] { PressInBox(GuiTest::QtKeys::Return); });
    });
    EXPECT_EQ(Windows::MessageBox(Top(), "Overwrite?", "Kelvor", MB_YESNO), IDYES);
}

TEST_F(RealBoxTest, MessageDlgShowsItsButtonsAndLetterKeysChoose) {
    After(20, [] { GuiTest::PostKey(Windows::GetFocus(), WM_CHAR, 'n'); });
    EXPECT_EQ(Dialogs::MessageDlg("Delete the message?", mtWarning, {mbYes, mbNo}, 0), mrNo);
    std::unique_ptr<TForm> dlg(Dialogs::CreateMessageDialog("Text", mtError, mbOKCancel));
    EXPECT_EQ(dlg->GetCaption(), "Error");
    int buttons = 0;
    for (int i = 0; i < dlg->ComponentCount(); ++i)
        if (dynamic_cast<TWinControl*>(dlg->Components(i)) != nullptr) ++buttons;
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(dlg->GetBorderStyle(), bsDialog);
}

// A box is at least as wide as its title bar needs to show its caption whole beside the buttons window
// managers put there (window menu, minimise, maximise, close); a short caption leaves the width to the
// text and the buttons.
TEST_F(RealBoxTest, TheBoxIsWideEnoughForItsCaption) {
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    HDC dc = Windows::CreateCompatibleDC(nullptr);
    HFONT font = Windows::CreateFontIndirect(&ncm.lfCaptionFont);
    HGDIOBJ old = Windows::SelectObject(dc, font);
    auto boxWidth = [this](const char* Caption) {
        int width = 0;
        After(20, [&] {
            width = Forms::Screen->GetActiveForm()->GetWidth();
            PressInBox(GuiTest::QtKeys::Escape);
        });
        Windows::MessageBox(Top(), "Stop?", Caption, MB_OK);
        return width;
    };
    Show();
    const int plain = boxWidth("");
    ASSERT_GT(plain, 0);
    const int room =
        4 * Windows::GetSystemMetrics(SM_CXSIZE) + 2 * Windows::GetSystemMetrics(SM_CXDLGFRAME) + 8;
    for (const char* caption :
         {"K", "Kelvor question", "Kelvor: the fax picture could not be stored in the message folder",
          "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}) {
        SCOPED_TRACE(caption);
        SIZE text{};
        Windows::GetTextExtentPoint32(dc, caption, static_cast<int>(std::strlen(caption)), &text);
        const int width = boxWidth(caption);
        EXPECT_GE(width, text.cx + room) << "the caption is cut";
        if (text.cx + room < plain) {
            EXPECT_EQ(width, plain) << "a short caption widened the box";
        }
    }
    Windows::SelectObject(dc, old);
    Windows::DeleteObject(font);
    Windows::DeleteDC(dc);
}

// Tab moves the focus between the box's buttons and the button with the focus shows it: a dotted
// rectangle inside its edges, which the button that lost the focus no longer shows.
TEST_F(RealBoxTest, TabMovesTheFocusAndTheFocusedButtonShowsIt) {
    // Changes of colour along the rows just inside a button's edges: a dotted line has many.
    auto dots = [](HWND Button) {
        GuiTest::PumpUntilIdle();
        GuiTest::TPixels px = GuiTest::ReadWindow(Button, true);
        int changes = 0;
        for (int y = 3; y <= 4; ++y)
            for (int x = 8; x + 9 < px.Width; ++x)
                changes += px.At(x, y) != px.At(x + 1, y);
        return changes;
    };
    HWND first = nullptr, second = nullptr;
    int firstBefore = 0, firstAfter = 0, secondBefore = 0, secondAfter = 0;
    After(20, [&] {
        first = Windows::GetFocus();
        TCustomForm* box = Forms::Screen->GetActiveForm();
        std::map<HWND, int> before;
        for (int i = 0; i < box->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TWinControl*>(box->Components(i)))
                before[b->GetHandle()] = dots(b->GetHandle());
        PressInBox(GuiTest::QtKeys::Tab);
        GuiTest::PumpUntilIdle();
        second = Windows::GetFocus();
        if (first == nullptr || second == nullptr || first == second) return;
        firstBefore = before[first];
        secondBefore = before[second];
        firstAfter = dots(first);
        secondAfter = dots(second);
        PressInBox(GuiTest::QtKeys::Escape);
    });
    Windows::MessageBox(Top(), "Stop the recording?", "Kelvor", MB_YESNOCANCEL);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second) << "Tab moved the focus";
    EXPECT_GT(firstBefore, 20) << "the default button shows the focus";
    EXPECT_EQ(secondBefore, 0);
    EXPECT_EQ(firstAfter, 0) << "the button that lost the focus still shows it";
    EXPECT_GT(secondAfter, 20) << "the button Tab moved the focus to does not show it";
}

// While a common dialog of the window system shows, the program's own loop goes on as under the
// layer's modal forms: messages posted to its windows are handled and its timers fire (a receiver
// keeps decoding while the user picks a file).
TEST(CommonDialogs, TheProgramsMessagesAndTimersGoOnWhileOneShows) {
    auto saved = Dialogs::DialogHook;
    Dialogs::DialogHook = nullptr;
    static int handled = 0;
    handled = 0;
    HWND counter = Forms::AllocateHWnd([](TMessage& M) {
        if (M.Msg == WM_APP + 7) ++handled;
    });
    static int ticks = 0;
    static bool cancelled = false;
    ticks = 0;
    cancelled = false;
    static HWND target = nullptr;
    target = counter;
    // Every tick posts a message to the counting window; after a few of both the dialog is cancelled.
    const UINT_PTR timer = Windows::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        ++ticks;
        Windows::PostMessage(target, WM_APP + 7, 0, 0);
        if (ticks >= 5 && handled >= 3 && !cancelled) cancelled = Dialogs::CancelRunningDialog();
    });
    // Should the loop not run, a watchdog ends the dialog after a bounded wait.
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> l(lock);
        while (!wake.wait_for(l, std::chrono::seconds(20), [&] { return finished; }))
            Dialogs::CancelRunningDialog();
    });
    TOpenDialog open(nullptr);
    open.SetTitle("Select File");
    EXPECT_FALSE(open.Execute());
    {
        std::lock_guard<std::mutex> l(lock);
        finished = true;
    }
    wake.notify_all();
    watchdog.join();
    Windows::KillTimer(nullptr, timer);
    EXPECT_TRUE(cancelled) << "the dialog held the program's loop";
    EXPECT_GE(ticks, 5);
    EXPECT_GE(handled, 3);
    Forms::DeallocateHWnd(counter);
    Dialogs::DialogHook = saved;
}

TEST(CommonDialogs, TheHookAnswersExecute) {
    auto saved = Dialogs::DialogHook;
    TOpenDialog open(nullptr);
    open.SetFilter("Text files (*.txt)|*.txt|Pictures|*.png;*.bmp");
    open.SetOptions({ofFileMustExist, ofAllowMultiSelect});
    std::vector<std::string> events;
    open.SetOnShow([&](TObject*) { events.push_back("show"); });
    open.SetOnClose([&](TObject*) { events.push_back("close"); });
    TCommonDialog* asked = nullptr;
    Dialogs::DialogHook = [&](TCommonDialog* D) {
        asked = D;
        auto* o = dynamic_cast<TOpenDialog*>(D);
        o->GetFiles()->Clear();
        o->GetFiles()->Add("/tmp/a.png");
        o->GetFiles()->Add("/tmp/b.png");
        o->SetFileName("/tmp/a.png");
        o->SetFilterIndex(2);
        return true;
    };
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(asked, &open);
    EXPECT_EQ(open.GetFileName(), "/tmp/a.png");
    EXPECT_EQ(open.GetFiles()->GetCount(), 2);
    EXPECT_EQ(open.GetFilterIndex(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    auto filters = open.FilterList();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1].first, "Pictures");
    EXPECT_EQ(filters[1].second, "*.png;*.bmp");

    TFontDialog font(nullptr);
    Dialogs::DialogHook = [](TCommonDialog* D) {
        auto* f = dynamic_cast<TFontDialog*>(D);
        f->GetFont()->SetName("Courier New");
        f->GetFont()->SetSize(12);
        return true;
    };
    EXPECT_TRUE(font.Execute());
    EXPECT_EQ(font.GetFont()->GetName(), "Courier New");
    EXPECT_EQ(font.GetFont()->GetSize(), 12);

    TColorDialog colour(nullptr);
    Dialogs::DialogHook = [](TCommonDialog* D) {
        dynamic_cast<TColorDialog*>(D)->SetColor(clTeal);
        return true;
    };
    EXPECT_TRUE(colour.Execute());
    EXPECT_EQ(colour.GetColor(), clTeal);

    Dialogs::DialogHook = saved; // the headless default: cancelled
    TSaveDialog save(nullptr);
    save.SetFileName("keep.txt");
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.GetFileName(), "keep.txt");
}

} // namespace
} // namespace dialogs_test
