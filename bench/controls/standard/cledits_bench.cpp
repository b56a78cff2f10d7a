// The edit's line store at the sizes of a long log pasted into an edit (10,000 and 100,000 paragraphs
// of 60 characters): the whole text set and read back, display lines looked up, and typing all over
// the text (each character renumbers the lines after it). Paragraphs per second stay level
// between the sizes for the steps that are not linear in the text by design.
#include "controls/standard/cledits_strings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

WideString Text(int64_t Paragraphs) {
    const WideString line = u"12:00:00 ZCZC AB12 NAVTEX MESSAGE TEXT OF SIXTY CHARACTERS..";
    WideString t;
    t.reserve(static_cast<size_t>(Paragraphs) * (line.size() + 2));
    for (int64_t i = 0; i < Paragraphs; ++i) {
        if (i > 0) t += u"\r\n";
        t += line;
    }
    return t;
}

void SetAndGetText(benchmark::State& State) {
    const WideString t = Text(State.range(0));
    for (auto _ : State) {
        TClEditStrings store;
        store.SetTextStr(t);
        benchmark::DoNotOptimize(store.GetTextStr());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(SetAndGetText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LookUpDisplayLines(benchmark::State& State) {
    TClEditStrings store;
    store.SetTextStr(Text(State.range(0)));
    const int32_t lines = store.GetParaCount();
    int32_t line = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(store.IndexToParagraph(line));
        line = (line + 7919) % lines;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(LookUpDisplayLines)->Arg(10000)->Arg(100000);

void TypeAnywhere(benchmark::State& State) {
    TClEditStrings store;
    store.SetTextStr(Text(State.range(0)));
    const int32_t lines = store.GetParaCount();
    int32_t line = lines / 2;
    for (auto _ : State) {
        store.InsertText(TPoint{10, line}, u"x");
        line = (line + 7919) % lines;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(TypeAnywhere)->Arg(10000)->Arg(100000);

} // namespace
