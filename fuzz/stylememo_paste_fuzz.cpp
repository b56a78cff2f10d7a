// Fuzz target: pasting arbitrary clipboard bytes into a memo. The first bytes choose the memo's options,
// the caret and the selection; the rest is the clipboard's text (CF_TEXT, read up to its first NUL). Every
// paste must leave a consistent paragraph store without NUL bytes, and one Undo must give the text back.
#include "fuzz/fuzzhelpers.h"
#include "memo/stylememo.h"
#include "platform/gui/clipbrd.h"

#include <cstdint>
#include <cstdlib>

namespace stylememo_paste_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    // The clipboard needs the window layer: without a display it runs offscreen.
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    (void)offscreen;
    // One memo for every input (no window: the text model, the clipboard and the rules).
    static TStyleMemo* memo = [] {
        auto* m = new TStyleMemo(nullptr);
        m->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{}, 1, 0, clNone,
                                               clNone, false);
        m->GetKeywords()->AddKeyWord("if", TWordOptions{}, TFontStyles{fsBold}, 2, 0, clNone, clNone);
        return m;
    }();
    const uint8_t opts = Data[0];
    memo->SetStaticFormat(false);
    memo->Clear();
    memo->SetStaticFormat(opts & 1);
    memo->SetWordWrap(!(opts & 2));
    TStyleMemoOptions o = memo->GetOptions() - pmoBlockSelection - pmoNoOverwriteBlocks -
                          pmoPersistentBlocks - pmoKeepColumnPos - pmoDiscardTrailingSpaces;
    if (opts & 4) o = o + pmoBlockSelection;
    if (opts & 8) o = o + pmoNoOverwriteBlocks + pmoPersistentBlocks;
    if (opts & 16) o = o + pmoKeepColumnPos;
    if (Data[1] & 0x80) o = o + pmoDiscardTrailingSpaces;
    memo->SetOptions(o);
    memo->SetApplyKeyWords(opts & 32);
    memo->SetApplyStartStopKeys(opts & 32);
    memo->setTextContent("first /* line\r\nsecond\x02 if\r\n\r\nlast\tone  ");
    memo->ClearUndo();
    const AnsiString before = memo->GetTextContent();
    memo->setSelStart(Data[1] % (memo->getCharCount() + 1));
    if (opts & 64) memo->setSelCol(Data[1] % 16);
    memo->setSelLength(static_cast<int8_t>(Data[2]) % 8);
    if ((opts & 128) && (opts & 2)) memo->SelectBlock(0, 0, Data[2] % 4, Data[1] % 8);
    TClipboard* c = Clipbrd::Clipboard();
    c->Open();
    std::string text(reinterpret_cast<const char*>(Data + 3), Size - 3);
    text.push_back('\0');
    c->SetBuffer(CF_TEXT, text.data(), text.size());
    const uint8_t mark = 2;
    if (opts & 128) c->SetBuffer(Stylememo::GetBlockTypeFormat(), &mark, 1);
    c->Close();
    memo->PasteFromClipboard();
    if (memo->GetUpdateCount() != 0) std::abort();
    memo->CheckIntegrity();
    if (memo->GetTextContent().find('\0') != AnsiString::npos) std::abort();
    memo->DoDynParse(0, memo->GetParCount() - 1, false);
    memo->CheckIntegrity();
    memo->Undo();
    memo->CheckIntegrity();
    if (memo->GetTextContent() != before) std::abort();
    return 0;
}

} // namespace stylememo_paste_fuzz
