// The I/O component's other sources: pictures over HTTP from a loopback server the tests run, AVI
// frames, the resolution equalisation and the metafile member; and the HTTP reply parser itself.
#include "pxavi_fixtures.h"
#include "pxio_fixtures.h"

#include "tests/imaging/core/pxlimits.h"

#include "imaging/io/pxhttp.h"

#include <arpa/inet.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace pximageio_sources_test {

namespace {

// A server on 127.0.0.1 that answers every connection with Reply (given the socket and the request's
// header) on a thread of its own, and keeps the requests it got. Port 0 takes any free port.
class TLoopbackServer {
public:
    using TReply = std::function<void(int Fd, const std::string& Request)>;
    explicit TLoopbackServer(TReply Reply, uint16_t Port = 0) : FReply(std::move(Reply)) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(Port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 8) != 0) {
            ::close(FListen);
            FListen = -1;
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackServer() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        if (FListen >= 0) ::close(FListen);
    }
    bool Ok() const { return FListen >= 0; }
    uint16_t Port() const { return FPort; }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> g(FLock);
        return FRequests;
    }
    bool Stopping() const { return FStop.load(); }

private:
    void Serve() {
        while (!FStop) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char b[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, b, sizeof b, 0);
                if (n <= 0) break;
                request.append(b, size_t(n));
            }
            {
                std::lock_guard<std::mutex> g(FLock);
                FRequests.push_back(request);
            }
            TestWait::Notify();
            FReply(fd, request);
            ::close(fd);
        }
    }
    TReply FReply;
    int FListen = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FLock;
    std::vector<std::string> FRequests;
};

void Send(int Fd, const std::string& Bytes) {
    size_t at = 0;
    while (at < Bytes.size()) {
        const ssize_t n = ::send(Fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += size_t(n);
    }
}

// Waits until the peer closes the connection (the client gave up), or the server stops.
void WaitForPeerToClose(int Fd, const TLoopbackServer& Server) {
    char b[256];
    while (!Server.Stopping()) {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        if (::recv(Fd, b, sizeof b, 0) <= 0) return;
    }
}

// Whether the peer closed the connection within Ms milliseconds (the pace of a server that trickles).
bool PeerClosedWithin(int Fd, int Ms) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, Ms) <= 0) return false;
    char b[256];
    return ::recv(Fd, b, sizeof b, MSG_DONTWAIT) <= 0;
}

// The path of a request's first line ("GET /a.png HTTP/1.1" gives "/a.png").
std::string PathOf(const std::string& Request) {
    const size_t from = Request.find(' ') + 1;
    return Request.substr(from, Request.find(' ', from) - from);
}

std::string Text(const std::vector<uint8_t>& B) {
    return std::string(B.begin(), B.end());
}

