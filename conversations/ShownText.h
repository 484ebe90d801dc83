#pragma once

#include <QByteArrayView>
#include <QString>

namespace vorn {

// A chat window shows at most this many bytes (one character each) of one text; the rest is
// only in the history log. Laying out a paragraph of one unbroken word costs time that grows
// with the square of its length: in the chat window's text view 16 KB cost 11 ms, 32 KB 36 ms,
// 128 KB half a second, where text of many words costs about 0.1 ms a KB. At 16 KB one text
// stays well inside 50 ms on the window thread on a machine twice as slow; no whisper a person
// types comes near it.
inline constexpr qsizetype kShownTextBytes = 16384; // 16 KB

struct TShownText
{
    qsizetype shown = 0; // bytes shown, from the start of the text
    qsizetype cut = 0;   // bytes left out after them; 0 when the whole text is shown

    friend bool operator==(const TShownText&, const TShownText&) = default;
};

// How much of text a window shows, at most limit bytes (limit >= 0).
TShownText ShownText(QByteArrayView text, qsizetype limit = kShownTextBytes);

// What the window shows after the shown part of a text that was cut by cut bytes; empty when
// nothing was cut.
QString TextCutMark(qsizetype cut);

} // namespace vorn
