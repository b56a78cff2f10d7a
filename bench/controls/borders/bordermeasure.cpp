// How many pixels of a control's window a border setter or a focus change paints inside the call,
// before the message loop runs, for each control with a flat border: the pixels of the frame ring (the
// outer 2 pixels) and of the whole window that differ right after the call from before it, and the
// frame pixels that differ once the loop has painted; the columns of a text caret that comes or goes
// are left out. Each control has its default size, Flat on and the default border kinds (inactive
// fbtSunkenOuter, active fbtSunken), on a shown form with the focus on another control.
//
//     bordermeasure            prints one table row per control and change
#include "controls/standard/clcombos.h"
#include "controls/standard/cledits.h"
#include "controls/standard/cllistbox.h"
#include "controls/standard/clscrollbox.h"
#include "controls/tree/cltree.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Ring = 2;

struct TCounts {
    int Frame = 0;
    int Window = 0;
};

// The window column of the control's text caret while it has the focus; -1 when it shows none.
int CaretColumn(TWinControl* C) {
    TPoint p;
    if (Windows::GetFocus() != C->GetHandle() || !Windows::GetCaretPos(p)) return -1;
    TRect w;
    Windows::GetWindowRect(C->GetHandle(), w);
    return C->ClientToScreen(p).X - w.Left;
}

// The pixels that differ, leaving out the columns of the carets (two pixels wide at most).
TCounts Differences(const GuiTest::TPixels& A, const GuiTest::TPixels& B, const std::vector<int>& Carets) {
    TCounts c;
    if (A.Width != B.Width || A.Height != B.Height) return TCounts{-1, -1};
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            bool caret = false;
            for (int k : Carets)
                caret = caret || (k >= 0 && x >= k && x < k + 2);
            if (caret || A.At(x, y) == B.At(x, y)) continue;
            ++c.Window;
            if (x < Ring || y < Ring || x >= A.Width - Ring || y >= A.Height - Ring) ++c.Frame;
        }
    return c;
}

// A control's border setters, whatever its class.
struct TSubject {
    TWinControl* Control = nullptr;
    std::function<void(TClFlatBorderType)> SetInactiveKind;
    std::function<void(TClFlatBorderType)> SetActiveKind;
};

template <typename T> TSubject Make(TForm* Form) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetLeft(10);
    c->SetTop(10);
    c->SetFlat(true);
    TSubject s;
    s.Control = c;
    s.SetInactiveKind = [c](TClFlatBorderType K) { c->SetInactiveBorderType(K); };
    s.SetActiveKind = [c](TClFlatBorderType K) { c->SetActiveBorderType(K); };
    return s;
}

struct TControlKind {
    const char* Name;
    TSubject (*Make)(TForm*);
};

struct TChange {
    const char* Name;
    std::function<void(TSubject&, TWinControl* Away)> Prepare;
    std::function<void(TSubject&, TWinControl* Away)> Apply;
};

void Measure(const TControlKind& Kind, const TChange& Change) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 420, 300);
    // The other control comes first, so that the form gives it the focus when it shows.
    auto* away = new TClEdit(form.get());
    away->SetParent(form.get());
    away->SetBounds(10, 250, 80, 24);
    TSubject s = Kind.Make(form.get());
    GuiTest::ShowAndPaint(form.get());
    away->SetFocus();
    GuiTest::PumpUntilIdle();
    if (Change.Prepare) Change.Prepare(s, away);
    GuiTest::PumpUntilIdle();
    HWND wnd = s.Control->GetHandle();
    const GuiTest::TPixels before = GuiTest::ReadWindow(wnd);
    const int caretBefore = CaretColumn(s.Control);
    Change.Apply(s, away);
    const std::vector<int> carets{caretBefore, CaretColumn(s.Control)};
    const TCounts inside = Differences(before, GuiTest::ReadWindow(wnd), carets);
    GuiTest::PumpUntilIdle();
    const TCounts after = Differences(before, GuiTest::ReadWindow(wnd), carets);
    std::printf("| %s | %s | %dx%d | %d | %d | %d |\n", Kind.Name, Change.Name, before.Width, before.Height,
                inside.Frame, inside.Window, after.Frame);
}

} // namespace

int main() {
    GuiTest::StartHeadlessOnce("bordermeasure");
    const TControlKind kinds[] = {
        {"tree", &Make<TClTree>},          {"list box", &Make<TClListBox>},     {"edit", &Make<TClEdit>},
        {"combo box", &Make<TClComboBox>}, {"scroll box", &Make<TClScrollBox>},
    };
    auto focus = [](TSubject& S, TWinControl*) { S.Control->SetFocus(); };
    auto enter = [](TSubject& S, TWinControl*) { S.Control->Perform(CM_MOUSEENTER, 0, 0); };
    const TChange changes[] = {
        {"SetInactiveBorderType(Sunken)", nullptr,
         [](TSubject& S, TWinControl*) { S.SetInactiveKind(fbtSunken); }},
        {"SetActiveBorderType(Raised)", focus, [](TSubject& S, TWinControl*) { S.SetActiveKind(fbtRaised); }},
        {"SetFocus", nullptr, focus},
        {"focus loss", focus, [](TSubject&, TWinControl* Away) { Away->SetFocus(); }},
        {"mouse enter", nullptr, enter},
        {"mouse leave", enter, [](TSubject& S, TWinControl*) { S.Control->Perform(CM_MOUSELEAVE, 0, 0); }},
    };
    std::printf("| control | change | window | frame px in the call | window px in the call | frame px after "
                "the loop |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const TControlKind& kind : kinds)
        for (const TChange& change : changes)
            Measure(kind, change);
    return 0;
}
