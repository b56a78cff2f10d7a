// The spectrum and the oscillogram as the window shows them, the frequency scale, mouse tuning and
// the display pause.
#include "rxform_fixture.h"

#include "platform/gui/winmsgs.h"
#include "receiver/app/rxdisplay.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "tests/support/controltest.h"

#include <cmath>

namespace rxform_display_test {

using namespace rxwin;

namespace {

// Colours as the window shows them (0x00RRGGBB) for the default settings.
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Blue = 0x0000FF;  // the smoothed spectrum
constexpr uint32_t Green = 0x008000; // the peak hold, the oscillogram
constexpr uint32_t Red = 0xFF0000;   // squelch, AFC references, tones, the oscillogram's centre line
constexpr uint32_t Black = 0x000000;

// A picture drawn by a test from the rules of what it checks.
struct TExpected {
    Goldenimage::TImageData Image;
    TExpected(int W, int H, uint32_t Background) {
        Image.Width = W;
        Image.Height = H;
        Image.Pixels.assign(size_t(W) * size_t(H), Background);
    }
    void Set(int X, int Y, uint32_t C) {
        if (X >= 0 && Y >= 0 && X < Image.Width && Y < Image.Height)
            Image.Pixels[size_t(Y) * Image.Width + X] = C;
    }
    // Both ends included.
    void Row(int X0, int X1, int Y, uint32_t C) {
        for (int x = X0; x <= X1; ++x)
            Set(x, Y, C);
    }
    void Column(int X, int Y0, int Y1, uint32_t C) {
        for (int y = Y0; y <= Y1; ++y)
            Set(X, y, C);
    }
};

class RxDisplayTest : public RxFormTest {
protected:
    // The window started with its spectrum box Width pixels wide and no sound input, so that no
    // live block draws over what a test draws.
    void StartQuiet(int Width) {
        Start();
        Form->StopSoundInput();
        GuiTest::PumpUntilIdle();
        Form->SetClientWidth(Width);
        GuiTest::PumpUntilIdle();
        ASSERT_EQ(Form->FFTBox->GetWidth(), Width);
        ASSERT_EQ(Form->FFTBox->GetHeight(), 50);
    }
    // What the spectrum box shows of the picture the painter copies: all but its last column and
    // row.
    GuiTest::TPixels ShownSpectrum() const {
        const TPaintBox* b = Form->FFTBox;
        return GuiTest::ReadWindow(Form->GetHandle(), true)
            .Crop(TRect{b->GetLeft(), b->GetTop(), b->GetLeft() + b->GetWidth() - 1,
                        b->GetTop() + b->GetHeight() - 1});
    }
    GuiTest::TPixels ShownOscillogram() const {
        const TPaintBox* b = Form->PaintBox1;
        return GuiTest::ReadWindow(Form->GetHandle(), true)
            .Crop(TRect{b->GetLeft(), b->GetTop(), b->GetLeft() + b->GetWidth() - 1,
                        b->GetTop() + b->GetHeight() - 1});
    }
    void FillSpectra(double Slow, double Fast) {
        TRxChain& c = Form->GetChain();
        for (int b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b) {
            c.SlowSpectrum[b] = Slow;
            c.FastSpectrum[b] = Fast;
        }
    }
    // A mouse message over the spectrum box at X (box coordinates).
    void Mouse(UINT Msg, int X, WPARAM Keys) {
        GuiTest::PostMouse(Form->GetHandle(), Msg, Form->FFTBox->GetLeft() + X, Form->FFTBox->GetTop() + 20,
                           Keys);
        GuiTest::PumpUntilIdle();
    }
    void Click(int X) {
        Mouse(WM_LBUTTONDOWN, X, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, X, 0);
    }
    struct TTones {
        int32_t Low, High, LowBin, HighBin, RefLow, RefHigh;
        bool operator==(const TTones&) const = default;
    };
    TTones Tones() const {
        const TRxChain& c = Form->GetChain();
        return {c.LowTone, c.HighTone, c.LowBin, c.HighBin, c.AfcRefLow, c.AfcRefHigh};
    }
    // Every FSK decoder listens on the chain's tones.
    void ExpectDecodersOnTheTones() const {
        const TRxChain& c = Form->GetChain();
        for (const TFskDetector* d :
             {&c.RttyDecoder.Detector, &c.NavtexDecoder.Detector, &c.Pactor100Decoder.Detector,
              &c.Pactor200Decoder.Detector, &c.DscDecoder.Detector}) {
            EXPECT_EQ(d->IncLow, c.LowTone);
            EXPECT_EQ(d->IncHigh, c.HighTone);
        }
    }
};

// 563 pixels wide, linear scale: the peak hold at 0.5 (row 25), the smoothed spectrum at 0.2 (row
// 40), the squelch level 0.8 (row 10), the AFC references at bins 296 and 336, the tones at bins
// 300 and 332. Bin 55 lies at x = 30, bin 557 at x = 532; each line leaves out its last point.
TEST_F(RxDisplayTest, TheSpectrumWithItsMarksInAWideBox) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    r.LogarithmicSpectrum = 0;
    FillSpectra(0.5, 0.2);
    c.IsSquelch = 1;
    c.SquelchLevel = 0.8;
    c.SetToneState(4800, 5312);
    c.AfcRefLow = 296;
    c.AfcRefHigh = 336;
    Form->DrawSpectrum();
    EXPECT_EQ(Form->SpectrumOffset, 30);

