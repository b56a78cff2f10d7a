// Kelvor image library, TIFF unit: the container level of a TIFF file.
//
// The 8-byte header (byte order "II" or "MM", a 16-bit word of any value, the offset of the first image
// file directory), the chain of image file directories (IFDs, one per page), the loading of one IFD into a
// tag environment TTIFFEnv and the typed access to its tag values. The page reader, the Exif reader, the
// tag reader object, the writer and the page edits all go through these routines, so every value of a
// file is read in its byte order by one set of helpers.
//
// Untrusted input: every offset is checked against the stream's size before a seek, every count against
// the bytes that remain at its offset before anything is allocated (a value cannot claim more bytes than
// the file holds), and the chain walk finds a cycle of any length and stops at the most directories the
// file's bytes can hold (MaxIFDsIn), so that no file is cut short at a fixed page count. A value of 4 bytes
// or less lies in the entry itself (the value field), whatever its type, as TIFF 6.0 stores it; longer values
// lie at the offset the value field holds.
//
// Offsets: every file offset is taken relative to Env.BaseOffset (the position of the TIFF header in the
// stream: 0 for a plain file, the header's position in an Exif block or after a stream header).
#pragma once

#include "platform/rtl/bytereader.h"
#include "platform/rtl/classes.h"

#include <cstdint>
#include <vector>

// TIFF field types and the bytes one value of each takes.
enum TTIFFType : uint16_t {
    TIFF_BYTE = 1,
    TIFF_ASCII = 2,
    TIFF_SHORT = 3,
    TIFF_LONG = 4,
    TIFF_RATIONAL = 5,
    TIFF_SBYTE = 6,
    TIFF_UNDEFINED = 7,
    TIFF_SSHORT = 8,
    TIFF_SLONG = 9,
    TIFF_SRATIONAL = 10,
    TIFF_FLOAT = 11,
    TIFF_DOUBLE = 12
};

// One 12-byte IFD entry, converted to host order. Value is the 32-bit value field read in the file's
// byte order: a value of 4 bytes or less lies in it in file order (a SHORT of an "II" file in its low
// half, of an "MM" file in its high half); TIFFEntryBytes gives those bytes back in file order.
struct TTIFFEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
};

// The tag environment of one loaded IFD. Owned by its caller; TIFFFreeTags empties it.
struct TTIFFEnv {
    // True for "II" (little-endian) files.
    bool IntelOrder = true;
    // The stream read from (not owned).
    TStream* Stream = nullptr;
    // The loaded IFD's entries in file order; EntryCount is their number.
    std::vector<TTIFFEntry> Entries;
    uint16_t EntryCount = 0;
    // Added to every file offset before seeking from the stream's beginning.
    int64_t BaseOffset = 0;
};

