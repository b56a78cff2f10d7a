#include "platform/rtl/registry.h"
#include "platform/rtl/registry_internal.h"
#include "platform/rtl/safefile.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The platform's limits: keys nest at most 512 deep and a key name has at most 255 characters.
constexpr size_t KMaxKeyDepth = 512;
constexpr size_t KMaxKeyNameLength = 255;

constexpr const char* KHiveHeader = "KELVOR REGISTRY HIVE 1";
constexpr const char* KHiveEnd = "END";

// ---------------------------------------------------------------------------------------------------
// Names

// Names compare without regard to case, as the ANSI code page (Windows-1252) pairs its letters.
std::string Fold(const std::string& s) {
    return Sysutils::AnsiUpperCase(s);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Sysutils::AnsiUpperChar(a[i]) != Sysutils::AnsiUpperChar(b[i])) return false;
    return true;
}

// Value names tested against a name sought, on this thread (Registry::ValueNameTests).
thread_local uint64_t GValueNameTests = 0;
// Sub-keys stepped over to reach one by its index, on this thread (Registry::SubKeySteps).
thread_local uint64_t GSubKeySteps = 0;

// Folded value names compared in a key's index, counted.
struct TCountedEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        ++GValueNameTests;
        return a == b;
    }
};

// ---------------------------------------------------------------------------------------------------
// The key tree

struct TValue {
    std::string Name;
    DWORD Type = REG_NONE;
    std::string Data;
};

// A key with more values than this finds them through an index by folded name; a smaller one scans
// them, which costs less than keeping an index for the many keys that hold a few values.
constexpr size_t KIndexedValues = 8;

struct TKey {
    using TSubKeys = std::map<std::string, std::unique_ptr<TKey>>;
    std::string Name;
    std::string Class;
    // By folded name: name order, the order they enumerate and are written in. Changed only through
    // AddKey and RemoveKey, which forget the place SubKeyAt last reached.
    TSubKeys SubKeys;
    // The values in creation order (the order they enumerate and are written in). Changed only through
    // AddValue and DeleteValue, which keep the index: none while there are at most KIndexedValues
    // values (most keys: it costs them a pointer), else the position of every value by its folded name.
    using TValueIndex = std::unordered_map<std::string, size_t, std::hash<std::string>, TCountedEqual>;
    std::vector<TValue> Values;
    std::unique_ptr<TValueIndex> ValueIndex;

    TKey* FindKey(const std::string& AName) {
        auto it = SubKeys.find(Fold(AName));
        return it == SubKeys.end() ? nullptr : it->second.get();
    }
    TKey* AddKey(const std::string& AName) {
        auto k = std::make_unique<TKey>();
        k->Name = AName;
        TKey* r = k.get();
        SubKeys[Fold(AName)] = std::move(k);
        FEnumPlace.Valid = false;
        return r;
    }
    // Deletes the sub-key AName with everything below it; false when there is none.
    bool RemoveKey(const std::string& AName) {
        if (SubKeys.erase(Fold(AName)) == 0) return false;
        FEnumPlace.Valid = false;
        return true;
    }
    // The sub-key number Index in name order (Index < SubKeys.size()). The tree has no positions, so
    // it is reached by stepping from the nearest of the first sub-key, the last and the one this found
    // before: a caller enumerating in order, forward or back, costs a step a sub-key, where walking
    // from the first each time made listing a key of many sub-keys quadratic.
    const TKey& SubKeyAt(size_t Index) {
        const size_t last = SubKeys.size() - 1;
        auto it = SubKeys.begin();
        size_t at = 0;
        if (last - Index < Index) {
            it = std::prev(SubKeys.end());
            at = last;
        }
        const auto distance = [Index](size_t From) { return From > Index ? From - Index : Index - From; };
        if (FEnumPlace.Valid && distance(FEnumPlace.Index) < distance(at)) {
            it = FEnumPlace.At;
            at = FEnumPlace.Index;
        }
        for (; at < Index; ++at, ++GSubKeySteps)
            ++it;
        for (; at > Index; --at, ++GSubKeySteps)
            --it;
        FEnumPlace = TEnumPlace{Index, it, true};
        return *it->second;
    }
    TValue* FindValue(const std::string& AName) {
        const size_t at = ValueAt(AName);
        return at < Values.size() ? &Values[at] : nullptr;
    }
    // Adds a value whose name the key does not hold yet, after the others.
    void AddValue(TValue V) {
        Values.push_back(std::move(V));
        if (Values.size() <= KIndexedValues) return;
        if (!ValueIndex) {
            Reindex();
        } else {
            ValueIndex->emplace(Fold(Values.back().Name), Values.size() - 1);
        }
    }
    // False when the key has no value of that name.
    bool DeleteValue(const std::string& AName) {
        const size_t at = ValueAt(AName);
        if (at >= Values.size()) return false;
        Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(at));
        if (Values.size() <= KIndexedValues) {
            ValueIndex.reset();
        } else {
            ValueIndex->erase(Fold(AName));
            // The values after it move up one place.
            for (auto& [folded, position] : *ValueIndex)
                if (position > at) --position;
        }
        return true;
    }
    TKey* Walk(const std::vector<std::string>& Path) {
        TKey* k = this;
        for (const std::string& p : Path) {
            k = k->FindKey(p);
            if (!k) return nullptr;
        }
        return k;
    }

private:
    // The sub-key SubKeyAt reached last and its index, while no sub-key was added or removed since.
    struct TEnumPlace {
        size_t Index = 0;
        TSubKeys::iterator At;
        bool Valid = false;
    };
    TEnumPlace FEnumPlace;

    // The position of the value named AName, Values.size() when there is none.
    size_t ValueAt(const std::string& AName) const {
        if (!ValueIndex) {
            for (size_t i = 0; i < Values.size(); ++i) {
                ++GValueNameTests;
                if (SameName(Values[i].Name, AName)) return i;
            }
            return Values.size();
        }
        auto it = ValueIndex->find(Fold(AName));
        return it == ValueIndex->end() ? Values.size() : it->second;
    }
    // Makes the index of every value at its position.
    void Reindex() {
        ValueIndex = std::make_unique<TValueIndex>();
        ValueIndex->reserve(Values.size());
        for (size_t i = 0; i < Values.size(); ++i)
            ValueIndex->emplace(Fold(Values[i].Name), i);
    }
};

