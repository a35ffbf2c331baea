#!/usr/bin/env bash
# The rule for test peers, shown with each peer made unavailable in turn: under CI
# (VELMORA_REQUIRE_PEERS=1) its tests fail and the output names the peer; without the
# variable the same tests skip, naming it too.
#   peer-rule.sh <tray_tests> <platform_tests>
# D-Bus is hidden by a PATH without dbus-daemon, the SMTP server by a Python module path
# whose "aiosmtpd" does not import, Dovecot by a mount namespace in which its program is not
# executable (needs the right to make one, as root has; elsewhere that part is left out).
set -uo pipefail
tray=$1
platform=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
# The runs check the rule, not leaks; the peer-less runs exit early by design.
export ASAN_OPTIONS=detect_leaks=0

# check <peer name as the tests print it> <command...>
check() {
  local peer=$1
  shift
  local out rc
  out=$(env VELMORA_REQUIRE_PEERS=1 "$@" 2>&1)
  rc=$?
  if [[ $rc -ne 0 ]] && grep -qF "test peer missing: $peer" <<<"$out" && grep -q "FAILED" <<<"$out"; then
    echo "ok: \"$peer\" missing fails under CI"
  else
    echo "WRONG: \"$peer\" missing, VELMORA_REQUIRE_PEERS=1: exit $rc, expected a failure naming the peer"
    tail -n 30 <<<"$out"
    failed=1
  fi
  out=$(env -u VELMORA_REQUIRE_PEERS "$@" 2>&1)
  rc=$?
  if [[ $rc -eq 0 ]] && grep -qF "test peer missing: $peer" <<<"$out" && grep -q "SKIPPED" <<<"$out" &&
    ! grep -q "FAILED" <<<"$out"; then
    echo "ok: \"$peer\" missing skips without VELMORA_REQUIRE_PEERS"
  else
    echo "WRONG: \"$peer\" missing, no VELMORA_REQUIRE_PEERS: exit $rc, expected skipped tests naming the peer"
    tail -n 30 <<<"$out"
    failed=1
  fi
}

mkdir -p "$tmp/bin" "$tmp/python/aiosmtpd"
echo 'raise ImportError("hidden for the peer rule check")' >"$tmp/python/aiosmtpd/__init__.py"

check "dbus-daemon" env PATH="$tmp/bin" "$tray" --gtest_filter='QuillonBus.*:*QuillonNotifierBody*'
check "SMTP server" env PYTHONPATH="$tmp/python" "$platform" --gtest_filter='SmtpClientServer*'
if unshare --mount true 2>/dev/null; then
  check "Dovecot" unshare --mount sh -c \
    'for p in /usr/sbin/dovecot /usr/bin/dovecot /sbin/dovecot; do [ -e "$p" ] && mount --bind /dev/null "$p"; done; exec "$@"' \
    sh "$platform" --gtest_filter='ImapDovecot*'
else
  echo "note: no mount namespace here, Dovecot is not hidden"
fi
exit $failed
