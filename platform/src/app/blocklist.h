#pragma once
// A list of owned items in blocks of a few hundred pointers, each block with the index of its
// first item. Inserting or removing anywhere moves at most one block's pointers and the later
// blocks' first indexes, so a list of a hundred thousand items grows at nearly the cost per item
// of a short one; reading by index finds the block by a binary search, or at once when it is the
// block read last (a walk from the first item to the last).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace plat::app {

template <class T>
class BlockList {
public:
    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    BlockList(BlockList&& o) noexcept { take(o); }
    BlockList& operator=(BlockList&& o) noexcept {
        if (this != &o) {
            clear();
            take(o);
        }
        return *this;
    }
    ~BlockList() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T* operator[](std::size_t i) const {
        const auto [b, off] = locate(i);
        return blocks_[b][off];
    }

    void insert(std::size_t at, std::unique_ptr<T> item) {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        std::size_t b, off;
        if (at >= size_) {
            b = blocks_.size() - 1;
            off = blocks_[b].size();
        } else {
            std::tie(b, off) = locate(at);
        }
        std::vector<T*>& block = blocks_[b];
        block.insert(block.begin() + std::ptrdiff_t(off), item.get());
        item.release();
        ++size_;
        for (std::size_t k = b + 1; k < starts_.size(); ++k) ++starts_[k];
        if (block.size() > 2 * kBlock) split(b);
    }

    void erase(std::size_t at) {
        const auto [b, off] = locate(at);
        std::vector<T*>& block = blocks_[b];
        delete block[off];
        block.erase(block.begin() + std::ptrdiff_t(off));
        --size_;
        for (std::size_t k = b + 1; k < starts_.size(); ++k) --starts_[k];
        if (block.empty()) {
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
            starts_.erase(starts_.begin() + std::ptrdiff_t(b));
            hint_ = 0;
        }
    }

    void clear() {
        for (std::vector<T*>& block : blocks_)
            for (T* item : block) delete item;
        blocks_.clear();
        starts_.clear();
        size_ = 0;
        hint_ = 0;
    }

    // The index of the first item that sorts after `v`, as std::upper_bound gives it.
    template <class Less>
    std::size_t upperBound(const T* v, Less less) const {
        // The first block whose first item sorts after v; the place is in the block before it.
        const auto after =
            std::upper_bound(blocks_.begin(), blocks_.end(), v,
                             [&](const T* x, const std::vector<T*>& block) { return less(x, block[0]); });
        if (after == blocks_.begin()) return 0;
        const std::size_t b = std::size_t(after - blocks_.begin()) - 1;
        const std::vector<T*>& block = blocks_[b];
        return starts_[b] + std::size_t(std::upper_bound(block.begin(), block.end(), v, less) - block.begin());
    }

private:
    static constexpr std::size_t kBlock = 512;

    // The block of item i and the item's place in it.
    std::pair<std::size_t, std::size_t> locate(std::size_t i) const {
        std::size_t b = hint_;
        if (b >= blocks_.size() || i < starts_[b] || i - starts_[b] >= blocks_[b].size()) {
            b = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
            hint_ = b;
        }
        return {b, i - starts_[b]};
    }

    void split(std::size_t b) {
        std::vector<T*>& block = blocks_[b];
        std::vector<T*> tail(block.begin() + std::ptrdiff_t(kBlock), block.end());
        block.resize(kBlock);
        const std::size_t start = starts_[b] + kBlock;
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(b) + 1, std::move(tail));
        starts_.insert(starts_.begin() + std::ptrdiff_t(b) + 1, start);
    }

    void take(BlockList& o) {
        blocks_ = std::move(o.blocks_);
        starts_ = std::move(o.starts_);
        size_ = std::exchange(o.size_, 0);
        hint_ = std::exchange(o.hint_, 0);
        o.blocks_.clear();
        o.starts_.clear();
    }

    std::vector<std::vector<T*>> blocks_;
    std::vector<std::size_t> starts_;  // starts_[b]: the index of blocks_[b]'s first item
    std::size_t size_ = 0;
    mutable std::size_t hint_ = 0;  // the block read last
};

}  // namespace plat::app
