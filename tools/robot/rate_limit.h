// How often one client may do a thing: a bucket of `burst` tokens per key
// (a client's address) that refills at `perHour` an hour. The table of keys
// is bounded: when it is full, the buckets that have refilled are dropped,
// and if none has, the oldest.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace kvaro::robot {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // perHour 0: no limit.
  RateLimit(double burst, double perHour, std::size_t maxKeys = 100'000);

  // Takes a token for `key`; false when its bucket is empty.
  bool Take(const std::string& key, Clock::time_point now = Clock::now());
  // Whether `key` has a token, without taking it.
  bool Has(const std::string& key, Clock::time_point now = Clock::now());
  // Fills the bucket of `key` again (a login that succeeded).
  void Forget(const std::string& key);

  // A token from `a`'s bucket of `keyA` and one from `b`'s of `keyB`, both
  // or neither: false, with nothing taken, when either is empty. Two
  // requests at once can never both take the last token.
  static bool TakeBoth(RateLimit& a, const std::string& keyA, RateLimit& b, const std::string& keyB,
                       Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  Bucket& Refilled(const std::string& key, Clock::time_point now);

  double burst_, perSecond_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace kvaro::robot
