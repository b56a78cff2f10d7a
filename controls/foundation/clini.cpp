// The settings store: construction, properties, the entry tree, key paths, reads, writes and the
// structure operations of file mode. Files and streams are in clini_files.cpp, registry mode in
// clini_registry.cpp.
#include "controls/foundation/clini.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <utility>

using namespace Cltools;
using namespace Graphics;
using namespace Sysutils;

namespace {

using Clini::MaxKeyDepth;

// Counts the parent links above Entry, so the root has depth 0 and a value directly below it depth
// 1. Entry must not be null.
int32_t DepthOf(const TClIniEntry* Entry) {
    int32_t depth = 0;
    for (; Entry->GetParent() != nullptr; Entry = Entry->GetParent())
        ++depth;
    return depth;
}

// Levels of keys below Entry (0 for an entry without children).
int32_t HeightOf(const TClIniEntry* Entry) {
    int32_t height = 0;
    // Every child adds a level, a plain value too: a key holding only values has height 1, and a
    // key with one subkey that holds a value has height 2.
    for (int32_t i = 0; i < Entry->GetSubCount(); ++i)
        height = std::max(height, HeightOf(Entry->GetSub(i)) + 1);
    return height;
}

// Checks the rules the rest of the code relies on, for Entry and then for each child in turn. Only
// keys have children, and nothing lies deeper than MaxKeyDepth + 1, which leaves room for the
// values of a key at the deepest level.
bool SubtreeIsConsistent(const TClIniEntry& Entry, int32_t Depth) {
    if (Depth > MaxKeyDepth + 1 || (Entry.GetSubCount() > 0 && !Entry.GetIsKey())) return false;
    for (int32_t i = 0; i < Entry.GetSubCount(); ++i) {
        const TClIniEntry* child = Entry.GetSub(i);
        // A lookup by the child's own name has to lead back to that child. This also rules out two
        // children of equal name, because the lookup gives one of them only and the other then
        // fails the comparison.
        if (child->GetParent() != &Entry || Entry.GetValue(child->GetName()) != child) return false;
        if (!SubtreeIsConsistent(*child, Depth + 1)) return false;
    }
    return true;
}

// Name without the blanks and control characters around it, as Trim leaves it.
std::string_view Trimmed(std::string_view Name) {
    // The cast matters where char is signed: without it the bytes from 0x80 up would be negative,
    // compare below the blank and be cut from names with accented or UTF-8 characters.
    while (!Name.empty() && static_cast<unsigned char>(Name.front()) <= ' ')
        Name.remove_prefix(1);
    while (!Name.empty() && static_cast<unsigned char>(Name.back()) <= ' ')
        Name.remove_suffix(1);
    return Name;
}

char UpperAscii(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
}

// Names compare upper-cased (ASCII letters) and trimmed; no copies, as every lookup runs over all
// the children of a key.
bool SameName(std::string_view A, std::string_view B) {
    A = Trimmed(A);
    B = Trimmed(B);
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (UpperAscii(A[i]) != UpperAscii(B[i])) return false;
    return true;
}

// The key the indexes of a key's children hash under, drawn when the first index is made. Should the
// operating system give no random bytes, the clock and where the program was loaded still make a key
// no file was written for.
TClNameHashKey& ProcessNameHashKey() {
    // A function-local static is initialised once, even when several threads arrive together. It
    // is returned by reference so that SetNameHashKeyForTests can exchange the key in place.
    static TClNameHashKey key = [] {
        TClNameHashKey k;
        if (!System::SystemRandomBytes(&k, sizeof k)) {
            k.K0 = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
            k.K1 = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                   uint64_t(reinterpret_cast<uintptr_t>(&k));
        }
        return k;
    }();
    return key;
}

// Eight bytes of a name as SipHash reads them (little-endian), ASCII letters upper-cased all at once: a
// byte whose low seven bits lie in 'a' .. 'z' and whose own high bit is clear loses its 0x20 bit.
uint64_t UpperWord(const char* Bytes) {
    // memcpy reads the eight bytes from any address, aligned or not. The caller has to make sure
    // that all eight belong to the name.
    uint64_t w = 0;
    std::memcpy(&w, Bytes, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    // With the high bits masked off no addition carries into the next byte, as 0x7F + 0x1F is 0x9E
    // at most. 'a' (0x61) + 0x1F gives 0x80, so fromA has its high bit set from 'a' on; 'z' (0x7A)
    // + 5 gives 0x7F and '{' gives 0x80, so pastZ has it set only after 'z'. The mark left in a
    // lower-case byte is 0x80, and shifted right by two it is the 0x20 to subtract.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = ones * 0x80;
    const uint64_t low = w & ~highs;
    const uint64_t fromA = low + ones * (0x80 - 'a'); // high bit set where low >= 'a'
    const uint64_t pastZ = low + ones * (0x80 - 'z' - 1);
    return w - ((fromA & ~pastZ & ~w & highs) >> 2);
}

// SipHash's state: a message word is taken with one round (SipHash-1-3).
struct TSipState {
    uint64_t V0, V1, V2, V3;
    // One round of additions, rotations and xors over the four words. The additions are unsigned
    // and meant to wrap; the order of the steps and the rotation counts are part of the algorithm,
    // and changing any of them gives another hash.
    void Round() {
        V0 += V1;
        V1 = std::rotl(V1, 13) ^ V0;
        V0 = std::rotl(V0, 32);
        V2 += V3;
        V3 = std::rotl(V3, 16) ^ V2;
        V0 += V3;
        V3 = std::rotl(V3, 21) ^ V0;
        V2 += V1;
        V1 = std::rotl(V1, 17) ^ V2;
        V2 = std::rotl(V2, 32);
    }
    // The word enters V3 before the round and V0 after it, as SipHash prescribes.
    void Take(uint64_t Word) {
        V3 ^= Word;
        Round();
        V0 ^= Word;
    }
};

} // namespace

KELVOR_ENUM_TYPEINFO(TClValueType, "evtUnknown", "evtBoolean", "evtInt", "evtString", "evtMultiString",
                     "evtBinary", "evtDouble")
KELVOR_ENUM_TYPEINFO(TRegRootType, "rrtUnknown", "rrtHKEY_CLASSES_ROOT", "rrtHKEY_CURRENT_USER",
                     "rrtHKEY_LOCAL_MACHINE", "rrtHKEY_USERS", "rrtHKEY_CURRENT_CONFIG")

bool Clini::CannotBeInLine(const AnsiString& Text) {
    // One unfit character is enough to refuse the text. An empty text has none and passes.
    return std::any_of(Text.begin(), Text.end(), [](char C) { return CannotBeInLine(C); });
}

// The walk starts at depth 0 with an entry that has no parent. A root with children must itself be
// marked as a key, which the constructor of TClIniFile sees to.
bool Clini::TreeIsConsistent(const TClIniEntry& Root) {
    return Root.GetParent() == nullptr && SubtreeIsConsistent(Root, 0);
}

// Hashes the name trimmed and upper-cased, by the same rules as SameName, so that names it calls
// equal get equal hashes: " Width" and "WIDTH" land in the same slot. The two must change
// together, or the index would miss names that the plain search finds.
uint64_t Clini::NameHash(const TClNameHashKey& Key, std::string_view Name) {
    Name = Trimmed(Name);
    // The four constants are SipHash's own starting values, mixed with the two halves of the key.
    TSipState sip{Key.K0 ^ 0x736f6d6570736575ull, Key.K1 ^ 0x646f72616e646f6dull,
                  Key.K0 ^ 0x6c7967656e657261ull, Key.K1 ^ 0x7465646279746573ull};
    // The part made of full words: a name of 13 bytes has whole = 8 and rest = 5.
    const size_t whole = Name.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8)
        sip.Take(UpperWord(Name.data() + i));
    // The last word: the bytes left over (read with the word before them where there is one), and the
    // length in its top byte.
    uint64_t last = uint64_t(Name.size()) << 56;
    const size_t rest = Name.size() - whole;
    // For 13 bytes the word is read from byte 5 on and shifted right by 24 bits, which drops bytes
    // 5 to 7, already hashed, and leaves bytes 8 to 12 in the low five bytes. A name shorter than
    // eight bytes has nothing before it to read, so it is put together byte by byte. Seven bytes
    // at most are left over, so the length in the top byte is not overwritten.
    if (rest != 0 && whole != 0)
        last |= UpperWord(Name.data() + Name.size() - 8) >> (8 * (8 - rest));
    else
        for (size_t i = 0; i < rest; ++i)
            last |= uint64_t(static_cast<unsigned char>(UpperAscii(Name[i]))) << (8 * i);
    sip.Take(last);
    // The closing of SipHash-1-3: the mark in V2 and three rounds, before the four words are
    // folded into one.
    sip.V2 ^= 0xff;
    sip.Round();
    sip.Round();
    sip.Round();
    return sip.V0 ^ sip.V1 ^ sip.V2 ^ sip.V3;
}

