// Compiled by the partswrite check (cmake/CheckPartsWrite.cmake), never built: a control's parts are
// written only through their routes, and only the platform marks a change. The lines marked "must not
// compile" are each expected to fail, and nothing else: the lines marked "compiles" are the same changes
// made through the routes, so that the check cannot pass because the file fails for another reason.
#include "platform/gui/controlparts.h"

struct TGaugeOptions {
    int32_t Max = 100;
    bool operator==(const TGaugeOptions&) const = default;
};
struct TGaugeState {
    int32_t Value = 0;
    bool Dragging = false;
    bool operator==(const TGaugeState&) const = default;
};
struct TGaugeLayout {
    int32_t Tip = 0;
    bool operator==(const TGaugeLayout&) const = default;
};
using TGaugeParts = TControlParts<TGaugeOptions, TGaugeState, TGaugeLayout>;

void ThroughTheRoutes(TGaugeParts& Parts) {
    Parts.Set(KELVOR_PART(Options.Max), 50, "SetMax");                                // compiles
    Parts.Mutate("SetValue", pcPaint, [](auto& p) { p.State.Value = 10; });           // compiles
    Parts.Mutate("SetValue", pcPaint, [](auto& p) { return p.State.Value > 0; });     // compiles
    const auto dragging = Parts.Hold(KELVOR_PART(State.Dragging), true, "MouseMove"); // compiles
}

void WritesAField(TGaugeParts& Parts) {
    Parts.Options().Max = 50; // must not compile
}

void KeepsAWritableReference(TGaugeParts& Parts) {
    TGaugeState& state = Parts.State(); // must not compile
    state.Value = 10;
}

void HoldsAFlagInAScope(TGaugeParts& Parts) {
    const TFlagScope dragging(Parts.State().Dragging, true); // must not compile
}

void MarksByHand(TGaugeParts& Parts) {
    Parts.Changing("SetValue"); // must not compile
}

// Set writes a field of the parts it is called on: not one of other parts, nor of the Layout (the
// layout step's alone).
void SetsAForeignField(TGaugeParts& Parts, const TGaugeParts& Other) {
    Parts.Set(Other.Options().Max, 50, "SetMax"); // must not compile
}

void SetsAFieldOfTheLayout(TGaugeParts& Parts) {
    Parts.Set(Parts.Layout().Tip, 5, "SetTip"); // must not compile
}

// The writable parts a Mutate hands its function are for the length of the function: it hands back
// no reference into them.
struct TKept {
    TGaugeState& State;
};

void KeepsAWritableReferenceFromAMutate(TGaugeParts& Parts) {
    const TKept kept =
        Parts.Mutate("Create", pcNone, [](auto& p) { return TKept{p.State}; }); // must not compile
    kept.State.Value = 10;
}

// The paint check's marks are the platform's: control code marks a change only through its parts.
void MarksThroughThePaintCheck(TObject* Control) {
    Paintcheck::Changing(Control, "SetValue"); // must not compile
}

void MarksAScopeThroughThePaintCheck(TObject* Control) {
    const Paintcheck::TChangeScope change(Control, "SetValue"); // must not compile
}
