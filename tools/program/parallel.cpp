#include "tools/program/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace kvaro::program {

std::size_t Workers() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

void OnEveryCore(const std::function<void(std::size_t worker)>& work) {
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < Workers(); ++w) threads.emplace_back(work, w);
  work(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace kvaro::program
