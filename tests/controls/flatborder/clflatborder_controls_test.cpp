// Every control that draws a flat border (tree, list box, edit, combo box, scroll box; the edit both with
// its border inside its client area and, multi-line, in its frame) under every change of its look: the
// inactive and active kinds, the two line colours, Flat, the focus coming and going and the mouse
// entering and leaving. Inside the call the window shows what it showed before (the frame is only
// scheduled; a text caret may come or go); once the message loop has run, the frame shows the new look. The
// expected frame is drawn in the test from the border's description: the kind in force (ActiveBorderType
// while the control has the focus or the mouse is over it, else InactiveBorderType) with its line colour over
// the control's background colour, by DrawFlatFrameEx2 on the whole window rectangle.
#include "controls/standard/clcombos.h"
#include "controls/standard/cledits.h"
#include "controls/standard/cllistbox.h"
#include "controls/standard/clscrollbox.h"
#include "controls/tree/cltree.h"

#include "controls/foundation/clvclutils.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace clflatborder_controls_test {

namespace {

// No frame kind draws this colour: the pixels of the expected picture that keep it are not the frame's.
constexpr uint32_t Unpainted = 0x123457;
// The frame's width: the 3-D edge the controls make room for.
constexpr int Ring = 2;

// One control under test, reached through the border's published setters.
struct TSubject {
    TWinControl* Control = nullptr;
    // The colour the frame's kinds fill and blend with.
    TColor Back = clWindow;
    // The first window column covered by a part of the control (the combo's buttons); INT_MAX: none.
    std::function<int()> CoveredFrom = [] { return INT_MAX; };
    // A text caret shows while the control has the focus.
    bool Caret = false;
    std::function<void(TClFlatBorderType)> SetActiveKind, SetInactiveKind;
    std::function<void(TColor)> SetActiveLine, SetInactiveLine;
    std::function<void(bool)> SetFlat;
};

template <typename T> TSubject Bind(T* C) {
    TSubject s;
    s.Control = C;
    s.Back = C->GetColor();
    s.SetActiveKind = [C](TClFlatBorderType K) { C->SetActiveBorderType(K); };
    s.SetInactiveKind = [C](TClFlatBorderType K) { C->SetInactiveBorderType(K); };
    s.SetActiveLine = [C](TColor V) { C->SetLineBorderActiveColor(V); };
    s.SetInactiveLine = [C](TColor V) { C->SetLineBorderInactiveColor(V); };
    s.SetFlat = [C](bool V) { C->SetFlat(V); };
    return s;
}

template <typename T> T* Place(TForm* Form, int Width, int Height) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, Width, Height);
    return c;
}

// Where a control's client area lies in its window.
TPoint ClientOrigin(TWinControl* C) {
    TRect w;
    Windows::GetWindowRect(C->GetHandle(), w);
    const TPoint o = C->ClientToScreen(TPoint{0, 0});
    return TPoint{o.X - w.Left, o.Y - w.Top};
}

struct TMaker {
    const char* Name;
    std::function<TSubject(TForm*, bool Flat)> Make;
    // Flat is changed without making the window again.
    bool FlatKeepsWindow = true;
};

const std::vector<TMaker>& Makers() {
    static const std::vector<TMaker> makers = {
        {"tree",
         [](TForm* F, bool Flat) {
             auto* t = Place<TClTree>(F, 120, 80);
             t->SetFlat(Flat);
             TSubject s = Bind(t);
             s.Back = t->GetBkColor();
             return s;
         }},
        {"list box",
         [](TForm* F, bool Flat) {
             auto* l = Place<TClListBox>(F, 120, 80);
             l->SetFlat(Flat);
             l->GetItems()->Add(u"row");
             return Bind(l);
         },
         false},
        {"edit",
         [](TForm* F, bool Flat) {
             auto* e = Place<TClEdit>(F, 120, 24);
             e->SetFlat(Flat);
             e->SetText(u"text");
             TSubject s = Bind(e);
             s.Caret = true;
             return s;
         }},
        {"multi-line edit", // its own bars inside: the border lies in the frame
         [](TForm* F, bool Flat) {
             auto* e = Place<TClEdit>(F, 120, 60);
             e->SetMultiline(true);
             e->SetFlat(Flat);
             e->SetText(u"first\r\nsecond");
             TSubject s = Bind(e);
             s.Caret = true;
             return s;
         }},
        {"combo box",
         [](TForm* F, bool Flat) {
             auto* c = Place<TClComboBox>(F, 140, 24);
             c->SetFlat(Flat);
             c->GetItems()->Add(u"item");
             TSubject s = Bind(c);
             s.Caret = true;
             s.CoveredFrom = [c] { return ClientOrigin(c).X + c->GetDropButton()->GetLeft(); };
             return s;
         }},
        {"scroll box",
         [](TForm* F, bool Flat) {
             auto* b = Place<TClScrollBox>(F, 104, 54);
             b->SetFlat(Flat);
             return Bind(b);
         }},
    };
    return makers;
}

