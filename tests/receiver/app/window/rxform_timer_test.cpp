// The timer's work, the hot keys and the menus' letters.
#include "rxform_fixture.h"

#include "platform/gui/winmenu.h"
#include "platform/gui/winmsgs.h"
#include "receiver/app/setup_form.h"

#include <vector>

namespace rxform_timer_test {

using namespace rxwin;

namespace {

// A key typed with Ctrl (and Alt when Modifiers has it) held, as the keyboard gives it: the
// modifier keys go down first and come up last.
void CtrlKey(HWND W, int Key, uint32_t Modifiers, const std::u16string& Text) {
    const bool alt = (Modifiers & GuiTest::AltModifier) != 0;
    uint32_t held = GuiTest::ControlModifier;
    GuiTest::QtKeyPress(W, GuiTest::QtKeys::Control, held);
    if (alt) GuiTest::QtKeyPress(W, GuiTest::QtKeys::Alt, held |= GuiTest::AltModifier);
    GuiTest::QtKeyPress(W, Key, held, Text);
    GuiTest::QtKeyRelease(W, Key, held);
    if (alt) GuiTest::QtKeyRelease(W, GuiTest::QtKeys::Alt, GuiTest::ControlModifier);
    GuiTest::QtKeyRelease(W, GuiTest::QtKeys::Control, 0);
}

void Queue(TRxChain& C, int Count) {
    std::vector<uint8_t> buffer(TBufBufFifo::BufferSize);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(C.SoundFifo.Put(buffer.data()), 0);
}

TEST_F(RxFormTest, TheTimerShowsTheQueueWhenItChanges) {
    Create();
    TRxChain& c = Form->GetChain();
    // No device is open, so the timer's drain leaves the queue as it is.
    Queue(c, 12);
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(Panel(TRxForm::QueuePanel), "UpB: 12");
    // Written again only when the count changes.
    Form->StatusBar1->GetPanels()->GetItem(TRxForm::QueuePanel)->SetText("x");
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(Panel(TRxForm::QueuePanel), "x");
    Queue(c, 1);
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(Panel(TRxForm::QueuePanel), "UpB: 13");
}

TEST_F(RxFormTest, TheTimerCountsTheDisplayPauseDownAndFollowsTheOscillogram) {
    Create();
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    r.DisplayPause = 2;
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(r.DisplayPause, 1);
    Form->Timer1Timer(Form->Timer1);
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(r.DisplayPause, 0);
    // Behind by 7 buffers in live input: the oscillogram waits.
    Queue(c, 7);
    c.OscChanged = 1;
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(c.OscChanged, 1);
    // While a file is decoded it is drawn whatever the queue holds; with FastD it is not drawn but
    // the change is taken.
    c.FileDecoding = 1;
    c.FastDecoding = 1;
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(c.OscChanged, 0);
    c.FileDecoding = 0;
    c.FastDecoding = 0;
}

// Alt+Q and Alt+V (which the menu items name) each open a capture when none is open and close it
// when one is; the dialog makes a name typed without extension a WAV file.
TEST_F(RxFormTest, AltQAndAltVOpenAndCloseTheWaveCapture) {
    Start();
    TRxChain& c = Form->GetChain();
    const struct { int Open, Close; } keys[] = {{'Q', 'V'}, {'V', 'Q'}, {'V', 'V'}};
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(1, char(k.Open)) + std::string(1, char(k.Close)));
        Boxes.clear();
        DialogTitles.clear();
        DialogExtensions.clear();
        std::filesystem::remove(Root / "capture.wav");
        DialogFile = (Root / "capture.wav").string();
        AltKey(k.Open);
        EXPECT_EQ(c.CaptureOn, 1);
        EXPECT_EQ(Panel(TRxForm::CapturePanel), "W.Capt");
        EXPECT_FALSE(Form->OpenWaveCaptureFile1->GetEnabled());
        EXPECT_TRUE(Form->CloseWaveCaptureFile1->GetEnabled());
        ASSERT_EQ(DialogTitles.size(), 1u);
        EXPECT_EQ(DialogTitles[0], "Open wave capture file");
        EXPECT_EQ(DialogExtensions[0], "wav");
        EXPECT_TRUE(std::filesystem::exists(Root / "capture.wav"));
        AltKey(k.Close);
        EXPECT_EQ(c.CaptureOn, 0);
        EXPECT_TRUE(HasBox("File Closed: Wave capture file was closed"));
        EXPECT_EQ(Panel(TRxForm::CapturePanel), "");
        EXPECT_TRUE(Form->OpenWaveCaptureFile1->GetEnabled());
        // A header was written: the file is a WAV file of the nominal rate.
        EXPECT_EQ(ReadFile(Root / "capture.wav").substr(0, 4), "RIFF");
    }
    // Save Buffer, which shares the dialog, saves text files again.
    DialogExtensions.clear();
    DialogFile = (Root / "buffer.txt").string();
    AltKey('S');
    ASSERT_EQ(DialogExtensions.size(), 1u);
    EXPECT_EQ(DialogExtensions[0], "txt");
    EXPECT_TRUE(GuiTest::KeysDown().empty());
}

