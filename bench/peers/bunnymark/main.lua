-- Bunnymark in LOVE: N bunnies of one W x H image bouncing in an 800 x 600 window, each drawn with its
-- own love.graphics.draw call (LOVE batches them itself). The bounce step is the one of the runner's
-- bunny object. After a second of warming up it counts the frames of SECONDS seconds, prints
-- "bunnymark fps F" and quits.
-- love.run is LOVE 11's own loop without its 1 ms sleep a frame, so that neither side idles.
-- Usage: love bench/peers/bunnymark N W H SECONDS
-- SECONDS 0: print "first frame" once the first frame is presented and quit (the start-up bench's peer).
local n, w, h, seconds = 1000, 26, 37, 3
local bunnies = {}
local image
local started, counted, frames

function love.load(args)
    n = tonumber(args[1]) or n
    w = tonumber(args[2]) or w
    h = tonumber(args[3]) or h
    seconds = tonumber(args[4]) or seconds
    local data = love.image.newImageData(w, h)
    data:mapPixel(function() return 160 / 255, 160 / 255, 192 / 255, 1 end)
    image = love.graphics.newImage(data)
    local maxX, maxY = 800 - w, 600 - h
    love.math.setRandomSeed(7)
    for i = 1, n do
        bunnies[i] = {x = love.math.random() * maxX, y = love.math.random() * maxY,
                      vx = love.math.random() * 10 - 5, vy = love.math.random() * 10 - 5}
    end
    started = love.timer.getTime()
end

function love.update()
    local maxX, maxY = 800 - w, 600 - h
    for i = 1, n do
        local b = bunnies[i]
        b.x = b.x + b.vx
        b.y = b.y + b.vy
        b.vy = b.vy + 0.75
        if b.x > maxX then b.vx = -b.vx; b.x = maxX elseif b.x < 0 then b.vx = -b.vx; b.x = 0 end
        if b.y > maxY then b.vy = b.vy * -0.85; b.y = maxY elseif b.y < 0 then b.vy = 0; b.y = 0 end
    end
    local now = love.timer.getTime()
    if not counted then
        if now - started >= 1 then counted, frames = now, 0 end
    elseif now - counted >= seconds then
        io.write(string.format("bunnymark fps %.2f\n", frames / (now - counted)))
        io.flush()
        love.event.quit()
    end
end

function love.draw()
    for i = 1, n do
        local b = bunnies[i]
        love.graphics.draw(image, b.x, b.y)
    end
    if frames then frames = frames + 1 end
end

function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then return a or 0 end
            love.handlers[name](a, b, c, d, e, f)
        end
        love.timer.step()
        love.update()
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
        if seconds == 0 then
            io.write("first frame\n")
            io.flush()
            return 0
        end
    end
end
