// Memo model benchmarks: the receive pane's load (appending one character at a time at the end with word
// wrap on) and loading a large text. Text is measured with a fixed-pitch canvas (7 pixels a character),
// so the figures are those of the model and need no window system.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <benchmark/benchmark.h>

namespace {

// Received text: words of 2 to 9 letters, a line end (CR LF) after about 69 characters, as the decoders
// deliver it; with LineEvery 0 the text is one paragraph.
std::string ReceivedText(size_t Size, size_t LineEvery = 69) {
    std::string s;
    s.reserve(Size + 16);
    uint32_t r = 12345;
    size_t col = 0;
    while (s.size() < Size) {
        r = r * 1103515245u + 12345u;
        size_t word = 2 + (r >> 16) % 8;
        for (size_t k = 0; k < word; ++k)
            s += static_cast<char>('A' + (r >> (k + 3)) % 26);
        col += word;
        if (LineEvery > 0 && col >= LineEvery) {
            s += "\r\n";
            col = 0;
        } else {
            s += ' ';
            ++col;
        }
    }
    s.resize(Size);
    return s;
}

struct TPane {
    TStyleMemoModel Memo;
    TFixedCanvas Canvas{7};
    TStyleNavigator Start;
    TStyleNavigator Stop;
    TPane() {
        Memo.SetCanvas(&Canvas);
        Memo.SetCharWidth(7);
        Memo.SetEditWidth(2 + 2 + 7 * 80); // an 80-character receive pane
        Memo.SetLeftMargin(2);
        Memo.SetRightMargin(2);
        Start.SetMemo(&Memo);
        Stop.SetMemo(&Memo);
    }
    void Load(const std::string& Text) {
        TStringStream s(Text);
        TpmsLineBreak lb;
        Memo.GetParagraphs()->LoadFromStream(&s, 0, false, lb);
        Memo.FormatNow(0, Memo.GetParCount() - 1, false, true);
        Memo.FormatModified(0, INT32_MAX);
    }
    // One character (or a line end) appended at the end of the text, then the end-of-batch formatting.
    void Append(const char* Text, size_t Len) {
        int32_t end = Memo.getCharCount();
        Start.SetPos(end);
        Stop.SetPos(end);
        int32_t cd;
        int32_t ld;
        bool rt;
        Memo.GetParagraphs()->InsertBuf(Text, Len, &Start, &Stop, false, true, cd, ld, rt);
        TParagraphsList* s = Memo.GetParagraphs();
        Memo.FormatModified(std::max(0, s->GetCount() - 40), s->VisibleLines + 40);
    }
    void AppendText(const std::string& Text) {
        for (size_t i = 0; i < Text.size(); ++i) {
            if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
                Append("\r\n", 2);
                ++i;
            } else {
                Append(&Text[i], 1);
            }
        }
    }
};

// Appending 1,000,000 characters one at a time to an empty pane.
void BM_AppendMillion(benchmark::State& State) {
    const std::string text = ReceivedText(1000000, static_cast<size_t>(State.range(0)));
    for (auto _ : State) {
        TPane pane;
        pane.AppendText(text);
        benchmark::DoNotOptimize(pane.Memo.getCharCount());
    }
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AppendMillion)
    ->Arg(69)
    ->Arg(0)
    ->ArgNames({"line"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Appending 100,000 characters after a text of the given length: the cost per character must not depend
// on how long the text already is.
void BM_AppendAfter(benchmark::State& State) {
    const size_t lineEvery = static_cast<size_t>(State.range(1));
    const std::string prefix = ReceivedText(static_cast<size_t>(State.range(0)), lineEvery);
    const std::string text = ReceivedText(100000, lineEvery);
    for (auto _ : State) {
        State.PauseTiming();
        auto pane = std::make_unique<TPane>();
        pane->Load(prefix);
        State.ResumeTiming();
        pane->AppendText(text);
        benchmark::DoNotOptimize(pane->Memo.getCharCount());
        State.PauseTiming();
        pane.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AppendAfter)
    ->Args({0, 69})
    ->Args({10000000, 69})
    ->Args({0, 0})
    ->Args({1000000, 0})
    ->ArgNames({"prefix", "line"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Loading a 10 MB text, and loading it with every paragraph word-wrapped.
void BM_Load10MB(benchmark::State& State) {
    const std::string text = ReceivedText(10 * 1024 * 1024);
    const bool format = State.range(0) != 0;
    for (auto _ : State) {
        TPane pane;
        TStringStream s(text);
        TpmsLineBreak lb;
        pane.Memo.GetParagraphs()->LoadFromStream(&s, 0, false, lb);
        if (format) pane.Memo.FormatNow(0, pane.Memo.GetParCount() - 1, false, true);
        benchmark::DoNotOptimize(pane.Memo.getTotalLineCount());
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Load10MB)->Arg(0)->Arg(1)->ArgNames({"wrap"})->Unit(benchmark::kMillisecond);

} // namespace
