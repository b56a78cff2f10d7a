// A scripted scanner source behind a capability port: it answers MSG_GET from the containers a test
// gives it, records every MSG_SET (and takes the sent container as its new value), and hands out
// container handles that the test checks are all freed.
#pragma once

#include "imaging/io/pxtwain_caps.h"
#include "imaging/io/pxtwain_params.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Pxtwain_capfake {

using namespace Pxtwain;

// Plays a scanner source and its manager in memory, so that capability negotiation can run without
// a TWAIN library. The helper functions build containers as raw bytes at the field offsets of the
// TWAIN structures; the source keeps one container per capability, answers reads from it and
// records writes. Replies and the port's memory functions share one table of blocks, so any block
// the caller did not free can be counted. The manager class puts lambdas into a global manager
// that run the negotiation over the source, so the source has to outlive it.
struct TFakeContainer {
    TW_UINT16 ConType = 0;
    std::vector<uint8_t> Bytes;
};

// Sent holds a copy of the container's bytes, so a test can still read it after the caller has
// freed the handle.
struct TFakeSet {
    TW_UINT16 Cap = 0;
    TFakeContainer Sent;
};

// Grows the buffer to fit and fills any gap with zeros: a 4-byte value put at offset 2 into 2
// bytes gives 6 bytes. The copy goes through memcpy because the offset may not be aligned for T.
template <typename T> void Put(std::vector<uint8_t>& B, size_t Offset, T Value) {
    if (B.size() < Offset + sizeof(T)) B.resize(Offset + sizeof(T));
    std::memcpy(B.data() + Offset, &Value, sizeof(T));
}

// Returns zero when the buffer is too short for the whole value, never a part of it.
template <typename T> T Get(const std::vector<uint8_t>& B, size_t Offset) {
    T v{};
    if (B.size() >= Offset + sizeof(T)) std::memcpy(&v, B.data() + Offset, sizeof(T));
    return v;
}

// One-value and range containers keep each item in a 32-bit slot, so the fixed-point number is
// packed into one; 0.5 has a whole part of 0 and a fraction of 32768 out of 65536.
inline TW_UINT32 Fix32Item(double X) {
    return Fix32ToItem(Pxtwain_caps::PXTW_DoubleToFix32(X));
}

inline TFakeContainer OneValue(TW_UINT16 ItemType, TW_UINT32 Item) {
    TFakeContainer c{TWON_ONEVALUE, {}};
    Put<TW_UINT16>(c.Bytes, offsetof(TW_ONEVALUE, ItemType), ItemType);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ONEVALUE, Item), Item);
    return c;
}
inline TFakeContainer OneFix32(double X) {
    return OneValue(TWTY_FIX32, Fix32Item(X));
}
// The value is widened to the 32-bit slot; the item type tells the reader that only 16 bits count.
inline TFakeContainer OneUInt16(TW_UINT16 V) {
    return OneValue(TWTY_UINT16, V);
}
inline TFakeContainer OneBool(bool V) {
    return OneValue(TWTY_BOOL, V ? 1 : 0);
}

// Current is an index into Items and not a value: for the pixel types black and white, gray and
// RGB, an index of 2 means RGB. The default index is 0.
inline TFakeContainer EnumUInt16(const std::vector<TW_UINT16>& Items, TW_UINT32 Current) {
    TFakeContainer c{TWON_ENUMERATION, {}};
    const size_t head = offsetof(TW_ENUMERATION, ItemList);
    Put<TW_UINT16>(c.Bytes, offsetof(TW_ENUMERATION, ItemType), TWTY_UINT16);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, NumItems), TW_UINT32(Items.size()));
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, CurrentIndex), Current);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, DefaultIndex), 0);
    // Sets the size to exactly the start of the list, so that an empty Items still gives a
    // complete header.
    c.Bytes.resize(head);
    // List items are stored in their own size, here 2 bytes: three items lie at head, head + 2 and
    // head + 4.
    for (size_t i = 0; i < Items.size(); ++i)
        Put<TW_UINT16>(c.Bytes, head + 2 * i, Items[i]);
    return c;
}

inline TFakeContainer EnumFix32(const std::vector<double>& Items, TW_UINT32 Current) {
    TFakeContainer c{TWON_ENUMERATION, {}};
    const size_t head = offsetof(TW_ENUMERATION, ItemList);
    Put<TW_UINT16>(c.Bytes, offsetof(TW_ENUMERATION, ItemType), TWTY_FIX32);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, NumItems), TW_UINT32(Items.size()));
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, CurrentIndex), Current);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_ENUMERATION, DefaultIndex), 0);
    c.Bytes.resize(head);
    // Fixed-point items take 4 bytes each, so item 2 of a list starts at head + 8.
    for (size_t i = 0; i < Items.size(); ++i)
        Put<TW_FIX32>(c.Bytes, head + 4 * i, Pxtwain_caps::PXTW_DoubleToFix32(Items[i]));
    return c;
}

