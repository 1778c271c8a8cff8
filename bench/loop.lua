-- The counting loop of bench/loop.vuk: 10,000 outer passes of 1,000 inner
-- passes, the same work with locals; prints 2.
local s, j = 0, 0
repeat
  local i = 0
  repeat
    s = (s + i) * 3 % 7
    i = i + 1
  until not (i < 1000)
  j = j + 1
until not (j < 10000)
print(s)
