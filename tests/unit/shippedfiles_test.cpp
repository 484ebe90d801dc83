// The program's module and data files, found in the build folder's layout and in an installed
// one (bin/, lib/vorn/, share/vorn/ under one prefix).
#include "platform/ShippedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Builds a temporary prefix holding usr/bin and a separate working folder, and makes the latter
// current, so relative names are looked up there and no installed copy on the machine plays a
// part.
class ShippedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefix.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(work()));
        ASSERT_TRUE(QDir().mkpath(bin()));
        ASSERT_TRUE(QDir::setCurrent(work()));
    }
    // Leaves the temporary folder before the member prefix is destroyed and deletes it.
    void TearDown() override { QDir::setCurrent(previous); }

    QString work() const { return prefix.filePath(QStringLiteral("work")); }
    QString bin() const { return prefix.filePath(QStringLiteral("usr/bin")); }
    // Makes an empty file and any folders missing above it. A failed ASSERT leaves only this
    // helper, not the test that called it.
    static void Touch(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir prefix;
    QString previous;
};

TEST_F(ShippedFiles, InstalledFoldersLieUnderTheExecutablesPrefix)
{
    EXPECT_EQ(InstalledDataFolder(bin()), prefix.filePath(QStringLiteral("usr/share/vorn")));
    const QStringList modules = ModuleFolders(bin());
    ASSERT_EQ(modules.size(), 2);
    EXPECT_EQ(modules.at(0), bin()) << "the build folder's module beside the executable first";
    // Only the start and the end are checked, so a library folder such as lib64 fits too.
    EXPECT_TRUE(modules.at(1).startsWith(prefix.filePath(QStringLiteral("usr/lib"))))
        << modules.at(1).toStdString();
    EXPECT_TRUE(modules.at(1).endsWith(QStringLiteral("/vorn")));
}

TEST_F(ShippedFiles, ADataFileIsTakenFromTheWorkingFolderFirst)
{
    const QString name = QStringLiteral("sounds/online.wav");
    const QString installed = InstalledDataFolder(bin()) + QStringLiteral("/sounds/online.wav");

    // The steps build on each other: first no file exists, then the installed one, then both, so
    // their order matters.
    EXPECT_EQ(ShippedDataPath(name, bin()), name) << "neither: the name as it was";

    Touch(installed);
    EXPECT_EQ(ShippedDataPath(name, bin()), installed);

    Touch(work() + QStringLiteral("/sounds/online.wav"));
    EXPECT_EQ(ShippedDataPath(name, bin()), name);

    const QString absolute = prefix.filePath(QStringLiteral("elsewhere.wav"));
    EXPECT_EQ(ShippedDataPath(absolute, bin()), absolute);
}

TEST_F(ShippedFiles, AFolderOfThatNameIsNoDataFile)
{
    // A folder stands where the file would be; the lookup must pass over it and give the name back
    // as if nothing were there.
    ASSERT_TRUE(QDir().mkpath(InstalledDataFolder(bin()) + QStringLiteral("/sounds/online.wav")));
    EXPECT_EQ(ShippedDataPath(QStringLiteral("sounds/online.wav"), bin()),
              QStringLiteral("sounds/online.wav"));
}

} // namespace
