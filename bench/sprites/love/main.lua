-- bench-sprites: LÖVE 11.4, driven only through its public API, doing what the C++ variants do.
--   love bench/sprites/love --workload=bounce|rotate|textures|frame|idle --sprites=N --frames=F
--        --warmup=W [--smooth] [--batch]
-- Without --batch every sprite is one love.graphics.draw of its image (LÖVE batches consecutive draws of
-- one image itself); with --batch the sprites go through a SpriteBatch rebuilt every frame. The same start
-- positions come from the same generator as the C++ side (Park-Miller, exact in doubles).
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } kobal_timespec;
int clock_gettime(int clock, kobal_timespec* ts);
]]
local CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID = 1, 2, 3
local ts = ffi.new("kobal_timespec")
local function ms(clock)
    ffi.C.clock_gettime(clock, ts)
    return tonumber(ts.tv_sec) * 1e3 + tonumber(ts.tv_nsec) / 1e6
end

local W, H, S, TEXTURES = 800, 600, 32, 4
local STEP = 1 / 60

local function draws(seed)
    local state = seed % 2147483647
    if state == 0 then state = 1 end
    return function()
        state = math.fmod(state * 48271, 2147483647)
        return state / 2147483647
    end
end

local function clamp(v, lo, hi) return math.max(lo, math.min(hi, v)) end

local hues = {{200, 120, 30}, {40, 190, 60}, {40, 110, 220}, {210, 60, 170}}
local function spriteImage(k, filter)
    local data = love.image.newImageData(S, S)
    local hue = hues[k + 1]
    local c = (S - 1) / 2
    for y = 0, S - 1 do
        for x = 0, S - 1 do
            local dx, dy = (x - c) / c, (y - c) / c
            local d = math.sqrt(dx * dx + dy * dy)
            local alpha = clamp((1 - d) * 8, 0, 1)
            local light = clamp(1 - math.sqrt((dx + 0.35) ^ 2 + (dy + 0.35) ^ 2) * 0.8, 0, 1)
            data:setPixel(x, y, math.floor(math.min(255, hue[1] + 55 * light)) / 255,
                math.floor(math.min(255, hue[2] + 135 * light)) / 255,
                math.floor(math.min(255, hue[3] + 100 * light)) / 255, math.floor(255 * alpha) / 255)
        end
    end
    local image = love.graphics.newImage(data)
    image:setFilter(filter, filter)
    return image
end

