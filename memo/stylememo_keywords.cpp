// Kelvor styled-text memo: the keyword list, the start/stop key list, their storage in forms and in
// INI-style lines, and the highlighter base class.
#include "memo/stylememo.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Options written to forms carry this bit, so that the reader knows the form with three reserved
// integers from the older one.
constexpr int32_t NewFormMark = 128;
// Keys per block of the start/stop key list.
constexpr uint16_t KeysPerBlock = 512;

// Records are added as raw StartStopInfo blocks and have a trivial destructor, so the four texts
// each one points to are not freed with it; FreeTexts has to do that before a record goes away.
static_assert(std::is_trivially_copyable_v<StartStopInfo>, "start/stop keys are records of a block array");

// The change is made in place on a copy, so the result is as long as S. Recompute relies on this:
// it takes Len from Keyword while Compare may hold the upper-case form.
AnsiString UpperCopy(TpmUpperCase Type, const AnsiString& S) {
    AnsiString r = S;
    UpperCaseText(Type, r.data(), static_cast<int32_t>(r.size()));
    return r;
}

// The size plus one takes the terminating zero along. The caller owns the block and must release
// it with delete[], as FreeTexts and MakeCompare do.
char* DupText(const AnsiString& S) {
    auto* p = new char[S.size() + 1];
    std::memcpy(p, S.c_str(), S.size() + 1);
    return p;
}

// Used on the type of the next value in a form stream, to tell optional reserved integers from
// whatever may stand there instead.
bool IsInteger(TValueType V) {
    return V == vaInt8 || V == vaInt16 || V == vaInt32 || V == vaInt64;
}

// The numbers after the "=" of an INI-style line: each up to the next "," or the end. False when fewer
// than Count are there or one of the first Count is not an integer.
bool ReadNumbers(const AnsiString& Text, size_t Count, std::vector<int32_t>& Out) {
    Out.clear();
    size_t at = 0;
    while (Out.size() < Count) {
        // After the last number, at is one past the end of the text: "1,2" with Count 3 reaches at
        // = 4 against a size of 3 and gives up here, before substr is asked to start beyond the
        // text.
        if (at > Text.size()) return false;
        size_t comma = Text.find(',', at);
        if (comma == AnsiString::npos) comma = Text.size();
        int32_t v = 0;
        if (!Sysutils::TryStrToInt(Text.substr(at, comma - at), v)) return false;
        Out.push_back(v);
        at = comma + 1;
    }
    return true;
}

// Whether the settings read from a line fit their fields: five word options, four font styles, a 16-bit
// cursor.
bool FitsFields(int32_t Options, int32_t Style, int32_t Cursor) {
    // The callers convert these numbers to bit sets and a TCursor without further checks, so a
    // line that fails here has to be skipped.
    return Options >= 0 && Options < 32 && Style >= 0 && Style < 16 && Cursor >= INT16_MIN &&
           Cursor <= INT16_MAX;
}

// Each number is followed by a comma, the last one too: 1 and 2 give "1,2,". ReadNumbers stops
// after the count it was asked for, so the trailing comma does no harm.
AnsiString IniNumbers(std::initializer_list<int64_t> Values) {
    AnsiString r;
    for (int64_t v : Values)
        r += Sysutils::IntToStr(v) + ",";
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TKeywordList

void TKeywordList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Every change to FList or FUpperCase ends here, so that Compare, Len, FMaxLength and FFlags keep
// up with the keys. During an update the work is put off until SetUpdateState(false).
void TKeywordList::Changed() {
    if (!FUpdating) Recompute();
}

void TKeywordList::Recompute() {
    FMaxLength = 0;
    // kfAllMatchCase starts set and the first key without woMatchCase clears it, so an empty list
    // keeps it. The other two flags work the other way round: one key with the option is enough to
    // set them.
    FFlags = kfAllMatchCase;
    for (TKeyInfoLen& k : FList) {
        const bool exact = k.Info.Options.Contains(woMatchCase);
        // Compare holds the text as typed for keys with woMatchCase and the upper-case form for
        // the others, so it depends on FUpperCase as well as on Keyword and must be remade when
        // any of these changes.
        k.Compare = exact ? k.Keyword : UpperCopy(FUpperCase, k.Keyword);
        k.Len = static_cast<int32_t>(k.Keyword.size());
        FMaxLength = std::max(FMaxLength, k.Len);
        if (!exact) FFlags &= static_cast<uint8_t>(~kfAllMatchCase);
        if (k.Info.Options.Contains(woFirstParWord)) FFlags |= kfFirstParWord;
        if (k.Info.Options.Contains(woFirstNonBlank)) FFlags |= kfFirstNonBlank;
    }
}

// The end of an update recomputes without asking whether anything changed, since Changed kept no
// record of the calls it passed over.
void TKeywordList::SetUpdateState(bool Updating) {
    FUpdating = Updating;
    if (!Updating) Recompute();
}

void TKeywordList::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TKeywordList*>(Source)) {
        if (other == this) return;
        FList = other->FList;
        // The copied Compare texts were made with the other list's upper-case type. This list
        // keeps its own FUpperCase, so they have to be made anew.
        Changed();
        return;
    }
    TStrings::Assign(Source);
}