std::string Chunked(const std::string& Body, size_t Piece) {
    std::string out;
    for (size_t i = 0; i < Body.size(); i += Piece) {
        const std::string part = Body.substr(i, Piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx;ext=1\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\nX-Trailer: yes\r\n\r\n";
}

class PxSources : public ::testing::Test {
protected:
    void SetUp() override {
        // The picture served: a PNG of a known pattern.
        TPxImageIO maker(nullptr);
        FillPattern24(*maker.GetPxBitmap(), 7, 5);
        TMemoryStream s;
        maker.SaveToStreamPNG(&s);
        ASSERT_FALSE(maker.GetAborting());
        Png = Text(StreamBytes(s));
        Counter.Attach(IO);
        // The stall test waits this long; nothing else comes near it.
        IO.SetURLTimeout(300);
    }
    // The working bitmap holds the served pattern.
    void ExpectPattern() {
        TPxBitmap want;
        FillPattern24(want, 7, 5);
        TPxBitmap* got = IO.GetPxBitmap();
        ASSERT_EQ(got->GetWidth(), 7);
        ASSERT_EQ(got->GetHeight(), 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(got->GetPixels_ie24RGB(x, y), want.GetPixels_ie24RGB(x, y)) << x << "," << y;
    }
    std::string Ok(const std::string& Body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
               std::to_string(Body.size()) + "\r\n\r\n" + Body;
    }
    std::string Png;
    TPxImageIO IO{nullptr};
    TFinishCounter Counter;
};

TEST_F(PxSources, APictureLoadsOverHttpWithTheSchemeInAnyCase) {
    TLoopbackServer server([&](int Fd, const std::string&) { Send(Fd, Ok(Png)); });
    ASSERT_TRUE(server.Ok());
    for (const char* scheme : {"http://", "HTTP://", "Http://"}) {
        IO.GetPxBitmap()->Allocate(1, 1, px24RGB);
        IO.LoadFromURL(std::string(scheme) + "127.0.0.1:" + std::to_string(server.Port()) +
                       "/pics/a.png?x=1");
        EXPECT_FALSE(IO.GetAborting()) << scheme << " " << IO.GetErrorText();
        ExpectPattern();
        EXPECT_EQ(IO.GetParams()->FileType, ioPNG);
    }
    EXPECT_EQ(Counter.Finished, 3);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The path from the first slash on, slash and query included; the port in the Host header.
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /pics/a.png?x=1 HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos);
    // LoadFromFile hands addresses here.
    IO.GetPxBitmap()->Allocate(1, 1, px24RGB);
    IO.LoadFromFile("http://127.0.0.1:" + std::to_string(server.Port()) + "/b.png");
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    ExpectPattern();
}

// In asynchronous mode the fetch runs on a worker and the call returns at once.
TEST_F(PxSources, AsynchronousFetchesRunOnAWorker) {
    TLoopbackServer server([&](int Fd, const std::string&) { Send(Fd, Ok(Png)); });
    ASSERT_TRUE(server.Ok());
    // A component works asynchronously on a bitmap of its caller's only.
    TPxBitmap target;
    IO.SetAttachedPxBitmap(&target);
    IO.SetAsyncMode(true);
    IO.LoadFromURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png");
    IO.WaitThreads(false);
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    ExpectPattern();
    EXPECT_EQ(Counter.Finished, 1);
    IO.SetAttachedPxBitmap(nullptr);
}

TEST_F(PxSources, ChunkedRepliesAndRepliesToTheConnectionsEndLoad) {
    struct TCase {
        const char* Name;
        std::function<std::string(const std::string&)> Reply;
    } cases[] = {
        {"chunked in pieces of 5",
         [](const std::string& B) {
             return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(B, 5);
         }},
        {"chunked in one piece",
         [](const std::string& B) {
             return "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n" + Chunked(B, 1 << 20);
         }},
        {"no length, closed", [](const std::string& B) { return "HTTP/1.0 200 OK\r\n\r\n" + B; }},
    };
    for (const TCase& c : cases) {
        TLoopbackServer server([&](int Fd, const std::string&) { Send(Fd, c.Reply(Png)); });
        ASSERT_TRUE(server.Ok());
        IO.GetPxBitmap()->Allocate(1, 1, px24RGB);
        IO.LoadFromURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png");
        EXPECT_FALSE(IO.GetAborting()) << c.Name << ": " << IO.GetErrorText();
        ExpectPattern();
    }
}

// Through a proxy the request names the whole address and carries the proxy's Basic credentials; the
// host is the proxy's business (here no such host exists). The port follows the host's ":"; one that
// is no number means 80, which the address then leaves out.
TEST_F(PxSources, ProxiedRequestsNameTheAddressAndCarryCredentials) {
    TLoopbackServer proxy([&](int Fd, const std::string&) { Send(Fd, Ok(Png)); });
    ASSERT_TRUE(proxy.Ok());
    IO.SetProxyServer("127.0.0.1:" + std::to_string(proxy.Port()));
    IO.SetProxyUserName("Aladdin");
    IO.SetProxyUserPassword("open sesame");
    IO.LoadFromURL("http://pictures.invalid:8080/dir/a.png");
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    ExpectPattern();
    IO.SetProxyUserName("");
    IO.SetProxyServer("http://127.0.0.1:" + std::to_string(proxy.Port()));
    IO.LoadFromURL("http://pictures.invalid:web/b.png");
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    const auto r = proxy.Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].substr(0, r[0].find("\r\n")), "GET http://pictures.invalid:8080/dir/a.png HTTP/1.1");
    EXPECT_NE(r[0].find("\r\nHost: pictures.invalid:8080\r\n"), std::string::npos);
    // RFC 7617's example.
    EXPECT_NE(r[0].find("\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"),
              std::string::npos);
    EXPECT_EQ(r[1].substr(0, r[1].find("\r\n")), "GET http://pictures.invalid/b.png HTTP/1.1");
    EXPECT_EQ(r[1].find("Proxy-Authorization"), std::string::npos);
}

TEST_F(PxSources, APortSuffixReachesThatPort) {
    TLoopbackServer server([&](int Fd, const std::string&) { Send(Fd, Ok(Png)); }, 8080);
    if (!server.Ok()) GTEST_SKIP() << "port 8080 is taken on this machine";
    IO.LoadFromURL("http://127.0.0.1:8080/x/y.png");
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    ExpectPattern();
    const auto r = server.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].substr(0, r[0].find("\r\n")), "GET /x/y.png HTTP/1.1");
}

TEST_F(PxSources, UrlsSplitIntoHostPortAndPath) {
    using Pxhttp::TPxURLCheck;
    struct TCase {
        const char* URL;
        TPxURLCheck Check;
        Pxhttp::TPxURL Want;
    } cases[] = {
        {"http://host/a.png", TPxURLCheck::Ok, {"host", 80, "/a.png"}},
        {"HTTP://host:8080/d/a.png", TPxURLCheck::Ok, {"host", 8080, "/d/a.png"}},
        {"http://host:web/a.png", TPxURLCheck::Ok, {"host", 80, "/a.png"}},
        {"http://host:99999/a.png", TPxURLCheck::Ok, {"host", 80, "/a.png"}},
        {"http://host:/", TPxURLCheck::Ok, {"host", 80, "/"}},
        {"http://host", TPxURLCheck::NoPath, {}},
        {"http://host:8080", TPxURLCheck::NoPath, {}},
        {"ftp://host/a.png", TPxURLCheck::NotHttp, {}},
        {"http:/", TPxURLCheck::NotHttp, {}},
        {"http://host/a.png#part", TPxURLCheck::Ok, {"host", 80, "/a.png"}},
        {"http://host/a.png?at=x@y", TPxURLCheck::Ok, {"host", 80, "/a.png?at=x@y"}},
        // What a request line cannot carry is encoded; escapes already there stay.
        {"http://host/a b/c.png?x=1 2", TPxURLCheck::Ok, {"host", 80, "/a%20b/c.png?x=1%202"}},
        {"http://host/%41%2f%zz%4", TPxURLCheck::Ok, {"host", 80, "/%41%2f%25zz%254"}},
        {"http://host/caf\xE9\r\n\"<>", TPxURLCheck::Ok, {"host", 80, "/caf%E9%0D%0A%22%3C%3E"}},
        {"http://u:p@host/a.png", TPxURLCheck::UserInfo, {}},
        {"http://u@host", TPxURLCheck::UserInfo, {}},
    };
    for (const TCase& c : cases) {
        Pxhttp::TPxURL u;
        EXPECT_EQ(Pxhttp::PxParseURL(c.URL, u), c.Check) << c.URL;
        if (c.Check == TPxURLCheck::Ok) {
            EXPECT_EQ(u, c.Want) << c.URL;
        }
    }
}

