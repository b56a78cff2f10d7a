// Kelvor styled-text memo: replacing a range of the paragraph store by a buffer (every text change of
// the memo goes through InsertBuf).
#include "memo/stylememo_model.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstring>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

struct TPiece {
    size_t Start;
    size_t Len;
};

// A new paragraph text buffer with the growth reserve of one 64th; nil for an empty text.
char* NewParText(const AnsiString& Text) {
    if (Text.empty()) return nullptr;
    int64_t len = static_cast<int64_t>(Text.size());
    char* t = ParTextAlloc(len + len / 64 + 1);
    std::memcpy(t, Text.data(), Text.size());
    t[len] = 0;
    return t;
}

LineInfo& LineRef(ParInfo* P, int32_t K) {
    return K == 0 ? P->LenOrExtra.Extra->FirstLineInfo
                  : P->LenOrExtra.Extra->MoreLines[static_cast<size_t>(K - 1)];
}

} // namespace

void TParagraphsList::InsertBuf(const char* Buffer, TStyleNavigator* StartNav, TStyleNavigator* StopNav,
                                bool DiscardTrailing, bool Compensate, int32_t& CharDelta, int32_t& LineDelta,
                                bool& RunsTouched) {
    InsertBuf(Buffer, Buffer != nullptr ? std::strlen(Buffer) : 0, StartNav, StopNav, DiscardTrailing,
              Compensate, CharDelta, LineDelta, RunsTouched);
}

