// The processing preview dialog: the form and its controls, the words of its captions, and the maker
// the processing component opens it through.
#include "imaging/views/previews.h"

#include "imaging/views/dialogfit.h"
#include "imaging/views/previewform.h"

#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc_previews.h"
#include "imaging/core/pxutils.h"
#include "platform/gui/graphics.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace Previewform;

namespace {

TLabel* LongCaption(TWinControl* Parent, TComponent* Owner, int Left, int Top, const char* Text) {
    auto* label = Place<TLabel>(Parent, Owner, Left, Top, 120, 13);
    label->SetCaption(Text);
    return label;
}

TTrackBar* Bar(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Min, int Max) {
    auto* bar = Place<TTrackBar>(Parent, Owner, Left, Top, 300, 28);
    bar->SetMin(Min);
    bar->SetMax(Max);
    bar->SetFrequency(10);
    bar->SetThumbLength(10);
    bar->SetPageSize(10);
    return bar;
}

TEdit* NumberEdit(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width = 41) {
    auto* edit = Place<TEdit>(Parent, Owner, Left, Top, Width, 21);
    edit->SetText("0");
    return edit;
}

// An edit with an up-down beside it that steps it through Min .. Max.
TEdit* UpDownEdit(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Min, int Max, int Step) {
    TEdit* edit = NumberEdit(Parent, Owner, Left, Top, 49);
    auto* updown = Place<TUpDown>(Parent, Owner, Left + 49, Top, 15, 21);
    updown->SetMin(Min);
    updown->SetMax(Max);
    updown->SetIncrement(Step);
    updown->SetThousands(false);
    updown->SetAssociate(edit);
    return edit;
}

// An edit and the up-down button associated with it (the two move together).
std::vector<TControl*> WithUpDown(TEdit* Edit) {
    std::vector<TControl*> fields{Edit};
    TWinControl* parent = Edit->GetParent();
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (auto* updown = dynamic_cast<TUpDown*>(parent->GetControls(i));
            updown != nullptr && updown->GetAssociate() == Edit)
            fields.push_back(updown);
    return fields;
}

// A caption placed just before the control it names, never right of where it was designed.
void CaptionBefore(TLabel* Caption, TControl* Field, int DesignedLeft) {
    Caption->SetLeft(std::min(DesignedLeft, Field->GetLeft() - Dialogfit::TightGap - Caption->GetWidth()));
}

} // namespace

TfPreviews::TfPreviews(TComponent* AOwner) : TForm(AOwner) {
    SetName("fPreviews");
    SetCaption("Previews");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(521);
    SetClientHeight(390);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    BuildCommon();
    BuildColourPages();
    BuildFilterPage();
    BuildEqualizationPage();
    BuildGeometryPages();
    BuildColourBoxes();
    BuildFFTPage();

    // Both views' own I/O components draw their previews in the dialog font; the result view's
    // processor keeps its one snapshot in memory and makes no undo entries of its own.
    SetPreviewFonts({PxImage1, PxImage2});
    PxImage2->GetPxImageProc()->SetAutoUndo(false);
    PxImage2->GetPxImageProc()->SetUndoLocation(pxMemory);
    PageControl1->SetActivePage(TabSheet1);
    SetOnActivate([this](TObject* Sender) { FormActivate(Sender); });
    // The activation step runs once per showing (a message box or file dialog over the dialog must not
    // reset the pages when the dialog becomes active again).
    SetOnHide([this](TObject*) { FFlags.Activated = false; });
}

TfPreviews::~TfPreviews() = default;

