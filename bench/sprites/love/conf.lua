-- bench-sprites: the LÖVE 11.4 variant's window: 800 x 600, no vsync, only the modules drawing needs.
function love.conf(t)
    t.identity = "bench-sprites"
    t.window.title = "bench-sprites: LOVE"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
