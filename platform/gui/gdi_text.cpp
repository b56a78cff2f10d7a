// Kelvor GUI layer: fonts and text output. Face names map to the DejaVu families; glyphs are rendered
// once per font and character by Qt (full hinting, no antialiasing) and kept as one-bit images, and
// every measurement is the sum of whole-pixel advances, so text looks and measures the same on every
// run and the extents always agree with what is drawn.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"
#include "platform/rtl/codepages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>

using namespace Gdi;

namespace Gdi {

namespace {

std::string Lower(std::string S) {
    for (char& c : S)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

} // namespace

std::u16string AnsiToWide(const char* Text, int Count) {
    if (Text == nullptr) return std::u16string();
    if (Count < 0) Count = int(std::strlen(Text));
    return Codepages::AnsiToWide(std::string_view(Text, size_t(Count)));
}

std::string WideToAnsi(const std::u16string& Text) {
    return Codepages::WideToAnsi(Text);
}

template <typename A, typename B> static void CopyFontFields(const A& S, B& D) {
    D.lfHeight = S.lfHeight;
    D.lfWidth = S.lfWidth;
    D.lfEscapement = S.lfEscapement;
    D.lfOrientation = S.lfOrientation;
    D.lfWeight = S.lfWeight;
    D.lfItalic = S.lfItalic;
    D.lfUnderline = S.lfUnderline;
    D.lfStrikeOut = S.lfStrikeOut;
    D.lfCharSet = S.lfCharSet;
    D.lfOutPrecision = S.lfOutPrecision;
    D.lfClipPrecision = S.lfClipPrecision;
    D.lfQuality = S.lfQuality;
    D.lfPitchAndFamily = S.lfPitchAndFamily;
}

LOGFONTW WideLogFont(const LOGFONTA& L) {
    LOGFONTW w;
    CopyFontFields(L, w);
    std::u16string name = AnsiToWide(L.lfFaceName, int(strnlen(L.lfFaceName, LF_FACESIZE)));
    for (size_t i = 0; i < name.size() && i < LF_FACESIZE - 1; ++i)
        w.lfFaceName[i] = name[i];
    return w;
}

LOGFONTA AnsiLogFont(const LOGFONTW& L) {
    LOGFONTA a;
    CopyFontFields(L, a);
    std::u16string name;
    for (int i = 0; i < LF_FACESIZE && L.lfFaceName[i] != 0; ++i)
        name.push_back(L.lfFaceName[i]);
    std::string s = WideToAnsi(name);
    std::strncpy(a.lfFaceName, s.c_str(), LF_FACESIZE - 1);
    return a;
}

std::string MapFontName(const std::string& FaceName, uint8_t PitchAndFamily) {
    std::string n = Lower(FaceName);
    static const char* mono[] = {"courier new",    "courier",  "fixedsys",         "terminal",
                                 "lucida console", "consolas", "dejavu sans mono", "monospace"};
    static const char* serif[] = {"times new roman", "times",        "georgia", "dejavu serif",
                                  "serif",           "book antiqua", "garamond"};
    for (const char* m : mono)
        if (n == m) return "DejaVu Sans Mono";
    for (const char* s : serif)
        if (n == s) return "DejaVu Serif";
    if (n.empty() || n == "ms sans serif" || n == "arial" || n == "tahoma" || n == "ms shell dlg" ||
        n == "ms shell dlg 2" || n == "microsoft sans serif" || n == "segoe ui" || n == "verdana" ||
        n == "system" || n == "dejavu sans" || n == "helvetica" || n == "sans serif") {
        if (n.empty() && ((PitchAndFamily & 3) == FIXED_PITCH || (PitchAndFamily & 0xF0) == FF_MODERN))
            return "DejaVu Sans Mono";
        if (n.empty() && (PitchAndFamily & 0xF0) == FF_ROMAN) return "DejaVu Serif";
        return "DejaVu Sans";
    }
    if ((PitchAndFamily & 3) == FIXED_PITCH || (PitchAndFamily & 0xF0) == FF_MODERN)
        return "DejaVu Sans Mono";
    if ((PitchAndFamily & 0xF0) == FF_ROMAN) return "DejaVu Serif";
    return "DejaVu Sans";
}

namespace {

QFont MakeQFont(const std::string& Family, int PixelSize, bool Bold, bool Italic) {
    QFont f(QString::fromStdString(Family));
    f.setPixelSize(std::max(1, PixelSize));
    f.setWeight(Bold ? QFont::Bold : QFont::Normal);
    f.setItalic(Italic);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(
        QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias | QFont::PreferMatch));
    return f;
}

std::mutex& FaceCacheLock() {
    static std::mutex m;
    return m;
}

// Realised faces by their font's key, with the tick of their last realisation.
struct TKeptFace {
    std::shared_ptr<TFontFace> Face;
    uint64_t Used = 0;
};

std::map<std::string, TKeptFace>& FaceCache() {
    static auto* c = new std::map<std::string, TKeptFace>;
    return *c;
}

// Lets go of the faces no font object holds any more beyond the UnusedFacesKept realised last (the
// caller holds FaceCacheLock).
void TrimFaces() {
    auto& cache = FaceCache();
    std::vector<std::pair<uint64_t, std::string>> unused;
    for (const auto& [key, kept] : cache)
        if (kept.Face.use_count() == 1) unused.emplace_back(kept.Used, key);
    if (unused.size() <= UnusedFacesKept) return;
    std::sort(unused.begin(), unused.end());
    for (size_t i = 0; i + UnusedFacesKept < unused.size(); ++i)
        cache.erase(unused[i].second);
}

// The glyph images kept for later drawings, the most recently used first, with their bytes: whole
// images by face and character, and the parts of glyphs too large to keep whole by the part's area too
// (text drawn again at the same place, or the same letter over and over, takes the same part).
struct TGlyphKey {
    const TFontFace* Face;
    char32_t C;
    QRect Part; // null for a whole image
    bool operator==(const TGlyphKey&) const = default;
};

struct TGlyphKeyHash {
    size_t operator()(const TGlyphKey& K) const {
        const uint64_t part = (uint64_t(uint32_t(K.Part.left())) * 0x100000001B3ull) ^
                              (uint64_t(uint32_t(K.Part.top())) << 21) ^
                              (uint64_t(uint32_t(K.Part.right())) << 7) ^
                              (uint64_t(uint32_t(K.Part.bottom())) << 42);
        return std::hash<const void*>()(K.Face) ^
               (std::hash<uint32_t>()(uint32_t(K.C)) * 0x9E3779B97F4A7C15ull) ^ std::hash<uint64_t>()(part);
    }
};

struct TGlyphCache {
    std::mutex Lock;
    std::list<std::pair<TGlyphKey, std::shared_ptr<const TGlyph>>> Order;
    std::unordered_map<TGlyphKey, decltype(Order)::iterator, TGlyphKeyHash> Index;
    uint64_t Bytes = 0;
};

TGlyphCache& GlyphCache() {
    static auto* c = new TGlyphCache;
    return *c;
}

uint64_t ImageBytes(const TGlyph& G) {
    // The pixels and what holds them.
    return G.Bits.size() + sizeof(TGlyph) + 64;
}

// Qt's fonts need an application object. A program that draws text into bitmaps before it has any
// window, or without windows at all (pxconvert drawing a metafile, the fuzz replays), gets one that
// draws offscreen (before this, such a program stopped at its first text).
void EnsureFontSystem() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr) return;
        static int argc = 3;
        static char name[] = "kelvor", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        new QApplication(argc, argv);
    });
}