// Every way a fetch fails sets Aborting with a reason, and the image stays as it was.
TEST_F(PxSources, FailedFetchesSetAborting) {
    const std::string big(4096, 'x');
    struct TCase {
        const char* Name;
        TLoopbackServer::TReply Reply;
        uint64_t MaxBody;
    };
    TLoopbackServer* current = nullptr;
    TCase cases[] = {
        {"404",
         [&](int Fd, const std::string&) {
             Send(Fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!");
         },
         1 << 20},
        {"500 with a picture",
         [&](int Fd, const std::string&) {
             Send(Fd,
                  "HTTP/1.1 500 Oops\r\nContent-Length: " + std::to_string(Png.size()) + "\r\n\r\n" + Png);
         },
         1 << 20},
        {"reset",
         [&](int Fd, const std::string&) {
             Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Png.substr(0, 10));
             linger l{1, 0};
             ::setsockopt(Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
         },
         1 << 20},
        {"cut short",
         [&](int Fd, const std::string&) { Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nab"); },
         1 << 20},
        {"stall",
         [&](int Fd, const std::string&) {
             Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
             WaitForPeerToClose(Fd, *current);
         },
         1 << 20},
        {"oversize by length", [&](int Fd, const std::string&) { Send(Fd, Ok(big)); }, 1000},
        {"oversize chunked",
         [&](int Fd, const std::string&) {
             Send(Fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(big, 100));
         },
         1000},
        {"oversize to the end",
         [&](int Fd, const std::string&) { Send(Fd, "HTTP/1.1 200 OK\r\n\r\n" + big); }, 1000},
        {"no reply", [&](int, const std::string&) {}, 1 << 20},
        {"no HTTP", [&](int Fd, const std::string&) { Send(Fd, "SSH-2.0-OpenSSH\r\n\r\n"); }, 1 << 20},
    };
    for (const TCase& c : cases) {
        TLoopbackServer server(c.Reply);
        ASSERT_TRUE(server.Ok());
        current = &server;
        FillPattern24(*IO.GetPxBitmap(), 3, 2);
        IO.SetURLMaxBody(c.MaxBody);
        const int finished = Counter.Finished;
        IO.LoadFromURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png");
        EXPECT_TRUE(IO.GetAborting()) << c.Name;
        EXPECT_FALSE(IO.GetErrorText().empty()) << c.Name;
        EXPECT_EQ(Counter.Finished, finished + 1) << c.Name;
        EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 3) << c.Name;
    }
}

// URLTimeout bounds the whole load. Before, it bounded each wait, so that a server sending a byte now
// and then held the load for as long as it liked (and the picture then loaded).
TEST_F(PxSources, ATricklingServerIsGivenUpAtTheTimeout) {
    TLoopbackServer server([&](int Fd, const std::string&) {
        Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Png.size()) + "\r\n\r\n");
        for (char c : Png) {
            Send(Fd, std::string(1, c));
            if (PeerClosedWithin(Fd, 40)) return;
        }
    });
    ASSERT_TRUE(server.Ok());
    FillPattern24(*IO.GetPxBitmap(), 3, 2);
    IO.LoadFromURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png");
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(), "HTTP: no complete reply within 300 ms");
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 3);
}

// A load is stopped between reads: by WaitThreads(true) while it runs on a worker, and by a progress
// handler that sets Aborting while it runs in the caller's thread. The download's progress comes as
// the body arrives. Before, neither stop was heard and no progress came until the body was complete.
TEST_F(PxSources, ALoadIsStoppedBetweenReadsAndReportsItsProgress) {
    // Half the picture, then nothing until the client goes.
    TLoopbackServer* current = nullptr;
    TLoopbackServer server([&](int Fd, const std::string&) {
        Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Png.size()) + "\r\n\r\n" +
                     Png.substr(0, Png.size() / 2));
        WaitForPeerToClose(Fd, *current);
    });
    current = &server;
    ASSERT_TRUE(server.Ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png";
    // Far beyond what the test waits: only the stop can end these loads in time.
    IO.SetURLTimeout(5000);
    const int32_t half = int32_t(Png.size() / 2 * 100 / Png.size());

    std::vector<int32_t> seen;
    IO.SetOnProgress([&](TObject*, int32_t Percent) {
        seen.push_back(Percent);
        // The header may come alone first (0 %).
        if (Percent > 0) IO.SetAborting(true);
    });
    FillPattern24(*IO.GetPxBitmap(), 3, 2);
    IO.LoadFromURL(url);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(), "HTTP: the load was stopped");
    // The half that came, then the end of the work.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], half);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 3);

    std::atomic<int32_t> last{-1};
    IO.SetOnProgress([&](TObject*, int32_t Percent) {
        last = Percent;
        TestWait::Notify();
    });
    // A component works asynchronously on a bitmap of its caller's only.
    TPxBitmap target;
    FillPattern24(target, 3, 2);
    IO.SetAttachedPxBitmap(&target);
    IO.SetAsyncMode(true);
    IO.LoadFromURL(url);
    ASSERT_TRUE(TestWait::Until([&] { return last.load() == half; })) << last.load();
    IO.WaitThreads(true);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(), "HTTP: the load was stopped");
    EXPECT_EQ(target.GetWidth(), 3);
    EXPECT_EQ(server.Requests().size(), 2u);
    IO.SetAttachedPxBitmap(nullptr);
}

