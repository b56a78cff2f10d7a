// The main window's side of the fax window: its place and size, and the viewer after a picture was
// saved again.
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"

void TRxForm::ApplyFaxLayout() {
    if (!FaxForm) return;
    const TRxLayout& l = FReceiver->Layout;
    TFaxForm* f = FaxForm;
    f->SetBounds(l.FaxLeft != -1 ? l.FaxLeft : f->GetLeft(), l.FaxTop != -1 ? l.FaxTop : f->GetTop(),
                 l.FaxWidth != -1 ? l.FaxWidth : f->GetWidth(),
                 l.FaxHeight != -1 ? l.FaxHeight : f->GetHeight());
}

void TRxForm::FaxPictureResaved() {
    ShownKind = -2;
    TreeView1AfterSelectionChange(nullptr);
}