void TfPreviews::BuildCommon() {
    Label1 = LongCaption(this, this, 8, 4, "Source:");
    Label2 = LongCaption(this, this, 238, 4, "Result:");
    PxImage1 = SourceView(this, this, 8, 20, 191, 135);
    PxImage1->SetOnViewChange([this](TObject* s, int32_t c) { PxImage1ViewChange(s, c); });
    PxImage2 = Place<TPxImage>(this, this, 238, 20, 191, 135);
    PxImage2->SetOnMouseDown([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PxImage2MouseButton(s, b, sh, x, y);
    });
    PxImage2->SetOnMouseUp([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PxImage2MouseButton(s, b, sh, x, y);
    });
    Button6 = Place<TButton>(this, this, 205, 75, 27, 25);
    Button6->SetCaption("<<");
    Button6->SetHint("Copy Result to Source");
    Button6->SetShowHint(true);
    Button6->SetOnClick([this](TObject* s) { Button6Click(s); });

    Button1 = OkButton(this, this, 438, 20, 75);
    Button1->SetOnClick([this](TObject* s) { Button1Click(s); });
    Button2 = CancelButton(this, this, 438, 50, 75);
    Button3 = Place<TButton>(this, this, 438, 100, 75, 25);
    Button3->SetCaption("&Preview");
    Button3->SetOnClick([this](TObject* s) { Button3Click(s); });
    SpeedButton1 = LockButton(this, this, 438, 130, 75, 25);
    SpeedButton1->SetOnClick([this](TObject* s) { SpeedButton1Click(s); });

    // The platform's page control draws its tabs at the top.
    PageControl1 = Place<TPageControl>(this, this, 8, 162, 505, 220);
    PageControl1->SetOnChange([this](TObject* s) { PageControl1Change(s); });
    TabSheet1 = Sheet(PageControl1, this, "TabSheet1", "Contrast");
    TabSheet5 = Sheet(PageControl1, this, "TabSheet5", "HSV");
    TabSheet2 = Sheet(PageControl1, this, "TabSheet2", "HSL");
    TabSheet3 = Sheet(PageControl1, this, "TabSheet3", "RGB");
    TabSheet4 = Sheet(PageControl1, this, "TabSheet4", "User filter");
    TabSheet6 = Sheet(PageControl1, this, "TabSheet6", "Equalization");
    TabSheet7 = Sheet(PageControl1, this, "TabSheet7", "Bump map");
    TabSheet8 = Sheet(PageControl1, this, "TabSheet8", "Lens");
    TabSheet9 = Sheet(PageControl1, this, "TabSheet9", "Wave");
    TabSheet10 = Sheet(PageControl1, this, "TabSheet10", "Morph filters");
    TabSheet11 = Sheet(PageControl1, this, "TabSheet11", "Rotate");
    TabSheet12 = Sheet(PageControl1, this, "TabSheet12", "FFT");

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetTitle("Load filter");
    OpenDialog1->SetFilter("Filter (*.flt)|*.flt");
    OpenDialog1->SetDefaultExt("flt");
    OpenDialog1->SetOptions(OpenDialog1->GetOptions() + TOpenOptions{ofFileMustExist});
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetTitle("Save filter");
    SaveDialog1->SetFilter("Filter (*.flt)|*.flt");
    SaveDialog1->SetDefaultExt("flt");
}

void TfPreviews::BuildColourPages() {
    // Contrast.
    LabelContrast = LongCaption(TabSheet1, this, 8, 12, "Contrast");
    TrackBar1 = Bar(TabSheet1, this, 120, 8, -100, 100);
    Edit1 = NumberEdit(TabSheet1, this, 430, 10);
    LabelBrightness = LongCaption(TabSheet1, this, 8, 52, "Brightness:");
    TrackBar12 = Bar(TabSheet1, this, 120, 48, -100, 100);
    Edit21 = NumberEdit(TabSheet1, this, 430, 50);
    for (TTrackBar* b : {TrackBar1, TrackBar12})
        b->SetOnChange([this](TObject* s) { ContrastBarsChange(s); });
    for (TEdit* e : {Edit1, Edit21})
        e->SetOnChange([this](TObject* s) { ContrastEditsChange(s); });

    // HSV (its colour boxes: BuildColourBoxes).
    LabelHsvHue = LongCaption(TabSheet5, this, 8, 12, "Hue (H):");
    TrackBar9 = Bar(TabSheet5, this, 120, 8, -180, 180);
    Edit19 = NumberEdit(TabSheet5, this, 430, 10);
    LabelHsvSat = LongCaption(TabSheet5, this, 8, 52, "Saturation (S):");
    TrackBar10 = Bar(TabSheet5, this, 120, 48, -100, 100);
    Edit18 = NumberEdit(TabSheet5, this, 430, 50);
    LabelHsvVal = LongCaption(TabSheet5, this, 8, 92, "Value (V):");
    TrackBar11 = Bar(TabSheet5, this, 120, 88, -100, 100);
    Edit17 = NumberEdit(TabSheet5, this, 430, 90);
    for (TTrackBar* b : {TrackBar9, TrackBar10, TrackBar11})
        b->SetOnChange([this](TObject* s) { HsvBarsChange(s); });
    for (TEdit* e : {Edit19, Edit18, Edit17})
        e->SetOnChange([this](TObject* s) { HsvEditsChange(s); });

    // HSL.
    LabelHslHue = LongCaption(TabSheet2, this, 8, 12, "Hue (H):");
    TrackBar2 = Bar(TabSheet2, this, 120, 8, -180, 180);
    Edit4 = NumberEdit(TabSheet2, this, 430, 10);
    LabelHslSat = LongCaption(TabSheet2, this, 8, 52, "Saturation (S):");
    TrackBar3 = Bar(TabSheet2, this, 120, 48, -100, 100);
    Edit2 = NumberEdit(TabSheet2, this, 430, 50);
    LabelHslLum = LongCaption(TabSheet2, this, 8, 92, "Luminosity (L):");
    TrackBar5 = Bar(TabSheet2, this, 120, 88, -100, 100);
    Edit3 = NumberEdit(TabSheet2, this, 430, 90);
    for (TTrackBar* b : {TrackBar2, TrackBar3, TrackBar5})
        b->SetOnChange([this](TObject* s) { HslBarsChange(s); });
    for (TEdit* e : {Edit4, Edit2, Edit3})
        e->SetOnChange([this](TObject* s) { HslEditsChange(s); });

    // RGB.
    LabelRed = LongCaption(TabSheet3, this, 8, 12, "Red (R):");
    TrackBar6 = Bar(TabSheet3, this, 120, 8, -255, 255);
    Edit7 = NumberEdit(TabSheet3, this, 430, 10);
    LabelGreen = LongCaption(TabSheet3, this, 8, 52, "Green (G):");
    TrackBar7 = Bar(TabSheet3, this, 120, 48, -255, 255);
    Edit6 = NumberEdit(TabSheet3, this, 430, 50);
    LabelBlue = LongCaption(TabSheet3, this, 8, 92, "Blue (B):");
    TrackBar8 = Bar(TabSheet3, this, 120, 88, -255, 255);
    Edit5 = NumberEdit(TabSheet3, this, 430, 90);
    for (TTrackBar* b : {TrackBar6, TrackBar7, TrackBar8})
        b->SetOnChange([this](TObject* s) { RgbBarsChange(s); });
    for (TEdit* e : {Edit7, Edit6, Edit5})
        e->SetOnChange([this](TObject* s) { RgbEditsChange(s); });
}