AnsiString TKeywordList::Get(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Keyword;
}

void TKeywordList::Clear() {
    FList.clear();
    Changed();
}

void TKeywordList::Delete(int Index) {
    CheckIndex(Index);
    FList.erase(FList.begin() + Index);
    Changed();
}

void TKeywordList::Insert(int Index, const AnsiString& S) {
    // Unlike CheckIndex, an Index equal to the count is allowed here and appends.
    if (Index < 0 || Index > GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    TKeyInfoLen k;
    k.Keyword = S;
    FList.insert(FList.begin() + Index, k);
    Changed();
}

// Appends without looking for duplicates, so the same keyword may occur more than once. The result
// is the index of the new key, which is the last one.
int TKeywordList::AddKeyWord(const AnsiString& Keyword, TWordOptions Options, TFontStyles Style,
                             int32_t Context, TCursor Cursor, TColor Backgnd, TColor Foregnd) {
    TKeyInfoLen k;
    k.Keyword = Keyword;
    k.Info = TKeywordInfo{Options, Style, Context, Cursor, Backgnd, Foregnd};
    FList.push_back(k);
    Changed();
    return GetCount() - 1;
}

void TKeywordList::setKeywords(int Index, const AnsiString& Value) {
    CheckIndex(Index);
    FList[static_cast<size_t>(Index)].Keyword = Value;
    Changed();
}

// The result is a copy. A change to it reaches the list only through setKeyInfo, which also brings
// the flags up to date.
TKeywordInfo TKeywordList::getKeyInfo(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Info;
}

void TKeywordList::setKeyInfo(int Index, const TKeywordInfo& Info) {
    CheckIndex(Index);
    TKeyInfoLen& k = FList[static_cast<size_t>(Index)];
    k.Info = Info;
    // The reserved integers belong to the settings that were just replaced, so they go back to
    // zero rather than stay with the new ones.
    std::fill(std::begin(k.Reserved), std::end(k.Reserved), 0);
    Changed();
}

void TKeywordList::setUpperCaseType(TpmUpperCase Value) {
    if (Value == FUpperCase) return;
    FUpperCase = Value;
    Changed();
}

// Writes one line per key, such as "begin=1,0,0,0,0,0,0,0,": options, style, context, cursor, the
// two colours and two reserved integers. A null Strings is ignored.
void TKeywordList::SaveToIniStrings(TStrings* Strings) {
    if (Strings == nullptr) return;
    Classes::WithUpdate(*Strings, [&] {
        Strings->Clear();
        for (const TKeyInfoLen& k : FList)
            Strings->Add(
                k.Keyword + "=" +
                IniNumbers({static_cast<int64_t>(k.Info.Options.ToBits()),
                            static_cast<int64_t>(k.Info.Style.ToBits()), k.Info.Context, k.Info.Cursor,
                            k.Info.Backgnd, k.Info.Foregnd, k.Reserved[0], k.Reserved[1]}));
    });
}

// Replaces the whole list, so a null Strings leaves it empty. Lines that cannot be read are
// skipped and the rest still load.
void TKeywordList::LoadFromIniStrings(TStrings* Strings) {
    BeginUpdate();
    {
        // EndUpdate runs on every way out, also when an exception is thrown; otherwise FUpdating
        // would stay set and later changes would no longer be computed. Inside the update,
        // AddKeyWord does not recompute the whole list for each line.
        TScopeFinally end([this] { EndUpdate(); });
        Clear();
        std::vector<int32_t> n;
        for (int i = 0; Strings != nullptr && i < Strings->GetCount(); ++i) {
            const AnsiString line = Strings->Get(i);
            const size_t eq = line.find('=');
            // A line needs at least one character before its first "=", as an empty keyword is not
            // taken.
            if (eq == AnsiString::npos || eq == 0) continue;
            // Six numbers are enough; whatever follows them is not looked at. Values out of range
            // drop the whole line, while ReadKeys masks them to the valid bits.
            if (!ReadNumbers(line.substr(eq + 1), 6, n) || !FitsFields(n[0], n[1], n[3])) continue;
            AddKeyWord(line.substr(0, eq), TWordOptions::FromBits(static_cast<uint64_t>(n[0])),
                       TFontStyles::FromBits(static_cast<uint64_t>(n[1])), n[2], static_cast<TCursor>(n[3]),
                       n[4], n[5]);
        }
    }
}

void TKeywordList::DefineProperties(TFiler* Filer) {
    // The last argument is whether there is anything to write, so an empty list puts no "Strings"
    // property into the form.
    Filer->DefineProperty(
        "Strings", [this](TReader* Reader) { ReadKeys(Reader); },
        [this](TWriter* Writer) { WriteKeys(Writer); }, GetCount() > 0);
}

void TKeywordList::ReadKeys(TReader* Reader) {
    Reader->ReadListBegin();
    BeginUpdate();
    {
        // The keys below go straight into FList without a call of Changed. The Recompute at the
        // end of the update is what fills in their Compare and Len, and it also runs when the
        // reader throws halfway.
        TScopeFinally end([this] { EndUpdate(); });
        Clear();
        while (!Reader->EndOfList()) {
            TKeyInfoLen k;
            k.Keyword = Reader->ReadString();
            const int32_t options = Reader->ReadInteger();
            // The mask drops the form mark along with any unknown bits: 133 is 128 + 5 and leaves
            // options 5.
            k.Info.Options = TWordOptions::FromBits(static_cast<uint64_t>(options & 0x1F));
            k.Info.Style = TFontStyles::FromBits(static_cast<uint64_t>(Reader->ReadInteger() & 0x0F));
            k.Info.Context = Reader->ReadInteger();
            k.Info.Cursor = static_cast<TCursor>(Reader->ReadInteger());
            k.Info.Backgnd = Reader->ReadInteger();
            k.Info.Foregnd = Reader->ReadInteger();
            // The mark settles how many integers follow. Without it, the next value is looked at
            // first: an integer can only be a reserved one, as the next key would begin with its
            // string.
            if ((options & NewFormMark) != 0) {
                for (int32_t& r : k.Reserved)
                    r = Reader->ReadInteger();
            } else if (IsInteger(Reader->NextValue())) {
                // The older form: two reserved integers.
                k.Reserved[0] = Reader->ReadInteger();
                k.Reserved[1] = Reader->ReadInteger();
            }
            FList.push_back(k);
        }
        Reader->ReadListEnd();
    }
}

// The order of the values must match ReadKeys exactly, since the stream holds no names for them.
// The mark goes with every key, not once for the list.
void TKeywordList::WriteKeys(TWriter* Writer) {
    Writer->WriteListBegin();
    for (const TKeyInfoLen& k : FList) {
        Writer->WriteString(k.Keyword);
        Writer->WriteInteger(static_cast<int64_t>(k.Info.Options.ToBits()) | NewFormMark);
        Writer->WriteInteger(static_cast<int64_t>(k.Info.Style.ToBits()));
        Writer->WriteInteger(k.Info.Context);
        Writer->WriteInteger(k.Info.Cursor);
        Writer->WriteInteger(k.Info.Backgnd);
        Writer->WriteInteger(k.Info.Foregnd);
        for (int32_t r : k.Reserved)
            Writer->WriteInteger(r);
    }
    Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------------------------------
// TStartStopKeyList

TStartStopKeyList::TStartStopKeyList()
    : TDynArray2(sizeof(StartStopInfo), sizeof(StartStopInfo), KeysPerBlock) {}

TStartStopKeyList::~TStartStopKeyList() {
    // The texts have to go first, while the records holding the only pointers to them can still be
    // reached.
    for (int32_t i = 0; i < GetCount(); ++i)
        FreeTexts(Key(i));
}

// The pointers are set to null after the release, so a second call on the same record does
// nothing.
void TStartStopKeyList::FreeTexts(StartStopInfo& Info) {
    for (char** p : {&Info.StartCompare, &Info.StopCompare, &Info.StartKey, &Info.StopKey}) {
        delete[] * p;
        *p = nullptr;
    }
}

// Remakes both compare texts from the keys and options and frees the earlier ones itself, so it
// can run on a new zeroed record as well as on one already in the list.
void TStartStopKeyList::MakeCompare(StartStopInfo& Info) {
    delete[] Info.StartCompare;
    delete[] Info.StopCompare;
    // Cleared before the new texts are made: should an allocation below throw, the record holds
    // null and not pointers to freed memory, which FreeTexts would free again.
    Info.StartCompare = nullptr;
    Info.StopCompare = nullptr;
    const bool exact = Info.Options.Contains(woMatchCase);
    Info.StartCompare = DupText(exact ? AnsiString(Info.StartKey) : UpperCopy(FUpperCase, Info.StartKey));
    Info.StopCompare = DupText(exact ? AnsiString(Info.StopKey) : UpperCopy(FUpperCase, Info.StopKey));
}

// Derives the flags and the longest lengths from all keys. It must run after each change of
// options, key options or lengths. A key with ssoParStop and an empty stop text counts with a stop
// length of 2, one of length 5 stays at 5.
void TStartStopKeyList::Recount() {
    FFlags = kfAllMatchCase;
    FMaxStartLen = 0;
    FMaxStopLen = 0;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const StartStopInfo& k = GetKey(i);
        if (!k.Options.Contains(woMatchCase)) FFlags &= static_cast<uint8_t>(~kfAllMatchCase);
        if (k.Options.Contains(woFirstParWord)) FFlags |= kfFirstParWord;
        if (k.Options.Contains(woFirstNonBlank)) FFlags |= kfFirstNonBlank;
        FMaxStartLen = std::max(FMaxStartLen, k.StartLen);
        // A run that ends with its paragraph ends at the two characters of the break.
        FMaxStopLen = std::max<uint16_t>(
            FMaxStopLen, k.KeyOptions.Contains(ssoParStop) ? std::max<uint16_t>(k.StopLen, 2) : k.StopLen);
    }
    // The separator flags of new or changed keys are not worked out yet, so the next Prepare has
    // to go through the list again.
    FPrepared = false;
}

// Builds a complete record, with its own copies of the texts, before it enters the list; Recount
// then takes it into the totals. The result is the index callers use to fill in the fields that
// have no parameter here.
int TStartStopKeyList::AddStartStopKey(const AnsiString& Start, const AnsiString& Stop, TWordOptions Options,
                                       TFontStyles Style, int32_t Context, TCursor Cursor, TColor Backgnd,
                                       TColor Foregnd, bool ParStop) {
    StartStopInfo k{};
    k.Options = Options;
    k.Style = Style;
    k.Context = Context;
    k.Cursor = Cursor;
    k.Backgnd = Backgnd;
    k.Foregnd = Foregnd;
    // Keys are matched against one paragraph: longer ones than 65535 characters never match.
    const AnsiString start = Start.substr(0, UINT16_MAX);
    const AnsiString stop = Stop.substr(0, UINT16_MAX);
    k.StartKey = DupText(start);
    k.StopKey = DupText(stop);
    k.StartLen = static_cast<uint16_t>(start.size());
    k.StopLen = static_cast<uint16_t>(stop.size());
    k.SameStart = -1;
    if (ParStop) k.KeyOptions.Include(ssoParStop);
    // The search below compares StartCompare, so the compare texts must exist before it starts.
    MakeCompare(k);
    // SameStart is the index of the first earlier key with equal options and an equal compare
    // text, or -1. If keys 0 and 2 start alike, a further such key gets 0, not 2. The index is
    // held in 16 bits, so the search ends below INT16_MAX.
    for (int32_t i = 0; i < GetCount() && i < INT16_MAX; ++i) {
        const StartStopInfo& e = GetKey(i);
        if (e.Options == Options && std::strcmp(e.StartCompare, k.StartCompare) == 0) {
            k.SameStart = static_cast<int16_t>(i);
            break;
        }
    }
    // The list takes over the four texts with the record. The local k has no destructor that would
    // free them, and they must not be freed here.
    const int index = Add(&k);
    Recount();
    return index;
}

void TStartStopKeyList::Clear() {
    // SetCount(0) drops the records, so their texts must be freed before it.
    for (int32_t i = 0; i < GetCount(); ++i)
        FreeTexts(Key(i));
    SetCount(0);
    SetCapacity(KeysPerBlock);
    Recount();
}

void TStartStopKeyList::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TStartStopKeyList*>(Source);
    if (other == nullptr) {
        TDynArray2::Assign(Source);
        return;
    }
    // Clear would otherwise empty the source before it is read.
    if (other == this) return;
    Clear();
    // Set before any key is added, since AddStartStopKey makes the compare texts with it. Unlike
    // TKeywordList, this list takes over the upper-case type of its source.
    FUpperCase = other->FUpperCase;
    for (int32_t i = 0; i < other->GetCount(); ++i) {
        const StartStopInfo& k = other->GetKey(i);
        // Adding the keys anew gives this list its own texts; copying the records would leave two
        // lists freeing the same memory. ParStop is false only for the moment, as KeyOptions is
        // copied whole below.
        const int n = AddStartStopKey(k.StartKey, k.StopKey, k.Options, k.Style, k.Context, k.Cursor,
                                      k.Backgnd, k.Foregnd, false);
        std::copy(std::begin(k.Reserved), std::end(k.Reserved), Key(n).Reserved);
        Key(n).KeyOptions = k.KeyOptions;
    }
    // AddStartStopKey counted each key before its KeyOptions were set, so the longest stop length
    // may still lack the minimum for ssoParStop.
    Recount();
}

