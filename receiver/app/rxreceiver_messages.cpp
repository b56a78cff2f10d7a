// The message store: filters, footers and the message files in "Messages".
#include "receiver/app/rxreceiver.h"

#include <cstdio>
#include <unistd.h>

using namespace Sysutils;
using namespace Rxstore;

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool StartsWith(const AnsiString& Text, std::string_view Head) {
    return std::string_view(Text).substr(0, Head.size()) == Head;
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

    MakeFolder(MessagesFolder);

    // The identifier of the file name: the four characters after "ZCZC ", or the number of a PACTOR
    // warning in four digits.
    AnsiString id;
    if ((mode == rmRtty || mode == rmNavtex || mode == rmPactor) && Text.size() > 8 &&
        UpperCase(Text.substr(0, 5)) == "ZCZC ") {
        id = UpperCase(Text.substr(5, 4));
        for (char& c : id)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) c = '_';
    } else if (mode == rmPactor) {
        int32_t n = -1;
        if (StartsWith(Text, "WARNING NR"))
            n = ReadNumber(std::string_view(Text).substr(10));
        else if (StartsWith(Text, "AVISO NR"))
            n = ReadNumber(std::string_view(Text).substr(8));
        if (n > 0) id = Format("%04d", n);
    }

    // The files are named by the message time, or by the next second at which every name they take
    // is free: a message never overwrites or joins an earlier one of the same second (the second
    // of two SAME alerts that end together keeps its voice recording too).
    const bool voice = mode == rmSame && FChain.SameDecoder.Recording;
    SYSTEMTIME named;
    if (!FreeMessageTime(id, voice, named)) {
        ShowMessage("File Open Error!", "File Error");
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

    if (!WriteMessageFile(MessagePath(named, id, "TXT"), Text)) return;
    SetStatusText(SavePanel, "Message saved");
    AddNewFileItem(MessageFileName(named, id, "TXT"), fkText);
}

bool TRxReceiver::FreeMessageTime(const AnsiString& Id, bool WithVoice, SYSTEMTIME& Time) const {
    Time = MessageTime;
    for (int32_t tries = 0; tries < MaxNameSeconds; ++tries) {
        if (!FileExists(MessagePath(Time, Id, "TXT")) &&
            !(WithVoice && FileExists(MessagePath(Time, "", "WAV"))))
            return true;
        NextSecond(Time);
    }
    return false;
}

void TRxReceiver::NextSecond(SYSTEMTIME& Time) {
    if (++Time.wSecond < 60) return;
    Time.wSecond = 0;
    if (++Time.wMinute < 60) return;
    Time.wMinute = 0;
    if (++Time.wHour < 24) return;
    Time.wHour = 0;
    TDateTime day;
    if (!TryEncodeDate(Time.wYear, Time.wMonth, Time.wDay, day)) return;
    DecodeDate(day + 1, Time.wYear, Time.wMonth, Time.wDay);
}

bool TRxReceiver::WriteMessageFile(const AnsiString& Path, const AnsiString& Text) {
    const AnsiString temp = GetTempFileName(ExtractFileDir(Path), "~MS");
    int out = temp.empty() ? -1 : FileOpen(temp, fmOpenWrite);
    if (out < 0) {
        if (!temp.empty()) DeleteFile(temp);
        ShowMessage("File Open Error!", "File Error");
        return false;
    }
    auto fail = [&](const char* Message) {
        FileClose(out);
        DeleteFile(temp);
        ShowMessage(Message, "File Error");
        return false;
    };
    for (size_t done = 0; done < Text.size();) {
        const int32_t piece = int32_t(std::min<size_t>(Text.size() - done, WritePiece));
        if (FileWrite(out, Text.data() + done, piece) != piece) return fail("File Write Error!");
        done += size_t(piece);
    }
    if (::fsync(out) != 0) return fail("File Write Error!");
    FileClose(out);
    // The rename refuses to replace a file, so a name taken meanwhile is never overwritten.
    if (!RenameFile(temp, Path)) {
        DeleteFile(temp);
        ShowMessage("File Write Error!", "File Error");
        return false;
    }
    return true;
}