local function backgroundImage(filter)
    local data = love.image.newImageData(W, H)
    data:mapPixel(function(_, y)
        local t = y / (H - 1)
        return math.floor(20 + 60 * t) / 255, math.floor(30 + 20 * t) / 255, math.floor(90 - 40 * t) / 255, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter(filter, filter)
    return image
end

local function newSprites(count, seed)
    local r = draws(seed)
    local s = {x = {}, y = {}, vx = {}, vy = {}, angle = {}, scale = {}, phase = {}, n = count, frame = 0}
    for i = 1, count do
        s.x[i] = r() * (W - S)
        s.y[i] = r() * (H - S)
        s.vx[i] = (r() * 2 - 1) * 240
        s.vy[i] = (r() * 2 - 1) * 240
        s.angle[i] = r() * 360
        s.phase[i] = r() * 6.283185307179586
        s.scale[i] = 1
    end
    return s
end

local function updateSprites(s, turn)
    local maxX, maxY = W - S, H - S
    s.frame = s.frame + 1
    local wave = s.frame * 0.05
    local x, y, vx, vy = s.x, s.y, s.vx, s.vy
    for i = 1, s.n do
        x[i] = x[i] + vx[i] * STEP
        y[i] = y[i] + vy[i] * STEP
        if x[i] < 0 then x[i] = -x[i]; vx[i] = -vx[i] elseif x[i] > maxX then x[i] = 2 * maxX - x[i]; vx[i] = -vx[i] end
        if y[i] < 0 then y[i] = -y[i]; vy[i] = -vy[i] elseif y[i] > maxY then y[i] = 2 * maxY - y[i]; vy[i] = -vy[i] end
        if turn then
            s.angle[i] = s.angle[i] + 90 * STEP
            if s.angle[i] >= 360 then s.angle[i] = s.angle[i] - 360 end
            s.scale[i] = 0.75 + 0.25 * math.sin(s.phase[i] + wave)
        end
    end
end

local PARTICLES, PSIZE = 300, 12
local function newParticles(seed)
    local r = draws(seed)
    local p = {x = {}, y = {}, vx = {}, vy = {}, life = {}, age = {}}
    for i = 1, PARTICLES do
        p.vx[i] = (r() * 2 - 1) * 60
        p.vy[i] = -(120 + r() * 120)
        p.life[i] = 1 + r() * 2
        p.age[i] = r() * p.life[i]
        p.x[i] = 400 + p.vx[i] * p.age[i]
        p.y[i] = 560 + p.vy[i] * p.age[i]
    end
    return p
end

local function updateParticles(p)
    for i = 1, PARTICLES do
        p.age[i] = p.age[i] + STEP
        if p.age[i] >= p.life[i] then p.age[i] = 0; p.x[i] = 400; p.y[i] = 560 end
        p.x[i] = p.x[i] + p.vx[i] * STEP
        p.y[i] = p.y[i] + p.vy[i] * STEP
    end
end

local CLIP_X, CLIP_Y, CLIP_W, CLIP_H, SCROLL = 500, 40, 260, 120, 1.5
local function clippedX(j, frame) return CLIP_X - 60 + math.fmod(j * 37 + frame * SCROLL, CLIP_W + 120) end
local function clippedY(j) return CLIP_Y + (j % 4) * 30 end

local function option(args, name, default)
    for _, a in ipairs(args) do
        local v = a:match("^%-%-" .. name .. "=(.*)$")
        if v then return v end
        if a == "--" .. name then return true end
    end
    return default
end

-- A failure ends the run with a message, rather than LÖVE's error screen waiting for a key.
function love.errorhandler(message)
    io.stderr:write("love: " .. tostring(message) .. "\n" .. debug.traceback() .. "\n")
    io.stderr:flush()
    os.exit(2)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local workload = option(args, "workload", "bounce")
    local count = tonumber(option(args, "sprites", "1000"))
    local frames = tonumber(option(args, "frames", "200"))
    local warmup = tonumber(option(args, "warmup", "20"))
    local filter = option(args, "smooth", false) and "linear" or "nearest"
    local batched = option(args, "batch", false) and true or false
    if batched and workload == "textures" then
        io.write("UNSUPPORTED a sprite batch holds one texture: drawn in order, 4 alternating textures cannot batch\n")
        io.flush()
        os.exit(3)
    end

    local images = {}
    for k = 0, TEXTURES - 1 do images[k] = spriteImage(k, filter) end
    local frameWorkload = workload == "frame"
    local sprites = newSprites(frameWorkload and 200 or (workload == "idle" and 0 or count), 20261223)
    local particles = newParticles(7)
    local background, texts, batch, clipBatch, particleBatch
    if frameWorkload then
        background = backgroundImage(filter)
        -- LÖVE reads only its own folders: the font file comes in through plain Lua io.
        local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
        local bytes = file:read("*a")
        file:close()
        local font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 18)
        texts = {}
        for i = 0, 19 do
            texts[i] = love.graphics.newText(font, "Line " .. (i + 1) .. ": " .. ((i + 1) * 12345) .. " coins")
        end
    end
    if batched then
        batch = love.graphics.newSpriteBatch(images[0], math.max(1, sprites.n), "stream")
        clipBatch = love.graphics.newSpriteBatch(images[2], 40, "stream")
        particleBatch = love.graphics.newSpriteBatch(images[3], PARTICLES, "stream")
    end
    local turn = workload == "rotate"
    local alternate = workload == "textures"
    local half = S / 2
    local frameNumber = 0
    local drawCalls = 0

    local function frame()
        love.event.pump()
        for _ in love.event.poll() do end
        love.graphics.origin()
        love.graphics.clear(16 / 255, 24 / 255, 48 / 255, 1)
        if workload ~= "idle" then
            frameNumber = frameNumber + 1
            updateSprites(sprites, turn)
            love.graphics.setBlendMode("alpha")
            love.graphics.setColor(1, 1, 1, 1)
            if background then love.graphics.draw(background, 0, 0) end
            local x, y, angle, scale = sprites.x, sprites.y, sprites.angle, sprites.scale
            if batched then
                batch:clear()
                for i = 1, sprites.n do
                    if turn then
                        batch:add(x[i] + half, y[i] + half, math.rad(angle[i]), scale[i], scale[i], half, half)
                    else
                        batch:add(x[i] + half, y[i] + half, 0, 1, 1, half, half)
                    end
                end
                love.graphics.draw(batch)
            else
                for i = 1, sprites.n do
                    local image = images[alternate and (i - 1) % TEXTURES or 0]
                    if turn then
                        love.graphics.draw(image, x[i] + half, y[i] + half, math.rad(angle[i]), scale[i], scale[i], half, half)
                    else
                        love.graphics.draw(image, x[i] + half, y[i] + half, 0, 1, 1, half, half)
                    end
                end
            end
        end
        if frameWorkload then
            for i = 0, 19 do love.graphics.draw(texts[i], 20 + (i % 2) * 240, 40 + math.floor(i / 2) * 26) end
            love.graphics.setScissor(CLIP_X, CLIP_Y, CLIP_W, CLIP_H)
            if batched then
                clipBatch:clear()
                for j = 0, 39 do clipBatch:add(clippedX(j, frameNumber), clippedY(j)) end
                love.graphics.draw(clipBatch)
            else
                for j = 0, 39 do love.graphics.draw(images[2], clippedX(j, frameNumber), clippedY(j)) end
            end
            love.graphics.setScissor()
            updateParticles(particles)
            love.graphics.setBlendMode("add")
            local scale = PSIZE / S
            if batched then
                particleBatch:clear()
                for i = 1, PARTICLES do
                    particleBatch:setColor(1, 1, 1, 1 - particles.age[i] / particles.life[i])
                    particleBatch:add(particles.x[i], particles.y[i], 0, scale, scale, half, half)
                end
                love.graphics.draw(particleBatch)
            else
                for i = 1, PARTICLES do
                    love.graphics.setColor(1, 1, 1, 1 - particles.age[i] / particles.life[i])
                    love.graphics.draw(images[3], particles.x[i], particles.y[i], 0, scale, scale, half, half)
                end
            end
            love.graphics.setColor(1, 1, 1, 1)
            love.graphics.setBlendMode("alpha")
        end
        drawCalls = love.graphics.getStats().drawcalls
        love.graphics.present()
    end

    frame()
    io.write("FIRST\n")
    io.flush()
    local cpu0, thread0, wall0
    if workload == "idle" then
        cpu0, thread0, wall0 = ms(CLOCK_PROCESS_CPUTIME_ID), ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_MONOTONIC)
        for i = 1, frames do
            frame()
            local wait = wall0 + i * 1000 / 60 - ms(CLOCK_MONOTONIC)
            if wait > 0 then love.timer.sleep(wait / 1000) end
        end
    else
        for _ = 2, warmup do frame() end
        cpu0, thread0, wall0 = ms(CLOCK_PROCESS_CPUTIME_ID), ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_MONOTONIC)
        for _ = 1, frames do frame() end
    end
    local cpu = (ms(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / frames
    local thread = (ms(CLOCK_THREAD_CPUTIME_ID) - thread0) / frames
    local wall = (ms(CLOCK_MONOTONIC) - wall0) / frames
    local _, _, flags = love.window.getMode()
    local name, version, _, device = love.graphics.getRendererInfo()
    local major, minor = love.getVersion()
    io.write(string.format("RESULT %.6f %.6f %.6f %d %.1f LOVE %d.%d, %s, %s %s, depth %s + stencil %s / %s\n",
        cpu, wall, thread, frames, drawCalls, major, minor, batched and "SpriteBatch" or "one draw per image",
        name, version, tostring(flags.depth or 0), tostring(flags.stencil or 0), device))
    io.flush()
    return function() return 0 end
end
