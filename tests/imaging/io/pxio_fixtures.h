// Shared helpers of the image I/O tests: a scratch folder, a stand-in codec and a test view.
#pragma once

#include "imaging/io/pximageio.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/core/pxcore_fixtures.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// A fresh folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        static int counter = 0;
        FPath = std::filesystem::temp_directory_path() /
                ("pxio_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(FPath);
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::string File(const std::string& Name) const { return (FPath / Name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(FPath))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }

private:
    std::filesystem::path FPath;
};

inline std::vector<uint8_t> ReadAll(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    std::ofstream out(Name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// The lines of a scanner acquisition's trace file without the date and time in front of each.
inline std::vector<std::string> TwainTraceLines(const std::string& File) {
    std::vector<std::string> r;
    std::ifstream in(File);
    for (std::string line; std::getline(in, line);) {
        const size_t p = line.find(" : ");
        r.push_back(p == std::string::npos ? line : line.substr(p + 3));
    }
    return r;
}

// The inputs kept because they once upset a unit's reader: the name and the bytes of each file of
// tests/data/malformed/<Unit>.
struct TKeptInput {
    std::string Name;
    std::vector<uint8_t> Bytes;
};
inline std::vector<TKeptInput> KeptMalformedInputs(const std::string& Unit) {
    std::vector<TKeptInput> r;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KELVOR_SOURCE_DIR) /
                                                             "tests/data/malformed" / Unit))
        r.push_back({e.path().filename().string(), ReadAll(e.path().string())});
    return r;
}

inline std::vector<uint8_t> StreamBytes(TMemoryStream& S) {
    auto* p = static_cast<const uint8_t*>(S.GetMemory());
    return std::vector<uint8_t>(p, p + S.GetSize());
}

// A stand-in for the codecs that arrive with their own formats: "FAKE", width, height, bit count
// (1 or 24), an alpha flag, the rows as the bitmap holds them, then the alpha rows when flagged. It
// records what it was handed and can be told to fail, to throw or to wait: held (Hold), each call waits
// as it begins until the test lets calls through one at a time (Pass) or all (Open).
struct TFakeCodec {
    static constexpr int32_t MaxSide = 4096;

    std::atomic<int> Reads{0};
    std::atomic<int> Writes{0};
    std::atomic<int> Tries{0};
    std::atomic<int> Running{0};
    std::atomic<int> MostRunning{0};
    std::atomic<bool> FailWrite{false};
    std::atomic<bool> ThrowWrite{false};
    std::atomic<bool> ThrowRead{false};
    std::atomic<int> Entered{0}; // calls that began
    // What the last call was handed.
    std::atomic<bool> LastNoMask{false};
    std::atomic<bool> LastMaskGiven{false};
    std::atomic<int64_t> LastDataLength{-1};
    std::atomic<bool> LastFromPosition{false};
    std::atomic<int32_t> LastCompression{0};
    std::atomic<int32_t> ImageCount{1};

    TPxCodec Codec() {
        TPxCodec c;
        c.Read = [this](TPxReadArgs& A) { Read(A); };
        c.Write = [this](TPxWriteArgs& A) { Write(A); };
        c.Try = [this](TStream* S) {
            ++Tries;
            char m[4] = {};
            return S->Read(m, 4) == 4 && std::memcmp(m, "FAKE", 4) == 0;
        };
        return c;
    }

    void Hold() {
        std::lock_guard<std::mutex> g(FGateLock);
        FHeld = true;
        FPasses = 0;
    }
    void Pass(int Calls = 1) {
        std::lock_guard<std::mutex> g(FGateLock);
        FPasses += Calls;
        FGateMoved.notify_all();
    }
    void Open() {
        std::lock_guard<std::mutex> g(FGateLock);
        FHeld = false;
        FGateMoved.notify_all();
    }

    void Enter() {
        int n = ++Running;
        int m = MostRunning.load();
        while (n > m && !MostRunning.compare_exchange_weak(m, n)) {
        }
        ++Entered;
        // A test waiting for the call to begin sees it now.
        TestWait::Notify();
        std::unique_lock<std::mutex> g(FGateLock);
        // Bounded, so that a test that never lets a call through fails instead of hanging.
        FGateMoved.wait_for(g, std::chrono::seconds(20), [this] { return !FHeld || FPasses > 0; });
        if (FHeld && FPasses > 0) --FPasses;
    }

