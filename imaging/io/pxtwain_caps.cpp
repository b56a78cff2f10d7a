// Capability negotiation with a scanner source: reading containers into value lists and sending the
// application's settings before the source is enabled.
#include "imaging/io/pxtwain_caps.h"

#include "imaging/io/pxtwain_params.h"
#include "platform/rtl/sysutils.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace Pxtwain;

namespace Pxtwain_caps {

// ---- Small helpers ----

void CapTrace(TPxTWCapPort& Port, const AnsiString& Text) {
    // Trace is optional: a port without one runs the same negotiation silently, so helpers may
    // call this unconditionally.
    if (Port.Trace) Port.Trace(Text);
}

// Fixed-width hexadecimal for the trace. The loop fills the text from its last character, taking
// the low four bits each time: 0x1A2 gives "2", "A", "1", "0" from right to left, hence "01A2".
// Bits above the sixteenth are dropped.
AnsiString CapHex4(uint32_t Value) {
    static const char digits[] = "0123456789ABCDEF";
    AnsiString s(4, '0');
    for (int i = 3; i >= 0; --i, Value >>= 4)
        s[size_t(i)] = digits[Value & 15];
    return s;
}

// Unlocks and frees a container handle when it goes out of scope, also when a reader raises.
struct TCapContainer {
    // Held by reference, so the port must outlive the guard; the destructor still calls it.
    TPxTWCapPort& Port;
    TW_HANDLE Handle;
    void* Data = nullptr;
    TCapContainer(TPxTWCapPort& P, TW_HANDLE H) : Port(P), Handle(H) {
        // Data stays null for a null handle and when the lock fails. Callers test Data before
        // reading, while the destructor still frees a handle that could not be locked.
        if (Handle != nullptr) Data = Port.MemLock(Handle);
    }
    ~TCapContainer() {
        if (Handle == nullptr) return;
        // Unlock comes before free, and is skipped when Data is null. CapSend relies on this: it
        // unlocks by hand and clears Data so that the block is not unlocked twice.
        if (Data != nullptr) Port.MemUnlock(Handle);
        Port.MemFree(Handle);
    }
    // A copy would own the same handle and free it a second time.
    TCapContainer(const TCapContainer&) = delete;
    TCapContainer& operator=(const TCapContainer&) = delete;
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(Data); }
    uint8_t* MutableBytes() { return static_cast<uint8_t*>(Data); }
};

// Copies the bytes instead of casting the pointer, because a field inside a container need not lie
// at an address aligned for T.
template <typename T> T CapRead(const uint8_t* P) {
    T v;
    std::memcpy(&v, P, sizeof(T));
    return v;
}

// One-value and range containers carry a fixed-point number as the raw bits of a 32-bit item, so
// the bits are reinterpreted first and then converted.
double CapItemToDouble(TW_UINT32 Item) {
    return PXTW_Fix32ToDouble(ItemToFix32(Item));
}

// How a list type reads its items from a container.
struct TCapDoubleItems {
    using List = TPxDoubleList;
    // The stride between packed items in arrays and enumerations; it must match the type that
    // FromBytes reads.
    static constexpr size_t Size = sizeof(TW_FIX32);
    static double FromBytes(const uint8_t* P) { return PXTW_Fix32ToDouble(CapRead<TW_FIX32>(P)); }
    static double FromItem(TW_UINT32 Item) { return CapItemToDouble(Item); }
    static double FromRange(TW_UINT32 Item) { return CapItemToDouble(Item); }
};

// Integer lists treat their items as unsigned 16-bit values. In a one-value container the item
// field is 32 bits wide, and only the low half counts: 0x00010002 reads as 2.
struct TCapIntegerItems {
    using List = TPxIntegerList;
    static constexpr size_t Size = sizeof(TW_UINT16);
    static int32_t FromBytes(const uint8_t* P) { return CapRead<TW_UINT16>(P); }
    static int32_t FromItem(TW_UINT32 Item) { return int32_t(Item & 0xffff); }
    // A range's values are taken as 32-bit integers.
    static int32_t FromRange(TW_UINT32 Item) { return int32_t(Item); }
};