    TExpected e(562, 49, White);
    e.Row(30, 531, 25, Green);
    e.Row(30, 531, 40, Blue);
    e.Row(1, 561, 10, Red);
    e.Column(30 + 296 - 55, 38, 48, Red); // from the bottom row up to 3/4 of the height
    e.Column(30 + 336 - 55, 38, 48, Red);
    e.Column(30 + 300 - 55, 1, 48, Red); // from the bottom row to the top row
    e.Column(30 + 332 - 55, 1, 48, Red);
    EXPECT_TRUE(
        GoldenTest::MatchesImage(GoldenTest::ImageOf(ShownSpectrum()), e.Image, "rxdisplay_spectrum_563"));
    // Centre (4800 + 5312) / 2 = 5056 units = 1701.1 Hz, shift 512 units = 172.3 Hz.
    EXPECT_EQ(Panel(TRxForm::FrequencyPanel), "1701 Hz");
    EXPECT_EQ(Panel(TRxForm::ShiftPanel), "172 Hz");
}

// 403 pixels wide, logarithmic scale: the box shows bins 105 to 507 from x = 0 on; marks outside it
// are left out. The peak hold at 0.001 (row 42), the smoothed spectrum at 0.02 (row 23), no
// squelch; the lower tone (bin 100) and the upper AFC reference (bin 560) lie outside.
TEST_F(RxDisplayTest, ANarrowBoxShowsTheMiddleOfTheBand) {
    StartQuiet(403);
    TRxChain& c = Form->GetChain();
    Form->GetReceiver().LogarithmicSpectrum = 1;
    FillSpectra(0.001, 0.02);
    c.IsSquelch = 0;
    c.SetToneState(1600, 4800);
    c.AfcRefLow = 150;
    c.AfcRefHigh = 560;
    Form->DrawSpectrum();
    EXPECT_EQ(Form->SpectrumOffset, -50);

    TExpected e(402, 49, White);
    e.Row(0, 401, 42, Green);
    e.Row(0, 401, 23, Blue);
    e.Column(150 - 50 - 55, 38, 48, Red);
    e.Column(300 - 50 - 55, 1, 48, Red);
    EXPECT_TRUE(
        GoldenTest::MatchesImage(GoldenTest::ImageOf(ShownSpectrum()), e.Image, "rxdisplay_spectrum_403"));
}

// Where single bins land: a peak of 1 (the top row, linear scale) over 0 (the bottom row).
TEST_F(RxDisplayTest, BinsLandWhereTheOffsetPutsThem) {
    struct TCase {
        int Width, Bin, X;
    };
    // The last point of the curve is not drawn, so bin 557 is checked through bin 556.
    const TCase cases[] = {{563, 55, 30}, {563, 300, 275}, {563, 556, 531},
                           {403, 105, 0}, {403, 300, 195}, {403, 506, 401}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message() << t.Width << " pixels, bin " << t.Bin);
        if (!Form) StartQuiet(t.Width);
        Form->SetClientWidth(t.Width);
        GuiTest::PumpUntilIdle();
        Form->GetReceiver().LogarithmicSpectrum = 0;
        Form->GetChain().IsSquelch = 0;
        FillSpectra(0.0, 0.0);
        Form->GetChain().FastSpectrum[t.Bin] = 1.0;
        Form->DrawSpectrum();
        const GuiTest::TPixels p = ShownSpectrum();
        int blueInTopRow = 0, at = -1;
        for (int x = 0; x < p.Width; ++x)
            if (p.At(x, 0) == Blue) ++blueInTopRow, at = x;
        EXPECT_EQ(blueInTopRow, 1);
        EXPECT_EQ(at, t.X);
    }
    // Bins left of 105 are not in a 403-pixel box: a peak at bin 104 shows nowhere in the top row.
    FillSpectra(0.0, 0.0);
    Form->GetChain().FastSpectrum[104] = 1.0;
    Form->DrawSpectrum();
    const GuiTest::TPixels p = ShownSpectrum();
    for (int x = 0; x < p.Width; ++x)
        EXPECT_NE(p.At(x, 0), Blue) << x;
}

