#!/usr/bin/env bash
# CI: VUK installed as users get it, used from there headless.
#
#   scripts/check-install.sh install [BUILD]   make install DESTDIR=scratch
#   scripts/check-install.sh package           make package, dpkg -x into a
#                                              scratch root
#
# In the installed tree: stripped programs, Markdown whose relative links
# all lead to installed files, the files Debian users look for (gzipped manual
# pages that `man -l` shows, the copyright file; in the package the
# changelog, and lintian finds no error or warning), vuk --version, vuk import-examples without a folder
# (it must find share/vuk/examples), vuk run of an example (its screen must
# be the one checked in), Vim and Neovim finding the editors' files
# installed for them, and vukmenu driven by a key script starting a
# program, which it finds beside itself, and coming back; then make uninstall
# removes every file and VUK's own folders.
set -euo pipefail
cd "$(dirname "$0")/.."

how=${1:?usage: scripts/check-install.sh install|package [BUILD]}
build=${2:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

case $how in
  install)
    make --no-print-directory install BUILD="$build" DESTDIR="$root" PREFIX=/usr/local >/dev/null
    prefix=$root/usr/local
    ;;
  package)
    make --no-print-directory package >/dev/null
    deb=$(ls build-package/vuk_*.deb | tail -n 1)
    dpkg-deb -I "$deb" | grep -E '^ (Depends|Recommends):'
    version=$(dpkg-deb -f "$deb" Version)
    dpkg -x "$deb" "$root"
    prefix=$root/usr
    ;;
  *)
    echo "usage: scripts/check-install.sh install|package [BUILD]" >&2
    exit 2
    ;;
esac
bin=$prefix/bin

fail() {
  echo "check-install ($how): $*" >&2
  exit 1
}

for file in bin/vuk bin/vukrun bin/vukmenu bin/vukmenu1 bin/vukspred \
  share/applications/vuk.desktop share/icons/hicolor/256x256/apps/vuk.png \
  share/doc/vuk/language.md share/doc/vuk/desktop.md share/doc/vuk/copyright \
  share/vuk/examples/hello.vuk share/vuk/editors/vuk.tmLanguage.json \
  share/vim/vimfiles/syntax/vuk.vim share/vim/vimfiles/ftdetect/vuk.vim share/vim/vimfiles/ftplugin/vuk.vim \
  share/nvim/site/syntax/vuk.vim share/nvim/site/ftdetect/vuk.vim share/nvim/site/ftplugin/vuk.vim; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done

# Programs and the window module stripped: no symbol table, no debug
# information.
command -v readelf >/dev/null || fail "readelf is not there to look at the programs (apt-get install binutils)"
for file in "$bin"/vuk "$bin"/vukrun "$bin"/vukmenu "$bin"/vukmenu1 "$bin"/vukspred \
  "$prefix"/lib/vuk/vuk-window.so; do
  [ -e "$file" ] || continue
  if readelf -S -W "$file" | grep -Eq ' \.(symtab|debug_[a-z]+) '; then
    fail "${file#"$prefix"/} is not stripped"
  fi
done

# Every relative link of the installed Markdown (the README, the guides,
# the examples' README) leads to a file or folder that is installed.
links=0
while IFS= read -r page; do
  while IFS= read -r target; do
    path=${target%%#*}
    case $path in "" | *:*) continue ;; esac
    [ -e "$(dirname "$page")/$path" ] ||
      fail "${page#"$prefix"/} links to $target, which is not installed"
    links=$((links + 1))
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//')
done < <(find "$prefix/share/doc/vuk" "$prefix/share/vuk/examples" -name '*.md')
[ "$links" -gt 10 ] || fail "only $links links found in the installed Markdown"

# gzip -9n: neither the file name nor a time in the header (bytes 3 to 7:
# the flags and the time, all zero), so that two builds give the same bytes.
reproducible_gzip() {
  gzip -t "$1" 2>/dev/null || fail "${1#"$prefix"/} is not gzipped"
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = 0000000000 ] ||
    fail "${1#"$prefix"/} keeps a name or a time in its gzip header (gzip -9n)"
}

