/* The display's mutex and byte fifos, in shared areas or in process memory.
 * A fifo is a 60-byte qe_fifo_header followed by its data. */
#ifndef QE_FIFO_H
#define QE_FIFO_H

#include "qe_export.h"
#include "qe_types.h"
#include "library/transport/api_area.h"

QE_BEGIN_DECLS

/* Points the library at the server semaphore record {marker, server pid}; returns it. */
QE_API int32_t* qe_set_server_semaphore(int32_t* record);
/* Names the display mutex in a lock record; returns the server pid, 0 without a server. */
QE_API int32_t qe_sem_init(qe_lock_record* lock);
/* Takes the display mutex (named by a lock record or the name itself); returns
 * the hold count, or 0 when there is no mutex to take. */
QE_API int qe_sem_wait(const void* lock_or_name);
/* Gives the mutex back once; returns the hold count left. */
QE_API int qe_sem_release(const void* lock);

/* A cleared heap fifo of capacity (top bit dropped) bytes; NULL on failure. */
QE_API void* qe_fifo_create(long capacity);
/* Empties a fifo and names the mutex in it; returns the capacity. Capacity 0
 * frees the fifo and returns qe_fifo_free's result; a NULL fifo gives 0. */
QE_API long qe_fifo_init(void* fifo, long capacity);
/* Appends what fits; returns the bytes written. */
QE_API long qe_fifo_write(void* fifo, const void* bytes, long n);
/* Takes up to n bytes from the front; returns the bytes read. */
QE_API long qe_fifo_read(void* fifo, void* buffer, long n);
/* Puts n bytes back in front; returns n, or 0 when they do not fit. */
QE_API long qe_fifo_unget(void* fifo, const void* bytes, long n);
/* Bytes queued (read without the lock); -1 when the argument is an id, not an address. */
QE_API long qe_fifo_info(const void* fifo);
/* Frees a heap fifo once nobody is inside it; -1 for NULL, else qe_free's result. */
QE_API int qe_fifo_free(void* fifo);

QE_END_DECLS

#ifdef __cplusplus
/* Inside the library only (not exported). */
namespace qe {

// How long a fifo operation waits for the display mutex, and for a busy word
// that another process holds, before it goes on without them: a holder that is
// stopped or stuck must not stop everybody else.
inline constexpr int kMutexLimitMs = 500;
inline constexpr int kBusyLimitMs = 500;

// Holds a fifo for work in place, in the frame every fifo operation uses: the
// display mutex, then the busy word (polled every 20 ms, taken from a dead
// holder at once and from any holder after kBusyLimitMs), released in reverse
// order. Exported: the server's event writer edits a task's event fifo in
// place in the same frame.
class QE_API FifoAccess {
 public:
  // `capacity`: the size the fifo was laid out with, when the caller knows it
  // (a fifo in a shared area); -1 trusts the header (a fifo in own memory).
  explicit FifoAccess(qe_fifo_header* fifo, int32_t capacity = -1);
  ~FifoAccess();
  FifoAccess(const FifoAccess&) = delete;
  FifoAccess& operator=(const FifoAccess&) = delete;

  qe_fifo_header* header() const { return fifo_; }
  unsigned char* data() const { return reinterpret_cast<unsigned char*>(fifo_) + QE_FIFO_HEADER_SIZE; }
  // False when the header cannot be trusted: a capacity other than the
  // caller's, or used bytes outside 0..capacity. Nothing may be copied then.
  bool consistent() const;

 private:
  qe_fifo_header* fifo_;
  int32_t capacity_;
  bool locked_;
};

// Fifo operations on a fifo of known capacity: a damaged header makes them
// copy nothing (0) instead of trusting its words.
QE_API long fifo_write_bounded(qe_fifo_header* fifo, int32_t capacity, const void* bytes, long n);
QE_API long fifo_read_bounded(qe_fifo_header* fifo, int32_t capacity, void* buffer, long n);
// Appends all n bytes or none (a record must not be cut); true when written.
QE_API bool fifo_write_whole(qe_fifo_header* fifo, int32_t capacity, const void* bytes, long n);
// Queued bytes as far as they can be true (0..capacity), without the lock.
QE_API long fifo_used_bounded(const qe_fifo_header* fifo, int32_t capacity);
// Re-initialises a fifo whose header disagrees with its owner's layout (capacity,
// used bytes inside it and a multiple of `record`, the mutex's name); true when it did.
QE_API bool fifo_repair(qe_fifo_header* fifo, int32_t capacity, int32_t record);

// How often this process holds the display mutex.
int sem_hold_count();
// Releases the display mutex as often as this process holds it and closes the handle.
void sem_finish();

}  // namespace qe
#endif

#endif
