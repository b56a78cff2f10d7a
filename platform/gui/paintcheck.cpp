// The checked paint phase: the paints running, the list of what a paint may change, and the report.
#include "platform/gui/paintcheck.h"

#include "platform/gui/controls.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TFrame {
    HWND Wnd = nullptr;
    TObject* Control = nullptr;
    const char* Kind = "";
    // Caret shows less hides made while this paint ran.
    int CaretBalance = 0;
};

std::vector<TFrame>& Frames() {
    static std::vector<TFrame> frames;
    return frames;
}

// A setter, event or layout step running now: its control's name, taken when it began (a handler may
// free the control meanwhile), and the paints that ran then. Only one begun inside the innermost paint
// is named in a report: a change made by a paint that a setter started is the paint's.
struct TAuthor {
    std::string Name;
    const char* Call = "";
    size_t Depth = 0;
};

std::vector<TAuthor>& Authors() {
    static std::vector<TAuthor> authors;
    return authors;
}

// A change that a described behaviour needs while a control paints: the class that paints (as its
// ClassName gives it) and the call it may make then.
struct TAllowance {
    const char* Painted;
    const char* Call;
};

// Every change a paint may make, each with the behaviour that needs it (none needs one so far).
const std::vector<TAllowance>& Allowances() {
    static const std::vector<TAllowance> list = {};
    return list;
}

bool Allowed(const std::string& Painted, const char* Call) {
    const auto& list = Allowances();
    return std::any_of(list.begin(), list.end(), [&](const TAllowance& A) {
        return Painted == A.Painted && std::strcmp(A.Call, Call) == 0;
    });
}

// How a report names a control or a window: its class.
std::string NameOf(HWND Wnd, TObject* Control) {
    if (Control == nullptr) Control = Controls::FindControl(Wnd);
    if (Control != nullptr) return Control->ClassName();
    HWND w = Winint::Valid(Wnd);
    if (w != nullptr && w->Class != nullptr) return "window of class \"" + w->Class->Name + "\"";
    return "a window";
}

// How a report names what paints: a control by its class; what paints in a window that is not its
// own (a menu drawing its items) as that window.
std::string PaintedName(const TFrame& Painting) {
    if (Painting.Control != nullptr && dynamic_cast<TControl*>(Painting.Control) == nullptr)
        return Painting.Control->ClassName() + "'s window";
    return NameOf(Painting.Wnd, Painting.Control);
}

bool Reporting = false;

void ReportIn(const TFrame& Painting, HWND Target, TObject* Changed, const char* Call) {
    if (Reporting) return;
    const std::string painted = PaintedName(Painting);
    if (Allowed(painted, Call)) return;
    std::string message = std::string(Call);
    std::string changed;
    if (Target != nullptr || Changed != nullptr) {
        changed = NameOf(Target, Changed);
        message += " of " + changed;
    }
    const auto& authors = Authors();
    if (!authors.empty() && authors.back().Depth == Frames().size() && !authors.back().Name.empty()) {
        const TAuthor& by = authors.back();
        if (by.Name != changed || std::strcmp(by.Call, Call) != 0)
            message += " (by " + std::string(by.Call) + " of " + by.Name + ")";
    }
    message += " while " + painted + " paints (" + Painting.Kind +
               "): a paint only draws and changes nothing a later paint would show";
    // What the reporting point does meanwhile (a message box and its loop) is not checked again.
    TFlagScope reporting(Reporting, true);
    try {
        throw EPaintPhaseError(message);
    } catch (...) {
        Controls::ReportException(Painting.Control);
    }
}

} // namespace

Paintcheck::TPaintScope::TPaintScope(HWND Wnd, TObject* Control, const char* Kind) : FWnd(Wnd), FKind(Kind) {
    if constexpr (Enabled) Detail::Enter(Wnd, Control, Kind);
}

Paintcheck::TPaintScope::~TPaintScope() {
    if constexpr (Enabled) Detail::Leave(FWnd, FKind);
}

namespace Paintcheck::Detail {

bool Running() {
    return Depth > 0;
}

void Enter(HWND Wnd, TObject* Control, const char* Kind) {
    if (Control == nullptr) Control = Controls::FindControl(Wnd);
    Frames().push_back(TFrame{Wnd, Control, Kind});
    Depth = static_cast<int>(Frames().size());
}

void Leave(HWND Wnd, const char* Kind) {
    auto find = [Wnd, Kind] {
        auto& f = Frames();
        for (auto it = f.rbegin(); it != f.rend(); ++it)
            if (it->Wnd == Wnd && std::strcmp(it->Kind, Kind) == 0) return std::next(it).base();
        return f.end();
    };
    auto it = find();
    // A paint leaves the caret as it found it, or it changed what the window shows.
    if (it != Frames().end() && it->CaretBalance != 0) {
        const TFrame painting = *it;
        ReportIn(painting, painting.Wnd, nullptr, painting.CaretBalance > 0 ? "ShowCaret" : "HideCaret");
        it = find();
    }
    if (it != Frames().end()) Frames().erase(it);
    Depth = static_cast<int>(Frames().size());
}

void Report(HWND Target, TObject* Changed, const char* Call) {
    auto& f = Frames();
    if (f.empty()) return;
    const TFrame painting = f.back();
    ReportIn(painting, Target, Changed, Call);
}

void PushAuthor(TObject* Control, const char* Call) {
    TAuthor a;
    a.Depth = Frames().size();
    a.Call = Call;
    // Outside a paint the name is never read: it is taken only when a paint runs.
    if (a.Depth > 0 && Control != nullptr) a.Name = Control->ClassName();
    Authors().push_back(std::move(a));
}

void PopAuthor() {
    if (!Authors().empty()) Authors().pop_back();
}

void CaretShown(int Delta) {
    if (!Frames().empty()) Frames().back().CaretBalance += Delta;
}

} // namespace Paintcheck::Detail
