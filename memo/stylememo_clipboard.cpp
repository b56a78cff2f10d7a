// Kelvor styled-text memo: the clipboard and column blocks. Copies put the selection as plain text in the
// memo's code page (the one of its font's character set); a column block goes with the entry that other
// editors read as "the text is a column block" (the registered format "Borland IDE Block Type" holding
// the byte 2), and a paste that finds that entry inserts the text row by row at the caret's column.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/gdi.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The byte of the block-type entry that marks a column block.
constexpr uint8_t ColumnBlockMark = 2;

// Opens the clipboard object for a scope.
class TClipboardScope {
public:
    TClipboardScope() { Clipbrd::Clipboard()->Open(); }
    ~TClipboardScope() { Clipbrd::Clipboard()->Close(); }
    TClipboardScope(const TClipboardScope&) = delete;
    TClipboardScope& operator=(const TClipboardScope&) = delete;
};

} // namespace

UINT Stylememo::GetBlockTypeFormat() {
    if (BlockTypeFormat == 0) BlockTypeFormat = Windows::RegisterClipboardFormat("Borland IDE Block Type");
    return BlockTypeFormat;
}

uint32_t TStyleMemo::ClipboardCodePage() const {
    return Gdi::CharsetCodePage(GetFont()->GetCharset());
}

// ---------------------------------------------------------------------------------------------------
// Copy, cut and paste

void TStyleMemo::CopyToClipboard() {
    if (FParts.State().Sel.Length == 0) return;
    const bool column = FParts.State().Sel.ColumnBlock;
    AnsiString text = getSelText();
    if (FParts.Options().Settings.Options.Contains(pmoPlainClipboard)) text = StripCodes(text);
    TClipboardScope open;
    Clipbrd::Clipboard()->SetAsText(text, ClipboardCodePage());
    if (column) Clipbrd::Clipboard()->SetBuffer(GetBlockTypeFormat(), &ColumnBlockMark, 1);
}

void TStyleMemo::CutToClipboard() {
    CopyToClipboard();
    setSelText(AnsiString());
}

bool TStyleMemo::ClipboardHoldsColumnBlock() {
    const UINT format = GetBlockTypeFormat();
    if (format == 0 || !Clipbrd::Clipboard()->HasFormat(format)) return false;
    TClipboardScope open;
    HANDLE h = Windows::GetClipboardData(format);
    if (h == nullptr || Windows::GlobalSize(h) < 1) return false;
    const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(h));
    const bool column = p != nullptr && p[0] == ColumnBlockMark;
    Windows::GlobalUnlock(h);
    return column;
}

void TStyleMemo::PasteFromClipboard() {
    TKeepBlockScope<TStyleMemo> keep(this, FParts.Options().Settings.Options.Contains(pmoNoOverwriteBlocks));
    const bool column =
        FParts.Options().Settings.Options.Contains(pmoBlockSelection) && ClipboardHoldsColumnBlock();
    if (!Clipbrd::Clipboard()->HasFormat(CF_TEXT)) return;
    FParts.Set(KELVOR_PART(State.Sel.Moved), true, "PasteFromClipboard", pcNone);
    const AnsiString text = Clipbrd::Clipboard()->GetAsText(ClipboardCodePage());
    if (column)
        InsertBlock(text);
    else
        setSelText(text);
    // The next typing starts an undo record of its own.
    FParts.Set(KELVOR_PART(State.Sel.Moved), true, "PasteFromClipboard", pcNone);
}

// ---------------------------------------------------------------------------------------------------
// Column blocks

