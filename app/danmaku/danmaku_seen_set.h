#pragma once

// The timeline's "already taken" set, keyed by comment serial. Open addressing with linear
// probing over a flat table, so a frame never allocates a node; clearing (every seek) is O(1):
// each slot carries the generation it was written in, and a slot of an older generation counts
// as empty. The table only grows, to twice the largest number of comments taken between clears.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class DanmakuSeenSet {
public:
    bool contains(std::uint64_t serial) const
    {
        if (m_size == 0)
            return false;
        const std::uint64_t want = tag(serial);
        for (std::size_t i = home(serial);; i = (i + 1) & m_mask) {
            const std::uint64_t slot = m_slots[i];
            if (slot == want)
                return true;
            if ((slot >> kSerialBits) != m_generation)
                return false;
        }
    }

    // Adds the serial; false when it was already there.
    bool insert(std::uint64_t serial)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t want = tag(serial);
        for (std::size_t i = home(serial);; i = (i + 1) & m_mask) {
            std::uint64_t &slot = m_slots[i];
            if (slot == want)
                return false;
            if ((slot >> kSerialBits) != m_generation) {
                slot = want;
                ++m_size;
                return true;
            }
        }
    }

    void clear()
    {
        if (m_size == 0)
            return;
        m_size = 0;
        if (++m_generation == kGenerations) {
            // The generation tag wrapped: old slots could pass for live ones again.
            std::fill(m_slots.begin(), m_slots.end(), 0);
            m_generation = 1;
        }
    }

    std::size_t size() const { return m_size; }

private:
    // Serials come from a process-wide counter and stay far below 2^48; the top 16 bits of a slot
    // hold its generation (0 is never live).
    static constexpr int kSerialBits = 48;
    static constexpr std::uint64_t kGenerations = std::uint64_t(1) << (64 - kSerialBits);
    static constexpr std::uint64_t kSerialMask = (std::uint64_t(1) << kSerialBits) - 1;

    std::uint64_t tag(std::uint64_t serial) const
    {
        return (m_generation << kSerialBits) | (serial & kSerialMask);
    }
    std::size_t home(std::uint64_t serial) const
    {
        // Fibonacci hashing spreads the consecutive serials of one row list over the table.
        return static_cast<std::size_t>(
            ((serial & kSerialMask) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void grow()
    {
        std::vector<std::uint64_t> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        const std::uint64_t live = m_generation;
        m_size = 0;
        for (std::uint64_t slot : old) {
            if ((slot >> kSerialBits) == live)
                insert(slot & kSerialMask);
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::uint64_t m_generation = 1;
    std::size_t m_size = 0;
};
