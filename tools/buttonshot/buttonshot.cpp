// buttonshot: shows a form with the library's popup buttons in their looks and writes what the form
// shows: a plain button, the default button with its frame, a flat button at rest and one under the
// mouse, a button with an arrow part, a group of three with one down (selected with Space), a switch
// that is down, a glyph button held down, a disabled glyph button and a money-flat button; below them
// graphic buttons (raised, flat, with an arrow part) and two circular speed buttons, one disabled.
//
//   build/tools/buttonshot/buttonshot /tmp/buttonshot.png
#include "controls/standard/clpopbtn_button.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "controls/standard/clpopbtn_speed.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <cstdio>
#include <string>

namespace {

// A 16 x 16 picture: a green disc on the transparent colour (clOlive, the bottom-left pixel).
void DrawDisc(TBitmap* Bitmap) {
    Bitmap->SetSize(16, 16);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(clOlive);
    c->FillRect(Types::Rect(0, 0, 16, 16));
    c->GetBrush()->SetColor(clGreen);
    c->GetPen()->SetColor(clBlack);
    c->Ellipse(2, 2, 14, 14);
}

TClPopupButton* Button(TForm* Form, int Left, int Top, const char16_t* Caption) {
    auto* b = new TClPopupButton(Form);
    b->SetParent(Form);
    b->SetBounds(Left, Top, 96, 27);
    b->SetCaption(Caption);
    b->SetTabStop(false);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "buttonshot.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("buttonshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor buttons");
    form->SetBounds(60, 60, 340, 260);
    TBitmap disc;
    DrawDisc(&disc);

    Button(form, 10, 10, u"Plain");
    auto* ok = Button(form, 116, 10, u"Default");
    ok->SetDefault(true);
    ok->SetDrawDefaultFrame(true);
    Button(form, 222, 10, u"Flat")->SetFlat(true);
    auto* arrow = Button(form, 10, 45, u"Arrow");
    arrow->SetUseArrow(true);
    TClPopupButton* selected = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* g = Button(form, 116 + i * 70, 45, i == 0 ? u"One" : i == 1 ? u"Two" : u"Three");
        g->SetWidth(66);
        g->SetGroupIndex(1);
        if (i == 1) selected = g;
    }
    auto* sw = Button(form, 10, 80, u"Switch");
    sw->SetIsSwitch(true);
    sw->SetDown(true);
    auto* glyph = Button(form, 116, 80, u"Glyph");
    glyph->SetGlyph(&disc);
    auto* disabled = Button(form, 222, 80, u"Disabled");
    disabled->SetGlyph(&disc);
    disabled->SetEnabled(false);
    auto* money = Button(form, 10, 115, u"Money flat");
    money->SetMoneyFlat(true);
    money->SetMoneyFlatInactiveColor(clNavy);
    auto* hot = Button(form, 116, 115, u"Flat, hot");
    hot->SetFlat(true);
    auto* multi = Button(form, 222, 115, u"Two\r\nlines");
    multi->SetHeight(40);
    const char16_t* graphicCaptions[] = {u"Graphic", u"Flat", u"Menu"};
    for (int i = 0; i < 3; ++i) {
        auto* g = new TClGraphicButton(form);
        g->SetParent(form);
        g->SetBounds(10 + i * 80, 162, 76, 27);
        g->SetCaption(graphicCaptions[i]);
        g->SetFlat(i == 1);
        g->SetUseArrow(i == 2);
    }
    for (int i = 0; i < 2; ++i) {
        auto* sb = new TClSpeedButton(form);
        sb->SetParent(form);
        sb->SetLeft(250 + i * 34);
        sb->SetTop(163);
        sb->SetTransparentColor(clOlive);
        sb->SetNormalImage(&disc);
        sb->SetDisabledImage(&disc);
        sb->SetEnabled(i == 0);
    }
    GuiTest::ShowAndPaint(form);
    // The group's middle button selected from the keyboard, as a click would select it.
    selected->SetFocus();
    GuiTest::QtKeyPress(form->GetHandle(), GuiTest::QtKeys::Space, 0, u" ");
    GuiTest::QtKeyRelease(form->GetHandle(), GuiTest::QtKeys::Space);
    GuiTest::PumpUntilIdle();
    // The mouse over the flat button, and the left button held on the glyph button.
    hot->Perform(CM_MOUSEENTER, 0, 0);
    // The press goes to a point of the form's window (its window rectangle's top-left is 0, 0).
    const TPoint s = glyph->ClientToScreen(TPoint{10, 10});
    TRect window;
    Windows::GetWindowRect(form->GetHandle(), window);
    const TPoint p{s.X - window.Left, s.Y - window.Top};
    GuiTest::QtMousePress(form->GetHandle(), p.X, p.Y, GuiTest::LeftButton, 0, 1000);
    GuiTest::PumpUntilIdle();

    const GuiTest::TPixels shot = GuiTest::ReadScreen(form->GetHandle());
    const bool saved = GuiTest::SavePng(shot, out);
    std::printf("buttonshot: %s (%dx%d)\n", out.c_str(), shot.Width, shot.Height);
    GuiTest::QtMouseRelease(form->GetHandle(), p.X, p.Y, GuiTest::LeftButton, 0, 2000);
    GuiTest::PumpUntilIdle();
    delete form;
    return saved ? 0 : 1;
}
