local t = os.clock(); local a = {}
for i = 1, 5000000 do a[i] = i end
local s = 0
for i = 1, 5000000 do s = s + a[i] end
io.write(string.format("%.6f %d\n", os.clock() - t, s))
