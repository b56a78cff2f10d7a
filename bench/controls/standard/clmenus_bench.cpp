// The library's popup menu with many items as a user opens it: the time from Popup until the menu loop
// has shown the popup with its first paint (the loop is then cancelled), for a menu made anew before
// each opening, in each draw style, with plain and with HTML captions. Opening should cost measuring
// each item once and drawing it once, never formatting or building pictures per draw. Then stored items
// loaded into a menu, freed with it and cleared from it, and a long caption measured.
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/codepages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct TMenuForm {
    std::unique_ptr<TForm> Form;
    TImageList* Images = nullptr;
    TMenuForm() {
        GuiTest::StartHeadlessOnce("clmenus_bench");
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 300, 200);
        Images = new TImageList(Form.get());
        Images->SetSize(16, 16);
        TBitmap picture;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(clWhite);
        picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        picture.GetCanvas()->GetBrush()->SetColor(clNavy);
        picture.GetCanvas()->FillRect(TRect{3, 3, 13, 13});
        Images->AddMasked(&picture, clWhite);
        GuiTest::ShowAndPaint(Form.get());
    }
    // A popup menu of Count items: every tenth a separator, every seventh checked, every third with the
    // list image and every fifth with a shortcut.
    TClPopupMenu* NewMenu(int64_t Count, TDrawStyle Style, bool Html) const {
        auto* popup = new TClPopupMenu(Form.get());
        popup->SetDrawStyle(Style);
        popup->SetIsHTML(Html);
        popup->SetImages(Images);
        std::vector<TClMenuItem*> items;
        for (int64_t i = 0; i < Count; ++i) {
            const WideString n = Codepages::AnsiToWide(std::to_string(i));
            WideString caption = i % 10 == 9 ? WideString(u"-")
                                 : Html      ? u"<b>NAVTEX</b> message <font color=#800000>" + n + u"</font>"
                                             : u"NAVTEX message &" + n;
            TClMenuItem* item = Clmenus::ClNewItem(caption, i % 5 == 0 ? Menus::ShortCut('N', {ssCtrl}) : 0,
                                                   i % 7 == 0, true, nullptr, 0, u"");
            if (i % 3 == 0) item->SetImageIndex(0);
            items.push_back(item);
        }
        Clmenus::ClInitMenuItems(popup, items);
        return popup;
    }
};

