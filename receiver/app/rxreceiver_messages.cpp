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

    // The voice recording of a SAME alert shares the alert's time stamp.
    if (mode == rmSame && FChain.SameDecoder.FinishRecording(MessagePath(MessageTime, "", "WAV")))
        AddNewFileItem(MessageFileName(MessageTime, "", "WAV"), fkWav);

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

    const SYSTEMTIME& t = MessageTime;
    if (TimeStampInTxt)
        Text += Format(UseUTC ? "\r\n\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d UTC \r\n"
                              : "\r\n\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d \r\n",
                       t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    if (AddComment) {
        if (!TimeStampInTxt) Text += "\r\n\r\n---\r\n";
        Text += CommentText + "\r\n";
    }

    bool existed = false;
    if (!WriteMessageFile(MessagePath(t, id, "TXT"), Text, existed)) return;
    SetStatusText(SavePanel, "Message saved");
    // A second message of the same name in the same second went into the same file, which the tree
    // already lists.
    if (!existed)
        AddNewFileItem(MessageFileName(t, id, "TXT"), fkText);
    else if (FTree)
        FTree->AfterSelectionChange();
}

bool TRxReceiver::WriteMessageFile(const AnsiString& Path, const AnsiString& Text, bool& Existed) {
    Existed = FileExists(Path);
    // A file that may not be written is not replaced behind its owner's back.
    if (Existed && (FileGetAttr(Path) & faReadOnly)) {
        ShowMessage("File Open Error!", "File Error");
        return false;
    }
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
    auto put = [&](const char* Data, size_t Count) {
        while (Count > 0) {
            const int32_t piece = int32_t(std::min<size_t>(Count, WritePiece));
            if (FileWrite(out, Data, piece) != piece) return false;
            Data += piece;
            Count -= size_t(piece);
        }
        return true;
    };

    if (Existed) {
        // Appending is done on a copy, so the old contents survive a failed write.
        int in = FileOpen(Path, fmOpenRead);
        if (in < 0) return fail("File Open Error!");
        char buffer[WritePiece];
        for (;;) {
            int32_t got = FileRead(in, buffer, WritePiece);
            if (got < 0) {
                FileClose(in);
                return fail("File Open Error!");
            }
            if (got == 0) break;
            if (!put(buffer, size_t(got))) {
                FileClose(in);
                return fail("File Write Error!");
            }
        }
        FileClose(in);
    }
    if (!put(Text.data(), Text.size()) || ::fsync(out) != 0) return fail("File Write Error!");
    FileClose(out);
    if (std::rename(NativePath(temp).c_str(), NativePath(Path).c_str()) != 0) {
        DeleteFile(temp);
        ShowMessage("File Write Error!", "File Error");
        return false;
    }
    return true;
}
