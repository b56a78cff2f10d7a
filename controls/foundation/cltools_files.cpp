// File and folder routines and the two small stream classes.
//
// The shell folders of the platform map to the folders of the XDG base-directory and user-directory
// conventions: application data to $XDG_CONFIG_HOME (~/.config), local application data to
// $XDG_DATA_HOME (~/.local/share), common application data to the first of $XDG_DATA_DIRS
// (/usr/local/share), documents, desktop, music, pictures, videos and templates to the folders named in
// user-dirs.dirs (the home folder when none is named), the profile to the home folder. The Windows
// folder is /etc (system-wide settings), the system folder /usr/lib (shared system libraries).
#include "controls/foundation/cltools.h"
#include "platform/rtl/safefile.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TNamedFileStream::TNamedFileStream(const AnsiString& FileName, uint16_t Mode)
    : TFileStream(FileName, Mode), FFileName(FileName) {}

void TDirectMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    if (Ptr == nullptr) {
        FDirect = false;
        // Capacity 0 detaches the stream from any block; a block of its own is released.
        TMemoryStream::SetCapacity(0);
        TCustomMemoryStream::SetPointer(nullptr, 0);
    } else {
        TCustomMemoryStream::SetPointer(Ptr, Size < 0 ? 0 : Size);
        FDirect = true;
    }
    SetPosition(0);
}

void TDirectMemoryStream::SetCapacity(int64_t NewCapacity) {
    if (FDirect) {
        // The caller's block is never replaced: growing it is refused, shrinking needs nothing.
        if (NewCapacity > FSize) throw EStreamError("Cannot write past the end of a direct memory block");
        if (NewCapacity > 0) return;
        FDirect = false;
    }
    TMemoryStream::SetCapacity(NewCapacity);
}