namespace Pxtiff {

// The fewest bytes an IFD takes without overlapping another: its entry count and its next offset. A
// chain of more IFDs than its file's bytes hold so overlaps itself, and a walk ends there.
constexpr int64_t MinIFDBytes = 6;
// The most IFDs (pages) the chain of a file of Bytes bytes from its header on can hold: Bytes /
// MinIFDBytes, within Int32.
int32_t MaxIFDsIn(int64_t Bytes);
// The most bytes one tag value may take (far above any real table of strip offsets or colour map);
// larger values read as absent.
constexpr uint64_t MaxValueBytes = uint64_t(1) << 28;

// Tags the container level and its callers name.
constexpr uint16_t TagExifIFD = 34665;
constexpr uint16_t TagGPSIFD = 34853;
constexpr uint16_t TagIPTC = 33723;

// ---- byte order ------------------------------------------------------------------------------------

// The next 16- and 32-bit numbers of In in the given byte order (the reader raises EReadBeyondEnd when
// they are not there).
uint16_t Read16(TByteReader& In, bool IntelOrder);
uint32_t Read32(TByteReader& In, bool IntelOrder);

// The bytes one value of Type takes: 1, 2, 4 or 8; 0 for an unknown type.
int32_t TIFFTypeSize(uint16_t Type);
// The bytes all values of an entry take (count x type size; 0 for an unknown type).
uint64_t TIFFValueBytes(const TTIFFEntry& Entry);
// The value field's four bytes in the file's byte order (where a value of 4 bytes or less lies).
void TIFFEntryBytes(const TTIFFEnv& Env, const TTIFFEntry& Entry, uint8_t Bytes[4]);

// ---- bounded stream access -------------------------------------------------------------------------

// The bytes the stream holds from file offset Offset (Offset + BaseOffset from its beginning) to its end;
// 0 when the offset lies at or past the end or before the stream's beginning.
int64_t TIFFBytesAt(const TTIFFEnv& Env, int64_t Offset);
// Reads Count bytes at file offset Offset; false (nothing guaranteed in Buffer) when they are not all
// there. The stream's position is left after the bytes read.
bool TIFFReadAt(const TTIFFEnv& Env, int64_t Offset, void* Buffer, int64_t Count);
// The bytes of an entry's values: from the value field when they take 4 bytes or less, else from its
// offset; false when they are not all in the stream or exceed MaxValueBytes (Bytes is then empty).
bool TIFFEntryData(const TTIFFEnv& Env, const TTIFFEntry& Entry, std::vector<uint8_t>& Bytes);

// ---- the chain of IFDs -----------------------------------------------------------------------------

// Reads the 8-byte header at the stream's position: sets Env.IntelOrder, Env.Stream, Env.BaseOffset (the
// header's position) and FirstIFD. False when the bytes are not "II" or "MM" (the second word may be any
// value) or the stream ends first.
bool TIFFReadHeader(TStream* Stream, TTIFFEnv& Env, uint32_t& FirstIFD);

// The offsets of the IFDs of the chain from FirstIFD, one per IFD counted, with the stop rules of
// TIFFWalkChain. True when the chain ends with a next offset of 0 or an IFD naming itself (or FirstIFD is
// 0); false when it stopped early: a longer cycle (listed up to the first IFD that comes round again), an
// offset outside the stream, an IFD whose entries reach the stream's end (not listed) or more IFDs than
// MaxIFDsIn the bytes from the header on. A cycle costs no more than a few times its length in steps,
// and nothing but the list is kept.
bool TIFFChainOffsets(const TTIFFEnv& Env, uint32_t FirstIFD, std::vector<uint32_t>& Offsets);
// Loads the IFD at Offset into Env.Entries / EntryCount (cleared first); false when it lies outside the
// stream or its entries reach the stream's end.
bool TIFFLoadIFD(TTIFFEnv& Env, uint32_t Offset);

// Walks the IFD chain from FirstIFD (relative to Env.BaseOffset, in Env's byte order) and loads IFD number
// Index into Env.Entries / EntryCount (cleared first). PageCount := the IFDs counted. The walk runs to the
// chain's end also after the wanted IFD: it stops at a next offset of 0, an offset already visited, an
// offset outside the stream, an IFD whose entries reach the stream's end (not counted) and after MaxIFDsIn
// the bytes from the header on.
// True only when IFD Index was loaded. Index -1 only counts.
bool TIFFWalkChain(TTIFFEnv& Env, uint32_t FirstIFD, int32_t Index, int32_t& PageCount);

// Clears Env, reads the header at the stream's position (BaseOffset := that position), loads IFD number
// Index and sets PageCount. True when the byte order is "II" or "MM", the first IFD offset is not 0 and
// the page exists; PageCount is set in every case (0 without a valid header).
bool TIFFLoadTags(TStream* Stream, int32_t& PageCount, int32_t Index, TTIFFEnv& Env);
// Frees the loaded entries.
void TIFFFreeTags(TTIFFEnv& Env);

// ---- tag accessors (absent tags give the stated default) ---------------------------------------------

// Index of the first entry with Tag, -1 when absent.
int32_t TIFFFindTAG(uint16_t Tag, const TTIFFEnv& Env);
// The entry with Tag, null when absent.
const TTIFFEntry* TIFFFindEntry(const TTIFFEnv& Env, uint16_t Tag);
// The entry's count (values, not bytes); 0 when absent.
uint32_t TIFFGetDataLength(const TTIFFEnv& Env, uint16_t Tag);
// The first value: SHORT / SSHORT its first 16 bits in file order (SSHORT sign-extended), BYTE, SBYTE,
// ASCII and UNDEFINED the first byte in file order, any other type the whole 32-bit value field.
// Default when absent.
int32_t TIFFReadSingleValDef(const TTIFFEnv& Env, uint16_t Tag, int32_t Default);
// The first RATIONAL / SRATIONAL at the value's offset: numerator / denominator, both read as signed 32-bit
// numbers in the file's byte order; a denominator of 0 counts as 1. 0.0 when absent or out of the stream.
double TIFFReadSingleRational(const TTIFFEnv& Env, uint16_t Tag);
// The I-th RATIONAL (offset + 8 I), as above; 0.0 when absent or when I is not below the count.
double TIFFReadRationalIndex(const TTIFFEnv& Env, uint16_t Tag, int32_t I);
// The I-th value of a SHORT, SSHORT, LONG, SLONG, BYTE or SBYTE tag (values of 4 bytes or less in all come
// from the value field, in file order); 0 for other types, an absent tag, I not below the count or a value
// outside the stream. LONG values above 2^31 - 1 come back as their 32-bit pattern.
int32_t TIFFReadIndexValN(const TTIFFEnv& Env, uint16_t Tag, int32_t I);
// All values of such a tag, one Int32 each as TIFFReadIndexValN reads them; returns the count, 0 (Values
// empty) when absent, of another type or not all in the stream. The count is checked against the bytes in
// the stream before anything is allocated.
int32_t TIFFReadArrayIntegers(const TTIFFEnv& Env, std::vector<int32_t>& Values, uint16_t Tag);
// The value's bytes (count x type size: from the value field when 4 bytes or less, else from the offset);
// Length := their number. Empty (Length 0) when absent or not all in the stream.
std::vector<uint8_t> TIFFReadRawData(const TTIFFEnv& Env, uint16_t Tag, int32_t& Length);
// The value's bytes as a string (from the value field when 4 bytes or less); for an ASCII entry the
// terminating NULs counted in the count are not part of it. Empty when absent.
AnsiString TIFFReadString(const TTIFFEnv& Env, uint16_t Tag);
// The count (at most 4) characters of the value field in file order, such as an Exif version; empty when
// absent or the count is above 4.
AnsiString TIFFReadMiniString(const TTIFFEnv& Env, uint16_t Tag);

} // namespace Pxtiff
