// The published properties of forms and the type descriptions of the unit's enumerations.
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"

#include "platform/rtl/typinfo.h"

// The names are listed by position, so their order has to follow the declaration of each
// enumeration; a value added in the middle there needs its name at the same place here.
KELVOR_ENUM_TYPEINFO(TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                     "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter")
KELVOR_ENUM_TYPEINFO(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")
KELVOR_ENUM_TYPEINFO(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop")
KELVOR_ENUM_TYPEINFO(TBorderIcon, "biSystemMenu", "biMinimize", "biMaximize", "biHelp")

const TClassInfo& TCustomForm::ClassTypeInfo() {
    // Built once and linked to the ancestor's description. Each SetDefault value should agree with
    // what a new form starts with, as a default normally marks a value that need not be stored.
    // Caption, ActiveControl and Menu declare none.
    static const TClassInfo info(
        "TCustomForm", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TCustomForm, Visible).SetDefault(0), KELVOR_PROPERTY(TCustomForm, Caption),
         KELVOR_PROPERTY(TCustomForm, ActiveControl),
         KELVOR_PROPERTY(TCustomForm, BorderIcons)
             .SetDefault(static_cast<int32_t>(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.ToBits())),
         KELVOR_PROPERTY(TCustomForm, BorderStyle).SetDefault(bsSizeable),
         KELVOR_PROPERTY(TCustomForm, FormStyle).SetDefault(fsNormal),
         KELVOR_PROPERTY(TCustomForm, KeyPreview).SetDefault(0), KELVOR_PROPERTY(TCustomForm, Menu),
         KELVOR_PROPERTY(TCustomForm, Position).SetDefault(poDesigned),
         KELVOR_PROPERTY(TCustomForm, WindowState).SetDefault(wsNormal)});
    return info;
}

const TClassInfo& TForm::ClassTypeInfo() {
    // Adds no properties of its own, but unlike TCustomForm supplies a factory.
    static const TClassInfo info("TForm", &TCustomForm::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TForm>());
    return info;
}
