// The full-window print preview: its tool bar and menu, reading its fields, the preview and the print,
// and the opener of both print dialogs.
#include "imaging/views/pxprnform1.h"

#include "imaging/core/pxutils.h"
#include "imaging/views/dialogfit.h"
#include "platform/gui/graphics.h"

#include <algorithm>
#include <memory>

using namespace Pxprnform2;

namespace {

// Creates a control owned by Owner, puts it on Parent and places it at Left. Left is passed by
// reference and moves on by the width plus a gap of 2, so the order of the calls is the order on
// the bar: a button 22 wide at 432 leaves Left at 456.
template <typename T> T* OnBar(TWinControl* Parent, TComponent* Owner, int& Left, int Width) {
    auto* control = new T(Owner);
    control->SetParent(Parent);
    control->SetBounds(Left, 3, Width, 22);
    Left += Width + 2;
    return control;
}

} // namespace

// Builds the bar from left to right, then the view and the menu. SetLanguage has to come last
// because it writes to the controls made here. FLive is still false, so change events raised
// meanwhile draw no preview.
TPxPrnForm1::TPxPrnForm1(TComponent* AOwner) : TForm(AOwner) {
    SetName("PxPrnForm1");
    SetPosition(poScreenCenter);
    SetWidth(854);
    SetHeight(534);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);

    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(28);
    Panel1->SetCaption("");
    Panel1->SetShowHint(true);

    const auto onChange = [this](TObject* s) { PrintPreview(s); };
    const auto onStep = [this](TObject* s, TUDBtnType b) { incdecmargins(s, b); };
    int x = 4;
    // Makes an edit and its up-down button as a pair and stores the button under Index, which must
    // be the edit's place in the list incdecmargins passes on. Taking 2 off x lets the two touch:
    // an edit at 4 ends at 36, its button covers 36 to 51, and the next field starts at 57.
    auto field = [&](const char* Text, int Index) {
        auto* edit = OnBar<TEdit>(Panel1, this, x, 32);
        edit->SetText(Text);
        edit->SetOnChange(onChange);
        x -= 2;
        auto* updown = OnBar<TUpDown>(Panel1, this, x, 15);
        updown->SetOnClick(onStep);
        UpDowns[size_t(Index)] = updown;
        x += 4;
        return edit;
    };
    Edit1 = field("1", 0);
    Edit2 = field("1", 1);
    Edit3 = field("1", 2);
    Edit4 = field("1", 3);
    ComboBox1 = OnBar<TComboBox>(Panel1, this, x, 104);
    ComboBox1->SetStyle(csDropDownList);
    // The order matters more than the words: SizeOf maps the item index, and ComboBox1Change takes
    // index 3 for the specified size.
    for (const char* item : {"Normal", "Fit to page", "Stretch to page", "Specified size"})
        ComboBox1->GetItems()->Add(item);
    ComboBox1->SetOnChange([this](TObject* s) { ComboBox1Change(s); });
    Edit5 = field("6", 4);
    Edit6 = field("4", 5);
    x += 4;
    // The array counts from 0, while the glyphs and the position functions count the buttons from
    // 1. The shared group index keeps one of the nine down at a time.
    for (int32_t i = 0; i < 9; ++i) {
        auto* b = OnBar<TSpeedButton>(Panel1, this, x, 22);
        b->SetGroupIndex(1);
        TBitmap glyph;
        DrawPositionGlyph(&glyph, i + 1);
        b->SetGlyph(&glyph);
        b->SetOnClick(onChange);
        SpeedButtons[size_t(i)] = b;
    }
    // Index 4 is button 5, the centre, which is also what ReadPrintLayout assumes when it finds no
    // button down.
    SpeedButtons[4]->SetDown(true);
    x += 4;
    Edit7 = field("1", 6);
    SpeedButtons[9] = OnBar<TSpeedButton>(Panel1, this, x, 22);
    SpeedButtons[9]->SetCaption("S");
    SpeedButtons[9]->SetOnClick([this](TObject* s) { SpeedButton10Click(s); });
    SpeedButtons[10] = OnBar<TSpeedButton>(Panel1, this, x, 22);
    SpeedButtons[10]->SetCaption("P");
    SpeedButtons[10]->SetOnClick([this](TObject* s) { Print1Click(s); });
    SpeedButtons[11] = OnBar<TSpeedButton>(Panel1, this, x, 60);
    SpeedButtons[11]->SetOnClick([this](TObject* s) { SpeedButton12Click(s); });

    PxImageView1 = new TPxImageView(this);
    PxImageView1->SetParent(this);
    PxImageView1->SetAlign(alClient);
    PxImageView1->SetCenter(true);
    PxImageView1->SetMouseInteract({miZoom, miScroll});
    PxImageView1->SetBackgroundStyle(pxbsCropShadow);
    PxImageView1->SetCursor(1779);
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);

    MainMenu1 = new TMainMenu(this);
    File1 = Menus::NewItem("&File", 0, false, true, nullptr, 0, "File1");
    MainMenu1->GetItems()->Add(File1);
    Print1 = Menus::NewItem(
        "Print", 0, false, true, [this](TObject* s) { Print1Click(s); }, 0, "Print1");
    PrintSetup1 = Menus::NewItem(
        "Print Setup...", 0, false, true, [this](TObject* s) { SpeedButton10Click(s); }, 0, "PrintSetup1");
    Exit1 = Menus::NewItem(
        "Close", 0, false, true, [this](TObject* s) { Exit1Click(s); }, 0, "Exit1");
    File1->Add(Print1);
    File1->Add(PrintSetup1);
    File1->Add(Menus::NewLine());
    File1->Add(Exit1);
    SetMenu(MainMenu1);

    SetOnActivate([this](TObject* s) { FormActivate(s); });
    SetOnResize([this](TObject* s) { FormResize(s); });
    SetLanguage(msEnglish);
}

