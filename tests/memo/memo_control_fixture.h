// Fixture of the memo control tests: a borderless form with one TStyleMemo, shown headless, with a
// fixed line height, and helpers to type text through the memo's own operations.
#pragma once

#include "memo/stylememo.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <string>

class MemoFormTest : public ControlTest::ControlOnFormTest<TStyleMemo> {
protected:
    MemoFormTest() : ControlOnFormTest(Types::Bounds(10, 10, 300, 200), Types::Bounds(40, 40, 420, 300)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Memo = Control;
        Memo->setLineHeight(16);
    }
    // A plain look for pixel and position checks: no border, 13-pixel black Arial on white, lines 16
    // pixels high, no end-of-text line; scrolling and formatting at once.
    void PlainLook() {
        Memo->SetBorderStyle(bsNone);
        Memo->GetFont()->SetName("Arial");
        Memo->GetFont()->SetHeight(-13);
        Memo->GetFont()->SetColor(clBlack);
        Memo->SetColor(clWhite);
        Memo->setLineHeight(16);
        Memo->SetScrollTime(0);
        Memo->setUpdateMode(umImmediate);
        Memo->GetEndOfTextMark()->SetColor(-1);
    }
    // Replaces the whole text at once (no undo wanted in the setup of a test).
    void Load(const std::string& Text) {
        TStringStream s(Text);
        Memo->LoadFromStream(&s);
    }
    // Typed at the caret as a user types: one character at a time, outside any bracket.
    void Type(const std::string& Text) {
        for (char c : Text)
            Memo->setSelText(std::string(1, c));
    }
    // Runs the background formatting until the whole text is formatted.
    void FormatAll() {
        EXPECT_TRUE(GuiTest::PumpUntil([this] { return Memo->getFormatCompleted() >= 100; }));
    }
    TStyleMemo* Memo = nullptr;
};

namespace MemoTest {

// "line 0\r\nline 1\r\n..." with Count lines.
inline std::string NumberedLines(int Count, const std::string& Prefix = "line ") {
    std::string s;
    for (int i = 0; i < Count; ++i) {
        if (i > 0) s += "\r\n";
        s += Prefix + std::to_string(i);
    }
    return s;
}

} // namespace MemoTest
