#!/usr/bin/env bash
# Installs the Debian packages the console, the simulator, the tests and scripts/test.sh need
# (Clang for its Clang pass, clang-format for its format check), when missing; silent when
# nothing is. Arguments name further packages a script needs (e.g. lintian for the package check).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libpugixml-dev
  libgtest-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  tshark
  libcli11-dev nlohmann-json3-dev
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These packages are missing and sudo is not available; run as root: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
