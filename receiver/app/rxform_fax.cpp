// The main window's side of the fax window: its place and size, and the viewer after a picture was
// saved again.
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"

void TRxForm::ApplyFaxLayout() {
    if (!FaxForm) return;
    // The window's own place, where the settings give none: under the main window's tool panel,
    // spectrum and scale, so that it covers none of the controls fax reception is worked with (the
    // buttons, FastD among them, and the tuning).
    if (HandleAllocated()) {
        const TPoint under = ScalePanel->ClientToScreen(TPoint{0, ScalePanel->GetHeight()});
        FaxForm->SetBounds(under.X, under.Y, FaxForm->GetWidth(), FaxForm->GetHeight());
    }
    const TRxLayout& l = FReceiver->Layout;
    PlaceOnScreen(FaxForm, l.FaxLeft, l.FaxTop, l.FaxWidth, l.FaxHeight);
}

void TRxForm::FaxPictureResaved() {
    ShownKind = -2;
    TreeView1AfterSelectionChange(nullptr);
}
