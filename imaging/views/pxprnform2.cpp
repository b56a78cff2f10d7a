// The compact print dialog: its controls and captions, reading its fields, the preview and the print,
// and the helpers the full-window preview shares.
#include "imaging/views/pxprnform2.h"

#include "imaging/core/pxutils.h"
#include "imaging/views/dialogfit.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>

namespace Pxprnform2 {

// Tells whether lengths are typed in centimetres, be the unit fixed or the user's choice. The
// other units are treated as inches throughout, with a divisor of 1.
bool IsCentimetres(TPxDialogsMeasureUnit Unit) {
    return Unit == pxduCm || Unit == pxduSelectableDefCm;
}

// The buttons are numbered 1 to 9 row by row, so 1 to 3 are the top row and 7 to 9 the bottom one.
// Numbers outside that range count as the centre.
TPxVerticalPos VerticalPosOf(int32_t DownButton) {
    if (DownButton >= 7 && DownButton <= 9) return pxvpBOTTOM;
    if (DownButton >= 1 && DownButton <= 3) return pxvpTOP;
    return pxvpCENTER;
}

// Columns repeat every three buttons: 1, 4 and 7 are left, 3, 6 and 9 right. Button 6 thus gives
// right here and centre in VerticalPosOf.
TPxHorizontalPos HorizontalPosOf(int32_t DownButton) {
    if (DownButton == 1 || DownButton == 4 || DownButton == 7) return pxhpLEFT;
    if (DownButton == 3 || DownButton == 6 || DownButton == 9) return pxhpRIGHT;
    return pxhpCENTER;
}

// Takes the index in the size list, so both forms must fill their lists in this order. Index 1
// goes through the default branch, as does -1 for a list with nothing selected, and both mean fit
// to page.
TPxSize SizeOf(int32_t ItemIndex) {
    switch (ItemIndex) {
    case 0:
        return pxsNORMAL;
    case 2:
        return pxsFITTOPAGESTRETCH;
    case 3:
        return pxsSPECIFIEDSIZE;
    default:
        return pxsFITTOPAGE;
    }
}

// Default stands in for text that does not read as a number, such as a field the user has just
// emptied, so half-typed input still yields a layout.
double NumberOf(const AnsiString& Text, double Default) {
    return double(Pxutils::PxStrToFloatDef(Text, Default));
}

AnsiString NumberText(double Value) {
    return Sysutils::FloatToStr(Value);
}

AnsiString SteppedText(const AnsiString& Text, TUDBtnType Button, double Step, double Floor) {
    double v = NumberOf(Text, 0) + (Button == btNext ? Step : -Step);
    // Rounded to the step's hundredths so that repeated steps do not gather binary noise.
    v = std::round(v * 100) / 100;
    return NumberText(std::max(Floor, v));
}

// Finds the smallest size, in hundredths of the unit, that still covers one printer dot. It asks
// the current printer at each call, so the answer follows a change made in the printer setup.
double SmallestPrintedSize(TPxDialogsMeasureUnit Unit) {
    const HDC dc = Printers::Printer()->GetHandle();
    // The coarser of the two directions: a size that covers a dot there covers one in the other.
    const int32_t dpi =
        std::min(Windows::GetDeviceCaps(dc, LOGPIXELSX), Windows::GetDeviceCaps(dc, LOGPIXELSY));
    const double divisor = IsCentimetres(Unit) ? 2.54 : 1;
    // Must precede the division below. It also covers a device that reports no resolution.
    if (dpi <= 0) return 0.01;
    // The print takes a size to whole dots toward zero: the fewest hundredths that make one dot.
    int32_t hundredths = std::max(1, int32_t(std::floor(100 * divisor / dpi)));
    // The start value is at or just below the goal, so few rounds are needed. At 72 dpi in inches
    // it starts at 1, where 0.72 dots truncate to 0, and stops at 2 with 1.44 dots, giving 0.02.
    // In centimetres it goes from 3 to 4, giving 0.04.
    while (std::trunc(dpi * (hundredths / 100.0) / divisor) < 1)
        ++hundredths;
    return hundredths / 100.0;
}

// Turns the fields into a layout whose lengths are in inches whatever the unit on screen, so the
// preview and the print need not know the unit. Numbers must come as left, top, right, bottom,
// width, height, gamma, and Positions must hold at least nine buttons.
TPrintLayout ReadPrintLayout(const TPrintFields& Fields, TPxDialogsMeasureUnit Unit) {
    TPrintLayout l;
    // Button 5, the centre, applies if none of the nine is down.
    int32_t down = 5;
    for (int32_t i = 0; i < 9; ++i)
        if (Fields.Positions[i]->GetDown()) down = i + 1;
    l.VerticalPos = VerticalPosOf(down);
    l.HorizontalPos = HorizontalPosOf(down);
    l.Size = SizeOf(Fields.Size->GetItemIndex());
    // A margin typed as 2.54 in centimetres becomes 1 inch. Gamma is a plain factor and is not
    // divided.
    const double divisor = IsCentimetres(Unit) ? 2.54 : 1;
    const auto number = [&](size_t Index, double Default) {
        return NumberOf(Fields.Numbers[Index]->GetText(), Default);
    };
    l.MarginLeft = number(0, 0) / divisor;
    l.MarginTop = number(1, 0) / divisor;
    l.MarginRight = number(2, 0) / divisor;
    l.MarginBottom = number(3, 0) / divisor;
    // Unreadable sizes count as 1 unit rather than 0, which would leave nothing to print. Gamma
    // falls back to 1 as well, while the margins fall back to 0.
    l.SpecWidth = number(4, 1) / divisor;
    l.SpecHeight = number(5, 1) / divisor;
    l.Gamma = number(6, 1);
    return l;
}

// Renders the page into the view's own bitmap at the view's present size, so it has to be called
// again after a resize. Update follows because the bitmap was changed behind the view's back.
void PreviewPrintLayout(TPxImageIO* IO, TPxImageView* View, const TPrintLayout& L) {
    IO->PreviewPrintImage(View->GetFBitmap(), View->GetWidth(), View->GetHeight(), nullptr, L.MarginLeft,
                          L.MarginTop, L.MarginRight, L.MarginBottom, L.VerticalPos, L.HorizontalPos, L.Size,
                          L.SpecWidth, L.SpecHeight, L.Gamma);
    View->Update();
}

// Finds the field by the position of the clicked button, so both arrays must be in the same order;
// a sender that is not among the buttons changes nothing. Gamma, at index 6, moves by 0.1 and the
// lengths by 0.01. The new text raises the edit's change event, which redraws the preview.
void StepPrintField(const std::array<TEdit*, 7>& Numbers, const std::array<TUpDown*, 7>& UpDowns,
                    TObject* Sender, TUDBtnType Button, TPxDialogsMeasureUnit Unit) {
    for (size_t i = 0; i < UpDowns.size(); ++i)
        if (UpDowns[i] == Sender) {
            // A width or height of nothing would print a blank page, which the print refuses.
            const double floor = i == 4 || i == 5 ? SmallestPrintedSize(Unit) : 0;
            Numbers[i]->SetText(SteppedText(Numbers[i]->GetText(), Button, i == 6 ? 0.1 : 0.01, floor));
        }
}

// Prints one document under Title, which is set first so that the job starts with it. BeginDoc
// stands outside the try: if it raises, there is no job of ours to abort.
void PrintOnPrinter(TPxImageIO* IO, const AnsiString& Title, const TPrintLayout& L) {
    TPrinter* printer = Printers::Printer();
    printer->SetTitle(Title);
    printer->BeginDoc();
    try {
        IO->PrintImage(printer->GetCanvas(), L.MarginLeft, L.MarginTop, L.MarginRight, L.MarginBottom,
                       L.VerticalPos, L.HorizontalPos, L.Size, L.SpecWidth, L.SpecHeight, L.Gamma);
    } catch (...) {
        // Drops the unfinished job instead of sending a partial page, then passes the exception on
        // so that the caller does not go on as if the print had worked.
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}

// Draws a small page with a mark at the position the button stands for. Button counts from 1; 0
// would put the mark left of its column.
void DrawPositionGlyph(TBitmap* Glyph, int32_t Button) {
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(16, 16);
    TCanvas* c = Glyph->GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, 16, 16});
    c->GetBrush()->SetColor(clWhite);
    c->GetPen()->SetColor(clBlack);
    c->Rectangle(2, 1, 14, 15);
    // Button 6 gives column 2 and row 1, so the mark fills 10 to 13 across and 7 to 10 down. The
    // steps of 3 and 4 keep all nine marks inside the page outline.
    const int32_t col = (Button - 1) % 3, row = (Button - 1) / 3;
    c->GetBrush()->SetColor(clNavy);
    c->FillRect(TRect{4 + col * 3, 3 + row * 4, 7 + col * 3, 6 + row * 4});
}

} // namespace Pxprnform2

