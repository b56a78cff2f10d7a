// The image I/O component: targets, settings, completion, the save-parameters dialog and the
// asynchronous workers.
#include "imaging/io/pxavi.h"
#include "imaging/io/pximageio_internal.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TIOPreviewsParamsItem, "ioppDefaultLockPreview", "ioppApplyButton")
KELVOR_ENUM_TYPEINFO(TPxDialogsMeasureUnit, "pxduInches", "pxduCm", "pxduSelectableDefInches",
                     "pxduSelectableDefCm")

TPxImageIO::TPxImageIO(TComponent* AOwner) : TPxTargetComponent(AOwner) {
    SetOwnedWorking(std::make_unique<TPxBitmap>());
    FPreviewFont = std::make_unique<TFont>();
    FParams = std::make_unique<TIOParamsVals>(this);
    FTWainParams = std::make_unique<TPxTWainParams>(this);
    ResetProgress();
}

TPxImageIO::~TPxImageIO() {
    // Waits for the workers and joins their threads.
    WaitThreads(false);
    // An open modeless connection calls back into the component and writes its parameters: it ends
    // before they go.
    AcquireClose();
    UnregisterView();
    FParams.reset();
    FTWainParams.reset();
    FWorking = nullptr;
    FOwnedWorking.reset();
}

// ---------------------------------------------------------------------------------------------------
// Targets

void TPxImageIO::SetOwnedWorking(std::unique_ptr<TPxBitmap> Bitmap) {
    TPxTargetComponent::SetOwnedWorking(std::move(Bitmap));
    if (FWorking != nullptr) FWorking->SetDefaultDitherMethod(FDefaultDitherMethod);
}

void TPxImageIO::SetAttachedBitmap(TBitmap* Value) {
    if (Value == nullptr && (FAttachedPxImage != nullptr || FAttachedTImage != nullptr)) return;
    UnregisterView();
    if (Value != nullptr) {
        FAttachedPxImage = nullptr;
        ForgetTImage();
        EnsureOwnedWorking();
    }
    FAttachedBitmap = Value;
    if (FWorking != nullptr && OwnsWorking()) {
        if (Value != nullptr)
            ReWrap();
        else
            FWorking->FreeImage();
    }
}

void TPxImageIO::SetBitmap(TBitmap* Value) {
    FAttachedBitmap = Value;
    if (Value != nullptr) EnsureOwnedWorking();
    ReWrap();
}

void TPxImageIO::SetAttachedPxImage(TPxView* Value) {
    UnregisterView();
    FAttachedPxImage = Value;
    if (Value == nullptr) {
        FAttachedBitmap = nullptr;
        SetOwnedWorking(std::make_unique<TPxBitmap>());
        return;
    }
    TakeViewBitmaps(Value);
    FViewRegistration = Value->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TPxImageIO::SetTImage(TImage* Value) {
    UnregisterView();
    if (Value != nullptr) {
        FAttachedPxImage = nullptr;
        if (FAttachedTImage != nullptr && FAttachedTImage != Value)
            FAttachedTImage->RemoveFreeNotification(this);
        FAttachedTImage = Value;
        FAttachedBitmap = Value->GetPicture()->GetBitmap();
        EnsureOwnedWorking();
        ReWrap();
        Value->FreeNotification(this);
    } else {
        if (FAttachedTImage != nullptr) {
            FAttachedTImage->RemoveFreeNotification(this);
            FAttachedTImage = nullptr;
            FAttachedBitmap = nullptr;
        }
        if (OwnsWorking()) FWorking->FreeImage();
    }
}

void TPxImageIO::OnBitmapChange(TObject*, bool Destroying) {
    TPxView* view = FAttachedPxImage;
    if (view == nullptr) return;
    if (Destroying) {
        // The view is going: nothing of it may be used any more, its bitmaps included.
        FAttachedPxImage = nullptr;
        FViewRegistration = -1;
        FAttachedBitmap = nullptr;
        if (OwnsWorking())
            FWorking->FreeImage();
        else
            SetOwnedWorking(std::make_unique<TPxBitmap>());
        return;
    }
    FollowViewBitmap(view);
}

void TPxImageIO::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent != nullptr && AComponent == FAttachedPxImage) {
        // Normally the view's own destroy callback came first; this covers a view that goes otherwise.
        FAttachedPxImage->RemoveBitmapChangeEvent(FViewRegistration);
        OnBitmapChange(AComponent, true);
    }
    if (AComponent != nullptr && AComponent == FAttachedTImage) {
        // The picture's bitmap goes with the control.
        FAttachedTImage = nullptr;
        FAttachedBitmap = nullptr;
        if (OwnsWorking()) FWorking->FreeImage();
    }
}

