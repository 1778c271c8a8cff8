" Run by vim_syntax_test.sh in vim -es with editors/vim first in
" 'runtimepath'. For each file in the argument list: the file type must be
" vuk, loading the syntax must raise no error, and every non-space character
" must be in a syntax group of the file's own. Writes one line per file to
" $VUK_SYNTAX_OUT: "FILE ok", "FILE errors L:C GROUP" (the first
" character marked as a mistake) or "FILE FAIL: reason". Then checks the command keywords
" ($VUK_COMMANDS, one a line) and a table of sample lines.
let s:out = []
let s:command_groups = ['vukControl', 'vukDataKeyword', 'vukCommand']

function! s:group(line, col) abort
  return synIDattr(synID(a:line, a:col, 0), 'name')
endfunction

for s:file in argv()
  let v:errmsg = ''
  execute 'silent edit ' . fnameescape(s:file)
  if &filetype !=# 'vuk'
    call add(s:out, s:file . ' FAIL: filetype is "' . &filetype . '"')
    continue
  endif
  if get(b:, 'current_syntax', '') !=# 'vuk'
    call add(s:out, s:file . ' FAIL: the vuk syntax is not loaded')
    continue
  endif
  let s:verdict = 'ok'
  for s:l in range(1, line('$'))
    let s:text = getline(s:l)
    for s:c in range(1, strlen(s:text))
      if s:text[s:c - 1] =~# '\s'
        continue
      endif
      let s:name = s:group(s:l, s:c)
      if s:name ==# ''
        let s:verdict = 'FAIL: ' . s:l . ':' . s:c . ' has no syntax group'
        break
      elseif s:name =~# 'Error$\|^vukUnknownCommand$' && s:verdict ==# 'ok'
        let s:verdict = 'errors ' . s:l . ':' . s:c . ' ' . s:name
      endif
    endfor
    if s:verdict =~# '^FAIL'
      break
    endif
  endfor
  if v:errmsg !=# ''
    let s:verdict = 'FAIL: ' . v:errmsg
  endif
  call add(s:out, s:file . ' ' . s:verdict)
endfor

" Every command of the command list is a command here, and no other is.
enew
setfiletype vuk
call setline(1, readfile($VUK_COMMANDS) + ['#ABCD'])
for s:l in range(1, line('$') - 1)
  if index(s:command_groups, s:group(s:l, 2)) < 0
    call add(s:out, 'commands FAIL: ' . getline(s:l) . ' is ' . s:group(s:l, 2))
  endif
endfor
if s:group(line('$'), 2) !=# 'vukUnknownCommand'
  call add(s:out, 'commands FAIL: #ABCD is ' . s:group(line('$'), 2))
endif

" Sample lines: [line, [column, group]...].
let s:samples = [
      \ ['#FRUN PLAY', [[1, 'vukControl'], [7, 'vukFunction']]],
      \ ['#FRUN TOOLONG', [[7, 'vukNameError']]],
      \ ['#IIFF %A=.5&^S.X<.-12', [[7, 'vukInteger'], [9, 'vukOperator'], [10, 'vukNumber'], [12, 'vukOperator'],
      \   [13, 'vukSprite'], [15, 'vukField'], [18, 'vukNumber'], [20, 'vukNumber']]],
      \ ['$T="Score "+%S', [[1, 'vukStringVar'], [4, 'vukString'], [10, 'vukString'], [12, 'vukOperator'], [13, 'vukInteger']]],
      \ ['#TEXT .2 .1 "50%" .3', [[2, 'vukCommand'], [14, 'vukString'], [16, 'vukStringSigil'], [19, 'vukNumber']]],
      \ ['@T(.2)=.7', [[1, 'vukArray'], [3, 'vukParen'], [4, 'vukNumber']]],
      \ ['#SPRT ^SHIP [SHIP', [[7, 'vukSprite'], [13, 'vukBitmap']]],
      \ ['%SCORE6=.1', [[1, 'vukNameError']]],
      \ ['%a=.1', [[2, 'vukError']]],
      \ ['#WAIT  .40', [[6, 'vukSpaceError']]],
      \ ['VUK:', [[1, 'vukError']]],
      \ ]
let s:text = map(copy(s:samples), 'v:val[0]')
  \ + ['#DATA', '#BITM [SHIP 8', '183C3C7EFFDB8100', '3c', '#TEXT .1 .1 "X" .3', '#DEND', '#DRAW']
%delete _
call setline(1, s:text)
let s:checks = []
for s:i in range(len(s:samples))
  for [s:c, s:want] in s:samples[s:i][1]
    call add(s:checks, [s:i + 1, s:c, s:want])
  endfor
endfor
let s:d = len(s:samples)
call extend(s:checks, [[s:d + 1, 2, 'vukDataKeyword'], [s:d + 2, 2, 'vukBitmapHeader'], [s:d + 2, 8, 'vukBitmapName'],
      \ [s:d + 2, 13, 'vukBitmapSize'], [s:d + 3, 1, 'vukPlane'], [s:d + 4, 1, 'vukDataError'],
      \ [s:d + 5, 2, 'vukDataError'], [s:d + 6, 2, 'vukDataKeyword'], [s:d + 7, 2, 'vukCommand']])
for [s:l, s:c, s:want] in s:checks
  if s:group(s:l, s:c) !=# s:want
    call add(s:out, 'samples FAIL: "' . getline(s:l) . '" column ' . s:c . ' is "' . s:group(s:l, s:c) . '", not ' . s:want)
  endif
endfor
" The first line VUK: marks the header there.
%delete _
call setline(1, ['VUK:', '#FNCT MAIN'])
if s:group(1, 1) !=# 'vukHeader'
  call add(s:out, 'samples FAIL: the first line VUK: is "' . s:group(1, 1) . '"')
endif

call writefile(s:out, $VUK_SYNTAX_OUT)
qall!
