-- The mean seconds of RUNS runs (first argument, default 1) in one process, the first one cold, and the result.
local runs = tonumber(arg and arg[1]) or 1
local Obj = {}
Obj.__index = Obj
function Obj:addhalf(v) if v > 0 then local t = v * 0.5; self.total = self.total + t end end
local total, obj = 0, nil
for _ = 1, runs do
  local t = os.clock(); obj = setmetatable({total = 0}, Obj)
  for i = 0, 2999999 do obj:addhalf(i) end
  total = total + os.clock() - t
end
io.write(string.format("%.6f %.1f\n", total / runs, obj.total))
