// Random edits in batches against a full reformat: whatever the order of edits, end-of-batch formatting
// and background slices, a paragraph flagged as formatted has exactly the display lines that formatting
// the same text from scratch gives, and once the background work is done every paragraph has them.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"
#include "tests/memo/memo_random_corpus.h"

#include <gtest/gtest.h>

#include <random>

namespace stylememo_random_test {

using namespace Stylememo;
using namespace MemoTest;
using namespace MemoCorpus;

namespace {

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
                EditBatch(m, rng);
                if (HasFatalFailure()) return;
                EndBatch(m, rng);
                if (HasFatalFailure()) return;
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

} // namespace stylememo_random_test
