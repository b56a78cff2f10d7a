// Metafiles drawn by Kelvor compared with an independent rendering of the same file: Debian's libwmf
// (wmf2svg) for Windows metafiles and libemf2svg (through the small emf2svgtool beside these tests)
// for enhanced ones, both rasterised by rsvg-convert. Each record family has a small picture made
// here; the two renderings must agree within the tolerance each case states, since the reference
// smooths its edges and Kelvor draws them hard.
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/metafile_builder.h"
#include "tests/platform/gui/metafile_paper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace metafile_reference_test {

using namespace Mftest;

// An RGB picture, 0x00RRGGBB per pixel, rows from the top.
struct TPicturePixels {
    int W = 0;
    int H = 0;
    std::vector<uint32_t> Px;
    uint32_t At(int X, int Y) const { return Px[size_t(Y) * size_t(W) + size_t(X)]; }
};

const char* const Emf2SvgTool = KELVOR_EMF2SVGTOOL;

std::string Found(const std::string& Path) {
    return !Path.empty() && std::filesystem::exists(Path) ? Path : std::string();
}

// The outside programs; a missing one fails the test that needs it, naming the package.
#define REQUIRE_TOOL(Path, Package)                                                                          \
    if (Found(Path).empty()) FAIL() << (Path) << " is missing: install " << (Package) << " (scripts/setup)"

