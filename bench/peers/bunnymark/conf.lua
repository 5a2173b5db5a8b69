-- The bunnymark peer's window: 800 x 600, no vertical sync, no sound.
function love.conf(t)
    t.identity = nil
    t.window.title = "bunnymark"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
