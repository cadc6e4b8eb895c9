#pragma once

// Which sound output the engine opens on this machine, found beside a player's open instead of
// in front of its first picture. The engine looks for its output only once it has decoded the
// first sound of a media, and tries its outputs one after the other on the thread that also
// shows the pictures; where no sound server runs, the last ones to fail take a tenth of a second
// between them. A player with sound therefore opens on the null output and takes the one found
// here as soon as it is known: the picture does not wait, and the sound moves to the device
// within moments of the start.

#include <QByteArray>
#include <QObject>

#include <functional>

namespace media {

// Starts the search on a thread of its own: a second engine instance opens a moment of
// silence, paused, with the engine's own order of outputs and the null one last, and closes it
// again before the answer is given. `found` is called on the UI thread with the output's name
// ("pulse", "wasapi", "null", ...), or an empty name when the search could not tell; never when
// `context` has gone by then. The process waits for a search still running when it ends.
void findAudioOutput(QObject *context, std::function<void(const QByteArray &)> found);

} // namespace media