// Ticks every 100 Hz at floor(f x 2048 / 11025 - 55 + offset + 0.5) - 1: 17 rows at each 1000 Hz
// (with the number beside it from row 5 on), 10 at each other 500 Hz, 5 otherwise.
TEST_F(RxDisplayTest, TheScaleFollowsTheSpectrumsWidth) {
    for (int width : {563, 403, 780}) {
        SCOPED_TRACE(width);
        if (!Form) StartQuiet(width);
        Form->SetClientWidth(width);
        GuiTest::PumpUntilIdle();
        Form->DrawSpectrum();
        EXPECT_EQ(Form->ScaleWidth, width);
        GuiTest::PumpUntilIdle();
        const TImage* im = Form->ScaleImage;
        const GuiTest::TPixels p =
            GuiTest::ReadWindow(Form->ScalePanel->GetHandle(), true)
                .Crop(TRect{im->GetLeft(), im->GetTop(), im->GetLeft() + im->GetWidth(),
                            im->GetTop() + im->GetHeight()});
        ASSERT_EQ(p.Width, width);
        TExpected top(width, 5, ControlTest::Rgb(clBtnFace));
        int ticks = 0;
        const int offset = Rxdisplay::SpectrumOffsetOf(width);
        for (int f = 0; f <= 4000; f += 100) {
            const int x = int(std::floor(f * 2048.0 / 11025.0 - 55 + offset + 0.5)) - 1;
            if (x >= width) break;
            if (x < 0) continue;
            ++ticks;
            top.Column(x, 0, 4, Black);
            const int length = f % 1000 == 0 ? 17 : f % 500 == 0 ? 10 : 5;
            for (int y = 0; y < length; ++y)
                EXPECT_EQ(p.At(x, y), Black) << f << " Hz, row " << y;
            if (f % 500 == 0) {
                EXPECT_NE(p.At(x, length), Black) << f << " Hz";
            }
        }
        EXPECT_GT(ticks, 20);
        EXPECT_TRUE(GoldenTest::MatchesImage(GoldenTest::ImageOf(p.Crop(TRect{0, 0, width, 5})), top.Image,
                                             "rxdisplay_scale_" + std::to_string(width)));
    }
}

