// Vorn.ini as anything may have left it: every reader the program has, then writes back through
// both modes and a re-read that must find what was written and everything else unchanged.
#include "app/ToolbarLayout.h"
#include "config/ListSection.h"
#include "config/Settings.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vorn;

namespace {

// One directory serves the whole run. Each input overwrites the same Vorn.ini in it.
std::unique_ptr<QTemporaryDir> folder;

QString Path()
{
    return folder->filePath(QStringLiteral("Vorn.ini"));
}

// The names the program reads, and some it does not, in other spellings too.
const QByteArray kSections[] = {
    "Settings", "Users", "users", "Ignore", "MainForm", "Toolbar:MainToolbar", "", " ", "[x]", "S"};
const QByteArray kKeys[] = {"Count", "0", "1", "Gateway", "Password", "Width", "Rev", "", "=", "k"};

// What one section and key pair gave, both as text and as a number.
struct Probe
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
    int integer;
};

// The probes come out in a fixed order, 10 sections by 10 keys, so two calls give lists of 100
// that can be compared index by index.
QList<Probe> ReadEverything(const TIniFile& ini)
{
    QList<Probe> out;
    for (const QByteArray& s : kSections) {
        (void)ini.SectionExists(s);
        (void)ini.ReadSectionValues(s);
        for (const QByteArray& k : kKeys) {
            (void)ini.ReadBool(s, k, true);
            // The odd defaults make an absent key differ from one that is present but empty.
            out.append({s, k, ini.ReadString(s, k, "\x01missing"), ini.ReadInteger(s, k, -7)});
        }
    }
    (void)ReadListSection(ini, "Users");
    (void)ReadListSection(ini, "Ignore");
    (void)ReadSettings(ini);
    (void)ReadToolbarPosition(ini, kToolbarPrefix, "MainToolbar");
    return out;
}

// Ignoring case makes a probe in another spelling of a written name count as written.
bool Same(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void Fail(const char* what, const Probe& p)
{
    std::fprintf(stderr, "inifile_fuzz: %s: [%s] %s\n", what, p.section.constData(),
                 p.key.constData());
    std::abort();
}

// A value taken from the input: blanks at either end and surrounding quotes are a profile
// file's to strip, so a guard letter on each side keeps the bytes in between exact.
QByteArray ValueFrom(QByteArrayView bytes)
{
    // The length is capped first because first() must not ask for more bytes than there are. With
    // the guards, a value has 2 to 302 bytes.
    QByteArray v = bytes.first(std::min<qsizetype>(bytes.size(), 300)).toByteArray();
    // A line break would end the entry early. Each is replaced one for one, so "a\r\nb" becomes
    // "xa..bx".
    v.replace('\r', '.').replace('\n', '.');
    return 'x' + v + 'x';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vorn-ini-fuzz-XXXXXX"));
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        // The inner scope closes the file, so its bytes are flushed before a TIniFile opens it.
        QFile f(Path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(input.data(), input.size()) != input.size())
            std::abort();
    }
    QList<Probe> before;
    {
        const TIniFile ini(Path());
        before = ReadEverything(ini);
    }

    // The back half of the input doubles as the value: of 7 bytes, the last 4 are used.
    const QByteArray value = ValueFrom(input.sliced(input.size() / 2));
    try {
        {
            TIniFile ini(Path());
            ini.WriteString("S", "k", value);
            ini.WriteInteger("MainForm", "Width", int(size));
        }
        {
            TIniFile ini(Path(), TIniFile::Mode::Batch);
            // The empty last item checks that the list keeps its length when an entry holds
            // nothing.
            WriteListSection(ini, "Ignore", {"a", value, ""});
            WriteSettings(ini, ReadSettings(ini));
            // Written after WriteSettings, so the Force value just read from the input cannot
            // replace it.
            ini.WriteBool("Settings", "Force", true);
            ini.UpdateFile();
        }
    } catch (const EIniWriteError&) {
        std::abort(); // the folder is ours and writable
    }

    // A fresh object, so the checks see what reached the file and not what a writer held.
    const TIniFile ini(Path());
    const QList<Probe> after = ReadEverything(ini);
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Probe& was = before[i];
        const Probe& now = after[i];
        // Only one key was written in S and in MainForm, so their other keys must still match.
        // Ignore and Settings were rewritten as a whole and are left out entirely.
        const bool written = (Same(was.section, "S") && Same(was.key, "k")) ||
                             (Same(was.section, "MainForm") && Same(was.key, "Width")) ||
                             Same(was.section, "Ignore") || Same(was.section, "Settings");
        if (!written && (now.value != was.value || now.integer != was.integer))
            Fail("a key nobody wrote changed", was);
    }
    // The default cannot pass for the value, which has at least its two guard letters.
    if (ini.ReadString("S", "k", "") != value)
        Fail("the value written does not read back", {"S", "k", value, 0});
    if (ini.ReadInteger("MainForm", "Width", -1) != int(size))
        Fail("the integer written does not read back", {"MainForm", "Width", {}, 0});
    if (!ini.ReadBool("Settings", "Force", false))
        Fail("the flag written does not read back", {"Settings", "Force", {}, 0});
    if (ReadListSection(ini, "Ignore") != QList<QByteArray>{"a", value, ""})
        Fail("the list written does not read back", {"Ignore", "Count", {}, 0});
    return 0;
}
