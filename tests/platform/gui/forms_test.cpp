// Forms, the application object and the screen object.
#include "win_testutil.h"

namespace forms_test {

using namespace WinTest;

namespace {

class FormsTest : public FormTest {};

TEST_F(FormsTest, ShowRaisesOnShowAndActivatesTheForm) {
    int shows = 0, activates = 0;
    Form->SetOnShow([&](TObject*) { ++shows; });
    Form->SetOnActivate([&](TObject*) { ++activates; });
    TProbe* p = AddProbe(0, 0, 20, 20);
    p->SetTabStop(true);
    Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(Form->GetActive());
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    EXPECT_EQ(activates, 1);
    EXPECT_EQ(Form->GetActiveControl(), p) << "the first tab stop takes the focus";
    EXPECT_TRUE(p->Focused());
    EXPECT_TRUE(Windows::IsWindowVisible(Top()));
    EXPECT_EQ(Forms::Screen->GetActiveForm(), Form);
}

// The window system's title of a form is its caption read in the code page of the form's font, as the
// form's own controls read their text: French in the system's code page, Greek and Polish in a font of
// their character sets (set before or after the caption).
TEST_F(FormsTest, TheTitleReadsTheCaptionInTheCodePageOfTheFormsFont) {
    struct Case {
        uint8_t Charset;
        const char* Caption;
        const char16_t* Title;
        bool FontFirst;
    } cases[] = {
        {DEFAULT_CHARSET, "R\xE9sultat", u"R\u00E9sultat", true},
        {GREEK_CHARSET, "\xA2\xEA\xF5\xF1\xEF", u"\u0386\u03BA\u03C5\u03C1\u03BF", true},
        {GREEK_CHARSET, "\xA2\xEA\xF5\xF1\xEF", u"\u0386\u03BA\u03C5\u03C1\u03BF", false},
        {EASTEUROPE_CHARSET,
         "Podgl\xB9"
         "d",
         u"Podgl\u0105d", false},
    };
    Show();
    for (const Case& c : cases) {
        Form->GetFont()->SetCharset(DEFAULT_CHARSET);
        if (c.FontFirst) Form->GetFont()->SetCharset(c.Charset);
        Form->SetCaption(c.Caption);
        if (!c.FontFirst) Form->GetFont()->SetCharset(c.Charset);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(GuiTest::WindowTitle(Top()), c.Title) << c.Caption;
    }
}

// The screen forgets its active control when that control goes, wherever it lies then: destroyed on
// its form, or taken off its form as the form closes (as the file dialogs take their preview panels off
// the dialog window) and destroyed later. A control it kept would be read when any form goes.
TEST_F(FormsTest, TheScreenForgetsAnActiveControlThatIsDestroyed) {
    for (const bool takenOff : {false, true}) {
        SCOPED_TRACE(takenOff ? "taken off its form first" : "destroyed on its form");
        auto panel = std::make_unique<TProbe>(nullptr);
        panel->SetBounds(0, 0, 100, 80);
        panel->SetParent(Form);
        auto* p = new TProbe(nullptr);
        p->SetBounds(5, 5, 20, 20);
        p->SetParent(panel.get());
        p->SetTabStop(true);
        Show();
        p->SetFocus();
        GuiTest::PumpUntilIdle();
        ASSERT_EQ(Forms::Screen->GetActiveControl(), p);
        if (takenOff) {
            Form->SetVisible(false);
            panel->SetParent(nullptr);
        }
        delete p;
        // None, or a control that is still there (the focus may have gone on to the form).
        const TWinControl* active = Forms::Screen->GetActiveControl();
        EXPECT_TRUE(active == nullptr || active == Form || active == panel.get()) << active;
        // Another form going looks at the screen's active control.
        auto other = std::make_unique<TForm>(nullptr);
        other->SetBounds(0, 0, 50, 50);
        GuiTest::ShowAndPaint(other.get());
        other.reset();
    }
}

// A pop-up form that states it never takes the activation (a drop-down list's window).
class TNoActivateForm : public TForm {
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& Params) override {
        TForm::CreateParams(Params);
        Params.Style |= WS_POPUP | WS_BORDER;
        Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
};

TEST_F(FormsTest, AFormThatTakesNoActivationLeavesItWhereItIsWhenShownOrClicked) {
    Show();
    ASSERT_EQ(Windows::GetActiveWindow(), Top());
    auto popup = std::make_unique<TNoActivateForm>(nullptr);
    popup->SetBorderStyle(bsNone);
    popup->SetBounds(60, 60, 80, 60);
    popup->SetVisible(true);
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(Windows::IsWindowVisible(popup->GetHandle()));
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    // Clicked in its client area and on its frame.
    for (TPoint p : {TPoint{20, 20}, TPoint{0, 0}}) {
        GuiTest::QtMouseClick(popup->GetHandle(), p.X, p.Y);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Windows::GetActiveWindow(), Top());
    }
}

TEST_F(FormsTest, CloseAsksAndHidesOrFrees) {
    Show();
    bool allow = false;
    std::vector<std::string> events;
    Form->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        events.push_back("query");
        CanClose = allow;
    });
    Form->SetOnClose([&](TObject*, TCloseAction& Action) {
        events.push_back("close");
        EXPECT_EQ(Action, caHide);
    });
    Form->Close();
    EXPECT_TRUE(Form->GetVisible());
    allow = true;
    Windows::PostMessage(Top(), WM_CLOSE, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Form->GetVisible());
    EXPECT_FALSE(Windows::IsWindowVisible(Top()));
    EXPECT_EQ(events, (std::vector<std::string>{"query", "query", "close"}));

    // caFree releases the form after the message that closed it.
    auto* other = new TForm(nullptr);
    other->SetBounds(0, 0, 100, 100);
    bool destroyed = false;
    other->SetOnClose([](TObject*, TCloseAction& Action) { Action = caFree; });
    other->SetOnDestroy([&](TObject*) { destroyed = true; });
    other->AfterConstruction();
    GuiTest::ShowAndPaint(other);
    int forms = Forms::Screen->GetFormCount();
    Windows::PostMessage(other->GetHandle(), WM_CLOSE, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Forms::Screen->GetFormCount(), forms - 1);
}