TEST_F(RxFormTest, TheNumberPadForcesFiguresOrLetters) {
    Start();
    TRxReceiver& r = Form->GetReceiver();
    const HWND w = Form->GetHandle();
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Asterisk, GuiTest::KeypadModifier, u"*");
    GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Asterisk, GuiTest::KeypadModifier);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(r.Baudot.BaudotShift, Baudot::ShiftFigures);
    EXPECT_EQ(r.Baudot.BaudotRegister, Baudot::RegisterFirst);
    // The next letter code prints as a figure: Baudot 1 is "E" in letters, "3" in figures.
    r.PutBaudot(1);
    EXPECT_EQ(Form->RxMemo->GetTextContent().back(), '3');
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Minus, GuiTest::KeypadModifier, u"-");
    GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Minus, GuiTest::KeypadModifier);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(r.Baudot.BaudotShift, Baudot::ShiftLetters);
    // The same keys of the main keyboard are not hot keys.
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Asterisk, GuiTest::ShiftModifier, u"*");
    GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Asterisk, GuiTest::ShiftModifier);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(r.Baudot.BaudotShift, Baudot::ShiftLetters);
}

TEST_F(RxFormTest, TheAfcHotKeyTogglesTheButtonOnce) {
    Start();
    TRxReceiver& r = Form->GetReceiver();
    TRxChain& c = Form->GetChain();
    const HWND w = Form->GetHandle();
    c.SetToneState(4900, 6237);
    GuiTest::QtKeyPress(w, 'F', GuiTest::AltModifier, u"f");
    GuiTest::QtKeyRelease(w, 'F', GuiTest::AltModifier);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Form->AfcButton->GetDown());
    EXPECT_EQ(r.AfcOn, 0);
    EXPECT_EQ(c.AfcRefLow, 306);
    EXPECT_EQ(c.AfcRefHigh, 390);
    CtrlKey(w, 'F', GuiTest::AltModifier, u"");
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Form->AfcButton->GetDown());
    EXPECT_EQ(r.AfcOn, 1);
}

TEST_F(RxFormTest, TheLogarithmicScalesToggle) {
    Start();
    TRxReceiver& r = Form->GetReceiver();
    const HWND w = Form->GetHandle();
    GuiTest::QtKeyPress(w, 'Z', GuiTest::AltModifier, u"z");
    GuiTest::QtKeyRelease(w, 'Z', GuiTest::AltModifier);
    CtrlKey(w, 'Z', 0, u"\x1a");
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(r.LogarithmicSpectrum, 0);
    EXPECT_EQ(r.LogarithmicOscillogram, 0);
}

} // namespace

