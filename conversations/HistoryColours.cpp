#include "conversations/HistoryColours.h"

namespace vorn {

QList<RtfColour> HistoryColours()
{
    return {
        RtfColour{0, 0, 0, true},        RtfColour{11, 119, 14, false},
        RtfColour{106, 106, 106, false}, RtfColour{7, 62, 122, false},
        RtfColour{128, 128, 128, false},
    };
}

RtfDocument HistoryDocument()
{
    RtfDocument document;
    document.colours = HistoryColours();
    return document;
}

} // namespace vorn
