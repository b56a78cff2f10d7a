// The multi-way tree's stream reader on untrusted bytes, with payloads shaped as the form persistence
// stores them (two bytes and a stream string). Whatever loads must save back to the bytes it came from.
#include "controls/foundation/clmtree.h"
#include "controls/foundation/cltools.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace clmtree_loadfromstream_fuzz {

namespace {

struct Payload {
    uint8_t Head[2];
    AnsiString Name;
};

void Attach(TClMTree& Tree) {
    Tree.SetOnItemLoad([](TObject*, TClMTreeItem Item, TStream* Stream) {
        auto p = std::make_unique<Payload>();
        Stream->ReadBuffer(p->Head, 2);
        if (!Cltools::ReadStringFromStream(Stream, p->Name)) throw EReadError("payload");
        Item->Data = p.release();
    });
    Tree.SetOnItemSave([](TObject*, TClMTreeItem Item, TStream* Stream) {
        auto* p = static_cast<Payload*>(Item->Data);
        Stream->WriteBuffer(p->Head, 2);
        Cltools::WriteStringToStream(Stream, p->Name);
    });
    Tree.SetOnItemDelete([](TObject*, TClMTreeItem, void* Data) { delete static_cast<Payload*>(Data); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TClMTree tree;
    Attach(tree);
    try {
        tree.LoadFromStream(&in);
    } catch (const Exception&) {
        // A clean refusal; the nodes read so far stay and are freed with the tree.
        return 0;
    }
    int64_t used = in.GetPosition();
    if (used < 4 || used > static_cast<int64_t>(Size)) std::abort();
    TMemoryStream out;
    tree.SaveToStream(&out);
    if (out.GetSize() != used || std::memcmp(out.GetMemory(), Data, static_cast<size_t>(used)) != 0)
        std::abort();
    return 0;
}

} // namespace clmtree_loadfromstream_fuzz
