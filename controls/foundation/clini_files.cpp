// The settings store's files and streams: the text format (one name=value line per value, keys as
// "[path]" headers), the binary format (key and value records), loading, saving, the line parser and
// the switch between the nested and the flat text variant.
//
// Saving writes the whole file through TSafeFileWriter (a temporary name in the same folder, flushed
// and renamed over the old file), so a failed save never leaves half a file, and refuses a store that
// the loader would refuse to read back. Every line a save writes is one the loader reads back as what it
// was written for under the divider and the comment mark set (a plain line where it does, else an
// escaped one); where a value or a header has no such line, the save refuses the settings before it
// writes anything, and a warning line that would not read back as a comment is left out. A line without a
// name loads as a value named after its line
// ("#12") and a save writes that value as such a line again, so that a file's lines keep their place and
// a file a store wrote saves byte for byte; a value a program names "#..." is written with its name.
// Loading reads untrusted bytes: the binary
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
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// What the settings take in memory, as Clini::SettingsMemory counts it: each entry of the tree (its
// allocation; its place among its key's children and in their index, each with the room their growth
// takes), what a key holds for its children, a list (its string list, and the index record a load keeps
// for it), a line of a list (its slot, grown, and its string; an index a load meets out of order), a
// binary block (its vector), and a text of Size bytes (a short one lives inside its string).
constexpr int64_t SlotBytes = 3 * int64_t(sizeof(void*));
constexpr int64_t EntryBytes =
    int64_t(sizeof(TClIniEntry)) + SlotBytes + 3 * int64_t(sizeof(void*)) + SlotBytes;
constexpr int64_t KeyBytes = 64;
constexpr int64_t ListBytes = int64_t(sizeof(TStringList)) + 64;
constexpr int64_t ListLineBytes = 2 * 16 + int64_t(sizeof(AnsiString)) + 32;
constexpr int64_t BlockBytes = 32;
int64_t TextMemory(size_t Size) {
    return Size < 16 ? 0 : int64_t(Size) + 17;
}
int64_t ListLineMemory(const AnsiString& Line) {
    return ListLineBytes + TextMemory(Line.size());
}
int64_t EntryMemoryOf(const AnsiString& Name, bool Key) {
    return EntryBytes + TextMemory(Name.size()) + (Key ? KeyBytes : 0);
}