// The last values of the ring from the left, the newest at the right; positive values in the
// upper half, negative ones mirrored into the lower half, the centre line over them.
TEST_F(RxDisplayTest, TheOscillogramShowsTheLastValues) {
    StartQuiet(780);
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    r.LogarithmicOscillogram = 0;
    const int W = Form->PaintBox1->GetWidth(), H = Form->PaintBox1->GetHeight();
    ASSERT_EQ(H, 50);
    // The older half of the shown values at +0.5, the newer at -0.5.
    for (int k = 0; k < W; ++k)
        c.AppendOsc(k < W / 2 ? 0.5 : -0.5);
    Form->Repaint();
    const GuiTest::TPixels p = ShownOscillogram();
    // M = 25; +0.5: row ScaleValue(0.5, 25) = 24 - 12 = 12; -0.5: row 50 - 12 = 38.
    const int M = 25, up = 12, down = 38;
    // x shows the value appended as number x (the oldest of the last W at x = 0); the curve's last
    // point (x = W - 2) is not drawn.
    for (int x = 1; x <= W - 3; ++x) {
        if (x == W / 2 - 1 || x == W / 2) continue; // the step between the halves
        EXPECT_EQ(p.At(x, x < W / 2 ? up : down), Green) << x;
    }
    for (int x = 1; x <= W - 2; ++x)
        EXPECT_EQ(p.At(x, M), Red) << x;
    EXPECT_EQ(p.At(0, M), White);
    EXPECT_EQ(p.At(W / 4, 0), White);
    // Not drawn while the display pauses.
    for (int k = 0; k < W; ++k)
        c.AppendOsc(0.0);
    r.DisplayPause = 5;
    Form->Repaint();
    EXPECT_EQ(ShownOscillogram(), p);
    r.DisplayPause = 0;
    Form->Repaint();
    EXPECT_NE(ShownOscillogram(), p);
}

TEST_F(RxDisplayTest, AHiddenOscillogramStaysOnePixelHigh) {
    StartQuiet(780);
    Form->ShowOscillogram(0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->PaintBox1->GetHeight(), 1);
    EXPECT_FALSE(Form->Splitter3->GetVisible());
    // Dragging the splitter under the receive pane down by 20 pixels.
    const HWND w = Form->GetHandle();
    const int x = 100, y = Form->Splitter2->GetTop() + 1, rx = Form->RxMemo->GetHeight();
    GuiTest::PostMouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    GuiTest::PostMouse(w, WM_MOUSEMOVE, x, y + 10, MK_LBUTTON);
    GuiTest::PostMouse(w, WM_MOUSEMOVE, x, y + 20, MK_LBUTTON);
    GuiTest::PostMouse(w, WM_LBUTTONUP, x, y + 20, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->RxMemo->GetHeight(), rx + 20);
    EXPECT_EQ(Form->PaintBox1->GetHeight(), 1);
    // Shown again: 50 pixels above the status bar, under its splitter.
    Form->ShowOscillogram(1);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->PaintBox1->GetHeight(), 50);
    EXPECT_TRUE(Form->Splitter3->GetVisible());
    EXPECT_EQ(Form->PaintBox1->GetTop() + 50, Form->StatusBar1->GetTop());
    EXPECT_EQ(Form->Splitter3->GetTop() + Form->Splitter3->GetHeight(), Form->PaintBox1->GetTop());
}

// The oscillogram made taller by dragging its splitter up, the layout saved (Setup, Save) and the
// program started again: the panes follow each other in their order down the window, the oscillogram
// as tall as it was saved, and the status bar stays the window's bottom edge whatever height was saved.
TEST_F(RxDisplayTest, TheStatusBarStaysAtTheBottomForAnySavedOscillogramHeight) {
    for (int32_t height : {50, 89, 90, 91, 120, 200}) {
        SCOPED_TRACE(height);
        WriteFile(Folder / "KELVOR.INI", "[Layout]\nWidth=780\nHeight=580\n");
        Start();
        Form->StopSoundInput();
        GuiTest::PumpUntilIdle();
        // The drag on the oscillogram's splitter, up by the height added.
        const HWND w = Form->GetHandle();
        const int x = 100, y = Form->Splitter3->GetTop() + 1, up = height - Form->PaintBox1->GetHeight();
        GuiTest::PostMouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        GuiTest::PostMouse(w, WM_MOUSEMOVE, x, y - up / 2, MK_LBUTTON);
        GuiTest::PostMouse(w, WM_MOUSEMOVE, x, y - up, MK_LBUTTON);
        GuiTest::PostMouse(w, WM_LBUTTONUP, x, y - up, 0);
        GuiTest::PumpUntilIdle();
        ASSERT_EQ(Form->PaintBox1->GetHeight(), height);
        Form->SaveSettings();
        CloseForm();

        Start();
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Form->PaintBox1->GetHeight(), height);
        ExpectPanesInOrder();
        CloseForm();
    }
}

