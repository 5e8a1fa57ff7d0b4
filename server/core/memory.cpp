#include "memory.h"

#include <cstdio>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "request_loop.h"
#include "server.h"
#include "library/core/signals.h"
#include "server_proto.h"
#include "standin_server.h"

namespace qe {
namespace {

void* report_failure(long n) {
  qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", n);
  error_word = kAllocErrorWord;
  return nullptr;
}

int g_injected_failures = 0;
int g_allocations_before_failure = 0;

void* checked_alloc(long request, long n) {
  if (g_injected_failures > 0 && n != 0) {
    if (g_allocations_before_failure > 0) {
      --g_allocations_before_failure;
    } else {
      --g_injected_failures;
      return report_failure(n);
    }
  }
  void* p = qe_alloc(request);
  if (!p && n != 0) return report_failure(n);
  return p;
}

struct ReportState {
  bool started = false;
  uint32_t first_tick = 0;
  long blocks = -1;
  long bytes = -1;
};

ReportState& report_state() {
  static ReportState s;
  return s;
}

}  // namespace

void mem_inject_failures(int count, int after) {
  g_injected_failures = count > 0 ? count : 0;
  g_allocations_before_failure = after > 0 ? after : 0;
}

void* mem_alloc(long n) { return checked_alloc(n, n); }
void* mem_alloc_raw(long n) { return checked_alloc(-n, n); }
void* mem_alloc_256() { return mem_alloc(256); }

char16_t* mem_alloc_wchars(long count) {
  if (count <= 0) return nullptr;
  return static_cast<char16_t*>(mem_alloc(count * long(sizeof(char16_t))));
}

void* mem_realloc(void* block, long old_size, long new_size) {
  void* p = qe_realloc(block, old_size, new_size);
  if (!p && new_size > 0) return report_failure(new_size);
  return p;
}

int mem_free(void* block) {
  if (!block) return 0;
  // The address check rejects ids; the heap itself rejects what it did not hand out.
  if (_qe_addr_check(reinterpret_cast<intptr_t>(block)) && qe_free(block) == 0) return 0;
  qe_dll_printf("Sarvint9: error in free(0x%lx)\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)));
  return -1;
}

int mem_release(void* block) { return mem_free(block); }

void mem_free_array(void** array, long count) {
  if (!array) return;
  for (long i = 0; i < count; ++i)
    if (array[i]) mem_free(array[i]);
  mem_free(array);
}

void mem_report() {
  ReportState& s = report_state();
  uint32_t now = qe_get_ticks();
  if (!s.started) {
    s.started = true;
    s.first_tick = now;
  }
  long interval = server_state().alloc_interval_ms;
  if (interval <= 0 || long(now - s.first_tick) <= interval) return;
  long bytes = 0, blocks = 0, free_bytes = 0, free_blocks = 0, requested_bytes = 0, requested_blocks = 0;
  if (qe_alloc_check(&bytes, &blocks, &free_bytes, &free_blocks, &requested_bytes, &requested_blocks) != 0) {
    write_protocol_line("Memory: Allocation table damaged");
    qe_dll_printf("Sarvint9: allocation table damaged\n");
    return;
  }
  if (blocks == s.blocks && bytes == s.bytes) return;
  s.blocks = blocks;
  s.bytes = bytes;
  // Each block carries 8 bytes of the heap's own.
  long net = bytes - 8 * blocks;
  char line[160];
  std::snprintf(line, sizeof line, "Memory: %d blocks, %d Bytes   Requested: %d blocks, %d Bytes", int(blocks),
                int(net), int(requested_blocks), int(requested_bytes));
  write_protocol_line(line);
  qe_dll_printf("Memory: %ld blocks, %ld Bytes   Requested: %ld blocks, %ld Bytes\n", blocks, net,
                requested_blocks, requested_bytes);
}

}  // namespace qe