// Redirects to http:// addresses are followed, five at most; a loop, a sixth redirect and an address of
// another scheme end with their reason. Before, every redirect failed as "the server answered 30x".
TEST_F(PxSources, RedirectsAreFollowedFiveAtMost) {
    // /go/<status>/<n> redirects with that status to /go/<status>/<n - 1>, /go/.../0 to the picture;
    // /loop/a and /loop/b redirect to each other; /away to an https:// address.
    std::string origin;
    TLoopbackServer server([&](int Fd, const std::string& Request) {
        const std::string path = PathOf(Request);
        auto redirect = [&](int Status, const std::string& Location) {
            Send(Fd, "HTTP/1.1 " + std::to_string(Status) + " Moved\r\nLocation: " + Location +
                         "\r\nContent-Length: 5\r\n\r\nmoved");
        };
        if (path.rfind("/go/", 0) == 0) {
            const size_t slash = path.find('/', 4);
            const int status = std::stoi(path.substr(4, slash - 4));
            const int n = std::stoi(path.substr(slash + 1));
            // Relative and absolute addresses by turns.
            const std::string next = n == 0 ? "/pic.png" : path.substr(0, slash + 1) + std::to_string(n - 1);
            redirect(status, n % 2 == 0 ? next : origin + next);
        } else if (path == "/loop/a") {
            redirect(302, "/loop/b");
        } else if (path == "/loop/b") {
            redirect(302, origin + "/loop/a");
        } else if (path == "/away") {
            redirect(301, "https://127.0.0.1/pic.png");
        } else if (path == "/login") {
            redirect(302, "http://user:secret@" + origin.substr(7) + "/pic.png");
        } else if (path == "/login2") {
            redirect(302, "//user:secret@" + origin.substr(7) + "/pic.png");
        } else {
            Send(Fd, Ok(Png));
        }
    });
    ASSERT_TRUE(server.Ok());
    origin = "http://127.0.0.1:" + std::to_string(server.Port());
    struct TCase {
        std::string Path;
        std::string Error; // empty: the picture loads
    };
    const std::vector<TCase> cases = {
        {"/go/301/0", ""},
        {"/go/302/1", ""},
        {"/go/303/0", ""},
        {"/go/307/2", ""},
        {"/go/308/4", ""}, // five redirects
        {"/go/302/5", "HTTP: more than 5 redirects from \""},
        {"/loop/a", "HTTP: the redirects go round in a loop at \""},
        {"/away", "HTTP: redirected to an address that is not loaded: \"https://127.0.0.1/pic.png\""},
        // The password is not shown, and the reason is given.
        {"/login", "HTTP: redirected to an address with a user name and password, which is not loaded: \"" +
                       origin + "/pic.png\""},
        {"/login2",
         "HTTP: redirected to an address with a user name and password, which is not loaded: \"//" +
             origin.substr(7) + "/pic.png\""},
    };
    for (const TCase& c : cases) {
        FillPattern24(*IO.GetPxBitmap(), 3, 2);
        const size_t before = server.Requests().size();
        IO.LoadFromURL(origin + c.Path);
        if (c.Error.empty()) {
            EXPECT_FALSE(IO.GetAborting()) << c.Path << ": " << IO.GetErrorText();
            ExpectPattern();
            EXPECT_EQ(PathOf(server.Requests().back()), "/pic.png") << c.Path;
        } else {
            EXPECT_TRUE(IO.GetAborting()) << c.Path;
            EXPECT_EQ(IO.GetErrorText().rfind(c.Error, 0), 0u) << c.Path << ": " << IO.GetErrorText();
            EXPECT_EQ(IO.GetErrorText().find("secret"), std::string::npos) << IO.GetErrorText();
            EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 3) << c.Path;
            // A loop is seen at its first return; five redirects are followed before the sixth is refused.
            const size_t asked = server.Requests().size() - before;
            if (c.Path == "/loop/a") {
                EXPECT_EQ(asked, 2u);
            } else if (c.Path == "/go/302/5") {
                EXPECT_EQ(asked, 6u);
            }
        }
    }
}

