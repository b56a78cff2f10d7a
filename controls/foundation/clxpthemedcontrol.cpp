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
    const WideString classes = GetThemedClassName();
    FTheme = Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), false);
}

void TClXPThemedControl::FreeThemeHandle() {
    Cluxtheme::CloseControlTheme(FTheme);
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
        Cluxtheme::ThemeFrameChanged(GetHandle());
    }
    Message.Result = 1;
}
