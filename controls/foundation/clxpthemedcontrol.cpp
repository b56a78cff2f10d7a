// TClXPThemedControl: construction, the UseXPThemes property and the theme handle's life.
#include "controls/foundation/clxpthemedcontrol.h"

#include "controls/foundation/cluxtheme.h"

const TMessageTable& TClXPThemedControl::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_NCPAINT, TClXPThemedControl::WMNCPaint),
                                  KELVOR_ON(WM_THEMECHANGED, TClXPThemedControl::WMThemeChanged)});
    return t;
}

TClXPThemedControl::TClXPThemedControl(TComponent* AOwner) : TCustomControl(AOwner) {
    FUseXPThemes = true;
}

TClXPThemedControl::~TClXPThemedControl() {
    // The framework destroys the window without passing through DestroyWnd: the handle is closed here.
    if (FTheme != nullptr) FreeThemeHandle();
}

void TClXPThemedControl::SetUseXPThemes(bool Value) {
    if (FUseXPThemes == Value) return;
    FUseXPThemes = Value;
    if (!Cluxtheme::ThemesAvailable || !HandleAllocated() || ComponentState().Contains(csDestroying)) return;
    if (Value)
        CreateThemeHandle();
    else
        FreeThemeHandle();
    RecreateWnd();
}

void TClXPThemedControl::CreateThemeHandle() {
    if (Cluxtheme::ThemesAvailable && Cluxtheme::OpenThemeData != nullptr) {
        HWND wnd = GetHandle();
        WideString classes = GetThemedClassName();
        FTheme = Cluxtheme::OpenThemeData(wnd, classes.c_str());
    } else {
        FTheme = nullptr;
    }
}

void TClXPThemedControl::FreeThemeHandle() {
    if (Cluxtheme::ThemesAvailable && Cluxtheme::CloseThemeData != nullptr && FTheme != nullptr)
        Cluxtheme::CloseThemeData(FTheme);
    FTheme = nullptr;
}

void TClXPThemedControl::CreateWnd() {
    TCustomControl::CreateWnd();
    if (FUseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClXPThemedControl::DestroyWnd() {
    TCustomControl::DestroyWnd();
    if (FUseXPThemes && IsThemeApplied()) FreeThemeHandle();
}

void TClXPThemedControl::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FUseXPThemes) {
        FreeThemeHandle();
        CreateThemeHandle();
        // The border may have another size under the new theme: let the window recompute its frame.
        Windows::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                              SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        Windows::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    Message.Result = 1;
}
