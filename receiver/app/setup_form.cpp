// The setup dialog: construction of its seven pages, the buttons below them and the sample pictures.
#include "receiver/app/setup_form.h"

#include "receiver/app/rxform.h"

#include <cmath>

namespace {

// The client size of the dialog and the pages' control.
constexpr int FormWidth = 520;
// The button row starts at 360 (PagesHeight + 12) and is 25 high, so it ends at 385 and leaves 7
// pixels below it.
constexpr int FormHeight = 392;
// The pages' control sits at top 4 and so ends at 352, 8 pixels above the buttons. A taller
// control needs a taller FormHeight too.
constexpr int PagesHeight = 348;

// Two lines of sample text of the panes, in Latin and in Cyrillic letters (Windows-1251 bytes).
constexpr const char* SampleText = "Quick brown fox 12345\r\n"
                                   "\xD1\xFA\xE5\xF8\xFC \xE5\xF9\xB8 \xE1\xF3\xEB\xEE\xEA 12345";

// Owner deletes the control in the end, so callers keep a plain pointer and must not delete it.
// Parent is the window it is shown in, and the bounds count from that window's corner.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* c = new T(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

// Width 0 lets the label size itself to its caption; a positive Width fixes it. Labels get no name
// and no field here, because the dialog does not touch them again.
TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, const char* Caption, int Left, int Top,
                  int Width = 0) {
    auto* l = new TLabel(Owner);
    l->SetParent(Parent);
    l->SetLeft(Left);
    l->SetTop(Top);
    if (Width > 0) {
        // Must come before the width and the caption, since a label that sizes itself would
        // replace the given width when its text is set.
        l->SetAutoSize(false);
        l->SetWidth(Width);
    }
    l->SetCaption(Caption);
    return l;
}

TCheckBox* MakeCheck(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                     int Top, int Width) {
    auto* b = Make<TCheckBox>(Owner, Parent, Name, Left, Top, Width, 17);
    b->SetCaption(Caption);
    return b;
}

TButton* MakeButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                    int Top, int Width, int Height = 25) {
    auto* b = Make<TButton>(Owner, Parent, Name, Left, Top, Width, Height);
    b->SetCaption(Caption);
    return b;
}

TComboBox* MakeList(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                    std::initializer_list<const char*> Items) {
    auto* b = Make<TComboBox>(Owner, Parent, Name, Left, Top, Width, 21);
    // The user can only pick an entry, not type one, so the text is one of Items. No entry is
    // selected here.
    b->SetStyle(csDropDownList);
    for (const char* item : Items)
        b->GetItems()->Add(item);
    return b;
}

// An edit with its up-down beside it.
void MakeUpDown(TComponent* Owner, TWinControl* Parent, const char* EditName, const char* UpDownName,
                int Left, int Top, int Min, int Max, int Step, int Position, TEdit*& Edit, TUpDown*& UpDown) {
    // Both references are filled before SetUpUpDown gets the pair. The edit is 64 wide and the
    // up-down 16, flush with its right edge, so together they take 80 pixels from Left.
    Edit = Make<TEdit>(Owner, Parent, EditName, Left, Top, 64, 21);
    UpDown = Make<TUpDown>(Owner, Parent, UpDownName, Left + 64, Top, 16, 21);
    TRxForm::SetUpUpDown(UpDown, Edit, Min, Max, Step, Position);
}

// A fixed-pitch font for the ID patterns.
void FixedPitch(TControl* Control) {
    TFont* f = Control->GetFont();
    f->SetName("Courier New");
    f->SetSize(10);
    f->SetPitch(fpFixed);
}

// A sample picture filled with its background (brush and pen); its canvas, with a pen of width 1.
TCanvas* ClearSample(TImage* Image, TColor Back) {
    // The canvas goes back with its pen still in the background colour, so a caller has to set a
    // pen colour before drawing or its lines will not show.
    TCanvas* c = Image->GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(Back);
    // Rectangle draws its outline with the pen; in another colour, such as the one left from the
    // last drawing, it would frame the picture.
    c->GetPen()->SetColor(Back);
    c->GetPen()->SetWidth(1);
    c->Rectangle(0, 0, Image->GetWidth(), Image->GetHeight());
    return c;
}

} // namespace

