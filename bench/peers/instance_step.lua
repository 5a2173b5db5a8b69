-- The mean seconds of one step over RUNS steps (first argument, default 1), and the result: 1000 objects
-- (second argument) each updating three of their own fields, a plain loop with no engine around it.
local runs = tonumber(arg and arg[1]) or 1
local n = tonumber(arg and arg[2]) or 1000
local all = {}
for k = 1, n do all[k] = {x = k % 640, hp = 100, t = 0} end
local total = 0
for _ = 1, runs do
  local t = os.clock()
  for k = 1, n do
    local o = all[k]
    o.x = o.x + 1.5
    o.hp = o.hp - 0.25
    o.t = o.t + 1
  end
  total = total + os.clock() - t
end
io.write(string.format("%.9f %.1f\n", total / runs, all[n].t))