// Returns the key that was in use, so that a test can put it back afterwards.
TClNameHashKey Clini::SetNameHashKeyForTests(const TClNameHashKey& Key) {
    return std::exchange(ProcessNameHashKey(), Key);
}

// ---------------------------------------------------------------------------------------------------
// TClIniEntry

TClIniEntry::~TClIniEntry() = default;

// Makes an empty table with room for Count children; the caller inserts them.
TClIniEntry::TIndex::TIndex(size_t Count) : FKey(ProcessNameHashKey()) {
    // At most three quarters of the slots are taken, so that a lookup meets a free slot soon.
    size_t slots = 16;
    // The size stays a power of two, because the methods below use size - 1 as a bit mask. For 16
    // children 16 slots are too few, as they allow 12; 32 slots allow 24.
    while (slots / 4 * 3 < Count)
        slots *= 2;
    FChildren.assign(slots, nullptr);
    FHashes.assign(slots, 0);
}

// Truncating to 32 bits is enough here, since equal hashes are still checked by name. The values
// are kept in FHashes, so that Grow and Erase can place a child again without hashing its name.
uint32_t TClIniEntry::TIndex::HashOf(std::string_view Name) const {
    // The slot is taken from the low bits; the table is never as large as 2^32 slots.
    return static_cast<uint32_t>(Clini::NameHash(FKey, Name));
}

// Linear probing: starts at the home slot of the name and goes on, round the end of the table,
// until the name or a free slot is met. The stored hash is compared first, so names are rarely
// compared in vain. The loop ends because Insert keeps some slots free.
TClIniEntry* TClIniEntry::TIndex::Find(std::string_view Name) const {
    const uint32_t hash = HashOf(Name);
    const size_t mask = FChildren.size() - 1;
    for (size_t i = hash & mask; FChildren[i] != nullptr; i = (i + 1) & mask)
        if (FHashes[i] == hash && SameName(FChildren[i]->FName, Name)) return FChildren[i];
    return nullptr;
}

// Returns false when a child of equal name is already there, and does not enter the new one. The
// callers then give the index up, as it can hold only one of the two.
bool TClIniEntry::TIndex::Insert(TClIniEntry* Child) {
    // Grows before the search, since growing moves the slots. With 16 slots the first 12 children
    // fit and the 13th makes the table 32 slots large.
    if (FCount + 1 > FChildren.size() / 4 * 3) Grow();
    const uint32_t hash = HashOf(Child->FName);
    const size_t mask = FChildren.size() - 1;
    size_t i = hash & mask;
    for (; FChildren[i] != nullptr; i = (i + 1) & mask)
        if (FHashes[i] == hash && SameName(FChildren[i]->FName, Child->FName)) return false;
    FChildren[i] = Child;
    FHashes[i] = hash;
    ++FCount;
    return true;
}

// The slot is found through the name the child has now, so the child must still be alive and still
// bear the name it was inserted under. The comparison is by address, so another child of equal
// name is not removed in its place; a child that is not in the table is ignored.
void TClIniEntry::TIndex::Erase(const TClIniEntry* Child) {
    const size_t mask = FChildren.size() - 1;
    size_t i = HashOf(Child->FName) & mask;
    while (FChildren[i] != nullptr && FChildren[i] != Child)
        i = (i + 1) & mask;
    if (FChildren[i] == nullptr) return;
    // The slots after it whose lookups passed over it move back into the gap, so that no lookup stops
    // short of them at a free slot.
    for (size_t j = (i + 1) & mask; FChildren[j] != nullptr; j = (j + 1) & mask) {
        const size_t home = FHashes[j] & mask;
        // Slot j may fill the gap at i when its home does not lie in the run after i up to j.
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        // With 16 slots, a gap at 14 and a child in slot 1, the run wraps round the end. A home of
        // 15 lies after the gap, so the child stays; a home of 13 means its lookup passes slot 14,
        // so it moves there.
        if (between) continue;
        FChildren[i] = FChildren[j];
        FHashes[i] = FHashes[j];
        // The slot just emptied is the new gap, and the children after it are tested against that
        // one.
        i = j;
    }
    // Only the last gap is set free. The slots copied on the way still hold valid children, and
    // clearing one earlier would cut the run in two.
    FChildren[i] = nullptr;
    --FCount;
}