// Fills List from the container; false for a container of another kind.
template <typename Items>
bool CapReadList(TW_UINT16 ConType, const uint8_t* P, typename Items::List& List, TW_UINT16 Capability) {
    // Each container kind fills a different part of the list: arrays give items, enumerations give
    // items and a current value, a single value gives both from one number, and a range gives
    // limits, step and current value but adds no items.
    switch (ConType) {
    case TWON_ARRAY: {
        // The count comes from the source, so it is capped before it drives the loop; items past
        // pxtwMaxCapItems are left out of the list.
        uint32_t n = std::min(CapRead<TW_UINT32>(P + offsetof(TW_ARRAY, NumItems)), pxtwMaxCapItems);
        const uint8_t* items = P + offsetof(TW_ARRAY, ItemList);
        for (uint32_t i = 0; i < n; ++i)
            List.Add(Items::FromBytes(items + i * Items::Size));
        return true;
    }
    case TWON_ENUMERATION: {
        uint32_t n = std::min(CapRead<TW_UINT32>(P + offsetof(TW_ENUMERATION, NumItems)), pxtwMaxCapItems);
        // The index is compared with the capped count below, so one that points at an item cut off
        // by the cap also leaves the current value alone.
        uint32_t current = CapRead<TW_UINT32>(P + offsetof(TW_ENUMERATION, CurrentIndex));
        const uint8_t* items = P + offsetof(TW_ENUMERATION, ItemList);
        for (uint32_t i = 0; i < n; ++i)
            List.Add(Items::FromBytes(items + i * Items::Size));
        // An index past the items names nothing: the current value stays 0.
        if (current < n) List.SetCurrentValue(List.GetItem(int32_t(current)));
        return true;
    }
    case TWON_ONEVALUE: {
        // The type of v follows the list, double or int32_t. For integer lists the value is masked
        // to 16 bits and cannot be negative, so the substitution below takes effect for doubles.
        auto v = Items::FromItem(CapRead<TW_UINT32>(P + offsetof(TW_ONEVALUE, Item)));
        // Some sources answer a resolution they cannot state with a negative one.
        if ((Capability == ICAP_XRESOLUTION || Capability == ICAP_YRESOLUTION) && v < 0) v = 300;
        List.Add(v);
        List.SetCurrentValue(v);
        return true;
    }
    case TWON_RANGE:
        // All four fields go through FromRange, which for integers keeps the full 32 bits where
        // FromItem would cut them to 16.
        List.SetRangeMin(Items::FromRange(CapRead<TW_UINT32>(P + offsetof(TW_RANGE, MinValue))));
        List.SetRangeMax(Items::FromRange(CapRead<TW_UINT32>(P + offsetof(TW_RANGE, MaxValue))));
        List.SetRangeStep(Items::FromRange(CapRead<TW_UINT32>(P + offsetof(TW_RANGE, StepSize))));
        List.SetCurrentValue(Items::FromRange(CapRead<TW_UINT32>(P + offsetof(TW_RANGE, CurrentValue))));
        return true;
    default:
        return false;
    }
}

// Common path of GetFix32asDouble and GetUINT16asInteger: ask the source, lock the container,
// decode it by its kind, release it. Items selects both the list type and the decoding.
template <typename Items>
bool CapGetList(TPxTWCapPort& Port, typename Items::List& List, TW_UINT16 Capability, const char* Name) {
    CapTrace(Port, Name);
    // Cleared before the source is asked, so a failed read leaves no items from an earlier one.
    List.Clear();
    TW_CAPABILITY cap{};
    // Returning here leaks nothing: GetCapability has already released any container that came
    // with a failure.
    if (!GetCapability(Port, Capability, cap)) return false;
    TCapContainer c(Port, cap.hContainer);
    bool ok = c.Data != nullptr && CapReadList<Items>(cap.ConType, c.Bytes(), List, Capability);
    CapTrace(Port, AnsiString("  ") + Name + (ok ? " : ok" : " : FAILED!"));
    return ok;
}

// The item of a one-value container, when the source returned one.
bool CapGetOneItem(TPxTWCapPort& Port, TW_UINT16 Capability, TW_UINT32& Item) {
    TW_CAPABILITY cap{};
    if (!GetCapability(Port, Capability, cap)) return false;
    TCapContainer c(Port, cap.hContainer);
    // Item is written on success alone, so callers can keep a default in it. The guard frees a
    // container of the wrong kind as well.
    if (c.Data == nullptr || cap.ConType != TWON_ONEVALUE) return false;
    Item = CapRead<TW_UINT32>(c.Bytes() + offsetof(TW_ONEVALUE, Item));
    return true;
}

// Sends a container of Size bytes that Fill writes (zeroed first); the result of MSG_SET.
template <typename F>
bool CapSend(TPxTWCapPort& Port, TW_UINT16 Capability, TW_UINT16 ConType, size_t Size, F Fill) {
    TW_CAPABILITY cap{};
    cap.Cap = Capability;
    cap.ConType = ConType;
    // The block is owned by this side throughout. The guard below frees it once MSG_SET has
    // returned, whether or not the source accepted the values.
    cap.hContainer = Port.MemAllocate(TW_UINT32(Size));
    if (cap.hContainer == nullptr) return false;
    TCapContainer c(Port, cap.hContainer);
    if (c.Data == nullptr) return false;
    // Fields that Fill does not write reach the source as zero.
    std::memset(c.Data, 0, Size);
    Fill(c.MutableBytes());
    // Unlocked before the source reads it, as a movable block must be.
    Port.MemUnlock(cap.hContainer);
    // Tells the guard that the block is already unlocked; its destructor then just frees the
    // handle, after the return value has been computed.
    c.Data = nullptr;
    // TWRC_CHECKSTATUS, with which a source reports that it adjusted the value, counts as failure
    // here because it differs from TWRC_SUCCESS.
    return Port.DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap) == TWRC_SUCCESS;
}

