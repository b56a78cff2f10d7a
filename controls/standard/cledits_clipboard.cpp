// The edit's clipboard: cut, copy and paste as UTF-16 text.
#include "controls/standard/cledits.h"

#include "controls/foundation/cltools.h"
#include "platform/gui/clipbrd.h"
#include "platform/rtl/codepages.h"

#include <cstring>

namespace {

// Puts Bytes as one clipboard format in a movable shared block; false when no block could be made.
bool PutBlock(UINT Format, const void* Bytes, size_t Size) {
    HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (h == nullptr) return false;
    void* p = Windows::GlobalLock(h);
    if (p == nullptr) {
        Windows::GlobalFree(h);
        return false;
    }
    std::memcpy(p, Bytes, Size);
    Windows::GlobalUnlock(h);
    if (Windows::SetClipboardData(Format, h) == nullptr) {
        Windows::GlobalFree(h);
        return false;
    }
    return true;
}

// The clipboard's CF_UNICODETEXT block as text: bounded by the block's size (whole units) and cut at
// the first NUL, as another program's block need not end with one.
WideString UnicodeBlockText(HANDLE Block) {
    size_t size = Windows::GlobalSize(Block);
    const auto* p = static_cast<const char16_t*>(Windows::GlobalLock(Block));
    if (p == nullptr) return {};
    size_t units = size / sizeof(char16_t), n = 0;
    while (n < units && p[n] != 0)
        ++n;
    WideString text(p, n);
    Windows::GlobalUnlock(Block);
    return text;
}

} // namespace

void TCustomClEdit::WMCopy(TMessage& Message) {
    Message.Result = 0;
    if (FParts.Options().PasswordChar != 0 || !FParts.State().Sel.HasSelection) return;
    WideString text = GetSelectedText();
    if (!Windows::OpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) return;
    Windows::EmptyClipboard();
    PutBlock(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    if (!Cltools::IsWinNTUp) {
        AnsiString ansi = Codepages::WideToAnsi(text);
        PutBlock(CF_TEXT, ansi.c_str(), ansi.size() + 1);
    }
    Windows::CloseClipboard();
}

void TCustomClEdit::WMCut(TMessage& Message) {
    Message.Result = 0;
    if (FParts.Options().PasswordChar != 0) return;
    WMCopy(Message);
    if (FParts.Options().ReadOnly || !FParts.State().Sel.HasSelection) return;
    if (!DeleteSelection()) return;
    std::weak_ptr<int> alive = FLife;
    ChangeUnlessUserOnly();
    if (alive.expired()) return;
    TriggerSelectionChangeEvent();
}

void TCustomClEdit::WMPaste(TMessage& Message) {
    Message.Result = 0;
    if (FParts.Options().ReadOnly) return;
    WideString text;
    if (!Windows::OpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) return;
    if (HANDLE h = Windows::GetClipboardData(CF_UNICODETEXT)) {
        text = UnicodeBlockText(h);
        Windows::CloseClipboard();
    } else {
        Windows::CloseClipboard();
        text = Codepages::AnsiToWide(Clipbrd::Clipboard()->GetAsText());
    }
    if (text.empty()) return;
    // Breaks counted as they are stored (a lone CR or LF becomes CR LF).
    if (FParts.Options().Multiline) text = ConvertBreaksFormat(text);
    // The pasted text is cut to what MaxLength leaves (counted before the selection goes); text that
    // already fills MaxLength takes nothing, and the selection stays.
    if (!FitMaxLength(text, FStrings->GetTextLength())) return;
    if (!DeleteSelection()) return;
    {
        const TBatch batch(this);
        const TClTextPosition before = InsertAtCaret(text);
        // Recorded before the events: a handler's own edits are steps of their own.
        AddUndo(atInsert, before, CaretPos(), text);
    }
    std::weak_ptr<int> alive = FLife;
    ChangeUnlessUserOnly();
    if (alive.expired()) return;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FParts.State().View.EditRect);
}

void TCustomClEdit::WMClear(TMessage& Message) {
    Message.Result = 0;
    if (!FParts.Options().ReadOnly) SetSelText(WideString());
}

// Cuts Text to what MaxLength leaves beside Length characters, never inside a surrogate pair or a line
// break; false
// when nothing of it fits.
bool TCustomClEdit::FitMaxLength(WideString& Text, int32_t Length) const {
    if (FParts.Options().MaxLength <= 0) return !Text.empty();
    int32_t room = FParts.Options().MaxLength - Length;
    if (room <= 0) return false;
    if (static_cast<int32_t>(Text.size()) > room) {
        size_t keep = static_cast<size_t>(room);
        if (Cledits::IsHighSurrogate(Text[keep - 1])) --keep;
        // Nor a line break: the CR alone would be stored as a whole break.
        if (keep > 0 && FParts.Options().Multiline && Text[keep - 1] == u'\r') --keep;
        Text.resize(keep);
    }
    return !Text.empty();
}

// Inserts Text at the caret with the store and puts the caret (and the anchor) after it. Gives where the
// text went in, for the undo step.
TClTextPosition TCustomClEdit::InsertAtCaret(const WideString& Text) {
    const TClTextPosition at = FStrings->Clamp(CaretPos());
    MoveCaretAfterEdit(FStrings->InsertAt(at, Text));
    return at;
}

void TCustomClEdit::CutToClipboard() {
    Perform(WM_CUT, 0, 0);
}

void TCustomClEdit::CopyToClipboard() {
    Perform(WM_COPY, 0, 0);
}

void TCustomClEdit::PasteFromClipboard() {
    Perform(WM_PASTE, 0, 0);
}