// Builds in dependency order: the pages' control, its sheets, then the page builders, which use
// the sheets as parents. The link to the main form is not made here but in Attach.
TSetupForm::TSetupForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SetupForm");
    SetCaption("Setup");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(FormWidth);
    SetClientHeight(FormHeight);

    PageControl1 = Make<TPageControl>(this, this, "PageControl1", 4, 4, FormWidth - 8, PagesHeight);
    // A sheet joins PageControl1 when it is made, so the order of the calls below is the order of
    // the tabs.
    auto sheet = [this](const char* Name, const char* Caption) {
        auto* s = new TTabSheet(this);
        s->SetName(Name);
        s->SetPageControl(PageControl1);
        s->SetCaption(Caption);
        return s;
    };
    InterfaceSheet = sheet("InterfaceSheet", "Interface");
    TextSheet = sheet("TextSheet", "Text");
    ViewSheet = sheet("ViewSheet", "View");
    // A single "&" in a caption marks the shortcut letter; the doubled one shows as one "&".
    FontsSheet = sheet("FontsSheet", "Fonts && colors");
    FiltersSheet = sheet("FiltersSheet", "Filters");
    FaxSheet = sheet("FaxSheet", "FAX");
    OtherSheet = sheet("OtherSheet", "Other");
    PageControl1->SetActivePage(InterfaceSheet);

    BuildInterfacePage();
    BuildTextPage();
    BuildViewPage();
    BuildFontsPage();
    BuildFiltersPage();
    BuildFaxPage();
    BuildOtherPage();

    const int y = PagesHeight + 12;
    // The buttons are placed from the right edge in steps of 84: 75 wide plus a gap of 9. With
    // FormWidth 520 they start at 184, 268, 352 and 436, and the last ends at 511.
    SetupOK = MakeButton(this, this, "SetupOK", "OK", FormWidth - 4 * 84, y, 75);
    SetupApply = MakeButton(this, this, "SetupApply", "Apply", FormWidth - 3 * 84, y, 75);
    SetupSave = MakeButton(this, this, "SetupSave", "Save", FormWidth - 2 * 84, y, 75);
    SetupCancel = MakeButton(this, this, "SetupCancel", "Cancel", FormWidth - 84, y, 75);
    SetupOK->SetOnClick([this](TObject* s) { SetupOKClick(s); });
    SetupApply->SetOnClick([this](TObject* s) { SetupApplyClick(s); });
    SetupSave->SetOnClick([this](TObject* s) { SetupSaveClick(s); });
    SetupCancel->SetOnClick([this](TObject* s) { SetupCancelClick(s); });
    // Enter answers the dialog as OK, Esc as Cancel, wherever the focus is.
    SetupOK->SetDefault(true);
    SetupCancel->SetCancel(true);
    // Asked before the dialog closes; the handler can keep it open by setting CanClose to false.
    SetOnCloseQuery([this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); });

    FontDialog1 = new TFontDialog(this);
    FontDialog1->SetName("FontDialog1");
    // Adds the strikeout, underline and colour choices to the font dialog. The assignment replaces
    // the whole option set, so default options not listed here are off.
    FontDialog1->SetOptions(TFontDialogOptions{fdEffects});
    ColorDialog1 = new TColorDialog(this);
    ColorDialog1->SetName("ColorDialog1");
    ColorDialog1->SetOptions(TColorDialogOptions{cdFullOpen, cdAnyColor});
}

TSetupForm::~TSetupForm() {
    // The handler captures this, so it is taken off before the form's parts are destroyed.
    SetOnCloseQuery(nullptr);
    // Clears the main form's pointer only if it still means this dialog; one attached later keeps
    // its own link.
    if (FMain && FMain->SetupForm == this) FMain->SetupForm = nullptr;
}

// Links the two forms both ways: the dialog reaches the main form through FMain, and the main form
// gets a pointer back, which the destructor clears.
void TSetupForm::Attach(TRxForm* Main) {
    FMain = Main;
    if (!Main) return;
    Main->SetupForm = this;
    // The Setup menu shows once there is a dialog to open.
    Main->Setup11->SetVisible(true);
}

