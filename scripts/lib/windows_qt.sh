# Shared by scripts/windows: Qt for Windows (shared: DLLs, x86_64-w64-mingw32), built once from the
# source of Debian's qt6-base into a cache folder outside the clone. The folder's name carries
# Qt's version and a hash of the recipe (cmake/windows: the toolchain file, Qt's options and any
# patch), so a changed recipe builds Qt again and an unchanged one is reused. The word "shared" in
# the name keeps a folder of the static Qt that earlier versions of this script built (named
# qt6-windows-<version>-<hash>) from ever being taken for it.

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
  echo "$ZEMTAR_CACHE/qt6-windows-shared-$ZEMTAR_QT_VERSION-$(zemtar_qt_recipe_hash "$1")"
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
    echo "Qt for Windows: building into $prefix (about 30 minutes on 2 idle cores; log: $work/build.log)"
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
  # A lower priority: the machine's cores may be shared, and Qt's build is long (niceness 10, not
  # 19, so that beside other builds it still gets a fair share and finishes in CI's time).
  if ! {
    nice -n 10 cmake --build "$work/build" -j "$jobs" && cmake --install "$work/build"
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

# --- what is installed: the programs with Qt's DLLs, as Qt's own deployment tool lays them out ---

# The platform plugin and the style plugin that gives widgets Windows' own look; Qt finds both in
# folders beside the program. No other plugin: the window's pictures are XPM and PNG, which Qt Gui
# reads itself, and it uses no other image format, no input method and no accessibility bridge of
# its own.
ZEMTAR_QT_PLUGINS=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)

# The DLLs a program or DLL imports that are Qt's or the C++ runtime's (Windows' own are not
# shipped), and theirs, once each: names, one a line.
zemtar_windows_dll_closure() {
  local qt_bin=$1
  shift
  local runtime_dir pending=("$@") seen=" " file name found
  runtime_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  while [ "${#pending[@]}" -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    for name in $(x86_64-w64-mingw32-objdump -p "$file" | awk '$1 == "DLL" && $2 == "Name:" { print $3 }'); do
      case $seen in *" $name "*) continue ;; esac
      seen="$seen$name "
      found=
      for dir in "$qt_bin" "$runtime_dir" /usr/x86_64-w64-mingw32/lib; do
        if [ -f "$dir/$name" ]; then found=$dir/$name && break; fi
      done
      [ -n "$found" ] || continue
      echo "$found"
      pending+=("$found")
    done
  done
}

