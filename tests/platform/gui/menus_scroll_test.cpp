// Pop-up menus taller than the work area: the window is as high as the work area, with a band holding a
// scroll arrow at its top and bottom; the pointer resting on an arrow, the wheel and the keys that move
// the highlight scroll the items; only the items that show are drawn; a pop-up that fits looks as it
// always did. The expected pictures are drawn in the tests from the look the menus are described to
// have, with the layer's own drawing calls.
#include "gdi_testutil.h"
#include "stdctrls_testutil.h"

#include "platform/gui/gdiguards.h"
#include "platform/gui/winmenu.h"

#include <map>
#include <string>
#include <vector>

namespace menus_scroll_test {

using namespace CtlTest;
using namespace Types;

namespace {

constexpr int Border = 3;     // the raised edge around a pop-up's items
constexpr UINT FirstId = 100; // the command of item 0

// What a showing pop-up shows: its window on the screen, and each item's rectangle in the window.
struct TShown {
    TRect Window;
    std::vector<TRect> Items;
    // The height of the bands that hold the arrows (0 when the menu fits).
    int Band = 0;
    // The part of the window between the bands (or inside the edge) that shows items.
    TRect ItemArea() const {
        return TRect{Border, Border + Band, Window.Width() - Border, Window.Height() - Border - Band};
    }
    // The first item whose top shows, -1 for none.
    int FirstWhole() const {
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].Top >= ItemArea().Top) return static_cast<int>(i);
        return -1;
    }
    // Whether the whole of an item shows between the bands.
    bool Whole(int Index) const {
        const TRect& r = Items[static_cast<size_t>(Index)];
        return r.Top >= ItemArea().Top && r.Bottom <= ItemArea().Bottom;
    }
};

TShown ShownOf(HWND Popup, HMENU Menu, int Band) {
    TShown s;
    s.Band = Band;
    Windows::GetWindowRect(Popup, s.Window);
    for (int i = 0; i < Windows::GetMenuItemCount(Menu); ++i) {
        TRect r;
        EXPECT_TRUE(Windows::GetMenuItemRect(nullptr, Menu, static_cast<UINT>(i), r));
        OffsetRect(r, -s.Window.Left, -s.Window.Top);
        s.Items.push_back(r);
    }
    return s;
}

// The height of the bands of a pop-up that scrolls, from where its first item shows as it opens.
int BandOf(HWND Popup, HMENU Menu) {
    TRect window, first;
    Windows::GetWindowRect(Popup, window);
    Windows::GetMenuItemRect(nullptr, Menu, 0, first);
    return first.Top - window.Top - Border;
}

// How a pop-up of plain text items looks: the menu colour inside a raised edge; each item's text in the
// menu font after the check-mark column (the check mark's width and 6), centred in the item's height,
// the highlighted item in the highlight colours. A pop-up that scrolls shows its items only between its
// bands; in each band a triangle as large as a submenu's arrow (as many rows as a quarter of the check
// mark's size, one pixel wider on each side a row), centred, points the way the band scrolls: in the
// menu's text colour, grey when nothing more lies that way.
struct TArrows {
    bool Shown = false;
    bool Up = false; // whether items lie above
    bool Down = false;
};

