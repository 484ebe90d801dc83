/*
 * Checks how the autostart entry is quoted, placed, written and removed, first as text and then
 * with the desktop's own tools. The Autostart tests work in a temporary folder that serves as home
 * and config home, so the user's own entry is not touched. Writing and removing return an empty
 * string on success and the error text otherwise, which the tests compare directly.
 * desktop-file-validate and gio must be installed, or the tests that use them fail.
 */
#include "formats/DesktopEntry.h"
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vorn;

namespace {

// Gives the same empty result for a missing, unreadable or empty file; the launcher test polls
// with it.
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What desktop-file-validate says of a file; empty when it accepts it.
QString Validate(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return QStringLiteral("desktop-file-validate is not installed (desktop-file-utils)");
    QProcess p;
    // Puts standard error into the same text, so complaints on either stream are seen.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {path});
    if (!p.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(p.readAll());
    // Any output counts as a refusal, even with exit code 0, so mere warnings fail the test too.
    return p.exitCode() == 0 && said.isEmpty()
               ? QString()
               : said + QStringLiteral("(exit ") + QString::number(p.exitCode()) + QLatin1Char(')');
}

} // namespace

// The line of the file, as the desktop entry rules have it: the quoting of the Exec key, then
// the escapes of every string value over it.
TEST(DesktopExecArgument, QuotesReservedCharactersAndEscapesAsAStringValue)
{
    // The two layers show in the backslash case: quoting turns one into two, and the string
    // escapes turn these into four. A dollar sign becomes \$ and then \\$. A carriage return is
    // escaped but brings no quotes, unlike a tab or a newline.
    const struct
    {
        const char* argument;
        const char* line;
    } cases[] = {
        {"/usr/bin/vorn", "/usr/bin/vorn"},
        {"/opt/my apps/vorn", R"("/opt/my apps/vorn")"},
        {"/opt/vorn=1,2/é/vorn", "/opt/vorn=1,2/é/vorn"},
        {"/a/100%/vorn", "/a/100%%/vorn"},
        {"/a b/100%", R"("/a b/100%%")"},
        {"/a/$HOME/vorn", R"("/a/\\$HOME/vorn")"},
        {"/a/`x`/vorn", R"("/a/\\`x\\`/vorn")"},
        {R"(/a/"q"/vorn)", R"("/a/\\"q\\"/vorn")"},
        {R"(/a\b/vorn)", R"("/a\\\\b/vorn")"},
        {"/it's/vorn", R"("/it's/vorn")"},
        {"/a\tb/vorn", R"("/a\tb/vorn")"},
        {"/a\nb/vorn", R"("/a\nb/vorn")"},
        {"/a\rb/vorn", R"(/a\rb/vorn)"},
        {"/~u/vorn", R"("/~u/vorn")"},
        {"/a;b/c|d&e/vorn", R"("/a;b/c|d&e/vorn")"},
        {"/a<b>/#c/(d)/*?", R"("/a<b>/#c/(d)/*?")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.line));
    }
}

class Autostart : public ::testing::Test
{
protected:
    // The config folder does not exist at first, so writing the entry has to make it.
    QString Entry() const { return AutostartEntryPath({dir.path(), dir.path() + "/config", {}}); }
    QTemporaryDir dir;
};

TEST_F(Autostart, TheEntryLivesInTheConfigHomesAutostartFolder)
{
    // With no config home given, .config under the home folder is used; the next case gives one,
    // and home no longer matters.
    EXPECT_EQ(AutostartEntryPath({QStringLiteral("/home/u"), {}, {}}),
              "/home/u/.config/autostart/vorn.desktop");
    EXPECT_EQ(AutostartEntryPath({QStringLiteral("/home/u"), QStringLiteral("/c"), {}}),
              "/c/autostart/vorn.desktop");
}

TEST_F(Autostart, WrittenItIsThereAndValidRemovedItIsGone)
{
    const QString entry = Entry();
    EXPECT_FALSE(AutostartEntryExists(entry));
    EXPECT_EQ(RemoveAutostartEntry(entry), "") << "nothing to remove is no failure";

    for (const char* executable : {"/usr/bin/vorn", "/opt/my games/Vorn (test)/vorn",
                                   "/home/u/it's $5 `x` \"q\" \\ 100%/vorn"}) {
        SCOPED_TRACE(executable);
        const QString program = QString::fromUtf8(executable);
        // From the second pass on, this replaces the entry of the pass before.
        ASSERT_EQ(WriteAutostartEntry(entry, program), "");
        EXPECT_TRUE(AutostartEntryExists(entry));
        const QByteArray text = Contents(entry);
        EXPECT_EQ(text, AutostartEntry(program));
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(text.contains("\nType=Application\n"));
        // The line breaks on both sides make this match the whole line, not a part of a longer
        // one.
        EXPECT_TRUE(text.contains("\nExec=" + DesktopExecArgument(program).toUtf8() + "\n"));
        EXPECT_EQ(Validate(entry), "");
    }
    // The word struct is needed because stat is also the name of the function called below.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/config/autostart").constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "made for the owner alone";
    // Hidden files are listed too, so a leftover whose name starts with a dot would show.
    EXPECT_EQ(QDir(dir.path() + "/config/autostart")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"vorn.desktop"})
        << "no temporary left";

    EXPECT_EQ(RemoveAutostartEntry(entry), "");
    EXPECT_FALSE(AutostartEntryExists(entry));
    // Asks Qt as well, so the result does not rest on the function under test alone.
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(Autostart, FailuresNameTheFileAndTheReason)
{
    const QString entry = Entry();
    // A file where the autostart folder belongs: nothing can be written.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/config"));
    {
        QFile blocker(dir.path() + "/config/autostart");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The reason is the system's text for EEXIST.
    EXPECT_EQ(WriteAutostartEntry(entry, QStringLiteral("/usr/bin/vorn")),
              "Unable to write " + entry + ": File exists");
    EXPECT_FALSE(AutostartEntryExists(entry));

    // A folder where the entry belongs: it is there, and cannot be removed.
    ASSERT_TRUE(QFile::remove(dir.path() + "/config/autostart"));
    // mkpath makes the entry itself a folder on the way, and the one inside keeps it from being
    // empty.
    ASSERT_TRUE(QDir().mkpath(entry + "/inside"));
    EXPECT_TRUE(AutostartEntryExists(entry));
    EXPECT_EQ(RemoveAutostartEntry(entry), "Unable to remove " + entry + ": Is a directory");
}

// What a desktop session does with the entry: GLib's launcher reads the Exec line and starts
// the program it names, through every quote and escape.
TEST_F(Autostart, ADesktopLauncherStartsTheProgramAtAPathWithBlanksAndQuotes)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio is not installed (libglib2.0-bin)";
    // GLib's launcher looks for the program before it expands "%%", so a '%' is left out.
    const QString folder = dir.path() + QStringLiteral("/my games/it's $HOME `x` \"q\" \\ (é)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/vorn; really");
    const QString ran = dir.path() + QStringLiteral("/ran");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes the path it was started by, so the test can compare it with the path
        // in the entry.
        script.write("#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(ran) + "'\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    const QString entry = Entry();
    ASSERT_EQ(WriteAutostartEntry(entry, program), "");

    QProcess launch;
    launch.setProcessChannelMode(QProcess::ForwardedChannels);
    launch.start(gio, {QStringLiteral("launch"), entry});
    ASSERT_TRUE(launch.waitForFinished(30000));
    ASSERT_EQ(launch.exitCode(), 0);
    // gio may end before the script has run, so this waits up to 3000 times 10 ms, 30 s. The shell
    // creates the file before echo fills it, so the test is for content, not existence.
    for (int i = 0; i < 3000 && Contents(ran).isEmpty(); ++i)
        QThread::msleep(10);
    // trimmed drops the newline that echo adds; the path itself neither starts nor ends with a
    // blank.
    EXPECT_EQ(QString::fromUtf8(Contents(ran)).trimmed(), program);
}
