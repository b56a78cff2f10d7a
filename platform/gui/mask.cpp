// The masked edit: the mask's positions, typing, emptying and the text as read and written.
#include "platform/gui/mask.h"

#include "platform/gui/clipbrd.h"
#include "platform/rtl/typinfo.h"

#include <cctype>

namespace {

// Turns an edit mask into a list of positions and keeps the plain edit's text at one character for
// each of them. SetEditMask parses the mask and reformats the present text; typing, deleting,
// cutting and pasting then become changes of single positions through TypeChar and BlankRange. Fit
// decides what a position takes, and ShowEdit writes the text and places the caret. GetText and
// SetText convert between the shown text and the program's value, where blanks are spaces. With an
// empty mask the calls go on to the plain edit.
bool IsLetter(char Ch) {
    // The cast matters: isalpha is undefined for negative values, which bytes from 0x80 up are
    // where char is signed. Bytes from 0xC0 up count as letters whatever the locale says.
    return std::isalpha(static_cast<unsigned char>(Ch)) != 0 || static_cast<unsigned char>(Ch) >= 0xC0;
}

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}

} // namespace

// The position kinds of the mask characters: the required one's character, the optional one's.
const TCustomMaskEdit::TMaskChar TCustomMaskEdit::MaskChars[] = {
    {'L', 'l', pkLetter}, {'A', 'a', pkAlnum}, {'C', 'c', pkAny}, {'0', '9', pkDigit}, {0, '#', pkDigitSign}};

const TCustomMaskEdit::TMaskChar* TCustomMaskEdit::FindMaskChar(char Ch) {
    for (const TMaskChar& m : MaskChars)
        if (Ch == m.Required || Ch == m.Optional) return &m;
    return nullptr;
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const AnsiString& Value) {
    if (Value == FEditMask) return;
    // Read before FPositions is replaced, as GetText goes by the old mask's positions.
    const AnsiString old = IsMasked() ? GetText() : TCustomEdit::GetText();
    FEditMask = Value;
    FPositions.clear();
    FSaveLiterals = true;
    FBlank = '_';

    // The fields: the mask up to the first unescaped ";", then the saving flag and the blank.
    AnsiString mask;
    size_t i = 0;
    for (; i < Value.size(); ++i) {
        // The pair is copied with its backslash, so that an escaped ";" does not end the mask and
        // the second pass still sees a literal.
        if (Value[i] == '\\' && i + 1 < Value.size()) {
            mask += Value.substr(i, 2);
            ++i;
        } else if (Value[i] == ';') {
            break;
        } else {
            mask += Value[i];
        }
    }
    // For "CCCC;1;_" the loop stops at 4, rest is "1;_" and semi is 1, so literals are saved and
    // the blank is "_". Empty fields keep the defaults set above.
    if (i < Value.size()) {
        const AnsiString rest = Value.substr(i + 1);
        const size_t semi = rest.find(';');
        const AnsiString save = rest.substr(0, semi);
        if (!save.empty()) FSaveLiterals = save[0] != '0';
        if (semi != AnsiString::npos && semi + 1 < rest.size()) FBlank = rest[semi + 1];
    }

    // Case marks make no position of their own, as their "continue" skips the push_back below.
    // ">LL<>aa" gives four positions: two in upper case, two without conversion.
    TPosCase casing = pcNone;
    for (size_t k = 0; k < mask.size(); ++k) {
        const char ch = mask[k];
        TMaskPos p;
        p.Case = casing;
        switch (ch) {
        case '>':
            casing = pcUpper;
            continue;
        case '<':
            if (k + 1 < mask.size() && mask[k + 1] == '>') {
                casing = pcNone;
                ++k;
            } else {
                casing = pcLower;
            }
            continue;
        case '\\':
            if (k + 1 < mask.size()) p.Literal = mask[++k];
            break;
        default:
            if (const TMaskChar* m = FindMaskChar(ch)) {
                p.Kind = m->Kind;
                p.Required = ch == m->Required;
            } else {
                p.Literal = ch;
            }
            break;
        }
        FPositions.push_back(p);
    }
    if (IsMasked())
        SetText(old);
    else
        TCustomEdit::SetText(old);
}

