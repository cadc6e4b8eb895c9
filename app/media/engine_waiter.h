#pragma once

// What an engine request hands back: the caller awaits it, the engine's event handling completes
// it. The waiter resumes from the event loop, so a continuation that opens, disposes or deletes
// the player never runs inside the engine's own handler.

#include "core/completion.h"

namespace media {

using EngineWaiter = core::Completion<>;

} // namespace media
