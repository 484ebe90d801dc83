/*
 * Reads a watch-list notice out of a server line, first taking off the whisper around it when
 * there is one. The name is then cut out between two fixed phrases, and the words after it are
 * sorted into the four events by how they begin and end. Text that fails a step gives none.
 */
#include "replies/Watch.h"

#include "replies/Whisper.h"

namespace vorn {

std::optional<TWatchNotice> ParseWatchNotice(const QByteArray& line)
{
    QByteArray text = line;
    std::optional<TWhisper> whisper;
    if (line.startsWith("1004 WHISPER")) {
        whisper = ParseWhisper(line);
        if (!whisper)
            return std::nullopt;
        text = whisper->text;
    }
    static const QByteArray kStart = "Watched user ";
    static const QByteArray kHas = " has ";
    if (!text.startsWith(kStart))
        return std::nullopt;
    const qsizetype has = text.indexOf(kHas, kStart.size());
    // Covers both a missing " has " (-1) and an empty name, where the match sits right behind the
    // start phrase.
    if (has <= kStart.size())
        return std::nullopt;
    TWatchNotice notice;
    notice.user = text.mid(kStart.size(), has - kStart.size());
    if (notice.user.contains(' ') || (whisper && whisper->user != notice.user))
        return std::nullopt;
    const QByteArray rest = text.mid(has + kHas.size());
    static const QByteArray kNamed = " game named \"";
    // The game forms are tried first, because a line such as "entered a Starcraft game named "x"."
    // would also pass the plain "entered " test below.
    if (rest.startsWith("entered a ") && rest.contains(kNamed) && rest.endsWith("\".")) {
        notice.event = TWatchEvent::EnteredGame;
        const qsizetype named = rest.indexOf(kNamed) + kNamed.size();
        notice.game = rest.mid(named, rest.size() - named - 2);
    } else if (rest.startsWith("entered a ") && rest.endsWith(" game")) {
        notice.event = TWatchEvent::EnteredGame;
    } else if (rest.startsWith("left a ") && rest.endsWith(" game.")) {
        notice.event = TWatchEvent::LeftGame;
    } else if (rest.startsWith("entered ") && rest.size() > 8 && rest.endsWith('.')) {
        notice.event = TWatchEvent::Entered;
    } else if (rest.startsWith("left ") && rest.size() > 5) {
        notice.event = TWatchEvent::Left;
    } else {
        return std::nullopt;
    }
    return notice;
}

} // namespace vorn
