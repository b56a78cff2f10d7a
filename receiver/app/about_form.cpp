// The about box: its labels, the links and the OK button.
#include "receiver/app/about_form.h"

#include "platform/shell/shellapi.h"

namespace {

// Client area in pixels. Every label spans this width, and the OK button is centred from it: (386
// - 75) / 2 puts its left edge at 155.
constexpr int ClientWidth = 386;
constexpr int ClientHeight = 216;

// A label across the whole width, its text centred.
TLabel* CentredLabel(TAbout* Form, const char* Name, const char* Caption, int Top, int FontHeight) {
    auto* l = new TLabel(Form);
    l->SetName(Name);
    l->SetParent(Form);
    l->SetAutoSize(false);
    l->SetAlignment(taCenter);
    // The 8 extra pixels leave room around the text. A link of font height 16 is 24 high, exactly
    // the step between the link rows at 92, 116 and 140, so the rows touch without overlapping.
    l->SetBounds(0, Top, ClientWidth, FontHeight + 8);
    // An "&" in a caption is shown as it is instead of underlining the next letter.
    l->SetShowAccelChar(false);
    l->SetCaption(Caption);
    TFont* f = l->GetFont();
    // A negative height sets the size of the characters themselves, without the internal leading
    // of the line.
    f->SetHeight(-FontHeight);
    f->SetStyle(TFontStyles{fsBold});
    return l;
}

// A link: blue, bold and underlined, with the hand cursor.
TLabel* LinkLabel(TAbout* Form, const char* Name, const char* Caption, int Top, TNotifyEvent OnClick) {
    TLabel* l = CentredLabel(Form, Name, Caption, Top, 16);
    l->GetFont()->SetColor(clBlue);
    // SetStyle replaces the whole set that CentredLabel chose, so fsBold has to be named again.
    l->GetFont()->SetStyle(TFontStyles{fsBold, fsUnderline});
    l->SetCursor(crHandPoint);
    l->SetOnClick(std::move(OnClick));
    return l;
}

} // namespace

TAbout::TAbout(TComponent* AOwner) : TForm(AOwner) {
    SetName("About");
    SetCaption("About Kelvor");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetColor(clSilver);
    SetClientWidth(ClientWidth);
    SetClientHeight(ClientHeight);

    txt1 = CentredLabel(this, "txt1", "Kelvor  V2.65", 14, 27);
    txt1->GetFont()->SetName("Times New Roman");
    Label1 = CentredLabel(this, "Label1", "Receiver of radio data broadcasts", 60, 16);
    Label1->GetFont()->SetColor(clWindowText);
    Label2 = LinkLabel(this, "Label2", "support@kelvor.tolven.example", 92,
                       [this](TObject* s) { Label2Click(s); });
    Label4 = LinkLabel(this, "Label4", "kelvor.tolven.example", 116, [this](TObject* s) { Label4Click(s); });
    Label3 = LinkLabel(this, "Label3", "Support chat", 140, [this](TObject* s) { Label3Click(s); });

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetBounds((ClientWidth - 75) / 2, 178, 75, 25);
    Button1->SetCaption("OK");
    // Enter presses the button through Default and Esc through Cancel, so both keys close the box
    // by way of Button1Click.
    Button1->SetDefault(true);
    Button1->SetCancel(true);
    Button1->SetOnClick([this](TObject* s) { Button1Click(s); });
}

void TAbout::Button1Click(TObject*) {
    SetModalResult(mrOk);
    Hide();
}

void TAbout::Label2Click(TObject*) {
    // The result is not looked at: the call returns without waiting for the mail program, and the
    // box stays open.
    Shellapi::ShellExecuteA(nullptr, "open", MailLink, nullptr, ".\\", SW_SHOWNORMAL);
}

void TAbout::Label4Click(TObject*) {
    // A null verb means the default one, which ShellExecuteA treats like "open".
    Shellapi::ShellExecuteA(nullptr, nullptr, SiteLink, nullptr, ".\\", SW_SHOWNORMAL);
}

void TAbout::Label3Click(TObject*) {
    Shellapi::ShellExecuteA(nullptr, nullptr, ChatLink, nullptr, ".\\", SW_SHOWNORMAL);
}
