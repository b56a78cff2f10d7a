// The pieces of a display line against the measurements they replace. A display line used to be measured
// three ways: the caret's x run by run, the hit test character by character (a character's width as its
// pair's width less its predecessor's), and the painter's own walk. The old ways are kept here, as they
// were, as the reference: on the random-edit corpus, with style runs added and every wrap mode, alignment
// and justification, the piece walk gives the painter's pieces at the painter's x, the caret's x before
// every character, the character the hit test found under every x, and every character's width.
#include "memo/stylememo_pieces.h"
#include "tests/memo/memo_fixtures.h"
#include "tests/memo/memo_random_corpus.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace stylememo_pieces_test {

using namespace Pmsupport;
using namespace Stylememo;
using namespace MemoTest;
using namespace MemoCorpus;

namespace {

// Characters of different widths by code and style (bold 3 wider, italic 1), so that a piece measured in
// the wrong font or from the wrong character shows. Widths add up: a text is as wide as its characters.
class TProportionalCanvas : public TpmTextCanvas {
public:
    void SetupFont(uint8_t ExtStyle) override { FStyle = ExtStyle; }
    bool TextExtent(const char* Text, int32_t Len, int32_t& Width) override {
        Width = 0;
        // A plain 'a' (97 % 7 = 6) is 12 wide, 15 bold, 13 italic and 16 with both. The cast to
        // uint8_t keeps bytes above 127 from giving a negative remainder and so a width below 6.
        for (int32_t i = 0; i < Len; ++i)
            Width += 6 + static_cast<uint8_t>(Text[i]) % 7 + ((FStyle & 1) ? 3 : 0) + ((FStyle & 2) ? 1 : 0);
        return true;
    }
    uint8_t FontStyle() const override { return 0; }

private:
    // The style of the last SetupFont. Every measurement depends on it, so a walk that shares the
    // canvas must set the font again before it measures.
    uint8_t FStyle = 0;
};

// An empty range or a failed measurement counts as width 0, so callers can add the result without
// a check.
int32_t Measure(TpmTextCanvas* C, const char* Text, int32_t Len) {
    int32_t w = 0;
    return Len > 0 && C->TextExtent(Text, Len, w) ? w : 0;
}

// ---------------------------------------------------------------------------------------------------
// The old measurements, as they were.

// The navigators' line origin: the alignment, and whether the line's blanks are stretched.
int32_t OldOrigin(const TStyleMemoModel& M, const LineInfo& L, bool& Justify) {
    // With an edit width of 200, margins of 10 and 20 and a text 100 wide, the area is 170 and the
    // origin is 80 right aligned, 45 centred and 10 otherwise.
    const int32_t area = M.GetEditWidth() - M.GetLeftMargin() - M.GetRightMargin();
    Justify = false;
    switch (M.GetAlignment()) {
    case taRightJustify:
        return M.GetEditWidth() - M.GetRightMargin() - L.TextWidth;
    case taCenter:
        return M.GetLeftMargin() + (area - L.TextWidth) / 2;
    default:
        // Blanks are stretched only when there is room left over and a blank to take it; centred
        // and right-aligned lines leave through the cases above with Justify false.
        Justify = M.GetJustified() && L.JustifyFrom < L.Stop && L.Blanks > 0 && area > L.TextWidth;
        return M.GetLeftMargin();
    }
}

// The navigators' walk over a display line: the caret's x (XAt) and the hit test's characters (Walk).
class TOldWalker {
public:
    // One walker serves one call of XAt or Walk: both draw on FStretch from the line's first
    // stretched blank, so a second call would not start from a fresh distribution. The callers
    // below build a new walker for each question.
    TOldWalker(TStyleMemoModel& M, const ParInfo* P, const LineInfo& L, bool Justify)
        : FMemo(M), FPar(P), FLine(L), FCanvas(M.GetCanvas()) {
        const int32_t area = M.GetEditWidth() - M.GetLeftMargin() - M.GetRightMargin();
        if (Justify) FStretch = TBlankStretch(area - L.TextWidth, L.Blanks);
        // INT32_MAX lies beyond any offset, so on an unstretched line the comparisons with
        // FStretchFrom fail without a separate flag.
        FStretchFrom = Justify ? L.JustifyFrom : INT32_MAX;
        FTabUnit = static_cast<int32_t>(std::min<int64_t>(TabUnit(&M), INT32_MAX));
    }

