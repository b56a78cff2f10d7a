// The settings store's files and streams: the text format (one name=value line per value, keys as
// "[path]" headers), the binary format (key and value records), loading, saving, the line parser and
// the switch between the nested and the flat text variant.
//
// Saving writes the whole file through TSafeFileWriter (a temporary name in the same folder, flushed
// and renamed over the old file), so a failed save never leaves half a file, and refuses a store that
// the loader would refuse to read back. Loading reads untrusted bytes: the binary
// reader checks every count and length against its record and against the bytes that remain, skips
// records of a type it does not know by their length and raises EReadError for damaged or truncated
// data.
#include "controls/foundation/clini.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/safefile.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace Clstrutils;
using namespace Cltools;
using namespace Sysutils;

namespace {

// The largest stream the loaders take in, and the largest a save writes (settings are small; this only
// bounds the memory a damaged or hostile stream can make the loader take).
constexpr int64_t MaxStoreBytes = int64_t(256) << 20;

// A load takes no more settings than a save writes in this many times the bytes it read and
// LoadSlackBytes more (and never more than MaxStoreBytes). A save writes a file's keys and values in
// about the bytes the file held them in; far more comes only from headers naming key paths whose parents
// have no header of their own, since a save writes a header, with the whole path, for every parent: a
// file of such headers of the deepest paths would make a million keys for every 2 MB and a save of the
// square of its size. The slack keeps a short hand-written file with a key as deep as a store allows.
constexpr int64_t SaveToLoadRatio = 4;
constexpr int64_t LoadSlackBytes = int64_t(4) << 20;

// A load takes no more memory for the settings it keeps than this many times the bytes it read, or the
// bytes a save of what it keeps writes when they are fewer, and LoadSlackMemory more, and never more than
// MaxStoreBytes. A value or a key costs an entry of the tree (some 300 bytes with its place in its key)
// whatever the bytes of its line: an ordinary file takes some 10 to 20 times its size, but a file of
// the shortest lines ("x" and a line end) over 100 times, and so gigabytes from a file within the size a
// settings file may have. Bound by what a save writes as well, what a load kept saves into a file that
// loads again whole, as its bytes are those.
constexpr int64_t MemoryToLoadRatio = 32;
constexpr int64_t LoadSlackMemory = int64_t(16) << 20;

// What the store holds in memory beside an entry of the tree (its allocation, its place among its
// key's children and in their index), beside a line of a list (its place in the list, its string), and
// for a text of Size bytes (a short one lives inside its string).
constexpr int64_t EntryOverhead = 128;
constexpr int64_t ListLineOverhead = 32 + int64_t(sizeof(AnsiString)) + 16;
int64_t TextMemory(size_t Size) {
    return Size < 16 ? 0 : int64_t(Size) + 17;
}

const char* const SDamagedRecord = "Damaged settings data";

// A string or a line of a multi-string that a value line cannot hold as it stands (a line break, a
// NUL, text the line parser would cut) is written in this form: the prefix, a blank, the length and
// the bytes in hexadecimal, as the binary text form writes a block. It loads back as the string.
const char* const EscapedPrefix = "5354";

// The bytes WriteTextToStream writes for the line S.
int64_t TextLineBytes(const AnsiString& S) {
    const bool ended = S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0;
    return int64_t(S.size()) + (ended ? 0 : 2);
}

// A load that stopped at the first key or value whose save would take more than its limit.
KELVOR_DECLARE_EXCEPTION(ELoadTooLarge, EReadError);

// Everything from the stream's position to its end, leaving the stream at its end.
AnsiString ReadRest(TStream* Stream) {
    AnsiString data;
    const int64_t left = Stream->GetSize() - Stream->GetPosition();
    if (left > 0) data.reserve(static_cast<size_t>(std::min(left, MaxStoreBytes)));
    char chunk[65536];
    for (;;) {
        int32_t n = Stream->Read(chunk, sizeof chunk);
        if (n <= 0) break;
        if (static_cast<int64_t>(data.size()) + n > MaxStoreBytes)
            throw EReadError("The data are larger than the 256 MiB a settings file may hold");
        data.append(chunk, static_cast<size_t>(n));
    }
    return data;
}

// A stream string inside the binary format; a negative count reads as the empty string.
AnsiString ReadStreamString(TByteReader& Reader) {
    const int32_t count = Reader.ReadI32LE();
    return count < 0 ? AnsiString() : Reader.String(static_cast<uint64_t>(count));
}

void WriteU8(TStream* Stream, uint8_t Value) {
    Stream->WriteBuffer(&Value, 1);
}

void WriteStreamString(TStream* Stream, const AnsiString& S) {
    if (S.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError("Stream write error");
    Classes::WriteI32LE(Stream, static_cast<int32_t>(S.size()));
    if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

// The length field of a value record: the bytes its data takes in the stream.
int64_t DataLength(const TClIniEntry& Entry) {
    switch (Entry.GetValueType()) {
    case evtBoolean:
        return 1;
    case evtInt:
        return 4;
    case evtString:
        return int64_t(Entry.GetStringValue().size()) + 4;
    case evtMultiString: {
        int64_t total = 0;
        const TStringList* lines = Entry.GetMultiString();
        for (int i = 0; i < lines->GetCount(); ++i)
            total += int64_t(lines->Get(i).size()) + 4;
        return total;
    }
    case evtBinary:
        return int64_t(Entry.GetBinary().size()) + 4;
    case evtDouble:
        return 8;
    default:
        return 0;
    }
}

void WriteValueRecord(TStream* Stream, const TClIniEntry& Entry) {
    const int64_t length = DataLength(Entry);
    if (length > INT32_MAX) throw EWriteError("Stream write error");
    WriteU8(Stream, 0);
    WriteStreamString(Stream, Entry.GetName());
    WriteU8(Stream, Entry.GetValueType());
    Classes::WriteI32LE(Stream, static_cast<int32_t>(length));
    switch (Entry.GetValueType()) {
    case evtBoolean:
        WriteU8(Stream, Entry.GetBoolValue() ? 1 : 0);
        break;
    case evtInt:
        Classes::WriteI32LE(Stream, Entry.GetIntValue());
        break;
    case evtString:
        WriteStreamString(Stream, Entry.GetStringValue());
        break;
    case evtMultiString: {
        const TStringList* lines = Entry.GetMultiString();
        for (int i = 0; i < lines->GetCount(); ++i)
            WriteStreamString(Stream, lines->Get(i));
        break;
    }
    case evtBinary: {
        const auto& block = Entry.GetBinary();
        Classes::WriteI32LE(Stream, static_cast<int32_t>(block.size()));
        if (!block.empty()) Stream->WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
        break;
    }
    case evtDouble: {
        const double value = Entry.GetDoubleValue();
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        Classes::WriteI32LE(Stream, static_cast<int32_t>(bits & 0xFFFFFFFFu));
        Classes::WriteI32LE(Stream, static_cast<int32_t>(bits >> 32));
        break;
    }
    default:
        break;
    }
}

// Reads the data of one value record into Entry; Data holds exactly the record's bytes.
void ReadValueData(TByteReader& Data, TClValueType Type, TClIniEntry& Entry) {
    switch (Type) {
    case evtBoolean:
        Entry.SetBool(Data.ReadU8() != 0);
        break;
    case evtInt:
        Entry.SetInt(Data.ReadI32LE());
        break;
    case evtString:
        Entry.SetString(ReadStreamString(Data));
        break;
    case evtMultiString: {
        TStringList lines;
        while (!Data.AtEnd())
            lines.Add(ReadStreamString(Data));
        Entry.SetMultiString(&lines);
        break;
    }
    case evtBinary: {
        const int32_t size = Data.ReadI32LE();
        if (size < 0) throw EReadError(SDamagedRecord);
        Entry.SetBinary(Data.Bytes(static_cast<uint64_t>(size)));
        break;
    }
    case evtDouble: {
        const uint64_t bits = Data.ReadU64LE();
        double value;
        std::memcpy(&value, &bits, 8);
        Entry.SetDouble(value);
        break;
    }
    default:
        break;
    }
}

// The text of an escaped string; false when Text is not a complete escaped form.
bool UnescapeText(const AnsiString& Text, AnsiString& Result) {
    if (Text.compare(0, 4, EscapedPrefix) != 0) return false;
    void* block = nullptr;
    int32_t size = -1;
    const bool parsed = Str2Data("454C" + Text.substr(4), block, size);
    TScopeExit release([block] { std::free(block); });
    if (!parsed || size < 0) return false;
    Result.assign(static_cast<const char*>(block), static_cast<size_t>(size));
    return true;
}

AnsiString EscapeText(const AnsiString& Text) {
    return EscapedPrefix + Data2Str(Text.data(), static_cast<int32_t>(Text.size())).substr(4);
}

// The text of one value line as a string or a multi-string line holds it.
AnsiString LineValue(const AnsiString& Text) {
    AnsiString unescaped;
    return UnescapeText(Text, unescaped) ? unescaped : Text;
}

// The list index of a value line's name: a name that ends with "]" and holds a "[" before its first "]"
// names a line of a list, its index the number between them (-1 when that is none), and the list's name
// is what stands before the "[". -1, Name unchanged, for any other name.
int32_t SplitListIndex(AnsiString& Name) {
    if (Name.empty() || Name.back() != ']') return -1;
    const size_t open = Name.find('[');
    const size_t close = Name.find(']');
    if (open == AnsiString::npos || open > close) return -1;
    const int32_t index = StrToIntDef(Name.substr(open + 1, close - open - 1), -1);
    Name.erase(open);
    return index;
}

// What the writer's LineStart and ListLine take for the index of a list of no lines.
constexpr int32_t EmptyList = INT32_MIN;

// A name that a value line cannot hold as it stands (one the reader would take for a list line, a
// header or a comment, one holding the divider, or quotes that would hide it) is written escaped: the
// line begins with the divider, then comes the name in double quotes (each quote in it doubled), then
// "[index]" for a line of a list, or "[]" for a list of no lines, then the divider and the text. No
// earlier file holds such a line: the store never wrote a line that begins with the divider, and read
// one as nameless and passed it over. Rest: what follows the line's first divider, as ParseLine gives
// it. False when it is not such a name.
bool ReadEscapedName(const AnsiString& Rest, char DivChar, AnsiString& Name, int32_t& Index, bool& Empty,
                     AnsiString& Value) {
    if (Rest.empty() || Rest[0] != '"') return false;
    Name.clear();
    size_t at = 1;
    for (;;) {
        const size_t quote = Rest.find('"', at);
        if (quote == AnsiString::npos) return false;
        Name.append(Rest, at, quote - at);
        at = quote + 1;
        if (at >= Rest.size() || Rest[at] != '"') break;
        Name += '"';
        ++at;
    }
    Index = -1;
    Empty = false;
    if (at < Rest.size() && Rest[at] == '[') {
        const size_t close = Rest.find(']', at);
        if (close == AnsiString::npos) return false;
        const AnsiString digits = Rest.substr(at + 1, close - at - 1);
        if (digits.empty()) {
            Empty = true;
        } else if (digits.size() > 9 ||
                   !std::all_of(digits.begin(), digits.end(), [](char C) { return C >= '0' && C <= '9'; })) {
            return false;
        } else {
            Index = std::stoi(digits);
        }
        at = close + 1;
    }
    if (at >= Rest.size() || Rest[at] != DivChar) return false;
    Value = Rest.substr(at + 1);
    return true;
}

AnsiString QuotedName(const AnsiString& Name) {
    AnsiString r = "\"";
    for (char c : Name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + '"';
}

// The typed value of a text value line: Boolean, split double, integer, binary block or text. A typed
// value keeps the text it came from, so that it reads back as a string the way the file wrote it.
void SetFromText(TClIniEntry& Entry, const AnsiString& Text) {
    const AnsiString upper = UpperCase(Text);
    if (upper == "TRUE" || upper == "FALSE") {
        Entry.SetBool(upper == "TRUE");
        Entry.KeepText(Text);
        return;
    }
    if (std::count(Text.begin(), Text.end(), '.') == 1) {
        double value = 0;
        int32_t code = 0;
        ValFloat(Text, value, code);
        if (code == 0 && StrFloat(value) == Text) {
            Entry.SetDouble(value);
            Entry.KeepText(Text);
            return;
        }
    }
    int32_t number = 0;
    if (TryStrToInt(Text, number) && IntToStr(number) == Text) {
        Entry.SetInt(number);
        return;
    }
    if (Text.compare(0, 4, "454C") == 0) {
        void* block = nullptr;
        int32_t size = -1;
        const bool parsed = Str2Data(Text, block, size);
        TScopeExit release([block] { std::free(block); });
        // Text that only begins like a block stays what it is: text.
        if (parsed && size >= 0) {
            Entry.SetBinary(block, size);
            Entry.KeepText(Text);
            return;
        }
    }
    Entry.SetString(LineValue(Text));
}

} // namespace

namespace Clini {

AnsiString ValueText(const TClIniEntry& Entry, bool Simple) {
    if (Entry.GetKeepsText()) return Entry.GetStringValue();
    switch (Entry.GetValueType()) {
    case evtBoolean:
        if (Simple) return Entry.GetBoolValue() ? "1" : "0";
        return Entry.GetBoolValue() ? "true" : "false";
    case evtInt:
        return IntToStr(Entry.GetIntValue());
    case evtString:
        return Entry.GetStringValue();
    case evtMultiString:
        return Entry.GetMultiString()->GetTextStr();
    case evtBinary:
        return Data2Str(Entry.GetBinary().data(), static_cast<int32_t>(Entry.GetBinary().size()));
    case evtDouble:
        return StrFloat(Entry.GetDoubleValue());
    default:
        return AnsiString();
    }
}

} // namespace Clini

// ---------------------------------------------------------------------------------------------------
// Events

void TClIniFile::TriggerBeforeSaveEvent() {
    if (FOnBeforeSave) FOnBeforeSave(this);
}

void TClIniFile::TriggerAfterLoadEvent() {
    if (FOnAfterLoad) FOnAfterLoad(this);
}

void TClIniFile::TriggerBeforeLoadEvent() {
    if (FOnBeforeLoad) FOnBeforeLoad(this);
}

void TClIniFile::TriggerAfterSaveEvent() {
    if (FOnAfterSave) FOnAfterSave(this);
}

// ---------------------------------------------------------------------------------------------------
// Line parser

void TClIniFile::ParseLine(const AnsiString& Line, AnsiString& Name, AnsiString& Value, bool& HasDivider) {
    Name.clear();
    Value.clear();
    HasDivider = false;
    bool quoted = false;
    for (size_t i = 0; i < Line.size(); ++i) {
        const char c = Line[i];
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (!FComment.empty() && Line.compare(i, FComment.size(), FComment) == 0) {
            break;
        } else if (c == FDivChar && !HasDivider) {
            HasDivider = true;
            continue;
        }
        (HasDivider ? Value : Name) += c;
    }
}

// ---------------------------------------------------------------------------------------------------
// Loading

bool TClIniFile::Load() {
    if (FUseRegistry) return false;
    LoadWith(nullptr);
    return true;
}

void TClIniFile::LoadFromStream(TStream* Stream) {
    if (FUseRegistry) return;
    LoadWith(Stream);
}

AnsiString TClIniFile::StoreName() const {
    if (FPath.empty()) return "the settings store";
    return (FUseRegistry ? "the registry key \"" : "the settings file \"") + FPath + "\"";
}

void TClIniFile::LoadWith(TStream* Stream) {
    TriggerBeforeLoadEvent();
    TScopeFinally after([this] { TriggerAfterLoadEvent(); });
    // The tree is rebuilt from the file: what it held and whatever was changed in it is gone, and
    // what the load builds is the file's own content, not a change to be written back.
    TFlagScope loading(FLoading, true);
    FRoot->ClearChildren();
    MakeRootCurrent();
    FModified = false;
    FDropped = 0;
    AnsiString data;
    if (Stream != nullptr) {
        data = ReadRest(Stream);
    } else {
        Safefile::RemoveStaleTemporaries(FPath);
        if (FPartlyLoaded == FPath) FPartlyLoaded.clear();
        TFileStream file(FPath, fmOpenRead | fmShareDenyWrite);
        try {
            data = ReadRest(&file);
        } catch (const EReadError& e) {
            throw EReadError("Settings file \"" + FPath + "\" cannot be loaded: " + e.Message());
        }
    }
    TScopeExit toRoot([this] { MakeRootCurrent(); });
    // A file that does not load whole is kept as it is before a save writes over it.
    TScopeExit partly([this, Stream] {
        if (Stream == nullptr && FDropped > 0) FPartlyLoaded = FPath;
    });
    // What a save of the loaded settings would write is counted as they load (the root's record or the
    // warning line first), so that a load stops before it takes what a save could not write.
    // So is the memory the settings take, so that a load stops before it takes more than a few times
    // the file.
    const int64_t size = static_cast<int64_t>(data.size());
    FLoadSave = {};
    FLoadSave.Read = size;
    FLoadSave.Bytes = FBinaryMode               ? KeyRecordBytes(0)
                      : FWarningMessage.empty() ? 0
                                                : TextLineBytes(FComment + FWarningMessage);
    FLoadSave.Limit = std::min(MaxStoreBytes, SaveToLoadRatio * size + LoadSlackBytes);
    try {
        try {
            if (FBinaryMode) {
                ReadBinaryData(data);
            } else {
                // What loads of a text that cannot be read whole is reported like a damaged binary file,
                // once the rest of it has loaded.
                const AnsiString lost = ReadTextData(data);
                if (!lost.empty()) throw EReadError(lost);
            }
        } catch (const std::bad_alloc&) {
            // The bound above keeps a load far from this; should memory still run out, what loaded stays.
            throw EReadError("there is not enough memory for the settings");
        }
    } catch (const ELoadTooLarge& e) {
        ++FDropped;
        const bool memory = FLoadSave.ByMemory;
        const int64_t limit = memory ? FLoadSave.MemoryLimit : FLoadSave.Limit;
        const AnsiString base = memory && FLoadSave.MemoryBase < size
                                    ? IntToStr(FLoadSave.MemoryBase) + " bytes they save in"
                                    : IntToStr(size) + " bytes read";
        const AnsiString why =
            e.Message() + ": the settings would take more than " +
            (limit == MaxStoreBytes
                 ? AnsiString(memory ? "the 256 MiB of memory a settings store may take"
                                     : "the 256 MiB a settings file may hold")
                 : IntToStr(limit) + (memory ? " bytes of memory, " : " bytes to save, ") +
                       IntToStr(memory ? MemoryToLoadRatio : SaveToLoadRatio) + " times the " + base +
                       " and " + IntToStr((memory ? LoadSlackMemory : LoadSlackBytes) >> 20) + " MiB");
        if (Stream == nullptr) throw EReadError("Settings file \"" + FPath + "\" cannot be loaded " + why);
        throw EReadError("Settings data cannot be loaded " + why);
    } catch (const EReadError& e) {
        ++FDropped;
        if (Stream == nullptr) throw EReadError("Settings file \"" + FPath + "\" is damaged: " + e.Message());
        throw EReadError("Settings data are damaged: " + e.Message());
    }
}

bool TClIniFile::LoadMayKeep(int64_t SaveBytes, int64_t MemoryBytes) {
    if (!FLoading) return true;
    FLoadSave.MemoryBase = std::min(FLoadSave.Read, FLoadSave.Bytes + SaveBytes);
    FLoadSave.MemoryLimit =
        std::min(MaxStoreBytes, MemoryToLoadRatio * FLoadSave.MemoryBase + LoadSlackMemory);
    FLoadSave.ByMemory = FLoadSave.Memory + MemoryBytes > FLoadSave.MemoryLimit;
    if (FLoadSave.ByMemory || FLoadSave.Bytes + SaveBytes > FLoadSave.Limit) {
        FLoadSave.Exceeded = true;
        return false;
    }
    FLoadSave.Bytes += SaveBytes;
    FLoadSave.Memory += MemoryBytes;
    return true;
}

int64_t TClIniFile::EntryMemory(const AnsiString& Name) {
    return int64_t(sizeof(TClIniEntry)) + EntryOverhead + TextMemory(Name.size());
}

int64_t TClIniFile::KeyRecordBytes(int64_t PathLength) const {
    // Binary: the tag and the path as a stream string; text: an empty line and the header line.
    return FBinaryMode ? 1 + 4 + PathLength : 2 + 1 + PathLength + 1 + 2;
}

namespace {

// A damaged line: one that cannot be read, as it holds a NUL byte (which no text the store writes
// holds, as a NUL is written escaped, and which would end the whole text for the line split), or binary
// data (a line without a divider that holds another control byte, which the store writes escaped: it
// is no value, and may have taken a header), or one that names a value its section already holds, which
// the store never writes. Header: a part of a line that cannot be read (its start, or what follows a NUL
// or a control byte, which may have taken the line end before a header) opens a section. In a value
// line, control characters are read as they stand.
enum TDamage : uint8_t { dmNul, dmBinary, dmRepeat };
struct TDamagedLine {
    int32_t Index = 0;
    TDamage Damage = dmNul;
    bool Header = false;
};

// A control character (but tab): what a line the store writes without a name never holds.
bool IsControlByte(char C) {
    const auto b = static_cast<unsigned char>(C);
    return (b < 0x20 && b != '\t') || b == 0x7F;
}

bool HoldsHeader(std::string_view Line) {
    for (size_t i = 0; i < Line.size(); ++i)
        if (Line[i] == '[' && (i == 0 || IsControlByte(Line[i - 1]))) return true;
    return false;
}

AnsiString Lines(int32_t N) {
    return IntToStr(N) + (N == 1 ? " line" : " lines");
}

// What a load could not read, for the report: the first damaged line, how many there are, and how
// many lines after them were skipped.
AnsiString DamageReport(const std::vector<TDamagedLine>& Damaged, int32_t Skipped) {
    static const char* const what[] = {" holds a NUL byte", " holds binary data",
                                       " repeats a name of its section"};
    const int32_t n = int32_t(Damaged.size());
    const TDamage first = Damaged[0].Damage;
    const bool alike = std::all_of(Damaged.begin(), Damaged.end(),
                                   [first](const TDamagedLine& d) { return d.Damage == first; });
    AnsiString lost = "line " + IntToStr(Damaged[0].Index + 1) + what[first];
    if (n > 1)
        lost += " (" + IntToStr(n) +
                (!alike              ? " damaged lines)"
                 : first == dmRepeat ? " lines repeat a name)"
                                     : " lines do)");
    const bool header =
        std::any_of(Damaged.begin(), Damaged.end(), [](const TDamagedLine& d) { return d.Header; });
    if (header)
        lost += "; " + Lines(Skipped) + " under a damaged section header";
    else if (Skipped > 0)
        lost += "; " + Lines(Skipped) + " after a line that cannot be read";
    if (header || Skipped > 0) lost += Skipped == 1 ? " was skipped" : " were skipped";
    return lost;
}

// The indexes that a list's lines have given: all of 0 .. Next - 1, and those in Others.
struct TListIndexes {
    int32_t Next = 0;
    std::unique_ptr<std::unordered_set<int32_t>> Others;
    // False when a line gave Index already.
    bool Take(int32_t Index) {
        if (Index >= 0 && Index < Next) return false;
        if (Index != Next) {
            if (!Others) Others = std::make_unique<std::unordered_set<int32_t>>();
            return Others->insert(Index).second;
        }
        ++Next;
        while (Others && Others->erase(Next) > 0)
            ++Next;
        return true;
    }
};

// Where a load that a save could not follow stopped (Index: the line, from 0).
AnsiString NotRead(int Index) {
    return "from line " + IntToStr(Index + 1) + " on";
}

} // namespace

TClIniFile::TLineKind TClIniFile::ReadValueLine(const AnsiString& Line, AnsiString& Name, int32_t& Index,
                                                AnsiString& Value) {
    bool hasDivider = false;
    ParseLine(Line, Name, Value, hasDivider);
    Index = -1;
    if (!hasDivider) {
        // The whole text is the value of a line without a name.
        Value = Name;
        Name.clear();
        return lkBare;
    }
    if (!Name.empty()) {
        Index = SplitListIndex(Name);
        return lkNamed;
    }
    const AnsiString rest = Value;
    bool empty = false;
    if (!ReadEscapedName(rest, FDivChar, Name, Index, empty, Value)) return lkNameless;
    return empty ? lkEmptyList : lkNamed;
}

AnsiString TClIniFile::ReadTextData(const AnsiString& Text) {
    // Lines that cannot be read (a NUL byte), and those damaged otherwise.
    std::vector<TDamagedLine> damaged;
    std::vector<TDamagedLine> repeated;
    TClIniEntry* section = FRoot.get();
    bool skipping = false;
    // After a damaged line, up to the next header, and the lines left out there.
    bool afterDamaged = false;
    int32_t skippedAfterDamaged = 0;
    // The indexes that each list's lines have given so far.
    std::unordered_map<const TClIniEntry*, TListIndexes> listIndexes;
    // Skips the lines after a damaged one up to the next header: the damage may have taken (or held) a
    // section header, so they belong to no section that is known, and filing them under the section
    // before would give that one values it never had (over its own ones).
    auto skipAfterDamage = [&] {
        skipping = afterDamaged = true;
        section = nullptr;
    };
    // The lines are taken where they stand in the text (a line ends at CR, LF or CR LF), one at a time.
    AnsiString line;
    size_t next = 0;
    for (int i = 0; next < Text.size(); ++i) {
        const size_t start = next;
        size_t end = Text.find_first_of("\r\n", start);
        if (end == AnsiString::npos) end = Text.size();
        next = end;
        if (next < Text.size()) next += Text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        const std::string_view view = std::string_view(Text).substr(start, end - start);
        if (view.find('\0') != std::string_view::npos) {
            damaged.push_back({i, dmNul, HoldsHeader(view)});
            ++FDropped;
            skipAfterDamage();
            continue;
        }
        line.assign(view);
        if (line.empty() || (!FComment.empty() && line.compare(0, FComment.size(), FComment) == 0)) continue;
        if (line[0] == '[') {
            const AnsiString inner =
                line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : line.substr(1);
            const AnsiString path = FDelimiter + inner;
            MakeRootCurrent();
            skipping = !(UpperCase(path) == UpperCase(FCurrentPath) || OpenKey(path, true));
            if (FLoadSave.Exceeded) throw ELoadTooLarge(NotRead(i));
            section = skipping ? nullptr : FCurrentEntry;
            afterDamaged = false;
            MakeRootCurrent();
            continue;
        }
        if (skipping) {
            ++FDropped;
            if (afterDamaged) ++skippedAfterDamaged;
            continue;
        }
        AnsiString name, value;
        int32_t index = -1;
        const TLineKind kind = ReadValueLine(line, name, index, value);
        if (kind == lkNameless) continue;
        if (kind == lkBare && std::any_of(line.begin(), line.end(), IsControlByte)) {
            // Binary data where the store writes no line (it writes such text escaped): it may have taken
            // a section header, as a NUL may.
            repeated.push_back({i, dmBinary, HoldsHeader(line)});
            ++FDropped;
            skipAfterDamage();
            continue;
        }
        if (kind == lkBare) name = "#" + IntToStr(i + 1);
        TClIniEntry* entry = section->GetValue(name);
        // A name the section holds a value of already (a key made by a header holds none), which the
        // store never writes, is damage that costs that line alone: the first value stays, and the
        // lines after it are read as ever. A list's lines may stand apart, but each index once.
        const bool listLine = index != -1 || kind == lkEmptyList;
        if (entry != nullptr && entry->GetValueType() != evtUnknown &&
            !(index != -1 && entry->GetValueType() == evtMultiString && listIndexes[entry].Take(index))) {
            repeated.push_back({i, dmRepeat, false});
            ++FDropped;
            continue;
        }
        const bool made = entry == nullptr;
        if (made) {
            if (name.empty()) continue;
            entry = section->AddChild(name, false);
        }
        // The value as the entry had it, for a line a save could not write.
        const bool wasUnknown = entry->GetValueType() == evtUnknown;
        int64_t saved = 0;
        int64_t memory = made ? EntryMemory(entry->GetName()) : 0;
        if (!listLine) {
            SetFromText(*entry, value);
            saved = TextLineBytes(ValueLine(*entry));
            memory += TextMemory(entry->GetStringValue().size());
        } else {
            if (wasUnknown) memory += int64_t(sizeof(TStringList)) + EntryOverhead;
            // The index only marks the line as part of a list; the lines keep the file's order.
            if (wasUnknown) {
                entry->SetValueType(evtMultiString);
                listIndexes[entry] = {};
                if (kind != lkEmptyList) listIndexes[entry].Take(index);
            }
            TStringList& listLines = *entry->GetMultiString();
            if (kind == lkEmptyList) {
                saved = TextLineBytes(ListLine(entry->GetName(), EmptyList, AnsiString()));
            } else {
                listLines.Add(LineValue(value));
                const int32_t last = listLines.GetCount() - 1;
                saved = TextLineBytes(ListLine(entry->GetName(), last, listLines.Get(last)));
                memory += ListLineOverhead + TextMemory(listLines.Get(last).size());
            }
        }
        if (!LoadMayKeep(saved, memory)) {
            if (made)
                section->DeleteChild(entry);
            else if (wasUnknown)
                entry->Invalidate();
            else
                entry->GetMultiString()->Delete(entry->GetMultiString()->GetCount() - 1);
            throw ELoadTooLarge(NotRead(i));
        }
    }
    // Lines that could not be read: what is lost, for the report. (A section the store refuses, a key
    // path it cannot open, drops its lines without a report; the file is kept aside all the same.)
    if (damaged.empty() && repeated.empty()) return AnsiString();
    const auto middle = damaged.insert(damaged.end(), repeated.begin(), repeated.end());
    std::inplace_merge(damaged.begin(), middle, damaged.end(),
                       [](const TDamagedLine& A, const TDamagedLine& B) { return A.Index < B.Index; });
    return DamageReport(damaged, skippedAfterDamaged);
}

void TClIniFile::ReadBinaryData(const AnsiString& Data) {
    TByteReader reader(Data.data(), Data.size());
    TClIniEntry* section = FRoot.get();
    bool skipping = false;
    while (!reader.AtEnd()) {
        const size_t at = reader.Position();
        auto notRead = [at] { return "from the record at byte " + IntToStr(int64_t(at)) + " on"; };
        const uint8_t tag = reader.ReadU8();
        const AnsiString name = ReadStreamString(reader);
        if (tag == 1) {
            const AnsiString path = !name.empty() && name[0] != FDelimiter ? FDelimiter + name : name;
            MakeRootCurrent();
            skipping = !OpenKey(path, true);
            if (FLoadSave.Exceeded) throw ELoadTooLarge(notRead());
            section = skipping ? nullptr : FCurrentEntry;
            MakeRootCurrent();
            continue;
        }
        if (tag != 0) throw EReadError(SDamagedRecord);
        const auto type = static_cast<TClValueType>(reader.ReadU8());
        const int32_t length = reader.ReadI32LE();
        if (length < 0) throw EReadError(SDamagedRecord);
        // The record's data, checked against what remains; a type this store does not know is
        // passed over by its length.
        TByteReader record = reader.Sub(static_cast<uint64_t>(length));
        if (skipping || type == evtUnknown || type > evtDouble || Clini::CannotBeInLine(name)) {
            ++FDropped;
            continue;
        }
        TClIniEntry* entry = section->GetValue(name);
        const bool made = entry == nullptr;
        if (made) {
            entry = section->AddChild(name, false);
        } else if (entry->GetValueType() != evtUnknown) {
            // The store writes a name once in a key: a record naming a value the key holds already is
            // damage, and the first value stays.
            ++FDropped;
            continue;
        }
        ReadValueData(record, type, *entry);
        // The data's bytes as the entry holds them, and a list's lines as a list holds them.
        int64_t memory =
            (made ? EntryMemory(entry->GetName()) : 0) +
            (type == evtBinary ? DataLength(*entry) + 32 : TextMemory(size_t(DataLength(*entry))));
        if (type == evtMultiString)
            memory += int64_t(sizeof(TStringList)) + EntryOverhead +
                      ListLineOverhead * int64_t(entry->GetMultiString()->GetCount());
        if (!LoadMayKeep(1 + 4 + int64_t(entry->GetName().size()) + 1 + 4 + DataLength(*entry), memory)) {
            if (made)
                section->DeleteChild(entry);
            else
                entry->Invalidate();
            throw ELoadTooLarge(notRead());
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Saving

bool TClIniFile::Save() {
    TriggerBeforeSaveEvent();
    TScopeFinally after([this] { TriggerAfterSaveEvent(); });
    if (FUseRegistry || FPath.empty()) return false;
    TMemoryStream data;
    WriteTo(&data);
    CheckStoreSize(data.GetSize());
    Safefile::RemoveStaleTemporaries(FPath);
    KeepPartlyLoadedFile();
    ReplaceFileWith(FPath, data);
    FModified = false;
    return true;
}

void TClIniFile::SaveToStream(TStream* Stream) {
    if (FUseRegistry) return;
    TriggerBeforeSaveEvent();
    TScopeFinally after([this] { TriggerAfterSaveEvent(); });
    // Written whole first, so that nothing reaches the stream that could not be loaded again.
    TMemoryStream data;
    WriteTo(&data);
    CheckStoreSize(data.GetSize());
    try {
        if (data.GetSize() > 0) Stream->WriteBuffer(data.GetMemory(), data.GetSize());
    } catch (const EStreamError& e) {
        throw EWriteError("Cannot write the settings to the stream. " + e.Message());
    }
}

void TClIniFile::CheckStoreSize(int64_t Size) const {
    if (Size <= MaxStoreBytes) return;
    const AnsiString what =
        FPath.empty() || FUseRegistry ? AnsiString("the settings") : "file \"" + FPath + "\"";
    throw EWriteError("Cannot write " + what + ". The settings take " + IntToStr(Size) +
                      " bytes, more than the 256 MiB a settings file may hold");
}

void TClIniFile::KeepPartlyLoadedFile() {
    if (FPartlyLoaded.empty() || FPartlyLoaded != FPath) return;
    // The original goes beside the file under ".corrupt" (replacing an older copy) before a save
    // writes over what this store could not read.
    TMemoryStream original;
    try {
        original.LoadFromFile(FPath);
    } catch (const EFOpenError&) {
        FPartlyLoaded.clear(); // gone meanwhile: nothing left to keep
        return;
    }
    ReplaceFileWith(FPath + ".corrupt", original);
    FPartlyLoaded.clear();
}

void TClIniFile::WriteTo(TStream* Stream) {
    if (FBinaryMode) {
        WriteBinaryKey(Stream, *FRoot, AnsiString());
        return;
    }
    if (!FWarningMessage.empty()) WriteTextToStream(Stream, FComment + FWarningMessage);
    WriteTextKey(Stream, *FRoot, AnsiString());
}

void TClIniFile::WriteTextKey(TStream* Stream, const TClIniEntry& Key, const AnsiString& KeyPath) {
    if (&Key != FRoot.get()) {
        WriteTextToStream(Stream, AnsiString());
        WriteTextToStream(Stream, "[" + KeyPath + "]");
    }
    for (int32_t i = 0; i < Key.GetSubCount(); ++i) {
        const TClIniEntry& value = *Key.GetSub(i);
        if (value.GetValueType() == evtMultiString) {
            const TStringList* lines = value.GetMultiString();
            for (int j = 0; j < lines->GetCount(); ++j)
                WriteTextToStream(Stream, ListLine(value.GetName(), j, lines->Get(j)));
            if (lines->GetCount() == 0)
                WriteTextToStream(Stream, ListLine(value.GetName(), EmptyList, AnsiString()));
        } else if (value.GetValueType() != evtUnknown) {
            WriteTextToStream(Stream, ValueLine(value));
        }
    }
    for (int32_t i = 0; i < Key.GetSubCount(); ++i) {
        const TClIniEntry& sub = *Key.GetSub(i);
        if (sub.GetIsKey())
            WriteTextKey(Stream, sub, KeyPath.empty() ? sub.GetName() : KeyPath + FDelimiter + sub.GetName());
    }
}

AnsiString TClIniFile::ValueLine(const TClIniEntry& Value) {
    const AnsiString& name = Value.GetName();
    const AnsiString text = Clini::ValueText(Value, FSimple);
    if (name.empty() || name[0] == '#') return Value.GetValueType() == evtString ? BareText(text) : text;
    const AnsiString start = LineStart(name, -1);
    return start + (Value.GetValueType() == evtString ? LineText(start, text) : text);
}

AnsiString TClIniFile::ListLine(const AnsiString& Name, int32_t Index, const AnsiString& Text) {
    const AnsiString start = LineStart(Name, Index);
    return Index == EmptyList ? start : start + LineText(start, Text);
}

AnsiString TClIniFile::LineStart(const AnsiString& Name, int32_t Index) {
    const AnsiString suffix = Index == -1          ? AnsiString()
                              : Index == EmptyList ? "[]"
                                                   : "[" + IntToStr(Index) + "]";
    if (Index != EmptyList && !Name.empty()) {
        // A name without brackets, quotes, the divider or the comment mark stands as it is in this
        // class's lines (a descendant may parse them otherwise): most names, at no parse each.
        if (typeid(*this) == typeid(TClIniFile) && Name.find_first_of("[]\"") == AnsiString::npos &&
            Name.find(FDivChar) == AnsiString::npos &&
            (FComment.empty() || Name.find(FComment) == AnsiString::npos))
            return Name + suffix + FDivChar;
        // Else the name stands as it is when the loader reads it back from the line: a line that begins
        // with it and the index is no header and no comment, its first divider is the one after them,
        // and the list index read from it is Index.
        const AnsiString lineName = Name + suffix;
        AnsiString name, value;
        bool hasDivider = false;
        if (lineName[0] != '[' && (FComment.empty() || lineName.compare(0, FComment.size(), FComment) != 0)) {
            ParseLine(lineName + FDivChar, name, value, hasDivider);
            if (hasDivider && value.empty() && name == lineName && SplitListIndex(name) == Index &&
                name == Name)
                return lineName + FDivChar;
        }
    }
    return FDivChar + QuotedName(Name) + suffix + FDivChar;
}

AnsiString TClIniFile::LineText(const AnsiString& Start, const AnsiString& Text) {
    AnsiString unescaped;
    bool escape = Clini::CannotBeInLine(Text) || UnescapeText(Text, unescaped);
    if (!escape) {
        // What the loader makes of the line must be the text again.
        AnsiString name, value;
        int32_t index = -1;
        escape = ReadValueLine(Start + Text, name, index, value) != lkNamed || value != Text;
    }
    return escape ? EscapeText(Text) : Text;
}

AnsiString TClIniFile::BareText(const AnsiString& Text) {
    AnsiString unescaped;
    bool escape = Text.empty() || Text[0] == '[' || Clini::CannotBeInLine(Text) ||
                  std::any_of(Text.begin(), Text.end(), IsControlByte) || UnescapeText(Text, unescaped) ||
                  (!FComment.empty() && Text.compare(0, FComment.size(), FComment) == 0);
    if (!escape) {
        // What the loader's parser makes of the line must be the text again.
        AnsiString name, value;
        bool hasDivider = false;
        ParseLine(Text, name, value, hasDivider);
        escape = hasDivider || name != Text;
    }
    return escape ? EscapeText(Text) : Text;
}

void TClIniFile::WriteBinaryKey(TStream* Stream, const TClIniEntry& Key, const AnsiString& KeyPath) {
    WriteU8(Stream, 1);
    WriteStreamString(Stream, KeyPath);
    for (int32_t i = 0; i < Key.GetSubCount(); ++i)
        if (Key.GetSub(i)->GetValueType() != evtUnknown) WriteValueRecord(Stream, *Key.GetSub(i));
    for (int32_t i = 0; i < Key.GetSubCount(); ++i) {
        const TClIniEntry& sub = *Key.GetSub(i);
        if (sub.GetIsKey())
            WriteBinaryKey(Stream, sub,
                           KeyPath.empty() ? sub.GetName() : KeyPath + FDelimiter + sub.GetName());
    }
}

// ---------------------------------------------------------------------------------------------------
// The flat variant

void TClIniFile::SetSimple(bool Value) {
    if (Value == FSimple || FUseRegistry) return;
    // The tree goes out through a temporary file in the old variant and comes back in the new one.
    const bool wasModified = FModified;
    const AnsiString temp = GetTempFile(AnsiString());
    const AnsiString path = FPath;
    TScopeExit restore([this, &path, &temp] {
        FPath = path;
        ::unlink(Sysutils::NativePath(temp).c_str());
    });
    FPath = temp;
    Save();
    FSimple = Value;
    if (Value) {
        // Without a delimiter every header, however deep, names one top-level key.
        {
            TValueScope<char> flat(FDelimiter, '\0');
            Load();
        }
        MakeRootCurrent();
    } else {
        Load();
    }
    // What a save writes has changed, unless there is nothing to write.
    FModified = wasModified || FRoot->GetSubCount() > 0;
}
