// The checked paint phase: while a window paints, a call that changes what a later paint would show is
// reported through the reporting point, and the test programs turn the report into a failure of the
// test that made it. Outside a paint the same calls are no report, and so is what a paint may do
// (drawing, validating, reading, setting a value to what it is).
#include "win_testutil.h"

#include "platform/gui/paintmarks.h"
#include "platform/gui/winmenu.h"
#include "tests/support/paintfailures.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace paintcheck_test {

using namespace WinTest;

namespace {

// A control that makes a change while it handles one kind of paint message (WM_PAINT: in Paint, once
// its paint has begun), once.
class TChangingControl : public TCustomControl {
public:
    explicit TChangingControl(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(10, 10, 100, 60); }
    AnsiString ClassName() const override { return "TChangingControl"; }
    using TCustomControl::Resize;

    UINT During = WM_PAINT;
    std::function<void(TChangingControl*)> Change;
    // The change is made when the message arrives, before the window's paint begins.
    bool BeforePaintBegins = false;

    void WndProc(TMessage& Message) override {
        if (Message.Msg == During && (During != WM_PAINT || BeforePaintBegins)) MakeChange();
        TCustomControl::WndProc(Message);
    }

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clLime);
        GetCanvas()->FillRect(GetClientRect());
        if (During == WM_PAINT && !BeforePaintBegins) MakeChange();
    }

private:
    void MakeChange() {
        if (!Change) return;
        auto change = std::move(Change);
        Change = nullptr;
        change(this);
    }
};

// A graphic control (no window of its own) that makes a change while its parent paints it.
class TChangingShape : public TGraphicControl {
public:
    explicit TChangingShape(TComponent* AOwner) : TGraphicControl(AOwner) { FControlStyle.Include(csOpaque); }
    AnsiString ClassName() const override { return "TChangingShape"; }
    std::function<void(TChangingShape*)> Change;

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clAqua);
        GetCanvas()->FillRect(GetClientRect());
        if (auto change = std::move(Change)) {
            Change = nullptr;
            change(this);
        }
    }
};

// The paint-phase reports of the test, taken in place of the failures they would be.
class TReports {
public:
    TReports() {
        Controls::HandleExceptionHook = [this](TObject* Sender) {
            try {
                throw;
            } catch (const EPaintPhaseError& e) {
                Messages.push_back(e.Message());
                Senders.push_back(Sender);
            } catch (...) {
                Controls::ReportToApplication(Sender);
            }
        };
    }
    ~TReports() { Controls::HandleExceptionHook = PaintFailures::FailOnPaintReports; }
    TReports(const TReports&) = delete;
    TReports& operator=(const TReports&) = delete;
    std::vector<std::string> Messages;
    std::vector<TObject*> Senders;
};

bool Names(const std::string& Message, const std::string& Part) {
    return Message.find(Part) != std::string::npos;
}

class PaintCheckTest : public FormTest {
protected:
    void SetUp() override {
        if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
        FormTest::SetUp();
        Control = new TChangingControl(Form);
        Control->SetParent(Form);
        Show();
    }
    // Paints the control once more and pumps until nothing is left.
    void Repaint() {
        Control->Invalidate();
        Pump();
    }
    TChangingControl* Control = nullptr;
};

} // namespace

// The purpose of the check: a control that invalidates itself in its paint makes the test fail, through
// the reporting point, naming the call and the control.
TEST_F(PaintCheckTest, AControlThatInvalidatesInItsPaintFailsTheTest) {
    ASSERT_EQ(Controls::HandleExceptionHook.target_type(),
              std::function<void(TObject*)>(PaintFailures::FailOnPaintReports).target_type());
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        Control->Change = [](TChangingControl* C) { C->Invalidate(); };
        Repaint();
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_TRUE(Names(message, "InvalidateRect")) << message;
    EXPECT_TRUE(Names(message, "TChangingControl paints (WM_PAINT)")) << message;
    // Nothing is lost meanwhile: the invalidation took effect and was painted.
    EXPECT_EQ(Pump(), 0);
}