// ---------------------------------------------------------------------------------------------------
// The hive file: text lines, bytes outside printable ASCII written as %XX.
//
//   KELVOR REGISTRY HIVE 1
//   []                                  the root key
//   [Software\Tolven]                   a key by its path (parents come first)
//   class="..."                         the class name of the key above (only when not empty)
//   "Name"=1:"text"                     string bytes; a NUL is added after them
//   "Name"=4:dword:123                  four bytes, little-endian
//   "Name"=11:qword:123                 eight bytes, little-endian
//   "Name"=3:hex:00FF                   any bytes
//   END

const char KHexDigits[] = "0123456789ABCDEF";

// Escapes for key names (which also exclude the path separator and the brackets) and for quoted text.
void AppendEscaped(std::string& Out, const std::string& S, bool KeyName) {
    for (char ch : S) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool escape =
            c < 0x20 || c >= 0x7F || c == '%' || c == '"' || (KeyName && (c == '\\' || c == '[' || c == ']'));
        if (escape) {
            Out += '%';
            Out += KHexDigits[c >> 4];
            Out += KHexDigits[c & 15];
        } else {
            Out += ch;
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& S, std::string& Out) {
    Out.clear();
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] != '%') {
            Out += S[i];
            continue;
        }
        if (i + 2 >= S.size()) return false;
        int hi = HexValue(S[i + 1]), lo = HexValue(S[i + 2]);
        if (hi < 0 || lo < 0) return false;
        Out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// A decimal number of at most Max.
bool ParseDecimal(const std::string& S, uint64_t Max, uint64_t& Value) {
    if (S.empty() || S.size() > 20) return false;
    Value = 0;
    for (char c : S) {
        if (c < '0' || c > '9') return false;
        uint64_t d = static_cast<uint64_t>(c - '0');
        if (Value > (Max - d) / 10) return false;
        Value = Value * 10 + d;
    }
    return true;
}

uint64_t LittleEndian(const std::string& Data) {
    uint64_t v = 0;
    for (size_t i = Data.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(Data[i]);
    return v;
}

std::string LittleEndianBytes(uint64_t V, size_t Count) {
    std::string r(Count, '\0');
    for (size_t i = 0; i < Count; ++i)
        r[i] = static_cast<char>((V >> (8 * i)) & 0xFF);
    return r;
}

// Appends the lines of Key and of its sub-keys to Out; false as soon as Out holds more than Limit bytes
// (with part of them). A block of bytes whose digits alone pass the limit is not written out first.
bool WriteKey(std::string& Out, const TKey& Key, const std::string& Path, size_t Limit) {
    Out += '[';
    Out += Path;
    Out += "]\n";
    if (!Key.Class.empty()) {
        Out += "class=\"";
        AppendEscaped(Out, Key.Class, false);
        Out += "\"\n";
    }
    for (const TValue& v : Key.Values) {
        Out += '"';
        AppendEscaped(Out, v.Name, false);
        Out += "\"=";
        Out += std::to_string(v.Type);
        Out += ':';
        bool text = (v.Type == REG_SZ || v.Type == REG_EXPAND_SZ || v.Type == REG_MULTI_SZ) &&
                    !v.Data.empty() && v.Data.back() == '\0';
        if (text) {
            Out += '"';
            AppendEscaped(Out, v.Data.substr(0, v.Data.size() - 1), false);
            Out += '"';
        } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
            Out += "dword:" + std::to_string(LittleEndian(v.Data));
        } else if (v.Type == REG_QWORD && v.Data.size() == 8) {
            Out += "qword:" + std::to_string(LittleEndian(v.Data));
        } else {
            Out += "hex:";
            if (Out.size() > Limit || v.Data.size() > (Limit - Out.size()) / 2) return false;
            for (char ch : v.Data) {
                unsigned char c = static_cast<unsigned char>(ch);
                Out += KHexDigits[c >> 4];
                Out += KHexDigits[c & 15];
            }
        }
        Out += '\n';
        if (Out.size() > Limit) return false;
    }
    for (const auto& [folded, sub] : Key.SubKeys) {
        std::string path = Path;
        if (!path.empty()) path += '\\';
        AppendEscaped(path, sub->Name, true);
        if (!WriteKey(Out, *sub, path, Limit)) return false;
    }
    return Out.size() <= Limit;
}

// The text of the hive file of Root in Out; false when it would be larger than Limit bytes, the most
// the reader takes (Out then holds a part of it).
bool SerializeHive(const TKey& Root, int64_t Limit, std::string& Out) {
    const auto limit = static_cast<size_t>(Limit);
    Out = KHiveHeader;
    Out += '\n';
    if (!WriteKey(Out, Root, "", limit)) return false;
    Out += KHiveEnd;
    Out += '\n';
    return Out.size() <= limit;
}

bool ParseValueLine(const std::string& Line, TKey& Key) {
    size_t close = Line.find('"', 1);
    if (close == std::string::npos || close + 1 >= Line.size() || Line[close + 1] != '=') return false;
    TValue v;
    if (!Unescape(Line.substr(1, close - 1), v.Name)) return false;
    size_t colon = Line.find(':', close + 2);
    if (colon == std::string::npos) return false;
    uint64_t type;
    if (!ParseDecimal(Line.substr(close + 2, colon - close - 2), 0xFFFFFFFFu, type)) return false;
    v.Type = static_cast<DWORD>(type);
    std::string body = Line.substr(colon + 1);
    if (!body.empty() && body[0] == '"') {
        if (body.size() < 2 || body.back() != '"') return false;
        if (!Unescape(body.substr(1, body.size() - 2), v.Data)) return false;
        v.Data += '\0';
    } else if (body.rfind("dword:", 0) == 0) {
        uint64_t n;
        if (!ParseDecimal(body.substr(6), 0xFFFFFFFFu, n)) return false;
        v.Data = LittleEndianBytes(n, 4);
    } else if (body.rfind("qword:", 0) == 0) {
        uint64_t n;
        if (!ParseDecimal(body.substr(6), UINT64_MAX, n)) return false;
        v.Data = LittleEndianBytes(n, 8);
    } else if (body.rfind("hex:", 0) == 0) {
        if ((body.size() - 4) % 2 != 0) return false;
        for (size_t i = 4; i < body.size(); i += 2) {
            int hi = HexValue(body[i]), lo = HexValue(body[i + 1]);
            if (hi < 0 || lo < 0) return false;
            v.Data += static_cast<char>(hi * 16 + lo);
        }
    } else {
        return false;
    }
    if (Key.FindValue(v.Name)) return false;
    Key.AddValue(std::move(v));
    return true;
}

