// Kelvor image library: fetching a picture over HTTP.
//
// A small blocking HTTP/1.1 client for "http://" addresses: a GET on a socket of its own, directly
// or through a proxy (the request then names the absolute address, with Basic credentials when a user
// name is given). The reply is read until it is complete (Content-Length, chunked coding, or the
// connection's end when it states neither), never beyond a body cap. The caller's timeout bounds the
// whole fetch (connecting, sending, reading and the redirects followed), and a stop test the caller
// gives is looked at between reads, so that a server that trickles or stalls cannot hold the caller.
// Redirects (301, 302, 303, 307, 308) to other "http://" addresses are followed, a few at most. The
// response parser reads the received bytes through the bounds-checked byte reader, so that a hostile
// or damaged reply is refused with a reason, never read outside the bytes.
//
// Threads: the functions keep no state of their own.
#pragma once

#include "platform/rtl/system.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Pxhttp {

// The largest body taken by default, and the time a whole fetch may take.
constexpr uint64_t DefaultMaxBody = uint64_t(64) << 20;
constexpr int32_t DefaultTimeoutMs = 30000;
// The most redirects one fetch follows.
constexpr int32_t MaxRedirects = 5;
// How long a wait for the network runs at most before the stop test is looked at again.
constexpr int32_t StopCheckMs = 50;
// The most header bytes a reply may have before its body.
constexpr size_t MaxHeaderBytes = 64 * 1024;

// An "http://" address split into its parts.
struct TPxURL {
    AnsiString Host;
    int32_t Port = 80;
    // From the first "/" after the host on, slash included, as the request line sends it: bytes it
    // cannot carry (a space, controls, bytes above 127) are percent-encoded.
    AnsiString Path;
    bool operator==(const TPxURL&) const = default;
};

enum class TPxURLCheck {
    Ok,
    NotHttp, // the address does not start with "http://" (in any case)
    NoPath,  // the host is not followed by "/"
    UserInfo, // the host part holds a user name ("user:password@host"), which is not sent
};

// Splits URL. A ":" in the host part separates the port, taken as a decimal number; a port that is no
// number (or outside 1..65535) means 80. The path is percent-encoded where a request line needs it ("a
// b" gives "a%20b"); escapes already there stay as they are.
TPxURLCheck PxParseURL(const AnsiString& URL, TPxURL& Out);

struct TPxHttpResponse {
    int32_t Status = 0;
    // Whether the body came in chunked coding.
    bool Chunked = false;
    // The Content-Type and Location headers as sent (empty when absent).
    AnsiString ContentType;
    AnsiString Location;
    // Known once the header is whole, also while the body is still coming: the header's bytes, and the
    // body's length when Content-Length states it (-1 otherwise).
    size_t HeaderBytes = 0;
    int64_t ContentLength = -1;
    std::vector<uint8_t> Body;
};

enum class TPxParseResult {
    Complete,
    NeedMore, // the bytes so far are the start of a reply
    Bad,      // the bytes are no reply, or the reply breaks a limit (the reason in Error)
};

// Parses the bytes of a reply received so far. Closed tells that the connection has ended, which
// completes a reply with neither a length nor chunked coding. A body longer than MaxBody is Bad.
TPxParseResult PxParseHttpResponse(const uint8_t* Data, size_t Size, bool Closed, uint64_t MaxBody,
                                   TPxHttpResponse& Out, AnsiString& Error);

struct TPxHttpRequest {
    TPxURL URL;
    // "host:port" (port 80 when left out; a leading "http://" is allowed); empty for a direct connection.
    AnsiString ProxyServer;
    AnsiString ProxyUserName;
    AnsiString ProxyUserPassword;
    // The whole fetch, redirects included.
    int32_t TimeoutMs = DefaultTimeoutMs;
    uint64_t MaxBody = DefaultMaxBody;
    // Looked at between reads (and at least every StopCheckMs while waiting): true ends the fetch.
    std::function<bool()> Stopped;
    // After each piece of a body whose length is stated: the body bytes received so far and the length.
    std::function<void(uint64_t Received, uint64_t Length)> OnReceived;
};

// The request's bytes as they are sent.
AnsiString PxHttpRequestText(const TPxHttpRequest& Request);
// Base64 of Text (for Basic credentials).
AnsiString PxBase64(const AnsiString& Text);

// Where a redirect's Location leads from the address it was given for, resolved against that address as
// a reference in a web page is: an "http://" address, "//host/path" (the same scheme), a path from "/"
// on the same host, a path beside the one that answered ("ok.png", "../ok.png"), or another query
// ("?x=1"); "." and ".." segments are taken out, a fragment is dropped and the path is encoded as
// PxParseURL encodes it. False for an address of another scheme or one with a user name.
bool PxRedirectTarget(const TPxURL& From, const AnsiString& Location, TPxURL& To);

// Sends the GET, follows redirects, and reads the whole last reply. False, with the reason in Error,
// when the host cannot be reached, the fetch passes the timeout or is stopped, the connection breaks
// before the reply is complete, the reply is refused by the parser, or the redirects lead to an address
// that is not fetched, go round in a loop or are more than MaxRedirects. The status is the caller's to
// judge.
bool PxHttpGet(const TPxHttpRequest& Request, TPxHttpResponse& Out, AnsiString& Error);

} // namespace Pxhttp