std::shared_ptr<TFontFace> Realize(const LOGFONTW& L) {
    EnsureFontSystem();
    LOGFONTA a = AnsiLogFont(L);
    std::string family = MapFontName(a.lfFaceName, a.lfPitchAndFamily);
    bool bold = L.lfWeight >= FW_SEMIBOLD;
    bool italic = L.lfItalic != 0;
    int height = L.lfHeight;
    if (height == 0) height = -11;
    std::string key = family + "|" + std::to_string(height) + "|" + (bold ? "b" : "") + (italic ? "i" : "") +
                      (L.lfUnderline ? "u" : "") + (L.lfStrikeOut ? "s" : "") + "|" +
                      std::to_string(L.lfCharSet);
    std::lock_guard<std::mutex> g(FaceCacheLock());
    static uint64_t tick = 0;
    auto it = FaceCache().find(key);
    if (it != FaceCache().end()) {
        it->second.Used = ++tick;
        return it->second.Face;
    }
    int px;
    if (height < 0) {
        px = -height;
    } else {
        // A positive height is the cell height (ascent + descent): the largest size that fits it.
        QFontMetrics ref(MakeQFont(family, 100, bold, italic));
        double ratio = double(ref.ascent() + ref.descent()) / 100.0;
        px = std::max(1, int(height / ratio + 0.5));
        for (int tries = 0; tries < 4 && px > 1; ++tries) {
            QFontMetrics m(MakeQFont(family, px, bold, italic));
            if (m.ascent() + m.descent() <= height) break;
            --px;
        }
    }
    auto f = std::make_shared<TFontFace>();
    f->Font = MakeQFont(family, px, bold, italic);
    f->Family = family;
    f->PixelSize = px;
    QFontMetrics m(f->Font);
    f->Ascent = m.ascent();
    f->Descent = m.descent();
    f->InternalLeading = std::max(0, f->Ascent + f->Descent - px);
    f->ExternalLeading = std::max(0, m.leading());
    f->AveCharWidth = std::max(1, m.horizontalAdvance(QChar('x')));
    f->MaxCharWidth = std::max(f->AveCharWidth, m.maxWidth());
    f->Weight = bold ? FW_BOLD : FW_NORMAL;
    f->Italic = italic;
    f->Underline = L.lfUnderline != 0;
    f->StrikeOut = L.lfStrikeOut != 0;
    f->UnderlinePos = std::max(1, m.underlinePos());
    f->StrikeOutPos = std::max(1, m.strikeOutPos());
    f->LineWidth = std::max(1, m.lineWidth());
    f->FixedPitch = family == "DejaVu Sans Mono";
    f->CharSet = L.lfCharSet;
    FaceCache()[key] = TKeptFace{f, ++tick};
    TrimFaces();
    return f;
}

} // namespace

uint64_t GlyphCacheBytes() {
    TGlyphCache& c = GlyphCache();
    std::lock_guard<std::mutex> g(c.Lock);
    return c.Bytes;
}

size_t FacesKept() {
    std::lock_guard<std::mutex> g(FaceCacheLock());
    return FaceCache().size();
}

TFontFace::~TFontFace() {
    // Its images go with it: a face made later at the same address must not find them.
    TGlyphCache& c = GlyphCache();
    std::lock_guard<std::mutex> g(c.Lock);
    for (auto it = c.Order.begin(); it != c.Order.end();) {
        if (it->first.Face != this) {
            ++it;
            continue;
        }
        c.Bytes -= ImageBytes(*it->second);
        c.Index.erase(it->first);
        it = c.Order.erase(it);
    }
}

int TFontFace::AdvanceLocked(char32_t C) {
    auto it = Advances.find(C);
    if (it != Advances.end()) return it->second;
    char32_t cp = C;
    QFontMetrics m(Font);
    const int advance = C < 0x20 ? 0 : m.horizontalAdvance(QString::fromUcs4(&cp, 1));
    Advances.emplace(C, advance);
    return advance;
}

int TFontFace::Advance(char32_t C) {
    std::lock_guard<std::mutex> g(Lock);
    return AdvanceLocked(C);
}

QRect TFontFace::ImageArea(int Advance) const {
    const int pad = PixelSize + 4;
    return QRect(-pad, -Ascent - pad, std::max(1, Advance) + 2 * pad, Ascent + Descent + 2 * pad);
}

namespace {

std::vector<uint32_t>& GlyphScratch() {
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

} // namespace

void ReleaseGlyphScratch() {
    std::vector<uint32_t>().swap(GlyphScratch());
}

void TFontFace::Rasterise(char32_t C, const QRect& Area, TGlyph& Into) {
    Into.Left = Into.Top = Into.W = Into.H = 0;
    Into.Bits.clear();
    if (C <= 0x20 || C == 0xA0 || Area.isEmpty()) return;
    const uint64_t pixels = uint64_t(Area.width()) * uint64_t(Area.height());
    // Charged before it is made: a drawing that cannot pay for it stops here, the image not made.
    if (!ChargeFirst(pixels * GlyphWork)) return;
    ++FImagesMade;
    DrawWork().GlyphPixels += pixels;
    const QString s = QString::fromUcs4(&C, 1);
    // Drawn into memory kept for the drawing under way (a picture's glyphs are made one after another,
    // each of up to millions of pixels: fresh memory for each cost more than making it).
    std::vector<uint32_t>& scratch = GlyphScratch();
    if (scratch.size() < pixels) scratch.resize(size_t(pixels));
    QImage img(reinterpret_cast<uchar*>(scratch.data()), Area.width(), Area.height(), Area.width() * 4,
               QImage::Format_RGB32);
    img.fill(0xFF000000u);
    {
        QPainter p(&img);
        p.setFont(Font);
        p.setPen(Qt::white);
        p.drawText(QPoint(-Area.left(), -Area.top()), s);
    }
    const int iw = img.width(), ih = img.height();
    int l = iw, t = ih, r = -1, b = -1;
    for (int y = 0; y < ih; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < iw; ++x)
            if (((row[x] >> 8) & 0xFF) >= 128) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    }
    if (r < 0) return;
    Into.Left = Area.left() + l;
    Into.Top = Area.top() + t;
    Into.W = r - l + 1;
    Into.H = b - t + 1;
    Into.Bits.resize(size_t(Into.W) * size_t(Into.H));
    for (int y = 0; y < Into.H; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(t + y));
        for (int x = 0; x < Into.W; ++x)
            Into.Bits[size_t(y) * size_t(Into.W) + size_t(x)] = ((row[l + x] >> 8) & 0xFF) >= 128 ? 1 : 0;
    }
}

std::shared_ptr<const TGlyph> TFontFace::GlyphShown(char32_t C, const QRect& Visible) {
    // Whole images of up to a million pixels with their pad (a glyph of about 350 pixels) are made once
    // and kept for the next drawing; a larger one is rendered only within its ink's box and where it
    // shows, and that part is kept when it is no larger than a picture-filling letter.
    constexpr int64_t KeptPixels = int64_t(1) << 20;
    const QRect area = ImageArea(Advance(C));
    QRect part;
    if (int64_t(area.width()) * area.height() > KeptPixels) {
        std::lock_guard<std::mutex> g(Lock);
        const QRect ink = QFontMetrics(Font).boundingRect(QString::fromUcs4(&C, 1));
        const int margin = PixelSize / 16 + 4;
        part = ink.adjusted(-margin, -margin, margin, margin).intersected(area).intersected(Visible);
        if (part.isEmpty()) return std::make_shared<TGlyph>();
    }
    TGlyphCache& c = GlyphCache();
    const TGlyphKey key{this, C, part};
    {
        std::lock_guard<std::mutex> g(c.Lock);
        auto it = c.Index.find(key);
        if (it != c.Index.end()) {
            c.Order.splice(c.Order.begin(), c.Order, it->second);
            return it->second->second;
        }
    }
    auto made = std::make_shared<TGlyph>();
    {
        std::lock_guard<std::mutex> g(Lock);
        Rasterise(C, part.isNull() ? area : part, *made);
    }
    if (!DrawLimited()) ReleaseGlyphScratch();
    // An image the drawing stopped before making is not kept for the next one.
    if (DrawStopped()) return made;
    if (ImageBytes(*made) > GlyphCacheMaxBytes / 2) return made;
    std::lock_guard<std::mutex> g(c.Lock);
    // Another drawing may have made it meanwhile.
    auto it = c.Index.find(key);
    if (it != c.Index.end()) return it->second->second;
    c.Order.emplace_front(key, made);
    c.Index.emplace(key, c.Order.begin());
    c.Bytes += ImageBytes(*made);
    while (c.Bytes > GlyphCacheMaxBytes && c.Order.size() > 1) {
        c.Bytes -= ImageBytes(*c.Order.back().second);
        c.Index.erase(c.Order.back().first);
        c.Order.pop_back();
    }
    return made;
}