void TfPreviews::BuildFilterPage() {
    GroupBoxFilter = Group(TabSheet4, this, 8, 4, 250, 180, " Filter values");
    // Edit8, Edit11, Edit14 form the top row; their Tag is the row-major index of their weight.
    const char* names[9] = {"Edit8",  "Edit11", "Edit14", "Edit9", "Edit12",
                            "Edit15", "Edit10", "Edit13", "Edit16"};
    for (int i = 0; i < 9; ++i) {
        TEdit* e = UpDownEdit(GroupBoxFilter, this, 12 + (i % 3) * 76, 20 + (i / 3) * 30, -100, 100, 1);
        e->SetName(names[i]);
        e->SetTag(i);
        e->SetOnChange([this](TObject* s) { FilterEditChange(s); });
        FilterEdits[size_t(i)] = e;
    }
    LabelDivisor = LongCaption(GroupBoxFilter, this, 12, 120, "Divisor:");
    Edit20 = UpDownEdit(GroupBoxFilter, this, 88, 116, -100, 100, 1);
    Edit20->SetTag(9);
    Edit20->SetOnChange([this](TObject* s) { FilterEditChange(s); });
    Button4 = Place<TButton>(GroupBoxFilter, this, 12, 148, 75, 25);
    Button4->SetCaption("&Load");
    Button4->SetOnClick([this](TObject* s) { Button4Click(s); });
    Button5 = Place<TButton>(GroupBoxFilter, this, 100, 148, 75, 25);
    Button5->SetCaption("&Save");
    Button5->SetOnClick([this](TObject* s) { Button5Click(s); });

    GroupBoxPresets = Group(TabSheet4, this, 268, 4, 225, 180, " Presets");
    ListBox1 = Place<TListBox>(GroupBoxPresets, this, 12, 20, 200, 150);
    for (const char* preset : {"None", "Blur", "Edges", "Emboss", "High Pass 1", "High Pass 2", "High Pass 3",
                               "Low Pass 1", "Low Pass 2"})
        ListBox1->GetItems()->Add(preset);
    ListBox1->SetOnClick([this](TObject* s) { ListBox1Click(s); });
}