using namespace Pxprnform2;

namespace {

// Unlike the tool bar's helper, this one takes a full rectangle, with Left and Top relative to
// Parent. Owner frees the control; the returned pointer is just a reference.
template <typename T>
T* PlaceIn(TWinControl* Parent, TComponent* Owner, int Left, int Top, int Width, int Height) {
    auto* control = new T(Owner);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

} // namespace

// Builds the controls at their designed places without most of their words, which SetLanguage
// fills in at the end, moving controls to suit them. Previews stay off until FormActivate.
TPxPrnForm2::TPxPrnForm2(TComponent* AOwner) : TForm(AOwner) {
    SetName("PxPrnForm2");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(664);
    SetClientHeight(356);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);

    const auto onChange = [this](TObject* s) { printpreview(s); };
    const auto onStep = [this](TObject* s, TUDBtnType b) { incdecmargins(s, b); };
    // Index ties the up-down button to its edit for StepPrintField and says nothing about which
    // margin the edit holds. The edit is 45 wide and the button 15, a pair of 60 that Arrange
    // counts on for the gamma field.
    auto lengthEdit = [&](TWinControl* Parent, int Left, int Top, const char* Text, int Index) {
        auto* edit = PlaceIn<TEdit>(Parent, this, Left, Top, 45, 21);
        edit->SetText(Text);
        edit->SetOnChange(onChange);
        auto* updown = PlaceIn<TUpDown>(Parent, this, Left + 45, Top, 15, 21);
        updown->SetOnClick(onStep);
        UpDowns[size_t(Index)] = updown;
        return edit;
    };
    // The Index given here decides which word SetLanguage writes on the label and which field
    // Arrange sets beside it, so a new number has to be changed in those places too.
    auto label = [&](TWinControl* Parent, int Left, int Top, int Index) {
        Labels[size_t(Index)] = PlaceIn<TLabel>(Parent, this, Left, Top, 38, 13);
        return Labels[size_t(Index)];
    };

