// The colour quantizer: grey and exact palettes, NeuQuant, and the median cut for few colours.
//
// NeuQuant (a Kohonen network of NCol neurons trained on a sample of the picture's pixels) works in
// integer arithmetic throughout, so that the same picture always gives the same palette.
#include "imaging/core/neurquant.h"

#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/stdquant.h"

#include <array>
#include <climits>
#include <cstdlib>

// Builds a palette for a picture and maps colours to its entries. The constructor scans the pixels
// once and takes the first palette that fits: a 256-step grey ramp, then the picture's own colours
// if few enough, then the network from 128 colours up, else the median cut. GetRGBIndex later
// answers from whichever state was set up. The network must go through Learn, Unbias, the copy to
// the colour map and BuildIndex in that order, because BuildIndex reorders the neurons; only then
// may Lookup run, since it caches its answers.
struct TPxQuantizer::TNeuQuant {
    // Neurons: blue, green, red (x16 while learning), then the palette index.
    std::vector<std::array<int32_t, 4>> Network;
    // For each green value, the position in the green-sorted network where Search begins.
    std::array<int32_t, 256> NetIndex{};
    // Freq is each neuron's share of wins, with 65536 as the whole; Bias is the handicap Contest
    // derives from it.
    std::vector<int32_t> Bias, Freq, RadPower;
    int32_t NetSize = 0;
    int32_t MaxNetPos = 0;
    int32_t InitRad = 0;
    // The radius carries 6 fraction bits so that it can shrink gradually: 256 neurons give 32 * 64
    // = 2048.
    int32_t InitRadius = 0;

    explicit TNeuQuant(int32_t N) : Network(size_t(N)), Bias(size_t(N), 0), Freq(size_t(N), 0) {
        NetSize = N;
        MaxNetPos = N - 1;
        InitRad = N >> 3;
        InitRadius = InitRad * 64;
        RadPower.assign(size_t(std::max(InitRad, 1)), 0);
        for (int32_t i = 0; i < N; ++i) {
            // The neurons start evenly spaced along the grey diagonal in the x16 scale: of 256,
            // neuron 1 starts at 16 and neuron 255 at 4080.
            const int32_t v = i * 4096 / N;
            Network[size_t(i)] = {v, v, v, 0};
            Freq[size_t(i)] = 65536 / N;
        }
    }

    // Weights fall off as a parabola with distance i from the winner. With Rad 32 and Alpha 1024,
    // entry 0 is 262144 and entry 16 is 196608, three quarters of it. A Rad of 0 skips the loop,
    // and with it the division.
    void SetRadPower(int32_t Rad, int32_t Alpha) {
        for (int32_t i = 0; i < Rad && i < int32_t(RadPower.size()); ++i)
            RadPower[size_t(i)] = Alpha * (((Rad * Rad - i * i) * 256) / (Rad * Rad));
    }

    // Finds two winners: the neuron nearest the colour, which is charged for the win, and the
    // nearest after bias, which is returned to be moved. Frequent winners thus lose ground and
    // idle neurons get a turn. Ties go to the lower position.
    int32_t Contest(int32_t B, int32_t G, int32_t R) {
        int32_t bestd = INT_MAX, bestbiasd = INT_MAX, bestpos = -1, bestbiaspos = -1;
        for (int32_t i = 0; i < NetSize; ++i) {
            const auto& n = Network[size_t(i)];
            const int32_t dist = std::abs(n[0] - B) + std::abs(n[1] - G) + std::abs(n[2] - R);
            if (dist < bestd) {
                bestd = dist;
                bestpos = i;
            }
            const int32_t biasdist = dist - (Bias[size_t(i)] >> 12);
            if (biasdist < bestbiasd) {
                bestbiasd = biasdist;
                bestbiaspos = i;
            }
            // Every neuron's frequency decays by 1/1024 per contest and its bias grows to match.
            const int32_t betafreq = int32_t(uint32_t(Freq[size_t(i)]) >> 10);
            Freq[size_t(i)] -= betafreq;
            Bias[size_t(i)] += betafreq << 10;
        }
        Freq[size_t(bestpos)] += 64;
        // One win costs 65536 >> 12 = 16 units of distance, one colour level in the x16 scale.
        Bias[size_t(bestpos)] -= 65536;
        return bestbiaspos;
    }