TEST_F(RxDisplayTest, AClickTunesBothTonesAboutThePointerWithinTheBand) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    Form->SetShift(450);
    Form->DrawSpectrum();
    ASSERT_EQ(c.ShiftBins, 84);
    ASSERT_EQ(c.ShiftUnits, 1337);
    struct TCase {
        int X, Bin;
    };
    // 84 / 2 + 57 = 99 at the left, 555 - 42 = 513 at the right.
    for (const TCase& t : {TCase{300, 325}, TCase{0, 99}, TCase{562, 513}, TCase{73, 99}, TCase{75, 100}}) {
        SCOPED_TRACE(t.X);
        Click(t.X);
        EXPECT_EQ(c.LowTone, 16 * t.Bin - 668);
        EXPECT_EQ(c.HighTone, 16 * t.Bin + 668);
        EXPECT_EQ(c.LowBin, (c.LowTone + 8) / 16);
        EXPECT_EQ(c.HighBin, (c.HighTone + 8) / 16);
        EXPECT_EQ(c.AfcRefLow, c.LowBin);
        EXPECT_EQ(c.AfcRefHigh, c.HighBin);
        ExpectDecodersOnTheTones();
    }
    // The lower tone at the very left: bin 57; the upper at the very right: bin 555.
    Click(0);
    EXPECT_EQ(c.LowBin, 57);
    Click(562);
    EXPECT_EQ(c.HighBin, 555);
    // The next spectrum shows the tuning: centre 513 x 16 units = 2761.6 Hz.
    Form->DrawSpectrum();
    EXPECT_EQ(Panel(TRxForm::FrequencyPanel), "2762 Hz");
    EXPECT_EQ(Panel(TRxForm::ShiftPanel), "450 Hz"); // 1336 units: 449.51 Hz
}

TEST_F(RxDisplayTest, InFaxModeAClickSetsTheCarrierAboveTheLowestCentre) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    Form->SetMode(rmFax, 0);
    Form->DrawSpectrum();
    const TTones fsk{c.RttyDecoder.Detector.IncLow, c.RttyDecoder.Detector.IncHigh, 0, 0, 0, 0};
    const int lowest = c.ShiftBins / 2 + 241;
    for (int x : {0, 100, lowest - 55 + 30 - 1, lowest - 55 + 30 + 40, 562}) {
        SCOPED_TRACE(x);
        Click(x);
        const int bin = std::min(std::max(x - 30 + 55, lowest), 555 - c.ShiftBins / 2);
        EXPECT_EQ(c.FaxDecoder.CarrierInc, 16 * bin);
        EXPECT_EQ((c.LowTone + c.HighTone) / 2, 16 * bin);
        EXPECT_GE(c.FaxDecoder.CarrierInc / 16, lowest);
    }
    // The FSK decoders are not retuned in fax mode.
    EXPECT_EQ(c.RttyDecoder.Detector.IncLow, fsk.Low);
    EXPECT_EQ(c.RttyDecoder.Detector.IncHigh, fsk.High);
}

TEST_F(RxDisplayTest, RightClicksAndCtrlClicksDoNotTuneButResumeTheDisplay) {
    StartQuiet(563);
    TRxReceiver& r = Form->GetReceiver();
    Form->DrawSpectrum();
    Click(200);
    const TTones before = Tones();
    struct TCase {
        const char* What;
        UINT Down, Up;
        WPARAM Keys;
    };
    const TCase cases[] = {
        {"right click", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {"Ctrl and left click", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_CONTROL},
        {"left click with the right button held", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_RBUTTON},
        {"Ctrl and right click", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_CONTROL},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.What);
        r.DisplayPause = TRxForm::MenuPause;
        Mouse(t.Down, 350, t.Keys);
        EXPECT_EQ(r.DisplayPause, 0);
        Mouse(t.Up, 350, t.Keys & MK_CONTROL);
        EXPECT_EQ(Tones(), before);
    }
    // A left click with Shift still tunes.
    Mouse(WM_LBUTTONDOWN, 350, MK_LBUTTON | MK_SHIFT);
    Mouse(WM_LBUTTONUP, 350, MK_SHIFT);
    EXPECT_EQ(Form->GetChain().LowTone, 16 * (350 - 30 + 55) - 668);
}

