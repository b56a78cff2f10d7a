// Compiled by the partswrite check (cmake/CheckPartsWrite.cmake), never built: a control's parts are
// written only through their routes. The lines marked "must not compile" are each expected to fail, and
// nothing else: the line marked "compiles" is the same change made through Set, so that the check cannot
// pass because the file fails for another reason.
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
using TGaugeParts = TControlParts<TGaugeOptions, TGaugeState>;

void ThroughTheRoutes(TGaugeParts& Parts) {
    Parts.Set(KELVOR_PART(Options.Max), 50, "SetMax");                      // compiles
    Parts.Mutate("SetValue", pcPaint, [](auto& p) { p.State.Value = 10; }); // compiles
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
