#!/bin/sh
# The Vim syntax of editors/vim loaded by vim (in silent ex mode, no user
# set-up) on every example and every program of the manual
# (vim_syntax_test.vim). A program with a character marked as a mistake
# must be one `vuk check` rejects; the examples have none. Files are also
# recognised by their first line alone. Without vim it skips (status 77).
#   tests/editors/vim_syntax_test.sh SOURCE_DIR VUK
set -eu
source_dir=$1
vuk=$2
if ! command -v vim >/dev/null 2>&1 || ! vim --version | grep -q '+syntax'; then
  echo "[  SKIPPED ] no vim with syntax support (apt-get install vim)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/fuzz_corpus.sh" "$scratch/corpus"
# A program without the extension, known by its first line; and a file
# whose first line is not VUK: (it must not be taken for one).
printf 'VUK:\n#FNCT MAIN\n#FEND\n' >"$scratch/firstline"
printf 'VUK: no\n' >"$scratch/other"
sed -n 's/^VUK_COMMAND(\([A-Z]\{4\}\),.*/#\1/p' "$source_dir/lang/command_list.h" >"$scratch/commands"
[ "$(wc -l <"$scratch/commands")" -ge 30 ] || { echo "few commands read from lang/command_list.h" >&2; exit 1; }

VUK_SYNTAX_OUT=$scratch/out VUK_COMMANDS=$scratch/commands \
  vim -N -u NONE -i NONE -es \
  --cmd "set runtimepath^=$source_dir/editors/vim" -c 'filetype plugin on' -c 'syntax on' \
  -S "$source_dir/tests/editors/vim_syntax_test.vim" -- "$scratch"/corpus/*.vuk "$scratch/firstline" || {
  echo "vim failed (status $?)" >&2
  exit 1
}
VUK_SYNTAX_OUT=$scratch/out-other vim -N -u NONE -i NONE -es --cmd "set runtimepath^=$source_dir/editors/vim" \
  -c 'filetype on' -c "edit $scratch/other" -c 'call writefile([&filetype], $VUK_SYNTAX_OUT)' -c 'qall!' || true

status=0
[ "$(cat "$scratch/out-other")" != vuk ] || { echo "a first line 'VUK: no' made a vuk file" >&2; status=1; }
files=$(grep -c '' "$scratch/out")
[ "$files" -ge 100 ] || { echo "vim reported on $files files only" >&2; status=1; }
while read -r file verdict; do
  case $verdict in
    ok) ;;
    errors*)
      case $file in
        */corpus/manual_*) "$vuk" check "$file" >/dev/null 2>&1 || continue ;;
      esac
      echo "$(basename "$file"): ${verdict#errors } marked as a mistake in a program vuk check passes" >&2
      status=1
      ;;
    *) echo "$file $verdict" >&2; status=1 ;;
  esac
done <"$scratch/out"
[ "$status" = 0 ] && echo "vim syntax: $files files fine"
exit $status
