#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A growing list of numbers kept in blocks, so that growing never copies (and for a moment
// doubles) what it holds.
template <typename T> class BlockList
{
public:
    void append(T value)
    {
        if (m_size % kBlock == 0)
            m_blocks.emplace_back(new T[kBlock]);
        m_blocks.back()[m_size % kBlock] = value;
        ++m_size;
    }
    T at(size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 1 << 14;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};
