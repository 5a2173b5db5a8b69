-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result:
-- a new array of N elements (second argument, default 1000000) filled by index, then summed in a loop.
local runs = tonumber(arg and arg[1]) or 1
local n = tonumber(arg and arg[2]) or 1000000
local total, s = 0, 0
for _ = 1, runs do
  local t = os.clock(); local a = {}
  for i = 0, n - 1 do a[i + 1] = i end
  s = 0
  for i = 0, n - 1 do s = s + a[i + 1] end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %d\n", total / runs, s))
