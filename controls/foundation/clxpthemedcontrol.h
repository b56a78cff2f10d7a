// TClXPThemedControl: the base of the library's windowed controls that draw with the platform's visual
// styles when they are available and with the library's own drawing routines otherwise.
//
// The control owns one theme handle for its window and the theme class its descendant names: the
// handle opens once the window is created, closes once it is destroyed (a recreated window passes
// through both), and is opened again when the desktop's theme changes. Descendants choose their
// drawing with IsThemeApplied:
//
//     class TCustomClScrollBar : public TClXPThemedControl {
//         KELVOR_MESSAGES(TCustomClScrollBar, TClXPThemedControl)
//     protected:
//         WideString GetThemedClassName() override { return u"SCROLLBAR"; }
//         void Paint() override {
//             HDC dc = GetCanvas()->GetHandle();
//             if (IsThemeApplied())
//                 Cluxtheme::DrawThemeBackground(GetTheme(), dc, part, state, &r, nullptr);
//             else
//                 Clvclutils::DrawButtonFrameEx(dc, r, ...);
//         }
//     };
//
// and publish UseXPThemes (default true) in their property table:
//     KELVOR_PROPERTY(TClScrollBar, UseXPThemes).SetDefault(1)
//
// While a theme is applied the control also draws its non-client border (bevel and border width) with
// the theme; otherwise the framework's own border painting runs.
#pragma once

#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"
#include "platform/gui/uxtheme.h"

struct TClXPThemedOptions {
    bool UseXPThemes = true;
    bool operator==(const TClXPThemedOptions&) const = default;
};

// The theme data open for the control's window.
struct TClXPThemedState {
    HTHEME Theme = nullptr;
    bool operator==(const TClXPThemedState&) const = default;
};

// The base's own parts (a descendant keeps its fields in parts of its own).
using TClXPThemedParts = TControlParts<TClXPThemedOptions, TClXPThemedState>;

class TClXPThemedControl : public TCustomControl {
    KELVOR_MESSAGES(TClXPThemedControl, TCustomControl)

public:
    explicit TClXPThemedControl(TComponent* AOwner);
    ~TClXPThemedControl() override;
    AnsiString ClassName() const override { return "TClXPThemedControl"; }

    // Whether the control wants to draw with the visual style (default true). Switching it on a control
    // with a window opens or closes the theme handle and recreates the window; without a window the
    // value is only stored and takes effect when the window is made.
    bool GetUseXPThemes() const { return FThemeParts.Options().UseXPThemes; }
    virtual void SetUseXPThemes(bool Value);
    // The theme data of the control's window (null when none is open).
    HTHEME GetTheme() const { return FThemeParts.State().Theme; }
    // True while the control draws with the visual style: wanted, and a theme handle is open.
    bool IsThemeApplied() const {
        return FThemeParts.Options().UseXPThemes && FThemeParts.State().Theme != nullptr;
    }
    const TClXPThemedParts& GetThemeParts() const { return FThemeParts; }

protected:
    // The theme class list the control draws with ("TREEVIEW", "SCROLLBAR" …).
    virtual WideString GetThemedClassName() = 0;
    // Closes the theme handle (when the library is bound); the handle is null afterwards in every case.
    virtual void FreeThemeHandle();
    // Opens the theme handle for the control's window, creating the window when it does not exist yet;
    // null when the library is not bound or the theme does not know the class.
    virtual void CreateThemeHandle();
    void CreateWnd() override;
    void DestroyWnd() override;

    void WMNCPaint(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    // A paint through one off-screen bitmap of the client's size, copied to the screen at the end: the
    // control's WM_ERASEBKGND and PaintHandler draw into the bitmap. With ClipToUpdate only the update
    // area (grown by a pixel on each side) is drawn and copied; otherwise the whole client is drawn
    // and the update area copied.
    void PaintBuffered(bool ClipToUpdate);

private:
    // The border ring between the window edge and the client area drawn with the theme.
    void PaintThemedBorder();

    TClXPThemedParts FThemeParts{this};
};