TBitmap* TPxImageIO::GetBitmap() {
    if (FWorking != nullptr && FWorking->GetLocation() == pxTBitmap && FWorking->GetTBitmap() != nullptr)
        return FWorking->GetTBitmap();
    return FAttachedBitmap;
}

void TPxImageIO::ReWrap() {
    if (FAttachedBitmap == nullptr || FWorking == nullptr) return;
    // The pixel store works on 1-bit and 24-bit framework bitmaps only. One of another depth (the
    // device depth of a new bitmap, 8 or 32 bits) becomes 24-bit keeping its picture, as a save would
    // convert it anyway, so that loads land in it and saves write it.
    const auto wrappable = [](TPixelFormat pf) { return pf == pf1bit || pf == pf24bit; };
    if (!wrappable(FAttachedBitmap->GetPixelFormat())) {
        try {
            FAttachedBitmap->SetPixelFormat(pf24bit);
        } catch (const Exception&) {
            // Refused below with the reason.
        }
    }
    // Wrapping lets go of whatever the working bitmap held before, a bitmap attached earlier included
    // (an alpha channel of the same size stays).
    FWorking->EncapsulateTBitmap(FAttachedBitmap, false);
    if (!wrappable(FAttachedBitmap->GetPixelFormat()))
        throw EInvalidGraphic("The attached bitmap's pixel format cannot be loaded or saved");
}

void TPxImageIO::PrepareForSave() {
    TPxPixelFormat f = FWorking->GetPixelFormat();
    if (f != px24RGB && f != px1g) FWorking->SetPixelFormat(px24RGB);
}

void TPxImageIO::ResetProgress() {
    FProgress = TProgressRec();
    FProgress.Aborting = &FAborting;
}

bool TPxImageIO::StartOperation(bool AbortingAtStart) {
    FAborting.store(AbortingAtStart);
    ResetProgress();
    if (FWorking != nullptr) return true;
    DoFinishWork();
    return false;
}

void TPxImageIO::FillProgress() {
    FProgress.OnProgress = FOnProgress;
    FProgress.Sender = this;
}

// ---------------------------------------------------------------------------------------------------
// Settings

TColor TPxImageIO::GetBackground() const {
    return FAttachedPxImage != nullptr ? FAttachedPxImage->GetBackground() : FBackground;
}

void TPxImageIO::SetBackground(TColor Value) {
    if (FAttachedPxImage == nullptr)
        FBackground = Value;
    else if (FApplyBackgroundToView && FAttachedPxImage->ClassName() != "TPxImageMView") {
        if (FHanding != nullptr)
            FHanding->Background = Value;
        else
            FAttachedPxImage->SetBackGround(Value);
    }
}

void TPxImageIO::SetPreviewFont(TFont* Value) {
    if (Value != nullptr) FPreviewFont->Assign(Value);
}

void TPxImageIO::SetDefaultDitherMethod(TPxDitherMethod Value) {
    FDefaultDitherMethod = Value;
    if (FWorking != nullptr) FWorking->SetDefaultDitherMethod(Value);
}

void TPxImageIO::AssignParams(TObject* Source) {
    if (auto* io = dynamic_cast<TPxImageIO*>(Source))
        FParams->Assign(io->GetParams());
    else if (auto* p = dynamic_cast<TIOParamsVals*>(Source))
        FParams->Assign(p);
}

// ---------------------------------------------------------------------------------------------------
// Completion

