// The raw logs: one file per day in "Raw_Logs" with everything shown in the receive pane, and the
// folders of the store.
#include "receiver/app/rxreceiver.h"

using namespace Sysutils;
using namespace Rxstore;

void TRxReceiver::MakeFolder(const AnsiString& Name) {
    TSearchRec f;
    bool isFolder = false;
    if (FindFirst(Name, faDirectory, f) == 0) {
        isFolder = (f.Attr & faDirectory) != 0;
        FindClose(f);
    }
    if (!isFolder && !CreateDir(Name)) ShowMessage("Can not create directory!", "Error");
}

void TRxReceiver::OpenRawLog(const AnsiString& Name) {
    TodayLogLabel.clear();
    RawLogFile = std::fopen(NativePath(Name).c_str(), "ab");
    if (!RawLogFile) {
        ShowMessage("File Open Error!", "File Error");
        return;
    }
    RawLogOpen = 1;
}

bool TRxReceiver::CloseRawLogFile() {
    const bool ok = std::fclose(RawLogFile) == 0;
    RawLogFile = nullptr;
    RawLogOpen = 0;
    return ok;
}

void TRxReceiver::CloseRawLog() {
    if (RawLogFile && !CloseRawLogFile()) ShowMessage("File Write Error!", "File Error");
    RawLogOpen = 0;
}

void TRxReceiver::RawLogWrite(const char* Data, size_t Count) {
    if (!RawLogOpen || Count == 0) return;
    if (std::fwrite(Data, 1, Count, RawLogFile) == Count) return;
    // The log stays closed until the next day opens a new one, so a full disk is reported once.
    CloseRawLogFile();
    ShowMessage("File Write Error!", "File Error");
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
