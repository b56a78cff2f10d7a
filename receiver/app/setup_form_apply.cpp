// The setup dialog: loading the controls from the receiver, applying them back, and the handlers of
// the buttons, the ID list and the rate classes.
#include "platform/audio/mmsystem.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/setup_form.h"
#include "receiver/decoders/faxdecoder.h"

#include <cmath>
#include <cstring>

using namespace Sysutils;

namespace {

// The nominal rate classes in the order of NominalFreqBox.
constexpr int32_t RateClasses[4] = {11, 22, 44, 48};

// The index of a class in NominalFreqBox: 22, 44 and 48 have their own, anything else is 11025 Hz.
int32_t ClassIndex(int32_t Class) {
    // The search starts at 1 because entry 0 doubles as the fallback: 48 gives 3, while 11 and an
    // unknown 32 both give 0.
    for (int32_t i = 1; i < 4; ++i)
        if (RateClasses[i] == Class) return i;
    return 0;
}

// A list's selected entry, 0 when none is.
int32_t Selected(TComboBox* Box) {
    // The item index is -1 without a selection, so the sound card list falls back to "DEFAULT" and
    // the channel list to its first entry.
    return std::max(Box->GetItemIndex(), 0);
}

} // namespace

// The zeros force five integer digits and the # places show only decimals that are there: 8000
// becomes "08000", 11024.5 becomes "11024.5".
AnsiString TSetupForm::RateText(double Rate) {
    return FormatFloat("00000.##########", Rate);
}

