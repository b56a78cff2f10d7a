// The processing preview dialog: the result copy, the effect of the active page on a view, the
// spectrum of the FFT page, OK and "<<".
#include "imaging/views/previews.h"

#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_filter.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>

using namespace Pximageproc;

// ---------------------------------------------------------------------------------------------------
// The result copy

void TfPreviews::CopyOrg() {
    // The lock holds off painting while the bitmap is resized, drawn and processed. The scope
    // guard releases it on an early exit or an exception too.
    PxImage2->LockPaint();
    TScopeExit unlock([this] { PxImage2->UnLockPaint(); });
    PxImage1->EnsureLayout();
    const int32_t w = PxImage1->GetVisibleWidth(), h = PxImage1->GetVisibleHeight();
    TBitmap* copy = PxImage2->GetFBitmap();
    copy->SetPixelFormat(pf24bit);
    // An empty visible area still gives a 1 x 1 bitmap, and the drawing is then skipped.
    copy->SetWidth(std::max(w, 1));
    copy->SetHeight(std::max(h, 1));
    if (w > 0 && h > 0) PxImage1->DrawTo(copy->GetCanvas());
    PxImage2->Update();
    // Saved before the effect is applied: Preview goes back to this unprocessed state with Undo
    // before it applies new values.
    PxImage2->GetPxImageProc()->SaveUndo(pxuImage);
    // The spectrum has to be rebuilt before applyAct, since ApplyFFT works from FSpectrum and does
    // nothing while there is none.
    if (ActivePage() == ppgFFT) {
        BuildSpectrum();
        ProgressBar1->SetPosition(0);
    }
    // The copy is previewed whether or not the lock is down.
    applyAct(PxImage2);
    PxImage2->Update();
    if (ActivePage() == ppgEqualization) HistogramBox1->Update();
    ++FFlags.Previews;
}

// Redoes the effect on the existing copy without drawing the source again. A brightness moved from
// 10 to 20 is applied as 20 to the unprocessed copy, not on top of the earlier 10. With no saved
// state there is nothing to go back to, so it returns.
void TfPreviews::Preview() {
    TPxImageProc* proc = PxImage2->GetPxImageProc();
    if (proc->GetUndoCount() == 0) return;
    PxImage2->LockPaint();
    {
        TScopeExit unlock([this] { PxImage2->UnLockPaint(); });
        proc->Undo();
        applyAct(PxImage2);
        PxImage2->Update();
    }
    if (ActivePage() == ppgEqualization) HistogramBox1->Update();
    ++FFlags.Previews;
}

// Applies the effect to the source itself, in source coordinates, then makes a new copy from the
// changed source. That copy still gets the current parameters, which is why Button6Click resets
// them and copies once more.
void TfPreviews::CopyModToOrg() {
    applyAct(PxImage1);
    PxImage1->Update();
    PxImage1->Repaint();
    CopyOrg();
}

void TfPreviews::Button1Click(TObject*) {
    // Makes applyAct pass on the progress handler of ApplyProgress; without the flag the effects
    // run with an empty one.
    FFlags.FinalApply = true;
    applyAct(PxImage1);
    PxImage1->Update();
}

void TfPreviews::Button6Click(TObject*) {
    CopyModToOrg();
    // The parameters may be reset only after the source has been changed with them. The second
    // copy then shows the new source with the reset values.
    ResetParameters(true);
    CopyOrg();
}

// ---------------------------------------------------------------------------------------------------
// The effect of the active page

void TfPreviews::applyAct(TPxImageView* View) {
    TProgressRec progress;
    if (FFlags.FinalApply) {
        progress.OnProgress = ApplyProgress.OnProgress;
        progress.Sender = ApplyProgress.Sender;
    }
    const TPxProgressEvent& event = progress.OnProgress;
    TObject* sender = progress.Sender;
    TPxBitmap* b = View->GetPxBitmap();
    const int32_t w = b->GetWidth(), h = b->GetHeight();
    // Positions and sizes in source pixels go to the result copy at the source view's scale.
    const bool toCopy = View == PxImage2;
    // With a zoom of 200, z is 2. If the view starts at X 30, source position 100 goes to 100 * 2
    // - 30 = 170 on the copy, and a length of 100 becomes 200. For the source itself the values
    // pass unchanged.
    const double z = PxImage1->GetZoom() / 100;
    auto x = [&](int32_t v) { return toCopy ? int32_t(System::Trunc(v * z - PxImage1->GetViewX())) : v; };
    auto y = [&](int32_t v) { return toCopy ? int32_t(System::Trunc(v * z - PxImage1->GetViewY())) : v; };
    auto size = [&](int32_t v) { return toCopy ? int32_t(System::Trunc(v * z)) : v; };
    const TPreviewsPage page = ActivePage();
    switch (page) {
    case ppgContrast:
        // The means come from InitializePage, which measured them on the source, so the copy and
        // the source are processed with the same ones.
        _ContrastRGB(b, FWork.Contrast, FWork.MeanR, FWork.MeanG, FWork.MeanB, 0, 0, w, h, event, sender);
        _IntensityRGBall(b, FWork.Brightness, FWork.Brightness, FWork.Brightness, 0, 0, w, h, event, sender);
        break;
    case ppgHSL:
        _HSLvar(b, FWork.HslHue, FWork.HslSat, FWork.HslLum, 0, 0, w, h, event, sender);
        break;
    case ppgRGB:
        _IntensityRGBall(b, FWork.Red, FWork.Green, FWork.Blue, 0, 0, w, h, event, sender);
        break;
    case ppgUserFilter:
        _ApplyFilter(b, FWork.Filter, 0, 0, w, h, progress);
        break;
    case ppgHSV:
        _HSVvar(b, FWork.HsvHue, FWork.HsvSat, FWork.HsvVal, 0, 0, w, h, event, sender);
        break;
    case ppgEqualization:
        _Threshold(b, FWork.ThresholdLow, FWork.ThresholdHigh, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0, 0, w, h,
                   event, sender);
        _HistEqualize(b, FWork.EqualizeLow, FWork.EqualizeHigh, 0, 0, w, h, event, sender);
        if (EqualizeDown()) _HistAutoEqualize(b, 0, 0, w, h, event, sender);
        break;
    case ppgBumpMap:
        _BumpMapping(b, x(FWork.LightLeft), y(FWork.LightTop), size(FWork.LightWidth),
                     size(FWork.LightHeight), FWork.Quantity, FWork.LightColor, 0, 0, w, h, progress);
        break;
    case ppgLens:
        _lens(b, x(FWork.LensLeft), y(FWork.LensTop), size(FWork.LensWidth), size(FWork.LensHeight),
              FWork.Refraction, progress);
        break;
    case ppgWave:
        // Amplitude and wave length are lengths in pixels and follow the zoom; the phase is not a
        // length and stays as it is.
        _wave(b, size(FWork.Amplitude), size(FWork.WaveLength), FWork.Phase, FWork.Reflective, progress);
        break;
    case ppgMorph:
        _MorphFilter(b, FWork.WinSize, FWork.MorphKind, 0, 0, w, h, event, sender);
        break;
    case ppgRotate: {
        TPxImageProc* proc = View->GetPxImageProc();
        // The flips come before the rotation. Mirroring afterwards would turn the picture the
        // other way for the same angle.
        if (SpeedButtonFlipHor->GetDown()) proc->Flip(fdHorizontal);
        if (SpeedButtonFlipVer->GetDown()) proc->Flip(fdVertical);
        if (FWork.Angle != 0) proc->Rotate(FWork.Angle, true, pxrFast, TColor(-1));
        break;
    }
    case ppgFFT:
        ApplyFFT(View);
        break;
    case ppgNone:
        break;
    }
    SetSourceInteraction(page);
}

