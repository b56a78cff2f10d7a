// The HTML renderer on the texts it meets: a tree item, a two-line caption and a wrapped hint; parsing
// with layout, and painting a prepared text. Reports texts (items) and characters (bytes) per second.
#include "controls/foundation/htmlrender.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

namespace {

const WideString ItemText = u"<html><b>09:41:12</b> <font color=#0000FF>ZCZC</font> GA42 <i>gale warning</i>";
// Adds to the item's markup a line break, entities, a link and a subscript.
const WideString CaptionText = u"<b>NAVTEX</b> 518 kHz &nbsp; <font color=#008000>squelch open</font><br>"
                               u"<a href=msg>1 new message</a> &ndash; <u>IB 56</u> <sub>rx</sub>";
// The list items and the paragraph have no closing tags, so the parser has to cope with open
// elements as well as wrap the text.
const WideString HintText =
    u"<p align=left><b>NAVAREA I 123/24</b><br>North Sea, Viking and North Utsire: southwest gale force 8, "
    u"increasing severe gale 9 later. Sea state very rough, occasionally high. "
    u"<font color=red>Warning</font> in force until 1800 UTC.<ul><li>Fisher<li>German Bight</ul>";

// One renderer serves all passes, so its construction is not timed, while parsing and layout are
// repeated on the same text in each pass.
void Prepare(benchmark::State& State, const WideString& Text, int32_t MaxWidth, bool Wrap) {
    GuiTest::StartHeadlessOnce("htmlrender_bench");
    TClHTMLRender render;
    for (auto _ : State) {
        render.PrepareText(Text, MaxWidth, Wrap);
        benchmark::DoNotOptimize(render.GetCurrentData()->TextWidth);
    }
    State.SetItemsProcessed(int64_t(State.iterations()));
    // The size counts UTF-16 units of the source, markup included: "&nbsp;" counts as 6 although
    // it shows as one space.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}

void BM_PrepareTreeItem(benchmark::State& State) {
    Prepare(State, ItemText, 0, false);
}
BENCHMARK(BM_PrepareTreeItem);

void BM_PrepareCaption(benchmark::State& State) {
    Prepare(State, CaptionText, 0, false);
}
BENCHMARK(BM_PrepareCaption);

void BM_PrepareWrappedHint(benchmark::State& State) {
    // The only case with wrapping on, at a width of 300; the other two pass 0 and no wrapping.
    Prepare(State, HintText, 300, true);
}
BENCHMARK(BM_PrepareWrappedHint);

void BM_PaintTreeItem(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("htmlrender_bench");
    TClHTMLRender render;
    // Prepared once before the loop, so that the passes time the painting alone. Moving this into
    // the loop would add the parsing and layout that BM_PrepareTreeItem already measures.
    render.PrepareText(ItemText, 0, false);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(300, 20);
    for (auto _ : State)
        render.DrawText(target.GetCanvas(), TPoint{0, 0}, TRect{0, 0, 299, 19}, clNone);
    State.SetItemsProcessed(int64_t(State.iterations()));
}
BENCHMARK(BM_PaintTreeItem);

} // namespace