    // Margins: top and bottom in the first row, left and right in the second.
    GroupBox1 = PlaceIn<TGroupBox>(this, this, 8, 4, 220, 80);
    label(GroupBox1, 8, 24, 0);
    Edit1 = lengthEdit(GroupBox1, 42, 20, "1", 0);
    label(GroupBox1, 8, 52, 1);
    Edit2 = lengthEdit(GroupBox1, 42, 48, "1", 1);
    // The fields are narrow enough that the right column's "Bottom" keeps a gap on both sides.
    label(GroupBox1, 108, 52, 2);
    Edit3 = lengthEdit(GroupBox1, 152, 48, "1", 2);
    label(GroupBox1, 108, 24, 3);
    Edit4 = lengthEdit(GroupBox1, 152, 20, "1", 3);

    GroupBox2 = PlaceIn<TGroupBox>(this, this, 8, 90, 96, 100);
    for (int32_t i = 0; i < 9; ++i) {
        auto* b = PlaceIn<TSpeedButton>(GroupBox2, this, 12 + (i % 3) * 24, 20 + (i / 3) * 24, 23, 22);
        b->SetGroupIndex(1);
        TBitmap glyph;
        DrawPositionGlyph(&glyph, i + 1);
        b->SetGlyph(&glyph);
        b->SetOnClick(onChange);
        SpeedButtons[size_t(i)] = b;
    }
    // The centre is preselected, since the buttons themselves hold the chosen position and
    // ReadPrintLayout reads it from them.
    SpeedButtons[4]->SetDown(true);

    GroupBox4 = PlaceIn<TGroupBox>(this, this, 108, 90, 120, 100);
    label(GroupBox4, 10, 24, 8);
    Edit7 = lengthEdit(GroupBox4, 10, 44, "1", 6);

