#include "conversations/HistoryLog.h"

#include "formats/CodePage.h"
#include "formats/RtfWriter.h"
#include "platform/AtomicFile.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

bool Escaped(unsigned char b)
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

QString Percent(unsigned char b)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char text[] = {'%', kHex[b >> 4], kHex[b & 0xF]};
    return QString::fromLatin1(text, 3);
}

int HexDigit(QChar c)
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

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("Cannot read file", path, file.errorString());
    return bytes;
}

void ReplaceFile(const QString& path, const QByteArray& content)
{
    const QFileInfo target(path);
    if (const int error = ReplaceFileAtomically(target, content); error != 0)
        fail("Cannot write file", path, error);
    // The rename reaches the disk with the folder. Should that flush fail, the log is still
    // whole, old or new, so it is not reported.
    SyncFolder(target.absolutePath());
    RemoveStaleTemporaries(target);
}

bool LineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Where the log's content ends, before the line breaks, blanks and NULs that some writers leave.
qsizetype ContentEnd(const QByteArray& history)
{
    qsizetype end = history.size();
    while (end > 0 && (LineBreak(history[end - 1]) || history[end - 1] == '\0' ||
                       history[end - 1] == ' ' || history[end - 1] == '\t'))
        --end;
    return end;
}

} // namespace

namespace {

// What one byte of a name becomes in a file name.
QString NameUnit(QByteArrayView user, qsizetype i)
{
    const auto b = static_cast<unsigned char>(user[i]);
    const bool edge = (i == 0 && b == '.') || (i == user.size() - 1 && (b == '.' || b == ' '));
    return edge || Escaped(b) ? Percent(b) : ToDisplay(user.sliced(i, 1));
}

// The bytes a flat file name stands for, or nothing when it holds what HistoryFileName never
// writes. Not yet checked for being the one spelling.
std::optional<QByteArray> DecodeName(QStringView fileName)
{
    QByteArray user;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != QLatin1Char('%')) {
            const QByteArray b = FromDisplay(fileName.sliced(i, 1));
            if (ToDisplay(b) != fileName.sliced(i, 1))
                return std::nullopt; // a character outside the code page
            user += b;
            continue;
        }
        if (i + 2 >= fileName.size())
            return std::nullopt;
        const int high = HexDigit(fileName[i + 1]);
        const int low = HexDigit(fileName[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        user += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return user;
}

constexpr QLatin1String kPartSuffix("%+");

} // namespace

QString HistoryFileName(QByteArrayView user)
{
    if (user.isEmpty())
        return QStringLiteral("%");
    QString name;
    name.reserve(user.size());
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < user.size(); ++i) {
        const QString unit = NameUnit(user, i);
        name += unit;
        bytes += unit.toUtf8().size();
    }
    if (bytes <= kHistoryNameBytes)
        return name;

    // Too long for one file name: parts of at most kHistoryNameBytes, each but the last a folder.
    QString path;
    QString part;
    qsizetype partBytes = 0;
    for (qsizetype i = 0; i < user.size(); ++i) {
        QString unit = NameUnit(user, i);
        const qsizetype unitBytes = unit.toUtf8().size();
        if (partBytes + unitBytes > kHistoryNameBytes - kPartSuffix.size()) {
            path += part + kPartSuffix + QLatin1Char('/');
            part.clear();
            partBytes = 0;
        }
        if (part.isEmpty() && unit == QLatin1String("."))
            unit = Percent('.'); // no part is hidden, like a temporary, or "." or ".."
        part += unit;
        partBytes += unit.toUtf8().size();
    }
    return path + part;
}

std::optional<QByteArray> HistoryUserName(QStringView fileName)
{
    if (fileName == QLatin1String("%"))
        return QByteArray();
    QString joined;
    const QList<QStringView> parts = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QStringView part = parts[i];
        if (i + 1 < parts.size()) {
            if (!part.endsWith(kPartSuffix))
                return std::nullopt;
            part.chop(kPartSuffix.size());
        }
        joined += part;
    }
    std::optional<QByteArray> user = DecodeName(joined);
    // Only the one spelling HistoryFileName gives, so the name leads back to this file.
    if (!user || HistoryFileName(*user) != fileName)
        return std::nullopt;
    return user;
}