void TPxImageIO::Update() {
    if (FAttachedPxImage != nullptr) {
        if (IsInsideAsyncThreads()) {
            // A worker must not touch the window: the view takes over the picture, repaints and tells
            // its listeners that the image changed when it handles the message on its own thread.
            if (FHanding != nullptr && FHanding->Bitmap) FAttachedPxImage->HandPicture(std::move(*FHanding));
            if (FAttachedPxImage->HandleAllocated())
                Windows::PostMessage(FAttachedPxImage->GetHandle(), WM_PXVIEWUPDATE, 0, 0);
        } else {
            FAttachedPxImage->Update();
            FAttachedPxImage->ImageChange();
        }
    } else if (FAttachedBitmap != nullptr) {
        FAttachedBitmap->SetModified(true);
    }
}

void TPxImageIO::DoFinishWork() {
    if (FOnProgress) FOnProgress(this, 100);
    if (FOnFinishWork) FOnFinishWork(this);
}

bool TPxImageIO::DoPreviews(TPreviewParams pp) {
    if (FOnDoPreviews) {
        bool handled = false;
        FOnDoPreviews(this, handled);
        if (handled) return true;
    }
    if (FWorking == nullptr) return false;
    ReWrap();
    PrepareForSave();
    if (!Pximageio::PxIOPreviewsDialog) return false;
    bool r = Pximageio::PxIOPreviewsDialog(this, pp);
    Update();
    return r;
}

namespace {

AnsiString RunFileDialog(TPxImageIO* IO, bool Save, const AnsiString& InitialDir,
                         const AnsiString& InitialFileName, bool AlwaysAnimate, int32_t FilterIndex,
                         const AnsiString& ExtraFilters) {
    if (!Pximageio::PxIOFileDialog) return AnsiString();
    Pximageio::TPxIODialogArgs args;
    args.InitialDir = InitialDir;
    args.InitialFileName = InitialFileName;
    args.AlwaysAnimate = AlwaysAnimate;
    args.FilterIndex = FilterIndex;
    args.ExtraFilters = ExtraFilters;
    return Pximageio::PxIOFileDialog(IO, Save, args);
}

} // namespace

AnsiString TPxImageIO::ExecuteOpenDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                         bool AlwaysAnimate, int32_t FilterIndex,
                                         const AnsiString& ExtraFilters) {
    return RunFileDialog(this, false, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilters);
}

AnsiString TPxImageIO::ExecuteSaveDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                         bool AlwaysAnimate, int32_t FilterIndex,
                                         const AnsiString& ExtraFilters) {
    return RunFileDialog(this, true, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilters);
}

// ---------------------------------------------------------------------------------------------------
// Asynchronous calls

TPxIOThread::TPxIOThread(TPxImageIO* Owner, std::function<void()> Call)
    : TThread(true), FOwner(Owner), FCall(std::move(Call)) {
    std::lock_guard<std::mutex> g(Owner->FWorkerLock);
    Owner->FWorkers.push_back(this);
}

TPxIOThread::~TPxIOThread() {
    // The thread may still be on its way out of its run, which uses this object's virtual operations.
    if (Started() && !Finished()) WaitFor();
}

void TPxIOThread::Execute() {
    FRecordedID.store(Thread::CurrentThreadID());
    TPxImageIO* o = FOwner;
    bool run;
    {
        // One call at a time per component, in the order they were made: a worker waits until it is
        // the oldest in the list.
        std::unique_lock<std::mutex> g(o->FWorkerLock);
        o->FWorkerChanged.wait(g, [&] { return o->FWorkers.front() == this; });
        run = !FDropped;
        FRunning = true;
    }
    if (run) {
        // Nobody is left to catch what the call raises: it becomes Aborting and the reason.
        try {
            FCall();
        } catch (const Exception& e) {
            o->FProgress.ErrorText = "Exception in TPxIOThread.Execute: " + e.Message();
            o->SetAborting(true);
        } catch (...) {
            o->FProgress.ErrorText = "Exception in TPxIOThread.Execute";
            o->SetAborting(true);
        }
    }
    FCall = nullptr;
    std::lock_guard<std::mutex> g(o->FWorkerLock);
    o->FWorkers.erase(std::find(o->FWorkers.begin(), o->FWorkers.end(), this));
    o->FWorkerChanged.notify_all();
}