// ---------------------------------------------------------------------------------------------------
// The FFT page

void TfPreviews::BuildSpectrum() {
    if (!FSpectrum) {
        FSpectrum = std::make_unique<TPxFtImage>();
        FSpectrum->SetOnProgress(PxImageProc2->GetOnProgress());
    }
    TBitmap* source = PxImage1->GetFBitmap();
    const int32_t w = source->GetWidth(), h = source->GetHeight();
    // An empty source leaves the spectrum as it was and avoids a division by zero below.
    if (w <= 0 || h <= 0) return;
    int32_t tw = 128, th = 128;
    // The longer side becomes 128 and the other keeps the proportion: 640 x 480 gives 128 x 96.
    // Very narrow pictures are held at 1 pixel, as 1000 x 4 would round down to 0.
    if (w > h)
        th = std::max(h * 128 / w, 1);
    else
        tw = std::max(w * 128 / h, 1);
    TBitmap thumb;
    thumb.SetPixelFormat(pf24bit);
    thumb.SetWidth(tw);
    thumb.SetHeight(th);
    HDC dc = thumb.GetCanvas()->GetHandle();
    Windows::SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the brush
    // pattern may be misaligned.
    Windows::SetBrushOrgEx(dc, 0, 0, nullptr);
    Windows::StretchBlt(dc, 0, 0, tw, th, source->GetCanvas()->GetHandle(), 0, 0, w, h, SRCCOPY);
    // Declared after thumb, so it is destroyed before the bitmap it wraps.
    TPxBitmap px;
    px.EncapsulateTBitmap(&thumb, false);
    FSpectrum->BuildFT(&px, CheckBox1->GetChecked() ? pxitGrayscale : pxitRGB);
}

// The result copy is converted from the thumbnail's spectrum, which is put back afterwards; any
// other view gets a spectrum built from its own full bitmap.
void TfPreviews::ApplyFFT(TPxImageView* View) {
    if (!FSpectrum) return;
    if (View == PxImage2) {
        // ClearZone changes the spectrum in place. The kept copy is restored at the end, so the
        // next preview can clear a different zone from a complete spectrum.
        TPxFtImage kept;
        kept.Assign(FSpectrum.get());
        if (PxImageView1->GetSelected())
            FSpectrum->ClearZone(PxImageView1->GetSelX1(), PxImageView1->GetSelY1(), PxImageView1->GetSelX2(),
                                 PxImageView1->GetSelY2());
        PxImageProc2->FTDisplayFrom(FSpectrum.get());
        PxImageView1->Fit();
        View->GetPxImageProc()->FTConvertFrom(FSpectrum.get());
        ProgressBar1->SetPosition(0);
        FSpectrum->Assign(&kept);
        return;
    }
    // For good: the spectrum of the whole source, the selection scaled from the thumbnail's spectrum.
    const int32_t before = FSpectrum->GetSize();
    FSpectrum->BuildFT(View->GetPxBitmap(), CheckBox1->GetChecked() ? pxitGrayscale : pxitRGB);
    if (PxImageView1->GetSelected() && before > 0) {
        const double r = double(FSpectrum->GetSize()) / before;
        auto s = [r](int32_t v) { return int32_t(System::Trunc(v * r)); };
        FSpectrum->ClearZone(s(PxImageView1->GetSelX1()), s(PxImageView1->GetSelY1()),
                             s(PxImageView1->GetSelX2()), s(PxImageView1->GetSelY2()));
    }
    // Dropped once its corners have been used, so the next copy does not clear the same zone
    // again.
    PxImageView1->DeSelect();
    View->GetPxImageProc()->FTConvertFrom(FSpectrum.get());
    ProgressBar1->SetPosition(0);
}
