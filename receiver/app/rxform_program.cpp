/*
 * Creates the main window and three others linked to it, runs the message loop inside one try
 * block, and shuts the framework down whether or not an exception cut that short.
 */
#include "receiver/app/rxform_program.h"

#include "platform/gui/forms.h"
#include "receiver/app/about_form.h"
#include "receiver/app/fax_form.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxsignals.h"
#include "receiver/app/setup_form.h"

#include <memory>

namespace Rxprogram {

int Run(const std::function<void(TRxForm& Main)>& Started) {
    TApplication* app = Forms::Application;
    try {
        app->Initialize();
        app->SetTitle("Kelvor");
        app->SetHelpFile("");
        TRxForm* rxForm = nullptr;
        app->CreateForm(rxForm);
        TAbout* about = nullptr;
        app->CreateForm(about);
        // Until this is set, About1Click returns without showing anything.
        rxForm->About = about;
        TFaxForm* faxForm = nullptr;
        app->CreateForm(faxForm);
        faxForm->Attach(rxForm);
        TSetupForm* setupForm = nullptr;
        app->CreateForm(setupForm);
        setupForm->Attach(rxForm);
        // A signal to end the program closes the main window as Exit does, on the window's thread.
        Rxsignals::TExitSignals signals(rxForm->GetHandle(), WM_EXITREQUEST);
        if (Started) Started(*rxForm);
        app->Run();
    } catch (...) {
        // The result is 0 after an exception too, so callers cannot tell a failed start by it.
        app->HandleException(app);
    }
    // The signals object, local to the try block, is already destroyed here.
    Forms::DoneApplication();
    return 0;
}

} // namespace Rxprogram
