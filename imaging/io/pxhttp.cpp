// Kelvor image library: fetching a picture over HTTP (see pxhttp.h).
#include "imaging/io/pxhttp.h"

#include "platform/rtl/bytereader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace Pxhttp {

namespace {

AnsiString Lower(AnsiString S) {
    for (char& c : S)
        c = char(std::tolower(uint8_t(c)));
    return S;
}

AnsiString Trim(const AnsiString& S) {
    size_t b = 0, e = S.size();
    while (b < e && (S[b] == ' ' || S[b] == '\t'))
        ++b;
    while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t'))
        --e;
    return S.substr(b, e - b);
}

// A decimal port of 1..65535, else Fallback.
int32_t PortOf(const AnsiString& S, int32_t Fallback) {
    if (S.empty() || S.size() > 5) return Fallback;
    int32_t v = 0;
    for (char c : S) {
        if (c < '0' || c > '9') return Fallback;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 65535 ? v : Fallback;
}

void SplitHostPort(const AnsiString& HostPart, AnsiString& Host, int32_t& Port) {
    const size_t colon = HostPart.find(':');
    Host = HostPart.substr(0, colon);
    Port = colon == AnsiString::npos ? 80 : PortOf(HostPart.substr(colon + 1), 80);
}

// The path as a request line carries it: every byte a request target cannot hold (controls, the space,
// bytes above 127 and the characters URLs keep out, such as '"' and '<') as "%" and two hex digits, and
// a "%" that starts no such escape as "%25". An escape already there stays, so that an address encoded
// once is not encoded again.
AnsiString EncodedPath(const AnsiString& Path) {
    static const char Hex[] = "0123456789ABCDEF";
    AnsiString out;
    for (size_t i = 0; i < Path.size(); ++i) {
        const uint8_t c = uint8_t(Path[i]);
        const bool escape = c == '%' && i + 2 < Path.size() && std::isxdigit(uint8_t(Path[i + 1])) &&
                            std::isxdigit(uint8_t(Path[i + 2]));
        const bool plain =
            c > 0x20 && c < 0x7F && std::strchr("\"<>\\^`{|}", c) == nullptr && (c != '%' || escape);
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
    return out;
}

// One line ending in CRLF (a bare LF is taken too); NeedMore when the line has not ended yet.
bool ReadLine(TByteReader& R, AnsiString& Line, size_t Limit) {
    Line.clear();
    while (!R.AtEnd()) {
        const char c = char(R.ReadU8());
        if (c == '\n') {
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            return true;
        }
        Line.push_back(c);
        if (Line.size() > Limit) throw EReadError("HTTP: a line of the reply is too long");
    }
    return false;
}

struct TNeedMore {};

AnsiString Line(TByteReader& R, size_t Limit = MaxHeaderBytes) {
    AnsiString l;
    if (!ReadLine(R, l, Limit)) throw TNeedMore{};
    return l;
}

TPxParseResult Parse(const uint8_t* Data, size_t Size, bool Closed, uint64_t MaxBody, TPxHttpResponse& Out) {
    TByteReader r(Data, Size);
    // Status line: "HTTP/1.x 200 reason".
    const AnsiString status = Line(r);
    if (status.size() < 12 || status.compare(0, 5, "HTTP/") != 0 || status[8] != ' ')
        throw EReadError("HTTP: the reply has no status line");
    Out.Status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (!std::isdigit(uint8_t(status[i]))) throw EReadError("HTTP: the status is no number");
        Out.Status = Out.Status * 10 + (status[i] - '0');
    }
    if (status.size() > 12 && status[12] != ' ') throw EReadError("HTTP: the status is no number");
    Out.ContentType.clear();
    Out.Location.clear();
    Out.HeaderBytes = 0;
    Out.ContentLength = -1;
    bool chunked = false;
    bool hasLength = false;
    uint64_t length = 0;
    for (;;) {
        const AnsiString h = Line(r);
        if (r.Position() > MaxHeaderBytes) throw EReadError("HTTP: the reply's header is too long");
        if (h.empty()) break;
        const size_t colon = h.find(':');
        if (colon == AnsiString::npos) throw EReadError("HTTP: a header line has no name");
        const AnsiString name = Lower(Trim(h.substr(0, colon)));
        const AnsiString raw = Trim(h.substr(colon + 1));
        const AnsiString value = Lower(raw);
        if (name == "content-type") {
            Out.ContentType = raw;
        } else if (name == "location") {
            Out.Location = raw;
        } else if (name == "content-length") {
            if (value.empty() || value.size() > 19 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                throw EReadError("HTTP: the content length is no number");
            const uint64_t v = std::stoull(value);
            if (hasLength && v != length) throw EReadError("HTTP: two content lengths differ");
            hasLength = true;
            length = v;
        } else if (name == "transfer-encoding") {
            const size_t last = value.rfind(',');
            const AnsiString coding = Trim(last == AnsiString::npos ? value : value.substr(last + 1));
            if (coding != "chunked")
                throw EReadError("HTTP: the transfer coding \"" + value + "\" is not read");
            chunked = true;
        }
    }
    Out.HeaderBytes = r.Position();
    if (hasLength) Out.ContentLength = int64_t(length);
    // Informational and bodiless replies.
    if (Out.Status == 204 || Out.Status == 304 || (Out.Status >= 100 && Out.Status < 200)) {
        Out.Body.clear();
        return TPxParseResult::Complete;
    }
    Out.Chunked = chunked;
    if (chunked) {
        Out.Body.clear();
        for (;;) {
            const AnsiString sizeLine = Line(r, 1024);
            const AnsiString hex = Trim(sizeLine.substr(0, sizeLine.find(';')));
            if (hex.empty() || hex.size() > 16 ||
                !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uint8_t(c)) != 0; }))
                throw EReadError("HTTP: a chunk size is no number");
            const uint64_t n = std::stoull(hex, nullptr, 16);
            if (n == 0) break;
            Bytereader::CheckedAdd(Out.Body.size(), n, MaxBody, "HTTP body");
            if (!r.CanRead(n)) throw TNeedMore{};
            const uint8_t* p = r.Peek(n);
            Out.Body.insert(Out.Body.end(), p, p + n);
            r.Skip(n);
            if (!Line(r, 1).empty()) throw EReadError("HTTP: a chunk does not end where its size says");
        }
        // Trailers up to the empty line.
        while (!Line(r).empty()) {
        }
        return TPxParseResult::Complete;
    }
    if (hasLength) {
        if (length > MaxBody) throw EReadError("HTTP body exceeds the limit of " + std::to_string(MaxBody));
        if (!r.CanRead(length)) throw TNeedMore{};
        Out.Body = r.Bytes(length);
        return TPxParseResult::Complete;
    }
    // Neither: the body runs to the connection's end.
    if (r.Remaining() > MaxBody)
        throw EReadError("HTTP body exceeds the limit of " + std::to_string(MaxBody));
    if (!Closed) return TPxParseResult::NeedMore;
    Out.Body = r.Bytes(r.Remaining());
    return TPxParseResult::Complete;
}