    // Gives x relative to the line's origin, measuring a whole piece at a time. A Target at or
    // before the line's start gives 0.
    int32_t XAt(int32_t Target) {
        const char* t = FPar->ParText;
        const TDynInfoArray& d = GetDynArray(FPar);
        const int32_t nd = static_cast<int32_t>(d.size());
        Target = std::min(Target, GetParLength(FPar));
        const bool sf = FMemo.GetStaticFormat();
        TStyleFontStyles style = FLine.StartStyle;
        int32_t r = std::clamp(FLine.StartDyn, 0, nd);
        // From here on r is the first run not yet in force, and r - 1 the run whose attribute
        // applies; with r at 0 the paragraph's start attribute does.
        while (r < nd && d[static_cast<size_t>(r)].RunPos < FLine.Start)
            ++r;
        auto setup = [&]() {
            const uint8_t attr = r > 0 ? d[static_cast<size_t>(r - 1)].Attr : GetStartDynAttrib(FPar)->Attr;
            FCanvas->SetupFont(AttrToExtFontStyles(style, attr, FCanvas->FontStyle()));
        };
        int32_t x = 0;
        int32_t i = FLine.Start;
        // True at first so that the font is set before the first measurement. Codes and runs only
        // mark the change, so several in a row cost one setup.
        bool changed = true;
        while (i < Target) {
            while (r < nd && d[static_cast<size_t>(r)].RunPos <= i) {
                ++r;
                changed = true;
            }
            const char c = t[i];
            // Under static format a style code toggles the style and takes no width; otherwise the
            // same byte is measured like any other character.
            if (sf && IsStyleCode(c)) {
                XORStyleCode(style, c);
                changed = true;
                ++i;
                continue;
            }
            if (changed) setup();
            changed = false;
            if (c == '\t') {
                // The next tab stop strictly to the right: with a unit of 40, x = 50 goes to 80,
                // and x = 80, already on a stop, goes to 120.
                x = (x / FTabUnit + 1) * FTabUnit;
                ++i;
                continue;
            }
            int32_t end = Target;
            // The loop above has passed all runs at or before i, so this bound lies beyond i and
            // the piece is not empty.
            if (r < nd) end = std::min(end, d[static_cast<size_t>(r)].RunPos);
            end = PieceEnd(t, i, end, sf, FStretchFrom);
            x += Measure(FCanvas, t + i, end - i);
            // Only the piece's last character is tested, so this relies on PieceEnd closing a
            // piece after each blank from FStretchFrom on.
            if (t[end - 1] == ' ' && end - 1 >= FStretchFrom) x += FStretch.Next();
            i = end;
        }
        return x;
    }

