// The I/O component's screen capture on a real desktop (with_desktop.sh starts an X server and a window
// manager): a window of known colours shows in the copies of the screen and of the active window.
#include "imaging/io/pximageio.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

namespace pxcapture_desktop_test {

namespace {

constexpr TRGB Red{0, 0, 255};
constexpr TRGB Blue{255, 0, 0};

class PxCapture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Kelvor capture test");
        Form->SetBounds(120, 100, 320, 220);
        auto panel = [this](TColor Colour, TAlign Align) {
            auto* p = new TPanel(Form);
            p->SetParent(Form);
            p->SetBevelOuter(bvNone);
            p->SetCaption("");
            p->SetColor(Colour);
            p->SetWidth(150);
            p->SetAlign(Align);
            return p;
        };
        Left = panel(clRed, alLeft);
        Right = panel(clBlue, alClient);
        Form->AfterConstruction();
        Form->Show();
        // Shown once the window manager has framed this window and the layer has placed it in its frame,
        // once the window system's copy of the window has the colours, and settled once the screen shows
        // them where the window's rectangle says. The frame comes first: until the window manager has
        // taken down the previous test's frame, which has no background of its own, the screen may still
        // show that window's pixels, of the same colours in the same place, while this one is not mapped
        // yet.
        ASSERT_TRUE(GuiTest::PumpUntil(
            [&] {
                TRect frame;
                if (!GuiTest::DesktopFrame(Form->GetHandle(), frame) ||
                    GuiTest::WatchingDesktopFrame(Form->GetHandle()))
                    return false;
                const TPoint centre = Right->ClientToScreen({20, 20});
                const TRect wr = WindowRect();
                const GuiTest::TPixels shot = GuiTest::GrabRealWindow(Form->GetHandle());
                if (shot.Width <= 0 || shot.At(centre.X - wr.Left, centre.Y - wr.Top) != 0x0000FFu ||
                    Windows::GetActiveWindow() != Form->GetHandle())
                    return false;
                TRect client;
                Windows::GetClientRect(Form->GetHandle(), client);
                const TPoint topLeft = Form->ClientToScreen({0, 0});
                const TPoint bottomRight = Form->ClientToScreen({client.Width() - 1, client.Height() - 1});
                const GuiTest::TPixels screen = GuiTest::GrabScreen();
                return screen.Width > 0 && screen.At(topLeft.X, topLeft.Y) == 0xFF0000u &&
                       screen.At(bottomRight.X, bottomRight.Y) == 0x0000FFu;
            },
            10000));
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    TRect WindowRect() {
        TRect r;
        Windows::GetWindowRect(Form->GetHandle(), r);
        return r;
    }
    TForm* Form = nullptr;
    TPanel* Left = nullptr;
    TPanel* Right = nullptr;
    TPxImageIO IO{nullptr};
};

TEST_F(PxCapture, TheScreenCopyShowsTheWindow) {
    IO.CaptureFromScreen(pxcsScreen, crNone);
    ASSERT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    TPxBitmap& b = *IO.GetPxBitmap();
    EXPECT_EQ(b.GetPixelFormat(), px24RGB);
    EXPECT_EQ(b.GetWidth(), 1024);
    EXPECT_EQ(b.GetHeight(), 768);
    const TPoint red = Left->ClientToScreen({75, 60}), blue = Right->ClientToScreen({60, 60});
    EXPECT_EQ(b.GetPixels_ie24RGB(red.X, red.Y), Red);
    EXPECT_EQ(b.GetPixels_ie24RGB(blue.X, blue.Y), Blue);
}

TEST_F(PxCapture, TheActiveWindowsCopiesAreItsRectangles) {
    IO.CaptureFromScreen(pxcsForegroundWindowClient, crNone);
    ASSERT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    TPxBitmap& b = *IO.GetPxBitmap();
    TRect client;
    Windows::GetClientRect(Form->GetHandle(), client);
    EXPECT_EQ(b.GetWidth(), client.Width());
    EXPECT_EQ(b.GetHeight(), client.Height());
    // The client area's corners: red at the left, blue at the right.
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Red);
    EXPECT_EQ(b.GetPixels_ie24RGB(client.Width() - 1, client.Height() - 1), Blue);

    IO.CaptureFromScreen(pxcsForegroundWindow, crNone);
    ASSERT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    const TRect wr = WindowRect();
    EXPECT_EQ(b.GetWidth(), wr.Width());
    EXPECT_EQ(b.GetHeight(), wr.Height());
    const TPoint red = Left->ClientToScreen({75, 60});
    EXPECT_EQ(b.GetPixels_ie24RGB(red.X - wr.Left, red.Y - wr.Top), Red);
}

// The arrow is drawn with its tip where the pointer is: black outline, white inside.
TEST_F(PxCapture, TheArrowIsDrawnAtThePointer) {
    const TPoint at = Right->ClientToScreen({40, 40});
    Windows::SetCursorPos(at.X, at.Y);
    ASSERT_TRUE(GuiTest::PumpUntil(
        [&] {
            TPoint p;
            Windows::GetCursorPos(p);
            return p == at;
        },
        5000));
    IO.CaptureFromScreen(pxcsScreen, crDefault);
    ASSERT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    TPxBitmap& b = *IO.GetPxBitmap();
    EXPECT_EQ(b.GetPixels_ie24RGB(at.X, at.Y), (TRGB{0, 0, 0})) << "the tip";
    EXPECT_EQ(b.GetPixels_ie24RGB(at.X + 2, at.Y + 8), (TRGB{255, 255, 255})) << "inside";
    EXPECT_EQ(b.GetPixels_ie24RGB(at.X + 20, at.Y + 20), Blue) << "beside it";
    IO.CaptureFromScreen(pxcsScreen, crNone);
    EXPECT_EQ(b.GetPixels_ie24RGB(at.X + 2, at.Y + 8), Blue) << "no arrow asked for";
}

} // namespace

} // namespace pxcapture_desktop_test

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--no-helper", [](const std::string&) { return 0; });
}