    void Read(TPxReadArgs& A) {
        Enter();
        ++Reads;
        LastNoMask = A.NoMask;
        LastDataLength = A.DataLength;
        LastFromPosition = A.FromPosition;
        struct TLeave {
            std::atomic<int>& R;
            ~TLeave() { --R; }
        } leave{Running};
        if (ThrowRead.load()) throw EReadError("fake read failure");
        int64_t start = A.Stream->GetPosition();
        std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, A.Stream->GetSize() - start)));
        if (!bytes.empty()) A.Stream->Read(bytes.data(), int32_t(bytes.size()));
        try {
            TByteReader r(bytes);
            if (r.String(4) != "FAKE") throw EReadError("not fake");
            int32_t w = r.ReadI32LE(), h = r.ReadI32LE();
            uint8_t bits = r.ReadU8();
            bool alpha = r.ReadU8() != 0;
            if (w < 0 || h < 0 || w > MaxSide || h > MaxSide || (bits != 1 && bits != 24))
                throw EReadError("bad fake header");
            A.Params->Width = w;
            A.Params->Height = h;
            A.Params->BitsPerSample = bits == 1 ? 1 : 8;
            A.Params->SamplesPerPixel = bits == 1 ? 1 : 3;
            A.Params->DpiX = 150;
            A.Params->DpiY = 75;
            A.ImageCount = ImageCount;
            if (A.Preview) return;
            A.Bitmap->Allocate(w, h, bits == 1 ? px1g : px24RGB);
            size_t rowBytes = size_t((int64_t(w) * bits + 7) / 8);
            A.Progress->Begin(100.0 / std::max(1, h));
            for (int32_t y = 0; y < h; ++y) {
                r.Read(A.Bitmap->GetScanLine(y), rowBytes);
                A.Progress->Step();
            }
            if (alpha && !A.NoMask) {
                A.AlphaMask = std::make_unique<TPxMask>();
                A.AlphaMask->AllocateBits(w, h, 8);
                for (int32_t y = 0; y < h; ++y)
                    r.Read(A.AlphaMask->GetScanLine(y), size_t(w));
            }
            A.Stream->SetPosition(start + int64_t(r.Position()));
        } catch (const EReadError&) {
            A.Progress->SetAborting();
        }
    }

    void Write(TPxWriteArgs& A) {
        Enter();
        ++Writes;
        LastMaskGiven = A.AlphaMask != nullptr;
        LastCompression = A.Params->PNG_Compression;
        struct TLeave {
            std::atomic<int>& R;
            ~TLeave() { --R; }
        } leave{Running};
        TPxBitmap* b = A.Bitmap;
        int32_t w = b->GetWidth(), h = b->GetHeight();
        uint8_t bits = uint8_t(b->GetBitCount());
        uint8_t alpha = A.AlphaMask != nullptr ? 1 : 0;
        A.Stream->WriteBuffer("FAKE", 4);
        A.Stream->WriteBuffer(&w, 4);
        A.Stream->WriteBuffer(&h, 4);
        A.Stream->WriteBuffer(&bits, 1);
        A.Stream->WriteBuffer(&alpha, 1);
        if (ThrowWrite.load()) throw EWriteError("fake write failure");
        if (FailWrite.load()) {
            A.Progress->SetAborting();
            return;
        }
        size_t rowBytes = size_t((int64_t(w) * bits + 7) / 8);
        for (int32_t y = 0; y < h; ++y)
            A.Stream->WriteBuffer(b->GetScanLine(y), int64_t(rowBytes));
        if (alpha)
            for (int32_t y = 0; y < h; ++y)
                A.Stream->WriteBuffer(A.AlphaMask->GetScanLine(y), w);
    }

private:
    std::mutex FGateLock;
    std::condition_variable FGateMoved;
    bool FHeld = false;
    int FPasses = 0;
};