// Doubles the table and places every child anew, since a larger mask can give it another home
// slot. The stored hashes are used again, and no names are compared, as Insert let no equal ones
// in.
void TClIniEntry::TIndex::Grow() {
    std::vector<TClIniEntry*> children(FChildren.size() * 2, nullptr);
    std::vector<uint32_t> hashes(children.size(), 0);
    const size_t mask = children.size() - 1;
    for (size_t k = 0; k < FChildren.size(); ++k) {
        if (FChildren[k] == nullptr) continue;
        size_t i = FHashes[k] & mask;
        while (children[i] != nullptr)
            i = (i + 1) & mask;
        children[i] = FChildren[k];
        hashes[i] = FHashes[k];
    }
    FChildren = std::move(children);
    FHashes = std::move(hashes);
}

TClIniEntry::TIndexProbes TClIniEntry::TIndex::Probes() const {
    TIndexProbes probes;
    probes.Slots = FChildren.size();
    const size_t mask = FChildren.size() - 1;
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (FChildren[i] == nullptr) continue;
        // A lookup of the child reads the slots from its name's home slot up to its own.
        const size_t reads = ((i - (FHashes[i] & mask)) & mask) + 1;
        ++probes.Children;
        // Example: a child with home slot 14 that sits in slot 1 of 16 counts four reads, for
        // slots 14, 15, 0 and 1. The mask makes the subtraction come out right across the end of
        // the table.
        probes.Total += reads;
        probes.Longest = std::max(probes.Longest, reads);
    }
    return probes;
}

// A key without an index, be it small, not yet searched or holding equal names, gives an empty
// result.
TClIniEntry::TIndexProbes TClIniEntry::GetIndexProbes() const {
    return FChildren && FChildren->Index ? FChildren->Index->Probes() : TIndexProbes{};
}

// The storage is made with the first child, so an entry that has none carries only an empty
// pointer.
TClIniEntry::TChildren& TClIniEntry::Children() {
    if (!FChildren) FChildren = std::make_unique<TChildren>();
    return *FChildren;
}

// Finds a child by name, key or value alike, or returns null. Though const, it can build the index
// on the way, so a lookup counts as a write when threads share a tree.
TClIniEntry* TClIniEntry::GetValue(const AnsiString& Name) const {
    if (!FChildren) return nullptr;
    TChildren& children = *FChildren;
    if (!children.Index && !children.IndexAmbiguous && children.List.size() >= IndexFrom) {
        // Built on the first lookup in a large key; kept up to date by every change of the children.
        children.Index = std::make_unique<TIndex>(children.List.size());
        // Two children of equal name cannot both be indexed. The index is then dropped and marked
        // ambiguous, so that the following lookups don't build it again in vain.
        for (const auto& child : children.List)
            if (!children.Index->Insert(child.get())) {
                children.DropIndex(true);
                break;
            }
    }
    if (children.Index) return children.Index->Find(Name);
    // The search in list order, for small keys and for keys with equal names; of equal names the
    // one added first is found.
    for (const auto& child : children.List)
        if (SameName(child->FName, Name)) return child.get();
    return nullptr;
}

// Call it once the child is in the list and has its name. Without an index there is nothing to do,
// as a later build reads the whole list; a name that is already taken drops the index.
void TClIniEntry::IndexAdd(TClIniEntry* Child) {
    if (FChildren->Index && !FChildren->Index->Insert(Child)) FChildren->DropIndex(true);
}

// Call it while the child is alive and has its old name, because Erase looks for the slot by that
// name.
void TClIniEntry::IndexRemove(TClIniEntry* Child) {
    if (FChildren->Index) FChildren->Index->Erase(Child);
    // With one of two equal names gone the index may work again.
    FChildren->IndexAmbiguous = false;
}

void TClIniEntry::SetName(const AnsiString& Value) {
    // The order is essential: taken out under the old name, entered under the new one. With the
    // name changed first, Erase would look in the wrong place and could leave the entry in its old
    // slot.
    if (FParent != nullptr) FParent->IndexRemove(this);
    FName = Value;
    FLineWithoutName = false;
    if (FParent != nullptr) FParent->IndexAdd(this);
}

// Keeps the text a value was written with beside the value itself. Strings are left out because
// FStringValue is their value, and an entry of type evtUnknown has no value to go with a text.
// Call it after the setter, since each setter drops the text through Invalidate.
void TClIniEntry::KeepText(const AnsiString& Text) {
    if (FValueType == evtString || FValueType == evtMultiString || FValueType == evtUnknown) return;
    FStringValue = Text;
    FKeepsText = true;
}

// An empty block is not stored, so the shared empty vector stands in for it and callers need no
// null check.
const std::vector<uint8_t>& TClIniEntry::GetBinary() const {
    static const std::vector<uint8_t> none;
    return FBinary ? *FBinary : none;
}

// Takes the value away and leaves the entry without a type. Name, key flag and children stay, so
// the own value of a key can be replaced without touching what lies below it. Each setter passes
// through here first, which keeps remains of the former type from surviving.
void TClIniEntry::Invalidate() {
    FKeepsText = false;
    FStringValue.clear();
    FStringValue.shrink_to_fit();
    FMultiString.reset();
    FBinary.reset();
    FValueType = evtUnknown;
}

// Moves the entry to the end of Entry's children. With Entry null it is only detached, and the
// caller receives the ownership; dropping that result destroys the entry and all below it. There
// is no test for cycles or equal names here: MoveEntry makes them before it calls.
std::unique_ptr<TClIniEntry> TClIniEntry::SetParent(TClIniEntry* Entry) {
    std::unique_ptr<TClIniEntry> self;
    if (FParent != nullptr) {
        auto& siblings = FParent->FChildren->List;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                siblings.erase(it);
                // The entry is out of the list by now but still alive, held by self, so its name
                // can be read to find the slot.
                FParent->IndexRemove(this);
                break;
            }
    }
    FParent = nullptr;
    // An entry that no parent held has no owning pointer to pass on, so it is not attached and
    // null comes back.
    if (Entry == nullptr || self == nullptr) return self;
    FParent = Entry;
    Entry->Children().List.push_back(std::move(self));
    Entry->IndexAdd(this);
    return nullptr;
}

// Adds without looking for an equal name, so callers search with GetValue first. The pointer
// returned stays good while the list grows, because the list holds owning pointers and the entries
// themselves don't move.
TClIniEntry* TClIniEntry::AddChild(const AnsiString& Name, bool IsKey) {
    auto child = std::make_unique<TClIniEntry>();
    child->FName = Name;
    child->FIsKey = IsKey;
    child->FParent = this;
    auto& list = Children().List;
    list.push_back(std::move(child));
    IndexAdd(list.back().get());
    return list.back().get();
}