bool TPxImageIO::ReissueAsync(std::function<void()> Call) {
    if (!Call || !FAsyncMode.load() || OwnsWorking() || IsInsideAsyncThreads()) return false;
    ReapWorkers();
    auto worker = std::make_unique<TPxIOThread>(this, std::move(Call));
    TPxIOThread* w = worker.get();
    {
        std::lock_guard<std::mutex> g(FWorkerLock);
        FWorkerThreads.push_back(std::move(worker));
    }
    // A thread that did not start is forgotten, and freed outside the lock.
    TScopeFail forget([&] {
        std::unique_ptr<TPxIOThread> failed;
        std::lock_guard<std::mutex> g(FWorkerLock);
        FWorkers.erase(std::find(FWorkers.begin(), FWorkers.end(), w));
        for (auto& t : FWorkerThreads)
            if (t.get() == w) failed = std::move(t);
        std::erase(FWorkerThreads, nullptr);
        FWorkerChanged.notify_all();
    });
    w->Start();
    return true;
}

void TPxImageIO::ReapWorkers() {
    std::vector<std::unique_ptr<TPxIOThread>> done;
    {
        std::lock_guard<std::mutex> g(FWorkerLock);
        for (auto& t : FWorkerThreads)
            if (std::find(FWorkers.begin(), FWorkers.end(), t.get()) == FWorkers.end())
                done.push_back(std::move(t));
        std::erase(FWorkerThreads, nullptr);
    }
    // Joined outside the lock: a thread may still be on its way out.
}

bool TPxImageIO::IsInsideAsyncThreads() const {
    uint32_t me = Thread::CurrentThreadID();
    std::lock_guard<std::mutex> g(FWorkerLock);
    for (TPxIOThread* w : FWorkers)
        if (w->GetRecordedThreadID() == me) return true;
    return false;
}

void TPxImageIO::WaitThreads(bool Abort) {
    if (IsInsideAsyncThreads()) return; // a worker waiting for itself would never end
    std::unique_lock<std::mutex> g(FWorkerLock);
    if (Abort) {
        FAborting.store(true);
        for (TPxIOThread* w : FWorkers)
            if (!w->FRunning) w->FDropped = true;
        // A call that waits for the abort (a codec that looks at Aborting) sees it now.
        Thread::AnnounceProgress();
    }
    FWorkerChanged.wait(g, [&] { return FWorkers.empty(); });
    g.unlock();
    ReapWorkers();
}

int32_t TPxImageIO::GetThreadsCount() const {
    std::lock_guard<std::mutex> g(FWorkerLock);
    return int32_t(FWorkers.size());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TPxImageIO::ClassTypeInfo() {
    static const TClassInfo info(
        "TPxImageIO", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TPxImageIO, AttachedPxImage), KELVOR_PROPERTY(TPxImageIO, Background),
         KELVOR_PROPERTY(TPxImageIO, MsgLanguage).SetDefault(msSystem),
         TypInfo::Property("PreviewsParams", &TPxImageIO::GetIOPreviewParams, &TPxImageIO::SetIOPreviewParams)
             .SetDefault(0),
         KELVOR_PROPERTY(TPxImageIO, StreamHeaders).SetDefault(0), KELVOR_PROPERTY(TPxImageIO, PreviewFont),
         TypInfo::Property("AttachedTImage", &TPxImageIO::GetAttachedTImage, &TPxImageIO::SetTImage),
         KELVOR_PROPERTY(TPxImageIO, DialogsMeasureUnit).SetDefault(pxduInches),
         KELVOR_PROPERTY(TPxImageIO, AutoAdjustDPI).SetDefault(0),
         KELVOR_PROPERTY(TPxImageIO, FilteredAdjustDPI).SetDefault(0),
         KELVOR_PROPERTY(TPxImageIO, SimplifiedParamsDialogs).SetDefault(1)},
        TypInfo::ComponentFactory<TPxImageIO>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageIORegistered =
    (Classes::RegisterClass(TPxImageIO::ClassTypeInfo()), true);
