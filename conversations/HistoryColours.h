#pragma once

#include "formats/RtfDocument.h"

#include <QList>

namespace vorn {

// The colour table of the history logs, and of the chat windows that write them. Its order is
// part of the file format: appending a conversation drops the conversation's own table, so an
// index must mean the same colour in every conversation of a log.
enum HistoryColour : int
{
    HistoryReceived = 1, // 11, 119, 14
    HistoryDefault = 2,  // 106, 106, 106
    HistorySent = 3,     // 7, 62, 122
    HistorySpeaker = 4,  // 128, 128, 128
};
QList<TRtfColour> HistoryColours(); // entry 0 automatic, then the four above in order

// An empty document in the history logs' colours.
TRtfDocument HistoryDocument();

} // namespace vorn
