// The settings store's file readers on untrusted bytes. The first byte chooses the format (bit 0:
// binary, bit 1: the flat variant) and whether the next two bytes set the divider and the comment mark
// (bit 2; a comment mark of byte 0 is none, under which the store writes no warning line, as it would
// load as a value); the rest is the file. The text reader takes anything, raising
// EReadError only for a damaged text (a line with a NUL byte, a line of control bytes without a
// divider, a name repeated in a section) once the rest has loaded, or where a save could not write what
// it would load (keys whose paths no header names part by part); the binary reader either loads or
// raises EReadError. Whatever a reader loaded must save and load again whole, every value under its
// name, in no more than four times the bytes read and 4 MiB, and take no more memory than the save
// counted. A save may refuse what loaded only under marks that leave no line a name (a divider that is a
// quote or ends a line, or the comment mark itself), when a line without a name would need one, or under
// a comment mark a list's line may hold ("[", "]" or a digit): a list loaded from lines numbered around
// it is written with its lines numbered from 0, and "M[0]=" cannot be written under the mark "0".
#include "controls/foundation/clini.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace clini_loadfromstream_fuzz {

namespace {

// Entry A and entry B hold the same: the same value text, and children of the same names (but those of
// lines without a name, which take their line's number) holding the same, as many as A's.
bool SameTree(const TClIniEntry& A, const TClIniEntry& B) {
    if (A.GetValueType() != evtUnknown && Clini::ValueText(A, false) != Clini::ValueText(B, false))
        return false;
    if (A.GetSubCount() != B.GetSubCount()) return false;
    for (int32_t i = 0; i < A.GetSubCount(); ++i) {
        const TClIniEntry& a = *A.GetSub(i);
        if (!a.GetName().empty() && a.GetName()[0] == '#') continue;
        const TClIniEntry* b = B.GetValue(a.GetName());
        if (b == nullptr || b->GetName() != a.GetName() || !SameTree(a, *b)) return false;
    }
    return true;
}

// Saves Ini and loads what it saved, which must hold all Ini held; the bytes it saved (0 when the save
// refused the settings).
int64_t LoadSaved(TClIniFile& Ini) {
    TMemoryStream saved;
    try {
        Ini.SaveToStream(&saved);
    } catch (const EWriteError&) {
        const char divider = Ini.GetDivChar();
        const bool noName = divider == '"' || Clini::CannotBeInLine(divider) ||
                            Ini.GetComment().find(divider) != AnsiString::npos;
        const bool listMark = Ini.GetComment().find_first_of("[]0123456789") != AnsiString::npos;
        if (!(noName || listMark) || saved.GetSize() != 0) std::abort();
        return 0;
    }
    saved.SetPosition(0);
    TClIniFile again(nullptr);
    again.SetBinaryMode(Ini.GetBinaryMode());
    again.SetSimple(Ini.GetSimple());
    again.SetDivChar(Ini.GetDivChar());
    again.SetComment(Ini.GetComment());
    again.SetWarningMessage(Ini.GetWarningMessage());
    again.LoadFromStream(&saved);
    if (!SameTree(*Ini.GetRoot(), *again.GetRoot())) std::abort();
    // What a load of a saved file builds takes no more than the save counted: so whatever a save writes
    // loads whole.
    const bool binary = Ini.GetBinaryMode();
    if (Clini::SettingsMemory(*again.GetRoot(), binary) > Clini::SettingsMemory(*Ini.GetRoot(), binary))
        std::abort();
    return saved.GetSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    TClIniFile ini(nullptr);
    ini.SetBinaryMode((Data[0] & 1) != 0);
    ini.SetSimple((Data[0] & 2) != 0);
    size_t at = 1;
    if ((Data[0] & 4) != 0) {
        if (Size < 3) return 0;
        ini.SetDivChar(static_cast<char>(Data[1]));
        ini.SetComment(Data[2] == 0 ? AnsiString() : AnsiString(1, static_cast<char>(Data[2])));
        at = 3;
    }
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data + at, Size - at);
    try {
        ini.LoadFromStream(&m);
    } catch (const EReadError& e) {
        if (ini.GetBinaryMode()) return 0;
        // Text loads whatever it is given, and reports only the damaged lines.
        const bool nul = std::memchr(Data + at, 0, Size - at) != nullptr;
        if (!nul && e.Message().find("repeats a name") == AnsiString::npos &&
            e.Message().find("holds binary data") == AnsiString::npos &&
            e.Message().find("cannot be loaded") == AnsiString::npos)
            std::abort();
    }
    if (ini.GetModified()) std::abort(); // a load is no change
    if (!Clini::TreeIsConsistent(*ini.GetRoot())) std::abort();
    TStringList names;
    ini.EnumSubKeys("\\", &names);
    ini.EnumValues("\\", &names);
    for (int i = 0; i < names.GetCount(); ++i) {
        AnsiString s;
        ini.ReadString("\\", names.Get(i), "", s);
    }
    // A load takes no more than a save writes in four times the bytes read and 4 MiB.
    if (LoadSaved(ini) > 4 * int64_t(Size - at) + (int64_t(4) << 20)) std::abort();
    return 0;
}

} // namespace clini_loadfromstream_fuzz
