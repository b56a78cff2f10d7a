// The multi-image I/O component's scanner members: pages of a modal or a modeless acquisition go into
// the view at the insert position.
#include "imaging/io/pxmio.h"

#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_xfer.h"

#include <algorithm>

using namespace Pxmio;

int32_t TPxImageMIO::FirstInsertPosition() const {
    if (FAttachedMView == nullptr) return 0;
    const TPxMultiImageView& mv = MView();
    const int32_t selected = mv.GetSelectedItem();
    return selected >= 0 ? selected : mv.GetImageCount();
}

bool TPxImageMIO::SelectAcquireSource() {
    return Imscan::PXTW_SelectSourceOf(*FTWainParams, Pxutils::PxFindHandle(this));
}

bool TPxImageMIO::Acquire() {
    // The open modeless connection delivers the pages already.
    if (FTWConnection != nullptr) return true;
    FAborting.store(false);
    FInsertPosition = FirstInsertPosition();
    ResetProgress();
    FProgress.OnProgress = FOnProgress;
    FProgress.Sender = this;
    FTWainParams->ClearLastError();
    const HWND window = Pxutils::PxFindHandle(this);
    bool acquired = false;
    // The conversation has ended by the time an exception gets here; it makes the result false.
    Controls::Reported(this, [&] {
        const TPxTWAcquireSettings settings = Imscan::PXTW_SettingsOf(*FTWainParams);
        acquired = Imscan::PXTW_Acquire(
            nullptr, true, settings, window, FTWainParams->GetTWainShared(), &FProgress, nullptr,
            [this](TPxBitmap* Bitmap, TIOParamsVals*& IOParams) { TWMultiCallBack(Bitmap, IOParams); },
            FTWainParams.get());
    });
    Imscan::PXTW_GiveFocusBack(window);
    Update();
    return acquired;
}

bool TPxImageMIO::AcquireOpen() {
    if (FTWConnection != nullptr || FAttachedMView == nullptr) return false;
    FInsertPosition = FirstInsertPosition();
    FAborting.store(false);
    FTWConnection = Imscan::PXTW_OpenModeless(
        *FTWainParams, FTWSettings, nullptr, FAttachedMView,
        [this](TPxBitmap* Bitmap, TIOParamsVals*& IOParams) { TWMultiCallBack(Bitmap, IOParams); },
        [this] { TWCloseCallBack(); });
    return FTWConnection != nullptr;
}

void TPxImageMIO::AcquireClose() {
    if (FTWConnection != nullptr) Imscan::PXTWAINAcquireClose(FTWConnection);
}

void TPxImageMIO::TWCloseCallBack() {
    FTWConnection = nullptr;
}

void TPxImageMIO::TWMultiCallBack(TPxBitmap* Bitmap, TIOParamsVals*& IOParams) {
    bool handled = false;
    if (FOnAcquireBitmap) FOnAcquireBitmap(this, Bitmap, handled);
    // The handler may have taken the page, or detached the view.
    if (handled || FAttachedMView == nullptr || Bitmap == nullptr) return;
    TPxMultiImageView& mv = MView();
    const int32_t index = std::clamp(FInsertPosition, 0, mv.GetImageCount());
    // The insertion gives the image its record (a copy of its neighbour's settings).
    mv.InsertImageEx(index);
    std::unique_ptr<TPxBitmap> adjusted;
    if (TIOParamsVals* record = GetParams(index)) {
        // The page's information is written into the record here rather than by the transfer after
        // this call, so that the equalisation works with the page's own resolution and size; IOParams
        // stay the record that holds it.
        if (IOParams != nullptr) Imscan::PXTW_CopyPageInfo(*IOParams, *record);
        if (FAutoAdjustDPI) adjusted = AdjustFrameDPI(*Bitmap, *record, FFilteredAdjustDPI);
    }
    // The view keeps a copy; the page itself is the acquisition's.
    mv.SetPxBitmapEx(index, adjusted != nullptr ? adjusted.get() : Bitmap);
    mv.SetImageDelayTime(index, 100);
    FInsertPosition = index + 1;
}
