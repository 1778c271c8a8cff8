-- The text of bench/text.vuk built for 15 rounds of 20,000 frames (joins and numbers
-- into text); nothing is drawn. Prints h as a signed 16-bit number.
local function signed(v)
  v = v & 0xFFFF
  if v >= 0x8000 then return v - 0x10000 end
  return v
end
local h, n = 0, 0
for _ = 1, 15 do
  local f = 0
  repeat
    local l = f % 5
    local a = "SCORE " .. f
    local b = a .. " LIVES " .. l
    local c = "HI " .. h .. " / " .. l
    local d = tostring(f)
    n = n + #b + #c + #d
    h = signed((h + f) * 3)  -- left to right, as VUK reads it
    f = f + 1
  until not (f < 20000)
end
print(h)
