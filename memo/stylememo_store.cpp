// Kelvor styled-text memo: the block array, the paragraph store with its accessors, loading and saving
// text, and the store's bookkeeping and consistency check.
#include "memo/stylememo_model.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace Pmsupport;

namespace {

// Paragraph records per block (blocks of 32768 bytes in the original record layout).
constexpr int32_t ParsPerBlock = 1820;
constexpr TColor clNoneColor = 536870911;

[[noreturn]] void RaiseRange() {
    throw ERangeError("List index out of bounds");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TDynArray2

TDynArray2::TDynArray2(uint16_t ItemSize, uint16_t ItemStride, uint16_t PerBlock)
    : FItemSize(ItemSize), FItemStride(std::max(ItemStride, ItemSize)), FPerBlock(PerBlock ? PerBlock : 1) {}

TDynArray2::~TDynArray2() = default;

// Bounds are checked against FCount, not FCapacity, so reserved but unused slots raise
// ERangeError. Code that already knows its index is in range calls Slot directly and skips this
// check.
void* TDynArray2::GetPointer(int32_t Index) const {
    if (Index < 0 || Index >= FCount) RaiseRange();
    return Slot(Index);
}

void TDynArray2::GetItem(int32_t Index, void* Item) const {
    std::memcpy(Item, GetPointer(Index), FItemSize);
}

void TDynArray2::SetItem(int32_t Index, const void* Item) {
    std::memcpy(GetPointer(Index), Item, FItemSize);
}

// SetCount goes first so that the new slot exists before the copy. Growth adds blocks without
// moving the old ones, so pointers to existing records stay valid. If the allocation throws,
// FCount still has its old value.
int32_t TDynArray2::Add(const void* Item) {
    SetCount(FCount + 1);
    std::memcpy(Slot(FCount - 1), Item, FItemSize);
    return FCount - 1;
}

// Rounds up to whole blocks and does not go below FCount, so records in use are kept. With 1820
// records per block, a Value of 1821 gives (1821 + 1819) / 1820 = 2 blocks and a capacity of 3640.
void TDynArray2::SetCapacity(int32_t Value) {
    if (Value < FCount) Value = FCount;
    if (Value < 0) Value = 0;
    size_t blocks = (static_cast<size_t>(Value) + FPerBlock - 1) / FPerBlock;
    while (FBlocks.size() > blocks)
        FBlocks.pop_back();
    while (FBlocks.size() < blocks)
        FBlocks.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(FPerBlock) * FItemStride));
    FCapacity = static_cast<int32_t>(blocks * FPerBlock);
}

// Shrinking only lowers FCount: the blocks and the bytes in the dropped slots stay as they were.
// Whatever those records own must be released beforehand, and a later growth shows the old bytes
// again until they are overwritten.
void TDynArray2::SetCount(int32_t Value) {
    if (Value < 0) Value = 0;
    if (Value > FCapacity) SetCapacity(Value);
    FCount = Value;
}

// Copies in the direction that keeps overlapping ranges intact: moving 3 items from 0 to 1 copies
// 2 to 3, 1 to 2, then 0 to 1. FCount is unchanged and the vacated slots keep their old bytes, so
// for a while two records may hold the same pointers. The caller must make room and overwrite the
// leftovers.
void TDynArray2::MoveItems(int32_t From, int32_t To, int32_t Count) {
    if (Count <= 0 || From == To) return;
    if (To < From) {
        for (int32_t i = 0; i < Count; ++i)
            std::memcpy(Slot(To + i), Slot(From + i), FItemSize);
    } else {
        for (int32_t i = Count - 1; i >= 0; --i)
            std::memcpy(Slot(To + i), Slot(From + i), FItemSize);
    }
}

// ---------------------------------------------------------------------------------------------------
// Paragraph text buffers and accessors

