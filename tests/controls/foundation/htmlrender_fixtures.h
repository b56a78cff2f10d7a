// Helpers of the HTML renderer tests: a readable form of the parsed items and the data's invariants.
#pragma once

#include "controls/foundation/htmlrender.h"
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace HtmlTest {

// One word per item: "para", "br", "soft", "li", "ul", "hr", "img:<src>" or the text of a run in
// quotes (UTF-8).
inline std::vector<std::string> Describe(const TClHTMLData& Data) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < Data.Items->GetCount(); ++i) {
        const TClHTMLItem* item = Data.Item(i);
        switch (item->ItemType) {
        case hitChar:
            v.push_back("'" + Codepages::WideToUtf8(item->Text) + "'");
            break;
        case hitPara:
            v.push_back("para");
            break;
        case hitBreak:
            v.push_back("br");
            break;
        case hitSoftBreak:
            v.push_back("soft");
            break;
        case hitLI:
            v.push_back("li");
            break;
        case hitUL:
            v.push_back("ul");
            break;
        case hitHR:
            v.push_back("hr");
            break;
        case hitBitmap:
            v.push_back("img:" + Codepages::WideToUtf8(item->Text));
            break;
        }
    }
    return v;
}

// The runs of text only, in order.
inline std::vector<const TClHTMLItem*> Runs(const TClHTMLData& Data) {
    std::vector<const TClHTMLItem*> v;
    for (int32_t i = 0; i < Data.Items->GetCount(); ++i)
        if (Data.Item(i)->ItemType == hitChar) v.push_back(Data.Item(i));
    return v;
}

inline bool IsBreakObject(const TClHTMLItem* Item) {
    return dynamic_cast<const TClHTMLBreakItem*>(Item) != nullptr;
}

// What a successful parse leaves: item 0 a paragraph break object, break objects exactly for the line
// kinds, every item owned by the data, each line's measures summed into its break item, and the text
// size made of the lines.
inline void ExpectInvariants(const TClHTMLData& Data) {
    const int32_t n = Data.Items->GetCount();
    if (n == 0) {
        EXPECT_EQ(Data.TextWidth, 0);
        EXPECT_EQ(Data.TextHeight, 0);
        return;
    }
    ASSERT_TRUE(IsBreakObject(Data.Item(0)));
    ASSERT_EQ(Data.Item(0)->ItemType, hitPara);
    int32_t width = 0, height = 0;
    for (int32_t i = 0; i < n;) {
        auto* line = static_cast<const TClHTMLBreakItem*>(Data.Item(i));
        int64_t sum = 0;
        int32_t tallest = 0;
        int32_t j = i;
        do {
            const TClHTMLItem* item = Data.Item(j);
            ASSERT_EQ(item->Owner, &Data) << "item " << j;
            bool lineKind = item->ItemType == hitPara || item->ItemType == hitBreak ||
                            item->ItemType == hitSoftBreak || item->ItemType == hitLI;
            ASSERT_EQ(IsBreakObject(item), lineKind) << "item " << j;
            if (j > i) sum += item->TokenWidth;
            tallest = std::max<int32_t>(tallest, item->TokenHeight);
            ++j;
        } while (j < n && !IsBreakObject(Data.Item(j)));
        EXPECT_EQ(line->TokenHeight, tallest) << "line at " << i;
        if (line->Indent >= 0 && line->Indent + sum < 0xFFFF && line->ItemType != hitLI) {
            EXPECT_EQ(line->TokenWidth, line->Indent + sum) << "line at " << i;
        }
        width = std::max<int32_t>(width, line->TokenWidth);
        height += line->TokenHeight;
        i = j;
    }
    EXPECT_EQ(Data.TextWidth, width);
    EXPECT_EQ(Data.TextHeight, height);
}

} // namespace HtmlTest
