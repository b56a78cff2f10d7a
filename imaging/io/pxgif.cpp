// The GIF codec.
#include "imaging/io/pxgif.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxcodecio.h"
#include "imaging/io/pximageio_internal.h"
#include "platform/rtl/bytereader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pxgif {

namespace {

using namespace Pxcodecio;

using TBytes = std::vector<uint8_t>;

// Reads, writes and edits GIF streams block by block. TGifIn bounds the block reads by the
// stream's end; the reader walks all blocks, keeps the graphic control data of the wanted frame,
// decodes that frame alone and counts the others. The writer and the edits build the whole new
// file in a byte vector and touch the stream's content only at the end, so input that fails to
// parse is left as it was. Reading, writing and inserting report failures through the progress
// record's abort flag. The functions that take a file name wrap the stream versions, and Codec
// binds those to the codec table.
constexpr int64_t HeaderSize = 13;
constexpr int64_t DescriptorSize = 9;
constexpr uint8_t ExtensionIntro = 0x21;
constexpr uint8_t ImageIntro = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t GraphicControlLabel = 0xF9;
constexpr uint8_t CommentLabel = 0xFE;
constexpr uint8_t ApplicationLabel = 0xFF;
constexpr char LoopingId[] = "NETSCAPE2.0";
constexpr int64_t LoopingIdSize = 11;
constexpr int32_t MaxSide = 65535;
// One code of at least 3 bits stands for at most 4096 pixels: more pixels than this per byte of image
// data cannot be there.
constexpr uint64_t MaxPixelsPerByte = 4096 * 8 / 3 + 1;

void Report(TProgressRec& Progress, int32_t Percent) {
    if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, Percent);
}

// The result is always false, so a check can raise the abort flag with its reason and leave its
// function in one statement.
bool Fail(TProgressRec& Progress, const AnsiString& Why) {
    Progress.SetAborting("GIF: " + Why);
    return false;
}

// The blocks of a GIF file from the stream's position; no read goes past the stream's end.
class TGifIn {
public:
    // The end is fixed here, while the position is asked of the stream each time. Left() therefore
    // stays right when an LZW decoder moves the same stream behind this object's back.
    explicit TGifIn(TStream* Stream)
        : FStream(Stream), FStart(Stream->GetPosition()), FEnd(FStart + Classes::BytesLeft(Stream)) {}

    TStream* Stream() const { return FStream; }
    int64_t Start() const { return FStart; }
    int64_t Left() const { return std::max<int64_t>(FEnd - FStream->GetPosition(), 0); }
    bool Byte(uint8_t& B) { return Left() >= 1 && ReadExact(FStream, &B, 1); }
    bool Bytes(void* Buffer, int64_t Count) { return Count <= Left() && ReadExact(FStream, Buffer, Count); }
    // Appends Count bytes to Out.
    bool Append(TBytes& Out, int64_t Count) {
        // The length is checked before the vector grows, so a count larger than the rest of the
        // stream costs no allocation and leaves both Out and the position unchanged.
        if (Count > Left()) return false;
        const size_t at = Out.size();
        Out.resize(at + size_t(Count));
        return ReadExact(FStream, Out.data() + at, Count);
    }
    bool Skip(int64_t Count) {
        if (Count > Left()) return false;
        FStream->SetPosition(FStream->GetPosition() + Count);
        return true;
    }
    // A sequence of sub-blocks through its terminator, each handed to Each(reader over its bytes,
    // number); false when the stream ends inside them.
    template <typename TEach> bool SubBlocks(TEach&& Each) {
        uint8_t block[MaxSubBlock];
        for (int32_t k = 0;; ++k) {
            uint8_t n;
            if (!Byte(n)) return false;
            if (n == 0) return true;
            // Each block is read whole before Each sees it. A callback may thus ignore its bytes
            // or read just some of them without upsetting the walk to the next length byte.
            if (!Bytes(block, n)) return false;
            TByteReader data(block, n);
            Each(data, k);
        }
    }
    bool SkipSubBlocks() {
        return SubBlocks([](TByteReader&, int32_t) {});
    }
    // Appends the sub-blocks with their length bytes and the terminator.
    bool CopySubBlocks(TBytes& Out) {
        const bool whole = SubBlocks([&](TByteReader& Data, int32_t) {
            const size_t n = Data.Size();
            Out.push_back(uint8_t(n));
            const uint8_t* bytes = Data.Peek(n);
            Out.insert(Out.end(), bytes, bytes + n);
        });
        // The terminator is added only after a complete sequence. On false, Out still holds the
        // sub-blocks copied so far, so the caller has to drop it.
        if (whole) Out.push_back(0);
        return whole;
    }

private:
    TStream* FStream;
    int64_t FStart;
    int64_t FEnd;
};

// Entries of the colour table a packed byte announces (0: none).
int32_t TableEntries(uint8_t Packed) {
    // The low three bits hold the exponent less one: 0x80 gives 2 << 0 = 2 entries and 0x87 gives
    // 2 << 7 = 256. Without the top bit the low bits are ignored.
    return (Packed & 0x80) != 0 ? 2 << (Packed & 7) : 0;
}

