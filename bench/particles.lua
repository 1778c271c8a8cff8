-- The particles of bench/particles.vuk: 64 positions moved by their speeds
-- for 20,000 frames, each speed turned back at 0 and 1000; prints the
-- position of particle 5.
local x, v = {}, {}
for i = 1, 64 do
  x[i] = 0
  v[i] = (i - 1) % 7 + 1
end
local f = 0
repeat
  local i = 1
  repeat
    x[i] = x[i] + v[i]
    if x[i] > 1000 then v[i] = -v[i] end
    if x[i] < 0 then v[i] = -v[i] end
    i = i + 1
  until not (i <= 64)
  f = f + 1
until not (f < 20000)
print(x[6])