void OpenUntilFirstPaint(benchmark::State& State) {
    const TMenuForm f;
    const auto style = static_cast<TDrawStyle>(State.range(1));
    const bool html = State.range(2) != 0;
    for (auto _ : State) {
        std::unique_ptr<TClPopupMenu> popup(f.NewMenu(State.range(0), style, html));
        std::chrono::steady_clock::time_point shown{};
        Winmenu::SetPopupShownHook([&](HWND, HMENU) {
            shown = std::chrono::steady_clock::now();
            Winmenu::Cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        popup->Popup(10, 10);
        Winmenu::SetPopupShownHook(nullptr);
        State.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        popup.reset();
        GuiTest::PumpUntilIdle();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(OpenUntilFirstPaint)
    ->ArgsProduct({{300, 3000}, {tdsNormal, tdsOfficeXP, tdsWindowsXP}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A stored tree of Count menu items, as a program keeps one: the top item holds messages, every tenth a
// submenu of five parts. Written into a temporary file that goes with the object.
struct TStoredItems {
    AnsiString File;
    explicit TStoredItems(int64_t Count)
        : File((std::filesystem::temp_directory_path() /
                ("clmenus_bench_" + std::to_string(::getpid()) + "_" + std::to_string(Count) + ".stored"))
                   .string()) {
        TClMenuItem top(nullptr);
        top.SetCaption(u"&Messages");
        // Ten messages with their five parts make fifteen items.
        for (int64_t i = 0; i < Count * 2 / 3; ++i) {
            const WideString n = Codepages::AnsiToWide(std::to_string(i));
            TClMenuItem* item =
                Clmenus::ClNewItem(u"NAVTEX message &" + n, i % 5 == 0 ? Menus::ShortCut('N', {ssCtrl}) : 0,
                                   i % 7 == 0, true, nullptr, 0, u"");
            if (i % 10 == 9)
                for (int k = 0; k < 5; ++k)
                    item->Add(Clmenus::ClNewItem(u"Part " + Codepages::AnsiToWide(std::to_string(k)), 0,
                                                 false, true, nullptr, 0, u""));
            top.Add(item);
        }
        TFileStream out(File, fmCreate);
        out.WriteComponent(&top);
    }
    ~TStoredItems() { std::filesystem::remove(File); }
    TStoredItems(const TStoredItems&) = delete;
    TStoredItems& operator=(const TStoredItems&) = delete;
};

// A menu of the form with one item: a main menu shown on the form's bar (Main) or a popup menu that
// has shown.
std::unique_ptr<TMenu> ShownMenu(const TMenuForm& F, bool Main) {
    std::unique_ptr<TMenu> menu;
    if (Main) {
        auto* m = new TClMainMenu(F.Form.get());
        menu.reset(m);
        Clmenus::ClInitMenuItems(m, {Clmenus::ClNewItem(u"&File", 0, false, true, nullptr, 0, u"")});
        F.Form->SetMenu(m);
    } else {
        auto* p = new TClPopupMenu(F.Form.get());
        menu.reset(p);
        Clmenus::ClInitMenuItems(p, {Clmenus::ClNewItem(u"&Copy", 0, false, true, nullptr, 0, u"")});
        Winmenu::SetPopupShownHook([](HWND, HMENU) { Winmenu::Cancel(); });
        p->Popup(10, 10);
        Winmenu::SetPopupShownHook(nullptr);
    }
    GuiTest::PumpUntilIdle();
    return menu;
}

// What the benchmarks over stored items set up: a sizeable form, a main menu (Menu 0) or a popup menu
// (Menu 1) to come, and a stored file of Count items.
struct TStoredSetUp {
    TMenuForm F;
    bool Main;
    TStoredItems Stored;
    explicit TStoredSetUp(const benchmark::State& State) : Main(State.range(1) == 0), Stored(State.range(0)) {
        F.Form->SetBorderStyle(bsSizeable);
    }
};

// A menu of ShownMenu with the set-up's stored items loaded into it, the loop idle after.
std::unique_ptr<TMenu> LoadedMenu(const TStoredSetUp& Set) {
    std::unique_ptr<TMenu> menu = ShownMenu(Set.F, Set.Main);
    Clmenus::LoadItemsFromFiles(menu.get(), {Set.Stored.File});
    GuiTest::PumpUntilIdle();
    return menu;
}

// Frees a menu a timed step used, off the clock: a main menu leaves its form's bar first.
void FreeUntimed(benchmark::State& State, const TStoredSetUp& Set, std::unique_ptr<TMenu>& Menu) {
    State.PauseTiming();
    if (Set.Main) Set.F.Form->SetMenu(nullptr);
    Menu.reset();
    GuiTest::PumpUntilIdle();
    State.ResumeTiming();
}

// Stored items loaded (LoadItemsFromFiles) as a program loads a stored tree of menu items: one file of
// Count items into a main menu shown on its form's bar (Menu 0) or into a popup menu that has shown
// (Menu 1). Loading should cost in proportion to the items, each system menu filled once.
void LoadStoredItems(benchmark::State& State) {
    const TStoredSetUp set(State);
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TMenu> menu = ShownMenu(set.F, set.Main);
        State.ResumeTiming();
        Clmenus::LoadItemsFromFiles(menu.get(), {set.Stored.File});
        GuiTest::PumpUntilIdle();
        FreeUntimed(State, set, menu);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(LoadStoredItems)
    ->ArgsProduct({{300, 1000, 3000, 8000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A menu that holds Count loaded items (as LoadStoredItems leaves it: a main menu on its form's bar,
// Menu 0, or a popup menu that has shown, Menu 1) freed: freeing should cost in proportion to the
// items, as loading does. Alone, one freeing a run: --benchmark_filter=FreeLoadedItems/16000/0
// --benchmark_min_time=0 frees one menu of 16,000 items.
void FreeLoadedItems(benchmark::State& State) {
    const TStoredSetUp set(State);
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TMenu> menu = LoadedMenu(set);
        State.ResumeTiming();
        menu.reset();
        GuiTest::PumpUntilIdle();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(FreeLoadedItems)->ArgsProduct({{1000, 6000, 16000, 32000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A menu that holds Count loaded items (as FreeLoadedItems has it) emptied by its program
// (GetItems()->Clear()) while it stays on its form: clearing should cost in proportion to the items, as
// freeing the menu does. Alone, one clearing a run: --benchmark_filter=ClearLoadedItems/16000/0
// --benchmark_min_time=0 clears one menu of 16,000 items.
void ClearLoadedItems(benchmark::State& State) {
    const TStoredSetUp set(State);
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TMenu> menu = LoadedMenu(set);
        TClMenuItem* root = set.Main ? static_cast<TClMainMenu*>(menu.get())->GetItems()
                                     : static_cast<TClPopupMenu*>(menu.get())->GetItems();
        State.ResumeTiming();
        root->Clear();
        GuiTest::PumpUntilIdle();
        FreeUntimed(State, set, menu);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(ClearLoadedItems)->ArgsProduct({{1000, 4000, 8000, 16000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A popup menu whose one item has a caption of Count characters (a stored file may hold any), plain
// (0) or HTML (1), as the menu loop measures it before it shows: the cost should follow what fits on the
// screen, not the caption's length.
void MeasureLongCaption(benchmark::State& State) {
    const TMenuForm f;
    const bool html = State.range(1) != 0;
    WideString caption = html ? u"<b>Message</b> " : u"Message ";
    caption += WideString(static_cast<size_t>(State.range(0)), u'W');
    for (auto _ : State) {
        State.PauseTiming();
        auto* popup = new TClPopupMenu(f.Form.get());
        popup->SetIsHTML(html);
        Clmenus::ClInitMenuItems(popup, {Clmenus::ClNewItem(caption, 0, false, true, nullptr, 0, u"")});
        TClMenuItem* item = popup->GetItems()->GetItem(0);
        State.ResumeTiming();
        // The menu's layout step, which the menu runs before it shows, then the loop's question.
        if (auto* host = dynamic_cast<TClMenuHost*>(popup)) host->EnsureLayout();
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_MENU;
        mis.itemID = item->GetCommand();
        Windows::SendMessage(f.Form->GetHandle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        benchmark::DoNotOptimize(mis.itemWidth);
        State.PauseTiming();
        delete popup;
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(MeasureLongCaption)->ArgsProduct({{100000, 8 << 20}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