template <typename T> void CapWrite(uint8_t* P, T Value) {
    std::memcpy(P, &Value, sizeof(T));
}

// Item holds the value as raw 32 bits; ItemType tells the source how to read them. A fixed-point
// number must be packed with CapFix32Item first.
bool CapSendOne(TPxTWCapPort& Port, TW_UINT16 Capability, TW_UINT16 ItemType, TW_UINT32 Item) {
    return CapSend(Port, Capability, TWON_ONEVALUE, sizeof(TW_ONEVALUE), [&](uint8_t* p) {
        CapWrite<TW_UINT16>(p + offsetof(TW_ONEVALUE, ItemType), ItemType);
        CapWrite<TW_UINT32>(p + offsetof(TW_ONEVALUE, Item), Item);
    });
}

// A setter writes only what the source reports: reads it first and drops the container.
bool CapReported(TPxTWCapPort& Port, TW_UINT16 Capability) {
    TW_CAPABILITY cap{};
    if (!GetCapability(Port, Capability, cap)) return false;
    // Looks unused, but its destructor unlocks and frees the container that the query returned;
    // without it every setter would leak one.
    TCapContainer c(Port, cap.hContainer);
    return true;
}

bool CapSetOne(TPxTWCapPort& Port, TW_UINT16 Capability, TW_UINT16 ItemType, TW_UINT32 Item, const char* Name,
               const char* Ok) {
    CapTrace(Port, Name);
    // The && keeps MSG_SET from being sent for a capability that the source does not report.
    bool ok = CapReported(Port, Capability) && CapSendOne(Port, Capability, ItemType, Item);
    CapTrace(Port, AnsiString("  ") + Name + (ok ? Ok : " : FAILED!"));
    return ok;
}

// An enumeration of the list's items; CurrentIndex names the current value among them (all bits set
// when it is not one of them).
template <typename T, typename W>
bool CapSendEnumeration(TPxTWCapPort& Port, TW_UINT16 Capability, TW_UINT16 ItemType,
                        const TPxValueList<T>& List, W Write) {
    // The fixed header ends where ItemList begins, so the block takes head plus n items. Three
    // FIX32 values of 4 bytes need head + 12 bytes, with the last one written at head + 8.
    const size_t head = offsetof(TW_ENUMERATION, ItemList);
    // Two item widths are known here, FIX32 and 16 bits. Write must store exactly this many bytes
    // for the given ItemType, or neighbouring items would overlap.
    const size_t itemSize = ItemType == TWTY_FIX32 ? sizeof(TW_FIX32) : sizeof(TW_UINT16);
    const uint32_t n = uint32_t(List.GetCount());
    // Negative when the current value is not among the items; it is turned into TWON_DONTCARE32
    // below instead of being sent as an index.
    int32_t current = List.IndexOf(List.GetCurrentValue());
    return CapSend(Port, Capability, TWON_ENUMERATION, head + n * itemSize, [&](uint8_t* p) {
        CapWrite<TW_UINT16>(p + offsetof(TW_ENUMERATION, ItemType), ItemType);
        CapWrite<TW_UINT32>(p + offsetof(TW_ENUMERATION, NumItems), n);
        CapWrite<TW_UINT32>(p + offsetof(TW_ENUMERATION, CurrentIndex),
                            current < 0 ? TWON_DONTCARE32 : TW_UINT32(current));
        CapWrite<TW_UINT32>(p + offsetof(TW_ENUMERATION, DefaultIndex), 0);
        for (uint32_t i = 0; i < n; ++i)
            Write(p + head + i * itemSize, List.GetItem(int32_t(i)));
    });
}

TW_UINT32 CapFix32Item(double X) {
    return Fix32ToItem(PXTW_DoubleToFix32(X));
}

// ---- Conversion ----

TW_FIX32 PXTW_DoubleToFix32(double X) {
    // Scales to 1/65536 units and adds half a unit away from zero, so that trunc rounds to the
    // nearest step for both signs. The scaled value must fit in an int32_t, which limits X to
    // roughly -32768 up to just below 32768.
    const double scaled = X >= 0 ? X * 65536.0 + 0.5 : X * 65536.0 - 0.5;
    const auto v = uint32_t(int32_t(std::trunc(scaled)));
    TW_FIX32 f;
    // Splits the two's complement number, so Whole is the floor and Frac is counted upwards from
    // it. For 1.5 the value is 0x18000: Whole 1, Frac 0x8000. For -0.25 it is 0xFFFFC000: Whole
    // -1, Frac 0xC000.
    f.Whole = TW_INT16(int16_t(uint16_t(v >> 16)));
    f.Frac = TW_UINT16(v & 0xffff);
    return f;
}

