# Shared by scripts/demo and scripts/test: installs the Debian packages a script needs, when any is
# missing. As root it installs them; otherwise it prints the command to run as root and stops.

# What building and running the programs needs: the compiler and build tools, Qt, the fonts the
# window asks for, and help2man for zemtar-cli's manual page. scripts/demo installs these alone.
ZEMTAR_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
  fonts-liberation2 fonts-wqy-microhei
  help2man
)

# What the tests and the package check need besides: scripts/test installs these too.
ZEMTAR_TEST_PACKAGES=(
  # One clang for the sanitizer build, its runtime and the format check: the version is pinned,
  # because another clang-format formats differently and another runtime may not match.
  clang-14 libclang-rt-14-dev clang-format-14
  # The linker of the test programs (ld.lld, for g++ and clang alike).
  lld
  # unshare, for the tests' private mount namespaces.
  util-linux
  # The Debian package and its checks (scripts/check-package).
  dpkg-dev file binutils lintian appstream desktop-file-utils man-db
)

# What scripts/windows needs besides: the mingw-w64 cross compiler (the posix-threads one, which Qt
# 6 needs), dpkg-dev for the source of Debian's qt6-base, Wine and an X server to run the programs,
# xwininfo to wait for the window, xwd and netpbm for its screenshot, NSIS for the installer, and
# WenQuanYi Micro Hei for the window's Chinese texts under Wine.
ZEMTAR_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix dpkg-dev
  wine wine64 xvfb xauth x11-apps x11-utils netpbm
  nsis fonts-wqy-microhei
)

zemtar_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

zemtar_install_packages() {
  local missing
  missing=$(zemtar_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    # A Debian installed with a root password has no sudo: su does the same there.
    echo "Missing packages: $missing" >&2
    echo "Install them as root, then run this script again:" >&2
    echo "  su -c 'apt-get update && apt-get install -y $missing'" >&2
    echo "or, where you may use sudo:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}
