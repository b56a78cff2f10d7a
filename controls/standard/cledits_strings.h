// The line store behind the library's edit control: the text as paragraphs (the text between line
// breaks), each with the display lines it is shown in. Without word wrap a paragraph is one display line;
// with word wrap it is as many lines as it needs at the edit's current text width.
//
// Text and layout. A paragraph's text changes through the store's operations, which only note what the
// change left stale; where its display lines start and which display line is a paragraph's first are
// derived by the edit's layout step (TCustomClEdit::EnsureLayout), which calls LayOut. So a text change
// costs what it changes: a typed character rewraps the lines around it until the breaks meet the old
// ones again, and renumbers the paragraphs after it only when its paragraph gained or lost a line.
// Positions the user owns (caret, selection, undo) are text positions (paragraph, offset) and never
// move when the text is wrapped anew.
//
// Through the string-list interface the items are the paragraphs: Count is the paragraph count and
// string i the whole text of paragraph i. The "Para" operations (GetParaCount, GetParaString,
// SetParaString) work on display lines; they and the other display-line questions bring the layout up
// to date first (through the edit, or, for a store without an edit, one line a paragraph).
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <climits>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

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

// One paragraph: its text (never holding a line break in a multi-line edit) and its display lines.
// The store changes the text (Replace), the layout step the lines (SetStarts); a text change leaves the
// lines around it stale until then.
class TClParagraph {
public:
    explicit TClParagraph(WideString AText = WideString());

    // The paragraph's text and its length in UTF-16 units.
    const WideString& GetTextStr() const { return FText; }
    int32_t TextLength() const { return static_cast<int32_t>(FText.size()); }

    // The display lines as the layout step left them: line K runs from LineStart(K) to LineEnd(K).
    int32_t LineCount() const { return static_cast<int32_t>(FStarts.size()); }
    int32_t LineStart(int32_t K) const { return FStarts[static_cast<size_t>(K)]; }
    int32_t LineEnd(int32_t K) const;
    std::u16string_view Line(int32_t K) const;
    const std::vector<int32_t>& Starts() const { return FStarts; }
    // The line that shows Offset: at a wrap point (the end of one line and the start of the next) the
    // earlier line, or the later one when AtLineStart.
    int32_t LineOf(int32_t Offset, bool AtLineStart = false) const;

    // Replaces Removed units at Offset by Inserted: the line starts after the change move with the text,
    // and the lines around it wait for the layout step.
    void Replace(int32_t Offset, int32_t Removed, std::u16string_view Inserted);
    // Every line waits for the layout step (the measures changed).
    void MarkRewrap() { FRewrap = true; }
    // What waits for the layout step: all the lines (Rewrapping), or those around the text between
    // StaleFrom and StaleTo.
    bool Stale() const { return FRewrap || FStaleFrom <= FStaleTo; }
    bool Rewrapping() const { return FRewrap; }
    int32_t StaleFrom() const { return FStaleFrom; }
    int32_t StaleTo() const { return FStaleTo; }
    // The layout step's result: where the lines start (the first at 0); nothing waits any more.
    void SetStarts(std::vector<int32_t> Starts);

    // The layout step's record: the number of the paragraph's first display line in the whole text.
    int32_t FirstLine = 0;

private:
    WideString FText;
    std::vector<int32_t> FStarts{0};
    bool FRewrap = false;
    int32_t FStaleFrom = INT32_MAX;
    int32_t FStaleTo = -1;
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
    void DeleteRange(int32_t StartIndex, int32_t EndIndex) override;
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
    bool operator<(const TClTextPosition& R) const {
        return Para != R.Para ? Para < R.Para : Offset < R.Offset;
    }
    bool operator<=(const TClTextPosition& R) const { return !(R < *this); }
};

// How the layout step wraps: not at all, or at the number of characters from an offset of a
// paragraph's text that fit one display line (Fit(Text, From)).
struct TClWrapRule {
    bool Wrap = false;
    // Right-to-left content: the fit of a text holding a CR counts from its last CR, and the wraps are
    // listed in RTLBreaks.
    bool RightToLeft = false;
    std::function<int32_t(const WideString& Text, int32_t From)> Fit;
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

    // ---- Text positions ----
    // Inserts S at At (split into paragraphs at its breaks in a multi-line edit) and returns the position
    // after it.
    TClTextPosition InsertAt(TClTextPosition At, const WideString& S);
    // Removes the text from From to To (From not after To).
    void RemoveRange(TClTextPosition From, TClTextPosition To);
    // P moved into the text: an existing paragraph, an offset inside it.
    TClTextPosition Clamp(TClTextPosition P) const;