namespace Stylememo {

namespace {
// Distance from the start of the malloc block to the first character. The 64-bit size occupies the
// first 8 bytes; the full 16 keep the text on a rounder address.
constexpr size_t TextHeader = 16;
}

// Size must include the terminating zero, so callers pass length + 1; zero or less throws. The
// result points past the header, so it has to go back through ParTextFree and not straight to
// free. Only the first character is initialised.
char* ParTextAlloc(int64_t Size) {
    if (Size <= 0 || Size > INT32_MAX) throw Exception("Text too long");
    auto* raw = static_cast<uint8_t*>(std::malloc(TextHeader + static_cast<size_t>(Size)));
    if (raw == nullptr) throw EOutOfMemory("Out of memory");
    std::memcpy(raw, &Size, sizeof Size);
    char* text = reinterpret_cast<char*>(raw + TextHeader);
    text[0] = 0;
    return text;
}

// Valid only for buffers from ParTextAlloc, because it reads the header in front of the text. Text
// lying in a load buffer has no such header, so check pmpOwnTextBuffer before asking.
int64_t ParTextSize(const char* Text) {
    if (Text == nullptr) return 0;
    int64_t size;
    std::memcpy(&size, reinterpret_cast<const uint8_t*>(Text) - TextHeader, sizeof size);
    return size;
}

void ParTextFree(char* Text) {
    if (Text != nullptr) std::free(reinterpret_cast<uint8_t*>(Text) - TextHeader);
}

// Gives one control character per set toggle in a fixed order, so italic plus bold yields the
// bytes 1, 2. An empty set yields an empty string.
AnsiString CompensationCodes(TStyleFontStyles Toggles) {
    AnsiString r;
    if (Toggles & Bit(pmfsUnderline)) r.push_back(21);
    if (Toggles & Bit(pmfsItalic)) r.push_back(1);
    if (Toggles & Bit(pmfsBold)) r.push_back(2);
    if (Toggles & Bit(pmfsHighlight)) r.push_back(3);
    if (Toggles & Bit(pmfsAltFont)) r.push_back(4);
    return r;
}

// The pmpHasExtra state decides which member of LenOrExtra is valid; the accessors below all test
// it before touching either one.
int32_t GetParLength(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->ParLength : P->LenOrExtra.Compact.Len;
}

// Lengths up to 65534 fit the compact form; 65535 and above switch to the extra record, and
// CheckIntegrity holds the same limit. A paragraph does not return to compact here. In the extra
// form the line ends are not adjusted, so the caller has to set the lines too, or the last Stop no
// longer equals the length.
void SetParLength(ParInfo* P, int32_t Length) {
    if (Length < 0) Length = 0;
    if (!HasState(P, pmpHasExtra) && Length < 65535) {
        P->LenOrExtra.Compact.Len = static_cast<uint16_t>(Length);
        return;
    }
    SetParExtras(P);
    P->LenOrExtra.Extra->ParLength = Length;
}

// MoreLines holds just the lines after the first, so even an empty paragraph counts as one line.
int32_t GetLineCount(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? 1 + static_cast<int32_t>(P->LenOrExtra.Extra->MoreLines.size()) : 1;
}

int32_t LineOfOffset(const ParInfo* P, int32_t Offset) {
    if (!HasState(P, pmpHasExtra)) return 0;
    const ParExtraInfo* x = P->LenOrExtra.Extra;
    if (x->MoreLines.empty() || x->FirstLineInfo.Stop > Offset) return 0;
    // Binary search over the ends of the further lines.
    auto it = std::upper_bound(x->MoreLines.begin(), x->MoreLines.end(), Offset,
                               [](int32_t O, const LineInfo& L) { return O < L.Stop; });
    return it == x->MoreLines.end() ? static_cast<int32_t>(x->MoreLines.size())
                                    : 1 + static_cast<int32_t>(it - x->MoreLines.begin());
}

// The compact form stores only length and width; the remaining values are rebuilt as one line
// spanning the whole text with no starting style. SetFirstLine keeps a paragraph compact only when
// its line matches this pattern.
void GetFirstLine(const ParInfo* P, LineInfo& Line) {
    if (HasState(P, pmpHasExtra)) {
        Line = P->LenOrExtra.Extra->FirstLineInfo;
        return;
    }
    int32_t len = P->LenOrExtra.Compact.Len;
    int32_t w = P->LenOrExtra.Compact.Width;
    Line = LineInfo{0, len, w, w, 0, len, 0, 0};
}

LineInfo GetLineInfo(const ParInfo* P, int32_t K) {
    LineInfo l;
    if (K <= 0) {
        GetFirstLine(P, l);
        return l;
    }
    return P->LenOrExtra.Extra->MoreLines[static_cast<size_t>(K - 1)];
}

// Stays compact while the line covers the whole text, its width fits 16 bits and it starts without
// style or run. The test compares Stop with the stored length, so call SetParLength before this.
// With a non-zero starting style the extra record is created.
void SetFirstLine(ParInfo* P, const LineInfo& Line) {
    if (!HasState(P, pmpHasExtra)) {
        int32_t len = P->LenOrExtra.Compact.Len;
        if (Line.Start == 0 && Line.Stop == len && Line.TextWidth >= 0 && Line.TextWidth <= 65535 &&
            Line.JustifyFrom >= len && Line.StartStyle == 0 && Line.StartDyn == 0) {
            P->LenOrExtra.Compact.Width = static_cast<uint16_t>(Line.TextWidth);
            return;
        }
        SetParExtras(P);
    }
    P->LenOrExtra.Extra->FirstLineInfo = Line;
}

TStyleFontStyles GetStartAttrib(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->FirstLineInfo.StartStyle : 0;
}

// Zero is what a compact paragraph reports anyway, so storing it needs no extra record.
void SetStartAttrib(ParInfo* P, TStyleFontStyles Style) {
    if (!HasState(P, pmpHasExtra)) {
        if (Style == 0) return;
        SetParExtras(P);
    }
    P->LenOrExtra.Extra->FirstLineInfo.StartStyle = Style;
}

int32_t GetDynCount(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? static_cast<int32_t>(P->LenOrExtra.Extra->Dyns.size()) : 0;
}

void SetDynCount(ParInfo* P, int32_t Count) {
    if (Count < 0) Count = 0;
    if (!HasState(P, pmpHasExtra)) {
        if (Count == 0) return;
        SetParExtras(P);
    }
    P->LenOrExtra.Extra->Dyns.resize(static_cast<size_t>(Count));
}

// Compact paragraphs share one static empty array, so callers can iterate without a test.
// Otherwise the reference points into the extra record and ends with it.
const TDynInfoArray& GetDynArray(const ParInfo* P) {
    static const TDynInfoArray Empty;
    return HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->Dyns : Empty;
}

// Binary search that relies on Dyns being sorted by RunPos. For runs at 0, 5, 5, 9 and offset 5
// this gives index 1, the first run at that offset, while RunAfter gives 3. Both return the array
// size when no run qualifies.
int32_t RunAtOrAfter(const ParInfo* P, int32_t Offset) {
    const TDynInfoArray& d = GetDynArray(P);
    return static_cast<int32_t>(
        std::lower_bound(d.begin(), d.end(), Offset,
                         [](const DynInfoRec& R, int32_t O) { return R.RunPos < O; }) -
        d.begin());
}

int32_t RunAfter(const ParInfo* P, int32_t Offset) {
    const TDynInfoArray& d = GetDynArray(P);
    return static_cast<int32_t>(
        std::upper_bound(d.begin(), d.end(), Offset,
                         [](int32_t O, const DynInfoRec& R) { return O < R.RunPos; }) -
        d.begin());
}

void SetParDyns(ParInfo* P, const TDynInfoArray& Dyns) {
    if (!HasState(P, pmpHasExtra)) {
        if (Dyns.empty()) return;
        SetParExtras(P);
    }
    P->LenOrExtra.Extra->Dyns = Dyns;
}

// Falls back to the shared DefaultDyn record, which must not be written through this pointer:
// every paragraph without its own starting run refers to it, and CheckIntegrity tests that it is
// still unchanged.
DynInfoRec* GetStartDynAttrib(const ParInfo* P) {
    if (HasState(P, pmpHasExtra) && P->LenOrExtra.Extra->StartDyn != nullptr)
        return P->LenOrExtra.Extra->StartDyn;
    return DefaultDyn();
}

// In a starting run RunPos serves as a reference count, not a text position. With Copy a new
// record starts at count 1; without it the given record is shared and its count raised, so Run
// must then be a counted record and not an element of Dyns. An inactive or null Run means the
// default.
void SetStartDynAttrib(ParInfo* P, DynInfoRec* Run, bool Copy) {
    DynInfoRec* old = HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->StartDyn : nullptr;
    DynInfoRec* fresh = DefaultDyn();
    if (Run != nullptr && Run != DefaultDyn() && (Run->Attr & pmDynActive)) {
        if (Copy) {
            fresh = new DynInfoRec(*Run);
            fresh->RunPos = 1;
        } else {
            fresh = Run;
            ++fresh->RunPos;
        }
    }
    if (fresh != DefaultDyn()) SetParExtras(P);
    if (HasState(P, pmpHasExtra)) P->LenOrExtra.Extra->StartDyn = fresh;
    // Dropped last, after the new reference has been counted. If Run is the record already in
    // place, dropping it first could take its count to zero while it is still needed.
    RemoveRef(old);
}

TColor pmsGetParForegnd(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->Foregnd : -1;
}

// A compact paragraph already reads as -1, so neither of the two "no colour" values is worth an
// extra record. Passing clNoneColor there leaves -1 as the value read back; with an extra record
// the value is stored as given.
void pmsSetParForegnd(ParInfo* P, TColor Color) {
    if (!HasState(P, pmpHasExtra) && (Color == -1 || Color == clNoneColor)) return;
    SetParExtras(P);
    P->LenOrExtra.Extra->Foregnd = Color;
}

TColor pmsGetParBackgnd(const ParInfo* P) {
    return HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->Backgnd : -1;
}

void pmsSetParBackgnd(ParInfo* P, TColor Color) {
    if (!HasState(P, pmpHasExtra) && (Color == -1 || Color == clNoneColor)) return;
    SetParExtras(P);
    P->LenOrExtra.Extra->Backgnd = Color;
}

// Level 1 has its flag in Blocks, so ordinary single-level blocks need no extra record. Levels 2
// to 33 use bits 0 to 31 of CollapsedLevels: level 5 is bit 3. Levels outside that range read as
// not collapsed.
bool pmsGetParCollapsed(const ParInfo* P, int32_t Level) {
    if (Level <= 0) return false;
    if (Level == 1) return (P->Blocks & Bit(pmbCollapsed)) != 0;
    if (Level > 33 || !HasState(P, pmpHasExtra)) return false;
    return (P->LenOrExtra.Extra->CollapsedLevels >> (Level - 2)) & 1u;
}

void pmsSetParCollapsed(ParInfo* P, int32_t Level, bool Collapsed) {
    if (Level <= 0 || Level > 33) return;
    if (Level == 1) {
        if (Collapsed)
            P->Blocks |= Bit(pmbCollapsed);
        else
            P->Blocks &= static_cast<uint8_t>(~Bit(pmbCollapsed));
        return;
    }
    if (!HasState(P, pmpHasExtra)) {
        if (!Collapsed) return;
        SetParExtras(P);
    }
    uint32_t bit = 1u << (Level - 2);
    if (Collapsed)
        P->LenOrExtra.Extra->CollapsedLevels |= bit;
    else
        P->LenOrExtra.Extra->CollapsedLevels &= ~bit;
}

// The low five bits of Blocks hold the level, 0 to 31; the start, end and collapsed flags share
// the same byte.
int32_t pmsGetParBlockLevel(const ParInfo* P) {
    return P->Blocks & 0x1F;
}

// The level in force just before this paragraph. Without the start flag it equals the paragraph's
// own level; otherwise the number of levels opened is subtracted, so level 5 with StartLevels 2
// gives 3. Level 1 can only have been opened from 0, so no stored count is needed.
int32_t pmsGetParBlockStartLevel(const ParInfo* P) {
    int32_t level = P->Blocks & 0x1F;
    if (!(P->Blocks & Bit(pmbStartBlock))) return level;
    if (level <= 1) return 0;
    int32_t n = HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->StartLevels : 1;
    return std::max(0, level - n);
}

int32_t pmsGetParBlockEndLevel(const ParInfo* P) {
    int32_t level = P->Blocks & 0x1F;
    if (!(P->Blocks & Bit(pmbEndBlock))) return level;
    if (level <= 1) return 0;
    int32_t n = HasState(P, pmpHasExtra) ? P->LenOrExtra.Extra->EndLevels : 1;
    return std::max(0, level - n);
}

// Start and end level are clamped to at most Level. For (1, 3, 2) both flags are set, with
// StartLevels 2 and EndLevels 1, and the getters return 1 and 2 again. The collapsed flag for
// level 1 is carried over.
void pmsSetParBlockLevels(ParInfo* P, int32_t StartLevel, int32_t Level, int32_t EndLevel) {
    Level = std::clamp(Level, 0, 31);
    StartLevel = std::clamp(StartLevel, 0, Level);
    EndLevel = std::clamp(EndLevel, 0, Level);
    uint8_t b = static_cast<uint8_t>((P->Blocks & Bit(pmbCollapsed)) | Level);
    if (StartLevel < Level) b |= Bit(pmbStartBlock);
    if (EndLevel < Level) b |= Bit(pmbEndBlock);
    P->Blocks = b;
    // From level 2 on, a paragraph can open or close several levels at once, which the flags alone
    // cannot express. CheckIntegrity therefore insists on the extra record here.
    if (Level >= 2) SetParExtras(P);
    if (HasState(P, pmpHasExtra)) {
        P->LenOrExtra.Extra->StartLevels = static_cast<uint8_t>(Level - StartLevel);
        P->LenOrExtra.Extra->EndLevels = static_cast<uint8_t>(Level - EndLevel);
    }
}

// Hidden paragraphs take no lines. A paragraph that opens blocks shrinks to one line if any level
// it opens is collapsed: going from level 1 to 4 tests levels 2, 3 and 4. Whoever changes these
// states must also shift FirstLine of the following paragraphs and adjust VisibleLines.
int32_t GetVisibleLineCount(const ParInfo* P) {
    if (HasState(P, pmpHidden)) return 0;
    if (P->Blocks & Bit(pmbStartBlock)) {
        int32_t level = P->Blocks & 0x1F;
        for (int32_t l = pmsGetParBlockStartLevel(P) + 1; l <= level; ++l)
            if (pmsGetParCollapsed(P, l)) return 1;
    }
    return GetLineCount(P);
}

// Switches to the extra form without changing what the accessors report. The record is allocated
// before P is touched, so a failed allocation leaves the paragraph as it was. Calling it again
// does nothing; ReleasePar deletes the record.
void SetParExtras(ParInfo* P) {
    if (HasState(P, pmpHasExtra)) return;
    auto* x = new ParExtraInfo;
    // Length and width must be read out before Extra is assigned below, because the state bit
    // allows only one of the two forms to be valid at a time.
    int32_t len = P->LenOrExtra.Compact.Len;
    int32_t w = P->LenOrExtra.Compact.Width;
    x->ParLength = len;
    x->FirstLineInfo = LineInfo{0, len, w, w, 0, len, 0, 0};
    x->StartDyn = DefaultDyn();
    x->StartLevels = (P->Blocks & Bit(pmbStartBlock)) ? 1 : 0;
    x->EndLevels = (P->Blocks & Bit(pmbEndBlock)) ? 1 : 0;
    P->LenOrExtra.Extra = x;
    IncludeState(P, pmpHasExtra);
}

// Gives the paragraph a private copy of its text, which otherwise lies inside a load buffer shared
// with its neighbours. List and Index are used only when P is null. An empty paragraph gets a null
// pointer, which the rest of the store accepts. The state bit is set last and tells ReleasePar to
// free the text.
void MakeOwnTextBuffer(TParagraphsList* List, int32_t Index, ParInfo* P) {
    if (P == nullptr) P = List->getParPointers(Index);
    if (HasState(P, pmpOwnTextBuffer)) return;
    int32_t len = GetParLength(P);
    char* text = nullptr;
    if (len > 0) {
        text = ParTextAlloc(static_cast<int64_t>(len) + 1);
        std::memcpy(text, P->ParText, static_cast<size_t>(len));
        text[len] = 0;
    }
    P->ParText = text;
    IncludeState(P, pmpOwnTextBuffer);
}

// Column of the character after Text[I] starting from column Col.
static int32_t NextCol(char C, int32_t Col, int32_t TabSize, bool SkipCodes) {
    // A tab runs to the next multiple of TabSize: with 8, column 3 goes to 8 and column 8 goes to
    // 16.
    if (C == '\t' && TabSize > 0) return TabSize * (Col / TabSize + 1);
    // Style codes occupy a byte but no column when SkipCodes is set, so an offset and its column
    // can differ even in text without tabs.
    if (SkipCodes && IsStyleCode(C)) return Col;
    return Col + 1;
}

int32_t OffsetToCol(const ParInfo* P, int32_t Offset, int32_t TabSize, bool SkipCodes) {
    if (TabSize == 0) TabSize = 1;
    Offset = std::clamp(Offset, 0, GetParLength(P));
    int32_t col = 0;
    for (int32_t i = 0; i < Offset; ++i)
        col = NextCol(P->ParText[i], col, TabSize, SkipCodes);
    return col;
}

// Stops in front of a character that would pass Col: with a leading tab of 8, Col 5 gives offset
// 0. It also stops as soon as Col is reached, so style codes lying exactly at that column stay
// after the returned offset.
int32_t ColToOffset(const ParInfo* P, int32_t Col, int32_t TabSize, bool SkipCodes) {
    int32_t len = GetParLength(P);
    int32_t i = 0;
    int32_t col = 0;
    while (col < Col && i < len) {
        int32_t next = NextCol(P->ParText[i], col, TabSize, SkipCodes);
        if (next > Col) break;
        col = next;
        ++i;
    }
    return i;
}

// The columns left between the offset found by ColToOffset and Col itself. For "abc" and Col 10
// the offset is 3 and the result 7; inside a leading tab of 8, Col 5 leaves 5.
int32_t ColToExtra(const ParInfo* P, int32_t Col, int32_t TabSize, bool SkipCodes) {
    int32_t off = ColToOffset(P, Col, TabSize, SkipCodes);
    int32_t col = 0;
    for (int32_t i = 0; i < off; ++i)
        col = NextCol(P->ParText[i], col, TabSize, SkipCodes);
    return Col - col;
}

// Both bits are required, and -1 stands for "no level", because 0 could be a real level.
int32_t DynToLevel(const DynInfoRec& Run) {
    return (Run.Attr & (pmDynActive | pmDynHasLevel)) == (pmDynActive | pmDynHasLevel) ? Run.Level : -1;
}
int32_t DynToContext(const DynInfoRec& Run) {
    return (Run.Attr & pmDynActive) ? Run.ContextNo : 0;
}
int32_t DynToCollapseLevel(const DynInfoRec& Run) {
    return (Run.Attr & pmDynActive) ? Run.CollapseLevel : 0;
}

} // namespace Stylememo

