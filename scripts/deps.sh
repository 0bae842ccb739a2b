# SPDX-License-Identifier: MIT
# Sourced by scripts/test, scripts/test-windows and scripts/demo: installs the
# Debian packages that the build, the tests and the demo need, and nothing
# when all are present.
orvela_packages=(
  g++ cmake ninja-build pkg-config clang-format clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev libx11-dev qt6-translations-l10n
  fonts-liberation fontconfig
  xvfb xauth xdotool python3
  g++-mingw-w64-x86-64 wine64 wine
)

orvela_install_deps() {
  local missing=()
  local p
  for p in "${orvela_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
