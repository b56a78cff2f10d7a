/*
 * Measures how fast numbers, dates and file names turn into text, and how fast text goes to wide
 * characters and back. Each benchmark sets up its input before the timed loop and passes the
 * result to DoNotOptimize, so the compiler can't drop the conversion. The formatting ones also
 * step their value after every call.
 */
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <benchmark/benchmark.h>

// Text conversion on the receiver's hot paths: file names and time stamps are formatted per message and
// per raw-log line, numbers per status-bar update and per tree label.

static void BM_FormatFileName(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // At i = 100 the last three numbers are 4, 40 and 40; the remainders keep them within a
        // clock's range.
        AnsiString s = Sysutils::Format("Messages\\%02d%02d%02d-%02d%02d%02d-%s.TXT",
                                        {26, 12, 9, i % 24, i % 60, (i * 7) % 60, "AB_C"});
        benchmark::DoNotOptimize(s);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFileName);

static void BM_FormatFloats(benchmark::State& state) {
    double v = 0.1;
    for (auto _ : state) {
        AnsiString s = Sysutils::Format("%.6f %e %g %n", {v, v, v, v * 1e6});
        benchmark::DoNotOptimize(s);
        v += 1.37;
    }
    // Four numbers per call, so the rate is per number.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FormatFloats);

static void BM_IntToStr(benchmark::State& state) {
    int64_t v = -123456;
    for (auto _ : state) {
        AnsiString s = Sysutils::IntToStr(v);
        benchmark::DoNotOptimize(s);
        v += 7919;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntToStr);

static void BM_FloatToStr(benchmark::State& state) {
    double v = 1.0 / 3;
    for (auto _ : state) {
        AnsiString s = Sysutils::FloatToStr(v);
        benchmark::DoNotOptimize(s);
        v *= 1.0001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

static void BM_FormatFloatHz(benchmark::State& state) {
    double v = 1700.25;
    for (auto _ : state) {
        AnsiString s = Sysutils::FormatFloat("####", v);
        benchmark::DoNotOptimize(s);
        v += 0.3365;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatHz);

static void BM_FormatDateTime(benchmark::State& state) {
    // The fraction is part of a day: 0.25 is 06:00, and the step of 1/86400 below is one second.
    TDateTime t = Sysutils::EncodeDate(2026, 12, 9) + 0.25;
    for (auto _ : state) {
        AnsiString s = Sysutils::FormatDateTime("<hh:nn:ss> ", t);
        benchmark::DoNotOptimize(s);
        t += 1.0 / 86400;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime);

static void BM_AnsiToWide(benchmark::State& state) {
    AnsiString text;
    // Bytes run from 32 to 255 and start again at i = 224, so characters above ASCII are converted
    // too.
    for (int i = 0; i < 4096; ++i)
        text += static_cast<char>(32 + i % 224);
    for (auto _ : state) {
        WideString w = Codepages::AnsiToWide(text);
        AnsiString back = Codepages::WideToAnsi(w);
        benchmark::DoNotOptimize(back);
    }
    // One iteration converts the text both ways, but its bytes count once.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnsiToWide);