    // Goes character by character and hands Fn the offset, the x before the character and its
    // width, style codes included with width 0. Fn returns false to stop; the result is then the x
    // before that character, otherwise the x after the last one.
    template <typename F> int32_t Walk(int32_t Target, F Fn) {
        const char* t = FPar->ParText;
        const TDynInfoArray& d = GetDynArray(FPar);
        const int32_t nd = static_cast<int32_t>(d.size());
        Target = std::min(Target, GetParLength(FPar));
        const bool sf = FMemo.GetStaticFormat();
        TStyleFontStyles style = FLine.StartStyle;
        int32_t r = std::clamp(FLine.StartDyn, 0, nd);
        while (r < nd && d[static_cast<size_t>(r)].RunPos < FLine.Start)
            ++r;
        auto setup = [&]() {
            const uint8_t attr = r > 0 ? d[static_cast<size_t>(r - 1)].Attr : GetStartDynAttrib(FPar)->Attr;
            FCanvas->SetupFont(AttrToExtFontStyles(style, attr, FCanvas->FontStyle()));
        };
        int32_t x = 0;
        int32_t prevSingle = 0;
        // Set up front because changed is local to each character here, and the first character
        // may bring no change of its own.
        setup();
        for (int32_t i = FLine.Start; i < Target; ++i) {
            bool changed = false;
            while (r < nd && d[static_cast<size_t>(r)].RunPos <= i) {
                ++r;
                changed = true;
            }
            const char c = t[i];
            if (sf && IsStyleCode(c)) {
                XORStyleCode(style, c);
                changed = true;
            }
            if (changed) setup();
            int32_t w;
            if (sf && IsStyleCode(c)) {
                w = 0;
            } else if (c == '\t') {
                w = (x / FTabUnit + 1) * FTabUnit - x;
            } else {
                const int32_t single = Measure(FCanvas, &c, 1);
                w = single;
                // The pair is measured only if the previous character was measured in the same
                // font. At the line's start, after a font change, a tab or a style code,
                // prevSingle does not fit and the character is measured alone. For plain "ab" the
                // pair is 18 and 'a' is 12, which leaves 6 for 'b'.
                if (i > FLine.Start && !changed && t[i - 1] != '\t' && !(sf && IsStyleCode(t[i - 1])))
                    w = Measure(FCanvas, t + i - 1, 2) - prevSingle;
                // Kept before the stretch is added: the next pair is measured without stretching,
                // so the width taken from it must be unstretched too.
                prevSingle = single;
                if (c == ' ' && i >= FStretchFrom) w += FStretch.Next();
            }
            if (!Fn(i, x, w)) return x;
            x += w;
        }
        return x;
    }

private:
    TStyleMemoModel& FMemo;
    const ParInfo* FPar;
    LineInfo FLine;
    TpmTextCanvas* FCanvas;
    TBlankStretch FStretch;
    int32_t FStretchFrom = INT32_MAX;
    int32_t FTabUnit = 1;
};

// The painter's walk over a display line in the window: the offset and x of each piece it drew, pieces
// ending also at the selection's ends (SelFrom, SelTo) and where drawing stops (DrawStop).
std::vector<std::pair<int32_t, int32_t>> OldPainterPieces(TStyleMemoModel& M, const ParInfo* P,
                                                          const LineInfo& L, int32_t SelFrom, int32_t SelTo,
                                                          int32_t DrawStop) {
    TpmTextCanvas* canvas = M.GetCanvas();
    const int32_t width = M.GetEditWidth();
    const int32_t left = M.GetLeftMargin();
    const int32_t right = width - M.GetRightMargin();
    const bool justified = M.GetJustified() && L.JustifyFrom < L.Stop && L.Blanks > 0;
    int32_t x = left;
    if (!justified) {
        if (M.GetAlignment() == taRightJustify)
            x = right - L.TextWidth;
        else if (M.GetAlignment() == taCenter)
            x = (left + right - L.TextWidth) / 2;
    }
    // Here x includes the origin, while tab stops count from the line's own left edge, so the tab
    // step below takes lineLeft off and puts it back. With lineLeft 45, a unit of 40 and x = 95,
    // the tab ends at 45 + 80 = 125.
    const int32_t lineLeft = x;
    const int32_t extra = width - M.GetLeftMargin() - M.GetRightMargin() - L.TextWidth;
    const bool stretched = justified && extra > 0;
    TBlankStretch stretch = stretched ? TBlankStretch(extra, L.Blanks) : TBlankStretch();
    const int32_t stretchFrom = stretched ? L.JustifyFrom : INT32_MAX;
    const char* text = P->ParText;
    const TDynInfoArray& d = GetDynArray(P);
    const int32_t nd = static_cast<int32_t>(d.size());
    const bool sf = M.GetStaticFormat();
    int32_t run = std::clamp(L.StartDyn, 0, nd);
    while (run < nd && d[static_cast<size_t>(run)].RunPos < L.Start)
        ++run;
    // Stepping back as well as forward finds the first run at or after the line's start even if
    // StartDyn points too far on.
    while (run > 0 && d[static_cast<size_t>(run - 1)].RunPos >= L.Start)
        --run;
    TStyleFontStyles style = L.StartStyle;
    std::vector<std::pair<int32_t, int32_t>> pieces;
    int32_t i = L.Start;
    while (i < L.Stop) {
        // A run can begin right after a style code, and a code can follow a run's start, so both
        // are taken in turn until a character to draw is reached.
        for (;;) {
            while (run < nd && d[static_cast<size_t>(run)].RunPos <= i)
                ++run;
            if (!sf || i >= L.Stop || !IsStyleCode(text[i])) break;
            XORStyleCode(style, text[i]);
            ++i;
        }
        // Style codes at the line's end leave nothing to draw, so they add no piece.
        if (i >= L.Stop) break;
        const uint8_t attr = run > 0 ? d[static_cast<size_t>(run - 1)].Attr : GetStartDynAttrib(P)->Attr;
        canvas->SetupFont(AttrToExtFontStyles(style, attr, canvas->FontStyle()));
        pieces.emplace_back(i, x);
        if (text[i] == '\t') {
            const int64_t unit = TabUnit(&M);
            x = static_cast<int32_t>(lineLeft + ((static_cast<int64_t>(x) - lineLeft) / unit + 1) * unit);
            ++i;
            continue;
        }
        int32_t end = L.Stop;
        if (run < nd) end = std::min(end, std::max(d[static_cast<size_t>(run)].RunPos, i + 1));
        // A cut at or before i is already passed; taking it would give an empty piece and the walk
        // would not advance.
        if (SelFrom > i) end = std::min(end, SelFrom);
        if (SelTo > i) end = std::min(end, SelTo);
        if (i < DrawStop) end = std::min(end, DrawStop);
        end = PieceEnd(text, i, end, sf, stretchFrom);
        x += Measure(canvas, text + i, end - i);
        if (text[end - 1] == ' ' && end - 1 >= stretchFrom) x += stretch.Next();
        i = end;
    }
    return pieces;
}

// ---------------------------------------------------------------------------------------------------

TpmLinePieces PiecesOf(TStyleMemoModel& M, const ParInfo* P, int32_t K) {
    // Each call starts a new walk, so queries cannot influence one another.
    return TpmLinePieces(M.GetFormatSettings(), M.GetMetrics(), M.GetStaticFormat(), P, K,
                         WindowFrame(M.GetFormatSettings(), M.GetViewport()), M.GetCanvas());
}

// Style runs here and there (bold or italic, active), so that pieces end at runs and change fonts.
void AddRuns(TStyleMemoModel& M, std::mt19937& Rng) {
    TStyleNavigator nav;
    nav.SetMemo(&M);
    for (int k = 0; k < 12; ++k) {
        const int32_t count = M.getCharCount();
        // Also keeps the remainder below from dividing by zero.
        if (count == 0) return;
        nav.SetPos(static_cast<int32_t>(Rng() % static_cast<uint32_t>(count)));
        // A random position can fall beyond the paragraph's text, where no run is added; fewer
        // than 12 runs may therefore result.
        if (nav.GetOffset() > GetParLength(nav.GetPar())) continue;
        DynInfoRec run;
        run.Attr = static_cast<uint8_t>(pmDynActive | (1 + Rng() % 3));
        nav.AddDyn(run);
    }
    // Bold and italic change the widths, so the stored lines no longer hold until every paragraph
    // is formatted again.
    M.GetParagraphs()->MarkUnformatted();
    M.FormatNow(0, M.GetParCount() - 1, false, true);
}

// Every display line of every visible paragraph measured both ways.
void ExpectPiecesMeasureAsBefore(TStyleMemoModel& M, std::mt19937& Rng) {
    const TParagraphsList* s = M.GetParagraphs();
    for (int32_t par = 0; par < M.GetParCount(); ++par) {
        const ParInfo* p = s->getParPointers(par);
        if (HasState(p, pmpHidden)) continue;
        const int32_t lines = GetLineCount(p);
        for (int32_t k = 0; k < lines; ++k) {
            SCOPED_TRACE("paragraph " + std::to_string(par) + " line " + std::to_string(k));
            const LineInfo l = GetLineInfo(p, k);
            const bool last = k == lines - 1;
            bool justify = false;
            const int32_t origin = OldOrigin(M, l, justify);

            // The painter's pieces, with a selection's ends somewhere on the line.
            const int32_t span = l.Stop - l.Start + 1;
            // The span is at least 1, even for an empty line. For a line from 10 to 15, selFrom is
            // 9 to 14 and selTo at most 5 further, so selections that start before the line, are
            // empty or run past its end all occur.
            const int32_t selFrom = l.Start + static_cast<int32_t>(Rng() % static_cast<uint32_t>(span)) - 1;
            const int32_t selTo = selFrom + static_cast<int32_t>(Rng() % static_cast<uint32_t>(span));
            int32_t drawStop = l.Stop;
            // Drawing stops before the trailing blanks of a wrapped line; the paragraph's last
            // line keeps them.
            if (!last)
                while (drawStop > l.Start && p->ParText[drawStop - 1] == ' ')
                    --drawStop;
            const auto expected = OldPainterPieces(M, p, l, selFrom, selTo, drawStop);
            TpmLinePieces walk = PiecesOf(M, p, k);
            // The breaks must be set before the first Next, and they are the same three cuts the
            // old painter was given.
            walk.BreakAt(selFrom);
            walk.BreakAt(selTo);
            walk.BreakAt(drawStop);
            std::vector<std::pair<int32_t, int32_t>> got;
            for (TpmLinePiece piece; walk.Next(piece);)
                got.emplace_back(piece.Start, piece.X);
            ASSERT_EQ(got, expected);
            ASSERT_EQ(PiecesOf(M, p, k).Origin(), origin);

            // The caret's x before every character.
            for (int32_t o = l.Start; o <= l.Stop; ++o) {
                const int32_t old = origin + TOldWalker(M, p, l, justify).XAt(o);
                ASSERT_EQ(PiecesOf(M, p, k).XAt(o), old) << "x before " << o;
            }
            // Each character's width, and the character under each x.
            for (int32_t o = l.Start; o < l.Stop; ++o) {
                int32_t old = 0;
                // Walks from the line's start for each character, because a tab's width and a
                // blank's share depend on all that comes before.
                TOldWalker(M, p, l, justify).Walk(o + 1, [&](int32_t Offset, int32_t, int32_t W) {
                    if (Offset == o) old = W;
                    return true;
                });
                ASSERT_EQ(PiecesOf(M, p, k).WidthAt(o), old) << "width at " << o;
            }
            const int32_t end = origin + TOldWalker(M, p, l, justify).XAt(l.Stop);
            // Three pixels beyond either end also cover the limits: left of the text gives the
            // first character, right of it l.Stop.
            for (int32_t x = origin - 3; x <= end + 3; ++x) {
                int32_t old = l.Stop;
                TOldWalker(M, p, l, justify).Walk(l.Stop, [&](int32_t Offset, int32_t Before, int32_t W) {
                    // A character is hit up to its middle. One 12 wide that starts at 20 is found
                    // up to 25 from the origin; 26 belongs to the next.
                    if (Before + W / 2 > x - origin) {
                        old = Offset;
                        return false;
                    }
                    return true;
                });
                ASSERT_EQ(PiecesOf(M, p, k).OffsetAt(x), old) << "character at x " << x;
            }
        }
    }
}

} // namespace

