// Rich text from anywhere (our history logs, files other programs wrote, a damaged disk): the
// parser, its text read in chunks as the search of all logs reads it, the text documents the
// history views build from it (whole, and a paragraph at a time as the browser loads a log), the
// writer read back, and the append to a log as a chat window makes it.
#include "conversations/HistoryLog.h"
#include "formats/RtfParser.h"
#include "formats/RtfTextStream.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfReader.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vorn;

namespace {

// Past this the text layout alone takes seconds; the parser still sees every input whole.
constexpr std::size_t kMaxDocumentInput = 64 * 1024;

QList<int> Indents(const TRtfDocument& doc)
{
    QList<int> out;
    for (const TRtfParagraph& p : doc.paragraphs)
        out.append(p.leftIndentTwips);
    return out;
}

// The stream's paragraphs, fed in chunks of the given size (the whole input for 0).
QStringList StreamedText(QByteArrayView rtf, qsizetype chunk)
{
    QStringList lines;
    TRtfTextStream stream([&lines](QStringView p) { lines.append(p.toString()); });
    if (chunk <= 0)
        chunk = std::max<qsizetype>(rtf.size(), 1);
    for (qsizetype i = 0; i < rtf.size(); i += chunk)
        stream.Feed(rtf.sliced(i, std::min(chunk, rtf.size() - i)));
    stream.Finish();
    return lines;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "rtf_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    const TRtfDocument doc = ParseRtf(rtf);
    if (ReadRtfText(rtf) != doc.PlainText())
        Fail("ReadRtfText differs from the parsed document's text");
    QList<TRtfParagraph> streamed;
    ParseRtf(rtf, [&streamed](TRtfParagraph& p, const TRtfDocument&) { streamed.append(p); });
    if (streamed != doc.paragraphs)
        Fail("a paragraph at a time differs from the parsed document");

    QStringList texts;
    for (const TRtfParagraph& p : doc.paragraphs)
        texts.append(p.Text());
    for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(size % 13 + 2)}) {
        if (StreamedText(rtf, chunk) != texts)
            Fail("the text read in chunks differs from the parsed paragraphs");
    }
    QStringList joined;
    QString pieces;
    TRtfTextStream inPieces(
        [&](QStringView rest) {
            joined.append(pieces + rest.toString());
            pieces.clear();
        },
        qsizetype(size % 5 + 1), [&pieces](QStringView piece) { pieces += piece; });
    inPieces.Feed(rtf);
    inPieces.Finish();
    if (joined != texts)
        Fail("the text read in pieces differs from the parsed paragraphs");

    // What we write from what we read reads back the same: the history log keeps a foreign
    // file's text once a conversation has been appended to it.
    const TRtfDocument back = ParseRtf(WriteRtf(doc));
    if (back.PlainText() != doc.PlainText())
        Fail("the written document reads back with other text");
    if (Indents(back) != Indents(doc))
        Fail("the written document reads back with other indents");
    const QByteArray conversation = WriteRtf(doc);
    (void)ParseRtf(AppendRtfConversation(rtf, conversation));
    (void)ParseRtf(AppendRtfConversation(CloseLastLine(rtf.toByteArray()), conversation));

    if (size <= kMaxDocumentInput) {
        QTextDocument view;
        SetRtfDocument(view, doc);
        (void)view.toPlainText();
        QTextDocument loaded;
        ReadRtf(loaded, rtf);
        (void)loaded.toPlainText();
    }
    return 0;
}