void TParagraphsList::InsertBuf(const char* Buffer, size_t Length, TStyleNavigator* StartNav,
                                TStyleNavigator* StopNav, bool DiscardTrailing, bool Compensate,
                                int32_t& CharDelta, int32_t& LineDelta, bool& RunsTouched) {
    CharDelta = 0;
    LineDelta = 0;
    RunsTouched = false;
    if (StartNav == nullptr || StopNav == nullptr || StartNav->GetMemo() == nullptr ||
        StopNav->GetMemo() == nullptr || StartNav->GetMemo()->GetParagraphs() != this ||
        StopNav->GetMemo()->GetParagraphs() != this || StartNav == StopNav)
        throw Exception("Internal StyleMemo error");
    if (FCount == 0) throw ERangeError("List index out of bounds");
    if (Buffer == nullptr) Length = 0;
    // The text ends at its first NUL; a copy keeps it safe when it points into the store itself.
    if (Length > 0) {
        const void* nul = std::memchr(Buffer, 0, Length);
        if (nul != nullptr) Length = static_cast<size_t>(static_cast<const char*>(nul) - Buffer);
    }
    if (static_cast<int64_t>(Length) > MaxTextPositions) throw Exception("Text too long");
    const AnsiString text(Buffer != nullptr ? Buffer : "", Length);

    // The ends are put in order and clamped to the text; an end inside a paragraph break goes back to
    // its paragraph's end.
    StartNav->GetParNb();
    StopNav->GetParNb();
    if (StartNav->GetPos() > StopNav->GetPos()) {
        int32_t a = StartNav->GetPos();
        StartNav->SetPos(StopNav->GetPos());
        StopNav->SetPos(a);
    }
    for (TStyleNavigator* nav : {StartNav, StopNav}) {
        int32_t par = nav->GetParNb();
        int32_t len = GetParLength(getParPointers(par));
        if (nav->GetOffset() > len) nav->SetParPos(par, len);
    }

    Busy = true;
    ExtendMods(StartNav->GetParNb(), StartNav->GetParLine(), StopNav->GetParNb());
    StartNav->ExpandAllLevels();
    StopNav->ExpandAllLevels();
    // Blocks that begin at the start paragraph are opened: their head is being edited.
    {
        int32_t sp = StartNav->GetParNb();
        ParInfo* p = getParPointers(sp);
        for (int32_t l = pmsGetParBlockStartLevel(p) + 1; l <= pmsGetParBlockLevel(p); ++l)
            if (pmsGetParCollapsed(getParPointers(sp), l)) CollapseExpandBlock(sp, l, false);
    }

    int32_t sp = StartNav->GetParNb();
    int32_t so = StartNav->GetOffset();
    int32_t ep = StopNav->GetParNb();
    int32_t eo = StopNav->GetOffset();

    // Pending style toggles: the codes inserted ...
    TStyleFontStyles toggles = 0;
    if (StaticFormat)
        for (char c : text)
            XORStyleCode(toggles, c);

    // Pieces between the line breaks of the buffer (CR LF, LF CR, CR and LF are one break each).
    std::vector<TPiece> pieces;
    {
        size_t start = 0;
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                pieces.push_back({start, i - start});
                if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
                    ++i;
                ++i;
                start = i;
            } else {
                ++i;
            }
        }
        pieces.push_back({start, text.size() - start});
    }
    const bool hasBreak = pieces.size() > 1;

    if (DiscardTrailing) {
        const TPiece& first = pieces.front();
        if (hasBreak &&
            std::all_of(text.begin() + static_cast<ptrdiff_t>(first.Start),
                        text.begin() + static_cast<ptrdiff_t>(first.Start + first.Len), IsBlank)) {
            const char* t = getParPointers(sp)->ParText;
            while (so > 0 && IsBlank(t[so - 1]))
                --so;
            StartNav->SetParPos(sp, so);
        }
        bool textFollows = eo < GetParLength(getParPointers(ep));
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (k + 1 == pieces.size() && textFollows) continue;
            while (pieces[k].Len > 0 && IsBlank(text[pieces[k].Start + pieces[k].Len - 1]))
                --pieces[k].Len;
        }
    }

    // ... and the codes removed; whether style runs lie in the replaced range.
    for (int32_t p = sp; p <= ep; ++p) {
        const ParInfo* par = getParPointers(p);
        int32_t a = p == sp ? so : 0;
        int32_t b = p == ep ? eo : GetParLength(par);
        if (StaticFormat)
            for (int32_t i = a; i < b; ++i)
                XORStyleCode(toggles, par->ParText[i]);
        // Runs from a on, up to eo in the last paragraph and to the end in the others.
        if (RunAtOrAfter(par, a) < RunAtOrAfter(par, p == ep ? eo : INT32_MAX)) RunsTouched = true;
    }

    const AnsiString comp = Compensate && toggles != 0 ? CompensationCodes(toggles) : AnsiString();
    int64_t insLen = static_cast<int64_t>(comp.size()) + 2 * static_cast<int64_t>(pieces.size() - 1);
    for (const TPiece& pc : pieces)
        insLen += static_cast<int64_t>(pc.Len);
    const int64_t removed = static_cast<int64_t>(StopNav->GetPos()) - StartNav->GetPos();
    const int64_t delta = insLen - removed;
    if (static_cast<int64_t>(CharCount) + delta > MaxTextPositions) throw Exception("Text too long");
    CharDelta = static_cast<int32_t>(delta);
    auto pieceText = [&](size_t K) { return text.substr(pieces[K].Start, pieces[K].Len); };

    int32_t visDelta = 0;
    int32_t h = 0;
    int32_t lastNew = sp;
    // Visible lines of the paragraph after the range before its block marks changed (-1: unchanged).
    int32_t nextOldVisible = -1;

    if (sp == ep && !hasBreak) {
        // Case B: within one paragraph, no break inserted.
        ParInfo* p = getParPointers(sp);
        int32_t oldLen = GetParLength(p);
        // The lines are found from the offsets, not from the navigators' caches: at a wrap point the two
        // ends could otherwise resolve to different lines in the wrong order.
        const int32_t startLine = LineOfOffset(p, so);
        const int32_t stopLine = LineOfOffset(p, eo);
        int32_t visBefore = GetVisibleLineCount(p);
        const AnsiString ins = pieceText(0) + comp;
        const int32_t insN = static_cast<int32_t>(ins.size());
        const int32_t newLen = oldLen + CharDelta;
        // The first edit of the batch in this paragraph notes whether its lines were wrapped before.
        if (KeptPar != sp) {
            KeptPar = sp;
            KeptValid = HasState(p, pmpFormatted);
            KeptFromLine = KeptValid ? 0 : INT32_MAX;
        }
        MakeOwnTextBuffer(this, sp, p);
        if (HasState(p, pmpHasExtra)) {
            TDynInfoArray& d = p->LenOrExtra.Extra->Dyns;
            d.erase(std::remove_if(d.begin(), d.end(),
                                   [&](const DynInfoRec& r) { return r.RunPos >= so && r.RunPos < eo; }),
                    d.end());
            for (DynInfoRec& r : d)
                if (r.RunPos >= eo) r.RunPos += CharDelta;
        }
        int64_t cap = ParTextSize(p->ParText);
        if (static_cast<int64_t>(newLen) + 1 <= cap && cap < static_cast<int64_t>(newLen) + newLen / 8 + 1) {
            char* t = p->ParText;
            std::memmove(t + so + insN, t + eo, static_cast<size_t>(oldLen - eo) + 1);
            std::memcpy(t + so, ins.data(), ins.size());
        } else {
            char* t = ParTextAlloc(static_cast<int64_t>(newLen) + newLen / 64 + 1);
            const char* old = p->ParText;
            if (so > 0) std::memcpy(t, old, static_cast<size_t>(so));
            std::memcpy(t + so, ins.data(), ins.size());
            if (oldLen > eo) std::memcpy(t + so + insN, old + eo, static_cast<size_t>(oldLen - eo));
            t[newLen] = 0;
            ParTextFree(p->ParText);
            p->ParText = t;
        }
        SetParLength(p, newLen);
        if (HasState(p, pmpHasExtra)) {
            ParExtraInfo* x = p->LenOrExtra.Extra;
            int32_t lines = GetLineCount(p);
            if (RunsTouched) {
                LineInfo& ls = LineRef(p, startLine);
                ls.Stop = newLen;
                ls.JustifyFrom = newLen;
                LineDelta -= lines - (startLine + 1);
                x->MoreLines.resize(static_cast<size_t>(startLine));
                LinesKept = false;
                KeptFromLine = INT32_MAX;
            } else {
                int32_t newEnd = so + insN;
                auto moveJustify = [&](LineInfo& l) {
                    if (l.JustifyFrom >= eo)
                        l.JustifyFrom += CharDelta;
                    else if (l.JustifyFrom > so)
                        l.JustifyFrom = so;
                };
                if (startLine == stopLine) {
                    LineRef(p, startLine).Stop += CharDelta;
                    moveJustify(LineRef(p, startLine));
                } else {
                    LineInfo& ls = LineRef(p, startLine);
                    ls.Stop = newEnd;
                    moveJustify(ls);
                    for (int32_t k = startLine + 1; k < stopLine; ++k) {
                        LineInfo& l = LineRef(p, k);
                        l.Start = l.Stop = l.JustifyFrom = newEnd;
                    }
                    LineInfo& le = LineRef(p, stopLine);
                    le.Start = newEnd;
                    le.Stop += CharDelta;
                    moveJustify(le);
                }
                for (int32_t k = stopLine + 1; k < lines; ++k) {
                    LineInfo& l = LineRef(p, k);
                    l.Start += CharDelta;
                    l.Stop += CharDelta;
                    l.JustifyFrom += CharDelta;
                }
                LinesKept = true;
                // Only the lines after the stop line still begin where the formatter began them.
                KeptFromLine = std::max(KeptFromLine, stopLine + 1);
            }
        }
        // The lines were patched, not wrapped: the paragraph waits for the formatter.
        ExcludeState(p, pmpFormatted);
        visDelta = GetVisibleLineCount(p) - visBefore;
        StartNav->SetParPos(sp, so);
        StopNav->SetParPos(sp, so + insN);
    } else {
        // Case A: more than one paragraph is involved.
        const ParInfo* ps = getParPointers(sp);
        const ParInfo* pe = getParPointers(ep);
        const AnsiString prefix(ps->ParText != nullptr ? ps->ParText : "", static_cast<size_t>(so));
        const int32_t lenE = GetParLength(pe);
        const AnsiString suffix =
            lenE > eo ? AnsiString(pe->ParText + eo, static_cast<size_t>(lenE - eo)) : AnsiString();
        const size_t k = pieces.size();

        std::vector<AnsiString> texts(k);
        for (size_t i = 0; i < k; ++i)
            texts[i] = pieceText(i);
        texts.front() = prefix + texts.front();
        texts.back() += comp;
        const int32_t stopOffset = static_cast<int32_t>(texts.back().size());
        texts.back() += suffix;

        // Block levels of the range.
        const int32_t s0 = pmsGetParBlockStartLevel(ps);
        const int32_t ls = pmsGetParBlockLevel(ps);
        int32_t minLevel = pmsGetParBlockEndLevel(pe);
        const int32_t le = minLevel;
        for (int32_t p = sp; p <= ep; ++p)
            minLevel = std::min(minLevel, pmsGetParBlockLevel(getParPointers(p)));
        const bool hidden = HasState(ps, pmpHidden);

        std::vector<ParInfo> fresh(k);
        for (ParInfo& r : fresh) {
            r = ParInfo{};
            r.ParText = nullptr;
        }
        int32_t oldLines = 0;
        int32_t oldVis = 0;
        {
            // Fresh paragraphs made before a failure go again; the store is unchanged until they are in.
            TScopeFail release([&] {
                for (ParInfo& r : fresh)
                    ReleasePar(&r);
            });
            TStyleFontStyles style = StaticFormat ? GetStartAttrib(ps) : 0;
            // Runs before the start navigator and the run in force there.
            TDynInfoArray headRuns;
            for (const DynInfoRec& r : GetDynArray(ps))
                if (r.RunPos < so) headRuns.push_back(r);
            DynInfoRec* laterStart = GetStartDynAttrib(ps);
            const bool hadRun = !headRuns.empty();
            int32_t pos = ps->StartPos;
            int32_t line = ps->FirstLine;
            for (size_t i = 0; i < k; ++i) {
                ParInfo& r = fresh[i];
                r.ParText = NewParText(texts[i]);
                r.States = Bit(pmpOwnTextBuffer);
                if (hidden) r.States |= Bit(pmpHidden);
                if (i == 0) r.States |= ps->States & (Bit(pmpNoWrap) | Bit(pmpSSDone) | Bit(pmpKeywDone));
                const int32_t len = static_cast<int32_t>(texts[i].size());
                SetParLength(&r, len);
                LineInfo l{0, len, 0, 0, 0, len, style, 0};
                SetFirstLine(&r, l);
                if (StaticFormat)
                    for (char c : texts[i])
                        XORStyleCode(style, c);
                TDynInfoArray runs;
                if (i == 0) runs = headRuns;
                if (i + 1 == k)
                    for (const DynInfoRec& d : GetDynArray(pe))
                        if (d.RunPos >= eo) {
                            DynInfoRec moved = d;
                            moved.RunPos = d.RunPos - eo + stopOffset;
                            runs.push_back(moved);
                        }
                SetParDyns(&r, runs);
                if (i == 0 || !hadRun) {
                    SetStartDynAttrib(&r, GetStartDynAttrib(ps), false);
                } else if (i == 1) {
                    SetStartDynAttrib(&r, &headRuns.back(), true);
                    laterStart = GetStartDynAttrib(&r);
                } else {
                    SetStartDynAttrib(&r, laterStart, false);
                }
                const int32_t endLevel = i + 1 == k ? minLevel : ls;
                pmsSetParBlockLevels(&r, i == 0 ? s0 : ls, ls, endLevel);
                for (int32_t lv = 1; lv <= ls; ++lv)
                    pmsSetParCollapsed(&r, lv, pmsGetParCollapsed(ps, lv));
                r.StartPos = pos;
                r.FirstLine = line;
                pos += len + 2;
                line += GetVisibleLineCount(&r);
            }
        }

        for (int32_t p = sp; p <= ep; ++p) {
            ParInfo* old = getParPointers(p);
            oldLines += GetLineCount(old);
            oldVis += GetVisibleLineCount(old);
            ReleasePar(old);
        }
        int32_t newVis = 0;
        for (const ParInfo& r : fresh)
            newVis += GetVisibleLineCount(&r);
        LineDelta = static_cast<int32_t>(k) - oldLines;
        visDelta = newVis - oldVis;

        const int32_t n = FCount;
        h = static_cast<int32_t>(k) - (ep - sp + 1);
        if (h > 0) {
            SetCount(n + h);
            MoveItems(ep + 1, ep + 1 + h, n - ep - 1);
        } else if (h < 0) {
            MoveItems(ep + 1, ep + 1 + h, n - ep - 1);
            SetCount(n + h);
        }
        for (size_t i = 0; i < k; ++i)
            std::memcpy(Slot(sp + static_cast<int32_t>(i)), &fresh[i], sizeof(ParInfo));
        ShrinkCapacity();
        lastNew = sp + static_cast<int32_t>(k) - 1;

        // The paragraph after the range starts from the lowest level now.
        if (minLevel < le && lastNew + 1 < FCount) {
            ParInfo* next = getParPointers(lastNew + 1);
            nextOldVisible = GetVisibleLineCount(next);
            pmsSetParBlockLevels(next, minLevel, pmsGetParBlockLevel(next), pmsGetParBlockEndLevel(next));
        }
        KeptPar = -1;

        StartNav->SetParPos(sp, so);
        StopNav->SetParPos(lastNew, stopOffset);
    }

    // The unformatted range follows the paragraph shift and takes in the new paragraphs.
    if (UnformattedLast < UnformattedFirst) {
        UnformattedFirst = sp;
        UnformattedLast = lastNew;
    } else {
        if (sp < UnformattedFirst) UnformattedFirst = ep < UnformattedFirst ? UnformattedFirst + h : sp;
        if (sp < UnformattedLast && ep < UnformattedLast)
            UnformattedLast += h;
        else
            UnformattedLast = lastNew;
        UnformattedFirst = std::min(UnformattedFirst, sp);
        UnformattedLast = std::max(UnformattedLast, lastNew);
    }

    if (visDelta != 0)
        UpdateOffsetsLines(lastNew + 1, CharDelta, visDelta);
    else
        UpdateOffsets(lastNew + 1, CharDelta);
    ModLineDelta += visDelta;
    ModLastPar += h;
    CharCount += CharDelta;
    TotalLines += LineDelta;
    VisibleLines += visDelta;

    // A paragraph after the range that no collapsed level covers any more is shown again; one whose
    // block marks changed counts its visible lines again.
    if (lastNew + 1 < FCount && (nextOldVisible >= 0 || HasState(getParPointers(lastNew + 1), pmpHidden)))
        RefreshVisibility(lastNew + 1, lastNew + 1,
                          nextOldVisible >= 0 ? nextOldVisible
                                              : GetVisibleLineCount(getParPointers(lastNew + 1)));
    (void)StartNav->GetParNb();
}
