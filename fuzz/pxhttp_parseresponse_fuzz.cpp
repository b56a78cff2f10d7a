// Fuzz target: the HTTP reply parser (Pxhttp::PxParseHttpResponse). Every input must give a whole
// reply, a wish for more bytes or a refusal with a reason, never a crash or a read outside the bytes;
// a body never passes the cap; a reply complete while the connection is open stays the same once it
// has closed, and bytes after it change nothing. The input as a redirect's Location resolves to a path
// from "/" that a request line can carry (no space, control or byte above 127), or to nothing.
#include "imaging/io/pxhttp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pxhttp_parseresponse_fuzz {

namespace {

constexpr uint64_t Cap = 4096;

Pxhttp::TPxParseResult Parse(const uint8_t* Data, size_t Size, bool Closed, Pxhttp::TPxHttpResponse& Out) {
    AnsiString error;
    const Pxhttp::TPxParseResult r = Pxhttp::PxParseHttpResponse(Data, Size, Closed, Cap, Out, error);
    if ((r == Pxhttp::TPxParseResult::Bad) != !error.empty()) std::abort();
    if (r == Pxhttp::TPxParseResult::Bad && !Out.Body.empty()) std::abort();
    if (r == Pxhttp::TPxParseResult::Complete && Out.Body.size() > Cap) std::abort();
    // A closed connection leaves nothing to wait for.
    if (Closed && r == Pxhttp::TPxParseResult::NeedMore) std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The input as a redirect's Location, resolved against an address with a path and a query: a
    // target found asks for a path from "/" without a fragment.
    const Pxhttp::TPxURL from{"host", 80, "/a/b/c?q"};
    Pxhttp::TPxURL to;
    if (Pxhttp::PxRedirectTarget(from, AnsiString(reinterpret_cast<const char*>(Data), Size), to) &&
        (to.Path.empty() || to.Path[0] != '/' || to.Path.find('#') != AnsiString::npos ||
         std::any_of(to.Path.begin(), to.Path.end(),
                     [](char c) { return uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F; })))
        std::abort();
    Pxhttp::TPxHttpResponse open, closed, longer;
    const auto r = Parse(Data, Size, false, open);
    Parse(Data, Size, true, closed);
    if (r != Pxhttp::TPxParseResult::Complete) return 0;
    if (closed.Status != open.Status || closed.Body != open.Body) std::abort();
    std::vector<uint8_t> more(Data, Data + Size);
    more.insert(more.end(), {'H', 'T', 'T', 'P', '\r', '\n'});
    if (Parse(more.data(), more.size(), false, longer) != Pxhttp::TPxParseResult::Complete ||
        longer.Body != open.Body || longer.Status != open.Status)
        std::abort();
    return 0;
}

} // namespace pxhttp_parseresponse_fuzz
