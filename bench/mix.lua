-- The mix of bench/mix.vuk for 20 rounds of 30,000 passes: a pixel set and two read
-- back (a table stands for the picture), a key tested, the free memory
-- asked, a text joined. Prints c as a signed 16-bit number.
local function signed(v)
  v = v & 0xFFFF
  if v >= 0x8000 then return v - 0x10000 end
  return v
end
local picture = {}
for i = 0, 128 * 64 - 1 do picture[i] = 0 end
local function pixl(x, y, ink)
  if x >= 0 and x < 128 and y >= 0 and y < 64 then picture[y * 128 + x] = ink end
end
local function pixt(x, y)
  if x >= 0 and x < 128 and y >= 0 and y < 64 then return picture[y * 128 + x] end
  return 0
end
local function gkey() return 0 end
local function fmem() return 60000 end
local x, y, c = 0, 0, 0
local s
for _ = 1, 20 do
  local n = 0
  repeat
    pixl(x, y, 3)
    c = signed(c + pixt(x, y))
    c = signed((c + pixt(y, x)) * 7)  -- left to right, as VUK reads it
    c = signed(c + gkey())
    local m = fmem()
    s = "P" .. c .. " " .. x
    x = x + 3
    if x > 127 then x = x - 128 end
    y = y + 1
    if y > 63 then y = 0 end
    n = n + 1
  until not (n < 30000)
end
print(c)