// Without an attached main window the controls stay as they are. Everything edited but not applied
// is overwritten here, the samples and colour copies included, which is why Cancel has nothing to
// undo.
void TSetupForm::LoadControls() {
    if (!FMain) return;
    TRxChain& c = FMain->GetChain();
    TRxReceiver& r = FMain->GetReceiver();

    // Sound cards: "DEFAULT", then "d  name" for each wave-in device ("" when it cannot be asked).
    const UINT n = waveInGetNumDevs();
    TStrings* cards = InCardNumBox->GetItems();
    cards->BeginUpdate();
    cards->Clear();
    // One placeholder for "DEFAULT" and one per device go in first, so that device d sits at entry
    // d + 1 even when a device before it gives no name. ApplyControls counts on this when it turns
    // the entry back into a card number.
    for (UINT i = 0; i <= n; ++i)
        cards->Add(" ");
    cards->Put(0, "DEFAULT");
    for (UINT d = 0; d < n; ++d) {
        WAVEINCAPSA caps;
        if (waveInGetDevCapsA(d, &caps, sizeof caps) == MMSYSERR_NOERROR)
            cards->Put(int(d) + 1, IntToStr(int(d)) + "  " + caps.szPname);
    }
    cards->EndUpdate();
    // The unsigned cast makes a negative number huge, so one test catches both ends: with two
    // devices, card 1 selects entry 2, while card -1 or 5 selects "DEFAULT".
    InCardNumBox->SetItemIndex(uint32_t(r.SoundCardNumber) < n ? r.SoundCardNumber + 1 : 0);
    InputCardChannelBox->SetItemIndex(c.SoundCardChannel);

    // Rates: the kept rate of every class, the measured rate for the class in use.
    ClassRates = {c.SamplingFreq11, c.SamplingFreq22, c.SamplingFreq44, c.SamplingFreq48};
    ShownRateClass = ClassIndex(c.NomSamplingFreqK);
    // Writes back to the receiver: an unknown class becomes 11, the one the list shows. Otherwise
    // ApplyControls would see a difference and restart the sound input although nothing was
    // changed.
    c.NomSamplingFreqK = RateClasses[ShownRateClass];
    ClassRates[size_t(ShownRateClass)] = c.SamplingFreq;
    NominalFreqBox->SetItemIndex(ShownRateClass);
    InSamplingRateEdit->SetText(RateText(c.SamplingFreq));

    // Text.
    TRadioButton* charsets[] = {EngCharsetButton, RussianCharsetButton, SwedishCharsetButton,
                                EngRusCharsetButton};
    const int32_t set = r.Baudot.CharacterSet;
    // The array order is the CharacterSet value that ApplyControls stores for each button; a value
    // outside 0 to 3 selects the English button.
    charsets[set >= 1 && set <= 3 ? set : 0]->SetChecked(true);
    UosBox->SetChecked(r.Baudot.UnshiftOnSpace != 0);
    ExtBaudotBox->SetChecked(r.Baudot.ExtendedBaudot != 0);
    FastSyncBox->SetChecked(c.DoFastSync != 0);
    ClearRxDailyBox->SetChecked(r.ClearRxDaily != 0);
    UseUtcBox->SetChecked(r.UseUTC != 0);
    PutTimeBox->SetChecked(r.TimeStamp != 0);
    PutTimeFilesBox->SetChecked(r.TimeStampInTxt != 0);
    AddCommentBox->SetChecked(r.AddComment != 0);
    CommentTextEdit->SetText(r.CommentText);

    // View.
    ShowOcsBox->SetChecked(r.OscShow != 0);
    LogSpecBox->SetChecked(r.LogarithmicSpectrum != 0);
    LogOscBox->SetChecked(r.LogarithmicOscillogram != 0);

    // Fonts and colours: the samples show the panes as they are.
    AppearanceChanged = 0;
    // Assign copies the pane's font into the sample's own, so that a font tried in the dialog does
    // not reach the pane before ApplyControls.
    for (auto [sample, pane] :
         {std::pair{RxSampleMemo, FMain->RxMemo}, std::pair{MessageSampleMemo, FMain->MessageMemo}}) {
        sample->GetFont()->Assign(pane->GetFont());
        sample->SetColor(pane->GetColor());
    }
    // The order must be that of TDisplayColour, since the buttons and ApplyControls index the
    // copies by it.
    Colours = {r.FFTBackground, r.FastFftColor, r.SlowFftColor, r.FreqsFftColor,
               r.OscBackground, r.OscColor,     r.OscMarkColor};
    DrawSpectrumSample();
    DrawOscSample();

    // Filters.
    IgnoreSynopBox->SetChecked(r.IgnoreSYNOP != 0);
    UseFilterRttyBox->SetChecked(r.UseRttyFilter != 0);
    UseFilterNavtexBox->SetChecked(r.UseNavtexFilter != 0);
    TStrings* ids = IdBox->GetItems();
    ids->BeginUpdate();
    ids->Clear();
    // The limit keeps the loop inside the array whatever count is stored. A line that was applied
    // without having four characters left a zeroed row, so it comes back as an empty line.
    for (int32_t i = 0; i < std::min(r.IdFiltersCount, TRxReceiver::MaxIdFilters); ++i)
        ids->Add(r.IdFilters[i]);
    ids->EndUpdate();
    UpdateAddButton();
    UseDscFilterBox->SetChecked(r.UseDscFilter != 0);
    for (size_t i = 0; i < DscBoxes.size(); ++i)
        DscBoxes[i]->SetChecked(c.DscFilterFlags[i] != 0);

    // Fax.
    AutoStartS1ud->SetPosition(c.FaxDecoder.GetStartSensitivity());
    AutoStartS2ud->SetPosition(c.FaxDecoder.GetRestartSensitivity());
    AutoStopUd->SetPosition(c.FaxDecoder.GetStopSensitivity());
    MaxFaxLenUpDn->SetPosition(c.FaxDecoder.GetMaxLines());

    // Other.
    IgnoreSameEomBox->SetChecked(c.IgnoreSameEom != 0);
    SameTimeoutUpDown->SetPosition(c.SameTimeout);
    Use1050HzBox->SetChecked(c.Use1050Hz != 0);
}