// Reads a hive file into Root (which must be empty). False for anything the registry does not write:
// a damaged or hand-edited file.
bool ParseHive(const std::string& Text, TKey& Root) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) return false; // every line ends with a line feed
        std::string line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.size() < 2 || lines.front() != KHiveHeader || lines.back() != KHiveEnd) return false;

    std::set<const TKey*> seen;
    TKey* current = nullptr;
    bool classAllowed = false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return false;
            std::string path = line.substr(1, line.size() - 2);
            TKey* k = &Root;
            if (!path.empty()) {
                size_t p = 0, depth = 0;
                for (;;) {
                    size_t q = path.find('\\', p);
                    std::string name;
                    if (!Unescape(path.substr(p, q == std::string::npos ? std::string::npos : q - p), name) ||
                        name.empty() || name.size() > KMaxKeyNameLength || ++depth > KMaxKeyDepth)
                        return false;
                    TKey* sub = k->FindKey(name);
                    k = sub ? sub : k->AddKey(name);
                    if (q == std::string::npos) break;
                    p = q + 1;
                }
            }
            if (!seen.insert(k).second) return false;
            current = k;
            classAllowed = true;
        } else if (line.rfind("class=\"", 0) == 0) {
            if (!current || !classAllowed || line.size() < 8 || line.back() != '"') return false;
            if (!Unescape(line.substr(7, line.size() - 8), current->Class)) return false;
            classAllowed = false;
        } else if (line[0] == '"') {
            if (!current || !ParseValueLine(line, *current)) return false;
            classAllowed = false;
        } else {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Hive files, their cache and the open keys

struct TFileSignature {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileSignature&) const = default;
};

TFileSignature Signature(const std::string& Path) {
    TFileSignature s;
    struct stat st;
    if (::stat(Path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// One hive as this process last read it. Stamp is the change mark found in the lock file: every
// change writes a new random mark there, so a reader sees that another process changed the hive even
// when the file's size and time look the same.
struct THive {
    TKey Root;
    bool Loaded = false;
    bool Corrupt = false;
    uint64_t Stamp = 0;
    TFileSignature Signature;
};

struct TOpenKey {
    HKEY Root = 0;
    std::vector<std::string> Path;
    REGSAM Access = 0;
};

struct TRegistryState {
    std::mutex Lock; // one call at a time in this process; the lock file orders the processes
    std::string Folder;
    std::map<std::string, THive> Hives; // by hive file name
    std::map<HKEY, TOpenKey> Keys;
    HKEY NextKey = 0x1000;
    // The most bytes of a hive file, for the reader and the writer alike (tests lower it).
    int64_t HiveLimit = Registry::MaxHiveBytes;
};

TRegistryState& State() {
    static TRegistryState s;
    return s;
}

bool IsPredefined(HKEY Key) {
    return Key == HKEY_CLASSES_ROOT || Key == HKEY_CURRENT_USER || Key == HKEY_LOCAL_MACHINE ||
           Key == HKEY_USERS || Key == HKEY_CURRENT_CONFIG;
}

const char* RootName(HKEY Root) {
    switch (Root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    default:
        return "HKEY_CURRENT_CONFIG";
    }
}

std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg);
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir ? pw->pw_dir : "";
    }
    if (h.empty()) h = "/tmp";
    return h + "/.config";
}

std::string CurrentFolder(const TRegistryState& S) {
    if (!S.Folder.empty()) return S.Folder;
    return ConfigFolder() + "/kelvor/registry";
}

bool MakeFolders(const std::string& Folder) {
    std::string partial;
    size_t p = 0;
    while (p <= Folder.size()) {
        size_t q = Folder.find('/', p);
        if (q == std::string::npos) q = Folder.size();
        partial = Folder.substr(0, q);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        p = q + 1;
    }
    struct stat st;
    return ::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the file Path by Text: a temporary file in the same folder, flushed, then renamed over it.
bool ReplaceHiveFile(const std::string& Path, const std::string& Text) {
    return Safefile::TryReplaceFile(Path, Text.data(), Text.size()) == 0;
}

// Removes what writers of the hive file HivePath left when they died: the temporary files of the one
// file writer, and those of the form "<hive file>.XXXXXX" that earlier versions wrote. Called under the
// hive's lock, which every writer of the older form held for as long as its file existed.
void RemoveHiveLeftovers(const std::string& HivePath) {
    Safefile::RemoveStaleTemporaries(HivePath);
    const size_t slash = HivePath.rfind('/');
    const std::string folder = HivePath.substr(0, slash), base = HivePath.substr(slash + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0 &&
            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                   base.size()) == std::string::npos)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

uint64_t NewStamp() {
    uint64_t v = 0;
    if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
        static uint64_t counter = 0;
        v = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(::time(nullptr)) ^
            (++counter << 48);
    }
    return v == 0 ? 1 : v;
}

// The lock file beside a hive, locked for the life of the object.
class THiveLock {
public:
    THiveLock(const std::string& Path, bool Exclusive) {
        FFd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A reader in a folder it may not write to still locks an existing lock file.
        if (FFd < 0 && !Exclusive) FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0) return;
        while (::flock(FFd, Exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(FFd);
                FFd = -1;
                return;
            }
        }
    }
    ~THiveLock() {
        if (FFd >= 0) ::close(FFd); // closing releases the lock
    }
    THiveLock(const THiveLock&) = delete;
    THiveLock& operator=(const THiveLock&) = delete;
    bool Locked() const { return FFd >= 0; }
    uint64_t Stamp() const {
        uint64_t v = 0;
        if (FFd < 0 || ::pread(FFd, &v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) return 0;
        return v;
    }
    bool SetStamp(uint64_t V) const {
        return ::pwrite(FFd, &V, sizeof V, 0) == static_cast<ssize_t>(sizeof V);
    }

private:
    int FFd = -1;
};

void LoadHive(THive& Hive, const std::string& Path, int64_t Limit, uint64_t Stamp,
              const TFileSignature& Sig) {
    RemoveHiveLeftovers(Path);
    Hive.Root = TKey();
    Hive.Corrupt = false;
    if (Sig.Exists) {
        std::string text;
        if (!Sysutils::Internal::ReadWholeFile(Path, Limit, text) || !ParseHive(text, Hive.Root)) {
            // A damaged hive reads as empty; the next change sets it aside (".corrupt") before
            // writing a new one, so nothing of it is overwritten.
            Hive.Root = TKey();
            Hive.Corrupt = true;
        }
    }
    Hive.Loaded = true;
    Hive.Stamp = Stamp;
    Hive.Signature = Sig;
}

