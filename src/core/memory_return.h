#pragma once

#include <memory>
#include <utility>

namespace tessaly {

namespace detail {
// Drops the last reference to the object on the work pool, then hands the memory the allocator holds free back
// to the system.
void releaseToSystemOn(std::shared_ptr<void> object);
}  // namespace detail

// Destroys the value on the work pool like releaseOffThread, then gives the memory the allocator keeps free back to
// the system: after a large load has been let go, the freed blocks would otherwise stay with the process, scattered
// over the pool threads' heaps, and its memory would grow with every reload.
template <typename T>
void releaseToSystem(T value)
{
    detail::releaseToSystemOn(std::make_shared<T>(std::move(value)));
}

}  // namespace tessaly
