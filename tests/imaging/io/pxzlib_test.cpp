// The zlib layer: its data against qpdf's zlib-flate both ways, the buffer, string and stream routines
// and the two stream classes, bytes after the compressed data, the explicit finish, and damaged data.
#include "imaging/io/pxzlib.h"
#include "pxpng_fixtures.h"

#include <functional>
#include <random>

namespace pxzlib_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that compress somewhat: text-like runs with random breaks (fixed seed), N long.
Bytes Mixed(size_t N, uint32_t Seed = 7) {
    std::mt19937 rng(Seed);
    const std::string words = "fax chart weather 1013 hPa isobar front low high ";
    Bytes b;
    b.reserve(N);
    while (b.size() < N) {
        if (rng() % 8 == 0)
            b.push_back(uint8_t(rng()));
        else
            b.push_back(uint8_t(words[rng() % words.size()]));
    }
    return b;
}

// Bytes that do not compress.
Bytes Noise(size_t N, uint32_t Seed = 11) {
    std::mt19937 rng(Seed);
    Bytes b(N);
    for (uint8_t& c : b)
        c = uint8_t(rng());
    return b;
}

Bytes Concat(Bytes A, const Bytes& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

void Put(TMemoryStream& S, const Bytes& B) {
    if (!B.empty()) S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
}

std::string ZlibFlate() {
    return Tool("/usr/bin/zlib-flate");
}

// zlib-flate with Mode ("-compress", "-uncompress") over In; its output and exit code.
struct TFlate {
    int Code = -1;
    Bytes Out;
};
TFlate Flate(const std::string& Mode, const Bytes& In) {
    TScratchFolder dir;
    WriteAll(dir.File("in"), In);
    const TRun run = RunCommand(ZlibFlate() + " " + Mode + " < " + dir.File("in") + " > " + dir.File("out"));
    return TFlate{run.Code, ReadAll(dir.File("out"))};
}

// The four ways of compressing: buffer, string, stream routine and stream class.
struct TCompressor {
    const char* Name;
    std::function<Bytes(const Bytes&, TZCompressionLevel)> Run;
};
const TCompressor Compressors[] = {
    {"ZCompress",
     [](const Bytes& In, TZCompressionLevel L) {
         Bytes out;
         int32_t n = -1;
         Pxzlib::ZCompress(In.data(), int32_t(In.size()), out, n, L);
         EXPECT_EQ(size_t(n), out.size());
         return out;
     }},
    {"ZCompressStr",
     [](const Bytes& In, TZCompressionLevel L) {
         const AnsiString s = Pxzlib::ZCompressStr(AnsiString(In.begin(), In.end()), L);
         return Bytes(s.begin(), s.end());
     }},
    {"ZCompressStream",
     [](const Bytes& In, TZCompressionLevel L) {
         TMemoryStream in, out;
         Put(in, In);
         Pxzlib::ZCompressStream(&in, &out, L);
         return StreamBytes(out);
     }},
    {"TZCompressionStream",
     [](const Bytes& In, TZCompressionLevel L) {
         TMemoryStream out;
         TZCompressionStream z(&out, L);
         // Written in uneven pieces, as a caller would.
         for (size_t at = 0; at < In.size();) {
             const size_t n = std::min<size_t>(In.size() - at, 40000 + at % 977);
             EXPECT_EQ(z.Write(In.data() + at, int32_t(n)), int32_t(n));
             at += n;
         }
         z.Finish();
         return StreamBytes(out);
     }},
};

// The four ways of decompressing.
struct TDecompressor {
    const char* Name;
    std::function<Bytes(const Bytes&)> Run;
};
Bytes ReadAllOf(TStream& S, int32_t Block = 10000) {
    Bytes r;
    Bytes block = Bytes(size_t(Block));
    int32_t got;
    while ((got = S.Read(block.data(), Block)) > 0)
        r.insert(r.end(), block.begin(), block.begin() + got);
    return r;
}
const TDecompressor Decompressors[] = {
    {"ZDecompress",
     [](const Bytes& In) {
         Bytes out;
         int32_t n = -1;
         Pxzlib::ZDecompress(In.data(), int32_t(In.size()), out, n);
         EXPECT_EQ(size_t(n), out.size());
         return out;
     }},
    {"ZDecompressStr",
     [](const Bytes& In) {
         const AnsiString s = Pxzlib::ZDecompressStr(AnsiString(In.begin(), In.end()));
         return Bytes(s.begin(), s.end());
     }},
    {"ZDecompressStream",
     [](const Bytes& In) {
         TMemoryStream in, out;
         Put(in, In);
         Pxzlib::ZDecompressStream(&in, &out);
         return StreamBytes(out);
     }},
    {"TZDecompressionStream",
     [](const Bytes& In) {
         TMemoryStream in;
         Put(in, In);
         TZDecompressionStream z(&in);
         return ReadAllOf(z);
     }},
};

// The inputs of the comparisons: empty, one byte, text across several buffers, noise across several.
struct TInput {
    const char* Name;
    Bytes Data;
};
std::vector<TInput> Inputs() {
    return {{"empty", {}},
            {"one byte", {0x41}},
            {"mixed 300 KB", Mixed(300000)},
            {"noise 200 KB", Noise(200000)}};
}

// A zlib stream that asks for a preset dictionary (FDICT set, dictionary id 1), then an empty block.
const Bytes DictionaryStream = {0x78, 0x20, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00};

// A zlib stream whose first 32768 bytes (one input block of the stream routine) decompress to exactly
// 32768 bytes: a compressed run of K zeros flushed to a byte boundary, then stored blocks with the rest,
// then an empty final block and the check. Data is what it decompresses to.
struct TExactStream {
    Bytes Stream;
    Bytes Data;
};
TExactStream ExactBlockStream() {
    const int32_t block = Pxzlib::StreamBlock;
    for (int32_t k = 1; k < 300; ++k) {
        Bytes zeros(size_t(k), 0), head(512);
        z_stream z{};
        deflateInit(&z, Z_BEST_COMPRESSION);
        z.next_in = zeros.data();
        z.avail_in = uInt(k);
        z.next_out = head.data();
        z.avail_out = uInt(head.size());
        deflate(&z, Z_FULL_FLUSH);
        head.resize(z.total_out);
        deflateEnd(&z);
        // Each stored block takes 5 bytes of header.
        const int32_t extra = k - int32_t(head.size());
        if (extra < 5 || extra % 5 != 0) continue;
        const int32_t blocks = extra / 5, stored = block - k;
        const Bytes payload = Noise(size_t(stored), 5);
        TExactStream r{head, Concat(zeros, payload)};
        for (int32_t i = 0, at = 0; i < blocks; ++i) {
            const int32_t len = i + 1 < blocks ? stored / blocks : stored - at;
            r.Stream.insert(r.Stream.end(),
                            {0x00, uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(~len >> 8)});
            r.Stream.insert(r.Stream.end(), payload.begin() + at, payload.begin() + at + len);
            at += len;
        }
        EXPECT_EQ(r.Stream.size(), size_t(block));
        const uLong check = adler32(adler32(0, nullptr, 0), r.Data.data(), uInt(r.Data.size()));
        r.Stream.insert(r.Stream.end(), {0x01, 0x00, 0x00, 0xff, 0xff, uint8_t(check >> 24),
                                         uint8_t(check >> 16), uint8_t(check >> 8), uint8_t(check)});
        return r;
    }
    ADD_FAILURE() << "no run length fits";
    return {};
}

template <typename TError> std::string MessageOf(const std::function<void()>& Fn) {
    try {
        Fn();
    } catch (const TError& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

} // namespace

TEST(PxZlib, ErrorTextsAndChecks) {
    const std::pair<int32_t, const char*> texts[] = {{Z_NEED_DICT, "need dictionary"},
                                                     {Z_STREAM_END, "stream end"},
                                                     {Z_OK, ""},
                                                     {Z_ERRNO, "file error"},
                                                     {Z_STREAM_ERROR, "stream error"},
                                                     {Z_DATA_ERROR, "data error"},
                                                     {Z_MEM_ERROR, "insufficient memory"},
                                                     {Z_BUF_ERROR, "buffer error"},
                                                     {Z_VERSION_ERROR, "incompatible version"}};
    for (const auto& entry : texts) {
        const int32_t code = entry.first;
        const char* const text = entry.second;
        EXPECT_EQ(Pxzlib::ErrorText(code), text) << code;
        if (code >= 0) {
            EXPECT_EQ(Pxzlib::CCheck(code), code);
            EXPECT_EQ(Pxzlib::DCheck(code), code);
        } else {
            EXPECT_EQ(MessageOf<EZCompressionError>([&] { Pxzlib::CCheck(code); }), text);
            EXPECT_EQ(MessageOf<EZDecompressionError>([&] { Pxzlib::DCheck(code); }), text);
        }
    }
    // Both are zlib errors to a caller that does not tell them apart.
    EXPECT_EQ(MessageOf<EZLibError>([] { Pxzlib::DCheck(Z_DATA_ERROR); }), "data error");
    // The initialisation of an older record layout is refused by the zlib in use, which is why the
    // layer sets zlib up with the version and size it was compiled against.
    z_stream z{};
    EXPECT_EQ(deflateInit_(&z, Z_DEFAULT_COMPRESSION, "1.1.4", 56), Z_VERSION_ERROR);
}

TEST(PxZlib, OurDataDecompressesWithZlibFlate) {
    SKIP_WITHOUT(ZlibFlate(), "qpdf");
    for (const TInput& input : Inputs())
        for (const TCompressor& c : Compressors)
            for (TZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
                const Bytes packed = c.Run(input.Data, level);
                const TFlate back = Flate("-uncompress", packed);
                EXPECT_EQ(back.Code, 0) << c.Name << " " << input.Name << " level " << int(level);
                EXPECT_TRUE(back.Out == input.Data) << c.Name << " " << input.Name << " level " << int(level);
            }
}

TEST(PxZlib, ZlibFlateDataDecompressesWithOurs) {
    SKIP_WITHOUT(ZlibFlate(), "qpdf");
    for (const TInput& input : Inputs()) {
        if (input.Data.empty()) continue; // zlib-flate writes nothing for nothing; see EmptyInput
        for (const char* mode : {"-compress=0", "-compress=1", "-compress", "-compress=9"}) {
            const TFlate packed = Flate(mode, input.Data);
            ASSERT_EQ(packed.Code, 0) << mode;
            for (const TDecompressor& d : Decompressors)
                EXPECT_TRUE(d.Run(packed.Out) == input.Data) << d.Name << " " << input.Name << " " << mode;
        }
    }
}

TEST(PxZlib, EmptyInputGivesAValidEmptyStream) {
    // Header 78 9C (default level), one empty final fixed block, Adler-32 of nothing (1).
    const Bytes expected = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    for (const TCompressor& c : Compressors) {
        const Bytes packed = c.Run({}, zcDefault);
        EXPECT_TRUE(packed == expected) << c.Name;
        for (const TDecompressor& d : Decompressors)
            EXPECT_TRUE(d.Run(packed).empty()) << c.Name << " then " << d.Name;
    }
    // A compression stream that is given nothing at all and never finished explicitly.
    TMemoryStream out;
    { TZCompressionStream z(&out); }
    EXPECT_TRUE(StreamBytes(out) == expected);
    if (!ZlibFlate().empty()) {
        const TFlate back = Flate("-uncompress", expected);
        EXPECT_EQ(back.Code, 0);
        EXPECT_TRUE(back.Out.empty());
    }
}

TEST(PxZlib, LevelsAreWrittenInTheHeader) {
    // The header's level field: 0 for levels 0 and 1, 2 for the default, 3 for 9.
    const std::pair<TZCompressionLevel, uint8_t> levels[] = {
        {zcNone, 0x01}, {zcFastest, 0x01}, {zcDefault, 0x9c}, {zcMax, 0xda}};
    const Bytes text = Mixed(50000);
    size_t fastest = 0, best = 0;
    for (const auto& [level, flags] : levels) {
        const Bytes packed = Compressors[0].Run(text, level);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78);
        EXPECT_EQ(packed[1], flags) << int(level);
        if (level == zcNone) {
            EXPECT_GT(packed.size(), text.size()); // stored
        }
        if (level == zcFastest) fastest = packed.size();
        if (level == zcMax) best = packed.size();
    }
    EXPECT_LE(best, fastest);
}

TEST(PxZlib, BytesAfterTheDataEndTheStreamRoutineThere) {
    // Before, the routine went round for ever on the bytes after the end. Small and large data, so
    // that the end falls in the first input block and in a later one.
    for (const Bytes& data : {Mixed(100), Noise(100000)}) {
        const Bytes packed = Compressors[0].Run(data, zcDefault);
        const Bytes trailer = {'T', 'R', 'A', 'I', 'L', 'E', 'R'};
        TMemoryStream in, out;
        Put(in, Concat(packed, trailer));
        Pxzlib::ZDecompressStream(&in, &out);
        EXPECT_TRUE(StreamBytes(out) == data);
        EXPECT_EQ(in.GetPosition(), int64_t(packed.size()));
        // The buffer routine ignores them too.
        EXPECT_TRUE(Decompressors[0].Run(Concat(packed, trailer)) == data);
    }
}

TEST(PxZlib, AnInputBlockThatFillsTheOutputWindowExactly) {
    // Before, the stream routine asked the coder for more with neither input nor room left, took its
    // "no progress possible" for a failure and raised "buffer error" on good data.
    const TExactStream exact = ExactBlockStream();
    ASSERT_FALSE(exact.Data.empty());
    for (const TDecompressor& d : Decompressors)
        EXPECT_TRUE(d.Run(exact.Stream) == exact.Data) << d.Name;
}

TEST(PxZlib, DecompressionStreamStopsRightAfterTheData) {
    for (const Bytes& data : {Bytes{}, Mixed(100), Noise(150000)}) {
        const Bytes packed = Compressors[0].Run(data, zcDefault);
        const Bytes trailer = Noise(70000, 3); // more than one buffer of the stream's own
        TMemoryStream in;
        Put(in, Concat(Concat({'H', 'E', 'A', 'D'}, packed), trailer));
        in.SetPosition(4);
        TZDecompressionStream z(&in);
        EXPECT_TRUE(ReadAllOf(z, 4096) == data);
        EXPECT_EQ(in.GetPosition(), int64_t(4 + packed.size()));
        // Reading on gives nothing and leaves the source alone.
        uint8_t b;
        EXPECT_EQ(z.Read(&b, 1), 0);
        EXPECT_EQ(in.GetPosition(), int64_t(4 + packed.size()));
        EXPECT_TRUE(ReadAllOf(in) == trailer);
        // Seeking to 0 starts again at the data, not at the source's start.
        EXPECT_EQ(z.Seek(0, soBeginning), 0);
        EXPECT_TRUE(ReadAllOf(z, 333) == data);
        EXPECT_EQ(in.GetPosition(), int64_t(4 + packed.size()));
    }
}

TEST(PxZlib, DecompressionStreamSeeks) {
    const Bytes data = Mixed(100000);
    TMemoryStream in;
    Put(in, Compressors[0].Run(data, zcMax));
    TZDecompressionStream z(&in);
    EXPECT_EQ(z.Seek(1000, soCurrent), 1000);
    EXPECT_EQ(z.Seek(5000, soBeginning), 5000);
    EXPECT_EQ(z.Seek(5000, soBeginning), 5000); // where it is: nothing to do
    uint8_t b = 0;
    ASSERT_EQ(z.Read(&b, 1), 1);
    EXPECT_EQ(b, data[5000]);
    EXPECT_EQ(z.Seek(0, soEnd), int64_t(data.size()));
    EXPECT_EQ(z.Seek(0, soBeginning), 0);
    EXPECT_EQ(z.Seek(0, soEnd), int64_t(data.size()));
    for (const auto& seek :
         {std::pair<int64_t, TSeekOrigin>{-1, soCurrent}, {10, soBeginning}, {-5, soEnd}, {5, soEnd}})
        EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(seek.first, seek.second); }),
                  "Invalid ZStream operation!")
            << seek.first << " from " << int(seek.second);
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Write(&b, 1); }), "Invalid ZStream operation!");
    // Forward past the end is a short read.
    EXPECT_EQ(z.Seek(0, soBeginning), 0);
    EXPECT_THROW(z.Seek(int64_t(data.size()) + 1, soCurrent), EReadError);
}

