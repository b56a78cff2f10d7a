// The message framer: cuts messages out of the decoded text. A message opens on "ZCZC" (one wrong
// letter tolerated; in PACTOR mode also on a line that starts "WARN" or "AVIS"), closes on "NNNN",
// and a second "ZCZC" (in PACTOR a "WARNING NR" or "AVISO NR" line, unless the message holds only its
// header yet) saves it and starts the next. The Start/Stop button opens and closes a message by hand.
#include "receiver/app/rxreceiver.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t Four(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

constexpr uint32_t ZCZC = Four("ZCZC");
constexpr uint32_t NNNN = Four("NNNN");
constexpr uint32_t WARN = Four("WARN");
constexpr uint32_t AVIS = Four("AVIS");

// The four characters equal the pattern in at least three positions.
bool NearlyMatches(uint32_t Chars, uint32_t Pattern) {
    int32_t wrong = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
        if (((Chars ^ Pattern) >> shift) & 0xFF) ++wrong;
    return wrong <= 1;
}

// The four characters oldest first.
AnsiString FourText(uint32_t Chars) {
    AnsiString s(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        s[i] = char(Chars >> (24 - 8 * i));
    return s;
}

bool IsLineEnd(uint8_t c) {
    return c == '\r' || c == '\n';
}

// Whether a closed message holds text after its header: its opening four characters and the word
// after them on the same line (the identifier of a "ZCZC"), apart from blanks, line ends and the
// closing mark at its end (the "NNNN" that ended it, or the "ZCZC" that opened the next message).
bool HasBody(const AnsiString& Text) {
    const size_t n = Text.size();
    size_t i = std::min<size_t>(4, n);
    while (i < n && Text[i] == ' ')
        ++i;
    while (i < n && Text[i] != ' ' && !IsLineEnd(uint8_t(Text[i])))
        ++i;
    size_t end = Text.find_last_not_of(" \r\n");
    end = end == AnsiString::npos ? 0 : end + 1;
    if (end >= i + 4) {
        const AnsiString mark = Text.substr(end - 4, 4);
        if (mark == "NNNN" || mark == "ZCZC") end -= 4;
    }
    for (; i < end; ++i)
        if (Text[i] != ' ' && !IsLineEnd(uint8_t(Text[i]))) return true;
    return false;
}

} // namespace

void TRxReceiver::StopMessageManually() {
    ManualMessage = 1;
    MessageText += "\r\n*** Stopped manually ***\r\n";
    SaveMessage(MessageText);
    ManualMessage = 0;
    MessageOpen = 0;
    MessageLineLength = 0;
    ShowMessageState(false);
}

void TRxReceiver::SaveFramedMessage(AnsiString& Text) {
    // A PACTOR warning right after its "ZCZC" line leaves that line alone in the message before it;
    // an empty entry in the tree for every warning helps nobody.
    if (!ManualMessage && !HasBody(Text)) {
        SetStatusText(SavePanel, EmptyMessageText);
        return;
    }
    SaveMessage(Text);
}

void TRxReceiver::FrameMessage(uint8_t Ch, int32_t Manual) {
    PrevChar = uint8_t(LastFour >> 24);
    LastFour = LastFour << 8 | Ch;
    if (IsLineEnd(Ch)) {
        LineBufferLength = 0;
        LineBuffer[0] = 0;
    } else if (LineBufferLength < 30) {
        // A manual call stores its 0 too: the line's text then ends there until the next line end.
        LineBuffer[LineBufferLength++] = char(Ch);
        LineBuffer[LineBufferLength] = 0;
    }

    if (Manual) {
        ManualMessage = 1;
        if (MessageOpen) {
            StopMessageManually();
            return;
        }
        StampMessageTime();
        MessageText = "*** Started manually ***\r\n";
        // The part of the current line already shown, at most 80 characters.
        int32_t n = FPane ? FPane->GetCharCount() - FUnframedPaneChars : 0;
        if (n > 0) {
            int32_t from = std::max(1, n - std::min(MessageLineLength, 80) + 1);
            AnsiString text = FPane->GetText();
            if (size_t(from - 1) < text.size())
                MessageText += text.substr(size_t(from - 1), size_t(n - from + 1));
        }
        MessageOpen = 1;
        MessageLineLength = 0;
        ShowMessageState(true);
        return;
    }

    MessageLineLength = IsLineEnd(Ch) ? 0 : MessageLineLength + 1;

    if (MessageOpen) {
        MessageText += char(Ch);
        if (LastFour == NNNN) {
            MessageText += "\r\n";
            SaveFramedMessage(MessageText);
            ManualMessage = 0;
            MessageOpen = 0;
            MessageLineLength = 0;
            ShowMessageState(false);
        } else if (LastFour == ZCZC) {
            MessageText += "\r\n";
            SaveFramedMessage(MessageText);
            ManualMessage = 0;
            StampMessageTime();
            MessageText = "ZCZC";
            MessageLineLength = 4;
            ShowMessageState(true);
        } else if (FChain.CurrentMode == rmPactor &&
                   (std::strcmp(LineBuffer, "WARNING NR") == 0 || std::strcmp(LineBuffer, "AVISO NR") == 0) &&
                   (ManualMessage ||
                    HasBody(MessageText.substr(0, MessageText.size() - std::strlen(LineBuffer))))) {
            // The start of the new bulletin leaves the old message. A message that holds nothing but
            // its header yet (the "ZCZC" line a station sends before a warning) is no message of its
            // own: the warning goes on in it, and the header stays with the text that follows it.
            const size_t k = std::strlen(LineBuffer);
            if (k < MessageText.size()) MessageText.resize(MessageText.size() - k);
            MessageText += "\r\n";
            SaveFramedMessage(MessageText);
            ManualMessage = 0;
            StampMessageTime();
            MessageText = LineBuffer;
            LineBufferLength = 0;
            LineBuffer[0] = 0;
            MessageLineLength = int32_t(k);
            ShowMessageState(true);
        } else if (MessageText.size() >= MaxMessageLength) {
            // A message that never closes (noise after its opening) must not grow without limit: it
            // closes as an ending would close it, through the filters unless it was started by hand.
            MessageText += MessageTooLongText;
            SaveMessage(MessageText);
            ManualMessage = 0;
            MessageOpen = 0;
            MessageLineLength = 0;
            ShowMessageState(false);
        }
        return;
    }

    // A message opens with its first four characters; a damaged opening is kept as received.
    auto open = [this] {
        StampMessageTime();
        MessageText = FourText(LastFour);
        MessageOpen = 1;
        ShowMessageState(true);
        ManualMessage = 0;
    };
    if (NearlyMatches(LastFour, ZCZC)) {
        open();
    } else if (FChain.CurrentMode == rmPactor && IsLineEnd(PrevChar) &&
               (NearlyMatches(LastFour, WARN) || NearlyMatches(LastFour, AVIS))) {
        open();
        // The rest of this line must not match "WARNING NR" or "AVISO NR" and split the message just
        // opened.
        LineBuffer[0] = 'x';
    }
}
