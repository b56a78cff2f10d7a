// Numbers of the visual-styles schema that the library's controls draw with: the theme classes, their
// parts and states, and the property identifiers they query.
#pragma once

namespace Cltmschema {

// --- Theme class names ---
inline constexpr const char16_t* ClassTreeView = u"TREEVIEW";
// Part numbers have meaning only within their class: 1 is BP_PUSHBUTTON in BUTTON but
// HP_HEADERITEM in HEADER.
inline constexpr const char16_t* ClassButton = u"BUTTON";
inline constexpr const char16_t* ClassHeader = u"HEADER";
inline constexpr const char16_t* ClassScrollBar = u"SCROLLBAR";
inline constexpr const char16_t* ClassEdit = u"EDIT";
inline constexpr const char16_t* ClassComboBox = u"COMBOBOX";
inline constexpr const char16_t* ClassWindow = u"WINDOW";

// --- Tree view ---
inline constexpr int TVP_TREEITEM = 1, TVP_GLYPH = 2, TVP_BRANCH = 3;
// State numbers start again at 1 for each group of states, so a state must be passed with its own
// part: GLPS_OPENED and TREIS_HOT are both 2.
inline constexpr int GLPS_CLOSED = 1, GLPS_OPENED = 2;
// The selection without focus comes after disabled, so these numbers cannot be compared as if they
// were ranked.
inline constexpr int TREIS_NORMAL = 1, TREIS_HOT = 2, TREIS_SELECTED = 3, TREIS_DISABLED = 4,
                     TREIS_SELECTEDNOTFOCUS = 5;

// --- Buttons ---
inline constexpr int BP_PUSHBUTTON = 1, BP_RADIOBUTTON = 2, BP_CHECKBOX = 3, BP_GROUPBOX = 4,
                     BP_USERBUTTON = 5;
// Defaulted is a state of its own and not a flag, so it cannot be combined with hot or pressed.
inline constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;
// A checked state is the unchecked one plus 4: hot is 2 unchecked and 6 checked.
inline constexpr int RBS_UNCHECKEDNORMAL = 1, RBS_UNCHECKEDHOT = 2, RBS_UNCHECKEDPRESSED = 3,
                     RBS_UNCHECKEDDISABLED = 4, RBS_CHECKEDNORMAL = 5, RBS_CHECKEDHOT = 6,
                     RBS_CHECKEDPRESSED = 7, RBS_CHECKEDDISABLED = 8;
// Three blocks of four: 4 times the check value (0 unchecked, 1 checked, 2 mixed) plus the
// interaction state 1 to 4. Mixed and hot gives 4 * 2 + 2 = 10. The first eight numbers equal
// those of the radio button.
inline constexpr int CBS_UNCHECKEDNORMAL = 1, CBS_UNCHECKEDHOT = 2, CBS_UNCHECKEDPRESSED = 3,
                     CBS_UNCHECKEDDISABLED = 4, CBS_CHECKEDNORMAL = 5, CBS_CHECKEDHOT = 6,
                     CBS_CHECKEDPRESSED = 7, CBS_CHECKEDDISABLED = 8, CBS_MIXEDNORMAL = 9, CBS_MIXEDHOT = 10,
                     CBS_MIXEDPRESSED = 11, CBS_MIXEDDISABLED = 12;

// --- Header ---
inline constexpr int HP_HEADERITEM = 1, HP_HEADERITEMLEFT = 2, HP_HEADERITEMRIGHT = 3, HP_HEADERSORTARROW = 4;
// This group has no disabled state, unlike those of the buttons.
inline constexpr int HIS_NORMAL = 1, HIS_HOT = 2, HIS_PRESSED = 3;

// --- Scroll bar ---
inline constexpr int SBP_ARROWBTN = 1, SBP_THUMBBTNHORZ = 2, SBP_THUMBBTNVERT = 3, SBP_LOWERTRACKHORZ = 4,
                     SBP_UPPERTRACKHORZ = 5, SBP_LOWERTRACKVERT = 6, SBP_UPPERTRACKVERT = 7,
                     SBP_GRIPPERHORZ = 8, SBP_GRIPPERVERT = 9, SBP_SIZEBOX = 10;
// Arrow buttons: normal, hot, pressed, disabled for each direction.
inline constexpr int ABS_UPNORMAL = 1, ABS_UPHOT = 2, ABS_UPPRESSED = 3, ABS_UPDISABLED = 4,
                     ABS_DOWNNORMAL = 5, ABS_DOWNHOT = 6, ABS_DOWNPRESSED = 7, ABS_DOWNDISABLED = 8,
                     ABS_LEFTNORMAL = 9, ABS_LEFTHOT = 10, ABS_LEFTPRESSED = 11, ABS_LEFTDISABLED = 12,
                     ABS_RIGHTNORMAL = 13, ABS_RIGHTHOT = 14, ABS_RIGHTPRESSED = 15, ABS_RIGHTDISABLED = 16;
// Thumbs, tracks and grippers.
inline constexpr int SCRBS_NORMAL = 1, SCRBS_HOT = 2, SCRBS_PRESSED = 3, SCRBS_DISABLED = 4;

// --- Property identifiers ---
inline constexpr int TMT_BORDERCOLOR = 3801, TMT_FILLCOLOR = 3802, TMT_TEXTCOLOR = 3803;
inline constexpr int TMT_SCROLLBAR = 1601;

} // namespace Cltmschema