void TfPreviews::BuildEqualizationPage() {
    // Both rulers: two grips over the 256 levels, 17/15 pixels a level, a tick every 16, a label
    // every 32; 289 pixels hold the levels 0 .. 255 exactly, under the histogram of the same width.
    Panel5 = Place<TPanel>(TabSheet6, this, 8, 4, 289, 180);
    Panel5->SetBevelOuter(bvNone);
    Panel5->SetCaption("");
    Panel5->SetColor(clSilver);
    RulerBox2 = Place<TRulerBox>(Panel5, this, 0, 0, 289, 24);
    HistogramBox1 = Place<THistogramBox>(Panel5, this, 0, 24, 289, 106);
    RulerBox1 = Place<TRulerBox>(Panel5, this, 0, 130, 289, 40);
    for (TRulerBox* r : {RulerBox1, RulerBox2}) {
        r->SetGripsCount(2);
        r->SetViewMax(255);
        r->SetBackground(clSilver);
        r->SetDotPerUnit(17.0 / 15.0);
        r->SetFrequency(16);
        r->SetLabelFreq(32);
        r->SetOnRulerPosChange([this](TObject* s, int32_t g) { RulerPosChange(s, g); });
    }
    RulerBox2->SetGripsDir(gdDown);
    RulerBox2->SetRuler(false);
    RulerBox2->SetFitInView(true);
    RulerBox2->SetRulerColor(clGray);
    RulerBox1->SetRulerColor(clSilver);
    HistogramBox1->SetBackground(clSilver);
    HistogramBox1->SetLabels({});
    // Level 0 at the left edge (the limits were applied while the scale was still changing).
    for (TRulerBox* r : {RulerBox1, RulerBox2})
        r->SetViewPos(0);

    LabelEqualization = LongCaption(TabSheet6, this, 316, 8, "Equalization");
    Label20 = LongCaption(TabSheet6, this, 316, 24, "0");
    Label21 = LongCaption(TabSheet6, this, 356, 24, "255");
    LabelThreshold = LongCaption(TabSheet6, this, 316, 140, "Threshold");
    Label16 = LongCaption(TabSheet6, this, 316, 156, "0");
    Label17 = LongCaption(TabSheet6, this, 356, 156, "255");
    // The level labels keep clear of each other (the "255" a few pixels after the "0").
    for (TLabel* l : {Label20, Label21, Label16, Label17})
        l->SetWidth(32);
    SpeedButton3 = Place<TSpeedButton>(TabSheet6, this, 400, 150, 90, 25);
    SpeedButton3->SetCaption("Equalize");
    SpeedButton3->SetGroupIndex(4);
    SpeedButton3->SetAllowAllUp(true);
    SpeedButton3->SetOnClick([this](TObject* s) { SpeedButton3Click(s); });
    GroupBoxHistogram = Group(TabSheet6, this, 400, 4, 90, 140, " Histogram ");
    CheckListBox1 = Place<TCheckListBox>(GroupBoxHistogram, this, 8, 18, 74, 110);
    for (const char* channel : {"Red", "Green", "Blue", "Gray"})
        CheckListBox1->GetItems()->Add(channel);
    CheckListBox1->SetOnClickCheck([this](TObject* s) { CheckListBox1ClickCheck(s); });
}

void TfPreviews::BuildColourBoxes() {
    LabelBaseColor = LongCaption(TabSheet5, this, 120, 120, "Base color:");
    Panel3 = Place<TPanel>(TabSheet5, this, 200, 118, 100, 68);
    LabelNewColor = LongCaption(TabSheet5, this, 310, 120, "New color:");
    Panel4 = Place<TPanel>(TabSheet5, this, 390, 118, 100, 68);
    HSVBox3 = Place<THSVBox>(Panel3, this, 2, 2, 96, 64);
    HSVBox1 = Place<THSVBox>(Panel4, this, 2, 2, 96, 64);
    for (THSVBox* box : {HSVBox3, HSVBox1})
        box->SetOnChange([this](TObject* s) { HsvBoxesChange(s); });

    LabelLightColor = LongCaption(GroupBoxLight, this, 160, 16, "Color:");
    Panel1 = Place<TPanel>(GroupBoxLight, this, 160, 32, 130, 100);
    HSVBox2 = Place<THSVBox>(Panel1, this, 2, 2, 126, 96);
    HSVBox2->SetRGB(255, 255, 255);
    HSVBox2->SetOnChange([this](TObject* s) { HSVBox2Change(s); });
}

