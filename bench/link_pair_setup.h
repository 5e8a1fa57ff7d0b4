// A Sarvint9 of the bench's own, QeLinkC's port session and a real QeLinkS
// between them on loopback: what the benches that run both link programs
// beside one server share.
#pragma once

#include <signal.h>

#include <string>

#include "bench/link_bench.h"
#include "tools/demo/private_session.h"

namespace qe::bench_link {

class LinkedPair {
 public:
  // `name` starts the messages and names the session, the temporary
  // directory and (by `prefix`) QeLinkC's display.
  LinkedPair(const std::string& name, const std::string& prefix)
      : name_(name), session_(qe::demo::PrivateSession::begin(name.c_str())) {
    std::string dir = "/tmp/" + name + ".XXXXXX";
    dir_ = mkdtemp(dir.data()) ? dir : "/tmp";
    linked_display_ = prefix + std::to_string(getpid());
  }
  LinkedPair(const LinkedPair&) = delete;
  LinkedPair& operator=(const LinkedPair&) = delete;
  ~LinkedPair() {
    for (pid_t p : {links_, linkc_})
      if (p > 0) kill(p, SIGTERM), waitpid(p, nullptr, 0);
    std::filesystem::remove_all(dir_);
    session_.end();
  }

  // The server, then the link; clients may register once it returns true.
  // Says why not on stderr.
  bool start() {
    if (!session_.start_server()) {
      std::fprintf(stderr, "%s: can't start Sarvint9 for display \"%s\"\n", name_.c_str(), direct_display().c_str());
      return false;
    }
    server_started_ = true;
    long port = 0;
    linkc_ = start_linkc_session(dir_, linked_display_, &port);
    if (linkc_ > 0) session_.adopt(linkc_);
    if (linkc_ > 0)
      links_ = spawn_logged({sibling_program("QeLinkS"), "-host=127.0.0.1", "-port=" + std::to_string(port), "-user=u",
                             "-password=right"},
                            dir_ + "/qelinks.log", {{"QEDISPLAY", direct_display()}});
    if (links_ > 0) session_.adopt(links_);
    // Clients register once the probe of the link is through.
    if (links_ <= 0 || !within_30s([&] { return linkc_log().find("Response time: ") != std::string::npos; })) {
      std::fprintf(stderr, "%s: the link did not start:\n%s%s", name_.c_str(), linkc_log().c_str(),
                   slurp(dir_ + "/qelinks.log").c_str());
      return false;
    }
    return true;
  }
  // After a failed run: both logs (nothing when the server never started).
  void report_failed_client() const {
    if (!server_started_) return;
    std::fprintf(stderr, "%s: a client failed; QeLinkC's log:\n%s\nQeLinkS's log:\n%s", name_.c_str(),
                 linkc_log().c_str(), slurp(dir_ + "/qelinks.log").c_str());
  }

  std::string direct_display() const { return session_.display(); }
  const std::string& linked_display() const { return linked_display_; }

 private:
  std::string linkc_log() const { return slurp(dir_ + "/qelinkc.log"); }

  std::string name_;
  qe::demo::PrivateSession& session_;
  std::string dir_, linked_display_;
  pid_t linkc_ = -1, links_ = -1;
  bool server_started_ = false;
};

}  // namespace qe::bench_link