double PXTW_Fix32ToDouble(TW_FIX32 Value) {
    // Frac is added for negative numbers too: Whole -1 with Frac 49152 gives -1 + 0.75 = -0.25.
    return double(Value.Whole) + double(Value.Frac) / 65536.0;
}

// ---- Reading ----

bool GetCapability(TPxTWCapPort& Port, TW_UINT16 Capability, TW_CAPABILITY& Cap) {
    // Any earlier content of Cap is discarded without being freed, so it must not own a container
    // on entry. After success the caller owns Cap.hContainer and has to free it, as the other
    // readers here do with TCapContainer.
    Cap = TW_CAPABILITY{};
    Cap.Cap = Capability;
    // Leaves the choice of container to the source; readers therefore check ConType afterwards.
    Cap.ConType = TWON_DONTCARE16;
    Cap.hContainer = nullptr;
    CapTrace(Port, "GetCapability : $" + CapHex4(Capability));
    bool ok = Port.DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &Cap) == TWRC_SUCCESS;
    if (!ok && Cap.hContainer != nullptr) {
        // A failing source that still handed a container back: it is the application's to free.
        TCapContainer c(Port, Cap.hContainer);
        Cap.hContainer = nullptr;
    }
    CapTrace(Port, ok ? "  GetCapability : Ok" : "  GetCapability : FAILED!");
    return ok;
}

bool GetFix32asDouble(TPxTWCapPort& Port, TPxDoubleList& List, TW_UINT16 Capability) {
    return CapGetList<TCapDoubleItems>(Port, List, Capability, "GetFix32asDouble");
}

bool GetUINT16asInteger(TPxTWCapPort& Port, TPxIntegerList& List, TW_UINT16 Capability) {
    return CapGetList<TCapIntegerItems>(Port, List, Capability, "GetUINT16asInteger");
}

bool GetOneFIX32asDouble(TPxTWCapPort& Port, TW_UINT16 Capability, double& Value) {
    CapTrace(Port, "GetOnFIX32asDouble");
    TW_UINT32 item = 0;
    bool ok = CapGetOneItem(Port, Capability, item);
    // Value keeps what it held when the read fails; CapReadOneDouble then replaces it with its
    // fallback.
    if (ok) Value = CapItemToDouble(item);
    CapTrace(Port, ok ? "  GetOneFIX32asDouble : ok" : "  GetOneFIX32asDouble : FAILED!");
    return ok;
}

bool PXTW_GetOneBoolCapability(TPxTWCapPort& Port, TW_UINT16 Capability, bool& Value) {
    TW_UINT32 item = 0;
    if (!CapGetOneItem(Port, Capability, item)) return false;
    // Any nonzero item is true, which also lets a capability with several nonzero codes be read as
    // yes or no.
    Value = item != 0;
    return true;
}

bool PXTW_GetStringCapability(TPxTWCapPort& Port, TW_UINT16 Capability, AnsiString& Value) {
    TW_CAPABILITY cap{};
    if (!GetCapability(Port, Capability, cap)) return false;
    TCapContainer c(Port, cap.hContainer);
    if (c.Data == nullptr || cap.ConType != TWON_ONEVALUE) return false;
    // The text starts at the item and ends at its zero byte; a source may give no more than a STR255.
    const char* text = reinterpret_cast<const char*>(c.Bytes() + offsetof(TW_ONEVALUE, Item));
    // strnlen stops at the size of a TW_STR255 when no zero byte comes earlier, so the scan is
    // bounded.
    Value.assign(text, strnlen(text, sizeof(TW_STR255)));
    return true;
}

// ---- Writing ----

bool SetOnBoolCapability(TPxTWCapPort& Port, bool Value, TW_UINT16 Capability) {
    return CapSetOne(Port, Capability, TWTY_BOOL, Value ? 1 : 0, "SetOnBoolCapability", " : Ok");
}

bool SetOneUINT16Capability(TPxTWCapPort& Port, TW_UINT16 Value, TW_UINT16 Capability) {
    return CapSetOne(Port, Capability, TWTY_UINT16, Value, "SetOneUINT16Capability", " : ok");
}

bool SetOneDoubleAsFIX32Capability(TPxTWCapPort& Port, double Value, TW_UINT16 Capability) {
    return CapSetOne(Port, Capability, TWTY_FIX32, CapFix32Item(Value), "SetOneDoubleAsFIX32Capability",
                     " : ok");
}

