// TClXPThemedControl: construction, the UseXPThemes property and the theme handle's life.
#include "controls/foundation/clxpthemedcontrol.h"

#include "controls/foundation/cluxtheme.h"

// Keeps a theme handle open for the control's window while UseXPThemes is on. The handle lives in
// FThemeParts: it is opened when the window is created or the option is switched on, replaced when
// the system theme changes, and closed with the window, with the option or at the latest in the
// destructor.
const TMessageTable& TClXPThemedControl::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_NCPAINT, TClXPThemedControl::WMNCPaint),
                                  KELVOR_ON(WM_THEMECHANGED, TClXPThemedControl::WMThemeChanged)});
    return t;
}

TClXPThemedControl::TClXPThemedControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TClXPThemedControl::~TClXPThemedControl() {
    // The framework destroys the window without passing through DestroyWnd: the handle is closed here.
    if (FThemeParts.State().Theme != nullptr) FreeThemeHandle();
}

void TClXPThemedControl::SetUseXPThemes(bool Value) {
    if (!FThemeParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcNone)) return;
    // The option is already stored at this point; without a window, CreateWnd opens the handle
    // later.
    if (!Cluxtheme::ThemesAvailable || !HandleAllocated() || ComponentState().Contains(csDestroying)) return;
    // The handle must be closed here when the option goes off, since DestroyWnd closes it only
    // while the option is on.
    if (Value)
        CreateThemeHandle();
    else
        FreeThemeHandle();
    RecreateWnd();
}

// Overwrites the stored handle without closing it, so an open one has to be freed first.
void TClXPThemedControl::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FThemeParts.Set(KELVOR_PART(State.Theme),
                    Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), false), "CreateThemeHandle",
                    pcNone);
}

void TClXPThemedControl::FreeThemeHandle() {
    FThemeParts.Mutate("FreeThemeHandle", pcNone,
                       [](auto& p) { Cluxtheme::CloseControlTheme(p.State.Theme); });
}

void TClXPThemedControl::CreateWnd() {
    // The window must exist first, because the theme is opened for its handle.
    TCustomControl::CreateWnd();
    if (FThemeParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClXPThemedControl::DestroyWnd() {
    TCustomControl::DestroyWnd();
    if (FThemeParts.Options().UseXPThemes && IsThemeApplied()) FreeThemeHandle();
}

void TClXPThemedControl::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FThemeParts.Options().UseXPThemes) {
        FreeThemeHandle();
        CreateThemeHandle();
        Cluxtheme::ThemeFrameChanged(GetHandle());
    }
    Message.Result = 1;
}
