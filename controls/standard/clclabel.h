// The control library's plain label (unit Clclabel): the framework's label with its Color published,
// which takes its parent's current colour again once loaded while ParentColor is on (a stored form may
// have been written under another parent colour). The effect label (cllabel.h) builds on it.
#pragma once

#include "platform/gui/stdctrls.h"

class TClCustomLabel : public TLabel {
    KELVOR_PUBLISHED(TClCustomLabel)

public:
    using TLabel::TLabel;
    AnsiString ClassName() const override { return "TClCustomLabel"; }

protected:
    void Loaded() override;
};