bool SetIntegerAsUINT16Capability(TPxTWCapPort& Port, TPxIntegerList& List, TW_UINT16 Capability) {
    CapTrace(Port, "SetIntegerAsUINT16Capability");
    bool ok = CapReported(Port, Capability);
    if (ok) {
        // The list's change marks decide what is sent. With none set, nothing goes out and the
        // result just says whether the source reports the capability.
        TPxListChanges changed = List.GetChanged();
        if (changed.Contains(pxlItems))
            ok = CapSendEnumeration(Port, Capability, TWTY_UINT16, List,
                                    [](uint8_t* p, int32_t v) { CapWrite<TW_UINT16>(p, TW_UINT16(v)); });
        // Follows the enumeration, so that the current value is chosen from the set of items just
        // sent.
        if (changed.Contains(pxlCurrentValue))
            ok = CapSendOne(Port, Capability, TWTY_UINT16, TW_UINT16(List.GetCurrentValue()));
    }
    CapTrace(Port, ok ? "  SetIntegerAsUINT16Capability : ok" : "  SetIntegerAsUINT16Capability : FAILED!");
    return ok;
}

bool SetDoubleAsFIX32Capability(TPxTWCapPort& Port, TPxDoubleList& List, TW_UINT16 Capability) {
    CapTrace(Port, "SetDoubleAsFIX32Capability");
    bool ok = CapReported(Port, Capability);
    if (ok) {
        TPxListChanges changed = List.GetChanged();
        if (changed.Contains(pxlItems))
            ok = CapSendEnumeration(Port, Capability, TWTY_FIX32, List, [](uint8_t* p, double v) {
                CapWrite<TW_FIX32>(p, PXTW_DoubleToFix32(v));
            });
        if (changed.Contains(pxlCurrentValue))
            ok = CapSendOne(Port, Capability, TWTY_FIX32, CapFix32Item(List.GetCurrentValue()));
        // Lists read from a range have no items, so their limits travel back in a range container.
        // All its numbers are FIX32 bits, and the current value goes along with them.
        if (changed.Contains(pxlRange))
            ok = CapSend(Port, Capability, TWON_RANGE, sizeof(TW_RANGE), [&](uint8_t* p) {
                CapWrite<TW_UINT16>(p + offsetof(TW_RANGE, ItemType), TWTY_FIX32);
                CapWrite<TW_UINT32>(p + offsetof(TW_RANGE, MinValue), CapFix32Item(List.GetRangeMin()));
                CapWrite<TW_UINT32>(p + offsetof(TW_RANGE, MaxValue), CapFix32Item(List.GetRangeMax()));
                CapWrite<TW_UINT32>(p + offsetof(TW_RANGE, StepSize), CapFix32Item(List.GetRangeStep()));
                CapWrite<TW_UINT32>(p + offsetof(TW_RANGE, CurrentValue),
                                    CapFix32Item(List.GetCurrentValue()));
            });
    }
    CapTrace(Port, ok ? "  SetDoubleAsFIX32Capability : ok" : "  SetDoubleAsFIX32Capability : FAILED!");
    return ok;
}

// ---- Acquisition frame ----

bool GetAcquireFrame(TPxTWCapPort& Port, std::array<double, 4>& Frame) {
    CapTrace(Port, "GetAcquireFrame");
    TW_IMAGELAYOUT layout{};
    // Unlike the capabilities, the frame is a DG_IMAGE triplet with a plain structure, so there is
    // no container to lock or free.
    bool ok = Port.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout) == TWRC_SUCCESS;
    if (ok)
        Frame = {PXTW_Fix32ToDouble(layout.Frame.Left), PXTW_Fix32ToDouble(layout.Frame.Top),
                 PXTW_Fix32ToDouble(layout.Frame.Right), PXTW_Fix32ToDouble(layout.Frame.Bottom)};
    CapTrace(Port, ok ? "  GetAcquireFrame : ok" : "  GetAcquireFrame : FAILED!");
    return ok;
}

void SetAcquireFrame(TPxTWCapPort& Port, const std::array<double, 4>& Frame) {
    CapTrace(Port, "SetAcquireFrame");
    // Order of Frame: left, top, right, bottom, the same as GetAcquireFrame returns. The remaining
    // fields of the layout are sent as zero.
    TW_IMAGELAYOUT layout{};
    layout.Frame.Left = PXTW_DoubleToFix32(Frame[0]);
    layout.Frame.Top = PXTW_DoubleToFix32(Frame[1]);
    layout.Frame.Right = PXTW_DoubleToFix32(Frame[2]);
    layout.Frame.Bottom = PXTW_DoubleToFix32(Frame[3]);
    // The result is not used: a source that refuses the frame keeps its own, and the acquisition
    // goes on.
    Port.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    CapTrace(Port, "  SetAcquireFrame : end");
}

// ---- Sending the settings ----

void CapStep(TPxTWCapPort& Port, const char* Name) {
    CapTrace(Port, AnsiString("  PXTW_SetCapabilities : ") + Name);
}

