-- The smallest LOVE game that shows one frame: it draws a rectangle, presents the frame and quits.
-- Its process time from start to exit is the peer of the runner's start to first frame.
function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  return function()
    love.event.pump()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0)
    love.graphics.rectangle("fill", 16, 16, 32, 32)
    love.graphics.present()
    return 0
  end
end