void TfPreviews::BuildGeometryPages() {
    // Bump map (the light colour box: BuildColourBoxes).
    GroupBoxLight = Group(TabSheet7, this, 8, 4, 300, 140, " Light ");
    const char* sides[4] = {"Left:", "Top:", "Width:", "Height:"};
    std::array<TEdit*, 4> light{};
    for (int i = 0; i < 4; ++i) {
        LightLabels[size_t(i)] = LongCaption(GroupBoxLight, this, 12, 24 + i * 28, sides[i]);
        light[size_t(i)] = UpDownEdit(GroupBoxLight, this, 80, 20 + i * 28, 0, 32767, 10);
    }
    Edit22 = light[0], Edit23 = light[1], Edit24 = light[2], Edit25 = light[3];
    LabelQuantity = LongCaption(TabSheet7, this, 8, 156, "Source image quantity (%):");
    LabelQuantity->SetWidth(160);
    Edit26 = UpDownEdit(TabSheet7, this, 180, 152, 0, 100, 10);
    for (TEdit* e : {Edit22, Edit23, Edit24, Edit25, Edit26})
        e->SetOnChange([this](TObject* s) { BumpEditsChange(s); });

    // Lens.
    GroupBoxLens = Group(TabSheet8, this, 8, 4, 300, 170, " Lens ");
    std::array<TEdit*, 4> lens{};
    for (int i = 0; i < 4; ++i) {
        LensLabels[size_t(i)] = LongCaption(GroupBoxLens, this, 12, 24 + i * 28, sides[i]);
        lens[size_t(i)] = UpDownEdit(GroupBoxLens, this, 80, 20 + i * 28, 0, 32767, 10);
    }
    Edit27 = lens[0], Edit28 = lens[1], Edit29 = lens[2], Edit30 = lens[3];
    LabelRefraction = LongCaption(GroupBoxLens, this, 12, 136, "Refraction:");
    Edit31 = UpDownEdit(GroupBoxLens, this, 80, 132, 0, 32767, 1);
    for (TEdit* e : {Edit27, Edit28, Edit29, Edit30, Edit31})
        e->SetOnChange([this](TObject* s) { LensEditsChange(s); });

    // Wave.
    GroupBoxWave = Group(TabSheet9, this, 8, 4, 300, 140, " Wave ");
    LabelAmplitude = LongCaption(GroupBoxWave, this, 12, 24, "Amplitude");
    Edit32 = UpDownEdit(GroupBoxWave, this, 110, 20, 0, 32767, 1);
    LabelWaveLength = LongCaption(GroupBoxWave, this, 12, 52, "Wave length");
    Edit33 = UpDownEdit(GroupBoxWave, this, 110, 48, 0, 32767, 1);
    LabelPhase = LongCaption(GroupBoxWave, this, 12, 80, "Phase");
    Edit34 = UpDownEdit(GroupBoxWave, this, 110, 76, 0, 359, 1);
    CheckBox2 = Place<TCheckBox>(GroupBoxWave, this, 12, 108, 150, 17);
    CheckBox2->SetCaption("Reflective");
    for (TEdit* e : {Edit32, Edit33, Edit34})
        e->SetOnChange([this](TObject* s) { WaveChange(s); });
    CheckBox2->SetOnClick([this](TObject* s) { WaveChange(s); });

    // Morph filters.
    GroupBoxMorph = Group(TabSheet10, this, 8, 4, 300, 170, " Morph filters ");
    LabelFilter = LongCaption(GroupBoxMorph, this, 12, 22, "Filter:");
    ListBox2 = Place<TListBox>(GroupBoxMorph, this, 12, 38, 150, 70);
    ListBox2->SetOnClick([this](TObject* s) { MorphChange(s); });
    LabelWindowSize = LongCaption(GroupBoxMorph, this, 12, 122, "Window size:");
    Edit35 = UpDownEdit(GroupBoxMorph, this, 110, 118, 1, 64, 1);
    Edit35->SetOnChange([this](TObject* s) { MorphChange(s); });

    // Rotate: the track bar counts hundredths of a degree.
    LabelRotate = LongCaption(TabSheet11, this, 8, 12, "Rotate:");
    TrackBarRotate = Bar(TabSheet11, this, 80, 8, -18000, 18000);
    TrackBarRotate->SetFrequency(500);
    TrackBarRotate->SetPageSize(500);
    EditRotate = NumberEdit(TabSheet11, this, 390, 10, 60);
    TrackBarRotate->SetOnChange([this](TObject* s) { TrackBarRotateChange(s); });
    EditRotate->SetOnChange([this](TObject* s) { EditRotateChange(s); });
    LabelFlip = LongCaption(TabSheet11, this, 8, 60, "Flip");
    SpeedButtonFlipHor = Place<TSpeedButton>(TabSheet11, this, 80, 56, 100, 25);
    SpeedButtonFlipHor->SetCaption("Horizontally");
    SpeedButtonFlipHor->SetGroupIndex(2);
    SpeedButtonFlipVer = Place<TSpeedButton>(TabSheet11, this, 190, 56, 100, 25);
    SpeedButtonFlipVer->SetCaption("Vertically");
    SpeedButtonFlipVer->SetGroupIndex(3);
    for (TSpeedButton* b : {SpeedButtonFlipHor, SpeedButtonFlipVer}) {
        b->SetAllowAllUp(true);
        b->SetOnClick([this](TObject* s) { FlipClick(s); });
    }
}

void TfPreviews::BuildFFTPage() {
    GroupBoxFFT = Group(TabSheet12, this, 8, 4, 200, 184, " Frequency domain image ");
    PxImageView1 = Place<TPxImageView>(GroupBoxFFT, this, 12, 18, 176, 140);
    PxImageView1->SetMouseInteract({miZoom, miSelect});
    PxImageView1->SetSelectionBase(pxsbBitmap);
    PxImageView1->SetBackGround(clBtnFace);
    // The processor shows a spectrum only in a picture that has pixels.
    PxImageView1->Blank();
    ProgressBar1 = Place<TProgressBar>(GroupBoxFFT, this, 12, 162, 176, 14);
    PxImageProc2 = new TPxImageProc(this);
    PxImageProc2->SetAttachedPxImage(PxImageView1);
    PxImageProc2->SetReBackground(clBtnFace);
    PxImageProc2->SetOnProgress([this](TObject*, int32_t per) { ProgressBar1->SetPosition(per); });
    Clear = Place<TButton>(TabSheet12, this, 220, 12, 75, 25);
    Clear->SetName("Clear");
    Clear->SetCaption("Clear");
    Clear->SetOnClick([this](TObject* s) { ClearClick(s); });
    Button7 = Place<TButton>(TabSheet12, this, 220, 42, 75, 25);
    Button7->SetCaption("Reset");
    Button7->SetOnClick([this](TObject* s) { Button7Click(s); });
    CheckBox1 = Place<TCheckBox>(TabSheet12, this, 220, 76, 120, 17);
    CheckBox1->SetCaption("Gray scale");
    CheckBox1->SetChecked(true);
    CheckBox1->SetOnClick([this](TObject* s) { CheckBox1Click(s); });
}

