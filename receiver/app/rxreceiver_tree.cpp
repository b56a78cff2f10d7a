// Filing store files and days in the message tree: one date item per day, roots in ascending date
// order, under each its files in ascending label order (by time; within one second without
// identifier before with identifier). The tree never sorts by itself, so each item is inserted at
// its place.
#include "receiver/app/rxreceiver.h"

#include "platform/rtl/codepages.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace Sysutils;
using namespace Rxstore;

namespace {

// Reads the numbers of a name as the C format of %2d fields and literal characters does: each field
// skips white space and takes an optional sign and digits, at most two characters in all; a literal
// must match. Returns the number of fields read.
int32_t ScanFields(std::string_view Name, std::string_view Pattern, int32_t* Values) {
    size_t i = 0;
    int32_t read = 0;
    for (char p : Pattern) {
        if (p != 'n') {
            if (i >= Name.size() || Name[i] != p) break;
            ++i;
            continue;
        }
        while (i < Name.size() && (Name[i] == ' ' || (Name[i] >= '\t' && Name[i] <= '\r')))
            ++i;
        size_t width = 0;
        bool negative = false;
        if (i < Name.size() && (Name[i] == '+' || Name[i] == '-')) {
            negative = Name[i] == '-';
            ++i;
            ++width;
        }
        int32_t v = 0, digits = 0;
        for (; width < 2 && i < Name.size() && Name[i] >= '0' && Name[i] <= '9'; ++i, ++width, ++digits)
            v = v * 10 + (Name[i] - '0');
        if (digits == 0) break;
        Values[read++] = negative ? -v : v;
    }
    return read;
}

WideString Wide(const AnsiString& S) {
    return Codepages::AnsiToWide(S);
}
AnsiString Ansi(const WideString& S) {
    return Codepages::WideToAnsi(S);
}

} // namespace

TRxTreeNode TRxReceiver::DateItem(int32_t Day, int32_t Month, int32_t Year) {
    const WideString label = Wide(DateLabel(Day, Month, Year));
    const int32_t roots = FTree->GetRootCount();
    if (roots == 0) return FTree->Add(nullptr, label);
    for (int32_t i = 0; i < roots; ++i) {
        TRxTreeNode root = FTree->GetRootItem(i);
        const int32_t r = CompareRootDate(Day, Month, Year, Ansi(FTree->GetText(root)));
        if (r == 0) return root;
        if (r < 0) return FTree->Insert(root, label);
    }
    return FTree->InsertAfter(FTree->GetRootItem(roots - 1), label);
}

TRxTreeNode TRxReceiver::AddMessageItem(const AnsiString& Name, int32_t Kind) {
    if (!FTree) return nullptr;
    // "YYMMDD-hhmmss-IIII.EXT": the identifier is shown with blanks for '_'.
    AnsiString id;
    if (Name.size() == 22) {
        id = UpperCase(Name.substr(14, 4));
        for (char& c : id)
            if (c == '_') c = ' ';
    }
    int32_t v[6];
    if (ScanFields(Name, "nnn-nnn", v) != 6) return nullptr;
    const int32_t year = v[0], month = v[1], day = v[2], hour = v[3], minute = v[4], second = v[5];
    if (Kind < 0 || Kind >= FileKindCount || year < 0 || year > 99 || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return nullptr;
    const AnsiString timeLabel = id.empty() ? Format("%02d:%02d:%02d", hour, minute, second)
                                            : Format("%02d:%02d:%02d %s", hour, minute, second, id);

    if (!IconLoaded[size_t(Kind)] && FOnKindIcon &&
        FOnKindIcon(Kind, AnsiString(MessagesFolder) + "\\" + Name))
        IconLoaded[size_t(Kind)] = 1;

    TRxTreeNode date = DateItem(day, month, year);
    TRxTreeNode item = nullptr;
    const int32_t count = FTree->GetCount(date);
    for (int32_t i = 0; i < count && !item; ++i) {
        TRxTreeNode child = FTree->GetItems(date, i);
        const int32_t c = CompareStr(Ansi(FTree->GetText(child)), timeLabel);
        if (c > 0)
            item = FTree->Insert(child, Wide(timeLabel));
        else if (c == 0)
            item = FTree->InsertAfter(child, Wide(timeLabel));
    }
    if (!item)
        item = count == 0 ? FTree->AddChild(date, Wide(timeLabel))
                          : FTree->InsertAfter(FTree->GetItems(date, count - 1), Wide(timeLabel));
    FTree->SetImageIndex(item, Kind);
    return item;
}

void TRxReceiver::AddNewFileItem(const AnsiString& Name, int32_t Kind) {
    if (!FTree) return;
    TRxTreeNode focused = FTree->GetFocused();
    // The newest entry is the tree's last row: the last file of the last day, or that day itself.
    TRxTreeNode newest = nullptr;
    if (const int32_t roots = FTree->GetRootCount(); roots > 0) {
        newest = FTree->GetRootItem(roots - 1);
        if (const int32_t files = FTree->GetCount(newest); files > 0)
            newest = FTree->GetItems(newest, files - 1);
    }
    const bool follow = newest && FTree->IsInView(newest);
    TRxTreeNode item = AddMessageItem(Name, Kind);
    if (focused) FTree->SetFocused(focused);
    if (follow && item) FTree->ScrollIntoView(item);
    FTree->AfterSelectionChange();
}

void TRxReceiver::AddRawLogItem(const AnsiString& Name) {
    if (!FTree) return;
    int32_t v[3];
    if (ScanFields(Name, "n-n-n", v) != 3) return;
    const int32_t year = v[0], month = v[1], day = v[2];
    if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1 || day > 31) return;
    DateItem(day, month, year);
}

namespace {

// Whether a name matches a pattern of '#' (any character) and literal characters, the letters
// without regard to case (the names are written in upper case, but a file copied in by hand may
// not be).
bool MatchesName(const std::string& Name, std::string_view Pattern) {
    if (Name.size() != Pattern.size()) return false;
    for (size_t i = 0; i < Name.size(); ++i)
        if (Pattern[i] != '#' && std::toupper(uint8_t(Name[i])) != std::toupper(uint8_t(Pattern[i])))
            return false;
    return true;
}

// The names of the plain files of a folder (none when it does not exist).
std::vector<std::string> FilesOf(const char* Folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder, ec))
        if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    return names;
}

} // namespace

void TRxReceiver::FillTree() {
    if (!FTree) return;
    // The tree shows what is on disk now, nothing of what it listed before.
    FTree->Clear();
    // The folders' order does not matter: every insertion finds its place.
    for (const std::string& name : FilesOf(MessagesFolder)) {
        if (!MatchesName(name, "######-######.###") && !MatchesName(name, "######-######-####.TXT")) continue;
        const int32_t kind = FileKindOf(name);
        if (kind != fkOther) AddMessageItem(name, kind);
    }
    for (const std::string& name : FilesOf(RawLogsFolder))
        if (MatchesName(name, "##-##-##.TXT")) AddRawLogItem(name);
}
