local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = os.clock(); local r = fib(30); io.write(string.format("%.6f %d\n", os.clock() - t, r))
