// Fuzz target: the TIFF tag directory (Pxtiff::TIFFLoadTags and every tag accessor on every entry). Every
// input must load or refuse without a crash, a read outside the bytes, an allocation beyond what the input
// holds or an exception; the page count stays within what the bytes can hold and counts the page
// loaded; the array of a tag agrees value by value with the indexed reads, and its raw bytes with its
// count and type.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxtiff_exif.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pxtiff_dir_loadtags_fuzz {

using namespace Pxtiff;

namespace {

void CheckEntry(const TTIFFEnv& Env, const TTIFFEntry& Entry, size_t InputSize) {
    const uint16_t tag = Entry.Tag;
    std::vector<int32_t> values;
    const int32_t n = TIFFReadArrayIntegers(Env, values, tag);
    if (n != int32_t(values.size())) std::abort();
    if (n > 0 && uint32_t(n) != TIFFGetDataLength(Env, tag)) std::abort();
    // Only the first entry with a tag is read: compare against it.
    if (TIFFFindEntry(Env, tag) == &Entry)
        for (int32_t i = 0; i < n && i < 64; ++i)
            if (TIFFReadIndexValN(Env, tag, i) != values[size_t(i)]) std::abort();
    int32_t length = -1;
    const std::vector<uint8_t> raw = TIFFReadRawData(Env, tag, length);
    if (length != int32_t(raw.size())) std::abort();
    if (!raw.empty() && TIFFFindEntry(Env, tag) == &Entry && raw.size() != TIFFValueBytes(Entry))
        std::abort();
    // Nothing larger than 4 bytes comes from outside the input.
    if (raw.size() > 4 && raw.size() > InputSize) std::abort();
    if (TIFFReadString(Env, tag).size() > std::max<size_t>(InputSize, 4)) std::abort();
    if (TIFFReadMiniString(Env, tag).size() > 4) std::abort();
    TIFFReadSingleValDef(Env, tag, 0);
    TIFFReadSingleRational(Env, tag);
    TIFFReadRationalIndex(Env, tag, 1);
    // The last index, within Int32 even for counts of 2^31 and more (-1 for none).
    const int32_t last = int32_t(int64_t(std::min<uint32_t>(Entry.Count, uint32_t(INT32_MAX) + 1)) - 1);
    TIFFReadRationalIndex(Env, tag, last);
    TIFFReadIndexValN(Env, tag, last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    int32_t count = -1;
    for (int32_t index : {0, 1}) {
        in.SetPosition(0);
        TTIFFEnv env;
        int32_t pages = -1;
        const bool loaded = TIFFLoadTags(&in, pages, index, env);
        if (pages < 0 || pages > MaxIFDsIn(int64_t(Size)) || (loaded && pages <= index)) std::abort();
        if (count >= 0 && pages != count) std::abort(); // the count does not depend on the page asked for
        count = pages;
        if (!loaded && !env.Entries.empty()) std::abort();
        if (env.EntryCount != env.Entries.size()) std::abort();
        for (const TTIFFEntry& e : env.Entries)
            CheckEntry(env, e, Size);
        TIFFFreeTags(env);
    }
    in.SetPosition(0);
    TPxTifTagsReader reader(&in, 0);
    if (reader.GetPageCount() != count) std::abort();
    return 0;
}

} // namespace pxtiff_dir_loadtags_fuzz
