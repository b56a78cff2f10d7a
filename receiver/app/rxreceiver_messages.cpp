// The message store: filters, footers and the message files in "Messages".
#include "receiver/app/rxreceiver.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/samedecoder.h"

using namespace Sysutils;
using namespace Rxstore;

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool StartsWith(const AnsiString& Text, std::string_view Head) {
    return std::string_view(Text).substr(0, Head.size()) == Head;
}

// The text after its first line when that line is "ZCZC" alone (blanks aside) and line ends follow it;
// else the text itself.
AnsiString AfterBareZczcLine(const AnsiString& Text) {
    if (!StartsWith(Text, "ZCZC")) return Text;
    size_t at = Text.find_first_not_of(' ', 4);
    if (at == AnsiString::npos || (Text[at] != '\r' && Text[at] != '\n')) return Text;
    at = Text.find_first_not_of("\r\n", at);
    return at == AnsiString::npos ? AnsiString() : Text.substr(at);
}

} // namespace

bool TRxReceiver::MatchIdPattern(const char* Id, const char* Pattern) {
    for (int32_t i = 0; i < 4; ++i) {
        const char p = Pattern[i];
        const char c = Id[i];
        if (p == '?') continue;
        if (p == '#') {
            if (c < '0' || c > '9') return false;
        } else if (p != c) {
            return false;
        }
    }
    return true;
}

bool TRxReceiver::IdFilterPass(const char* Id) const {
    const int32_t count = std::clamp(IdFiltersCount, 0, MaxIdFilters);
    for (int32_t i = 0; i < count; ++i)
        // An empty slot (a pattern that was not four characters long) matches nothing.
        if (IdFilters[i][0] != 0 && MatchIdPattern(Id, IdFilters[i])) return true;
    return false;
}

void TRxReceiver::SaveMessage(AnsiString& Text) {
    const TRxMode mode = FChain.CurrentMode;

    if (!ManualMessage) {
        if (IgnoreSYNOP && mode != rmSame && CheckSynop(Text) == 0) {
            SetStatusText(SavePanel, "SYNOP message ignored");
            return;
        }
        if ((mode == rmRtty && UseRttyFilter) || (mode == rmNavtex && UseNavtexFilter)) {
            if (Text.size() < 9) {
                SetStatusText(SavePanel, "Too short message ignored");
                return;
            }
            // The identifier follows "ZCZC ".
            char id[5];
            for (size_t i = 0; i < 4; ++i)
                id[i] = AsciiUpper(Text[5 + i]);
            id[4] = 0;
            if (!IdFilterPass(id)) {
                for (size_t i = 0; i < 4; ++i)
                    if (uint8_t(id[i]) < ' ' || uint8_t(id[i]) > 'Z') id[i] = '_';
                SetStatusText(SavePanel, AnsiString("Message ignored for ID filter (") + id + ")");
                return;
            }
        }
        if ((mode == rmDscHf || mode == rmDscVhf) && UseDscFilter) {
            if (!FChain.DscDecoder.FilterMatch) {
                SetStatusText(SavePanel, "Message ignored for format filter (" +
                                             IntToStr(FChain.DscDecoder.FormatSpecifier) + ")");
                return;
            }
        }
    }

    if (!MakeStoreFolder()) return;

    // The identifier of the file name: the four characters after "ZCZC ", or the number of a PACTOR
    // warning in four digits.
    AnsiString id;
    if ((mode == rmRtty || mode == rmNavtex || mode == rmPactor) && Text.size() > 8 &&
        UpperCase(Text.substr(0, 5)) == "ZCZC ") {
        id = UpperCase(Text.substr(5, 4));
        for (char& c : id)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) c = '_';
    } else if (mode == rmPactor) {
        // A warning that kept the bare "ZCZC" line sent before it is numbered as the warning.
        const AnsiString warning = AfterBareZczcLine(Text);
        int32_t n = -1;
        if (StartsWith(warning, "WARNING NR"))
            n = ReadNumber(std::string_view(warning).substr(10));
        else if (StartsWith(warning, "AVISO NR"))
            n = ReadNumber(std::string_view(warning).substr(8));
        if (n > 0) id = Format("%04d", n);
    }

    // The files are named by the message time, or by the next second at which every name they take
    // is free: a message never overwrites or joins an earlier one of the same second (the second
    // of two SAME alerts that end together keeps its voice recording too).
    const bool voice = mode == rmSame && FChain.SameDecoder.Recording;
    SYSTEMTIME named;
    const bool free = voice ? FreeStoreTime(MessageTime, {{id, "TXT"}, {"", "WAV"}}, named)
                            : FreeStoreTime(MessageTime, {{id, "TXT"}}, named);
    if (!free) {
        TStoreFailure f;
        f.Where = ShownPath(MessagesFolder);
        f.Reason = "no free name for the message of " + MessageStem(MessageTime);
        StoreFailed("File Open Error!", "File Error", f);
        return;
    }
    // The voice recording of a SAME alert shares the alert's time stamp.
    if (voice && FChain.SameDecoder.FinishRecording(MessagePath(named, "", "WAV")))
        AddNewFileItem(MessageFileName(named, "", "WAV"), fkWav);

    const SYSTEMTIME& t = MessageTime;
    if (TimeStampInTxt)
        Text += Format(UseUTC ? "\r\n\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d UTC \r\n"
                              : "\r\n\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d \r\n",
                       t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    if (AddComment) {
        if (!TimeStampInTxt) Text += "\r\n\r\n---\r\n";
        Text += CommentText + "\r\n";
    }

    // Never over a file that is there: the rename refuses to replace one.
    TStoreFailure failure;
    if (!WriteStoreFile(MessagePath(named, id, "TXT"), Text, false, failure)) {
        StoreFailed(failure.Kind == sfOpen ? "File Open Error!" : "File Write Error!", "File Error", failure);
        return;
    }
    StoreSucceeded();
    SetStatusText(SavePanel, "Message saved");
    AddNewFileItem(MessageFileName(named, id, "TXT"), fkText);
}
