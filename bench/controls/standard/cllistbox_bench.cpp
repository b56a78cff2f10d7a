// The library's list box and combo box with many items, on a shown form as a user meets them: filling
// a list inside an update bracket (in the order given and sorted, the names arriving in random order),
// the keys that jump far (End, Home, PageDown) and setting ItemIndex anywhere, each followed by the
// paint that shows it. A key or an index change should cost what it shows, not the number of items.
#include "controls/standard/clcombos.h"
#include "controls/standard/cllistbox.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// N distinct names of log entries in a fixed random order (seed 6502).
std::vector<WideString> Names(int64_t N) {
    std::vector<WideString> names;
    names.reserve(static_cast<size_t>(N));
    for (int64_t i = 0; i < N; ++i)
        names.push_back(u"NAVTEX message " + Codepages::AnsiToWide(std::to_string(i)));
    std::mt19937 rng(6502);
    std::shuffle(names.begin(), names.end(), rng);
    return names;
}

struct TListForm {
    TForm* Form;
    TClListBox* List;
    TListForm() {
        GuiTest::StartHeadlessOnce("cllistbox_bench");
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 300, 400);
        List = new TClListBox(Form);
        List->SetParent(Form);
        List->SetBounds(0, 0, 300, 400);
        GuiTest::ShowAndPaint(Form);
        List->SetFocus();
        GuiTest::PumpUntilIdle();
    }
    ~TListForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    void Fill(const std::vector<WideString>& Names) const {
        TClWideStrings* items = List->GetItems();
        items->BeginUpdate();
        for (const WideString& s : Names)
            items->Add(s);
        items->EndUpdate();
    }
};

void AddInsideUpdate(benchmark::State& State) {
    const TListForm f;
    const std::vector<WideString> names = Names(State.range(0));
    f.List->SetSorted(State.range(1) != 0);
    for (auto _ : State) {
        f.Fill(names);
        Windows::UpdateWindow(f.List->GetHandle());
        State.PauseTiming();
        f.List->Clear();
        GuiTest::PumpUntilIdle();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(AddInsideUpdate)
    ->ArgNames({"items", "sorted"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void Key(HWND Wnd, WPARAM VirtualKey) {
    Windows::SendMessage(Wnd, WM_KEYDOWN, VirtualKey, 1);
    Windows::SendMessage(Wnd, WM_KEYUP, VirtualKey, static_cast<LPARAM>(0xC0000001u));
    Windows::UpdateWindow(Wnd);
}

// End and Home in turn: each press jumps across the whole list.
void EndAndHome(benchmark::State& State) {
    const TListForm f;
    f.Fill(Names(State.range(0)));
    HWND wnd = f.List->GetHandle();
    bool end = true;
    for (auto _ : State) {
        Key(wnd, end ? VK_END : VK_HOME);
        end = !end;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(EndAndHome)
    ->ArgNames({"items"})
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// PageDown from a place far down the list (Home when the end is reached).
void PageDown(benchmark::State& State) {
    const TListForm f;
    f.Fill(Names(State.range(0)));
    HWND wnd = f.List->GetHandle();
    f.List->SetItemIndex(static_cast<int32_t>(State.range(0) / 2));
    const auto last = static_cast<int32_t>(State.range(0) - 1);
    for (auto _ : State)
        Key(wnd, f.List->GetItemIndex() == last ? VK_HOME : VK_NEXT);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(PageDown)->ArgNames({"items"})->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(
    benchmark::kMillisecond);

// ItemIndex set to rows scattered over the list.
void SetItemIndexAnywhere(benchmark::State& State) {
    const TListForm f;
    f.Fill(Names(State.range(0)));
    const auto n = static_cast<int32_t>(State.range(0));
    int32_t row = n - 10;
    for (auto _ : State) {
        f.List->SetItemIndex(row);
        Windows::UpdateWindow(f.List->GetHandle());
        row = static_cast<int32_t>((static_cast<int64_t>(row) + 104729) % n);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(SetItemIndexAnywhere)
    ->ArgNames({"items"})
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// A combo box's ItemIndex set to rows scattered over its items: the text follows, the closed list
// keeps its selection.
void ComboSetItemIndexAnywhere(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("cllistbox_bench");
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 300, 100);
    auto* combo = new TClComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(0, 0, 200, 22);
    GuiTest::ShowAndPaint(form);
    const auto n = static_cast<int32_t>(State.range(0));
    {
        TClWideStrings* items = combo->GetItems();
        items->BeginUpdate();
        for (const WideString& s : Names(n))
            items->Add(s);
        items->EndUpdate();
    }
    // The closed list's window is made when it is first needed, with a row per item; made here, so that
    // the loop measures the index changes alone.
    combo->GetListBox()->HandleNeeded();
    GuiTest::PumpUntilIdle();
    int32_t row = n - 10;
    for (auto _ : State) {
        combo->SetItemIndex(row);
        Windows::UpdateWindow(combo->GetHandle());
        row = static_cast<int32_t>((static_cast<int64_t>(row) + 104729) % n);
    }
    State.SetItemsProcessed(State.iterations());
    delete form;
    GuiTest::PumpUntilIdle();
}
BENCHMARK(ComboSetItemIndexAnywhere)
    ->ArgNames({"items"})
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace
