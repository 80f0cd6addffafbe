#!/usr/bin/env bash
# Compiles every product source for Windows with Debian's mingw-w64 (-fsyntax-only) against the
# Qt 6 headers of the Debian packages, so the Q_OS_WIN / _WIN32 branches are compiled at all.
# Fails on any error, and on any warning in our own code where the build has -Werror. Linking
# and running would need Qt for Windows, which Debian does not package.
#   bash tools/windows-syntax.sh [build folder]   (default: build; configured if it is not yet)
# The sources and their flags come from the build's compile_commands.json
# (tools/windows-syntax/commands.cmake): the sources include no moc output, and the generated
# headers they do include (resources/VersionStamp.h) are written when CMake configures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"

bash "$root/tools/setup.sh"

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON >/dev/null
fi

work="$build/windows-syntax"
# The Debian headers of the libraries beside Qt, one by one: /usr/include as a whole would put
# glibc's headers in front of mingw's.
include="$work/include"
rm -rf "$include"
mkdir -p "$include"
for header in sqlite3.h sqlite3ext.h qcustomplot.h turbojpeg.h qrencode.h; do
  ln -s "/usr/include/$header" "$include/$header"
done

cmake -DBUILD="$build" -DSOURCE="$root" -DINCLUDE="$include" -DOUT="$work/commands" \
  -P "$root/tools/windows-syntax/commands.cmake"

# Each source's diagnostics are printed whole when it fails, not interleaved with the others'.
find "$work/commands" -name '*.rsp' -print0 | sort -z |
  xargs -0 -n1 -P "$(nproc)" bash -c \
    'x86_64-w64-mingw32-g++-posix "@$1" >"$1.log" 2>&1 || { cat "$1.log"; exit 1; }' check
echo "Every source compiles for Windows."
