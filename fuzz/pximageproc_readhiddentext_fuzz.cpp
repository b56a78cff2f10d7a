// Fuzz target: the reader of data hidden in a picture's pixel bits (TPxImageProc::ReadHiddenText and
// ReadHiddenData). The input's first byte is the picture's width less one, the rest its pixel bytes row
// by row (a partial last row is dropped). Whatever the low bits spell, the text read fits the picture,
// a read never stores more than it is allowed to, and a text written back reads back the same.
#include "imaging/core/pximageproc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pximageproc_readhiddentext_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const int32_t width = int32_t(Data[0]) + 1;
    const size_t rowBytes = size_t(width) * 3;
    const auto height = int32_t(std::min<size_t>((Size - 1) / rowBytes, 512));
    if (height < 1) return 0;
    TPxImageProc p(nullptr);
    TPxBitmap* b = p.GetPxBitmap();
    b->Allocate(width, height, px24RGB);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(b->GetScanLine(y), Data + 1 + size_t(y) * rowBytes, rowBytes);

    const int32_t space = p.GetHiddenDataSpace();
    const std::string text = p.ReadHiddenText();
    if (int64_t(text.size()) > space) std::abort();
    // A bounded read stores at most what it is given room for.
    std::vector<char> buffer(20, '#');
    const int32_t room = int32_t(Data[0] % 17);
    p.ReadHiddenData(buffer.data(), room);
    for (size_t i = size_t(room); i < buffer.size(); ++i)
        if (buffer[i] != '#') std::abort();

    if (!text.empty()) {
        p.SetAutoUndo(false);
        if (p.WriteHiddenText(text) != int32_t(text.size()) || p.ReadHiddenText() != text) std::abort();
    }
    return 0;
}

} // namespace pximageproc_readhiddentext_fuzz