QString HistoryFilePath(const QString& folder, QByteArrayView user)
{
    const QString wanted = HistoryFileName(user);
    const QDir dir(folder);
    QString exact = dir.filePath(wanted);
    if (QFileInfo(exact).isFile() || wanted.contains(QLatin1Char('/')))
        return exact;
    for (const QString& name : dir.entryList(QDir::Files | QDir::System, QDir::Name)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return exact;
}

void MakeHistoryFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() && MakePrivateFolders(folder) != 0)
        qWarning("VORN: cannot create the history folder %s", qPrintable(folder));
}

QStringList HistoryLogFiles(const QString& folder)
{
    QStringList out;
    const auto walk = [&out](const auto& self, const QDir& dir, const QString& prefix) -> void {
        // The folder's normal files: no name of ours begins with a dot, so a hidden file (a
        // desktop's folder settings, or the temporary a write cut off by a kill leaves, which
        // the next write of that log removes) is no log of anyone.
        for (const QString& name : dir.entryList(QDir::Files, QDir::NoSort)) {
            if (!IsReplacementTemporary(name))
                out.append(prefix + name);
        }
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
            // Only the folders of long names; a link could lead anywhere.
            if (name.endsWith(kPartSuffix) && !QFileInfo(dir.filePath(name)).isSymLink())
                self(self, QDir(dir.filePath(name)), prefix + name + QLatin1Char('/'));
        }
    };
    walk(walk, QDir(folder), QString());
    return out;
}

bool IsHistoryTemporary(QStringView fileName)
{
    constexpr qsizetype kSuffix = 6; // as ReplaceFileAtomically makes them
    const qsizetype dot = fileName.size() - kSuffix - 1;
    // A log's name is at least one character and never begins with '.'.
    if (dot < 2 || fileName[0] != QLatin1Char('.') || fileName[1] == QLatin1Char('.') ||
        fileName[dot] != QLatin1Char('.') || fileName.contains(QLatin1Char('/')))
        return false;
    return std::all_of(fileName.begin() + dot + 1, fileName.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    });
}

void RemoveHistoryTemporaries(const QString& folder)
{
    if (folder.isEmpty())
        return; // QDir would take it for the working directory
    const auto walk = [](const auto& self, const QDir& dir) -> void {
        // One listing by name alone; only the few names that qualify are looked at on disk, so
        // a folder of many logs costs no status call per log.
        QDirIterator it(dir.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            const bool temporary = IsHistoryTemporary(name);
            if (!temporary && !name.endsWith(kPartSuffix))
                continue;
            const QFileInfo info(dir.filePath(name));
            if (info.isSymLink()) // a link could lead anywhere
                continue;
            if (temporary && info.isFile())
                QFile::remove(info.filePath());
            else if (!temporary && info.isDir())
                self(self, QDir(info.filePath()));
        }
    };
    walk(walk, QDir(folder));
}

void RemoveEmptyLogFolders(const QString& folder, const QString& path)
{
    const QString root = QDir(folder).absolutePath();
    QDir dir = QFileInfo(path).absoluteDir();
    while (dir.absolutePath() != root && dir.dirName().endsWith(kPartSuffix) &&
           dir.absolutePath().startsWith(root + QLatin1Char('/'))) {
        const QString name = dir.dirName();
        if (!dir.cdUp() || !dir.rmdir(name))
            break;
    }
}

EHistoryError::EHistoryError(const QString& message, QString path)
    : std::runtime_error(message.toStdString()), path_(std::move(path))
{}

QByteArray CloseLastLine(QByteArray history)
{
    const qsizetype end = ContentEnd(history);
    history.truncate(end);
    if (!history.endsWith('}'))
        return history + "\r\n}\r\n"; // cut short: the brace the append step drops
    if (end >= 2 && !LineBreak(history[end - 2]))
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
        // The folders of a long name's parts (see HistoryFileName).
        if (info.dir().dirName().endsWith(kPartSuffix) && !QDir().mkpath(info.absolutePath()))
            fail("Cannot create file", path, errno);
        ReplaceFile(path, conversation);
        return;
    }
    const QByteArray history = ReadWhole(path);
    if (ContentEnd(history) == 0) { // nothing to append to
        ReplaceFile(path, conversation);
        return;
    }
    ReplaceFile(path, AppendRtfConversation(CloseLastLine(history), conversation));
}

} // namespace vorn