# Every program's manual page, gzipped, and man shows it.
command -v man >/dev/null || fail "man is not there to read the manual pages (apt-get install man-db)"
for program in vuk vukrun vukmenu vukmenu1 vukspred; do
  page=$prefix/share/man/man1/$program.1.gz
  [ -e "$page" ] || fail "share/man/man1/$program.1.gz is not installed"
  [ ! -e "${page%.gz}" ] || fail "share/man/man1/$program.1 is installed uncompressed"
  reproducible_gzip "$page"
  shown=$(env -i PATH=/usr/bin:/bin MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>&1) ||
    fail "man -l $program.1.gz: $shown"
  printf '%s\n' "$shown" | grep -Eq "^ +$program +- " || fail "man -l $program.1.gz shows no NAME line"
  # The guides where they are installed, not where the source tree has them.
  ! printf '%s\n' "$shown" | grep -q 'docs/' || fail "$program.1.gz sends readers to docs/ of the source tree"
  printf '%s\n' "$shown" | tr -s ' \n' ' ' | grep -q "desktop.md) in ${prefix#"$root"}/share/doc/vuk" ||
    fail "$program.1.gz does not name the installed guides"
done

# The licence in Debian's machine-readable form.
copyright=$prefix/share/doc/vuk/copyright
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "share/doc/vuk/copyright is not in the machine-readable format"
grep -q '^License: Expat$' "$copyright" || fail "share/doc/vuk/copyright names no licence"

# Debian's changelog: in the package only, its first entry the package's
# version.
changelog=$prefix/share/doc/vuk/changelog.Debian.gz
if [ "$how" = package ]; then
  [ -e "$changelog" ] || fail "share/doc/vuk/changelog.Debian.gz is not in the package"
  reproducible_gzip "$changelog"
  gzip -dc "$changelog" | head -n 1 | grep -q "^vuk ($version) " ||
    fail "changelog.Debian.gz does not begin with version $version"
  command -v lintian >/dev/null || fail "lintian is not there to check the package (apt-get install lintian)"
  # Errors and warnings fail; notes are shown.
  status=0
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
  printf '%s\n' "$report" | grep -v '^running with root privileges' || true
  [ "$status" = 0 ] || fail "lintian found errors or warnings in $deb"
else
  [ ! -e "$changelog" ] || fail "make install installed Debian's changelog"
fi
module=$prefix/lib/vuk/vuk-window.so
if [ -e "$build/bin/vuk-window.so" ] || [ "$how" = package ]; then
  [ -e "$module" ] || fail "the window module is not installed in lib/vuk"
  [ ! -e "$bin/vuk-window.so" ] || fail "the window module is installed among the commands"
fi

# A clean environment, headless, a fresh image, run from elsewhere.
run() {
  (cd "$scratch" && env -i PATH=/usr/bin:/bin HOME="$scratch" VUK_DISPLAY=none \
    VUK_RAM="$scratch/ram.img" "$@")
}

run "$bin/vuk" --version | grep -q '^vuk ' || fail "vuk --version"
run "$bin/vuk" import-examples | tail -n 1 | grep -q ' 10 imported' ||
  fail "vuk import-examples did not find the installed examples"

run VUK_KEYS="$prefix/share/vuk/examples/hello.keys" VUK_SCREEN_TEXT="$scratch/hello.txt" \
  "$bin/vuk" run "$prefix/share/vuk/examples/hello.vuk" >/dev/null
cmp -s "$scratch/hello.txt" examples/hello.screen.txt || fail "vuk run hello.vuk: another screen"

# The shell starts COUNTER (the second program), which shows its count until
# EXE and starts the shell again; Escape leaves it. COUNTER's save zone shows
# it ran.
printf 'wait 500\ntap DOWN\nwait 300\ntap EXE\nwait 1500\ntap EXE\nwait 1500\ntap ESC\n' \
  >"$scratch/menu.keys"