// The logical screen descriptor after the signature and version.
struct TScreen {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0;
    uint8_t Background = 0;
    uint8_t Ratio = 0;
};

// After the six bytes of signature and version, the fields use exactly the seven that remain of
// the header, so no read here can run short.
TScreen ParseScreen(const uint8_t (&Header)[HeaderSize]) {
    TByteReader in(Header, HeaderSize);
    in.Skip(6);
    TScreen s;
    s.Width = in.ReadU16LE();
    s.Height = in.ReadU16LE();
    s.Packed = in.ReadU8();
    s.Background = in.ReadU8();
    s.Ratio = in.ReadU8();
    return s;
}

// An image descriptor after its introducer.
struct TDescriptor {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0;
};

TDescriptor ParseDescriptor(const uint8_t (&D)[DescriptorSize]) {
    TByteReader in(D, DescriptorSize);
    TDescriptor d;
    d.X = in.ReadU16LE();
    d.Y = in.ReadU16LE();
    d.Width = in.ReadU16LE();
    d.Height = in.ReadU16LE();
    d.Packed = in.ReadU8();
    return d;
}

// The graphic control data of a frame: packed byte, delay, transparent index.
struct TControl {
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t Transparent = 0;
};

// An index past the table gives its last colour: index 200 in a table of 4 gives entry 3. The
// table must not be empty, which the callers test first.
TRGB Entry(const std::vector<TRGB>& Table, int32_t Index) {
    return Table[size_t(std::min(Index, int32_t(Table.size()) - 1))];
}

// When Packed announces no table, zero bytes are read, Table becomes empty and the result is still
// true; false means only that the stream ended too early.
bool ReadTable(TGifIn& In, uint8_t Packed, std::vector<TRGB>& Table) {
    TBytes raw;
    if (!In.Append(raw, 3 * int64_t(TableEntries(Packed)))) return false;
    TByteReader in(raw);
    Table.resize(raw.size() / 3);
    for (TRGB& c : Table) {
        c.r = in.ReadU8();
        c.g = in.ReadU8();
        c.b = in.ReadU8();
    }
    return true;
}

void PutTable(TBytes& Out, const std::vector<TRGB>& Table) {
    for (const TRGB& c : Table)
        Out.insert(Out.end(), {c.r, c.g, c.b});
}

// Values are clamped before they are split, so a negative one is stored as 0 and 70000 as 65535
// instead of wrapping. 300 becomes the bytes 0x2C, 0x01.
void Put16(TBytes& Out, int32_t Value) {
    const int32_t v = std::clamp(Value, 0, MaxSide);
    Out.insert(Out.end(), {uint8_t(v), uint8_t(v >> 8)});
}

// The header and the global colour table of the GIF at the stream's position, copied to Out with the
// version "89a" (the files written here hold GIF89a blocks). A file that ends with its colour table is
// as damaged for an edit as for a read.
enum class THead { NotGif, Short, Ok };
// Header keeps the file's own bytes and only the copy in Out gets the new version. On Ok the
// stream stands at the first block after the colour table, where the edits go on reading.
THead CopyHead(TGifIn& In, TBytes& Out, uint8_t (&Header)[HeaderSize]) {
    if (!In.Bytes(Header, HeaderSize) || std::memcmp(Header, "GIF", 3) != 0) return THead::NotGif;
    Out.assign(Header, Header + HeaderSize);
    std::memcpy(Out.data() + 3, "89a", 3);
    return In.Append(Out, 3 * int64_t(TableEntries(ParseScreen(Header).Packed))) && In.Left() > 0
               ? THead::Ok
               : THead::Short;
}

