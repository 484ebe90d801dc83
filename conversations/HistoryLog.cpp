#include "conversations/HistoryLog.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

bool escaped(unsigned char b)
{
    switch (b) {
    case 0x7F:
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
    case '/':
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
    case '%':
        return true;
    default:
        return b < 0x20;
    }
}

QString percent(unsigned char b)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char text[] = {'%', kHex[b >> 4], kHex[b & 0xF]};
    return QString::fromLatin1(text, 3);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

[[noreturn]] void fail(const char* what, const QString& path, const QString& reason)
{
    throw EHistoryError(QStringLiteral("%1 \"%2\". %3")
                            .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason),
                        path);
}

[[noreturn]] void fail(const char* what, const QString& path, int error)
{
    fail(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("Cannot read file", path, file.errorString());
    return bytes;
}

void replaceFile(const QString& path, const QByteArray& content)
{
    const QFileInfo target(path);
    if (const int error = ReplaceFileAtomically(target, content); error != 0)
        fail("Cannot write file", path, error);
    // The rename reaches the disk with the folder. Should that flush fail, the log is still
    // whole, old or new, so it is not reported.
    SyncFolder(target.absolutePath());
    RemoveStaleTemporaries(target);
}

bool lineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Where the log's content ends, before the line breaks, blanks and NULs that some writers leave.
qsizetype contentEnd(const QByteArray& history)
{
    qsizetype end = history.size();
    while (end > 0 && (lineBreak(history[end - 1]) || history[end - 1] == '\0' ||
                       history[end - 1] == ' ' || history[end - 1] == '\t'))
        --end;
    return end;
}

} // namespace

QString HistoryFileName(QByteArrayView user)
{
    if (user.isEmpty())
        return QStringLiteral("%");
    QString name;
    name.reserve(user.size());
    for (qsizetype i = 0; i < user.size(); ++i) {
        const auto b = static_cast<unsigned char>(user[i]);
        const bool edge = (i == 0 && b == '.') || (i == user.size() - 1 && (b == '.' || b == ' '));
        if (edge || escaped(b))
            name += percent(b);
        else
            name += toDisplay(user.sliced(i, 1));
    }
    return name;
}

std::optional<QByteArray> HistoryUserName(QStringView fileName)
{
    if (fileName == QLatin1String("%"))
        return QByteArray();
    QByteArray user;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != QLatin1Char('%')) {
            const QByteArray b = fromDisplay(fileName.sliced(i, 1));
            if (toDisplay(b) != fileName.sliced(i, 1))
                return std::nullopt; // a character outside the code page
            user += b;
            continue;
        }
        if (i + 2 >= fileName.size())
            return std::nullopt;
        const int high = hexDigit(fileName[i + 1]);
        const int low = hexDigit(fileName[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        user += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one spelling HistoryFileName gives, so the name leads back to this file.
    if (HistoryFileName(user) != fileName)
        return std::nullopt;
    return user;
}

QString HistoryFilePath(const QString& folder, QByteArrayView user)
{
    const QString wanted = HistoryFileName(user);
    const QDir dir(folder);
    const QString exact = dir.filePath(wanted);
    if (QFileInfo(exact).isFile())
        return exact;
    for (const QString& name : dir.entryList(QDir::Files | QDir::System, QDir::Name)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return exact;
}

EHistoryError::EHistoryError(const QString& message, const QString& path)
    : std::runtime_error(message.toStdString()), path_(path)
{}

QByteArray CloseLastLine(QByteArray history)
{
    const qsizetype end = contentEnd(history);
    history.truncate(end);
    if (!history.endsWith('}'))
        return history + "\r\n}\r\n"; // cut short: the brace the append step drops
    if (end >= 2 && !lineBreak(history[end - 2]))
        history.insert(end - 1, "\r\n");
    return history + "\r\n";
}

// The conversation goes from memory straight into the new log. A "<log>.tmp" file for it, as
// the original program wrote, could be the log of a user whose name ends in ".tmp".
void AddConversation(const QString& path, const QByteArray& conversation)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        fail("Cannot create file", path, EISDIR);
    if (!info.exists()) {
        replaceFile(path, conversation);
        return;
    }
    const QByteArray history = readWhole(path);
    if (contentEnd(history) == 0) { // nothing to append to
        replaceFile(path, conversation);
        return;
    }
    replaceFile(path, AppendRtfConversation(CloseLastLine(history), conversation));
}

} // namespace vorn