std::shared_ptr<TFontFace> FaceOf(HFONT Font) {
    TFontObject* f = AsFont(Font);
    if (f == nullptr) f = AsFont(Windows::GetStockObject(SYSTEM_FONT));
    if (!f->Face) f->Face = Realize(f->Log);
    return f->Face;
}

TFontFace& CurrentFace(TDC& D) {
    // The font object keeps the face alive while it is selected.
    return *FaceOf(D.S.Font);
}

// ANSI text is drawn and measured in the code page of the selected font's character set: Windows-1250
// for the Central European set, 1251 for the Cyrillic set, 1253 for the Greek set, the system's code
// page otherwise.
uint32_t TextCodePage(HDC DC) {
    TDC* d = LookupDC(DC);
    return CharsetCodePage(d != nullptr ? CurrentFace(*d).CharSet : DEFAULT_CHARSET);
}

uint32_t CharsetCodePage(uint8_t Charset) {
    switch (Charset) {
    case EASTEUROPE_CHARSET:
        return Codepages::CP_WINDOWS_1250;
    case RUSSIAN_CHARSET:
        return Codepages::CP_WINDOWS_1251;
    case GREEK_CHARSET:
        return Codepages::CP_WINDOWS_1253;
    default:
        return Codepages::CP_ACP;
    }
}

std::u16string TextToWide(HDC DC, const char* Text, int Count) {
    if (Text == nullptr) return std::u16string();
    if (Count < 0) Count = int(std::strlen(Text));
    return Codepages::AnsiToWide(std::string_view(Text, size_t(Count)), TextCodePage(DC));
}

} // namespace Gdi

namespace {

// UTF-16 to code points, with the index of each code point's first unit.
void Decode(const char16_t* Text, int Count, std::u32string& Out, std::vector<int>& Index) {
    Out.clear();
    Index.clear();
    Out.reserve(size_t(std::max(Count, 0)));
    Index.reserve(size_t(std::max(Count, 0)));
    for (int i = 0; i < Count; ++i) {
        char32_t c = Text[i];
        int at = i;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < Count && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        }
        Out.push_back(c);
        Index.push_back(at);
    }
}

// Visual order of a line by a reduced form of the bidirectional algorithm: strong letters, numbers
// following right-to-left text (European numbers after left-to-right letters go with them), neutrals
// between runs, then the runs reversed by level.
std::vector<int> VisualOrder(const std::u32string& S, bool RtlParagraph) {
    size_t n = S.size();
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    bool anyRtl = RtlParagraph;
    for (char32_t c : S) {
        QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL) anyRtl = true;
    }
    if (!anyRtl || n == 0) return order;
    int p = RtlParagraph ? 1 : 0;
    enum T { L, R, N, Num };
    std::vector<T> t(n);
    for (size_t i = 0; i < n; ++i) {
        switch (QChar::direction(S[i])) {
        case QChar::DirL:
            t[i] = L;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            t[i] = R;
            break;
        case QChar::DirEN:
        case QChar::DirAN:
            t[i] = Num;
            break;
        default:
            t[i] = N;
            break;
        }
    }
    std::vector<int> level(n, p);
    T lastStrong = p ? R : L;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] == L) {
            level[i] = p ? 2 : 0;
            lastStrong = L;
        } else if (t[i] == R) {
            level[i] = 1;
            lastStrong = R;
        } else if (t[i] == Num) {
            level[i] = lastStrong == R ? 2 : (p ? 2 : 0);
            // A European number after left-to-right letters reads as one of them, so that the spaces
            // around it join it to them ("in 60 px" stays one run in a right-to-left paragraph).
            if (lastStrong == L && QChar::direction(S[i]) == QChar::DirEN) t[i] = L;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (t[i] != N) continue;
        size_t j = i;
        while (j < n && t[j] == N)
            ++j;
        T before = p ? R : L, after = p ? R : L;
        for (size_t k = i; k-- > 0;)
            if (t[k] != N) {
                before = t[k] == L ? L : R;
                break;
            }
        if (j < n) after = t[j] == L ? L : R;
        int lv = before == after ? (before == L ? (p ? 2 : 0) : 1) : p;
        for (size_t k = i; k < j; ++k)
            level[k] = lv;
        i = j - 1;
    }
    int maxLevel = *std::max_element(level.begin(), level.end());
    for (int lv = maxLevel; lv >= 1; --lv) {
        size_t i = 0;
        while (i < n) {
            if (level[size_t(order[i])] < lv) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && level[size_t(order[j])] >= lv)
                ++j;
            std::reverse(order.begin() + ptrdiff_t(i), order.begin() + ptrdiff_t(j));
            i = j;
        }
    }
    return order;
}

struct TTextRun {
    std::u32string Chars;
    std::vector<int> Advances;
    int Width = 0;
};

// Lays a text out in visual order with its advances (lpDx per UTF-16 unit when given).
TTextRun Layout(TFontFace& F, const char16_t* Text, int Count, const int* Dx, int Extra, bool Rtl) {
    TTextRun run;
    std::u32string cps;
    std::vector<int> idx;
    Decode(Text, Count, cps, idx);
    std::vector<int> adv(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) {
        if (Dx != nullptr) {
            int end = i + 1 < cps.size() ? idx[i + 1] : Count;
            int a = 0;
            for (int k = idx[i]; k < end; ++k)
                a += Dx[k];
            adv[i] = a;
        } else {
            adv[i] = F.Advance(cps[i]) + Extra;
        }
    }
    std::vector<int> order = VisualOrder(cps, Rtl);
    for (int o : order) {
        char32_t c = cps[size_t(o)];
        run.Chars.push_back(c);
        run.Advances.push_back(adv[size_t(o)]);
        run.Width += adv[size_t(o)];
    }
    // Mirrored brackets inside right-to-left runs are rare in the texts drawn here; not applied.
    return run;
}

// Paints glyph images of a laid-out run with the text colour.
void PaintRun(TDC& D, const TSurface& S, TFontFace& F, const TTextRun& Run, int X, int Baseline,
              const QRect* ClipTo, COLORREF Color, bool Glyphs, bool Lines) {
    uint32_t value = ColorToValue(S, ResolveColor(D, Color));
    const std::span<const QRect> clip = ClipRects(D);
    QRect single;
    bool fast = S.Bpp == 32 && clip.size() == 1;
    if (fast) single = ClipTo != nullptr ? clip[0].intersected(*ClipTo) : clip[0];
    std::vector<TSpan> spans;
    int pen = X;
    if (Glyphs) {
        // A glyph's image lies within its advance widened by the face's pad on every side (as Glyph
        // makes it): one that cannot reach the clip is neither rasterised nor drawn, so a long run in a
        // huge font costs what shows of it.
        QRect reach = D.ClipBounds;
        if (ClipTo != nullptr) reach = reach.intersected(*ClipTo);
        const int pad = F.PixelSize + 4;
        const bool rowsShow =
            Baseline + F.Descent + pad >= reach.top() && Baseline - F.Ascent - pad <= reach.bottom();
        for (size_t i = 0; i < Run.Chars.size(); ++i) {
            if (!rowsShow || pen + std::max(1, F.Advance(Run.Chars[i])) + pad < reach.left() ||
                pen - pad > reach.right()) {
                pen += Run.Advances[i];
                continue;
            }
            const std::shared_ptr<const TGlyph> shown =
                F.GlyphShown(Run.Chars[i], reach.translated(-pen, -Baseline));
            const TGlyph& g = *shown;
            int gx = pen + g.Left, gy = Baseline + g.Top;
            if (!Charge(uint64_t(g.W) * uint64_t(g.H))) break;
            for (int y = 0; y < g.H; ++y) {
                const uint8_t* bits = g.Bits.data() + size_t(y) * size_t(g.W);
                int iy = gy + y;
                if (fast) {
                    if (iy < single.top() || iy > single.bottom()) continue;
                    auto* row = reinterpret_cast<uint32_t*>(S.Row(iy));
                    for (int x = 0; x < g.W; ++x) {
                        int ix = gx + x;
                        if (bits[x] && ix >= single.left() && ix <= single.right())
                            row[ix] = value | S.AlphaFill;
                    }
                    continue;
                }
                int x = 0;
                while (x < g.W) {
                    while (x < g.W && !bits[x])
                        ++x;
                    int s0 = x;
                    while (x < g.W && bits[x])
                        ++x;
                    if (x > s0) spans.push_back(TSpan{gx + s0, iy, x - s0});
                }
            }
            Charge(uint64_t(spans.size()) * SpanWork);
            // Each glyph's spans are painted before the next glyph's are made, so that a long run keeps
            // one glyph's at a time (they are all of one colour: the order makes no difference).
            if (!spans.empty()) {
                if (ClipTo != nullptr) ClipSpans(*ClipTo, spans);
                FillSpansRop2(D, S, spans, SolidPattern(value), R2_COPYPEN);
                spans.clear();
            }
            pen += Run.Advances[i];
        }
    }
    if (Lines && (F.Underline || F.StrikeOut)) {
        int w = Run.Width;
        for (int k = 0; k < F.LineWidth; ++k) {
            if (F.Underline) spans.push_back(TSpan{X, Baseline + F.UnderlinePos + k, w});
            if (F.StrikeOut) spans.push_back(TSpan{X, Baseline - F.StrikeOutPos + k, w});
        }
    }
    if (!spans.empty()) {
        if (ClipTo != nullptr) ClipSpans(*ClipTo, spans);
        FillSpansRop2(D, S, spans, SolidPattern(value), R2_COPYPEN);
    }
}

