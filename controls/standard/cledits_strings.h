// The line store behind the library's edit control: the text as paragraphs (the text between line
// breaks), each held as the display lines it is shown in. Without word wrap a paragraph is one display
// line; with word wrap it is as many lines as it needs at the edit's current text width.
//
// Through the string-list interface the items are the paragraphs: Count is the paragraph count and
// string i the whole text of paragraph i. The "Para" operations (GetParaCount, GetParaString,
// SetParaString) work on display lines. Every paragraph records the number of its first display line,
// so a display line is found by binary search and renumbering runs from the first changed paragraph.
//
// The store measures text through its edit (word wrap), so it always has one.
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <functional>
#include <memory>
#include <string_view>

class TCustomClEdit;

namespace Cledits {
// Blanks separate words (wrapping, word moves); a surrogate pair is one character to the caret and
// to wrapping.
inline bool IsBlank(char16_t C) {
    return C == u' ' || C == u'\t';
}
inline bool IsHighSurrogate(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}
// True when index I of S stands between the two units of a surrogate pair (inside one character).
inline bool InsidePair(std::u16string_view S, size_t I) {
    return I > 0 && I < S.size() && IsHighSurrogate(S[I - 1]) && IsLowSurrogate(S[I]);
}
} // namespace Cledits

KELVOR_DECLARE_EXCEPTION(EClEditorError, Exception);

// One paragraph: its strings are its display lines, whose concatenation is the paragraph's text (never
// holding a line break).
class TClParagraph : public TClWideStringList {
public:
    AnsiString ClassName() const override { return "TClParagraph"; }
    // Line 0 of a paragraph without lines reads and writes a fresh empty line.
    WideString Get(int32_t Index) const override;
    void Put(int32_t Index, const WideString& S) override;
    // The concatenation of the display lines.
    WideString GetTextStr() const override;
    // The paragraph's text length in UTF-16 units.
    int32_t TextLength() const;

    int32_t FirstLine = 0; // the number of the paragraph's first display line in the whole text
};

// The owned paragraphs in text order. Reading paragraph 0 of an empty list first adds an empty one.
class TClParagraphList : public TClList {
public:
    TClParagraphList() { SetOwnsItems(false); }
    ~TClParagraphList() override;
    AnsiString ClassName() const override { return "TClParagraphList"; }
    void* Get(int32_t Index) const override;
    void Put(int32_t Index, void* Item) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    TClParagraph* Para(int32_t Index) const { return static_cast<TClParagraph*>(Get(Index)); }
};

// Where a display line lies: its paragraph and its line within that paragraph.
struct TClLineLocation {
    int32_t Para = 0;
    int32_t Line = 0;
    bool operator==(const TClLineLocation&) const = default;
};

// A text position: the offset in a paragraph.
struct TClTextPosition {
    int32_t Offset = 0;
    int32_t Para = 0;
    bool operator==(const TClTextPosition&) const = default;
};

class TClEditStrings : public TClWideStringList {
public:
    TClEditStrings();
    ~TClEditStrings() override;
    AnsiString ClassName() const override { return "TClEditStrings"; }

    // Paragraph-wise string list.
    WideString Get(int32_t Index) const override;
    int32_t GetCount() const override;
    TObject* GetObject(int32_t Index) const override;
    // The paragraphs joined with CR LF (no break after the last).
    WideString GetTextStr() const override;
    void Put(int32_t Index, const WideString& S) override;
    void PutObject(int32_t Index, TObject* AObject) override;
    void SetTextStr(const WideString& Value) override;
    int32_t Add(const WideString& S) override;
    void AddStrings(TClWideStrings* Strings) override;
    void Clear() override;
    void Delete(int32_t Index) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    // S split at line breaks becomes paragraphs Index, Index + 1, ... (multi-line edits only).
    void Insert(int32_t Index, const WideString& S) override;
    bool Find(const WideString& S, int32_t& Index) const override;
    // The paragraphs live outside the base list: sorting orders them by their texts.
    void Sort() override;
    void CustomSort(const TClWideStringListSortCompare& Compare) override;

