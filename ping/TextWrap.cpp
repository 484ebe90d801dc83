#include "ping/TextWrap.h"

namespace vorn {

namespace {

QStringView WithoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.first(end);
}

} // namespace

QStringList WrapLines(const QStringList& lines, int width,
                      const std::function<int(const QString&)>& advance)
{
    const auto fits = [&](QStringView text) {
        return advance(WithoutTrailingBlanks(text).toString()) <= width;
    };
    QStringList out;
    for (const QString& line : lines) {
        if (fits(line)) {
            out.append(line);
            continue;
        }
        // Greedy: the longest run of whole words that fits, then the next.
        qsizetype start = 0;
        while (start < line.size()) {
            qsizetype end = start; // one past the last blank taken, or start
            for (qsizetype blank = line.indexOf(QLatin1Char(' '), start); blank >= 0;
                 blank = line.indexOf(QLatin1Char(' '), blank + 1)) {
                if (!fits(QStringView(line).sliced(start, blank - start)))
                    break;
                end = blank + 1;
            }
            if (fits(QStringView(line).sliced(start)))
                end = line.size();
            if (end == start) {
                // A word wider than the width: alone on its line, with its blank.
                const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
                end = blank < 0 ? line.size() : blank + 1;
            }
            out.append(line.sliced(start, end - start));
            start = end;
        }
    }
    return out;
}

} // namespace vorn
