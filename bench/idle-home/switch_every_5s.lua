-- Goes on to the next entry of the playlist every five seconds, the way the home page's hero
-- moves on to its next title.
mp.add_periodic_timer(5, function()
    mp.command("playlist-next force")
end)