// Puts Bytes over the stream from Start on and cuts it at their end.
bool Replace(TStream* Stream, int64_t Start, const TBytes& Bytes, TProgressRec& Progress) {
    // Bytes must be complete by now, because the write goes over the very data it was built from.
    // The size is set last, and only after a full write; without it, the tail of a longer old file
    // would remain behind the new trailer.
    Stream->SetPosition(Start);
    TCodecWriter out(Stream, Progress, "GIF: the file could not be written completely");
    out.Put(Bytes);
    if (out.Failed()) return false;
    Stream->SetSize(Start + int64_t(Bytes.size()));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Reading

struct TRead {
    // State of one reading walk, handed to the functions for the single blocks. Control is filled
    // by an extension that comes before the image it belongs to, so it has to live on from one
    // block to the next.
    TGifIn& In;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    std::vector<TRGB> Global;
    uint8_t GlobalPacked = 0;
    // The graphic control data of the wanted frame.
    TControl Control;
};

void BuildBitmap(TRead& R, const TBytes& Indexes, const std::vector<TRGB>& Table, int32_t Width,
                 int32_t Height, TPxBitmap* Bitmap, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    // Only a table of exactly black then white allows a 1-bit bitmap, since there the index is the
    // pixel bit itself. Any other pair of colours, even white then black, goes through the table
    // into 24 bits.
    const bool oneBit = R.Params.BitsPerSample == 1 && Table.size() == 2 && Table[0] == TRGB{0, 0, 0} &&
                        Table[1] == TRGB{255, 255, 255};
    Bitmap->Allocate(Width, Height, oneBit ? px1g : px24RGB);
    // The size is read back to detect a failed allocation; the loops below write Height rows of
    // Width pixels and would run past a smaller bitmap.
    if (Bitmap->GetWidth() != Width || Bitmap->GetHeight() != Height) {
        Fail(R.Progress, "the frame could not be allocated");
        return;
    }
    TPxMask* mask = nullptr;
    if (!NoMask) {
        if (!AlphaChannel) AlphaChannel = std::make_unique<TPxMask>();
        AlphaChannel->AllocateBits(Width, Height, 8);
        // The mask starts opaque. The row loop then sets the pixels with the transparent index to
        // 0 and clears Full at the first of them, so Full stays true when the index never occurs.
        AlphaChannel->Fill(255);
        AlphaChannel->Full = true;
        mask = AlphaChannel.get();
    }
    const bool transparent = (R.Control.Packed & 1) != 0 && mask != nullptr;
    const uint8_t clear = R.Control.Transparent;
    // The last valid index, at most 255 for a table of 256. Decoded indexes above it are clamped
    // to it: in a table of 4 colours, index 9 is shown as entry 3. This needs a table with at
    // least one entry, as checked in ReadFrame.
    const uint8_t last = uint8_t(Table.size() - 1);
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* row = Indexes.data() + size_t(y) * size_t(Width);
        void* line = Bitmap->GetScanLine(y);
        if (oneBit) {
            auto* d = static_cast<uint8_t*>(line);
            std::memset(d, 0, size_t(Width + 7) / 8);
            // The row was cleared to black, so only white pixels need a bit. Pixel 10 lies in byte
            // 1 under the mask 0x80 >> 2 = 0x20.
            for (int32_t x = 0; x < Width; ++x)
                if (row[x] != 0) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else {
            auto* d = static_cast<TRGB*>(line);
            for (int32_t x = 0; x < Width; ++x)
                d[x] = Table[std::min(row[x], last)];
        }
        if (!transparent) continue;
        uint8_t* m = mask->GetScanLine(y);
        for (int32_t x = 0; x < Width; ++x)
            if (row[x] == clear) {
                m[x] = 0;
                mask->Full = false;
            }
    }
}

// The wanted frame, its descriptor read; false when the walk must end.
bool ReadFrame(TRead& R, const TDescriptor& D, const std::vector<TRGB>& Local, TPxBitmap* Bitmap,
               bool Preview, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    // The parameters are filled before any check of the frame, so a preview gets them all, and a
    // frame refused further down leaves its description behind as well.
    TIOParamsVals& p = R.Params;
    Report(R.Progress, 30);
    const bool local = (D.Packed & 0x80) != 0;
    const std::vector<TRGB>& table = local ? Local : R.Global;
    // The colour is looked up even when the frame has no transparency; GIF_FlagTranspColor tells
    // whether it counts.
    if (!table.empty()) p.GIF_TranspColor = Entry(table, R.Control.Transparent);
    p.GIF_XPos = D.X;
    p.GIF_YPos = D.Y;
    p.Width = D.Width;
    p.Height = D.Height;
    p.GIF_DelayTime = R.Control.Delay;
    p.GIF_FlagTranspColor = (R.Control.Packed & 1) != 0;
    p.GIF_Interlaced = (D.Packed & 0x40) != 0;
    p.ColorMap = table;
    // The depth comes from the packed byte that announced the table in use: 0x83 gives 3 + 1 = 4
    // bits, matching its 16 entries. With no table at all, BitsPerSample keeps its earlier value.
    if (!table.empty()) p.BitsPerSample = ((local ? D.Packed : R.GlobalPacked) & 7) + 1;
    // A preview steps over the code size byte and the image data, so the walk can go on to count
    // the later frames. Bitmap and mask stay untouched.
    if (Preview) return R.In.Skip(1) && R.In.SkipSubBlocks();

    if (table.empty()) return Fail(R.Progress, "the frame has no colour table");
    const int32_t w = p.Width, h = p.Height;
    // Computed in 64 bits, as 65535 x 65535 does not fit into an int32_t.
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    if (pixels == 0) return Fail(R.Progress, "the frame has no pixels");
    if (pixels > MaxPixels) return Fail(R.Progress, "the frame is too large");
    // Refuses a frame its data cannot fill before memory is taken for it. At 10923 pixels a byte,
    // a frame of 1000 x 1000 needs at least 92 bytes left in the stream: 91 allow only 993993
    // pixels.
    if (pixels > uint64_t(R.In.Left()) * MaxPixelsPerByte)
        return Fail(R.Progress, "the file is much shorter than its frame");
    const TGIFLZWDecompFunc decode =
        p.GIF_LZWDecompFunc != nullptr ? p.GIF_LZWDecompFunc : Pximageio::DefGIF_LZWDECOMPFUNC;
    if (decode == nullptr) return Fail(R.Progress, "no LZW decoder is installed");
    // The zero fill gives every pixel a defined index even when the decoder stops early.
    TBytes indexes(size_t(pixels), 0);
    TStream* s = R.In.Stream();
    // The position is the only sign of success used here: a decoder that has not moved the stream
    // has read nothing, and the frame counts as failed.
    const int64_t at = s->GetPosition();
    decode(s, h, w, indexes.data(), p.GIF_Interlaced);
    if (s->GetPosition() == at) return Fail(R.Progress, "the frame's image data could not be decoded");
    Report(R.Progress, 70);
    BuildBitmap(R, indexes, table, w, h, Bitmap, AlphaChannel, NoMask);
    // BuildBitmap returns nothing and reports a failed allocation through the abort flag, so the
    // flag decides whether the walk continues.
    return !R.Progress.IsAborting();
}

// An extension block after its introducer; false when the walk must end.
bool ReadExtension(TRead& R, bool Wanted) {
    uint8_t label;
    if (!R.In.Byte(label)) return false;
    if (label == GraphicControlLabel)
        return R.In.SubBlocks([&](TByteReader& Data, int32_t K) {
            // Only the first sub-block is used, and only if all four bytes are there, so Control
            // is never filled by halves. Wanted is true while the number of frames passed equals
            // the wanted index, that is, for extensions directly before that frame.
            if (!Wanted || K != 0 || !Data.CanRead(4)) return;
            R.Control.Packed = Data.ReadU8();
            R.Control.Delay = Data.ReadU16LE();
            R.Control.Transparent = Data.ReadU8();
        });
    if (label == CommentLabel)
        return R.In.SubBlocks([&](TByteReader& Data, int32_t) {
            // A comment line ends at its first NUL.
            AnsiString line = Data.String(Data.Size());
            line.resize(strnlen(line.c_str(), line.size()));
            if (!line.empty()) R.Params.GIF_Comments->Add(line);
        });
    // Extensions of any other kind are stepped over by their length bytes alone, without a look at
    // their content.
    return R.In.SkipSubBlocks();
}

// ---------------------------------------------------------------------------------------------------
// Writing

// A bitmap made ready for writing: its palette of 2^Bits colours, its indexes (Width x Height, rows top
// to bottom) and the indexes of the background and the transparent colour.
struct TFrame {
    int32_t Bits = 8;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TRGB> Palette;
    TBytes Indexes;
    uint8_t Background = 0;
    uint8_t Transparent = 0;
};

bool CanWrite(TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, TGIFLZWCompFunc& Encode) {
    // An encoder set in the parameters goes before the installed default. Encode is set even when
    // a later check fails, so it may be used only after a true result.
    Encode = Params.GIF_LZWCompFunc != nullptr ? Params.GIF_LZWCompFunc : Pximageio::DefGIF_LZWCOMPFUNC;
    if (Encode == nullptr) return Fail(Progress, "no LZW encoder is installed");
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        Bitmap->GetPixelFormat() == pxnull)
        return Fail(Progress, "there is no picture to write");
    if (Bitmap->GetWidth() > MaxSide || Bitmap->GetHeight() > MaxSide)
        return Fail(Progress, "the picture is too large for the format");
    return true;
}

