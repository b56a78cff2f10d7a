// Kelvor image library, image processing unit: the processing preview dialog as the processing
// component drives it, and the maker the image views library installs for it.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc.h"

#include <cstdint>
#include <functional>
#include <memory>

class TBitmap;
class TFont;
class TForm;

// The processing preview dialog as the component drives it. The dialog itself belongs to the image
// views library, which installs a maker in Pximageproc::PxPreviewsDialogFactory; the component sets it
// up, puts the part of the image to process into its first preview, shows it and, when the user
// accepts, takes the processed picture back from the same preview.
class TPxPreviewsDialog {
public:
    virtual ~TPxPreviewsDialog() = default;
    virtual void SetDefaultLockPreview(bool Value) = 0;
    // Puts the dialog's words in Language.
    virtual void SetLanguage(TMsgLanguage Language) = 0;
    // Copies Font into the dialog's font.
    virtual void SetFont(TFont* Font) = 0;
    virtual void SetOnProgress(TPxProgressEvent Value) = 0;
    virtual void SetImageProc(TPxImageProc* Value) = 0;
    // The background of both preview views.
    virtual void SetPreviewBackground(TColor Value) = 0;
    // The initial folder of the "Load filter" and "Save filter" file dialogs.
    virtual void SetFilterFolder(const AnsiString& Folder) = 0;
    // The effect pages to offer; the current page is cleared.
    virtual void SetEffects(TPreviewEffects Effects) = 0;
    // The first preview view's framework bitmap: it receives the picture to process and holds the
    // processed result after an accepted dialog.
    virtual TBitmap* GetPreviewBitmap() = 0;
    // The first preview view's picture was replaced.
    virtual void PreviewChanged() = 0;
    // The form handed to OnPreview (may be null).
    virtual TForm* GetForm() = 0;
    // Shows the dialog modally: mrOk when the user accepts.
    virtual int32_t ShowModal() = 0;
};

namespace Pximageproc {

using TPxPreviewsDialogFactory = std::function<std::unique_ptr<TPxPreviewsDialog>(TPxImageProc* Owner)>;
// Installed by the image views library; while none is installed DoPreviews reports false.
extern TPxPreviewsDialogFactory PxPreviewsDialogFactory;

} // namespace Pximageproc