// A socket closed when it goes out of scope.
class TSocket {
public:
    explicit TSocket(int Fd) : FFd(Fd) {}
    ~TSocket() {
        if (FFd >= 0) ::close(FFd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

using TClock = std::chrono::steady_clock;

// What bounds one fetch: the moment it must be over and the caller's stop test.
struct TLimits {
    TClock::time_point Deadline;
    int32_t TimeoutMs = 0;
    const std::function<bool()>* Stopped = nullptr;
};

enum class TWait { Ready, TimedOut, Stopped };

// Waits until Fd is ready for Events, the deadline passes or the caller stops the fetch. With a stop
// test the wait is cut into slices, so that a stop is heard while a server stalls.
TWait WaitReady(int Fd, short Events, const TLimits& L) {
    const bool stoppable = L.Stopped != nullptr && *L.Stopped;
    for (;;) {
        if (stoppable && (*L.Stopped)()) return TWait::Stopped;
        int64_t left =
            std::chrono::duration_cast<std::chrono::milliseconds>(L.Deadline - TClock::now()).count();
        if (left <= 0) return TWait::TimedOut;
        if (stoppable) left = std::min<int64_t>(left, StopCheckMs);
        pollfd p{Fd, Events, 0};
        const int n = ::poll(&p, 1, int(std::min<int64_t>(left, 1 << 30)));
        if (n > 0) return TWait::Ready;
        if (n < 0 && errno != EINTR) return TWait::Ready; // the following call reports the error
    }
}

AnsiString WaitError(TWait W, const TLimits& L) {
    if (W == TWait::Stopped) return "HTTP: the load was stopped";
    return "HTTP: no complete reply within " + std::to_string(L.TimeoutMs) + " ms";
}

bool Connect(const AnsiString& Host, int32_t Port, const TLimits& L, int& Fd, AnsiString& Error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (Host.empty() || ::getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hints, &list) != 0) {
        Error = "HTTP: the host \"" + Host + "\" is not known";
        return false;
    }
    Error = "HTTP: no connection to " + Host + ":" + std::to_string(Port);
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            const TWait w = WaitReady(fd, POLLOUT, L);
            if (w != TWait::Ready) {
                // The fetch is over: no other address is tried.
                Error = w == TWait::Stopped ? WaitError(w, L) : "HTTP: connecting to " + Host + " timed out";
                ::close(fd);
                break;
            }
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
        }
        if (rc == 0) {
            ::freeaddrinfo(list);
            Fd = fd;
            return true;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return false;
}

// The address as it is written, for messages and for telling addresses apart.
AnsiString AddressText(const TPxURL& U) {
    return "http://" + U.Host + (U.Port == 80 ? AnsiString() : ":" + std::to_string(U.Port)) + U.Path;
}

// An address as it may be shown: without the user name and password in front of its host ("//user:
// password@host" gives "//host").
AnsiString WithoutUserInfo(const AnsiString& Address) {
    const size_t slashes = Address.find("//");
    if (slashes == AnsiString::npos || Address.find_first_of("/?#") < slashes) return Address;
    const size_t host = slashes + 2;
    const size_t at = Address.substr(0, Address.find_first_of("/?#", host)).rfind('@');
    if (at == AnsiString::npos || at < host) return Address;
    return Address.substr(0, host) + Address.substr(at + 1);
}

bool IsRedirect(int32_t Status) {
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

// One request to Request.URL and its whole reply.
bool Exchange(const TPxHttpRequest& Request, const TLimits& L, TPxHttpResponse& Out, AnsiString& Error) {
    Out = TPxHttpResponse{};
    AnsiString host = Request.URL.Host;
    int32_t port = Request.URL.Port;
    if (!Request.ProxyServer.empty()) {
        AnsiString proxy = Request.ProxyServer;
        if (Lower(proxy.substr(0, 7)) == "http://") proxy = proxy.substr(7);
        proxy = proxy.substr(0, proxy.find('/'));
        SplitHostPort(proxy, host, port);
    }
    int fd = -1;
    if (!Connect(host, port, L, fd, Error)) return false;
    TSocket socket(fd);

    const AnsiString text = PxHttpRequestText(Request);
    size_t sent = 0;
    while (sent < text.size()) {
        const TWait w = WaitReady(fd, POLLOUT, L);
        if (w != TWait::Ready) {
            Error = WaitError(w, L);
            return false;
        }
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            Error = "HTTP: the connection broke while sending the request";
            return false;
        }
        sent += size_t(n);
    }

    // The bytes a reply may take: its header and the capped body with chunk framing.
    const uint64_t most = Request.MaxBody + MaxHeaderBytes + Request.MaxBody / 16 + 4096;
    std::vector<uint8_t> got;
    uint8_t buffer[65536];
    for (;;) {
        const TWait w = WaitReady(fd, POLLIN, L);
        if (w != TWait::Ready) {
            Error = WaitError(w, L);
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        const bool closed = n <= 0;
        if (n < 0) {
            Error = AnsiString("HTTP: the connection broke: ") + std::strerror(errno);
            return false;
        }
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
        if (got.size() > most) {
            Error = "HTTP body exceeds the limit of " + std::to_string(Request.MaxBody);
            return false;
        }
        // A chunked reply can only be complete where the bytes so far end a line: waiting for that keeps a
        // long chunked body from being gathered again at every piece.
        if (!closed && Out.Chunked && got.back() != '\n') continue;
        const TPxParseResult r =
            PxParseHttpResponse(got.data(), got.size(), closed, Request.MaxBody, Out, Error);
        if (r == TPxParseResult::Bad) return false;
        if (Request.OnReceived && Out.HeaderBytes > 0 && Out.ContentLength >= 0 && Out.Status >= 200 &&
            Out.Status <= 299) {
            const uint64_t length = uint64_t(Out.ContentLength);
            Request.OnReceived(std::min<uint64_t>(got.size() - Out.HeaderBytes, length), length);
        }
        if (r == TPxParseResult::Complete) return true;
        if (closed) {
            Error = "HTTP: the connection ended before the reply was complete";
            return false;
        }
    }
}

const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

TPxURLCheck PxParseURL(const AnsiString& URL, TPxURL& Out) {
    Out = TPxURL{};
    if (URL.size() < 7 || Lower(URL.substr(0, 7)) != "http://") return TPxURLCheck::NotHttp;
    const AnsiString rest = URL.substr(7);
    const size_t slash = rest.find('/');
    // The host part ends at the path, or at a query or fragment that stands without one.
    if (rest.substr(0, rest.find_first_of("/?#")).find('@') != AnsiString::npos) return TPxURLCheck::UserInfo;
    if (slash == AnsiString::npos) return TPxURLCheck::NoPath;
    SplitHostPort(rest.substr(0, slash), Out.Host, Out.Port);
    // A fragment belongs to the reader of the page and is not sent.
    Out.Path = EncodedPath(rest.substr(slash, rest.find('#', slash) - slash));
    return TPxURLCheck::Ok;
}

TPxParseResult PxParseHttpResponse(const uint8_t* Data, size_t Size, bool Closed, uint64_t MaxBody,
                                   TPxHttpResponse& Out, AnsiString& Error) {
    Error.clear();
    try {
        return Parse(Data, Size, Closed, MaxBody, Out);
    } catch (const TNeedMore&) {
        if (!Closed) return TPxParseResult::NeedMore;
        Error = "HTTP: the connection ended before the reply was complete";
    } catch (const EReadBeyondEnd&) {
        if (!Closed) return TPxParseResult::NeedMore;
        Error = "HTTP: the connection ended before the reply was complete";
    } catch (const Exception& E) {
        Error = E.Message();
    } catch (const std::exception& E) {
        Error = AnsiString("HTTP: ") + E.what();
    }
    Out.Body.clear();
    return TPxParseResult::Bad;
}

AnsiString PxBase64(const AnsiString& Text) {
    AnsiString out;
    size_t i = 0;
    for (; i + 2 < Text.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(Text[i])) << 16 | uint32_t(uint8_t(Text[i + 1])) << 8 | uint8_t(Text[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out.push_back(Base64Digits[(v >> s) & 63]);
    }
    if (i < Text.size()) {
        uint32_t v = uint32_t(uint8_t(Text[i])) << 16;
        if (i + 1 < Text.size()) v |= uint32_t(uint8_t(Text[i + 1])) << 8;
        out.push_back(Base64Digits[(v >> 18) & 63]);
        out.push_back(Base64Digits[(v >> 12) & 63]);
        out.push_back(i + 1 < Text.size() ? Base64Digits[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

AnsiString PxHttpRequestText(const TPxHttpRequest& Request) {
    const TPxURL& u = Request.URL;
    const AnsiString hostHeader = u.Port == 80 ? u.Host : u.Host + ":" + std::to_string(u.Port);
    AnsiString text = "GET ";
    if (!Request.ProxyServer.empty()) text += "http://" + hostHeader;
    text +=
        u.Path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nUser-Agent: Mozilla/4.0 (compatible; Kelvor)\r\n";
    text += "Accept: */*\r\nCache-Control: no-cache\r\nConnection: close\r\n";
    if (!Request.ProxyServer.empty() && !Request.ProxyUserName.empty())
        text += "Proxy-Authorization: Basic " +
                PxBase64(Request.ProxyUserName + ":" + Request.ProxyUserPassword) + "\r\n";
    return text + "\r\n";
}

namespace {

// Path with its "." and ".." segments taken out, as a reference is resolved: ".." takes the segment
// before it away, and never goes above the root.
AnsiString WithoutDotSegments(const AnsiString& Path) {
    std::vector<AnsiString> kept;
    size_t start = 1; // Path starts with "/"
    for (;;) {
        const size_t end = Path.find('/', start);
        const AnsiString segment = Path.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
        const bool last = end == AnsiString::npos;
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            if (last) kept.push_back(AnsiString());
        } else if (segment == ".") {
            if (last) kept.push_back(AnsiString());
        } else {
            kept.push_back(segment);
        }
        if (last) break;
        start = end + 1;
    }
    AnsiString out;
    for (const AnsiString& segment : kept)
        out += "/" + segment;
    return out.empty() ? AnsiString("/") : out;
}

} // namespace

bool PxRedirectTarget(const TPxURL& From, const AnsiString& Location, TPxURL& To) {
    // The reference without its fragment, which is never sent.
    const AnsiString ref = Location.substr(0, Location.find('#'));
    // An address of its own: a scheme (letters, digits, "+", "-", "." before a ":" that comes before
    // any "/", "?"), or the host and path that a "//" starts.
    const size_t colon = ref.find(':');
    if (colon != AnsiString::npos && colon > 0 && colon < ref.find_first_of("/?") &&
        std::isalpha(uint8_t(ref[0])) &&
        std::all_of(ref.begin(), ref.begin() + colon, [](char c) {
            return std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.';
        }))
        return PxParseURL(ref, To) == TPxURLCheck::Ok;
    if (ref.compare(0, 2, "//") == 0) {
        const AnsiString address = "http:" + ref;
        // "//host" alone asks for the host's root.
        return PxParseURL(address.find('/', 7) == AnsiString::npos ? address + "/" : address, To) ==
               TPxURLCheck::Ok;
    }
    // A path on the host that answered: from its root, beside the path that answered, or that path with
    // another query.
    To = From;
    const AnsiString fromPath = From.Path.substr(0, From.Path.find('?'));
    const size_t query = ref.find('?');
    const AnsiString path = ref.substr(0, query);
    const AnsiString queryPart = query == AnsiString::npos ? AnsiString() : ref.substr(query);
    if (path.empty()) {
        To.Path = fromPath + (query == AnsiString::npos ? From.Path.substr(fromPath.size()) : queryPart);
    } else if (path[0] == '/') {
        To.Path = WithoutDotSegments(path) + queryPart;
    } else {
        To.Path = WithoutDotSegments(fromPath.substr(0, fromPath.rfind('/') + 1) + path) + queryPart;
    }
    // A Location may hold what a request line cannot (a space ends the target there).
    To.Path = EncodedPath(To.Path);
    return true;
}

bool PxHttpGet(const TPxHttpRequest& Request, TPxHttpResponse& Out, AnsiString& Error) {
    const int32_t timeout = std::max(Request.TimeoutMs, 1);
    const TLimits limits{TClock::now() + std::chrono::milliseconds(timeout), timeout, &Request.Stopped};
    TPxHttpRequest hop = Request;
    std::vector<AnsiString> visited{AddressText(hop.URL)};
    for (int32_t redirects = 0;; ++redirects) {
        if (!Exchange(hop, limits, Out, Error)) return false;
        if (!IsRedirect(Out.Status) || Out.Location.empty()) return true;
        TPxURL next;
        if (!PxRedirectTarget(hop.URL, Out.Location, next)) {
            // A password the server put into the address is not shown, as a typed one is not.
            const AnsiString shown = WithoutUserInfo(Out.Location);
            const char* what = shown != Out.Location ? "an address with a user name and password, which is"
                                                     : "an address that is";
            Error = AnsiString("HTTP: redirected to ") + what + " not loaded: \"" + shown + "\"";
            break;
        }
        const AnsiString address = AddressText(next);
        if (std::find(visited.begin(), visited.end(), address) != visited.end()) {
            Error = "HTTP: the redirects go round in a loop at \"" + address + "\"";
            break;
        }
        if (redirects == MaxRedirects) {
            Error = "HTTP: more than " + std::to_string(MaxRedirects) + " redirects from \"" +
                    AddressText(Request.URL) + "\"";
            break;
        }
        visited.push_back(address);
        hop.URL = next;
    }
    Out.Body.clear();
    return false;
}

} // namespace Pxhttp