// Ctrl+Alt+G opens the file dialog while both keys are held; they come up while the dialog has the
// keyboard, so the window never sees them released. When the dialog closes the window takes the keys'
// state from the window system: afterwards a plain F, S or Enter is a plain key, not Alt+F (which
// would switch the A&FC off), Alt+S (Save Buffer) or Alt+Enter.
TEST_F(RxFormTest, KeysReleasedWhileTheFileDialogShowsAreNotHeldAfterIt) {
    Start();
    const HWND w = Form->GetHandle();
    const uint32_t held = GuiTest::ControlModifier | GuiTest::AltModifier;
    // Each file dialog is counted and cancelled; G, Alt and Ctrl come up while it has the keyboard, so
    // the window system has no key held when it closes.
    int dialogs = 0;
    Dialogs::DialogHook = [&dialogs](TCommonDialog*) {
        ++dialogs;
        GuiTest::SystemModifiersAtNextSync(0);
        return false;
    };
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Control, GuiTest::ControlModifier);
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Alt, held);
    GuiTest::QtKeyPress(w, 'G', held);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(dialogs, 1) << "Ctrl+Alt+G opened the file dialog";
    // The dialog had the keyboard when G, Alt and Ctrl came up: the window got no key-up.
    EXPECT_TRUE(GuiTest::KeysDown().empty());
    ASSERT_TRUE(Form->AfcButton->GetDown());
    for (const auto& [key, text] : {std::pair<int, std::u16string>{'F', u"f"}, {'S', u"s"}}) {
        GuiTest::QtKeyPress(w, key, 0, text);
        GuiTest::QtKeyRelease(w, key, 0);
        GuiTest::PumpUntilIdle();
    }
    EXPECT_TRUE(Form->AfcButton->GetDown()) << "a plain F leaves the A&FC on";
    EXPECT_EQ(dialogs, 1) << "a plain S opens no Save Buffer dialog";
    // Alt pressed and released again is Alt as before.
    GuiTest::QtKeyPress(w, GuiTest::QtKeys::Alt, GuiTest::AltModifier);
    GuiTest::QtKeyPress(w, 'F', GuiTest::AltModifier, u"f");
    GuiTest::QtKeyRelease(w, 'F', GuiTest::AltModifier);
    GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Alt, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Form->AfcButton->GetDown());
    EXPECT_TRUE(GuiTest::KeysDown().empty());
    Dialogs::DialogHook = nullptr;
}

// The menus without a hot key of their own open with Alt and their underlined letter: Mode (M), Speed
// (P), Shift (I), Setup (T) and Help (H). The hot keys Alt+F, Alt+S, Alt+Q, Alt+V and Alt+Z keep doing
// what they do and open no menu.
TEST_F(RxFormTest, AltAndALetterOpenTheMenusThatHaveNoHotKey) {
    Start();
    auto* setup = new TSetupForm(Form);
    setup->Attach(Form);
    EXPECT_TRUE(Form->Setup11->GetVisible());
    std::vector<std::string> opened;
    Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
        char text[64] = {};
        Windows::GetMenuString(Menu, 0, text, sizeof text, MF_BYPOSITION);
        opened.push_back(text);
        Windows::EndMenu();
    });
    const struct {
        int Key;
        const char* FirstItem;
    } menus[] = {{'M', "&RTTY"}, {'P', "&45   Baud"}, {'I', "  &85 Hz"}, {'H', "&Contents"}};
    // As a keyboard sends it: Alt goes down, the letter with Alt held, then both come up.
    const HWND w = Form->GetHandle();
    const auto altLetter = [w](int Key) {
        GuiTest::QtKeyPress(w, GuiTest::QtKeys::Alt, GuiTest::AltModifier);
        GuiTest::QtKeyPress(w, Key, GuiTest::AltModifier, std::u16string(1, char16_t(Key - 'A' + 'a')));
        GuiTest::QtKeyRelease(w, Key, GuiTest::AltModifier);
        GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Alt, 0);
        GuiTest::PumpUntilIdle();
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(std::string(1, char(m.Key)));
        opened.clear();
        altLetter(m.Key);
        EXPECT_EQ(opened, std::vector<std::string>{m.FirstItem});
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
    // Setup is an item of the bar itself: its letter chooses it.
    opened.clear();
    altLetter('T');
    EXPECT_TRUE(setup->GetVisible());
    setup->SetupCancelClick(setup);
    GuiTest::PumpUntilIdle();
    // The hot keys: no menu opens.
    opened.clear();
    altLetter('F');
    altLetter('Z');
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Form->AfcButton->GetDown());
    Winmenu::SetPopupShownHook(nullptr);
    // The bar's captions carry the letters, so that they show underlined.
    std::vector<std::string> captions;
    for (int i = 0; i < Form->MainMenu1->GetItems()->GetCount(); ++i)
        captions.push_back(Form->MainMenu1->GetItems()->GetItem(i)->GetCaption());
    EXPECT_EQ(captions, (std::vector<std::string>{"File", "&Mode", "S&peed", "Sh&ift", "Se&tup", "&Help"}));
}

