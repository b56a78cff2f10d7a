// The library's plain label.
#include "controls/standard/clclabel.h"

#include "platform/rtl/typinfo.h"

const TClassInfo& TClCustomLabel::ClassTypeInfo() {
    // Color is published by every control; the label adds nothing to the framework label's table.
    static const TClassInfo info("TClCustomLabel", &TLabel::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TClCustomLabel>());
    return info;
}

void TClCustomLabel::Loaded() {
    TLabel::Loaded();
    // Switching ParentColor off and on copies the parent's colour as it is now.
    if (GetParentColor()) {
        SetParentColor(false);
        SetParentColor(true);
    }
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({&TClCustomLabel::ClassTypeInfo()});
    return true;
}();

} // namespace