void TStartStopKeyList::setUpperCaseType(TpmUpperCase Value) {
    if (Value == FUpperCase) return;
    FUpperCase = Value;
    // Keys and lengths stay as they are; only the compare texts depend on the upper-case type, and
    // MakeCompare frees the old ones.
    for (int32_t i = 0; i < GetCount(); ++i)
        MakeCompare(Key(i));
}

// Works out, for whole-word keys, at which ends of the start and stop texts a separator is still
// needed. Once FPrepared is set, a call returns without looking at Separators, until Recount
// clears the flag.
void TStartStopKeyList::Prepare(const TpmCharSet& Separators) {
    if (FPrepared) return;
    auto needs = [&](bool Whole, const char* Text, uint16_t Len, bool Last) {
        if (!Whole || Len == 0) return false;
        // An end that is itself a separator needs none beside it. If letters are not separators,
        // "begin" needs one on both sides; a key "(" needs none when "(" is in the set. The zero
        // length was ruled out above, so Len - 1 is valid.
        return !Separators.Contains(static_cast<uint8_t>(Text[Last ? Len - 1 : 0]));
    };
    for (int32_t i = 0; i < GetCount(); ++i) {
        StartStopInfo& k = Key(i);
        const bool whole = k.Options.Contains(woWholeWordsOnly);
        k.StartFirstSep = needs(whole, k.StartKey, k.StartLen, false);
        k.StartLastSep = needs(whole, k.StartKey, k.StartLen, true);
        k.StopFirstSep = needs(whole, k.StopKey, k.StopLen, false);
        k.StopLastSep = needs(whole, k.StopKey, k.StopLen, true);
    }
    FPrepared = true;
}