// A font turned by a quarter: 1 for an escapement of 900 (the text reads upward), -1 for -900 or 2700
// (downward), 0 otherwise (other escapements are drawn by PaintRotatedRun).
int QuarterTurn(const TDC& D) {
    const TFontObject* f = AsFont(D.S.Font);
    if (f == nullptr) return 0;
    const int e = ((f->Log.lfEscapement % 3600) + 3600) % 3600;
    return e == 900 ? 1 : e == 2700 ? -1 : 0;
}

// Text of a quarter-turned font: the level text's pixels, laid out as ExtTextOutCore lays them out from
// the reference point (X, Y) (logical coordinates), turned about that point. Underlines and the clip
// rectangle of the options are not drawn turned.
void PaintTurnedRun(TDC& D, const TSurface& S, TFontFace& F, const TTextRun& Run, int Turn, int X, int Y,
                    int Left, int Baseline) {
    const QPoint off = ImageOffset(D);
    auto turned = [&](int UX, int UY) {
        const int dx = UX - X, dy = UY - Y;
        return (Turn > 0 ? QPoint(X + dy, Y - dx) : QPoint(X - dy, Y + dx)) + off;
    };
    // The level point an image point comes from.
    auto level = [&](QPoint P) {
        const QPoint q = P - off;
        return Turn > 0 ? QPoint(X + Y - q.y(), Y + q.x() - X) : QPoint(X + q.y() - Y, Y + X - q.x());
    };
    if (Run.Width <= 0) return;
    // The surface in level coordinates: what of a glyph can show.
    const QPoint sa = level(QPoint(0, 0)), sb = level(QPoint(S.Width - 1, S.Height - 1));
    const QRect shows(QPoint(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y())),
                      QPoint(std::max(sa.x(), sb.x()), std::max(sa.y(), sb.y())));
    const QPoint a = turned(Left, Baseline - F.Ascent),
                 b = turned(Left + Run.Width - 1, Baseline + F.Descent - 1);
    const QRect cell(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    if (D.S.BkMode == OPAQUE)
        FillRectRop3(D, S, cell, SolidPattern(ColorToValue(S, ResolveColor(D, D.S.BkColor))), 0xF0);
    std::vector<TSpan> spans;
    int pen = Left;
    for (size_t i = 0; i < Run.Chars.size(); ++i) {
        // A glyph whose turned cell (with its overhang) misses the surface is not rendered.
        const int m = F.PixelSize + 4;
        const QPoint ca = turned(pen - m, Baseline - F.Ascent - m),
                     cb = turned(pen + std::max(Run.Advances[i], 0) + m, Baseline + F.Descent + m);
        if (!QRect(QPoint(std::min(ca.x(), cb.x()), std::min(ca.y(), cb.y())),
                   QPoint(std::max(ca.x(), cb.x()), std::max(ca.y(), cb.y())))
                 .intersects(QRect(0, 0, S.Width, S.Height))) {
            pen += Run.Advances[i];
            continue;
        }
        const std::shared_ptr<const TGlyph> shown =
            F.GlyphShown(Run.Chars[i], shows.translated(-pen, -Baseline));
        const TGlyph& g = *shown;
        const int gx = pen + g.Left, gy = Baseline + g.Top;
        if (!Charge(uint64_t(g.W) * uint64_t(g.H))) break;
        // A column of the glyph lands on a row of the surface: its ink runs are that row's spans.
        for (int x = 0; x < g.W; ++x)
            for (int y = 0; y < g.H; ++y) {
                if (!g.Bits[size_t(y) * size_t(g.W) + size_t(x)]) continue;
                const QPoint p = turned(gx + x, gy + y);
                TSpan* last = spans.empty() ? nullptr : &spans.back();
                if (last != nullptr && last->Y == p.y() && last->X + last->N == p.x()) {
                    ++last->N;
                } else if (last != nullptr && last->Y == p.y() && last->X == p.x() + 1) {
                    --last->X;
                    ++last->N;
                } else {
                    spans.push_back(TSpan{p.x(), p.y(), 1});
                }
            }
        Charge(uint64_t(spans.size()) * SpanWork);
        // Painted glyph by glyph (all of one colour), so that a long run keeps one glyph's spans at once.
        if (!spans.empty()) {
            FillSpansRop2(D, S, spans, SolidPattern(ColorToValue(S, ResolveColor(D, D.S.TextColor))),
                          R2_COPYPEN);
            spans.clear();
        }
        pen += Run.Advances[i];
    }
    Touch(D, cell.adjusted(-F.PixelSize / 2, -F.PixelSize, F.PixelSize / 2, F.PixelSize));
}

// The escapement of the selected font in tenths of a degree, 0 to 3599.
int EscapementOf(const TDC& D) {
    const TFontObject* f = AsFont(D.S.Font);
    return f == nullptr ? 0 : ((f->Log.lfEscapement % 3600) + 3600) % 3600;
}