void TSetupForm::BuildInterfacePage() {
    TWinControl* p = InterfaceSheet;
    MakeLabel(this, p, "Soundcard number:", 12, 14);
    InCardNumBox = MakeList(this, p, "InCardNumBox", 12, 32, 330, {"DEFAULT"});
    // The entries' indexes follow this order: 0 Mono, 1 Left, 2 Right. Reordering them changes
    // what a selected index means; the same holds for the sampling rates below.
    InputCardChannelBox = MakeList(this, p, "InputCardChannelBox", 354, 32, 90, {"Mono", "Left", "Right"});
    MakeLabel(this, p, "Nominal sampling rate:", 12, 70);
    NominalFreqBox =
        MakeList(this, p, "NominalFreqBox", 12, 88, 120, {"11025 Hz", "22050 Hz", "44100 Hz", "48000 Hz"});
    NominalFreqBox->SetOnChange([this](TObject* s) { NominalFreqBoxChange(s); });
    MakeLabel(this, p, "Real soundcard sampling rate:", 12, 126);
    InSamplingRateEdit = Make<TEdit>(this, p, "InSamplingRateEdit", 12, 144, 120, 21);
}

void TSetupForm::BuildTextPage() {
    TWinControl* p = TextSheet;
    // The radio buttons have this group as their parent, which makes them exclude one another; the
    // check boxes beside it belong to the sheet and stay independent.
    AlphabetGroup = Make<TGroupBox>(this, p, "AlphabetGroup", 8, 6, 236, 116);
    AlphabetGroup->SetCaption(" RTTY alphabet ");
    // The names, captions and buttons arrays run in parallel: entry i of each describes the same
    // radio button, so a new charset needs an entry in all three and a higher loop limit.
    const char* names[] = {"EngCharsetButton", "RussianCharsetButton", "SwedishCharsetButton",
                           "EngRusCharsetButton"};
    const char* captions[] = {"English charset", "Russian  charset", "Swedish charset",
                              "English/Russian extended charset"};
    // Addresses of the form's fields, so that the loop stores each new button in its own field.
    // The last button (i = 3) is at top 86 and ends at 103, inside the group's height of 116.
    TRadioButton** buttons[] = {&EngCharsetButton, &RussianCharsetButton, &SwedishCharsetButton,
                                &EngRusCharsetButton};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = Make<TRadioButton>(this, AlphabetGroup, names[i], 10, 20 + 22 * i, 220, 17);
        (*buttons[i])->SetCaption(captions[i]);
    }
    UosBox = MakeCheck(this, p, "UosBox", "Unshift on space", 258, 20, 240);
    ExtBaudotBox = MakeCheck(this, p, "ExtBaudotBox", "Extended Baudot", 258, 42, 240);
    FastSyncBox = MakeCheck(this, p, "FastSyncBox", "Fast synchronization in NAVTEX", 258, 64, 240);
    ClearRxDailyBox = MakeCheck(this, p, "ClearRxDailyBox", "Clear Rx window once a day", 12, 134, 300);
    UseUtcBox = MakeCheck(this, p, "UseUtcBox", "Use UTC time", 12, 156, 300);
    PutTimeBox = MakeCheck(this, p, "PutTimeBox", "Put time-stamps in raw logs", 12, 178, 300);
    PutTimeFilesBox =
        MakeCheck(this, p, "PutTimeFilesBox", "Put time-stamps in saved text files", 12, 200, 300);
    AddCommentBox =
        MakeCheck(this, p, "AddCommentBox", "Add this comment to saved text files:", 12, 222, 300);
    CommentTextEdit = Make<TEdit>(this, p, "CommentTextEdit", 12, 244, 480, 21);
    CommentTextEdit->SetText("Just a comment");
}

void TSetupForm::BuildViewPage() {
    TWinControl* p = ViewSheet;
    ShowOcsBox = MakeCheck(this, p, "ShowOcsBox", "Show oscillogram window", 12, 16, 400);
    LogSpecBox = MakeCheck(this, p, "LogSpecBox", "Logarithmic spectrogram scale (Alt-Z)", 12, 40, 400);
    LogOscBox = MakeCheck(this, p, "LogOscBox", "Logarithmic oscillogram scale (Ctrl-Z)", 12, 64, 400);
}