using namespace Stylememo;

// ---------------------------------------------------------------------------------------------------
// TParagraphsList

TParagraphsList::TParagraphsList() : TDynArray2(sizeof(ParInfo), sizeof(ParInfo), ParsPerBlock) {
    SetCapacity(ParsPerBlock);
}

// The base array sees only raw bytes, so text buffers, extra records and run references have to be
// released here.
TParagraphsList::~TParagraphsList() {
    CleanUp();
}

ParInfo TParagraphsList::GetItem(int32_t Index) const {
    ParInfo p;
    TDynArray2::GetItem(Index, &p);
    return p;
}

// Copies the record bit by bit, pointers included, and releases nothing. The caller must see to
// what the old record owned and make sure that only one record ends up owning the new text and
// extra record.
void TParagraphsList::SetItem(int32_t Index, const ParInfo& Item) {
    TDynArray2::SetItem(Index, &Item);
}

// Positions count a break as 2 characters whatever the file uses, and CharCount leaves out a break
// after the last paragraph. After a single "abc" CharCount is 3; the new paragraph starts at 5 and
// CharCount becomes 5. The own-buffer state goes with a null text, which ParTextFree accepts.
int32_t TParagraphsList::AddEmpty() {
    ParInfo p{};
    p.ParText = nullptr;
    p.StartPos = CharCount + (GetCount() > 0 ? 2 : 0);
    p.FirstLine = VisibleLines;
    p.States = Bit(pmpOwnTextBuffer);
    if (GetCount() > 0) {
        const ParInfo* last = getParPointers(GetCount() - 1);
        p.FirstLine = last->FirstLine + GetVisibleLineCount(last);
        CharCount += 2;
    }
    int32_t i = Add(&p);
    ++TotalLines;
    ++VisibleLines;
    return i;
}

