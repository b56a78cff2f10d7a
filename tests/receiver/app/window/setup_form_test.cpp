// The setup dialog, driven through its controls on a started main window: the sound card list and
// the restarts of the sound input, the rates of the nominal classes, the ID list, fonts and colours
// with their samples, the fax defaults, the options of every page, and the settings file written only
// by Save. The about box and its links.
#include "rxform_fixture.h"

#include "platform/gui/testsupport.h"
#include "platform/shell/shellapi.h"
#include "receiver/app/about_form.h"
#include "receiver/app/setup_form.h"
#include "receiver/decoders/faxdecoder.h"

#include <cmath>

namespace setup_form_test {

using namespace rxwin;
using Sysutils::Format;
namespace fs = std::filesystem;

namespace {

class SetupFormTest : public RxFormTest {
protected:
    void TearDown() override {
        Dialogs::DialogHook = nullptr;
        Shellapi::ShellExecuteHook = nullptr;
        RxFormTest::TearDown();
    }
    // The main window started with a setup dialog attached, and the dialog opened by Setup.
    TSetupForm* Open() {
        if (!Form) Start();
        if (!Setup) {
            Setup = new TSetupForm(Form);
            Setup->Attach(Form);
        }
        Form->Setup11Click(Form->Setup11);
        GuiTest::PumpUntilIdle();
        return Setup;
    }
    // The user picks an entry of a drop-down list.
    void Choose(TComboBox* Box, int Index) {
        Box->SetItemIndex(Index);
        if (Box->GetOnChange()) Box->GetOnChange()(Box);
    }
    void Press(TButton* Button) {
        Button->Click();
        GuiTest::PumpUntilIdle();
    }
    // The font and colour dialogs answer with these (a font dialog with FontName empty is cancelled).
    void AnswerDialogs(const std::string& FontName, int FontSize, TColor FontColour, TColor Colour) {
        Dialogs::DialogHook = [=](TCommonDialog* D) {
            if (auto* f = dynamic_cast<TFontDialog*>(D)) {
                if (FontName.empty()) return false;
                f->GetFont()->SetName(FontName);
                f->GetFont()->SetSize(FontSize);
                f->GetFont()->SetColor(FontColour);
                return true;
            }
            if (auto* c = dynamic_cast<TColorDialog*>(D)) {
                c->SetColor(Colour);
                return true;
            }
            return false;
        };
    }
    // Marker buffers in the input queue while the block step is held off.
    void QueueBuffers(int Count) {
        TRxChain& c = Form->GetChain();
        c.SoundRestarting = 1;
        std::vector<uint8_t> buffer(TBufBufFifo::BufferSize);
        for (int i = 0; i < Count; ++i)
            c.SoundFifo.Put(buffer.data());
    }
    TSetupForm* Setup = nullptr;
};

TEST_F(SetupFormTest, SetupShowsTheDialogOnTopAndOkCancelAndCloseEndTheDisplayPause) {
    Start();
    // The timer counts a pause down every 100 ms: stopped, so that the values read are the ones set.
    Form->Timer1->SetEnabled(false);
    EXPECT_FALSE(Form->Setup11->GetVisible());
    Open();
    EXPECT_TRUE(Form->Setup11->GetVisible());
    EXPECT_TRUE(Setup->GetVisible());
    EXPECT_EQ(Setup->GetFormStyle(), fsStayOnTop);
    EXPECT_EQ(Setup->GetCaption(), "Setup");
    EXPECT_EQ(Form->GetReceiver().DisplayPause, TRxForm::SetupPause);
    const char* pages[] = {"Interface", "Text", "View", "Fonts && colors", "Filters", "FAX", "Other"};
    ASSERT_EQ(Setup->PageControl1->GetPageCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Setup->PageControl1->GetPages(i)->GetCaption(), pages[i]);

    for (TButton* end : {Setup->SetupOK, Setup->SetupCancel, static_cast<TButton*>(nullptr)}) {
        Open();
        Form->GetReceiver().DisplayPause = 77;
        Press(Setup->SetupApply);
        EXPECT_EQ(Form->GetReceiver().DisplayPause, TRxForm::SetupPause);
        if (end)
            Press(end);
        else
            Setup->Close();
        GuiTest::PumpUntilIdle();
        EXPECT_FALSE(Setup->GetVisible());
        EXPECT_EQ(Setup->GetFormStyle(), fsNormal);
        EXPECT_EQ(Form->GetReceiver().DisplayPause, 0);
    }
}

// Enter answers the dialog as OK does and Esc as Cancel does, wherever the focus is in it (a check box,
// a text box); the main window's keys are not taken by them.
TEST_F(SetupFormTest, EnterIsOkAndEscIsCancel) {
    Open();
    TRxReceiver& r = Form->GetReceiver();
    struct TCase {
        const char* What;
        int Key;
        char16_t Char;
        bool InTextBox;
        bool Applied;
    };
    const TCase cases[] = {
        {"Enter on a check box", GuiTest::QtKeys::Return, u'\r', false, true},
        {"Enter in a text box", GuiTest::QtKeys::Return, u'\r', true, true},
        {"Esc on a check box", GuiTest::QtKeys::Escape, 27, false, false},
        {"Esc in a text box", GuiTest::QtKeys::Escape, 27, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Open();
        ASSERT_TRUE(Setup->GetVisible());
        const int32_t before = r.Baudot.UnshiftOnSpace;
        Setup->UosBox->SetChecked(before == 0);
        Setup->PageControl1->SetActivePage(Setup->TextSheet);
        // The user clicked into the dialog: it is the active window, the control has the focus.
        Windows::SetActiveWindow(Setup->GetHandle());
        TWinControl* focus = c.InTextBox ? static_cast<TWinControl*>(Setup->CommentTextEdit)
                                         : static_cast<TWinControl*>(Setup->UosBox);
        focus->SetFocus();
        GuiTest::PumpUntilIdle();
        ASSERT_EQ(Windows::GetFocus(), focus->GetHandle());
        GuiTest::QtKeyPress(Setup->GetHandle(), c.Key, 0, std::u16string(1, c.Char));
        GuiTest::QtKeyRelease(Setup->GetHandle(), c.Key);
        GuiTest::PumpUntilIdle();
        EXPECT_FALSE(Setup->GetVisible());
        EXPECT_EQ(r.Baudot.UnshiftOnSpace, c.Applied ? (before == 0 ? 1 : 0) : before);
    }
}

TEST_F(SetupFormTest, ACardNumberBeyondTheDevicesShowsDefaultAndOkRestartsOnTheDefault) {
    const UINT devices = waveInGetNumDevs();
    ASSERT_GE(devices, 1u);
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nSoundCardNumber=" + std::to_string(devices + 1) + "\n");
    Start();
    ASSERT_FALSE(Form->GetSoundInput().IsOpen());
    Open();
    TComboBox* box = Setup->InCardNumBox;
    ASSERT_EQ(box->GetItems()->GetCount(), int(devices) + 1);
    EXPECT_EQ(box->GetItemIndex(), 0);
    EXPECT_EQ(box->GetItems()->Get(0), "DEFAULT");
    // Each device as its number, two spaces and its name.
    WAVEINCAPSA caps;
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(box->GetItems()->Get(1), AnsiString("0  ") + caps.szPname);
    Press(Setup->SetupOK);
    EXPECT_TRUE(Form->GetSoundInput().IsOpen());
    EXPECT_EQ(Form->GetReceiver().SoundCardNumber, -1);
}

// Another card, channel or rate class restarts the sound input; a new format drops the buffers queued
// in the old one, the same format keeps them for the block step; OK without a change restarts nothing.
TEST_F(SetupFormTest, OkRestartsTheSoundInputOnlyForAnotherCardChannelOrClass) {
    struct TCase {
        const char* What;
        std::function<void(TSetupForm*)> Change;
        bool Restarts;
        bool KeepsQueue;
        int32_t Class, Channel, Card;
    } cases[] = {
        {"nothing", [](TSetupForm*) {}, false, true, 11, 0, -1},
        {"channel", [this](TSetupForm* s) { Choose(s->InputCardChannelBox, 1); }, true, false, 11, 1, -1},
        {"class", [this](TSetupForm* s) { Choose(s->NominalFreqBox, 1); }, true, false, 22, 1, -1},
        {"card", [this](TSetupForm* s) { Choose(s->InCardNumBox, 1); }, true, true, 22, 1, 0},
        {"back to mono", [this](TSetupForm* s) { Choose(s->InputCardChannelBox, 0); }, true, false, 22, 0, 0},
    };
    Start();
    TSoundInput& input = Form->GetSoundInput();
    TRxChain& c = Form->GetChain();
    for (const TCase& k : cases) {
        Open();
        k.Change(Setup);
        const DWORD thread = input.SoundThreadId;
        QueueBuffers(10);
        // No message is handled before the queue is looked at: the block step would drain it.
        Setup->SetupOK->Click();
        EXPECT_EQ(input.SoundThreadId != thread, k.Restarts) << k.What;
        EXPECT_EQ(c.SoundFifo.GetItemCount() >= 10, k.KeepsQueue) << k.What;
        EXPECT_EQ(c.NomSamplingFreqK, k.Class) << k.What;
        EXPECT_EQ(input.GetOpenClass(), k.Class) << k.What;
        EXPECT_EQ(c.SoundCardChannel, k.Channel) << k.What;
        EXPECT_EQ(input.GetOpenChannel(), k.Channel) << k.What;
        EXPECT_EQ(Form->GetReceiver().SoundCardNumber, k.Card) << k.What;
        EXPECT_TRUE(input.IsOpen()) << k.What;
        // The input rate follows the class every time.
        EXPECT_DOUBLE_EQ(c.CardInputRate, c.SamplingFreq / c.InputDecimation()) << k.What;
        c.SoundRestarting = 0;
        c.SoundFifo.Clear();
    }
}

// A rate below 8000 or no number keeps the rate (and the text typed); a comma counts as the point,
// and a new rate retunes the converter and brings the tones back to the mode's centre.
TEST_F(SetupFormTest, TheMeasuredRateIsTakenOnlyWhenItIsANumberOf8000OrMore) {
    struct TCase {
        const char* Text;
        double Rate;
        bool Retunes;
    } cases[] = {
        {"7999", 11025.0, false},   {"abc", 11025.0, false},     {"", 11025.0, false},
        {"11025,3", 11025.3, true}, {"11025.3", 11025.3, false}, {"11024.75 Hz", 11024.75, true},
    };
    Start();
    TRxChain& c = Form->GetChain();
    // The automatic frequency control stays off: only the dialog moves the tones.
    Form->AfcButton->SetDown(false);
    Form->GetReceiver().SetAfcButton(false);
    for (const TCase& k : cases) {
        Open();
        // The automatic frequency control moved the tones away from the references.
        c.LowTone += 160;
        c.HighTone += 160;
        const int32_t moved = (c.LowTone + c.HighTone) / 2;
        Form->ScaleDirty = 0;
        Setup->InSamplingRateEdit->SetText(k.Text);
        Press(Setup->SetupApply);
        EXPECT_NEAR(c.SamplingFreq, k.Rate, 1e-9) << k.Text;
        EXPECT_NEAR(c.SamplingFreq11, k.Rate, 1e-9) << k.Text;
        EXPECT_NEAR(c.CardInputRate, k.Rate, 1e-9) << k.Text;
        EXPECT_NEAR(c.InputResampler.GetInRate(), k.Rate, 1e-9) << k.Text;
        EXPECT_EQ(Form->ScaleDirty, k.Retunes ? 1 : 0) << k.Text;
        EXPECT_EQ((c.LowTone + c.HighTone) / 2 != moved, k.Retunes) << k.Text;
        EXPECT_EQ(Setup->InSamplingRateEdit->GetText(), k.Text);
        Press(Setup->SetupCancel);
    }
    EXPECT_EQ(TSetupForm::RateText(11025.0), "11025");
    EXPECT_EQ(TSetupForm::RateText(8000.25), "08000.25");
    EXPECT_EQ(TSetupForm::RateText(44100.123456789), "44100.123456789");
}

TEST_F(SetupFormTest, EachNominalClassShowsItsOwnRateAndOkAppliesTheOneShown) {
    Start();
    TRxChain& c = Form->GetChain();
    c.SamplingFreq44 = 44100.5;
    Open();
    EXPECT_EQ(Setup->NominalFreqBox->GetItemIndex(), 0);
    EXPECT_EQ(Setup->InSamplingRateEdit->GetText(), "11025");
    Setup->InSamplingRateEdit->SetText("11030,5");
    const std::pair<int, const char*> steps[] = {
        {2, "44100.5"}, {0, "11030.5"}, {3, "48000"}, {1, "22050"}, {2, "44100.5"}};
    for (const auto& [index, shown] : steps) {
        Choose(Setup->NominalFreqBox, index);
        EXPECT_EQ(Setup->InSamplingRateEdit->GetText(), shown) << index;
    }
    Press(Setup->SetupOK);
    EXPECT_EQ(c.NomSamplingFreqK, 44);
    EXPECT_EQ(Form->GetSoundInput().GetOpenClass(), 44);
    EXPECT_DOUBLE_EQ(c.SamplingFreq, 44100.5);
    EXPECT_DOUBLE_EQ(c.CardInputRate, 44100.5 / 4);
    EXPECT_DOUBLE_EQ(c.InputResampler.GetInRate(), 44100.5 / 4);
    // What was typed for another class stayed in the dialog.
    EXPECT_DOUBLE_EQ(c.SamplingFreq11, 11025.0);
    // Loaded again, the dialog shows the class in use.
    Open();
    EXPECT_EQ(Setup->NominalFreqBox->GetItemIndex(), 2);
    EXPECT_EQ(Setup->InSamplingRateEdit->GetText(), "44100.5");
}

// Another rate class brings in another measured rate: like a new rate typed, it retunes the current
// mode and redraws the scale, even when the class's rate is taken as it was kept.
TEST_F(SetupFormTest, ANewRateClassRetunesTheModeLikeANewRate) {
    Start();
    TRxChain& c = Form->GetChain();
    Form->AfcButton->SetDown(false);
    Form->GetReceiver().SetAfcButton(false);
    for (int index : {2, 0}) {
        Open();
        c.LowTone += 160;
        c.HighTone += 160;
        const int32_t moved = (c.LowTone + c.HighTone) / 2;
        Form->ScaleDirty = 0;
        Choose(Setup->NominalFreqBox, index);
        Press(Setup->SetupOK);
        EXPECT_EQ(c.NomSamplingFreqK, index == 2 ? 44 : 11);
        EXPECT_EQ(Form->ScaleDirty, 1) << index;
        EXPECT_NE((c.LowTone + c.HighTone) / 2, moved) << index;
    }
}

TEST_F(SetupFormTest, TypedIdsFillWithQuestionMarksAndTheListHoldsAtMost32) {
    Open();
    Setup->PageControl1->SetActivePage(Setup->FiltersSheet);
    Windows::SetActiveWindow(Setup->GetHandle());
    GuiTest::PumpUntilIdle();
    TMaskEdit* edit = Setup->IdEdit;
    EXPECT_EQ(edit->GetText(), "????");
    edit->SetFocus();
    edit->SelectAll();
    for (char16_t ch : std::u16string(u"ab")) {
        GuiTest::QtKeyPress(Setup->GetHandle(), GuiTest::QtKeys::A + (ch - u'a'), 0, std::u16string(1, ch));
        GuiTest::QtKeyRelease(Setup->GetHandle(), GuiTest::QtKeys::A + (ch - u'a'));
        GuiTest::PumpUntilIdle();
    }
    EXPECT_EQ(edit->GetText(), "ab??");
    Press(Setup->AddIdButton1);
    TStrings* ids = Setup->IdBox->GetItems();
    ASSERT_EQ(ids->GetCount(), 1);
    EXPECT_EQ(ids->Get(0), "AB??");
    for (int i = 1; i < TSetupForm::MaxIdLines; ++i) {
        EXPECT_TRUE(Setup->AddIdButton1->GetEnabled()) << i;
        edit->SetText(Format("%04d", i));
        Press(Setup->AddIdButton1);
    }
    EXPECT_EQ(ids->GetCount(), 32);
    EXPECT_FALSE(Setup->AddIdButton1->GetEnabled());
    Press(Setup->AddIdButton1);
    EXPECT_EQ(ids->GetCount(), 32);
    Setup->IdBox->SetItemIndex(5);
    Press(Setup->DelIdButton1);
    EXPECT_EQ(ids->GetCount(), 31);
    EXPECT_EQ(edit->GetText(), "0005");
    EXPECT_TRUE(Setup->AddIdButton1->GetEnabled());
    Press(Setup->SetupOK);
    TRxReceiver& r = Form->GetReceiver();
    EXPECT_EQ(r.IdFiltersCount, 31);
    EXPECT_STREQ(r.IdFilters[0], "AB??");
    EXPECT_STREQ(r.IdFilters[5], "0006");
    EXPECT_TRUE(r.IdFilterPass("ABCD"));
}

TEST_F(SetupFormTest, DeletingSelectsTheLineAtTheSameIndexOrTheNewLast) {
    struct TCase {
        int Count, Selected, Count2, Selected2;
    } cases[] = {
        {3, 2, 2, 1}, {3, 0, 2, 0}, {3, 1, 2, 1}, {1, 0, 0, -1}, {3, -1, 3, -1}, {0, -1, 0, -1},
    };
    Open();
    TStrings* ids = Setup->IdBox->GetItems();
    for (const TCase& k : cases) {
        ids->Clear();
        for (int i = 0; i < k.Count; ++i)
            ids->Add(Format("ID%02d", i));
        Setup->IdBox->SetItemIndex(k.Selected);
        Press(Setup->DelIdButton1);
        EXPECT_EQ(ids->GetCount(), k.Count2) << k.Count << " " << k.Selected;
        EXPECT_EQ(Setup->IdBox->GetItemIndex(), k.Selected2) << k.Count << " " << k.Selected;
    }
}

TEST_F(SetupFormTest, EmptyIdSlotsShowAsEmptyLinesAndStillCount) {
    WriteFile(Folder / "KELVOR.INI", "[Filters]\nIdFiltersCount=3\nIdFilter00=AB12\nIdFilter01=XY\n");
    Open();
    TStrings* ids = Setup->IdBox->GetItems();
    ASSERT_EQ(ids->GetCount(), 3);
    EXPECT_EQ(ids->Get(0), "AB12");
    EXPECT_EQ(ids->Get(1), "");
    EXPECT_EQ(ids->Get(2), "????");
    Press(Setup->SetupOK);
    TRxReceiver& r = Form->GetReceiver();
    EXPECT_EQ(r.IdFiltersCount, 3);
    EXPECT_STREQ(r.IdFilters[1], "");
    EXPECT_STREQ(r.IdFilters[2], "????");
}

// Font and colour choices stay in the samples until OK; Cancel and a new load drop them.
TEST_F(SetupFormTest, FontsAndColoursReachThePanesAndDisplaysOnlyWithOk) {
    Open();
    TRxReceiver& r = Form->GetReceiver();
    const AnsiString paneFont = Form->RxMemo->GetFont()->GetName();
    AnswerDialogs("Courier New", 14, clRed, clYellow);
    Press(Setup->RxFontButton);
    EXPECT_EQ(Setup->RxSampleMemo->GetFont()->GetName(), "Courier New");
    EXPECT_EQ(Setup->AppearanceChanged, 1);
    Press(Setup->SetupCancel);
    EXPECT_EQ(Form->RxMemo->GetFont()->GetName(), paneFont);

    // Loaded again, the sample shows the pane.
    Open();
    EXPECT_EQ(Setup->RxSampleMemo->GetFont()->GetName(), paneFont);
    EXPECT_EQ(Setup->AppearanceChanged, 0);
    // A cancelled font dialog changes nothing.
    AnswerDialogs("", 0, clRed, clYellow);
    Press(Setup->MessageFontButton);
    EXPECT_EQ(Setup->AppearanceChanged, 0);

    AnswerDialogs("Courier New", 14, clRed, clYellow);
    Press(Setup->RxFontButton);
    Press(Setup->MessageBackButton);
    Press(Setup->ColourButtons[TSetupForm::dcSpectrumBack]);
    Press(Setup->ColourButtons[TSetupForm::dcOscMark]);
    EXPECT_EQ(r.FFTBackground, 16777215);
    Press(Setup->SetupOK);
    TFont* f = Form->RxMemo->GetFont();
    EXPECT_EQ(f->GetName(), "Courier New");
    EXPECT_EQ(f->GetSize(), 14);
    EXPECT_EQ(f->GetColor(), clRed);
    EXPECT_EQ(Form->RxMemo->GetHighlightColor(), clRed);
    EXPECT_EQ(Form->MessageMemo->GetColor(), clYellow);
    EXPECT_EQ(Form->MessageMemo->GetHighlightBackgnd(), clYellow);
    EXPECT_EQ(r.FFTBackground, int32_t(clYellow));
    EXPECT_EQ(r.OscMarkColor, int32_t(clYellow));
    EXPECT_EQ(r.OscColor, 32768);
}

// The sample pictures as drawn from the default colours: background, the slow and fast curves at
// j = 20 of the first bump, the tone lines and the squelch line; the oscillogram's wave and centre.
TEST_F(SetupFormTest, TheSamplePicturesDrawTheCurvesLinesAndMarks) {
    Open();
    AnswerDialogs("Courier New", 10, clBlack, clYellow);
    Press(Setup->ColourButtons[TSetupForm::dcSpectrumBack]);
    TBitmap* spectrum = Setup->SpectrSampleImage->GetPicture()->GetBitmap();
    TBitmap* osc = Setup->OscSampleImage->GetPicture()->GetBitmap();
    ASSERT_EQ(spectrum->GetWidth(), 245);
    ASSERT_EQ(spectrum->GetHeight(), 86);
    ASSERT_EQ(osc->GetHeight(), 64);
    struct TCase {
        TBitmap* Picture;
        int X, Y;
        TColor Colour;
    } cases[] = {
        {spectrum, 5, 5, clYellow},
        {spectrum, 68, 22, TColor(32768)},
        {spectrum, 68, 46, TColor(16711680)},
        {spectrum, 73, 2, clRed},
        {spectrum, 83, 70, clRed},
        {spectrum, 83, 60, clYellow},
        {spectrum, 200, 68, clRed},
        {spectrum, 200, 67, clYellow},
        {osc, 5, 32, clRed},
        {osc, 6, 16, TColor(32768)},
        {osc, 6, 40, clWhite},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(k.Picture->GetCanvas()->GetPixel(k.X, k.Y), k.Colour) << k.X << "," << k.Y;
}

TEST_F(SetupFormTest, SetDefaultThenCancelChangesNothingInTheFaxDecoder) {
    Start();
    TFaxDecoder& fax = Form->GetChain().FaxDecoder;
    fax.SetSensitivities(30, 40, 50);
    fax.SetMaxLines(2000);
    Open();
    EXPECT_EQ(Setup->AutoStartS1ud->GetPosition(), 30);
    EXPECT_EQ(Setup->MaxFaxLenUpDn->GetPosition(), 2000);
    Press(Setup->SetFaxDefButton);
    EXPECT_EQ(Setup->AutoStartS2ud->GetPosition(), 10);
    EXPECT_EQ(Setup->MaxFaxLenUpDn->GetPosition(), 8000);
    Press(Setup->SetupCancel);
    EXPECT_EQ(fax.GetStartSensitivity(), 30);
    EXPECT_EQ(fax.GetRestartSensitivity(), 40);
    EXPECT_EQ(fax.GetStopSensitivity(), 50);
    EXPECT_EQ(fax.GetMaxLines(), 2000);
    Open();
    Press(Setup->SetFaxDefButton);
    Press(Setup->SetupOK);
    EXPECT_EQ(fax.GetStartSensitivity(), 10);
    EXPECT_EQ(fax.GetStopSensitivity(), 10);
    EXPECT_EQ(fax.GetMaxLines(), 8000);
}

// A number typed into the edit beside an up-down counts when it lies in the up-down's range; one
// that does not is left, and the timeout's edit shows the minutes taken. "Set Default" also replaces
// what was typed.
TEST_F(SetupFormTest, NumbersTypedBesideTheUpDownsAreApplied) {
    Start();
    TFaxDecoder& fax = Form->GetChain().FaxDecoder;
    TRxChain& c = Form->GetChain();
    Open();
    Setup->AutoStartS1Edit->SetText("35");
    Setup->AutoStartS2Edit->SetText("101");
    Setup->AutoStopEdit->SetText("0");
    Setup->MaxFaxLenEdit->SetText("12345");
    Setup->SameTimeoutEdit->SetText("9");
    Press(Setup->SetupApply);
    EXPECT_EQ(fax.GetStartSensitivity(), 35);
    EXPECT_EQ(fax.GetRestartSensitivity(), 10);
    EXPECT_EQ(fax.GetStopSensitivity(), 0);
    EXPECT_EQ(fax.GetMaxLines(), 12345);
    EXPECT_EQ(c.SameTimeout, 9);
    Setup->SameTimeoutEdit->SetText("30");
    Press(Setup->SetupApply);
    EXPECT_EQ(c.SameTimeout, 9);
    EXPECT_EQ(Setup->SameTimeoutEdit->GetText(), "9");

    Setup->AutoStopEdit->SetText("10");
    Press(Setup->SetupApply);
    Setup->AutoStopEdit->SetText("60");
    Press(Setup->SetFaxDefButton);
    EXPECT_EQ(Setup->AutoStopEdit->GetText(), "10");
    EXPECT_EQ(Setup->AutoStartS1Edit->GetText(), "10");
    Press(Setup->SetupOK);
    EXPECT_EQ(fax.GetStartSensitivity(), 10);
    EXPECT_EQ(fax.GetStopSensitivity(), 10);
    EXPECT_EQ(fax.GetMaxLines(), 8000);
}

// Every check box of the Text, View, Filters and Other pages reaches its setting with Apply, and a
// new load shows it again.
TEST_F(SetupFormTest, TheOptionsOfEveryPageReachTheReceiver) {
    Open();
    TRxReceiver& r = Form->GetReceiver();
    TRxChain& c = Form->GetChain();
    struct TCase {
        TCheckBox* TSetupForm::*Box;
        std::function<int32_t()> Value;
    } cases[] = {
        {&TSetupForm::UosBox, [&] { return r.Baudot.UnshiftOnSpace; }},
        {&TSetupForm::ExtBaudotBox, [&] { return r.Baudot.ExtendedBaudot; }},
        {&TSetupForm::FastSyncBox, [&] { return c.DoFastSync; }},
        {&TSetupForm::ClearRxDailyBox, [&] { return r.ClearRxDaily; }},
        {&TSetupForm::UseUtcBox, [&] { return r.UseUTC; }},
        {&TSetupForm::PutTimeBox, [&] { return r.TimeStamp; }},
        {&TSetupForm::PutTimeFilesBox, [&] { return r.TimeStampInTxt; }},
        {&TSetupForm::AddCommentBox, [&] { return r.AddComment; }},
        {&TSetupForm::ShowOcsBox, [&] { return r.OscShow; }},
        {&TSetupForm::LogSpecBox, [&] { return r.LogarithmicSpectrum; }},
        {&TSetupForm::LogOscBox, [&] { return r.LogarithmicOscillogram; }},
        {&TSetupForm::IgnoreSynopBox, [&] { return r.IgnoreSYNOP; }},
        {&TSetupForm::UseFilterRttyBox, [&] { return r.UseRttyFilter; }},
        {&TSetupForm::UseFilterNavtexBox, [&] { return r.UseNavtexFilter; }},
        {&TSetupForm::UseDscFilterBox, [&] { return r.UseDscFilter; }},
        {&TSetupForm::IgnoreSameEomBox, [&] { return c.IgnoreSameEom; }},
        {&TSetupForm::Use1050HzBox, [&] { return c.Use1050Hz; }},
    };
    for (int round = 0; round < 2; ++round) {
        std::vector<bool> wanted;
        for (const TCase& k : cases) {
            TCheckBox* box = Setup->*k.Box;
            wanted.push_back(!box->GetChecked());
            box->SetChecked(wanted.back());
        }
        Setup->DscBoxes[2]->SetChecked(round == 0);
        Setup->SwedishCharsetButton->SetChecked(true);
        Setup->CommentTextEdit->SetText("  spaced comment");
        Setup->SameTimeoutUpDown->SetPosition(12 + round);
        Press(Setup->SetupApply);
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(cases[i].Value(), wanted[i] ? 1 : 0) << "round " << round << " box " << i;
        EXPECT_EQ(c.DscFilterFlags[2], round == 0 ? 1 : 0);
        EXPECT_EQ(r.Baudot.CharacterSet, 2);
        EXPECT_EQ(r.CommentText, "  spaced comment");
        EXPECT_EQ(c.SameTimeout, 12 + round);
        EXPECT_EQ(Panel(TRxForm::UosPanel), r.Baudot.UnshiftOnSpace ? "UoS" : " ");
        EXPECT_EQ(Form->PaintBox1->GetHeight() > 1, r.OscShow != 0);
        Open();
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ((Setup->*cases[i].Box)->GetChecked(), bool(wanted[i])) << "reloaded box " << i;
    }
    // Extended Baudot switched off outside the English/Russian set returns to the first register.
    r.Baudot.BaudotRegister = Baudot::RegisterThird;
    Setup->ExtBaudotBox->SetChecked(false);
    Press(Setup->SetupApply);
    EXPECT_EQ(r.Baudot.BaudotRegister, Baudot::RegisterFirst);
}

TEST_F(SetupFormTest, TheSettingsFileIsWrittenOnlyBySave) {
    // The working folder holds a settings file, which only Save writes.
    const fs::path ini = Folder / "KELVOR.INI";
    WriteFile(ini, "[RTTY]\n");
    Open();
    Setup->UseUtcBox->SetChecked(true);
    Setup->InSamplingRateEdit->SetText("11030,25");
    AnswerDialogs("Courier New", 12, clNavy, clYellow);
    Press(Setup->RxFontButton);
    Press(Setup->SetupApply);
    EXPECT_EQ(ReadFile(ini), "[RTTY]\n");
    Press(Setup->SetupOK);
    EXPECT_EQ(ReadFile(ini), "[RTTY]\n");
    Open();
    Press(Setup->SetupSave);
    const std::string text = ReadFile(ini);
    for (const char* line : {"UseUTC=1", "SamplingFreq=11030.25", "SamplingFreq11=11030.25",
                             "Name=\"Courier New\"", "Size=12", "Color=8388608"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("Width=" + std::to_string(Form->GetWidth())), std::string::npos);
    // Saving leaves the dialog open.
    EXPECT_TRUE(Setup->GetVisible());
}

TEST_F(SetupFormTest, TheAboutBoxOpensItsLinksThroughTheDesktopAndClosesWithOk) {
    Start();
    auto* about = new TAbout(Form);
    Form->About = about;
    EXPECT_EQ(about->GetCaption(), "About Kelvor");
    EXPECT_EQ(about->GetClientWidth(), 386);
    EXPECT_EQ(about->GetClientHeight(), 216);
    EXPECT_EQ(about->txt1->GetCaption(), "Kelvor  V2.65");
    std::vector<std::string> opened;
    Shellapi::ShellExecuteHook = [&](const Shellapi::TShellExecuteRequest& R) {
        opened.push_back(R.Operation + "|" + R.File + "|" + R.Directory + "|" + (R.Owner ? "owner" : "none"));
        // The desktop cannot open the chat: nothing is reported.
        return R.File == TAbout::ChatLink ? Shellapi::SE_ERR_NOASSOC : Shellapi::SE_ERR_SUCCESS;
    };
    // While the box is shown modally, a user clicks the three links, then OK.
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.SetOnTimer([&](TObject*) {
        timer.SetEnabled(false);
        about->Label2->Click();
        about->Label4->Click();
        about->Label3->Click();
        EXPECT_TRUE(about->GetVisible());
        about->Button1->Click();
    });
    timer.SetEnabled(true);
    Form->About1Click(Form->About1);
    EXPECT_EQ(about->GetModalResult(), mrOk);
    EXPECT_FALSE(about->GetVisible());
    const std::vector<std::string> expected = {
        std::string("open|") + TAbout::MailLink + "|.\\|none",
        std::string("|") + TAbout::SiteLink + "|.\\|none",
        std::string("|") + TAbout::ChatLink + "|.\\|none",
    };
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
} // namespace setup_form_test