// The order of the first steps matters: restarting the sound input may bring another sampling
// rate, which the rate step then compares with the typed one. The remaining steps copy control by
// control.
void TSetupForm::ApplyControls() {
    if (!FMain) return;
    TRxForm& m = *FMain;
    TRxChain& c = m.GetChain();
    TRxReceiver& r = m.GetReceiver();

    // 1. Sound input: another card, class or channel restarts it. A restart into another class takes
    // that class's measured rate.
    const double previousRate = c.SamplingFreq;
    // Undoes the list's offset: "DEFAULT" (entry 0) gives -1, entry 2 gives card 1.
    const int32_t card = Selected(InCardNumBox) - 1;
    const int32_t rateClass = RateClasses[std::clamp(NominalFreqBox->GetItemIndex(), 0, 3)];
    const int32_t channel = Selected(InputCardChannelBox);
    // Any negative card number counts as "DEFAULT". A stored card that is no longer there does
    // not: with two devices and card 3 stored, the list shows entry 0 but this gives 4, so
    // applying restarts the input on "DEFAULT".
    const int32_t currentEntry = r.SoundCardNumber < 0 ? 0 : r.SoundCardNumber + 1;
    if (channel != c.SoundCardChannel || rateClass != c.NomSamplingFreqK || card + 1 != currentEntry) {
        // Class and channel must be stored before the restart, which is handed only the card.
        c.NomSamplingFreqK = rateClass;
        c.SoundCardChannel = channel;
        m.RestartSoundInput(card);
    }

    // 2. The measured rate: a number below 8000 (or none) keeps the present one. A new rate, typed or
    // brought by the new class, retunes the current mode and redraws the scale.
    double rate = Rxsettings::ParseFloat(InSamplingRateEdit->GetText());
    // The negated comparison also turns down a NaN, which a plain "rate < limit" would let
    // through.
    if (!(rate >= TRxForm::LowestCardRate)) rate = c.SamplingFreq;
    // The tolerance keeps the trip through the text box from counting as a change: the text is
    // rounded to ten decimals, far finer than 0.00001.
    if (std::fabs(rate - c.SamplingFreq) > 0.00001) {
        c.SamplingFreq = rate;
        if (c.NomSamplingFreqK != 22 && c.NomSamplingFreqK != 44 && c.NomSamplingFreqK != 48)
            c.NomSamplingFreqK = 11;
        m.ClassRate() = rate;
        m.UseClassRate();
    }
    // Compares with the rate from before the restart. After a change from 11025 to a class
    // measured at 48000 with "48000" in the box, the test above finds no difference, but the mode
    // still has to be set up for the new rate.
    if (std::fabs(c.SamplingFreq - previousRate) > 0.00001) {
        m.SetMode(c.CurrentMode, 0);
        m.ScaleDirty = 1;
    }

    // 3 to 6. Text.
    r.Baudot.CharacterSet = RussianCharsetButton->GetChecked()   ? 1
                            : SwedishCharsetButton->GetChecked() ? 2
                            : EngRusCharsetButton->GetChecked()  ? 3
                                                                 : 0;
    r.Baudot.UnshiftOnSpace = UosBox->GetChecked() ? 1 : 0;
    m.SetStatus(TRxForm::UosPanel, r.Baudot.UnshiftOnSpace ? "UoS" : " ");
    r.Baudot.ExtendedBaudot = ExtBaudotBox->GetChecked() ? 1 : 0;
    // With neither extended Baudot nor the English-Russian set on, a register selected earlier
    // must not stay in force.
    if (!r.Baudot.ExtendedBaudot && r.Baudot.CharacterSet != Baudot::csEnglishRussian)
        r.Baudot.BaudotRegister = Baudot::RegisterFirst;
    c.DoFastSync = FastSyncBox->GetChecked() ? 1 : 0;
    r.ClearRxDaily = ClearRxDailyBox->GetChecked() ? 1 : 0;
    r.UseUTC = UseUtcBox->GetChecked() ? 1 : 0;
    r.TimeStamp = PutTimeBox->GetChecked() ? 1 : 0;
    r.TimeStampInTxt = PutTimeFilesBox->GetChecked() ? 1 : 0;
    r.AddComment = AddCommentBox->GetChecked() ? 1 : 0;
    r.CommentText = CommentTextEdit->GetText();

    // 7 and 8. View.
    const int32_t show = ShowOcsBox->GetChecked() ? 1 : 0;
    // Showing or hiding sets OscShow.
    if (show != r.OscShow) m.ShowOscillogram(show);
    r.LogarithmicOscillogram = LogOscBox->GetChecked() ? 1 : 0;
    r.LogarithmicSpectrum = LogSpecBox->GetChecked() ? 1 : 0;

    // 9. Fonts and colours, only when one was chosen: the panes show in their own colours.
    if (AppearanceChanged) {
        // Cleared so that a second Apply leaves the panes alone until another font or colour is
        // confirmed.
        AppearanceChanged = 0;
        for (auto [sample, pane] :
             {std::pair{RxSampleMemo, m.RxMemo}, std::pair{MessageSampleMemo, m.MessageMemo}}) {
            pane->GetFont()->Assign(sample->GetFont());
            pane->SetColor(sample->GetColor());
            // Both highlight colours are read from the pane itself, so these two calls must follow
            // the font and colour assignments above.
            pane->setHTColor(pane->GetFont()->GetColor());
            pane->setHBColor(pane->GetColor());
        }
        r.FFTBackground = Colours[dcSpectrumBack];
        r.FastFftColor = Colours[dcFastSpectrum];
        r.SlowFftColor = Colours[dcSlowSpectrum];
        r.FreqsFftColor = Colours[dcMarks];
        r.OscBackground = Colours[dcOscBack];
        r.OscColor = Colours[dcOsc];
        r.OscMarkColor = Colours[dcOscMark];
    }

    // 10 to 12. Filters: every line counts, only lines of four characters are patterns.
    r.IgnoreSYNOP = IgnoreSynopBox->GetChecked() ? 1 : 0;
    r.UseRttyFilter = UseFilterRttyBox->GetChecked() ? 1 : 0;
    r.UseNavtexFilter = UseFilterNavtexBox->GetChecked() ? 1 : 0;
    TStrings* ids = IdBox->GetItems();
    r.IdFiltersCount = std::min(ids->GetCount(), TRxReceiver::MaxIdFilters);
    // Clearing the whole array removes patterns from a longer list applied before and leaves an
    // empty row for each line that is skipped below.
    std::memset(r.IdFilters, 0, sizeof r.IdFilters);
    for (int32_t i = 0; i < r.IdFiltersCount; ++i) {
        const AnsiString line = ids->Get(i);
        // Five bytes are the four characters and the terminating zero. The lines "AB12" and "XYZ"
        // give a count of 2, with "AB12" in row 0 and row 1 empty.
        if (line.size() == 4) std::memcpy(r.IdFilters[i], line.c_str(), 5);
    }
    r.UseDscFilter = UseDscFilterBox->GetChecked() ? 1 : 0;
    for (size_t i = 0; i < DscBoxes.size(); ++i)
        c.DscFilterFlags[i] = DscBoxes[i]->GetChecked() ? 1 : 0;

    // 13. Fax: the up-downs take what was typed beside them.
    c.FaxDecoder.SetSensitivities(AutoStartS1ud->ReadAssociate(), AutoStartS2ud->ReadAssociate(),
                                  AutoStopUd->ReadAssociate());
    c.FaxDecoder.SetMaxLines(MaxFaxLenUpDn->ReadAssociate());

    // 14. SAME.
    c.IgnoreSameEom = IgnoreSameEomBox->GetChecked() ? 1 : 0;
    // The number read is written back, so that the box shows the value in use and not the raw
    // typing.
    SameTimeoutEdit->SetText(IntToStr(SameTimeoutUpDown->ReadAssociate()));
    c.SameTimeout = SameTimeoutUpDown->GetPosition();
    c.Use1050Hz = Use1050HzBox->GetChecked() ? 1 : 0;
}

