// Kelvor image library: transitions between two pictures of a view. The frames are worked out on the
// rows of the three 24-bit pictures (blue, green, red bytes, top row first in the row tables); only the
// zooming kinds stretch through the device context, and each frame reaches the view by one block copy.
#include "imaging/core/pximageproc_transition.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxview.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace Pximageproc;

// The names stand in the same order as the Frames table in DrawFrame. A new kind needs its entry
// at the same place in both lists.
KELVOR_ENUM_TYPEINFO(TPxTransitionType, "pxttNone", "pxttCrossDissolve", "pxttFadeOut", "pxttFadeIn",
                     "pxttFadeOutIn", "pxttLeftRight1", "pxttLeftRight2", "pxttRightLeft1", "pxttRightLeft2",
                     "pxttUpDown1", "pxttUpDown2", "pxttDownUp1", "pxttDownUp2", "pxttFromUpLeft",
                     "pxttFromUpRight", "pxttFromBottomLeft", "pxttFromBottomRight", "pxttMoveLeftRight1",
                     "pxttMoveLeftRight2", "pxttMoveRightLeft1", "pxttMoveRightLeft2", "pxttMoveUpDown1",
                     "pxttMoveUpDown2", "pxttMoveDownUp1", "pxttMoveDownUp2", "pxttRandomPoints",
                     "pxttRandomBoxes", "pxttCenter1", "pxttCenter2", "pxttCenterZoom1", "pxttCenterZoom2")

namespace {

// A transition runs from step 0 to 1024. The frame methods divide by this with a shift of 10, so
// the constant cannot change without those shifts.
constexpr int32_t FullStep = 1024;

// The shots stay at 1 x 1 until SetSizes gives them the frame size. The 24-bit format is fixed
// here, because the row code counts three bytes per pixel.
std::unique_ptr<TBitmap> ShotBitmap() {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(1, 1);
    return b;
}

// The product is formed in double, so it cannot overflow. Half of 5 is 2.5 and gives 2, half of 7
// is 3.5 and gives 4; a shift by 10 would give 2 and 3.
int32_t RoundScaled(int32_t A, int32_t B) { // Round(A * B / 1024), halves to even
    return int32_t(System::Round(double(A) * double(B) / FullStep));
}

} // namespace

TPxTransitionEffects::TPxTransitionEffects(TPxView* AOwner)
    : FSourceShot(ShotBitmap()), FTargetShot(ShotBitmap()), FFrameShot(ShotBitmap()), FOwner(AOwner),
      FTimer(std::make_unique<TTimer>(nullptr)) {
    FTimer->SetEnabled(false);
    // The interval does not set the speed. Each tick takes its step from the clock, so slow
    // drawing skips steps instead of lengthening the transition.
    FTimer->SetInterval(1);
    FTimer->SetOnTimer([this](TObject* Sender) { TimerEvent(Sender); });
}

TPxTransitionEffects::~TPxTransitionEffects() {
    // Switched off first, so that no tick draws while the object is being taken apart.
    FTimer->SetEnabled(false);
    // A run cut short by destruction gives the view its painting back, whatever kind it was set to
    // since it began.
    if (FRunning) FOwner->NPUnLockPaint();
}

void TPxTransitionEffects::SetSizes(int32_t Width, int32_t Height) {
    // Must come before the new sizes are set: ending a run shrinks the shots to 1 x 1 and would
    // undo them.
    Stop();
    FFrameWidth = Width;
    FFrameHeight = Height;
    for (TBitmap* b : {FSourceShot.get(), FTargetShot.get(), FFrameShot.get()})
        b->SetSize(Width, Height);
    // The row tables hold addresses inside the bitmaps, so they are rebuilt after each change of
    // size.
    BuildRows();
}

void TPxTransitionEffects::BuildRows() {
    // Without a positive width and height there are no rows to point at; the tables are emptied so
    // that no old address stays behind.
    if (FFrameWidth <= 0 || FFrameHeight <= 0) {
        FSourceRows.clear();
        FTargetRows.clear();
        FFrameRows.clear();
        return;
    }
    auto rows = [this](TBitmap* B, TRows& Rows) {
        Rows.assign(size_t(std::max(FFrameHeight, 0)), nullptr);
        for (int32_t y = 0; y < FFrameHeight; ++y)
            Rows[size_t(y)] = static_cast<uint8_t*>(B->ScanLine(y));
    };
    rows(FSourceShot.get(), FSourceRows);
    rows(FTargetShot.get(), FTargetRows);
    rows(FFrameShot.get(), FFrameRows);
}

