#include "receiver/app/rxstore.h"

#include <climits>

namespace Rxstore {

using namespace Sysutils;

const std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const std::array<const char*, FileKindCount> KindExtensions = {"~~~", "TXT", "PNG", "BMP",
                                                               "TIF", "PCX", "JPG", "WAV"};

int32_t FileKindOf(const AnsiString& Name) {
    const size_t n = Name.size();
    if (n < 5 || Name[n - 4] != '.') return fkOther;
    AnsiString ext = UpperCase(Name.substr(n - 3));
    for (int32_t k = 1; k < FileKindCount; ++k)
        if (ext == KindExtensions[size_t(k)]) return k;
    return fkOther;
}

AnsiString MessageStem(const SYSTEMTIME& Time) {
    return Format("%02d%02d%02d-%02d%02d%02d", Time.wYear % 100, Time.wMonth, Time.wDay, Time.wHour,
                  Time.wMinute, Time.wSecond);
}

AnsiString MessageFileName(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext) {
    AnsiString name = MessageStem(Time);
    if (!Id.empty()) name += "-" + Id;
    return name + "." + Ext;
}

AnsiString MessagePath(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext) {
    return AnsiString(MessagesFolder) + "\\" + MessageFileName(Time, Id, Ext);
}

AnsiString RawLogFileName(const SYSTEMTIME& Time) {
    return Format("%02d-%02d-%02d.TXT", Time.wYear % 100, Time.wMonth, Time.wDay);
}

AnsiString RawLogPath(const SYSTEMTIME& Time) {
    return AnsiString(RawLogsFolder) + "\\" + RawLogFileName(Time);
}

AnsiString DateLabel(int32_t Day, int32_t Month, int32_t Year) {
    const char* month = Month >= 1 && Month <= 12 ? MonthNames[size_t(Month - 1)] : "";
    return Format("%02d %s %02d", Day, month, Year);
}

int32_t LabelMonth(const AnsiString& Label) {
    std::string_view m = std::string_view(Label).substr(std::min<size_t>(3, Label.size()), 3);
    for (int32_t i = 0; i < 12; ++i)
        if (m == MonthNames[size_t(i)]) return i + 1;
    return 0;
}

int32_t ReadNumber(std::string_view Text) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    int64_t v = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (Text[i] - '0'), INT32_MAX);
    return int32_t(v);
}

namespace {

// Characters From..From+Count-1 (1-based) of a label, fewer when it is shorter.
std::string_view LabelPart(const AnsiString& Label, size_t From, size_t Count) {
    std::string_view s(Label);
    return From - 1 < s.size() ? s.substr(From - 1, Count) : std::string_view();
}

} // namespace

int32_t CompareRootDate(int32_t Day, int32_t Month, int32_t Year, const AnsiString& Label) {
    int32_t y = ReadNumber(LabelPart(Label, 8, 2));
    if (Year != y) return Year - y;
    int32_t m = LabelMonth(Label);
    if (Month != m) return Month - m;
    return Day - ReadNumber(LabelPart(Label, 1, 2));
}

AnsiString LabelFileName(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind) {
    const int32_t day = ReadNumber(LabelPart(DateLabel, 1, 2));
    const int32_t month = LabelMonth(DateLabel);
    const int32_t year = ReadNumber(LabelPart(DateLabel, 8, 2));
    const int32_t hour = ReadNumber(LabelPart(TimeLabel, 1, 2));
    const int32_t minute = ReadNumber(LabelPart(TimeLabel, 4, 2));
    const int32_t second = ReadNumber(LabelPart(TimeLabel, 7, 2));
    const char* ext = KindExtensions[size_t(Kind >= 0 && Kind < FileKindCount ? Kind : fkOther)];
    if (TimeLabel.size() != 13)
        return Format("%s\\%02d%02d%02d-%02d%02d%02d.%s", MessagesFolder, year, month, day, hour, minute,
                      second, ext);
    AnsiString id = TimeLabel.substr(9, 4);
    for (char& c : id)
        if (c == ' ') c = '_';
    return Format("%s\\%02d%02d%02d-%02d%02d%02d-%s.%s", MessagesFolder, year, month, day, hour, minute,
                  second, id, ext);
}

AnsiString LabelRawLogPath(const AnsiString& DateLabel) {
    return Format("%s\\%02d-%02d-%02d.TXT", RawLogsFolder, ReadNumber(LabelPart(DateLabel, 8, 2)),
                  LabelMonth(DateLabel), ReadNumber(LabelPart(DateLabel, 1, 2)));
}

AnsiString FindStoreFile(const AnsiString& Path) {
    if (FileExists(Path)) return Path;
    const AnsiString folder = ExtractFilePath(Path);
    const AnsiString name = ExtractFileName(Path);
    TSearchRec f;
    AnsiString found;
    if (FindFirst(folder + "*", faAnyFile & ~faDirectory, f) == 0) {
        do {
            if (found.empty() && CompareText(f.Name, name) == 0) found = folder + f.Name;
        } while (FindNext(f) == 0);
        FindClose(f);
    }
    return found.empty() ? Path : found;
}

int32_t CheckSynop(const AnsiString& Text) {
    std::string_view t(Text);
    if (t.substr(0, 5) != "ZCZC ") return 1;
    size_t lf = t.find('\n');
    if (lf == std::string_view::npos) return 2;
    std::string_view line2 = t.substr(lf + 1);
    if (line2.size() < 7) return 3;
    if (line2.substr(0, 2) != "SM") return 4;
    if (line2[6] != ' ') return 5;
    lf = line2.find('\n');
    if (lf == std::string_view::npos) return 6;
    std::string_view line3 = line2.substr(lf + 1);
    lf = line3.find('\n');
    if (lf == std::string_view::npos) return 7;
    std::string_view line4 = line3.substr(lf + 1);
    if (line4.size() < 6) return 8;
    for (size_t i = 0; i < 5; ++i)
        if (line4[i] < '0' || line4[i] > '9') return 9;
    if (line4[5] != ' ') return 10;
    return 0;
}

} // namespace Rxstore
