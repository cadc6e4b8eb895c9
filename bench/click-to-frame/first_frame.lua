-- Says when mpv has shown the first frame of the media (after the start position, when one was
-- given), then ends mpv: the benchmark times a start up to its first picture.
local said = false
mp.register_event("playback-restart", function()
    if said then
        return
    end
    said = true
    io.stdout:write("first-frame\n")
    io.stdout:flush()
    mp.command("quit")
end)
