#pragma once

#include "core/samples/sample.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace slm {

// An ordered, growable list of samples indexed from 0 in appending order.
// Not thread-safe: every table is used on one thread (the GUI or CLI thread).
class SampleTable {
public:
    SampleTable() = default;
    explicit SampleTable(std::vector<Sample> samples) : m_samples(std::move(samples)) {}
    // Copies and moves take a new generation (for both sides of a move).
    SampleTable(const SampleTable& other) : m_samples(other.m_samples) {}
    SampleTable(SampleTable&& other) noexcept : m_samples(std::move(other.m_samples)) { other.renew(); }
    SampleTable& operator=(const SampleTable& other)
    {
        m_samples = other.m_samples;
        renew();
        return *this;
    }
    SampleTable& operator=(SampleTable&& other) noexcept
    {
        m_samples = std::move(other.m_samples);
        renew();
        other.renew();
        return *this;
    }

    std::size_t size() const { return m_samples.size(); }
    bool empty() const { return m_samples.empty(); }

    // Index must be below size().
    const Sample& operator[](std::size_t i) const { return m_samples[i]; }
    const Sample& at(std::size_t i) const { return m_samples.at(i); }
    const Sample& front() const { return m_samples.front(); }
    const Sample& back() const { return m_samples.back(); }

    void append(Sample s) { m_samples.push_back(std::move(s)); }
    void append(std::span<const Sample> samples) { m_samples.insert(m_samples.end(), samples.begin(), samples.end()); }
    void clear()
    {
        m_samples.clear();
        renew();
    }
    void reserve(std::size_t n) { m_samples.reserve(n); }

    std::span<const Sample> samples() const { return m_samples; }
    std::vector<Sample>::const_iterator begin() const { return m_samples.begin(); }
    std::vector<Sample>::const_iterator end() const { return m_samples.end(); }

    // Process-wide unique id of the table's contents up to appending: a new table, a copy,
    // an assignment and clear() take a new one; append() keeps it. Caches of data derived
    // from a table key on (generation, size).
    std::uint64_t generation() const { return m_generation; }

    // Compares the samples only.
    bool operator==(const SampleTable& other) const { return m_samples == other.m_samples; }

private:
    static std::uint64_t nextGeneration()
    {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }
    void renew() { m_generation = nextGeneration(); }

    std::vector<Sample> m_samples;
    std::uint64_t m_generation = nextGeneration();
};

}  // namespace slm
