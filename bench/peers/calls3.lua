-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local function f3(a, b, c) return a + b * c end
local total, acc = 0, 0
for _ = 1, runs do
  local t = os.clock(); acc = 0
  for i = 0, 2999999 do acc = f3(acc, i, 2) end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %.1f\n", total / runs, acc))
