// The library's label: the framework's label, published under the library's name.
#include "controls/standard/cllabel.h"

#include "platform/rtl/typinfo.h"

const TClassInfo& TClLabel::ClassTypeInfo() {
    using P = TClLabel;
    static const TClassInfo info(
        "TClLabel", &TCustomLabel::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, Alignment).SetDefault(taLeftJustify), KELVOR_PROPERTY(P, AutoSize).SetDefault(1),
         TypInfo::CustomProperty<P, AnsiString>(
             "Caption", [](P* O) { return O->GetCaption(); }, [](P* O, AnsiString V) { O->SetCaption(V); }),
         KELVOR_PROPERTY(P, FocusControl), KELVOR_PROPERTY(P, Layout).SetDefault(tlTop),
         KELVOR_PROPERTY(P, ShowAccelChar).SetDefault(1), KELVOR_PROPERTY(P, Transparent),
         KELVOR_PROPERTY(P, WordWrap).SetDefault(0)},
        TypInfo::ComponentFactory<TClLabel>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({&TClLabel::ClassTypeInfo()});
    return true;
}();

} // namespace
