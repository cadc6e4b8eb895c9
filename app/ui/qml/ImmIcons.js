.pragma library

// Material Icons code points of the glyphs the windows use, by icon name.
var codes = {
    "home": 0xe88a, "movie": 0xe02c, "tv": 0xe333, "mic": 0xe029, "smart_toy": 0xf06c,
    "video_library": 0xe04a, "diamond": 0xead5, "videocam": 0xe04b,
    "sports_basketball": 0xea26, "play_circle": 0xe1c4, "search": 0xe8b6,
    "filter_list": 0xe152, "history": 0xe889, "folder_special": 0xe617, "person": 0xe7fd,
    "person_outline": 0xe7ff, "refresh": 0xe5d5, "more_horiz": 0xe5d3, "remove": 0xe15b,
    "crop_square": 0xe3c6, "close": 0xe5cd, "favorite": 0xe87d, "favorite_border": 0xe87e,
    "filter_none": 0xe3e0,
    "play_arrow": 0xe037, "cloud_off": 0xe2c1, "arrow_back": 0xe5c4, "system_update": 0xe62a,
    "local_fire_department": 0xef55, "open_in_new": 0xe89e, "login": 0xea77, "logout": 0xe9ba,
    "group": 0xe7ef, "expand_less": 0xe5ce, "expand_more": 0xe5cf, "lock": 0xe897,
    "info": 0xe88e, "campaign": 0xef49,
    "pause": 0xe034, "skip_next": 0xe044, "error_outline": 0xe001, "fullscreen": 0xe5d0,
    "fullscreen_exit": 0xe5d1, "volume_up": 0xe050, "volume_off": 0xe04f, "subtitles": 0xe048,
    "tune": 0xe429, "lock_open": 0xe898, "check": 0xe5ca, "arrow_drop_down": 0xe5c5,
    "save": 0xe161, "dark_mode": 0xe51c, "chat_bubble_outline": 0xe0cb, "auto_awesome": 0xe65f,
    "send": 0xe163,
    // Watch together.
    "add": 0xe145, "chat": 0xe0b7
};

function glyph(name) {
    var code = codes[name];
    return code === undefined ? "" : String.fromCharCode(code);
}
