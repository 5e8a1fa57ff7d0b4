#include "tools/QeList/list_runner.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "library/trace/trace.h"
#include "platform/output_pipe.h"

namespace qe {
namespace {

constexpr size_t kChunk = 79;
constexpr int kPollMs = 100;

bool names_source(const std::string& s) {
  for (const char* e : {".c:", ".h:", ".cpp:", ".hpp:"})
    if (s.find(e) != std::string::npos) return true;
  return false;
}

// Splits the pipe's bytes into chunks: up to a newline or 79 characters.
class ChunkReader {
 public:
  ChunkReader(platform::OutputPipe& pipe, const ListRun& run) : pipe_(pipe), run_(run) {}

  // False at the end of the output or when the poll said stop.
  bool next(std::string& chunk) {
    chunk.clear();
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos && nl < kChunk) return take(chunk, nl + 1);
      if (buffer_.size() >= kChunk) return take(chunk, kChunk);
      if (ended_) {
        if (buffer_.empty()) return false;
        return take(chunk, buffer_.size());
      }
      if (!fill()) return false;
    }
  }
  RunSignal signal() const { return signal_; }

 private:
  bool take(std::string& chunk, size_t n) {
    chunk = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return true;
  }
  bool fill() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll_ >= std::chrono::milliseconds(kPollMs)) {
      last_poll_ = now;
      if (run_.poll) signal_ = run_.poll();
      if (signal_ != RunSignal::None) return false;
    }
    const auto r = pipe_.read_some(buffer_, 4096, kPollMs);
    if (r == platform::OutputPipe::Read::End) ended_ = true;
    return true;
  }

  platform::OutputPipe& pipe_;
  const ListRun& run_;
  std::string buffer_;
  bool ended_ = false;
  RunSignal signal_ = RunSignal::None;
  std::chrono::steady_clock::time_point last_poll_{};
};

std::string without_newline(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

void end_lines(ListRunResult& r, bool make_mode) {
  auto& e = r.end_lines;
  e.push_back(label_line(15, ""));
  if (r.interrupted) e.push_back(label_line(9, "Keyboard interrupt !"));
  else e.push_back(make_mode ? label_line(0, "Make done") : label_line(2, "done"));
  if (make_mode) {
    char buf[64];
    e.push_back(label_line(15, ""));
    std::snprintf(buf, sizeof buf, "Errors:   %ld", r.make.errors);
    e.push_back(label_line(1, buf));
    std::snprintf(buf, sizeof buf, "Warnings: %ld", r.make.warnings);
    e.push_back(label_line(4, buf));
  }
  e.push_back(label_line(15, ""));
}

}  // namespace

RunSignal run_signal_of(int event, int key) {
  if (event == -8 || event == -7) return RunSignal::Stop;
  if (event == -26 && (key == 3 || key == 5 || key == 0x7f)) return RunSignal::Interrupt;
  return RunSignal::None;
}

std::string first_word(const std::string& command) {
  return command.substr(0, command.find(' '));
}

ListRunResult run_list_command(const std::string& command, const ListRun& run) {
  ListRunResult r;
  platform::OutputPipe pipe;
  if (!pipe.open(command)) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "Can't open process %s, errno = %d\n", first_word(command).c_str(), errno);
    if (run.on_line) run.on_line(buf, buf);
    return r;
  }
  r.started = true;
  qe_write_protoA("popen(%s) = %ld", command.c_str(), long(pipe.pid()));
  ChunkReader reader(pipe, run);
  std::string chunk, more;
  while (reader.next(chunk)) {
    // A long compiler message keeps its source position in one line.
    if (chunk.size() > kChunk - 1 && chunk.back() != '\n' && names_source(chunk) && reader.next(more))
      chunk += more;
    r.raw.push_back(chunk);
    if (chunk == "\n") continue;
    const std::string text = without_newline(chunk);
    const std::string shown = run.make_mode ? format_make_line(r.make, text) : text;
    if (run.on_line) run.on_line(shown, chunk);
  }
  if (reader.signal() != RunSignal::None) pipe.stop();
  r.interrupted = reader.signal() == RunSignal::Interrupt;
  pipe.close();
  end_lines(r, run.make_mode);
  return r;
}

}  // namespace qe
