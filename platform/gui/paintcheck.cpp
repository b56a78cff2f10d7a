// The checked paint phase: the paints running, the list of what a paint may change, and the report.
#include "platform/gui/paintcheck.h"

#include "platform/gui/controls.h"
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
};

std::vector<TFrame>& Frames() {
    static std::vector<TFrame> frames;
    return frames;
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

bool Reporting = false;

} // namespace

namespace Paintcheck::Detail {

void Enter(HWND Wnd, TObject* Control, const char* Kind) {
    if (Control == nullptr) Control = Controls::FindControl(Wnd);
    Frames().push_back(TFrame{Wnd, Control, Kind});
    Depth = static_cast<int>(Frames().size());
}

void Leave(HWND Wnd, const char* Kind) {
    auto& f = Frames();
    for (auto it = f.rbegin(); it != f.rend(); ++it) {
        if (it->Wnd == Wnd && std::strcmp(it->Kind, Kind) == 0) {
            f.erase(std::next(it).base());
            break;
        }
    }
    Depth = static_cast<int>(f.size());
}

void Report(HWND Target, TObject* Changed, const char* Call) {
    auto& f = Frames();
    if (f.empty() || Reporting) return;
    const TFrame painting = f.back();
    const std::string painted = NameOf(painting.Wnd, painting.Control);
    if (Allowed(painted, Call)) return;
    std::string message = std::string(Call);
    if (Target != nullptr || Changed != nullptr) message += " of " + NameOf(Target, Changed);
    message += " while " + painted + " paints (" + painting.Kind +
               "): a paint only draws and changes nothing a later paint would show";
    // What the reporting point does meanwhile (a message box and its loop) is not checked again.
    TFlagScope reporting(Reporting, true);
    try {
        throw EPaintPhaseError(message);
    } catch (...) {
        Controls::ReportException(painting.Control);
    }
}

} // namespace Paintcheck::Detail
