// Helpers of the standard-control tests: a form fixture with a caption and a focusable window, input
// through the window system at control coordinates, and pixel reads of a control's place on the form.
#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

namespace CtlTest {

// COLORREF (0x00BBGGRR) or a system colour as a pixel of GuiTest::TPixels (0x00RRGGBB).
inline uint32_t Px(TColor C) {
    COLORREF c = Graphics::ColorToRGB(C);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class CtlFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(60, 40, 360, 260);
        Form->SetColor(clBtnFace);
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(GuiTest::KeysDown(), std::vector<int>())
            << "a key or button the test pressed is still down";
    }
    template <typename T> T* Add(int L, int T0, int W, int H, TWinControl* Parent = nullptr) {
        auto* c = new T(Form);
        c->SetParent(Parent != nullptr ? Parent : Form);
        c->SetBounds(L, T0, W, H);
        return c;
    }
    void Show() {
        GuiTest::ShowAndPaint(Form);
        Windows::SetActiveWindow(Form->GetHandle());
        GuiTest::PumpUntilIdle();
    }
    HWND Top() { return Form->GetHandle(); }
    // The point of a control (its client coordinates) in the form's window coordinates.
    TPoint At(TControl* C, int X, int Y) {
        TPoint s = C->ClientToScreen({X, Y});
        TRect wr;
        Windows::GetWindowRect(Top(), wr);
        return {s.X - wr.Left, s.Y - wr.Top};
    }
    void Click(TControl* C, int X, int Y) {
        TPoint p = At(C, X, Y);
        GuiTest::QtMouseClick(Top(), p.X, p.Y, GuiTest::LeftButton, NextTime());
        GuiTest::PumpUntilIdle();
    }
    void DoubleClick(TControl* C, int X, int Y) {
        TPoint p = At(C, X, Y);
        uint64_t t = NextTime();
        GuiTest::QtMouseClick(Top(), p.X, p.Y, GuiTest::LeftButton, t);
        GuiTest::QtMouseClick(Top(), p.X, p.Y, GuiTest::LeftButton, t + 50);
        GuiTest::PumpUntilIdle();
    }
    // A key pressed and released on the focused window, with the text it types; the modifier keys are
    // pressed before it and released after it, as on a keyboard.
    void Key(int QtKey, const std::u16string& Text = u"", uint32_t Modifiers = 0) {
        const std::pair<uint32_t, int> mods[] = {{GuiTest::ShiftModifier, GuiTest::QtKeys::Shift},
                                                 {GuiTest::ControlModifier, GuiTest::QtKeys::Control},
                                                 {GuiTest::AltModifier, GuiTest::QtKeys::Alt}};
        uint32_t held = 0;
        for (auto [flag, key] : mods)
            if ((Modifiers & flag) != 0) {
                held |= flag;
                GuiTest::QtKeyPress(Top(), key, held);
            }
        GuiTest::QtKeyPress(Top(), QtKey, Modifiers, Text);
        GuiTest::QtKeyRelease(Top(), QtKey, Modifiers);
        for (auto [flag, key] : mods)
            if ((Modifiers & flag) != 0) {
                held &= ~flag;
                GuiTest::QtKeyRelease(Top(), key, held);
            }
        GuiTest::PumpUntilIdle();
    }
    void Type(const std::u16string& Text) {
        for (char16_t c : Text)
            Key(static_cast<int>(c >= u'a' && c <= u'z' ? c - 32 : c), std::u16string(1, c));
    }
    // What the form shows, in the form's window coordinates.
    GuiTest::TPixels Screen() { return GuiTest::ReadScreen(Top()); }
    uint32_t PixelAt(TControl* C, int X, int Y) {
        TPoint p = At(C, X, Y);
        return Screen().At(p.X, p.Y);
    }
    // Whether some pixel of the control's rectangle R (client coordinates) is darker than mid grey
    // (text, arrows, ticks).
    bool HasDarkPixel(TControl* C, const TRect& R) {
        GuiTest::TPixels s = Screen();
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x) {
                TPoint p = At(C, x, y);
                uint32_t v = s.At(p.X, p.Y);
                if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 0x60) return true;
            }
        return false;
    }
    // Clicks far apart in time, so that no two of them make a double click.
    uint64_t NextTime() {
        FTime += 1000;
        return FTime;
    }
    TForm* Form = nullptr;

private:
    uint64_t FTime = 100000;
};

} // namespace CtlTest