std::filesystem::path Scratch() {
    auto d = std::filesystem::temp_directory_path() / ("kelvor-metafile-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// Runs a command, its messages silenced (and its output too unless it is sent to a file).
bool Run(const std::string& Command) {
    const bool toFile = Command.find('>') != std::string::npos;
    return std::system((Command + (toFile ? " 2>/dev/null" : " >/dev/null 2>&1")).c_str()) == 0;
}

// Reads a binary PPM (P6, 8 bits), as pngtopnm writes it.
TPicturePixels ReadPpm(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    TPicturePixels p;
    if (magic != "P6" || max != 255 || w <= 0 || h <= 0) return p;
    p.W = w;
    p.H = h;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    for (size_t i = 0; i < rgb.size(); i += 3)
        p.Px.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return p;
}

void DeclareXlink(const std::filesystem::path& Svg) {
    std::ifstream in(Svg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("<svg ");
    if (at == std::string::npos || text.find("xmlns:xlink") != std::string::npos) return;
    text.insert(at + 5, "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
    std::ofstream(Svg, std::ios::binary) << text;
}

// The independent renderings: libwmf through SVG or through its own raster output (each has
// records it gets wrong, so a case names the one that draws its records), and libemf2svg.
enum class TTool : uint8_t { WmfSvg, WmfGd, Emf };

// The reference rendering of a metafile file at W x H pixels on white.
TPicturePixels Reference(const std::vector<uint8_t>& Bytes, TTool Tool, int W, int H,
                         const std::string& Name) {
    const auto dir = Scratch();
    const auto file = dir / (Name + (Tool == TTool::Emf ? ".emf" : ".wmf"));
    const auto svg = dir / (Name + ".svg"), png = dir / (Name + ".png"), ppm = dir / (Name + ".ppm");
    WriteFile(file.string(), Bytes);
    const std::string w = std::to_string(W), h = std::to_string(H);
    if (Tool == TTool::WmfGd) {
        if (!Run("/usr/bin/wmf2gd -t png --maxwidth=" + w + " --maxheight=" + h + " --maxsize -o " +
                 png.string() + " " + file.string()))
            return {};
    } else {
        const std::string convert =
            Tool == TTool::Emf
                ? std::string(Emf2SvgTool) + " " + file.string() + " " + svg.string() + " " + w + " " + h
                : "/usr/bin/wmf2svg --inline -o " + svg.string() + " " + file.string();
        if (!Run(convert)) return {};
        // libwmf writes inline pictures with a namespace prefix it does not declare.
        if (Tool == TTool::WmfSvg) DeclareXlink(svg);
        if (!Run("/usr/bin/rsvg-convert -w " + w + " -h " + h + " -b white -o " + png.string() + " " +
                 svg.string()))
            return {};
    }
    if (!Run("/usr/bin/pngtopnm -mix -background white " + png.string() + " > " + ppm.string())) return {};
    return ReadPpm(ppm);
}

// Kelvor's rendering: the metafile stretched over a white W x H bitmap.
TPicturePixels Kelvor(const std::vector<uint8_t>& Bytes, int W, int H) {
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    TBitmap b;
    Mfpaper::Paper(b, W, H);
    b.GetCanvas()->StretchDraw(TRect{0, 0, W, H}, &m);
    TPicturePixels p;
    p.W = W;
    p.H = H;
    for (int y = 0; y < H; ++y) {
        const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
        for (int x = 0; x < W; ++x)
            p.Px.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return p;
}

double Channel(uint32_t C, int Shift) {
    return double((C >> Shift) & 0xFF);
}

// The distance of colour C from the blends of P and Q (Euclidean in RGB).
double BlendDistance(uint32_t C, uint32_t P, uint32_t Q) {
    double dot = 0, len = 0;
    for (int s : {0, 8, 16}) {
        dot += (Channel(C, s) - Channel(P, s)) * (Channel(Q, s) - Channel(P, s));
        len += (Channel(Q, s) - Channel(P, s)) * (Channel(Q, s) - Channel(P, s));
    }
    const double t = len > 0 ? std::clamp(dot / len, 0.0, 1.0) : 0;
    double d = 0;
    for (int s : {0, 8, 16}) {
        const double v = Channel(P, s) + t * (Channel(Q, s) - Channel(P, s)) - Channel(C, s);
        d += v * v;
    }
    return std::sqrt(d);
}

// The share of A's pixels that no colour near the same place in B explains: a pixel is explained
// when, within Radius pixels, B has a colour or a blend of two of its colours within Tolerance (the
// reference's smoothed edges are blends of the colours on either side).
double Unexplained(const TPicturePixels& A, const TPicturePixels& B, int Radius, double Tolerance) {
    size_t bad = 0;
    std::vector<uint32_t> near;
    for (int y = 0; y < A.H; ++y)
        for (int x = 0; x < A.W; ++x) {
            near.clear();
            for (int v = std::max(0, y - Radius); v <= std::min(B.H - 1, y + Radius); ++v)
                for (int u = std::max(0, x - Radius); u <= std::min(B.W - 1, x + Radius); ++u)
                    if (std::find(near.begin(), near.end(), B.At(u, v)) == near.end())
                        near.push_back(B.At(u, v));
            const uint32_t c = A.At(x, y);
            bool ok = false;
            for (size_t i = 0; i < near.size() && !ok; ++i)
                for (size_t j = i; j < near.size() && !ok; ++j)
                    ok = BlendDistance(c, near[i], near[j]) <= Tolerance;
            if (!ok) ++bad;
        }
    return double(bad) / double(A.W * A.H);
}

// A picture with a note of where its two renderings were kept when they disagree.
void Keep(const TPicturePixels& P, const std::string& Name) {
    std::ofstream f(Scratch() / (Name + ".ppm"), std::ios::binary);
    f << "P6\n" << P.W << " " << P.H << "\n255\n";
    for (uint32_t c : P.Px)
        f.put(char(c >> 16)).put(char(c >> 8)).put(char(c));
}

struct TCase {
    const char* Name;
    TTool Tool;
    std::function<std::vector<uint8_t>()> Make;
    // The largest share of pixels either rendering may leave unexplained by the other.
    double Allowed = 0.01;
    // Records neither libwmf output draws right are compared, through Kelvor, with the same drawing
    // made as an enhanced metafile, which is itself compared with libemf2svg.
    std::function<std::vector<uint8_t>()> Twin = nullptr;
    // Text: the two renderings use different fonts, so their ink is compared by place, amount and
    // colour rather than pixel by pixel.
    bool Text = false;
    int W = 200, H = 100;
};

// Where a picture has ink (pixels far from white), how much, and its mean colour.
struct TInk {
    int Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
    size_t Count = 0;
    double R = 0, G = 0, B = 0;
};

TInk InkOf(const TPicturePixels& P) {
    TInk k;
    for (int y = 0; y < P.H; ++y)
        for (int x = 0; x < P.W; ++x) {
            const uint32_t c = P.At(x, y);
            if (BlendDistance(c, 0xFFFFFF, 0xFFFFFF) < 200) continue;
            k.Left = std::min(k.Left, x), k.Right = std::max(k.Right, x);
            k.Top = std::min(k.Top, y), k.Bottom = std::max(k.Bottom, y);
            ++k.Count;
            k.R += Channel(c, 16), k.G += Channel(c, 8), k.B += Channel(c, 0);
        }
    if (k.Count > 0) k.R /= double(k.Count), k.G /= double(k.Count), k.B /= double(k.Count);
    return k;
}

void CompareText(const TPicturePixels& Ours, const TPicturePixels& Ref) {
    const TInk a = InkOf(Ours), b = InkOf(Ref);
    ASSERT_GT(b.Count, 0u) << "the reference drew no text";
    ASSERT_GT(a.Count, 0u) << "Kelvor drew no text";
    // The same place and height within a few pixels; the width as wide as the fonts allow (Kelvor
    // draws with DejaVu, the reference with another sans serif face, narrower by a fifth).
    EXPECT_NEAR(a.Left, b.Left, 4);
    EXPECT_NEAR(a.Top, b.Top, 4);
    EXPECT_NEAR(a.Bottom, b.Bottom, 4);
    EXPECT_NEAR(double(a.Right - a.Left) / double(b.Right - b.Left), 1.0, 0.3);
    EXPECT_NEAR(double(a.Count) / double(b.Count), 1.0, 0.3) << "ink " << a.Count << " against " << b.Count;
    EXPECT_NEAR(a.R, b.R, 40);
    EXPECT_NEAR(a.G, b.G, 40);
    EXPECT_NEAR(a.B, b.B, 40);
}

void Compare(const TCase& C) {
    SCOPED_TRACE(C.Name);
    const std::vector<uint8_t> bytes = C.Make();
    const TPicturePixels ref =
        C.Twin ? Kelvor(C.Twin(), C.W, C.H) : Reference(bytes, C.Tool, C.W, C.H, C.Name);
    ASSERT_EQ(ref.W, C.W) << "the reference renderer gave no picture of " << C.Name;
    ASSERT_EQ(ref.H, C.H);
    const TPicturePixels ours = Kelvor(bytes, C.W, C.H);
    if (C.Text) {
        CompareText(ours, ref);
        return;
    }
    const double ab = Unexplained(ours, ref, 2, 60), ba = Unexplained(ref, ours, 2, 60);
    if (ab > C.Allowed || ba > C.Allowed) {
        Keep(ours, std::string(C.Name) + "-kelvor");
        Keep(ref, std::string(C.Name) + "-reference");
    }
    EXPECT_LE(ab, C.Allowed) << C.Name
                             << ": Kelvor's pixels the reference does not explain (pictures kept in "
                             << Scratch() << ")";
    EXPECT_LE(ba, C.Allowed) << C.Name << ": reference pixels Kelvor does not explain";
}

// ---------------------------------------------------------------------------------------------------
// Windows metafiles

// Colours that libwmf's SVG output names exactly (it writes the nearest named colour).
constexpr uint32_t Red = 0x0000FF, Lime = 0x00FF00, Blue = 0xFF0000, Yellow = 0x00FFFF, Navy = 0x800000,
                   Maroon = 0x000080, Green = 0x008000, Black = 0x000000, Orange = 0x00A5FF,
                   Purple = 0x800080;

constexpr uint16_t META_SETBKMODE = 0x0102, META_SETPOLYFILLMODE = 0x0106, META_SAVEDC = 0x001E,
                   META_RESTOREDC = 0x0127, META_SETTEXTCOLOR = 0x0209, META_INTERSECTCLIPRECT = 0x0416,
                   META_ROUNDRECT = 0x061C, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
                   META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_POLYPOLYGON = 0x0538,
                   META_MOVETO = 0x0214, META_LINETO = 0x0213, META_STRETCHDIB = 0x0F43,
                   META_FILLREGION = 0x0228, META_SELECTPALETTE = 0x0234, META_REALIZEPALETTE = 0x0035;

// A chart of eight colours in blocks of 10 x 10 pixels (blocks, so that the reference's smoothing of
// a stretched picture stays at their edges).
std::vector<uint8_t> Chart() {
    return PackedDib24(40, 20, [](int x, int y) {
        static const uint32_t c[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                     0x00FFFF, 0xFF00FF, 0x000000, 0x808080};
        return c[y / 10 * 4 + x / 10];
    });
}

std::vector<uint8_t> WmfShapes() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Pen(0, 3, Black)).Select(b.Brush(0, Red));
    b.Rectangle(10, 10, 70, 50);
    b.Select(b.Brush(0, Green));
    b.Ellipse(90, 15, 150, 85);
    b.Select(b.Brush(0, Blue));
    b.Record(META_ROUNDRECT, {20, 20, 90, 190, 55, 120});
    return b.Bytes();
}

// Pie, chord and arc, each from its start point counterclockwise to its end point.
std::vector<uint8_t> WmfArcs() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Pen(0, 3, Navy)).Select(b.Brush(0, Yellow));
    b.Record(META_PIE, {10, 10, 10, 70, 80, 70, 10, 10});
    b.Record(META_CHORD, {80, 140, 80, 80, 80, 140, 10, 80});
    b.Record(META_ARC, {20, 145, 20, 190, 90, 190, 20, 145});
    // More than half a turn.
    b.Record(META_PIE, {95, 170, 50, 160, 95, 200, 55, 150});
    return b.Bytes();
}

std::vector<uint8_t> WmfPolygons() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Pen(0, 3, Maroon)).Select(b.Brush(0, Orange));
    b.Polyline(META_POLYGON, {{10, 90}, {50, 10}, {90, 90}});
    b.Select(b.Pen(0, 5, Green));
    b.Polyline(META_POLYLINE, {{100, 10}, {130, 35}, {160, 10}, {190, 35}});
    // Two rectangles, one inside the other: the even-odd rule leaves the inner one empty.
    b.Record(META_SETPOLYFILLMODE, {1});
    TBytes p;
    p.U16(2).U16(4).U16(4);
    for (auto [x, y] :
         {std::pair{110, 45}, {190, 45}, {190, 95}, {110, 95}, {130, 60}, {170, 60}, {170, 80}, {130, 80}})
        p.I16(x).I16(y);
    b.Record(META_POLYPOLYGON, {}, p.B);
    return b.Bytes();
}