// ---------------------------------------------------------------------------------------------------
// Words

void TfPreviews::SetLanguage(TMsgLanguage Language) {
    // The words are drawn as written in a font of their language's character set.
    GetFont()->SetCharset(Pxutils::PxLanguageCharset(Language));
    auto w = [Language](TMsgLanguageWords Word) { return Pxutils::pxmsg(Word, Language); };
    auto colon = [&](TMsgLanguageWords Word) { return w(Word) + ":"; };
    auto blanks = [&](TMsgLanguageWords Word) { return " " + w(Word) + " "; };
    SetCaption(w(PXMSG_PREVIEW));
    SetFrameWords({Label1, Label2, Button1, Button2, Button3, SpeedButton1}, Language);
    Dialogfit::FitButtonColumn(this, {Button1, Button2, Button3, SpeedButton1});
    Button6->SetHint(w(PXMSG_COPYRESULTTOSOURCE));
    TabSheet1->SetCaption(w(PXMSG_CONTRAST));
    LabelContrast->SetCaption(w(PXMSG_CONTRAST));
    LabelBrightness->SetCaption(colon(PXMSG_BRIGHTNESS));
    for (TLabel* l : {LabelHsvHue, LabelHslHue})
        l->SetCaption(w(PXMSG_HUE) + " (H):");
    for (TLabel* l : {LabelHsvSat, LabelHslSat})
        l->SetCaption(w(PXMSG_SATURATION) + " (S):");
    LabelHsvVal->SetCaption(w(PXMSG_VALUE) + " (V):");
    LabelHslLum->SetCaption(w(PXMSG_LUMINOSITY) + " (L):");
    LabelRed->SetCaption(w(PXMSG_RED) + " (R):");
    LabelGreen->SetCaption(w(PXMSG_GREEN) + " (G):");
    LabelBlue->SetCaption(w(PXMSG_BLUE) + " (B):");
    TabSheet4->SetCaption(w(PXMSG_USERFILTER));
    GroupBoxFilter->SetCaption(blanks(PXMSG_FILTERVALUES));
    GroupBoxPresets->SetCaption(blanks(PXMSG_PRESETS));
    LabelDivisor->SetCaption(w(PXMSG_DIVISOR));
    Button4->SetCaption(w(PXMSG_LOAD));
    Button5->SetCaption(w(PXMSG_SAVE));
    SaveDialog1->SetTitle(w(PXMSG_SAVEFILTER));
    OpenDialog1->SetTitle(w(PXMSG_LOADFILTER));
    TabSheet6->SetCaption(w(PXMSG_EQUALIZATION));
    LabelEqualization->SetCaption(w(PXMSG_EQUALIZATION));
    LabelThreshold->SetCaption(w(PXMSG_THRESHOLD));
    SpeedButton3->SetCaption(w(PXMSG_EQUALIZE));
    GroupBoxHistogram->SetCaption(blanks(PXMSG_HISTOGRAM));
    {
        const TMsgLanguageWords channels[4] = {PXMSG_RED, PXMSG_GREEN, PXMSG_BLUE, PXMSG_GRAY};
        std::array<bool, 4> checked{};
        for (int i = 0; i < 4; ++i)
            checked[size_t(i)] = CheckListBox1->GetChecked(i);
        CheckListBox1->GetItems()->Clear();
        for (int i = 0; i < 4; ++i) {
            CheckListBox1->GetItems()->Add(w(channels[i]));
            CheckListBox1->SetChecked(i, checked[size_t(i)]);
        }
    }
    LabelBaseColor->SetCaption(colon(PXMSG_BASECOLOR));
    LabelNewColor->SetCaption(colon(PXMSG_NEWCOLOR));
    LabelLightColor->SetCaption(colon(PXMSG_COLOR));
    TabSheet7->SetCaption(w(PXMSG_BUMPMAP));
    GroupBoxLight->SetCaption(blanks(PXMSG_LIGHT));
    const TMsgLanguageWords sides[4] = {PXMSG_LEFT, PXMSG_TOP, PXMSG_WIDTH, PXMSG_HEIGHT};
    for (size_t i = 0; i < 4; ++i) {
        LightLabels[i]->SetCaption(colon(sides[i]));
        LensLabels[i]->SetCaption(colon(sides[i]));
    }
    LabelQuantity->SetCaption(w(PXMSG_SOURCEIMAGEQUANTITY) + " (%):");
    TabSheet8->SetCaption(w(PXMSG_LENS));
    GroupBoxLens->SetCaption(blanks(PXMSG_LENS));
    LabelRefraction->SetCaption(colon(PXMSG_REFRACTION));
    TabSheet9->SetCaption(w(PXMSG_WAVE));
    GroupBoxWave->SetCaption(blanks(PXMSG_WAVE));
    LabelAmplitude->SetCaption(w(PXMSG_AMPLITUDE));
    LabelWaveLength->SetCaption(w(PXMSG_WAVELENGTH));
    LabelPhase->SetCaption(w(PXMSG_PHASE));
    CheckBox2->SetCaption(w(PXMSG_REFLECTIVE));
    TabSheet10->SetCaption(w(PXMSG_MORPHFILTER));
    GroupBoxMorph->SetCaption(blanks(PXMSG_MORPHFILTER));
    LabelFilter->SetCaption(colon(PXMSG_FILTER));
    LabelWindowSize->SetCaption(colon(PXMSG_WINDOWSIZE));
    ListBox2->GetItems()->Clear();
    for (TMsgLanguageWords word : {PXMSG_MAXIMUM, PXMSG_MINIMUM, PXMSG_OPEN, PXMSG_CLOSE})
        ListBox2->GetItems()->Add(w(word));
    TabSheet11->SetCaption(w(PXMSG_ROTATE));
    LabelRotate->SetCaption(colon(PXMSG_ROTATE));
    LabelFlip->SetCaption(w(PXMSG_FLIP));
    SpeedButtonFlipHor->SetCaption(w(PXMSG_FLIPHOR));
    SpeedButtonFlipVer->SetCaption(w(PXMSG_FLIPVER));
    GroupBoxFFT->SetCaption(blanks(PXMSG_SELECTTHEREGIONTOCLEAR));
    Clear->SetCaption(w(PXMSG_CLEAR));
    Button7->SetCaption(w(PXMSG_RESET));
    CheckBox1->SetCaption(w(PXMSG_GRAYSCALE));
    FitPages();
}