# A text for Windows: UTF-8 with its byte-order mark (which Notepad and NSIS read as UTF-8) and
# Windows line ends.
zemtar_windows_text() { # source, destination
  { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/' "$1"; } >"$2"
}

# The Debian source package of the Qt that was built: its .dsc file.
zemtar_qt_dsc() {
  compgen -G "$ZEMTAR_CACHE/src/qt6-base_$ZEMTAR_QT_VERSION*.dsc" | sed -n 1p
}

# Lays out the folder as it is installed (and zipped): the programs, the DLLs they need and Qt's
# plugins, the read-me, the tool's licence, and under licenses/ the texts that the parts by others
# ask for, with the notice of what Qt was built from and the offer of its source.
zemtar_windows_layout() { # root, Qt prefix, folder of the built programs, the folder to make
  local root=$1 qt=$2 bin=$3 dest=$4
  rm -rf "$dest"
  mkdir -p "$dest/licenses/Qt" "$dest/licenses/MinGW-w64"
  cp "$bin/zemtar.exe" "$bin/zemtar-cli.exe" "$dest/"
  local plugin
  for plugin in "${ZEMTAR_QT_PLUGINS[@]}"; do
    mkdir -p "$dest/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$dest/$plugin"
  done
  local dll
  # Strip only what has debugging symbols to lose: the DLLs are cross-built in release.
  zemtar_windows_dll_closure "$qt/bin" "$dest"/*.exe "${ZEMTAR_QT_PLUGINS[@]/#/$dest/}" | sort -u |
    while read -r dll; do cp "$dll" "$dest/"; done
  x86_64-w64-mingw32-strip --strip-unneeded "$dest"/*.exe "$dest"/*.dll "$dest"/*/*.dll

  zemtar_windows_text "$root/packaging/windows/readme.txt" "$dest/readme.txt"
  zemtar_windows_text "$root/packaging/windows/license.txt" "$dest/license.txt"
  zemtar_windows_text /usr/share/common-licenses/LGPL-3 "$dest/licenses/Qt/LGPL-3.txt"
  zemtar_windows_text /usr/share/common-licenses/GPL-3 "$dest/licenses/Qt/GPL-3.txt"
  local dsc debian_tar
  dsc=$(zemtar_qt_dsc)
  debian_tar=$(compgen -G "${dsc%.dsc}.debian.tar.*" | sed -n 1p)
  tar -xOf "$debian_tar" debian/copyright >"$dest/licenses/Qt/copyright.part"
  zemtar_windows_text "$dest/licenses/Qt/copyright.part" "$dest/licenses/Qt/copyright.txt"
  rm "$dest/licenses/Qt/copyright.part"
  zemtar_qt_source_notice "$root" "$dsc" >"$dest/licenses/Qt/SOURCE.part"
  zemtar_windows_text "$dest/licenses/Qt/SOURCE.part" "$dest/licenses/Qt/SOURCE.txt"
  rm "$dest/licenses/Qt/SOURCE.part"
  zemtar_windows_text /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
    "$dest/licenses/MinGW-w64/gcc-runtime.txt"
  zemtar_windows_text /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dest/licenses/MinGW-w64/mingw-w64.txt"
  zemtar_windows_text - "$dest/licenses/README.txt" <<'TEXT'
Licences of ZEMTAR Service for Windows and of the parts by others in it

license.txt (in the folder above)
  ZEMTAR Service itself: proprietary software of the ZEMTAR Service maintainers.

Qt\
  The Qt libraries: Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\qwindows.dll and
  styles\qwindowsvistastyle.dll. They are under the GNU Lesser General Public License, version 3
  (LGPL-3.txt), which builds on the GNU General Public License, version 3 (GPL-3.txt). You may
  replace them with your own build of the same Qt version.
  SOURCE.txt: exactly what was built, how, and how to get its source code (a written offer).
  copyright.txt: the copyright and licence of every file in Qt's source, including the libraries
  that Qt builds into its DLLs (zlib, libpng, FreeType, HarfBuzz, PCRE2, double-conversion and
  others). Portions of this software are copyright The FreeType Project (www.freetype.org); all
  rights reserved.

MinGW-w64\
  gcc-runtime.txt: the GNU C++ runtime (libstdc++-6.dll, libgcc_s_seh-1.dll), under the GNU
  General Public License, version 3, with the GCC Runtime Library Exception, version 3.1.
  mingw-w64.txt: the MinGW-w64 runtime (libwinpthread-1.dll, and the start-up code linked into
  zemtar.exe and zemtar-cli.exe).
TEXT
}

# The notice of what Qt was built from, with the written offer of its source (on standard output).
zemtar_qt_source_notice() { # root, .dsc
  local root=$1 dsc=$2
  local debian_version orig patches compiler
  debian_version=$(awk '$1 == "Version:" { print $2; exit }' "$dsc")
  orig=$(compgen -G "$ZEMTAR_CACHE/src/qt6-base_$ZEMTAR_QT_VERSION*.orig.tar.xz" | sed -n 1p)
  patches=$(cd "$root" && { find cmake/windows/qt-patches -name '*.patch' 2>/dev/null || true; } | LC_ALL=C sort)
  compiler="$(x86_64-w64-mingw32-g++-posix --version | sed -n 1p) (Debian package g++-mingw-w64-x86-64-posix $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix))"
  cat <<TEXT
The Qt libraries in ZEMTAR Service for Windows: what was built, and its source

WHAT WAS BUILT

Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll and styles\\qwindowsvistastyle.dll are Qt $ZEMTAR_QT_VERSION (its qtbase module), built from the original source archive of Debian's source package qt6-base, version $debian_version:

  $(basename "$orig")
  SHA-256 $(sha256sum "$orig" | cut -d' ' -f1)

Debian's own patches to it (in $(basename "${dsc%.dsc}").debian.tar.xz) were not applied. Our patches: ${patches:-none}.

Built as DLLs for 64-bit Windows with $compiler, with the options in cmake/windows/qt6-options.cmake and the toolchain file cmake/windows/toolchain-mingw64.cmake, both printed in full at the end of this text, by the script scripts/lib/windows_qt.sh of ZEMTAR Service's source.

WRITTEN OFFER

For at least three years from the day we last ship this version of ZEMTAR Service, the ZEMTAR Service maintainers will give anyone who asks a complete copy of the source code of these Qt libraries, as listed above (the archive, Debian's source package it comes from, our patches and the recipe), on a medium customarily used for software interchange, for no more than our cost of physically making and sending the copy. Ask the ZEMTAR Service maintainers <maintainers@example.invalid>. The same source package, qt6-base $debian_version, is also in Debian's archive.

REPLACING THE QT LIBRARIES

The programs use the Qt DLLs beside them, so you may replace those with Qt $ZEMTAR_QT_VERSION built as you like. To build them as we did: on Debian 12 with the packages g++-mingw-w64-x86-64-posix, cmake, ninja-build and qt6-base-dev-tools (Qt's build tools, of the same version), unpack the archive, then with the two files below run

  cmake -S qtbase-everywhere-src-$ZEMTAR_QT_VERSION -B build -G Ninja -C qt6-options.cmake -DCMAKE_TOOLCHAIN_FILE=toolchain-mingw64.cmake -DCMAKE_INSTALL_PREFIX=qt
  cmake --build build && cmake --install build

and copy qt\\bin\\Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, qt\\plugins\\platforms\\qwindows.dll and qt\\plugins\\styles\\qwindowsvistastyle.dll over those in the installation.

cmake/windows/qt6-options.cmake
-------------------------------
$(cat "$root/cmake/windows/qt6-options.cmake")

cmake/windows/toolchain-mingw64.cmake
-------------------------------------
$(cat "$root/cmake/windows/toolchain-mingw64.cmake")
TEXT
  local patch
  for patch in $patches; do
    printf '\n%s\n%s\n%s\n' "$patch" "${patch//?/-}" "$(cat "$root/$patch")"
  done
}

# The source of the Qt that was built, and its recipe, as the written offer names them: Debian's
# source package (.dsc, the original archive, Debian's changes) and an archive of the recipe.
zemtar_windows_qt_source() { # root, the folder to make
  local root=$1 dest=$2 dsc file
  dsc=$(zemtar_qt_dsc)
  rm -rf "$dest"
  mkdir -p "$dest"
  for file in "$dsc" "${dsc%.dsc}".debian.tar.* "$ZEMTAR_CACHE/src/qt6-base_$ZEMTAR_QT_VERSION"*.orig.tar.xz; do
    ln "$file" "$dest/" 2>/dev/null || cp "$file" "$dest/"
  done
  (cd "$root" && tar -czf "$dest/zemtar-qt-recipe.tar.gz" --owner=0 --group=0 cmake/windows scripts/lib/windows_qt.sh)
}