std::vector<uint8_t> WmfLines() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Pen(0, 6, Purple));
    b.Record(META_MOVETO, {10, 10}).Record(META_LINETO, {90, 190}).Record(META_LINETO, {90, 10});
    return b.Bytes();
}

std::vector<uint8_t> WmfMapping() {
    // A frame in twips (1440 an inch) drawn through a window of its own units.
    TWmfBuilder b(0, 0, 3000, 1500, 1440);
    b.Window(0, 0, 3000, 1500).Page();
    b.Select(b.Pen(5, 0, 0)).Select(b.Brush(0, Blue));
    b.Rectangle(300, 300, 1500, 1200);
    b.Select(b.Brush(0, Red));
    b.Ellipse(1800, 150, 2850, 1350);
    return b.Bytes();
}

std::vector<uint8_t> WmfClipAndStates() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Pen(5, 0, 0)).Select(b.Brush(0, Green));
    b.Record(META_SAVEDC, {});
    b.Record(META_INTERSECTCLIPRECT, {80, 100, 20, 20});
    b.Ellipse(0, 0, 200, 100);
    b.Record(META_RESTOREDC, {-1});
    b.Select(b.Brush(0, Red));
    b.Rectangle(130, 40, 190, 95);
    return b.Bytes();
}

std::vector<uint8_t> WmfBitmap() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    // Rop, usage, source height, width, y, x, destination height, width, y, x.
    b.Record(META_STRETCHDIB, {0x0020, 0x00CC, 0, 20, 40, 0, 0, 80, 160, 10, 20}, Chart());
    return b.Bytes();
}