// ---- Buttons ----

void TSetupForm::Dismiss() {
    // The dialog was shown on top of the other windows; the normal style is restored before it is
    // hidden.
    SetFormStyle(fsNormal);
    Hide();
    if (FMain) FMain->GetReceiver().DisplayPause = 0;
}

void TSetupForm::SetupOKClick(TObject*) {
    ApplyControls();
    Dismiss();
}

void TSetupForm::SetupApplyClick(TObject*) {
    // The dialog stays open after Apply and Save, so the display pause is set anew here, whereas
    // OK ends it through Dismiss.
    if (FMain) FMain->GetReceiver().DisplayPause = TRxForm::SetupPause;
    ApplyControls();
}

void TSetupForm::SetupSaveClick(TObject*) {
    if (!FMain) return;
    FMain->GetReceiver().DisplayPause = TRxForm::SetupPause;
    // Must come before SaveSettings, which gets nothing from the dialog: the controls have to be
    // in the receiver's state by then.
    ApplyControls();
    FMain->SaveSettings();
}

// Drops only what was not yet applied; an earlier Apply stays in effect.
void TSetupForm::SetupCancelClick(TObject*) {
    Dismiss();
}

// Does what Dismiss does except for Hide, which is left to the close that CanClose lets go on.
void TSetupForm::FormCloseQuery(TObject*, bool& CanClose) {
    SetFormStyle(fsNormal);
    if (FMain) FMain->GetReceiver().DisplayPause = 0;
    CanClose = true;
}

// ---- Fonts and colours ----

void TSetupForm::ChooseFont(TStyleMemo* Sample) {
    FontDialog1->SetFont(Sample->GetFont());
    if (!FontDialog1->Execute()) return;
    Sample->GetFont()->Assign(FontDialog1->GetFont());
    // Reached only after a confirmed choice; a cancelled dialog returns earlier and leaves the
    // flag as it was.
    AppearanceChanged = 1;
}

