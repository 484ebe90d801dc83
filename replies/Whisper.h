#pragma once

#include <QByteArray>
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

} // namespace vorn
