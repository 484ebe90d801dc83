// The real program on the desktop tests' display, driven by keystrokes as a person would:
// every dialog belongs to the window it was opened from, and closing it gives the keyboard
// back there, never to another of the program's windows where typing would whisper.
#include "config/ListSection.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QString Run(const QStringList& args)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString XDo(const QStringList& args)
{
    return Run(QStringList{QStringLiteral("xdotool")} + args);
}

// Polls: another program's windows come and go with no event this process could wait on.
bool PollFor(const std::function<bool()>& ready)
{
    for (int i = 0; i < 200; ++i) {
        if (ready())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The visible window whose title is exactly `title`, as a decimal id; empty when none.
QString VisibleWindow(const QString& title)
{
    return XDo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .section(QLatin1Char('\n'), 0, 0);
}

QString ActiveWindow()
{
    return XDo({QStringLiteral("getactivewindow")});
}

// The window a dialog is transient for, as a decimal id.
QString TransientFor(const QString& window)
{
    const QString line = Run({QStringLiteral("xprop"), QStringLiteral("-id"), window,
                              QStringLiteral("WM_TRANSIENT_FOR")});
    const qsizetype hash = line.indexOf(QStringLiteral("# "));
    if (hash < 0)
        return {};
    bool ok = false;
    const qulonglong id = line.mid(hash + 2).trimmed().toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

class ProgramDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
        QFile ini(dir.filePath(QStringLiteral("Vorn.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Force: a failed connection retries quietly instead of showing a box of its own.
        ini.write("[Settings]\r\nSounds=0\r\nGateway=127.0.0.1\r\nForce=1\r\n"
                  "[Users]\r\nCount=0\r\n");
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORN_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        vorn.setProcessEnvironment(env);
        vorn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vorn.start(QStringLiteral(VORN_EXECUTABLE), {});
        ASSERT_TRUE(vorn.waitForStarted(10000));
        ASSERT_TRUE(PollFor([this] {
            return !(main = VisibleWindow(QStringLiteral("VORN"))).isEmpty();
        })) << "the main window did not show";
        XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        ASSERT_TRUE(PollFor([this] { return ActiveWindow() == main; }));
    }
    void TearDown() override
    {
        if (vorn.state() != QProcess::NotRunning) {
            ::kill(pid_t(vorn.processId()), SIGTERM);
            if (!vorn.waitForFinished(10000))
                vorn.kill();
        }
    }

    // Opens the dialog titled `title` with `keys` in the main window, checks it is the main
    // window's own, types `typed` and presses Enter (or only Escape when nothing is to be
    // typed), and checks the keyboard is back in the main window.
    void OpenAndClose(const QString& keys, const QString& title, const QString& typed = {})
    {
        SCOPED_TRACE(title.toStdString());
        XDo({QStringLiteral("key"), keys});
        QString dialog;
        ASSERT_TRUE(PollFor([&] { return !(dialog = VisibleWindow(title)).isEmpty(); }))
            << "the dialog did not open";
        EXPECT_EQ(TransientFor(dialog), main) << "the dialog belongs to the main window";
        ASSERT_TRUE(PollFor([&] { return ActiveWindow() == dialog; }));
        if (!typed.isEmpty())
            XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed});
        XDo({QStringLiteral("key"),
             typed.isEmpty() ? QStringLiteral("Escape") : QStringLiteral("Return")});
        ASSERT_TRUE(PollFor([&] { return VisibleWindow(title).isEmpty(); }));
        EXPECT_TRUE(PollFor([this] { return ActiveWindow() == main; }))
            << "the keyboard went to window " << ActiveWindow().toStdString();
    }

    QTemporaryDir dir;
    QProcess vorn;
    QString main;
};

} // namespace

TEST_F(ProgramDialogs, EachDialogIsTheMainWindowsAndGivesTheKeyboardBack)
{
    OpenAndClose(QStringLiteral("ctrl+s"), QStringLiteral("Settings"));
    OpenAndClose(QStringLiteral("F1"), QStringLiteral("About"));
    OpenAndClose(QStringLiteral("ctrl+n"), QStringLiteral("Add user"), QStringLiteral("Kelly"));
    // Straight on, as a person adding two names does: the second goes to the roster too.
    OpenAndClose(QStringLiteral("ctrl+n"), QStringLiteral("Add user"), QStringLiteral("Jane"));
    ::kill(pid_t(vorn.processId()), SIGTERM);
    ASSERT_TRUE(vorn.waitForFinished(10000));
    EXPECT_EQ(ReadListSection(TIniFile(dir.filePath(QStringLiteral("Vorn.ini"))), "Users"),
              (QList<QByteArray>{"Jane", "Kelly"}));
}
