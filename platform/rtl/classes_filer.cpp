// The framework's binary component format: TReader, TWriter, the "Strings" property of string lists,
// component streaming on TStream, and the class registry.
#include "platform/rtl/classes.h"

#include "platform/rtl/bytereader.h"
#include "platform/rtl/classregistry.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils_internal.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// ReadSignature compares these bytes and WriteSignature emits them, so changing them makes every
// stream already written unreadable. The array has no terminating zero, so it must be handled with
// an explicit length of 4, never as a C string.
constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};
// Bytes a reader takes from its stream at a time.
constexpr int32_t ReadChunk = 1 << 16;

using Sysutils::Internal::SameIdent;

[[noreturn]] void InvalidStream() {
    throw EReadError("Invalid stream format");
}

// Runs F, reporting any failure of the framework's kind as a read error (the stream's content is what
// made it fail).
template <typename F> void AsReadError(F&& Fn) {
    // EReadError is let through untouched because it already has the kind callers expect. The
    // order of the handlers matters: the general one placed first would swallow it and rebuild it
    // from its message alone.
    try {
        Fn();
    } catch (EReadError&) {
        throw;
    } catch (Exception& e) {
        throw EReadError(e.Message());
    }
}

// A new component of the registered class ClassName owned by Owner; a class that makes no component
// is no valid stream content.
TComponent* CreateComponent(const AnsiString& ClassName, TComponent* Owner) {
    // FindClass throws EClassNotFound for an unregistered name, so a stream can only create
    // classes that were registered beforehand. The object is made before its kind is known, hence
    // the delete when it turns out not to be a component.
    TPersistent* obj = Classes::FindClass(ClassName)->Create(Owner);
    auto* result = dynamic_cast<TComponent*>(obj);
    if (result == nullptr) {
        delete obj;
        InvalidStream();
    }
    return result;
}

[[noreturn]] void PropertyError(std::string_view Name) {
    throw EReadError("Property " + AnsiString(Name) + " does not exist");
}

} // namespace

// Counts one level of nesting for the reader and refuses input nested deeper than MaxFilerDepth.
struct TReaderNesting {
    // A constructor that throws gets no destructor call, so the count has to be taken back by hand
    // before the throw. Otherwise a refused level would stay counted for the rest of the reader's
    // life.
    explicit TReaderNesting(TReader* R) : Reader(R) {
        if (++Reader->FDepth > MaxFilerDepth) {
            --Reader->FDepth;
            throw EReadError("Stream nested too deeply");
        }
    }
    ~TReaderNesting() { --Reader->FDepth; }
    TReaderNesting(const TReaderNesting&) = delete;
    TReaderNesting& operator=(const TReaderNesting&) = delete;
    TReader* Reader;
};

// ---------------------------------------------------------------------------------------------------
// TReader: values.

TReader::TReader(TStream* Stream) : TFiler(Stream) {
    // Reading starts wherever the stream stands now, not at its beginning. GetPosition and the
    // destructor both add the consumed byte count to this value.
    FStartPos = Stream->GetPosition();
    // The bytes are taken in chunks, so that a wrong size reported by the stream costs nothing.
    for (;;) {
        int64_t room = MaxFilerBytes - static_cast<int64_t>(FBuffer.size());
        if (room <= 0) break;
        auto want = static_cast<int32_t>(std::min<int64_t>(room, ReadChunk));
        size_t old = FBuffer.size();
        // The buffer grows by the full chunk first and is then cut to what really arrived. If 100
        // bytes remain, want is 65536, got is 100, the buffer ends at old + 100 and the short read
        // ends the loop. A negative result counts as zero bytes.
        FBuffer.resize(old + static_cast<size_t>(want));
        int32_t got = Stream->Read(FBuffer.data() + old, want);
        FBuffer.resize(old + static_cast<size_t>(std::max(got, 0)));
        if (got < want) break;
    }
    // FInput works on a pointer into FBuffer, so it is made only once the buffer has its final
    // size. Growing FBuffer afterwards could move the bytes and leave FInput pointing at freed
    // memory.
    FInput = std::make_unique<TByteReader>(FBuffer.data(), FBuffer.size());
}

TReader::~TReader() {
    try {
        // The constructor reads ahead, usually past the end of the component. Moving the stream
        // back to the first unconsumed byte lets the next reader on the same stream start there.
        // The catch keeps an exception from leaving the destructor, which would end the program.
        FStream->SetPosition(FStartPos + static_cast<int64_t>(FInput->Position()));
    } catch (...) {
        // A stream that cannot seek keeps its position.
    }
}

int64_t TReader::GetPosition() const {
    return FStartPos + static_cast<int64_t>(FInput->Position());
}

void TReader::Read(void* Buffer, int64_t Count) {
    if (Count < 0) InvalidStream();
    FInput->Read(Buffer, static_cast<uint64_t>(Count));
}

// Looks at the tag without consuming it. Callers that pass the work on to another Read method rely
// on this, since that method expects to read the tag itself.
TValueType TReader::NextValue() {
    return static_cast<TValueType>(*FInput->Peek(1));
}

TValueType TReader::ReadValue() {
    return static_cast<TValueType>(FInput->ReadU8());
}

void TReader::PropValueError() {
    throw EReadError("Invalid property value");
}