    // ---- Display lines (laid out first) ----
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
    // Inserts S at display position Pos (X, Y) and returns the display position after the inserted text.
    TPoint InsertText(TPoint Pos, const WideString& S);
    // Removes the text from From to To (From not after To) and returns the display position of From.
    TPoint DeleteRange(TClTextPosition From, TClTextPosition To);
    WideString GetReText() const;
    // The display-line numbers (as text) of the wraps of right-to-left content.
    TStringList* GetRTLBreaks() const;

    // Ask for paragraph Para's lines, all lines, or the numbering from paragraph From to be made
    // again by the next layout step.
    void ReformatParagraph(int32_t Para);
    void Reformat();
    void ReCount(int32_t From);

    // ---- The layout step's part (TCustomClEdit::EnsureLayout) ----
    // Whether any paragraph's lines or the numbering wait for the layout step.
    bool LinesStale() const;
    // Makes the stale lines by Rule (all of them when Full) and numbers them; true when the number of
    // display lines changed.
    bool LayOut(const TClWrapRule& Rule, bool Full);
    // The lines as they stand, without laying out: the line count and display line Line's place. For
    // painting, which reads the layout the layout step made.
    int32_t LaidOutLineCount() const;
    TClLineLocation LaidOutLocation(int32_t Line) const;

    // Direct paragraph access (paragraph 0 of an empty store is created on first access).
    TClParagraph* Paragraph(int32_t Index) const { return FParagraphs->Para(Index); }
    int32_t ParagraphCount() const { return FParagraphs->GetCount(); }
    // Inserts a paragraph holding Text (no line breaks) at Index.
    TClParagraph* InsertParagraph(int32_t Index, const WideString& Text);
    // Removes paragraph Index without notifying.
    void RemoveParagraph(int32_t Index);

    TCustomClEdit* GetEdit() const { return FEdit; }
    void SetEdit(TCustomClEdit* Value) { FEdit = Value; }
    int32_t GetLongestLength() const { return FLongestLength; }
    int32_t GetLongestIndex() const { return FLongestIndex; }
    // The longest paragraph's text (empty without paragraphs).
    const WideString& GetLongestText() const;
    const TNotifyEvent& GetOnStoreChange() const { return FOnStoreChange; }
    void SetOnStoreChange(TNotifyEvent Value) { FOnStoreChange = std::move(Value); }

    // Checks the store's structure and its lines (paragraph numbering, lines without breaks, the lines
    // making the paragraph, the longest paragraph); raises EClEditorError naming the first fault. For
    // tests.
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
    void SetTextFit(TTextFit Value);
    const TTextFit& GetTextFit() const { return FTextFit; }

protected:
    void Changed() override;
    void Changing() override;

private:
    // Brings the lines up to date for a display-line question.
    void Settle() const;
    // Makes paragraph P's lines by Rule: from two lines before its stale text until a break meets an
    // old one, or all of them.
    void Wrap(TClParagraph* P, const TClWrapRule& Rule);
    // The length of the display line that starts at From of Text, given Fit characters fit it.
    int32_t CutLength(const WideString& Text, int32_t From, int32_t Fit, bool WrapWords) const;
    // Paragraph Index's text changed: its lines wait for the layout step, the longest paragraph follows.
    void TextChanged(int32_t Index);
    // Paragraphs were inserted at or removed from Index (Count, negative when removed).
    void ParagraphsMoved(int32_t Index, int32_t Count);
    // Finds the longest paragraph again (after the longest one went or got shorter).
    void FindLongest();
    void RebuildRTLBreaks();

    TCustomClEdit* FEdit = nullptr;
    TTextFit FTextFit;
    std::unique_ptr<TStringList> FRTLBreaks;
    std::unique_ptr<TClParagraphList> FParagraphs;
    int32_t FLongestLength = 0;
    int32_t FLongestIndex = 0;
    // The paragraphs whose lines may wait for the layout step (a range that holds every stale one), and
    // the first paragraph whose first line number may be wrong.
    int32_t FStaleFirst = INT32_MAX;
    int32_t FStaleLast = -1;
    int32_t FNumberFrom = INT32_MAX;
    int32_t FLaidOutLines = 0; // the display lines at the end of the last layout
    TNotifyEvent FOnStoreChange;
};