// The run reference is dropped while the extra record holding it still exists. Text is freed only
// if the paragraph owns it; text in a load buffer goes when LoadBuffers is cleared. The record
// itself stays in the array.
void TParagraphsList::ReleasePar(ParInfo* P) {
    if (HasState(P, pmpHasExtra)) {
        RemoveRef(P->LenOrExtra.Extra->StartDyn);
        delete P->LenOrExtra.Extra;
        P->LenOrExtra.Extra = nullptr;
        ExcludeState(P, pmpHasExtra);
    }
    if (HasState(P, pmpOwnTextBuffer)) ParTextFree(P->ParText);
    P->ParText = nullptr;
}

void TParagraphsList::CleanUp() {
    for (int32_t i = 0; i < FCount; ++i)
        ReleasePar(reinterpret_cast<ParInfo*>(Slot(i)));
    CharCount = 0;
    TotalLines = 0;
    VisibleLines = 0;
    // FCount must be zero before SetCapacity, which would otherwise keep enough blocks for the old
    // count.
    FCount = 0;
    SetCapacity(ParsPerBlock);
    LoadBuffers.clear();
    UnformattedFirst = 0;
    // A last index below the first marks an empty range; the modified range uses the same
    // convention.
    UnformattedLast = -1;
    ModFirstPar = 0;
    ModFirstLine = 0;
    ModLastPar = -1;
    ModLineDelta = 0;
    ParsedUpTo = -1;
    LinesKept = false;
    KeptPar = -1;
}