// On a mismatch the reader is put back on the offending tag before the exception leaves, so the
// position is that of the value that did not fit. The other typed readers step back one byte for
// the same reason.
void TReader::CheckValue(TValueType Value) {
    if (ReadValue() != Value) {
        FInput->Seek(FInput->Position() - 1);
        PropValueError();
    }
}

// vaNull serves as the end mark of lists, of property lists and of child lists. This only tests
// for it; the mark must still be consumed with ReadListEnd, or the following read would meet it.
bool TReader::EndOfList() {
    return NextValue() == vaNull;
}

void TReader::ReadListBegin() {
    CheckValue(vaList);
}

void TReader::ReadListEnd() {
    CheckValue(vaNull);
}

void TReader::ReadSignature() {
    char sig[4];
    if (!FInput->CanRead(4)) InvalidStream();
    FInput->Read(sig, 4);
    if (std::memcmp(sig, FilerSignature, 4) != 0) InvalidStream();
}

void TReader::ReadPrefix(TFilerFlags& Flags, int32_t& AChildPos) {
    Flags = TFilerFlags();
    AChildPos = 0;
    uint8_t b = *FInput->Peek(1);
    // The prefix is optional and shares its place with the length byte of the class name. A high
    // nibble of F marks a prefix: 0xF1 is consumed and gives flag bits 1, while 0x07 is left in
    // place as the length of a seven-letter class name.
    if ((b & 0xF0) != 0xF0) return;
    FInput->ReadU8();
    Flags = TFilerFlags::FromBits(b & 0x07u);
    // The child position is an ordinary tagged integer following the prefix byte. It has to be
    // consumed even when the caller has no use for it, because the class name comes right after
    // it.
    if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
}

AnsiString TReader::ReadStr() {
    uint8_t n = FInput->ReadU8();
    return FInput->String(n);
}

// Accepts every string form and converts to the ANSI type. Short strings have a one-byte length,
// the others a signed 32-bit one, where a negative value is rejected before it could turn into a
// huge unsigned count.
AnsiString TReader::ReadString() {
    switch (ReadValue()) {
    case vaString:
        return FInput->String(FInput->ReadU8());
    case vaLString: {
        int32_t n = FInput->ReadI32LE();
        if (n < 0) InvalidStream();
        return FInput->String(static_cast<uint64_t>(n));
    }
    case vaUTF8String: {
        int32_t n = FInput->ReadI32LE();
        if (n < 0) InvalidStream();
        return Codepages::Utf8ToAnsi(FInput->String(static_cast<uint64_t>(n)));
    }
    case vaWString:
        // ReadWideString reads the tag itself, so the tag is given back first. The two methods
        // call each other but cannot loop: ReadWideString handles vaWString directly and comes
        // back here only for tags it does not know.
        FInput->Seek(FInput->Position() - 1);
        return Codepages::WideToAnsi(ReadWideString());
    default:
        FInput->Seek(FInput->Position() - 1);
        PropValueError();
    }
}

WideString TReader::ReadWideString() {
    TValueType t = ReadValue();
    if (t == vaWString) {
        int32_t n = FInput->ReadI32LE();
        // The stored length counts UTF-16 units, not bytes, so a length of 3 takes 6 bytes.
        // Widening to 64 bits before doubling keeps a large length from overflowing.
        if (n < 0 || !FInput->CanRead(uint64_t(n) * 2)) InvalidStream();
        return Codepages::Utf16LEToWide(FInput->String(uint64_t(n) * 2));
    }
    if (t == vaUTF8String) {
        int32_t n = FInput->ReadI32LE();
        if (n < 0) InvalidStream();
        return Codepages::Utf8ToWide(FInput->String(static_cast<uint64_t>(n)));
    }
    FInput->Seek(FInput->Position() - 1);
    return Codepages::AnsiToWide(ReadString());
}

// Some identifiers have a tag of their own and no text; their names are given back here so that
// callers see one form. This is what lets an enumeration property holding False or True be looked
// up by name like any other. WriteIdent is the counterpart.
AnsiString TReader::ReadIdent() {
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return "False";
    case vaTrue:
        return "True";
    case vaNil:
        return "nil";
    case vaNull:
        return "Null";
    default:
        FInput->Seek(FInput->Position() - 1);
        PropValueError();
    }
}

int32_t TReader::ReadInteger() {
    switch (ReadValue()) {
    case vaInt8:
        return FInput->ReadI8();
    case vaInt16:
        return FInput->ReadI16LE();
    case vaInt32:
        return FInput->ReadI32LE();
    default:
        FInput->Seek(FInput->Position() - 1);
        PropValueError();
    }
}

// Only vaInt64 is handled here; the smaller forms go to ReadInteger with their tag still unread.
// WriteInteger picks the narrowest form that fits, so a 64-bit property may well arrive as a
// single byte.
int64_t TReader::ReadInt64() {
    if (NextValue() == vaInt64) {
        ReadValue();
        return FInput->ReadI64LE();
    }
    return ReadInteger();
}

namespace {

long double ExtendedFromBytes(const uint8_t* P) {
    // The 80-bit number is the first ten bytes of the x86 long double.
    long double v = 0;
    static_assert(sizeof(long double) >= 10, "long double must hold the 80-bit extended type");
    // The type may be larger than the ten bytes of the number, for example 16 bytes with padding.
    // Starting from zeros gives the padding a defined value before the whole object is copied.
    uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, P, 10);
    std::memcpy(&v, raw, sizeof v);
    return v;
}