// The bytes Data2Str gives for a block of Size bytes: "454C", a blank, the size in hexadecimal, a
// blank, and three characters a byte.
int64_t BlockTextSize(size_t Size) {
    int64_t digits = 1;
    for (size_t n = Size; n >= 16; n /= 16)
        ++digits;
    return 5 + digits + 1 + 3 * int64_t(Size);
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

// Reads the data of one value record into Entry; Data holds exactly the record's bytes. False, and
// Entry left without a value, when a list's lines would take more than Room bytes of memory (a record
// of empty lines makes far more of memory than of its bytes).
bool ReadValueData(TByteReader& Data, TClValueType Type, TClIniEntry& Entry, int64_t Room) {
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
        Entry.SetValueType(evtMultiString);
        TStringList& lines = *Entry.GetMultiString();
        int64_t memory = ListBytes;
        while (!Data.AtEnd()) {
            const AnsiString line = ReadStreamString(Data);
            memory += ListLineMemory(line);
            if (memory > Room) {
                Entry.Invalidate();
                return false;
            }
            lines.Add(line);
        }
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
    return true;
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

// What the writer's TextLine and ListLine take for the index of a list of no lines.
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

// The name a line without a name loads under: its line's number (from 1) after "#".
AnsiString NameOfLine(int64_t Line) {
    return "#" + IntToStr(Line);
}

// A divider or comment mark as a message shows it: in quotes, a byte that is no printable character as
// "\x" and two hexadecimal digits.
AnsiString ShownMark(const AnsiString& Mark) {
    AnsiString shown = "\"";
    for (char c : Mark) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += "0123456789ABCDEF"[b >> 4];
            shown += "0123456789ABCDEF"[b & 15];
        }
    }
    return shown + "\"";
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
    if (Text.size() == 4 || Text.size() == 5) {
        const AnsiString upper = UpperCase(Text);
        if (upper == "TRUE" || upper == "FALSE") {
            Entry.SetBool(upper == "TRUE");
            Entry.KeepText(Text);
            return;
        }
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
    // Every character goes to the name until the first divider outside quotes (which is dropped), the
    // rest to the value, quotes included, up to a comment outside quotes; taken a run at a time.
    bool quoted = false;
    size_t run = 0;
    const auto flush = [&](size_t End) { (HasDivider ? Value : Name).append(Line, run, End - run); };
    for (size_t i = 0; i < Line.size(); ++i) {
        const char c = Line[i];
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (!FComment.empty() && c == FComment[0] && Line.compare(i, FComment.size(), FComment) == 0) {
            flush(i);
            return;
        } else if (c == FDivChar && !HasDivider) {
            flush(i);
            HasDivider = true;
            run = i + 1;
        }
    }
    flush(Line.size());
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

void TClIniFile::LoadWith(TStream* Stream, bool OwnSave) {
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
    // So is the memory the settings take, as a save counts it, so that a load stops where a save
    // would refuse them: whatever a save wrote loads whole.
    const int64_t size = static_cast<int64_t>(data.size());
    FLoadSave = {};
    FLoadSave.Bytes = FBinaryMode       ? KeyRecordBytes(0)
                      : WritesWarning() ? TextLineBytes(FComment + FWarningMessage)
                                        : 0;
    FLoadSave.Limit =
        OwnSave ? MaxStoreBytes : std::min(MaxStoreBytes, SaveToLoadRatio * size + LoadSlackBytes);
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
        const AnsiString why =
            e.Message() + ": the settings would take more than " +
            (FLoadSave.ByMemory ? AnsiString("the 256 MiB of memory a settings store may take")
             : FLoadSave.Limit == MaxStoreBytes
                 ? AnsiString("the 256 MiB a settings file may hold")
                 : IntToStr(FLoadSave.Limit) + " bytes to save, " + IntToStr(SaveToLoadRatio) +
                       " times the " + IntToStr(size) + " bytes read and " + IntToStr(LoadSlackBytes >> 20) +
                       " MiB");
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
    FLoadSave.ByMemory = FLoadSave.Memory + MemoryBytes > Clini::MaxSettingsMemory;
    if (FLoadSave.ByMemory || FLoadSave.Bytes + SaveBytes > FLoadSave.Limit) {
        FLoadSave.Exceeded = true;
        return false;
    }
    FLoadSave.Bytes += SaveBytes;
    FLoadSave.Memory += MemoryBytes;
    return true;
}

int64_t TClIniFile::EntryMemory(const AnsiString& Name, bool Key) {
    return EntryMemoryOf(Name, Key);
}

int64_t TClIniFile::KeyMemory() {
    return KeyBytes;
}

int64_t Clini::ValueMemory(const TClIniEntry& Entry, bool Binary) {
    switch (Entry.GetValueType()) {
    case evtUnknown:
        return 0;
    case evtMultiString: {
        const TStringList* lines = Entry.GetMultiString();
        int64_t memory = ListBytes;
        for (int32_t i = 0; i < lines->GetCount(); ++i)
            memory += ListLineMemory(lines->Get(i));
        return memory;
    }
    case evtString: {
        // In the text format a string that begins like a binary block loads as one where it is one,
        // its text kept beside a block of at most a byte for every two characters.
        const AnsiString& text = Entry.GetStringValue();
        const bool block = !Binary && text.compare(0, 4, "454C") == 0;
        return TextMemory(text.size()) + (block ? int64_t(text.size()) / 2 + BlockBytes : 0);
    }
    case evtBinary: {
        const int64_t block = int64_t(Entry.GetBinary().size()) + BlockBytes;
        if (Binary) return block;
        return block + TextMemory(Entry.GetKeepsText() ? Entry.GetStringValue().size()
                                                       : size_t(BlockTextSize(Entry.GetBinary().size())));
    }
    default:
        // Booleans, integers and doubles hold no memory of their own; in the text format they keep the
        // text they are read from (a double's may be long).
        if (Binary) return 0;
        if (Entry.GetKeepsText()) return TextMemory(Entry.GetStringValue().size());
        return Entry.GetValueType() == evtDouble ? TextMemory(StrFloat(Entry.GetDoubleValue()).size()) : 0;
    }
}

int64_t Clini::SettingsMemory(const TClIniEntry& Root, bool Binary) {
    int64_t memory = 0;
    for (int32_t i = 0; i < Root.GetSubCount(); ++i) {
        const TClIniEntry& entry = *Root.GetSub(i);
        // What a save does not write (an entry that is neither a key nor a value) a load does not make.
        if (!entry.GetIsKey() && entry.GetValueType() == evtUnknown) continue;
        memory += EntryMemoryOf(entry.GetName(), entry.GetIsKey()) + ValueMemory(entry, Binary);
        if (entry.GetIsKey()) memory += SettingsMemory(entry, Binary);
    }
    return memory;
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
// many lines after them were skipped. Kept as counts, as a hostile file may damage every line.
struct TDamageReport {
    int32_t Count = 0;
    int32_t First = 0;
    TDamage FirstDamage = dmNul;
    bool Alike = true;
    bool Header = false;
    int32_t Skipped = 0;

    void Add(int32_t Index, TDamage Damage, bool HoldsHeader) {
        if (Count++ == 0) {
            First = Index;
            FirstDamage = Damage;
        }
        Alike = Alike && Damage == FirstDamage;
        Header = Header || HoldsHeader;
    }

    AnsiString Text() const {
        if (Count == 0) return AnsiString();
        static const char* const what[] = {" holds a NUL byte", " holds binary data",
                                           " repeats a name of its section"};
        AnsiString lost = "line " + IntToStr(First + 1) + what[FirstDamage];
        if (Count > 1)
            lost += " (" + IntToStr(Count) +
                    (!Alike                    ? " damaged lines)"
                     : FirstDamage == dmRepeat ? " lines repeat a name)"
                                               : " lines do)");
        if (Header)
            lost += "; " + Lines(Skipped) + " under a damaged section header";
        else if (Skipped > 0)
            lost += "; " + Lines(Skipped) + " after a line that cannot be read";
        if (Header || Skipped > 0) lost += Skipped == 1 ? " was skipped" : " were skipped";
        return lost;
    }
};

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

TClIniFile::TTextLine TClIniFile::ReadLine(const AnsiString& Line) {
    TTextLine line;
    if (Line.find('\0') != AnsiString::npos) {
        line.Kind = lkNul;
        line.Header = HoldsHeader(Line);
        return line;
    }
    if (Line.empty() || (!FComment.empty() && Line.compare(0, FComment.size(), FComment) == 0)) return line;
    if (Line[0] == '[') {
        line.Kind = lkHeader;
        const size_t inner = Line.size() >= 2 && Line.back() == ']' ? Line.size() - 2 : Line.size() - 1;
        line.Name = FDelimiter + Line.substr(1, inner);
        return line;
    }
    bool hasDivider = false;
    ParseLine(Line, line.Name, line.Value, hasDivider);
    if (!hasDivider) {
        // The whole text is the value of a line without a name; binary data where the store writes no
        // such line (it writes such text escaped) may have taken a section header, as a NUL may.
        line.Value = std::move(line.Name);
        line.Name.clear();
        line.Kind = std::any_of(Line.begin(), Line.end(), IsControlByte) ? lkBinary : lkBare;
        if (line.Kind == lkBinary) line.Header = HoldsHeader(Line);
        return line;
    }
    if (!line.Name.empty()) {
        line.Index = SplitListIndex(line.Name);
        line.Kind = lkNamed;
        return line;
    }
    const AnsiString rest = std::move(line.Value);
    bool empty = false;
    if (!ReadEscapedName(rest, FDivChar, line.Name, line.Index, empty, line.Value))
        line.Kind = lkNameless;
    else
        line.Kind = empty ? lkEmptyList : lkNamed;
    return line;
}

// The running text load: the section the value lines go to (null while they are skipped: under a
// section the store refuses, or after a damaged line up to the next header), the indexes each list's
// lines have given so far, and what could not be read.
struct TClIniFile::TTextLoad {
    TClIniEntry* Section = nullptr;
    bool AfterDamage = false;
    std::unordered_map<const TClIniEntry*, TListIndexes> ListIndexes;
    TDamageReport Damage;
};

AnsiString TClIniFile::ReadTextData(const AnsiString& Text) {
    TTextLoad load;
    load.Section = FRoot.get();
    // The lines are taken where they stand in the text (a line ends at CR, LF or CR LF), one at a time.
    AnsiString text;
    size_t next = 0;
    for (int32_t i = 0; next < Text.size(); ++i) {
        const size_t start = next;
        size_t end = Text.find_first_of("\r\n", start);
        if (end == AnsiString::npos) end = Text.size();
        next = end;
        if (next < Text.size()) next += Text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        text.assign(Text, start, end - start);
        const TTextLine line = ReadLine(text);
        if (line.Kind == lkBlank) continue;
        if (line.Kind == lkHeader) {
            OpenSection(load, line, i);
            continue;
        }
        if (line.Kind == lkNul || (line.Kind == lkBinary && load.Section != nullptr)) {
            // The damage may have taken (or held) a section header, so the lines after it up to the
            // next header belong to no section that is known: filing them under the section before
            // would give that one values it never had (over its own ones).
            load.Damage.Add(i, line.Kind == lkNul ? dmNul : dmBinary, line.Header);
            ++FDropped;
            load.Section = nullptr;
            load.AfterDamage = true;
        } else if (load.Section == nullptr) {
            ++FDropped;
            if (load.AfterDamage) ++load.Damage.Skipped;
        } else if (line.Kind != lkNameless) {
            TakeValueLine(load, text, line, i);
        }
    }
    // Lines that could not be read: what is lost, for the report. (A section the store refuses, a key
    // path it cannot open, drops its lines without a report; the file is kept aside all the same.)
    return load.Damage.Text();
}

void TClIniFile::OpenSection(TTextLoad& Load, const TTextLine& Line, int32_t LineIndex) {
    MakeRootCurrent();
    const bool open = UpperCase(Line.Name) == UpperCase(FCurrentPath) || OpenKey(Line.Name, true);
    if (FLoadSave.Exceeded) throw ELoadTooLarge(NotRead(LineIndex));
    Load.Section = open ? FCurrentEntry : nullptr;
    Load.AfterDamage = false;
    MakeRootCurrent();
}

void TClIniFile::TakeValueLine(TTextLoad& Load, const AnsiString& Text, const TTextLine& Line,
                               int32_t LineIndex) {
    TClIniEntry& section = *Load.Section;
    // A line without a name is named after its line; another line's name is taken as it stands.
    const AnsiString bareName = Line.Kind == lkBare ? NameOfLine(LineIndex + 1) : AnsiString();
    const AnsiString& name = Line.Kind == lkBare ? bareName : Line.Name;
    TClIniEntry* entry = section.GetValue(name);
    // A name the section holds a value of already (a key made by a header holds none), which the store
    // never writes, is damage that costs that line alone: the first value stays, and the lines after it
    // are read as ever. A list's lines may stand apart, but each index once.
    const bool listLine = Line.Index != -1 || Line.Kind == lkEmptyList;
    if (entry != nullptr && entry->GetValueType() != evtUnknown &&
        !(Line.Index != -1 && entry->GetValueType() == evtMultiString &&
          Load.ListIndexes[entry].Take(Line.Index))) {
        Load.Damage.Add(LineIndex, dmRepeat, false);
        ++FDropped;
        return;
    }
    const bool made = entry == nullptr;
    if (made) {
        if (name.empty()) return;
        entry = section.AddChild(name, false);
    }
    // What a save writes for the line, and the memory the load takes for it.
    const bool wasUnknown = entry->GetValueType() == evtUnknown;
    int64_t saved = 0;
    int64_t memory = made ? EntryMemory(entry->GetName(), false) : 0;
    // The line a save writes, or where none reads back (a save would refuse it) the line as read.
    AnsiString written;
    if (!listLine) {
        SetFromText(*entry, Line.Value);
        // A line without a name gives a value that a save writes as such a line again, where it can.
        entry->SetLineWithoutName(Line.Kind == lkBare);
        // A line of an ordinary name that holds the value's text as it stands, and nothing else (no
        // comment after it), is the line a save writes for it (most lines of a file a store wrote).
        const bool asWritten = Line.Kind == lkNamed && OrdinaryName(Line.Name) &&
                               entry->GetName() == Line.Name &&
                               Text.size() == Line.Name.size() + 1 + Line.Value.size() &&
                               (entry->GetValueType() != evtString || entry->GetStringValue() == Line.Value);
        saved = TextLineBytes(asWritten || !ValueLine(*entry, Line.Kind == lkBare, written) ? Text : written);
        memory += Clini::ValueMemory(*entry, false);
    } else {
        // The index only marks the line as part of a list; the lines keep the file's order.
        if (wasUnknown) {
            entry->SetValueType(evtMultiString);
            TListIndexes& indexes = Load.ListIndexes[entry];
            indexes = {};
            if (Line.Kind != lkEmptyList) indexes.Take(Line.Index);
            memory += ListBytes;
        }
        TStringList& listLines = *entry->GetMultiString();
        if (Line.Kind == lkEmptyList) {
            saved =
                TextLineBytes(ListLine(entry->GetName(), EmptyList, AnsiString(), written) ? written : Text);
        } else {
            listLines.Add(LineValue(Line.Value));
            const int32_t last = listLines.GetCount() - 1;
            saved = TextLineBytes(ListLine(entry->GetName(), last, listLines.Get(last), written) ? written
                                                                                                 : Text);
            memory += ListLineMemory(listLines.Get(last));
        }
    }
    if (!LoadMayKeep(saved, memory)) {
        if (made) {
            section.DeleteChild(entry);
        } else if (wasUnknown) {
            entry->Invalidate();
            entry->SetLineWithoutName(false);
        } else {
            entry->GetMultiString()->Delete(entry->GetMultiString()->GetCount() - 1);
        }
        throw ELoadTooLarge(NotRead(LineIndex));
    }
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
        const int64_t entryMemory = made ? EntryMemory(entry->GetName(), false) : 0;
        const bool read =
            ReadValueData(record, type, *entry, Clini::MaxSettingsMemory - FLoadSave.Memory - entryMemory);
        const int64_t memory = entryMemory + Clini::ValueMemory(*entry, true);
        if (!read ||
            !LoadMayKeep(1 + 4 + int64_t(entry->GetName().size()) + 1 + 4 + DataLength(*entry), memory)) {
            if (!read) FLoadSave.ByMemory = FLoadSave.Exceeded = true;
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
    WriteLoadable(data);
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
    WriteLoadable(data);
    try {
        if (data.GetSize() > 0) Stream->WriteBuffer(data.GetMemory(), data.GetSize());
    } catch (const EStreamError& e) {
        throw EWriteError("Cannot write the settings to the stream. " + e.Message());
    }
}

void TClIniFile::WriteLoadable(TMemoryStream& Data) {
    CheckStoreMemory();
    WriteTo(&Data);
    CheckStoreSize(Data.GetSize());
}

AnsiString TClIniFile::WhatIsWritten() const {
    return FPath.empty() || FUseRegistry ? AnsiString("the settings") : "file \"" + FPath + "\"";
}

void TClIniFile::CheckStoreSize(int64_t Size) const {
    if (Size <= MaxStoreBytes) return;
    throw EWriteError("Cannot write " + WhatIsWritten() + ". The settings take " + IntToStr(Size) +
                      " bytes, more than the 256 MiB a settings file may hold");
}

void TClIniFile::CheckStoreMemory() const {
    // Counted before anything is written, so that a store too large to load again costs no file.
    const int64_t memory = Clini::SettingsMemory(*FRoot, FBinaryMode);
    if (memory <= Clini::MaxSettingsMemory) return;
    throw EWriteError("Cannot write " + WhatIsWritten() + ". The settings would take " + IntToStr(memory) +
                      " bytes of memory when loaded, more than the 256 MiB of memory a settings store may "
                      "take");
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
    int64_t line = 0;
    if (WritesWarning()) {
        WriteTextToStream(Stream, FComment + FWarningMessage);
        line = 1;
    }
    WriteTextKey(Stream, *FRoot, AnsiString(), line);
}

bool TClIniFile::WritesWarning() {
    // The warning is a comment, which the loader passes over. Under a comment mark that does not make it
    // one (none at all) it would load as a value, one more at every load and save: it is left out then,
    // as it holds none of the settings.
    if (FWarningMessage.empty()) return false;
    const AnsiString warning = FComment + FWarningMessage;
    return !Clini::CannotBeInLine(warning) && ReadLine(warning).Kind == lkBlank;
}

void TClIniFile::WriteTextKey(TStream* Stream, const TClIniEntry& Key, const AnsiString& KeyPath,
                              int64_t& Line) {
    // The key as messages name it.
    auto keyName = [this, &KeyPath] { return "the key \"" + AnsiString(1, FDelimiter) + KeyPath + "\""; };
    if (&Key != FRoot.get()) {
        const AnsiString header = "[" + KeyPath + "]";
        const TTextLine read = ReadLine(header);
        if (read.Kind != lkHeader || read.Name != FDelimiter + KeyPath)
            RefuseLine("The header of " + keyName());
        WriteTextToStream(Stream, AnsiString());
        WriteTextToStream(Stream, header);
        Line += 2;
    }
    const std::vector<bool> bare = LinesWithoutName(Key, Line + 1);
    AnsiString text;
    for (int32_t i = 0; i < Key.GetSubCount(); ++i) {
        const TClIniEntry& value = *Key.GetSub(i);
        auto refuse = [&](const AnsiString& What) {
            RefuseLine(What + "\"" + value.GetName() + "\" of " + keyName());
        };
        if (value.GetValueType() == evtMultiString) {
            const TStringList* lines = value.GetMultiString();
            for (int j = 0; j < lines->GetCount(); ++j) {
                if (!ListLine(value.GetName(), j, lines->Get(j), text))
                    refuse("Line " + IntToStr(j) + " of the list ");
                WriteTextToStream(Stream, text);
            }
            if (lines->GetCount() == 0) {
                if (!ListLine(value.GetName(), EmptyList, AnsiString(), text)) refuse("The empty list ");
                WriteTextToStream(Stream, text);
            }
            Line += std::max(lines->GetCount(), 1);
        } else if (value.GetValueType() != evtUnknown) {
            if (!ValueLine(value, !bare.empty() && bare[size_t(i)], text)) refuse("The value ");
            WriteTextToStream(Stream, text);
            ++Line;
        }
    }
    for (int32_t i = 0; i < Key.GetSubCount(); ++i) {
        const TClIniEntry& sub = *Key.GetSub(i);
        if (sub.GetIsKey())
            WriteTextKey(Stream, sub, KeyPath.empty() ? sub.GetName() : KeyPath + FDelimiter + sub.GetName(),
                         Line);
    }
}

std::vector<bool> TClIniFile::LinesWithoutName(const TClIniEntry& Key, int64_t First) {
    // Values that a load made of lines without a name (and, from a binary file, values named "") are
    // written as such lines; most keys hold none, and cost a look at each value.
    auto withoutName = [](const TClIniEntry& Value) {
        return Value.GetValueType() != evtUnknown && Value.GetValueType() != evtMultiString &&
               (Value.GetLineWithoutName() || Value.GetName().empty());
    };
    const int32_t count = Key.GetSubCount();
    int32_t first = 0;
    while (first < count && !withoutName(*Key.GetSub(first)))
        ++first;
    if (first == count) return {};
    // Such a line loads named after its line ("#12"). A key's own value stands there only where that is
    // the key's name, as else the value and the key (its header names it) would load as two entries.
    std::vector<bool> bare(size_t(count), false);
    std::vector<int64_t> lineOf(size_t(count), 0);
    std::unordered_map<const TClIniEntry*, int32_t> indexOf;
    std::unordered_map<AnsiString, int32_t> named; // the name each line without a name loads under
    std::vector<int32_t> work;
    int64_t line = First;
    AnsiString text;
    for (int32_t i = 0; i < count; ++i) {
        const TClIniEntry& value = *Key.GetSub(i);
        lineOf[size_t(i)] = line;
        if (value.GetValueType() == evtMultiString)
            line += std::max(value.GetMultiString()->GetCount(), 1);
        else if (value.GetValueType() != evtUnknown)
            ++line;
        if (i >= first && withoutName(value) && BareLine(value, text) &&
            (!value.GetIsKey() || value.GetName() == NameOfLine(lineOf[size_t(i)]))) {
            bare[size_t(i)] = true;
            indexOf.emplace(&value, i);
            named.emplace(NameOfLine(lineOf[size_t(i)]), i);
            work.push_back(i);
        }
    }
    // Where a value of Key written with its name has the name such a line takes, the load would meet
    // one name twice and keep one value: the line's value is written with its own name instead, which
    // may in turn be the name a line without a name further on takes. Each value changes once at most.
    while (!work.empty()) {
        const int32_t i = work.back();
        work.pop_back();
        if (!bare[size_t(i)]) continue;
        const TClIniEntry* other = Key.GetValue(NameOfLine(lineOf[size_t(i)]));
        if (other == nullptr || other == Key.GetSub(i) || other->GetValueType() == evtUnknown) continue;
        const auto found = indexOf.find(other);
        if (found != indexOf.end() && bare[size_t(found->second)]) continue;
        bare[size_t(i)] = false;
        // Its name ("#7", a line's that a load named, or "") is now written: a line without a name that
        // loads under it is looked at again.
        const auto at = named.find(Key.GetSub(i)->GetName());
        if (at != named.end() && bare[size_t(at->second)]) work.push_back(at->second);
    }
    return bare;
}

bool TClIniFile::ValueLine(const TClIniEntry& Value, bool Bare, AnsiString& Line) {
    if (Bare && BareLine(Value, Line)) return true;
    // The loader passes a line naming "" over.
    if (Value.GetName().empty()) return false;
    return TextLine(Value.GetName(), -1, Clini::ValueText(Value, FSimple), Value.GetValueType() == evtString,
                    Line);
}

bool TClIniFile::ListLine(const AnsiString& Name, int32_t Index, const AnsiString& Text, AnsiString& Line) {
    return TextLine(Name, Index, Text, true, Line);
}

bool TClIniFile::BareLine(const TClIniEntry& Value, AnsiString& Line) {
    const AnsiString text = Clini::ValueText(Value, FSimple);
    Line = text;
    if (ReadsBack(Line, lkBare, AnsiString(), -1, text)) return true;
    if (Value.GetValueType() != evtString) return false;
    Line = EscapeText(text);
    return ReadsBack(Line, lkBare, AnsiString(), -1, text);
}

bool TClIniFile::TextLine(const AnsiString& Name, int32_t Index, const AnsiString& Text, bool String,
                          AnsiString& Line) {
    // What follows an ordinary name's divider is the value's text, up to a comment mark outside quotes:
    // a typed value's text stands as it is where it holds no comment mark (most lines of a file, at no
    // parse each).
    const bool ordinary = OrdinaryName(Name);
    if (Index == -1 && !String && ordinary && (FComment.empty() || Text.find(FComment) == AnsiString::npos)) {
        Line = Name + FDivChar + Text;
        return true;
    }
    const AnsiString suffix = Index == -1          ? AnsiString()
                              : Index == EmptyList ? "[]"
                                                   : "[" + IntToStr(Index) + "]";
    // The line from Start on: Text as it stands where the loader reads it back, else a string escaped.
    auto from = [&](const AnsiString& Start) {
        Line = Start;
        if (Index == EmptyList) return ReadsBack(Line, lkEmptyList, Name, -1, AnsiString());
        Line += Text;
        if (ReadsBack(Line, lkNamed, Name, Index, Text)) return true;
        if (!String) return false;
        Line = Start + EscapeText(Text);
        return ReadsBack(Line, lkNamed, Name, Index, Text);
    };
    // A name without brackets, quotes, the divider or the comment mark stands as it is in this class's
    // lines: most names, at no parse each. Another stands as it is where the loader reads it back from
    // the line's start alone (what follows the divider does not change what comes before it, but for a
    // comment mark that the text completes, which the whole line's check finds). A list of no lines is
    // always written escaped: "A[]" reads as "A".
    const AnsiString plain = Name + suffix + FDivChar;
    if (Index != EmptyList && (ordinary || ReadsBack(plain, lkNamed, Name, Index, AnsiString())) &&
        from(plain))
        return true;
    return from(FDivChar + QuotedName(Name) + suffix + FDivChar);
}

bool TClIniFile::OrdinaryName(const AnsiString& Name) const {
    return typeid(*this) == typeid(TClIniFile) && !Name.empty() && FMarksLeaveNames &&
           Name.find_first_of("[]\"") == AnsiString::npos && Name.find(FDivChar) == AnsiString::npos &&
           (FComment.empty() || Name.find(FComment) == AnsiString::npos);
}

bool TClIniFile::MarksLeaveNames(char DivChar, const AnsiString& Comment) {
    // A divider that is a quote or ends a line, or that the comment mark holds (the comment then begins
    // where the divider would), leaves no name to itself.
    return DivChar != '"' && !Clini::CannotBeInLine(DivChar) && Comment.find(DivChar) == AnsiString::npos;
}

void TClIniFile::SetComment(const AnsiString& Value) {
    if (Value == FComment) return;
    FComment = Value;
    FMarksLeaveNames = MarksLeaveNames(FDivChar, FComment);
}

void TClIniFile::SetDivChar(char Value) {
    if (Value == FDivChar) return;
    FDivChar = Value;
    FMarksLeaveNames = MarksLeaveNames(FDivChar, FComment);
}

void TClIniFile::RefuseLine(const AnsiString& What) const {
    throw EWriteError(
        "Cannot write " + WhatIsWritten() + ". " + What +
        " cannot be written in a line that reads back as written, with the divider " +
        ShownMark(AnsiString(1, FDivChar)) + " and " +
        (FComment.empty() ? AnsiString("no comment mark") : "the comment mark " + ShownMark(FComment)));
}

bool TClIniFile::ReadsBack(const AnsiString& Line, TLineKind Kind, const AnsiString& Name, int32_t Index,
                           const AnsiString& Text) {
    // A line break or a NUL would make the line two, or the text's end.
    if (Clini::CannotBeInLine(Line)) return false;
    const TTextLine read = ReadLine(Line);
    return read.Kind == Kind && read.Name == Name && read.Index == Index && LineValue(read.Value) == Text;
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

namespace {

// The values below Entry (a list counts as one).
int64_t ValuesBelow(const TClIniEntry& Entry) {
    int64_t values = 0;
    for (int32_t i = 0; i < Entry.GetSubCount(); ++i) {
        const TClIniEntry& child = *Entry.GetSub(i);
        values += (child.GetValueType() != evtUnknown ? 1 : 0) + ValuesBelow(child);
    }
    return values;
}

} // namespace

void TClIniFile::SetSimple(bool Value) {
    if (Value == FSimple || FUseRegistry) return;
    // The settings go out in the old variant and come back in the new one (events included), in memory
    // and into a tree of their own, which the store takes only when it holds every value: the nested
    // variant has no place for a flat name of an empty part or of more levels than a key may have, and
    // deep flat names make a nested file far larger than the flat one (which is no file from elsewhere,
    // so the bound a load sets such files does not apply). Else the store stays as it was.
    const bool wasModified = FModified;
    TMemoryStream data;
    SaveToStream(&data);
    data.SetPosition(0);
    const int64_t values = ValuesBelow(*FRoot);
    std::unique_ptr<TClIniEntry> old = std::exchange(FRoot, std::make_unique<TClIniEntry>());
    FRoot->SetIsKey(true);
    TClIniEntry* const current = FCurrentEntry;
    const AnsiString currentPath = FCurrentPath;
    FSimple = Value;
    TScopeFail restore([&] {
        FRoot = std::move(old);
        FSimple = !Value;
        FCurrentEntry = current;
        FCurrentPath = currentPath;
        FModified = wasModified;
    });
    const AnsiString variant = Value ? "flat" : "nested";
    auto refuse = [&variant](const AnsiString& Why) {
        return EClIniError("The settings cannot be switched to the " + variant +
                           " text variant, and are kept as they were: " + Why);
    };
    try {
        // Without a delimiter every header, however deep, names one top-level key.
        TValueScope<char> flat(FDelimiter, Value ? '\0' : FDelimiter);
        LoadWith(&data, true);
    } catch (const EReadError& e) {
        throw refuse(e.Message());
    }
    const int64_t lost = values - ValuesBelow(*FRoot);
    if (FDropped > 0 || lost != 0)
        throw refuse((lost > 0 ? IntToStr(lost) + " of their " + IntToStr(values) + " values have"
                               : AnsiString("some of their values have")) +
                     " no place in it (under a key path with an empty part, or deeper than " +
                     IntToStr(Clini::MaxKeyDepth) + " levels)");
    MakeRootCurrent();
    // What a save writes has changed, unless there is nothing to write.
    FModified = wasModified || FRoot->GetSubCount() > 0;
}