// Writes lines such as "{|}=0,0,5,0,0,0,1,0,0,": start and stop text, then options, style,
// context, cursor, the two colours, the key options and two reserved integers.
void TStartStopKeyList::SaveToIniStrings(TStrings* Strings) {
    if (Strings == nullptr) return;
    Classes::WithUpdate(*Strings, [&] {
        Strings->Clear();
        for (int32_t i = 0; i < GetCount(); ++i) {
            const StartStopInfo& k = GetKey(i);
            Strings->Add(
                AnsiString(k.StartKey) + "|" + k.StopKey + "=" +
                IniNumbers({static_cast<int64_t>(k.Options.ToBits()), static_cast<int64_t>(k.Style.ToBits()),
                            k.Context, k.Cursor, k.Backgnd, k.Foregnd,
                            static_cast<int64_t>(k.KeyOptions.ToBits()), k.Reserved[0], k.Reserved[1]}));
        }
    });
}

void TStartStopKeyList::LoadFromIniStrings(TStrings* Strings) {
    Clear();
    std::vector<int32_t> n;
    for (int i = 0; Strings != nullptr && i < Strings->GetCount(); ++i) {
        const AnsiString line = Strings->Get(i);
        const size_t eq = line.find('=');
        if (eq == AnsiString::npos) continue;
        const AnsiString keys = line.substr(0, eq);
        const size_t bar = keys.find('|');
        // Without a bar, find gives npos and substr returns the whole text: the line then has a
        // start key and an empty stop key.
        const AnsiString start = keys.substr(0, bar);
        const AnsiString stop = bar == AnsiString::npos ? AnsiString() : keys.substr(bar + 1);
        if (start.empty()) continue;
        if (!ReadNumbers(line.substr(eq + 1), 7, n) || !FitsFields(n[0], n[1], n[3])) continue;
        // Of the seventh number only the lowest bit is used, as the paragraph-stop flag; in a line
        // ending "1,0,0," after six numbers it is set.
        AddStartStopKey(start, stop, TWordOptions::FromBits(static_cast<uint64_t>(n[0])),
                        TFontStyles::FromBits(static_cast<uint64_t>(n[1])), n[2], static_cast<TCursor>(n[3]),
                        n[4], n[5], (n[6] & 1) != 0);
    }
}

