import QtQuick
import Yarlo

// The hero's preview video, scaled to cover, black where the picture does not reach, without
// controls.
VideoSurface {
    fit: PictureFit.Cover
}