// Destroys the child with everything below it. The index goes first, because its Erase reads the
// name of the child, which list.erase frees. An entry that is not among the children is left
// alone.
void TClIniEntry::DeleteChild(TClIniEntry* Child) {
    if (!FChildren) return;
    auto& list = FChildren->List;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == Child) {
            IndexRemove(Child);
            list.erase(it);
            return;
        }
}

// The list, the index and the mark for equal names go together, so no index can be left pointing
// at destroyed children.
void TClIniEntry::ClearChildren() {
    FChildren.reset();
}

// Climbs from Entry towards the root. An entry contains itself, and null is contained in nothing.
bool TClIniEntry::Contains(const TClIniEntry* Entry) const {
    for (; Entry != nullptr; Entry = Entry->FParent)
        if (Entry == this) return true;
    return false;
}

void TClIniEntry::SetValueType(TClValueType Value) {
    Invalidate();
    FValueType = Value;
    // The list is made at once, because SetMultiString and ReadString use it without a null check.
    if (Value == evtMultiString) FMultiString = std::make_unique<TStringList>();
}

void TClIniEntry::SetBool(bool Value) {
    Invalidate();
    FValueType = evtBoolean;
    FBoolValue = Value;
}

void TClIniEntry::SetInt(int32_t Value) {
    Invalidate();
    FValueType = evtInt;
    FIntValue = Value;
}

void TClIniEntry::SetString(const AnsiString& Value) {
    Invalidate();
    FValueType = evtString;
    FStringValue = Value;
}

// A null Value gives an empty multi-string, not an entry without a value.
void TClIniEntry::SetMultiString(TStrings* Value) {
    SetValueType(evtMultiString);
    if (Value != nullptr) FMultiString->Assign(Value);
}

// A null Buffer or a Size of zero or less gives an empty block. The bytes are copied before the
// old value is dropped.
void TClIniEntry::SetBinary(const void* Buffer, int32_t Size) {
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    SetBinary(std::vector<uint8_t>(bytes, bytes + (Size > 0 && bytes != nullptr ? Size : 0)));
}

// An empty block keeps the type evtBinary but allocates nothing; GetBinary then hands out its
// empty vector.
void TClIniEntry::SetBinary(std::vector<uint8_t> Value) {
    Invalidate();
    FValueType = evtBinary;
    if (!Value.empty()) FBinary = std::make_unique<std::vector<uint8_t>>(std::move(Value));
}

void TClIniEntry::SetDouble(double Value) {
    Invalidate();
    FValueType = evtDouble;
    FDoubleValue = Value;
}

// ---------------------------------------------------------------------------------------------------
// TClIniFile: construction and properties

const TClassInfo& TClIniFile::ClassTypeInfo() {
    // Made on the first call, which the registration below performs while the program's statics
    // are being initialised; as a local static it is ready then, whatever the order.
    static const TClassInfo info(
        "TClIniFile", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClIniFile, BinaryMode).SetDefault(0), KELVOR_PROPERTY(TClIniFile, Comment),
         KELVOR_PROPERTY(TClIniFile, Delimiter).SetDefault('\\'),
         KELVOR_PROPERTY(TClIniFile, DivChar).SetDefault('='),
         KELVOR_PROPERTY(TClIniFile, LazyWrite).SetDefault(1), KELVOR_PROPERTY(TClIniFile, Path),
         KELVOR_PROPERTY(TClIniFile, Simple).SetDefault(0),
         KELVOR_PROPERTY(TClIniFile, RegRoot).SetDefault(rrtHKEY_CURRENT_USER),
         KELVOR_PROPERTY(TClIniFile, UseRegistry).SetDefault(0), KELVOR_PROPERTY(TClIniFile, WarningMessage)},
        TypInfo::ComponentFactory<TClIniFile>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClIniFileRegistered =
    (Classes::RegisterClass(TClIniFile::ClassTypeInfo()), true);

TClIniFile::TClIniFile(TComponent* AOwner)
    : TComponent(AOwner), FRegRoot(HKEY_CURRENT_USER), FRoot(std::make_unique<TClIniEntry>()) {
    // The root has to be a key, as only keys may have children. MakeRootCurrent then gives the
    // current entry and path their first valid values.
    FRoot->SetIsKey(true);
    MakeRootCurrent();
}

// With LazyWrite on, changes not yet saved are written here. The exception is caught because one
// that left a destructor would end the program.
TClIniFile::~TClIniFile() {
    if (FLazyWrite && FModified) {
        try {
            Save();
        } catch (const Exception&) {
            // A store that cannot be written at the end has nobody left to tell.
        }
    }
    FCurrentEntry = nullptr;
    FRoot.reset();
    FRegistry.reset();
}

// The root's path is the delimiter alone. FCurrentEntry and FCurrentPath describe the same key and
// are set together; code that moves one has to move the other.
void TClIniFile::MakeRootCurrent() {
    FCurrentEntry = FRoot.get();
    FCurrentPath = AnsiString(1, FDelimiter);
}

// Entries made while a file is being loaded are no changes of the user's, so they don't mark the
// store as modified.
void TClIniFile::Changed() {
    if (!FLoading) FModified = true;
}

void TClIniFile::SaveIfEager() {
    if (!FLazyWrite) Save();
}

// Guards the methods that work on the entry tree, which registry mode does not use; the message
// tells the caller which one was refused.
void TClIniFile::CheckFileMode(const char* Message) const {
    if (FUseRegistry) throw EClIniError(Message);
}

// Builds the path from its end while climbing: for b below a it is first "\b", then "\a\b". The
// root and null both give the delimiter alone.
AnsiString TClIniFile::EntryPath(const TClIniEntry* Entry) const {
    AnsiString path;
    for (; Entry != nullptr && Entry != FRoot.get(); Entry = Entry->GetParent())
        path = FDelimiter + Entry->GetName() + path;
    return path.empty() ? AnsiString(1, FDelimiter) : path;
}

void TClIniFile::SetDelimiter(char Value) {
    if (Value == FDelimiter) return;
    if (FUseRegistry && Value != '\\')
        throw EClIniError("Changing delimiter is not available when using registry.");
    FDelimiter = Value;
    // The current path still contains the old delimiter, so it is built again from the names of
    // the entries. This must follow the assignment to FDelimiter, which EntryPath reads.
    if (!FUseRegistry) FCurrentPath = EntryPath(FCurrentEntry);
    SaveIfEager();
}