// A redirect to a relative address is resolved against the address that answered, as a browser
// resolves it; an address with a user name is refused with its reason, without a word to any host.
// Before, every relative Location but "/path" was "an address that is not loaded", and the user name
// was looked up as the host.
TEST_F(PxSources, RelativeRedirectsAreResolvedAgainstTheAddressThatAnswered) {
    std::map<std::string, std::string> moves; // request path -> Location
    TLoopbackServer server([&](int Fd, const std::string& Request) {
        const auto move = moves.find(PathOf(Request));
        if (move == moves.end()) {
            Send(Fd, Ok(Png));
        } else {
            Send(Fd, "HTTP/1.1 302 Found\r\nLocation: " + move->second + "\r\nContent-Length: 0\r\n\r\n");
        }
    });
    ASSERT_TRUE(server.Ok());
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const struct {
        const char* From;
        std::string Location;
        const char* Asked;
    } cases[] = {
        {"/d/e/a", "ok.png", "/d/e/ok.png"},
        {"/d/e/a", "../ok.png", "/d/ok.png"},
        {"/d/e/", "./f/../../../../ok.png#top", "/ok.png"},
        {"/d/e/a?y=2", "?x=1", "/d/e/a?x=1"},
        {"/d/e/a", "//" + host + "/ok.png", "/ok.png"},
        {"/d/e/a", "HTTP://" + host + "/x/./ok.png", "/x/./ok.png"},
        // Spaces and other bytes a request line cannot carry are encoded, in the path and the query.
        {"/d/e/a", "ok file.png", "/d/e/ok%20file.png"},
        {"/d/e/a", "/x y/ok.png?n=a b", "/x%20y/ok.png?n=a%20b"},
        {"/d/e/a", "../caf\xE9%20ok.png", "/d/caf%E9%20ok.png"},
        {"/d/e/a", "//" + host + "/a b.png", "/a%20b.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Location);
        moves = {{c.From, c.Location}};
        FillPattern24(*IO.GetPxBitmap(), 3, 2);
        IO.LoadFromURL("http://" + host + c.From);
        EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
        ExpectPattern();
        EXPECT_EQ(PathOf(server.Requests().back()), c.Asked);
    }

    const size_t asked = server.Requests().size();
    FillPattern24(*IO.GetPxBitmap(), 3, 2);
    IO.LoadFromURL("http://user:secret@" + host + "/ok.png");
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(),
              "Addresses with a user name and password are not loaded: \"http://" + host + "/ok.png\"");
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 3);
    EXPECT_EQ(server.Requests().size(), asked);
}

// A reply of 200 that holds no picture names what it holds. Before, the load failed with no reason.
TEST_F(PxSources, AReplyThatIsNoPictureSaysWhatItIs) {
    const std::string page = "<html><body>Please log in</body></html>";
    TLoopbackServer server([&](int Fd, const std::string& Request) {
        const bool typed = PathOf(Request) == "/typed";
        Send(Fd, "HTTP/1.1 200 OK\r\n" +
                     std::string(typed ? "Content-Type: text/html; charset=utf-8\r\n" : "") +
                     "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    });
    ASSERT_TRUE(server.Ok());
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
    for (const auto& [path, what] :
         {std::pair<std::string, std::string>{"/typed", "text/html; charset=utf-8"},
          {"/untyped", "no content type"}}) {
        IO.LoadFromURL(origin + path);
        EXPECT_TRUE(IO.GetAborting()) << path;
        EXPECT_EQ(IO.GetErrorText(), "HTTP: not an image: " + what + ", " + std::to_string(page.size()) +
                                         " bytes from \"" + origin + path + "\"");
    }
}

TEST_F(PxSources, AddressesThatNameNothingSetAborting) {
    // A port nothing listens on: the server is gone before the request.
    uint16_t closed = 0;
    {
        TLoopbackServer gone([](int, const std::string&) {});
        ASSERT_TRUE(gone.Ok());
        closed = gone.Port();
    }
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(closed) + "/a.png", std::string("http://127.0.0.1"),
          std::string("ftp://127.0.0.1/a.png"), std::string("")}) {
        IO.SetAborting(false);
        const int finished = Counter.Finished;
        IO.LoadFromURL(url);
        EXPECT_TRUE(IO.GetAborting()) << url;
        EXPECT_EQ(Counter.Finished, finished + 1) << url;
    }
}

// ---------------------------------------------------------------------------------------------------
// The reply parser

TEST_F(PxSources, TheReplyParserWaitsForWholeRepliesAndRefusesBrokenOnes) {
    using Pxhttp::TPxParseResult;
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Closed;
        TPxParseResult Want;
        const char* Body;
    } cases[] = {
        {"header only so far", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", false, TPxParseResult::NeedMore,
         ""},
        {"body short", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nab", false, TPxParseResult::NeedMore, ""},
        {"body short, closed", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nab", true, TPxParseResult::Bad,
         ""},
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", false, TPxParseResult::Complete,
         "abc"},
        {"bare LF lines", "HTTP/1.0 200 OK\nContent-Length: 2\n\nab", false, TPxParseResult::Complete, "ab"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         false, TPxParseResult::Complete, "abcde"},
        {"chunked, end missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", false,
         TPxParseResult::NeedMore, ""},
        {"chunk size no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", false,
         TPxParseResult::Bad, ""},
        {"chunk longer than said",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
         TPxParseResult::Bad, ""},
        {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nab", false,
         TPxParseResult::Bad, ""},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false,
         TPxParseResult::Bad, ""},
        {"lengths differ", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false,
         TPxParseResult::Bad, ""},
        {"other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, TPxParseResult::Bad,
         ""},
        {"no status", "GARBAGE\r\n\r\n", false, TPxParseResult::Bad, ""},
        {"status no number", "HTTP/1.1 2x0 OK\r\n\r\n", true, TPxParseResult::Bad, ""},
        {"no header name", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", true, TPxParseResult::Bad, ""},
        {"to the end, open", "HTTP/1.0 200 OK\r\n\r\nabc", false, TPxParseResult::NeedMore, ""},
        {"to the end, closed", "HTTP/1.0 200 OK\r\n\r\nabc", true, TPxParseResult::Complete, "abc"},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", false, TPxParseResult::Complete, ""},
        {"empty", "", false, TPxParseResult::NeedMore, ""},
    };
    for (const TCase& c : cases) {
        Pxhttp::TPxHttpResponse r;
        AnsiString error;
        const auto got = Pxhttp::PxParseHttpResponse(reinterpret_cast<const uint8_t*>(c.Bytes.data()),
                                                     c.Bytes.size(), c.Closed, 1000, r, error);
        EXPECT_EQ(got, c.Want) << c.Name << ": " << error;
        EXPECT_EQ(got == TPxParseResult::Bad, !error.empty()) << c.Name;
        if (got == TPxParseResult::Complete) {
            EXPECT_EQ(Text(r.Body), c.Body) << c.Name;
        }
    }
    // The header has its limit too.
    const std::string long_header = "HTTP/1.1 200 OK\r\nX: " + std::string(Pxhttp::MaxHeaderBytes, 'a');
    Pxhttp::TPxHttpResponse r;
    AnsiString error;
    EXPECT_EQ(Pxhttp::PxParseHttpResponse(reinterpret_cast<const uint8_t*>(long_header.data()),
                                          long_header.size(), false, 1000, r, error),
              TPxParseResult::Bad);
    EXPECT_EQ(Pxhttp::PxBase64("Ma"), "TWE=");
    EXPECT_EQ(Pxhttp::PxBase64("M"), "TQ==");
    EXPECT_EQ(Pxhttp::PxBase64("Man"), "TWFu");
}