    GroupBox3 = PlaceIn<TGroupBox>(this, this, 8, 194, 220, 100);
    ComboBox1 = PlaceIn<TComboBox>(GroupBox3, this, 10, 18, 190, 21);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->SetOnChange([this](TObject* s) { ComboBox1Change(s); });
    label(GroupBox3, 10, 50, 4);
    Edit5 = lengthEdit(GroupBox3, 60, 46, "6", 4);
    label(GroupBox3, 130, 50, 6);
    label(GroupBox3, 10, 76, 5);
    Edit6 = lengthEdit(GroupBox3, 60, 72, "4", 5);
    label(GroupBox3, 130, 76, 7);

    GroupBox6 = PlaceIn<TGroupBox>(this, this, 8, 298, 220, 52);
    label(GroupBox6, 10, 24, 9);
    ComboBox2 = PlaceIn<TComboBox>(GroupBox6, this, 60, 20, 140, 21);
    ComboBox2->SetStyle(csDropDownList);
    ComboBox2->SetOnChange([this](TObject* s) { ComboBox2Change(s); });

    GroupBox5 = PlaceIn<TGroupBox>(this, this, 234, 4, 336, 346);
    PxImageView1 = PlaceIn<TPxImageView>(GroupBox5, this, 0, 0, 100, 100);
    PxImageView1->SetAlign(alClient);
    PxImageView1->SetBorderStyle(bsNone);
    PxImageView1->SetBackgroundStyle(pxbsCropShadow);

    Button1 = PlaceIn<TButton>(this, this, 578, 10, 80, 25);
    Button1->SetDefault(true);
    // OK closes only once the page went to the printer, so that a failed print is not taken for one.
    Button1->SetOnClick([this](TObject* s) { Button1Click(s); });
    Button2 = PlaceIn<TButton>(this, this, 578, 40, 80, 25);
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button4 = PlaceIn<TButton>(this, this, 578, 80, 80, 25);
    Button4->SetOnClick([this](TObject* s) { Button4Click(s); });
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);

    SetOnActivate([this](TObject* s) { FormActivate(s); });
    SetLanguage(msEnglish);
}

// Keeps the language as well as applying it, because SetLanguage_units needs it again when the
// unit changes later.
void TPxPrnForm2::SetLanguage(TMsgLanguage Value) {
    Language = Value;
    // The words are drawn as written in a font of their language's character set.
    GetFont()->SetCharset(Pxutils::PxLanguageCharset(Value));
    const auto w = [Value](TMsgLanguageWords Word) { return Pxutils::pxmsg(Word, Value); };
    SetCaption(w(PXMSG_PRINT));
    Labels[0]->SetCaption(w(PXMSG_TOP));
    Labels[1]->SetCaption(w(PXMSG_LEFT));
    Labels[2]->SetCaption(w(PXMSG_RIGHT));
    Labels[3]->SetCaption(w(PXMSG_BOTTOM));
    GroupBox2->SetCaption(" " + w(PXMSG_POSITION) + " ");
    GroupBox3->SetCaption(" " + w(PXMSG_SIZE) + " ");
    // Clearing the list loses the selection, so the index is kept and put back. In the constructor
    // it is still unset, and FormActivate makes the first choice. The items must stay in the order
    // SizeOf maps.
    const int32_t item = ComboBox1->GetItemIndex();
    ComboBox1->GetItems()->Clear();
    for (TMsgLanguageWords word : {PXMSG_NORMAL, PXMSG_FITTOPAGE, PXMSG_STRETCHTOPAGE, PXMSG_SPECIFIEDSIZE})
        ComboBox1->GetItems()->Add(w(word));
    ComboBox1->SetItemIndex(item);
    Labels[4]->SetCaption(w(PXMSG_WIDTH));
    Labels[5]->SetCaption(w(PXMSG_HEIGHT));
    GroupBox4->SetCaption(" " + w(PXMSG_GAMMACORRECTION) + " ");
    Labels[8]->SetCaption(w(PXMSG_VALUE2));
    GroupBox5->SetCaption(" " + w(PXMSG_PREVIEW) + " ");
    GroupBox6->SetCaption(w(PXMSG_MEASUREUNITS));
    Labels[9]->SetCaption(w(PXMSG_UNITS));
    // Same care as for the size list. Inches must be item 0 and centimetres item 1, as
    // ComboBox2Change and FormActivate rely on it.
    const int32_t unit = ComboBox2->GetItemIndex();
    ComboBox2->GetItems()->Clear();
    ComboBox2->GetItems()->Add(w(PXMSG_INCHES));
    ComboBox2->GetItems()->Add("cm");
    ComboBox2->SetItemIndex(unit);
    Button1->SetCaption(w(PXMSG_OK));
    Button2->SetCaption(w(PXMSG_CANCEL));
    Button4->SetCaption(w(PXMSG_PRINTSETUP) + "...");
    // Comes last because it ends in Arrange, which lays the form out by the captions written
    // above.
    SetLanguage_units();
}