TEST_F(RxDisplayTest, ADragWithTheLeftButtonRetunesContinuously) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    Form->DrawSpectrum();
    Mouse(WM_LBUTTONDOWN, 100, MK_LBUTTON);
    EXPECT_EQ(c.LowTone, 16 * 125 - 668);
    for (int x = 110; x <= 400; x += 29) {
        Mouse(WM_MOUSEMOVE, x, MK_LBUTTON);
        EXPECT_EQ(c.LowTone, 16 * (x - 30 + 55) - 668) << x;
        EXPECT_EQ(c.AfcRefLow, c.LowBin);
        ExpectDecodersOnTheTones();
    }
    // With Ctrl or the right button added the drag stops tuning; it goes on without them.
    const TTones held = Tones();
    Mouse(WM_MOUSEMOVE, 420, MK_LBUTTON | MK_CONTROL);
    Mouse(WM_MOUSEMOVE, 430, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(Tones(), held);
    Mouse(WM_MOUSEMOVE, 440, MK_LBUTTON);
    EXPECT_EQ(c.LowTone, 16 * (440 - 30 + 55) - 668);
    Mouse(WM_LBUTTONUP, 440, 0);
    // A move without a button does not tune, but resumes a paused display.
    const TTones released = Tones();
    Form->GetReceiver().DisplayPause = TRxForm::MenuPause;
    Mouse(WM_MOUSEMOVE, 200, 0);
    EXPECT_EQ(Tones(), released);
    EXPECT_EQ(Form->GetReceiver().DisplayPause, 0);
}

TEST_F(RxDisplayTest, TheScaleTunesAsTheSpectrumDoes) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    Form->DrawSpectrum();
    const HWND panel = Form->ScalePanel->GetHandle();
    GuiTest::PostMouse(panel, WM_LBUTTONDOWN, 250, 10, MK_LBUTTON);
    GuiTest::PostMouse(panel, WM_LBUTTONUP, 250, 10, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(c.LowTone, 16 * (250 - 30 + 55) - 668);
}

TEST_F(RxDisplayTest, FixedTonesAndFastDecodingOnlyResumeTheDisplay) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    Form->DrawSpectrum();
    struct TCase {
        const char* What;
        int32_t Mode;
        int32_t Fast;
    };
    for (const TCase& t :
         {TCase{"SAME", rmSame, 0}, TCase{"DSC VHF", rmDscVhf, 0}, TCase{"FastD", rmRtty, 1}}) {
        SCOPED_TRACE(t.What);
        Form->SetMode(t.Mode, 0);
        c.FastDecoding = t.Fast;
        const TTones before = Tones();
        r.DisplayPause = TRxForm::MenuPause;
        Mouse(WM_LBUTTONDOWN, 300, MK_LBUTTON);
        EXPECT_EQ(r.DisplayPause, 0);
        r.DisplayPause = TRxForm::MenuPause;
        Mouse(WM_MOUSEMOVE, 350, MK_LBUTTON);
        EXPECT_EQ(r.DisplayPause, 0);
        Mouse(WM_LBUTTONUP, 350, 0);
        EXPECT_EQ(Tones(), before);
        c.FastDecoding = 0;
    }
}

