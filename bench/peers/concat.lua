-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local total, s = 0, ""
for _ = 1, runs do
  local t = os.clock(); s = ""
  for i = 1, 20000 do s = s .. "ab" end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %d\n", total / runs, #s))
