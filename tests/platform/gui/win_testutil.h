// Helpers of the window-layer tests: a recording custom control, a form fixture, colour helpers.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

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

// COLORREF (0x00BBGGRR) to a pixel of GuiTest::TPixels (0x00RRGGBB).
constexpr uint32_t Px(COLORREF C) {
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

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
    LRESULT DlgCode = 0; // the answer to WM_GETDLGCODE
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

// A form placed at a fixed place, freed at the end of the test.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(40, 30, 300, 200);
        Form->SetColor(clWhite);
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(GuiTest::KeysDown(), std::vector<int>())
            << "a key or button the test pressed is still down";
    }
    TProbe* AddProbe(int L, int T, int W, int H, TWinControl* Parent = nullptr) {
        auto* p = new TProbe(Form);
        p->SetBounds(L, T, W, H);
        p->SetParent(Parent != nullptr ? Parent : Form);
        return p;
    }
    void Show() { GuiTest::ShowAndPaint(Form); }
    HWND Top() { return Form->GetHandle(); }
    TForm* Form = nullptr;
};

} // namespace WinTest
