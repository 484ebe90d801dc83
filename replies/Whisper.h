#pragma once

#include "config/Dialect.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace vorn {

enum class WhisperKind
{
    Received, // "1004 WHISPER": the user sent it to us
    Sent,     // "1010 WHISPER": the gateway confirms ours to the user
};

struct TWhisper
{
    WhisperKind kind = WhisperKind::Received;
    QByteArray user; // the other side of the conversation, in the line's letter case
    QByteArray text;
    bool operator==(const TWhisper&) const = default;
};

// A whisper event line: "1004 WHISPER " or "1010 WHISPER ", the user name from character 14,
// a blank, four flag characters, a blank, then the text in double quotes up to the line's last
// character. The first blank-and-quote in the line ends the name, so the text may hold quotes;
// the line's last character is dropped as the closing quote without being looked at.
// None for a line with neither prefix, without a blank-and-quote, with no room for a name before
// it, or ending at the opening quote: the gateway never sends those, and the positions would
// point outside the line.
std::optional<TWhisper> ParseWhisper(const QByteArray& line);

// Why a whisper of ours was not delivered, from a reply line in its context (the reason in the
// server's words); none when the line says no such thing. PvPGN drops a line over its flood
// quota with two errors, and answers a whisper to a user in do-not-disturb mode with a note
// alone.
std::optional<QByteArray> WhisperFailure(const QByteArray& line, TDialect dialect);

// The "/w user text" command lines of a whisper, split at blanks so that each line, prefix
// included, is at most maxLine bytes; a word longer than a line's room is cut. A text that fits
// is one line, unchanged. None for an empty text.
QList<QByteArray> SplitWhisper(const QByteArray& user, const QByteArray& text, int maxLine);

// The longest whisper line a PvPGN server takes at once: more costs a whole flood quota.
inline constexpr int kPvpgnWhisperLine = 160;

} // namespace vorn
