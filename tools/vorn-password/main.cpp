// Stores a password in a Vorn.ini the way the settings dialog does, for demo and test setups:
//   vorn-password FILE PASSWORD
#include "config/ScramblePassword.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn-password FILE PASSWORD\n");
        return 2;
    }
    try {
        vorn::TIniFile ini(QString::fromLocal8Bit(argv[1]));
        ini.WriteString("Settings", "Password", vorn::EncodeStoredPassword(QByteArray(argv[2])));
        ini.UpdateFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorn-password: %s\n", e.what());
        return 1;
    }
    return 0;
}