TFrame MakeFrame(TPxBitmap* Bitmap, const TIOParamsVals& Params) {
    TFrame f;
    // The depth is forced into 1 to 8, because a GIF index is one byte; 24 becomes 8, and 0
    // becomes 1.
    f.Bits = std::clamp(Params.BitsPerSample, 1, 8);
    f.Width = Bitmap->GetWidth();
    f.Height = Bitmap->GetHeight();
    f.Indexes.resize(size_t(f.Width) * size_t(f.Height));
    uint8_t* out = f.Indexes.data();
    if (f.Bits == 1) {
        std::unique_ptr<TPxBitmap> converted;
        TPxBitmap* work = Bitmap;
        if (Bitmap->GetPixelFormat() != px1g) {
            converted = ToOneBit(*Bitmap);
            work = converted.get();
        }
        // The palette order matches the pixel bits, 0 black and 1 white, so the bits can serve as
        // indexes directly.
        f.Palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
        for (int32_t y = 0; y < f.Height; ++y) {
            // Unpacks one pixel per output byte, most significant bit first: pixel 10 is byte 1
            // shifted right by 7 - 2 = 5.
            const auto* s = static_cast<const uint8_t*>(work->GetScanLine(y));
            for (int32_t x = 0; x < f.Width; ++x)
                *out++ = uint8_t((s[x >> 3] >> (7 - (x & 7))) & 1);
        }
        f.Background = uint8_t(Pximageproc::_GetSimilColor(f.Palette.data(), 0, 2, Params.GIF_Background));
        f.Transparent = uint8_t(Pximageproc::_GetSimilColor(f.Palette.data(), 0, 2, Params.GIF_TranspColor));
        return f;
    }
    // src may point to this copy, so it has to live as long as the quantizer and the row loop
    // below.
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    // The table gets its final size before its address goes to the quantizer; resizing it later
    // could move it.
    f.Palette.resize(size_t(1) << f.Bits);
    TPxQuantizer q(src, f.Palette.data(), int32_t(f.Palette.size()));
    for (int32_t y = 0; y < f.Height; ++y) {
        const auto* s = static_cast<const TRGB*>(src->GetScanLine(y));
        for (int32_t x = 0; x < f.Width; ++x)
            *out++ = uint8_t(q.GetRGBIndex(s[x]));
    }
    f.Background = uint8_t(q.GetRGBIndex(Params.GIF_Background));
    // The transparent colour goes through the same lookup as the pixels. Every pixel that maps to
    // this index, even one of a slightly different colour, is transparent in the file when the
    // flag is set.
    f.Transparent = uint8_t(q.GetRGBIndex(Params.GIF_TranspColor));
    return f;
}

