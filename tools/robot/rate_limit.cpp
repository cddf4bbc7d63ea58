/*
 * Keeps a token bucket per key in a map under one mutex. The private Refilled finds or makes a
 * key's bucket, making room when the map is full, and tops it up for the time passed. Take, Has
 * and TakeBoth each call it under the lock before reading or spending a token. Forget drops the
 * entry, so the key's next call starts with a full bucket.
 */
#include "tools/robot/rate_limit.h"

#include <algorithm>

namespace kvaro::robot {

RateLimit::RateLimit(double burst, double perHour, std::size_t maxKeys)
    : burst_(burst), perSecond_(perHour / 3600.0), maxKeys_(std::max<std::size_t>(maxKeys, 1)) {}

RateLimit::Bucket& RateLimit::Refilled(const std::string& key, Clock::time_point now) {
  auto found = buckets_.find(key);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) {
      // Buckets that would be full by now are dropped first: a new bucket starts full, so dropping
      // one loses nothing.
      std::erase_if(buckets_, [&](const auto& entry) {
        const double seconds = std::chrono::duration<double>(now - entry.second.at).count();
        return entry.second.tokens + seconds * perSecond_ >= burst_;
      });
      if (buckets_.size() >= maxKeys_) {
        buckets_.erase(std::min_element(
            buckets_.begin(), buckets_.end(),
            [](const auto& a, const auto& b) { return a.second.at < b.second.at; }));
      }
    }
    found = buckets_.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& b = found->second;
  const double seconds = std::chrono::duration<double>(now - b.at).count();
  // The update runs only when time has moved forward, so an earlier `now` neither lowers the
  // tokens nor moves `at` back.
  if (seconds > 0) {
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.at = now;
  }
  return b;
}

bool RateLimit::Take(const std::string& key, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  Bucket& b = Refilled(key, now);
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

bool RateLimit::Has(const std::string& key, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return Refilled(key, now).tokens >= 1.0;
}

bool RateLimit::TakeBoth(RateLimit& a, const std::string& keyA, RateLimit& b,
                         const std::string& keyB, Clock::time_point now) {
  std::scoped_lock lock(a.mutex_, b.mutex_);
  Bucket* first = a.perSecond_ > 0 ? &a.Refilled(keyA, now) : nullptr;
  Bucket* second = b.perSecond_ > 0 ? &b.Refilled(keyB, now) : nullptr;
  if ((first && first->tokens < 1.0) || (second && second->tokens < 1.0)) return false;
  if (first) first->tokens -= 1.0;
  if (second) second->tokens -= 1.0;
  return true;
}

void RateLimit::Forget(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  buckets_.erase(key);
}

}  // namespace kvaro::robot
