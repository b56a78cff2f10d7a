// A scripted TWAIN source manager for the tests, built as a shared library that the acquisition loads
// as it loads a real one. Tests reach its controls through these C entry points (resolved with the
// same loader). It records every triplet it is called with, lists scripted sources, answers a scripted
// return code and condition for chosen triplets, delivers scripted events through the application's
// callback from a thread of its own, answers capabilities from scripted containers and records what
// the application sets, and hands out one scripted image in strips, as a DIB in a handle or as a BMP
// file.
//
// Memory goes through the functions the manager hands out with DAT_ENTRYPOINT: the containers and the
// DIBs it returns are the application's to free with them, and it counts the blocks still live.
#pragma once

#include <cstdint>

extern "C" {

struct TFakeTwainTriplet {
    uint32_t DG;
    uint16_t DAT;
    uint16_t MSG;
    // 1 when addressed to a source, 0 for the source manager.
    int32_t ToSource;
    // The state the source manager and source were in once the triplet was answered (2: loaded, 3:
    // manager open, 4: source open, 5: enabled, 6: transfer ready, 7: transferring).
    int32_t State;
    // The capability of a DAT_CAPABILITY triplet (0 for any other).
    uint16_t Cap;
};

// What the application sent with one MSG_SET of a capability.
struct TFakeTwainCapSet {
    uint16_t Cap;
    uint16_t ConType;
    uint16_t ItemType;
    // What the source answered.
    uint16_t ReturnCode;
    // The items (FakeTwain_CapSetItem): one for a one value, NumItems for an enumeration or an array,
    // none for a range.
    uint32_t NumItems;
    uint32_t CurrentIndex, DefaultIndex;
    uint32_t MinValue, MaxValue, StepSize, DefaultValue, CurrentValue;
};

// Forgets the sources, scripts, capabilities, recorded triplets and state, and frees the blocks still
// live.
void FakeTwain_Reset();
// Adds a source by product name (Ids count from 1); Default marks the source MSG_GETDEFAULT answers.
void FakeTwain_AddSource(const char* ProductName, int32_t Default);
// The next call of DAT/MSG (to either destination) answers ReturnCode; DAT_STATUS then reports
// Condition. Count is how many calls in a row answer so (-1: every call). A scripted TWRC_CANCEL of a
// transfer leaves the transfer begun and delivers nothing, as when the user cancels it.
void FakeTwain_Script(uint16_t DAT, uint16_t MSG, uint16_t ReturnCode, uint16_t Condition, int32_t Count);
// TWAIN messages the source sends through the callback once it is enabled, in order.
void FakeTwain_SetEvents(const uint16_t* Messages, int32_t Count);
// The image a transfer delivers: Height rows of BytesPerRow bytes, handed out RowsPerStrip rows a strip.
// 24 bits per pixel are red, green, blue; 8 bits grey levels (or palette indexes under TWPT_PALETTE);
// 1 bit, most significant first, set bits white.
void FakeTwain_SetImage(int32_t Width, int32_t Height, int16_t BitsPerPixel, int16_t PixelType,
                        const uint8_t* Rows, uint32_t BytesPerRow, uint32_t RowsPerStrip);
// The colours (red, green, blue each) of a TWPT_PALETTE image's native or file transfer; without
// them the palette is a grey ramp.
void FakeTwain_SetPalette(const uint8_t* Rgb, int32_t Count);
// How many images each MSG_XFERREADY makes ready (at least 1, the default): MSG_ENDXFER reports the
// others as pending, and each is the scripted image again.
void FakeTwain_SetPendingPages(int32_t Count);
// The enabled source sends one message now (the user scanned again, or closed the source's window);
// 0 when no source is enabled.
int32_t FakeTwain_SendEvent(uint16_t Message);
int32_t FakeTwain_TripletCount();
TFakeTwainTriplet FakeTwain_Triplet(int32_t Index);
// The product name of the source that MSG_OPENDS opened last (empty for none).
const char* FakeTwain_OpenedSource();

// ---- Capabilities ----
// The container the source answers MSG_GET of capability Cap with. Items are 32-bit values written in
// the width of ItemType (a FIX32 as Whole in the low half, Frac in the high half). MSG_GETCURRENT and
// MSG_GETDEFAULT answer one value. A capability that was never given a container is not supported.
void FakeTwain_SetOneValue(uint16_t Cap, uint16_t ItemType, uint32_t Item);
// One value of a string type (TWTY_STR32 .. TWTY_STR255).
void FakeTwain_SetOneString(uint16_t Cap, uint16_t ItemType, const char* Text);
void FakeTwain_SetEnumeration(uint16_t Cap, uint16_t ItemType, const uint32_t* Items, int32_t Count,
                              uint32_t CurrentIndex, uint32_t DefaultIndex);
void FakeTwain_SetRange(uint16_t Cap, uint16_t ItemType, uint32_t MinValue, uint32_t MaxValue,
                        uint32_t StepSize, uint32_t DefaultValue, uint32_t CurrentValue);
void FakeTwain_SetArray(uint16_t Cap, uint16_t ItemType, const uint32_t* Items, int32_t Count);
// Every MSG (MSG_GET, MSG_SET, ...) of capability Cap fails with Condition from now on.
void FakeTwain_RefuseCapability(uint16_t Cap, uint16_t MSG, uint16_t Condition);
// The MSG_SETs of capabilities in the order they came, refused ones included. A set that is taken
// changes the container: a one value picks the current item of an enumeration or the current value of
// a range (a value it does not hold is refused), any other container replaces the old one.
int32_t FakeTwain_CapSetCount();
TFakeTwainCapSet FakeTwain_CapSet(int32_t Index);
uint32_t FakeTwain_CapSetItem(int32_t Index, int32_t Item);

// ---- File transfers ----
// The format DAT_SETUPFILEXFER MSG_GET offers (TWFF_BMP at first). Whatever format is asked for, the
// file is written as a BMP.
void FakeTwain_SetFileFormat(uint16_t Format);
// What the last DAT_SETUPFILEXFER MSG_SET asked for (0xffff and "" when none did).
uint16_t FakeTwain_FileFormatAsked();
const char* FakeTwain_FileNameAsked();

// ---- Memory ----
// Blocks allocated through the manager's memory functions (by the application or the source) and not
// freed yet, and frees of handles it never gave out (or gave out and took back already).
int32_t FakeTwain_LiveHandles();
int32_t FakeTwain_ForeignFrees();
}
