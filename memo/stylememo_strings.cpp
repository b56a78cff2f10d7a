// Kelvor styled-text memo: the text as string lists (paragraphs, display lines), the form property
// "Strings", and text files in the ANSI code page or in UTF-16.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/safefile.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// UTF-16 files are read in pieces of this many bytes (an even number), so that no allocation follows a
// size the file claims.
constexpr int32_t UnitPiece = 65536;
// The character that joins the pieces of a long paragraph in the form property "Strings".
constexpr char PieceMark = 5;

// High surrogates run from D800 to DBFF. Such a unit is only the first half of a character and
// must be converted together with the unit after it.
bool IsHighSurrogate(char16_t U) {
    return U >= 0xD800 && U < 0xDC00;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The common base

void TStyleMemoStrings::Assign(TPersistent* Source) {
    // Save fills a temporary stream, which is then rewound, since writing leaves the position at
    // its end and the memo would find nothing to read there. The source text is complete in the
    // copy before the memo changes, so a source that views this same memo is copied correctly too.
    auto load = [this](auto&& Save) {
        TMemoryStream ms;
        Save(&ms);
        ms.SetPosition(0);
        FMemo->LoadFromStream(&ms);
    };
    // This test has to come before the one for TStrings, because a TStyleMemoStrings is a TStrings
    // too and would otherwise be saved through the list instead of its memo.
    if (auto* memoStrings = dynamic_cast<TStyleMemoStrings*>(Source)) {
        if (memoStrings == this) return;
        load([&](TStream* S) { memoStrings->GetMemo()->SaveToStream(S); });
        return;
    }
    if (auto* strings = dynamic_cast<TStrings*>(Source)) {
        load([&](TStream* S) { strings->SaveToStream(S); });
        return;
    }
    TStrings::Assign(Source);
}

AnsiString TStyleMemoStrings::GetTextStr() const {
    return FMemo->GetTextPart(0, FMemo->getCharCount());
}

// Only a pointer is handed on, without a length, so text after an embedded NUL is not taken over.
void TStyleMemoStrings::SetTextStr(const AnsiString& Value) {
    FMemo->SetTextBuf(Value.c_str());
}

void TStyleMemoStrings::Clear() {
    FMemo->Clear();
}

void TStyleMemoStrings::SetUpdateState(bool Updating) {
    if (Updating)
        FMemo->BeginUpdate();
    else
        FMemo->EndUpdate();
}

void TStyleMemoStrings::LoadFromStream(TStream* Stream) {
    FMemo->LoadFromStream(Stream);
}

void TStyleMemoStrings::SaveToStream(TStream* Stream) {
    const AnsiString s = GetTextStr();
    Stream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

// The index is taken before the insertion. GetCount leaves out an empty last item: with the text
// "a" CR LF it gives 1, and InsertW then puts S in front of the empty paragraph 1, so S does
// become item 1.
int TStyleMemoStrings::AddW(const WideString& S) {
    const int index = GetCount();
    InsertW(index, S);
    return index;
}

void TStyleMemoStrings::LoadUnits(TStream* Stream, bool BigEndian) {
    // The units are turned into ANSI text piece by piece; a byte that ends a piece without its partner
    // and a high surrogate that waits for its low half are carried into the next piece.
    TMemoryStream ansi;
    std::string bytes;
    std::u16string units;
    char16_t pendingUnit = 0;
    bool havePending = false;
    std::string carry;
    for (;;) {
        // carry holds no byte or one byte, so the buffer is at most one byte longer than
        // UnitPiece.
        bytes.assign(carry);
        const size_t have = bytes.size();
        bytes.resize(have + UnitPiece);
        const int32_t n = Stream->Read(bytes.data() + have, UnitPiece);
        bytes.resize(have + static_cast<size_t>(std::max(n, 0)));
        const bool last = n <= 0;
        // Clearing the lowest bit rounds down to whole units: with 65537 bytes, 65536 are decoded
        // and the last one is carried.
        const size_t whole = bytes.size() & ~size_t(1);
        carry.assign(bytes, whole, std::string::npos);
        units.clear();
        // The high surrogate held back from the previous piece goes first, directly before its low
        // half.
        if (havePending) units.push_back(pendingUnit);
        havePending = false;
        for (size_t i = 0; i < whole; i += 2) {
            const auto b0 = static_cast<uint8_t>(bytes[i]);
            const auto b1 = static_cast<uint8_t>(bytes[i + 1]);
            // The bytes 41 00 give 0041 in little-endian order and 4100 in big-endian order.
            units.push_back(static_cast<char16_t>(BigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
        }
        // Each piece is converted on its own, so a pair split between two calls would be lost as
        // two lone halves. D83D at the end of a piece waits here until DE00 arrives. On the last
        // pass nothing more can follow, so a waiting half is converted alone instead of being held
        // again.
        if (!last && !units.empty() && IsHighSurrogate(units.back())) {
            pendingUnit = units.back();
            havePending = true;
            units.pop_back();
        }
        const AnsiString text = Codepages::WideToAnsi(units);
        ansi.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        // An odd last byte belongs to no character.
        if (last) break;
    }
    // The memo is touched only now, so an exception while reading or converting leaves its text as
    // it was.
    ansi.SetPosition(0);
    FMemo->LoadFromStream(&ansi);
}

void TStyleMemoStrings::LoadFromStreamW(TStream* Stream) {
    LoadUnits(Stream, false);
}

void TStyleMemoStrings::SaveToStreamW(TStream* Stream) {
    const std::string bytes = Codepages::WideToUtf16LE(Codepages::AnsiToWide(FMemo->GetTextContent()));
    Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStyleMemoStrings::LoadFromFileW(const AnsiString& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStreamW(&f);
}

void TStyleMemoStrings::SaveToFileW(const AnsiString& FileName) {
    TSafeFileWriter f(FileName);
    SaveToStreamW(f.Stream());
    // Commit is reached only when the whole text has been converted and written without an
    // exception.
    f.Commit();
}

void TStyleMemoStrings::LoadFromFileAuto(const AnsiString& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadAuto(&f);
}

void TStyleMemoStrings::LoadAuto(TStream* Stream) {
    // The position is kept because the stream need not start at 0 and the two bytes read as a mark
    // may turn out to be text.
    const int64_t start = Stream->GetPosition();
    if (Classes::BytesLeft(Stream) >= 3) {
        uint8_t mark[2] = {0, 0};
        if (Stream->Read(mark, 2) == 2) {
            // After a match the stream stays behind the mark, where LoadUnits expects the first
            // unit.
            if (mark[0] == 0xFF && mark[1] == 0xFE) {
                LoadUnits(Stream, false);
                return;
            }
            if (mark[0] == 0xFE && mark[1] == 0xFF) {
                LoadUnits(Stream, true);
                return;
            }
        }
        // Without a mark the two bytes belong to the ANSI text and are read again. This also
        // covers a read that returned fewer than two.
        Stream->SetPosition(start);
    }
    FMemo->LoadFromStream(Stream);
}

void TStyleMemoStrings::SaveToFileWithSig(const AnsiString& FileName) {
    TSafeFileWriter f(FileName);
    const uint8_t mark[2] = {0xFF, 0xFE};
    f.Stream()->WriteBuffer(mark, 2);
    SaveToStreamW(f.Stream());
    f.Commit();
}

void TStyleMemoStrings::DefineProperties(TFiler* Filer) {
    // The last argument tells the filer whether there is anything to store: a memo without
    // characters writes no "Strings" property.
    Filer->DefineProperty(
        "Strings", [this](TReader* Reader) { ReadData(Reader); },
        [this](TWriter* Writer) { WriteData(Writer); }, FMemo->getCharCount() > 0);
}

void TStyleMemoStrings::ReadData(TReader* Reader) {
    Reader->ReadListBegin();
    TUpdateBracket bracket(FMemo);
    FMemo->Clear();
    int32_t par = 0;
    while (!Reader->EndOfList()) {
        AnsiString text;
        if (Reader->NextValue() == vaWString) {
            text = Codepages::WideToAnsi(Reader->ReadWideString());
        } else {
            // A long paragraph comes in pieces; each but the last ends with the piece mark.
            text = Reader->ReadString();
            // The pieces "abc" plus mark and "def" join to "abcdef". If the list ends after a
            // marked piece, the text so far is kept without its mark.
            while (!text.empty() && text.back() == PieceMark) {
                text.pop_back();
                if (Reader->EndOfList()) break;
                text += Reader->ReadString();
            }
        }
        // Paragraphs are numbered as they are read, so that an empty first paragraph keeps its place.
        FMemo->setParsBuf(par++, text.c_str());
    }
    Reader->ReadListEnd();
}

void TStyleMemoStrings::WriteData(TWriter* Writer) {
    Writer->WriteListBegin();
    // The loop runs over GetParCount, not GetCount, so an empty last paragraph is written as well:
    // "a" CR LF gives the two strings "a" and "".
    for (int32_t i = 0; i < FMemo->GetParCount(); ++i)
        Writer->WriteString(FMemo->getParString(i));
    Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------------------------------
// Paragraph items

namespace {

// Needs at least one paragraph in the store; with none, the index would be -1 and getParPointers
// would raise ERangeError.
bool LastParEmpty(TStyleMemo* Memo) {
    return GetParLength(Memo->GetParagraphs()->getParPointers(Memo->GetParCount() - 1)) == 0;
}

// Adds S as a new last paragraph: after the last one when it holds text, else in its place with a break
// after it.
void AddParagraph(TStyleMemo* Memo, const AnsiString& S) {
    // An empty last paragraph means that the text is empty or ends in a break. Adding "x" to "a"
    // CR LF fills paragraph 1 and leaves a new empty paragraph 2, so the text still ends in a
    // break; adding it to "a" makes "x" paragraph 1 with no break after it.
    const int32_t last = Memo->GetParCount() - 1;
    if (!LastParEmpty(Memo))
        Memo->setParString(last + 1, S);
    else
        Memo->setParString(last, S + "\r\n");
}

} // namespace

AnsiString TStyleParaStrings::Get(int Index) const {
    return FMemo->getParString(Index);
}

int TStyleParaStrings::GetCount() const {
    // "a" CR LF "b" CR LF has three paragraphs and counts as 2 items; an empty memo counts as 0.
    return FMemo->GetParCount() - (LastParEmpty(FMemo) ? 1 : 0);
}

void TStyleParaStrings::Put(int Index, const AnsiString& S) {
    FMemo->setParString(Index, S);
}

int TStyleParaStrings::Add(const AnsiString& S) {
    AddParagraph(FMemo, S);
    return GetCount() - 1;
}

void TStyleParaStrings::Delete(int Index) {
    // An Index outside the paragraphs raises ERangeError here, before the selection is changed.
    const ParInfo* p = FMemo->GetParagraphs()->getParPointers(Index);
    // The two extra characters are the CR LF after the paragraph, which the last one lacks. In
    // "ab" CR LF "cd", deleting item 0 selects 4 characters and deleting item 1 selects 2.
    const int32_t n = GetParLength(p) + (Index < FMemo->GetParCount() - 1 ? 2 : 0);
    FMemo->setSelLength(0);
    FMemo->setSelStart(p->StartPos);
    FMemo->setSelLength(n);
    FMemo->ClearSelection();
}

void TStyleParaStrings::Insert(int Index, const AnsiString& S) {
    FMemo->setSelLength(0);
    // Any other Index, negative ones included, appends at the end of the text, where the break has
    // to come before S instead of after it.
    if (Index >= 0 && Index < FMemo->GetParCount()) {
        FMemo->setSelStart(FMemo->getParsOffset(Index));
        FMemo->setSelText(S + "\r\n");
    } else {
        FMemo->setSelStart(FMemo->getCharCount());
        FMemo->setSelText("\r\n" + S);
    }
}

void TStyleParaStrings::GetItemsW(int Index, WideString& S) {
    S = Codepages::AnsiToWide(Get(Index));
}

void TStyleParaStrings::SetItemsW(int Index, const WideString& S) {
    Put(Index, Codepages::WideToAnsi(S));
}

void TStyleParaStrings::InsertW(int Index, const WideString& S) {
    Insert(Index, Codepages::WideToAnsi(S));
}

// ---------------------------------------------------------------------------------------------------
// Display-line items

AnsiString TStyleLinesStrings::Get(int Index) const {
    return FMemo->getLineString(Index);
}

int TStyleLinesStrings::GetCount() const {
    const int32_t total = FMemo->getTotalLineCount();
    const ParInfo* p = FMemo->GetParagraphs()->getParPointers(FMemo->GetParCount() - 1);
    // Lines are counted from 0 within the paragraph, so this is the last display line of the whole
    // text; it is empty when its Start is not before its Stop.
    const LineInfo last = GetLineInfo(p, GetLineCount(p) - 1);
    return total - (last.Start >= last.Stop ? 1 : 0);
}

void TStyleLinesStrings::SelectLine(int Index, bool WithBreak) {
    FMemo->setSelLength(0);
    // The line is selected first so that the selection start can be read as the line's start; the
    // length is set last.
    FMemo->setSelLine(Index);
    const int32_t start = FMemo->getSelStart();
    int32_t n = static_cast<int32_t>(FMemo->getLineString(Index).size());
    if (WithBreak) {
        const int32_t par = FMemo->getSelPar();
        const ParInfo* p = FMemo->GetParagraphs()->getParPointers(par);
        // Only the line that ends its paragraph has a break after it. For a paragraph at 10 with
        // 20 characters, wrapped after 12, the first line ends at 22 and gets none, while the
        // second ends at 30 and grows from 8 to 10.
        if (start + n == p->StartPos + GetParLength(p)) n += 2;
    }
    FMemo->setSelLength(n);
}

void TStyleLinesStrings::Put(int Index, const AnsiString& S) {
    // The limit is the full line count, so the empty last line that GetCount leaves out can still
    // be written. An Index outside it is ignored without an exception.
    if (Index < 0 || Index >= FMemo->getTotalLineCount()) return;
    SelectLine(Index, false);
    FMemo->setSelText(S);
    FMemo->ScrollInView();
}

int TStyleLinesStrings::Add(const AnsiString& S) {
    AddParagraph(FMemo, S);
    FMemo->setSelLength(0);
    FMemo->setSelStart(FMemo->getCharCount());
    FMemo->ScrollInView();
    // S becomes a paragraph, not one line: if it wraps into three display lines, the result is the
    // index of the third.
    return GetCount() - 1;
}

void TStyleLinesStrings::Delete(int Index) {
    // Unlike Put, this stops at GetCount, so an empty last line cannot be deleted.
    if (Index < 0 || Index >= GetCount()) return;
    SelectLine(Index, true);
    FMemo->ClearSelection();
    FMemo->ScrollInView();
}

void TStyleLinesStrings::Insert(int Index, const AnsiString& S) {
    const int32_t lines = FMemo->getTotalLineCount();
    // Index may equal the line count, which appends S as a new paragraph at the end.
    if (Index < 0 || Index > lines) return;
    FMemo->setSelLength(0);
    if (Index < lines) {
        FMemo->setSelLine(Index);
        FMemo->setSelText(S + "\r\n");
    } else {
        FMemo->setSelStart(FMemo->getCharCount());
        FMemo->setSelText("\r\n" + S);
    }
    FMemo->ScrollInView();
}

void TStyleLinesStrings::GetItemsW(int Index, WideString& S) {
    S = Codepages::AnsiToWide(Get(Index));
}

void TStyleLinesStrings::SetItemsW(int Index, const WideString& S) {
    Put(Index, Codepages::WideToAnsi(S));
}

void TStyleLinesStrings::InsertW(int Index, const WideString& S) {
    Insert(Index, Codepages::WideToAnsi(S));
}