void TfPreviews::FitPages() {
    using Dialogfit::TCell;
    // The HSV, HSL and RGB pages: a column of captions, their track bars and the value edits.
    const std::array<std::array<std::pair<TLabel*, std::array<TControl*, 2>>, 3>, 3> bars = {{
        {{{LabelHsvHue, {TrackBar9, Edit19}},
          {LabelHsvSat, {TrackBar10, Edit18}},
          {LabelHsvVal, {TrackBar11, Edit17}}}},
        {{{LabelHslHue, {TrackBar2, Edit4}},
          {LabelHslSat, {TrackBar3, Edit2}},
          {LabelHslLum, {TrackBar5, Edit3}}}},
        {{{LabelRed, {TrackBar6, Edit7}}, {LabelGreen, {TrackBar7, Edit6}}, {LabelBlue, {TrackBar8, Edit5}}}},
    }};
    for (const auto& page : bars) {
        std::vector<Dialogfit::TGridRow> rows;
        for (const auto& [caption, fields] : page)
            rows.push_back({TCell{caption, {fields[0]}}, TCell{nullptr, {fields[1]}}});
        Dialogfit::Columns(rows, {8, 430}, {120, 430});
    }
    // The HSV page's colour boxes keep to the right edge; their captions go left where they need room.
    CaptionBefore(LabelNewColor, Panel4, 310);
    Panel3->SetLeft(std::min(200, LabelNewColor->GetLeft() - Dialogfit::CaptionGap - Panel3->GetWidth()));
    CaptionBefore(LabelBaseColor, Panel3, 120);

    // Equalization: the captions over the rulers' value labels, then the histogram group and the
    // Equalize button in a column after the widest of them.
    const int labelsRight = std::max(LabelEqualization->GetLeft() + LabelEqualization->GetWidth(),
                                     LabelThreshold->GetLeft() + LabelThreshold->GetWidth());
    const int column = std::max(400, labelsRight + Dialogfit::TightGap);
    Dialogfit::Enclose(GroupBoxHistogram, CheckListBox1->GetLeft() + CheckListBox1->GetWidth());
    const int columnWidth =
        std::max(GroupBoxHistogram->GetWidth(), Dialogfit::FitButtons({SpeedButton3}, 90));
    for (TControl* c : std::initializer_list<TControl*>{GroupBoxHistogram, SpeedButton3}) {
        c->SetLeft(column);
        c->SetWidth(columnWidth);
    }

    // Bump map, lens, wave and morph filters: captions and their edits.
    Dialogfit::Columns({{TCell{LabelQuantity, WithUpDown(Edit26)}}}, {8}, {180});
    std::vector<Dialogfit::TGridRow> lens;
    for (TEdit* e : {Edit27, Edit28, Edit29, Edit30, Edit31})
        lens.push_back({TCell{nullptr, WithUpDown(e)}});
    for (size_t i = 0; i < 4; ++i)
        lens[i][0].Caption = LensLabels[i];
    lens[4][0].Caption = LabelRefraction;
    Dialogfit::Columns(lens, {12}, {80});
    Dialogfit::Columns({{TCell{LabelAmplitude, WithUpDown(Edit32)}},
                        {TCell{LabelWaveLength, WithUpDown(Edit33)}},
                        {TCell{LabelPhase, WithUpDown(Edit34)}}},
                       {12}, {110});
    Dialogfit::Columns({{TCell{LabelWindowSize, WithUpDown(Edit35)}}}, {12}, {110});

    // Rotate: the flip buttons as wide as their words, side by side.
    Dialogfit::FitButtons({SpeedButtonFlipHor, SpeedButtonFlipVer}, 100);
    Dialogfit::Columns({{TCell{LabelRotate, {TrackBarRotate}}, TCell{nullptr, {EditRotate}}},
                        {TCell{LabelFlip, {SpeedButtonFlipHor}}}},
                       {8, 390}, {80, 390});
    SpeedButtonFlipVer->SetLeft(SpeedButtonFlipHor->GetLeft() + SpeedButtonFlipHor->GetWidth() + 10);

    // FFT: the group (200 pixels as designed) encloses its caption; the buttons and check box follow it.
    const int fftRight = Dialogfit::Enclose(GroupBoxFFT, 200 - Dialogfit::Inset);
    Dialogfit::FitButtons({Clear, Button7}, 75);
    for (TControl* c : std::initializer_list<TControl*>{Clear, Button7, CheckBox1})
        c->SetLeft(std::max(220, fftRight + Dialogfit::ColumnGap));

    // A page that needs more room than the page control has widens the dialog (it never narrows), the
    // button column keeping to its right edge. A page not yet shown has no size of its own: the page
    // control's display area is what it gets.
    const int pageWidth = PageControl1->DisplayRect().Width();
    int needed = 0;
    for (int i = 0; i < PageControl1->GetPageCount(); ++i) {
        TTabSheet* sheet = PageControl1->GetPages(i);
        for (int c = 0; c < sheet->GetControlCount(); ++c)
            needed = std::max(needed, sheet->GetControls(c)->GetLeft() + sheet->GetControls(c)->GetWidth() -
                                          pageWidth);
    }
    if (needed > 0) {
        SetClientWidth(GetClientWidth() + needed);
        PageControl1->SetWidth(PageControl1->GetWidth() + needed);
        for (TControl* b : std::initializer_list<TControl*>{Button1, Button2, Button3, SpeedButton1})
            b->SetLeft(b->GetLeft() + needed);
    }
}

