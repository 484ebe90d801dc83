// Writes the program's icon into an icon theme's folders, for the installed program:
//   icon-render OUTPUT_FOLDER SIDE...
// makes OUTPUT_FOLDER/hicolor/SIDExSIDE/apps/vorn.png for each SIDE and
// OUTPUT_FOLDER/hicolor/scalable/apps/vorn.svg.

#include "tools/icon-render/ProgramIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Renders the icon at each requested size and once as a vector picture, and saves the results.
// main encodes every picture in memory first and passes the finished bytes to Write, which makes
// missing folders and replaces the target only on commit, so a short write leaves an earlier file
// as it was. The first failure ends the run, with 2 for bad arguments or 1 for output, and files
// already written stay.
bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << "usage: icon-render OUTPUT_FOLDER SIDE...\n";
        return 2;
    }
    const QString theme = args.at(1) + QStringLiteral("/hicolor/");
    // With no sizes given the loop is skipped and only the SVG is made.
    for (const QString& sideArg : args.mid(2)) {
        bool ok = false;
        const int side = sideArg.toInt(&ok);
        if (!ok || side <= 0) {
            err << "icon-render: not a size: " << sideArg << '\n';
            return 2;
        }
        // The one argument fills both places: 48 gives 48x48/apps/vorn.png.
        const QString path = theme + QStringLiteral("%1x%1/apps/vorn.png").arg(side);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!vorn::ProgramIconImage(side).save(&buffer, "PNG") || !Write(path, png)) {
            err << "icon-render: cannot write " << path << '\n';
            return 1;
        }
    }
    QString error;
    const QByteArray svg = vorn::ProgramIconSvg(&error);
    const QString svgPath = theme + QStringLiteral("scalable/apps/vorn.svg");
    if (svg.isEmpty()) {
        err << "icon-render: no SVG: " << error << '\n';
        return 1;
    }
    if (!Write(svgPath, svg)) {
        err << "icon-render: cannot write " << svgPath << '\n';
        return 1;
    }
    return 0;
}
