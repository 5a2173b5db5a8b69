-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result:
-- a string built by N appends of tostring(i) (second argument, default 20000), then its length.
local runs = tonumber(arg and arg[1]) or 1
local n = tonumber(arg and arg[2]) or 20000
local total, len = 0, 0
for _ = 1, runs do
  local t = os.clock(); local s = ""
  for i = 0, n - 1 do s = s .. tostring(i) end
  len = #s
  total = total + os.clock() - t
end
io.write(string.format("%.6f %d\n", total / runs, len))