TEST_F(FormsTest, ScreenCenterPositionsTheForm) {
    Form->SetPosition(poScreenCenter);
    Show();
    EXPECT_EQ(Form->GetLeft(), (Forms::Screen->GetWidth() - 300) / 2);
    EXPECT_EQ(Form->GetTop(), (Forms::Screen->GetHeight() - 200) / 2);
}

TEST_F(FormsTest, ExceptionsInHandlersReachOnException) {
    TProbe* p = AddProbe(0, 0, 50, 50);
    p->SetOnClick([](TObject*) { throw EConvertError("bad value"); });
    Show();
    std::string seen;
    TObject* sender = nullptr;
    Forms::Application->SetOnException([&](TObject* Sender, Exception* E) {
        seen = E->Message();
        sender = Sender;
    });
    GuiTest::QtMouseClick(Top(), 10, 10, GuiTest::LeftButton, 30000);
    GuiTest::PumpUntilIdle();
    Forms::Application->SetOnException(nullptr);
    EXPECT_EQ(seen, "bad value");
    EXPECT_EQ(sender, p);
    // The display the application falls back on adds the final full stop.
    std::string shown;
    Forms::ExceptionMessageBox = [&](const AnsiString& Text, const AnsiString&) { shown = Text; };
    try {
        throw Exception("No device");
    } catch (...) {
        Forms::Application->HandleException(nullptr);
    }
    Forms::ExceptionMessageBox = nullptr;
    EXPECT_EQ(shown, "No device.");
}

TEST_F(FormsTest, ApplicationWindowHooksSeeMessagesFirst) {
    constexpr UINT WM_HOOKPROBE = WM_USER + 321;
    HWND app = Forms::Application->GetHandle();
    std::vector<std::string> seen;
    const int first = Forms::Application->HookMainWindow([&](TMessage& M) {
        if (M.Msg != WM_HOOKPROBE) return false;
        seen.push_back("first " + std::to_string(M.WParam));
        return M.WParam == 1;
    });
    const int second = Forms::Application->HookMainWindow([&](TMessage& M) {
        if (M.Msg != WM_HOOKPROBE) return false;
        seen.push_back("second " + std::to_string(M.WParam));
        if (M.WParam == 2) M.WParam = 1; // a hook may change what the ones after it see
        return false;
    });
    Windows::SendMessage(app, WM_HOOKPROBE, 2, 0);
    Forms::Application->UnhookMainWindow(second);
    Windows::SendMessage(app, WM_HOOKPROBE, 3, 0);
    Forms::Application->UnhookMainWindow(first);
    Windows::SendMessage(app, WM_HOOKPROBE, 4, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"second 2", "first 1", "first 3"}));
}

TEST_F(FormsTest, ProcessMessagesAndIdle) {
    Show();
    int idles = 0;
    Forms::Application->SetOnIdle([&](TObject*, bool& Done) {
        ++idles;
        Done = true;
    });
    HWND h = Top();
    int got = 0;
    Form->SetWindowProc([&, old = Form->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP + 3) ++got;
        old(M);
    });
    Windows::PostMessage(h, WM_APP + 3, 0, 0);
    Windows::PostMessage(h, WM_APP + 3, 0, 0);
    Forms::Application->ProcessMessages();
    EXPECT_EQ(got, 2);
    Windows::PostMessage(h, WM_APP + 3, 0, 0);
    Forms::Application->HandleMessage(); // takes the message
    Forms::Application->SetOnIdle(nullptr);
    EXPECT_EQ(got, 3);
}

TEST_F(FormsTest, RunEndsWithTerminate) {
    TApplication app(nullptr);
    Show();
    Windows::PostMessage(Top(), WM_APP + 4, 0, 0);
    bool seen = false;
    Form->SetWindowProc([&, old = Form->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP + 4) {
            seen = true;
            app.Terminate();
        }
        old(M);
    });
    app.Run();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(app.GetTerminated());
}

TEST_F(FormsTest, ScreenCursorsAndShape) {
    HCURSOR arrow = Windows::LoadCursor(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(Forms::Screen->GetCursors(crArrow), arrow);
    EXPECT_EQ(Forms::Screen->GetCursors(12345), arrow) << "unknown numbers give the default cursor";
    HCURSOR custom = Windows::LoadCursor(nullptr, IDC_HAND);
    Forms::Screen->SetCursors(1458, custom);
    EXPECT_EQ(Forms::Screen->GetCursors(1458), custom);
    TProbe* p = AddProbe(0, 0, 50, 50);
    p->SetCursor(1458);
    Show();
    GuiTest::QtMouseMove(Top(), 10, 10);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Windows::GetCursor(), custom);
    Forms::Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Windows::GetCursor(), Windows::LoadCursor(nullptr, IDC_WAIT));
    Forms::Screen->SetCursor(crDefault);
    EXPECT_EQ(Windows::GetCursor(), custom);
    Forms::Screen->SetCursors(1458, nullptr);
    EXPECT_GT(Forms::Screen->GetWidth(), 0);
    TRect wa = Forms::Screen->GetWorkAreaRect();
    EXPECT_GT(wa.Width(), 0);
}

} // namespace
} // namespace forms_test