// Takes the limits, the step and the current setting as plain numbers; the default is written as 0
// whatever the limits are.
inline TFakeContainer RangeFix32(double Min, double Max, double Step, double Current) {
    TFakeContainer c{TWON_RANGE, {}};
    Put<TW_UINT16>(c.Bytes, offsetof(TW_RANGE, ItemType), TWTY_FIX32);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_RANGE, MinValue), Fix32Item(Min));
    Put<TW_UINT32>(c.Bytes, offsetof(TW_RANGE, MaxValue), Fix32Item(Max));
    Put<TW_UINT32>(c.Bytes, offsetof(TW_RANGE, StepSize), Fix32Item(Step));
    Put<TW_UINT32>(c.Bytes, offsetof(TW_RANGE, DefaultValue), 0);
    Put<TW_UINT32>(c.Bytes, offsetof(TW_RANGE, CurrentValue), Fix32Item(Current));
    return c;
}

// A flatbed that reports the usual capabilities.
class TFakeSource {
public:
    // A capability without an entry counts as unsupported: reading and setting it both fail. Tests
    // change or erase entries to shape the scanner.
    std::map<TW_UINT16, TFakeContainer> Caps;
    // In the order of arrival, refused attempts included.
    std::vector<TFakeSet> Sets;
    std::vector<AnsiString> Trace;
    // Capabilities whose MSG_SET fails.
    std::set<TW_UINT16> RefuseSet;
    // Counts failed reads too.
    int Gets = 0;
    // When false, both reading and setting the image layout fail.
    bool HasLayout = true;
    TW_IMAGELAYOUT Layout{};

    TFakeSource() {
        Caps[ICAP_UNITS] = EnumUInt16({0, 1}, 0);
        Caps[ICAP_PIXELFLAVOR] = OneUInt16(TWPF_CHOCOLATE);
        Caps[ICAP_XRESOLUTION] = EnumFix32({100, 200, 300}, 0);
        Caps[ICAP_YRESOLUTION] = EnumFix32({100, 200, 300}, 0);
        Caps[ICAP_XSCALING] = RangeFix32(0.5, 2, 0.5, 1);
        Caps[ICAP_YSCALING] = RangeFix32(0.5, 2, 0.5, 1);
        Caps[ICAP_CONTRAST] = RangeFix32(-1000, 1000, 1, 0);
        Caps[ICAP_BRIGHTNESS] = RangeFix32(-1000, 1000, 1, 0);
        Caps[ICAP_THRESHOLD] = OneFix32(128);
        // The last argument is the index of the current item, so this source starts in RGB, while
        // both resolutions above start at 100.
        Caps[ICAP_PIXELTYPE] = EnumUInt16({TWPT_BW, TWPT_GRAY, TWPT_RGB}, 2);
        Caps[ICAP_GAMMA] = OneFix32(1.8);
        Caps[ICAP_PHYSICALWIDTH] = OneFix32(8.5);
        Caps[ICAP_PHYSICALHEIGHT] = OneFix32(11.75);
        Caps[ICAP_PLANARCHUNKY] = OneUInt16(0);
        Caps[ICAP_XFERMECH] = EnumUInt16({TWSX_NATIVE, TWSX_MEMORY}, 0);
        Caps[CAP_FEEDERENABLED] = OneBool(false);
        Caps[CAP_AUTOFEED] = OneBool(false);
        Caps[CAP_INDICATORS] = OneBool(true);
        Caps[CAP_DUPLEXENABLED] = OneBool(false);
        Caps[ICAP_ORIENTATION] = EnumUInt16({0, 1, 2, 3}, 0);
        Caps[ICAP_SUPPORTEDSIZES] = EnumUInt16({0, 1, 2}, 1);
    }

    // The functions hold this, so the source must outlive the port and stay where it is.
    TPxTWCapPort Port() {
        TPxTWCapPort p;
        p.DS = [this](TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, void* Data) {
            return Triplet(DG, DAT, MSG, Data);
        };
        p.MemAllocate = [this](TW_UINT32 Size) -> TW_HANDLE {
            auto block = std::make_unique<std::vector<uint8_t>>(Size);
            // The handle is the address of the vector object, not of its bytes, so the caller has
            // to lock it to reach the data. Moving the pointer into the table leaves that address
            // unchanged.
            TW_HANDLE h = block.get();
            FBlocks[h] = std::move(block);
            return h;
        };
        p.MemFree = [this](TW_HANDLE H) { FBlocks.erase(H); };
        // An unknown or already freed handle locks to null.
        p.MemLock = [this](TW_HANDLE H) -> void* {
            auto it = FBlocks.find(H);
            return it == FBlocks.end() ? nullptr : it->second->data();
        };
        // Nothing to do, because a block does not move while it is in the table.
        p.MemUnlock = [](TW_HANDLE) {};
        p.Trace = [this](const AnsiString& T) { Trace.push_back(T); };
        return p;
    }