// The File menu shows Decode From File's hot key in its column of keys, as the menu holds an item's
// shortcut; the key stays the window's own (the menu takes no shortcut for it, so pressing it opens no
// menu and runs the item once, as the key tests above find).
TEST_F(RxFormTest, DecodeFromFileShowsItsHotKey) {
    Start();
    char text[128] = {};
    const int index = Form->File1->IndexOf(Form->DecodeFromFile1);
    ASSERT_GE(index, 0);
    Windows::GetMenuString(Form->File1->GetHandle(), UINT(index), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), "Decode From File\tCtrl+Alt+G");
    EXPECT_EQ(Form->DecodeFromFile1->GetShortCut(), scNone);
}

// The Mode, Speed, Shift and Help menus' items have underlined letters or figures of their own: with the
// menu opened by Alt and its letter, the item's letter chooses it (each once in its menu). Before, the
// Speed and Shift items had none.
TEST_F(RxFormTest, TheLetterOfAMenuItemChoosesIt) {
    Start();
    // The shifts the fax mode shows are in the menu too.
    Form->N300HzShift1->SetVisible(true);
    Form->N800HzShift1->SetVisible(true);
    const HWND w = Form->GetHandle();
    const auto press = [w](int Key, uint32_t Modifiers) {
        const char16_t text = Key >= 'A' && Key <= 'Z' ? char16_t(Key - 'A' + 'a') : char16_t(Key);
        GuiTest::QtKeyPress(w, Key, Modifiers, std::u16string(1, text));
        GuiTest::QtKeyRelease(w, Key, Modifiers);
    };
    const struct {
        int MenuKey, ItemKey;
        TMenuItem* TRxForm::*Item;
    } cases[] = {
        {'M', 'R', &TRxForm::RTTY1},      {'M', 'N', &TRxForm::AMTORFEC1},
        {'M', 'P', &TRxForm::PACTOR1},    {'M', 'F', &TRxForm::FAX1},
        {'M', 'S', &TRxForm::NWRSAME1},   {'M', 'H', &TRxForm::GMDSSHF1},
        {'M', 'V', &TRxForm::GMDSSVHF1},  {'H', 'C', &TRxForm::HelpContents1},
        {'H', 'U', &TRxForm::Contactus1}, {'H', 'A', &TRxForm::About1},
        {'P', '4', &TRxForm::N45Baud1},   {'P', '5', &TRxForm::N50Baud1},
        {'P', '7', &TRxForm::N75Baud1},   {'P', '1', &TRxForm::N100Baud1},
        {'I', '8', &TRxForm::N85HzShift1}, {'I', '7', &TRxForm::N170HzShift1},
        {'I', '3', &TRxForm::N300HzShift1}, {'I', '4', &TRxForm::N450HzShift1},
        {'I', '0', &TRxForm::N800HzShift1}, {'I', '5', &TRxForm::N850HzShift1},
        {'I', '1', &TRxForm::N1000HzShift1},
    };
    // The items' own work (a mode switch, a box, the desktop's mail program) is not what is looked at:
    // each item only says that it was chosen.
    std::vector<std::string> chosen;
    for (const auto& k : cases)
        (Form->*k.Item)->SetOnClick([&chosen](TObject* Sender) {
            chosen.push_back(static_cast<TMenuItem*>(Sender)->Name());
        });
    for (const auto& k : cases) {
        TMenuItem* item = Form->*k.Item;
        SCOPED_TRACE(item->GetCaption());
        chosen.clear();
        const int itemKey = k.ItemKey;
        // Two Escapes wait behind the letter: where the letter chooses nothing, they close the menu
        // and leave the bar, so that the test fails instead of waiting in the menu loop.
        Winmenu::SetPopupShownHook([&](HWND, HMENU) {
            press(itemKey, 0);
            for (int i = 0; i < 2; ++i) {
                GuiTest::PostKey(w, WM_KEYDOWN, VK_ESCAPE);
                GuiTest::PostKey(w, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0000001u));
            }
        });
        GuiTest::QtKeyPress(w, GuiTest::QtKeys::Alt, GuiTest::AltModifier);
        press(k.MenuKey, GuiTest::AltModifier);
        GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Alt, 0);
        GuiTest::PumpUntilIdle();
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_EQ(chosen, std::vector<std::string>{item->Name()});
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
}
} // namespace rxform_timer_test