// Text turned by an escapement other than a quarter: laid out level as ExtTextOutCore lays it out from
// the reference point (X, Y) (logical coordinates), then turned about that point counter-clockwise by
// Tenths of a degree. Each pixel of the turned cell takes the level pixel it comes from, so the glyphs
// keep their shape at every angle; an opaque background fills the turned cell. Underlines and the clip
// rectangle of the options are not drawn turned.
void PaintRotatedRun(TDC& D, const TSurface& S, TFontFace& F, const TTextRun& Run, int Tenths, int X, int Y,
                     int Left, int Baseline) {
    const int w = Run.Width, h = F.Ascent + F.Descent;
    if (w <= 0 || h <= 0) return;
    const double a = Tenths * M_PI / 1800, c = std::cos(a), sn = std::sin(a);
    const double top = Baseline - F.Ascent;
    const QPoint off = ImageOffset(D);
    // Where a level point lands, in image coordinates.
    const auto turnedAt = [&](double UX, double UY) {
        const double dx = UX - X, dy = UY - Y;
        return QPointF(X + dx * c + dy * sn + off.x(), Y - dx * sn + dy * c + off.y());
    };
    // What of the level cell the surface's pixels come from: all a glyph can show of itself.
    double lx0 = 1e300, ly0 = 1e300, lx1 = -1e300, ly1 = -1e300;
    for (const auto& [px, py] :
         {std::pair<double, double>{0, 0}, {S.Width, 0}, {0, S.Height}, {S.Width, S.Height}}) {
        const double tx = px - off.x() - X, ty = py - off.y() - Y;
        const double lx = X + tx * c - ty * sn, ly = Y + tx * sn + ty * c;
        lx0 = std::min(lx0, lx), ly0 = std::min(ly0, ly), lx1 = std::max(lx1, lx), ly1 = std::max(ly1, ly);
    }
    const QRect cellRect(Left, int(top), w, h);
    const QRect shows =
        cellRect.intersected(QRect(QPoint(int(std::max(lx0, -1e9)) - 2, int(std::max(ly0, -1e9)) - 2),
                                   QPoint(int(std::min(lx1, 1e9)) + 2, int(std::min(ly1, 1e9)) + 2)));
    // The level text's ink over that part of the cell (however long the run, the part that can show);
    // a glyph whose turned cell (with its overhang) misses the surface is not rendered.
    const int sw = std::max(0, shows.width()), sh = std::max(0, shows.height());
    std::vector<uint8_t> ink(size_t(sw) * size_t(sh), 0);
    Charge(uint64_t(sw) * uint64_t(sh));
    const int inkLeft = shows.left() - Left, inkTop = shows.top() - int(top);
    int pen = Left;
    for (size_t i = 0; i < Run.Chars.size(); ++i) {
        const int m = F.PixelSize + 4;
        QPolygonF cell;
        for (const auto& [ux, uy] : {std::pair<double, double>{pen - m, top - m},
                                     {pen + std::max(Run.Advances[i], 0) + m, top - m},
                                     {pen - m, top + h + m},
                                     {pen + std::max(Run.Advances[i], 0) + m, top + h + m}})
            cell << turnedAt(ux, uy);
        if (!cell.boundingRect().intersects(QRectF(0, 0, S.Width, S.Height))) {
            pen += Run.Advances[i];
            continue;
        }
        const std::shared_ptr<const TGlyph> shown =
            F.GlyphShown(Run.Chars[i], shows.translated(-pen, -Baseline));
        const TGlyph& g = *shown;
        const int gx = pen + g.Left - Left, gy = F.Ascent + g.Top;
        if (!Charge(uint64_t(g.W) * uint64_t(g.H))) break;
        for (int y = 0; y < g.H; ++y)
            for (int x = 0; x < g.W; ++x) {
                const int ix = gx + x - inkLeft, iy = gy + y - inkTop;
                if (g.Bits[size_t(y) * size_t(g.W) + size_t(x)] && ix >= 0 && ix < sw && iy >= 0 && iy < sh)
                    ink[size_t(iy) * size_t(sw) + size_t(ix)] = 1;
            }
        pen += Run.Advances[i];
    }
    // The turned cell's box, in logical pixels, cut to the surface.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& [ux, uy] :
         {std::pair<double, double>{Left, top}, {Left + w, top}, {Left, top + h}, {Left + w, top + h}}) {
        const double dx = ux - X, dy = uy - Y;
        const double tx = X + dx * c + dy * sn, ty = Y - dx * sn + dy * c;
        x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
    }
    const QRect box = QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                            QPoint(int(std::ceil(x1)), int(std::ceil(y1))))
                          .translated(off)
                          .intersected(QRect(0, 0, S.Width, S.Height));
    std::vector<TSpan> text, back;
    const bool opaque = D.S.BkMode == OPAQUE;
    if (!box.isEmpty()) Charge(uint64_t(box.width()) * uint64_t(box.height()));
    for (int py = box.top(); py <= box.bottom(); ++py)
        for (int px = box.left(); px <= box.right(); ++px) {
            // The level point this pixel's centre comes from.
            const double tx = px - off.x() + 0.5 - X, ty = py - off.y() + 0.5 - Y;
            const double lx = X + tx * c - ty * sn - Left, ly = Y + tx * sn + ty * c - top;
            if (lx < 0 || ly < 0 || lx >= w || ly >= h) continue;
            const int ix = int(lx) - inkLeft, iy = int(ly) - inkTop;
            const bool on =
                ix >= 0 && ix < sw && iy >= 0 && iy < sh && ink[size_t(iy) * size_t(sw) + size_t(ix)] != 0;
            if (!on && !opaque) continue;
            std::vector<TSpan>& v = on ? text : back;
            if (!v.empty() && v.back().Y == py && v.back().X + v.back().N == px)
                ++v.back().N;
            else
                v.push_back(TSpan{px, py, 1});
        }
    if (!back.empty())
        FillSpansRop2(D, S, back, SolidPattern(ColorToValue(S, ResolveColor(D, D.S.BkColor))), R2_COPYPEN);
    if (!text.empty())
        FillSpansRop2(D, S, text, SolidPattern(ColorToValue(S, ResolveColor(D, D.S.TextColor))), R2_COPYPEN);
    Touch(D, box);
}

BOOL ExtTextOutCore(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text, int Count,
                    const int* Dx) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    if (Count < 0) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    // A text the drawing cannot afford is not laid out.
    if (!Charge(uint64_t(Count) * CharWork)) return 1;
    TFontFace& f = CurrentFace(*d);
    UINT align = d->S.TextAlign;
    bool rtl = (Options & ETO_RTLREADING) != 0 || (align & TA_RTLREADING) != 0;
    TTextRun run =
        Text != nullptr ? Layout(f, Text, Count, Dx, Dx != nullptr ? 0 : d->S.CharExtra, rtl) : TTextRun();
    if (align & TA_UPDATECP) {
        X = d->S.CurPos.X;
        Y = d->S.CurPos.Y;
    }
    int left = X;
    if ((align & TA_CENTER) == TA_CENTER)
        left = X - run.Width / 2;
    else if (align & TA_RIGHT)
        left = X - run.Width;
    int baseline;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = Y;
    else if (align & TA_BOTTOM)
        baseline = Y - f.Descent;
    else
        baseline = Y + f.Ascent;
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT)
            d->S.CurPos.X = X - run.Width;
        else
            d->S.CurPos.X = X + run.Width;
    }
    if (const int tenths = EscapementOf(*d); tenths != 0) {
        if ((Options & ETO_OPAQUE) != 0 && Rect != nullptr) {
            const QRect o = ImageRect(*d, *Rect);
            FillRectRop3(*d, s, o, SolidPattern(ColorToValue(s, ResolveColor(*d, d->S.BkColor))), 0xF0);
            Touch(*d, o);
        }
        // Quarter turns move the level pixels exactly; other angles sample them.
        if (const int turn = QuarterTurn(*d); turn != 0)
            PaintTurnedRun(*d, s, f, run, turn, X, Y, left, baseline);
        else
            PaintRotatedRun(*d, s, f, run, tenths, X, Y, left, baseline);
        return 1;
    }
    QPoint off = ImageOffset(*d);
    QRect clipRect;
    bool clipped = (Options & ETO_CLIPPED) != 0 && Rect != nullptr;
    if (clipped) clipRect = ImageRect(*d, *Rect);
    QRect cell(left + off.x(), baseline - f.Ascent + off.y(), run.Width, f.Ascent + f.Descent);
    COLORREF bk = ResolveColor(*d, d->S.BkColor);
    if ((Options & ETO_OPAQUE) != 0 && Rect != nullptr) {
        QRect o = ImageRect(*d, *Rect);
        FillRectRop3(*d, s, o, SolidPattern(ColorToValue(s, bk)), 0xF0);
        Touch(*d, o);
    } else if (d->S.BkMode == OPAQUE && run.Width > 0) {
        QRect o = clipped ? cell.intersected(clipRect) : cell;
        FillRectRop3(*d, s, o, SolidPattern(ColorToValue(s, bk)), 0xF0);
    }
    if (!run.Chars.empty())
        PaintRun(*d, s, f, run, left + off.x(), baseline + off.y(), clipped ? &clipRect : nullptr,
                 d->S.TextColor, true, true);
    // Glyphs may reach beyond the cell (overhangs, marks above capitals).
    Touch(*d, cell.adjusted(-f.PixelSize, -f.PixelSize / 2, f.PixelSize, f.PixelSize / 2));
    return 1;
}

} // namespace

namespace Windows {

BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text, UINT Count,
                 const int* Dx) {
    return ExtTextOutCore(DC, X, Y, Options, Rect, Text, int(Count), Dx);
}

BOOL ExtTextOut(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char* Text, UINT Count,
                const int* Dx) {
    std::u16string w = TextToWide(DC, Text, int(Count));
    return ExtTextOutCore(DC, X, Y, Options, Rect, w.c_str(), int(w.size()), Dx);
}

