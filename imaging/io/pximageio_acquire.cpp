// The image I/O component's scanner members: one image in a modal conversation with the source
// manager, the choice of the source, and the modeless connection whose pages become the image.
#include "imaging/io/pximageio_internal.h"

#include "imaging/io/pxtwain_acquire.h"

using namespace Pximageio;

bool TPxImageIO::Acquire() {
    // The open modeless connection delivers the pages already.
    if (FTWConnection != nullptr) return true;
    // The conversation has windows, which live on the window thread: it never goes to a worker. The
    // calls made before it, which share the working bitmap, Params and Aborting, end first.
    if (FAsyncMode.load() && !IsInsideAsyncThreads()) WaitThreads(false);
    if (!StartOperation(false)) return false;
    const HWND window = Pxutils::PxFindHandle(this);
    bool acquired = false;
    // However the acquisition ends, the owner's window has the focus again and the target is refreshed.
    const auto after = [&] {
        Imscan::PXTW_GiveFocusBack(window);
        Update();
    };
    RunOperation(
        [&] {
            ReWrap();
            FillProgress();
            FTWainParams->ClearLastError();
            const TPxTWAcquireSettings settings = Imscan::PXTW_SettingsOf(*FTWainParams);
            acquired = Imscan::PXTW_Acquire(FWorking, false, settings, window, FTWainParams->GetTWainShared(),
                                            &FProgress, FParams.get(), {}, FTWainParams.get());
            if (acquired) {
                if (FAutoAdjustDPI) AdjustDPI();
                if (FAttachedPxImage != nullptr) FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
            } else {
                // No image is a failure like any other of the component's operations; the source
                // manager's condition says why when it gave one.
                FProgress.SetAborting(FTWainParams->GetLastErrorCode() != 0
                                          ? FTWainParams->GetLastErrorText()
                                          : AnsiString("No image was acquired"));
            }
            after();
        },
        after);
    return acquired;
}

bool TPxImageIO::SelectAcquireSource() {
    return Imscan::PXTW_SelectSourceOf(*FTWainParams, Pxutils::PxFindHandle(this));
}

bool TPxImageIO::AcquireOpen() {
    if (FTWConnection != nullptr || FAttachedPxImage == nullptr) return false;
    FAborting.store(false);
    FTWConnection = Imscan::PXTW_OpenModeless(
        *FTWainParams, FTWSettings, FParams.get(), FAttachedPxImage,
        [this](TPxBitmap* Bitmap, TIOParamsVals*& IOParams) { TWMultiCallBack(Bitmap, IOParams); },
        [this] { TWCloseCallBack(); });
    return FTWConnection != nullptr;
}

void TPxImageIO::AcquireClose() {
    if (FTWConnection != nullptr) Imscan::PXTWAINAcquireClose(FTWConnection);
}

void TPxImageIO::TWCloseCallBack() {
    FTWConnection = nullptr;
}

void TPxImageIO::DoAcquireBitmap(TPxBitmap* ABitmap, bool& Handled) {
    if (FOnAcquireBitmap) FOnAcquireBitmap(this, ABitmap, Handled);
}

void TPxImageIO::TWMultiCallBack(TPxBitmap* Bitmap, TIOParamsVals*& IOParams) {
    ReWrap();
    bool handled = false;
    DoAcquireBitmap(Bitmap, handled);
    if (handled) return;
    IOParams = FParams.get();
    // The handler may have changed the target: the working bitmap is taken as it is now.
    if (FWorking != nullptr && Bitmap != nullptr) FWorking->AssignImage(Bitmap);
    if (FAutoAdjustDPI) AdjustDPI();
    if (FAttachedPxImage != nullptr) FAttachedPxImage->SetDPI(FParams->DpiX, FParams->DpiY);
    Update();
}
