local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
local t = os.clock(); local r = depth(100000); io.write(string.format("%.6f %d\n", os.clock() - t, r))
