// Benchmark of the receive pane: one million characters (a line break after every 69) appended one at a
// time as the receiver appends decoded text, each followed by the painting it causes, once with the pane
// following the end and once with a reader scrolled back to the top. Besides the whole run's rate it
// reports the rates of the first and the last 100,000 characters (they must be the same: the work per
// character does not grow with the text).
#include "memo/stylememo.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "receiver/app/rxform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int64_t Characters = 1000000;
constexpr int64_t Part = 100000;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration D) {
    return std::chrono::duration<double>(D).count();
}

void BM_PaneAppendsAMillionCharacters(benchmark::State& State) {
    const bool scrolledBack = State.range(0) != 0;
    GuiTest::StartHeadlessOnce("stylememo_pane_bench");
    for (auto _ : State) {
        auto* form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 780, 170);
        auto* pane = new TStyleMemo(form);
        pane->SetParent(form);
        pane->SetAlign(alClient);
        TRxForm::SetUpPane(pane);
        GuiTest::ShowAndPaint(form);
        GuiTest::PumpUntilIdle();
        char c[2] = {0, 0};
        const AnsiString lineEnd = "\r\n";
        TClock::time_point start = TClock::now();
        TClock::time_point firstDone{};
        TClock::time_point lastStart{};
        for (int64_t i = 0; i < Characters; ++i) {
            if (i == Characters - Part) lastStart = TClock::now();
            if (i % 70 == 69) {
                TRxForm::AppendToPane(pane, lineEnd, false);
            } else {
                c[0] = static_cast<char>('A' + i % 26);
                TRxForm::AppendToPane(pane, c, false);
            }
            // The painting the character causes (and the timer of a smooth scroll).
            GuiTest::PumpUntilIdle();
            if (i == Part - 1) firstDone = TClock::now();
            if (scrolledBack && i == 2000) pane->setTopLine(0);
        }
        const TClock::time_point end = TClock::now();
        State.counters["total_s"] = Seconds(end - start);
        State.counters["first100k_per_s"] = Part / Seconds(firstDone - start);
        State.counters["last100k_per_s"] = Part / Seconds(end - lastStart);
        State.counters["top_line"] = pane->getTopLine();
        State.counters["lines"] = pane->getTotalLineCount();
        delete form;
        GuiTest::PumpUntilIdle();
    }
    State.SetItemsProcessed(State.iterations() * Characters);
}
BENCHMARK(BM_PaneAppendsAMillionCharacters)
    ->ArgName("scrolled_back")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
