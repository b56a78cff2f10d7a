// The save parameters preview dialog: the form and its controls, the words of its captions, and the
// opener the I/O components show it through.
#include "imaging/views/iopreviews.h"

#include "imaging/views/dialogfit.h"
#include "imaging/views/previewform.h"

#include "imaging/core/pxutils.h"
#include "imaging/io/pxmio.h"
#include "platform/gui/graphics.h"
#include "platform/gui/menus.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using namespace Dialogfit;
using namespace Previewform;

namespace {

// The text given here stands until SetLanguage replaces it, and the positions serve as a first
// draft that ArrangePages adjusts to the width of the words.
TLabel* Caption(TWinControl* Parent, TComponent* Owner, int Left, int Top, const char* Text, int Width = 80) {
    auto* label = Place<TLabel>(Parent, Owner, Left, Top, Width, 13);
    label->SetCaption(Text);
    return label;
}

// A value label that keeps the width the arrangement gives it and wraps its text there.
void WrapValue(TLabel* Label) {
    // Automatic sizing goes off so that the label does not shrink or grow to its text;
    // PlaceSizeLabels then sets both width and height.
    Label->SetAutoSize(false);
    Label->SetWordWrap(true);
}

// The drop-down list style allows choosing but no typing, so the selection is one of Items or
// none. The entries keep the order given, which fixes the index of each; an empty list is allowed
// and leaves the entries to be added later.
TComboBox* List(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width,
                std::initializer_list<const char*> Items) {
    auto* combo = Place<TComboBox>(Parent, Owner, Left, Top, Width, 21);
    combo->SetStyle(csDropDownList);
    for (const char* item : Items)
        combo->GetItems()->Add(item);
    return combo;
}

TEdit* Edit(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width) {
    auto* edit = Place<TEdit>(Parent, Owner, Left, Top, Width, 21);
    // The text is cleared before the page builders attach their change handlers, so this does not
    // count as an edit by the user.
    edit->SetText("");
    return edit;
}

TCheckBox* Check(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width, const char* Text) {
    auto* box = Place<TCheckBox>(Parent, Owner, Left, Top, Width, 17);
    box->SetCaption(Text);
    return box;
}

// The arrows stand against the right edge of the field, in the same parent, so the field must be
// placed first. The range is set before the two are associated, and the thousands separator is off
// so that a value such as 1000 appears in the field as plain digits.
TUpDown* UpDownFor(TEdit* Edit, TComponent* Owner, int Min, int Max) {
    auto* updown =
        Place<TUpDown>(Edit->GetParent(), Owner, Edit->GetLeft() + Edit->GetWidth(), Edit->GetTop(), 15, 21);
    updown->SetMin(Min);
    updown->SetMax(Max);
    updown->SetThousands(false);
    updown->SetAssociate(Edit);
    return updown;
}

// Frequency is the distance between ticks: a quality bar of 100 with 5 has 20 intervals, the
// JPEG2000 rate bar of 1000 with 20 has 50.
TTrackBar* Bar(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width, int Max, int Frequency) {
    auto* bar = Place<TTrackBar>(Parent, Owner, Left, Top, Width, 28);
    bar->SetMin(0);
    bar->SetMax(Max);
    bar->SetFrequency(Frequency);
    bar->SetThumbLength(10);
    return bar;
}

// The panel's own colour is the value it shows, black to begin with. The caption is emptied
// because a panel would draw it over the colour; the click handler is attached by the page
// builders.
TPanel* Swatch(TWinControl* Parent, TComponent* Owner, int Left, int Top) {
    auto* panel = Place<TPanel>(Parent, Owner, Left, Top, 40, 20);
    panel->SetCaption("");
    panel->SetBevelOuter(bvLowered);
    panel->SetColor(clBlack);
    return panel;
}

} // namespace

TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner) {
    SetName("fIOPreviews");
    SetCaption("Parameters preview");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // 642 x 482 at 120 pixels per inch.
    SetClientWidth(514);
    // Both measures are scaled by 96 / 120: 642 becomes 513.6, taken as 514, and 482 becomes
    // 385.6, taken as 386.
    SetClientHeight(386);
    // The font is chosen before the controls are built and arranged, since the arrangement depends
    // on how wide the words are in it.
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    // BuildCommon comes first because it creates the page control and the sheets that the other
    // builders fill. ArrangePages comes after them all, as it reads the controls of every page.
    BuildCommon();
    BuildJPEGPages();
    BuildTIFFPages();
    BuildGIFPages();
    BuildSmallPages();
    BuildJ2000Page();
    ArrangePages();
    ColorDialog1 = new TColorDialog(this);

    SetPreviewFonts({PxImage1, PxImage2});
    // The private components: the I/O component saves every preview (streams without the library's
    // header, so that the figure is the size of the file) and reads the lossy ones back; the processor
    // reduces the colours of the lossless ones.
    FIO = new TPxImageIO(this);
    FIO->SetStreamHeaders(false);
    // The handler keeps a pointer to the form. That holds because the form owns the I/O component,
    // which therefore does not outlive it.
    FIO->SetOnProgress([this](TObject* s, int32_t per) { Progress(s, per); });
    FProc = new TPxImageProc(this);
    FProc->SetAutoUndo(false);
    Button4->SetEnabled(false);
    SetOnActivate([this](TObject* Sender) { FormActivate(Sender); });
    // The activation step runs once per showing (a colour dialog over the dialog must not reset it).
    SetOnHide([this](TObject*) { FFlags.Activated = false; });
}

TfIOPreviews::~TfIOPreviews() = default;

