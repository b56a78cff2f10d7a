// Kelvor image library: capability negotiation with a scanner source.
//
// Reads the open source's capabilities into the values of TPxTWainParams and sends the application's
// settings to it before it is enabled. Every exchange goes through a TPxTWCapPort: the triplets to the
// open source, the source manager's memory functions (containers are handles the manager allocates)
// and the trace. The acquisition builds a port over its connection; tests build one over a scripted
// source.
//
// Containers the source returns are untrusted: item counts are capped (pxtwMaxCapItems) and an
// enumeration's current index is used only when it names one of its items.
#pragma once

#include "imaging/core/pxutils.h"
#include "imaging/io/pxtwain_defs.h"

#include <array>
#include <functional>

class TPxTWainParams;
struct TPxTWSourceCaps;

struct TPxTWCapPort {
    // A triplet to the open source; the return code.
    std::function<Pxtwain::TW_UINT16(Pxtwain::TW_UINT32 DG, Pxtwain::TW_UINT16 DAT, Pxtwain::TW_UINT16 MSG,
                                     void* Data)>
        DS;
    std::function<Pxtwain::TW_HANDLE(Pxtwain::TW_UINT32 Size)> MemAllocate;
    std::function<void(Pxtwain::TW_HANDLE Handle)> MemFree;
    std::function<void*(Pxtwain::TW_HANDLE Handle)> MemLock;
    std::function<void(Pxtwain::TW_HANDLE Handle)> MemUnlock;
    // One trace line (may be empty: no trace).
    std::function<void(const AnsiString& Text)> Trace;
};

namespace Pxtwain_caps {

// The most items taken from one container a source returns.
constexpr uint32_t pxtwMaxCapItems = 65536;

// x rounded to the nearest 1/65536, halves away from zero; Frac is the low half of the 32-bit value, so
// -1.5 is Whole -2, Frac 0x8000.
Pxtwain::TW_FIX32 PXTW_DoubleToFix32(double X);
double PXTW_Fix32ToDouble(Pxtwain::TW_FIX32 Value);

// MSG_GET of one capability; on success Cap holds the source's container, which the caller frees.
bool GetCapability(TPxTWCapPort& Port, Pxtwain::TW_UINT16 Capability, Pxtwain::TW_CAPABILITY& Cap);

// The list is emptied, then filled from an array, enumeration, one-value or range container.
bool GetFix32asDouble(TPxTWCapPort& Port, TPxDoubleList& List, Pxtwain::TW_UINT16 Capability);
bool GetUINT16asInteger(TPxTWCapPort& Port, TPxIntegerList& List, Pxtwain::TW_UINT16 Capability);
// Only a one-value container gives a value.
bool GetOneFIX32asDouble(TPxTWCapPort& Port, Pxtwain::TW_UINT16 Capability, double& Value);
bool PXTW_GetOneBoolCapability(TPxTWCapPort& Port, Pxtwain::TW_UINT16 Capability, bool& Value);
bool PXTW_GetStringCapability(TPxTWCapPort& Port, Pxtwain::TW_UINT16 Capability, AnsiString& Value);

// A capability the source does not report is not written (false); otherwise the result of MSG_SET.
bool SetOnBoolCapability(TPxTWCapPort& Port, bool Value, Pxtwain::TW_UINT16 Capability);
bool SetOneUINT16Capability(TPxTWCapPort& Port, Pxtwain::TW_UINT16 Value, Pxtwain::TW_UINT16 Capability);
bool SetOneDoubleAsFIX32Capability(TPxTWCapPort& Port, double Value, Pxtwain::TW_UINT16 Capability);
// By the list's change bits: items as an enumeration, then the current value as one value (a range is
// not sent). The result of the last MSG_SET sent, true when none was.
bool SetIntegerAsUINT16Capability(TPxTWCapPort& Port, TPxIntegerList& List, Pxtwain::TW_UINT16 Capability);
// Items as an enumeration, the current value as one value, then the range.
bool SetDoubleAsFIX32Capability(TPxTWCapPort& Port, TPxDoubleList& List, Pxtwain::TW_UINT16 Capability);

// The acquisition frame (left, top, right, bottom, in inches) through DAT_IMAGELAYOUT; a failed read
// leaves Frame as it was.
bool GetAcquireFrame(TPxTWCapPort& Port, std::array<double, 4>& Frame);
void SetAcquireFrame(TPxTWCapPort& Port, const std::array<double, 4>& Frame);

// Sends the settings of the connection's parameters to its open source, agrees the transfer mode
// (falling back to native when the memory mechanism cannot be agreed) and notes whether 1-bit images
// come inverted. Always true.
bool PXTW_SetCapabilities(TPxTWCapPort& Port, TPxTWConnection& Connection);

// With the connection's source open: sends the settings first when SetFirst, then reads every
// capability into Caps. The change bits of the nine lists end as they were when SetFirst, else 0.
void PXTW_ReadCapabilities(TPxTWCapPort& Port, TPxTWConnection& Connection, TPxTWSourceCaps& Caps,
                           bool SetFirst);

} // namespace Pxtwain_caps
