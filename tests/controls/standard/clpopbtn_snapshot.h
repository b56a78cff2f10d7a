// A full value snapshot of a popup button for the tests that check that painting only reads: every named
// part (the base's options, the shared options, links and state, the button's own options and state),
// the glyph engine's picture settings and the window, written as text so that a difference reads in the
// failure.
#pragma once

#include "controls/standard/clpopbtn_button.h"
#include "platform/rtl/codepages.h"

#include <sstream>
#include <string>

namespace ClPopupButtonSnapshot {

inline std::string Text(TCustomClPopupButton* B) {
    std::ostringstream out;
    const TClButtonControlOptions& b = B->GetButtonOptions();
    out << "base " << b.Transparent << int(b.TextDrawType) << Codepages::WideToUtf8(b.Caption) << '|'
        << Codepages::WideToUtf8(b.Hint) << '|' << b.MoneyFlat << ' ' << b.MoneyFlatActiveColor << ' '
        << b.MoneyFlatInactiveColor << ' ' << b.MoneyFlatDownColor << '\n';
    const TClPushButtonOptions& o = B->GetCore().Options();
    out << "options " << int(o.Alignment) << int(o.Layout) << ' ' << o.Margin << ' ' << o.Spacing << ' '
        << int(o.RequestedNumGlyphs) << o.ShowGlyph << o.ShowText << o.AdjustSpaceForGlyph << o.UseIcon
        << o.UseImageList << o.ImageIsAlphaBlended << o.IsHTML << ' ' << o.LinkColor << ' '
        << o.LinkStyle.ToBits() << o.ChangeDisabledText << o.Flat << o.OldStyled << o.ThinFrame
        << o.ShowBorder << o.UseArrow << o.BackgroundDrawBorder << o.ShadowsUseCustom << o.ShadowFollowsColor
        << ' ' << o.ShadowBtnHighlight << ' ' << o.ShadowBtnShadow << ' ' << o.ShadowBtnDkShadow << ' '
        << o.GroupIndex << o.AllowAllUp << o.IsSwitch << o.Cancel << ' ' << o.ModalResult
        << o.DisableAutoPopup << int(o.PopupPlace) << ' ' << o.Sounds.Down << '|' << o.Sounds.Up << '|'
        << o.Sounds.Click << '|' << o.Sounds.ArrowClick << '\n';
    const TClPushButtonLinks& l = B->GetCore().Links();
    out << "links " << l.Images << ' ' << l.HotImages << ' ' << l.DownImages << ' ' << l.DisabledImages << ' '
        << l.PullDownMenu << ' ' << l.LinkPopupMenu << ' ' << l.SoundMap << ' ' << l.ImageForm << '\n';
    const TClPushButtonState& s = B->GetCore().State();
    out << "state " << s.Down << int(s.State) << int(s.MenuState) << s.MenuOpen << s.MenuClosedOnArrow
        << s.Tracking << s.MouseOverArrow << s.MouseOverFace << s.ClicksSuppressed << s.MultiLine << '\n';
    const TClPopupButtonOptions& p = B->GetOptions();
    out << "own " << p.Default << p.DrawDefaultFrame << p.DrawFocusFrame << p.ShowFocus << ' '
        << B->GetState().ActiveDefault << '\n';
    TClButtonGlyph* g = B->GetButtonGlyph();
    out << "glyph " << g->GetImageList() << ' ' << g->GetImageIndex() << g->GetUseImageList()
        << g->GetUseIcon() << g->GetNumGlyphs() << ' ' << g->GetGlyph()->GetWidth() << 'x'
        << g->GetGlyph()->GetHeight() << '\n';
    out << "control " << B->GetEnabled() << B->GetVisible() << ' ' << B->GetLeft() << ',' << B->GetTop()
        << ' ' << B->GetWidth() << 'x' << B->GetHeight() << ' ' << B->GetColor() << ' '
        << (B->HandleAllocated() ? B->GetHandle() : nullptr);
    return out.str();
}

} // namespace ClPopupButtonSnapshot
