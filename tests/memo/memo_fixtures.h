// Helpers of the memo tests and benchmarks: a fixed-pitch measuring canvas and text access.
#pragma once

#include "memo/stylememo_model.h"

#include <string>

// Measures every character Width pixels wide, bold ones Width + BoldExtra (so that font changes show);
// a blank is as wide as any character. Counts the measuring calls.
class TFixedCanvas : public TpmTextCanvas {
public:
    explicit TFixedCanvas(int32_t AWidth = 10, int32_t ABoldExtra = 0)
        : Width(AWidth), BoldExtra(ABoldExtra) {}
    void SetupFont(uint8_t ExtStyle) override {
        Style = ExtStyle;
        ++Setups;
    }
    bool TextExtent(const char*, int32_t Len, int32_t& W) override {
        ++Calls;
        W = Len * (Width + ((Style & 1) ? BoldExtra : 0));
        return true;
    }
    uint8_t FontStyle() const override { return 0; }

    int32_t Width;
    int32_t BoldExtra;
    uint8_t Style = 0;
    int64_t Calls = 0;
    int64_t Setups = 0;
};

namespace MemoTest {

// The whole text with breaks as CR LF.
inline std::string WholeText(TStyleMemoModel& M) {
    TStyleNavigator nav;
    nav.SetMemo(&M);
    std::string s(static_cast<size_t>(M.getCharCount()) + 1, '\0');
    int32_t n = nav.GetTextBuf(s.data(), M.getCharCount());
    s.resize(static_cast<size_t>(n));
    return s;
}

// Replaces Start..Stop of M by Text through InsertBuf.
inline void Replace(TStyleMemoModel& M, int32_t Start, int32_t Stop, const std::string& Text,
                    bool Discard = false, bool Compensate = true, int32_t* CharDelta = nullptr,
                    int32_t* LineDelta = nullptr, bool* Runs = nullptr) {
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&M);
    b.SetMemo(&M);
    a.SetPos(Start);
    b.SetPos(Stop);
    int32_t cd = 0;
    int32_t ld = 0;
    bool rt = false;
    M.GetParagraphs()->InsertBuf(Text.c_str(), &a, &b, Discard, Compensate, cd, ld, rt);
    if (CharDelta) *CharDelta = cd;
    if (LineDelta) *LineDelta = ld;
    if (Runs) *Runs = rt;
}

// Replaces the whole text of M (no style compensation) and checks the store.
inline void SetText(TStyleMemoModel& M, const std::string& Text) {
    Replace(M, 0, M.getCharCount(), Text, false, false);
    M.CheckIntegrity();
}

inline std::string ParText(TStyleMemoModel& M, int32_t Par) {
    const ParInfo* p = M.GetParagraphs()->getParPointers(Par);
    int32_t len = Stylememo::GetParLength(p);
    return len > 0 ? std::string(p->ParText, static_cast<size_t>(len)) : std::string();
}

// Display lines of a paragraph as strings.
inline std::vector<std::string> Lines(TStyleMemoModel& M, int32_t Par) {
    ParInfo* p = M.GetParagraphs()->getParPointers(Par);
    TLinesList view;
    view.SetPar(p);
    std::vector<std::string> r;
    for (int32_t k = 0; k < view.GetCount(); ++k) {
        LineInfo l = view.GetItem(k);
        r.emplace_back(p->ParText ? std::string(p->ParText + l.Start, static_cast<size_t>(l.Stop - l.Start))
                                  : std::string());
    }
    return r;
}

} // namespace MemoTest