    // A must not exceed Div: the channel then lands between its old value and the target, and the
    // product fits 32 bits (4080 * 262144 at most).
    static void Move(std::array<int32_t, 4>& N, int32_t B, int32_t G, int32_t R, int32_t A, int32_t Div) {
        N[0] -= (N[0] - B) * A / Div;
        N[1] -= (N[1] - G) * A / Div;
        N[2] -= (N[2] - R) * A / Div;
    }

    void MoveNeighbours(int32_t Rad, int32_t J, int32_t B, int32_t G, int32_t R) {
        // Both bounds are exclusive. With J = 2 and Rad = 4 they are -1 and 6, so neurons 3, 4, 5
        // and 1, 0 move, and k stays below Rad.
        const int32_t lo = std::max(J - Rad, -1), hi = std::min(J + Rad, NetSize);
        int32_t up = J + 1, down = J - 1, k = 1;
        while (up < hi || down > lo) {
            const int32_t a = RadPower[size_t(k++)];
            if (up < hi) Move(Network[size_t(up++)], B, G, R, a, 262144);
            if (down > lo) Move(Network[size_t(down--)], B, G, R, a, 262144);
        }
    }

    void Learn(TPxBitmap& Bitmap, int32_t SampleFac) {
        const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
        const int64_t pixels = int64_t(w) * h;
        const int64_t lengthCount = pixels * 3;
        const int32_t alphaDec = 30 + (SampleFac - 1) / 3;
        const int64_t samplePixels = lengthCount / (3 * SampleFac);
        int64_t delta = samplePixels / 100;
        // Fewer than 100 samples would make the modulo below divide by zero.
        if (delta == 0) delta = 1;
        int32_t alpha = 1024;
        int32_t radius = InitRadius;
        int32_t rad = radius >> 6;
        // With exclusive bounds a radius of 1 reaches no neighbour, so it counts as none.
        if (rad <= 1) rad = 0;
        SetRadPower(rad, alpha);
        // The step must share no factor with the pixel count, or the walk repeats a few pixels. A
        // picture of 499 x 100 would yield only 100 different pixels at step 499, so it takes 491.
        int64_t step = 503;
        if (lengthCount % 499 != 0)
            step = 499;
        else if (lengthCount % 491 != 0)
            step = 491;
        else if (lengthCount % 487 != 0)
            step = 487;
        int64_t q = 0;
        for (int64_t i = 0; i < samplePixels;) {
            const TRGB c = static_cast<const TRGB*>(Bitmap.GetScanLine(int32_t(q / w)))[q % w];
            const int32_t b = c.b << 4, g = c.g << 4, r = c.r << 4;
            const int32_t j = Contest(b, g, r);
            // At the initial alpha of 1024 the neuron moves all the way onto the colour; later
            // moves are partial.
            Move(Network[size_t(j)], b, g, r, alpha, 1024);
            if (rad > 0) MoveNeighbours(rad, j, b, g, r);
            q = (q + step) % pixels;
            ++i;
            if (i % delta == 0) {
                alpha -= alpha / alphaDec;
                radius -= radius / 30;
                rad = radius >> 6;
                if (rad <= 1) rad = 0;
                SetRadPower(rad, alpha);
            }
        }
    }

    void Unbias() {
        for (int32_t i = 0; i < NetSize; ++i) {
            auto& n = Network[size_t(i)];
            n[0] /= 16;
            n[1] /= 16;
            n[2] /= 16;
            // Remembers the palette index, which BuildIndex's sort would otherwise lose.
            n[3] = i;
        }
    }

