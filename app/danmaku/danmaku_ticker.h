#pragma once

// The danmaku clock's beat: calls back once per displayed frame with the time elapsed since it
// was started (0 at each start). Destroying it stops it, also from inside its own callback.

#include <chrono>
#include <functional>
#include <memory>

class DanmakuTicker {
public:
    using Callback = std::function<void(std::chrono::milliseconds elapsed)>;
    virtual ~DanmakuTicker() = default;
};

// Makes a running ticker bound to the callback.
using DanmakuTickerFactory = std::function<std::unique_ptr<DanmakuTicker>(DanmakuTicker::Callback)>;

// The product's ticker: the toolkit's animation clock, which advances once per displayed frame
// of the windows (or on its own timer where no window drives it).
std::unique_ptr<DanmakuTicker> startFrameTicker(DanmakuTicker::Callback callback);