GuiTest::TPixels ExpectedPopup(const TShown& S, const std::vector<std::string>& Captions, int Hot,
                               TArrows Arrows) {
    GdiTest::TMemSurface s(S.Window.Width(), S.Window.Height());
    s.Fill(Rgb(clMenu));
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    HFONT font = Windows::CreateFontIndirect(&ncm.lfMenuFont);
    const int check = Windows::GetSystemMetrics(SM_CXMENUCHECK);
    {
        const TSelectObject selected(s.DC, font);
        const int saved = Windows::SaveDC(s.DC);
        const TRect area = S.ItemArea();
        Windows::IntersectClipRect(s.DC, area.Left, area.Top, area.Right, area.Bottom);
        Windows::SetBkMode(s.DC, TRANSPARENT);
        for (size_t i = 0; i < S.Items.size(); ++i) {
            const TRect& r = S.Items[i];
            const bool hot = static_cast<int>(i) == Hot;
            if (hot) Windows::FillRect(s.DC, &r, Windows::GetSysColorBrush(COLOR_HIGHLIGHT));
            Windows::SetTextColor(s.DC, Windows::GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            TRect text{r.Left + check + 6, r.Top, r.Right - check - 5, r.Bottom};
            Windows::DrawText(s.DC, Captions[i].c_str(), static_cast<int>(Captions[i].size()), &text,
                              DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        Windows::RestoreDC(s.DC, saved);
    }
    Windows::DeleteObject(font);
    if (Arrows.Shown) {
        const TRect area = S.ItemArea();
        const int rows = std::max(1, check / 4);
        for (const bool up : {true, false}) {
            const int bandTop = up ? area.Top - S.Band : area.Bottom;
            const int tipX = area.Left + (area.Width() - (2 * rows - 1)) / 2 + rows - 1;
            const int top = bandTop + (S.Band - rows) / 2;
            const COLORREF ink =
                Windows::GetSysColor((up ? Arrows.Up : Arrows.Down) ? COLOR_MENUTEXT : COLOR_GRAYTEXT);
            for (int row = 0; row < rows; ++row) {
                const int half = up ? row : rows - 1 - row; // the tip is the row nearest the hidden items
                for (int x = tipX - half; x <= tipX + half; ++x)
                    Windows::SetPixelV(s.DC, x, top + row, ink);
            }
        }
    }
    TRect frame{0, 0, S.Window.Width(), S.Window.Height()};
    Windows::DrawEdge(s.DC, &frame, EDGE_RAISED, BF_RECT);
    return s.Pixels();
}

::testing::AssertionResult Looks(HWND Popup, const GuiTest::TPixels& Expected) {
    const GuiTest::TPixels shown = GuiTest::ReadWindow(Popup);
    if (shown.Width != Expected.Width || shown.Height != Expected.Height)
        return ::testing::AssertionFailure() << "the window is " << shown.Width << " x " << shown.Height
                                             << ", expected " << Expected.Width << " x " << Expected.Height;
    return ControlTest::PixelsAre(shown, [&](int X, int Y) { return Expected.At(X, Y); });
}

// A form on a screen whose work area lies below a panel and is 300 pixels high; menus of text items
// "Item 0", "Item 1", … with the commands 100, 101, …, tracked with the form as their owner. The form
// hears what the menu loop tells its owner through Owner, when set.
class ScrollingPopupTest : public CtlFormTest {
protected:
    void SetUp() override {
        Gdi::SetScreensOverride({{TRect{0, 0, 800, 600}, TRect{0, 30, 800, 330}}});
        CtlFormTest::SetUp();
    }
    void TearDown() override {
        Winmenu::SetPopupShownHook(nullptr);
        if (Menu != nullptr) Windows::DestroyMenu(Menu);
        CtlFormTest::TearDown();
        Gdi::SetScreensOverride({});
    }
    HMENU NewMenu(int Count) {
        Menu = Windows::CreatePopupMenu();
        for (int i = 0; i < Count; ++i) {
            Captions.push_back("Item " + std::to_string(i));
            Windows::AppendMenu(Menu, MF_STRING, FirstId + static_cast<UINT>(i), Captions.back().c_str());
        }
        return Menu;
    }
    // Shows the form and runs the menu loop of Menu opened at a screen point; Shown runs as each pop-up
    // shows. The chosen command, 0 for none.
    UINT Track(TPoint At, std::function<void(HWND, HMENU)> Shown) {
        Show();
        const TWndMethod formProc = Form->GetWindowProc();
        Form->SetWindowProc([&](TMessage& M) {
            if (!Owner || !Owner(M)) formProc(M);
        });
        Winmenu::SetPopupShownHook(std::move(Shown));
        const BOOL chosen =
            Windows::TrackPopupMenu(Menu, TPM_RETURNCMD, At.X, At.Y, 0, Form->GetHandle(), nullptr);
        Winmenu::SetPopupShownHook(nullptr);
        Form->SetWindowProc(formProc);
        return static_cast<UINT>(chosen);
    }
    static void Press(HWND Wnd, int QtKey, const std::u16string& Text = u"") {
        GuiTest::QtKeyPress(Wnd, QtKey, 0, Text);
        GuiTest::QtKeyRelease(Wnd, QtKey);
    }
    HMENU Menu = nullptr;
    std::vector<std::string> Captions;
    // Sees each message to the form first; true when it answered it.
    std::function<bool(TMessage&)> Owner;
};

TEST_F(ScrollingPopupTest, APopupThatFitsHasNoArrowsAndLooksAsBefore) {
    NewMenu(4);
    bool shown = false;
    Track({100, 100}, [&](HWND Popup, HMENU M) {
        shown = true;
        Winmenu::Highlight(M, 1);
        const TShown s = ShownOf(Popup, M, 0);
        EXPECT_EQ(s.Window.TopLeft(), (TPoint{100, 100}));
        EXPECT_EQ(s.Items[0].Top, Border);
        EXPECT_EQ(s.Window.Height(), 2 * Border + 4 * s.Items[0].Height()) << "as high as its items";
        EXPECT_TRUE(Looks(Popup, ExpectedPopup(s, Captions, 1, {})));
        Winmenu::Cancel();
    });
    EXPECT_TRUE(shown);
}

TEST_F(ScrollingPopupTest, APopupTallerThanTheWorkAreaIsAsHighAsItWithAnArrowAtEachEnd) {
    NewMenu(40);
    bool shown = false;
    Track({100, 200}, [&](HWND Popup, HMENU M) {
        shown = true;
        const TShown s = ShownOf(Popup, M, BandOf(Popup, M));
        EXPECT_EQ(s.Window, (TRect{100, 30, 100 + s.Window.Width(), 330})) << "the work area's height";
        EXPECT_EQ(s.Band, s.Items[0].Height()) << "a band as high as a text item";
        for (size_t i = 1; i < s.Items.size(); ++i)
            EXPECT_EQ(s.Items[i].Top, s.Items[i - 1].Bottom);
        EXPECT_TRUE(Looks(Popup, ExpectedPopup(s, Captions, -1, {true, false, true})));
        // Only what shows is there to point at: not the arrows, nor an item hidden under a band.
        const TPoint origin = s.Window.TopLeft();
        const TRect area = s.ItemArea();
        const auto at = [&](int X, int Y) {
            return Windows::MenuItemFromPoint(nullptr, M, TPoint{origin.X + X, origin.Y + Y});
        };
        EXPECT_EQ(at(20, s.Items[0].Top + 2), 0);
        EXPECT_EQ(at(20, area.Bottom + 2), -1) << "the lower arrow";
        EXPECT_EQ(at(20, Border + 2), -1) << "the upper arrow";
        const int cut = s.FirstWhole() + area.Height() / s.Band;
        EXPECT_FALSE(s.Whole(cut));
        EXPECT_EQ(at(20, area.Bottom - 1), cut) << "an item partly shown is there where it shows";
        Winmenu::Cancel();
    });
    EXPECT_TRUE(shown);
}

// The pointer resting on the lower arrow scrolls the items up an item at a time until the last one
// shows; on the upper arrow back to the first; elsewhere nothing scrolls.
TEST_F(ScrollingPopupTest, ThePointerOnAnArrowScrollsAnItemAtATime) {
    const TTestClock clock;
    NewMenu(40);
    bool shown = false;
    Track({100, 200}, [&](HWND Popup, HMENU M) {
        shown = true;
        const int band = BandOf(Popup, M);
        const TShown start = ShownOf(Popup, M, band);
        const TRect area = start.ItemArea();
        const int x = area.Left + area.Width() / 2;
        GuiTest::QtMouseMove(Popup, x, area.Bottom + start.Band / 2);
        Pump();
        int first = 0;
        for (int step = 0; step < 3; ++step) {
            Testclock::AdvanceTime(200);
            const TShown s = ShownOf(Popup, M, band);
            EXPECT_GT(s.FirstWhole(), first) << "step " << step;
            first = s.FirstWhole();
            EXPECT_EQ(s.Items[static_cast<size_t>(first)].Top, area.Top) << "whole items scrolled";
        }
        Testclock::AdvanceTime(60000);
        TShown end = ShownOf(Popup, M, band);
        EXPECT_EQ(end.Items.back().Bottom, area.Bottom) << "the last item ends above the lower band";
        EXPECT_TRUE(Looks(Popup, ExpectedPopup(end, Captions, -1, {true, true, false})));

        // On an item the items stay; the item is highlighted.
        GuiTest::QtMouseMove(Popup, x, area.Top + area.Height() / 2);
        Pump();
        end = ShownOf(Popup, M, band);
        Testclock::AdvanceTime(1000);
        EXPECT_EQ(ShownOf(Popup, M, band).Items, end.Items);

        GuiTest::QtMouseMove(Popup, x, Border + start.Band / 2);
        Pump();
        Testclock::AdvanceTime(60000);
        const TShown back = ShownOf(Popup, M, band);
        EXPECT_EQ(back.Items, start.Items);
        EXPECT_TRUE(Looks(Popup, ExpectedPopup(back, Captions, -1, {true, false, true})));
        Winmenu::Cancel();
    });
    EXPECT_TRUE(shown);
}

// Each key that moves the highlight scrolls the items as little as it takes for the highlighted item to
// show whole: Down past the last item that shows, End, Home, Up round to the last, a mnemonic shared by
// items further down. A submenu opens next to its item where it shows.
TEST_F(ScrollingPopupTest, KeysThatMoveTheHighlightScrollItIntoView) {
    NewMenu(40);
    for (UINT pos : {30u, 34u}) {
        Captions[pos] = "&Zulu " + std::to_string(pos);
        Windows::ModifyMenu(Menu, pos, MF_BYPOSITION | MF_STRING, FirstId + pos, Captions[pos].c_str());
    }
    HMENU more = Windows::CreatePopupMenu();
    Windows::AppendMenu(more, MF_STRING, 999, "Inside");
    Captions.back() = "More";
    Windows::ModifyMenu(Menu, 39, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");

    struct TSeen {
        int Hot;
        TShown Shown;
    };
    std::vector<TSeen> seen;
    HWND popup = nullptr;
    int band = 0;
    Owner = [&](TMessage& M) {
        if (M.Msg != WM_MENUSELECT || M.LParam == 0 || reinterpret_cast<HMENU>(M.LParam) != Menu)
            return false;
        const UINT item = LOWORD(M.WParam), flags = HIWORD(M.WParam);
        const int hot = (flags & MF_POPUP) != 0 ? static_cast<int>(item) : static_cast<int>(item - FirstId);
        seen.push_back({hot, ShownOf(popup, Menu, band)});
        return false;
    };
    TRect subWindow;
    Track({100, 200}, [&](HWND Popup, HMENU M) {
        if (M == Menu) {
            popup = Popup;
            band = BandOf(Popup, M);
            const int whole = ShownOf(Popup, M, band).ItemArea().Height() / band;
            for (int i = 0; i <= whole; ++i)
                Press(Top(), GuiTest::QtKeys::Down);
            for (int key :
                 {GuiTest::QtKeys::End, GuiTest::QtKeys::Home, GuiTest::QtKeys::Up, GuiTest::QtKeys::Home})
                Press(Top(), key);
            Press(Top(), 'Z', u"z");
            Press(Top(), 'Z', u"z");
            Press(Top(), GuiTest::QtKeys::End);
            Press(Top(), GuiTest::QtKeys::Right);
        } else {
            Windows::GetWindowRect(Popup, subWindow);
            Press(Top(), GuiTest::QtKeys::Escape, u"\x1b");
            Press(Top(), GuiTest::QtKeys::Escape, u"\x1b");
        }
    });
    ASSERT_FALSE(seen.empty());
    const TShown& first = seen.front().Shown;
    const int whole = first.ItemArea().Height() / first.Band;
    std::vector<int> hots, firstShown;
    for (const TSeen& s : seen) {
        hots.push_back(s.Hot);
        firstShown.push_back(s.Shown.FirstWhole());
        EXPECT_TRUE(s.Shown.Whole(s.Hot)) << "item " << s.Hot;
    }
    std::vector<int> downs;
    for (int i = 0; i <= whole; ++i)
        downs.push_back(i);
    std::vector<int> expectedHots = downs;
    expectedHots.insert(expectedHots.end(), {39, 0, 39, 0, 30, 34, 39});
    EXPECT_EQ(hots, expectedHots);
    // No scrolling while the highlighted item shows; then the item past the last one ends at the bottom.
    for (int i = 0; i < whole; ++i)
        EXPECT_EQ(firstShown[static_cast<size_t>(i)], 0) << "Down " << i;
    const TShown& past = seen[static_cast<size_t>(whole)].Shown;
    EXPECT_EQ(past.Items[static_cast<size_t>(whole)].Bottom, past.ItemArea().Bottom);
    const TShown& end = seen[static_cast<size_t>(whole) + 1].Shown;
    EXPECT_EQ(end.Items.back().Bottom, end.ItemArea().Bottom) << "End";
    const TShown& home = seen[static_cast<size_t>(whole) + 2].Shown;
    EXPECT_EQ(home.Items.front().Top, home.ItemArea().Top) << "Home";
    const TShown& wrapped = seen[static_cast<size_t>(whole) + 3].Shown;
    EXPECT_EQ(wrapped.Items.back().Bottom, wrapped.ItemArea().Bottom) << "Up from the first item";
    const TShown& zulu = seen[static_cast<size_t>(whole) + 5].Shown;
    EXPECT_EQ(zulu.Items[30].Bottom, zulu.ItemArea().Bottom) << "scrolled down to the mnemonic's item";

    // The submenu of the last item opens beside the popup, level with where its item shows.
    const TShown& last = seen.back().Shown;
    EXPECT_EQ(subWindow.Left, last.Window.Right - 3);
    EXPECT_EQ(subWindow.Top, last.Window.Top + last.Items.back().Top - Border);
}

// Each wheel notch scrolls by the desktop's lines a notch, taken as items, and back.
TEST_F(ScrollingPopupTest, TheWheelScrollsByTheDesktopsLinesANotch) {
    const int lines = GuiTest::DesktopWheelScrollLines();
    GuiTest::SetDesktopWheelScrollLines(3);
    NewMenu(40);
    std::vector<int> hots;
    Owner = [&](TMessage& M) {
        if (M.Msg == WM_MENUSELECT && M.LParam != 0)
            hots.push_back(static_cast<int>(LOWORD(M.WParam) - FirstId));
        return false;
    };
    Track({100, 200}, [&](HWND Popup, HMENU M) {
        const TShown s = ShownOf(Popup, M, BandOf(Popup, M));
        const int x = s.ItemArea().Left + 20, y = s.ItemArea().Top + 2;
        // The pointer at the top of the items tells which item is there.
        GuiTest::QtWheel(Popup, x, y, -120);
        GuiTest::QtMouseMove(Popup, x, y);
        GuiTest::QtWheel(Popup, x, y, -240);
        GuiTest::QtMouseMove(Popup, x + 1, y);
        GuiTest::QtWheel(Popup, x, y, 60);
        GuiTest::QtWheel(Popup, x, y, 60); // half notches add up
        GuiTest::QtMouseMove(Popup, x + 2, y);
        Press(Top(), GuiTest::QtKeys::Escape, u"\x1b");
    });
    GuiTest::SetDesktopWheelScrollLines(lines);
    EXPECT_EQ(hots, (std::vector<int>{3, 9, 6}));
}

// An owner that draws its items measures each once as the menu opens and draws the items that show:
// at first those that show, after a highlight the item that changed, after scrolling those that show.
TEST_F(ScrollingPopupTest, OnlyTheItemsThatShowAreDrawnAndEachIsMeasuredOnce) {
    const TTestClock clock;
    Menu = Windows::CreatePopupMenu();
    constexpr int count = 200;
    for (int i = 0; i < count; ++i)
        Windows::AppendMenu(Menu, MF_OWNERDRAW, FirstId + static_cast<UINT>(i),
                            reinterpret_cast<const char*>(static_cast<uintptr_t>(i + 1)));
    std::map<int, int> measured;
    std::map<int, TRect> drawn;
    Owner = [&](TMessage& M) {
        if (M.Msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
            ++measured[static_cast<int>(mis->itemID - FirstId)];
            mis->itemWidth = 120;
            mis->itemHeight = 20;
        } else if (M.Msg == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(M.LParam);
            const int item = static_cast<int>(dis->itemID - FirstId);
            EXPECT_EQ(drawn.count(item), 0u) << "item " << item << " drawn twice";
            EXPECT_EQ(static_cast<int>(dis->itemData), item + 1);
            drawn[item] = dis->rcItem;
            Windows::FillRect(dis->hDC, &dis->rcItem, Windows::GetSysColorBrush(COLOR_WINDOW));
        } else {
            return false;
        }
        M.Result = 1;
        return true;
    };
    // The items whose rectangles meet the area between the bands, with those rectangles.
    const auto showing = [](const TShown& S) {
        std::map<int, TRect> m;
        for (size_t i = 0; i < S.Items.size(); ++i) {
            TRect r;
            if (IntersectRect(r, S.Items[i], S.ItemArea())) m[static_cast<int>(i)] = S.Items[i];
        }
        return m;
    };
    std::vector<std::map<int, TRect>> drawings, expected;
    bool opened = false;
    Track({100, 200}, [&](HWND Popup, HMENU M) {
        opened = true;
        const int band = BandOf(Popup, M);
        const TShown s = ShownOf(Popup, M, band);
        EXPECT_LT(s.Window.Height(), count * 20);
        drawings.push_back(drawn);
        expected.push_back(showing(s));
        drawn.clear();
        Winmenu::Highlight(M, 2);
        drawings.push_back(drawn);
        expected.push_back({{2, s.Items[2]}});
        drawn.clear();
        // One step of scrolling by the lower arrow.
        GuiTest::QtMouseMove(Popup, 20, s.ItemArea().Bottom + s.Band / 2);
        Pump();
        for (int ms = 0; ms < 1000 && ShownOf(Popup, M, band).FirstWhole() == 0; ms += 10)
            Testclock::AdvanceTime(10);
        const TShown after = ShownOf(Popup, M, band);
        EXPECT_EQ(after.FirstWhole(), 1);
        drawings.push_back(drawn);
        expected.push_back(showing(after));
        Winmenu::Cancel();
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(measured.size(), static_cast<size_t>(count));
    for (const auto& [item, times] : measured)
        EXPECT_EQ(times, 1) << "item " << item;
    ASSERT_EQ(drawings.size(), 3u);
    for (size_t i = 0; i < drawings.size(); ++i) {
        EXPECT_EQ(drawings[i], expected[i]) << "drawing " << i;
        EXPECT_LT(drawings[i].size(), static_cast<size_t>(count) / 4);
    }
}

// An item the owner adds while the pop-up shows was not laid out with the others: it does not show, the
// keys that reach it scroll nothing, and its submenu opens beside the pop-up all the same.
TEST_F(ScrollingPopupTest, AnItemAddedWhileThePopupShowsScrollsNothing) {
    NewMenu(40);
    HMENU added = Windows::CreatePopupMenu();
    Windows::AppendMenu(added, MF_STRING, 998, "Inside");
    std::vector<int> hots;
    std::vector<TRect> shownItems;
    Owner = [&](TMessage& M) {
        if (M.Msg != WM_MENUSELECT || reinterpret_cast<HMENU>(M.LParam) != Menu) return false;
        const UINT item = LOWORD(M.WParam), flags = HIWORD(M.WParam);
        hots.push_back((flags & MF_POPUP) != 0 ? static_cast<int>(item) : static_cast<int>(item - FirstId));
        if (hots.size() == 1) Windows::AppendMenu(Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(added), "Added");
        TRect first;
        Windows::GetMenuItemRect(nullptr, Menu, 0, first);
        shownItems.push_back(first);
        return false;
    };
    int popups = 0;
    Track({100, 200}, [&](HWND, HMENU M) {
        ++popups;
        if (M == Menu) {
            Press(Top(), GuiTest::QtKeys::Down);
            Press(Top(), GuiTest::QtKeys::End);
            Press(Top(), GuiTest::QtKeys::Right);
        } else {
            EXPECT_EQ(M, added);
            Press(Top(), GuiTest::QtKeys::Escape, u"\x1b");
            Press(Top(), GuiTest::QtKeys::Escape, u"\x1b");
        }
    });
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(hots, (std::vector<int>{0, 40}));
    ASSERT_EQ(shownItems.size(), 2u);
    EXPECT_EQ(shownItems[1], shownItems[0]) << "nothing scrolled";
}

} // namespace
} // namespace menus_scroll_test