void TPxTransitionEffects::Run(bool UpdateOnStop) {
    // With no kind chosen nothing starts: no lock is taken and the timer stays as it was.
    if (FTransition == pxttNone) return;
    // A restart gives back the lock of the run in progress, since a new one is taken below; each
    // run thus holds exactly one.
    if (FRunning) FOwner->NPUnLockPaint();
    FUpdateOnStop = UpdateOnStop;
    FRunning = true;
    FCurrentStep = 0;
    FPointsDone = 0;
    FFrameCount = 0;
    // Both sides must be 1 or less to skip the run; a frame 1 pixel wide and 50 high still plays.
    // This return comes before the lock, so there is none to give back.
    if (FFrameWidth <= 1 && FFrameHeight <= 1) {
        FRunning = false;
        return;
    }
    FOwner->LockPaint();
    // SetSizes has to be called before each run: Stop shrinks the shots to 1 x 1 but keeps the
    // frame's width and height, and the rows are built from those.
    BuildRows();
    // Taken after the preparation, so that its time is not charged to the transition.
    FStartTick = Windows::GetTickCount();
    FTimer->SetEnabled(true);
}

void TPxTransitionEffects::Stop() {
    // Whether a run holds the view's paint lock is told by the run alone: the kind may have been
    // changed (to pxttNone as well) while it ran.
    if (!FRunning) return;
    FTimer->SetEnabled(false);
    FRunning = false;
    // The row addresses are dropped before the bitmaps are resized, as they would point into
    // pixels that are gone.
    FSourceRows.clear();
    FTargetRows.clear();
    FFrameRows.clear();
    for (TBitmap* b : {FSourceShot.get(), FTargetShot.get(), FFrameShot.get()})
        b->SetSize(1, 1);
    // The lock is released before the update, so that the view can paint when asked to.
    FOwner->NPUnLockPaint();
    if (FUpdateOnStop) FOwner->Update();
}