// A region, a pattern of a bitmap and a hatch.
std::vector<uint8_t> WmfBrushesAndRegions() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    const int region = b.Region({{10, 10, 60, 90}, {60, 50, 110, 90}});
    b.Record(META_FILLREGION, {region, b.Brush(0, Blue)});
    const auto dib =
        PackedDib24(8, 8, [](int x, int y) { return (x / 4 + y / 4) % 2 != 0 ? 0xFF0000u : 0xFFFFFFu; });
    b.Select(b.Pen(5, 0, 0)).Select(b.DibPatternBrush(dib));
    b.Rectangle(120, 10, 192, 45);
    b.Select(b.Brush(2, Green, 4));
    b.Rectangle(120, 55, 192, 90);
    return b.Bytes();
}

std::vector<uint8_t> WmfText() {
    TWmfBuilder b(0, 0, 200, 100);
    b.Window(0, 0, 200, 100).Page();
    b.Select(b.Font(-40, 700, "Arial"));
    b.Colour(META_SETTEXTCOLOR, Maroon);
    b.Record(META_SETBKMODE, {1});
    b.TextOut(10, 20, "Kelvor");
    return b.Bytes();
}

// ---------------------------------------------------------------------------------------------------
// Enhanced metafiles

constexpr uint32_t EMR_POLYGON = 3, EMR_POLYLINE16 = 87, EMR_POLYPOLYGON16 = 91, EMR_POLYBEZIERTO = 5,
                   EMR_SETMAPMODE = 17, EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11,
                   EMR_SETWINDOWORGEX = 10, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
                   EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
                   EMR_PIE = 47, EMR_MOVETOEX = 27, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
                   EMR_CLOSEFIGURE = 61, EMR_STROKEANDFILLPATH = 63, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
                   EMR_INTERSECTCLIPRECT = 30, EMR_SETTEXTCOLOR = 24, EMR_SETBKMODE = 18,
                   EMR_SELECTCLIPPATH = 67, EMR_SETPOLYFILLMODE = 19;
