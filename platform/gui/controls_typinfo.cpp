// The published properties of the control classes and of the drawing objects they publish, and the
// type descriptions of the enumerations involved.
#include "platform/gui/actnlist.h"
#include "platform/gui/controls.h"
#include "platform/gui/menus.h"

#include "platform/rtl/typinfo.h"

// Builds one static description per class, on first use: a name, the description of the class
// above it and a list of properties, some with a default or a condition for being stored. The
// control classes chain through ClassTypeInfo, from TWinControl to TControl to TComponent, so a
// class lists just what it adds. Fonts, pens, brushes and size constraints are described by local
// functions and handed to the class registry during static initialization. The stored conditions
// ask the live object, so that a value taken from the parent or an action link isn't stored as the
// control's own.
KELVOR_ENUM_TYPEINFO(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")
KELVOR_ENUM_TYPEINFO(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
KELVOR_ENUM_TYPEINFO(TDragMode, "dmManual", "dmAutomatic")
KELVOR_ENUM_TYPEINFO(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                     "bsSizeToolWin")
KELVOR_ENUM_TYPEINFO(TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")
KELVOR_ENUM_TYPEINFO(TBevelEdge, "beLeft", "beTop", "beRight", "beBottom")
KELVOR_ENUM_TYPEINFO(TBevelKind, "bkNone", "bkTile", "bkSoft", "bkFlat")
KELVOR_ENUM_TYPEINFO(TBiDiMode, "bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                     "bdRightToLeftReadingOnly")
KELVOR_ENUM_TYPEINFO(TMouseButton, "mbLeft", "mbRight", "mbMiddle")
KELVOR_ENUM_TYPEINFO(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
KELVOR_ENUM_TYPEINFO(TFontPitch, "fpDefault", "fpVariable", "fpFixed")
KELVOR_ENUM_TYPEINFO(TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                     "psInsideFrame")
KELVOR_ENUM_TYPEINFO(TPenMode, "pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
                     "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
                     "pmNotMask", "pmXor", "pmNotXor")
KELVOR_ENUM_TYPEINFO(TBrushStyle, "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                     "bsBDiagonal", "bsCross", "bsDiagCross")

namespace {

// Turns a "follows the parent" getter into a stored condition: ParentColor true gives false, so
// Color isn't stored. The cast is unchecked, so O must really be a C; use it just in C's own
// property list.
template <typename C> bool Not(TObject* O, bool (C::*Get)() const) {
    return !(static_cast<C*>(O)->*Get)();
}

// The drawing objects are classes of the drawing layer; their descriptions are registered by name.
const TClassInfo& FontInfo() {
    // Size is marked as not stored while Height is left storable, so one of the two carries the
    // measure. The default 0 of Style is the set with no style in it.
    static const TClassInfo info(
        "TFont", &TPersistent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TFont, Charset).SetDefault(DEFAULT_CHARSET), KELVOR_PROPERTY(TFont, Color),
         KELVOR_PROPERTY(TFont, Height), KELVOR_PROPERTY(TFont, Name),
         KELVOR_PROPERTY(TFont, Pitch).SetDefault(fpDefault), KELVOR_PROPERTY(TFont, Size).SetStored(false),
         KELVOR_PROPERTY(TFont, Style).SetDefault(0)});
    return info;
}

const TClassInfo& PenInfo() {
    // A default has to agree with what a new pen starts with: a property equal to its default can
    // be left out on writing, and reading then keeps the constructor's value.
    static const TClassInfo info(
        "TPen", &TPersistent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TPen, Color).SetDefault(clBlack), KELVOR_PROPERTY(TPen, Mode).SetDefault(pmCopy),
         KELVOR_PROPERTY(TPen, Style).SetDefault(psSolid), KELVOR_PROPERTY(TPen, Width).SetDefault(1)});
    return info;
}

const TClassInfo& BrushInfo() {
    static const TClassInfo info("TBrush", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TBrush, Color).SetDefault(clWhite),
                                  KELVOR_PROPERTY(TBrush, Style).SetDefault(bsSolid)});
    return info;
}

const TClassInfo& ConstraintsInfo() {
    // A limit of 0 means no limit, as TWinControl::WMGetMinMaxInfo passes on just the values above
    // 0.
    static const TClassInfo info("TSizeConstraints", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TSizeConstraints, MaxHeight).SetDefault(0),
                                  KELVOR_PROPERTY(TSizeConstraints, MaxWidth).SetDefault(0),
                                  KELVOR_PROPERTY(TSizeConstraints, MinHeight).SetDefault(0),
                                  KELVOR_PROPERTY(TSizeConstraints, MinWidth).SetDefault(0)});
    return info;
}