// Opening the Mode menu stops both displays for 40 ticks of the timer (4 s) unless the pointer
// moves or is pressed over the spectrum, or is pressed in a pane.
TEST_F(RxDisplayTest, TheModeMenuPausesBothDisplaysForFourSeconds) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    TRxReceiver& r = Form->GetReceiver();
    Form->Timer1->SetEnabled(false);
    r.LogarithmicSpectrum = 0;
    r.LogarithmicOscillogram = 0;
    FillSpectra(0.5, 0.5);
    Form->DrawSpectrum();
    for (int k = 0; k < TRxChain::OscSize; ++k)
        c.AppendOsc(0.5);
    Form->Repaint();
    const GuiTest::TPixels spectrum = ShownSpectrum(), osc = ShownOscillogram();

    auto changeBoth = [&](double v) {
        FillSpectra(v, v);
        for (int k = 0; k < TRxChain::OscSize; ++k)
            c.AppendOsc(v);
        c.SpectrumPending = 1;
        c.OscChanged = 1;
        Windows::PostMessage(Form->GetHandle(), WM_SPECTRUMREADY, 0, 0);
        GuiTest::PumpUntilIdle();
    };
    Form->Mode1->Click();
    EXPECT_EQ(r.DisplayPause, 40);
    changeBoth(0.25);
    for (int tick = 1; tick < 40; ++tick)
        Form->Timer1Timer(Form->Timer1);
    changeBoth(0.25);
    EXPECT_EQ(r.DisplayPause, 1);
    EXPECT_EQ(ShownSpectrum(), spectrum);
    EXPECT_EQ(ShownOscillogram(), osc);
    // The 40th tick ends the pause: the timer draws the oscillogram at once, the next block the
    // spectrum.
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(r.DisplayPause, 0);
    EXPECT_NE(ShownOscillogram(), osc);
    changeBoth(0.25);
    EXPECT_NE(ShownSpectrum(), spectrum);

    // The pause ends early with a move over the spectrum, a press on the scale or a press in the
    // receive pane.
    const std::function<void()> resumes[] = {
        [&] { Mouse(WM_MOUSEMOVE, 10, 0); },
        [&] {
            GuiTest::PostMouse(Form->ScalePanel->GetHandle(), WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
            GuiTest::PostMouse(Form->ScalePanel->GetHandle(), WM_RBUTTONUP, 10, 10, 0);
            GuiTest::PumpUntilIdle();
        },
        [&] {
            GuiTest::PostMouse(Form->RxMemo->GetHandle(), WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
            GuiTest::PostMouse(Form->RxMemo->GetHandle(), WM_LBUTTONUP, 10, 10, 0);
            GuiTest::PumpUntilIdle();
        },
    };
    double level = 0.5;
    for (const auto& resume : resumes) {
        Form->Mode1->Click();
        EXPECT_EQ(r.DisplayPause, 40);
        const GuiTest::TPixels shown = ShownSpectrum();
        level = level == 0.5 ? 0.75 : 0.5;
        changeBoth(level);
        EXPECT_EQ(ShownSpectrum(), shown);
        resume();
        EXPECT_EQ(r.DisplayPause, 0);
        changeBoth(level);
        EXPECT_NE(ShownSpectrum(), shown);
    }
}

// A spectrum request while live input is 7 or more buffers behind waits; for a file it is drawn
// at once, but never during fast decoding.
TEST_F(RxDisplayTest, TheSpectrumWaitsWhileLiveInputIsBehind) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    std::vector<uint8_t> buffer(TBufBufFifo::BufferSize);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(c.SoundFifo.Put(buffer.data()), 0);
    Form->GetReceiver().LogarithmicSpectrum = 0;
    FillSpectra(0.1, 0.1);
    Form->DrawSpectrum();
    const GuiTest::TPixels before = ShownSpectrum();
    FillSpectra(0.6, 0.6);
    c.SpectrumPending = 1;
    auto ready = [&] { Windows::SendMessage(Form->GetHandle(), WM_SPECTRUMREADY, 0, 0); };
    ready();
    EXPECT_EQ(c.SpectrumPending, 1);
    EXPECT_EQ(ShownSpectrum(), before);
    c.FileBlockFlag = 1;
    c.FastDecoding = 1;
    ready();
    EXPECT_EQ(c.SpectrumPending, 0);
    EXPECT_EQ(ShownSpectrum(), before);
    c.FastDecoding = 0;
    c.SpectrumPending = 1;
    ready();
    EXPECT_NE(ShownSpectrum(), before);
    c.FileBlockFlag = 0;
    c.SoundFifo.Clear();
}

} // namespace

namespace {

// A box squeezed to one pixel draws nothing, and the tuning's panels still follow.
TEST_F(RxDisplayTest, ABoxTooSmallToShowAnythingIsLeftAlone) {
    StartQuiet(563);
    TRxChain& c = Form->GetChain();
    Form->FFTBox->SetHeight(1);
    Form->PaintBox1->SetHeight(1);
    GuiTest::PumpUntilIdle();
    c.SetToneState(4800, 5312);
    Form->DrawSpectrum();
    Form->Repaint();
    EXPECT_EQ(Panel(TRxForm::FrequencyPanel), "1701 Hz");
    EXPECT_EQ(Form->SpectrumBusy, 0);
    EXPECT_EQ(Form->OscBusy, 0);
}

} // namespace
} // namespace rxform_display_test