void TStartStopKeyList::DefineProperties(TFiler* Filer) {
    Filer->DefineProperty(
        "Keys", [this](TReader* Reader) { ReadKeys(Reader); }, [this](TWriter* Writer) { WriteKeys(Writer); },
        GetCount() > 0);
}

void TStartStopKeyList::ReadKeys(TReader* Reader) {
    Reader->ReadListBegin();
    Clear();
    while (!Reader->EndOfList()) {
        const AnsiString start = Reader->ReadString();
        const AnsiString stop = Reader->ReadString();
        const int32_t options = Reader->ReadInteger();
        const int32_t style = Reader->ReadInteger();
        const int32_t context = Reader->ReadInteger();
        const int32_t cursor = Reader->ReadInteger();
        const int32_t back = Reader->ReadInteger();
        const int32_t fore = Reader->ReadInteger();
        int32_t reserved[3] = {0, 0, 0};
        const bool newForm = (options & NewFormMark) != 0;
        // Only a boolean or the optional integers can stand here, so the type of the next value
        // decides. The new form has its reserved integers after the boolean instead.
        if (!newForm && IsInteger(Reader->NextValue())) {
            // The older form: two reserved integers before the paragraph-stop flag.
            reserved[0] = Reader->ReadInteger();
            reserved[1] = Reader->ReadInteger();
        }
        const bool parStop = Reader->ReadBoolean();
        int32_t keyOptions = 0;
        if (newForm) {
            reserved[0] = Reader->ReadInteger();
            reserved[1] = Reader->ReadInteger();
            const int32_t packed = Reader->ReadInteger();
            // Undoes the packing in WriteKeys: 83 is 5 * 16 + 3, which gives key options 3 and a
            // third reserved integer of 5.
            keyOptions = packed & 0x0F;
            reserved[2] = packed >> 4;
        }
        const int n =
            AddStartStopKey(start, stop, TWordOptions::FromBits(static_cast<uint64_t>(options & 0x1F)),
                            TFontStyles::FromBits(static_cast<uint64_t>(style & 0x0F)), context,
                            static_cast<TCursor>(cursor), back, fore, parStop);
        StartStopInfo& k = Key(n);
        k.KeyOptions = TssOptions::FromBits(static_cast<uint64_t>(keyOptions & 0x07));
        // The line above replaced the options set by AddStartStopKey. In the older form keyOptions
        // is 0, so the flag would be lost without this.
        if (parStop) k.KeyOptions.Include(ssoParStop);
        std::copy(std::begin(reserved), std::end(reserved), k.Reserved);
    }
    Reader->ReadListEnd();
    // KeyOptions were set after each key was counted, and a packed ssoParStop can be there even
    // when the boolean was false.
    Recount();
}