// Sets the source's units to inches, so resolutions are dots per inch and the frame is in inches.
void CapUnitsToInches(TPxTWCapPort& Port) {
    TPxIntegerList units;
    // Nothing is sent when the units cannot be read or are inches already.
    if (!GetUINT16asInteger(Port, units, ICAP_UNITS) || units.GetCurrentValue() == TWUN_INCHES) return;
    // Only the current value goes back: the items describe the source.
    units.SetChanged(TPxListChanges());
    // Sets the current value mark alone, the marks left by reading having been cleared, so the
    // setter sends a single value and no enumeration.
    units.SetCurrentValue(TWUN_INCHES);
    SetIntegerAsUINT16Capability(Port, units, ICAP_UNITS);
}

// A source hands pictures over by the mechanism that is current, and refuses the other transfer
// triplets: memory and file transfers need their mechanism offered, set and read back; anything less
// is native, which every source supports. Ok says whether the pixel type was agreed, which memory
// transfers need (their strips are placed by depth).
void CapAgreeTransferMode(TPxTWCapPort& Port, TPxTWConnection& Connection, bool Ok) {
    // The mechanism code to ask for; native mode returns below without any negotiation.
    TW_UINT16 wanted = 0;
    if (Connection.TransferMode == pxtwBuffered)
        wanted = TWSX_MEMORY;
    else if (Connection.TransferMode == pxtwFile)
        wanted = TWSX_FILE;
    else
        return;
    // Stays false unless every step succeeds. If memory is wanted and the source offers native and
    // file alone, IndexOf is negative, no MSG_SET is sent and the mode drops to native.
    bool agreed = false;
    TPxIntegerList mech;
    // An unagreed pixel type rules out memory transfers but not file transfers, since their strips
    // do not have to be placed here.
    if ((Ok || wanted == TWSX_FILE) && GetUINT16asInteger(Port, mech, ICAP_XFERMECH) &&
        mech.IndexOf(wanted) >= 0) {
        CapTrace(Port, wanted == TWSX_MEMORY ? "TWSX_MEMORY - ICAP_XFERMECH" : "TWSX_FILE - ICAP_XFERMECH");
        // Acceptance of MSG_SET is not enough: the mechanism is read again into the same list, and
        // the current value must be the one asked for.
        agreed = SetOneUINT16Capability(Port, wanted, ICAP_XFERMECH) &&
                 GetUINT16asInteger(Port, mech, ICAP_XFERMECH) && mech.GetCurrentValue() == wanted;
    }
    if (!agreed) Connection.TransferMode = pxtwNative;
}

void CapSendDoubles(TPxTWCapPort& Port, TPxDoubleList* List, TW_UINT16 Capability, const char* Name) {
    // A list without change marks is skipped, which leaves the source's own setting in force.
    if (List->GetChanged() == TPxListChanges()) return;
    CapStep(Port, Name);
    SetDoubleAsFIX32Capability(Port, *List, Capability);
}

void CapSendIntegers(TPxTWCapPort& Port, TPxIntegerList* List, TW_UINT16 Capability, const char* Name) {
    if (List->GetChanged() == TPxListChanges()) return;
    CapStep(Port, Name);
    SetIntegerAsUINT16Capability(Port, *List, Capability);
}