TIOPreviewsSizeLabels& TfIOPreviews::AddSizeLabels(TIOPreviewsPage Page, TTabSheet* Sheet, int Left,
                                                   int Top) {
    // The labels are recorded under their page, so that SetLanguage and PlaceSizeLabels can treat
    // the pages alike. The two pairs stand side by side here, and Stacked keeps its initial value.
    // The dashes hold the place until a size is known.
    TIOPreviewsSizeLabels& s = FSizes[Page];
    s.OriginalCaption = Caption(Sheet, this, Left, Top, "Original size:", 110);
    s.Original = Caption(Sheet, this, Left, Top + 16, "---", 110);
    s.CompressedCaption = Caption(Sheet, this, Left + 120, Top, "Compressed size:", 110);
    s.Compressed = Caption(Sheet, this, Left + 120, Top + 16, "---", 240);
    WrapValue(s.Compressed);
    return s;
}

TIOPreviewsSizeLabels& TfIOPreviews::AddSizeColumn(TIOPreviewsPage Page, TTabSheet* Sheet, int Left, int Top,
                                                   int ValueWidth) {
    // The same four labels as in AddSizeLabels, but one pair below the other, for pages whose
    // other controls leave just a narrow column free.
    TIOPreviewsSizeLabels& s = FSizes[Page];
    s.OriginalCaption = Caption(Sheet, this, Left, Top, "Original size:", 110);
    s.Original = Caption(Sheet, this, Left, Top + 16, "---", 110);
    s.CompressedCaption = Caption(Sheet, this, Left, Top + 42, "Compressed size:", 110);
    s.Compressed = Caption(Sheet, this, Left, Top + 58, "---", ValueWidth);
    WrapValue(s.Compressed);
    // PlaceSizeLabels reads this to keep the compressed size under the original one instead of
    // moving it to the right.
    s.Stacked = true;
    return s;
}

void TfIOPreviews::BuildCommon() {
    // The panel holds the two views and the progress bar in the left 410 pixels; the buttons stand
    // in a column from 420, directly on the form, so that ArrangePages can move them by
    // themselves.
    Panel2 = Place<TPanel>(this, this, 0, 0, 410, 166);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetCaption("");
    Label1 = Caption(Panel2, this, 8, 4, "Source:");
    Label2 = Caption(Panel2, this, 212, 4, "Result:");
    // 235 x 166 at 120 pixels per inch.
    PxImage1 = SourceView(Panel2, this, 8, 20, 188, 133);
    PxImage1->SetOnViewChange([this](TObject* s, int32_t c) { PxImage1ViewChange(s, c); });
    PxImage2 = Place<TPxImage>(Panel2, this, 212, 20, 188, 133);
    ProgressBar1 = Place<TProgressBar>(Panel2, this, 8, 156, 392, 8);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);

    Button1 = OkButton(this, this, 420, 20, 86);
    Button1->SetOnClick([this](TObject* s) { Button1Click(s); });
    Button2 = CancelButton(this, this, 420, 50, 86);
    Button4 = Place<TButton>(this, this, 420, 80, 86, 25);
    Button4->SetCaption("&Apply");
    Button4->SetOnClick([this](TObject* s) { Button4Click(s); });
    Button3 = Place<TButton>(this, this, 420, 120, 86, 25);
    Button3->SetCaption("&Preview");
    Button3->SetOnClick([this](TObject* s) { Button3Click(s); });
    SpeedButton1 = LockButton(this, this, 420, 148, 86, 20);
    SpeedButton1->SetOnClick([this](TObject* s) { SpeedButton1Click(s); });

    // The platform's page control draws its tabs at the top.
    PageControl1 = Place<TPageControl>(this, this, 8, 172, 498, 208);
    PageControl1->SetOnChange([this](TObject* s) { PageControl1Change(s); });
    PageControl1->SetOnChanging([this](TObject* s, bool& allow) { PageControl1Changing(s, allow); });
    // Several sheets share a caption, so the words cannot tell them apart. The page constant
    // passed last does: PageSheet finds a sheet by comparing its tag with that constant, whatever
    // the order of the tabs.
    TabSheetJPEG1 = Sheet(PageControl1, this, "TabSheetJPEG1", "JPEG", iopJPEG1);
    TabSheetJPEG2 = Sheet(PageControl1, this, "TabSheetJPEG2", "JPEG", iopJPEG2);
    TabSheetTIFF1 = Sheet(PageControl1, this, "TabSheetTIFF1", "TIFF", iopTIFF1);
    TabSheetTIFF2 = Sheet(PageControl1, this, "TabSheetTIFF2", "TIFF", iopTIFF2);
    TabSheetGIF1 = Sheet(PageControl1, this, "TabSheetGIF1", "GIF", iopGIF1);
    TabSheetGIF2 = Sheet(PageControl1, this, "TabSheetGIF2", "GIF", iopGIF2);
    TabSheetBMP1 = Sheet(PageControl1, this, "TabSheetBMP1", "BMP", iopBMP);
    TabSheetPCX1 = Sheet(PageControl1, this, "TabSheetPCX1", "PCX", iopPCX);
    TabSheetPNG1 = Sheet(PageControl1, this, "TabSheetPNG1", "PNG", iopPNG);
    TabSheetTGA1 = Sheet(PageControl1, this, "TabSheetTGA1", "TGA", iopTGA);
    TabSheetJ20001 = Sheet(PageControl1, this, "TabSheetJ20001", "JPEG2000", iopJ2000);
}

