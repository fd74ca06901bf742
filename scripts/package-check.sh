#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (which fails on lintian errors) and checks
# what is in it: the expected files, a valid menu entry, and programs that run from an unpacked
# copy and print the package's version.
#   scripts/package-check.sh [BUILD_DIR]      (default build-package)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh dpkg-dev lintian file man-db desktop-file-utils

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scripts/package.sh "$@" | tee "$work/package.log"
deb="$(tail -n 1 "$work/package.log")"
version="$(dpkg-deb -f "$deb" Version)"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== contents of $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/zav-test-viewer
  /usr/bin/zav-device-sim
  /usr/share/applications/zav-test-viewer.desktop
  /usr/share/icons/hicolor/scalable/apps/zav-test-viewer.svg
  /usr/share/man/man1/zav-test-viewer.1.gz
  /usr/share/man/man1/zav-device-sim.1.gz
  /usr/share/doc/zav-test-viewer/README.md
  /usr/share/doc/zav-test-viewer/copyright
  /usr/share/doc/zav-test-viewer/changelog.gz
  /usr/share/doc/zav-test-viewer/docs/simulator.md
  /usr/share/doc/zav-test-viewer/docs/wire-format.md
)
# The command-line tool ships once it is part of the tree.
if [ -d cli ]; then expected+=(/usr/bin/zav-cli); fi
if [ -f packaging/man/zav-cli.1 ]; then expected+=(/usr/share/man/man1/zav-cli.1.gz); fi
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/contents" || fail "$path is not in the package"
done
echo "$(wc -l <"$work/contents") entries, ${#expected[@]} expected paths checked"

echo "== unpacked"
dpkg -x "$deb" "$work/root"
bin="$work/root/usr/bin"
expect_output() {  # expected-first-line command...
  local expected="$1" output
  shift
  if ! output="$("$@" 2>&1)"; then
    fail "$* exited with an error: $output"
  elif [ "$(head -n 1 <<<"$output")" != "$expected" ]; then
    fail "$* printed '$(head -n 1 <<<"$output")', expected '$expected'"
  else
    echo "ok: $(basename "$1") ${*:2} -> $expected"
  fi
}
expect_output "zav-device-sim $version" "$bin/zav-device-sim" --version
expect_output "Usage: zav-device-sim [options]" "$bin/zav-device-sim" --help
expect_output "zav-test-viewer $version" "$bin/zav-test-viewer" --version
if [ -x "$bin/zav-cli" ]; then
  "$bin/zav-cli" --help >/dev/null || fail "zav-cli --help exited with an error"
  "$bin/zav-cli" --version | grep -qF "$version" || fail "zav-cli --version does not say $version"
fi
desktop-file-validate "$work/root/usr/share/applications/zav-test-viewer.desktop" ||
  fail "the menu entry is not valid"
for binary in "$bin"/*; do
  file -b "$binary" | grep -q ", stripped" || fail "$(basename "$binary") is not stripped"
done

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failure(s)" >&2
  exit 1
fi
echo "package check: $(basename "$deb") is complete"