constexpr uint32_t NullPen = 0x80000008u;

std::vector<uint8_t> EmfShapes() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(b.WidePen(3, Black)).Select(b.Brush(0, Red));
    b.Ints(EMR_RECTANGLE, {10, 10, 70, 50});
    b.Select(b.Brush(0, Green));
    b.Ints(EMR_ELLIPSE, {90, 15, 150, 85});
    b.Select(b.Brush(0, Blue));
    b.Ints(EMR_ROUNDRECT, {120, 55, 190, 90, 20, 20});
    return b.Bytes();
}

// The pie, chord and arc of WmfArcs (each less than half a turn: libemf2svg draws the longer way
// round the other way).
std::vector<uint8_t> EmfArcs(bool WithLongPie) {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(b.Pen(0, 3, Navy)).Select(b.Brush(0, Yellow));
    b.Ints(EMR_PIE, {10, 10, 70, 80, 70, 10, 10, 10});
    b.Ints(EMR_CHORD, {80, 10, 140, 80, 80, 80, 140, 80});
    b.Ints(EMR_ARC, {145, 20, 190, 90, 190, 20, 145, 20});
    if (WithLongPie) b.Ints(EMR_PIE, {150, 55, 200, 95, 160, 50, 170, 95});
    return b.Bytes();
}

std::vector<uint8_t> EmfPolygons() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(b.WidePen(3, Maroon)).Select(b.Brush(0, Orange));
    b.Points(EMR_POLYGON, {{10, 90}, {50, 10}, {90, 90}}, false);
    b.Select(b.WidePen(5, Green));
    b.Points(EMR_POLYLINE16, {{100, 10}, {130, 35}, {160, 10}, {190, 35}}, true);
    b.Ints(EMR_SETPOLYFILLMODE, {1});
    // The inner figure turns the other way, so that both fill rules leave it empty (libemf2svg fills
    // by the winding rule whatever the mode says).
    b.PolyPoly(EMR_POLYPOLYGON16,
               {{{110, 45}, {190, 45}, {190, 95}, {110, 95}}, {{130, 60}, {130, 80}, {170, 80}, {170, 60}}},
               true);
    return b.Bytes();
}

