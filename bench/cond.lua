-- The nested loops of bench/cond.vuk: 20,000 passes of 1,000, adding i to
-- c (16 bits) where 100 < i < j; prints c as a signed 16-bit number.
local c, j = 0, 0
repeat
  local i = 0
  repeat
    if i > 100 and i < j then c = (c + i) & 0xFFFF end
    i = i + 1
  until not (i < 1000)
  j = j + 1
until not (j < 20000)
if c >= 0x8000 then c = c - 0x10000 end
print(c)