TEST(StyleMemoPieces, TheLineWalkMeasuresAsTheOldMeasurementsOnTheRandomEditCorpus) {
    struct TCase {
        TWrapMode Mode;
        bool Justified;
    };
    std::vector<TCase> cases;
    for (const TWrapMode& mode : Modes)
        cases.push_back({mode, false});
    // Justification is paired with left alignment only, where the navigators and the painter apply
    // the same condition for stretching.
    cases.push_back({{"justified", true, taLeftJustify, 0, true}, true});
    cases.push_back({{"right aligned", true, taRightJustify, 0, true}, false});
    for (const TCase& c : cases) {
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.Mode.Name) + ", seed " + std::to_string(seed));
            // One generator feeds the text, the edits, the runs and the selections. A fixed seed
            // makes a failure repeatable, but one more draw anywhere shifts everything after it.
            std::mt19937 rng(seed);
            TProportionalCanvas canvas;
            TStyleMemoModel m;
            m.SetCanvas(&canvas);
            SetupMode(m, c.Mode);
            m.SetJustified(c.Justified);
            m.SetCharWidth(9);
            Replace(m, 0, 0, RandomText(rng, 150), false, false);
            m.GetParagraphs()->MarkUnformatted();
            m.FormatNow(0, m.GetParCount() - 1, false, true);
            uint32_t now = 0;
            // Each reading of the clock advances it by 4, so work limited by time does not depend
            // on the machine's speed.
            m.SetTickSource([&]() { return now += 4; });
            for (int batch = 0; batch < 40; ++batch) {
                SCOPED_TRACE("batch " + std::to_string(batch));
                EditBatch(m, rng);
                // A fatal assertion in a helper returns from that helper only; this check ends the
                // test.
                ASSERT_FALSE(HasFatalFailure());
                EndBatch(m, rng);
                ASSERT_FALSE(HasFatalFailure());
                // The costly comparison runs after batches 9, 19, 29 and 39. The runs added there
                // stay in the memo, so later batches edit text that has runs.
                if (batch % 10 != 9) continue;
                AddRuns(m, rng);
                ASSERT_NO_THROW(m.CheckIntegrity());
                ExpectPiecesMeasureAsBefore(m, rng);
                ASSERT_FALSE(HasFatalFailure());
            }
        }
    }
}

} // namespace stylememo_pieces_test
