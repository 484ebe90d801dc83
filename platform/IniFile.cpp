/*
 * Edits an INI file as a list of lines that keep their exact bytes and line breaks, so that
 * joining them again reproduces whatever was not changed. Reads, writes and erases first call
 * load, which parses the file once. A change is made on a copy of the list and handed to save,
 * which keeps it in memory for a batch or commits it to disk at once. UpdateFile commits a
 * gathered batch, then syncs the file and its folder. This state has no lock, so threads must not
 * share an object without one.
 */
#include "platform/IniFile.h"

#include "formats/HexDigit.h"
#include "platform/AtomicFile.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorn {

EIniWriteError::EIniWriteError(const QString& path, const QString& reason)
    : std::runtime_error((QStringLiteral("Unable to write to ") + path +
                          (reason.isEmpty() ? QString() : QStringLiteral(". ") + reason))
                             .toStdString()),
      path_(path)
{}

namespace {

constexpr qsizetype kMaxValue = 2047;

enum class Kind
{
    Other,
    Section,
    Key
};

// Classify derives kind and name from text, so a new text needs a new classification. Only text
// and eol go back to disk.
struct Line
{
    QByteArray text;
    QByteArray eol; // as found: "\r\n", "\n", "\r", or empty on a last line without one
    Kind kind = Kind::Other;
    QByteArray name; // of the section or key
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView Trimmed(QByteArrayView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void Classify(Line& line)
{
    const QByteArrayView t = Trimmed(line.text);
    line.kind = Kind::Other;
    line.name.clear();
    if (t.startsWith('[')) {
        // The last bracket closes the name, so [a]b] is the section a]b. A line with no closing
        // bracket falls through and may still be a key: [x=1 is the key [x.
        const qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = Trimmed(t.sliced(1, close - 1)).toByteArray();
            return;
        }
    }
    if (t.startsWith(';'))
        return;
    // The first equals sign ends the name, so a=b=c is the key a with the value b=c.
    const qsizetype eq = t.indexOf('=');
    if (eq >= 0) {
        line.kind = Kind::Key;
        line.name = Trimmed(t.first(eq)).toByteArray();
    }
}

Line MakeLine(QByteArray text, QByteArray eol = QByteArrayLiteral("\r\n"))
{
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    Classify(line);
    return line;
}

// Needs a Key line, where the equals sign is sure to be found. Outer blanks go first, then one
// pair of quotes, so k= ' a ' keeps the blanks inside the quotes. A lone quote stays, and the
// length limit applies to what is left.
QByteArray ValueOf(const Line& line)
{
    const QByteArrayView t = Trimmed(line.text);
    QByteArrayView v = Trimmed(t.sliced(t.indexOf('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.first(std::min(v.size(), kMaxValue)).toByteArray();
}

// A line break would end the line early and turn the rest into lines of its own.
QByteArray OneLine(const QByteArray& s)
{
    qsizetype end = 0;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n')
        ++end;
    return s.first(end);
}

// Splits at CRLF, LF or a lone CR. Text and eol together cover every byte, which lets commit
// rebuild the input. A break at the very end starts no further line, and empty input gives none.
std::vector<Line> Parse(QByteArrayView bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < bytes.size())
            next +=
                (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
        lines.push_back(MakeLine(bytes.sliced(pos, end - pos).toByteArray(),
                                 bytes.sliced(end, next - end).toByteArray()));
        pos = next;
    }
    return lines;
}

// Flushes a file, or a folder when flags hold O_DIRECTORY. The descriptor is closed whatever fsync
// gave, and a failed close also counts as failure.
bool SyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

struct TIniFile::Impl
{
    QString path;
    QFileInfo info;
    bool loaded = false;
    // There is a file, but not one we read: never overwrite it. Why, when so.
    QString unreadable;
    bool written = false; // since the last UpdateFile
    bool batch = false;
    bool pending = false; // batch changes not on disk yet
    QByteArray bom;
    std::vector<Line> lines;

    void load()
    {
        if (loaded)
            return;
        // Set before the attempt, so this object tries a missing or unreadable file only once.
        loaded = true;
        if (!QFileInfo(path).isFile())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            unreadable = QStringLiteral("It cannot be read: ") + file.errorString();
            return;
        }
        // Checked on what is read, not only on the size first seen: the file may grow meanwhile.
        const QString tooLarge = QStringLiteral("It is larger than %1 MiB, so it was not read.")
                                     .arg(kMaxIniFileBytes >> 20);
        if (file.size() > kMaxIniFileBytes) {
            unreadable = tooLarge;
            return;
        }
        // Asks for one byte beyond the limit, so a file that grew after the size check shows
        // itself by a result that is too long.
        QByteArray bytes = file.read(kMaxIniFileBytes + 1);
        if (file.error() != QFileDevice::NoError) {
            unreadable = QStringLiteral("It cannot be read: ") + file.errorString();
            return;
        }
        if (bytes.size() > kMaxIniFileBytes) {
            unreadable = tooLarge;
            return;
        }
        // Left in place, the mark would hide a bracket that opens the first line. It is kept aside
        // for commit to put back.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bom = bytes.first(3);
            bytes.remove(0, 3);
        }
        lines = Parse(bytes);
    }

    // The first key of that name among the sections of that name, in file order; -1 if none.
    [[nodiscard]] qsizetype findKey(QByteArrayView section, QByteArrayView key) const
    {
        bool inSection = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            // A header of another name ends the match and a later one of the same name resumes it.
            // Keys before the first header belong to no section and are not found.
            if (line.kind == Kind::Section)
                inSection = SameName(line.name, section);
            else if (inSection && line.kind == Kind::Key && SameName(line.name, key))
                return qsizetype(i);
        }
        return -1;
    }

