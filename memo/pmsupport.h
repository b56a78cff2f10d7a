// Kelvor styled-text memo, support unit: the records of the paragraph store (paragraphs, their
// overflow records, display lines and style runs), the in-band style codes, and the small text,
// drawing and wide-string routines shared by the formatter, the navigators and the painter.
#pragma once

#include "platform/gui/wintypes.h"
#include "platform/rtl/system.h"
#include "platform/rtl/types.h"

#include <vector>

// Style bits of memo text: the four font styles of the framework, then highlight (drawn in the
// memo's highlight colours) and the alternate font.
enum TStyleFontStyle : uint8_t {
    pmfsBold,
    pmfsItalic,
    pmfsUnderline,
    pmfsStrikeOut,
    pmfsHighlight,
    pmfsAltFont
};
// A set of TStyleFontStyle kept in 8 bits (bit n is style n): the store holds one per paragraph,
// line and run, so the records keep the packed form rather than a Set<>.
using TStyleFontStyles = uint8_t;

// Paragraph states (bit n of TParStates is state n).
enum TParState : uint8_t {
    pmpHasExtra,      // the overflow record is in use
    pmpOwnTextBuffer, // ParText is owned by the paragraph
    pmpFormatted,     // display lines are up to date
    pmpSSDone,        // start/stop keys parsed
    pmpKeywDone,      // keywords applied
    pmpParseAll,      // the next edit parses the whole paragraph again
    pmpNoWrap,        // never wrapped
    pmpHidden         // inside a collapsed block
};
using TParStates = uint8_t;

// Block states: bits 0 to 4 are the block level (0 to 31), then the flags.
enum TBlockState : uint8_t {
    pmbLevel1,
    pmbLevel2,
    pmbLevel4,
    pmbLevel8,
    pmbLevel16,
    pmbCollapsed, // the level-1 block around the paragraph is collapsed
    pmbEndBlock,  // one or more blocks end here
    pmbStartBlock // one or more blocks start here
};
using TBlockStates = uint8_t;

// Fold state of a style run.
enum dInfoCollpsState : uint8_t { pmdCollapsible, pmdCollapsed };
using dInfoCollpsStates = uint8_t;

// The line-break styles of memo text files.
enum TpmsLineBreak : uint8_t { psbCRLF, psbLFCR, psbCR, psbLF };

// One display line of a paragraph.
struct LineInfo {
    int32_t Start = 0;               // offset of its first character in the paragraph
    int32_t Stop = 0;                // offset after its last character (the next line's Start)
    int32_t TextWidth = 0;           // pixel width up to the last visible character
    int32_t FullWidth = 0;           // pixel width including trailing blanks
    int32_t Blanks = 0;              // blanks that justification stretches
    int32_t JustifyFrom = 0;         // offset from which blanks are stretched (>= Stop: not justified)
    TStyleFontStyles StartStyle = 0; // code style at the line's start
    int32_t StartDyn = 0;            // index of the first run at or after the line's start
    bool operator==(const LineInfo&) const = default;
};
using TLineInfoArray = std::vector<LineInfo>;

// One style run (from keywords, start/stop keys or dynamic styles).
struct DynInfoRec {
    int32_t RunPos = 0; // start offset in the paragraph; the reference count of a paragraph's start run
    uint8_t Attr = 0;   // bits 0-5 the run's styles, bit 6 has a level, bit 7 active
    uint8_t Level = 0;  // start/stop nesting level
    uint8_t CollapseLevel = 0;
    dInfoCollpsStates CollapseState = 0;
    TColor Backgnd = -1;
    TColor Foregnd = -1;
    int32_t ContextNo = 0;
    int16_t RunCursor = 0;
    int16_t KeyStack[16] = {};
    uint16_t StartLen = 0;
    uint16_t StopLen = 0;
    bool operator==(const DynInfoRec&) const = default;
};
using TDynInfoArray = std::vector<DynInfoRec>;

constexpr uint8_t pmDynHasLevel = 0x40;
constexpr uint8_t pmDynActive = 0x80;

// The overflow record of a paragraph that does not fit the compact form.
struct ParExtraInfo {
    TColor Foregnd = -1;
    TColor Backgnd = -1;
    int32_t ParLength = 0;
    LineInfo FirstLineInfo;
    DynInfoRec* StartDyn = nullptr; // the run carried over from earlier paragraphs; the default run when none
    TLineInfoArray MoreLines;       // display lines 2 to n
    TDynInfoArray Dyns;             // style runs, ascending by position
    uint32_t CollapsedLevels = 0;   // bit k: the block of level k+2 around this paragraph is collapsed
    uint8_t StartLevels = 0;        // block levels that start here
    uint8_t EndLevels = 0;          // block levels that end here
};