std::vector<uint8_t> EmfMapping() {
    // An anisotropic window of 2000 x 1000 units over the whole picture.
    TEmfBuilder b(200, 100);
    b.Page();
    b.Ints(EMR_SETMAPMODE, {8}).Ints(EMR_SETWINDOWORGEX, {0, 0}).Ints(EMR_SETWINDOWEXTEX, {2000, 1000});
    b.Ints(EMR_SETVIEWPORTEXTEX, {200, 100});
    b.Select(NullPen).Select(b.Brush(0, Blue));
    b.Ints(EMR_RECTANGLE, {200, 200, 1000, 800});
    b.Select(b.Brush(0, Red));
    b.Ints(EMR_ELLIPSE, {1200, 100, 1900, 900});
    return b.Bytes();
}

// Tenths of a millimetre with the y axis up (libemf2svg does not scale isotropic windows: those are
// tested on their own).
std::vector<uint8_t> EmfMetric() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(NullPen).Select(b.Brush(0, Blue));
    b.Ints(EMR_SETMAPMODE, {2});
    b.Ints(EMR_RECTANGLE, {20, -150, 120, -250});
    b.Select(b.Brush(0, Red));
    b.Ints(EMR_ELLIPSE, {150, -20, 400, -220});
    return b.Bytes();
}

std::vector<uint8_t> EmfWorldTransform() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(NullPen).Select(b.Brush(0, Red));
    // Turned by 30 degrees about (100, 50).
    const float c = std::cos(float(M_PI) / 6), s = std::sin(float(M_PI) / 6);
    b.Xform(EMR_SETWORLDTRANSFORM, c, s, -s, c, 100 - 100 * c + 50 * s, 50 - 100 * s - 50 * c);
    b.Ints(EMR_RECTANGLE, {60, 30, 140, 70});
    b.Xform(EMR_MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 0, 0, 1);
    b.Select(b.Brush(0, Green));
    b.Ints(EMR_ELLIPSE, {10, 10, 40, 40});
    return b.Bytes();
}

std::vector<uint8_t> EmfPaths() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(b.WidePen(3, Black)).Select(b.Brush(0, Orange));
    b.Record(EMR_BEGINPATH);
    b.Ints(EMR_MOVETOEX, {10, 90}).Ints(EMR_LINETO, {10, 20});
    b.Points(EMR_POLYBEZIERTO, {{60, -10}, {110, 50}, {120, 90}}, false);
    b.Record(EMR_CLOSEFIGURE).Record(EMR_ENDPATH);
    b.Ints(EMR_STROKEANDFILLPATH, {0, 0, 200, 100});
    // A path made a clip: only the part of a rectangle inside the triangle shows.
    b.Record(EMR_BEGINPATH);
    b.Points(EMR_POLYGON, {{130, 90}, {160, 10}, {190, 90}}, false);
    b.Record(EMR_ENDPATH).Ints(EMR_SELECTCLIPPATH, {5});
    b.Select(NullPen).Select(b.Brush(0, Blue));
    b.Ints(EMR_RECTANGLE, {120, 40, 200, 100});
    return b.Bytes();
}

std::vector<uint8_t> EmfClipAndStates() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(NullPen).Select(b.Brush(0, Green));
    b.Record(EMR_SAVEDC).Ints(EMR_INTERSECTCLIPRECT, {20, 20, 100, 80});
    b.Ints(EMR_ELLIPSE, {0, 0, 200, 100});
    b.Ints(EMR_RESTOREDC, {-1});
    b.Select(b.Brush(0, Red));
    b.Ints(EMR_RECTANGLE, {130, 40, 190, 95});
    return b.Bytes();
}

