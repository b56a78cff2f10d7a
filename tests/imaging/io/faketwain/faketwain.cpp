// The scripted source manager of the tests (see faketwain.h).
#include "tests/imaging/io/faketwain/faketwain.h"

#include "imaging/io/pxtwain_defs.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Pxtwain;

namespace {

struct TScript {
    uint16_t DAT, MSG, ReturnCode, Condition;
    int32_t Count;
};

// A capability's value as the source keeps it; MSG_GET builds the container from it.
struct TCapValue {
    TW_UINT16 ConType = TWON_ONEVALUE;
    TW_UINT16 ItemType = TWTY_UINT16;
    // One value: one item; enumeration and array: every item.
    std::vector<TW_UINT32> Items;
    TW_UINT32 CurrentIndex = 0, DefaultIndex = 0;
    TW_UINT32 MinValue = 0, MaxValue = 0, StepSize = 0, DefaultValue = 0, CurrentValue = 0;
    // A one value of a string type.
    std::string Text;
};

struct TCapRefusal {
    TW_UINT16 Cap, Msg, Condition;
};

struct TCapSent {
    TFakeTwainCapSet Record{};
    std::vector<TW_UINT32> Items;
};

struct TFake {
    std::recursive_mutex Lock;
    std::vector<TW_IDENTITY> Sources;
    size_t DefaultSource = 0;
    size_t Enumerated = 0;
    std::vector<TScript> Scripts;
    std::vector<uint16_t> Events;
    std::vector<TFakeTwainTriplet> Triplets;
    int State = 2;
    TW_UINT16 Condition = TWCC_SUCCESS;
    TW_IDENTITY Opened{};
    TW_IDENTITY App{};
    std::string OpenedName;
    TWAINCALLBACKPROC Callback = nullptr;
    // The image.
    int32_t Width = 0, Height = 0;
    int16_t BitsPerPixel = 24, PixelType = TWPT_RGB;
    std::vector<uint8_t> Rows;
    uint32_t BytesPerRow = 0, RowsPerStrip = 1, NextRow = 0;
    // MSG_XFERREADY events sent whose transfer has not begun: the next image triplet in state 5
    // starts one (state 6), as a source that signalled a ready transfer does.
    int32_t ReadyPending = 0;
    // Red, green, blue of a palette image.
    std::vector<uint8_t> Palette;
    std::map<TW_UINT16, TCapValue> Caps;
    std::vector<TCapRefusal> Refusals;
    std::vector<TCapSent> CapSets;
    TW_IMAGELAYOUT Layout{};
    // File transfers: the format offered, and the file and format set up.
    TW_UINT16 OfferedFormat = TWFF_BMP;
    std::string FileName = "TWAIN.TMP";
    TW_UINT16 FileFormat = TWFF_BMP;
    TW_UINT16 FormatAsked = 0xffff;
    std::string FileNameAsked;
    // Images each MSG_XFERREADY makes ready, and those of the current one not yet ended.
    int32_t PagesPerReady = 1;
    int32_t PagesLeft = 0;
};

TFake& Fake() {
    static TFake f;
    return f;
}

// The blocks handed out through the memory functions, with their sizes. A lock of its own: the
// application calls the memory functions outside DSM_Entry, the source inside it.
struct TBlocks {
    std::mutex Lock;
    std::map<TW_HANDLE, size_t> Live;
    int32_t ForeignFrees = 0;
};

TBlocks& Blocks() {
    static TBlocks b;
    return b;
}

TW_HANDLE MemAllocate(TW_UINT32 Size) {
    TW_HANDLE h = std::calloc(1, Size == 0 ? 1 : Size);
    if (h == nullptr) return nullptr;
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    b.Live[h] = Size;
    return h;
}
void MemFree(TW_HANDLE Handle) {
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    auto it = b.Live.find(Handle);
    if (it == b.Live.end()) {
        // Not one of ours, or freed already: counted, never passed to free().
        ++b.ForeignFrees;
        return;
    }
    std::free(Handle);
    b.Live.erase(it);
}
TW_MEMREF MemLock(TW_HANDLE Handle) {
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    return b.Live.count(Handle) != 0 ? Handle : nullptr;
}
void MemUnlock(TW_HANDLE) {}

// The size of a live block, 0 for a handle the manager did not give out.
size_t BlockSize(TW_HANDLE Handle) {
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    auto it = b.Live.find(Handle);
    return it == b.Live.end() ? 0 : it->second;
}

// A block holding Bytes, or null.
TW_HANDLE MemCopy(const std::vector<uint8_t>& Bytes) {
    TW_HANDLE h = MemAllocate(TW_UINT32(Bytes.size()));
    if (h != nullptr && !Bytes.empty()) std::memcpy(h, Bytes.data(), Bytes.size());
    return h;
}

TW_UINT16 Fail(TFake& f, TW_UINT16 Condition) {
    f.Condition = Condition;
    return TWRC_FAILURE;
}

// Calls the application's callback with each message from a thread of the source's own, as a source
// does.
void Deliver(TFake& f, const std::vector<uint16_t>& Events) {
    if (f.Callback == nullptr || Events.empty()) return;
    for (uint16_t m : Events)
        if (m == MSG_XFERREADY) ++f.ReadyPending;
    TWAINCALLBACKPROC cb = f.Callback;
    TW_IDENTITY source = f.Opened;
    TW_IDENTITY app = f.App;
    std::thread t([&] {
        for (uint16_t m : Events)
            cb(&source, &app, DG_CONTROL, DAT_NULL, m, nullptr);
    });
    t.join();
}

TW_UINT16 Identity(TFake& f, TW_IDENTITY* Origin, TW_UINT16 Msg, TW_IDENTITY* Id) {
    if (Id == nullptr) return Fail(f, TWCC_BADVALUE);
    switch (Msg) {
    case MSG_GETFIRST:
        f.Enumerated = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (f.Enumerated >= f.Sources.size()) return TWRC_ENDOFLIST;
        *Id = f.Sources[f.Enumerated++];
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
    case MSG_USERSELECT:
        if (f.Sources.empty()) return Fail(f, TWCC_NODS);
        *Id = f.Sources[f.DefaultSource];
        return TWRC_SUCCESS;
    case MSG_OPENDS: {
        if (f.State != 3) return Fail(f, TWCC_SEQERROR);
        const TW_IDENTITY* found = nullptr;
        if (Id->ProductName[0] == 0 && Id->Id == 0) {
            if (!f.Sources.empty()) found = &f.Sources[f.DefaultSource];
        } else {
            for (const TW_IDENTITY& s : f.Sources)
                if (std::strncmp(s.ProductName, Id->ProductName, sizeof(TW_STR32)) == 0) found = &s;
        }
        if (found == nullptr) return Fail(f, TWCC_NODS);
        *Id = *found;
        f.Opened = *found;
        f.OpenedName = found->ProductName;
        f.State = 4;
        (void)Origin;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (f.State != 4) return Fail(f, TWCC_SEQERROR);
        f.State = 3;
        f.Callback = nullptr;
        return TWRC_SUCCESS;
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 MemXfer(TFake& f, TW_IMAGEMEMXFER* X) {
    if (f.State != 6 && f.State != 7) return Fail(f, TWCC_SEQERROR);
    f.State = 7;
    const uint32_t room = f.BytesPerRow == 0 ? 0 : X->Memory.Length / f.BytesPerRow;
    const uint32_t rows = std::min({f.RowsPerStrip, room, static_cast<uint32_t>(f.Height) - f.NextRow});
    X->Compression = TWCP_NONE;
    X->BytesPerRow = f.BytesPerRow;
    X->Columns = static_cast<TW_UINT32>(f.Width);
    X->Rows = rows;
    X->XOffset = 0;
    X->YOffset = f.NextRow;
    X->BytesWritten = rows * f.BytesPerRow;
    if (X->Memory.TheMem != nullptr && rows > 0)
        std::memcpy(X->Memory.TheMem, f.Rows.data() + static_cast<size_t>(f.NextRow) * f.BytesPerRow,
                    X->BytesWritten);
    f.NextRow += rows;
    return f.NextRow >= static_cast<uint32_t>(f.Height) ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// ---- Capabilities ----

// The bytes one item of the type takes in an enumeration or an array.
size_t ItemSize(TW_UINT16 Type) {
    switch (Type) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    case TWTY_FRAME:
        return sizeof(TW_FRAME);
    case TWTY_STR32:
        return sizeof(TW_STR32);
    case TWTY_STR64:
        return sizeof(TW_STR64);
    case TWTY_STR128:
        return sizeof(TW_STR128);
    case TWTY_STR255:
        return sizeof(TW_STR255);
    default:
        return 0;
    }
}

bool IsText(TW_UINT16 Type) {
    return Type >= TWTY_STR32 && Type <= TWTY_STR255;
}

template <typename T> void Put(std::vector<uint8_t>& B, size_t At, T Value) {
    std::memcpy(B.data() + At, &Value, sizeof(T));
}

template <typename T> T Read(const uint8_t* P) {
    T v;
    std::memcpy(&v, P, sizeof(T));
    return v;
}

// An item in the width of its type (little-endian, as the protocol's records are on Linux).
void PutItem(std::vector<uint8_t>& B, size_t At, TW_UINT16 Type, TW_UINT32 Value) {
    const size_t n = std::min<size_t>(ItemSize(Type), sizeof(TW_UINT32));
    for (size_t i = 0; i < n; ++i)
        B[At + i] = uint8_t(Value >> (8 * i));
}

TW_UINT32 ReadItem(const uint8_t* P, TW_UINT16 Type) {
    const size_t n = std::min<size_t>(ItemSize(Type), sizeof(TW_UINT32));
    TW_UINT32 v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= TW_UINT32(P[i]) << (8 * i);
    return v;
}

// An item as a number, for the bounds of a range.
double AsNumber(TW_UINT16 Type, TW_UINT32 Item) {
    switch (Type) {
    case TWTY_FIX32:
        return Fix32ToFloat(ItemToFix32(Item));
    case TWTY_INT8:
        return int8_t(Item);
    case TWTY_INT16:
        return int16_t(Item);
    case TWTY_INT32:
        return int32_t(Item);
    default:
        return Item;
    }
}

std::vector<uint8_t> OneValueBytes(TW_UINT16 Type, TW_UINT32 Item, const std::string& Text) {
    const size_t at = offsetof(TW_ONEVALUE, Item);
    std::vector<uint8_t> b(at + std::max(ItemSize(Type), sizeof(TW_UINT32)), 0);
    Put<TW_UINT16>(b, offsetof(TW_ONEVALUE, ItemType), Type);
    if (IsText(Type))
        std::memcpy(b.data() + at, Text.data(), std::min(Text.size(), ItemSize(Type) - 1));
    else
        Put<TW_UINT32>(b, at, Item);
    return b;
}

// The container MSG_GET answers.
std::vector<uint8_t> ContainerBytes(const TCapValue& V) {
    const size_t size = ItemSize(V.ItemType);
    const TW_UINT32 n = TW_UINT32(V.Items.size());
    std::vector<uint8_t> b;
    switch (V.ConType) {
    case TWON_ENUMERATION: {
        const size_t head = offsetof(TW_ENUMERATION, ItemList);
        b.assign(head + n * size, 0);
        Put<TW_UINT16>(b, offsetof(TW_ENUMERATION, ItemType), V.ItemType);
        Put<TW_UINT32>(b, offsetof(TW_ENUMERATION, NumItems), n);
        Put<TW_UINT32>(b, offsetof(TW_ENUMERATION, CurrentIndex), V.CurrentIndex);
        Put<TW_UINT32>(b, offsetof(TW_ENUMERATION, DefaultIndex), V.DefaultIndex);
        for (TW_UINT32 i = 0; i < n; ++i)
            PutItem(b, head + i * size, V.ItemType, V.Items[i]);
        return b;
    }
    case TWON_ARRAY: {
        const size_t head = offsetof(TW_ARRAY, ItemList);
        b.assign(head + n * size, 0);
        Put<TW_UINT16>(b, offsetof(TW_ARRAY, ItemType), V.ItemType);
        Put<TW_UINT32>(b, offsetof(TW_ARRAY, NumItems), n);
        for (TW_UINT32 i = 0; i < n; ++i)
            PutItem(b, head + i * size, V.ItemType, V.Items[i]);
        return b;
    }
    case TWON_RANGE:
        b.assign(sizeof(TW_RANGE), 0);
        Put<TW_UINT16>(b, offsetof(TW_RANGE, ItemType), V.ItemType);
        Put<TW_UINT32>(b, offsetof(TW_RANGE, MinValue), V.MinValue);
        Put<TW_UINT32>(b, offsetof(TW_RANGE, MaxValue), V.MaxValue);
        Put<TW_UINT32>(b, offsetof(TW_RANGE, StepSize), V.StepSize);
        Put<TW_UINT32>(b, offsetof(TW_RANGE, DefaultValue), V.DefaultValue);
        Put<TW_UINT32>(b, offsetof(TW_RANGE, CurrentValue), V.CurrentValue);
        return b;
    default:
        return OneValueBytes(V.ItemType, V.Items.empty() ? 0 : V.Items[0], V.Text);
    }
}

// The current (or default) value as one item; false when the container names none.
bool OneItemOf(const TCapValue& V, bool Default, TW_UINT32& Item) {
    switch (V.ConType) {
    case TWON_ENUMERATION: {
        const TW_UINT32 index = Default ? V.DefaultIndex : V.CurrentIndex;
        if (index >= V.Items.size()) return false;
        Item = V.Items[index];
        return true;
    }
    case TWON_RANGE:
        Item = Default ? V.DefaultValue : V.CurrentValue;
        return true;
    default:
        Item = V.Items.empty() ? 0 : V.Items[0];
        return true;
    }
}

// Reads the container the application sent; false when its handle is not one the manager gave out or
// the container does not fit in its block.
bool ReadSent(const TW_CAPABILITY& Cap, TCapValue& Value) {
    const size_t size = BlockSize(Cap.hContainer);
    const auto* p = static_cast<const uint8_t*>(Cap.hContainer);
    if (size < sizeof(TW_UINT16)) return false;
    Value.ConType = Cap.ConType;
    Value.ItemType = Read<TW_UINT16>(p);
    const size_t item = ItemSize(Value.ItemType);
    if (item == 0) return false;
    auto items = [&](size_t Head, TW_UINT32 Count) {
        if (Count > (size - Head) / item) return false;
        for (TW_UINT32 i = 0; i < Count; ++i)
            Value.Items.push_back(ReadItem(p + Head + i * item, Value.ItemType));
        return true;
    };
    switch (Cap.ConType) {
    case TWON_ONEVALUE: {
        const size_t at = offsetof(TW_ONEVALUE, Item);
        if (size < at + std::max(item, sizeof(TW_UINT32))) return false;
        if (IsText(Value.ItemType))
            Value.Text.assign(reinterpret_cast<const char*>(p + at),
                              strnlen(reinterpret_cast<const char*>(p + at), item));
        Value.Items.push_back(IsText(Value.ItemType) ? 0 : ReadItem(p + at, Value.ItemType));
        return true;
    }
    case TWON_ENUMERATION: {
        const size_t head = offsetof(TW_ENUMERATION, ItemList);
        if (size < head) return false;
        Value.CurrentIndex = Read<TW_UINT32>(p + offsetof(TW_ENUMERATION, CurrentIndex));
        Value.DefaultIndex = Read<TW_UINT32>(p + offsetof(TW_ENUMERATION, DefaultIndex));
        return items(head, Read<TW_UINT32>(p + offsetof(TW_ENUMERATION, NumItems)));
    }
    case TWON_ARRAY: {
        const size_t head = offsetof(TW_ARRAY, ItemList);
        if (size < head) return false;
        return items(head, Read<TW_UINT32>(p + offsetof(TW_ARRAY, NumItems)));
    }
    case TWON_RANGE:
        if (size < sizeof(TW_RANGE)) return false;
        Value.MinValue = Read<TW_UINT32>(p + offsetof(TW_RANGE, MinValue));
        Value.MaxValue = Read<TW_UINT32>(p + offsetof(TW_RANGE, MaxValue));
        Value.StepSize = Read<TW_UINT32>(p + offsetof(TW_RANGE, StepSize));
        Value.DefaultValue = Read<TW_UINT32>(p + offsetof(TW_RANGE, DefaultValue));
        Value.CurrentValue = Read<TW_UINT32>(p + offsetof(TW_RANGE, CurrentValue));
        return true;
    default:
        return false;
    }
}

const TCapRefusal* Refusal(const TFake& f, TW_UINT16 Cap, TW_UINT16 Msg) {
    for (const TCapRefusal& r : f.Refusals)
        if (r.Cap == Cap && r.Msg == Msg) return &r;
    return nullptr;
}

// Takes a sent container into the capability's value; false when a one value names a value the
// enumeration or the range does not hold.
bool TakeSent(TCapValue& Old, TCapValue Sent) {
    if (Sent.ConType == TWON_ONEVALUE && Old.ConType == TWON_ENUMERATION) {
        const auto at = std::find(Old.Items.begin(), Old.Items.end(), Sent.Items[0]);
        if (at == Old.Items.end()) return false;
        Old.CurrentIndex = TW_UINT32(at - Old.Items.begin());
        return true;
    }
    if (Sent.ConType == TWON_ONEVALUE && Old.ConType == TWON_RANGE) {
        const double v = AsNumber(Old.ItemType, Sent.Items[0]);
        if (v < AsNumber(Old.ItemType, Old.MinValue) || v > AsNumber(Old.ItemType, Old.MaxValue))
            return false;
        Old.CurrentValue = Sent.Items[0];
        return true;
    }
    // A new list: an index that names none of its items falls back to the first.
    if (Sent.CurrentIndex >= Sent.Items.size()) Sent.CurrentIndex = 0;
    if (Sent.DefaultIndex >= Sent.Items.size()) Sent.DefaultIndex = 0;
    Old = std::move(Sent);
    return true;
}

TW_UINT16 SetCapability(TFake& f, const TW_CAPABILITY& Cap) {
    TCapValue sent;
    const bool read = ReadSent(Cap, sent);
    TCapSent record;
    TFakeTwainCapSet& r = record.Record;
    r.Cap = Cap.Cap;
    r.ConType = Cap.ConType;
    r.ItemType = sent.ItemType;
    r.NumItems = TW_UINT32(sent.Items.size());
    r.CurrentIndex = sent.CurrentIndex;
    r.DefaultIndex = sent.DefaultIndex;
    r.MinValue = sent.MinValue;
    r.MaxValue = sent.MaxValue;
    r.StepSize = sent.StepSize;
    r.DefaultValue = sent.DefaultValue;
    r.CurrentValue = sent.CurrentValue;
    record.Items = sent.Items;
    const size_t index = f.CapSets.size();
    f.CapSets.push_back(std::move(record));
    auto answer = [&](TW_UINT16 Rc) {
        f.CapSets[index].Record.ReturnCode = Rc;
        return Rc;
    };
    // Capabilities are negotiated before the source is enabled.
    if (f.State != 4) return answer(Fail(f, TWCC_SEQERROR));
    if (!read) return answer(Fail(f, TWCC_BADVALUE));
    if (const TCapRefusal* refusal = Refusal(f, Cap.Cap, MSG_SET)) return answer(Fail(f, refusal->Condition));
    auto it = f.Caps.find(Cap.Cap);
    if (it == f.Caps.end()) return answer(Fail(f, TWCC_CAPUNSUPPORTED));
    if (!TakeSent(it->second, std::move(sent))) return answer(Fail(f, TWCC_BADVALUE));
    return answer(TWRC_SUCCESS);
}

TW_UINT16 Capability(TFake& f, TW_UINT16 Msg, TW_CAPABILITY* Cap) {
    if (Cap == nullptr) return Fail(f, TWCC_BADVALUE);
    if (f.State < 4) return Fail(f, TWCC_SEQERROR);
    if (Msg == MSG_SET) return SetCapability(f, *Cap);
    if (const TCapRefusal* refusal = Refusal(f, Cap->Cap, Msg)) return Fail(f, refusal->Condition);
    auto it = f.Caps.find(Cap->Cap);
    if (it == f.Caps.end()) return Fail(f, TWCC_CAPUNSUPPORTED);
    const TCapValue& v = it->second;
    TW_UINT16 conType = v.ConType;
    std::vector<uint8_t> bytes;
    switch (Msg) {
    case MSG_GET:
        bytes = ContainerBytes(v);
        break;
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
        // An array is its own current value; the others answer one item.
        if (v.ConType == TWON_ARRAY) {
            bytes = ContainerBytes(v);
            break;
        }
        TW_UINT32 item = 0;
        if (!OneItemOf(v, Msg == MSG_GETDEFAULT, item)) return Fail(f, TWCC_BUMMER);
        conType = TWON_ONEVALUE;
        bytes = OneValueBytes(v.ItemType, item, v.Text);
        break;
    }
    default:
        return Fail(f, TWCC_CAPBADOPERATION);
    }
    // The source allocates the container through the manager; the application frees it.
    TW_HANDLE h = MemCopy(bytes);
    if (h == nullptr) return Fail(f, TWCC_LOWMEMORY);
    Cap->ConType = conType;
    Cap->hContainer = h;
    return TWRC_SUCCESS;
}

void SetCap(TW_UINT16 Cap, TCapValue Value) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Caps[Cap] = std::move(Value);
}

// ---- Native and file transfers ----

// The scripted image as a packed DIB: the header, the colour table, the rows bottom-up, each padded to
// four bytes. Empty for a depth a DIB cannot hold.
std::vector<uint8_t> DibOf(const TFake& f) {
    const int32_t bits = f.BitsPerPixel;
    if (f.Width <= 0 || f.Height <= 0 || f.Width > 65535 || f.Height > 65535) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return {};
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const size_t rowLen = (size_t(f.Width) * size_t(bits) + 31) / 32 * 4;
    const size_t head = 40 + 4 * size_t(colours);
    std::vector<uint8_t> d(head + rowLen * size_t(f.Height), 0);
    Put<uint32_t>(d, 0, 40);
    Put<int32_t>(d, 4, f.Width);
    Put<int32_t>(d, 8, f.Height);
    Put<uint16_t>(d, 12, 1);
    Put<uint16_t>(d, 14, uint16_t(bits));
    Put<uint32_t>(d, 20, uint32_t(rowLen * size_t(f.Height)));
    // 300 dots per inch, as the image information says.
    Put<int32_t>(d, 24, 11811);
    Put<int32_t>(d, 28, 11811);
    Put<uint32_t>(d, 32, colours);
    const bool palette = f.PixelType == TWPT_PALETTE && !f.Palette.empty();
    for (uint32_t i = 0; i < colours; ++i) {
        uint8_t* q = d.data() + 40 + 4 * size_t(i);
        if (palette && 3 * size_t(i) + 2 < f.Palette.size()) {
            q[0] = f.Palette[3 * i + 2];
            q[1] = f.Palette[3 * i + 1];
            q[2] = f.Palette[3 * i];
        } else if (!palette) {
            q[0] = q[1] = q[2] = uint8_t(i * 255 / (colours - 1));
        }
    }
    for (int32_t y = 0; y < f.Height; ++y) {
        const uint8_t* src = f.Rows.data() + size_t(y) * f.BytesPerRow;
        uint8_t* dst = d.data() + head + size_t(f.Height - 1 - y) * rowLen;
        if (bits == 24) {
            for (size_t x = 0; x < size_t(f.Width) && 3 * x + 2 < f.BytesPerRow; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        } else {
            std::memcpy(dst, src, std::min<size_t>(rowLen, f.BytesPerRow));
        }
    }
    return d;
}

// The scripted image as a BMP file at the name set up for file transfers.
bool WriteBmp(const TFake& f) {
    const std::vector<uint8_t> dib = DibOf(f);
    if (dib.empty()) return false;
    const uint32_t colours = Read<uint32_t>(dib.data() + 32);
    std::vector<uint8_t> head(14, 0);
    head[0] = 'B';
    head[1] = 'M';
    Put<uint32_t>(head, 2, uint32_t(14 + dib.size()));
    Put<uint32_t>(head, 10, 14 + 40 + 4 * colours);
    std::FILE* out = std::fopen(f.FileName.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
                    std::fwrite(dib.data(), 1, dib.size(), out) == dib.size();
    return std::fclose(out) == 0 && ok;
}

TW_UINT16 SetupFileXfer(TFake& f, TW_UINT16 Msg, TW_SETUPFILEXFER* S) {
    if (S == nullptr) return Fail(f, TWCC_BADVALUE);
    if (f.State < 4 || f.State > 6) return Fail(f, TWCC_SEQERROR);
    switch (Msg) {
    case MSG_GET:
    case MSG_GETDEFAULT:
        std::memset(S, 0, sizeof(*S));
        std::strncpy(S->FileName, Msg == MSG_GET ? f.FileName.c_str() : "TWAIN.TMP", sizeof(S->FileName) - 1);
        S->Format = Msg == MSG_GET ? f.FileFormat : f.OfferedFormat;
        return TWRC_SUCCESS;
    case MSG_SET:
        f.FileName.assign(S->FileName, strnlen(S->FileName, sizeof(S->FileName)));
        f.FileFormat = S->Format;
        f.FileNameAsked = f.FileName;
        f.FormatAsked = S->Format;
        return TWRC_SUCCESS;
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 ImageLayout(TFake& f, TW_UINT16 Msg, TW_IMAGELAYOUT* L) {
    if (L == nullptr) return Fail(f, TWCC_BADVALUE);
    if (f.State < 4) return Fail(f, TWCC_SEQERROR);
    switch (Msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
        *L = f.Layout;
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        *L = TW_IMAGELAYOUT{};
        return TWRC_SUCCESS;
    case MSG_SET:
    case MSG_RESET:
        if (f.State != 4) return Fail(f, TWCC_SEQERROR);
        f.Layout = Msg == MSG_SET ? *L : TW_IMAGELAYOUT{};
        *L = f.Layout;
        return TWRC_SUCCESS;
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

bool IsTransfer(TW_UINT16 DAT) {
    return DAT == DAT_IMAGENATIVEXFER || DAT == DAT_IMAGEMEMXFER || DAT == DAT_IMAGEFILEXFER;
}

// A transfer the user cancelled: begun (state 7), nothing delivered.
TW_UINT16 CancelTransfer(TFake& f) {
    if (f.State == 5 && f.ReadyPending > 0) {
        --f.ReadyPending;
        f.State = 6;
        f.NextRow = 0;
    }
    if (f.State != 6 && f.State != 7) return Fail(f, TWCC_SEQERROR);
    f.State = 7;
    return TWRC_CANCEL;
}

TW_UINT16 Control(TFake& f, TW_IDENTITY* Origin, TW_UINT16 DAT, TW_UINT16 Msg, TW_MEMREF Data) {
    switch (DAT) {
    case DAT_PARENT:
        if (Msg == MSG_OPENDSM) {
            if (f.State != 2) return Fail(f, TWCC_SEQERROR);
            f.State = 3;
            if (Origin->Id == 0) Origin->Id = 100;
            if ((Origin->SupportedGroups & DF_APP2) != 0) Origin->SupportedGroups |= DF_DSM2;
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_CLOSEDSM) {
            if (f.State != 3) return Fail(f, TWCC_SEQERROR);
            f.State = 2;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_BADPROTOCOL);
    case DAT_ENTRYPOINT: {
        auto* ep = static_cast<TW_ENTRYPOINT*>(Data);
        ep->DSM_Entry = nullptr;
        ep->DSM_MemAllocate = MemAllocate;
        ep->DSM_MemFree = MemFree;
        ep->DSM_MemLock = MemLock;
        ep->DSM_MemUnlock = MemUnlock;
        return TWRC_SUCCESS;
    }
    case DAT_IDENTITY:
        return Identity(f, Origin, Msg, static_cast<TW_IDENTITY*>(Data));
    case DAT_STATUS: {
        auto* s = static_cast<TW_STATUS*>(Data);
        s->ConditionCode = f.Condition;
        s->Data = 0;
        f.Condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    case DAT_CALLBACK:
        f.Callback = reinterpret_cast<TWAINCALLBACKPROC>(static_cast<TW_CALLBACK*>(Data)->CallBackProc);
        return TWRC_SUCCESS;
    case DAT_USERINTERFACE:
        if (Msg == MSG_ENABLEDS) {
            if (f.State != 4) return Fail(f, TWCC_SEQERROR);
            f.State = 5;
            f.NextRow = 0;
            f.App = *Origin;
            Deliver(f, f.Events);
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_DISABLEDS) {
            if (f.State != 5) return Fail(f, TWCC_SEQERROR);
            f.State = 4;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_BADPROTOCOL);
    case DAT_SETUPMEMXFER: {
        if (f.State < 4 || f.State > 6) return Fail(f, TWCC_SEQERROR);
        auto* s = static_cast<TW_SETUPMEMXFER*>(Data);
        s->MinBufSize = f.BytesPerRow;
        s->MaxBufSize = f.BytesPerRow * f.RowsPerStrip;
        s->Preferred = f.BytesPerRow * f.RowsPerStrip;
        return TWRC_SUCCESS;
    }
    case DAT_PENDINGXFERS: {
        auto* p = static_cast<TW_PENDINGXFERS*>(Data);
        p->Count = 0;
        if (Msg == MSG_ENDXFER && (f.State == 6 || f.State == 7)) {
            // The next pending image starts from its first row.
            f.PagesLeft = std::max(f.PagesLeft - 1, 0);
            p->Count = static_cast<TW_UINT16>(f.PagesLeft);
            f.State = f.PagesLeft > 0 ? 6 : 5;
            f.NextRow = 0;
            return TWRC_SUCCESS;
        }
        if (Msg == MSG_RESET && f.State == 6) {
            f.PagesLeft = 0;
            f.State = 5;
            return TWRC_SUCCESS;
        }
        return Fail(f, TWCC_SEQERROR);
    }
    case DAT_EVENT:
        return TWRC_NOTDSEVENT;
    case DAT_CAPABILITY:
        return Capability(f, Msg, static_cast<TW_CAPABILITY*>(Data));
    case DAT_SETUPFILEXFER:
        return SetupFileXfer(f, Msg, static_cast<TW_SETUPFILEXFER*>(Data));
    default:
        return Fail(f, TWCC_CAPUNSUPPORTED);
    }
}

TW_UINT16 Image(TFake& f, TW_UINT16 DAT, TW_UINT16 Msg, TW_MEMREF Data) {
    if (DAT == DAT_IMAGELAYOUT) return ImageLayout(f, Msg, static_cast<TW_IMAGELAYOUT*>(Data));
    if (f.State == 5 && f.ReadyPending > 0) {
        --f.ReadyPending;
        f.State = 6;
        f.NextRow = 0;
        f.PagesLeft = f.PagesPerReady;
    }
    switch (DAT) {
    case DAT_IMAGEINFO: {
        // Asked before the transfer (state 6) or inside it (state 7), never after MSG_ENDXFER.
        if (f.State != 6 && f.State != 7) return Fail(f, TWCC_SEQERROR);
        auto* ii = static_cast<TW_IMAGEINFO*>(Data);
        *ii = TW_IMAGEINFO{};
        ii->XResolution = FloatToFix32(300);
        ii->YResolution = FloatToFix32(300);
        ii->ImageWidth = f.Width;
        ii->ImageLength = f.Height;
        ii->BitsPerPixel = f.BitsPerPixel;
        ii->SamplesPerPixel = f.BitsPerPixel == 24 ? 3 : 1;
        ii->BitsPerSample[0] = f.BitsPerPixel == 24 ? 8 : f.BitsPerPixel;
        ii->PixelType = f.PixelType;
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER:
        return MemXfer(f, static_cast<TW_IMAGEMEMXFER*>(Data));
    case DAT_IMAGENATIVEXFER: {
        if (f.State != 6) return Fail(f, TWCC_SEQERROR);
        if (Data == nullptr) return Fail(f, TWCC_BADVALUE);
        // The DIB travels in a handle of the manager's, which the application frees.
        const std::vector<uint8_t> dib = DibOf(f);
        if (dib.empty()) return Fail(f, TWCC_BUMMER);
        TW_HANDLE h = MemCopy(dib);
        if (h == nullptr) return Fail(f, TWCC_LOWMEMORY);
        *static_cast<TW_HANDLE*>(Data) = h;
        f.State = 7;
        return TWRC_XFERDONE;
    }
    case DAT_IMAGEFILEXFER:
        if (f.State != 6) return Fail(f, TWCC_SEQERROR);
        if (!WriteBmp(f)) return Fail(f, TWCC_BUMMER);
        f.State = 7;
        return TWRC_XFERDONE;
    default:
        return Fail(f, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 Answer(TFake& f, TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg,
                 TW_MEMREF pData) {
    if (pOrigin == nullptr) return TWRC_FAILURE;
    TScript* script = nullptr;
    for (TScript& s : f.Scripts)
        if (s.DAT == DAT && s.MSG == Msg && s.Count != 0) {
            script = &s;
            break;
        }
    if (script != nullptr && script->Count > 0) --script->Count;
    TW_UINT16 rc = TWRC_FAILURE;
    // A scripted failure does nothing; any other scripted code is answered after the operation ran.
    if (script == nullptr || script->ReturnCode != TWRC_FAILURE) {
        if (DAT != DAT_STATUS) f.Condition = TWCC_SUCCESS;
        if (script != nullptr && script->ReturnCode == TWRC_CANCEL && IsTransfer(DAT))
            rc = CancelTransfer(f);
        else if ((DG & DG_CONTROL) != 0)
            rc = Control(f, pOrigin, DAT, Msg, pData);
        else if ((DG & DG_IMAGE) != 0)
            rc = Image(f, DAT, Msg, pData);
        else
            rc = Fail(f, TWCC_BADPROTOCOL);
    }
    if (script == nullptr) return rc;
    f.Condition = script->Condition;
    return script->ReturnCode;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                           TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg,
                                                           TW_MEMREF pData) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    const TW_UINT16 cap =
        DAT == DAT_CAPABILITY && pData != nullptr ? static_cast<TW_CAPABILITY*>(pData)->Cap : TW_UINT16(0);
    const size_t index = f.Triplets.size();
    f.Triplets.push_back({DG, DAT, Msg, pDest != nullptr ? 1 : 0, f.State, cap});
    const TW_UINT16 rc = Answer(f, pOrigin, DG, DAT, Msg, pData);
    f.Triplets[index].State = f.State;
    return rc;
}

__attribute__((visibility("default"))) void FakeTwain_Reset() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Sources.clear();
    f.DefaultSource = 0;
    f.Scripts.clear();
    f.Events.clear();
    f.Triplets.clear();
    f.State = 2;
    f.Condition = TWCC_SUCCESS;
    f.Opened = TW_IDENTITY{};
    f.OpenedName.clear();
    f.Callback = nullptr;
    f.ReadyPending = 0;
    f.PagesPerReady = 1;
    f.PagesLeft = 0;
    f.Width = f.Height = 0;
    f.Rows.clear();
    f.Palette.clear();
    f.Caps.clear();
    f.Refusals.clear();
    f.CapSets.clear();
    f.Layout = TW_IMAGELAYOUT{};
    f.OfferedFormat = f.FileFormat = TWFF_BMP;
    f.FileName = "TWAIN.TMP";
    f.FormatAsked = 0xffff;
    f.FileNameAsked.clear();
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> blocks(b.Lock);
    for (const auto& [handle, size] : b.Live)
        std::free(handle);
    b.Live.clear();
    b.ForeignFrees = 0;
}

__attribute__((visibility("default"))) void FakeTwain_AddSource(const char* ProductName, int32_t Default) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    TW_IDENTITY id{};
    id.Id = static_cast<TW_UINT32>(f.Sources.size() + 1);
    std::strncpy(id.ProductName, ProductName, sizeof(TW_STR32) - 1);
    std::strncpy(id.Manufacturer, "Kelvor tests", sizeof(TW_STR32) - 1);
    id.ProtocolMajor = 2;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    if (Default != 0) f.DefaultSource = f.Sources.size();
    f.Sources.push_back(id);
}

__attribute__((visibility("default"))) void FakeTwain_Script(uint16_t DAT, uint16_t MSG, uint16_t ReturnCode,
                                                             uint16_t Condition, int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Scripts.push_back({DAT, MSG, ReturnCode, Condition, Count});
}

__attribute__((visibility("default"))) void FakeTwain_SetEvents(const uint16_t* Messages, int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Events.assign(Messages, Messages + std::max(Count, 0));
}

__attribute__((visibility("default"))) void FakeTwain_SetImage(int32_t Width, int32_t Height,
                                                               int16_t BitsPerPixel, int16_t PixelType,
                                                               const uint8_t* Rows, uint32_t BytesPerRow,
                                                               uint32_t RowsPerStrip) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Width = Width;
    f.Height = Height;
    f.BitsPerPixel = BitsPerPixel;
    f.PixelType = PixelType;
    f.BytesPerRow = BytesPerRow;
    f.RowsPerStrip = std::max<uint32_t>(RowsPerStrip, 1);
    const size_t n = static_cast<size_t>(std::max(Height, 0)) * BytesPerRow;
    f.Rows.assign(Rows, Rows + (Rows != nullptr ? n : 0));
    f.Rows.resize(n);
}

__attribute__((visibility("default"))) void FakeTwain_SetPendingPages(int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.PagesPerReady = std::max(Count, 1);
}

__attribute__((visibility("default"))) int32_t FakeTwain_SendEvent(uint16_t Message) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (f.Callback == nullptr || f.State < 5) return 0;
    Deliver(f, {Message});
    return 1;
}

__attribute__((visibility("default"))) int32_t FakeTwain_TripletCount() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    return static_cast<int32_t>(f.Triplets.size());
}

__attribute__((visibility("default"))) TFakeTwainTriplet FakeTwain_Triplet(int32_t Index) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (Index < 0 || static_cast<size_t>(Index) >= f.Triplets.size()) return {};
    return f.Triplets[static_cast<size_t>(Index)];
}

__attribute__((visibility("default"))) const char* FakeTwain_OpenedSource() {
    return Fake().OpenedName.c_str();
}

__attribute__((visibility("default"))) void FakeTwain_SetPalette(const uint8_t* Rgb, int32_t Count) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Palette.assign(Rgb, Rgb + (Rgb != nullptr ? 3 * size_t(std::max(Count, 0)) : 0));
}

__attribute__((visibility("default"))) void FakeTwain_SetOneValue(uint16_t Cap, uint16_t ItemType,
                                                                  uint32_t Item) {
    TCapValue v;
    v.ConType = TWON_ONEVALUE;
    v.ItemType = ItemType;
    v.Items = {Item};
    SetCap(Cap, std::move(v));
}

__attribute__((visibility("default"))) void FakeTwain_SetOneString(uint16_t Cap, uint16_t ItemType,
                                                                   const char* Text) {
    TCapValue v;
    v.ConType = TWON_ONEVALUE;
    v.ItemType = ItemType;
    v.Items = {0};
    v.Text = Text != nullptr ? Text : "";
    SetCap(Cap, std::move(v));
}

__attribute__((visibility("default"))) void FakeTwain_SetEnumeration(uint16_t Cap, uint16_t ItemType,
                                                                     const uint32_t* Items, int32_t Count,
                                                                     uint32_t CurrentIndex,
                                                                     uint32_t DefaultIndex) {
    TCapValue v;
    v.ConType = TWON_ENUMERATION;
    v.ItemType = ItemType;
    v.Items.assign(Items, Items + (Items != nullptr ? std::max(Count, 0) : 0));
    v.CurrentIndex = CurrentIndex;
    v.DefaultIndex = DefaultIndex;
    SetCap(Cap, std::move(v));
}

__attribute__((visibility("default"))) void FakeTwain_SetRange(uint16_t Cap, uint16_t ItemType,
                                                               uint32_t MinValue, uint32_t MaxValue,
                                                               uint32_t StepSize, uint32_t DefaultValue,
                                                               uint32_t CurrentValue) {
    TCapValue v;
    v.ConType = TWON_RANGE;
    v.ItemType = ItemType;
    v.MinValue = MinValue;
    v.MaxValue = MaxValue;
    v.StepSize = StepSize;
    v.DefaultValue = DefaultValue;
    v.CurrentValue = CurrentValue;
    SetCap(Cap, std::move(v));
}

__attribute__((visibility("default"))) void FakeTwain_SetArray(uint16_t Cap, uint16_t ItemType,
                                                               const uint32_t* Items, int32_t Count) {
    TCapValue v;
    v.ConType = TWON_ARRAY;
    v.ItemType = ItemType;
    v.Items.assign(Items, Items + (Items != nullptr ? std::max(Count, 0) : 0));
    SetCap(Cap, std::move(v));
}

__attribute__((visibility("default"))) void FakeTwain_RefuseCapability(uint16_t Cap, uint16_t MSG,
                                                                       uint16_t Condition) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.Refusals.push_back({Cap, MSG, Condition});
}

__attribute__((visibility("default"))) int32_t FakeTwain_CapSetCount() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    return int32_t(f.CapSets.size());
}

__attribute__((visibility("default"))) TFakeTwainCapSet FakeTwain_CapSet(int32_t Index) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (Index < 0 || size_t(Index) >= f.CapSets.size()) return {};
    return f.CapSets[size_t(Index)].Record;
}

__attribute__((visibility("default"))) uint32_t FakeTwain_CapSetItem(int32_t Index, int32_t Item) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    if (Index < 0 || size_t(Index) >= f.CapSets.size()) return 0;
    const std::vector<TW_UINT32>& items = f.CapSets[size_t(Index)].Items;
    return Item >= 0 && size_t(Item) < items.size() ? items[size_t(Item)] : 0;
}

__attribute__((visibility("default"))) void FakeTwain_SetFileFormat(uint16_t Format) {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    f.OfferedFormat = f.FileFormat = Format;
}

__attribute__((visibility("default"))) uint16_t FakeTwain_FileFormatAsked() {
    TFake& f = Fake();
    std::lock_guard<std::recursive_mutex> guard(f.Lock);
    return f.FormatAsked;
}

__attribute__((visibility("default"))) const char* FakeTwain_FileNameAsked() {
    return Fake().FileNameAsked.c_str();
}

__attribute__((visibility("default"))) int32_t FakeTwain_LiveHandles() {
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    return int32_t(b.Live.size());
}

__attribute__((visibility("default"))) int32_t FakeTwain_ForeignFrees() {
    TBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.Lock);
    return b.ForeignFrees;
}
}