// Shrinks only when the slack exceeds about a sixteenth, and leaves about a thirty-second, so
// small edits do not cause repeated work. With 1600 paragraphs and capacity 3640, 1708 is below
// 3640, so 1654 is requested and rounds up to one block of 1820.
void TParagraphsList::ShrinkCapacity() {
    if (FCount + FCount / 16 + 8 < FCapacity) SetCapacity(FCount + FCount / 32 + 4);
}

// Widens the modified range to take in First to Last. LineOffset counts lines within paragraph
// First and matters only if First is at or before the present start of the range.
void TParagraphsList::ExtendMods(int32_t First, int32_t LineOffset, int32_t Last) {
    if (FCount == 0) return;
    First = std::clamp(First, 0, FCount - 1);
    Last = std::clamp(Last, 0, FCount - 1);
    if (ModLastPar < ModFirstPar) {
        const ParInfo* last = getParPointers(FCount - 1);
        // An empty range starts just past the end of the text, so the comparison and the minimum
        // below accept the new start without a special case.
        ModFirstPar = FCount;
        ModFirstLine = last->FirstLine + GetVisibleLineCount(last);
        KeptPar = -1;
    }
    if (First <= ModFirstPar) {
        ModFirstPar = First;
        ModFirstLine = std::min(ModFirstLine, getParPointers(First)->FirstLine + std::max(0, LineOffset));
    }
    ModLastPar = std::max(ModLastPar, Last);
    // Parsing results from First onwards no longer hold, so the parsed part is cut back to the
    // paragraph before it.
    if (First <= ParsedUpTo) ParsedUpTo = First - 1;
    LinesKept = false;
}

void TParagraphsList::UpdateOffsets(int32_t From, int32_t Delta) {
    UpdateOffsetsLines(From, Delta, 0);
}

void TParagraphsList::UpdateLines(int32_t From, int32_t Delta) {
    if (From < 0) From = 0;
    if (Delta == 0) return;
    while (From < FCount) {
        uint8_t* p = Slot(From);
        // Records are contiguous only within a block, so the pointer may be stepped no further
        // than the block's end. From 1800 with 4000 paragraphs the passes cover 20, 1820 and 360
        // records.
        int32_t inBlock = std::min<int32_t>(FPerBlock - From % FPerBlock, FCount - From);
        for (int32_t k = 0; k < inBlock; ++k, p += FItemStride)
            reinterpret_cast<ParInfo*>(p)->FirstLine += Delta;
        From += inBlock;
    }
}

// Shifts the cached positions of From and everything after it. CharCount, VisibleLines and
// TotalLines are left alone, so the caller updates those itself.
void TParagraphsList::UpdateOffsetsLines(int32_t From, int32_t PosDelta, int32_t LineDelta) {
    if (From < 0) From = 0;
    if (PosDelta == 0 && LineDelta == 0) return;
    while (From < FCount) {
        uint8_t* p = Slot(From);
        int32_t inBlock = std::min<int32_t>(FPerBlock - From % FPerBlock, FCount - From);
        for (int32_t k = 0; k < inBlock; ++k, p += FItemStride) {
            auto* par = reinterpret_cast<ParInfo*>(p);
            par->StartPos += PosDelta;
            par->FirstLine += LineDelta;
        }
        From += inBlock;
    }
}

// Both ends are inclusive and clamped to the store; an empty range sums to 0.
int32_t TParagraphsList::VisibleSum(int32_t From, int32_t To) const {
    From = std::max(From, 0);
    To = std::min(To, FCount - 1);
    int32_t sum = 0;
    for (int32_t i = From; i <= To; ++i)
        sum += GetVisibleLineCount(reinterpret_cast<const ParInfo*>(Slot(i)));
    return sum;
}