void TStyleMemo::InsertBlock(const AnsiString& Text) {
    TKeepBlockScope<TStyleMemo> keep(this, FParts.Options().Settings.Options.Contains(pmoNoOverwriteBlocks));
    TStringList rows;
    rows.SetTextStr(Text);
    // The caret's column in blank widths (the caret may stand in virtual space beyond its line); without
    // a window, where nothing is measured, its column in characters.
    int32_t column;
    if (HasWindow())
        column = (FParts.State().Caret.X + FViewport.DisplayLeft - FFormat.LeftMargin) /
                 std::max(FMetrics.CharWidth, 1);
    else
        column = OffsetToCol(FParts.State().Nav.Caret->GetPar(), FParts.State().Nav.Caret->GetOffset(),
                             FFormat.TabStops, GetStaticFormat()) +
                 static_cast<int32_t>(FParts.State().Sel.PadSpaces.size());
    column = std::max(column, 0);
    const int32_t first = FParts.State().Nav.SelStart->GetParNb();
    // One bracket: the rows are one undo group and one end of change.
    Classes::WithUpdate(*FObjects.Lines, [&] {
        for (int i = 0; i < rows.GetCount(); ++i) {
            const int32_t par = first + i;
            while (par >= GetParCount())
                FObjects.ParaStrings->Add(AnsiString());
            const ParInfo* p = FParagraphs->getParPointers(par);
            const int32_t offset = ColToOffset(p, column, FFormat.TabStops, GetStaticFormat());
            const int32_t extra = ColToExtra(p, column, FFormat.TabStops, GetStaticFormat());
            setSelStart(p->StartPos + offset);
            AnsiString row(static_cast<size_t>(std::max(extra, 0)), ' ');
            row += rows.Get(i);
            setSelText(row);
        }
    });
    if (FUpdateCount == 0) ScrollInView();
}

AnsiString TStyleMemo::SelectedBlockText() {
    if (!FParts.State().Sel.ColumnBlock || FParts.State().Sel.Length == 0) return AnsiString();
    const int32_t lo = std::min(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2);
    const int32_t hi = std::max(FParts.State().Sel.BlockCol1, FParts.State().Sel.BlockCol2);
    const bool codes = GetStaticFormat();
    AnsiString r;
    for (int32_t par = FParts.State().Nav.SelStart->GetParNb(); par <= FParts.State().Nav.SelEnd->GetParNb();
         ++par) {
        const ParInfo* p = FParagraphs->getParPointers(par);
        const int32_t a = ColToOffset(p, lo, FFormat.TabStops, codes);
        const int32_t b = ColToOffset(p, hi, FFormat.TabStops, codes);
        if (a < b) r.append(p->ParText + a, static_cast<size_t>(b - a));
        r += "\r\n";
    }
    return r;
}

void TStyleMemo::SelectBlock(int32_t Col1, int32_t Par1, int32_t Par2, int32_t Col2) {
    FParts.Mutate("SelectBlock", pcNone, [&](auto& parts) {
        if (FFormat.WordWrap) return;
        const int32_t last = GetParCount() - 1;
        Par1 = std::clamp(Par1, 0, last);
        Par2 = std::clamp(Par2, 0, last);
        // Character Col of a paragraph's first display line (at most its end).
        auto at = [this](int32_t Par, int32_t Col) {
            const ParInfo* p = FParagraphs->getParPointers(Par);
            const LineInfo l = GetLineInfo(p, 0);
            return std::clamp(Col, 0, l.Stop - l.Start);
        };
        const int32_t reached = at(Par2, Col2);
        setSelStart(FParagraphs->getParPointers(Par2)->StartPos + reached);
        const int32_t other = FParagraphs->getParPointers(Par1)->StartPos + at(Par1, Col1);
        setSelLength(other - getSelStart());
        parts.State.Sel.PadSpaces.assign(static_cast<size_t>(std::max(Col2 - reached, 0)), ' ');
        parts.State.Sel.ColumnBlock = true;
        UpdateCaret();
        parts.State.Sel.BlockCol1 = Col1;
        parts.State.Sel.BlockCol2 = Col2;
    });
}

// ---------------------------------------------------------------------------------------------------
// What menus and tool bars may offer

bool TStyleMemo::CanCut() {
    return !FParts.Options().Settings.ReadOnly && !FParts.Options().Settings.DisplayOnly &&
           FParts.State().Sel.Length != 0;
}

bool TStyleMemo::CanDelete() {
    return CanCut();
}

bool TStyleMemo::CanCopy() {
    return !FParts.Options().Settings.DisplayOnly && FParts.State().Sel.Length != 0;
}

bool TStyleMemo::CanPaste() {
    return !FParts.Options().Settings.ReadOnly && !FParts.Options().Settings.DisplayOnly;
}

bool TStyleMemo::CanSelectAll() {
    return !FParts.Options().Settings.DisplayOnly && getCharCount() > 0;
}

void TStyleMemo::WMCut(TMessage&) {
    CutToClipboard();
    ScrollInView();
}

void TStyleMemo::WMCopy(TMessage&) {
    CopyToClipboard();
}

void TStyleMemo::WMPaste(TMessage&) {
    PasteFromClipboard();
    ScrollInView();
}

void TStyleMemo::WMUndo(TMessage&) {
    Undo();
}
