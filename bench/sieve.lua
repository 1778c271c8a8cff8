-- The sieve of bench/sieve.vuk: the primes below 8,000 sieved 1,000 times
-- over an array of flags; prints how many there are.
local p = {}
local c = 0
for _ = 1, 1000 do
  for i = 0, 7999 do p[i] = 0 end
  c = 0
  for i = 2, 7999 do
    if p[i] == 0 then
      c = c + 1
      local k = i + i
      while k < 8000 do
        p[k] = 1
        k = k + i
      end
    end
  end
end
print(c)
