#pragma once

#include <QList>
#include <QStringView>
#include <QUrl>

namespace vorn {

// An address in a whisper: the characters from start on, and where they lead.
struct TLink
{
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl target;

    friend bool operator==(const TLink&, const TLink&) = default;
};

// The web addresses in text: "http://" or "https://" (any letter case) not glued to an ASCII
// letter, digit or '_' before it, then a host, running to a blank, a control character, or one of <
// > " `. Punctuation that usually closes the sentence rather than the address is left out at its
// end
// (. , : ; ! ? ' * and the ellipsis), and a closing ) ] } only when the address holds fewer of
// its opening partner. Nothing else is an address: no bare "www.", no other scheme. The target
// is the address's text itself, so a link never leads anywhere its text does not say. Linear
// in the text's length.
QList<TLink> FindLinks(QStringView text);

} // namespace vorn
