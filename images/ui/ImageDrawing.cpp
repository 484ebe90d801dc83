/*
 * Picks the drawing routine for an image index and runs it between a save and a restore of the
 * painter, so the pens, brushes and transforms of one picture do not reach the next. Nothing is
 * scaled here: the caller must already have mapped the 16 x 16 square to its target.
 */
#include "images/ui/ImageDrawing.h"

#include "images/ui/ImageList.h"

#include <QPainter>

namespace vorn {

void DrawImage(QPainter& painter, int index)
{
    painter.save();
    switch (index) {
    case kImgUsers:
        DrawUsers(painter);
        break;
    case kImgAdd:
        DrawNewPage(painter);
        break;
    case kImgProgram:
        DrawProgram(painter);
        break;
    case kImgDelete:
        DrawBin(painter);
        break;
    case kImgTools:
        DrawTools(painter);
        break;
    case kImgSettings:
        DrawCheckList(painter);
        break;
    case kImgConsole:
        DrawConsole(painter);
        break;
    case kImgAbout:
        DrawInformation(painter);
        break;
    // These states share one routine, which tells them apart by the index.
    case kImgOffline:
    case kImgOnline:
    case kImgAway:
    case kImgDnd:
    case kImgUnknown:
        DrawPresence(painter, index);
        break;
    case kImgMessage:
        DrawEnvelope(painter);
        break;
    case kImgFind:
        DrawMagnifier(painter);
        break;
    case kImgHistory:
        DrawClock(painter);
        break;
    case kImgSave:
        DrawFloppy(painter);
        break;
    case kImgPrint:
        DrawPrinter(painter);
        break;
    case kImgIgnore:
        DrawIgnore(painter);
        break;
    case kImgTrayOnline:
    case kImgTrayAway:
    case kImgTrayDnd:
    case kImgTrayOffline:
    case kImgTrayConnecting:
        DrawTrayPresence(painter, index);
        break;
    // Breaks rather than returns, so that the restore below still matches the save.
    default:
        break;
    }
    painter.restore();
}

} // namespace vorn
