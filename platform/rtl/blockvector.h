// A sequence with positions (like std::vector) kept in blocks of at most MaxBlock elements, so that
// inserting or erasing anywhere moves at most one block and renumbers the block starts: lists of a
// million rows take an insertion in their middle in microseconds, where one contiguous array would
// move half a million elements. Indexing finds the block by binary search.
//
// The blocks hold whole elements; references stay valid until the next insertion or erasure.
//
//     TBlockVector<int> v;
//     v.Insert(0, 7);
//     v.Insert(0, 5);      // 5 7
//     v.Erase(1);          // 5
//
// Threads: none of its own; one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <typename T, size_t BlockSize = 1024> class TBlockVector {
public:
    // A block is split in two when an insertion makes it larger than this (about 16 KB of elements,
    // so that an insertion moves little whatever the element); a block that falls below a quarter of
    // it is merged with its successor when both fit in half of it.
    static constexpr size_t MaxBlock = BlockSize;

    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }

    T& operator[](size_t Index) {
        const size_t b = BlockOf(Index);
        return FBlocks[b][Index - FStarts[b]];
    }
    const T& operator[](size_t Index) const {
        const size_t b = BlockOf(Index);
        return FBlocks[b][Index - FStarts[b]];
    }

    // Inserts Value before position Index (Size() appends).
    void Insert(size_t Index, T Value) {
        if (FBlocks.empty()) {
            FBlocks.emplace_back();
            FBlocks.back().reserve(MaxBlock / 2);
            FStarts.push_back(0);
        }
        const size_t b = Index >= FSize ? FBlocks.size() - 1 : BlockOf(Index);
        std::vector<T>& block = FBlocks[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(Index - FStarts[b]), std::move(Value));
        ++FSize;
        for (size_t k = b + 1; k < FStarts.size(); ++k)
            ++FStarts[k];
        if (block.size() > MaxBlock) Split(b);
    }
    void PushBack(T Value) { Insert(FSize, std::move(Value)); }

    void Erase(size_t Index) {
        const size_t b = BlockOf(Index);
        std::vector<T>& block = FBlocks[b];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(Index - FStarts[b]));
        --FSize;
        for (size_t k = b + 1; k < FStarts.size(); ++k)
            --FStarts[k];
        if (block.empty()) {
            FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
            FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(b));
        } else if (block.size() < MaxBlock / 4 && b + 1 < FBlocks.size() &&
                   block.size() + FBlocks[b + 1].size() <= MaxBlock / 2) {
            Merge(b);
        }
    }

    void Clear() {
        FBlocks.clear();
        FStarts.clear();
        FSize = 0;
    }

    // Calls F(Element) for positions From .. To - 1 in order, a block at a time.
    template <typename F> void ForEach(size_t From, size_t To, F&& Fn) {
        To = std::min(To, FSize);
        if (From >= To) return;
        for (size_t b = BlockOf(From); b < FBlocks.size() && FStarts[b] < To; ++b) {
            std::vector<T>& block = FBlocks[b];
            const size_t first = From > FStarts[b] ? From - FStarts[b] : 0;
            const size_t last = std::min(block.size(), To - FStarts[b]);
            for (size_t i = first; i < last; ++i)
                Fn(block[i]);
        }
    }
    template <typename F> void ForEach(F&& Fn) { ForEach(0, FSize, std::forward<F>(Fn)); }
    template <typename F> void ForEach(F&& Fn) const {
        for (const std::vector<T>& block : FBlocks)
            for (const T& e : block)
                Fn(e);
    }

    // The blocks' sizes and starts agree with each other and with Size(); no block is empty or larger
    // than MaxBlock.
    bool CheckInvariants() const {
        if (FBlocks.size() != FStarts.size()) return false;
        size_t n = 0;
        for (size_t b = 0; b < FBlocks.size(); ++b) {
            if (FStarts[b] != n || FBlocks[b].empty() || FBlocks[b].size() > MaxBlock) return false;
            n += FBlocks[b].size();
        }
        return n == FSize;
    }

private:
    // The block holding position Index (< Size()).
    size_t BlockOf(size_t Index) const {
        const auto it = std::upper_bound(FStarts.begin(), FStarts.end(), Index);
        return static_cast<size_t>(it - FStarts.begin()) - 1;
    }

    void Split(size_t B) {
        std::vector<T>& block = FBlocks[B];
        const size_t half = block.size() / 2;
        std::vector<T> tail;
        tail.reserve(MaxBlock / 2 + 1);
        std::move(block.begin() + static_cast<std::ptrdiff_t>(half), block.end(), std::back_inserter(tail));
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
        const size_t start = FStarts[B] + half;
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(B + 1), std::move(tail));
        FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(B + 1), start);
    }

    void Merge(size_t B) {
        std::vector<T>& next = FBlocks[B + 1];
        std::move(next.begin(), next.end(), std::back_inserter(FBlocks[B]));
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(B + 1));
        FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(B + 1));
    }

    std::vector<std::vector<T>> FBlocks;
    std::vector<size_t> FStarts; // the position of each block's first element
    size_t FSize = 0;
};
