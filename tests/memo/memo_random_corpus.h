// The random-edit corpus of the memo tests: texts of random words, style codes, tabs and breaks, edited
// in random batches (some edits starting at a wrap point, blocks made, collapsed and expanded), with the
// formatting a memo does after each batch (the changed paragraphs and a screen, background slices, lines
// formatted on demand), in the wrap modes the memo has.
#pragma once

#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace MemoCorpus {

using Stylememo::GetLineCount;
using Stylememo::GetLineInfo;

struct TWrapMode {
    const char* Name;
    bool WordWrap;
    TAlignment Alignment;
    int32_t ColumnWrap; // characters above 0, pixels below 0
    bool StaticFormat;
};

inline const TWrapMode Modes[] = {
    {"window width", true, taLeftJustify, 0, true},
    {"window width, codes as characters", true, taLeftJustify, 0, false},
    {"columns", true, taLeftJustify, 12, true},
    {"pixels", true, taLeftJustify, -130, true},
    {"no wrap", false, taLeftJustify, 0, true},
    {"centred", false, taCenter, 0, true},
};

constexpr int32_t CharWidth = 10;
constexpr int32_t WindowChars = 12;

inline void SetupMode(TStyleMemoModel& M, const TWrapMode& Mode) {
    M.SetWordWrap(Mode.WordWrap);
    M.SetAlignment(Mode.Alignment);
    M.SetColumnWrap(Mode.ColumnWrap);
    M.SetStaticFormat(Mode.StaticFormat);
    M.SetEditWidth(M.GetLeftMargin() + M.GetRightMargin() + CharWidth * WindowChars);
}

// Text of random words (letters, now and then a bold code or a tab), blanks and paragraph breaks.
inline std::string RandomText(std::mt19937& Rng, int Words) {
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

// An edit whose ends were reached the ways the caret reaches a wrap point of a formatted paragraph: the
// start by its position (it belongs to the later line), the stop as the end of the line above (the
// earlier line), or the stop a little further on. False when no paragraph is wrapped.
inline bool ReplaceAtWrapPoint(TStyleMemoModel& M, std::mt19937& Rng, const std::string& Text) {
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

// One batch of random edits: replacements of random ranges by random text (some from a wrap point, as the
// caret reaches it), and now and then a block of paragraphs made, collapsed or expanded.
inline void EditBatch(TStyleMemoModel& M, std::mt19937& Rng) {
    const int edits = 1 + static_cast<int>(Rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const int32_t count = M.getCharCount();
        int32_t a = count > 0 ? static_cast<int32_t>(Rng() % static_cast<uint32_t>(count + 1)) : 0;
        int32_t b = a;
        switch (Rng() % 4) {
        case 0:
            break;
        case 1:
            b = a + static_cast<int32_t>(Rng() % 4);
            break;
        default:
            b = a + static_cast<int32_t>(Rng() % 25);
        }
        std::string text;
        switch (Rng() % 5) {
        case 0:
            break;
        case 1:
            text = std::string(1, static_cast<char>('a' + Rng() % 5));
            break;
        case 2:
            text = " ";
            break;
        default:
            text = RandomText(Rng, 1 + static_cast<int>(Rng() % 6));
        }
        if (Rng() % 4 == 0 && ReplaceAtWrapPoint(M, Rng, text)) {
            // done: both ends at one wrap point, or from one onwards
        } else {
            MemoTest::Replace(M, a, std::min(b, count), text);
        }
        if (Rng() % 10 == 0 && M.GetParCount() > 3) {
            int32_t first = static_cast<int32_t>(Rng() % static_cast<uint32_t>(M.GetParCount() - 2));
            TParagraphsList* s = M.GetParagraphs();
            switch (Rng() % 3) {
            case 0:
                s->MakeCollapsibleBlock(first, first + 1 + static_cast<int32_t>(Rng() % 2));
                break;
            case 1:
                s->CollapseExpandPar(first, 1, 3, true);
                break;
            default:
                s->CollapseExpandPar(first, 1, 3, false);
            }
        }
        ASSERT_NO_THROW(M.CheckIntegrity());
    }
}

// The end of a batch: what changed and what is on a screen of 8 lines is formatted; the rest waits for
// background slices, of which a few run; lines asked for (painted, scrolled to) are formatted on demand.
inline void EndBatch(TStyleMemoModel& M, std::mt19937& Rng) {
    const int32_t top = static_cast<int32_t>(Rng() % static_cast<uint32_t>(M.GetParCount()));
    M.FormatModified(top, M.GetParagraphs()->getParPointers(top)->FirstLine + 8);
    ASSERT_NO_THROW(M.CheckIntegrity());
    const int slices = static_cast<int>(Rng() % 3);
    for (int k = 0; k < slices; ++k)
        M.FormatSlice(25);
    if (Rng() % 3 == 0) {
        const int32_t from = static_cast<int32_t>(Rng() % static_cast<uint32_t>(M.GetParCount()));
        M.FormatNow(from, from + static_cast<int32_t>(Rng() % 5), false, false);
    }
    ASSERT_NO_THROW(M.CheckIntegrity());
}

} // namespace MemoCorpus
