// Helpers of the effect label's tests: the size of a text in a label's font, the text's one-bit picture
// as the platform draws it, and pictures composed from it by the label's drawing rules (copies of the
// text at offsets, in colours, one over the other), to compare with what the label shows. A full value
// snapshot of a label reads every named state part for the tests that check that painting only reads.
#pragma once

#include "controls/foundation/clvclutils.h"
#include "controls/standard/cllabel.h"
#include "platform/rtl/codepages.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <sstream>
#include <string>
#include <vector>

namespace ClLabelFixtures {

// The width and height DrawTextW measures for Text in the label's font (DT_CALCRECT, no word breaks).
inline TPoint TextSize(TClLabel* Label, const WideString& Text) {
    GdiTest::TMemSurface s(1, 1);
    const TSelectObject font(s.DC, Label->GetFont()->GetHandle());
    TRect r{0, 0, 0, 0};
    Clvclutils::DrawTextW(s.DC, Text.c_str(), int(Text.size()), r, DT_CALCRECT | DT_EXPANDTABS);
    return TPoint{r.Width(), r.Height()};
}

// The pixels the text covers when drawn in the label's font at the top left of a Width x Height box
// (drawing in that box clips it as the label's client area does).
struct TInk {
    int Width = 0, Height = 0;
    std::vector<bool> Bits;
    bool At(int X, int Y) const {
        return X >= 0 && Y >= 0 && X < Width && Y < Height && Bits[size_t(Y * Width + X)];
    }
    int Count() const {
        int n = 0;
        for (bool b : Bits)
            n += b;
        return n;
    }
};

inline TInk InkOf(TClLabel* Label, const WideString& Text, int Width, int Height) {
    GdiTest::TMemSurface s(Width, Height);
    s.Fill(0xFFFFFF);
    const TSelectObject font(s.DC, Label->GetFont()->GetHandle());
    Windows::SetBkMode(s.DC, TRANSPARENT);
    Windows::SetTextColor(s.DC, 0);
    TRect r{0, 0, Width, Height};
    Clvclutils::DrawTextW(s.DC, Text.c_str(), int(Text.size()), r, DT_EXPANDTABS);
    TInk ink;
    ink.Width = Width;
    ink.Height = Height;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            ink.Bits.push_back(s.At(x, y) == 0);
    return ink;
}

// One copy of the text: moved by (DX, DY), in Colour (0x00RRGGBB).
struct TCopy {
    int DX = 0, DY = 0;
    uint32_t Colour = 0;
};

// The picture of Copies drawn in order (each over the ones before) on Background.
inline GuiTest::TPixels Compose(const TInk& Ink, uint32_t Background, const std::vector<TCopy>& Copies) {
    GuiTest::TPixels p;
    p.Width = Ink.Width;
    p.Height = Ink.Height;
    p.Data.assign(size_t(p.Width * p.Height), Background);
    for (const TCopy& c : Copies)
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x)
                if (Ink.At(x - c.DX, y - c.DY)) p.Data[size_t(y * p.Width + x)] = c.Colour;
    return p;
}

// Every named part of a label and the framework label's own settings, as text.
inline std::string Snapshot(TClLabel* L) {
    std::ostringstream out;
    const TClLabelLook& k = L->GetLook();
    out << "look " << int(k.Style) << ' ' << k.DarkColor << ' ' << k.LightColor << ' ' << k.OutlineColor
        << ' ' << k.DisabledDarkColor << ' ' << k.DisabledLightColor << ' ' << k.UseXPThemes << '\n';
    const TClLabelEffect& e = L->GetEffects();
    out << "effect " << int(e.Effect) << ' ' << e.ShadowColor << ' ' << e.XOffset << ',' << e.YOffset << ' '
        << e.Depth << ' ' << int(e.ExtrudePosition) << ' ' << e.NearColor << ' ' << e.FarColor << ' '
        << e.Striated << '\n';
    const TClLabelText& t = L->GetTexts();
    out << "text " << Codepages::WideToUtf8(t.Caption) << '|' << Codepages::WideToUtf8(t.Hint) << '|'
        << L->TControl::GetCaption() << '|' << L->TControl::GetHint().size() << '\n';
    out << "label " << int(L->GetAlignment()) << L->GetAutoSize() << int(L->GetLayout()) << L->GetWordWrap()
        << L->GetTransparent() << L->GetShowAccelChar() << ' ' << L->GetFocusControl() << ' ' << L->Painting()
        << '\n';
    out << "control " << L->GetEnabled() << L->GetVisible() << ' ' << L->GetLeft() << ',' << L->GetTop()
        << ' ' << L->GetWidth() << 'x' << L->GetHeight() << ' ' << L->GetColor() << L->GetParentColor() << ' '
        << L->GetFont()->GetColor();
    return out.str();
}

} // namespace ClLabelFixtures