    // Selection-sorts the neurons by green while filling NetIndex. Greens 10, 10, 20 give 0 for
    // values 0 to 9, the middle of the run (0 + 2) / 2 = 1 for 10, and 2 from 11 up.
    void BuildIndex() {
        int32_t previous = 0, start = 0;
        for (int32_t i = 0; i < NetSize; ++i) {
            int32_t smallPos = i, smallVal = Network[size_t(i)][1];
            for (int32_t j = i + 1; j < NetSize; ++j)
                if (Network[size_t(j)][1] < smallVal) {
                    smallPos = j;
                    smallVal = Network[size_t(j)][1];
                }
            if (smallPos != i) std::swap(Network[size_t(i)], Network[size_t(smallPos)]);
            if (smallVal != previous) {
                NetIndex[size_t(std::clamp(previous, 0, 255))] = (start + i) / 2;
                for (int32_t v = previous + 1; v < smallVal && v < 256; ++v)
                    NetIndex[size_t(v)] = i;
                previous = smallVal;
                start = i;
            }
        }
        NetIndex[size_t(std::clamp(previous, 0, 255))] = (start + MaxNetPos) / 2;
        for (int32_t v = previous + 1; v < 256; ++v)
            NetIndex[size_t(v)] = MaxNetPos;
    }

    // Colours already searched, in a direct-mapped table: pictures repeat their colours, and the answer
    // for a colour never changes once the network is built. Empty slots hold a key no colour has.
    static constexpr int32_t CacheBits = 12;
    std::vector<uint32_t> CacheKey = std::vector<uint32_t>(size_t(1) << CacheBits, UINT32_MAX);
    std::vector<int32_t> CacheIndex = std::vector<int32_t>(size_t(1) << CacheBits, 0);

    int32_t Lookup(const TRGB& C) {
        const uint32_t key = uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b;
        // The top 12 bits of the wrapped product pick one of 4096 slots; a colliding colour simply
        // replaces the older one.
        const size_t slot = (key * 2654435761u) >> (32 - CacheBits);
        if (CacheKey[slot] != key) {
            CacheKey[slot] = key;
            CacheIndex[slot] = Search(C.b, C.g, C.r);
        }
        return CacheIndex[slot];
    }

    // Walks outwards from the starting position in both directions. The green difference alone is
    // a lower bound on the whole distance, so a direction ends once it reaches the best found.
    int32_t Search(int32_t B, int32_t G, int32_t R) const {
        // Above the largest possible distance, 3 * 255 = 765, so the first neuron visited is
        // always taken.
        int32_t bestd = 1000, best = -1;
        int32_t i = NetIndex[size_t(G)], j = i - 1;
        auto visit = [&](const std::array<int32_t, 4>& P, int32_t D) {
            // D can be negative: a green above every neuron's starts at the last one, which lies
            // below it.
            D = std::abs(D) + std::abs(P[0] - B);
            if (D < bestd) {
                D += std::abs(P[2] - R);
                if (D < bestd) {
                    bestd = D;
                    best = P[3];
                }
            }
        };
        while (i < NetSize || j >= 0) {
            if (i < NetSize) {
                const auto& p = Network[size_t(i)];
                const int32_t d = p[1] - G;
                if (d >= bestd) {
                    i = NetSize;
                } else {
                    ++i;
                    visit(p, d);
                }
            }
            if (j >= 0) {
                const auto& p = Network[size_t(j)];
                const int32_t d = G - p[1];
                if (d >= bestd) {
                    j = -1;
                } else {
                    --j;
                    visit(p, d);
                }
            }
        }
        return best;
    }
};

