// Fuzz target: the HTML renderer's parser and layout (TClHTMLRender::PrepareText) on untrusted text,
// then painting, hit testing and link selection of what it made. Malformed markup never fails: every
// text must give a consistent item list (the image supplier here never throws, so nothing may be
// refused), never an exception, a crash, a hang or a huge allocation.
//
// Input: byte 0 chooses word wrap (bit 0) and the text's encoding (bit 1: UTF-16LE, else UTF-8); byte 1
// is the wrapping width in pairs of pixels; the rest is the text.
#include "controls/foundation/htmlrender.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"
// Fonts are measured: the font configuration library's process-long caches are no leak of ours. In the
// replay program (which renames the entry point) its main holds the suppressions for every target.
#ifndef LLVMFuzzerTestOneInput
#include "tests/support/leaksuppressions.h"
#endif

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace htmlrender_parse_fuzz {

namespace {

// The data's lines must each start with one break item, the first a paragraph.
void CheckItems(const TClHTMLData& Data) {
    const int32_t n = Data.Items->GetCount();
    if (n == 0) return;
    auto* first = dynamic_cast<const TClHTMLBreakItem*>(Data.Item(0));
    if (first == nullptr || first->ItemType != hitPara) std::abort();
    int32_t height = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TClHTMLItem* item = Data.Item(i);
        if (item->Owner != &Data) std::abort();
        bool breakKind = item->ItemType == hitPara || item->ItemType == hitBreak ||
                         item->ItemType == hitSoftBreak || item->ItemType == hitLI;
        bool breakObject = dynamic_cast<const TClHTMLBreakItem*>(item) != nullptr;
        if (breakKind != breakObject) std::abort();
        if (breakObject) height += item->TokenHeight;
    }
    if (height != Data.TextHeight) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    GuiTest::StartHeadlessOnce("htmlrender_parse_fuzz");
    // Kept for the whole run (reachable, so no leak is reported).
    static TBitmap* picture = [] {
        auto* b = new TBitmap();
        b->SetSize(5, 4);
        return b;
    }();
    static TBitmap* canvas = [] {
        auto* b = new TBitmap();
        b->SetPixelFormat(pf32bit);
        b->SetSize(200, 80);
        return b;
    }();
    if (Size < 2) return 0;
    const bool wrap = (Data[0] & 1) != 0;
    const int32_t maxWidth = int32_t(Data[1]) * 2;
    std::string_view bytes(reinterpret_cast<const char*>(Data + 2), Size - 2);
    WideString text = (Data[0] & 2) != 0 ? Codepages::Utf16LEToWide(bytes) : Codepages::Utf8ToWide(bytes);

    TClHTMLRender render;
    render.SetOnImageNeeded([](TObject*, const TClFString& Src, TBitmap*& Image) {
        if (!Src.empty() && Src[0] == u'p') Image = picture;
    });
    try {
        render.PrepareText(text, maxWidth, wrap);
    } catch (...) {
        std::abort();
    }
    TClHTMLData& d = *render.GetCurrentData();
    CheckItems(d);
    (void)render.AsText();
    const TRect r{0, 0, 199, 79};
    render.SelectNextLink();
    render.DrawTextEx(canvas->GetCanvas(), TPoint{0, 0}, r, (Data[0] & 4) != 0, clBlack, clWhite, clRed,
                      clYellow, (Data[0] & 8) != 0 ? clWhite : clNone);
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 200; x += 13) {
            WideString href;
            render.IsCursorOverLink(TPoint{x, y}, TPoint{0, 0}, r, href);
        }
    render.SelectLinkAt(TPoint{10, 5}, TPoint{0, 0}, r);
    render.SelectPrevLink();
    return 0;
}

} // namespace htmlrender_parse_fuzz