// Always writes eight bytes: introducer, label, length 4, four data bytes and the terminator. The
// packed byte is 8, which is method 2 shifted to bit 2, or 9 with the transparency flag. The block
// must come right before the descriptor of its image.
void PutGraphicControl(TBytes& Out, const TFrame& F, const TIOParamsVals& Params) {
    // Disposal method 2: the frame's area is restored to the background.
    Out.insert(Out.end(),
               {ExtensionIntro, GraphicControlLabel, 4, uint8_t((Params.GIF_FlagTranspColor ? 1 : 0) + 8)});
    Put16(Out, Params.GIF_DelayTime);
    Out.insert(Out.end(), {F.Transparent, 0});
}

// Packed carries the flag and size of a local table, or 0 for none. The interlace bit added here
// must agree with the flag given to the encoder in PutImageData, as readers order the rows by it.
void PutDescriptor(TBytes& Out, const TFrame& F, const TIOParamsVals& Params, uint8_t Packed) {
    Out.push_back(ImageIntro);
    Put16(Out, Params.GIF_XPos);
    Put16(Out, Params.GIF_YPos);
    Put16(Out, F.Width);
    Put16(Out, F.Height);
    Out.push_back(uint8_t(Packed | (Params.GIF_Interlaced ? 0x40 : 0)));
}

// The encoder's image data for the frame; false (with the reason) when it wrote none.
bool PutImageData(TBytes& Out, TFrame& F, const TIOParamsVals& Params, TGIFLZWCompFunc Encode,
                  TProgressRec& Progress) {
    TMemoryStream data;
    // The encoder may read a few bytes past the last index.
    F.Indexes.resize(F.Indexes.size() + 9, 0);
    Encode(&data, F.Height, F.Width, F.Bits, F.Indexes.data(), Params.GIF_Interlaced);
    F.Indexes.resize(F.Indexes.size() - 9);
    // The encoder's output goes into the file as it is. Nothing else adds the code size byte or
    // the closing zero-length block, so the encoder has to deliver both.
    if (data.GetSize() == 0) return Fail(Progress, "the LZW encoder wrote no image data");
    const auto* bytes = static_cast<const uint8_t*>(data.GetMemory());
    Out.insert(Out.end(), bytes, bytes + data.GetSize());
    return true;
}

// Each comment line in sub-blocks of at most 255 characters; empty lines are left out, and so is the
// whole extension when no line is left: giflib takes the byte after an extension without sub-blocks
// for the length of one and reads past the file.
void PutComments(TBytes& Out, const TStringList& Comments) {
    // The sub-blocks are gathered apart, so that the introducer is written only once it is known
    // that there are some.
    TBytes blocks;
    for (int32_t i = 0; i < Comments.GetCount(); ++i) {
        const AnsiString line = Comments.Get(i);
        // Every line starts a sub-block of its own, and a line of 600 characters takes three, of
        // 255, 255 and 90. ReadExtension adds one comment per sub-block, so such a line comes back
        // as three.
        for (size_t at = 0; at < line.size(); at += MaxSubBlock) {
            const size_t n = std::min(line.size() - at, size_t(MaxSubBlock));
            blocks.push_back(uint8_t(n));
            blocks.insert(blocks.end(), line.begin() + ptrdiff_t(at), line.begin() + ptrdiff_t(at + n));
        }
    }
    if (blocks.empty()) return;
    Out.insert(Out.end(), {ExtensionIntro, CommentLabel});
    Out.insert(Out.end(), blocks.begin(), blocks.end());
    Out.push_back(0);
}

// Always gives exactly six characters, on which the fixed field offsets of the header depend:
// "GIF87a" is kept, while "GIF" alone or an empty text becomes "GIF89a".
AnsiString Version(const AnsiString& Wanted) {
    return Wanted.size() >= 6 && Wanted.compare(0, 3, "GIF") == 0 ? Wanted.substr(0, 6)
                                                                  : AnsiString("GIF89a");
}

// A frame as the edits insert it: with a local colour table.
bool MakeInsertedFrame(TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                       TGIFLZWCompFunc Encode, TBytes& Out) {
    // The frame brings its own palette because the global table of the file belongs to the frames
    // already there. With 4 bits the packed byte is 0x83, which TableEntries reads back as 16
    // colours.
    TFrame f = MakeFrame(Bitmap, Params);
    PutGraphicControl(Out, f, Params);
    PutDescriptor(Out, f, Params, uint8_t(0x80 + (f.Bits - 1)));
    PutTable(Out, f.Palette);
    return PutImageData(Out, f, Params, Encode, Progress);
}

// Copies an image block after its introducer: descriptor, local table, code size and image data.
bool CopyImage(TGifIn& In, TBytes& Out) {
    Out.push_back(ImageIntro);
    uint8_t d[DescriptorSize];
    if (!In.Bytes(d, DescriptorSize)) return false;
    Out.insert(Out.end(), d, d + DescriptorSize);
    // The one byte on top of the table is the LZW code size, which stands before the sub-blocks.
    return In.Append(Out, 3 * int64_t(TableEntries(ParseDescriptor(d).Packed)) + 1) && In.CopySubBlocks(Out);
}

