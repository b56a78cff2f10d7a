/*
 * Drives controls on a headless form for tests and reads back what they show. Many of the checks
 * share one pattern: take a picture or a text snapshot, run a change or a paint, take it again and
 * return an AssertionResult that says what differed. The loop is pumped at chosen points so that
 * drawing done inside a call can be told from drawing done by the loop afterwards. FormTest holds
 * the form from SetUp to TearDown, converts control coordinates to form-window coordinates and
 * stamps its mouse input from one growing clock. SchedulesFrame and ReportsDuring swap in a
 * handler of their own for the length of a call and then put the previous one back.
 */
#include "tests/support/controltest.h"

#include "platform/gui/graphics.h"

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ControlTest {

uint32_t SystemRgb(TColor Color) {
    const COLORREF c = Graphics::ColorToRGB(Color);
    // Red and blue change places while green stays: the COLORREF 0x00332211 becomes 0x112233.
    // ColorToRGB has to come first, because a system colour is an index with its high byte set and
    // has no channels to swap.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

Goldenimage::TImageData ImageOf(const GuiTest::TPixels& Pixels) {
    return GoldenTest::ImageOf(Pixels);
}

GuiTest::TPixels PixelsOf(const Goldenimage::TImageData& Image) {
    GuiTest::TPixels p;
    p.Width = Image.Width;
    p.Height = Image.Height;
    p.Data = Image.Pixels;
    return p;
}

namespace {

std::string Hex(uint32_t Colour) {
    std::ostringstream s;
    s << std::hex << std::setw(6) << std::setfill('0') << Colour;
    return s.str();
}

} // namespace

::testing::AssertionResult Filled(const GuiTest::TPixels& Pixels, const TRect& Area, uint32_t Colour) {
    // Both ends are clipped, so the area {-5, -5, 3, 99} on a 4x3 picture visits columns 0 to 2
    // and rows 0 to 2. An area that is empty or wholly outside visits nothing and counts as
    // filled.
    for (int y = std::max(Area.Top, 0); y < std::min(Area.Bottom, Pixels.Height); ++y)
        for (int x = std::max(Area.Left, 0); x < std::min(Area.Right, Pixels.Width); ++x)
            if (Pixels.At(x, y) != Colour)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << Hex(Pixels.At(x, y)) << ", not " << Hex(Colour);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PixelsAre(const GuiTest::TPixels& Pixels,
                                     const std::function<uint32_t(int X, int Y)>& Expected) {
    // Expected is called a second time to word the failure, so it must return the same colour for
    // the same point. A picture without pixels passes.
    for (int y = 0; y < Pixels.Height; ++y)
        for (int x = 0; x < Pixels.Width; ++x)
            if (Pixels.At(x, y) != Expected(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << Hex(Pixels.At(x, y)) << ", expected "
                       << Hex(Expected(x, y));
    return ::testing::AssertionSuccess();
}

GuiTest::TPixels Client(TWinControl* Control) {
    // Without the pump, paints still waiting in the loop would be absent from the picture.
    GuiTest::PumpUntilIdle();
    return GuiTest::ReadWindow(Control->GetHandle(), true);
}

GuiTest::TPixels Window(TWinControl* Control) {
    GuiTest::PumpUntilIdle();
    return GuiTest::ReadWindow(Control->GetHandle(), false);
}

std::string ScrollBarsShown(TWinControl* Control) {
    // The bits are read from the window itself, so the answer reflects the window's actual style
    // and not the control's properties.
    const LONG_PTR style = Windows::GetWindowLong(Control->GetHandle(), GWL_STYLE);
    return std::string((style & WS_HSCROLL) != 0 ? "H" : "") + ((style & WS_VSCROLL) != 0 ? "V" : "");
}

void PaintNow(TWinControl* Control) {
    // RDW_UPDATENOW makes the paint finish before this returns; PaintIsReadOnly relies on that
    // when it takes its second snapshot. RDW_FRAME adds the non-client area, and RDW_ALLCHILDREN
    // the child windows.
    Windows::RedrawWindow(Control->GetHandle(), nullptr, nullptr,
                          RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

::testing::AssertionResult PaintIsReadOnly(TWinControl* Control,
                                           const std::function<std::string()>& Snapshot) {
    const std::string before = Snapshot();
    PaintNow(Control);
    const std::string after = Snapshot();
    if (before == after) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "painting changed the state\nbefore: " << before << "\nafter:  " << after;
}

::testing::AssertionResult SchedulesFrame(TWinControl* Control, const std::function<void()>& Change) {
    int painted = 0;
    const TWndMethod old = Control->GetWindowProc();
    // The wrapper forwards each message to the old procedure, so the control behaves as usual
    // while its frame paints are counted. It captures locals by reference and therefore must not
    // stay installed after this function returns.
    Control->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCPAINT) ++painted;
        old(M);
    });
    Change();
    // The count is split at the moment Change returns. A total of 1 here and 3 after the pump
    // means one frame inside the call and two from the loop, which fails; 0 and then 1 passes.
    const int inside = painted;
    GuiTest::PumpUntilIdle();
    const int after = painted - inside;
    Control->SetWindowProc(old);
    if (inside == 0 && after > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the frame was drawn " << inside << " times inside the call and "
                                         << after << " times by the loop after it";
}

void LayOutWhole(TControl* Control) {
    const TRect client = Control->GetClientRect();
    // Passing the full client rectangle as the area to paint makes the layout cover the whole
    // control, not just an invalid part.
    Control->LayOutForPaint(client);
    if (auto* window = dynamic_cast<TWinControl*>(Control)) window->LayOutControlsForPaint(client, nullptr);
}

void PaintWhole(TControl* Control, int Paint) {
    auto* window = dynamic_cast<TWinControl*>(Control);
    if (window == nullptr) {
        // A graphic control has no window of its own, so there is no copy to make as paint 1;
        // paint 0 goes through its parent.
        if (Paint != 0) return;
        Control->Invalidate();
        // Update carries out the pending paint at once, where Invalidate alone would leave it to
        // the loop. Without a parent nothing is painted.
        if (Control->GetParent() != nullptr) Control->GetParent()->Update();
        return;
    }
    if (Paint == 0) {
        PaintNow(window);
        return;
    }
    TBitmap copy;
    // A control of zero width or height still gets a bitmap of at least 1x1, so there is a canvas
    // to paint to.
    copy.SetSize(std::max(window->GetWidth(), 1), std::max(window->GetHeight(), 1));
    window->PaintTo(copy.GetCanvas()->GetHandle(), 0, 0);
}

void PaintWhole(TControl* Control) {
    for (int paint = 0; paint < WholePaints; ++paint)
        PaintWhole(Control, paint);
}

int PixelsDrawnBy(TControl* Control, const std::function<void()>& Call) {
    auto* window = dynamic_cast<TWinControl*>(Control);
    if (window == nullptr) window = Control->GetParent();
    // With no window there is no picture to compare, but Call still runs so that its effects are
    // the same either way.
    if (window == nullptr || !window->HandleAllocated()) {
        Call();
        return 0;
    }
    const HWND h = window->GetHandle();
    const GuiTest::TPixels before = GuiTest::ReadWindow(h);
    Call();
    // Call may destroy the window, or replace it with another; the old handle is then dead and the
    // result is 0.
    if (!Windows::IsWindow(h)) return 0;
    const GuiTest::TPixels after = GuiTest::ReadWindow(h);
    // Pictures of different sizes cannot be compared point by point, so the whole new one counts
    // as drawn: growing from 40x25 to 50x25 gives 1250.
    if (after.Width != before.Width || after.Height != before.Height) return after.Width * after.Height;
    return before.CountDifferent(after, TRect{0, 0, before.Width, before.Height});
}

::testing::AssertionResult DrawnByTheLoopOnly(TControl* Control, const std::function<void()>& Change) {
    auto* window = dynamic_cast<TWinControl*>(Control);
    if (window == nullptr) window = Control->GetParent();
    // Paints pending from before are flushed here; otherwise they could show up after the change
    // and be credited to it.
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels before = GuiTest::ReadWindow(window->GetHandle());
    const int inside = PixelsDrawnBy(Control, Change);
    GuiTest::PumpUntilIdle();
    // Checking that nothing was drawn inside the call is not enough, since a setter that never
    // repaints would pass too. A change that leaves the picture identical therefore fails.
    const bool shown = GuiTest::ReadWindow(window->GetHandle()) != before;
    if (inside == 0 && shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << inside << " pixels drawn inside the call; "
                                         << (shown ? "" : "nothing ") << "shown by the loop after it";
}

void TChangeInPaint::Paint() {
    // The change is moved out before it runs, so a paint that it triggers finds Change empty and
    // does not run it again. The explicit null is needed because a moved-from std::function has an
    // unspecified value.
    if (auto change = std::move(Change)) {
        Change = nullptr;
        change();
    }
}

std::vector<std::string> ReportsOfChangeInPaint(TChangeInPaint* Painter,
                                                const std::function<void()>& Change) {
    return ReportsDuring([&] {
        // Change is set only once ReportsDuring has its hook in place, so even an early paint is
        // captured.
        Painter->Change = Change;
        Painter->Invalidate();
        GuiTest::PumpUntilIdle();
        // Paint empties Change, so a value left here means that no paint took place, for instance
        // because the form is not shown. Clearing it afterwards keeps a later paint from running
        // it.
        if (Painter->Change) ADD_FAILURE() << "the painter did not paint";
        Painter->Change = nullptr;
    });
}

std::vector<std::string> ReportsDuring(const std::function<void()>& Run) {
    std::vector<std::string> reports;
    const auto saved = Controls::HandleExceptionHook;
    Controls::HandleExceptionHook = [&reports](TObject* Sender) {
        try {
            // The bare throw rethrows the exception being handled in order to sort it by type, so
            // the hook has to be called from within a catch block.
            throw;
        } catch (const EPaintPhaseError& e) {
            reports.push_back(e.Message());
        } catch (...) {
            // Other exceptions go on to the application, so an unrelated error is not swallowed by
            // the collection.
            Controls::ReportToApplication(Sender);
        }
    };
    // Restores the hook even when Run throws. The installed lambda refers to the local reports, so
    // it must be gone before they are; being declared last, this guard is destroyed first.
    struct TRestore {
        const std::function<void(TObject*)>& Saved;
        ~TRestore() { Controls::HandleExceptionHook = Saved; }
    } restore{saved};
    Run();
    return reports;
}

::testing::AssertionResult Reported(const std::vector<std::string>& Reports, const std::string& Text) {
    for (const std::string& r : Reports)
        if (r.rfind(Text, 0) == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "no report begins with \"" << Text << "\"";
    for (const std::string& r : Reports)
        failure << "\n  " << r;
    return failure;
}

::testing::AssertionResult WindowCallsNamed(const std::vector<std::string>& Reports,
                                            const std::string& Change) {
    // The window functions the paint check reports (platform/gui/winuser_*.cpp).
    static const std::set<std::string> windowCalls = {
        "AppendMenu",         "CheckMenuItem",   "CheckMenuRadioItem",
        "CreateCaret",        "DeleteMenu",      "DestroyCaret",
        "DestroyMenu",        "DrawMenuBar",     "EnableMenuItem",
        "EnableScrollBar",    "HideCaret",       "HiliteMenuItem",
        "InsertMenu",         "InsertMenuItem",  "InvalidateRect",
        "InvalidateRgn",      "KillTimer",       "ModifyMenu",
        "RedrawWindow",       "RemoveMenu",      "ScrollWindowEx",
        "SetCaretPos",        "SetMenu",         "SetMenuDefaultItem",
        "SetMenuItemBitmaps", "SetMenuItemInfo", "SetScrollInfo",
        "SetTimer",           "SetWindowLong",   "SetWindowPos",
        "SetWindowText",      "ShowCaret",       "ShowScrollBar",
    };
    // The library's scroll bar has a setter of a window function's name, marked as its own change (the
    // innermost author of that report is the setter itself, so the report names no other).
    static const std::set<std::string> settersOfTheSameName = {"SetScrollInfo of TClScrollBar "};
    // The added space makes the name match whole: "SetFlat of TClScroll" does not match a report
    // on "SetFlat of TClScrollBox".
    if (!Reported(Reports, Change + " ")) return Reported(Reports, Change + " ");
    for (const std::string& r : Reports) {
        // The call's name ends at the first space or parenthesis: "InvalidateRect of TSwatch while
        // ..." gives "InvalidateRect".
        const std::string call = r.substr(0, r.find_first_of(" ("));
        const bool ownSetter = std::any_of(settersOfTheSameName.begin(), settersOfTheSameName.end(),
                                           [&](const std::string& S) { return r.rfind(S, 0) == 0; });
        // All the reports are checked, not only those beginning with Change, so they should come
        // from a run of that change alone.
        if (windowCalls.count(call) != 0 && !ownSetter && r.find(" (by ") == std::string::npos)
            return ::testing::AssertionFailure()
                   << "a window call made with " << Change << " names no author: " << r;
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<TForm> NewBorderlessForm(const TRect& Bounds, std::optional<TColor> Color) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    if (Color) form->SetColor(*Color);
    return form;
}

void FormTest::SetUp() {
    // The form has no owner, so the fixture takes it over as a raw pointer, which TearDown
    // deletes.
    Form = NewBorderlessForm(FBounds, FColor).release();
}

void FormTest::TearDown() {
    delete Form;
    Form = nullptr;
    // Messages left by the form's destruction are handled here rather than in the next test.
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::KeysDown(), std::vector<int>()) << "a key or button the test pressed is still down";
}

void FormTest::Show() {
    GuiTest::ShowAndPaint(Form);
    Windows::SetActiveWindow(Form->GetHandle());
    GuiTest::PumpUntilIdle();
}

TPoint FormTest::At(TControl* Control, int X, int Y) {
    // The conversion goes through the screen: with the form at (40, 40) and a control at (20, 30)
    // on it, client point (0, 0) is (60, 70) on the screen and (20, 30) in the borderless form's
    // window.
    const TPoint s = Control->ClientToScreen({X, Y});
    TRect wr;
    Windows::GetWindowRect(Top(), wr);
    return {s.X - wr.Left, s.Y - wr.Top};
}

GuiTest::TPixels FormTest::Screen() {
    GuiTest::PumpUntilIdle();
    return GuiTest::ReadScreen(Top());
}

uint32_t FormTest::PixelAt(TControl* Control, int X, int Y) {
    const TPoint p = At(Control, X, Y);
    // Each call pumps the loop and reads the whole form, so a test of many pixels does better to
    // keep one Screen result.
    return Screen().At(p.X, p.Y);
}

void FormTest::Click(TControl* Control, int X, int Y, uint32_t Button) {
    const TPoint p = At(Control, X, Y);
    GuiTest::QtMouseClick(Top(), p.X, p.Y, Button, NextTime());
    GuiTest::PumpUntilIdle();
}

void FormTest::DoubleClick(TControl* Control, int X, int Y) {
    const TPoint p = At(Control, X, Y);
    const uint64_t t = NextTime();
    GuiTest::QtMouseClick(Top(), p.X, p.Y, GuiTest::LeftButton, t);
    // The second click follows 50 after the first. The next NextTime is 1000 after t, hence 950
    // after this click, which keeps later input apart from the pair.
    GuiTest::QtMouseClick(Top(), p.X, p.Y, GuiTest::LeftButton, t + 50);
    GuiTest::PumpUntilIdle();
}

void FormTest::Key(int QtKey, const std::u16string& Text, uint32_t Modifiers) {
    const std::pair<uint32_t, int> mods[] = {{GuiTest::ShiftModifier, GuiTest::QtKeys::Shift},
                                             {GuiTest::ControlModifier, GuiTest::QtKeys::Control},
                                             {GuiTest::AltModifier, GuiTest::QtKeys::Alt}};
    uint32_t held = 0;
    for (auto [flag, key] : mods)
        if ((Modifiers & flag) != 0) {
            // The mask grows with each modifier and already includes the key being pressed: Shift
            // with Control sends Shift, then Shift and Control. The releases run in the same order
            // and drop each flag before sending.
            held |= flag;
            GuiTest::QtKeyPress(Top(), key, held);
        }
    GuiTest::QtKeyPress(Top(), QtKey, Modifiers, Text);
    GuiTest::QtKeyRelease(Top(), QtKey, Modifiers);
    for (auto [flag, key] : mods)
        if ((Modifiers & flag) != 0) {
            held &= ~flag;
            GuiTest::QtKeyRelease(Top(), key, held);
        }
    GuiTest::PumpUntilIdle();
}

void FormTest::Type(const std::u16string& Text) {
    // Qt's letter key codes are those of the capitals, so 'a' (97) is sent as key 65 with the text
    // "a". A capital is sent without Shift being pressed; only its text tells it apart.
    for (char16_t c : Text)
        Key(static_cast<int>(c >= u'a' && c <= u'z' ? c - 32 : c), std::u16string(1, c));
}

uint64_t FormTest::NextTime() {
    FTime += 1000;
    return FTime;
}

} // namespace ControlTest
