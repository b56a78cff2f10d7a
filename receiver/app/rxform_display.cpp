// The spectrum and the oscillogram: their painters, the frequency scale, showing and hiding the
// oscillogram, and tuning by mouse on the spectrum.
//
// Each painter draws into its off-screen bitmap and copies it to its paint box in one operation;
// the box's own paint handler puts the same picture back when the window system asks for it. The
// spectrum is drawn once per block (WM_SPECTRUMREADY), the oscillogram by the timer; neither while
// the display pauses, nor during fast decoding from a file.
#include "receiver/app/rxform.h"

#include "platform/rtl/sysutils.h"
#include "receiver/app/rxdisplay.h"
#include "receiver/decoders/faxdecoder.h"

#include <vector>

using namespace Sysutils;
using Rxdisplay::ScaleValue;

namespace {

// One spectrum curve: bin 55 at x = Offset in a box wider than 504 pixels, else the bins that fit
// from x = 0 on (up to bin 557).
void SpectrumCurve(TCanvas* C, const double* Spectrum, int32_t Offset, int32_t W, int32_t H,
                   int32_t Logarithmic, std::vector<TPoint>& Points) {
    Points.clear();
    auto y = [&](int32_t b) { return ScaleValue(Spectrum[b], H, Logarithmic); };
    if (Offset > 0) {
        for (int32_t b = Rxdisplay::FirstBin; b <= Rxdisplay::LastBin; ++b)
            Points.push_back(TPoint{Offset + b - Rxdisplay::FirstBin, y(b)});
    } else {
        const int32_t b0 = Rxdisplay::FirstBin - Offset;
        for (int32_t x = 0; x < W && b0 + x <= Rxdisplay::LastBin; ++x)
            Points.push_back(TPoint{x, y(b0 + x)});
    }
    // One polyline draws the same pixels as a move to the first point and a line to each next one.
    if (Points.size() >= 2) C->Polyline(Points);
}

// Sizes a display's bitmap and paints Area in the background colour with brush and pen of that
// colour (a rectangle whose outline and inside are one colour, filled as one area: the same
// pixels, faster).
TCanvas* ClearBitmap(TBitmap& Bitmap, int32_t W, int32_t H, int32_t Background, const TRect& Area) {
    Bitmap.SetSize(W, H);
    TCanvas* c = Bitmap.GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(Background));
    c->GetPen()->SetColor(TColor(Background));
    c->FillRect(Area);
    return c;
}

} // namespace

void TRxForm::WMSpectrumReady(TMessage&) {
    TRxChain& c = *FChain;
    // Behind with live input: the request waits for a message that comes when the queue is short.
    if (!c.SpectrumPending || !(c.SoundFifo.GetItemCount() < TRxChain::SpectrumBacklog || c.FileBlockFlag))
        return;
    if (!c.FastDecoding) DrawSpectrum();
    c.SpectrumPending = 0;
}

void TRxForm::DrawSpectrum() {
    TRxChain& c = *FChain;
    TRxReceiver& r = *FReceiver;
    if (r.DisplayPause != 0 || SpectrumBusy || !SpectrumBitmap) return;
    SpectrumBusy = 1;
    const int32_t W = FFTBox->GetWidth(), H = FFTBox->GetHeight();
    if (W < 2 || H < 2) {
        // Nothing of the spectrum shows; the panels still follow the tuning.
        ShowTuning();
        SpectrumBusy = 0;
        return;
    }
    // The rectangle (0, 0, W - 1, H - 1) in the background colour, outline included.
    TCanvas* b = ClearBitmap(*SpectrumBitmap, W, H, r.FFTBackground, TRect{0, 0, W - 1, H - 1});
    SpectrumOffset = Rxdisplay::SpectrumOffsetOf(W);

    // The peak hold first, the smoothed spectrum over it.
    std::vector<TPoint> points;
    points.reserve(size_t(Rxdisplay::BinCount));
    b->GetPen()->SetColor(TColor(r.SlowFftColor));
    b->GetBrush()->SetColor(TColor(r.SlowFftColor));
    SpectrumCurve(b, c.SlowSpectrum, SpectrumOffset, W, H, r.LogarithmicSpectrum, points);
    b->GetPen()->SetColor(TColor(r.FastFftColor));
    SpectrumCurve(b, c.FastSpectrum, SpectrumOffset, W, H, r.LogarithmicSpectrum, points);

    b->GetPen()->SetColor(TColor(r.FreqsFftColor));
    if (c.IsSquelch) {
        const int32_t y = ScaleValue(c.SquelchLevel, H, r.LogarithmicSpectrum);
        b->MoveTo(1, y);
        b->LineTo(W - 1, y);
    }
    ShowTuning();
    // The AFC references as short ticks in the lowest quarter, the tones across the whole height.
    for (int32_t ref : {c.AfcRefLow, c.AfcRefHigh}) {
        const int32_t x = ref + SpectrumOffset - Rxdisplay::FirstBin;
        if (x < 0 || x >= W) continue;
        b->MoveTo(x, H - 1);
        b->LineTo(x, 3 * H / 4);
    }
    for (int32_t bin : {c.LowBin, c.HighBin}) {
        const int32_t x = bin + SpectrumOffset - Rxdisplay::FirstBin;
        if (x < 0 || x >= W) continue;
        b->MoveTo(x, H - 1);
        b->LineTo(x, 0);
    }
    b->GetPen()->SetWidth(1);
    const TRect all{0, 0, W - 1, H - 1};
    FFTBox->GetCanvas()->CopyRect(all, b, all);

    if (ScaleWidth != W || ScaleDirty) {
        ScaleWidth = W;
        ScaleDirty = 0;
        DrawScale();
    }
    SpectrumBusy = 0;
}