BOOL TextOutW(HDC DC, int X, int Y, const char16_t* Text, int Count) {
    return ExtTextOutCore(DC, X, Y, 0, nullptr, Text, Count, nullptr);
}

BOOL TextOut(HDC DC, int X, int Y, const char* Text, int Count) {
    std::u16string w = TextToWide(DC, Text, Count);
    return ExtTextOutCore(DC, X, Y, 0, nullptr, w.c_str(), int(w.size()), nullptr);
}

BOOL GetTextExtentExPointW(HDC DC, const char16_t* Text, int Count, int MaxExtent, int* Fit, int* Dx,
                           SIZE* Size) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Count < 0 || (Text == nullptr && Count > 0)) return 0;
    TFontFace& f = CurrentFace(*d);
    int total = 0, fit = 0;
    bool stop = false;
    for (int i = 0; i < Count; ++i) {
        char32_t c = Text[i];
        bool pair =
            c >= 0xD800 && c < 0xDC00 && i + 1 < Count && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000;
        if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
        total += f.Advance(c) + d->S.CharExtra;
        if (Dx != nullptr) Dx[i] = total;
        if (pair) {
            ++i;
            if (Dx != nullptr) Dx[i] = total;
        }
        if (!stop && (MaxExtent < 0 || total <= MaxExtent))
            fit = i + 1;
        else
            stop = true;
    }
    if (Fit != nullptr) *Fit = fit;
    if (Size != nullptr) *Size = SIZE{total, f.Ascent + f.Descent};
    return 1;
}

BOOL GetTextExtentPoint32W(HDC DC, const char16_t* Text, int Count, SIZE* Size) {
    return GetTextExtentExPointW(DC, Text, Count, -1, nullptr, nullptr, Size);
}

BOOL GetTextExtentPoint32(HDC DC, const char* Text, int Count, SIZE* Size) {
    std::u16string w = TextToWide(DC, Text, Count);
    return GetTextExtentExPointW(DC, w.c_str(), int(w.size()), -1, nullptr, nullptr, Size);
}

BOOL GetTextExtentExPoint(HDC DC, const char* Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size) {
    std::u16string w = TextToWide(DC, Text, Count);
    return GetTextExtentExPointW(DC, w.c_str(), int(w.size()), MaxExtent, Fit, Dx, Size);
}

static int TabbedWidth(TDC& D, const std::u16string& W, int TabPositions, const int* TabStops, int Origin,
                       std::vector<std::pair<int, std::u16string>>* Pieces) {
    TFontFace& f = CurrentFace(D);
    int x = 0;
    std::u16string cur;
    int start = 0;
    auto nextTab = [&](int at) {
        if (TabPositions <= 0 || TabStops == nullptr) {
            int t = 8 * f.AveCharWidth;
            return ((at - Origin) / t + 1) * t + Origin;
        }
        if (TabPositions == 1) {
            int t = std::max(1, TabStops[0]);
            return ((at - Origin) / t + 1) * t + Origin;
        }
        for (int i = 0; i < TabPositions; ++i)
            if (TabStops[i] + Origin > at) return TabStops[i] + Origin;
        return at + f.AveCharWidth;
    };
    for (char16_t c : W) {
        if (c == u'\t') {
            if (Pieces != nullptr && !cur.empty()) Pieces->push_back({start, cur});
            cur.clear();
            x = nextTab(x);
            start = x;
            continue;
        }
        cur.push_back(c);
        x += f.Advance(c) + D.S.CharExtra;
    }
    if (Pieces != nullptr && !cur.empty()) Pieces->push_back({start, cur});
    return x;
}

DWORD GetTabbedTextExtentW(HDC DC, const char16_t* Text, int Count, int TabPositions, const int* TabStops) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Count < 0 || (Text == nullptr && Count > 0)) return 0;
    const std::u16string w(Text != nullptr ? Text : u"", static_cast<size_t>(Count));
    int width = TabbedWidth(*d, w, TabPositions, TabStops, 0, nullptr);
    TFontFace& f = CurrentFace(*d);
    return DWORD(width & 0xFFFF) | DWORD(f.Ascent + f.Descent) << 16;
}

DWORD GetTabbedTextExtent(HDC DC, const char* Text, int Count, int TabPositions, const int* TabStops) {
    const std::u16string w = TextToWide(DC, Text, Count);
    return GetTabbedTextExtentW(DC, w.c_str(), static_cast<int>(w.size()), TabPositions, TabStops);
}

LONG TabbedTextOut(HDC DC, int X, int Y, const char* Text, int Count, int TabPositions, const int* TabStops,
                   int TabOrigin) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    std::u16string w = TextToWide(DC, Text, Count);
    std::vector<std::pair<int, std::u16string>> pieces;
    int width = TabbedWidth(*d, w, TabPositions, TabStops, TabOrigin - X, &pieces);
    for (auto& p : pieces)
        ExtTextOutCore(DC, X + p.first, Y, 0, nullptr, p.second.c_str(), int(p.second.size()), nullptr);
    TFontFace& f = CurrentFace(*d);
    return LONG(width & 0xFFFF) | LONG(f.Ascent + f.Descent) << 16;
}

DWORD GetCharacterPlacementW(HDC DC, const char16_t* Text, int Count, int MaxExtent, GCP_RESULTSW* Results,
                             DWORD Flags) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Count < 0 || (Text == nullptr && Count > 0)) return 0;
    TFontFace& f = CurrentFace(*d);
    // One entry per UTF-16 unit; the second unit of a pair gets no advance of its own.
    std::vector<int> adv(static_cast<size_t>(Count), 0);
    std::u32string cps;
    std::vector<int> idx;
    Decode(Text, Count, cps, idx);
    for (size_t i = 0; i < cps.size(); ++i)
        adv[size_t(idx[i])] = f.Advance(cps[i]) + d->S.CharExtra;
    std::vector<int> order(cps.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    if (Flags & GCP_REORDER) order = VisualOrder(cps, (d->S.TextAlign & TA_RTLREADING) != 0);
    int width = 0, fit = 0;
    for (int i = 0; i < Count; ++i) {
        width += adv[size_t(i)];
        if ((Flags & GCP_MAXEXTENT) == 0 || width <= MaxExtent) fit = i + 1;
    }
    if (Results != nullptr) {
        UINT n = std::min<UINT>(Results->nGlyphs, UINT(Count));
        if (Results->lpDx != nullptr)
            for (UINT i = 0; i < n; ++i)
                Results->lpDx[i] = adv[i];
        // Visual position of each logical character, its caret x, and the text in visual order.
        std::vector<int> visualOf(cps.size());
        for (size_t v = 0; v < order.size(); ++v)
            visualOf[size_t(order[v])] = int(v);
        std::vector<int> x(order.size() + 1, 0);
        for (size_t v = 0; v < order.size(); ++v)
            x[v + 1] = x[v] + f.Advance(cps[size_t(order[v])]) + d->S.CharExtra;
        for (size_t i = 0; i < cps.size(); ++i) {
            UINT unit = UINT(idx[i]);
            if (unit >= n) continue;
            if (Results->lpOrder != nullptr) Results->lpOrder[unit] = UINT(visualOf[i]);
            if (Results->lpCaretPos != nullptr) Results->lpCaretPos[unit] = x[size_t(visualOf[i])];
        }
        if (Results->lpOutString != nullptr || Results->lpGlyphs != nullptr) {
            std::u16string out;
            for (int o : order) {
                char32_t c = cps[size_t(o)];
                if (c >= 0x10000) {
                    out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                    out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    out.push_back(char16_t(c));
                }
            }
            for (UINT i = 0; i < n && i < out.size(); ++i) {
                if (Results->lpOutString != nullptr) Results->lpOutString[i] = out[i];
                if (Results->lpGlyphs != nullptr) Results->lpGlyphs[i] = out[i];
            }
        }
        if (Results->lpClass != nullptr)
            for (UINT i = 0; i < n; ++i)
                Results->lpClass[i] = 0;
        Results->nGlyphs = n;
        Results->nMaxFit = fit;
    }
    return DWORD(width & 0xFFFF) | DWORD(f.Ascent + f.Descent) << 16;
}