// ---------------------------------------------------------------------------------------------------
// AVI frames, resolution, metafiles

TEST_F(PxSources, AviFramesLoadWithTheirTimeAndSamples) {
    TScratchFolder dir;
    struct TCase {
        int32_t Bits;
        int32_t BitsPerSample, Samples;
        uint32_t Rate, Scale;
        int32_t Delay;
    } cases[] = {
        {24, 8, 3, 25, 1, 40},
        {16, 8, 3, 30000, 1001, 33},
        {15, 5, 3, 10, 1, 100},
        // A rate of 0 divides by nothing: the main header's 40000 microseconds stand in.
        {32, 8, 3, 0, 1, 40},
    };
    for (const TCase& c : cases) {
        TAviSpec s;
        s.Bits = c.Bits;
        s.Width = 2;
        s.Height = 2;
        s.Rate = c.Rate;
        s.Scale = c.Scale;
        const size_t row = (size_t(2 * std::max(c.Bits, 16) / 8) + 3) & ~size_t(3);
        s.Frames = {std::vector<uint8_t>(row * 2, 0x11), std::vector<uint8_t>(row * 2, 0x77)};
        const std::string name = dir.File("v" + std::to_string(c.Bits) + ".avi");
        WriteAll(name, BuildAvi(s));
        EXPECT_EQ(IO.OpenAVIFile(name), 2) << c.Bits << " " << IO.GetErrorText();
        EXPECT_EQ(IO.GetParams()->AVI_FrameCount, 2);
        EXPECT_EQ(IO.GetParams()->FileName, name);
        IO.LoadFromAVI(1);
        EXPECT_FALSE(IO.GetAborting()) << c.Bits;
        const TIOParamsVals& p = *IO.GetParams();
        EXPECT_EQ(p.AVI_FrameDelayTime, c.Delay) << c.Bits;
        EXPECT_EQ(p.BitsPerSample, c.BitsPerSample) << c.Bits;
        EXPECT_EQ(p.SamplesPerPixel, c.Samples) << c.Bits;
        EXPECT_EQ(p.Width, 2);
        EXPECT_EQ(p.Height, 2);
        EXPECT_EQ(p.DpiX, Pximageio::gSystemDPIX);
        EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 2);
        // Out of range, and after closing: nothing loaded, and a failure that says why. Before, the load
        // ended as if it had loaded.
        IO.GetPxBitmap()->Allocate(5, 5, px24RGB);
        for (int32_t frame : {2, -1}) {
            IO.LoadFromAVI(frame);
            EXPECT_TRUE(IO.GetAborting());
            EXPECT_EQ(IO.GetErrorText(),
                      "AVI: there is no frame " + std::to_string(frame) + " (the file holds 2)");
            EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 5);
        }
        IO.CloseAVIFile();
        IO.LoadFromAVI(0);
        EXPECT_TRUE(IO.GetAborting());
        EXPECT_EQ(IO.GetErrorText(), "AVI: no file is open: OpenAVIFile opens one first");
        EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 5);
    }
    WriteAll(dir.File("not.avi"), {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    EXPECT_EQ(IO.OpenAVIFile(dir.File("not.avi")), 0);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.OpenAVIFile(dir.File("missing.avi")), 0);
    EXPECT_TRUE(IO.GetAborting());

    // A file that ends inside its third frame opens with the two before it and says why the third is
    // missing, as a file cut in its first frame says why it has none. Before, it opened with two frames
    // and no word.
    TAviSpec s;
    s.Width = 2;
    s.Height = 2;
    s.Frames.assign(3, std::vector<uint8_t>(16, 0x33));
    std::vector<uint8_t> bytes = BuildAvi(s);
    const size_t third = FindCode(bytes, "00db", FindCode(bytes, "00db", FindCode(bytes, "00db") + 4) + 4);
    bytes.resize(third + 8 + 10);
    WriteAll(dir.File("cut.avi"), bytes);
    IO.SetAborting(false);
    EXPECT_EQ(IO.OpenAVIFile(dir.File("cut.avi")), 2);
    EXPECT_TRUE(IO.GetAborting());
    EXPECT_EQ(IO.GetErrorText(), "AVI: frame 2 claims 16 bytes, but the file holds 10 after its start: the 2 "
                                 "frames before it are read");
    IO.LoadFromAVI(1);
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 2);
}

