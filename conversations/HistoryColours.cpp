/*
 * Supplies the fixed colour table that history logs index into, and an otherwise empty document
 * that already carries that table.
 */
#include "conversations/HistoryColours.h"

namespace vorn {

QList<TRtfColour> HistoryColours()
{
    return {
        TRtfColour{0, 0, 0, true},        TRtfColour{11, 119, 14, false},
        TRtfColour{106, 106, 106, false}, TRtfColour{7, 62, 122, false},
        TRtfColour{128, 128, 128, false},
    };
}

TRtfDocument HistoryDocument()
{
    TRtfDocument document;
    document.colours = HistoryColours();
    return document;
}

} // namespace vorn
