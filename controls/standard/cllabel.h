// The control library's label: text painted on its parent, whose caption may hold an accelerator (&)
// that gives the focus to FocusControl (Alt and the letter). What the label offers here is the
// framework's label under the library's name; its text effects come later.
#pragma once

#include "platform/gui/stdctrls.h"

class TClLabel : public TCustomLabel {
    KELVOR_PUBLISHED(TClLabel)

public:
    using TCustomLabel::TCustomLabel;
    AnsiString ClassName() const override { return "TClLabel"; }
};