void TSetupForm::BuildFontsPage() {
    TWinControl* p = FontsSheet;
    // The samples on the right, each beside the rows of its buttons.
    auto sample = [this, p](const char* Name, int Top) {
        // A sample's 48 pixels cover its two button rows: the first at top 6 and the second, from
        // 31 to 54, end level with the memo at 54.
        auto* m = Make<TStyleMemo>(this, p, Name, 250, Top, 245, 48);
        m->SetScrollBars(ssNone);
        m->SetReadOnly(true);
        m->GetEndOfTextMark()->SetColor(-1);
        // The text holds Windows-1251 bytes, so the second line reads as Cyrillic only with a font
        // and character set that treat them so.
        m->SetTextBuf(SampleText);
        return m;
    };
    RxSampleMemo = sample("RxSampleMemo", 6);
    MessageSampleMemo = sample("MessageSampleMemo", 58);
    SpectrSampleImage = Make<TImage>(this, p, "SpectrSampleImage", 250, 112, 245, 86);
    OscSampleImage = Make<TImage>(this, p, "OscSampleImage", 250, 214, 245, 64);

    struct TRow {
        const char* Name;
        const char* Label;
        int Top;
    };
    // The label starts 4 pixels lower to line up with the text of the 23 high button. Its fixed
    // width ends it at 194, just before the button at 196, however long the caption.
    auto row = [this, p](const TRow& r) {
        MakeLabel(this, p, r.Label, 10, r.Top + 4, 184);
        return MakeButton(this, p, r.Name, "Set", 196, r.Top, 44, 23);
    };
    RxFontButton = row({"RxFontButton", "RX window font", 6});
    RxBackButton = row({"RxBackButton", "RX window background", 31});
    MessageFontButton = row({"MessageFontButton", "Message window font", 58});
    MessageBackButton = row({"MessageBackButton", "Message window background", 83});
    // The row order must match the values of TDisplayColour, because the loop below turns the
    // index straight into one. A row moved here alone would make its button change another colour.
    const TRow colours[DisplayColourCount] = {{"SpecBackButton", "Spectrogram background", 112},
                                              {"FastSpecButton", "Fast spectrogram color", 137},
                                              {"SlowSpecButton", "Slow spectrogram color", 162},
                                              {"FreqsButton", "Spectrogram marks color", 187},
                                              {"OscBackButton", "Oscillogram background", 214},
                                              {"OscColorButton", "Oscillogram color", 239},
                                              {"OscMarkButton", "Oscillogram centre mark color", 264}};
    for (int i = 0; i < DisplayColourCount; ++i) {
        ColourButtons[size_t(i)] = row(colours[i]);
        // The index is captured by value, so each button keeps its own number after the loop
        // variable is gone.
        ColourButtons[size_t(i)]->SetOnClick([this, i](TObject*) { DisplayColourClick(TDisplayColour(i)); });
    }
    RxFontButton->SetOnClick([this](TObject* s) { RxFontButtonClick(s); });
    RxBackButton->SetOnClick([this](TObject* s) { RxBackButtonClick(s); });
    MessageFontButton->SetOnClick([this](TObject* s) { MessageFontButtonClick(s); });
    MessageBackButton->SetOnClick([this](TObject* s) { MessageBackButtonClick(s); });
}