void TRxForm::ShowTuning() {
    const TRxChain& c = *FChain;
    // "####": the nearest whole number, nothing for 0.
    auto hz = [](int32_t Units) { return FormatFloat("####", Units * TRxChain::WorkRate / 32768.0) + " Hz"; };
    const int32_t centre = (c.LowTone + c.HighTone) / 2;
    if (centre != FShownCentre) {
        SetStatus(FrequencyPanel, hz(centre));
        FShownCentre = centre;
    }
    const int32_t shift = c.HighTone - c.LowTone;
    if (shift != FShownShift) {
        SetStatus(ShiftPanel, hz(shift));
        FShownShift = shift;
    }
}

void TRxForm::DrawScale() {
    const int32_t w = ScaleImage->GetWidth(), h = ScaleImage->GetHeight();
    TPicture* picture = ScaleImage->GetPicture();
    TBitmap* bmp = dynamic_cast<TBitmap*>(picture->GetGraphic());
    if (!bmp) {
        TBitmap fresh;
        picture->SetGraphic(&fresh);
        bmp = dynamic_cast<TBitmap*>(picture->GetGraphic());
    }
    bmp->SetSize(ScalePanel->GetWidth(), ScalePanel->GetHeight());
    TCanvas* s = bmp->GetCanvas();
    s->GetBrush()->SetStyle(bsSolid);
    s->GetBrush()->SetColor(clBtnFace);
    s->GetPen()->SetColor(clBtnFace);
    s->Rectangle(0, 0, w, h);
    s->GetPen()->SetColor(clBlack);
    TFont* f = s->GetFont();
    f->SetName("MS Sans Serif");
    f->SetCharset(ANSI_CHARSET);
    f->SetColor(clBlack);
    f->SetHeight(-10);
    f->SetPitch(fpDefault);
    // A tick every 100 Hz: long with the number at each 1000 Hz, middle at each other 500 Hz.
    for (int32_t hz = 0; hz <= 4000; hz += 100) {
        const int32_t x = int32_t(System::Floor(hz * 2048.0 / TRxChain::WorkRate - Rxdisplay::FirstBin +
                                                SpectrumOffset + 0.5)) -
                          1;
        if (x >= w) break;
        if (x < 0) continue;
        const int32_t length = hz % 1000 == 0 ? 17 : hz % 500 == 0 ? 10 : 5;
        s->MoveTo(x, 0);
        s->LineTo(x, length);
        if (hz % 1000 == 0) s->TextOut(x + 2, 5, IntToStr(hz));
    }
    ScaleImage->Invalidate();
}

