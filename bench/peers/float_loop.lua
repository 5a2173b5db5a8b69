local t = os.clock(); local x = 0.0
for i = 0, 19999999 do x = x + 0.5 end
io.write(string.format("%.6f %.1f\n", os.clock() - t, x))
