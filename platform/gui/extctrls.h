// Kelvor GUI layer: the framework's ExtCtrls unit: TTimer (the panels, images and paint boxes come with
// the standard controls).
#pragma once

#include "platform/gui/controls.h"

// Raises OnTimer every Interval milliseconds while Enabled, through a window timer of the window thread
// (so OnTimer runs between messages, as WM_TIMER does). The timer runs only while OnTimer is assigned.
// Changing Interval or Enabled while it runs starts the period again.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t GetInterval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);
    HWND FWindowHandle = nullptr;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};