namespace {

// The last paragraph whose Key (its start position, its first line) is at or before Value, the keys
// growing with the paragraph number. A short walk from the guessed paragraph; a binary search when the
// guess is far off.
template <typename TKey>
int32_t FindParBy(const TParagraphsList* S, int32_t Value, int32_t Guess, TKey&& Key) {
    // At least one paragraph is required, since the clamp below needs n - 1 to be no less than 0.
    const int32_t n = S->GetCount();
    int32_t k = std::clamp(Guess, 0, n - 1);
    for (int step = 0; step < 8; ++step) {
        if (Value < Key(S->getParPointers(k))) {
            if (k == 0) return 0;
            --k;
        } else if (k + 1 < n && Key(S->getParPointers(k + 1)) <= Value) {
            // Moves on for equal keys as well. Hidden paragraphs take no lines and share FirstLine
            // with the next one, so a line search passes over them to the paragraph that shows the
            // line.
            ++k;
        } else {
            return k;
        }
    }
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (lo < hi) {
        // Rounds up so that the range shrinks each time: for lo 3 and hi 4, mid is 4. Rounding
        // down would give 3, and setting lo to mid would then loop forever.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (Key(S->getParPointers(mid)) <= Value)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

} // namespace

int32_t TParagraphsList::ParOfPos(int32_t Pos, int32_t Guess) const {
    if (Guess < 0) {
        // Guessed from the position's share of the text.
        const int32_t n = FCount;
        // The product is formed in 64 bits because position times paragraph count can exceed 32.
        // For 1000 paragraphs and 50000 characters, position 25000 gives 499.
        const int64_t g = CharCount > 0 ? static_cast<int64_t>(Pos) * std::max(n - 2, 0) / CharCount : 0;
        Guess = static_cast<int32_t>(std::clamp<int64_t>(g, 0, n - 1));
    }
    return FindParBy(this, Pos, Guess, [](const ParInfo* P) { return P->StartPos; });
}

int32_t TParagraphsList::ParOfLine(int32_t Line, int32_t Guess) const {
    return FindParBy(this, Line, Guess, [](const ParInfo* P) { return P->FirstLine; });
}

void TParagraphsList::MarkUnformatted() {
    for (int32_t i = 0; i < FCount; ++i)
        ExcludeState(reinterpret_cast<ParInfo*>(Slot(i)), pmpFormatted);
    UnformattedFirst = 0;
    UnformattedLast = FCount - 1;
}

// ---------------------------------------------------------------------------------------------------
// Loading and saving

void TParagraphsList::LoadFromStream(TStream* Stream, char NullReplacement, bool Strip,
                                     TpmsLineBreak& LineBreak, const TNotifyEvent& Progress,
                                     uint32_t ProgressInterval) {
    // The text is not copied per paragraph: it is read in large buffers kept in LoadBuffers, and
    // each paragraph points into one of them. A zero written over the break terminates it in
    // place.
    if (FCount > 0 || !LoadBuffers.empty()) CleanUp();
    constexpr int64_t Chunk = 65500;

    auto finish = [this]() {
        if (FCount == 0) AddEmpty();
        // The last paragraph has no break after it.
        const ParInfo* last = getParPointers(FCount - 1);
        // Takes off the 2 characters that were added for a break after the last paragraph when
        // reading stopped early.
        CharCount = last->StartPos + GetParLength(last);
        Busy = false;
        ModFirstPar = 0;
        ModFirstLine = 0;
        ModLastPar = FCount - 1;
        ModLineDelta = 0;
        ParsedUpTo = -1;
        KeptPar = -1;
        UnformattedFirst = 0;
        UnformattedLast = FCount - 1;
        // Loading gives each paragraph a single line, and FirstLine was set to the paragraph's
        // index, so both totals equal the count.
        TotalLines = FCount;
        VisibleLines = FCount;
    };

    {
        // The store is consistent afterwards however the reading ends.
        TScopeFinally done(finish);
        int64_t remaining = Classes::BytesLeft(Stream);
        // Reads up to Want bytes into Dest; a stream that ends early simply ends the text.
        auto readInto = [&](char* Dest, int64_t Want) -> int64_t {
            Want = std::min(Want, remaining);
            int64_t got = 0;
            while (got < Want) {
                int32_t piece = static_cast<int32_t>(std::min<int64_t>(Want - got, 1 << 30));
                int32_t n = Stream->Read(Dest + got, piece);
                if (n <= 0) {
                    remaining = 0;
                    break;
                }
                got += n;
            }
            remaining = got < Want ? 0 : remaining - got;
            // Replacing zeros while reading keeps the scan below from seeing them; without a
            // replacement the first zero ends the text.
            if (NullReplacement != 0)
                for (int64_t k = 0; k < got; ++k)
                    if (Dest[k] == 0) Dest[k] = NullReplacement;
            return got;
        };

        // The extra byte leaves room for a terminator behind a completely filled buffer.
        LoadBuffers.push_back(TBufferRecord{std::make_unique<char[]>(Chunk + 1), Chunk + 1});
        char* buf = LoadBuffers.back().Buffer.get();
        int64_t bufStreamPos = Stream->GetPosition();
        int64_t used = readInto(buf, Chunk);
        buf[used] = 0;
        int64_t i = 0;
        int64_t parStart = 0;
        int32_t firstParInBuf = 0;
        TStyleFontStyles style = 0;
        TStyleFontStyles parStyle = 0;
        char pendingBreak = 0;
        uint32_t deadline = Windows::GetTickCount() + ProgressInterval;
        bool nulStop = false;
        int64_t nulPos = 0;

        auto endParagraph = [&](bool Last) {
            int64_t len = i - parStart;
            if (Strip)
                while (len > 0 && (buf[parStart + len - 1] == ' ' || buf[parStart + len - 1] == '\t'))
                    --len;
            // Checked in 64 bits before anything is narrowed to 32, with 2 characters allowed for
            // the break.
            if (len > MaxTextPositions || CharCount + len + 2 > MaxTextPositions)
                throw Exception("Text too long");
            buf[parStart + len] = 0;
            ParInfo p{};
            p.ParText = buf + parStart;
            p.StartPos = CharCount;
            p.FirstLine = FCount;
            // The length comes before the line, because SetFirstLine compares the line's end with
            // it to decide whether the compact form is enough.
            SetParLength(&p, static_cast<int32_t>(len));
            LineInfo l{0, static_cast<int32_t>(len), 0, 0, 0, static_cast<int32_t>(len), parStyle, 0};
            SetFirstLine(&p, l);
            {
                // A long paragraph or one with a starting style already has an extra record here,
                // which would leak if Add threw. The text stays untouched, since p does not own
                // it.
                TScopeFail release([&] { ReleasePar(&p); });
                Add(&p);
            }
            CharCount += static_cast<int32_t>(len) + (Last ? 0 : 2);
            if (Progress && (FCount & 15) == 0) {
                uint32_t now = Windows::GetTickCount();
                // The signed difference still works when the tick counter wraps: with a deadline
                // of 0xFFFFFFF0 and a time of 0x10 it is 32, so the call is due.
                if (static_cast<int32_t>(now - deadline) >= 0) {
                    Progress(this);
                    deadline = now + ProgressInterval;
                }
            }
        };

        // Called once everything read has been scanned. The unfinished paragraph moves to the
        // front of a new buffer, so that its text stays contiguous. Room grows by a chunk or by
        // the unfinished length, whichever is larger: 200 pending bytes give 65700, 131000 give
        // 262000, which limits recopying of very long paragraphs.
        auto refill = [&]() {
            const size_t unfinished = static_cast<size_t>(used - parStart);
            const int64_t room =
                static_cast<int64_t>(unfinished) + std::max(Chunk, static_cast<int64_t>(unfinished));
            auto fresh = std::make_unique<char[]>(static_cast<size_t>(room + 1));
            if (unfinished > 0) std::memcpy(fresh.get(), buf + parStart, unfinished);
            int64_t got = readInto(fresh.get() + unfinished, room - static_cast<int64_t>(unfinished));
            char* nb = fresh.get();
            int64_t newStreamPos = bufStreamPos + parStart;
            if (firstParInBuf == FCount) {
                // The old buffer held only the unfinished paragraph.
                LoadBuffers.back() = TBufferRecord{std::move(fresh), room + 1};
            } else {
                TBufferRecord& old = LoadBuffers.back();
                if (parStart < 57313) {
                    // Keep only the finished part of a buffer that is mostly empty.
                    auto copy = std::make_unique<char[]>(static_cast<size_t>(parStart));
                    std::memcpy(copy.get(), buf, static_cast<size_t>(parStart));
                    // Finished paragraphs still point into the old buffer, so they are moved to
                    // the same offsets in the copy. This has to happen before the old buffer is
                    // replaced, which frees it.
                    for (int32_t k = firstParInBuf; k < FCount; ++k) {
                        ParInfo* p = reinterpret_cast<ParInfo*>(Slot(k));
                        p->ParText = copy.get() + (p->ParText - buf);
                    }
                    old = TBufferRecord{std::move(copy), parStart};
                }
                LoadBuffers.push_back(TBufferRecord{std::move(fresh), room + 1});
            }
            buf = nb;
            used = static_cast<int64_t>(unfinished) + got;
            buf[used] = 0;
            // The carried-over bytes were scanned already; scanning resumes at the first new one.
            i = static_cast<int64_t>(unfinished);
            parStart = 0;
            bufStreamPos = newStreamPos;
            firstParInBuf = FCount;
        };

        for (;;) {
            // Tested before the character is read, so the terminator at buf[used] is not taken for
            // a zero in the text.
            if (i == used) {
                if (remaining == 0) break;
                refill();
                continue;
            }
            // Kept as a copy because endParagraph may overwrite this very byte with the
            // terminator, while the break type is still decided from it afterwards.
            char c = buf[i];
            if (c == 0) {
                nulStop = true;
                nulPos = bufStreamPos + i;
                break;
            }
            if (c == '\r' || c == '\n') {
                // Second half of a two-character break. In "a\r\nb" the CR ends the paragraph and
                // the LF only turns the type into psbCRLF; in "\r\r" both characters end one. It
                // also works across a refill, since i and parStart are then both 0. LineBreak
                // reports the last break found and stays unchanged if there is none.
                if (pendingBreak != 0 && c != pendingBreak && i == parStart) {
                    LineBreak = pendingBreak == '\r' ? psbCRLF : psbLFCR;
                    pendingBreak = 0;
                    ++i;
                    parStart = i;
                    continue;
                }
                endParagraph(false);
                LineBreak = c == '\r' ? psbCR : psbLF;
                pendingBreak = c;
                ++i;
                parStart = i;
                // The style is not reset at a break: codes left open carry into the next paragraph
                // as its starting style.
                parStyle = style;
                continue;
            }
            pendingBreak = 0;
            if (StaticFormat) XORStyleCode(style, c);
            ++i;
        }
        // Runs even if nothing follows the last break, so "a\n" gives two paragraphs and an empty
        // stream gives one.
        endParagraph(true);
        // Reading ran ahead by whole chunks, so the stream is set back to the zero itself for
        // whoever reads on.
        if (nulStop) Stream->SetPosition(nulPos);
    }
}

void TParagraphsList::SaveToStream(TStream* Stream, bool CancelCodes, bool Strip, TpmsLineBreak LineBreak,
                                   const TNotifyEvent& Progress, uint32_t ProgressInterval) {
    static const char* const Breaks[] = {"\r\n", "\n\r", "\r", "\n"};
    const char* brk = Breaks[LineBreak <= psbLF ? LineBreak : psbCRLF];
    size_t brkLen = std::strlen(brk);
    uint32_t last = Windows::GetTickCount();
    AnsiString copy;
    for (int32_t i = 0; i < FCount; ++i) {
        const ParInfo* p = getParPointers(i);
        const char* text = p->ParText != nullptr ? p->ParText : "";
        int64_t n = GetParLength(p);
        // Works on a copy, made only when the text holds codes, so the paragraph is not altered.
        if (CancelCodes && StaticFormat && std::any_of(text, text + n, IsStyleCode)) {
            copy.assign(text, static_cast<size_t>(n));
            size_t j = 0;
            while (j < copy.size()) {
                if (IsStyleCode(copy[j])) {
                    // Looks for the same code again with nothing but other codes between; such a
                    // pair toggles on and off without affecting any text. The bytes 2, 1, 2, "x"
                    // become 1, "x", whereas 2, "a", 2 stays as it is.
                    size_t k = j + 1;
                    while (k < copy.size() && IsStyleCode(copy[k]) && copy[k] != copy[j])
                        ++k;
                    if (k < copy.size() && copy[k] == copy[j]) {
                        // The later one goes first so that j still points at its partner. The loop
                        // then continues without advancing, because another code may have moved to
                        // j.
                        copy.erase(k, 1);
                        copy.erase(j, 1);
                        continue;
                    }
                }
                ++j;
            }
            text = copy.data();
            n = static_cast<int64_t>(copy.size());
        }
        if (Strip)
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
                --n;
        if (n > 0) Stream->WriteBuffer(text, n);
        // No break follows the last paragraph; loading would turn one into an additional empty
        // paragraph.
        if (i < FCount - 1) Stream->WriteBuffer(brk, static_cast<int64_t>(brkLen));
        if (Progress) {
            uint32_t now = Windows::GetTickCount();
            if (now - last > ProgressInterval) {
                Progress(this);
                last = now;
            }
        }
    }
    if (Progress) Progress(this);
}

// ---------------------------------------------------------------------------------------------------
// Consistency check

void TParagraphsList::CheckIntegrity(const AnsiString& Version) const {
    // Throws at the first violation, so later paragraphs are not examined. The paragraph number
    // appears in the message only along with a detail text.
    auto fail = [&](const char* Text, int32_t Par, const char* Detail) {
        AnsiString m = AnsiString(Text) + Version;
        if (Detail != nullptr) m += " (paragraph " + std::to_string(Par) + ": " + Detail + ")";
        throw Exception(m);
    };
    int64_t expectedLine = 0;
    int64_t total = 0;
    int64_t pos = 0;
    // The text begins outside any block, so the first paragraph must start at level 0, and each
    // further one at the level where its predecessor ended.
    int32_t prevEnd = 0;
    for (int32_t i = 0; i < FCount; ++i) {
        const ParInfo* p = reinterpret_cast<const ParInfo*>(Slot(i));
        int32_t len = GetParLength(p);
        if (p->FirstLine != expectedLine) fail("Error 1", i, nullptr);
        if (p->StartPos != pos) fail("Error 2 in ", i, nullptr);
        if (pmsGetParBlockStartLevel(p) != prevEnd) fail("Error 7 in ", i, nullptr);
        int32_t lines = GetLineCount(p);
        LineInfo l;
        GetFirstLine(p, l);
        if (l.Start != 0) fail("Error 3 in ", i, nullptr);
        int32_t stop = l.Stop;
        if (l.Stop < l.Start) fail("Error 3 in ", i, "line ends before its start");
        if (HasState(p, pmpHasExtra)) {
            for (const LineInfo& m : p->LenOrExtra.Extra->MoreLines) {
                // Lines have to join without gaps or overlap, and the last must end at the
                // paragraph's length.
                if (m.Start != stop) fail("Error 3 in ", i, nullptr);
                if (m.Stop < m.Start) fail("Error 3 in ", i, "line ends before its start");
                stop = m.Stop;
            }
        }
        if (stop != len) fail("Error 4 in ", i, nullptr);
        // The record's own consistency.
        if (len > 0 && p->ParText == nullptr) fail("Error 8 in ", i, "no text buffer");
        if (p->ParText != nullptr) {
            if (p->ParText[len] != 0) fail("Error 8 in ", i, "text not terminated");
            if (std::memchr(p->ParText, '\r', static_cast<size_t>(len)) ||
                std::memchr(p->ParText, '\n', static_cast<size_t>(len)) ||
                std::memchr(p->ParText, 0, static_cast<size_t>(len)))
                fail("Error 8 in ", i, "break or NUL inside the text");
            // Only owned text has a size header, hence the state test first; the size must cover
            // the terminator as well.
            if (HasState(p, pmpOwnTextBuffer) && ParTextSize(p->ParText) < static_cast<int64_t>(len) + 1)
                fail("Error 8 in ", i, "text buffer too small");
        }
        if (!HasState(p, pmpHasExtra) && len >= 65535) fail("Error 8 in ", i, "compact form too long");
        if ((p->Blocks & 0x1F) >= 2 && !HasState(p, pmpHasExtra)) fail("Error 8 in ", i, "deep block level");
        if (HasState(p, pmpHasExtra)) {
            const ParExtraInfo* x = p->LenOrExtra.Extra;
            int32_t prevRun = -1;
            for (const DynInfoRec& r : x->Dyns) {
                // Runs may share a position but not go backwards. RunAtOrAfter and RunAfter depend
                // on this order.
                if (r.RunPos < prevRun || r.RunPos < 0 || r.RunPos > len)
                    fail("Error 8 in ", i, "run out of order");
                prevRun = r.RunPos;
            }
            // Here RunPos is the reference count, so a starting run in use must have at least 1;
            // the default record is not counted and stays at 0.
            if (x->StartDyn == nullptr || (x->StartDyn != DefaultDyn() && x->StartDyn->RunPos <= 0))
                fail("Error 8 in ", i, "start run");
        }
        total += lines;
        expectedLine += GetVisibleLineCount(p);
        pos += static_cast<int64_t>(len) + 2;
        prevEnd = pmsGetParBlockEndLevel(p);
    }
    if (FCount == 0) return;
    // pos includes a break after the last paragraph and CharCount does not. For "ab" and "c" pos
    // is 4 + 3 = 7 and CharCount 5.
    if (static_cast<int64_t>(CharCount) + 2 != pos) fail("Error 5 in ", FCount - 1, nullptr);
    if (VisibleLines != expectedLine) fail("Error 6 in ", FCount - 1, nullptr);
    if (TotalLines != total) fail("Error 6.01 in ", FCount - 1, nullptr);
    // A write through the shared default would change the look of every paragraph that relies on
    // it, so its values are verified too.
    const DynInfoRec* d = DefaultDyn();
    if (d->RunPos != 0 || d->Attr != 0 || d->Foregnd != -1 || d->Backgnd != -1)
        fail("Error 8 in ", 0, "default run written");
}