void TPxTransitionEffects::TimerEvent(TObject*) {
    // A tick may still arrive after the run has ended; by then the rows are cleared and the lock
    // is returned.
    if (!FRunning) return;
    ++FFrameCount;
    // Run set the step to 0, so the first tick draws step 0 however late it comes. The wipes
    // depend on that, because they lay down the source picture at step 0 only.
    DrawFrame(FCurrentStep);
    Windows::BitBlt(FOwner->GetCanvas()->GetHandle(), 0, 0, FFrameWidth, FFrameHeight,
                    FFrameShot->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    // Unsigned subtraction gives the right span even when the tick counter wraps to 0 during the
    // run.
    const uint32_t elapsed = Windows::GetTickCount() - FStartTick;
    // Tested after drawing, so at least one frame is shown. A duration of 0 or less stops here and
    // never reaches the division below.
    if (int64_t(elapsed) >= int64_t(FDuration)) {
        Stop();
        return;
    }
    // With a duration of 1000, 250 ms give step 256 and 999 ms give 1022. The elapsed time is
    // below the duration here, so the last frame drawn lies short of the full step.
    FCurrentStep =
        int32_t(std::min<int64_t>(System::Trunc(double(elapsed) / FDuration * FullStep), FullStep));
}

void TPxTransitionEffects::DrawFrame(int32_t Step) {
    using TFrame = void (TPxTransitionEffects::*)(int32_t);
    // Indexed by the numeric value of the kind; the empty first entry belongs to pxttNone and
    // draws nothing.
    static constexpr TFrame Frames[] = {
        nullptr,
        &TPxTransitionEffects::CrossDissolve,
        &TPxTransitionEffects::FadeOut,
        &TPxTransitionEffects::FadeIn,
        &TPxTransitionEffects::FadeOutIn,
        &TPxTransitionEffects::LeftRight1,
        &TPxTransitionEffects::LeftRight2,
        &TPxTransitionEffects::RightLeft1,
        &TPxTransitionEffects::RightLeft2,
        &TPxTransitionEffects::UpDown1,
        &TPxTransitionEffects::UpDown2,
        &TPxTransitionEffects::DownUp1,
        &TPxTransitionEffects::DownUp2,
        &TPxTransitionEffects::FromUpLeft,
        &TPxTransitionEffects::FromUpRight,
        &TPxTransitionEffects::FromBottomLeft,
        &TPxTransitionEffects::FromBottomRight,
        &TPxTransitionEffects::MoveLeftRight1,
        &TPxTransitionEffects::MoveLeftRight2,
        &TPxTransitionEffects::MoveRightLeft1,
        &TPxTransitionEffects::MoveRightLeft2,
        &TPxTransitionEffects::MoveUpDown1,
        &TPxTransitionEffects::MoveUpDown2,
        &TPxTransitionEffects::MoveDownUp1,
        &TPxTransitionEffects::MoveDownUp2,
        &TPxTransitionEffects::RandomPoints,
        &TPxTransitionEffects::RandomBoxes,
        &TPxTransitionEffects::Center1,
        &TPxTransitionEffects::Center2,
        &TPxTransitionEffects::CenterZoom1,
        &TPxTransitionEffects::CenterZoom2,
    };
    static_assert(std::size(Frames) == size_t(pxttCenterZoom2) + 1, "one frame method per kind");
    // A value outside the enumeration leaves the frame picture as it is, and the tick copies it to
    // the view unchanged.
    if (size_t(FTransition) >= std::size(Frames)) return;
    // The method is taken out of the table before the call: GCC's bounds check misreads an index
    // into a table of member functions inside the call expression.
    const TFrame frame = Frames[FTransition];
    if (frame != nullptr) (this->*frame)(Step);
}

// ---- Row helpers ----

void TPxTransitionEffects::CopyBlock(const TRows& Src, int32_t SX, int32_t SY, int32_t W, int32_t H,
                                     int32_t DX, int32_t DY) {
    // Clip against the source and the frame (both FrameWidth x FrameHeight), moving both corners alike.
    auto clip = [](int32_t& S, int32_t& D, int32_t& N, int32_t Size) {
        // The lead is the part cut off at the left or top. With S = 0, D = -30, N = 100 and a size
        // of 100 it is 30: the copy then starts at source 30, goes to frame 0 and is 70 long. The
        // frame methods rely on this and pass positions outside the frame.
        const int32_t lead = std::max({0, -S, -D});
        S += lead;
        D += lead;
        N = std::min({N - lead, Size - S, Size - D});
    };
    if (!HasRows()) return;
    clip(SX, DX, W, FFrameWidth);
    clip(SY, DY, H, FFrameHeight);
    // Clipping can leave a length of 0 or less when the block lies wholly outside; as an unsigned
    // byte count a negative length would be huge.
    if (W <= 0 || H <= 0) return;
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(FFrameRows[size_t(DY + y)] + size_t(DX) * 3, Src[size_t(SY + y)] + size_t(SX) * 3,
                    size_t(W) * 3);
}

void TPxTransitionEffects::CopyAll(const TRows& Src) {
    CopyBlock(Src, 0, 0, FFrameWidth, FFrameHeight, 0, 0);
}

void TPxTransitionEffects::CopyColumns(const TRows& Src, int32_t SX, int32_t DX, int32_t N) {
    CopyBlock(Src, SX, 0, N, FFrameHeight, DX, 0);
}

void TPxTransitionEffects::Blend(const TRows* A, const TRows* B, TRGB Colour, int32_t Step) {
    if (!HasRows()) return;
    // The weights add up to 1024. Step must lie in 0 .. 1024, or the unsigned weight of A wraps
    // around.
    const uint32_t wb = uint32_t(Step), wa = uint32_t(FullStep - Step);
    const size_t n = size_t(FFrameWidth) * 3;
    // A colour side is one row of that colour, so that every kind runs the same loop.
    std::vector<uint8_t> plain(n);
    for (size_t i = 0; i < n; i += 3) {
        plain[i] = Colour.b;
        plain[i + 1] = Colour.g;
        plain[i + 2] = Colour.r;
    }
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        // A null side stands for the plain colour, whose single row serves for all y.
        const uint8_t* a = A ? (*A)[size_t(y)] : plain.data();
        const uint8_t* b = B ? (*B)[size_t(y)] : plain.data();
        uint8_t* f = FFrameRows[size_t(y)];
        // At step 256 the weights are 768 and 256: bytes 200 and 40 give (153600 + 10240) >> 10 =
        // 160. The largest sum is 255 x 1024, which fits easily in 32 bits.
        for (size_t i = 0; i < n; ++i)
            f[i] = uint8_t((a[i] * wa + b[i] * wb) >> 10);
    }
}

void TPxTransitionEffects::RedColumn(int32_t X) {
    // A line position equal to the width is normal at the ends of a wipe and draws nothing.
    if (!HasRows() || X < 0 || X >= FFrameWidth) return;
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        uint8_t* p = FFrameRows[size_t(y)] + size_t(X) * 3;
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
    }
}