TEST(PxZlib, CompressionStreamFinishesExplicitly) {
    const Bytes data = Noise(200000);
    TMemoryStream out;
    TZCompressionStream z(&out, zcFastest);
    int32_t progress = 0;
    z.SetOnProgress([&](TObject* Sender) {
        EXPECT_EQ(Sender, &z);
        ++progress;
    });
    EXPECT_EQ(z.GetCompressionRate(), 0);
    EXPECT_EQ(z.Write(data.data(), int32_t(data.size())), int32_t(data.size()));
    EXPECT_EQ(z.Seek(0, soCurrent), int64_t(data.size()));
    // One event per full buffer handed on.
    EXPECT_EQ(progress, int32_t(out.GetSize() / Pxzlib::BufferSize));
    EXPECT_GE(progress, 3);
    EXPECT_EQ(out.GetSize() % Pxzlib::BufferSize, 0);
    z.Finish();
    EXPECT_TRUE(z.GetFinished());
    const Bytes packed = StreamBytes(out);
    EXPECT_TRUE(Decompressors[0].Run(packed) == data);
    EXPECT_DOUBLE_EQ(z.GetCompressionRate(), (1.0 - double(packed.size()) / double(data.size())) * 100.0);
    z.Finish(); // once is enough
    EXPECT_EQ(out.GetSize(), int64_t(packed.size()));
    EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Write(data.data(), 1); }), "Invalid ZStream operation!");
    uint8_t b;
    EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Read(&b, 1); }), "Invalid ZStream operation!");
    EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Seek(1, soCurrent); }), "Invalid ZStream operation!");
    EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Seek(0, soBeginning); }), "Invalid ZStream operation!");
}