// Runs Work(root key, changed) on the hive of Root under the hive's lock (exclusive when Write) with
// the hive up to date, and saves the hive when Work reports a change. Called with State().Lock held.
template <class F> LONG WithHive(HKEY Root, bool Write, F&& Work) {
    TRegistryState& S = State();
    std::string folder = CurrentFolder(S);
    std::string base = folder + "/" + RootName(Root);
    std::string hivePath = base + ".hive";
    THive& hive = S.Hives[hivePath];

    struct stat st;
    bool folderExists = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (Write && !folderExists && !MakeFolders(folder)) return ERROR_CANTOPEN;
    if (!Write && !folderExists) {
        // Nothing was ever written here: an empty hive.
        TKey empty;
        bool changed = false;
        return Work(empty, changed);
    }

    THiveLock lock(base + ".lock", Write);
    if (Write && !lock.Locked()) return ERROR_CANTOPEN;
    uint64_t stamp = lock.Stamp();
    TFileSignature sig = Signature(hivePath);
    if (!hive.Loaded || stamp != hive.Stamp || !(sig == hive.Signature))
        LoadHive(hive, hivePath, S.HiveLimit, stamp, sig);

    bool changed = false;
    LONG result = Work(hive.Root, changed);
    if (!Write || !changed) return result;

    // A hive its reader would not take is never written: the change is refused before the file is
    // touched, where writing it lost the whole hive to the next process that read it.
    std::string text;
    LONG failure = ERROR_NOT_ENOUGH_MEMORY;
    if (SerializeHive(hive.Root, S.HiveLimit, text)) {
        if (hive.Corrupt && sig.Exists) ::rename(hivePath.c_str(), (hivePath + ".corrupt").c_str());
        RemoveHiveLeftovers(hivePath);
        failure = ReplaceHiveFile(hivePath, text) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    if (failure != ERROR_SUCCESS) {
        // The tree in memory holds a change that is not on disk: it is dropped, and the next call reads
        // the hive again from its file.
        hive.Root = TKey();
        hive.Loaded = false;
        return failure;
    }
    uint64_t newStamp = NewStamp();
    lock.SetStamp(newStamp);
    hive.Stamp = newStamp;
    hive.Signature = Signature(hivePath);
    hive.Corrupt = false;
    return result;
}

LONG Fail(LONG Code) {
    if (Code != static_cast<LONG>(ERROR_SUCCESS)) Windows::SetLastError(static_cast<DWORD>(Code));
    return Code;
}

// The open key of a handle (the predefined keys are open with every right).
bool FindOpenKey(HKEY Key, TOpenKey& Result) {
    if (IsPredefined(Key)) {
        Result = TOpenKey{Key, {}, KEY_ALL_ACCESS};
        return true;
    }
    TRegistryState& S = State();
    auto it = S.Keys.find(Key);
    if (it == S.Keys.end()) return false;
    Result = it->second;
    return true;
}

// Runs Work(key, changed) on the key the handle hKey stands for, as WithHive does, when the handle has
// the right Needed; the code it ends with is also set as the last error.
template <class F> LONG WithOpenKey(HKEY hKey, REGSAM Needed, bool Write, F&& Work) {
    std::lock_guard<std::mutex> g(State().Lock);
    TOpenKey key;
    if (!FindOpenKey(hKey, key)) return Fail(ERROR_INVALID_HANDLE);
    if ((key.Access & Needed) == 0) return Fail(ERROR_ACCESS_DENIED);
    return Fail(WithHive(key.Root, Write, [&](TKey& Root, bool& Changed) -> LONG {
        TKey* k = Root.Walk(key.Path);
        if (!k) return ERROR_KEY_DELETED;
        return Work(*k, Changed);
    }));
}

HKEY AddOpenKey(TOpenKey Key) {
    TRegistryState& S = State();
    HKEY h = S.NextKey;
    S.NextKey += 4;
    S.Keys.emplace(h, std::move(Key));
    return h;
}

// Splits a sub-key path at "\" (one trailing "\" is allowed); an empty name inside is an error.
LONG SplitPath(const char* SubKey, std::vector<std::string>& Parts) {
    Parts.clear();
    if (SubKey == nullptr) return ERROR_SUCCESS;
    std::string path = SubKey;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) return SubKey[0] == '\0' ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
    size_t p = 0;
    for (;;) {
        size_t q = path.find('\\', p);
        std::string name = path.substr(p, q == std::string::npos ? std::string::npos : q - p);
        if (name.empty()) return ERROR_BAD_PATHNAME;
        if (name.size() > KMaxKeyNameLength || Parts.size() >= KMaxKeyDepth) return ERROR_INVALID_PARAMETER;
        Parts.push_back(std::move(name));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return ERROR_SUCCESS;
}

// Copies Text with its NUL into Buffer of *Len characters; *Len gets the length without the NUL.
LONG CopyName(const std::string& Text, char* Buffer, DWORD* Len) {
    if (Buffer == nullptr || Len == nullptr) return ERROR_INVALID_PARAMETER;
    if (Text.size() + 1 > *Len) return ERROR_MORE_DATA;
    std::memcpy(Buffer, Text.data(), Text.size());
    Buffer[Text.size()] = '\0';
    *Len = static_cast<DWORD>(Text.size());
    return ERROR_SUCCESS;
}

// Copies Data into Buffer (when given) of *Len bytes; *Len gets the size (also when it does not fit).
LONG CopyData(const std::string& Data, uint8_t* Buffer, DWORD* Len) {
    if (Len == nullptr) return Buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD capacity = *Len;
    *Len = static_cast<DWORD>(Data.size());
    if (Buffer == nullptr) return ERROR_SUCCESS;
    if (Data.size() > capacity) return ERROR_MORE_DATA;
    if (!Data.empty()) std::memcpy(Buffer, Data.data(), Data.size());
    return ERROR_SUCCESS;
}

std::string HostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
    return buf;
}

bool IsLocalComputer(const char* MachineName) {
    if (MachineName == nullptr || MachineName[0] == '\0') return true;
    std::string name = MachineName;
    if (name.rfind("\\\\", 0) == 0) name.erase(0, 2);
    if (name == "." || SameName(name, "localhost") || name == "127.0.0.1") return true;
    std::string host = HostName();
    if (host.empty()) return false;
    if (SameName(name, host)) return true;
    size_t dot = host.find('.');
    return dot != std::string::npos && SameName(name, host.substr(0, dot));
}

