#pragma once
// Test peers: the real programs some tests run against on 127.0.0.1 (Dovecot, the SMTP
// server, a D-Bus daemon with the notification service, Python's email package, libical,
// openssl). A test that needs one starts with VELMORA_REQUIRE_PEER. Where the peer is
// missing, the test skips on a developer's machine; under CI (scripts/test sets
// VELMORA_REQUIRE_PEERS=1) it fails and names the peer, so a run never passes by skipping.
#include <gtest/gtest.h>

namespace testsupport {

// VELMORA_REQUIRE_PEERS is set to a value other than "0" or empty.
bool peersRequired();

}  // namespace testsupport

#define VELMORA_REQUIRE_PEER(available, peer)                                                    \
  do {                                                                                           \
    if (!(available)) {                                                                          \
      if (::testsupport::peersRequired()) GTEST_FAIL() << "test peer missing: " << peer;         \
      GTEST_SKIP() << "test peer missing: " << peer << " (set VELMORA_REQUIRE_PEERS=1 to fail)"; \
    }                                                                                            \
  } while (false)
