#pragma once

#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"

#include <QByteArray>
#include <QString>

namespace vorn::test {

inline constexpr int kHistoryLinesPerConversation = 40;

inline QString HistoryLine(int conversation, int line)
{
    return QStringLiteral("#%1 line %2 of a longer conversation").arg(conversation).arg(line);
}

// Conversation n as a chat window's close appends it: a header, an empty paragraph, then lines
// that name their conversation, so one cut short, doubled or out of order shows.
inline QByteArray HistoryConversation(int n)
{
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs.append(
        {{{QStringLiteral("--------------- #%1").arg(n), HistoryReceived, false, 0}}, 0});
    doc.paragraphs.append({{}, 0});
    for (int i = 0; i < kHistoryLinesPerConversation; ++i)
        doc.paragraphs.append({{{HistoryLine(n, i), HistorySent, false, 0}}, 160});
    return WriteRtf(doc);
}

// How many conversations a log holds, numbered from 0 and each checked whole; -1 when the log is
// broken in any way.
inline int HistoryConversationsIn(const QByteArray& file)
{
    if (file.isEmpty())
        return 0;
    if (!file.startsWith("{\\rtf1") || !file.endsWith("\r\n}\r\n") || file.count("\\colortbl") != 1)
        return -1;
    const TRtfDocument doc = ParseRtf(file);
    const qsizetype each = 2 + kHistoryLinesPerConversation;
    // Conversations are separated by one empty paragraph.
    if ((doc.paragraphs.size() + 1) % (each + 1) != 0)
        return -1;
    const int count = int((doc.paragraphs.size() + 1) / (each + 1));
    for (int n = 0; n < count; ++n) {
        const qsizetype at = n * (each + 1);
        if (doc.paragraphs[at].Text() != QStringLiteral("--------------- #%1").arg(n))
            return -1;
        if (n > 0 && !doc.paragraphs[at - 1].Text().isEmpty())
            return -1;
        for (int i = 0; i < kHistoryLinesPerConversation; ++i) {
            if (doc.paragraphs[at + 2 + i].Text() != HistoryLine(n, i))
                return -1;
        }
    }
    return count;
}

} // namespace vorn::test
