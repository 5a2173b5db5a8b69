-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local total, x = 0, 0
for _ = 1, runs do
  local t = os.clock(); x = 0.0
  for i = 0, 19999999 do x = x + 0.5 end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %.1f\n", total / runs, x))
