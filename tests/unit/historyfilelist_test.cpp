/*
 * Checks how a folder of chat logs turns into the sorted list a user reads. The plain tests hand
 * file names to HistoryFileEntries with nothing on disk; the fixture's tests write files into a
 * temporary folder and read them back through the model. SetFolder only points the model at the
 * folder, and its rows come from Rescan, so a test scans again after each change it wants to see.
 */
#include "config/Settings.h"
#include "conversations/HistoryFileList.h"
#include "conversations/HistoryLog.h"
#include "formats/CodePage.h"
#include "support/StateGuards.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace vorn {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// THistoryFileEntry; elsewhere a failure would print raw bytes.
inline void PrintTo(const THistoryFileEntry& e, std::ostream* out)
{
    *out << '{' << e.shown.toStdString() << ", " << e.fileName.toStdString() << '}';
}
} // namespace vorn

namespace {

const QByteArray kLongName = QByteArray(250, 'k');

void WriteFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("{\\rtf1 }");
}

QStringList Shown(const THistoryFileListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data().toString());
    return names;
}

class HistoryFileListModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model.SetFolder(dir.path());
    }
    QString PathOf(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    THistoryFileListModel model;
    // Watches the model's signals and indexes from its construction on and aborts the run at the
    // first breach. Members are destroyed in reverse order, so the tester goes before the model
    // and the model before its folder.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST(HistoryFileEntries, ShowTheUserAndSortByTheShownNameWithoutRegardToCaseFirst)
{
    const QString longFile = HistoryFileName(kLongName);
    ASSERT_TRUE(longFile.contains(QLatin1Char('/')));
    // Order is by shown name, then by file name. "%41" is not how HistoryFileName spells "A", so
    // it shows as it is, while "%2541" stands for a user called "%41"; both show "%41", and '2'
    // before '4' puts "%2541" first. A lone "%" is the empty name, which sorts first.
    const struct
    {
        const char* what;
        QStringList files;
        QList<THistoryFileEntry> listed;
    } cases[] = {
        {"letter case does not order",
         {"zed", "Bob", "alice"},
         {{"alice", "alice"}, {"Bob", "Bob"}, {"zed", "zed"}}},
        {"names equal but for case: upper case first",
         {"bob", "BOB", "Bob"},
         {{"BOB", "BOB"}, {"Bob", "Bob"}, {"bob", "bob"}}},
        {"our spellings show the user",
         {"%2Eprofile", "a%2Fb", "%", "x%20"},
         {{"", "%"}, {".profile", "%2Eprofile"}, {"a/b", "a%2Fb"}, {"x ", "x%20"}}},
        {"another program's naming shows as it is; one name shown twice, by file name",
         {"%41", "%2541", "caf\u00e9"},
         {{"%41", "%2541"}, {"%41", "%41"}, {"caf\u00e9", "caf\u00e9"}}},
        {"a long name's parts show as the one name",
         {longFile, "amy"},
         {{"amy", "amy"}, {ToDisplay(kLongName), longFile}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryFileEntries(c.files), c.listed) << c.what;
}

// A log's file keeps the name the user's bytes give it; the list shows that user in the
// encoding in force.
TEST(HistoryFileEntries, ShowTheUserInTheEncodingInForce)
{
    const vorn::test::TSettingsGuard settings;
    // Byte A3 is £ in Windows-1252 and Ł in 1250: the file is called "£ukasz" under each setting,
    // and the list shows "Łukasz" while Cp1250 is in force.
    const struct
    {
        TTextEncoding encoding;
        QByteArray user;
        QString shown;
    } cases[] = {
        {TTextEncoding::Utf8, "\xe7\x8e\x8b", QStringLiteral("\u738b")},
        {TTextEncoding::Cp1250, "\xa3ukasz", QStringLiteral("\u0141ukasz")},
        {TTextEncoding::Cp1251, "\xc6\xf3\xea", QStringLiteral("\u0416\u0443\u043a")},
    };
    for (const auto& c : cases) {
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        const QString file = HistoryFileName(c.user);
        EXPECT_EQ(file, ToDisplay(c.user)) << "the file's name never depends on the encoding";
        EXPECT_EQ(HistoryFileEntries({file}), (QList<THistoryFileEntry>{{c.shown, file}}));
    }
}

// Only the folder's logs: hidden files, temporaries and folders other than a long name's parts
// are no one's.
TEST_F(HistoryFileListModel, ListsTheLogsOfTheFolderInOrderWhenRescanned)
{
    // alice.tmp is listed because a user may bear that name. "not a log" and ".hidden%+" each get
    // a file ann below, and neither file may appear; "empty%+" holds nothing, so it gives no row.
    const struct
    {
        const char* name;
        bool folder;
    } entries[] = {
        {"zed", false},       {"Bob", false},        {"alice", false},
        {"alice.tmp", false}, {".directory", false}, {".alice.Ab12Cd", false},
        {"not a log", true},  {"empty%+", true},     {".hidden%+", true},
    };
    for (const auto& e : entries) {
        const QString path = PathOf(QString::fromLatin1(e.name));
        if (e.folder)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            WriteFile(path);
    }
    WriteFile(PathOf(QStringLiteral("not a log/ann")));
    WriteFile(PathOf(QStringLiteral(".hidden%+/ann")));
    const QString longPath = HistoryFilePath(dir.path(), kLongName);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(longPath).path()));
    WriteFile(longPath);

    EXPECT_EQ(model.rowCount(), 0) << "nothing before the first scan";
    model.Rescan();
    EXPECT_EQ(Shown(model),
              (QStringList{"alice", "alice.tmp", "Bob", ToDisplay(kLongName), "zed"}));
    const int bob = 2;
    EXPECT_EQ(model.index(bob, 0).data(THistoryFileListModel::FileNameRole).toString(), "Bob");
    EXPECT_EQ(model.PathAt(bob), PathOf(QStringLiteral("Bob")));
    EXPECT_EQ(model.PathAt(3), longPath);

    WriteFile(PathOf(QStringLiteral("carl")));
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("zed"))));
    EXPECT_EQ(model.rowCount(), 5) << "a snapshot: the folder is not watched";
    model.Rescan();
    EXPECT_EQ(Shown(model),
              (QStringList{"alice", "alice.tmp", "Bob", "carl", ToDisplay(kLongName)}));
}

// QDir takes an empty path for the working directory, whose files are no logs.
TEST_F(HistoryFileListModel, WithoutAFolderListsNothing)
{
    WriteFile(PathOf(QStringLiteral("amy")));
    // The working directory is made a folder that does hold a log, so a scan of the empty path
    // would list amy. It belongs to the whole process, so it is put back before the temporary
    // folder is deleted.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    THistoryFileListModel none;
    none.Rescan();
    EXPECT_EQ(none.rowCount(), 0);
    QDir::setCurrent(previous);
}
