-- The bubble sort of bench/sort.vuk: 500 signed 16-bit numbers from
-- x = x * 75 + 74, sorted by neighbour swaps and summed (s = s * 31 + a[i]),
-- 100 times; prints s as a signed 16-bit number.
local function signed(v)
  v = v & 0xFFFF
  if v >= 0x8000 then return v - 0x10000 end
  return v
end
local a = {}
local x, s = 7, 0
for _ = 1, 100 do
  for i = 0, 499 do
    x = signed(x * 75 + 74)
    a[i] = x
  end
  local n = 499
  repeat
    local j = 0
    repeat
      if a[j] > a[j + 1] then
        local t = a[j]
        a[j] = a[j + 1]
        a[j + 1] = t
      end
      j = j + 1
    until not (j < n)
    n = n - 1
  until not (n > 0)
  for i = 0, 499 do s = (s * 31 + a[i]) & 0xFFFF end
end
print(signed(s))
