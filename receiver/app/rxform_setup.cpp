// The window's side of the settings file and of the Help menu's about box.
#include "receiver/app/about_form.h"
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"

namespace {

// A pane's font and background as its section of the settings file keeps them.
TRxFontSettings PaneFont(TStyleMemo* Pane) {
    const TFont* f = Pane->GetFont();
    TRxFontSettings s;
    s.Name = f->GetName();
    s.Charset = f->GetCharset();
    s.Color = f->GetColor();
    s.Height = f->GetHeight();
    s.Pitch = f->GetPitch();
    s.Size = f->GetSize();
    const TFontStyles style = f->GetStyle();
    s.Style = (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
              (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
    s.BackColor = Pane->GetColor();
    return s;
}

} // namespace

void TRxForm::SaveSettings() {
    TRxReceiver& r = *FReceiver;
    // The window's place, the panes' heights and fonts as they are now.
    TRxLayout& l = r.Layout;
    l.Left = GetLeft();
    l.Top = GetTop();
    l.Height = GetHeight();
    l.Width = GetWidth();
    l.SpectrumHeight = FFTBox->GetHeight();
    l.RxHeight = RxMemo->GetHeight();
    l.MHeight = Panel2->GetHeight();
    l.DHeight = PaintBox1->GetHeight();
    if (FaxForm) {
        l.FaxLeft = FaxForm->GetLeft();
        l.FaxTop = FaxForm->GetTop();
        l.FaxHeight = FaxForm->GetHeight();
        l.FaxWidth = FaxForm->GetWidth();
    }
    r.RxFont = PaneFont(RxMemo);
    r.MessageFont = PaneFont(MessageMemo);
    r.SaveSettings();
}

void TRxForm::About1Click(TObject*) {
    if (!About) return;
    CentreOnScreen(About, this);
    About->ShowModal();
}