char TCustomMaskEdit::Fit(int Index, char Ch) const {
    if (Index < 0 || Index >= GetMaskLength()) return 0;
    const TMaskPos& p = FPositions[static_cast<size_t>(Index)];
    bool fits = false;
    switch (p.Kind) {
    case pkLiteral:
        // A literal takes no typed character, not even its own.
        return 0;
    case pkLetter:
        fits = IsLetter(Ch);
        break;
    case pkAlnum:
        fits = IsLetter(Ch) || IsDigit(Ch);
        break;
    case pkAny:
        // Compared unsigned, so bytes from 0x80 up count as characters and only control characters
        // are refused.
        fits = static_cast<unsigned char>(Ch) >= 32;
        break;
    case pkDigit:
        fits = IsDigit(Ch);
        break;
    case pkDigitSign:
        fits = IsDigit(Ch) || Ch == '+' || Ch == '-';
        break;
    }
    if (!fits) return 0;
    if (p.Case == pcUpper) return Sysutils::AnsiUpperCase(AnsiString(1, Ch))[0];
    if (p.Case == pcLower) return Sysutils::AnsiLowerCase(AnsiString(1, Ch))[0];
    return Ch;
}

int TCustomMaskEdit::NextEditable(int Index) const {
    for (int i = std::max(Index, 0); i < GetMaskLength(); ++i)
        if (FPositions[static_cast<size_t>(i)].Kind != pkLiteral) return i;
    return -1;
}

int TCustomMaskEdit::PrevEditable(int Index) const {
    // Index may lie past the end, where the search starts at the last position. An Index of -1
    // finds nothing, which is the case of Backspace at the very start.
    for (int i = std::min(Index, GetMaskLength() - 1); i >= 0; --i)
        if (FPositions[static_cast<size_t>(i)].Kind != pkLiteral) return i;
    return -1;
}

AnsiString TCustomMaskEdit::EmptyText() const {
    AnsiString s;
    for (const TMaskPos& p : FPositions)
        s += p.Kind == pkLiteral ? p.Literal : FBlank;
    return s;
}

void TCustomMaskEdit::ShowEdit(const AnsiString& Text, int Caret) {
    if (TCustomEdit::GetText() != Text) TCustomEdit::SetText(Text);
    if (HandleAllocated()) {
        SetSelStart(Caret);
        SetSelLength(0);
    }
}

AnsiString TCustomMaskEdit::ShownPositions() {
    AnsiString shown = TCustomEdit::GetText();
    // SetEditText can store text of any length, so it is cut or padded here before anyone indexes
    // it by position.
    shown.resize(FPositions.size(), FBlank);
    return shown;
}

AnsiString TCustomMaskEdit::GetEditText() {
    return TCustomEdit::GetText();
}

void TCustomMaskEdit::SetEditText(const AnsiString& Value) {
    TCustomEdit::SetText(Value);
}

AnsiString TCustomMaskEdit::GetText() {
    if (!IsMasked()) return TCustomEdit::GetText();
    const AnsiString shown = ShownPositions();
    AnsiString out;
    for (size_t i = 0; i < FPositions.size(); ++i) {
        const bool literal = FPositions[i].Kind == pkLiteral;
        if (literal && !FSaveLiterals) continue;
        // For "00-00" showing "12-3_" this reads "12-3 ", or "123 " when literals are not saved. A
        // literal that equals the blank is kept as it is.
        out += !literal && shown[i] == FBlank ? ' ' : shown[i];
    }
    return out;
}

void TCustomMaskEdit::SetText(const AnsiString& Value) {
    if (!IsMasked()) {
        TCustomEdit::SetText(Value);
        return;
    }
    // Starting from blanks leaves the remaining positions empty when Value is short.
    AnsiString shown = EmptyText();
    size_t from = 0;
    for (int i = 0; i < GetMaskLength() && from < Value.size(); ++i) {
        const bool literal = FPositions[static_cast<size_t>(i)].Kind == pkLiteral;
        if (literal) {
            // Saved literals stand in the value at their own places.
            if (FSaveLiterals) ++from;
            continue;
        }
        const char ch = Value[from++];
        // A space is not offered to Fit, since pkAny would take it as a character. GetText writes
        // blanks as spaces, so what it returns can be set again.
        const char fitted = ch == ' ' ? 0 : Fit(i, ch);
        if (fitted != 0) shown[static_cast<size_t>(i)] = fitted;
    }
    TCustomEdit::SetText(shown);
}

bool TCustomMaskEdit::TypeChar(char Ch) {
    const int start = GetSelStart();
    const int length = GetSelLength();
    // Emptied before the fit is tested, so a refused character still clears the selection.
    if (length > 0) BlankRange(start, start + length);
    const int at = NextEditable(start);
    const char fitted = at < 0 ? 0 : Fit(at, Ch);
    if (fitted == 0) {
        Windows::MessageBeep(0);
        return false;
    }
    AnsiString shown = ShownPositions();
    shown[static_cast<size_t>(at)] = fitted;
    // The caret goes past the literals that follow.
    const int next = NextEditable(at + 1);
    ShowEdit(shown, next < 0 ? GetMaskLength() : next);
    return true;
}

