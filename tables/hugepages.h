// Large buffers about to be filled, offered to the kernel for huge pages
// where it gives them on request (Linux's transparent huge pages in their
// "madvise" mode): a million rows then cost a few hundred page faults
// rather than tens of thousands, a third of the time of reading them.
#pragma once

#include <cstddef>
#include <vector>

namespace tables {

// A hint for the bytes from data on: nothing changes where it is not taken.
void preferHugePages(const void *data, std::size_t bytes);

// The same for a vector's whole capacity, as reserved and not yet filled.
template<typename T> void preferHugePages(const std::vector<T> &v)
{
    preferHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace tables
