" VUK programs: no indentation is allowed (a space at the start of a line
" is an error), and a word is a name (0-9 A-Z), so * finds a name's uses.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal noautoindent nosmartindent nocindent indentexpr=
setlocal iskeyword=48-57,65-90
setlocal formatoptions-=t textwidth=0

let b:undo_ftplugin = "setlocal autoindent< smartindent< cindent< indentexpr< iskeyword< formatoptions< textwidth<"