    // The text's length in UTF-16 units with every paragraph break counted as two (CR LF).
    int32_t GetTextLength() const;

    // Display lines.
    int32_t GetParaCount() const;
    WideString GetParaString(int32_t Line) const;
    void SetParaString(int32_t Line, const WideString& S);

    // Display line Line to (paragraph, line in it); a line outside the text gives (0, 0).
    TClLineLocation IndexToParagraph(int32_t Line) const;
    // Display position (X, Line) to a text position, the offset clamped to the paragraph.
    TClTextPosition CaretToParagraph(int32_t X, int32_t Line) const;
    // Text position to display position (X = column, Y = display line). An offset at a wrap point
    // gives the end of the earlier line.
    TPoint CaretFromParagraph(int32_t Para, int32_t Offset) const;

    void ReformatParagraph(int32_t Para);
    void Reformat();
    void ReCount(int32_t From);
    // Inserts S at display position Pos (X, Y) and returns the position after the inserted text.
    TPoint InsertText(TPoint Pos, const WideString& S);
    // Removes the text from From to To (From not after To) and returns the display position of From.
    TPoint DeleteRange(TClTextPosition From, TClTextPosition To);
    WideString GetReText() const;

    // Direct paragraph access (paragraph 0 of an empty store is created on first access).
    TClParagraph* Paragraph(int32_t Index) const { return FParagraphs->Para(Index); }
    int32_t ParagraphCount() const { return FParagraphs->GetCount(); }
    // Inserts a paragraph holding Text (no line breaks) at Index, wrapped, without renumbering.
    TClParagraph* InsertParagraph(int32_t Index, const WideString& Text);
    // Removes paragraph Index without renumbering or notifying.
    void RemoveParagraph(int32_t Index);

    TCustomClEdit* GetEdit() const { return FEdit; }
    void SetEdit(TCustomClEdit* Value) { FEdit = Value; }
    TStringList* GetRTLBreaks() const { return FRTLBreaks.get(); }
    int32_t GetLongestLength() const { return FLongestLength; }
    int32_t GetLongestIndex() const { return FLongestIndex; }
    const WideString& GetLongestText() const { return FLongestText; }
    const TNotifyEvent& GetOnStoreChange() const { return FOnStoreChange; }
    void SetOnStoreChange(TNotifyEvent Value) { FOnStoreChange = std::move(Value); }

    // Checks the store's structure (paragraph numbering, lines without breaks, the line texts making
    // the paragraph); raises EClEditorError naming the first fault. For tests.
    void CheckInvariants() const;

    // The cut of a paragraph's remaining text for one display line.
    struct TCut {
        WideString Line;
        WideString Rest;
        bool NotRecorded = false;
    };
    TCut CutString(const WideString& T, int32_t Fit) const;

    // How many leading characters of a paragraph's remaining text fit one display line (the text's
    // length or more: all of it). Wrapping measures through the edit unless this is set; tests set it
    // to wrap at a fixed number of characters.
    using TTextFit = std::function<int32_t(const WideString& T)>;
    void SetTextFit(TTextFit Value) { FTextFit = std::move(Value); }

protected:
    void Changed() override;
    void Changing() override;

private:
    int32_t FitCount(const WideString& T) const;
    // Finds the longest paragraph again (after the longest one went or got shorter).
    void FindLongest();

    TCustomClEdit* FEdit = nullptr;
    TTextFit FTextFit;
    std::unique_ptr<TStringList> FRTLBreaks;
    std::unique_ptr<TClParagraphList> FParagraphs;
    int32_t FLongestLength = 0;
    int32_t FLongestIndex = 0;
    WideString FLongestText;
    TNotifyEvent FOnStoreChange;
};