// In file mode a store with a path is filled once its properties have been read; the base class is
// called first.
void TClIniFile::Loaded() {
    TComponent::Loaded();
    if (FPath.empty() || FUseRegistry) return;
    try {
        Load();
    } catch (const Exception&) {
        // A store streamed with the name of a missing or damaged file starts empty.
    }
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TClIniFile::RestoreKey(TClIniEntry* Entry, const AnsiString& Path) {
    // In registry mode the path alone tells the place, and the key is opened again, without
    // creating it, only when the current one differs.
    if (FUseRegistry) {
        if (FCurrentPath != Path) OpenRegistryKey(Path, false);
        return;
    }
    // The saved entry is taken as it is, without a lookup, so it must not have been destroyed
    // since it was saved.
    FCurrentEntry = Entry;
    FCurrentPath = Path;
}

// An empty Key means the current key and succeeds at once, as does the current path in any case of
// letters. Everything else goes to the variant for the mode in use, so those variants can rely on
// a Key that is not empty.
bool TClIniFile::OpenKey(const AnsiString& Key, bool CanCreate) {
    if (Key.empty() || UpperCase(Key) == UpperCase(FCurrentPath)) return true;
    if (FUseRegistry) return OpenRegistryKey(Key, CanCreate);
    if (FSimple) return OpenSimpleKey(Key, CanCreate);
    return OpenFileKey(Key, CanCreate);
}

// Walks down part by part, from the root when Key starts with the delimiter and from the current
// key otherwise. When it returns false the current key can be left part of the way down, which is
// why methods that only visit a key hold a TKeyRestore.
bool TClIniFile::OpenFileKey(const AnsiString& Key, bool CanCreate) {
    AnsiString rest = Key;
    if (rest[0] == FDelimiter) {
        MakeRootCurrent();
        rest.erase(0, 1);
    } else if (FCurrentEntry != FRoot.get()) {
        // During the walk the path ends in a delimiter, and each step adds the part and another
        // one. From "\a", the key "b\c" gives "\a\", "\a\b\" and "\a\b\c\"; the last delimiter is
        // removed at the end. The root's path already ends in one.
        FCurrentPath += FDelimiter;
    }
    if (!rest.empty() && rest.back() == FDelimiter) rest.pop_back();
    int32_t depth = DepthOf(FCurrentEntry);
    // The length of the path the writers give the key reached (a load opens every key from the root).
    int64_t pathLength = 0;
    // The length with the delimiter that joins the parts: "a" has 1, and "bc" below it makes 1 + 1
    // + 2 = 4. The root itself adds nothing.
    auto childPath = [&pathLength](const AnsiString& Name) {
        return (pathLength == 0 ? 0 : pathLength + 1) + int64_t(Name.size());
    };
    for (size_t start = 0; !rest.empty();) {
        size_t end = rest.find(FDelimiter, start);
        if (end == AnsiString::npos) end = rest.size();
        const AnsiString part = rest.substr(start, end - start);
        // Two delimiters in a row leave an empty part, and a key without a name can't be opened
        // this way.
        if (part.empty()) return false;
        TClIniEntry* child = FCurrentEntry->GetValue(part);
        if (child == nullptr) {
            // The depth is that of the parent, so a new key lies at MaxKeyDepth at most.
            // LoadMayKeep is asked last, when nothing else stands against making the key.
            if (!CanCreate || depth >= MaxKeyDepth || Clini::CannotBeInLine(part) ||
                !LoadMayKeep(KeyRecordBytes(childPath(part)), EntryMemory(part, true)))
                return false;
            child = FCurrentEntry->AddChild(part, true);
            Changed();
        } else if (!child->GetIsKey()) {
            // An existing value turns into a key and keeps its value. Its entry is there already,
            // so only KeyMemory is counted; the length is that of the stored name, which can
            // differ from the part in the blanks around it.
            if (!CanCreate || !LoadMayKeep(KeyRecordBytes(childPath(child->GetName())), KeyMemory()))
                return false;
            child->SetIsKey(true);
            Changed();
        }
        pathLength = childPath(child->GetName());
        FCurrentEntry = child;
        FCurrentPath += part + FDelimiter;
        ++depth;
        if (end == rest.size()) break;
        start = end + 1;
    }
    // Removes the delimiter the walk left at the end. The size test spares the root, whose whole
    // path is that one character.
    if (FCurrentPath.size() >= 2 && FCurrentPath.back() == FDelimiter) FCurrentPath.pop_back();
    return true;
}

// Simple mode has a single level of keys below the root. Every search starts at the root, so when
// a key can't be opened the root is left current.
bool TClIniFile::OpenSimpleKey(const AnsiString& Key, bool CanCreate) {
    MakeRootCurrent();
    // Only a leading delimiter is cut off; further ones belong to the name, so "\a\b" opens one
    // key called "a\b".
    const AnsiString name = Key[0] == FDelimiter ? Key.substr(1) : Key;
    if (name.empty()) return true;
    TClIniEntry* entry = FRoot->GetValue(name);
    if (entry == nullptr) {
        if (!CanCreate || Clini::CannotBeInLine(name) ||
            !LoadMayKeep(KeyRecordBytes(int64_t(name.size())), EntryMemory(name, true)))
            return false;
        entry = FRoot->AddChild(name, true);
        Changed();
    } else if (!entry->GetIsKey()) {
        // A value of that name becomes a key as well, as in the nested variant.
        if (!CanCreate || !LoadMayKeep(KeyRecordBytes(int64_t(entry->GetName().size())), KeyMemory()))
            return false;
        entry->SetIsKey(true);
        Changed();
    }
    FCurrentEntry = entry;
    FCurrentPath = FDelimiter + name;
    return true;
}

void TClIniFile::SetCurrentKey(const AnsiString& Key) {
    if (Key != FCurrentPath) OpenKey(Key, true);
}

// Opens the key without creating it, and TKeyRestore puts the former key back on return. A value
// of that name does not count, since without CanCreate it can't become a key.
bool TClIniFile::KeyExists(const AnsiString& Key) {
    TKeyRestore restore(*this);
    return OpenKey(Key, false);
}

// Works on the text alone and does not ask whether the key exists. With "\a" current, "b\" gives
// "\a\b" and an empty Key gives "\a"; at the root "b" gives "\b".
AnsiString TClIniFile::FullKey(const AnsiString& Key) const {
    AnsiString full;
    if (!Key.empty() && Key[0] == FDelimiter)
        full = Key;
    else if (FCurrentPath.size() == 1 && FCurrentPath[0] == FDelimiter)
        full = FCurrentPath + Key;
    else
        full = FCurrentPath + FDelimiter + Key;
    if (full.size() > 1 && full.back() == FDelimiter) full.pop_back();
    return full;
}

// The last part of the full path: "b" for "\a\b", and an empty text for the root.
AnsiString TClIniFile::OwnKey(const AnsiString& Key) const {
    const AnsiString full = FullKey(Key);
    const size_t last = full.rfind(FDelimiter);
    return last == AnsiString::npos ? full : full.substr(last + 1);
}

// The full path without its last part: "\a" for "\a\b". A key directly below the root gives an
// empty text, as nothing stands before its delimiter.
AnsiString TClIniFile::ParentKey(const AnsiString& Key) const {
    const AnsiString full = FullKey(Key);
    const size_t last = full.rfind(FDelimiter);
    return last == AnsiString::npos ? AnsiString() : full.substr(0, last);
}

// ---------------------------------------------------------------------------------------------------
// Value entries

TClIniEntry* TClIniFile::GetValueEntry(const AnsiString& Key, const AnsiString& ValueName) {
    CheckFileMode("GetValueEntry method is not available when using registry.");
    // The current key is put back on return. The entry found stays valid, because restoring moves
    // only the current position and changes no entry.
    TKeyRestore restore(*this);
    if (!OpenKey(Key, false)) return nullptr;
    // Keys and values share one set of names, so the entry found can be a subkey; callers that
    // need a plain value test GetIsKey.
    if (!ValueName.empty()) return FCurrentEntry->GetValue(ValueName);
    // Without a ValueName the key's own entry is meant. The root is never handed out, so the
    // callers that go on to GetParent always find a parent.
    return FCurrentEntry == FRoot.get() ? nullptr : FCurrentEntry;
}

// Gives the caller an entry without a value, ready to be filled, and makes the key and the entry
// where they are missing. An entry that exists keeps its name and its children and loses only its
// value.
TClIniEntry* TClIniFile::CreateValue(const AnsiString& Key, const AnsiString& ValueName) {
    CheckFileMode("CreateValue method is not available when using registry.");
    // Tested before OpenKey, which creates missing keys: a refused name thus leaves no new key
    // behind.
    if (Clini::CannotBeInLine(ValueName)) return nullptr;
    TKeyRestore restore(*this);
    if (!OpenKey(Key, true)) return nullptr;
    TClIniEntry* entry = nullptr;
    if (ValueName.empty()) {
        // A key's own value lives on the key's entry; the root never holds one.
        if (FCurrentEntry == FRoot.get()) return nullptr;
        entry = FCurrentEntry;
        entry->Invalidate();
    } else {
        entry = FCurrentEntry->GetValue(ValueName);
        if (entry != nullptr)
            entry->Invalidate();
        else
            entry = FCurrentEntry->AddChild(ValueName, false);
    }
    Changed();
    return entry;
}

void TClIniFile::SetValueType(const AnsiString& Key, const AnsiString& ValueName, TClValueType ValueType) {
    CheckFileMode("SetValueType method is not available when using registry.");
    if (TClIniEntry* entry = CreateValue(Key, ValueName)) {
        entry->SetValueType(ValueType);
        Changed();
    }
}

bool TClIniFile::ValueExists(const AnsiString& Key, const AnsiString& ValueName) {
    if (FUseRegistry) return RegValueExists(Key, ValueName);
    TClIniEntry* entry = GetValueEntry(Key, ValueName);
    // An entry that is a key does not count, even if it has a value of its own; so in file mode an
    // empty ValueName gives false.
    return entry != nullptr && !entry->GetIsKey();
}

TClValueType TClIniFile::GetValueType(const AnsiString& Key, const AnsiString& ValueName) {
    if (FUseRegistry) return RegGetValueType(Key, ValueName);
    TClIniEntry* entry = GetValueEntry(Key, ValueName);
    return entry != nullptr ? entry->GetValueType() : evtUnknown;
}

// ---------------------------------------------------------------------------------------------------
// Reads

bool TClIniFile::ReadBool(const AnsiString& Key, const AnsiString& ValueName, bool Default, bool& Value) {
    if (FUseRegistry) return RegReadBool(Key, ValueName, Default, Value);
    // Set first, so that each way out that finds no usable value leaves the default.
    Value = Default;
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr) return false;
    switch (entry->GetValueType()) {
    case evtBoolean:
        Value = entry->GetBoolValue();
        return true;
    // An integer serves as a boolean, with everything but 0 as true. Text is not interpreted.
    case evtInt:
        Value = entry->GetIntValue() != 0;
        return true;
    default:
        return false;
    }
}

