// A recording stand-in for the visual-styles library: tests bind it in place of the platform's (which
// reports themes unavailable) to run the themed code paths. Theme data opens for any class but
// "UNKNOWN"; edges paint their rectangle red and report it shrunk by 2 as content, backgrounds paint
// green, so the pixels show what was drawn where.
#pragma once

#include "controls/foundation/cltools_internal.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/cluxtheme_internal.h"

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

} // namespace ClThemes
