" Vim syntax file
" Language:    VUK (the handheld's programs, files *.vuk or a first line VUK:)
" Maintainer:  the VUK project
"
" VUK has no comments: every line is code. The command keywords are those
" of lang/command_list.h (tests/editors checks them).

if exists("b:current_syntax")
  finish
endif

syn case match

" Anything not matched below is a mistake; later rules win over these.
syn match vukError "\S"
syn match vukUnknownCommand "#[A-Za-z]*"
syn match vukSpaceError "^ \+\| \{2,}"

syn match vukHeader "\%1l^VUK:\ze\s*$"

syn match vukOperator "[-+*/|=!<>&]"
syn match vukParen "[()]"
syn match vukNumber "\.-\?\d\+"

" A name is 1 to 5 of 0-9 A-Z after its sigil; a longer one is an error.
syn match vukInteger "%[0-9A-Z]\{1,5}[0-9A-Z]\@!"
syn match vukStringVar "\$[0-9A-Z]\{1,5}[0-9A-Z]\@!"
syn match vukArray "@[0-9A-Z]\{1,5}[0-9A-Z]\@!"
syn match vukBitmap "\[[0-9A-Z]\{1,5}[0-9A-Z]\@!"
syn match vukSprite "\^[0-9A-Z]\{1,5}[0-9A-Z]\@!" nextgroup=vukField
syn match vukField contained "\.\%(X\|Y\|DX\|DY\|VX\|VY\|BMP\)[0-9A-Z]\@!"
syn match vukNameError "[%$@^[][0-9A-Z]\{6,}"

" Strings end at their quote or at the end of the line. A sigil inside one
" is still read as a name, so it is marked.
syn region vukString start=+"+ end=+"+ end=+$+ oneline contains=vukStringSigil
syn match vukStringSigil contained "[%$@^[~]"

syn match vukControl "#\%(FNCT\|FEND\|FRUN\|HALT\|FGOB\|IIFF\)[A-Z]\@!"
syn match vukDataKeyword "#\%(DATA\|DEND\|BITM\)[A-Z]\@!"
syn match vukCommand "#\%(PAUS\|TEXT\|LINE\|RECT\|PIXL\|PIXT\|CLRS\|WKEY\|GKEY\|RNDM\|WAIT\|DRAW\|FRCT\|ARRY\|FMEM\|STOP\|RCLP\|SHFT\|DBMP\|DISP\|SPRT\|CLSN\|WRTE\|READ\)[A-Z]\@!"
syn match vukFunction "\%(#\%(FNCT\|FRUN\) \)\@<=[0-9A-Z]\{1,5}[0-9A-Z]\@!"
syn match vukNameError "\%(#\%(FNCT\|FRUN\) \)\@<=[0-9A-Z]\{6,}"

" A DATA section holds bitmaps only: a #BITM header and its planes of
" hexadecimal digits (capitals).
syn region vukData matchgroup=vukDataKeyword start="^#DATA[A-Z]\@!" end="^#DEND[A-Z]\@!"
      \ contains=vukDataError,vukBitmapHeader,vukPlane
syn match vukDataError contained "\S\+"
syn match vukPlane contained "^[0-9A-F]\+\ze\s*$"
syn match vukBitmapHeader contained "^#BITM[A-Z]\@!" nextgroup=vukBitmapName
syn match vukBitmapName contained " \[[0-9A-Z]\{1,5}[0-9A-Z]\@!" nextgroup=vukBitmapSize
syn match vukBitmapSize contained " \S"

hi def link vukError Error
hi def link vukUnknownCommand Error
hi def link vukSpaceError Error
hi def link vukNameError Error
hi def link vukDataError Error
hi def link vukHeader PreProc
hi def link vukOperator Operator
hi def link vukParen Delimiter
hi def link vukNumber Number
hi def link vukInteger Identifier
hi def link vukStringVar Identifier
hi def link vukArray Identifier
hi def link vukSprite Identifier
hi def link vukField Identifier
hi def link vukBitmap Type
hi def link vukBitmapName Type
hi def link vukBitmapSize Number
hi def link vukString String
hi def link vukStringSigil SpecialChar
hi def link vukControl Statement
hi def link vukDataKeyword PreProc
hi def link vukBitmapHeader PreProc
hi def link vukCommand Function
hi def link vukFunction Function
hi def link vukPlane Constant

" Programs are small (a zone), so the syntax is always read from the top:
" a DATA section is known wherever the window starts.
syn sync fromstart

let b:current_syntax = "vuk"
