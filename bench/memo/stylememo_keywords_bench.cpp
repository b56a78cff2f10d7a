// Benchmarks of keyword and start/stop highlighting over a 10 MB text with 50 keywords and two start/stop
// pairs (comments and strings): the full pass over the whole text (the rules alone, and with formatting
// in a window), re-styling after one typed character, and typing a comment start, whose change flows on
// through the text after it.
#include "memo/stylememo.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr size_t TextBytes = 10 * 1024 * 1024;

const char* const Keywords[50] = {
    "if",        "else",   "while",   "for",       "do",       "switch", "case",   "default",  "break",
    "continue",  "return", "goto",    "int",       "char",     "short",  "long",   "float",    "double",
    "void",      "bool",   "true",    "false",     "struct",   "class",  "union",  "enum",     "typedef",
    "const",     "static", "extern",  "volatile",  "register", "auto",   "sizeof", "new",      "delete",
    "this",      "public", "private", "protected", "virtual",  "friend", "inline", "template", "typename",
    "namespace", "using",  "try",     "catch",     "throw"};

// Lines of words, most of them identifiers, a keyword now and then, a string now and then; a comment of
// three lines every 60 lines.
const std::string& Text() {
    static const std::string text = [] {
        std::mt19937 rng(1);
        const char* const names[] = {"value",    "count",   "index",   "buffer", "result",
                                     "memo",     "line",    "offset",  "width",  "height",
                                     "receiver", "decoder", "message", "tone",   "block"};
        std::string t;
        t.reserve(TextBytes + 200);
        int line = 0;
        while (t.size() < TextBytes) {
            if (line % 60 == 30) {
                t += "/* a comment over three lines: if while for\r\n   its words are not keywords\r\n   "
                     "*/\r\n";
                line += 3;
                continue;
            }
            std::string l;
            while (l.size() < 60) {
                const unsigned r = rng() % 10;
                if (r < 3)
                    l += Keywords[rng() % 50];
                else if (r == 3)
                    l += "\"a string with if in it\"";
                else
                    l += names[rng() % 15];
                l += rng() % 4 == 0 ? " = " : " ";
            }
            t += l + ";\r\n";
            ++line;
        }
        return t;
    }();
    return text;
}

void AddRules(TStyleMemo* Memo) {
    for (int i = 0; i < 50; ++i)
        Memo->GetKeywords()->AddKeyWord(
            Keywords[i], TWordOptions{woWholeWordsOnly, i % 5 == 0 ? woMatchCase : woWholeWordsOnly},
            TFontStyles{fsBold}, 1 + i % 3, 0, clNone, clNavy);
    Memo->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{fsItalic}, 4, 0, clNone,
                                              clGreen, false);
    Memo->GetStartStopKeys()->AddStartStopKey("\"", "\"", TWordOptions{}, TFontStyles{}, 5, 0, clNone,
                                              clMaroon, true);
}

// A form with one memo with the rules, holding the text; shown when Window.
struct TMemoForm {
    TForm* Form;
    TStyleMemo* Memo;
    explicit TMemoForm(bool Window) {
        GuiTest::StartHeadlessOnce("memo_keywords_bench");
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 800, 600);
        Memo = new TStyleMemo(Form);
        Memo->SetParent(Form);
        Memo->SetAlign(alClient);
        Memo->SetScrollTime(0);
        Memo->setUpdateMode(umOnNeed);
        AddRules(Memo);
        if (Window) {
            GuiTest::ShowAndPaint(Form);
            GuiTest::PumpUntilIdle();
        }
        TStringStream s(Text());
        Memo->LoadFromStream(&s);
    }
    ~TMemoForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    // Paragraphs whose rules are not applied.
    int32_t Unparsed() {
        int32_t n = 0;
        for (int32_t i = 0; i < Memo->GetParCount(); ++i)
            if (!Pmsupport::HasState(Memo->GetParagraphs()->getParPointers(i), pmpKeywDone)) ++n;
        return n;
    }
};

