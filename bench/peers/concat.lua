local t = os.clock(); local s = ""
for i = 1, 20000 do s = s .. "ab" end
io.write(string.format("%.6f %d\n", os.clock() - t, #s))