bool TClIniFile::ReadInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Default,
                             int32_t& Value) {
    if (FUseRegistry) return RegReadInteger(Key, ValueName, Default, Value);
    Value = Default;
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr) return false;
    if (entry->GetValueType() == evtInt) {
        Value = entry->GetIntValue();
        return true;
    }
    // A number kept as text is usable, but it is not an integer value.
    if (entry->GetValueType() == evtString) Value = StrToIntDef(entry->GetStringValue(), Default);
    // So the result tells the type and Value can be used all the same: the text "42" gives 42
    // together with false.
    return false;
}

bool TClIniFile::ReadString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Default,
                            AnsiString& Value) {
    if (FUseRegistry) return RegReadString(Key, ValueName, Default, Value);
    Value = Default;
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr) return false;
    switch (entry->GetValueType()) {
    case evtBoolean:
    case evtInt:
    case evtString:
    case evtBinary:
    case evtDouble:
        // Every stored value has a text: the text a file gave it, or the one the text file would hold.
        Value = Clini::ValueText(*entry, false);
        return true;
    case evtMultiString:
        Value = entry->GetMultiString()->GetTextStr();
        return true;
    // An entry that has no value yet, such as a key that only holds others, leaves the default in
    // place.
    default:
        return false;
    }
}

// Unlike the other reads, Value is not set to Default at the start, because one case below has to
// leave it as it was. The caller should therefore give it a value before the call.
bool TClIniFile::ReadDouble(const AnsiString& Key, const AnsiString& ValueName, double Default,
                            double& Value) {
    if (FUseRegistry) return RegReadDouble(Key, ValueName, Default, Value);
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry != nullptr && entry->GetValueType() == evtDouble) {
        Value = entry->GetDoubleValue();
        return true;
    }
    if (entry != nullptr && entry->GetValueType() == evtString) {
        // Text in the split form still gives its double; text without "." leaves Value alone.
        double parsed = 0;
        int32_t code = 0;
        ValFloat(entry->GetStringValue(), parsed, code);
        if (code == 0)
            Value = parsed;
        else if (code != -1)
            Value = Default;
        return false;
    }
    Value = Default;
    return false;
}