void ExtendedToBytes(long double V, uint8_t* P) {
    uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, &V, sizeof V);
    std::memcpy(P, raw, 10);
}

} // namespace

long double TReader::ReadFloat() {
    // The tag is only peeked at, so that the default case can leave it to ReadInteger. A whole
    // number stored in an integer form is therefore accepted for a floating-point property.
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        uint8_t b[10];
        FInput->Read(b, 10);
        return ExtendedFromBytes(b);
    }
    case vaSingle:
        ReadValue();
        return FInput->ReadF32LE();
    case vaDate:
        ReadValue();
        return FInput->ReadF64LE();
    case vaCurrency:
        ReadValue();
        // Currency is stored as a 64-bit count of ten-thousandths: a stored 12345 gives 1.2345.
        return static_cast<long double>(FInput->ReadI64LE()) / 10000.0L;
    case vaInt64:
        ReadValue();
        return static_cast<long double>(FInput->ReadI64LE());
    default:
        return ReadInteger();
    }
}

float TReader::ReadSingle() {
    if (NextValue() == vaSingle) {
        ReadValue();
        return FInput->ReadF32LE();
    }
    return static_cast<float>(ReadFloat());
}

double TReader::ReadDate() {
    if (NextValue() == vaDate) {
        ReadValue();
        return FInput->ReadF64LE();
    }
    return ReadInteger();
}

bool TReader::ReadBoolean() {
    TValueType t = ReadValue();
    if (t == vaTrue) return true;
    if (t == vaFalse) return false;
    FInput->Seek(FInput->Position() - 1);
    PropValueError();
}

char TReader::ReadChar() {
    AnsiString s = ReadString();
    // A character travels as a string of length one, as WriteChar produces it; an empty or longer
    // string is refused.
    if (s.size() != 1) PropValueError();
    return s[0];
}

char16_t TReader::ReadWideChar() {
    WideString w = ReadWideString();
    if (w.size() != 1) PropValueError();
    return w[0];
}

// Steps over one complete value, tag included, without building anything. Lists and collections
// recurse, and each level is counted by the nesting guard, so hostile depth ends in an exception
// rather than an exhausted stack.
void TReader::SkipValue() {
    TReaderNesting nesting(this);
    auto skipSized = [this](uint64_t N) { FInput->Skip(N); };
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        break;
    case vaList:
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        break;
    case vaInt8:
        skipSized(1);
        break;
    case vaInt16:
        skipSized(2);
        break;
    case vaInt32:
    case vaSingle:
        skipSized(4);
        break;
    case vaExtended:
        skipSized(10);
        break;
    case vaCurrency:
    case vaDate:
    case vaInt64:
        skipSized(8);
        break;
    case vaString:
    case vaIdent:
        skipSized(FInput->ReadU8());
        break;
    case vaLString:
    case vaUTF8String:
    case vaBinary: {
        int32_t n = FInput->ReadI32LE();
        if (n < 0) InvalidStream();
        skipSized(static_cast<uint64_t>(n));
        break;
    }
    case vaWString: {
        int32_t n = FInput->ReadI32LE();
        if (n < 0) InvalidStream();
        skipSized(uint64_t(n) * 2);
        break;
    }
    case vaSet:
        // A set has no count; its element names run until an empty string. The loop has an empty
        // body because ReadStr in the condition does the consuming.
        while (!ReadStr().empty()) {
        }
        break;
    case vaCollection:
        // Each item is an optional integer followed by a list of name and value pairs. The names
        // are bare length-prefixed strings without a tag, so they are taken with ReadStr and only
        // the values go through SkipValue.
        while (!EndOfList()) {
            TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    default:
        InvalidStream();
    }
}

// ---------------------------------------------------------------------------------------------------
// TReader: properties.

void TReader::DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
    // ReadProperty sets FPropName and then calls the object's DefineProperties, which offers its
    // properties one after another. Only the first offer whose name matches and which has a read
    // procedure is taken; all others return without touching the input.
    if (FPropHandled || !ReadData || !SameIdent(Name, FPropName)) return;
    FPropHandled = true;
    ReadData(this);
}

void TReader::DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData, const TStreamProc&,
                                   bool) {
    if (FPropHandled || !ReadData || !SameIdent(Name, FPropName)) return;
    FPropHandled = true;
    CheckValue(vaBinary);
    int32_t n = FInput->ReadI32LE();
    if (n < 0) InvalidStream();
    // The data is copied into a stream of its own, so ReadData sees exactly n bytes from position
    // 0 and cannot run into the next property. The reader moves on by n however much of the copy
    // ReadData uses.
    const uint8_t* p = FInput->Peek(static_cast<uint64_t>(n));
    TMemoryStream m;
    m.WriteBuffer(p, n);
    FInput->Skip(static_cast<uint64_t>(n));
    m.SetPosition(0);
    ReadData(&m);
}