void TPxTransitionEffects::RedRow(int32_t Y) {
    if (!HasRows() || Y < 0 || Y >= FFrameHeight) return;
    uint8_t* p = FFrameRows[size_t(Y)];
    for (int32_t x = 0; x < FFrameWidth; ++x, p += 3) {
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
    }
}

TRect TPxTransitionEffects::CenterRect(int32_t Step) const {
    // For a width of 200, step 512 gives a left edge of 100 - 50 = 50 and a right edge of 50 + 100
    // = 150. Step 0 gives an empty rectangle in the middle and step 1024 the full frame, for odd
    // sizes too, because the right edge is computed from the whole width.
    const int32_t x = FFrameWidth / 2 - ((Step * (FFrameWidth / 2)) >> 10);
    const int32_t y = FFrameHeight / 2 - ((Step * (FFrameHeight / 2)) >> 10);
    return TRect{x, y, x + ((Step * FFrameWidth) >> 10), y + ((Step * FFrameHeight) >> 10)};
}

void TPxTransitionEffects::StretchInto(TBitmap* Src, const TRect& R) {
    // An empty rectangle, as CenterRect gives at step 0, is skipped before the device context is
    // used.
    if (!HasRows() || R.Right <= R.Left || R.Bottom <= R.Top) return;
    Windows::StretchBlt(FFrameShot->GetCanvas()->GetHandle(), R.Left, R.Top, R.Right - R.Left,
                        R.Bottom - R.Top, Src->GetCanvas()->GetHandle(), 0, 0, FFrameWidth, FFrameHeight,
                        SRCCOPY);
}

// ---- Blends ----

void TPxTransitionEffects::CrossDissolve(int32_t Step) {
    // Both sides are pictures, so the colour passed here never reaches the frame.
    Blend(&FSourceRows, &FTargetRows, TRGB{}, Step);
}

void TPxTransitionEffects::FadeOut(int32_t Step) {
    Blend(&FSourceRows, nullptr, TColor2TRGB(FOwner->GetBackground()), Step);
}

void TPxTransitionEffects::FadeIn(int32_t Step) {
    Blend(nullptr, &FTargetRows, TColor2TRGB(FOwner->GetBackground()), Step);
}

void TPxTransitionEffects::FadeOutIn(int32_t Step) {
    // The halves meet in the plain background: step 511 fades out at 1022, step 512 fades in at 0.
    // Doubling the step gives each half the full range of weights.
    if (Step < FullStep / 2)
        FadeOut(Step * 2);
    else
        FadeIn(Step * 2 - FullStep);
}

// ---- Wipes: the target uncovers the source from one side ----

void TPxTransitionEffects::LeftRight1(int32_t Step) {
    // The frame picture is kept between ticks, so the source is laid down once and later steps
    // only add to it. The copy below always starts at column 0, so skipped steps leave no gaps.
    if (Step == 0) CopyAll(FSourceRows);
    CopyColumns(FTargetRows, 0, 0, (Step * FFrameWidth) >> 10);
}

void TPxTransitionEffects::LeftRight2(int32_t Step) {
    LeftRight1(Step);
    // The line stands on the first column not yet uncovered. When the wipe moves on, the wider
    // copy of the target paints over it, so no old line needs to be erased.
    RedColumn((Step * FFrameWidth) >> 10);
}

void TPxTransitionEffects::RightLeft1(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    // The source and frame columns are the same, so the target appears in place and does not
    // slide. For a width of 400, step 256 starts at column 300 and copies 100 columns.
    const int32_t x = RoundScaled(FFrameWidth, FullStep - Step);
    CopyColumns(FTargetRows, x, x, RoundScaled(Step, FFrameWidth));
}

void TPxTransitionEffects::RightLeft2(int32_t Step) {
    RightLeft1(Step);
    // Here the line covers the first uncovered column. The next frame starts further left and
    // restores that column from the target. At step 0 the position equals the width and nothing is
    // drawn.
    RedColumn(RoundScaled(FFrameWidth, FullStep - Step));
}

void TPxTransitionEffects::UpDown1(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, RoundScaled(Step, FFrameHeight), 0, 0);
}

void TPxTransitionEffects::UpDown2(int32_t Step) {
    UpDown1(Step);
    // Drawn after the copy, just below the uncovered rows; drawn before it, the line would be lost
    // wherever the two overlap.
    RedRow(RoundScaled(Step, FFrameHeight));
}