[[maybe_unused]] const bool GraphicsPropertiesRegistered = [] {
    // Calling the four functions here also builds their descriptions. The flag exists just to make
    // this run as a static initializer; its value isn't read.
    Classes::RegisterClasses({&FontInfo(), &PenInfo(), &BrushInfo(), &ConstraintsInfo()});
    return true;
}();

} // namespace

const TClassInfo& TControl::ClassTypeInfo() {
    // SetDefault takes a number, so the default anchors are given as the bits of the set of left
    // and top. Visible, Enabled and Hint aren't stored while an action link supplies them.
    static const TClassInfo info(
        "TControl", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TControl, Left),
         KELVOR_PROPERTY(TControl, Top),
         KELVOR_PROPERTY(TControl, Width),
         KELVOR_PROPERTY(TControl, Height),
         KELVOR_PROPERTY(TControl, Align).SetDefault(alNone),
         KELVOR_PROPERTY(TControl, Anchors)
             .SetDefault(static_cast<int32_t>(TAnchors{akLeft, akTop}.ToBits())),
         KELVOR_PROPERTY(TControl, Action),
         KELVOR_PROPERTY(TControl, Visible)
             .SetDefault(1)
             .SetStoredIf(Actnlist::StoredUnlessLinked<&TActionLink::IsVisibleLinked>),
         KELVOR_PROPERTY(TControl, Enabled)
             .SetDefault(1)
             .SetStoredIf(Actnlist::StoredUnlessLinked<&TActionLink::IsEnabledLinked>),
         KELVOR_PROPERTY(TControl, Color).SetStoredIf([](TObject* O) {
             // With ParentColor true the colour comes from the parent and isn't a setting of this
             // control.
             return Not<TControl>(O, &TControl::GetParentColor);
         }),
         KELVOR_PROPERTY(TControl, ParentColor).SetDefault(1),
         KELVOR_PROPERTY(TControl, Font).SetStoredIf([](TObject* O) {
             // Same rule as for Color: a font taken from the parent isn't stored.
             return Not<TControl>(O, &TControl::GetParentFont);
         }),
         KELVOR_PROPERTY(TControl, ParentFont).SetDefault(1),
         KELVOR_PROPERTY(TControl, Constraints),
         KELVOR_PROPERTY(TControl, Cursor).SetDefault(crDefault),
         KELVOR_PROPERTY(TControl, Hint)
             .SetStoredIf(Actnlist::StoredUnlessLinked<&TActionLink::IsHintLinked>),
         KELVOR_PROPERTY(TControl, ShowHint).SetStoredIf([](TObject* O) {
             // Same rule again, for the hint switch that follows the parent.
             return Not<TControl>(O, &TControl::GetParentShowHint);
         }),
         KELVOR_PROPERTY(TControl, ParentShowHint).SetDefault(1),
         KELVOR_PROPERTY(TControl, PopupMenu),
         KELVOR_PROPERTY(TControl, DragMode).SetDefault(dmManual),
         KELVOR_PROPERTY(TControl, DragCursor).SetDefault(crDrag)});
    return info;
}

const TClassInfo& TWinControl::ClassTypeInfo() {
    // The default -1 for TabOrder is what GetTabOrder gives a control that has no parent or isn't
    // in its parent's tab list; real positions start at 0.
    static const TClassInfo info("TWinControl", &TControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TWinControl, TabOrder).SetDefault(-1),
                                  KELVOR_PROPERTY(TWinControl, TabStop).SetDefault(0),
                                  KELVOR_PROPERTY(TWinControl, Ctl3D).SetStoredIf([](TObject* O) {
                                      // SetCtl3D ends the following of the parent, so storing a
                                      // followed value would cut the control loose when it is read
                                      // back.
                                      return Not<TWinControl>(O, &TWinControl::GetParentCtl3D);
                                  }),
                                  KELVOR_PROPERTY(TWinControl, ParentCtl3D).SetDefault(1)});
    return info;
}

const TClassInfo& TGraphicControl::ClassTypeInfo() {
    // Adds no properties, but the class still needs a description of its own to be known under its
    // name.
    static const TClassInfo info("TGraphicControl", &TControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TCustomControl::ClassTypeInfo() {
    static const TClassInfo info("TCustomControl", &TWinControl::ClassTypeInfo(), {});
    return info;
}