int64_t TReader::ReadSetValue(const TTypeInfo* SetType) {
    CheckValue(vaSet);
    int64_t r = 0;
    const TTypeInfo* e = SetType != nullptr ? SetType->CompType : nullptr;
    for (;;) {
        AnsiString n = ReadStr();
        if (n.empty()) break;
        int64_t bit = TypInfo::GetEnumValue(e, n);
        // Each name contributes the bit of its ordinal: names with ordinals 0 and 2 give 1 | 4 =
        // 5. An unknown name shows up as a negative ordinal, and ordinals from 32 on do not fit
        // the 32-element sets handled here. No names at all gives 0.
        if (bit < 0 || bit >= 32) PropValueError();
        r |= int64_t(1) << bit;
    }
    return r;
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* PropInfo) {
    TTypeKind kind = PropInfo->Kind();
    // Class properties are exempt because a collection is filled in place through the object the
    // property already holds, which needs no setter.
    if (kind != tkClass && !PropInfo->HasSetter())
        throw EReadError("Property " + PropInfo->Name + " is read-only");
    switch (kind) {
    case tkInteger:
    case tkInt64:
        TypInfo::SetOrdProp(Instance, PropInfo, ReadInt64());
        break;
    case tkChar:
        // The cast through unsigned char keeps characters above 127 positive. Where char is
        // signed, byte 0xE9 would otherwise arrive as -23 instead of 233.
        TypInfo::SetOrdProp(Instance, PropInfo, static_cast<unsigned char>(ReadChar()));
        break;
    case tkWChar:
        TypInfo::SetOrdProp(Instance, PropInfo, ReadWideChar());
        break;
    case tkEnumeration: {
        int64_t v = TypInfo::GetEnumValue(PropInfo->PropType, ReadIdent());
        if (v < 0) PropValueError();
        TypInfo::SetOrdProp(Instance, PropInfo, v);
        break;
    }
    case tkSet:
        TypInfo::SetOrdProp(Instance, PropInfo, ReadSetValue(PropInfo->PropType));
        break;
    case tkFloat:
        TypInfo::SetFloatProp(Instance, PropInfo, ReadFloat());
        break;
    case tkString:
    case tkLString:
        TypInfo::SetStrProp(Instance, PropInfo, ReadString());
        break;
    case tkWString:
        TypInfo::SetWideStrProp(Instance, PropInfo, ReadWideString());
        break;
    case tkClass:
        switch (NextValue()) {
        case vaNil:
            ReadValue();
            TypInfo::SetObjectProp(Instance, PropInfo, nullptr);
            break;
        case vaIdent: {
            // A reference to a component by name. A component's reference is resolved when the root has
            // been read (it may name a component read later); one of another object (a collection item,
            // a sub-object, which later properties may free) at once, from what has been read so far.
            TFixup fixup{Instance, PropInfo->Name, ReadIdent()};
            if (dynamic_cast<TComponent*>(Instance) != nullptr)
                FFixups.push_back(std::move(fixup));
            else
                ResolveFixup(fixup);
            break;
        }
        case vaCollection: {
            // The collection must already exist in the instance; the reader fills it and never
            // creates one. A null or differently typed value is an invalid property value.
            auto* c = dynamic_cast<TCollection*>(TypInfo::GetObjectProp(Instance, PropInfo));
            if (c == nullptr) PropValueError();
            ReadCollection(c);
            break;
        }
        default:
            PropValueError();
        }
        break;
    default:
        throw EReadError("Invalid property type of " + PropInfo->Name);
    }
}

// Reads one name and its value. Dots lead through sub-objects: for "A.B.C" the loop fetches object
// A, then its B, and leaves "C" in rest as the property to set. Each step must be a class property
// holding a non-null TPersistent.
void TReader::ReadProperty(TPersistent* AInstance) {
    AnsiString path = ReadStr();
    try {
        TPersistent* obj = AInstance;
        std::string_view rest(path);
        for (size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
            std::string_view part = rest.substr(0, dot);
            rest.remove_prefix(dot + 1);
            const TPropInfo* p = TypInfo::GetPropInfo(obj, part);
            if (p == nullptr || p->Kind() != tkClass) PropertyError(part);
            auto* sub = dynamic_cast<TPersistent*>(TypInfo::GetObjectProp(obj, p));
            if (sub == nullptr) PropertyError(part);
            obj = sub;
        }
        const TPropInfo* p = TypInfo::GetPropInfo(obj, rest);
        if (p != nullptr) {
            ReadPropValue(obj, p);
            return;
        }
        // Not published: the object's DefineProperties may know it.
        bool handled = false;
        {
            // Both scopes restore the former values on leaving, since reading a defined property
            // may itself read further properties and come through here again. The handled flag has
            // to be copied out before its scope ends.
            TValueScope<AnsiString> name(FPropName, AnsiString(rest));
            TFlagScope asked(FPropHandled, false);
            obj->DefineProperties(this);
            handled = FPropHandled;
        }
        if (!handled) PropertyError(rest);
    } catch (Exception& e) {
        auto* c = dynamic_cast<TComponent*>(AInstance);
        // Errors gain the component and path once. An error below a non-component, such as a
        // collection item, passes unchanged up to the enclosing component's property, and one that
        // already has the prefix is not wrapped again.
        if (c == nullptr || e.Message().rfind("Error reading ", 0) == 0) throw;
        throw EReadError("Error reading " + c->Name() + "." + path + ": " + e.Message());
    }
}