// Registers a fake codec for the given file types while it lives; the codecs registered before
// come back afterwards.
class TFakeCodecScope {
public:
    explicit TFakeCodecScope(TFakeCodec& Codec, std::initializer_list<int32_t> Types) {
        for (int32_t t : Types) {
            const TPxCodec* old = Pximageio::PxGetCodec(t);
            FSaved.push_back({t, old != nullptr, old != nullptr ? *old : TPxCodec()});
            Pximageio::PxRegisterCodec(t, Codec.Codec());
        }
    }
    ~TFakeCodecScope() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it)
            if (it->Had)
                Pximageio::PxRegisterCodec(it->Type, it->Codec);
            else
                Pximageio::PxUnregisterCodec(it->Type);
    }
    TFakeCodecScope(const TFakeCodecScope&) = delete;
    TFakeCodecScope& operator=(const TFakeCodecScope&) = delete;

private:
    struct TSaved {
        int32_t Type;
        bool Had;
        TPxCodec Codec;
    };
    std::vector<TSaved> FSaved;
};

// A 24-bit test pattern.
inline void FillPattern24(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 5), uint8_t(x + y)});
}

// A view that may or may not keep its image in a TPxBitmap, and counts what the I/O component asks
// of it.
class TTestView : public TPxView {
    KELVOR_MESSAGES(TTestView, TPxView)

public:
    TTestView(TComponent* AOwner, bool WithPxBitmap) : TPxView(AOwner) {
        if (WithPxBitmap)
            FPx = std::make_unique<TPxBitmap>();
        else
            FBmp = std::make_unique<TBitmap>();
    }
    AnsiString ClassName() const override { return "TTestView"; }
    TBitmap* GetFBitmap() override { return FBmp.get(); }
    TPxBitmap* GetPxBitmap() override { return FPx.get(); }
    void ImageChange() override { ++ImageChanges; }
    void Update() override {
        ++Updates;
        TPxView::Update();
    }
    // Replaces the view's image and tells the attached components.
    void ReplaceBitmap() {
        if (FPx) FPx = std::make_unique<TPxBitmap>();
        if (FBmp) FBmp = std::make_unique<TBitmap>();
        CallBitmapChangeEvents();
    }
    int ImageChanges = 0;
    int Updates = 0;
    // The thread that handled the last view update message.
    uint32_t UpdateMessageThread = 0;

    // What a view does with the update message of a worker: take over the picture it decoded, refresh,
    // then tell that the image changed.
    void PXMUpdate(TMessage&) {
        UpdateMessageThread = Thread::CurrentThreadID();
        TakeHandedPicture();
        Update();
        ImageChange();
    }

private:
    std::unique_ptr<TPxBitmap> FPx;
    std::unique_ptr<TBitmap> FBmp;
};

inline const TMessageTable& TTestView::ClassMessages() {
    static const TMessageTable t(&TPxView::ClassMessages(),
                                 {KELVOR_ON(WM_PXVIEWUPDATE, TTestView::PXMUpdate)});
    return t;
}

// Counts the completion signals of a component.
struct TFinishCounter {
    std::atomic<int> Finished{0};
    std::atomic<int> LastProgress{-1};
    void Attach(TPxImageIO& IO) {
        IO.SetOnFinishWork([this](TObject*) { ++Finished; });
        IO.SetOnProgress([this](TObject*, int32_t per) { LastProgress = per; });
    }
};

// A read-only stream of some bytes followed by a long run of zeros that takes no memory; it counts
// the bytes read from it.
class TLongTailStream : public TStream {
public:
    TLongTailStream(std::vector<uint8_t> Head, int64_t TailBytes)
        : FHead(std::move(Head)), FSize(int64_t(FHead.size()) + TailBytes) {}
    int32_t Read(void* Buffer, int32_t Count) override {
        int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>(Count, FSize - FPos)));
        auto* out = static_cast<uint8_t*>(Buffer);
        for (int32_t i = 0; i < n; ++i) {
            const int64_t at = FPos + i;
            out[i] = at < int64_t(FHead.size()) ? FHead[size_t(at)] : 0;
        }
        FPos += n;
        BytesRead += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        int64_t to = Origin == soBeginning ? Offset : Origin == soCurrent ? FPos + Offset : FSize + Offset;
        if (to < 0) return -1;
        FPos = to;
        return FPos;
    }
    int64_t GetSize() override { return FSize; }
    int64_t BytesRead = 0;

private:
    std::vector<uint8_t> FHead;
    int64_t FSize;
    int64_t FPos = 0;
};
