/*
 * Sorts values into buckets that grow wider with size, then answers percentiles by walking the
 * counts from the lowest bucket up. The walk works because bucketOf() never puts a larger value in
 * a lower bucket.
 */
#include "FrameHistogram.h"

#include <algorithm>
#include <cmath>

FrameHistogram::FrameHistogram(double unit)
    : unitsPerValue_(1.0 / unit), counts_(kBuckets, 0), largest_(kBuckets, 0.0) {}

std::size_t FrameHistogram::bucketOf(double value) const {
    const double units = value * unitsPerValue_; // a multiplication: add() runs once a frame
    if (!(units >= 0.0)) {                       // negative or NaN: the first bucket
        return 0;
    }
    if (units < kSubBuckets) {
        return static_cast<std::size_t>(units);
    }
    int exponent = 0;
    const double fraction =
        std::frexp(units, &exponent); // units = fraction * 2^exponent, fraction in [0.5, 1)
    const int octave = exponent - 8;  // 128 = 0.5 * 2^8 starts octave 0
    if (octave >= kOctaves) {
        return kBuckets - 1;
    }
    // 300 units come out as 0.586 * 2^9, so octave is 1, sub is 22 and the bucket is 128 + 128 +
    // 22 = 278.
    const auto sub = static_cast<std::size_t>((fraction - 0.5) * 2.0 * kSubBuckets);
    return kSubBuckets + static_cast<std::size_t>(octave) * kSubBuckets +
           std::min<std::size_t>(sub, kSubBuckets - 1);
}

void FrameHistogram::add(double value) {
    const std::size_t bucket = bucketOf(value);
    ++counts_[bucket];
    // The first value replaces the starting 0.0, which would otherwise beat a negative one.
    largest_[bucket] = counts_[bucket] == 1 ? value : std::max(largest_[bucket], value);
    max_ = count_ == 0 ? value : std::max(max_, value);
    ++count_;
}

double FrameHistogram::percentile(double p) const {
    if (count_ == 0) {
        return 0.0;
    }
    auto rank = static_cast<std::uint64_t>(std::ceil(p / 100.0 * static_cast<double>(count_)));
    // Without the lower bound, p = 0 would stop at bucket 0 even if that is empty.
    rank = std::clamp<std::uint64_t>(rank, 1, count_);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
        seen += counts_[i];
        if (seen >= rank) {
            return largest_[i];
        }
    }
    return max_;
}