// The values must stay in the order ReadKeys takes them. The paragraph-stop flag is written twice,
// as a boolean, which the older form has too, and within the key options.
void TStartStopKeyList::WriteKeys(TWriter* Writer) {
    Writer->WriteListBegin();
    for (int32_t i = 0; i < GetCount(); ++i) {
        const StartStopInfo& k = GetKey(i);
        Writer->WriteString(k.StartKey);
        Writer->WriteString(k.StopKey);
        Writer->WriteInteger(static_cast<int64_t>(k.Options.ToBits()) | NewFormMark);
        Writer->WriteInteger(static_cast<int64_t>(k.Style.ToBits()));
        Writer->WriteInteger(k.Context);
        Writer->WriteInteger(k.Cursor);
        Writer->WriteInteger(k.Backgnd);
        Writer->WriteInteger(k.Foregnd);
        Writer->WriteBoolean(k.KeyOptions.Contains(ssoParStop));
        Writer->WriteInteger(k.Reserved[0]);
        Writer->WriteInteger(k.Reserved[1]);
        // The key options in the low four bits, the third reserved integer above them.
        Writer->WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(k.KeyOptions.ToBits() & 0x0F) |
                                                  (static_cast<uint32_t>(k.Reserved[2]) << 4)));
    }
    Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------------------------------