TEST(PxZlib, CompressionStreamReportsAFailedFinishAndItsDestructorDoesNotThrow) {
    const Bytes data = Mixed(20000);
    {
        // Finish raises what the destination raises.
        TFullStream out(10);
        TZCompressionStream z(&out);
        z.Write(data.data(), int32_t(data.size()));
        EXPECT_THROW(z.Finish(), EWriteError);
        EXPECT_TRUE(z.GetFinished());
    }
    // Before, the destructor finished and let the write error out of it, which ends the program.
    bool destroyed = false;
    {
        TFullStream out(10);
        auto z = std::make_unique<TZCompressionStream>(&out);
        z->Write(data.data(), int32_t(data.size()));
        z.reset();
        destroyed = true;
    }
    EXPECT_TRUE(destroyed);
    // A stream not finished explicitly is still finished by its destructor.
    TMemoryStream out;
    {
        TZCompressionStream z(&out, zcMax);
        z.Write(data.data(), int32_t(data.size()));
    }
    EXPECT_TRUE(Decompressors[0].Run(StreamBytes(out)) == data);
}

TEST(PxZlib, CompressionStreamPutsItsDestinationBack) {
    // Something else moved the destination between writes: the stream carries on where it left off.
    const Bytes data = Noise(150000);
    TMemoryStream out;
    TZCompressionStream z(&out);
    z.Write(data.data(), 100000);
    const int64_t at = out.GetPosition();
    out.SetPosition(0);
    z.Write(data.data() + 100000, 50000);
    out.SetPosition(0);
    z.Finish();
    EXPECT_GT(at, 0);
    EXPECT_TRUE(Decompressors[0].Run(StreamBytes(out)) == data);
}