void TCustomMaskEdit::BlankRange(int Start, int End) {
    AnsiString shown = ShownPositions();
    // Both ends are cut to the mask, so callers may pass a range that reaches past it.
    for (int i = std::max(Start, 0); i < std::min(End, GetMaskLength()); ++i)
        if (FPositions[static_cast<size_t>(i)].Kind != pkLiteral) shown[static_cast<size_t>(i)] = FBlank;
    ShowEdit(shown, std::clamp(Start, 0, GetMaskLength()));
}

void TCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The inherited handler runs first and may clear Key, which then stops the work here.
    TCustomEdit::KeyDown(Key, Shift);
    if (Key != VK_DELETE || !IsMasked() || GetReadOnly()) return;
    // Delete empties the selection, or the position at the caret, and keeps the caret.
    const int start = GetSelStart();
    const int length = GetSelLength();
    BlankRange(start, length > 0 ? start + length : start + 1);
    Key = 0;
}

void TCustomMaskEdit::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    if (Key == 0 || !IsMasked() || GetReadOnly()) return;
    const auto ch = static_cast<unsigned char>(Key);
    if (ch == VK_BACK) {
        // Backspace empties the selection, or the editable position before the caret.
        const int start = GetSelStart();
        const int length = GetSelLength();
        if (length > 0) {
            BlankRange(start, start + length);
        } else {
            // With the caret at 3 in "00-00" this passes over the dash at 2 and empties position
            // 1, where the caret then stands.
            const int before = PrevEditable(start - 1);
            if (before >= 0) BlankRange(before, before + 1);
        }
        Key = 0;
        return;
    }
    // The other control characters are the edit's commands (copy, paste, undo ...).
    if (ch < 32) return;
    TypeChar(Key);
    // Cleared even when the character was refused, so that it is not inserted by the plain edit
    // instead.
    Key = 0;
}

void TCustomMaskEdit::WndProc(TMessage& Message) {
    if (IsMasked() && !GetReadOnly()) {
        switch (Message.Msg) {
        case WM_PASTE: {
            // Pasted text is typed position by position; what does not fit is left out.
            const AnsiString text = Clipbrd::Clipboard()->GetAsText();
            // Each accepted character moves the caret, so the position is looked up anew; once
            // none is left the rest is dropped. "1a2" pasted into "00" gives "12".
            for (char ch : text)
                if (static_cast<unsigned char>(ch) >= 32 && NextEditable(GetSelStart()) >= 0) TypeChar(ch);
            return;
        }
        case WM_CUT:
            // Copied first, because BlankRange ends the selection.
            CopyToClipboard();
            BlankRange(GetSelStart(), GetSelStart() + GetSelLength());
            return;
        case WM_CLEAR:
            BlankRange(GetSelStart(), GetSelStart() + GetSelLength());
            return;
        default:
            break;
        }
    }
    TCustomEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------
// Published properties.

const TClassInfo& TCustomMaskEdit::ClassTypeInfo() {
    static const TClassInfo info("TCustomMaskEdit", &TCustomEdit::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TMaskEdit::ClassTypeInfo() {
    // Text is bound by hand because the masked GetText and SetText hide the plain edit's; the
    // lambdas call the masked ones.
    static const TClassInfo info("TMaskEdit", &TCustomMaskEdit::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TMaskEdit, AutoSelect).SetDefault(1),
                                  KELVOR_PROPERTY(TMaskEdit, AutoSize).SetDefault(1),
                                  KELVOR_PROPERTY(TMaskEdit, BorderStyle).SetDefault(bsSingle),
                                  KELVOR_PROPERTY(TMaskEdit, CharCase).SetDefault(ecNormal),
                                  KELVOR_PROPERTY(TMaskEdit, EditMask),
                                  KELVOR_PROPERTY(TMaskEdit, MaxLength).SetDefault(0),
                                  KELVOR_PROPERTY(TMaskEdit, ReadOnly).SetDefault(0),
                                  TypInfo::CustomProperty<TMaskEdit, AnsiString>(
                                      "Text", [](TMaskEdit* O) { return O->GetText(); },
                                      [](TMaskEdit* O, AnsiString V) { O->SetText(V); })},
                                 TypInfo::ComponentFactory<TMaskEdit>());
    return info;
}
