#pragma once

#include <QByteArray>
#include <QList>

namespace vorn::bench {

// A round of what a gateway sends during a poll pass, 320 lines: whois echoes, their replies
// (online and not logged on), a whisper and keep-alives, over 64 names.
inline const QList<QByteArray>& SampleGatewayLines()
{
    static const QList<QByteArray> lines = [] {
        QList<QByteArray> l;
        for (int i = 0; i < 64; ++i) {
            const QByteArray name = "Player" + QByteArray::number(i * 37 % 1000);
            l << "/whois " + name
              << "1018 INFO \"" + name + " is using Warcraft III The Frozen Throne in game vs ai.\""
              << "1019 ERROR \"That user is not logged on.\""
              << "1004 WHISPER " + name + " 0010 \"are you up for a game tonight?\""
              << "2000 NULL";
        }
        return l;
    }();
    return lines;
}

} // namespace vorn::bench
