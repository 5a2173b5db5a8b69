-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local total, r = 0, 0
for _ = 1, runs do local t = os.clock(); r = fib(30); total = total + os.clock() - t end
io.write(string.format("%.6f %d\n", total / runs, r))