// True when the next block is the looping application extension; its identifier is then read.
bool LoopingBlockNext(TGifIn& In) {
    // The test consumes 14 bytes, or none when fewer are left. After false the stream may
    // therefore have moved, and a caller that wants to go on must restore the position itself.
    uint8_t b[3 + LoopingIdSize];
    if (!In.Bytes(b, sizeof b)) return false;
    TByteReader in(b, sizeof b);
    const uint8_t intro = in.ReadU8(), label = in.ReadU8(), length = in.ReadU8();
    return intro == ExtensionIntro && label == ApplicationLabel && length == LoopingIdSize &&
           in.String(LoopingIdSize) == LoopingId;
}

bool SkipImage(TGifIn& In) {
    uint8_t d[DescriptorSize];
    return In.Bytes(d, DescriptorSize) && In.Skip(3 * int64_t(TableEntries(ParseDescriptor(d).Packed)) + 1) &&
           In.SkipSubBlocks();
}

// The walk of an insertion after the header: the blocks copied to Out with Frame put in as frame
// Wanted. Returns the frames in Out, or -1 when the file ends inside a block.
int32_t InsertWalk(TGifIn& In, TBytes& Out, const TBytes& Frame, int32_t Wanted) {
    // The number of frames put into Out so far, and so the index the next one would get.
    int32_t i = 0;
    auto emit = [&] {
        Out.insert(Out.end(), Frame.begin(), Frame.end());
        // No frame has the index -1, so clearing Wanted makes sure that the frame goes in just
        // once.
        Wanted = -1;
        ++i;
    };
    for (;;) {
        uint8_t b;
        // A file without a trailer is treated like one that has it. The test below matters for
        // index 0 in a file without frames; a trailer is written in both cases.
        if (!In.Byte(b) || b == Trailer) {
            if (i == Wanted) emit();
            Out.push_back(Trailer);
            return i;
        }
        if (b == ExtensionIntro) {
            uint8_t label;
            if (!In.Byte(label)) return -1;
            // The new frame goes before this extension and not behind it, since the extension
            // describes the image that follows and must stay next to it.
            if (label == GraphicControlLabel && i == Wanted) emit();
            Out.insert(Out.end(), {ExtensionIntro, label});
            if (!In.CopySubBlocks(Out)) return -1;
        } else if (b == ImageIntro) {
            // A frame without a graphic control extension: the new one goes right before it.
            if (i == Wanted) emit();
            if (!CopyImage(In, Out)) return -1;
            // For an index above 0 the frame is put directly behind its predecessor. With Wanted =
            // 2, copying the second image makes i 2 and emit raises it to 3. An index beyond the
            // number of frames never matches, and the blocks are copied without the new frame.
            if (i + 1 == Wanted) {
                ++i;
                emit();
            } else {
                ++i;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void ReadGifStream(TStream* Stream, TPxBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, std::unique_ptr<TPxMask>& AlphaChannel,
                   bool NoMask) {
    Report(Progress, 0);
    if (Progress.IsAborting()) return;
    FrameCount = 0;
    try {
        TGifIn in(Stream);
        TRead r{in, Params, Progress, {}, 0, {}};
        const int32_t wanted = Params.GIF_ImageIndex;
        uint8_t h[HeaderSize];
        if (!in.Bytes(h, HeaderSize) || std::memcmp(h, "GIF", 3) != 0) {
            Fail(Progress, "the file is not a GIF file");
            return;
        }
        const TScreen screen = ParseScreen(h);
        Params.GIF_Version = AnsiString(reinterpret_cast<const char*>(h), 6);
        Params.GIF_WinWidth = screen.Width;
        Params.GIF_WinHeight = screen.Height;
        Params.GIF_Ratio = screen.Ratio;
        Params.DpiX = Pximageio::gSystemDPIX;
        Params.DpiY = Pximageio::gSystemDPIY;
        Params.SamplesPerPixel = 1;
        r.GlobalPacked = screen.Packed;
        if (!ReadTable(in, screen.Packed, r.Global) || in.Left() == 0) {
            Fail(Progress, "the file ends after its colour table");
            return;
        }
        // The background is an index into the global table, so without one GIF_Background keeps
        // the caller's value.
        if (!r.Global.empty()) Params.GIF_Background = Entry(r.Global, screen.Background);

        int32_t count = 0;
        // The walk goes on after the wanted frame, because the total count is known only at the
        // end. If the wanted index is never reached, Bitmap is left alone and only the count
        // tells.
        for (bool more = true; more && !Progress.IsAborting();) {
            uint8_t b;
            if (!in.Byte(b) || b == Trailer) break;
            if (b == ExtensionIntro) {
                more = ReadExtension(r, count == wanted);
            } else if (b == ImageIntro) {
                uint8_t d[DescriptorSize];
                std::vector<TRGB> local;
                // A stream that ends inside a block stops the walk without raising the abort flag:
                // the frames completed before it still count.
                if (!in.Bytes(d, DescriptorSize)) break;
                const TDescriptor descriptor = ParseDescriptor(d);
                if (!ReadTable(in, descriptor.Packed, local)) break;
                more = count == wanted
                           ? ReadFrame(r, descriptor, local, Bitmap, Preview, AlphaChannel, NoMask)
                           : in.Skip(1) && in.SkipSubBlocks();
                // A frame counts only once it has been passed completely, so a refused or aborted
                // one is not included.
                if (more && !Progress.IsAborting()) ++count;
            }
            // Any other byte where a block should start is passed over.
        }
        Params.GIF_ImageCount = count;
        FrameCount = count;
    } catch (const EReadError& e) {
        // A field that lies past the bytes there.
        Fail(Progress, e.Message());
        return;
    }
    if (!Progress.IsAborting()) Report(Progress, 100);
}

void WriteGifStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    Report(Progress, 0);
    TGIFLZWCompFunc encode = nullptr;
    // Nothing is written unless the whole file can be.
    if (Progress.IsAborting() || !CanWrite(Bitmap, Params, Progress, encode)) return;
    // The frame is converted before any output is gathered; the screen size, palette and
    // background index written below all come from it.
    TFrame f = MakeFrame(Bitmap, Params);
    Report(Progress, 30);
    if (Progress.IsAborting()) return;
    TBytes out;
    const AnsiString version = Version(Params.GIF_Version);
    out.assign(version.begin(), version.end());
    Put16(out, f.Width);
    Put16(out, f.Height);
    // The factor 17 sets two fields at once, the colour resolution in bits 4 to 6 and the table
    // size in bits 0 to 2. For 8 bits, 0x80 + 17 * 7 = 0xF7 announces 256 colours.
    out.insert(out.end(), {uint8_t(0x80 + 17 * (f.Bits - 1)), f.Background, 0});
    PutTable(out, f.Palette);
    PutGraphicControl(out, f, Params);
    // With 0 for the packed byte there is no local table, so the frame uses the global one just
    // written.
    PutDescriptor(out, f, Params, 0);
    Report(Progress, 70);
    if (Progress.IsAborting() || !PutImageData(out, f, Params, encode, Progress)) return;
    PutComments(out, *Params.GIF_Comments);
    out.push_back(Trailer);
    TCodecWriter w(Stream, Progress, "GIF: the file could not be written completely");
    w.Put(out);
    if (!w.Failed()) Report(Progress, 100);
}

int32_t _InsertGifImStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
                           TProgressRec& Progress) {
    Report(Progress, 0);
    TGIFLZWCompFunc encode = nullptr;
    if (Progress.IsAborting() || !CanWrite(Bitmap, Params, Progress, encode)) return 0;
    TGifIn in(Stream);
    TBytes out;
    uint8_t h[HeaderSize];
    // The head is checked before the costly conversion of the picture. The stream then waits at
    // the first block until InsertWalk continues from there.
    const THead head = CopyHead(in, out, h);
    if (head != THead::Ok) {
        Stream->SetPosition(in.Start());
        Fail(Progress,
             head == THead::NotGif ? "the file is not a GIF file" : "the file ends after its colour table");
        return 0;
    }
    Report(Progress, 30);
    TBytes frame;
    if (!MakeInsertedFrame(Bitmap, Params, Progress, encode, frame)) return 0;
    Report(Progress, 70);
    if (Progress.IsAborting()) return 0;
    // Works on memory only. A negative result leaves the stream's content unchanged, and just its
    // position has to be put back.
    const int32_t frames = InsertWalk(in, out, frame, Params.GIF_ImageIndex);
    if (frames < 0) {
        Stream->SetPosition(in.Start());
        Fail(Progress, "the file ends inside a block");
        return 0;
    }
    if (!Replace(Stream, in.Start(), out, Progress)) return 0;
    Report(Progress, 100);
    return frames;
}

int32_t _DeleteGifImStream(TStream* Stream, int32_t Index, bool Save) {
    TGifIn in(Stream);
    TBytes out;
    uint8_t h[HeaderSize];
    if (CopyHead(in, out, h) != THead::Ok) return 0;
    // seen numbers the frames of the source and kept those that stay. Deleting index 1 of three
    // frames ends with seen = 3 and kept = 2. An index of -1 matches none, which turns the
    // function into a frame counter.
    int32_t seen = 0, kept = 0;
    for (;;) {
        uint8_t b;
        if (!in.Byte(b) || b == Trailer) break;
        if (b == ExtensionIntro) {
            uint8_t label;
            // A file cut off inside a block returns here, before Replace, so it is not rewritten,
            // and the result is the number of frames copied up to that point.
            if (!in.Byte(label)) return kept;
            // Until its image has been passed, seen equals Index, so this extension belongs to the
            // frame being removed and goes with it. Left in, it would apply to the next image.
            if (label == GraphicControlLabel && seen == Index) {
                if (!in.SkipSubBlocks()) return kept;
                continue;
            }
            out.insert(out.end(), {ExtensionIntro, label});
            if (!in.CopySubBlocks(out)) return kept;
        } else if (b == ImageIntro) {
            if (!(seen == Index ? SkipImage(in) : CopyImage(in, out))) return kept;
            if (seen++ != Index) ++kept;
        }
    }
    out.push_back(Trailer);
    if (Save) {
        TProgressRec quiet;
        Replace(Stream, in.Start(), out, quiet);
    }
    return kept;
}

bool _CheckGifAnimateStream(TStream* Stream) {
    TGifIn in(Stream);
    TBytes head;
    uint8_t h[HeaderSize];
    // Only the block directly after the header and global colour table is examined; a looping
    // block further on is not found.
    return CopyHead(in, head, h) == THead::Ok && LoopingBlockNext(in);
}

void _GifMakeAnimateStream(TStream* Stream, uint16_t LoopCount, int32_t Width, int32_t Height) {
    TGifIn in(Stream);
    TBytes out;
    uint8_t h[HeaderSize];
    if (CopyHead(in, out, h) != THead::Ok) return;
    // Bytes 6 to 9 of the header hold the logical screen's width and height, just after signature
    // and version. They are changed in the copy alone.
    Set16(out.data() + 6, uint32_t(std::clamp(Width, 0, MaxSide)));
    Set16(out.data() + 8, uint32_t(std::clamp(Height, 0, MaxSide)));
    // A looping block already there gives way to the new one.
    const int64_t after = Stream->GetPosition();
    if (!LoopingBlockNext(in))
        Stream->SetPosition(after);
    else if (!in.SkipSubBlocks())
        return;
    out.insert(out.end(), {ExtensionIntro, ApplicationLabel, uint8_t(LoopingIdSize)});
    out.insert(out.end(), LoopingId, LoopingId + LoopingIdSize);
    // One sub-block of 3 bytes, the value 1 and the loop count in little-endian order, then the
    // terminator. A count of 300 is stored as 0x2C, 0x01, and 0 means endless repetition.
    out.insert(out.end(), {3, 1, uint8_t(LoopCount), uint8_t(LoopCount >> 8), 0});
    // The rest, trailer included, is copied without being parsed.
    in.Append(out, in.Left());
    TProgressRec quiet;
    Replace(Stream, in.Start(), out, quiet);
}

void ReadGif(const AnsiString& FileName, TPxBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
             TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
    ReadGifStream(&fs, Bitmap, FrameCount, Params, Progress, false, AlphaChannel, NoMask);
}

void WriteGif(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    Pximageio::TSafeFileWriter out(FileName);
    WriteGifStream(out.Stream(), Bitmap, Params, Progress);
    // The output is committed only when no abort was raised, so an incomplete file is never put in
    // place.
    if (Progress.IsAborting())
        out.Discard();
    else
        out.Commit();
}

int32_t _InsertGifIm(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params,
                     TProgressRec& Progress) {
    int32_t frames = 0;
    Pximageio::EditFileAside(FileName, [&](TStream* S) {
        frames = _InsertGifImStream(S, Bitmap, Params, Progress);
        return !Progress.IsAborting();
    });
    return frames;
}

int32_t _DeleteGifIm(const AnsiString& FileName, int32_t Index, bool Save) {
    // Counting without saving needs no write access, so the file is opened for reading only.
    if (!Save) {
        TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
        return _DeleteGifImStream(&fs, Index, false);
    }
    int32_t kept = 0;
    Pximageio::EditFileAside(FileName, [&](TStream* S) {
        kept = _DeleteGifImStream(S, Index, true);
        return true;
    });
    return kept;
}

bool _CheckGifAnimate(const AnsiString& FileName) {
    TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
    return _CheckGifAnimateStream(&fs);
}

void _GifMakeAnimate(const AnsiString& FileName, uint16_t LoopCount, int32_t Width, int32_t Height) {
    Pximageio::EditFileAside(FileName, [&](TStream* S) {
        _GifMakeAnimateStream(S, LoopCount, Width, Height);
        return true;
    });
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        ReadGifStream(A.Stream, A.Bitmap, A.ImageCount, *A.Params, *A.Progress, A.Preview, A.AlphaMask,
                      A.NoMask);
    };
    c.Write = [](TPxWriteArgs& A) { WriteGifStream(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    c.InsertImage = [](TPxWriteArgs& A) {
        // Kept because the insertion leaves the stream elsewhere, while the second edit has to
        // find the header again.
        const int64_t start = A.Stream->GetPosition();
        const int32_t frames = _InsertGifImStream(A.Stream, A.Bitmap, *A.Params, *A.Progress);
        if (!A.Progress->IsAborting()) {
            // The file becomes an endless animation over a screen that holds every frame.
            A.Stream->SetPosition(start);
            _GifMakeAnimateStream(A.Stream, 0, A.Params->GIF_WinWidth, A.Params->GIF_WinHeight);
        }
        return frames;
    };
    c.DeleteImages = [](TStream* S, const std::vector<int32_t>& Indexes) {
        // An empty list becomes -1, which removes no frame.
        return _DeleteGifImStream(S, Indexes.empty() ? -1 : Indexes.front(), true);
    };
    // Counts by a deletion that matches no frame and is not saved.
    c.CountImages = [](TStream* S) { return _DeleteGifImStream(S, -1, false); };
    c.IsAnimated = [](TStream* S) { return _CheckGifAnimateStream(S); };
    return c;
}

} // namespace Pxgif
