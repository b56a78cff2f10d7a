// Modal forms and the dialog keys: ShowModal's loop and result, Close and OnCloseQuery while modal, the
// other windows disabled meanwhile, and Default and Cancel buttons answering Enter and Escape.
#include "win_testutil.h"

#include "platform/gui/stdctrls.h"

#include <algorithm>
#include <memory>

namespace forms_modal_test {

using namespace WinTest;

namespace {

// The smallest button of the dialog-key protocol (see forms.h): clicks copy ModalResult to the form;
// CM_DIALOGKEY's Enter clicks the current default, Escape the cancel button; CM_FOCUSCHANGED tells
// which button is the current default.
class TKeyButton : public TCustomControl {
    KELVOR_MESSAGES(TKeyButton, TCustomControl)

public:
    TKeyButton(TComponent* AOwner, TModalResult AResult, bool ADefault, bool ACancel)
        : TCustomControl(AOwner), ModalResult(AResult), Default(ADefault), Cancel(ACancel), Active(ADefault) {
        SetTabStop(true);
        SetBounds(0, 0, 75, 23);
    }
    AnsiString ClassName() const override { return "TKeyButton"; }
    void Click() override {
        ++Clicks;
        if (TCustomForm* f = Forms::GetParentForm(this)) f->SetModalResult(ModalResult);
        TCustomControl::Click();
    }
    TModalResult ModalResult;
    bool Default;
    bool Cancel;
    bool Active;
    int Clicks = 0;

private:
    void CMDialogKey(TWMKey& Message) {
        if ((Message.CharCode() == VK_RETURN && Active) || (Message.CharCode() == VK_ESCAPE && Cancel)) {
            Click();
            Message.Result = 1;
            return;
        }
        InheritedMessage(Message.Message);
    }
    void CMFocusChanged(TMessage& Message) {
        auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
        Active = dynamic_cast<TKeyButton*>(focused) != nullptr ? focused == this : Default;
        InheritedMessage(Message);
    }
    void WMGetDlgCode(TMessage& Message) {
        Message.Result = DLGC_BUTTON | (Active ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
};

const TMessageTable& TKeyButton::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(CM_DIALOGKEY, TKeyButton::CMDialogKey),
                                  KELVOR_ON(CM_FOCUSCHANGED, TKeyButton::CMFocusChanged),
                                  KELVOR_ON(WM_GETDLGCODE, TKeyButton::WMGetDlgCode)});
    return t;
}

class ModalTest : public FormTest {
protected:
    // A second form shown modally; its WM_APP messages run Step, so that a test can act while the modal
    // loop runs.
    std::unique_ptr<TForm> MakeDialog() {
        auto d = std::make_unique<TForm>(nullptr);
        d->SetBounds(60, 50, 200, 120);
        d->SetBorderStyle(bsDialog);
        TForm* raw = d.get();
        d->SetWindowProc([this, raw, old = d->GetWindowProc()](TMessage& M) {
            if (M.Msg == WM_APP && Step) Step(raw, static_cast<int>(M.WParam));
            old(M);
        });
        return d;
    }
    void Post(TForm* F, int Step) {
        Windows::PostMessage(F->GetHandle(), WM_APP, static_cast<WPARAM>(Step), 0);
    }
    std::function<void(TForm*, int)> Step;
};

TEST_F(ModalTest, ShowModalReturnsTheModalResultAndDisablesTheOtherWindows) {
    Show();
    auto d = MakeDialog();
    bool mainDisabled = false, modalState = false, visible = false;
    Step = [&](TForm* F, int) {
        mainDisabled = !Windows::IsWindowEnabled(Top());
        modalState = F->GetFormState().Contains(fsModal);
        visible = Windows::IsWindowVisible(F->GetHandle());
        F->SetModalResult(mrYes);
    };
    Post(d.get(), 1);
    EXPECT_EQ(d->ShowModal(), mrYes);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(modalState);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(d->GetVisible());
    EXPECT_FALSE(Windows::IsWindowVisible(d->GetHandle()));
    EXPECT_FALSE(d->GetFormState().Contains(fsModal));
    EXPECT_TRUE(Windows::IsWindowEnabled(Top()));
    EXPECT_EQ(d->GetModalResult(), mrYes);
}

// A press in a window that the modal form disables reaches none of its controls and leaves the modal
// form active (the press activated the disabled window before, and the modal form lost the keyboard).
TEST_F(ModalTest, APressInADisabledWindowLeavesTheModalFormActive) {
    TProbe* probe = AddProbe(230, 140, 50, 40); // beside the modal form
    Show();
    auto d = MakeDialog();
    HWND activeAfter = nullptr;
    Step = [&](TForm* F, int) {
        Windows::SetActiveWindow(F->GetHandle());
        probe->RecordMessages = true;
        Click(probe, 10, 10);
        Pump();
        probe->RecordMessages = false;
        activeAfter = Windows::GetActiveWindow();
        F->SetModalResult(mrOk);
    };
    Post(d.get(), 1);
    d->ShowModal();
    EXPECT_EQ(activeAfter, d->GetHandle());
    for (UINT m : probe->Messages)
        EXPECT_FALSE(m >= WM_MOUSEFIRST && m <= WM_MOUSELAST)
            << "the disabled window took a mouse message " << m;
    EXPECT_EQ(std::count(probe->Messages.begin(), probe->Messages.end(), UINT(WM_MOUSEACTIVATE)), 0);
}

TEST_F(ModalTest, CloseAnswersCancelAndCloseQueryCanRefuse) {
    auto d = MakeDialog();
    int queries = 0;
    bool allow = false;
    d->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        ++queries;
        CanClose = allow;
    });
    std::vector<TModalResult> seen;
    Step = [&](TForm* F, int N) {
        if (N == 1) {
            F->Close(); // refused by OnCloseQuery: the form stays
            Post(F, 2);
        } else {
            seen.push_back(F->GetModalResult());
            allow = true;
            F->Close();
        }
    };
    Post(d.get(), 1);
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(seen, (std::vector<TModalResult>{mrNone}));

    // OnClose with caNone keeps it open as well.
    int closes = 0;
    d->SetOnClose([&](TObject*, TCloseAction& Action) {
        if (++closes == 1) Action = caNone;
    });
    Step = [&](TForm* F, int N) {
        F->SetModalResult(N == 1 ? mrAbort : mrRetry);
        if (N == 1) Post(F, 2);
    };
    Post(d.get(), 1);
    EXPECT_EQ(d->ShowModal(), mrRetry);
    EXPECT_EQ(closes, 2);
}

