// The raw logs: one file per day in "Raw_Logs" with everything shown in the receive pane, and the
// folders of the store.
#include "receiver/app/rxreceiver.h"

#include <cerrno>
#include <cstdio>

using namespace Sysutils;
using namespace Rxstore;

bool TRxReceiver::MakeFolderQuietly(const AnsiString& Name, int& Error) {
    TSearchRec f;
    bool isFolder = false;
    if (FindFirst(Name, faDirectory, f) == 0) {
        isFolder = (f.Attr & faDirectory) != 0;
        FindClose(f);
    }
    if (isFolder) return true;
    errno = 0;
    if (CreateDir(Name)) return true;
    // A plain file that holds the name is no folder.
    Error = errno == EEXIST || errno == 0 ? ENOTDIR : errno;
    return false;
}

void TRxReceiver::MakeFolder(const AnsiString& Name) {
    if (AnsiSameText(Name, MessagesFolder)) {
        MakeStoreFolder();
        return;
    }
    int error = 0;
    if (!MakeFolderQuietly(Name, error))
        ShowMessage("Can not create directory!\n" + ShownPath(Name) + ": " + SystemReason(error), "Error");
}

bool TRxReceiver::MakeStoreFolder() {
    int error = 0;
    if (MakeFolderQuietly(MessagesFolder, error)) return true;
    TStoreFailure f;
    f.Where = ShownPath(MessagesFolder);
    f.Reason = SystemReason(error);
    StoreFailed("Can not create directory!", "Error", f);
    return false;
}

void TRxReceiver::StoreFailed(const AnsiString& Text, const AnsiString& Caption,
                              const TStoreFailure& Failure) {
    SetStatusText(SavePanel, Text);
    // The same trouble comes back with every message: the user hears of it once, until a save
    // works again.
    if (StoreFailing) return;
    StoreFailing = 1;
    ShowMessage(Text + "\n" + Failure.Where + ": " + Failure.Reason, Caption);
}

void TRxReceiver::StoreSucceeded() {
    StoreFailing = 0;
}

namespace {

// Whether the file ends inside a line: it holds bytes and the last one is no line end.
bool EndsInsideALine(const AnsiString& Name) {
    std::FILE* f = std::fopen(NativePath(Name).c_str(), "rb");
    if (!f) return false;
    int last = EOF;
    if (std::fseek(f, -1, SEEK_END) == 0) last = std::fgetc(f);
    std::fclose(f);
    return last != EOF && last != '\n' && last != '\r';
}

} // namespace

void TRxReceiver::OpenRawLog(const AnsiString& Name) {
    TodayLogLabel.clear();
    RawLogName = Name;
    // A run that ended in the middle of a line (a kill, a crash) left it unfinished: this run's text
    // must not be glued onto it.
    const bool unfinished = EndsInsideALine(Name);
    RawLogFile = std::fopen(NativePath(Name).c_str(), "ab");
    if (!RawLogFile) {
        ShowMessage("File Open Error!\n" + ShownPath(Name) + ": " + SystemReason(errno), "File Error");
        return;
    }
    RawLogOpen = 1;
    RawLogDirty = 0;
    RawLogInLine = 0;
    if (unfinished) {
        SYSTEMTIME t;
        CurrentTime(t);
        const AnsiString mark = Format("\r\n<%02d:%02d:%02d> restarted\r\n", t.wHour, t.wMinute, t.wSecond);
        RawLogWrite(mark.data(), mark.size());
        FlushRawLog();
    }
}

bool TRxReceiver::CloseRawLogFile() {
    const bool ok = std::fclose(RawLogFile) == 0;
    RawLogFile = nullptr;
    RawLogOpen = 0;
    RawLogDirty = 0;
    return ok;
}

void TRxReceiver::CloseRawLog() {
    if (RawLogFile && !CloseRawLogFile())
        ShowMessage("File Write Error!\n" + ShownPath(RawLogName) + ": " + SystemReason(errno), "File Error");
    RawLogOpen = 0;
}

void TRxReceiver::EndRawLog() {
    if (RawLogInLine) RawLogWrite("\r\n", 2);
    CloseRawLog();
}

void TRxReceiver::RawLogWrite(const char* Data, size_t Count) {
    if (!RawLogOpen || Count == 0) return;
    if (std::fwrite(Data, 1, Count, RawLogFile) == Count) {
        RawLogDirty = 1;
        RawLogInLine = Data[Count - 1] != '\n' && Data[Count - 1] != '\r';
        return;
    }
    RawLogFailed();
}

void TRxReceiver::FlushRawLog() {
    if (!RawLogOpen || !RawLogDirty) return;
    RawLogDirty = 0;
    if (std::fflush(RawLogFile) != 0) RawLogFailed();
}

void TRxReceiver::RawLogFailed() {
    const int error = errno;
    // The log stays closed until the next day opens a new one, so a full disk is reported once.
    CloseRawLogFile();
    ShowMessage("File Write Error!\n" + ShownPath(RawLogName) + ": " + SystemReason(error), "File Error");
}

void TRxReceiver::CheckRawLogDay() {
    SYSTEMTIME t;
    CurrentTime(t);
    // Only the day of the month is compared.
    if (t.wDay == LastLogDay) return;
    if (ClearRxDaily && FPane) FPane->Clear();
    CloseRawLog();
    TodayLogLabel.clear();
    OpenRawLog(RawLogPath(t));
    TodayLogLabel = DateLabel(t.wDay, t.wMonth, t.wYear % 100);
    LastLogDay = t.wDay;
    AddRawLogItem(RawLogFileName(t));
}
