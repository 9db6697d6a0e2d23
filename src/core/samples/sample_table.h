#pragma once

#include "core/samples/sample.h"

#include <cstddef>
#include <span>
#include <vector>

namespace slm {

// An ordered, growable list of samples indexed from 0 in appending order.
// Not thread-safe: every table is used on one thread (the GUI or CLI thread).
class SampleTable {
public:
    SampleTable() = default;
    explicit SampleTable(std::vector<Sample> samples) : m_samples(std::move(samples)) {}

    std::size_t size() const { return m_samples.size(); }
    bool empty() const { return m_samples.empty(); }

    // Index must be below size().
    const Sample& operator[](std::size_t i) const { return m_samples[i]; }
    const Sample& at(std::size_t i) const { return m_samples.at(i); }
    const Sample& front() const { return m_samples.front(); }
    const Sample& back() const { return m_samples.back(); }

    void append(Sample s) { m_samples.push_back(std::move(s)); }
    void append(std::span<const Sample> samples) { m_samples.insert(m_samples.end(), samples.begin(), samples.end()); }
    void clear() { m_samples.clear(); }
    void reserve(std::size_t n) { m_samples.reserve(n); }

    std::span<const Sample> samples() const { return m_samples; }
    std::vector<Sample>::const_iterator begin() const { return m_samples.begin(); }
    std::vector<Sample>::const_iterator end() const { return m_samples.end(); }

    bool operator==(const SampleTable&) const = default;

private:
    std::vector<Sample> m_samples;
};

}  // namespace slm