void TReader::ReadCollection(TCollection* Collection) {
    TReaderNesting nesting(this);
    CheckValue(vaCollection);
    Classes::WithUpdate(*Collection, [&] {
        // Existing items are dropped only if the stream brings at least one item; an empty
        // collection in the stream leaves the present items alone. The test must precede the loop,
        // as Clear would otherwise remove items just read.
        if (!EndOfList()) Collection->Clear();
        while (!EndOfList()) {
            TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger(); // an item's order, not used
            TCollectionItem* item = Collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    });
}

// ---------------------------------------------------------------------------------------------------
// TReader: components.

void TReader::ReadDataInner(TComponent* Instance) {
    while (!EndOfList())
        ReadProperty(Instance);
    ReadListEnd();
    // Children get the enclosing component as parent but the root as owner: a button on a panel of
    // a form has the panel as parent and the form as owner. The scopes put back the outer values
    // once this level is finished.
    TValueScope<TComponent*> parent(FParent, Instance);
    TValueScope<TComponent*> owner(FOwner, FRoot != nullptr ? FRoot : Instance);
    while (!EndOfList())
        ReadComponent(nullptr);
    ReadListEnd();
}

void TReader::ReadData(TComponent* Instance) {
    ReadDataInner(Instance);
}

// Reads one component with its whole subtree. A given Component is used as it is; otherwise an
// inherited one is looked up by name in the owner, and a new one is created if that finds nothing.
TComponent* TReader::ReadComponent(TComponent* Component) {
    TReaderNesting nesting(this);
    TFilerFlags flags;
    int32_t childPos = 0;
    ReadPrefix(flags, childPos);
    AnsiString className = ReadStr();
    AnsiString name = ReadStr();
    TComponent* result = Component;
    bool created = false;
    if (result == nullptr && flags.Contains(ffInherited) && FOwner != nullptr)
        result = FOwner->FindComponent(name);
    if (result == nullptr) {
        result = CreateComponent(className, FOwner);
        created = true;
    }
    // A component that did not join a loading bracket gets its own around its reading.
    bool ownBracket = !result->ComponentState().Contains(csLoading);
    // The bracket is closed however the reading ends, unless a component made here goes again because
    // its reading failed.
    TScopeFinally close([&] {
        if (ownBracket) result->EndLoading();
    });
    TScopeFail discard([&] {
        if (!created) return;
        delete result;
        ownBracket = false;
    });
    if (ownBracket) result->BeginLoading();
    if (created) {
        AsReadError([&] {
            result->SetName(name);
            result->SetParentComponent(FParent);
        });
    }
    // ReadState is expected to come back to this reader for the property and child lists, so name
    // and parent are set before any property is read.
    result->ReadState(this);
    return result;
}

// With root Form1, both "Edit1" and "Form1.Edit1" lead to the component Edit1 of that root, and
// "Form1" to the root itself. With a dot whose first part is not the root's name, target stays
// null.
void TReader::ResolveFixup(const TFixup& Fixup) {
    TComponent* target = nullptr;
    std::string_view n(Fixup.Name);
    size_t dot = n.find('.');
    if (dot != std::string_view::npos) {
        // "Root.Name": only references within this root can be resolved here.
        if (FRoot != nullptr && SameIdent(n.substr(0, dot), FRoot->Name()))
            target = FRoot->FindComponent(AnsiString(n.substr(dot + 1)));
    } else if (FRoot != nullptr) {
        target = SameIdent(n, FRoot->Name()) ? FRoot : FRoot->FindComponent(Fixup.Name);
    }
    // A name that cannot be found here (a component of another form) is left unset.
    if (target == nullptr) return;
    const TPropInfo* p = TypInfo::GetPropInfo(Fixup.Instance, Fixup.PropName);
    if (p != nullptr && p->SetObj) AsReadError([&] { TypInfo::SetObjectProp(Fixup.Instance, p, target); });
}

void TReader::DoFixups() {
    std::vector<TFixup> fixups;
    // The list is taken out of the member first, so the loop runs over a local copy that setters
    // called along the way cannot change.
    fixups.swap(FFixups);
    for (const TFixup& f : fixups) {
        // Only components that are still the root or among its components (a setter may have freed one).
        bool alive = FRoot != nullptr && static_cast<TPersistent*>(FRoot) == f.Instance;
        for (int i = 0; !alive && FRoot != nullptr && i < FRoot->ComponentCount(); ++i)
            alive = static_cast<TPersistent*>(FRoot->Components(i)) == f.Instance;
        if (alive) ResolveFixup(f);
    }
}

// Reads a complete stream: signature, optional prefix, class name, component name, then the state.
// The class name matters only when no Root is passed in; a given Root is filled whatever class the
// stream names.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
    ReadSignature();
    TFilerFlags flags;
    int32_t childPos = 0;
    ReadPrefix(flags, childPos);
    AnsiString className = ReadStr();
    AnsiString name = ReadStr();
    bool created = false;
    if (Root == nullptr) {
        Root = CreateComponent(className, nullptr);
        created = true;
    }
    FRoot = Root;
    FLookupRoot = Root;
    FOwner = Root;
    FParent = nullptr;
    // Fixups left over from an earlier read would point into another component tree, so each root
    // starts with an empty list.
    FFixups.clear();
    Root->BeginLoading();
    // As in ReadComponent: the bracket is closed however the reading ends, unless a root made here goes
    // again because its reading failed.
    bool loading = true;
    TScopeFinally close([&] {
        if (loading) Root->EndLoading();
    });
    TScopeFail discard([&] {
        FFixups.clear();
        if (!created) return;
        delete Root;
        loading = false;
    });
    // A root that already has a name keeps it, and the name in the stream is then ignored.
    if (Root->Name().empty()) AsReadError([&] { Root->SetName(name); });
    Root->ReadState(this);
    // Forward references can be resolved only now, with all components present. It happens before
    // close ends the loading bracket, so the references are already set when EndLoading runs.
    DoFixups();
    return Root;
}

