#pragma once

#include "replies/Presence.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vorn {

// The fields of a roster entry a whois reply can change.
struct TWhoisFields
{
    TPresence presence = TPresence::Unknown;
    QByteArray place;
    QByteArray program;
    QByteArray awayMessage;
    QByteArray dndMessage;
    bool operator==(const TWhoisFields&) const = default;
};

struct TWhoisOutcome
{
    TWhoisFields fields;
    bool clearContextCommand = false; // the user is offline: no more lines for this command
    bool onlineNotice = false;        // offline before, online now
};

// One whois reply line applied to the entry it names. Each line by itself, the patterns tried
// in their fixed order as plain substrings.
TWhoisOutcome InterpretWhoisLine(const QByteArray& line, const TWhoisFields& entry);

// The same for a PvPGN server's replies to "/whois user" (and the notes that follow a whisper to
// user), with the same outcomes. Its lines name the user they are about: a line naming another
// (a late reply to the command before) changes nothing. So does any line it does not know.
TWhoisOutcome InterpretPvpgnWhoisLine(const QByteArray& line, const QByteArray& user,
                                      const TWhoisFields& entry);

// The text in a reply's quotes when the line is of this kind (e.g. `1018 INFO "`) and ends with
// the closing quote; none otherwise.
std::optional<QByteArray> QuotedReply(const QByteArray& line, QByteArrayView kind);

// The text after the first occurrence of `marker` (and `skip` more characters) up to the first
// occurrence of `end` in the whole line; empty when `end` is missing or comes before that point.
QByteArray TextAfter(const QByteArray& line, const QByteArray& marker, const QByteArray& end,
                     int skip = 0);

} // namespace vorn
