// Layout faults of a dialog: controls outside their parent, controls that overlap, and texts wider than
// the controls that show them.
#pragma once

#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/controls.h"
#include "platform/gui/graphics.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Layoutfaults {

// The width a control's caption or item text takes in the control's font.
inline int TextWidthIn(TControl* Control, const AnsiString& Text) {
    TBitmap measure;
    measure.GetCanvas()->SetFont(Control->GetFont());
    return measure.GetCanvas()->TextWidth(Menus::StripHotkey(Text));
}

// What of a page is laid out wrongly: a control outside its parent's client area (cut at its edge, as a
// group box whose bottom border falls off the page), two controls of one parent that overlap (a caption
// keeps a few pixels from the control beside it), or a text wider than the control that shows it (a
// button's caption within its border).
inline std::vector<std::string> LayoutFaults(TWinControl* Parent) {
    constexpr int CaptionGap = 3;
    std::vector<std::string> faults;
    auto name = [](TControl* C) {
        const TRect r = C->GetBoundsRect();
        return Sysutils::Format("%s \"%s\" (%d, %d, %d, %d)",
                                {C->ClassName(), C->GetCaption(), r.Left, r.Top, r.Right, r.Bottom});
    };
    std::vector<TControl*> shown;
    for (int i = 0; i < Parent->GetControlCount(); ++i)
        if (Parent->GetControls(i)->GetVisible()) shown.push_back(Parent->GetControls(i));
    const TRect area = Parent->GetClientRect();
    for (TControl* c : shown) {
        const TRect r = c->GetBoundsRect();
        if (r.Left < area.Left || r.Top < area.Top || r.Right > area.Right || r.Bottom > area.Bottom)
            faults.push_back(name(c) + " lies outside " + name(Parent));
        int needed = 0;
        auto* label = dynamic_cast<TLabel*>(c);
        if (label != nullptr && label->GetWordWrap()) {
            // A wrapping label holds all its lines.
            TBitmap measure;
            measure.GetCanvas()->SetFont(c->GetFont());
            const AnsiString text = label->GetCaption();
            TRect lines{0, 0, r.Width(), 0};
            Windows::DrawText(measure.GetCanvas()->GetHandle(), text.c_str(), int(text.size()), &lines,
                              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            if (lines.Bottom > r.Height() || lines.Right > r.Width())
                faults.push_back(name(c) + " cannot hold the lines of its text");
        } else if (label != nullptr)
            needed = TextWidthIn(c, label->GetCaption());
        else if (auto* box = dynamic_cast<TCheckBox*>(c))
            needed = Windows::GetSystemMetrics(SM_CXMENUCHECK) + 4 + TextWidthIn(c, box->GetCaption()) + 2;
        else if (dynamic_cast<TButton*>(c) != nullptr || dynamic_cast<TSpeedButton*>(c) != nullptr)
            // A button's caption keeps clear of its border on both sides.
            needed = 4 + TextWidthIn(c, c->GetCaption()) + 4;
        else if (auto* group = dynamic_cast<TGroupBox*>(c))
            needed = 8 + TextWidthIn(c, group->GetCaption()) + 8;
        else if (auto* combo = dynamic_cast<TComboBox*>(c))
            for (int i = 0; i < combo->GetItems()->GetCount(); ++i)
                needed = std::max(needed, TextWidthIn(c, combo->GetItems()->Get(i)) + 6 +
                                              Windows::GetSystemMetrics(SM_CXVSCROLL));
        if (needed > r.Width()) faults.push_back(name(c) + " is too narrow for its text");
        // The pages are looked at one by one, each while it is shown.
        if (auto* w = dynamic_cast<TWinControl*>(c);
            w != nullptr && dynamic_cast<TPageControl*>(c) == nullptr) {
            const std::vector<std::string> inner = LayoutFaults(w);
            faults.insert(faults.end(), inner.begin(), inner.end());
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            TRect a = shown[i]->GetBoundsRect(), b = shown[j]->GetBoundsRect();
            if (dynamic_cast<TLabel*>(shown[i]) != nullptr) Types::InflateRect(a, CaptionGap, 0);
            if (dynamic_cast<TLabel*>(shown[j]) != nullptr) Types::InflateRect(b, CaptionGap, 0);
            TRect both;
            if (Types::IntersectRect(both, a, b))
                faults.push_back(name(shown[i]) + " overlaps " + name(shown[j]));
        }
    return faults;
}

} // namespace Layoutfaults
