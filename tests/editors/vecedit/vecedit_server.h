// A server of the test's own with this process connected to it as QeVecEdit,
// the editor's resource loaded and failed calls only noted.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"

namespace qe::vecedit::test {

inline void serve_as_vecedit(const char* tag, std::unique_ptr<qe::test::ServerGuard>* server) {
  *server = std::make_unique<qe::test::ServerGuard>(
      qe::test::unique_display(tag), std::vector<std::string>{},
      std::vector<std::pair<std::string, std::string>>{{"SARVINT9", QE_BINARY_DIR}});
  qe::test::AreaView view;
  ASSERT_TRUE(view.open((*server)->display()));
  setenv("QEDISPLAY", (*server)->display().c_str(), 1);
  ASSERT_GE(qe::test::connect_as("QeVecEdit"), 1);
  qe_error_action(QE_ERROR_NOTE, nullptr);
  ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeVecEdit"), 0);
}

}  // namespace qe::vecedit::test
