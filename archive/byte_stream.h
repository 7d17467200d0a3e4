// SPDX-License-Identifier: MIT
#pragma once
// Buffered byte reading with an explicit bound, from memory or from a stream,
// and the bit readers and writer of the two codecs (most significant bit
// first).
#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace velk::archive {

inline std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// At most `limit` bytes of `in` from its current position, read in chunks.
class StreamSource {
public:
    StreamSource(std::istream& in, std::uint64_t limit) : in_(in), left_(limit) {}
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    bool next(std::uint8_t& b) {
        if (pos_ == end_ && !refill()) return false;
        b = buf_[pos_++];
        return true;
    }
    // The next eight bytes as one big-endian number, when the buffer holds
    // eight.
    bool peekWord(std::uint64_t& word) const {
        if (end_ - pos_ < 8) return false;
        word = 0;
        for (std::size_t i = 0; i < 8; ++i) word = word << 8 | buf_[pos_ + i];
        return true;
    }
    void skip(std::size_t n) { pos_ += n; }
    // Up to `n` bytes into `dst`; the number given.
    std::size_t read(std::uint8_t* dst, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            if (pos_ == end_ && !refill()) break;
            const std::size_t k = std::min(n - done, end_ - pos_);
            std::copy_n(buf_.data() + pos_, k, dst + done);
            pos_ += k;
            done += k;
        }
        return done;
    }

private:
    bool refill() {
        if (left_ == 0 || !in_) return false;
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left_, buf_.size()));
        in_.read(reinterpret_cast<char*>(buf_.data()), want);
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (got == 0) return false;
        left_ -= got;
        pos_ = 0;
        end_ = got;
        return true;
    }

    std::istream& in_;
    std::uint64_t left_;
    std::array<std::uint8_t, 65536> buf_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

class MemorySource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    bool next(std::uint8_t& b) {
        if (p_ == end_) return false;
        b = *p_++;
        return true;
    }
    // The next eight bytes as one big-endian number, when there are eight.
    bool peekWord(std::uint64_t& word) const {
        if (end_ - p_ < 8) return false;
        word = 0;
        for (int i = 0; i < 8; ++i) word = word << 8 | p_[i];
        return true;
    }
    void skip(std::size_t n) { p_ += n; }
    std::size_t read(std::uint8_t* dst, std::size_t n) {
        n = std::min(n, static_cast<std::size_t>(end_ - p_));
        std::copy_n(p_, n, dst);
        p_ += n;
        return n;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Bits from a source, most significant first. `available` tops the buffer up
// to at least n bits (n <= 56) while the source has bytes.
template <typename Source>
class BitReader {
public:
    explicit BitReader(Source& src) : src_(src) {}
    bool available(int n) {
        if (count_ < n) refillWord();
        while (count_ < n) {
            std::uint8_t b;
            if (!src_.next(b)) return false;
            acc_ = acc_ << 8 | b;
            count_ += 8;
        }
        return true;
    }
    // Like `available`, but past the end of the source every bit reads as 1.
    void fillWithOnes(int n) {
        if (count_ < n) refillWord();
        while (count_ < n) {
            std::uint8_t b;
            if (!src_.next(b)) b = 0xFF;
            acc_ = acc_ << 8 | b;
            count_ += 8;
        }
    }
    int count() const { return count_; }
    // n <= 32.
    std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(acc_ >> (count_ - n) & mask(n)); }
    std::uint32_t take(int n) {
        count_ -= n;
        return static_cast<std::uint32_t>(acc_ >> count_ & mask(n));
    }

private:
    static std::uint64_t mask(int n) { return (std::uint64_t{1} << n) - 1; }

    // As many whole bytes as fit, in one step, when the source has eight at
    // hand; the byte-wise loops do the rest.
    void refillWord() {
        std::uint64_t word;
        if (!src_.peekWord(word)) return;
        const int bytes = (63 - count_) >> 3;
        if (bytes == 0) return;
        acc_ = acc_ << (bytes * 8) | word >> (64 - bytes * 8);
        count_ += bytes * 8;
        src_.skip(static_cast<std::size_t>(bytes));
    }

    Source& src_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// Bits into a byte vector, most significant first; `finish` pads the last
// byte with zero bits.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t value, int n) {
        acc_ = acc_ << n | (value & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> count_));
        }
    }
    void finish() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - count_)));
        count_ = 0;
        acc_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

}  // namespace velk::archive
