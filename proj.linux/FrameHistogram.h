// A fixed-size summary of per-frame figures for `--stats`: however long the run, it costs the same few
// kilobytes and a handful of instructions a frame.
//
// Values are counted in buckets of a log-linear scale over a unit (the smallest step told apart): below 128
// units each bucket is one unit wide, above that each power of two is cut into 128 buckets, so a bucket is
// never wider than 1/128 of its values (0.8 %). Each bucket also keeps the largest value counted in it, and
// that is what a percentile answers: the nearest-rank percentile's bucket's largest value, which is always
// one frame's own figure and never below the exact percentile. The maximum is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameHistogram {
public:
    // `unit`: the width of the finest buckets (0.001 for milliseconds told apart to the microsecond).
    explicit FrameHistogram(double unit);

    void add(double value);
    std::uint64_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The nearest-rank percentile p (0 < p <= 100), as above; 0 when empty.
    double percentile(double p) const;
    double max() const { return max_; }

    static constexpr int kSubBuckets = 128;
    static constexpr int kOctaves = 26; // 128 units to 2^33 of them
    static constexpr std::size_t kBuckets = kSubBuckets + static_cast<std::size_t>(kOctaves) * kSubBuckets;

private:
    std::size_t bucketOf(double value) const;

    double unitsPerValue_;
    std::uint64_t count_ = 0;
    double max_ = 0;
    std::vector<std::uint32_t> counts_;
    std::vector<double> largest_;
};