// The paragraph record, kept by value in the store's blocks (so it is trivially copyable; the store
// owns the text buffer and the overflow record it points to).
struct ParInfo {
    char* ParText;     // NUL-terminated characters; in a shared load buffer unless pmpOwnTextBuffer
    int32_t StartPos;  // position of the first character in the whole text
    int32_t FirstLine; // first visible display line (a hidden paragraph: the next visible line)
    TParStates States;
    TBlockStates Blocks;
    union {
        struct {
            uint16_t Len;   // paragraph length
            uint16_t Width; // pixel width of the single display line
        } Compact;
        ParExtraInfo* Extra; // with pmpHasExtra
    } LenOrExtra;
};

// The edit actions that menus and tool bars offer on an editing control; each forwards to the control's
// operation of the same name.
class IpmEditAction {
public:
    virtual ~IpmEditAction() = default;
    virtual bool CanCut() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanSelectAll() = 0;
    virtual bool CanDelete() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual void CutToClipboard() = 0;
    virtual void CopyToClipboard() = 0;
    virtual void PasteFromClipboard() = 0;
    virtual void SelectAll() = 0;
    virtual void ClearSelection() = 0;
    virtual void ScrollInView() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

namespace Pmsupport {

constexpr uint8_t Bit(unsigned N) {
    return static_cast<uint8_t>(1u << N);
}
inline bool HasState(const ParInfo* P, TParState S) {
    return (P->States & Bit(S)) != 0;
}
inline void IncludeState(ParInfo* P, TParState S) {
    P->States |= Bit(S);
}
inline void ExcludeState(ParInfo* P, TParState S) {
    P->States &= static_cast<uint8_t>(~Bit(S));
}

// The five style codes: 1 italic, 2 bold, 3 highlight, 4 alternate font, 21 underline.
inline bool IsStyleCode(char C) {
    return C == 1 || C == 2 || C == 3 || C == 4 || C == 21;
}
// Toggles the style bit of the code C and returns true; false (Styles unchanged) for any other character.
bool XORStyleCode(TStyleFontStyles& Styles, char C);
// Copy of S without the five style codes.
AnsiString StripCodes(const AnsiString& S);

// The program-wide default run: all zero but the colours (-1); never counted, never freed, never written.
DynInfoRec* DefaultDyn();
// Releases one reference of a paragraph's start run (nothing for nil and the default run).
void RemoveRef(DynInfoRec* Run);

// Extended style of a text piece: for an active run (bit 7 of RunAttr) its own attributes (bits 3 and 4
// together standing for the wavy underline, bit 7), otherwise FontStyle toggled by the code style.
uint8_t AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr, uint8_t FontStyle);

// Text, drawing and wide-string utilities.
const char* pmStrScan(const char* Text, char C);
char* pmCharUpper(char* Text);
// The upper case of one character as pmCharUpper gives it.
char pmCharUpperChar(char C);
void pmRect16(TRect& R);
inline int32_t pmMaxOf(int32_t A, int32_t B) {
    return A > B ? A : B;
}
inline int32_t pmMinOf(int32_t A, int32_t B) {
    return A < B ? A : B;
}

// Draws a zigzag from X1 to X2 between the rows Y and Y + H (the painter's wavy underline).
void WavyLine(HDC DC, int32_t X1, int32_t X2, int32_t Y, int32_t H);
// Width of Len characters measured with the text-extent call in pieces of at most Chunk characters.
int32_t GetTextWidth(HDC DC, const char* Text, int32_t Len, int32_t Chunk);
// Draws Len characters at Point with the current-position text call in pieces of at most Chunk, skipping
// (by measuring only) what lies left of -16384 and stopping right of ClipRight; Point follows the text.
// With ShowBlanks every blank is drawn as a middle dot and advances by BlankWidth.
void PutText(HDC DC, TPoint& Point, const char* Text, int32_t Len, int32_t Chunk, int32_t ClipRight,
             bool ShowBlanks, int32_t BlankWidth);

char16_t* WideStrAlloc(uint32_t Count);
void WideStrDispose(char16_t* Text);
uint32_t WideStrBufSize(const char16_t* Text);
char16_t* WideStrNew(const char16_t* Text);
WideString WideStringOfChar(char16_t C, int32_t Count);
uint32_t WideStrLen(const char16_t* Text);
char16_t* WideStrPCopy(char16_t* Dest, const WideString& Source);
int32_t WideStrComp(const char16_t* A, const char16_t* B);
const char16_t* WideStrScan(const char16_t* Text, char16_t C);
char16_t* WideStrUpper(char16_t* Text);
const char16_t* WideStrPos(const char16_t* Text, const char16_t* Sub);

} // namespace Pmsupport