std::vector<uint8_t> EmfBitmap() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.StretchDIBits(20, 10, 160, 80, Chart(), 40, 20);
    return b.Bytes();
}

// The region and brushes of WmfBrushesAndRegions.
std::vector<uint8_t> EmfBrushesAndRegions() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.FillRegion({{10, 10, 60, 90}, {60, 50, 110, 90}}, b.Brush(0, Blue));
    const auto dib =
        PackedDib24(8, 8, [](int x, int y) { return (x / 4 + y / 4) % 2 != 0 ? 0xFF0000u : 0xFFFFFFu; });
    b.Select(NullPen).Select(b.DibPatternBrush(dib));
    b.Ints(EMR_RECTANGLE, {120, 10, 192, 45});
    b.Select(b.Brush(2, Green, 4));
    b.Ints(EMR_RECTANGLE, {120, 55, 192, 90});
    return b.Bytes();
}

std::vector<uint8_t> EmfText() {
    TEmfBuilder b(200, 100);
    b.Page();
    b.Select(b.Font(-40, 700, u"Arial"));
    b.Ints(EMR_SETTEXTCOLOR, {int32_t(Maroon)}).Ints(EMR_SETBKMODE, {1});
    b.TextW(10, 20, u"Kelvor");
    return b.Bytes();
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"wmf_shapes", TTool::WmfSvg, WmfShapes},
        {"wmf_arcs", TTool::WmfSvg, WmfArcs, 0.01, [] { return EmfArcs(true); }},
        {"wmf_polygons", TTool::WmfGd, WmfPolygons},
        {"wmf_lines", TTool::WmfSvg, WmfLines},
        {"wmf_mapping", TTool::WmfSvg, WmfMapping},
        {"wmf_clip", TTool::WmfSvg, WmfClipAndStates, 0.01, EmfClipAndStates},
        {"wmf_bitmap", TTool::WmfGd, WmfBitmap},
        {"wmf_brushes", TTool::WmfGd, WmfBrushesAndRegions},
        {"wmf_text", TTool::WmfSvg, WmfText, 0.01, nullptr, true},
        {"emf_shapes", TTool::Emf, EmfShapes},
        {"emf_arcs", TTool::Emf, [] { return EmfArcs(false); }},
        {"emf_polygons", TTool::Emf, EmfPolygons},
        {"emf_mapping", TTool::Emf, EmfMapping},
        {"emf_metric", TTool::Emf, EmfMetric},
        {"emf_world", TTool::Emf, EmfWorldTransform},
        {"emf_paths", TTool::Emf, EmfPaths},
        {"emf_clip", TTool::Emf, EmfClipAndStates},
        {"emf_bitmap", TTool::Emf, EmfBitmap},
        // libemf2svg draws neither regions nor pattern brushes nor hatches.
        {"emf_brushes", TTool::Emf, EmfBrushesAndRegions, 0.01, WmfBrushesAndRegions},
        {"emf_text", TTool::Emf, EmfText, 0.01, nullptr, true},
    };
    return cases;
}

class MetafileReference : public ::testing::TestWithParam<size_t> {};

TEST_P(MetafileReference, DrawsAsTheIndependentRendererDoes) {
    const TCase& c = Cases()[GetParam()];
    REQUIRE_TOOL(std::string("/usr/bin/rsvg-convert"), "librsvg2-bin");
    REQUIRE_TOOL(std::string("/usr/bin/pngtopnm"), "netpbm");
    if (c.Tool == TTool::Emf) {
        REQUIRE_TOOL(std::string(Emf2SvgTool), "libemf2svg-dev");
    } else {
        REQUIRE_TOOL(std::string(c.Tool == TTool::WmfGd ? "/usr/bin/wmf2gd" : "/usr/bin/wmf2svg"),
                     "libwmf-bin");
    }
    Compare(c);
}

INSTANTIATE_TEST_SUITE_P(Families, MetafileReference, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& I) {
                             return std::string(Cases()[I.param].Name);
                         });

#undef REQUIRE_TOOL

} // namespace metafile_reference_test
