#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

struct TRtfColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // An empty colour table entry: the reader's default text colour.
    bool automatic = false;

    friend bool operator==(const TRtfColour&, const TRtfColour&) = default;
};

struct TRtfRun
{
    QString text;
    int colour = 0; // index into TRtfDocument::colours, as \cfN
    bool bold = false;
    int fontHalfPoints = 0; // 0: the document's size

    friend bool operator==(const TRtfRun&, const TRtfRun&) = default;
};

} // namespace vorn
// Moved as bytes when a list of them grows, as their QString and QList members may be: the
// hundreds of thousands of paragraphs of a long log grow in place instead of one by one.
Q_DECLARE_TYPEINFO(vorn::TRtfRun, Q_RELOCATABLE_TYPE);
namespace vorn {

struct TRtfParagraph
{
    QList<TRtfRun> runs;
    int leftIndentTwips = 0;

    QString Text() const;

    friend bool operator==(const TRtfParagraph&, const TRtfParagraph&) = default;
};

} // namespace vorn
Q_DECLARE_TYPEINFO(vorn::TRtfParagraph, Q_RELOCATABLE_TYPE);
namespace vorn {

// Rich text as paragraphs of runs: what the writer writes and the parser reads.
struct TRtfDocument
{
    QString fontName = QStringLiteral("Tahoma");
    int fontHalfPoints = 20; // half-points, 0: unspecified; 20 is the views' 13-pixel Tahoma
    QList<TRtfColour> colours = {TRtfColour{0, 0, 0, true}}; // entry 0: the automatic colour
    QList<TRtfParagraph> paragraphs;

    // The colour of an index, or none for an automatic entry or an index outside the table.
    std::optional<TRtfColour> ColourOf(int index) const;
    // The paragraphs' text joined by '\n'.
    QString PlainText() const;
};

} // namespace vorn