// TStyleHighlighter

TStyleHighlighter::~TStyleHighlighter() {
    // Each pass relies on SetHighlighter(nullptr) taking the memo out of FMemos; if it did not,
    // the loop would not end. Taking the last one each time avoids holding an iterator into a list
    // that changes.
    while (!FMemos.empty())
        FMemos.back()->SetHighlighter(nullptr);
}

void TStyleHighlighter::AddMemo(TStyleMemo* Memo) {
    // A memo is entered once however often it is added, and null is ignored.
    if (Memo != nullptr && std::find(FMemos.begin(), FMemos.end(), Memo) == FMemos.end())
        FMemos.push_back(Memo);
}

// A memo that is not in the list leaves it unchanged, so the call may be repeated.
void TStyleHighlighter::RemoveMemo(TStyleMemo* Memo) {
    FMemos.erase(std::remove(FMemos.begin(), FMemos.end(), Memo), FMemos.end());
}

// The base applies no keywords and leaves both navigators as they are.
void TStyleHighlighter::ApplyKeywordsList(TStyleNavigator*, TStyleNavigator*, int32_t) {}

// The base finds nothing: it answers false without touching the navigators, as FindStop does too.
bool TStyleHighlighter::FindStart(TStyleNavigator*, TStyleNavigator*, int32_t) {
    return false;
}

bool TStyleHighlighter::FindStop(TStyleNavigator*, TStyleNavigator*, int32_t) {
    return false;
}

void TStyleHighlighter::Notify(TComponent*, TpmEvents) {}

// False here means that the range was left as it was.
bool TStyleHighlighter::FixRange(TStyleNavigator*, TStyleNavigator*, int32_t, int32_t) {
    return false;
}
