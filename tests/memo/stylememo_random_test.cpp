// Random edits in batches against a full reformat: whatever the order of edits, end-of-batch formatting
// and background slices, a paragraph flagged as formatted has exactly the display lines that formatting
// the same text from scratch gives, and once the background work is done every paragraph has them.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace Stylememo;
using namespace MemoTest;

namespace {

struct TWrapMode {
    const char* Name;
    bool WordWrap;
    TAlignment Alignment;
    int32_t ColumnWrap; // characters above 0, pixels below 0
    bool StaticFormat;
};

const TWrapMode Modes[] = {
    {"window width", true, taLeftJustify, 0, true},
    {"window width, codes as characters", true, taLeftJustify, 0, false},
    {"columns", true, taLeftJustify, 12, true},
    {"pixels", true, taLeftJustify, -130, true},
    {"no wrap", false, taLeftJustify, 0, true},
    {"centred", false, taCenter, 0, true},
};

constexpr int32_t CharWidth = 10;
constexpr int32_t WindowChars = 12;

void SetupMode(TStyleMemoModel& M, const TWrapMode& Mode) {
    M.SetWordWrap(Mode.WordWrap);
    M.SetAlignment(Mode.Alignment);
    M.SetColumnWrap(Mode.ColumnWrap);
    M.SetStaticFormat(Mode.StaticFormat);
    M.SetEditWidth(M.GetLeftMargin() + M.GetRightMargin() + CharWidth * WindowChars);
}

// Text of random words (letters, now and then a bold code or a tab), blanks and paragraph breaks.
std::string RandomText(std::mt19937& Rng, int Words) {
    std::string s;
    for (int w = 0; w < Words; ++w) {
        int len = 1 + static_cast<int>(Rng() % 9);
        if (Rng() % 20 == 0) len += 12; // longer than a line: broken by characters
        for (int k = 0; k < len; ++k) {
            if (Rng() % 25 == 0) s.push_back('\2');
            s.push_back(static_cast<char>('a' + Rng() % 5));
        }
        switch (Rng() % 12) {
        case 0:
            s += "\r\n";
            break;
        case 1:
            s += "  ";
            break;
        case 2:
            s += "\t";
            break;
        default:
            s += " ";
        }
    }
    return s;
}

// The lines of every paragraph as a full reformat of Text gives them.
std::vector<std::vector<LineInfo>> Reference(const TWrapMode& Mode, const std::string& Text) {
    TFixedCanvas canvas(CharWidth, 3);
    TStyleMemoModel r;
    r.SetCanvas(&canvas);
    SetupMode(r, Mode);
    Replace(r, 0, 0, Text, false, false);
    r.GetParagraphs()->MarkUnformatted();
    r.FormatNow(0, r.GetParCount() - 1, false, true);
    std::vector<std::vector<LineInfo>> all;
    for (int32_t p = 0; p < r.GetParCount(); ++p) {
        TLinesList v;
        v.SetPar(r.GetParagraphs()->getParPointers(p));
        std::vector<LineInfo> lines;
        for (int32_t k = 0; k < v.GetCount(); ++k)
            lines.push_back(v.GetItem(k));
        all.push_back(lines);
    }
    return all;
}

std::string Show(const ParInfo* P, const LineInfo& L) {
    std::string s = P->ParText != nullptr && L.Stop > L.Start
                        ? std::string(P->ParText + L.Start, static_cast<size_t>(L.Stop - L.Start))
                        : std::string();
    return "[" + std::to_string(L.Start) + "," + std::to_string(L.Stop) + " w" + std::to_string(L.TextWidth) +
           "/" + std::to_string(L.FullWidth) + " b" + std::to_string(L.Blanks) + " j" +
           std::to_string(L.JustifyFrom) + " s" + std::to_string(L.StartStyle) + " \"" + s + "\"]";
}

// Compares the paragraphs of M with the reference; only those flagged formatted unless All.
void ExpectLinesMatch(TStyleMemoModel& M, const std::vector<std::vector<LineInfo>>& Ref, bool All) {
    ASSERT_EQ(static_cast<size_t>(M.GetParCount()), Ref.size());
    for (int32_t p = 0; p < M.GetParCount(); ++p) {
        ParInfo* par = M.GetParagraphs()->getParPointers(p);
        if (!All && !Pmsupport::HasState(par, pmpFormatted)) continue;
        TLinesList v;
        v.SetPar(par);
        std::string got;
        std::string want;
        for (int32_t k = 0; k < v.GetCount(); ++k)
            got += Show(par, v.GetItem(k));
        for (const LineInfo& l : Ref[static_cast<size_t>(p)])
            want += Show(par, l);
        ASSERT_EQ(got, want) << "paragraph " << p << (All ? "" : " (flagged formatted)");
    }
}

// An edit whose ends were reached the ways the caret reaches a wrap point of a formatted paragraph: the
// start by its position (it belongs to the later line), the stop as the end of the line above (the
// earlier line), or the stop a little further on. False when no paragraph is wrapped.
bool ReplaceAtWrapPoint(TStyleMemoModel& M, std::mt19937& Rng, const std::string& Text) {
    const int32_t count = M.GetParCount();
    const int32_t par = static_cast<int32_t>(Rng() % static_cast<uint32_t>(count));
    ParInfo* p = M.GetParagraphs()->getParPointers(par);
    const int32_t lines = GetLineCount(p);
    if (lines < 2 || !Pmsupport::HasState(p, pmpFormatted) || Pmsupport::HasState(p, pmpHidden)) return false;
    const int32_t k = static_cast<int32_t>(Rng() % static_cast<uint32_t>(lines - 1));
    const int32_t wrap = p->StartPos + GetLineInfo(p, k).Stop;
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&M);
    b.SetMemo(&M);
    a.SetPos(wrap);
    a.GetParLine();
    if (Rng() % 2 == 0) {
        b.SetParPos(par, 0);
        b.SetParLine(k);
        b.SetColNb(INT32_MAX);
    } else {
        b.SetPos(wrap + static_cast<int32_t>(Rng() % 8));
        b.GetParLine();
    }
    int32_t cd = 0;
    int32_t ld = 0;
    bool rt = false;
    M.GetParagraphs()->InsertBuf(Text.c_str(), &a, &b, false, true, cd, ld, rt);
    return true;
}

} // namespace

