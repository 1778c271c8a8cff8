-- The sprites of bench/sprites.vuk moved for 15 rounds of 20,000 frames as DISP moves
-- them (speeds in hundredths of a pixel, the fractions kept) and turned
-- back at the edges; nothing is drawn. Prints the same sum of fields.
local function trunc100(v)
  if v >= 0 then return v // 100 end
  return -((-v) // 100)
end
local function move(p, f, v)
  f = f + v
  return p + trunc100(f), math.fmod(f, 100)
end
local s = {
  { x = 10, y = 5, vx = 130, vy = 70, dx = 0, dy = 0 },
  { x = 50, y = 20, vx = -90, vy = 110, dx = 0, dy = 0 },
  { x = 90, y = 40, vx = 170, vy = -60, dx = 0, dy = 0 },
  { x = 30, y = 50, vx = -140, vy = -120, dx = 0, dy = 0 },
}
for _ = 1, 15 do
  local f = 0
  repeat
    for k = 1, 4 do
      local t = s[k]
      t.y, t.dy = move(t.y, t.dy, t.vy)
      t.x, t.dx = move(t.x, t.dx, t.vx)
      if t.x < 1 and t.vx < 0 then t.vx = -t.vx end
      if t.x > 119 and t.vx > 0 then t.vx = -t.vx end
      if t.y < 1 and t.vy < 0 then t.vy = -t.vy end
      if t.y > 55 and t.vy > 0 then t.vy = -t.vy end
    end
    f = f + 1
  until not (f < 20000)
end
-- VUK reads from left to right: ((((a.x + b.y) * 3 + c.x) * 5 + d.y) * 7 ...
local sum = ((((s[1].x + s[2].y) * 3 + s[3].x) * 5 + s[4].y) * 7 + s[1].dx + s[4].dy) & 0xFFFF
if sum >= 0x8000 then sum = sum - 0x10000 end
print(sum)