void TSetupForm::ChooseBackground(TStyleMemo* Sample) {
    ColorDialog1->SetColor(Sample->GetColor());
    if (!ColorDialog1->Execute()) return;
    Sample->SetColor(ColorDialog1->GetColor());
    AppearanceChanged = 1;
}

void TSetupForm::RxFontButtonClick(TObject*) {
    ChooseFont(RxSampleMemo);
}

void TSetupForm::MessageFontButtonClick(TObject*) {
    ChooseFont(MessageSampleMemo);
}

void TSetupForm::RxBackButtonClick(TObject*) {
    ChooseBackground(RxSampleMemo);
}

void TSetupForm::MessageBackButtonClick(TObject*) {
    ChooseBackground(MessageSampleMemo);
}

void TSetupForm::DisplayColourClick(TDisplayColour Colour) {
    ColorDialog1->SetColor(TColor(Colours[Colour]));
    if (!ColorDialog1->Execute()) return;
    Colours[Colour] = ColorDialog1->GetColor();
    // Relies on the enum's order: values 0 to 3 (up to dcMarks) belong to the spectrum picture, 4
    // to 6 to the oscillogram. A new colour has to go into the matching part.
    if (Colour <= dcMarks)
        DrawSpectrumSample();
    else
        DrawOscSample();
    AppearanceChanged = 1;
}

// ---- The ID list ----

void TSetupForm::UpdateAddButton() {
    // Has to be called after every change of the list's length, as loading, adding and deleting
    // do. With 31 lines the button is enabled, with 32 it is not.
    AddIdButton1->SetEnabled(IdBox->GetItems()->GetCount() < MaxIdLines);
}

// Turns each space into "?" as it is typed. Setting the text may raise this event again; that pass
// finds no space and returns, so it ends there.
void TSetupForm::IdEditChange(TObject*) {
    AnsiString text = IdEdit->GetText();
    bool changed = false;
    for (char& ch : text)
        if (ch == ' ') {
            ch = '?';
            changed = true;
        }
    if (!changed) return;
    // Caret and selection are saved because replacing the text can move them. One character
    // replaces one, so the old positions still fit.
    const int start = IdEdit->GetSelStart();
    const int length = IdEdit->GetSelLength();
    IdEdit->SetText(text);
    IdEdit->SetSelStart(start);
    IdEdit->SetSelLength(length);
}

void TSetupForm::AddIdButton1Click(TObject*) {
    TStrings* ids = IdBox->GetItems();
    if (ids->GetCount() >= MaxIdLines) return;
    ids->Add(AnsiUpperCase(IdEdit->GetText()));
    UpdateAddButton();
}

void TSetupForm::DelIdButton1Click(TObject*) {
    TStrings* ids = IdBox->GetItems();
    const int index = IdBox->GetItemIndex();
    if (ids->GetCount() == 0 || index < 0) return;
    // The deleted line returns to the edit box, where it can be corrected and added again. It must
    // be read before Delete, after which the index means the following line.
    IdEdit->SetText(ids->Get(index));
    ids->Delete(index);
    // The selection goes to the line that moved up, or to the new last one: deleting index 2 of
    // three lines selects index 1.
    if (ids->GetCount() > 0) IdBox->SetItemIndex(std::min(index, ids->GetCount() - 1));
    UpdateAddButton();
}

// ---- Fax and rates ----

void TSetupForm::SetFaxDefButtonClick(TObject*) {
    // Changes only the controls; the decoder gets these values with the next ApplyControls.
    AutoStartS1ud->SetPosition(10);
    AutoStartS2ud->SetPosition(10);
    AutoStopUd->SetPosition(10);
    MaxFaxLenUpDn->SetPosition(8000);
}

void TSetupForm::NominalFreqBoxChange(TObject*) {
    // The rate typed for the class shown so far stays with that class while the dialog is open.
    ClassRates[size_t(ShownRateClass)] = Rxsettings::ParseFloat(InSamplingRateEdit->GetText());
    // Changes only after the old class's rate was stored under the old index. With "11024.3" typed
    // for class 0, choosing the 48000 entry keeps 11024.3 in ClassRates[0] and shows
    // ClassRates[3]; going back shows 11024.3 again.
    ShownRateClass = ClassIndex(RateClasses[std::clamp(NominalFreqBox->GetItemIndex(), 0, 3)]);
    InSamplingRateEdit->SetText(RateText(ClassRates[size_t(ShownRateClass)]));
}