// ---------------------------------------------------------------------------------------------------
// The maker the processing component opens the dialog through

namespace {

// The dialog as the processing component drives it: it owns the form and releases it with itself.
class TPreviewsDialog : public TPxPreviewsDialog {
public:
    explicit TPreviewsDialog(TPxImageProc* Owner) : FForm(std::make_unique<TfPreviews>(Owner)) {}
    void SetDefaultLockPreview(bool Value) override { FForm->LockPreviewOnOpen = Value; }
    void SetLanguage(TMsgLanguage Language) override { FForm->SetLanguage(Language); }
    void SetFont(TFont* Font) override { FForm->GetFont()->Assign(Font); }
    void SetOnProgress(TPxProgressEvent Value) override {
        FForm->ApplyProgress.OnProgress = std::move(Value);
    }
    void SetImageProc(TPxImageProc* Value) override { FForm->ApplyProgress.Sender = Value; }
    void SetPreviewBackground(TColor Value) override {
        FForm->PxImage1->SetBackGround(Value);
        FForm->PxImage2->SetBackGround(Value);
    }
    void SetFilterFolder(const AnsiString& Folder) override {
        FForm->OpenDialog1->SetInitialDir(Folder);
        FForm->SaveDialog1->SetInitialDir(Folder);
    }
    void SetEffects(TPreviewEffects Effects) override {
        FForm->Effects = Effects;
        FForm->InitialPage = nullptr;
    }
    TBitmap* GetPreviewBitmap() override { return FForm->PxImage1->GetFBitmap(); }
    void PreviewChanged() override { FForm->PxImage1->Update(); }
    TForm* GetForm() override { return FForm.get(); }
    int32_t ShowModal() override { return FForm->ShowModal(); }

private:
    std::unique_ptr<TfPreviews> FForm;
};

} // namespace

namespace Previews {

void InstallPreviewsDialog() {
    Pximageproc::PxPreviewsDialogFactory = [](TPxImageProc* Owner) -> std::unique_ptr<TPxPreviewsDialog> {
        return std::make_unique<TPreviewsDialog>(Owner);
    };
}

} // namespace Previews