// What the test has told the control, and so the look it must show.
struct TModel {
    TClFlatBorderType ActiveKind = fbtSunken;
    TClFlatBorderType InactiveKind = fbtColorLineBorder;
    TColor ActiveLine = clBlue;
    TColor InactiveLine = clRed;
    bool Focused = false;
    bool MouseOver = false;
    bool Active() const { return Focused || MouseOver; }
};

using TStep = std::function<void(TSubject&, TModel&, TWinControl* Away)>;

struct TChange {
    const char* Name;
    TStep Prepare; // before the picture is taken (may be empty)
    TStep Apply;   // the call under test
    bool StartFlat = true;
};

void Enter(TSubject& S, TModel& M, TWinControl*) {
    S.Control->Perform(CM_MOUSEENTER, 0, 0);
    M.MouseOver = true;
}

void Focus(TSubject& S, TModel& M, TWinControl*) {
    S.Control->SetFocus();
    M.Focused = true;
}

const std::vector<TChange>& Changes() {
    static const std::vector<TChange> changes = {
        {"SetInactiveBorderType", nullptr,
         [](TSubject& S, TModel& M, TWinControl*) {
             S.SetInactiveKind(fbtBump);
             M.InactiveKind = fbtBump;
         }},
        {"SetLineBorderInactiveColor", nullptr,
         [](TSubject& S, TModel& M, TWinControl*) {
             S.SetInactiveLine(clGreen);
             M.InactiveLine = clGreen;
         }},
        {"SetActiveBorderType", Enter,
         [](TSubject& S, TModel& M, TWinControl*) {
             S.SetActiveKind(fbtEtched);
             M.ActiveKind = fbtEtched;
         }},
        {"SetLineBorderActiveColor",
         [](TSubject& S, TModel& M, TWinControl* Away) {
             S.SetActiveKind(fbtColorLineBorder);
             M.ActiveKind = fbtColorLineBorder;
             Enter(S, M, Away);
         },
         [](TSubject& S, TModel& M, TWinControl*) {
             S.SetActiveLine(clGreen);
             M.ActiveLine = clGreen;
         }},
        {"SetFlat", nullptr, [](TSubject& S, TModel&, TWinControl*) { S.SetFlat(true); }, false},
        {"SetFocus", nullptr, Focus},
        // One kind in two line colours: the colour alone changes with the focus.
        {"SetFocus, one kind in two colours",
         [](TSubject& S, TModel& M, TWinControl*) {
             S.SetInactiveKind(fbtColorLineBorder);
             S.SetActiveKind(fbtColorLineBorder);
             M.InactiveKind = M.ActiveKind = fbtColorLineBorder;
         },
         Focus},
        {"focus loss", Focus,
         [](TSubject&, TModel& M, TWinControl* Away) {
             Away->SetFocus();
             M.Focused = false;
         }},
        {"mouse enter", nullptr, Enter},
        {"mouse leave", Enter,
         [](TSubject& S, TModel& M, TWinControl*) {
             S.Control->Perform(CM_MOUSELEAVE, 0, 0);
             M.MouseOver = false;
         }},
    };
    return changes;
}

// The window column of the control's caret while it has the focus; -1 when it shows none.
int CaretColumn(const TSubject& S) {
    if (!S.Caret || Windows::GetFocus() != S.Control->GetHandle()) return -1;
    TPoint p;
    if (!Windows::GetCaretPos(p)) return -1;
    return ClientOrigin(S.Control).X + p.X;
}

// Whether a column is one of a caret's (a caret is two pixels wide at most).
bool InCaret(int X, const std::vector<int>& Carets) {
    for (int c : Carets)
        if (c >= 0 && X >= c && X < c + 2) return true;
    return false;
}

