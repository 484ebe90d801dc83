/*
 * Checks how the program picks the folders for its settings and history, and how it creates them.
 * The rules are tested as pure functions over tables: the environment goes in as plain values, so
 * no row depends on the machine. The readers of the real process, CurrentXdgEnvironment and
 * CurrentPathFacts, are tested apart from those rules. The last test makes real folders inside a
 * temporary one and reads their permission bits back.
 */
#include "config/Paths.h"
#include "platform/XdgFolders.h"
#include "support/StateGuards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vorn {

// Lets a failed EXPECT_EQ on two TFileFolders show both paths as text. It stands in vorn so that
// gtest finds it by the namespace of the argument.
inline void PrintTo(const TFileFolders& f, std::ostream* os)
{
    *os << "{config " << f.config.toStdString() << ", history " << f.history.toStdString() << '}';
}

} // namespace vorn

using namespace vorn;

TEST(XdgFolders, AnUnsetEmptyOrRelativeVariableFallsBackToTheFolderInHome)
{
    const struct
    {
        // Tried first as the config variable, then as the data one. An absolute value comes back
        // cleaned: in "/x/./base//y/.." the dot, the doubled slash and "y/.." drop out, leaving
        // "/x/base". "~/base" counts as relative, because the tilde is not expanded.
        const char* value;
        const char* config;
        const char* data;
    } cases[] = {
        {"", "/home/u/.config", "/home/u/.local/share"},
        {"/x/base", "/x/base", "/x/base"},
        {"/x/base/", "/x/base", "/x/base"},
        {"/x/./base//y/..", "/x/base", "/x/base"},
        {"relative/base", "/home/u/.config", "/home/u/.local/share"},
        {"./base", "/home/u/.config", "/home/u/.local/share"},
        {"~/base", "/home/u/.config", "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(XdgConfigHome({QStringLiteral("/home/u"), value, {}}), c.config);
        EXPECT_EQ(XdgDataHome({QStringLiteral("/home/u"), {}, value}), c.data);
        // Each variable is read for its own folder only.
        EXPECT_EQ(XdgConfigHome({QStringLiteral("/home/u"), {}, value}), "/home/u/.config");
        EXPECT_EQ(XdgDataHome({QStringLiteral("/home/u"), value, {}}), "/home/u/.local/share");
    }
    // A home of "/" already ends in the separator, so joining must not give "//.config".
    EXPECT_EQ(XdgConfigHome({QStringLiteral("/"), {}, {}}), "/.config");
}

TEST(XdgFolders, AHomeThatIsUnsetOrNotAbsoluteComesFromTheUserDatabase)
{
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // QString before the code under test does its own lookup.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString own = QFile::decodeName(user->pw_dir);
    const struct
    {
        // nullopt is a variable that is not set, QByteArray() one that is set but empty; both must
        // lead to the user database.
        std::optional<QByteArray> home;
        QString want;
    } cases[] = {
        {std::nullopt, own},
        {QByteArray(), own},
        {QByteArray("relative/home"), own},
        {QByteArray("/some/home"), QStringLiteral("/some/home")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home.value_or("<unset>").toStdString());
        const vorn::test::TEnvironmentGuard home("HOME", c.home);
        const vorn::test::TEnvironmentGuard config("XDG_CONFIG_HOME", QByteArray("/cfg"));
        const vorn::test::TEnvironmentGuard data("XDG_DATA_HOME", std::nullopt);
        const TXdgEnvironment env = CurrentXdgEnvironment();
        EXPECT_EQ(env.home, c.want);
        EXPECT_EQ(env.configHome, "/cfg");
        // An unset variable is reported as empty here; the fallback to the folder in home is left
        // to XdgDataHome.
        EXPECT_EQ(env.dataHome, "");
    }
}

TEST(FileFolders, ThePortableLayoutWinsOverTheInstalledOne)
{
    const TXdgEnvironment xdg{QStringLiteral("/home/u"), QStringLiteral("/cfg"),
                              QStringLiteral("/data")};
    const TXdgEnvironment unset{QStringLiteral("/home/u"), {}, {}};
    const TXdgEnvironment relative{QStringLiteral("/home/u"), QStringLiteral("cfg"),
                                   QStringLiteral("data")};
    const struct
    {
        const char* name;
        // Empty means not set. A relative value is resolved against currentFolder and cleaned:
        // "demo/../h" in "/work" becomes "/work/h".
        const char* vornHome;
        bool ini;
        bool marker;
        TXdgEnvironment xdg;
        TFileFolders want;
    } cases[] = {
        {"installed", "", false, false, xdg, {"/cfg/vorn", "/data/vorn/history"}},
        {"installed, defaults",
         "",
         false,
         false,
         unset,
         {"/home/u/.config/vorn", "/home/u/.local/share/vorn/history"}},
        {"installed, relative variables",
         "",
         false,
         false,
         relative,
         {"/home/u/.config/vorn", "/home/u/.local/share/vorn/history"}},
        {"build folder", "", false, true, xdg, {"/opt/vorn", "/opt/vorn/history"}},
        {"Vorn.ini beside", "", true, false, xdg, {"/opt/vorn", "/opt/vorn/history"}},
        {"build folder with Vorn.ini", "", true, true, xdg, {"/opt/vorn", "/opt/vorn/history"}},
        {"VORN_HOME", "/v/home", false, false, xdg, {"/v/home", "/v/home/history"}},
        {"VORN_HOME over the build", "/v/home/", true, true, xdg, {"/v/home", "/v/home/history"}},
        {"relative VORN_HOME", "demo/../h", false, false, xdg, {"/work/h", "/work/h/history"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPathFacts facts;
        facts.vornHome = QString::fromUtf8(c.vornHome);
        facts.currentFolder = QStringLiteral("/work");
        facts.executableFolder = QStringLiteral("/opt/vorn");
        facts.iniBesideExecutable = c.ini;
        facts.buildMarkerBesideExecutable = c.marker;
        facts.xdg = c.xdg;
        EXPECT_EQ(ChooseFileFolders(facts), c.want);
    }
}

TEST(FileFolders, ThisTestRunsBesideNoMarkerAndTheBuiltProgramBesideOne)
{
    // The tests' own executables are elsewhere in the build folder: what they see of the
    // environment is the installed layout's, unless VORN_HOME says otherwise.
    const TPathFacts facts = CurrentPathFacts();
    EXPECT_FALSE(facts.buildMarkerBesideExecutable);
    EXPECT_TRUE(QDir::isAbsolutePath(facts.xdg.home));
    EXPECT_TRUE(
        QFile::exists(QStringLiteral(VORN_BUILD_FOLDER "/") + QLatin1String(kBuildMarkerName)))
        << "the build writes the marker beside the program";
}

TEST(MakePrivateFolders, MakesEachMissingFolderForTheOwnerAndFailsOnAFileInTheWay)
{
    QTemporaryDir dir;
    // Gives 0 when stat fails, so a missing folder fails the comparison with 0700. The mask
    // removes the file type and keeps the permission, set-id and sticky bits.
    const auto mode = [](const QString& folder) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // QTemporaryDir makes its folder 0700, the mode given to new folders. A different one is set
    // so that the later check can tell whether an existing parent was altered.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0751), 0);
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_EQ(MakePrivateFolders(deep), 0);
    for (const char* made : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(mode(dir.filePath(QString::fromLatin1(made))), 0700u) << made;
    EXPECT_EQ(mode(dir.path()), 0751u);
    EXPECT_EQ(MakePrivateFolders(deep), 0) << "all there already";
    EXPECT_EQ(MakePrivateFolders(deep + QLatin1Char('/')), 0);

    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The result is 0 or an errno value. A plain file gives EEXIST both as the last part of the
    // path and as a parent, so an existing path counts as success only when it is a folder.
    EXPECT_EQ(MakePrivateFolders(dir.filePath(QStringLiteral("plain"))), EEXIST);
    EXPECT_EQ(MakePrivateFolders(dir.filePath(QStringLiteral("plain/sub"))), EEXIST);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plain/sub"))));
}
