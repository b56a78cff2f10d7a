// A recording stand-in for the visual-styles library: tests bind it in place of the platform's (which
// reports themes unavailable) to run the themed code paths. Theme data opens for any class but
// "UNKNOWN"; edges paint their rectangle red and report it shrunk by 2 as content, backgrounds paint
// green, so the pixels show what was drawn where.
#pragma once

#include "controls/foundation/cltools_internal.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/cluxtheme_internal.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ClThemes {

struct TThemeLog {
    std::vector<std::string> Calls;
    int NextHandle = 0x100;
    bool ThrowOnDraw = false;
    HWND LastOpenWindow = nullptr;
    RECT LastEdgeRect, LastBackgroundRect;
    UINT LastEdge = 0, LastEdgeFlags = 0;
};

inline TThemeLog& Log() {
    static TThemeLog log;
    return log;
}

inline std::string Narrow(const char16_t* S) {
    std::string r;
    for (; S != nullptr && *S != 0; ++S)
        r += char(*S);
    return r;
}

inline HTHEME FakeOpen(HWND Wnd, const char16_t* ClassList) {
    Log().Calls.push_back("open " + Narrow(ClassList));
    Log().LastOpenWindow = Wnd;
    if (Narrow(ClassList) == "UNKNOWN") return nullptr;
    return reinterpret_cast<HTHEME>(intptr_t(Log().NextHandle++));
}

inline HRESULT FakeClose(HTHEME Theme) {
    Log().Calls.push_back("close " + std::to_string(reinterpret_cast<intptr_t>(Theme)));
    return S_OK;
}

inline void Paint(HDC DC, const RECT& R, COLORREF Color) {
    HBRUSH brush = Windows::CreateSolidBrush(Color);
    Windows::FillRect(DC, &R, brush);
    Windows::DeleteObject(brush);
}

inline HRESULT FakeBackground(HTHEME, HDC DC, int Part, int State, const RECT* Rect, const RECT* Clip) {
    Log().Calls.push_back("background " + std::to_string(Part) + " " + std::to_string(State) +
                          (Clip != nullptr ? " clipped" : ""));
    if (Log().ThrowOnDraw) throw std::runtime_error("drawing failed");
    Log().LastBackgroundRect = *Rect;
    Paint(DC, *Rect, RGB(0, 255, 0));
    return S_OK;
}

inline HRESULT FakeEdge(HTHEME, HDC DC, int Part, int State, const RECT* Dest, UINT Edge, UINT Flags,
                        RECT* Content) {
    Log().Calls.push_back("edge " + std::to_string(Part) + " " + std::to_string(State));
    Log().LastEdgeRect = *Dest;
    Log().LastEdge = Edge;
    Log().LastEdgeFlags = Flags;
    Paint(DC, *Dest, RGB(255, 0, 0));
    if (Content != nullptr) *Content = {Dest->Left + 2, Dest->Top + 2, Dest->Right - 2, Dest->Bottom - 2};
    return S_OK;
}

inline HRESULT FakePartSize(HTHEME, HDC, int Part, int State, const RECT*, THEMESIZE Kind, SIZE* Size) {
    Log().Calls.push_back("partsize " + std::to_string(Part) + " " + std::to_string(State) + " " +
                          std::to_string(int(Kind)));
    *Size = SIZE{13, 11};
    return S_OK;
}

inline HRESULT FakeText(HTHEME, HDC, int Part, int State, const char16_t* Text, int Count, DWORD Flags,
                        DWORD Flags2, const RECT*) {
    Log().Calls.push_back("text " + std::to_string(Part) + " " + std::to_string(State) + " " + Narrow(Text) +
                          " " + std::to_string(Count) + " " + std::to_string(Flags) + " " +
                          std::to_string(Flags2));
    return S_OK;
}

// Binds the recording library for the length of a test and binds the platform's again afterwards.
class TFakeThemesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log() = TThemeLog();
        Cluxtheme::Internal::Unbind();
        Cluxtheme::ThemesAvailable = true;
        Cluxtheme::OpenThemeData = FakeOpen;
        Cluxtheme::CloseThemeData = FakeClose;
        Cluxtheme::DrawThemeBackground = FakeBackground;
        Cluxtheme::DrawThemeEdge = FakeEdge;
        Cluxtheme::GetThemePartSize = FakePartSize;
        Cluxtheme::DrawThemeText = FakeText;
    }
    void TearDown() override { RestorePlatformBinding(); }

public:
    static void RestorePlatformBinding() {
        Cluxtheme::Internal::Unbind();
        Cluxtheme::Internal::Bind(Cltools::Internal::PlatformId, Cltools::Internal::MajorVersion,
                                  Cltools::Internal::MinorVersion, "uxtheme.dll");
    }
};

// Themes active and a borderless form for the controls under test.
class TThemedFormTest : public TFakeThemesTest {
protected:
    void SetUp() override {
        TFakeThemesTest::SetUp();
        Cluxtheme::IsThemeActive = [] { return BOOL(1); };
        Cluxtheme::QueryThemeData = true;
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(40, 30, 300, 200);
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
        TFakeThemesTest::TearDown();
    }
    // A flat control framed by the edit theme, once shown: the theme keeps the client edge even with Flat
    // on and its background (green) makes the frame. Gives the window's pixels.
    template <typename TControlClass> static GuiTest::TPixels ExpectEditThemeFrame(TControlClass* Control) {
        EXPECT_TRUE(Control->IsThemeApplied());
        EXPECT_EQ(Log().Calls.front(), "open EDIT");
        EXPECT_NE(Windows::GetWindowLong(Control->GetHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
        GuiTest::TPixels w = GuiTest::ReadWindow(Control->GetHandle(), false);
        const int right = Control->GetWidth() - 1, bottom = Control->GetHeight() - 1;
        for (const TPoint p : {TPoint{0, 0}, TPoint{1, bottom / 2}, TPoint{right, bottom}})
            EXPECT_EQ(w.At(p.X, p.Y), 0x00FF00u) << p.X << "," << p.Y;
        return w;
    }
    TForm* Form = nullptr;
};

} // namespace ClThemes
