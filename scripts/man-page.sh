#!/bin/sh
# A manual page made from a program's own --help and --version texts, so the
# two never say different things. The build runs it for each program.
#
#   scripts/man-page.sh [--optional] PROGRAM OUT.1 [DOCDIR]
#
# DOCDIR is where the manual and the desktop guide are installed. With
# --optional a program without a --help text gets no page (OUT.1 is removed)
# instead of an error.
#
# The help text is read as plain paragraphs:
#   usage: NAME ...            the first lines: the synopsis (up to a blank line)
#   first paragraph            its first sentence is the page's one-line NAME
#   heading:                   a line at the left ending with ':' starts a subsection
#     ITEM   what it does      an indented line with a gap of two or more
#                              spaces is a tagged paragraph (so is one whose
#                              text starts in the list's text column); deeper
#                              indented lines go on with the item's text
#     other indented lines     kept as they are (examples)
#   anything else              running text
set -eu

optional=0
if [ "$1" = --optional ]; then
  optional=1
  shift
fi
program=$1
out=$2
docdir=${3:-/usr/local/share/doc/vuk}
name=$(basename "$program")

# A program given --help must not touch anyone's RAM image or open a window.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {
  env VUK_DISPLAY=none VUK_RAM="$scratch/ram.img" VUK_TIMEOUT_MS=1000 HOME="$scratch" \
    "$program" "$@" </dev/null 2>/dev/null
}
status=0
help=$(run --help) || status=$?
case $help in
  "usage: $name"*) [ "$status" = 0 ] || help= ;;
  *) help= ;;
esac
if [ -z "$help" ]; then
  if [ "$optional" = 1 ]; then
    rm -f "$out"
    exit 0
  fi
  echo "man-page: $name --help does not give a text beginning with 'usage: $name'" >&2
  exit 1
fi
version=$(run --version | head -n 1) || version=$name

printf '%s\n' "$help" | awk -v name="$name" -v version="$version" -v docdir="$docdir" '
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.\047]/) s = "\\&" s
  return s
}
function flush_example() { if (in_example) { print ".fi"; in_example = 0 } }
BEGIN { part = "synopsis"; first_para = ""; para = 0 }
{
  line = $0
  if (part == "synopsis") {
    if (line == "") { part = "body"; next }
    sub(/^usage: /, "", line); sub(/^ +or: /, "", line); sub(/^ +/, "", line)
    synopsis[++nsyn] = line
    next
  }
  body[++nbody] = line
}
END {
  # The NAME line: the first sentence of the first paragraph.
  for (i = 1; i <= nbody && body[i] == ""; i++) ;
  for (; i <= nbody && body[i] != ""; i++) first_para = first_para (first_para == "" ? "" : " ") body[i]
  summary = first_para
  if (match(summary, /[.:](  *|$)/)) summary = substr(summary, 1, RSTART - 1)
  summary = tolower(substr(summary, 1, 1)) substr(summary, 2)

  upper = toupper(name)
  printf ".TH %s 1 \"\" \"%s\" \"VUK manual\"\n", upper, esc(version)
  print ".SH NAME"
  printf "%s \\- %s\n", esc(name), esc(summary)
  print ".SH SYNOPSIS"
  for (i = 1; i <= nsyn; i++) { if (i > 1) print ".br"; print esc(synopsis[i]) }
  print ".SH DESCRIPTION"
  item_indent = -1
  for (i = 1; i <= nbody; i++) {
    line = body[i]
    if (line == "") { flush_example(); item_indent = -1; print ".PP"; continue }
    match(line, /^ */); indent = RLENGTH
    text = substr(line, indent + 1)
    if (indent == 0) {
      flush_example(); item_indent = -1
      if (text ~ /:$/ && text !~ / .*:.*:$/ && length(text) < 40) { print ".SS " esc(text); continue }
      print esc(text); continue
    }
    if (item_indent >= 0 && indent > item_indent) { print esc(text); continue }
    split_at = 0
    if (match(text, /   *[^ ]/)) {
      split_at = RSTART + RLENGTH - 1
    } else if (indent == item_indent && i < nbody && match(body[i + 1], /^  *[^ ]/) &&
               RLENGTH - 1 > indent + 1) {
      # An item of the list whose tag is too long for the column: its text
      # follows on the next lines, indented deeper.
      flush_example()
      print ".TP"; print ".B " esc(text)
      continue
    } else if (indent == item_indent && column > indent + 1 &&
               substr(line, column - 1, 1) == " " && substr(line, column, 1) != " ") {
      # An item of the same list whose tag reaches the text column.
      split_at = column - indent
    }
    if (split_at > 0) {
      flush_example()
      item = substr(text, 1, split_at - 1); sub(/ +$/, "", item)
      rest = substr(text, split_at)
      print ".TP"; print ".B " esc(item); print esc(rest)
      item_indent = indent; column = indent + split_at
      continue
    }
    if (!in_example) { print ".nf"; in_example = 1 }
    print esc(line)
  }
  flush_example()
  print ".SH SEE ALSO"
  n = split("vuk vukrun vukmenu vukmenu1 vukspred", all, " ")
  see = ""
  for (j = 1; j <= n; j++) if (all[j] != name) see = see (see == "" ? "" : ", ") ".BR " all[j] " (1)"
  gsub(/, /, ",\n", see)
  print see
  print ".PP"
  print "The language manual (language.md) and the desktop guide (desktop.md) in"
  print esc(docdir) "."
}' > "$out.tmp"
mv "$out.tmp" "$out"