    [[nodiscard]] qsizetype findSection(QByteArrayView section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Kind::Section && SameName(lines[i].name, section))
                return qsizetype(i);
        }
        return -1;
    }

    // Takes over a complete new list. Outside a batch the disk comes first: if commit throws,
    // lines still holds the state before the change. In a batch only memory changes, and pending
    // tells UpdateFile to commit.
    void save(std::vector<Line>&& next)
    {
        // Tested before the batch branch, so that a batch on an unread file fails at its first
        // write and not as late as UpdateFile.
        if (!unreadable.isEmpty())
            throw EIniWriteError(info.absoluteFilePath(), unreadable);
        if (batch) {
            lines = std::move(next);
            pending = true;
            return;
        }
        commit(next);
        lines = std::move(next);
    }

    // Leaves lines alone, so UpdateFile can pass that very list. written is set only after the
    // replacement has succeeded.
    void commit(const std::vector<Line>& next)
    {
        QByteArray content = bom;
        for (const Line& line : next)
            content += line.text + line.eol;
        // The folder of an installed program's file is made by its first write.
        if (!QFileInfo(info.absolutePath()).isDir() && MakePrivateFolders(info.absolutePath()) != 0)
            throw EIniWriteError(info.absoluteFilePath());
        if (ReplaceFileAtomically(info, content) != 0)
            throw EIniWriteError(info.absoluteFilePath());
        // A kill between writing a temporary and renaming it leaves the temporary; one process
        // holds the file (the instance lock), so any other temporary of it is such a leftover.
        RemoveStaleTemporaries(info);
        written = true;
    }
};

TIniFile::TIniFile(QString path, Mode mode) : d(std::make_unique<Impl>())
{
    d->batch = mode == Mode::Batch;
    d->info = QFileInfo(path);
    d->path = std::move(path);
}

TIniFile::~TIniFile() = default;

bool TIniFile::Exists() const
{
    return QFileInfo(d->path).isFile();
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& def) const
{
    d->load();
    const qsizetype i = d->findKey(section, key);
    return i < 0 ? def : ValueOf(d->lines[std::size_t(i)]);
}

int TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int def) const
{
    d->load();
    const qsizetype i = d->findKey(section, key);
    int value = 0;
    // The whole value must parse: 12abc gives def, not 12.
    return i >= 0 && ParseIniInteger(ValueOf(d->lines[std::size_t(i)]), value) ? value : def;
}

bool TIniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value)
{
    d->load();
    const QByteArray sectionName = OneLine(section);
    const QByteArray keyName = OneLine(key);
    // The change is made on a copy, so a save that throws leaves the object's own lines as they
    // were.
    std::vector<Line> next = d->lines;
    Line entry = MakeLine(keyName + '=' + OneLine(value));

    // The search covers all sections of that name, so a key found in the second one is replaced
    // there. Only a key that none of them holds is added, and then to the first.
    if (const qsizetype at = d->findKey(sectionName, keyName); at >= 0) {
        next[std::size_t(at)] = std::move(entry);
    } else if (qsizetype header = d->findSection(sectionName); header >= 0) {
        // After the section's last line that is not blank, so that blank lines parting it from
        // the next section stay between the two.
        auto last = std::size_t(header);
        // With the lines [a], x=1, a blank one and [b], last moves from 0 to 1; the entry goes in
        // at 2 and the blank line still parts it from [b].
        for (std::size_t i = last + 1; i < next.size() && next[i].kind != Kind::Section; ++i) {
            if (!Trimmed(next[i].text).isEmpty())
                last = i;
        }
        // Without a break the entry would join the file's last line: [a] and k=1 would become
        // [a]k=1.
        if (next[last].eol.isEmpty())
            next[last].eol = QByteArrayLiteral("\r\n");
        next.insert(next.begin() + qsizetype(last) + 1, std::move(entry));
    } else {
        if (!next.empty() && next.back().eol.isEmpty())
            next.back().eol = QByteArrayLiteral("\r\n");
        next.push_back(MakeLine('[' + sectionName + ']'));
        next.push_back(std::move(entry));
    }
    d->save(std::move(next));
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value)
{
    WriteString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void TIniFile::WriteStrings(const QByteArray& section,
                            const QList<std::pair<QByteArray, QByteArray>>& values)
{
    if (values.isEmpty())
        return;
    d->load();
    // The one pass gives what the writes one by one give when each key is new and goes after
    // the one before, at the end of a section that the first write adds: no section of that
    // name yet, and names that read back as written and that no two keys share.
    const QByteArray sectionName = OneLine(section);
    std::vector<Line> added;
    added.reserve(std::size_t(values.size()) + 1);
    added.push_back(MakeLine('[' + sectionName + ']'));
    // MakeLine reads each built line back, which shows whether a name survives. A section name
    // that begins with a blank comes back trimmed, and a key written as a=b comes back as a;
    // either one turns onePass off.
    bool onePass = added.back().kind == Kind::Section && added.back().name == sectionName &&
                   d->findSection(sectionName) < 0;
    QSet<QByteArray> keys;
    keys.reserve(values.size());
    for (qsizetype i = 0; onePass && i < values.size(); ++i) {
        const QByteArray key = OneLine(values[i].first);
        added.push_back(MakeLine(key + '=' + OneLine(values[i].second)));
        // Names that could differ from one another in letter case beyond ASCII, or hold a NUL,
        // are left to the writes one by one, which compare them as a lookup does.
        const bool plainBytes = std::all_of(key.begin(), key.end(), [](char c) {
            return c != '\0' && static_cast<unsigned char>(c) < 0x80;
        });
        const qsizetype before = keys.size();
        // A repeat does not make the set grow: Key after key ends the one pass, and WriteString
        // then lets the second value replace the first.
        keys.insert(key.toLower());
        onePass = added.back().kind == Kind::Key && added.back().name == key && plainBytes &&
                  keys.size() > before;
    }
    // Each of these calls saves by itself, so in the Immediate mode a failure part-way leaves the
    // earlier values in the file.
    if (!onePass) {
        for (const auto& [key, value] : values)
            WriteString(section, key, value);
        return;
    }
    std::vector<Line> next;
    next.reserve(d->lines.size() + added.size());
    next.insert(next.end(), d->lines.begin(), d->lines.end());
    if (!next.empty() && next.back().eol.isEmpty())
        next.back().eol = QByteArrayLiteral("\r\n");
    std::move(added.begin(), added.end(), std::back_inserter(next));
    d->save(std::move(next));
}

void TIniFile::EraseSection(const QByteArray& section)
{
    d->load();
    // Whether the section is there is not known of a file not read.
    if (!d->unreadable.isEmpty())
        throw EIniWriteError(d->info.absoluteFilePath(), d->unreadable);
    std::vector<Line> next;
    next.reserve(d->lines.size());
    bool inSection = false;
    // Drops every section of that name, from its header up to the next header of another name,
    // with the comments and blank lines between. Lines before the first header stay, as inSection
    // starts out false.
    for (const Line& line : d->lines) {
        if (line.kind == Kind::Section)
            inSection = SameName(line.name, section);
        if (!inSection)
            next.push_back(line);
    }
    // A dropped section loses at least its header, so an equal size means that none matched.
    if (next.size() != d->lines.size())
        d->save(std::move(next));
}

void TIniFile::UpdateFile()
{
    // pending is cleared only once commit has returned, so after a failure another UpdateFile
    // tries again.
    if (d->pending) {
        d->commit(d->lines);
        d->pending = false;
    }
    if (!d->written)
        return;
    const QByteArray path = QFile::encodeName(d->info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(d->info.absolutePath());
    // The file's sync covers its content and the folder's sync the rename that put it in place. If
    // either fails, written stays set and the next call repeats both.
    if (!SyncPath(path, 0) || !SyncPath(dir, O_DIRECTORY))
        throw EIniWriteError(d->info.absoluteFilePath());
    d->written = false;
}

QString TIniFile::ReadError() const
{
    d->load();
    return d->unreadable.isEmpty() ? QString()
                                   : QStringLiteral("The settings file %1 was not read. %2")
                                         .arg(d->info.absoluteFilePath(), d->unreadable);
}

bool TIniFile::SectionExists(const QByteArray& section) const
{
    d->load();
    return d->findSection(section) >= 0;
}

QHash<QByteArray, QByteArray> TIniFile::ReadSectionValues(const QByteArray& section) const
{
    d->load();
    QHash<QByteArray, QByteArray> values;
    bool inSection = false;
    for (const Line& line : d->lines) {
        if (line.kind == Kind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == Kind::Key) {
            // Lower-casing makes Key and key one entry. The check then keeps the first value,
            // which insert would otherwise replace.
            const QByteArray key = line.name.toLower();
            if (!values.contains(key))
                values.insert(key, ValueOf(line));
        }
    }
    return values;
}

// Sets value only on success, so on false the caller's variable is unchanged.
bool ParseIniInteger(const QByteArray& text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Eight digits after the prefix fill 32 bits. Leading zeros count too, so 0x000000001 is
        // refused.
        if (text.size() > 10)
            return false;
        quint32 n = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0)
                return false;
            n = n << 4 | quint32(digit);
        }
        // The 32 bits are taken as a signed number: 0xFFFFFFFF gives -1.
        value = static_cast<int>(n);
        return true;
    }
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (!text.isEmpty() && (text[0] == '-' || text[0] == '+'))
        ++i;
    if (i == text.size())
        return false;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
        // Tested at each digit, so n cannot overflow however long the text is. 2147483648 itself
        // must pass here because it is valid after a minus sign; without one the check below
        // refuses it.
        if (n > qint64(1) << 31)
            return false;
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<int>::max())
        return false;
    value = int(n);
    return true;
}

// Tests for just what ValueOf would strip. The value 'x' is written as "'x'", and reading takes
// off only the outer pair, so quotes inside need no escaping.
QByteArray IniQuotedIfNeeded(const QByteArray& value)
{
    const bool trimmed = Trimmed(value).size() != value.size();
    const bool enclosed = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                          value.back() == value.front();
    return trimmed || enclosed ? '"' + value + '"' : value;
}

} // namespace vorn