namespace Cltools {

namespace {

AnsiString EnvPath(const char* Name) {
    const char* v = std::getenv(Name);
    // The conventions ignore relative paths in these variables.
    return v && v[0] == '/' ? AnsiString(v) : AnsiString();
}

AnsiString HomeFolder() {
    AnsiString home = EnvPath("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return AnsiString();
}

// The folder named by the variable Name, else Default under the home folder (empty without a home).
AnsiString BaseDir(const char* Name, const char* Default) {
    AnsiString v = EnvPath(Name);
    if (!v.empty()) return v;
    AnsiString home = HomeFolder();
    return home.empty() ? AnsiString() : home + Default;
}

AnsiString ConfigHome() {
    return BaseDir("XDG_CONFIG_HOME", "/.config");
}

AnsiString DataHome() {
    return BaseDir("XDG_DATA_HOME", "/.local/share");
}

AnsiString FirstDataDir() {
    const char* v = std::getenv("XDG_DATA_DIRS");
    AnsiString dirs = v ? v : "";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t colon = dirs.find(':', from);
        AnsiString d = dirs.substr(from, colon == AnsiString::npos ? AnsiString::npos : colon - from);
        if (!d.empty() && d[0] == '/') return d;
        if (colon == AnsiString::npos) break;
        from = colon + 1;
    }
    return "/usr/local/share";
}

AnsiString WithoutTrailingSlash(AnsiString Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

// A user folder (XDG_DOCUMENTS_DIR …) named in user-dirs.dirs, else the home folder.
AnsiString UserDir(const char* Key) {
    AnsiString home = HomeFolder();
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    std::string line;
    AnsiString prefix = AnsiString(Key) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        AnsiString value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
    }
    return home;
}

AnsiString ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return AnsiString();
    return AppendSlash(exe.parent_path().string());
}

AnsiString FirstFolder(std::initializer_list<int32_t> Ids) {
    for (int32_t id : Ids) {
        AnsiString folder = GetSpecialFolder(id);
        if (!folder.empty()) return AppendSlash(folder);
    }
    return ProgramFolder();
}

// A random (version 4) GUID in its usual text form, lower case.
AnsiString NewGuidText() {
    static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                            (uint64_t(std::random_device{}()) << 32)};
    uint8_t b[16];
    for (int i = 0; i < 16; i += 8) {
        uint64_t r = rng();
        for (int k = 0; k < 8; ++k)
            b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    AnsiString out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

} // namespace

AnsiString GetSpecialFolder(int32_t FolderId) {
    switch (FolderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return UserDir("XDG_DESKTOP_DIR");
    case CSIDL_PERSONAL:
        return UserDir("XDG_DOCUMENTS_DIR");
    case CSIDL_MYMUSIC:
        return UserDir("XDG_MUSIC_DIR");
    case CSIDL_MYVIDEO:
        return UserDir("XDG_VIDEOS_DIR");
    case CSIDL_MYPICTURES:
        return UserDir("XDG_PICTURES_DIR");
    case CSIDL_TEMPLATES:
        return UserDir("XDG_TEMPLATES_DIR");
    case CSIDL_FONTS: {
        AnsiString data = DataHome();
        return data.empty() ? AnsiString() : data + "/fonts";
    }
    case CSIDL_APPDATA:
        return WithoutTrailingSlash(ConfigHome());
    case CSIDL_LOCAL_APPDATA:
        return WithoutTrailingSlash(DataHome());
    case CSIDL_COMMON_APPDATA:
        return WithoutTrailingSlash(FirstDataDir());
    case CSIDL_PROFILE:
        return WithoutTrailingSlash(HomeFolder());
    case CSIDL_WINDOWS:
        return "/etc";
    case CSIDL_SYSTEM:
        return "/usr/lib";
    default:
        return AnsiString();
    }
}

AnsiString GetCommonAppDataFolder() {
    return FirstFolder({CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS});
}
AnsiString GetUserAppDataFolder() {
    return FirstFolder({CSIDL_APPDATA, CSIDL_PERSONAL});
}
AnsiString GetUserLocalAppDataFolder() {
    return FirstFolder({CSIDL_LOCAL_APPDATA, CSIDL_APPDATA, CSIDL_PERSONAL});
}

AnsiString GetSystemDir() {
    return AppendSlash(GetSpecialFolder(CSIDL_SYSTEM));
}
AnsiString GetWindowsDir() {
    return AppendSlash(GetSpecialFolder(CSIDL_WINDOWS));
}
AnsiString GetTempDir() {
    return AppendSlash(Sysutils::GetTempPath());
}
AnsiString GetModulePath() {
    return ProgramFolder();
}

AnsiString GetShortPath(const AnsiString& Path) {
    struct stat st;
    return !Path.empty() && ::stat(Sysutils::NativePath(Path).c_str(), &st) == 0 ? Path : AnsiString();
}

AnsiString IncludeTrailingBackslash2(const AnsiString& Path) {
    if (Path.empty() || Path.back() == '\\' || Path.back() == '/') return Path;
    bool slashesOnly = Path.find('/') != AnsiString::npos && Path.find('\\') == AnsiString::npos;
    return Path + (slashesOnly ? '/' : '\\');
}

AnsiString AppendSlash(const AnsiString& Path) {
    return IncludeTrailingBackslash2(Path);
}

void ReplaceFileWith(const AnsiString& FileName, TMemoryStream& Data) {
    Safefile::ReplaceFile(FileName, Data.GetMemory(), static_cast<size_t>(Data.GetSize()));
}

AnsiString GetTempFile(const AnsiString& Folder) {
    // Only the new part is lower case: on a case-sensitive file system the folder must stay as given.
    return (Folder.empty() ? GetTempDir() : Folder) + NewGuidText();
}

bool FileNameValid(const AnsiString& Name) {
    for (char c : Name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32) return false;
        switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

int64_t GetFileSize(const AnsiString& FileName) {
    return Sysutils::FileSize(FileName);
}

TDateTime FileDateTime(const AnsiString& FileName) {
    int32_t age = Sysutils::FileAge(FileName);
    return age == -1 ? 0 : Sysutils::FileDateToDateTime(age);
}

bool CreateFile(const AnsiString& FileName) {
    if (Sysutils::FileExists(FileName)) return true;
    try {
        TFileStream stream(FileName, fmCreate);
        return true;
    } catch (...) {
        return false;
    }
}

bool DirExists(const AnsiString& Folder) {
    AnsiString f = Folder;
    if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    return !f.empty() && Sysutils::DirectoryExists(f);
}

void EnsureDirExists(const AnsiString& Folder, const AnsiString& SubFolder) {
    AnsiString folder = Folder;
    // The root keeps its separator: without it the path would become relative.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (!folder.empty() && !DirExists(folder)) {
        AnsiString parent = Sysutils::ExtractFilePath(folder);
        AnsiString name = Sysutils::ExtractFileName(folder);
        if (parent != folder) EnsureDirExists(parent, name);
    }
    folder = AppendSlash(folder);
    if (!SubFolder.empty() && !DirExists(folder + SubFolder)) Sysutils::CreateDir(folder + SubFolder);
}

void EnsureValidFileName(const AnsiString& Folder, const AnsiString& Name, AnsiString& Result) {
    Result = AppendSlash(Folder) + Name;
    if (!CreateFile(Result)) Result = GetTempFile(AppendSlash(Folder));
}

namespace {

bool PurgeNativeDir(const fs::path& Dir) {
    std::error_code ec;
    fs::directory_iterator it(Dir, ec);
    if (ec) return true; // nothing found to purge
    // The names are taken first so that removing entries does not disturb the folder listing.
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        entries.push_back(it->path());
    }
    if (ec) return false;
    for (const auto& path : entries) {
        // The listing never holds "." and "..". A symbolic link is a name to remove, never a folder to
        // enter: what it points to stays untouched.
        fs::file_status st = fs::symlink_status(path, ec);
        if (ec) return false;
        if (fs::is_directory(st) && !PurgeNativeDir(path)) return false;
        if (!fs::remove(path, ec) || ec) return false;
    }
    return true;
}

} // namespace

bool PurgeDir(const AnsiString& Folder) {
    return PurgeNativeDir(fs::path(Sysutils::NativePath(Folder)));
}

} // namespace Cltools