void TSetupForm::BuildFiltersPage() {
    TWinControl* p = FiltersSheet;
    IgnoreSynopBox = MakeCheck(this, p, "IgnoreSynopBox", "Don't save SYNOP messages", 12, 10, 300);

    IdGroup = Make<TGroupBox>(this, p, "IdGroup", 8, 34, 244, 274);
    IdGroup->SetCaption(" Station ID filter ");
    TWinControl* g = IdGroup;
    IdEdit = Make<TMaskEdit>(this, g, "IdEdit", 10, 22, 70, 23);
    FixedPitch(IdEdit);
    // Four characters of any sort, none of them required; an unfilled place shows as '_'.
    IdEdit->SetEditMask("CCCC;1;_");
    // Set before the change handler is attached, so filling in the starting pattern does not run
    // IdEditChange while the page is still being built.
    IdEdit->SetText("????");
    IdEdit->SetOnChange([this](TObject* s) { IdEditChange(s); });
    AddIdButton1 = MakeButton(this, g, "AddIdButton1", "Add", 88, 21, 68);
    DelIdButton1 = MakeButton(this, g, "DelIdButton1", "Delete", 164, 21, 68);
    AddIdButton1->SetOnClick([this](TObject* s) { AddIdButton1Click(s); });
    DelIdButton1->SetOnClick([this](TObject* s) { DelIdButton1Click(s); });
    IdBox = Make<TListBox>(this, g, "IdBox", 10, 54, 100, 160);
    // With a fixed pitch, the four places of the patterns stand under one another in the list.
    FixedPitch(IdBox);
    MakeLabel(this, g, "? - any symbol", 122, 60);
    MakeLabel(this, g, "# - any digit", 122, 80);
    UseFilterRttyBox = MakeCheck(this, g, "UseFilterRttyBox", "Use ID filter in RTTY", 10, 224, 226);
    UseFilterNavtexBox = MakeCheck(this, g, "UseFilterNavtexBox", "Use ID filter in NAVTEX", 10, 248, 226);

    DscGroup = Make<TGroupBox>(this, p, "DscGroup", 260, 34, 244, 274);
    DscGroup->SetCaption(" GMDSS DSC Format filter ");
    UseDscFilterBox =
        MakeCheck(this, DscGroup, "UseDscFilterBox", "Enable filter (save only checked) ", 10, 24, 226);
    // Parallel to captions and to DscBoxes, whose size drives the loop: both arrays need an entry
    // for each box. The last one, "Another", stands for the formats without a box of their own.
    const char* names[] = {"DscBox102", "DscBox112", "DscBox114",    "DscBox116",
                           "DscBox120", "DscBox123", "DscBoxAnother"};
    const char* captions[] = {"102", "112", "114", "116", "120", "123", "Another"};
    for (size_t i = 0; i < DscBoxes.size(); ++i)
        DscBoxes[i] = MakeCheck(this, DscGroup, names[i], captions[i], 28, 54 + 24 * int(i), 120);
}

void TSetupForm::BuildFaxPage() {
    TWinControl* p = FaxSheet;
    // One line of the page: the label, the names of the two controls, the up-down's range, step
    // and start, and the addresses of the fields that receive the controls.
    struct TRow {
        const char* Label;
        const char* EditName;
        const char* UpDownName;
        int Min, Max, Step, Position;
        TEdit** Edit;
        TUpDown** UpDown;
    } rows[] = {
        {"Auto Start sensitivity from idle:", "AutoStartS1Edit", "AutoStartS1ud", 0, 100, 1, 10,
         &AutoStartS1Edit, &AutoStartS1ud},
        {"Auto Re-Start sensitivity:", "AutoStartS2Edit", "AutoStartS2ud", 0, 100, 1, 10, &AutoStartS2Edit,
         &AutoStartS2ud},
        {"Auto Stop sensitivity:", "AutoStopEdit", "AutoStopUd", 0, 100, 1, 10, &AutoStopEdit, &AutoStopUd},
        {"Maximal FAX length, lines:", "MaxFaxLenEdit", "MaxFaxLenUpDn", 100, 32000, 100, 8000,
         &MaxFaxLenEdit, &MaxFaxLenUpDn},
    };
    int y = 14;
    for (const TRow& r : rows) {
        MakeLabel(this, p, r.Label, 12, y + 4, 220);
        // Dereferencing the stored addresses gives MakeUpDown references to the form's own fields,
        // so it fills those and not copies in the table.
        MakeUpDown(this, p, r.EditName, r.UpDownName, 240, y, r.Min, r.Max, r.Step, r.Position, *r.Edit,
                   *r.UpDown);
        y += 32;
    }
    // After four rows from 14 in steps of 32, y is 142, so the button lands at 150; a row added to
    // the table moves it down by itself.
    SetFaxDefButton = MakeButton(this, p, "SetFaxDefButton", "Set Default", 12, y + 8, 100);
    SetFaxDefButton->SetOnClick([this](TObject* s) { SetFaxDefButtonClick(s); });
}

