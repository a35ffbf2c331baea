#pragma once
// The test server of a test suite, started in SetUpTestSuite and stopped in
// TearDownTestSuite. Without its programs installed it stays empty, and the suite's tests
// skip or, under CI, fail (VELMORA_REQUIRE_PEER); installed but failing to start, it fails
// the suite.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace testsupport {

template <class Server>
class SuiteServer {
 public:
  template <class... Args>
  void start(Args&&... args) {
    if (!Server::isAvailable()) return;
    auto server = std::make_unique<Server>(std::forward<Args>(args)...);
    if (!server->start()) {
      if constexpr (requires { server->log(); })
        ADD_FAILURE() << server->errorString().toStdString() << server->log().constData();
      else
        ADD_FAILURE() << server->errorString().toStdString();
      return;
    }
    m_server = std::move(server);
  }
  void stop() { m_server.reset(); }

  // Empty (nullptr) when the server is not running.
  operator Server*() const { return m_server.get(); }
  Server* operator->() const { return m_server.get(); }

 private:
  std::unique_ptr<Server> m_server;
};

}  // namespace testsupport