// Deletes SubKey below hKey in one change of its hive: with every key below it when WithSubKeys is
// set, else only when it has no sub-keys (ERROR_ACCESS_DENIED).
LONG DeleteKeyAt(HKEY hKey, const char* SubKey, bool WithSubKeys) {
    if (SubKey == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(State().Lock);
    TOpenKey key;
    if (!FindOpenKey(hKey, key)) return Fail(ERROR_INVALID_HANDLE);
    std::vector<std::string> parts;
    if (LONG r = SplitPath(SubKey, parts)) return Fail(r);
    std::vector<std::string> path = key.Path;
    path.insert(path.end(), parts.begin(), parts.end());
    if (path.empty()) return Fail(ERROR_ACCESS_DENIED); // a root key cannot be deleted
    LONG r = WithHive(key.Root, true, [&](TKey& Root, bool& Changed) -> LONG {
        if (!Root.Walk(key.Path)) return ERROR_KEY_DELETED;
        std::vector<std::string> parentPath(path.begin(), path.end() - 1);
        TKey* parent = Root.Walk(parentPath);
        TKey* victim = parent ? parent->FindKey(path.back()) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        if (!WithSubKeys && !victim->SubKeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveKey(path.back());
        Changed = true;
        return ERROR_SUCCESS;
    });
    return Fail(r);
}

} // namespace

namespace Registry {

void SetHiveFolder(const AnsiString& Folder) {
    TRegistryState& S = State();
    std::lock_guard<std::mutex> g(S.Lock);
    std::string f = Sysutils::NativePath(Folder);
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    S.Folder = f;
}

AnsiString HiveFolder() {
    TRegistryState& S = State();
    std::lock_guard<std::mutex> g(S.Lock);
    return CurrentFolder(S);
}

bool IsValidHive(const AnsiString& Text) {
    TKey root;
    return ParseHive(Text, root);
}

uint64_t ValueNameTests() {
    return GValueNameTests;
}

uint64_t SubKeySteps() {
    return GSubKeySteps;
}

void Internal::SetHiveLimit(int64_t Bytes) {
    TRegistryState& S = State();
    std::lock_guard<std::mutex> g(S.Lock);
    S.HiveLimit = Bytes > 0 && Bytes <= MaxHiveBytes ? Bytes : MaxHiveBytes;
}

} // namespace Registry

namespace Windows {

LONG RegConnectRegistry(const char* MachineName, HKEY hKey, HKEY* phkResult) {
    if (phkResult == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *phkResult = 0;
    if (!IsPredefined(hKey)) return Fail(ERROR_INVALID_HANDLE);
    if (!IsLocalComputer(MachineName)) return Fail(ERROR_BAD_NETPATH);
    std::lock_guard<std::mutex> g(State().Lock);
    *phkResult = AddOpenKey(TOpenKey{hKey, {}, KEY_ALL_ACCESS});
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY hKey, const char* SubKey, DWORD /*Options*/, REGSAM Desired, HKEY* phkResult) {
    if (phkResult == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *phkResult = 0;
    std::lock_guard<std::mutex> g(State().Lock);
    TOpenKey base;
    if (!FindOpenKey(hKey, base)) return Fail(ERROR_INVALID_HANDLE);
    std::vector<std::string> parts;
    if (LONG r = SplitPath(SubKey, parts)) return Fail(r);
    std::vector<std::string> path = base.Path;
    LONG r = WithHive(base.Root, false, [&](TKey& Root, bool&) -> LONG {
        TKey* k = Root.Walk(base.Path);
        if (!k) return ERROR_KEY_DELETED;
        for (const std::string& p : parts) {
            k = k->FindKey(p);
            if (!k) return ERROR_FILE_NOT_FOUND;
            path.push_back(k->Name);
        }
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return Fail(r);
    *phkResult = AddOpenKey(TOpenKey{base.Root, std::move(path), Desired});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, const char* SubKey, DWORD /*Reserved*/, const char* Class, DWORD /*Options*/,
                    REGSAM Desired, void* /*SecurityAttributes*/, HKEY* phkResult, DWORD* Disposition) {
    if (phkResult == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *phkResult = 0;
    std::lock_guard<std::mutex> g(State().Lock);
    TOpenKey base;
    if (!FindOpenKey(hKey, base)) return Fail(ERROR_INVALID_HANDLE);
    std::vector<std::string> parts;
    if (LONG r = SplitPath(SubKey, parts)) return Fail(r);
    std::vector<std::string> path = base.Path;
    bool created = false;
    LONG r = WithHive(base.Root, true, [&](TKey& Root, bool& Changed) -> LONG {
        TKey* k = Root.Walk(base.Path);
        if (!k) return ERROR_KEY_DELETED;
        // Check before changing anything, so that a refused call leaves the tree as it was.
        TKey* probe = k;
        for (const std::string& p : parts) {
            probe = probe ? probe->FindKey(p) : nullptr;
        }
        if (!probe && (base.Access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        if (base.Path.size() + parts.size() > KMaxKeyDepth) return ERROR_INVALID_PARAMETER;
        for (const std::string& p : parts) {
            TKey* sub = k->FindKey(p);
            if (!sub) {
                sub = k->AddKey(p);
                created = true;
            }
            k = sub;
            path.push_back(k->Name);
        }
        if (created && Class) k->Class = Class;
        Changed = created;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return Fail(r);
    if (Disposition) *Disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = AddOpenKey(TOpenKey{base.Root, std::move(path), Desired});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> g(State().Lock);
    if (State().Keys.erase(hKey) == 0) return Fail(ERROR_INVALID_HANDLE);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey) {
    std::lock_guard<std::mutex> g(State().Lock);
    TOpenKey key;
    if (!FindOpenKey(hKey, key)) return Fail(ERROR_INVALID_HANDLE);
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKey(HKEY hKey, char* Class, DWORD* ClassLen, DWORD* /*Reserved*/, DWORD* SubKeys,
                     DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values, DWORD* MaxValueNameLen,
                     DWORD* MaxValueLen, DWORD* SecurityDescriptor, FILETIME* LastWriteTime) {
    return WithOpenKey(hKey, KEY_QUERY_VALUE, false, [&](TKey& Key, bool&) -> LONG {
        if (Class) {
            if (LONG c = CopyName(Key.Class, Class, ClassLen)) return c;
        } else if (ClassLen) {
            *ClassLen = static_cast<DWORD>(Key.Class.size());
        }
        DWORD maxName = 0, maxClass = 0, maxValueName = 0, maxValue = 0;
        for (const auto& [folded, sub] : Key.SubKeys) {
            maxName = std::max<DWORD>(maxName, static_cast<DWORD>(sub->Name.size()));
            maxClass = std::max<DWORD>(maxClass, static_cast<DWORD>(sub->Class.size()));
        }
        for (const TValue& v : Key.Values) {
            maxValueName = std::max<DWORD>(maxValueName, static_cast<DWORD>(v.Name.size()));
            maxValue = std::max<DWORD>(maxValue, static_cast<DWORD>(v.Data.size()));
        }
        if (SubKeys) *SubKeys = static_cast<DWORD>(Key.SubKeys.size());
        if (MaxSubKeyLen) *MaxSubKeyLen = maxName;
        if (MaxClassLen) *MaxClassLen = maxClass;
        if (Values) *Values = static_cast<DWORD>(Key.Values.size());
        if (MaxValueNameLen) *MaxValueNameLen = maxValueName;
        if (MaxValueLen) *MaxValueLen = maxValue;
        if (SecurityDescriptor) *SecurityDescriptor = 0;
        if (LastWriteTime) *LastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD Index, char* Name, DWORD* NameLen, DWORD* /*Reserved*/, char* Class,
                  DWORD* ClassLen, FILETIME* LastWriteTime) {
    return WithOpenKey(hKey, KEY_ENUMERATE_SUB_KEYS, false, [&](TKey& Key, bool&) -> LONG {
        if (Index >= Key.SubKeys.size()) return ERROR_NO_MORE_ITEMS;
        const TKey& sub = Key.SubKeyAt(Index);
        if (LONG c = CopyName(sub.Name, Name, NameLen)) return c;
        if (Class) {
            if (LONG c = CopyName(sub.Class, Class, ClassLen)) return c;
        }
        if (LastWriteTime) *LastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY hKey, DWORD Index, char* ValueName, DWORD* ValueNameLen, DWORD* /*Reserved*/,
                  DWORD* Type, uint8_t* Data, DWORD* DataLen) {
    return WithOpenKey(hKey, KEY_QUERY_VALUE, false, [&](TKey& Key, bool&) -> LONG {
        if (Index >= Key.Values.size()) return ERROR_NO_MORE_ITEMS;
        const TValue& v = Key.Values[Index];
        if (LONG c = CopyName(v.Name, ValueName, ValueNameLen)) return c;
        if (Type) *Type = v.Type;
        return CopyData(v.Data, Data, DataLen);
    });
}

LONG RegQueryValueEx(HKEY hKey, const char* ValueName, DWORD* /*Reserved*/, DWORD* Type, uint8_t* Data,
                     DWORD* DataLen) {
    std::string name = ValueName ? ValueName : "";
    return WithOpenKey(hKey, KEY_QUERY_VALUE, false, [&](TKey& Key, bool&) -> LONG {
        TValue* v = Key.FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (Type) *Type = v->Type;
        return CopyData(v->Data, Data, DataLen);
    });
}

LONG RegSetValueEx(HKEY hKey, const char* ValueName, DWORD /*Reserved*/, DWORD Type, const uint8_t* Data,
                   DWORD DataLen) {
    if (Data == nullptr && DataLen > 0) return Fail(ERROR_INVALID_PARAMETER);
    std::string name = ValueName ? ValueName : "";
    std::string data = DataLen ? std::string(reinterpret_cast<const char*>(Data), DataLen) : std::string();
    return WithOpenKey(hKey, KEY_SET_VALUE, true, [&](TKey& Key, bool& Changed) -> LONG {
        TValue* v = Key.FindValue(name);
        if (!v) {
            Key.AddValue(TValue{name, Type, data});
            Changed = true;
        } else if (v->Type != Type || v->Data != data) {
            v->Type = Type;
            v->Data = data;
            Changed = true;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hKey, const char* ValueName) {
    std::string name = ValueName ? ValueName : "";
    return WithOpenKey(hKey, KEY_SET_VALUE, true, [&](TKey& Key, bool& Changed) -> LONG {
        if (!Key.DeleteValue(name)) return ERROR_FILE_NOT_FOUND;
        Changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY hKey, const char* SubKey) {
    return DeleteKeyAt(hKey, SubKey, false);
}

} // namespace Windows

// ---------------------------------------------------------------------------------------------------
// TRegistry

namespace {

bool IsRelative(const AnsiString& Value) {
    return !(!Value.empty() && Value[0] == '\\');
}

// The path of Key below the key it starts from: without its leading "\" when it is absolute (from the
// root key). Relative tells which of the two it is.
AnsiString KeyPath(const AnsiString& Key, bool& Relative) {
    Relative = IsRelative(Key);
    return Relative ? Key : Key.substr(1);
}

TRegDataType DataTypeToRegData(DWORD Value) {
    switch (Value) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

[[noreturn]] void ReadError(const AnsiString& Name) {
    throw ERegistryException("Invalid data type for '" + Name + "'");
}

// Copies the values and, depth first, the sub-keys (with their class names) of Source into Dest; false
// as soon as a part cannot be read or written (a hive that cannot hold the copy), with the rest not
// copied.
bool CopyValues(HKEY Source, HKEY Dest) {
    DWORD count = 0, maxName = 0, maxData = 0;
    if (Windows::RegQueryInfoKey(Source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                 &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    std::string name(maxName + 1, '\0');
    std::vector<uint8_t> data(maxData + 1);
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameLen = maxName + 1, dataLen = maxData + 1, type = REG_NONE;
        if (Windows::RegEnumValue(Source, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen) !=
                ERROR_SUCCESS ||
            Windows::RegSetValueEx(Dest, name.c_str(), 0, type, data.data(), dataLen) != ERROR_SUCCESS)
            return false;
    }
    return true;
}

bool CopyKeys(HKEY Source, HKEY Dest) {
    DWORD count = 0, maxName = 0, maxClass = 0;
    if (Windows::RegQueryInfoKey(Source, nullptr, nullptr, nullptr, &count, &maxName, &maxClass, nullptr,
                                 nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    std::string name(maxName + 1, '\0'), cls(maxClass + 1, '\0');
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameLen = maxName + 1, classLen = maxClass + 1;
        if (Windows::RegEnumKeyEx(Source, i, name.data(), &nameLen, nullptr, cls.data(), &classLen,
                                  nullptr) != ERROR_SUCCESS)
            return false;
        HKEY subSource = 0, subDest = 0;
        if (Windows::RegOpenKeyEx(Source, name.c_str(), 0, KEY_READ, &subSource) != ERROR_SUCCESS)
            return false;
        TScopeExit closeSource([subSource] { Windows::RegCloseKey(subSource); });
        if (Windows::RegCreateKeyEx(Dest, name.c_str(), 0, cls.c_str(), REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &subDest, nullptr) != ERROR_SUCCESS)
            return false;
        TScopeExit closeDest([subDest] { Windows::RegCloseKey(subDest); });
        if (!CopyValues(subSource, subDest) || !CopyKeys(subSource, subDest)) return false;
    }
    return true;
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() {
    CloseKey();
    if (FCloseRootKey) Windows::RegCloseKey(FRootKey);
}

void TRegistry::SetRootKey(HKEY Value) {
    if (FRootKey == Value) return;
    if (FCloseRootKey) {
        Windows::RegCloseKey(FRootKey);
        FCloseRootKey = false;
    }
    FRootKey = Value;
    CloseKey();
}

void TRegistry::CloseKey() {
    if (FCurrentKey == 0) return;
    if (!FLazyWrite) Windows::RegFlushKey(FCurrentKey);
    Windows::RegCloseKey(FCurrentKey);
    FCurrentKey = 0;
    FCurrentPath.clear();
}

void TRegistry::ChangeKey(HKEY Value, const AnsiString& Path) {
    CloseKey();
    FCurrentKey = Value;
    FCurrentPath = Path;
}

HKEY TRegistry::GetBaseKey(bool Relative) const {
    return (FCurrentKey == 0 || !Relative) ? FRootKey : FCurrentKey;
}

HKEY TRegistry::GetKey(const AnsiString& Key) {
    bool relative;
    AnsiString s = KeyPath(Key, relative);
    HKEY result = 0;
    if (Windows::RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, FAccess, &result) != ERROR_SUCCESS)
        return 0;
    return result;
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    bool relative;
    AnsiString s = KeyPath(Key, relative);
    HKEY temp = 0;
    bool result;
    if (!CanCreate || s.empty()) {
        result = Windows::RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, FAccess, &temp) == ERROR_SUCCESS;
    } else {
        DWORD disposition = 0;
        result = Windows::RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         FAccess, nullptr, &temp, &disposition) == ERROR_SUCCESS;
    }
    if (result) {
        if (FCurrentKey != 0 && relative) s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
        ChangeKey(temp, s);
    }
    return result;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& Key) {
    // As in the framework, the read-only access stays in force for the keys opened afterwards.
    FAccess = KEY_READ | (FAccess & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return OpenKey(Key, false);
}

bool TRegistry::CreateKey(const AnsiString& Key) {
    bool relative;
    AnsiString s = KeyPath(Key, relative);
    HKEY temp = 0;
    DWORD disposition = 0;
    if (Windows::RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &temp, &disposition) != ERROR_SUCCESS)
        throw ERegistryException("Failed to create key " + Key);
    Windows::RegCloseKey(temp);
    return true;
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
    bool relative;
    AnsiString s = KeyPath(Key, relative);
    // The key goes with all its sub-keys in one change of the hive, one write of the file however many
    // there are, where deleting them one at a time (a key is deleted only when it has none) wrote the
    // whole hive again for each. As then, the sub-keys go only when the access lets them be listed.
    const REGSAM listing = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
    return DeleteKeyAt(GetBaseKey(relative), s.c_str(), (FAccess & listing) == listing) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const AnsiString& Key) {
    REGSAM oldAccess = FAccess;
    FAccess = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS |
              (oldAccess & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    HKEY temp = GetKey(Key);
    FAccess = oldAccess;
    if (temp != 0) Windows::RegCloseKey(temp);
    return temp != 0;
}

bool TRegistry::RegistryConnect(const AnsiString& UNCName) {
    HKEY temp = 0;
    bool result = Windows::RegConnectRegistry(UNCName.c_str(), FRootKey, &temp) == ERROR_SUCCESS;
    if (result) {
        SetRootKey(temp);
        FCloseRootKey = true;
    }
    return result;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
    Value = TRegKeyInfo();
    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueLen = 0, maxDataLen = 0;
    bool result = Windows::RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen,
                                           nullptr, &values, &maxValueLen, &maxDataLen, nullptr,
                                           &Value.FileTime) == ERROR_SUCCESS;
    if (result) {
        Value.NumSubKeys = static_cast<int32_t>(subKeys);
        Value.MaxSubKeyLen = static_cast<int32_t>(maxSubKeyLen);
        Value.NumValues = static_cast<int32_t>(values);
        Value.MaxValueLen = static_cast<int32_t>(maxValueLen);
        Value.MaxDataLen = static_cast<int32_t>(maxDataLen);
    }
    return result;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

namespace {

// Adds to Strings the names that Enum (Index, Buffer, Length) gives for the indexes 0 .. Count - 1, each
// of at most MaxLen characters; a name that cannot be read is left out.
template <typename TEnum> void AddNames(TStrings* Strings, int32_t Count, int32_t MaxLen, TEnum&& Enum) {
    std::string name(static_cast<size_t>(MaxLen) + 1, '\0');
    for (int32_t i = 0; i < Count; ++i) {
        DWORD len = static_cast<DWORD>(MaxLen) + 1;
        if (Enum(static_cast<DWORD>(i), name.data(), &len) == ERROR_SUCCESS)
            Strings->Add(AnsiString(name.data(), len));
    }
}

} // namespace

void TRegistry::GetKeyNames(TStrings* Strings) {
    Classes::WithUpdate(*Strings, [&] {
        Strings->Clear();
        TRegKeyInfo info;
        if (!GetKeyInfo(info)) return;
        AddNames(Strings, info.NumSubKeys, info.MaxSubKeyLen, [&](DWORD Index, char* Name, DWORD* Len) {
            return Windows::RegEnumKeyEx(FCurrentKey, Index, Name, Len, nullptr, nullptr, nullptr, nullptr);
        });
    });
}

void TRegistry::GetValueNames(TStrings* Strings) {
    Classes::WithUpdate(*Strings, [&] {
        Strings->Clear();
        TRegKeyInfo info;
        if (!GetKeyInfo(info)) return;
        AddNames(Strings, info.NumValues, info.MaxValueLen, [&](DWORD Index, char* Name, DWORD* Len) {
            return Windows::RegEnumValue(FCurrentKey, Index, Name, Len, nullptr, nullptr, nullptr, nullptr);
        });
    });
}

bool TRegistry::GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Value) {
    Value = TRegDataInfo();
    DWORD type = REG_NONE, size = 0;
    if (Windows::RegQueryValueEx(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    Value.RegData = DataTypeToRegData(type);
    Value.DataSize = static_cast<int32_t>(size);
    return true;
}

int32_t TRegistry::GetDataSize(const AnsiString& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const AnsiString& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::ValueExists(const AnsiString& Name) {
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const AnsiString& Name) {
    return Windows::RegDeleteValue(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

void TRegistry::RenameValue(const AnsiString& OldName, const AnsiString& NewName) {
    if (!ValueExists(OldName) || ValueExists(NewName)) return;
    int32_t len = GetDataSize(OldName);
    if (len < 0) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(len) + 1);
    DWORD type = REG_NONE;
    len = GetData(OldName, buffer.data(), static_cast<DWORD>(len), type);
    // The new value is written before the old one goes, with the old one's type, so that a failure
    // never loses the data and no type is lost on the way.
    PutData(NewName, buffer.data(), static_cast<DWORD>(len), type);
    DeleteValue(OldName);
}

void TRegistry::MoveKey(const AnsiString& OldName, const AnsiString& NewName, bool Delete) {
    if (!KeyExists(OldName) || KeyExists(NewName)) return;
    // A key cannot be copied into its own sub-tree: the copy would go on for ever.
    auto fullPath = [&](const AnsiString& Name) {
        AnsiString s = Name;
        if (!IsRelative(s))
            s.erase(0, 1);
        else if (FCurrentKey != 0 && !FCurrentPath.empty())
            s = FCurrentPath + "\\" + s;
        while (!s.empty() && s.back() == '\\')
            s.pop_back();
        return Fold(s) + "\\";
    };
    AnsiString oldPath = fullPath(OldName), newPath = fullPath(NewName);
    if (newPath.compare(0, oldPath.size(), oldPath) == 0) return;

    HKEY source = GetKey(OldName);
    if (source == 0) return;
    TScopeExit closeSource([source] { Windows::RegCloseKey(source); });
    CreateKey(NewName);
    HKEY dest = GetKey(NewName);
    if (dest == 0) return;
    const bool copied = CopyValues(source, dest) && CopyKeys(source, dest);
    Windows::RegCloseKey(dest);
    if (!copied) {
        // A part that could not be copied (the hive cannot hold the copy) fails the move: the key stays
        // where it was, whole, and the part-made copy goes, where the key was deleted with its copy
        // short of what did not fit.
        DeleteKey(NewName);
        throw ERegistryException("Failed to move key " + OldName + " to " + NewName);
    }
    if (Delete) DeleteKey(OldName);
}

int32_t TRegistry::GetData(const AnsiString& Name, void* Buffer, DWORD BufSize, DWORD& DataType) {
    DataType = REG_NONE;
    if (Windows::RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &DataType, static_cast<uint8_t*>(Buffer),
                                 &BufSize) != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '" + Name + "'");
    return static_cast<int32_t>(BufSize);
}

void TRegistry::PutData(const AnsiString& Name, const void* Buffer, DWORD BufSize, DWORD DataType) {
    if (Windows::RegSetValueEx(FCurrentKey, Name.c_str(), 0, DataType, static_cast<const uint8_t*>(Buffer),
                               BufSize) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + Name + "'");
}

AnsiString TRegistry::ReadString(const AnsiString& Name) {
    int32_t len = GetDataSize(Name);
    if (len <= 0) return AnsiString();
    AnsiString result(static_cast<size_t>(len), '\0');
    DWORD type = REG_NONE;
    GetData(Name, result.data(), static_cast<DWORD>(len), type);
    if (type != REG_SZ && type != REG_EXPAND_SZ) ReadError(Name);
    result.resize(std::strlen(result.c_str()));
    return result;
}

int32_t TRegistry::ReadInteger(const AnsiString& Name) {
    uint8_t bytes[4] = {};
    DWORD type = REG_NONE;
    GetData(Name, bytes, sizeof bytes, type);
    if (type != REG_DWORD) ReadError(Name);
    int32_t result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

bool TRegistry::ReadBool(const AnsiString& Name) {
    return ReadInteger(Name) != 0;
}

double TRegistry::ReadFloat(const AnsiString& Name) {
    double result = 0;
    DWORD type = REG_NONE;
    int32_t len = GetData(Name, &result, sizeof result, type);
    if (type != REG_BINARY || len != static_cast<int32_t>(sizeof result)) ReadError(Name);
    return result;
}

TDateTime TRegistry::ReadDateTime(const AnsiString& Name) {
    return ReadFloat(Name);
}
TDateTime TRegistry::ReadDate(const AnsiString& Name) {
    return ReadFloat(Name);
}
TDateTime TRegistry::ReadTime(const AnsiString& Name) {
    return ReadFloat(Name);
}

int32_t TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int32_t BufSize) {
    TRegDataInfo info;
    if (!GetDataInfo(Name, info)) return 0;
    int32_t result = info.DataSize;
    if ((info.RegData != rdBinary && info.RegData != rdUnknown) || result > BufSize) ReadError(Name);
    DWORD type = REG_NONE;
    return GetData(Name, Buffer, static_cast<DWORD>(result), type);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
    PutData(Name, Value.c_str(), static_cast<DWORD>(Value.size() + 1), REG_SZ);
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
    PutData(Name, Value.c_str(), static_cast<DWORD>(Value.size() + 1), REG_EXPAND_SZ);
}

void TRegistry::WriteInteger(const AnsiString& Name, int32_t Value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &Value, sizeof bytes);
    PutData(Name, bytes, sizeof bytes, REG_DWORD);
}

void TRegistry::WriteBool(const AnsiString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteFloat(const AnsiString& Name, double Value) {
    PutData(Name, &Value, sizeof Value, REG_BINARY);
}
void TRegistry::WriteDateTime(const AnsiString& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}
void TRegistry::WriteDate(const AnsiString& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}
void TRegistry::WriteTime(const AnsiString& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int32_t BufSize) {
    if (BufSize < 0) throw ERegistryException("Failed to set data for '" + Name + "'");
    PutData(Name, Buffer, static_cast<DWORD>(BufSize), REG_BINARY);
}