// Can be called again at run time, as the opener does after the constructor's English. FitBar ends
// it because the widths depend on the new font and captions.
void TPxPrnForm1::SetLanguage(TMsgLanguage Language) {
    // The words are drawn as written in a font of their language's character set.
    GetFont()->SetCharset(Pxutils::PxLanguageCharset(Language));
    const auto w = [Language](TMsgLanguageWords Word) { return Pxutils::pxmsg(Word, Language); };
    SetCaption(w(PXMSG_PRINT));
    Edit1->SetHint(w(PXMSG_LEFTMARGIN));
    Edit2->SetHint(w(PXMSG_TOPMARGIN));
    Edit3->SetHint(w(PXMSG_RIGHTMARGIN));
    Edit4->SetHint(w(PXMSG_BOTTOMMARGIN));
    ComboBox1->SetHint(w(PXMSG_LOCATIONSIZE));
    Edit5->SetHint(w(PXMSG_WIDTH));
    Edit6->SetHint(w(PXMSG_HEIGHT));
    // Row by row from the top left, in the order of SpeedButtons 0 to 8, so that each hint names
    // the position its button selects.
    const TMsgLanguageWords positions[9] = {PXMSG_TOPLEFT,    PXMSG_TOPCENTER,    PXMSG_TOPRIGHT,
                                            PXMSG_CENTERLEFT, PXMSG_CENTER,       PXMSG_CENTERRIGHT,
                                            PXMSG_BOTTOMLEFT, PXMSG_BOTTOMCENTER, PXMSG_BOTTOMRIGHT};
    for (size_t i = 0; i < 9; ++i)
        SpeedButtons[i]->SetHint(w(positions[i]));
    Edit7->SetHint(w(PXMSG_GAMMACORRECTION));
    SpeedButtons[9]->SetHint(w(PXMSG_PRINTSETUP));
    SpeedButtons[10]->SetHint(w(PXMSG_PRINT));
    SpeedButtons[11]->SetCaption(w(PXMSG_CLOSE2));
    Print1->SetCaption(w(PXMSG_PRINT));
    PrintSetup1->SetCaption(w(PXMSG_PRINTSETUP) + "...");
    Exit1->SetCaption(w(PXMSG_CLOSE2));
    FitBar();
}

void TPxPrnForm1::FitBar() {
    // The size list as wide as its longest choice, the tool bar after it moving along.
    constexpr int ListWidth = 104, CloseWidth = 60;
    int list = ListWidth;
    for (int i = 0; i < ComboBox1->GetItems()->GetCount(); ++i)
        list = std::max(list, Dialogfit::TextWidthIn(ComboBox1, ComboBox1->GetItems()->Get(i)) + 6 +
                                  Windows::GetSystemMetrics(SM_CXVSCROLL));
    // The shift is taken against the present width, not the designed one, so repeated calls do not
    // add up. Growing from 104 to 130 moves Edit5 from 322 to 348; a second call with the same
    // words moves nothing, and a shorter list moves the controls back.
    const int more = list - ComboBox1->GetWidth();
    for (int i = 0; i < Panel1->GetControlCount(); ++i)
        if (TControl* c = Panel1->GetControls(i); c->GetLeft() > ComboBox1->GetLeft())
            c->SetLeft(c->GetLeft() + more);
    ComboBox1->SetWidth(list);
    // Close as wide as its word.
    Dialogfit::FitButtons({SpeedButtons[11]}, CloseWidth);
}

