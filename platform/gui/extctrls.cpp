/*
 * Keeps a window timer in step with three settings: each setter that changes something ends in
 * UpdateTimer, which kills the running timer and starts a new one only if interval, flag and
 * handler all allow it. WM_TIMER then comes through WndProc to Timer.
 */
#include "platform/gui/extctrls.h"

#include "platform/gui/forms.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    FEnabled = false;
    if (FWindowHandle != nullptr) {
        Windows::KillTimer(FWindowHandle, 1);
        Forms::DeallocateHWnd(FWindowHandle);
        FWindowHandle = nullptr;
    }
}

void TTimer::UpdateTimer() {
    if (FWindowHandle != nullptr) Windows::KillTimer(FWindowHandle, 1);
    if (FInterval == 0 || !FEnabled || !FOnTimer) return;
    // The window is made at first need and kept until the destructor.
    if (FWindowHandle == nullptr) FWindowHandle = Forms::AllocateHWnd([this](TMessage& M) { WndProc(M); });
    if (Windows::SetTimer(FWindowHandle, 1, FInterval, nullptr) == 0)
        throw EOutOfResources("Not enough timers available");
}

void TTimer::WndProc(TMessage& Message) {
    if (Message.Msg == WM_TIMER) {
        Controls::Reported(this, [this] { Timer(); });
        return;
    }
    Message.Result = Windows::DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::Timer() {
    // KillTimer leaves a WM_TIMER already queued, so the flag is tested again.
    if (FEnabled && FOnTimer) FOnTimer(this);
}
