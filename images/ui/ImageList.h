#pragma once

#include <QIcon>
#include <QPixmap>

namespace vorn {

// The program's shared pictures. Presence in the roster is stored as one of these indexes,
// so the numbers are part of the program's data and must not be reordered.
constexpr int kImageCount = 24;

constexpr int kImgUsers = 0;
constexpr int kImgAdd = 1;
constexpr int kImgProgram = 2;
constexpr int kImgDelete = 3;
constexpr int kImgTools = 4;
constexpr int kImgSettings = 5;
constexpr int kImgConsole = 6;
constexpr int kImgAbout = 7;
constexpr int kImgOffline = 8;
constexpr int kImgOnline = 9;
constexpr int kImgAway = 10;
constexpr int kImgDnd = 11;
constexpr int kImgUnknown = 12;
constexpr int kImgMessage = 13;
constexpr int kImgFind = 14;
constexpr int kImgHistory = 15;
constexpr int kImgSave = 16;
constexpr int kImgPrint = 17;
constexpr int kImgIgnore = 18;
// The tray's pictures of the program's own presence: the program's people with a sign.
constexpr int kImgTrayOnline = 19;
constexpr int kImgTrayAway = 20;
constexpr int kImgTrayDnd = 21;
constexpr int kImgTrayOffline = 22;
constexpr int kImgTrayConnecting = 23;

// The icon of an image, drawn on demand at whatever size and pixel ratio it is shown at.
// An index outside 0..kImageCount-1 gives a null icon.
const QIcon& ImageIcon(int index);

// The image as a pixmap of logicalSize x logicalSize at the given device-pixel ratio, so
// that it holds logicalSize * dpr device pixels a side. Null for an index out of range.
QPixmap ImagePixmap(int index, int logicalSize = 16, qreal dpr = 1.0);

} // namespace vorn
