#!/usr/bin/env bash
# CI: `make test` on a fresh Debian system, as a new user's machine has it:
# a minimal chroot made with debootstrap from the Debian archive this
# machine's apt uses, the sources copied in, then only make installed by
# hand; `make test` installs the rest itself (scripts/setup.sh). Every test
# must run: one skipped fails the check, as does a warning (VUK_WERROR).
#
#   scripts/chroot-test.sh SUITE [TEST...]
#     SUITE e.g. trixie (Debian 13), bookworm (12); each TEST named may be
#     skipped there (a tool that suite's packages cannot give), no other.
#
# As root (debootstrap, mount, chroot). The chroot lives in a scratch folder
# under /var/tmp and is removed afterwards, its mounts first.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${1:?usage: scripts/chroot-test.sh SUITE [TEST...]}
shift
allowed=" $* "
fail() {
  # The whole log is kept where it can be read once the chroot is gone.
  if [ -n "${log:-}" ] && [ -e "$log" ]; then
    cp "$log" "/var/tmp/chroot-test-$suite.log"
    echo "chroot-test ($suite): make test's log: /var/tmp/chroot-test-$suite.log" >&2
  fi
  echo "chroot-test ($suite): $*" >&2
  exit 1
}
[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, mount, chroot)"
command -v debootstrap >/dev/null || fail "needs debootstrap (apt-get install debootstrap)"

# The Debian archive of this machine's own apt sources (deb822 or one-line).
mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\/*\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\/debian\/*\) .*/\2/p' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
fi
[ -n "$mirror" ] || fail "no Debian archive in this machine's apt sources"

scratch=$(mktemp -d /var/tmp/vuk-chroot.XXXXXX)
root=$scratch/root
cleanup() {
  umount -R "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  # Never remove what a mount still shows.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

echo "chroot-test ($suite): debootstrap from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
  { tail -n 20 "$scratch/debootstrap.log" >&2; fail "debootstrap failed"; }
mkdir -p "$root/src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/src"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The certificates this machine trusts, for npm inside (a machine behind a
# proxy of its own trusts that proxy; the fresh system would not).
host_ca=${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}
extra_ca=
if [ -r "$host_ca" ]; then
  cp "$host_ca" "$root/etc/vuk-host-ca.crt"
  extra_ca=NODE_EXTRA_CA_CERTS=/etc/vuk-host-ca.crt
fi

status=0
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 VUK_WERROR=ON $extra_ca sh -c '
  set -e
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make >/dev/null
  cd /src
  make test >/src/make-test.log 2>&1
' || status=$?
log=$root/src/make-test.log
[ -e "$log" ] || fail "the chroot could not be set up"
grep -E '^(-- The CXX compiler|-- vuk:|editor-packages)|tests passed|did not run|\(Skipped\)' "$log" || true
[ "$status" = 0 ] || { tail -n 40 "$log" >&2; fail "make test failed"; }
# The skipped tests, one "NUMBER - NAME (Skipped)" line each.
while read -r name; do
  case $allowed in
    *" $name "*) echo "chroot-test ($suite): $name skipped, as it may be here" ;;
    *) fail "make test skipped $name" ;;
  esac
done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$log")
grep -q '100% tests passed' "$log" || fail "make test ran no tests"
echo "chroot-test ($suite): make test on a fresh system, every test run: fine"
