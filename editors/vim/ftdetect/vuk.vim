" VUK programs: by their extension, or by their first line VUK:.
autocmd BufNewFile,BufRead *.vuk setfiletype vuk
autocmd BufNewFile,BufRead * if !did_filetype() && getline(1) =~# '^VUK:\s*$' | setfiletype vuk | endif