void TPxTransitionEffects::DownUp1(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    const int32_t y = RoundScaled(FFrameHeight, FullStep - Step);
    // The rows are uncovered in place from the bottom edge upwards; at step 0 the height is 0 and
    // the source stays whole.
    CopyBlock(FTargetRows, 0, y, FFrameWidth, RoundScaled(Step, FFrameHeight), 0, y);
}

void TPxTransitionEffects::DownUp2(int32_t Step) {
    DownUp1(Step);
    RedRow(RoundScaled(FFrameHeight, FullStep - Step));
}

// ---- The target slides in from a corner over the source ----

void TPxTransitionEffects::FromUpLeft(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    // The offsets shrink to 0 as the step grows. For a width of 400, step 256 gives dw = 300, so
    // CopyBlock shows the target's columns 300 to 399 at frame columns 0 to 99.
    const int32_t dw = ((FullStep - Step) * FFrameWidth) >> 10, dh = ((FullStep - Step) * FFrameHeight) >> 10;
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, FFrameHeight, -dw, -dh);
}

void TPxTransitionEffects::FromUpRight(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    const int32_t dw = ((FullStep - Step) * FFrameWidth) >> 10, dh = ((FullStep - Step) * FFrameHeight) >> 10;
    // The signs choose the corner: a positive dw starts right of the frame, a negative dh above
    // it. The part outside is cut off by CopyBlock.
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, FFrameHeight, dw, -dh);
}

void TPxTransitionEffects::FromBottomLeft(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    const int32_t dw = ((FullStep - Step) * FFrameWidth) >> 10, dh = ((FullStep - Step) * FFrameHeight) >> 10;
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, FFrameHeight, -dw, dh);
}

void TPxTransitionEffects::FromBottomRight(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    const int32_t dw = ((FullStep - Step) * FFrameWidth) >> 10, dh = ((FullStep - Step) * FFrameHeight) >> 10;
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, FFrameHeight, dw, dh);
}

// ---- Moves: the two pictures side by side, shifted ----

void TPxTransitionEffects::MoveLeftRight1(int32_t Step) {
    // The two copies fill the whole width at each step, so the moves need no source picture from
    // step 0. For a width of 200, step 256 gives n = 50: the target's columns 150 to 199 enter at
    // the left and the source moves right by 50.
    const int32_t n = (Step * FFrameWidth) >> 10;
    CopyColumns(FTargetRows, FFrameWidth - n, 0, n);
    CopyColumns(FSourceRows, 0, n, FFrameWidth - n);
}

void TPxTransitionEffects::MoveLeftRight2(int32_t Step) {
    const int32_t n = (Step * FFrameWidth) >> 10;
    // Unlike MoveLeftRight1 the target stands still and shows its own first columns, while the
    // source slides off over it.
    CopyColumns(FTargetRows, 0, 0, n);
    CopyColumns(FSourceRows, 0, n, FFrameWidth - n);
}

void TPxTransitionEffects::MoveRightLeft1(int32_t Step) {
    // n counts the columns the source still holds, so it falls from the full width towards 0. The
    // source leaves at the left and the target follows on its right edge.
    const int32_t n = ((FullStep - Step) * FFrameWidth) >> 10;
    CopyColumns(FSourceRows, FFrameWidth - n, 0, n);
    CopyColumns(FTargetRows, 0, n, FFrameWidth - n);
}

void TPxTransitionEffects::MoveRightLeft2(int32_t Step) {
    const int32_t n = ((FullStep - Step) * FFrameWidth) >> 10;
    // Here the source stands still and the target slides over it from the right.
    CopyColumns(FSourceRows, 0, 0, n);
    CopyColumns(FTargetRows, 0, n, FFrameWidth - n);
}

void TPxTransitionEffects::MoveUpDown1(int32_t Step) {
    const int32_t n = (Step * FFrameHeight) >> 10;
    // The target's last rows enter at the top and push the source down.
    CopyBlock(FTargetRows, 0, FFrameHeight - n, FFrameWidth, n, 0, 0);
    CopyBlock(FSourceRows, 0, 0, FFrameWidth, FFrameHeight - n, 0, n);
}

void TPxTransitionEffects::MoveUpDown2(int32_t Step) {
    const int32_t n = (Step * FFrameHeight) >> 10;
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, n, 0, 0);
    CopyBlock(FSourceRows, 0, 0, FFrameWidth, FFrameHeight - n, 0, n);
}