run VUK_KEYS="$scratch/menu.keys" VUK_TIMEOUT_MS=20000 "$bin/vukmenu" >/dev/null ||
  fail "vukmenu with a key script"
run "$bin/vuk" ls | grep -q '~COUNTER .*vuksave' || fail "vukmenu did not start COUNTER"

# The browser edition, when it was built: one program as one HTML page.
if [ -e "$prefix/share/vuk/web/vuk.wasm" ]; then
  run "$bin/vuk" export-html HELLO "$scratch/hello.html" >/dev/null 2>&1 ||
    fail "vuk export-html did not find the installed browser edition"
  grep -q '<html' "$scratch/hello.html" || fail "vuk export-html wrote no page"
fi

# The desktop entry: valid, and its command opens the shell in a window (on
# an Xvfb of its own, when there is one).
entry=$prefix/share/applications/vuk.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "vuk.desktop is not valid"
fi
command=$(sed -n 's/^Exec=//p' "$entry")
if [ -e "$module" ] && command -v Xvfb >/dev/null; then
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp 2>/dev/null)
  server=$!
  read -r -t 20 display <&3 || fail "Xvfb did not start"
  printf 'wait 500\ntap ESC\n' >"$scratch/esc.keys"
  status=0
  run PATH="$bin:/usr/bin:/bin" DISPLAY=":$display" VUK_KEYS="$scratch/esc.keys" \
    VUK_SCREEN_TEXT="$scratch/entry.txt" sh -c "$command" >/dev/null 2>"$scratch/entry.err" ||
    status=$?
  kill "$server"
  [ "$status" = 0 ] || fail "the desktop entry's '$command' ended with $status: $(cat "$scratch/entry.err")"
  [ -s "$scratch/entry.txt" ] || fail "the desktop entry's shell showed nothing"
fi

# The editors find their files where they were installed: an example gets
# the filetype vuk, its ftplugin and its syntax in Vim (from vimfiles) and
# Neovim (from nvim/site), each with nothing but that folder added.
editor_check() { # NAME PROGRAM RUNTIME-FOLDER [OPTIONS...]
  local name=$1 program=$2 folder=$3
  shift 3
  command -v "$program" >/dev/null || { echo "check-install ($how): no $program, its files are not tried"; return 0; }
  rm -f "$scratch/editor.txt"
  "$program" -N -u NONE -i NONE "$@" --cmd "set runtimepath^=$folder" -c 'filetype plugin on' -c 'syntax on' \
    -c "edit $prefix/share/vuk/examples/game.vuk" \
    -c "call writefile([&filetype . ' ' . get(b:, 'current_syntax', '-') . ' ' . get(b:, 'did_ftplugin', 0)], '$scratch/editor.txt')" \
    -c 'qall!' </dev/null >/dev/null 2>&1 || true
  [ "$(cat "$scratch/editor.txt" 2>/dev/null)" = "vuk vuk 1" ] ||
    fail "$name does not take the installed files in ${folder#"$prefix"/}: $(cat "$scratch/editor.txt" 2>/dev/null)"
}
editor_check Vim vim "$prefix/share/vim/vimfiles" -es
editor_check Neovim nvim "$prefix/share/nvim/site" --headless

# make uninstall takes it all away again, its own folders with it.
if [ "$how" = install ]; then
  make --no-print-directory uninstall BUILD="$build" DESTDIR="$root" >/dev/null
  left=$(find "$root" -mindepth 1 \( -type f -o -type l \) -print)
  [ -z "$left" ] || fail "make uninstall left $left"
  for folder in share/vuk share/doc/vuk lib/vuk; do
    [ ! -e "$prefix/$folder" ] || fail "make uninstall left the folder $folder"
  done
fi

echo "check-install ($how): installed under $prefix, used from there: fine"
