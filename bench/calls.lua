-- The calls of bench/calls.vuk: 2,000 passes of 5,000, each calling step and
-- mix; s kept to 16 bits; prints s as a signed 16-bit number.
local s, i, j = 0, 0, 0
local function step() s = (s + i) & 0xFFFF end
local function mix() s = (s * 3 + j) & 0xFFFF end
repeat
  i = 0
  repeat
    step()
    mix()
    i = i + 1
  until not (i < 5000)
  j = j + 1
until not (j < 2000)
if s >= 0x8000 then s = s - 0x10000 end
print(s)