TEST_F(ModalTest, AVisibleFormCannotBeMadeModal) {
    Show();
    try {
        Form->ShowModal();
        FAIL();
    } catch (EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot make a visible window modal");
    }
}

// A dialog with an input control, an OK button (Default) and a Cancel button (Cancel).
class DialogKeysTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Input = AddProbe(10, 10, 100, 20);
        Input->SetTabStop(true);
        Ok = new TKeyButton(Form, mrOk, true, false);
        Ok->SetBounds(10, 150, 75, 23);
        Ok->SetParent(Form);
        Cancel = new TKeyButton(Form, mrCancel, false, true);
        Cancel->SetBounds(100, 150, 75, 23);
        Cancel->SetParent(Form);
    }
    void Key(int QtKey) {
        GuiTest::QtKeyPress(Top(), QtKey);
        GuiTest::QtKeyRelease(Top(), QtKey);
        GuiTest::PumpUntilIdle();
    }
    TProbe* Input = nullptr;
    TKeyButton* Ok = nullptr;
    TKeyButton* Cancel = nullptr;
};

TEST_F(DialogKeysTest, EnterClicksTheDefaultAndEscapeTheCancelButton) {
    Show();
    Input->SetFocus();
    GuiTest::PumpUntilIdle();
    Key(GuiTest::QtKeys::Return);
    EXPECT_EQ(Ok->Clicks, 1);
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    Key(GuiTest::QtKeys::Escape);
    EXPECT_EQ(Cancel->Clicks, 1);
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
    Key(GuiTest::QtKeys::Enter); // the keypad's Enter too
    EXPECT_EQ(Ok->Clicks, 2);
}

TEST_F(DialogKeysTest, AFocusedButtonIsTheDefault) {
    Show();
    Cancel->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Ok->Active);
    Key(GuiTest::QtKeys::Return);
    EXPECT_EQ(Cancel->Clicks, 1);
    EXPECT_EQ(Ok->Clicks, 0);
    Input->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Ok->Active) << "without a focused button the Default one answers again";
}

TEST_F(DialogKeysTest, AControlThatWantsTheKeysKeepsThem) {
    Show();
    Input->DlgCode = DLGC_WANTALLKEYS;
    Input->RecordMessages = true;
    Input->SetFocus();
    GuiTest::PumpUntilIdle();
    Key(GuiTest::QtKeys::Return);
    Key(GuiTest::QtKeys::Escape);
    EXPECT_EQ(Ok->Clicks + Cancel->Clicks, 0);
    EXPECT_EQ(Input->Count(WM_KEYDOWN), 2);
}

TEST_F(DialogKeysTest, EscapeEndsAModalDialog) {
    Form->SetBorderStyle(bsDialog);
    Form->HandleNeeded();
    PostKeyStroke(Input->GetHandle(), VK_ESCAPE);
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(Cancel->Clicks, 1);
    PostKeyStroke(Input->GetHandle(), VK_RETURN);
    EXPECT_EQ(Form->ShowModal(), mrOk);
    // The modal loop ends with the press; the release that waits is taken before the form goes.
    GuiTest::PumpUntilIdle();
}

TEST_F(ModalTest, TheFrameworksButtonsAnswerEnterAndEscapeInAModalForm) {
    auto d = MakeDialog();
    auto* input = new TProbe(d.get());
    input->SetBounds(10, 10, 80, 20);
    input->SetParent(d.get());
    input->SetTabStop(true);
    auto* ok = new TButton(d.get());
    ok->SetBounds(10, 60, 75, 23);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetParent(d.get());
    auto* cancel = new TButton(d.get());
    cancel->SetBounds(100, 60, 75, 23);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetParent(d.get());
    d->HandleNeeded();
    PostKeyStroke(input->GetHandle(), VK_RETURN);
    EXPECT_EQ(d->ShowModal(), mrOk);
    PostKeyStroke(input->GetHandle(), VK_ESCAPE);
    EXPECT_EQ(d->ShowModal(), mrCancel);
    GuiTest::PumpUntilIdle();
}

} // namespace
} // namespace forms_modal_test
