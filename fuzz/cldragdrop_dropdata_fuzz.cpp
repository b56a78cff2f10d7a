// Fuzz target: data dropped by another program (TOleDragObject reading a block as the dropped-files
// list, as text and as a raw format). Every block must give a list, a text or a copy read within its
// size, never a crash or a read past the block's end.
#include "controls/foundation/cldragdrop.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cldragdrop_dropdata_fuzz {

namespace {

// A data object that offers the input as the dropped-files, text and one registered format.
class TBlockData : public TInterfacedObject<IDataObject> {
public:
    TBlockData(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override {
        Medium = STGMEDIUM{};
        if ((Format.tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
        Medium.hGlobal = Windows::GlobalAlloc(GMEM_MOVEABLE, FSize);
        if (Medium.hGlobal == nullptr) return E_OUTOFMEMORY;
        if (FSize > 0) std::memcpy(Windows::GlobalLock(Medium.hGlobal), FData, FSize);
        Windows::GlobalUnlock(Medium.hGlobal);
        Medium.tymed = TYMED_HGLOBAL;
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC&) override { return S_OK; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC*& Enum) override {
        std::vector<FORMATETC> v(3);
        v[0].cfFormat = CF_HDROP;
        v[1].cfFormat = CF_TEXT;
        v[2].cfFormat = 0xC000;
        for (FORMATETC& f : v)
            f.tymed = TYMED_HGLOBAL;
        Enum = new TEnumFormatEtc(v);
        return S_OK;
    }

private:
    const uint8_t* FData;
    size_t FSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    auto data = TComPtr<IDataObject>::Adopt(new TBlockData(Data, Size));
    TOleDragObject obj(data.Get(), 0);
    if (TStringList* files = obj.GetFileList())
        for (int i = 0; i < files->GetCount(); ++i)
            (void)files->Get(i).size();
    if (obj.GetString().size() > Size) std::abort();
    size_t size = 0;
    void* copy = obj.GetFormatData(0xC000, &size);
    if (size != Size) std::abort();
    std::free(copy);
    return 0;
}

} // namespace cldragdrop_dropdata_fuzz