void TRxForm::Repaint() {
    const TRxChain& c = *FChain;
    const TRxReceiver& r = *FReceiver;
    if (!r.OscShow || r.DisplayPause != 0 || OscBusy || !OscBitmap) return;
    const int32_t W = PaintBox1->GetWidth(), H = PaintBox1->GetHeight();
    if (W < 2 || H < 2) return;
    OscBusy = 1;
    TCanvas* o = ClearBitmap(*OscBitmap, W, H, r.OscBackground, TRect{0, 0, W, H});
    const int32_t M = H / 2;
    // Positive values in the upper half, negative ones mirrored into the lower half.
    auto row = [&](double v) {
        if (v > 0.0000001) return ScaleValue(v, M, r.LogarithmicOscillogram);
        if (v < -0.0000001) return H - ScaleValue(-v, M, r.LogarithmicOscillogram);
        return M;
    };
    // The last W values, the newest at the right.
    const int32_t mask = TRxChain::OscSize - 1;
    int32_t i = (c.OscIndex - W + 1) & mask;
    std::vector<TPoint> points;
    points.reserve(size_t(std::max(W, 1)));
    points.push_back(TPoint{0, row(c.OscBuffer[i])});
    for (int32_t x = 1; x <= W - 2; ++x) {
        i = (i + 1) & mask;
        points.push_back(TPoint{x, row(c.OscBuffer[i])});
    }
    o->GetPen()->SetColor(TColor(r.OscColor));
    o->MoveTo(points[0].X, points[0].Y);
    o->LineTo(points[0].X, points[0].Y);
    if (points.size() >= 2) o->Polyline(points);
    o->GetPen()->SetColor(TColor(r.OscMarkColor));
    o->MoveTo(1, M);
    o->LineTo(W - 1, M);
    const TRect all{0, 0, W - 1, H - 1};
    PaintBox1->GetCanvas()->CopyRect(all, o, all);
    PaintBox1->Update();
    OscBusy = 0;
}

void TRxForm::PaintFromBitmap(TPaintBox* Box, TBitmap* Bitmap, int32_t Background) {
    TCanvas* c = Box->GetCanvas();
    const int32_t W = Box->GetWidth(), H = Box->GetHeight();
    if (Bitmap && Bitmap->GetWidth() == W && Bitmap->GetHeight() == H) {
        const TRect all{0, 0, W - 1, H - 1};
        c->CopyRect(all, Bitmap->GetCanvas(), all);
        return;
    }
    // Nothing drawn at this size yet.
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(Background));
    c->FillRect(TRect{0, 0, W, H});
}

void TRxForm::ShowOscillogram(int32_t Show) {
    TRxReceiver& r = *FReceiver;
    if (Show) {
        r.OscShow = 1;
        Splitter3->SetVisible(true);
        // Each move realigns the bottom panes with the moved one nearest the bottom; the status bar
        // moved last ends lowest, with the oscillogram above it and its splitter above that.
        PaintBox1->SetTop(PaintBox1->GetTop() - 50);
        PaintBox1->SetHeight(50);
        StatusBar1->SetTop(PaintBox1->GetTop() + 50);
    } else {
        r.OscShow = 0;
        PaintBox1->SetHeight(1);
        Splitter3->SetVisible(false);
    }
}

void TRxForm::Splitter3Moved(TObject*) {
    if (!FReceiver->OscShow) PaintBox1->SetHeight(1);
}

void TRxForm::FFTBoxMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int) {
    MouseTune(Shift, X, true, Button);
}

void TRxForm::FFTBoxMouseMove(TObject*, TShiftState Shift, int X, int) {
    MouseTune(Shift, X, false, mbLeft);
}

void TRxForm::MouseTune(TShiftState Shift, int X, bool Press, TMouseButton Button) {
    TRxChain& c = *FChain;
    FReceiver->DisplayPause = 0;
    // SAME and DSC VHF have fixed tones; a fast decoding is not tuned by hand.
    if (c.CurrentMode == rmSame || c.CurrentMode == rmDscVhf || c.FastDecoding) return;
    const bool fax = c.CurrentMode == rmFax;
    const int32_t b = Rxdisplay::TuneBin(X, SpectrumOffset, c.ShiftBins, fax);
    const bool ctrl = Shift.Contains(ssCtrl), left = Shift.Contains(ssLeft);
    const bool right = Shift.Contains(ssRight) || (Press && Button == mbRight);
    const bool tunes = Press ? !ctrl && !right : left && !right && !(ctrl && left);
    if (!tunes) return;
    c.SetToneState(16 * b - c.ShiftUnits / 2, 16 * b + c.ShiftUnits / 2);
    c.AfcRefLow = c.LowBin;
    c.AfcRefHigh = c.HighBin;
    if (fax) {
        c.FaxDecoder.SetCarrier((c.LowTone + c.HighTone) / 2);
        return;
    }
    c.RetuneDecoders();
}
