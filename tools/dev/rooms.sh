#!/usr/bin/env bash
# Moves the files of platform/ into their rooms and points every include of a
# moved file at its new place; nothing else. Safe to run again: a file already
# in its room is left alone, and a tree with other files added or changed is
# rewritten the same way.
#
#   host/      the host below everything: files, signals, the output encoder,
#              the display hooks the emulated PC calls, the fault seam
#   platform/  the emulated PC, its BIOS and the DOS services (what stays)
#   terminal/  the ncursesw bridge beside the run
#
# The CMake files are not touched here: the libraries of each room are kept by
# hand in host/CMakeLists.txt, platform/CMakeLists.txt and terminal/CMakeLists.txt.
set -euo pipefail
# The tree the script lies in, or (a copy run from elsewhere) the current one.
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null ||
       git rev-parse --show-toplevel)
cd "$root"

# old path -> new path
moves=(
  platform/host_io.h              host/host_io.h
  platform/host_io.cpp            host/host_io.cpp
  platform/host_output.cpp        host/host_output.cpp
  platform/host_display.h         host/host_display.h
  platform/host_display.cpp       host/host_display.cpp
  platform/io_faults.h            host/io_faults.h
  platform/io_faults.cpp          host/io_faults.cpp
  platform/termination.h          host/termination.h
  platform/termination.cpp        host/termination.cpp
  platform/cp437.h                host/cp437.h
  platform/cp437.cpp              host/cp437.cpp
  platform/terminal_glyphs.h      host/host_text.h
  platform/terminal_glyphs.cpp    host/host_text.cpp
  platform/terminal.cmake         terminal/CMakeLists.txt
  platform/terminal_bridge.h      terminal/terminal_bridge.h
  platform/terminal_bridge.cpp    terminal/terminal_bridge.cpp
  platform/terminal_caps.h        terminal/terminal_caps.h
  platform/terminal_caps.cpp      terminal/terminal_caps.cpp
  platform/terminal_colours.h     terminal/terminal_colours.h
  platform/terminal_colours.cpp   terminal/terminal_colours.cpp
  platform/terminal_keys.h        terminal/terminal_keys.h
  platform/terminal_keys.cpp      terminal/terminal_keys.cpp
  platform/terminal_screen.h      terminal/terminal_screen.h
  platform/terminal_screen.cpp    terminal/terminal_screen.cpp
  platform/terminal_state.h       terminal/terminal_state.h
  platform/terminal_state.cpp     terminal/terminal_state.cpp
)

for ((i = 0; i < ${#moves[@]}; i += 2)); do
  old=${moves[i]}
  new=${moves[i + 1]}
  if [[ -e $old && -e $new ]]; then
    echo "rooms.sh: both $old and $new exist; merge them by hand" >&2
    exit 1
  fi
  if [[ -e $old ]]; then
    mkdir -p "$(dirname "$new")"
    git mv "$old" "$new"
    echo "moved $old -> $new"
  fi
done

# One sed program for every header that moved: #include "platform/X" -> "room/Y".
program=()
for ((i = 0; i < ${#moves[@]}; i += 2)); do
  old=${moves[i]}
  new=${moves[i + 1]}
  [[ $old == *.h ]] || continue
  program+=(-e "s|^\\([[:space:]]*#[[:space:]]*include[[:space:]]*\"\\)${old//./\\.}\"|\\1${new}\"|")
done

# Every tracked or new source file of the tree (build trees are ignored by git).
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.h' '*.c' '*.cmake' '*CMakeLists.txt' | sort -u)

for file in "${files[@]}"; do
  [[ -f $file ]] || continue
  sed "${program[@]}" "$file" > "$file.rooms"
  if cmp -s "$file" "$file.rooms"; then
    rm -f "$file.rooms"
    continue
  fi
  # Each run of adjacent quoted includes stays sorted, as clang-format keeps
  # them (byte order; blocks separated by blank lines stay as they are).
  LC_ALL=C awk '
    function flush(   j, k, t) {
      for (j = 2; j <= n; ++j) {
        t = run[j]
        for (k = j - 1; k >= 1 && run[k] > t; --k) run[k + 1] = run[k]
        run[k + 1] = t
      }
      for (j = 1; j <= n; ++j) print run[j]
      n = 0
    }
    /^#include "/ { run[++n] = $0; next }
    { flush(); print }
    END { flush() }' "$file.rooms" > "$file"
  rm -f "$file.rooms"
  echo "rewrote includes in $file"
done
