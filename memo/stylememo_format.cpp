// Kelvor styled-text memo: breaking a paragraph into display lines (word wrap).
#include "memo/stylememo_model.h"

#include <algorithm>
#include <array>

using namespace Pmsupport;

namespace Stylememo {

namespace {

int32_t Clamp32(int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

} // namespace

int64_t TabUnit(const TpmFormatSettings& Format, const TpmMetrics& Metrics) {
    const int32_t stops = Format.TabStops;
    const int64_t unit = stops > 0 ? static_cast<int64_t>(stops) * Metrics.CharWidth
                                   : (stops < 0 ? -static_cast<int64_t>(stops) : Metrics.CharWidth);
    return unit < 1 ? 1 : unit;
}

int64_t TabUnit(const TStyleMemoModel* Memo) {
    return TabUnit(Memo->GetFormatSettings(), Memo->GetMetrics());
}

void ReformatParP(TStyleMemoModel* Memo, TpmTextCanvas* Canvas, bool SetUpFont, int32_t ClientWidth,
                  ParInfo* Par, int32_t ParNb, int32_t& FirstLine, int32_t& LastLine, bool WholePar,
                  int32_t& BlankWidth, int32_t& Overhang, int32_t& LineDelta, int32_t& LineCount) {
    TParagraphsList* store = Memo->GetParagraphs();
    if (Par == nullptr) Par = store->getParPointers(ParNb);
    if (!HasState(Par, pmpKeywDone) && Memo->KeywordsActive()) Memo->ApplyKeywordsPar(Par, ParNb);
    IncludeState(Par, pmpFormatted);
    IncludeState(Par, pmpKeywDone);

    const int32_t oldCount = GetLineCount(Par);
    const int32_t len = GetParLength(Par);

    if (Canvas == nullptr) {
        LineInfo l;
        GetFirstLine(Par, l);
        LineInfo one{0, len, 0, 0, 0, len, l.StartStyle, 0};
        if (HasState(Par, pmpHasExtra)) {
            Par->LenOrExtra.Extra->MoreLines.clear();
            Par->LenOrExtra.Extra->FirstLineInfo = one;
        } else {
            SetFirstLine(Par, one);
        }
        FirstLine = 0;
        LastLine = 0;
        LineDelta = 1 - oldCount;
        LineCount = 1;
        return;
    }

    // Width limit: characters in column mode, else pixels.
    bool column = false;
    int64_t limit;
    if (HasState(Par, pmpNoWrap))
        limit = INT32_MAX;
    else if (!Memo->GetWordWrap() && Memo->GetAlignment() == taLeftJustify)
        limit = static_cast<int64_t>(INT32_MAX) - Memo->GetRightMargin();
    else if (Memo->GetColumnWrap() > 0) {
        column = true;
        limit = Memo->GetColumnWrap();
    } else if (Memo->GetColumnWrap() < 0)
        limit = -static_cast<int64_t>(Memo->GetColumnWrap());
    else
        limit = static_cast<int64_t>(ClientWidth) - Memo->GetLeftMargin() - Memo->GetRightMargin();
    if (limit < 1) limit = 1;

    const bool sf = store->StaticFormat;
    const char* t = Par->ParText;
    const TDynInfoArray& dyns = GetDynArray(Par);
    const int32_t nd = static_cast<int32_t>(dyns.size());
    const DynInfoRec* startRun = GetStartDynAttrib(Par);
    const int64_t tabUnit = TabUnit(Memo);
    std::array<bool, 256> wrapChar{};
    for (char c : Memo->GetWordWrapChars())
        wrapChar[static_cast<uint8_t>(c)] = true;

    int32_t F = std::clamp(FirstLine, 0, oldCount - 1);
    int32_t i = 0;
    TStyleFontStyles style = 0;
    int32_t r = 0;
    // Formatting starts at the start of line F, in its style and run.
    auto startAt = [&]() {
        const LineInfo first = GetLineInfo(Par, F);
        i = std::clamp(first.Start, 0, len);
        style = first.StartStyle;
        r = std::clamp(first.StartDyn, 0, nd);
        while (r > 0 && dyns[static_cast<size_t>(r - 1)].RunPos >= i)
            --r;
        while (r < nd && dyns[static_cast<size_t>(r)].RunPos < i)
            ++r;
    };
    // A line that begins inside a word continues a word broken by characters: the piece on the line above
    // may take more characters now, so formatting starts there.
    auto insideWord = [&](int32_t At) {
        auto blank = [](char c) { return c == ' ' || c == '\t'; };
        if (At <= 0 || At >= len || blank(t[At])) return false;
        int32_t k = At;
        while (k > 0 && sf && IsStyleCode(t[k - 1]))
            --k;
        return k > 0 && !blank(t[k - 1]) && !wrapChar[static_cast<uint8_t>(t[k - 1])];
    };
    if (F > 0 && insideWord(GetLineInfo(Par, F).Start)) --F;
    startAt();

    // Fonts are set up only when the style changes in bits other than highlight.
    int lastKey = -1;
    const uint8_t fontStyle = Canvas->FontStyle();
    auto measure = [&](const char* Text, int32_t Len) -> int64_t {
        if (Len <= 0) return 0;
        int32_t w = 0;
        return Canvas->TextExtent(Text, Len, w) ? w : 0;
    };
    auto setupFont = [&]() {
        uint8_t runAttr = r > 0 ? dyns[static_cast<size_t>(r - 1)].Attr : startRun->Attr;
        uint8_t ext = AttrToExtFontStyles(style, runAttr, fontStyle);
        int key = ext & ~0x10;
        if (key == lastKey) return;
        lastKey = key;
        Canvas->SetupFont(ext);
        int32_t w1 = 0;
        int32_t w2 = 0;
        if (Canvas->TextExtent(" ", 1, w1) && Canvas->TextExtent("  ", 2, w2)) {
            BlankWidth = w2 - w1;
            Overhang = 2 * w1 - w2;
        } else {
            BlankWidth = 1;
            Overhang = 0;
        }
    };
    // Without the set-up flag the canvas keeps the font the formatter last set up, which need not be the
    // one this line starts in (the paragraph before may not have been formatted to its end, or not at
    // all): the font is set up whenever it differs.
    if (!SetUpFont) lastKey = Memo->GetFontKey();
    setupFont();
    // Passes the runs that start at or before Pos; sets the font up when the run changed.
    auto passRuns = [&](int32_t Pos) {
        bool changed = false;
        while (r < nd && dyns[static_cast<size_t>(r)].RunPos <= Pos) {
            ++r;
            changed = true;
        }
        if (changed) setupFont();
    };
    auto nextTab = [&](int64_t X) { return (X / tabUnit + 1) * tabUnit; };

    std::vector<LineInfo> out;
    LineInfo prev{};
    bool prevChanged = false;
    bool stopped = false;
    int32_t oldIdx = F;
    const int32_t parFirstLine = Par->FirstLine;

    // The line being built.
    int32_t lineStart = i;
    TStyleFontStyles lineStyle = style;
    int32_t lineDyn = r;
    int64_t x = 0;
    int32_t blanks = 0;
    int32_t justifyFrom = i;
    int64_t chars = 0;
    bool lineHasWord = false;
    auto restartState = [&]() {
        out.clear();
        prev = F > 0 ? GetLineInfo(Par, F - 1) : LineInfo{};
        prevChanged = false;
        stopped = false;
        oldIdx = F;
        lineStart = i;
        lineStyle = style;
        lineDyn = r;
        x = 0;
        blanks = 0;
        justifyFrom = i;
        chars = 0;
        lineHasWord = false;
    };
    restartState();

    auto startLine = [&](int32_t At, TStyleFontStyles Style, int64_t X, int64_t Chars) {
        lineStart = At;
        lineStyle = Style;
        lineDyn = RunAtOrAfter(Par, At);
        x = X;
        chars = Chars;
        blanks = 0;
        justifyFrom = At;
        lineHasWord = false;
    };
    // After a line (new or the one above) ends at Stop: stop early when the old lines agree from here.
    // The old lines that an edit patched in place (stretched over the new text or emptied) are not
    // wrapped: formatting may stop only where an old line that still begins where the formatter began it
    // follows.
    const int32_t keptFrom = !WholePar && store->KeptPar == ParNb ? store->KeptFromLine : INT32_MAX;
    auto checkEarlyStop = [&](int32_t Stop, TStyleFontStyles StyleAfter) {
        if (WholePar) return false;
        while (oldIdx < oldCount && GetLineInfo(Par, oldIdx).Stop < Stop)
            ++oldIdx;
        if (oldIdx < oldCount - 1 && oldIdx + 1 >= keptFrom && GetLineInfo(Par, oldIdx).Stop == Stop &&
            GetLineInfo(Par, oldIdx + 1).StartStyle == StyleAfter) {
            stopped = true;
            return true;
        }
        return false;
    };
    auto emit = [&](const LineInfo& L, TStyleFontStyles StyleAfter) {
        out.push_back(L);
        Memo->NoteLineWidth(L.TextWidth, parFirstLine);
        return checkEarlyStop(L.Stop, StyleAfter);
    };
    // A line that was not stretchable (a piece of a word broken by characters) and now ends before a word
    // is stretched as any such line: from after its last tab, over its blanks but the trailing ones.
    auto makeJustifiable = [&](LineInfo& L) {
        if (L.JustifyFrom < L.Stop) return;
        int32_t e = L.Stop;
        while (e > L.Start && (t[e - 1] == ' ' || t[e - 1] == '\t' || (sf && IsStyleCode(t[e - 1]))))
            --e;
        L.JustifyFrom = L.Start;
        L.Blanks = 0;
        for (int32_t k = L.Start; k < e; ++k) {
            if (t[k] == '\t') {
                L.JustifyFrom = k + 1;
                L.Blanks = 0;
            } else if (t[k] == ' ') {
                ++L.Blanks;
            }
        }
    };
    auto lineNumber = [&]() { return F + static_cast<int32_t>(out.size()); };
    auto prevLine = [&]() -> LineInfo& {
        if (out.empty()) {
            prevChanged = true;
            return prev;
        }
        return out.back();
    };

restart:
    while (!stopped) {
        // Blank group: blanks, tabs and (with StaticFormat) style codes.
        const int32_t gStart = i;
        const int64_t xBefore = x;
        const int32_t blanksBefore = blanks;
        const int32_t justifyBefore = justifyFrom;
        // A group at the start of a wrapped line hangs at the end of the line above: it is measured from
        // where that line ends (tab stops count from its start).
        const bool hang = gStart == lineStart && lineNumber() > 0;
        if (hang) x = out.empty() ? prev.FullWidth : out.back().FullWidth;
        while (i < len) {
            passRuns(i);
            char c = t[i];
            if (c == ' ') {
                x += BlankWidth;
                ++blanks;
                ++chars;
            } else if (c == '\t') {
                x = nextTab(x);
                blanks = 0;
                justifyFrom = i + 1;
                ++chars;
            } else if (sf && IsStyleCode(c)) {
                XORStyleCode(style, c);
                setupFont();
            } else {
                break;
            }
            ++i;
        }
        if (hang && i > gStart) {
            // A wrapped line never starts with blanks: they hang at the end of the line above.
            LineInfo& p = prevLine();
            // Style codes alone leave a piece of a broken word as it was (not stretched).
            if (std::any_of(t + gStart, t + i, [](char c) { return c == ' ' || c == '\t'; }))
                makeJustifiable(p);
            else if (p.JustifyFrom >= p.Stop)
                p.JustifyFrom = i;
            p.Stop = i;
            p.FullWidth = Clamp32(x);
            // The line above is not finished: the word that follows may still fit on it.
            startLine(i, style, 0, 0);
            continue;
        }
        if (hang) x = xBefore;
        if (i >= len) break;

        // Word.
        const int32_t wStart = i;
        const int64_t xWord = x;
        const int64_t charsWord = chars;
        const TStyleFontStyles styleWord = style;
        const int32_t rWord = r;
        const int lastKeyWord = lastKey;
        int64_t measured = 0;
        int32_t piece = i;
        while (i < len) {
            if (i > wStart && r < nd && dyns[static_cast<size_t>(r)].RunPos <= i) {
                measured += measure(t + piece, i - piece);
                piece = i;
                passRuns(i);
            }
            char c = t[i];
            if (c == ' ' || c == '\t') break;
            if (sf && IsStyleCode(c)) {
                measured += measure(t + piece, i - piece);
                XORStyleCode(style, c);
                setupFont();
                ++i;
                piece = i;
                continue;
            }
            ++i;
            ++chars;
            if (wrapChar[static_cast<uint8_t>(c)]) break;
        }
        measured += measure(t + piece, i - piece);
        const int64_t wordW = std::max<int64_t>(0, measured - Overhang);
        const int64_t wordChars = chars - charsWord;
        const int32_t wEnd = i;

        // Pull-up: the first word of the first line formatted joins the line above when it fits there.
        if (out.empty() && F > 0 && wStart == lineStart && lineNumber() == F) {
            LineInfo& p = prev;
            // Columns of the line above: its characters, style codes taking none.
            auto columns = [&]() {
                int64_t n = p.Stop - p.Start;
                if (sf)
                    for (int32_t k = p.Start; k < p.Stop; ++k)
                        if (IsStyleCode(t[k])) --n;
                return n;
            };
            bool fits =
                column ? columns() + wordChars <= limit : static_cast<int64_t>(p.FullWidth) + wordW <= limit;
            if (fits) {
                // The line above is formatted again from its start: it takes this word and as many of
                // the following ones as fit, as a whole reformat would.
                --F;
                startAt();
                restartState();
                setupFont();
                goto restart;
            }
        }

        x = xWord + wordW;
        bool overflow = column ? chars > limit : x > limit;
        if (!overflow) {
            lineHasWord = true;
            continue;
        }
        if (lineHasWord) {
            // The line ends before the word; the blanks before it hang at its end.
            LineInfo l{lineStart,    wStart,        Clamp32(xBefore), Clamp32(xWord),
                       blanksBefore, justifyBefore, lineStyle,        lineDyn};
            if (emit(l, styleWord)) break;
            startLine(wStart, styleWord, wordW, wordChars);
            lineHasWord = true;
            if (column ? wordChars <= limit : wordW <= limit) continue;
        }
        // A word that does not fit on a line of its own is broken by characters.
        i = wStart;
        style = styleWord;
        r = rWord;
        if (lastKey != lastKeyWord) {
            lastKey = -1;
            setupFont();
        }
        x = lineStart == wStart ? 0 : xWord;
        chars = lineStart == wStart ? 0 : charsWord;
        int32_t taken = 0;
        while (i < wEnd && !stopped) {
            bool startsRun = r < nd && dyns[static_cast<size_t>(r)].RunPos <= i;
            passRuns(i);
            char c = t[i];
            if (sf && IsStyleCode(c)) {
                XORStyleCode(style, c);
                setupFont();
                ++i;
                ++taken;
                continue;
            }
            int64_t w = measure(&c, 1);
            x += w;
            ++chars;
            ++i;
            ++taken;
            if (column ? chars > limit : x > limit) {
                if (taken > 1 && !startsRun) {
                    --i;
                    x -= w;
                    --chars;
                }
                LineInfo l{lineStart, i, Clamp32(x), Clamp32(x), 0, i, lineStyle, lineDyn};
                if (emit(l, style)) break;
                startLine(i, style, 0, 0);
                taken = 0;
            }
        }
        lineHasWord = i > lineStart;
    }

    if (!stopped) {
        if (i > lineStart || (out.empty() && F == 0)) {
            LineInfo l{lineStart, len, Clamp32(x), Clamp32(x), 0, len, lineStyle, lineDyn};
            out.push_back(l);
            Memo->NoteLineWidth(l.TextWidth, parFirstLine);
        } else {
            // The line that took the paragraph's end (a word pulled up or blanks hung onto it) becomes a
            // last line: never stretched, its width taking in its trailing blanks.
            LineInfo* last = !out.empty() ? &out.back() : (F > 0 ? &prev : nullptr);
            if (last != nullptr && last->Stop == len) {
                last->JustifyFrom = len;
                last->Blanks = 0;
                last->TextWidth = last->FullWidth;
                if (out.empty()) prevChanged = true;
            }
        }
    }

    // Store: the new lines replace the old ones from F through the last old line passed.
    const int32_t lastReplaced = stopped ? oldIdx : oldCount - 1;
    const int32_t replaced = lastReplaced - F + 1;
    const int32_t made = static_cast<int32_t>(out.size());
    const int32_t newCount = oldCount - replaced + made;
    if (!HasState(Par, pmpHasExtra) && newCount == 1 && made == 1) {
        SetFirstLine(Par, out[0]);
    } else {
        SetParExtras(Par);
        ParExtraInfo* xinfo = Par->LenOrExtra.Extra;
        if (prevChanged && F > 0) {
            if (F - 1 == 0)
                xinfo->FirstLineInfo = prev;
            else
                xinfo->MoreLines[static_cast<size_t>(F - 2)] = prev;
        }
        // Lines as one index space: line 0 is FirstLineInfo, line k is MoreLines[k-1].
        size_t from = 0;
        int32_t at = F;
        if (F == 0 && made > 0) {
            xinfo->FirstLineInfo = out[0];
            from = 1;
            at = 1;
        }
        int32_t oldFromAt = F == 0 ? 1 : F; // first old line index still to be replaced in MoreLines space
        int32_t toReplace = lastReplaced - oldFromAt + 1;
        if (toReplace < 0) toReplace = 0;
        TLineInfoArray& more = xinfo->MoreLines;
        size_t base = static_cast<size_t>(at - 1);
        size_t newOnes = out.size() - from;
        size_t overlap = std::min<size_t>(newOnes, static_cast<size_t>(toReplace));
        for (size_t k = 0; k < overlap; ++k)
            more[base + k] = out[from + k];
        if (newOnes > overlap) {
            more.insert(more.begin() + static_cast<ptrdiff_t>(base + overlap),
                        out.begin() + static_cast<ptrdiff_t>(from + overlap), out.end());
        } else if (static_cast<size_t>(toReplace) > overlap) {
            more.erase(more.begin() + static_cast<ptrdiff_t>(base + overlap),
                       more.begin() + static_cast<ptrdiff_t>(base + static_cast<size_t>(toReplace)));
        }
    }
    Memo->SetFontKey(lastKey);
    FirstLine = prevChanged ? F - 1 : F;
    LastLine = F + made - 1;
    LineDelta = made - replaced;
    LineCount = oldCount + LineDelta;
}

} // namespace Stylememo
