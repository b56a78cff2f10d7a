// Kelvor GUI layer: the framework's ComCtrls progress bar (TProgressBar).
//
//     auto* bar = new TProgressBar(Form);
//     bar->SetParent(Form);
//     bar->SetPosition(40);                  // 40 % of Min .. Max filled from the left
#pragma once

#include "platform/gui/controls.h"

// A sunken bar filled in the highlight colour from the left (or the bottom, vertical) in proportion to
// Position between Min and Max.
class TProgressBar : public TCustomControl {
    KELVOR_PUBLISHED(TProgressBar)

public:
    explicit TProgressBar(TComponent* AOwner);
    AnsiString ClassName() const override { return "TProgressBar"; }

    int GetMin() const { return FMin; }
    void SetMin(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    int GetPosition() const { return FPosition; }
    // Clamped to Min .. Max.
    void SetPosition(int Value);
    int GetStep() const { return FStep; }
    void SetStep(int Value);
    // Position moves on by Step (wrapping to Min past Max, as the platform's bar does).
    void StepIt();
    bool GetVertical() const { return FVertical; }
    void SetVertical(bool Value);

    // The filled part in client coordinates (inside the sunken edge).
    TRect FilledRect();

protected:
    void Paint() override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
    bool FVertical = false;
};
