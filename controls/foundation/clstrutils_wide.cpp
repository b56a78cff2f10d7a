// UTF-16 string and character-buffer routines of the control library.
#include "controls/foundation/clstrutils.h"

#include "controls/foundation/clstrutils_internal.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Clstrutils {

// Text is handled here as counted WideStrings and as zero-terminated buffers, in both cases by
// 16-bit unit, so a surrogate pair counts as two. Functions on strings take and return positions
// from 1, with 0 for not found, and mostly clip bad ranges; functions on buffers return pointers,
// with null for not found, and leave room in the destination to the caller. WideStrLen supplies
// the length for most buffer routines, and the TStr functions forward to their Wide counterparts.
// Comparisons go by unit value, without locale rules. Blocks from WideStrAlloc and WideStrNew go
// back through WideStrDispose.
int32_t WideCompareText(const WideString& S1, const WideString& S2) {
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i)
        if (S1[i] != S2[i]) return S1[i] < S2[i] ? -1 : 1;
    // With an equal common part the shorter string sorts first: "ab" against "abc" gives -1.
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// Going through c_str ends the comparison at the first zero unit, so strings that differ only
// after an embedded zero count as equal, and SameWideStr inherits this. WideCompareText looks at
// the full length.
int32_t CompareWideStr(const WideString& S1, const WideString& S2) {
    return WideStrComp(S1.c_str(), S2.c_str());
}

bool SameWideStr(const WideString& S1, const WideString& S2) {
    return CompareWideStr(S1, S2) == 0;
}

// The result is the difference of the first unequal units, not just -1 or 1: "a" against "c" gives
// -2. Both pointers are read at once, so neither may be null.
int32_t WideStrComp(const WideChar* P1, const WideChar* P2) {
    for (;; ++P1, ++P2)
        if (*P1 != *P2 || *P1 == 0) return int32_t(*P1) - int32_t(*P2);
}

// MaxLen 0 gives 0 without reading either buffer.
int32_t WideStrLComp(const WideChar* P1, const WideChar* P2, uint32_t MaxLen) {
    for (uint32_t i = 0; i < MaxLen; ++i, ++P1, ++P2)
        if (*P1 != *P2 || *P1 == 0) return int32_t(*P1) - int32_t(*P2);
    return 0;
}

const WideChar* WideStrPos(const WideChar* Str, const WideChar* SubStr) {
    if (!Str || !SubStr || *SubStr == 0) return nullptr;
    uint32_t subLen = WideStrLen(SubStr);
    uint32_t len = WideStrLen(Str);
    if (subLen > len) return nullptr;
    // Stopping at len - subLen keeps memcmp inside Str: with lengths 5 and 2 the last start tried
    // is 3.
    for (uint32_t i = 0; i + subLen <= len; ++i)
        if (std::memcmp(Str + i, SubStr, subLen * sizeof(WideChar)) == 0) return Str + i;
    return nullptr;
}

// The search sees S only up to its first zero unit, and an empty SubStr gives 0.
int32_t WidePos(const WideString& SubStr, const WideString& S) {
    const WideChar* p = WideStrPos(S.c_str(), SubStr.c_str());
    return p ? static_cast<int32_t>(p - S.c_str()) + 1 : 0;
}

int32_t WideLastPos(const WideString& SubStr, const WideString& S) {
    // The test for an empty SubStr is needed because rfind would find it at the end of S and yield
    // a position past the last unit.
    if (SubStr.empty() || S.empty() || SubStr.size() > S.size()) return 0;
    // For "ab" in "abab" rfind gives 2, returned as 3.
    size_t at = S.rfind(SubStr);
    return at == WideString::npos ? 0 : static_cast<int32_t>(at) + 1;
}

const WideChar* WideStrScan(const WideChar* P, WideChar Ch) {
    if (!P) return nullptr;
    for (;; ++P) {
        // Testing for Ch before the terminator lets a search for 0 return the address of the
        // terminator; WideStrRScan keeps the same order.
        if (*P == Ch) return P;
        if (*P == 0) return nullptr;
    }
}

const WideChar* WideStrRScan(const WideChar* P, WideChar Ch) {
    if (!P) return nullptr;
    const WideChar* found = nullptr;
    for (;; ++P) {
        if (*P == Ch) found = P;
        if (*P == 0) return found;
    }
}

const WideChar* WideStrEnd(const WideChar* P) {
    return P ? P + WideStrLen(P) : nullptr;
}

