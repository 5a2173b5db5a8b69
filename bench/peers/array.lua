-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local total, s = 0, 0
for _ = 1, runs do
  local t = os.clock(); local a = {}
  for i = 1, 5000000 do a[i] = i end
  s = 0
  for i = 1, 5000000 do s = s + a[i] end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %d\n", total / runs, s))
