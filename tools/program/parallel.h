// Work that divides, done on every core.
#pragma once

#include <cstddef>
#include <functional>

namespace kvaro::program {

// How many threads work at once: one per core, at least 1 and at most 8.
std::size_t Workers();

// Calls work(worker) for worker 0 to Workers() - 1 at once, worker 0 on the
// calling thread, and returns when every call has returned. A call that
// throws (std::bad_alloc among others) does not end the program: once every
// call has returned, the first exception thrown is thrown again here, to the
// caller.
void OnEveryCore(const std::function<void(std::size_t worker)>& work);

}  // namespace kvaro::program