BOOL GetCharWidth32W(HDC DC, UINT First, UINT Last, int* Widths) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Widths == nullptr || Last < First) return 0;
    TFontFace& f = CurrentFace(*d);
    for (UINT c = First; c <= Last; ++c)
        Widths[c - First] = f.Advance(char32_t(c));
    return 1;
}

BOOL GetCharWidth32(HDC DC, UINT First, UINT Last, int* Widths) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Widths == nullptr || Last < First || Last > 255) return 0;
    TFontFace& f = CurrentFace(*d);
    const uint32_t codePage = CharsetCodePage(f.CharSet);
    for (UINT c = First; c <= Last; ++c) {
        char ch = char(c);
        std::u16string w = Codepages::AnsiToWide(std::string_view(&ch, 1), codePage);
        Widths[c - First] = f.Advance(w[0]);
    }
    return 1;
}

template <typename TM> static void FillMetrics(TFontFace& f, TM& m) {
    m.tmHeight = f.Ascent + f.Descent;
    m.tmAscent = f.Ascent;
    m.tmDescent = f.Descent;
    m.tmInternalLeading = f.InternalLeading;
    m.tmExternalLeading = f.ExternalLeading;
    m.tmAveCharWidth = f.AveCharWidth;
    m.tmMaxCharWidth = f.MaxCharWidth;
    m.tmWeight = f.Weight;
    m.tmOverhang = 0;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = f.Italic ? 1 : 0;
    m.tmUnderlined = f.Underline ? 1 : 0;
    m.tmStruckOut = f.StrikeOut ? 1 : 0;
    // As on the platform, the low bit set means a variable-pitch font.
    m.tmPitchAndFamily =
        BYTE((f.FixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
             (f.FixedPitch ? FF_MODERN : (f.Family == "DejaVu Serif" ? FF_ROMAN : FF_SWISS)));
    m.tmCharSet = f.CharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.CharSet;
}

BOOL GetTextMetrics(HDC DC, TEXTMETRICA* Metrics) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Metrics == nullptr) return 0;
    FillMetrics(CurrentFace(*d), *Metrics);
    return 1;
}

BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Metrics == nullptr) return 0;
    FillMetrics(CurrentFace(*d), *Metrics);
    Metrics->tmLastChar = 0xFFFF;
    return 1;
}

int GetTextFaceW(HDC DC, int Count, char16_t* FaceName) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    TFontObject* f = AsFont(d->S.Font);
    std::u16string name;
    if (f != nullptr)
        for (int i = 0; i < LF_FACESIZE && f->Log.lfFaceName[i] != 0; ++i)
            name.push_back(f->Log.lfFaceName[i]);
    if (name.empty()) name = u"System";
    if (FaceName == nullptr) return int(name.size()) + 1;
    int n = std::min(int(name.size()), Count - 1);
    if (n < 0) return 0;
    std::copy(name.begin(), name.begin() + n, FaceName);
    FaceName[n] = 0;
    return n;
}

int GetTextFace(HDC DC, int Count, char* FaceName) {
    char16_t buf[LF_FACESIZE + 1] = {};
    int n = GetTextFaceW(DC, LF_FACESIZE + 1, buf);
    if (n <= 0) return 0;
    std::string a = WideToAnsi(std::u16string(buf));
    if (FaceName == nullptr) return int(a.size()) + 1;
    int c = std::min(int(a.size()), Count - 1);
    if (c < 0) return 0;
    std::memcpy(FaceName, a.data(), size_t(c));
    FaceName[c] = 0;
    return c;
}

} // namespace Windows

// ---- DrawText --------------------------------------------------------------------------------------

namespace {

struct TDrawLine {
    std::u16string Text; // prefix characters removed, tabs kept
    int Prefix = -1;     // index of the underlined character
};

struct TDrawText {
    TDC& D;
    TFontFace& F;
    UINT Format;
    int TabWidth;
    int Extra;

    // Width of a line, with tabs expanded when asked.
    int Width(const std::u16string& S) const {
        int x = 0;
        for (char16_t c : S) {
            if (c == u'\t' && (Format & DT_EXPANDTABS)) {
                x = (x / TabWidth + 1) * TabWidth;
                continue;
            }
            x += F.Advance(c) + Extra;
        }
        return x;
    }

    // x of character Index within the line.
    int XOf(const std::u16string& S, int Index) const { return Width(S.substr(0, size_t(Index))); }
};

// Removes "&" prefixes; "&&" stands for one "&".
TDrawLine StripPrefix(const std::u16string& S, bool NoPrefix) {
    TDrawLine l;
    if (NoPrefix) {
        l.Text = S;
        return l;
    }
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == u'&' && i + 1 < S.size()) {
            ++i;
            if (S[i] != u'&') l.Prefix = int(l.Text.size());
        }
        l.Text.push_back(S[i]);
    }
    return l;
}

// Shortens a line to Width: at the end, or in the middle of a path keeping its last element.
void Ellipsize(const TDrawText& T, TDrawLine& L, int Width, UINT Format) {
    if (T.Width(L.Text) <= Width) return;
    const std::u16string dots = u"...";
    if (Format & DT_PATH_ELLIPSIS) {
        size_t slash = L.Text.find_last_of(u"\\/");
        if (slash != std::u16string::npos && slash > 0) {
            std::u16string head = L.Text.substr(0, slash), tail = L.Text.substr(slash);
            while (!head.empty() && T.Width(head + dots + tail) > Width)
                head.pop_back();
            if (T.Width(head + dots + tail) <= Width) {
                L.Text = head + dots + tail;
                if (L.Prefix >= int(head.size())) L.Prefix = -1;
                return;
            }
        }
    }
    std::u16string s = L.Text;
    while (!s.empty() && T.Width(s + dots) > Width)
        s.pop_back();
    if (Format & DT_WORD_ELLIPSIS) {
        // Prefer to cut at the end of a word when the cut lies inside one.
        size_t sp = s.find_last_of(u' ');
        if (sp != std::u16string::npos && sp > 0 && s.size() < L.Text.size() && L.Text[s.size()] != u' ')
            s.resize(sp);
    }
    L.Text = s + dots;
    if (L.Prefix >= int(s.size())) L.Prefix = -1;
}