// Size is the room in Buffer on entry and the stored length on return. With a block of 10 bytes
// and a Size of 4, Size becomes 10, the result is false and Buffer is untouched, so a call with 0
// asks for the length. When no binary value is found, Size stays as it was.
bool TClIniFile::ReadBinary(const AnsiString& Key, const AnsiString& ValueName, void* Buffer, int32_t& Size) {
    if (FUseRegistry) return RegReadBinary(Key, ValueName, Buffer, Size);
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr || entry->GetValueType() != evtBinary) return false;
    const auto& block = entry->GetBinary();
    const auto stored = static_cast<int32_t>(block.size());
    if (Size < stored) {
        Size = stored;
        return false;
    }
    // With an empty block nothing is copied, so Buffer may be null in that case.
    if (stored > 0) std::memcpy(Buffer, block.data(), block.size());
    Size = stored;
    return true;
}

bool TClIniFile::ReadMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings) {
    if (FUseRegistry) return RegReadMultiString(Key, ValueName, Strings);
    const TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr || entry->GetValueType() != evtMultiString || Strings == nullptr) return false;
    Strings->Assign(entry->GetMultiString());
    return true;
}

bool TClIniFile::ReadRect(const AnsiString& Key, const AnsiString& ValueName, const TRect& Default,
                          TRect& Value) {
    AnsiString text;
    // The default takes the same way through text as a stored value, so one conversion serves both
    // cases.
    const bool found = ReadString(Key, ValueName, RectToString(Default), text);
    Value = StringToRect(text);
    return found;
}

bool TClIniFile::ReadColor(const AnsiString& Key, const AnsiString& ValueName, TColor Default,
                           TColor& Value) {
    AnsiString text;
    const bool found = ReadString(Key, ValueName, ColorToString(Default), text);
    Value = Default;
    // Without a "." the text is a colour as ColorToString writes it, or one with "#" in front,
    // which is removed before the conversion.
    if (text.find('.') == AnsiString::npos) {
        if (!text.empty() && text[0] == '#') text.erase(0, 1);
        Value = StringToColor(text);
        return found;
    }
    // "R.G.B" in decimal.
    int32_t parts[3] = {};
    size_t start = 0;
    // The first two parts end at a "." and the third takes all the rest. A missing or unreadable
    // part gives false, and Value still holds the default set above.
    for (int i = 0; i < 3; ++i) {
        size_t end = i < 2 ? text.find('.', start) : text.size();
        if (end == AnsiString::npos || !TryStrToInt(text.substr(start, end - start), parts[i])) return false;
        start = end + 1;
    }
    // Red is in the lowest byte: "255.128.0" gives 255 + 128 * 256 = 33023. Only the low eight
    // bits of each part count, so 300 acts as 44.
    Value = (parts[0] & 0xFF) + (parts[1] & 0xFF) * 256 + (parts[2] & 0xFF) * 65536;
    return found;
}

// ---------------------------------------------------------------------------------------------------
// Writes

template <typename TStore>
bool TClIniFile::WriteEntry(const AnsiString& Key, const AnsiString& ValueName, TStore&& Store) {
    // The common way of all writes in file mode: CreateValue supplies an emptied entry, and Store
    // puts the new value in. A false result means that the key or the entry could not be made, and
    // Store has not been called.
    TClIniEntry* entry = CreateValue(Key, ValueName);
    if (entry == nullptr) return false;
    Store(*entry);
    Changed();
    // Last, so that a store without LazyWrite saves the new value and not the emptied entry.
    SaveIfEager();
    return true;
}

bool TClIniFile::WriteBool(const AnsiString& Key, const AnsiString& ValueName, bool Value) {
    // Registry mode writes a boolean as the integer 1 or 0.
    if (FUseRegistry) return RegWriteInteger(Key, ValueName, Value ? 1 : 0);
    // Simple mode refuses booleans, as it does binaries and multi-strings; integers, doubles and
    // strings are accepted.
    if (FSimple) return false;
    return WriteEntry(Key, ValueName, [Value](TClIniEntry& E) { E.SetBool(Value); });
}

bool TClIniFile::WriteInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Value) {
    if (FUseRegistry) return RegWriteInteger(Key, ValueName, Value);
    return WriteEntry(Key, ValueName, [Value](TClIniEntry& E) { E.SetInt(Value); });
}

bool TClIniFile::WriteString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Value) {
    if (FUseRegistry) return RegWriteString(Key, ValueName, Value);
    return WriteEntry(Key, ValueName, [&Value](TClIniEntry& E) { E.SetString(Value); });
}

bool TClIniFile::WriteDouble(const AnsiString& Key, const AnsiString& ValueName, double Value) {
    // Registry mode stores a double as its raw bytes in a binary value, so nothing is lost in a
    // conversion to text.
    if (FUseRegistry) return RegWriteBinary(Key, ValueName, &Value, sizeof Value);
    return WriteEntry(Key, ValueName, [Value](TClIniEntry& E) { E.SetDouble(Value); });
}

bool TClIniFile::WriteBinary(const AnsiString& Key, const AnsiString& ValueName, const void* Buffer,
                             int32_t Size) {
    if (FUseRegistry) return RegWriteBinary(Key, ValueName, Buffer, Size);
    if (FSimple) return false;
    return WriteEntry(Key, ValueName, [Buffer, Size](TClIniEntry& E) { E.SetBinary(Buffer, Size); });
}

bool TClIniFile::WriteMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings) {
    if (FUseRegistry) return RegWriteMultiString(Key, ValueName, Strings);
    if (FSimple) return false;
    return WriteEntry(Key, ValueName, [Strings](TClIniEntry& E) { E.SetMultiString(Strings); });
}

bool TClIniFile::WriteRect(const AnsiString& Key, const AnsiString& ValueName, const TRect& Value) {
    // As text the rectangle takes the way of WriteString, which works in each mode, and ReadRect
    // reads it back through ReadString.
    return WriteString(Key, ValueName, RectToString(Value));
}

bool TClIniFile::WriteColor(const AnsiString& Key, const AnsiString& ValueName, TColor Value) {
    return WriteString(Key, ValueName, ColorToString(Value));
}

// ---------------------------------------------------------------------------------------------------
// Structure