// ---------------------------------------------------------------------------------------------------
// TWriter.

void TWriter::Write(const void* Buffer, int64_t Count) {
    if (Count > 0) FStream->WriteBuffer(Buffer, Count);
}

void TWriter::WriteValue(TValueType Value) {
    auto b = static_cast<uint8_t>(Value);
    Write(&b, 1);
}

namespace {

void PutLE(TWriter* W, uint64_t V, int Bytes) {
    uint8_t b[8];
    for (int i = 0; i < Bytes; ++i)
        b[i] = static_cast<uint8_t>(V >> (8 * i));
    W->Write(b, Bytes);
}

} // namespace

void TWriter::WriteSignature() {
    Write(FilerSignature, 4);
}

void TWriter::WriteListBegin() {
    WriteValue(vaList);
}

void TWriter::WriteListEnd() {
    WriteValue(vaNull);
}

void TWriter::WriteStr(const AnsiString& Value) {
    // The length is a single byte, so at most 255 bytes are written. WriteString comes here only
    // with values that fit and uses the long form for the rest.
    auto n = static_cast<uint8_t>(std::min<size_t>(Value.size(), 255));
    Write(&n, 1);
    Write(Value.data(), n);
}

void TWriter::WriteString(const AnsiString& Value) {
    // A value of 255 bytes still takes the short form with a one-byte length; 256 bytes switch to
    // vaLString with a four-byte length. The reader treats that length as signed, hence the
    // INT32_MAX limit.
    if (Value.size() <= 255) {
        WriteValue(vaString);
        WriteStr(Value);
        return;
    }
    if (Value.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError("String too long");
    WriteValue(vaLString);
    PutLE(this, Value.size(), 4);
    Write(Value.data(), static_cast<int64_t>(Value.size()));
}

void TWriter::WriteWideString(const WideString& Value) {
    // The limit is halved because each unit takes two bytes, which keeps the byte count within a
    // signed 32-bit number. The length written below is in units, matching the doubling in
    // ReadWideString.
    if (Value.size() > static_cast<size_t>(INT32_MAX / 2)) throw EWriteError("String too long");
    WriteValue(vaWString);
    PutLE(this, Value.size(), 4);
    const std::string units = Codepages::WideToUtf16LE(Value);
    Write(units.data(), static_cast<int64_t>(units.size()));
}

void TWriter::WriteIdent(const AnsiString& Ident) {
    if (SameIdent(Ident, "False"))
        WriteValue(vaFalse);
    else if (SameIdent(Ident, "True"))
        WriteValue(vaTrue);
    else if (SameIdent(Ident, "nil"))
        WriteValue(vaNil);
    else if (SameIdent(Ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

// Uses the narrowest form that holds the value: 127 takes one byte after the tag, 128 takes two,
// 40000 takes four. Values beyond 32 bits become vaInt64, which ReadInteger rejects and ReadInt64
// accepts.
void TWriter::WriteInteger(int64_t Value) {
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
        WriteValue(vaInt8);
        PutLE(this, static_cast<uint64_t>(Value), 1);
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
        WriteValue(vaInt16);
        PutLE(this, static_cast<uint64_t>(Value), 2);
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        WriteValue(vaInt32);
        PutLE(this, static_cast<uint64_t>(Value), 4);
    } else {
        WriteValue(vaInt64);
        PutLE(this, static_cast<uint64_t>(Value), 8);
    }
}

void TWriter::WriteFloat(long double Value) {
    WriteValue(vaExtended);
    uint8_t b[10];
    ExtendedToBytes(Value, b);
    Write(b, 10);
}

void TWriter::WriteSingle(float Value) {
    WriteValue(vaSingle);
    uint32_t bits;
    std::memcpy(&bits, &Value, 4);
    PutLE(this, bits, 4);
}

void TWriter::WriteDate(double Value) {
    WriteValue(vaDate);
    uint64_t bits;
    std::memcpy(&bits, &Value, 8);
    PutLE(this, bits, 8);
}

void TWriter::WriteBoolean(bool Value) {
    WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteChar(char Value) {
    WriteString(AnsiString(1, Value));
}

void TWriter::WriteWideChar(char16_t Value) {
    WriteWideString(WideString(1, Value));
}

// FPropPath holds the dotted way to the sub-object being written, so with "Font." in it the name
// "Size" goes out as "Font.Size". ReadProperty takes that path apart again.
void TWriter::WritePropName(const AnsiString& Name) {
    WriteStr(FPropPath + Name);
}

void TWriter::WriteBinary(const TStreamProc& WriteData) {
    // The size stands before the data but is known only after WriteData has run, so the data is
    // gathered in memory first.
    TMemoryStream m;
    WriteData(&m);
    int64_t n = m.GetSize();
    if (n > INT32_MAX) throw EWriteError("Binary property too large");
    WriteValue(vaBinary);
    PutLE(this, static_cast<uint64_t>(n), 4);
    Write(m.GetMemory(), n);
}

void TWriter::DefineProperty(const AnsiString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
    // Nothing is written, not even the name, when there is no data, because a name without a value
    // would throw the reader out of step.
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const AnsiString& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteBinary(WriteData);
}

void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(vaCollection);
    // A null collection is written as an empty one: the tag followed at once by the end mark.
    if (Value != nullptr) {
        for (int i = 0; i < Value->GetCount(); ++i) {
            WriteListBegin();
            WriteProperties(Value->GetItem(i));
            WriteListEnd();
        }
    }
    WriteListEnd();
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* PropInfo) {
    const TTypeInfo* t = PropInfo->PropType;
    switch (t->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
        int64_t v = TypInfo::GetOrdProp(Instance, PropInfo);
        // A value equal to the declared default is left out, so a reading instance keeps what its
        // constructor gave it. Constructor and declared default therefore have to agree. NoDefault
        // marks a property that is written whatever its value.
        if (PropInfo->Default != NoDefault && v == PropInfo->Default) return;
        WritePropName(PropInfo->Name);
        if (t->Kind == tkInteger)
            WriteInteger(v);
        else if (t->Kind == tkChar)
            WriteChar(static_cast<char>(v));
        else if (t->Kind == tkWChar)
            WriteWideChar(static_cast<char16_t>(v));
        else if (t->Kind == tkEnumeration)
            WriteIdent(TypInfo::GetEnumName(t, v));
        else {
            WriteValue(vaSet);
            for (int bit = 0; bit < 32; ++bit)
                if ((static_cast<uint64_t>(v) >> bit & 1u) != 0)
                    WriteStr(TypInfo::GetEnumName(t->CompType, bit));
            // The empty string ends the set; ReadSetValue stops at it. An empty set consists of
            // the tag and this string alone.
            WriteStr(AnsiString());
        }
        return;
    }
    case tkInt64: {
        int64_t v = TypInfo::GetOrdProp(Instance, PropInfo);
        // Zero is left out here, as are zero floats and empty strings below; the declared default
        // is not consulted for these kinds.
        if (v == 0) return;
        WritePropName(PropInfo->Name);
        WriteInteger(v);
        return;
    }
    case tkFloat: {
        long double v = TypInfo::GetFloatProp(Instance, PropInfo);
        if (v == 0) return;
        WritePropName(PropInfo->Name);
        if (t->FloatType == ftSingle)
            WriteSingle(static_cast<float>(v));
        else
            WriteFloat(v);
        return;
    }
    case tkString:
    case tkLString: {
        AnsiString v = TypInfo::GetStrProp(Instance, PropInfo);
        if (v.empty()) return;
        WritePropName(PropInfo->Name);
        WriteString(v);
        return;
    }
    case tkWString: {
        WideString v = TypInfo::GetWideStrProp(Instance, PropInfo);
        if (v.empty()) return;
        WritePropName(PropInfo->Name);
        WriteWideString(v);
        return;
    }
    case tkClass: {
        TObject* v = TypInfo::GetObjectProp(Instance, PropInfo);
        if (v == nullptr) return;
        // The order of the tests matters: a component is a TPersistent too, and must be caught
        // here to be written as a name instead of having its properties spelled out.
        if (auto* c = dynamic_cast<TComponent*>(v)) {
            // A reference to a component: its name, qualified by its owner outside this root.
            if (c->Name().empty()) return;
            AnsiString name = c->Name();
            // A component Query1 owned by Module1 is written as "Module1.Query1" while another
            // root is being written. One owned by the root being written, or by nobody, goes out
            // by its plain name.
            if (c->Owner() != nullptr && c->Owner() != FLookupRoot && !c->Owner()->Name().empty())
                name = c->Owner()->Name() + "." + name;
            WritePropName(PropInfo->Name);
            WriteIdent(name);
            return;
        }
        if (auto* coll = dynamic_cast<TCollection*>(v)) {
            WritePropName(PropInfo->Name);
            WriteCollection(coll);
            return;
        }
        if (auto* p = dynamic_cast<TPersistent*>(v)) {
            // A sub-object has no tag or brackets of its own. Its properties are written into the
            // same list with longer names, so one left entirely at its defaults leaves no trace in
            // the stream.
            TValueScope<AnsiString> path(FPropPath, FPropPath + PropInfo->Name + ".");
            WriteProperties(p);
        }
        return;
    }
    default:
        return;
    }
}

// Published properties come first, filtered by their stored setting, and then whatever the object
// defines itself. Both go into the same list, which the caller closes.
void TWriter::WriteProperties(TPersistent* Instance) {
    for (const TPropInfo* p : TypInfo::GetPropList(Instance))
        if (TypInfo::IsStoredProp(Instance, p)) WriteProperty(Instance, p);
    Instance->DefineProperties(this);
}

void TWriter::WriteData(TComponent* Instance) {
    AnsiString saved = FPropPath;
    // Property names are relative to the component they belong to, so a component starts with an
    // empty path and the outer one is put back after its properties.
    FPropPath.clear();
    WriteProperties(Instance);
    FPropPath = saved;
    WriteListEnd();
    // With children ignored the second end mark is still written, because the reader expects two
    // lists for every component.
    if (!FIgnoreChildren) Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, FRoot);
    WriteListEnd();
}

void TWriter::WriteComponent(TComponent* Component) {
    // The flag is cleared only by the call that set it, so a component that was already being
    // written stays marked after a nested call.
    bool wasWriting = Component->ComponentState().Contains(csWriting);
    Component->SetComponentStateItem(csWriting, true);
    TScopeExit written([&] {
        if (!wasWriting) Component->SetComponentStateItem(csWriting, false);
    });
    WriteStr(Component->ClassName());
    WriteStr(Component->Name());
    Component->WriteState(this);
}

void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor) {
    // These must be set before WriteComponent: FRoot is handed to GetChildren, and FLookupRoot
    // decides which references need an owner's name in front.
    FRoot = Root;
    FLookupRoot = Root;
    FAncestor = AAncestor;
    WriteSignature();
    WriteComponent(Root);
}