// Writes the current unit into the margin group's caption and the two labels behind width and
// height. It runs again from FormActivate and ComboBox2Change, as DialogsMeasureUnit may have
// changed since the captions were written.
void TPxPrnForm2::SetLanguage_units() {
    const bool cm = IsCentimetres(DialogsMeasureUnit);
    const AnsiString unit = cm ? AnsiString("cm") : Pxutils::pxmsg(PXMSG_INCHES, Language);
    GroupBox1->SetCaption(" " + Pxutils::pxmsg(PXMSG_MARGINS, Language) + " (" + unit + ") ");
    Labels[6]->SetCaption(unit);
    Labels[7]->SetCaption(unit);
    Arrange();
}

namespace {

// The designed sizes the words of a language may widen: the column of group boxes on the left, the
// gamma group, the buttons and the form's client area.
constexpr int ColumnRight = 228;
// The gamma group starts at 108, so its designed width of 120 ends at ColumnRight, 228, like the
// groups that start at 8 with a width of 220.
constexpr int GammaWidth = 120;
constexpr int ButtonWidth = 80;
constexpr int DesignedClientWidth = 664;

} // namespace

// Lays the form out from the designed positions rather than the present ones, so it can run after
// each change of words without the shifts adding up. The left column comes first, because the
// preview's place depends on it and the buttons' place on the preview.
void TPxPrnForm2::Arrange() {
    using namespace Dialogfit;
    const auto cell = [this](int Label, TEdit* Edit, int Index) {
        return TCell{Labels[size_t(Label)], {Edit, UpDowns[size_t(Index)]}};
    };
    // Each group's captions and fields in their columns, the group enclosing them and its caption.
    int right = ColumnRight;
    // The column starts from its designed edge and can only be pushed outward, so short words
    // leave the design as it was. The pairs of numbers are the designed left edges of the captions
    // and of the fields.
    right = std::max(right, Enclose(GroupBox1, Columns({{cell(0, Edit1, 0), cell(3, Edit4, 3)},
                                                        {cell(1, Edit2, 1), cell(2, Edit3, 2)}},
                                                       {8, 108}, {42, 152})));
    const int size = Columns({{cell(4, Edit5, 4), {Labels[6], {}}}, {cell(5, Edit6, 5), {Labels[7], {}}}},
                             {10, 130}, {60, 130});
    right = std::max(right, Enclose(GroupBox3, std::max(size, ComboBox1->GetLeft() + ComboBox1->GetWidth())));
    right = std::max(right, Enclose(GroupBox6, Columns({{{Labels[9], {ComboBox2}}}}, {10}, {60})));
    // The 60 is the edit's 45 plus the up-down button's 15. The group has to hold the wider of
    // that pair and the caption above it.
    const int gamma = std::max(Labels[8]->GetLeft() + Labels[8]->GetWidth(), Edit7->GetLeft() + 60);
    right = std::max(right, Enclose(GroupBox4, std::max(gamma, GammaWidth - Inset)));
    // The left column's groups share one right edge; the preview and the buttons follow it.
    for (TGroupBox* g : {GroupBox1, GroupBox3, GroupBox6, GroupBox4})
        g->SetWidth(right - g->GetLeft());
    // Everything right of the column moves by this amount. With right at 240 it is 12, so the
    // preview goes from 234 to 246 and the buttons, 8 past its width of 336, from 578 to 590.
    const int more = right - ColumnRight;
    GroupBox5->SetLeft(ColumnRight + 6 + more);
    const int buttons = FitButtons({Button1, Button2, Button4}, ButtonWidth);
    for (TButton* b : {Button1, Button2, Button4})
        b->SetLeft(GroupBox5->GetLeft() + GroupBox5->GetWidth() + 8);
    // The client area grows by the column's shift and by what the buttons gained over 80, which
    // keeps the designed margin at the right.
    SetClientWidth(DesignedClientWidth + more + buttons - ButtonWidth);
}

