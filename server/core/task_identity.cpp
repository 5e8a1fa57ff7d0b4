#include "task_identity.h"

#include <vector>

namespace qe {
namespace {

constexpr int32_t kRemoteNumber = 0xffffff;

std::vector<TaskIdentity>& records() {
  static std::vector<TaskIdentity> table;
  return table;
}

}  // namespace

void record_task_identity(int32_t task, int32_t number) {
  if (task < 0) return;
  auto& t = records();
  if (t.size() <= static_cast<size_t>(task)) t.resize(static_cast<size_t>(task) + 1);
  TaskIdentity id{number, {}};
  if (number > kRemoteNumber) {
    // A remote number is no local process: its link task stands for it.
    const int32_t link = static_cast<int32_t>(static_cast<uint32_t>(number) >> 24);
    if (link != task) id.process = task_identity(link).process;
  } else if (number > 0) {
    id.process = platform::process_identity(number);
    // A process that is gone already keeps its number: nothing runs as it.
    id.process.pid = number;
  }
  t[static_cast<size_t>(task)] = id;
}

void forget_task_identity(int32_t task) {
  auto& t = records();
  if (task >= 0 && static_cast<size_t>(task) < t.size()) t[static_cast<size_t>(task)] = TaskIdentity{};
}

const TaskIdentity& task_identity(int32_t task) {
  static const TaskIdentity none;
  const auto& t = records();
  return task >= 0 && static_cast<size_t>(task) < t.size() ? t[static_cast<size_t>(task)] : none;
}

bool task_process_alive(int32_t task) { return platform::identity_alive(task_identity(task).process); }

}  // namespace qe