// Returns n so that about one pixel in n is learned from. Quality 100 gives 1, 50 gives 15 and 0
// gives 30; -1 derives it from the size, 100000 pixels giving 11.
int32_t TPxQuantizer::SampleFactor(int64_t Pixels, int32_t Quality) {
    if (Quality != -1) return int32_t(System::Trunc((100 - Quality) / 100.0 * 29)) + 1;
    if (Pixels < 2000) return 1;
    // The product in 32-bit integers, as the factor was always formed.
    const int32_t product = int32_t(uint32_t(Pixels - 2000) * 13u);
    return int32_t(std::clamp<int64_t>(System::Round(product / 148000.0 + 2), 1, 30));
}

// ColorMap needs room for the clamped colour count. An exact palette writes just the colours found
// and leaves the remaining entries untouched.
TPxQuantizer::TPxQuantizer(TPxBitmap* Bitmap, TRGB* ColorMap, int32_t NCol, int32_t Quality, int32_t Method)
    : FNCol(std::clamp(NCol, 1, 256)), FMethod(Method) {
    const bool rgb = Bitmap->GetPixelFormat() == px24RGB;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // Grey, and the picture's own colours, in one pass.
    bool grey = rgb && FNCol == 256;
    bool exact = rgb;
    for (int32_t y = 0; y < h && (grey || exact); ++y) {
        const auto* row = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            const TRGB c = row[x];
            if (grey && (c.r != c.g || c.g != c.b)) grey = false;
            if (!exact) continue;
            const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
            if (FExactIndex.count(key) != 0) continue;
            // Known colours were skipped above, so a picture with exactly FNCol colours still
            // qualifies; the next new one ends the attempt.
            if (int32_t(FExactColors.size()) >= FNCol) {
                exact = false;
                FExactColors.clear();
                FExactIndex.clear();
            } else {
                FExactIndex.emplace(key, int32_t(FExactColors.size()));
                FExactColors.push_back(c);
            }
        }
    }
    // Grey wins over exact, so that a pixel's level is its index.
    if (grey) {
        FGrey = true;
        FExactColors.clear();
        FExactIndex.clear();
        for (int32_t i = 0; i < 256; ++i)
            ColorMap[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        return;
    }
    if (exact) {
        FExact = true;
        for (size_t i = 0; i < FExactColors.size(); ++i)
            ColorMap[i] = FExactColors[i];
        return;
    }
    // The palette size alone decides here; the Method passed in is overwritten.
    if (FNCol >= 128) {
        FMethod = 0;
        FNet = std::make_unique<TNeuQuant>(FNCol);
        // Only 24-bit rows can be read as pixels; another picture leaves the network untrained.
        if (rgb && w > 0 && h > 0) FNet->Learn(*Bitmap, SampleFactor(int64_t(w) * h, Quality));
        FNet->Unbias();
        for (int32_t i = 0; i < FNCol; ++i) {
            const auto& n = FNet->Network[size_t(i)];
            ColorMap[i] = TRGB{uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2])};
        }
        FNet->BuildIndex();
    } else {
        FMethod = 1;
        FMedianCut = Stdquant::CreateMedianCutQuantizer(Bitmap, ColorMap, FNCol);
    }
}

TPxQuantizer::~TPxQuantizer() {
    // Set only on the median-cut path; the network is released by its own smart pointer.
    if (FMedianCut != nullptr) Stdquant::FreeMedianCutQuantizer(FMedianCut);
}

int32_t TPxQuantizer::GetRGBIndex(const TRGB& Color) const {
    if (FExact) {
        auto it = FExactIndex.find(uint32_t(Color.r) << 16 | uint32_t(Color.g) << 8 | Color.b);
        if (it != FExactIndex.end()) return it->second;
        // A colour the picture did not contain gets a similar palette entry.
        return Pximageproc::_GetSimilColor(FExactColors.data(), 0, int32_t(FExactColors.size()), Color);
    }
    // Only the red channel is read, which is enough for grey colours.
    if (FGrey) return Color.r;
    if (FNet) return FNet->Lookup(Color);
    if (FMedianCut != nullptr) return Stdquant::MedianCutFindIndex(FMedianCut, Color);
    return 0;
}
