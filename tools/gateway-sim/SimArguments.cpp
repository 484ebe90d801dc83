/*
 * Turns the command line into the options the simulator starts with, reading from left to right.
 * An option with a value consumes the argument after it, and numbers pass a common range check
 * before they are narrowed to their fields. The first argument not understood ends the reading,
 * and settings made before it stay in the result, so that is complete only after success. A users
 * file is read at once, as an ini or as a plain list, and its names are laid over the demo users.
 */
#include "tools/gateway-sim/SimArguments.h"

#include <QFile>
#include <QMap>

namespace vorn::sim {

namespace {

// Both bounds are inclusive. The value is written even when the result is false, so callers use it
// only after success; the range they pass is what makes their later narrowing casts lossless.
bool Number(const QByteArray& text, long long low, long long high, long long& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

} // namespace

QByteArray SimUsage()
{
    return "usage: gateway-sim [options]\n"
           "A chat gateway on the loopback for trying Vorn out.\n"
           "  --address A            loopback address to listen on (127.0.0.1)\n"
           "  --port N               port to listen on (6112)\n"
           "  --users FILE           simulated users: a Vorn.ini's [Users] or one name a line\n"
           "  --account NAME:PASS    an account that can log in (repeatable; demo:demo)\n"
           "  --no-anonymous         no anonymous logins\n"
           "  --refuse               refuse every login\n"
           "  --seed N               seed of the presence changes (1)\n"
           "  --change-interval S    seconds between presence changes, 0 for none (20)\n"
           "  --flood-burst N        lines a client may send at once, 0 for no limit (1)\n"
           "  --flood-interval MS    after the burst, one line per MS on average (3000)\n"
           "  --verbose              log every line and change to stderr\n";
}

QList<QByteArray> ReadUserNames(const QByteArray& contents)
{
    const QList<QByteArray> lines = contents.split('\n');
    // One [Users] heading anywhere, in any case, makes the whole file an ini; without it each
    // usable line is a name.
    bool ini = false;
    for (const QByteArray& line : lines) {
        if (line.trimmed().toLower() == "[users]")
            ini = true;
    }

    QList<QByteArray> names;
    if (!ini) {
        for (const QByteArray& line : lines) {
            const QByteArray name = line.trimmed();
            if (!name.isEmpty() && !name.startsWith('#') && !name.startsWith(';'))
                names.append(name);
        }
        return names;
    }

    // Keys are lower-cased, so Count and count are the same, and a repeated key keeps its last
    // value.
    QMap<QByteArray, QByteArray> keys;
    bool inUsers = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other heading ends the section, so a Count elsewhere in the file is not picked
            // up; a second [Users] resumes it.
            inUsers = line.toLower() == "[users]";
            continue;
        }
        // Splits at the first equals sign, so a name may itself contain one. A line that begins
        // with it has no key and is skipped.
        const qsizetype equals = line.indexOf('=');
        if (inUsers && equals > 0)
            keys.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    long long count = 0;
    // A missing, malformed or out-of-range Count gives an empty list, which --users reports as a
    // file without names.
    if (!Number(keys.value("count"), 0, 100000, count))
        return names;
    // Count sets the range of keys looked up, not the number of names returned: with Count=3 and
    // only 0=ann and 2=bob, the result is ann and bob.
    for (long long i = 0; i < count; ++i) {
        const QByteArray name = keys.value(QByteArray::number(i));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool ParseSimArguments(const QList<QByteArray>& arguments, TSimArguments& parsed, QByteArray& error)
{
    bool defaultAccounts = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& option = arguments[i];
        // Steps the loop's own index, so that the value is not read as an option in the next
        // round. It must run at most once per option.
        const auto value = [&](QByteArray& out) {
            if (i + 1 >= arguments.size()) {
                error = option + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        QByteArray text;
        long long n = 0;
        if (option == "--help" || option == "-h") {
            // Does not end the reading: a bad argument after --help still makes the result false.
            parsed.help = true;
        } else if (option == "--verbose" || option == "-v") {
            parsed.verbose = true;
        } else if (option == "--no-anonymous") {
            parsed.options.session.anonymous = false;
        } else if (option == "--refuse") {
            parsed.options.session.refuse = true;
        } else if (option == "--port") {
            if (!value(text) || !Number(text, 0, 65535, n)) {
                error = "--port needs a port number";
                return false;
            }
            parsed.options.port = static_cast<quint16>(n);
        } else if (option == "--address") {
            if (!value(text) || !text.startsWith("127.")) {
                error = "--address needs a loopback address (127.x.y.z)";
                return false;
            }
            parsed.options.address = text;
        } else if (option == "--seed") {
            // The upper bound fits in the long long that Number fills, so the whole quint32 range
            // can be given.
            if (!value(text) || !Number(text, 0, UINT32_MAX, n)) {
                error = "--seed needs a number";
                return false;
            }
            parsed.options.seed = static_cast<quint32>(n);
        } else if (option == "--change-interval") {
            if (!value(text) || !Number(text, 0, 86400, n)) {
                error = "--change-interval needs seconds";
                return false;
            }
            // Seconds become milliseconds by the chrono conversion: 20 is stored as 20000.
            parsed.options.changeInterval = std::chrono::seconds(n);
        } else if (option == "--flood-burst") {
            if (!value(text) || !Number(text, 0, 1000000, n)) {
                error = "--flood-burst needs a number";
                return false;
            }
            parsed.options.session.floodBurst = static_cast<int>(n);
        } else if (option == "--flood-interval") {
            if (!value(text) || !Number(text, 1, 3600000, n)) {
                error = "--flood-interval needs milliseconds";
                return false;
            }
            parsed.options.session.floodInterval = std::chrono::milliseconds(n);
        } else if (option == "--account") {
            // A missing value and a missing colon both give -1, and an empty name gives 0, so one
            // test refuses all three. The password may be empty.
            const qsizetype colon = value(text) ? text.indexOf(':') : -1;
            if (colon <= 0) {
                error = "--account needs NAME:PASSWORD";
                return false;
            }
            // Only the first --account drops the built-in account; later ones add to the list.
            if (defaultAccounts)
                parsed.options.session.accounts.clear();
            defaultAccounts = false;
            // Cuts at the first colon, so ann:a:b is the account ann with the password a:b.
            parsed.options.session.accounts.append({text.left(colon), text.mid(colon + 1)});
        } else if (option == "--users") {
            if (!value(text)) {
                error = "--users needs a file";
                return false;
            }
            QFile file(QString::fromLocal8Bit(text));
            if (!file.open(QIODevice::ReadOnly)) {
                error = "cannot read " + text;
                return false;
            }
            const QList<QByteArray> names = ReadUserNames(file.readAll());
            // An empty list must not replace the demo users, because the world draws a random
            // index up to its size minus one.
            if (names.isEmpty()) {
                error = "no user names in " + text;
                return false;
            }
            parsed.options.users = TSimWorld::UsersNamed(names);
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}

} // namespace vorn::sim
