/*
 * Keeps the distinct labels in two tables: labels_, whose order Swap and Reorder change, and
 * known_, a hash set that AddIfNew checks first to refuse duplicates.
 */
#include "log/band_list.h"

namespace kvaro {

bool BandList::AddIfNew(std::string_view label) {
  if (known_.find(label) != known_.end()) return false;
  labels_.emplace_back(label);
  try {
    known_.emplace(label);
  } catch (...) {
    labels_.pop_back();
    throw;
  }
  return true;
}

void BandList::RemoveLast() noexcept {
  known_.erase(known_.find(std::string_view(labels_.back())));
  labels_.pop_back();
}

void BandList::Clear() {
  std::vector<std::string>().swap(labels_);
  decltype(known_)().swap(known_);
}

void BandList::Reorder(const std::vector<std::size_t>& order) {
  std::vector<std::string> reordered;
  reordered.reserve(labels_.size());
  // order must name each position of labels_ exactly once; known_ stays as it is because the set
  // of labels does not change.
  for (std::size_t from : order) reordered.push_back(std::move(labels_[from]));
  labels_.swap(reordered);
}

}  // namespace kvaro
