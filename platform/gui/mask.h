// Kelvor GUI layer: the framework's Mask unit: an edit whose text follows an edit mask.
//
// An edit mask has up to three fields separated by ";": the mask itself, whether the literal
// characters are part of Text ("1", the default, or "0"), and the character shown in a position that
// holds nothing yet (the blank, "_" by default). Mask characters, one per position:
//
//   L  a letter, required        l  a letter, optional
//   A  a letter or digit, req.   a  a letter or digit, optional
//   C  any character, required   c  any character, optional
//   0  a digit, required         9  a digit, optional
//   #  a digit or a sign, optional
//   >  upper case from here on   <  lower case from here on   <>  no case conversion
//   \  the next character is a literal; any other character is a literal
//
// The edit always shows one character per position (EditText): the literals in place and the blank in
// empty positions. Typing overwrites the position at the caret (the literals are skipped), a character
// that does not fit the position is refused; Backspace and Delete empty positions instead of removing
// them, so the text never shifts. Text reads the edit as a program sees it: every blank position as a
// space, with the literals only when they are saved. "CCCC;1;_" thus holds exactly four characters,
// "AB" typed reading "AB  ". Nothing is validated when the edit loses the focus.
#pragma once

#include "platform/gui/stdctrls.h"

class TCustomMaskEdit : public TCustomEdit {
    KELVOR_PUBLISHED(TCustomMaskEdit)

public:
    explicit TCustomMaskEdit(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomMaskEdit"; }

    const AnsiString& GetEditMask() const { return FEditMask; }
    // A new mask formats the present text to it (an empty mask makes a plain edit).
    void SetEditMask(const AnsiString& Value);
    bool IsMasked() const { return !FPositions.empty(); }
    // The positions of the mask.
    int GetMaskLength() const { return static_cast<int>(FPositions.size()); }
    char GetBlank() const { return FBlank; }
    bool GetSaveLiterals() const { return FSaveLiterals; }

    // The text as a program sees it (see the unit comment); hides the plain edit's Text.
    AnsiString GetText();
    // Places the characters of Value into the positions (one character per position when the literals
    // are saved, else one per editable position); a space or a character that does not fit leaves
    // its position blank.
    void SetText(const AnsiString& Value);
    // The text as shown, one character per position.
    AnsiString GetEditText();
    void SetEditText(const AnsiString& Value);

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void WndProc(TMessage& Message) override;

private:
    enum TPosKind : uint8_t { pkLiteral, pkLetter, pkAlnum, pkAny, pkDigit, pkDigitSign };
    enum TPosCase : uint8_t { pcNone, pcUpper, pcLower };
    struct TMaskPos {
        TPosKind Kind = pkLiteral;
        bool Required = false;
        TPosCase Case = pcNone;
        char Literal = 0;
    };
    struct TMaskChar {
        char Required;
        char Optional;
        TPosKind Kind;
    };
    static const TMaskChar MaskChars[];
    static const TMaskChar* FindMaskChar(char Ch);
    // The character as position Index takes it (case converted), or 0 when it does not fit.
    char Fit(int Index, char Ch) const;
    // The first editable position at or after Index (or before it, going back); -1 when none.
    int NextEditable(int Index) const;
    int PrevEditable(int Index) const;
    // Types Ch at the caret (a selection is emptied first); false when it was refused.
    bool TypeChar(char Ch);
    // Empties the editable positions from Start to End (exclusive) and puts the caret at Start.
    void BlankRange(int Start, int End);
    // The shown text of a mask with nothing in it.
    AnsiString EmptyText() const;
    void ShowEdit(const AnsiString& Text, int Caret);
    // The shown text with exactly one character per position (the blank where the edit holds fewer).
    AnsiString ShownPositions();

    AnsiString FEditMask;
    std::vector<TMaskPos> FPositions;
    bool FSaveLiterals = true;
    char FBlank = '_';
};

class TMaskEdit : public TCustomMaskEdit {
    KELVOR_PUBLISHED(TMaskEdit)

public:
    using TCustomMaskEdit::TCustomMaskEdit;
    AnsiString ClassName() const override { return "TMaskEdit"; }
};