TEST(PxZlib, DamagedDataFailsWithItsReason) {
    const Bytes data = Mixed(60000);
    const Bytes packed = Compressors[0].Run(data, zcDefault);
    Bytes badHeader = packed;
    badHeader[1] ^= 0x01; // header check fails
    Bytes badCheck = packed;
    badCheck.back() ^= 0xff; // Adler-32 differs
    const Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    struct TCase {
        const char* Name;
        Bytes Input;
        const char* Text;
    };
    // Before, a stream asking for a dictionary made no progress and the routines went round for ever.
    const TCase cases[] = {{"bad header", badHeader, "data error"},
                           {"bad check", badCheck, "data error"},
                           {"truncated", truncated, "buffer error"},
                           {"empty", {}, "buffer error"},
                           {"dictionary", DictionaryStream, "need dictionary"}};
    for (const TCase& c : cases)
        for (const TDecompressor& d : Decompressors)
            EXPECT_EQ(MessageOf<EZDecompressionError>([&] { d.Run(c.Input); }), c.Text)
                << d.Name << " " << c.Name;
}

TEST(PxZlib, DecompressionStreamRefusesDataCutShort) {
    // Before, a source that ended inside the compressed data read as a complete, shorter stream: Read
    // handed back the part and a seek to the end gave its size.
    const Bytes data = Noise(150000);
    const Bytes packed = Compressors[0].Run(data, zcDefault);
    for (const size_t cut : {size_t(1), size_t(2), packed.size() / 3, packed.size() - 4, packed.size() - 1}) {
        const Bytes part(packed.begin(), packed.begin() + cut);
        const std::function<void(TZDecompressionStream&)> uses[] = {
            [](TZDecompressionStream& Z) { ReadAllOf(Z, 4096); },
            [](TZDecompressionStream& Z) { Z.Seek(0, soEnd); },
        };
        for (const auto& use : uses) {
            TMemoryStream in;
            Put(in, part);
            TZDecompressionStream z(&in);
            EXPECT_EQ(MessageOf<EZDecompressionError>([&] { use(z); }), "buffer error") << "cut at " << cut;
        }
    }
    // The whole data still reads to its end, also when the last read asks for more than is left.
    TMemoryStream in;
    Put(in, packed);
    TZDecompressionStream z(&in);
    Bytes all(data.size() + 100);
    EXPECT_EQ(z.Read(all.data(), int32_t(all.size())), int32_t(data.size()));
    EXPECT_EQ(z.Seek(0, soEnd), int64_t(data.size()));
}

TEST(PxZlib, BufferRoutinesTakeTheEstimateAndRefuseBadCounts) {
    const Bytes data = Mixed(70000);
    const Bytes packed = Compressors[0].Run(data, zcDefault);
    for (int32_t estimate : {1, 1000, int32_t(data.size()), 1000000}) {
        Bytes out;
        int32_t n = 0;
        Pxzlib::ZDecompress(packed.data(), int32_t(packed.size()), out, n, estimate);
        EXPECT_TRUE(out == data) << estimate;
    }
    Bytes out = {1, 2, 3};
    int32_t n = 5;
    EXPECT_EQ(MessageOf<EZCompressionError>([&] { Pxzlib::ZCompress(nullptr, -1, out, n); }), "stream error");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { Pxzlib::ZDecompress(nullptr, 10, out, n); }),
              "stream error");
}

} // namespace pxzlib_test