bool TClIniFile::EnumNames(const AnsiString& Key, TStrings* Strings, bool SubKeys) {
    if (FUseRegistry) return RegEnumNames(Key, Strings, SubKeys);
    TKeyRestore restore(*this);
    // CanCreate is true here, so listing a missing key makes it and then finds it empty; the count
    // methods give 0 for it in file mode, not -1.
    if (!OpenKey(Key, true)) return false;
    for (int32_t i = 0; i < FCurrentEntry->GetSubCount(); ++i) {
        const TClIniEntry* child = FCurrentEntry->GetSub(i);
        // The names are appended, and what Strings already holds stays. A null list is allowed and
        // leaves only the result, which tells whether the key could be opened.
        if (child->GetIsKey() == SubKeys && Strings != nullptr) Strings->Add(child->GetName());
    }
    return true;
}

bool TClIniFile::EnumSubKeys(const AnsiString& Key, TStrings* Strings) {
    return EnumNames(Key, Strings, true);
}

bool TClIniFile::EnumValues(const AnsiString& Key, TStrings* Strings) {
    return EnumNames(Key, Strings, false);
}

// Returns -1 when the key can't be opened, to tell that apart from a key without subkeys.
int32_t TClIniFile::SubKeysCount(const AnsiString& Key) {
    TStringList names;
    return EnumNames(Key, &names, true) ? names.GetCount() : -1;
}

int32_t TClIniFile::ValuesCount(const AnsiString& Key) {
    TStringList names;
    return EnumNames(Key, &names, false) ? names.GetCount() : -1;
}

// An empty ValueName deletes the key itself, with everything below it.
bool TClIniFile::Delete(const AnsiString& Key, const AnsiString& ValueName) {
    if (FUseRegistry) return RegDelete(Key, ValueName);
    TClIniEntry* entry = GetValueEntry(Key, ValueName);
    if (entry == nullptr || entry == FRoot.get()) return false;
    TClIniEntry* parent = entry->GetParent();
    // When the current key is the deleted entry or lies inside it, the parent becomes current.
    // This has to come before DeleteChild, or FCurrentEntry would point at a destroyed entry.
    if (entry->Contains(FCurrentEntry)) {
        FCurrentEntry = parent;
        FCurrentPath = EntryPath(parent);
    }
    parent->DeleteChild(entry);
    Changed();
    return true;
}

bool TClIniFile::ClearKey(const AnsiString& Key) {
    if (FUseRegistry) return RegClearKey(Key);
    // The empty name asks for the key's own entry. For the root that is null, so the root is not
    // emptied here but by Clear.
    TClIniEntry* entry = GetValueEntry(Key, AnsiString());
    if (entry == nullptr || !entry->GetIsKey()) return false;
    // A current key below the cleared one is about to be destroyed, so the cleared key takes its
    // place. The cleared key survives, and if it is current itself nothing has to move.
    if (entry != FCurrentEntry && entry->Contains(FCurrentEntry)) {
        FCurrentEntry = entry;
        FCurrentPath = EntryPath(entry);
    }
    entry->ClearChildren();
    Changed();
    SaveIfEager();
    return true;
}

bool TClIniFile::Clear() {
    if (FUseRegistry) throw EClIniError("Clearing the whole registry is not allowed. Use ClearKey instead.");
    // From here until MakeRootCurrent the current entry may point at a destroyed key, so nothing
    // that uses it may come between the two calls.
    FRoot->ClearChildren();
    MakeRootCurrent();
    Changed();
    return true;
}

bool TClIniFile::RenameKey(const AnsiString& Key, const AnsiString& NewName) {
    CheckFileMode("Key can not be renamed when using registry.");
    // The root comes back as null and is refused, so the entry renamed has a parent whose children
    // can be searched for the new name.
    TClIniEntry* entry = GetValueEntry(Key, AnsiString());
    if (entry == nullptr || NewName.find(FDelimiter) != AnsiString::npos || Clini::CannotBeInLine(NewName))
        return false;
    // Keys and values of one key share one namespace: a value of that name would hide the key.
    const TClIniEntry* same = entry->GetParent()->GetValue(NewName);
    if (same != nullptr && same != entry) return false;
    const size_t last = Key.rfind(FDelimiter);
    const AnsiString sibling = (last == AnsiString::npos ? AnsiString() : Key.substr(0, last + 1)) + NewName;
    if (KeyExists(sibling)) return false;
    entry->SetName(NewName);
    // The current path contains the old name when the renamed key is the current one or lies above
    // it, so it is built again from the entries.
    if (entry->Contains(FCurrentEntry)) FCurrentPath = EntryPath(FCurrentEntry);
    Changed();
    return true;
}

bool TClIniFile::RenameValue(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& NewName) {
    if (FUseRegistry) return RegRenameValue(Key, ValueName, NewName);
    TClIniEntry* entry = GetValueEntry(Key, ValueName);
    // A delimiter in the new name is refused, because a path with that name would be read as two
    // parts.
    if (entry == nullptr || NewName.find(FDelimiter) != AnsiString::npos || Clini::CannotBeInLine(NewName))
        return false;
    if (entry->GetParent()->GetValue(NewName) != nullptr) return false;
    entry->SetName(NewName);
    // The entry can be a key too, by an empty ValueName or one that names a subkey, so the current
    // path may run through it.
    if (entry->Contains(FCurrentEntry)) FCurrentPath = EntryPath(FCurrentEntry);
    Changed();
    return true;
}

bool TClIniFile::MoveEntry(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& NewKey) {
    CheckFileMode("MoveEntry method is not available when using registry.");
    TClIniEntry* child = nullptr;
    TClIniEntry* target = nullptr;
    {
        // The block ends before the move, so that the caller's current key is back when the path
        // is built again below.
        TKeyRestore restore(*this);
        if (!OpenKey(Key, false)) return false;
        child = FCurrentEntry->GetValue(ValueName);
        if (child == nullptr) return false;
        // A relative NewKey is taken from Key. Only an existing key can take the entry: a missing one
        // would lose it, one inside the entry would make a cycle, and a name already there would hide
        // one of the two.
        if (!OpenKey(NewKey, false)) return false;
        target = FCurrentEntry;
        // The deepest entry moved must not lie below MaxKeyDepth + 1, the limit
        // SubtreeIsConsistent checks. A key holding only values, moved into a target of depth 2,
        // puts its values at 2 + 1 + 1 = 4.
        if (child->Contains(target) || DepthOf(target) + 1 + HeightOf(child) > MaxKeyDepth + 1) return false;
        TClIniEntry* same = target->GetValue(child->GetName());
        if (same != nullptr && same != child) return false;
    }
    // Ownership passes from the old parent to target. The result can be ignored: the child came
    // out of a parent's list and target is not null, so nothing is handed back.
    child->SetParent(target);
    // A current key that was moved along has the same entry but another path.
    if (child->Contains(FCurrentEntry)) FCurrentPath = EntryPath(FCurrentEntry);
    Changed();
    return true;
}