// The first page has the full set of JPEG settings, the second the quality alone. Each has its own
// slider, field and size labels, so a change to one page's controls leaves the other's untouched.
void TfIOPreviews::BuildJPEGPages() {
    TTabSheet* p = TabSheetJPEG1;
    LabelQuality1 = Caption(p, this, 8, 12, "Quality:", 60);
    TrackBar13 = Bar(p, this, 70, 6, 200, 100, 5);
    Edit22 = Edit(p, this, 276, 8, 41);
    GroupBoxJPEGAdvanced = Group(p, this, 8, 40, 330, 132, " Advanced ");
    LabelDCTMethod = Caption(GroupBoxJPEGAdvanced, this, 8, 22, "DCT method:", 110);
    ComboBox1 = List(GroupBoxJPEGAdvanced, this, 130, 18, 100, {"ISLOW", "IFAST", "FLOAT"});
    LabelSmoothing = Caption(GroupBoxJPEGAdvanced, this, 8, 50, "Smoothing factor:", 110);
    Edit23 = Edit(GroupBoxJPEGAdvanced, this, 130, 46, 49);
    // The smoothing factor is limited to 0..100 by the arrows; the field itself still accepts
    // typing, which goes to JPEG1EditsChange.
    UpDown11 = UpDownFor(Edit23, this, 0, 100);
    LabelJPEGPhotometric = Caption(GroupBoxJPEGAdvanced, this, 8, 78, "Photometric:", 110);
    ComboBox13 =
        List(GroupBoxJPEGAdvanced, this, 130, 74, 100, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
    CheckBox2 = Check(GroupBoxJPEGAdvanced, this, 8, 108, 150, "&Optimal Huffman");
    CheckBox3 = Check(GroupBoxJPEGAdvanced, this, 170, 108, 150, "P&rogressive");
    // Handlers are attached after the lists are filled, so building the page raises none of them.
    // A control added to this page must join one of these loops, or its changes go unnoticed.
    // Lists, check boxes and the slider share one handler, while the typed fields have another.
    for (TComboBox* c : {ComboBox1, ComboBox13})
        c->SetOnChange([this](TObject* s) { JPEG1Change(s); });
    for (TCheckBox* c : {CheckBox2, CheckBox3})
        c->SetOnClick([this](TObject* s) { JPEG1Change(s); });
    TrackBar13->SetOnChange([this](TObject* s) { JPEG1Change(s); });
    for (TEdit* e : {Edit22, Edit23})
        e->SetOnChange([this](TObject* s) { JPEG1EditsChange(s); });
    // Beside the group.
    AddSizeColumn(iopJPEG1, p, 346, 48, 140);

    // From here on p is the second sheet; the group and the controls above keep the parent they
    // were created with.
    p = TabSheetJPEG2;
    LabelQuality2 = Caption(p, this, 8, 12, "Quality:", 60);
    TrackBar2 = Bar(p, this, 70, 6, 250, 100, 5);
    Edit16 = Edit(p, this, 326, 8, 41);
    TrackBar2->SetOnChange([this](TObject* s) { TrackBar2Change(s); });
    Edit16->SetOnChange([this](TObject* s) { Edit16Change(s); });
    AddSizeLabels(iopJPEG2, p, 8, 44);
}

void TfIOPreviews::BuildTIFFPages() {
    TTabSheet* p = TabSheetTIFF1;
    LabelTIFFCompression1 = Caption(p, this, 8, 8, "Compression:");
    // This list and ComboBox16 on the second TIFF page are created without entries, unlike the
    // other lists, so they must be filled before a compression can be chosen.
    ComboBox2 = List(p, this, 90, 4, 120, {});
    LabelTIFFImageIndex = Caption(p, this, 220, 8, "Image index:");
    Edit1 = Edit(p, this, 300, 4, 45);
    UpDown1 = UpDownFor(Edit1, this, 0, 1000);
    LabelTIFFPhotometric = Caption(p, this, 8, 34, "Photometric:");
    ComboBox3 = List(p, this, 90, 30, 150,
                     {"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK",
                      "YCBCR", "CIELAB"});
    LabelTIFFColors1 = Caption(p, this, 250, 34, "Colors:", 50);
    ComboBox4 = List(p, this, 300, 30, 60, {"B/W", "16", "256", "65536", "16M"});
    // Four rows of 25 pixels in the group; ArrangePages places them across.
    GroupBoxScanned = Group(p, this, 8, 56, 360, 118, " Scanned document info ");
    // Positions from here on are relative to the group, not to the sheet, because the group is the
    // parent.
    TGroupBox* g = GroupBoxScanned;
    LabelTIFFName = Caption(g, this, 8, 20, "Name:", 70);
    Edit4 = Edit(g, this, 80, 16, 80);
    LabelTIFFDescription = Caption(g, this, 188, 20, "Description:", 70);
    Edit5 = Edit(g, this, 260, 16, 76);
    LabelTIFFPageName = Caption(g, this, 8, 45, "Page name:", 70);
    Edit6 = Edit(g, this, 80, 41, 80);
    LabelTIFFPageNumber = Caption(g, this, 176, 45, "Page number:", 78);
    Edit7 = Edit(g, this, 256, 41, 34);
    LabelTIFFOf = Caption(g, this, 294, 45, "of", 14);
    Edit8 = Edit(g, this, 312, 41, 36);
    LabelTIFFXPos = Caption(g, this, 8, 70, "Horizontal position (inch):", 170);
    Edit2 = Edit(g, this, 180, 66, 50);
    LabelTIFFYPos = Caption(g, this, 8, 95, "Vertical position (inch):", 170);
    Edit3 = Edit(g, this, 180, 91, 50);
    for (TComboBox* c : {ComboBox2, ComboBox3, ComboBox4})
        c->SetOnChange([this](TObject* s) { TIFF1Change(s); });
    // The arrows of UpDown1 need no handler of their own: they write into Edit1, whose change is
    // handled here.
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->SetOnChange([this](TObject* s) { TIFF1Change(s); });
    AddSizeColumn(iopTIFF1, p, 376, 62, 110);

    p = TabSheetTIFF2;
    LabelTIFFCompression2 = Caption(p, this, 8, 8, "Compression:");
    ComboBox16 = List(p, this, 90, 4, 130, {});
    LabelTIFFColors2 = Caption(p, this, 8, 36, "Colors:");
    ComboBox17 = List(p, this, 90, 32, 90, {"2", "16", "256", "16777216"});
    for (TComboBox* c : {ComboBox16, ComboBox17})
        c->SetOnChange([this](TObject* s) { TIFF2Change(s); });
    AddSizeLabels(iopTIFF2, p, 236, 8);
}

void TfIOPreviews::BuildGIFPages() {
    // Both GIF pages use this one list, so an index means the same on each. Entry i stands for 2
    // to the power i + 1 colours: entry 0 is black and white, entry 3 is 16 and entry 7 is 256. A
    // new entry in the middle would break that relation.
    const std::initializer_list<const char*> colours = {"B/W", "4", "8", "16", "32", "64", "128", "256"};
    TTabSheet* p = TabSheetGIF1;
    LabelGIFImageIndex = Caption(p, this, 8, 8, "Image index:");
    Edit9 = Edit(p, this, 90, 4, 45);
    UpDown2 = UpDownFor(Edit9, this, 0, 1000);
    // Rows of 26 pixels, then the group; ArrangePages places them across.
    LabelGIFColors1 = Caption(p, this, 8, 34, "Colors:");
    ComboBox5 = List(p, this, 90, 30, 70, colours);
    CheckBox4 = Check(p, this, 8, 58, 100, "&Transparent:");
    LabelTranspColor = Caption(p, this, 120, 60, "Transparent color:", 100);
    Panel3 = Swatch(p, this, 224, 56);
    CheckBox5 = Check(p, this, 8, 84, 100, "I&nterlaced:");
    LabelGIFBackground = Caption(p, this, 120, 86, "Background:", 100);
    Panel4 = Swatch(p, this, 224, 82);
    GroupBoxGIFAdvanced = Group(p, this, 8, 106, 360, 68, " Advanced ");
    TGroupBox* g = GroupBoxGIFAdvanced;
    LabelDelay = Caption(g, this, 8, 20, "Delay time:", 70);
    Edit12 = Edit(g, this, 80, 16, 40);
    LabelDelayUnit = Caption(g, this, 124, 20, "1/100 s", 44);
    LabelGIFXPos = Caption(g, this, 176, 20, "Horizontal position:", 110);
    Edit10 = Edit(g, this, 300, 16, 50);
    LabelGIFYPos = Caption(g, this, 176, 45, "Vertical position:", 110);
    Edit11 = Edit(g, this, 300, 41, 50);
    ComboBox5->SetOnChange([this](TObject* s) { GIF1Change(s); });
    for (TCheckBox* c : {CheckBox4, CheckBox5})
        c->SetOnClick([this](TObject* s) { GIF1Change(s); });
    for (TEdit* e : {Edit9, Edit10, Edit11, Edit12})
        e->SetOnChange([this](TObject* s) { GIF1Change(s); });
    // The swatches of the GIF, PNG and TGA pages share SwatchClick, which gets the clicked panel
    // as its sender. A new swatch has to be joined to it in the same way.
    for (TPanel* sw : {Panel3, Panel4})
        sw->SetOnClick([this](TObject* s) { SwatchClick(s); });
    AddSizeColumn(iopGIF1, p, 376, 8, 110);

    p = TabSheetGIF2;
    LabelGIFColors2 = Caption(p, this, 8, 8, "Colors:");
    ComboBox18 = List(p, this, 90, 4, 70, colours);
    ComboBox18->SetOnChange([this](TObject* s) { GIF2Change(s); });
    AddSizeLabels(iopGIF2, p, 8, 44);
}

// Four formats with few settings, one sheet each. Every page follows the same steps: create the
// lists with their entries, attach the page's single change handler, then add the size labels
// below.
void TfIOPreviews::BuildSmallPages() {
    TTabSheet* p = TabSheetBMP1;
    LabelBMPCompression = Caption(p, this, 8, 8, "Compression:");
    ComboBox6 = List(p, this, 90, 4, 120, {"UNCOMPRESSED", "RLE"});
    LabelBMPColors = Caption(p, this, 8, 36, "Colors:");
    // The entries differ from format to format: BMP has six depths here, PCX four, PNG and TGA
    // three. An index from one page therefore must not be used on another: 2 is 256 colours for
    // BMP but 16M for PNG.
    ComboBox7 = List(p, this, 90, 32, 120, {"B/W", "16", "256", "65536", "16M", "16M (32bit)"});
    for (TComboBox* c : {ComboBox6, ComboBox7})
        c->SetOnChange([this](TObject* s) { BMPChange(s); });
    AddSizeLabels(iopBMP, p, 8, 100);

    p = TabSheetPCX1;
    LabelPCXCompression = Caption(p, this, 8, 8, "Compression:");
    ComboBox8 = List(p, this, 90, 4, 120, {"UNCOMPRESSED", "RLE"});
    LabelPCXColors = Caption(p, this, 8, 36, "Colors:");
    ComboBox9 = List(p, this, 90, 32, 120, {"B/W", "16", "256", "16M"});
    for (TComboBox* c : {ComboBox8, ComboBox9})
        c->SetOnChange([this](TObject* s) { PCXChange(s); });
    AddSizeLabels(iopPCX, p, 8, 100);

    p = TabSheetPNG1;
    LabelPNGColors = Caption(p, this, 8, 8, "Colors:");
    ComboBox10 = List(p, this, 90, 4, 80, {"B/W", "256", "16M"});
    LabelPNGBackground = Caption(p, this, 190, 8, "Background:");
    Panel1 = Swatch(p, this, 270, 4);
    GroupBoxPNGAdvanced = Group(p, this, 8, 32, 330, 72, " Advanced ");
    LabelPNGFilter = Caption(GroupBoxPNGAdvanced, this, 8, 22, "Filter:", 82);
    ComboBox11 = List(GroupBoxPNGAdvanced, this, 92, 18, 80, {"None", "Sub", "Paeth"});
    CheckBox6 = Check(GroupBoxPNGAdvanced, this, 190, 20, 120, "I&nterlaced:");
    LabelPNGCompression = Caption(GroupBoxPNGAdvanced, this, 8, 48, "Compression:", 82);
    // The ten entries are arranged so that the index equals the level shown: None is 0, the entry
    // 3 is at index 3 and Max is 9.
    ComboBox12 =
        List(GroupBoxPNGAdvanced, this, 92, 44, 80, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"});
    for (TComboBox* c : {ComboBox10, ComboBox11, ComboBox12})
        c->SetOnChange([this](TObject* s) { PNGChange(s); });
    CheckBox6->SetOnClick([this](TObject* s) { PNGChange(s); });
    Panel1->SetOnClick([this](TObject* s) { SwatchClick(s); });
    AddSizeLabels(iopPNG, p, 8, 112);

    p = TabSheetTGA1;
    LabelTGAColors = Caption(p, this, 8, 8, "Colors:");
    ComboBox14 = List(p, this, 90, 4, 80, {"B/W", "256", "16M"});
    LabelTGABackground = Caption(p, this, 190, 8, "Background:");
    Panel5 = Swatch(p, this, 270, 4);
    CheckBox1 = Check(p, this, 8, 34, 120, "Compression:");
    LabelTGAName = Caption(p, this, 8, 62, "Name:");
    Edit13 = Edit(p, this, 90, 58, 200);
    LabelTGADescription = Caption(p, this, 8, 88, "Description:");
    Edit14 = Edit(p, this, 90, 84, 200);
    ComboBox14->SetOnChange([this](TObject* s) { TGAChange(s); });
    CheckBox1->SetOnClick([this](TObject* s) { TGAChange(s); });
    // The two text fields use the same handler as the list and the check box, so each typed
    // character counts as a change of the TGA settings.
    for (TEdit* e : {Edit13, Edit14})
        e->SetOnChange([this](TObject* s) { TGAChange(s); });
    Panel5->SetOnClick([this](TObject* s) { SwatchClick(s); });
    AddSizeLabels(iopTGA, p, 8, 116);
}

void TfIOPreviews::BuildJ2000Page() {
    TTabSheet* p = TabSheetJ20001;
    LabelRate = Caption(p, this, 8, 12, "Rate:", 60);
    TrackBar1 = Bar(p, this, 70, 6, 250, 1000, 20);
    Edit15 = Edit(p, this, 326, 8, 45);
    LabelJ2000Photometric = Caption(p, this, 8, 44, "Photometric:");
    ComboBox15 = List(p, this, 90, 40, 100, {"GrayScale", "RGB", "YCbCr"});
    // The slider and the photometric list share a handler, while the typed rate has its own.
    TrackBar1->SetOnChange([this](TObject* s) { TrackBar1Change(s); });
    ComboBox15->SetOnChange([this](TObject* s) { TrackBar1Change(s); });
    Edit15->SetOnChange([this](TObject* s) { Edit15Change(s); });
    AddSizeLabels(iopJ2000, p, 8, 100);
}

// ---------------------------------------------------------------------------------------------------
// Arrangement

TfIOPreviews::TPageArrangement TfIOPreviews::ArrangeGroupPage(TIOPreviewsPage Page) {
    // Three reaches to the right are collected: top for the controls directly on the sheet, inner
    // for those inside the group, measured in the group, and right for the group itself once
    // Enclose has fitted it around inner.
    int top = 0, inner = 0, right = 0;
    switch (Page) {
    case iopJPEG1:
        // Each inner brace is a row, and each cell in it a label followed by the fields that
        // belong to it.
        top = Grid(Inset, {{{LabelQuality1, {TrackBar13, Edit22}}}});
        inner = Grid(Inset, {{{LabelDCTMethod, {ComboBox1}}},
                             {{LabelSmoothing, {Edit23, UpDown11}}},
                             {{LabelJPEGPhotometric, {ComboBox13}}}});
        // The check boxes form a grid of their own, apart from the labelled rows above; the wider
        // of the two decides how wide the group must be.
        inner = std::max(inner, Grid(Inset, {{{CheckBox2, {}}, {CheckBox3, {}}}}));
        right = Enclose(GroupBoxJPEGAdvanced, inner);
        break;
    case iopTIFF1:
        top = Grid(Inset, {{{LabelTIFFCompression1, {ComboBox2}}, {LabelTIFFImageIndex, {Edit1, UpDown1}}},
                           {{LabelTIFFPhotometric, {ComboBox3}}, {LabelTIFFColors1, {ComboBox4}}}});
        inner =
            Grid(Inset, {{{LabelTIFFName, {Edit4}}, {LabelTIFFDescription, {Edit5}}},
                         {{LabelTIFFPageName, {Edit6}}, {LabelTIFFPageNumber, {Edit7, LabelTIFFOf, Edit8}}}});
        // The two position rows have long labels and are laid out separately from the four short
        // fields above, so the larger reach of both grids is what the group has to enclose.
        inner = std::max(inner, Grid(Inset, {{{LabelTIFFXPos, {Edit2}}}, {{LabelTIFFYPos, {Edit3}}}}));
        right = Enclose(GroupBoxScanned, inner);
        break;
    case iopGIF1:
        top = Grid(Inset, {{{LabelGIFImageIndex, {Edit9, UpDown2}}},
                           {{LabelGIFColors1, {ComboBox5}}},
                           {{CheckBox4, {}}, {LabelTranspColor, {Panel3}}},
                           {{CheckBox5, {}}, {LabelGIFBackground, {Panel4}}}});
        // The empty cell in the second row holds the first column free, so that the vertical
        // position comes to stand under the horizontal one.
        inner = Grid(Inset, {{{LabelDelay, {Edit12, LabelDelayUnit}}, {LabelGIFXPos, {Edit10}}},
                             {{nullptr, {}}, {LabelGIFYPos, {Edit11}}}});
        right = Enclose(GroupBoxGIFAdvanced, inner);
        break;
    default:
        // Pages without this group-and-column form are passed on, so ArrangePages can call this
        // method for every page.
        return ArrangePlainPage(Page);
    }
    // The sizes stand in a column beside the rest.
    right = std::max(top, right);
    return {right, right + ColumnGap};
}

// Lays out the simpler pages. The result carries the right edge of the widest row and the left
// edge for the size labels, which is the plain inset except on the second TIFF page.
TfIOPreviews::TPageArrangement TfIOPreviews::ArrangePlainPage(TIOPreviewsPage Page) {
    int right = 0;
    switch (Page) {
    case iopJPEG2:
        right = Grid(Inset, {{{LabelQuality2, {TrackBar2, Edit16}}}});
        break;
    case iopTIFF2:
        // The sizes stand beside the lists.
        right = Grid(Inset, {{{LabelTIFFCompression2, {ComboBox16}}}, {{LabelTIFFColors2, {ComboBox17}}}});
        return {right, right + ColumnGap};
    case iopGIF2:
        right = Grid(Inset, {{{LabelGIFColors2, {ComboBox18}}}});
        break;
    case iopBMP:
        right = Grid(Inset, {{{LabelBMPCompression, {ComboBox6}}}, {{LabelBMPColors, {ComboBox7}}}});
        break;
    case iopPCX:
        right = Grid(Inset, {{{LabelPCXCompression, {ComboBox8}}}, {{LabelPCXColors, {ComboBox9}}}});
        break;
    case iopPNG:
        right = Grid(Inset, {{{LabelPNGColors, {ComboBox10}}, {LabelPNGBackground, {Panel1}}}});
        // The group is sized first, from the grid inside it, and its edge is then compared with
        // the row above; the page is as wide as the larger.
        right = std::max(right, Enclose(GroupBoxPNGAdvanced,
                                        Grid(Inset, {{{LabelPNGFilter, {ComboBox11}}, {CheckBox6, {}}},
                                                     {{LabelPNGCompression, {ComboBox12}}}})));
        break;
    case iopTGA:
        right = Grid(Inset, {{{LabelTGAColors, {ComboBox14}}, {LabelTGABackground, {Panel5}}}});
        // The check box, and below it the two text fields, are measured apart from the colour row,
        // and each step keeps the larger reach so far.
        right = std::max(right, Grid(Inset, {{{CheckBox1, {}}}}));
        right = std::max(right, Grid(Inset, {{{LabelTGAName, {Edit13}}}, {{LabelTGADescription, {Edit14}}}}));
        break;
    case iopJ2000:
        right = Grid(Inset, {{{LabelRate, {TrackBar1, Edit15}}}, {{LabelJ2000Photometric, {ComboBox15}}}});
        break;
    default:
        break;
    }
    // The sizes stand under the rest.
    return {right, Inset};
}

// Places the four labels from Left and returns the width the page needs for them. Only horizontal
// positions and the size of the compressed value change; the tops set by the builders stay.
int TfIOPreviews::PlaceSizeLabels(TIOPreviewsSizeLabels& Sizes, int Left, const TSize& Page) {
    // Room for the original size's value, which is written later.
    const int value =
        std::max(Sizes.OriginalCaption->GetWidth(), TextWidthIn(Sizes.Original, "9999999999 bytes"));
    Sizes.OriginalCaption->SetLeft(Left);
    Sizes.Original->SetLeft(Left);
    // Side by side, the second pair starts after the room kept for the first: with Left = 8 and a
    // value 110 wide it begins at 118 plus ColumnGap.
    const int second = Sizes.Stacked ? Left : Left + value + ColumnGap;
    Sizes.CompressedCaption->SetLeft(second);
    Sizes.Compressed->SetLeft(second);
    // The compressed value does not count, since it wraps. Stacked pairs share one column, which
    // must also hold the original size; side by side, that room is already part of second.
    const int need = std::max(Sizes.Stacked ? value : 0, Sizes.CompressedCaption->GetWidth());
    // The compressed size, or a failure's reason, wraps at the page's edge in up to three lines, as
    // far down as the page goes.
    const int line = Sizes.CompressedCaption->GetHeight();
    // The value takes what the page leaves, but never less than need. On a page that is too narrow
    // it runs past the edge for now, and the returned width makes ArrangePages widen the dialog
    // and place it again.
    Sizes.Compressed->SetWidth(std::max(Page.cx - second - Inset, need));
    // With a line of 13, a label with 64 pixels below it gets 39, three lines; with 20 left it
    // gets 20, and with 5 left it still gets one line of 13.
    Sizes.Compressed->SetHeight(std::clamp(Page.cy - Sizes.Compressed->GetTop(), line, 3 * line));
    return second + need + Inset;
}

// Run once by the constructor for the first words and again by SetLanguage for each new language.
// It arranges every page, finds the widest need among them and, if the page control is too narrow
// for it, widens the dialog and places the size labels a second time.
void TfIOPreviews::ArrangePages() {
    FitButtonColumn(this, {Button1, Button2, Button3, Button4, SpeedButton1});
    // Indexed by the page constant itself, so the array must be longer than the value of iopJ2000.
    std::array<TPageArrangement, 12> arranged{};
    // A function and not a value, because the page control is read again after it has been
    // widened.
    auto page = [this] {
        const TRect r = PageControl1->DisplayRect();
        return TSize{r.Width(), r.Height()};
    };
    const TSize size = page();
    int need = 0;
    for (int p = iopJPEG1; p <= iopJ2000; ++p) {
        arranged[size_t(p)] = ArrangeGroupPage(TIOPreviewsPage(p));
        // PlaceSizeLabels both places the labels for the present width and reports its need, so
        // when the dialog is wide enough this first pass is final.
        need = std::max({need, arranged[size_t(p)].Right + Inset,
                         PlaceSizeLabels(FSizes[size_t(p)], arranged[size_t(p)].SizesLeft, size)});
    }
    if (need <= size.cx) return;
    // Longer words than the dialog was drawn for: it grows wider, the buttons keep to its right edge.
    const int more = need - size.cx;
    SetClientWidth(GetClientWidth() + more);
    PageControl1->SetWidth(PageControl1->GetWidth() + more);
    for (TControl* c : std::initializer_list<TControl*>{Button1, Button2, Button3, Button4, SpeedButton1})
        c->SetLeft(c->GetLeft() + more);
    // The left-hand controls stay where they are, but the compressed values run to the page's
    // right edge and must follow it.
    for (int p = iopJPEG1; p <= iopJ2000; ++p)
        PlaceSizeLabels(FSizes[size_t(p)], arranged[size_t(p)].SizesLeft, page());
}

TTabSheet* TfIOPreviews::PageSheet(TIOPreviewsPage Page) const {
    // Searches by tag and not by position, so the order of the tabs may change freely. The result
    // is null when no sheet carries the page, and a caller has to allow for that.
    for (int i = 0; i < PageControl1->GetPageCount(); ++i)
        if (PageControl1->GetPages(i)->Tag() == Page) return PageControl1->GetPages(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Words

void TfIOPreviews::SetLanguage(TMsgLanguage Language) {
    // The words are drawn as written in a font of their language's character set.
    GetFont()->SetCharset(Pxutils::PxLanguageCharset(Language));
    // These helpers fetch a word and dress it the way its control needs: Quality becomes
    // "Quality:" for a label, Advanced becomes " Advanced " with a blank on each side for a
    // group's frame.
    auto w = [Language](TMsgLanguageWords Word) { return Pxutils::pxmsg(Word, Language); };
    auto colon = [&](TMsgLanguageWords Word) { return w(Word) + ":"; };
    auto blanks = [&](TMsgLanguageWords Word) { return " " + w(Word) + " "; };
    SetCaption(w(PXMSG_PARAMETERSPREVIEW));
    SetFrameWords({Label1, Label2, Button1, Button2, Button3, SpeedButton1}, Language);
    // Apply is set here because SetFrameWords is given the other buttons and the two view labels,
    // but not this one.
    Button4->SetCaption(w(PXMSG_APPLY));
    for (TLabel* l : {LabelQuality1, LabelQuality2})
        l->SetCaption(colon(PXMSG_QUALITY));
    LabelDCTMethod->SetCaption(colon(PXMSG_DCTMETHOD));
    LabelSmoothing->SetCaption(colon(PXMSG_SMOOTHINGFACTOR));
    for (TLabel* l : {LabelJPEGPhotometric, LabelTIFFPhotometric, LabelJ2000Photometric})
        l->SetCaption(colon(PXMSG_PHOTOMETRIC));
    CheckBox2->SetCaption(w(PXMSG_OPTIMALHUFFMAN));
    CheckBox3->SetCaption(w(PXMSG_PROGRESSIVE));
    for (const TIOPreviewsSizeLabels& s : FSizes) {
        // An entry of FSizes whose page never got size labels holds null pointers and is passed
        // over.
        if (s.OriginalCaption == nullptr) continue;
        s.OriginalCaption->SetCaption(colon(PXMSG_ORIGINALSIZE));
        s.CompressedCaption->SetCaption(colon(PXMSG_COMPRESSEDSIZE));
    }
    for (TGroupBox* g : {GroupBoxJPEGAdvanced, GroupBoxGIFAdvanced, GroupBoxPNGAdvanced})
        g->SetCaption(blanks(PXMSG_ADVANCED));
    LabelRate->SetCaption(colon(PXMSG_RATE));
    for (TLabel* l : {LabelTIFFCompression1, LabelTIFFCompression2, LabelBMPCompression, LabelPCXCompression,
                      LabelPNGCompression})
        l->SetCaption(colon(PXMSG_COMPRESSION));
    // On the TGA page compression is a check box and not a label, so it takes the same word apart
    // from the loop above.
    CheckBox1->SetCaption(colon(PXMSG_COMPRESSION));
    for (TLabel* l : {LabelTIFFImageIndex, LabelGIFImageIndex})
        l->SetCaption(colon(PXMSG_IMAGEINDEX));
    GroupBoxScanned->SetCaption(blanks(PXMSG_SCANNDEDDOCUMENTINFO));
    for (TLabel* l : {LabelTIFFName, LabelTGAName})
        l->SetCaption(colon(PXMSG_NAME));
    for (TLabel* l : {LabelTIFFDescription, LabelTGADescription})
        l->SetCaption(colon(PXMSG_DESCRIPTION));
    LabelTIFFPageName->SetCaption(colon(PXMSG_PAGENAME));
    LabelTIFFPageNumber->SetCaption(colon(PXMSG_PAGENUMBER));
    LabelTIFFOf->SetCaption(w(PXMSG_OF));
    LabelTIFFXPos->SetCaption(colon(PXMSG_HORIZPOSITIONINCH));
    LabelTIFFYPos->SetCaption(colon(PXMSG_VERTPOSITIONINCH));
    for (TLabel* l : {LabelTIFFColors1, LabelTIFFColors2, LabelGIFColors1, LabelGIFColors2, LabelBMPColors,
                      LabelPCXColors, LabelPNGColors, LabelTGAColors})
        l->SetCaption(colon(PXMSG_COLORS));
    CheckBox4->SetCaption(colon(PXMSG_TRANSPARENT));
    LabelTranspColor->SetCaption(colon(PXMSG_TRANSPARENTCOLOR));
    CheckBox5->SetCaption(colon(PXMSG_INTERLACED));
    CheckBox6->SetCaption(w(PXMSG_INTERLACED));
    for (TLabel* l : {LabelGIFBackground, LabelPNGBackground, LabelTGABackground})
        l->SetCaption(colon(PXMSG_BACKGROUND));
    LabelGIFXPos->SetCaption(colon(PXMSG_HORIZPOSITION));
    LabelGIFYPos->SetCaption(colon(PXMSG_VERTPOSITION));
    LabelDelay->SetCaption(colon(PXMSG_DELAYTIME));
    LabelPNGFilter->SetCaption(colon(PXMSG_FILTER));
    // Kept for later use rather than shown at once; the ampersand makes the word's first letter
    // its shortcut key.
    FPaletteCancel = "&" + w(PXMSG_CANCEL);
    // This has to come last: the widths it measures are those of the captions and the font's
    // character set chosen above.
    ArrangePages();
}

// ---------------------------------------------------------------------------------------------------
// The opener

namespace Iopreviews {

// Opens the dialog modally and returns true only when it was closed with OK. Missing parameters, a
// missing picture or refused pages give false as well, so the caller cannot tell these from a
// cancel.
bool RunIOPreviews(TComponent* Owner, const TIOPreviewsOpening& Opening,
                   const std::function<void(TForm*)>& BeforeShow) {
    if (Opening.Params == nullptr || Opening.Picture == nullptr) return false;
    // The form lives for this call alone and is destroyed on every way out, including the early
    // return below.
    auto form = std::make_unique<TfIOPreviews>(Owner);
    form->LockPreviewOnOpen = Opening.Options.Contains(ioppDefaultLockPreview);
    form->Button4->SetVisible(Opening.Options.Contains(ioppApplyButton));
    form->IOParams = Opening.Params;
    form->SimplifiedDialog = Opening.Simplified;
    form->DitherMethod = Opening.DitherMethod;
    // The font first: the words then set the character set they are drawn in.
    if (Opening.Font != nullptr) form->GetFont()->Assign(Opening.Font);
    form->SetLanguage(Opening.Language);
    form->PxImage1->GetPxBitmap()->Assign(Opening.Picture);
    form->PxImage1->Update();
    // When the pages cannot be set up the dialog is never shown, and BeforeShow is not called
    // either.
    if (!form->SetPreviewParams(Opening.Pages)) return false;
    // Called last before showing, so that the callback gets a form with its language, picture and
    // pages in place and its changes are not overwritten here. It may be empty, as it is for the
    // multi-image component.
    if (BeforeShow) BeforeShow(form.get());
    return form->ShowModal() == mrOk;
}

// Connects the two I/O components to this dialog through function hooks, so that they can open it
// without naming its class. It must run before either component is asked for the preview.
void InstallIOPreviewsDialog() {
    Pximageio::PxIOPreviewsDialog = [](TPxImageIO* IO, TPreviewParams Pages) {
        // The opening only borrows what the component holds. The dialog is modal, so the
        // component's parameters and picture are needed just until RunIOPreviews returns.
        TIOPreviewsOpening o;
        o.Params = IO->GetParams();
        o.Picture = IO->GetPxBitmap();
        o.Options = IO->GetIOPreviewParams();
        o.Simplified = IO->GetSimplifiedParamsDialogs();
        o.DitherMethod = IO->GetDefaultDitherMethod();
        o.Language = IO->GetMsgLanguage();
        o.Font = IO->GetPreviewFont();
        o.Pages = Pages;
        // The component's own event gets the finished form before it appears, provided a handler
        // is assigned. Capturing the component by pointer is enough, as the callback runs within
        // this call.
        return RunIOPreviews(IO, o, [IO](TForm* Form) {
            if (IO->GetOnIOPreview()) IO->GetOnIOPreview()(IO, Form);
        });
    };
    // The multi-image component passes the selected image's framework bitmap and its record.
    Pxmio::PxMIOPreviewsDialog = [](TPxImageMIO* MIO, TBitmap* Bitmap, TIOParamsVals* Params,
                                    TPreviewParams Pages) {
        // The test belongs here because the address of the local picture below is never null, so
        // the check in RunIOPreviews could not notice a missing bitmap.
        if (Bitmap == nullptr) return false;
        // The wrapper is a local object; it stays alive for as long as the dialog is open, because
        // RunIOPreviews returns only after the dialog has closed.
        TPxBitmap picture;
        picture.EncapsulateTBitmap(Bitmap, false);
        TIOPreviewsOpening o;
        o.Params = Params;
        o.Picture = &picture;
        o.Options = MIO->GetIOPreviewParams();
        o.Simplified = MIO->GetSimplifiedParamsDialogs();
        o.DitherMethod = MIO->GetDefaultDitherMethod();
        o.Language = MIO->GetMsgLanguage();
        o.Font = MIO->GetPreviewFont();
        o.Pages = Pages;
        return RunIOPreviews(MIO, o, nullptr);
    };
}

} // namespace Iopreviews
