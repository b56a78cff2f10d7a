// A scripted TWAIN source manager for the tests, built as a shared library that the acquisition loads
// as it loads a real one. Tests reach its controls through these C entry points (resolved with the
// same loader). It records every triplet it is called with, lists scripted sources, answers a scripted
// return code and condition for chosen triplets, delivers scripted events through the application's
// callback from a thread of its own, and hands out one scripted image in strips.
#pragma once

#include <cstdint>

extern "C" {

struct TFakeTwainTriplet {
    uint32_t DG;
    uint16_t DAT;
    uint16_t MSG;
    // 1 when addressed to a source, 0 for the source manager.
    int32_t ToSource;
};

// Forgets the sources, scripts, recorded triplets and state.
void FakeTwain_Reset();
// Adds a source by product name (Ids count from 1); Default marks the source MSG_GETDEFAULT answers.
void FakeTwain_AddSource(const char* ProductName, int32_t Default);
// The next call of DAT/MSG (to either destination) answers ReturnCode; DAT_STATUS then reports
// Condition. Count is how many calls in a row answer so (-1: every call).
void FakeTwain_Script(uint16_t DAT, uint16_t MSG, uint16_t ReturnCode, uint16_t Condition, int32_t Count);
// TWAIN messages the source sends through the callback once it is enabled, in order.
void FakeTwain_SetEvents(const uint16_t* Messages, int32_t Count);
// The image a transfer delivers: Height rows of BytesPerRow bytes, handed out RowsPerStrip rows a strip.
void FakeTwain_SetImage(int32_t Width, int32_t Height, int16_t BitsPerPixel, int16_t PixelType,
                        const uint8_t* Rows, uint32_t BytesPerRow, uint32_t RowsPerStrip);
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
}