// RLE8 frames are drawn into the picture from the codes: runs, absolute runs (padded to an even
// length), a move that leaves a row and a half unset, end of line and end of bitmap; the next frame
// draws over the one before, an empty chunk repeats it, and going back starts again from the first.
TEST_F(PxSources, Rle8AviFramesLoadAsTheirCodesDraw) {
    const std::vector<TRGB> palette = {{7, 7, 7},   {0, 0, 255}, {0, 255, 0},
                                       {255, 0, 0}, {9, 90, 9},  {255, 255, 255}};
    TAviSpec s = Rle8Video(6, 4, palette);
    s.Frames = {
        // Bottom row: three 1s, then 2 3 4 absolute; the row above is skipped by a move of 2 right and
        // 1 up, two 5s there; the top row 5 4 3 2 absolute, two 1s; end of bitmap.
        {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 2, 5, 0, 0, 0, 4, 5, 4, 3, 2, 2, 1, 0, 1},
        // A move to the top row's fifth pixel, two 2s there, end of bitmap.
        {0, 2, 4, 3, 2, 2, 0, 1},
        {},
    };
    // The pictures, top row first, as palette indexes.
    auto picture = [&](std::initializer_list<const char*> Rows) {
        TRaw r{6, 4, {}};
        for (const char* row : Rows)
            for (const char* c = row; *c != 0; ++c)
                r.Pixels.push_back(palette[size_t(*c - '0')]);
        return r;
    };
    const TRaw first = picture({"543211", "005500", "000000", "111234"});
    const TRaw second = picture({"543222", "005500", "000000", "111234"});
    TScratchFolder dir;
    const std::string name = dir.File("rle.avi");
    WriteAll(name, BuildAvi(s));
    ASSERT_EQ(IO.OpenAVIFile(name), 3) << IO.GetErrorText();
    const std::pair<int32_t, const TRaw*> loads[] = {{1, &second}, {0, &first}, {1, &second},
                                                     {2, &second}, {0, &first}, {2, &second}};
    for (const auto& [frame, want] : loads) {
        IO.LoadFromAVI(frame);
        ASSERT_FALSE(IO.GetAborting()) << frame << ": " << IO.GetErrorText();
        EXPECT_EQ(IO.GetPxBitmap()->GetPixelFormat(), px24RGB);
        EXPECT_EQ(RawOf(*IO.GetPxBitmap()), *want) << frame;
        EXPECT_EQ(IO.GetParams()->BitsPerSample, 8);
        EXPECT_EQ(IO.GetParams()->SamplesPerPixel, 1);
        EXPECT_EQ(IO.GetParams()->Width, 6);
    }
}

// A large RLE8 frame coded in few bytes costs its picture (3 bytes a pixel) and the indexes the reader
// keeps for the next frame (1 byte a pixel), in a process started afresh under a cap on its address
// space. Before, the frame went through a copy of the indexes, a DIB and a picture of its own on the
// way: about 9 bytes a pixel.
TEST_F(PxSources, ALargeRle8AviFrameCostsItsPictureAndItsIndexes) {
    constexpr int32_t Side = 4096;
    TAviSpec s = Rle8Video(Side, Side, {{1, 2, 3}, {200, 100, 50}});
    // Each row: 200 pixels of colour 1, the rest left at 0, end of line.
    std::vector<uint8_t> codes;
    for (int32_t y = 0; y < Side; ++y)
        codes.insert(codes.end(), {200, 1, 0, uint8_t(y + 1 == Side ? 1 : 0)});
    s.Frames = {codes};
    TScratchFolder dir;
    const std::string name = dir.File("large.avi");
    WriteAll(name, BuildAvi(s));
    constexpr uint64_t Pixels = uint64_t(Side) * Side;
    PX_EXPECT_IN_FRESH_PROCESS(4 * Pixels + 24 * Pxlimits::MB, Pxlimits::CpuGuardSeconds, [&] {
        Pxlimits::TChildChecks checks;
        checks.Check(IO.OpenAVIFile(name) == 1, "opened: " + IO.GetErrorText());
        IO.LoadFromAVI(0);
        checks.Check(!IO.GetAborting(), "loaded: " + IO.GetErrorText());
        TPxBitmap& b = *IO.GetPxBitmap();
        checks.Check(b.GetWidth() == Side && b.GetHeight() == Side, "the frame's size");
        if (b.GetWidth() == Side) {
            const auto* top = static_cast<const TRGB*>(b.GetScanLine(0));
            checks.Check(top[199] == TRGB{200, 100, 50} && top[200] == TRGB{1, 2, 3}, "the top row's pixels");
            const auto* bottom = static_cast<const TRGB*>(b.GetScanLine(Side - 1));
            checks.Check(bottom[0] == TRGB{200, 100, 50} && bottom[Side - 1] == TRGB{1, 2, 3},
                         "the bottom row's pixels");
        }
        return checks.Result();
    });
}

