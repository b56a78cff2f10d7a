// The main window's side of the fax window: the fax decoder's start and layout, "Edit image", and
// the viewer after a picture was saved again.
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxform_links.h"

void TRxForm::ApplyFaxLayout() {
    if (!FaxForm) return;
    const TRxLayout& l = FReceiver->Layout;
    TFaxForm* f = FaxForm;
    f->SetBounds(l.FaxLeft != -1 ? l.FaxLeft : f->GetLeft(), l.FaxTop != -1 ? l.FaxTop : f->GetTop(),
                 l.FaxWidth != -1 ? l.FaxWidth : f->GetWidth(),
                 l.FaxHeight != -1 ? l.FaxHeight : f->GetHeight());
}

void TRxForm::EditFaxImage(const AnsiString& Name) {
    SetMode(rmFax, 1);
    if (FaxForm) FaxForm->DisableAuto();
    TFaxDecoder& d = FChain->FaxDecoder;
    d.StopReceive();
    if (!Name.empty() && Sysutils::FileExists(Name)) d.ReloadImage(Name);
}

void TRxForm::FaxPictureResaved() {
    // The viewer shows the focused item again (its picture may be the one just overwritten).
    FTreeLink->AfterSelectionChange();
}
