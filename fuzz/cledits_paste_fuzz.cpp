// Fuzz target: pasting another program's clipboard block into the library's edit. The first bytes choose
// the edit's options (lines, wrapping width, MaxLength), the caret and the selection; the rest is the
// CF_UNICODETEXT block as it lies on the clipboard (any length, no NUL needed). Every paste must leave a
// consistent line store without NUL units, keep to MaxLength, and undoing every step must give the
// text back.
#include "controls/standard/cledits.h"
#include "platform/gui/clipbrd.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cledits_paste_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    // The clipboard needs the window layer: without a display it runs offscreen.
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    (void)offscreen;
    // A new edit for every input, without a window: the store, the caret, the clipboard and the rules.
    TClEdit edit(nullptr);
    const uint8_t opts = Data[0];
    edit.SetMultiline(opts & 1);
    if (opts & 2) {
        // Wrapping at a fixed number of characters (measuring needs a window).
        const int32_t fit = (opts >> 4) % 12;
        edit.GetStrings()->SetTextFit([fit](const WideString&) { return fit; });
        edit.SetWordWrap(true);
    }
    edit.SetMaxLength((opts & 4) ? 40 + Data[2] % 16 : 0);
    edit.GetLines()->SetTextStr(u"first line\r\nsecond \xD83D\xDE00 two\r\n\r\nlast\tone");
    edit.GetUndoList()->Clear();
    const WideString before = edit.GetText();
    edit.SetSelStart(Data[1] % (int32_t(before.size()) + 1));
    if (opts & 8) edit.SetSelLength(static_cast<int8_t>(Data[2]) % 8);
    const int32_t length = edit.GetStrings()->GetTextLength();

    const size_t bytes = Size - 3;
    HGLOBAL block = Windows::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (bytes > 0) std::memcpy(Windows::GlobalLock(block), Data + 3, bytes);
    Windows::GlobalUnlock(block);
    if (!Windows::OpenClipboard(nullptr)) std::abort();
    Windows::EmptyClipboard();
    Windows::SetClipboardData(CF_UNICODETEXT, block);
    Windows::CloseClipboard();

    edit.PasteFromClipboard();
    edit.GetStrings()->CheckInvariants();
    const WideString after = edit.GetText();
    if (after.find(u'\0') != WideString::npos) std::abort();
    // The paste adds no more than MaxLength leaves (breaks count as the store counts them).
    if (edit.GetMaxLength() > 0 && edit.GetStrings()->GetTextLength() > std::max(edit.GetMaxLength(), length))
        std::abort();
    while (edit.GetCanUndo())
        edit.Undo();
    edit.GetStrings()->CheckInvariants();
    if (edit.GetText() != before) std::abort();
    return 0;
}

} // namespace cledits_paste_fuzz