TEST_F(PxSources, AdjustDpiMakesPixelsSquare) {
    struct TCase {
        int32_t W, H, DpiX, DpiY;
        bool Filtered;
        int32_t WantW, WantH, WantDpi;
    } cases[] = {
        {100, 50, 200, 100, false, 100, 100, 200}, {50, 100, 100, 200, false, 100, 100, 200},
        {100, 50, 200, 100, true, 100, 100, 200},  {40, 40, 72, 72, false, 40, 40, 72},
        {40, 20, 0, 72, false, 40, 20, 0},
    };
    for (const TCase& c : cases) {
        TPxBitmap& b = *IO.GetPxBitmap();
        b.Allocate(c.W, c.H, px24RGB);
        // Left half red, right half blue: repeated pixels keep the split where it was.
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x)
                b.SetPixels_ie24RGB(x, y, x < c.W / 2 ? TRGB{0, 0, 255} : TRGB{255, 0, 0});
        IO.GetParams()->Width = c.W;
        IO.GetParams()->Height = c.H;
        IO.GetParams()->DpiX = c.DpiX;
        IO.GetParams()->DpiY = c.DpiY;
        IO.SetFilteredAdjustDPI(c.Filtered);
        IO.AdjustDPI();
        EXPECT_EQ(b.GetWidth(), c.WantW) << c.W << "x" << c.H;
        EXPECT_EQ(b.GetHeight(), c.WantH);
        EXPECT_EQ(IO.GetParams()->Width, c.WantW);
        EXPECT_EQ(IO.GetParams()->Height, c.WantH);
        EXPECT_EQ(IO.GetParams()->DpiX, c.DpiX == c.DpiY || c.DpiX <= 0 ? c.DpiX : c.WantDpi);
        EXPECT_EQ(IO.GetParams()->DpiY, c.DpiX == c.DpiY || c.DpiX <= 0 ? c.DpiY : c.WantDpi);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, c.WantH - 1), (TRGB{0, 0, 255}));
        EXPECT_EQ(b.GetPixels_ie24RGB(c.WantW - 1, 0), (TRGB{255, 0, 0}));
    }
    // The alpha channel follows the picture.
    TPxBitmap& b = *IO.GetPxBitmap();
    b.Allocate(10, 4, px24RGB);
    b.GetAlphaChannel()->Fill(0);
    b.GetAlphaChannel()->SetPixels_ie8(9, 3, 200);
    IO.GetParams()->Width = 10;
    IO.GetParams()->Height = 4;
    IO.GetParams()->DpiX = 100;
    IO.GetParams()->DpiY = 50;
    IO.SetFilteredAdjustDPI(false);
    IO.AdjustDPI();
    ASSERT_EQ(b.GetHeight(), 8);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->GetHeight(), 8);
    EXPECT_EQ(b.GetAlphaChannel()->GetPixels_ie8(9, 7), 200);
    EXPECT_EQ(b.GetAlphaChannel()->GetPixels_ie8(9, 5), 0);
}

// Metafiles: a size of 0 draws nothing; a file that is no metafile fails and keeps the image (the
// drawing itself is tested in pximageio_metafile_test).
TEST_F(PxSources, MetafileFailuresKeepTheImage) {
    FillPattern24(*IO.GetPxBitmap(), 4, 4);
    TScratchFolder dir;
    const std::string notMetafile = dir.File("drawing.emf");
    WriteAll(notMetafile, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'});
    IO.MergeMetafile(notMetafile, 0, 0, 10, 10);
    EXPECT_TRUE(IO.GetAborting());
    IO.ImportMetafile(notMetafile, 10, 10);
    EXPECT_TRUE(IO.GetAborting());
    IO.MergeMetafile(notMetafile, 0, 0, 0, 10);
    EXPECT_FALSE(IO.GetAborting());
    EXPECT_EQ(Counter.Finished, 3);
    EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 4);
}

// Without a window system that lends its screen (the tests run offscreen), a capture gets nothing:
// that is a failure, and the image stays as it was.
TEST_F(PxSources, ACaptureThatGetsNothingSetsAborting) {
    FillPattern24(*IO.GetPxBitmap(), 4, 3);
    for (TPxCSSource s : {pxcsScreen, pxcsForegroundWindow, pxcsForegroundWindowClient}) {
        IO.SetAborting(false);
        IO.CaptureFromScreen(s, crDefault);
        EXPECT_TRUE(IO.GetAborting()) << int(s);
        EXPECT_EQ(IO.GetPxBitmap()->GetWidth(), 4);
    }
    EXPECT_EQ(Counter.Finished, 3);
}

} // namespace

} // namespace pximageio_sources_test
