// Helpers of the window-layer tests: a recording custom control and a form fixture that holds probes.
#pragma once

#include "platform/gui/controls.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace WinTest {

// A key pressed and released, posted to a window as messages.
inline void PostKeyStroke(HWND Wnd, uint16_t VirtualKey) {
    GuiTest::PostKey(Wnd, WM_KEYDOWN, VirtualKey);
    // One repeat; the key was down and is released.
    GuiTest::PostKey(Wnd, WM_KEYUP, VirtualKey, static_cast<LPARAM>(0xC0000001u));
}

using ControlTest::Rgb;

// A custom control that fills its client area with FillColor in Paint and records what it receives.
class TProbe : public TCustomControl {
    KELVOR_MESSAGES(TProbe, TCustomControl)

public:
    explicit TProbe(TComponent* AOwner) : TCustomControl(AOwner) {
        FControlStyle.Include(csOpaque);
        SetBounds(10, 10, 100, 60);
    }
    AnsiString ClassName() const override { return "TProbe"; }

    COLORREF FillColor = RGB(0, 128, 0);
    int PaintCount = 0;
    TRect LastPaintClip;
    std::vector<UINT> Messages; // every message that reached WndProc
    std::vector<TMessage> Log;  // the same with their parameters
    bool RecordMessages = false;
    LRESULT DlgCode = 0;  // the answer to WM_GETDLGCODE
    bool Unicode = false; // the window class takes typed text as UTF-16 (before the window is made)
    std::function<void(TProbe*)> OnPaintHook;

    void WndProc(TMessage& Message) override {
        if (RecordMessages) {
            Messages.push_back(Message.Msg);
            Log.push_back(Message);
        }
        TCustomControl::WndProc(Message);
    }
    std::vector<TMessage> Only(UINT Msg) const {
        std::vector<TMessage> r;
        for (const TMessage& m : Log)
            if (m.Msg == Msg) r.push_back(m);
        return r;
    }
    int Count(UINT Msg) const { return static_cast<int>(std::count(Messages.begin(), Messages.end(), Msg)); }

    using TCustomControl::CreateParams;
    void SetExtraStyle(DWORD Style, DWORD ExStyle) {
        FExtraStyle = Style;
        FExtraExStyle = ExStyle;
        RecreateWnd();
    }

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        Params.Style |= FExtraStyle;
        Params.ExStyle |= FExtraExStyle;
        Params.Unicode = Unicode;
    }
    void Paint() override {
        ++PaintCount;
        LastPaintClip = GetCanvas()->GetClipRect();
        GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(FillColor));
        GetCanvas()->FillRect(GetClientRect());
        if (OnPaintHook) OnPaintHook(this);
    }
    void WMEraseBkgnd(TWMEraseBkgnd& Message) { Message.Result = 1; }
    void WMGetDlgCode(TMessage& Message) { Message.Result = DlgCode; }

private:
    DWORD FExtraStyle = 0;
    DWORD FExtraExStyle = 0;
};

inline const TMessageTable& TProbe::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_ERASEBKGND, TProbe::WMEraseBkgnd), KELVOR_ON(WM_GETDLGCODE, TProbe::WMGetDlgCode)});
    return t;
}

// A white borderless form at a fixed place, with probes added by AddProbe.
class FormTest : public ControlTest::FormTest {
protected:
    FormTest() : ControlTest::FormTest(Types::Bounds(40, 30, 300, 200), clWhite) {}
    TProbe* AddProbe(int L, int T, int W, int H, TWinControl* Parent = nullptr) {
        auto* p = new TProbe(Form);
        p->SetBounds(L, T, W, H);
        p->SetParent(Parent != nullptr ? Parent : Form);
        return p;
    }
};

} // namespace WinTest