TPrintLayout TPxPrnForm2::ReadLayout() {
    // Edit1 holds the top margin and Edit2 the left one.
    return ReadPrintLayout(
        {SpeedButtons.data(), ComboBox1, {Edit2, Edit1, Edit3, Edit4, Edit5, Edit6, Edit7}},
        DialogsMeasureUnit);
}

// The guard lets the edits, the position buttons and the lists call this freely while the form is
// being set up or converted to another unit.
void TPxPrnForm2::printpreview(TObject*) {
    if (!FLive || io == nullptr) return;
    PreviewPrintLayout(io, PxImageView1, ReadLayout());
    ++Previews;
}

void TPxPrnForm2::PrintNow() {
    if (io != nullptr) PrintOnPrinter(io, PrintTitle, ReadLayout());
}

// Index 3 is the specified size. The captions and unit labels are switched along with the fields,
// so the whole row looks unavailable for the other sizes.
void TPxPrnForm2::EnableSpecifiedSize() {
    const bool on = ComboBox1->GetItemIndex() == 3;
    for (TControl* c : {static_cast<TControl*>(Edit5), static_cast<TControl*>(Edit6),
                        static_cast<TControl*>(UpDowns[4]), static_cast<TControl*>(UpDowns[5]),
                        static_cast<TControl*>(Labels[4]), static_cast<TControl*>(Labels[5]),
                        static_cast<TControl*>(Labels[6]), static_cast<TControl*>(Labels[7])})
        c->SetEnabled(on);
}

// Starts with "Fit to page" and takes up the unit the opener has set since the constructor ran.
// FLive is set just before the preview, once the fields and captions agree.
void TPxPrnForm2::FormActivate(TObject*) {
    ComboBox1->SetItemIndex(1);
    EnableSpecifiedSize();
    const bool selectable =
        DialogsMeasureUnit == pxduSelectableDefInches || DialogsMeasureUnit == pxduSelectableDefCm;
    GroupBox6->SetVisible(selectable);
    // With a fixed pxduCm the list stands at inches, but its group is hidden and
    // DialogsMeasureUnit, not the list, decides how the fields are read.
    ComboBox2->SetItemIndex(DialogsMeasureUnit == pxduSelectableDefCm ? 1 : 0);
    SetLanguage_units();
    FLive = true;
    printpreview(this);
}

void TPxPrnForm2::ComboBox1Change(TObject* Sender) {
    EnableSpecifiedSize();
    printpreview(Sender);
}

// The edits go in plain order here, not swapped as in ReadLayout: each up-down button is stored
// under the index of the edit it stands beside, whichever margin that edit holds.
void TPxPrnForm2::incdecmargins(TObject* Sender, TUDBtnType Button) {
    StepPrintField({Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}, UpDowns, Sender, Button,
                   DialogsMeasureUnit);
}

// An exception from the print skips the second line, so the dialog stays open with its fields as
// they were.
void TPxPrnForm2::Button1Click(TObject*) {
    PrintNow();
    SetModalResult(mrOk);
}

// Redraws the preview after the setup dialog whether it was confirmed or cancelled.
void TPxPrnForm2::Button4Click(TObject* Sender) {
    PrinterSetupDialog1->Execute();
    printpreview(Sender);
}

// Switches between the two selectable units and converts the lengths so that the printed page
// stays the same.
void TPxPrnForm2::ComboBox2Change(TObject* Sender) {
    const TPxDialogsMeasureUnit unit =
        ComboBox2->GetItemIndex() == 1 ? pxduSelectableDefCm : pxduSelectableDefInches;
    // Choosing the present unit again must not scale the fields a second time.
    if (unit == DialogsMeasureUnit) return;
    // 6 inches become 15.24 cm. The converted values are not rounded to hundredths: 1 cm shows as
    // about 0.3937 inches, and the next step up rounds it to 0.4.
    const double factor = IsCentimetres(unit) ? 2.54 : 1 / 2.54;
    DialogsMeasureUnit = unit;
    // The fields change one by one; one preview follows once all of them hold the new unit.
    const bool live = FLive;
    FLive = false;
    // Edit7 is left out because gamma has no unit. Unreadable text becomes 0 here.
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->SetText(NumberText(NumberOf(e->GetText(), 0) * factor));
    SetLanguage_units();
    // Puts back the earlier state instead of plain true, so a change made before the form is
    // active does not switch previews on too soon.
    FLive = live;
    printpreview(Sender);
}
