// The main window's side of the fax window: its place and size, and the viewer after a picture was
// saved again.
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"

void TRxForm::ApplyFaxLayout() {
    if (!FaxForm) return;
    const TRxLayout& l = FReceiver->Layout;
    PlaceOnScreen(FaxForm, l.FaxLeft, l.FaxTop, l.FaxWidth, l.FaxHeight);
}

void TRxForm::FaxPictureResaved() {
    ShownKind = -2;
    TreeView1AfterSelectionChange(nullptr);
}
