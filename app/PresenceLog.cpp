#include "app/PresenceLog.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

constexpr std::array<QByteArrayView, 5> kTokens = {"off", "on", "away", "dnd", "unk"};
static_assert(int(TPresence::Offline) == 0 && int(TPresence::Unknown) == 4);
constexpr std::uint32_t kPresenceBits = 3;

bool Escaped(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F || c == '%';
}

void AppendEscaped(QByteArray& out, QByteArrayView field)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : field) {
        if (!Escaped(c)) {
            out += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The field as it stands when it holds no escape (no copy), else unescaped into scratch; none
// when it holds a byte that should have been escaped or a broken escape.
std::optional<QByteArrayView> Unescaped(QByteArrayView field, QByteArray& scratch)
{
    if (!field.contains('%')) {
        for (const char c : field) {
            if (Escaped(c))
                return std::nullopt;
        }
        return field;
    }
    scratch.clear();
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '%') {
            if (Escaped(c))
                return std::nullopt;
            scratch += c;
            continue;
        }
        if (i + 2 >= field.size())
            return std::nullopt;
        const int hi = HexDigit(field[i + 1]);
        const int lo = HexDigit(field[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        scratch += char(hi * 16 + lo);
        i += 2;
    }
    return QByteArrayView(scratch);
}

struct TFields
{
    qint64 time = 0;
    TPresence presence = TPresence::Unknown;
    QByteArrayView name;
    QByteArrayView place;
};

bool ParseFields(QByteArrayView line, TFields& f, QByteArray& nameScratch, QByteArray& placeScratch)
{
    const qsizetype a = line.indexOf(' ');
    if (a <= 0 || a > 12)
        return false;
    qint64 t = 0;
    for (qsizetype i = 0; i < a; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return false;
        t = t * 10 + (c - '0');
    }
    const qsizetype b = line.indexOf(' ', a + 1);
    if (b < 0)
        return false;
    const QByteArrayView token = line.sliced(a + 1, b - a - 1);
    const auto it = std::find(kTokens.begin(), kTokens.end(), token);
    if (it == kTokens.end())
        return false;
    const qsizetype c = line.indexOf(' ', b + 1);
    if (c < 0)
        return false;
    const auto name = Unescaped(line.sliced(b + 1, c - b - 1), nameScratch);
    const auto place = name ? Unescaped(line.sliced(c + 1), placeScratch) : std::nullopt;
    if (!place)
        return false;
    f.time = t;
    f.presence = TPresence(it - kTokens.begin());
    f.name = *name;
    f.place = *place;
    return true;
}

void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

std::uint64_t GetVarint(const std::vector<std::uint8_t>& in, size_t& pos)
{
    std::uint64_t v = 0;
    for (int shift = 0; pos < in.size(); shift += 7) {
        const std::uint8_t b = in[pos++];
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

std::string_view View(QByteArrayView v)
{
    return {v.data(), size_t(v.size())};
}

} // namespace

QByteArray PresenceLine(const TPresenceChange& c)
{
    QByteArray line = QByteArray::number(std::max<qint64>(c.time, 0));
    line += ' ';
    const TPresence p = c.presence == TPresence::NewMessage ? TPresence::Unknown : c.presence;
    line += kTokens[size_t(p)];
    line += ' ';
    AppendEscaped(line, c.name);
    line += ' ';
    AppendEscaped(line, c.place);
    line += '\n';
    return line;
}

std::optional<TPresenceChange> ParsePresenceLine(QByteArrayView line)
{
    TFields f;
    QByteArray nameScratch;
    QByteArray placeScratch;
    if (!ParseFields(line, f, nameScratch, placeScratch))
        return std::nullopt;
    return TPresenceChange{f.time, f.name.toByteArray(), f.presence, f.place.toByteArray()};
}

bool IsLoggedOn(TPresence p)
{
    return p == TPresence::Online || p == TPresence::Away || p == TPresence::Dnd;
}

std::uint32_t TPresenceStore::Intern(
    std::vector<std::string>& texts,
    std::unordered_map<std::string, std::uint32_t, TTransparentHash, std::equal_to<>>& index,
    QByteArrayView text)
{
    const std::string_view key = View(text);
    if (const auto it = index.find(key); it != index.end())
        return it->second;
    const auto id = std::uint32_t(texts.size());
    texts.emplace_back(key);
    index.emplace(std::string(key), id);
    return id;
}

void TPresenceStore::Add(qint64 time, QByteArrayView name, TPresence presence, QByteArrayView place)
{
    if (presence == TPresence::NewMessage)
        return;
    const std::uint32_t n = Intern(names_, nameIndex_, name);
    if (n >= tracks_.size()) {
        tracks_.resize(n + 1);
        tracks_[n].name = n;
    }
    TTrack& t = tracks_[n];
    const std::uint32_t code =
        (Intern(places_, placeIndex_, place) << kPresenceBits) | std::uint32_t(presence);
    const std::int64_t at = std::max<std::int64_t>(time, t.lastTime);
    const bool wasOn = t.any && IsLoggedOn(TPresence(t.lastCode & 7));
    const bool on = IsLoggedOn(presence);
    if (on && !wasOn)
        t.loggedOn = at;
    if (!on && wasOn) {
        t.lastSeen = at;
        t.loggedOn = 0;
    }
    PutVarint(t.bytes, std::uint64_t(at - t.lastTime));
    PutVarint(t.bytes, code);
    t.lastTime = at;
    t.lastCode = code;
    t.any = true;
    ++count_;
    oldest_ = count_ == 1 ? at : std::min<qint64>(oldest_, at);
    newest_ = std::max<qint64>(newest_, at);
}

const TPresenceStore::TTrack* TPresenceStore::Find(QByteArrayView name) const
{
    const auto it = nameIndex_.find(View(name));
    return it == nameIndex_.end() ? nullptr : &tracks_[it->second];
}

TPresenceChange TPresenceStore::Decoded(const TTrack& t, std::int64_t time,
                                        std::uint32_t code) const
{
    const std::string& name = names_[t.name];
    const std::string& place = places_[code >> kPresenceBits];
    return {time, QByteArray(name.data(), qsizetype(name.size())), TPresence(code & 7),
            QByteArray(place.data(), qsizetype(place.size()))};
}

std::optional<TPresenceStore::TState> TPresenceStore::State(QByteArrayView name) const
{
    const TTrack* t = Find(name);
    if (!t || !t->any)
        return std::nullopt;
    const std::string& place = places_[t->lastCode >> kPresenceBits];
    return TState{TPresence(t->lastCode & 7), QByteArray(place.data(), qsizetype(place.size())),
                  t->lastTime, t->loggedOn, t->lastSeen};
}

QList<TPresenceChange> TPresenceStore::ChangesOf(QByteArrayView name, qint64 from) const
{
    QList<TPresenceChange> out;
    const TTrack* t = Find(name);
    if (!t)
        return out;
    std::optional<TPresenceChange> before;
    std::int64_t time = 0;
    for (size_t pos = 0; pos < t->bytes.size();) {
        time += std::int64_t(GetVarint(t->bytes, pos));
        const auto code = std::uint32_t(GetVarint(t->bytes, pos));
        if (time < from)
            before = Decoded(*t, time, code);
        else
            out.append(Decoded(*t, time, code));
    }
    if (before)
        out.prepend(*before);
    return out;
}

struct TPresenceStore::TCursor
{
    std::int64_t time = 0;
    std::uint32_t code = 0;
    size_t track = 0;
    size_t pos = 0;
};

QByteArray TPresenceStore::LinesSince(qint64 cutoff) const
{
    const auto later = [](const TCursor& a, const TCursor& b) {
        return a.time != b.time ? a.time > b.time : a.track > b.track;
    };
    std::priority_queue<TCursor, std::vector<TCursor>, decltype(later)> heads(later);
    const auto advance = [this, &heads](TCursor c, std::int64_t cut) {
        const TTrack& t = tracks_[c.track];
        while (c.pos < t.bytes.size()) {
            c.time += std::int64_t(GetVarint(t.bytes, c.pos));
            c.code = std::uint32_t(GetVarint(t.bytes, c.pos));
            if (c.time >= cut) {
                heads.push(c);
                return;
            }
        }
    };
    for (size_t i = 0; i < tracks_.size(); ++i)
        advance(TCursor{0, 0, i, 0}, cutoff);
    QByteArray out;
    while (!heads.empty()) {
        const TCursor c = heads.top();
        heads.pop();
        out += PresenceLine(Decoded(tracks_[c.track], c.time, c.code));
        advance(c, c.time);
    }
    return out;
}

QList<QByteArray> TPresenceStore::Names() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(names_.size()));
    for (const std::string& n : names_)
        out.append(QByteArray(n.data(), qsizetype(n.size())));
    return out;
}

void TPresenceStore::Shrink()
{
    for (TTrack& t : tracks_)
        t.bytes.shrink_to_fit();
}

namespace {

// The whole lines of text from start on; gives where the line not yet ended begins.
qsizetype ParseLines(TPresenceLoad& load, QByteArrayView text, qsizetype start,
                     QByteArray& nameScratch, QByteArray& placeScratch)
{
    for (qsizetype end; (end = text.indexOf('\n', start)) >= 0; start = end + 1) {
        ++load.lines;
        TFields f;
        if (ParseFields(text.sliced(start, end - start), f, nameScratch, placeScratch))
            load.store.Add(f.time, f.name, f.presence, f.place);
        else
            ++load.skipped;
    }
    return start;
}

} // namespace

TPresenceLoad ParsePresenceLog(QByteArrayView text)
{
    TPresenceLoad load;
    QByteArray nameScratch;
    QByteArray placeScratch;
    load.bytes = text.size();
    load.tornTail = ParseLines(load, text, 0, nameScratch, placeScratch) < text.size();
    load.store.Shrink();
    return load;
}

TPresenceLoad LoadPresenceLog(const QString& path, std::stop_token stop)
{
    TPresenceLoad load;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return load;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer;
    QByteArray nameScratch;
    QByteArray placeScratch;
    qsizetype start = 0; // of the line not yet ended
    for (;;) {
        if (stop.stop_requested()) {
            load.cancelled = true;
            return load;
        }
        buffer.remove(0, start);
        start = 0;
        const qsizetype kept = buffer.size();
        buffer.resize(kept + kChunk);
        const qint64 got = file.read(buffer.data() + kept, kChunk);
        buffer.resize(kept + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
        load.bytes += got;
        start = ParseLines(load, buffer, 0, nameScratch, placeScratch);
    }
    load.tornTail = start < buffer.size();
    load.store.Shrink();
    return load;
}

int AppendPresenceLine(const QString& path, const QByteArray& line)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    QByteArray out = line;
    struct stat st = {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
        out.prepend('\n');
    const ssize_t wrote = ::write(fd, out.constData(), size_t(out.size()));
    const int error = wrote < 0 ? errno : wrote != out.size() ? ENOSPC : 0;
    ::close(fd);
    return error;
}

int CompactPresenceLog(const QString& path, const TPresenceStore& store, qint64 cutoff)
{
    return ReplaceFileAtomically(QFileInfo(path), store.LinesSince(cutoff));
}

} // namespace vorn