// Every kind of change a later paint would see is reported once when a paint makes it, naming the
// call first, with the painted control as the sender; the same change outside a paint is no report.
TEST_F(PaintCheckTest, EveryChangeOfAPaintIsReportedAndNoneOutsideOne) {
    HWND h = Control->GetHandle();
    SCROLLINFO bar;
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    bar.nMin = 0;
    bar.nMax = 100;
    bar.nPage = 10;
    bar.nPos = 0;
    Windows::SetScrollInfo(h, SB_VERT, bar, true);
    Pump();
    HMENU menu = Windows::CreatePopupMenu();
    Windows::AppendMenu(menu, MF_STRING, 1, "item");
    struct TCase {
        const char* Call;
        std::function<void(TChangingControl*)> Change;
    };
    int step = 0;
    const TCase cases[] = {
        {"InvalidateRect",
         [](TChangingControl* C) { Windows::InvalidateRect(C->GetHandle(), nullptr, false); }},
        {"InvalidateRgn",
         [](TChangingControl* C) { Windows::InvalidateRgn(C->GetHandle(), nullptr, false); }},
        {"RedrawWindow",
         [](TChangingControl* C) {
             Windows::RedrawWindow(C->GetHandle(), nullptr, nullptr, RDW_INVALIDATE);
         }},
        {"ScrollWindowEx",
         [](TChangingControl* C) { Windows::ScrollWindow(C->GetHandle(), 0, 2, nullptr, nullptr); }},
        {"SetScrollInfo",
         [&](TChangingControl* C) { Windows::SetScrollPos(C->GetHandle(), SB_VERT, ++step * 5, true); }},
        {"EnableScrollBar",
         [](TChangingControl* C) { Windows::EnableScrollBar(C->GetHandle(), SB_VERT, ESB_DISABLE_UP); }},
        {"SetWindowPos",
         [&](TChangingControl* C) {
             Windows::SetWindowPos(C->GetHandle(), nullptr, 10 + ++step % 2, 10, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"SetBounds", [&](TChangingControl* C) { C->SetBounds(10, 10, 100 + ++step % 2, 60); }},
        {"SetVisible", [](TChangingControl* C) { C->SetVisible(!C->GetVisible()); }},
        {"CreateCaret", [](TChangingControl* C) { Windows::CreateCaret(C->GetHandle(), nullptr, 1, 10); }},
        {"SetCaretPos", [&](TChangingControl*) { Windows::SetCaretPos(++step, 2); }},
        {"DestroyCaret", [](TChangingControl*) { Windows::DestroyCaret(); }},
        {"OnClick", [](TChangingControl* C) { C->Click(); }},
        {"OnResize", [](TChangingControl* C) { C->Resize(); }},
        {"SetSomething", [](TChangingControl* C) { Paintcheck::Changing(C, "SetSomething"); }},
        {"SetWindowText",
         [&](TChangingControl* C) {
             Windows::SetWindowText(C->GetHandle(), ("text " + std::to_string(++step)).c_str());
         }},
        {"SetWindowLong",
         [](TChangingControl* C) {
             Windows::SetWindowLong(C->GetHandle(), GWL_STYLE,
                                    Windows::GetWindowLong(C->GetHandle(), GWL_STYLE) ^ WS_TABSTOP);
         }},
        {"SetTimer", [](TChangingControl* C) { Windows::SetTimer(C->GetHandle(), 77, 1000, nullptr); }},
        {"KillTimer", [](TChangingControl* C) { Windows::KillTimer(C->GetHandle(), 77); }},
        {"HideCaret", [](TChangingControl* C) { Windows::HideCaret(C->GetHandle()); }},
        {"ShowCaret", [](TChangingControl* C) { Windows::ShowCaret(C->GetHandle()); }},
        {"ModifyMenu",
         [&](TChangingControl*) {
             Windows::ModifyMenu(menu, 0, MF_BYPOSITION | MF_STRING, 1,
                                 ("item " + std::to_string(++step)).c_str());
         }},
        {"CheckMenuItem",
         [&](TChangingControl*) {
             const bool checked = (Windows::GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED) != 0;
             Windows::CheckMenuItem(menu, 0, MF_BYPOSITION | (checked ? MF_UNCHECKED : MF_CHECKED));
         }},
        {"EnableMenuItem",
         [&](TChangingControl*) {
             const bool grayed = (Windows::GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) != 0;
             Windows::EnableMenuItem(menu, 0, MF_BYPOSITION | (grayed ? MF_ENABLED : MF_GRAYED));
         }},
        {"SetMenuItemInfo",
         [&](TChangingControl*) {
             MENUITEMINFOA info{};
             info.fMask = MIIM_DATA;
             info.dwItemData = static_cast<uintptr_t>(++step);
             Windows::SetMenuItemInfo(menu, 0, true, &info);
         }},
        {"AppendMenu", [&](TChangingControl*) { Windows::AppendMenu(menu, MF_STRING, 2, "more"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        const std::string call = c.Call;
        // The caret to hide is shown, the caret to show hidden; the timer to kill is running.
        auto prepare = [&] {
            if (call == "SetCaretPos" || call == "DestroyCaret" || call == "HideCaret" || call == "ShowCaret")
                Windows::CreateCaret(h, nullptr, 1, 10);
            if (call == "HideCaret") Windows::ShowCaret(h);
            if (call == "KillTimer") Windows::SetTimer(h, 77, 1000, nullptr);
        };
        prepare();
        {
            TReports reports;
            Control->Change = c.Change;
            Repaint();
            ASSERT_FALSE(reports.Messages.empty());
            EXPECT_EQ(reports.Messages[0].rfind(c.Call, 0), 0u) << reports.Messages[0];
            EXPECT_EQ(reports.Senders[0], Control);
            EXPECT_TRUE(Names(reports.Messages[0], "while TChangingControl paints (WM_PAINT)"));
        }
        if (std::string(c.Call) == "SetVisible" && !Control->GetVisible()) Control->SetVisible(true);
        {
            TReports reports;
            prepare();
            c.Change(Control);
            Pump();
            EXPECT_EQ(reports.Messages, std::vector<std::string>{}) << "outside a paint";
        }
        if (!Control->GetVisible()) Control->SetVisible(true);
        Windows::DestroyCaret();
        Windows::KillTimer(h, 77);
        Pump();
    }
    Windows::DestroyMenu(menu);
}

// Drawing, validating, reading and setting what is already set change nothing a later paint shows.
TEST_F(PaintCheckTest, WhatAPaintMayDoIsNoReport) {
    HWND h = Control->GetHandle();
    SCROLLINFO bar;
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    bar.nMin = 0;
    bar.nMax = 100;
    bar.nPage = 10;
    bar.nPos = 20;
    Windows::SetScrollInfo(h, SB_VERT, bar, true);
    Windows::CreateCaret(h, nullptr, 1, 10);
    Windows::SetCaretPos(3, 4);
    Windows::SetWindowText(h, "same");
    HMENU menu = Windows::CreatePopupMenu();
    Windows::AppendMenu(menu, MF_STRING | MF_CHECKED, 1, "item");
    Pump();
    TReports reports;
    Control->Change = [&](TChangingControl* C) {
        Windows::SetWindowText(h, "same");
        Windows::SetWindowLong(h, GWL_STYLE, Windows::GetWindowLong(h, GWL_STYLE));
        Windows::CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED);
        Windows::EnableMenuItem(menu, 0, MF_BYPOSITION | MF_ENABLED);
        Windows::ModifyMenu(menu, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 1, "item");
        Windows::KillTimer(h, 78);
        Windows::ValidateRect(h, nullptr);
        Windows::RedrawWindow(h, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME);
        SCROLLINFO same = bar;
        Windows::SetScrollInfo(h, SB_VERT, same, true);
        SCROLLINFO read;
        read.fMask = SIF_ALL;
        Windows::GetScrollInfo(h, SB_VERT, read);
        Windows::SetCaretPos(3, 4);
        Windows::HideCaret(h);
        Windows::ShowCaret(h);
        C->SetBounds(C->GetLeft(), C->GetTop(), C->GetWidth(), C->GetHeight());
        C->SetVisible(true);
        C->GetCanvas()->FillRect(TRect{0, 0, 5, 5});
    };
    Repaint();
    EXPECT_EQ(Control->Change, nullptr) << "the paint ran";
    EXPECT_EQ(reports.Messages, std::vector<std::string>{});
    Windows::DestroyCaret();
    Windows::DestroyMenu(menu);
}

// A window may lay out what it is about to show when its paint message arrives, before its paint
// begins (BeginPaint): that is no paint yet.
TEST_F(PaintCheckTest, ChangesBeforeThePaintBeginsAreNoReport) {
    TReports reports;
    Control->BeforePaintBegins = true;
    Control->Change = [](TChangingControl* C) {
        Windows::SetScrollRange(C->GetHandle(), SB_HORZ, 0, 50, false);
        Paintcheck::Changing(C, "layout");
    };
    Repaint();
    EXPECT_EQ(Control->Change, nullptr);
    EXPECT_EQ(reports.Messages, std::vector<std::string>{});
}

// Every kind of paint is checked: the non-client paint, the erasing, the paint of a graphic control by
// its parent, and a paint into a DC the control is handed (PaintTo). A report names the innermost
// paint.
TEST_F(PaintCheckTest, EveryKindOfPaintIsChecked) {
    HWND h = Control->GetHandle();
    {
        TReports reports;
        Control->During = WM_NCPAINT;
        Control->Change = [](TChangingControl* C) {
            Windows::InvalidateRect(C->GetHandle(), nullptr, false);
        };
        Windows::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        Pump();
        ASSERT_EQ(reports.Messages.size(), 1u) << (reports.Messages.empty() ? "" : reports.Messages[0]);
        EXPECT_TRUE(Names(reports.Messages[0],
                          "InvalidateRect of TChangingControl while TChangingControl paints (WM_NCPAINT)"))
            << reports.Messages[0];
    }
    {
        TReports reports;
        Control->During = WM_ERASEBKGND;
        Control->Change = [](TChangingControl* C) { Paintcheck::Changing(C, "SetLook"); };
        Windows::InvalidateRect(h, nullptr, true);
        Pump();
        ASSERT_EQ(reports.Messages.size(), 1u);
        EXPECT_TRUE(Names(reports.Messages[0],
                          "SetLook of TChangingControl while TChangingControl paints (WM_ERASEBKGND)"))
            << reports.Messages[0];
    }
    {
        TReports reports;
        auto* shape = new TChangingShape(Form);
        shape->SetBounds(150, 10, 40, 40);
        shape->SetParent(Form);
        Pump();
        shape->Change = [](TChangingShape* S) { S->Invalidate(); };
        shape->Invalidate();
        Pump();
        ASSERT_EQ(reports.Messages.size(), 1u);
        EXPECT_TRUE(Names(reports.Messages[0], "InvalidateRect of "));
        EXPECT_TRUE(Names(reports.Messages[0], " while TChangingShape paints (WM_PAINT)"))
            << reports.Messages[0];
        EXPECT_EQ(reports.Senders[0], shape);
    }
    {
        TReports reports;
        Control->During = WM_PAINT;
        Control->Change = [](TChangingControl* C) { Paintcheck::Changing(C, "OnChange"); };
        TBitmap b;
        b.SetSize(100, 60);
        Control->PaintTo(b.GetCanvas()->GetHandle(), 0, 0);
        ASSERT_EQ(reports.Messages.size(), 1u);
        EXPECT_TRUE(Names(reports.Messages[0],
                          "OnChange of TChangingControl while TChangingControl paints (WM_PAINT)"))
            << reports.Messages[0];
    }
    EXPECT_FALSE(Paintcheck::Painting());
}

} // namespace paintcheck_test