// The rules over the whole text (no window, no formatting).
// (The memo of each iteration is made and freed while the clock stands.)
void BM_HighlightWholeText(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto f = std::make_unique<TMemoForm>(false);
        State.ResumeTiming();
        f->Memo->DoDynParse(0, f->Memo->GetParCount() - 1, false);
        State.PauseTiming();
        State.counters["paragraphs"] = f->Memo->GetParCount();
        f.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text().size()));
}
BENCHMARK(BM_HighlightWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rules and word wrap over the whole text in a window.
void BM_HighlightAndFormatWholeText(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto f = std::make_unique<TMemoForm>(true);
        State.ResumeTiming();
        f->Memo->FormatNow(0, f->Memo->GetParCount() - 1, false, false);
        State.PauseTiming();
        f.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text().size()));
}
BENCHMARK(BM_HighlightAndFormatWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the paragraphs the keyword pass visits.
class TCountingHighlighter : public TStyleHighlighter {
public:
    using TStyleHighlighter::TStyleHighlighter;
    void ApplyKeywordsList(TStyleNavigator*, TStyleNavigator*, int32_t) override { ++Visited; }
    int64_t Visited = 0;
};

// One character typed in the middle of the highlighted, formatted text shown in a window (and taken back
// with Backspace, so that every iteration types into the same text), with the rules and without them.
// Counts the paragraphs parsed per edit and those the edits leave to do (none).
void BM_RestyleAfterTypedCharacter(benchmark::State& State) {
    TMemoForm f(true);
    auto* counter = new TCountingHighlighter(f.Form);
    if (State.range(0) == 0) {
        f.Memo->GetKeywords()->Clear();
        f.Memo->GetStartStopKeys()->Clear();
        f.Memo->ReApplyKeywords();
    } else {
        f.Memo->SetHighlighter(counter);
    }
    f.Memo->FormatNow(0, f.Memo->GetParCount() - 1, false, false);
    const int32_t par = f.Memo->GetParCount() / 2;
    const int32_t at = f.Memo->getParsOffset(par) + 8;
    f.Memo->setSelStart(at);
    f.Memo->ScrollInView();
    GuiTest::PumpUntilIdle();
    counter->Visited = 0;
    for (auto _ : State) {
        // Each edit as a key does it, the changed line painted at once.
        f.Memo->setSelStart(at);
        f.Memo->setSelText("x");
        f.Memo->Update();
        f.Memo->setSelLength(-1);
        f.Memo->setSelText("");
        f.Memo->Update();
    }
    const int64_t edits = static_cast<int64_t>(State.iterations()) * 2;
    State.counters["parsed_per_edit"] = static_cast<double>(counter->Visited) / static_cast<double>(edits);
    State.counters["left_unparsed"] = f.Unparsed();
    State.SetItemsProcessed(edits);
}
BENCHMARK(BM_RestyleAfterTypedCharacter)->ArgName("rules")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A comment start typed in the middle: the edit restyles what the window shows at once and leaves the rest
// of the text to later formatting; then the flow through the rest of the text (to the next comment stop).
void BM_TypeCommentStart(benchmark::State& State) {
    int32_t leftAfterEdit = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto f = std::make_unique<TMemoForm>(true);
        f->Memo->FormatNow(0, f->Memo->GetParCount() - 1, false, false);
        const int32_t at = f->Memo->getParsOffset(f->Memo->GetParCount() / 2);
        f->Memo->setSelStart(at);
        f->Memo->ScrollInView();
        GuiTest::PumpUntilIdle();
        State.ResumeTiming();
        f->Memo->setSelText("/*");
        State.PauseTiming();
        leftAfterEdit = f->Unparsed();
        f.reset();
        State.ResumeTiming();
    }
    State.counters["left_after_edit"] = leftAfterEdit;
}
BENCHMARK(BM_TypeCommentStart)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
