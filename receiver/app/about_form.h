// The about box TAbout: the product's name and version, a notice line, and three links to the
// maker's support channels (mail, web site, chat) that open in the desktop's own applications. Shown
// modally by the main window's Help / About. Window thread only.
#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

class TAbout : public TForm {
public:
    // The addresses the links open.
    static constexpr const char* MailLink = "mailto:support@kelvor.tolven.example";
    static constexpr const char* SiteLink = "https://kelvor.tolven.example";
    static constexpr const char* ChatLink = "https://kelvor.tolven.example/chat";

    explicit TAbout(TComponent* AOwner);
    AnsiString ClassName() const override { return "TAbout"; }

    // OK: the modal display ends with mrOk.
    void Button1Click(TObject* Sender);
    // The mail link ("open" of the mailto address), the web site and the chat (the default verb). A
    // link the desktop cannot open does nothing.
    void Label2Click(TObject* Sender);
    void Label4Click(TObject* Sender);
    void Label3Click(TObject* Sender);

    TLabel* txt1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label3 = nullptr;
    TButton* Button1 = nullptr;
};