// The pointer leads into the buffer of S and is good only until S is resized, reassigned or
// destroyed.
WideChar* WideLastChar(WideString& S) {
    return S.empty() ? nullptr : &S.back();
}

bool IsWideDelimiter(const WideString& Delimiters, const WideString& S, int32_t Index) {
    // The upper bound is compared in 64 bits, so the unsigned size does not have to be narrowed to
    // 32.
    if (Index < 1 || Index > static_cast<int64_t>(S.size())) return false;
    return Delimiters.find(S[static_cast<size_t>(Index - 1)]) != WideString::npos;
}

bool IsWidePathDelimiter(const WideString& S, int32_t Index) {
    return IsWideDelimiter(u"/\\", S, Index);
}

WideString WideCopy(const WideString& S, int32_t Index, int32_t Count) {
    // A start below 1 moves to 1 without shortening Count: position -3 with Count 2 on "abcd"
    // gives "ab". substr clips a Count that runs past the end.
    if (Index < 1) Index = 1;
    if (Count <= 0 || Index > static_cast<int64_t>(S.size())) return WideString();
    return S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void WideInsert(const WideString& Source, WideString& S, int32_t Index) {
    // Positions outside the string are clamped: 0 or less puts Source in front, and anything
    // beyond the size appends it.
    size_t at = Index < 1 ? 0 : std::min(static_cast<size_t>(Index - 1), S.size());
    S.insert(at, Source);
}

// Unlike WideCopy, a position below 1 deletes nothing; a Count past the end is clipped.
void WideDelete(WideString& S, int32_t Index, int32_t Count) {
    if (Index < 1 || Index > static_cast<int64_t>(S.size()) || Count <= 0) return;
    S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

WideString WideExtractStr(WideString& S, int32_t SPos, int32_t SLen) {
    WideString out = WideCopy(S, SPos, SLen);
    // WideDelete rejects a start below 1 where WideCopy moves it to 1, so the start is raised here
    // to remove exactly what was copied: "abcd" with SPos 0 and SLen 2 returns "ab" and leaves
    // "cd".
    WideDelete(S, SPos < 1 ? 1 : SPos, SLen);
    return out;
}

void TStrDelete(TClFString& S, int32_t Index, int32_t Count) {
    WideDelete(S, Index, Count);
}

TClFString TStrExtractStr(TClFString& S, int32_t SPos, int32_t SLen) {
    return WideExtractStr(S, SPos, SLen);
}

void SetTStr(TClFString& S, const TClFChar* Buffer, int32_t Len) {
    SetWideString(S, Buffer, Len);
}

// Len alone decides the size: zero units inside Buffer are copied, and a null Buffer gives Len
// zero units. A Buffer that is not null must hold at least Len units.
void SetWideString(WideString& S, const WideChar* Buffer, int32_t Len) {
    if (Len <= 0) {
        S.clear();
        return;
    }
    if (Buffer)
        S.assign(Buffer, static_cast<size_t>(Len));
    else
        S.assign(static_cast<size_t>(Len), u'\0');
}

WideString WideMakeString(int32_t Count, const WideString& S) {
    WideString out;
    if (Count <= 0 || S.empty()) return out;
    out.reserve(S.size() * static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        out += S;
    return out;
}

WideString GetWideStringOf(WideChar Ch, int32_t Count) {
    return Count > 0 ? WideString(static_cast<size_t>(Count), Ch) : WideString();
}

WideString GetWideCharRangeString(WideChar C1, WideChar C2) {
    WideString out;
    // The ends may come in either order and both are included. The 32-bit counter lets a range
    // that ends at 0xFFFF finish, where a 16-bit one would wrap to 0 and loop forever.
    for (uint32_t c = std::min(C1, C2); c <= std::max(C1, C2); ++c)
        out += static_cast<WideChar>(c);
    return out;
}

AnsiString GetCharRangeString(char C1, char C2) {
    // Ordering by unsigned value puts codes from 128 up after the lower ones even where char is
    // signed; the wider counter below can pass 255 and so end the loop.
    auto a = static_cast<unsigned char>(C1), b = static_cast<unsigned char>(C2);
    AnsiString out;
    for (unsigned c = std::min(a, b); c <= std::max(a, b); ++c)
        out += static_cast<char>(c);
    return out;
}

WideString WideStringReplace(const WideString& S, const WideString& OldPattern, const WideString& NewPattern,
                             TWideReplaceFlags Flags) {
    // An empty pattern would match at every position without moving forward, so replacing all
    // would never end.
    if (S.empty() || OldPattern.empty()) return S;
    bool ignoreCase = Flags.Contains(wrfIgnoreCase);
    // The simple upper-casing keeps the length, so positions in the search copy are positions in S.
    WideString search = ignoreCase ? WideUpperCase(S) : S;
    WideString pattern = ignoreCase ? WideUpperCase(OldPattern) : OldPattern;
    WideString out;
    size_t from = 0;
    for (;;) {
        size_t at = search.find(pattern, from);
        if (at == WideString::npos) break;
        // Matches are found in the search copy but text is taken from S, so the parts between them
        // keep their case: "AxBXc" with "x" replaced by "-" under both flags gives "A-B-c".
        out.append(S, from, at - from);
        out += NewPattern;
        // The search resumes after the match, so matches do not overlap ("aaa" holds one "aa") and
        // inserted text is not searched again.
        from = at + pattern.size();
        if (!Flags.Contains(wrfReplaceAll)) break;
    }
    // Copies the rest after the last match, or the whole of S when there was none.
    out.append(S, from, WideString::npos);
    return out;
}

bool WideReplace(WideString& S, const WideString& OldPattern, const WideString& NewPattern) {
    if (OldPattern.empty()) return false;
    size_t at = S.find(OldPattern);
    if (at == WideString::npos) return false;
    S.replace(at, OldPattern.size(), NewPattern);
    return true;
}

// Quotes inside the text are doubled, which WideExtractQuotedStr undoes: it's in single quotes
// becomes 'it''s'. An empty S gives two quotes.
WideString WideQuotedStr(const WideString& S, WideChar Quote) {
    WideString out(1, Quote);
    for (WideChar c : S) {
        out += c;
        if (c == Quote) out += Quote;
    }
    out += Quote;
    return out;
}

WideString WideExtractQuotedStr(const WideChar*& Src, WideChar Quote) {
    // Src stays where it is when no quoted text starts there; as the result is also empty for a
    // pair of quotes with nothing between, only the moved Src tells the two apart.
    if (!Src || *Src != Quote || Quote == 0) return WideString();
    const WideChar* p = Src + 1;
    WideString out;
    for (;;) {
        if (*p == 0) {
            // No closing quote: the text to the end less its last unit.
            if (!out.empty()) out.pop_back();
            Src = p;
            return out;
        }
        if (*p == Quote) {
            // Reading p[1] stays in bounds because *p is not the terminator. A doubled quote adds
            // one quote to the result; a single one ends the text and leaves Src just behind it.
            if (p[1] == Quote) {
                out += Quote;
                p += 2;
                continue;
            }
            Src = p + 1;
            return out;
        }
        out += *p++;
    }
}

WideString IncludeWideTrailingDelimiter(const WideString& S) {
    // An empty path stays empty, since a lone separator would turn it into the root.
    if (S.empty() || S.back() == u'/' || S.back() == u'\\') return S;
    // A single "/" anywhere in S is enough to choose "/"; otherwise "\" is added.
    return S + (S.find(u'/') != WideString::npos ? u'/' : u'\\');
}

// Removes one separator at most: "a//" becomes "a/", and "/" becomes empty.
WideString ExcludeWideTrailingDelimiter(const WideString& S) {
    if (!S.empty() && (S.back() == u'/' || S.back() == u'\\')) return S.substr(0, S.size() - 1);
    return S;
}

AnsiString CreateUnicodeHintString(const WideString& S) {
    if (S.empty()) return AnsiString();
    AnsiString out = Codepages::WideToAnsi(S);
    out += '\0';
    out += Codepages::WideToUtf16LE(S);
    // The length is given because the literal starts with a zero byte, at which a plain C string
    // would end. "Hi" gives 2 + 1 + 4 + 4 = 11 bytes.
    out += AnsiString("\0\0\xFE\xFF", 4);
    return out;
}

// The block comes from malloc and belongs to the caller, who releases it with free and not with
// WideStrDispose.
WideChar* WideStringDup(const WideString& S) {
    auto* p = static_cast<WideChar*>(std::malloc((S.size() + 1) * sizeof(WideChar)));
    if (!p) throw EOutOfMemory("Out of memory");
    std::memcpy(p, S.c_str(), (S.size() + 1) * sizeof(WideChar));
    return p;
}

uint32_t WideStrLen(const WideChar* P) {
    if (!P) return 0;
    const WideChar* q = P;
    while (*q)
        ++q;
    return static_cast<uint32_t>(q - P);
}

// Dest needs room for the text and its terminator, neither pointer may be null, and the buffers
// must not overlap because memcpy is used.
WideChar* WideStrCopy(WideChar* Dest, const WideChar* Src) {
    std::memcpy(Dest, Src, (WideStrLen(Src) + 1) * sizeof(WideChar));
    return Dest;
}

WideChar* WideStrECopy(WideChar* Dest, const WideChar* Src) {
    uint32_t n = WideStrLen(Src);
    std::memcpy(Dest, Src, (n + 1) * sizeof(WideChar));
    // Returns the address of the terminator, so a next copy can start there without measuring the
    // text again.
    return Dest + n;
}

// MaxLen leaves out the terminator, so Dest needs MaxLen + 1 units: "hello" with MaxLen 3 writes
// "hel" and a zero.
WideChar* WideStrLCopy(WideChar* Dest, const WideChar* Src, uint32_t MaxLen) {
    uint32_t i = 0;
    for (; i < MaxLen && Src[i] != 0; ++i)
        Dest[i] = Src[i];
    Dest[i] = 0;
    return Dest;
}

WideChar* WideStrPCopy(WideChar* Dest, const WideString& S) {
    return WideStrLCopy(Dest, S.c_str(), static_cast<uint32_t>(S.size()));
}

WideChar* WideStrCat(WideChar* Dest, const WideChar* Src) {
    WideStrCopy(Dest + WideStrLen(Dest), Src);
    return Dest;
}

WideChar* WideStrLCat(WideChar* Dest, const WideChar* Src, uint32_t MaxLen) {
    uint32_t len = WideStrLen(Dest);
    // MaxLen bounds the whole joined text, not the added part: "abc" plus "xyz" with MaxLen 5
    // gives "abcxy". A Dest already that long stays unchanged.
    if (len < MaxLen) WideStrLCopy(Dest + len, Src, MaxLen - len);
    return Dest;
}

// The ranges may overlap, and no terminator is added. WideMove does the same with source and
// destination swapped.
WideChar* WideStrMove(WideChar* Dest, const WideChar* Src, uint32_t Count) {
    if (Count > 0) std::memmove(Dest, Src, size_t(Count) * sizeof(WideChar));
    return Dest;
}

void WideMove(const WideChar* Src, WideChar* Dest, int32_t Count) {
    if (Count > 0) std::memmove(Dest, Src, size_t(Count) * sizeof(WideChar));
}

void FillWideChar(WideChar* Buffer, int32_t Count, WideChar Ch) {
    for (int32_t i = 0; i < Count; ++i)
        Buffer[i] = Ch;
}

void FillWord(void* Buffer, int32_t Count, uint16_t Value) {
    auto* p = static_cast<uint8_t*>(Buffer);
    // Count is in 16-bit words; memcpy allows a Buffer at an odd address.
    for (int32_t i = 0; i < Count; ++i)
        std::memcpy(p + size_t(i) * 2, &Value, 2);
}

WideString WideStrPas(const WideChar* P) {
    return P ? WideString(P) : WideString();
}

// Size is in units and must include the terminator; 0 gives null instead of a block.
WideChar* WideStrAlloc(uint32_t Size) {
    if (Size == 0) return nullptr;
    WideChar* p = Internal::SysAllocStringLen(nullptr, Size);
    if (!p) throw EOutOfMemory("Out of memory");
    return p;
}

// The length comes from the allocator and not from a scan for the terminator, so P must be a block
// of WideStrAlloc or WideStrNew.
uint32_t WideStrBufSize(const WideChar* P) {
    return Internal::SysStringLen(P);
}

WideChar* WideStrNew(const WideChar* P) {
    if (!P) return nullptr;
    uint32_t len = WideStrLen(P);
    // Adding the terminator keeps the size above 0, so an empty text still gets its own block and
    // not null.
    WideChar* copy = WideStrAlloc(len + 1);
    std::memcpy(copy, P, (size_t(len) + 1) * sizeof(WideChar));
    return copy;
}

void WideStrDispose(WideChar* P) {
    Internal::SysFreeString(P);
}

} // namespace Clstrutils