    // Zero once the caller has freed every container, its own as well as those it got from reads.
    size_t LiveHandles() const { return FBlocks.size(); }

    // The sets of one capability.
    std::vector<TFakeSet> SetsOf(TW_UINT16 Cap) const {
        std::vector<TFakeSet> r;
        for (const TFakeSet& s : Sets)
            if (s.Cap == Cap) r.push_back(s);
        return r;
    }

private:
    // Serves the image layout and the capabilities; other requests fail. Reads hand out copies, so
    // what the caller does with a block cannot change Caps.
    TW_UINT16 Triplet(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, void* Data) {
        if (DG == DG_IMAGE && DAT == DAT_IMAGELAYOUT) {
            if (!HasLayout) return TWRC_FAILURE;
            auto* l = static_cast<TW_IMAGELAYOUT*>(Data);
            if (MSG == MSG_GET) *l = Layout;
            if (MSG == MSG_SET) Layout = *l;
            return TWRC_SUCCESS;
        }
        if (DG != DG_CONTROL || DAT != DAT_CAPABILITY) return TWRC_FAILURE;
        auto* cap = static_cast<TW_CAPABILITY*>(Data);
        auto it = Caps.find(cap->Cap);
        if (MSG == MSG_GET) {
            ++Gets;
            if (it == Caps.end()) return TWRC_FAILURE;
            // The source allocates the container through the manager; the application frees it.
            auto block = std::make_unique<std::vector<uint8_t>>(it->second.Bytes);
            TW_HANDLE h = block.get();
            FBlocks[h] = std::move(block);
            cap->hContainer = h;
            cap->ConType = it->second.ConType;
            return TWRC_SUCCESS;
        }
        if (MSG == MSG_SET) {
            // Copied out first: the packed structure's handle is not aligned for a reference.
            const TW_HANDLE container = cap->hContainer;
            auto b = FBlocks.find(container);
            // A handle that is not in the table is recorded as a container without bytes.
            TFakeContainer sent{cap->ConType, b == FBlocks.end() ? std::vector<uint8_t>() : *b->second};
            // Recorded before the refusal is decided, so a test sees the attempt even when it
            // fails.
            Sets.push_back({cap->Cap, sent});
            if (RefuseSet.count(cap->Cap) != 0 || it == Caps.end()) return TWRC_FAILURE;
            // The next read returns exactly what was sent. Setting one value for a resolution that
            // was an enumeration therefore replaces the list of choices.
            it->second = sent;
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }

    std::map<TW_HANDLE, std::unique_ptr<std::vector<uint8_t>>> FBlocks;
};

// Installs a source manager whose sources have the given product names and whose selected source is
// Source: capability reads run the negotiation over it. Restores an empty manager when it goes.
class TFakeManager {
public:
    TFakeSource& Source;
    std::vector<AnsiString> Names;
    AnsiString DefaultName;
    // Counted before Opens is looked at, so attempts on a source that does not open are included.
    int CapabilityReads = 0;
    int ListReads = 0;
    bool Opens = true;

    explicit TFakeManager(TFakeSource& S, std::vector<AnsiString> SourceNames = {"Flatbed A", "Flatbed B"})
        : Source(S), Names(std::move(SourceNames)) {
        Pximageio::TPxTWainManager m;
        m.GetSourceList = [this](TPxTWainParams&, std::vector<TW_IDENTITY>& List) {
            ++ListReads;
            for (const AnsiString& n : Names) {
                TW_IDENTITY id{};
                // Copies at most one byte less than the field; the last byte stays zero from the
                // initialisation, so long names are cut but still terminated.
                std::strncpy(id.ProductName, n.c_str(), sizeof(id.ProductName) - 1);
                List.push_back(id);
            }
        };
        m.GetDefaultSource = [this](TPxTWainParams&) { return DefaultName; };
        m.GetCapabilities = [this](TPxTWainParams& P, TPxTWSourceCaps& Caps, bool SetFirst) {
            ++CapabilityReads;
            if (!Opens) return false;
            // Each read gets a fresh connection, so only the state of the source carries over from
            // one read to the next.
            TPxTWConnection c;
            c.Params = &P;
            c.TransferMode = pxtwBuffered;
            TPxTWCapPort port = Source.Port();
            Pxtwain_caps::PXTW_ReadCapabilities(port, c, Caps, SetFirst);
            return true;
        };
        Pximageio::pxgTWainManager = m;
    }
    ~TFakeManager() { Pximageio::pxgTWainManager = Pximageio::TPxTWainManager(); }
    // The installed lambdas point to this object, and a copy would reset the global manager a
    // second time when destroyed.
    TFakeManager(const TFakeManager&) = delete;
    TFakeManager& operator=(const TFakeManager&) = delete;
};

} // namespace Pxtwain_capfake