// Needs a connection with Params set and an open source. Most steps are best effort: a refusal
// shows in the trace while the negotiation continues and the result stays true. What a refusal can
// change is Connection.TransferMode, which falls back to native, and Connection.Invert1Bit.
bool PXTW_SetCapabilities(TPxTWCapPort& Port, TPxTWConnection& Connection) {
    TPxTWainParams& params = *Connection.Params;
    CapTrace(Port, "PXTW_SetCapabilities");
    // Minimal negotiation leaves every other setting to the source. It asks for file transfer
    // whatever mode was set before, and ends up native if the source does not agree.
    if (params.GetMinimalNegotiation()) {
        CapStep(Port, "MinimalNegotiation");
        // Nothing is negotiated but the file mechanism, without which no file would come.
        Connection.TransferMode = pxtwFile;
        CapAgreeTransferMode(Port, Connection, true);
        CapTrace(Port, "  PXTW_SetCapabilities : end");
        return true;
    }
    // The settings come through the parameters' getters, which read the source's capabilities first
    // when they never were: the source is open here, so they are read through this conversation (a
    // second one could not open the source manager again).
    params.FillCapabilitiesFrom(
        [&](TPxTWSourceCaps& Caps) { PXTW_ReadCapabilities(Port, Connection, Caps, false); });
    CapStep(Port, "ICAP_UNITS");
    // Comes before the resolutions and the frame, whose numbers depend on the unit in force.
    CapUnitsToInches(Port);

    CapStep(Port, "ICAP_PIXELFLAVOR");
    // Asks for pixels where 0 is black. The result is ignored because the value read back below
    // decides.
    SetOneUINT16Capability(Port, TWPF_CHOCOLATE, ICAP_PIXELFLAVOR);
    TPxIntegerList flavor;
    // A source that stays with vanilla delivers 0 as white, so one-bit images have to be inverted.
    // When the flavor cannot be read, no inversion is assumed.
    Connection.Invert1Bit =
        GetUINT16asInteger(Port, flavor, ICAP_PIXELFLAVOR) && flavor.GetCurrentValue() == TWPF_VANILLA;

    if (params.GetUndefinedImageSize()) {
        CapStep(Port, "ICAP_UNDEFINEDIMAGESIZE");
        SetOnBoolCapability(Port, true, ICAP_UNDEFINEDIMAGESIZE);
    }
    CapSendDoubles(Port, params.GetContrast(), ICAP_CONTRAST, "ICAP_CONTRAST");
    CapSendDoubles(Port, params.GetBrightness(), ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS");
    // 128 is also what PXTW_ReadCapabilities stores when the source gives no threshold, so it is
    // taken as nothing to set.
    if (params.GetThreshold() != 128) {
        CapStep(Port, "ICAP_THRESHOLD");
        SetOneDoubleAsFIX32Capability(Port, params.GetThreshold(), ICAP_THRESHOLD);
    }
    CapSendDoubles(Port, params.GetXResolution(), ICAP_XRESOLUTION, "ICAP_XRESOLUTION");
    CapSendDoubles(Port, params.GetYResolution(), ICAP_YRESOLUTION, "ICAP_YRESOLUTION");
    CapSendDoubles(Port, params.GetXScaling(), ICAP_XSCALING, "ICAP_XSCALING");
    CapSendDoubles(Port, params.GetYScaling(), ICAP_YSCALING, "ICAP_YSCALING");

    CapStep(Port, "ICAP_PIXELTYpe");
    TPxIntegerList* pixelType = params.GetPixelType();
    // Transfers handle black and white, grey and RGB: a palette or other type asks for RGB.
    if (pixelType->GetCurrentValue() > TWPT_RGB) pixelType->SetCurrentValue(TWPT_RGB);
    // Unlike the results of the settings above, this one is kept: it decides whether memory
    // transfer may be negotiated.
    bool ok = SetIntegerAsUINT16Capability(Port, *pixelType, ICAP_PIXELTYPE);

    TPxIntegerList planar;
    GetUINT16asInteger(Port, planar, ICAP_PLANARCHUNKY);
    // Zero is chunky, with the colour samples of a pixel side by side. Other layouts matter for
    // RGB alone, where a pixel has several samples; if the source refuses chunky, ok turns false
    // and memory transfer is ruled out.
    if (planar.GetCurrentValue() != 0 && ok && pixelType->GetCurrentValue() == TWPT_RGB) {
        CapTrace(Port, "TWPC_CHUNKY - ICAP_PLANARCHUNKY");
        ok = SetOneUINT16Capability(Port, 0, ICAP_PLANARCHUNKY);
    }
    // Has to follow the pixel type and the planar step, whose combined outcome is in ok.
    CapAgreeTransferMode(Port, Connection, ok);

    CapStep(Port, "CAP_FEEDERENABLED");
    SetOnBoolCapability(Port, params.GetFeederEnabled(), CAP_FEEDERENABLED);
    // Automatic feeding has a meaning only with the feeder in use, so it is sent after the feeder
    // is switched on and left out otherwise.
    if (params.GetFeederEnabled()) {
        CapStep(Port, "CAP_AUTOFEED");
        SetOnBoolCapability(Port, params.GetAutoFeed(), CAP_AUTOFEED);
    }
    CapSendIntegers(Port, params.GetOrientation(), ICAP_ORIENTATION, "ICAP_ORIENTATION");
    CapSendIntegers(Port, params.GetStandardSize(), ICAP_SUPPORTEDSIZES, "ICAP_SUPPORTEDSIZES");
    CapStep(Port, "CAP_INDICATORS");
    SetOnBoolCapability(Port, params.GetIndicators(), CAP_INDICATORS);
    CapStep(Port, "CAP_DUPLEXENABLED");
    SetOnBoolCapability(Port, params.GetDuplexEnabled(), CAP_DUPLEXENABLED);
    // The four numbers are taken in the units agreed at the start, normally inches. Without an
    // enabled frame the layout of the source is left as it is.
    if (params.GetAcquireFrameEnabled()) {
        CapStep(Port, "SETACQUIREFRAME");
        SetAcquireFrame(Port, {params.GetAcquireFrame(0), params.GetAcquireFrame(1),
                               params.GetAcquireFrame(2), params.GetAcquireFrame(3)});
    }
    CapTrace(Port, "  PXTW_SetCapabilities : end");
    return true;
}

// ---- Reading the capabilities ----

void CapReadOneDouble(TPxTWCapPort& Port, TW_UINT16 Capability, double& Value, double Fallback) {
    if (!GetOneFIX32asDouble(Port, Capability, Value)) Value = Fallback;
}

void CapReadBool(TPxTWCapPort& Port, TW_UINT16 Capability, bool& Value, bool Fallback) {
    if (!PXTW_GetOneBoolCapability(Port, Capability, Value)) Value = Fallback;
}

void CapReadScaling(TPxTWCapPort& Port, TPxDoubleList& List, TW_UINT16 Capability) {
    // A source that does not report scaling gets a list with the single factor 1.0, meaning full
    // size, so the list is not empty.
    if (GetFix32asDouble(Port, List, Capability)) return;
    List.Clear();
    List.Add(1.0);
}

void PXTW_ReadCapabilities(TPxTWCapPort& Port, TPxTWConnection& Connection, TPxTWSourceCaps& Caps,
                           bool SetFirst) {
    // PXTW_SetCapabilities calls back into this method while filling the parameters, and passes
    // false for SetFirst; true there would make the two call each other without end.
    if (SetFirst) PXTW_SetCapabilities(Port, Connection);
    const bool minimal = Connection.Params->GetMinimalNegotiation();
    // The marks are saved before the lists are refilled, because reading goes through the same
    // list setters that an application uses to make changes.
    std::array<TPxList*, 9> lists = Caps.Lists();
    std::array<TPxListChanges, 9> noted;
    for (size_t i = 0; i < lists.size(); ++i)
        noted[i] = lists[i]->GetChanged();

    // Minimal negotiation changes nothing in the source, so the resolutions that follow are then
    // in whatever unit it uses. They are also all that is read in that mode; the other fields of
    // Caps keep their values.
    if (!minimal) CapUnitsToInches(Port);
    GetFix32asDouble(Port, Caps.XResolution, ICAP_XRESOLUTION);
    GetFix32asDouble(Port, Caps.YResolution, ICAP_YRESOLUTION);
    if (!minimal) {
        CapReadScaling(Port, Caps.XScaling, ICAP_XSCALING);
        CapReadScaling(Port, Caps.YScaling, ICAP_YSCALING);
        GetFix32asDouble(Port, Caps.Contrast, ICAP_CONTRAST);
        GetFix32asDouble(Port, Caps.Brightness, ICAP_BRIGHTNESS);
        double threshold = 0;
        // Threshold is kept as a whole number with the fraction cut off, so 127.9 becomes 127.
        Caps.Threshold =
            GetOneFIX32asDouble(Port, ICAP_THRESHOLD, threshold) ? int32_t(std::trunc(threshold)) : 128;
        GetUINT16asInteger(Port, Caps.PixelType, ICAP_PIXELTYPE);
        CapReadOneDouble(Port, ICAP_GAMMA, Caps.Gamma, 2.2);
        CapReadOneDouble(Port, ICAP_PHYSICALHEIGHT, Caps.PhysicalHeight, 0);
        CapReadOneDouble(Port, ICAP_PHYSICALWIDTH, Caps.PhysicalWidth, 0);
        CapReadBool(Port, CAP_FEEDERENABLED, Caps.FeederEnabled, false);
        CapReadBool(Port, CAP_AUTOFEED, Caps.AutoFeed, false);
        CapReadBool(Port, CAP_FEEDERLOADED, Caps.FeederLoaded, false);
        CapReadBool(Port, CAP_PAPERDETECTABLE, Caps.PaperDetectable, false);
        CapReadBool(Port, CAP_DUPLEXENABLED, Caps.DuplexEnabled, false);
        // CAP_DUPLEX is a code for the kind of duplex, not a boolean; zero means none, and any
        // other code counts as supported.
        CapReadBool(Port, CAP_DUPLEX, Caps.DuplexSupported, false);
        // Orientation falls back to the single entry 0, the unrotated page.
        if (!GetUINT16asInteger(Port, Caps.Orientation, ICAP_ORIENTATION)) {
            Caps.Orientation.Clear();
            Caps.Orientation.Add(0);
        }
        GetUINT16asInteger(Port, Caps.StandardSize, ICAP_SUPPORTEDSIZES);
        // Falls back to true, unlike the other flags: a source that does not answer is assumed to
        // show its progress indicators.
        CapReadBool(Port, CAP_INDICATORS, Caps.Indicators, true);
        // Asked for only when a frame is in use; if the read fails, the frame already in Caps
        // stays.
        if (Caps.AcquireFrameEnabled) GetAcquireFrame(Port, Caps.AcquireFrame);
    }
    // Values just read are not changes made by the application. After a plain read the marks are
    // cleared, so a later negotiation does not send the source its own values back; with SetFirst
    // the marks noted earlier are restored, so the application's changes still count as such.
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i]->SetChanged(SetFirst ? noted[i] : TPxListChanges());
}

} // namespace Pxtwain_caps
