#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vorn {

// Far more than any settings file of this program holds; reading a larger one whole would cost
// its size in memory and seconds at every start.
inline constexpr qint64 kMaxIniFileBytes = qint64(64) << 20;

// Raised by every write that cannot reach the disk. what() is "Unable to write to <full path>",
// followed by the reason when there is one beyond the failed write itself.
class EIniWriteError : public std::runtime_error
{
public:
    explicit EIniWriteError(const QString& path, const QString& reason = {});
    QString path() const { return path_; }

private:
    QString path_;
};

// A profile (INI) file over 8-bit bytes.
//
// - Section and key names compare without regard to ASCII letter case.
// - ReadString gives at most the first 2047 bytes of a value.
// - ReadInteger reads decimal with an optional sign, or hexadecimal when the value is longer than
//   two characters and begins with 0x or 0X; anything else (or out of 32-bit range) gives the
//   default.
// - ReadBool is ReadInteger with default 1/0, non-zero meaning true; WriteBool writes 1 or 0.
// - A missing file, section or key gives the default.
// - Every write or erase replaces the whole file atomically (a temporary file in the same folder,
//   flushed to disk, then a rename over the old one), creating the file, its missing folders
//   (for the owner alone) and the section when needed; lines and sections the object does not touch
//   are kept byte for byte. A write that fails throws EIniWriteError and leaves the previous file
//   whole. Erasing a section that is not there writes nothing.
// - Of duplicate sections and keys, reads find the first key in file order and writes replace it;
//   a new key goes to the end of the first section of that name, a new section to the file's end.
// - Values read lose their surrounding blanks and one pair of matching quotes, as in any profile
//   file; a written name or value ends at its first CR or LF, which the line could not hold.
// - UpdateFile makes everything written so far durable on disk (fsync of file and folder).
// - In the Batch mode writes and erases change only the object's copy, and UpdateFile replaces the
//   file once with all of them (atomically, then fsync): a save of many keys then leaves either
//   the whole old or the whole new file, never one cut off half-way. Changes not yet committed by
//   UpdateFile when the object goes are dropped.
// - A file larger than kMaxIniFileBytes, or one that cannot be read, is not read at all: reads
//   give the defaults, and every write or erase fails (EIniWriteError with the reason), so the
//   file is never replaced by what the object knows of it, which is nothing.
// The file is read when the object first needs it; the object assumes it is the only writer
// while it lives (the program opens one object per access and lets go right after).
class TIniFile
{
public:
    enum class Mode
    {
        Immediate,
        Batch
    };
    explicit TIniFile(QString path, Mode mode = Mode::Immediate);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    bool Exists() const; // whether the file is on disk at all
    // Why the file on disk was not read (see above), naming it; empty when it was read or
    // there is none.
    QString ReadError() const;

    QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& def) const;
    int ReadInteger(const QByteArray& section, const QByteArray& key, int def) const;
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool def) const;

    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, int value);
    void WriteBool(const QByteArray& section, const QByteArray& key, bool value);
    // The same as one WriteString after another for these keys and values, in order. Into a
    // section that is not there yet, with keys of their own, it is one change (one file
    // replacement in the Immediate mode) and one pass, not one search of the file per key.
    void WriteStrings(const QByteArray& section,
                      const QList<std::pair<QByteArray, QByteArray>>& values);
    void EraseSection(const QByteArray& section);
    void UpdateFile();

    bool SectionExists(const QByteArray& section) const;
    // Every key of the section (all sections of that name, in file order) with its value as
    // ReadString gives it; a key that appears twice keeps its first value. Keys are lower-cased.
    // Reading a long list this way costs one pass over the file instead of one per key.
    QHash<QByteArray, QByteArray> ReadSectionValues(const QByteArray& section) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Parses an integer exactly as ReadInteger does; false when the text is not a number.
bool ParseIniInteger(const QByteArray& text, int& value);

// The text to write for value so that reading it gives value back: a value the reader would
// change (blanks at its ends are trimmed, one pair of enclosing quotes is taken off) goes in a
// pair of double quotes; any other goes as it is.
QByteArray IniQuotedIfNeeded(const QByteArray& value);

} // namespace vorn
