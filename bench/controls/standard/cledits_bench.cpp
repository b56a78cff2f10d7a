// The edit's line store at the sizes of a long log pasted into an edit (10,000 and 100,000 paragraphs
// of 60 characters): the whole text set and read back, display lines looked up, and typing all over
// the text (each character renumbers the lines after it). Paragraphs per second stay level
// between the sizes for the steps that are not linear in the text by design.
//
// And the edit on a shown form: one keystroke into the middle of one long paragraph (16 KB to 1 MB of
// words), wrapped and not, as the window delivers it (key down, character, key up) and painted. What a
// key costs should follow what it changes and what is shown, not the paragraph's length.
#include "controls/standard/cledits.h"
#include "controls/standard/cledits_strings.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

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

// One paragraph of Chars characters: words of a gale warning and blanks.
WideString Paragraph(int64_t Chars) {
    const WideString words = u"gale warning viking north utsire southwesterly force eight imminent ";
    WideString t;
    t.reserve(static_cast<size_t>(Chars) + words.size());
    while (static_cast<int64_t>(t.size()) < Chars)
        t += words;
    t.resize(static_cast<size_t>(Chars));
    return t;
}

// A shown form with a multi-line edit filling it, holding one long paragraph with the caret in its middle.
struct TEditForm {
    TForm* Form;
    TClEdit* Edit;
    TEditForm(int64_t Chars, bool Wrap) {
        GuiTest::StartHeadlessOnce("cledits_bench");
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 480, 300);
        Edit = new TClEdit(Form);
        Edit->SetParent(Form);
        Edit->SetMultiline(true);
        Edit->SetWordWrap(Wrap);
        Edit->SetScrollBars(ssVertical);
        Edit->SetBounds(0, 0, 480, 300);
        GuiTest::ShowAndPaint(Form);
        Edit->SetFocus();
        Edit->SetText(Paragraph(Chars));
        Edit->SetSelStart(static_cast<int32_t>(Chars / 2));
        GuiTest::PumpUntilIdle();
    }
    ~TEditForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
};

void KeystrokeIntoOneParagraph(benchmark::State& State) {
    const TEditForm f(State.range(0), State.range(1) != 0);
    HWND wnd = f.Edit->GetHandle();
    for (auto _ : State) {
        Windows::SendMessage(wnd, WM_KEYDOWN, 'X', 0x002D0001);
        Windows::SendMessage(wnd, WM_CHAR, 'x', 0x002D0001);
        Windows::SendMessage(wnd, WM_KEYUP, 'X', 0xC02D0001);
        Windows::UpdateWindow(wnd);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(KeystrokeIntoOneParagraph)
    ->ArgNames({"chars", "wrap"})
    ->ArgsProduct({{16 << 10, 64 << 10, 256 << 10, 1 << 20}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