int DrawTextCore(HDC DC, std::u16string& Text, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params,
                 bool& Modified) {
    Modified = false;
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    TFontFace& f = CurrentFace(*d);
    int tabChars = 8;
    if (Format & DT_TABSTOP) {
        tabChars = int((Format >> 8) & 0xFF);
        Format &= ~0xFF00u;
    }
    if (Params != nullptr && Params->iTabLength > 0) tabChars = Params->iTabLength;
    TDrawText T{*d, f, Format, std::max(1, tabChars * f.AveCharWidth), d->S.CharExtra};
    int lineHeight = f.Ascent + f.Descent + ((Format & DT_EXTERNALLEADING) ? f.ExternalLeading : 0);
    RECT r = *Rect;
    if (Params != nullptr) {
        r.Left += Params->iLeftMargin;
        r.Right -= Params->iRightMargin;
    }
    bool calc = (Format & DT_CALCRECT) != 0;
    bool single = (Format & DT_SINGLELINE) != 0;
    bool noPrefix = (Format & DT_NOPREFIX) != 0;
    int width = r.Right - r.Left;
    if (Text.empty()) {
        if (calc) {
            Rect->Right = Rect->Left;
            Rect->Bottom = Rect->Top;
        }
        return 0;
    }
    // Split into paragraphs, then lines.
    std::vector<std::u16string> paras;
    if (single) {
        paras.push_back(Text);
    } else {
        std::u16string cur;
        for (size_t i = 0; i < Text.size(); ++i) {
            char16_t c = Text[i];
            if (c == u'\r' || c == u'\n') {
                paras.push_back(cur);
                cur.clear();
                if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
                continue;
            }
            cur.push_back(c);
        }
        paras.push_back(cur);
        if (!paras.empty() && paras.back().empty() && paras.size() > 1) paras.pop_back();
    }
    std::vector<TDrawLine> lines;
    bool wrap = (Format & DT_WORDBREAK) != 0 && !single;
    for (const std::u16string& para : paras) {
        TDrawLine whole = StripPrefix(para, noPrefix);
        if (!wrap || T.Width(whole.Text) <= width) {
            lines.push_back(whole);
            continue;
        }
        // Word wrap on the text with prefixes removed; the underline follows its character.
        const std::u16string& s = whole.Text;
        size_t pos = 0;
        while (pos < s.size()) {
            size_t end = pos, lastBreak = std::u16string::npos;
            int x = 0;
            while (end < s.size()) {
                char16_t c = s[end];
                int w = (c == u'\t' && (Format & DT_EXPANDTABS)) ? ((x / T.TabWidth + 1) * T.TabWidth - x)
                                                                 : f.Advance(c) + T.Extra;
                if (c == u' ' || c == u'\t') lastBreak = end;
                if (x + w > width && end > pos && c != u' ') break;
                x += w;
                ++end;
            }
            size_t next;
            if (end < s.size()) {
                if (lastBreak != std::u16string::npos && lastBreak > pos) {
                    next = lastBreak + 1;
                    end = lastBreak;
                } else if ((Format & DT_EDITCONTROL) == 0) {
                    // A word wider than the rectangle is not broken (only edit-control text is): it
                    // stays whole on its own line, cut with an ellipsis when asked.
                    size_t sp = s.find_first_of(u" \t", end);
                    next = sp == std::u16string::npos ? s.size() : sp + 1;
                    end = sp == std::u16string::npos ? s.size() : sp;
                } else {
                    next = end;
                }
            } else {
                next = end;
            }
            TDrawLine l;
            l.Text = s.substr(pos, end - pos);
            while (!l.Text.empty() && l.Text.back() == u' ')
                l.Text.pop_back();
            if (whole.Prefix >= int(pos) && whole.Prefix < int(end)) l.Prefix = whole.Prefix - int(pos);
            lines.push_back(l);
            pos = next;
            while (pos < s.size() && s[pos] == u' ' && next != pos)
                ++pos;
        }
    }
    UINT ellipsis = Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (ellipsis != 0 && width > 0) {
        if (single || lines.size() == 1) {
            Ellipsize(T, lines[0], width, Format);
            if ((Format & DT_MODIFYSTRING) && lines[0].Text != StripPrefix(Text, noPrefix).Text) {
                Text = lines[0].Text;
                Modified = true;
            }
        } else {
            for (TDrawLine& l : lines)
                if (T.Width(l.Text) > width && (Format & (DT_WORD_ELLIPSIS | DT_END_ELLIPSIS)))
                    Ellipsize(T, l, width, Format);
        }
    }
    int maxW = 0;
    for (const TDrawLine& l : lines)
        maxW = std::max(maxW, T.Width(l.Text));
    int total = int(lines.size()) * lineHeight;
    if (calc) {
        Rect->Right =
            Rect->Left + maxW + (Params != nullptr ? Params->iLeftMargin + Params->iRightMargin : 0);
        Rect->Bottom = Rect->Top + total;
        if (Params != nullptr) Params->uiLengthDrawn = UINT(Text.size());
        return total;
    }
    int y = r.Top;
    if (single && (Format & DT_VCENTER))
        y = r.Top + (r.Bottom - r.Top - lineHeight) / 2;
    else if (single && (Format & DT_BOTTOM))
        y = r.Bottom - lineHeight;
    TSurface s = SurfaceOf(*d);
    bool clip = (Format & DT_NOCLIP) == 0;
    RECT clipR = *Rect;
    bool rtl = (Format & DT_RTLREADING) != 0;
    bool showText = (Format & DT_PREFIXONLY) == 0;
    bool showPrefix = (Format & DT_HIDEPREFIX) == 0;
    int firstY = y;
    for (const TDrawLine& l : lines) {
        int lw = T.Width(l.Text);
        int x = r.Left;
        if (Format & DT_CENTER)
            x = r.Left + (width - lw) / 2;
        else if (Format & DT_RIGHT)
            x = r.Right - lw;
        if (showText) {
            // Tabs: each piece starts at its tab stop.
            std::u16string piece;
            int px = 0, start = 0;
            UINT saveAlign = d->S.TextAlign;
            d->S.TextAlign = TA_LEFT | TA_TOP;
            auto flush = [&]() {
                if (!piece.empty())
                    ExtTextOutCore(DC, x + start, y, (clip ? ETO_CLIPPED : 0) | (rtl ? ETO_RTLREADING : 0),
                                   &clipR, piece.c_str(), int(piece.size()), nullptr);
                piece.clear();
            };
            for (char16_t c : l.Text) {
                if (c == u'\t' && (Format & DT_EXPANDTABS)) {
                    flush();
                    px = (px / T.TabWidth + 1) * T.TabWidth;
                    start = px;
                    continue;
                }
                piece.push_back(c);
                px += f.Advance(c) + T.Extra;
            }
            flush();
            d->S.TextAlign = saveAlign;
        }
        if (!noPrefix && showPrefix && l.Prefix >= 0 && l.Prefix < int(l.Text.size())) {
            int ux = x + T.XOf(l.Text, l.Prefix);
            int uw = f.Advance(l.Text[size_t(l.Prefix)]);
            QPoint off = ImageOffset(*d);
            std::vector<TSpan> spans = {TSpan{ux + off.x(), y + f.Ascent + f.UnderlinePos + off.y(), uw}};
            if (clip) {
                QRect c = ImageRect(*d, clipR);
                std::vector<TSpan> kept;
                for (const TSpan& sp : spans) {
                    if (sp.Y < c.top() || sp.Y > c.bottom()) continue;
                    int a = std::max(sp.X, c.left()), b = std::min(sp.X + sp.N, c.right() + 1);
                    if (b > a) kept.push_back(TSpan{a, sp.Y, b - a});
                }
                spans.swap(kept);
            }
            if (s.Valid()) PaintSpans(*d, s, spans, d->S.TextColor);
            Touch(*d, QRect(ux + off.x(), y + f.Ascent + f.UnderlinePos + off.y(), uw, 1));
        }
        y += lineHeight;
    }
    if (Params != nullptr) Params->uiLengthDrawn = UINT(Text.size());
    if (single && (Format & (DT_VCENTER | DT_BOTTOM))) return firstY - r.Top + lineHeight;
    return total;
}

} // namespace

namespace Windows {

int DrawTextW(HDC DC, const char16_t* Text, int Count, RECT* Rect, UINT Format) {
    if (Text == nullptr) return 0;
    if (Count < 0) Count = int(std::char_traits<char16_t>::length(Text));
    std::u16string s(Text, size_t(Count));
    bool modified;
    return DrawTextCore(DC, s, Rect, Format & ~DT_MODIFYSTRING, nullptr, modified);
}

int DrawText(HDC DC, const char* Text, int Count, RECT* Rect, UINT Format) {
    if (Text == nullptr) return 0;
    std::u16string s = TextToWide(DC, Text, Count);
    bool modified;
    return DrawTextCore(DC, s, Rect, Format & ~DT_MODIFYSTRING, nullptr, modified);
}

int DrawTextExW(HDC DC, char16_t* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
    if (Text == nullptr) return 0;
    if (Count < 0) Count = int(std::char_traits<char16_t>::length(Text));
    std::u16string s(Text, size_t(Count));
    bool modified;
    int r = DrawTextCore(DC, s, Rect, Format, Params, modified);
    if (modified) {
        // The caller's buffer has room for Count + 4 characters.
        size_t n = std::min(s.size(), size_t(Count) + 3);
        std::copy(s.begin(), s.begin() + ptrdiff_t(n), Text);
        Text[n] = 0;
    }
    return r;
}

int DrawTextEx(HDC DC, char* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
    if (Text == nullptr) return 0;
    std::u16string s = TextToWide(DC, Text, Count);
    size_t original = s.size();
    bool modified;
    int r = DrawTextCore(DC, s, Rect, Format, Params, modified);
    if (modified) {
        std::string a = Codepages::WideToAnsi(s, TextCodePage(DC));
        size_t n = std::min(a.size(), original + 3);
        std::memcpy(Text, a.data(), n);
        Text[n] = 0;
    }
    return r;
}

} // namespace Windows
