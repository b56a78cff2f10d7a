// Fuzz target: loading a memo text file into the paragraph store, then editing, formatting and saving
// it. The first byte chooses the options; every input must load into a consistent store.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <cstdint>
#include <cstring>

namespace stylememo_loadfromstream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    const uint8_t opts = Data[0];
    const AnsiString bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TStyleMemoModel memo;
    TFixedCanvas canvas(7, 1); // 7 pixels a character, 8 in bold
    memo.SetCanvas(&canvas);
    memo.SetEditWidth(100);
    memo.SetStaticFormat(opts & 1);
    memo.SetColumnWrap((opts & 2) ? 9 : 0);
    TStringStream in(bytes);
    TpmsLineBreak lb = psbCRLF;
    memo.GetParagraphs()->LoadFromStream(&in, (opts & 4) ? '?' : 0, opts & 8, lb);
    memo.CheckIntegrity();
    memo.FormatNow(0, memo.GetParCount() - 1, false, true);
    memo.CheckIntegrity();

    // Replace a range chosen by the input by a piece of the input itself.
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&memo);
    b.SetMemo(&memo);
    const int32_t n = memo.getCharCount();
    a.SetPos(n > 0 ? static_cast<int32_t>(opts) * 131 % (n + 1) : 0);
    b.SetPos(n > 0 ? static_cast<int32_t>(Size) * 17 % (n + 1) : 0);
    int32_t cd;
    int32_t ld;
    bool rt;
    memo.GetParagraphs()->InsertBuf(bytes.data(), std::min<size_t>(bytes.size(), 64), &a, &b, opts & 16, true,
                                    cd, ld, rt);
    memo.CheckIntegrity();
    memo.FormatModified(0, 1000);
    memo.CheckIntegrity();

    TStringStream out;
    memo.GetParagraphs()->SaveToStream(&out, opts & 32, false, static_cast<TpmsLineBreak>((opts >> 6) & 3));
    return 0;
}

} // namespace stylememo_loadfromstream_fuzz
