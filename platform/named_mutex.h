// A named mutex shared by the processes of one user: robust, recursive and
// process-shared, kept in its own small shared object. When its holder dies,
// the next lock recovers it and says so, so callers can repair what the dead
// holder left half done.
#pragma once
#include <memory>
#include <string_view>

namespace qe::platform {

class NamedMutex {
 public:
  enum class Lock { Acquired, Recovered, TimedOut, Failed };

  // Creates the mutex afresh (a leftover object of that name is replaced).
  static std::unique_ptr<NamedMutex> create(std::string_view name);
  // Opens an existing mutex; null when there is none.
  static std::unique_ptr<NamedMutex> open(std::string_view name);
  // Removes the name (holders keep their mapping).
  static bool remove(std::string_view name);

  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits at most timeout_ms (-1: no limit; 0: only tries). Recursive in the
  // owning thread.
  [[nodiscard]] Lock lock(int timeout_ms = -1);
  bool unlock();
  // Process id of the holder, 0 when free (read without the lock: a hint).
  int holder() const;

 private:
  struct Shared;
  explicit NamedMutex(Shared* shared) : shared_(shared) {}
  Shared* shared_;
};

}  // namespace qe::platform