void TSetupForm::BuildOtherPage() {
    TWinControl* p = OtherSheet;
    IgnoreSameEomBox = MakeCheck(this, p, "IgnoreSameEomBox", "Ignore EOM in SAME", 12, 14, 300);
    MakeLabel(this, p, "EOM timeout in SAME, minutes:", 12, 46, 220);
    // The timeout can be set from 1 to 25 minutes in steps of 1 and starts at 5.
    MakeUpDown(this, p, "SameTimeoutEdit", "SameTimeoutUpDown", 240, 42, 1, 25, 1, 5, SameTimeoutEdit,
               SameTimeoutUpDown);
    Use1050HzBox = MakeCheck(this, p, "Use1050HzBox", "Start SAME message by 1050 Hz tone", 12, 78, 300);
}

// ---- Sample pictures ----

void TSetupForm::DrawSpectrumSample() {
    // Repaints the whole picture from Colours, so calling this again after a colour change leaves
    // nothing of the old drawing.
    TCanvas* c = ClearSample(SpectrSampleImage, TColor(Colours[dcSpectrumBack]));
    // Heights below scale with the picture, but the x positions are fixed: the second bump ends at
    // 197, so the picture must stay wider than that (it is 245).
    const int w = SpectrSampleImage->GetWidth(), h = SpectrSampleImage->GetHeight();
    // The slow curve, then the fast one: two bumps each.
    for (const auto& [colour, height] : {std::pair{dcSlowSpectrum, 0.4}, std::pair{dcFastSpectrum, 0.25}}) {
        c->GetPen()->SetColor(TColor(Colours[colour]));
        for (int k = 0; k < 2; ++k) {
            // The bumps start at 48 and 147. The factor 0.12566 is about 2 pi / 50, so each makes
            // one full cosine wave over 50 pixels, rising from the bottom, peaking at j = 25 and
            // falling back. With h = 86 the slow curve peaks at y = 16 and the fast one at 42.
            const int x0 = 48 + 99 * k;
            c->MoveTo(x0, h - 1);
            for (int j = 1; j <= 50; ++j)
                c->LineTo(x0 + j, int(h - 1 - (1 - std::cos(0.12566 * j)) * height * h));
        }
    }
    // The tone lines and the squelch level.
    c->GetPen()->SetColor(TColor(Colours[dcMarks]));
    // These are the peaks of the two bumps (48 + 25 and 147 + 25), so they must move with x0. The
    // second line, 10 pixels to the right, is short: with h = 86 it runs from 85 up to 64.
    for (int x : {73, 172}) {
        c->MoveTo(x, h - 1);
        c->LineTo(x, 0);
        c->MoveTo(x + 10, h - 1);
        c->LineTo(x + 10, int(3.0 * h / 4));
    }
    c->MoveTo(0, int(4.0 * h / 5));
    c->LineTo(w, int(4.0 * h / 5));
}

// Draws a sine around the middle of the picture, a quarter of its height to each side: with h = 64
// it swings between about 16 and 48.
void TSetupForm::DrawOscSample() {
    TCanvas* c = ClearSample(OscSampleImage, TColor(Colours[dcOscBack]));
    const int w = OscSampleImage->GetWidth(), h = OscSampleImage->GetHeight();
    c->GetPen()->SetColor(TColor(Colours[dcOsc]));
    c->MoveTo(0, h / 2);
    // The factor gives a wave of about 24.5 pixels, so the 245 wide picture holds ten whole waves;
    // another width would cut the last one. The sine is subtracted because y grows downwards, so
    // the first half wave goes up.
    for (int x = 1; x <= w; ++x)
        c->LineTo(x, int(h / 2.0 - h / 4.0 * std::sin(0.25644897959183677 * x)));
    // Drawn after the wave so that the centre mark lies over it.
    c->GetPen()->SetColor(TColor(Colours[dcOscMark]));
    c->MoveTo(0, h / 2);
    c->LineTo(w, h / 2);
}
