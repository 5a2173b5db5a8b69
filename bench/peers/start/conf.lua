-- The peer game of the start-up benchmark (bench/startup_bench.cpp): LOVE's defaults with the window
-- the runner's built-in game opens (960x540). LOVE_PEER_NO_AUDIO=1 leaves out LOVE's audio modules,
-- as the runner has no sound output to open.
function love.conf(t)
  t.window.title = "start"
  t.window.width = 960
  t.window.height = 540
  t.window.vsync = 0
  if os.getenv("LOVE_PEER_NO_AUDIO") == "1" then
    t.modules.audio = false
    t.modules.sound = false
  end
end