TEST(StyleMemoRandom, BatchesOfEditsWrapAsAFullReformat) {
    for (const TWrapMode& mode : Modes) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(std::string(mode.Name) + ", seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            TFixedCanvas canvas(CharWidth, 3);
            TStyleMemoModel m;
            m.SetCanvas(&canvas);
            SetupMode(m, mode);
            Replace(m, 0, 0, RandomText(rng, 150), false, false);
            m.GetParagraphs()->MarkUnformatted();
            m.FormatNow(0, m.GetParCount() - 1, false, true);
            uint32_t now = 0;
            m.SetTickSource([&]() { return now += 4; });
            for (int batch = 0; batch < 150; ++batch) {
                SCOPED_TRACE("batch " + std::to_string(batch));
                const int edits = 1 + static_cast<int>(rng() % 4);
                for (int e = 0; e < edits; ++e) {
                    const int32_t count = m.getCharCount();
                    int32_t a =
                        count > 0 ? static_cast<int32_t>(rng() % static_cast<uint32_t>(count + 1)) : 0;
                    int32_t b = a;
                    switch (rng() % 4) {
                    case 0:
                        break;
                    case 1:
                        b = a + static_cast<int32_t>(rng() % 4);
                        break;
                    default:
                        b = a + static_cast<int32_t>(rng() % 25);
                    }
                    std::string text;
                    switch (rng() % 5) {
                    case 0:
                        break;
                    case 1:
                        text = std::string(1, static_cast<char>('a' + rng() % 5));
                        break;
                    case 2:
                        text = " ";
                        break;
                    default:
                        text = RandomText(rng, 1 + static_cast<int>(rng() % 6));
                    }
                    if (rng() % 4 == 0 && ReplaceAtWrapPoint(m, rng, text)) {
                        // done: both ends at one wrap point, or from one onwards
                    } else {
                        Replace(m, a, std::min(b, count), text);
                    }
                    // Now and then a block of paragraphs is made, collapsed or expanded.
                    if (rng() % 10 == 0 && m.GetParCount() > 3) {
                        int32_t first =
                            static_cast<int32_t>(rng() % static_cast<uint32_t>(m.GetParCount() - 2));
                        TParagraphsList* s = m.GetParagraphs();
                        switch (rng() % 3) {
                        case 0:
                            s->MakeCollapsibleBlock(first, first + 1 + static_cast<int32_t>(rng() % 2));
                            break;
                        case 1:
                            s->CollapseExpandPar(first, 1, 3, true);
                            break;
                        default:
                            s->CollapseExpandPar(first, 1, 3, false);
                        }
                    }
                    ASSERT_NO_THROW(m.CheckIntegrity());
                }
                // The end of the batch formats what changed and what is on a screen of 8 lines; the rest
                // waits for background slices, of which a few run before the next batch.
                const int32_t top = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.GetParCount()));
                m.FormatModified(top, m.GetParagraphs()->getParPointers(top)->FirstLine + 8);
                ASSERT_NO_THROW(m.CheckIntegrity());
                const int slices = static_cast<int>(rng() % 3);
                for (int k = 0; k < slices; ++k)
                    m.FormatSlice(25);
                // Lines asked for (painted, scrolled to) are formatted on demand.
                if (rng() % 3 == 0) {
                    const int32_t from = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.GetParCount()));
                    m.FormatNow(from, from + static_cast<int32_t>(rng() % 5), false, false);
                }
                ASSERT_NO_THROW(m.CheckIntegrity());
                const std::string text = WholeText(m);
                const auto ref = Reference(mode, text);
                ExpectLinesMatch(m, ref, false);
                if (batch % 10 == 9) {
                    while (m.FormatSlice(25).WorkRemains) {
                    }
                    ASSERT_NO_THROW(m.CheckIntegrity());
                    ExpectLinesMatch(m, ref, true);
                }
                if (HasFatalFailure()) return;
            }
        }
    }
}
