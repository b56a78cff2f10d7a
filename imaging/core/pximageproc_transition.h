// Kelvor image library, image processing unit: transitions between two pictures of a view.
//
// A view paints its present look into SourceShot, changes its image, paints the new look into
// TargetShot, chooses the kind and the duration and calls Run: a 1 ms timer then draws frame after frame
// into FrameShot and copies it onto the view, the step (0 .. 1024) following the time passed since Run,
// until the duration has passed. The view does not repaint itself meanwhile (its paint lock).
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPxView;
class TTimer;

enum TPxTransitionType : uint8_t {
    pxttNone,
    pxttCrossDissolve,
    pxttFadeOut,
    pxttFadeIn,
    pxttFadeOutIn,
    pxttLeftRight1,
    pxttLeftRight2,
    pxttRightLeft1,
    pxttRightLeft2,
    pxttUpDown1,
    pxttUpDown2,
    pxttDownUp1,
    pxttDownUp2,
    pxttFromUpLeft,
    pxttFromUpRight,
    pxttFromBottomLeft,
    pxttFromBottomRight,
    pxttMoveLeftRight1,
    pxttMoveLeftRight2,
    pxttMoveRightLeft1,
    pxttMoveRightLeft2,
    pxttMoveUpDown1,
    pxttMoveUpDown2,
    pxttMoveDownUp1,
    pxttMoveDownUp2,
    pxttRandomPoints,
    pxttRandomBoxes,
    pxttCenter1,
    pxttCenter2,
    pxttCenterZoom1,
    pxttCenterZoom2
};
const TTypeInfo* TypeInfo(const TPxTransitionType*);

class TPxTransitionEffects : public TObject {
public:
    // Three 1 x 1 24-bit pictures and a disabled 1 ms timer; the view is the one painted on.
    explicit TPxTransitionEffects(TPxView* AOwner);
    ~TPxTransitionEffects() override;
    TPxTransitionEffects(const TPxTransitionEffects&) = delete;
    TPxTransitionEffects& operator=(const TPxTransitionEffects&) = delete;

    // The pictures: the look the transition starts from, the one it ends with, the frame shown.
    TBitmap* GetSourceShot() const { return FSourceShot.get(); }
    TBitmap* GetTargetShot() const { return FTargetShot.get(); }
    TBitmap* GetFrameShot() const { return FFrameShot.get(); }
    TPxTransitionType GetTransition() const { return FTransition; }
    void SetTransition(TPxTransitionType Value) { FTransition = Value; }
    // Milliseconds.
    int32_t GetDuration() const { return FDuration; }
    void SetDuration(int32_t Value) { FDuration = Value; }
    bool GetRunning() const { return FRunning; }
    int32_t GetCurrentStep() const { return FCurrentStep; }
    int32_t GetFrameCount() const { return FFrameCount; }
    int32_t GetPointsDone() const { return FPointsDone; }
    int32_t GetFrameWidth() const { return FFrameWidth; }
    int32_t GetFrameHeight() const { return FFrameHeight; }
    TTimer* GetTimer() const { return FTimer.get(); }

    // Stops a running transition, then gives the three pictures this size.
    void SetSizes(int32_t Width, int32_t Height);
    // Starts the transition from step 0 (again, when one runs: the view keeps a single paint lock).
    // Nothing for pxttNone; a size of at most 1 x 1 ends at once. With UpdateOnStop the view is
    // updated when the transition ends.
    void Run(bool UpdateOnStop);
    // Ends a running transition: the timer stops, the pictures shrink to 1 x 1, the view is unlocked.
    void Stop();
    // One tick: draws the frame of the present step, shows it and computes the next step.
    void TimerEvent(TObject* Sender);

    // The frame of each kind at Step (0 .. 1024), drawn into FrameShot from the other two pictures.
    void CrossDissolve(int32_t Step);
    void FadeOut(int32_t Step);
    void FadeIn(int32_t Step);
    void FadeOutIn(int32_t Step);
    void LeftRight1(int32_t Step);
    void LeftRight2(int32_t Step);
    void RightLeft1(int32_t Step);
    void RightLeft2(int32_t Step);
    void UpDown1(int32_t Step);
    void UpDown2(int32_t Step);
    void DownUp1(int32_t Step);
    void DownUp2(int32_t Step);
    void FromUpLeft(int32_t Step);
    void FromUpRight(int32_t Step);
    void FromBottomLeft(int32_t Step);
    void FromBottomRight(int32_t Step);
    void MoveLeftRight1(int32_t Step);
    void MoveLeftRight2(int32_t Step);
    void MoveRightLeft1(int32_t Step);
    void MoveRightLeft2(int32_t Step);
    void MoveUpDown1(int32_t Step);
    void MoveUpDown2(int32_t Step);
    void MoveDownUp1(int32_t Step);
    void MoveDownUp2(int32_t Step);
    void RandomPoints(int32_t Step);
    void RandomBoxes(int32_t Step);
    void Center1(int32_t Step);
    void Center2(int32_t Step);
    void CenterZoom1(int32_t Step);
    void CenterZoom2(int32_t Step);

private:
    using TRows = std::vector<uint8_t*>;
    // The frame of FTransition at Step.
    void DrawFrame(int32_t Step);
    // The row tables (top row first) of the three pictures, built by SetSizes and Run; none after Stop,
    // and then the frame methods draw nothing.
    void BuildRows();
    bool HasRows() const { return !FFrameRows.empty(); }
    // Copies the W x H block of Src at (SX, SY) into the frame at (DX, DY), clipped to the frame.
    void CopyBlock(const TRows& Src, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY);
    // The whole of Src into the frame.
    void CopyAll(const TRows& Src);
    // Every channel of the frame: (A * (1024 - Step) + B * Step) >> 10, a colour standing for a null side.
    void Blend(const TRows* A, const TRows* B, TRGB Colour, int32_t Step);
    // A one-pixel red line across the frame: a column at X or a row at Y.
    void RedColumn(int32_t X);
    void RedRow(int32_t Y);
    // Frame column blocks: Src columns SX .. SX + N - 1 into frame columns DX .. DX + N - 1, every row.
    void CopyColumns(const TRows& Src, int32_t SX, int32_t DX, int32_t N);
    // The rectangle of the growing centre kinds at Step.
    TRect CenterRect(int32_t Step) const;
    // Stretches all of Src into R of the frame.
    void StretchInto(TBitmap* Src, const TRect& R);

    std::unique_ptr<TBitmap> FSourceShot;
    std::unique_ptr<TBitmap> FTargetShot;
    std::unique_ptr<TBitmap> FFrameShot;
    TRows FSourceRows, FTargetRows, FFrameRows;
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    bool FRunning = false;
    TPxTransitionType FTransition = pxttNone;
    TPxView* FOwner;
    std::unique_ptr<TTimer> FTimer;
    int32_t FCurrentStep = 0;
    int32_t FPointsDone = 0;
    int32_t FFrameCount = 0;
    int32_t FDuration = 1000;
    uint32_t FStartTick = 0;
    bool FUpdateOnStop = false;
};