// The numbers go in as left, top, right, bottom, width, height and gamma, the order
// ReadPrintLayout expects; here that is also the order of the edits.
TPrintLayout TPxPrnForm1::ReadLayout() {
    return ReadPrintLayout(
        {SpeedButtons.data(), ComboBox1, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}},
        DialogsMeasureUnit);
}

// Does nothing until FormActivate has set FLive and the opener has set io. Previews counts the
// previews that were drawn, so calls turned away here do not raise it.
void TPxPrnForm1::PrintPreview(TObject*) {
    if (!FLive || io == nullptr) return;
    if (GetWidth() < 100 || GetHeight() < 100) return;
    PreviewPrintLayout(io, PxImageView1, ReadLayout());
    ++Previews;
}

void TPxPrnForm1::PrintNow() {
    if (io != nullptr) PrintOnPrinter(io, PrintTitle, ReadLayout());
}

// Starts with "Fit to page". On the first activation FLive is still false while ComboBox1Change
// runs, so its preview call returns at once and the page is drawn a single time, by the last line.
void TPxPrnForm1::FormActivate(TObject*) {
    ComboBox1->SetItemIndex(1);
    ComboBox1Change(ComboBox1);
    FLive = true;
    PrintPreview(this);
}

void TPxPrnForm1::FormResize(TObject* Sender) {
    PrintPreview(Sender);
}

// Width and height can be edited for "Specified size" alone. While disabled they keep their text,
// and ReadLayout still reads it into the layout beside the chosen size.
void TPxPrnForm1::ComboBox1Change(TObject* Sender) {
    const bool on = ComboBox1->GetItemIndex() == 3;
    for (TControl* c : {static_cast<TControl*>(Edit5), static_cast<TControl*>(Edit6),
                        static_cast<TControl*>(UpDowns[4]), static_cast<TControl*>(UpDowns[5])})
        c->SetEnabled(on);
    PrintPreview(Sender);
}

void TPxPrnForm1::incdecmargins(TObject* Sender, TUDBtnType Button) {
    StepPrintField({Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}, UpDowns, Sender, Button,
                   DialogsMeasureUnit);
}

// Leaves the modal result unset, so the window stays open after a print, and an exception from
// PrintOnPrinter passes through.
void TPxPrnForm1::Print1Click(TObject*) {
    PrintNow();
}

// Redraws whatever the setup dialog answered, since its result is not looked at.
void TPxPrnForm1::SpeedButton10Click(TObject* Sender) {
    PrinterSetupDialog1->Execute();
    PrintPreview(Sender);
}

void TPxPrnForm1::SpeedButton12Click(TObject*) {
    SetModalResult(mrOk);
}

void TPxPrnForm1::Exit1Click(TObject*) {
    SetModalResult(mrOk);
}

namespace Pxprnform1 {

namespace {

// Prepares either form and runs it; IO must not be null. The unit is set before SetLanguage
// because the compact form writes the unit into its captions there.
template <typename TDialog> bool RunPrintForm(TPxImageIO* IO, TDialog& Form, const AnsiString& Title) {
    Form.io = IO;
    Form.DialogsMeasureUnit = IO->GetDialogsMeasureUnit();
    // The font first: the words then set the character set they are drawn in.
    Form.GetFont()->Assign(IO->GetPreviewFont());
    Form.SetLanguage(IO->GetMsgLanguage());
    Form.PrintTitle = Title;
    // The handler, if there is one, gets the form fully set up but not yet shown, so what it
    // changes is in place when the dialog opens.
    if (IO->GetOnIOPreview()) IO->GetOnIOPreview()(IO, &Form);
    return Form.ShowModal() == mrOk;
}

} // namespace

// Has to run before a print dialog is asked for, as it fills the hook. The forms have no owner;
// the unique_ptr frees them when the handler returns or an exception leaves it.
void InstallPrintDialogs() {
    Pximageio::PxIOPrintDialog = [](TPxImageIO* IO, TPxDialogType DialogType, const AnsiString& Title) {
        if (DialogType == pxdtDialog) {
            auto form = std::make_unique<TPxPrnForm2>(nullptr);
            return RunPrintForm(IO, *form, Title);
        }
        // Each dialog type other than pxdtDialog ends up here, in the full window.
        auto form = std::make_unique<TPxPrnForm1>(nullptr);
        form->SetLeft(0);
        form->SetTop(0);
        form->SetWindowState(wsMaximized);
        return RunPrintForm(IO, *form, Title);
    };
}

} // namespace Pxprnform1
