# Shared by scripts/windows: Qt for Windows (static, x86_64-w64-mingw32), built once from the
# source of Debian's qt6-base into a cache folder outside the clone. The folder's name carries
# Qt's version and a hash of the recipe (cmake/windows: the toolchain file, Qt's options and any
# patch), so a changed recipe builds Qt again and an unchanged one is reused.

ZEMTAR_QT_VERSION=6.4.2
ZEMTAR_CACHE=${ZEMTAR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zemtar}

zemtar_qt_recipe_hash() {
  local root=$1
  (
    cd "$root"
    # The file list is sorted so that the hash does not depend on the order find walks in.
    find cmake/windows/toolchain-mingw64.cmake cmake/windows/qt6-options.cmake \
      cmake/windows/qt-patches -type f 2>/dev/null | LC_ALL=C sort | xargs sha256sum
    echo "$ZEMTAR_QT_VERSION"
  ) | sha256sum | cut -c1-12
}

zemtar_qt_prefix() {
  echo "$ZEMTAR_CACHE/qt6-windows-$ZEMTAR_QT_VERSION-$(zemtar_qt_recipe_hash "$1")"
}

# The machine's own Debian entry for bookworm, as "URI": the source entry goes beside it, with
# the same address.
zemtar_debian_uri() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && $0 ~ / bookworm / && $0 ~ / main/ {
           for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822: one stanza per blank-line-separated block.
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ && /(^|\n)Suites:[^\n]* bookworm([ \n]|$)/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, a, " "); print a[2]; exit } }' "$f"
  done | sed -n 1p # reads to the end: head would leave the loop to SIGPIPE under pipefail
}

zemtar_qt_source_entry_present() {
  apt-get source --print-uris qt6-base >/dev/null 2>&1
}

# Downloads the source of qt6-base (and adds the deb-src entry it needs, as root) into
# $ZEMTAR_CACHE/src. Prints the commands to run and stops when not root.
zemtar_fetch_qt_source() {
  local src=$ZEMTAR_CACHE/src
  if compgen -G "$src/qt6-base_$ZEMTAR_QT_VERSION*.orig.tar.xz" >/dev/null; then
    return 0
  fi
  if ! zemtar_qt_source_entry_present; then
    local uri
    uri=$(zemtar_debian_uri)
    if [ -z "$uri" ]; then
      echo "No Debian bookworm entry in /etc/apt/sources.list*: cannot add the source entry for qt6-base." >&2
      exit 1
    fi
    local entry="Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Qt for Windows is built from the source of Debian's qt6-base, and apt has no source entry." >&2
      echo "Add one as root, then run this script again:" >&2
      echo "  printf '%s\n' '${entry//$'\n'/\' \'}' | sudo tee /etc/apt/sources.list.d/zemtar-deb-src.sources" >&2
      echo "  sudo apt-get update" >&2
      exit 1
    fi
    echo "Adding the source entry for qt6-base: /etc/apt/sources.list.d/zemtar-deb-src.sources"
    printf '%s\n' "$entry" >/etc/apt/sources.list.d/zemtar-deb-src.sources
    apt-get update -qq
  fi
  mkdir -p "$src"
  # apt-get source takes an exact version only ("6.4.2+dfsg-10"), never a pattern: the version is
  # looked up among the sources apt knows (awk reads to the end: under pipefail an early exit
  # would leave apt-cache to SIGPIPE).
  local version
  version=$(apt-cache showsrc qt6-base 2>/dev/null | awk -v want="$ZEMTAR_QT_VERSION" \
    '$1 == "Version:" && index($2, want) == 1 && !found { found = $2 } END { print found }')
  if [ -n "$version" ]; then
    (cd "$src" && apt-get source --download-only "qt6-base=$version" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  fi
  compgen -G "$src/qt6-base_$ZEMTAR_QT_VERSION*.orig.tar.xz" >/dev/null || {
    echo "The source of qt6-base $ZEMTAR_QT_VERSION could not be downloaded." >&2
    exit 1
  }
}

# Builds Qt into zemtar_qt_prefix unless it is there already. A build that was cut short (its
# folder is named by the same recipe) goes on where it stopped. The build folder (about 2 GB) is
# removed once Qt is installed; the installed Qt (about 100 MB) stays.
zemtar_build_qt() {
  local root=$1 jobs=$2
  local prefix
  prefix=$(zemtar_qt_prefix "$root")
  if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows: $prefix (cached)"
    return 0
  fi
  local work=$prefix.build
  local start=$SECONDS
  if [ -f "$work/build/build.ninja" ]; then
    echo "Qt for Windows: going on with the build in $work (log: $work/build.log)"
  else
    zemtar_fetch_qt_source
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    echo "Qt for Windows: building into $prefix (about 28 minutes on 2 idle cores; log: $work/build.log)"
    tar -xJf "$ZEMTAR_CACHE"/src/qt6-base_"$ZEMTAR_QT_VERSION"*.orig.tar.xz -C "$work"
    local source patch
    source=$(echo "$work"/qtbase-everywhere-src-*)
    for patch in "$root"/cmake/windows/qt-patches/*.patch; do
      [ -f "$patch" ] || continue
      patch -d "$source" -p1 --forward --quiet <"$patch"
    done
    if ! cmake -S "$source" -B "$work/build" -G Ninja \
      -C "$root/cmake/windows/qt6-options.cmake" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/toolchain-mingw64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/build.log" 2>&1; then
      echo "Qt for Windows failed to configure; the end of $work/build.log:" >&2
      tail -n 40 "$work/build.log" >&2
      rm -rf "$work/build"
      exit 1
    fi
  fi
  # The lowest priority: the machine's cores are shared, and Qt's build is long.
  if ! {
    nice -n 19 cmake --build "$work/build" -j "$jobs" && cmake --install "$work/build"
  } >>"$work/build.log" 2>&1; then
    echo "Qt for Windows failed to build; the end of $work/build.log:" >&2
    tail -n 40 "$work/build.log" >&2
    exit 1
  fi
  cp "$work/build.log" "$prefix/build.log"
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "Qt for Windows built in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
}