void TWriter::WriteRootComponent(TComponent* Root) {
    WriteDescendent(Root, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The "Strings" property of string lists, and components on streams.

void TStrings::DefineProperties(TFiler* Filer) {
    // The reading procedure replaces the present lines, all within one update bracket. An empty
    // list writes nothing, so reading such a stream leaves the lines of the receiving list as they
    // were.
    Filer->DefineProperty(
        "Strings",
        [this](TReader* Reader) {
            Reader->ReadListBegin();
            Classes::WithUpdate(*this, [&] {
                Clear();
                while (!Reader->EndOfList())
                    Add(Reader->ReadString());
                Reader->ReadListEnd();
            });
        },
        [this](TWriter* Writer) {
            Writer->WriteListBegin();
            for (int i = 0; i < GetCount(); ++i)
                Writer->WriteString(Get(i));
            Writer->WriteListEnd();
        },
        GetCount() > 0);
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
    // The reader is local, so its destructor runs on return and places this stream right behind
    // the component. Components written one after another can thus be read back with repeated
    // calls.
    TReader reader(this);
    return reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) {
    TWriter writer(this);
    writer.WriteDescendent(Instance, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The class registry.

namespace {

struct TRegistration {
    AnsiString Name;
    const TClassInfo* Class;
};

// The lock and the list are created on first use, so classes can be registered from static
// initialisers of other source files, whatever order those run in.
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}

std::vector<TRegistration>& Registry() {
    static std::vector<TRegistration> r;
    return r;
}

// Names are compared as identifiers through SameIdent. The caller must hold the lock, and the
// pointer returned is good only until the list changes, since adding an entry may move them all.
const TRegistration* FindRegistration(std::string_view Name) {
    for (const TRegistration& r : Registry())
        if (SameIdent(r.Name, Name)) return &r;
    return nullptr;
}

void RegisterUnder(const TClassInfo& AClass, const AnsiString& Name, bool Ancestor) {
    const TRegistration* r = FindRegistration(Name);
    if (r != nullptr) {
        // Registering the same class again under its name is harmless. A name held by another
        // class is an error for a class registered directly, but for an ancestor the existing
        // entry quietly stays.
        if (r->Class == &AClass || Ancestor) return;
        throw EFilerError("Class " + Name + " already registered");
    }
    Registry().push_back({Name, &AClass});
}

} // namespace

namespace Classes {

void RegisterClass(const TClassInfo& AClass) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    RegisterUnder(AClass, AClass.ClassName(), false);
    // The framework registers the ancestors too, so that a stream naming them can be read.
    for (const TClassInfo* c = AClass.Parent(); c != nullptr; c = c->Parent())
        RegisterUnder(*c, c->ClassName(), true);
}

// Takes no lock itself, as RegisterClass locks for each class and std::mutex cannot be locked
// twice by one thread. Null entries are skipped; if one class fails, those before it stay
// registered.
void RegisterClasses(std::initializer_list<const TClassInfo*> AClasses) {
    for (const TClassInfo* c : AClasses)
        if (c != nullptr) RegisterClass(*c);
}

void RegisterClassAlias(const TClassInfo& AClass, const AnsiString& Alias) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    RegisterUnder(AClass, Alias, false);
}

// Removes every entry of the class, aliases included. Ancestors that were registered along with it
// remain.
void UnRegisterClass(const TClassInfo& AClass) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [&](const TRegistration& e) { return e.Class == &AClass; }),
            r.end());
}

const TClassInfo* GetClass(const AnsiString& ClassName) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    const TRegistration* r = FindRegistration(ClassName);
    return r != nullptr ? r->Class : nullptr;
}

const TClassInfo* FindClass(const AnsiString& ClassName) {
    const TClassInfo* c = GetClass(ClassName);
    if (c == nullptr) throw EClassNotFound("Class " + ClassName + " not found");
    return c;
}

// A class with aliases has several entries but appears once in the result, at the place of its
// first one. The caller gets a copy that can be walked without the lock.
std::vector<const TClassInfo*> RegisteredClasses() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::vector<const TClassInfo*> v;
    for (const TRegistration& r : Registry())
        if (std::find(v.begin(), v.end(), r.Class) == v.end()) v.push_back(r.Class);
    return v;
}

} // namespace Classes