// The two pictures are the same but for the carets' columns.
::testing::AssertionResult SameBesidesCaret(const GuiTest::TPixels& A, const GuiTest::TPixels& B,
                                            std::vector<int> Carets) {
    if (A.Width != B.Width || A.Height != B.Height)
        return ::testing::AssertionFailure() << "the size changed";
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            if (!InCaret(x, Carets) && A.At(x, y) != B.At(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") changed from "
                                                     << std::hex << A.At(x, y) << " to " << B.At(x, y);
        }
    return ::testing::AssertionSuccess();
}

// The frame the model describes, on a picture of the window's size; Unpainted where the frame draws
// nothing.
GuiTest::TPixels Expected(const TSubject& S, const TModel& M) {
    const int w = S.Control->GetWidth(), h = S.Control->GetHeight();
    GdiTest::TMemSurface s(w, h);
    s.Fill(Unpainted);
    const bool active = M.Active();
    Clvclutils::DrawFlatFrameEx2(s.DC, TRect{0, 0, w, h}, active ? M.ActiveLine : M.InactiveLine, S.Back,
                                 active, true, Clvclutils::AllBorderSides,
                                 active ? M.ActiveKind : M.InactiveKind);
    return s.Pixels();
}

// Calls Check(x, y) for every pixel of the frame ring that the expected picture paints, that no part of
// the control covers and that no caret crosses.
template <typename F>
void ForFramePixels(const TSubject& S, const GuiTest::TPixels& Want, const std::vector<int>& Carets,
                    F Check) {
    const int covered = S.CoveredFrom();
    for (int y = 0; y < Want.Height; ++y)
        for (int x = 0; x < std::min(Want.Width, covered); ++x) {
            const bool ring = x < Ring || y < Ring || x >= Want.Width - Ring || y >= Want.Height - Ring;
            if (ring && Want.At(x, y) != Unpainted && !InCaret(x, Carets)) Check(x, y);
        }
}

::testing::AssertionResult FrameShows(const TSubject& S, const GuiTest::TPixels& Shown,
                                      const GuiTest::TPixels& Want, const std::vector<int>& Carets) {
    int checked = 0;
    std::string first;
    ForFramePixels(S, Want, Carets, [&](int X, int Y) {
        ++checked;
        if (first.empty() && Shown.At(X, Y) != Want.At(X, Y)) {
            std::ostringstream o;
            o << "frame pixel (" << X << ", " << Y << ") is " << std::hex << Shown.At(X, Y) << ", not "
              << Want.At(X, Y);
            first = o.str();
        }
    });
    if (checked == 0) return ::testing::AssertionFailure() << "no frame pixel to check";
    if (!first.empty()) return ::testing::AssertionFailure() << first;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ClFlatBorderControls, ChangesDrawNothingInsideTheCallAndShowTheNewLookAfterTheLoop) {
    for (const TMaker& maker : Makers())
        for (const TChange& change : Changes()) {
            if (!change.StartFlat && !maker.FlatKeepsWindow) continue; // a new window: nothing to compare
            SCOPED_TRACE(std::string(maker.Name) + ": " + change.Name);
            std::unique_ptr<TForm> form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 300, 240));
            TSubject s = maker.Make(form.get(), change.StartFlat);
            TModel m;
            s.SetActiveKind(m.ActiveKind);
            s.SetInactiveKind(m.InactiveKind);
            s.SetActiveLine(m.ActiveLine);
            s.SetInactiveLine(m.InactiveLine);
            auto* away = Place<TClEdit>(form.get(), 80, 24);
            away->SetTop(150);
            GuiTest::ShowAndPaint(form.get());
            away->SetFocus();
            GuiTest::PumpUntilIdle();
            if (change.Prepare) change.Prepare(s, m, away);
            GuiTest::PumpUntilIdle();

            HWND wnd = s.Control->GetHandle();
            const GuiTest::TPixels before = GuiTest::ReadWindow(wnd);
            const int caretBefore = CaretColumn(s);
            change.Apply(s, m, away);
            ASSERT_EQ(s.Control->GetHandle(), wnd);
            const std::vector<int> carets{caretBefore, CaretColumn(s)};
            EXPECT_TRUE(SameBesidesCaret(before, GuiTest::ReadWindow(wnd), carets))
                << "drawn inside the call";

            GuiTest::PumpUntilIdle();
            const GuiTest::TPixels want = Expected(s, m);
            EXPECT_TRUE(FrameShows(s, GuiTest::ReadWindow(wnd), want, carets)) << "after the loop";
            // The change shows: the frame before it was another.
            EXPECT_FALSE(FrameShows(s, before, want, carets)) << "the new look equals the old one";
        }
}

} // namespace clflatborder_controls_test