void TPxTransitionEffects::MoveDownUp1(int32_t Step) {
    const int32_t n = ((FullStep - Step) * FFrameHeight) >> 10;
    CopyBlock(FSourceRows, 0, FFrameHeight - n, FFrameWidth, n, 0, 0);
    CopyBlock(FTargetRows, 0, 0, FFrameWidth, FFrameHeight - n, 0, n);
}

void TPxTransitionEffects::MoveDownUp2(int32_t Step) {
    const int32_t n = ((FullStep - Step) * FFrameHeight) >> 10;
    CopyBlock(FSourceRows, 0, FFrameHeight - n, FFrameWidth, n, 0, 0);
    // The target is uncovered in place while the source moves up. In MoveRightLeft2 it is the
    // other way round: there the target moves.
    CopyBlock(FTargetRows, 0, n, FFrameWidth, FFrameHeight - n, 0, n);
}

// ---- Random points and boxes: the target shows through more and more places ----

// Step 0 shows the source, so the running count of what the target shows starts again there.
void TPxTransitionEffects::RandomPoints(int32_t Step) {
    if (!HasRows()) return;
    if (Step == 0) {
        CopyAll(FSourceRows);
        FPointsDone = 0;
        return;
    }
    // The count per row grows with the square of the step, so changes start slowly. A width of 640
    // gives 910 points at step 512. The column is drawn at random and may repeat, so this counts
    // draws, not different pixels.
    const int32_t total =
        int32_t(System::Round(double(FFrameWidth) * Step * (double(Step) / 180) / FullStep));
    // Points shown earlier remain in the frame, so only the difference from the last total is
    // drawn. A repeated step adds nothing.
    const int32_t added = total - FPointsDone;
    FPointsDone = total;
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        uint8_t* f = FFrameRows[size_t(y)];
        const uint8_t* t = FTargetRows[size_t(y)];
        for (int32_t i = 0; i < added; ++i) {
            // Drawn anew for each row, otherwise the points would line up in columns. The same
            // offset is used in both rows, so each pixel appears at its own place.
            const size_t x = size_t(System::Random(FFrameWidth)) * 3;
            std::memcpy(f + x, t + x, 3);
        }
    }
}

void TPxTransitionEffects::RandomBoxes(int32_t Step) {
    if (Step == 0) {
        CopyAll(FSourceRows);
        FPointsDone = 0;
        return;
    }
    // The number of 8 x 8 boxes that fit the area, 4800 for 640 x 480. The product is taken in 64
    // bits. A frame of fewer than 64 pixels has none and stays at the source.
    const double boxes = double((int64_t(FFrameWidth) * FFrameHeight) / 64);
    const int32_t total = int32_t(System::Round(Step * boxes * (double(Step) / 180) / FullStep));
    const int32_t added = total - FPointsDone;
    FPointsDone = total;
    for (int32_t i = 0; i < added; ++i) {
        // Clearing the low three bits puts the box on a grid of 8: 77 becomes 72. Boxes thus
        // repeat or lie side by side but never overlap in part, and CopyBlock trims those at the
        // right and bottom edges.
        const int32_t x = System::Random(FFrameWidth) & ~7;
        const int32_t y = System::Random(FFrameHeight) & ~7;
        CopyBlock(FTargetRows, x, y, 8, 8, x, y);
    }
}

// ---- From the centre ----

void TPxTransitionEffects::Center1(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    const TRect r = CenterRect(Step);
    // The rectangle grows with the step and covers the earlier one, so the source around it can
    // stay from step 0.
    CopyBlock(FTargetRows, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, r.Left, r.Top);
}

void TPxTransitionEffects::Center2(int32_t Step) {
    // The source rectangle shrinks here, so the whole target is laid down at each step; otherwise
    // the edges of larger earlier rectangles would remain.
    CopyAll(FTargetRows);
    const TRect r = CenterRect(FullStep - Step);
    CopyBlock(FSourceRows, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, r.Left, r.Top);
}

void TPxTransitionEffects::CenterZoom1(int32_t Step) {
    if (Step == 0) CopyAll(FSourceRows);
    // The whole target is scaled into the growing rectangle, where Center1 shows a cut-out at full
    // size.
    StretchInto(FTargetShot.get(), CenterRect(Step));
}

void TPxTransitionEffects::CenterZoom2(int32_t Step) {
    // The target must be copied first, because the shrinking source is stretched on top of it.
    CopyAll(FTargetRows);
    StretchInto(FSourceShot.get(), CenterRect(FullStep - Step));
}
